// The mail module: the list with its days-left texts, opening a mail with its attachments, the
// new-mail notices, the taken money and attachments, the auto-fetch steps and cut records.
#include "client/logic/social/mail_mgr.h"

#include "client/logic/social/chat_mgr.h"
#include "client/logic/social/society_utility_mgr.h"
#include "system/time.h"
#include "tests/client/logic/social/social_econ_kit.h"

namespace {

using socialtest::Put16;
using socialtest::Put32;
using socialtest::PutText;

// The fields of a list entry that the tests vary. List() spreads them over a 71-byte record and
// leaves the bytes it does not name at 0.
struct MailLine {
    uint32_t id;
    const char* sender;
    int32_t money;
    int32_t fee;
    uint8_t flags2;  // high nibble HasItems, low nibble IsRead
    int32_t seconds;
};

// Runs a mail module of its own against a test clock. The chat and partner modules are hooked into
// the world before Init, so that opening a mail can note its sender as a chat partner. Each test
// feeds raw records through Receive and reads back the script calls with TakeLog.
class MailMgrTest : public socialtest::SocialFixture {
protected:
    void SetUp() override
    {
        socialtest::SocialFixture::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so the rest has to be
        // skipped by hand.
        if (HasFatalFailure())
            return;
        // With the clock standing at 100000 ms, the wait of the auto-fetch passes only when a test
        // advances it.
        SSetTestMilliSecondes(100000);
        m_World.m_pClientChatMgr = &m_Chat;
        m_World.m_pClientSocietyUtiliyMgr = &m_Partners;
        ASSERT_TRUE(m_Mail.Init());
        TakeLog();
    }
    void TearDown() override
    {
        // The test clock is not part of the fixture and would otherwise stay set for the tests
        // that follow.
        SClearTestMilliSecondes();
        socialtest::SocialFixture::TearDown();
    }
    void Receive(const std::vector<uint8_t>& m) { m_Mail.ProcessSvrMsg(m.data(), static_cast<uint32_t>(m.size())); }

    static std::vector<uint8_t> List(const std::vector<MailLine>& lines)
    {
        // A head of 7 bytes, then 71 bytes per mail: two mails make 149 bytes. The count stands at
        // byte 3 and has to agree with the length, or the record is refused.
        std::vector<uint8_t> m(7 + 71 * lines.size(), 0);
        m[0] = 118;
        m[1] = 2;
        m[2] = 1;
        Put16(m, 3, static_cast<uint32_t>(lines.size()));
        Put16(m, 5, 40);
        for (size_t i = 0; i < lines.size(); ++i) {
            // The entry starts at 7 for the first mail and at 78 for the second. Inside it the
            // sender has 17 bytes from 4, the title 32 bytes from 21, and the seconds fill the
            // last four bytes.
            const size_t e = 7 + 71 * i;
            Put32(m, e, lines[i].id);
            PutText(m, e + 4, lines[i].sender);
            PutText(m, e + 21, "Hello");
            Put32(m, e + 53, static_cast<uint32_t>(lines[i].money));
            Put32(m, e + 57, static_cast<uint32_t>(lines[i].fee));
            m[e + 62] = lines[i].flags2;
            Put32(m, e + 67, static_cast<uint32_t>(lines[i].seconds));
        }
        return m;
    }
    // Mail `id` opened with its text and an attachment area of `area` bytes of whole records.
    static std::vector<uint8_t> Opened(uint32_t id, const std::string& text, uint32_t area)
    {
        // The head takes 10 bytes and holds both lengths. The text follows without a terminator
        // and the attachment records stay zero, as only their number matters here.
        std::vector<uint8_t> m(10 + text.size() + area, 0);
        m[0] = 118;
        m[1] = 3;
        Put32(m, 2, id);
        Put16(m, 6, static_cast<uint32_t>(text.size()));
        Put16(m, 8, area);
        std::memcpy(m.data() + 10, text.data(), text.size());
        return m;
    }
    // The answer to a taking: sub-id 4 for the money, sub-id 5 for one attachment. Both need the
    // full 6 bytes.
    static std::vector<uint8_t> Taken(uint8_t sub, uint32_t id)
    {
        std::vector<uint8_t> m(6, 0);
        m[0] = 118;
        m[1] = sub;
        Put32(m, 2, id);
        return m;
    }

