// The verify module keeps the last block the server sent.
#include "client/core/verify_mgr.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

// Feeds the manager raw messages and reads its 4096-byte block back: bytes 129 and 0 at the front
// make the rest the new block, and a second byte of 1 leaves the old block alone.
TEST(VerifyMgr, BlockIsReplacedAndZeroFilled)
{
    SClientVerifyMgr mgr;
    ASSERT_TRUE(mgr.Init());
    // Two head bytes plus 4096 bytes of content fill the block exactly.
    std::vector<uint8_t> full(4098, 0x5A);
    full[0] = 129;
    full[1] = 0;
    mgr.ProcessSvrMsg(full.data(), static_cast<uint32_t>(full.size()));
    EXPECT_EQ(mgr.GetBlock()[0], 0x5A);
    EXPECT_EQ(mgr.GetBlock()[4095], 0x5A);
    std::vector<uint8_t> other = {129, 1, 9, 9};
    mgr.ProcessSvrMsg(other.data(), static_cast<uint32_t>(other.size()));
    EXPECT_EQ(mgr.GetBlock()[0], 0x5A);
    std::vector<uint8_t> small(10, 7);
    small[0] = 129;
    small[1] = 0;
    // Ten bytes less the head leave eight, so the old 0x5A content from index 8 on must turn to
    // zero.
    mgr.ProcessSvrMsg(small.data(), static_cast<uint32_t>(small.size()));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(mgr.GetBlock()[i], 7);
    EXPECT_EQ(mgr.GetBlock()[8], 0);
    EXPECT_EQ(mgr.GetBlock()[4095], 0);
    // Longer than the block: only 4096 bytes are kept.
    std::vector<uint8_t> big(5000, 3);
    big[0] = 129;
    big[1] = 0;
    mgr.ProcessSvrMsg(big.data(), static_cast<uint32_t>(big.size()));
    EXPECT_EQ(mgr.GetBlock()[4095], 3);
    std::ostringstream out;
    EXPECT_EQ(mgr.GetMemUsed(out), sizeof(SClientVerifyMgr));
    EXPECT_EQ(out.str().rfind("SClientVerifyMgr:", 0), 0u);
}
