// The chat module.
#include "client/logic/social/chat_mgr.h"

#include <cstdio>
#include <cstring>

#include "base/ef_stat.h"
#include "client/core/c2s_rpc.h"
#include "client/core/client_cfg_data.h"
#include "client/core/client_core.h"
#include "client/core/client_graphic.h"
#include "client/core/ini_config.h"
#include "client/core/logic_random.h"
#include "client/core/logic_world.h"
#include "client/core/record_reader.h"
#include "client/core/string_res.h"
#include "client/core/text_format.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/player/local/player.h"
#include "client/logic/social/friend_mgr.h"
#include "client/logic/social/society_utility_mgr.h"
#include "script/script_call.h"
#include "script/script_env.h"
#include "system/time.h"
#include "client/core/wire_fields.h"

const char* const SClientChatMgr::DebugMarker = "QXTu";

namespace {

using SWireFields::U32;
using SWireFields::U16;

const uint8_t kChatCategory = 15;
const uint32_t kDefaultFormatId = 520;
const uint32_t kBannerFormatId = 2099;
const uint32_t kLinkFormatId = 2825;
const uint32_t kAutoReplyId = 707;
const uint32_t kNoAutoReplyId = 708;
const int32_t kStatRaise = 6;
const int32_t kStatCall = 1;

const char* Text(uint32_t id)
{
    const SStringRes* res = SGetStringRes();
    return res ? res->IdToText(id) : "";
}


// A NUL-terminated text inside [p, p + n); the area's end ends it when no NUL does.
std::string TextIn(const uint8_t* p, size_t n)
{
    const void* nul = std::memchr(p, 0, n);
    return std::string(reinterpret_cast<const char*>(p), nul ? static_cast<const uint8_t*>(nul) - p : n);
}

// Up to `count` NUL-terminated strings one after another in [p, p + n); missing ones are empty.
std::vector<std::string> StringsIn(const uint8_t* p, int64_t n, int count)
{
    std::vector<std::string> out(count);
    int64_t at = 0;
    for (int i = 0; i < count && at < n; ++i) {
        out[i] = TextIn(p + at, static_cast<size_t>(n - at));
        at += static_cast<int64_t>(out[i].size()) + 1;
    }
    return out;
}

// A text formatted into a buffer of `bytes` bytes: at most bytes - 1 characters kept.
std::string Fit(std::string text, size_t bytes)
{
    if (text.size() > bytes - 1)
        text.resize(bytes - 1);
    return text;
}

std::string FormatStrings(const char* format, const std::vector<std::string>& s)
{
    switch (s.size()) {
    case 4:
        return Fit(SFormatText(format, s[0], s[1], s[2], s[3]), SClientChatMgr::FORMAT_BYTES);
    case 7:
        return Fit(SFormatText(format, s[0], s[1], s[2], s[3], s[4], s[5], s[6]), SClientChatMgr::FORMAT_BYTES);
    default:
        return Fit(SFormatText(format), SClientChatMgr::FORMAT_BYTES);
    }
}

// Calls Table.Function with the arguments, then the packed values, inside statistics counter 1.
template <class... A>
void CallEvent(const char* table, const char* function, const uint8_t* packed, int32_t packedLen, const A&... args)
{
    SCallScriptNamesTimed(kStatCall, SGetClientScriptEnv(), SScriptFuncPath(table, function), false, packed, packedLen,
                          args...);
}

// The same with the whole raise counted on the chat events' own counter.
template <class... A>
void Raise(const char* table, const char* function, const uint8_t* packed, int32_t packedLen, const A&... args)
{
    SEFStatTimer timer(kStatRaise);
    CallEvent(table, function, packed, packedLen, args...);
}

// The packed block [at, at + n) of a message of length len; nothing when it lies outside.
struct SPacked {
    const uint8_t* m_Data = nullptr;
    int32_t m_Len = 0;
};
SPacked PackedAt(const uint8_t* msg, uint32_t len, int64_t at, int64_t n)
{
    SPacked p;
    if (at < 0 || n <= 0 || at > static_cast<int64_t>(len) || n > static_cast<int64_t>(len) - at)
        return p;
    p.m_Data = msg + at;
    p.m_Len = static_cast<int32_t>(n);
    return p;
}

SClientFriendMgr* Friends()
{
    SClientLogicWorld* w = SGetLogicWorld();
    return w ? w->m_pClientFriendMgr : nullptr;
}

SClientSocietyUtiliyMgr* Partners()
{
    SClientLogicWorld* w = SGetLogicWorld();
    return w ? w->m_pClientSocietyUtiliyMgr : nullptr;
}

SNpcSet* Npcs() { return SNpcSet::GetInstance(); }

bool Empty(const char* text) { return !text || !*text; }

// The 17-byte name field: at most 16 characters and a NUL.
void PutName(uint8_t* at, const char* name)
{
    std::memset(at, 0, 17);
    std::strncpy(reinterpret_cast<char*>(at), name, 17);
    at[16] = 0;
}

}  // namespace

