// The bases of the tests' fakes of the fighters' links to the modules above them: no cut-scene
// moves, nothing is shown, no target slows an act; the combat world answers "none" (null, -1, 0,
// false) and every request does nothing. Installed before each test where the table has no link.
#pragma once

#include <cstdint>

#include "client/logic/combat/combat_unit.h"
#include "client/logic/combat/combat_world.h"
#include "tests/support/logic_link_bases.h"

namespace znvtest {

class CombatUnitLinkBase : public ICombatUnitLink {
public:
    bool IsCombatMoving() override { return false; }
    void PlayCombatMovie(int32_t, SNpc*) override {}
    void PlayEffect(const char*, const SLogicVectorBase&, int32_t) override {}
    void ShowTransitionEffect(bool) override {}
    bool NeedsSlowDown(const SNpc*) override { return false; }
};

class CombatWorldBase : public ICombatWorld {
public:
    SLMap* GetMap(int32_t /*mapIndex*/) override { return nullptr; }
    SCombatMgr* GetMapCombat(int32_t /*mapIndex*/) override { return nullptr; }
    int32_t GetClientMapIndex() override { return -1; }
    int32_t NewCombatMap(int32_t /*templateId*/, int32_t /*instanceLevel*/) override { return -1; }
    void PrepareCombatMap(int32_t /*mapIndex*/) override {}
    void FreeCombatMap(int32_t /*mapIndex*/) override {}
    bool AddNpc(int32_t /*mapIndex*/, SNpc* /*npc*/) override { return false; }
    int32_t GetMapTemplateId(int32_t /*mapIndex*/) override { return 0; }
    int32_t GetInstanceLv(int32_t /*mapIndex*/) override { return 0; }
    bool IsGamingInstance(int32_t /*mapIndex*/) override { return false; }
    void SetAllNpcVisible(int32_t /*mapIndex*/, int32_t /*visible*/) override {}
    void TransToCombatRevive(int32_t /*mapIndex*/) override {}
    void RollDrop(int32_t /*dropId*/, uint32_t& /*seed*/, SDefPlayerRwder& /*out*/) override {}
    const char* GetItemName(const SItemTemplateId& /*id*/) override { return nullptr; }
    void ZoomCombatCamera(float /*scale*/, int32_t /*ms*/) override {}
    int32_t GetInstFightCount() override { return 0; }
    int32_t GetInstFightInt(uint32_t /*fightId*/, int32_t /*column*/) override { return -1; }
    const char* GetInstFightText(uint32_t /*fightId*/, int32_t /*column*/) override { return ""; }
    bool FindSpawnGroup(int32_t /*spawnTable*/, const char* /*group*/, SCombatSpawnRow& /*row*/) override
    {
        return false;
    }
    int32_t GetSpawnRowCount(int32_t /*spawnTable*/) override { return 0; }
    bool GetSpawnRow(int32_t /*spawnTable*/, int32_t /*row*/, SCombatSpawnRow& /*out*/,
                             const char** /*group*/) override
    {
        return false;
    }
    SPlayer* GetLocalPlayer() override { return nullptr; }
    SNpc* GetPlayerNpc(SPlayer* /*player*/) override { return nullptr; }
    uint32_t GetPlayerId(SPlayer* /*player*/) override { return 0; }
    int32_t GetPlayerMapIndex(SPlayer* /*player*/) override { return -1; }
    bool IsRobotEnabled(SPlayer* /*player*/) override { return false; }
    void PreparePlay(SPlayer* /*player*/) override {}
    void AddPartner(SPlayer* /*player*/, const uint8_t* /*record*/, uint32_t /*length*/,
                            int32_t /*slot*/) override
    {
    }
    void RmvPartner(SPlayer* /*player*/, int32_t /*slot*/) override {}
    void ReqInstStep(SPlayer* /*player*/, int32_t /*step*/) override {}
    bool IsCombatMoving() override { return false; }
    bool IsMovieProcessing() override { return false; }
    bool IsCombatCameraOn() override { return false; }
    void UnloadMovie() override {}
    const char* GetPlayerName(SPlayer* /*player*/) override { return ""; }
    int32_t GetPlayerProf(SPlayer* /*player*/) override { return 0; }
    bool GetFormationSlot(SPlayer* /*player*/, int32_t /*slot*/, int32_t /*formation*/, int32_t& /*type*/,
                                  uint32_t& /*id*/, int32_t& /*row*/) override
    {
        return false;
    }
    void SetFormationAttendId(SPlayer* /*player*/, int32_t /*slot*/, int32_t /*formation*/,
                              int32_t /*value*/) override
    {
    }
    void PrepareCombat(SPlayer* /*player*/) override {}
    bool GetPartner(SPlayer* /*player*/, const uint8_t*& /*data*/, int32_t& /*size*/, int32_t& /*kind*/) override
    {
        return false;
    }
    const char* GetMapTemplateText(int32_t /*mapIndex*/, int32_t /*column*/) override { return ""; }
};

}  // namespace znvtest

ZNV_LINK_BASE(ICombatUnitLink, CombatUnitLinkBase, pCombatUnit);
ZNV_LINK_BASE(ICombatWorld, CombatWorldBase, pCombatWorld);
