// The SClientVerifyMgr game logic module (category 129): keeps the verification block the server sends.
#pragma once

#include <cstdint>

#include "client/core/logic_module.h"
#include "client/core/record_schema.h"

// Main thread only.
class SClientVerifyMgr : public IClientLogicModule {
public:
    enum { BLOCK_SIZE = 4096 };

    bool Init() override;
    uint32_t GetMemUsed(std::ostringstream& out) override;
    // Sub-id 0: the block is zeroed and filled with the bytes after the sub-id (at most 4096).
    const SRecordSchema* GetRecordSchema() const override;
    void ProcessRecord(const SRecordValues& v) override;

    const uint8_t* GetBlock() const { return m_Block; }

private:
    uint8_t m_Block[BLOCK_SIZE] = {};
};
