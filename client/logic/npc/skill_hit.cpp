// What happens when a skill strikes: the hit volume, the hit frame of a cast, the hit on one
// target (share, rollback, hurt action) and the damage pre-calculation of an act. Every step
// needs the attacker in turn combat; outside it a hit frame does nothing.
#include "client/logic/npc/skill_hit.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "client/core/client_graphic.h"
#include "client/core/client_cfg_data.h"
#include "client/core/record_reader.h"
#include "client/logic/npc/damage_pre_data.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_cfg.h"
#include "client/logic/npc/npc_combat_ef.h"
#include "client/logic/npc/npc_figure.h"
#include "client/logic/npc/npc_map_link.h"
#include "client/logic/npc/npc_math.h"
#include "client/logic/npc/npc_motion.h"
#include "client/logic/npc/skill_combat_link.h"
#include "client/logic/npc/skill_selector.h"
#include "client/logic/npc/status_mgr.h"
#include "client/logic/player/skill.h"
#include "client/logic/player/skill_events.h"
#include "client/logic/player/skill_mgr.h"
#include "client/logic/player/skill_tables.h"
#include "client/logic/player/skill_template.h"
#include "script/script_call.h"

namespace {

// Hurt action result codes of the combat effects (high nibble the action kind).
constexpr int32_t kHitKnockUp = 0x20;
constexpr int32_t kHitPush = 0x10;
constexpr int32_t kHitPause = 0x40;
// A dead target still takes the skill's hits.
constexpr int32_t kTargetDeadToo = 0x20;

// Maps a character's pool index to the record whose after-calculation events are running. The
// pointers are borrowed: PreCalcDamage puts an entry in just before an event and erases it right
// after.
std::unordered_map<int32_t, SDamagePreData*>& HitFilterData()
{
    static std::unordered_map<int32_t, SDamagePreData*> s_Data;
    return s_Data;
}

// The lower limit is -2147483647, not the smallest int32, so a clamped value can still be negated
// without overflow.
int32_t HitClamp32(int64_t v)
{
    if (v > 2147483647)
        return 2147483647;
    if (v < -2147483647)
        return -2147483647;
    return static_cast<int32_t>(v);
}

bool HitOnMap(const SNpc* npc) { return npc && npc->GetMapIndex() >= 0 && SIsValidNpcMap(npc->GetMapIndex()); }

// The attacker can strike: live, on a map and fighting in a combat unit.
SNpc* HitFighter(int32_t index)
{
    SNpc* npc = SGetLiveNpc(index);
    return npc && HitOnMap(npc) && npc->IsInCombatUnit() ? npc : nullptr;
}

// A pool index can be taken over by another character, so the id has to match as well before the
// handle counts as the same character.
SNpc* HitHandleNpc(const SNpcHandle& h)
{
    SNpc* npc = SGetLiveNpc(h.GetIndex());
    return npc && npc->GetId() == h.GetId() ? npc : nullptr;
}

// Height plays no part. Points that coincide on the ground, or math tables that are not ready,
// give direction 0.
int32_t HitAngle(const SLogicVectorBase& from, const SLogicVectorBase& to)
{
    if (!g_pMathUtility || !g_pMathUtility->IsReady() || (from.x == to.x && from.y == to.y))
        return 0;
    return g_pMathUtility->RotByZAxis(to.x - from.x, to.y - from.y);
}

// The hit entry h of the attacker's cast motion of the skill; false without one.
bool HitEntryOf(const SNpc* attacker, int32_t actionId, int32_t h, SSkillHitEntry& out)
{
    const SNpcMotionSet* set = SGetNpcMotionTable();
    // Action -1 is read as action 1. The motion is then looked up by the attacker's own figure, so
    // the same skill can have different hits on different figures.
    const int32_t motion = SGetCastMotionId(actionId == -1 ? 1 : actionId);
    if (!attacker || !set || motion < 0 || h < 0)
        return false;
    const SNpcMotion* m = set->GetMotion(attacker->GetFigureId(), motion);
    if (!m || static_cast<size_t>(h) >= m->m_Hits.size())
        return false;
    return out.Read(m->m_Hits[static_cast<size_t>(h)]);
}

int32_t HitNumeric(int32_t table, int32_t row, int32_t col)
{
    // The loaded skill table is tried first, then the table config by its name, such as
    // SkillNumeric_1. A missing table or a row out of range reads as 0, so that term just drops
    // out of the formulas; the column is not checked here.
    const STabConfigHelper* t = SGetSkillNumericCfg(table);
    if (!t) {
        char name[32];
        std::snprintf(name, sizeof name, "SkillNumeric_%d", table);
        t = SGetCfgAs<SSkillNumeric>(name);
    }
    if (!t || row < 0 || row >= t->GetRowNum())
        return 0;
    return t->GetInt(row, col);
}

// "G_SkillEnv":StrategyParam(n); 0 without it.
int32_t HitStrategyParam(int32_t n)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return 0;
    SScriptCallHelper call(env, SScriptFuncPath("G_SkillEnv", "StrategyParam"), true);
    int result = 0;
    // A failure at any step gives the same 0 as a script that answers 0, and PreCalcDamage treats
    // both alike.
    if (!call.IsFound() || !call.PushArg(n) || !call.Call() || !call.GetResultByIdx(0, result))
        return 0;
    return result;
}

