// The team module.
#include "client/logic/social/team_mgr.h"

#include <cstdio>
#include <iterator>
#include <vector>

#include <lua.hpp>

#include "base/ef_stat.h"
#include "base/time_trigger.h"
#include "client/core/client_core.h"
#include "client/core/logic_random.h"
#include "client/core/logic_world.h"
#include "client/core/string_res.h"
#include "client/core/text_format.h"
#include "client/logic/item/item.h"
#include "client/logic/map/logic_map.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/player/local/player.h"
#include "client/logic/social/chat_mgr.h"
#include "client/logic/social/social_event.h"
#include "script/script_call.h"
#include "script/script_env.h"

namespace {

const int32_t kTeamStatCall = 1;

uint32_t TeamU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

SSCRIPTOBJARG MemberArg(const SClientTeamMemberInfo& m)
{
    return SSCRIPTOBJARG{const_cast<SClientTeamMemberInfo*>(&m), "SClientTeamMemberInfo"};
}

// Calls path with the given leading arguments and then a table of user objects of `type`: items[i]
// at index i + 1, from items[first] on (a table whose index 1 may stay empty).
template <class T, class... A>
void TeamCallWithTable(const char* path, const char* type, std::vector<T>& items, size_t first, const A&... args)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    SEFStatTimer timer(kTeamStatCall);
    SScriptCallHelper call(env, path, 0);
    if (!call.IsFound() || !call.PushArg(args...))
        return;
    lua_State* L = env->GetLuaState();
    lua_newtable(L);
    for (size_t i = first; i < items.size(); ++i) {
        if (!env->PushObject(SSCRIPTOBJARG{&items[i], type}))
            lua_pushnil(L);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    call.Call();
}

// The entries of a searched team's list from `at` on, at most `most`: the (last) captain's entry
// at index 0, the others from 1 in message order. `read` fills an entry and tells whether it is
// the captain's. *first is 0 with a captain, 1 when index 0 stays empty.
template <class T, class Read>
std::vector<T> CaptainFirst(const uint8_t* msg, uint32_t len, uint32_t at, uint32_t size, uint32_t most, Read read,
                            size_t* first)
{
    std::vector<T> rets(1);
    *first = 1;
    for (uint32_t n = 0; at + size <= len && n < most; at += size, ++n) {
        T r;
        if (read(msg + at, r)) {
            rets[0] = r;
            *first = 0;
        } else {
            rets.push_back(r);
        }
    }
    return rets;
}

SNpc* MemberNpc(uint32_t playerId)
{
    SNpcSet* npcs = SNpcSet::GetInstance();
    return npcs ? npcs->FindPlayerNpc(playerId) : nullptr;
}

// The line of a map: the copy of a world map the server put the player in (the instance id of
// its enter-map message); 0 on an instance map and without a map.
int32_t MapLineOf(const SLMap* map)
{
    return map && !map->IsInstance() ? map->GetInstanceId() : 0;
}

// The map template id of the character's map (0 without one) and that map's line.
void TakeCharacterValues(SClientTeamMemberInfo& m, const SNpc& npc)
{
    m.Level = npc.GetLevel();
    m.LifePercent = npc.GetLifePercent();
    m.ManaPercent = npc.GetManaPercent();
    m.MapId = npc.GetMapTemplateId();
    m.MapLine = MapLineOf(SGetLMap(npc.GetMapIndex()));
    m.PosX = npc.GetPos().x;
    m.PosY = npc.GetPos().y;
    m.PosZ = npc.GetPos().z;
}

}  // namespace

const SClientTeamMgr::Handler SClientTeamMgr::s_Handlers[SUB_ID_COUNT] = {
    &SClientTeamMgr::OnMemberJoined, &SClientTeamMgr::OnSelfJoined,   &SClientTeamMgr::OnMemberState,
    &SClientTeamMgr::OnTeamGamble,   &SClientTeamMgr::OnTeamItem,     &SClientTeamMgr::OnGroupChanged,
    &SClientTeamMgr::OnInfoEdited,   &SClientTeamMgr::OnTeamSearch,   &SClientTeamMgr::OnDetailSearch,
    &SClientTeamMgr::OnPlayerSearch, &SClientTeamMgr::OnMemberList,   &SClientTeamMgr::OnSpecialSearch,
};

