// The league module.
#include "client/logic/social/league_mgr.h"

#include <algorithm>
#include <cstring>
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

SPlayerLeague* LocalLeague()
{
    SPlayer* p = SGetLocalPlayer();
    return p ? &p->GetLeague() : nullptr;
}

template <class... A>
void LeagueEvent(const char* path, const A&... args)
{
    SRaiseSocialEvent(path, args...);
}

// A text into a field of n bytes, cut to n - 1 characters.
void PutLeagueText(char* to, size_t n, const std::string& text)
{
    const size_t len = std::min(text.size(), n - 1);
    std::memcpy(to, text.data(), len);
    to[len] = 0;
}

// A text field of the record into a field of n bytes.
void CopyLeagueText(char* to, size_t n, const SRecordValues& v, const char* field)
{
    PutLeagueText(to, n, v.Str(field));
}

std::string LeagueDate(uint32_t time)
{
    SDateTime dt{};
    SToDataTime(time, &dt);
    return SFormatText(SIdToString(SLeagueMgr::DATE_STRING), dt.Year, dt.Month, dt.Day);
}

// What a leaver's and an applicant's list entries share: the name, two values, the time (kept
// as a date) and a note.
template <class T>
void ReadLeagueNoteEntry(const SRecordValues& e, T& m)
{
    CopyLeagueText(m.Name, sizeof m.Name, e, "name");
    CopyLeagueText(m.Text, sizeof m.Text, e, "text");
    m.Val16 = static_cast<int32_t>(e.U("v16"));
    m.Val8 = static_cast<int32_t>(e.U("v8"));
    PutLeagueText(m.Date, sizeof m.Date, LeagueDate(e.U("time")));
}

// Replaces `into` by the decoded entries of the list field, each read by fn into a fresh record.
template <class T, class F>
void TakeLeagueList(const SRecordValues& v, const char* field, std::vector<T>& into, F fn)
{
    std::vector<T> ls;
    ls.reserve(v.Count(field));
    v.ForEach(field, [&ls, &fn](const SRecordValues& e) {
        ls.emplace_back();
        fn(e, ls.back());
    });
    into.swap(ls);
}

// A paged list message: the two page bytes, then the entries, swapped in for `into` before
// `event` gets the page bytes.
template <class T, class F>
void TakePagedLeagueList(const SRecordValues& v, std::vector<T>& into, const char* event, F fn)
{
    TakeLeagueList(v, "list", into, fn);
    LeagueEvent(event, static_cast<int>(v.U("a")), static_cast<int>(v.U("b")));
}

// The records of category 122 after the category and sub-id bytes. Texts of n bytes keep at most
// n - 1 characters; lists hold exactly their count of entries. Sub-ids 10 to 12, 20 and 21 carry
// nothing the client uses and have no layout: they are ignored with the refusal line.
using namespace SRecordFields;
constexpr SRecordField kLgBuildFields[] = {U8("value")};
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
constexpr SRecordField kLgSkillFields[] = {U32("skill"), U16("limit")};
constexpr SRecordLayout kLgSkill = SRecordLayoutOf(0, kLgSkillFields);
constexpr SRecordField kLgNames[] = {NameCut("name", LEAGUE_NAME_BYTES), NameCut("second", LEAGUE_NAME_BYTES)};
constexpr SRecordField kLgPairFields[] = {U8("index"), I32("value")};
constexpr SRecordLayout kLgPair = SRecordLayoutOf(0, kLgPairFields);
// Sub-ids 2 and 3: as many whole pairs as the record holds.
constexpr SRecordField kLgPairs[] = {List("pairs", kLgPair, SRecordListCount::Whole)};
constexpr SRecordField kLgNotice[] = {NameCut("text", LEAGUE_TEXT_BYTES)};
constexpr SRecordField kLgName[] = {NameCut("name", LEAGUE_NAME_BYTES)};
constexpr SRecordField kLgPosNames[] = {List("names", kLgPosName, SRecordListCount::Fixed, -1, LEAGUE_POSITION_NUM)};
constexpr SRecordField kLgPosPower[] = {U8("position"), I32("power")};
constexpr SRecordField kLgSkillLimit[] = {U32("skill"), I32("limit")};
constexpr SRecordField kLgApplyHandled[] = {I32("id"), U8("list")};
constexpr SRecordField kLgOwnEvent[] = {U32("kind"), I32("value")};
constexpr SRecordField kLgTaskFields[] = {I16("id"), U8("state"), U32("value")};
constexpr SRecordLayout kLgTask = SRecordLayoutOf(0, kLgTaskFields);
constexpr SRecordField kLgTaskLs[] = {U8("count"), List("list", kLgTask, SRecordListCount::Exact, 0)};
constexpr SRecordField kLgTaskOrder[] = {I16("a"), I16("b")};
constexpr SRecordField kLgTaskValue[] = {I16("id"), I16("value")};
constexpr SRecordField kLgTaskState[] = {I16("id"), U8("state")};
constexpr SRecordField kLgOwnPosition[] = {U8("position")};
constexpr SRecordField kLgSearchFields[] = {NameCut("name", LEAGUE_NAME_BYTES), NameCut("second", LEAGUE_NAME_BYTES),
                                          I16("a"), I16("b")};
