// Game connection tests against the fake game server on loopback: length table, bundles, echo,
// server script calls, keep-alive, dead link and the close of the peer.
#include "tests/client/core/comm_test_util.h"

#include <cstring>

#include "script/script_call.h"

using comm_test::CommFixture;

namespace {

// The length counts the category byte, so it must be at least 1. Rec(4, 60) is the category and 59
// filler bytes.
std::vector<uint8_t> Rec(uint8_t category, size_t length, uint8_t fill = 0xAB)
{
    std::vector<uint8_t> r(length, fill);
    r[0] = category;
    return r;
}

// Five bytes: the category, then the value with its lowest byte first, so 0x01020304 is stored as
// 04 03 02 01.
std::vector<uint8_t> Le32Rec(uint8_t category, uint32_t v)
{
    return {category, static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

}  // namespace

TEST_F(CommFixture, FixedLengthCategoryIsCheckedAtItsExactLength)
{
    struct Case {
        size_t length;
        bool dispatched;
    };
    // A wrong length drops the link, so every round connects anew. Log and received records are
    // cleared first, or the checks of one round would see what the round before left.
    const Case cases[] = {{59, false}, {61, false}, {60, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        m_Log.Clear();
        m_Mod4.m_Got.clear();
        IConnection* conn = Connect();
        ASSERT_NE(conn, nullptr);
        ASSERT_TRUE(m_Server.SendRecord(Rec(4, c.length)));
        if (c.dispatched) {
            ASSERT_TRUE(PollUntil([&] { return m_Mod4.m_Got.size() == 1; }));
            EXPECT_EQ(m_Mod4.m_Got[0].size(), 60u);
            EXPECT_EQ(m_Comm.GetConnection(), conn);
            EXPECT_FALSE(LogHas("Invalid protocol s2c"));
        } else {
            ASSERT_TRUE(PollUntil([&] { return m_Comm.GetConnection() == nullptr; }));
            EXPECT_TRUE(LogHas("Invalid protocol s2c"));
            EXPECT_TRUE(m_Mod4.m_Got.empty());
        }
    }
}

TEST_F(CommFixture, OpenCategoriesReachTheirModuleOrNone)
{
    ASSERT_NE(Connect(), nullptr);
    // Category 126 has no module here. It is sent first, so by the time both records of category
    // 200 have arrived it has been handled, and the link is still up.
    ASSERT_TRUE(m_Server.SendRecord(Rec(126, 3)));
    ASSERT_TRUE(m_Server.SendRecord(Rec(200, 1)));
    ASSERT_TRUE(m_Server.SendRecord(Rec(200, 3000)));
    ASSERT_TRUE(PollUntil([&] { return m_Mod200.m_Got.size() == 2; }));
    EXPECT_EQ(m_Mod200.m_Got[1].size(), 3000u);
    EXPECT_NE(m_Comm.GetConnection(), nullptr);
}

TEST(CommTable, CategoriesAboveTheProtocolStartClosedUntilOpened)
{
    // A client not started: 131..255 refuse every record until the start-up opens them.
    SResetRecordLengths();
    EXPECT_EQ(SGetRecordLength(4), 60);
    EXPECT_EQ(SGetRecordLength(130), 5);
    // A table entry of 0 means closed: the three-byte record is refused until the range is opened.
    // An empty record is refused even then.
    EXPECT_EQ(SGetRecordLength(131), 0);
    SClientCommunication comm;
    const uint8_t rec[3] = {200, 1, 2};
    EXPECT_FALSE(comm.Dispatch(rec, sizeof(rec)));
    SSetRecordLengthAny(131, 255);
    EXPECT_TRUE(comm.Dispatch(rec, sizeof(rec)));
    EXPECT_FALSE(comm.Dispatch(rec, 0));
    // The table is shared by the whole process, so the opened range must not remain for later
    // tests.
    SResetRecordLengths();
}

TEST_F(CommFixture, BundleSkipsABadInnerMessageAndGoesOn)
{
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress);
        m_Mod4.m_Got.clear();
        ASSERT_NE(Connect(), nullptr);
        // A record of 59 bytes sent on its own would end the link. Inside a bundle it is skipped,
        // and the fill value 1 proves that the message dispatched is the second one.
        ASSERT_TRUE(m_Server.SendBundle({Rec(4, 59), Rec(4, 60, 1), Rec(200, 5)}, compress));
        ASSERT_TRUE(PollUntil([&] { return m_Mod4.m_Got.size() == 1 && !m_Mod200.m_Got.empty(); }));
        EXPECT_EQ(m_Mod4.m_Got[0][1], 1);
        EXPECT_NE(m_Comm.GetConnection(), nullptr);
        // Left over records would satisfy the wait of the next round before its bundle arrives.
        m_Mod200.m_Got.clear();
    }
}

TEST_F(CommFixture, CompressedBundleUnpackingPastTheLimitDropsTheLink)
{
    ASSERT_NE(Connect(), nullptr);
    // Two 7000-byte messages: 14004 bytes once unpacked, far less packed.
    const std::vector<uint8_t> bundle = SFakeGameServer::MakeBundle({Rec(200, 7000, 0), Rec(200, 7000, 0)}, true);
    // Makes sure the packed bundle is itself below 12000 bytes, so that the refusal comes from the
    // unpacked size of 2 * (2 + 7000) = 14004.
    ASSERT_LT(bundle.size(), 12000u);
    ASSERT_TRUE(m_Server.SendRecord(bundle));
    ASSERT_TRUE(PollUntil([&] { return m_Comm.GetConnection() == nullptr; }));
    EXPECT_TRUE(LogHas("Invalid protocol s2c"));
    EXPECT_TRUE(m_Mod200.m_Got.empty());
}

TEST_F(CommFixture, BundleLengthPastTheEndDropsTheRestWithALogLine)
{
    std::vector<uint8_t> bundle = SFakeGameServer::MakeBundle({Rec(200, 4)}, false);
    // A second message that claims 100 bytes but brings 3.
    const uint8_t tail[] = {100, 0, 200, 1, 2};
    bundle.insert(bundle.end(), tail, tail + sizeof(tail));
    // The answer is still true: the complete first message is delivered, the one that runs past
    // the end is dropped, and the link would stay up.
    EXPECT_TRUE(m_Comm.Dispatch(bundle.data(), static_cast<uint32_t>(bundle.size())));
    ASSERT_EQ(m_Mod200.m_Got.size(), 1u);
    EXPECT_TRUE(LogHas("Bundle message runs past its end"));
}

TEST_F(CommFixture, DeeplyNestedBundlesAreRefused)
{
    std::vector<uint8_t> rec = Rec(200, 2);
    // Every pass wraps the result of the pass before, so the plain record ends up 40 bundles deep.
    // It never reaches its module, yet Dispatch answers true, so deep nesting is logged without
    // counting as an invalid record.
    for (int i = 0; i < 40; ++i)
        rec = SFakeGameServer::MakeBundle({rec}, false);
    EXPECT_TRUE(m_Comm.Dispatch(rec.data(), static_cast<uint32_t>(rec.size())));
    EXPECT_TRUE(m_Mod200.m_Got.empty());
    EXPECT_TRUE(LogHas("Bundle nesting too deep"));
}

TEST_F(CommFixture, LastRecordsBeforeThePeerClosesAreDispatchedFirst)
{
    ASSERT_NE(Connect(), nullptr);
    ClearEvents();
    ASSERT_TRUE(m_Server.SendRecord(Rec(200, 8)));
    ASSERT_TRUE(m_Server.SendRecord(Rec(4, 60)));
    m_Server.CloseClient();
    ASSERT_TRUE(PollUntil([&] { return m_Comm.GetConnection() == nullptr; }));
    EXPECT_EQ(m_Mod200.m_Got.size(), 1u);
    EXPECT_EQ(m_Mod4.m_Got.size(), 1u);
    EXPECT_TRUE(LogHas("Disconnected"));
    EXPECT_EQ(Events(), "ConRefresh:0");
}

TEST_F(CommFixture, EchoesWithinTheWindowAverageOverTheLastSix)
{
    m_Comm.SEnablePingMeasure(1);
    // Echoes of keep-alives sent before the measure starts do not count.
    uint32_t now = SGetMilliSecondes();
    auto echo = [&](uint32_t sent) {
        const std::vector<uint8_t> r = Le32Rec(1, sent);
        EXPECT_TRUE(m_Comm.Dispatch(r.data(), 5));
    };
    echo(now);
    EXPECT_TRUE(m_Comm.GetPingSamples().empty());
    // Moves the clock well past the start of the measure, so that a send time 1500 ms back lies
    // after that start and the age limit alone decides.
    SAdvanceTestMilliSecondes(20000);
    now = SGetMilliSecondes();
    // An age of 1501 ms is too old and a send time in the future is refused, while exactly 1500 ms
    // is accepted.
    echo(now - 1501);
    echo(now + 1);
    EXPECT_TRUE(m_Comm.GetPingSamples().empty());
    echo(now - 1500);
    EXPECT_EQ(Events(), "Ping:1500");
    // After five echoes of 60 the six samples average (1500 + 5 * 60) / 6 = 300. The sixth pushes
    // the 1500 out and the average becomes 60.
    for (int i = 0; i < 6; ++i)
        echo(now - 60);
    ASSERT_EQ(m_Comm.GetPingSamples().size(), 6u);
    EXPECT_EQ(m_Comm.GetPingSamples().front(), 60);
    EXPECT_NE(Events().find("Ping:300;Ping:60"), std::string::npos);
    // A wrong length fails the table.
    const uint8_t shortEcho[4] = {1, 0, 0, 0};
    EXPECT_FALSE(m_Comm.Dispatch(shortEcho, 4));
}

TEST_F(CommFixture, ServerScriptCallsRunS2CFunctionsAndLeaveTheStackAlone)
{
    ASSERT_NE(Connect(), nullptr);
    unsigned char buf[64];
    SScriptValPacker packer;
    packer.SetBuffer(buf, sizeof(buf));
    packer.PushVal(5, "hi");
    const int top = m_pEnv->GetTop();
    ASSERT_TRUE(m_Server.SendScriptCall(99, std::vector<uint8_t>(buf, buf + packer.GetLen())));
    ASSERT_TRUE(m_Server.SendScriptCall(7, {'x', 1}));  // values that do not decode
    ASSERT_TRUE(m_Server.SendRecord(std::vector<uint8_t>{2, 7, 0}));  // too short: ignored
    ASSERT_TRUE(m_Server.SendScriptCall(7, std::vector<uint8_t>(buf, buf + packer.GetLen())));
    // Records are handled in order, so once the last call has set Got, the three before it have
    // been dealt with. The link and the script stack must have survived them.
    ASSERT_TRUE(PollUntil([&] { return !Global("Got").empty(); }));
    EXPECT_EQ(Global("Got"), "5,hi");
    EXPECT_EQ(m_pEnv->GetTop(), top);
    EXPECT_NE(m_Comm.GetConnection(), nullptr);
}

TEST_F(CommFixture, KeepAliveFollowsTheSecondsClock)
{
    SSetCurNetState(2);
    ASSERT_NE(Connect(), nullptr);
    m_Comm.Poll();
    ASSERT_TRUE(m_Server.WaitFor([](const std::vector<SFakeRecord>& r) { return !r.empty(); }, 5000));
    auto recs = m_Server.GetRecords();
    ASSERT_TRUE(recs[0].m_IsKeepAlive);
    EXPECT_EQ(recs[0].m_NetState, 2);
    EXPECT_EQ(recs[0].m_SendTime, SGetMilliSecondes());
    // Five seconds after the last keep-alive none is due yet. The sixth second brings the next
    // one.
    m_Seconds += 5;
    PollFor(50);
    EXPECT_EQ(CountKeepAlives(), 1u);
    m_Seconds += 1;
    m_Comm.Poll();
    EXPECT_TRUE(m_Server.WaitFor([](const std::vector<SFakeRecord>& r) { return r.size() >= 2; }, 5000));
    EXPECT_EQ(CountKeepAlives(), 2u);
    // The net state is process-wide and must not leak into other tests.
    SSetCurNetState(0);
}

TEST_F(CommFixture, SixtySecondsWithoutARecordIsAPingTimeOut)
{
    // Echoes of the keep-alive would count as records.
    m_Server.SetAutoEcho(false);
    IConnection* conn = Connect();
    ASSERT_NE(conn, nullptr);
    ClearEvents();
    // Exactly 60000 ms of silence is still allowed. The single millisecond added further down goes
    // over the limit.
    SAdvanceTestMilliSecondes(60000);
    PollFor(30);
    EXPECT_NE(m_Comm.GetConnection(), nullptr);
    // A record waiting after the silence still ends the link: wait until it is in the ring.
    auto* slot = dynamic_cast<SPollCnn*>(conn);
    ASSERT_NE(slot, nullptr);
    ASSERT_TRUE(m_Server.SendRecord(Rec(200, 2)));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (slot->GetRecvWaiting() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    ASSERT_NE(slot->GetRecvWaiting(), 0u);
    SAdvanceTestMilliSecondes(1);
    // One Poll ends the link although a record is waiting, so data that arrives after the limit
    // does not save it.
    EXPECT_TRUE(m_Comm.Poll());
    EXPECT_EQ(m_Comm.GetConnection(), nullptr);
    EXPECT_TRUE(LogHas("Ping time out"));
    EXPECT_EQ(Events(), "ConRefresh:0");
}

TEST_F(CommFixture, EchoesOfTheServerKeepTheLinkAlive)
{
    ASSERT_NE(Connect(), nullptr);
    // The silence never exceeds 50000 ms, though the three rounds add up to 150000. Each record
    // received starts the count again.
    for (int i = 0; i < 3; ++i) {
        SAdvanceTestMilliSecondes(50000);
        m_Seconds += 50;
        const size_t before = m_Mod200.m_Got.size();
        ASSERT_TRUE(m_Server.SendRecord(Rec(200, 2)));
        ASSERT_TRUE(PollUntil([&] { return m_Mod200.m_Got.size() > before; }));
    }
    EXPECT_NE(m_Comm.GetConnection(), nullptr);
    EXPECT_FALSE(LogHas("Ping time out"));
}

TEST_F(CommFixture, SetConnectionTwiceOnlyLogs)
{
    ClearEvents();
    // No connection is set yet, so clearing it again logs a line and raises no event. Clearing a
    // real one later lowers the counter by one and raises ConRefresh:0.
    m_Comm.SetConnection(nullptr);
    EXPECT_TRUE(LogHas("SetConnection dumplication"));
    EXPECT_EQ(Events(), "");
    IConnection* conn = Connect();
    EXPECT_EQ(Events(), "ConRefresh:1");
    const int32_t counter = SGetConnectionCounter();
    m_Comm.SetConnection(nullptr);
    EXPECT_EQ(SGetConnectionCounter(), counter - 1);
    EXPECT_EQ(Events(), "ConRefresh:1;ConRefresh:0");
    (void)conn;
}

TEST_F(CommFixture, AnOversizedLengthPrefixEndsTheLink)
{
    ASSERT_NE(Connect(), nullptr);
    const uint8_t prefix[4] = {0xFF, 0xFF, 0x00, 0x00};
    // Nothing follows the four prefix bytes, so the link has to end on the announced length alone,
    // without waiting for a body.
    ASSERT_TRUE(m_Server.SendRaw(prefix, sizeof(prefix)));
    ASSERT_TRUE(PollUntil([&] { return m_Comm.GetConnection() == nullptr; }));
    EXPECT_TRUE(LogHas("Disconnected"));
}
