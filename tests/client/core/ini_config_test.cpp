// INI configuration objects: declaration layout, value rules, reloads with Updatable keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "client/core/ini_config.h"
#include "tests/client/core/cfg_test_util.h"

using cfgtest::CfgFixture;

namespace {

// Declares INI layouts in code, writes small files to match, loads them through the registry and
// reads the values back by section and key index. The declarations alone fix where each value lies
// in one packed block; the file only supplies contents, and what it lacks gets a default. Loaded
// objects belong to the registry, which hands the earlier copy to the next load so that keys can
// keep their values. Declarations therefore come before loading, and the indexes used for reading
// follow the order of declaration.
class IniConfigTest : public CfgFixture {
protected:
    // The qualified call is needed because this function hides the base template of the same name.
    SIniConfigHelper* LoadAs(const char* name, SIniConfigCreator& creator) { return CfgFixture::LoadAs<SIniConfigHelper>(name, creator); }
};

TEST(IniConfigCreatorTest, LayoutOfSectionsAndKeys)
{
    SIniConfigCreator c("x.ini");
    c.BeginDecSection("A");
    c.DecKeyInt("a1");
    c.EndDecSection();
    c.BeginDecSection("B");
    c.DecKeyStr("b1", 15);
    c.EndDecSection();
    // Reopening A after B was laid out makes A grow from 4 to 8 bytes, so B has to move from
    // offset 4 to 8. Offsets are final only once the last key is declared.
    ASSERT_TRUE(c.LocateDecSection("A"));
    c.DecKeyInt("a2");
    c.EndDecSection();
    EXPECT_FALSE(c.LocateDecSection("C"));

    const auto& s = c.GetSections();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].m_Size, 8);
    EXPECT_EQ(s[0].m_Offset, 0);
    EXPECT_EQ(s[0].m_Keys[1].m_Offset, 4);
    EXPECT_EQ(s[1].m_Offset, 8);
    // 15 characters plus the terminating NUL.
    EXPECT_EQ(s[1].m_Size, 16);
    EXPECT_EQ(s[1].m_Keys[0].m_Type, INICFG_KEY_STR);
    EXPECT_EQ(c.GetTotalSize(), 24);

    ILogicCfg* cfg = c.CreateCfg();
    // GetMemUsed does not report the 24 declared bytes: it gives 1024 here and also for the
    // 59-byte layout in ValuesLandAtTheirOffsets.
    EXPECT_EQ(cfg->GetMemUsed(), 1024u);
    cfg->Release();
}

TEST(IniConfigCreatorTest, RefusedDeclarations)
{
    SIniConfigCreator c("x.ini");
    c.DecKeyInt("outside");  // no current section
    c.BeginDecSection(nullptr);
    // Refused declarations return no error; they simply leave the layout as it was.
    EXPECT_TRUE(c.GetSections().empty());
    c.BeginDecSection("S");
    c.DecKeyInt(nullptr);
    c.DecKeyInt("");
    c.DecKeyStr("neg", -1);
    c.DecKeyStr("huge", INICFG_STR_MAXLEN_LIMIT + 1);
    EXPECT_TRUE(c.GetSections()[0].m_Keys.empty());
    c.DecKeyStr("zero", 0);
    // A string of length 0 is accepted and still takes one byte, for its NUL.
    EXPECT_EQ(c.GetSections()[0].m_Size, 1);
}

