// Push environment API tests: each case runs Lua in a fresh environment with the package opened.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "base/crc32.h"
#include "platform/notifications.h"
#include "script/script_env.h"
#include "script/script_heap.h"
#include "tests/support/lua_case_kit.h"
#include "tests/support/temp_dir.h"
#include "bindings/ui/push_api.h"

namespace {

// Runs Lua chunks against the push API and checks from C++ what they leave behind. Each fixture
// test opens the API in a new environment and publishes the fixture's own service object as
// G_Push; its chunks store results in globals, which Str and Num then read back. Globals outlive a
// chunk, so a later Run can build on an earlier one. Planned notifications and the time zone
// outlive a single environment, so SetUp resets both. Two tests without the fixture call the
// native functions directly.
class PushApiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Local-time results depend on the zone: the epoch reads as 1970-01-01, hour 0, only in a
        // UTC setting. tzset makes the C library take up the changed variable.
        setenv("TZ", "UTC", 1);
        tzset();
        // The notification list is a singleton, so entries planned by an earlier test would
        // otherwise be counted in this one.
        plat::LocalNotifications::Instance().Reset();
        m_Env = SCreateScriptEnv("SPush", 1);
        ASSERT_NE(m_Env, nullptr);
        ASSERT_EQ(SPushApiOpen(m_Env->GetLuaState()), 1);
        SSCRIPTOBJARG obj;
        // The script gets a pointer to a fixture member. TearDown releases the environment before
        // the fixture is destroyed, so the pointer stays valid for as long as scripts can run.
        obj.m_pObject = &m_Service;
        obj.m_pszType = "SPushService";
        ASSERT_TRUE(m_Env->PushObject(obj));
        ASSERT_TRUE(m_Env->SetByPath("G_Push"));
    }
    void TearDown() override
    {
        // TearDown runs even when an assertion stopped SetUp early, so the environment may still
        // be null here.
        if (m_Env)
            m_Env->Release();
    }

    // A failed ASSERT returns from this helper only, not from the calling test, so the test's
    // later expectations still run and may fail as a consequence.
    void Run(const std::string& code) { ASSERT_TRUE(m_Env->DoString(code.c_str())) << code; }
    std::string Str(const char* global)
    {
        std::string v;
        m_Env->GetByPath(global, 0, nullptr);
        m_Env->GetString(-1, v);
        m_Env->Pop(1);
        return v;
    }
    // lua_tonumber turns nil and booleans into 0, so a script must convert such results to 1 or 0
    // itself before they can be told apart here.
    double Num(const char* global)
    {
        m_Env->GetByPath(global, 0, nullptr);
        const double v = lua_tonumber(m_Env->GetLuaState(), -1);
        m_Env->Pop(1);
        return v;
    }

    IScriptEnv* m_Env = nullptr;
    SPushService m_Service;  // no environment: Schedule has nothing to call
};

TEST_F(PushApiTest, TimeFunctions)
{
    Run("t1 = SGetTime() t2 = SGetTime() whole = (t1 == math.floor(t1)) and 1 or 0");
    EXPECT_EQ(Num("whole"), 1);
    // The clock may tick between the two calls, so a difference of one second is accepted.
    EXPECT_LE(Num("t2") - Num("t1"), 1);

    // SToDataTime fills the record it is given, and SFromDataTime turns the same record back into
    // seconds, which makes this a round trip from 0 to 0.
    Run("d = SDATETIME:new_local() SToDataTime(0, d) "
        "y, mo, da, h, wd = d.Year, d.Month, d.Day, d.Hour, d.WeekDay back = SFromDataTime(d)");
    EXPECT_EQ(Num("y"), 1970);
    EXPECT_EQ(Num("mo"), 1);
    EXPECT_EQ(Num("da"), 1);
    EXPECT_EQ(Num("h"), 0);
    EXPECT_EQ(Num("wd"), 4);  // a Thursday
    EXPECT_EQ(Num("back"), 0);

    // A new record is all zeros, a moment that cannot be represented.
    Run("z = SDATETIME() zy = z.Year bad = SFromDataTime(z) nilrec = SFromDataTime(nil)");
    EXPECT_EQ(Num("zy"), 0);
    // This is 2^32 - 1, the unsigned 32-bit form of -1, and cannot be mistaken for the valid
    // moment 0.
    EXPECT_EQ(Num("bad"), 4294967295.0);
    EXPECT_EQ(Num("nilrec"), 4294967295.0);

    // An object from new() belongs to the script and needs delete(), while new_local() leaves it
    // to the collector.
    Run("d2 = SDATETIME:new() SGetDateTime(d2) cur = d2.Year d2:delete()");
    EXPECT_GE(Num("cur"), 2024);
}