bool SClientTeamMgr::Init()
{
    m_Role = 0;
    m_BigTeam = 0;
    m_TeamParamA = 0;
    m_AvgLevel = 0;
    m_TeamParamB = 2;
    m_MemberItr = m_Members.end();
    IScriptEnv* env = SGetClientScriptEnv();
    if (env && (!env->PushObject(SSCRIPTOBJARG{this, "SClientTeamMgr"}) || !env->SetByPath("TeamMgr")))
        return false;
    // A world without a core's scheduler starts all the same; members then follow the messages only.
    SRegTimeTrigger(STTL_3FPS, &TimeTrigger3FPSInvoker, this);
    return true;
}

uint32_t SClientTeamMgr::GetMemUsed(std::ostringstream& out)
{
    out << "SClientTeamMgr:" << sizeof(*this) << "\n";
    return sizeof(*this);
}

void SClientTeamMgr::OnExit()
{
    m_Members.clear();
    m_MemberItr = m_Members.end();
    m_Role = 0;
    m_BigTeam = 0;
    if (SPlayer* p = SGetLocalPlayer())
        p->SetActAccPercent(0);
}

void SClientTeamMgr::ProcessSvrMsg(const uint8_t* data, uint32_t length)
{
    if (!data || length < 2 || data[1] >= SUB_ID_COUNT)
        return;
    if (const Handler h = s_Handlers[data[1]])
        (this->*h)(data, length);
}

SClientTeamMemberInfo* SClientTeamMgr::FindMember(uint32_t playerId)
{
    const auto it = m_Members.find(playerId);
    return it == m_Members.end() ? nullptr : &it->second;
}

int32_t SClientTeamMgr::OwnGroup() const
{
    const SPlayer* p = SGetLocalPlayer();
    if (!p || p->GetTeamId() == 0)
        return 0;
    const auto it = m_Members.find(p->GetID());
    return it == m_Members.end() ? 0 : it->second.GroupId;
}

int32_t SClientTeamMgr::MarkEffect(int32_t markIdx)
{
    static const int32_t kEffects[6] = {0, 340, 337, 341, 338, 339};
    return markIdx >= 0 && markIdx <= 5 ? kEffects[markIdx] : 0;
}

int32_t SClientTeamMgr::GetMemberNpcByIdx(int32_t n, int32_t* templateId, int32_t* index)
{
    int32_t tmpl = 0;
    int32_t idx = -1;
    int32_t found = 0;
    if (n >= 0 && static_cast<size_t>(n) < m_Members.size()) {
        auto it = m_Members.begin();
        std::advance(it, n);
        if (const SNpc* npc = MemberNpc(it->first)) {
            tmpl = npc->GetTemplateId();
            idx = npc->GetIndex();
        } else {
            tmpl = it->second.Sex + 2 * it->second.Prof + 1;
        }
        found = 1;
    }
    if (templateId)
        *templateId = tmpl;
    if (index)
        *index = idx;
    return found;
}

void SClientTeamMgr::OnMembCome(SNpc* npc)
{
    if (!npc || npc->GetType() != NPC_TYPE_PLAYER || npc->GetPlayerId() == 0)
        return;
    const SClientTeamMemberInfo* m = FindMember(npc->GetPlayerId());
    if (!m)
        return;
    if (const int32_t ef = MarkEffect(m->MarkIdx))
        npc->GetRepresent().AddBodyEF(ef, 1, 1);
    SRaiseSocialEvent("OnTeamEvent.OnMembCome", npc->GetPlayerId(), 0, 0);
}