TEST_F(IniConfigTest, ValuesLandAtTheirOffsets)
{
    const std::string path = Write("v.ini",
                                   "[Main]\r\nlevel=12\r\nname=hero\r\nrate=2.5\r\nshort=abcdefghijklmnopqrst\r\n"
                                   "[Two]\r\ncount=-3\r\n");
    SIniConfigCreator c(path.c_str());
    c.BeginDecSection("Main");
    c.DecKeyInt("level");
    c.DecKeyStr("name", 15);
    c.DecKeyFloat("rate");
    c.DecKeyStr("short", 8);
    c.DecKeyInt("absentInt");
    c.DecKeyFloat("absentFloat");
    c.DecKeyStr("absentStr", 4);
    c.EndDecSection();
    c.BeginDecSection("Two");
    c.DecKeyInt("count");
    c.EndDecSection();
    c.BeginDecSection("NotInFile");
    c.DecKeyInt("n");
    c.DecKeyStr("s", 4);
    c.EndDecSection();

    // Main: level 0 (4), name 4 (16), rate 20 (4), short 24 (9), absentInt 33, absentFloat 37,
    // absentStr 41 (5); Two at 46; NotInFile at 50.
    const auto& s = c.GetSections();
    EXPECT_EQ(s[0].m_Keys[1].m_Offset, 4);
    EXPECT_EQ(s[0].m_Keys[3].m_Offset, 24);
    EXPECT_EQ(s[0].m_Size, 46);
    // Sections are packed without padding, so numbers lie at offsets such as 33 and 46. Code
    // touching the block cannot assume 4-byte alignment.
    EXPECT_EQ(s[1].m_Offset, 46);
    EXPECT_EQ(s[2].m_Offset, 50);

    SIniConfigHelper* ini = LoadAs("V", c);
    ASSERT_NE(ini, nullptr);
    EXPECT_EQ(ini->GetInt(0, 0), 12);
    EXPECT_STREQ(ini->GetStr(0, 1), "hero");
    EXPECT_FLOAT_EQ(ini->GetFloat(0, 2), 2.5f);
    // The file holds 20 letters; the key was declared with 8, which leaves 8 letters and a NUL in
    // its 9 bytes.
    EXPECT_STREQ(ini->GetStr(0, 3), "abcdefgh");
    // A missing integer reads as -1, a missing float as 0 and a missing string as empty. A reader
    // cannot tell this -1 from a stored one or from a bad index.
    EXPECT_EQ(ini->GetInt(0, 4), -1);
    EXPECT_FLOAT_EQ(ini->GetFloat(0, 5), 0.0f);
    EXPECT_STREQ(ini->GetStr(0, 6), "");
    EXPECT_EQ(ini->GetInt(1, 0), -3);
    EXPECT_EQ(ini->GetInt(2, 0), -1);
    EXPECT_STREQ(ini->GetStr(2, 1), "");
    EXPECT_EQ(ini->GetMemUsed(), 1024u);

    // Out of range.
    EXPECT_EQ(ini->GetInt(0, 7), -1);
    EXPECT_EQ(ini->GetInt(3, 0), -1);
    EXPECT_EQ(ini->GetInt(-1, 0), -1);
    EXPECT_EQ(ini->GetInt(0, -1), -1);
    // Two has a single key, so index 1 is refused even though the bytes of NotInFile follow
    // directly at offset 50.
    EXPECT_FLOAT_EQ(ini->GetFloat(1, 1), 0.0f);
    EXPECT_STREQ(ini->GetStr(1, 1), "");

    ini->SetInt(1, 0, 77);
    EXPECT_EQ(ini->GetInt(1, 0), 77);
    ini->SetInt(1, 1, 77);
    // A key declared after the load has no place in the loaded block.
    c.LocateDecSection("NotInFile");
    // The loaded object sees the creator's later declarations, but its block was sized before
    // them. NotInFile starts at 50 and held 4 + 5 bytes, so this key would begin at 59, just past
    // the end.
    c.DecKeyInt("late");
    c.EndDecSection();
    EXPECT_EQ(ini->GetInt(2, 2), -1);
}