constexpr SRecordLayout kLgSearch = SRecordLayoutOf(0, kLgSearchFields);
constexpr SRecordField kLgSearchLs[] = {U8("a"), U8("b"), U8("c"), U8("count"),
                                      List("list", kLgSearch, SRecordListCount::Exact, 3)};
constexpr SRecordField kLgMemberFields[] = {NameCut("name", LEAGUE_NAME_BYTES), U16("v17"), U8("v19"), U8("v20"),
                                          Skip(2), U32("v23"), U32("v27"), U32("last"), Skip(5)};
constexpr SRecordLayout kLgMember = SRecordLayoutOf(0, kLgMemberFields);
constexpr SRecordField kLgMemLs[] = {U8("c"), Skip(1), U8("a"), U8("b"), U8("count"),
                                   List("list", kLgMember, SRecordListCount::Exact, 4)};
constexpr SRecordField kLgCoreFields[] = {NameCut("name", LEAGUE_NAME_BYTES), U16("v0"), U8("v1"), U8("v2")};
constexpr SRecordLayout kLgCore = SRecordLayoutOf(0, kLgCoreFields);
constexpr SRecordField kLgCoreMemLs[] = {U8("count"), List("list", kLgCore, SRecordListCount::Exact, 0)};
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
constexpr SRecordField kLgApplyInFields[] = {U32("id"),   NameCut("name", LEAGUE_NAME_BYTES), U16("v16"), U8("v8"),
                                           U32("time"), NameCut("text", 25),                Skip(6)};
constexpr SRecordLayout kLgApplyIn = SRecordLayoutOf(0, kLgApplyInFields);
constexpr SRecordField kLgApplyLandFields[] = {U32("id"), NameCut("name", LEAGUE_NAME_BYTES), U16("v16"), U8("v8"),
                                             U32("va"), U32("vb"), U16("p"), U16("q")};
constexpr SRecordLayout kLgApplyLand = SRecordLayoutOf(0, kLgApplyLandFields);
constexpr SRecordField kLgLandNameFields[] = {NameCut("name", LEAGUE_NAME_BYTES)};
constexpr SRecordLayout kLgLandName = SRecordLayoutOf(0, kLgLandNameFields);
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

// A text ended by its NUL at the start of the area; false when the area holds no NUL.
bool TakeLeagueCText(SRecordArea& area, std::string& out)
{
    out = area.Text();
    if (out.size() >= area.size)
        return false;
    area = area.From(static_cast<int64_t>(out.size()) + 1);
    return true;
}

}  // namespace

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
    if (!env->PushObject(SSCRIPTOBJARG{this, "SLeagueMgr"}) || !env->SetByPath("LeagueMgr"))
        return false;
    SCallScriptPath(env, "G_LeagueMgr:Init", nullptr, 0);
    return true;
}

