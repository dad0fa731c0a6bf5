// The "Client" package on a fresh state: it opens, carries its constants and reaches the local
// player's parts through the getters.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <tolua++.h>

#include "tests/support/local_player.h"
#include "tests/support/lua_case_kit.h"

// Runs Lua chunks against a bare state holding just the standard libraries and this package, and
// compares what they return. SetUp builds the state and TearDown closes it, so globals set by one
// test do not reach another. Cases are rows of a label, a chunk, its results joined by commas and,
// where the chunk must fail, an error text in place of the results. The last test also keeps a
// LocalPlayer alive in C++, without which the player getter answers nil.
int tolua_client_all_open(lua_State* L);

namespace {

class ClientPackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_L = luaL_newstate();
        ASSERT_NE(m_L, nullptr);
        luaL_openlibs(m_L);
        ASSERT_EQ(tolua_client_all_open(m_L), 1);
    }
    void TearDown() override
    {
        // gtest runs TearDown even when an assertion in SetUp has failed, so the state can still
        // be null here.
        if (m_L)
            lua_close(m_L);
    }

    lua_State* m_L = nullptr;
};

TEST_F(ClientPackageTest, OpensWithItsConstants)
{
    // The module count adds one for each of the eighteen names whose global is a table, so one
    // lost module shows as 17 without saying which.
    znvtest::LuaCheckCases(m_L, {
        {"globals", "return ZNV_MAX_COMBAT_UNITS_PERSIDE, STTL_NUM, ib_op_result_num, ib_op_result_sucess",
         "13,9,23,0", nullptr},
        {"Moviedef", "return Moviedef.movie_role_num, Moviedef.runtime_npc_normal, Moviedef.entity_script_typenum",
         "8,-1,17", nullptr},
        {"Npcdef", "return Npcdef.npc_ca_lifeuplimit, Npcdef.npc_ca_break_rst, Npcdef.npc_ca_attackspeed", "0,10,15",
         nullptr},
        {"Taskdef and Rankdef", "return Taskdef.tt_activity, Rankdef.ZNV_INSTANCE_RKLS_GROUP_ID", "3,1000", nullptr},
        {"every constant module",
         "local n = 0 for _, m in ipairs({'Playerdef', 'Npcdef', 'Skilldef', 'Itemdef', 'Chatdef', 'Frienddef',\n"
         "  'Maildef', 'Teamdef', 'Aucdef', 'Taskdef', 'Mapdef', 'Ibdef', 'Leaguedef', 'Oflmsgdef', 'GMdef',\n"
         "  'Ctrldef', 'Moviedef', 'Rankdef'}) do if type(_G[m]) == 'table' then n = n + 1 end end return n",
         "18", nullptr},
        {"refused rate class", "return SRegScriptCallback('x', 9)", "0", nullptr},
        {"arranger of Skilldef", "return type(Skilldef.SCombatArranger.Clear)", "function", nullptr},
        {"shell with its base", "return tolua.type(SClientSocietyUtiliyMgr), SLPCSTR ~= nil",
         "class SClientSocietyUtiliyMgr,true", nullptr},
    });
}

TEST_F(ClientPackageTest, ModuleObjectsPushedByTypeNameAreBoundObjects)
{
    // Just the address is used: the chunk asks for type and base and calls no method on the
    // object. It is static because the Lua global keeps the pointer until TearDown closes the
    // state, after the test body has returned.
    static int module = 0;
    for (const char* type : {"SSkillMgr", "SMapSet", "SItemMgr", "SClientSocietyUtiliyMgr", "SPBYTE", "SRepresentUnit"}) {
        SCOPED_TRACE(type);
        // Pushes nil when no metatable is registered under the name, so the table check tells a
        // registered type from a missing one.
        luaL_getmetatable(m_L, type);
        EXPECT_TRUE(lua_istable(m_L, -1));
        lua_pop(m_L, 1);
    }
    tolua_pushusertype(m_L, &module, "SClientSocietyUtiliyMgr");
    lua_setglobal(m_L, "SocietyUtility");
    znvtest::LuaCheckCases(m_L, {
        {"type and base", "return tolua.type(SocietyUtility), tolua.cast(SocietyUtility, 'IClientLogicModule') ~= nil",
         "SClientSocietyUtiliyMgr,true", nullptr},
    });
}

TEST_F(ClientPackageTest, TheLocalPlayerHandsOutItsParts)
{
    znvtest::LuaCheckCases(m_L, {{"no player", "return SGetLocalPlayer()", "nil", nullptr}});
    znvtest::LocalPlayer player;
    // The two self rows call through the class table with a dot, which lets them pass nil or a
    // task part as self; each gives its own error text.
    znvtest::LuaCheckCases(m_L, {
        {"item list", "local p = SGetLocalPlayer() return tolua.type(p:GetItemList()), p:GetItemList() == p:GetItemList()",
         "SPlayerItemList,true", nullptr},
        {"same player", "return SGetLocalPlayer() == SGetLocalPlayer(), tolua.type(SGetLocalPlayer())", "true,SPlayer",
         nullptr},
        {"parts",
         "local p = SGetLocalPlayer()\n"
         "return tolua.type(p:GetCombat()), tolua.type(p:GetBuySell()), tolua.type(p:GetItemViewer()),\n"
         "  tolua.type(p:GetTask()), tolua.type(p:GetInstanceChoicer()), tolua.type(p:GetPlayerDlgMovie())",
         "SPlayerCombat,SPlayerBuySell,SPlayerItemViewer,SPlayerTask,SPlayerInstanceChoicer,SPlayerMovieDialog",
         nullptr},
        {"crafting rules", "local c = SGetLocalPlayer():GetCompound()\n"
                           "return tolua.type(c:FilterRules()), c:FilterRules() == c:GetFilterRules()",
         "SClientCompound,true", nullptr},
        {"off a map", "return SGetLocalPlayer():GetMap()", "nil", nullptr},
        {"nil self", "SPlayer.GetPlayerDlgMovie(nil)", nullptr, "invalid 'self' in function 'GetPlayerDlgMovie'"},
        {"wrong self", "SPlayer.GetTask(SGetLocalPlayer():GetTask())", nullptr, "error in function 'GetTask'."},
    });
}

}  // namespace
