// Tests of the server list: reading areas and servers from "./serverlist.cfg", and the refresh
// through the real downloader against a loopback HTTP server (CRC file, 7z list, failures).
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include <lua.hpp>

#include "base/crc32.h"
#include "base/output.h"
#include "client/core/client_log.h"
#include "client/core/server_list.h"
#include "shell/gameios/download_service.h"
#include "script/script_env.h"
#include "tests/support/seven_zip.h"
#include "tests/support/temp_dir.h"
#include "tools/local-http-server/local_http_server.h"

namespace {


// A 7z archive holding one file.
void Write7z(const std::string& path, const std::string& name, const std::string& data)
{
    znvtest::Write7z(path, {{name, data}});
}

// Each server takes a different mix from its area. One has no M or T, so it gets the whole window
// 100 to 200 and the default tip. Two gives a single number in M, which replaces only the begin,
// and Three replaces both ends. T2 without T1 leaves a gap in the tips of A1, and T="3" in A2
// points past its only tip.
const char* const kSampleList =
    "<list>\n"
    " <area N=\"A1\" M=\"100,200\" T0=\"tip zero\" T2=\"tip two\" T=\"0\">\n"
    "  <s N=\"One\" A=\"10.0.0.1\" P=\"7001\" S=\"3\" F=\"1\"/>\n"
    "  <s N=\"Two\" A=\"10.0.0.2\" P=\"7002\" M=\"5\" T=\"1\"/>\n"
    "  <s N=\"Three\" A=\"10.0.0.3\" M=\"7,8\" T=\"0\"/>\n"
    "  <s N=\"Five\" T=\"-1\" S=\"10\" F=\"\"/>\n"
    " </area>\n"
    " <area N=\"A2\" T0=\"only\" T=\"3\">\n"
    "  <s N=\"Four\" A=\"10.0.0.4\"/>\n"
    "  <s N=\"Six\" T=\"0\"/>\n"
    " </area>\n"
    "</list>\n";

// The old and new lists differ in both text and server names, so a test can tell which one is in
// place from the file's bytes or from the loaded names.
const std::string kOldList = "<list><area><s N=\"Old\" A=\"1.1.1.1\" P=\"1\"/></area></list>";
const std::string kNewList = "<list><area><s N=\"New\" A=\"2.2.2.2\" P=\"2\"/><s N=\"New2\"/></area></list>";

// Every test runs with a temporary directory as its working directory, because the list is read
// through a relative path. The client log goes to a string and the script event to a Lua counter,
// so a test can check all effects of a load without a real client.
class ServerListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old directory has to be saved before the change, since TearDown goes back to it. The
        // working directory belongs to the whole process and would otherwise leak into later
        // tests.
        ASSERT_NE(getcwd(m_OldCwd, sizeof(m_OldCwd)), nullptr);
        ASSERT_EQ(chdir(m_Dir.path().c_str()), 0);
        SSetClientLog(&m_Log);
        m_pEnv = SCreateScriptEnv("Client");
        ASSERT_NE(m_pEnv, nullptr);
        // The handler only counts its calls. Each test has its own environment, so the counter
        // starts at 0 every time.
        ASSERT_TRUE(m_pEnv->DoString(
            "OnLoginEvent = {} refreshes = 0 function OnLoginEvent.SvrListRefresh() refreshes = refreshes + 1 end"));
        m_List.SetScriptEnv(m_pEnv);
    }

    void TearDown() override
    {
        // A refresh may still be running if a test ended early, so it is stopped while the script
        // environment and the log are still there.
        m_List.StopSvrListDownload();
        // TearDown runs even when an assertion in SetUp failed, so the environment may never have
        // been created.
        if (m_pEnv)
            m_pEnv->Release();
        SSetClientLog(nullptr);
        EXPECT_EQ(chdir(m_OldCwd), 0);
    }

    int Refreshes()
    {
        // The value is read from the top of the stack and popped again, so repeated calls leave
        // the Lua stack balanced.
        lua_State* L = m_pEnv->GetLuaState();
        lua_getglobal(L, "refreshes");
        const int n = int(lua_tointeger(L, -1));
        lua_pop(L, 1);
        return n;
    }

    // Searches everything logged since the last Clear, so a test with several refreshes must clear
    // the log to tie a message to one of them.
    bool LogHas(const std::string& text) const { return m_Log.GetString().find(text) != std::string::npos; }

    // Joins the names with a ";" after each, so one comparison checks count, order and spelling.
    // An empty list gives an empty string.
    std::string Names() const
    {
        std::string names;
        for (const SClientSvrInfo& s : m_List.GetList())
            names += std::string(s.ServerName) + ";";
        return names;
    }

    znvtest::TempDir m_Dir;
    char m_OldCwd[PATH_MAX];
    SStrOutput m_Log;
    IScriptEnv* m_pEnv = nullptr;
    SClientSvrList m_List;
};

