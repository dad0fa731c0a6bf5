// The league module.
#include "client/logic/social/league_mgr.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <utility>

#include "client/core/client_cfg_data.h"
#include "client/core/client_core.h"
#include "client/core/client_graphic.h"
#include "client/core/client_log.h"
#include "client/core/logic_random.h"
#include "client/core/logic_world.h"
#include "client/core/record_schema.h"
#include "client/core/string_res.h"
#include "client/core/text_filter.h"
#include "client/core/text_format.h"
#include "client/logic/player_local/player.h"
#include "client/logic/social/chat_mgr.h"
#include "client/logic/social/league_cfg.h"
#include "client/logic/social/social_event.h"
#include "script/script_call.h"
#include "script/script_env.h"
#include "system/time.h"

namespace {

// Gives the league part inside the local player object, or null while there is no local player.
// Callers test for null, so a record's data still goes into m_Obj when there is no player to
// update. The pointer leads into the player object, so it is fetched anew for each use and not
// kept.
SPlayerLeague* LocalLeague()
{
    SPlayer* p = SGetLocalPlayer();
    return p ? &p->GetLeague() : nullptr;
}

// Passes the path and arguments on with their types as deduced, so the casts to int at the call
// sites decide which type reaches SRaiseSocialEvent.
template <class... A>
void LeagueEvent(const char* path, const A&... args)
{
    SRaiseSocialEvent(path, args...);
}

// A text into a field of n bytes, cut to n - 1 characters.
void PutLeagueText(char* to, size_t n, const std::string& text)
{
    // n must be at least 1, since n - 1 would wrap round for 0. The limit counts bytes: a 30 byte
    // text going into a 25 byte field keeps 24 bytes and the NUL lands at index 24.
    const size_t len = std::min(text.size(), n - 1);
    std::memcpy(to, text.data(), len);
    to[len] = 0;
}

// Turns a time stamp into the year, month and day of the DATE_STRING text. The time of day is
// dropped, so two stamps of the same day give the same text.
std::string LeagueDate(uint32_t time)
{
    SDateTime dt{};
    SToDataTime(time, &dt);
    return SFormatText(SIdToString(SLeagueMgr::DATE_STRING), dt.Year, dt.Month, dt.Day);
}

// What a leaver's and an applicant's list entries share: the name, two values, the time (kept
// as a date) and a note.
template <class E, class T>
void ReadLeagueNoteEntry(const E& e, T& m)
{
    // The target's texts must be char arrays, because sizeof supplies their bounds; with a pointer
    // member it would yield the pointer's size instead.
    PutLeagueText(m.Name, sizeof m.Name, e.name);
    PutLeagueText(m.Text, sizeof m.Text, e.text);
    m.Val16 = static_cast<int32_t>(e.v16);
    m.Val8 = static_cast<int32_t>(e.v8);
    PutLeagueText(m.Date, sizeof m.Date, LeagueDate(e.time));
}

// Replaces `into` by the list's entries, each read as E by fn into a fresh record.
template <class E, class T, class F>
void TakeLeagueList(const SRecordList& list, std::vector<T>& into, F fn)
{
    // The new list is built aside and swapped in at the end, so `into` never holds a half-read
    // list. The old entries go away with `ls`, and a list without entries leaves `into` empty.
    std::vector<T> ls;
    ls.reserve(list.count);
    list.Each<E>([&ls, &fn](const E& e) {
        // The new record is value-initialized, so members that fn does not set hold their initial
        // value and nothing from the previous list.
        ls.emplace_back();
        fn(e, ls.back());
    });
    into.swap(ls);
}

// The records of category 122 after the category and sub-id bytes. Texts of n bytes keep at most
// n - 1 characters; lists hold exactly their count of entries. Sub-ids 10 to 12, 20 and 21 carry
// nothing the client uses and have no layout: they are ignored with the refusal line.
using namespace SRecordFields;
constexpr SRecordField kLgBuildFields[] = {U8("value")};
// Entry layouts pass 0 where kLgLeagueLayouts passes a sub-id. They are reached through the List
// field that names them, or in kLgSkill's case directly from OnLeagueInfo.
constexpr SRecordLayout kLgBuild = SRecordLayoutOf(0, kLgBuildFields);
constexpr SRecordField kLgPositionFields[] = {NameCut("name", LEAGUE_POSNAME_BYTES), I32("power")};
constexpr SRecordLayout kLgPosition = SRecordLayoutOf(0, kLgPositionFields);
constexpr SRecordField kLgPosNameFields[] = {NameCut("name", LEAGUE_POSNAME_BYTES)};
constexpr SRecordLayout kLgPosName = SRecordLayoutOf(0, kLgPosNameFields);
// The head of the league information (149 bytes with the category and sub-id); the skill limits,
// the skipped block and the two texts follow in the tail when the record is longer.
constexpr SRecordField kLgInfo[] = {
    NameCut("name", LEAGUE_NAME_BYTES), NameCut("second", LEAGUE_NAME_BYTES), U8("level"), U8("state"),
    U16("members"), List("builds", kLgBuild, SRecordListCount::Fixed, -1, 5), U32("money"), U32("prosperity"),
    U32("popularity"), U32("resource"), U8("build"), U32("progress"), U32("exp"), U32("discuss"), U32("land"),
    List("positions", kLgPosition, SRecordListCount::Fixed, -1, LEAGUE_POSITION_NUM), Skip(1), U8("skills"),
    U32("block"), Rest("tail")};
// One entry takes 4 + 2 = 6 bytes. OnLeagueInfo cuts the skill block by SKILL_LMT_BYTES per entry,
// so that constant and these fields have to change together.
constexpr SRecordField kLgSkillFields[] = {U32("skill"), U16("limit")};
constexpr SRecordLayout kLgSkill = SRecordLayoutOf(0, kLgSkillFields);
constexpr SRecordField kLgNames[] = {NameCut("name", LEAGUE_NAME_BYTES), NameCut("second", LEAGUE_NAME_BYTES)};
constexpr SRecordField kLgPairFields[] = {U8("index"), I32("value")};
// A pair takes 1 + 4 = 5 bytes, so 12 bytes of pairs yield two of them and the last 2 bytes form
// no entry.
constexpr SRecordLayout kLgPair = SRecordLayoutOf(0, kLgPairFields);
// Sub-ids 2 and 3: as many whole pairs as the record holds.
constexpr SRecordField kLgPairs[] = {List("pairs", kLgPair, SRecordListCount::Whole)};
// Shared by sub-ids 4 and 5, the bulletin and the declaration, which differ in where the text is
// stored and in the message and event that follow.
constexpr SRecordField kLgNotice[] = {NameCut("text", LEAGUE_TEXT_BYTES)};
constexpr SRecordField kLgName[] = {NameCut("name", LEAGUE_NAME_BYTES)};
// Fixed lists have no count on the wire: the -1 stands where other lists name their count field,
// and the last argument gives the number of entries.
constexpr SRecordField kLgPosNames[] = {List("names", kLgPosName, SRecordListCount::Fixed, -1, LEAGUE_POSITION_NUM)};
constexpr SRecordField kLgPosPower[] = {U8("position"), I32("power")};
// The limit is 32 bits wide here, against 16 bits in the entries of the league information; both
// end up in SkillUpLmts as int32_t.
constexpr SRecordField kLgSkillLimit[] = {U32("skill"), I32("limit")};
// The id is read as signed because OnApplyHandled takes -1 to mean the whole list.
constexpr SRecordField kLgApplyHandled[] = {I32("id"), U8("list")};
constexpr SRecordField kLgOwnEvent[] = {U32("kind"), I32("value")};
constexpr SRecordField kLgTaskFields[] = {I16("id"), U8("state"), U32("value")};
constexpr SRecordLayout kLgTask = SRecordLayoutOf(0, kLgTaskFields);
// The number after Exact is the position of the count field among the fields, here 0. Putting a
// field in front of the count means raising that number too.
constexpr SRecordField kLgTaskLs[] = {U8("count"), List("list", kLgTask, SRecordListCount::Exact, 0)};
constexpr SRecordField kLgTaskOrder[] = {I16("a"), I16("b")};
constexpr SRecordField kLgTaskValue[] = {I16("id"), I16("value")};
constexpr SRecordField kLgTaskState[] = {I16("id"), U8("state")};
constexpr SRecordField kLgOwnPosition[] = {U8("position")};
constexpr SRecordField kLgSearchFields[] = {NameCut("name", LEAGUE_NAME_BYTES), NameCut("second", LEAGUE_NAME_BYTES),
                                          I16("a"), I16("b")};
constexpr SRecordLayout kLgSearch = SRecordLayoutOf(0, kLgSearchFields);
// Three bytes precede the count, so the count is field 3. They are not kept with the list but
// handed to the event.
constexpr SRecordField kLgSearchLs[] = {U8("a"), U8("b"), U8("c"), U8("count"),
                                      List("list", kLgSearch, SRecordListCount::Exact, 3)};
// The skipped bytes have to stay in the layout, since the fields behind them are found by the
// sizes of those in front.
constexpr SRecordField kLgMemberFields[] = {NameCut("name", LEAGUE_NAME_BYTES), U16("v17"), U8("v19"), U8("v20"),
                                          Skip(2), U32("v23"), U32("v27"), U32("last"), Skip(5)};
constexpr SRecordLayout kLgMember = SRecordLayoutOf(0, kLgMemberFields);
// A skipped field counts as a position as well: c, the skip, a and b are fields 0 to 3, which
// makes the count field 4.
constexpr SRecordField kLgMemLs[] = {U8("c"), Skip(1), U8("a"), U8("b"), U8("count"),
                                   List("list", kLgMember, SRecordListCount::Exact, 4)};
constexpr SRecordField kLgCoreFields[] = {NameCut("name", LEAGUE_NAME_BYTES), U16("v0"), U8("v1"), U8("v2")};
constexpr SRecordLayout kLgCore = SRecordLayoutOf(0, kLgCoreFields);
constexpr SRecordField kLgCoreMemLs[] = {U8("count"), List("list", kLgCore, SRecordListCount::Exact, 0)};
// The names name, v16, v8, time and text recur in kLgApplyInFields, and the two structs repeat
// them, so that ReadLeagueNoteEntry can read both kinds of entry.
constexpr SRecordField kLgQuitFields[] = {NameCut("name", LEAGUE_NAME_BYTES), U16("v16"), U8("v8"), U32("time"),
                                        NameCut("text", 25)};
constexpr SRecordLayout kLgQuit = SRecordLayoutOf(0, kLgQuitFields);
constexpr SRecordField kLgStatValueFields[] = {I32("value")};
constexpr SRecordLayout kLgStatValue = SRecordLayoutOf(0, kLgStatValueFields);
constexpr SRecordField kLgStatFields[] = {NameCut("name", LEAGUE_NAME_BYTES),
                                        List("values", kLgStatValue, SRecordListCount::Fixed, -1, 5)};
constexpr SRecordLayout kLgStat = SRecordLayoutOf(0, kLgStatFields);
constexpr SRecordField kLgCourseFields[] = {U32("time"), NameCut("text", 60)};
constexpr SRecordLayout kLgCourse = SRecordLayoutOf(0, kLgCourseFields);
// Unlike an entry of the quit list it starts with an id, which OnApplyHandled later uses to find
// and remove the application.
constexpr SRecordField kLgApplyInFields[] = {U32("id"),   NameCut("name", LEAGUE_NAME_BYTES), U16("v16"), U8("v8"),
                                           U32("time"), NameCut("text", 25),                Skip(6)};
constexpr SRecordLayout kLgApplyIn = SRecordLayoutOf(0, kLgApplyInFields);
constexpr SRecordField kLgApplyLandFields[] = {U32("id"), NameCut("name", LEAGUE_NAME_BYTES), U16("v16"), U8("v8"),
                                             U32("va"), U32("vb"), U16("p"), U16("q")};
constexpr SRecordLayout kLgApplyLand = SRecordLayoutOf(0, kLgApplyLandFields);
constexpr SRecordField kLgLandNameFields[] = {NameCut("name", LEAGUE_NAME_BYTES)};
constexpr SRecordLayout kLgLandName = SRecordLayoutOf(0, kLgLandNameFields);
// The land number comes first, so the count is field 1. There are no page bytes in this list.
constexpr SRecordField kLgLandAppPlyLs[] = {I32("land"), U8("count"),
                                          List("list", kLgLandName, SRecordListCount::Exact, 1)};
// Paged lists, sub-ids 26 to 30: two page bytes and the count before the entries.
constexpr SRecordField kLgQuitLs[] = {U8("a"), U8("b"), U8("count"), List("list", kLgQuit, SRecordListCount::Exact, 2)};
constexpr SRecordField kLgStatLs[] = {U8("a"), U8("b"), U8("count"), List("list", kLgStat, SRecordListCount::Exact, 2)};
constexpr SRecordField kLgCourseLs[] = {U8("a"), U8("b"), U8("count"),
                                      List("list", kLgCourse, SRecordListCount::Exact, 2)};
constexpr SRecordField kLgApplyInLs[] = {U8("a"), U8("b"), U8("count"),
                                       List("list", kLgApplyIn, SRecordListCount::Exact, 2)};
constexpr SRecordField kLgApplyLandLs[] = {U8("a"), U8("b"), U8("count"),
                                         List("list", kLgApplyLand, SRecordListCount::Exact, 2)};
// Ties each sub-id to its fields. The sub-ids listed here are the ones with a handler in
// s_Handlers, so a new record needs an entry in both tables. Sub-id 22 has no fields but is still
// listed, because OnLeft acts on its mere arrival.
constexpr SRecordLayout kLgLeagueLayouts[] = {
    SRecordLayoutOf(0, kLgInfo),          SRecordLayoutOf(1, kLgNames),         SRecordLayoutOf(2, kLgPairs),
    SRecordLayoutOf(3, kLgPairs),         SRecordLayoutOf(4, kLgNotice),        SRecordLayoutOf(5, kLgNotice),
    SRecordLayoutOf(6, kLgName),          SRecordLayoutOf(7, kLgPosNames),      SRecordLayoutOf(8, kLgPosPower),
    SRecordLayoutOf(9, kLgSkillLimit),    SRecordLayoutOf(13, kLgApplyHandled), SRecordLayoutOf(14, kLgOwnEvent),
    SRecordLayoutOf(15, kLgTaskLs),       SRecordLayoutOf(16, kLgTaskOrder),    SRecordLayoutOf(17, kLgTaskValue),
    SRecordLayoutOf(18, kLgTaskState),    SRecordLayoutOf(19, kLgOwnPosition),  SRecordLayout{22, nullptr, 0},
    SRecordLayoutOf(23, kLgSearchLs),     SRecordLayoutOf(24, kLgMemLs),        SRecordLayoutOf(25, kLgCoreMemLs),
    SRecordLayoutOf(26, kLgQuitLs),       SRecordLayoutOf(27, kLgStatLs),       SRecordLayoutOf(28, kLgCourseLs),
    SRecordLayoutOf(29, kLgApplyInLs),    SRecordLayoutOf(30, kLgApplyLandLs),  SRecordLayoutOf(31, kLgLandAppPlyLs)};
constexpr SRecordSchema kLgLeagueSchema = SRecordSchemaOf("League", true, kLgLeagueLayouts);

// The layouts' structs.
struct LgBuild {
    // kFields links a struct to its field array for SRecordAs. In these structs the members stand
    // in the order of the fields: unsigned fields become uint32_t, signed ones int32_t, texts
    // std::string, and lists, skips and the rest have types of their own. A field added to an
    // array needs its member at the same place.
    static constexpr const auto& kFields = kLgBuildFields;
    uint32_t value;
};
struct LgPosition {
    static constexpr const auto& kFields = kLgPositionFields;
    std::string name;
    int32_t power;
};
struct LgPosName {
    static constexpr const auto& kFields = kLgPosNameFields;
    std::string name;
};
struct LgInfo {
    static constexpr const auto& kFields = kLgInfo;
    std::string name, second;
    uint32_t level, state, members;
    SRecordList builds;
    uint32_t money, prosperity, popularity, resource, build, progress, exp, discuss, land;
    SRecordList positions;
    // Skipped bytes keep a member too, so that the members after it still line up with their
    // fields.
    SRecordSkip skipped;
    uint32_t skills, block;
    // Whatever follows the fixed head, unparsed. OnLeagueInfo takes it apart by hand, because the
    // sizes of its parts depend on `skills` and `block`.
    SRecordArea tail;
};
struct LgSkill {
    static constexpr const auto& kFields = kLgSkillFields;
    uint32_t skill, limit;
};
struct LgNames {
    static constexpr const auto& kFields = kLgNames;
    std::string name, second;
};
struct LgPair {
    static constexpr const auto& kFields = kLgPairFields;
    uint32_t index;
    int32_t value;
};
// Serves sub-ids 2 and 3 alike; OnBaseInfo reads the index as a place in BaseInfo, OnCompound as a
// place in Compound.
struct LgPairs {
    static constexpr const auto& kFields = kLgPairs;
    SRecordList pairs;
};
struct LgNotice {
    static constexpr const auto& kFields = kLgNotice;
    std::string text;
};
struct LgName {
    static constexpr const auto& kFields = kLgName;
    std::string name;
};
struct LgPosNames {
    static constexpr const auto& kFields = kLgPosNames;
    SRecordList names;
};
struct LgPosPower {
    static constexpr const auto& kFields = kLgPosPower;
    uint32_t position;
    int32_t power;
};
struct LgSkillLimit {
    static constexpr const auto& kFields = kLgSkillLimit;
    uint32_t skill;
    int32_t limit;
};
struct LgApplyHandled {
    static constexpr const auto& kFields = kLgApplyHandled;
    int32_t id;
    uint32_t list;
};
struct LgOwnEvent {
    static constexpr const auto& kFields = kLgOwnEvent;
    uint32_t kind;
    int32_t value;
};
struct LgTask {
    static constexpr const auto& kFields = kLgTaskFields;
    int32_t id;
    uint32_t state, value;
};
struct LgTaskLs {
    static constexpr const auto& kFields = kLgTaskLs;
    uint32_t count;
    SRecordList list;
};
struct LgTaskOrder {
    static constexpr const auto& kFields = kLgTaskOrder;
    int32_t a, b;
};
struct LgTaskValue {
    static constexpr const auto& kFields = kLgTaskValue;
    int32_t id, value;
};
struct LgTaskState {
    static constexpr const auto& kFields = kLgTaskState;
    int32_t id;
    uint32_t state;
};
struct LgOwnPosition {
    static constexpr const auto& kFields = kLgOwnPosition;
    uint32_t position;
};
struct LgSearch {
    static constexpr const auto& kFields = kLgSearchFields;
    std::string name, second;
    int32_t a, b;
};
struct LgSearchLs {
    static constexpr const auto& kFields = kLgSearchLs;
    uint32_t a, b, c, count;
    SRecordList list;
};
struct LgMember {
    static constexpr const auto& kFields = kLgMemberFields;
    std::string name;
    uint32_t v17, v19, v20;
    SRecordSkip skipped;
    uint32_t v23, v27, last;
    SRecordSkip rest;
};
struct LgMemLs {
    // Here c precedes a and b as it does on the wire, while OnMemLs hands them to the event as a,
    // b, c.
    static constexpr const auto& kFields = kLgMemLs;
    uint32_t c;
    SRecordSkip skipped;
    uint32_t a, b, count;
    SRecordList list;
};
struct LgCore {
    static constexpr const auto& kFields = kLgCoreFields;
    std::string name;
    uint32_t v0, v1, v2;
};
struct LgCoreMemLs {
    static constexpr const auto& kFields = kLgCoreMemLs;
    uint32_t count;
    SRecordList list;
};
struct LgQuit {
    static constexpr const auto& kFields = kLgQuitFields;
    std::string name;
    uint32_t v16, v8, time;
    std::string text;
};
struct LgStatValue {
    static constexpr const auto& kFields = kLgStatValueFields;
    int32_t value;
};
struct LgStat {
    static constexpr const auto& kFields = kLgStatFields;
    std::string name;
    SRecordList values;
};
struct LgCourse {
    static constexpr const auto& kFields = kLgCourseFields;
    uint32_t time;
    std::string text;
};
struct LgApplyIn {
    static constexpr const auto& kFields = kLgApplyInFields;
    uint32_t id;
    std::string name;
    uint32_t v16, v8, time;
    std::string text;
    SRecordSkip rest;
};
struct LgApplyLand {
    static constexpr const auto& kFields = kLgApplyLandFields;
    uint32_t id;
    std::string name;
    uint32_t v16, v8, va, vb, p, q;
};
struct LgLandName {
    static constexpr const auto& kFields = kLgLandNameFields;
    std::string name;
};
struct LgLandAppPlyLs {
    static constexpr const auto& kFields = kLgLandAppPlyLs;
    int32_t land;
    uint32_t count;
    SRecordList list;
};
// A paged list: the two page bytes and the count before the entries.
template <const SRecordField (&Fields)[4]>
struct LgPaged {
    // The field array itself is the template argument, so one struct serves the five paged lists.
    // The parameter demands exactly four fields; a paged list with another field would not compile
    // here and needs a struct of its own.
    static constexpr const auto& kFields = Fields;
    uint32_t a, b, count;
    SRecordList list;
};

// A paged list message: its entries, read as E, swapped in for `into` before `event` gets the
// page bytes.
template <class E, const SRecordField (&Fields)[4], class T, class F>
void TakePagedLeagueList(const SRecordValues& v, std::vector<T>& into, const char* event, F fn)
{
    // The entries of the page replace the whole stored list; pages do not add up. A script that
    // wants to keep earlier pages has to do so itself.
    const auto r = SRecordAs<LgPaged<Fields>>(v);
    TakeLeagueList<E>(r.list, into, fn);
    LeagueEvent(event, static_cast<int>(r.a), static_cast<int>(r.b));
}

// A text ended by its NUL at the start of the area; false when the area holds no NUL.
bool TakeLeagueCText(SRecordArea& area, std::string& out)
{
    // Text() stops at the first NUL, so a text as long as the area means that none was found. With
    // the 6 bytes "abc", NUL, "de" the text has 3 bytes, the area moves on by 4 and 2 bytes
    // remain. On failure the area stays where it was.
    out = area.Text();
    if (out.size() >= area.size)
        return false;
    area = area.From(static_cast<int64_t>(out.size()) + 1);
    return true;
}

}  // namespace

