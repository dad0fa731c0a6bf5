// The NPC subsystem's pools and start table, made in the client's start-up steps.
#pragma once

#include <cstdint>

#include "base/logic_math.h"
#include "base/mempool.h"
#include "client/logic/npc/npc_represent.h"

enum { NPC_POOL_ELEMENTS = 1024, STATUS_POOL_ELEMENTS = 20480, NPC_START_TABLE_BYTES = 268 };

// A character of the game world (filled in with the NPC subsystem): so far its placement and
// its representation.
class SNpc {
public:
    virtual ~SNpc() = default;
    const SLogicVectorBase& GetPos() const { return m_Pos; }
    void SetPos(const SLogicVectorBase& pos) { m_Pos = pos; }
    // 0..65535 for a full turn.
    int32_t GetDir() const { return m_Dir; }
    void SetDir(int32_t dir) { m_Dir = dir; }
    SNpcRepresent& GetRepresent() { return m_Represent; }

private:
    SLogicVectorBase m_Pos{-1, -1, -1};
    int32_t m_Dir = 0;
    SNpcRepresent m_Represent;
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
