// The team module.
#include "client/logic/social/team_mgr.h"

#include <cstdio>
#include <iterator>
#include <sstream>
#include <vector>

#include <lua.hpp>

#include "base/ef_stat.h"
#include "base/time_trigger.h"
#include "client/core/client_core.h"
#include "client/core/logic_random.h"
#include "client/core/logic_world.h"
#include "client/core/login_records.h"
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

// Keeps the team's members in m_Members by player id and turns server records and characters seen
// on the map into script events. ProcessRecord picks a handler by sub-id; the handler reads the
// record through its layout struct, stores the result and then runs the step methods, which raise
// the events. A timer runs Refresh, which lays the values of characters present on the client over
// the server's reports. Steps compare groups through the own entry in m_Members, so data must be
// stored before they run. Search replies leave the members alone and go to scripts as tables.
const int32_t kTeamStatCall = 1;


// The script argument takes a non-const pointer, hence the cast. Callers pass an entry of
// m_Members, not a local copy, so the address outlives the call.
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
    // Checked before the table is built, so a missing script function costs no object pushes.
    if (!call.IsFound() || !call.PushArg(args...))
        return;
    lua_State* L = env->GetLuaState();
    lua_newtable(L);
    // The index follows the position in items, not the count pushed: with first = 1 the first
    // object lands at index 2 and index 1 stays nil, which tells the script there is no captain.
    for (size_t i = first; i < items.size(); ++i) {
        // A failed push is replaced by nil, because lua_rawseti pops one value and would otherwise
        // take the wrong one off the stack.
        if (!env->PushObject(SSCRIPTOBJARG{&items[i], type}))
            lua_pushnil(L);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    call.Call();
}

