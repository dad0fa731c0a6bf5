// The shape every generated wrapper has, on the probe class: conversions, checks and their error
// texts, overloads, identity, ownership and truth values.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <tolua++.h>

#include "tests/bindings/client/probe.h"
#include "tests/support/lua_case_kit.h"

// Runs short Lua snippets on a fresh state and compares the joined results, or the error text,
// with the expected ones. SetUp opens the Lua libraries, then tolua, then the probe package, and
// leaves one object in the global p for the case rows to use. Rows of a test share that state, so
// a field written by one row keeps its value for the next. The ownership test instead watches
// SProbe::s_Live while scripts create, drop and delete objects.
int tolua_probe_open(lua_State* L);

namespace {

class ProbeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_L = luaL_newstate();
        ASSERT_NE(m_L, nullptr);
        luaL_openlibs(m_L);
        // Has to come before the probe package, which registers its types through tolua.
        tolua_open(m_L);
        ASSERT_EQ(tolua_probe_open(m_L), 1);
        std::string out;
        ASSERT_TRUE(znvtest::LuaRun(m_L, "p = SProbe:new_local()", &out)) << out;
    }
    void TearDown() override
    {
        // A failed luaL_newstate leaves m_L null and TearDown still runs. Closing the state also
        // collects p, which brings s_Live back down.
        if (m_L)
            lua_close(m_L);
    }

    lua_State* m_L = nullptr;
};

TEST_F(ProbeTest, NumbersConvertBySaturationAndNarrowFieldsKeepTheLowBits)
{
    // Numbers are first clamped to 32 bits, then cut to the narrower type: 300 is 256 + 44 and
    // gives 44, 70000 is 65536 + 4464 and gives 4464. S16(5e9) shows both steps, since 5e9 clamps
    // to 2147483647, whose low 16 bits read as -1. Truth(-0.5) is 0 because the fraction is
    // dropped before the test against zero. Over(1) answers 2, as a number is accepted where a
    // string is wanted.
    znvtest::LuaCheckCases(m_L, {
        {"unsigned", "return p:U(-1), p:U(2.9), p:U('12'), p:U(5e9), p:U(0/0)", "0,2,12,4294967295,0", nullptr},
        {"signed", "return p:S(-2.9), p:S(3e9), p:S(-3e9), p:S(0/0)", "-2,2147483647,-2147483648,0", nullptr},
        {"8 and 16-bit fields",
         "p.m_UByte = 300; p.m_Byte = 300; p.m_Short = 70000; p.m_UShort = 70000\n"
         "return p.m_UByte, p.m_Byte, p.m_Short, p.m_UShort",
         "44,44,4464,4464", nullptr},
        {"8 and 16-bit parameters", "return p:U8(300), p:U8(-1), p:S16(70000), p:S16(5e9)", "44,255,4464,-1", nullptr},
        {"long is 32-bit", "return p:L(5e9), p:L(-5e9)", "2147483647,-2147483648", nullptr},
        {"unsigned field", "p.m_Unsigned = -5; local a = p.m_Unsigned; p.m_Unsigned = 5e9; return a, p.m_Unsigned",
         "0,4294967295", nullptr},
        {"float is single precision", "return p:F(0.1) == 0.1, math.abs(p:F(0.1) - 0.1) < 1e-7", "false,true", nullptr},
        {"array element", "p.m_Arr[4] = 3e9; p.m_Arr['2'] = 7; return p.m_Arr[4], p.m_Arr[2]", "2147483647,7", nullptr},
        {"text", "return p:Text(12), p:Text('ab'), p:Text(nil), p:IsNullText(nil)", "12,ab,nil,1", nullptr},
        {"string reference comes back after the result", "return p:Str('ab')", "3,ab!", nullptr},
        {"objects", "return p:Same(p) == p, p:Same(nil), p:IsNullObj(nil), p.m_pNext", "true,nil,1,nil", nullptr},
        {"plain userdata", "return type(p:Ud(p))", "userdata", nullptr},
        {"object by reference", "return p:RefX(SProbeVec:new_local())", "0", nullptr},
        {"object by value", "local v = p:Copy(3, 4) return v.x, v.y, tolua.type(v)", "3,4,SProbeVec", nullptr},
        {"object field by value", "local v = SProbeVec() v.x = 9 p.m_Vec = v p.m_Vecs[1] = v\n"
                                  "return p.m_Vec.x, p.m_Vecs[1].x, p.m_Vecs[0].x",
         "9,9,0", nullptr},
        {"defaults", "return p:Def(1), p:Def(1, 2)", "107,102", nullptr},
        {"static", "return SProbe:Live() >= 1", "true", nullptr},
        {"truth values", "return p:Truth(5), p:Truth(0), p:Truth(-0.5)", "1,0,0", nullptr},
        {"last registered overload first", "return p:Over(1), p:Over('x')", "2,2", nullptr},
        {"constructor argument", "return SProbe(5).m_Signed, SProbe:new_local(6).m_Signed", "5,6", nullptr},
    });
}