// Indexed by sub-id, so the order of the entries is the protocol's and a gap must be filled with
// nullptr. The null entries are 10 to 12, 20 and 21, the sub-ids that have no layout.
const SLeagueMgr::Handler SLeagueMgr::s_Handlers[SUB_ID_COUNT] = {
    &SLeagueMgr::OnLeagueInfo,   &SLeagueMgr::OnNames,       &SLeagueMgr::OnBaseInfo,     &SLeagueMgr::OnCompound,
    &SLeagueMgr::OnBulletin,     &SLeagueMgr::OnDeclaration, &SLeagueMgr::OnLeagueName,   &SLeagueMgr::OnPosNames,
    &SLeagueMgr::OnPosPower,     &SLeagueMgr::OnSkillUpLmt,  nullptr,                     nullptr,
    nullptr,                     &SLeagueMgr::OnApplyHandled, &SLeagueMgr::OnOwnEvent,   &SLeagueMgr::OnTaskLs,
    &SLeagueMgr::OnTaskOrder,    &SLeagueMgr::OnTaskValue,   &SLeagueMgr::OnTaskState,    &SLeagueMgr::OnOwnPosition,
    nullptr,                     nullptr,                    &SLeagueMgr::OnLeft,         &SLeagueMgr::OnSearchLs,
    &SLeagueMgr::OnMemLs,        &SLeagueMgr::OnCoreMemLs,   &SLeagueMgr::OnQuitMemLs,    &SLeagueMgr::OnStatisticLs,
    &SLeagueMgr::OnCourseLs,     &SLeagueMgr::OnApplyInLs,   &SLeagueMgr::OnApplyLandLs,  &SLeagueMgr::OnLandAppPlyLs,
};

