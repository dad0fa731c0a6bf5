// Named calls and reliable requests against the fake game server, with the test clock.
#include "tests/client/core/comm_test_util.h"

#include "base/crc32.h"
#include "client/core/c2s_rpc.h"

using comm_test::CommFixture;

namespace {

// Adds a way to make a script call and read its result as a number, on top of the connection,
// clock and event helpers of CommFixture.
class RpcFixture : public CommFixture {
protected:
    // Runs a script line that stores a call's result in R and returns it.
    int Call(const std::string& expr)
    {
        // atoi gives 0 for text that does not start with a number, so a nil result also reads as
        // 0. If the line fails to run, R keeps its previous value, which is why the run itself is
        // checked.
        EXPECT_TRUE(m_pEnv->DoString(("R = " + expr).c_str()));
        return std::atoi(Global("R").c_str());
    }
};

}  // namespace

TEST(C2SCaller, HeaderCarriesTheNameCrcAndTaggedArguments)
{
    SC2SRPCCaller<8192u> call("ReqLgout");
    ASSERT_TRUE(call.PushVal(7, "ab"));
    // The header is a zero byte plus a four-byte CRC. The integer takes a tag and four bytes, the
    // string "ab" a tag and five more, so the tags sit at offsets 5 and 10.
    ASSERT_EQ(call.GetLength(), 5u + 5u + 6u);
    const unsigned char* d = call.GetData();
    EXPECT_EQ(d[0], 0);
    // The CRC is stored with its lowest byte first. The top byte is widened to unsigned before the
    // shift by 24, because shifting it as an int could reach the sign bit.
    const uint32_t crc = d[1] | d[2] << 8 | d[3] << 16 | static_cast<uint32_t>(d[4]) << 24;
    EXPECT_EQ(crc, SToCrc32("ReqLgout", 8));
    EXPECT_EQ(d[5], 'i');
    EXPECT_EQ(d[10], 's');

    // Without a name there is no header to build on, so arguments are refused, the buffer stays
    // empty and the call fails.
    SC2SRPCCaller<8192u> nameless(nullptr);
    EXPECT_FALSE(nameless.PushVal(1));
    EXPECT_EQ(nameless.GetLength(), 0u);
    EXPECT_FALSE(nameless.DoCall(false, -1, false));
}

TEST(C2SCaller, NoCoreNoSend)
{
    // With no communication object registered, the call has nothing to send through and must
    // report failure.
    SSetClientCommunication(nullptr);
    SC2SRPCCaller<8192u> call("X");
    EXPECT_FALSE(call.DoCall(true, -1, true));
}

TEST_F(RpcFixture, DirectCallGoesOutWithItsArguments)
{
    ASSERT_NE(Connect(), nullptr);
    m_Server.SetAutoEcho(false);
    EXPECT_EQ(Call("SCallSvr('Hello', 3, 'txt', -2, {a = 1})"), 1);
    // The call reaches the server asynchronously, so the test waits up to 5000 ms for a named call
    // before it reads the records.
    ASSERT_TRUE(m_Server.WaitFor(
        [](const std::vector<SFakeRecord>& r) {
            for (const auto& x : r)
                if (x.m_IsNamedCall)
                    return true;
            return false;
        },
        5000));
    // Records of other kinds are skipped. Arguments come back as tagged text: the string as s, -2
    // as i, and the table as its key and value, where the positive 1 is tagged u.
    for (const auto& r : m_Server.GetRecords()) {
        if (!r.m_IsNamedCall)
            continue;
        EXPECT_FALSE(r.m_Reliable);
        EXPECT_EQ(r.m_NameCrc, SFakeGameServer::NameCrc("Hello"));
        ASSERT_TRUE(r.m_ArgsOk);
        ASSERT_EQ(r.m_Args.size(), 4u);
        EXPECT_EQ(r.m_Args[1], "s:txt");
        EXPECT_EQ(r.m_Args[2], "i:-2");
        EXPECT_EQ(r.m_Args[3], "t{s:a=u:1}");
    }
}

TEST_F(RpcFixture, ScriptFunctionsRefuseBadArguments)
{
    // The link is up, so each 0 comes from the arguments: a missing or non-string name, a boolean,
    // a function, or a string of 9000 characters. The valid call at the end shows that the
    // refusals did no lasting harm.
    ASSERT_NE(Connect(), nullptr);
    EXPECT_EQ(Call("SCallSvr()"), 0);
    EXPECT_EQ(Call("SCallSvr(5)"), 0);
    EXPECT_EQ(Call("SCallSvr('f', true)"), 0);
    EXPECT_EQ(Call("SCallSvr('f', function() end)"), 0);
    EXPECT_EQ(Call("SCallSvr('f', string.rep('x', 9000))"), 0);
    EXPECT_EQ(Call("SCallSvr('f')"), 1);
}

