// A character's side of fighting: damage from another character, death, revive and statuses
// given to others.
#include "client/logic/npc/npc.h"

#include <vector>

#include "client/logic/npc/damage_pre_data.h"
#include "client/logic/npc/npc_figure.h"
#include "client/logic/npc/npc_map_link.h"
#include "client/logic/npc/npc_player_link.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/npc/npc_template.h"
#include "client/logic/npc/npc_upper_hooks.h"
#include "client/logic/player/skill.h"
#include "client/logic/player/skill_mgr.h"
#include "client/logic/player/skill_template.h"

namespace {

// The death action with its five values. The action machine's full death entry comes with the
// death action's own work; until then its death command takes the first four.
void StartDeathAction(SNpc& npc, int32_t v0, int32_t v1, int32_t v2, int32_t v3, int32_t v4)
{
    npc.GetAction().Die(v0, v1, v2, v3, v4);
}

// Characters that fight like players in turn combat: player characters and a few player-like
// templates.
bool IsCombatPlayerKind(const SNpc& npc)
{
    if (npc.GetType() == NPC_TYPE_PLAYER)
        return true;
    const int32_t t = npc.GetTemplateId();
    return t == 289 || t == 290 || t == 291 || t == 1 || t == 4 || t == 6;
}

// The relation between two characters as targeting sees it: between their owners where they
// have owners.
int32_t TargetRelation(const SNpc& a, const SNpc& b)
{
    const SNpcSet* set = SNpcSet::Instance();
    if (!set)
        return NPC_RELATION_NONE;
    // Pets and other owned characters are judged by their owner, and one without an owner stands
    // for itself.
    const SNpc* oa = a.GetOwner();
    const SNpc* ob = b.GetOwner();
    return set->GetRelation((oa ? oa : &a)->GetIndex(), (ob ? ob : &b)->GetIndex());
}

}  // namespace

