// The characters reach the world's missiles by id through the installed link.
#include "client/core/logic_world.h"
#include "client/logic/npc/npc_missle_link.h"
#include "client/logic/player/skill_link.h"
#include "tests/client/logic/missle/missle_test_util.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/test_logic_links.h"

namespace {

// Ground at a set height under every point.
class GroundMapLink : public missletest::FakeMapLink {
public:
    bool GetGroundHeight(int32_t, const SLogicVectorBase&, int32_t& height) override
    {
        height = m_Ground;
        return true;
    }
    int32_t m_Ground = 0;
};

class NpcMissleLinkTest : public missletest::MissleFixture {
protected:
    // Template 2 has its own ranges; template 1 falls back to 80.
    std::vector<missletest::MissleRow> Missles() override
    {
        return {missletest::MissleRow(1),
                missletest::MissleRow(2).Set(MISSLET_COLIDE_RANGE, 30).Set(MISSLET_MCOLIDE_Z, 20)};
    }
    void SetUp() override
    {
        // The fixtures uninstall the links they set: the program's own come back afterwards.
        m_SavedMapLink = &SGetMissleMapLink();
        m_SavedSkillLink = &SGetSkillNpcLink();
        missletest::MissleFixture::SetUp();
        m_World.m_pMissleSet = m_Set.get();
    }
    void TearDown() override
    {
        m_World.m_pMissleSet = nullptr;
        missletest::MissleFixture::TearDown();
        znvtest::TestLinks().pMissleMap = m_SavedMapLink;
        znvtest::TestLinks().pSkillNpc = m_SavedSkillLink;
    }

    IMissleMapLink* m_SavedMapLink = nullptr;
    ISkillNpcLink* m_SavedSkillLink = nullptr;
    SClientLogicWorld m_World{znvtest::TestLinks()};
    GroundMapLink m_Ground;
};

TEST_F(NpcMissleLinkTest, QueriesByMissileId)
{
    ASSERT_NE(Make(1, 500), nullptr);
    ASSERT_NE(Make(2, 600, {1000, 1000, 300}), nullptr);
    INpcMissleLink& link = SGetNpcMissleLink();
    struct Case {
        uint32_t m_Id;
        int32_t m_Template;
        int32_t m_Range;
        int32_t m_Height;
    };
    // An unknown id finds no missile.
    const Case cases[] = {{500, 1, 80, 80}, {600, 2, 30, 48}, {700, -1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_Id);
        EXPECT_EQ(c.m_Template, link.GetTemplateId(c.m_Id));
        EXPECT_EQ(c.m_Range, link.GetCollideRange(c.m_Id));
        EXPECT_EQ(c.m_Height, link.GetCollideHeight(c.m_Id));
    }
    // Ground 250 lies less than 100 below the missile at 300, ground 150 does not.
    znvtest::TestLinks().pMissleMap = &m_Ground;
    m_Ground.m_Ground = 250;
    EXPECT_TRUE(link.IsNearGround(600));
    EXPECT_FALSE(link.IsNearGround(700));
    m_Ground.m_Ground = 150;
    EXPECT_FALSE(link.IsNearGround(600));
    znvtest::TestLinks().pMissleMap = &m_Map;
}

}  // namespace