TEST_F(PushApiTest, DateTimeVariablesCheckTheirValues)
{
    Run("d = SDATETIME() ok, err = pcall(function() d.Year = 'x' end)");
    EXPECT_NE(Str("err").find("invalid type in variable assignment"), std::string::npos) << Str("err");
    Run("d.Month = -3 m = d.Month");  // unsigned fields clamp at 0
    EXPECT_EQ(Num("m"), 0);
}

TEST_F(PushApiTest, IniFile)
{
    znvtest::TempDir dir;
    const std::string path = dir / "a.ini";
    znvtest::WriteFile(path, "[s1]\r\nk=v\r\nempty=\r\nn=42\r\n[s2]\r\nx=1\r\n");
    // Load(nil) comes after the good Load, so the section checks that follow also show that the
    // refused call keeps the loaded content. The fourth NextIterSec shows that the iterator stays
    // at its end until it is restarted.
    Run("ini = SIniFile:new_local() loaded = ini:Load('" + path + "') nilload = ini:Load(nil) "
        "n1 = ini:NextIterSec() n2 = ini:NextIterSec() n3 = ini:NextIterSec() n4 = ini:NextIterSec() "
        "ini:RestartIterSec() n5 = ini:NextIterSec() "
        "v = ini:GetStr('s1', 'k') e = ini:GetStr('s1', 'empty', 'def') m = ini:GetStr('s9', 'k') "
        "i = ini:GetInt('s1', 'n') idef = ini:GetInt('s1', 'none', 7) "
        "has = ini:IsSecExist('s2') hasnil = ini:IsSecExist(nil) hasempty = ini:IsSecExist('') "
        "secs = ini:GetSecNum()");
    EXPECT_EQ(Num("loaded"), 1);
    EXPECT_EQ(Num("nilload"), 0);
    // The iterator returns the name with its brackets, while GetStr and IsSecExist take it without
    // them.
    EXPECT_EQ(Str("n1"), "[s1]");
    EXPECT_EQ(Str("n2"), "[s2]");
    EXPECT_EQ(Str("n3"), "");
    EXPECT_EQ(Str("n4"), "");
    EXPECT_EQ(Str("n5"), "[s1]");
    EXPECT_EQ(Str("v"), "v");
    EXPECT_EQ(Str("e"), "def");
    EXPECT_EQ(Str("m"), "");
    EXPECT_EQ(Num("i"), 42);
    EXPECT_EQ(Num("idef"), 7);
    EXPECT_EQ(Num("has"), 1);
    EXPECT_EQ(Num("hasnil"), 0);
    EXPECT_EQ(Num("hasempty"), 0);
    EXPECT_EQ(Num("secs"), 2);

    const std::string out = dir / "b.ini";
    // Save comes before RemoveKey and Clear, so the file still holds the key: w answers 'no' for
    // it, while r, loaded from the file, reads 'c'.
    Run("w = SIniFile() w:WriteVal('a', 'b', 'c') saved = w:Save('" + out + "') w:RemoveKey('a', 'b') "
        "gone = w:GetStr('a', 'b', 'no') w:Clear() cleared = w:GetSecNum() "
        "r = SIniFile() r:Load('" + out + "') rb = r:GetStr('a', 'b')");
    EXPECT_EQ(Num("saved"), 1);
    EXPECT_EQ(Str("gone"), "no");
    EXPECT_EQ(Num("cleared"), 0);
    EXPECT_EQ(Str("rb"), "c");
}

