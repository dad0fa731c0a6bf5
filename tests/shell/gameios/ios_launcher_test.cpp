// Launcher tests: version decisions of the first run, extraction, dump names, dump archives and upload.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "shell/gameios/ios_launcher.h"
#include "shell/gameios/launcher_msg.h"
#include "system/filesys.h"
#include "tests/shell/gameios/launcher_test_util.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"
#include "tools/local-http-server/local_http_server.h"

namespace {

using znvtest::FileExists;
using znvtest::ReadFile;
using znvtest::WriteFile;
using launcher_test::Msg;
using launcher_test::ReadZip;

// A 7z archive of the files (name -> contents) written to path.
void Write7z(const std::string& path, const launcher_test::Files& files) { WriteFile(path, launcher_test::Make7z(files)); }

struct Ver {
    unsigned v[4];
};

std::string VersionIni(const Ver& v, const char* prefix = "AppVersion")
{
    const char* names[4] = {"Major", "Minor", "Revision", "Build"};
    std::string text = "[Version]\r\n";
    for (int i = 0; i < 4; ++i) {
        if (std::string(prefix) == "AppVersion")
            text += std::string("AppVersion") + names[i] + "=" + std::to_string(v.v[i]) + "\r\n";
        else
            text += std::string(names[i]) + "Version=" + std::to_string(v.v[i]) + "\r\n";
    }
    return text;
}

// A data folder and a bundle in a temporary folder, and a launcher over them.
struct LauncherEnv {
    // Kept apart from SetUp so that a test can build several environments of its own. The FIFO has
    // to exist before a test expects messages from the launcher.
    void Init()
    {
        m_Launcher.m_AppDataPath = m_Tmp / "data";
        m_Launcher.m_BundlePath = m_Tmp / "bundle";
        m_Launcher.m_Udid = "0A1B2C3D-TEST-UDID";
        ASSERT_TRUE(m_Launcher.m_Fifo.Create(SLAUNCHER_FIFO_SIZE, SLAUNCHER_FIFO_MAX_RECORD));
    }

    std::string Data(const std::string& name) const { return m_Tmp / ("data/" + name); }
    std::string Bundle(const std::string& name) const { return m_Tmp / ("bundle/" + name); }

    // A bundle with two archives, "launcher.cfg" and "version.ini".
    void MakeBundle(const Ver& v)
    {
        Write7z(Bundle("res/a.7z"), {{"maps/m1.txt", "map one"}, {"maps/m2.txt", "map two"}});
        Write7z(Bundle("res/b.7z"), {{"scripts/main.lua", "print('hi')"}});
        WriteFile(Bundle("launcher.cfg"), "[Cfg]\r\nBaseUrl=http://127.0.0.1/\r\n");
        WriteFile(Bundle("version.ini"), VersionIni(v));
    }

    // Empties the FIFO, so a second call returns only what was posted in between. Each record is
    // copied into a local struct before its fields are read, and the zero at index 511 is checked
    // because the conversion to std::string depends on it.
    std::vector<Msg> Drain()
    {
        std::vector<Msg> out;
        uint32_t len = 0;
        while (char* p = m_Launcher.m_Fifo.Read(len)) {
            EXPECT_EQ(len, sizeof(SLauncherMsg));
            SLauncherMsg m;
            memcpy(&m, p, sizeof(m));
            EXPECT_EQ(m.m_Text[511], 0);
            out.push_back({m.m_Type, m.m_A, m.m_B, m.m_Text});
        }
        return out;
    }

    // One file from each archive of MakeBundle, so true means that both were unpacked.
    bool Extracted() const { return FileExists(Data("maps/m1.txt")) && FileExists(Data("scripts/main.lua")); }

