// Damage pre-calculation records: the outcome of one act against one target, worked out before
// the act is shown, and the fixed list of them (plus the life and status change records noted
// while the act is pre-calculated) that each character's action machine holds.
#pragma once

#include <cstdint>

#include "base/logic_math.h"
#include "client/logic/npc/npc_handle.h"
#include "client/logic/player/compound_var.h"

class SNpc;

// Script class "SDamagePreData". i is a damage value index 0..2; index 2 is also the no-damage
// value. Main thread only.
class SDamagePreData {
public:
    enum { DMG_NUM = 3, FLAG_EXPLODED = 0x1, FLAG_BROKEN = 0x2 };

    SNpc* GetLauncher() const;
    // Null unless the target is valid on the launcher's map.
    SNpc* GetTarget() const;
    // 0 for i outside 0..2.
    int32_t Get(int32_t i) const;
    int32_t Calc() const;
    // Base a, add 0, per-mille 100.
    void Set(int32_t i, int32_t a);
    void ModV(int32_t i, int32_t a) { Mod(Dmg(i), COMPOUND_APPEND, a); }
    void ModP(int32_t i, int32_t a) { Mod(Dmg(i), COMPOUND_PERCENT, a); }
    void ModAllV(int32_t a);
    void ModAllP(int32_t a);
    void ModExplodeV(int32_t a) { Mod(&m_Explode, COMPOUND_APPEND, a); }
    void ModExplodeP(int32_t a) { Mod(&m_Explode, COMPOUND_PERCENT, a); }
    void ModExplodeValV(int32_t a) { Mod(&m_ExplodeVal, COMPOUND_APPEND, a); }
    void ModExplodeValP(int32_t a) { Mod(&m_ExplodeVal, COMPOUND_PERCENT, a); }
    void ModBreakV(int32_t a) { Mod(&m_Break, COMPOUND_APPEND, a); }
    void ModBreakP(int32_t a) { Mod(&m_Break, COMPOUND_PERCENT, a); }
    void ModNoDmgV(int32_t a) { Mod(&m_Dmg[2], COMPOUND_APPEND, a); }
    void ModNoDmgP(int32_t a) { Mod(&m_Dmg[2], COMPOUND_PERCENT, a); }
    void ModRolbackV(int32_t a) { Mod(&m_Rollback, COMPOUND_APPEND, a); }
    void ModRolbackP(int32_t a) { Mod(&m_Rollback, COMPOUND_PERCENT, a); }
    int32_t GetExplode() const { return m_Explode.Get(COMPOUND_CURRENT); }
    int32_t GetBreak() const { return m_Break.Get(COMPOUND_CURRENT); }
    int32_t GetExplodeVal() const { return m_ExplodeVal.Get(COMPOUND_CURRENT); }
    int32_t GetRollback() const { return m_Rollback.Get(COMPOUND_CURRENT); }
    int32_t GetResult() const { return m_Result; }
    void SetResult(int32_t r) { m_Result = r; }
    bool IsExploeded() const { return (m_Flags & FLAG_EXPLODED) != 0; }
    bool IsBreaked() const { return (m_Flags & FLAG_BROKEN) != 0; }
    uint32_t GetFlags() const { return m_Flags; }
    void SetFlags(uint32_t f) { m_Flags = f; }

    // The record's values by part, for the skill's pre-calculation (which changes base parts).
    enum { VAR_EXPLODE = 0, VAR_BREAK = 1, VAR_EXPLODE_VAL = 2, VAR_DMG = 3, VAR_ROLLBACK = VAR_DMG + DMG_NUM,
           VAR_NUM };
    SCompoundVar* GetVar(int32_t which)
    {
        switch (which) {
        case VAR_EXPLODE:
            return &m_Explode;
        case VAR_BREAK:
            return &m_Break;
        case VAR_EXPLODE_VAL:
            return &m_ExplodeVal;
        case VAR_ROLLBACK:
            return &m_Rollback;
        default:
            return which >= VAR_DMG && which < VAR_DMG + DMG_NUM ? &m_Dmg[which - VAR_DMG] : nullptr;
        }
    }

