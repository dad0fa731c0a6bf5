// A data root for the pak tests: a temporary folder made the working folder, with the pak manager
// started from a written pak list and published for the test's duration.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "file/pak_manager.h"
#include "tests/support/temp_dir.h"

namespace znvtest {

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
