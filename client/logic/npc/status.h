// One status (buff or debuff) on one character: an instance of a row of status.txt with its own
// life, pile count, launcher and four script integers. Its behaviour lives in the script table
// "StatusEnv", called for the events its template's event mask selects.
#pragma once

#include <cstdint>

#include "client/core/tab_config.h"
#include "client/logic/npc/npc_handle.h"

class SDamagePreData;
class SSkill;

// Columns of status.txt ("NpcStatus").
enum {
    STATUS_ID = 0,
    STATUS_NAME = 1,
    STATUS_PERSIST = 2,
    STATUS_EVENT_MASK = 3,
    STATUS_PRECOND = 4,
    STATUS_TIME_TRIGGERTIME = 5,
    STATUS_TIME_TRIGGER_PARAM = 6,
    STATUS_GROUP = 7,
    STATUS_LEVEL = 8,
    STATUS_CATEGORY = 9,  // 3 columns
    STATUS_PILECOUNT = 12,
    STATUS_REPLACE = 13,
    STATUS_SHARE = 14,
    STATUS_MANUAL = 15,
    STATUS_OFFLINE = 16,
    STATUS_DEAD = 17,
    STATUS_SYNC = 18,
    STATUS_SAVE = 19,
    STATUS_EXTRA_PARAM = 20,  // 3 columns
    STATUS_ICON = 23,
    STATUS_DESC = 24,
    STATUS_CUSTOM_DESC = 25,
    STATUS_DESC_PARAMAFFECT = 26,
    STATUS_BODY_EFID = 27,  // 5 columns
    STATUS_PROCESSBAR = 32,
    STATUS_VALUE = 33,
    STATUS_DESTROY_EF = 34,
    STATUS_COLUMN_COUNT = 35,
};

// Event mask bits of the status scripts.
enum {
    STATUS_EV_ADD = 0,
    STATUS_EV_RMV = 1,
    STATUS_EV_TIME = 2,
    STATUS_EV_STATUS_IN = 3,
    STATUS_EV_STATUS_OUT = 4,
    STATUS_EV_SKILL_IN = 5,
    STATUS_EV_SKILL_OUT = 6,
    STATUS_EV_DOT_IN = 7,
    STATUS_EV_DOT_OUT = 8,
    STATUS_EV_BLOOD_DMG_IN = 9,
    STATUS_EV_MANA_DMG_IN = 10,
    STATUS_EV_DEATH_OUT = 12,
    STATUS_EV_DEATH_IN = 13,
    STATUS_EV_SKILL_END = 17,
    STATUS_EV_SKILL_CANCEL = 18,
    STATUS_EV_SKILL_DONE = 21,
    STATUS_EV_COMMON = 25,
    STATUS_EV_COUNT = 27,
};

// Declares the columns of "./settings/skill/status.txt".
class SStatusTemplateSetCreator : public STabConfigCreator {
public:
    SStatusTemplateSetCreator();
};

// Puts the status table's creator in the configuration creators under "NpcStatus".
void SFillStatusCfgCreator(SCfgListCreators& table);
// The loaded status table; null when it is not loaded.
const STabConfigHelper* SGetStatusTemplateTable();
int32_t SGetStatusTemplateCount();
// The row of a template id (1-based); unbound for 0 or an id past the table.
STabConfigQueryer SGetStatusTemplateRow(int32_t templateId);

class SNpc;

// Main thread only. Lives in the status module's pool.
class SStatus {
public:
    SStatus() = default;

    // False for a template id of 0 or less or a missing row (the status is then left cleared).
    bool Init(uint32_t id, int32_t templateId);
    // Back to the free state: id 0, template 0, no carrier.
    void Clear();

    // Script-visible accessors.
    uint32_t GetID() const { return m_Id; }
    int32_t GetTempID() const { return m_TemplateId; }
    int32_t GetPersist() const { return m_Life; }
    int32_t GetCurPileCount() const { return m_PileCount; }
    int32_t GetTotalPersist() const { return TemplateInt(STATUS_PERSIST); }
    int32_t GetParam(int32_t i) const { return i >= 0 && i < 3 ? TemplateInt(STATUS_EXTRA_PARAM + i) : 0; }
    const char* GetName() const { return TemplateStr(STATUS_NAME); }
    const char* GetIcon() const { return TemplateStr(STATUS_ICON); }
    const char* GetDesc() const { return TemplateStr(STATUS_DESC); }
    const char* GetCustomDesc() const { return TemplateStr(STATUS_CUSTOM_DESC); }
    int32_t GetDescParamAffect() const { return TemplateInt(STATUS_DESC_PARAMAFFECT); }
    SNpc* GetTarget() const;
    SNpc* GetLauncher() const;
    // Milliseconds since the status was initialised.
    uint32_t GetLife() const;
    int32_t GetIntVal(int32_t i) const { return i >= 0 && i < 4 ? m_Ints[i] : 0; }
    uint32_t GetUIntVal(int32_t i) const { return static_cast<uint32_t>(GetIntVal(i)); }
    void SetIntVal(int32_t i, int32_t v)
    {
        if (i >= 0 && i < 4)
            m_Ints[i] = v;
    }
    void SetUIntVal(int32_t i, uint32_t v) { SetIntVal(i, static_cast<int32_t>(v)); }
    // Wraps instead of saturating.
    void ModIntVal(int32_t i, int32_t d)
    {
        if (i >= 0 && i < 4)
            m_Ints[i] = static_cast<int32_t>(static_cast<uint32_t>(m_Ints[i]) + static_cast<uint32_t>(d));
    }
    void DecPile();