// ---- module ----

bool SLeagueMgr::Init()
{
    // Like the other modules it starts without scripts. The user object gets a global of its own:
    // "G_LeagueMgr" is the scripts' table, which the item and league scripts call.
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return true;
    // The global is set before the script's Init runs, so that script can already reach the object
    // through it. If pushing or setting fails, the module reports failure and the script is not
    // called.
    if (!env->PushObject(SSCRIPTOBJARG{this, "SLeagueMgr"}) || !env->SetByPath("LeagueMgr"))
        return false;
    SCallScriptPath(env, "G_LeagueMgr:Init", nullptr, 0);
    return true;
}

// Drops the lists without calling the scripts, unlike OnExit.
void SLeagueMgr::Unit() { m_Obj.ClearLists(); }

uint32_t SLeagueMgr::GetMemUsed(std::ostringstream& out)
{
    // Vectors are counted by capacity, since that is the memory they hold even after a shorter
    // list came in. The skill limits are counted by entry at 4 + 4 + 32 bytes, so ten of them add
    // 400.
    const SLeagueObj& o = m_Obj;
    const size_t bytes = sizeof(*this) + o.SkillUpLmts.size() * (sizeof(uint32_t) + sizeof(int32_t) + 32) +
                         o.SearchLs.capacity() * sizeof(SLeagueSearchInfo) + o.MemLs.capacity() * sizeof(SLeagueMemInfo) +
                         o.CoreMemLs.capacity() * sizeof(SLeagueCoreMemInfo) +
                         o.QuitMemLs.capacity() * sizeof(SLeagueQuitMemInfo) +
                         o.ApplyInLs.capacity() * sizeof(SLeagueApplyInInfo) +
                         o.ApplyLandLs.capacity() * sizeof(SLeagueApplyLandInfo) +
                         o.StatisticLs.capacity() * sizeof(SLeagueStatisticInfo) +
                         o.TaskLs.capacity() * sizeof(SLeagueTaskInfo) +
                         o.LandAppPlyLs.capacity() * sizeof(SLeagueLandAppPlyInfo) +
                         o.CourseLs.capacity() * sizeof(SLeagueCourseInfo);
    out << "SLeagueMgr:" << bytes << "\n";
    return static_cast<uint32_t>(bytes);
}

