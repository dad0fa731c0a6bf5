// Launcher thread tests: the whole start sequence on a sample data root over the loopback HTTP server, the update decisions and the update step.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/crc32.h"
#include "file/pak_manager.h"
#include "file/sfile.h"
#include "shell/gameios/download_service.h"
#include "shell/gameios/ios_launcher.h"
#include "shell/gameios/launcher_msg.h"
#include "shell/gameios/launcher_update.h"
#include "shell/gameios/launcher_view_controller.h"
#include "system/filesys.h"
#include "system/thread.h"
#include "system/time.h"
#include "tests/shell/gameios/launcher_test_util.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/sample_data_once.h"
#include "tests/support/temp_dir.h"
#include "tools/local-http-server/local_http_server.h"
#include "tools/sample-data/sample_data.h"

namespace {

using znvtest::FileExists;
using znvtest::ReadFile;
using znvtest::WriteFile;

using launcher_test::Files;
using launcher_test::Make7z;
using launcher_test::Msg;

using launcher_test::CrcText;

// Every file below folder, by relative path.
void ReadTree(const std::string& folder, const std::string& prefix, Files* out)
{
    DIR* d = opendir(folder.c_str());
    if (!d)
        return;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string full = folder + "/" + name, rel = prefix.empty() ? name : prefix + "/" + name;
        struct stat st;
        if (stat(full.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            ReadTree(full, rel, out);
        else
            (*out)[rel] = ReadFile(full);
    }
    closedir(d);
}

// Both version key sets: the data version of the first run and the updater's local versions.
std::string VersionIni(const char* app, const char* pak)
{
    unsigned a[4], p[4];
    sscanf(app, "%u.%u.%u.%u", &a[0], &a[1], &a[2], &a[3]);
    sscanf(pak, "%u.%u.%u.%u", &p[0], &p[1], &p[2], &p[3]);
    char buf[1024];
    snprintf(buf, sizeof(buf),
             "[Version]\r\nAppVersionMajor=%u\r\nAppVersionMinor=%u\r\nAppVersionRevision=%u\r\nAppVersionBuild=%u\r\n"
             "MajorVersion=%u\r\nMinorVersion=%u\r\nRevisionVersion=%u\r\nBuildVersion=%u\r\n"
             "PakVersionMajor=%u\r\nPakVersionMinor=%u\r\nPakVersionRevision=%u\r\nPakVersionBuild=%u\r\n",
             a[0], a[1], a[2], a[3], a[0], a[1], a[2], a[3], p[0], p[1], p[2], p[3]);
    return buf;
}

std::string Dump(const std::vector<Msg>& msgs)
{
    std::string out;
    for (const Msg& m : msgs)
        out += "{" + std::to_string(m.type) + "," + std::to_string(m.a) + "," + std::to_string(m.b) + ",\"" +
               m.text + "\"} ";
    return out;
}

// True when want appears in got in this order (other messages may lie between).
bool InOrder(const std::vector<Msg>& got, const std::vector<Msg>& want)
{
    size_t i = 0;
    for (const Msg& m : got)
        if (i < want.size() && m == want[i])
            ++i;
    return i == want.size();
}

int CountType(const std::vector<Msg>& msgs, int type)
{
    int n = 0;
    for (const Msg& m : msgs)
        n += m.type == type;
    return n;
}

// The main thread's side: reads the FIFO, answers the prompts, until message 0 or 1.
std::vector<Msg> Screen(SIOSLauncher& l, uint32_t limitMs = 20000)
{
    std::vector<Msg> out;
    const uint32_t start = SGetMilliSecondes();
    while (SGetMilliSecondes() - start < limitMs) {
        uint32_t len = 0;
        char* p = l.m_Fifo.Read(len);
        if (!p) {
            SSleep();
            continue;
        }
        SLauncherMsg m;
        memcpy(&m, p, sizeof(m));
        out.push_back({m.m_Type, m.m_A, m.m_B, m.m_Text});
        if (m.m_Type == SLMSG_WAIT_NETWORK || m.m_Type == SLMSG_CONFIRM_DOWNLOAD) {
            EXPECT_NE(m.m_Reply, 0u);
            EXPECT_TRUE(SLauncherReplyCells::Answer(m.m_Reply));
        } else {
            EXPECT_EQ(m.m_Reply, 0u);
        }
        if (m.m_Type == SLMSG_DONE || m.m_Type == SLMSG_STOPPED)
            return out;
    }
    ADD_FAILURE() << "no final message: " << Dump(out);
    return out;
}

std::string ListText(const char* target, const std::string& name, const std::string& data, const std::string& dest)
{
    unsigned t[4];
    sscanf(target, "%u.%u.%u.%u", &t[0], &t[1], &t[2], &t[3]);
    char head[256];
    snprintf(head, sizeof(head),
             "[Version]\r\nMajorVersion=%u\r\nMinorVersion=%u\r\nRevisionVersion=%u\r\nBuildVersion=%u\r\n", t[0], t[1],
             t[2], t[3]);
    return std::string(head) + "[TotalInfo]\r\nCmdFirst=\r\nCmdLast=\r\nOuterPakFileNums=1\r\n[OuterPakFile0]\r\nName=" +
           name + "\r\nSize=" + std::to_string(data.size()) + "\r\nPathURL=" + name + "\r\nPathLocal=" + dest +
           "\r\nIsCompressed=0\r\nCRCBeforeDecomp=" + CrcText(data) +
           "\r\nCRCAfterDecomp=0\r\nCompareType=0\r\nFileVersion=1.0.0.0\r\nUpdateMethod=0\r\nIsUpdateSelf=0\r\n"
           "UpdateWeight=0\r\nFileAttribute=0\r\n";
}

// A bundle made from the sample data root, a data folder and the web folder of a loopback server.
class LauncherRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Server.Start(0));
        m_Launcher.m_AppDataPath = m_Tmp / "data";
        m_Launcher.m_BundlePath = m_Tmp / "bundle";
        m_Launcher.m_Udid = "0A1B2C3D-TEST-UDID";
        m_Launcher.m_BundleVersion = "1.0";
        m_Launcher.m_CpuCount = 2;
        m_Launcher.m_Startup = [this](SIOSLauncher& l) {
            m_HandedOver = true;
            l.PostText(SLMSG_STATUS, "Welcomeback");
            return true;
        };
        ASSERT_TRUE(m_Launcher.m_Fifo.Create(SLAUNCHER_FIFO_SIZE, SLAUNCHER_FIFO_MAX_RECORD));

