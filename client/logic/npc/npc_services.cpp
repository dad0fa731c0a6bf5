// The NPC module's services beside its registry: relations, the description character,
// auto-path positions, client-made characters, hiding all characters and the boss display.
#include <cstdio>
#include <cstring>

#include "client/core/client_cfg_data.h"
#include "client/core/client_graphic.h"
#include "client/core/tab_config.h"
#include "client/core/logic_random.h"
#include "client/logic/npc/creature_mgr.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_res.h"
#include "client/logic/npc/npc_upper_hooks.h"
#include "client/logic/npc/npc_map_link.h"
#include "client/logic/npc/npc_player_link.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/npc/npc_template.h"
#include "client/logic/player/player_cfg.h"
#include "engine/graphic/igraphic.h"
#include "script/script_call.h"

namespace {

// Answers questions about characters (relation, auto-path place, spawn ground) and acts on them,
// mostly as SNpcSet methods over the registry kept in npc_set.cpp. Map facts come through the link
// returned by SGetNpcMapLink, which may be null, so each use tests it first. Creation funnels
// through CreateOnMap: Summon adds type, owner and Reborn, and SummonFollowCreature builds on
// Summon. The SwitchRP methods and OnViewModel dress a scene node rather than a character, either
// through DressNode or by handing the node to the player link.
constexpr int32_t kSpawnKeepShownColumn = 18;
constexpr int32_t kMapTypePvpFriendly = 1;
constexpr int32_t kMapTypePvpFriendlyToo = 2;
constexpr int32_t kReasonMovie = 1;
constexpr int32_t kFollowSpread = 300;
constexpr uint32_t kDefaultPart = 1;

// Dresses a preview node as the template's figure with six figure parts.
void DressNode(int32_t node, int32_t templateId, const uint32_t (&parts)[SNpc::FIGURE_PARTS])
{
    // An unknown template returns before the node is touched, so it keeps whatever it wore.
    SNpcTemplateQueryer q(templateId);
    if (!q.IsValid())
        return;
    const int32_t figure = q.GetModel();
    SNpcRepresent::NodeSetFigure(node, figure);
    const SNpcResSet* set = SGetNpcResTable();
    // All kinds are stripped before anything is attached, because a kind whose record is not found
    // gets no new part and would otherwise keep the one from the previous figure.
    for (int32_t kind = 0; kind < SNpc::FIGURE_PARTS; ++kind)
        SNpcRepresent::NodeDetachPart(node, kind);
    // Records count from 1, so a part value of 0 finds nothing and that kind stays bare. Without
    // loaded resources the node ends up with the figure alone.
    for (int32_t kind = 0; kind < SNpc::FIGURE_PARTS; ++kind)
        if (const SNpcFigurePart* part = set ? set->GetFigurePart(figure, kind, static_cast<int32_t>(parts[kind])) : nullptr)
            SNpcRepresent::NodeAttachPart(node, kind, part->m_ResName);
    if (set)
        SNpcRepresent::NodePlayFace(node, set->GetCommonName("CommonNormalFaceName"));
    SNpcRepresent::NodePlayAni(node, 0);
}

// The row of a profession's player template.
int32_t PlayerTemplate(int32_t prof) { return 1 + 2 * prof + SProfToSex(prof); }

// The template comes from the character's profession, not from its own template id. Rows lie in
// pairs: profession 3 gives row 7 when SProfToSex returns 0 and row 8 when it returns 1.
void DressFromNpc(int32_t node, const SNpc& npc)
{
    uint32_t parts[SNpc::FIGURE_PARTS];
    for (int32_t i = 0; i < SNpc::FIGURE_PARTS; ++i)
        parts[i] = npc.GetFigurePart(i);
    DressNode(node, PlayerTemplate(npc.GetProfession()), parts);
}

// Both must be players, but one of the two standing on a map of this type is enough for a yes.
bool BothPlayersOnMapType(const SNpc* a, const SNpc* b, int32_t type)
{
    if (a->GetType() != NPC_TYPE_PLAYER || b->GetType() != NPC_TYPE_PLAYER)
        return false;
    INpcMapLink* maps = SGetNpcMapLink();
    if (!maps)
        return false;
    return maps->GetMapType(a->GetMapIndex()) == type || maps->GetMapType(b->GetMapIndex()) == type;
}

// A creature with an owner stands for its owner.
const SNpc* RelationSide(const SNpc* npc)
{
    // An ownerless creature falls through and stands for itself.
    if (npc->GetType() == NPC_TYPE_CREATURE)
        if (const SNpc* owner = npc->GetOwner())
            return owner;
    return npc;
}

// "%d,%d,%d,%d": map id, x, y, z; all four must be read.
bool ParseMapPos(const char* text, SNpcAutoPathPos& out)
{
    if (!text || !*text)
        return false;
    // Parsing goes into locals, so out keeps its old value unless all four numbers were read.
    // GetNpcAutoPathPos relies on this when it tries a second text.
    int map = 0, x = 0, y = 0, z = 0;
    if (std::sscanf(text, "%d,%d,%d,%d", &map, &x, &y, &z) != 4)
        return false;
    out.m_MapId = map;
    out.m_Pos = SLogicVectorBase{x, y, z};
    return true;
}

// A null npc still makes the call, with an empty argument, which is how the script learns that
// there is no boss any more.
void CallSwitchBoss(SNpc* npc)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    SScriptCallHelper call(env, SScriptFuncPath("OnRepresentEvent", "SwitchBoss"), false);
    const bool pushed = npc ? call.PushArg(SSCRIPTOBJARG{npc, "SNpc"}) : call.PushArg();
    if (pushed)
        call.Call();
}

}  // namespace