void SLeagueMgr::OnExit()
{
    // The lists are cleared first, so the script's OnExit already finds them empty.
    m_Obj.ClearLists();
    SCallScriptPath(SGetClientScriptEnv(), "G_LeagueMgr:OnExit", nullptr, 0);
}

// The schema is a constant with static storage, so the pointer stays valid for the whole run.
const SRecordSchema* SLeagueMgr::GetRecordSchema() const { return &kLgLeagueSchema; }

void SLeagueMgr::ProcessRecord(const SRecordValues& v)
{
    const uint8_t sub = v.GetSubId();
    // The range is tested before the table is read. A sub-id past the table or with a null entry
    // is dropped without an event.
    if (sub < SUB_ID_COUNT && s_Handlers[sub])
        (this->*s_Handlers[sub])(v);
}

int32_t SLeagueMgr::GetSkillUpLvLmt(uint32_t skill) const
{
    // Uses find rather than the index operator, which would insert an entry for an unknown skill
    // and could not be used in a const method. An unknown skill and a stored limit of 0 give the
    // same answer.
    const auto it = m_Obj.SkillUpLmts.find(skill);
    return it != m_Obj.SkillUpLmts.end() ? it->second : 0;
}

// Carries the league's state over to the local player. State 1 enters the league, 0 reports the
// state as dropped, and other values leave the player as he is. OnLeagueInfo passes false for
// withEvent because it raises OnRefBaseInfo itself right afterwards; OnBaseInfo passes true.
void SLeagueMgr::ApplyState(int32_t state, bool withEvent)
{
    if (SPlayerLeague* part = LocalLeague()) {
        if (state == 1) {
            part->EnterLeague(1);
            LeagueEvent("OnLeagueEnv.OnPlyLgInfoChg");
        } else if (state == 0) {
            part->OnStateDropped();
        }
    }
    // Stands outside the test for the player, so the base information is refreshed even when there
    // is none.
    if (withEvent)
        LeagueEvent("OnLeagueEnv.OnRefBaseInfo");
}

