// Tests of the TCP transport against loopback peers made here.
#include "system/transport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kSendSize = 40960;
constexpr uint32_t kRecvSize = 524288;
constexpr uint32_t kMaxRecord = 12288;
constexpr uint32_t kMaxPayload = kMaxRecord - 4;

// Polls pred until it holds or the deadline passes; never an assertion on elapsed time.
bool WaitFor(const std::function<bool()>& pred, int ms = 30000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
}

// A loopback TCP socket on an ephemeral port; listening or only bound (a bound port that does
// not listen refuses every connect).
class LoopbackPort {
public:
    explicit LoopbackPort(bool listening) {
        m_Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(sa);
        if (m_Fd < 0 || ::bind(m_Fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0 ||
            (listening && ::listen(m_Fd, 8) != 0) || ::getsockname(m_Fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
            return;
        m_Port = ntohs(sa.sin_port);
    }
    ~LoopbackPort() {
        if (m_Fd >= 0) ::close(m_Fd);
    }
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;

    uint16_t Port() const { return m_Port; }
    // One accepted connection, or -1 after the wait.
    int Accept(int ms = 30000) {
        pollfd p{m_Fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return -1;
        return ::accept4(m_Fd, nullptr, nullptr, SOCK_CLOEXEC);
    }

private:
    int m_Fd = -1;
    uint16_t m_Port = 0;
};

bool WriteAll(int fd, const void* data, size_t len) {
    const char* p = static_cast<const char*>(data);
    while (len) {
        ssize_t n = ::send(fd, p, len, MSG_NOSIGNAL);
        if (n <= 0) return false;
        p += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

std::string Frame(const std::string& payload) {
    uint32_t n = static_cast<uint32_t>(payload.size());
    unsigned char len[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                            static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
    return std::string(reinterpret_cast<char*>(len), 4) + payload;
}

std::string Pattern(size_t len, uint32_t seed) {
    std::string s(len, '\0');
    for (size_t i = 0; i < len; ++i) {
        seed = seed * 1103515245u + 12345u;
        s[i] = static_cast<char>(seed >> 16);
    }
    return s;
}

class TransportTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_Client.Init(kSendSize, kRecvSize, kMaxRecord, 3)); }

    static SPollCnn* Slot(IConnection* c) { return static_cast<SPollCnn*>(c); }

    SClient m_Client;
};

TEST_F(TransportTest, FourthConnectFindsNoSlot) {
    LoopbackPort closed(false);
    ASSERT_NE(closed.Port(), 0);
    IConnection* a = m_Client.Connect("127.0.0.1", closed.Port(), true);
    IConnection* b = m_Client.Connect("127.0.0.1", closed.Port(), true);
    IConnection* c = m_Client.Connect("127.0.0.1", closed.Port(), true);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_NE(a, c);
    EXPECT_EQ(m_Client.Connect("127.0.0.1", closed.Port(), true), nullptr);
    EXPECT_EQ(m_Client.Connect("127.0.0.1", closed.Port(), false), nullptr);
}

TEST_F(TransportTest, AsyncConnectToClosedPortRetriesUntilDisconnected) {
    LoopbackPort closed(false);
    IConnection* c = m_Client.Connect("127.0.0.1", closed.Port(), true);
    ASSERT_NE(c, nullptr);
    // Many connect passes fail meanwhile; none may leave the slot looking connected.
    EXPECT_FALSE(WaitFor([&] { return c->IsConnected(); }, 50));
    EXPECT_TRUE(Slot(c)->IsInUse());

    c->Disconnect();
    ASSERT_TRUE(WaitFor([&] { return !Slot(c)->IsInUse(); }));
    EXPECT_FALSE(c->IsConnected());
    EXPECT_FALSE(Slot(c)->IsCloseRequested());
    // The freed slot is the first free one again.
    EXPECT_EQ(m_Client.Connect("127.0.0.1", closed.Port(), true), c);
}

TEST_F(TransportTest, FailedSyncConnectFreesItsSlot) {
    LoopbackPort closed(false);
    EXPECT_EQ(m_Client.Connect("127.0.0.1", closed.Port(), false), nullptr);
    EXPECT_EQ(m_Client.Connect("not.an.address", closed.Port(), false), nullptr);
    EXPECT_EQ(m_Client.Connect(nullptr, closed.Port(), false), nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_NE(m_Client.Connect("127.0.0.1", closed.Port(), true), nullptr) << i;
}

TEST_F(TransportTest, SendRingRefusesRecordsThatDoNotFitWhole) {
    LoopbackPort closed(false);
    // Still connecting, so nothing drains the send ring.
    IConnection* c = m_Client.Connect("127.0.0.1", closed.Port(), true);
    ASSERT_NE(c, nullptr);
    // Capacity 28668 bytes, at most 28667 stored; each record takes its payload + 4.
    struct Step {
        uint32_t payload;
        bool queued;
    };
    const Step steps[] = {
        {kMaxPayload + 1, false},  // over the largest record
        {kMaxPayload, true},       // 12288 stored
        {kMaxPayload, true},       // 24576 stored, 4091 free
        {4088, false},             // needs 4092
        {4087, true},              // fits exactly: the refused one left nothing behind
        {1, false},                // ring full
    };
    for (const Step& s : steps) {
        std::string payload = Pattern(s.payload, s.payload);
        EXPECT_EQ(c->SendPacket(payload.data(), s.payload), s.queued) << s.payload;
    }
    char byte = 'x';
    EXPECT_FALSE(c->SendData(&byte, 1));

    // Closing empties the rings for the slot's next user.
    c->Disconnect();
    ASSERT_TRUE(WaitFor([&] { return !Slot(c)->IsInUse(); }));
    ASSERT_EQ(m_Client.Connect("127.0.0.1", closed.Port(), true), c);
    std::string payload = Pattern(kMaxPayload, 1);
    EXPECT_TRUE(c->SendPacket(payload.data(), kMaxPayload));
}

TEST_F(TransportTest, PeerCloseKeepsReceivedRecordsReadable) {
    LoopbackPort listener(true);
    ASSERT_NE(listener.Port(), 0);
    IConnection* c = m_Client.Connect("127.0.0.1", listener.Port(), false);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->IsConnected());
    int peer = listener.Accept();
    ASSERT_GE(peer, 0);

    char addr[kSAddrTextSize] = {};
    uint16_t port = 0;
    EXPECT_EQ(c->GetPeerInfo(addr, sizeof(addr), &port), listener.Port());
    EXPECT_STREQ(addr, "127.0.0.1");
    EXPECT_EQ(port, listener.Port());
    sockaddr_in sa{};
    socklen_t len = sizeof(sa);
    ASSERT_EQ(::getpeername(peer, reinterpret_cast<sockaddr*>(&sa), &len), 0);
    EXPECT_EQ(c->GetLocalInfo(addr, sizeof(addr), &port), ntohs(sa.sin_port));
    EXPECT_STREQ(addr, "127.0.0.1");

    const std::vector<std::string> records = {"first", Pattern(5000, 7), "third"};
    std::string wire;
    for (const auto& r : records) wire += Frame(r);
    ASSERT_TRUE(WriteAll(peer, wire.data(), wire.size()));
    ::close(peer);

    ASSERT_TRUE(WaitFor([&] { return !c->IsConnected(); }));
    EXPECT_TRUE(Slot(c)->IsInUse());  // broken, not freed: its user still owns it
    for (const auto& r : records) {
        uint32_t n = 0;
        const char* p = c->RecvPacket(n);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::string(p, n), r);
    }
    uint32_t n = 99;
    EXPECT_EQ(c->RecvPacket(n), nullptr);
    EXPECT_EQ(n, 0u);
}

std::atomic<int> g_Arrivals{0};
void CountArrival() { g_Arrivals.fetch_add(1); }

// A game loop resting between frames hears of what came in: bytes, and a peer that went.
TEST_F(TransportTest, ArrivalsAndAPeerGoneAreToldOnTheIOThread) {
    g_Arrivals = 0;
    SSetTransportArrivalListener(&CountArrival);
    LoopbackPort listener(true);
    IConnection* c = m_Client.Connect("127.0.0.1", listener.Port(), false);
    ASSERT_NE(c, nullptr);
    int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    EXPECT_EQ(g_Arrivals.load(), 0);
    const std::string wire = Frame("hello");
    ASSERT_TRUE(WriteAll(peer, wire.data(), wire.size()));
    ASSERT_TRUE(WaitFor([] { return g_Arrivals.load() > 0; }));
    uint32_t n = 0;
    const char* p = c->RecvPacket(n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p, n), "hello");
    const int before = g_Arrivals.load();
    ::close(peer);
    // The IO thread marks the link down before it tells the listener: wait for both.
    EXPECT_TRUE(WaitFor([&] { return g_Arrivals.load() > before; }));
    EXPECT_TRUE(WaitFor([&] { return !c->IsConnected(); }));
    SSetTransportArrivalListener(nullptr);
}

TEST_F(TransportTest, HostTextIsCutTo19Characters) {
    LoopbackPort closed(false);
    const char* host = "127.000.000.001.and.more.text";
    IConnection* c = m_Client.Connect(host, closed.Port(), true);
    ASSERT_NE(c, nullptr);
    char addr[kSAddrTextSize] = {};
    uint16_t port = 0;
    EXPECT_EQ(c->GetPeerInfo(addr, sizeof(addr), &port), closed.Port());
    EXPECT_EQ(std::string(addr), std::string(host, 19));
    EXPECT_EQ(port, closed.Port());
    // A smaller caller buffer gets a cut, terminated copy.
    char small[5];
    memset(small, 'z', sizeof(small));
    c->GetPeerInfo(small, sizeof(small), nullptr);
    EXPECT_STREQ(small, "127.");
}

TEST_F(TransportTest, DisconnectOnFreeSlotDoesNothing) {
    LoopbackPort closed(false);
    IConnection* c = m_Client.Connect("127.0.0.1", closed.Port(), true);
    ASSERT_NE(c, nullptr);
    c->Disconnect();
    ASSERT_TRUE(WaitFor([&] { return !Slot(c)->IsInUse(); }));

    c->Disconnect();
    EXPECT_FALSE(Slot(c)->IsCloseRequested());
    EXPECT_FALSE(Slot(c)->IsInUse());
    // The next user of the slot gets no stale close request.
    ASSERT_EQ(m_Client.Connect("127.0.0.1", closed.Port(), true), c);
    EXPECT_FALSE(Slot(c)->IsCloseRequested());
    EXPECT_TRUE(Slot(c)->IsInUse());
}

// Accepts one connection and sends back every byte it receives until the client closes.
class EchoPeer {
public:
    EchoPeer() : m_Listener(true) {
        m_Thread = std::thread([this] { Run(); });
    }
    ~EchoPeer() {
        m_Stop = true;
        m_Thread.join();
    }
    uint16_t Port() const { return m_Listener.Port(); }

private:
    void Run() {
        int fd = -1;
        for (int i = 0; i < 100 && fd < 0 && !m_Stop; ++i) fd = m_Listener.Accept(50);
        if (fd < 0) return;
        char buf[65536];
        while (!m_Stop) {
            pollfd p{fd, POLLIN, 0};
            int r = ::poll(&p, 1, 20);
            if (r < 0) break;
            if (r == 0) continue;
            ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
            if (n <= 0 || !WriteAll(fd, buf, static_cast<size_t>(n))) break;
        }
        ::close(fd);
    }

    LoopbackPort m_Listener;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
};

TEST_F(TransportTest, RecordsRoundTripInOrderThroughEchoPeer) {
    EchoPeer echo;
    ASSERT_NE(echo.Port(), 0);
    IConnection* c = m_Client.Connect("127.0.0.1", echo.Port(), true);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(WaitFor([&] { return c->IsConnected(); }));

    // Sizes around the prefix, the page and the largest record; enough records to wrap both rings.
    const uint32_t sizes[] = {1, 3, 4, 5, 100, 4095, 4096, 4097, kMaxPayload - 1, kMaxPayload, 777};
    std::vector<std::string> records;
    for (uint32_t i = 0; i < 300; ++i) records.push_back(Pattern(sizes[i % std::size(sizes)], i + 1));

    size_t sent = 0;
    size_t received = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (received < records.size() && std::chrono::steady_clock::now() < end) {
        bool progress = false;
        if (sent < records.size() &&
            c->SendPacket(records[sent].data(), static_cast<uint32_t>(records[sent].size()))) {
            ++sent;
            progress = true;
        }
        uint32_t n = 0;
        if (const char* p = c->RecvPacket(n)) {
            ASSERT_EQ(std::string(p, n), records[received]) << "record " << received;
            ++received;
            progress = true;
        }
        if (!progress) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(received, records.size());

    // Raw bytes travel the same way, without a prefix.
    const std::string raw = "raw-bytes";
    ASSERT_TRUE(c->SendData(raw.data(), static_cast<uint32_t>(raw.size())));
    const char* got = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (got = c->RecvData(static_cast<uint32_t>(raw.size()))) != nullptr; }));
    EXPECT_EQ(std::string(got, raw.size()), raw);