TEST_F(RpcFixture, ReliableRequestsGoOutOneAtATimeInSequence)
{
    // Without automatic acknowledgements the first request stays outstanding until SendAck, which
    // holds the second one back for as long as the test needs.
    m_Server.SetAutoAck(false);
    ASSERT_NE(Connect(), nullptr);
    EXPECT_EQ(Call("SCallSvrENT('First', 1)"), 1);
    EXPECT_EQ(Call("SCallSvrSENT('Second')"), 1);
    // Both requests are queued, but only the one made with SCallSvrENT is counted.
    EXPECT_EQ(m_Comm.GetPendingRequestCount(), 2u);
    EXPECT_EQ(m_Comm.GetCountedRequestNumber(), 1);
    ASSERT_TRUE(m_Server.WaitFor([](const std::vector<SFakeRecord>& r) { return comm_test::CountReliableIn(r, 1) == 1; }, 5000));
    // Extra polling gives a wrongly released second request time to show up before the counts are
    // checked.
    PollFor(50);
    EXPECT_EQ(CountReliable(1), 1u);
    EXPECT_EQ(CountReliable(2), 0u);
    for (const auto& r : m_Server.GetRecords()) {
        if (r.m_Reliable) {
            EXPECT_EQ(r.m_NameCrc, SFakeGameServer::NameCrc("First"));
        }
    }

    // Sent again after 30000 ms of the clock, never sooner.
    SAdvanceTestMilliSecondes(29999);
    m_Seconds += 30;
    // The server's echoes keep the link alive meanwhile.
    PollFor(50);
    EXPECT_EQ(CountReliable(1), 1u);
    SAdvanceTestMilliSecondes(1);
    ASSERT_TRUE(PollUntil([&] { return CountReliable(1) == 2; }));
    EXPECT_EQ(CountReliable(2), 0u);

    // The acknowledgement lets the next one out at once.
    ClearEvents();
    ASSERT_TRUE(m_Server.SendAck(1));
    ASSERT_TRUE(PollUntil([&] { return CountReliable(2) == 1; }));
    EXPECT_EQ(m_Comm.GetPendingRequestCount(), 1u);
    // The finished event does not come with the first acknowledgement, since a request is still
    // pending; it comes when the queue is empty.
    EXPECT_EQ(Events(), "");
    // An acknowledgement of another number is ignored.
    ASSERT_TRUE(m_Server.SendAck(7));
    PollFor(30);
    EXPECT_EQ(m_Comm.GetPendingRequestCount(), 1u);
    ASSERT_TRUE(m_Server.SendAck(2));
    ASSERT_TRUE(PollUntil([&] { return m_Comm.GetPendingRequestCount() == 0; }));
    EXPECT_EQ(Events(), "RequestingDataFinished:0");
    EXPECT_EQ(m_Comm.GetRequestSequence(), 2u);
}

TEST_F(RpcFixture, SequenceKeepsCountingAcrossReconnects)
{
    ASSERT_NE(Connect(), nullptr);
    EXPECT_EQ(Call("SCallSvrENT('A')"), 1);
    ASSERT_TRUE(PollUntil([&] { return m_Comm.GetPendingRequestCount() == 0; }));
    // The second connection must not restart the numbering: A had number 1, so B has to arrive as
    // number 2.
    ASSERT_NE(Connect(), nullptr);
    EXPECT_EQ(Call("SCallSvrENT('B')"), 1);
    ASSERT_TRUE(m_Server.WaitFor([](const std::vector<SFakeRecord>& r) { return comm_test::CountReliableIn(r, 2) == 1; }, 5000));
}

