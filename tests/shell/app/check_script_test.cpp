// The unattended run's check script: run in the "Client" environment, failed by a script error or
// a printed "CHECK FAIL" line.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <fstream>
#include <string>

#include "shell/app/auto_run.h"
#include "client/core/client_graphic.h"
#include "script/script_env.h"
#include "tests/support/temp_dir.h"

namespace {

// Feeds small Lua files and expressions to SAutoRun's static calls and checks the verdict, the
// error text and the Lua stack. Those calls take no environment argument: they work on the one
// SetUp registers through SSetClientScriptEnv. Globals set by one script therefore stay readable
// for the rest of that test, until TearDown releases the environment.
class CheckScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Env = SCreateScriptEnv("Client");
        ASSERT_NE(m_Env, nullptr);
        SSetClientScriptEnv(m_Env);
    }
    void TearDown() override
    {
        // Unregistered before the release, so the global pointer never refers to a released
        // environment. TearDown also runs when SetUp's assertion failed, hence the null check.
        SSetClientScriptEnv(nullptr);
        if (m_Env)
            m_Env->Release();
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = m_Dir / name;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is handed out.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    znvtest::TempDir m_Dir;
    IScriptEnv* m_Env = nullptr;
};

TEST_F(CheckScriptTest, PassesOnlyWithoutErrorsAndFailLines)
{
    struct Case {
        const char* name;
        const char* text;
        bool ok;
        const char* error;
    };
    const Case cases[] = {
        {"pass.lua", "print('fine') CHECKED = 1", true, ""},
        {"error.lua", "error('broken\\nsecond line')", false, "broken"},
        {"fail.lua", "print('a') print('CHECK FAIL the thing (got 2)') print('b')", false, "CHECK FAIL the thing (got 2)"},
        {"syntax.lua", "if then", false, "unexpected symbol near 'then'"},
        {"binary.lua", "\x1bLua", false, "precompiled chunk refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(SAutoRun::RunCheckScript(Write(c.name, c.text), &error), c.ok);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // All rows share one Lua state, so the failing paths must pop their error values too.
        EXPECT_EQ(lua_gettop(m_Env->GetLuaState()), 0);
    }
    std::string error;
    EXPECT_FALSE(SAutoRun::RunCheckScript(m_Dir / "missing.lua", &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
    // CHECKED was set by pass.lua, the first row.
    EXPECT_TRUE(m_Env->DoString("assert(CHECKED == 1)")) << "the script ran in the Client environment";
}

TEST_F(CheckScriptTest, SessionWaitsOnScriptExpressions)
{
    ASSERT_TRUE(m_Env->DoString("Level = 10"));
    struct Case {
        const char* expression;
        bool holds;
        const char* error;
    };
    // The last row parses only if the text is put between parentheses: (Level)or(true) yields 10,
    // which Lua counts as true. A nil result is a plain false, without an error.
    const Case cases[] = {
        {"Level>=10", true, ""},
        {"Level>=11", false, ""},
        {"nil", false, ""},
        {"Missing.Field", false, "attempt to index"},
        {"1+", false, "unexpected symbol"},
        {"Level)or(true", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        std::string error;
        EXPECT_EQ(SAutoRun::ScriptCondition(c.expression, &error), c.holds);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(lua_gettop(m_Env->GetLuaState()), 0);
    }
    EXPECT_TRUE(SAutoRun::IsSessionCondition("lua:Level>=10"));
    EXPECT_TRUE(SAutoRun::IsSessionCondition("camera"));
    // The prefix alone holds no expression to evaluate.
    EXPECT_FALSE(SAutoRun::IsSessionCondition("lua:"));
}

TEST(CheckScriptSetting, MakesTheRunActive)
{
    plat::Settings s;
    s.Set("ZNV_CHECK_SCRIPT", "/tmp/x.lua");
    EXPECT_TRUE(SAutoRun(s).IsActive());
}

}  // namespace
