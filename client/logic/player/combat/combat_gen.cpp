// Combat set-up: the combat scene, the fighters' characters and the formations. Until it is
// built no fight can be generated.
#include "client/logic/player/combat/combat_mgr.h"

// Answers each request to set up a fight with a fixed value and changes no state: starting a fight
// reports false, and the methods that yield a unit, character or arranger return null. Callers
// have to handle these answers as ordinary results.
bool SCombatMgr::BeginGen(int32_t) { return false; }
bool SCombatMgr::BeginGenByInstFight(uint32_t) { return false; }
SCombatUnit* SCombatMgr::RefUnit(int32_t, SNpc*, const SLogicVectorBase&, int32_t, int32_t) { return nullptr; }
// Unlike its neighbours this reports success, although it reads none of the bytes and adds nothing
// to the arranger. True therefore does not mean that a fighter has joined.
bool SCombatMgr::RefPlayerCombatData(const uint8_t*, uint32_t, SCombatArranger*, int32_t, int32_t, int32_t)
{
    return true;
}
bool SCombatMgr::RefPlayerMatrixCombat(SPlayer*, SCombatArranger*, int32_t) { return false; }
uint32_t SCombatMgr::DefRefPlayerUnitCombat(SPlayer*, SCombatArranger*, int32_t) { return 0; }
int32_t SCombatMgr::RefPlayerFollowAlly(SPlayer*, SCombatArranger*, int32_t) { return 0; }
int32_t SCombatMgr::RefPlayerFollowEnemy(SPlayer*, SCombatArranger*, int32_t) { return 0; }
SNpc* SCombatMgr::RefNpc(SCombatArranger*, int32_t, int32_t, int32_t) { return nullptr; }
void SCombatMgr::RefOneNpc(SNpc*, int32_t, SCombatArranger*) {}
SNpc* SCombatMgr::RefSpeNpc(SCombatArranger*, int32_t, int32_t, const SSpeNpcArgs&) { return nullptr; }
void SCombatMgr::Arrange(SCombatArranger*, const SLogicVectorBase&, int32_t, int32_t) {}
void SCombatMgr::ReArrange() {}
SCombatArranger* SCombatMgr::GetUtilArranger(int32_t) { return nullptr; }
// The destructor of SCombatMgr calls this.
void SCombatMgr::ReleaseArrangers() {}
bool SCombatMgr::IsSinglePVE() const { return false; }
bool SCombatMgr::IsCooperate() const { return false; }
void SCombatMgr::ApplySvrBeginFight(const uint8_t*, uint32_t) {}
