// Pak test helpers: a data root (a temporary folder made the working folder, with the pak manager
// started from a written pak list and published for the test's duration) and reading one pak entry.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "file/pak_manager.h"
#include "file/zip_pak.h"
#include "tests/support/temp_dir.h"

namespace znvtest {

// The text of one entry of the pak at path; "<no pak>" or "<none>" when the pak or the entry is missing.
inline std::string PakEntryText(const std::string& pak, const char* name)
{
    SZipArchive* a = SZipArchive::Open(pak.c_str());
    if (a == nullptr)
        return "<no pak>";
    std::string out = "<none>";
    if (SZipEntryFile* e = a->OpenEntry(name)) {
        out.clear();
        char buf[256];
        int n;
        while ((n = e->Read(buf, sizeof(buf))) > 0)
            out.append(buf, static_cast<size_t>(n));
        SZipEntryFile::Close(e);
    }
    SZipArchive::Close(a);
    return out;
}

struct PakRootTest : ::testing::Test {
    TempDir dir;
    char oldCwd[PATH_MAX] = {};
    SPakfileMgr* mgr = nullptr;

    void SetUp() override
    {
        ASSERT_NE(getcwd(oldCwd, sizeof(oldCwd)), nullptr);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
    }
    void TearDown() override
    {
        SSetPakfileMgr(nullptr);
        delete mgr;
        EXPECT_EQ(chdir(oldCwd), 0);
    }
    // Writes the list as "paklist.txt" and starts the manager over it.
    void Start(const std::string& list)
    {
        WriteFile("paklist.txt", list);
        mgr = new SPakfileMgr();
        ASSERT_TRUE(mgr->Init("./paklist.txt", 0));
        SSetPakfileMgr(mgr);
    }
};

}  // namespace znvtest
