// The SClientChatMgr game logic module (categories 114): the message entries other modules use.
#pragma once

#include <cstdint>

#include "client/core/logic_module.h"

// Main thread only.
class SClientChatMgr : public IClientLogicModule {
public:
    // Raises "OnPlayerEvent"."ErrorMessage" with the text.
    void ErrorMessage(const char* text, int32_t a, int32_t b);
};
