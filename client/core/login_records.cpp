// Login and role records: writers of the client records and bounded readers of the server's.
#include "client/core/login_records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "client/core/record_schema.h"
#include "client/core/string_res.h"
#include "client/core/text_format.h"
#include "system/filesys.h"
#include "system/transport.h"

namespace {

// Low byte first, written bytewise, so neither the host's byte order nor the alignment of p
// matters: 0x1234 becomes 34 12.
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

// Null leaves the field at its zeros, and strnlen keeps the read within max even for a longer
// text. No NUL is written; the zero-filled record supplies it.
void PutText(uint8_t* p, std::size_t max, const char* text)
{
    if (text)
        std::memcpy(p, text, strnlen(text, max));
}

std::string Lowered(const std::string& text)
{
    std::string copy(text.c_str());  // up to the first NUL, as the text travels
    // SStrLower works in place on the copy's buffer, so the caller's text keeps its case.
    if (!copy.empty())
        SStrLower(&copy[0]);
    return copy;
}

// Fields shared by the short and the long login forms, at their offsets in each form.
struct SLoginLayout {
    // Every member is a byte offset from the start of the record except accountMax, the number of
    // account bytes copied.
    uint32_t account, accountMax, serverKey, version, device, road, platform, kind, ticket, svrAd, values;
};
// The offsets must leave room for what PutLoginFields writes: version takes 16 bytes (166 to 182),
// device 256 (182 to 438), and the eight values end at 539.
constexpr SLoginLayout kShort = {2, 31, 34, 166, 182, 438, 439, 440, 441, 491, 523};
// The same fields packed closer, with no password area between server key and version: the key at
// 35 takes 4 bytes and version follows at 39. The values end at 412.
constexpr SLoginLayout kLong = {2, 32, 35, 39, 55, 311, 312, 313, 314, 364, 396};

// Fills what both forms share and leaves the credential to SBuildLoginRecord. rec must be
// zero-filled and long enough for the layout, as nothing here checks its size.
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
    // The ticket has 50 bytes up to svrAd in both layouts, so copying at most 49 keeps a NUL
    // behind it; svrAd likewise gets 31 of its 32.
    PutText(rec + at.ticket, 49, args.m_ExchangeTicket);
    PutText(rec + at.svrAd, 31, args.m_SvrAd);
    for (int i = 0; i < 8; ++i)
        PutU16(rec + at.values + 2 * i, args.m_SmallValues[i] & 0xFFFFu);
}

// Writing through a volatile pointer stops the compiler from dropping the stores as useless just
// before the buffer is freed.
void Wipe(std::vector<uint8_t>& bytes)
{
    volatile uint8_t* p = bytes.data();
    for (std::size_t i = 0; i < bytes.size(); ++i)
        p[i] = 0;
}

// Starts all the smaller client records. The zero fill matters: it ends the texts placed by
// PutText and sets the bytes no builder writes. length must be at least 2.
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
    // A size of 0 has to be turned away here, because size - 1 below would wrap to a huge limit.
    if (!dest || size == 0)
        return;
    // Clears the whole field, so the text always ends in a NUL and nothing of a longer earlier
    // text remains.
    std::memset(dest, 0, size);
    if (text)
        std::memcpy(dest, text, strnlen(text, size - 1));
}

// Credential mode 1 sends the token. Any other mode sends the password, in the short form if both
// it and the account fit there, else in the long form. On false, out is left empty.
bool SBuildLoginRecord(const SLoginRecordArgs& args, std::vector<uint8_t>* out)
{
    out->clear();
    // Texts travel up to their first NUL.
    const std::size_t accountLen = std::strlen(args.m_Account.c_str());
    const std::size_t passwordLen = std::strlen(args.m_Password.c_str());
    const std::size_t tokenLen = std::strlen(args.m_Token.c_str());

    // Stays null only for the short form, which places the password itself and returns before this
    // is used.
    const std::string* credential = nullptr;
    std::size_t credentialLen = 0;
    uint8_t subId = C2S_LOGIN_SHORT;
    if (args.m_CredentialMode == 1) {
        // The lengths are refused here because PutText would cut an overlong account without
        // notice and send a different name.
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
        // Offset 38 is directly behind the four bytes of the server key at 34.
        PutText(rec + 38, kLoginShortPasswordMax, args.m_Password);
        return true;
    }
    // Long forms: the credential and its NUL follow the fixed part.
    out->assign(kLoginLongBase + credentialLen, 0);
    uint8_t* rec = out->data();
    rec[0] = C2S_LOGIN;
    rec[1] = subId;
    PutLoginFields(rec, kLong, args);
    // Starting one byte before kLoginLongBase leaves the last byte of the record at zero. A
    // credential of 10 bytes fills kLoginLongBase - 1 to kLoginLongBase + 8, and its NUL is at
    // kLoginLongBase + 9.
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
    // Runs after the send, which still needs the bytes, and whether or not the send succeeded.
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
    // A null account is turned into an empty one because Lowered takes a std::string, which cannot
    // be built from null. The 31 bytes from offset 2 leave byte 33 as the NUL before the password
    // at 34.
    PutText(&rec[2], 31, Lowered(account ? account : ""));
    PutText(&rec[34], 32, password);
    PutU32(&rec[162], serverKey);
    return rec;
}

