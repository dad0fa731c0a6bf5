// Every reader of outside paths gives one answer per path: 7z extraction, the pak list, the
// update list and the auto-updater's configuration refuse the same absolute, "..", backslash,
// link and empty paths.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "base/sevenzip.h"
#include "shell/gameios/auto_updater.h"
#include "shell/gameios/download_service.h"
#include "shell/gameios/update_list.h"
#include "file/ini_file.h"
#include "system/filesys.h"
#include "tests/file/pak_fixture.h"
#include "tests/file/zip_writer.h"
#include "tests/support/seven_zip.h"
#include "tools/local-http-server/local_http_server.h"

namespace {

using znvtest::BuildZip;
using znvtest::WriteFile;

// Feeds one set of relative paths to several readers and demands the same verdict from each. SetUp
// lays out real files below the bases the readers use, and each Accepts helper wraps a path in the
// input its reader expects, then turns the outcome into a bool. The test compares those bools with
// SIsSafeRelativePath. The helpers share the working folder and the local server, so SetUp has to
// finish before any of them is called.
struct ReaderTest : znvtest::PakRootTest {
    void SetUp() override
    {
        znvtest::PakRootTest::SetUp();
        // Every path below points at a file that exists, so a refusal is the check's doing.
        const std::string pak = BuildZip({{"k.txt", "inside", 0}});
        for (const char* folder : {"outside", "paks/sub", "out/sub", "sub"})
            WriteFile(std::string(folder) + "/x.spk", pak);
        for (const char* folder : {"paks", "out", "."}) {
            // On a POSIX file system a backslash is an ordinary name character, so this creates
            // one file called "sub\x.spk" in the base folder, not a file inside sub. The link made
            // next leads out of the base to a folder that does hold x.spk.
            WriteFile(std::string(folder) + "/sub\\x.spk", pak);
            ASSERT_EQ(0, symlink((dir.path() + "/outside").c_str(), (std::string(folder) + "/link").c_str()));
        }
        WriteFile("www/.keep", "");
        server = std::make_unique<znvtools::LocalHttpServer>(dir.path() + "/www");
        ASSERT_TRUE(server->Start());
        ASSERT_TRUE(SDownloadGlobalInit());
    }
    void TearDown() override
    {
        server.reset();
        SDownloadGlobalCleanup();
        znvtest::PakRootTest::TearDown();
    }

    // The configuration's update folder; the missing version file then ends the start early.
    bool AutoUpdaterAccepts(const std::string& folder)
    {
        // Nothing is written under the name missing.ini, so the start fails for good and bad
        // folders alike and its result says nothing. The verdict is read from the download folder
        // instead: "sub/x.spk" must turn into "sub/x.spk/Tmp".
        WriteFile("www/update.cfg", "[UpdateCfg]\r\nUpdateDirName=" + folder +
                                        "\r\nVersionFileName=missing.ini\r\nPakListFileName=paklist.txt\r\n"
                                        "OutInnerListURL=http://127.0.0.1:1/l\r\nOutPakFileURL=a\r\nInPakFileURL=b\r\n");
        SAutoUpdater* up = SAutoUpdater::New();
        if (!up || !up->Init())
            return false;
        up->StartUpdateByCfg(server->Url("/update.cfg").c_str());
        // Only an accepted configuration becomes the updater's folders.
        const bool accepted = up->GetAppInfo().m_DownloadDir == folder + "/Tmp";
        up->Release();
        return accepted;
    }

    bool PakAccepts(const std::string& name)
    {
        // The list names a single pak, so a size of 1 means it was mounted and 0 that it was
        // refused.
        Start("[PakDir]\npaks\n[PakUpdateNamePerfix]\npatch\n[AutoDownload]\n\n[AutoDownloadDir]\n\n[Paks]\n" + name +
              "\n\n[Local]\n0\n");
        const bool accepted = mgr->Paks().size() == 1;
        // The global pointer is cleared before the manager is deleted, and the member after it, so
        // neither is left pointing at a dead object for the next call.
        SSetPakfileMgr(nullptr);
        delete mgr;
        mgr = nullptr;
        return accepted;
    }

    static bool SevenZipAccepts(const std::string& name)
    {
        // The content "new" differs from the pak bytes written in SetUp, which lets the end of the
        // test tell an extracted file from one that was already there.
        znvtest::Write7z("archive.7z", {{name, "new"}});
        return SExtract7zFiles("archive.7z", nullptr, 1, "out/");
    }

    static bool UpdateListAccepts(const std::string& dest)
    {
        SUpdateAppInfo info;
        info.m_DownloadDir = "up/Tmp";
        info.m_OuterBaseUrl = "http://h/base";
        // PathLocal is the one value that varies. The other keys stay valid, so a false result
        // comes from the destination.
        const std::string entry = "[E]\r\nName=x.spk\r\nSize=10\r\nPathURL=/f/x.spk\r\nPathLocal=" + dest +
                                  "\r\nIsCompressed=0\r\nCRCBeforeDecomp=0\r\nCRCAfterDecomp=0\r\nCompareType=0\r\n"
                                  "FileVersion=1.0.0.0\r\nUpdateMethod=0\r\nIsUpdateSelf=0\r\nUpdateWeight=1\r\n"
                                  "FileAttribute=0\r\n";
        SIniCtrl ini;
        ini.Parse(entry.c_str());
        SUpdateFileInfo f;
        return SReadUpdateFileInfo(ini, "E", 0, info, &f);
    }

    std::unique_ptr<znvtools::LocalHttpServer> server;
};

TEST_F(ReaderTest, EveryReaderGivesTheSameAnswer)
{
    struct Case {
        const char* what;
        std::string path;
        bool safe;
    };
    const Case cases[] = {
        {"plain", "sub/x.spk", true},
        {"absolute", dir.path() + "/outside/x.spk", false},
        {"dot-dot", "../outside/x.spk", false},
        {"backslash", "sub\\x.spk", false},
        {"link", "link/x.spk", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.safe, SIsSafeRelativePath(c.path, ".")) << c.what;
        EXPECT_EQ(c.safe, PakAccepts(c.path)) << c.what;
        EXPECT_EQ(c.safe, UpdateListAccepts(c.path)) << c.what;
        EXPECT_EQ(c.safe, AutoUpdaterAccepts(c.path)) << c.what;
        if (!c.path.empty()) {  // an archive entry always has a name
            EXPECT_EQ(c.safe, SevenZipAccepts(c.path)) << c.what;
        }
    }
    // Extraction overwrote the existing file for the accepted path, while the file that the "..",
    // absolute and link paths lead to kept its old content.
    EXPECT_EQ("new", znvtest::ReadFile("out/sub/x.spk"));
    EXPECT_NE("new", znvtest::ReadFile("outside/x.spk"));
}

}  // namespace