TEST_F(ServerListTest, LoadsAreasServersStopWindowsAndTips)
{
    znvtest::WriteFile(m_Dir / "serverlist.cfg", kSampleList);
    ASSERT_TRUE(m_List.LoadSvrList());
    // The event comes once for the whole load, not once for each area or server.
    EXPECT_EQ(Refreshes(), 1);
    ASSERT_EQ(m_List.GetSvrCnt(), 6);
    // The servers of both areas form one flat list in file order, so Four and Six follow the four
    // servers of A1.
    EXPECT_EQ(Names(), "One;Two;Three;Five;Four;Six;");

    // Expected values by list index. A server without its own window or tip shows what its area
    // gives, and area A2 has no M, so its window is 0 to 0.
    struct Want {
        const char* ip;
        int port, state, flag, begin, end;
        const char* tip;
    } want[] = {
        {"10.0.0.1", 7001, 3, 1, 100, 200, "tip zero"},  // the area's window and default tip
        {"10.0.0.2", 7002, 0, 0, 5, 200, "tip zero"},    // "T1" is absent: one tip text only
        {"10.0.0.3", 0, 0, 0, 7, 8, "tip zero"},
        {"", 0, 10, 0, 100, 200, "tip zero"},            // negative index: the default tip
        {"10.0.0.4", 0, 0, 0, 0, 0, ""},                 // default index too large: no tip
        {"", 0, 0, 0, 0, 0, "only"},
    };
    for (int i = 0; i < 6; ++i) {
        const SClientSvrInfo* s = m_List.GetSvrInfo(i);
        ASSERT_NE(s, nullptr);
        SCOPED_TRACE(s->ServerName);
        EXPECT_STREQ(s->ServerIP, want[i].ip);
        EXPECT_EQ(s->ServerPort, want[i].port);
        EXPECT_EQ(s->ServerState, want[i].state);
        EXPECT_EQ(s->ServerFlag, want[i].flag);
        EXPECT_EQ(s->StopingTimeBegin, want[i].begin);
        EXPECT_EQ(s->StopingTimeEnd, want[i].end);
        EXPECT_STREQ(s->StopingTip, want[i].tip);
    }
    // An index just outside either end gives null, not the nearest server.
    EXPECT_EQ(m_List.GetSvrInfo(-1), nullptr);
    EXPECT_EQ(m_List.GetSvrInfo(6), nullptr);
}

TEST_F(ServerListTest, LongTextsStayWithinTheirFields)
{
    // The name and address have 400 characters and the tip 300. All three are expected to be cut
    // to 255, and the comparison as whole strings also needs the terminating zero to be in place.
    const std::string longName(400, 'n');
    znvtest::WriteFile(m_Dir / "serverlist.cfg", "<l><a T0=\"" + std::string(300, 't') + "\" T=\"0\"><s N=\"" +
                                                     longName + "\" A=\"" + longName + "\"/></a></l>");
    ASSERT_TRUE(m_List.LoadSvrList());
    const SClientSvrInfo* s = m_List.GetSvrInfo(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(s->ServerName), std::string(255, 'n'));
    EXPECT_EQ(std::string(s->ServerIP), std::string(255, 'n'));
    EXPECT_EQ(std::string(s->StopingTip), std::string(255, 't'));
}

TEST_F(ServerListTest, MissingOrBrokenListLeavesItEmptyWithoutEvent)
{
    // A good list is loaded first, so the empty list after the broken file shows that a failed
    // load drops the earlier servers.
    znvtest::WriteFile(m_Dir / "serverlist.cfg", kSampleList);
    ASSERT_TRUE(m_List.LoadSvrList());
    ASSERT_EQ(Refreshes(), 1);
    znvtest::WriteFile(m_Dir / "serverlist.cfg", "<list><area>");
    EXPECT_FALSE(m_List.LoadSvrList());
    EXPECT_EQ(m_List.GetSvrCnt(), 0);
    ASSERT_EQ(unlink("serverlist.cfg"), 0);
    EXPECT_FALSE(m_List.LoadSvrList());
    EXPECT_EQ(m_List.GetSvrCnt(), 0);
    // The count is still the one from the good load: neither failure raised the event.
    EXPECT_EQ(Refreshes(), 1);
}

