// The script host: opened libraries, print, the global guard, files from paks and disk, error texts.
#include <gtest/gtest.h>
#include <lua.hpp>
#include <unistd.h>

#include <climits>
#include <stdexcept>
#include <string>

#include "file/pak_manager.h"
#include "script/script_env.h"
#include "script/tolua_custom.h"
#include "tests/file/zip_writer.h"
#include "tests/script/script_test_util.h"
#include "tests/support/temp_dir.h"

using znvtest::ClientEnv;

namespace {

TEST_F(ClientEnv, OnlyBaseTableStringAndMathAreOpen)
{
    EXPECT_STREQ(env->GetEnvName(), "Client");
    // Each closed library reads as a nil global and adds "nil" to the text, five in a row, before
    // the three open ones add "table".
    ASSERT_TRUE(env->DoString("R = tostring(io) .. tostring(os) .. tostring(debug) .. tostring(package) .. "
                              "tostring(module) .. type(table) .. type(string) .. type(math)"));
    EXPECT_EQ(Global("R"), "nilnilnilnilniltabletabletable");
    // Compares the functions themselves: the standard names must refer to the host's own versions,
    // not to Lua's.
    ASSERT_TRUE(env->DoString("R = tostring(print == Zenvor.Print) .. tostring(dofile == Zenvor.Dofile) .. "
                              "tostring(require == Zenvor.Require) .. tostring(loadfile == Zenvor.Loadfile)"));
    EXPECT_EQ(Global("R"), "truetruetruetrue");
}

TEST_F(ClientEnv, ObjectOfAnUnboundTypeGoesAsAPlainPointer)
{
    int object = 0;
    lua_State* L = env->GetLuaState();
    ASSERT_TRUE(env->PushObject(SSCRIPTOBJARG{&object, "NoSuchBoundType"}));
    EXPECT_EQ(LUA_TLIGHTUSERDATA, lua_type(L, -1));
    EXPECT_EQ(&object, lua_touserdata(L, -1));
    // A null object becomes nil, not a light userdata holding null, so scripts can test for it. It
    // still takes a stack slot, which is why two values are popped at the end.
    ASSERT_TRUE(env->PushObject(SSCRIPTOBJARG{nullptr, "NoSuchBoundType"}));
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 2);
}

TEST_F(ClientEnv, PrintReachesThePrinterInPieces)
{
    ASSERT_TRUE(env->DoString("print(\"a\", \"b\")"));
    // Every argument, the tab between them and the closing newline reach the printer as separate
    // calls.
    EXPECT_EQ(printer.pieces, (std::vector<std::string>{"a", "\t", "b", "\n"}));
    printer.pieces.clear();
    ASSERT_TRUE(env->DoString("print(1, nil)"));
    EXPECT_EQ(printer.All(), "1\tnil\n");
}

TEST_F(ClientEnv, ClosedGlobalModificationRefusesNewGlobals)
{
    ASSERT_TRUE(env->SetGlobalModiMode(0));
    EXPECT_FALSE(env->DoString("NewGlobal = 1"));
    EXPECT_NE(printer.All().find("Can't create global var..."), std::string::npos) << printer.All();
    // rfind with position 0 only matches at the very start, so the head must come before the
    // message.
    EXPECT_EQ(printer.All().rfind("[Client] Error:\n", 0), 0u);
    // Locals and fields of existing tables are still fine.
    EXPECT_TRUE(env->DoString("local x = 1; Zenvor.Field = x"));
    ASSERT_TRUE(env->SetGlobalModiMode(1));
    EXPECT_TRUE(env->DoString("NewGlobal = 1"));
}

