// TCP transport: slots, the IO loop, the connect loop and host name lookup.
#include "system/transport.h"
#include "system/byte_order.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The pause between two passes of a loop that must come back on its own: the retry of a failed
// connect, and the IO wait while a receive ring is full (the game's read is not signalled).
constexpr int kPassPauseMs = 1;
// The connect thread's wait while nothing is pending; a connect request wakes it earlier.
constexpr uint32_t kConnectIdleWaitMs = 60000;

// A connect that hangs (no answer to the SYN) would otherwise hold the connect thread, and
// with it every other slot's connect and this slot's close, for minutes.
constexpr int kConnectTimeLimitMs = 5000;
// Longest single wait inside a connect, so a close request or a stop is noticed quickly.
constexpr int kConnectSliceMs = 10;

// Copies text cut to size - 1 characters, NUL-terminated; nothing when size is 0.
void CopyCut(char* dst, uint32_t size, const char* src) {
    if (!dst || size == 0) return;
    size_t n = src ? strnlen(src, size - 1) : 0;
    if (n) memcpy(dst, src, n);
    dst[n] = '\0';
}

bool AddressText(const sockaddr_in& sa, char (&text)[kSAddrTextSize], uint16_t& port) {
    char buf[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &sa.sin_addr, buf, sizeof(buf))) return false;
    CopyCut(text, kSAddrTextSize, buf);
    port = ntohs(sa.sin_port);
    return true;
}

bool WouldBlock(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }

}  // namespace

// ---- SAEIOCnn ----

uint16_t SAEIOCnn::GetPeerInfo(char* addr, uint32_t addrSize, uint16_t* port) {
    CopyCut(addr, addrSize, m_PeerAddr);
    if (port) *port = m_PeerPort;
    return m_PeerPort;
}

uint16_t SAEIOCnn::GetLocalInfo(char* addr, uint32_t addrSize, uint16_t* port) {
    CopyCut(addr, addrSize, m_LocalAddr);
    if (port) *port = m_LocalPort;
    return m_LocalPort;
}

void SAEIOCnn::ClearInfo() {
    m_Index = -1;
    m_Owner = nullptr;
    m_PeerPort = 0;
    m_LocalPort = 0;
    memset(m_PeerAddr, 0, sizeof(m_PeerAddr));
    memset(m_LocalAddr, 0, sizeof(m_LocalAddr));
}

namespace {
std::atomic<void (*)()> s_pfnArrival{nullptr};

void TellArrival()
{
    if (void (*listener)() = s_pfnArrival.load(std::memory_order_acquire)) listener();
}
}  // namespace

void SSetTransportArrivalListener(void (*listener)()) { s_pfnArrival.store(listener, std::memory_order_release); }

// ---- SPollCnn: game side ----

void SPollCnn::WakeIO()
{
    if (m_Client) m_Client->WakeIO();
}

bool SPollCnn::SendPacket(const void* data, uint32_t len)
{
    if (!m_SendFifo.Write(data, len)) return false;
    WakeIO();
    return true;
}

const char* SPollCnn::RecvPacket(uint32_t& len) {
    len = 0;
    if (m_RecvLen == 0) {
        const unsigned char* prefix = reinterpret_cast<const unsigned char*>(m_RecvFifo.ReadData(4));
        if (!prefix) return nullptr;
        m_RecvLen = SLoadLe32(prefix);
        if (m_RecvLen == 0) return nullptr;  // an empty record is consumed and skipped
    }
    if (m_RecvLen > m_RecvFifo.GetMaxRecord()) {
        // Never readable: waiting would only fill the ring until the ping time-out.
        m_StreamBroken.store(1, std::memory_order_release);
        WakeIO();
        return nullptr;
    }
    const char* payload = m_RecvFifo.ReadData(m_RecvLen);
    if (!payload) return nullptr;
    len = m_RecvLen;
    m_RecvLen = 0;
    return payload;
}

bool SPollCnn::SendData(const void* data, uint32_t len)
{
    if (!m_SendFifo.WriteData(data, len)) return false;
    WakeIO();
    return true;
}

const char* SPollCnn::RecvData(uint32_t n) { return m_RecvFifo.ReadData(n); }

void SPollCnn::Disconnect() {
    if (m_InUse.load(std::memory_order_acquire) != 1) return;
    m_CloseRequested.store(1, std::memory_order_release);
    WakeIO();
}

bool SPollCnn::IsConnected() {
    return m_Socket.load(std::memory_order_acquire) != -1 && !m_StreamBroken.load(std::memory_order_acquire);
}

