// The SSignupMgr game logic module (category 125): hands the month's sign-in message to the
// local player's sign-in part.
#pragma once

#include "client/core/logic_module.h"
#include "client/core/record_schema.h"

// Main thread only.
class SSignupMgr : public IClientLogicModule {
public:
    uint32_t GetMemUsed(std::ostringstream& out) override;
    const SRecordSchema* GetRecordSchema() const override;
    void ProcessRecord(const SRecordValues& v) override;
};
