// A character's side of fighting: damage from another character, death, revive and statuses
// given to others.
#include "client/logic/npc/npc.h"

#include "client/logic/npc/npc_figure.h"
#include "client/logic/npc/npc_map_link.h"
#include "client/logic/npc/npc_player_link.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/npc/npc_template.h"
#include "client/logic/player/skill.h"
#include "client/logic/player/skill_mgr.h"

namespace {

// The death action with its five values. The action machine's full death entry comes with the
// death action's own work; until then its death command takes the first four.
void StartDeathAction(SNpc& npc, int32_t v0, int32_t v1, int32_t v2, int32_t v3, int32_t /*v4*/)
{
    npc.GetAction().DoCmd(NPCDO_DEATH, v0, v1, v2, v3);
}

}  // namespace

void SNpc::CombatDamage(int32_t attackerIndex, int32_t lifeDamage, int32_t manaDamage, int32_t a, int32_t b, int32_t c,
                        int32_t d, int32_t hitIndex)
{
    (void)d;
    SNpc* attacker = SGetLiveNpc(attackerIndex);
    if (!attacker)
        return;
    const bool acting = SSkillMgr::GetActingUnit() != nullptr;
    if (lifeDamage > 0 || manaDamage > 0) {
        if (!acting) {
            lifeDamage = m_StatusList.OnBloodDmgIn(attackerIndex, lifeDamage, a, static_cast<uint32_t>(b));
            manaDamage = m_StatusList.OnManaDmgIn(attackerIndex, manaDamage, a, static_cast<uint32_t>(b));
        }
        m_AI.OnReciveDamage(attackerIndex, manaDamage, lifeDamage, 0);
    }
    // Scripts run above can remove either character.
    if (!IsValid() || !SGetLiveNpc(attackerIndex))
        return;
    bool near = false;
    if (lifeDamage != 0) {
        if (acting) {
            near = static_cast<int64_t>(m_PrecalcLife) - lifeDamage < 1;
            PreModLifeV(-lifeDamage);
        } else {
            if (hitIndex == -1) {
                near = static_cast<int64_t>(m_PrecalcLife) - lifeDamage < 1;
                PreModLifeV(-lifeDamage);
            } else {
                near = static_cast<int64_t>(m_Life) - lifeDamage < 1;
            }
            SNpcCombatResultDesc result;
            result.m_HitIndex = hitIndex;
            result.m_TargetId = static_cast<uint32_t>(m_Id);
            result.m_Kind = a;
            result.m_Source = b;
            result.m_Code = c;
            result.m_Amount = lifeDamage;
            attacker->GetCombatEF().AddCombatResult(result);
        }
    }
    if (!near || m_NoDeathCounter != 0 || !IsValid())
        return;
    if (m_CombatDead == 0 && (hitIndex == -1 || acting)) {
        attacker->GetStatusList().OnDeathOut(m_PoolIndex);
        m_StatusList.OnDeathIn(attackerIndex);
        // Event 24 of the other fighters of a combat unit comes with the turn combat.
        SNpcTemplateQueryer q(m_TemplateId);
        if (q.IsValid() && q.GetInt(NPCTA_AITYPE) != 0)
            m_AI.OnDeath(attackerIndex);
        m_CombatDead = 1;
    }
    if (acting || IsActDead())
        return;
    m_KillerId = static_cast<uint32_t>(attacker->GetId());
    m_KillKind = 0;
    if (attacker->IsCasting()) {
        const int32_t skillId = attacker->GetAction().GetCurCastSkillID();
        // Without a cast motion the skill knows no last hit; the hit this damage came with stands.
        if (SSkill* skill = attacker->GetSkillList().FindSkill(skillId)) {
            const int32_t last = skill->GetLastHitIdx(attackerIndex);
            if (last >= 0)
                hitIndex = last;
        }
    }
    if (attacker == this || !attacker->IsCasting()) {
        StartDeathAction(*this, 0, 0, 0, 0, 0);
        return;
    }
    SNpcCombatEFHelper& ef = attacker->GetCombatEF();
    SNpcCombatResultDesc kill;
    kill.m_HitIndex = hitIndex;
    kill.m_TargetId = static_cast<uint32_t>(m_Id);
    kill.m_Kind = 4;
    kill.m_SkillId = ef.GetCurSkill();
    kill.m_Values[0] = m_Pos.x;
    kill.m_Values[1] = m_Pos.y;
    kill.m_Values[2] = m_Pos.z;
    kill.m_Values[7] = static_cast<int32_t>(static_cast<uint32_t>(m_Dir) << 16);
    ef.AddCombatResult(kill);
}