const SClientChatMgr::Handler SClientChatMgr::s_Handlers[SUB_ID_COUNT] = {
    &SClientChatMgr::OnFormatNotice,    &SClientChatMgr::OnPlainNotice,   &SClientChatMgr::OnNpcSpeechById,
    &SClientChatMgr::OnNpcSpeech,       &SClientChatMgr::OnChannelLineById, &SClientChatMgr::OnChannelLine,
    &SClientChatMgr::OnPrivateLine,     &SClientChatMgr::OnBanner,        &SClientChatMgr::OnTypingState,
    &SClientChatMgr::OnRoll,            &SClientChatMgr::OnSevenStringNotice, nullptr,
};

STabConfigCreator& SGetChatImageSetCreator()
{
    static STabConfigCreatorT<SChatImageSet> creator("./settings/chat/chatimage.txt",
                                                     {STabInt("chat_face_id"), STabStr("chat_face_image", 64)});
    return creator;
}

SChatImageSet* SGetChatImages() { return dynamic_cast<SChatImageSet*>(SGetChatImageSet()); }

SClientChatMgr::SClientChatMgr()
{
    m_AutoReplyText[0] = 0;
    m_TimeText[0] = 0;
    m_LinkText[0] = 0;
}

bool SClientChatMgr::Init()
{
    // Without the environment (tools, tests of the world alone) there is no script object to set.
    IScriptEnv* env = SGetClientScriptEnv();
    if (env && (!env->PushObject(SSCRIPTOBJARG{this, "SClientChatMgr"}) || !env->SetByPath("ChatMgr")))
        return false;
    m_LastSendTime = 0;
    m_ChatBanEndTime = 0;
    m_TimeText[0] = 0;
    return true;
}

uint32_t SClientChatMgr::GetMemUsed(std::ostringstream& out)
{
    out << "SClientChatMgr:" << sizeof(*this) << "\n";
    return sizeof(*this);
}

void SClientChatMgr::OnExit()
{
    m_LastSendTime = 0;
    m_ChatBanEndTime = 0;
}

void SClientChatMgr::ProcessSvrMsg(const uint8_t* data, uint32_t length)
{
    if (!data || length < 2 || data[1] >= SUB_ID_COUNT)
        return;
    if (const Handler h = s_Handlers[data[1]])
        (this->*h)(data, length);
}

// ---- requests ----

void SClientChatMgr::ReportChatError(int32_t code)
{
    const SStringRes* res = SGetStringRes();
    const uint32_t id = res && code >= 0 ? res->SocialStringId(static_cast<uint32_t>(code)) : 0;
    SSysMessageId(id, 0, 0, 0);
}

bool SClientChatMgr::PassLengthGuard(const char* text)
{
    if (std::strlen(text) + 1 > TEXT_BYTES) {
        ReportChatError(ERROR_TEXT);
        return false;
    }
    return true;
}