SSCRIPTOBJARG HitObj(void* p, const char* type) { return SSCRIPTOBJARG{p, type}; }

// Adds to the base part of the variable rather than replacing it, so several calls add up.
// HitResult reads the current value, which is also what HitBound overwrites.
void HitModBase(SDamagePreData& r, int32_t which, int64_t delta)
{
    if (SCompoundVar* v = r.GetVar(which))
        v->Modify(COMPOUND_BASE, HitClamp32(delta));
}

int32_t HitResult(SDamagePreData& r, int32_t which)
{
    const SCompoundVar* v = r.GetVar(which);
    return v ? v->Get(COMPOUND_CURRENT) : 0;
}

// Writes the result directly when it passes a bound.
void HitBound(SDamagePreData& r, int32_t which, int32_t low, int32_t high)
{
    SCompoundVar* v = r.GetVar(which);
    if (!v)
        return;
    // The low bound is applied first and the high bound last, so the high one wins if the two ever
    // cross.
    if (v->Get(COMPOUND_CURRENT) < low)
        v->Set(COMPOUND_CURRENT, low);
    if (v->Get(COMPOUND_CURRENT) > high)
        v->Set(COMPOUND_CURRENT, high);
}

// Whether the change list put the status on the character before taking it off again.
bool HitNotedAdded(SDamagePreDataList& list, const SNpcHandle& npc, int32_t statusId)
{
    for (int32_t i = 0; i < list.GetChangeCount(); ++i) {
        const SDamageChangeRecord* rec = list.GetChangeAt(i);
        if (rec->m_Npc.GetId() != npc.GetId() || rec->m_Npc.GetIndex() != npc.GetIndex())
            continue;
        // At most two status entries of a record are read, whatever its count says.
        for (int32_t k = 0; k < rec->m_StatusCount && k < 2; ++k) {
            if (rec->m_Status[k].m_Added && rec->m_Status[k].m_StatusId == statusId)
                return true;
        }
    }
    return false;
}

// A status noted while the act was calculated shows now: one put on while the character still
// carries it; one taken off (already gone) through a stand-in of its template and id. A status
// put on and taken off within the act shows neither.
void HitShowNotedStatus(SNpc& npc, SDamagePreDataList& list, const SNpcHandle& handle,
                        const SDamageChangeRecord::SStatusEntry& e)
{
    SNpcStatusList& statuses = npc.GetStatusList();
    const uint32_t id = static_cast<uint32_t>(e.m_StatusId);
    if (e.m_Added) {
        // A status that has gone again since it was noted is not found, and nothing is shown for
        // it.
        if (SStatus* s = statuses.FindStatus(id))
            statuses.OnStatusAdded(s);
        return;
    }
    if (HitNotedAdded(list, handle, e.m_StatusId))
        return;
    // For a removed status the noted value is the template id, cut to 16 bits.
    SStatus* standIn = SStatusMgr::CreateStatus(static_cast<uint16_t>(e.m_Value), id);
    if (!standIn)
        return;
    standIn->SetCarrier(npc.GetIndex());
    statuses.OnStatusRemoved(standIn);
    SStatusMgr::ReleaseStatus(standIn);
}

}  // namespace

bool SSkillHitEntry::Read(const uint8_t* bytes, uint32_t length)
{
    // One check that the bytes reach the end of the entry covers all the reads below. When it
    // fails, the fields keep what they held before.
    if (!SRecordReader(bytes, length).Skip(END))
        return false;
    // Each read starts a new reader at the front of the bytes, so the offsets may be read in any
    // order.
    auto i32 = [&](uint32_t ofs) {
        SRecordReader at(bytes, length);
        int32_t v = 0;
        if (at.Skip(ofs))
            at.ReadI32(v);
        return v;
    };
    auto u8 = [&](uint32_t ofs) {
        SRecordReader at(bytes, length);
        uint8_t v = 0;
        if (at.Skip(ofs))
            at.ReadU8(v);
        return static_cast<int32_t>(v);
    };
    m_SelfFunc = i32(OFS_SELF_FUNC);
    m_SelfFuncOn = u8(OFS_SELF_FUNC_ON);
    m_TargetFunc = i32(OFS_TARGET_FUNC);
    m_TargetFuncOn = u8(OFS_TARGET_FUNC_ON);
    m_Share = u8(OFS_SHARE);
    m_Hurt = u8(OFS_HURT);
    m_Flags = u8(OFS_FLAGS);
    m_ActKind = i32(OFS_ACT_KIND);
    for (int32_t k = 0; k < ACT_VALUES; ++k)
        m_ActValues[k] = i32(OFS_ACT_VALUES + 4 * static_cast<uint32_t>(k));
    m_ShapeKind = i32(OFS_SHAPE_KIND);
    m_ShapeH = i32(OFS_SHAPE_H);
    m_ShapeArc = i32(OFS_SHAPE_ARC);
    m_ShapeA = i32(OFS_SHAPE_A);
    m_ShapeB = i32(OFS_SHAPE_B);
    m_ShapeRadius = i32(OFS_SHAPE_RADIUS);
    m_AttackStart = i32(OFS_ATTACK_START);
    m_AttackRadius = i32(OFS_ATTACK_RADIUS);
    return true;
}

bool SSkillHitEntry::Read(const SMotionSkillDmgKeyFrame& frame) { return Read(frame.m_Bytes, sizeof frame.m_Bytes); }