TEST_F(ClientEnv, PrecompiledTextIsRefused)
{
    lua_State* L = env->GetLuaState();
    // The byte 0x1b opens Lua's precompiled chunks. The text has no NUL inside, so c_str() passes
    // all of it.
    const std::string bytecode = std::string("\x1bLua") + "\x51";
    EXPECT_FALSE(env->DoString(bytecode.c_str()));
    EXPECT_NE(printer.All().find("precompiled chunk refused"), std::string::npos);
    // The debugger's evaluation helpers refuse it too.
    ASSERT_TRUE(env->DoString("R = select(2, Zenvor.Debug:ExpParseToDumpAtLayer(string.char(27) .. 'Lua'))"));
    // The helper returns this text, spelled as here, instead of raising an error, so DoString
    // itself succeeds.
    EXPECT_EQ(Global("R"), "Unkown");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ClientEnv, StackReadsAndPaths)
{
    const char* text = nullptr;
    std::string s = "x";
    // The two GetString overloads treat nil differently: the pointer one fails yet still sets an
    // empty text, while the std::string one succeeds and empties s.
    env->PushNil();
    EXPECT_FALSE(env->GetString(-1, &text));
    EXPECT_STREQ(text, "");
    EXPECT_TRUE(env->GetString(-1, s));
    EXPECT_EQ(s, "");
    env->SetTop(0);

    // Starts at 7 so that the 1 read from the boolean true is seen to have been written.
    unsigned int u = 7;
    env->PushUInt(1);
    lua_pushboolean(env->GetLuaState(), 1);
    EXPECT_TRUE(env->GetUInt(-1, &u));
    EXPECT_EQ(u, 1u);
    lua_pushnumber(env->GetLuaState(), -5.0);
    EXPECT_TRUE(env->GetUInt(-1, &u));
    EXPECT_EQ(u, 0u);  // negative numbers saturate at 0
    int i = 0;
    // The fraction is cut towards zero: -2.9 gives -2, not -3.
    lua_pushnumber(env->GetLuaState(), -2.9);
    EXPECT_TRUE(env->GetInt(-1, &i));
    EXPECT_EQ(i, -2);
    env->SetTop(0);

    ASSERT_TRUE(env->DoString("A = { B = { C = 5 } }"));
    EXPECT_TRUE(env->GetByPath("A.B.C", 0, nullptr));
    // Every step of the path stays on the stack, here A, B and C, so the caller has to restore the
    // top after each lookup.
    EXPECT_EQ(env->GetTop(), 3);
    env->SetTop(0);
    EXPECT_FALSE(env->GetByPath("A.Missing.C", 0, nullptr));
    env->SetTop(0);
    // A single name of 256 characters is too long for the lookup and makes it fail.
    EXPECT_FALSE(env->GetByPath(("A." + std::string(256, 'x')).c_str(), 0, nullptr));
    env->SetTop(0);
    // Indexing a number is refused rather than raised.
    EXPECT_FALSE(env->GetByPath("A.B.C.D", 0, nullptr));
    env->SetTop(0);

    // The name list ends at the first null. One name alone has no table to be set in and is
    // refused, but the value is taken off the stack all the same.
    const char* one[4] = {"Solo", nullptr, nullptr, nullptr};
    env->PushInt(3);
    EXPECT_FALSE(env->SetByNames(one));
    EXPECT_EQ(env->GetTop(), 0);
    // The last name is the field to set and those before it lead to its table, so this writes D
    // into A.B.
    const char* two[4] = {"A", "B", "D", nullptr};
    env->PushInt(9);
    EXPECT_TRUE(env->SetByNames(two));
    EXPECT_EQ(env->GetTop(), 0);
    EXPECT_EQ(Global("A.B.D"), "9");
    env->PushString("v");
    EXPECT_TRUE(env->SetByPath("A.B.E"));
    EXPECT_EQ(Global("A.B.E"), "v");
    EXPECT_EQ(env->GetTop(), 0);

    EXPECT_TRUE(env->SetTabelField(-10000, "K", 3u));  // registry: any table index works
    EXPECT_GT(env->CollectGarbage(0xFFFFFFFFu), -1);
    env->CollectGarbage(100);
}

// Files: the data root is a temporary folder made the working folder.
struct ScriptFiles : ClientEnv {
    znvtest::TempDir dir;
    char oldCwd[PATH_MAX] = {};
    SPakfileMgr* mgr = nullptr;

    void SetUp() override
    {
        ASSERT_NE(getcwd(oldCwd, sizeof(oldCwd)), nullptr);
        // The folder is changed before the environment is created, so relative paths already lead
        // to the temporary folder.
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        ClientEnv::SetUp();
    }
    void TearDown() override
    {
        // The environment is released while the pak manager still exists; then the global pointer
        // is cleared before the manager is deleted, so it never points to freed memory. Tests
        // without a pak leave mgr null, which delete accepts.
        ClientEnv::TearDown();
        SSetPakfileMgr(nullptr);
        delete mgr;
        EXPECT_EQ(chdir(oldCwd), 0);
    }
};

