// The chat module.
#include "client/logic/social/chat_mgr.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "base/ef_stat.h"
#include "client/core/c2s_rpc.h"
#include "client/core/client_cfg_data.h"
#include "client/core/client_core.h"
#include "client/core/client_graphic.h"
#include "client/core/ini_config.h"
#include "client/core/logic_random.h"
#include "client/core/logic_world.h"
#include "client/core/string_res.h"
#include "client/core/text_format.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/player_local/player.h"
#include "client/logic/social/friend_mgr.h"
#include "client/logic/social/society_utility_mgr.h"
#include "script/script_call.h"
#include "script/script_env.h"
#include "system/time.h"

// Carries chat between the scripts and the server in both directions. Requests pass checks on
// length, ban and send interval, then leave as a small byte record or a remote call. Server
// records enter through ProcessRecord, which picks a handler by sub-id; notices then go through
// ShowSysMsg and channel lines through ChannelLine, and both end in script events. The send guards
// share the last send time and the ban's end, and the text getters return pointers into member
// buffers that the next call overwrites.
const char* const SClientChatMgr::DebugMarker = "QXTu";

namespace {

const uint8_t kChatCategory = 15;
// Stands in when a notice names format 0, and also wraps the finished banner text in OnBanner.
const uint32_t kDefaultFormatId = 520;
const uint32_t kBannerFormatId = 2099;
const uint32_t kLinkFormatId = 2825;
const uint32_t kAutoReplyId = 707;
const uint32_t kNoAutoReplyId = 708;
const int32_t kStatRaise = 6;
const int32_t kStatCall = 1;

// Gives an empty string without a string table, which is why callers test the first character of a
// format and not the pointer.
const char* Text(uint32_t id)
{
    const SStringRes* res = SGetStringRes();
    return res ? res->IdToText(id) : "";
}


// A text formatted into a buffer of `bytes` bytes: at most bytes - 1 characters kept.
std::string Fit(std::string text, size_t bytes)
{
    // The byte left over is for the NUL, as callers copy size() + 1 bytes into fixed buffers.
    // bytes must be at least 1, or the unsigned subtraction wraps and nothing is cut.
    if (text.size() > bytes - 1)
        text.resize(bytes - 1);
    return text;
}

// Only lists of exactly four or seven strings reach the formatter; with another count the format
// is expanded without arguments.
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
    // The timer lives until the function returns, so it covers the whole script call, including
    // the inner counter.
    SEFStatTimer timer(kStatRaise);
    CallEvent(table, function, packed, packedLen, args...);
}

// Null while there is no logic world, so callers must test the result.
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

SNpcSet* Npcs() { return SNpcSet::Instance(); }

bool Empty(const char* text) { return !text || !*text; }

// The 17-byte name field: at most 16 characters and a NUL.
void PutName(uint8_t* at, const char* name)
{
    std::memset(at, 0, 17);
    std::strncpy(reinterpret_cast<char*>(at), name, 17);
    // strncpy writes no NUL when the name has 17 characters or more; a 20-character name is cut to
    // 16 here.
    at[16] = 0;
}

// The chat records after the category and sub-id bytes. Strings, texts and packed values that
// run to the record's end are the rest; sub-ids 6, 7 and 10 place their packed values inside it.
using namespace SRecordFields;
// On the wire tagB comes before tagA, while ShowSysMsg takes tagA first. The handlers pass them by
// name, so keep the two orders apart.
constexpr SRecordField kFormatNotice[] = {U8("tagB"), U8("tagA"), U32("format"), U32("nameText"), U16("c"),
                                          U8("kind"), U8("d"), Skip(1), Rest("strings")};
