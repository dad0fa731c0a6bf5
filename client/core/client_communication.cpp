// The game connection: record dispatch, keep-alive, echo, server script calls and the reliable
// request queue.
#include "client/core/client_communication.h"

#include <lua.hpp>

#include <atomic>
#include <cstring>

#include "base/compressor.h"
#include "base/ef_stat.h"
#include "client/core/c2s_rpc.h"
#include "client/core/client_log.h"
#include "client/core/client_login_mgr.h"
#include "client/core/logic_world.h"
#include "client/core/record_reader.h"
#include "script/script_call.h"
#include "script/script_env.h"
#include "system/time.h"
#include "system/transport.h"
#include "system/byte_order.h"

namespace {

// Categories 0..130 as the protocol fixes them; 131..255 start closed (0) until the start-up
// opens them.
struct RecordLengths {
    // Indexed by a record's first byte. A value is the whole record length including that byte, -1
    // accepts any length, and 0 refuses the category, because Dispatch also rejects empty records.
    int32_t v[256];
};
// Lists 131 entries; aggregate initialisation fills the remaining 125 with 0, which keeps those
// categories closed. As an example, entry 4 is 60, so a category 4 record of 59 bytes is refused.
constexpr RecordLengths kProtocolRecordLengths = {{
    -1, 5, -1, -1, 60, -1, -1, 9, 13, -1, 2, 74, 278, 9, 1, 7,
    3, 2, 6, 505, 5, -1, 1, -1, -1, -1, 6, 21, 8, -1, -1, -1,
    36, 5, 32, 22, 21, 12, 13, 15, 13, 12, 13, 5, 28, 19, 35, 9,
    21, 41, 29, 27, -1, 25, 11, 5, 17, 26, 26, 20, 11, 8, 5, 17,
    -1, -1, 7, 7, 9, 20, 17, 9, 25, 6, -1, 7, -1, -1, 17, 32,
    47, 52, 27, -1, 22, -1, 617, 50, 5, -1, 11, 12, 9, 10, -1, 10,
    6, 4, 7, 39, 35, 37, -1, 13, 9, -1, -1, 72, -1, 4, -1, 10,
    -1, 10, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, 5,
}};
// Constant-initialised: readable before any static initialiser runs.
RecordLengths g_RecordLengths = kProtocolRecordLengths;

// Atomic, so the counter functions below may be called from several threads.
std::atomic<int32_t> g_ConnectionCounter{0};
// KeepAlive reports the low byte of this value to the server.
uint32_t g_NetState = 0;
SClientCommunication* g_pCommunication = nullptr;

// Server messages may nest bundles; deeper nesting than any server sends is refused so that
// hostile input cannot exhaust the stack (each level holds a decompression buffer).
constexpr int kMaxBundleDepth = 8;
// Size of the sliding window the reported ping is averaged over.
constexpr int kMaxPingSamples = 6;
// An echo older than this is left out of the average altogether, so a single long stall does not
// distort it.
constexpr uint32_t kEchoMaxAgeMs = 1500;
// Delay between switching the measurement on and the first stamp that counts.
constexpr uint32_t kPingMeasureDelayMs = 10000;
// Performance counter of server script calls.
constexpr uint32_t kStatClientRpc = 3;


}  // namespace

// Gives 0 while there is no world or no login manager. PumpRequests relies on it to hold reliable
// requests back until the in-game state.
int32_t SGetClientLoginState()
{
    const SClientLogicWorld* world = SGetLogicWorld();
    const SClientLoginMgr* login = world ? world->m_pClientLoginMgr : nullptr;
    return login ? login->GetLoginState() : 0;
}

// The parameter is a single byte, so it cannot index outside the 256 entries.
int32_t SGetRecordLength(uint8_t category) { return g_RecordLengths.v[category]; }

// Undoes every SSetRecordLengthAny: categories 131 to 255 are closed again and the fixed lengths
// below them return.
void SResetRecordLengths()
{
    g_RecordLengths = kProtocolRecordLengths;
}

