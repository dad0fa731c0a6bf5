// A bare loopback game client for the fake server's tests: length-prefixed records in and out,
// every record received checked against the client's record length table.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "client/core/client_communication.h"
#include "tools/fake-game-server/fake_game_server.h"

namespace fakeserver_test {

using Bytes = std::vector<uint8_t>;

// "" when the record passes the client's record length table (inner messages of a plain bundle
// included), else what fails.
inline std::string LengthTableFault(const Bytes& rec)
{
    if (rec.empty())
        return "empty record";
    const int32_t want = SGetRecordLength(rec[0]);
    if (want != -1 && static_cast<size_t>(want) != rec.size())
        return "category " + std::to_string(rec[0]) + " of " + std::to_string(rec.size()) + " bytes, the table fixes " +
               std::to_string(want);
    if (rec[0] == 0 && rec.size() >= 2 && rec[1] == 0) {
        size_t at = 2;
        while (rec.size() - at >= 2) {
            const size_t n = rec[at] | rec[at + 1] << 8;
            if (n > rec.size() - at - 2)
                return "bundle message runs past the bundle";
            const std::string inner = LengthTableFault(Bytes(rec.begin() + static_cast<std::ptrdiff_t>(at + 2),
                                                             rec.begin() + static_cast<std::ptrdiff_t>(at + 2 + n)));
            if (!inner.empty())
                return "in a bundle: " + inner;
            at += 2 + n;
        }
    }
    return "";
}

inline Bytes NamedCall(const char* name, const Bytes& values = {})
{
    const uint32_t crc = SFakeGameServer::NameCrc(name);
    Bytes r = {0, static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc >> 16),
               static_cast<uint8_t>(crc >> 24)};
    r.insert(r.end(), values.begin(), values.end());
    return r;
}

inline Bytes Value(char tag, uint32_t v)
{
    return {static_cast<uint8_t>(tag), static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

class RawGameClient {
public:
    ~RawGameClient() { Close(); }

    bool Connect(uint16_t port)
    {
        Close();
        m_Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = htons(port);
        return m_Fd >= 0 && ::connect(m_Fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    }
    void Close()
    {
        if (m_Fd >= 0)
            ::close(m_Fd);
        m_Fd = -1;
        m_In.clear();
    }
    bool Send(const Bytes& rec)
    {
        Bytes frame = {static_cast<uint8_t>(rec.size()), static_cast<uint8_t>(rec.size() >> 8),
                       static_cast<uint8_t>(rec.size() >> 16), static_cast<uint8_t>(rec.size() >> 24)};
        frame.insert(frame.end(), rec.begin(), rec.end());
        return m_Fd >= 0 && ::send(m_Fd, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size());
    }
    // Bytes as they are (a record cut short).
    bool SendRaw(const Bytes& bytes)
    {
        return m_Fd >= 0 && ::send(m_Fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // The login record and the role selection, as the client's login road sends them.
    bool Login() { return Send(Concat({{2, 0}, Bytes(40, 'a')})); }
    // A login with this account in its 32-byte field.
    bool LoginAs(const std::string& account)
    {
        Bytes r = {2, 0};
        r.insert(r.end(), account.begin(), account.end());
        r.resize(2 + 40, 0);
        return Send(r);
    }
    bool SelectRole(const std::string& name)
    {
        Bytes r = {2, 3};
        r.insert(r.end(), name.begin(), name.end());
        r.resize(2 + 17, 0);
        return Send(r);
    }

    // The next record within the time-out; every one is kept in m_Seen and checked against the
    // length table (the faults go to m_Faults).
    bool Next(Bytes& rec, int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (m_In.size() >= 4) {
                const uint32_t len = m_In[0] | m_In[1] << 8 | m_In[2] << 16 | static_cast<uint32_t>(m_In[3]) << 24;
                if (m_In.size() - 4 >= len) {
                    rec.assign(m_In.begin() + 4, m_In.begin() + 4 + len);
                    m_In.erase(m_In.begin(), m_In.begin() + 4 + len);
                    m_Seen.push_back(rec);
                    const std::string fault = LengthTableFault(rec);
                    if (!fault.empty())
                        m_Faults.push_back(fault);
                    return true;
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (m_Fd < 0 || left.count() <= 0)
                return false;
            pollfd p = {m_Fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return false;
            uint8_t buf[8192];
            const ssize_t got = ::recv(m_Fd, buf, sizeof buf, 0);
            if (got <= 0)
                return false;
            m_In.insert(m_In.end(), buf, buf + got);
        }
    }
    // Reads until a record matches; false on a time-out.
    bool Until(const std::function<bool(const Bytes&)>& match, Bytes* out = nullptr, int timeoutMs = 30000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        Bytes rec;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !Next(rec, static_cast<int>(left.count())))
                return false;
            if (match(rec)) {
                if (out)
                    *out = rec;
                return true;
            }
        }
    }

    std::vector<Bytes> m_Seen;
    std::vector<std::string> m_Faults;

private:
    int m_Fd = -1;
    Bytes m_In;
};

inline std::function<bool(const Bytes&)> Category(uint8_t category, int sub = -1)
{
    return [category, sub](const Bytes& r) { return !r.empty() && r[0] == category && (sub < 0 || (r.size() > 1 && r[1] == sub)); };
}

}  // namespace fakeserver_test