        ASSERT_TRUE(znvtest::WriteSampleDataRootOnce(m_Tmp / "sample"));
        WriteFile(m_Tmp / "sample/gamesettings.ini", "[Game]\r\nDumpURL=" + m_Server.Url("/dumps/") + "\r\n");
        Files sample;
        ReadTree(m_Tmp / "sample", "", &sample);
        ASSERT_FALSE(sample.empty());
        // Split over two archives so that both extraction threads get work.
        Files half[2];
        int i = 0;
        for (const auto& f : sample)
            half[i++ % 2].insert(f);
        WriteFile(Bundle("res/sample1.7z"), Make7z(half[0]));
        WriteFile(Bundle("res/sample2.7z"), Make7z(half[1]));
        WriteFile(Bundle("version.ini"), VersionIni("1.0.0.0", "1.0.0.0"));
        WriteLauncherCfg(Bundle("launcher.cfg"));

        WriteFile(Web("version.cfg"), "[Version]\r\nLatest=1.0.0.0\r\nPkg=1.0.0.0\r\n");
        WriteFile(Web("jb/version.cfg"), "[Version]\r\nLatest=9.0.0.0\r\nPkg=9.0.0.0\r\n");
        WriteFile(Web("updatetips.ini"), "[tips]\r\nt0=Fresh maps ahead\r\n");
        m_ServerList = "[Servers]\r\nCount=1\r\n";
        WriteFile(Web("serverlist.7z"), Make7z({{"serverlist.cfg", m_ServerList}}));
        WriteFile(Web("serverlist.crc"), CrcText(m_ServerList));
    }

    // verUrl null: the loopback "version.cfg".
    void WriteLauncherCfg(const std::string& path, const char* verUrl = nullptr)
    {
        WriteFile(path, "[Cfg]\r\nBaseUrl=" + m_Server.Url("/") + "\r\nSelfUrl=" + m_Server.Url("/launcher.cfg") +
                                "\r\nSelfCRCUrl=" + m_Server.Url("/launcher.cfg.crc") +
                                "\r\nSvrLsUrl=" + m_Server.Url("/serverlist.7z") +
                                "\r\nSvrLsCRCUrl=" + m_Server.Url("/serverlist.crc") +
                                "\r\nOpName=op\r\nUpdateTips=" + m_Server.Url("/updatetips.ini") +
                                "\r\nVerUrl=" + (verUrl ? std::string(verUrl) : m_Server.Url("/version.cfg")) +
                                "\r\nJBVerUrl=" + m_Server.Url("/jb/version.cfg") +
                                "\r\nAppURL=https://example.invalid/app\r\nJBAppURL=https://example.invalid/jb\r\n");
    }

    // Publishes version 1.0.0.1 with one new file of the given size.
    void PublishUpdate(size_t size)
    {
        // The packs are at the target already: only the outer list matters.
        WriteFile(Bundle("version.ini"), VersionIni("1.0.0.0", "1.0.0.1"));
        WriteFile(Web("version.cfg"), "[Version]\r\nLatest=1.0.0.1\r\nPkg=1.0.0.0\r\n");
        const std::string data(size, 'u');
        WriteFile(Web("new.txt"), data);
        const std::string outer = ListText("1.0.0.1", "new.txt", data, "./maps/new.txt");
        WriteFile(Web("1_0_0_1/armv7/op/updatelist.spk"),
                  Make7z({{"outerlist.ini", outer}, {"innerlist.ini", "[TotalInfo]\r\nInnerPakFileNums=0\r\n"}}));
    }

    std::vector<Msg> RunLauncher()
    {
        SThreadHelper<SIOSLauncher> thread(&m_Launcher, &SIOSLauncher::Run);
        EXPECT_TRUE(thread.Start());
        std::vector<Msg> msgs = Screen(m_Launcher);
        m_Launcher.RequestStop();  // a launcher still waiting gives up
        thread.Join();
        return msgs;
    }

    std::string LogTail() const
    {
        const std::string log = ReadFile(Data("gameclient.log"));
        return log.size() > 3000 ? log.substr(log.size() - 3000) : log;
    }
    std::string Bundle(const std::string& name) const { return m_Tmp / ("bundle/" + name); }
    std::string Data(const std::string& name) const { return m_Tmp / ("data/" + name); }
    std::string Web(const std::string& name) const { return m_Tmp / ("www/" + name); }

    znvtest::TempDir m_Tmp;
    znvtools::LocalHttpServer m_Server{m_Tmp / "www"};
    SIOSLauncher m_Launcher;
    std::atomic<bool> m_HandedOver{false};
    std::string m_ServerList;
};

