// The cast operations the scripts and the skill code call on a character, client-only casts of
// cut-scenes, reward effects after a fight, the cast aim and special actions.
#include <cstdint>

#include "client/core/client_graphic.h"
#include "client/core/engine_wrappers.h"
#include "client/core/logic_cfg.h"
#include "client/core/tab_config.h"
#include "client/logic/npc/creature_mgr.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_ai_geo.h"
#include "client/logic/npc/npc_cfg.h"
#include "client/logic/npc/npc_motion.h"
#include "client/logic/npc/npc_res.h"
#include "client/logic/npc/npc_upper_hooks.h"
#include "client/logic/player/def_player_rwder.h"
#include "client/logic/player/skill.h"
#include "client/logic/player/skill_template.h"
#include "script/script_call.h"

namespace {

// The column of "ResourceCfg" that names a resource's reward effect.
constexpr int32_t kResourceEffectColumn = 4;
// The creature table column that marks a crown creature.
constexpr int32_t kCreatureUseTypeColumn = 10;

// The descriptive skill: the template's own level, usable, no owner.
bool InitDescSkill(SSkill& skill, int32_t skillId)
{
    if (!SGetSkillTemplateRow(skillId).IsValid())
        return false;
    skill.Init(skillId, SKILL_STATE_USABLE);
    return true;
}

// A target-style cast's third argument: yaw in the upper half.
int32_t PackYaw(int32_t yaw) { return static_cast<int32_t>(static_cast<uint32_t>(yaw) << 16); }

// A reward list's entry count, at most the record's room.
int32_t RewardCount(uint8_t count)
{
    // The count comes with the record, so it is cut to the array size here; the loops in
    // PlayRewardEffects index the entry arrays by it and would otherwise run past their end.
    const int32_t room = SDefPlayerRwder::MAX_ENTRIES;
    return count < room ? count : room;
}

}  // namespace

// Takes the skill from the character's list, or adds it there at level 2 when its template row has
// SKILLT_SAVE at 0. A skill added this way stays in the list even if the target then fails to
// resolve. A null target travels as index -1.
bool SNpc::DoCastSkill(int32_t skillId, SNpc* target)
{
    SSkill* skill = m_SkillList.FindSkill(skillId);
    if (!skill) {
        const STabConfigQueryer row = SGetSkillTemplateRow(skillId);
        if (!row.IsValid() || row.GetInt(SKILLT_SAVE) != 0 || !m_SkillList.AddSkill(skillId, SKILL_STATE_USABLE, 2))
            return false;
        skill = m_SkillList.FindSkill(skillId);
        if (!skill)
            return false;
    }
    int32_t x = 0, y = 0, z = 0, extra = 0;
    if (skill->ResolveCastTarget(m_PoolIndex, target ? target->GetIndex() : -1, nullptr, x, y, z, extra) != 0)
        return false;
    // The target is stored before StartCast, and a cast without one writes -1, so the target of an
    // earlier cast is not left behind.
    SetCastTarget(target ? target->GetIndex() : -1);
    return m_Action.StartCast(skillId, x, y, z);
}

// Tests a cast without adding anything to the list, unlike DoCastSkill: a skill the character
// lacks is checked through a temporary one. Code 0 means allowed, and the current action must also
// be interruptible.
bool SNpc::CanCast(int32_t skillId, SNpc* target)
{
    SSkill desc;
    SSkill* own = m_SkillList.FindSkill(skillId);
    SSkill* skill = own;
    if (!skill && InitDescSkill(desc, skillId))
        skill = &desc;
    if (!skill)
        return false;
    int32_t x = 0, y = 0, z = 0, extra = 0;
    if (skill->ResolveCastTarget(m_PoolIndex, target ? target->GetIndex() : -1, nullptr, x, y, z, extra) != 0)
        return false;
    const int32_t code = own ? m_SkillList.CanCastSkill(skillId, x, y, z, 0, nullptr, nullptr)
                             : skill->CanCast(m_PoolIndex, x, y, z, 0, nullptr);
    return code == 0 && m_Action.CanInterrupt();
}

void SNpc::ContiCastSkill(int32_t skillId)
{
    if (IsCasting())
        m_Action.ContiCast(skillId);
    else
        DoCastSkill(skillId, nullptr);
}

