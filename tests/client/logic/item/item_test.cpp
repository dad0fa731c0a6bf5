// Item instances over written template tables: the row lookup by genre, Init from the template,
// the server's item record and bag sync fields, attribute updates and packed-item texts.
#include <climits>
#include <cstring>
#include <string>

#include "client/logic/item/item_mgr.h"
#include "client/logic/npc/status.h"
#include "client/logic/npc/status_mgr.h"
#include "tests/client/logic/item/item_test_util.h"
#include "tests/client/logic/npc/npc_status_util.h"

using namespace itemtest;

namespace {

class ItemInstanceTest : public ItemFixture {
protected:
    std::vector<std::pair<int, std::vector<TemplateRow>>> Templates() override
    {
        return {
            // Weapon 1 carries a pack text; weapon 2 a durability of 40 and a stack of 5.
            {T_WEAPON,
             {Named("sword").Set(ITEMT_PARTICULAR, 1).Set(ITEMT_LEVEL, 7).Set(ITEMT_COLOR, 6).Set(ITEMT_USE_TIMES, 0)
                  .Set(ITEMT_PACK_ITEM, "1,4,0,0,5,0").Set(ITEMT_SORT_WEIGHT, 9),
              Named("axe").Set(ITEMT_DURABILITY, 40).Set(ITEMT_STACK, 5).Set(ITEMT_LVREQ, 12)}},
            {T_ATKER, {Named("ring").Set(ITEMT_PARTICULAR, 1)}},
            {T_RECOVER, {Named("charm")}},
            {T_MEDICINE, {Named("potion").Set(ITEMT_STACK, 5), Named("elixir")}},
            {T_QUEST, {Named("q1"), Named("q2"), Named("q3"), Named("q4")}},
            {T_MATERIAL, {Named("ore")}},
            {T_GEMS, {Named("ruby")}},
        };
    }

    SItem m_Item;
};

}  // namespace

