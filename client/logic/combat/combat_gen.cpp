// Combat set-up: the combat scene, the fighters' characters and the formations.
#include <lua.hpp>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "client/core/client_graphic.h"
#include "client/core/client_log.h"
#include "client/core/client_scene.h"
#include "client/core/logic_world.h"
#include "client/core/record_schema.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_ai.h"
#include "client/logic/npc/npc_cfg.h"
#include "client/logic/npc/npc_map_link.h"
#include "client/logic/npc/npc_res.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/npc/npc_template.h"
#include "client/logic/combat/combat_arranger.h"
#include "client/logic/combat/combat_mgr.h"
#include "client/logic/combat/combat_unit.h"
#include "client/logic/combat/combat_world.h"
#include "client/logic/player/combat_records.h"
#include "client/logic/player/player_ctr_mgr.h"
#include "client/logic/player/skill_list.h"
#include "engine/graphic/igraphic.h"
#include "script/script_call.h"

namespace {

// The two template values are bases to which a profession of 0..2 is added, giving 289..291 for
// players and 471..473 for partners. GEN_EXCHANGE_SLOTS bounds the enemy groups read from one
// instance fight.
enum : int32_t {
    GEN_PLAYER_TEMPLATE = 289,
    GEN_PARTNER_TEMPLATE = 471,
    GEN_HIDE_REASON = 5,
    GEN_ANCHOR_DIST = 500,
    GEN_EXCHANGE_SLOTS = 10,
    GEN_SPAWN_TABLE_ROWS = 4096,
};

// "StrategyParam" of "G_SkillEnv" as a method; 0 when the call fails.
int32_t GenStrategyParam(int32_t n)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return 0;
    // The callers use the answer as a switch: with parameter 2 at zero, compound bases 7 and 8 are
    // left as the template made them.
    SScriptCallHelper call(env, "G_SkillEnv:StrategyParam", 0);
    int out = 0;
    if (!call.IsFound() || !call.PushArg(static_cast<int>(n)) || !call.Call() || !call.GetResultByIdx(0, out))
        return 0;
    return out;
}

void GenRaiseCombatEvent(const char* function)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    SScriptCallHelper call(env, SScriptFuncPath("OnCombatEvent", function), false);
    call.Call();
}

SClientPlayerCtrMgr* GenPlayerCtr()
{
    SClientLogicWorld* world = SGetLogicWorld();
    return world ? world->m_pClientPlayerCtrMgr : nullptr;
}

// A client-made character of the template at the level; null when the pool or template refuse.
SNpc* GenCreateNpc(int32_t templateId, int32_t level, int32_t grade)
{
    SNpcSet* set = SNpcSet::Instance();
    if (!set)
        return nullptr;
    // Create answers with an index; the lookup turns it into a pointer, or null when no live
    // character stands there.
    return SGetLiveNpc(set->Create(templateId, level, grade, false, 0, 1));
}

// A character made for the fight carries the combat-use mark.
SNpc* GenCreateFighter(int32_t templateId, int32_t level)
{
    SNpc* npc = GenCreateNpc(templateId, level, 0);
    if (npc)
        npc->SetCombatUseMark(1);
    return npc;
}

void GenSetBase(SNpc* npc, int32_t attr, int32_t value) { npc->SetCompoundAttr(attr, COMPOUND_BASE, value); }

// The UI effect of the key "CommonKeepEFName" at the screen centre.
void GenPlayKeepEffect()
{
    IGraphic* g = SGetClientGraphic();
    const SNpcResSet* res = SGetNpcResTable();
    const char* name = res ? res->GetCommonName("CommonKeepEFName") : "";
    if (!g || !name || !name[0])
        return;
    SPlayCentredUiEffect(*g, name);
}

// Characters that "LoadCombatCreature" of "G_CreatureMgr" hands back for creature data.
std::vector<SNpc*> GenLoadCreatures(const uint8_t* data, uint32_t length)
{
    std::vector<SNpc*> out;
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env || !data || length == 0)
        return out;
    SScriptCallHelper call(env, "G_CreatureMgr:LoadCombatCreature", 0);
    if (!call.IsFound())
        return out;
    // The block is binary: pushed with its length, not as a text.
    lua_pushlstring(env->GetLuaState(), reinterpret_cast<const char*>(data), length);
    if (!call.PushArg(static_cast<int>(length)) || !call.Call())
        return out;
    // The result is capped at CREATURE_ROWS (5) because RefPlayerCombatData uses a creature's
    // position in this list as index into m_CreatureRow. Null results are skipped, so later
    // creatures move up one position.
    for (int i = 0; i < call.GetResultCount() && out.size() < SCombatUnitBinaryData::CREATURE_ROWS; ++i) {
        SNpc* npc = nullptr;
        if (call.GetResultByIdx(i, npc) && npc)
            out.push_back(npc);
    }
    return out;
}