// A key read as another type reads only inside its own slot: a short string slot gives no
// number, a number slot no string (its 4 bytes end in no NUL). Both keys are the block's last.
TEST_F(IniConfigTest, KeysReadAsAnotherTypeStayInsideTheirSlot)
{
    const std::string path = Write("t.ini", "[S]\r\nname=ab\r\n[N]\r\nn=7\r\n");
    SIniConfigCreator c(path.c_str());
    c.BeginDecSection("S");
    c.DecKeyStr("name", 2);
    c.EndDecSection();
    c.BeginDecSection("N");
    c.DecKeyInt("n");
    c.EndDecSection();
    SIniConfigHelper* ini = LoadAs("T", c);
    ASSERT_NE(ini, nullptr);
    EXPECT_STREQ(ini->GetStr(0, 0), "ab");
    // The slot is 2 + 1 = 3 bytes, one short of a number. Reading four would take in the first
    // byte of n at offset 3, so the defaults come back instead.
    EXPECT_EQ(ini->GetInt(0, 0), -1);
    EXPECT_FLOAT_EQ(ini->GetFloat(0, 0), 0.0f);
    EXPECT_EQ(ini->GetInt(1, 0), 7);
    EXPECT_STREQ(ini->GetStr(1, 0), "");
}

TEST_F(IniConfigTest, ReloadKeepsKeysWhoseUpdatableIsZero)
{
    const std::string path = Write("r.ini", "[S]\r\nhp=1\r\nmp=1\r\nsp=1\r\nname=old\r\n");
    SIniConfigCreator c(path.c_str());
    c.BeginDecSection("S");
    c.DecKeyInt("hp");
    c.DecKeyInt("mp");
    c.DecKeyInt("sp");
    c.DecKeyStr("name", 8);
    c.EndDecSection();
    SIniConfigHelper* first = LoadAs("R", c);
    ASSERT_NE(first, nullptr);

    // The flag of a key is a second key with Updatable appended. On a reload 0 keeps the earlier
    // value, while 1 and also 7 take the new one.
    Write("r.ini", "[S]\r\nhp=5\r\nhpUpdatable=0\r\nmp=5\r\nmpUpdatable=1\r\nsp=5\r\nspUpdatable=7\r\n"
                   "name=newer\r\nnameUpdatable=1\r\n");
    SIniConfigHelper* second = LoadAs("R", c);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    EXPECT_EQ(second->GetInt(0, 0), 1);
    EXPECT_EQ(second->GetInt(0, 1), 5);
    EXPECT_EQ(second->GetInt(0, 2), 5);
    EXPECT_STREQ(second->GetStr(0, 3), "newer");

    // Without a flag the key keeps its value too.
    Write("r.ini", "[S]\r\nhp=9\r\nmp=9\r\nmpUpdatable=1\r\nname=x\r\n");
    SIniConfigHelper* third = LoadAs("R", c);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetInt(0, 0), 1);
    EXPECT_EQ(third->GetInt(0, 1), 9);
    // The kept string is the one from the second load, not "old" from the first: values are
    // carried from the copy directly before.
    EXPECT_STREQ(third->GetStr(0, 3), "newer");
}

TEST_F(IniConfigTest, FailuresKeepWhatWasLoaded)
{
    SIniConfigCreator empty(Write("e.ini", "[S]\r\na=1\r\n").c_str());
    // The file is readable and has a key, but a creator without any section cannot load.
    EXPECT_EQ(LoadAs("Empty", empty), nullptr);
    EXPECT_EQ(Log(), "Empty Cfg Load Failed\n");
    // Needed before going on: LoadAll stops at the first failure, so this entry would keep K from
    // being loaded.
    m_Mgr->UnregisterCfg("Empty");

    const std::string path = Write("k.ini", "[S]\r\na=3\r\n");
    SIniConfigCreator c(path.c_str());
    c.BeginDecSection("S");
    c.DecKeyInt("a");
    c.EndDecSection();
    SIniConfigHelper* first = LoadAs("K", c);
    ASSERT_NE(first, nullptr);
    std::remove(path.c_str());
    EXPECT_FALSE(m_Mgr->LoadAll());
    EXPECT_EQ(Current("K"), first);
    EXPECT_EQ(first->GetInt(0, 0), 3);
}