// The refresh against a loopback server with the shell's real downloader.
class ServerListDownloadTest : public ServerListTest {
protected:
    void SetUp() override
    {
        // The base part comes first, as it sets the working directory, the log and the script
        // environment that the refresh works with.
        ServerListTest::SetUp();
        ASSERT_TRUE(SDownloadGlobalInit());
        m_List.SetDownloaderCreator(&CreateDownloader);
        m_Server = std::make_unique<znvtools::LocalHttpServer>(m_Dir / "srv");
        znvtest::WriteFile(m_Dir / "srv/placeholder", "x");
        // The URLs written to launcher.cfg below are asked for only after the start, because port
        // 0 leaves the choice of the port to the system.
        ASSERT_TRUE(m_Server->Start(0));
        WriteLauncherCfg(m_Server->Url("/serverlist.7z"), m_Server->Url("/serverlist.crc"));
    }

    void TearDown() override
    {
        // The client side stops its download first, while the server is still up to answer it.
        ServerListTest::TearDown();
        m_Server->Stop();
    }

    // An empty argument still writes its key, with nothing after the "=". This is not the same as
    // leaving the key out: an empty CRC URL means the list is fetched unchecked, while a missing
    // CRC key starts no refresh at all.
    void WriteLauncherCfg(const std::string& listUrl, const std::string& crcUrl)
    {
        znvtest::WriteFile(m_Dir / "launcher.cfg",
                           "[Cfg]\r\nSvrLsUrl=" + listUrl + "\r\nSvrLsCRCUrl=" + crcUrl + "\r\n");
    }

    // The CRC text and the list are given separately, so a test can publish a checksum that does
    // not belong to the archive's content. The entry name inside the archive matters, since the
    // refresh looks for "serverlist.cfg" after unpacking.
    void Publish(const std::string& crcText, const std::string& list)
    {
        znvtest::WriteFile(m_Dir / "srv/serverlist.crc", crcText);
        Write7z(m_Dir / "srv/serverlist.7z", "serverlist.cfg", list);
    }

    // The CRC file holds the checksum of the unpacked list, not of the archive, as a decimal
    // number in text.
    static std::string CrcText(const std::string& data)
    {
        return std::to_string(SToCrc32(data.data(), int(data.size())));
    }

