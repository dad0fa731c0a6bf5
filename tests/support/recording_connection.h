// A connection that keeps every record written to it and can be told to refuse writes.
#pragma once

#include <cstdint>
#include <vector>

#include "system/transport.h"

// Stands in for a connection in tests: each accepted packet is copied whole into m_Sent, in order,
// while reads yield nothing and IsConnected stays true even when m_Fail refuses writes. The
// reference count is fixed at 1, so Release never deletes the object and its creator keeps
// ownership.
class RecordingConnection : public IConnection {
public:
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    int32_t GetRef() override { return 1; }
    bool SendPacket(const void* data, uint32_t len) override
    {
        // A refused packet is not kept in m_Sent.
        if (m_Fail)
            return false;
        const uint8_t* p = static_cast<const uint8_t*>(data);
        m_Sent.emplace_back(p, p + len);
        return true;
    }
    const char* RecvPacket(uint32_t& len) override
    {
        len = 0;
        return nullptr;
    }
    bool SendData(const void*, uint32_t) override { return false; }
    const char* RecvData(uint32_t) override { return nullptr; }
    void Disconnect() override {}
    bool IsConnected() override { return true; }
    uint16_t GetPeerInfo(char*, uint32_t, uint16_t*) override { return 0; }
    uint16_t GetLocalInfo(char*, uint32_t, uint16_t*) override { return 0; }

    bool m_Fail = false;
    std::vector<std::vector<uint8_t>> m_Sent;
};
