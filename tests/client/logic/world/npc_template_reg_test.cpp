// The client's configuration lists register the NPC template table, not the core's placeholder.
#include <gtest/gtest.h>

#include "client/core/client_cfg_data.h"
#include "client/core/logic_cfg.h"
#include "client/logic/npc/npc_template.h"
#include "tests/support/client_wiring_kit.h"

namespace {

TEST(NpcTemplateRegistration, ListsRegisterTheTemplateTable)
{
    znvtest::LogicWorldLinks();  // the program's wiring puts the logic layer's tables in
    ILogicCfgMgr* mgr = SCreateLogicCfgMgr();
    ASSERT_NE(mgr, nullptr);
    ASSERT_TRUE(SRegisterCfgList(mgr, 8));
    auto* creator = dynamic_cast<SNpcTemplateSetCreator*>(mgr->GetCreator("NpcTemplate"));
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(static_cast<size_t>(NPCTA_COLUMN_COUNT), creator->GetCols().size());
    EXPECT_EQ("npcta_rpscale", creator->GetCols()[NPCTA_RPSCALE].m_Name);
    EXPECT_EQ("npcta_dot1_defense_11", creator->GetCols()[NPCTA_DOT_DEFENSE + 23].m_Name);
    EXPECT_EQ("npcta_skill_0", creator->GetCols()[NPCTA_SKILL].m_Name);
    EXPECT_STREQ("./settings/npc/npctemplate.txt", creator->GetPath());
    mgr->Release();
}

}  // namespace