// The first rule that matches decides, so the order is the rule set. Death and pending removal are
// tested last and on the owners, which means that dialogers, friendly maps and combat sides answer
// for dead characters too.
int32_t SNpcSet::GetRelation(int32_t a, int32_t b) const
{
    const SNpc* na = SGetLiveNpc(a);
    const SNpc* nb = SGetLiveNpc(b);
    if (!na || !nb)
        return NPC_RELATION_NONE;
    if (a == b)
        return NPC_RELATION_SELF;
    if (na->GetType() == NPC_TYPE_DIALOGER || nb->GetType() == NPC_TYPE_DIALOGER)
        return NPC_RELATION_NEUTRAL;
    if (BothPlayersOnMapType(na, nb, kMapTypePvpFriendly))
        return NPC_RELATION_FRIEND;
    // One side set is enough to decide: sides 1 and 1 are friends, while 1 and 2, or 1 and 0, are
    // enemies. Only when both are 0 do the later rules apply.
    if (na->GetCombatSide() != 0 || nb->GetCombatSide() != 0)
        return na->GetCombatSide() == nb->GetCombatSide() ? NPC_RELATION_FRIEND : NPC_RELATION_ENEMY;
    if (BothPlayersOnMapType(na, nb, kMapTypePvpFriendlyToo))
        return NPC_RELATION_FRIEND;
    // From here a creature is judged by its owner, so a living creature of a dead owner has no
    // relation.
    na = RelationSide(na);
    nb = RelationSide(nb);
    if (na->IsDead() || na->IsPendingRemoval() || nb->IsDead() || nb->IsPendingRemoval())
        return NPC_RELATION_NONE;
    return NPC_RELATION_ENEMY;
}

// Re-dresses the one scratch character made in Init and returns it, so a later call changes what
// an earlier caller still points at. The set keeps ownership.
SNpc* SNpcSet::GetDescNpc(int32_t templateId)
{
    SNpc* npc = SGetLiveNpc(m_DescNpc);
    if (!npc || !npc->SetTemplate(templateId, 1, -1, 0, 1))
        return nullptr;
    SNpcAutoPathPos where;
    INpcMapLink* maps = SGetNpcMapLink();
    const int32_t clientMap = maps ? maps->GetClientMapIndex() : -1;
    // It is moved only if the template's auto-path place lies on the map the client is on, since
    // coordinates of another map would mean nothing here.
    if (clientMap >= 0 && GetNpcAutoPathPos(templateId, where) && where.m_MapId == maps->GetTemplateId(clientMap))
        npc->UpdatePos(where.m_Pos, 1, 0, 1);
    return npc;
}

// The fixed position wins and is returned as written. The ordinary one is a fallback that a live
// character of the template may override.
bool SNpcSet::GetNpcAutoPathPos(int32_t templateId, SNpcAutoPathPos& out) const
{
    SNpcTemplateQueryer q(templateId);
    if (!q.IsValid())
        return false;
    if (ParseMapPos(q.GetStr(NPCTA_NPC_AUTOPATH_FIX), out))
        return true;
    if (!ParseMapPos(q.GetStr(NPCTA_NPC_AUTOPATH), out))
        return false;
    INpcMapLink* maps = SGetNpcMapLink();
    const int32_t clientMap = maps ? maps->GetClientMapIndex() : -1;
    // On the client's own map the character itself can be found, so its present position replaces
    // the configured one. With no such character the configured position stands.
    if (clientMap >= 0 && out.m_MapId == maps->GetTemplateId(clientMap))
        if (const SNpc* npc = FindNpcByTemplateID(templateId))
            out.m_Pos = npc->GetPos();
    return true;
}

