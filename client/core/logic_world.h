// The logic world: the thirty game logic modules, their start/stop order and the category table
// that routes server records to them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "client/core/logic_links.h"
#include "client/core/logic_module.h"

class IScriptEnv;

class SClientLoginMgr;
class SMapSet;
class SNpcSet;
class SClientDialogMgr;
class SItemMgr;
class SObjSet;
class SPlayerSet;
class SSkillMgr;
class SClientPlayerCtrMgr;
class SStatusMgr;
class SClientChatMgr;
class SMissleSet;
class STaskMgr;
class SClientTeamMgr;
class SClientFriendMgr;
class SClientSocietyUtiliyMgr;
class SClientMailMgr;
class SClientAuctionMgr;
class SClientRankingMgr;
class SMovieSceneMgr;
class SClientIBShop;
class SLeagueMgr;
class SClientGameMasterMgr;
class SCreatureMgr;
class SSignupMgr;
class SClientViewUtilityMgr;
class SClientVerifyMgr;
class SRewardMgr;
class SMovieDialogMgr;
class SUserFuncMgr;

// Main thread only.
//
// The modules live in the logic layer above the client core, so the core cannot construct them
// itself: the constructor calls the creator of the links table it is given. It constructs the
// modules in declaration order, fills the typed pointers below and registers them in
// registration order. Init fails, naming it, when the table lacks a link.
//
// A world is the current one (SGetLogicWorld) from the start of its construction, so that its
// modules reach their own links while they are made, until its destruction, which hands the
// place back to the world that was current before it.
class SClientLogicWorld {
public:
    enum { CATEGORY_COUNT = 256 };

    // A world whose modules its maker registers (tests, tools): the table's creator is not called
    // and Init checks nothing; its modules reach the table's links, and a missing one stops the
    // client naming it.
    struct SNoModules {};

    // Keeps the table by reference: it outlives the world.
    explicit SClientLogicWorld(const SLogicWorldLinks& links);
    SClientLogicWorld(const SLogicWorldLinks& links, SNoModules);
    ~SClientLogicWorld();
    SClientLogicWorld(const SClientLogicWorld&) = delete;
    SClientLogicWorld& operator=(const SClientLogicWorld&) = delete;

    // Appends the module to the list; claims categories first..last when both lie in 0..255 and
    // first <= last (a later claim overwrites an earlier one). -1, -1 for no category.
    void Register(IClientLogicModule* module, int first, int last);

    // Init of every module in list order, even after a failure; true when all succeeded. The
    // start-up progress callback runs after each module. A world made from a table that lacks a
    // link has no modules: Init logs "missing part: <name>" and fails.
    bool Init();
    // Unit of every module, last registered first.
    void Unit();
    // OnExit of every module in list order, then "G_LogicEnv":Exit() in the script environment.
    void OnExit();
    // Hands the record to the module of its category (byte 0); nothing without one.
    void DispatchToModule(const uint8_t* data, uint32_t length);

    // The environment "Client" that OnExit calls into; set by the client core. Null: no call.
    void SetScriptEnv(IScriptEnv* env) { m_pScriptEnv = env; }

    // The table the world was made from.
    const SLogicWorldLinks* GetLinks() const { return m_pLinks; }

    int GetModuleCount() const { return static_cast<int>(m_Modules.size()); }
    IClientLogicModule* GetModule(int index) const;
    IClientLogicModule* GetCategoryModule(int category) const;

    // Filled by the modules creator; null in a world without modules.
    SClientLoginMgr* m_pClientLoginMgr = nullptr;
    SMapSet* m_pMapSet = nullptr;
    SNpcSet* m_pNpcSet = nullptr;
    SClientDialogMgr* m_pClientDialogMgr = nullptr;
    SItemMgr* m_pItemMgr = nullptr;
    SObjSet* m_pObjSet = nullptr;
    SPlayerSet* m_pPlayerSet = nullptr;
    SSkillMgr* m_pSkillMgr = nullptr;
    SClientPlayerCtrMgr* m_pClientPlayerCtrMgr = nullptr;
    SStatusMgr* m_pStatusMgr = nullptr;
    SClientChatMgr* m_pClientChatMgr = nullptr;
    SMissleSet* m_pMissleSet = nullptr;
    STaskMgr* m_pTaskMgr = nullptr;
    SClientTeamMgr* m_pClientTeamMgr = nullptr;
    SClientFriendMgr* m_pClientFriendMgr = nullptr;
    SClientSocietyUtiliyMgr* m_pClientSocietyUtiliyMgr = nullptr;
    SClientMailMgr* m_pClientMailMgr = nullptr;
    SClientAuctionMgr* m_pClientAuctionMgr = nullptr;
    SClientRankingMgr* m_pClientRankingMgr = nullptr;
    SMovieSceneMgr* m_pMovieSceneMgr = nullptr;
    SClientIBShop* m_pClientIBShop = nullptr;
    SLeagueMgr* m_pLeagueMgr = nullptr;
    SClientGameMasterMgr* m_pClientGameMasterMgr = nullptr;
    SCreatureMgr* m_pCreatureMgr = nullptr;
    SSignupMgr* m_pSignupMgr = nullptr;
    SClientViewUtilityMgr* m_pClientViewUtilityMgr = nullptr;
    SClientVerifyMgr* m_pClientVerifyMgr = nullptr;
    SRewardMgr* m_pRewardMgr = nullptr;
    SMovieDialogMgr* m_pMovieDialogMgr = nullptr;
    SUserFuncMgr* m_pUserFuncMgr = nullptr;

private:
    const SLogicWorldLinks* m_pLinks = nullptr;
    // The first link the table lacked; the world then has no modules and Init fails naming it.
    const char* m_pMissingLink = nullptr;
    std::unique_ptr<IClientLogicModuleSet> m_ModuleSet;
    std::vector<IClientLogicModule*> m_Modules;
    IClientLogicModule* m_Categories[CATEGORY_COUNT];
    IScriptEnv* m_pScriptEnv = nullptr;
    // The world that was current when this one was made.
    SClientLogicWorld* m_pOuter = nullptr;
};

// The world made last and not yet destroyed (the client core's in the program), or null while
// there is none. Main thread only.
SClientLogicWorld* SGetLogicWorld();