// UserFunc[id] with the arguments; nothing when the function is missing.
template <class... A>
void GenCallUserFunc(int32_t id, const A&... args)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    lua_State* L = env->GetLuaState();
    // The height is remembered so that the table, and whatever the lookup left behind, is dropped
    // at the end on every path, including a UserFunc that is no table.
    const int top = lua_gettop(L);
    lua_getglobal(L, "UserFunc");
    if (lua_istable(L, -1)) {
        lua_pushnumber(L, id);
        lua_rawget(L, -2);
        // The helper takes the function from the top of the stack, where the raw lookup has just
        // left it. Its scope ends before lua_settop cuts the stack back.
        SScriptCallHelper call(env, -1, false);
        if (call.PushArg(args...))
            call.Call();
    }
    lua_settop(L, top);
}

}  // namespace

// ---- the combat scene ----

bool SCombatMgr::BeginGen(int32_t mapTemplateId)
{
    // A hook that returns true replaces the whole set-up: nothing below runs and the caller still
    // sees success, so success alone does not prove that a combat map exists.
    if (CallHook("PreGen"))
        return true;
    ICombatWorld& world = SGetCombatWorld();
    m_ReEntered = 0;
    m_FightingNpc = -1;
    m_AIStarted = 0;
    m_SelfSide = 1;
    m_SideCenterTime = 0;
    m_TriggerPlayRequested = 0;
    // A live combat map means a fight follows directly on another one. The old map is unloaded
    // before a new one is made, and m_ReEntered then skips the music change, the screen effect and
    // the wait below.
    if (m_CombatMapIndex != -1 && world.GetMap(m_CombatMapIndex)) {
        m_ReEntered = 1;
        Unload();
        LeaveEnv(true);
        m_PreSceneMode = 1;
    } else {
        m_PreSceneMode = 0;
    }
    m_UnitIdCounter = 0;
    m_SyncType = 0;
    m_State = STATE_GENERATED;
    if (SClientPlayerCtrMgr* ctr = GenPlayerCtr())
        ctr->InterruptControl();
    if (!m_ReEntered) {
        SGetClientScene().SetBgMusic("", 0, true);
        SGetClientScene().EnableMapMusic(0);
    }
    // Both sides start at 100.
    m_SideR[0] = m_SideR[1] = 100;

    SLMap* parent = world.GetMap(m_ParentMapIndex);
    // Without a parent map there is no instance to ask, and the combat map is made at level 0.
    const int32_t level = parent ? world.GetInstanceLv(m_ParentMapIndex) : 0;
    const int32_t mapIndex = world.NewCombatMap(mapTemplateId, level);
    if (mapIndex < 0)
        return false;
    m_CombatMapIndex = mapIndex;
    // The manager belonging to the new map is told which map the fight came from; this manager
    // keeps only the new map's index.
    if (SCombatMgr* own = world.GetMapCombat(mapIndex))
        own->ResetParentMap(m_ParentMapIndex);
    world.PrepareCombatMap(mapIndex);
    // Defaults for a fight without configuration. BeginGenByInstFight replaces the round limit,
    // the two functions and the music after this method has returned, so the order of the two must
    // stay.
    m_MaxRound = 50;
    m_ProcTime = 0;
    m_Round = 0;
    m_TriggerPlayFunc = 0;
    m_ResultFunc = 0;
    m_MusicName.clear();
    m_UIEndScripts.clear();
    m_Rwd.Clear();

    GenRaiseCombatEvent("PrepareCombat");
    if (!m_ReEntered) {
        GenPlayKeepEffect();
        SWaitWithTick(500);
    }
    CallHook("PostGen");
    // Reset after the PostGen hook, so a result set by that hook does not survive.
    m_Result = -1;
    return true;
}