void SNpc::CombatDamage(int32_t attackerIndex, int32_t lifeDamage, int32_t manaDamage, int32_t a, int32_t b, int32_t c,
                        int32_t d, int32_t hitIndex)
{
    SNpc* attacker = SGetLiveNpc(attackerIndex);
    if (!attacker)
        return;
    // An acting unit means a turn is being calculated: only the predicted life changes. Otherwise
    // the damage becomes a result that the attacker's combat effects hold.
    const bool acting = SSkillMgr::GetActingUnit() != nullptr;
    if (lifeDamage > 0 || manaDamage > 0) {
        if (!acting) {
            // The statuses return the amounts to use from here on, so they can reduce the damage
            // to nothing.
            lifeDamage = m_StatusList.OnBloodDmgIn(attackerIndex, lifeDamage, a, static_cast<uint32_t>(b));
            manaDamage = m_StatusList.OnManaDmgIn(attackerIndex, manaDamage, a, static_cast<uint32_t>(b));
        }
        m_AI.OnReciveDamage(attackerIndex, manaDamage, lifeDamage, 0);
    }
    // Scripts run above can remove either character.
    if (!IsValid() || !SGetLiveNpc(attackerIndex))
        return;
    // Tells whether this damage leaves less than 1 life. It is judged on the predicted life for
    // immediate damage and on the real life for damage tied to a hit.
    bool near = false;
    if (lifeDamage != 0) {
        if (acting) {
            // Predicted life 100 with damage 100 leaves 0 and is deadly. The test comes before
            // PreModLifeV, which changes the number it reads.
            near = static_cast<int64_t>(m_PrecalcLife) - lifeDamage < 1;
            PreModLifeV(-lifeDamage);
        } else {
            if (hitIndex == -1) {
                near = static_cast<int64_t>(m_PrecalcLife) - lifeDamage < 1;
                PreModLifeV(-lifeDamage);
            } else {
                // The predicted life is not touched for a hit with its own index.
                near = static_cast<int64_t>(m_Life) - lifeDamage < 1;
            }
            // A negative amount, which is healing, takes this path too; only exactly 0 skips it.
            SNpcCombatResultDesc result;
            result.m_HitIndex = hitIndex;
            result.m_TargetId = static_cast<uint32_t>(m_Id);
            result.m_Kind = a;
            result.m_Source = b;
            result.m_Code = c;
            // With the cast's skill the result waits for its hit frame.
            result.m_SkillId = d;
            result.m_Amount = lifeDamage;
            attacker->GetCombatEF().AddCombatResult(result);
        }
    }
    // A nonzero m_NoDeathCounter keeps the character from dying of this damage, though the damage
    // itself has already been handed on.
    if (!near || m_NoDeathCounter != 0 || !IsValid())
        return;
    // The death callbacks run once until m_CombatDead is cleared. They belong to predicted deaths,
    // so damage tied to a hit does not trigger them here.
    if (m_CombatDead == 0 && (hitIndex == -1 || acting)) {
        attacker->GetStatusList().OnDeathOut(m_PoolIndex);
        m_StatusList.OnDeathIn(attackerIndex);
        const SNpcUpperHooks& hooks = SGetNpcUpperHooks();
        if (m_CombatUnit && hooks.CombatDeathSeen)
            hooks.CombatDeathSeen(m_CombatUnit, this);
        SNpcTemplateQueryer q(m_TemplateId);
        if (q.IsValid() && q.GetInt(NPCTA_AITYPE) != 0)
            m_AI.OnDeath(attackerIndex);
        m_CombatDead = 1;
    }
    // A calculated turn stops at the prediction, and a character already in its death is not
    // killed again.
    if (acting || IsActDead())
        return;
    m_KillerId = static_cast<uint32_t>(attacker->GetId());
    m_KillKind = 0;
    if (attacker->IsCasting()) {
        const int32_t skillId = attacker->GetAction().GetCurCastSkillID();
        // Without a cast motion the skill knows no last hit; the hit this damage came with stands.
        if (SSkill* skill = attacker->GetSkillList().FindSkill(skillId)) {
            // The death is moved to the cast's last hit, so the character does not fall while
            // further blows are still to come.
            const int32_t last = skill->GetLastHitIdx(attackerIndex);
            if (last >= 0)
                hitIndex = last;
        }
    }
    // Without a cast by someone else there is no hit to wait for, so the death starts now.
    if (attacker == this || !attacker->IsCasting()) {
        StartDeathAction(*this, 0, 0, 0, 0, 0);
        return;
    }
    SNpcCombatEFHelper& ef = attacker->GetCombatEF();
    // Uses the slots of ApplyDeath: position in 0 to 2, facing in the upper half of 7. The
    // velocities stay unset, so no push is given here.
    SNpcCombatResultDesc kill;
    kill.m_HitIndex = hitIndex;
    kill.m_TargetId = static_cast<uint32_t>(m_Id);
    kill.m_Kind = 4;
    kill.m_SkillId = ef.GetCurSkill();
    kill.m_Values[0] = m_Pos.x;
    kill.m_Values[1] = m_Pos.y;
    kill.m_Values[2] = m_Pos.z;
    // Shifted as unsigned, because a facing of 32768 or more would run into the sign bit.
    kill.m_Values[7] = static_cast<int32_t>(static_cast<uint32_t>(m_Dir) << 16);
    ef.AddCombatResult(kill);
}

void SNpc::KillSelf(SNpc* killer) { DieBy(killer, 0, 0, 0, 0, 0); }

void SNpc::DieBy(SNpc* killer, int32_t v0, int32_t v1, int32_t v2, int32_t v3, int32_t v4)
{
    // m_KillerIndex is -1 except while a death is being started, so a second call from inside the
    // death action returns here instead of starting over.
    if (IsActDead() || m_KillerIndex != -1)
        return;
    // Without a killer the character counts as its own.
    m_KillerIndex = killer ? killer->GetIndex() : m_PoolIndex;
    StartDeathAction(*this, v0, v1, v2, v3, v4);
    // The guard is lifted only after the death action has started, and life is set to 0 last.
    m_KillerIndex = -1;
    SetLife(0);
}

