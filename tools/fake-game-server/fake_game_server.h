// A loopback game server for tests and local runs: frames records with the 32-bit length, decodes
// what the client sends and answers or sends what it is told to.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One record the client sent, decoded. Client-to-server categories: 0 named call, 1 keep-alive,
// 2 login and role records, 15 chat lines, 0x14 reliable request (wrapping one of the others).
struct SFakeRecord {
    std::vector<uint8_t> m_Bytes;  // the payload as received
    bool m_Reliable = false;       // wrapped in a reliable request
    uint32_t m_Sequence = 0;       // its sequence number
    std::vector<uint8_t> m_Inner;  // the wrapped record, or the payload itself
    uint8_t m_Category = 0;        // of the inner record (0 for an empty one)

    bool m_IsNamedCall = false;
    uint32_t m_NameCrc = 0;
    // Each argument as text: "n", "i:5", "u:7", "f:1.5", "s:text", "t{k=v,...}".
    std::vector<std::string> m_Args;
    bool m_ArgsOk = true;  // false: the values did not decode to the end

    bool m_IsKeepAlive = false;
    uint8_t m_NetState = 0;
    uint32_t m_SendTime = 0;

    int m_LoginSubId = -1;   // category 2 records: the sub-id
    std::string m_Account;   // login and registration records (never the password)
    std::string m_RoleName;  // create, delete, select and rename records (the current name)
    std::string m_NewName;   // rename records: the name asked for

    int m_ChatSubId = -1;      // category 15 records: 0 a line in a channel, 1 a private line
    uint32_t m_ChatChannel = 0;
    std::string m_ChatTo;      // the receiver of a private line
    std::string m_ChatText;
};

// One line describing a record, for logs; secrets are left out.
std::string SFakeDescribe(const SFakeRecord& rec);
// Decodes one record as the client sends it.
SFakeRecord SFakeDecode(const uint8_t* data, uint32_t length);
// Type-tagged values as text (see SFakeRecord::m_Args); false when they end early or hold a bad tag.
bool SFakeDecodeValues(const uint8_t* data, uint32_t length, std::vector<std::string>& out);

// A listening socket on 127.0.0.1 (port 0: an ephemeral one) and the port it got; -1 when none
// could be made.
int SFakeListen(uint16_t port, uint16_t& bound);

// Thread rule: every operation may be called from any thread; the server runs its own thread.
class SFakeGameServer {
public:
    // Largest record the server accepts from a client; a longer prefix closes the connection.
    static constexpr uint32_t kMaxRecord = 65536;

    SFakeGameServer();
    ~SFakeGameServer();
    SFakeGameServer(const SFakeGameServer&) = delete;
    SFakeGameServer& operator=(const SFakeGameServer&) = delete;

    // Listens on 127.0.0.1 (port 0: an ephemeral port). False when the socket cannot be made.
    bool Start(uint16_t port = 0);
    void Stop();
    uint16_t GetPort() const { return m_Port; }

    // A client connected (a new one replaces the old one).
    bool HasClient();
    bool WaitForClient(int timeoutMs);
    // Number of connections accepted so far.
    int GetAcceptCount() const { return m_AcceptCount.load(); }

    // Answer keep-alives with an echo (on by default).
    void SetAutoEcho(bool on) { m_AutoEcho = on; }
    // Acknowledge every reliable request when it arrives (on by default).
    void SetAutoAck(bool on) { m_AutoAck = on; }
    // Send nothing at all, scripted records included, until switched off.
    void SetSilent(bool on) { m_Silent = on; }
    // Called on the server thread for every decoded record, after the automatic answers.
    void SetOnRecord(std::function<void(const SFakeRecord&)> fn);

    // A record with its length prefix; false without a client.
    bool SendRecord(const void* data, uint32_t length);
    bool SendRecord(const std::vector<uint8_t>& rec) { return SendRecord(rec.data(), static_cast<uint32_t>(rec.size())); }
    // Bytes as they are (a bad prefix, a split record).
    bool SendRaw(const void* data, uint32_t length);
    // Category 0: the messages each behind a 16-bit length, LZO-compressed when asked.
    static std::vector<uint8_t> MakeBundle(const std::vector<std::vector<uint8_t>>& messages, bool compress);
    bool SendBundle(const std::vector<std::vector<uint8_t>>& messages, bool compress);
    // Category 2: S2C[id] with already packed type-tagged values.
    bool SendScriptCall(uint32_t id, const std::vector<uint8_t>& packedArgs);
    // Category 0x82.
    bool SendAck(uint32_t sequence);
    // Closes the client's connection.
    void CloseClient();

    std::vector<SFakeRecord> GetRecords();
    size_t GetRecordCount();
    void ClearRecords();
    // Waits until pred holds over the records received so far. pred runs under the record lock:
    // it must not call back into the server.
    bool WaitFor(const std::function<bool(const std::vector<SFakeRecord>&)>& pred, int timeoutMs);
    // Waits until the record at that index was handled whole: its answers from the record handler
    // (SetOnRecord) sent. An answer of one's own to that record then comes behind them.
    bool WaitHandled(size_t index, int timeoutMs);

    // The CRC-32 a named call of that name carries.
    static uint32_t NameCrc(const char* name);

private:
    void Loop();
    void Accept();
    void ReadClient();
    void HandleRecord(const uint8_t* data, uint32_t length);
    void CloseClientLocked(const char* why);
    bool SendLocked(const void* data, uint32_t length);

    int m_ListenFd = -1;
    uint16_t m_Port = 0;
    std::thread m_Thread;
    std::atomic<bool> m_Stop{false};
    std::atomic<bool> m_AutoEcho{true};
    std::atomic<bool> m_AutoAck{true};
    std::atomic<bool> m_Silent{false};
    std::atomic<int> m_AcceptCount{0};

    std::mutex m_SendMutex;  // guards m_ClientFd and writes to it
    int m_ClientFd = -1;
    std::vector<uint8_t> m_InBuf;  // server thread only

    std::mutex m_RecMutex;
    std::condition_variable m_RecCond;
    std::vector<SFakeRecord> m_Records;
    size_t m_Handled = 0;  // the records whose handling ended, in order
    std::function<void(const SFakeRecord&)> m_OnRecord;
};
