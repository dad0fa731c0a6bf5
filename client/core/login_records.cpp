// Login and role records: writers of the client records and bounded readers of the server's.
#include "client/core/login_records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "client/core/record_reader.h"
#include "client/core/string_res.h"
#include "client/core/text_format.h"
#include "system/filesys.h"
#include "system/transport.h"

namespace {

void PutU16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// At most max bytes of text into a zero-filled field (the caller sized it max + 1 or more, or
// exactly max where no NUL is wanted when full).
void PutText(uint8_t* p, std::size_t max, const std::string& text)
{
    std::memcpy(p, text.data(), std::min(max, text.size()));
}

void PutText(uint8_t* p, std::size_t max, const char* text)
{
    if (text)
        std::memcpy(p, text, strnlen(text, max));
}

std::string Lowered(const std::string& text)
{
    std::string copy(text.c_str());  // up to the first NUL, as the text travels
    if (!copy.empty())
        SStrLower(&copy[0]);
    return copy;
}

// Text of a field of `width` bytes at p that must end (NUL) within the field.
bool TakeTerminated(const uint8_t* p, uint32_t width, std::string* out)
{
    const void* nul = std::memchr(p, 0, width);
    if (!nul)
        return false;
    out->assign(reinterpret_cast<const char*>(p), static_cast<const uint8_t*>(nul) - p);
    return true;
}

// Fields shared by the short and the long login forms, at their offsets in each form.
struct SLoginLayout {
    uint32_t account, accountMax, serverKey, version, device, road, platform, kind, ticket, svrAd, values;
};
constexpr SLoginLayout kShort = {2, 31, 34, 166, 182, 438, 439, 440, 441, 491, 523};
constexpr SLoginLayout kLong = {2, 32, 35, 39, 55, 311, 312, 313, 314, 364, 396};

void PutLoginFields(uint8_t* rec, const SLoginLayout& at, const SLoginRecordArgs& args)
{
    PutText(rec + at.account, at.accountMax, Lowered(args.m_Account));
    PutU32(rec + at.serverKey, args.m_ServerKey);
    for (int i = 0; i < 4; ++i)
        PutU32(rec + at.version + 4 * i, args.m_Version[i]);
    PutText(rec + at.device, 256, args.m_DeviceId);  // no NUL when it fills the field
    rec[at.road] = args.m_Login ? 1 : 0;
    rec[at.platform] = args.m_Jailbroken ? 3 : 2;
    rec[at.kind] = static_cast<uint8_t>(args.m_LoginKind);
    PutText(rec + at.ticket, 49, args.m_ExchangeTicket);
    PutText(rec + at.svrAd, 31, args.m_SvrAd);
    for (int i = 0; i < 8; ++i)
        PutU16(rec + at.values + 2 * i, args.m_SmallValues[i] & 0xFFFFu);
}

void Wipe(std::vector<uint8_t>& bytes)
{
    volatile uint8_t* p = bytes.data();
    for (std::size_t i = 0; i < bytes.size(); ++i)
        p[i] = 0;
}

std::vector<uint8_t> NewRecord(uint32_t length, uint8_t subId)
{
    std::vector<uint8_t> rec(length, 0);
    rec[0] = C2S_LOGIN;
    rec[1] = subId;
    return rec;
}

}  // namespace

void SCopyTextField(char* dest, std::size_t size, const char* text)
{
    if (!dest || size == 0)
        return;
    std::memset(dest, 0, size);
    if (text)
        std::memcpy(dest, text, strnlen(text, size - 1));
}

bool SBuildLoginRecord(const SLoginRecordArgs& args, std::vector<uint8_t>* out)
{
    out->clear();
    // Texts travel up to their first NUL.
    const std::size_t accountLen = std::strlen(args.m_Account.c_str());
    const std::size_t passwordLen = std::strlen(args.m_Password.c_str());
    const std::size_t tokenLen = std::strlen(args.m_Token.c_str());

    const std::string* credential = nullptr;
    std::size_t credentialLen = 0;
    uint8_t subId = C2S_LOGIN_SHORT;
    if (args.m_CredentialMode == 1) {
        if (tokenLen > kLoginCredentialMax || accountLen > kLoginLongAccountMax)
            return false;
        subId = C2S_LOGIN_TOKEN;
        credential = &args.m_Token;
        credentialLen = tokenLen;
    } else if (passwordLen > kLoginShortPasswordMax || accountLen > kLoginShortAccountMax) {
        if (passwordLen > kLoginCredentialMax)
            return false;
        subId = C2S_LOGIN_LONG;
        credential = &args.m_Password;
        credentialLen = passwordLen;
    }

    if (subId == C2S_LOGIN_SHORT) {
        out->assign(kLoginShortLength, 0);
        uint8_t* rec = out->data();
        rec[0] = C2S_LOGIN;
        rec[1] = subId;
        PutLoginFields(rec, kShort, args);
        PutText(rec + 38, kLoginShortPasswordMax, args.m_Password);
        return true;
    }
    // Long forms: the credential and its NUL follow the fixed part.
    out->assign(kLoginLongBase + credentialLen, 0);
    uint8_t* rec = out->data();
    rec[0] = C2S_LOGIN;
    rec[1] = subId;
    PutLoginFields(rec, kLong, args);
    std::memcpy(rec + kLoginLongBase - 1, credential->data(), credentialLen);
    return true;
}

