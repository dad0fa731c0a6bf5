// Tests of the machine facts, the error code and the diagnostic output.
#include "system/sysinfo.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <string.h>
#include <sys/utsname.h>
#include <time.h>

namespace {

// Compares the reported machine facts, error code and debug output with what uname, time, errno
// and the captured stderr say.
TEST(SysInfo, MachineNameFitsOnlyWithItsTerminator) {
    utsname u;
    ASSERT_EQ(uname(&u), 0);
    uint32_t need = static_cast<uint32_t>(strlen(u.machine)) + 1;
    char buf[128];
    // The terminator counts: a name such as "x86_64" needs 7 bytes, so 6 are refused.
    EXPECT_FALSE(SGetMachineName(buf, need - 1));
    ASSERT_TRUE(SGetMachineName(buf, need));
    EXPECT_STREQ(buf, u.machine);
    EXPECT_FALSE(SGetMachineName(nullptr, 64));
}

TEST(SysInfo, FactsAreGatheredOnce) {
    EXPECT_GE(SGetCpuCount(), 1);
    EXPECT_GT(SGetPhysMem(), 0);
    SSysInfo a, b;
    EXPECT_TRUE(SGetSysInfo(&a));
    EXPECT_TRUE(SGetSysInfo(&b));
    // memcmp also covers padding, and both structs start uninitialised, so the call has to fill
    // every byte the same way each time.
    EXPECT_EQ(memcmp(&a, &b, sizeof(a)), 0);
    EXPECT_EQ(a.CpuCount, SGetCpuCount());
    EXPECT_EQ(a.PhysMem, SGetPhysMem());
    EXPECT_LT(strlen(a.MachineName), sizeof(a.MachineName));
}

TEST(SysInfo, AdapterFactsAreNeverValid) {
    SSysInit();
    SAdapterInfo info;
    // The filler makes sure that the values checked below were written by the call.
    memset(&info, 0xAB, sizeof(info));
    uint32_t now = static_cast<uint32_t>(time(nullptr));
    SGetAdapterInfo(&info);
    EXPECT_EQ(info.Valid, 0);
    EXPECT_GE(info.TimeStamp, now);
    // Leaves room for the clock to tick between the two readings.
    EXPECT_LE(info.TimeStamp, now + 2);
    SProcessInfo p;
    memset(&p, 0xAB, sizeof(p));
    SGetProcessInfo(&p);
    for (uint32_t r : p.Reserved) EXPECT_EQ(r, 0u);
}

TEST(SysInfo, LastErrorAndDebugPrint) {
    errno = ENOENT;
    EXPECT_EQ(SGetLastError(), ENOENT);
    testing::internal::CaptureStderr();
    SDebugPrint("one line");
    SDebugPrint("already ended\n");
    SDebugPrint(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "one line\nalready ended\n");
    EXPECT_EQ(SGetLastError(), ENOENT);  // logging keeps the caller's error code
    EXPECT_FALSE(SIsDebugEcho());
}

}  // namespace