void SPollCnn::ResetStreams() {
    m_SendFifo.Reset();
    m_RecvFifo.Reset();
    m_RecvLen = 0;
    m_SendFailed = false;
    m_StreamBroken.store(0, std::memory_order_relaxed);
}

void SPollCnn::Close() {
    DropSocket();
    ClearInfo();
    ResetStreams();
    m_ConnectPending.store(0, std::memory_order_relaxed);
    m_CloseRequested.store(0, std::memory_order_relaxed);
    m_Busy.store(0, std::memory_order_relaxed);
    m_InUse.store(0, std::memory_order_release);
}

// ---- SPollCnn: transport side ----

void SPollCnn::DropSocket() {
    int fd = m_Socket.exchange(-1, std::memory_order_acq_rel);
    if (fd != -1) ::close(fd);
}

bool SPollCnn::ConnectStep(const std::atomic<int32_t>& running) {
    if (m_Socket.load(std::memory_order_acquire) != -1) return false;

    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(m_PeerPort);
    if (inet_pton(AF_INET, m_PeerAddr, &peer.sin_addr) != 1) return false;

    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    auto fail = [fd]() {
        ::close(fd);
        return false;
    };

    if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer)) != 0) {
        if (errno != EINPROGRESS) return fail();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectTimeLimitMs);
        for (;;) {
            if (m_CloseRequested.load(std::memory_order_acquire) || !running.load(std::memory_order_acquire))
                return fail();
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                            .count();
            if (left <= 0) return fail();
            pollfd p{fd, POLLOUT, 0};
            int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, kConnectSliceMs)));
            if (r < 0 && errno != EINTR) return fail();
            if (r > 0) break;
        }
        int err = 0;
        socklen_t errLen = sizeof(err);
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &errLen) != 0 || err != 0) return fail();
    }

    int one = 1;
    if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one)) != 0) return fail();
    // Created non-blocking already; kept explicit because the data path relies on it.
    int fl = ::fcntl(fd, F_GETFL, 0);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl | O_NONBLOCK) < 0) return fail();

    sockaddr_in sa{};
    socklen_t saLen = sizeof(sa);
    char peerText[kSAddrTextSize] = {};
    char localText[kSAddrTextSize] = {};
    uint16_t peerPort = 0;
    uint16_t localPort = 0;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &saLen) != 0 || !AddressText(sa, peerText, peerPort))
        return fail();
    saLen = sizeof(sa);
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &saLen) != 0 || !AddressText(sa, localText, localPort))
        return fail();

    memcpy(m_PeerAddr, peerText, sizeof(m_PeerAddr));
    memcpy(m_LocalAddr, localText, sizeof(m_LocalAddr));
    m_PeerPort = peerPort;
    m_LocalPort = localPort;
    m_SendFailed = false;
    // Published last: whoever sees the socket also sees the fields above.
    m_Socket.store(fd, std::memory_order_release);
    return true;
}

bool SPollCnn::HandleClose() {
    int32_t idle = 0;
    if (!m_Busy.compare_exchange_strong(idle, 1, std::memory_order_acq_rel)) return false;  // connecting: next pass
    DropSocket();
    ClearInfo();
    ResetStreams();
    m_ConnectPending.store(0, std::memory_order_relaxed);
    m_CloseRequested.store(0, std::memory_order_relaxed);
    m_Busy.store(0, std::memory_order_release);
    int32_t used = 1;
    m_InUse.compare_exchange_strong(used, 0, std::memory_order_acq_rel);
    return true;
}

void SPollCnn::Pump() {
    if (m_ConnectPending.load(std::memory_order_acquire)) return;
    int fd = m_Socket.load(std::memory_order_acquire);
    if (fd == -1) return;
    if (m_StreamBroken.load(std::memory_order_acquire)) {
        DropSocket();
        return;
    }

    while (!m_SendFailed) {
        uint32_t n = 0;
        char* p = m_SendFifo.GetReadSpace(n);
        if (!p || n == 0) break;
        // MSG_NOSIGNAL: a peer that reset the link must not raise SIGPIPE in this process.
        ssize_t sent = ::send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            m_SendFifo.CommitRead(static_cast<uint32_t>(sent));
            continue;
        }
        if (sent < 0 && WouldBlock(errno)) break;
        // The peer is gone, but what it sent before may still wait in the socket: keep
        // receiving until that is taken, then drop the socket.
        m_SendFailed = true;
    }

    bool arrived = false;
    for (;;) {
        uint32_t n = 0;
        char* p = m_RecvFifo.GetWriteSpace(n);
        if (!p || n == 0) break;  // ring full: leave the bytes in the socket until the game reads
        ssize_t got = ::recv(fd, p, n, MSG_DONTWAIT);
        if (got > 0) {
            m_RecvFifo.CommitWrite(static_cast<uint32_t>(got));
            arrived = true;
            continue;
        }
        if (got < 0 && WouldBlock(errno) && !m_SendFailed) break;
        DropSocket();  // peer closed or failed; what was received stays readable
        TellArrival();
        return;
    }
    if (arrived) TellArrival();
}