// Builds the scene through BeginGen, then reads the fight's columns: centre and direction, show
// type, round limit and enemy groups. The enemies are made and placed on side 2 at once, without
// an arranger; the fighters of side 1 come later through Arrange.
bool SCombatMgr::BeginGenByInstFight(uint32_t fightId)
{
    if (CallHook("PreGenInst"))
        return true;
    ICombatWorld& world = SGetCombatWorld();
    // Ids run from 1 to the count; raising a negative count to 0 keeps the unsigned comparison
    // from accepting every id.
    if (fightId == 0 || fightId > static_cast<uint32_t>(std::max(0, world.GetInstFightCount())))
        return false;
    // The same number serves twice: as the template of the combat map and as the spawn table in
    // which the centre is looked up.
    const int32_t spawnTable = world.GetInstFightInt(fightId, IFC_MAP_SPAWN);
    if (!BeginGen(spawnTable))
        return false;
    const int32_t level = world.GetInstanceLv(m_ParentMapIndex);
    m_FightId = fightId;

    SCombatSpawnRow centre;
    if (!world.FindSpawnGroup(spawnTable, world.GetInstFightText(fightId, IFC_CENTER), centre))
        return false;
    m_Center = SLogicVectorBase{centre.X, centre.Y, centre.Z};
    m_Dir = centre.Dir;
    SLogicVector anchor(m_Center);
    // The enemies' anchor lies 500 from the centre along the fight's direction.
    anchor.ExtendByAngle(m_Dir, GEN_ANCHOR_DIST);

    const int32_t showType = world.GetInstFightInt(fightId, IFC_SHOWTIMETYPE);
    // Overrides the 0 or 1 BeginGen chose for a fresh entry or a re-entry; zero or a negative
    // value leaves that choice standing.
    if (showType > 0)
        m_PreSceneMode = showType;
    const int32_t maxRound = world.GetInstFightInt(fightId, IFC_MAX_ROUND);
    // Only a negative value falls back to 50; a configured 0 is kept as 0.
    m_MaxRound = maxRound < 0 ? 50 : maxRound;

    const int32_t enemyTable = world.GetInstFightInt(fightId, IFC_ENEMY_TEMPLATE);
    SCombatSpawnRow ref;
    // Row 1 of the enemy table is the origin for the group positions: each group keeps its offset
    // from that row. Without the row no enemies are made, yet the set-up still succeeds.
    if (world.GetSpawnRow(enemyTable, 1, ref, nullptr)) {
        const int32_t half = m_Dir > 32768 ? m_Dir - 32768 : m_Dir + 32768;
        // The turn that makes the reference row face against the fight's direction, brought into
        // 0..65535. With m_Dir 16384, half is 49152; a reference direction of 60000 gives -10848,
        // and adding 65536 makes 54688. The second remainder is needed because C++ keeps the sign
        // of a negative one.
        const int32_t turn = ((half - ref.Dir) % 65536 + 65536) % 65536;
        SNpcSet* set = SNpcSet::Instance();
        for (int32_t k = 0; k < GEN_EXCHANGE_SLOTS; ++k) {
            // Each group takes four columns: spawn group name, template, level and count. Group 2
            // therefore reads offsets 8 to 11. The first template below 1 ends the list, while an
            // unknown spawn group only skips its own entry.
            const int32_t templateId = world.GetInstFightInt(fightId, IFC_EXCHANGE + 1 + 4 * k);
            if (templateId < 1)
                break;
            SCombatSpawnRow row;
            if (!world.FindSpawnGroup(enemyTable, world.GetInstFightText(fightId, IFC_EXCHANGE + 4 * k), row))
                continue;
            const int32_t npcLevel = world.GetInstFightInt(fightId, IFC_EXCHANGE + 2 + 4 * k);
            const int32_t count = world.GetInstFightInt(fightId, IFC_EXCHANGE + 3 + 4 * k);
            SLogicVectorBase offset{0, 0, 0};
            // The offset is rotated in the plane only and the height comes from the anchor.
            // Without the math utility it stays zero and the group stands on the anchor itself.
            if (g_pMathUtility)
                g_pMathUtility->RotVectorByZAxis(SLogicVectorBase{row.X - ref.X, row.Y - ref.Y, 0}, turn, offset);
            const SLogicVectorBase place{anchor.x + offset.x, anchor.y + offset.y, anchor.z};
            // The mask wraps the sum into one full turn: 30000 + 54688 = 84688 becomes 19152.
            const int32_t dir = (row.Dir + turn) & 0xFFFF;
            // All characters of one group get the same place and direction.
            for (int32_t n = 0; set && n < count; ++n) {
                SNpc* npc = GenCreateNpc(templateId, npcLevel, level);
                if (!npc)
                    continue;
                // A character that gets no unit is destroyed here, since RefUnit leaves it alive
                // on failure and no arranger knows it.
                SCombatUnit* unit = RefUnit(2, npc, place, dir, -1);
                if (unit)
                    unit->SetPriority(row.Priority);
                else
                    set->Destroy(npc->GetIndex());
            }
        }
    }
    // Set only now because BeginGen zeroes both functions and clears the music name.
    m_TriggerPlayFunc = world.GetInstFightInt(fightId, IFC_ON_RP_ENTER);
    m_ResultFunc = world.GetInstFightInt(fightId, IFC_OFF_RP_ENTER);
    m_MusicName = world.GetInstFightText(fightId, IFC_MUSIC);
    CallHook("PostGenInst");
    return true;
}

// ---- fighters ----

SCombatUnit* SCombatMgr::RefUnit(int32_t side, SNpc* npc, const SLogicVectorBase& pos, int32_t dir, int32_t matrixPos)
{
    // Turns a character into a fighting unit of the side. On failure the unit is freed and the
    // character detached from it, but the character itself is not destroyed; that is left to the
    // caller.
    SSide* units = GetSide(side);
    if (!units || !npc)
        return nullptr;
    SCombatUnit* unit = AllocUnit();
    if (!unit)
        return nullptr;
    npc->GetRepresent().SetVisible(GEN_HIDE_REASON, 0, 1);
    // Attached before the character enters the map, so both failure paths below must detach it
    // before the unit is freed, or it would keep a pointer to a freed unit.
    npc->EnterCombatUnit(unit);
    INpcMapLink* maps = SGetNpcMapLink();
    if (!maps || !maps->AddNpc(m_CombatMapIndex, npc->GetIndex(), pos)) {
        npc->ClearCombatUnit();
        FreeUnit(unit);
        return nullptr;
    }
    npc->SetDir(dir);
    npc->SetCombatCamp(side);
    SNpcTemplateQueryer row(npc->GetTemplateId());
    npc->SetCompoundAttr(NPC_CA_RUNSPEED, COMPOUND_APPEND, row.GetInt(NPCTA_RUNSPEED));
    const uint32_t unitId = NextUnitId();
    // The value is dropped, but the draw still takes its turn in the seeded combat sequence, once
    // for each unit that reached the map. Removing or moving it would shift the draws that follow.
    CombatRand(10000);
    if (!unit->Init(npc->GetIndex(), side, matrixPos, this, unitId)) {
        npc->ClearCombatUnit();
        FreeUnit(unit);
        return nullptr;
    }
    (*units)[static_cast<uint32_t>(npc->GetId())] = unit;
    // By now the unit is initialised and listed under its character's id, so the RefUnit hook gets
    // a finished unit.
    npc->Reborn(0);
    CallHook("RefUnit", unit);
    return unit;
}

