// String resources: ids of the accessors' tables and the texts they give.
#include <gtest/gtest.h>

#include <string>

#include "client/core/string_res.h"
#include "tests/support/temp_dir.h"

namespace {

// A string table whose row r holds "s<r+1>", for `rows` rows.
class StringResTest : public ::testing::Test {
protected:
    // Writes two heading lines and then the rows, so the text "s313" can only come from id 313 and
    // shows which id an accessor used. Call it once per test: a second call would overwrite m_Res
    // without releasing the first table.
    void Load(int rows) {
        std::string text = "STRING\r\n0\r\n";
        for (int i = 1; i <= rows; ++i) text += "s" + std::to_string(i) + "\r\n";
        znvtest::WriteFile(m_Dir / "stringres.txt", text);
        m_Creator.SetFilePath((m_Dir / "stringres.txt").c_str());
        m_Res = static_cast<SStringRes*>(m_Creator.CreateCfg());
        m_Res->Preload();
        ASSERT_TRUE(m_Res->Load(nullptr));
    }
    void TearDown() override {
        // A test that failed before the table was created leaves this null.
        if (m_Res) m_Res->Release();
    }
    znvtest::TempDir m_Dir;
    SStringResCreator m_Creator;
    SStringRes* m_Res = nullptr;
};

}  // namespace

TEST_F(StringResTest, TextAccessors) {
    // Enough rows for every id used below, so an empty text means that the accessor has no id for
    // the code, not that the table is short.
    Load(1100);
    // Codes do not map evenly: login code 12 gives 313 + 12 = 325, 13 has no text, and 14 goes on
    // with 326.
    struct Case {
        const char* got;
        const char* want;
    } cases[] = {
        {m_Res->LoginCode2Msg(0), "s313"},   {m_Res->LoginCode2Msg(12), "s325"},
        {m_Res->LoginCode2Msg(13), ""},      {m_Res->LoginCode2Msg(14), "s326"},
        {m_Res->LoginCode2Msg(17), "s85"},   {m_Res->LoginCode2Msg(18), ""},
        {m_Res->LoginCode2Msg(24), "s823"},  {m_Res->LoginCode2Msg(25), ""},
        {m_Res->ProfName(2), "s3"},          {m_Res->ProfName(3), ""},
        {m_Res->SexName(1), "s5"},           {m_Res->ChatRoomName(0), ""},
        {m_Res->ChatRoomName(1), "s10"},     {m_Res->ChatRoomName(8), ""},
        {m_Res->WeaponTypeName(2), "s333"},  {m_Res->WeaponTypeName(9), ""},
        {m_Res->WeaponTypeName(-1), ""},     {m_Res->ItemPartName(8), "s348"},
        {m_Res->ExpChangeText(57), "s742"},  {m_Res->DefFriendGroupName(3), "s8"},
        {m_Res->FixedText423(), "s423"},     {m_Res->DayPeriodName(5), "s111"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.want, c.got);
    // These two accessors give null past their range, where the others give an empty text.
    EXPECT_EQ(nullptr, m_Res->DamageTypeName(2));
    EXPECT_STREQ("s337", m_Res->DamageTypeName(1));
    EXPECT_EQ(nullptr, m_Res->ItemPartName(9));
    EXPECT_STREQ("", m_Res->TeamText(3));
}

TEST_F(StringResTest, IdAccessors) {
    // Ten rows are enough, because these accessors return ids without looking up the text. An id
    // of 0 means there is none.
    Load(10);
    EXPECT_EQ(363u, m_Res->ItemResStringId(37));
    EXPECT_EQ(363u, m_Res->IbResultStringId(15));
    EXPECT_EQ(0u, m_Res->ItemResStringId(3));
    EXPECT_EQ(0u, m_Res->ItemResStringId(51));
    EXPECT_EQ(1010u, m_Res->MsgStringId(110));
    EXPECT_EQ(0u, m_Res->MsgStringId(119));
    EXPECT_EQ(987u, m_Res->MsgStringId(170));
    EXPECT_EQ(303u, m_Res->OpResultStringId(41));
    EXPECT_EQ(0u, m_Res->OpResultStringId(42));
    EXPECT_EQ(145u, m_Res->CombatStringId(1));
    EXPECT_EQ(154u, m_Res->CombatStringId(13));
    EXPECT_EQ(160u, m_Res->SocialStringId(6));
    EXPECT_EQ(165u, m_Res->SignupStringId(4));
    EXPECT_EQ(0u, m_Res->TeamStringId(1));
}

TEST_F(StringResTest, ShortTableGivesEmptyTexts) {
    // The table ends exactly at id 422, so 423 is the first missing row. Ids start at 1, which
    // makes 0 invalid too.
    Load(422);
    EXPECT_STREQ("s422", m_Res->FixedText422());
    EXPECT_STREQ("", m_Res->FixedText423());
    EXPECT_STREQ("", m_Res->IdToText(0));
}

TEST(StringResDayPeriod, ByHour) {
    // The periods change at hours 5, 11, 13, 17 and 19.
    const uint32_t want[24] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 3, 3, 3, 3, 4, 4, 5, 5, 5, 5, 5};
    for (uint32_t h = 0; h < 24; ++h) EXPECT_EQ(want[h], SStringRes::DayPeriodOfHour(h)) << h;
}
