// The combat effects helper of a character: it holds the combat results of its owner's casts
// until the cast's animation reaches their hit, then lands them on their targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <vector>

// One combat result as the callers hand it over. Kinds: 0 life loss (negative heals), 1 and 2
// information only, 3 hurt action (code: high nibble the action kind, low nibble its variant),
// 4 kill (values 0..2 the position, 3..7 the death values, value 7's upper 16 bits the facing),
// 5 none, 6 special hit. Sources: 0 timed by the cast animation, 1 at once, 2 a missile hit (the
// skill id holds the missile), 3 at once without effects.
struct SNpcCombatResultDesc {
    int32_t m_HitIndex = 0;
    uint32_t m_TargetId = 0;
    int32_t m_Kind = 0;
    int32_t m_Source = 0;
    int32_t m_Code = 0;
    int32_t m_SkillId = 0;
    int32_t m_Amount = 0;
    int32_t m_Values[10] = {};
    int32_t m_Split = 0;
    int32_t m_Extra = 0;
};

// One stored result; lives in the NPC module's result pool.
struct SCombatInfoDesc {
    int32_t m_TargetId;
    int32_t m_Kind;
    int32_t m_Source;
    int32_t m_Code;
    int32_t m_Extra;
    int32_t m_SkillId;
    int32_t m_Amount;
    int32_t m_Values[10];
    int32_t m_HitIndex;
};

// The cast motion of a skill's cast action index: 43 + i for 0..31, 0 for 32..66, -1 otherwise.
int32_t SGetCastMotionId(int32_t castAction);

// Main thread only.
class SNpcCombatEFHelper {
public:
    enum { MAX_GROUP_ID = 65534, GROUP_LIFE_MS = 10000 };

    struct SCombatResultRecord {
        std::list<SCombatInfoDesc*> m_Pending;
        // Target id -> 1 once the hit frame has passed for it.
        std::map<int32_t, int32_t> m_Fired;
    };
    struct SCombatDlyEF {
        std::map<int32_t, SCombatResultRecord> m_Results;
        int32_t m_LastHit = 0;
        int32_t m_SkillId = 0;
        uint32_t m_StartTime = 0;
    };

    SNpcCombatEFHelper() = default;
    ~SNpcCombatEFHelper();
    SNpcCombatEFHelper(const SNpcCombatEFHelper&) = delete;
    SNpcCombatEFHelper& operator=(const SNpcCombatEFHelper&) = delete;

    void Init(int32_t owner);
    // Applies the pending kills, drops every group and forgets the owner.
    void Uninit();
    // Opens the group of a cast; its id, 0 when the skill has no cast action.
    uint32_t BeginCast(int32_t skillId);
    // Stores the result for its hit or applies it now. False only while the helper has no
    // owner: the caller then plays the result itself.
    bool AddCombatResult(const SNpcCombatResultDesc& result);
    // The owner's cast reached hit of the group: fires every result due for the target id.
    void OnHitFrame(uint32_t group, int32_t hit, int32_t targetId);
    // The current group's last reported hit (-1 without a group) and skill (0 without one).
    int32_t GetCurLastHit() const;
    int32_t GetCurSkill() const;
    // A client-side cast on target: when the current group's skill deals damage, a loss of a
    // plus up to spread / 2 at random for every hit of the owner's cast motion.
    void SimulateSkillHits(int32_t a, int32_t spread, int32_t targetId);
    // Ends groups without a hit report for more than 10 s: their hit frames never came (an
    // action that never played), so their results land now instead of being lost.
    void Tick();
    // Some result of a cast still waits for its hit frame.
    bool HasPending() const;
    // Applies every pending kill, then drops all groups.
    void Flush();
    // Applies now, in hit order, every result still waiting for a hit frame that is aimed at the
    // target: the server's next word on it (a revive) comes after them.
    void LandPendingFor(int32_t targetId);
    // Callbacks of the owner's representation triggers; user is the cookie of TriggerCookie.
    // A callback whose owner is gone does nothing.
    static void OnDmgTrigger(int32_t code, uintptr_t user, const void* data, int32_t value);
    static void OnDmgEndTrigger(int32_t code, uintptr_t user, const void* data, int32_t value);
    // A key frame of the cast motion asks whether its hit effect is shown: while the caster lives.
    static int32_t OnKeyFrame(int32_t code, uintptr_t user, const void* data, int32_t last);
    // group | owner << 16.
    static uintptr_t TriggerCookie(uint32_t group, int32_t owner);
    int32_t GetOwner() const { return m_Owner; }
    uint32_t GetCurGroup() const { return m_CurGroup; }
    int32_t GetKillCount() const { return m_KillCount; }
    const std::map<uint32_t, SCombatDlyEF>& GetGroups() const { return m_Groups; }
    // The id after counter: 1..65534, wrapping to 1.
    static uint32_t NextGroupId(uint32_t counter);
    void SetGroupCounter(uint32_t counter) { m_GroupCounter = counter; }

private:
    SCombatInfoDesc* NewRecord(const SNpcCombatResultDesc& result, int32_t hit, int32_t amount, int32_t code);
    static void FreeRecord(SCombatInfoDesc* record);
    void Register(uint32_t group, int32_t hit, int32_t targetId, int32_t extra);
    void Fire(SCombatResultRecord& record, int32_t targetId);
    void Apply(SCombatInfoDesc& record);
    // Applies at once, with the hit effect of sources 1 and 2.
    void ApplyNow(const SNpcCombatResultDesc& result);
    void ApplyPendingKills(SCombatDlyEF& group);
    // Takes the group's pending results (only the kills when killsOnly) out and applies them.
    void ApplyPending(SCombatDlyEF& group, bool killsOnly);
    // Moves the group's pending results that `take` accepts into `due`, freeing their records.
    template <class Take>
    static void TakePending(SCombatDlyEF& group, Take take, std::vector<SCombatInfoDesc>& due);
    static void DropGroup(SCombatDlyEF& group);

    uint32_t m_CurGroup = 0;
    int32_t m_Applying = 0;
    int32_t m_KillCount = 0;
    uint32_t m_GroupCounter = 0;
    int32_t m_Owner = -1;
    std::map<uint32_t, SCombatDlyEF> m_Groups;
};
