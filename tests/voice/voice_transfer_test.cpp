// Transfers against the loopback voice service: the upload's multipart bytes and outcomes, the
// download into the clip's folder and its failures, refused ids, clearing, the default address.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "platform/audio_queue.h"
#include "platform/run_loop.h"
#include "tests/support/temp_dir.h"
#include "tests/voice/voice_test_util.h"
#include "tools/voice-server/voice_server.h"
#include "voice/speex_util.h"

namespace {

// Receives outcomes from a DownLoading object used without the facade. Its list has no lock,
// unlike Reports, so it is read after isDone turns true.
struct DownloadOutcome : DownLoadingDelegate {
    std::vector<std::string> lines;
    void downLoadingSuccess(const std::string& path, const std::string& id) override { lines.push_back("ok:" + path + ":" + id); }
    void downLoadingFail(const std::string& code, const std::string& id) override { lines.push_back("fail:" + code + ":" + id); }
};

// This fixture runs on real time against a server on the loopback address, with each test getting
// its own folders and an empty report list.
class VoiceTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FileHelper::sharedInstance().SetFolders(m_Dir / "Documents", m_Dir / "tmp");
        ASSERT_TRUE(m_Server.Start());
        m_Sdk.init("g", "u", m_Server.BaseUrl());
        m_Sdk.setDelegate(&m_Reports);
    }
    // Idle comes first, because a running transfer could still report to m_Reports or start a
    // playback, which stopPlay then ends before the delegate is detached.
    void TearDown() override
    {
        EXPECT_TRUE(m_Sdk.WaitIdle(20000));
        m_Sdk.stopPlay();
        m_Sdk.setDelegate(nullptr);
        m_Server.Stop();
    }
    // Playback reports need the main loop to run, so this pumps it. Upload reports arrive without
    // it, and those tests use Reports::WaitFor instead.
    bool RunUntilReports(size_t count)
    {
        return m_Loop.RunUntil([&] { return m_Reports.Lines().size() >= count; }, 15000);
    }

    znvtest::TempDir m_Dir;
    plat::RunLoop& m_Loop = plat::RunLoop::Main();
    SpeexUtil& m_Sdk = SpeexUtil::defaultSpeexSDK();
    voicetest::Reports m_Reports;
    znvtools::LocalVoiceServer m_Server;
};

TEST_F(VoiceTransferTest, UploadSendsTheMultipartForm)
{
    // The explicit length keeps the zero byte in the clip. It shows that the upload treats the
    // data as bytes and not as a C string, which would end after "AB".
    znvtest::WriteFile(m_Dir / "tmp/voice/c1", std::string("AB\0C", 4));
    EXPECT_TRUE(m_Sdk.uploadRecord("2", "c1"));
    ASSERT_TRUE(m_Reports.WaitFor(1));
    EXPECT_EQ(m_Reports.Lines()[0], "rec:1:0:c1");
    std::vector<znvtools::HttpRequestRecord> requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    // The body is compared byte for byte: the id as one field, the clip as the second, each part
    // opened by the boundary line, and the closing boundary with two trailing dashes and no line
    // break.
    EXPECT_EQ(requests[0].body, std::string("--AaB03x\r\n"
                                            "Content-Disposition: form-data; name=\"name\"\r\n\r\n"
                                            "c1\r\n"
                                            "--AaB03x\r\n"
                                            "Content-Disposition: form-data; name=\"file\"; filename=\"c1\"\r\n"
                                            "Content-Type: application/octet-stream\r\n\r\n") +
                                    std::string("AB\0C", 4) + "\r\n--AaB03x--");
    std::string stored;
    ASSERT_TRUE(m_Server.Get("c1", &stored));
    EXPECT_EQ(stored, std::string("AB\0C", 4));
}

TEST_F(VoiceTransferTest, UploadOutcomes)
{
    znvtest::WriteFile(m_Dir / "Documents/voice/c2", "clip");
    // An error answer means the clip was not kept: reported as a failure.
    m_Server.SetUploadStatus(500);
    // True means that the upload was started, not that it succeeded. The outcome comes later as a
    // report, here code 0.
    EXPECT_TRUE(m_Sdk.uploadRecord("1", "c2"));
    ASSERT_TRUE(m_Reports.WaitFor(1));
    EXPECT_EQ(m_Reports.Lines()[0], "rec:0:0:c2");
    // A missing clip is reported at once.
    EXPECT_FALSE(m_Sdk.uploadRecord("2", "c2"));
    // The clip lies in the Documents folder of type 1, so type 2 does not find it. The report is
    // already there when the call returns, so no wait is needed.
    EXPECT_EQ(m_Reports.Lines()[1], "rec:0:0:c2");
    // A service that hangs up, then one that is not there.
    m_Server.SetUploadStatus(200);
    // The status is back at 200, so the broken connection alone must cause the failure.
    m_Server.SetClose(true);
    EXPECT_TRUE(m_Sdk.uploadRecord("1", "c2"));
    ASSERT_TRUE(m_Reports.WaitFor(3));
    EXPECT_EQ(m_Reports.Lines()[2], "rec:0:0:c2");
    m_Server.Stop();
    EXPECT_TRUE(m_Sdk.uploadRecord("1", "c2"));
    ASSERT_TRUE(m_Reports.WaitFor(4));
    EXPECT_EQ(m_Reports.Lines()[3], "rec:0:0:c2");
}