std::string SLeagueMgr::LastOnlineText(uint32_t lastOnline, uint32_t now)
{
    // The value 0 is no time but the mark of a member who is online now; OnMemLs sets Online by
    // the same test.
    if (lastOnline == 0)
        return SIdToString(2406);
    SDateTime t{}, n{};
    SToDataTime(lastOnline, &t);
    SToDataTime(now, &n);
    // The comparison goes by calendar fields from the largest down, and the first one in which
    // `now` is ahead decides the text. The order matters: the smaller differences are not
    // meaningful by themselves while a larger one is still open.
    if (n.Year - t.Year >= 1)
        return SIdToString(2411);
    const int32_t m = n.Month - t.Month;
    const int32_t d = n.Day - t.Day;
    // A month counts as 30 days. From 10 March to 15 April m is 1 and d is 5, which gives 35.
    if (m > 0 || d > 0)
        return SFormatText(SIdToString(2410), d + 30 * m);
    const int32_t h = n.Hour - t.Hour;
    // Reached when neither month nor day is ahead. From 9:10 to 11:40 on one day h is 2, and the
    // minutes are left out of the text.
    if (h > 0)
        return SFormatText(SIdToString(2409), h);
    const int32_t min = n.Minute - t.Minute;
    if (min > 0)
        return SFormatText(SIdToString(2408), min);
    // What remains when no field is ahead, such as a last time within the current minute.
    return SIdToString(2407);
}

// ---- league information ----

void SLeagueMgr::OnLeagueInfo(const SRecordValues& v)
{
    // The tail is read before anything is kept, so a malformed one changes nothing. From 150
    // bytes on the skill limits are there; below, they and the texts after them are absent and
    // the old ones stay.
    const LgInfo r = SRecordAs<LgInfo>(v);
    const uint32_t len = v.GetLength();
    // The length counts the category and sub-id bytes too, as INFO_FIXED_BYTES does, so it can be
    // compared directly.
    const bool withSkills = len > INFO_FIXED_BYTES;
    // These locals hold what the tail yields until it has been checked completely; m_Obj is not
    // touched before that.
    std::vector<std::pair<uint32_t, int32_t>> skills;
    bool withBulletin = false, withDeclaration = false;
    std::string bulletin, declaration;
    if (withSkills) {
        SRecordArea tail = r.tail;
        const int64_t skillBytes = static_cast<int64_t>(r.skills) * SKILL_LMT_BYTES;
        const SRecordArea limits = tail.Slice(0, skillBytes);
        // The size of the slice shows whether the announced entries are really there: 4 skills
        // need 24 bytes, so a tail of 20 refuses the record. With 0 skills there is nothing to
        // check.
        if (skillBytes > 0 && limits.size != skillBytes) {
            SRefuseRecord("League", v.GetCategory(), v.GetSubId(), len, "skills");
            return;
        }
        limits.ForEachEntry(kLgSkill, [&skills](const SRecordValues& e) {
            const LgSkill s = SRecordAs<LgSkill>(e);
            skills.emplace_back(s.skill, static_cast<int32_t>(s.limit));
        });
        tail = tail.From(skillBytes);
        // The block and the texts are there only while bytes remain; a block longer than what
        // remains or a text without its NUL refuses the record.
        const char* failed = nullptr;
        // When nothing follows the limits the record is complete, and the block's length is not
        // looked at.
        if (tail.size > 0) {
            // The block's length comes from the record, so it is compared with the bytes left.
            // Once `failed` is set, the texts are no longer read.
            if (r.block > tail.size)
                failed = "block";
            tail = tail.From(r.block);
            if (!failed && tail.size > 0) {
                // Bytes left after the block must begin with a bulletin. A declaration is expected
                // only if more bytes follow the bulletin's NUL; a record that ends there is valid
                // and the old declaration stays.
                withBulletin = TakeLeagueCText(tail, bulletin);
                if (!withBulletin)
                    failed = "bulletin";
                else if (tail.size > 0 && !(withDeclaration = TakeLeagueCText(tail, declaration)))
                    failed = "declaration";
            }
        }
        // The last point at which the record can be refused. The reason goes into the refusal, and
        // the old league information remains whole.
        if (failed) {
            SRefuseRecord("League", v.GetCategory(), v.GetSubId(), len, failed);
            return;
        }
    }

    PutLeagueText(m_Obj.LeagueName, sizeof m_Obj.LeagueName, r.name);
    PutLeagueText(m_Obj.SecondName, sizeof m_Obj.SecondName, r.second);
    int32_t* base = m_Obj.BaseInfo;
    const int32_t state = static_cast<int32_t>(r.state);
    base[LEAGUE_BASE_LEVEL] = static_cast<int32_t>(r.level);
    base[LEAGUE_BASE_STATE] = state;
    base[LEAGUE_BASE_MEM_CNT] = static_cast<int32_t>(r.members);
    // The five building values go into consecutive places from LEAGUE_BASE_BUILD_FIRST on, in the
    // order of the record. Those places in BaseInfo have to stay adjacent.
    int32_t b = LEAGUE_BASE_BUILD_FIRST;
    r.builds.Each<LgBuild>([&base, &b](const LgBuild& e) { base[b++] = static_cast<int32_t>(e.value); });
    base[LEAGUE_BASE_MONEY] = static_cast<int32_t>(r.money);
    base[LEAGUE_BASE_PROSPERITY] = static_cast<int32_t>(r.prosperity);
    base[LEAGUE_BASE_POPULARITY] = static_cast<int32_t>(r.popularity);
    base[LEAGUE_BASE_RESOURCE] = static_cast<int32_t>(r.resource);
    // Goes through int8_t to recover the sign that the unsigned field does not carry: a byte of
    // 255 is stored as -1, not as 255.
    base[LEAGUE_BASE_CUR_BUILD] = static_cast<int8_t>(r.build);
    base[LEAGUE_BASE_CUR_PROGRESS] = static_cast<int32_t>(r.progress);
    base[LEAGUE_BASE_EXP] = static_cast<int32_t>(r.exp);
    base[LEAGUE_BASE_DISCUSS_SKILL] = static_cast<int32_t>(r.discuss);
    base[LEAGUE_BASE_FREE_LAND] = static_cast<int32_t>(r.land);
    int32_t p = 0;
    // The layout fixes the list at LEAGUE_POSITION_NUM entries, which is what keeps p within
    // Positions.
    r.positions.Each<LgPosition>([this, &p](const LgPosition& e) {
        SLeaguePosition& pos = m_Obj.Positions[p++];
        PutLeagueText(pos.Name, sizeof pos.Name, e.name);
        pos.Power = e.power;
    });
    if (withSkills) {
        // The record brings the full set of limits, so skills it does not name must go; without
        // the clear they would keep an old limit. If a skill occurs twice, the later entry wins.
        m_Obj.SkillUpLmts.clear();
        for (const auto& s : skills)
            m_Obj.SkillUpLmts[s.first] = s.second;
    }
    if (withBulletin)
        PutLeagueText(m_Obj.Bulletin, sizeof m_Obj.Bulletin, bulletin);
    if (withDeclaration)
        PutLeagueText(m_Obj.Declaration, sizeof m_Obj.Declaration, declaration);

    // The events come after everything has been stored, so a script that reads the league in
    // answer to the first one sees the new data throughout.
    ApplyState(state, false);
    LeagueEvent("OnLeagueEnv.OnRefBaseInfo");
    LeagueEvent("OnLeagueEnv.OnRefMemCnt");
    LeagueEvent("OnLeagueEnv.OnRefBuildLs");
    LeagueEvent("OnLeagueEnv.OnRefLeagueSkill");
}