// The entries of a searched team's list, at most `most`: the (last) captain's entry at index 0,
// the others from 1 in record order. `read` fills an entry and tells whether it is the captain's.
// *first is 0 with a captain, 1 when index 0 stays empty.
template <class T, class E, class Read>
std::vector<T> CaptainFirst(const SRecordList& list, uint32_t most, Read read, size_t* first)
{
    // Slot 0 is reserved before reading, since the captain may come anywhere in the record.
    // Entries X, captain C, Y give [C, X, Y] with *first 0; X and Y alone give [blank, X, Y] with
    // *first 1.
    std::vector<T> rets(1);
    *first = 1;
    uint32_t n = 0;
    list.Each<E>([&](const E& e) {
        // The limit counts entries read, the captain's included, so a captain beyond the limit is
        // not found.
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

// Null when the player's character is not in the client's NPC set; callers then fall back on the
// server's data or skip the member.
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
// One field list serves two places, the record of sub-id 0 and the member entries of the
// self-joined record, so a change here alters both.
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
constexpr SRecordField kTeamSearchEntryFields[] = {U8("a"), U32("b"), U8("c"),   Name("text", 64), U8("d"),
                                               U8("e"), U8("f"),  U32("key"), U8("g")};
constexpr SRecordLayout kTeamSearchEntry = SRecordLayoutOf(0, kTeamSearchEntryFields);
constexpr SRecordField kTeamSearch[] = {U8("ab"), List("entries", kTeamSearchEntry, SRecordListCount::Whole)};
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
// The first argument is the sub-id, which must agree with the position of the handler in
// s_Handlers. Sub-ids 3 and 4 share one layout because both carry an item.
constexpr SRecordLayout kTeamLayouts[] = {
    SRecordLayoutOf(0, kMemberFields),  SRecordLayoutOf(1, kSelfJoined),   SRecordLayoutOf(2, kMemberState),
    SRecordLayoutOf(3, kTeamItem),      SRecordLayoutOf(4, kTeamItem),     SRecordLayoutOf(5, kGroupChanged),
    SRecordLayoutOf(6, kInfoEdited),    SRecordLayoutOf(7, kTeamSearch),   SRecordLayoutOf(8, kDetailSearch),
    SRecordLayoutOf(9, kPlayerSearch),  SRecordLayoutOf(10, kMemberList),  SRecordLayoutOf(11, kSpecialSearch),
};
constexpr SRecordSchema kTeamSchema = SRecordSchemaOf("Team", true, kTeamLayouts);

// The layouts' structs.
struct TmMember {
    // In these structs the members follow the field list one for one, in its order: uint32_t for
    // U8 and U32, int32_t for I32, std::string for Name. A field added to the list needs its
    // member at the same place.
    static constexpr const auto& kFields = kMemberFields;
    uint32_t id, prof, sexRole, attr, group, mark;
    std::string name;
};
struct TmSelfJoined {
    static constexpr const auto& kFields = kSelfJoined;
    uint32_t accPercent, roleBig, params, group;
    // Holds the place of Skip(1), so that the members stay in step with the field list.
    SRecordSkip skipped;
    SRecordList members;
};
struct TmMemberState {
    static constexpr const auto& kFields = kMemberState;
    uint32_t id, level, life, mana, map, line;
    int32_t x, y, z, param2;
    uint32_t flags, state;
    int32_t param0, param1;
};
struct TmItem {
    static constexpr const auto& kFields = kTeamItem;
    uint32_t item;
    // head and more are neighbours in the record; RaiseItemEvent relies on that to join them.
    SRecordArea head, more;
};
struct TmGroupChanged {
    static constexpr const auto& kFields = kGroupChanged;
    uint32_t id, group;
};
struct TmInfoEdited {
    static constexpr const auto& kFields = kInfoEdited;
    uint32_t a, b, c;
    std::string text;
    uint32_t d, e, f;
};
struct TmSearchEntry {
    static constexpr const auto& kFields = kTeamSearchEntryFields;
    uint32_t a, b, c;
    std::string text;
    uint32_t d, e, f, key, g;
};
struct TmSearch {
    static constexpr const auto& kFields = kTeamSearch;
    uint32_t ab;
    SRecordList entries;
};
struct TmDetailEntry {
    static constexpr const auto& kFields = kDetailEntryFields;
    std::string name;
    uint32_t value, highRole;
};
struct TmDetailSearch {
    static constexpr const auto& kFields = kDetailSearch;
    SRecordSkip skipped;
    uint32_t value;
    SRecordList entries;
};
struct TmPlayerEntry {
    static constexpr const auto& kFields = kPlayerEntryFields;
    std::string name;
    uint32_t a, b;
    std::string name2;
    uint32_t c;
};
struct TmPlayerSearch {
    static constexpr const auto& kFields = kPlayerSearch;
    uint32_t ab;
    SRecordList entries;
};
struct TmMemInfo {
    static constexpr const auto& kFields = kMemInfoFields;
    uint32_t id, role;
};
struct TmMemberList {
    static constexpr const auto& kFields = kMemberList;
    SRecordSkip skipped;
    SRecordList entries;
};
struct TmSpecialEntry {
    static constexpr const auto& kFields = kSpecialEntryFields;
    uint32_t team;
    std::string capName, teamName;
    uint32_t capLv, members, capFloor;
};
struct TmSpecialSearch {
    static constexpr const auto& kFields = kSpecialSearch;
    uint32_t count;
    SRecordList entries;
};

}  // namespace

// Indexed by sub-id, so the order is part of the protocol: position 5, for instance, must be the
// handler that reads the layout of sub-id 5.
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
    // The one value that does not start at 0; it holds until a self-joined record brings its own.
    m_TeamParamB = 2;
    m_MemberItr = m_Members.end();
    IScriptEnv* env = SGetClientScriptEnv();
    // A missing script environment is accepted, a failed registration is not.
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
    // Clearing the table invalidates the stored iterator, so it is reset along with it.
    m_MemberItr = m_Members.end();
    m_Role = 0;
    m_BigTeam = 0;
    // Takes back the percentage that OnSelfJoined gave the local player.
    if (SPlayer* p = SGetLocalPlayer())
        p->SetActAccPercent(0);
}

const SRecordSchema* SClientTeamMgr::GetRecordSchema() const { return &kTeamSchema; }

void SClientTeamMgr::ProcessRecord(const SRecordValues& v)
{
    // Sub-ids outside the table are dropped, which keeps the index in range.
    if (v.GetSubId() < SUB_ID_COUNT)
        if (const Handler h = s_Handlers[v.GetSubId()])
            (this->*h)(v);
}

// Looks up without inserting, unlike operator[], so a record about an unknown player creates no
// member.
SClientTeamMemberInfo* SClientTeamMgr::FindMember(uint32_t playerId)
{
    const auto it = m_Members.find(playerId);
    return it == m_Members.end() ? nullptr : &it->second;
}

// The local player's group as stored in m_Members. It gives 0 without a player, without a team, or
// before the own entry is in the table.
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
    // Index 0 and indexes out of range give 0, which callers take as no effect; index 2 gives 337.
    return markIdx >= 0 && markIdx <= 5 ? kEffects[markIdx] : 0;
}

