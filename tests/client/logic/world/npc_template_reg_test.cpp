// The client's configuration lists register the NPC template table of the logic table's creators.
#include <gtest/gtest.h>

#include "client/core/client_cfg_data.h"
#include "client/core/logic_cfg.h"
#include "client/logic/npc/npc_template.h"
#include "tests/support/client_wiring_kit.h"

namespace {

// Registers the logic table's creators with a fresh configuration manager, fetches the NPC
// template creator by name and checks its column count, sample column names and file path.
TEST(NpcTemplateRegistration, ListsRegisterTheTemplateTable)
{
    ILogicCfgMgr* mgr = SCreateLogicCfgMgr();
    ASSERT_NE(mgr, nullptr);
    ASSERT_TRUE(SRegisterCfgList(mgr, 8, *znvtest::LogicWorldLinks().pCfgCreators));
    auto* creator = dynamic_cast<SNpcTemplateSetCreator*>(mgr->GetCreator("NpcTemplate"));
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(static_cast<size_t>(NPCTA_COLUMN_COUNT), creator->GetCols().size());
    EXPECT_EQ("npcta_rpscale", creator->GetCols()[NPCTA_RPSCALE].m_Name);
    // Offset 23 lands on dot 1, entry 11, which fits runs of twelve columns: 1 * 12 + 11.
    EXPECT_EQ("npcta_dot1_defense_11", creator->GetCols()[NPCTA_DOT_DEFENSE + 23].m_Name);
    EXPECT_EQ("npcta_skill_0", creator->GetCols()[NPCTA_SKILL].m_Name);
    EXPECT_STREQ("./settings/npc/npctemplate.txt", creator->GetPath());
    mgr->Release();
}

}  // namespace