// First run, network, one dump, no update (latest equal), the server list, the hand-over, done.
TEST_F(LauncherRun, WholeSequenceWithoutUpdate)
{
    // A crashed run left a minidump and a log above the limit, and two older archives.
    const std::string oldLog(262145, 'L');
    WriteFile(Data("gameclient.log"), oldLog);
    WriteFile(Data("dmp/a_old.zip"), "older dump");
    WriteFile(Data("dmp/b_old.zip"), "old dump two");
    WriteFile(Data("dmp/crash-1.dmp"), "MDMP crash");

    const std::vector<Msg> msgs = RunLauncher();
    SCOPED_TRACE(Dump(msgs));
    const std::vector<Msg> expected = {
        {3, 0, 0, "Wait"},           {3, 0, 0, "FirstRun"},        {8, 1, 0, ""},
        {2, 99, 200, ""},            {2, 10, 300, ""},             {6, 0, 0, ""},
        {7, 0, 0, ""},               {3, 0, 0, "PrepareUpdate"},   {2, 15, 300, ""},
        {2, 18, 300, ""},            {5, 0, 0, "CurVersion:1.0"},  {3, 0, 0, "Welcomeback"},
        {0, 0, 0, ""},
    };
    EXPECT_TRUE(InOrder(msgs, expected));
    EXPECT_EQ(CountType(msgs, SLMSG_WAIT_NETWORK), 1);
    EXPECT_EQ(CountType(msgs, SLMSG_CUSTOM_TIP), 0);  // no update: no tips
    EXPECT_EQ(CountType(msgs, SLMSG_STOPPED), 0);
    EXPECT_TRUE(m_HandedOver);

    // The sample root was extracted, the marks copied, the server list unpacked.
    Files sample;
    ReadTree(m_Tmp / "sample", "", &sample);
    for (const auto& f : sample)
        EXPECT_TRUE(FileExists(Data(f.first))) << f.first;
    EXPECT_EQ(ReadFile(Data("version.ini")), ReadFile(Bundle("version.ini")));
    EXPECT_EQ(ReadFile(Data("serverlist.cfg")), m_ServerList);
    EXPECT_FALSE(FileExists(Data("update/version.cfg")));

    // The crashed run's log went into its archive before the trim emptied it.
    const std::string log = ReadFile(Data("gameclient.log"));
    EXPECT_LT(log.size(), 262144u);
    EXPECT_EQ(log.find("LLLLLLLL"), std::string::npos);
    EXPECT_NE(log.find("Version OK no need update..."), std::string::npos);
    EXPECT_FALSE(FileExists(Data("dmp/crash-1.dmp")));

    // One dump per start: the one offered longest ago.
    const auto puts = m_Server.Requests();
    int putCount = 0;
    for (const auto& r : puts)
        if (r.method == "PUT") {
            ++putCount;
            EXPECT_EQ(r.path, "/dumps/a_old.zip");
        }
    EXPECT_EQ(putCount, 1);
    EXPECT_TRUE(FileExists(Data("dmp/b_old.zip")));
    // Never the jailbroken version address.
    EXPECT_TRUE(m_Server.RequestsFor("/jb/version.cfg").empty());
    EXPECT_EQ(m_Server.RequestsFor("/version.cfg").size(), 1u);
    EXPECT_EQ(SLauncherAheadOfRelease(), 0);
}