// Works only while the client is on a map. Server id 0 makes the character keep an id from the
// client counter, and direction -1 leaves its facing alone.
SNpc* SNpcSet::ClientCreateNpc(int32_t templateId, int32_t level, int32_t x, int32_t y, int32_t z)
{
    INpcMapLink* maps = SGetNpcMapLink();
    const int32_t clientMap = maps ? maps->GetClientMapIndex() : -1;
    if (clientMap < 0)
        return nullptr;
    const int32_t index =
        CreateOnMap(templateId, level, clientMap, x, y, z, false, 0, true, "", 0, 0, -1, 1);
    // The AI's revive handling joins here once characters have an AI.
    return SGetLiveNpc(index);
}

// Returns -1 when the summoner itself is off a valid map or has a negative coordinate, 0 when the
// creation yields no live character, and otherwise the new index.
int32_t SNpc::Summon(int32_t templateId, int32_t level, const SLogicVectorBase& pos, int32_t noAppear,
                     int32_t /*mode*/, int32_t setOwner)
{
    SNpcSet* npcs = SNpcSet::Instance();
    if (!npcs || !SIsValidNpcMap(m_MapIndex) || m_Pos.x < 0 || m_Pos.y < 0 || m_Pos.z < 0)
        return -1;
    const int32_t index =
        npcs->CreateOnMap(templateId, level, m_MapIndex, pos.x, pos.y, pos.z, false, 0, false, nullptr, 0, 0, -1, 1);
    SNpc* npc = SGetLiveNpc(index);
    if (!npc)
        return 0;
    // Anything but a dialoger becomes a creature, the type that RelationSide resolves to its
    // owner.
    if (npc->GetType() != NPC_TYPE_DIALOGER && npc->GetType() != NPC_TYPE_CREATURE)
        npc->SetType(NPC_TYPE_CREATURE);
    if (setOwner)
        npc->SetOwner(this);
    npc->Reborn(noAppear ? 0 : 1);
    return index;
}

SNpc* SNpcSet::SummonFollowCreature(int32_t creatureTemplateId, SNpc* owner)
{
    SCreatureTemplateQueryer q(creatureTemplateId);
    if (!owner || !SIsValidNpcMap(owner->GetMapIndex()) || !q.IsValid())
        return nullptr;
    SLogicVectorBase pos = owner->GetPos();
    // Scatters the creature around its owner in x and y: a roll of 0 shifts by -150, a roll of 299
    // by +149. The height stays the owner's.
    pos.x += SLogicRand(kFollowSpread) - kFollowSpread / 2;
    pos.y += SLogicRand(kFollowSpread) - kFollowSpread / 2;
    SNpc* npc = SGetLiveNpc(owner->Summon(q.GetInt(CREATURE_ATTR_NPC_MODEL_ID), 1, pos, 0, 0, 1));
    const SNpcUpperHooks& hooks = SGetNpcUpperHooks();
    // A creature made during a movie gets the vote under the same reason that SetAllNpcHidden
    // uses. It is registered by then, so a later call there replaces this vote along with the
    // others.
    if (npc && hooks.MoviePlaying && hooks.MoviePlaying())
        npc->GetRepresent().SetVisible(kReasonMovie, 0, 0);
    return npc;
}

// The local player is dressed at once from the live character; for another player the link gets
// the node and the id.
void SNpcSet::SwitchRPByPlayerID(int32_t node, uint32_t playerId)
{
    const SNpc* local = SGetLocalPlayerNpc();
    if (local && local->GetPlayerId() == playerId)
        DressFromNpc(node, *local);
    else
        SGetNpcPlayerLink().ShowPlayerOnNode(node, playerId, nullptr);
}

void SNpcSet::OnViewModel(const SNpc* model, int32_t node)
{
    // The local player only serves as a condition here; the look comes from model.
    if (model && SGetLocalPlayerNpc())
        DressFromNpc(node, *model);
}

void SNpcSet::SwitchRPByPlayerName(int32_t node, const char* name)
{
    const SNpc* local = SGetLocalPlayerNpc();
    if (!name)
        return;
    // The name must match exactly, case included. For others, id 0 tells the link to go by the
    // name.
    if (local && std::strcmp(local->GetName(), name) == 0)
        DressFromNpc(node, *local);
    else
        SGetNpcPlayerLink().ShowPlayerOnNode(node, 0, name);
}

void SNpcSet::SwitchRPByProfAndHeadFigure(int32_t node, int32_t prof, uint32_t headFigure)
{
    if (!SGetLocalPlayerNpc())
        return;
    uint32_t parts[SNpc::FIGURE_PARTS];
    // Value 1 is the first record of a part table, so every kind except the head, kind 0, wears
    // its first entry.
    for (uint32_t& p : parts)
        p = kDefaultPart;
    parts[0] = headFigure;
    DressNode(node, PlayerTemplate(prof), parts);
}

void SNpcSet::SwitchRPByNpcTemplateID(int32_t node, int32_t templateId)
{
    // Zero matches no record, so the node shows the bare figure without parts.
    const uint32_t parts[SNpc::FIGURE_PARTS] = {};
    DressNode(node, templateId, parts);
}