bool SClientChatMgr::PassSendGuards()
{
    const uint32_t now = SUnixTimeStamp();
    if (now <= m_ChatBanEndTime) {
        ReportChatError(ERROR_BANNED);
        return false;
    }
    // A missing or negative interval lets every line through.
    const SIniConfigHelper* cfg = SGetCfgAsIni("PlayerCfg");
    const int32_t interval = cfg ? cfg->GetInt(0, 30) : 0;
    if (now - m_LastSendTime < static_cast<uint32_t>(interval > 0 ? interval : 0)) {
        ReportChatError(ERROR_TOO_SOON);
        return false;
    }
    m_LastSendTime = now;
    return true;
}

int32_t SClientChatMgr::ReqChatInRoom(uint32_t channel, const char* text)
{
    if (Empty(text)) {
        ReportChatError(ERROR_TEXT);
        return 0;
    }
    if (!PassLengthGuard(text))
        return 0;
    // Typed script runs only for a game master; anyone else's line is plain chat.
    const SPlayer* player = SGetLocalPlayer();
    if (channel == CHANNEL_DEBUG && player && player->GetGMFlag() && std::strstr(text, DebugMarker)) {
        if (IScriptEnv* env = SGetClientScriptEnv())
            env->DoString(text);
        return 0;
    }
    if (!PassSendGuards())
        return 0;
    const size_t n = std::strlen(text);
    uint8_t record[6 + TEXT_BYTES];
    record[0] = kChatCategory;
    record[1] = 0;
    for (int i = 0; i < 4; ++i)
        record[2 + i] = static_cast<uint8_t>(channel >> (8 * i));
    std::memcpy(record + 6, text, n + 1);
    SSendToSvr(record, static_cast<uint32_t>(n + 7), true, 10000, true);
    return 1;
}

int32_t SClientChatMgr::ReqPrivateChat(const char* name, const char* text)
{
    if (Empty(name) || Empty(text) || !PassLengthGuard(text) || !PassSendGuards())
        return 0;
    const size_t n = std::strlen(text);
    uint8_t record[19 + TEXT_BYTES];
    record[0] = kChatCategory;
    record[1] = 1;
    PutName(record + 2, name);
    std::memcpy(record + 19, text, n + 1);
    SSendToSvr(record, static_cast<uint32_t>(n + 20), true, 10000, true);
    return 1;
}

int32_t SClientChatMgr::ChgPrivateTyping(uint8_t state, const char* name)
{
    uint8_t record[20];
    record[0] = kChatCategory;
    record[1] = 2;
    PutName(record + 2, name ? name : "");
    record[19] = state;
    SSendToSvr(record, sizeof record, false, 10000, true);
    return 1;
}

int32_t SClientChatMgr::ReqChatBySpeaker(const char* text)
{
    if (Empty(text) || !PassLengthGuard(text) || !PassSendGuards())
        return 0;
    SC2SRPCCallerDef call("ReqChatBS");
    if (!call.PushVal(text))
        return 0;
    call.DoCall(true, 10000, true);
    return 1;
}

// ---- texts ----

const char* SClientChatMgr::TimeToString()
{
    char now[64];
    SGetNowString(now);
    std::snprintf(m_TimeText, sizeof m_TimeText, "%s", now);
    return m_TimeText;
}

const char* SClientChatMgr::GetPlayerLinkStr(const char* name, uint32_t id)
{
    if (Empty(name))
        return "";
    const char marker[2] = {static_cast<char>(0xFF), 0};
    const std::string text = Fit(SFormatText(Text(kLinkFormatId), marker, id, name, marker), TEXT_BYTES);
    std::memcpy(m_LinkText, text.c_str(), text.size() + 1);
    return m_LinkText;
}

const char* SClientChatMgr::GetCurAutoRply()
{
    const SPlayer* player = SGetLocalPlayer();
    if (!player)
        return "";
    SNpcSet* npcs = Npcs();
    const SNpc* other = npcs ? npcs->PickNearbyPlayer() : nullptr;
    if (!other)
        return Text(kNoAutoReplyId);
    const std::string text = Fit(SFormatText(Text(kAutoReplyId), player->GetName(), other->GetName()), TEXT_BYTES);
    std::memcpy(m_AutoReplyText, text.c_str(), text.size() + 1);
    return m_AutoReplyText;
}

