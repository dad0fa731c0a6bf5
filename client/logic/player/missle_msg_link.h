// The skill module frames the missile messages (categories 78..84); the missile module sits
// above it and installs the handler that applies them. Without one they are dropped.
#pragma once

#include <cstdint>

class SRecordValues;

// The record decoded by its category's layout.
using SMissleMsgHandler = void (*)(void* user, const SRecordValues& msg);

// Main thread only. A null handler uninstalls.
void SSetMissleMsgHandler(SMissleMsgHandler handler, void* user);
// Uninstalls the handler only when it was installed with this user.
void SClearMissleMsgHandler(void* user);
// Hands the record to the installed handler; false without one.
bool SDispatchMissleMsg(const SRecordValues& msg);
