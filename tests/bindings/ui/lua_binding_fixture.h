// A rendering System whose script module is the program's Lua module over a fresh state: the
// toolkit package is open, the log is captured, and the System goes before the state.
#pragma once

#include <lua.hpp>

#include <string>

#include "tests/support/zgui_test_kit.h"
#include "bindings/ui/lua_script_module.h"

namespace zgui_test {

class LuaBindingFixture : public RenderingSystemFixture {
protected:
    void SetUp() override
    {
        RenderingSystemFixture::SetUp();
        L = luaL_newstate();
        luaL_openlibs(L);
        d_module = ZGUI::LuaScriptModule::create(L);
        d_system->setScriptingModule(d_module);
    }
    void TearDown() override
    {
        // Subscriptions release their registry references while the state is still open.
        RenderingSystemFixture::TearDown();
        ZGUI::LuaScriptModule::destroy(d_module);
        lua_close(L);
    }

    // Runs a chunk; "" on success, else the error text.
    std::string run(const std::string& chunk)
    {
        const int top = lua_gettop(L);
        std::string error;
        if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0)
            error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(no text)";
        lua_settop(L, top);
        return error;
    }
    // The value of a Lua expression, as text ("nil" for nil, numbers in %.14g).
    std::string eval(const std::string& expr)
    {
        const int top = lua_gettop(L);
        const std::string chunk = "return tostring(" + expr + ")";
        std::string out;
        if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=eval") != 0 || lua_pcall(L, 0, 1, 0) != 0)
            out = std::string("error: ") + (lua_isstring(L, -1) ? lua_tostring(L, -1) : "?");
        else
            out = lua_tostring(L, -1);
        lua_settop(L, top);
        return out;
    }

    lua_State* L = nullptr;
    ZGUI::LuaScriptModule* d_module = nullptr;
};

}  // namespace zgui_test