std::vector<uint8_t> SBuildCreateRoleRecord(uint8_t profession, const char* name)
{
    std::vector<uint8_t> rec = NewRecord(kCreateRoleLength, C2S_LOGIN_CREATE_ROLE);
    rec[2] = profession;
    // The name starts at 7; bytes 3 to 6 stay zero. One byte less than the field is copied, so a
    // NUL always follows.
    PutText(&rec[7], kRoleNameField - 1, name);
    return rec;
}

std::vector<uint8_t> SBuildDeleteRoleRecord(const char* name, const char* password)
{
    std::vector<uint8_t> rec = NewRecord(kDeleteRoleLength, C2S_LOGIN_DELETE_ROLE);
    PutText(&rec[2], kRoleNameField - 1, name);
    // The 17-byte name field at 2 ends at 19, where the password starts.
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
    // Both names use fields of the same size, back to back from offset 2, each keeping its NUL.
    PutText(&rec[19], kRoleNameField - 1, newName);
    return rec;
}

// --- server messages ---

namespace {

// The server's login messages after the category and sub-id bytes, and the exchange order after
// its category byte.
using namespace SRecordFields;
// A role of the list: 17 name bytes (a full name has no NUL), flags, profession, level, face, four
// unread bytes, the last map, the seconds until deletion, six figure parts, four body effects, five
// unread bytes, the last playing date and the no-wait flag.
constexpr SRecordField kLoginPartFields[] = {U8("part")};
constexpr SRecordLayout kLoginPart = SRecordLayoutOf(0, kLoginPartFields);
constexpr SRecordField kLoginEffectFields[] = {U16("effect")};
constexpr SRecordLayout kLoginEffect = SRecordLayoutOf(0, kLoginEffectFields);
// The part and effect lists have fixed lengths and no count field, which is why their count index
// is -1.
constexpr SRecordField kLoginRoleFields[] = {Bytes("name", kRoleNameField), U8("flags"), U8("prof"), U8("level"), U8("face"),
                                        Skip(4), I16("last map"), U32("destroy"),
                                        List("parts", kLoginPart, SRecordListCount::Fixed, -1, 6),
                                        List("effects", kLoginEffect, SRecordListCount::Fixed, -1, 4), Skip(5),
                                        U32("last playing"), U8("no wait")};
constexpr SRecordLayout kLoginRole = SRecordLayoutOf(0, kLoginRoleFields);
// The 3 in the list is the index, from 0, of the "count" field that gives the number of roles;
// kRolesPerPage is the limit.
constexpr SRecordField kLoginRoleList[] = {U8("may create"), U8("total"), U8("page"), U8("count"), I32("server"),
                                      U32("rush time"),
                                      List("roles", kLoginRole, SRecordListCount::Exact, 3, kRolesPerPage)};
constexpr SRecordField kLoginResult[] = {U8("code"), Skip(4), CText("extra")};
constexpr SRecordField kLoginQueue[] = {U8("position")};
constexpr SRecordField kLoginGenAccount[] = {Name("account", 32), CText("password")};
constexpr SRecordLayout kLoginLayouts[] = {
    SRecordLayoutOf(S2C_LOGIN_ROLE_LIST, kLoginRoleList), SRecordLayoutOf(S2C_LOGIN_RESULT, kLoginResult),
    SRecordLayoutOf(S2C_LOGIN_QUEUE, kLoginQueue), SRecordLayoutOf(S2C_LOGIN_GEN_ACCOUNT, kLoginGenAccount)};
constexpr SRecordSchema kLoginSchema = SRecordSchemaOf("Login", true, kLoginLayouts);
constexpr SRecordLayout kLoginExchangeLayouts[] = {SRecordLayoutOf(S2C_EXCHANGE, kExchangeOrderFields)};
constexpr SRecordSchema kLoginExchangeSchema = SRecordSchemaOf("Login", false, kLoginExchangeLayouts);

// The layouts' structs.
struct LgExchange {
    // Each of these structs lists its members in the order of its kFields, with an SRecordSkip for
    // every skipped stretch. Change a layout and its struct together.
    static constexpr const auto& kFields = kExchangeOrderFields;
    std::string host;
    uint32_t port;
    std::string ticket;
    uint32_t unused, notify;
};
struct LgPart {
    static constexpr const auto& kFields = kLoginPartFields;
    uint32_t part;
};
struct LgEffect {
    static constexpr const auto& kFields = kLoginEffectFields;
    uint32_t effect;
};
struct LgRole {
    static constexpr const auto& kFields = kLoginRoleFields;
    SRecordArea name;
    uint32_t flags, prof, level, face;
    SRecordSkip skipped1;
    int32_t lastMap;
    uint32_t destroy;
    SRecordList parts, effects;
    SRecordSkip skipped2;
    uint32_t lastPlaying, noWait;
};
struct LgRoleList {
    static constexpr const auto& kFields = kLoginRoleList;
    // Byte fields arrive widened to 32 bits, so the parsers can cast them back without loss.
    uint32_t mayCreate, total, page, count;
    int32_t server;
    uint32_t rushTime;
    SRecordList roles;
};
struct LgResult {
    static constexpr const auto& kFields = kLoginResult;
    uint32_t code;
    SRecordSkip skipped;
    std::string extra;
};
struct LgQueue {
    static constexpr const auto& kFields = kLoginQueue;
    uint32_t position;
};
struct LgGenAccount {
    static constexpr const auto& kFields = kLoginGenAccount;
    std::string account, password;
};

// Decodes a login message of the sub-id, or refuses it with the line; false for another message.
bool DecodeLogin(const uint8_t* data, uint32_t length, uint8_t sub, SRecordValues& v)
{
    // The length is tested before data[1] is read. A record of another kind is turned down
    // silently here; only one that fails its own layout gets the log line.
    if (!data || length < 2 || data[0] != S2C_LOGIN || data[1] != sub)
        return false;
    return SDecodeRecordOrRefuse(kLoginSchema, data, length, v);
}

}  // namespace

