// Accessors of the game logic modules inside the one client core's logic world.
#pragma once

#include "client/core/logic_world.h"

// Builds the thirty modules into the world (the creator of the links table); first installs the
// modules' configuration creators (SLinkLogicModules).
IClientLogicModuleSet* SCreateClientLogicModules(SClientLogicWorld& world);
// The modules creator, the links between the modules, their hook sets and their pools (global
// data), for the links table.
void SFillLogicWorldLinks(SLogicWorldLinks& links);
// Installs the modules' configuration creators, once the table's links are all there (the
// modules reach those through the current world's table). The wiring calls it before anything
// reads a configuration table; the modules creator again for its world. Safe to call again. A
// missing module link stops the client naming it (SMissingLogicLink).
void SLinkLogicModules(const SLogicWorldLinks& links);

// Each returns the module of the world of the one client core (SGetLogicWorld), or null while
// no core exists. Main thread only.
SClientLoginMgr* SGetClientLoginMgr();
SPlayerSet* SGetPlayerSet();
SMapSet* SGetMapSet();
SNpcSet* SGetNpcSet();
SClientPlayerCtrMgr* SGetClientPlayerCtrMgr();
SSkillMgr* SGetSkillMgr();
SStatusMgr* SGetStatusMgr();
SItemMgr* SGetItemMgr();
SObjSet* SGetObjSet();
SClientChatMgr* SGetClientChatMgr();
SMissleSet* SGetMissleSet();
STaskMgr* SGetTaskMgr();
SClientTeamMgr* SGetClientTeamMgr();
SClientFriendMgr* SGetClientFriendMgr();
SClientSocietyUtiliyMgr* SGetClientSocietyUtiliyMgr();
SClientRankingMgr* SGetClientRankingMgr();
SMovieSceneMgr* SGetMovieSceneMgr();
SClientIBShop* SGetClientIBShop();
SLeagueMgr* SGetLeagueMgr();
SClientViewUtilityMgr* SGetClientViewUtilityMgr();
SRewardMgr* SGetRewardMgr();
SMovieDialogMgr* SGetMovieDialogMgr();
SUserFuncMgr* SGetUserFuncMgr();