TEST_F(VoiceTransferTest, PlayDownloadsIntoTheTemporaryFolderThenPlays)
{
    std::string clip;
    {
        // The clip is made in a folder of its own, so the facade finds no local v9 and has to
        // download it.
        znvtest::TempDir other;
        voicetest::WriteClip(other / "c", voicetest::Tone(0.5));
        clip = znvtest::ReadFile(other / "c");
    }
    m_Server.Put("v9", clip);
    // This fixture's SetUp does not empty the recorder, and the sample count below must cover this
    // clip alone.
    plat::TakeRecordedOutput();
    m_Sdk.startPlay("2", "v9");
    ASSERT_TRUE(RunUntilReports(2));
    m_Loop.RunFor(50);
    EXPECT_EQ(m_Reports.Lines(), (std::vector<std::string>{"playstart:v9", "playfinish:v9"}));
    EXPECT_EQ(znvtest::ReadFile(m_Dir / "tmp/voice/v9"), clip);
    // Half a second at 8000 samples per second: 25 whole frames of 160, so no padding.
    EXPECT_EQ(plat::TakeRecordedOutput().size(), 4000u);
    ASSERT_EQ(m_Server.Requests().size(), 1u);
    EXPECT_EQ(m_Server.Requests()[0].query, "act=sendVoice&file=v9");
}

TEST_F(VoiceTransferTest, FailedDownloadsStoreNothingAndFinishOnce)
{
    // The first name is never put on the server. The second exists but is answered with status
    // 500, and for the third the connection is closed without an answer.
    struct Case {
        const char* name;
        int status;
        bool close;
    } cases[] = {{"missing", 0, false}, {"err500", 500, false}, {"hangup", 0, true}};
    size_t expect = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.status) {
            m_Server.Put(c.name, "not a clip");
            m_Server.SetDownloadStatus(c.status);
        }
        m_Server.SetClose(c.close);
        m_Sdk.startPlay("2", c.name);
        // The reports add up over the cases, one line each: a failed download gives a finish
        // without a playstart before it.
        expect += 1;
        ASSERT_TRUE(RunUntilReports(expect));
        m_Loop.RunFor(50);
        EXPECT_EQ(m_Reports.Lines().back(), std::string("playfinish:") + c.name);
        EXPECT_EQ(m_Reports.Lines().size(), expect);
        // An error answer must not be saved as a clip, or the next play of this id would take that
        // file for the stored one and never download again.
        EXPECT_FALSE(znvtest::FileExists(m_Dir / "tmp/voice/" + c.name));
    }
}

TEST_F(VoiceTransferTest, DownloadReplacesAnOlderFile)
{
    m_Server.Put("v1", "new clip");
    // The old text is longer than the new one, so writing over it without truncating would leave "
    // that is longer" behind.
    znvtest::WriteFile(m_Dir / "tmp/voice/v1", "old clip that is longer");
    DownloadOutcome outcome;
    // Uses the downloader directly, because startPlay would play the file that is already there.
    // It is declared after its delegate and so destroyed before it.
    DownLoading download(&outcome);
    ASSERT_TRUE(download.download("2", m_Server.BaseUrl(), "v1"));
    ASSERT_TRUE(m_Loop.RunUntil([&] { return download.isDone(); }, 15000));
    EXPECT_EQ(outcome.lines, (std::vector<std::string>{"ok:" + (m_Dir / "tmp/voice/v1") + ":v1"}));
    EXPECT_EQ(znvtest::ReadFile(m_Dir / "tmp/voice/v1"), "new clip");
}