// ---- the router ----

const char* SClientChatMgr::ShowSysMsg(const char* text, int32_t tagA, int32_t tagB, const char* name, int32_t c,
                                       int32_t kind, int32_t d, const uint8_t* packed, int32_t packedLen)
{
    m_RouterText = text ? text : "";
    const char* t = m_RouterText.c_str();
    const bool hasText = !m_RouterText.empty();
    const uint32_t uc = static_cast<uint32_t>(c);
    switch (kind) {
    case 0:
        Raise("OnPlayerEvent", "ErrorMessage", packed, packedLen, t);
        break;
    case 1:
        if (hasText)
            Raise("OnPlayerEvent", "RuntimeMessage", packed, packedLen, t, uc, d);
        break;
    case 2:
        if (hasText)
            Raise("OnPlayerEvent", "MessageToPlayer", packed, packedLen, name ? name : "", t, uc, d);
        break;
    case 4:
        if (hasText)
            Raise("OnChatEvent", "ShowSysMsg", packed, packedLen, t, static_cast<uint32_t>(tagB),
                  static_cast<uint32_t>(tagA));
        break;
    case 5:
        Raise("OnPlayerEvent", "AntiAddictionMsg", packed, packedLen, t, uc);
        break;
    case 6:
        Raise("OnPlayerEvent", "ActivityMsg", packed, packedLen, t);
        break;
    default:
        break;
    }
    return m_RouterText.c_str();
}

void SClientChatMgr::SysMessage(const char* text, int32_t tagA, int32_t tagB)
{
    ShowSysMsg(text, tagA, tagB, "", 2000, 1, 0);
}

void SClientChatMgr::SysMsgToAll(const char* text, int32_t tagA, int32_t tagB)
{
    ShowSysMsg(text, tagA, tagB, "", 2000, 1, 0);
}

void SClientChatMgr::ErrorMessage(const char* text, int32_t a, int32_t b) { ShowSysMsg(text, a, b, "", 0, 0, 0); }

void SClientChatMgr::ShowNpcMsg(SNpc* npc, const char* text, int32_t n, const uint8_t* packed, int32_t packedLen)
{
    Raise("OnChatEvent", "ShowNpcMsg", packed, packedLen, SSCRIPTOBJARG{npc, "SNpc"}, text ? text : "", n);
}

void SClientChatMgr::HideNpcMsg(SNpc* npc) { Raise("OnChatEvent", "HideNpcMsg", nullptr, 0, SSCRIPTOBJARG{npc, "SNpc"}); }

void SClientChatMgr::ShowFormatMsg(uint32_t formatId, int32_t c, int32_t kind, const char* const strings[7])
{
    if (!strings)
        return;
    std::vector<std::string> s(7);
    for (int i = 0; i < 7; ++i) {
        if (!strings[i])
            return;
        s[i] = strings[i];
    }
    const char* format = Text(formatId ? formatId : kDefaultFormatId);
    if (!*format)
        return;
    ShowSysMsg(FormatStrings(format, s).c_str(), 0, CHANNEL_FORMATTED, "", c, kind, 0);
}

// ---- channels ----

void SClientChatMgr::AddDefaultChannels()
{
    AddChannel(3);
    AddChannel(2);
    const SPlayer* player = SGetLocalPlayer();
    if (player && player->GetGMFlag())
        AddChannel(CHANNEL_DEBUG);
}

void SClientChatMgr::AddChannel(uint32_t channel)
{
    const SStringRes* res = SGetStringRes();
    Raise("OnChatEvent", "AddChannel", nullptr, 0, channel, res ? res->ChatRoomName(channel) : "");
}

void SClientChatMgr::RmvChannel(uint32_t channel) { Raise("OnChatEvent", "RmvChannel", nullptr, 0, channel); }

// ---- server messages ----