// Directions run from 0 to 65535 for a full turn. Mode 2, keep, or two equal points leave the
// facing alone; mode 1 turns by at most a quarter; other modes face the target at once.
int32_t SSkillCalcFaceDir(int32_t current, const SLogicVectorBase& from, const SLogicVectorBase& to, int32_t mode,
                          bool keep)
{
    if (keep || mode == 2 || (to.x == from.x && to.y == from.y && to.z == from.z))
        return current;
    const int32_t angle = HitAngle(from, to);
    if (mode != 1 || SNpcMath::AngleDistance(angle, current) <= 16384)
        return angle;
    // A quarter turn towards the angle along the shorter arc.
    const int32_t d = ((angle - current) % 65536 + 65536) % 65536;
    // With current 0 and an angle of 40000, d is 40000, more than half a turn, so the short way is
    // backwards and the result is 49152. The double remainder above keeps d from going negative,
    // as C++ keeps the sign in %.
    return d <= 32768 ? (current + 16384) & 0xFFFF : (current - 16384 + 65536) & 0xFFFF;
}

// Gives a record only while PreCalcDamage runs its closing status events (22 and 23), and null at
// other times. Callers must not keep the pointer past the event.
SDamagePreData* SGetSkillFilterData(int32_t npc)
{
    const auto& data = HitFilterData();
    const auto it = data.find(npc);
    return it == data.end() ? nullptr : it->second;
}

// Builds the shape from the skill's row first, then lets the motion of a running cast override
// parts of it. All three outputs are set before the first return, so a caster that is absent or
// not casting still gets the row's shape.
void SSkill::CalcAttackShape(int32_t& height, int32_t& radius, int32_t& arc, int32_t caster) const
{
    SNpc* npc = caster >= 0 ? SGetLiveNpc(caster) : nullptr;
    height = RowInt(SKILLT_ATTACK_H);
    radius = HitClamp32(int64_t{GetCastRange()} + (npc ? npc->GetR() : 0));
    // 0x10000 is the full circle, used unless the filter type or the motion narrows it.
    arc = 0x10000;
    const int32_t p1 = RowInt(SKILLT_FILTER_PARAM1);
    const int32_t p2 = RowInt(SKILLT_FILTER_PARAM2);
    switch (RowInt(SKILLT_FILTER_TYPE)) {
    case 3:
        // The radius becomes the mean of the two parameters, replacing the cast range: 200 and 400
        // give 300. The sum is made in 64 bits so that it cannot overflow.
        radius = static_cast<int32_t>((int64_t{p1} + p2) / 2);
        break;
    case 2:
        arc = p1;
        break;
    case 1: {
        const int32_t r = RowInt(SKILLT_ATTACK_RADIUS);
        arc = r != 0 && g_pMathUtility && g_pMathUtility->IsReady() ? g_pMathUtility->AngleAtan(r, p1) : 0;
        break;
    }
    default:
        break;
    }
    if (!npc || !npc->IsCasting())
        return;
    // The hit being played decides the motion's shape; before the first hit, hit 0.
    const int32_t current = std::max(npc->GetCombatEF().GetCurLastHit(), 0);
    SSkillHitEntry e;
    if (!HitEntryOf(npc, GetActionId(), current, e))
        return;
    // Each kind overrides only the values it writes; kind 3, for example, changes the radius and
    // leaves height and arc as the row set them.
    switch (e.m_ShapeKind) {
    case 1:
        height = e.m_ShapeH;
        arc = e.m_ShapeArc;
        break;
    case 2:
        // A shape without its second value would divide by zero: it is left out.
        if (e.m_ShapeB != 0 && g_pMathUtility && g_pMathUtility->IsReady()) {
            height = e.m_ShapeH;
            arc = g_pMathUtility->AngleAtan(e.m_ShapeB, e.m_ShapeA);
            radius = e.m_ShapeB;
        }
        break;
    case 3:
        radius = e.m_ShapeRadius;
        break;
    case 4:
        height = e.m_ShapeH;
        radius = static_cast<int32_t>((int64_t{e.m_ShapeA} + e.m_ShapeB) / 2);
        break;
    default:
        break;
    }
    // Every hit entry whose start is not after the current hit adds its radius. With radius 300,
    // current hit 2 and entries (start 0, 50), (start 2, 20), (start 3, 40), the result is 370.
    // The loop ends at the first index without a readable entry.
    for (int32_t j = 0;; ++j) {
        SSkillHitEntry a;
        if (!HitEntryOf(npc, GetActionId(), j, a))
            break;
        if (a.m_AttackStart <= current)
            radius = HitClamp32(int64_t{radius} + a.m_AttackRadius);
    }
}

void SSkill::SelectTargets(SDamagePreDataList& list, int32_t attacker, const SLogicVectorBase& pos, int32_t a,
                           int32_t b, int32_t c)
{
    const int32_t func = RowInt(SKILLT_COMBAT_TARGETSEL_FUNC);
    SNpc* npc = SGetLiveNpc(attacker);
    if (func < 1 || !npc)
        return;
    // The selector is a local that points at the list, so the script may use it only during this
    // call.
    SSkillUserSelector sel(this, &list, attacker, pos, a, b, c);
    SCallSkillUserFunc(func, nullptr, HitObj(npc, "SNpc"), HitObj(&sel, "SSkillUserSelector"), HitObj(this, "SSkill"));
}