    EXPECT_TRUE(c->IsConnected());
    c->Disconnect();
    EXPECT_TRUE(WaitFor([&] { return !Slot(c)->IsInUse(); }));
    EXPECT_FALSE(c->IsConnected());
}

TEST(TransportInit, SecondInitFailsAndUnInitAllowsAFreshStart) {
    SClient client;
    EXPECT_EQ(client.Connect("127.0.0.1", 1, true), nullptr);  // not initialised
    ASSERT_TRUE(client.Init(kSendSize, kRecvSize, kMaxRecord, 3));
    EXPECT_FALSE(client.Init(kSendSize, kRecvSize, kMaxRecord, 3));
    EXPECT_EQ(client.UnInit(), 0);
    EXPECT_EQ(client.Connect("127.0.0.1", 1, true), nullptr);
    ASSERT_TRUE(client.Init(kSendSize, kRecvSize, kMaxRecord, 1));
    EXPECT_NE(client.Connect("127.0.0.1", 1, true), nullptr);
    EXPECT_EQ(client.Connect("127.0.0.1", 1, true), nullptr);
}

TEST(TransportInit, RingsTooSmallForTheRecordFail) {
    SClient client;
    // A ring must be larger than twice the largest record plus 4.
    EXPECT_FALSE(client.Init(2 * kMaxRecord + 4, kRecvSize, kMaxRecord, 3));
    EXPECT_FALSE(client.Init(kSendSize, kRecvSize, kMaxRecord, 0));
    EXPECT_EQ(client.Connect("127.0.0.1", 1, true), nullptr);
    EXPECT_TRUE(client.Init(kSendSize, kRecvSize, kMaxRecord, 3));
}