void SLeagueMgr::OnNames(const SRecordValues& v)
{
    const LgNames r = SRecordAs<LgNames>(v);
    PutLeagueText(m_Obj.SecondName, sizeof m_Obj.SecondName, r.second);
    // A name that fails the filter is not kept in its old form either: the stored name becomes
    // empty.
    if (SIsNamePass(r.name.c_str()))
        PutLeagueText(m_Obj.LeagueName, sizeof m_Obj.LeagueName, r.name);
    else
        m_Obj.LeagueName[0] = 0;
    LeagueEvent("OnLeagueEnv.OnRefBaseInfo");
    LeagueEvent("OnLeagueEnv.OnRefTaskLs");
    LeagueEvent("OnLeagueEnv.OnRefBuildLs");
    // The title is refreshed after the new names are in place.
    if (SPlayerLeague* part = LocalLeague())
        part->RefreshTitle(true);
}

void SLeagueMgr::OnBaseInfo(const SRecordValues& v)
{
    // The pairs are handled one after another, so a record with several changes raises an event
    // for each as it goes and a listener may see the later ones still unchanged.
    SRecordAs<LgPairs>(v).pairs.Each<LgPair>([this](const LgPair& e) {
        const uint32_t index = e.index;
        const int32_t value = e.value;
        // The index comes from the record and is unsigned, so one comparison covers the range. An
        // unchanged value is passed over, which also means that a repeated state does not enter
        // the league a second time.
        if (index >= LEAGUE_BASE_NUM || m_Obj.BaseInfo[index] == value)
            return;
        // Stored before the event goes out, because most of these events carry no value and a
        // listener has to read it from here.
        m_Obj.BaseInfo[index] = value;
        switch (index) {
        case LEAGUE_BASE_MEM_CNT: LeagueEvent("OnLeagueEnv.OnRefMemCnt"); break;
        case LEAGUE_BASE_MONEY: LeagueEvent("OnLeagueEnv.OnRefMoney"); break;
        // Handles the player first and then raises OnRefBaseInfo, so the case needs no event of
        // its own.
        case LEAGUE_BASE_STATE: ApplyState(value, true); break;
        case LEAGUE_BASE_LEVEL:
        case LEAGUE_BASE_ONLINE:
        case LEAGUE_BASE_PROSPERITY:
        case LEAGUE_BASE_POPULARITY:
        case LEAGUE_BASE_RESOURCE: LeagueEvent("OnLeagueEnv.OnRefBaseInfo"); break;
        case LEAGUE_BASE_CUR_BUILD:
        case LEAGUE_BASE_CUR_PROGRESS: LeagueEvent("OnLeagueEnv.OnRefBuildLs"); break;
        case LEAGUE_BASE_FREE_LAND: LeagueEvent("OnLeagueEnv.OnRefFreeLand", value); break;
        default:
            // The building places are a range rather than single cases. An index that has no case
            // and lies outside this range is stored without an event.
            if (index >= LEAGUE_BASE_BUILD_FIRST && index <= LEAGUE_BASE_BUILD_LAST)
                LeagueEvent("OnLeagueEnv.OnRefBuildLs");
            break;
        }
    });
}

void SLeagueMgr::OnCompound(const SRecordValues& v)
{
    SRecordAs<LgPairs>(v).pairs.Each<LgPair>([this](const LgPair& e) {
        const uint32_t number = e.index;
        const int32_t result = e.value;
        // As in OnBaseInfo, an index past the table or an unchanged value has no effect.
        if (number >= LEAGUE_COMPOUND_NUM || m_Obj.Compound[number].Get(COMPOUND_CURRENT) == result)
            return;
        m_Obj.Compound[number].Set(COMPOUND_CURRENT, result);
        // Number 0 belongs with the base information; the other numbers refresh the tax display.
        LeagueEvent(number == 0 ? "OnLeagueEnv.OnRefBaseInfo" : "OnLeagueEnv.OnRefTax");
    });
}

namespace {

// A bulletin or declaration: stored and shown in the chat when it passes the filter, else cleared.
void TakeLeagueNotice(const SRecordValues& v, char* to, uint32_t msgNo)
{
    const std::string text = SRecordAs<LgNotice>(v).text;
    // A refused text also removes the one stored before. The callers raise their refresh event in
    // either case, so the display follows when the text is cleared.
    if (!SIsTextPass(text.c_str(), 0)) {
        to[0] = 0;
        return;
    }
    // `to` is a bare pointer, so the size cannot come from sizeof; the caller must pass a buffer
    // of LEAGUE_TEXT_BYTES.
    PutLeagueText(to, LEAGUE_TEXT_BYTES, text);
    SClientLogicWorld* w = SGetLogicWorld();
    const SStringRes* res = SGetStringRes();
    // Without a world or chat manager the text is stored all the same and just the chat line is
    // left out.
    if (w && w->m_pClientChatMgr) {
        // The first string is the stored text, so the chat shows it as cut to the field. The other
        // places of the fixed array of seven are filled with empty strings.
        const char* const strings[7] = {to, "", "", "", "", "", ""};
        w->m_pClientChatMgr->ShowFormatMsg(res ? res->MsgStringId(msgNo) : 0, 2000, 4, strings);
    }
}

}  // namespace

void SLeagueMgr::OnBulletin(const SRecordValues& v)
{
    TakeLeagueNotice(v, m_Obj.Bulletin, BULLETIN_MSG);
    LeagueEvent("OnLeagueEnv.OnRefBulletin");
}

void SLeagueMgr::OnDeclaration(const SRecordValues& v)
{
    TakeLeagueNotice(v, m_Obj.Declaration, DECLARATION_MSG);
    LeagueEvent("OnLeagueEnv.OnRefDeclaration");
}

void SLeagueMgr::OnLeagueName(const SRecordValues& v)
{
    const std::string name = SRecordAs<LgName>(v).name;
    // The same rule as in OnNames: a name that fails the filter leaves the stored one empty.
    if (SIsNamePass(name.c_str()))
        PutLeagueText(m_Obj.LeagueName, sizeof m_Obj.LeagueName, name);
    else
        m_Obj.LeagueName[0] = 0;
    LeagueEvent("OnLeagueEnv.OnRefDeclaration");
}

