// The viewed-player cache: the record, freshness and making room.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/core/client_core.h"
#include "client/core/logic_world.h"
#include "client/logic/npc/npc.h"
#include "client/logic/social/view_utility_mgr.h"
#include "tests/client/logic/npc/npc_test_util.h"
#include "tests/support/local_player.h"
#include "tests/support/test_logic_links.h"

namespace {

// Feeds 55-byte player records to SClientViewUtilityMgr and checks what the cache keeps, when an
// entry counts as fresh and which one gives way when it is full. The first fixture needs only a
// core with a refreshed clock; its tests reach into entries through FindViewInfo to set the parts
// held or to move UpdateTime back instead of waiting. The second fixture adds an NPC set, in which
// a cached player is turned into a model character.
class ViewCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SSetClientCore(&m_Core);
        m_Core.RefreshSecondsClock();
        // Read after the refresh, so that the ages the tests set count back from the refreshed
        // clock.
        m_Now = SUnixTimeStamp();
    }
    void TearDown() override { SSetClientCore(nullptr); }

    // A viewed-player record: name, profession 2, level 300, figure 77, description.
    static std::vector<uint8_t> Record(const std::string& name)
    {
        std::vector<uint8_t> m(55, 0);
        // At most 17 bytes are copied, which keeps a long name out of byte 18, the profession.
        std::memcpy(&m[1], name.data(), std::min<size_t>(name.size(), 17));
        m[18] = 2;
        // Low byte first: 300 is 44 + 1 * 256.
        m[19] = 300 & 0xFF;
        m[20] = 300 >> 8;
        m[21] = 77;
        std::memcpy(&m[25], "a knight", 8);
        return m;
    }
    // Passes on the cache's answer: 55, the record's length, when it was stored and 0 when it was
    // not.
    uint32_t Store(const std::string& name)
    {
        const std::vector<uint8_t> m = Record(name);
        return m_Cache.StoreViewInfo(m.data(), static_cast<uint32_t>(m.size()));
    }

    SClientCore m_Core{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    uint32_t m_Now = 0;
    SClientViewUtilityMgr m_Cache;
};

TEST_F(ViewCacheTest, StoresTheRecordAndAnswersWhatIsLacking)
{
    const std::vector<uint8_t> m = Record("Ann");
    // One byte less than a whole record is refused.
    EXPECT_EQ(0u, m_Cache.StoreViewInfo(m.data(), 54));
    EXPECT_EQ(55u, Store("Ann"));
    const SClientViewUtilityMgr::SViewInfo* info = m_Cache.FindViewInfo("Ann");
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(300, info->Level);
    EXPECT_EQ(77, info->Figure);
    EXPECT_STREQ("a knight", info->Desc);
    EXPECT_EQ(5, m_Cache.GetViewFigure("Ann")) << "sex 0 + 2 * 2 + 1";
    EXPECT_EQ(0, m_Cache.GetViewFigure("Bob"));

    // The mask works both ways: it goes in as the parts asked for and comes back as the parts
    // still lacking.
    uint32_t wanted = 0x06;
    EXPECT_FALSE(m_Cache.IsViewFresh("Ann", &wanted)) << "a new entry holds no part";
    EXPECT_EQ(0x06u, wanted);
    m_Cache.FindViewInfo("Ann")->PartsHeld = 0x06;
    wanted = 0x06;
    EXPECT_TRUE(m_Cache.IsViewFresh("Ann", &wanted));
    EXPECT_EQ(0u, wanted);
}

TEST_F(ViewCacheTest, AnEntryFiveSecondsOldStaysAndSixIsDropped)
{
    ASSERT_EQ(55u, Store("Ann"));
    m_Cache.FindViewInfo("Ann")->PartsHeld = 0x02;
    uint32_t wanted = 0x02;
    m_Cache.FindViewInfo("Ann")->UpdateTime = m_Now - 5;
    EXPECT_TRUE(m_Cache.IsViewFresh("Ann", &wanted));
    m_Cache.FindViewInfo("Ann")->UpdateTime = m_Now - 6;
    // The call before left wanted at 0, so age alone makes this one fail, and the failed query
    // also removes the entry.
    EXPECT_FALSE(m_Cache.IsViewFresh("Ann", &wanted));
    EXPECT_EQ(nullptr, m_Cache.FindViewInfo("Ann"));
}

TEST_F(ViewCacheTest, AFullCacheDropsItsOldestOrStoresNothing)
{
    // 64 entries fill the cache.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(55u, Store("p" + std::to_string(i)));
    EXPECT_EQ(0u, Store("new")) << "every entry was refreshed this second";
    // Both ages are below the five-second limit, so room is made by dropping the oldest entry, not
    // only expired ones.
    m_Cache.FindViewInfo("p7")->UpdateTime = m_Now - 3;
    m_Cache.FindViewInfo("p9")->UpdateTime = m_Now - 1;
    EXPECT_EQ(55u, Store("new"));
    EXPECT_EQ(nullptr, m_Cache.FindViewInfo("p7"));
    EXPECT_NE(nullptr, m_Cache.FindViewInfo("p9"));
}

class ViewModelTest : public npctest::NpcFixture {
protected:
    void SetUp() override
    {
        npctest::NpcFixture::SetUp();
        if (HasFatalFailure())
            return;
        SSetClientCore(&m_Core);
        m_Core.RefreshSecondsClock();
        // The model character is created in this set, where the test looks it up by its slot.
        m_World.m_pNpcSet = &m_Set;
    }
    void TearDown() override
    {
        SSetClientCore(nullptr);
        npctest::NpcFixture::TearDown();
    }

    SClientCore m_Core{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    SClientLogicWorld m_World{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    SClientViewUtilityMgr m_Cache;
};

TEST_F(ViewModelTest, TheModelWearsTheCachedPlayer)
{
    // Profession 1, sex 1: figure 1 + 2 + 1 = 4; level 12, figure value 9.
    std::vector<uint8_t> m(55, 0);
    std::memcpy(&m[1], "Ann", 3);
    m[18] = 1;
    m[19] = 12;
    m[21] = 9;
    std::memcpy(&m[25], "a knight", 8);
    ASSERT_EQ(55u, m_Cache.StoreViewInfo(m.data(), 55));
    // Set directly on the entry; with sex 0 the template would be 3 instead of 4.
    m_Cache.FindViewInfo("Ann")->Sex = 1;
    EXPECT_EQ(nullptr, m_Cache.ShowViewModel("Ann", 2)) << "no local player";

    // Created only now, because the check above needs the local player to be absent.
    znvtest::LocalPlayer player;
    EXPECT_EQ(nullptr, m_Cache.ShowViewModel("Bob", 2)) << "no entry";
    SNpc* model = m_Cache.ShowViewModel("Ann", 2);
    ASSERT_NE(nullptr, model);
    EXPECT_EQ(model, m_Set.GetModelNpc(2));
    EXPECT_EQ(4, model->GetTemplateId());
    EXPECT_STREQ("Ann", model->GetName());
    EXPECT_EQ(12, model->GetLevel());
    EXPECT_STREQ("a knight", model->GetDesc());
    EXPECT_EQ(9, model->GetFigureId());
    m_Set.DestroyModelNpcAt(2);
}

}  // namespace