    // Starts a refresh and polls it to its end (bounded in real time, not a timing check).
    void RunRefresh()
    {
        m_List.ReqDownloadSvrList();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The refresh moves on through the polls. If the request started nothing, the loop ends at
        // once and the checks below still hold, so this also serves tests where no download is
        // expected.
        while (m_List.IsDownloading() && std::chrono::steady_clock::now() < end) {
            m_List.PollSvrListDownload();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(m_List.IsDownloading());
        EXPECT_EQ(m_List.GetDownloadState(), SClientSvrList::kIdle);
    }

    // Counts the requests that reached the server since the test began, over all refreshes and
    // whatever the answer was.
    size_t ListRequests() const { return m_Server->RequestsFor("/serverlist.7z").size(); }

    std::unique_ptr<znvtools::LocalHttpServer> m_Server;
};

TEST_F(ServerListDownloadTest, ChangedCrcFetchesUnpacksMovesAndRaisesTheEvent)
{
    // The old list on disk does not match the published CRC, which is what makes the refresh go on
    // to the archive.
    znvtest::WriteFile(m_Dir / "serverlist.cfg", kOldList);
    Publish(CrcText(kNewList), kNewList);
    RunRefresh();
    EXPECT_EQ(m_Server->RequestsFor("/serverlist.crc").size(), 1u);
    EXPECT_EQ(ListRequests(), 1u);
    EXPECT_EQ(znvtest::ReadFile(m_Dir / "serverlist.cfg"), kNewList);
    // None of the working files under "update" may be left behind after a successful refresh.
    EXPECT_FALSE(znvtest::FileExists(m_Dir / "update/serverlist.tmp"));
    EXPECT_FALSE(znvtest::FileExists(m_Dir / "update/serverlist.crc"));
    EXPECT_FALSE(znvtest::FileExists(m_Dir / "update/serverlist.cfg"));
    EXPECT_EQ(Refreshes(), 1);
    // The test never calls LoadSvrList, so these names show that the refresh itself loaded the new
    // file.
    EXPECT_EQ(Names(), "New;New2;");
    EXPECT_TRUE(LogHas("Downloading SvrList\n"));
    EXPECT_TRUE(LogHas("Done.\n"));
}

// Without a local file there is nothing to compare with the CRC, so the archive is fetched.
TEST_F(ServerListDownloadTest, MissingListIsAlwaysFetched)
{
    Publish(CrcText(kNewList), kNewList);
    RunRefresh();
    EXPECT_EQ(ListRequests(), 1u);
    EXPECT_EQ(znvtest::ReadFile(m_Dir / "serverlist.cfg"), kNewList);
    EXPECT_EQ(Refreshes(), 1);
}

TEST_F(ServerListDownloadTest, MatchingCrcFetchesNothing)
{
    znvtest::WriteFile(m_Dir / "serverlist.cfg", kOldList);
    // The CRC is that of the old list while the archive holds the new one. A wrongly started fetch
    // would therefore change the file and be noticed below.
    Publish(CrcText(kOldList), kNewList);
    RunRefresh();
    EXPECT_EQ(ListRequests(), 0u);
    EXPECT_TRUE(LogHas("Svr list no need upate..\n"));
    EXPECT_EQ(znvtest::ReadFile(m_Dir / "serverlist.cfg"), kOldList);
    EXPECT_FALSE(znvtest::FileExists(m_Dir / "update/serverlist.crc"));
    EXPECT_EQ(Refreshes(), 0);
}

TEST_F(ServerListDownloadTest, BadCrcFilesEndTheRefresh)
{
    // A zero, letters and a number above the 32-bit maximum of 4294967295 are all refused as bad
    // format, while an empty file counts as a failed read and has its own message.
    struct Case {
        const char* crc;
        const char* log;
    } cases[] = {
        {"0", " update format failed..\n"},
        {"not a number", " update format failed..\n"},
        {"99999999999", " update format failed..\n"},
        {"", " update crc read file failed..\n"},
    };
    znvtest::WriteFile(m_Dir / "serverlist.cfg", kOldList);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.crc);
        // Three of the cases expect the same message, so without clearing the log an earlier case
        // could satisfy a later one.
        m_Log.Clear();
        Publish(c.crc, kNewList);
        RunRefresh();
        EXPECT_TRUE(LogHas(m_Server->Url("/serverlist.crc") + c.log)) << m_Log.GetString();
    }
    EXPECT_EQ(ListRequests(), 0u);
    EXPECT_EQ(znvtest::ReadFile(m_Dir / "serverlist.cfg"), kOldList);
    EXPECT_EQ(Refreshes(), 0);
}

TEST_F(ServerListDownloadTest, BrokenArchiveLeavesTheOldList)
{
    znvtest::WriteFile(m_Dir / "serverlist.cfg", kOldList);
    Publish(CrcText(kNewList), kNewList);
    std::string broken = znvtest::ReadFile(m_Dir / "srv/serverlist.7z");
    // The archive is halved after publishing while the CRC stays good, so the refresh passes the
    // check, downloads the file and fails only at unpacking.
    broken.resize(broken.size() / 2);
    znvtest::WriteFile(m_Dir / "srv/serverlist.7z", broken);
    RunRefresh();
    EXPECT_EQ(ListRequests(), 1u);
    EXPECT_EQ(znvtest::ReadFile(m_Dir / "serverlist.cfg"), kOldList);
    EXPECT_EQ(Refreshes(), 0);

    znvtest::WriteFile(m_Dir / "srv/serverlist.7z", "not an archive at all");
    // The old list still differs from the CRC, so a second refresh fetches again, this time a file
    // that is no archive at all.
    RunRefresh();
    EXPECT_EQ(znvtest::ReadFile(m_Dir / "serverlist.cfg"), kOldList);
    EXPECT_EQ(Refreshes(), 0);
}