TEST_F(ScriptFiles, ScriptInsideAPakRunsThroughDoFile)
{
    // Lists the folder "paks" and one pak, common.spk, which has to match the path written next.
    znvtest::WriteFile("paklist.txt", "[PakDir]\npaks\n[PakUpdateNamePerfix]\npatch\n[AutoDownload]\n\n"
                                      "[AutoDownloadDir]\n\n[Paks]\ncommon.spk\n\n[Local]\n0\n[OnlyInPak]\n");
    znvtest::WriteFile("paks/common.spk",
                       znvtest::BuildZip({{"scripts/a.lua", "PakValue = 40 + 2\nrequire('scripts/b.lua')\n", 8},
                                          {"scripts/b.lua", "Count = (Count or 0) + 1\n", 0}}));
    mgr = new SPakfileMgr();
    ASSERT_TRUE(mgr->Init("./paklist.txt", 0));
    SSetPakfileMgr(mgr);

    EXPECT_FALSE(env->IsLoaded("scripts/a.lua"));
    ASSERT_TRUE(env->DoFile("scripts/a.lua")) << printer.All();
    EXPECT_EQ(Global("PakValue"), "42");
    EXPECT_TRUE(env->IsLoaded("scripts/a.lua"));
    EXPECT_TRUE(env->IsLoaded("scripts/b.lua"));
    // require runs a file once; DoFile every time.
    ASSERT_TRUE(env->DoFile("scripts/a.lua"));
    // a.lua has run twice and called require both times, yet b.lua counted once; a second run
    // would have made it 2.
    EXPECT_EQ(Global("Count"), "1");
    // The script function returns numbers, as Lua can't join booleans with "..": 1 for the file
    // that ran and 0 for one that is on disk but was never run.
    ASSERT_TRUE(env->DoString("R = Zenvor.IsLoaded('scripts/a.lua') .. Zenvor.IsLoaded('paklist.txt')"));
    EXPECT_EQ(Global("R"), "10");
    env->ClearLoaded();
    EXPECT_FALSE(env->IsLoaded("scripts/a.lua"));
}

TEST_F(ScriptFiles, SyntaxErrorPrintsAndLeavesTheLoadedSet)
{
    znvtest::WriteFile("good.lua", "Good = 1\n");
    znvtest::WriteFile("bad.lua", "x = = 1\n");
    ASSERT_TRUE(env->DoFile("good.lua"));
    EXPECT_FALSE(env->DoFile("bad.lua"));
    // The message names the file and line even though the text never compiled, and a file that
    // fails this way isn't marked as loaded.
    EXPECT_NE(printer.All().find("bad.lua:1:"), std::string::npos) << printer.All();
    EXPECT_TRUE(env->IsLoaded("good.lua"));
    EXPECT_FALSE(env->IsLoaded("bad.lua"));
    EXPECT_EQ(env->GetTop(), 0);

    // Emptied so that the last check sees only the missing file, which fails without printing
    // anything.
    printer.pieces.clear();
    EXPECT_FALSE(env->DoFile("missing.lua"));
    EXPECT_TRUE(printer.pieces.empty());
}

TEST_F(ScriptFiles, RuntimeErrorPrintsTheStackTrace)
{
    znvtest::WriteFile("rt.lua", "local function f()\n  error('boom')\nend\nf()\n");
    EXPECT_FALSE(env->DoFile("rt.lua"));
    ASSERT_EQ(printer.pieces.size(), 1u);  // the whole text at once
    EXPECT_EQ(printer.pieces[0], "[Client] Error:\n"
                                 "rt.lua:2: boom\n"
                                 "StackTrace:\n"
                                 "[C] ?\n"
                                 "rt.lua Line:2 In function f\n"
                                 "rt.lua Line:4 in main chunk\n");
    EXPECT_FALSE(env->IsLoaded("rt.lua"));

    printer.pieces.clear();
    // A table as the error value has no text to show, so a fixed one is printed, without the usual
    // head or stack trace.
    EXPECT_FALSE(env->DoString("error({})"));
    EXPECT_EQ(printer.All(), "UnkownError");
}

// One object serves as both loader and filter. Load gives the same script for every path and hands
// out a pointer into text, so the loader must outlive the use of that data and text must not
// change meanwhile.
struct Loader : IScriptFileLoader, IScriptLoadFilter {
    std::string text = "FromLoader = 'yes'";
    bool Load(const char*, const char** data, uint32_t* length) override
    {
        *data = text.data();
        *length = static_cast<uint32_t>(text.size());
        return true;
    }
    bool Accept(const char* path) override { return std::string(path) != "refused.lua"; }
};

