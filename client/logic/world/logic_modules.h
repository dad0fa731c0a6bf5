// Accessors of the game logic modules inside the one client core's logic world.
#pragma once

#include "client/core/logic_world.h"

// Builds the thirty modules into the world (the creator of the links table).
IClientLogicModuleSet* SCreateClientLogicModules(SClientLogicWorld& world);
// The modules creator, the modules' configuration creators, the links between the modules,
// their hook sets and their pools (global data), for the links table.
void SFillLogicWorldLinks(SLogicWorldLinks& links);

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
