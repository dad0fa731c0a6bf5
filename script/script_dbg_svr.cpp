// SScriptRemoteDbgSvr: the debugger's listening socket, login, session list and attach.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "script/script_dbg.h"
#include "system/time.h"
#include "system/byte_order.h"

namespace {

// Runs the network side of the script debugger: one thread accepts front ends, checks their login,
// sends them the list of registered environments and connects each to the hooker of the
// environment it picks. A message is a two-byte length and a payload whose first byte selects the
// handler. The network thread alone works on the pending logins, while environment threads add and
// remove sessions in a map shared under a mutex. A connection is polled here until it is closed or
// attached; after that the hooker has it.
void SetBlocking(int fd, bool blocking)
{
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0)
        return;
    fcntl(fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
}

// EINTR counts too: an interrupted call says nothing about the peer, so Recv returns 0 and simply
// tries again next time.
bool WouldBlock(int err)
{
    return err == EAGAIN || err == EWOULDBLOCK || err == EINTR;
}

// Keeps its place in the stream between calls: Recv consumes the length, remembers it in
// m_Pending, and consumes the payload only when all of it has arrived. Release deletes the object,
// so the pointer is dead afterwards.
class SScriptDbgNetConnection final : public IScriptDbgNetConnection {
public:
    explicit SScriptDbgNetConnection(int fd) : m_Socket(fd) {}

    bool IsConnecting() override { return m_Connected != 0; }

    bool Send(const void* data, int len) override
    {
        if (!data || len <= 0 || len > 0xFFFF || m_Socket < 0)
            return false;
        // Recv leaves the socket non-blocking, and send could then fail with EAGAIN halfway
        // through a message, which SendAll would take for a dead connection.
        SetBlocking(m_Socket, true);
        // Low byte first: a length of 300 (0x012C) goes out as 0x2C, 0x01, and Recv rebuilds it as
        // 0x2C | 0x01 << 8 = 300.
        unsigned char head[2] = {static_cast<unsigned char>(len), static_cast<unsigned char>(len >> 8)};
        return SendAll(head, 2) && SendAll(data, len);
    }

    int Recv(void* buf, int capacity) override
    {
        if (m_Socket < 0 || !buf)
            return 0;
        SetBlocking(m_Socket, false);
        if (m_Pending == 0) {
            unsigned char head[2];
            // Peeking leaves a lone first length byte in the socket, so a later call sees both
            // bytes together.
            const ssize_t n = recv(m_Socket, head, 2, MSG_PEEK);
            if (n < 0) {
                if (!WouldBlock(errno))
                    m_Connected = 0;
                return 0;
            }
            if (n == 0) {
                m_Connected = 0;
                return 0;
            }
            if (n < 2)
                return 0;
            if (recv(m_Socket, head, 2, 0) != 2) {
                m_Connected = 0;
                return 0;
            }
            m_Pending = head[0] | head[1] << 8;
            if (m_Pending == 0)
                return 0;  // an empty message is dropped
        }
        if (m_Pending > capacity)
            return 0;  // never taken
        // A payload still on its way stays queued, and m_Pending sends the next call straight to
        // this point. With 300 bytes announced and 120 here, the call takes nothing and returns 0.
        const ssize_t n = recv(m_Socket, buf, static_cast<size_t>(m_Pending), MSG_PEEK);
        if (n == 0) {
            m_Connected = 0;
            return 0;
        }
        if (n < 0) {
            if (!WouldBlock(errno))
                m_Connected = 0;
            return 0;
        }
        if (n < m_Pending)
            return 0;
        if (recv(m_Socket, buf, static_cast<size_t>(m_Pending), 0) != m_Pending) {
            m_Connected = 0;
            return 0;
        }
        const int len = m_Pending;
        m_Pending = 0;
        return len;
    }

    void Release() override
    {
        if (m_Socket >= 0)
            close(m_Socket);
        m_Socket = -1;
        delete this;
    }

private:
    bool SendAll(const void* data, int len)
    {
        const char* p = static_cast<const char*>(data);
        while (len > 0) {
            // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a
            // SIGPIPE that could end the process. send may also take just part of the data.
            const ssize_t n = send(m_Socket, p, static_cast<size_t>(len), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_Connected = 0;
                return false;
            }
            p += n;
            len -= static_cast<int>(n);
        }
        return true;
    }