const SRecordSchema& SGetLoginRecordSchema() { return kLoginSchema; }
const SRecordSchema& SGetExchangeRecordSchema() { return kLoginExchangeSchema; }

// Fills a local message and assigns it at the end, so *msg keeps its old content when the record
// is refused. The other parsers here do the same.
bool SParseRoleList(const uint8_t* data, uint32_t length, SRoleListMsg* msg)
{
    SRecordValues v;
    if (!DecodeLogin(data, length, S2C_LOGIN_ROLE_LIST, v))
        return false;
    SRoleListMsg m;
    const LgRoleList r = SRecordAs<LgRoleList>(v);
    m.m_MayCreate = static_cast<uint8_t>(r.mayCreate);
    m.m_Total = static_cast<uint8_t>(r.total);
    m.m_Page = static_cast<uint8_t>(r.page);
    // Taken from the decoded list, so it agrees with the entries that m_pEntries leads to.
    m.m_Count = static_cast<uint8_t>(r.roles.count);
    m.m_CurSvrId = r.server;
    m.m_RushTime = r.rushTime;
    // Only the pointer is kept, not the role bytes, so the entries can be read no longer than the
    // memory behind it lives. SFillRoleInfo decodes them one at a time.
    m.m_pEntries = r.roles.area.data;
    *msg = m;
    return true;
}

