// Tests of the update lists: versions, entries, the outer-file rule, the patch chain and descrambling.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "base/crc32.h"
#include "shell/gameios/update_list.h"
#include "file/ini_file.h"
#include "tests/shell/gameios/launcher_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

// Checks how update lists are read, from single version strings up to the finished list of files
// to fetch. V and Entry build the inputs: V a version from four numbers, Entry a complete list
// section that a test can bend in one place. The tests then cover parsing, the rule that decides
// whether an outer file is needed, the search for a chain of patches, and the two list builders
// that combine these. Most inputs are INI text held in memory; files are used where a rule looks
// at the disk or a configuration is descrambled.
SVERSION V(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    SVERSION v;
    v.m_Major = a;
    v.m_Minor = b;
    v.m_Revision = c;
    v.m_Build = d;
    return v;
}

using launcher_test::CrcText;

// One list entry section in INI text.
std::string Entry(const std::string& section, const std::string& name, const std::string& dest, int compare,
                  const std::string& extra = "", const std::string& fileVersion = "1.0.0.0")
{
    // The extra text goes last on purpose: a repeated key replaces the earlier one, so a caller
    // can override a default such as UpdateWeight as well as add keys. Size stays at 10.
    return "[" + section + "]\r\nName=" + name + "\r\nSize=10\r\nPathURL=/f/" + name + "\r\nPathLocal=" + dest +
           "\r\nIsCompressed=0\r\nCRCBeforeDecomp=0\r\nCRCAfterDecomp=0\r\nCompareType=" + std::to_string(compare) +
           "\r\nFileVersion=" + fileVersion + "\r\nUpdateMethod=0\r\nIsUpdateSelf=0\r\nUpdateWeight=1\r\nFileAttribute=0\r\n" +
           extra;
}

TEST(UpdateVersion, ParseAndCompare)
{
    SVERSION v;
    // Parsing stops after the fourth number, so a file name's ending such as ".7z" does no harm.
    EXPECT_TRUE(SParseVersion("1.2.3.4.7z", &v));
    EXPECT_EQ(v, V(1, 2, 3, 4));
    EXPECT_TRUE(SParseVersion("4294967295.0.0.1", &v));
    EXPECT_EQ(v.m_Major, 4294967295u);
    // Each of the four fields needs at least one digit and must fit in 32 bits: 4294967295 was
    // accepted above, and 4294967296 is one too many.
    for (const char* bad : {"", "1.2.3", "1.2.3.", "a.1.1.1", "1..2.3", "4294967296.0.0.0", "-1.0.0.0"})
        EXPECT_FALSE(SParseVersion(bad, &v)) << bad;
    // Fields are compared from the most significant down, so a revision of 1 outweighs a build of
    // 9.
    EXPECT_LT(V(1, 0, 0, 9), V(1, 0, 1, 0));
    EXPECT_LT(V(1, 0, 0, 0), V(0x80000000u, 0, 0, 0));  // unsigned
    EXPECT_NE(V(1, 0, 0, 0), V(1, 0, 0, 1));
}

TEST(UpdateVersion, PatchNames)
{
    SVERSION f, t;
    ASSERT_TRUE(SParsePatchVersions("pak_1.0.0.0_1.0.0.3.7z", &f, &t));
    EXPECT_EQ(f, V(1, 0, 0, 0));
    EXPECT_EQ(t, V(1, 0, 0, 3));
    // The two versions are taken from the end of the name, so the prefix may hold underscores
    // itself. The second version may be lower than the first, which describes a downgrade.
    ASSERT_TRUE(SParsePatchVersions("my_pak_2.0.0.1_1.9.0.0", &f, &t));
    EXPECT_EQ(f, V(2, 0, 0, 1));
    EXPECT_EQ(t, V(1, 9, 0, 0));
    for (const char* bad : {"pak_1.0.0.3.7z", "pak1.0.0.0_1.0.0.3", "_1.0.0.0_x", "pak_x_1.0.0.1", ""})
        EXPECT_FALSE(SParsePatchVersions(bad, &f, &t)) << bad;
}

