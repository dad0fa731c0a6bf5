// The item module: pool slots with client ids, creation and destruction with their script calls,
// description items and the text helpers.
#include <climits>
#include <string>

#include "tests/client/logic/item/item_test_util.h"

using namespace itemtest;

namespace {

// Runs the fixture's item module against a few written template rows and checks return values
// together with side effects: pool slots in use, script calls and client log lines. CreateItem
// hands out a pool index, which GetItemByIdx, DestoryItem and the descriptor match take as input.
// Description items come back as pointers and occupy no slot. TakeLog empties the script log as it
// reads it, so each expectation covers only the calls since the previous one.
class ItemMgrTest : public ItemFixture {
protected:
    std::vector<std::pair<int, std::vector<TemplateRow>>> Templates() override
    {
        // Detail numbers count from 1: Id(1, 1, 0, 0) is the potion, Id(1, 2, 0, 0) the lamp and
        // Id(3, 2, 0, 0) q2. The potion's stack of 20 lets the counts 3 and 6 used below through
        // uncut.
        return {
            {T_MEDICINE, {Named("potion").Set(ITEMT_STACK, 20).Set(ITEMT_QUALITY, 4),
                          Named("lamp").Set(ITEMT_CATE + 1, 8).Set(ITEMT_RP_REPRESENT, "lamp.mesh")}},
            {T_QUEST, {Named("q1"), Named("q2").Set(ITEMT_DLG_ID, 44)}},
        };
    }
};

class ItemMgrTinyTest : public ItemMgrTest {
protected:
    // GoogleTest constructs the fixture before it calls SetUp, so the variant is already chosen by
    // then.
    ItemMgrTinyTest() { m_Variant = ITEM_TINY_VARIANT; }
};

}  // namespace

TEST_F(ItemMgrTest, ClientIdsStayNegative)
{
    // The exact values hold only while nothing has drawn a client id before this line.
    EXPECT_EQ(-1000, SGenClientItemId());
    EXPECT_EQ(-999, SGenClientItemId());
    EXPECT_EQ(-998, SGenClientItemId());
    SSetClientItemIdCounter(-2);
    EXPECT_EQ(-2, SGenClientItemId());
    EXPECT_EQ(-1, SGenClientItemId());
    // The step after -1 would be 0, which is no longer negative, so the counter wraps to INT_MIN
    // and climbs again from there.
    EXPECT_EQ(INT_MIN, SGenClientItemId());
    EXPECT_EQ(INT_MIN + 1, SGenClientItemId());
}

TEST_F(ItemMgrTest, CreateAndDestroyRaiseTheirScriptCalls)
{
    // Init publishes the module as G_ItemMgr and runs the item preload script; the recorder
    // takes the global back for the calls below.
    m_Env->DoString("SAVED = G_ItemMgr");
    ASSERT_TRUE(m_Items.Init());
    // A failing Lua assert aborts the chunk before the assignment, so the recorder is put back
    // only once Init is seen to have replaced the global.
    ASSERT_TRUE(m_Env->DoString("assert(G_ItemMgr ~= SAVED and G_ItemMgr ~= nil) G_ItemMgr = SAVED"));
    const int32_t a = m_Items.CreateItem(Id(1, 1, 0, 0), 3, 0);
    ASSERT_GE(a, 0);
    SItem* item = m_Items.GetItemByIdx(a);
    ASSERT_NE(item, nullptr);
    // A server id of 0 makes the module draw a client id. The first one, -1000, is held unsigned
    // as 4294966296; the 4242 passed for the second item is kept as it is.
    EXPECT_EQ(static_cast<uint32_t>(-1000), item->GetItemId());
    EXPECT_EQ(3, item->GetCount());
    const int32_t b = m_Items.CreateItem(Id(3, 2, 0, 0), 1, 4242);
    ASSERT_GE(b, 0);
    EXPECT_EQ(4242u, m_Items.GetItemByIdx(b)->GetItemId());
    EXPECT_EQ("Create" + std::to_string(a) + " Create" + std::to_string(b), TakeLog());

    // Count 0, or an id without a row: -1, no slot taken, no script call.
    const int used = SGetItemPool()->GetUsedCount();
    EXPECT_EQ(-1, m_Items.CreateItem(Id(1, 1, 0, 0), 0, 0));
    EXPECT_EQ(-1, m_Items.CreateItem(Id(1, 9, 0, 0), 1, 0));
    EXPECT_EQ(used, SGetItemPool()->GetUsedCount());
    EXPECT_EQ("", TakeLog());

    m_Items.DestoryItem(a);
    EXPECT_EQ(nullptr, m_Items.GetItemByIdx(a));
    EXPECT_EQ("Destroy" + std::to_string(a), TakeLog());
    // A slot already freed, a negative index and the far too large 1048576 are all ignored: no
    // second Destroy call reaches the script.
    m_Items.DestoryItem(a);
    m_Items.DestoryItem(-1);
    m_Items.DestoryItem(1 << 20);
    EXPECT_EQ("", TakeLog());
    m_Items.DestoryItem(b);
}

