// The turn combat's link to the maps, the instance fight and spawn tables, the local player,
// the items and the cut-scenes; handed to the logic world through its links table.
#include <climits>
#include <cstdint>

#include "client/logic/world/logic_link_impls.h"
#include "client/logic/item/item.h"
#include "client/logic/item/item_mgr.h"
#include "client/logic/world/logic_modules.h"
#include "client/logic/map/instance_cfg.h"
#include "client/logic/map/logic_map.h"
#include "client/logic/map/map_cfg.h"
#include "client/logic/map/map_set.h"
#include "client/logic/map/map_template.h"
#include "client/logic/movie/movie_scene_mgr.h"
#include "client/logic/npc/npc.h"
#include "client/logic/combat/combat_mgr.h"
#include "client/logic/combat/combat_world.h"
#include "client/logic/player_local/player.h"
#include "client/logic/player_local/player_combat.h"
#include "client/logic/player/player_ctr_mgr.h"
#include "client/logic/player/skill_mgr.h"

namespace {

SLMap* LiveMap(int32_t index)
{
    SLMap* map = SGetLMap(index);
    return map && map->IsValid() ? map : nullptr;
}

class SCombatWorldImpl final : public ICombatWorld {
public:
    SLMap* GetMap(int32_t mapIndex) override { return LiveMap(mapIndex); }
    SCombatMgr* GetMapCombat(int32_t mapIndex) override
    {
        SLMap* map = LiveMap(mapIndex);
        return map ? &map->GetCombatMgr() : nullptr;
    }
    int32_t GetClientMapIndex() override
    {
        SMapSet* maps = SGetMapSet();
        return maps ? maps->GetClientMapIndex() : -1;
    }
    int32_t NewCombatMap(int32_t templateId, int32_t instanceLevel) override
    {
        SMtFLArray<SLMap>* pool = SGetLMapPool();
        const int32_t index = pool ? pool->Require() : -1;
        SLMap* map = SGetLMap(index);
        if (!map)
            return -1;
        if (!map->Init(index, templateId, instanceLevel, 0)) {
            SMapSet::ReleaseMap(index);
            return -1;
        }
        return index;
    }
    void PrepareCombatMap(int32_t mapIndex) override
    {
        if (SLMap* map = LiveMap(mapIndex))
            map->UpdateSpawner();
    }
    void FreeCombatMap(int32_t mapIndex) override
    {
        if (SGetLMap(mapIndex))
            SMapSet::ReleaseMap(mapIndex);
    }
    bool AddNpc(int32_t mapIndex, SNpc* npc) override
    {
        SLMap* map = LiveMap(mapIndex);
        return map && npc && map->AddNpc(npc, npc->GetPos());
    }
    int32_t GetMapTemplateId(int32_t mapIndex) override
    {
        SLMap* map = LiveMap(mapIndex);
        return map ? map->GetTemplateID() : 0;
    }
    int32_t GetInstanceLv(int32_t mapIndex) override
    {
        SLMap* map = LiveMap(mapIndex);
        return map ? map->GetInstanceLv() : 0;
    }
    bool IsGamingInstance(int32_t mapIndex) override
    {
        SLMap* map = LiveMap(mapIndex);
        return map && map->IsGamingInstance();
    }
    void SetAllNpcVisible(int32_t mapIndex, int32_t visible) override
    {
        if (SLMap* map = LiveMap(mapIndex))
            map->SetAllNpcVisible(visible != 0);
    }
    void TransToCombatRevive(int32_t mapIndex) override
    {
        SLMap* map = LiveMap(mapIndex);
        SNpc* npc = SGetLocalPlayerNpc();
        if (!map || !npc || !map->IsGamingInstance())
            return;
        const SMapReviveCfg* revive = SGetMapReviveTable(map->GetTemplateID());
        if (!revive)
            return;
        const int32_t combatPos = revive->GetCombatPosIdByIdx(1);
        const int32_t pos = combatPos > 0 ? combatPos : 1;
        if (pos > revive->GetRowNum())
            return;
        npc->TransToRevPos(pos, 0, 1);
    }
    void RollDrop(int32_t dropId, uint32_t& seed, SDefPlayerRwder& out) override
    {
        if (SMapSet* maps = SGetMapSet())
            maps->GetNpcCommonRwd(dropId, &seed, &out);
    }
    const char* GetItemName(const SItemTemplateId& id) override
    {
        SItemMgr* items = SGetItemMgr();
        SItem* item = items ? items->GetDescItemById(id) : nullptr;
        return item ? item->GetName() : nullptr;
    }

    int32_t GetInstFightCount() override
    {
        const SInstFightSet* table = SGetInstFightTable();
        return table ? table->GetRowNum() : 0;
    }
    int32_t GetInstFightInt(uint32_t fightId, int32_t column) override
    {
        const SInstFightSet* table = SGetInstFightTable();
        if (!table || fightId == 0 || fightId > static_cast<uint32_t>(table->GetRowNum()))
            return -1;
        return table->GetInt(static_cast<int32_t>(fightId) - 1, column);
    }
    const char* GetInstFightText(uint32_t fightId, int32_t column) override
    {
        const SInstFightSet* table = SGetInstFightTable();
        if (!table || fightId == 0 || fightId > static_cast<uint32_t>(table->GetRowNum()))
            return "";
        const char* text = table->GetStr(static_cast<int32_t>(fightId) - 1, column);
        return text ? text : "";
    }
    bool FindSpawnGroup(int32_t spawnTable, const char* group, SCombatSpawnRow& row) override
    {
        const SMapSpawnCfg* table = SGetMapSpawnTable(spawnTable);
        const int32_t r = table && group ? table->FindGroupByName(group) : 0;
        if (r <= 0)
            return false;
        ReadRow(*table, r, row);
        return true;
    }
    int32_t GetSpawnRowCount(int32_t spawnTable) override
    {
        const SMapSpawnCfg* table = SGetMapSpawnTable(spawnTable);
        return table ? table->GetRowNum() : 0;
    }
    bool GetSpawnRow(int32_t spawnTable, int32_t row, SCombatSpawnRow& out, const char** group) override
    {
        const SMapSpawnCfg* table = SGetMapSpawnTable(spawnTable);
        if (!table || row < 1 || row > table->GetRowNum())
            return false;
        ReadRow(*table, row, out);
        if (group)
            *group = table->GetStrAttr(row, MSPAWN_NAME);
        return true;
    }