void SLeagueMgr::OnPosNames(const SRecordValues& v)
{
    int32_t i = 0;
    SRecordAs<LgPosNames>(v).names.Each<LgPosName>([this, &i](const LgPosName& e) {
        // Replaces the names and leaves the powers untouched; those come with the league
        // information or with sub-id 8.
        PutLeagueText(m_Obj.Positions[i].Name, sizeof m_Obj.Positions[i].Name, e.name);
        ++i;
    });
    LeagueEvent("OnLeagueEnv.OnRefDeclaration");
    if (SPlayerLeague* part = LocalLeague())
        part->RefreshTitle(true);
}

void SLeagueMgr::OnPosPower(const SRecordValues& v)
{
    const LgPosPower r = SRecordAs<LgPosPower>(v);
    const uint32_t pos = r.position;
    const int32_t power = r.power;
    // The position is a byte from the record and can exceed the table; such a record changes
    // neither the table nor the player.
    if (pos >= LEAGUE_POSITION_NUM)
        return;
    m_Obj.Positions[pos].Power = power;
    // The player's league part is told of the change as well, before the event goes out. The event
    // carries just the position, so listeners look the power up.
    if (SPlayerLeague* part = LocalLeague())
        part->SetPosPower(static_cast<int32_t>(pos), power);
    LeagueEvent("OnLeagueEnv.OnRefPosPower", static_cast<int>(pos));
}

void SLeagueMgr::OnSkillUpLmt(const SRecordValues& v)
{
    const LgSkillLimit r = SRecordAs<LgSkillLimit>(v);
    const uint32_t skill = r.skill;
    const int32_t limit = r.limit;
    // Adds the skill or overwrites its limit, leaving the other skills alone, unlike the league
    // information, which replaces the whole set.
    m_Obj.SkillUpLmts[skill] = limit;
    LeagueEvent("OnLeagueEnv.OnSkillUpLvLmt", skill, limit);
}

void SLeagueMgr::OnApplyHandled(const SRecordValues& v)
{
    const LgApplyHandled r = SRecordAs<LgApplyHandled>(v);
    const int32_t id = r.id;
    const uint32_t list = r.list;
    // A generic lambda because the two lists have different entry types; it needs no more of them
    // than an Id. The id -1 empties the list and raises the first event even if it was already
    // empty. Another id removes one entry and raises the second event.
    auto handle = [id](auto& entries, const char* cleaned, const char* replied) {
        if (id == -1) {
            entries.clear();
            LeagueEvent(cleaned);
            return;
        }
        // The record's id is signed and the stored one unsigned, so it is converted to compare
        // like with like.
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [id](const auto& e) { return e.Id == static_cast<uint32_t>(id); });
        // An id that is not in the list, for instance because a newer page has replaced it, ends
        // here without an event.
        if (it == entries.end())
            return;
        entries.erase(it);
        LeagueEvent(replied);
    };
    // List 2 holds the applications to join, list 3 those for land. Other numbers are ignored.
    if (list == 2)
        handle(m_Obj.ApplyInLs, "OnLeagueEnv.OnCleanApplyInSuc", "OnLeagueEnv.OnReplyApplyInSuc");
    else if (list == 3)
        handle(m_Obj.ApplyLandLs, "OnLeagueEnv.OnCleanApplyLandSuc", "OnLeagueEnv.OnReplyApplyLandSuc");
}

void SLeagueMgr::OnOwnEvent(const SRecordValues& v)
{
    const LgOwnEvent r = SRecordAs<LgOwnEvent>(v);
    // Handed straight to the player; nothing is kept here, so without a local player the event is
    // lost.
    if (SPlayerLeague* part = LocalLeague())
        part->OnEvent(r.kind, r.value);
}

// ---- league tasks ----

void SLeagueMgr::OnTaskLs(const SRecordValues& v)
{
    // The table may not be loaded. It is fetched once for the whole list, and without it the tasks
    // get empty names but are listed all the same.
    const SLeagueTaskSet* table = SGetLeagueTaskTable();
    TakeLeagueList<LgTask>(SRecordAs<LgTaskLs>(v).list, m_Obj.TaskLs, [table](const LgTask& e, SLeagueTaskInfo& t) {
        // Value17 is not part of this record, so a new list puts it back to its initial value
        // until OnTaskValue sets it again.
        t.TaskId = e.id;
        t.State = static_cast<int32_t>(e.state);
        t.Value = static_cast<int32_t>(e.value);
        // The name is copied into the entry, which therefore does not depend on the table later
        // on.
        PutLeagueText(t.TaskName, sizeof t.TaskName, table ? table->GetTaskName(t.TaskId) : "");
    });
    LeagueEvent("OnLeagueEnv.OnRefTaskLs");
}

void SLeagueMgr::OnTaskOrder(const SRecordValues& v)
{
    auto& tasks = m_Obj.TaskLs;
    auto find = [&tasks](int32_t id) {
        return std::find_if(tasks.begin(), tasks.end(), [id](const SLeagueTaskInfo& t) { return t.TaskId == id; });
    };
    const LgTaskOrder r = SRecordAs<LgTaskOrder>(v);
    const auto ia = find(r.a), ib = find(r.b);
    if (ia == tasks.end() || ib == tasks.end())
        return;
    // Exchanges the two whole entries, not just their ids, so state, values and names move along.
    // With tasks 5, 7, 9 and the ids 5 and 9 the order becomes 9, 7, 5. If either id is missing,
    // the order stays and no event goes out.
    std::iter_swap(ia, ib);
    LeagueEvent("OnLeagueEnv.OnRefTaskLs");
}

void SLeagueMgr::OnTaskValue(const SRecordValues& v)
{
    const LgTaskValue r = SRecordAs<LgTaskValue>(v);
    for (SLeagueTaskInfo& t : m_Obj.TaskLs)
        if (t.TaskId == r.id) {
            // Sets Value17 and not Value, which comes with the task list. The first task with the
            // id takes it; an unknown id changes nothing.
            t.Value17 = r.value;
            LeagueEvent("OnLeagueEnv.OnRefTaskLs");
            return;
        }
}

void SLeagueMgr::OnTaskState(const SRecordValues& v)
{
    const LgTaskState r = SRecordAs<LgTaskState>(v);
    for (SLeagueTaskInfo& t : m_Obj.TaskLs)
        if (t.TaskId == r.id) {
            // The counterpart of OnTaskValue for the state, with the same search and the same
            // event.
            t.State = static_cast<int32_t>(r.state);
            LeagueEvent("OnLeagueEnv.OnRefTaskLs");
            return;
        }
}

// ---- the player's own standing ----

void SLeagueMgr::OnOwnPosition(const SRecordValues& v)
{
    if (SPlayerLeague* part = LocalLeague())
        part->SetPosition(static_cast<uint8_t>(SRecordAs<LgOwnPosition>(v).position));
}

void SLeagueMgr::OnLeft(const SRecordValues&)
{
    // Zero is the opposite of the EnterLeague(1) in ApplyState. The record has no fields, and this
    // handler leaves the data in m_Obj as it is.
    if (SPlayerLeague* part = LocalLeague())
        part->EnterLeague(0);
}

// ---- lists ----