// Opens the categories first to last, both included, to any length. Bounds are clamped to the
// table, so 200 to 300 opens 200 to 255, and a range that ends before it starts changes nothing.
// Fixed lengths inside the range are overwritten as well.
void SSetRecordLengthAny(int first, int last)
{
    if (first < 0)
        first = 0;
    if (last > 255)
        last = 255;
    for (int i = first; i <= last; ++i)
        g_RecordLengths.v[i] = -1;
}

// fetch_add returns the value before the change, so one is added to return the new count.
// SetConnection and Reset lower the counter for a connection they let go but do not raise it for
// one they take, so that falls to whoever supplies the connection.
int32_t SIncConnectionCounter() { return g_ConnectionCounter.fetch_add(1, std::memory_order_acq_rel) + 1; }
int32_t SDecConnectionCounter() { return g_ConnectionCounter.fetch_sub(1, std::memory_order_acq_rel) - 1; }
int32_t SGetConnectionCounter() { return g_ConnectionCounter.load(std::memory_order_acquire); }

void SSetCurNetState(uint32_t state) { g_NetState = state; }
uint32_t SGetCurNetState() { return g_NetState; }

SClientCommunication* SGetClientCommunication() { return g_pCommunication; }
void SSetClientCommunication(SClientCommunication* comm) { g_pCommunication = comm; }

// Free-function form for callers without the object; does nothing while no communication object is
// set.
void SHoldSend(int flag)
{
    if (g_pCommunication)
        g_pCommunication->SHoldSend(flag);
}

void SEnablePingMeasure(int flag)
{
    if (g_pCommunication)
        g_pCommunication->SEnablePingMeasure(flag);
}

bool SChkConnection() { return g_pCommunication && g_pCommunication->SChkConnection(); }

// --- SClientCommunication ---

uint32_t SClientCommunication::SPendingRequest::GetSequence() const { return SLoadLe32(m_Record.data() + 1); }

SClientCommunication::SClientCommunication() = default;

SClientCommunication::~SClientCommunication()
{
    // Leaves the global alone if another instance has been set since.
    if (g_pCommunication == this)
        g_pCommunication = nullptr;
}

// The server call script must load before anything else; if it fails, the method returns with the
// object's state untouched. The request sequence is not restarted here, so numbers continue from
// earlier ones.
bool SClientCommunication::Init()
{
    IScriptEnv* env = m_Context.m_pScriptEnv;
    if (!env || !env->DoFile("./scripts/s2crpc.lua"))
        return false;
    SRegisterC2SScriptFuncs(env);
    m_PingSamples.clear();
    m_HeadStartTime = 0;
    m_PingMeasureStart = 0;
    // -1 stands for "the head request has not been sent yet", here and wherever this field is
    // reset.
    m_LastRequestSendTime = -1;
    m_SendHold = 0;
    m_Requesting = 0;
    // Starts the receive timeout from now, since Poll measures silence from this stamp.
    m_LastRecvTime = SGetMilliSecondes();
    m_CountedRequests = 0;
    m_LastKeepAliveTime = 0;
    return true;
}

// Takes the new link and disconnects the old one; null just closes. Queued requests survive the
// change, so they can continue on the next link.
void SClientCommunication::SetConnection(IConnection* conn)
{
    // Without this check, passing the current link again would disconnect the very connection that
    // is to be kept.
    if (conn == m_pConnection) {
        SClientLog(kLogClient, "SetConnection dumplication");
        return;
    }
    if (m_pConnection) {
        SDecConnectionCounter();
        m_pConnection->Disconnect();
        m_pConnection = nullptr;
    }
    m_pConnection = conn;
    if (conn) {
        // The new link gets a full timeout period of its own, and the head request counts as
        // unsent so that it goes out again at once instead of waiting for the resend time.
        m_LastRecvTime = SGetMilliSecondes();
        m_LastRequestSendTime = -1;
    } else {
        m_PingMeasureStart = 0;
    }
    // Raised last, when the fields already describe the new link, so a script that calls back sees
    // the settled state.
    RaiseCoreEvent("ConRefresh", conn ? 1 : 0);
}

// Closes the link like SetConnection(nullptr), but raises no "ConRefresh" and also discards the
// queued requests.
void SClientCommunication::Reset()
{
    m_SendHold = 0;
    if (m_pConnection) {
        SDecConnectionCounter();
        m_pConnection->Disconnect();
        m_pConnection = nullptr;
    }
    ClearRequests();
}

