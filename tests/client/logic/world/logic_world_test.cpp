// Logic world: registration order, categories, Init/Unit/OnExit order and record routing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/output.h"
#include "client/core/client_cfg_data.h"
#include "client/core/client_log.h"
#include "client/core/client_login_mgr.h"
#include "client/core/logic_world.h"
#include "client/core/startup_progress.h"
#include "client/core/user_func_mgr.h"
#include "client/core/verify_mgr.h"
#include "client/logic/combat/combat_unit.h"
#include "client/logic/combat/combat_world.h"
#include "client/logic/missle/missle_map_link.h"
#include "client/logic/npc/npc_map_link.h"
#include "client/logic/npc/npc_missle_link.h"
#include "client/logic/npc/npc_player_link.h"
#include "client/logic/npc/skill_combat_link.h"
#include "client/logic/player/player_ctr_world.h"
#include "client/logic/player/skill_link.h"
#include "client/logic/world/logic_modules.h"
#include "client/logic/movie/movie_dialog_mgr.h"
#include "client/logic/npc/npc_pools.h"
#include "client/logic/player_local/player_set.h"
#include "client/logic/player/skill_pool.h"
#include "client/logic/map/map_item_pool.h"
#include "client/logic/social/chat_mgr.h"
#include "client/logic/task/task_mgr.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_logic_links.h"

namespace {

// Records every call into one shared journal.
class SRecordingModule : public IClientLogicModule {
public:
    // The journal is borrowed and has to outlive the module. initOk sets only what Init answers;
    // the call is journalled either way, so a module told to fail still leaves its "init" entry.
    SRecordingModule(std::vector<std::string>* journal, std::string name, bool initOk = true)
        : m_pJournal(journal), m_Name(std::move(name)), m_InitOk(initOk) {}
    bool Init() override { m_pJournal->push_back("init " + m_Name); return m_InitOk; }
    void Unit() override { m_pJournal->push_back("unit " + m_Name); }
    void OnExit() override { m_pJournal->push_back("exit " + m_Name); }
    // The first byte is read unchecked, so a record needs at least one byte to get here. The
    // length covers that leading category byte too: {11, 7, 7} sent to b is journalled as "msg b
    // 11/3".
    void ProcessSvrMsg(const uint8_t* data, uint32_t length) override {
        m_pJournal->push_back("msg " + m_Name + " " + std::to_string(data[0]) + "/" + std::to_string(length));
    }

private:
    std::vector<std::string>* m_pJournal;
    std::string m_Name;
    bool m_InitOk;
};

}  // namespace

// Both sides are compared as plain addresses, so this also needs the module interface to sit at
// the very start of each object; a base at an offset would fail here even in the right position.
TEST(LogicWorld, RegistersTheThirtyModulesInOrder) {
    SClientLogicWorld w(znvtest::LogicWorldLinks());
    ASSERT_EQ(30, w.GetModuleCount());
    // The order of the registration table, through the typed pointers.
    std::vector<const void*> order = {
        w.m_pClientLoginMgr, w.m_pSkillMgr, w.m_pStatusMgr, w.m_pUserFuncMgr, w.m_pObjSet,
        w.m_pMapSet, w.m_pNpcSet, w.m_pMissleSet, w.m_pClientDialogMgr, w.m_pItemMgr,
        w.m_pPlayerSet, w.m_pClientPlayerCtrMgr, w.m_pClientChatMgr, w.m_pClientTeamMgr,
        w.m_pClientFriendMgr, w.m_pClientSocietyUtiliyMgr, w.m_pClientMailMgr,
        w.m_pClientAuctionMgr, w.m_pClientRankingMgr, w.m_pTaskMgr, w.m_pMovieSceneMgr,
        w.m_pClientIBShop, w.m_pLeagueMgr, w.m_pClientGameMasterMgr, w.m_pCreatureMgr,
        w.m_pSignupMgr, w.m_pClientViewUtilityMgr, w.m_pClientVerifyMgr, w.m_pRewardMgr,
        w.m_pMovieDialogMgr};
    for (int i = 0; i < 30; ++i) {
        // The null check comes first because a missing typed pointer would match an equally empty
        // slot and let the comparison pass.
        ASSERT_NE(nullptr, order[i]) << i;
        EXPECT_EQ(order[i], static_cast<const void*>(w.GetModule(i))) << "position " << i;
    }
    // Positions just outside 0 to 29 answer null at both ends.
    EXPECT_EQ(nullptr, w.GetModule(30));
    EXPECT_EQ(nullptr, w.GetModule(-1));
}