bool SCombatMgr::RefPlayerCombatData(const uint8_t* record, uint32_t size, SCombatArranger* arranger,
                                     int32_t playerTemplates, int32_t build, int32_t keepAI)
{
    // True is also returned for missing or unreadable data, so the result does not tell whether
    // anyone joined. RefPlayerFollowAlly and RefPlayerFollowEnemy compare the arranger's size
    // before and after instead.
    if (!record || size == 0 || !arranger)
        return true;
    SCombatUnitBinaryData data;
    if (!data.Read(record, size))
        return true;
    ICombatWorld& world = SGetCombatWorld();
    SPlayer* local = world.GetLocalPlayer();
    const char* localName = local ? world.GetPlayerName(local) : "";
    SNpc* npc = nullptr;
    // With build 0, or a profession above 2, no main character is made, but the creatures further
    // down still join, then without an owner.
    if (build != 0 && data.m_Prof <= 2) {
        // Profession 1 gives template 290 as a player and 472 as a partner.
        const int32_t base = playerTemplates != 0 ? GEN_PLAYER_TEMPLATE : GEN_PARTNER_TEMPLATE;
        npc = GenCreateFighter(base + data.m_Prof, data.m_Level);
    }
    if (npc) {
        for (int32_t k = 0; k < SCombatUnitBinaryData::FIGURE_PARTS; ++k)
            npc->ChgFigure(k, data.m_Figure[k]);
        for (uint16_t ef : data.m_BodyEF)
            if (ef != 0)
                npc->GetRepresent().AddBodyEF(ef, 1, 1);
        npc->SetVip(data.m_VipLv);
        for (int32_t a = 0; a < SCombatUnitBinaryData::COMPOUND_BASES; ++a)
            GenSetBase(npc, a, data.m_Base[a]);
        GenSetBase(npc, 9, data.m_Base9);
        GenSetBase(npc, 10, data.m_Base10);
        if (GenStrategyParam(2) != 0) {
            GenSetBase(npc, 7, data.m_Base7);
            GenSetBase(npc, 8, data.m_Base8);
        }
        SNpcSkillList& skills = npc->GetSkillList();
        // The template's own skills are dropped first, so the character fights with the record's
        // skills alone. An id of 0 marks an empty slot in both lists below.
        skills.Clear();
        for (const auto& s : data.m_Extra)
            if (s.m_Id != 0)
                skills.AddSkill(s.m_Id, 2, s.m_Level);
        for (int32_t g = 0; g < SCombatUnitBinaryData::USING_GROUPS; ++g)
            for (int32_t k = 0; k < SCombatUnitBinaryData::USING_SLOTS; ++k) {
                const auto& s = data.m_Using[g][k];
                if (s.m_Id == 0)
                    continue;
                skills.AddSkill(s.m_Id, 2, s.m_Level);
                // The skill was added just above, and is now put into slot k of group g.
                skills.DoChgUsingSkill(g, k, s.m_Id, -1);
            }
        // Filled up after the bases are written, so that full life follows from the record's
        // attributes and not from the template's.
        npc->SetLifePercent(100);
        npc->SetName(data.m_Name);
        if (keepAI == 0)
            npc->GetAI().ResetAIType(0);
        // Matrix position 0 is given to the local player's own character, recognised by name;
        // everyone else gets -1. An empty local name matches nobody.
        const int32_t pos = localName[0] && std::strcmp(data.m_Name, localName) == 0 ? 0 : -1;
        SCombatArrange::Join(*arranger, npc, pos, data.m_Row);
    }
    if (data.m_HasCreature != 0) {
        const std::vector<SNpc*> creatures = GenLoadCreatures(data.m_pCreature, data.m_CreatureLen);
        for (size_t k = 0; k < creatures.size(); ++k) {
            SNpc* c = creatures[k];
            if (npc)
                c->SetOwner(npc);
            c->SetLifePercent(100);
            if (keepAI == 0)
                c->GetAI().ResetAIType(0);
            // k stays below the size of m_CreatureRow because GenLoadCreatures returns at most
            // five characters.
            SCombatArrange::Join(*arranger, c, -1, data.m_CreatureRow[k]);
        }
    }
    return true;
}

