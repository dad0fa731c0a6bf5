// The statuses one character carries, in the order they were added: admission (groups, levels,
// replace, pile, share), the once-a-second tick, combat events and their display.
#pragma once

#include <cstdint>
#include <list>

#include "client/logic/npc/status.h"

class SDamagePreData;
class SSkill;

// Main thread only. The statuses belong to the status module's pool; the list owns its nodes.
// A status that ended stays in the list until the next tick; every operation except the
// iteration, GetStatusCateCount and the tick skips such statuses.
class SNpcStatusList {
public:
    SNpcStatusList() = default;
    SNpcStatusList(const SNpcStatusList&) = delete;
    SNpcStatusList& operator=(const SNpcStatusList&) = delete;

    void Init(int32_t carrier);
    // Every status goes back to the pool without any script event.
    void Clear();
    void TimeTrigger1FPS();

    // Answers the id of the added status while it is alive, else 0 (refused, piled, or an instant
    // status). life -2 keeps the template's life. out (optional) gets the status added or piled.
    uint32_t AddStatus(int32_t launcher, int32_t templateId, int32_t value, int32_t extra, int32_t int0, int32_t int1,
                       SStatus** out, int32_t int2, int32_t int3, int32_t life);
    void RmvStatus(SStatus* status);
    void RmvStatusByID(uint32_t id);
    void RmvStatusByTemplateID(int32_t templateId);
    void RmvStatusByCate(int32_t category);

    SStatus* FindStatus(uint32_t id) const;
    SStatus* FindStatusByTpltID(int32_t templateId) const;
    bool HasStatusByTpltID(int32_t templateId) const { return FindStatusByTpltID(templateId) != nullptr; }
    bool HasStatusByGroup(int32_t group) const;
    bool IsHaveStatusByCate(int32_t category) const;
    // Pile counts of the statuses of the category, ended ones included.
    int32_t GetStatusCateCount(int32_t category) const;
    void BeginInterator() { m_Cursor = m_Statuses.begin(); }
    SStatus* NextIterator();
    int32_t GetCount() const { return static_cast<int32_t>(m_Statuses.size()); }
    int32_t GetListenerCount(int32_t bit) const { return bit >= 0 && bit < STATUS_EV_COUNT ? m_Listeners[bit] : 0; }

    // Combat events (see the status scripts).
    uint32_t OnStatusIn(int32_t launcher, int32_t templateId);
    uint32_t OnStatusOut(int32_t carrier, int32_t templateId);
    uint32_t OnSkillIn(int32_t index, SSkill* skill);
    uint32_t OnSkillOut(int32_t index, int32_t skillTemplate);
    void OnDotIn(int32_t index, SDamagePreData* damage, int32_t a, uint32_t b);
    void OnDotOut(int32_t index, SDamagePreData* damage, int32_t a, uint32_t b);
    int32_t OnBloodDmgIn(int32_t index, int32_t damage, int32_t a, uint32_t b);
    int32_t OnManaDmgIn(int32_t index, int32_t damage, int32_t a, uint32_t b);
    void OnDeathOut(int32_t index);
    void OnDeathIn(int32_t index);
    void OnSkillEnd(uint32_t a, uint32_t b);
    void OnSkillCancel(uint32_t a, int32_t b);
    void OnSkillDone(uint32_t a);
    void OnCommonEvent(int32_t a, int32_t b, int32_t c);

    // Display of an added or removed status on the carrier.
    void OnStatusAdded(SStatus* status);
    void OnStatusRemoved(SStatus* status);

private:
    typedef std::list<SStatus*> SStatusNodes;
    // A snapshot of the live statuses: scripts can add or end statuses while a walk runs.
    template <class F>
    void ForEachLive(int32_t bit, F fn);

    int32_t m_Carrier = -1;
    SStatusNodes m_Statuses;
    SStatusNodes::iterator m_Cursor = m_Statuses.end();
    int32_t m_Listeners[STATUS_EV_COUNT] = {};
};