// The pool holds the bags, the equipment, the viewer and the try-on together; a full pool says
// so in the client log once until a slot comes back.
TEST_F(ItemMgrTest, AFullPoolIsLogged)
{
    // The parts add up to 351; the pool may be larger than that but not smaller.
    EXPECT_GE(SGetItemPoolLimit(), 280 + 9 + 32 + 30);
    std::vector<int32_t> taken;
    for (int32_t i = 0; i < SGetItemPoolLimit(); ++i) {
        taken.push_back(m_Items.CreateItem(Id(1, 1, 0, 0), 1, 0));
        ASSERT_GE(taken.back(), 0);
        ASSERT_LT(static_cast<int32_t>(m_Items.GetItemByIdx(taken.back())->GetItemId()), 0);
    }
    EXPECT_EQ("", ClientLog());
    EXPECT_EQ(-1, m_Items.CreateItem(Id(1, 1, 0, 0), 1, 0));
    EXPECT_EQ(-1, m_Items.CreateItem(Id(1, 1, 0, 0), 1, 0));
    const std::string line = "the item pool is full (" + std::to_string(SGetItemPoolLimit()) + " items)";
    const std::string log = ClientLog();
    ASSERT_NE(std::string::npos, log.find(line));
    // The first and the last occurrence share one position, so two refused creations left a single
    // line.
    EXPECT_EQ(log.find(line), log.rfind(line));
    m_Items.DestoryItem(taken.back());
    // The new index takes the freed one's place in the list, so the loop below destroys each item
    // once.
    taken.back() = m_Items.CreateItem(Id(1, 1, 0, 0), 1, 0);
    EXPECT_GE(taken.back(), 0);
    for (int32_t i : taken)
        m_Items.DestoryItem(i);
}

TEST_F(ItemMgrTinyTest, TheSmallVariantHoldsTenItems)
{
    // Creations one to ten must succeed and the eleventh give -1, so a limit moved either way
    // fails here.
    for (int32_t i = 0; i < 10; ++i)
        ASSERT_GE(m_Items.CreateItem(Id(1, 1, 0, 0), 1, 0), 0);
    EXPECT_EQ(-1, m_Items.CreateItem(Id(1, 1, 0, 0), 1, 0));
}

TEST_F(ItemMgrTest, DescriptionItemsStayOutOfThePool)
{
    // Two of the four numbers are enough: genre 3 and detail 2 find q2, and the missing particular
    // reads as 0.
    SItem* desc = m_Items.GetDescItemByItemIdStr("3,2");
    ASSERT_NE(desc, nullptr);
    EXPECT_STREQ("q2", desc->GetName());
    EXPECT_EQ(-1, desc->GetPoolIndex());
    EXPECT_EQ(0u, desc->GetItemId());
    EXPECT_EQ(0, desc->GetParticular());
    EXPECT_EQ(nullptr, m_Items.GetDescItemByItemIdStr(""));
    EXPECT_EQ(nullptr, m_Items.GetDescItemByItemIdStr(nullptr));
    EXPECT_EQ(nullptr, m_Items.GetDescItem(3, 3, 0, 0));
    // The two getters fill separate items, so a description from one survives a call to the other.
    // Iterating a pack list uses the second.
    EXPECT_NE(m_Items.GetDescItem(1, 1, 0, 0), m_Items.GetSecondDescItem(1, 1, 0, 0));
    EXPECT_EQ(0, SGetItemPool()->GetUsedCount());
    EXPECT_EQ(44, m_Items.GetItemDlgId(3, 2, 0, 0));
    // The sample player settings name no revive item.
    EXPECT_EQ(nullptr, m_Items.GetReviveDescItem());
    EXPECT_EQ(0, m_Items.GetItemDlgId(3, 9, 0, 0));
}