// Ends the link after an error but keeps the request queue, unlike Reset.
void SClientCommunication::Drop(const char* reason)
{
    SClientLog(kLogClient, "%s", reason);
    SetConnection(nullptr);
}

// Reads every complete record waiting on conn. dropped: the link ended during a dispatch.
void SClientCommunication::DispatchRecords(IConnection* conn, bool& dropped)
{
    dropped = false;
    for (;;) {
        uint32_t len = 0;
        const char* rec = conn->RecvPacket(len);
        if (!rec)
            return;
        // Any received record counts as a sign of life, whatever its category and even if Dispatch
        // then refuses it.
        m_LastRecvTime = SGetMilliSecondes();
        if (!Dispatch(reinterpret_cast<const uint8_t*>(rec), len)) {
            // A handler may already have closed or replaced the link while the record was
            // dispatched; the new one must not be dropped for a record of the old.
            if (m_pConnection == conn)
                Drop("Invalid protocol s2c");
            dropped = true;
            return;
        }
        // The loop must stop reading from conn once it is no longer the current link.
        if (m_pConnection != conn) {
            dropped = true;
            return;
        }
    }
}

// Returns true when the link ended or was replaced during this call, and false when it goes on or
// there was none to begin with.
bool SClientCommunication::Poll()
{
    // Comes before the connection check, so the waiting notice can appear without a link too.
    CheckWaitingIndicator();
    IConnection* conn = m_pConnection;
    if (!conn)
        return false;
    if (conn->IsConnected()) {
        // Tested only while the link is up; a closed one goes on to the draining below instead of
        // being reported as a timeout.
        if (SGetMilliSecondes() - m_LastRecvTime > kSvrPingTimeOutMs) {
            Drop("Ping time out");
            return true;
        }
    }
    // Records the peer sent before it closed stay readable: they are dispatched first, so the
    // last answers of a server that hangs up are not lost.
    bool dropped = false;
    DispatchRecords(conn, dropped);
    // Nothing more may be done with conn here, and the keep-alive and requests wait for the next
    // poll.
    if (dropped || m_pConnection != conn)
        return true;
    if (!conn->IsConnected()) {
        // The socket may have delivered more before it closed.
        DispatchRecords(conn, dropped);
        if (dropped || m_pConnection != conn)
            return true;
        Drop("Disconnected");
        return true;
    }
    // Reached only with a live, unchanged link.
    KeepAlive();
    PumpRequests();
    return false;
}

// False marks a protocol violation, for which DispatchRecords drops the link. Handlers that merely
// find a record too short to use return normally, and the link stays.
bool SClientCommunication::Dispatch(const uint8_t* data, uint32_t length)
{
    if (!data || length == 0)
        return false;
    const uint8_t category = data[0];
    // The length check covers every category before any handler runs, so handlers of -1 categories
    // must check their own lengths.
    const int32_t expected = g_RecordLengths.v[category];
    if (expected != -1 && static_cast<uint32_t>(expected) != length)
        return false;
    switch (category) {
    case S2C_BUNDLE:
        return DispatchBundle(data, length);
    case S2C_ECHO:
        HandleEcho(data, length);
        return true;
    case S2C_SCRIPT_CALL:
        HandleScriptCall(data, length);
        return true;
    case S2C_ACK:
        OnAck(data, length, 0);
        return true;
    // Everything else belongs to the world's modules. Without a world the record is ignored and
    // still counts as handled.
    default:
        if (m_Context.m_pWorld)
            m_Context.m_pWorld->DispatchToModule(data, length);
        return true;
    }
}

