// TCP transport: a fixed set of connection slots whose bytes two worker threads move between sockets and rings.
// The IO thread waits on its sockets and a wake-up descriptor and the connect thread on an event,
// so neither wakes while there is nothing to do.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "system/fifo.h"
#include "system/thread.h"

// Bytes of the dotted IPv4 texts a slot keeps: at most 19 characters and the NUL.
constexpr uint32_t kSAddrTextSize = 20;

// One connection slot as the game side sees it. Records on the wire are a 32-bit
// little-endian length followed by that many payload bytes.
// Thread rule: game side only (main thread, or the login worker while it opens a link);
// never called by the transport's own threads.
class IConnection {
public:
    virtual int32_t AddRef() = 0;
    // Slots belong to the transport: does nothing.
    virtual int32_t Release() = 0;
    virtual int32_t GetRef() = 0;
    // Queues one record; false (nothing queued) when the send ring lacks room for it.
    [[nodiscard]] virtual bool SendPacket(const void* data, uint32_t len) = 0;
    // The next complete record's payload, or null (len 0). Valid until the next receive call.
    // A length prefix above the largest record breaks the link (IsConnected turns false): such
    // a record could never be read and would wedge the stream.
    virtual const char* RecvPacket(uint32_t& len) = 0;
    // Queues raw bytes without a length prefix.
    [[nodiscard]] virtual bool SendData(const void* data, uint32_t len) = 0;
    // n contiguous received bytes, or null. Valid until the next receive call.
    virtual const char* RecvData(uint32_t n) = 0;
    // Asks the IO thread to close and free the slot; the slot must not be used afterwards.
    // Does nothing on a free slot.
    virtual void Disconnect() = 0;
    // False once the socket closed or failed, or the received stream broke; records received
    // before stay readable.
    virtual bool IsConnected() = 0;
    // Copy the address text (cut to addrSize - 1 characters) and the port; either output may
    // be null. Return the port. Meaningful once IsConnected is true.
    virtual uint16_t GetPeerInfo(char* addr, uint32_t addrSize, uint16_t* port) = 0;
    virtual uint16_t GetLocalInfo(char* addr, uint32_t addrSize, uint16_t* port) = 0;

protected:
    virtual ~IConnection() = default;
};

// The transport: owns the slots and the IO and connect threads.
class IClient {
public:
    virtual int32_t AddRef() = 0;
    // Stops both threads, closes every slot and destroys the transport.
    virtual int32_t Release() = 0;
    virtual int32_t GetRef() = 0;
    // Creates slotCount slots with a send ring of sendSize bytes and a receive ring of
    // recvSize bytes (records up to maxRecord bytes, prefix included) and starts the threads.
    // False when already initialised or when a ring or thread cannot be made.
    virtual bool Init(uint32_t sendSize, uint32_t recvSize, uint32_t maxRecord, uint32_t slotCount) = 0;
    // Stops and joins both threads, closes every slot and frees them. Returns 0.
    virtual int32_t UnInit() = 0;
    // Takes the first free slot for host (dotted IPv4 text, cut to 19 characters) and port.
    // Synchronous: connects on the calling thread; null (slot freed) when that fails.
    // Asynchronous: returns the slot at once; the connect thread retries every pass until it
    // succeeds or the slot is disconnected. Null when no slot is free.
    virtual IConnection* Connect(const char* host, uint16_t port, bool async) = 0;

protected:
    virtual ~IClient() = default;
};

// Base of a slot: where it sits, the owning table (never used here) and both ends' addresses.
// The data operations stay abstract: every slot of this system is an SPollCnn.
class SClient;

class SAEIOCnn : public IConnection {
public:
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 0; }
    int32_t GetRef() override { return 1; }
    uint16_t GetPeerInfo(char* addr, uint32_t addrSize, uint16_t* port) override;
    uint16_t GetLocalInfo(char* addr, uint32_t addrSize, uint16_t* port) override;

protected:
    // Clears the index, owner, ports and address texts.
    void ClearInfo();

    int32_t m_Index = -1;
    void* m_Owner = nullptr;
    uint16_t m_PeerPort = 0;
    uint16_t m_LocalPort = 0;
    char m_PeerAddr[kSAddrTextSize] = {};
    char m_LocalAddr[kSAddrTextSize] = {};

    friend class SClient;
};

// A slot driven by polling: two rings between the game side and the IO thread, and the flags
// through which the game side, the IO thread and the connect thread hand the slot around.
class SPollCnn : public SAEIOCnn {
public:
    SPollCnn() = default;
    SPollCnn(const SPollCnn&) = delete;
    SPollCnn& operator=(const SPollCnn&) = delete;

