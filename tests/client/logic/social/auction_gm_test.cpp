// The auction module's search results and time-left texts, and the game-master questions: the
// list order after a submission, pages held or asked for, and the page count.
#include "client/logic/social/auction_mgr.h"
#include "client/logic/social/game_master_mgr.h"

#include "tests/client/logic/social/social_econ_kit.h"

namespace {

using socialtest::Put16;
using socialtest::Put32;
using socialtest::PutText;

// Feeds raw auction records to the manager and checks the lists it builds and the script events it
// raises.
class AuctionTest : public socialtest::SocialFixture {
protected:
    void SetUp() override
    {
        socialtest::SocialFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_Auc.Init());
        TakeLog();
    }
    void Receive(const std::vector<uint8_t>& m) { m_Auc.ProcessSvrMsg(m.data(), static_cast<uint32_t>(m.size())); }
    // A result of sub-id `sub` with n entries of `entry` bytes (P 3, Q 4, R 5).
    static std::vector<uint8_t> Result(uint8_t sub, uint32_t n, uint32_t entry)
    {
        // Eight bytes of head, then the entries, zero-filled so that a test sets just the fields
        // it looks at. P is at 2, Q at 4, N at 6 and R at 7.
        std::vector<uint8_t> m(8 + n * entry, 0);
        m[0] = 119;
        m[1] = sub;
        Put16(m, 2, 3);
        Put16(m, 4, 4);
        m[6] = static_cast<uint8_t>(n);
        m[7] = 5;
        return m;
    }

    SClientAuctionMgr m_Auc;
};

TEST_F(AuctionTest, TimeLeftInDaysFromOneDayAndASecondElseHours)
{
    // Days count the one just begun: 86401 seconds is one second into the second day and gives 2.
    // Hours are rounded down, so 7199 gives 1, but never below 1, so 0 gives 1 too.
    const struct {
        int32_t seconds;
        const char* text;
    } kCases[] = {{86401, "2"}, {86400, "24"}, {3600, "1"}, {10800, "3"}, {7199, "1"}, {7200, "2"}, {0, "1"}};
    for (const auto& c : kCases)
        EXPECT_EQ(c.text, SClientAuctionMgr::LeftTextOf(c.seconds)) << c.seconds;
}

TEST_F(AuctionTest, SearchResultsFillTheLines)
{
    // An entry has 114 bytes: id at 0, seller at 4, the two prices at 102 and 106, seconds left at
    // 110. The second entry stays zero and still counts as a line.
    std::vector<uint8_t> m = Result(0, 2, 114);
    Put32(m, 8, 77);
    PutText(m, 8 + 4, "Seller");
    Put32(m, 8 + 102, 100);
    Put32(m, 8 + 106, 200);
    Put32(m, 8 + 110, 86401);
    Receive(m);
    ASSERT_EQ(2u, m_Auc.GetAucList().size());
    EXPECT_EQ(77u, m_Auc.GetAucList()[0].AuctionId);
    EXPECT_STREQ("Seller", m_Auc.GetAucList()[0].Seller);
    EXPECT_EQ(100, m_Auc.GetAucList()[0].PriceA);
    EXPECT_EQ(200, m_Auc.GetAucList()[0].PriceB);
    EXPECT_EQ("2", m_Auc.GetAucList()[0].LeftText);
    // The event's order is P, N, Q, R, which differs from the record, where N follows Q.
    EXPECT_EQ("Auc.OnSearchRet(3,2,4,5)", TakeLog());
}

