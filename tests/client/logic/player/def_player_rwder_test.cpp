// The reward record: its 1587-byte image, the indexed getters and setters, and merging.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "client/logic/player/def_player_rwder.h"

namespace {

SItemTemplateId RwdItemId(int32_t g, int32_t d, int32_t p, int32_t l)
{
    SItemTemplateId id;
    id.m_Genre = g;
    id.m_Detail = d;
    id.m_Particular = p;
    id.m_Level = l;
    return id;
}

// Writes the low byte first whatever the host's byte order, and needs no alignment. The caller
// must leave four bytes from at on, as nothing is checked here.
void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

}  // namespace

TEST(DefPlayerRwder, ImageFieldsSitAtTheirOffsetsAndRoundTrip)
{
    std::vector<uint8_t> img(SDefPlayerRwder::IMAGE_SIZE);
    // Neighbouring bytes differ, so a field that is skipped, shifted or swapped on the way through
    // the record shows up in the comparison of the whole image, even if no line below names it.
    for (size_t i = 0; i < img.size(); ++i)
        img[i] = uint8_t(i * 7 + 3);
    PutLe32(img, 0, 1000);        // money
    PutLe32(img, 8, 5);           // crystal
    PutLe32(img, 16, 9);          // resource 0 kind
    PutLe32(img, 20, 4);          // resource 0 count
    PutLe32(img, 112, 2);         // item 0 genre
    PutLe32(img, 116, 755);       // item 0 detail
    // Creature entries are 20 bytes long, so this is the first field of the second one. The 240
    // bytes from 352 to 592 hold 12 of them.
    PutLe32(img, 352 + 20, 77);   // creature 1 template
    PutLe32(img, 592 + 12, 6);    // stigmata 0 count
    PutLe32(img, 784 + 12 + 8, 3);  // upanishad 1 count
    PutLe32(img, 1156 + 16, 11);  // user-defined 0 count
    PutLe32(img, 1316, uint32_t(-2));  // VIP points
    PutLe32(img, 1320, 40);       // bound mall currency
    std::memset(&img[1324], 0, 256);
    std::memcpy(&img[1324], "gift()", 7);
    // The seven one-byte counts end the image: 1580 + 7 is 1587. The 2s let the creature and
    // upanishad reads at index 1 fall inside their lists; the last count is the user-defined one.
    const uint8_t counts[] = {1, 1, 2, 1, 2, 0, 1};
    std::memcpy(&img[1580], counts, sizeof(counts));

    SDefPlayerRwder r;
    ASSERT_TRUE(r.ReadImage(img.data(), img.size()));
    EXPECT_EQ(r.m_Money, 1000u);
    EXPECT_EQ(r.m_Crystal, 5u);
    EXPECT_EQ(r.GetRwdResourceByIdx(0), 9);
    EXPECT_EQ(r.GetRwdResourceCntByIdx(0), 4u);
    ASSERT_NE(r.GetRwdItemIdByIdx(0), nullptr);
    EXPECT_EQ(r.GetRwdItemIdByIdx(0)->m_Detail, 755);
    ASSERT_NE(r.GetRwdCreatureByIdx(1), nullptr);
    EXPECT_EQ(r.GetRwdCreatureByIdx(1)->CreatureTmpId, 77u);
    EXPECT_EQ(r.GetRwdStimtaCntByIdx(0), 6);
    EXPECT_EQ(r.GetRwdUpanishadCntByIdx(1), 3);
    EXPECT_EQ(r.GetRwdUserDefinedCntByIdx(0), 11);
    EXPECT_EQ(r.m_VipPoint, -2);
    EXPECT_EQ(r.m_BindIB, 40);
    EXPECT_STREQ(r.m_Scripts, "gift()");
    EXPECT_EQ(r.m_UserDefinedCount, 1);

    std::vector<uint8_t> back(SDefPlayerRwder::IMAGE_SIZE);
    r.WriteImage(back.data());
    // Compares all 1587 bytes, so fields without a check of their own must survive reading and
    // writing too.
    EXPECT_EQ(back, img);

    // A short image leaves the record as it was.
    EXPECT_FALSE(r.ReadImage(img.data(), img.size() - 1));
    EXPECT_EQ(r.m_Money, 1000u);
}