void SClientChatMgr::OnFormatNotice(const uint8_t* msg, uint32_t len)
{
    if (len < 17)
        return;
    const uint32_t formatId = U32(msg + 4);
    const char* format = Text(formatId ? formatId : kDefaultFormatId);
    if (!*format)
        return;
    const std::string text = FormatStrings(format, StringsIn(msg + 17, static_cast<int64_t>(len) - 17, 4));
    ShowSysMsg(text.c_str(), msg[3], msg[2], Text(U32(msg + 8)), U16(msg + 12), msg[14], msg[15]);
}

void SClientChatMgr::OnPlainNotice(const uint8_t* msg, uint32_t len)
{
    if (len < 6)
        return;
    const std::string text = TextIn(msg + 6, len - 6);
    ShowSysMsg(text.c_str(), msg[3], msg[2], "", 2000, msg[5], msg[4]);
}

void SClientChatMgr::OnNpcSpeechById(const uint8_t* msg, uint32_t len)
{
    if (len < 10 || !Npcs())
        return;
    SNpc* npc = Npcs()->FindNpcByID(U32(msg + 2));
    if (!npc)
        return;
    const SPacked p = PackedAt(msg, len, 10, static_cast<int64_t>(len) - 10);
    ShowNpcMsg(npc, Text(U32(msg + 6)), 0, p.m_Data, p.m_Len);
}

void SClientChatMgr::OnNpcSpeech(const uint8_t* msg, uint32_t len)
{
    if (len < 7 || !Npcs())
        return;
    const uint32_t l = msg[6];
    if (len < 8 + l)
        return;
    SNpc* npc = Npcs()->FindNpcByID(U32(msg + 2));
    if (!npc)
        return;
    const std::string text = TextIn(msg + 7, l);
    const SPacked p = PackedAt(msg, len, 8 + l, static_cast<int64_t>(len) - 8 - l);
    ShowNpcMsg(npc, text.c_str(), 0, p.m_Data, p.m_Len);
}

void SClientChatMgr::Bubble(const char* name, const char* text, const uint8_t* packed, int32_t packedLen)
{
    SNpc* npc = Npcs() ? Npcs()->FindNpcByName(name) : nullptr;
    if (npc)
        Raise("OnChatEvent", "ShowLocalMsg", packed, packedLen, SSCRIPTOBJARG{npc, "SNpc"}, text);
}

void SClientChatMgr::ChannelLine(const char* name, int32_t x, const char* text, uint32_t channel, int32_t y,
                                 int32_t a6, int32_t a8, int32_t a9, int32_t speakerKind, const uint8_t* packed,
                                 int32_t packedLen)
{
    const uint32_t now = SUnixTimeStamp();
    if (channel == 2 || channel == 3 || channel == CHANNEL_LEAGUE) {
        SClientFriendMgr* friends = Friends();
        if (friends && friends->IsChatBlocked(name))
            return;
    }
    if (channel == CHANNEL_SPEAKER && speakerKind == 2)
        Raise("OnChatEvent", "BigSpeakerMsg", packed, packedLen, name, x, text, y, a9);
    Raise("OnChatEvent", "ShowMsgInChannel", packed, packedLen, name, x, text, channel, y, a6, now, a8, a9);
}

void SClientChatMgr::OnChannelLineById(const uint8_t* msg, uint32_t len)
{
    if (len < 33)
        return;
    const std::string name = TextIn(msg + 2, 17);
    const uint32_t channel = U32(msg + 21);
    const char* text = Text(U32(msg + 25));
    const SPacked p = PackedAt(msg, len, 33, static_cast<int64_t>(len) - 33);
    if (channel == 3)
        Bubble(name.c_str(), text, p.m_Data, p.m_Len);
    ChannelLine(name.c_str(), msg[19] & 0x0F, text, channel, msg[19] >> 4, static_cast<int32_t>(U32(msg + 29)), 1,
                msg[20], 0, p.m_Data, p.m_Len);
}

