// The numbered-family presence check: it must never miss a file the file layer's own check finds,
// on disk, in the update store or in a pak.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "file/file_probe.h"
#include "file/pak_manager.h"
#include "file/sfile.h"
#include "tests/file/pak_fixture.h"
#include "tests/file/zip_writer.h"
#include "tests/support/temp_dir.h"

namespace {

struct FileProbeCase {
    const char* path;
    bool exists;
};

struct FileProbe : znvtest::PakRootTest {
    // Files on disk: a numbered family with gaps, a folder with a file's name, a file at the top.
    void WriteDisk()
    {
        znvtest::WriteFile("fam/1.txt", "a");
        znvtest::WriteFile("fam/7.txt", "b");
        znvtest::WriteFile("fam/4999.txt", "c");
        znvtest::WriteFile("fam/9.txt/inner", "d");
        znvtest::WriteFile("top.txt", "e");
        // A name longer than a short text's inline room, and a folder whose name begins as another's.
        znvtest::WriteFile("fam/a_long_numbered_name_17_res.txt", "f");
        znvtest::WriteFile("famous/1.txt", "g");
    }
    // For every case, the probe agrees with the file layer, asked in that order.
    static void ExpectAgreement(const std::vector<FileProbeCase>& cases)
    {
        SFileProbe probe;
        for (const FileProbeCase& c : cases) {
            EXPECT_EQ(SPakfileMgr::IsFileExist(c.path), c.exists) << c.path;
            EXPECT_EQ(probe.MayExist(c.path), c.exists) << c.path;
        }
    }
};

const std::vector<FileProbeCase> kDiskCases = {
    {"fam/1.txt", true},         {"./fam/7.txt", true},   {"fam\\4999.txt", true}, {"fam/2.txt", false},
    {"fam/9.txt", true},         {"fam/49.txt", false},   {"top.txt", true},       {"./top.txt", true},
    {"none/1.txt", false},       {"fam/", true},          {"fam/.", true},         {"", false},
    {"fam/9.txt/inner", true},   {"fam/9.txt/x", false},
    {"famous/1.txt", true},      {"famous/7.txt", false}, {"fam/7.txt", true},     {"famous/4999.txt", false},
    {"fam/a_long_numbered_name_17_res.txt", true},        {"fam/a_long_numbered_name_18_res.txt", false},
    {"famous/a_long_numbered_name_17_res.txt", false},
};

TEST_F(FileProbe, AgreesWithTheFileLayerOnDisk)
{
    WriteDisk();
    ExpectAgreement(kDiskCases);
}

TEST_F(FileProbe, AgreesWithTheFileLayerOverStoreAndPaks)
{
    WriteDisk();
    znvtest::WriteFile("paks/common.spk", znvtest::BuildZip({{"fam/3.txt", "p", 0}, {"other/5.txt", "q", 0}}));
    char store[300];
    ASSERT_TRUE(SMakeStoreFileName("./fam/11.txt", store, sizeof(store)));
    znvtest::WriteFile(store, "s");
    ASSERT_TRUE(SMakeStoreFileName("./gone/12.txt", store, sizeof(store)));
    znvtest::WriteFile(store, "s");
    ASSERT_NO_FATAL_FAILURE(Start("[PakDir]\npaks\n[PakUpdateNamePerfix]\npatch\n[AutoDownload]\n\n[AutoDownloadDir]\n\n"
                                  "[Paks]\ncommon.spk\n[Local]\n0\n"));
    std::vector<FileProbeCase> cases = kDiskCases;
    cases.insert(cases.end(), {{"fam/3.txt", true},
                               {"other/5.txt", true},
                               {"other/6.txt", false},
                               {"./fam/11.txt", true},
                               {"./gone/12.txt", true},
                               {"./gone/13.txt", false}});
    ExpectAgreement(cases);
}

// A link to nothing is listed but not there: the probe may say yes, the caller's own check says no.
TEST_F(FileProbe, DanglingLinkIsLeftToTheCallersCheck)
{
    WriteDisk();
    ASSERT_EQ(symlink("nowhere.txt", "fam/5.txt"), 0);
    SFileProbe probe;
    EXPECT_TRUE(probe.MayExist("fam/5.txt"));
    EXPECT_FALSE(SPakfileMgr::IsFileExist("fam/5.txt"));
    EXPECT_FALSE(probe.MayExist("fam/6.txt"));
}

}  // namespace
