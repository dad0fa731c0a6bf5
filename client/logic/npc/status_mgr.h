// The SStatusMgr game logic module (categories 89-93): the pool of status instances, the status
// scripts, template queries and the server's status messages.
#pragma once

#include <cstdint>

#include "client/core/logic_module.h"
#include "client/core/record_schema.h"
#include "client/logic/npc/status.h"

// Main thread only (the id counter and the pool's bookkeeping are atomic).
class SStatusMgr : public IClientLogicModule {
public:
    enum { POOL_SIZE = 20480, FIRST_ID = -1000 };

    bool Init() override;
    uint32_t GetMemUsed(std::ostringstream& out) override;
    // Records 89..93, decoded by their layouts.
    const SRecordSchema* GetRecordSchema() const override;
    void ProcessRecord(const SRecordValues& v) override;

    // Null for a template that does not exist or when the pool is exhausted. An id of 0 takes
    // the next generated id (-1000, -999, ..., -1, 1, ...; never 0).
    static SStatus* CreateStatus(int32_t templateId, uint32_t id);
    // Null is ignored.
    static void ReleaseStatus(SStatus* status);
    // Statuses in use in the pool.
    static int32_t GetUsedCount();
    // For tests of the id sequence: the value the next generated id starts from.
    static void SetIdCounter(int32_t next);

    // Script-visible.
    static bool IsCate(int32_t templateId, int32_t category);
    // The descriptive status re-initialised with the template; null for 0 or a missing template.
    SStatus* GetDescStatus(int32_t templateId);

private:
    SStatus m_DescStatus;
};