// Makes a fighting copy of the player's map character and lets it join the arranger. Returns the
// copy's id, 0 on failure, whereas m_FightingNpc keeps its index; the two must not be mixed up.
// Each call replaces m_FightingNpc.
uint32_t SCombatMgr::DefRefPlayerUnitCombat(SPlayer* player, SCombatArranger* arranger, int32_t row)
{
    ICombatWorld& world = SGetCombatWorld();
    SNpc* src = player ? world.GetPlayerNpc(player) : nullptr;
    if (!src || !arranger)
        return 0;
    const int32_t prof = world.GetPlayerProf(player);
    if (prof < 0 || prof > 2)
        return 0;
    SNpc* npc = GenCreateFighter(GEN_PLAYER_TEMPLATE + prof, src->GetLevel());
    if (!npc)
        return 0;
    npc->CombatCpyFrom(src);
    npc->SetLifePercent(100);
    npc->GetAI().ResetAIType(0);
    const uint32_t playerId = world.GetPlayerId(player);
    npc->SetPlayerId(playerId);
    SPlayer* local = world.GetLocalPlayer();
    const char* localName = local ? world.GetPlayerName(local) : "";
    // The name compared is the copy's own, so this has to follow CombatCpyFrom.
    const int32_t pos = localName[0] && std::strcmp(npc->GetName(), localName) == 0 ? 0 : -1;
    SCombatArrange::Join(*arranger, npc, pos, row);
    m_FightingNpc = npc->GetIndex();
    AddCombater(playerId, player);
    return static_cast<uint32_t>(npc->GetId());
}

bool SCombatMgr::RefPlayerMatrixCombat(SPlayer* player, SCombatArranger* arranger, int32_t flag)
{
    ICombatWorld& world = SGetCombatWorld();
    if (!player || !arranger || !world.GetPlayerNpc(player))
        return false;
    world.PrepareCombat(player);
    // Null until a slot of type 1 has made the player's fighting character; creatures in later
    // slots get it as their owner.
    SNpc* copy = nullptr;
    const uint32_t playerId = world.GetPlayerId(player);
    for (int32_t i = 0; i < 8; ++i) {
        int32_t type = 0, pos = 0;
        uint32_t id = 0;
        world.GetFormationSlot(player, i, flag, type, id, pos);
        // Cleared for every slot first, so a slot that sends nobody does not keep the id of an
        // earlier fight.
        world.SetFormationAttendId(player, i, flag, 0);
        if (type == 2) {
            SNpc* c = nullptr;
            IScriptEnv* env = SGetClientScriptEnv();
            if (env) {
                SScriptCallHelper call(env, "G_CreatureMgr:CreatureNpc", 0);
                if (!call.IsFound() || !call.PushArg(static_cast<unsigned int>(id)) || !call.Call() ||
                    !call.GetResultByIdx(0, c))
                    c = nullptr;
            }
            // A creature that cannot be had ends the method at once; whoever joined from the
            // earlier slots stays in the arranger.
            if (!c)
                return false;
            c->SetOwner(copy);
            c->SetLifePercent(100);
            SCombatArrange::Join(*arranger, c, i, pos);
            c->GetAI().ResetAIType(0);
            c->SetPlayerId(playerId);
            world.SetFormationAttendId(player, i, flag, c->GetId());
        } else if (type == 1 && flag != 1) {
            // The player's own character is left out when flag is 1, and only creatures join.
            const uint32_t npcId = DefRefPlayerUnitCombat(player, arranger, pos);
            if (npcId == 0)
                return false;
            if (!arranger->m_Elems.empty()) {
                // The entry joined a moment ago is the last one. Its matrix position, 0 or -1 from
                // the name comparison, gives way to the formation slot number.
                arranger->m_Elems.back().m_MatrixPos = i;
                arranger->m_Elems.back().m_Row = pos;
            }
            copy = SGetLiveNpc(m_FightingNpc);
            world.SetFormationAttendId(player, i, flag, static_cast<int32_t>(npcId));
        }
    }
    // DefRefPlayerUnitCombat does this too, but it does not run when flag is 1 or no slot has type
    // 1, so the player is entered here in any case.
    AddCombater(playerId, player);
    return true;
}

int32_t SCombatMgr::RefPlayerFollowAlly(SPlayer* player, SCombatArranger* arranger, int32_t build)
{
    ICombatWorld& world = SGetCombatWorld();
    const uint8_t* data = nullptr;
    int32_t size = 0, kind = 0;
    // Only a partner record of kind 0 joins as an ally; RefPlayerFollowEnemy takes kind 1.
    if (!player || !arranger || !world.GetPartner(player, data, size, kind) || kind != 0 || size <= 0)
        return 0;
    const size_t before = arranger->m_Elems.size();
    RefPlayerCombatData(data, static_cast<uint32_t>(size), arranger, 0, build, 1);
    // The partner's characters take their rows from the player's formation, starting with slot 3:
    // a main character and two creatures use slots 3, 4 and 5. The rows from the record are
    // overwritten.
    int32_t slot = 3;
    for (size_t i = before; i < arranger->m_Elems.size(); ++i, ++slot) {
        int32_t type = 0, pos = 0;
        uint32_t id = 0;
        world.GetFormationSlot(player, slot, 0, type, id, pos);
        arranger->m_Elems[i].m_Row = pos;
        arranger->m_Elems[i].m_MatrixPos = -1;
    }
    return static_cast<int32_t>(arranger->m_Elems.size() - before);
}