// The value goes to SetVisible as it is, as the vote under the movie reason, so the same call with
// another value reverses it.
void SNpcSet::SetAllNpcHidden(int32_t value)
{
    SNpc* local = SGetLocalPlayerNpc();
    bool sawLocal = false;
    INpcMapLink* maps = SGetNpcMapLink();
    for (const auto& entry : m_Npcs) {
        SNpc* npc = SGetLiveNpc(entry.second);
        if (!npc)
            continue;
        sawLocal = sawLocal || npc == local;
        int32_t vote = value;
        const int32_t spawn = npc->GetNumeric(NPC_NUM_SPAWNPOINT);
        const int32_t mapId = maps ? maps->GetTemplateId(npc->GetMapIndex()) : 0;
        const auto* table = dynamic_cast<const STabConfigHelper*>(SGetMapSpawnCfg(mapId));
        // Spawn points count from 1 and table rows from 0: spawn point 5 reads row 4. A nonzero
        // cell forces the vote to 1 whatever value was passed. Spawn point 0 or a missing table
        // leaves the value alone.
        if (table && spawn >= 1 && spawn <= table->GetRowNum() && table->GetInt(spawn - 1, kSpawnKeepShownColumn) != 0)
            vote = 1;
        npc->GetRepresent().SetVisible(kReasonMovie, vote, 0);
    }
    // The local player may be live without being in m_Npcs; it then gets its vote here, without a
    // spawn lookup.
    if (!sawLocal && local)
        local->GetRepresent().SetVisible(kReasonMovie, value, 0);
}

void SNpcSet::CheckMapVisibility()
{
    INpcMapLink* maps = SGetNpcMapLink();
    const int32_t clientMap = maps ? maps->GetClientMapIndex() : -1;
    if (clientMap < 0)
        return;
    const int32_t type = maps->GetMapType(clientMap);
    // Only ever raises the flag. Map types 0 and 5 leave it as it was.
    if (type != 0 && type != 5)
        m_VisibleForOthers = 1;
}

void SNpcSet::SetBossTarget(SNpc* npc)
{
    // Naming the current boss again does nothing, so the script hears only of changes. During the
    // call m_BossId still holds the previous id.
    if (!npc || npc->GetId() == m_BossId)
        return;
    CallSwitchBoss(npc);
    m_BossId = npc->GetId();
}

void SNpcSet::ClearBossTarget(SNpc* npc)
{
    // Only the current boss can clear the target, so a late call for an earlier boss does not
    // remove its successor. The id is zeroed before the script runs.
    if (!npc || npc->GetId() != m_BossId)
        return;
    m_BossId = 0;
    CallSwitchBoss(nullptr);
}

bool SNpcSet::SnapSpawnPos(int32_t templateId, int32_t mapIndex, const SLogicVectorBase& in,
                           SLogicVectorBase& out) const
{
    out = in;
    SNpcTemplateQueryer q(templateId);
    if (!q.IsValid())
        return false;
    // Bit 0x2 exempts a template from ground snapping: flags of 3 have it, flags of 5 do not. The
    // position then stays as given, since out was filled above.
    if (q.GetInt(NPCTA_SPECIAL_FLAG) & 0x2)
        return true;
    INpcMapLink* maps = SGetNpcMapLink();
    return maps && maps->SnapToGround(mapIndex, in, out);
}

// Tries the wanted position first and then the centre. The result is collected in a separate
// variable, so pos changes only on success.
bool SNpcSet::FindSpawnPos(int32_t templateId, int32_t mapIndex, const SLogicVectorBase& centre,
                           SLogicVectorBase& pos) const
{
    SLogicVectorBase ground = pos;
    if (!SnapSpawnPos(templateId, mapIndex, pos, ground) && !SnapSpawnPos(templateId, mapIndex, centre, ground))
        return false;
    pos = ground;
    return true;
}

// Counts live characters only, so an entry whose slot is no longer live does not keep its spawn
// row occupied.
bool SNpcSet::HasSpawnNpc(int32_t spawnRow) const
{
    for (const auto& e : m_Npcs) {
        const SNpc* npc = SGetLiveNpc(e.second);
        if (npc && npc->GetNumeric(NPC_NUM_SPAWNPOINT) == spawnRow)
            return true;
    }
    return false;
}

// The caller owns the node and hands it back through AbandonRPID. Without graphics the result is
// -1.
int32_t SNpcSet::RequireRPID()
{
    IGraphic* g = SGetClientGraphic();
    return g ? g->CreateAnimation(0) : -1;
}

void SNpcSet::AbandonRPID(int32_t node)
{
    if (IGraphic* g = SGetClientGraphic())
        g->DestroySceneNode(node);
}
