// The player control's placement steps: the end-of-loading stamp and showing the player UI.
#include <gtest/gtest.h>
#include <lua.hpp>

#include "client/core/client_graphic.h"
#include "client/logic/player/player_ctr_mgr.h"
#include "script/script_env.h"
#include "system/time.h"

namespace {

// The loading tick moves the test clock, so a wait ends after a few ticks.
int CtrAdvanceClock(void*)
{
    SAdvanceTestMilliSecondes(100);
    return 1;
}

TEST(PlayerCtrPlacement, LoadEndIsStampedOnConfirmationAndAfterAPlacementWait)
{
    SSetTestMilliSecondes(5000);
    SSetLoadingTick(&CtrAdvanceClock, nullptr);
    SClientPlayerCtrMgr ctr;
    ctr.OnPlayerPlaced(0, 0);
    EXPECT_EQ(ctr.GetLoadEndTime(), 0u) << "no wait, no stamp";
    ctr.MarkLoadEnd();
    EXPECT_EQ(ctr.GetLoadEndTime(), 5000u);
    ctr.OnPlayerPlaced(1, 0);
    EXPECT_GE(ctr.GetLoadEndTime(), 5400u) << "stamped after the 400 ms wait";
    SSetLoadingTick(nullptr, nullptr);
    SClearTestMilliSecondes();
}

TEST(PlayerCtrPlacement, ShowPlayerUIPassesTheLoginStage)
{
    IScriptEnv* env = SCreateScriptEnv("Client");
    ASSERT_NE(env, nullptr);
    SSetClientScriptEnv(env);
    ASSERT_TRUE(env->DoString("OnPlayerEvent = { SetVisible = function(a, b, c) R = a .. b .. c end }"));
    SClientPlayerCtrMgr ctr;
    ctr.ShowPlayerUI();
    lua_State* L = env->GetLuaState();
    lua_getglobal(L, "R");
    EXPECT_STREQ(lua_tostring(L, -1), "010") << "no login module: not past role selection";
    lua_pop(L, 1);
    SSetClientScriptEnv(nullptr);
    env->Release();
}

}  // namespace