void SNpc::OnDeath()
{
    INpcMapLink* link = SGetNpcMapLink();
    if (!link || !link->IsValidMap(m_MapIndex))
        return;
    if (m_Type == NPC_TYPE_PLAYER && m_PlayerIndex >= 0) {
        // The player handler may move the character to another map; the rest of the death then no
        // longer concerns it.
        const int32_t map = m_MapIndex;
        SGetNpcPlayerLink().OnPlayerDeath(m_PlayerIndex);
        if (m_MapIndex != map)
            return;
    }
    if (ChkFunctionType(0x100))
        link->OnBossDead(m_MapIndex, m_PoolIndex);
    SNpcTemplateQueryer q(m_TemplateId);
    const int32_t buff = q.IsValid() ? q.GetInt(NPCTA_BUFFID_ONDEATH) : 0;
    // The character gives the status to itself, so it is its own source.
    if (buff != 0)
        AddStatusTo(this, buff, 0, 0, -2, 0, 0);
    // Results this character still holds for its targets are flushed before its own life goes to
    // 0.
    m_CombatEF.Flush();
    if (m_Attr[NPC_CA_LIFEUPLIMIT].Get(COMPOUND_CURRENT) >= 0)
        SetLife(0);
    UpdateHeadInfo();
    ReleaseDrops();
    SNpc* me = SGetLocalPlayerNpc();
    // Reported only for a kill by the local player with a kill kind set. CombatDamage records kind
    // 0, so a death it recorded is not reported here.
    if (m_KillKind != 0 && me && static_cast<uint32_t>(me->GetId()) == m_KillerId && (GetSpecialFlags() & 0x1))
        SGetNpcPlayerLink().OnPlayerKill(m_PoolIndex);
    if (m_Type == NPC_TYPE_NORMAL || m_Type == NPC_TYPE_CREATURE || m_Type == NPC_TYPE_SCENEOBJ)
        m_Represent.ResetPickFlag(0);
    SNpcFigureQueryer fig(GetFigureId());
    // An invalid figure, a null name and an empty name all mean that no death effect is played.
    const char* deathEf = fig.IsValid() ? fig.GetStr(NPCFIG_DEATH_EF) : "";
    if (deathEf && deathEf[0])
        m_Represent.PlayEffectByName(deathEf, 1, nullptr, -1);
    m_ChangeFlags |= 0x2;
    // Only templates with this bit stop blocking the way when they die.
    if (q.IsValid() && (q.GetInt(NPCTA_BARRIER_AUTOFLAG) & 0x1))
        SetBarrier(false);
    const SNpcUpperHooks& hooks = SGetNpcUpperHooks();
    if (m_CombatUnit && hooks.CombatUnitDied)
        hooks.CombatUnitDied(m_CombatUnit, this);
}

void SNpc::ForceImeDead()
{
    if (IsPendingRemoval() || m_Type == NPC_TYPE_PLAYER || GetFigureId() == 0)
        return;
    // The model is rebuilt with figure 0 and nothing else happens: life stays as it is and no
    // death callback runs.
    m_Numeric[NPC_NUM_FIGUREID] = 0;
    CreateModel(1);
}

void SNpc::Reborn(int32_t appear)
{
    if (m_Type == NPC_TYPE_PLAYER)
        return;
    const int32_t limit = m_Attr[NPC_CA_LIFEUPLIMIT].Get(COMPOUND_CURRENT);
    // Real and predicted life are set together; a stale prediction would make the next damage look
    // deadly.
    m_Life = m_PrecalcLife = limit;
    m_Mana = 0;
    m_TickCount = 0;
    m_MoveTick = 0;
    // With the revive action the report is not made here; without it, it is made at once.
    if (appear != 0)
        m_Action.DoCmd(NPCDO_REVIVE, 0, 0, 0, 0);
    else
        ReportRevive();
}

void SNpc::ReportRevive()
{
    if (this == SGetLocalPlayerNpc())
        SRaiseNpcEvent("OnPlayerEvent", "Revive", this);
    m_ChangeFlags |= 0x2;
    m_AI.OnRevive();
}