void SClientChatMgr::OnChannelLine(const uint8_t* msg, uint32_t len)
{
    if (len < 32)
        return;
    const uint32_t l = msg[31];
    if (len < 33 + l)
        return;
    const std::string name = TextIn(msg + 2, 16);
    const uint32_t channel = U32(msg + 22);
    const std::string text = Fit(TextIn(msg + 32, l), TEXT_BYTES);
    const SPacked p = PackedAt(msg, len, 33 + l, static_cast<int64_t>(len) - 33 - l);
    if (channel == 3)
        Bubble(name.c_str(), text.c_str(), p.m_Data, p.m_Len);
    ChannelLine(name.c_str(), msg[19] & 0x0F, text.c_str(), channel, msg[19] >> 4, msg[20], msg[30], msg[21],
                static_cast<int32_t>(U32(msg + 26)), p.m_Data, p.m_Len);
}

void SClientChatMgr::OnPrivateLine(const uint8_t* msg, uint32_t len)
{
    const SPlayer* player = SGetLocalPlayer();
    if (!player || len < 30)
        return;
    const std::string partner = TextIn(msg + 2, 17);
    const int32_t e = static_cast<int32_t>(U32(msg + 26));
    const std::string text = TextIn(msg + 30, len - 30);
    const SPacked p = e >= 0 ? PackedAt(msg, len, 31 + static_cast<int64_t>(e), static_cast<int64_t>(len) - 31 - e)
                             : SPacked();
    const bool incoming = (msg[21] >> 4) != 0;
    if (incoming)
        if (SClientSocietyUtiliyMgr* partners = Partners())
            partners->Touch(partner.c_str());
    const std::string own = player->GetName();
    Raise("OnChatEvent", "ShowMsgP2P", p.m_Data, p.m_Len, incoming ? partner : own, incoming ? own : partner,
          msg[19] >> 4, text, msg[21] & 0x0F, msg[19] & 0x0F, SUnixTimeStamp(), msg[20]);
}

void SClientChatMgr::OnBanner(const uint8_t* msg, uint32_t len)
{
    if (!SGetLocalPlayer() || len < 18)
        return;
    const uint32_t formatId = U32(msg + 2);
    const std::string inner =
        FormatStrings(Text(formatId ? formatId : kBannerFormatId), StringsIn(msg + 18, static_cast<int64_t>(len) - 18, 4));
    const std::string banner = Fit(SFormatText(Text(kDefaultFormatId), inner), FORMAT_BYTES);
    const int64_t e = static_cast<int32_t>(U32(msg + 14));
    // The block runs to one byte short of the message end.
    const SPacked p = PackedAt(msg, len, 18 + e, static_cast<int64_t>(len) - 19 - e);
    const int32_t count = msg[13] > 1 ? msg[13] : 1;
    Raise("OnPlayerEvent", "ShowBanner", p.m_Data, p.m_Len, banner, static_cast<int32_t>(U16(msg + 6)),
          static_cast<int32_t>(msg[12]), count);
}

void SClientChatMgr::OnTypingState(const uint8_t* msg, uint32_t len)
{
    if (len < 20)
        return;
    const std::string name = TextIn(msg + 2, 17);
    const SPacked p = PackedAt(msg, len, 20, static_cast<int64_t>(len) - 20);
    Raise("OnChatEvent", "PrivateTypingChg", p.m_Data, p.m_Len, name, static_cast<int32_t>(msg[19]));
}

void SClientChatMgr::OnRoll(const uint8_t* msg, uint32_t len)
{
    const SPacked p = PackedAt(msg, len, 32, static_cast<int64_t>(len) - 32);
    CallEvent("OnChatEvent", "OnRollMsg", p.m_Data, p.m_Len);
}

void SClientChatMgr::OnSevenStringNotice(const uint8_t* msg, uint32_t len)
{
    if (len < 10)
        return;
    const uint32_t formatId = U32(msg + 2);
    const char* format = Text(formatId ? formatId : kDefaultFormatId);
    if (!*format)
        return;
    const std::string text = FormatStrings(format, StringsIn(msg + 10, static_cast<int64_t>(len) - 10, 7));
    const uint32_t l = msg[9];
    const SPacked p = PackedAt(msg, len, 11 + l, static_cast<int64_t>(len) - 11 - l);
    ShowSysMsg(text.c_str(), 0, CHANNEL_FORMATTED, "", U16(msg + 6), msg[8], 0, p.m_Data, p.m_Len);
}
