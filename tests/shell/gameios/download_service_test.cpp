// Download service against the local HTTP server: skips, resume, retries, CRC checks and polled events.
#include "shell/gameios/download_service.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "base/log.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"
#include "tools/local-http-server/local_http_server.h"

namespace {

using znvtest::FileExists;
using znvtest::ReadFile;
using znvtest::TempDir;
using znvtest::WriteFile;

// Runs a fresh downloader for each test against a local HTTP server that serves one temporary
// directory, while downloads land in a second one. A test publishes bytes in the first, builds
// tasks that tie a server URL to a local path, then either makes one blocking call or starts a
// polled set and drains its events until a terminal one. The results are judged from the files on
// disk, the requests the server recorded, the last error and the log text. The global set-up has
// to precede any downloader, and the log has to exist before the downloader is initialised with
// it.
std::string Content(size_t n, char seed)
{
    std::string s(n, '\0');
    // Seven times the index repeats every 256 bytes, so the shifted index moves each 256-byte
    // block on by one. With seed 'a' (97), byte 0 is 97, byte 1 is 104 and byte 256 is 98, not 97.
    // Data resumed at a wrong offset therefore shows up in a comparison.
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(seed + i * 7 + (i >> 8));
    return s;
}

uint32_t Crc32(const std::string& s)
{
    // The length is narrowed to int, which is ample for bodies of at most 70000 bytes.
    return SToCrc32(s.data(), static_cast<int>(s.size()));
}

struct DownloaderDeleter {
    // The interface is given back through Release, so a plain delete must not be used on it.
    void operator()(IDownload* d) const { d->Release(); }
};
using DownloaderPtr = std::unique_ptr<IDownload, DownloaderDeleter>;

class DownloadTest : public ::testing::Test {
protected:
    // Runs once per suite, not per test. DownloadTmpTest inherits the pair, so the global state is
    // set up and cleaned up again for that suite.
    static void SetUpTestSuite() { ASSERT_TRUE(SDownloadGlobalInit()); }
    static void TearDownTestSuite() { SDownloadGlobalCleanup(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_Server.Start(0));
        m_Log = std::make_unique<SLog>(LogPath().c_str(), 1);
        m_Dl.reset(CreateDownloader());
        ASSERT_TRUE(m_Dl->Init(m_Log.get()));
    }

    std::string LogPath() const { return m_Out / "download.log"; }
    std::string LogText()
    {
        // The log is still open when it is read, so the pending line is ended first.
        m_Log->EndLine();
        return ReadFile(LogPath());
    }

    // Publishes a file on the server and returns its content.
    std::string Publish(const std::string& name, size_t size, char seed = 'a')
    {
        std::string body = Content(size, seed);
        WriteFile(m_Root / name, body);
        return body;
    }

    // One name gives both the URL path on the server and the file name under m_Out. Passing 0 as
    // crc makes a task without a CRC; such tasks may leave the size at 0 too.
    SDTask Task(const std::string& name, uint32_t crc, int64_t size)
    {
        SDTask t;
        // Whatever is not assigned below stays zero instead of holding stack garbage.
        std::memset(&t, 0, sizeof(t));
        std::snprintf(t.Url, sizeof(t.Url), "%s", m_Server.Url("/" + name).c_str());
        std::snprintf(t.LocalPath, sizeof(t.LocalPath), "%s", (m_Out / name).c_str());
        t.Crc = crc;
        t.Size = size;
        return t;
    }

    // Polls until event 10 or 11 (or a generous deadline: a busy machine's transfer threads can
    // lag for many seconds) and returns the kinds in hand-out order.
    std::vector<SDTaskEvent> PollAll()
    {
        // Reaching the deadline is not reported here: the list just ends without a terminal event,
        // so callers check that it is not empty and then look at the last kind.
        std::vector<SDTaskEvent> events;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < end) {
            SDTaskEvent e;
            // False only means that nothing is ready now, and e is not used then. Paused and
            // finished sets also answer false, so polling one of those would spin until the
            // deadline.
            if (!m_Dl->PopEvent(&e))
                continue;
            events.push_back(e);
            if (e.Kind == SDTASK_EVENT_ALL_DONE || e.Kind == SDTASK_EVENT_FAILED)
                break;
        }
        return events;
    }