    // Declared before the launcher and therefore destroyed after it.
    znvtest::TempDir m_Tmp;
    SIOSLauncher m_Launcher;
};

class LauncherTest : public ::testing::Test, public LauncherEnv {
protected:
    void SetUp() override { Init(); }
};

// The three versions decide: package mode, up to date, or a first run.
TEST(LauncherVersions, DecisionTable)
{
    // One row: the files found at the start and what PrepareFirstRun must make of them. "pkg" says
    // whether the bundle holds "pkgversion.ini"; "data" and "pkgVer" are written only when their
    // flag is set.
    struct Case {
        const char* name;
        bool dataFile;
        Ver data;
        Ver bundle;
        bool pkg;
        Ver pkgVer;
        bool extracts;
        std::vector<Msg> firstMsgs;  // the messages up to the first extraction message
        Ver after;                   // data version afterwards
    };
    const Msg upToDate{2, 10, 300, ""};
    const Case cases[] = {
        {"fresh", false, {{0, 0, 0, 0}}, {{1, 2, 0, 0}}, false, {}, true, {{3, 0, 0, "FirstRun"}}, {{1, 2, 0, 0}}},
        {"equal", true, {{1, 2, 0, 0}}, {{1, 2, 0, 0}}, false, {}, false, {upToDate}, {{1, 2, 0, 0}}},
        {"data newer", true, {{1, 3, 0, 0}}, {{1, 2, 9, 9}}, false, {}, false, {upToDate}, {{1, 3, 0, 0}}},
        {"data older", true, {{1, 2, 0, 0}}, {{1, 2, 0, 1}}, false, {}, true,
         {{2, 11, 300, ""}, {3, 0, 0, "FirstRun"}}, {{1, 2, 0, 1}}},
        {"package fresh", false, {}, {{1, 2, 0, 0}}, true, {{2, 0, 0, 5}}, false, {}, {{2, 0, 0, 5}}},
        {"package older", true, {{3, 0, 0, 0}}, {{1, 0, 0, 0}}, true, {{2, 9, 9, 9}}, false, {}, {{3, 0, 0, 0}}},
        {"package newer", true, {{2, 0, 0, 0}}, {{1, 0, 0, 0}}, true, {{2, 0, 0, 1}}, false, {}, {{2, 0, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new environment for each row, so that files left by one row can't sway the version
        // decision of the next.
        LauncherEnv f;
        f.Init();
        f.m_Launcher.m_CpuCount = 1;
        f.MakeBundle(c.bundle);
        if (c.pkg)
            WriteFile(f.Bundle("pkgversion.ini"), VersionIni(c.pkgVer));
        WriteFile(f.Data("keep.txt"), "user file");
        WriteFile(f.Data("dmp/crash.zip"), "waiting dump");
        if (c.dataFile)
            WriteFile(f.Data("version.ini"), VersionIni(c.data));

        // Success is expected in all rows, also where there is nothing to extract.
        ASSERT_TRUE(f.m_Launcher.PrepareFirstRun());
        std::vector<Msg> msgs = f.Drain();
        EXPECT_EQ(f.Extracted(), c.extracts);
        EXPECT_EQ(FileExists(f.Data("launcher.cfg")), c.extracts);
        // An older installation is removed, all but its dump folder, before extracting.
        EXPECT_EQ(FileExists(f.Data("keep.txt")), !(c.extracts && c.dataFile));
        // Crash archives wait for their upload whatever happens to the rest.
        EXPECT_EQ(ReadFile(f.Data("dmp/crash.zip")), "waiting dump");
        if (c.pkg) {
            EXPECT_TRUE(msgs.empty());
        }
        // The whole list is compared here: an up-to-date start posts this one message and nothing
        // after it.
        if (!c.extracts && !c.pkg) {
            EXPECT_EQ(msgs, std::vector<Msg>{upToDate});
        }
        // Must stop the test when there are too few messages, since the range built on the next
        // line would run past the end of msgs.
        ASSERT_GE(msgs.size(), c.firstMsgs.size());
        EXPECT_EQ(std::vector<Msg>(msgs.begin(), msgs.begin() + long(c.firstMsgs.size())), c.firstMsgs);
        // Without the 11 bytes of "[Version]\r\n" the four key lines are searched as one block, so
        // other keys may stand between the header and them.
        EXPECT_NE(ReadFile(f.Data("version.ini")).find(VersionIni(c.after).substr(11)), std::string::npos)
                << ReadFile(f.Data("version.ini"));
    }
}

TEST_F(LauncherTest, NoBundleFails)
{
    // An empty bundle path fails before the first message, so not even "FirstRun" is posted.
    m_Launcher.m_BundlePath.clear();
    EXPECT_FALSE(m_Launcher.PrepareFirstRun());
    EXPECT_TRUE(Drain().empty());
}

// One thread: every archive in order, the counter against the entries of "res", the marks last.
TEST_F(LauncherTest, OneThreadExtractsBothArchivesThenCopiesTheMarks)
{
    MakeBundle({{1, 0, 0, 0}});
    // One processor selects the extraction without a helper thread, which makes the message order
    // fixed and lets the test compare the complete list.
    m_Launcher.m_CpuCount = 1;
    ASSERT_TRUE(m_Launcher.PrepareFirstRun());
    EXPECT_EQ(ReadFile(Data("maps/m1.txt")), "map one");
    EXPECT_EQ(ReadFile(Data("maps/m2.txt")), "map two");
    EXPECT_EQ(ReadFile(Data("scripts/main.lua")), "print('hi')");
    EXPECT_EQ(ReadFile(Data("version.ini")), ReadFile(Bundle("version.ini")));
    EXPECT_EQ(ReadFile(Data("launcher.cfg")), ReadFile(Bundle("launcher.cfg")));
    EXPECT_NE(ReadFile(Data("gameclient.log")).find("Begin prepare for first run"), std::string::npos);
    // Each archive posts the same group: {2, 0, 200}, {2, 95, 20000}, the raised counter, {2, 100,
    // 200}. The counter goes from "0/2" to "1/2" between 95 and 100, that is, once the archive is
    // finished. The last three messages follow both archives, and the empty text of type 6 clears
    // the counter.
    const std::vector<Msg> expected = {
        {3, 0, 0, "FirstRun"}, {8, 1, 0, ""},      {6, 0, 0, "0/2"},     {2, 0, 200, ""},
        {2, 95, 20000, ""},    {6, 0, 0, "1/2"},   {2, 100, 200, ""},    {2, 0, 200, ""},
        {2, 95, 20000, ""},    {6, 0, 0, "2/2"},   {2, 100, 200, ""},    {2, 0, 5, ""},
        {2, 10, 300, ""},      {6, 0, 0, ""},
    };
    EXPECT_EQ(Drain(), expected);
}

// A failed archive stops the preparation before "version.ini": the next start runs it again.
TEST_F(LauncherTest, FailedArchiveLeavesNoVersionMark)
{
    // Both the extraction on one thread and the one split over two have to report the failure.
    for (int cpus : {1, 2}) {
        SCOPED_TRACE(cpus);
        znvtest::TempDir tmp;
        SIOSLauncher launcher;
        launcher.m_AppDataPath = tmp / "data";
        launcher.m_BundlePath = tmp / "bundle";
        launcher.m_CpuCount = cpus;
        Write7z(tmp / "bundle/res/a.7z", {{"a.txt", std::string(4000, 'a')}});
        WriteFile(tmp / "bundle/res/b.7z", "not an archive at all");
        WriteFile(tmp / "bundle/launcher.cfg", "[Cfg]\r\n");
        WriteFile(tmp / "bundle/version.ini", VersionIni({{1, 0, 0, 0}}));
        EXPECT_FALSE(launcher.PrepareFirstRun());
        EXPECT_FALSE(FileExists(tmp / "data/version.ini"));
        // The log line joins the archive's name and the text without a space, so this also checks
        // which archive was blamed.
        EXPECT_NE(ReadFile(tmp / "data/gameclient.log").find("b.7zExtract failed"), std::string::npos);
    }
}

TEST_F(LauncherTest, MissingLauncherCfgFailsBeforeVersionMark)
{
    MakeBundle({{1, 0, 0, 0}});
    // The archives are extracted before "launcher.cfg" is copied, and "version.ini" comes last.
    // The failure therefore leaves the extracted files but no version, and a data folder without a
    // version counts as a first run.
    SDeletePath(Bundle("launcher.cfg").c_str());
    m_Launcher.m_CpuCount = 1;
    EXPECT_FALSE(m_Launcher.PrepareFirstRun());
    EXPECT_TRUE(Extracted());
    EXPECT_FALSE(FileExists(Data("version.ini")));
    EXPECT_NE(ReadFile(Data("gameclient.log")).find("Launcher Cfg Extract failed"), std::string::npos);
}

TEST_F(LauncherTest, TwoThreadsExtractEverything)
{
    MakeBundle({{1, 0, 0, 0}});
    // An archive in a subfolder of "res" must be found too.
    Write7z(Bundle("res/more/c.7z"), {{"ui/c.xml", "<c/>"}});
    Write7z(Bundle("res/d.7z"), {{"ui/d.xml", "<d/>"}});
    m_Launcher.m_CpuCount = 2;
    ASSERT_TRUE(m_Launcher.PrepareFirstRun());
    EXPECT_TRUE(Extracted());
    EXPECT_EQ(ReadFile(Data("ui/c.xml")), "<c/>");
    EXPECT_EQ(ReadFile(Data("ui/d.xml")), "<d/>");
    EXPECT_TRUE(FileExists(Data("version.ini")));
    // Four archives over both lists: none is left out and none is listed twice.
    EXPECT_EQ(m_Launcher.m_ExtractLists[0].size() + m_Launcher.m_ExtractLists[1].size(), 4u);
    std::vector<Msg> msgs = Drain();
    ASSERT_GE(msgs.size(), 4u);
    // In a run on one thread this place holds the counter "0/2"; with a helper the message with 99
    // comes first.
    EXPECT_EQ(msgs[2], (Msg{2, 99, 200, ""}));
    // The lists are numbered 0 and 1, so 1 - m_HelperList is the launcher thread's own. Its
    // counter covers that share and not all four archives, and the share depends on the archive
    // sizes, so the number is computed here.
    const size_t mine = m_Launcher.m_ExtractLists[1 - m_Launcher.m_HelperList].size();
    EXPECT_EQ(msgs[3], (Msg{6, 0, 0, "0/" + std::to_string(mine)}));
}

// A failed archive of the second thread's share fails the preparation too.
TEST_F(LauncherTest, SecondThreadFailureFailsThePreparation)
{
    // The larger archive goes to the launcher thread, the damaged small file to the helper.
    Write7z(Bundle("res/a.7z"), {{"big.txt", std::string(20000, 'x')}});
    // Two archives always end up in different lists, and the launcher thread takes the larger
    // total, so the order in which they are found doesn't matter.
    WriteFile(Bundle("res/b.7z"), "bad");
    WriteFile(Bundle("launcher.cfg"), "[Cfg]\r\n");
    WriteFile(Bundle("version.ini"), VersionIni({{1, 0, 0, 0}}));
    m_Launcher.m_CpuCount = 2;
    EXPECT_FALSE(m_Launcher.PrepareFirstRun());
    // The launcher thread's own share succeeded, so the false result can only come from the
    // helper's.
    EXPECT_TRUE(FileExists(Data("big.txt")));
    EXPECT_FALSE(FileExists(Data("version.ini")));
}

TEST(LauncherCopy, FullDiskKeepsTheOldFile)
{
    znvtest::TempDir dir;
    WriteFile(dir / "bundle/launcher.cfg", std::string(50000, 'c'));
    WriteFile(dir / "data/launcher.cfg", "old");
    {
        // The limit of 4096 bytes lasts until the end of this block and stops the copy of 50000
        // bytes partway.
        znvtest::FileSizeLimit full(4096);
        EXPECT_FALSE(SCopyBundleFile((dir / "bundle/launcher.cfg").c_str(), (dir / "data").c_str(), "launcher.cfg"));
    }
    // Holds only if the target isn't emptied or overwritten before the new contents are complete.
    EXPECT_EQ("old", ReadFile(dir / "data/launcher.cfg"));
    // The same copy without the limit: whatever the failed attempt left behind must not block it.
    ASSERT_TRUE(SCopyBundleFile((dir / "bundle/launcher.cfg").c_str(), (dir / "data").c_str(), "launcher.cfg"));
    EXPECT_EQ(std::string(50000, 'c'), ReadFile(dir / "data/launcher.cfg"));
}

TEST(LauncherSplit, EachArchiveGoesToTheSmallerTotal)
{
    SIOSLauncher l;
    // Traced as totals of list 0 and list 1: p5 meets a tie and goes to list 1 (0/5), p4 to list 0
    // (4/5), p3 to list 0 (7/5), p2 to list 1 (7/7). The result is the index of the launcher
    // thread's list, the one with the larger total.
    const int mine = l.SplitExtractLists({"p5", "p4", "p3", "p2"}, {5, 4, 3, 2});
    EXPECT_EQ(l.m_ExtractLists[1], (std::vector<std::string>{"p5", "p2"}));
    EXPECT_EQ(l.m_ExtractLists[0], (std::vector<std::string>{"p4", "p3"}));
    EXPECT_EQ(mine, 0);  // equal totals: the launcher thread takes list 0
    EXPECT_EQ(l.m_HelperList, 1);
    // Called again on the same object: the lists must start empty, or the paths of the first split
    // would still be in them.
    EXPECT_EQ(l.SplitExtractLists({"a", "b"}, {1, 9}), 0);  // list 1 gets a (1), list 0 gets b (9)
    EXPECT_EQ(l.m_ExtractLists[0], (std::vector<std::string>{"b"}));
    EXPECT_EQ(l.m_HelperList, 1);
    // The sizes swapped: a (9) goes to list 1 and b (1) to list 0, so the launcher thread now
    // takes list 1.
    EXPECT_EQ(l.SplitExtractLists({"a", "b"}, {9, 1}), 1);
}

TEST(LauncherMsg, TextIsCutTo511Bytes)
{
    SIOSLauncher l;
    ASSERT_TRUE(l.m_Fifo.Create(SLAUNCHER_FIFO_SIZE, SLAUNCHER_FIFO_MAX_RECORD));
    // A text that is too long is cut and still posted; it doesn't count as a failure.
    ASSERT_TRUE(l.PostText(SLMSG_STATUS, std::string(600, 'k').c_str()));
    uint32_t len = 0;
    const char* p = l.m_Fifo.Read(len);
    ASSERT_NE(p, nullptr);
    SLauncherMsg m;
    memcpy(&m, p, sizeof(m));
    EXPECT_EQ(std::string(m.m_Text), std::string(511, 'k'));
    // A status text expects no answer, so its reply field stays 0.
    EXPECT_EQ(m.m_Reply, 0u);
}

TEST(DumpName, VersionCrcAndId)
{
    znvtest::TempDir tmp;
    const std::string udid = "0A1B2C3D-TEST-UDID";
    // The checksum covers the characters of the id without the terminating zero.
    const unsigned crc = SToCrc32(udid.data(), int(udid.size()));
    // Without the version keys (or the file) the name starts with zeros.
    EXPECT_EQ(SMakeDumpName(tmp.path().c_str(), udid.c_str(), "abc"), "0_0_0_0_" + std::to_string(crc) + "_abc.dmpios");
    // These are the "AppVersion..." keys only. The dump name reads the other form, "MajorVersion"
    // and so on, so it still starts with zeros.
    WriteFile(tmp / "version.ini", VersionIni({{1, 2, 3, 4}}));
    EXPECT_EQ(SMakeDumpName(tmp.path().c_str(), udid.c_str(), "abc"), "0_0_0_0_" + std::to_string(crc) + "_abc.dmpios");
    // The second text loses its header so that both key forms stand in one section. The numbers
    // are printed as signed 32-bit values: 4000000000 - 4294967296 = -294967296.
    WriteFile(tmp / "version.ini", VersionIni({{1, 2, 3, 4}}) + VersionIni({{5, 6, 7, 4000000000u}}, "").substr(11));
    EXPECT_EQ(SMakeDumpName(tmp.path().c_str(), udid.c_str(), "abc"),
              "5_6_7_-294967296_" + std::to_string(crc) + "_abc.dmpios");
}

// A minidump left by a crash becomes an archive of two entries at the next start.
TEST_F(LauncherTest, PendingMinidumpIsZippedWithTheLog)
{
    const std::string id = "11111111-2222-4333-8444-555555555555";
    WriteFile(Data("dmp/" + id + ".dmp"), std::string("MDMP") + std::string(100, '\x01'));
    WriteFile(Data("gameclient.log"), "line of the crashed run\n");
    // The empty prefix writes the key form that the dump name reads; with the default one the name
    // would start with "0_0_0_0_".
    WriteFile(Data("version.ini"), VersionIni({{1, 2, 3, 4}}, ""));
    EXPECT_EQ(m_Launcher.PackPendingDumps(), 1);

    // The name depends on "version.ini", the device id and the dump's id, none of which packing
    // changes, so it can be computed again afterwards.
    const std::string name = SMakeDumpName(m_Launcher.m_AppDataPath.c_str(), m_Launcher.m_Udid.c_str(), id.c_str());
    EXPECT_EQ(name.substr(0, 8), "1_2_3_4_");
    EXPECT_FALSE(FileExists(Data("dmp/" + id + ".dmp")));
    auto entries = ReadZip(Data("dmp/" + name + ".zip"));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[name + ".dmp"], std::string("MDMP") + std::string(100, '\x01'));
    const std::string log = entries[name + ".log"];
    EXPECT_NE(log.find("line of the crashed run"), std::string::npos);
    EXPECT_NE(log.find("Crash report:"), std::string::npos);
    EXPECT_NE(log.find("JailBreak:Not yet"), std::string::npos);
    // The minidump was removed once packed, and the finished archive in the same folder isn't
    // taken for a pending one.
    EXPECT_EQ(m_Launcher.PackPendingDumps(), 0);  // nothing left to pack
}

class DumpUploadTest : public LauncherTest {
protected:
    void SetUp() override
    {
        LauncherTest::SetUp();
        // Port 0 lets the system pick a free port, so addresses have to come from m_Server.Url
        // after the start.
        ASSERT_TRUE(m_Server.Start(0));
        WriteFile(Data("dmp/a.zip"), "first dump");
        WriteFile(Data("dmp/b.zip"), "second dump");
    }
    void SetDumpUrl(const std::string& url) { WriteFile(Data("gamesettings.ini"), "[Game]\r\nDumpURL=" + url + "\r\n"); }

    // Must stay above m_Server, whose initializer reads its path.
    znvtest::TempDir m_Root;
    znvtools::LocalHttpServer m_Server{m_Root.path()};
};

TEST_F(DumpUploadTest, StatusDecidesWhetherTheFileGoes)
{
    // Only some success codes count as delivered: 200 and 204 delete the file, while 205 keeps it
    // just as 500 does.
    const struct {
        int status;
        bool deleted;
    } cases[] = {{200, true}, {204, true}, {205, false}, {500, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Written in this order, a is the one offered longest ago.
        WriteFile(Data("dmp/a.zip"), "first dump");
        WriteFile(Data("dmp/b.zip"), "second dump");
        // The server collects requests across calls; without this the count below would include
        // those of the earlier cases.
        m_Server.ClearRequests();
        m_Server.SetStatus("/dumps/a.zip", c.status);
        SetDumpUrl(m_Server.Url("/dumps"));
        m_Launcher.ChkDump();
        auto reqs = m_Server.Requests();
        ASSERT_EQ(reqs.size(), 1u);  // at most one file per start
        EXPECT_EQ(reqs[0].method, "PUT");
        EXPECT_EQ(reqs[0].path, "/dumps/a.zip");
        EXPECT_EQ(reqs[0].body, "first dump");
        EXPECT_EQ(FileExists(Data("dmp/a.zip")), !c.deleted);
        EXPECT_TRUE(FileExists(Data("dmp/b.zip")));
    }
}

TEST_F(DumpUploadTest, TrailingSlashGivesTheSameUrlAndTheNextStartSendsTheNext)
{
    m_Server.SetStatus("/dumps/a.zip", 200);
    m_Server.SetStatus("/dumps/b.zip", 200);
    // The slash at the end must not be doubled: "/dumps/" and "/dumps" both lead to
    // "/dumps/a.zip".
    SetDumpUrl(m_Server.Url("/dumps/"));
    m_Launcher.ChkDump();
    // The first call deleted a after its 200, which leaves b as the next to send.
    m_Launcher.ChkDump();
    auto reqs = m_Server.Requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].path, "/dumps/a.zip");
    EXPECT_EQ(reqs[1].path, "/dumps/b.zip");
    EXPECT_EQ(reqs[1].body, "second dump");
    EXPECT_FALSE(FileExists(Data("dmp/b.zip")));
}

// A file the server refuses waits behind the others: the next start sends the next one.
TEST_F(DumpUploadTest, RefusedFileDoesNotBlockTheOthers)
{
    m_Server.SetStatus("/dumps/a.zip", 500);
    m_Server.SetStatus("/dumps/b.zip", 204);
    SetDumpUrl(m_Server.Url("/dumps"));
    m_Launcher.ChkDump();
    m_Launcher.ChkDump();
    auto reqs = m_Server.Requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].path, "/dumps/a.zip");
    EXPECT_EQ(reqs[1].path, "/dumps/b.zip");
    EXPECT_TRUE(FileExists(Data("dmp/a.zip")));
    EXPECT_FALSE(FileExists(Data("dmp/b.zip")));
    // b was deleted after its 204, so the refused file gets its turn again. The count is 3 because
    // the requests of all three calls add up.
    m_Launcher.ChkDump();  // a again, the only one left
    EXPECT_EQ(m_Server.Requests().size(), 3u);
    EXPECT_TRUE(FileExists(Data("dmp/a.zip")));
}

TEST_F(DumpUploadTest, NothingSentWithoutAnHttpDumpUrl)
{
    // An empty address and one with a scheme other than HTTP are both treated as no address.
    for (const std::string& url : {std::string(), "file://" + m_Tmp.path()}) {
        SetDumpUrl(url);
        m_Launcher.ChkDump();
        EXPECT_TRUE(m_Server.Requests().empty());
        EXPECT_TRUE(FileExists(Data("dmp/a.zip")));
        EXPECT_FALSE(FileExists(m_Tmp / "a.zip"));
    }
    // The third way to have no address: the settings file itself is missing.
    SDeletePath(Data("gamesettings.ini").c_str());
    m_Launcher.ChkDump();
    EXPECT_TRUE(m_Server.Requests().empty());
}

TEST_F(DumpUploadTest, NoServerKeepsTheFile)
{
    // A failed connection is handled like a refusal: the dump stays for a later start.
    m_Server.Stop();
    SetDumpUrl(m_Server.Url("/dumps"));
    m_Launcher.ChkDump();
    EXPECT_TRUE(FileExists(Data("dmp/a.zip")));
}

}  // namespace