void SSkill::ApplyHit(SDamagePreDataList& list, int32_t attacker, int32_t x, int32_t y, int32_t /*z*/,
                      int32_t /*extra*/, int32_t h)
{
    // The mask has bits for hits 0 to 31 only: a mask of 5 lets hits 0 and 2 through and stops hit
    // 1. Hits above 31 have no bit and pass. The range tests come first because shifting by a
    // negative or too large count is undefined.
    if (h < 0 || (h <= 31 && (static_cast<uint32_t>(GetHitMask()) >> h & 1) == 0))
        return;
    SNpc* a = HitFighter(attacker);
    if (!a || !HasRow())
        return;
    // For a target style, x must be -1 and y is then the target's pool index. Any other x, or a
    // target on another map, drops the hit.
    if (IsTargetStyle()) {
        const SNpc* t = x == -1 ? SGetLiveNpc(y) : nullptr;
        if (!t || t->GetMapIndex() != a->GetMapIndex())
            return;
    }
    // Copied so that held() needs no member of this skill, which may already be gone when it is
    // asked.
    const int32_t skillId = m_TemplateId;
    // Scripts run below can take the attacker or this skill away.
    auto held = [&]() {
        SNpc* n = SGetLiveNpc(attacker);
        return n == a && n->GetSkillList().FindSkill(skillId) == this;
    };
    SSkillHitEntry entry;
    const bool hasEntry = HitEntryOf(a, GetActionId(), h, entry);
    // While a unit is acting, only the damage of the chosen records is applied. The noted changes,
    // in-combat statuses, event 20 and the hit's own script functions are skipped.
    const bool acting = SSkillMgr::GetActingUnit() != nullptr;
    const bool last = h == GetLastHitIdx(attacker);
    if (!acting) {
        // The noted changes belong to the cast as a whole, so they land once, at its last hit.
        if (last) {
            ApplyInCombatStatus(1, attacker, attacker);
            if (!held())
                return;
            a->GetStatusList().OnCommonEvent(20, 0, 0);
            // The count and held() are asked again on every turn, because the damage and status
            // calls inside can run code that changes either.
            for (int32_t i = 0; i < list.GetChangeCount() && held(); ++i) {
                // A copy, so the record stays valid if the list changes while its damage and
                // statuses are handled.
                const SDamageChangeRecord rec = *list.GetChangeAt(i);
                SNpc* n = HitHandleNpc(rec.m_Npc);
                if (!n)
                    continue;
                // This loss goes in with flags 0 and skill id 0, while HitTarget passes both for a
                // record's damage.
                if (rec.m_LifeChange != 0)
                    n->CombatDamage(attacker, rec.m_LifeChange, 0, 0, 0, 0, 0, h);
                for (int32_t k = 0; k < rec.m_StatusCount && k < 2; ++k) {
                    // Looked up again for each status, since the damage or the status shown before
                    // may have removed the character.
                    SNpc* carrier = HitHandleNpc(rec.m_Npc);
                    if (!carrier)
                        break;
                    HitShowNotedStatus(*carrier, list, rec.m_Npc, rec.m_Status[k]);
                }
            }
            if (!held())
                return;
        }
        if (hasEntry && entry.m_SelfFuncOn && entry.m_SelfFunc != 0) {
            SCallSkillUserFunc(entry.m_SelfFunc, nullptr, HitObj(a, "SNpc"), HitObj(this, "SSkill"), HitObj(a, "SNpc"));
            if (!held())
                return;
        }
    }

    // The records to damage, each with its per mille.
    struct Chosen {
        int32_t m_Index;
        int32_t m_PerMille;
    };
    std::vector<Chosen> chosen;
    // Without a selection function every record is hit at 1000 per mille, the full amount. With
    // one, the script picks the records and a per cent for each.
    const int32_t selFunc = RowInt(SKILLT_COMBAT_APPLYSEL_FUNC);
    if (selFunc >= 1) {
        SSkillDamageApplySelector sel(&list, attacker);
        SCallSkillUserFunc(selFunc, nullptr, HitObj(a, "SNpc"), HitObj(&sel, "SSkillDamageApplySelector"),
                           HitObj(this, "SSkill"), h);
        if (!held())
            return;
        // Per cent becomes per mille here: a selected 50 is passed on as 500.
        for (int32_t i = 0; i < sel.GetSeledCnt(); ++i)
            chosen.push_back({sel.GetSeledRecIdx(i), HitClamp32(int64_t{sel.GetSeledRecApplyP(i)} * 10)});
    } else {
        for (int32_t i = 0; i < list.GetCount(); ++i)
            chosen.push_back({i, 1000});
    }

    for (const Chosen& c : chosen) {
        // Records are fetched by index at each turn rather than held as pointers, since the calls
        // at the end of the previous turn can run scripts. Records launched by someone else are
        // passed over.
        SDamagePreData* rec = list.GetAt(c.m_Index);
        if (!rec || rec->GetLauncherIndex() != attacker)
            continue;
        HitTarget(*rec, attacker, c.m_PerMille, h);
        if (!held())
            return;
        if (acting)
            continue;
        SNpc* t = rec->GetTarget();
        if (last) {
            ApplyInCombatStatus(2, attacker, t ? t->GetIndex() : -1);
            if (!held())
                return;
        }
        if (hasEntry && entry.m_TargetFuncOn && entry.m_TargetFunc != 0) {
            // Fetched again because applying the in-combat status may have changed or removed the
            // target.
            t = rec->GetTarget();
            SCallSkillUserFunc(entry.m_TargetFunc, nullptr, HitObj(a, "SNpc"), HitObj(this, "SSkill"),
                               HitObj(t, "SNpc"));
            if (!held())
                return;
        }
    }
}

