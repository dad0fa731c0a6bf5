// The named calls a client sent on a recording connection, decoded: the call's name (found among
// the names the test expects, by CRC-32), its type-tagged values and whether it went as a
// must-arrive request (whose queue head is acknowledged so the next one goes out).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/crc32.h"
#include "client/core/client_communication.h"
#include "tests/support/recording_connection.h"

namespace znvtest {

struct NamedCall {
    std::string m_Name;  // "?<crc hex>" for a name the recorder was not given
    bool m_MustArrive = false;
    // Values as text: "i:-1", "u:5", "s:text", "nil", "{" ... "}"; "bad" ends a damaged record.
    std::vector<std::string> m_Values;

    // "Name(v,v)" with "!" after the name for a must-arrive call.
    std::string Text() const
    {
        std::string s = m_Name + (m_MustArrive ? "!" : "") + "(";
        for (size_t i = 0; i < m_Values.size(); ++i)
            s += (i ? "," : "") + m_Values[i];
        return s + ")";
    }
};

// Every record sent since the last call, in order, the reliable queue's 5-byte head taken off a
// must-arrive one (marked in mustArrive when given); each of those is acknowledged, so the next one
// goes out.
inline std::vector<std::vector<uint8_t>> TakeSentRecords(RecordingConnection& conn,
                                                         std::vector<bool>* mustArrive = nullptr)
{
    std::vector<std::vector<uint8_t>> out;
    for (size_t i = 0; i < conn.m_Sent.size(); ++i) {
        std::vector<uint8_t> r = conn.m_Sent[i];
        const bool reliable = r.size() >= 5 && r[0] == C2S_RELIABLE;
        if (reliable) {
            const uint8_t ack[5] = {S2C_ACK, r[1], r[2], r[3], r[4]};
            SGetClientCommunication()->OnAck(ack, 5, 1);
            r.erase(r.begin(), r.begin() + 5);
        }
        if (mustArrive)
            mustArrive->push_back(reliable);
        out.push_back(std::move(r));
    }
    conn.m_Sent.clear();
    return out;
}

class NamedCallRecorder {
public:
    NamedCallRecorder(RecordingConnection& conn, std::vector<std::string> names)
        : m_Conn(conn), m_Names(std::move(names))
    {
    }

    // Every record sent since the last call, in order; other records than named calls are skipped.
    std::vector<NamedCall> Take()
    {
        std::vector<NamedCall> out;
        std::vector<bool> mustArrive;
        const std::vector<std::vector<uint8_t>> records = TakeSentRecords(m_Conn, &mustArrive);
        for (size_t i = 0; i < records.size(); ++i) {
            const std::vector<uint8_t>& r = records[i];
            if (r.size() < 5 || r[0] != C2S_NAMED_CALL)
                continue;
            NamedCall call;
            call.m_MustArrive = mustArrive[i];
            call.m_Name = NameOf(Le32(&r[1]));
            Decode(r, 5, call.m_Values);
            out.push_back(call);
        }
        return out;
    }

    // The taken calls' texts joined by " ".
    std::string TakeText()
    {
        std::string s;
        for (const NamedCall& c : Take())
            s += (s.empty() ? "" : " ") + c.Text();
        return s;
    }

private:
    static uint32_t Le32(const uint8_t* p)
    {
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
    }
    std::string NameOf(uint32_t crc) const
    {
        for (const std::string& n : m_Names)
            if (SToCrc32(n.c_str(), static_cast<int>(n.size())) == crc)
                return n;
        char hex[16];
        std::snprintf(hex, sizeof(hex), "?%08x", static_cast<unsigned>(crc));
        return hex;
    }
    static void Decode(const std::vector<uint8_t>& r, size_t at, std::vector<std::string>& out)
    {
        int depth = 0;
        while (at < r.size()) {
            const uint8_t tag = r[at];
            if ((tag == 'i' || tag == 'u') && at + 5 <= r.size()) {
                const uint32_t v = Le32(&r[at + 1]);
                out.push_back(tag == 'i' ? "i:" + std::to_string(static_cast<int32_t>(v)) : "u:" + std::to_string(v));
                at += 5;
            } else if (tag == 's' && at + 3 <= r.size()) {
                const size_t len = static_cast<size_t>(r[at + 1]) | static_cast<size_t>(r[at + 2]) << 8;
                if (at + 4 + len > r.size()) {
                    out.push_back("bad");
                    return;
                }
                out.push_back("s:" + std::string(reinterpret_cast<const char*>(&r[at + 3]), len));
                at += 4 + len;
            } else if (tag == 't') {
                out.push_back("{");
                ++depth;
                ++at;
            } else if (tag == 'n') {
                out.push_back(depth > 0 ? "}" : "nil");
                depth -= depth > 0 ? 1 : 0;
                ++at;
            } else {
                out.push_back("bad");
                return;
            }
        }
    }

    RecordingConnection& m_Conn;
    std::vector<std::string> m_Names;
};

}  // namespace znvtest