void SClientTeamMgr::OnMembLeave(SNpc* npc)
{
    if (npc)
        SRaiseSocialEvent("OnTeamEvent.OnMembLeave", npc->GetPlayerId());
}

void SClientTeamMgr::OnMembMove(SNpc* npc)
{
    if (npc)
        SRaiseSocialEvent("OnTeamEvent.OnMembMove", npc->GetPlayerId(), 0, 0);
}

void SClientTeamMgr::TimeTrigger3FPSInvoker(void* self) { static_cast<SClientTeamMgr*>(self)->Refresh(); }

void SClientTeamMgr::Refresh()
{
    if (!SGetLocalPlayer())
        return;
    for (auto& kv : m_Members) {
        const SNpc* npc = MemberNpc(kv.first);
        if (!npc)
            continue;
        TakeCharacterValues(kv.second, *npc);
        UpdateSteps(kv.second);
    }
}

// ---- steps ----

void SClientTeamMgr::Recompute()
{
    int64_t sum = 0;
    int32_t minLevel = 0x7FFFFFFF;
    for (const auto& kv : m_Members) {
        sum += kv.second.Level;
        if (kv.second.Level < minLevel)
            minLevel = kv.second.Level;
    }
    m_MinLevel = minLevel;
    m_AvgLevel = sum == 0 ? 0 : static_cast<int32_t>(sum / static_cast<int64_t>(m_Members.size()));
}

void SClientTeamMgr::AddSteps(const SClientTeamMemberInfo& m, int32_t kind)
{
    Recompute();
    const SPlayer* p = SGetLocalPlayer();
    if (!p)
        return;
    if (m.PlayerId != p->GetID() && m.GroupId == OwnGroup())
        SRaiseSocialEvent("OnTeamEvent.OnAddMember", MemberArg(m));
    if (const int32_t ef = MarkEffect(m.MarkIdx))
        if (SNpc* npc = MemberNpc(m.PlayerId))
            npc->GetRepresent().AddBodyEF(ef, 1, 1);
    if (m_BigTeam)
        SRaiseSocialEvent("OnTeamEvent.OnBigTeamAddMember", MemberArg(m));
    if (kind == 2) {
        const SStringRes* res = SGetStringRes();
        const char* fmt = res ? res->TeamText(21) : "";
        // The notice text comes from data: fill it by type, never as a printf format.
        std::string text = SFormatText(fmt && *fmt ? fmt : "%s", m.Name);
        if (text.size() > 255)
            text.resize(255);
        SSysMessage(text.c_str(), 28, 9, 0);
    }
}

void SClientTeamMgr::UpdateSteps(const SClientTeamMemberInfo& m)
{
    const SPlayer* p = SGetLocalPlayer();
    if (!p)
        return;
    if (m.PlayerId == p->GetID() && (m.Flags & 1))
        FollowCaptainLine();
    if (m.GroupId == OwnGroup())
        SRaiseSocialEvent("OnTeamEvent.OnUpdateMember", MemberArg(m));
    if (m_BigTeam)
        SRaiseSocialEvent("OnTeamEvent.OnBigTeamUpdateMember", MemberArg(m));
}

void SClientTeamMgr::FollowCaptainLine()
{
    SPlayer* p = SGetLocalPlayer();
    const SLMap* map = p ? p->GetMap() : nullptr;
    if (!map || m_Role == ROLE_CAPTAIN)
        return;
    for (const auto& kv : m_Members) {
        const SClientTeamMemberInfo& cap = kv.second;
        if (cap.Role != ROLE_CAPTAIN)
            continue;
        if ((cap.Flags & 1) && cap.MapId != 0 && cap.MapId == map->GetTemplateID() && cap.MapLine != 0 &&
            cap.MapLine != MapLineOf(map))
            p->ChgMapChnl(static_cast<uint32_t>(cap.MapLine));
        return;
    }
}