// n is a 0-based position in the table's iteration order, not a player id. Both outputs are
// optional and are written even when n is out of range, as template 0 and index -1; the return
// value tells whether the member exists.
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
            // Without a character on the client the template is worked out from sex and
            // profession: Sex 1 and Prof 3 give 1 + 6 + 1 = 8. The index stays -1.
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
    // A member may have been marked while its character was absent, so the effect is put on when
    // the character appears.
    if (const int32_t ef = MarkEffect(m->MarkIdx))
        npc->GetRepresent().AddBodyEF(ef, 1, 1);
    SRaiseSocialEvent("OnTeamEvent.OnMembCome", npc->GetPlayerId(), 0, 0);
}

void SClientTeamMgr::OnMembLeave(SNpc* npc)
{
    // Raised without looking the player up in m_Members, unlike OnMembCome.
    if (npc)
        SRaiseSocialEvent("OnTeamEvent.OnMembLeave", npc->GetPlayerId());
}

void SClientTeamMgr::OnMembMove(SNpc* npc)
{
    if (npc)
        SRaiseSocialEvent("OnTeamEvent.OnMembMove", npc->GetPlayerId(), 0, 0);
}

// The trigger takes a plain function and a void pointer; Init passes the module itself as that
// pointer.
void SClientTeamMgr::TimeTrigger3FPSInvoker(void* self) { static_cast<SClientTeamMgr*>(self)->Refresh(); }

void SClientTeamMgr::Refresh()
{
    if (!SGetLocalPlayer())
        return;
    for (auto& kv : m_Members) {
        // Members whose character is absent keep what the server last reported and raise no update
        // here.
        const SNpc* npc = MemberNpc(kv.first);
        if (!npc)
            continue;
        TakeCharacterValues(kv.second, *npc);
        // Runs on each tick for each member present, whether or not a value changed, so the script
        // handlers are called often.
        UpdateSteps(kv.second);
    }
}

// ---- steps ----

void SClientTeamMgr::Recompute()
{
    // The sum is 64 bits wide so that adding 32-bit levels cannot overflow it.
    int64_t sum = 0;
    int32_t minLevel = 0x7FFFFFFF;
    for (const auto& kv : m_Members) {
        sum += kv.second.Level;
        if (kv.second.Level < minLevel)
            minLevel = kv.second.Level;
    }
    // With no members this stays at 0x7FFFFFFF, the starting value of the search.
    m_MinLevel = minLevel;
    // The zero test also covers an empty table, where the division would be by zero. The average
    // is cut to a whole number: levels 10 and 15 give 25 / 2 = 12.
    m_AvgLevel = sum == 0 ? 0 : static_cast<int32_t>(sum / static_cast<int64_t>(m_Members.size()));
}

