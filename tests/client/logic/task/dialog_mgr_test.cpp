// The dialogue scripts: the preload script first, then the numbered scripts in order.
#include "client/logic/task/dialog_mgr.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "client/core/client_graphic.h"
#include "script/script_env.h"
#include "tests/support/temp_dir.h"

namespace {

// Checks which dialogue scripts SClientDialogMgr::Init runs and in what order. Each test writes
// small Lua files into a temporary data root; each script that runs appends its mark to the global
// ORDER, which Order reads back afterwards.
class DialogMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Env = SCreateScriptEnv("Client");
        ASSERT_NE(m_Env, nullptr);
        ASSERT_TRUE(m_Env->DoString("ORDER = ''"));
        SSetClientScriptEnv(m_Env);
    }
    void TearDown() override
    {
        SSetClientScriptEnv(nullptr);
        if (m_Env)
            m_Env->Release();
    }
    void Script(const std::string& name, const std::string& text)
    {
        znvtest::WriteFile(m_Dir / ("scripts/dialogue/" + name), text);
    }
    std::string Order()
    {
        lua_State* L = m_Env->GetLuaState();
        lua_getglobal(L, "ORDER");
        // A value that is neither string nor number gives an empty result. The text is copied
        // before the pop, while the stack still keeps it alive.
        std::string s = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return s;
    }

    // Declared before m_Cwd, so the directory exists when it is entered and is destroyed only
    // after m_Cwd.
    znvtest::TempDir m_Dir;
    // The scripts' paths are relative to the data root.
    znvtest::ScopedCwd m_Cwd{m_Dir.path()};
    IScriptEnv* m_Env = nullptr;
    SClientDialogMgr m_Mgr;
};

TEST_F(DialogMgrTest, RunsNumberedScriptsInOrderAndSkipsGaps)
{
    Script("preload_c.lua", "ORDER = ORDER .. 'p'");
    Script("4999_c.lua", "ORDER = ORDER .. ' 4999'");
    Script("7_c.lua", "ORDER = ORDER .. ' 7'");
    Script("5001_c.lua", "ORDER = ORDER .. ' 5001'");
    // A script that does not compile neither stops the later 4999 nor makes Init fail.
    Script("8_c.lua", "this is not lua");
    EXPECT_TRUE(m_Mgr.Init());
    // 5001 is missing because it lies beyond the numbers that Init tries.
    EXPECT_EQ("p 7 4999", Order());
    EXPECT_TRUE(m_Env->IsLoaded("./scripts/dialogue/7_c.lua"));
}

TEST_F(DialogMgrTest, FailingPreloadStopsBeforeTheNumberedScripts)
{
    Script("preload_c.lua", "error('broken')");
    Script("7_c.lua", "ORDER = ORDER .. ' 7'");
    EXPECT_FALSE(m_Mgr.Init());
    EXPECT_EQ("", Order());
}

TEST_F(DialogMgrTest, NoEnvironmentLoadsNothing)
{
    SSetClientScriptEnv(nullptr);
    Script("preload_c.lua", "error('broken')");
    // Init succeeds although the preload script would raise an error, so that script was never
    // run.
    EXPECT_TRUE(m_Mgr.Init());
}

}  // namespace
