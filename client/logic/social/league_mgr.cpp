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
#include "client/core/record_reader.h"
#include "client/core/record_schema.h"
#include "client/core/string_res.h"
#include "client/core/text_filter.h"
#include "client/core/text_format.h"
#include "client/logic/player/local/player.h"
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

// A text field of n bytes read in place; false when the record ends first.
bool ReadLeagueText(SRecordReader& r, char* to, uint32_t n)
{
    const uint8_t* p = r.ReadBytes(n);
    if (!p)
        return false;
    SCopySocialText(to, p, n);
    return true;
}

// A text into a field of n bytes, cut to n - 1 characters.
void PutLeagueText(char* to, size_t n, const std::string& text)
{
    const size_t len = std::min(text.size(), n - 1);
    std::memcpy(to, text.data(), len);
    to[len] = 0;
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
void ReadLeagueNoteEntry(SRecordReader& e, T& m)
{
    uint16_t v16 = 0;
    uint8_t v8 = 0;
    uint32_t time = 0;
    ReadLeagueText(e, m.Name, sizeof m.Name);
    e.ReadU16(v16);
    e.ReadU8(v8);
    e.ReadU32(time);
    ReadLeagueText(e, m.Text, sizeof m.Text);
    m.Val16 = v16;
    m.Val8 = v8;
    PutLeagueText(m.Date, sizeof m.Date, LeagueDate(time));
}

// A NUL-terminated text at the reader's place; false when no terminator comes before the end.
bool ReadLeagueCString(SRecordReader& r, std::string& out)
{
    const uint8_t* at = r.GetCursor();
    const uint32_t remain = r.GetRemain();
    const void* nul = remain ? std::memchr(at, 0, remain) : nullptr;
    if (!nul)
        return false;
    const uint32_t n = static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - at);
    out.assign(reinterpret_cast<const char*>(at), n);
    return r.Skip(n + 1);
}

// Reads a list message's entries (count records of `size` bytes, each read by fn into a fresh
// record) and swaps them in for `into`. False, with `into` kept as it was, when the header read
// so far failed or the record ends first.
template <class T, class F>
bool TakeLeagueList(SRecordReader& r, uint8_t count, uint32_t size, std::vector<T>& into, F fn)
{
    if (!r.Ok() || r.GetRemain() < static_cast<uint32_t>(count) * size)
        return false;
    std::vector<T> ls;
    ls.reserve(count);
    for (uint8_t i = 0; i < count; ++i) {
        T rec;
        SRecordReader e(r.ReadBytes(size), size);
        fn(e, rec);
        if (!e.Ok())
            return false;
        ls.push_back(rec);
    }
    into.swap(ls);
    return true;
}

// A paged list message: the two page bytes, the count, then the entries, swapped in for `into`
// before `event` gets the page bytes. False, with `into` kept, when the record ends first.
template <class T, class F>
bool TakePagedLeagueList(const uint8_t* msg, uint32_t len, uint32_t size, std::vector<T>& into, const char* event, F fn)
{
    SRecordReader r(msg, len);
    uint8_t a = 0, b = 0, count = 0;
    r.Skip(2);
    r.ReadU8(a);
    r.ReadU8(b);
    r.ReadU8(count);
    if (!TakeLeagueList(r, count, size, into, fn))
        return false;
    LeagueEvent(event, static_cast<int>(a), static_cast<int>(b));
    return true;
}

}  // namespace

