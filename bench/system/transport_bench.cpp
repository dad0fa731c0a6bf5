// Transport throughput of 4 KB records over loopback against raw blocking send on a plain socket.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "system/transport.h"

namespace {

constexpr uint32_t kPayload = 4096;
// Each record goes out as a 4-byte length and the payload, 4100 bytes, so a batch is 256 * 4100 =
// 1049600 bytes on the wire.
constexpr uint32_t kRecordBytes = kPayload + 4;
constexpr int kBatch = 256;  // records per iteration: about 1 MB

// Accepts one loopback connection and counts every byte it receives until it closes.
class SinkPeer {
public:
    // Binds to port 0, so the kernel picks a free port and getsockname reads it back. If any step
    // fails, the port stays 0 and no thread starts, which callers test through Port().
    SinkPeer() {
        m_Listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(sa);
        if (m_Listen < 0 || ::bind(m_Listen, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0 ||
            ::listen(m_Listen, 1) != 0 || ::getsockname(m_Listen, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
            return;
        m_Port = ntohs(sa.sin_port);
        m_Thread = std::thread([this] { Run(); });
    }
    // The shutdown wakes a thread still blocked in accept4, as when no client ever connected. Once
    // a connection is accepted, only its end stops the thread, so the client side must close
    // before this join can return.
    ~SinkPeer() {
        ::shutdown(m_Listen, SHUT_RDWR);
        if (m_Thread.joinable()) m_Thread.join();
        if (m_Listen >= 0) ::close(m_Listen);
    }
    uint16_t Port() const { return m_Port; }
    uint64_t Received() const { return m_Received.load(std::memory_order_acquire); }
    // The total is cumulative since the connection opened, because the counter is never reset
    // between batches.
    void WaitFor(uint64_t total) const {
        while (Received() < total) std::this_thread::yield();
    }

private:
    void Run() {
        int fd = ::accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        std::vector<char> buf(1 << 16);
        for (;;) {
            ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
            // Zero means the peer closed and a negative result is an error; either ends the count.
            if (n <= 0) break;
            m_Received.fetch_add(static_cast<uint64_t>(n), std::memory_order_release);
        }
        ::close(fd);
    }

    int m_Listen = -1;
    uint16_t m_Port = 0;
    std::atomic<uint64_t> m_Received{0};
    std::thread m_Thread;
};

// Records through the transport's send ring and IO thread.
void BM_TransportSendPacket(benchmark::State& state) {
    // Declared before the client, so it is destroyed after it.
    SinkPeer sink;
    SClient client;
    if (!sink.Port() || !client.Init(40960, 524288, 12288, 1)) {
        state.SkipWithError("setup failed");
        return;
    }
    IConnection* c = client.Connect("127.0.0.1", sink.Port(), false);
    if (!c) {
        state.SkipWithError("connect failed");
        return;
    }
    std::string payload(kPayload, 'r');
    uint64_t total = 0;
    for (auto _ : state) {
        // A refused record is offered again after a yield, so the whole batch is accepted before
        // its bytes are added to the total.
        for (int i = 0; i < kBatch; ++i) {
            while (!c->SendPacket(payload.data(), kPayload)) std::this_thread::yield();
        }
        total += uint64_t{kBatch} * kRecordBytes;
        // Waiting for arrival makes the iteration time delivery, not just queueing.
        sink.WaitFor(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(total));
    c->Disconnect();
}

// The lower bound: the same records written with blocking send straight on a socket.
void BM_RawBlockingSend(benchmark::State& state) {
    SinkPeer sink;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(sink.Port());
    // Without TCP_NODELAY the last partial segment of a batch could be held back until earlier
    // data is acknowledged, while the sink waits for it.
    int one = 1;
    if (!sink.Port() || fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0 ||
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one)) != 0) {
        if (fd >= 0) ::close(fd);
        state.SkipWithError("setup failed");
        return;
    }
    std::string record(kRecordBytes, 'r');
    const uint32_t len = kPayload;
    memcpy(&record[0], &len, 4);  // little-endian host
    uint64_t total = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            const char* p = record.data();
            size_t left = record.size();
            // send may take only part of a record: after 3000 of 4100 bytes, the next call starts
            // at offset 3000 with 1100 left.
            while (left) {
                // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that
                // would end the process.
                ssize_t n = ::send(fd, p, left, MSG_NOSIGNAL);
                if (n <= 0) {
                    state.SkipWithError("send failed");
                    ::close(fd);
                    return;
                }
                p += n;
                left -= static_cast<size_t>(n);
            }
        }
        total += uint64_t{kBatch} * kRecordBytes;
        sink.WaitFor(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(total));
    ::close(fd);
}

// Real time is used because receiving runs on another thread, which the main thread's CPU time
// would miss.
BENCHMARK(BM_TransportSendPacket)->UseRealTime();
BENCHMARK(BM_RawBlockingSend)->UseRealTime();

}  // namespace
