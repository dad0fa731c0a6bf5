// The test combat of the developer check of the combat data.
#include "client/logic/combat/combat_check.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "client/core/client_log.h"
#include "client/core/client_scene.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/combat/combat_arranger.h"
#include "client/logic/combat/combat_mgr.h"
#include "client/logic/combat/combat_world.h"
#include "client/logic/player/def_player_rwder.h"

namespace {

// Distance from the fight's centre to each side's anchor. One anchor lies ahead of the centre and
// one behind it, so the two stand 1000 apart.
enum : int32_t { CHK_ANCHOR_DIST = 500 };

// What making the test combat changes on the manager and the scene, kept to be put back.
struct SCheckCombat {
    // Also tells whether a check is in progress: null means nothing was saved, so
    // SBeginCheckCombat may start and SEndCheckCombat has nothing to undo.
    SCombatMgr* m_Mgr = nullptr;
    // Index of the fighting character; it stays -1 until DefRefPlayerUnitCombat has made one.
    int32_t m_Fighter = -1;
    // Id read together with the index. SEndCheckCombat destroys the character only while both
    // still match, so another character found at that index is left alone.
    int32_t m_FighterId = 0;
    int32_t m_State = 0;
    int32_t m_ReEntered = 0;
    int32_t m_FightingNpc = -1;
    int32_t m_AIStarted = 0;
    int32_t m_SelfSide = 0;
    int64_t m_SideCenterTime = 0;
    int32_t m_TriggerPlayRequested = 0;
    int32_t m_PreSceneMode = 0;
    uint32_t m_UnitIdCounter = 0;
    int32_t m_SyncType = 0;
    // Entry 0 belongs to side 1 and entry 1 to side 2, because the manager counts its sides from
    // 1.
    int32_t m_SideR[2] = {};
    int32_t m_MaxRound = 0;
    int32_t m_ProcTime = 0;
    int32_t m_Round = 0;
    int32_t m_TriggerPlayFunc = 0;
    int32_t m_ResultFunc = 0;
    std::string m_Music;
    std::string m_UIEndScripts;
    SDefPlayerRwder m_Rwd;
    int32_t m_Result = -1;
    uint32_t m_FightId = 0;
    SLogicVectorBase m_Center{0, 0, 0};
    int32_t m_Dir = 0;
    // Kept in the order RestoreSeeds takes them: combat, log, client, gift.
    int32_t m_Seeds[4] = {};
    std::string m_BgMusic;
    int32_t m_MapMusicOn = 1;
};

SCheckCombat g_Check;

// Must run before BeginGen or BeginGenByInstFight, which overwrite many of these values. A further
// field reset by them needs a line here and its counterpart in RestoreManager, or the test
// combat's value would stay on the manager.
void SaveManager(SCombatMgr& m, SCheckCombat& s)
{
    s.m_State = m.GetState();
    s.m_ReEntered = m.IsReEntered() ? 1 : 0;
    s.m_FightingNpc = m.GetFightingNpc();
    s.m_AIStarted = m.IsAIStarted() ? 1 : 0;
    s.m_SelfSide = m.GetSelfSide();
    s.m_SideCenterTime = m.GetSideCenterTime();
    s.m_TriggerPlayRequested = m.IsTriggerPlayRequested() ? 1 : 0;
    s.m_PreSceneMode = m.GetPreSceneMode();
    s.m_UnitIdCounter = m.GetUnitIdCounter();
    s.m_SyncType = m.GetSyncType();
    s.m_SideR[0] = m.GetSideR(1);
    s.m_SideR[1] = m.GetSideR(2);
    s.m_MaxRound = m.GetMaxRound();
    s.m_ProcTime = m.GetProcTime();
    s.m_Round = m.GetRound();
    s.m_TriggerPlayFunc = m.GetTriggerPlayFunc();
    s.m_ResultFunc = m.GetResultFunc();
    s.m_Music = m.GetMusicName();
    s.m_UIEndScripts = m.GetUIEndScripts();
    s.m_Rwd = m.GetRwd();
    s.m_Result = m.GetResult();
    s.m_FightId = m.GetFightId();
    s.m_Center = m.GetCombatCenter();
    s.m_Dir = m.GetCombatDir();
    s.m_Seeds[0] = m.GetCombatRandSeed();
    s.m_Seeds[1] = m.GetLogSeed();
    s.m_Seeds[2] = m.GetClientSeed();
    s.m_Seeds[3] = m.GetGiftSeed();
    // BeginGen empties the background music and switches the map music off on a fresh entry, so
    // these two scene settings are kept as well.
    s.m_BgMusic = SGetClientScene().GetBgMusic();
    s.m_MapMusicOn = SGetClientScene().IsMapMusicOn();
}

void RestoreManager(SCombatMgr& m, const SCheckCombat& s)
{
    m.SetState(s.m_State);
    m.SetReEntered(s.m_ReEntered != 0);
    m.SetFightingNpc(s.m_FightingNpc);
    m.SetAIStarted(s.m_AIStarted != 0);
    m.ResetSelfSide(s.m_SelfSide);
    m.SetSideCenterTime(s.m_SideCenterTime);
    m.SetTriggerPlayRequested(s.m_TriggerPlayRequested != 0);
    m.SetPreSceneMode(s.m_PreSceneMode);
    m.SetUnitIdCounter(s.m_UnitIdCounter);
    m.ResetSyncType(s.m_SyncType);
    m.SetSideR(1, s.m_SideR[0]);
    m.SetSideR(2, s.m_SideR[1]);
    m.SetMaxRound(s.m_MaxRound);
    // The time is moved by the difference: with 0 saved and 120 reached, -120 is added and the
    // manager is back at 0.
    m.AddProcTime(s.m_ProcTime - m.GetProcTime());
    m.SetRound(s.m_Round);
    m.SetTriggerPlayFunc(s.m_TriggerPlayFunc);
    m.SetResultFunc(s.m_ResultFunc);
    m.SetMusicName(s.m_Music.c_str());
    m.ResetEndUIScrips(s.m_UIEndScripts.c_str());
    m.GetRwd() = s.m_Rwd;
    m.SetResult(s.m_Result);
    m.SetFightId(s.m_FightId);
    m.SetCombatCenter(s.m_Center);
    m.SetCombatDir(s.m_Dir);
    m.RestoreSeeds(s.m_Seeds[0], s.m_Seeds[1], s.m_Seeds[2], s.m_Seeds[3]);
    SClientScene& scene = SGetClientScene();
    // The scene is touched only where it differs, so a check that never got as far as changing the
    // music does not set the same track again.
    if (scene.GetBgMusic() != s.m_BgMusic)
        scene.SetBgMusic(s.m_BgMusic.c_str(), 1, true);
    if (scene.IsMapMusicOn() != s.m_MapMusicOn)
        scene.EnableMapMusic(s.m_MapMusicOn);
}

}  // namespace