// d and kind are swapped here compared with the formatted notice above.
constexpr SRecordField kPlainNotice[] = {U8("tagB"), U8("tagA"), U8("d"), U8("kind"), Rest("text")};
constexpr SRecordField kNpcSpeechById[] = {U32("npc"), U32("text"), Rest("packed")};
// The 1 in LenText is the position of len among the fields, counted from 0; the packed values
// begin where that text ends.
constexpr SRecordField kNpcSpeech[] = {U32("npc"), U8("len"), LenText("text", 1), Rest("packed")};
constexpr SRecordField kChannelLineById[] = {Name("name", 17), U8("xy"), U8("p"), U32("channel"), U32("text"),
                                             U32("q"), Rest("packed")};
// The name's last byte is taken as its end whatever it holds.
constexpr SRecordField kChannelLine[] = {NameCut("name", 17), U8("xy"), U8("p"), U8("r"), U32("channel"),
                                         U32("speaker"), U8("u"), U8("len"), LenText("text", 7), Rest("packed")};
// The rest holds the text and the packed values together; OnPrivateLine splits them with e.
constexpr SRecordField kPrivateLine[] = {Name("partner", 17), U8("xy"), U8("p"), U8("fd"), Skip(4), I32("e"),
                                         Rest("text")};
constexpr SRecordField kBanner[] = {U32("format"), U16("v"), Skip(4), U8("w"), U8("count"), I32("e"),
                                    Rest("strings")};
constexpr SRecordField kTypingState[] = {Name("name", 17), U8("state"), Rest("packed")};
// Short rolls are taken: the packed values after the 30 unread bytes are then none.
constexpr SRecordField kRoll[] = {Rest("rest")};
constexpr SRecordField kSevenStringNotice[] = {U32("format"), U16("c"), U8("kind"), U8("len"), Rest("strings")};
// These numbers are the sub-ids and must agree with the positions in s_Handlers.
constexpr SRecordLayout kChatLayouts[] = {
    SRecordLayoutOf(0, kFormatNotice),     SRecordLayoutOf(1, kPlainNotice),  SRecordLayoutOf(2, kNpcSpeechById),
    SRecordLayoutOf(3, kNpcSpeech),        SRecordLayoutOf(4, kChannelLineById), SRecordLayoutOf(5, kChannelLine),
    SRecordLayoutOf(6, kPrivateLine),      SRecordLayoutOf(7, kBanner),       SRecordLayoutOf(8, kTypingState),
    SRecordLayoutOf(9, kRoll),             SRecordLayoutOf(10, kSevenStringNotice),
};
constexpr SRecordSchema kChatSchema = SRecordSchemaOf("Chat", true, kChatLayouts);

// The layouts' structs.
struct ChFormatNotice {
    // The members follow the layout's field order, with one- and two-byte fields widened to 32
    // bits. A change to the layout needs the same change here.
    static constexpr const auto& kFields = kFormatNotice;
    uint32_t tagB, tagA, format, nameText, c, kind, d;
    SRecordSkip skipped;
    SRecordArea strings;
};
struct ChPlainNotice {
    static constexpr const auto& kFields = kPlainNotice;
    uint32_t tagB, tagA, d, kind;
    SRecordArea text;
};
struct ChNpcSpeechById {
    static constexpr const auto& kFields = kNpcSpeechById;
    uint32_t npc, text;
    SRecordArea packed;
};
struct ChNpcSpeech {
    static constexpr const auto& kFields = kNpcSpeech;
    uint32_t npc, len;
    std::string text;
    SRecordArea packed;
};
struct ChChannelLineById {
    static constexpr const auto& kFields = kChannelLineById;
    std::string name;
    uint32_t xy, p, channel, text, q;
    SRecordArea packed;
};
struct ChChannelLine {
    static constexpr const auto& kFields = kChannelLine;
    std::string name;
    uint32_t xy, p, r, channel, speaker, u, len;
    std::string text;
    SRecordArea packed;
};
struct ChPrivateLine {
    static constexpr const auto& kFields = kPrivateLine;
    std::string partner;
    uint32_t xy, p, fd;
    SRecordSkip skipped;
    int32_t e;
    SRecordArea text;
};
struct ChBanner {
    static constexpr const auto& kFields = kBanner;
    uint32_t format, v;
    SRecordSkip skipped;
    uint32_t w, count;
    int32_t e;
    SRecordArea strings;
};
struct ChTypingState {
    static constexpr const auto& kFields = kTypingState;
    std::string name;
    uint32_t state;
    SRecordArea packed;
};
struct ChRoll {
    static constexpr const auto& kFields = kRoll;
    SRecordArea rest;
};
struct ChSevenStringNotice {
    static constexpr const auto& kFields = kSevenStringNotice;
    uint32_t format, c, kind, len;
    SRecordArea strings;
};

}  // namespace