    // Progress, overall and rate events depend on transfer timing, so they are dropped by default
    // to leave a sequence that can be compared exactly.
    static std::vector<int> Kinds(const std::vector<SDTaskEvent>& events, bool withProgress = false)
    {
        std::vector<int> kinds;
        for (const auto& e : events)
            if (withProgress || (e.Kind != SDTASK_EVENT_PROGRESS && e.Kind != SDTASK_EVENT_OVERALL &&
                                 e.Kind != SDTASK_EVENT_RATE))
                kinds.push_back(e.Kind);
        return kinds;
    }

    TempDir m_RootDir;
    TempDir m_OutDir;
    const TempDir& m_Root = m_RootDir;
    const TempDir& m_Out = m_OutDir;
    // Built from m_RootDir, which must therefore stay declared above it.
    znvtools::LocalHttpServer m_Server{m_RootDir.path()};
    std::unique_ptr<SLog> m_Log;
    // Declared last so that it is destroyed first: the downloader is released while its log, the
    // server and both directories still exist.
    DownloaderPtr m_Dl;
};

TEST_F(DownloadTest, BlockingFetchesEveryTaskAndLeavesNoTemporaryFile)
{
    std::string a = Publish("a.bin", 70000, 'a');
    std::string b = Publish("b.bin", 123, 'b');
    // The second task has neither CRC nor size, so both the checked and the unchecked path run in
    // one call.
    SDTask tasks[] = {Task("a.bin", Crc32(a), 70000), Task("b.bin", 0, 0)};
    ASSERT_TRUE(m_Dl->BlockDownload(tasks, 2));
    EXPECT_EQ(ReadFile(m_Out / "a.bin"), a);
    EXPECT_EQ(ReadFile(m_Out / "b.bin"), b);
    EXPECT_FALSE(FileExists(m_Out / "a.bin.tmp"));
    EXPECT_FALSE(FileExists(m_Out / "b.bin.tmp"));
}

TEST_F(DownloadTest, FullDiskDuringTheDownloadKeepsTheInstalledFile)
{
    std::string a = Publish("a.bin", 70000, 'a');
    // These bytes do not match the task's CRC, so the file is not skipped and a transfer really
    // starts.
    WriteFile(m_Out / "a.bin", "installed");
    SDTask tasks[] = {Task("a.bin", Crc32(a), 70000)};
    {
        // The limit lies below the 70000-byte body, so writing breaks off partway. The inner scope
        // lifts it again before the installed file is examined.
        znvtest::FileSizeLimit full(16384);
        EXPECT_FALSE(m_Dl->BlockDownload(tasks, 1));
    }
    EXPECT_EQ("installed", ReadFile(m_Out / "a.bin"));
}

TEST_F(DownloadTest, BlockingSkipsFileWhoseCrcAlreadyMatches)
{
    std::string a = Publish("a.bin", 5000);
    WriteFile(m_Out / "a.bin", a);
    SDTask task = Task("a.bin", Crc32(a), 5000);
    ASSERT_TRUE(m_Dl->BlockDownload(&task, 1));
    EXPECT_TRUE(m_Server.Requests().empty());

    // A stale local copy is fetched again.
    WriteFile(m_Out / "a.bin", "old");
    ASSERT_TRUE(m_Dl->BlockDownload(&task, 1));
    // The first call made no request, so the total is the second call's alone.
    EXPECT_EQ(m_Server.Requests().size(), 1u);
    EXPECT_EQ(ReadFile(m_Out / "a.bin"), a);
}

// What a leftover temporary file leads to, for a task with a CRC.
struct TmpCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    int tmpKind;  // 0: prefix of the file, 1: longer than expected, 2: right size and CRC, 3: right size, wrong bytes
    // When not null, exactly one request is expected and its recorded range must equal this text.
    const char* expectRange;  // null: no request at all
};

class DownloadTmpTest : public DownloadTest, public ::testing::WithParamInterface<TmpCase> {};