    bool SendPacket(const void* data, uint32_t len) override;
    const char* RecvPacket(uint32_t& len) override;
    bool SendData(const void* data, uint32_t len) override;
    const char* RecvData(uint32_t n) override;
    void Disconnect() override;
    bool IsConnected() override;

    // Closes the socket, empties both rings, clears every field and flag and frees the slot.
    // Only while neither transport thread runs (UnInit).
    void Close();

    // Any thread; for diagnostics and tests.
    bool IsInUse() const { return m_InUse.load(std::memory_order_acquire) != 0; }
    bool IsCloseRequested() const { return m_CloseRequested.load(std::memory_order_acquire) != 0; }
    // Bytes received and not yet taken by the game side.
    uint32_t GetRecvWaiting() const { return m_RecvFifo.GetDataSize(); }

private:
    // Connects to the peer fields; true with the socket stored. Gives up after a time limit,
    // or early when the slot is asked to close or running turns 0.
    bool ConnectStep(const std::atomic<int32_t>& running);
    // IO thread: close handling, then moving bytes between the socket and the rings.
    // False when the connect thread holds the slot: the close waits for a later pass.
    bool HandleClose();
    void Pump();
    void DropSocket();
    // Empties both rings and clears the stream state; only while the game side and the IO
    // thread have no business with the slot.
    void ResetStreams();

    // Wakes the IO thread: the game side queued bytes, asked for a close or broke the stream.
    void WakeIO();
    // IO thread: the events its wait asks of this slot's socket (0: none), and whether the
    // receive ring is full so that the wait must come back within one pause.
    short PollEvents(bool& stalled);

    SFifo m_SendFifo;
    SFifo m_RecvFifo;
    // The transport that owns the slot (its IO thread's wake-up).
    SClient* m_Client = nullptr;
    // Game side only: payload length of a record whose prefix RecvPacket has taken (0: none).
    uint32_t m_RecvLen = 0;
    // IO thread only: a send failed; the socket stays open until the receive side has taken
    // what the peer sent before it went away.
    bool m_SendFailed = false;
    // Set by the game side when the received stream cannot be framed; the IO thread then
    // drops the socket.
    std::atomic<int32_t> m_StreamBroken{0};
    std::atomic<int32_t> m_Socket{-1};
    std::atomic<int32_t> m_ConnectPending{0};
    std::atomic<int32_t> m_CloseRequested{0};
    // Held by the IO thread while it closes the slot and by the connect thread while it
    // connects it, so the two never overlap.
    std::atomic<int32_t> m_Busy{0};
    // Taken and given back by compare-and-swap so two callers never get the same slot.
    std::atomic<int32_t> m_InUse{0};

    friend class SClient;
};

class SClient : public IClient {
public:
    SClient();
    ~SClient() override;
    SClient(const SClient&) = delete;
    SClient& operator=(const SClient&) = delete;

    int32_t AddRef() override { return 1; }
    int32_t Release() override;
    int32_t GetRef() override { return 1; }
    bool Init(uint32_t sendSize, uint32_t recvSize, uint32_t maxRecord, uint32_t slotCount) override;
    int32_t UnInit() override;
    IConnection* Connect(const char* host, uint16_t port, bool async) override;

    // Wakes the IO thread out of its wait. Any thread; cheap when a wake is already pending.
    void WakeIO();

private:
    void IOLoop();
    void ConnectLoop();
    // One IO pass over the slots: close handling, then moving bytes. True when a close had to
    // wait for the connect thread.
    bool IOPass();

    // Made anew by each Init, since a thread object starts only once.
    std::unique_ptr<SThreadHelper<SClient>> m_IOThread;
    std::unique_ptr<SThreadHelper<SClient>> m_ConnectThread;
    std::atomic<int32_t> m_Running{0};
    SPollCnn* m_Slots = nullptr;
    uint32_t m_SlotCount = 0;
    // The IO thread waits in poll(2) on the sockets and this descriptor (an eventfd); the game
    // side writes it when it gives the IO thread work. -1 when not running.
    int m_WakeFd = -1;
    // 1 from a wake until the IO thread took it, so a burst of sends costs one write.
    std::atomic<int32_t> m_WakePending{0};
    // Signalled when a connect is asked for or the transport stops; the connect thread sleeps
    // on it while no connect is pending.
    SEvent m_ConnectEvent;
};

// Creates a transport (not yet initialised); destroy it with Release.
IClient* SCreateClient();

// Called on the transport's IO thread when bytes arrived on a link or a peer went, so that a game
// loop resting between frames hears of it. Null: nobody. Keep it short; any thread may set it.
void SSetTransportArrivalListener(void (*listener)());

// Resolves name and writes its first IPv4 address as dotted text into buf (cut to size - 1
// characters, NUL-terminated). False when name or buf is missing or the name does not resolve.
// Blocks while the system resolver works.
bool SGetHostIP(const char* name, char* buf, int size);