SNpc* SBeginCheckCombat(uint32_t fightId)
{
    ICombatWorld& world = SGetCombatWorld();
    const int32_t mapIndex = world.GetClientMapIndex();
    SCombatMgr* mgr = world.GetMapCombat(mapIndex);
    SPlayer* player = world.GetLocalPlayer();
    if (!mgr || !player || g_Check.m_Mgr)
        return nullptr;
    // A check must not disturb a fight under way.
    if (mgr->GetCombatMapIndex() != -1 || mgr->GetState() != SCombatMgr::STATE_IDLE) {
        SClientLog(kLogClient, "ChkCombatCfgs: a fight runs on this map");
        return nullptr;
    }
    // A negative count is raised to 0 before the cast; cast directly, -1 would become 4294967295
    // and let every nonzero id through.
    if (fightId == 0 || fightId > static_cast<uint32_t>(std::max(0, world.GetInstFightCount()))) {
        SClientLog(kLogClient, "ChkCombatCfgs: the map names no instance fight");
        return nullptr;
    }
    SaveManager(*mgr, g_Check);
    // Recorded before the set-up starts, so that a set-up failing halfway is still undone by
    // SEndCheckCombat. The returns above leave it unset, and End then does nothing for them.
    g_Check.m_Mgr = mgr;
    // A script hook can take the set-up over and make it return true without a combat map, so the
    // map index is tested too.
    if (!mgr->BeginGenByInstFight(fightId) || mgr->GetCombatMapIndex() == -1) {
        SClientLog(kLogClient, "ChkCombatCfgs: the instance fight could not be set up");
        return nullptr;
    }
    SCombatArranger side1;
    SCombatArranger side2;
    side1.Clear();
    side2.Clear();
    if (mgr->DefRefPlayerUnitCombat(player, &side1, 0) == 0) {
        SClientLog(kLogClient, "ChkCombatCfgs: no fighting character for the local player");
        return nullptr;
    }
    // Noted before placing, so that SEndCheckCombat can find the character even when Arrange gives
    // it no place.
    g_Check.m_Fighter = mgr->GetFightingNpc();
    if (SNpc* npc = SGetLiveNpc(g_Check.m_Fighter))
        g_Check.m_FighterId = npc->GetId();
    // The two sides face each other across the fight's centre, as a fight of the server's.
    const int32_t d = mgr->GetCombatDir();
    // Half a turn is 0x8000: direction 10000 gives 42768, and 40000 gives 7232.
    const int32_t back = d > 0x8000 ? d - 0x8000 : d + 0x8000;
    SLogicVector anchor1(mgr->GetCombatCenter());
    SLogicVector anchor2(mgr->GetCombatCenter());
    anchor1.ExtendByAngle(back, CHK_ANCHOR_DIST);
    anchor2.ExtendByAngle(d, CHK_ANCHOR_DIST);
    mgr->Arrange(&side1, anchor1, d, 1);
    mgr->Arrange(&side2, anchor2, back, 2);
    SNpc* fighter = SGetLiveNpc(g_Check.m_Fighter);
    // Arrange returns nothing, and RefUnit clears the combat unit again when it fails, so an
    // attached unit is the sign that the fighter was placed.
    if (!fighter || !fighter->GetCombatUnit()) {
        SClientLog(kLogClient, "ChkCombatCfgs: the fighting character found no place in the fight");
        return nullptr;
    }
    return fighter;
}

void SEndCheckCombat()
{
    SCombatMgr* mgr = g_Check.m_Mgr;
    if (!mgr)
        return;
    // Releasing the combat map takes its characters with it; a fighting character that never
    // reached the map goes here.
    mgr->Unload();
    SNpc* fighter = SGetLiveNpc(g_Check.m_Fighter);
    // Looked up again after Unload, since the character may have gone with the map.
    if (fighter && fighter->GetId() == g_Check.m_FighterId && g_Check.m_FighterId != 0) {
        if (SNpcSet* npcs = SNpcSet::Instance())
            npcs->Destroy(g_Check.m_Fighter);
    }
    RestoreManager(*mgr, g_Check);
    // The fresh record has a null manager, which lets the next check begin.
    g_Check = SCheckCombat();
}