// Indexed by sub-id. The entry after the seven-string notice is null because sub-id 11 has no
// layout, and ProcessRecord skips null entries.
const SClientChatMgr::Handler SClientChatMgr::s_Handlers[SUB_ID_COUNT] = {
    &SClientChatMgr::OnFormatNotice,    &SClientChatMgr::OnPlainNotice,   &SClientChatMgr::OnNpcSpeechById,
    &SClientChatMgr::OnNpcSpeech,       &SClientChatMgr::OnChannelLineById, &SClientChatMgr::OnChannelLine,
    &SClientChatMgr::OnPrivateLine,     &SClientChatMgr::OnBanner,        &SClientChatMgr::OnTypingState,
    &SClientChatMgr::OnRoll,            &SClientChatMgr::OnSevenStringNotice, nullptr,
};

STabConfigCreator& SGetChatImageSetCreator()
{
    // Built on the first call and then kept, so later calls return the same creator.
    static STabConfigCreatorT<SChatImageSet> creator("./settings/chat/chatimage.txt",
                                                     {STabInt("chat_face_id"), STabStr("chat_face_image", 64)});
    return creator;
}

// Null when there is no image set or when it is of another type.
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
    // With both times at zero the first line passes, since the current time is past the ban and
    // far beyond the interval.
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
    // A ban or a running send interval does not carry over to the next session.
    m_LastSendTime = 0;
    m_ChatBanEndTime = 0;
}

const SRecordSchema* SClientChatMgr::GetRecordSchema() const { return &kChatSchema; }

void SClientChatMgr::ProcessRecord(const SRecordValues& v)
{
    // The range test must come first, as the sub-id is used directly as an index into the table.
    if (v.GetSubId() < SUB_ID_COUNT)
        if (const Handler h = s_Handlers[v.GetSubId()])
            (this->*h)(v);
}

// ---- requests ----

void SClientChatMgr::ReportChatError(int32_t code)
{
    const SStringRes* res = SGetStringRes();
    // A negative code or a missing string table ends up as message id 0.
    const uint32_t id = res && code >= 0 ? res->SocialStringId(static_cast<uint32_t>(code)) : 0;
    SSysMessageId(id, 0, 0, 0);
}

bool SClientChatMgr::PassLengthGuard(const char* text)
{
    // The NUL is counted too, so the longest text has TEXT_BYTES - 1 characters. The record
    // buffers of the requests rely on this limit.
    if (std::strlen(text) + 1 > TEXT_BYTES) {
        ReportChatError(ERROR_TEXT);
        return false;
    }
    return true;
}

bool SClientChatMgr::PassSendGuards()
{
    const uint32_t now = SUnixTimeStamp();
    // The ban's last second still counts: with an end of 1000, a line at 1000 is refused and one
    // at 1001 goes on to the interval check.
    if (now <= m_ChatBanEndTime) {
        ReportChatError(ERROR_BANNED);
        return false;
    }
    // A missing or negative interval lets every line through.
    const SIniConfigHelper* cfg = SGetCfgAsIni("PlayerCfg");
    const int32_t interval = cfg ? cfg->GetInt(0, 30) : 0;
    // With an interval of 5 and a last line at 100, 104 is refused and 105 passes. If the clock
    // has gone back to 90, the unsigned difference wraps to a huge number and the line passes.
    if (now - m_LastSendTime < static_cast<uint32_t>(interval > 0 ? interval : 0)) {
        ReportChatError(ERROR_TOO_SOON);
        return false;
    }
    // Stamped only when both checks pass, so refused attempts do not prolong the wait. Room,
    // private and speaker chat share this one time.
    m_LastSendTime = now;
    return true;
}