// Index -1 matches no motion hit, so HitTarget uses the full share, keeps the explode and broken
// flags, and falls back to the plain push action.
void SSkill::ApplyRecordHit(SDamagePreData& record, int32_t attacker) { HitTarget(record, attacker, 1000, -1); }

// Lands one record's share on its target: q is the per mille from the selection, and the hit
// entry's share is a per cent on top. Damage comes first, then rollback on the attacker, then the
// hurt action, with the characters looked up again between steps because each can remove them.
void SSkill::HitTarget(SDamagePreData& record, int32_t attacker, int32_t q, int32_t h)
{
    // Marked before any check, so the record counts as damaged even if a later step leaves early.
    record.SetDamaged(1);
    SNpc* a = HitFighter(attacker);
    if (!a)
        return;
    SSkillHitEntry entry;
    const bool hasEntry = HitEntryOf(a, GetActionId(), h, entry);
    // Without a hit entry the whole result lands. A share of 0 ends the hit here, without damage,
    // rollback or hurt action.
    const int64_t s = hasEntry ? entry.m_Share : 100;
    if (s == 0)
        return;
    SNpc* t = record.GetTarget();
    if (!t)
        return;
    const bool acting = SSkillMgr::GetActingUnit() != nullptr;
    if (acting && t->IsDead() && (RowInt(SKILLT_TARGET) & kTargetDeadToo) == 0)
        return;

    const int32_t result = record.GetResult();
    // A result of 250 at share 40 and q 500 gives 100, then 50000, then 50. The per cent step is
    // cut to a whole number before q is applied: 99 at 33 per cent counts as 32.
    const int64_t share = int64_t{q} * (int64_t{result} * s / 100);
    int64_t d = share / 1000;
    // A positive result never shrinks to nothing: 2 at 30 per cent would be 0 and lands as 1. The
    // next test does the same for negative results with -1, and a result of 0 stays 0.
    if (result >= 1 && share > -1000 && share < 1000)
        d = 1;
    if (d == 0 && result < 0)
        d = -1;
    // A hit without a frame is the record's only landing, so it carries the flags like a first hit.
    const int32_t flags =
        h < 0 || h == GetFirstHitIdx(attacker) ? static_cast<int32_t>(record.GetFlags() & (SDamagePreData::FLAG_EXPLODED |
                                                                                  SDamagePreData::FLAG_BROKEN))
                                      : 0;
    // Kept by value because the damage below can remove the target; index and id together tell
    // afterwards whether the same character is still there.
    const int32_t targetIndex = t->GetIndex();
    const int32_t targetId = t->GetId();
    const int32_t skillId = m_TemplateId;
    // The result lands as the skill's life loss at this hit: kind 0, timed by the cast, the
    // explode and broken flags as its code.
    if (d != 0)
        t->CombatDamage(attacker, HitClamp32(d), 0, 0, 0, flags, skillId, h);

    // Rollback is scaled like the damage but not rounded up: less than one whole point is dropped.
    // It lands on the attacker, who is also passed as its source.
    const int64_t r = int64_t{q} * (int64_t{record.GetRollback()} * s / 100);
    a = HitFighter(attacker);
    if (a && (r >= 1000 || r <= -1000))
        a->CombatDamage(attacker, HitClamp32(r / 1000), 0, 0, 0, flags, skillId, h);

    // Acting units stop here: they get the damage and rollback but no hurt action and no change to
    // the AI's last hit.
    a = HitFighter(attacker);
    t = SGetLiveNpc(targetIndex);
    if (!a || !t || t->GetId() != targetId || acting)
        return;
    a->GetAI().SetLastAtkHit(t, skillId);
    a = HitFighter(attacker);
    t = SGetLiveNpc(targetIndex);
    if (!a || !t || t->GetId() != targetId)
        return;

    // Without a hit entry the hurt action is a push with all values 0.
    int32_t kind = 1;
    int32_t v[SSkillHitEntry::ACT_VALUES] = {};
    if (hasEntry) {
        // An entry with hurt off ends the method, so its pause flag below has no effect either.
        if (!entry.m_Hurt)
            return;
        kind = entry.m_ActKind;
        std::copy(entry.m_ActValues, entry.m_ActValues + SSkillHitEntry::ACT_VALUES, v);
        // Kind 4 takes the real action from a table cell: the first value picks the row, counted
        // from 1, and the target's body type picks the column. The parsed kind replaces 4, and
        // values the cell does not supply stay 0.
        if (kind == 4) {
            const SNpcFigureQueryer fig(t->GetFigureId());
            const int32_t body = fig.IsValid() ? fig.GetInt(NPCFIG_BODYTYPE) : 0;
            SSkillNumericAct act;
            uint8_t byte = 0;
            kind = SParseSkillNumericCell(3, v[0] - 1, 5 + body, &act, &byte);
            std::fill(v, v + SSkillHitEntry::ACT_VALUES, 0);
            std::copy(act.m_Values, act.m_Values + 6, v);
        }
    }
    // The result is queued on the attacker's combat effects, not the target's; the target is named
    // by its id.
    SNpcCombatResultDesc res;
    res.m_HitIndex = h;
    res.m_TargetId = static_cast<uint32_t>(targetId);
    res.m_Kind = 3;
    res.m_Source = 0;
    res.m_SkillId = skillId;
    res.m_Amount = 0;
    const SLogicVectorBase ap = a->GetPos();
    const SLogicVectorBase tp = t->GetPos();
    if (kind == 2) {
        const int64_t dx = int64_t{tp.x} - ap.x, dy = int64_t{tp.y} - ap.y;
        // 40000 is 200 squared: when the two stand closer than that, the attacker's current
        // direction is used as it is. The 64-bit squares avoid both overflow and a square root.
        const bool keep = dx * dx + dy * dy < 40000;
        // An even v[4] gives mode 1, a turn of at most a quarter; an odd one gives mode 2, which
        // keeps the direction.
        const int32_t face = SSkillCalcFaceDir(a->GetDir(), ap, tp, 1 + (v[4] & 1), keep);
        res.m_Code = kHitKnockUp;
        // The first three slots are the target's position at this moment and the fourth is the
        // direction. The action values follow in a different order from the entry's, so the two
        // must not be matched by index.
        const int32_t values[10] = {tp.x, tp.y, tp.z, face, v[2], v[5], v[0], v[1], v[6], 30};
        std::copy(values, values + 10, res.m_Values);
        a->GetCombatEF().AddCombatResult(res);
    } else if (kind == 1) {
        int32_t dir = 0;
        if (a == t) {
            // A character hitting itself has the half turn undone when the value is stored below,
            // which leaves its own direction.
            dir = (a->GetDir() + 32768) & 0xFFFF;
        } else {
            const int32_t o = a->GetDir() & 0xFFFF;
            const int32_t toward = HitAngle(ap, tp);
            if (o == toward) {
                dir = o;
            } else {
                // The push goes halfway between the attacker's direction and the line to the
                // target, along the shorter arc. From 60000 towards 4000 the difference is -56000,
                // corrected to 9536; half of it gives 64768, which is stored turned round as
                // 32000.
                int32_t diff = toward - o;
                if (diff > 32768)
                    diff -= 65536;
                else if (diff < -32768)
                    diff += 65536;
                dir = o + diff / 2;
                if (dir < 0)
                    dir += 65536;
                else if (dir > 65535)
                    dir -= 65536;
            }
        }
        res.m_Code = kHitPush;
        res.m_Values[0] = 30;
        res.m_Values[1] = (dir + 32768) & 0xFFFF;
        res.m_Values[5] = v[0] & 0xFF;
        res.m_Values[8] = -1;
        res.m_Values[9] = -1;
        a->GetCombatEF().AddCombatResult(res);
    }
    a = HitFighter(attacker);
    // Flag 0x20 pauses the attacker itself, so the result names the attacker as its own target.
    if (a && hasEntry && (entry.m_Flags & 0x20) != 0) {
        SNpcCombatResultDesc pause;
        pause.m_HitIndex = h;
        pause.m_TargetId = static_cast<uint32_t>(a->GetId());
        pause.m_Kind = 3;
        pause.m_Code = kHitPause;
        pause.m_SkillId = skillId;
        pause.m_Values[0] = 2;  // ticks
        a->GetCombatEF().AddCombatResult(pause);
    }
}