int32_t SCombatMgr::RefPlayerFollowEnemy(SPlayer* player, SCombatArranger* arranger, int32_t build)
{
    ICombatWorld& world = SGetCombatWorld();
    const uint8_t* data = nullptr;
    int32_t size = 0, kind = 0;
    if (!player || !arranger || !world.GetPartner(player, data, size, kind) || kind != 1 || size <= 0)
        return 0;
    const size_t before = arranger->m_Elems.size();
    RefPlayerCombatData(data, static_cast<uint32_t>(size), arranger, 0, build, 1);
    // Unlike for an ally, the rows from the record are kept and only the matrix position is
    // cleared.
    for (size_t i = before; i < arranger->m_Elems.size(); ++i)
        arranger->m_Elems[i].m_MatrixPos = -1;
    return static_cast<int32_t>(arranger->m_Elems.size() - before);
}

SNpc* SCombatMgr::RefNpc(SCombatArranger* arranger, int32_t templateId, int32_t level, int32_t row)
{
    if (!arranger)
        return nullptr;
    SNpc* npc = GenCreateNpc(templateId, level, 0);
    if (!npc)
        return nullptr;
    npc->SetLifePercent(100);
    // A hook that returns true takes over the joining, and the arranger is then not touched here;
    // the character is returned either way.
    if (!CallHookNpc("RefNpc", npc))
        SCombatArrange::Join(*arranger, npc, -1, row);
    return npc;
}

void SCombatMgr::RefOneNpc(SNpc* npc, int32_t row, SCombatArranger* arranger)
{
    // For a character that already exists: unlike RefNpc, it neither fills its life nor asks a
    // hook.
    if (npc && arranger)
        SCombatArrange::Join(*arranger, npc, -1, row);
}

SNpc* SCombatMgr::RefSpeNpc(SCombatArranger* arranger, int32_t templateId, int32_t level, const SSpeNpcArgs& args)
{
    if (!arranger)
        return nullptr;
    SNpc* npc = GenCreateFighter(templateId, level);
    if (!npc)
        return nullptr;
    if (args.Name && args.Name[0])
        npc->SetName(args.Name);
    npc->SetFightSoulID(args.FightSoul);
    npc->SetCreatureNpcColor(args.Color);
    GenSetBase(npc, 1, args.B1);
    GenSetBase(npc, 2, args.B2);
    GenSetBase(npc, 9, args.B9);
    GenSetBase(npc, 5, args.B5);
    if (GenStrategyParam(2) != 0) {
        GenSetBase(npc, 7, args.B7);
        GenSetBase(npc, 8, args.B8);
    }
    GenSetBase(npc, 3, args.B3);
    GenSetBase(npc, 4, args.B4);
    GenSetBase(npc, 10, args.B10);
    GenSetBase(npc, 6, args.B6);
    npc->SetLifeUpLimit(COMPOUND_BASE, args.LifeLimit);
    SNpcSkillList& skills = npc->GetSkillList();
    for (int32_t id : args.Group0)
        if (id != 0)
            skills.AddSkillToGroup(0, id, 1);
    // Groups 1 and 2 are filled in pairs: a zero in Group1 skips the Group2 skill of the same
    // position as well.
    for (int32_t k = 0; k < 3; ++k) {
        if (args.Group1[k] == 0)
            continue;
        skills.AddSkillToGroup(1, args.Group1[k], 1);
        skills.AddSkillToGroup(2, args.Group2[k], 1);
    }
    IScriptEnv* env = SGetClientScriptEnv();
    if (env && args.Script && args.Script[0]) {
        // The script finds its character in the global CurBuildingNpc, which is set to nil
        // afterwards so that later scripts do not meet a leftover character there.
        if (env->PushObject(SSCRIPTOBJARG{npc, "SNpc"}) && env->SetByPath("CurBuildingNpc")) {
            env->DoString(args.Script);
            env->PushNil();
            env->SetByPath("CurBuildingNpc");
        }
    }
    // Filled last, because the life limit above and the build script may both have changed what
    // full life means.
    npc->SetLifePercent(100);
    if (!CallHookNpc("RefNpcSpec", npc))
        SCombatArrange::Join(*arranger, npc, -1, args.Row);
    return npc;
}

// ---- placing ----