TEST_P(DownloadTmpTest, LeftoverTemporaryFileIsResumedOrRestarted)
{
    const TmpCase& c = GetParam();
    std::string a = Publish("a.bin", 40000);
    std::string tmp;
    switch (c.tmpKind) {
    // Bytes 0 to 12344 are on disk, so the resumed request has to start at offset 12345.
    case 0: tmp = a.substr(0, 12345); break;
    case 1: tmp = a + "garbage"; break;
    case 2: tmp = a; break;
    // It has all 40000 bytes, so the size looks complete and only the CRC can reveal the wrong
    // content.
    default: tmp = std::string(a.size(), 'x'); break;
    }
    WriteFile(m_Out / "a.bin.tmp", tmp);
    SDTask task = Task("a.bin", Crc32(a), static_cast<int64_t>(a.size()));
    ASSERT_TRUE(m_Dl->BlockDownload(&task, 1)) << LogText();
    EXPECT_EQ(ReadFile(m_Out / "a.bin"), a);
    EXPECT_FALSE(FileExists(m_Out / "a.bin.tmp"));
    auto reqs = m_Server.RequestsFor("/a.bin");
    // Without a request there is no entry to inspect, so this case ends before the index below.
    if (!c.expectRange) {
        EXPECT_TRUE(reqs.empty());
        return;
    }
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].range, c.expectRange);
}

INSTANTIATE_TEST_SUITE_P(Cases, DownloadTmpTest,
                         ::testing::Values(TmpCase{"ShortIsResumed", 0, "bytes=12345-"},
                                           TmpCase{"LongerIsRestarted", 1, ""},
                                           TmpCase{"CompleteIsKept", 2, nullptr},
                                           TmpCase{"SameSizeWrongCrcIsRestarted", 3, ""}),
                         [](const ::testing::TestParamInfo<TmpCase>& i) { return std::string(i.param.name); });

TEST_F(DownloadTest, BlockingWithoutCrcRewritesLeftoverFromTheStart)
{
    std::string a = Publish("a.bin", 100);
    // Longer than the 100-byte body on purpose: writing over it without truncating would leave
    // 4900 old bytes at the end.
    WriteFile(m_Out / "a.bin.tmp", std::string(5000, 'z'));
    SDTask task = Task("a.bin", 0, 0);
    ASSERT_TRUE(m_Dl->BlockDownload(&task, 1));
    // No old bytes behind the new ones.
    EXPECT_EQ(ReadFile(m_Out / "a.bin"), a);
    EXPECT_EQ(m_Server.RequestsFor("/a.bin")[0].range, "");
}

TEST_F(DownloadTest, BlockingRetries503AfterASecond)
{
    std::string a = Publish("a.bin", 3000);
    // The 503 answers one request only; the next one gets the file with status 200.
    m_Server.SetStatus("/a.bin", 503, 1);
    SDTask task = Task("a.bin", Crc32(a), 3000);
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(m_Dl->BlockDownload(&task, 1)) << LogText();
    auto waited = std::chrono::steady_clock::now() - start;
    // Only a lower bound is checked, slightly under the full second, so a slow machine cannot fail
    // the test.
    EXPECT_GE(waited, std::chrono::milliseconds(950));
    EXPECT_EQ(ReadFile(m_Out / "a.bin"), a);
    auto reqs = m_Server.RequestsFor("/a.bin");
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].status, 503);
    EXPECT_EQ(reqs[1].status, 200);
}

TEST_F(DownloadTest, BlockingDoesNotRetry501AndDeletesTheTemporaryFile)
{
    Publish("a.bin", 3000);
    // Given without a count, unlike the 503 case; the single request below shows that the
    // downloader gave up rather than that the server recovered.
    m_Server.SetStatus("/a.bin", 501);
    SDTask task = Task("a.bin", 0, 0);
    EXPECT_FALSE(m_Dl->BlockDownload(&task, 1));
    EXPECT_EQ(m_Dl->GetLastError(), 22);
    EXPECT_EQ(m_Server.RequestsFor("/a.bin").size(), 1u);
    EXPECT_FALSE(FileExists(m_Out / "a.bin.tmp"));
    EXPECT_FALSE(FileExists(m_Out / "a.bin"));
    std::string log = LogText();
    EXPECT_NE(log.find(". Happened in the block download. Can't download the file!"), std::string::npos) << log;
    EXPECT_NE(log.find("FileName: " + (m_Out / "a.bin")), std::string::npos) << log;
}

TEST_F(DownloadTest, BlockingCrcMismatchDeletesTheDownloadAndLeavesErrorZero)
{
    std::string a = Publish("a.bin", 3000);
    WriteFile(m_Out / "a.bin", "previous");
    // Flipping one bit guarantees a CRC that differs from the one of the served bytes.
    SDTask task = Task("a.bin", Crc32(a) ^ 1u, 3000);
    EXPECT_FALSE(m_Dl->BlockDownload(&task, 1));
    // The transfer itself succeeded, so a caller learns of the mismatch from the false result and
    // the log, not from the error code.
    EXPECT_EQ(m_Dl->GetLastError(), 0);
    EXPECT_FALSE(FileExists(m_Out / "a.bin.tmp"));
    // The file in place is not replaced by a bad download.
    EXPECT_EQ(ReadFile(m_Out / "a.bin"), "previous");
    EXPECT_NE(LogText().find("Block download successfully, but check download file's crc failed."), std::string::npos);
}

