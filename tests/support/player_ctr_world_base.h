// The base of the tests' player control worlds: no local character, nothing on the map, every
// question answers no and every request does nothing; the skill template reads stay the world's.
// Installed before each test where the table has no world.
#pragma once

#include "client/logic/player/player_ctr_world.h"
#include "tests/support/logic_link_bases.h"

namespace znvtest {

class PlayerCtrWorldBase : public IPlayerCtrWorld {
public:
    bool HasLocal() override { return false; }
    bool IsDead() override { return true; }
    bool IsActDead() override { return false; }
    int32_t GetDoing() override { return 0; }
    SLogicVectorBase GetPos() override { return SLogicVectorBase{0, 0, 0}; }
    int32_t GetDir() override { return 0; }
    bool IsRunning() override { return false; }
    bool CanInterruptAction() override { return false; }
    bool CanActSkill() override { return false; }
    bool IsPlayerFlagSet() override { return false; }
    void RunTo(int32_t /*x*/, int32_t /*y*/, int32_t /*fast*/) override {}
    void StopRun() override {}
    void ForceStand() override {}
    void TurnToPos(const SLogicVectorBase& /*pos*/) override {}
    void Turn(int32_t /*dir*/) override {}
    void ChgPos(const SLogicVectorBase& /*pos*/) override {}
    void PosReport(int32_t /*dir*/, const SLogicVectorBase& /*pos*/, int32_t /*fast*/) override {}
    SLogicVectorBase PredictPos() override { return GetPos(); }
    void StartSpecial(int32_t /*action*/) override {}
    int32_t GetCastingSkill() override { return 0; }
    int32_t FindSkillOfFunc(int32_t /*func*/) override { return 0; }
    bool HasSkill(int32_t /*skillId*/) override { return false; }
    int32_t CheckCast(int32_t /*skillId*/) override { return 1; }
    int32_t CastOrApproach(int32_t /*skillId*/, const SLogicVectorBase& /*point*/,
                           uint32_t& /*approachTarget*/) override
    {
        return 0;
    }
    bool ScreenCastPoint(int32_t /*skillId*/, int32_t /*x*/, int32_t /*y*/, SLogicVectorBase& /*point*/) override
    {
        return false;
    }
    int32_t CheckFollowCast(int32_t /*skillId*/, uint32_t /*targetId*/, SLogicVectorBase& /*runPos*/,
                                    int32_t& /*outFlags*/) override
    {
        return 1;
    }
    bool FollowCast(int32_t /*skillId*/, uint32_t /*targetId*/) override { return false; }
    int32_t CheckFollowStart(int32_t /*skillId*/, uint32_t /*targetId*/) override { return 1; }
    void RaiseSkillOut(int32_t /*skillId*/) override {}
    bool HoldTurnAfterCancel(int32_t /*skillId*/) override { return false; }
    bool CanChgDir() override { return false; }
    void TurnCastDir(int32_t /*dir*/) override {}
    bool StartCast(int32_t /*skillId*/, int32_t /*targetId*/, int32_t /*targetIndex*/, int32_t /*param*/) override
    {
        return false;
    }
    void CancelCast() override {}
    void ShowCastFailed(int32_t /*code*/) override {}
    bool HasMap() override { return false; }
    int32_t GetMapId() override { return 0; }
    bool IsMapInCombat() override { return false; }
    bool IsGamingInstance() override { return false; }
    bool IsMapSceneLoaded() override { return false; }
    bool MoviePlaying() override { return false; }
    bool MovieRuns() override { return false; }
    bool MovieHasEditor() override { return false; }
    bool MovieKeepsLocalEffects() override { return false; }
    bool MovieHasCurrentId() override { return false; }
    bool Pick(uint32_t /*mask*/, int32_t /*x*/, int32_t /*y*/, int32_t /*flag1*/, int32_t /*flag2*/,
                      SPickResult& /*out*/) override
    {
        return false;
    }
    bool FetchAimPoint(int32_t& /*x*/, int32_t& /*y*/) override { return false; }
    bool FindNearestObj(int32_t /*kind*/, uint32_t& /*id*/, SLogicVectorBase& /*pos*/) override { return false; }
    bool GetObjPos(uint32_t /*id*/, SLogicVectorBase& /*pos*/) override { return false; }
    void RaiseObjFocused(uint32_t /*id*/) override {}
    void ReqPick(uint32_t /*objId*/) override {}
    bool GetNpcPos(uint32_t /*id*/, SLogicVectorBase& /*pos*/) override { return false; }
    void ReqDialog(uint32_t /*id*/) override {}
    bool IsPlayerInRadius(uint32_t /*id*/) override { return false; }
    bool IsActionBusy() override { return false; }
    bool BuildRoute(const SLogicVectorBase& /*to*/, std::vector<SLogicVectorBase>& out) override
    {
        out.clear();
        return false;
    }
    bool FindMapEntry(int32_t /*mapId*/, SLogicVectorBase& /*pos*/, int32_t& /*transferMap*/) override { return false; }
    void ReqRecPos() override {}
    bool GetRevivePos(int32_t /*mapId*/, int32_t /*posId*/, SLogicVectorBase& /*pos*/) override { return false; }
    bool IsOnGround() override { return false; }
    void ShowGuideArrow(const SLogicVectorBase& /*target*/) override {}
    void RemoveGuideArrow() override {}
    void UpdateTargetSelEffect() override {}
    void RetestTraps() override {}
    bool RefreshTarget(int32_t /*kind*/, uint32_t /*param*/, int32_t& /*mapId*/, SLogicVectorBase& /*pos*/) override
    {
        return false;
    }
    uint32_t FindTalkNpcOfTemplate(int32_t /*templateId*/) override { return 0; }
    void ReqInstStep() override {}
    int32_t ClickNpcNode(int32_t /*node*/, uint32_t& /*id*/) override { return 0; }
    void RunScript(const char* /*text*/) override {}
    void ArriveForTask(SArriveTask /*task*/, uint32_t /*taskId*/) override {}
    void FacePathDir() override {}
    uint32_t NodeNpcId(int32_t /*node*/) override { return 0; }
    bool IsOtherPlayerNpc(uint32_t /*id*/) override { return false; }
    bool IsFightState() override { return false; }
    void RaiseNpcEvent(const char* /*name*/, int32_t /*kind*/, uint32_t /*id*/) override {}
    int32_t GetNpcType(uint32_t /*id*/) override { return -1; }
    bool SetTargetPlayer(uint32_t /*playerId*/) override { return false; }
    void ReqSwFight() override {}
    int32_t GetMapFlags() override { return 0; }
    void ChatInRoom(const char* /*text*/) override {}
    void ReqTrans(int32_t /*mapId*/) override {}
    bool FindTemplateChar(int32_t /*templateId*/, SLogicVectorBase& /*pos*/) override { return false; }
    bool FindFuncChar(int32_t /*flag*/, SLogicVectorBase& /*pos*/, int32_t& /*templateId*/,
                              int32_t& /*type*/) override
    {
        return false;
    }
    uint32_t FindNpcOfTemplate(int32_t /*templateId*/) override { return 0; }
    bool GetNpcAutoPathPos(int32_t /*templateId*/, int32_t& /*mapId*/, SLogicVectorBase& /*pos*/) override
    {
        return false;
    }
    bool GetPlayerNpcPos(uint32_t /*playerId*/, SLogicVectorBase& /*pos*/) override { return false; }
    bool GetTeamMember(uint32_t /*playerId*/, int32_t& /*mapId*/, SLogicVectorBase& /*pos*/) override { return false; }
    bool GetMapRevivePos(int32_t /*mapId*/, int32_t /*posId*/, SLogicVectorBase& /*pos*/) override { return false; }
    bool GetInstEntrance(int32_t /*instId*/, int32_t& /*mapId*/, SLogicVectorBase& /*pos*/) override { return false; }
    int32_t NearestPosId(const SLogicVectorBase& /*pos*/) override { return 0; }
    bool GetPathDetail(int32_t /*fromId*/, int32_t /*toId*/, SCtrPathDetail& /*out*/) override { return false; }
    int32_t GetMapType() override { return -1; }
    int32_t GetMapCombatState() override { return 0; }
    bool GetCombatFocus(SLogicVectorBase& /*pos*/, int32_t& /*dir*/, SRepresentUnit*& /*unit*/) override
    {
        return false;
    }
    SRepresentUnit* GetLocalUnit() override { return nullptr; }
    int32_t GetRunSpeed() override { return 0; }
    int32_t GetMovieId() override { return 0; }
    void PlaceLocalModel() override {}
    void HideAllNpcs() override {}
    int32_t GetLocalNode() override { return -1; }
    const char* GetCommonName(const char* /*key*/) override { return ""; }
};

}  // namespace znvtest

ZNV_LINK_BASE(IPlayerCtrWorld, PlayerCtrWorldBase, pPlayerCtrWorld);