void SCombatMgr::Arrange(SCombatArranger* arranger, const SLogicVectorBase& centre, int32_t dir, int32_t side)
{
    if (!arranger || !GetSide(side) || arranger->m_Elems.empty() || !g_pMathUtility)
        return;
    std::vector<int32_t> radii;
    radii.reserve(arranger->m_Elems.size());
    // A null character still adds a radius of 0, so that radii and entries keep the same index, as
    // Layout requires.
    for (const SCombatRQueueElem& e : arranger->m_Elems)
        radii.push_back(e.m_pNpc ? e.m_pNpc->GetR() : 0);
    const int32_t offset = std::max(0, SGetNpcComVar(NPCCFG_COMBAT_MATRIX_OFFSET));
    const std::vector<SCombatPlace> places =
        SCombatArrange::Layout(*arranger, radii, centre, dir, side, m_QueueStyle, offset);
    static const int32_t kRowPriority[3] = {100, 200, 300};
    // Places come smallest radius first, and m_Entry leads back to the character. RefUnit hands
    // out unit ids and draws random numbers in this order, so changing it changes both.
    for (const SCombatPlace& place : places) {
        const SCombatRQueueElem elem = arranger->m_Elems[static_cast<size_t>(place.m_Entry)];
        SCombatUnit* unit = RefUnit(side, elem.m_pNpc, place.m_Pos, dir, elem.m_MatrixPos);
        if (!unit)
            continue;
        unit->SetArrangePos(elem.m_Row);
        // Rows 0, 1 and 2 get 100, 200 and 300; with any other row the unit keeps the priority it
        // has.
        if (elem.m_Row >= 0 && elem.m_Row < 3)
            unit->SetPriority(kRowPriority[elem.m_Row]);
    }
}

// Runs once both sides are placed, since it measures all units together. It picks the wide or the
// close formation and sets the camera scale to match.
void SCombatMgr::ReArrange()
{
    if (CallHook("PreReArrange"))
        return;
    int32_t largest = 0;
    for (SSide& side : m_Sides)
        for (auto& kv : side) {
            SCombatUnit* unit = kv.second;
            SNpc* npc = unit->GetNpc();
            // Units without life neither count for the largest radius nor get their skills
            // prepared.
            if (!npc || unit->GetCurLife() == 0)
                continue;
            largest = std::max(largest, npc->GetR());
            npc->GetSkillList().OnCombatPrepare();
        }
    // One character of radius 200 or a side of three units is enough for the wide formation. The
    // side sizes count every listed unit, including those without life.
    if (largest >= 200 || m_Sides[0].size() >= 3 || m_Sides[1].size() >= 3) {
        m_WideFormation = 1;
        m_CameraScale = 1.0f;
    } else {
        m_WideFormation = 0;
        for (SSide& side : m_Sides)
            for (auto& kv : side) {
                SCombatUnit* unit = kv.second;
                SNpc* npc = unit->GetNpc();
                if (!npc || unit->GetCurLife() == 0 || !g_pMathUtility)
                    continue;
                SLogicVector pos(npc->GetPos());
                // Each living unit moves 100 in the direction it faces, so two units facing each
                // other end up 200 closer.
                pos.ExtendByAngle(npc->GetDir(), 100);
                // The model steps forward with the character (move kind 1 places it).
                npc->ChgPos(pos, 1, 1);
                // Read back from the character after the move, so the unit's home position is
                // where it really stands.
                unit->SetOrgPos(npc->GetPos());
            }
        m_CameraScale = 0.8f;
    }
    const int32_t scale = GetFightInt(IFC_CAMERA_SCALE);
    // The configured scale is in thousandths: 1500 turns 0.8 into 1.2. Zero or less leaves the
    // scale as chosen above.
    if (scale > 0)
        m_CameraScale = m_CameraScale * static_cast<float>(scale) / 1000.0f;
    CallHook("PostReArrange");
}

SCombatArranger* SCombatMgr::GetUtilArranger(int32_t index)
{
    if (index < 0 || index >= UTIL_ARRANGERS)
        return nullptr;
    // Made on first use and cleared only then, so a later caller finds the entries of the previous
    // use. The manager owns the arrangers; pointers handed out are dead after ReleaseArrangers.
    if (!m_UtilArrangers[index]) {
        m_UtilArrangers[index] = new SCombatArranger;
        m_UtilArrangers[index]->Clear();
    }
    return m_UtilArrangers[index];
}

void SCombatMgr::ReleaseArrangers()
{
    for (SCombatArranger*& a : m_UtilArrangers) {
        delete a;
        a = nullptr;
    }
}

bool SCombatMgr::IsSinglePVE() const
{
    if (m_CombatMapIndex == -1)
        return false;
    const int32_t type = GetArrangeType();
    // The same two types for which ApplySvrBeginFight builds the local player's formation from
    // client data.
    return type == 0 || type == 3;
}

bool SCombatMgr::IsCooperate() const { return m_CombatMapIndex != -1 && GetArrangeType() == 1; }

// ---- the server's start of an instance fight ----