// A newer version: tips, the confirmation of an 11 KiB download, the updater run, the new file.
TEST_F(LauncherRun, NewerVersionRunsTheUpdate)
{
    PublishUpdate(11 * 1024);
    m_Launcher.m_Localize = [](const char* key) {
        if (std::string(key) == "DownloadNotice")
            return std::string("Download %d KB?");
        return std::string(key);
    };
    const std::vector<Msg> msgs = RunLauncher();
    SCOPED_TRACE(Dump(msgs));
    const std::vector<Msg> expected = {
        {7, 0, 0, ""},
        {8, 1, 0, ""},
        {12, 0, 0, "Fresh maps ahead"},
        {8, 0, 0, ""},
        {3, 0, 0, "PrepareUpdate"},
        {2, 20, 300, ""},
        {3, 0, 0, "Updateprocessing"},
        {11, 0, 0, "Download 11 KB?"},
        {2, 60, 1000, ""},
        {2, 90, 300, ""},
        {3, 0, 0, "Welcomeback"},
        {0, 0, 0, ""},
    };
    EXPECT_TRUE(InOrder(msgs, expected)) << LogTail();
    EXPECT_TRUE(ReadFile(Data("maps/new.txt")) == std::string(11 * 1024, 'u'));
    EXPECT_NE(ReadFile(Data("version.ini")).find("BuildVersion=1"), std::string::npos);
    EXPECT_EQ(ReadFile(Data("updatetips.ini")), ReadFile(Web("updatetips.ini")));
    EXPECT_TRUE(m_HandedOver);
}

// 10 KiB is downloaded without asking.
TEST_F(LauncherRun, SmallUpdateAsksNothing)
{
    PublishUpdate(10 * 1024);
    const std::vector<Msg> msgs = RunLauncher();
    SCOPED_TRACE(Dump(msgs));
    EXPECT_EQ(CountType(msgs, SLMSG_CONFIRM_DOWNLOAD), 0);
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs.back().type, SLMSG_DONE);
    EXPECT_TRUE(FileExists(Data("maps/new.txt")));
}

// Data installed below "Pkg": the application's page is offered and the game does not start.
TEST_F(LauncherRun, NewApplicationRequired)
{
    WriteFile(Web("version.cfg"), "[Version]\r\nLatest=1.0.0.0\r\nPkg=2.0.0.0\r\n");
    WriteFile(Web("updatetips.ini"), "[tips]\r\n");
    const std::vector<Msg> msgs = RunLauncher();
    SCOPED_TRACE(Dump(msgs));
    EXPECT_TRUE(InOrder(msgs, {{8, 1, 0, ""}, {3, 0, 0, "SelfUpdate"}, {10, 0, 0, "https://example.invalid/app"},
                               {1, 0, 0, ""}}));
    EXPECT_FALSE(m_HandedOver);
}

// An empty version address: nothing to update, the server list is refreshed and the game starts.
TEST_F(LauncherRun, EmptyVersionUrlStartsTheGame)
{
    WriteLauncherCfg(Bundle("launcher.cfg"), "");
    const std::vector<Msg> msgs = RunLauncher();
    SCOPED_TRACE(Dump(msgs));
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs.back().type, SLMSG_DONE);
    EXPECT_TRUE(m_Server.RequestsFor("/version.cfg").empty());
    EXPECT_NE(ReadFile(Data("gameclient.log")).find("Version URL Load failed.."), std::string::npos);
    EXPECT_EQ(ReadFile(Data("serverlist.cfg")), m_ServerList);
}

// Without a server list (never fetched, none from before) the update step fails.
TEST_F(LauncherRun, MissingServerListStopsWithUpdateFailed)
{
    m_Server.SetStatus("/serverlist.crc", 404);
    const std::vector<Msg> msgs = RunLauncher();
    SCOPED_TRACE(Dump(msgs));
    EXPECT_TRUE(InOrder(msgs, {{3, 0, 0, "UpdateFailed"}, {1, 0, 0, ""}}));
    EXPECT_FALSE(m_HandedOver);
}

// A server list from an earlier start lets the game start when the refresh fails.
TEST_F(LauncherRun, EarlierServerListIsEnough)
{
    m_Server.SetStatus("/serverlist.crc", 404);
    // A data folder as an earlier start left it: up to date, with its server list.
    ASSERT_TRUE(SCreateDirectory(Data("").c_str(), false));
    WriteFile(Data("version.ini"), VersionIni("1.0.0.0", "1.0.0.0"));
    WriteLauncherCfg(Data("launcher.cfg"));
    WriteFile(Data("serverlist.cfg"), "[Servers]\r\nCount=0\r\n");
    const std::vector<Msg> msgs = RunLauncher();
    SCOPED_TRACE(Dump(msgs));
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs.back().type, SLMSG_DONE);
    EXPECT_FALSE(InOrder(msgs, {{3, 0, 0, "FirstRun"}}));
    EXPECT_TRUE(InOrder(msgs, {{2, 10, 300, ""}, {7, 0, 0, ""}}));
}