const SLeagueMgr::Handler SLeagueMgr::s_Handlers[SUB_ID_COUNT] = {
    &SLeagueMgr::OnLeagueInfo,   &SLeagueMgr::OnNames,       &SLeagueMgr::OnBaseInfo,     &SLeagueMgr::OnCompound,
    &SLeagueMgr::OnBulletin,     &SLeagueMgr::OnDeclaration, &SLeagueMgr::OnLeagueName,   &SLeagueMgr::OnPosNames,
    &SLeagueMgr::OnPosPower,     &SLeagueMgr::OnSkillUpLmt,  &SLeagueMgr::OnNothing,      &SLeagueMgr::OnNothing,
    &SLeagueMgr::OnNothing,      &SLeagueMgr::OnApplyHandled, &SLeagueMgr::OnOwnEvent,   &SLeagueMgr::OnTaskLs,
    &SLeagueMgr::OnTaskOrder,    &SLeagueMgr::OnTaskValue,   &SLeagueMgr::OnTaskState,    &SLeagueMgr::OnOwnPosition,
    &SLeagueMgr::OnNothing,      &SLeagueMgr::OnNothing,     &SLeagueMgr::OnLeft,         &SLeagueMgr::OnSearchLs,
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

void SLeagueMgr::ProcessSvrMsg(const uint8_t* data, uint32_t length)
{
    if (!data || length < 2 || data[1] >= SUB_ID_COUNT)
        return;
    (this->*s_Handlers[data[1]])(data, length);
}

int32_t SLeagueMgr::GetSkillUpLvLmt(uint32_t skill) const
{
    const auto it = m_Obj.SkillUpLmts.find(skill);
    return it != m_Obj.SkillUpLmts.end() ? it->second : 0;
}

void SLeagueMgr::Refuse(uint8_t sub, uint32_t len) const { SRefuseRecord("League", 122, sub, len, "length"); }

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

void SLeagueMgr::OnLeagueInfo(const uint8_t* msg, uint32_t len)
{
    // Everything is read before anything is kept, so a short record changes nothing.
    SRecordReader r(msg, len);
    char name[LEAGUE_NAME_BYTES], second[LEAGUE_NAME_BYTES];
    uint8_t level = 0, state = 0, builds[5] = {}, skipped = 0, n = 0;
    uint16_t members = 0;
    uint32_t money = 0, prosperity = 0, popularity = 0, resource = 0, progress = 0, exp = 0, discuss = 0,
             freeLand = 0, blockLen = 0;
    uint8_t curBuild = 0;
    SLeaguePosition pos[LEAGUE_POSITION_NUM];
    r.Skip(2);
    ReadLeagueText(r, name, sizeof name);
    ReadLeagueText(r, second, sizeof second);
    r.ReadU8(level);
    r.ReadU8(state);
    r.ReadU16(members);
    for (uint8_t& b : builds)
        r.ReadU8(b);
    r.ReadU32(money);
    r.ReadU32(prosperity);
    r.ReadU32(popularity);
    r.ReadU32(resource);
    r.ReadU8(curBuild);
    r.ReadU32(progress);
    r.ReadU32(exp);
    r.ReadU32(discuss);
    r.ReadU32(freeLand);
    for (SLeaguePosition& p : pos) {
        ReadLeagueText(r, p.Name, sizeof p.Name);
        uint32_t power = 0;
        r.ReadU32(power);
        p.Power = static_cast<int32_t>(power);
    }
    r.ReadU8(skipped);
    r.ReadU8(n);
    r.ReadU32(blockLen);
    if (!r.Ok()) {
        Refuse(0, len);
        return;
    }
    // Below 150 bytes the skill limits and the texts after them are absent: the old ones stay.
    const bool withSkills = len > INFO_FIXED_BYTES;
    std::vector<std::pair<uint32_t, int32_t>> skills;
    bool withBulletin = false, withDeclaration = false;
    std::string bulletin, declaration;
    if (withSkills) {
        for (uint8_t i = 0; i < n; ++i) {
            uint32_t id = 0;
            uint16_t limit = 0;
            r.ReadU32(id);
            r.ReadU16(limit);
            skills.emplace_back(id, static_cast<int32_t>(limit));
        }
        // The block and the texts are there only while the read position is inside the message;
        // a block longer than what remains or a text without its terminator refuses the record.
        bool ok = r.Ok();
        if (ok && r.GetRemain() > 0) {
            ok = r.Skip(blockLen);
            if (ok && r.GetRemain() > 0) {
                ok = withBulletin = ReadLeagueCString(r, bulletin);
                if (ok && r.GetRemain() > 0)
                    ok = withDeclaration = ReadLeagueCString(r, declaration);
            }
        }
        if (!ok) {
            Refuse(0, len);
            return;
        }
    }

    std::memcpy(m_Obj.LeagueName, name, sizeof name);
    std::memcpy(m_Obj.SecondName, second, sizeof second);
    int32_t* base = m_Obj.BaseInfo;
    base[LEAGUE_BASE_LEVEL] = level;
    base[LEAGUE_BASE_STATE] = state;
    base[LEAGUE_BASE_MEM_CNT] = members;
    for (int i = 0; i < 5; ++i)
        base[LEAGUE_BASE_BUILD_FIRST + i] = builds[i];
    base[LEAGUE_BASE_MONEY] = static_cast<int32_t>(money);
    base[LEAGUE_BASE_PROSPERITY] = static_cast<int32_t>(prosperity);
    base[LEAGUE_BASE_POPULARITY] = static_cast<int32_t>(popularity);
    base[LEAGUE_BASE_RESOURCE] = static_cast<int32_t>(resource);
    base[LEAGUE_BASE_CUR_BUILD] = static_cast<int8_t>(curBuild);
    base[LEAGUE_BASE_CUR_PROGRESS] = static_cast<int32_t>(progress);
    base[LEAGUE_BASE_EXP] = static_cast<int32_t>(exp);
    base[LEAGUE_BASE_DISCUSS_SKILL] = static_cast<int32_t>(discuss);
    base[LEAGUE_BASE_FREE_LAND] = static_cast<int32_t>(freeLand);
    for (int i = 0; i < LEAGUE_POSITION_NUM; ++i)
        m_Obj.Positions[i] = pos[i];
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

void SLeagueMgr::OnNames(const uint8_t* msg, uint32_t len)
{
    SRecordReader r(msg, len);
    char name[LEAGUE_NAME_BYTES], second[LEAGUE_NAME_BYTES];
    r.Skip(2);
    ReadLeagueText(r, name, sizeof name);
    if (!ReadLeagueText(r, second, sizeof second)) {
        Refuse(1, len);
        return;
    }
    std::memcpy(m_Obj.SecondName, second, sizeof second);
    if (SIsNamePass(name))
        std::memcpy(m_Obj.LeagueName, name, sizeof name);
    else
        m_Obj.LeagueName[0] = 0;
    LeagueEvent("OnLeagueEnv.OnRefBaseInfo");
    LeagueEvent("OnLeagueEnv.OnRefTaskLs");
    LeagueEvent("OnLeagueEnv.OnRefBuildLs");
    if (SPlayerLeague* part = LocalLeague())
        part->RefreshTitle(true);
}

void SLeagueMgr::OnBaseInfo(const uint8_t* msg, uint32_t len)
{
    const uint32_t pairs = (len - 2) / 5;
    SRecordReader r(msg + 2, pairs * 5);
    for (uint32_t i = 0; i < pairs; ++i) {
        uint8_t index = 0;
        int32_t value = 0;
        r.ReadU8(index);
        r.ReadI32(value);
        if (index >= LEAGUE_BASE_NUM || m_Obj.BaseInfo[index] == value)
            continue;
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
    }
}

void SLeagueMgr::OnCompound(const uint8_t* msg, uint32_t len)
{
    const uint32_t pairs = (len - 2) / 5;
    SRecordReader r(msg + 2, pairs * 5);
    for (uint32_t i = 0; i < pairs; ++i) {
        uint8_t number = 0;
        int32_t result = 0;
        r.ReadU8(number);
        r.ReadI32(result);
        if (number >= LEAGUE_COMPOUND_NUM || m_Obj.Compound[number].Get(COMPOUND_CURRENT) == result)
            continue;
        m_Obj.Compound[number].Set(COMPOUND_CURRENT, result);
        LeagueEvent(number == 0 ? "OnLeagueEnv.OnRefBaseInfo" : "OnLeagueEnv.OnRefTax");
    }
}

namespace {

// A bulletin or declaration: stored and shown in the chat when it passes the filter, else cleared.
bool TakeLeagueNotice(const uint8_t* msg, uint32_t len, char* to, uint32_t msgNo)
{
    SRecordReader r(msg, len);
    char text[LEAGUE_TEXT_BYTES];
    r.Skip(2);
    if (!ReadLeagueText(r, text, sizeof text))
        return false;
    if (!SIsTextPass(text, 0)) {
        to[0] = 0;
        return true;
    }
    std::memcpy(to, text, sizeof text);
    SClientLogicWorld* w = SGetLogicWorld();
    const SStringRes* res = SGetStringRes();
    if (w && w->m_pClientChatMgr) {
        const char* const strings[7] = {to, "", "", "", "", "", ""};
        w->m_pClientChatMgr->ShowFormatMsg(res ? res->MsgStringId(msgNo) : 0, 2000, 4, strings);
    }
    return true;
}

}  // namespace

void SLeagueMgr::OnBulletin(const uint8_t* msg, uint32_t len)
{
    if (!TakeLeagueNotice(msg, len, m_Obj.Bulletin, BULLETIN_MSG)) {
        Refuse(4, len);
        return;
    }
    LeagueEvent("OnLeagueEnv.OnRefBulletin");
}

void SLeagueMgr::OnDeclaration(const uint8_t* msg, uint32_t len)
{
    if (!TakeLeagueNotice(msg, len, m_Obj.Declaration, DECLARATION_MSG)) {
        Refuse(5, len);
        return;
    }
    LeagueEvent("OnLeagueEnv.OnRefDeclaration");
}

void SLeagueMgr::OnLeagueName(const uint8_t* msg, uint32_t len)
{
    SRecordReader r(msg, len);
    char name[LEAGUE_NAME_BYTES];
    r.Skip(2);
    if (!ReadLeagueText(r, name, sizeof name)) {
        Refuse(6, len);
        return;
    }
    if (SIsNamePass(name))
        std::memcpy(m_Obj.LeagueName, name, sizeof name);
    else
        m_Obj.LeagueName[0] = 0;
    LeagueEvent("OnLeagueEnv.OnRefDeclaration");
}

void SLeagueMgr::OnPosNames(const uint8_t* msg, uint32_t len)
{
    SRecordReader r(msg, len);
    char names[LEAGUE_POSITION_NUM][LEAGUE_POSNAME_BYTES];
    r.Skip(2);
    for (auto& n : names)
        ReadLeagueText(r, n, sizeof n);
    if (!r.Ok()) {
        Refuse(7, len);
        return;
    }
    for (int i = 0; i < LEAGUE_POSITION_NUM; ++i)
        std::memcpy(m_Obj.Positions[i].Name, names[i], sizeof names[i]);
    LeagueEvent("OnLeagueEnv.OnRefDeclaration");
    if (SPlayerLeague* part = LocalLeague())
        part->RefreshTitle(true);
}

void SLeagueMgr::OnPosPower(const uint8_t* msg, uint32_t len)
{
    SRecordReader r(msg, len);
    uint8_t pos = 0;
    int32_t power = 0;
    r.Skip(2);
    r.ReadU8(pos);
    if (!r.ReadI32(power)) {
        Refuse(8, len);
        return;
    }
    if (pos >= LEAGUE_POSITION_NUM)
        return;
    m_Obj.Positions[pos].Power = power;
    if (SPlayerLeague* part = LocalLeague())
        part->SetPosPower(pos, power);
    LeagueEvent("OnLeagueEnv.OnRefPosPower", static_cast<int>(pos));
}

void SLeagueMgr::OnSkillUpLmt(const uint8_t* msg, uint32_t len)
{
    SRecordReader r(msg, len);
    uint32_t skill = 0;
    int32_t limit = 0;
    r.Skip(2);
    r.ReadU32(skill);
    if (!r.ReadI32(limit)) {
        Refuse(9, len);
        return;
    }
    m_Obj.SkillUpLmts[skill] = limit;
    LeagueEvent("OnLeagueEnv.OnSkillUpLvLmt", skill, limit);
}

void SLeagueMgr::OnApplyHandled(const uint8_t* msg, uint32_t len)
{
    SRecordReader r(msg, len);
    int32_t id = 0;
    uint8_t list = 0;
    r.Skip(2);
    r.ReadI32(id);
    if (!r.ReadU8(list)) {
        Refuse(13, len);
        return;
    }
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

void SLeagueMgr::OnOwnEvent(const uint8_t* msg, uint32_t len)
{
    SRecordReader r(msg, len);
    uint32_t kind = 0;
    int32_t value = 0;
    r.Skip(2);
    r.ReadU32(kind);
    if (!r.ReadI32(value)) {
        Refuse(14, len);
        return;
    }
    if (SPlayerLeague* part = LocalLeague())
        part->OnEvent(kind, value);
}

// ---- league tasks ----

void SLeagueMgr::OnTaskLs(const uint8_t* msg, uint32_t len)
{
    SRecordReader r(msg, len);
    uint8_t count = 0;
    r.Skip(2);
    r.ReadU8(count);
    const SLeagueTaskSet* table = SGetLeagueTaskTable();
    const bool ok = TakeLeagueList(r, count, 7, m_Obj.TaskLs, [table](SRecordReader& e, SLeagueTaskInfo& t) {
        uint16_t id = 0;
        uint8_t state = 0;
        uint32_t value = 0;
        e.ReadU16(id);
        e.ReadU8(state);
        e.ReadU32(value);
        t.TaskId = static_cast<int16_t>(id);
        t.State = state;
        t.Value = static_cast<int32_t>(value);
        PutLeagueText(t.TaskName, sizeof t.TaskName, table ? table->GetTaskName(t.TaskId) : "");
    });
    if (!ok) {
        Refuse(15, len);
        return;
    }
    LeagueEvent("OnLeagueEnv.OnRefTaskLs");
}

void SLeagueMgr::OnTaskOrder(const uint8_t* msg, uint32_t len)
{
    SRecordReader r(msg, len);
    uint16_t a = 0, b = 0;
    r.Skip(2);
    r.ReadU16(a);
    if (!r.ReadU16(b)) {
        Refuse(16, len);
        return;
    }
    auto& tasks = m_Obj.TaskLs;
    auto find = [&tasks](uint16_t id) {
        return std::find_if(tasks.begin(), tasks.end(),
                            [id](const SLeagueTaskInfo& t) { return t.TaskId == static_cast<int16_t>(id); });
    };
    const auto ia = find(a), ib = find(b);
    if (ia == tasks.end() || ib == tasks.end())
        return;
    std::iter_swap(ia, ib);
    LeagueEvent("OnLeagueEnv.OnRefTaskLs");
}

void SLeagueMgr::OnTaskValue(const uint8_t* msg, uint32_t len)
{
    SRecordReader r(msg, len);
    uint16_t id = 0, value = 0;
    r.Skip(2);
    r.ReadU16(id);
    if (!r.ReadU16(value)) {
        Refuse(17, len);
        return;
    }
    for (SLeagueTaskInfo& t : m_Obj.TaskLs)
        if (t.TaskId == static_cast<int16_t>(id)) {
            t.Value17 = static_cast<int16_t>(value);
            LeagueEvent("OnLeagueEnv.OnRefTaskLs");
            return;
        }
}

void SLeagueMgr::OnTaskState(const uint8_t* msg, uint32_t len)
{
    SRecordReader r(msg, len);
    uint16_t id = 0;
    uint8_t state = 0;
    r.Skip(2);
    r.ReadU16(id);
    if (!r.ReadU8(state)) {
        Refuse(18, len);
        return;
    }
    for (SLeagueTaskInfo& t : m_Obj.TaskLs)
        if (t.TaskId == static_cast<int16_t>(id)) {
            t.State = state;
            LeagueEvent("OnLeagueEnv.OnRefTaskLs");
            return;
        }
}

// ---- the player's own standing ----

void SLeagueMgr::OnOwnPosition(const uint8_t* msg, uint32_t len)
{
    if (len < 3) {
        Refuse(19, len);
        return;
    }
    if (SPlayerLeague* part = LocalLeague())
        part->SetPosition(msg[2]);
}

void SLeagueMgr::OnLeft(const uint8_t*, uint32_t)
{
    if (SPlayerLeague* part = LocalLeague())
        part->EnterLeague(0);
}

// ---- lists ----

void SLeagueMgr::OnSearchLs(const uint8_t* msg, uint32_t len)
{
    SRecordReader r(msg, len);
    uint8_t a = 0, b = 0, c = 0, count = 0;
    r.Skip(2);
    r.ReadU8(a);
    r.ReadU8(b);
    r.ReadU8(c);
    r.ReadU8(count);
    if (!TakeLeagueList(r, count, 38, m_Obj.SearchLs, [](SRecordReader& e, SLeagueSearchInfo& s) {
            uint16_t va = 0, vb = 0;
            ReadLeagueText(e, s.LeagueName, sizeof s.LeagueName);
            ReadLeagueText(e, s.SecondName, sizeof s.SecondName);
            e.ReadU16(va);
            e.ReadU16(vb);
            s.ValueA = static_cast<int16_t>(va);
            s.ValueB = static_cast<int16_t>(vb);
        })) {
        Refuse(23, len);
        return;
    }
    LeagueEvent("OnLeagueEnv.OnRefLeagueLs", static_cast<int>(a), static_cast<int>(b), static_cast<int>(c));
}

void SLeagueMgr::OnMemLs(const uint8_t* msg, uint32_t len)
{
    SRecordReader r(msg, len);
    uint8_t a = 0, b = 0, c = 0, count = 0;
    r.Skip(2);
    r.ReadU8(c);
    r.Skip(1);
    r.ReadU8(a);
    r.ReadU8(b);
    r.ReadU8(count);
    const uint32_t now = SUnixTimeStamp();
    if (!TakeLeagueList(r, count, 40, m_Obj.MemLs, [now](SRecordReader& e, SLeagueMemInfo& m) {
            uint16_t v17 = 0;
            uint8_t v19 = 0, v20 = 0;
            uint32_t v23 = 0, v27 = 0, last = 0;
            ReadLeagueText(e, m.Name, sizeof m.Name);
            e.ReadU16(v17);
            e.ReadU8(v19);
            e.ReadU8(v20);
            e.Skip(2);
            e.ReadU32(v23);
            e.ReadU32(v27);
            e.ReadU32(last);
            m.Val17 = v17;
            m.Val19 = v19;
            m.Val20 = v20;
            m.Val23 = static_cast<int32_t>(v23);
            m.Val27 = static_cast<int32_t>(v27);
            m.Online = last == 0;
            PutLeagueText(m.LastOnline, sizeof m.LastOnline, LastOnlineText(last, now));
        })) {
        Refuse(24, len);
        return;
    }
    LeagueEvent("OnLeagueEnv.OnRefMemLs", static_cast<int>(a), static_cast<int>(b), static_cast<int>(c));
}

void SLeagueMgr::OnCoreMemLs(const uint8_t* msg, uint32_t len)
{
    SRecordReader r(msg, len);
    uint8_t count = 0;
    r.Skip(2);
    r.ReadU8(count);
    if (!TakeLeagueList(r, count, 21, m_Obj.CoreMemLs, [](SRecordReader& e, SLeagueCoreMemInfo& m) {
            uint16_t v0 = 0;
            uint8_t v1 = 0, v2 = 0;
            ReadLeagueText(e, m.Name, sizeof m.Name);
            e.ReadU16(v0);
            e.ReadU8(v1);
            e.ReadU8(v2);
            m.Vals[0] = v0;
            m.Vals[1] = v1;
            m.Vals[2] = v2;
        })) {
        Refuse(25, len);
        return;
    }
    LeagueEvent("OnLeagueEnv.OnRefCoreMemLs");
}

void SLeagueMgr::OnQuitMemLs(const uint8_t* msg, uint32_t len)
{
    const auto read = ReadLeagueNoteEntry<SLeagueQuitMemInfo>;
    if (!TakePagedLeagueList(msg, len, 49, m_Obj.QuitMemLs, "OnLeagueEnv.OnRefQuitMemLs", read))
        Refuse(26, len);
}

void SLeagueMgr::OnStatisticLs(const uint8_t* msg, uint32_t len)
{
    const auto read = [](SRecordReader& e, SLeagueStatisticInfo& s) {
        ReadLeagueText(e, s.Name, sizeof s.Name);
        for (int32_t& v : s.Vals)
            e.ReadI32(v);
    };
    if (!TakePagedLeagueList(msg, len, 37, m_Obj.StatisticLs, "OnLeagueEnv.OnRefStatistic", read))
        Refuse(27, len);
}

void SLeagueMgr::OnCourseLs(const uint8_t* msg, uint32_t len)
{
    const auto read = [](SRecordReader& e, SLeagueCourseInfo& c) {
        uint32_t time = 0;
        e.ReadU32(time);
        ReadLeagueText(e, c.Text, sizeof c.Text);
        SDateTime dt{};
        SToDataTime(time, &dt);
        PutLeagueText(c.Time, sizeof c.Time,
                      SFormatText(SIdToString(COURSE_TIME_STRING), dt.Year, dt.Month, dt.Day, dt.Hour, dt.Minute));
    };
    if (!TakePagedLeagueList(msg, len, 64, m_Obj.CourseLs, "OnLeagueEnv.OnRefLgCourse", read))
        Refuse(28, len);
}

void SLeagueMgr::OnApplyInLs(const uint8_t* msg, uint32_t len)
{
    const auto read = [](SRecordReader& e, SLeagueApplyInInfo& m) {
        e.ReadU32(m.Id);
        ReadLeagueNoteEntry(e, m);
        e.Skip(6);
    };
    if (!TakePagedLeagueList(msg, len, 59, m_Obj.ApplyInLs, "OnLeagueEnv.OnRefApplyInLs", read))
        Refuse(29, len);
}

void SLeagueMgr::OnApplyLandLs(const uint8_t* msg, uint32_t len)
{
    const auto read = [](SRecordReader& e, SLeagueApplyLandInfo& m) {
        uint16_t v16 = 0, p = 0, q = 0;
        uint8_t v8 = 0;
        uint32_t va = 0, vb = 0;
        e.ReadU32(m.Id);
        ReadLeagueText(e, m.Name, sizeof m.Name);
        e.ReadU16(v16);
        e.ReadU8(v8);
        e.ReadU32(va);
        e.ReadU32(vb);
        e.ReadU16(p);
        e.ReadU16(q);
        m.Val16 = v16;
        m.Val8 = v8;
        m.ValA = static_cast<int32_t>(va);
        m.ValB = static_cast<int32_t>(vb);
        const std::string text = q != 0 ? SFormatText(SIdToString(LAND_APPLY_PAIR_STRING), q, p)
                                        : SFormatText(SIdToString(LAND_APPLY_STRING), p);
        PutLeagueText(m.Text, sizeof m.Text, text);
    };
    if (!TakePagedLeagueList(msg, len, 36, m_Obj.ApplyLandLs, "OnLeagueEnv.OnRefApplyLandLs", read))
        Refuse(30, len);
}

void SLeagueMgr::OnLandAppPlyLs(const uint8_t* msg, uint32_t len)
{
    SRecordReader r(msg, len);
    int32_t land = 0;
    uint8_t count = 0;
    r.Skip(2);
    r.ReadI32(land);
    r.ReadU8(count);
    if (!TakeLeagueList(r, count, 17, m_Obj.LandAppPlyLs, [](SRecordReader& e, SLeagueLandAppPlyInfo& m) {
            ReadLeagueText(e, m.Name, sizeof m.Name);
        })) {
        Refuse(31, len);
        return;
    }
    LeagueEvent("OnLeagueEnv.OnOpenApplyLand", land);
}