// Layout: category byte, compression flag, then messages that each follow a 16-bit length. Each
// message goes back through Dispatch, so a bundle may contain bundles.
bool SClientCommunication::DispatchBundle(const uint8_t* data, uint32_t length)
{
    SRecordReader header(data, length);
    uint8_t category = 0, compressed = 0;
    if (!header.ReadU8(category) || !header.ReadU8(compressed)) {
        SClientLog(kLogClient, "Bundle too short");
        return true;
    }
    // With eight bundles open a ninth is skipped with all its contents. Returning true keeps the
    // link.
    if (m_DispatchDepth >= kMaxBundleDepth) {
        SClientLog(kLogClient, "Bundle nesting too deep");
        return true;
    }
    const uint8_t* body = header.GetCursor();
    uint32_t bodyLen = header.GetRemain();
    unsigned char unpacked[kSvrRecordMax];
    if (compressed) {
        // A false result drops the link only for an outermost bundle; inside another bundle the
        // walk ignores it and continues.
        if (!m_Context.m_pCompressor)
            return false;
        // Passes the buffer's capacity in and carries the unpacked size out.
        unsigned int outLen = sizeof(unpacked);
        if (!m_Context.m_pCompressor->Decompress(reinterpret_cast<char*>(unpacked), &outLen, body, bodyLen))
            return false;
        body = unpacked;
        bodyLen = outLen;
    }
    // Raised after the early returns, so each increase is matched by the decrease at the end.
    ++m_DispatchDepth;
    IConnection* conn = m_pConnection;
    SRecordReader walk(body, bodyLen);
    while (walk.GetRemain() > 0) {
        uint16_t n = 0;
        const uint8_t* inner = nullptr;
        if (!walk.ReadU16(n) || !(inner = walk.ReadBytes(n))) {
            SClientLog(kLogClient, "Bundle message runs past its end");
            break;
        }
        // A bad inner message is skipped; the walk goes on.
        Dispatch(inner, n);
        // The remaining messages came over a link that is no longer current. Leaving by break and
        // not by return keeps the depth counter balanced.
        if (m_pConnection != conn)
            break;
    }
    --m_DispatchDepth;
    return true;
}

// Turns an echoed send time into a ping sample and reports the average of the window through the
// "Ping" event.
void SClientCommunication::HandleEcho(const uint8_t* data, uint32_t length)
{
    if (m_PingMeasureStart == 0)
        return;
    SRecordReader r(data, length);
    uint32_t sent = 0;
    if (!r.Skip(1) || !r.ReadU32(sent)) {
        SClientLog(kLogClient, "Echo record too short");
        return;
    }
    const uint32_t now = SGetMilliSecondes();
    // Drops stamps from before the measurement began, stamps from the future and echoes older than
    // 1500 ms. With a start of 60000, a stamp of 59000 is ignored, while 60500 arriving at 60580
    // gives a sample of 80.
    if (sent < m_PingMeasureStart || now < sent || now - sent > kEchoMaxAgeMs)
        return;
    // Makes room before adding, so the window holds at most six samples. Samples of 80, 100 and
    // 120 report 100.
    if (m_PingSamples.size() >= static_cast<size_t>(kMaxPingSamples))
        m_PingSamples.pop_front();
    m_PingSamples.push_back(static_cast<int32_t>(now - sent));
    int64_t sum = 0;
    for (int32_t s : m_PingSamples)
        sum += s;
    RaiseCoreEvent("Ping", static_cast<int32_t>(sum / static_cast<int64_t>(m_PingSamples.size())));
}

// After the category byte come a 32-bit function id and the packed arguments. The id selects a
// function in the global Lua table "S2C"; an unknown id is passed over silently.
void SClientCommunication::HandleScriptCall(const uint8_t* data, uint32_t length)
{
    SRecordReader r(data, length);
    uint32_t id = 0;
    if (!r.Skip(1) || !r.ReadU32(id))
        return;
    IScriptEnv* env = m_Context.m_pScriptEnv;
    if (!env)
        return;
    SEFStatTimer timer(kStatClientRpc);
    lua_State* L = env->GetLuaState();
    // Remembered so that the SetTop at the end clears whatever was pushed, whichever of the checks
    // below fails.
    const int top = env->GetTop();
    lua_getglobal(L, "S2C");
    if (lua_istable(L, -1)) {
        lua_pushnumber(L, static_cast<lua_Number>(id));
        lua_rawget(L, -2);
        if (lua_isfunction(L, -1)) {
            SScriptCallHelper call(env, -1, false);
            // The call is made only when the arguments unpack; a malformed record runs no script
            // function.
            if (call.IsFound() && env->UnpackVals(r.GetCursor(), static_cast<int>(r.GetRemain())))
                call.Call();
        }
    }
    env->SetTop(top);
}