TEST_F(ClientEnv, FileLoaderAndFilter)
{
    Loader loader;
    env->SetFileLoader(&loader);
    env->SetLoadFilter(&loader);
    // No such file exists on disk: the text comes from the loader alone. The refused name fails
    // although the loader would have supplied it as well.
    EXPECT_TRUE(env->DoFile("any.lua"));
    EXPECT_EQ(Global("FromLoader"), "yes");
    EXPECT_FALSE(env->DoFile("refused.lua"));
}

// Throws a C++ exception, which must not unwind through Lua's own frames; the guard around it
// turns it into a Lua error carrying the what() text.
int ThrowingFunction(lua_State*)
{
    throw std::runtime_error("native failure");
}

TEST_F(ClientEnv, NativeExceptionsBecomeScriptErrors)
{
    // Every host and bound function runs under the guard; RegisterFuncs callers use it too.
    const SScriptFuncReg funcs[] = {{"Throw", SLuaGuard<ThrowingFunction>}, {nullptr, nullptr}};
    ASSERT_TRUE(env->RegisterFuncs("Native", funcs));
    EXPECT_FALSE(env->DoString("Native.Throw()"));
    EXPECT_NE(printer.All().find("native failure"), std::string::npos) << printer.All();
    // pcall returns false and the message, but tostring uses only its first argument, so R is just
    // "false".
    ASSERT_TRUE(env->DoString("R = tostring(pcall(Native.Throw))"));
    EXPECT_EQ(Global("R"), "false");
}

// The debugger's variable access works on the frame it stopped at; here a native call marks its
// caller's frame as the debugger would.
lua_Debug g_markedFrame;
// A lua_CFunction is a plain function pointer and can't capture the fixture's env, so the test
// leaves it here before the script runs.
IScriptEnv* g_markingEnv = nullptr;

int MarkCallerFrame(lua_State* L)
{
    // Level 0 is this native function and level 1 the script function that called it. The record
    // is a global because the debug calls use its address after this function has returned; it
    // describes the frame only while that script function is still running.
    if (lua_getstack(L, 1, &g_markedFrame)) {
        lua_pushlightuserdata(L, &g_markedFrame);
        g_markingEnv->SetByPath("Zenvor.Debug.StackFrame");
    }
    return 0;
}

TEST_F(ClientEnv, DebuggerReadsAndWritesLocalsAndUpvaluesByName)
{
    g_markingEnv = env;
    // SetByPath takes the value from the top of the stack, so the function is pushed first and
    // nothing is left behind.
    lua_pushcfunction(env->GetLuaState(), MarkCallerFrame);
    ASSERT_TRUE(env->SetByPath("Zenvor.MarkCallerFrame"));
    // The four lookups before F() are evaluated first, left to right, while no frame is marked.
    // Inside F, b is 5 from up, and writing a and up by name changes what the script reads next: 7
    // and 9.
    ASSERT_TRUE(env->DoString(R"(
        local D = Zenvor.Debug
        local up = 5
        local function F()
            local a, b = 1, up
            Zenvor.MarkCallerFrame()
            local r = {}
            r[1] = D.GetLocal("b")
            r[2] = D.SetLocal("a", 7)
            r[3] = a
            r[4] = tostring(D.GetLocal("nope"))
            r[5] = D.SetLocal("nope", 1)
            r[6] = D.GetUpValue("up")
            r[7] = D.SetUpValue("up", 9)
            r[8] = up
            r[9] = tostring(D.GetUpValue("a"))
            r[10] = D.SetUpValue("nope", 1)
            r[11] = tostring(D.GetLocal(3))
            return table.concat(r, ",")
        end
        -- No frame yet: nothing is found.
        R = tostring(D.GetLocal("up")) .. D.SetLocal("up", 1) .. tostring(D.GetUpValue("up")) ..
            D.SetUpValue("up", 1) .. ";" .. F()
    )"));
    // Reads give nil and writes give 0 when the name isn't found. That includes a, which is a
    // local and not an upvalue of F, and the number 3 passed in place of a name.
    EXPECT_EQ(Global("R"), "nil0nil0;5,1,7,nil,0,5,1,9,nil,0,nil");
    EXPECT_EQ(env->GetTop(), 0);
}

}  // namespace