void SLeagueMgr::OnSearchLs(const SRecordValues& v)
{
    const LgSearchLs r = SRecordAs<LgSearchLs>(v);
    TakeLeagueList<LgSearch>(r.list, m_Obj.SearchLs, [](const LgSearch& e, SLeagueSearchInfo& s) {
        PutLeagueText(s.LeagueName, sizeof s.LeagueName, e.name);
        PutLeagueText(s.SecondName, sizeof s.SecondName, e.second);
        s.ValueA = e.a;
        s.ValueB = e.b;
    });
    // The three leading bytes are not stored with the list, so this event is where a listener gets
    // them.
    LeagueEvent("OnLeagueEnv.OnRefLeagueLs", static_cast<int>(r.a), static_cast<int>(r.b), static_cast<int>(r.c));
}

void SLeagueMgr::OnMemLs(const SRecordValues& v)
{
    // Taken once before the loop, so that all members are measured against the same moment.
    const uint32_t now = SUnixTimeStamp();
    const LgMemLs r = SRecordAs<LgMemLs>(v);
    TakeLeagueList<LgMember>(r.list, m_Obj.MemLs, [now](const LgMember& e, SLeagueMemInfo& m) {
        PutLeagueText(m.Name, sizeof m.Name, e.name);
        m.Val17 = static_cast<int32_t>(e.v17);
        m.Val19 = static_cast<int32_t>(e.v19);
        m.Val20 = static_cast<int32_t>(e.v20);
        m.Val23 = static_cast<int32_t>(e.v23);
        m.Val27 = static_cast<int32_t>(e.v27);
        // Online and the text come from the same value: for 0 the flag is set and LastOnlineText
        // gives its text 2406.
        m.Online = e.last == 0;
        PutLeagueText(m.LastOnline, sizeof m.LastOnline, LastOnlineText(e.last, now));
    });
    LeagueEvent("OnLeagueEnv.OnRefMemLs", static_cast<int>(r.a), static_cast<int>(r.b), static_cast<int>(r.c));
}

void SLeagueMgr::OnCoreMemLs(const SRecordValues& v)
{
    // The first value is 16 bits wide on the wire and the other two 8; they are widened into one
    // array in the order of the record.
    TakeLeagueList<LgCore>(SRecordAs<LgCoreMemLs>(v).list, m_Obj.CoreMemLs, [](const LgCore& e, SLeagueCoreMemInfo& m) {
        PutLeagueText(m.Name, sizeof m.Name, e.name);
        m.Vals[0] = static_cast<int32_t>(e.v0);
        m.Vals[1] = static_cast<int32_t>(e.v1);
        m.Vals[2] = static_cast<int32_t>(e.v2);
    });
    LeagueEvent("OnLeagueEnv.OnRefCoreMemLs");
}

void SLeagueMgr::OnQuitMemLs(const SRecordValues& v)
{
    // The reader is a template, so its types are spelled out here to name one function that can be
    // passed on.
    TakePagedLeagueList<LgQuit, kLgQuitLs>(v, m_Obj.QuitMemLs, "OnLeagueEnv.OnRefQuitMemLs",
                                           ReadLeagueNoteEntry<LgQuit, SLeagueQuitMemInfo>);
}

void SLeagueMgr::OnStatisticLs(const SRecordValues& v)
{
    TakePagedLeagueList<LgStat, kLgStatLs>(v, m_Obj.StatisticLs, "OnLeagueEnv.OnRefStatistic",
                                           [](const LgStat& e, SLeagueStatisticInfo& s) {
                                               PutLeagueText(s.Name, sizeof s.Name, e.name);
                                               // The layout fixes the values at five per entry, so
                                               // i runs from 0 to 4 and Vals needs at least that
                                               // many places.
                                               int32_t i = 0;
                                               e.values.Each<LgStatValue>(
                                                   [&s, &i](const LgStatValue& n) { s.Vals[i++] = n.value; });
                                           });
}

void SLeagueMgr::OnCourseLs(const SRecordValues& v)
{
    auto read = [](const LgCourse& e, SLeagueCourseInfo& c) {
        PutLeagueText(c.Text, sizeof c.Text, e.text);
        // Formatted once on arrival, down to the minute, so the list holds finished text and not
        // the time stamp.
        SDateTime dt{};
        SToDataTime(e.time, &dt);
        PutLeagueText(c.Time, sizeof c.Time,
                      SFormatText(SIdToString(COURSE_TIME_STRING), dt.Year, dt.Month, dt.Day, dt.Hour, dt.Minute));
    };
    TakePagedLeagueList<LgCourse, kLgCourseLs>(v, m_Obj.CourseLs, "OnLeagueEnv.OnRefLgCourse", read);
}

void SLeagueMgr::OnApplyInLs(const SRecordValues& v)
{
    TakePagedLeagueList<LgApplyIn, kLgApplyInLs>(v, m_Obj.ApplyInLs, "OnLeagueEnv.OnRefApplyInLs",
                                                 [](const LgApplyIn& e, SLeagueApplyInInfo& m) {
                                                     // The id has to be kept, since OnApplyHandled
                                                     // removes the entry by it. The rest is shared with
                                                     // the quit list.
                                                     m.Id = e.id;
                                                     ReadLeagueNoteEntry(e, m);
                                                 });
}

void SLeagueMgr::OnApplyLandLs(const SRecordValues& v)
{
    TakePagedLeagueList<LgApplyLand, kLgApplyLandLs>(v, m_Obj.ApplyLandLs, "OnLeagueEnv.OnRefApplyLandLs",
                        [](const LgApplyLand& e, SLeagueApplyLandInfo& m) {
                            m.Id = e.id;
                            PutLeagueText(m.Name, sizeof m.Name, e.name);
                            m.Val16 = static_cast<int32_t>(e.v16);
                            m.Val8 = static_cast<int32_t>(e.v8);
                            m.ValA = static_cast<int32_t>(e.va);
                            m.ValB = static_cast<int32_t>(e.vb);
                            const uint32_t p = e.p, q = e.q;
                            // The note is built here, as the record brings numbers instead of a
                            // text. A q of 0 means there is just one number: p = 3 and q = 0
                            // formats 3 alone, while p = 3 and q = 7 passes 7 and then 3 to the
                            // pair text.
                            const std::string text = q != 0 ? SFormatText(SIdToString(LAND_APPLY_PAIR_STRING), q, p)
                                                            : SFormatText(SIdToString(LAND_APPLY_STRING), p);
                            PutLeagueText(m.Text, sizeof m.Text, text);
                        });
}

void SLeagueMgr::OnLandAppPlyLs(const SRecordValues& v)
{
    const LgLandAppPlyLs r = SRecordAs<LgLandAppPlyLs>(v);
    TakeLeagueList<LgLandName>(r.list, m_Obj.LandAppPlyLs, [](const LgLandName& e, SLeagueLandAppPlyInfo& m) {
        PutLeagueText(m.Name, sizeof m.Name, e.name);
    });
    // The land number is not stored with the names; the event hands it over once the list is in
    // place.
    LeagueEvent("OnLeagueEnv.OnOpenApplyLand", r.land);
}
