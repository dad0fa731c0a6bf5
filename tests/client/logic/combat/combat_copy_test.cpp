// The fighting copy of a player's character.
#include <gtest/gtest.h>

#include "client/logic/npc/npc.h"
#include "tests/client/logic/npc/npc_test_util.h"

namespace {

// Checks that CombatCpyFrom turns the source's final attribute values into the copy's bases and
// takes over the name.
class CombatCopyTest : public npctest::NpcFixture {};

TEST_F(CombatCopyTest, TheCopyTakesResultsAsBasesAndTheName)
{
    SNpc* src = SGetLiveNpc(m_Set.Create(3, 5, 0, false, 0, 0));
    SNpc* copy = SGetLiveNpc(m_Set.Create(3, 5, 0, false, 0, 0));
    ASSERT_TRUE(src && copy);
    src->SetCompoundAttr(1, COMPOUND_BASE, 40);
    src->SetCompoundAttr(1, COMPOUND_APPEND, 2);
    src->SetCompoundAttr(9, COMPOUND_BASE, 7);
    src->SetName("Copied");
    // The source has no such addition, so the copy must clear this one itself.
    copy->SetCompoundAttr(2, COMPOUND_APPEND, 99);
    copy->CombatCpyFrom(src);
    // The final value already holds the source's addition of 2; keeping an addition on the copy
    // too would count it twice.
    EXPECT_EQ(src->GetCompoundAttrVal(1), copy->GetCompoundAttr(1, COMPOUND_BASE));
    EXPECT_EQ(0, copy->GetCompoundAttr(1, COMPOUND_APPEND));
    EXPECT_EQ(0, copy->GetCompoundAttr(2, COMPOUND_APPEND)) << "its own additions are cleared";
    EXPECT_EQ(src->GetCompoundAttrVal(9), copy->GetCompoundAttr(9, COMPOUND_BASE));
    EXPECT_STREQ("Copied", copy->GetName());
    // A null source leaves the copy as it is.
    copy->CombatCpyFrom(nullptr);
    EXPECT_STREQ("Copied", copy->GetName());
}

}  // namespace