// Runs the skill's OnCast directly instead of going through m_Action.StartCast, on a temporary
// skill at level 2, so the character need not have it in its list. Ids outside 1 to 4000 and
// targets that do not resolve end it silently.
void SNpc::ImeCastSkillTo(int32_t skillId, SNpc* target)
{
    if (skillId < 1 || skillId > 4000 || !SGetSkillTemplateRow(skillId).IsValid())
        return;
    SSkill skill;
    skill.Init(skillId, SKILL_STATE_USABLE);
    skill.SetLevel(2);
    int32_t x = 0, y = 0, z = 0, extra = 0;
    if (skill.ResolveCastTarget(m_PoolIndex, target ? target->GetIndex() : -1, nullptr, x, y, z, extra) != 0)
        return;
    SetCastTarget(target ? target->GetIndex() : -1);
    skill.OnCast(m_PoolIndex, x, y, z, extra);
    m_AI.ClearLastAtkHit();
}

// -2 in the place of x marks a cast by direction, which then sits in the place of y. No template
// or target is checked here before the cast starts.
void SNpc::ClientCastSkill(int32_t skillId) { m_Action.StartCast(skillId, -2, m_Dir, 0); }

void SNpc::ClientCastSkillToNpc(SNpc* target, int32_t skillId, int32_t effect)
{
    if (!target || !SGetSkillTemplateRow(skillId).IsValid())
        return;
    SSkill desc;
    SSkill* skill = m_SkillList.FindSkill(skillId);
    if (!skill && InitDescSkill(desc, skillId))
        skill = &desc;
    if (!skill)
        return;
    const int32_t toward = SNpcAIGeo::DirTo(m_Pos, target->GetPos());
    // The three position arguments change meaning with the skill's style: -1, target index and
    // packed yaw for a target style, -2 and direction for a self style, and plain coordinates
    // otherwise. A yaw of 0x4000 is packed as 0x40000000.
    if (skill->IsTargetStyle()) {
        if (!m_SkillList.FindSkill(skillId))
            m_SkillList.AddSkill(skillId, SKILL_STATE_USABLE, 2);
        ForceStand();
        m_Action.StartCast(skillId, -1, target->GetIndex(), PackYaw(toward));
    } else if (skill->IsSelfStyle()) {
        m_Action.StartCast(skillId, -2, toward, 0);
    } else {
        const SLogicVectorBase& at = target->GetPos();
        m_Action.StartCast(skillId, at.x, at.y, at.z);
    }
    // SimulateSkillHits works on the combat helper's current group, so it comes after the cast.
    // With a spread of 100 each hit's amount is -(effect + SLogicRand(50)).
    if (IsValid() && target->IsValid())
        m_CombatEF.SimulateSkillHits(effect, 100, target->GetId());
}

void SNpc::ClientCastSkillToMovieRole(const char* roleName, int32_t skillId, int32_t effect)
{
    const SNpcUpperHooks& hooks = SGetNpcUpperHooks();
    SNpc* role = hooks.FindMovieNpcRole && roleName ? hooks.FindMovieNpcRole(roleName) : nullptr;
    if (role)
        ClientCastSkillToNpc(role, skillId, effect);
}

void SNpc::ClientHurtByMovieRole(const char* roleName, int32_t skillId)
{
    const SNpcUpperHooks& hooks = SGetNpcUpperHooks();
    SNpc* role = hooks.FindMovieNpcRole && roleName ? hooks.FindMovieNpcRole(roleName) : nullptr;
    if (!role || !SGetSkillTemplateRow(skillId).IsValid())
        return;
    m_Action.Hurt(0, 1, -1, -1, -1, 0, 0, 102, 0);
}

// Plays an effect on this character and returns 1, or 0 when the resource table or the effect's
// entry is missing. The target only supplies a node, -1 without one. An attached effect is cast by
// id; a loose one is played by resource name at half the body height.
int32_t SNpc::CastEF(int32_t effectId, int32_t /*kind*/, SNpc* target, int32_t attached)
{
    const SNpcResSet* res = SGetNpcResTable();
    const SNpcBodyEF* ef = res ? res->GetBodyEF(effectId) : nullptr;
    if (!ef)
        return 0;
    const int32_t node = target ? target->GetRepresent().GetNodeId() : -1;
    if (attached) {
        m_Represent.ClientCastEF(effectId, node);
        return 1;
    }
    const SLogicVectorBase offset{-1, -1, GetH() / 2};
    m_Represent.PlayEffectByName(ef->m_ResName, 0, &offset, node);
    return 1;
}