    // Declared ahead of m_Mail, so this module and the partner module are destroyed after it.
    SClientChatMgr m_Chat;
    SClientSocietyUtiliyMgr m_Partners;
    SClientMailMgr m_Mail;
};

TEST_F(MailMgrTest, ListLinesShowWholeDaysLeftAtLeastOne)
{
    // A day is 86400 seconds and the division drops the rest: 200000 gives 2. Anything under a
    // day, 0 and negative values included, is raised to 1.
    const struct {
        int32_t seconds;
        const char* text;
    } kCases[] = {{30, "1"}, {86399, "1"}, {86400, "1"}, {200000, "2"}, {0, "1"}, {-5, "1"}};
    for (const auto& c : kCases)
        EXPECT_EQ(c.text, SClientMailMgr::LeftTextOf(c.seconds)) << c.seconds;

    Receive(List({{5, "Ann", 10, 2, 0x10, 30}, {6, "Bob", 0, 0, 0x01, 200000}}));
    ASSERT_EQ(2u, m_Mail.GetMailList().size());
    const SClientListMailInfo& a = m_Mail.GetMailList()[0];
    EXPECT_EQ(5u, a.MailId);
    EXPECT_STREQ("Ann", a.Sender);
    EXPECT_STREQ("Hello", a.Title);
    EXPECT_EQ(1, a.HasItems);
    EXPECT_EQ(0, a.IsRead);
    EXPECT_EQ("1", a.LeftText);
    EXPECT_EQ("2", m_Mail.GetMailList()[1].LeftText);
    // The arguments are byte 2 of the head, the number of mails and the 16-bit value at byte 5.
    EXPECT_EQ("Mail.OnMailList(1,2,40)", TakeLog());
}

TEST_F(MailMgrTest, OpeningReadsTextAndAttachmentsAndMarksTheLineRead)
{
    Receive(List({{5, "Ann", 10, 2, 0x10, 30}, {6, "Bob", 0, 0, 0x01, 30}}));
    TakeLog();
    // An attachment record is 81 bytes, so 162 bytes make two.
    Receive(Opened(5, "Dear me", 2 * 81));
    EXPECT_TRUE(m_Mail.IsMailOpen());
    EXPECT_STREQ("Dear me", m_Mail.GetCurText());
    EXPECT_EQ(2, m_Mail.GetCurItemCount());
    EXPECT_EQ(1, m_Mail.GetMailList()[0].IsRead);
    EXPECT_EQ(1, m_Mail.GetCurMail().IsRead);
    // The list line is announced before the opened mail, and by its index in the list, not by its
    // mail id.
    EXPECT_EQ("Mail.OnListMailChged(0) Mail.OnMailOpened()", TakeLog());
    EXPECT_STREQ("Ann", m_Partners.BeginItrRecentTouch()) << "the sender is a chat partner";

    // An already read mail raises no line change; an unknown id is ignored.
    Receive(Opened(6, "x", 0));
    EXPECT_EQ("Mail.OnMailOpened()", TakeLog());
    Receive(Opened(99, "x", 0));
    EXPECT_EQ("", TakeLog());
    EXPECT_EQ(6u, m_Mail.GetCurMail().MailId);
}

TEST_F(MailMgrTest, MoreThanSixAttachmentsKeepTheMailClosed)
{
    Receive(List({{5, "Ann", 10, 2, 0x10, 30}}));
    TakeLog();
    // 567 bytes are 7 * 81, one record more than a mail may hold, so nothing is opened and no
    // script is called.
    Receive(Opened(5, "text", 567));
    EXPECT_FALSE(m_Mail.IsMailOpen());
    EXPECT_EQ("", TakeLog());
    // 566 / 81 is 6 with 80 bytes over. Only whole records count, so this is the largest area that
    // still opens.
    Receive(Opened(5, "text", 566));
    EXPECT_TRUE(m_Mail.IsMailOpen());
    EXPECT_EQ(6, m_Mail.GetCurItemCount());
}

TEST_F(MailMgrTest, TextIsBoundedByItsField)
{
    Receive(List({{5, "Ann", 0, 0, 0, 30}}));
    Receive(Opened(5, std::string(600, 'a'), 0));
    ASSERT_TRUE(m_Mail.IsMailOpen());
    // Of the 600 characters 511 stay, which leaves the last byte of a 512-byte field for the
    // terminator.
    EXPECT_EQ(511u, std::strlen(m_Mail.GetCurText()));
}

TEST_F(MailMgrTest, CutRecordsAreRefusedAndChangeNothing)
{
    Receive(List({{5, "Ann", 10, 2, 0x10, 30}}));
    TakeLog();
    std::vector<uint8_t> list = List({{7, "Cid", 0, 0, 0, 30}, {8, "Dan", 0, 0, 0, 30}});
    // The count still says two mails but the last one lacks a byte. The old list must survive as a
    // whole, not be replaced by the entry that is complete.
    list.pop_back();
    Receive(list);
    std::vector<uint8_t> opened = Opened(5, "text", 81);
    opened.pop_back();
    Receive(opened);
    // Five bytes, so the mail id is cut. The money of mail 5 must stay at 10.
    Receive({118, 4, 5, 0, 0});
    Receive({118, 0, 1});
    EXPECT_EQ("", TakeLog());
    ASSERT_EQ(1u, m_Mail.GetMailList().size());
    EXPECT_EQ(10, m_Mail.GetMailList()[0].Money);
    EXPECT_FALSE(m_Mail.IsMailOpen());
    // Sub-ids 6 and above are ignored.
    Receive({118, 6, 0, 0, 0, 0});
    Receive({118, 200});
    EXPECT_EQ("", TakeLog());
}

TEST_F(MailMgrTest, NewMailNoticeShowsOnceUntilTheNextClearing)
{
    Receive({118, 0, 0, 0});
    EXPECT_FALSE(m_Mail.HasNewMail());
    EXPECT_FALSE(m_Mail.IsNewMailNoticeShown()) << "a count of 0 shows no notice";
    EXPECT_EQ("Mail.OnNewMailCount(0)", TakeLog());
    Receive({118, 0, 3, 0});
    EXPECT_TRUE(m_Mail.HasNewMail());
    EXPECT_TRUE(m_Mail.IsNewMailNoticeShown());
    Receive({118, 0, 0, 0});
    EXPECT_FALSE(m_Mail.HasNewMail());
    EXPECT_TRUE(m_Mail.IsNewMailNoticeShown()) << "no second notice until the next clearing";
    // A list record with byte 2 set to 1 is the clearing: it resets the notice flag even when it
    // brings no mails.
    Receive(List({}));
    EXPECT_FALSE(m_Mail.IsNewMailNoticeShown());

    // Three head bytes, a 17-byte sender and a 32-byte title: 52 bytes in all.
    std::vector<uint8_t> arrived(20 + 32, 0);
    arrived[0] = 118;
    arrived[1] = 1;
    arrived[2] = 0x01;
    PutText(arrived, 3, "Ann");
    PutText(arrived, 20, "Hi");
    TakeLog();
    Receive(arrived);
    // The notice goes out as a runtime message; this client's mail notice texts are empty, and an
    // empty notice is none.
    EXPECT_EQ("Mail.OnNewMail()", TakeLog());
    EXPECT_TRUE(m_Mail.HasNewMail());
    // A title cut by the record's end is read up to there.
    arrived.resize(22);
    Receive(arrived);
    EXPECT_EQ("Mail.OnNewMail()", TakeLog());
}

TEST_F(MailMgrTest, TakenMoneyAndAttachmentsUpdateLineAndOpenMail)
{
    // 0x11 is a mail with items that is already read, so opening it does not change its line.
    Receive(List({{5, "Ann", 10, 2, 0x11, 30}}));
    Receive(Opened(5, "t", 2 * 81));
    TakeLog();
    Receive(Taken(4, 5));
    EXPECT_EQ(0, m_Mail.GetMailList()[0].Money);
    EXPECT_EQ(0, m_Mail.GetCurMail().Fee);
    EXPECT_EQ("Mail.OnListMailChged(0) Mail.OnCurMailChged()", TakeLog());
    // One of two attachments goes. The line keeps HasItems at 1, so only the open mail is
    // announced.
    Receive(Taken(5, 5));
    EXPECT_EQ(1, m_Mail.GetCurItemCount());
    EXPECT_EQ("Mail.OnCurMailChged()", TakeLog());
    // The last attachment goes, which clears HasItems in both the line and the open mail and
    // therefore announces both.
    Receive(Taken(5, 5));
    EXPECT_EQ(0, m_Mail.GetCurItemCount());
    EXPECT_EQ(0, m_Mail.GetCurMail().HasItems);
    EXPECT_EQ(0, m_Mail.GetMailList()[0].HasItems);
    EXPECT_EQ("Mail.OnListMailChged(0) Mail.OnCurMailChged()", TakeLog());
}

TEST_F(MailMgrTest, AutoFetchTakesMoneyThenAttachmentsStepByStep)
{
    // The fee is 0, so the empty bag does not stop the fetching. Receiving the list also starts
    // the 201 ms wait.
    Receive(List({{5, "Ann", 10, 0, 0x11, 30}}));
    Receive(Opened(5, "t", 81));
    TakeLog();
    TakeSent();
    m_Mail.StartAutoFetch();
    m_Mail.ActiveInvoker();
    EXPECT_TRUE(TakeSent().empty()) << "waits 201 ms after the clearing";
    SAdvanceTestMilliSecondes(201);
    m_Mail.ActiveInvoker();
    std::vector<std::vector<uint8_t>> sent = TakeSent();
    ASSERT_EQ(1u, sent.size());
    // Only the tail of the packet is compared; the bytes in front of it are left open.
    EXPECT_EQ((std::vector<uint8_t>{17, 2}), std::vector<uint8_t>(sent[0].end() - 2, sent[0].end()));
    m_Mail.ActiveInvoker();
    EXPECT_TRUE(TakeSent().empty()) << "no step before the answer";

    // The answer alone releases the next step: the clock has not moved since the first request.
    Receive(Taken(4, 5));
    m_Mail.ActiveInvoker();
    sent = TakeSent();
    ASSERT_EQ(1u, sent.size());
    // Guards the end() - 9 below, which would be invalid on a shorter packet.
    ASSERT_GE(sent[0].size(), 9u);
    // No place 14 in the item list: the free position is 0xFF, 0xFF.
    EXPECT_EQ((std::vector<uint8_t>{17, 3, 0, 0, 0, 0, 14, 0xFF, 0xFF}),
              std::vector<uint8_t>(sent[0].end() - 9, sent[0].end()));

    Receive(Taken(5, 5));
    TakeLog();
    // With neither money nor attachments left, this step sends nothing and ends the fetching.
    m_Mail.ActiveInvoker();
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_FALSE(m_Mail.IsAutoFetching());
    EXPECT_EQ("Mail.OnAutoFetchDone()", TakeLog());
}

TEST_F(MailMgrTest, AutoFetchEndsWhenTheFeeIsNotInTheBag)
{
    Receive(List({{5, "Ann", 10, 500, 0x10, 30}}));
    Receive(Opened(5, "t", 0));
    // The wait is long over, so the missing request can only come from the fee of 500.
    SAdvanceTestMilliSecondes(500);
    TakeLog();
    TakeSent();
    m_Mail.StartAutoFetch();
    m_Mail.ActiveInvoker();
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_FALSE(m_Mail.IsAutoFetching());
    EXPECT_EQ("Mail.OnAutoFetchDone()", TakeLog());
}

}  // namespace