uint32_t SNpc::AddStatusTo(SNpc* target, int32_t statusId, int32_t int0, int32_t int1, int32_t life, int32_t int2,
                           int32_t int3)
{
    if (!target)
        return 0;
    // This character is the giver and the target's list does the work. The order differs from the
    // parameters: life goes last.
    return target->GetStatusList().AddStatus(m_PoolIndex, statusId, 0, 0, int0, int1, nullptr, int2, int3, life);
}

void SNpc::ResetCombatState()
{
    if (IsCombatPlayerKind(*this))
        return;
    // Only characters from a spawn point are reset; the others keep what was appended to them.
    if (m_Numeric[NPC_NUM_SPAWNPOINT] >= 0) {
        SetBroadcastFlag(0x4, false);
        // The base parts stay, so the character returns to its plain values.
        for (SCompoundVar& v : m_Attr) {
            v.Set(COMPOUND_APPEND, 0);
            v.Set(COMPOUND_PERCENT, 0);
        }
        for (SCompoundVar& v : m_ExtraAttr) {
            v.Set(COMPOUND_APPEND, 0);
            v.Set(COMPOUND_PERCENT, 0);
        }
        SNpcTemplateQueryer q(m_TemplateId);
        // The loop above has just cleared this part, so the template's run speed must be put back
        // after it.
        m_Attr[NPC_CA_RUNSPEED].Set(COMPOUND_APPEND, q.IsValid() ? q.GetInt(NPCTA_RUNSPEED) : 0);
    }
    if (m_Type != NPC_TYPE_PLAYER && GetFigureId() != 0) {
        m_Numeric[NPC_NUM_FIGUREID] = 0;
        CreateModel(1);
    }
}

void SNpc::CombatModLifeV(int32_t value, SNpc* attacker, int32_t a, int32_t b, int32_t kind)
{
    if (!attacker)
        attacker = this;
    // During a calculation the dead take no further change.
    if (SSkillMgr::GetActingUnit() && IsDead())
        return;
    if (RefusedInCombatCalc("CombatModLifeV"))
        return;
    SDamagePreData record;
    record.SetLauncherIndex(attacker->GetIndex());
    record.SetTarget(SNpcHandle(m_Id, m_PoolIndex));
    // The record counts damage, so the sign turns: a value of -30 enters as 30 and healing enters
    // as a negative number. Kind 2 is kept apart from the other kinds.
    if (kind == 2)
        record.ModNoDmgV(-value);
    else
        record.ModV(kind, -value);
    // The attacker's statuses see the record first and the target's second, so the target's work
    // on what the attacker's left.
    attacker->GetStatusList().OnDotOut(m_PoolIndex, &record, a, static_cast<uint32_t>(b));
    // The scripts above can remove either character.
    if (!IsValid() || !attacker->IsValid())
        return;
    m_StatusList.OnDotIn(attacker->GetIndex(), &record, a, static_cast<uint32_t>(b));
    if (!IsValid() || !attacker->IsValid())
        return;
    const int32_t total = record.Calc();
    // In a calculated turn the total is only noted with the calculating character; CombatDamage is
    // not called.
    if (SSkillMgr::GetActingUnit()) {
        if (SNpc* calc = GetCombatCalcNpc())
            calc->GetAction().GetDamagePreList().NoteDamage(SNpcHandle(m_Id, m_PoolIndex), total);
        return;
    }
    // Hit index -1 marks damage that belongs to no hit, so the predicted life falls at once.
    CombatDamage(attacker->GetIndex(), total, 0, a, b, kind, 0, -1);
}

void SNpc::CombatModLifeP(int32_t percent, SNpc* attacker, int32_t a, int32_t b, int32_t kind)
{
    const int32_t limit = m_Attr[NPC_CA_LIFEUPLIMIT].Get(COMPOUND_CURRENT);
    if (percent == 0 || limit <= 0)
        return;
    // 64 bits are needed: a limit of 50000000 at 100 percent is 5 * 10^9 before the division. The
    // result truncates toward zero, so -1 percent of 250 is -2.
    int64_t v = static_cast<int64_t>(limit) * percent / 100;
    // The clamp is symmetric because CombatModLifeV negates the value, and -2147483648 has no
    // positive counterpart.
    if (v > 2147483647)
        v = 2147483647;
    if (v < -2147483647)
        v = -2147483647;
    CombatModLifeV(static_cast<int32_t>(v), attacker, a, b, kind);
}