TEST_F(LauncherRun, FailedFirstRunMakesNoNetworkAccess)
{
    WriteFile(Bundle("res/sample1.7z"), "damaged");
    const std::vector<Msg> msgs = RunLauncher();
    SCOPED_TRACE(Dump(msgs));
    EXPECT_TRUE(InOrder(msgs, {{3, 0, 0, "PrepareFailed"}, {1, 0, 0, ""}}));
    EXPECT_EQ(CountType(msgs, SLMSG_WAIT_NETWORK), 0);
    EXPECT_TRUE(m_Server.Requests().empty());
}

// A failed hand-over ends with message 1 and never with done.
TEST_F(LauncherRun, FailedHandOverStops)
{
    m_Launcher.m_Startup = [](SIOSLauncher& l) {
        l.PostText(SLMSG_STATUS, "StartupPrepare");
        return false;
    };
    const std::vector<Msg> msgs = RunLauncher();
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs.back(), (Msg{1, 0, 0, ""}));
    EXPECT_EQ(CountType(msgs, SLMSG_DONE), 0);
}

// The network prompt is answered only after a while; a stop ends the wait with message 1.
TEST_F(LauncherRun, StopEndsTheNetworkWait)
{
    SThreadHelper<SIOSLauncher> thread(&m_Launcher, &SIOSLauncher::Run);
    ASSERT_TRUE(thread.Start());
    bool asked = false;
    std::vector<Msg> msgs;
    const uint32_t start = SGetMilliSecondes();
    while (SGetMilliSecondes() - start < 20000) {
        uint32_t len = 0;
        char* p = m_Launcher.m_Fifo.Read(len);
        if (!p) {
            SSleep();
            continue;
        }
        SLauncherMsg m;
        memcpy(&m, p, sizeof(m));
        msgs.push_back({m.m_Type, m.m_A, m.m_B, m.m_Text});
        if (m.m_Type == SLMSG_WAIT_NETWORK) {
            asked = true;
            m_Launcher.RequestStop();
        }
        if (m.m_Type == SLMSG_STOPPED)
            break;
    }
    thread.Join();
    EXPECT_TRUE(asked);
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs.back().type, SLMSG_STOPPED);
    EXPECT_TRUE(m_Server.Requests().empty());
}

// With the FIFO full at the end, done still arrives once the screen reads, and the log says so once.
TEST(LauncherDone, FullRingDeliversDoneLater)
{
    znvtest::TempDir tmp;
    SIOSLauncher l;
    l.m_AppDataPath = tmp / "data";
    l.m_BundlePath = tmp / "bundle";
    WriteFile(tmp / "bundle/version.ini", VersionIni("1.0.0.0", "1.0.0.0"));
    WriteFile(tmp / "bundle/pkgversion.ini", VersionIni("1.0.0.0", "1.0.0.0"));  // no extraction
    WriteFile(tmp / "data/version.ini", VersionIni("1.0.0.0", "1.0.0.0"));
    ASSERT_TRUE(l.m_Fifo.Create(SLAUNCHER_FIFO_SIZE, SLAUNCHER_FIFO_MAX_RECORD));
    std::atomic<int> stage{0};
    l.m_Startup = [&](SIOSLauncher& self) {
        while (self.PostMsg(SLMSG_PROGRESS, 1, 1)) {
        }
        stage = 1;
        return true;
    };
    // The update step needs a launcher.cfg with every key and a server list: give it one that
    // exists already and no reachable address.
    WriteFile(tmp / "data/launcher.cfg",
              "[Cfg]\r\nBaseUrl=\r\nSelfUrl=\r\nSelfCRCUrl=\r\nSvrLsUrl=\r\nSvrLsCRCUrl=\r\nOpName=op\r\nVerUrl=\r\n");
    WriteFile(tmp / "data/serverlist.cfg", "[Servers]\r\n");
    SThreadHelper<SIOSLauncher> thread(&l, &SIOSLauncher::Run);
    ASSERT_TRUE(thread.Start());
    // Whatever fails below, the launcher gives up its waits before the thread is joined.
    struct StopOnExit {
        SIOSLauncher& l;
        ~StopOnExit() { l.RequestStop(); }
    } stopOnExit{l};
    const uint32_t start = SGetMilliSecondes();
    auto inTime = [&] { return SGetMilliSecondes() - start < 20000; };
    // Answer the network prompt.
    bool answered = false;
    while (!answered && inTime()) {
        uint32_t len = 0;
        if (char* p = l.m_Fifo.Read(len)) {
            SLauncherMsg m;
            memcpy(&m, p, sizeof(m));
            if (m.m_Type == SLMSG_WAIT_NETWORK)
                answered = SLauncherReplyCells::Answer(m.m_Reply);
        } else {
            SSleep();
        }
    }
    // The ring is full and the launcher has been refused; let it be refused a few times more.
    const std::string logPath = tmp / "data/gameclient.log";
    while (inTime() && (stage != 1 || ReadFile(logPath).find("Update ring buffer full!") == std::string::npos))
        SSleep();
    SSleepMs(30);
    bool done = false;
    while (!done && inTime()) {
        uint32_t len = 0;
        if (char* p = l.m_Fifo.Read(len)) {
            SLauncherMsg m;
            memcpy(&m, p, sizeof(m));
            done = m.m_Type == SLMSG_DONE;
        } else {
            SSleep();
        }
    }
    thread.Join();
    EXPECT_TRUE(done);
    const std::string log = ReadFile(tmp / "data/gameclient.log");
    const size_t first = log.find("Update ring buffer full!");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find("Update ring buffer full!", first + 1), std::string::npos);
}

