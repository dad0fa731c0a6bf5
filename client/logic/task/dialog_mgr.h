// The SClientDialogMgr game logic module (no server record category): loads the NPC dialogue
// scripts into the "Client" environment when the client's logic starts.
#pragma once

#include "client/core/logic_module.h"

// Main thread only.
class SClientDialogMgr : public IClientLogicModule {
public:
    enum : int { LAST_SCRIPT = 5000 };

    // Runs the preload script (failing Init when it fails), then every numbered script 1..5000
    // that exists, in increasing order; missing or failing ones are skipped.
    bool Init() override;
    uint32_t GetMemUsed(std::ostringstream& out) override;
};