    int m_Socket;
    // Cleared for good on end of stream, a hard socket error or a failed send; NetThread then
    // releases the connection if it is still in its list.
    int m_Connected = 1;
    // Length already read for a payload not yet taken; 0 means that a length comes next.
    int m_Pending = 0;
};

class SScriptDbgNetServer final : public IScriptDbgNetServer {
public:
    bool Open(const std::string& address, int port) override
    {
        if (m_Socket >= 0)
            return false;
        m_Socket = socket(AF_INET, SOCK_STREAM, 0);
        if (m_Socket < 0)
            return false;
        const int one = 1;
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(port));
        // The port is checked before bind because the cast above cuts it to 16 bits: 65616 would
        // otherwise listen on port 80. The listener is non-blocking so that AcceptConnection
        // returns at once and NetThread can keep polling the logins.
        if (setsockopt(m_Socket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) != 0 ||
            fcntl(m_Socket, F_SETFL, fcntl(m_Socket, F_GETFL, 0) | O_NONBLOCK) != 0 ||
            port < 0 || port > 0xFFFF || inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1 ||
            bind(m_Socket, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0 || listen(m_Socket, 128) != 0) {
            Close();
            return false;
        }
        return true;
    }

    void Close() override
    {
        if (m_Socket >= 0)
            close(m_Socket);
        m_Socket = -1;
    }

    IScriptDbgNetConnection* AcceptConnection() override
    {
        if (m_Socket < 0)
            return nullptr;
        const int fd = accept(m_Socket, nullptr, nullptr);
        if (fd < 0)
            return nullptr;
        // Recv takes a message only once all of it is queued, so the receive buffer has to hold
        // the largest payload, 65535 bytes.
        const int size = 1048576;
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
        return new SScriptDbgNetConnection(fd);
    }

