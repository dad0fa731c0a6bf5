// ZGUI.String: counting, indexing, searching and editing, one code point per byte from Lua.
#include <gtest/gtest.h>

#include <string>

#include "tests/bindings/ui/lua_binding_fixture.h"

namespace {

using ZguiStringTest = zgui_test::LuaBindingFixture;

// Exercises the string type from Lua, where a failed search gives npos, optional arguments have
// defaults, and wrong types or sizes raise errors. Tables pair a Lua expression with the text
// expected from it, either the value that eval returns or a part of the error that run returns.
// Edits are made on strings local to their row, so rows do not affect one another.
struct StringCase {
    const char* expr;
    const char* want;
};

TEST_F(ZguiStringTest, CountsSearchesAndEdits)
{
    ASSERT_EQ(run("S = ZGUI.String hello = S('hello')"), "");
    // Each byte from Lua becomes one code point, so the two-byte é counts as two and the length is
    // 6. On the way out c_str encodes as UTF-8, so code point 233 becomes the bytes 195 and 169. A
    // bare erase() empties the string but erase(1) removes one character, and reserve(2) cuts the
    // text to "he".
    const StringCase cases[] = {
        {"S.npos", "4294967295"},
        {"S('h\\195\\169llo'):length()", "6"},
        {"S():capacity()", "0"},
        {"S(nil):empty()", "true"},
        {"S(3, 65):c_str()", "AAA"},
        {"S(S('copy')):c_str()", "copy"},
        {"hello:substr(2):c_str()", "llo"},
        {"hello:substr():c_str()", "hello"},
        {"hello:substr(-1):c_str()", "hello"},
        {"hello:substr(1, 2):c_str()", "el"},
        {"hello:find(S(''), hello:length()) == S.npos", "true"},
        {"hello:find(S(''), 2)", "2"},
        {"hello:find(S('lo'))", "3"},
        {"hello:find(108)", "2"},
        {"hello:find(108, 3)", "3"},
        {"hello:find(122) == S.npos", "true"},
        {"hello:rfind(108)", "3"},
        {"hello:rfind(104, 0)", "0"},
        {"hello:rfind(108, 0) == S.npos", "true"},
        {"S():rfind(108) == S.npos", "true"},
        {"hello:rfind(S('l'))", "3"},
        {"hello[1]", "101"},
        {"S('abc') == S('abc')", "true"},
        {"S('abc') == S('abd')", "false"},
        {"S(1, 233):c_str() == '\\195\\169'", "true"},
        {"(function() local s = S('hello') return rawequal(s:erase(), s) and s:length() end)()", "0"},
        {"(function() local s = S('hello') s:erase(1) return s:c_str() end)()", "hllo"},
        {"(function() local s = S('hello') s:erase(1, 100) return s:c_str() end)()", "h"},
        {"(function() local s = S('hello') s:erase(9) return s:c_str() end)()", "hello"},
        {"(function() local s = S('hello') s:reserve(2) return s:c_str() end)()", "he"},
        {"(function() local s = S('hello') s:reserve() return s:c_str() .. s:capacity() end)()", "hello5"},
        {"(function() local s = S('ab') s:resize(4, 66) return s:c_str() end)()", "abBB"},
        {"(function() local s = S('hello') s:replace(1, 3, S('EY')) return s:c_str() end)()", "hEYo"},
        {"(function() local s = S('hello') s:insert(5, S('!')) s:push_back(63) return s:c_str() end)()",
         "hello!?"},
        {"(function() local a, b = S('a'), S('b') a:swap(b) return a:c_str() .. b:c_str() end)()", "ba"},
    };
    for (const StringCase& c : cases) EXPECT_EQ(eval(c.expr), c.want) << c.expr;
}

// Writing through an index edits this string only, and only inside its text.
TEST_F(ZguiStringTest, IndexingIsCheckedAndUnshares)
{
    // b is a copy of a, so the write of 120, the letter x, must not show through in b.
    ASSERT_EQ(run("a = ZGUI.String('abc') b = ZGUI.String(a) a[0] = 120"), "");
    EXPECT_EQ(eval("a:c_str()"), "xbc");
    EXPECT_EQ(eval("b:c_str()"), "abc");
    ASSERT_EQ(run("s = ZGUI.String('hello')"), "");
    // Index 5 equals the length of "hello" and is already outside, even for reading. 4294967296
    // would become 0 if cut to 32 bits, so it must be refused before any narrowing.
    for (const char* chunk : {"s[10] = 65", "return s[10]", "return s[5]", "s[4294967296] = 65"})
        EXPECT_NE(run(chunk).find("array indexing out of range."), std::string::npos) << chunk;
    EXPECT_EQ(eval("s:c_str()"), "hello");
    // -1 saturates to index 0.
    EXPECT_EQ(eval("s[-1]"), "104");
}

TEST_F(ZguiStringTest, BadCallsRaise)
{
    const StringCase cases[] = {
        {"ZGUI.String('ab'):reserve(5e9)", "reserve"},
        {"ZGUI.String('ab'):reserve(1073741823)", "reserve"},
        {"ZGUI.String('ab'):resize(1073741823, 65)", "resize"},
        {"ZGUI.String.length(nil)", "invalid 'self' in function 'length'"},
        {"ZGUI.String('ab'):find('a')", "error in function 'find'."},
        {"ZGUI.String('ab'):insert(0, 'a')", "error in function 'insert'."},
        {"ZGUI.String('ab'):swap(nil)", "error in function 'swap'."},
    };
    for (const StringCase& c : cases) {
        // A call that succeeds gives an empty text, so the search below fails for it as well.
        const std::string err = run(c.expr);
        EXPECT_NE(err.find(c.want), std::string::npos) << c.expr << ": " << err;
    }
    // Here pcall catches the refused reserve, which lets the same string be read afterwards: the
    // failed call must leave its text as it was.
    EXPECT_EQ(eval("(function() local s = ZGUI.String('ab') pcall(s.reserve, s, 5e9) return s:c_str() end)()"), "ab");
}

}  // namespace