void SLeagueMgr::Unit() { m_Obj.ClearLists(); }

uint32_t SLeagueMgr::GetMemUsed(std::ostringstream& out)
{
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
    m_Obj.ClearLists();
    SCallScriptPath(SGetClientScriptEnv(), "G_LeagueMgr:OnExit", nullptr, 0);
}

const SRecordSchema* SLeagueMgr::GetRecordSchema() const { return &kLgLeagueSchema; }

void SLeagueMgr::ProcessRecord(const SRecordValues& v)
{
    const uint8_t sub = v.GetSubId();
    if (sub < SUB_ID_COUNT && s_Handlers[sub])
        (this->*s_Handlers[sub])(v);
}

int32_t SLeagueMgr::GetSkillUpLvLmt(uint32_t skill) const
{
    const auto it = m_Obj.SkillUpLmts.find(skill);
    return it != m_Obj.SkillUpLmts.end() ? it->second : 0;
}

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
    if (withEvent)
        LeagueEvent("OnLeagueEnv.OnRefBaseInfo");
}

std::string SLeagueMgr::LastOnlineText(uint32_t lastOnline, uint32_t now)
{
    if (lastOnline == 0)
        return SIdToString(2406);
    SDateTime t{}, n{};
    SToDataTime(lastOnline, &t);
    SToDataTime(now, &n);
    if (n.Year - t.Year >= 1)
        return SIdToString(2411);
    const int32_t m = n.Month - t.Month;
    const int32_t d = n.Day - t.Day;
    if (m > 0 || d > 0)
        return SFormatText(SIdToString(2410), d + 30 * m);
    const int32_t h = n.Hour - t.Hour;
    if (h > 0)
        return SFormatText(SIdToString(2409), h);
    const int32_t min = n.Minute - t.Minute;
    if (min > 0)
        return SFormatText(SIdToString(2408), min);
    return SIdToString(2407);
}

// ---- league information ----

