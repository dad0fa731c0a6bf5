// The SSignupMgr game logic module (category 125): hands the month's sign-in message to the
// local player's sign-in part.
#pragma once

#include "client/core/logic_module.h"

// Main thread only.
class SSignupMgr : public IClientLogicModule {
public:
    uint32_t GetMemUsed(std::ostringstream& out) override;
    void ProcessSvrMsg(const uint8_t* data, uint32_t length) override;
};
