// The game connection: reads the server's records, checks their lengths, routes them by category,
// keeps the link alive and carries the reliable request queue of named calls.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "client/core/login_state.h"

class IConnection;
class IScriptEnv;
class ICompressor;
class SClientLogicWorld;

// Largest record of the game connection, length prefix included; also the size a bundle may
// unpack to.
constexpr uint32_t kSvrRecordMax = 12288;
// A link that brought no byte for longer than this is dead.
constexpr uint32_t kSvrPingTimeOutMs = 60000;
// A keep-alive goes out when the seconds clock advanced this far.
constexpr uint32_t kKeepAliveSeconds = 6;
// Unacknowledged head requests are sent again after this long.
constexpr uint32_t kRequestResendMs = 30000;
// A counted request waiting longer than this shows the waiting indicator.
constexpr uint32_t kRequestingDataMs = 1500;

// Record categories the game connection handles itself.
enum : uint8_t {
    S2C_BUNDLE = 0,      // server to client: bundle of messages
    S2C_ECHO = 1,        // server to client: echo of a keep-alive (5 bytes)
    S2C_SCRIPT_CALL = 2, // server to client: call of S2C[id]
    S2C_ACK = 0x82,      // server to client: acknowledgement of a reliable request (5 bytes)
    C2S_NAMED_CALL = 0,  // client to server: named call
    C2S_KEEPALIVE = 1,   // client to server: keep-alive (6 bytes)
    C2S_RELIABLE = 0x14, // client to server: reliable request
};

// The login state of the current logic world's login manager, 0 to 10 (10: in game); 0 where
// there is none (no world, or a world whose maker registered none). Main thread only.
int32_t SGetClientLoginState();

// Record length table: -1 any length, otherwise the exact record length of the category.
int32_t SGetRecordLength(uint8_t category);
// Lets every category first..last (0..255) through with any length; the transport step of the
// start-up opens 131..255 this way.
void SSetRecordLengthAny(int first, int last);
// Back to the table a process starts with (131..255 closed); the client's shutdown does this so
// that a client started again opens them in its own start-up.
void SResetRecordLengths();

// Connection counter: links opened and not yet dropped. Any thread (atomic).
int32_t SIncConnectionCounter();
int32_t SDecConnectionCounter();
int32_t SGetConnectionCounter();

// Network state sent in every keep-alive: 0 none, 1 Wi-Fi, 2 cellular. Main thread.
void SSetCurNetState(uint32_t state);
uint32_t SGetCurNetState();

// What the game connection works with; the client core fills it in InitCore, tests fill it
// with their own objects. Null members: no script events, no decompression, no module routing.
struct SClientCommContext {
    IScriptEnv* m_pScriptEnv = nullptr;
    ICompressor* m_pCompressor = nullptr;
    SClientLogicWorld* m_pWorld = nullptr;
    // The core's seconds clock (epoch seconds, refreshed each frame); keep-alives follow it.
    const uint32_t* m_pSecondsClock = nullptr;
};

// Main thread only.
class SClientCommunication {
public:
    SClientCommunication();
    ~SClientCommunication();
    SClientCommunication(const SClientCommunication&) = delete;
    SClientCommunication& operator=(const SClientCommunication&) = delete;

    void SetContext(const SClientCommContext& context) { m_Context = context; }
    const SClientCommContext& GetContext() const { return m_Context; }

    // Runs "./scripts/s2crpc.lua", registers SCallSvr, SCallSvrET, SCallSvrENT and SCallSvrSENT
    // and sets the start values. False when the script does not run.
    bool Init();

    // Hands the game over to conn (null: no connection). Raises "ConRefresh" on a change.
    void SetConnection(IConnection* conn);
    IConnection* GetConnection() const { return m_pConnection; }
    // Teardown: drops the connection without "ConRefresh" and clears the request queue.
    void Reset();