// The base Load has to run first, because it fills the block that SetInt then changes; 21 in the
// file becomes 42. Its failure is passed on before anything is touched.
class SDoubledCfg : public SIniConfigHelper {
public:
    using SIniConfigHelper::SIniConfigHelper;
    bool Load(ILogicCfg* earlier) override
    {
        if (!SIniConfigHelper::Load(earlier))
            return false;
        SetInt(0, 0, GetInt(0, 0) * 2);
        return true;
    }
};

TEST_F(IniConfigTest, OwnerClassesAndScriptHelpers)
{
    SIniConfigCreatorT<SDoubledCfg> owner(Write("d.ini", "[S]\r\nv=21\r\n").c_str());
    owner.BeginDecSection("S");
    owner.DecKeyInt("v");
    owner.EndDecSection();
    ASSERT_NE(LoadAs("D", owner), nullptr);
    EXPECT_NE(dynamic_cast<SDoubledCfg*>(SGetCfgAsIni("D")), nullptr);
    EXPECT_EQ(SGetCfgAsIni("D")->GetInt(0, 0), 42);
    // The helper leaves no reader behind, so the pointer it returned does not hold the copy: the
    // next successful reload may release it.
    EXPECT_EQ(Item("D")->m_ReaderCount.load(), 0);
    EXPECT_EQ(SGetCfgAsIni("none"), nullptr);
    EXPECT_EQ(SGetCreatorAsIni("D"), &owner);

    SIniConfigCreator* c = SCreateAutoDelIniCfgCreator(Write("s.ini", "[S]\r\nname=abc\r\n").c_str());
    ASSERT_NE(c, nullptr);
    c->BeginDecSection("S");
    c->DecKeyStr("name");
    c->EndDecSection();
    SIniConfigHelper* made = c->DoCreate();
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetStr(0, 0), "abc");
    // DoCreate reads the file at the time of the call, so the same declarations now fail on the
    // new path and give null.
    c->SetFilePath((m_Dir / "nothing.ini").c_str());
    EXPECT_EQ(c->DoCreate(), nullptr);
}

TEST_F(IniConfigTest, RandomFilesNeverCrash)
{
    // A fixed seed makes a failing round repeatable.
    std::mt19937 rng(777);
    // Mostly INI syntax and the letters of the declared names, so that many files come close to
    // valid. The -1 below leaves out the literal's own NUL, though about one character in eight is
    // any byte at all, zero included.
    const char alphabet[] = "[]=S abU1-\r\n#;\x80";
    SIniConfigCreator c((m_Dir / "rand.ini").c_str());
    c.BeginDecSection("S");
    c.DecKeyInt("a");
    c.DecKeyStr("b", 3);
    c.DecKeyFloat("U");
    c.EndDecSection();
    ILogicCfg* prev = nullptr;
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const size_t len = rng() % 300;
        for (size_t i = 0; i < len; ++i)
            text += (rng() % 8 == 0) ? static_cast<char>(rng() & 0xFF) : alphabet[rng() % (sizeof alphabet - 1)];
        Write("rand.ini", text);
        ILogicCfg* cfg = c.CreateCfg();
        cfg->Preload();
        if (cfg->Load(prev)) {
            auto* ini = dynamic_cast<SIniConfigHelper*>(cfg);
            // The key was declared with length 3, so the stored text must end within its slot
            // whatever the file held.
            EXPECT_LE(std::strlen(ini->GetStr(0, 1)), 3u);
            if (prev)
                prev->Release();
            // A loaded copy becomes the earlier one for the next round. The previous copy is
            // released only now, since Load may read from it; a failed copy is dropped and prev
            // stays.
            prev = cfg;
        } else {
            cfg->Release();
        }
    }
    if (prev)
        prev->Release();
}

}  // namespace
