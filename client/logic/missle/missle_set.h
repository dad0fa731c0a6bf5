// The SMissleSet game logic module (no server record category): the pool of at most 10
// missiles, the map from missile id to pool slot, and the missile messages of the skill module.
#pragma once

#include <cstdint>
#include <map>

#include "base/logic_math.h"
#include "base/mempool.h"
#include "client/core/logic_module.h"
#include "client/logic/missle/missle.h"

// Main thread only.
class SMissleSet : public IClientLogicModule {
public:
    enum { MAX_MISSLES = 10, MEM_PER_MISSLE = 580 };

    SMissleSet();
    ~SMissleSet() override;

    // Registers the 50-ms tick and clears the local id counter; false when the scheduler
    // refuses the tick.
    bool Init() override;
    uint32_t GetMemUsed(std::ostringstream& out) override;

    // The new pool slot, or -1: the map must be valid and the id unused; a missing template row
    // or a refusal of the map destroys the missile again.
    int32_t Create(int32_t templateId, int32_t mapIndex, const SLogicVectorBase& pos, uint32_t id);
    void Destroy(int32_t slot);
    SMissle* FindMissle(uint32_t id) const;
    int32_t FindMissleIndex(uint32_t id) const;
    // The missile in a pool slot, or null.
    SMissle* GetMissle(int32_t slot) const;
    int32_t GetCount() const { return static_cast<int32_t>(m_Ids.size()); }
    // missle_revivetime of the template; -1 for an unknown template.
    static int32_t GetMissleReviveTime(int32_t templateId);
    // Advances the 16-bit local id counter, skipping 0, and answers it (1..65535).
    uint16_t NextLocalId();

    // The 50-ms tick: missiles in id order; an ended one is destroyed on the 41st tick after its
    // end, every other one steps.
    void TimeTrigger20FPSInvoker();
    // No missile flies or waits for its removal.
    bool IsTickIdle() const { return m_Ids.empty(); }
    // A missile record of the skill module (categories 78..84), length-checked by it.
    void ProcessMissleMsg(const SRecordValues& v);
    // The logic world's handler of the missile messages: the current world's missile module takes
    // them; false when it has none.
    static bool OnSvrMissleMsg(const SRecordValues& v);

private:
    void OnCreateMsg(const SRecordValues& v, bool withMotion);

    SMtFLArray<SMissle> m_Pool;
    std::map<uint32_t, int32_t> m_Ids;
    uint16_t m_LocalId = 0;
    bool m_TickRegistered = false;
};