void SClientTeamMgr::GroupChangeSteps(const SClientTeamMemberInfo& m, int32_t oldGroup)
{
    SRaiseSocialEvent("OnTeamEvent.OnMembChgGroup", oldGroup, MemberArg(m));
    const SPlayer* p = SGetLocalPlayer();
    const int32_t own = OwnGroup();
    if (!p || m.PlayerId != p->GetID()) {
        if (oldGroup == own)
            SRaiseSocialEvent("OnTeamEvent.OnDelMember", MemberArg(m), -1);
        if (m.GroupId == own)
            SRaiseSocialEvent("OnTeamEvent.OnAddMember", MemberArg(m));
        return;
    }
    for (const auto& kv : m_Members)
        if (kv.first != m.PlayerId && kv.second.GroupId == oldGroup)
            SRaiseSocialEvent("OnTeamEvent.OnDelMember", MemberArg(kv.second), -1);
    for (const auto& kv : m_Members)
        if (kv.first != m.PlayerId && kv.second.GroupId == m.GroupId)
            SRaiseSocialEvent("OnTeamEvent.OnAddMember", MemberArg(kv.second));
}

void SClientTeamMgr::JoinSteps()
{
    SClientLogicWorld* w = SGetLogicWorld();
    if (w && w->m_pClientChatMgr)
        w->m_pClientChatMgr->AddTeamChannel();
    const SStringRes* res = SGetStringRes();
    SSysMessageId(res ? res->TeamStringId(27) : 0, 27, 9, 0);
    const SPlayer* p = SGetLocalPlayer();
    SRaiseSocialEvent("OnTeamEvent.OnJoin", static_cast<uint32_t>(p ? p->GetTeamId() : 0));
}

// ---- server messages ----

namespace {

SClientTeamMemberInfo MemberFromEntry(const uint8_t* e)
{
    SClientTeamMemberInfo m;
    m.PlayerId = TeamU32(e);
    m.Prof = e[4];
    m.Sex = e[5] >> 4;
    m.Role = e[5] & 0x0F;
    m.Attr = e[6];
    m.GroupId = e[7];
    m.MarkIdx = e[8];
    SCopySocialText(m.Name, e + 9, 17);
    return m;
}

}  // namespace

void SClientTeamMgr::OnMemberJoined(const uint8_t* msg, uint32_t len)
{
    if (len < 2 + MEMBER_ENTRY)
        return;
    const SClientTeamMemberInfo m = MemberFromEntry(msg + 2);
    m_Members[m.PlayerId] = m;
    AddSteps(m_Members[m.PlayerId], 2);
}

void SClientTeamMgr::OnSelfJoined(const uint8_t* msg, uint32_t len)
{
    SPlayer* p = SGetLocalPlayer();
    const SNpc* npc = p ? p->GetNpc() : nullptr;
    if (len < 10 || !npc)
        return;
    p->SetActAccPercent(static_cast<int32_t>(TeamU32(msg + 2)));
    m_Role = msg[6] & 0x0F;
    m_BigTeam = msg[6] >> 4;
    m_TeamParamA = msg[7] >> 4;
    m_TeamParamB = msg[7] & 0x0F;

    SClientTeamMemberInfo own;
    own.PlayerId = p->GetID();
    own.Prof = npc->GetProfession();
    own.Sex = npc->GetSex();
    std::snprintf(own.Name, sizeof own.Name, "%s", p->GetName());
    own.Role = m_Role;
    TakeCharacterValues(own, *npc);
    own.Flags = p->GetInstanceChoicer().GetCurGroup() != 0 ? 1 : 0;
    own.GroupId = msg[8];
    m_Members[own.PlayerId] = own;
    AddSteps(m_Members[own.PlayerId], 1);

    for (uint32_t at = 10; at + MEMBER_ENTRY <= len; at += MEMBER_ENTRY) {
        const SClientTeamMemberInfo m = MemberFromEntry(msg + at);
        m_Members[m.PlayerId] = m;
        AddSteps(m_Members[m.PlayerId], 1);
    }
    JoinSteps();
}