TEST(TransportInit, CreatorGivesATransportThatReleasesWhileConnecting) {
    LoopbackPort closed(false);
    IClient* client = SCreateClient();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->AddRef(), 1);
    EXPECT_EQ(client->GetRef(), 1);
    ASSERT_TRUE(client->Init(kSendSize, kRecvSize, kMaxRecord, 3));
    IConnection* c = client->Connect("127.0.0.1", closed.Port(), true);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Release(), 0);  // slots belong to the transport
    EXPECT_EQ(c->AddRef(), 1);
    client->Release();  // stops and joins both threads mid-retry
}

TEST(TransportHostIP, ResolvesToDottedText) {
    char buf[32];
    ASSERT_TRUE(SGetHostIP("127.0.0.1", buf, sizeof(buf)));
    EXPECT_STREQ(buf, "127.0.0.1");
    ASSERT_TRUE(SGetHostIP("localhost", buf, sizeof(buf)));
    EXPECT_EQ(std::string(buf).rfind("127.", 0), 0u) << buf;

    char small[4];
    ASSERT_TRUE(SGetHostIP("127.0.0.1", small, sizeof(small)));
    EXPECT_STREQ(small, "127");

    EXPECT_FALSE(SGetHostIP(nullptr, buf, sizeof(buf)));
    EXPECT_FALSE(SGetHostIP("", buf, sizeof(buf)));
    EXPECT_FALSE(SGetHostIP("127.0.0.1", nullptr, sizeof(buf)));
    EXPECT_FALSE(SGetHostIP("127.0.0.1", buf, 0));
}

}  // namespace

