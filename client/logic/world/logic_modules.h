// Accessors of the game logic modules inside the one client core's logic world.
#pragma once

#include "client/core/logic_world.h"

// Builds the thirty modules into the world (the creator of the links table); first installs the
// table's links and the modules' tables and hooks (SLinkLogicModules).
IClientLogicModuleSet* SCreateClientLogicModules(SClientLogicWorld& world);
// The modules creator and the links between the modules, for the links table.
void SFillLogicWorldLinks(SLogicWorldLinks& links);
// Hands the table's links to the modules that use them and installs the modules' configuration
// creators and the hooks between them. The wiring calls it before anything reads a table; the
// modules creator again for its world. Safe to call again. A missing module link stops the
// client naming it (SMissingLogicLink).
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