TEST_F(DownloadTest, BlockingStalledTransferEndsAsTimeOut)
{
    Publish("a.bin", 50000);
    znvtools::HttpPathRule rule;
    // The server sends 1000 of the 50000 bytes and then goes silent, which leaves a partial
    // temporary file to be cleaned up.
    rule.stallAfter = 1000;
    // Longer than the transfer could wait out on any machine (the server's stop ends it): only the
    // low-speed limit ends the transfer, with a time-out, where one that waited would succeed.
    rule.stallMs = 600000;
    m_Server.SetRule("/a.bin", rule);
    m_Dl->SetLowSpeedTimeout(100000, 1);
    m_Dl->SetRetryAndTimeout(1, 0);  // one attempt only
    SDTask task = Task("a.bin", 0, 0);
    EXPECT_FALSE(m_Dl->BlockDownload(&task, 1));
    // The time-out's code; a transfer refused with status 501 gives 22 instead.
    EXPECT_EQ(m_Dl->GetLastError(), 28);
    EXPECT_FALSE(FileExists(m_Out / "a.bin.tmp"));
    EXPECT_EQ(m_Server.RequestsFor("/a.bin").size(), 1u);
}

TEST_F(DownloadTest, BlockingFailsWhenTheTemporaryFileCannotBeCreated)
{
    Publish("a.bin", 10);
    SDTask task = Task("a.bin", 0, 0);
    // The directory "missing" does not exist under m_Out, so the temporary file cannot be created
    // although the URL is good.
    std::snprintf(task.LocalPath, sizeof(task.LocalPath), "%s", (m_Out / "missing/a.bin").c_str());
    EXPECT_FALSE(m_Dl->BlockDownload(&task, 1));
    EXPECT_EQ(m_Dl->GetLastError(), 2);
    EXPECT_NE(LogText().find("File can't open or create in the procession of set the block curl!"), std::string::npos);
}

TEST_F(DownloadTest, OnlyHttpUrlsAreFetched)
{
    // The file exists, so a failure cannot be put down to a missing source.
    WriteFile(m_Out / "secret.txt", "secret");
    SDTask task = Task("a.bin", 0, 0);
    std::snprintf(task.Url, sizeof(task.Url), "file://%s", (m_Out / "secret.txt").c_str());
    EXPECT_FALSE(m_Dl->BlockDownload(&task, 1));
    EXPECT_FALSE(FileExists(m_Out / "a.bin"));
}

TEST_F(DownloadTest, PolledDownloadReportsEventsNewestFirstAndFinishes)
{
    std::string a = Publish("a.bin", 30000, 'a');
    std::string b = Publish("b.bin", 20000, 'b');
    std::string c = Publish("c.bin", 100, 'c');
    WriteFile(m_Out / "c.bin", c);  // already complete
    // One task has a CRC, one only a size, and the third is already complete on disk.
    SDTask tasks[] = {Task("a.bin", Crc32(a), 30000), Task("b.bin", 0, 20000), Task("c.bin", Crc32(c), 100)};
    ASSERT_TRUE(m_Dl->UnblockDownload(tasks, 3, false, true));
    auto events = PollAll();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().Kind, SDTASK_EVENT_ALL_DONE) << LogText();
    EXPECT_EQ(ReadFile(m_Out / "a.bin"), a);
    EXPECT_EQ(ReadFile(m_Out / "b.bin"), b);
    EXPECT_TRUE(m_Server.RequestsFor("/c.bin").empty());

    // Set-up events come out newest first: the next file, the skipped file, then the start.
    std::vector<int> kinds = Kinds(events);
    // In full: next a.bin, c.bin done, start; then next b.bin, a.bin done; then b.bin done, all
    // done. The skipped c.bin is reported during set-up, ahead of the files listed before it.
    std::vector<int> expect = {SDTASK_EVENT_NEXT, SDTASK_EVENT_FILE_DONE, SDTASK_EVENT_START,
                               // after a.bin: the next file's event before a.bin's own
                               SDTASK_EVENT_NEXT, SDTASK_EVENT_FILE_DONE,
                               // the last file's event before the end
                               SDTASK_EVENT_FILE_DONE, SDTASK_EVENT_ALL_DONE};
    EXPECT_EQ(kinds, expect);
    // These indexes go into the unfiltered list, so they also require that no progress event comes
    // before the set-up events. A next event carries the bare name, a file-done event the full
    // local path.
    EXPECT_STREQ(events[0].Text, "a.bin");
    EXPECT_EQ(std::string(events[1].Text), m_Out / "c.bin");
    const int64_t taskCount = events[2].Value1;  // packed field: copy before comparing
    EXPECT_EQ(taskCount, 3);

    // A finished set hands out nothing more.
    SDTaskEvent e;
    // Asked twice to show that the end state lasts and the final event is not handed out again.
    EXPECT_FALSE(m_Dl->PopEvent(&e));
    EXPECT_FALSE(m_Dl->PopEvent(&e));
}