TEST(LogicWorld, CategoryTableFollowsTheRegistrations) {
    SClientLogicWorld w(znvtest::LogicWorldLinks());
    // Both ends of a range are inclusive, so 4 to 22 gives the player set nineteen categories. The
    // table has 21 rows for 30 modules; the other nine, such as the missle set and the reward
    // manager, are registered without any category.
    struct Case { int first, last; const void* module; } cases[] = {
        {3, 3, w.m_pClientLoginMgr}, {4, 22, w.m_pPlayerSet}, {23, 73, w.m_pNpcSet},
        {74, 88, w.m_pSkillMgr}, {89, 93, w.m_pStatusMgr}, {94, 111, w.m_pItemMgr},
        {112, 113, w.m_pObjSet}, {114, 114, w.m_pClientChatMgr}, {115, 115, w.m_pTaskMgr},
        {116, 116, w.m_pClientTeamMgr}, {117, 117, w.m_pClientFriendMgr},
        {118, 118, w.m_pClientMailMgr}, {119, 119, w.m_pClientAuctionMgr},
        {120, 120, w.m_pClientRankingMgr}, {121, 121, w.m_pClientIBShop},
        {122, 122, w.m_pLeagueMgr}, {123, 123, w.m_pClientGameMasterMgr},
        {124, 124, w.m_pCreatureMgr}, {125, 125, w.m_pSignupMgr}, {127, 127, w.m_pMapSet},
        {129, 129, w.m_pClientVerifyMgr}};
    // Slots that no row fills stay null, so the full sweep below also proves the gaps: 0 to 2,
    // 126, 128 and everything from 130 up.
    std::vector<const void*> want(256, nullptr);
    for (const Case& c : cases)
        for (int k = c.first; k <= c.last; ++k) want[k] = c.module;
    for (int k = 0; k < 256; ++k) EXPECT_EQ(want[k], static_cast<const void*>(w.GetCategoryModule(k))) << "category " << k;
    EXPECT_EQ(nullptr, w.GetCategoryModule(126));
    EXPECT_EQ(nullptr, w.GetCategoryModule(128));
    // 256 is the first value a category byte cannot hold, and it has to answer null instead of
    // reading past the table.
    EXPECT_EQ(nullptr, w.GetCategoryModule(256));
}

// With a complete table every real module has to succeed, since one failure makes Init answer
// false. OnExit and Unit carry no expectation of their own; the test needs them to return when
// called in this order.
TEST(LogicWorld, RealModulesInitUnitAndExit) {
    SClientLogicWorld w(znvtest::LogicWorldLinks());
    EXPECT_TRUE(w.Init());
    w.OnExit();
    w.Unit();
}