void SLeagueMgr::OnLeagueInfo(const SRecordValues& v)
{
    // The tail is read before anything is kept, so a malformed one changes nothing. From 150
    // bytes on the skill limits are there; below, they and the texts after them are absent and
    // the old ones stay.
    const uint32_t len = v.GetLength();
    const bool withSkills = len > INFO_FIXED_BYTES;
    std::vector<std::pair<uint32_t, int32_t>> skills;
    bool withBulletin = false, withDeclaration = false;
    std::string bulletin, declaration;
    if (withSkills) {
        SRecordArea tail = v.Area("tail");
        const int64_t skillBytes = static_cast<int64_t>(v.U("skills")) * SKILL_LMT_BYTES;
        const SRecordArea limits = tail.Slice(0, skillBytes);
        if (skillBytes > 0 && limits.size != skillBytes) {
            SRefuseRecord("League", v.GetCategory(), v.GetSubId(), len, "skills");
            return;
        }
        limits.ForEachEntry(kLgSkill, [&skills](const SRecordValues& e) {
            skills.emplace_back(e.U("skill"), static_cast<int32_t>(e.U("limit")));
        });
        tail = tail.From(skillBytes);
        // The block and the texts are there only while bytes remain; a block longer than what
        // remains or a text without its NUL refuses the record.
        const char* failed = nullptr;
        if (tail.size > 0) {
            if (v.U("block") > tail.size)
                failed = "block";
            tail = tail.From(v.U("block"));
            if (!failed && tail.size > 0) {
                withBulletin = TakeLeagueCText(tail, bulletin);
                if (!withBulletin)
                    failed = "bulletin";
                else if (tail.size > 0 && !(withDeclaration = TakeLeagueCText(tail, declaration)))
                    failed = "declaration";
            }
        }
        if (failed) {
            SRefuseRecord("League", v.GetCategory(), v.GetSubId(), len, failed);
            return;
        }
    }

    CopyLeagueText(m_Obj.LeagueName, sizeof m_Obj.LeagueName, v, "name");
    CopyLeagueText(m_Obj.SecondName, sizeof m_Obj.SecondName, v, "second");
    int32_t* base = m_Obj.BaseInfo;
    const int32_t state = static_cast<int32_t>(v.U("state"));
    base[LEAGUE_BASE_LEVEL] = static_cast<int32_t>(v.U("level"));
    base[LEAGUE_BASE_STATE] = state;
    base[LEAGUE_BASE_MEM_CNT] = static_cast<int32_t>(v.U("members"));
    int32_t b = LEAGUE_BASE_BUILD_FIRST;
    v.ForEach("builds", [&base, &b](const SRecordValues& e) { base[b++] = static_cast<int32_t>(e.U("value")); });
    base[LEAGUE_BASE_MONEY] = v.I("money");
    base[LEAGUE_BASE_PROSPERITY] = v.I("prosperity");
    base[LEAGUE_BASE_POPULARITY] = v.I("popularity");
    base[LEAGUE_BASE_RESOURCE] = v.I("resource");
    base[LEAGUE_BASE_CUR_BUILD] = static_cast<int8_t>(v.U("build"));
    base[LEAGUE_BASE_CUR_PROGRESS] = v.I("progress");
    base[LEAGUE_BASE_EXP] = v.I("exp");
    base[LEAGUE_BASE_DISCUSS_SKILL] = v.I("discuss");
    base[LEAGUE_BASE_FREE_LAND] = v.I("land");
    int32_t p = 0;
    v.ForEach("positions", [this, &p](const SRecordValues& e) {
        SLeaguePosition& pos = m_Obj.Positions[p++];
        CopyLeagueText(pos.Name, sizeof pos.Name, e, "name");
        pos.Power = e.I("power");
    });
    if (withSkills) {
        m_Obj.SkillUpLmts.clear();
        for (const auto& s : skills)
            m_Obj.SkillUpLmts[s.first] = s.second;
    }
    if (withBulletin)
        PutLeagueText(m_Obj.Bulletin, sizeof m_Obj.Bulletin, bulletin);
    if (withDeclaration)
        PutLeagueText(m_Obj.Declaration, sizeof m_Obj.Declaration, declaration);

    ApplyState(state, false);
    LeagueEvent("OnLeagueEnv.OnRefBaseInfo");
    LeagueEvent("OnLeagueEnv.OnRefMemCnt");
    LeagueEvent("OnLeagueEnv.OnRefBuildLs");
    LeagueEvent("OnLeagueEnv.OnRefLeagueSkill");
}

void SLeagueMgr::OnNames(const SRecordValues& v)
{
    CopyLeagueText(m_Obj.SecondName, sizeof m_Obj.SecondName, v, "second");
    const std::string name = v.Str("name");
    if (SIsNamePass(name.c_str()))
        CopyLeagueText(m_Obj.LeagueName, sizeof m_Obj.LeagueName, v, "name");
    else
        m_Obj.LeagueName[0] = 0;
    LeagueEvent("OnLeagueEnv.OnRefBaseInfo");
    LeagueEvent("OnLeagueEnv.OnRefTaskLs");
    LeagueEvent("OnLeagueEnv.OnRefBuildLs");
    if (SPlayerLeague* part = LocalLeague())
        part->RefreshTitle(true);
}

void SLeagueMgr::OnBaseInfo(const SRecordValues& v)
{
    v.ForEach("pairs", [this](const SRecordValues& e) {
        const uint32_t index = e.U("index");
        const int32_t value = e.I("value");
        if (index >= LEAGUE_BASE_NUM || m_Obj.BaseInfo[index] == value)
            return;
        m_Obj.BaseInfo[index] = value;
        switch (index) {
        case LEAGUE_BASE_MEM_CNT: LeagueEvent("OnLeagueEnv.OnRefMemCnt"); break;
        case LEAGUE_BASE_MONEY: LeagueEvent("OnLeagueEnv.OnRefMoney"); break;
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
            if (index >= LEAGUE_BASE_BUILD_FIRST && index <= LEAGUE_BASE_BUILD_LAST)
                LeagueEvent("OnLeagueEnv.OnRefBuildLs");
            break;
        }
    });
}