    void Release() override
    {
        Close();
        delete this;
    }

private:
    int m_Socket = -1;
};

// True for a dotted IPv4 address in 127.0.0.0/8.
bool IsLoopback(const char* address)
{
    in_addr a{};
    return address && inet_pton(AF_INET, address, &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

class SScriptRemoteDbgSvr final : public IScriptRemoteDbgSvr {
public:
    enum { kMaxLoginMessage = 16384, kMaxListed = 64, kEntrySize = 196 };

    SScriptRemoteDbgSvr() { m_MutexCreated = m_Mutex.Init(); }
    ~SScriptRemoteDbgSvr()
    {
        // Stop comes first: once the network thread is joined, no attach can reach a hooker that
        // is being deleted.
        Stop();
        for (auto& s : m_Sessions)
            delete s.second.m_pHooker;
        m_Sessions.clear();
    }

    void SetLoginChecker(IScriptDbgLoginChecker* checker) override { m_pChecker = checker; }

    bool Start(const char* address, int port) override
    {
        if (m_Running.load(std::memory_order_acquire))
            return true;
        // The debugger runs scripts sent by its front end: loopback only, and never without login.
        if (!IsLoopback(address) || !m_pChecker)
            return false;
        m_pListener = new SScriptDbgNetServer();
        if (!m_pListener->Open(address, port)) {
            m_pListener->Release();
            m_pListener = nullptr;
            return false;
        }
        // Set before the thread starts, because NetThread leaves its loop as soon as it reads
        // false.
        m_Running.store(true, std::memory_order_release);
        m_pThread = new SThreadHelper<SScriptRemoteDbgSvr>(this, &SScriptRemoteDbgSvr::NetThread);
        if (!m_pThread->Start()) {
            m_Running.store(false, std::memory_order_release);
            delete m_pThread;
            m_pThread = nullptr;
            m_pListener->Release();
            m_pListener = nullptr;
            return false;
        }
        return true;
    }

    void Stop() override
    {
        if (!m_Running.load(std::memory_order_acquire))
            return;
        m_Running.store(false, std::memory_order_release);
        if (m_pThread) {
            // The join has to precede the listener's release, since NetThread calls the listener
            // until its loop ends.
            m_pThread->Join();
            delete m_pThread;
            m_pThread = nullptr;
        }
        if (m_pListener) {
            m_pListener->Release();
            m_pListener = nullptr;
        }
    }

    bool IsRunning() const override { return m_Running.load(std::memory_order_acquire); }

    void Release() override { delete this; }

    int RegisterEnv(IScriptEnv* env) override
    {
        if (!env)
            return -1;
        uint32_t id = m_NextId.fetch_add(1);
        // As an int this id would be -1, the value that reports failure, so it is skipped and the
        // counter wraps to 0.
        if (id == 0xFFFFFFFFu)
            id = m_NextId.fetch_add(1);
        DbgSession s;
        s.m_pHooker = new SScriptDbgHooker(env, static_cast<int>(id), this);
        // Copied here, so the list shows the name from the time of registration, even after a
        // later SetEnvName.
        s.m_EnvName = env->GetEnvName();
        Lock();
        m_Sessions[id] = s;
        Unlock();
        return static_cast<int>(id);
    }

    void UnregisterEnv(int sessionId) override
    {
        SScriptDbgHooker* hooker = nullptr;
        // Once the entry is gone OnAttach can no longer find the hooker, which is then deleted
        // outside the lock. For an unknown id the pointer stays null and the delete does nothing.
        Lock();
        auto it = m_Sessions.find(static_cast<uint32_t>(sessionId));
        if (it != m_Sessions.end()) {
            hooker = it->second.m_pHooker;
            m_Sessions.erase(it);
        }
        Unlock();
        delete hooker;
    }

    void FreeSession(int sessionId) override
    {
        Lock();
        auto it = m_Sessions.find(static_cast<uint32_t>(sessionId));
        // An empty user is what marks a session as free in OnAttach.
        if (it != m_Sessions.end())
            it->second.m_User.clear();
        Unlock();
    }

private:
    struct DbgSession {
        SScriptDbgHooker* m_pHooker = nullptr;
        std::string m_User;
        std::string m_EnvName;
    };
    // Holds the connection by raw pointer, so erasing an entry releases nothing: a handler
    // returning kDrop has already released the connection, and kHandedOver means that the hooker
    // has it.
    struct DbgLogginSession {
        IScriptDbgNetConnection* m_pConnection = nullptr;
        int m_State = 1;  // 1 connected, 2 logged in, 3 attached
        uint32_t m_LastTime = 0;
        std::string m_User;
    };
    // What a handler did with the connection.
    enum Outcome { kKeep, kDrop, kHandedOver };

    void Lock()
    {
        if (m_MutexCreated)
            m_Mutex.Lock();
    }
    void Unlock()
    {
        if (m_MutexCreated)
            m_Mutex.Unlock();
    }

    static void Reply(DbgLogginSession& s, unsigned char kind, unsigned char status)
    {
        const unsigned char msg[2] = {kind, status};
        s.m_pConnection->Send(msg, 2);
    }

    Outcome OnClose(DbgLogginSession& s, const unsigned char*, int)
    {
        s.m_pConnection->Release();
        return kDrop;
    }

    Outcome OnLogin(DbgLogginSession& s, const unsigned char* msg, int len)
    {
        // One type byte, 64 bytes of user and 64 of password make 129.
        if (len != 129) {
            s.m_pConnection->Release();
            return kDrop;
        }
        // A second login is ignored without a reply. A refused one leaves the state at 1, so the
        // front end may try again.
        if (!s.m_User.empty() || s.m_State != 1)
            return kKeep;
        char user[65], password[65];
        memcpy(user, msg + 1, 64);
        memcpy(password, msg + 65, 64);
        user[63] = user[64] = '\0';
        password[63] = password[64] = '\0';
        // An empty name is refused because it would leave an attached session looking free.
        bool ok = user[0] != '\0';
        if (ok && m_pChecker)
            ok = m_pChecker->Check(user, password);
        memset(password, 0, sizeof(password));
        if (ok) {
            s.m_User = user;
            s.m_State = 2;
        }
        Reply(s, 1, ok ? 0 : 2);
        return kKeep;
    }

    Outcome OnList(DbgLogginSession& s, const unsigned char*, int len)
    {
        if (len != 1) {
            s.m_pConnection->Release();
            return kDrop;
        }
        if (s.m_State != 2)
            return kKeep;
        std::string out;
        out.push_back(2);
        out.push_back(0);
        int count = 0;
        Lock();
        for (auto it = m_Sessions.begin(); it != m_Sessions.end() && count < kMaxListed; ++it, ++count) {
            // Zero-filled, with each text cut one byte short of its field, so both end in a zero:
            // the id takes bytes 0 to 3, the name 4 to 131, the user 132 to 195.
            char entry[kEntrySize] = {};
            const uint32_t id = it->first;
            entry[0] = static_cast<char>(id);
            entry[1] = static_cast<char>(id >> 8);
            entry[2] = static_cast<char>(id >> 16);
            entry[3] = static_cast<char>(id >> 24);
            strncpy(entry + 4, it->second.m_EnvName.c_str(), 127);
            strncpy(entry + 132, it->second.m_User.c_str(), 63);
            out.append(entry, sizeof(entry));
        }
        Unlock();
        // Known only after the loop. At most 64 entries are sent, so the reply is no longer than 2
        // + 64 * 196 = 12546 bytes and fits the 16-bit length.
        out[1] = static_cast<char>(count);
        s.m_pConnection->Send(out.data(), static_cast<int>(out.size()));
        return kKeep;
    }

    Outcome OnAttach(DbgLogginSession& s, const unsigned char* msg, int len)
    {
        if (len != 5) {
            s.m_pConnection->Release();
            return kDrop;
        }
        if (s.m_State != 2)
            return kKeep;
        const uint32_t id = SLoadLe32(msg + 1);
        // Held until the hooker has the connection, so that UnregisterEnv cannot delete the hooker
        // in between.
        Lock();
        auto it = m_Sessions.find(id);
        Outcome out = kKeep;
        if (it == m_Sessions.end()) {
            Reply(s, 3, 2);
        } else if (!it->second.m_User.empty()) {
            Reply(s, 3, 3);
        } else {
            it->second.m_User = s.m_User;
            s.m_State = 3;
            // Sent before the hand-over, so the front end gets this answer ahead of anything the
            // hooker sends.
            Reply(s, 3, 0);
            it->second.m_pHooker->SetConnection(s.m_pConnection);
            out = kHandedOver;
        }
        Unlock();
        return out;
    }

    Outcome OnUnknown(DbgLogginSession& s, const unsigned char*, int)
    {
        s.m_pConnection->Release();
        return kDrop;
    }

    Outcome Dispatch(DbgLogginSession& s, const unsigned char* msg, int len)
    {
        typedef Outcome (SScriptRemoteDbgSvr::*Handler)(DbgLogginSession&, const unsigned char*, int);
        static const Handler kHandlers[4] = {&SScriptRemoteDbgSvr::OnClose, &SScriptRemoteDbgSvr::OnLogin,
                                             &SScriptRemoteDbgSvr::OnList, &SScriptRemoteDbgSvr::OnAttach};
        // The first byte means 0 close, 1 login, 2 list, 3 attach; a higher one ends the
        // connection. NetThread calls this only with len above 0, so msg[0] exists.
        const Handler h = msg[0] < 4 ? kHandlers[msg[0]] : &SScriptRemoteDbgSvr::OnUnknown;
        return (this->*h)(s, msg, len);
    }

    void NetThread()
    {
        std::vector<unsigned char> message(kMaxLoginMessage);
        unsigned char* buf = message.data();
        while (m_Running.load(std::memory_order_acquire)) {
            if (IScriptDbgNetConnection* c = m_pListener->AcceptConnection()) {
                DbgLogginSession s;
                s.m_pConnection = c;
                s.m_LastTime = SGetMilliSecondes();
                m_Logins.push_back(s);
                continue;
            }
            for (auto it = m_Logins.begin(); it != m_Logins.end();) {
                if (!it->m_pConnection->IsConnecting()) {
                    it->m_pConnection->Release();
                    it = m_Logins.erase(it);
                    continue;
                }
                const int len = it->m_pConnection->Recv(buf, kMaxLoginMessage);
                Outcome out = kKeep;
                if (len > 0) {
                    it->m_LastTime = SGetMilliSecondes();
                    out = Dispatch(*it, buf, len);
                }
                if (out == kKeep)
                    ++it;
                else
                    it = m_Logins.erase(it);
            }
            SSleep();
        }
        // Attached connections have already left the list, so this releases just those still
        // logging in or choosing.
        for (auto& s : m_Logins)
            s.m_pConnection->Release();
        m_Logins.clear();
    }

    // Reached from environment threads through RegisterEnv, UnregisterEnv and FreeSession as well
    // as from the network thread, hence m_Mutex.
    std::map<uint32_t, DbgSession> m_Sessions;
    SMutex m_Mutex;
    bool m_MutexCreated = false;
    // Used by the network thread alone, so it needs no lock.
    std::list<DbgLogginSession> m_Logins;
    SThreadHelper<SScriptRemoteDbgSvr>* m_pThread = nullptr;
    std::atomic<bool> m_Running{false};
    std::atomic<uint32_t> m_NextId{0};
    IScriptDbgNetServer* m_pListener = nullptr;
    IScriptDbgLoginChecker* m_pChecker = nullptr;
};

}  // namespace

IScriptRemoteDbgSvr* SCreateScriptRemoteDbgSvr()
{
    return new SScriptRemoteDbgSvr();
}