TEST(LauncherLog, TrimAboveTheLimitOnly)
{
    const struct {
        size_t size;
        bool emptied;
    } cases[] = {{262145, true}, {262144, false}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        znvtest::TempDir tmp;
        SIOSLauncher l;
        l.m_AppDataPath = tmp.path();
        WriteFile(tmp / "gameclient.log", std::string(c.size, 'x'));
        EXPECT_EQ(l.TrimLog(), c.emptied);
        EXPECT_EQ(ReadFile(tmp / "gameclient.log").size(), c.emptied ? 0u : c.size);
    }
}

TEST(UpdateDecision, Table)
{
    auto V = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        SVERSION v;
        v.m_Major = a;
        v.m_Minor = b;
        v.m_Revision = c;
        v.m_Build = d;
        return v;
    };
    const struct {
        const char* name;
        bool read;
        SVERSION data, current, latest, pkg;
        SUpdateDecision decision;
        bool ahead;
    } cases[] = {
        {"equal", true, V(1, 0, 0, 0), V(1, 0, 0, 5), V(1, 0, 0, 5), V(1, 0, 0, 0), SUPDATE_DECIDE_NONE, false},
        {"newer latest", true, V(1, 0, 0, 0), V(1, 0, 0, 5), V(1, 0, 0, 6), V(1, 0, 0, 0), SUPDATE_DECIDE_UPDATE, false},
        {"ahead of release", true, V(1, 0, 0, 0), V(1, 0, 0, 7), V(1, 0, 0, 5), V(1, 0, 0, 0), SUPDATE_DECIDE_NONE, true},
        {"data below pkg", true, V(1, 0, 0, 0), V(1, 0, 0, 5), V(1, 0, 0, 9), V(1, 0, 1, 0), SUPDATE_DECIDE_NEW_APP, false},
        {"data equal pkg", true, V(1, 0, 1, 0), V(1, 0, 0, 5), V(1, 0, 0, 9), V(1, 0, 1, 0), SUPDATE_DECIDE_UPDATE, false},
        {"unsigned compare", true, V(1, 0, 0, 0), V(1, 0, 0, 0), V(0x80000000u, 0, 0, 0), V(0, 0, 0, 0),
         SUPDATE_DECIDE_UPDATE, false},
        {"not read", false, V(0, 0, 0, 0), V(1, 0, 0, 5), V(0, 0, 0, 0), V(0, 0, 0, 0), SUPDATE_DECIDE_NONE, false},
        {"latest zero", true, V(1, 0, 0, 0), V(1, 0, 0, 5), V(0, 0, 0, 0), V(0, 0, 0, 0), SUPDATE_DECIDE_NONE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SDecideUpdate(c.read, c.data, c.current, c.latest, c.pkg), c.decision);
        EXPECT_EQ(SIsAheadOfRelease(c.latest, c.current), c.ahead);
    }
}

TEST(UpdateNotice, OneConversionOfTheRightKind)
{
    EXPECT_EQ(SFormatNotice("Download %d KB?", 11, 0, false), "Download 11 KB?");
    EXPECT_EQ(SFormatNotice("%5d%% KB", 11, 0, false), "   11% KB");
    EXPECT_EQ(SFormatNotice("Get %.1f MB", 0, 1.5, true), "Get 1.5 MB");
    // Texts that would read arguments that are not there keep the text and append the number.
    EXPECT_EQ(SFormatNotice("DownloadNotice", 11, 0, false), "DownloadNotice 11");
    EXPECT_EQ(SFormatNotice("%s %d", 11, 0, false), "%s %d 11");
    EXPECT_EQ(SFormatNotice("%d %d", 11, 0, false), "%d %d 11");
    EXPECT_EQ(SFormatNotice("%n", 11, 0, false), "%n 11");
    EXPECT_EQ(SFormatNotice("%d MB", 0, 2.0, true), "%d MB 2.00");
}