    // Used by the status list and module.
    void SetLauncher(int32_t poolIndex);
    const SNpcHandle& GetLauncherHandle() const { return m_Launcher; }
    void SetPersist(int32_t life) { m_Life = life; }
    void SetPileCount(int32_t n) { m_PileCount = n; }
    void SetCarrier(int32_t poolIndex) { m_Carrier = poolIndex; }
    int32_t GetCarrier() const { return m_Carrier; }
    bool IsRemoving() const { return m_Removing != 0; }
    uint32_t GetEventMask() const { return m_EventMask; }
    bool Listens(int32_t bit) const { return (m_EventMask >> bit) & 1u; }
    uint32_t GetTriggerAccum() const { return m_TriggerAccum; }
    void AddPile(int32_t launcher, int32_t value, int32_t extra);
    void Remove();
    void Update(int32_t elapsedMs);

    // Template helpers (0 or "" for a missing row).
    int32_t GetGroup() const { return TemplateInt(STATUS_GROUP); }
    int32_t GetLevel() const { return TemplateInt(STATUS_LEVEL); }
    bool IsCate(int32_t category) const;
    bool HasCate() const;
    int32_t GetProcessBar() const { return TemplateInt(STATUS_PROCESSBAR); }
    int32_t GetBodyEF(int32_t i) const { return i >= 0 && i < 5 ? TemplateInt(STATUS_BODY_EFID + i) : 0; }
    bool IsDeadRemove() const { return TemplateInt(STATUS_DEAD) != 0; }
    int32_t TemplateInt(int32_t col) const;
    const char* TemplateStr(int32_t col) const;

    // Script events; character arguments are pool indices (nil in the script when not live).
    void OnAdd(int32_t launcher, int32_t value, int32_t extra, int32_t pileFlag);
    void OnRmv(int32_t pileFlag);
    void OnTime();
    uint32_t OnStatusIn(int32_t launcher, int32_t templateId);
    uint32_t OnStatusOut(int32_t carrier, int32_t templateId);
    uint32_t OnSkillIn(int32_t npc, SSkill* skill);
    uint32_t OnSkillOut(int32_t npc, int32_t skillTemplate);
    void OnDotIn(int32_t npc, SDamagePreData* damage, int32_t a, uint32_t b);
    void OnDotOut(int32_t npc, SDamagePreData* damage, int32_t a, uint32_t b);
    int32_t OnBloodDmgIn(int32_t npc, int32_t damage, int32_t a, uint32_t b);
    int32_t OnManaDmgIn(int32_t npc, int32_t damage, int32_t a, uint32_t b);
    void OnDeathOut(int32_t npc);
    void OnDeathIn(int32_t npc);
    void OnSkillEnd(uint32_t a, uint32_t b);
    void OnSkillCancel(uint32_t a, int32_t b);
    void OnSkillDone(uint32_t a);
    void OnCommonEvent(int32_t a, int32_t b, int32_t c);
    // "StatusEnv:PreCond"; 0 when the call fails.
    uint32_t PreCond(int32_t launcher, int32_t value, int32_t extra);

private:
    // The end of the status or of a pile.
    void End(int32_t pileFlag);
    // Sets the event's guard bit; false when the event is not listened to or already runs on
    // this instance (a value-returning event then passes its input through).
    bool Enter(int32_t bit)
    {
        const uint32_t b = 1u << bit;
        if (!(m_EventMask & b) || (m_Guard & b))
            return false;
        m_Guard |= b;
        return true;
    }
    void Leave(int32_t bit) { m_Guard &= ~(1u << bit); }

    uint32_t m_Id = 0;
    int32_t m_TemplateId = 0;
    int32_t m_Life = 0;
    int32_t m_PileCount = 0;
    int32_t m_Removing = 0;
    uint32_t m_TriggerAccum = 0;
    uint32_t m_LastDayTrigger = 0;
    uint32_t m_EventMask = 0;
    int32_t m_Carrier = -1;
    uint32_t m_StartTime = 0;
    int32_t m_TriggerParam = 0;
    SNpcHandle m_Launcher;
    uint32_t m_Guard = 0;
    int32_t m_Ints[4] = {};
};