TEST_F(PushApiTest, TabFileGrowsOnWrite)
{
    // Indices start at 1, row first. Writing row 3, column 2 makes three rows; the skipped cell
    // (3, 1) reads as an empty string, but (1, 1), in a row never written, reads as nil.
    // InsertRowAfter(1) brings the height to 4, and the refused InsertBefore(99) leaves it there.
    Run("t = STabFile() w = t:WriteVal(3, 2, 'x') h = t:GetHeight() a = t:GetStr(3, 2) b = t:GetStr(3, 1) "
        "c = t:GetStr(1, 1) d = t:GetStr(4, 1) bad = t:WriteVal(0, 1, 'y') "
        "gi = t:GetInt(9, 9, 5) ins = t:InsertRowAfter(1) insbad = t:InsertBefore(99) h2 = t:GetHeight() "
        "rm = t:RemoveRow(2) t:Clear() h3 = t:GetHeight() w0 = t:GetWidth()");
    EXPECT_EQ(Num("w"), 1);
    EXPECT_EQ(Num("h"), 3);
    EXPECT_EQ(Str("a"), "x");
    EXPECT_EQ(Str("b"), "");
    // Num would read nil as 0, so the comparison with nil is made in Lua.
    Run("cn = (c == nil) and 1 or 0 dn = (d == nil) and 1 or 0");
    EXPECT_EQ(Num("cn"), 1);
    EXPECT_EQ(Num("dn"), 1);
    EXPECT_EQ(Num("bad"), 0);
    EXPECT_EQ(Num("gi"), 5);
    EXPECT_EQ(Num("ins"), 1);
    EXPECT_EQ(Num("insbad"), 0);
    EXPECT_EQ(Num("h2"), 4);
    EXPECT_EQ(Num("rm"), 1);
    EXPECT_EQ(Num("h3"), 0);
    EXPECT_EQ(Num("w0"), 0);
}

TEST_F(PushApiTest, OneByteCodecs)
{
    // Bytes travel as numbers: 97 is 'a' and 65 is 'A'. One byte encodes to four Base64
    // characters, more than a one-byte buffer holds, and a lone 'A' carries six bits, less than a
    // byte, so both lengths come back as 0.
    Run("crc, byte = SToCrc32(97, 1) crc0 = SToCrc32(97, 0) crcbig = SToCrc32(97, 5) "
        "ed, el, es = SBase64Encode(0, 1, 97, 1) dd, dl, ds = SBase64Decode(0, 1, 65, 1)");
    const unsigned char a = 'a';
    EXPECT_EQ(Num("crc"), SToCrc32(&a, 1));
    EXPECT_EQ(Num("byte"), 97);
    EXPECT_EQ(Num("crc0"), 0);
    EXPECT_EQ(Num("crcbig"), SToCrc32(&a, 1));  // the buffer is one byte, whatever the length
    EXPECT_EQ(Num("el"), 0);
    EXPECT_EQ(Num("es"), 97);
    EXPECT_EQ(Num("dl"), 0);

    znvtest::TempDir dir;
    znvtest::WriteFile(dir / "f", "abc");
    Run("fc = SGetFileCrcExt('" + dir / "f" + "') fm = SGetFileCrcExt('" + dir / "missing" + "')");
    EXPECT_EQ(Num("fc"), SToCrc32("abc", 3));
    EXPECT_EQ(Num("fm"), 0);
}

TEST_F(PushApiTest, MemoryBlocksTakeSizeObjectsOnly)
{
    // The size must be a size object or nil, so a plain number raises an error instead of being
    // converted.
    Run("ok, err = pcall(SCMalloc, 16)");
    EXPECT_NE(Str("err").find("error in function 'SCMalloc'"), std::string::npos) << Str("err");
    Run("p = SCMalloc(nil) pn = (p == nil) and 1 or 0 q = SCRealloc(nil, nil) qn = (q == nil) and 1 or 0");
    EXPECT_EQ(Num("pn"), 1);
    EXPECT_EQ(Num("qn"), 1);
    // Userdata the API did not hand out is never freed.
    const size_t before = SScriptCBlockCount();
    // The call on ini after SCFree shows that the object still works; a new ini file has no
    // sections, hence 0.
    Run("ini = SIniFile() SCFree(ini) SCFree(G_Push) SCFree(nil) alive = ini:GetSecNum()");
    EXPECT_EQ(Num("alive"), 0);
    EXPECT_EQ(SScriptCBlockCount(), before);
}