    const SNpcHandle& GetTargetHandle() const { return m_Target; }
    void SetTarget(const SNpcHandle& h) { m_Target = h; }
    int32_t GetLauncherIndex() const { return m_Launcher; }
    void SetLauncherIndex(int32_t index) { m_Launcher = index; }
    int32_t GetDamaged() const { return m_Damaged; }
    void SetDamaged(int32_t d) { m_Damaged = d; }

private:
    SCompoundVar* Dmg(int32_t i) { return i >= 0 && i < DMG_NUM ? &m_Dmg[i] : nullptr; }
    static void Mod(SCompoundVar* v, int32_t component, int32_t a);

    SNpcHandle m_Target;
    SCompoundVar m_Explode;
    SCompoundVar m_Break;
    SCompoundVar m_ExplodeVal;
    SCompoundVar m_Dmg[DMG_NUM];
    SCompoundVar m_Rollback;
    int32_t m_Result = 0;
    uint32_t m_Flags = 0;
    int32_t m_Damaged = 0;
    int32_t m_Launcher = -1;
};

// A life and status change noted for one character while an act is pre-calculated.
struct SDamageChangeRecord {
    struct SStatusEntry {
        int32_t m_StatusId;
        int16_t m_Value;
        int32_t m_Added;
    };
    SNpcHandle m_Npc;
    int32_t m_LifeChange = 0;
    SStatusEntry m_Status[2] = {};
    int32_t m_StatusCount = 0;

    // Cleared with an empty handle.
    void Clear() { *this = SDamageChangeRecord(); }
    // Only while fewer than 2 are held; added 1 for a status put on, 0 for one taken off.
    bool AddStatus(int32_t statusId, int16_t value, int32_t added);
};

// Main thread only.
class SDamagePreDataList {
public:
    enum { MAX_RECORDS = 128 };

    void Reset();
    // Ignored unless the record's target is a live character on its launcher's map and fewer
    // than 128 are held.
    bool Add(const SDamagePreData& record);
    // Ignored when 128 are held.
    bool AddChange(const SDamageChangeRecord& record);
    // Notes what the act does to a character, for its last hit to show: damage adds up in the
    // character's record; a status put on (added 1) or taken off (0) takes an entry of it, or of
    // a new record for the character once its entries are used up. False when the list is full.
    bool NoteDamage(const SNpcHandle& npc, int32_t damage);
    bool NoteStatus(const SNpcHandle& npc, uint32_t statusId, int32_t templateId, int32_t added);
    int32_t GetCount() const { return m_Count; }
    int32_t GetChangeCount() const { return m_ChangeCount; }
    // Null outside 0..count - 1.
    SDamagePreData* GetAt(int32_t i) { return i >= 0 && i < m_Count ? &m_Records[i] : nullptr; }
    SDamageChangeRecord* GetChangeAt(int32_t i) { return i >= 0 && i < m_ChangeCount ? &m_Changes[i] : nullptr; }
    // The first record whose target is a live character with that id.
    SDamagePreData* FindByNpcId(int32_t id);
    void ClearMarks();
    // Mean of the targets' current positions (integer division toward zero); targets that are no
    // longer live are left out of the mean.
    void ComputeCentre();
    const SLogicVectorBase& GetCentre() const { return m_Centre; }
    // The record's target when valid on the launcher's map, else null.
    SNpc* TargetOf(int32_t i) const;

private:
    // The character's last change record, null when it has none.
    SDamageChangeRecord* LastChangeOf(const SNpcHandle& npc);

    SDamagePreData m_Records[MAX_RECORDS];
    int32_t m_Count = 0;
    SDamageChangeRecord m_Changes[MAX_RECORDS];
    int32_t m_ChangeCount = 0;
    SLogicVectorBase m_Centre{0, 0, 0};
};

// Script class "SCapCombatEnv": the capture-skill ids of one combat side, valid during the
// script call that receives it.
class SCapCombatEnv {
public:
    SCapCombatEnv(const uint32_t* ids, int32_t count) : m_Ids(ids), m_Count(ids ? count : 0) {}
    int32_t GetCnt() const { return m_Count; }
    // 0 outside 0..count - 1.
    uint32_t GetByIdx(int32_t i) const { return i >= 0 && i < m_Count ? m_Ids[i] : 0; }

private:
    const uint32_t* m_Ids;
    int32_t m_Count;
};
