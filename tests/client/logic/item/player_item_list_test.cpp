// The player's item list: box grids, the item messages, money, moves, arranging and the item
// requests with their records.
#include <memory>
#include <string>
#include <vector>

#include "client/core/client_communication.h"
#include "client/core/client_core.h"
#include "client/logic/item/player_item_list.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_pools.h"
#include "client/logic/npc/npc_set.h"
#include "tests/client/logic/item/item_test_util.h"
#include "tests/client/logic/npc/npc_test_util.h"
#include "tests/support/local_player.h"
#include "tests/support/recording_connection.h"
#include "tests/support/test_logic_links.h"
#include "tests/support/world_login.h"
#include "tests/support/script_list.h"
#include "tests/support/named_call_recorder.h"

using namespace itemtest;

namespace {

// Records "Table.Function(arg,...)" of every item and combat event and G_ItemMgr method.
const char* const kPilEventScript =
    "EV = {}\n"
    "local function fmt(v) if type(v) == 'userdata' then return 'obj' else return tostring(v) end end\n"
    "local function rec(name) return function(...) local a = {} for i = 1, select('#', ...) do\n"
    "  a[#a + 1] = fmt(select(i, ...)) end EV[#EV + 1] = name .. '(' .. table.concat(a, ',') .. ')' end end\n"
    "local function events(t) return setmetatable({}, {__index = function(_, k) return rec(t .. '.' .. k) end}) end\n"
    "OnItemEvent = events('I') OnCombatEvent = events('C') TaskEnv = events('T')\n";

// The values follow the order of the T_MATERIAL rows in Templates() and serve as the detail number
// in ids of genre 2. Reordering those rows means changing these too.
enum { PIL_ORE = 1, PIL_WOOD = 2, PIL_ROCK = 3 };

// Puts a logged-in local player with an item list on top of the item fixture. Tests feed raw
// server records to Receive() and then compare list contents, pool use, recorded script events and
// sent records.
class PlayerItemListTest : public ItemFixture {
protected:
    std::vector<std::pair<int, std::vector<TemplateRow>>> Templates() override
    {
        // The rows carry what the tests count on: ore and wood stack to 5 and rock does not stack,
        // wood has the higher sort weight, sword and axe share figure part 2, rock has figure part
        // -1, and the bag's quality 8 is the number of cells it adds.
        return {
            {T_WEAPON,
             {Named("sword").Set(ITEMT_PARTICULAR, 1).Set(ITEMT_FIGURE_PART, 2),
              Named("axe").Set(ITEMT_PARTICULAR, 2).Set(ITEMT_FIGURE_PART, 2)}},
            {T_ATKER, {Named("ring").Set(ITEMT_PARTICULAR, 1).Set(ITEMT_ACTIVE_TYPE, 2)}},
            {T_MATERIAL,
             {Named("ore").Set(ITEMT_STACK, 5), Named("wood").Set(ITEMT_STACK, 5).Set(ITEMT_SORT_WEIGHT, 3),
              Named("rock").Set(ITEMT_STACK, 1).Set(ITEMT_FIGURE_PART, -1)}},
            {T_GEMS, {Named("ruby").Set(ITEMT_STACK, 1)}},
            {T_QUEST, {Named("bag").Set(ITEMT_QUALITY, 8).Set(ITEMT_LEVEL, 1), Named("letter").Set(ITEMT_STACK, 1)}},
            {T_MEDICINE, {Named("potion").Set(ITEMT_STACK, 5).Set(ITEMT_CANDISCARD, 1)}},
        };
    }
    void WriteTables() override
    {
        SBagSpaceCostCfgCreator costs;
        // Opening row n costs n times 10, and the table ends at row 4; the room cost test adds
        // these numbers up.
        WriteTable(costs, {{"1", "10"}, {"2", "20"}, {"3", "30"}, {"4", "40"}});
    }
    void SetUp() override
    {
        ItemFixture::SetUp();
        // A failed ASSERT in the base returns only from the base's SetUp, so this one must stop by
        // itself before it uses a missing script environment.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_Env->DoString(kPilEventScript));
        SSetClientCore(&m_Core);
        m_Core.RefreshSecondsClock();
        // The connection is in place before the login and the player are made, and TearDown
        // unhooks it only after both are gone.
        SGetClientCommunication()->SetConnection(&m_Conn);
        m_Login.reset(new znvtest::WorldLogin);
        m_Player.reset(new znvtest::LocalPlayer(7, "Me"));
        // Borrowed from the local player, so it is valid only until m_Player is reset.
        m_List = &(*m_Player)->GetItemList();
        // Drops what login and player creation logged, so that tests compare only their own calls.
        TakeLog();
        TakeEvents();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the player goes first, then the login, then the connection and
        // core they were made on, and the script environment and item pool in the base last.
        m_Player.reset();
        m_Login.reset();
        SGetClientCommunication()->SetConnection(nullptr);
        SSetClientCore(nullptr);
        ItemFixture::TearDown();
    }
    std::string TakeEvents()
    {
        return znvtest::TakeScriptList(m_Env, "EV");
    }
    void Receive(const std::string& m) { m_Items.ProcessSvrMsg(Bytes(m), Len(m)); }
    // Builds a money record: the category byte, then each value as four bytes, low byte first.
    // Three values make 13 bytes, and -5 travels as FB FF FF FF.
    static std::string Money(uint8_t category, std::vector<int32_t> values)
    {
        std::string m(1 + 4 * values.size(), '\0');
        PutU8(m, 0, category);
        for (size_t i = 0; i < values.size(); ++i)
            PutU32(m, 1 + 4 * i, static_cast<uint32_t>(values[i]));
        return m;
    }
    SItem* At(int32_t place, int32_t col) const { return m_List->GetItemByPlace(place, col); }
    // An empty cell counts as 0, so a test can compare counts without checking for null first.
    int32_t CountAt(int32_t place, int32_t col) const
    {
        const SItem* item = At(place, col);
        return item ? item->GetCount() : 0;
    }
    // The raw records sent, with the reliable queue's 5-byte head taken off ensured ones; each
    // ensured one is acknowledged, so the next one goes out.
    std::vector<std::vector<uint8_t>> Sent()
    {
        return znvtest::TakeSentRecords(m_Conn);
    }