TEST_F(ProbeTest, BadInputRaisesTheWrapperErrorAndTheStateGoesOn)
{
    // SProbe.M(nil) passes the type check and fails on the self test, while 5 already fails the
    // type check, hence the two texts. Nil is fine for a pointer, but not for RefX, which needs an
    // object. The last row shows the state still usable after the errors.
    znvtest::LuaCheckCases(m_L, {
        {"wrong type", "p:Probe('x', 1)", nullptr, "error in function 'Probe'."},
        {"nil self", "SProbe.M(nil)", nullptr, "invalid 'self' in function 'M'"},
        {"dot call with another value", "SProbe.M(5)", nullptr, "error in function 'M'."},
        {"one argument too many", "p:Over(1, 2)", nullptr, "error in function 'Over'."},
        {"no overload matches", "p:Over({})", nullptr, "error in function 'Over'."},
        {"bad assignment", "p.m_Signed = 'x'", nullptr, "invalid type in variable assignment."},
        {"nil for an object field by value", "p.m_Vec = nil", nullptr, "invalid type in variable assignment."},
        {"nil for an object element", "p.m_Vecs[0] = nil", nullptr, "invalid type in variable assignment."},
        {"foreign object for an element", "p.m_Vecs[0] = p", nullptr, "invalid type in variable assignment."},
        {"index past the end", "return p.m_Arr[5]", nullptr, "array indexing out of range."},
        {"negative index", "p.m_Arr[-1] = 1", nullptr, "array indexing out of range."},
        {"huge index", "return p.m_Arr[5e9]", nullptr, "array indexing out of range."},
        {"index not a number", "return p.m_Arr['a']", nullptr, "invalid type in array indexing."},
        {"nil by reference", "p:RefX(nil)", nullptr, "error in function 'RefX'."},
        {"state still works", "return p:S(3)", "3", nullptr},
    });
}

TEST_F(ProbeTest, ScriptOwnedObjectsDieWithTheirUserdataAndNewOnesAtDelete)
{
    // Already counts p from SetUp, so the checks below compare differences.
    const int base = SProbe::s_Live;
    std::string out;
    ASSERT_TRUE(znvtest::LuaRun(m_L, "do local a = SProbe:new_local() local b = SProbe() end", &out)) << out;
    ASSERT_TRUE(znvtest::LuaRun(m_L, "kept = SProbe:new()", &out)) << out;
    EXPECT_EQ(SProbe::s_Live, base + 3);
    ASSERT_TRUE(znvtest::LuaRun(m_L, "collectgarbage() collectgarbage()", &out)) << out;
    EXPECT_EQ(SProbe::s_Live, base + 1) << "new_local and call objects are collected, new is not";
    // The collection after delete checks that the userdata does not destroy the object again,
    // which would put s_Live at base - 1.
    ASSERT_TRUE(znvtest::LuaRun(m_L, "kept:delete() kept = nil collectgarbage()", &out)) << out;
    EXPECT_EQ(SProbe::s_Live, base);
}

}  // namespace