// m must already be in m_Members, since the averages and OwnGroup are read from there. kind 2 is a
// member joining later and adds a system message; kind 1, used while the own team is first filled
// in, stays silent.
void SClientTeamMgr::AddSteps(const SClientTeamMemberInfo& m, int32_t kind)
{
    Recompute();
    const SPlayer* p = SGetLocalPlayer();
    if (!p)
        return;
    // The group event covers the other members of the own group only; the big-team event below
    // goes out for members of any group, the local player included.
    if (m.PlayerId != p->GetID() && m.GroupId == OwnGroup())
        SRaiseSocialEvent("OnTeamEvent.OnAddMember", MemberArg(m));
    // Does the same as OnMembCome for a character that is already on the map when its member entry
    // arrives.
    if (const int32_t ef = MarkEffect(m.MarkIdx))
        if (SNpc* npc = MemberNpc(m.PlayerId))
            npc->GetRepresent().AddBodyEF(ef, 1, 1);
    if (m_BigTeam)
        SRaiseSocialEvent("OnTeamEvent.OnBigTeamAddMember", MemberArg(m));
    if (kind == 2) {
        const SStringRes* res = SGetStringRes();
        const char* fmt = res ? res->TeamText(21) : "";
        // The notice text comes from data: fill it by type, never as a printf format. Without a
        // text there is no notice (the name alone would be a line that says nothing).
        std::string text = fmt && *fmt ? SFormatText(fmt, m.Name) : std::string();
        // The notice is held to 255 bytes, however long the name and the text from the string
        // table are together.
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
    // Only an update of the local player's own entry, with bit 0 of its flags set, leads to
    // following the captain; updates of other members never move the player.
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
    // A captain has nobody to follow, and without a map there is no line to compare.
    if (!map || m_Role == ROLE_CAPTAIN)
        return;
    for (const auto& kv : m_Members) {
        const SClientTeamMemberInfo& cap = kv.second;
        if (cap.Role != ROLE_CAPTAIN)
            continue;
        if ((cap.Flags & 1) && cap.MapId != 0 && cap.MapId == map->GetTemplateID() && cap.MapLine != 0 &&
            cap.MapLine != MapLineOf(map))
            p->ChgMapChnl(static_cast<uint32_t>(cap.MapLine));
        // The first captain entry settles the matter, whether or not a change was asked for.
        return;
    }
}

// Called after the new group is stored in m, with the previous one in oldGroup. Scripts keep a
// view of the own group, so the method turns one change into the removals and additions that view
// needs.
void SClientTeamMgr::GroupChangeSteps(const SClientTeamMemberInfo& m, int32_t oldGroup)
{
    SRaiseSocialEvent("OnTeamEvent.OnMembChgGroup", oldGroup, MemberArg(m));
    const SPlayer* p = SGetLocalPlayer();
    // When the local player is the one who moved, this is already the new group, which is why that
    // case is handled apart below.
    const int32_t own = OwnGroup();
    if (!p || m.PlayerId != p->GetID()) {
        // Another member moved: it leaves the view if it was in the own group and enters it if it
        // is now. A move between two other groups raises neither event.
        if (oldGroup == own)
            SRaiseSocialEvent("OnTeamEvent.OnDelMember", MemberArg(m), -1);
        if (m.GroupId == own)
            SRaiseSocialEvent("OnTeamEvent.OnAddMember", MemberArg(m));
        return;
    }
    // The local player moved, so the whole view changes. Going from group 1 to 2 first removes the
    // others in group 1, then adds the others in group 2; the player's own entry is left out of
    // both.
    for (const auto& kv : m_Members)
        if (kv.first != m.PlayerId && kv.second.GroupId == oldGroup)
            SRaiseSocialEvent("OnTeamEvent.OnDelMember", MemberArg(kv.second), -1);
    for (const auto& kv : m_Members)
        if (kv.first != m.PlayerId && kv.second.GroupId == m.GroupId)
            SRaiseSocialEvent("OnTeamEvent.OnAddMember", MemberArg(kv.second));
}

// The closing part of joining: the team chat channel, the system message and then OnJoin, so the
// channel request comes before the scripts hear of the team.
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

// Builds a member from the entry alone. An entry has no level, life or position, so these keep the
// struct's defaults until a state record or Refresh fills them.
SClientTeamMemberInfo MemberFromEntry(const TmMember& e)
{
    SClientTeamMemberInfo m;
    m.PlayerId = e.id;
    m.Prof = static_cast<int32_t>(e.prof);
    // One byte holds two values, sex in the high four bits and role in the low four: 0x12 gives
    // Sex 1 and Role 2.
    m.Sex = static_cast<int32_t>(e.sexRole >> 4);
    m.Role = static_cast<int32_t>(e.sexRole & 0x0F);
    m.Attr = static_cast<int32_t>(e.attr);
    m.GroupId = static_cast<int32_t>(e.group);
    m.MarkIdx = static_cast<int32_t>(e.mark);
    // snprintf cuts a long name to the buffer and ends it with a NUL; the "%s" keeps percent signs
    // in a name from being read as a format.
    std::snprintf(m.Name, sizeof m.Name, "%s", e.name.c_str());
    return m;
}

// A text of a name field into a buffer of `n` bytes.
}  // namespace