    // Reads and dispatches every complete record, keeps the link alive, pumps the request queue.
    // True when the connection was dropped in this call.
    bool Poll();
    void KeepAlive();
    void TouchRecvTime();
    // True when written or swallowed while the send-hold counter is raised.
    bool RawSend(const void* data, uint32_t length);
    void SHoldSend(int flag);
    void SEnablePingMeasure(int flag);
    bool SChkConnection();

    // Routes one server record; false when it breaks the protocol (the link is dropped then).
    bool Dispatch(const uint8_t* data, uint32_t length);

    // Named calls and reliable requests.
    bool SendToSvr(const void* record, uint32_t length, bool ensure, int32_t timeLimitMs, bool counted);
    bool Enqueue(const void* record, uint32_t length, int32_t timeLimitMs, bool counted);
    void PumpRequests();
    // ack: the 5-byte acknowledgement (0x82 and the sequence number).
    void OnAck(const uint8_t* ack, uint32_t length, int finished);
    void ClearRequests();

    // Views for diagnostics and tests.
    uint32_t GetRequestSequence() const { return m_RequestSeq; }
    uint32_t GetPendingRequestCount() const { return static_cast<uint32_t>(m_Requests.size()); }
    int32_t GetCountedRequestNumber() const { return m_CountedRequests; }
    bool IsRequesting() const { return m_Requesting != 0; }
    const std::deque<int32_t>& GetPingSamples() const { return m_PingSamples; }
    int32_t GetSendHold() const { return m_SendHold; }

private:
    struct SPendingRequest {
        std::vector<uint8_t> m_Record;  // 0x14, sequence, wrapped record
        int32_t m_TimeLimitMs;          // -1: no limit
        bool m_Counted;
        uint32_t GetSequence() const;
    };

    void Drop(const char* reason);
    void DispatchRecords(IConnection* conn, bool& dropped);
    bool DispatchBundle(const uint8_t* data, uint32_t length);
    void HandleEcho(const uint8_t* data, uint32_t length);
    void HandleScriptCall(const uint8_t* data, uint32_t length);
    void CheckWaitingIndicator();
    void StartHead();
    void FinishRequests(int finished);
    uint32_t GetSecondsClock() const;

    // Script event of "OnCoreEvent"; argument -1 in the int form means none.
    void RaiseCoreEvent(const char* name);
    void RaiseCoreEvent(const char* name, int32_t arg);

    SClientCommContext m_Context;
    IConnection* m_pConnection = nullptr;
    uint32_t m_LastRecvTime = 0;
    std::deque<SPendingRequest> m_Requests;
    int64_t m_LastRequestSendTime = -1;  // -1: head not sent yet
    uint32_t m_HeadStartTime = 0;
    uint32_t m_RequestSeq = 0;
    int32_t m_Requesting = 0;
    std::deque<int32_t> m_PingSamples;
    uint32_t m_LastKeepAliveTime = 0;
    uint32_t m_PingMeasureStart = 0;
    int32_t m_SendHold = 0;
    int32_t m_CountedRequests = 0;
    int32_t m_DispatchDepth = 0;
};

// The game connection of the one client core (its m_Communication), or null while no core
// exists; the core sets it. Named calls, the script functions and the free functions below go
// through it. Main thread only.
SClientCommunication* SGetClientCommunication();
void SSetClientCommunication(SClientCommunication* comm);

// Free forms on the client core's connection (nothing, or false, without one).
void SHoldSend(int flag);

// Holds raw sends for the life of the object (skill-point resets, bag arrangement): they are
// dropped and reported as sent meanwhile.
class SHoldSendGuard {
public:
    explicit SHoldSendGuard(int32_t value = 0) : m_Value(value) { SHoldSend(1); }
    ~SHoldSendGuard() { SHoldSend(0); }
    SHoldSendGuard(const SHoldSendGuard&) = delete;
    SHoldSendGuard& operator=(const SHoldSendGuard&) = delete;
    int32_t GetValue() const { return m_Value; }

private:
    int32_t m_Value;
};
void SEnablePingMeasure(int flag);
bool SChkConnection();