void SNpc::CombatModManaV(int32_t value, SNpc* attacker, int32_t a, int32_t b)
{
    if (!attacker)
        attacker = this;
    if (SSkillMgr::GetActingUnit() && IsDead())
        return;
    if (RefusedInCombatCalc("CombatModManaV"))
        return;
    // The sign turns here as well: a loss of 20 arrives as -20 and is offered to the statuses as
    // 20. If they leave 0, nothing more happens.
    const int32_t mana = m_StatusList.OnManaDmgIn(attacker->GetIndex(), -value, a, static_cast<uint32_t>(b));
    if (mana != 0 && IsValid() && attacker->IsValid())
        CombatDamage(attacker->GetIndex(), 0, mana, a, b, 0, 0, -1);
}

void SNpc::ComModLife(int32_t kind, int32_t value)
{
    // Kind 1 is an amount and kind 2 a percentage of the life limit; other kinds do nothing. With
    // no attacker given, the character is its own source.
    if (kind == 1)
        CombatModLifeV(value, nullptr, 0, 1, 2);
    else if (kind == 2)
        CombatModLifeP(value, nullptr, 0, 1, 2);
}

bool SNpc::CanTakeSkillStatus(int32_t a, int32_t skillId)
{
    if ((static_cast<uint32_t>(m_Numeric[NPC_NUM_BROADCAST]) & 0x2) || !SGetSkillTemplateRow(skillId).IsValid())
        return false;
    return m_StatusList.OnSkillOut(a, skillId) != 0;
}

bool SNpc::IsTargetable(int32_t poolIndex, int32_t rules) const
{
    const SNpc* other = SGetLiveNpc(poolIndex);
    if (!other || other->GetMapIndex() != m_MapIndex || m_MapIndex < 0)
        return false;
    // Bit 0x2 on either side forbids targeting, and 0x2000 forbids it only on the one being
    // targeted.
    if ((static_cast<uint32_t>(m_Numeric[NPC_NUM_BROADCAST]) & 0x2) ||
        (static_cast<uint32_t>(other->GetNumeric(NPC_NUM_BROADCAST)) & 0x2002))
        return false;
    // Rule bit 0x20 lets the dead take part, on both sides.
    if (!(rules & 0x20) && (IsDead() || other->IsDead()))
        return false;
    if (other->GetDoing() == NPCDO_REVIVE)
        return false;
    const bool player = other->GetType() == NPC_TYPE_PLAYER;
    // Each relation has its own rule bits, split by player or not: rules of 0xA accept enemies of
    // both sorts but no friends and not the character itself.
    switch (TargetRelation(*this, *other)) {
    case NPC_RELATION_ENEMY:
        return (rules & (player ? 0x8 : 0x2)) != 0;
    case NPC_RELATION_FRIEND:
        return (rules & (player ? 0x10 : 0x4)) != 0;
    case NPC_RELATION_SELF:
        return (rules & 0x1) != 0;
    default:
        return false;
    }
}

SNpc* SNpc::SearchNearestNpc(int32_t relationMask, int32_t distance, int32_t ownedByMe, int32_t templateId)
{
    INpcMapLink* link = SGetNpcMapLink();
    const SNpcSet* set = SNpcSet::Instance();
    if (!link || !set || !link->IsValidMap(m_MapIndex))
        return nullptr;
    std::vector<int32_t> near;
    link->GetNearNpcs(m_MapIndex, m_Pos, distance, near);
    SNpc* best = nullptr;
    // The start value is just below 65536 squared, so nothing at that distance or beyond is
    // chosen.
    int64_t bestDist = 4294967295LL;
    for (int32_t index : near) {
        SNpc* other = SGetLiveNpc(index);
        if (!other || other->IsPendingRemoval())
            continue;
        if (templateId != 0 && other->GetTemplateId() != templateId)
            continue;
        // -1 accepts every owner, 1 only characters owned by this one, and any other value only
        // those it does not own.
        if (ownedByMe != -1 && (other->GetOwner() == this) != (ownedByMe == 1))
            continue;
        if (!(set->GetRelation(index, m_PoolIndex) & relationMask))
            continue;
        const int64_t d = DistanceSquareToIdx(index);
        // The comparison is strict, so of two equally near characters the first in the list wins.
        if (d < bestDist) {
            bestDist = d;
            best = other;
        }
    }
    return best;
}