TEST(UpdateVersion, LocalAndListVersions)
{
    SIniCtrl ini;
    ini.Parse("[Version]\r\nMajorVersion=1\r\nMinorVersion=2\r\nRevisionVersion=3\r\nBuildVersion=4\r\n"
              "PakVersionMajor=1\r\nPakVersionMinor=2\r\nPakVersionRevision=0\r\nPakVersionBuild=9\r\n");
    SVERSION app, pak;
    ASSERT_TRUE(SReadLocalVersion(ini, &app, &pak, nullptr));
    EXPECT_EQ(app, V(1, 2, 3, 4));
    EXPECT_EQ(pak, V(1, 2, 0, 9));
    // BuildVersion is missing, and a version with a missing part is refused rather than completed
    // with 0.
    ini.Parse("[Version]\r\nMajorVersion=1\r\nMinorVersion=2\r\nRevisionVersion=3\r\n");
    EXPECT_FALSE(SReadListVersion(ini, &app, nullptr));
    ini.Parse("[Version]\r\nMajorVersion=1\r\nMinorVersion=2\r\nRevisionVersion=3\r\nBuildVersion=4\r\n");
    EXPECT_FALSE(SReadLocalVersion(ini, &app, &pak, nullptr));  // pack keys missing
}

TEST(UpdateList, KeyNamesAndReplacement)
{
    EXPECT_STREQ(SGetUpdateKeyName(0), "UpdateCfg");
    // Indexes 0 to 44 are valid. This name is a format: the part number takes the place of %d.
    EXPECT_STREQ(SGetUpdateKeyName(44), "SplitFile%d_FileCRC");
    EXPECT_EQ(SGetUpdateKeyName(45), nullptr);
    EXPECT_EQ(SGetUpdateKeyName(-1), nullptr);

    SUpdateAppInfo info;
    info.m_ReplaceKeys[0] = "a";
    info.m_ReplaceValues[0] = "aa";  // replacements are not scanned again
    info.m_ReplaceKeys[1] = "aaa";
    info.m_ReplaceValues[1] = "X";
    info.m_ReplaceKeys[3] = "b";  // after the first empty key: unused
    info.m_ReplaceValues[3] = "Y";
    // The keys are applied in order, each to the result of the one before. "ab" becomes "aab",
    // which holds no "aaa". "aab" becomes "aaaab" first, and then its leading "aaa" turns into
    // "X", giving "Xab". Index 2 is empty, so the "b" rule behind it is never reached.
    EXPECT_EQ(SUpdateUrlReplace(info, "ab"), "aab");
    EXPECT_EQ(SUpdateUrlReplace(info, "aab"), "Xab");
}

TEST(UpdateList, EntryFieldsAndSplitParts)
{
    SUpdateAppInfo info;
    info.m_DownloadDir = "up/Tmp";
    info.m_OuterBaseUrl = "http://h/base";
    info.m_ReplaceKeys[0] = "$V";
    info.m_ReplaceValues[0] = "v2";
    SIniCtrl ini;
    ini.Parse(Entry("E", "data.bin", "./res/$V/data.bin", 0,
                    "IsSplit=1\r\nSplitFilesNum=3\r\nSplitFile0_Size=4\r\nSplitFile0_FileCRC=11\r\n"
                    "SplitFile1_Size=5\r\nSplitFile1_FileCRC=4294967295\r\nSplitFile2_Size=1\r\nSplitFile2_FileCRC=13\r\n")
                  .c_str());
    SUpdateFileInfo f;
    ASSERT_TRUE(SReadUpdateFileInfo(ini, "E", 0, info, &f));
    EXPECT_EQ(f.m_Url, "http://h/base/f/data.bin");
    EXPECT_EQ(f.m_Dest, "./res/$V/data.bin");  // replaced only when used
    // The temporary name starts with a checksum of the destination as written, before replacement,
    // so files with the same name but different destinations get separate download paths.
    EXPECT_EQ(f.m_DownloadPath, "up/Tmp/" + CrcText("./res/$V/data.bin") + "_data.bin");
    ASSERT_EQ(f.m_Parts.size(), 3u);
    // The list numbers parts from 0 and the files from 1, so SplitFile0 belongs to ".001". The
    // part sizes 4, 5 and 1 add up to the entry's Size of 10, and the second CRC is the largest
    // 32-bit value, which a signed read would spoil.
    const char* suffix[] = {".001", ".002", ".003"};
    const int64_t sizes[] = {4, 5, 1};
    const uint32_t crcs[] = {11, 4294967295u, 13};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.m_Parts[i].m_Name, std::string("data.bin") + suffix[i]);
        EXPECT_EQ(f.m_Parts[i].m_Url, f.m_Url + suffix[i]);
        EXPECT_EQ(f.m_Parts[i].m_DownloadPath, f.m_DownloadPath + suffix[i]);
        EXPECT_EQ(f.m_Parts[i].m_Size, sizes[i]);
        EXPECT_EQ(f.m_Parts[i].m_Crc, crcs[i]);
    }
}