namespace {

// Little-endian length prefix only.
std::string Prefix(uint32_t n) {
    const unsigned char b[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
    return std::string(reinterpret_cast<const char*>(b), 4);
}

// Waits until the peer sees the end of the stream (or an error), reading and dropping bytes.
bool PeerSeesClose(int fd, int ms = 30000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    char buf[4096];
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0) continue;
        if (::recv(fd, buf, sizeof(buf), 0) <= 0) return true;
    }
    return false;
}

TEST_F(TransportTest, OversizedLengthPrefixBreaksTheLink) {
    LoopbackPort listener(true);
    ASSERT_NE(listener.Port(), 0);
    const uint32_t badLengths[] = {kMaxRecord + 1, 0x7FFFFFFFu, 0xFFFFFFFFu};
    for (uint32_t bad : badLengths) {
        SCOPED_TRACE(bad);
        IConnection* c = m_Client.Connect("127.0.0.1", listener.Port(), false);
        ASSERT_NE(c, nullptr);
        int peer = listener.Accept();
        ASSERT_GE(peer, 0);
        // A record of the largest readable size and an empty one are fine; then the bad prefix.
        const std::string big = Pattern(kMaxRecord, bad);
        const std::string wire = Frame("before") + Frame(big) + Frame("") + Prefix(bad) + "tail";
        ASSERT_TRUE(WriteAll(peer, wire.data(), wire.size()));

        uint32_t n = 0;
        const char* p = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (p = c->RecvPacket(n)) != nullptr; }));
        EXPECT_EQ(std::string(p, n), "before");
        ASSERT_TRUE(WaitFor([&] { return (p = c->RecvPacket(n)) != nullptr; }));
        EXPECT_EQ(std::string(p, n), big);
        EXPECT_TRUE(c->IsConnected());
        ASSERT_TRUE(WaitFor([&] {
            c->RecvPacket(n);
            return !c->IsConnected();
        }));
        EXPECT_EQ(c->RecvPacket(n), nullptr);
        EXPECT_EQ(n, 0u);
        // The socket is closed, not left to the ping time-out; the slot stays its user's.
        EXPECT_TRUE(PeerSeesClose(peer));
        EXPECT_TRUE(Slot(c)->IsInUse());
        ::close(peer);

        // The slot's next user starts with a clean stream.
        c->Disconnect();
        ASSERT_TRUE(WaitFor([&] { return !Slot(c)->IsInUse(); }));
        ASSERT_EQ(m_Client.Connect("127.0.0.1", listener.Port(), false), c);
        peer = listener.Accept();
        ASSERT_GE(peer, 0);
        const std::string next = Frame("next");
        ASSERT_TRUE(WriteAll(peer, next.data(), next.size()));
        ASSERT_TRUE(WaitFor([&] { return (p = c->RecvPacket(n)) != nullptr; }));
        EXPECT_EQ(std::string(p, n), "next");
        EXPECT_TRUE(c->IsConnected());
        ::close(peer);
        c->Disconnect();
        ASSERT_TRUE(WaitFor([&] { return !Slot(c)->IsInUse(); }));
    }
}