TEST(PushApiNative, ReallocKeepCopiesWithinBothBlocks)
{
    size_t four = 4, eight = 8, two = 2, many = 100, zero = 0;
    char* p = static_cast<char*>(SScriptCMalloc(&four));
    ASSERT_NE(p, nullptr);
    memcpy(p, "abcd", 4);
    // Keep more than the old block holds: only its 4 bytes are copied.
    char* q = static_cast<char*>(SScriptCReallocKeep(p, &eight, &many));
    ASSERT_NE(q, nullptr);
    // Only the four copied bytes are compared, since nothing has written the other four.
    EXPECT_EQ(std::string(q, 4), "abcd");
    // The copy is bounded by the smallest of the new size 2, the old size 8 and the requested 100,
    // so two bytes survive.
    char* r = static_cast<char*>(SScriptCReallocKeep(q, &two, &many));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(r, 2), "ab");
    // One block remains after three allocations, so each reallocation gave up the old one and p
    // and q must not be used any more. The count is absolute: a block leaked by an earlier test in
    // the same process would fail this check.
    EXPECT_EQ(SScriptCBlockCount(), 1u);
    // Size zero frees the block and returns null.
    EXPECT_EQ(SScriptCReallocKeep(r, &zero, &zero), nullptr);
    EXPECT_EQ(SScriptCBlockCount(), 0u);
}

TEST_F(PushApiTest, TriggerNotifySchedulesOneNotification)
{
    struct Case {
        const char* call;
        plat::RepeatInterval repeat;
        uint32_t fire;  // 0: now
    };
    // Only intervals of exactly a day (86400 s) or a week (604800 s) repeat here; an hour (3600 s)
    // fires once. The last row leaves out the optional arguments and still expects badge 1.
    const Case cases[] = {
        {"G_Push:TriggerNotify('a', 'daily', 1000, 1, 86400)", plat::RepeatInterval::Day, 1000},
        {"G_Push:TriggerNotify('a', 'weekly', 2000, 1, 604800)", plat::RepeatInterval::Week, 2000},
        {"G_Push:TriggerNotify('a', 'hourly', 3000, 1, 3600)", plat::RepeatInterval::None, 3000},
        {"G_Push:TriggerNotify('a', 'now')", plat::RepeatInterval::None, 0},
    };
    for (const Case& c : cases) {
        plat::LocalNotifications::Instance().Reset();
        // Taken before the call, so the planned time cannot be lower even if the second changes
        // meanwhile.
        const uint32_t before = static_cast<uint32_t>(time(nullptr));
        Run(c.call);
        const auto& planned = plat::LocalNotifications::Instance().Scheduled();
        // Has to stop the test on an empty list, because planned[0] is read next.
        ASSERT_EQ(planned.size(), 1u) << c.call;
        EXPECT_EQ(planned[0].repeat, c.repeat) << c.call;
        if (c.fire)
            EXPECT_EQ(planned[0].fireTime, c.fire);
        else
            EXPECT_GE(planned[0].fireTime, before);
        EXPECT_EQ(planned[0].badgeNumber, 1);
        EXPECT_EQ(planned[0].soundName, "default");
        EXPECT_TRUE(planned[0].timeZone.empty());
    }
    // The last case left one notification planned, so the empty list shows that ClearNotify
    // removed it and that the other three calls added none.
    Run("G_Push:ClearNotify() G_Push:Breathe() G_Push:TimeStartup(5) G_Push:Schedule()");
    EXPECT_TRUE(plat::LocalNotifications::Instance().Scheduled().empty());

    Run("ok, err = pcall(G_Push.TriggerNotify, G_Push, {}, 'b')");
    EXPECT_NE(Str("err").find("error in function 'TriggerNotify'"), std::string::npos) << Str("err");
    Run("ok, err = pcall(G_Push.ClearNotify, nil)");
    EXPECT_NE(Str("err").find("invalid 'self'"), std::string::npos) << Str("err");
}

TEST_F(PushApiTest, NotificationTextIsConvertedFromGbk)
{
    // "\xc4\xe3\xba\xc3" is GBK for U+4F60 U+597D.
    Run("G_Push:TriggerNotify('x', '\\196\\227\\186\\195!', 10, 1, 0)");
    ASSERT_EQ(plat::LocalNotifications::Instance().Scheduled().size(), 1u);
    EXPECT_EQ(plat::LocalNotifications::Instance().Scheduled()[0].alertBody, "\xe4\xbd\xa0\xe5\xa5\xbd!");
}