void SClientTeamMgr::OnMemberJoined(const SRecordValues& v)
{
    const SClientTeamMemberInfo m = MemberFromEntry(SRecordAs<TmMember>(v));
    // A record for a player already in the table replaces the whole entry, reported level and
    // position included.
    m_Members[m.PlayerId] = m;
    AddSteps(m_Members[m.PlayerId], 2);
}

void SClientTeamMgr::OnSelfJoined(const SRecordValues& v)
{
    SPlayer* p = SGetLocalPlayer();
    // The own entry is built from the local character, so without one the record is dropped before
    // anything is changed.
    const SNpc* npc = p ? p->GetNpc() : nullptr;
    if (!npc)
        return;
    const TmSelfJoined r = SRecordAs<TmSelfJoined>(v);
    p->SetActAccPercent(static_cast<int32_t>(r.accPercent));
    // Role is in the low four bits and the big-team value in the high four: 0x12 gives role 2 and
    // big team 1. The params byte is split likewise, 0x31 giving A 3 and B 1.
    m_Role = static_cast<int32_t>(r.roleBig & 0x0F);
    m_BigTeam = static_cast<int32_t>(r.roleBig >> 4);
    m_TeamParamA = static_cast<int32_t>(r.params >> 4);
    m_TeamParamB = static_cast<int32_t>(r.params & 0x0F);

    SClientTeamMemberInfo own;
    own.PlayerId = p->GetID();
    own.Prof = npc->GetProfession();
    own.Sex = npc->GetSex();
    std::snprintf(own.Name, sizeof own.Name, "%s", p->GetName());
    own.Role = m_Role;
    TakeCharacterValues(own, *npc);
    // Bit 0 is the same flag that UpdateSteps tests before following the captain.
    own.Flags = p->GetInstanceChoicer().GetCurGroup() != 0 ? 1 : 0;
    own.GroupId = static_cast<int32_t>(r.group);
    // The own entry must go in before the others: AddSteps compares their groups with OwnGroup,
    // which reads this entry and would give 0 without it.
    m_Members[own.PlayerId] = own;
    AddSteps(m_Members[own.PlayerId], 1);

    r.members.Each<TmMember>([this](const TmMember& e) {
        const SClientTeamMemberInfo m = MemberFromEntry(e);
        m_Members[m.PlayerId] = m;
        AddSteps(m_Members[m.PlayerId], 1);
    });
    // Comes last, so the members are in the table when a script handles OnJoin.
    JoinSteps();
}

