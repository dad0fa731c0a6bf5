// The skill module frames the missile messages (categories 78..84); the missile module sits
// above it and installs the handler that applies them. Without one they are dropped.
#pragma once

#include <cstdint>

// The record starts at its category byte; its length is already checked against the fields
// its category reads.
using SMissleMsgHandler = void (*)(void* user, const uint8_t* msg, uint32_t length);

// Main thread only. A null handler uninstalls.
void SSetMissleMsgHandler(SMissleMsgHandler handler, void* user);
// Uninstalls the handler only when it was installed with this user.
void SClearMissleMsgHandler(void* user);
// Hands the record to the installed handler; false without one.
bool SDispatchMissleMsg(const uint8_t* msg, uint32_t length);
