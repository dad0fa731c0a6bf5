// The SClientVerifyMgr game logic module (category 129): keeps the verification block the server sends.
#pragma once

#include <cstdint>

#include "client/core/logic_module.h"

// Main thread only.
class SClientVerifyMgr : public IClientLogicModule {
public:
    enum { BLOCK_SIZE = 4096 };

    bool Init() override;
    uint32_t GetMemUsed(std::ostringstream& out) override;
    // Sub-id 0: the block is zeroed and filled with the bytes after the sub-id (at most 4096).
    void ProcessSvrMsg(const uint8_t* data, uint32_t length) override;

    const uint8_t* GetBlock() const { return m_Block; }

private:
    uint8_t m_Block[BLOCK_SIZE] = {};
};
