// The friend list's groups, entries and chat refusal, and the recent chat partners.
#include <gtest/gtest.h>

#include <string>

#include "client/core/logic_world.h"
#include "client/logic/player_local/player.h"
#include "client/logic/social/friend_mgr.h"
#include "client/logic/social/society_utility_mgr.h"
#include "tests/support/test_logic_links.h"

namespace {

// Tests the friend list on its own, without script, player or network. Its methods answer with 0
// for success and a distinct code for each kind of refusal, so the tests check the exact number.
class FriendListTest : public ::testing::Test {
protected:
    // Lets a test turn on the refusal of strangers that only the server sets.
    class SList : public SPlayerFriends {
    public:
        void SetPrevent(uint32_t v) { m_PreventUnFamiliar = v; }
    };
    SList m_List;
};

TEST_F(FriendListTest, GroupsTakeNewIdsRefuseBadNamesAndTheSeventhGroup)
{
    uint32_t id = 0;
    // Code 2 is a bad name: empty, or longer than ten characters, as this one with eleven.
    EXPECT_EQ(2, m_List.CreateGroup("", &id, 0));
    EXPECT_EQ(2, m_List.CreateGroup("elevenchars", &id, 0));
    // The question has a side effect: it creates the built-in groups 1 to 3, which then count
    // towards the six allowed. Id 4 is not built in and gets code 6.
    ASSERT_EQ(0, m_List.CanAddFriend("a", 1)) << "a built-in group is made on first use";
    ASSERT_EQ(0, m_List.CanAddFriend("a", 2));
    ASSERT_EQ(0, m_List.CanAddFriend("a", 3));
    EXPECT_EQ(6, m_List.CanAddFriend("a", 4));
    EXPECT_EQ(0, m_List.CreateGroup("g4", &id, 0));
    // Ids are unsigned and count up from -1000, so the first new group gets 4294966297, far away
    // from the built-in ids.
    EXPECT_EQ(static_cast<uint32_t>(-999), id) << "the last given id starts at -1000";
    EXPECT_EQ(4, m_List.CreateGroup("g4", &id, 0));
    EXPECT_EQ(0, m_List.CreateGroup("g5", &id, 0));
    EXPECT_EQ(0, m_List.CreateGroup("g6", &id, 0));
    // The three built-in groups plus g4, g5 and g6 fill the list; a refusal also sets the id to 0.
    EXPECT_EQ(5, m_List.CreateGroup("g7", &id, 0)) << "six groups exist";
    EXPECT_EQ(0u, id);
    EXPECT_EQ(1, m_List.CanDestroyGroup(1));
    EXPECT_EQ(1, m_List.CanRenameGroup(2, "x"));
}

TEST_F(FriendListTest, EntriesMoveBetweenGroupsAndDecideChatRefusal)
{
    int32_t existed = 0;
    ASSERT_EQ(0, m_List.AddFriend("Ann", 1, &existed, nullptr));
    ASSERT_EQ(0, m_List.AddFriend("Bob", 2, &existed, nullptr));
    // Adding to the group the entry is already in is refused with 8, while another group moves it
    // there.
    EXPECT_EQ(8, m_List.AddFriend("Ann", 1, &existed, nullptr));
    EXPECT_EQ(0, m_List.AddFriend("Ann", 3, &existed, nullptr));
    EXPECT_EQ(1, existed) << "an existing entry moves";
    EXPECT_EQ(3u, m_List.FindFriend("Ann")->GroupId);
    // Ann is now in group 3, and a group that still has entries cannot be destroyed.
    EXPECT_EQ(7, m_List.CanDestroyGroup(3));

    struct Case {
        const char* name;
        uint32_t prevent;
        bool blocked;
    };
    const Case cases[] = {
        {"Bob", 0, true}, {"Ann", 0, false}, {"Zed", 0, false},
        {"Bob", 1, true}, {"Ann", 1, true},  {"Zed", 1, true},
    };
    // Group 2 is refused in both modes. With the switch on, Ann in group 3 is refused like the
    // stranger Zed; Bob passes once he is in group 1.
    for (const Case& c : cases) {
        m_List.SetPrevent(c.prevent);
        EXPECT_EQ(c.blocked, m_List.IsChatBlocked(c.name)) << c.name << " prevent " << c.prevent;
    }
    m_List.SetPrevent(1);
    ASSERT_EQ(0, m_List.ChgGroup("Bob", 1));
    EXPECT_FALSE(m_List.IsChatBlocked("Bob")) << "leaving group 2 clears the block";
    EXPECT_EQ(0, m_List.RemoveFriend("Bob"));
    EXPECT_EQ(11, m_List.RemoveFriend("Bob"));
}

TEST(ChatPartnersTest, TheTwentyFirstPartnerDropsTheOldestAndLookupsTouch)
{
    // Both managers are declared before the world, so they are still alive while the world that
    // points to one of them is destroyed.
    SClientFriendMgr friends;
    SClientSocietyUtiliyMgr partners;
    SClientLogicWorld world{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    world.m_pClientFriendMgr = &friends;
    for (int i = 0; i < 21; ++i)
        partners.Touch(("p" + std::to_string(i)).c_str());
    ASSERT_EQ(20u, partners.GetPartners().size());
    EXPECT_EQ("p20", partners.GetPartners().front().Name);
    EXPECT_EQ("p1", partners.GetPartners().back().Name) << "p0 was touched longest ago";

    // Touching a known name moves it to the front, and the iteration starts with the latest.
    partners.Touch("p5");
    EXPECT_STREQ("p5", partners.BeginItrRecentTouch());
    EXPECT_STREQ("p20", partners.NextRecentTouch());
    EXPECT_EQ(0, partners.GetLv("new"));
    EXPECT_EQ("new", partners.GetPartners().front().Name) << "a lookup adds the name to the front";
    EXPECT_EQ(0, partners.GetLv(""));
    // Leaving empties the list, so an iteration has nothing to start with and returns null.
    partners.OnExit();
    EXPECT_EQ(nullptr, partners.BeginItrRecentTouch());
}

}  // namespace
