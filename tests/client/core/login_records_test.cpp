// Tests of the login road records: byte layouts of the client records, form choice and limits,
// and bounded reading of the role list, results, generated accounts and exchange orders.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "client/core/login_records.h"
#include "system/transport.h"
#include "tests/support/recording_connection.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Rebuilds a value stored low byte first. Each byte is widened to uint32_t before the shift, so a
// top byte of 0xFF does not run into the sign bit of an int. There is no bounds check: at + 3 must
// lie inside the record.
uint32_t U32At(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

uint16_t U16At(const Bytes& b, size_t at)
{
    return uint16_t(b[at] | b[at + 1] << 8);
}

// strnlen stops at the field width, so a field filled without a NUL still gives a bounded string.
// Passing a width one larger than the longest text also proves the terminator: 33 over a
// 32-character account returns 32 characters only if byte 33 of the field is zero.
std::string TextAt(const Bytes& b, size_t at, size_t width)
{
    const char* p = reinterpret_cast<const char*>(&b[at]);
    return std::string(p, strnlen(p, width));
}

// The range is half open: byte `to` already belongs to the next field and is not looked at.
bool ZeroFrom(const Bytes& b, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        if (b[i] != 0)
            return false;
    return true;
}

// Overwrites four existing bytes, low byte first, so the buffer must already be large enough; it
// never grows the vector.
void Put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// The common starting point, small enough for the short form: 8 account characters and 11 password
// characters. Most fields hold distinct values so that swapped offsets show, and 40000 is above
// the signed 16-bit range, so a sign-extended version word would be noticed.
SLoginRecordArgs SampleArgs()
{
    SLoginRecordArgs a;
    a.m_Account = "Player01";
    a.m_Password = "secret-pass";
    a.m_ServerKey = 0x01020304;
    a.m_Version[0] = 1;
    a.m_Version[1] = 2;
    a.m_Version[2] = 3;
    a.m_Version[3] = 40000;
    a.m_DeviceId = std::string(256, 'd');  // fills the field: no NUL
    a.m_Login = true;
    a.m_Jailbroken = true;
    a.m_LoginKind = 5;
    a.m_ExchangeTicket = "ticket-1";
    a.m_SvrAd = "ad7";
    // Entry 3, for example, is 0x40003, and the record must carry just its low 16 bits, 3.
    for (int i = 0; i < 8; ++i)
        a.m_SmallValues[i] = 0x10000u * (i + 1) + uint32_t(i);  // high bits are cut
    return a;
}

TEST(LoginRecord, ShortFormIsByteExact)
{
    Bytes rec;
    ASSERT_TRUE(SBuildLoginRecord(SampleArgs(), &rec));
    ASSERT_EQ(rec.size(), 539u);
    EXPECT_EQ(rec[0], 2);
    EXPECT_EQ(rec[1], 0);
    // The account goes in with a capital P and is expected in lower case.
    EXPECT_EQ(TextAt(rec, 2, 32), "player01");
    // The account field spans bytes 2 to 33; after the 8 characters the rest must be zero, right
    // up to the server key at 34.
    EXPECT_TRUE(ZeroFrom(rec, 2 + 8, 34));
    EXPECT_EQ(U32At(rec, 34), 0x01020304u);
    EXPECT_EQ(TextAt(rec, 38, 128), "secret-pass");
    EXPECT_TRUE(ZeroFrom(rec, 38 + 11, 166));
    EXPECT_EQ(U32At(rec, 166), 1u);
    EXPECT_EQ(U32At(rec, 170), 2u);
    EXPECT_EQ(U32At(rec, 174), 3u);
    EXPECT_EQ(U32At(rec, 178), 40000u);
    // TextAt is not used here because 256 characters leave no room for a NUL. The field ends at
    // 182 + 256 = 438, directly against the login byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&rec[182]), 256), std::string(256, 'd'));
    EXPECT_EQ(rec[438], 1);  // login
    // The flag sits in the low bit beside a bit that is set either way: 3 with the flag, 2 without
    // it, as the second build below shows.
    EXPECT_EQ(rec[439], 3);  // jailbroken
    EXPECT_EQ(rec[440], 5);
    EXPECT_EQ(TextAt(rec, 441, 50), "ticket-1");
    EXPECT_EQ(TextAt(rec, 491, 32), "ad7");
    // Eight 16-bit values from offset 523 end at 539, the full record size.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(U16At(rec, 523 + 2 * i), i) << i;

    // Builds into the vector that still holds the first record, so values left over from it would
    // show in the cleared flags. The all-ones key checks that no bits are lost at the top of the
    // range.
    SLoginRecordArgs auth = SampleArgs();
    auth.m_Login = false;
    auth.m_Jailbroken = false;
    auth.m_ServerKey = 0xFFFFFFFFu;
    ASSERT_TRUE(SBuildLoginRecord(auth, &rec));
    EXPECT_EQ(rec[438], 0);
    EXPECT_EQ(rec[439], 2);
    EXPECT_EQ(U32At(rec, 34), 0xFFFFFFFFu);
}

TEST(LoginRecord, LongFormLayoutCutsAccountAndCarriesPassword)
{
    SLoginRecordArgs a = SampleArgs();
    // Forty characters are too many for the short form. The long form keeps the first 32 and
    // lower-cases them, with a NUL at offset 34, which moves the server key from 34 to 35.
    a.m_Account = std::string(40, 'A');
    a.m_Password = std::string(200, 'p');
    Bytes rec;
    ASSERT_TRUE(SBuildLoginRecord(a, &rec));
    // 412 fixed bytes, then the 200 password characters and one NUL.
    ASSERT_EQ(rec.size(), 413u + 200u);
    EXPECT_EQ(rec[1], 8);
    EXPECT_EQ(TextAt(rec, 2, 33), std::string(32, 'a'));
    EXPECT_EQ(rec[34], 0);
    EXPECT_EQ(U32At(rec, 35), 0x01020304u);
    // The version words follow the server key at once, because in this form the password has moved
    // to the end of the record.
    EXPECT_EQ(U32At(rec, 39), 1u);
    EXPECT_EQ(U32At(rec, 51), 40000u);
    EXPECT_EQ(rec[55], 'd');
    // The device id fills 55 to 310, again 256 bytes with no terminator.
    EXPECT_EQ(rec[310], 'd');
    EXPECT_EQ(rec[311], 1);
    EXPECT_EQ(rec[312], 3);
    EXPECT_EQ(rec[313], 5);
    EXPECT_EQ(TextAt(rec, 314, 50), "ticket-1");
    EXPECT_EQ(TextAt(rec, 364, 32), "ad7");
    // The last of the eight small values is at 410, so the credential text starts at 412.
    EXPECT_EQ(U16At(rec, 396 + 14), 7);
    EXPECT_EQ(TextAt(rec, 412, 201), std::string(200, 'p'));
    EXPECT_EQ(rec.back(), 0);

    // Mode 1 sends the token in place of the password, although m_Password still holds 200
    // characters. It takes the long layout even for an account that would fit the short one, and
    // the size drops to 413 + 3 = 416.
    a.m_CredentialMode = 1;
    a.m_Token = "tok";
    a.m_Account = "short";
    ASSERT_TRUE(SBuildLoginRecord(a, &rec));
    ASSERT_EQ(rec.size(), 416u);
    EXPECT_EQ(rec[1], 9);
    EXPECT_EQ(TextAt(rec, 412, 4), "tok");
}

// Mode 0 uses the 539-byte form up to 31 account and 127 password characters, and one more of
// either switches to the long form. The credential may have 7778 characters, giving 413 + 7778 =
// 8191 bytes at most. A long account is cut in mode 0, but in mode 1 more than 32 characters are
// refused.
TEST(LoginRecord, FormChoiceAndLimits)
{
    struct Case {
        size_t account, password;
        int mode;
        size_t token;
        int subId;  // -1: refused
        size_t length;
    } cases[] = {
        {31, 127, 0, 0, 0, 539},
        {32, 127, 0, 0, 8, 413 + 127},
        {31, 128, 0, 0, 8, 413 + 128},
        {31, 7778, 0, 0, 8, 413 + 7778},
        {31, 7779, 0, 0, -1, 0},
        {40, 10, 0, 0, 8, 413 + 10},
        {32, 10, 1, 7778, 9, 413 + 7778},
        {32, 10, 1, 7779, -1, 0},
        {33, 10, 1, 5, -1, 0},
        {0, 0, 1, 0, 9, 413},
    };
    for (const Case& c : cases) {
        SLoginRecordArgs a;
        a.m_Account.assign(c.account, 'x');
        a.m_Password.assign(c.password, 'y');
        a.m_CredentialMode = c.mode;
        a.m_Token.assign(c.token, 'z');
        // Starts non-empty so that a refusal is seen to clear the output rather than leave the old
        // bytes in it.
        Bytes rec{1, 2, 3};
        const bool built = SBuildLoginRecord(a, &rec);
        SCOPED_TRACE(testing::Message() << c.account << "/" << c.password << "/" << c.mode << "/" << c.token);
        if (c.subId < 0) {
            EXPECT_FALSE(built);
            EXPECT_TRUE(rec.empty());
            continue;
        }
        ASSERT_TRUE(built);
        EXPECT_EQ(rec.size(), c.length);
        EXPECT_EQ(rec[1], c.subId);
    }
}


TEST(LoginRecord, SendWritesOneRecordAndReportsFailures)
{
    RecordingConnection conn;
    EXPECT_TRUE(SSendLoginRecord(&conn, SampleArgs()));
    ASSERT_EQ(conn.m_Sent.size(), 1u);
    Bytes expected;
    ASSERT_TRUE(SBuildLoginRecord(SampleArgs(), &expected));
    EXPECT_EQ(conn.m_Sent[0], expected);

    EXPECT_FALSE(SSendLoginRecord(nullptr, SampleArgs()));
    SLoginRecordArgs tooLong = SampleArgs();
    // One character over the longest accepted password, so the build step fails before anything is
    // sent.
    tooLong.m_Password.assign(7779, 'p');
    EXPECT_FALSE(SSendLoginRecord(&conn, tooLong));
    conn.m_Fail = true;
    EXPECT_FALSE(SSendLoginRecord(&conn, SampleArgs()));
    // Still just the first record: none of the three failed sends added one.
    EXPECT_EQ(conn.m_Sent.size(), 1u);
}

TEST(LoginRecord, OtherClientRecords)
{
    const std::string longName(20, 'n');
    Bytes rec = SBuildAccountRequestRecord(0xAABBCCDD);
    ASSERT_EQ(rec.size(), 6u);
    EXPECT_EQ(rec[1], 6);
    EXPECT_EQ(U32At(rec, 2), 0xAABBCCDDu);

    // The password field is 128 bytes wide, yet only 32 of the 40 characters are carried; the
    // number follows at 34 + 128 = 162.
    rec = SBuildRegisterRecord("NewUser", std::string(40, 'p').c_str(), 7);
    ASSERT_EQ(rec.size(), 166u);
    EXPECT_EQ(rec[1], 7);
    EXPECT_EQ(TextAt(rec, 2, 32), "newuser");
    EXPECT_EQ(TextAt(rec, 34, 128), std::string(32, 'p'));
    EXPECT_EQ(U32At(rec, 162), 7u);

    // Role names occupy 17 bytes, 16 characters and a NUL, so the 20-character name is cut and
    // byte 23 stays zero.
    rec = SBuildCreateRoleRecord(3, longName.c_str());
    ASSERT_EQ(rec.size(), 24u);
    EXPECT_EQ(rec[1], 1);
    EXPECT_EQ(rec[2], 3);
    EXPECT_EQ(U32At(rec, 3), 0u);
    EXPECT_EQ(TextAt(rec, 7, 17), std::string(16, 'n'));
    EXPECT_EQ(rec[23], 0);

    // The password is cut to 127 of its 130 characters to keep the last byte of its 128-byte
    // field, 146, as terminator.
    rec = SBuildDeleteRoleRecord("hero", std::string(130, 'q').c_str());
    ASSERT_EQ(rec.size(), 147u);
    EXPECT_EQ(rec[1], 2);
    EXPECT_EQ(TextAt(rec, 2, 17), "hero");
    EXPECT_EQ(TextAt(rec, 19, 128), std::string(127, 'q'));
    EXPECT_EQ(rec[146], 0);

    rec = SBuildSelectRoleRecord(longName.c_str());
    ASSERT_EQ(rec.size(), 19u);
    EXPECT_EQ(rec[1], 3);
    EXPECT_EQ(TextAt(rec, 2, 17), std::string(16, 'n'));
    EXPECT_EQ(rec[18], 0);

    rec = SBuildRoleListPageRecord(4);
    ASSERT_EQ(rec, (Bytes{2, 4, 4}));

    rec = SBuildRenameRoleRecord("old", longName.c_str());
    ASSERT_EQ(rec.size(), 36u);
    EXPECT_EQ(rec[1], 5);
    EXPECT_EQ(TextAt(rec, 2, 17), "old");
    EXPECT_EQ(TextAt(rec, 19, 17), std::string(16, 'n'));
    EXPECT_EQ(rec[35], 0);

    // A null name is accepted and leaves the 17-byte name field zeroed.
    rec = SBuildSelectRoleRecord(nullptr);
    EXPECT_TRUE(ZeroFrom(rec, 2, 19));
}

// One role entry of 55 bytes.
Bytes RoleEntry(const std::string& name, uint8_t flags, uint8_t prof, uint8_t level, uint32_t destroy,
                uint32_t lastPlaying)
{
    Bytes e(55, 0);
    // Copies up to the full 17 bytes, so a 17-character name leaves the field without a NUL;
    // shorter names keep the zero fill behind them.
    std::memcpy(&e[0], name.data(), std::min<size_t>(name.size(), 17));
    e[17] = flags;
    e[18] = prof;
    e[19] = level;
    e[20] = 9;              // face
    Put32(e, 21, 0xEEEEEEEE);  // not read
    e[25] = 0xFE;           // map -2
    e[26] = 0xFF;
    Put32(e, 27, destroy);
    for (int i = 0; i < 6; ++i)
        e[31 + i] = uint8_t(10 + i);
    // Makes the values 0x8001 to 0x8004, low byte first. Their top bit is set, so reading them as
    // signed would change them.
    for (int i = 0; i < 4; ++i) {
        e[37 + 2 * i] = uint8_t(i + 1);
        e[38 + 2 * i] = 0x80;
    }
    Put32(e, 50, lastPlaying);
    e[54] = 1;
    return e;
}

// The count is written as given, independent of how many entries are appended, which lets tests
// build heads that disagree with their contents.
Bytes RoleList(uint8_t count, const std::vector<Bytes>& entries)
{
    Bytes r(14, 0);
    r[0] = 3;
    r[1] = 0;
    r[2] = 1;   // may create
    r[3] = 8;   // total
    r[4] = 1;   // page
    r[5] = count;
    Put32(r, 6, 0xFFFFFFFE);
    Put32(r, 10, 777);
    for (const Bytes& e : entries)
        r.insert(r.end(), e.begin(), e.end());
    return r;
}

TEST(RoleRecords, RoleListAndRoleInfo)
{
    // The flag byte here is 0x2D: bit 0 gives ModelVariant 1, bit 1 is clear for Freeze, bit 2
    // gives FobidChat 1, and the bits from 3 up give Rename 5.
    const Bytes list = RoleList(2, {RoleEntry("Alice", 0x01 | 0x04 | (5 << 3), 2, 30, kNoDestroyPending, 100),
                                    RoleEntry(std::string(17, 'Z'), 0x02, 1, 7, 90000, 200)});
    SRoleListMsg msg;
    ASSERT_TRUE(SParseRoleList(list.data(), uint32_t(list.size()), &msg));
    EXPECT_EQ(msg.m_MayCreate, 1);
    EXPECT_EQ(msg.m_Total, 8);
    EXPECT_EQ(msg.m_Page, 1);
    EXPECT_EQ(msg.m_Count, 2);
    EXPECT_EQ(msg.m_CurSvrId, -2);
    EXPECT_EQ(msg.m_RushTime, 777u);

    SClientRoleInfo a;
    ASSERT_TRUE(SFillRoleInfo(msg.GetEntry(0), kRoleEntrySize, 0, 6, nullptr, &a));
    EXPECT_STREQ(a.RoleName, "Alice");
    EXPECT_EQ(a.Prof, 2);
    EXPECT_EQ(a.ModelVariant, 1);
    EXPECT_EQ(a.Face, 9);
    EXPECT_EQ(a.Level, 30);
    EXPECT_EQ(a.LastMapTemplateId, -2);
    EXPECT_STREQ(a.DestroyTime, "");
    EXPECT_EQ(a.FigureParts[0], 10);
    EXPECT_EQ(a.FigureParts[5], 15);
    EXPECT_EQ(a.BodyEffects[0], 0x8001);
    EXPECT_EQ(a.BodyEffects[3], 0x8004);
    EXPECT_EQ(a.MsgIndex, 0);
    EXPECT_EQ(a.Freeze, 0);
    EXPECT_EQ(a.FobidChat, 1);
    EXPECT_EQ(a.Rename, 5);
    EXPECT_EQ(a.NoLoadingWait, 1);
    EXPECT_EQ(a.Valid, 1);
    EXPECT_EQ(a.nIdx, 6);
    EXPECT_EQ(a.LastPlayingDate, 100u);

    // A name that fills its 17-byte field without a NUL stays within it.
    SClientRoleInfo z;
    // Fills the struct with a non-zero pattern, so a missing terminator or a field left unwritten
    // cannot pass as zero.
    std::memset(&z, 0x55, sizeof(z));
    ASSERT_TRUE(SFillRoleInfo(msg.GetEntry(1), kRoleEntrySize, 1, 7, nullptr, &z));
    EXPECT_EQ(std::string(z.RoleName), std::string(16, 'Z'));
    EXPECT_EQ(z.Freeze, 1);
    EXPECT_EQ(z.FobidChat, 0);
    EXPECT_EQ(z.ModelVariant, 0);
    EXPECT_STREQ(z.DestroyTime, "1");  // no string resources: bare number and unit
    EXPECT_EQ(z.LastPlayingDate, 200u);
}

// Days are used strictly above 86400 seconds, so 86400 itself reads as 24 hours. Both units divide
// rounding down, 7199 / 3600 = 1, and the hour count is never below 1, which is why 0 also gives
// 1.
TEST(RoleRecords, DestroyTimeText)
{
    struct Case {
        uint32_t seconds;
        const char* text;
    } cases[] = {
        {90000, "in 1 day(s)"}, {86400, "in 24 hour(s)"}, {7199, "in 1 hour(s)"}, {0, "in 1 hour(s)"},
        {10800, "in 3 hour(s)"}, {kNoDestroyPending, ""},  {864000, "in 10 day(s)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SMakeDestroyTimeText(c.seconds, " day(s)", " hour(s)", "in %s"), c.text) << c.seconds;
    // The format is data: extra conversions never read past the one argument.
    EXPECT_EQ(SMakeDestroyTimeText(10800, "d", "h", "%s %s %d"), "3h %s %d");
    // With an empty format the number and unit are returned alone.
    EXPECT_EQ(SMakeDestroyTimeText(10800, "d", "h", ""), "3h");
}

TEST(RoleRecords, MalformedRecordsAreRefused)
{
    const Bytes entry = RoleEntry("Bob", 0, 0, 1, kNoDestroyPending, 0);
    Bytes shortList = RoleList(2, {entry, entry});
    shortList.pop_back();
    // Seven whole entries match the count of 7, so the length agrees and the page limit alone can
    // refuse it.
    Bytes sixPlusOne = RoleList(7, std::vector<Bytes>(7, entry));
    Bytes wrongSub = RoleList(0, {});
    wrongSub[1] = 1;
    Bytes head13 = RoleList(0, {});
    head13.pop_back();

    struct Case {
        const char* what;
        Bytes bytes;
    } lists[] = {
        {"empty", {}},
        {"head cut", head13},
        {"count past the record", RoleList(3, {entry, entry})},
        {"last entry cut", shortList},
        {"count past one page", sixPlusOne},
        {"not a role list", wrongSub},
    };
    for (const Case& c : lists) {
        SRoleListMsg msg;
        EXPECT_FALSE(SParseRoleList(c.bytes.empty() ? nullptr : c.bytes.data(), uint32_t(c.bytes.size()), &msg))
            << c.what;
    }
    SRoleListMsg ok;
    // A head with no entries is a valid, empty list.
    const Bytes none = RoleList(0, {});
    EXPECT_TRUE(SParseRoleList(none.data(), uint32_t(none.size()), &ok));
    EXPECT_EQ(ok.m_Count, 0);
    // A byte after the entries is off the layout.
    Bytes trailing = RoleList(1, {entry});
    trailing.push_back(9);
    EXPECT_FALSE(SParseRoleList(trailing.data(), uint32_t(trailing.size()), &ok));

    SClientRoleInfo info;
    EXPECT_FALSE(SFillRoleInfo(entry.data(), 54, 0, 0, nullptr, &info));
    EXPECT_FALSE(SFillRoleInfo(nullptr, 55, 0, 0, nullptr, &info));

    // Result, queue, generated account, exchange order.
    Bytes result{3, 1, 12, 0, 0, 0, 0, 'h', 'i', 0};
    SLoginResultMsg res;
    ASSERT_TRUE(SParseLoginResult(result.data(), uint32_t(result.size()), &res));
    EXPECT_EQ(res.m_Code, 12);
    EXPECT_EQ(res.m_ExtraInfo, "hi");
    // The shortest valid result: the seven leading bytes and a lone NUL for empty text.
    Bytes emptyInfo{3, 1, 1, 0, 0, 0, 0, 0};
    ASSERT_TRUE(SParseLoginResult(emptyInfo.data(), uint32_t(emptyInfo.size()), &res));
    EXPECT_EQ(res.m_ExtraInfo, "");
    Bytes unterminated = result;
    unterminated.pop_back();
    const Bytes resultCut{3, 1, 12, 0, 0, 0, 0};
    EXPECT_FALSE(SParseLoginResult(unterminated.data(), uint32_t(unterminated.size()), &res));
    EXPECT_FALSE(SParseLoginResult(resultCut.data(), uint32_t(resultCut.size()), &res));
    EXPECT_FALSE(SParseLoginResult(result.data(), 2, &res));

    uint8_t pos = 0;
    const Bytes queue{3, 2, 42};
    EXPECT_TRUE(SParseLoginQueue(queue.data(), 3, &pos));
    EXPECT_EQ(pos, 42);
    EXPECT_FALSE(SParseLoginQueue(queue.data(), 2, &pos));

    // Lengths are given explicitly so the embedded NULs survive. 2 + 8 characters and 24 zeros
    // make 34 bytes, which ends the 32-byte account field; the password and its NUL follow.
    const std::string genText = std::string("\x03\x04guest123", 10) + std::string(24, '\0') + std::string("pw!", 4);
    const Bytes gen(genText.begin(), genText.end());
    SGenAccountMsg acc;
    ASSERT_TRUE(SParseGenAccount(gen.data(), uint32_t(gen.size()), &acc));
    EXPECT_EQ(acc.m_Account, "guest123");
    EXPECT_EQ(acc.m_Password, "pw!");
    Bytes genNoNul = gen;
    genNoNul.pop_back();
    Bytes genFullAccount = gen;
    // Unlike a role name, which is cut to fit, an account that fills its field without a NUL makes
    // the whole record invalid.
    std::memset(&genFullAccount[2], 'a', 32);
    EXPECT_FALSE(SParseGenAccount(genNoNul.data(), uint32_t(genNoNul.size()), &acc));
    EXPECT_FALSE(SParseGenAccount(genFullAccount.data(), uint32_t(genFullAccount.size()), &acc));
    EXPECT_FALSE(SParseGenAccount(gen.data(), 20, &acc));

    // The host has 16 bytes from 1, the port two from 17, the ticket 50 from 19, and the notify
    // byte is last at 73. The port bytes 0x39, 0x30 read low byte first as 0x3039 = 12345.
    Bytes exc(74, 0);
    exc[0] = 11;
    std::memcpy(&exc[1], "127.0.0.1", 9);
    exc[17] = 0x39;
    exc[18] = 0x30;
    std::memcpy(&exc[19], "tk", 2);
    exc[73] = 1;
    SExchangeOrder order;
    ASSERT_TRUE(SParseExchangeOrder(exc.data(), 74, &order));
    EXPECT_EQ(order.m_Host, "127.0.0.1");
    EXPECT_EQ(order.m_Port, 12345);
    EXPECT_EQ(order.m_Ticket, "tk");
    EXPECT_EQ(order.m_Notify, 1);
    EXPECT_FALSE(SParseExchangeOrder(exc.data(), 73, &order));
    Bytes hostFull = exc;
    std::memset(&hostFull[1], '1', 16);
    Bytes ticketFull = exc;
    std::memset(&ticketFull[19], 't', 50);
    EXPECT_FALSE(SParseExchangeOrder(hostFull.data(), 74, &order));
    EXPECT_FALSE(SParseExchangeOrder(ticketFull.data(), 74, &order));
}

// Random records of every length up to a few entries, each in a buffer of its exact size so that
// AddressSanitizer sees any read past the end; accepted role lists keep their entries inside.
TEST(RoleRecords, RandomRecordsNeverReadPastTheEnd)
{
    // The seed is fixed, so a failing round repeats on the next run.
    std::mt19937 rng(20240614);
    for (int round = 0; round < 4000; ++round) {
        // Gives 0 to 406 bytes, enough for a head and seven entries, one more than a page holds,
        // plus a few stray bytes.
        const size_t length = rng() % (14 + 7 * 55 + 8);
        std::vector<uint8_t> rec(length);
        // Extra zeros make terminated text likely enough for the accepting paths to be reached.
        for (uint8_t& b : rec)
            b = uint8_t(rng() % 4 == 0 ? 0 : rng());
        if (length > 1) {
            rec[0] = round % 5 == 4 ? 11 : 3;
            rec[1] = uint8_t(round % 5);
        }
        if (length > 5 && round % 3 == 0)
            rec[5] = uint8_t(rng() % 8);  // plausible counts as well
        const uint8_t* data = rec.empty() ? nullptr : rec.data();
        const uint32_t len = uint32_t(length);

        SRoleListMsg list;
        if (SParseRoleList(data, len, &list)) {
            ASSERT_LE(list.m_Count, kRolesPerPage);
            ASSERT_LE(kRoleListHead + list.m_Count * kRoleEntrySize, length);
            for (uint32_t k = 0; k < list.m_Count; ++k) {
                SClientRoleInfo info;
                ASSERT_TRUE(SFillRoleInfo(list.GetEntry(k), kRoleEntrySize, int32_t(k), int32_t(k), nullptr, &info));
                ASSERT_LT(std::strlen(info.RoleName), kRoleNameField);
                ASSERT_LT(std::strlen(info.DestroyTime), sizeof(info.DestroyTime));
            }
        }
        SClientRoleInfo info;
        // The result does not matter here; the call is made for its reads over whatever length
        // came up.
        SFillRoleInfo(data, len, 0, 0, nullptr, &info);
        SLoginResultMsg result;
        if (SParseLoginResult(data, len, &result)) {
            // Seven leading bytes, the text and its NUL must all fit in the record.
            ASSERT_LE(7 + result.m_ExtraInfo.size() + 1, length);
        }
        uint8_t pos = 0;
        SParseLoginQueue(data, len, &pos);
        SGenAccountMsg acc;
        if (SParseGenAccount(data, len, &acc)) {
            ASSERT_LT(acc.m_Account.size(), 32u);
            ASSERT_LE(34 + acc.m_Password.size() + 1, length);
        }
        SExchangeOrder order;
        if (SParseExchangeOrder(data, len, &order)) {
            ASSERT_LT(order.m_Host.size(), 16u);
            ASSERT_LT(order.m_Ticket.size(), 50u);
        }
    }
}

}  // namespace