// One configuration file refreshed from the server, with and without its CRC file.
class UpdateCfgFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Server.Start(0));
        m_Launcher.m_AppDataPath = m_Tmp / "data";
        ASSERT_TRUE(m_Launcher.m_Fifo.Create(SLAUNCHER_FIFO_SIZE, SLAUNCHER_FIFO_MAX_RECORD));
        ASSERT_TRUE(SCreateDirectory((m_Tmp / "data/update").c_str(), false));
        SDownloadGlobalInit();
        m_Ctx.m_DataPath = m_Tmp / "data";
    }
    bool Refresh(const std::string& crcUrl, bool packed = false)
    {
        const std::string local = m_Tmp / "data/f.cfg";
        return m_Ctx.UpdateCfgFile("f.cfg", local.c_str(), m_Server.Url("/f.cfg").c_str(), crcUrl.c_str(), "f.crc",
                                   packed);
    }

    znvtest::TempDir m_Tmp;
    znvtools::LocalHttpServer m_Server{m_Tmp / "www"};
    SIOSLauncher m_Launcher;
    SLauncherUpdateCtx m_Ctx{&m_Launcher};
};

TEST_F(UpdateCfgFileTest, CrcDecidesWhetherToDownload)
{
    WriteFile(m_Tmp / "www/f.cfg", "new");
    WriteFile(m_Tmp / "data/f.cfg", "new");
    WriteFile(m_Tmp / "www/f.crc", CrcText("new"));
    EXPECT_TRUE(Refresh(m_Server.Url("/f.crc")));
    EXPECT_TRUE(m_Server.RequestsFor("/f.cfg").empty());  // the local copy is current
    EXPECT_FALSE(FileExists(m_Tmp / "data/update/f.crc"));

    WriteFile(m_Tmp / "data/f.cfg", "old");
    EXPECT_TRUE(Refresh(m_Server.Url("/f.crc")));
    EXPECT_EQ(ReadFile(m_Tmp / "data/f.cfg"), "new");

    // A download that does not match the CRC keeps the local file; the caller reads it again.
    WriteFile(m_Tmp / "data/f.cfg", "old");
    WriteFile(m_Tmp / "www/f.cfg", "tampered");
    EXPECT_TRUE(Refresh(m_Server.Url("/f.crc")));
    EXPECT_EQ(ReadFile(m_Tmp / "data/f.cfg"), "old");

    // A CRC of 0, or no CRC file, gives false.
    WriteFile(m_Tmp / "www/f.crc", "0");
    EXPECT_FALSE(Refresh(m_Server.Url("/f.crc")));
    EXPECT_FALSE(Refresh(m_Server.Url("/missing.crc")));
    EXPECT_EQ(ReadFile(m_Tmp / "data/f.cfg"), "old");
}

TEST_F(UpdateCfgFileTest, NoAddressAndPackedFiles)
{
    EXPECT_FALSE(m_Ctx.UpdateCfgFile("f.cfg", (m_Tmp / "data/f.cfg").c_str(), "", nullptr, nullptr, false));
    // A packed file is unpacked beside the local path; a name that leaves the folder is refused.
    WriteFile(m_Tmp / "www/f.cfg", Make7z({{"f.cfg", "packed"}}));
    EXPECT_TRUE(Refresh("", true));
    EXPECT_EQ(ReadFile(m_Tmp / "data/f.cfg"), "packed");
    WriteFile(m_Tmp / "www/f.cfg", Make7z({{"../escape.cfg", "bad"}}));
    Refresh("", true);
    EXPECT_FALSE(FileExists(m_Tmp / "escape.cfg"));
    EXPECT_FALSE(FileExists(m_Tmp / "data/update/f.cfg"));
}

// The local run's published update (tools/sample-data), served by the local HTTP server: intact it
// brings the data to 1.0.0.1 before the hand-over, and the game's files come from the update pack
// and the update store; a part the server does not have stops the start with nothing recorded.
struct SampleUpdateCase {
    const char* name;
    const char* missing;  // published path the server answers with 404, or null
    bool updated;
};

void PrintTo(const SampleUpdateCase& c, std::ostream* os) { *os << c.name; }