TEST(LogicWorld, InitGoesOnAfterAFailureAndUnitRunsBackwards) {
    std::vector<std::string> journal;
    std::vector<std::unique_ptr<SRecordingModule>> mods;
    // SNoModules gives a world that makes no modules of its own, so positions 1 to 30 are the
    // recording ones. The world is declared after the journal and the modules and is therefore
    // destroyed before them, while its raw pointers still hold.
    SClientLogicWorld w{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    for (int i = 1; i <= 30; ++i) {
        // Only the fourth module fails, early enough that 26 modules after it show whether Init
        // carries on.
        mods.push_back(std::make_unique<SRecordingModule>(&journal, std::to_string(i), i != 4));
        w.Register(mods.back().get(), -1, -1);
    }
    // The progress callback is a plain function pointer, so its lambda cannot capture a local and
    // needs a static. A static is initialised once per process, hence the separate reset for
    // repeated runs.
    static int s_Progress = 0;
    s_Progress = 0;
    // The callback receives the 2 given here on each step, so thirty modules add up to 60.
    // Stopping at the failing fourth module, or skipping its step, would give less.
    SSetStartupProgress([](uint32_t arg) { s_Progress += static_cast<int>(arg); return 0; }, 2);
    EXPECT_FALSE(w.Init());
    // The callback is removed straight after Init so that later start-up steps cannot go on
    // counting into this test's total.
    SSetStartupProgress(nullptr, 0);
    EXPECT_EQ(60, s_Progress);  // once per module
    ASSERT_EQ(30u, journal.size());
    for (int i = 0; i < 30; ++i) EXPECT_EQ("init " + std::to_string(i + 1), journal[i]);

    // Emptying the journal before each phase lets the size check count that phase alone, and the
    // check has to hold before front and back are read.
    journal.clear();
    w.Unit();
    ASSERT_EQ(30u, journal.size());
    EXPECT_EQ("unit 30", journal.front());
    EXPECT_EQ("unit 1", journal.back());

    journal.clear();
    // Unit runs from 30 down to 1, but OnExit runs forwards again, from 1 to 30.
    w.OnExit();
    ASSERT_EQ(30u, journal.size());
    EXPECT_EQ("exit 1", journal.front());
    EXPECT_EQ("exit 30", journal.back());
}

TEST(LogicWorld, RegisterAndDispatchEdges) {
    std::vector<std::string> journal;
    SRecordingModule a(&journal, "a"), b(&journal, "b"), c(&journal, "c");
    SClientLogicWorld w{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    w.Register(nullptr, 1, 2);
    EXPECT_EQ(0, w.GetModuleCount());
    w.Register(&a, 5, 3);  // reversed range: listed, claims nothing
    EXPECT_EQ(1, w.GetModuleCount());
    // The sweep shows that 5 to 3 is not swapped into 3 to 5: the module is counted, yet no
    // category leads to it.
    for (int k = 0; k < 256; ++k) EXPECT_EQ(nullptr, w.GetCategoryModule(k));
    w.Register(&b, 10, 12);
    w.Register(&c, 12, 300);  // beyond the table: claims nothing
    w.Register(&c, 12, 12);   // a later claim overwrites
    // Category 12 has moved from b to c, while b keeps the rest of its 10 to 12 range.
    EXPECT_EQ(&b, w.GetCategoryModule(11));
    EXPECT_EQ(&c, w.GetCategoryModule(12));

    const uint8_t rec11[] = {11, 7, 7};
    const uint8_t rec12[] = {12};
    const uint8_t rec126[] = {126, 1};
    w.DispatchToModule(rec11, sizeof rec11);
    w.DispatchToModule(rec12, sizeof rec12);
    // No module claimed 126, so this record has nowhere to go and is dropped without a trace in
    // the journal.
    w.DispatchToModule(rec126, sizeof rec126);
    // A valid pointer with length 0 must be stopped before its category byte is read; otherwise b
    // would get a third entry. The null record below must be stopped in the same way despite its
    // length of 4.
    w.DispatchToModule(rec11, 0);
    w.DispatchToModule(nullptr, 4);
    // Comparing the whole journal proves both that two records arrived in order and that the other
    // three reached nobody.
    EXPECT_EQ((std::vector<std::string>{"msg b 11/3", "msg c 12/1"}), journal);
}

TEST(LogicWorld, GettersAnswerNullWithoutACore) {
    // Any world the test kit still holds has to go first, or the getters would answer from it
    // instead of null.
    znvtest::DropTableWorld();
    EXPECT_EQ(nullptr, SGetPlayerSet());
    EXPECT_EQ(nullptr, SGetClientLoginMgr());
    EXPECT_EQ(nullptr, SGetLogicWorld());
    {
        // Construction alone makes the world current; the getters below answer without Init having
        // run.
        SClientLogicWorld w(znvtest::LogicWorldLinks());
        EXPECT_EQ(&w, SGetLogicWorld());
        EXPECT_EQ(w.m_pPlayerSet, SGetPlayerSet());
        EXPECT_EQ(w.m_pUserFuncMgr, SGetUserFuncMgr());
        EXPECT_EQ(w.m_pMovieDialogMgr, SGetMovieDialogMgr());
        EXPECT_EQ(w.m_pClientChatMgr, SGetClientChatMgr());
    }
    // A destroyed world is no longer handed out.
    EXPECT_EQ(nullptr, SGetLogicWorld());
    EXPECT_EQ(nullptr, SGetTaskMgr());
}

// The world made last is the current one; one destroyed hands the place back to the world that
// was current before it, in whatever order the worlds go.
TEST(LogicWorld, TheWorldMadeLastIsCurrentUntilItsEnd) {
    znvtest::DropTableWorld();
    const SLogicWorldLinks& links = znvtest::TestLinks();
    // The worlds are held by pointer so that they can be destroyed in an order that scope exit
    // would not give.
    std::unique_ptr<SClientLogicWorld> a(new SClientLogicWorld(links, SClientLogicWorld::SNoModules{}));
    EXPECT_EQ(a.get(), SGetLogicWorld());
    std::unique_ptr<SClientLogicWorld> b(new SClientLogicWorld(links, SClientLogicWorld::SNoModules{}));
    std::unique_ptr<SClientLogicWorld> c(new SClientLogicWorld(links, SClientLogicWorld::SNoModules{}));
    EXPECT_EQ(c.get(), SGetLogicWorld());
    // The middle world goes while c is current, which must change nothing now but must be
    // remembered for later.
    b.reset();
    EXPECT_EQ(c.get(), SGetLogicWorld());
    // The world made just before c is already gone, so the place has to skip b and fall to a.
    c.reset();
    EXPECT_EQ(a.get(), SGetLogicWorld());
    a.reset();
    EXPECT_EQ(nullptr, SGetLogicWorld());
}

TEST(LogicWorld, PlayerSmallValueRecord) {
    SClientLogicWorld w(znvtest::LogicWorldLinks());
    // Category 5: (index, value LE16) triples; an index past the eight versions and a cut-off
    // triple are dropped.
    const uint8_t rec[] = {5, 0, 0x34, 0x12, 7, 0xFF, 0xFF, 255, 1, 0, 3, 9};
    // The record goes through the dispatcher, so this also relies on category 5 lying in the
    // player set's 4 to 22 range. After the category byte, 0x34 0x12 is read low byte first and
    // gives 0x1234 for index 0.
    w.DispatchToModule(rec, sizeof rec);
    EXPECT_EQ(0x1234, w.m_pPlayerSet->GetCurDataVersion(0));
    EXPECT_EQ(0xFFFF, w.m_pPlayerSet->GetCurDataVersion(7));
    // The last triple has an index and one value byte only. Index 3 staying 0 shows that the half
    // value 9 was not stored.
    EXPECT_EQ(0, w.m_pPlayerSet->GetCurDataVersion(3));
    // Reading an index outside the eight versions answers 0, just as writing to it was ignored.
    EXPECT_EQ(0, w.m_pPlayerSet->GetCurDataVersion(255));
    // No role has entered and there is no core clock.
    EXPECT_EQ(0u, w.m_pPlayerSet->GetSvrUnixTimeStamp());
}

TEST(LogicWorld, SubsystemPoolsAndStartTable) {
    ASSERT_TRUE(SCreateNpcPool());
    // A second create is refused while the pool exists, so a caller can tell from the result
    // whether it made the pool.
    EXPECT_FALSE(SCreateNpcPool());
    // The configured element count is a lower bound, not an exact size, for each of the four
    // pools.
    EXPECT_GE(SGetNpcPool()->GetCount(), NPC_POOL_ELEMENTS);
    ASSERT_TRUE(SCreateStatusPool());
    EXPECT_GE(SGetStatusPool()->GetCount(), STATUS_POOL_ELEMENTS);
    ASSERT_TRUE(SCreateSkillPool());
    EXPECT_GE(SGetSkillPool()->GetCount(), SKILL_POOL_ELEMENTS);
    ASSERT_TRUE(SCreateMapItemPool());
    EXPECT_GE(SGetMapItemPool()->GetCount(), MAP_ITEM_POOL_ELEMENTS);
    // The pools are reached through global getters and outlive the test unless destroyed, and a
    // leftover one would make the next create fail.
    SDestroyNpcPool();
    SDestroyStatusPool();
    SDestroySkillPool();
    SDestroyMapItemPool();
    EXPECT_EQ(nullptr, SGetNpcPool());

    SResetNpcStartTable();
    EXPECT_EQ(43, SGetNpcStartTableEntry(0));
    // Entries 0 and 31 fit index + 43, since 31 + 43 is 74; the entries tried from 32 on read 0.
    EXPECT_EQ(74, SGetNpcStartTableEntry(31));
    EXPECT_EQ(0, SGetNpcStartTableEntry(32));
    EXPECT_EQ(0, SGetNpcStartTableEntry(66));
    EXPECT_EQ(nullptr, SGetLocalPlayerNpc());
}

namespace {

// The name is more than a label: it has to equal the text logged after "missing part: ". The clear
// function works on a test's own copy of the table and makes exactly one hole in it.
struct SMissingLinkCase {
    const char* name;
    void (*clear)(SLogicWorldLinks& links);
};

// Two tests walk this table, one for the failing Init and one for the world without modules. A
// link that becomes required needs a row here to be covered by both.
const SMissingLinkCase kMissingLinks[] = {
    {"logic modules", [](SLogicWorldLinks& l) { l.pfnCreateModules = nullptr; }},
    {"bindings", [](SLogicWorldLinks& l) { l.pUpper = nullptr; }},
    {"global data", [](SLogicWorldLinks& l) { l.pGlobalData = nullptr; }},
    {"configuration creators", [](SLogicWorldLinks& l) { l.pCfgCreators = nullptr; }},
    {"skill npc link", [](SLogicWorldLinks& l) { l.pSkillNpc = nullptr; }},
    {"skill combat link", [](SLogicWorldLinks& l) { l.pSkillCombat = nullptr; }},
    {"missle map link", [](SLogicWorldLinks& l) { l.pMissleMap = nullptr; }},
    {"npc missle link", [](SLogicWorldLinks& l) { l.pNpcMissle = nullptr; }},
    {"combat unit link", [](SLogicWorldLinks& l) { l.pCombatUnit = nullptr; }},
    {"combat world", [](SLogicWorldLinks& l) { l.pCombatWorld = nullptr; }},
    {"npc map link", [](SLogicWorldLinks& l) { l.pNpcMap = nullptr; }},
    {"npc player link", [](SLogicWorldLinks& l) { l.pNpcPlayer = nullptr; }},
    {"skill combat messages", [](SLogicWorldLinks& l) { l.pfnSkillCombatMsg = nullptr; }},
    {"missle messages", [](SLogicWorldLinks& l) { l.pfnMissleMsg = nullptr; }},
    {"npc hooks", [](SLogicWorldLinks& l) { l.pNpcHooks = nullptr; }},
    {"task hooks", [](SLogicWorldLinks& l) { l.pTaskHooks = nullptr; }},
    {"league hooks", [](SLogicWorldLinks& l) { l.pLeagueHooks = nullptr; }},
    {"map set hooks", [](SLogicWorldLinks& l) { l.pMapSetHooks = nullptr; }},
    {"movie hooks", [](SLogicWorldLinks& l) { l.pMovieHooks = nullptr; }},
    {"player control world", [](SLogicWorldLinks& l) { l.pPlayerCtrWorld = nullptr; }},
    {"item view host", [](SLogicWorldLinks& l) { l.pItemViewHost = nullptr; }},
    {"item list owner", [](SLogicWorldLinks& l) { l.pItemListOwner = nullptr; }},
    {"social part owner", [](SLogicWorldLinks& l) { l.pSocialPartOwner = nullptr; }},
    {"newrole flag hook", [](SLogicWorldLinks& l) { l.pfnNewroleFlagEx = nullptr; }},
    {"map object remover", [](SLogicWorldLinks& l) { l.pfnMapObjRemover = nullptr; }},
    {"npc drop releaser", [](SLogicWorldLinks& l) { l.pfnNpcDropReleaser = nullptr; }},
    {"login host", [](SLogicWorldLinks& l) { l.pLoginHost = nullptr; }},
    {"stat hooks", [](SLogicWorldLinks& l) { l.pStatHooks = nullptr; }},
};

// How a module reaches each link of the table that it stops without.
struct SReachedLinkCase {
    const char* name;
    void (*clear)(SLogicWorldLinks&);
    // The getters return references of different types, so each is turned into an address to share
    // one signature. A reference has no null to answer with, which is why a missing link has to
    // stop the process.
    const void* (*reach)();
};

const SReachedLinkCase kReachedLinks[] = {
    {"skill npc link", [](SLogicWorldLinks& l) { l.pSkillNpc = nullptr; },
     []() -> const void* { return &SGetSkillNpcLink(); }},
    {"skill combat link", [](SLogicWorldLinks& l) { l.pSkillCombat = nullptr; },
     []() -> const void* { return &SGetSkillCombatLink(); }},
    {"missle map link", [](SLogicWorldLinks& l) { l.pMissleMap = nullptr; },
     []() -> const void* { return &SGetMissleMapLink(); }},
    {"npc missle link", [](SLogicWorldLinks& l) { l.pNpcMissle = nullptr; },
     []() -> const void* { return &SGetNpcMissleLink(); }},
    {"combat unit link", [](SLogicWorldLinks& l) { l.pCombatUnit = nullptr; },
     []() -> const void* { return &SGetCombatUnitLink(); }},
    {"combat world", [](SLogicWorldLinks& l) { l.pCombatWorld = nullptr; },
     []() -> const void* { return &SGetCombatWorld(); }},
    {"npc player link", [](SLogicWorldLinks& l) { l.pNpcPlayer = nullptr; },
     []() -> const void* { return &SGetNpcPlayerLink(); }},
    {"player control world", [](SLogicWorldLinks& l) { l.pPlayerCtrWorld = nullptr; },
     []() -> const void* { return &SGetPlayerCtrWorld(); }},
};

}  // namespace

// The tests that clear one link depend on this: only from a complete table does a single cleared
// link leave exactly one part to be named.
TEST(LogicWorld, TheTestLinksAreComplete) {
    EXPECT_EQ(SFindMissingLogicLink(znvtest::LogicWorldLinks()), nullptr);
}

namespace {

// The creator in the links table is a plain function pointer without a context argument, so the
// count has to live outside the test.
int g_SvrListDownloaders = 0;
IDownload* CountSvrListDownloader()
{
    ++g_SvrListDownloaders;
    // Having no downloader to hand out makes the refresh fail at once, so the test never contacts
    // the addresses in its configuration.
    return nullptr;
}

}  // namespace

// The login screen's server list refreshes through the downloader of the world's table; a table
// without one (a tool's) logs the refresh away.
TEST(LogicWorld, TheServerListRefreshesThroughTheTablesDownloader) {
    znvtest::TempDir dir;
    znvtest::WriteFile(dir / "launcher.cfg", "[Cfg]\r\nSvrLsUrl=http://127.0.0.1:9/serverlist.7z\r\n"
                                             "SvrLsCRCUrl=http://127.0.0.1:9/serverlist.crc\r\n");
    // The process enters the directory only after launcher.cfg is written. Being declared after
    // dir, cwd is also undone first, so the process has left the directory by the time dir is
    // destroyed.
    znvtest::ScopedCwd cwd(dir.path());
    SStrOutput log;
    SSetClientLog(&log);
    // The cast gives the empty case the same type as the function pointer; a bare nullptr would
    // leave the list without a common element type.
    for (SServerListDownloaderCreator creator : {&CountSvrListDownloader, SServerListDownloaderCreator(nullptr)}) {
        SCOPED_TRACE(creator ? "downloader" : "none");
        g_SvrListDownloaders = 0;
        log.Clear();
        SLogicWorldLinks links = znvtest::LogicWorldLinks();
        links.pfnCreateSvrListDownloader = creator;
        {
            SClientLogicWorld w(links);
            ASSERT_NE(w.m_pClientLoginMgr, nullptr);
            w.m_pClientLoginMgr->ReqDownloadSvrList();
            // A failed start must not leave the list marked as downloading.
            EXPECT_FALSE(w.m_pClientLoginMgr->GetSvrList().IsDownloading());
        }
        // Both cases end in the same log line, so only this count tells a creator that was called
        // and gave nothing from one that was absent.
        EXPECT_EQ(g_SvrListDownloaders, creator ? 1 : 0);
        EXPECT_NE(log.GetString().find("svrlist Downloader init failed"), std::string::npos) << log.GetString();
    }
    // The log is a local object, so the global pointer to it has to be cleared before the test
    // returns.
    SSetClientLog(nullptr);
}

TEST(LogicWorld, InitNamesTheMissingLinkAndFails) {
    SStrOutput log;
    SSetClientLog(&log);
    for (const SMissingLinkCase& c : kMissingLinks) {
        SCOPED_TRACE(c.name);
        SLogicWorldLinks links = znvtest::LogicWorldLinks();
        c.clear(links);
        // The log is shared by all rows, and clearing it keeps an earlier row's message from
        // satisfying this one. It happens before the world is built, so a message from the
        // constructor counts as well as one from Init.
        log.Clear();
        {
            SClientLogicWorld w(links);
            EXPECT_FALSE(w.Init());
        }
        EXPECT_NE(log.GetString().find(std::string("missing part: ") + c.name), std::string::npos) << log.GetString();
    }
    SSetClientLog(nullptr);
}

// A world made without a link makes no module over the table: nothing reaches the hole.
TEST(LogicWorld, AWorldLackingALinkMakesNoModules) {
    SStrOutput log;
    SSetClientLog(&log);
    for (const SMissingLinkCase& c : kMissingLinks) {
        SCOPED_TRACE(c.name);
        SLogicWorldLinks links = znvtest::LogicWorldLinks();
        c.clear(links);
        // This is the ordinary constructor, which makes thirty modules from a complete table. Init
        // is not called, so the empty world is the constructor's own decision.
        SClientLogicWorld w(links);
        EXPECT_EQ(w.GetModuleCount(), 0);
        EXPECT_EQ(w.m_pPlayerSet, nullptr);
    }
    SSetClientLog(nullptr);
}

// The configuration step registers the start-up lists with the table's creators: without any one
// of them the registration fails, naming the table the lists lack.
TEST(LogicWorld, RegisteringTheListsWithoutACreatorFailsNamingIt) {
    // This refers to the object behind the pointer, which the test kit owns; each round below
    // changes a copy and leaves it intact.
    const SCfgListCreators& program = *znvtest::LogicWorldLinks().pCfgCreators;
    // Creators come from two places, the map and the entry list, so the names of both are
    // gathered. A name found in both is simply tried twice.
    std::vector<std::string> names;
    for (const auto& kv : program.m_Creators) names.push_back(kv.first);
    for (const SCfgListEntry& e : program.m_Entries) names.emplace_back(e.pName);
    // Without any names the loop would not run and the test would pass having checked nothing.
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        SCfgListCreators creators = program;
        creators.m_Creators.erase(name);
        // The creator has to vanish from both places, because erasing a key the map lacks does
        // nothing. The entry itself stays in the list with a null creator, so registration still
        // meets the name and has to report it.
        for (SCfgListEntry& e : creators.m_Entries)
            if (name == e.pName) e.pCreator = nullptr;
        SStrOutput log;
        SCfgLoadHooks hooks;
        hooks.pLog = &log;
        ILogicCfgMgr* mgr = SCreateLogicCfgMgr(hooks);
        EXPECT_FALSE(SRegisterClientCfgLists(mgr, creators));
        EXPECT_EQ(mgr->GetCreator(name.c_str()), nullptr);
        EXPECT_NE(log.GetString().find("missing part: " + name), std::string::npos) << log.GetString();
        // The manager was given a pointer to this round's log, so it is released before that log
        // goes out of scope.
        mgr->Release();
    }
}

// The modules reach the links of the current world's table, whatever the world.
TEST(LogicWorld, TheModulesReachTheirWorldsLinks) {
    SLogicWorldLinks links = znvtest::LogicWorldLinks();
    // An empty world is enough here, because the getters read the current world's table and not
    // its modules.
    SClientLogicWorld world(links, SClientLogicWorld::SNoModules{});
    // Comparing addresses proves that the very object in the table is handed out, not an equal
    // one. The npc map link is compared without & because its getter returns a pointer.
    EXPECT_EQ(&SGetSkillNpcLink(), links.pSkillNpc);
    EXPECT_EQ(&SGetSkillCombatLink(), links.pSkillCombat);
    EXPECT_EQ(&SGetMissleMapLink(), links.pMissleMap);
    EXPECT_EQ(&SGetNpcMissleLink(), links.pNpcMissle);
    EXPECT_EQ(&SGetCombatUnitLink(), links.pCombatUnit);
    EXPECT_EQ(&SGetCombatWorld(), links.pCombatWorld);
    EXPECT_EQ(&SGetNpcPlayerLink(), links.pNpcPlayer);
    EXPECT_EQ(SGetNpcMapLink(), links.pNpcMap);
    EXPECT_EQ(&SGetPlayerCtrWorld(), links.pPlayerCtrWorld);
}

// A link the current world's table lacks stops the module that reaches it, naming the link; so
// does reaching one with no world at all.
TEST(LogicWorldDeathTest, ReachingALinkTheTableLacksStopsNamingIt) {
    // In this style the death test's child process starts the test binary afresh and runs up to
    // the statement, instead of continuing from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const SReachedLinkCase& c : kReachedLinks) {
        SLogicWorldLinks links = znvtest::LogicWorldLinks();
        c.clear(links);
        std::unique_ptr<SClientLogicWorld> world(new SClientLogicWorld(links, SClientLogicWorld::SNoModules{}));
        // The statement runs in a child process, so the stop ends only the child and the loop goes
        // on to the next row. The expected text is matched as a regular expression against the
        // child's error output; these names hold only letters and spaces, so they match literally.
        EXPECT_DEATH(c.reach(), std::string("missing part: ") + c.name) << c.name;
        world.reset();
        // The kit's world is dropped inside the statement and so only in the child; the parent
        // keeps it for the following rows. With this row's world already reset, the child reaches
        // the link with no world at all.
        EXPECT_DEATH(
            {
                znvtest::DropTableWorld();
                c.reach();
            },
            std::string("missing part: ") + c.name)
            << c.name;
    }
}