TEST(UpdateList, MalformedEntriesRefused)
{
    SUpdateAppInfo info;
    info.m_DownloadDir = "d";
    // The key turns into ".." when replaced. The entry that uses it looks harmless as written, so
    // the destination has to be checked after replacement even though m_Dest keeps the raw text.
    info.m_ReplaceKeys[0] = "@UP";
    info.m_ReplaceValues[0] = "..";
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"absolute destination", Entry("E", "n", "/etc/x", 0)},
        {"dotdot destination", Entry("E", "n", "./a/../../x", 0)},
        {"dotdot after replacement", Entry("E", "n", "./@UP/x", 0)},
        {"name with slash", Entry("E", "../n", "./a", 0)},
        {"bad file version", Entry("E", "n", "./a", 2, "", "1.0")},
        {"split without parts", Entry("E", "n", "./a", 0, "IsSplit=1\r\n")},
        {"split part missing", Entry("E", "n", "./a", 0, "IsSplit=1\r\nSplitFilesNum=2\r\nSplitFile0_Size=1\r\nSplitFile0_FileCRC=1\r\n")},
        {"missing key", "[E]\r\nName=n\r\nSize=1\r\n"},
    };
    // Each case gets a new SIniCtrl, so no key from the previous entry can fill a gap in this one.
    for (const Case& c : cases) {
        SIniCtrl ini;
        ini.Parse(c.text.c_str());
        SUpdateFileInfo f;
        EXPECT_FALSE(SReadUpdateFileInfo(ini, "E", 0, info, &f)) << c.what;
    }
}

// Gives the need rule a known local state: have.txt exists with the content "hello", and the
// installed package is "pkg" at version 3. Needed builds a single entry, reads it and asks the
// rule about it.
class OuterRule : public ::testing::Test {
protected:
    void SetUp() override
    {
        info.m_DownloadDir = dir / "Tmp";
        info.m_VersionFile = dir / "version.ini";
        info.m_PackageName = "pkg";
        info.m_PackageVersion = 3;
        znvtest::WriteFile(dir / "have.txt", "hello");
    }
    bool Needed(int compare, const std::string& dest, uint32_t crc = 0, const std::string& name = "n",
                const std::string& fileVersion = "1.0.0.0")
    {
        SIniCtrl ini;
        ini.Parse(Entry("E", name, dest, compare, "CRCBeforeDecomp=" + std::to_string(crc) + "\r\n", fileVersion).c_str());
        // The later CRCBeforeDecomp line replaces the first.
        SUpdateFileInfo f;
        // An expectation rather than an assertion, since gtest's fatal assertions return without a
        // value and cannot be used in a function that returns bool.
        EXPECT_TRUE(SReadUpdateFileInfo(ini, "E", 0, info, &f));
        return SIsOuterFileNeeded(f, info, nullptr);
    }
    znvtest::TempDir dir;
    SUpdateAppInfo info;
};