bool SSendLoginRecord(IConnection* conn, const SLoginRecordArgs& args)
{
    if (!conn)
        return false;
    std::vector<uint8_t> rec;
    if (!SBuildLoginRecord(args, &rec))
        return false;
    const bool sent = conn->SendPacket(rec.data(), static_cast<uint32_t>(rec.size()));
    Wipe(rec);  // the record holds the credential
    return sent;
}

std::vector<uint8_t> SBuildAccountRequestRecord(uint32_t serverKey)
{
    std::vector<uint8_t> rec = NewRecord(kAccountReqLength, C2S_LOGIN_ACCOUNT_REQ);
    PutU32(&rec[2], serverKey);
    return rec;
}

std::vector<uint8_t> SBuildRegisterRecord(const char* account, const char* password, uint32_t serverKey)
{
    std::vector<uint8_t> rec = NewRecord(kRegisterLength, C2S_LOGIN_REGISTER);
    PutText(&rec[2], 31, Lowered(account ? account : ""));
    PutText(&rec[34], 32, password);
    PutU32(&rec[162], serverKey);
    return rec;
}

std::vector<uint8_t> SBuildCreateRoleRecord(uint8_t profession, const char* name)
{
    std::vector<uint8_t> rec = NewRecord(kCreateRoleLength, C2S_LOGIN_CREATE_ROLE);
    rec[2] = profession;
    PutText(&rec[7], kRoleNameField - 1, name);
    return rec;
}

std::vector<uint8_t> SBuildDeleteRoleRecord(const char* name, const char* password)
{
    std::vector<uint8_t> rec = NewRecord(kDeleteRoleLength, C2S_LOGIN_DELETE_ROLE);
    PutText(&rec[2], kRoleNameField - 1, name);
    PutText(&rec[19], 127, password);
    return rec;
}

std::vector<uint8_t> SBuildSelectRoleRecord(const char* name)
{
    std::vector<uint8_t> rec = NewRecord(kSelectRoleLength, C2S_LOGIN_SELECT_ROLE);
    PutText(&rec[2], kRoleNameField - 1, name);
    return rec;
}

std::vector<uint8_t> SBuildRoleListPageRecord(uint8_t page)
{
    std::vector<uint8_t> rec = NewRecord(kRolePageLength, C2S_LOGIN_ROLE_PAGE);
    rec[2] = page;
    return rec;
}

std::vector<uint8_t> SBuildRenameRoleRecord(const char* currentName, const char* newName)
{
    std::vector<uint8_t> rec = NewRecord(kRenameRoleLength, C2S_LOGIN_RENAME_ROLE);
    PutText(&rec[2], kRoleNameField - 1, currentName);
    PutText(&rec[19], kRoleNameField - 1, newName);
    return rec;
}

// --- server messages ---

bool SParseRoleList(const uint8_t* data, uint32_t length, SRoleListMsg* msg)
{
    SRecordReader r(data, length);
    uint8_t category = 0, subId = 0;
    SRoleListMsg m;
    uint32_t curSvr = 0;
    if (!r.ReadU8(category) || !r.ReadU8(subId) || !r.ReadU8(m.m_MayCreate) || !r.ReadU8(m.m_Total) ||
        !r.ReadU8(m.m_Page) || !r.ReadU8(m.m_Count) || !r.ReadU32(curSvr) || !r.ReadU32(m.m_RushTime))
        return false;
    if (category != S2C_LOGIN || subId != S2C_LOGIN_ROLE_LIST || m.m_Count > kRolesPerPage)
        return false;
    m.m_CurSvrId = static_cast<int32_t>(curSvr);
    m.m_pEntries = r.ReadBytes(m.m_Count * kRoleEntrySize);
    if (!m.m_pEntries)
        return false;
    *msg = m;
    return true;
}

std::string SMakeDestroyTimeText(uint32_t seconds, const char* dayUnit, const char* hourUnit, const char* format)
{
    if (seconds == kNoDestroyPending)
        return std::string();
    uint32_t number = 0;
    const char* unit = nullptr;
    if (seconds > 86400) {
        number = seconds / 86400;
        unit = dayUnit;
    } else {
        number = seconds < 7200 ? 1 : seconds / 3600;
        unit = hourUnit;
    }
    char count[16];
    std::snprintf(count, sizeof(count), "%u", number);
    const std::string joined = std::string(count) + (unit ? unit : "");
    if (!format || !*format)
        return joined;
    // The format comes from the string resources: filled type-safely, never through printf.
    return SFormatText(format, joined);
}

