// The verify module: one block of 4096 bytes from the server, kept for the run.
#include "client/core/verify_mgr.h"

#include <cstring>

#include "client/core/record_reader.h"

bool SClientVerifyMgr::Init()
{
    memset(m_Block, 0, sizeof(m_Block));
    return true;
}

uint32_t SClientVerifyMgr::GetMemUsed(std::ostringstream& out)
{
    out << "SClientVerifyMgr:" << sizeof(*this) << "\n";
    return static_cast<uint32_t>(sizeof(*this));
}

void SClientVerifyMgr::ProcessSvrMsg(const uint8_t* data, uint32_t length)
{
    SRecordReader r(data, length);
    uint8_t category = 0, sub = 0;
    if (!r.ReadU8(category) || !r.ReadU8(sub) || sub != 0)
        return;
    memset(m_Block, 0, sizeof(m_Block));
    const uint32_t n = r.GetRemain() < BLOCK_SIZE ? r.GetRemain() : static_cast<uint32_t>(BLOCK_SIZE);
    memcpy(m_Block, r.ReadBytes(n), n);
}