void SNpc::KillSelf(SNpc* killer) { DieBy(killer, 0, 0, 0, 0, 0); }

void SNpc::DieBy(SNpc* killer, int32_t v0, int32_t v1, int32_t v2, int32_t v3, int32_t v4)
{
    if (IsActDead() || m_KillerIndex != -1)
        return;
    m_KillerIndex = killer ? killer->GetIndex() : m_PoolIndex;
    StartDeathAction(*this, v0, v1, v2, v3, v4);
    m_KillerIndex = -1;
    SetLife(0);
}

void SNpc::OnDeath()
{
    INpcMapLink* link = SGetNpcMapLink();
    if (!link || !link->IsValidMap(m_MapIndex))
        return;
    if (m_Type == NPC_TYPE_PLAYER && m_PlayerIndex >= 0) {
        const int32_t map = m_MapIndex;
        SGetNpcPlayerLink().OnPlayerDeath(m_PlayerIndex);
        if (m_MapIndex != map)
            return;
    }
    // Boss reports to the map come with the map's boss display.
    SNpcTemplateQueryer q(m_TemplateId);
    const int32_t buff = q.IsValid() ? q.GetInt(NPCTA_BUFFID_ONDEATH) : 0;
    if (buff != 0)
        AddStatusTo(this, buff, 0, 0, -2, 0, 0);
    m_CombatEF.Flush();
    if (m_Attr[NPC_CA_LIFEUPLIMIT].Get(COMPOUND_CURRENT) >= 0)
        SetLife(0);
    UpdateHeadInfo();
    ReleaseDrops();
    SNpc* me = SGetLocalPlayerNpc();
    if (m_KillKind != 0 && me && static_cast<uint32_t>(me->GetId()) == m_KillerId && (GetSpecialFlags() & 0x1))
        SGetNpcPlayerLink().OnPlayerKill(m_PoolIndex);
    if (m_Type == NPC_TYPE_NORMAL || m_Type == NPC_TYPE_CREATURE || m_Type == NPC_TYPE_SCENEOBJ)
        m_Represent.ResetPickFlag(0);
    SNpcFigureQueryer fig(GetFigureId());
    const char* deathEf = fig.IsValid() ? fig.GetStr(NPCFIG_DEATH_EF) : "";
    if (deathEf && deathEf[0])
        m_Represent.PlayEffectByName(deathEf, 1, nullptr, -1);
    m_ChangeFlags |= 0x2;
    if (q.IsValid() && (q.GetInt(NPCTA_BARRIER_AUTOFLAG) & 0x1))
        SetBarrier(false);
    // The combat unit hears of the death with the turn combat.
}

void SNpc::ForceImeDead()
{
    if (IsPendingRemoval() || m_Type == NPC_TYPE_PLAYER || GetFigureId() == 0)
        return;
    m_Numeric[NPC_NUM_FIGUREID] = 0;
    CreateModel(1);
}

void SNpc::Reborn(int32_t appear)
{
    if (m_Type == NPC_TYPE_PLAYER)
        return;
    const int32_t limit = m_Attr[NPC_CA_LIFEUPLIMIT].Get(COMPOUND_CURRENT);
    m_Life = m_PrecalcLife = limit;
    m_Mana = 0;
    m_TickCount = 0;
    m_MoveTick = 0;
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
    return target->GetStatusList().AddStatus(m_PoolIndex, statusId, 0, 0, int0, int1, nullptr, int2, int3, life);
}