TEST_F(OuterRule, CompareTypes)
{
    const std::string have = dir / "have.txt";
    const std::string missing = dir / "missing.txt";
    const uint32_t crc = SToCrc32("hello", 5);
    // Paths below the temporary folder are absolute; make them relative to the working folder.
    ASSERT_EQ(have[0], '/');
    // Putting a dot before an absolute path gives, for example, "./tmp/x/have.txt", which names
    // the same file once the working folder is the root.
    const std::string rel = "." + have, relMissing = "." + missing;
    // Absolute paths are refused, so run from the root.
    ASSERT_EQ(chdir("/"), 0);
    // Compare type 0 looks at existence alone: a missing file is needed and a present one is not,
    // whatever its content.
    EXPECT_TRUE(Needed(0, relMissing));
    EXPECT_FALSE(Needed(0, rel));
    // Type 1 compares the checksum of the file on disk: a match is not needed, and a value that is
    // off by one is. A listed CRC of 0 is not held against an existing file.
    EXPECT_FALSE(Needed(1, rel, crc));
    EXPECT_TRUE(Needed(1, rel, crc + 1));
    EXPECT_FALSE(Needed(1, rel, 0));
    // Package entries: another package's name is never needed, even when missing.
    EXPECT_FALSE(Needed(9, relMissing, 0, "other", "9.0.0.0"));
    EXPECT_TRUE(Needed(8, relMissing, 0, "pkg", "4.0.0.0"));
    EXPECT_FALSE(Needed(8, rel, 0, "pkg", "3.0.0.0"));
    // Self-update version from the local version file's "AppVersion" keys.
    znvtest::WriteFile(info.m_VersionFile, "[Version]\r\nAppVersionMajor=2\r\n");
    EXPECT_TRUE(Needed(4, rel, 0, "n", "2.0.0.1"));
    EXPECT_FALSE(Needed(4, rel, 0, "n", "2.0.0.0"));
}

std::vector<SInPakSelInfo> Candidates(const std::vector<std::pair<SVERSION, SVERSION>>& steps)
{
    std::vector<SInPakSelInfo> out;
    for (auto& s : steps) {
        SInPakSelInfo c;
        c.m_From = s.first;
        c.m_To = s.second;
        out.push_back(c);
    }
    return out;
}

TEST(UpdateChain, PicksTheChainThatReachesTheTarget)
{
    const SVERSION L = V(1, 0, 0, 0), G = V(1, 0, 0, 4);
    const SVERSION v2 = V(1, 0, 0, 2), v3 = V(1, 0, 0, 3), v5 = V(1, 0, 0, 5);
    // A patch fits while it stays between the local and the target version. A step from 3 to 5
    // overshoots a target of 4. When local and target are equal, no step fits. With the target
    // below the local version the same rule works downwards.
    EXPECT_FALSE(SIsPatchFit(v3, v5, L, G));
    EXPECT_TRUE(SIsPatchFit(L, v3, L, G));
    EXPECT_FALSE(SIsPatchFit(L, v3, L, L));
    EXPECT_TRUE(SIsPatchFit(G, v2, G, L));  // downgrade
    // From 0 there are patches to 2 and to 3, but none leads on from 3, so 0->3 stays unselected.
    // Taking the longest first step would miss the target here.
    auto c = Candidates({{L, v2}, {L, v3}, {v2, G}});
    ASSERT_TRUE(SChooseUpdateChain(c, L, G));
    std::vector<std::string> picked;
    for (auto& x : c)
        if (x.m_Selected)
            picked.push_back(std::to_string(x.m_From.m_Build) + "->" + std::to_string(x.m_To.m_Build));
    EXPECT_EQ(picked, (std::vector<std::string>{"0->2", "2->4"}));

    // The one patch ends at 3, short of the target. A failed search must leave its candidates
    // unselected.
    auto none = Candidates({{L, v3}});
    EXPECT_FALSE(SChooseUpdateChain(none, L, G));
    EXPECT_EQ(none[0].m_Selected, 0);

    // Going down from 4, the chain is 4->3 and 3->0. The patch 4->2 is a dead end, which leaves
    // two selected.
    auto down = Candidates({{G, v3}, {v3, L}, {G, v2}});
    ASSERT_TRUE(SChooseUpdateChain(down, G, L));
    int selected = 0;
    for (auto& x : down)
        selected += x.m_Selected;
    EXPECT_EQ(selected, 2);
}