int32_t SNpc::GetTabTargetKind() const
{
    const SNpc* me = SGetLocalPlayerNpc();
    if (!me || m_Type != NPC_TYPE_NORMAL || IsDead())
        return -1;
    const int64_t dx = static_cast<int64_t>(m_Pos.x) - me->GetPos().x;
    const int64_t dy = static_cast<int64_t>(m_Pos.y) - me->GetPos().y;
    // 9000000 is 3000 squared. Height is left out, so a character far above still counts.
    if (dx * dx + dy * dy > 9000000)
        return -1;
    // This function type is tested first, so it gives 1 even if the types for 0 are set as well.
    if (ChkFunctionType(0x100))
        return 1;
    return ChkFunctionType(0x200 | 0x1000) ? 0 : -1;
}

SNpc* SNpc::GetCombatCalcNpc()
{
    SCombatUnit* acting = SSkillMgr::GetActingUnit();
    const SNpcUpperHooks& hooks = SGetNpcUpperHooks();
    // Null outside a calculated turn, without the hook, or when the unit's character is no longer
    // valid, so callers must check it.
    SNpc* npc = acting && hooks.CombatUnitNpc ? hooks.CombatUnitNpc(acting) : nullptr;
    return npc && npc->IsValid() ? npc : nullptr;
}

int32_t SNpc::GetCombatMatrixPos() const
{
    const SNpcUpperHooks& hooks = SGetNpcUpperHooks();
    return m_CombatUnit && hooks.CombatUnitMatrixPos ? hooks.CombatUnitMatrixPos(m_CombatUnit) : -1;
}

void SNpc::EnterCombatUnit(SCombatUnit* unit)
{
    INpcMapLink* link = SGetNpcMapLink();
    // The place is saved before the character leaves its map. Without a valid map nothing is
    // saved, and the earlier saved values stay.
    if (link && link->IsValidMap(m_MapIndex)) {
        m_SavedMapTemplate = link->GetTemplateId(m_MapIndex);
        m_SavedMapIndex = m_MapIndex;
        m_SavedPos = m_Pos;
        link->RemoveNpc(m_MapIndex, m_PoolIndex);
    }
    // The side is saved in any case, because ClearCombatUnit puts it back whether or not there was
    // a map.
    m_SavedCombatSide = m_CombatSide;
    m_CombatUnit = unit;
    SetBroadcastFlag(0x4, true);
    m_Represent.EnableFade(0);
    m_InCombatUnit = 1;
}

void SNpc::ClearCombatUnit()
{
    INpcMapLink* link = SGetNpcMapLink();
    // A saved template above 0 marks a place to return to. It is cleared below, so a second call
    // does not put the character back again.
    if (link && m_SavedMapTemplate > 0 && m_SavedPos.x >= 0 && m_SavedPos.y >= 0 && m_SavedPos.z >= 0) {
        if (m_MapIndex >= 0)
            link->RemoveNpc(m_MapIndex, m_PoolIndex);
        // The character returns to the client's present map and not to the saved index. If there
        // is no such map, it stays off the map.
        const int32_t clientMap = link->GetClientMapIndex();
        if (clientMap >= 0)
            link->AddNpc(clientMap, m_PoolIndex, m_SavedPos);
        m_SavedMapTemplate = 0;
        m_SavedMapIndex = -1;
        m_SavedPos = SLogicVectorBase{-1, -1, -1};
    }
    m_CombatSide = m_SavedCombatSide;
    m_CombatUnit = nullptr;
    m_InCombatUnit = 0;
}