// The environment's API row by row, in a zone without daylight-saving time.
TEST_F(PushApiTest, ApiTable)
{
    setenv("TZ", "UTC0", 1);
    tzset();
    lua_State* L = m_Env->GetLuaState();
    znvtest::LuaCheckCases(
        L, {
               {"size as a plain number", "return SCMalloc(16)", nullptr, "error in function 'SCMalloc'."},
               {"crc of one byte", "return SToCrc32(0x61, 1)", "3904355907,97", nullptr},
               {"encode past the one-byte buffers", "return SBase64Encode(0, 100, 0x61, 5)", "0,0,97", nullptr},
               {"decode past the one-byte buffers", "return SBase64Decode(0, 100, 0x61, 5)", "0,0,97", nullptr},
               {"the epoch",
                "D = SDATETIME:new_local() SToDataTime(0, D) "
                "return D.Year, D.Month, D.Day, D.Hour, D.Minute, D.Second, D.WeekDay, SFromDataTime(D)",
                "1970,1,1,0,0,0,4,0", nullptr},
               {"an all-zero record", "return SFromDataTime(SDATETIME())", "4294967295", nullptr},
               {"variable of no record", "return SDATETIME.Year", nullptr, "invalid 'self' in accessing variable 'Year'"},
               {"tab file grows",
                "local t = STabFile() return t:WriteVal(3, 2, 'x'), t:GetStr(3, 2), t:GetStr(3, 1), t:GetStr(1, 1)",
                "1,x,,nil", nullptr},
               {"section iterator",
                "I = SIniFile() I:WriteVal('a', 'k', '1') I:WriteVal('b', 'k', '2') I:RestartIterSec() "
                "return I:NextIterSec() ~= '', I:NextIterSec() ~= '', I:NextIterSec(), I:NextIterSec()",
                "true,true,,", nullptr},
               {"until restarted", "I:RestartIterSec() return I:NextIterSec() ~= ''", "true", nullptr},
               {"empty value reads the default", "I:WriteVal('a', 'e', '') return I:GetStr('a', 'e', 'd')", "d",
                nullptr},
               {"the service's globals", "return tolua.type(G_Push), type(SPushService.TriggerNotify)",
                "SPushService,function", nullptr},
           });
    Run("G_Push:TriggerNotify('a', '\\214\\208', 1000, 1, 3600)");
    const auto& planned = plat::LocalNotifications::Instance().Scheduled();
    ASSERT_EQ(planned.size(), 1u);
    EXPECT_EQ(planned[0].alertBody, "\xE4\xB8\xAD");
    EXPECT_EQ(planned[0].fireTime, 1000u);
    EXPECT_EQ(planned[0].repeat, plat::RepeatInterval::None);
    EXPECT_EQ(planned[0].badgeNumber, 1);
}

TEST(PushGbk, CutsToTheLongestPrefixThatConvertsAndFits)
{
    struct Case {
        std::string in;
        int size;
        std::string out;
    };
    // The size includes the terminator. With 5 bytes, 4 are left for text: the first character
    // takes 3 in UTF-8 and the second would need 6 in all, so it is dropped whole rather than
    // split.
    const Case cases[] = {
        {"abc", 16, "abc"},
        {"abcdef", 4, "abc"},                                 // cut to the buffer
        {"\xc4\xe3\xba\xc3", 5, "\xe4\xbd\xa0"},              // the second character does not fit
        {"ab\xc4", 16, "ab"},                                 // a cut double-byte character
        {std::string(2000, 'x'), 1024, std::string(1023, 'x')},
        {"", 8, ""},
    };
    for (const Case& c : cases) {
        // The filler is not zero, so a missing terminator would show up as extra characters in the
        // comparison.
        std::string buf(static_cast<size_t>(c.size), '\x7f');
        SPushGbkToUtf8(c.in.c_str(), &buf[0], c.size);
        EXPECT_EQ(std::string(buf.c_str()), c.out) << c.in.size();
    }
    // Null input must still write the terminator, here into the only byte there is.
    char one[1] = {'z'};
    SPushGbkToUtf8(nullptr, one, 1);
    EXPECT_EQ(one[0], '\0');
}

}  // namespace
