// The player control's scene switching: placement, the loading flags and the loading wait.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <set>
#include <string>

#include "client/core/client_graphic.h"
#include "client/core/client_scene.h"
#include "client/core/startup_progress.h"
#include "client/logic/player/player_ctr_mgr.h"
#include "client/logic/player/player_ctr_world.h"
#include "script/script_env.h"
#include "system/time.h"
#include "tests/support/null_graphic.h"
#include "tests/support/player_ctr_world_base.h"
#include "tests/support/test_logic_links.h"

namespace {

// The loading tick moves the test clock, so a wait ends after a few ticks.
int CtrAdvanceClock(uint32_t)
{
    // Returning 1 keeps the wait going. At 100 ms a call, the 400 ms placement wait below ends
    // after about four calls.
    SAdvanceTestMilliSecondes(100);
    return 1;
}

TEST(PlayerCtrPlacement, LoadEndIsStampedOnConfirmationAndAfterAPlacementWait)
{
    SSetTestMilliSecondes(5000);
    SSetStartupProgress(&CtrAdvanceClock, 0);
    SClientPlayerCtrMgr ctr;
    // A first argument of 0 asks for no wait, so the end time keeps its initial 0. The later call
    // with 1 waits and stamps at 5400 or more.
    ctr.OnPlayerPlaced(0, 0);
    EXPECT_EQ(ctr.GetLoadEndTime(), 0u) << "no wait, no stamp";
    ctr.MarkLoadEnd();
    EXPECT_EQ(ctr.GetLoadEndTime(), 5000u);
    ctr.OnPlayerPlaced(1, 0);
    EXPECT_GE(ctr.GetLoadEndTime(), 5400u) << "stamped after the 400 ms wait";
    SSetStartupProgress(nullptr, 0);
    SClearTestMilliSecondes();
}

TEST(PlayerCtrPlacement, ShowPlayerUIPassesTheLoginStage)
{
    IScriptEnv* env = SCreateScriptEnv("Client");
    ASSERT_NE(env, nullptr);
    SSetClientScriptEnv(env);
    // The stub joins its three arguments into one string, so the expected "010" stands for
    // SetVisible(0, 1, 0).
    ASSERT_TRUE(env->DoString("OnPlayerEvent = { SetVisible = function(a, b, c) R = a .. b .. c end }"));
    SClientPlayerCtrMgr ctr;
    ctr.ShowPlayerUI();
    lua_State* L = env->GetLuaState();
    lua_getglobal(L, "R");
    EXPECT_STREQ(lua_tostring(L, -1), "010") << "no login module: not past role selection";
    lua_pop(L, 1);
    // The environment is detached before it is released, so the client never holds a pointer to a
    // released one.
    SSetClientScriptEnv(nullptr);
    env->Release();
}

// Records the load events with the test clock's time; the loading tick moves the clock by 10 ms.
class PlayerCtrScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Event strings carry absolute clock times, so the fixed start of 100000 is what makes
        // "Start@100000" predictable.
        SSetTestMilliSecondes(100000);
        SSetClientGraphic(&m_Graphic);
        m_Env = SCreateScriptEnv("Client");
        ASSERT_NE(m_Env, nullptr);
        SSetClientScriptEnv(m_Env);
        // Each handler appends "name@time" to T. Now is looked up when a handler runs, so it may
        // be registered after this script.
        ASSERT_TRUE(m_Env->DoString(
            "T = {} local function rec(n) return function() T[#T + 1] = n .. '@' .. Now() end end "
            "OnPlayerEvent = { StartLoad = rec('Start'), StopLoad = rec('Stop') }"));
        lua_State* L = m_Env->GetLuaState();
        lua_pushcfunction(L, [](lua_State* s) -> int {
            lua_pushinteger(s, static_cast<lua_Integer>(SGetMilliSecondes()));
            return 1;
        });
        lua_setglobal(L, "Now");
        SSetStartupProgress(&SceneTick, 0);
        CloseScenes();
    }
    void TearDown() override
    {
        CloseScenes();
        SSetStartupProgress(nullptr, 0);
        SSetClientScriptEnv(nullptr);
        // TearDown also runs when an assertion stops SetUp, so the environment may still be null
        // here.
        if (m_Env)
            m_Env->Release();
        SSetClientGraphic(nullptr);
        SClearTestMilliSecondes();
    }
    // The client scene lives for the whole process: each test starts with no scene and no map open.
    static void CloseScenes()
    {
        SClientScene& scene = SGetClientScene();
        scene.UnloadScene();
        // The loop walks a copy because loading and unloading can change the scene's own set. A
        // map that was only preloaded is first loaded as the scene, so that UnloadScene has
        // something to close.
        for (const std::string& name : std::set<std::string>(scene.GetOpenedMaps())) {
            scene.LoadScene(name.c_str());
            scene.UnloadScene();
        }
    }
    static int SceneTick(uint32_t)
    {
        SAdvanceTestMilliSecondes(10);
        return 1;
    }
    std::string Events()
    {
        // An empty T concatenates to "", so "no events" compares equal to an empty string.
        EXPECT_TRUE(m_Env->DoString("E = table.concat(T, ',')"));
        lua_State* L = m_Env->GetLuaState();
        lua_getglobal(L, "E");
        // lua_tostring returns null for a value that is not a string or number, and std::string
        // must not be built from null. The text is copied before the pop, after which Lua may
        // collect it.
        std::string out = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return out;
    }

    // The client is given this member's address, so TearDown must unregister it before the fixture
    // is destroyed.
    SNullGraphic m_Graphic;
    IScriptEnv* m_Env = nullptr;
    SClientPlayerCtrMgr m_Ctr;
};