void SClientTeamMgr::OnMemberState(const uint8_t* msg, uint32_t len)
{
    const SPlayer* p = SGetLocalPlayer();
    if (len < 37 || !p || !p->GetMap())
        return;
    SClientTeamMemberInfo* m = FindMember(TeamU32(msg + 2));
    if (!m)
        return;
    m->Level = msg[6];
    m->LifePercent = msg[7];
    m->ManaPercent = msg[8];
    m->MapId = msg[9];
    m->MapLine = msg[10];
    m->PosX = static_cast<int32_t>(TeamU32(msg + 11));
    m->PosY = static_cast<int32_t>(TeamU32(msg + 15));
    m->PosZ = static_cast<int32_t>(TeamU32(msg + 19));
    m->Param2 = static_cast<int32_t>(TeamU32(msg + 23));
    m->Flags = msg[27];
    m->State = msg[28];
    m->Param0 = static_cast<int32_t>(TeamU32(msg + 29));
    m->Param1 = static_cast<int32_t>(TeamU32(msg + 33));
    // A character the client has on its map knows better than the server's last report.
    if (const SNpc* npc = MemberNpc(m->PlayerId))
        if (npc->GetMapIndex() >= 0)
            TakeCharacterValues(*m, *npc);
    UpdateSteps(*m);
}

void SClientTeamMgr::RaiseItemEvent(const char* path, const uint8_t* msg, uint32_t len)
{
    // The item id, then a whole item record whose template id stands at its offset 2.
    if (len < 6 + 9)
        return;
    SItem item;
    if (!item.Init(-1, TeamU32(msg + 2), SItemTemplateIdFromWire(msg + 6 + 2), 1))
        return;
    if (item.ReadSyncData(msg + 6, len - 6) == 0)
        return;
    SRaiseSocialEvent(path, SSCRIPTOBJARG{&item, "SItem"});
    item.Release();
}

void SClientTeamMgr::OnTeamGamble(const uint8_t* msg, uint32_t len) { RaiseItemEvent("OnTeamEvent.OnTeamGamble", msg, len); }

void SClientTeamMgr::OnTeamItem(const uint8_t* msg, uint32_t len)
{
    RaiseItemEvent("OnTeamEvent.OnTeamItemEvent", msg, len);
}

void SClientTeamMgr::OnGroupChanged(const uint8_t* msg, uint32_t len)
{
    if (len < 7)
        return;
    SClientTeamMemberInfo* m = FindMember(TeamU32(msg + 2));
    if (!m)
        return;
    const int32_t old = m->GroupId;
    m->GroupId = msg[6];
    GroupChangeSteps(*m, old);
}

void SClientTeamMgr::OnInfoEdited(const uint8_t* msg, uint32_t len)
{
    if (len < 75)
        return;
    char text[65];
    SCopySocialText(text, msg + 8, 64);
    SRaiseSocialEvent("OnTeamEvent.OnInfoEdited", static_cast<int>(static_cast<int8_t>(msg[2])), TeamU32(msg + 3),
             static_cast<int>(msg[7]), static_cast<const char*>(text), static_cast<int>(msg[72]),
             static_cast<int>(msg[73]), static_cast<int>(msg[74]));
}

void SClientTeamMgr::OnTeamSearch(const uint8_t* msg, uint32_t len)
{
    if (len < 3)
        return;
    std::vector<SClientTeamSearchRet> rets;
    for (uint32_t at = 3; at + 78 <= len && rets.size() < 32; at += 78) {
        const uint8_t* e = msg + at;
        SClientTeamSearchRet r;
        r.A = static_cast<int8_t>(e[0]);
        r.B = TeamU32(e + 1);
        r.C = e[5];
        SCopySocialText(r.Text, e + 6, 64);
        r.D = e[70];
        r.E = e[71];
        r.F = e[72];
        r.TeamKey = TeamU32(e + 73);
        r.G = e[77];
        rets.push_back(r);
    }
    TeamCallWithTable("OnTeamEvent.OnSearchRet", "SClientTeamSearchRet", rets, 0, static_cast<int>(msg[2] & 0x0F),
                      static_cast<int>(msg[2] >> 4));
}

