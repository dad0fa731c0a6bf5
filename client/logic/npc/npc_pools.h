// The NPC subsystem's pools and start table, made in the client's start-up steps.
#pragma once

#include <cstdint>

#include "base/mempool.h"

enum { NPC_POOL_ELEMENTS = 1024, STATUS_POOL_ELEMENTS = 20480, NPC_START_TABLE_BYTES = 268 };

// A character of the game world (filled in with the NPC subsystem).
class SNpc {
public:
    virtual ~SNpc() = default;
};

// SMtFLArray<SNpc> with NPC_POOL_ELEMENTS elements; false when it exists or cannot be made.
bool SCreateNpcPool();
SMtFLArray<SNpc>* SGetNpcPool();
void SDestroyNpcPool();

// The status pool with STATUS_POOL_ELEMENTS elements.
bool SCreateStatusPool();
SMtFLArrayBase* SGetStatusPool();
void SDestroyStatusPool();

// Zeroes the start table and sets its first 32 entries to 43, 44, ..., 74.
void SResetNpcStartTable();
// Entry of the start table (32-bit entries); 0 outside it.
int32_t SGetNpcStartTableEntry(int index);

// The local player's character, or null before the player exists.
SNpc* SGetLocalPlayerNpc();