void SLeagueMgr::OnCompound(const SRecordValues& v)
{
    v.ForEach("pairs", [this](const SRecordValues& e) {
        const uint32_t number = e.U("index");
        const int32_t result = e.I("value");
        if (number >= LEAGUE_COMPOUND_NUM || m_Obj.Compound[number].Get(COMPOUND_CURRENT) == result)
            return;
        m_Obj.Compound[number].Set(COMPOUND_CURRENT, result);
        LeagueEvent(number == 0 ? "OnLeagueEnv.OnRefBaseInfo" : "OnLeagueEnv.OnRefTax");
    });
}

namespace {

// A bulletin or declaration: stored and shown in the chat when it passes the filter, else cleared.
void TakeLeagueNotice(const SRecordValues& v, char* to, uint32_t msgNo)
{
    const std::string text = v.Str("text");
    if (!SIsTextPass(text.c_str(), 0)) {
        to[0] = 0;
        return;
    }
    PutLeagueText(to, LEAGUE_TEXT_BYTES, text);
    SClientLogicWorld* w = SGetLogicWorld();
    const SStringRes* res = SGetStringRes();
    if (w && w->m_pClientChatMgr) {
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
    const std::string name = v.Str("name");
    if (SIsNamePass(name.c_str()))
        PutLeagueText(m_Obj.LeagueName, sizeof m_Obj.LeagueName, name);
    else
        m_Obj.LeagueName[0] = 0;
    LeagueEvent("OnLeagueEnv.OnRefDeclaration");
}

void SLeagueMgr::OnPosNames(const SRecordValues& v)
{
    int32_t i = 0;
    v.ForEach("names", [this, &i](const SRecordValues& e) {
        CopyLeagueText(m_Obj.Positions[i].Name, sizeof m_Obj.Positions[i].Name, e, "name");
        ++i;
    });
    LeagueEvent("OnLeagueEnv.OnRefDeclaration");
    if (SPlayerLeague* part = LocalLeague())
        part->RefreshTitle(true);
}

void SLeagueMgr::OnPosPower(const SRecordValues& v)
{
    const uint32_t pos = v.U("position");
    const int32_t power = v.I("power");
    if (pos >= LEAGUE_POSITION_NUM)
        return;
    m_Obj.Positions[pos].Power = power;
    if (SPlayerLeague* part = LocalLeague())
        part->SetPosPower(static_cast<int32_t>(pos), power);
    LeagueEvent("OnLeagueEnv.OnRefPosPower", static_cast<int>(pos));
}

void SLeagueMgr::OnSkillUpLmt(const SRecordValues& v)
{
    const uint32_t skill = v.U("skill");
    const int32_t limit = v.I("limit");
    m_Obj.SkillUpLmts[skill] = limit;
    LeagueEvent("OnLeagueEnv.OnSkillUpLvLmt", skill, limit);
}

void SLeagueMgr::OnApplyHandled(const SRecordValues& v)
{
    const int32_t id = v.I("id");
    const uint32_t list = v.U("list");
    auto handle = [id](auto& entries, const char* cleaned, const char* replied) {
        if (id == -1) {
            entries.clear();
            LeagueEvent(cleaned);
            return;
        }
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [id](const auto& e) { return e.Id == static_cast<uint32_t>(id); });
        if (it == entries.end())
            return;
        entries.erase(it);
        LeagueEvent(replied);
    };
    if (list == 2)
        handle(m_Obj.ApplyInLs, "OnLeagueEnv.OnCleanApplyInSuc", "OnLeagueEnv.OnReplyApplyInSuc");
    else if (list == 3)
        handle(m_Obj.ApplyLandLs, "OnLeagueEnv.OnCleanApplyLandSuc", "OnLeagueEnv.OnReplyApplyLandSuc");
}

void SLeagueMgr::OnOwnEvent(const SRecordValues& v)
{
    if (SPlayerLeague* part = LocalLeague())
        part->OnEvent(v.U("kind"), v.I("value"));
}

// ---- league tasks ----

void SLeagueMgr::OnTaskLs(const SRecordValues& v)
{
    const SLeagueTaskSet* table = SGetLeagueTaskTable();
    TakeLeagueList(v, "list", m_Obj.TaskLs, [table](const SRecordValues& e, SLeagueTaskInfo& t) {
        t.TaskId = e.I("id");
        t.State = static_cast<int32_t>(e.U("state"));
        t.Value = e.I("value");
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
    const auto ia = find(v.I("a")), ib = find(v.I("b"));
    if (ia == tasks.end() || ib == tasks.end())
        return;
    std::iter_swap(ia, ib);
    LeagueEvent("OnLeagueEnv.OnRefTaskLs");
}

void SLeagueMgr::OnTaskValue(const SRecordValues& v)
{
    const int32_t id = v.I("id");
    for (SLeagueTaskInfo& t : m_Obj.TaskLs)
        if (t.TaskId == id) {
            t.Value17 = v.I("value");
            LeagueEvent("OnLeagueEnv.OnRefTaskLs");
            return;
        }
}

void SLeagueMgr::OnTaskState(const SRecordValues& v)
{
    const int32_t id = v.I("id");
    for (SLeagueTaskInfo& t : m_Obj.TaskLs)
        if (t.TaskId == id) {
            t.State = static_cast<int32_t>(v.U("state"));
            LeagueEvent("OnLeagueEnv.OnRefTaskLs");
            return;
        }
}

// ---- the player's own standing ----

void SLeagueMgr::OnOwnPosition(const SRecordValues& v)
{
    if (SPlayerLeague* part = LocalLeague())
        part->SetPosition(static_cast<uint8_t>(v.U("position")));
}

void SLeagueMgr::OnLeft(const SRecordValues&)
{
    if (SPlayerLeague* part = LocalLeague())
        part->EnterLeague(0);
}

// ---- lists ----

void SLeagueMgr::OnSearchLs(const SRecordValues& v)
{
    TakeLeagueList(v, "list", m_Obj.SearchLs, [](const SRecordValues& e, SLeagueSearchInfo& s) {
        CopyLeagueText(s.LeagueName, sizeof s.LeagueName, e, "name");
        CopyLeagueText(s.SecondName, sizeof s.SecondName, e, "second");
        s.ValueA = e.I("a");
        s.ValueB = e.I("b");
    });
    LeagueEvent("OnLeagueEnv.OnRefLeagueLs", static_cast<int>(v.U("a")), static_cast<int>(v.U("b")),
                static_cast<int>(v.U("c")));
}

void SLeagueMgr::OnMemLs(const SRecordValues& v)
{
    const uint32_t now = SUnixTimeStamp();
    TakeLeagueList(v, "list", m_Obj.MemLs, [now](const SRecordValues& e, SLeagueMemInfo& m) {
        CopyLeagueText(m.Name, sizeof m.Name, e, "name");
        m.Val17 = static_cast<int32_t>(e.U("v17"));
        m.Val19 = static_cast<int32_t>(e.U("v19"));
        m.Val20 = static_cast<int32_t>(e.U("v20"));
        m.Val23 = e.I("v23");
        m.Val27 = e.I("v27");
        const uint32_t last = e.U("last");
        m.Online = last == 0;
        PutLeagueText(m.LastOnline, sizeof m.LastOnline, LastOnlineText(last, now));
    });
    LeagueEvent("OnLeagueEnv.OnRefMemLs", static_cast<int>(v.U("a")), static_cast<int>(v.U("b")),
                static_cast<int>(v.U("c")));
}

void SLeagueMgr::OnCoreMemLs(const SRecordValues& v)
{
    TakeLeagueList(v, "list", m_Obj.CoreMemLs, [](const SRecordValues& e, SLeagueCoreMemInfo& m) {
        CopyLeagueText(m.Name, sizeof m.Name, e, "name");
        m.Vals[0] = static_cast<int32_t>(e.U("v0"));
        m.Vals[1] = static_cast<int32_t>(e.U("v1"));
        m.Vals[2] = static_cast<int32_t>(e.U("v2"));
    });
    LeagueEvent("OnLeagueEnv.OnRefCoreMemLs");
}

void SLeagueMgr::OnQuitMemLs(const SRecordValues& v)
{
    TakePagedLeagueList(v, m_Obj.QuitMemLs, "OnLeagueEnv.OnRefQuitMemLs",
                        ReadLeagueNoteEntry<SLeagueQuitMemInfo>);
}

void SLeagueMgr::OnStatisticLs(const SRecordValues& v)
{
    TakePagedLeagueList(v, m_Obj.StatisticLs, "OnLeagueEnv.OnRefStatistic",
                        [](const SRecordValues& e, SLeagueStatisticInfo& s) {
                            CopyLeagueText(s.Name, sizeof s.Name, e, "name");
                            int32_t i = 0;
                            e.ForEach("values", [&s, &i](const SRecordValues& n) { s.Vals[i++] = n.I("value"); });
                        });
}

void SLeagueMgr::OnCourseLs(const SRecordValues& v)
{
    TakePagedLeagueList(v, m_Obj.CourseLs, "OnLeagueEnv.OnRefLgCourse", [](const SRecordValues& e, SLeagueCourseInfo& c) {
        CopyLeagueText(c.Text, sizeof c.Text, e, "text");
        SDateTime dt{};
        SToDataTime(e.U("time"), &dt);
        PutLeagueText(c.Time, sizeof c.Time,
                      SFormatText(SIdToString(COURSE_TIME_STRING), dt.Year, dt.Month, dt.Day, dt.Hour, dt.Minute));
    });
}

void SLeagueMgr::OnApplyInLs(const SRecordValues& v)
{
    TakePagedLeagueList(v, m_Obj.ApplyInLs, "OnLeagueEnv.OnRefApplyInLs",
                        [](const SRecordValues& e, SLeagueApplyInInfo& m) {
                            m.Id = e.U("id");
                            ReadLeagueNoteEntry(e, m);
                        });
}

void SLeagueMgr::OnApplyLandLs(const SRecordValues& v)
{
    TakePagedLeagueList(v, m_Obj.ApplyLandLs, "OnLeagueEnv.OnRefApplyLandLs",
                        [](const SRecordValues& e, SLeagueApplyLandInfo& m) {
                            m.Id = e.U("id");
                            CopyLeagueText(m.Name, sizeof m.Name, e, "name");
                            m.Val16 = static_cast<int32_t>(e.U("v16"));
                            m.Val8 = static_cast<int32_t>(e.U("v8"));
                            m.ValA = e.I("va");
                            m.ValB = e.I("vb");
                            const uint32_t p = e.U("p"), q = e.U("q");
                            const std::string text = q != 0 ? SFormatText(SIdToString(LAND_APPLY_PAIR_STRING), q, p)
                                                            : SFormatText(SIdToString(LAND_APPLY_STRING), p);
                            PutLeagueText(m.Text, sizeof m.Text, text);
                        });
}

void SLeagueMgr::OnLandAppPlyLs(const SRecordValues& v)
{
    TakeLeagueList(v, "list", m_Obj.LandAppPlyLs, [](const SRecordValues& e, SLeagueLandAppPlyInfo& m) {
        CopyLeagueText(m.Name, sizeof m.Name, e, "name");
    });
    LeagueEvent("OnLeagueEnv.OnOpenApplyLand", v.I("land"));
}