// Returns 1 only when a line was handed to the network. The checks run in a fixed order: empty
// text, length, typed script, then ban and interval.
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
        // Leaves before the send guards, so a script line is neither sent as chat nor starts the
        // interval. It also ends here when there is no script environment.
        return 0;
    }
    if (!PassSendGuards())
        return 0;
    const size_t n = std::strlen(text);
    // Two id bytes, four channel bytes and the text with its NUL. The length guard above keeps the
    // copy inside this buffer.
    uint8_t record[6 + TEXT_BYTES];
    record[0] = kChatCategory;
    record[1] = 0;
    // The lowest byte goes first: channel 0x0102 becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        record[2 + i] = static_cast<uint8_t>(channel >> (8 * i));
    std::memcpy(record + 6, text, n + 1);
    // Six head bytes, n characters and the NUL: a text of 5 characters makes a record of 12 bytes.
    SSendToSvr(record, static_cast<uint32_t>(n + 7), true, 10000, true);
    return 1;
}

int32_t SClientChatMgr::ReqPrivateChat(const char* name, const char* text)
{
    // An empty name or text is dropped without an error message. PassSendGuards stands last
    // because it stamps the send time, which a line refused by the other tests must not do.
    if (Empty(name) || Empty(text) || !PassLengthGuard(text) || !PassSendGuards())
        return 0;
    const size_t n = std::strlen(text);
    uint8_t record[19 + TEXT_BYTES];
    record[0] = kChatCategory;
    record[1] = 1;
    PutName(record + 2, name);
    std::memcpy(record + 19, text, n + 1);
    // The text starts at 19, after two id bytes and the 17-byte name, and its NUL makes n + 20; a
    // text of 2 characters gives 22 bytes.
    SSendToSvr(record, static_cast<uint32_t>(n + 20), true, 10000, true);
    return 1;
}

// Skips the send guards, so a typing change neither waits for the chat interval nor uses it up.
// The record has a fixed size of 2 + 17 + 1 bytes, and a null name goes out as an empty one.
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
    // The send time is already stamped by now, so a failure here sends nothing but still costs the
    // player the interval.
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
    // Copied into a member because the local buffer is gone after the return; the next call
    // overwrites it.
    std::snprintf(m_TimeText, sizeof m_TimeText, "%s", now);
    return m_TimeText;
}

const char* SClientChatMgr::GetPlayerLinkStr(const char* name, uint32_t id)
{
    if (Empty(name))
        return "";
    // A string of the single byte 0xFF, passed to the format before and after the id and the name.
    // The cast is needed because 0xFF does not fit a signed char inside braces.
    const char marker[2] = {static_cast<char>(0xFF), 0};
    const std::string text = Fit(SFormatText(Text(kLinkFormatId), marker, id, name, marker), TEXT_BYTES);
    std::memcpy(m_LinkText, text.c_str(), text.size() + 1);
    return m_LinkText;
}