void SClientCommunication::KeepAlive()
{
    if (!m_pConnection)
        return;
    // This clock counts seconds, whereas the stamp inside the record is in milliseconds.
    const uint32_t clock = GetSecondsClock();
    if (clock - m_LastKeepAliveTime < kKeepAliveSeconds)
        return;
    // One byte category, one byte net state and a four byte little-endian time stamp.
    uint8_t rec[6];
    rec[0] = C2S_KEEPALIVE;
    rec[1] = static_cast<uint8_t>(g_NetState);
    SStoreLe32(rec + 2, SGetMilliSecondes());
    // Sent outside the reliable queue, and the result is not looked at: the next attempt simply
    // comes one interval later.
    SendToSvr(rec, sizeof(rec), false, -1, false);
    m_LastKeepAliveTime = clock;
}

// Restarts the silence timeout without a received record.
void SClientCommunication::TouchRecvTime() { m_LastRecvTime = SGetMilliSecondes(); }

bool SClientCommunication::RawSend(const void* data, uint32_t length)
{
    if (!m_pConnection)
        return false;
    // While sending is held the record is discarded, not stored, and the caller still gets true.
    // Data that must arrive has to go through the reliable queue, which waits out a hold.
    if (m_SendHold > 0)
        return true;
    return m_pConnection->SendPacket(data, length);
}

// A counter, so holds may nest: each non-zero call needs a matching call with 0 before sending
// resumes.
void SClientCommunication::SHoldSend(int flag) { m_SendHold += flag ? 1 : -1; }

void SClientCommunication::SEnablePingMeasure(int flag)
{
    // The start lies ten seconds ahead, so HandleEcho ignores echoes of anything sent before then;
    // 0 switches measuring off. Old samples are cleared so that they do not enter the new average.
    m_PingMeasureStart = flag ? SGetMilliSecondes() + kPingMeasureDelayMs : 0;
    m_PingSamples.clear();
}

bool SClientCommunication::SChkConnection() { return m_pConnection && m_pConnection->IsConnected(); }

// Prefers the clock supplied by the context and falls back to the system time.
uint32_t SClientCommunication::GetSecondsClock() const
{
    return m_Context.m_pSecondsClock ? *m_Context.m_pSecondsClock : SGetTime();
}

void SClientCommunication::RaiseCoreEvent(const char* name)
{
    SCallScriptNames(m_Context.m_pScriptEnv, SScriptFuncPath("OnCoreEvent", name), false, nullptr, 0);
}

void SClientCommunication::RaiseCoreEvent(const char* name, int32_t arg)
{
    SCallScriptNames(m_Context.m_pScriptEnv, SScriptFuncPath("OnCoreEvent", name), false, nullptr, 0, arg);
}

// --- reliable requests ---

bool SClientCommunication::SendToSvr(const void* record, uint32_t length, bool ensure, int32_t timeLimitMs,
                                     bool counted)
{
    // An ensured, counted request without a link tells the script at once. One with a time limit
    // is refused, since it could expire before a link returns; one without (-1) is still queued.
    if (ensure && counted && !SChkConnection()) {
        RaiseCoreEvent("Disconnected");
        if (timeLimitMs != -1)
            return false;
    }
    if (ensure)
        return Enqueue(record, length, timeLimitMs, counted);
    return RawSend(record, length);
}