TEST(DefPlayerRwder, IndexedAccessStaysInsideCountsAndLists)
{
    SDefPlayerRwder r;
    // The count is far above the 12 entries the list holds, so a getter must check the list's size
    // as well as the count: index 12 is below 200 and still gives null.
    r.m_CreatureCount = 200;  // as a server may send it
    EXPECT_NE(r.GetRwdCreatureByIdx(11), nullptr);
    EXPECT_EQ(r.GetRwdCreatureByIdx(12), nullptr);
    EXPECT_EQ(r.GetRwdCreatureByIdx(-1), nullptr);
    // This list holds 8 entries, so index 8 passes the count of 9 but not the size.
    r.m_UserDefinedCount = 9;
    EXPECT_EQ(r.GetRwdUserDefinedByIdx(8), nullptr);
    EXPECT_EQ(r.GetRwdResourceByIdx(0), 0);  // count 0

    // Setters write inside the list and never change a count.
    r.SetRwdResourceByIdx(11, 4, 5);
    // Index 12 here and index 8 in the next call are the first past their lists; both writes must
    // be dropped without touching the fields behind them.
    r.SetRwdResourceByIdx(12, 4, 5);
    r.SetRwdUserDefinedByIdx(8, 1, 2, 3, 4, 5);
    // The entry is stored although the count is still 0, so GetRwdResourceByIdx would not show it
    // until the count is raised.
    EXPECT_EQ(r.m_Resources[11].m_Count, 5);
    EXPECT_EQ(r.m_ResourceCount, 0);
    EXPECT_EQ(r.m_UserDefinedCount, 9);
}

TEST(DefPlayerRwder, CombineMergesByKeyAndJoinsTexts)
{
    SDefPlayerRwder a, b;
    a.AddItem(RwdItemId(2, 755, 0, 0), 3);
    b.AddItem(RwdItemId(2, 755, 0, 0), 4);
    // Differs from the other item in the detail number alone, which is enough to make a new entry
    // instead of adding to the 3 + 4.
    b.AddItem(RwdItemId(2, 756, 0, 0), 1);
    b.m_UserDefined[0] = SRwdUserDefined{7, 1, 2, 3, 9};
    b.m_UserDefinedCount = 1;
    // Money is unsigned and wraps instead of stopping at its limit: 0xFFFFFFFF + 2 is 1.
    a.m_Money = 0xFFFFFFFFu;
    b.m_Money = 2;
    std::strcpy(a.m_Scripts, "a");
    std::strcpy(b.m_Scripts, "b");
    a.Combine(b);
    ASSERT_EQ(a.m_ItemCount, 2);
    EXPECT_EQ(a.m_Items[0].m_Count, 7);
    EXPECT_EQ(a.m_Items[1].m_Id.m_Detail, 756);
    EXPECT_EQ(a.m_UserDefinedCount, 1);
    EXPECT_EQ(a.m_UserDefined[0].Count, 9);
    EXPECT_EQ(a.m_Money, 1u);
    EXPECT_STREQ(a.m_Scripts, "a b");

    SDefPlayerRwder empty;
    SDefPlayerRwder c;
    std::strcpy(c.m_Scripts, "a");
    c.Combine(empty);
    // The joining space is added even when the other text is empty.
    EXPECT_STREQ(c.m_Scripts, "a ");

    // A full resource list takes no new kinds but still adds to the ones it has.
    SDefPlayerRwder full, more;
    // Takes all 12 places, so kind 40 below finds none, while kind 3 goes from 1 to 6.
    for (int i = 0; i < 12; ++i)
        full.AddResource(i, 1);
    more.AddResource(3, 5);
    more.AddResource(40, 1);
    full.Combine(more);
    EXPECT_EQ(full.m_ResourceCount, 12);
    EXPECT_EQ(full.m_Resources[3].m_Count, 6);
    for (int i = 0; i < 12; ++i)
        EXPECT_NE(full.m_Resources[i].m_Id, 40);

    // Texts are cut to 254 characters.
    SDefPlayerRwder longA, longB;
    std::memset(longA.m_Scripts, 'x', 200);
    std::memset(longB.m_Scripts, 'y', 200);
    longA.Combine(longB);
    // 200 + 1 + 200 characters would be 401; the cut keeps the x's, the space and 53 y's, and
    // leaves room for the terminator in the 256-byte text.
    EXPECT_EQ(std::strlen(longA.m_Scripts), 254u);
}