// The result is an empty string without a local player, the table's fixed text when no player is
// near, and otherwise a text with both names in a member buffer. Callers must not keep or free it.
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
    // Copied because callers pass texts that end with their own scope, while the returned pointer
    // has to last until the next message.
    m_RouterText = text ? text : "";
    const char* t = m_RouterText.c_str();
    const bool hasText = !m_RouterText.empty();
    const uint32_t uc = static_cast<uint32_t>(c);
    // Kinds 0, 5 and 6 raise their event even for an empty text, whereas 1, 2 and 4 stay silent.
    // Kind 3 and unknown kinds raise nothing, yet the text is still stored and returned.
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
        // Only this kind uses the tags, and the script receives tagB before tagA.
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
    // Kind 1 ends in RuntimeMessage with 2000 as its c value; the two tags have no effect for that
    // kind.
    ShowSysMsg(text, tagA, tagB, "", 2000, 1, 0);
}

void SClientChatMgr::SysMsgToAll(const char* text, int32_t tagA, int32_t tagB)
{
    ShowSysMsg(text, tagA, tagB, "", 2000, 1, 0);
}

// Kind 0 passes on the text alone, so a and b do not reach the script.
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
        // One null entry drops the whole message, so callers pass empty strings for arguments they
        // do not need.
        if (!strings[i])
            return;
        s[i] = strings[i];
    }
    const char* format = Text(formatId ? formatId : kDefaultFormatId);
    if (!*format)
        return;
    // The formatted string is a temporary that lives until this call ends, which is enough because
    // ShowSysMsg makes its own copy.
    ShowSysMsg(FormatStrings(format, s).c_str(), 0, CHANNEL_FORMATTED, "", c, kind, 0);
}

// ---- channels ----