short SPollCnn::PollEvents(bool& stalled)
{
    if (m_ConnectPending.load(std::memory_order_acquire) || m_CloseRequested.load(std::memory_order_acquire)) return 0;
    if (m_Socket.load(std::memory_order_acquire) == -1) return 0;
    short events = 0;
    uint32_t n = 0;
    if (m_RecvFifo.GetWriteSpace(n) && n > 0)
        events |= POLLIN;
    else
        stalled = true;
    n = 0;
    if (!m_SendFailed && m_SendFifo.GetReadSpace(n) && n > 0) events |= POLLOUT;
    return events;
}

// ---- SClient ----

SClient::SClient() = default;

SClient::~SClient() { UnInit(); }

int32_t SClient::Release() {
    delete this;
    return 0;
}

bool SClient::Init(uint32_t sendSize, uint32_t recvSize, uint32_t maxRecord, uint32_t slotCount) {
    if (m_Slots || m_Running.load(std::memory_order_acquire)) return false;
    if (slotCount == 0) return false;
    m_Slots = new (std::nothrow) SPollCnn[slotCount];
    if (!m_Slots) return false;
    m_SlotCount = slotCount;
    for (uint32_t i = 0; i < slotCount; ++i) {
        SPollCnn& slot = m_Slots[i];
        slot.m_Index = static_cast<int32_t>(i);
        if (!slot.m_SendFifo.Create(sendSize, maxRecord) || !slot.m_RecvFifo.Create(recvSize, maxRecord)) {
            UnInit();
            return false;
        }
    }
    for (uint32_t i = 0; i < slotCount; ++i) m_Slots[i].m_Client = this;
    m_WakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_WakeFd < 0 || !m_ConnectEvent.Init(0, 0)) {
        UnInit();
        return false;
    }
    m_WakePending.store(0, std::memory_order_relaxed);
    m_Running.store(1, std::memory_order_release);
    m_IOThread = std::make_unique<SThreadHelper<SClient>>(this, &SClient::IOLoop);
    m_IOThread->SetName("transport IO");
    m_ConnectThread = std::make_unique<SThreadHelper<SClient>>(this, &SClient::ConnectLoop);
    m_ConnectThread->SetName("transport connect");
    if (!m_IOThread->Start() || !m_ConnectThread->Start()) {
        UnInit();
        return false;
    }
    return true;
}

int32_t SClient::UnInit() {
    if (m_Running.exchange(0, std::memory_order_acq_rel)) {
        WakeIO();
        m_ConnectEvent.Signal();
        // Neither loop blocks for long once woken: a connect in progress gives up within its
        // slice when running turns 0.
        if (m_IOThread) m_IOThread->JoinFor(kSThreadJoinLogMs, "transport IO thread");
        if (m_ConnectThread) m_ConnectThread->JoinFor(kSThreadJoinLogMs, "transport connect thread");
    }
    m_IOThread.reset();
    m_ConnectThread.reset();
    if (m_WakeFd >= 0) {
        ::close(m_WakeFd);
        m_WakeFd = -1;
    }
    if (m_Slots) {
        for (uint32_t i = 0; i < m_SlotCount; ++i) m_Slots[i].Close();
        delete[] m_Slots;  // frees the ring buffers
        m_Slots = nullptr;
    }
    m_SlotCount = 0;
    return 0;
}

IConnection* SClient::Connect(const char* host, uint16_t port, bool async) {
    if (!host || !m_Slots || !m_Running.load(std::memory_order_acquire)) return nullptr;
    SPollCnn* slot = nullptr;
    for (uint32_t i = 0; i < m_SlotCount && !slot; ++i) {
        int32_t free = 0;
        if (m_Slots[i].m_InUse.compare_exchange_strong(free, 1, std::memory_order_acq_rel)) slot = &m_Slots[i];
    }
    if (!slot) return nullptr;

    // The slot's rings are empty here: Init and close handling leave them so.
    CopyCut(slot->m_PeerAddr, kSAddrTextSize, host);
    slot->m_PeerPort = port;
    if (async) {
        slot->m_ConnectPending.store(1, std::memory_order_release);
        m_ConnectEvent.Signal();
        return slot;
    }
    if (slot->ConnectStep(m_Running)) {
        WakeIO();  // the IO thread starts waiting on the new socket
        return slot;
    }
    slot->m_InUse.store(0, std::memory_order_release);
    return nullptr;
}