std::string SMakeDestroyTimeText(uint32_t seconds, const SStringRes* res)
{
    if (!res)
        return SMakeDestroyTimeText(seconds, "", "", "");
    return SMakeDestroyTimeText(seconds, res->TimeUnitName(0), res->TimeUnitName(1), res->LoginCode2Msg(20));
}

bool SFillRoleInfo(const uint8_t* entry, uint32_t length, int32_t msgIndex, int32_t slot, const SStringRes* res,
                   SClientRoleInfo* info)
{
    SRecordReader r(entry, length);
    const uint8_t* name = r.ReadBytes(kRoleNameField);
    uint8_t flags = 0, prof = 0, level = 0, face = 0;
    uint16_t lastMap = 0;
    uint32_t destroy = 0, lastPlaying = 0;
    uint8_t parts[6] = {};
    uint16_t effects[4] = {};
    uint8_t noWait = 0;
    if (!name || !r.ReadU8(flags) || !r.ReadU8(prof) || !r.ReadU8(level) || !r.ReadU8(face) || !r.Skip(4) ||
        !r.ReadU16(lastMap) || !r.ReadU32(destroy))
        return false;
    for (uint8_t& p : parts)
        r.ReadU8(p);
    for (uint16_t& e : effects)
        r.ReadU16(e);
    r.Skip(5);
    r.ReadU32(lastPlaying);
    r.ReadU8(noWait);
    if (!r.Ok())
        return false;

    SClientRoleInfo v;
    std::memset(&v, 0, sizeof(v));
    // The name field need not hold its NUL: never read past its 17 bytes.
    std::memcpy(v.RoleName, name, strnlen(reinterpret_cast<const char*>(name), kRoleNameField - 1));
    v.Prof = prof;
    v.ModelVariant = (flags >> 2) & 1;
    v.Face = face;
    v.Level = level;
    v.LastMapTemplateId = static_cast<int16_t>(lastMap);
    SCopyTextField(v.DestroyTime, sizeof(v.DestroyTime), SMakeDestroyTimeText(destroy, res).c_str());
    for (int i = 0; i < 6; ++i)
        v.FigureParts[i] = parts[i];
    for (int i = 0; i < 4; ++i)
        v.BodyEffects[i] = effects[i];
    v.MsgIndex = msgIndex;
    v.Freeze = (flags >> 1) & 1;
    v.FobidChat = flags & 1;
    v.Rename = flags >> 3;
    v.NoLoadingWait = noWait;
    v.Valid = 1;
    v.nIdx = slot;
    v.LastPlayingDate = lastPlaying;
    *info = v;
    return true;
}

bool SParseLoginResult(const uint8_t* data, uint32_t length, SLoginResultMsg* msg)
{
    SRecordReader r(data, length);
    uint8_t category = 0, subId = 0, code = 0;
    if (!r.ReadU8(category) || !r.ReadU8(subId) || !r.ReadU8(code) || !r.Skip(4))
        return false;
    if (category != S2C_LOGIN || subId != S2C_LOGIN_RESULT)
        return false;
    SLoginResultMsg m;
    m.m_Code = code;
    if (!TakeTerminated(r.GetCursor(), r.GetRemain(), &m.m_ExtraInfo))
        return false;
    *msg = std::move(m);
    return true;
}

bool SParseLoginQueue(const uint8_t* data, uint32_t length, uint8_t* position)
{
    SRecordReader r(data, length);
    uint8_t category = 0, subId = 0, pos = 0;
    if (!r.ReadU8(category) || !r.ReadU8(subId) || !r.ReadU8(pos))
        return false;
    if (category != S2C_LOGIN || subId != S2C_LOGIN_QUEUE)
        return false;
    *position = pos;
    return true;
}

bool SParseGenAccount(const uint8_t* data, uint32_t length, SGenAccountMsg* msg)
{
    SRecordReader r(data, length);
    uint8_t category = 0, subId = 0;
    if (!r.ReadU8(category) || !r.ReadU8(subId) || category != S2C_LOGIN || subId != S2C_LOGIN_GEN_ACCOUNT)
        return false;
    const uint8_t* account = r.ReadBytes(32);
    SGenAccountMsg m;
    if (!account || !TakeTerminated(account, 32, &m.m_Account) ||
        !TakeTerminated(r.GetCursor(), r.GetRemain(), &m.m_Password))
        return false;
    *msg = std::move(m);
    return true;
}

bool SParseExchangeOrder(const uint8_t* data, uint32_t length, SExchangeOrder* order)
{
    SRecordReader r(data, length);
    uint8_t category = 0;
    SExchangeOrder o;
    if (!r.ReadU8(category) || category != S2C_EXCHANGE)
        return false;
    const uint8_t* host = r.ReadBytes(16);
    if (!host || !r.ReadU16(o.m_Port))
        return false;
    const uint8_t* ticket = r.ReadBytes(50);
    if (!ticket || !r.ReadU32(o.m_Unused) || !r.ReadU8(o.m_Notify))
        return false;
    if (!TakeTerminated(host, 16, &o.m_Host) || !TakeTerminated(ticket, 50, &o.m_Ticket))
        return false;
    *order = std::move(o);
    return true;
}