    SClientCore m_Core{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    RecordingConnection m_Conn;
    std::unique_ptr<znvtest::WorldLogin> m_Login;
    std::unique_ptr<znvtest::LocalPlayer> m_Player;
    SPlayerItemList* m_List = nullptr;
};

}  // namespace

TEST_F(PlayerItemListTest, InitOpensTheBoxesByTheirRules)
{
    EXPECT_EQ(120, m_List->GetRoomSize(0, 0));
    // The gem room starts with 16 open cells although none of its gem space has been bought yet.
    EXPECT_EQ(16, m_List->GetSizeByPlace(10, 1));
    EXPECT_EQ(0, m_List->GetOpenedGemSpace());
    EXPECT_EQ(0, m_List->GetSizeByPlace(12, 1));
    EXPECT_EQ(5, m_List->GetSizeByPlace(3, 1)) << "other boxes open every cell";
    EXPECT_EQ(9, m_List->GetSizeByPlace(0, 0));
    // Boxes count from 0 and places from 1, so box 12 would belong to place 13, which is past the
    // last place. It and the fifth room of box 0 answer with size 0.
    EXPECT_EQ(0, m_List->GetRoomSize(12, 0));
    EXPECT_EQ(0, m_List->GetRoomSize(0, 4));
    // A request beyond the room is cut to its 64 cells, not refused.
    m_List->OpenGemSpace(100);
    EXPECT_EQ(64, m_List->GetSizeByPlace(10, 1)) << "the gem room opens no further than its cells";
    EXPECT_TRUE(m_List->IsUILocked(2));
    // Place 2 stays locked under the new mask, while places 0 and 6 are free.
    m_List->SetLockMaskVal(8);
    EXPECT_TRUE(m_List->IsUILocked(2));
    EXPECT_FALSE(m_List->IsUILocked(0));
    EXPECT_FALSE(m_List->IsUILocked(6));
}

// A put onto an occupied cell either merges the whole arriving stack or changes nothing; it never
// splits. With a stack limit of 5, 3 + 2 fits, while 5 + 3 does not.
TEST_F(PlayerItemListTest, GridPutMergesOnlyStacksThatFit)
{
    SItemGrid& bag = *m_List->GetBox(0);
    const int32_t owner = (*m_Player)->GetIndex();
    const int32_t a = m_Items.CreateItem(Id(2, PIL_ORE, 0, 0), 3, 11);
    const int32_t b = m_Items.CreateItem(Id(2, PIL_ORE, 0, 0), 2, 12);
    const int32_t c = m_Items.CreateItem(Id(2, PIL_ORE, 0, 0), 3, 13);
    ASSERT_TRUE(bag.PutItem(4, 0, a, owner));
    bool merged = false;
    EXPECT_TRUE(bag.PutItem(4, 0, b, owner, &merged));
    EXPECT_TRUE(merged);
    EXPECT_EQ(5, SGetItem(a)->GetCount());
    EXPECT_EQ(nullptr, SGetItem(b)) << "the arriving stack is destroyed";
    const SItemTemplateId ore = Id(2, PIL_ORE, 0, 0);
    ASSERT_NE(nullptr, SGetItem(c));
    // The refused stack must come through untouched and still alive, because the caller keeps
    // ownership of it.
    EXPECT_EQ(ore, SGetItem(c)->GetTemplateId());
    EXPECT_FALSE(bag.PutItem(4, 0, c, owner)) << "3 more do not fit";
    EXPECT_EQ(5, SGetItem(a)->GetCount());
    EXPECT_EQ(1, bag.GetUsed());
    EXPECT_FALSE(bag.PutItem(4, 0, c, -1)) << "no live owner";
    // Nothing took this item over, so the test has to destroy it.
    m_Items.DestoryItem(c);
}

TEST_F(PlayerItemListTest, GridFindsFreeCellsAndCountsBeyondTheOpenPart)
{
    SItemGrid grid;
    grid.Create(10, 1);
    // Ten cells exist but only the first six are open; searches and lookups keep to the open part,
    // while counting does not.
    grid.Reset(6);
    const int32_t owner = (*m_Player)->GetIndex();
    const int32_t a = m_Items.CreateItem(Id(2, PIL_ORE, 0, 0), 5, 21);
    ASSERT_TRUE(grid.PutItem(1, 0, a, owner));
    // The fifth value is the stack size and the sixth the amount wanted, here 12 wood in stacks of
    // 5.
    SItemStackReq req{2, PIL_WOOD, 0, 0, 5, 12, nullptr};
    int32_t c = 0, r = 0;
    ASSERT_TRUE(grid.FindFreeCell(&req, c, r));
    // The result is the last of the free cells needed, not the first: 12 / 5 rounds up to 3, and
    // column 1 is taken.
    EXPECT_EQ(3, c) << "12 items of stack 5 need three free cells: 0, 2 and 3";
    // 26 / 5 rounds up to 6, but only columns 0, 2, 3, 4 and 5 are free in the open part. The
    // failed search sets the column to -1.
    req.m_Count = 26;
    EXPECT_FALSE(grid.FindFreeCell(&req, c, r)) << "the sixth free cell lies beyond the open size";
    EXPECT_EQ(-1, c);
    grid.SetOpenSize(10);
    const int32_t b = m_Items.CreateItem(Id(2, PIL_ORE, 0, 0), 2, 22);
    ASSERT_TRUE(grid.PutItem(8, 0, b, owner));
    grid.SetOpenSize(6);
    // 5 at column 1 plus 2 at column 8. Shrinking hides the second stack from GetItemAt but does
    // not take it out of the count.
    EXPECT_EQ(7, grid.CountByTemplate(2, PIL_ORE, 0));
    EXPECT_EQ(-1, grid.GetItemAt(8, 0));
    EXPECT_TRUE(grid.SetMoney(5));
    // -1 opens every cell. Reset also clears the money and forgets the items without destroying
    // them, so the test destroys both below.
    grid.Reset(-1);
    EXPECT_EQ(10, grid.GetOpenSize());
    EXPECT_EQ(0, grid.GetMoney());
    EXPECT_EQ(0, grid.GetUsed());
    m_Items.DestoryItem(a);
    m_Items.DestoryItem(b);
}

TEST_F(PlayerItemListTest, MoneyIsCappedRefusedAndAnnounced)
{
    // Money is kept between 0 and 2000000000. The first value is cut to the limit, the negative
    // one is refused, and all three places are announced, even the one that stays 0.
    Receive(Money(103, {2100000000, -5, 30}));
    EXPECT_EQ(2000000000, m_List->GetMoneyByPlace(1));
    EXPECT_EQ(0, m_List->GetMoneyByPlace(2)) << "a negative value is refused";
    EXPECT_EQ(30, m_List->GetMoneyByPlace(3));
    EXPECT_EQ("I.MoneyChged(1,2000000000) I.MoneyChged(2,0) I.MoneyChged(3,30)", TakeEvents());

    Receive(Money(103, {1999999999, 0, 0}));
    TakeEvents();
    // An amount that would pass the limit is refused whole, not cut as in a server record. Earning
    // 1 lands exactly on 2000000000 and is allowed.
    EXPECT_FALSE((*m_Player)->Earn(2000000000LL));
    EXPECT_EQ(1999999999, m_List->GetItemboxMoney());
    EXPECT_TRUE((*m_Player)->Earn(1));
    EXPECT_FALSE((*m_Player)->Pay(-1));
    EXPECT_FALSE((*m_Player)->Pay(2000000001LL));
    // The refused Earn and both refused Pay calls fire no event; only the successful Earn does.
    EXPECT_EQ("I.MoneyChged(1,2000000000)", TakeEvents());

    Receive(Money(104, {1999999000, 7}));
    // The notice's text is the string table's words around the amount.
    EXPECT_EQ("C.BindMoney(Gained 1999999000 bound money,1999999000) I.BindMoneyChged(1,1999999000) "
              "I.BindMoneyChged(2,7)",
              TakeEvents());
    // The cut comes before the gain is worked out: 2000000000 - 1999999000 = 1000, not the
    // 100001000 the record suggests.
    Receive(Money(104, {2100000000, 7}));
    EXPECT_EQ(2000000000, m_List->GetItemboxBindMoney());
    EXPECT_EQ("C.BindMoney(Gained 1000 bound money,1000) I.BindMoneyChged(1,2000000000) I.BindMoneyChged(2,7)",
              TakeEvents())
        << "the gain is what was kept";
    // One value makes 5 bytes where two make 9, so the record is dropped before its 5 can replace
    // the amount.
    Receive(Money(104, {5}));
    EXPECT_EQ(2000000000, m_List->GetItemboxBindMoney()) << "a short record is refused";
}

TEST_F(PlayerItemListTest, BagSyncClearsReplacesAndMerges)
{
    // Arguments after the id are template, place, column and count. Place 1 is the bag, which the
    // list holds as box 0.
    Receive(BagSync(101, Id(2, PIL_ORE, 0, 0), 1, 0, 3));
    ASSERT_NE(nullptr, At(1, 0));
    EXPECT_EQ(101u, At(1, 0)->GetItemId());
    EXPECT_EQ(1, m_List->GetItemPlaceByID(101));
    // A different kind in the same cell: the old item goes first.
    Receive(BagSync(102, Id(2, PIL_ROCK, 0, 0), 1, 0, 1));
    EXPECT_EQ(102u, At(1, 0)->GetItemId());
    EXPECT_EQ(nullptr, m_List->SearchID(101));
    EXPECT_EQ(1, m_List->GetItemCount());
    // Item id 0 clears the cell and adds nothing.
    Receive(BagSync(0, Id(2, PIL_ORE, 0, 0), 1, 0, 1));
    EXPECT_EQ(nullptr, At(1, 0));
    EXPECT_EQ(0, m_List->GetItemCount());
    // The list's count could be right while a replaced item stayed allocated, so the pool is
    // checked as well.
    EXPECT_EQ(0, SGetItemPool()->GetUsedCount());
    // Two partial stacks into one empty cell in two messages: the second replaces the first,
    // since the sync removes what lay there. Into an occupied cell through the list they merge.
    Receive(BagSync(103, Id(2, PIL_ORE, 0, 0), 1, 2, 2));
    const int32_t extra = m_Items.CreateItem(Id(2, PIL_ORE, 0, 0), 3, 104);
    bool merged = false;
    // AddItem keeps what lies in the cell, unlike a sync, so 2 + 3 merge to 5 and item 104 gives
    // its pool slot back.
    ASSERT_TRUE(m_List->AddItem(extra, 1, 2, 0, 0, &merged));
    EXPECT_TRUE(merged);
    EXPECT_EQ(5, CountAt(1, 2));
    EXPECT_EQ(1, m_List->GetItemCount());
    EXPECT_EQ(1, SGetItemPool()->GetUsedCount());
    TakeEvents();
    // Places above 12 are ignored.
    Receive(BagSync(105, Id(2, PIL_ORE, 0, 0), 13, 0, 1));
    EXPECT_EQ(1, SGetItemPool()->GetUsedCount());
}

TEST_F(PlayerItemListTest, AFailedReplacementKeepsTheOldItem)
{
    // Without a character the equip test fails, so a notifying sync into a worn slot is refused.
    Receive(BagSync(150, Id(0, 0, 1, 0), 0, 0, 1));
    ASSERT_NE(nullptr, m_List->GetEquipment(0));
    EXPECT_EQ(0, m_List->GetItemPlaceByID(150));
    EXPECT_EQ(0, m_List->GetWeaponType());
    // The last argument sets the notify byte. The axe is refused, and the sword must still be
    // worn: the old item may not go before the new one is known to fit.
    Receive(BagSync(151, Id(0, 0, 2, 0), 0, 0, 1, 1));
    ASSERT_NE(nullptr, m_List->GetEquipment(0));
    EXPECT_EQ(150u, m_List->GetEquipment(0)->GetItemId());
    EXPECT_EQ(nullptr, m_List->SearchID(151));
    EXPECT_EQ(1, SGetItemPool()->GetUsedCount());
    EXPECT_TRUE(m_List->HaveItemEquiped(0, 1, 0));
    // A record that ends before the packed-item text changes nothing either.
    std::string cut = BagSync(152, Id(0, 0, 2, 0), 0, 0, 1);
    // BagSync makes 56 bytes, so the record is one byte short.
    cut.resize(55);
    Receive(cut);
    EXPECT_EQ(150u, m_List->GetEquipment(0)->GetItemId());
    EXPECT_EQ(1, SGetItemPool()->GetUsedCount());
    // Clearing the position by the server's word.
    std::string clear(4, '\0');
    PutU8(clear, 0, 97);
    Receive(clear);
    EXPECT_EQ(nullptr, m_List->GetEquipment(0));
    EXPECT_EQ(0, SGetItemPool()->GetUsedCount());
}

TEST_F(PlayerItemListTest, RemovalsKeepTheCursorBagsAndRestoreList)
{
    // Ids 201 to 203 land in columns 0 to 2; rock does not stack, so they stay three entries.
    for (uint32_t id = 201; id <= 203; ++id)
        Receive(BagSync(id, Id(2, PIL_ROCK, 0, 0), 1, static_cast<int32_t>(id - 201), 1));
    m_List->BeginIter();
    SItem* first = m_List->NextIter(-1);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(201u, first->GetItemId());
    // Remove the entry the cursor stands on (202): iteration goes on with 203.
    std::string rm(6, '\0');
    PutU8(rm, 0, 96);
    PutU32(rm, 1, 202);
    Receive(rm);
    SItem* next = m_List->NextIter(-1);
    ASSERT_NE(nullptr, next);
    EXPECT_EQ(203u, next->GetItemId());
    EXPECT_EQ(nullptr, m_List->NextIter(-1));

    // A bag in a bag slot grows the bag and is not removed by a removal message.
    m_List->GetBox(0)->Reset(40);
    const int32_t before = m_List->GetSizeByPlace(1, 1);
    Receive(BagSync(210, Id(3, 1, 0, 1), 5, 0, 1));
    EXPECT_EQ(before + 8, m_List->GetSizeByPlace(1, 1));
    PutU32(rm, 1, 210);
    // The same record that removed item 202 has to leave a worn bag alone, since its removal would
    // take away cells that may be filled.
    Receive(rm);
    EXPECT_EQ(5, m_List->GetItemPlaceByID(210));

    // The restore list keeps the newest twelve.
    Receive(BagSync(220, Id(2, PIL_ROCK, 0, 0), 2, 3, 1));
    // Twelve entries pointing at no real place fill the list, so syncing item 220 adds a
    // thirteenth and pushes the oldest out.
    for (int32_t i = 0; i < 12; ++i)
        m_List->PushToRestoreList(-1, i, 0);
    m_List->SyncRestoreItem(220);
    EXPECT_EQ(12, m_List->GetRestoreCnt());
    // Newest entries are at the end: 220 sits at index 11, and index 0 is a placeholder with no
    // item behind it. Index 12 is already out of range.
    EXPECT_EQ(220u, m_List->GetRestoreItem(11)->GetItemId());
    EXPECT_EQ(nullptr, m_List->GetRestoreItem(0));
    EXPECT_FALSE(m_List->RemoveFromRestore(12));
    EXPECT_EQ(0, m_List->ReqGetRestoreItem(11));
    EXPECT_EQ(1, m_List->ReqGetRestoreItem(0));
}

TEST_F(PlayerItemListTest, ClearItemListEmptiesEveryBox)
{
    // Items in three different boxes, so that clearing only the bag would not pass.
    Receive(BagSync(301, Id(2, PIL_ROCK, 0, 0), 1, 0, 1));
    Receive(BagSync(302, Id(2, PIL_ROCK, 0, 0), 3, 1, 1));
    Receive(BagSync(303, Id(3, 2, 0, 0), 7, 4, 1));
    m_List->ClearItemList();
    EXPECT_EQ(0, SGetItemPool()->GetUsedCount());
    for (int32_t b = 0; b < ITEM_BOX_COUNT; ++b) {
        EXPECT_EQ(0, m_List->GetBox(b)->GetUsed()) << b;
        // Walks all cells, also those beyond the open size, because an index left there would
        // point at a freed pool slot.
        for (int32_t i = 0; i < m_List->GetBox(b)->GetCellCount(); ++i)
            EXPECT_EQ(-1, m_List->GetBox(b)->GetCell(i));
    }
    EXPECT_EQ(-1, m_List->GetOwner());
}

TEST_F(PlayerItemListTest, ArrangeMergesStacksAndPacksTheBox)
{
    Receive(BagSync(401, Id(2, PIL_ORE, 0, 0), 1, 0, 3));
    Receive(BagSync(402, Id(2, PIL_ORE, 0, 0), 1, 2, 4));
    TakeEvents();
    // 3 + 4 ore become one full stack of 5 and a rest of 2, packed from column 0 on.
    m_List->DoArange(1);
    EXPECT_EQ(5, CountAt(1, 0));
    EXPECT_EQ(2, CountAt(1, 1));
    EXPECT_EQ(nullptr, At(1, 2)) << "the empty cell moves to the end";
    EXPECT_EQ(2, m_List->GetItemCount());
    // Arranging moves items between cells, so each list entry's column and row must be updated
    // too; otherwise later lookups by id would reach the wrong cell.
    for (uint32_t id : {401u, 402u}) {
        const SPlayerItem* e = m_List->FindEntry(id);
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(m_List->GetBox(0)->GetItemAt(e->m_Col, e->m_Row), e->m_Index) << "index follows the cells";
    }
    EXPECT_TRUE(Sent().empty()) << "arranging is client-side";

    // Sort weight first: the wood moves before the ore.
    Receive(BagSync(403, Id(2, PIL_WOOD, 0, 0), 1, 6, 1));
    // Wood has sort weight 3 and ore 0, and the higher weight goes first, pushing the two ore
    // stacks one column on.
    m_List->DoArange(1);
    EXPECT_EQ(403u, At(1, 0)->GetItemId());
    EXPECT_EQ(5, CountAt(1, 1));
    EXPECT_EQ(2, CountAt(1, 2));

    // The warehouse is never arranged on the client.
    Receive(BagSync(404, Id(2, PIL_ROCK, 0, 0), 2, 5, 1));
    m_List->DoArange(2);
    EXPECT_EQ(404u, At(2, 5)->GetItemId());
}

TEST_F(PlayerItemListTest, ServerMovesFollowTheMoveRules)
{
    Receive(BagSync(501, Id(2, PIL_ROCK, 0, 0), 1, 0, 1));
    Receive(BagSync(502, Id(2, PIL_WOOD, 0, 0), 1, 1, 2));
    std::string mv(7, '\0');
    // The record holds place, column and row of the source in bytes 1 to 3 and of the target in
    // bytes 4 to 6. The rows stay 0, and the buffer is reused, so each call must set all four
    // other bytes.
    const auto move = [&](int f, int fc, int t, int tc) {
        PutU8(mv, 0, 98);
        PutU8(mv, 1, static_cast<uint8_t>(f));
        PutU8(mv, 2, static_cast<uint8_t>(fc));
        PutU8(mv, 4, static_cast<uint8_t>(t));
        PutU8(mv, 5, static_cast<uint8_t>(tc));
        Receive(mv);
    };
    move(1, 0, 5, 0);
    EXPECT_EQ(501u, At(1, 0)->GetItemId()) << "bag slots are no move target";
    EXPECT_EQ(nullptr, At(5, 0));
    // Rock and wood cannot merge, so the occupied target cell leads to an exchange.
    move(1, 0, 1, 1);
    EXPECT_EQ(502u, At(1, 0)->GetItemId()) << "two kinds exchange cells";
    EXPECT_EQ(501u, At(1, 1)->GetItemId());
    EXPECT_EQ(1, m_List->GetItemUIPosByID(501));
    move(1, 1, 3, 4);
    EXPECT_EQ(501u, At(3, 4)->GetItemId());
    EXPECT_EQ(3, m_List->GetItemPlaceByID(501));
    // Item 501 has to stay at place 3 here; the move is refused as a whole, not sent elsewhere.
    move(3, 4, 7, 0);
    EXPECT_EQ(501u, At(3, 4)->GetItemId()) << "no move from place 3 to the task box";
    move(1, 0, 10, 0);
    EXPECT_EQ(nullptr, At(10, 0)) << "the gem room takes only from the warehouse";

    // Taking a bag of 8 out of its slot into an empty bag cell shrinks the bag only when its last
    // 8 cells are free and the target lies below the new size.
    m_List->GetBox(0)->Reset(40);
    Receive(BagSync(510, Id(3, 1, 0, 1), 5, 0, 1));
    // Read after the bag is worn, so it includes the 8 added cells. If it is 48, taking the bag
    // off removes columns 40 to 47.
    const int32_t open = m_List->GetSizeByPlace(1, 1);
    // This target is the last open cell, one of those the move itself would take away.
    move(5, 0, 1, open - 1);
    EXPECT_EQ(510u, At(5, 0)->GetItemId());
    // Puts a rock into the last 8 cells. The target at column 5 is fine now, so the rock alone is
    // what blocks the move.
    Receive(BagSync(511, Id(2, PIL_ROCK, 0, 0), 1, open - 2, 1));
    move(5, 0, 1, 5);
    EXPECT_EQ(510u, At(5, 0)->GetItemId()) << "a filled cell among the last 8";
    std::string rm(6, '\0');
    PutU8(rm, 0, 96);
    PutU32(rm, 1, 511);
    Receive(rm);
    TakeEvents();
    // With the rock gone both conditions hold: the bag goes to column 5 and the open size falls by
    // 8.
    move(5, 0, 1, 5);
    EXPECT_EQ(510u, At(1, 5)->GetItemId());
    EXPECT_EQ(open - 8, m_List->GetSizeByPlace(1, 1));
    EXPECT_NE(std::string::npos, TakeEvents().find("I.OnBagSized(1)"));
}

TEST_F(PlayerItemListTest, RequestsSendTheirRecords)
{
    Receive(BagSync(601, Id(1, 1, 0, 0), 1, 0, 4));
    Receive(BagSync(602, Id(2, PIL_ROCK, 0, 0), 2, 0, 1));
    // Drops records sent while the items came in, so the next call returns only those of the two
    // move requests.
    Sent();
    // The last argument is the count. 1 of 4 sends a split with the count in its last four bytes;
    // all 4 send a plain move, which carries no count.
    EXPECT_TRUE(m_List->ReqMoveItem(1, 0, 1, 3, 0, 1));
    EXPECT_TRUE(m_List->ReqMoveItem(1, 0, 1, 3, 0, 4));
    const auto sent = Sent();
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ((std::vector<uint8_t>{12, 1, 0, 0, 0, 0, 1, 3, 0, 0, 0, 1, 0, 0, 0}), sent[0]) << "part of a stack";
    EXPECT_EQ((std::vector<uint8_t>{11, 1, 0, 0, 0, 0, 1, 3, 0, 0, 0}), sent[1]) << "the whole stack";
    // The cells change only when the server answers with its own records.
    EXPECT_EQ(4, CountAt(1, 0)) << "requests change nothing locally";

    EXPECT_FALSE(m_List->ReqMoveItem(1, 0, 5, 0, 0, 0)) << "bag slots refused";
    EXPECT_FALSE(m_List->ReqThrow(602)) << "warehouse items are not thrown away";
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(m_List->ReqThrow(601));
    // 601 is 0x259, so the id travels as 59 02 00 00.
    EXPECT_EQ((std::vector<std::vector<uint8_t>>{{13, 0x59, 2, 0, 0}}), Sent());

    // The caller names only the target place; the first free column, 0, is filled in for it.
    EXPECT_TRUE(m_List->ReqAutoMoveItem(1, 0, 3));
    EXPECT_EQ((std::vector<std::vector<uint8_t>>{{11, 1, 0, 0, 0, 0, 3, 0, 0, 0, 0}}), Sent());
    // Ids 611 to 614 take columns 1 to 4 and 615 takes column 0, which fills all five cells of
    // place 3.
    for (int32_t c = 1; c < 5; ++c)
        Receive(BagSync(static_cast<uint32_t>(610 + c), Id(2, PIL_ROCK, 0, 0), 3, c, 1));
    Receive(BagSync(615, Id(2, PIL_ROCK, 0, 0), 3, 0, 1));
    TakeEvents();
    EXPECT_FALSE(m_List->ReqAutoMoveItem(1, 0, 3));
    EXPECT_EQ("I.BackpackFull()", TakeEvents());
    EXPECT_TRUE(Sent().empty());
}

TEST_F(PlayerItemListTest, MoneyMovesOnlyWhatTheSourceHolds)
{
    Receive(Money(103, {99, 0, 0}));
    // More than the source holds is refused whole; the 99 are not sent as a part payment.
    EXPECT_EQ(0, m_List->ReqMoveMoney(1, 2, 100));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(99, m_List->GetMoneyByPlace(1));
    EXPECT_EQ(0, m_List->ReqMoveMoney(1, 3, 10)) << "only between the bag and the warehouse";
    EXPECT_EQ(0, m_List->ReqMoveMoney(1, 2, 0));
    // Unlike an item move, a money move changes both amounts locally at once: 99 - 40 = 59 and 0 +
    // 40 = 40.
    EXPECT_EQ(1, m_List->ReqMoveMoney(1, 2, 40));
    EXPECT_EQ(59, m_List->GetMoneyByPlace(1));
    EXPECT_EQ(40, m_List->GetMoneyByPlace(2));
    EXPECT_EQ(1u, Sent().size());
    // A gain that would pass the limit gives the amount back.
    Receive(Money(103, {10, 2000000000, 0}));
    // The warehouse is already at 2000000000. The 5 must come back to the bag, and no record may
    // go out.
    EXPECT_EQ(0, m_List->ReqMoveMoney(1, 2, 5));
    EXPECT_EQ(10, m_List->GetMoneyByPlace(1));
    EXPECT_TRUE(Sent().empty());
}

// Try-on works on copies, so the caller keeps its own item, and the copies belong to the try-on
// box at place 11.
TEST_F(PlayerItemListTest, TryOnCopiesReplaceTheSameFigurePart)
{
    const int32_t sword = m_Items.CreateItem(Id(0, 0, 1, 0), 1, 0);
    const int32_t axe = m_Items.CreateItem(Id(0, 0, 2, 0), 1, 0);
    const int32_t rock = m_Items.CreateItem(Id(2, PIL_ROCK, 0, 0), 1, 0);
    // This value is set on the item itself and does not come from the template, so finding 77 on
    // the copy shows that it is carried over.
    SGetItem(sword)->SetMallGoods(77);
    EXPECT_EQ(0, m_List->TryOnItem(SGetItem(sword)));
    ASSERT_NE(nullptr, At(11, 0));
    EXPECT_NE(SGetItem(sword), At(11, 0)) << "a copy goes into the box";
    EXPECT_EQ(77, At(11, 0)->GetMallGoods());
    // The axe has figure part 2 like the sword, so its copy takes over that cell and the sword's
    // copy is freed.
    EXPECT_EQ(0, m_List->TryOnItem(SGetItem(axe)));
    EXPECT_EQ(Id(0, 0, 2, 0), At(11, 0)->GetTemplateId()) << "same figure part: the same cell";
    EXPECT_EQ(nullptr, At(11, 1));
    // Rock has figure part -1 and cannot be shown on the figure.
    EXPECT_EQ(-1, m_List->TryOnItem(SGetItem(rock)));
    EXPECT_EQ(-1, m_List->TryOnItem(nullptr));
    // Three originals and a single copy, since the first copy was freed when it was replaced.
    EXPECT_EQ(4, SGetItemPool()->GetUsedCount());
    m_List->ClearItemList();
    EXPECT_EQ(3, SGetItemPool()->GetUsedCount()) << "clearing the list frees the copies";
    for (int32_t i : {sword, axe, rock})
        m_Items.DestoryItem(i);
}

TEST_F(PlayerItemListTest, RoomCostsAndGemRoom)
{
    // With only size 1 open at place 3, the next sizes are 2 and 3, which cost 20 and 30. Asking
    // for 9 more stops at row 4, the last one: 20 + 30 + 40 = 90.
    m_List->GetBox(2)->Reset(1);
    EXPECT_EQ(20 + 30, m_List->GetAddRoomSizeCost(3, 2)) << "rows after the open size";
    EXPECT_EQ(20 + 30 + 40, m_List->GetAddRoomSizeCost(3, 9)) << "no further than the table";
    EXPECT_EQ(0, m_List->GetAddRoomSizeCost(3, 0));
    EXPECT_EQ(0, m_List->GetAddRoomSizeCost(13, 1));

    EXPECT_TRUE(m_List->HasEnoughGemRoom("5,1,0,0", 0, 1));
    // An id without a template row is refused even though the room is still empty.
    EXPECT_FALSE(m_List->HasEnoughGemRoom("5,9,0,0", 0, 1)) << "no such gem";
    // Sixteen rubies fill all the cells the gem room has open at the start, so one more finds no
    // place.
    for (int32_t c = 0; c < 16; ++c)
        Receive(BagSync(static_cast<uint32_t>(700 + c), Id(5, 1, 0, 0), 10, c, 1));
    EXPECT_FALSE(m_List->HasEnoughGemRoom("5,1,0,0", 0, 1));
    EXPECT_TRUE(m_List->HasEnoughGemRoom("5,1,0,0", 2, 1));
    EXPECT_EQ(16, m_List->CountGemsInRoom(5, 1, 0));
    EXPECT_EQ(16, m_List->CountItemInAllBox(5, 1, 0, -1, false));
    EXPECT_EQ(1, m_List->CheckCanDistiInlay(nullptr, 0));
}

// Each side of an exchange must be judged on its own: the ring leaves the bag and drops out of the
// upgradable list, while the rock that comes in is not added.
TEST_F(PlayerItemListTest, UpgradableListFollowsEachItemOfAnExchange)
{
    Receive(BagSync(801, Id(0, 3, 1, 0), 1, 0, 1));
    Receive(BagSync(802, Id(2, PIL_ROCK, 0, 0), 3, 0, 1));
    EXPECT_EQ(1, m_List->GetUpgradableCount());
    TakeEvents();
    std::string mv(7, '\0');
    // Bytes left at zero mean column 0 and row 0 on both sides, so this swaps the first cells of
    // places 1 and 3.
    PutU8(mv, 0, 98);
    PutU8(mv, 1, 1);
    PutU8(mv, 4, 3);
    Receive(mv);
    EXPECT_EQ(802u, At(1, 0)->GetItemId());
    EXPECT_EQ(801u, At(3, 0)->GetItemId());
    EXPECT_EQ(0, m_List->GetUpgradableCount()) << "the ring left the bag; the rock is not upgradable";
    const std::string ev = TakeEvents();
    EXPECT_NE(std::string::npos, ev.find("I.OnUpgradableRmv()"));
    EXPECT_EQ(std::string::npos, ev.find("I.OnUpgradableAdd()"));
    EXPECT_NE(std::string::npos, ev.find("T.OnBagChged()")) << "the move crossed the bag";
    // The same exchange backwards brings the ring into the bag and onto the list again.
    PutU8(mv, 1, 3);
    PutU8(mv, 4, 1);
    Receive(mv);
    EXPECT_EQ(1, m_List->GetUpgradableCount());
    // Iteration by place: the bag only.
    m_List->BeginIter();
    SItem* item = m_List->NextIter(4);
    ASSERT_NE(nullptr, item);
    EXPECT_EQ(801u, item->GetItemId());
    // The rock is back at place 3, so the ring is the only item this iteration may meet.
    EXPECT_EQ(nullptr, m_List->NextIter(4));
}

namespace {

// The local player wears its items on a character of its own (template 1: profession 0, sex 0).
class PlayerItemListWornTest : public PlayerItemListTest {
protected:
    std::vector<std::pair<int, std::vector<TemplateRow>>> Templates() override
    {
        auto tables = PlayerItemListTest::Templates();
        // Relies on the base listing T_WEAPON first and the sword as its first row.
        tables[0].second[0].Set(ITEMT_RES_PROF, 7);  // the sword's look for profession 0, sex 0
        return tables;
    }
    void WriteTables() override
    {
        PlayerItemListTest::WriteTables();
        // Written on top of the base's tables and before the configuration is loaded, because the
        // character created in SetUp needs template 1.
        znvtest::WriteFile(m_Dir / "settings/npc/npctemplate.txt", npctest::TemplateText(npctest::DefaultTemplates()));
    }
    void SetUp() override
    {
        PlayerItemListTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(SCreateNpcPool());
        uint32_t id = 0;
        // Takes a pool slot and also hands out an id; both go into InitWithTemplate, and the index
        // is needed again to free the slot.
        m_Index = SNpcSet::AllocNpcSlot(true, &id);
        ASSERT_GE(m_Index, 0);
        m_Npc = SGetNpcSlot(m_Index);
        ASSERT_NE(m_Npc, nullptr);
        ASSERT_EQ(1, m_Npc->InitWithTemplate(m_Index, static_cast<int32_t>(id), 1, 1, -1, 1, 0));
        // The link is made in both directions: the character knows its player, and the player
        // finds its character by pool index.
        m_Npc->SetPlayerIndex(0);
        (*m_Player)->SetNpcIndex(m_Index);
    }
    void TearDown() override
    {
        // SetUp may have stopped before a character was made, hence the null check. The character
        // is shut down before its slot is freed, and both happen before the pool goes.
        if (m_Npc && m_Npc->IsValid()) {
            m_Npc->Uninit();
            SNpcSet::FreeNpcSlot(true, m_Index);
        }
        SDestroyNpcPool();
        PlayerItemListTest::TearDown();
    }
    int32_t m_Index = -1;
    SNpc* m_Npc = nullptr;
};

}  // namespace

TEST_F(PlayerItemListWornTest, WearingAnItemChangesTheCharactersFigure)
{
    // Taken before anything is worn; the last check uses it to show that look 7 really came from
    // the sword.
    const uint32_t before = m_Npc->GetFigurePart(2);
    Receive(BagSync(150, Id(0, 0, 1, 0), 0, 0, 1));
    ASSERT_NE(nullptr, m_List->GetEquipment(0));
    EXPECT_EQ(7u, m_Npc->GetFigurePart(2)) << "the sword shows its look on figure part 2";
    // Taking it off shows the part's default look again.
    std::string clear(4, '\0');
    PutU8(clear, 0, 97);
    Receive(clear);
    EXPECT_EQ(nullptr, m_List->GetEquipment(0));
    // The default look of this part is 1, so taking the sword off must not leave 7 or 0 behind.
    EXPECT_EQ(1u, m_Npc->GetFigurePart(2));
    EXPECT_NE(7u, before);
}

// The last case shows why the product needs more than 32 bits: (5 x 1000000 + 1000000 x 6) x
// 2000000 / 10000 = 2200000000, which is above 2147483647.
TEST_F(PlayerItemListTest, RepairCostsFollowColourAndWear)
{
    // (colour x k0 + k1 x (colour + 1)) x (max - current durability) / 10000, truncated.
    struct Case { int32_t colour, maxDur, curDur, k0, k1, cost; } cases[] = {
        {0, 1000, 1000, 50, 20, 0},                     // unworn
        {0, 1000, 0, 50, 20, 2},                        // 20 x 1000 / 10000
        {3, 1000, 500, 50, 20, 11},                     // 230 x 500 / 10000 = 11.5
        {5, 2000000, 0, 1000000, 1000000, 2147483647},  // beyond 32 bits: capped
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.cost, SCalcRepairCost(c.colour, c.maxDur, c.curDur, c.k0, c.k1)) << c.colour << "," << c.curDur;
    // Without factors in the item settings nothing costs; an unknown id costs nothing.
    Receive(BagSync(150, Id(0, 0, 1, 0), 0, 0, 1));
    // The sword is worn and known here, so the 0 comes from the missing factors, not from a failed
    // lookup.
    EXPECT_EQ(0, m_List->CalcRepairMoney(150));
    EXPECT_EQ(0, m_List->CalcRepairMoney(12345));
    EXPECT_EQ(0, m_List->CalcRepaireAllMoney());
}

// The server syncs an item it already put elsewhere under the same id: the item moves (one cell,
// one index entry, the old cell told it emptied), so clearing either cell later clears what lies
// there and leaves nothing in the pool. A held bag in a bag slot cannot leave it: the sync is
// refused and both stay as they were.
TEST_F(PlayerItemListTest, ASyncOfAHeldIdElsewhereMovesTheItem)
{
    Receive(BagSync(101, Id(2, PIL_ORE, 0, 0), 1, 0, 3));
    TakeEvents();
    // Same id, next column, new count. The item must end up with the record's 2, not with its old
    // 3 or a sum of 5.
    Receive(BagSync(101, Id(2, PIL_ORE, 0, 0), 1, 1, 2));
    EXPECT_EQ(nullptr, At(1, 0));
    ASSERT_NE(nullptr, At(1, 1));
    EXPECT_EQ(101u, At(1, 1)->GetItemId());
    EXPECT_EQ(2, CountAt(1, 1));
    EXPECT_EQ(1, m_List->GetItemPlaceByID(101));
    EXPECT_EQ(1, m_List->GetItemCount());
    EXPECT_EQ(1, SGetItemPool()->GetUsedCount());
    // The old cell's event carries nil as its item, which lets the script side empty that cell.
    EXPECT_NE(std::string::npos, TakeEvents().find("I.ItemBoxChged(1,0,nil)"));
    EXPECT_NE(std::string::npos, ClientLog().find("item 101 to place 1 column 1 row 0 finds it held at place 1 "
                                                   "column 0 row 0; it moves"));
    // Id 0 clears the cell; with a duplicate entry the counts below would not reach 0.
    Receive(BagSync(0, Id(2, PIL_ORE, 0, 0), 1, 1, 1));
    EXPECT_EQ(nullptr, At(1, 1));
    EXPECT_EQ(0, m_List->GetItemCount());
    EXPECT_EQ(0, SGetItemPool()->GetUsedCount());

    m_List->GetBox(0)->Reset(40);
    Receive(BagSync(210, Id(3, 1, 0, 1), 5, 0, 1));
    ASSERT_EQ(5, m_List->GetItemPlaceByID(210));
    // The record gives the worn bag's id to an ore. It is refused before the bag is touched.
    Receive(BagSync(210, Id(2, PIL_ORE, 0, 0), 1, 2, 1));
    EXPECT_NE(std::string::npos, ClientLog().find("item 210 to place 1 column 2 row 0 finds it held at place 5 "
                                                   "column 0 row 0; refused"));
    EXPECT_EQ(5, m_List->GetItemPlaceByID(210));
    EXPECT_EQ(nullptr, At(1, 2));
    EXPECT_EQ(1, m_List->GetItemCount());
    // The one used slot is the bag's, so the refused sync left no new item behind.
    EXPECT_EQ(1, SGetItemPool()->GetUsedCount());
}