void SClientTeamMgr::OnMemberState(const SRecordValues& v)
{
    const SPlayer* p = SGetLocalPlayer();
    // State records are ignored while the local player has no map.
    if (!p || !p->GetMap())
        return;
    const TmMemberState r = SRecordAs<TmMemberState>(v);
    // Only members already known are updated; a state record never adds one.
    SClientTeamMemberInfo* m = FindMember(r.id);
    if (!m)
        return;
    m->Level = static_cast<int32_t>(r.level);
    m->LifePercent = static_cast<int32_t>(r.life);
    m->ManaPercent = static_cast<int32_t>(r.mana);
    m->MapId = static_cast<int32_t>(r.map);
    m->MapLine = static_cast<int32_t>(r.line);
    m->PosX = r.x;
    m->PosY = r.y;
    m->PosZ = r.z;
    m->Param2 = r.param2;
    m->Flags = static_cast<int32_t>(r.flags);
    m->State = static_cast<int32_t>(r.state);
    m->Param0 = r.param0;
    m->Param1 = r.param1;
    // A character the client has on its map knows better than the server's last report.
    if (const SNpc* npc = MemberNpc(m->PlayerId))
        if (npc->GetMapIndex() >= 0)
            TakeCharacterValues(*m, *npc);
    // Runs once the values are settled, so scripts and the captain check see the merged result and
    // not the raw report.
    UpdateSteps(*m);
}

void SClientTeamMgr::RaiseItemEvent(const char* path, const SRecordValues& v)
{
    // The item record runs from its head to the record's end.
    const TmItem r = SRecordAs<TmItem>(v);
    // The two areas lie back to back, so one area from the start of head covers both: 9 bytes of
    // head and 20 of more make 29.
    const SRecordArea record{r.head.data, r.head.size + r.more.size};
    // The item lives in this stack frame, so the script's object is usable only during the event
    // call.
    SItem item;
    // The item needs its template before it can read its own data, so the template id is taken
    // ahead from offset 2 of the head.
    if (!item.Init(-1, r.item, SItemTemplateIdFromWire(r.head.data + 2), 1))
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
    const TmGroupChanged r = SRecordAs<TmGroupChanged>(v);
    SClientTeamMemberInfo* m = FindMember(r.id);
    if (!m)
        return;
    // Kept before it is overwritten, since GroupChangeSteps needs both groups.
    const int32_t old = m->GroupId;
    m->GroupId = static_cast<int32_t>(r.group);
    GroupChangeSteps(*m, old);
}

void SClientTeamMgr::OnInfoEdited(const SRecordValues& v)
{
    const TmInfoEdited r = SRecordAs<TmInfoEdited>(v);
    // The first value is signed on the wire: byte 255 reaches the script as -1, while the other
    // one-byte values stay 0 to 255.
    SRaiseSocialEvent("OnTeamEvent.OnInfoEdited", static_cast<int>(static_cast<int8_t>(r.a)), r.b,
                      static_cast<int32_t>(r.c), r.text.c_str(), static_cast<int32_t>(r.d),
                      static_cast<int32_t>(r.e), static_cast<int32_t>(r.f));
}

void SClientTeamMgr::OnTeamSearch(const SRecordValues& v)
{
    const TmSearch s = SRecordAs<TmSearch>(v);
    std::vector<SClientTeamSearchRet> rets;
    s.entries.Each<TmSearchEntry>([&rets](const TmSearchEntry& e) {
        // Keeps the first 32 entries; the rest are passed over.
        if (rets.size() >= 32)
            return;
        SClientTeamSearchRet r;
        r.A = static_cast<int8_t>(e.a);
        r.B = e.b;
        r.C = static_cast<int32_t>(e.c);
        SCopyTextField(r.Text, sizeof r.Text, e.text.c_str());
        r.D = static_cast<int32_t>(e.d);
        r.E = static_cast<int32_t>(e.e);
        r.F = static_cast<int32_t>(e.f);
        r.TeamKey = e.key;
        r.G = static_cast<int32_t>(e.g);
        rets.push_back(r);
    });
    const int ab = static_cast<int>(s.ab);
    // The script gets the low four bits before the high four: 0x21 arrives as 1, 2. A search
    // without results still raises the event, with an empty table.
    TeamCallWithTable("OnTeamEvent.OnSearchRet", "SClientTeamSearchRet", rets, 0, ab & 0x0F, ab >> 4);
}