// Genres find their own tables (2 material, 3 quest); equipment by detail, others by detail - 1.
TEST_F(ItemInstanceTest, TemplateIdsFindTheirTablesByGenre)
{
    const struct {
        SItemTemplateId id;
        const char* name;  // "" for no row
    } kCases[] = {
        {Id(0, 8, 1, 0), "charm"}, {Id(0, 9, 1, 0), ""},  {Id(0, 2, 0, 5), ""},      {Id(3, 4, 7, 9), "q4"},
        {Id(2, 1, 0, 0), "ore"},   {Id(5, 1, 0, 0), "ruby"}, {Id(6, 1, 1, 1), ""},    {Id(-1, 1, 1, 1), ""},
        {Id(0, 0, 3, 0), ""},      {Id(0, 0, 2, 0), "axe"}, {Id(1, 0, 0, 0), ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(SItemTemplateIdToStr(c.id));
        const int32_t ok = m_Item.Init(-1, 0, c.id, 1);
        EXPECT_EQ(*c.name ? 1 : 0, ok);
        EXPECT_STREQ(c.name, m_Item.GetName());
    }
    ASSERT_EQ(1, m_Item.Init(-1, 0, Id(0, 8, 1, 0), 1));
    EXPECT_EQ(0, m_Item.GetTemplateRow().m_Row);
    ASSERT_EQ(1, m_Item.Init(-1, 0, Id(3, 4, 7, 9), 1));
    EXPECT_EQ(3, m_Item.GetTemplateRow().m_Row);
    // A failed Init clears the binding and leaves the rest.
    EXPECT_EQ(0, m_Item.Init(-1, 0, Id(0, 2, 0, 5), 1));
    EXPECT_FALSE(m_Item.GetTemplateRow().IsValid());
    EXPECT_EQ(3, m_Item.GetGenre());
    EXPECT_EQ(0, m_Item.GetItemTemplateIntCfg(ITEMT_STACK));
}

TEST_F(ItemInstanceTest, InitTakesTheTemplateValues)
{
    ASSERT_EQ(1, m_Item.Init(4, 77, Id(0, 0, 1, 3), 2));
    EXPECT_EQ(4, m_Item.GetPoolIndex());
    EXPECT_EQ(77u, m_Item.GetItemId());
    EXPECT_EQ(7, m_Item.GetLevel());  // the row's level replaces the asked one
    EXPECT_EQ(0, m_Item.GetColor());  // colour 6 reads as 0
    EXPECT_EQ(1, m_Item.GetAttr(ITEM_ATTR_USES));
    EXPECT_EQ(1, m_Item.GetCount());  // stack below 1
    EXPECT_EQ(-1, m_Item.GetAttr(ITEM_ATTR_10));
    EXPECT_EQ(-1, m_Item.GetValue());
    EXPECT_EQ(9, m_Item.GetSortWeight());
    EXPECT_EQ(0, m_Item.GetSlots().GetCount());  // weapons carry no inlay slot
    ASSERT_EQ(1u, m_Item.GetPackItems().size());
    EXPECT_TRUE(m_Item.IsActivated(ITEM_FLAG_PACKED));

    // Count 0 with a maximum stack of 5 stays 0; the durability fills both attributes.
    ASSERT_EQ(1, m_Item.Init(4, 77, Id(0, 0, 2, 0), 0));
    EXPECT_EQ(0, m_Item.GetCount());
    EXPECT_EQ(40, m_Item.GetAttr(ITEM_ATTR_MAX_DUR));
    EXPECT_EQ(40, m_Item.GetAttr(ITEM_ATTR_CUR_DUR));
    EXPECT_EQ(12, m_Item.GetAttr(ITEM_ATTR_LVREQ));
    ASSERT_EQ(1, m_Item.Init(4, 77, Id(0, 0, 2, 0), 9));
    EXPECT_EQ(5, m_Item.GetCount());

    ASSERT_EQ(1, m_Item.Init(-1, 0, Id(0, 3, 1, 0), 1));
    EXPECT_EQ(1, m_Item.GetSlots().GetCount());  // detail 3..8: one slot
    EXPECT_EQ(-1, m_Item.GetItemTemplateIntCfg(136));
    EXPECT_STREQ("", m_Item.GetItemTemplateStrCfg(136));
    EXPECT_STREQ("ring", m_Item.GetItemTemplateStrCfg(0));
}

// The current durability is taken only up to the maximum held before the record.
TEST_F(ItemInstanceTest, RecordDurabilityChecksTheMaximumHeldBefore)
{
    ASSERT_EQ(1, m_Item.Init(-1, 5, Id(0, 0, 2, 0), 1));
    const std::string rec = Record(Id(0, 0, 2, 0), 50, 80, 3, 0, "");
    EXPECT_EQ(80u, m_Item.ReadSyncData(Bytes(rec), Len(rec)));
    EXPECT_EQ(40, m_Item.GetAttr(ITEM_ATTR_CUR_DUR));
    EXPECT_EQ(80, m_Item.GetAttr(ITEM_ATTR_MAX_DUR));
    EXPECT_EQ(3, m_Item.GetCount());
    EXPECT_EQ(12, m_Item.GetAttr(ITEM_ATTR_LVREQ));

    // The bag sync fields set the maximum first: 50 and 80.
    ASSERT_EQ(1, m_Item.Init(-1, 5, Id(0, 0, 2, 0), 1));
    std::string bag(56, '\0');
    PutU8(bag, 0, 94);
    PutU32(bag, 16, 80);
    PutU32(bag, 20, 50);
    PutU8(bag, 40, 9);  // colour above 5: ignored
    SRecordValues v;
    ASSERT_TRUE(SDecodeRecord(SGetItemRecordSchema(), Bytes(bag), Len(bag), v, nullptr));
    ASSERT_TRUE(m_Item.ReadBagSyncData(v));
    EXPECT_EQ(50, m_Item.GetAttr(ITEM_ATTR_CUR_DUR));
    EXPECT_EQ(80, m_Item.GetAttr(ITEM_ATTR_MAX_DUR));
    EXPECT_EQ(0, m_Item.GetColor());
    // A bag sync without the text's terminator is refused.
    bag.pop_back();
    ASSERT_TRUE(SDecodeRecord(SGetItemRecordSchema(), Bytes(bag), Len(bag), v, nullptr));
    EXPECT_FALSE(m_Item.ReadBagSyncData(v));
}

// The trailing length is checked against the record: a negative or oversized one consumes
// nothing and changes nothing.
TEST_F(ItemInstanceTest, RecordTrailingLengthIsChecked)
{
    const std::string head(ITEM_HEAD_SIZE, '\0');
    const struct {
        uint32_t trailing;
        size_t extra;  // bytes actually present after the record
        uint32_t used;
    } kCases[] = {
        {0, 0, 88}, {4, 4, 92}, {4, 10, 92}, {5, 4, 0}, {0x7FFFFFFFu, 16, 0}, {0xFFFFFFFFu, 16, 0}, {0x80000000u, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.trailing);
        ASSERT_EQ(1, m_Item.Init(-1, 5, Id(1, 1, 0, 0), 1));
        std::string msg = head + Record(Id(1, 1, 0, 0), 0, 0, 4, 0, std::string(c.extra, 'x'));
        PutU32(msg, ITEM_HEAD_SIZE + 76, c.trailing);
        EXPECT_EQ(c.used, m_Item.ReadSyncMsg(Bytes(msg), Len(msg)));
        EXPECT_EQ(c.used ? 4 : 1, m_Item.GetCount());
    }
    // A message shorter than the head and the record is not read.
    const std::string shortMsg = head + Record(Id(1, 1, 0, 0), 0, 0, 4, 0, "").substr(0, 79);
    EXPECT_EQ(0u, m_Item.ReadSyncMsg(Bytes(shortMsg), Len(shortMsg)));
    EXPECT_NE(std::string::npos, ClientLog().find("item record refused"));
}

// Flag 8 makes the trailing part a packed-item text; otherwise equipment of detail 3..8 hands it
// to the scripts as packed values.
TEST_F(ItemInstanceTest, RecordTrailingPartGoesToThePackListOrTheScripts)
{
    ASSERT_EQ(1, m_Item.Init(2, 5, Id(1, 1, 0, 0), 1));
    const std::string pack = "0,1,3,0,1,0|1,4,0,0,5,0";  // no terminator inside the record
    const std::string rec = Record(Id(1, 1, 0, 0), 0, 0, 1, ITEM_FLAG_PACKED, pack);
    EXPECT_EQ(80u + pack.size(), m_Item.ReadSyncData(Bytes(rec), Len(rec)));
    EXPECT_EQ(2u, m_Item.GetPackItems().size());
    EXPECT_STREQ(pack.c_str(), m_Item.GetPackText());

    ASSERT_EQ(1, m_Item.Init(3, 5, Id(0, 3, 1, 0), 1));
    const std::string values = std::string("i\x05\x00\x00\x00", 5) + std::string("u\x07\x00\x00\x00", 5);
    const std::string equip = Record(Id(0, 3, 1, 0), 0, 0, 1, 0, values);
    EXPECT_EQ(80u + values.size(), m_Item.ReadSyncData(Bytes(equip), Len(equip)));
    EXPECT_EQ("Transfer3:2", TakeLog());
}

TEST_F(ItemInstanceTest, PackedTextsListTheirEntries)
{
    ASSERT_EQ(1, m_Item.Init(-1, 0, Id(1, 2, 0, 0), 1));
    m_Item.ParsePackItems("0,1,3,0,1,0|1,4,0,0,5,0");
    ASSERT_EQ(2u, m_Item.GetPackItems().size());
    EXPECT_EQ(ITEM_FLAG_PACKED, m_Item.GetAttr(ITEM_ATTR_FLAGS));
    EXPECT_EQ(3, m_Item.GetPackItems().front().m_Id.m_Particular);
    EXPECT_EQ(5, m_Item.GetPackItems().back().m_Count);

    // Only all-zero pieces: no entry, no flag; an empty text keeps the list.
    ASSERT_EQ(1, m_Item.Init(-1, 0, Id(1, 2, 0, 0), 1));
    m_Item.ParsePackItems("0,0,0,0,5,1");
    EXPECT_TRUE(m_Item.GetPackItems().empty());
    EXPECT_EQ(0, m_Item.GetAttr(ITEM_ATTR_FLAGS));
    m_Item.ParsePackItems("|1,1,0,0,1,0|2,1,0,0,2,0");
    EXPECT_EQ(2u, m_Item.GetPackItems().size());
    m_Item.ParsePackItems("");
    EXPECT_EQ(2u, m_Item.GetPackItems().size());

    // A text longer than 255 characters is parsed whole and stored cut.
    std::string longText;
    for (int i = 1; i <= 40; ++i)
        longText += (i > 1 ? "|" : "") + std::string("1,") + std::to_string(i) + ",0,0,1,0";
    ASSERT_GT(longText.size(), 255u);
    m_Item.ParsePackItems(longText.c_str());
    EXPECT_EQ(40u, m_Item.GetPackItems().size());
    EXPECT_EQ(255u, std::strlen(m_Item.GetPackText()));

    // Iteration fills the module's second description item, one entry at a time.
    m_Item.ParsePackItems("1,1,0,0,9,0|1,2,0,0,3,0|2,7,0,0,1,0");
    m_Item.BeginPackItemIter();
    SItem* first = m_Item.NextPackItemIter();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ("potion", first->GetName());
    EXPECT_EQ(5, first->GetCount());  // min(stack 5, 9)
    EXPECT_EQ(-1, first->GetPoolIndex());
    SItem* second = m_Item.NextPackItemIter();
    ASSERT_EQ(first, second);
    EXPECT_STREQ("elixir", second->GetName());
    EXPECT_EQ(nullptr, m_Item.NextPackItemIter());  // no material row 7
    EXPECT_EQ(nullptr, m_Item.NextPackItemIter());
}

TEST_F(ItemInstanceTest, AttributeUpdatesTakeIndexesUpTo15)
{
    ASSERT_EQ(1, m_Item.Init(-1, 0, Id(1, 1, 0, 0), 1));
    int32_t delta = 0;
    m_Item.SetSyncAttr(ITEM_ATTR_USES, 6, &delta);
    EXPECT_EQ(6, m_Item.GetAttr(ITEM_ATTR_USES));
    EXPECT_EQ(5, delta);
    m_Item.SetSyncAttr(16, 7, &delta);
    EXPECT_EQ(0, delta);
    m_Item.SetSyncAttr(-1, 7, &delta);
    EXPECT_EQ(0, delta);
    EXPECT_EQ(6, m_Item.GetAttr(ITEM_ATTR_USES));
}

TEST_F(ItemInstanceTest, InlaySlotsFillAndEmpty)
{
    ASSERT_EQ(1, m_Item.Init(-1, 0, Id(0, 3, 1, 0), 1));
    m_Item.SetSlotCount(3);
    EXPECT_EQ(0, m_Item.Inlay(0, 0, 0, 0, 0));  // all-zero gem
    EXPECT_EQ(1, m_Item.Inlay(5, 1, 0, 0, 1));
    EXPECT_EQ(0, m_Item.Inlay(5, 2, 0, 0, 1));  // occupied
    EXPECT_EQ(0, m_Item.Inlay(5, 2, 0, 0, 3));  // no such slot
    EXPECT_EQ("5,1,0,0", m_Item.GetInlaidGemStr(1));
    EXPECT_EQ("", m_Item.GetInlaidGemStr(0));
    EXPECT_EQ(1, m_Item.GetSlots().GetInlaidCount());
    EXPECT_EQ(2, m_Item.GetSlots().GetEmptyCount());
    EXPECT_TRUE(SIsZeroTemplateId(m_Item.GetSlots().TakeOut(5)));
    m_Item.DistiInlay(1);
    EXPECT_TRUE(m_Item.IsSlotEmpty(1));
    EXPECT_FALSE(m_Item.IsSlotEmpty(3));
    EXPECT_EQ(3, m_Item.AddSlot());
}

TEST_F(ItemInstanceTest, StackingNeedsEqualItems)
{
    SItem other;
    ASSERT_EQ(1, m_Item.Init(-1, 0, Id(1, 1, 0, 0), 2));
    ASSERT_EQ(1, other.Init(-1, 0, Id(1, 1, 0, 0), 3));
    EXPECT_TRUE(m_Item.CanStackWith(other));
    other.ChgBind(ITEM_ATTR_LOCK, 1);
    EXPECT_FALSE(m_Item.CanStackWith(other));
    ASSERT_EQ(1, other.Init(-1, 0, Id(1, 2, 0, 0), 1));  // stack 0
    EXPECT_FALSE(m_Item.CanStackWith(other));
}

namespace {

// Items that describe a status and carry a category mark: the sword's basic status is 2 and it
// belongs to category 3; the axe has neither.
class ItemDescTest : public ItemFixture {
protected:
    std::vector<std::pair<int, std::vector<TemplateRow>>> Templates() override
    {
        return {{T_WEAPON,
                 {Named("sword").Set(ITEMT_PARTICULAR, 1).Set(ITEMT_STATUS_0, 2).Set(ITEMT_CATE + 1, 3),
                  Named("axe").Set(ITEMT_PARTICULAR, 2).Set(ITEMT_CATE, 7)}}};
    }
    void WriteTables() override
    {
        SStatusTemplateSetCreator statuses;
        WriteTableText(statuses.GetPath(), npcstatustest::StatusTableText(statuses, npcstatustest::StatusRows()));
    }
    void WriteTableText(const char* path, const std::string& text) { znvtest::WriteFile(m_Dir / path, text); }
    void SetUp() override
    {
        ItemFixture::SetUp();
        m_World.m_pStatusMgr = &m_Statuses;
    }
    void TearDown() override
    {
        m_World.m_pStatusMgr = nullptr;
        ItemFixture::TearDown();
    }
    SStatusMgr m_Statuses;
};

}  // namespace

TEST_F(ItemDescTest, DescriptionGettersFollowTheTemplate)
{
    SItem sword, axe;
    ASSERT_EQ(1, sword.Init(-1, 0, Id(0, 0, 1, 0), 1));
    ASSERT_EQ(1, axe.Init(-1, 0, Id(0, 0, 2, 0), 1));
    struct Case { const SItem* item; int32_t i; int32_t status; } cases[] = {
        {&sword, 0, 2},  // the template's basic status
        {&sword, 1, 0},  // only one basic status exists
        {&axe, 0, 0},    // none
    };
    for (const Case& c : cases) {
        SStatus* desc = c.item->GetDescBaseStatus(c.i);
        EXPECT_EQ(c.status, desc ? desc->GetTempID() : 0) << c.item->GetName() << " " << c.i;
    }
    EXPECT_EQ(nullptr, sword.GetDescInlayStatus());
    for (int32_t i : {-1, 0, 4, 5})
        EXPECT_EQ(nullptr, sword.GetDescInlayArrangeStatus(i)) << "no arrangement status " << i;
    // Category 3 has a mark (this client's string table names none); category 7 has none.
    EXPECT_STREQ("", sword.GetEquipMarkType());
    EXPECT_STREQ("", axe.GetEquipMarkType());
    EXPECT_EQ(-1, sword.GetUIParam()) << "nothing has set the UI value";
}