TEST_F(PlayerCtrScene, AnOpenSceneIsNotSwitchedAgain)
{
    // Preloading opens the map without a switch. The switch then returns early, and 0x88 would
    // show in GetLoadFlags had the flags been stored.
    SGetClientScene().PreloadMap("open_scene");
    m_Ctr.SwitchSceneNow("open_scene", "", 0, 0x80 | 0x08);
    EXPECT_FALSE(m_Ctr.IsLoading());
    EXPECT_EQ(m_Ctr.GetLoadFlags(), 0u) << "not even the flags";
    EXPECT_EQ(Events(), "");
}

TEST_F(PlayerCtrScene, StartLoadWaits200Ms)
{
    const uint32_t before = SGetMilliSecondes();
    // StartLoad is raised before the wait, hence the time 100000; the 200 ms then take about 20
    // ticks of 10 ms. The second call finds 0x80 already set and raises nothing.
    m_Ctr.ApplyLoadFlags(0x80);
    EXPECT_GE(SGetMilliSecondes() - before, 200u);
    EXPECT_EQ(Events(), "Start@100000");
    m_Ctr.ApplyLoadFlags(0x80);
    EXPECT_EQ(Events(), "Start@100000") << "raised once";
}

TEST_F(PlayerCtrScene, WaitRaisesStartLoadOnceAfter1000Ms)
{
    // The engine confirms the load at about 1500 ms.
    static SClientPlayerCtrMgr* s_Ctr = nullptr;
    // The tick is a plain function pointer, so its lambda cannot capture the fixture. It reaches
    // the control through this static pointer.
    s_Ctr = &m_Ctr;
    SSetStartupProgress(
        [](uint32_t) -> int {
            SAdvanceTestMilliSecondes(10);
            if (SGetMilliSecondes() >= 101500)
                s_Ctr->OnGraphicCallBack(1);
            return 1;
        },
        0);
    m_Ctr.SwitchSceneNow("scene_one", "", 0, 0x20);
    ASSERT_TRUE(m_Ctr.IsLoading());
    EXPECT_TRUE(m_Ctr.WaitSceneLoad(1, 1));
    // At 101000 exactly 1000 ms have passed, which is not yet more than 1000. The next 10 ms
    // round, at 101010, raises the event and sets 0x80, which the switch did not pass.
    EXPECT_EQ(Events(), "Start@101010") << "once, at the first round past 1000 ms";
    EXPECT_NE(m_Ctr.GetLoadFlags() & 0x80, 0u);
    EXPECT_NE(m_Ctr.GetLoadEndTime(), 0u);
    s_Ctr = nullptr;
}

