// The NPC subsystem's pools and start table, made in the client's start-up steps.
#pragma once

#include <cstdint>

#include "base/flarray.h"
#include "base/logic_math.h"
#include "base/mempool.h"
#include "client/logic/npc/npc.h"

enum { NPC_POOL_ELEMENTS = 1024, STATUS_POOL_ELEMENTS = 20480, NPC_START_TABLE_BYTES = 268 };

// The character pool (SNpcSet::InitNpcPool on the subsystem's reserved-slot list): 1024 slots,
// one taken for the local player's character. False when it exists or cannot be made. A larger
// pool is for load measurements only.
bool SCreateNpcPool(int32_t slots = NPC_POOL_ELEMENTS);
SMtFLArray<SNpc>* SGetNpcPool();
void SDestroyNpcPool();
// Pool indexes below this are checked slots; 0 without a pool.
int32_t SGetNpcSlotCount();
// The list that holds the reserved slot index while that slot is free.
SFLArray<int>& SGetNpcReservedList();

// The status pool with STATUS_POOL_ELEMENTS elements.
bool SCreateStatusPool();
SMtFLArrayBase* SGetStatusPool();
void SDestroyStatusPool();

// Zeroes the start table and sets its first 32 entries to 43, 44, ..., 74.
void SResetNpcStartTable();
// Entry of the start table (32-bit entries); 0 outside it.
int32_t SGetNpcStartTableEntry(int index);