class SampleUpdateRun : public ::testing::TestWithParam<SampleUpdateCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Server.Start(0));
        ASSERT_TRUE(SWriteSampleLocalRun(m_Tmp.path().c_str(), m_Server.Url("/").c_str(),
                                         *znvtest::LogicWorldLinks().pCfgCreators, "127.0.0.1:1"));
        m_Launcher.m_AppDataPath = m_Tmp / "data";
        m_Launcher.m_BundlePath = m_Tmp / "bundle";
        m_Launcher.m_CpuCount = 2;
        m_Launcher.m_Startup = [this](SIOSLauncher&) {
            m_HandedOver = true;
            return true;
        };
        ASSERT_TRUE(m_Launcher.m_Fifo.Create(SLAUNCHER_FIFO_SIZE, SLAUNCHER_FIFO_MAX_RECORD));
    }
    void TearDown() override
    {
        SSetPakfileMgr(nullptr);
        delete m_Paks;
    }

    // A file as the game reads it through the pak manager of the data folder.
    std::string GameFile(const char* path)
    {
        if (!m_Paks) {
            m_Paks = new SPakfileMgr();
            if (!m_Paks->Init((m_Tmp / "data/paklist.txt").c_str()))
                return "<no pak list>";
            SSetPakfileMgr(m_Paks);
        }
        SFile f;
        if (!f.Open(path))
            return "<none>";
        std::string out;
        char buf[256];
        uint32_t n;
        while (f.Read(buf, sizeof(buf), &n))
            out.append(buf, n);
        return out;
    }

    znvtest::TempDir m_Tmp;
    znvtools::LocalHttpServer m_Server{m_Tmp / "web"};
    SIOSLauncher m_Launcher;
    SPakfileMgr* m_Paks = nullptr;
    std::atomic<bool> m_HandedOver{false};
};

TEST_P(SampleUpdateRun, UpdatesBeforeTheHandOver)
{
    const SampleUpdateCase& c = GetParam();
    if (c.missing)
        m_Server.SetStatus(c.missing, 404);
    SThreadHelper<SIOSLauncher> thread(&m_Launcher, &SIOSLauncher::Run);
    ASSERT_TRUE(thread.Start());
    const std::vector<Msg> msgs = Screen(m_Launcher);
    m_Launcher.RequestStop();
    thread.Join();
    SCOPED_TRACE(Dump(msgs));
    const std::string log = ReadFile(m_Tmp / "data/gameclient.log");
    const std::string version = ReadFile(m_Tmp / "data/version.ini");
    EXPECT_NE(log.find("ListURL:" + m_Server.Url("/1_0_0_1/armv7/op/updatelist.spk")), std::string::npos) << log;
    EXPECT_EQ(m_HandedOver.load(), c.updated);
    EXPECT_EQ(log.find("Success update.") != std::string::npos, c.updated) << log;
    EXPECT_EQ(version.find("BuildVersion=1") != std::string::npos, c.updated) << version;
    EXPECT_EQ(version.find("PakVersionBuild=1") != std::string::npos, c.updated) << version;
    EXPECT_EQ(FileExists(m_Tmp / "data/pak/update0.spk"), c.updated);
    if (c.updated) {
        EXPECT_NE(log.find("SExecUpdateThread::DoUpdateFiles to  1_0_0_1"), std::string::npos);
        EXPECT_EQ(ReadFile(m_Tmp / "data/updatenote.txt"), "Update 1.0.0.1: the meadow's notes\r\n");
        EXPECT_FALSE(FileExists(m_Tmp / "data/update/Tmp"));
        EXPECT_EQ(GameFile("scripts/base/znv_logic_cfghook.lua"),
                  "print('Update 1.0.0.1: the configuration hooks came from the update pack')\r\n");
        // What the patch does not carry still comes from the shipped pak.
        EXPECT_NE(GameFile("scripts/ui/znv_main.lua").find("function"), std::string::npos);
        // The dialogue texts' two parts joined into their store file, read in place of the shipped
        // table.
        EXPECT_EQ(GameFile("./settings/scriptres/dlg_1_res.txt"), "id\ttext\r\n0\t0\r\n1\tWell met, traveller\r\n");
    } else {
        EXPECT_TRUE(InOrder(msgs, {{3, 0, 0, "UpdateFailed"}, {1, 0, 0, ""}})) << log;
        EXPECT_NE(GameFile("scripts/base/znv_logic_cfghook.lua").find("No configuration hooks"), std::string::npos);
        EXPECT_EQ(GameFile("./settings/scriptres/dlg_1_res.txt"), "id\ttext\r\n0\t0\r\n1\tHello\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SampleUpdateRun,
    ::testing::Values(SampleUpdateCase{"Intact", nullptr, true},
                      SampleUpdateCase{"MissingPackPatch", "/1_0_0_1/armv7/pak_1.0.0.0_1.0.0.1.zip", false},
                      SampleUpdateCase{"MissingSingleFile", "/1_0_0_1/armv7/updatenote.7z", false},
                      SampleUpdateCase{"MissingSplitPart", "/1_0_0_1/armv7/greetings.ssk.002", false},
                      SampleUpdateCase{"MissingList", "/1_0_0_1/armv7/op/updatelist.spk", false}),
    [](const ::testing::TestParamInfo<SampleUpdateCase>& info) { return std::string(info.param.name); });

}  // namespace
