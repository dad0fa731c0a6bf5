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
#include "client/logic/player_local/player.h"
#include "client/logic/social/chat_mgr.h"
#include "client/logic/social/social_event.h"
#include "script/script_call.h"
#include "script/script_env.h"

namespace {

const int32_t kTeamStatCall = 1;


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

// The entries of a searched team's list, at most `most`: the (last) captain's entry at index 0,
// the others from 1 in record order. `read` fills an entry and tells whether it is the captain's.
// *first is 0 with a captain, 1 when index 0 stays empty.
template <class T, class Read>
std::vector<T> CaptainFirst(const SRecordValues& v, const char* list, uint32_t most, Read read, size_t* first)
{
    std::vector<T> rets(1);
    *first = 1;
    uint32_t n = 0;
    v.ForEach(list, [&](const SRecordValues& e) {
        if (n++ >= most)
            return;
        T r;
        if (read(e, r)) {
            rets[0] = r;
            *first = 0;
        } else {
            rets.push_back(r);
        }
    });
    return rets;
}

SNpc* MemberNpc(uint32_t playerId)
{
    SNpcSet* npcs = SNpcSet::Instance();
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

// The team records after the category and sub-id bytes. Lists run to the record's end in whole
// entries; a cut last entry is not read.
using namespace SRecordFields;
constexpr SRecordField kMemberFields[] = {U32("id"),    U8("prof"), U8("sexRole"), U8("attr"),
                                          U8("group"),  U8("mark"), Name("name", 17)};
constexpr SRecordLayout kMember = SRecordLayoutOf(0, kMemberFields);
constexpr SRecordField kSelfJoined[] = {U32("accPercent"), U8("roleBig"), U8("params"), U8("group"), Skip(1),
                                        List("members", kMember, SRecordListCount::Whole)};
constexpr SRecordField kMemberState[] = {U32("id"),   U8("level"), U8("life"),  U8("mana"),  U8("map"),
                                         U8("line"),  I32("x"),    I32("y"),    I32("z"),    I32("param2"),
                                         U8("flags"), U8("state"), I32("param0"), I32("param1")};
// The item id, then an item record (read by the item) whose template id stands at its offset 2.
constexpr SRecordField kTeamItem[] = {U32("item"), Bytes("head", 9), Rest("more")};
constexpr SRecordField kGroupChanged[] = {U32("id"), U8("group")};
constexpr SRecordField kInfoEdited[] = {U8("a"), U32("b"), U8("c"), Name("text", 64), U8("d"), U8("e"), U8("f")};
constexpr SRecordField kSearchEntryFields[] = {U8("a"), U32("b"), U8("c"),   Name("text", 64), U8("d"),
                                               U8("e"), U8("f"),  U32("key"), U8("g")};
constexpr SRecordLayout kSearchEntry = SRecordLayoutOf(0, kSearchEntryFields);
constexpr SRecordField kTeamSearch[] = {U8("ab"), List("entries", kSearchEntry, SRecordListCount::Whole)};
constexpr SRecordField kDetailEntryFields[] = {Name("name", 17), U8("value"), U8("highRole")};
constexpr SRecordLayout kDetailEntry = SRecordLayoutOf(0, kDetailEntryFields);
constexpr SRecordField kDetailSearch[] = {Skip(68), U8("value"),
                                          List("entries", kDetailEntry, SRecordListCount::Whole)};
constexpr SRecordField kPlayerEntryFields[] = {Name("name", 17), U8("a"), U8("b"), Name("name2", 17), U32("c")};
constexpr SRecordLayout kPlayerEntry = SRecordLayoutOf(0, kPlayerEntryFields);
constexpr SRecordField kPlayerSearch[] = {U8("ab"), List("entries", kPlayerEntry, SRecordListCount::Whole)};
constexpr SRecordField kMemInfoFields[] = {U32("id"), U8("role")};
constexpr SRecordLayout kMemInfo = SRecordLayoutOf(0, kMemInfoFields);
constexpr SRecordField kMemberList[] = {Skip(5), List("entries", kMemInfo, SRecordListCount::Whole)};
constexpr SRecordField kSpecialEntryFields[] = {U32("team"), Name("capName", 17), Name("teamName", 64),
                                                U8("capLv"), U8("members"),     U32("capFloor")};
constexpr SRecordLayout kSpecialEntry = SRecordLayoutOf(0, kSpecialEntryFields);
// Only the entries the record holds: a count beyond its length is cut short.
constexpr SRecordField kSpecialSearch[] = {U8("count"),
                                           List("entries", kSpecialEntry, SRecordListCount::WhileInside, 0)};
constexpr SRecordLayout kTeamLayouts[] = {
    SRecordLayoutOf(0, kMemberFields),  SRecordLayoutOf(1, kSelfJoined),   SRecordLayoutOf(2, kMemberState),
    SRecordLayoutOf(3, kTeamItem),      SRecordLayoutOf(4, kTeamItem),     SRecordLayoutOf(5, kGroupChanged),
    SRecordLayoutOf(6, kInfoEdited),    SRecordLayoutOf(7, kTeamSearch),   SRecordLayoutOf(8, kDetailSearch),
    SRecordLayoutOf(9, kPlayerSearch),  SRecordLayoutOf(10, kMemberList),  SRecordLayoutOf(11, kSpecialSearch),
};
constexpr SRecordSchema kTeamSchema = SRecordSchemaOf("Team", true, kTeamLayouts);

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

const SRecordSchema* SClientTeamMgr::GetRecordSchema() const { return &kTeamSchema; }

void SClientTeamMgr::ProcessRecord(const SRecordValues& v)
{
    if (v.GetSubId() < SUB_ID_COUNT)
        if (const Handler h = s_Handlers[v.GetSubId()])
            (this->*h)(v);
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

SClientTeamMemberInfo MemberFromEntry(const SRecordValues& e)
{
    SClientTeamMemberInfo m;
    m.PlayerId = e.U("id");
    m.Prof = e.I("prof");
    m.Sex = e.I("sexRole") >> 4;
    m.Role = e.I("sexRole") & 0x0F;
    m.Attr = e.I("attr");
    m.GroupId = e.I("group");
    m.MarkIdx = e.I("mark");
    std::snprintf(m.Name, sizeof m.Name, "%s", e.Str("name").c_str());
    return m;
}

// A text of a name field into a buffer of `n` bytes.
void CopyText(char* to, size_t n, const std::string& text) { std::snprintf(to, n, "%s", text.c_str()); }

}  // namespace

void SClientTeamMgr::OnMemberJoined(const SRecordValues& v)
{
    const SClientTeamMemberInfo m = MemberFromEntry(v);
    m_Members[m.PlayerId] = m;
    AddSteps(m_Members[m.PlayerId], 2);
}

void SClientTeamMgr::OnSelfJoined(const SRecordValues& v)
{
    SPlayer* p = SGetLocalPlayer();
    const SNpc* npc = p ? p->GetNpc() : nullptr;
    if (!npc)
        return;
    p->SetActAccPercent(static_cast<int32_t>(v.U("accPercent")));
    m_Role = v.I("roleBig") & 0x0F;
    m_BigTeam = v.I("roleBig") >> 4;
    m_TeamParamA = v.I("params") >> 4;
    m_TeamParamB = v.I("params") & 0x0F;

    SClientTeamMemberInfo own;
    own.PlayerId = p->GetID();
    own.Prof = npc->GetProfession();
    own.Sex = npc->GetSex();
    std::snprintf(own.Name, sizeof own.Name, "%s", p->GetName());
    own.Role = m_Role;
    TakeCharacterValues(own, *npc);
    own.Flags = p->GetInstanceChoicer().GetCurGroup() != 0 ? 1 : 0;
    own.GroupId = v.I("group");
    m_Members[own.PlayerId] = own;
    AddSteps(m_Members[own.PlayerId], 1);

    v.ForEach("members", [this](const SRecordValues& e) {
        const SClientTeamMemberInfo m = MemberFromEntry(e);
        m_Members[m.PlayerId] = m;
        AddSteps(m_Members[m.PlayerId], 1);
    });
    JoinSteps();
}

void SClientTeamMgr::OnMemberState(const SRecordValues& v)
{
    const SPlayer* p = SGetLocalPlayer();
    if (!p || !p->GetMap())
        return;
    SClientTeamMemberInfo* m = FindMember(v.U("id"));
    if (!m)
        return;
    m->Level = v.I("level");
    m->LifePercent = v.I("life");
    m->ManaPercent = v.I("mana");
    m->MapId = v.I("map");
    m->MapLine = v.I("line");
    m->PosX = v.I("x");
    m->PosY = v.I("y");
    m->PosZ = v.I("z");
    m->Param2 = v.I("param2");
    m->Flags = v.I("flags");
    m->State = v.I("state");
    m->Param0 = v.I("param0");
    m->Param1 = v.I("param1");
    // A character the client has on its map knows better than the server's last report.
    if (const SNpc* npc = MemberNpc(m->PlayerId))
        if (npc->GetMapIndex() >= 0)
            TakeCharacterValues(*m, *npc);
    UpdateSteps(*m);
}

void SClientTeamMgr::RaiseItemEvent(const char* path, const SRecordValues& v)
{
    // The item record runs from its head to the record's end.
    const SRecordArea head = v.Area("head");
    const SRecordArea record{head.data, head.size + v.Area("more").size};
    SItem item;
    if (!item.Init(-1, v.U("item"), SItemTemplateIdFromWire(head.data + 2), 1))
        return;
    if (item.ReadSyncData(record.data, record.size) == 0)
        return;
    SRaiseSocialEvent(path, SSCRIPTOBJARG{&item, "SItem"});
    item.Release();
}

void SClientTeamMgr::OnTeamGamble(const SRecordValues& v) { RaiseItemEvent("OnTeamEvent.OnTeamGamble", v); }

void SClientTeamMgr::OnTeamItem(const SRecordValues& v) { RaiseItemEvent("OnTeamEvent.OnTeamItemEvent", v); }

void SClientTeamMgr::OnGroupChanged(const SRecordValues& v)
{
    SClientTeamMemberInfo* m = FindMember(v.U("id"));
    if (!m)
        return;
    const int32_t old = m->GroupId;
    m->GroupId = v.I("group");
    GroupChangeSteps(*m, old);
}

void SClientTeamMgr::OnInfoEdited(const SRecordValues& v)
{
    const std::string text = v.Str("text");
    SRaiseSocialEvent("OnTeamEvent.OnInfoEdited", static_cast<int>(static_cast<int8_t>(v.U("a"))), v.U("b"),
                      v.I("c"), text.c_str(), v.I("d"), v.I("e"), v.I("f"));
}

void SClientTeamMgr::OnTeamSearch(const SRecordValues& v)
{
    std::vector<SClientTeamSearchRet> rets;
    v.ForEach("entries", [&rets](const SRecordValues& e) {
        if (rets.size() >= 32)
            return;
        SClientTeamSearchRet r;
        r.A = static_cast<int8_t>(e.U("a"));
        r.B = e.U("b");
        r.C = e.I("c");
        CopyText(r.Text, sizeof r.Text, e.Str("text"));
        r.D = e.I("d");
        r.E = e.I("e");
        r.F = e.I("f");
        r.TeamKey = e.U("key");
        r.G = e.I("g");
        rets.push_back(r);
    });
    const int ab = v.I("ab");
    TeamCallWithTable("OnTeamEvent.OnSearchRet", "SClientTeamSearchRet", rets, 0, ab & 0x0F, ab >> 4);
}

void SClientTeamMgr::OnDetailSearch(const SRecordValues& v)
{
    size_t first = 1;
    auto rets = CaptainFirst<SClientTeamSearchDetailRet>(
        v, "entries", 30,
        [](const SRecordValues& e, SClientTeamSearchDetailRet& r) {
            CopyText(r.Name, sizeof r.Name, e.Str("name"));
            r.Value = e.I("value");
            r.High = e.I("highRole") >> 4;
            r.Captain = (e.I("highRole") & 0x0F) == ROLE_CAPTAIN;
            return r.Captain != 0;
        },
        &first);
    TeamCallWithTable("OnTeamEvent.OnSearchDetailRet", "SClientTeamSearchDetailRet", rets, first, v.I("value"));
}

void SClientTeamMgr::OnPlayerSearch(const SRecordValues& v)
{
    std::vector<SClientPlayerSearchRet> rets;
    v.ForEach("entries", [&rets](const SRecordValues& e) {
        if (rets.size() >= 10)
            return;
        SClientPlayerSearchRet r;
        CopyText(r.Name, sizeof r.Name, e.Str("name"));
        r.A = e.I("a");
        r.B = e.I("b");
        CopyText(r.Name2, sizeof r.Name2, e.Str("name2"));
        r.C = e.U("c");
        rets.push_back(r);
    });
    const int ab = v.I("ab");
    TeamCallWithTable("OnTeamEvent.OnSearchPlayerRet", "SClientPlayerSearchRet", rets, 0, ab & 0x0F, ab >> 4);
}

void SClientTeamMgr::OnMemberList(const SRecordValues& v)
{
    size_t first = 1;
    auto rets = CaptainFirst<SClientTeamSearchMemInfoRet>(
        v, "entries", 30,
        [](const SRecordValues& e, SClientTeamSearchMemInfoRet& r) {
            r.PlayerId = e.U("id");
            r.Captain = e.I("role") == ROLE_CAPTAIN;
            return r.Captain != 0;
        },
        &first);
    TeamCallWithTable("OnTeamEvent.OnSearchTeamMemInfo", "SClientTeamSearchMemInfoRet", rets, first);
}

void SClientTeamMgr::OnSpecialSearch(const SRecordValues& v)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    SEFStatTimer timer(kTeamStatCall);
    SScriptCallHelper call(env, "OnTaskEvent.OnSpcTeamSearchRet", 0);
    if (!call.IsFound())
        return;
    lua_State* L = env->GetLuaState();
    lua_newtable(L);
    int i = 0;
    v.ForEach("entries", [L, &i](const SRecordValues& e) {
        lua_newtable(L);
        lua_pushnumber(L, e.U("team"));
        lua_setfield(L, -2, "TeamId");
        lua_pushstring(L, e.Str("capName").c_str());
        lua_setfield(L, -2, "CapName");
        lua_pushstring(L, e.Str("teamName").c_str());
        lua_setfield(L, -2, "TeamName");
        lua_pushnumber(L, e.U("capLv"));
        lua_setfield(L, -2, "CapLv");
        lua_pushnumber(L, e.U("members"));
        lua_setfield(L, -2, "MembCnt");
        lua_pushnumber(L, e.U("capFloor"));
        lua_setfield(L, -2, "CapFloor");
        lua_rawseti(L, -2, ++i);
    });
    call.Call();
}