void SNpc::PlayRewardEffects(const SDefPlayerRwder& result, SNpc* target)
{
    const STabConfigHelper* resources = SGetCfgAs<STabConfigHelper>("ResourceCfg");
    const int32_t resourceCount = RewardCount(result.m_ResourceCount);
    for (int32_t i = 0; resources && i < resourceCount; ++i) {
        // Resource ids count from 1 and table rows from 0, so id 3 reads row 2. An effect id
        // without an entry makes CastEF return 0 and the loop goes on.
        const int32_t effect = resources->GetInt(result.m_Resources[i].m_Id - 1, kResourceEffectColumn);
        CastEF(effect, 0, target, 0);
    }
    const int32_t creatureCount = RewardCount(result.m_CreatureCount);
    for (int32_t i = 0; i < creatureCount; ++i) {
        SCreatureTemplateQueryer q(static_cast<int32_t>(result.m_Creatures[i].CreatureTmpId));
        if (!q.IsValid())
            continue;
        const bool crown = q.GetInt(kCreatureUseTypeColumn) == 1;
        CastEF(SGetNpcComVar(crown ? NPCCFG_CROWN_EFFECT_ID : NPCCFG_MATERIAL_EFFECT_ID), 0, target, 0);
    }
}

// Characters other than the local player aim level along their own facing. The local player needs
// screen aiming to be on; otherwise the result is false and the three outputs are left unwritten.
bool SNpc::GetCastAim(int32_t skillId, int32_t& direction, int32_t& pitch, int32_t& yaw) const
{
    if (this != SGetLocalPlayerNpc()) {
        direction = m_Dir;
        pitch = 0;
        yaw = m_Dir;
        return true;
    }
    const SNpcUpperHooks& hooks = SGetNpcUpperHooks();
    if (!hooks.IsScreenAiming || !hooks.IsScreenAiming())
        return false;
    int32_t camYaw = 0, camPitch = 0, camRoll = 0;
    SGetCameraRotation(camYaw, camPitch, camRoll);
    const STabConfigQueryer row = SGetSkillTemplateRow(skillId);
    if (row.IsValid() && (row.GetInt(SKILLT_SPECIAL_FLAG) & 0x4)) {
        // Aimed at the screen point: the camera's direction, straight ahead.
        yaw = camYaw;
        direction = 0;
        pitch = 65535;
        return true;
    }
    direction = camYaw;
    // The camera's pitch is turned round within 16 bits: 1000 becomes 64535.
    pitch = 65535 - camPitch;
    yaw = direction;
    return true;
}

void SNpc::ClientCombatBlood(int32_t value)
{
    SCallScriptNames(SGetClientScriptEnv(), SScriptFuncPath("OnRepresentEvent", "OnCombatInfo"), false, nullptr, 0,
                     SSCRIPTOBJARG{this, "SNpc"}, 0, 0, value);
}

SNpc* SNpc::GetActionTargetNpc() const
{
    return m_Action.GetCastTargetNpc();
}

// The parameters moveFlags and facing swap places in the call to SpecialAct, so keep the two
// orders apart when changing either. A kind above 2 or a motion the figure lacks leaves the
// current action untouched; force makes a living character stand first.
void SNpc::StartSpecial(int32_t actionId, int32_t kind, int32_t unused, int32_t repeat, int32_t force,
                        int32_t moveFlags, int32_t facing, int32_t interruptible, int32_t flagByte)
{
    const SNpcMotionSet* motions = SGetNpcMotionTable();
    if (kind > 2 || !motions || !motions->GetMotion(GetFigureId(), actionId))
        return;
    if (force && !IsDead())
        ForceStand();
    m_Action.SpecialAct(actionId, kind, unused, repeat, facing, moveFlags, interruptible, 100, flagByte);
}

void SNpc::StartSpecialToNpc(SNpc* target, int32_t actionId, int32_t kind, int32_t unused, int32_t repeat,
                             int32_t force, int32_t moveFlags, int32_t interruptible, int32_t flagByte)
{
    if (!target)
        return;
    StartSpecial(actionId, kind, unused, repeat, force, moveFlags, SNpcAIGeo::DirTo(m_Pos, target->GetPos()) & 0xFFFF,
                 interruptible, flagByte);
}

void SNpc::EndSpecial()
{
    if (GetDoing() != NPCDO_SPECIALACTION)
        return;
    if (m_Action.CanInterrupt()) {
        ForceStand();
        return;
    }
    // An action that cannot be interrupted is brought to its end instead: its loop is switched off
    // and the motion jumps to the last frame, 29 of 30. The first command parameter holds the
    // motion id, and a motion without frames uses frame 0 rather than -1.
    const int32_t motion = m_Action.GetCurCmd().m_Param[0];
    const SNpcMotionSet* motions = SGetNpcMotionTable();
    const SNpcMotion* m = motions ? motions->GetMotion(GetFigureId(), motion) : nullptr;
    if (m) {
        m_Represent.SetAniLoop(motion, false);
        m_Represent.JumpMotionTo(motion, m->m_FrameCount > 0 ? m->m_FrameCount - 1 : 0);
    }
}