void SClientChatMgr::AddDefaultChannels()
{
    AddChannel(3);
    AddChannel(2);
    // The debug channel is added only for a game master; without a local player just the two
    // channels above appear.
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

void SClientChatMgr::OnFormatNotice(const SRecordValues& v)
{
    const ChFormatNotice r = SRecordAs<ChFormatNotice>(v);
    const char* format = Text(r.format ? r.format : kDefaultFormatId);
    if (!*format)
        return;
    // The record holds four strings, which picks the four-argument case of FormatStrings.
    const std::string text = FormatStrings(format, r.strings.Strings(4));
    ShowSysMsg(text.c_str(), static_cast<int32_t>(r.tagA), static_cast<int32_t>(r.tagB), Text(r.nameText),
               static_cast<int32_t>(r.c), static_cast<int32_t>(r.kind), static_cast<int32_t>(r.d));
}

void SClientChatMgr::OnPlainNotice(const SRecordValues& v)
{
    const ChPlainNotice r = SRecordAs<ChPlainNotice>(v);
    const std::string text = r.text.Text();
    // The record has no c value, so it gets the same 2000 that SysMessage uses.
    ShowSysMsg(text.c_str(), static_cast<int32_t>(r.tagA), static_cast<int32_t>(r.tagB), "", 2000,
               static_cast<int32_t>(r.kind), static_cast<int32_t>(r.d));
}

void SClientChatMgr::OnNpcSpeechById(const SRecordValues& v)
{
    const ChNpcSpeechById r = SRecordAs<ChNpcSpeechById>(v);
    // Speech for a character that is not in the set is dropped, not kept for later.
    SNpc* npc = Npcs() ? Npcs()->FindNpcByID(r.npc) : nullptr;
    if (!npc)
        return;
    ShowNpcMsg(npc, Text(r.text), 0, r.packed.data, r.packed.PackedLen());
}

void SClientChatMgr::OnNpcSpeech(const SRecordValues& v)
{
    const ChNpcSpeech r = SRecordAs<ChNpcSpeech>(v);
    SNpc* npc = Npcs() ? Npcs()->FindNpcByID(r.npc) : nullptr;
    if (!npc)
        return;
    // The words come in the record itself here, whereas OnNpcSpeechById looks them up by id in the
    // string table.
    ShowNpcMsg(npc, r.text.c_str(), 0, r.packed.data, r.packed.PackedLen());
}

void SClientChatMgr::Bubble(const char* name, const char* text, const uint8_t* packed, int32_t packedLen)
{
    // The bubble needs a character to hang on, so a speaker who is not in the set gets none; the
    // channel line is raised separately.
    SNpc* npc = Npcs() ? Npcs()->FindNpcByName(name) : nullptr;
    if (npc)
        Raise("OnChatEvent", "ShowLocalMsg", packed, packedLen, SSCRIPTOBJARG{npc, "SNpc"}, text);
}

void SClientChatMgr::ChannelLine(const SChannelLine& l)
{
    const uint32_t now = SUnixTimeStamp();
    // Only these three channels ask the friend list about the sender; lines on other channels, the
    // speaker's among them, are shown without that test.
    if (l.channel == 2 || l.channel == 3 || l.channel == CHANNEL_LEAGUE) {
        SClientFriendMgr* friends = Friends();
        if (friends && friends->IsChatBlocked(l.name))
            return;
    }
    // A speaker line of kind 2 raises two events: this one first, then the ordinary channel line
    // below.
    if (l.channel == CHANNEL_SPEAKER && l.speakerKind == 2)
        Raise("OnChatEvent", "BigSpeakerMsg", l.packed, l.packedLen, l.name, l.x, l.text, l.y, l.a9);
    Raise("OnChatEvent", "ShowMsgInChannel", l.packed, l.packedLen, l.name, l.x, l.text, l.channel, l.y, l.a6, now,
          l.a8, l.a9);
}

void SClientChatMgr::OnChannelLineById(const SRecordValues& v)
{
    const ChChannelLineById r = SRecordAs<ChChannelLineById>(v);
    const char* text = Text(r.text);
    const SRecordArea p = r.packed;
    if (r.channel == 3)
        Bubble(r.name.c_str(), text, p.data, p.PackedLen());
    SChannelLine line;
    // The line holds bare pointers into r, so r must stay alive until ChannelLine returns.
    line.name = r.name.c_str();
    line.text = text;
    line.channel = r.channel;
    // One byte carries two 4-bit values: 0x35 gives x = 5 and y = 3.
    line.x = static_cast<int32_t>(r.xy & 0x0F);
    line.y = static_cast<int32_t>(r.xy >> 4);
    line.a6 = static_cast<int32_t>(r.q);
    // This record has no field for the value, so it is fixed, while OnChannelLine takes it from u.
    line.a8 = 1;
    line.a9 = static_cast<int32_t>(r.p);
    line.packed = p.data;
    line.packedLen = p.PackedLen();
    ChannelLine(line);
}

void SClientChatMgr::OnChannelLine(const SRecordValues& v)
{
    const ChChannelLine r = SRecordAs<ChChannelLine>(v);
    const std::string text = Fit(r.text, TEXT_BYTES);
    const SRecordArea p = r.packed;
    if (r.channel == 3)
        Bubble(r.name.c_str(), text.c_str(), p.data, p.PackedLen());
    SChannelLine line;
    line.name = r.name.c_str();
    line.text = text.c_str();
    line.channel = r.channel;
    line.x = static_cast<int32_t>(r.xy & 0x0F);
    line.y = static_cast<int32_t>(r.xy >> 4);
    // Here p goes to a6 and r to a9, whereas the by-id record puts q in a6 and p in a9.
    line.a6 = static_cast<int32_t>(r.p);
    line.a8 = static_cast<int32_t>(r.u);
    line.a9 = static_cast<int32_t>(r.r);
    line.speakerKind = static_cast<int32_t>(r.speaker);
    line.packed = p.data;
    line.packedLen = p.PackedLen();
    ChannelLine(line);
}

void SClientChatMgr::OnPrivateLine(const SRecordValues& v)
{
    // The player's own name is one of the two names in the event, so without a player the line is
    // dropped.
    const SPlayer* player = SGetLocalPlayer();
    if (!player)
        return;
    const ChPrivateLine r = SRecordAs<ChPrivateLine>(v);
    const std::string& partner = r.partner;
    // With e = 5 the packed values start at offset 6. A negative e gives an empty area, and the
    // sum is made in 64 bits so that the largest e cannot overflow.
    const int32_t e = r.e;
    const std::string text = r.text.Text();
    // The packed values start one byte after the E bytes that follow the text's start.
    const SRecordArea p = e >= 0 ? r.text.From(1 + static_cast<int64_t>(e)) : SRecordArea();
    const uint32_t xy = r.xy, fd = r.fd;
    // The high four bits tell the direction and the low four are passed on: 0x12 is an incoming
    // line with value 2, 0x02 an outgoing one.
    const bool incoming = (fd >> 4) != 0;
    if (incoming)
        if (SClientSocietyUtiliyMgr* partners = Partners())
            partners->Touch(partner.c_str());
    const std::string own = player->GetName();
    // The speaker's name comes first and the listener's second, so the two swap places with the
    // direction.
    Raise("OnChatEvent", "ShowMsgP2P", p.data, p.PackedLen(), incoming ? partner : own, incoming ? own : partner,
          static_cast<int32_t>(xy >> 4), text, static_cast<int32_t>(fd & 0x0F), static_cast<int32_t>(xy & 0x0F),
          SUnixTimeStamp(), static_cast<int32_t>(r.p));
}

void SClientChatMgr::OnBanner(const SRecordValues& v)
{
    if (!SGetLocalPlayer())
        return;
    const ChBanner r = SRecordAs<ChBanner>(v);
    const SRecordArea strings = r.strings;
    // The text is built in two steps: the strings go into the banner's own format, and the result
    // becomes the single argument of the default format.
    const std::string inner = FormatStrings(Text(r.format ? r.format : kBannerFormatId), strings.Strings(4));
    const std::string banner = Fit(SFormatText(Text(kDefaultFormatId), inner), FORMAT_BYTES);
    // With 40 bytes in the area and e = 30, the slice starts at 30 and takes 9 bytes, leaving out
    // the last one. Signed 64-bit values keep the subtraction from wrapping.
    const int64_t e = r.e;
    // The block runs to one byte short of the record's end.
    const SRecordArea p = strings.Slice(e, static_cast<int64_t>(strings.size) - 1 - e);
    // A count of 0 is raised to 1, so the script gets at least 1.
    const int32_t count = r.count > 1 ? static_cast<int32_t>(r.count) : 1;
    Raise("OnPlayerEvent", "ShowBanner", p.data, p.PackedLen(), banner, static_cast<int32_t>(r.v),
          static_cast<int32_t>(r.w), count);
}

void SClientChatMgr::OnTypingState(const SRecordValues& v)
{
    const ChTypingState r = SRecordAs<ChTypingState>(v);
    Raise("OnChatEvent", "PrivateTypingChg", r.packed.data, r.packed.PackedLen(), r.name,
          static_cast<int32_t>(r.state));
}

void SClientChatMgr::OnRoll(const SRecordValues& v)
{
    const SRecordArea p = SRecordAs<ChRoll>(v).rest.From(30);
    // Called without Raise, so rolls do not appear on the chat events' own counter.
    CallEvent("OnChatEvent", "OnRollMsg", p.data, p.PackedLen());
}

void SClientChatMgr::OnSevenStringNotice(const SRecordValues& v)
{
    const ChSevenStringNotice r = SRecordAs<ChSevenStringNotice>(v);
    const char* format = Text(r.format ? r.format : kDefaultFormatId);
    if (!*format)
        return;
    const std::string text = FormatStrings(format, r.strings.Strings(7));
    // With len = 12 the packed values start at offset 13, one byte past the strings.
    const SRecordArea p = r.strings.From(1 + static_cast<int64_t>(r.len));
    ShowSysMsg(text.c_str(), 0, CHANNEL_FORMATTED, "", static_cast<int32_t>(r.c), static_cast<int32_t>(r.kind), 0,
               p.data, p.PackedLen());
}