TEST_F(VoiceTransferTest, UnsafeIdsAreRefusedBeforeAnyFileUrlOrReport)
{
    // This is the file that "../x" would reach from tmp/voice, so its survival shows that
    // clearRecord did not follow the path.
    znvtest::WriteFile(m_Dir / "tmp/x", "keep");
    for (const char* id : {"../x", "a'b", "a\"b", "", "a/b", "..", "a b", "a)b"}) {
        SCOPED_TRACE(id);
        m_Sdk.startPlay("2", id);
        EXPECT_FALSE(m_Sdk.uploadRecord("2", id));
        // clearRecord takes the id first and the type second, the reverse of startPlay and
        // uploadRecord.
        m_Sdk.clearRecord(id, "2");
        EXPECT_FALSE(SIsValidVoiceId(id));
    }
    m_Loop.RunFor(50);
    EXPECT_TRUE(m_Reports.Lines().empty());
    EXPECT_TRUE(m_Server.Requests().empty());
    EXPECT_FALSE(znvtest::FileExists(m_Dir / "tmp/voice"));
    EXPECT_EQ(znvtest::ReadFile(m_Dir / "tmp/x"), "keep");
    // Dots, dashes and underscores are allowed inside an id, although ".." as a whole is refused
    // above.
    EXPECT_TRUE(SIsValidVoiceId("g_u.1-2"));
}

TEST_F(VoiceTransferTest, ClearRecordIgnoresTheTypeAndClearAllRemovesBothFolders)
{
    znvtest::WriteFile(m_Dir / "tmp/voice/a", "1");
    znvtest::WriteFile(m_Dir / "Documents/voice/a", "2");
    znvtest::WriteFile(m_Dir / "Documents/voice/b", "3");
    // Type 7 names neither folder, yet both copies of the clip go. Clip b stays, so the id still
    // limits what is removed.
    m_Sdk.clearRecord("a", "7");
    EXPECT_FALSE(znvtest::FileExists(m_Dir / "tmp/voice/a"));
    EXPECT_FALSE(znvtest::FileExists(m_Dir / "Documents/voice/a"));
    EXPECT_TRUE(znvtest::FileExists(m_Dir / "Documents/voice/b"));
    m_Sdk.clearAll();
    EXPECT_FALSE(znvtest::FileExists(m_Dir / "Documents/voice"));
    EXPECT_FALSE(znvtest::FileExists(m_Dir / "tmp/voice"));
}

TEST_F(VoiceTransferTest, RemovingAPathTakesFilesFoldersAndLinksButNeverALinksTarget)
{
    znvtest::WriteFile(m_Dir / "kept/clip", "keep");
    znvtest::WriteFile(m_Dir / "gone/file", "1");
    znvtest::WriteFile(m_Dir / "gone/tree/a/b", "2");
    // The link points to a folder with a file in it. A recursive removal that followed links would
    // delete kept/clip, which is checked after the cases.
    ASSERT_EQ(symlink((m_Dir / "kept").c_str(), (m_Dir / "gone/link").c_str()), 0);
    struct Case {
        const char* path;
        bool removed;
    } const cases[] = {
        {"gone/file", true},
        {"gone/link", true},
        {"gone/tree", true},
        {"gone/missing", false},
    };
    FileHelper& files = FileHelper::sharedInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The result tells whether something was removed, so a missing path gives false even
        // though it is absent afterwards, as wanted.
        EXPECT_EQ(files.removeItemAtPath(m_Dir / c.path), c.removed);
        EXPECT_FALSE(files.isExistPath(m_Dir / c.path));
    }
    EXPECT_EQ(znvtest::ReadFile(m_Dir / "kept/clip"), "keep");
    EXPECT_TRUE(files.removeItemAtPath(m_Dir / "gone"));
    EXPECT_FALSE(znvtest::FileExists(m_Dir / "gone"));
}

TEST_F(VoiceTransferTest, EmptyUrlUsesTheConfiguredDefaultAddress)
{
    // The settings are read once per process, so the check runs in a fresh process (the
    // "threadsafe" style re-runs this test there) where the variable is set before that read.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child repeats SetUp, so it has its own server and folders. Failed expectations there
    // would not reach the parent, so the checks are folded into one exit code. The && chain reads
    // Lines()[0] only once a report has arrived.
    EXPECT_EXIT(
        {
            setenv("ZNV_VOICE_SERVER_URL", m_Server.BaseUrl().c_str(), 1);
            m_Sdk.init("g", "u", "");
            znvtest::WriteFile(m_Dir / "tmp/voice/d1", "clip");
            const bool sent = m_Sdk.uploadRecord("2", "d1") && m_Reports.WaitFor(1) &&
                              m_Reports.Lines()[0] == "rec:1:0:d1" && m_Server.Requests().size() == 1u;
            // The child joins its transfer threads, then ends without the parent's teardown.
            const bool idle = m_Sdk.WaitIdle(20000);
            m_Server.Stop();
            _exit(sent && idle ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