// Builds number and unit, then puts them into the format if there is one. kNoDestroyPending gives
// an empty text.
std::string SMakeDestroyTimeText(uint32_t seconds, const char* dayUnit, const char* hourUnit, const char* format)
{
    if (seconds == kNoDestroyPending)
        return std::string();
    uint32_t number = 0;
    const char* unit = nullptr;
    // Exactly 86400 still counts in hours and gives 24; 86401 gives 1 day.
    if (seconds > 86400) {
        number = seconds / 86400;
        unit = dayUnit;
    } else {
        // Rounds down, but never below 1: 0 and 7199 seconds both give 1 hour, 7200 gives 2.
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
    // Without string resources the text is the bare number, so 90000 seconds become "1".
    if (!res)
        return SMakeDestroyTimeText(seconds, "", "", "");
    return SMakeDestroyTimeText(seconds, res->TimeUnitName(0), res->TimeUnitName(1), res->LoginCode2Msg(20));
}

bool SFillRoleInfo(const uint8_t* entry, uint32_t length, int32_t msgIndex, int32_t slot, const SStringRes* res,
                   SClientRoleInfo* info)
{
    SRecordValues values;
    // The entry is capped at kRoleEntrySize so that decoding cannot run on into the next role when
    // length covers the rest of the list. A negative result means the entry does not fit the
    // layout.
    if (!entry || SDecodeRecordEntry(kLoginRole, entry, std::min(length, kRoleEntrySize), values) < 0)
        return false;
    const LgRole e = SRecordAs<LgRole>(values);
    // Bit 0 goes to FobidChat, bit 1 to Freeze, bit 2 to ModelVariant and the bits from 3 up to
    // Rename. Flags of 13 give 1, 0, 1 and 1 in that order.
    const uint32_t flags = e.flags;
    SClientRoleInfo v;
    // Supplies the NUL after RoleName and zeroes whatever is not assigned below. It is valid only
    // while SClientRoleInfo is plain data; a member such as std::string would be corrupted.
    std::memset(&v, 0, sizeof(v));
    // The name field need not hold its NUL: at most 16 of its characters are kept.
    const std::string name = e.name.Text();
    std::memcpy(v.RoleName, name.data(), std::min<size_t>(name.size(), kRoleNameField - 1));
    v.Prof = e.prof;
    v.ModelVariant = (flags >> 2) & 1;
    v.Face = e.face;
    v.Level = e.level;
    v.LastMapTemplateId = e.lastMap;
    SCopyTextField(v.DestroyTime, sizeof(v.DestroyTime), SMakeDestroyTimeText(e.destroy, res).c_str());
    int i = 0;
    // The index is not checked: the layout fixes the lists at 6 parts and 4 effects, so the target
    // arrays must hold at least that many.
    e.parts.Each<LgPart>([&v, &i](const LgPart& p) { v.FigureParts[i++] = p.part; });
    i = 0;
    e.effects.Each<LgEffect>([&v, &i](const LgEffect& p) { v.BodyEffects[i++] = p.effect; });
    v.MsgIndex = msgIndex;
    v.Freeze = (flags >> 1) & 1;
    v.FobidChat = flags & 1;
    v.Rename = flags >> 3;
    v.NoLoadingWait = e.noWait;
    v.Valid = 1;
    v.nIdx = slot;
    v.LastPlayingDate = e.lastPlaying;
    *info = v;
    return true;
}

bool SParseLoginResult(const uint8_t* data, uint32_t length, SLoginResultMsg* msg)
{
    SRecordValues v;
    if (!DecodeLogin(data, length, S2C_LOGIN_RESULT, v))
        return false;
    SLoginResultMsg m;
    const LgResult r = SRecordAs<LgResult>(v);
    // The field is one byte on the wire, so the cast loses nothing.
    m.m_Code = static_cast<uint8_t>(r.code);
    m.m_ExtraInfo = r.extra;
    *msg = std::move(m);
    return true;
}

bool SParseLoginQueue(const uint8_t* data, uint32_t length, uint8_t* position)
{
    SRecordValues v;
    if (!DecodeLogin(data, length, S2C_LOGIN_QUEUE, v))
        return false;
    *position = static_cast<uint8_t>(SRecordAs<LgQueue>(v).position);
    return true;
}

bool SParseGenAccount(const uint8_t* data, uint32_t length, SGenAccountMsg* msg)
{
    SRecordValues v;
    if (!DecodeLogin(data, length, S2C_LOGIN_GEN_ACCOUNT, v))
        return false;
    SGenAccountMsg m;
    const LgGenAccount r = SRecordAs<LgGenAccount>(v);
    m.m_Account = r.account;
    m.m_Password = r.password;
    *msg = std::move(m);
    return true;
}

// Expects values already decoded by the kExchangeOrderFields layout, so code that gets decoded
// records can use it without SParseExchangeOrder.
SExchangeOrder SExchangeOrderFrom(const SRecordValues& v)
{
    const LgExchange r = SRecordAs<LgExchange>(v);
    SExchangeOrder o;
    o.m_Host = r.host;
    o.m_Port = static_cast<uint16_t>(r.port);
    o.m_Ticket = r.ticket;
    o.m_Unused = r.unused;
    o.m_Notify = static_cast<uint8_t>(r.notify);
    return o;
}

bool SParseExchangeOrder(const uint8_t* data, uint32_t length, SExchangeOrder* order)
{
    SRecordValues v;
    // One byte is enough for the first tests because this record has no sub-id. The order matters:
    // null and empty input must be ruled out before data[0] is read.
    if (!data || length < 1 || data[0] != S2C_EXCHANGE || !SDecodeRecordOrRefuse(kLoginExchangeSchema, data, length, v))
        return false;
    *order = SExchangeOrderFrom(v);
    return true;
}