TEST_F(ServerListDownloadTest, ArchiveWithoutAUsableListLeavesTheOldList)
{
    znvtest::WriteFile(m_Dir / "serverlist.cfg", kOldList);
    // The number only has to be well formed and differ from the old list's CRC, so that the
    // refresh goes on to the archive.
    znvtest::WriteFile(m_Dir / "srv/serverlist.crc", "12345");
    // The archive unpacks, but it has no entry under the expected name, so the move into place
    // fails.
    Write7z(m_Dir / "srv/serverlist.7z", "other.cfg", kNewList);
    RunRefresh();
    EXPECT_TRUE(LogHas("Base Cfg update move cfg failed\n"));
    EXPECT_EQ(znvtest::ReadFile(m_Dir / "serverlist.cfg"), kOldList);

    // Now the entry has the right name but its XML is never closed. It must be refused before it
    // replaces the old list, and the unpacked copy must be removed.
    Write7z(m_Dir / "srv/serverlist.7z", "serverlist.cfg", "<list><area>");
    RunRefresh();
    EXPECT_TRUE(LogHas(m_Server->Url("/serverlist.7z") + " update format failed..\n"));
    EXPECT_EQ(znvtest::ReadFile(m_Dir / "serverlist.cfg"), kOldList);
    EXPECT_FALSE(znvtest::FileExists(m_Dir / "update/serverlist.cfg"));
    EXPECT_EQ(Refreshes(), 0);
}

TEST_F(ServerListDownloadTest, EmptyCrcUrlFetchesTheListAtEveryRequest)
{
    WriteLauncherCfg(m_Server->Url("/serverlist.7z"), "");
    // The published CRC is never asked for. The second refresh fetches and raises the event again
    // although the list is the same as after the first.
    Publish("1", kNewList);
    RunRefresh();
    RunRefresh();
    EXPECT_EQ(m_Server->RequestsFor("/serverlist.crc").size(), 0u);
    EXPECT_EQ(ListRequests(), 2u);
    EXPECT_EQ(Refreshes(), 2);
}

TEST_F(ServerListDownloadTest, FailedCrcDownloadFetchesNothing)
{
    znvtest::WriteFile(m_Dir / "serverlist.cfg", kOldList);
    Publish(CrcText(kNewList), kNewList);
    // The old list does not match the published CRC, so only the 404 answer keeps the archive from
    // being fetched.
    m_Server->SetStatus("/serverlist.crc", 404);
    RunRefresh();
    EXPECT_EQ(ListRequests(), 0u);
    EXPECT_EQ(znvtest::ReadFile(m_Dir / "serverlist.cfg"), kOldList);
}

TEST_F(ServerListDownloadTest, OneRefreshAtATime)
{
    Publish(CrcText(kNewList), kNewList);
    // The delayed answer keeps the first refresh waiting for the CRC while RunRefresh makes the
    // second request.
    m_Server->SetDelay("/serverlist.crc", 200);
    m_List.ReqDownloadSvrList();
    ASSERT_TRUE(m_List.IsDownloading());
    EXPECT_EQ(m_List.GetDownloadState(), SClientSvrList::kFetchingCrc);
    RunRefresh();  // its own request is ignored while the first runs
    EXPECT_EQ(m_Server->RequestsFor("/serverlist.crc").size(), 1u);
    EXPECT_EQ(ListRequests(), 1u);
}

TEST_F(ServerListDownloadTest, MissingSettingsOrDownloaderStartNothing)
{
    // The settings are good here, so the missing downloader alone stops the refresh.
    m_List.SetDownloaderCreator(nullptr);
    RunRefresh();
    EXPECT_TRUE(LogHas("svrlist Downloader init failed\n"));

    m_List.SetDownloaderCreator(&CreateDownloader);
    m_Log.Clear();
    // The CRC key is missing, not empty, and the refresh then ends without a single log line.
    znvtest::WriteFile(m_Dir / "launcher.cfg", "[Cfg]\r\nSvrLsUrl=" + m_Server->Url("/serverlist.7z") + "\r\n");
    RunRefresh();
    EXPECT_EQ(m_Log.GetString(), "");
    unlink("launcher.cfg");
    RunRefresh();
    // The list URL is empty while the CRC URL is good, and even the CRC must not be requested.
    WriteLauncherCfg("", m_Server->Url("/serverlist.crc"));
    RunRefresh();
    // Two attempts have run since the log was last seen empty, one without launcher.cfg and one
    // with an empty list URL. The message may come from either, but no request may reach the
    // server.
    EXPECT_TRUE(LogHas("Downloading SvrList\n"));
    EXPECT_TRUE(m_Server->Requests().empty());
}

}  // namespace