TEST_F(PlayerCtrScene, WaitWithoutEffectFlagsRaisesNothing)
{
    m_Ctr.SwitchSceneNow("scene_two", "", 0, 0x10);
    SSetStartupProgress(
        [](uint32_t) -> int {
            SAdvanceTestMilliSecondes(100);
            // The tick returns 0 from 103000 on, which ends the wait as a failure. That is well
            // past the 1000 ms at which flag 0x20 raised StartLoad in the test above.
            return SGetMilliSecondes() < 103000 ? 1 : 0;
        },
        0);
    EXPECT_FALSE(m_Ctr.WaitSceneLoad(1, 0)) << "the tick ended the wait";
    EXPECT_EQ(Events(), "");
}

TEST_F(PlayerCtrScene, WaitGivesUpAfter59999Ms)
{
    m_Ctr.SwitchSceneNow("scene_three", "", 0, 0);
    SSetStartupProgress(
        [](uint32_t) -> int {
            SAdvanceTestMilliSecondes(1000);
            return 1;
        },
        0);
    const uint32_t before = SGetMilliSecondes();
    // With steps of 1000 ms, 59000 is still within the limit and 60000 is the first value past
    // 59999. The upper bound leaves room for two more ticks.
    EXPECT_FALSE(m_Ctr.WaitSceneLoad(1, 0));
    EXPECT_LE(SGetMilliSecondes() - before, 62000u);
    EXPECT_GE(SGetMilliSecondes() - before, 60000u);
}

TEST_F(PlayerCtrScene, StopLoadAtTheFirstTickMoreThan200MsAfterTheStamp)
{
    m_Ctr.ApplyLoadFlags(0x80);
    ASSERT_EQ(Events(), "Start@100000");
    // The 100 ms tick runs its end-of-loading check only with a live local character.
    struct Alive : znvtest::PlayerCtrWorldBase {
        bool HasLocal() override { return true; }
        bool IsDead() override { return false; }
    } world;
    znvtest::TestLinks().pPlayerCtrWorld = &world;
    m_Ctr.MarkLoadEnd();
    // ApplyLoadFlags has already moved the clock by its wait, so the expected times are built from
    // this reading and not from 100000.
    const uint32_t stamp = SGetMilliSecondes();
    SAdvanceTestMilliSecondes(200);
    m_Ctr.Tick10();
    EXPECT_EQ(Events(), "Start@100000") << "200 ms is not more than 200 ms";
    SAdvanceTestMilliSecondes(1);
    m_Ctr.Tick10();
    EXPECT_EQ(Events(), "Start@100000,Stop@" + std::to_string(stamp + 201));
    // StopLoad clears 0x80, and the third tick then raises nothing more.
    EXPECT_EQ(m_Ctr.GetLoadFlags() & 0x80, 0u);
    m_Ctr.Tick10();
    EXPECT_EQ(Events(), "Start@100000,Stop@" + std::to_string(stamp + 201)) << "once";
    // The link is global and points at a local object, so it must be reset before the test
    // returns.
    znvtest::TestLinks().pPlayerCtrWorld = nullptr;
}

TEST_F(PlayerCtrScene, DelayedSwitchWaits30MsAndRunsTheSwitchScript)
{
    // S must exist before the switch, or the appended script would do arithmetic on nil.
    ASSERT_TRUE(m_Env->DoString("S = 0"));
    m_Ctr.AppendSwitchScript("S = S + 1");
    m_Ctr.ReqDlySwitchScene("scene_four", 0, 1, 0, "", 0, 0, "", 0);
    SAdvanceTestMilliSecondes(29);
    m_Ctr.Tick10();
    EXPECT_EQ(SGetClientScene().GetSceneName(), "") << "29 ms: waits for the next tick";
    // This brings the total to exactly 30 ms, which is enough: the limit is inclusive, unlike the
    // 200 ms of StopLoad.
    SAdvanceTestMilliSecondes(1);
    m_Ctr.Tick10();
    EXPECT_EQ(SGetClientScene().GetSceneName(), "scene_four");
    EXPECT_TRUE(m_Ctr.GetSwitchScript().empty());
}

}  // namespace