void SCombatMgr::ApplySvrBeginFight(const SRecordValues& v)
{
    using namespace SCombatRecords;
    const SBeginFight r = SRecordAs<SBeginFight>(v);
    const uint32_t fightId = r.fight, style = r.style, step = r.step;
    const int32_t seed = r.seed;
    const uint32_t selfSide = r.side, syncType = r.sync, count1 = r.side1.count;
    // The fighters' records, side 1 first; each is read whole by its unit data.
    std::vector<SRecordArea> records;
    // The list order matters: the index is later compared with count1 to tell side 1 from side 2.
    for (const SRecordList* side : {&r.side1, &r.side2})
        side->Each<SSideUnit>([&records](const SSideUnit& e) { records.push_back(e.unit); });
    const SRecordArea scriptArea = r.script;
    // Copied by length, since the area is given as bytes with a size; an absent area gives an
    // empty script.
    const std::string script = scriptArea.data ? std::string(reinterpret_cast<const char*>(scriptArea.data),
                                                             scriptArea.size)
                                               : std::string();

    IScriptEnv* env = SGetClientScriptEnv();
    if (env) {
        SScriptCallHelper call(env, SScriptFuncPath("OnCombatEvent", "NotifyFightStep"), false);
        if (call.PushArg(static_cast<int>(step)))
            call.Call();
    }
    m_QueueStyle = static_cast<int32_t>(style);
    // Seeded before the set-up, because BeginGenByInstFight already places enemies through
    // RefUnit, which draws from this sequence.
    SetCombatRandSeed(seed);
    m_GiftSeed = static_cast<uint32_t>(seed);
    if (!BeginGenByInstFight(fightId)) {
        SClientLog(kLogClient, "CombatMgr: the instance fight could not be set up");
        return;
    }
    // Has to follow the set-up, since BeginGen resets the side to 1; the same goes for m_SyncType
    // below, which it resets to 0.
    m_SelfSide = selfSide;

    ICombatWorld& world = SGetCombatWorld();
    SCombatSpawnRow centre;
    if (!world.FindSpawnGroup(world.GetInstFightInt(fightId, IFC_MAP_SPAWN), world.GetInstFightText(fightId, IFC_CENTER),
                              centre) ||
        !g_pMathUtility)
        return;
    const int32_t d = centre.Dir;
    SLogicVector anchor1(SLogicVectorBase{centre.X, centre.Y, centre.Z});
    // Copied while anchor1 still stands on the centre; anchor1 is moved back only after everyone
    // has joined.
    SLogicVector anchor2(anchor1);
    anchor2.ExtendByAngle(d, GEN_ANCHOR_DIST);
    m_SyncType = syncType;
    SCombatArranger side1;
    SCombatArranger side2;
    side1.Clear();
    side2.Clear();

    const int32_t u = GetArrangeType();
    // Type 0 sets only own, type 4 only arrangeFlag, type 3 both, and the other types neither.
    // With own the local player's formation joins side 1 from client data; with arrangeFlag main
    // characters are left out and only creatures join.
    const bool arrangeFlag = u == 3 || u == 4;
    const bool own = u == 0 || u == 3;
    SPlayer* local = world.GetLocalPlayer();
    if (own && local)
        RefPlayerMatrixCombat(local, &side1, arrangeFlag ? 1 : 0);
    const char* localName = local ? world.GetPlayerName(local) : "";
    for (size_t k = 0; k < records.size(); ++k) {
        SCombatArranger& target = k < count1 ? side1 : side2;
        const SRecordArea& r = records[k];
        SCombatUnitBinaryData data;
        const bool readable = data.Read(r.data, r.size);
        // The local player's record only shows the side and row; the character itself is built
        // from client data, which is why the record is skipped afterwards.
        if (!own && local && readable && localName[0] && std::strcmp(data.m_Name, localName) == 0) {
            if (data.m_HasCreature != 0 || arrangeFlag)
                RefPlayerMatrixCombat(local, &target, arrangeFlag ? 1 : 0);
            else
                DefRefPlayerUnitCombat(local, &target, data.m_Row);
            continue;
        }
        // The last argument keeps the characters' AI type when own is set; otherwise it is reset
        // to 0.
        RefPlayerCombatData(r.data, r.size, &target, 0, arrangeFlag ? 0 : 1, own ? 1 : 0);
    }
    // Called between joining and placing, so the script can still change who stands in which
    // arranger.
    GenCallUserFunc(GetFightInt(IFC_RUNTIME_ARRANGE), SSCRIPTOBJARG{world.GetMap(m_ParentMapIndex), "SLMap"},
                    SSCRIPTOBJARG{&side1, "SCombatArranger"}, SSCRIPTOBJARG{&side2, "SCombatArranger"});
    const int32_t back = d > 0x8000 ? d - 0x8000 : d + 0x8000;
    // Side 1 stands 500 behind the centre and looks along d, side 2 stands 500 ahead and looks
    // back, so they face each other.
    anchor1.ExtendByAngle(back, GEN_ANCHOR_DIST);
    Arrange(&side1, anchor1, d, 1);
    Arrange(&side2, anchor2, back, 2);
    RefreshRobotState();
    // Needs the units of both sides, so it follows both Arrange calls; the server's script then
    // runs on the finished formation, before Play.
    ReArrange();
    if (!script.empty())
        DoScripts(script.c_str());
    Play();
}