TEST_F(RpcFixture, OfflineCallsFollowTheirTimeLimit)
{
    ClearEvents();
    // SCallSvrET is refused offline and leaves nothing in the queue, while SCallSvrENT reports the
    // lost link but is kept for later.
    EXPECT_EQ(Call("SCallSvrET('A')"), 0);
    EXPECT_EQ(Events(), "Disconnected");
    EXPECT_EQ(m_Comm.GetPendingRequestCount(), 0u);
    EXPECT_EQ(Call("SCallSvrENT('B')"), 1);
    EXPECT_EQ(Events(), "Disconnected;Disconnected");
    EXPECT_EQ(m_Comm.GetPendingRequestCount(), 1u);
    // Not counted: no event.
    EXPECT_EQ(Call("SCallSvrSENT('C')"), 1);
    EXPECT_EQ(Events(), "Disconnected;Disconnected");
    // A direct call without a link is refused.
    EXPECT_EQ(Call("SCallSvr('D')"), 0);

    // The queued requests go out once a link is up and the player is in game.
    m_Login->Mgr().SetLoginState(kLoginStateRoleList);
    ASSERT_NE(Connect(), nullptr);
    PollFor(50);
    EXPECT_EQ(CountReliable(1), 0u);
    m_Login->Mgr().SetLoginState(kLoginStateInGame);
    ASSERT_TRUE(PollUntil([&] { return m_Comm.GetPendingRequestCount() == 0; }));
    // The queued requests carry 1 and 2, so the refused call used up no sequence number.
    EXPECT_EQ(CountReliable(1), 1u);
    EXPECT_EQ(CountReliable(2), 1u);
}

TEST_F(RpcFixture, TimedRequestIsDroppedWhenItsLimitPasses)
{
    m_Server.SetAutoAck(false);
    // In this state the request is accepted but does not leave, so it can only run out of time.
    m_Login->Mgr().SetLoginState(kLoginStateRoleList);
    ASSERT_NE(Connect(), nullptr);
    ClearEvents();
    EXPECT_EQ(Call("SCallSvrET('Slow')"), 1);
    // Nothing is reported at 1500 ms; one millisecond more brings RequestingData, and a further
    // poll does not repeat it. The request survives 1501 + 8499 = 10000 ms and is dropped at
    // 10001. The finished event then carries 1, where a normal completion carries 0.
    SAdvanceTestMilliSecondes(1500);
    m_Comm.Poll();
    EXPECT_EQ(Events(), "");
    SAdvanceTestMilliSecondes(1);
    m_Comm.Poll();
    EXPECT_EQ(Events(), "RequestingData");
    m_Comm.Poll();
    EXPECT_EQ(Events(), "RequestingData");
    SAdvanceTestMilliSecondes(10000 - 1501);
    m_Comm.Poll();
    EXPECT_EQ(m_Comm.GetPendingRequestCount(), 1u);
    SAdvanceTestMilliSecondes(1);
    m_Comm.Poll();
    EXPECT_EQ(m_Comm.GetPendingRequestCount(), 0u);
    EXPECT_EQ(m_Comm.GetCountedRequestNumber(), 0);
    EXPECT_FALSE(m_Comm.IsRequesting());
    EXPECT_EQ(Events(), "RequestingData;RequestingDataFinished:1");
    EXPECT_EQ(CountReliable(1), 0u);
}

// A reliable request that comes up while sends are held goes out once they are released, not at
// the 30 s resend, which a timed request would not live to see.
TEST_F(RpcFixture, AHeldReliableRequestGoesOutWhenTheHoldEnds)
{
    m_Server.SetAutoAck(false);
    ASSERT_NE(Connect(), nullptr);
    SHoldSend(1);
    EXPECT_EQ(Call("SCallSvrET('Mail')"), 1);
    PollFor(30);
    EXPECT_EQ(CountReliable(1), 0u);
    SHoldSend(0);
    // The test does not advance the clock, so this send comes from the end of the hold and not
    // from the resend timer.
    ASSERT_TRUE(PollUntil([&] { return CountReliable(1) == 1; }));
    EXPECT_EQ(m_Comm.GetPendingRequestCount(), 1u);
}

TEST_F(RpcFixture, SendHoldSwallowsRawSends)
{
    ASSERT_NE(Connect(), nullptr);
    m_Server.SetAutoEcho(false);
    SHoldSend(1);
    // A held direct call still returns 1, although nothing is queued for it. Unlike a reliable
    // request, it is lost.
    EXPECT_EQ(Call("SCallSvr('Held')"), 1);
    SHoldSend(0);
    EXPECT_EQ(Call("SCallSvr('Free')"), 1);
    ASSERT_TRUE(m_Server.WaitFor(
        [](const std::vector<SFakeRecord>& r) {
            for (const auto& x : r)
                if (x.m_IsNamedCall)
                    return true;
            return false;
        },
        5000));
    // The wait above ends at the first named call, so a little more polling lets a late one arrive
    // before the count. Exactly one is allowed, and its name must be Free.
    PollFor(30);
    size_t calls = 0;
    for (const auto& r : m_Server.GetRecords())
        if (r.m_IsNamedCall) {
            ++calls;
            EXPECT_EQ(r.m_NameCrc, SFakeGameServer::NameCrc("Free"));
        }
    EXPECT_EQ(calls, 1u);
}