void SSkill::PreCalcDamageAll(SDamagePreDataList& list, int32_t attacker)
{
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        SDamagePreData* rec = list.GetAt(i);
        const SNpc* t = rec ? HitHandleNpc(rec->GetTargetHandle()) : nullptr;
        // Only targets that still match their handle and fight in a combat unit are calculated;
        // other records are left as they are.
        if (t && t->IsInCombatUnit())
            PreCalcDamage(*rec, attacker);
    }
    // Runs once after all records, not once per record. The attacker is looked up again because
    // the calculations can run scripts.
    const int32_t func = RowInt(SKILLT_DAMAGE_USE_SELF_FILTER);
    SNpc* a = SGetLiveNpc(attacker);
    if (func >= 1 && a)
        SCallSkillUserFunc(func, nullptr, HitObj(a, "SNpc"), HitObj(this, "SSkill"));
}

// Fills the record's variables with base values, lets the statuses of both sides and the filter
// script change them, bounds them, then draws and writes result and flags. Events 22 and 23 come
// last, so their handlers see the finished record.
void SSkill::PreCalcDamage(SDamagePreData& record, int32_t attacker)
{
    SNpc* a = HitFighter(attacker);
    SNpc* t = HitHandleNpc(record.GetTargetHandle());
    if (!a || !t)
        return;
    if (SSkillMgr::GetActingUnit() && t->IsDead() && (RowInt(SKILLT_TARGET) & kTargetDeadToo) == 0)
        return;
    const int32_t targetIndex = t->GetIndex();
    const int64_t la = a->GetLevel();
    const int64_t lt = t->GetLevel();
    // Level 1 uses row 0. A level below 1 gives a negative row, which HitNumeric reads as 0.
    const int32_t rowA = a->GetLevel() - 1;
    const int32_t rowT = t->GetLevel() - 1;

    // Break.
    {
        const int64_t t0 = HitNumeric(1, rowT, 0), t2 = HitNumeric(1, rowT, 2), t4 = HitNumeric(1, rowT, 4);
        const int64_t a1 = HitNumeric(1, rowA, 1), a3 = HitNumeric(1, rowA, 3);
        // The target's resistance and level raise the break chance; the attacker's break and level
        // lower it. Everything is summed at a large scale and divided once, so small terms are not
        // lost: a default of 50000 adds 50 points to a draw of 1000.
        const int64_t v = t4 + int64_t{SGetNpcComVar(NPCCFG_DEF_BREAK_P)} * 100 +
                          t0 * t->GetCompoundAttrVal(NPC_CA_BREAK_RST) + t2 * lt -
                          int64_t{a->GetCompoundAttrVal(NPC_CA_BREAK)} * a1 - a3 * la;
        HitModBase(record, SDamagePreData::VAR_BREAK, v / 100000);
    }

    // Damage of the skill's line.
    const int32_t line = RowInt(SKILLT_BASICTYPE);
    // The extra values come in pairs per line, a flat amount and then a per mille, which is why
    // the index steps by two.
    const int64_t value = int64_t{GetDamageVal(line)} + GetSvrValue(SKILL_SV_EXTRA_DMG + 2 * line);
    const int64_t percent = int64_t{GetDamagePercent()} + GetSvrValue(SKILL_SV_EXTRA_DMG + 2 * line + 1);
    // This sign steers the rest of the method: the defence step, the explode formula, the zero
    // floors and whether the smallest result is 1 or -1.
    bool nonNegative = value >= 0 && percent >= 0;
    if (line == 0 || line == 1) {
        int64_t x = value + a->GetCompoundAttrVal(NPC_CA_ATTACK_BEGIN + line);
        if ((line == 0 && x != 0) || (line == 1 && (value != 0 || percent != 0))) {
            if (nonNegative) {
                const int64_t def = t->GetCompoundAttrVal(NPC_CA_DEFENSE_BEGIN + line);
                const int64_t m = SGetNpcComVar(NPCCFG_MIN_DAMAGE_FIX);
                // Defence cannot push damage below a floor at once; past it a curve takes over.
                // With x 1000 and m 100 the floor is 100: defence 900 leaves 100, 950 gives 94 and
                // 2000 gives 45. The test on def also guards the division.
                if (m >= 0 && def != 0 && x - def < x * m / 1000) {
                    // 64-bit arithmetic that wraps on overflow, the same on every client.
                    const uint64_t num = static_cast<uint64_t>(x) * static_cast<uint64_t>(x) *
                                         static_cast<uint64_t>(m) * static_cast<uint64_t>(1000 - m);
                    x = static_cast<int64_t>(num) / (def * 1000000);
                } else {
                    x -= def;
                }
            }
            // The percent is a per mille: 50 at 1500 gives 75. A skill that is not negative never
            // gets a negative amount here, however strong the defence.
            const int64_t xp = x * percent;
            HitModBase(record, SDamagePreData::VAR_DMG + line, xp < -999 && nonNegative ? 0 : xp / 1000);
        }
    }
    // This third part ignores defence and the percent. A negative value switches the remaining
    // steps to the negative rules, after the line's part was already worked out under the earlier
    // sign.
    const int64_t free = int64_t{GetDamageVal(2)} + GetSvrValue(SKILL_SV_EXTRA_DMG + 4);
    if (free != 0)
        HitModBase(record, SDamagePreData::VAR_DMG + 2, free);
    if (free < 0)
        nonNegative = false;

    // Explode.
    const int64_t explode = a->GetCompoundAttrVal(NPC_CA_EXPLODE);
    // The attacker's explode and level raise the chance; the target's resistance and level lower
    // it. The negative branch leaves the target out and uses only config values and the attacker's
    // explode.
    if (nonNegative) {
        const int64_t a0 = HitNumeric(0, rowA, 0), a2 = HitNumeric(0, rowA, 2), a4 = HitNumeric(0, rowA, 4);
        const int64_t t1 = HitNumeric(0, rowT, 1), t3 = HitNumeric(0, rowT, 3);
        const int64_t v = a4 + int64_t{SGetNpcComVar(NPCCFG_DEF_EXPLODE_P)} * 100 + a0 * explode -
                          int64_t{t->GetCompoundAttrVal(NPC_CA_EXPLODERESIST)} * t1 + la * a2 - lt * t3;
        HitModBase(record, SDamagePreData::VAR_EXPLODE, v / 100000);
        HitModBase(record, SDamagePreData::VAR_EXPLODE_VAL, SGetNpcComVar(NPCCFG_DEF_EXPLODE_V));
    } else {
        const int64_t v = SGetNpcComVar(NPCCFG_HEL_DAMAGE_EXPLODE_C) +
                          int64_t{SGetNpcComVar(NPCCFG_HEL_DAMAGE_EXPLODE_P)} * explode;
        HitModBase(record, SDamagePreData::VAR_EXPLODE, v / 100000);
        HitModBase(record, SDamagePreData::VAR_EXPLODE_VAL, SGetNpcComVar(NPCCFG_HEL_EXPLODE_APPEND_P));
    }

    const int32_t skillId = m_TemplateId;
    // The attacker's statuses change the record first, then the target's, and the filter script
    // last, so the script sees what both have done.
    a->GetStatusList().OnDotOut(targetIndex, &record, skillId, 0);
    t = HitHandleNpc(record.GetTargetHandle());
    if (t)
        t->GetStatusList().OnDotIn(attacker, &record, skillId, 0);
    const int32_t filter = RowInt(SKILLT_DAMAGE_USE_FILTER);
    a = HitFighter(attacker);
    t = HitHandleNpc(record.GetTargetHandle());
    if (filter != 0 && a && t)
        SCallSkillUserFunc(filter, nullptr, HitObj(a, "SNpc"), HitObj(this, "SSkill"),
                           HitObj(&record, "SDamagePreData"), HitObj(t, "SNpc"));
    // If either side is gone or can no longer fight, the method leaves before taking any draw or
    // writing a result.
    a = HitFighter(attacker);
    t = HitHandleNpc(record.GetTargetHandle());
    if (!a || !t)
        return;

    HitBound(record, SDamagePreData::VAR_EXPLODE, SGetNpcComVar(NPCCFG_MIN_EXPLODE_P),
             SGetNpcComVar(NPCCFG_MAX_EXPLODE_P));
    HitBound(record, SDamagePreData::VAR_BREAK, SGetNpcComVar(NPCCFG_MIN_BREAK_P), SGetNpcComVar(NPCCFG_MAX_BREAK_P));
    HitBound(record, SDamagePreData::VAR_EXPLODE_VAL, SGetNpcComVar(NPCCFG_MIN_EXPLODE_V),
             SGetNpcComVar(NPCCFG_MAX_EXPLODE_V));

    ISkillCombatLink& combat = SGetSkillCombatLink();
    // Both draws are taken even when one cannot matter, so the sequence of the fighter's generator
    // does not depend on the outcome. The spread further down takes the third.
    const int32_t r1 = combat.CombatRand(attacker, 1000);
    const int32_t r2 = combat.CombatRand(attacker, 1000);
    const int32_t strategy = HitStrategyParam(2);
    // With a strategy set, a skill whose percent is 0 can neither explode nor be broken.
    const bool open = strategy == 0 || percent != 0;
    const bool exploded = open && r1 < HitResult(record, SDamagePreData::VAR_EXPLODE);
    const bool broken = open && r2 < HitResult(record, SDamagePreData::VAR_BREAK) && nonNegative;

    int64_t d0 = HitResult(record, SDamagePreData::VAR_DMG);
    int64_t d1 = HitResult(record, SDamagePreData::VAR_DMG + 1);
    if (nonNegative) {
        d0 = std::max<int64_t>(d0, 0);
        d1 = std::max<int64_t>(d1, 0);
    }
    // Explode adds to the factor and break takes from it, and both can happen together: 500 and
    // 300 give 1200, so a sum of 200 becomes 240.
    const int64_t factor = 1000 + (exploded ? HitResult(record, SDamagePreData::VAR_EXPLODE_VAL) : 0) -
                           (broken ? SGetNpcComVar(NPCCFG_DMG_RIST_P) : 0);
    int64_t sum = (d0 + d1) * factor;
    sum = sum < -999 && nonNegative ? 0 : sum / 1000;

    int64_t rest = std::max<int64_t>(HitResult(record, SDamagePreData::VAR_DMG + 2), 0);
    if (nonNegative && strategy != 0 && percent != 0) {
        // This can be negative: a target that reduces damage by more than the attacker ignores
        // lowers the amount. It is added after the factor, so explode and break do not scale it.
        int64_t ignore = int64_t{a->GetCompoundAttrVal(NPC_CA_IGNORE_RESIST)} - t->GetCompoundAttrVal(NPC_CA_DEC_DMG);
        if (IsCate(36)) {
            // The rate is a per mille, and a negative config value falls back to 500: a difference
            // of -200 then counts as -100.
            int64_t rate = SGetNpcComVar(NPCCFG_DEC_DMG_RATE);
            if (rate < 0)
                rate = 500;
            ignore = ignore * rate / 1000;
        }
        rest += ignore;
    }
    // A small random spread: a draw of 4 gives 99 per cent, so 300 becomes 297.
    const int64_t total = (sum + rest) * (97 + combat.CombatRand(attacker, 6) / 2);
    int64_t result = total / 100;
    // A hit under the non-negative rules always does at least 1, even when the total is below
    // zero. Under the negative rules the result is at most -1.
    if (nonNegative && total < 100)
        result = 1;
    if (!nonNegative && total > -100)
        result = -1;
    record.SetResult(HitClamp32(result));
    const uint32_t explodedBit = exploded ? static_cast<uint32_t>(SDamagePreData::FLAG_EXPLODED) : 0u;
    const uint32_t brokenBit = broken ? static_cast<uint32_t>(SDamagePreData::FLAG_BROKEN) : 0u;
    record.SetFlags(explodedBit | brokenBit);

    auto& filterData = HitFilterData();
    // SGetSkillFilterData finds the record only during the event. The entry must be erased
    // straight after, because the map does not own the record and would keep a stale pointer.
    filterData[attacker] = &record;
    a->GetStatusList().OnCommonEvent(22, skillId, 0);
    filterData.erase(attacker);
    // The attacker's event may have removed the target, so it is looked up again before its own
    // event 23.
    t = HitHandleNpc(record.GetTargetHandle());
    if (t) {
        filterData[targetIndex] = &record;
        t->GetStatusList().OnCommonEvent(23, skillId, 0);
        // Uses the index kept from the start, because the target itself may be gone after the
        // event.
        filterData.erase(targetIndex);
    }
}