void SClient::WakeIO()
{
    if (m_WakeFd < 0) return;
    if (m_WakePending.exchange(1, std::memory_order_acq_rel) != 0) return;  // one is on its way
    const uint64_t one = 1;
    ssize_t rc;
    do {
        rc = ::write(m_WakeFd, &one, sizeof one);
    } while (rc < 0 && errno == EINTR);
}

bool SClient::IOPass()
{
    bool again = false;
    for (uint32_t i = 0; i < m_SlotCount; ++i) {
        SPollCnn& slot = m_Slots[i];
        if (slot.m_InUse.load(std::memory_order_acquire) != 1) continue;
        if (slot.m_CloseRequested.load(std::memory_order_acquire)) {
            if (!slot.HandleClose()) again = true;
            continue;
        }
        slot.Pump();
    }
    return again;
}

void SClient::IOLoop() {
    // Made once: the wait itself allocates nothing.
    std::vector<pollfd> fds(m_SlotCount + 1);
    while (m_Running.load(std::memory_order_acquire)) {
        bool stalled = IOPass();
        fds[0] = pollfd{m_WakeFd, POLLIN, 0};
        nfds_t count = 1;
        for (uint32_t i = 0; i < m_SlotCount; ++i) {
            SPollCnn& slot = m_Slots[i];
            if (slot.m_InUse.load(std::memory_order_acquire) != 1) continue;
            const short events = slot.PollEvents(stalled);
            if (events) fds[count++] = pollfd{slot.m_Socket.load(std::memory_order_acquire), events, 0};
        }
        // A full receive ring empties only when the game reads, which nobody signals, and a close
        // waits for the connect thread to let go of the slot: come back after one pause then, as
        // the polling loop did. Otherwise sleep until a socket or the game side has something.
        const int rc = ::poll(fds.data(), count, stalled ? kPassPauseMs : -1);
        if (rc > 0 && (fds[0].revents & POLLIN)) {
            uint64_t drained = 0;
            while (::read(m_WakeFd, &drained, sizeof drained) < 0 && errno == EINTR) {
            }
            // Taken after the read: a wake given from here on writes the descriptor again.
            m_WakePending.exchange(0, std::memory_order_acq_rel);
        }
    }
}

void SClient::ConnectLoop() {
    while (m_Running.load(std::memory_order_acquire)) {
        bool pending = false;
        for (uint32_t i = 0; i < m_SlotCount; ++i) {
            SPollCnn& slot = m_Slots[i];
            if (slot.m_InUse.load(std::memory_order_acquire) != 1) continue;
            if (!slot.m_ConnectPending.load(std::memory_order_acquire) ||
                slot.m_CloseRequested.load(std::memory_order_acquire))
                continue;
            int32_t idle = 0;
            if (!slot.m_Busy.compare_exchange_strong(idle, 1, std::memory_order_acq_rel)) {
                pending = true;  // closing: look again after the pause
                continue;
            }
            // Checked again under busy: the slot may have been closed and taken anew meanwhile.
            if (slot.m_ConnectPending.load(std::memory_order_acquire)) {
                if (slot.ConnectStep(m_Running)) {
                    slot.m_ConnectPending.store(0, std::memory_order_release);
                    WakeIO();  // the IO thread starts waiting on the new socket
                } else {
                    pending = true;  // tried again after the pause until it succeeds or closes
                }
            }
            slot.m_Busy.store(0, std::memory_order_release);
        }
        m_ConnectEvent.Wait(pending ? static_cast<uint32_t>(kPassPauseMs) : kConnectIdleWaitMs);
    }
}

IClient* SCreateClient() { return new (std::nothrow) SClient(); }

bool SGetHostIP(const char* name, char* buf, int size) {
    if (!name || !*name || !buf || size <= 0) return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &res) != 0 || !res) return false;
    bool ok = false;
    for (addrinfo* ai = res; ai; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET || !ai->ai_addr) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* sa = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
        if (!inet_ntop(AF_INET, &sa->sin_addr, text, sizeof(text))) continue;
        CopyCut(buf, static_cast<uint32_t>(size), text);
        ok = true;
        break;
    }
    ::freeaddrinfo(res);
    return ok;
}