// Two patches for every step: a search that forgets its dead ends doubles its work per step.
TEST(UpdateChain, DeadEndsAreSearchedOnce)
{
    struct Case {
        const char* name;
        uint32_t steps, target;
        bool found;
    } cases[] = {
        {"unreachable", 30, 50, false},
        {"reachable", 200, 200, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<std::pair<SVERSION, SVERSION>> steps;
        // With two equal patches per step, 30 steps give 2^30 paths, over a billion. The
        // unreachable target 50 forces the search to exhaust them unless it remembers positions
        // that already failed.
        for (uint32_t i = 0; i < k.steps; ++i) {
            steps.push_back({V(1, 0, 0, i), V(1, 0, 0, i + 1)});
            steps.push_back({V(1, 0, 0, i), V(1, 0, 0, i + 1)});
        }
        auto c = Candidates(steps);
        EXPECT_EQ(SChooseUpdateChain(c, V(1, 0, 0, 0), V(1, 0, 0, k.target)), k.found);
        // The first patch of each step is the one taken.
        for (size_t i = 0; i < c.size(); ++i)
            EXPECT_EQ(c[i].m_Selected, k.found && i % 2 == 0 ? 1 : 0) << i;
    }
}

// Downgrading, a patch may step up again; the search never reuses a candidate before its position.
TEST(UpdateChain, DowngradeWithStepsBackUp)
{
    const SVERSION v0 = V(1, 0, 0, 0), v3 = V(1, 0, 0, 3), v4 = V(1, 0, 0, 4), v5 = V(1, 0, 0, 5);
    // After 5->4, the patch 4->5 leads back to 5, whose only way on lies earlier in the list and
    // may not be used again. The search has to give that step up and go on with 4->3 and 3->0.
    auto c = Candidates({{v5, v4}, {v4, v5}, {v4, v3}, {v3, v0}});
    ASSERT_TRUE(SChooseUpdateChain(c, v5, v0));
    std::vector<std::string> picked;
    for (auto& x : c)
        if (x.m_Selected)
            picked.push_back(std::to_string(x.m_From.m_Build) + "->" + std::to_string(x.m_To.m_Build));
    EXPECT_EQ(picked, (std::vector<std::string>{"5->4", "4->3", "3->0"}));
}

TEST(UpdateChain, InnerListFromIni)
{
    SUpdateAppInfo info;
    info.m_DownloadDir = "d";
    info.m_InnerBaseUrl = "http://h";
    info.m_LocalAppVer = info.m_LocalPakVer = V(1, 0, 0, 0);
    info.m_TargetAppVer = info.m_TargetPakVer = V(1, 0, 0, 4);
    std::string text = "[TotalInfo]\r\nInnerPakFileNums=5\r\n";
    // The range is 0 to 4. The patch 3->5 overshoots it, which leaves 0->3 without a continuation,
    // and readme.txt carries no versions and is passed over without an error. The chain left is
    // the first and the fourth name.
    const char* names[] = {"p_1.0.0.0_1.0.0.2.zip", "p_1.0.0.0_1.0.0.3.zip", "p_1.0.0.3_1.0.0.5.zip",
                           "p_1.0.0.2_1.0.0.4.zip", "readme.txt"};
    for (int i = 0; i < 5; ++i)
        text += Entry("InnerPakFile" + std::to_string(i), names[i], "./pak/" + std::string(names[i]), 0);
    SIniCtrl ini;
    ini.Parse(text.c_str());
    SUpdateList list;
    int32_t err = 0;
    ASSERT_TRUE(SGenInnerList(ini, info, list, nullptr, nullptr, &err));
    ASSERT_EQ(list.m_Files.size(), 2u);
    EXPECT_EQ(list.m_Files[0].m_Name, names[0]);
    EXPECT_EQ(list.m_Files[1].m_Name, names[3]);
    EXPECT_EQ(list.m_Files[1].m_List, 1);
    // The file version comes from the second version in the name; the entry's own FileVersion key
    // says 1.0.0.0.
    EXPECT_EQ(list.m_Files[1].m_FileVersion, V(1, 0, 0, 4));
    EXPECT_EQ(list.m_Files[1].m_Url, "http://h/f/" + std::string(names[3]));

    // No patch ends at 6, so the chain search fails, reported as 13. The list without
    // InnerPakFileNums below fails earlier, with 7.
    info.m_TargetAppVer = info.m_TargetPakVer = V(1, 0, 0, 6);
    SUpdateList none;
    EXPECT_FALSE(SGenInnerList(ini, info, none, nullptr, nullptr, &err));
    EXPECT_EQ(err, 13);

    SIniCtrl noTotal;
    noTotal.Parse("[TotalInfo]\r\n");
    EXPECT_FALSE(SGenInnerList(noTotal, info, none, nullptr, nullptr, &err));
    EXPECT_EQ(err, 7);
}

TEST(UpdateChain, OuterListOrderAndErrors)
{
    znvtest::TempDir dir;
    SUpdateAppInfo info;
    info.m_DownloadDir = dir / "Tmp";
    // CmdFirst is present but empty, which is accepted. The destinations lie in a folder that does
    // not exist, so under compare type 0 all three files are needed and the test is purely about
    // their order.
    std::string text = "[TotalInfo]\r\nCmdFirst=\r\nCmdLast=go\r\nOuterPakFileNums=3\r\n";
    text += Entry("OuterPakFile0", "a", "./nowhere/a", 0, "UpdateWeight=1\r\n");
    text += Entry("OuterPakFile1", "b", "./nowhere/b", 0, "UpdateWeight=7\r\n");
    text += Entry("OuterPakFile2", "s", "./nowhere/s", 0, "IsUpdateSelf=1\r\nUpdateWeight=0\r\n");
    SIniCtrl ini;
    ini.Parse(text.c_str());
    SUpdateList list;
    int32_t err = 0;
    ASSERT_TRUE(SGenOuterList(ini, info, list, nullptr, nullptr, &err));
    EXPECT_EQ(list.m_CmdLast, "go");
    ASSERT_EQ(list.m_Files.size(), 3u);
    // A self-update goes first even with weight 0; the others follow by falling weight, 7 before
    // 1.
    EXPECT_EQ(list.m_Files[0].m_Name, "s");
    EXPECT_EQ(list.m_Files[1].m_Name, "b");
    EXPECT_EQ(list.m_Files[2].m_Name, "a");

    // The appended section has the same name as an earlier one and overrides its destination with
    // an absolute path. One bad entry refuses the whole list, with error 14.
    ini.Parse((text + Entry("OuterPakFile1", "b", "/abs/b", 0)).c_str());
    SUpdateList bad;
    EXPECT_FALSE(SGenOuterList(ini, info, bad, nullptr, nullptr, &err));
    EXPECT_EQ(err, 14);
    // This header has no CmdLast and counts no files. It is refused with 5, distinct from the 14
    // of a bad entry.
    ini.Parse("[TotalInfo]\r\nCmdFirst=\r\nOuterPakFileNums=0\r\n");
    EXPECT_FALSE(SGenOuterList(ini, info, bad, nullptr, nullptr, &err));
    EXPECT_EQ(err, 5);
}

TEST(UpdateList, Descramble)
{
    znvtest::TempDir dir;
    const std::string plain = "[UpdateCfg]\r\nUpdateDirName=up\r\nFlag=3\r\n";
    std::string scrambled = plain;
    // XOR is its own inverse, so applying the 8-byte key here yields what the reader turns back
    // into the plain text. The key repeats by position: byte 8 uses key byte 0 again.
    for (size_t i = 0; i < scrambled.size(); ++i)
        scrambled[i] = char(uint8_t(scrambled[i]) ^ SUPDATE_DEFAULT_LIST_KEY[i % 8]);
    znvtest::WriteFile(dir / "cfg", scrambled);
    SIniCtrl ini;
    ASSERT_TRUE(SDescrambleUpdateCfg((dir / "cfg").c_str(), SUPDATE_DEFAULT_LIST_KEY, ini));
    EXPECT_STREQ(ini.GetStr("UpdateCfg", "UpdateDirName"), "up");
    EXPECT_EQ(ini.GetInt("UpdateCfg", "Flag", 0), 3);
    // A file that does not exist gives false, not an empty configuration that looks valid.
    EXPECT_FALSE(SDescrambleUpdateCfg((dir / "none").c_str(), SUPDATE_DEFAULT_LIST_KEY, ini));
}

}  // namespace