void SClientTeamMgr::OnDetailSearch(const SRecordValues& v)
{
    const TmDetailSearch s = SRecordAs<TmDetailSearch>(v);
    size_t first = 1;
    auto rets = CaptainFirst<SClientTeamSearchDetailRet, TmDetailEntry>(
        s.entries, 30,
        [](const TmDetailEntry& e, SClientTeamSearchDetailRet& r) {
            SCopyTextField(r.Name, sizeof r.Name, e.name.c_str());
            r.Value = static_cast<int32_t>(e.value);
            // The role takes the low four bits and only its being captain is kept; the high four
            // go to the script as they are.
            r.High = static_cast<int32_t>(e.highRole >> 4);
            r.Captain = static_cast<int32_t>(e.highRole & 0x0F) == ROLE_CAPTAIN;
            // The return value places the entry: true puts it in slot 0, false adds it after the
            // others.
            return r.Captain != 0;
        },
        &first);
    TeamCallWithTable("OnTeamEvent.OnSearchDetailRet", "SClientTeamSearchDetailRet", rets, first,
                      static_cast<int32_t>(s.value));
}

void SClientTeamMgr::OnPlayerSearch(const SRecordValues& v)
{
    const TmPlayerSearch s = SRecordAs<TmPlayerSearch>(v);
    std::vector<SClientPlayerSearchRet> rets;
    s.entries.Each<TmPlayerEntry>([&rets](const TmPlayerEntry& e) {
        // Keeps the first 10 entries.
        if (rets.size() >= 10)
            return;
        SClientPlayerSearchRet r;
        SCopyTextField(r.Name, sizeof r.Name, e.name.c_str());
        r.A = static_cast<int32_t>(e.a);
        r.B = static_cast<int32_t>(e.b);
        SCopyTextField(r.Name2, sizeof r.Name2, e.name2.c_str());
        r.C = e.c;
        rets.push_back(r);
    });
    const int ab = static_cast<int>(s.ab);
    TeamCallWithTable("OnTeamEvent.OnSearchPlayerRet", "SClientPlayerSearchRet", rets, 0, ab & 0x0F, ab >> 4);
}

void SClientTeamMgr::OnMemberList(const SRecordValues& v)
{
    size_t first = 1;
    auto rets = CaptainFirst<SClientTeamSearchMemInfoRet, TmMemInfo>(
        SRecordAs<TmMemberList>(v).entries, 30,
        [](const TmMemInfo& e, SClientTeamSearchMemInfoRet& r) {
            r.PlayerId = e.id;
            // Here the role fills the whole byte, so it is compared without masking.
            r.Captain = static_cast<int32_t>(e.role) == ROLE_CAPTAIN;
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
    // This reply goes to the task scripts' OnTaskEvent, not to OnTeamEvent as the other searches
    // do.
    SScriptCallHelper call(env, "OnTaskEvent.OnSpcTeamSearchRet", 0);
    if (!call.IsFound())
        return;
    lua_State* L = env->GetLuaState();
    lua_newtable(L);
    int i = 0;
    SRecordAs<TmSpecialSearch>(v).entries.Each<TmSpecialEntry>([L, &i](const TmSpecialEntry& e) {
        // Rows are plain Lua tables with named fields, not user objects, so scripts may keep them
        // after the call.
        lua_newtable(L);
        lua_pushnumber(L, e.team);
        lua_setfield(L, -2, "TeamId");
        // lua_pushstring copies the text, so the row does not depend on the entry, which lasts
        // only for this callback.
        lua_pushstring(L, e.capName.c_str());
        lua_setfield(L, -2, "CapName");
        lua_pushstring(L, e.teamName.c_str());
        lua_setfield(L, -2, "TeamName");
        lua_pushnumber(L, e.capLv);
        lua_setfield(L, -2, "CapLv");
        lua_pushnumber(L, e.members);
        lua_setfield(L, -2, "MembCnt");
        lua_pushnumber(L, e.capFloor);
        lua_setfield(L, -2, "CapFloor");
        // Pops the finished row into the outer table. Counting up before use gives indexes 1, 2, 3
        // without gaps, as Lua's length operator expects.
        lua_rawseti(L, -2, ++i);
    });
    // Made even when no entry was read, so the script learns of an empty result.
    call.Call();
}