TEST_F(DownloadTest, PolledDownloadResumesOnlyWithTheResumeFlag)
{
    std::string a = Publish("a.bin", 30000);
    for (bool resume : {true, false}) {
        // The server outlives both passes, so its record is emptied to let each pass count its own
        // single request.
        m_Server.ClearRequests();
        // The first pass leaves a finished file whose CRC matches; if it stayed, the second pass
        // would have nothing to fetch.
        std::remove((m_Out / "a.bin").c_str());
        WriteFile(m_Out / "a.bin.tmp", a.substr(0, 1000));
        SDTask task = Task("a.bin", Crc32(a), 30000);
        ASSERT_TRUE(m_Dl->UnblockDownload(&task, 1, resume, true));
        auto events = PollAll();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().Kind, SDTASK_EVENT_ALL_DONE) << LogText();
        EXPECT_EQ(ReadFile(m_Out / "a.bin"), a);
        auto reqs = m_Server.RequestsFor("/a.bin");
        ASSERT_EQ(reqs.size(), 1u);
        // The same 1000-byte leftover is present in both passes, so the flag alone decides between
        // continuing at offset 1000 and starting over.
        EXPECT_EQ(reqs[0].range, resume ? "bytes=1000-" : "") << resume;
    }
}

TEST_F(DownloadTest, PolledDownloadFinishesACompleteTemporaryFileWithoutARequest)
{
    std::string a = Publish("a.bin", 3000);
    WriteFile(m_Out / "a.bin.tmp", a);
    SDTask task = Task("a.bin", Crc32(a), 3000);
    ASSERT_TRUE(m_Dl->UnblockDownload(&task, 1, true, true));
    auto events = PollAll();
    // The file is completed during set-up, after the start event was queued, so newest first puts
    // it ahead of the start. No next event appears because no file is left to fetch.
    std::vector<int> expect = {SDTASK_EVENT_FILE_DONE, SDTASK_EVENT_START, SDTASK_EVENT_ALL_DONE};
    EXPECT_EQ(Kinds(events), expect);
    EXPECT_EQ(ReadFile(m_Out / "a.bin"), a);
    EXPECT_TRUE(m_Server.Requests().empty());
}

TEST_F(DownloadTest, PolledDownloadRetries503AndFails501)
{
    std::string a = Publish("a.bin", 3000);
    m_Server.SetStatus("/a.bin", 503, 1);
    SDTask task = Task("a.bin", 0, 0);
    ASSERT_TRUE(m_Dl->UnblockDownload(&task, 1, false, true));
    auto events = PollAll();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().Kind, SDTASK_EVENT_ALL_DONE) << LogText();
    EXPECT_EQ(ReadFile(m_Out / "a.bin"), a);
    // One request met the 503 and the retry fetched the file.
    EXPECT_EQ(m_Server.RequestsFor("/a.bin").size(), 2u);

    std::remove((m_Out / "a.bin").c_str());
    m_Server.SetStatus("/a.bin", 501);
    // The same downloader takes a new set once the previous one has finished.
    ASSERT_TRUE(m_Dl->UnblockDownload(&task, 1, false, true));
    events = PollAll();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().Kind, SDTASK_EVENT_FAILED);
    EXPECT_EQ(m_Dl->GetLastError(), 22);
    EXPECT_FALSE(FileExists(m_Out / "a.bin.tmp"));
    EXPECT_NE(LogText().find("  All failed!"), std::string::npos);
}