void SClientTeamMgr::OnDetailSearch(const uint8_t* msg, uint32_t len)
{
    if (len < 71)
        return;
    size_t first = 1;
    auto rets = CaptainFirst<SClientTeamSearchDetailRet>(
        msg, len, 71, 19, 30,
        [](const uint8_t* e, SClientTeamSearchDetailRet& r) {
            SCopySocialText(r.Name, e, 17);
            r.Value = e[17];
            r.High = e[18] >> 4;
            r.Captain = (e[18] & 0x0F) == ROLE_CAPTAIN;
            return r.Captain != 0;
        },
        &first);
    TeamCallWithTable("OnTeamEvent.OnSearchDetailRet", "SClientTeamSearchDetailRet", rets, first,
                      static_cast<int>(msg[70]));
}

void SClientTeamMgr::OnPlayerSearch(const uint8_t* msg, uint32_t len)
{
    if (len < 3)
        return;
    std::vector<SClientPlayerSearchRet> rets;
    for (uint32_t at = 3; at + 40 <= len && rets.size() < 10; at += 40) {
        const uint8_t* e = msg + at;
        SClientPlayerSearchRet r;
        SCopySocialText(r.Name, e, 17);
        r.A = e[17];
        r.B = e[18];
        SCopySocialText(r.Name2, e + 19, 17);
        r.C = TeamU32(e + 36);
        rets.push_back(r);
    }
    TeamCallWithTable("OnTeamEvent.OnSearchPlayerRet", "SClientPlayerSearchRet", rets, 0,
                      static_cast<int>(msg[2] & 0x0F), static_cast<int>(msg[2] >> 4));
}

void SClientTeamMgr::OnMemberList(const uint8_t* msg, uint32_t len)
{
    if (len < 7)
        return;
    size_t first = 1;
    auto rets = CaptainFirst<SClientTeamSearchMemInfoRet>(
        msg, len, 7, 5, 30,
        [](const uint8_t* e, SClientTeamSearchMemInfoRet& r) {
            r.PlayerId = TeamU32(e);
            r.Captain = e[4] == ROLE_CAPTAIN;
            return r.Captain != 0;
        },
        &first);
    TeamCallWithTable("OnTeamEvent.OnSearchTeamMemInfo", "SClientTeamSearchMemInfoRet", rets, first);
}

void SClientTeamMgr::OnSpecialSearch(const uint8_t* msg, uint32_t len)
{
    if (len < 3)
        return;
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    SEFStatTimer timer(kTeamStatCall);
    SScriptCallHelper call(env, "OnTaskEvent.OnSpcTeamSearchRet", 0);
    if (!call.IsFound())
        return;
    lua_State* L = env->GetLuaState();
    lua_newtable(L);
    // Only the entries the record holds: a count beyond its length is cut short.
    const uint32_t count = msg[2];
    int i = 0;
    for (uint32_t at = 3; at + 91 <= len && static_cast<uint32_t>(i) < count; at += 91) {
        const uint8_t* e = msg + at;
        char capName[18];
        char teamName[65];
        SCopySocialText(capName, e + 4, 17);
        SCopySocialText(teamName, e + 21, 64);
        lua_newtable(L);
        lua_pushnumber(L, TeamU32(e));
        lua_setfield(L, -2, "TeamId");
        lua_pushstring(L, capName);
        lua_setfield(L, -2, "CapName");
        lua_pushstring(L, teamName);
        lua_setfield(L, -2, "TeamName");
        lua_pushnumber(L, e[85]);
        lua_setfield(L, -2, "CapLv");
        lua_pushnumber(L, e[86]);
        lua_setfield(L, -2, "MembCnt");
        lua_pushnumber(L, TeamU32(e + 87));
        lua_setfield(L, -2, "CapFloor");
        lua_rawseti(L, -2, ++i);
    }
    call.Call();
}