TEST(ItemTextHelpers, TemplateAndRewardTexts)
{
    int32_t desc[5];
    // The second number is stored one lower, 5 becoming 4, and numbers missing from the text read
    // as 0.
    EXPECT_TRUE(SStrToRwdItemDesc("2,5,1", desc));
    EXPECT_EQ((std::vector<int32_t>{2, 4, 1, 0, 0}), std::vector<int32_t>(desc, desc + 5));
    // The return value does not tell whether the array was written: four numbers give false, yet
    // the fourth is stored.
    EXPECT_FALSE(SStrToRwdItemDesc("2,5,1,3", desc));
    EXPECT_EQ((std::vector<int32_t>{2, 4, 1, 3, 0}), std::vector<int32_t>(desc, desc + 5));

    SItemTemplateId id;
    // The preset 9 would reveal a level overwritten by the refused three-number text.
    id.m_Level = 9;
    EXPECT_FALSE(SStrToItemTemplateId("1,2,3", id));
    EXPECT_EQ(9, id.m_Level);
    EXPECT_TRUE(SStrToItemTemplateId("4,5,6,7", id));
    EXPECT_EQ("4,5,6,7", SItemTemplateIdToStr(id));
    // One byte of genre is followed by 16-bit numbers, low byte first: 0x34, 0x12 gives 0x1234.
    // The last pair reads as 65535 and not -1, so the numbers are unsigned.
    const uint8_t wire[7] = {3, 0x34, 0x12, 2, 0, 0xFF, 0xFF};
    const SItemTemplateId w = SItemTemplateIdFromWire(wire);
    EXPECT_EQ(3, w.m_Genre);
    EXPECT_EQ(0x1234, w.m_Detail);
    EXPECT_EQ(65535, w.m_Level);

    EXPECT_EQ(2, SItemMgr::GetEquipPosSubType(2));
    EXPECT_EQ(1, SItemMgr::GetEquipPosSubType(7));
    EXPECT_EQ(6, SItemMgr::GetAppendAttrMaxNum());
}

// A descriptor names the numbers it cares about; -1 takes any value, the count only when asked.
TEST_F(ItemMgrTest, DescriptorsMatchPoolItems)
{
    const int32_t index = m_Items.CreateItem(Id(1, 1, 0, 0), 6, 0);
    ASSERT_GE(index, 0);
    // The fifth number is the count: 5 against an item of 6 fails only when the count is asked
    // for. The sixth is compared with the potion's quality of 4 in either case. The ninth, 77,
    // does not stop a match.
    const struct {
        const char* text;
        bool withCount;
        bool match;
    } kCases[] = {
        {"1|1", false, true},          {"1|2", false, false},        {"1|1|-1|-1|6", true, true},
        {"1|1|-1|-1|5", true, false},  {"1|1|-1|-1|5", false, true}, {"-1|-1|-1|-1|-1|4", false, true},
        {"-1|-1|-1|-1|-1|3", false, false}, {"1|1|0|0|6|4|0|0|77", true, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        SCompoundItemDesc desc;
        ASSERT_TRUE(desc.Parse(c.text));
        EXPECT_EQ(c.match, SIsCompoundItemDescMatch(desc, index, c.withCount));
    }
    // Genre 1 alone would fit the potion, so both refusals come from the index: first -1, then a
    // slot that has just been freed.
    SCompoundItemDesc any;
    ASSERT_TRUE(any.Parse("1"));
    EXPECT_FALSE(SIsCompoundItemDescMatch(any, -1, false));
    m_Items.DestoryItem(index);
    EXPECT_FALSE(SIsCompoundItemDescMatch(any, index, false));
}

// An item of category 8 goes to the item model; a pack list without pieces raises nothing.
TEST_F(ItemMgrTest, ModelPreviewReportsItsResult)
{
    // The stub writes the result number to the log, so an empty log means that no event was
    // raised.
    ASSERT_TRUE(m_Env->DoString(
        "OnItemEvent = { OnSetModelSuc = function(r) LOG[#LOG + 1] = 'Model' .. r end }"));
    SItem* lamp = m_Items.GetDescItem(1, 2, 0, 0);
    ASSERT_NE(lamp, nullptr);
    lamp->ReqSetModel(1);
    EXPECT_EQ("Model1", TakeLog());
    lamp->ReqSetModel(0);
    EXPECT_EQ("Model2", TakeLog());
    SItem* potion = m_Items.GetDescItem(1, 1, 0, 0);
    ASSERT_NE(potion, nullptr);
    potion->ReqSetModel(1);
    // The packed entry is q1, which has no category, so there is still no model to set.
    potion->ParsePackItems("3,1,0,0,1,0");
    potion->ReqSetModel(1);
    EXPECT_EQ("", TakeLog());
    // The second entry is the lamp. One piece of category 8 is enough for the event, even behind
    // another entry and inside an item without that category.
    potion->ParsePackItems("3,1,0,0,1,0|1,2,0,0,1,0");
    potion->ReqSetModel(1);
    EXPECT_EQ("Model1", TakeLog());
}