TEST_F(DownloadTest, PausedSetHandsOutNothingUntilResumed)
{
    std::string a = Publish("a.bin", 3000);
    SDTask task = Task("a.bin", 0, 0);
    ASSERT_TRUE(m_Dl->UnblockDownload(&task, 1, false, true));
    // Paused before any polling, so the set-up events have not been handed out yet; the poll below
    // must hold them back.
    ASSERT_TRUE(m_Dl->Pause());
    EXPECT_TRUE(m_Dl->IsPaused());
    // Pausing twice is refused rather than counted, so a single Resume is enough.
    EXPECT_FALSE(m_Dl->Pause());
    SDTaskEvent e;
    EXPECT_FALSE(m_Dl->PopEvent(&e));
    ASSERT_TRUE(m_Dl->Resume());
    EXPECT_FALSE(m_Dl->Resume());
    auto events = PollAll();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().Kind, SDTASK_EVENT_ALL_DONE);
    EXPECT_EQ(ReadFile(m_Out / "a.bin"), a);
}

TEST_F(DownloadTest, CancelDeletesTheTemporaryFilesAndCloseKeepsThem)
{
    Publish("a.bin", 3000);
    SDTask task = Task("a.bin", 0, 0);
    ASSERT_TRUE(m_Dl->UnblockDownload(&task, 1, false, true));
    // The temporary file exists as soon as the call returns, before the first poll.
    EXPECT_TRUE(FileExists(m_Out / "a.bin.tmp"));
    EXPECT_TRUE(m_Dl->Close());
    // Keeping the file after Close leaves its bytes for a later run with the resume flag.
    EXPECT_TRUE(FileExists(m_Out / "a.bin.tmp"));
    ASSERT_TRUE(m_Dl->UnblockDownload(&task, 1, false, true));
    // Success is 0 here, whereas Close returns true.
    EXPECT_EQ(m_Dl->Cancel(), 0);
    EXPECT_FALSE(FileExists(m_Out / "a.bin.tmp"));
}

TEST_F(DownloadTest, PolledCrcMismatchWithoutRetriesFailsAndDeletesTheDownload)
{
    std::string a = Publish("a.bin", 3000);
    // In a polled set a CRC mismatch counts against the same retry limit as the transfer, so with
    // none left the first bad download fails the set. It is set before the set starts.
    m_Dl->SetRetryAndTimeout(-1, 0);  // no retries left for the transfer
    SDTask task = Task("a.bin", Crc32(a) ^ 1u, 3000);
    ASSERT_TRUE(m_Dl->UnblockDownload(&task, 1, false, true));
    auto events = PollAll();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().Kind, SDTASK_EVENT_FAILED);
    EXPECT_FALSE(FileExists(m_Out / "a.bin"));
    EXPECT_FALSE(FileExists(m_Out / "a.bin.tmp"));
    EXPECT_NE(LogText().find("Get the limit of try times, when check crc in one task complete!"), std::string::npos);
    SDTaskEvent e;
    // A failed set falls silent just like a finished one.
    EXPECT_FALSE(m_Dl->PopEvent(&e));
}

TEST_F(DownloadTest, PolledDownloadWithoutTasksFails)
{
    // An empty set is refused at the call itself, so there are no events to poll and the error can
    // be read at once.
    EXPECT_FALSE(m_Dl->UnblockDownload(nullptr, 0, false, true));
    EXPECT_EQ(m_Dl->GetLastError(), 1);
    EXPECT_NE(LogText().find("No task in the process of the unblock download!"), std::string::npos);
}

TEST_F(DownloadTest, SettingsNeedARunningSet)
{
    EXPECT_FALSE(m_Dl->SetSpeedLimit(100));
    // Both -1 and 2 are refused, so it is the lack of a running set that matters here and not the
    // value.
    EXPECT_FALSE(m_Dl->SetMaxConnections(-1));
    EXPECT_FALSE(m_Dl->SetMaxConnections(2));
    EXPECT_FALSE(m_Dl->Pause());
    EXPECT_FALSE(m_Dl->Resume());
    // The exception: retry settings are accepted with no set running, and 0 means success.
    EXPECT_EQ(m_Dl->SetRetryAndTimeout(3, 5), 0);
    EXPECT_EQ(m_Dl->GetSpeed(), 0.0);
}

}  // namespace