TEST_F(TransportTest, PeerResetDoesNotEndTheProcess) {
    LoopbackPort listener(true);
    IConnection* c = m_Client.Connect("127.0.0.1", listener.Port(), false);
    ASSERT_NE(c, nullptr);
    int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    linger lg{1, 0};
    ASSERT_EQ(::setsockopt(peer, SOL_SOCKET, SO_LINGER, &lg, sizeof(lg)), 0);
    ::close(peer);  // reset, not an orderly close

    // Keep sending into the reset link: without MSG_NOSIGNAL the process would die of SIGPIPE.
    const std::string payload = Pattern(1000, 3);
    EXPECT_TRUE(WaitFor([&] {
        static_cast<void>(c->SendPacket(payload.data(), static_cast<uint32_t>(payload.size())));  // may fail: the link is gone
        return !c->IsConnected();
    }));
    // And once more after the IO thread has seen the error.
    for (int i = 0; i < 20; ++i) {
        static_cast<void>(c->SendPacket(payload.data(), static_cast<uint32_t>(payload.size())));  // may fail: the link is gone
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(c->IsConnected());
}

TEST_F(TransportTest, SendFailureAfterPeerCloseKeepsWhatThePeerSent) {
    LoopbackPort listener(true);
    IConnection* c = m_Client.Connect("127.0.0.1", listener.Port(), false);
    ASSERT_NE(c, nullptr);
    int peer = listener.Accept();
    ASSERT_GE(peer, 0);

    // More than the receive ring holds, so the rest waits in the socket (54 x 10004 bytes).
    std::vector<std::string> records;
    std::string wire;
    for (uint32_t i = 0; i < 54; ++i) {
        records.push_back(Pattern(10000, i + 1));
        wire += Frame(records.back());
    }
    ASSERT_GT(wire.size(), kRecvSize - kMaxRecord - 4);
    ASSERT_TRUE(WriteAll(peer, wire.data(), wire.size()));
    // Everything has reached the client's side before the peer goes.
    ASSERT_TRUE(WaitFor([&] {
        int unsent = -1;
        return ::ioctl(peer, SIOCOUTQ, &unsent) == 0 && unsent == 0;
    }));
    ::close(peer);

    // The game does not read for a while but keeps sending: the peer answers with a reset and
    // the sends fail while the receive ring is full.
    const std::string payload = Pattern(100, 9);
    for (int i = 0; i < 60; ++i) {
        static_cast<void>(c->SendPacket(payload.data(), static_cast<uint32_t>(payload.size())));  // may fail: the link is gone
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    size_t got = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got < records.size() && std::chrono::steady_clock::now() < end) {
        uint32_t n = 0;
        const char* p = c->RecvPacket(n);
        if (!p) {
            if (!c->IsConnected() && !c->RecvPacket(n)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        ASSERT_EQ(std::string(p, n), records[got]) << got;
        ++got;
    }
    EXPECT_EQ(got, records.size());
    EXPECT_TRUE(WaitFor([&] { return !c->IsConnected(); }));
}

TEST_F(TransportTest, TenThousandRecordsRoundTripInOrder) {
    EchoPeer echo;
    IConnection* c = m_Client.Connect("127.0.0.1", echo.Port(), false);
    ASSERT_NE(c, nullptr);

    // Every size from 1 to the largest payload occurs across the run; most records are small so
    // the test stays quick.
    constexpr uint32_t kCount = 10000;
    auto sizeOf = [](uint32_t i) -> uint32_t {
        if (i == 0) return 1;
        if (i == 1) return kMaxPayload;
        if (i % 8 == 0) return 1 + (i * 2654435761u) % kMaxPayload;
        return 1 + (i * 40503u) % 300;
    };
    auto fill = [](std::string& s, uint32_t len, uint32_t seed) {
        s.resize(len);
        for (uint32_t k = 0; k < len; ++k) s[k] = static_cast<char>((seed * 31u + k * 7u) >> (k % 3));
    };

    std::string out;
    std::string expect;
    uint32_t sent = 0;
    uint32_t received = 0;
    fill(out, sizeOf(0), 0);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (received < kCount && std::chrono::steady_clock::now() < end) {
        bool progress = false;
        while (sent < kCount && c->SendPacket(out.data(), static_cast<uint32_t>(out.size()))) {
            ++sent;
            if (sent < kCount) fill(out, sizeOf(sent), sent);
            progress = true;
        }
        uint32_t n = 0;
        while (const char* p = c->RecvPacket(n)) {
            fill(expect, sizeOf(received), received);
            ASSERT_EQ(n, expect.size()) << "record " << received;
            ASSERT_EQ(memcmp(p, expect.data(), n), 0) << "record " << received;
            ++received;
            progress = true;
        }
        if (!progress) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(received, kCount);
    EXPECT_TRUE(c->IsConnected());
}

TEST_F(TransportTest, FullReceiveRingResumesOnceTheGameReads) {
    LoopbackPort port(true);
    IConnection* c = m_Client.Connect("127.0.0.1", port.Port(), false);
    ASSERT_NE(c, nullptr);
    int peer = port.Accept();
    ASSERT_GE(peer, 0);

    // About three receive rings' worth, written before the game reads anything: the IO thread
    // must stop reading, then carry on as the game takes records (nothing signals those reads).
    constexpr uint32_t kCount = 3 * kRecvSize / kMaxRecord;
    std::atomic<bool> written{false};
    std::thread writer([&] {
        for (uint32_t i = 0; i < kCount; ++i) {
            if (!WriteAll(peer, Frame(Pattern(kMaxPayload, i)).data(), kMaxRecord)) return;
        }
        written = true;
    });
    // The socket buffers may hold the rest; when they cannot, the writer waits for the reads.
    WaitFor([&] { return written.load(); }, 2000);
    uint32_t got = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            uint32_t n = 0;
            while (const char* p = c->RecvPacket(n)) {
                if (n != kMaxPayload || memcmp(p, Pattern(kMaxPayload, got).data(), n) != 0) return true;
                ++got;
            }
            return got == kCount;
        },
        20000));
    writer.join();
    EXPECT_EQ(got, kCount);
    ::close(peer);
}

}  // namespace
