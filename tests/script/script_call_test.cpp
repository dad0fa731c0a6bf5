// Script calls by path and the type-tagged value format, including a seeded random reader test.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "script/script_call.h"
#include "tests/script/script_test_util.h"

using znvtest::ClientEnv;

namespace {

using Bytes = std::vector<unsigned char>;

// The colon in "T:f" makes the call pass T as self, so the one pushed argument arrives as a: 5 + 2
// = 7. With the split path the flag `true` asks for the same, giving 5 + 3 = 8.
TEST_F(ClientEnv, CallByPathPassesTheTableAsSelf)
{
    ASSERT_TRUE(env->DoString("T = { v = 5 }; function T:f(a) return self.v + a, 'x' end; function T.g() end"));
    {
        SScriptCallHelper call(env, "T:f", 0);
        ASSERT_TRUE(call.PushArg(2));
        ASSERT_TRUE(call.Call());
        int sum = 0;
        std::string x;
        ASSERT_TRUE(call.GetResult(sum, x));
        EXPECT_EQ(sum, 7);
        EXPECT_EQ(x, "x");
    }
    // Checked outside the block because the helper cleans the stack up when it goes out of scope,
    // results included.
    EXPECT_EQ(env->GetTop(), 0);
    {
        SScriptCallHelper call(env, SScriptFuncPath("T", "f"), true);
        ASSERT_TRUE(call.PushArg(3u));
        ASSERT_TRUE(call.Call());
        int sum = 0;
        EXPECT_TRUE(call.GetResultByIdx(0, sum));
        EXPECT_EQ(sum, 8);
    }
    {
        SScriptCallHelper call(env, "T.g", 0);
        ASSERT_TRUE(call.Call());
        // T.g returns nothing, so there is no result slot to name: the position is 0, which is not
        // a valid Lua stack index, and reading result 0 fails.
        EXPECT_EQ(call.GetResultPos(0), 0);
        int v = 0;
        EXPECT_FALSE(call.GetResultByIdx(0, v));
    }
    EXPECT_EQ(env->GetTop(), 0);
}

TEST_F(ClientEnv, MissingFunctionRestoresTheStack)
{
    // Two values already on the stack stand for a caller's own; each failed call must leave
    // exactly these.
    env->PushInt(1);
    env->PushString("keep");
    // The paths fail at different steps: a missing global, a field of that missing global, a
    // missing field of a real table, a step through a number, and a colon with no method name
    // after it.
    for (const char* path : {"Nope", "Nope.f", "math.nope", "math.pi.x", "T:"}) {
        {
            SScriptCallHelper call(env, path, 0);
            EXPECT_FALSE(call.PushArg(1));
            EXPECT_FALSE(call.Call());
        }
        EXPECT_EQ(env->GetTop(), 2) << path;
    }
    {
        SScriptCallHelper call(nullptr, "print", 0);
        EXPECT_FALSE(call.Call());
    }
    // Here the function is found and its argument goes in, but it raises an error while running:
    // Call returns false and the message reaches the printer.
    SScriptCallHelper failing(env, "error", 0);
    EXPECT_TRUE(failing.PushArg("bad"));
    EXPECT_FALSE(failing.Call());
    EXPECT_NE(printer.All().find("bad"), std::string::npos);
}

// An event call by names: every argument is pushed before the function runs, or it does not run.
TEST_F(ClientEnv, CallByNamesRunsOnlyWithEveryArgument)
{
    ASSERT_TRUE(env->DoString("N = 0; T = { v = 5 }; function T:f(a) N = N + 1; Got = self.v + a end; "
                              "function T.g(a, b) N = N + 1; Got = a + b end"));
    EXPECT_TRUE(SCallScriptNames(env, SScriptFuncPath("T", "f"), true, nullptr, 0, 2));
    EXPECT_EQ(Global("Got"), "7");
    unsigned char buf[16];
    SScriptValPacker packed;
    ASSERT_TRUE(packed.SetBuffer(buf, sizeof(buf)));
    ASSERT_TRUE(packed.PushVal(4));
    // Packed values come before the loose arguments, so this asks for 4 + 3.
    EXPECT_TRUE(SCallScriptNames(env, SScriptFuncPath("T", "g"), false, packed.GetBuffer(), packed.GetLen(), 3));
    EXPECT_EQ(Global("Got"), "7");
    // Got was already "7" from the first call, so only the count in N shows that the second
    // function ran as well.
    EXPECT_EQ(Global("N"), "2");

    const char* unset = nullptr;  // a null text cannot be pushed
    EXPECT_FALSE(SCallScriptNames(env, SScriptFuncPath("T", "g"), false, nullptr, 0, 1, unset));
    EXPECT_FALSE(SCallScriptNames(env, SScriptFuncPath("T", "nope"), false, nullptr, 0, 1));
    EXPECT_FALSE(SCallScriptNames(nullptr, SScriptFuncPath("T", "g"), false, nullptr, 0, 1, 2));
    EXPECT_FALSE(SCallScriptNamesTimed(1, nullptr, SScriptFuncPath("T", "g"), false, nullptr, 0, 1, 2));
    // N still at 2 shows that none of the refused calls reached T.g, even the one whose first
    // argument was good.
    EXPECT_EQ(Global("N"), "2");
    EXPECT_EQ(env->GetTop(), 0);
}

// Packs the number pushed on top.
Bytes PackNumber(IScriptEnv* env, lua_Number x)
{
    lua_pushnumber(env->GetLuaState(), x);
    unsigned char buf[16];
    SScriptValPacker p;
    p.SetBuffer(buf, sizeof(buf));
    EXPECT_TRUE(p.PushScriptVals(env, -1, 1));
    env->Pop(1);
    return Bytes(buf, buf + p.GetLen());
}

TEST_F(ClientEnv, NumbersPackAsUnsignedOrInt)
{
    // A positive number in unsigned range packs as 'u' when it is whole or very nearly so (3.00005
    // gives 3). The rest pack as 'i': fractions are cut toward zero, values too large stop at the
    // int limits, and NaN becomes 0. The bytes are little-endian, so -7 is F9 FF FF FF.
    const struct {
        lua_Number x;
        Bytes expected;
    } cases[] = {
        {3, {'u', 3, 0, 0, 0}},
        {3.00005, {'u', 3, 0, 0, 0}},
        {2.5, {'i', 2, 0, 0, 0}},
        {0, {'i', 0, 0, 0, 0}},
        {-7, {'i', 0xF9, 0xFF, 0xFF, 0xFF}},
        {-2.5, {'i', 0xFE, 0xFF, 0xFF, 0xFF}},
        {4294967295.0, {'u', 0xFF, 0xFF, 0xFF, 0xFF}},
        {1e20, {'i', 0xFF, 0xFF, 0xFF, 0x7F}},
        {-1e20, {'i', 0, 0, 0, 0x80}},
        {NAN, {'i', 0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PackNumber(env, c.x), c.expected) << c.x;
}

TEST_F(ClientEnv, PackingFailures)
{
    unsigned char buf[64];
    {
        lua_pushboolean(env->GetLuaState(), 1);
        SScriptValPacker p;
        p.SetBuffer(buf, sizeof(buf));
        EXPECT_FALSE(p.PushScriptVals(env, -1, 1));
        EXPECT_FALSE(p.PushScriptVals(env, -1, 2));  // range check
        env->SetTop(0);
    }
    {
        ASSERT_TRUE(env->DoString("E = {}"));
        env->GetByPath("E", 0, nullptr);
        SScriptValPacker p;
        p.SetBuffer(buf, sizeof(buf));
        ASSERT_TRUE(p.PushScriptVals(env, -1, 1));
        // An empty table is just its opening 't' and the 'n' that stands where the next key would
        // and so ends it.
        EXPECT_EQ(Bytes(buf, buf + p.GetLen()), (Bytes{0x74, 0x6E}));
        env->SetTop(0);
    }
    {
        SScriptValPacker p;
        // Ten characters need 14 bytes: the tag, a two-byte length, the text and its NUL. With 13
        // the push fails and the packed length stays 0, so no partial value counts.
        p.SetBuffer(buf, 13);
        EXPECT_FALSE(p.PushVal("0123456789"));
        EXPECT_EQ(p.GetLen(), 0);
        SScriptValPacker q;
        q.SetBuffer(buf, 14);
        EXPECT_TRUE(q.PushVal("0123456789"));
        EXPECT_EQ(q.GetLen(), 14);
        EXPECT_FALSE(q.SetBuffer(buf, 14));
    }
    {
        // A table that holds itself is refused instead of recursing for ever.
        ASSERT_TRUE(env->DoString("Cyc = {}; Cyc.self = Cyc"));
        env->GetByPath("Cyc", 0, nullptr);
        // Each level costs 9 bytes, 't' plus the packed key "self", so the buffer has room for
        // over 7000 levels before space alone would stop the packing.
        std::vector<unsigned char> big(1 << 16);
        SScriptValPacker p;
        p.SetBuffer(big.data(), static_cast<int>(big.size()));
        EXPECT_FALSE(p.PushScriptVals(env, -1, 1));
        env->SetTop(0);
    }
}

TEST_F(ClientEnv, PackedValuesReadBack)
{
    ASSERT_TRUE(env->DoString("V = { a = 1, [2] = 'two', sub = { -3 } }"));
    env->PushString("hello");
    env->PushNil();
    env->GetByPath("V", 0, nullptr);
    unsigned char buf[256];
    SScriptValPacker p;
    p.SetBuffer(buf, sizeof(buf));
    ASSERT_TRUE(p.PushScriptVals(env, 1, 3));
    env->SetTop(0);

    ASSERT_TRUE(env->UnpackVals(buf, p.GetLen()));
    ASSERT_EQ(env->GetTop(), 3);
    // lua_setglobal pops the top, so the names go in reverse of the packing order: table, nil,
    // then string.
    lua_setglobal(env->GetLuaState(), "W");
    lua_setglobal(env->GetLuaState(), "N");
    lua_setglobal(env->GetLuaState(), "S");
    EXPECT_EQ(Global("S"), "hello");
    ASSERT_TRUE(env->DoString("R = tostring(N == nil) .. W.a .. W[2] .. W.sub[1]"));
    EXPECT_EQ(Global("R"), "true1two-3");

    const unsigned char f[] = {'f', 0, 0, 0xC0, 0x3F};  // 1.5f
    env->SetTop(0);
    ASSERT_TRUE(env->UnpackVals(f, sizeof(f)));
    EXPECT_EQ(lua_tonumber(env->GetLuaState(), -1), 1.5);
}

TEST_F(ClientEnv, DamagedValuesAreRefused)
{
    // A string's length leaves out its NUL, so length 2 with only two bytes left is one short. The
    // NaN key has to be refused by the reader itself, since Lua raises an error when a table is
    // indexed for writing with NaN.
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"string past the end", {'s', 5, 0, 'a', 'b'}},
        {"string without room for its NUL", {'s', 2, 0, 'a', 'b'}},
        {"short int", {'i', 1, 2}},
        {"table without end", {'t', 'u', 1, 0, 0, 0}},
        {"unknown tag", {'x'}},
        {"NaN key", {'t', 'f', 0, 0, 0xC0, 0x7F, 'u', 1, 0, 0, 0, 'n'}},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(env->UnpackVals(c.bytes.data(), static_cast<int>(c.bytes.size()))) << c.name;
        env->SetTop(0);
    }
    // Every 't' after the first stands where a key is expected, so this nests through keys, while
    // the loop below nests through values.
    Bytes deep(100000, 't');
    EXPECT_FALSE(env->UnpackVals(deep.data(), static_cast<int>(deep.size())));
    // Tables nested as values, kMaxDepth levels deep, are read; one more level is refused.
    for (int depth : {static_cast<int>(SScriptValPacker::kMaxDepth), SScriptValPacker::kMaxDepth + 1}) {
        Bytes nested;
        // For depth 2 this builds 't', 'u' 1, 't', 'n', 'n': the innermost table stays empty and
        // each level gets its own closing 'n'.
        for (int i = 0; i < depth; ++i) {
            nested.push_back('t');
            if (i + 1 < depth)
                nested.insert(nested.end(), {'u', 1, 0, 0, 0});
        }
        nested.insert(nested.end(), static_cast<size_t>(depth), 'n');
        EXPECT_EQ(env->UnpackVals(nested.data(), static_cast<int>(nested.size())),
                  depth == SScriptValPacker::kMaxDepth);
        env->SetTop(0);
    }
    env->SetTop(0);
    // Outside a table 'n' is a nil value and not an end mark, so each byte asks for a stack slot
    // of its own.
    Bytes many(20000, 'n');  // more values than a native function may push
    EXPECT_FALSE(env->UnpackVals(many.data(), static_cast<int>(many.size())));
    EXPECT_EQ(env->GetTop(), 0);
}

// Random buffers biased toward the format's tags never crash the reader.
TEST_F(ClientEnv, RandomBuffersNeverCrashTheReader)
{
    // The fixed seed gives the same buffers on each run, so a failure can be repeated.
    std::mt19937 rng(20240611);
    const unsigned char tags[] = {'n', 'i', 'u', 's', 't', 'f', 't', 't', 0x00, 0xFF};
    const unsigned char nanBytes[] = {0x00, 0x00, 0xC0, 0x7F};
    Bytes buf;
    int accepted = 0;
    for (int round = 0; round < 100000; ++round) {
        buf.clear();
        const int len = static_cast<int>(rng() % 48);
        while (static_cast<int>(buf.size()) < len) {
            const unsigned r = rng();
            // A third of the draws pick a tag, with 't' listed three times to favour nesting. Some
            // others add a whole NaN float, which loose random bytes would seldom form. That can
            // carry the buffer up to four bytes past len.
            if (r % 3 == 0) {
                buf.push_back(tags[(r >> 8) % sizeof(tags)]);
            } else if (r % 17 == 1) {
                buf.push_back('f');
                buf.insert(buf.end(), nanBytes, nanBytes + 4);
            } else {
                buf.push_back(static_cast<unsigned char>(r >> 16));
            }
        }
        // Every thousandth round ends in 200 to 399 table openings, far deeper than the short
        // buffers could reach.
        if (round % 1000 == 0)
            buf.insert(buf.end(), 200 + rng() % 200, 't');
        // An empty buffer goes in as a null pointer with length 0, so that pair is covered too.
        const unsigned char* data = buf.empty() ? nullptr : buf.data();
        if (env->UnpackVals(data, static_cast<int>(buf.size())))
            ++accepted;
        env->SetTop(0);
    }
    // If every buffer were refused, the loop would have tried only the failure paths; the script
    // after it shows that the Lua state still works.
    EXPECT_GT(accepted, 0);
    EXPECT_TRUE(env->DoString("Alive = 1"));
}

}  // namespace
