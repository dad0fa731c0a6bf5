// The SApp module as the shell opens it: host lookups (loopback names only, or a stand-in
// resolver) and the device identifier.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstring>
#include <string>

#include "tests/support/lua_case_kit.h"
#include "bindings/ui/sapp_glue.h"

namespace {

class SAppModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        ASSERT_EQ(tolua_SApp_open(L), 1);
    }
    void TearDown() override
    {
        lua_close(L);
        SAppSetHostLookup(nullptr);
        SAppSetDeviceId("");
    }
    lua_State* L = nullptr;
};

bool FailingLookup(const char*, char*, int) { return false; }

// Fills the whole buffer it is given.
bool LongLookup(const char*, char* buf, int size)
{
    // No terminator is written, so whoever reads the buffer has to bound the text itself.
    memset(buf, '7', static_cast<size_t>(size));
    return true;
}

TEST_F(SAppModuleTest, HostAddresses)
{
    znvtest::LuaCheckCases(
        L, {
               {"localhost", "return SApp.SGetHostIP('localhost')", "127.0.0.1", nullptr},
               {"dotted address", "return SApp.SGetHostIP('127.0.0.1')", "127.0.0.1", nullptr},
               {"nil", "return select('#', SApp.SGetHostIP(nil)), SApp.SGetHostIP(nil)", "1,nil", nullptr},
               {"no name", "return SApp.SGetHostIP()", nullptr, "error in function 'SGetHostIP'."},
               {"a table", "return SApp.SGetHostIP({})", nullptr, "error in function 'SGetHostIP'."},
               {"two names", "return SApp.SGetHostIP('a', 'b')", nullptr, "error in function 'SGetHostIP'."},
           });
    SAppSetHostLookup(&FailingLookup);
    // A lookup that reports failure is no error for the script: it gets back the name it passed
    // in.
    znvtest::LuaCheckCases(L, {{"failed lookup", "return SApp.SGetHostIP('game.example')", "game.example", nullptr}});
    SAppSetHostLookup(&LongLookup);
    znvtest::LuaCheckCases(L, {{"bounded result", "return #SApp.SGetHostIP('x')", "255", nullptr}});
}

TEST_F(SAppModuleTest, DeviceId)
{
    znvtest::LuaCheckCases(L, {{"no identifier", "return SApp.SGetUDID()", "", nullptr}});
    SAppSetDeviceId("0A1B-UDID");
    znvtest::LuaCheckCases(
        L, {
               {"same on every call", "return SApp.SGetUDID(), SApp.SGetUDID() == SApp.SGetUDID()", "0A1B-UDID,true",
                nullptr},
               {"an argument", "return SApp.SGetUDID(1)", nullptr, "error in function 'SGetUDID'."},
           });
}

}  // namespace
