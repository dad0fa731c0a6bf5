// Combat presentation: the pre-scene, cameras, focus point and music. Until it is built a
// fight shows nothing and the pre-scene ends at once.
#include "client/logic/player/combat/combat_mgr.h"

void SCombatMgr::BeginPreScene() {}
void SCombatMgr::PreSceneStep() {}
void SCombatMgr::PrepareUnit(SCombatUnit*) {}
void SCombatMgr::ChkRP() {}
void SCombatMgr::RefreshSideCenters() {}
void SCombatMgr::PlaceFocus(bool) {}
void SCombatMgr::ChooseCamera(int32_t, bool) {}
void SCombatMgr::LeaveEnv(bool) {}
void SCombatMgr::SetUnitsVisible(bool) {}
void SCombatMgr::EnableMusic(int32_t) {}
void SCombatMgr::OnHitCnt(int32_t) {}