    SPlayer* GetLocalPlayer() override { return SGetLocalPlayer(); }
    SNpc* GetPlayerNpc(SPlayer* player) override { return player ? player->GetNpc() : nullptr; }
    uint32_t GetPlayerId(SPlayer* player) override { return player ? player->GetID() : 0; }
    int32_t GetPlayerMapIndex(SPlayer* player) override
    {
        SLMap* map = player ? player->GetMap() : nullptr;
        return map ? map->GetMapIndex() : -1;
    }
    void ReqInstStep(SPlayer* player, int32_t step) override
    {
        if (player)
            player->ReqInstStep(static_cast<uint32_t>(step));
    }
    bool IsRobotEnabled(SPlayer* player) override { return player && player->GetCombat().IsRobotEnabled(); }
    void PreparePlay(SPlayer* player) override
    {
        if (player)
            player->GetCombat().PreparePlay();
    }
    void AddPartner(SPlayer* player, const uint8_t* record, uint32_t length, int32_t slot) override
    {
        // The slot byte of the server's record names the partner's kind (ally or enemy).
        if (player && length <= static_cast<uint32_t>(INT32_MAX))
            player->GetCombat().AddPartner(record, static_cast<int32_t>(length), slot);
    }
    void RmvPartner(SPlayer* player, int32_t slot) override
    {
        if (player)
            player->GetCombat().RmvPartner(slot);
    }
    const char* GetPlayerName(SPlayer* player) override { return player ? player->GetName() : ""; }
    int32_t GetPlayerProf(SPlayer* player) override { return player ? player->GetProf() : 0; }
    bool GetFormationSlot(SPlayer* player, int32_t slot, int32_t formation, int32_t& type, uint32_t& id,
                          int32_t& row) override
    {
        if (!player || slot < 0 || slot > 7 || formation < 0 || formation > 1)
            return false;
        const SPlayerCombat& combat = player->GetCombat();
        type = combat.GetCombatUnitType(slot, formation);
        id = combat.GetCombatUnitID(slot, formation);
        row = combat.GetCombatUnitPos(slot, formation);
        return true;
    }
    void SetFormationAttendId(SPlayer* player, int32_t slot, int32_t formation, int32_t value) override
    {
        if (player)
            player->GetCombat().SetCombatAttendId(slot, value, formation);
    }
    void PrepareCombat(SPlayer* player) override
    {
        if (player)
            player->GetCombat().PrepareCombat();
    }
    bool GetPartner(SPlayer* player, const uint8_t*& data, int32_t& size, int32_t& kind) override
    {
        const SPlayerCombat::SPartner* partner = player ? player->GetCombat().GetPartner(0) : nullptr;
        if (!partner)
            return false;
        data = partner->m_pData;
        size = partner->m_Size;
        kind = partner->m_Kind;
        return true;
    }
    const char* GetMapTemplateText(int32_t mapIndex, int32_t column) override
    {
        SLMap* map = LiveMap(mapIndex);
        if (!map)
            return "";
        const char* text = SMapTemplateQueryer(map->GetTemplateID()).GetStr(column);
        return text ? text : "";
    }
    void ZoomCombatCamera(float scale, int32_t ms) override
    {
        if (SClientPlayerCtrMgr* ctr = SGetClientPlayerCtrMgr())
            ctr->ScaleCombatCurve(scale, ms);
    }

    bool IsCombatMoving() override
    {
        SMovieSceneMgr* movies = SGetMovieSceneMgr();
        return movies && movies->IsCombatMoving() != 0;
    }
    bool IsMovieProcessing() override
    {
        SMovieSceneMgr* movies = SGetMovieSceneMgr();
        return movies && movies->IsProcess() != 0;
    }
    bool IsCombatCameraOn() override
    {
        SMovieSceneMgr* movies = SGetMovieSceneMgr();
        return movies && (movies->GetCurPlayChoice() & MOVIE_PLAY_COMBAT_VIEW) != 0;
    }
    void UnloadMovie() override
    {
        if (SMovieSceneMgr* movies = SGetMovieSceneMgr())
            movies->Unload();
    }

private:
    static void ReadRow(const SMapSpawnCfg& table, int32_t row, SCombatSpawnRow& out)
    {
        out.X = table.GetIntAttr(row, MSPAWN_X);
        out.Y = table.GetIntAttr(row, MSPAWN_Y);
        out.Z = table.GetIntAttr(row, MSPAWN_Z);
        out.Dir = table.GetIntAttr(row, MSPAWN_DIR);
        out.Priority = table.GetIntAttr(row, MSPAWN_LVOFFSET);
    }
};

SCombatWorldImpl g_CombatWorldImpl;

}  // namespace

ICombatWorld* SLogicCombatWorld() { return &g_CombatWorldImpl; }