TEST_F(AuctionTest, EightLinesOrACutMessageChangeNothing)
{
    // Puts one line into the list first, so the final count of 1 shows that the refused records
    // neither added to it nor cleared it.
    Receive(Result(0, 1, 114));
    Receive(Result(1, 0, 96));
    TakeLog();
    // The length fits eight entries exactly, so the count itself is what gets refused.
    Receive(Result(0, 8, 114));
    Receive(Result(1, 8, 96));
    std::vector<uint8_t> cut = Result(0, 2, 114);
    cut.pop_back();
    Receive(cut);
    Receive({119, 0, 1, 0});
    Receive({119, 2, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ("", TakeLog());
    EXPECT_EQ(1u, m_Auc.GetAucList().size());
}

TEST_F(AuctionTest, RequestEntriesWithoutAWholeTemplateIdAreSkipped)
{
    // The first entry's text has two numbers and is skipped; the second, starting at 8 + 96 = 104,
    // has four and is kept. It therefore lands at position 0 of the list.
    std::vector<uint8_t> m = Result(1, 2, 96);
    Put32(m, 8, 11);
    PutText(m, 8 + 21, "1,2");
    Put32(m, 8 + 96, 12);
    PutText(m, 8 + 96 + 4, "Owner");
    PutText(m, 8 + 96 + 21, "1,2,3,4");
    m[8 + 96 + 85] = 2;
    Put32(m, 8 + 96 + 86, 3600);
    Put32(m, 8 + 96 + 90, 50);
    m[8 + 96 + 94] = 6;
    m[8 + 96 + 95] = 7;
    Receive(m);
    ASSERT_EQ(1u, m_Auc.GetReqList().size());
    const SClientReqItemDesc& d = m_Auc.GetReqList()[0];
    EXPECT_EQ(12u, d.ReqId);
    EXPECT_STREQ("Owner", d.Owner);
    EXPECT_EQ("1", d.LeftText);
    EXPECT_EQ(50, d.PriceA);
    EXPECT_EQ(6, d.ValueB);
    EXPECT_EQ(7, d.ValueC);
    EXPECT_EQ("Auc.OnSearchReqRet(3,2,4,5)", TakeLog()) << "the event still reports N";
    m_Auc.OnExit();
    EXPECT_TRUE(m_Auc.GetReqList().empty());
}

// Feeds question lists to the manager and checks its order, its pages and the requests it sends.
class GameMasterTest : public socialtest::SocialFixture {
protected:
    void SetUp() override
    {
        socialtest::SocialFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_GM.Init());
        TakeLog();
    }
    void Receive(const std::vector<uint8_t>& m) { m_GM.ProcessSvrMsg(m.data(), static_cast<uint32_t>(m.size())); }
    // A list of questions first, first + 1, ... with the total.
    static std::vector<uint8_t> List(uint32_t first, uint32_t n, uint32_t total)
    {
        // Seven bytes of head with the page at 2, the total at 4 and the count at 6, then 529
        // bytes for each question: id at 0, question text at 8, answer at 268, assessment in the
        // last byte.
        std::vector<uint8_t> m(7 + 529 * n, 0);
        m[0] = 123;
        Put16(m, 2, 9);
        Put16(m, 4, total);
        m[6] = static_cast<uint8_t>(n);
        for (uint32_t i = 0; i < n; ++i) {
            Put32(m, 7 + 529 * i, first + i);
            PutText(m, 7 + 529 * i + 8, "Why?");
            PutText(m, 7 + 529 * i + 268, "Because.");
            m[7 + 529 * i + 528] = 2;
        }
        return m;
    }

    SClientGameMasterMgr m_GM;
};

TEST_F(GameMasterTest, SubmittedQuestionPutsTheNextListInFront)
{
    EXPECT_EQ(1, m_GM.ReqCmtQue(1, "Where is my horse?"));
    EXPECT_TRUE(HasCall(TakeSent(), "ReqCmtQue"));
    // After a submission the entries of the next list go to the front one by one, so 1, 2, 3 ends
    // up as 3, 2, 1.
    Receive(List(1, 3, 3));
    ASSERT_EQ(3, m_GM.GetCurQueNum());
    EXPECT_EQ(3u, m_GM.GetQueDesc(0)->QuestionID);
    EXPECT_EQ(1u, m_GM.GetQueDesc(2)->QuestionID);
    EXPECT_STREQ("Because.", m_GM.GetQueDesc(0)->AnswerDesc);
    EXPECT_EQ(2, m_GM.GetQueDesc(0)->AssessType);
    EXPECT_EQ("GM.OnRefQueList(9,3)", TakeLog());
    // The submission affects one list. This one is appended in its own order, which puts 10 and 11
    // at positions 3 and 4.
    Receive(List(10, 2, 5));
    EXPECT_EQ(11u, m_GM.GetQueDesc(4)->QuestionID) << "a later list appends at the back";
    EXPECT_EQ(nullptr, m_GM.GetQueDesc(5));
    EXPECT_EQ(nullptr, m_GM.GetQueDesc(-1));
}

TEST_F(GameMasterTest, HeldPagesAnswerAtOnceLaterPagesAskTheServer)
{
    Receive(List(1, 10, 25));
    Receive(List(11, 10, 25));
    Receive(List(21, 5, 25));
    TakeLog();
    TakeSent();
    // Pages count from 0 and hold ten questions. Page 2 starts at 20, and 5 of the 25 held
    // questions remain for it.
    EXPECT_EQ(1, m_GM.ReqGetQue(2));
    EXPECT_EQ("GM.OnRefQueList(2,5)", TakeLog());
    EXPECT_EQ(1, m_GM.ReqGetQue(1));
    EXPECT_EQ("GM.OnRefQueList(1,10)", TakeLog());
    EXPECT_TRUE(TakeSent().empty());
    // Page 3 would start at 30, past the 25 held, so the request goes to the server and no event
    // is raised yet.
    EXPECT_EQ(1, m_GM.ReqGetQue(3));
    EXPECT_EQ("", TakeLog());
    EXPECT_TRUE(HasCall(TakeSent(), "ReqGetQue"));
}

TEST_F(GameMasterTest, PageCountRoundsUp)
{
    EXPECT_EQ(1, m_GM.GetPageCnt()) << "no list yet";
    const struct {
        uint32_t total;
        int32_t pages;
    } kCases[] = {{21, 3}, {20, 2}, {1, 1}, {0, 0}};
    for (const auto& c : kCases) {
        // A list without entries still sets the total. 21 questions need 3 pages of ten, and 20
        // need exactly 2.
        Receive(List(1, 0, c.total));
        EXPECT_EQ(c.pages, m_GM.GetPageCnt()) << c.total;
    }
    EXPECT_EQ(0, m_GM.ReqGetQue(0)) << "a total of 0 asks for nothing";
    m_GM.OnExit();
    // -1 means that no list has arrived, which is different from a received total of 0: the first
    // gives one page, the second none.
    EXPECT_EQ(-1, m_GM.GetTotalCount());
}

TEST_F(GameMasterTest, ElevenEntriesOrACutListChangeNothing)
{
    // The length is right for eleven entries, so the count alone is refused.
    Receive(List(1, 11, 11));
    std::vector<uint8_t> cut = List(1, 2, 2);
    cut.pop_back();
    Receive(cut);
    // The first record is shorter than the seven-byte head; the next has a full head but 1 as its
    // second byte.
    Receive({123, 0, 1});
    Receive({123, 1, 0, 0, 0, 0, 0});
    EXPECT_EQ(0, m_GM.GetCurQueNum());
    EXPECT_EQ(-1, m_GM.GetTotalCount());
    EXPECT_EQ("", TakeLog());
}

TEST_F(GameMasterTest, RequestsRefusedBeforeSending)
{
    // 255 characters is the longest text accepted; one more is refused before anything is sent.
    const std::string text255(255, 'q'), text256(256, 'q');
    EXPECT_EQ(0, m_GM.ReqCmtQue(2, "kind 2"));
    EXPECT_EQ(0, m_GM.ReqCmtQue(0, ""));
    EXPECT_EQ(0, m_GM.ReqCmtQue(0, nullptr));
    EXPECT_EQ(0, m_GM.ReqCmtQue(0, text256.c_str()));
    // An assessment of 3 is accepted further down, while 4 and -1 are refused here.
    EXPECT_EQ(0, m_GM.ReqAssess(5, 4));
    EXPECT_EQ(0, m_GM.ReqAssess(5, -1));
    EXPECT_TRUE(TakeSent().empty());
    // Reliable requests: one on the wire at a time, so each is looked at before the next.
    EXPECT_EQ(1, m_GM.ReqCmtQue(0, text255.c_str()));
    EXPECT_TRUE(HasCall(TakeSent(), "ReqCmtQue"));
    EXPECT_EQ(1, m_GM.ReqAssess(5, 3));
    EXPECT_TRUE(HasCall(TakeSent(), "ReqAssess"));
    // Without a local player even requests with good arguments return 0.
    m_Player.reset();
    EXPECT_EQ(0, m_GM.ReqCmtQue(0, "x")) << "no local player";
    EXPECT_EQ(0, m_GM.ReqGetQue(0));
    EXPECT_EQ(0, m_GM.ReqAssess(5, 1));
}

}  // namespace
