// Client report tests: the report name, the archive of the log and the dump folder, the PUT and what stays on disk.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "base/crc32.h"
#include "shell/gameios/client_report.h"
#include "system/filesys.h"
#include "tests/shell/gameios/launcher_test_util.h"
#include "tests/support/temp_dir.h"
#include "tools/local-http-server/local_http_server.h"

namespace {

using znvtest::FileExists;
using znvtest::ReadFile;
using znvtest::WriteFile;

std::map<std::string, std::string> ReadZipBytes(const std::string& bytes, const std::string& scratch)
{
    WriteFile(scratch, bytes);
    return launcher_test::ReadZip(scratch);
}

const char kUdid[] = "0A1B2C3D-TEST-UDID";

class ClientReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Server.Start(0));
        WriteFile(Data("gameclient.log"), "Connected:1\nIsConnecting:0\n");
        WriteFile(Data("dmp/a.dmpios.zip"), "crash archive");
        WriteFile(Data("dmp/b.dmp"), "MDMP");
        WriteFile(Data("version.ini"),
                  "[Version]\r\nMajorVersion=1\r\nMinorVersion=2\r\nRevisionVersion=3\r\nBuildVersion=4\r\n");
    }
    void SetDumpUrl(const std::string& url) { WriteFile(Data("gamesettings.ini"), "[Game]\r\nDumpURL=" + url + "\r\n"); }
    std::string Data(const std::string& name) const { return m_Tmp / ("data/" + name); }
    // Every file left in the dump folder.
    int DumpFiles() const
    {
        int n = 0;
        SForEachEntry(
            Data("dmp").c_str(), [](const char*, void* user) { ++*static_cast<int*>(user); }, &n);
        return n;
    }

    znvtest::TempDir m_Tmp;
    znvtools::LocalHttpServer m_Server{m_Tmp / "www"};
};

TEST(ReportName, VersionCrcAndGuid)
{
    znvtest::TempDir tmp;
    const std::string crc = std::to_string(SToCrc32(kUdid, int(strlen(kUdid))));
    const std::string noVersion = SMakeReportName(tmp.path().c_str(), kUdid);
    EXPECT_TRUE(std::regex_match(noVersion, std::regex("0_0_0_0_" + crc + "_[0-9A-F]{32}\\.report_ios"))) << noVersion;
    WriteFile(tmp / "version.ini",
              "[Version]\r\nMajorVersion=1\r\nMinorVersion=2\r\nRevisionVersion=3\r\nBuildVersion=4\r\n");
    const std::string a = SMakeReportName(tmp.path().c_str(), kUdid);
    EXPECT_TRUE(std::regex_match(a, std::regex("1_2_3_4_" + crc + "_[0-9A-F]{32}\\.report_ios"))) << a;
    EXPECT_NE(a, SMakeReportName(tmp.path().c_str(), kUdid));  // a new GUID every time
}

// The archive holds the log under the report name and every dump file; it is PUT and then deleted.
TEST_F(ClientReport, ZipOfLogAndDumpsIsPutToDumpUrl)
{
    // One trailing slash is cut: both give the same address.
    const struct {
        const char* dumpUrl;
        const char* folder;
    } cases[] = {{"/reports", "/reports/"}, {"/reports/", "/reports/"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dumpUrl);
        m_Server.ClearRequests();
        SetDumpUrl(m_Server.Url(c.dumpUrl));
        EXPECT_EQ(SClientReportUploadIn(Data("").c_str(), kUdid), SREPORT_SENT);
        const auto reqs = m_Server.Requests();
        ASSERT_EQ(reqs.size(), 1u);
        EXPECT_EQ(reqs[0].method, "PUT");
        const std::string folder = c.folder;
        ASSERT_EQ(reqs[0].path.compare(0, folder.size(), folder), 0) << reqs[0].path;
        const std::string file = reqs[0].path.substr(folder.size());
        ASSERT_TRUE(std::regex_match(file, std::regex("1_2_3_4_[0-9]+_[0-9A-F]{32}\\.report_ios\\.zip"))) << file;
        const std::string name = file.substr(0, file.size() - 4);
        auto entries = ReadZipBytes(reqs[0].body, m_Tmp / "got.zip");
        EXPECT_EQ(entries.size(), 3u);
        EXPECT_EQ(entries[name + ".log"], "Connected:1\nIsConnecting:0\n");
        EXPECT_EQ(entries["a.dmpios.zip"], "crash archive");
        EXPECT_EQ(entries["b.dmp"], "MDMP");
        // The archive is gone; the dumps stay for the launcher's own upload.
        EXPECT_EQ(DumpFiles(), 2);
    }
}

TEST_F(ClientReport, WithoutDumpUrlTheArchiveWaitsInTheDumpFolder)
{
    SetDumpUrl("");
    EXPECT_EQ(SClientReportUploadIn(Data("").c_str(), kUdid), SREPORT_KEPT);
    EXPECT_TRUE(m_Server.Requests().empty());
    EXPECT_EQ(DumpFiles(), 3);
    // Not a web address: nothing is sent either.
    SetDumpUrl("file:///tmp");
    EXPECT_EQ(SClientReportUploadIn(Data("").c_str(), kUdid), SREPORT_KEPT);
    EXPECT_EQ(DumpFiles(), 4);
}

TEST_F(ClientReport, NoAnswerStillDeletesTheArchive)
{
    SetDumpUrl(m_Server.Url("/reports"));
    m_Server.Stop();
    EXPECT_EQ(SClientReportUploadIn(Data("").c_str(), kUdid), SREPORT_FAILED);
    EXPECT_EQ(DumpFiles(), 2);
}

TEST_F(ClientReport, WithoutLogNothingIsMade)
{
    SDeletePath(Data("gameclient.log").c_str());
    SetDumpUrl(m_Server.Url("/reports"));
    EXPECT_EQ(SClientReportUploadIn(Data("").c_str(), kUdid), SREPORT_NOT_MADE);
    EXPECT_EQ(DumpFiles(), 2);  // no half-made archive left behind
    EXPECT_TRUE(m_Server.Requests().empty());
}

// The hook does nothing until the delegate's facts are known.
TEST_F(ClientReport, HookUsesTheDelegateFacts)
{
    SetDumpUrl(m_Server.Url("/reports"));
    SClientReportUpload();
    EXPECT_TRUE(m_Server.Requests().empty());
    SSetClientReportFacts(Data("").c_str(), kUdid);
    SClientReportUpload();
    EXPECT_EQ(m_Server.Requests().size(), 1u);
    SSetClientReportFacts(nullptr, nullptr);
}

}  // namespace