// Wraps the record and appends it to the queue. True means it was queued, not that it was sent or
// acknowledged.
bool SClientCommunication::Enqueue(const void* record, uint32_t length, int32_t timeLimitMs, bool counted)
{
    // A null record is accepted with length 0 and gives a request that consists of the header
    // alone.
    if (!record && length)
        return false;
    SPendingRequest req;
    try {
        req.m_Record.resize(static_cast<size_t>(length) + 5);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Taken after the allocation, so a failed request uses up no sequence number.
    const uint32_t seq = ++m_RequestSeq;
    // The header is the category byte and a four byte sequence, which GetSequence reads back from
    // offset 1. A 10 byte record becomes 15 bytes.
    req.m_Record[0] = C2S_RELIABLE;
    SStoreLe32(req.m_Record.data() + 1, seq);
    if (length)
        memcpy(req.m_Record.data() + 5, record, length);
    req.m_TimeLimitMs = timeLimitMs;
    req.m_Counted = counted;
    if (counted)
        ++m_CountedRequests;
    m_Requests.push_back(std::move(req));
    // Only a request that enters an empty queue starts at once; others wait until those ahead are
    // acknowledged or expire.
    if (m_Requests.size() == 1)
        StartHead();
    return true;
}

// The time limit runs from here, so the time a request spends queued behind others does not count
// against it.
void SClientCommunication::StartHead()
{
    m_LastRequestSendTime = -1;
    m_HeadStartTime = SGetMilliSecondes();
    PumpRequests();
}

// Just the head is ever in flight; it is sent, resent or expired here, and the next one follows
// after its acknowledgement.
void SClientCommunication::PumpRequests()
{
    if (m_Requests.empty())
        return;
    const uint32_t now = SGetMilliSecondes();
    SPendingRequest& head = m_Requests.front();
    if (head.m_TimeLimitMs != -1) {
        // A timed head is given up as soon as the link is gone or its limit has passed: started at
        // 20000 with a limit of 5000, it goes at 25001.
        if (!SChkConnection() || now - m_HeadStartTime > static_cast<uint32_t>(head.m_TimeLimitMs)) {
            uint8_t ack[5];
            ack[0] = S2C_ACK;
            SStoreLe32(ack + 1, head.GetSequence());
            // An acknowledgement built locally lets expiry share OnAck's bookkeeping, with
            // finished set to 1. OnAck removes the head and may start the next one, which can
            // expire in turn, so the head reference must not be used after this.
            OnAck(ack, sizeof(ack), 1);
            return;
        }
    }
    // Checked after the limit, so timed requests also expire outside the game state.
    if (SGetClientLoginState() != kLoginStateInGame)
        return;
    if (m_LastRequestSendTime != -1 && now - static_cast<uint32_t>(m_LastRequestSendTime) < kRequestResendMs)
        return;
    // A held or refused send (full ring) counts as no send: the next poll tries again, where
    // waiting for the 30 s resend would outlast a timed request's limit and drop it unsent.
    if (!m_pConnection || m_SendHold > 0)
        return;
    if (m_pConnection->SendPacket(head.m_Record.data(), static_cast<uint32_t>(head.m_Record.size())))
        m_LastRequestSendTime = now;
}

void SClientCommunication::OnAck(const uint8_t* ack, uint32_t length, int finished)
{
    if (!m_Requests.empty()) {
        SRecordReader r(ack, length);
        uint32_t seq = 0;
        // The sequence must match the head. If a resent request 7 is acknowledged twice, the
        // second answer finds request 8 at the head and is ignored.
        if (!r.Skip(1) || !r.ReadU32(seq) || seq != m_Requests.front().GetSequence())
            return;
        if (m_Requests.front().m_Counted)
            --m_CountedRequests;
        m_Requests.pop_front();
        // The finished event waits until the queue is empty; until then the next request takes
        // over as head.
        if (!m_Requests.empty()) {
            StartHead();
            return;
        }
    }
    FinishRequests(finished);
}

void SClientCommunication::FinishRequests(int finished)
{
    m_Requesting = 0;
    RaiseCoreEvent("RequestingDataFinished", finished);
}

// Drops all requests without sending them and raises the finished event with 0, even if the queue
// was already empty.
void SClientCommunication::ClearRequests()
{
    m_Requests.clear();
    m_CountedRequests = 0;
    FinishRequests(0);
}

// Raises "RequestingData" once when the head has waited too long. At least one counted request
// must be queued, though it need not be the head.
void SClientCommunication::CheckWaitingIndicator()
{
    if (m_Requests.empty() || m_Requesting || m_HeadStartTime == 0 || m_CountedRequests < 1)
        return;
    if (SGetMilliSecondes() - m_HeadStartTime <= kRequestingDataMs)
        return;
    // Blocks a repeat on later polls until FinishRequests clears it.
    m_Requesting = 1;
    RaiseCoreEvent("RequestingData");
}
