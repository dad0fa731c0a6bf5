// The character object: life cycle, template, identity queries and links.
#include "client/logic/npc/npc.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "client/core/client_cfg_data.h"
#include "client/core/client_graphic.h"
#include "client/core/user_func_mgr.h"
#include "client/core/logic_world.h"
#include "client/core/tab_config.h"
#include "client/logic/npc/npc_cfg.h"
#include "client/logic/npc/npc_ctrl_notice.h"
#include "client/logic/npc/npc_figure.h"
#include "client/logic/npc/npc_map_link.h"
#include "client/logic/npc/npc_motion.h"
#include "client/logic/npc/npc_player_link.h"
#include "client/logic/npc/npc_pools.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/npc/npc_template.h"
#include "client/logic/npc/npc_upper_hooks.h"
#include "client/logic/player/skill_mgr.h"
#include "client/core/client_log.h"
#include "system/time.h"
#include "script/script_call.h"

namespace {

// Cuts the text to N - 1 bytes and always terminates it: with N of 32, a text of 40 bytes keeps
// its first 31. A null source gives an empty text.
template <size_t N>
void CopyText(char (&dst)[N], const char* src)
{
    if (!src)
        src = "";
    size_t n = std::strlen(src);
    if (n > N - 1)
        n = N - 1;
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

constexpr int32_t kBroadcastInit = 0x190;
constexpr int32_t kBroadcastFight = 0x4;
constexpr int32_t kBroadcastBarrier = 0x8;
// The cast effect of a player character's level up.
constexpr int32_t kLevelUpEffect = 23;
constexpr int32_t kBroadcastNoTab = 0x2000;
constexpr int32_t kSpecialNoTab = 0x200000;
// Exclusive bound: SetTemplate takes levels 0 to 255.
constexpr int32_t kMaxLevel = 256;

SNpcSet* NpcSet() { return SNpcSet::Instance(); }

}  // namespace

// Gives the slot whether or not a character lives in it, which SNpcAttrModifier::Bind needs while
// Init is still running. Null without a pool or for an index outside the slot count.
SNpc* SGetNpcSlot(int32_t poolIndex)
{
    SMtFLArray<SNpc>* pool = SGetNpcPool();
    if (!pool || poolIndex < 0 || poolIndex >= SGetNpcSlotCount())
        return nullptr;
    return pool->Get(poolIndex);
}

// The usual way from a pool index to a character. An empty slot or an index such as -1 gives null,
// so callers need no range check. The index alone does not show that the slot has passed to
// another character; code that cares compares the id as well, as SNpcHandle::IsOnMap does.
SNpc* SGetLiveNpc(int32_t poolIndex)
{
    SNpc* npc = SGetNpcSlot(poolIndex);
    return npc && npc->IsValid() ? npc : nullptr;
}

namespace {
bool g_NpcDebugOut = false;
std::string g_NpcDebugPrefix;
}  // namespace

void SSetNpcDebugOut(bool enabled) { g_NpcDebugOut = enabled; }
bool SIsNpcDebugOut() { return g_NpcDebugOut; }

void SSetNpcDebugPrefix(const char* prefix)
{
    g_NpcDebugPrefix = prefix ? prefix : "";
    // Trailing line ends and spaces would break or pad the log line. A prefix made of nothing else
    // ends up empty, and SNpcDebugOut then leaves out the separator.
    while (!g_NpcDebugPrefix.empty() &&
           (g_NpcDebugPrefix.back() == '\n' || g_NpcDebugPrefix.back() == '\r' || g_NpcDebugPrefix.back() == ' '))
        g_NpcDebugPrefix.pop_back();
}

void SNpcDebugOut(const char* text)
{
    if (!g_NpcDebugOut || !text)
        return;
    std::string line = "NpcDebug: ";
    if (!g_NpcDebugPrefix.empty())
        line += g_NpcDebugPrefix + " | ";
    line += text;
    // The text is passed as an argument to a fixed format, so a percent sign in it is printed as
    // it stands.
    SClientLog(kLogNpc, "%s", line.c_str());
}

// Null until the reserved slot holds a live client player. Tests of the form this ==
// SGetLocalPlayerNpc() are then false for every character, so no player events go out.
SNpc* SGetLocalPlayerNpc()
{
    SNpc* npc = SGetLiveNpc(SGetReservedNpcIndex());
    return npc && npc->IsClientPlayer() ? npc : nullptr;
}

bool SIsPlayerLikeTemplate(int32_t t) { return t == 289 || t == 290 || t == 291 || t == 1 || t == 4 || t == 6; }

bool SIsPartnerTemplate(int32_t t) { return t == 471 || t == 472 || t == 473; }

// Type or template is enough: a character whose type is not player still counts when its template
// is on the player-like list.
bool SNpc::IsGamerType() const { return m_Type == NPC_TYPE_PLAYER || SIsPlayerLikeTemplate(m_TemplateId); }

bool SNpc::IsCombatPlayer() const { return IsGamerType() || SIsPartnerTemplate(m_TemplateId); }

bool SNpc::IsPlayerFlagSet() const
{
    return m_Type == NPC_TYPE_PLAYER && SGetNpcPlayerLink().IsPlayerFlagSet(m_PlayerIndex);
}

// Calls one script function with the character as its sole argument. Events that carry more, such
// as TargetChged or Turn, build an SScriptCallHelper themselves.
void SRaiseNpcEvent(const char* table, const char* function, SNpc* npc)
{
    SCallScriptNames(SGetClientScriptEnv(), SScriptFuncPath(table, function), false, nullptr, 0,
                     SSCRIPTOBJARG{npc, "SNpc"});
}

// ---- attribute modifier ----

void SNpcAttrModifier::Bind(int32_t poolIndex) { m_pNpc = SGetNpcSlot(poolIndex); }

void SNpcAttrModifier::Apply(int32_t type, int32_t value)
{
    if (!m_pNpc || type < 1 || type > APPEND_ATTR_NUM)
        return;
    // Types start at 1 and come in pairs, odd for the append part and even for the percent part of
    // one attribute. Types 1 and 2 both give attribute 0; type 7 gives (7 - 1) / 2 = 3 with the
    // append part, type 8 the same attribute with the percent part.
    const int32_t attr = (type - 1) / 2;
    const int32_t component = (type % 2) ? COMPOUND_APPEND : COMPOUND_PERCENT;
    // Life limit, attack, defence and explode have their own methods, which refuse changes during
    // combat calculation. The default case goes straight to ModCompoundAttr, which makes no such
    // check.
    switch (attr) {
    case NPC_CA_LIFEUPLIMIT:
        m_pNpc->ModLifeUpLimit(component, value);
        break;
    case NPC_CA_ATTACK_BEGIN:
    case NPC_CA_ATTACK_END:
        m_pNpc->ModDotDamage(attr - NPC_CA_ATTACK_BEGIN, component, value);
        break;
    case NPC_CA_DEFENSE_BEGIN:
    case NPC_CA_DEFENSE_END:
        m_pNpc->ModDotDefense(attr - NPC_CA_DEFENSE_BEGIN, component, value);
        break;
    case NPC_CA_EXPLODE:
        m_pNpc->ModExplode(component, value);
        break;
    default:
        m_pNpc->ModCompoundAttr(attr, component, value);
        break;
    }
}

// ---- life cycle ----

SNpc::SNpc() = default;

SNpc::~SNpc() = default;

// Sets the start state field by field, so a slot can be taken again after Uninit without a new
// construction. The character is not on a map afterwards: map and region are -1, and so is each
// coordinate, which UpdatePos treats as no place to show.
int32_t SNpc::Init(int32_t poolIndex, int32_t id)
{
    m_PendingRemoval = 0;
    m_Type = NPC_TYPE_NORMAL;
    m_PoolIndex = poolIndex;
    m_PlayerIndex = -1;
    m_Id = id;
    m_Name[0] = 0;
    m_KillerIndex = -1;
    m_AppendName[0] = 0;
    m_Sex = 0;
    m_TickCount = 0;
    m_MoveTick = 0;
    m_TemplateId = 0;
    m_Desc[0] = 0;
    std::memset(m_ValueSlots, 0, sizeof m_ValueSlots);
    std::memset(m_UnValueSlots, 0, sizeof m_UnValueSlots);
    m_TrapId = 0;
    m_CombatUseMark = 0;
    m_FightSoulId = 0;
    m_Owner.Clear();
    m_CombatCamp = 0;
    m_MapIndex = -1;
    m_RegionIndex = -1;
    m_BodyRegistered = 0;
    m_Collide = SNpcCollideRecord();
    m_SpawnPos = SLogicVectorBase{-1, -1, -1};
    m_PosChanged = 1;
    m_Pos = SLogicVectorBase{-1, -1, -1};
    m_Dir = 0;
    m_WantedDir = 0;
    m_Profession = 0;
    m_Level = 1;
    // Both lives match the life limit, whose base is set to 100 further down; keep the three
    // numbers equal.
    m_Life = 100;
    m_PrecalcLife = 100;
    m_Mana = 100;
    m_CombatSide = 0;
    m_CombatDead = 0;
    std::memset(m_Numeric, 0, sizeof m_Numeric);
    m_Numeric[NPC_NUM_BROADCAST] = kBroadcastInit;
    m_Numeric[NPC_NUM_ACTSPEED] = 100;
    m_Numeric[NPC_NUM_SPAWNPOINT] = -1;
    // The attributes are reset before the bases below are written, or those bases would be lost.
    for (SCompoundVar& a : m_Attr)
        a = SCompoundVar();
    for (SCompoundVar& a : m_ExtraAttr)
        a = SCompoundVar();
    m_Attr[NPC_CA_LIFEUPLIMIT].Set(COMPOUND_BASE, 100);
    m_Attr[NPC_CA_RUNSPEED].Set(COMPOUND_BASE, 100);
    m_Attr[NPC_CA_WALKSPEED].Set(COMPOUND_BASE, 100);
    m_Attr[NPC_CA_ATTACKSPEED].Set(COMPOUND_BASE, 0);
    std::memset(m_FigureParts, 0, sizeof m_FigureParts);
    std::memset(m_Titles, 0, sizeof m_Titles);
    m_RelaxInterval[0] = m_RelaxInterval[1] = SGetNpcComVar(NPCCFG_RELAX_INTERVAL);
    // Bind looks up and keeps a pointer to this slot, while the parts below are given the pool
    // index. Uninit undoes the binding.
    m_AttrModifier.Bind(poolIndex);
    m_SkillList.Clear();
    m_SkillList.Init(poolIndex);
    m_CombatEF.Init(poolIndex);
    m_StatusList.Clear();
    m_StatusList.Init(poolIndex);
    m_AI.Init(poolIndex);
    m_Action.Init(poolIndex);
    m_KillExp = 0;
    m_NoDeathCounter = 0;
    m_TurnTime = 0;
    m_Turned = 0;
    m_Pitch = 0;
    m_TargetIndex = -1;
    m_TargetId = 0;
    m_IdAtInit = static_cast<uint32_t>(id);
    // -1 means not looked up yet; GetPosCheck asks the map on first use and keeps the answer.
    m_GroundState = -1;
    m_SpawnGroup[0] = 0;
    m_MasterName[0] = 0;
    m_AttrChanged = 0;
    m_TaskVersion = -1;
    m_PlayerId = 0;
    m_DesyncStart = 0;
    m_KillerId = 0;
    m_KillKind = 0;
    m_ServerMarker.m_Pos = SLogicVectorBase{-1, -1, -1};
    m_LocalMarker.m_Pos = SLogicVectorBase{-1, -1, -1};
    m_PendingDrops.clear();
    m_ManaPercent = 100;
    m_CollideMask = -1;
    m_TeamValues[0] = m_TeamValues[1] = -1;
    m_SyncFlags = 0;
    m_ChangeFlags = 0;
    m_LastLifeChange = 0;
    m_HeadInfoFlags = 0;
    m_MovieControlled = 0;
    m_InCombatUnit = 0;
    m_CombatUnitId = -1;
    m_TaskFlags = 0;
    m_LastInfoKind = 0;
    // While this is set, SetCompoundAttr and SetExtraCompound raise a negative current value to 0.
    m_ClampAttr = 1;
    m_HeadState[0] = m_HeadState[1] = m_HeadState[2] = 1;
    m_HeadState[3] = 0;
    m_CoupleName[0] = 0;
    return 1;
}

// Works out one attribute's base for the current level and the given grade. Without a curve, or
// with a first value of 0 or less, the base becomes 0 rather than keeping what it had. A negative
// attr sends the result to m_KillExp instead of an attribute.
void SNpc::ApplyLevelCurve(int32_t column, int32_t grade, int32_t attr)
{
    SNpcTemplateQueryer q(m_TemplateId);
    int32_t c[4];
    int32_t value = 0;
    if (q.GetCurve(column, grade, c) && c[0] > 0)
        value = SCalcQuadCurve(m_Level, c[0], c[1], c[2], c[3]);
    if (attr < 0)
        m_KillExp = value;
    else
        m_Attr[attr].Set(COMPOUND_BASE, value);
}

int32_t SNpc::SetTemplate(int32_t templateId, int32_t level, int32_t grade, int32_t createModel, int32_t modelFlag)
{
    // The unsigned comparison refuses negative levels as well, since -1 turns into 4294967295. A
    // refusal here or for an unknown template leaves the character as it was.
    if (static_cast<uint32_t>(level) >= static_cast<uint32_t>(kMaxLevel))
        return 0;
    SNpcTemplateQueryer q(templateId);
    if (!q.IsValid())
        return 0;
    // Level and template id must be in place before the curves, because ApplyLevelCurve reads both
    // from the members.
    m_Level = level;
    m_TemplateId = templateId;
    CopyText(m_Name, q.GetStr(NPCTA_NAME));
    m_Type = q.GetInt(NPCTA_TYPE);
    m_AI.SetTypeFromTemplate(q.GetInt(NPCTA_AITYPE));
    m_AI.SetTemplate(templateId);
    // These bits go straight into the array and not through SetBroadcastFlag, so OnNumericChanged
    // does not register a body or call scripts for a character that is still being set up.
    if (q.GetInt(NPCTA_BARRIER) != 0 || m_Type == NPC_TYPE_PLAYER)
        m_Numeric[NPC_NUM_BROADCAST] |= kBroadcastBarrier;
    if (q.GetInt(NPCTA_SPECIAL_FLAG) & kSpecialNoTab)
        m_Numeric[NPC_NUM_BROADCAST] |= kBroadcastNoTab;
    m_Attr[NPC_CA_RUNSPEED].Set(COMPOUND_APPEND, q.GetInt(NPCTA_RUNSPEED));
    m_Attr[NPC_CA_ATTACKSPEED].Set(COMPOUND_BASE, q.GetInt(NPCTA_ATTACKSPEED));
    // Player characters take nothing from the curves. Others at level 0 skip the main block and
    // keep the bases they had, such as the life limit of 100 from Init, but still get the two
    // curves after it.
    if (m_Type != NPC_TYPE_PLAYER) {
        if (level != 0) {
            ApplyLevelCurve(NPCTA_LIFE, grade, NPC_CA_LIFEUPLIMIT);
            ApplyLevelCurve(NPCTA_DOT_DAMAGE, grade, NPC_CA_ATTACK_BEGIN);
            ApplyLevelCurve(NPCTA_DOT_DAMAGE + NPCTA_CURVE_COLUMNS, grade, NPC_CA_ATTACK_END);
            ApplyLevelCurve(NPCTA_DOT_DEFENSE, grade, NPC_CA_DEFENSE_BEGIN);
            ApplyLevelCurve(NPCTA_DOT_DEFENSE + NPCTA_CURVE_COLUMNS, grade, NPC_CA_DEFENSE_END);
            ApplyLevelCurve(NPCTA_EXPLODE, grade, NPC_CA_EXPLODE);
            ApplyLevelCurve(NPCTA_EXPLODERIST, grade, NPC_CA_EXPLODERESIST);
            ApplyLevelCurve(NPCTA_BREAK, grade, NPC_CA_BREAK);
            ApplyLevelCurve(NPCTA_BREAKRIST, grade, NPC_CA_BREAK_RST);
            ApplyLevelCurve(NPCTA_MINISTUN, grade, NPC_CA_MINISTUN);
            ApplyLevelCurve(NPCTA_MINISTUNRESIST, grade, NPC_CA_MINISTUNRESIST);
            ApplyLevelCurve(NPCTA_KILLEXP, grade, -1);
        }
        ApplyLevelCurve(NPCTA_IGNORE_RESIST, grade, NPC_CA_IGNORE_RESIST);
        ApplyLevelCurve(NPCTA_DEC_DMG, grade, NPC_CA_DEC_DMG);
        // Read after the curves, so the character starts with full life for its level, shown and
        // predicted alike.
        m_Life = m_Attr[NPC_CA_LIFEUPLIMIT].Get(COMPOUND_BASE);
        m_PrecalcLife = m_Life;
    } else {
        // Template ids go in pairs, one pair to a profession, the even id having sex 1: ids 1 and
        // 2 give profession 0, ids 3 and 4 give profession 1.
        m_Profession = (templateId - 1) >> 1;
        m_Sex = (templateId % 2 == 0) ? 1 : 0;
    }
    // Stored directly, because the change handler for this value would build a model at once.
    // Figure and look parts have to be set before CreateModel, which puts them on the new model.
    m_Numeric[NPC_NUM_FIGUREID] = createModel ? q.GetInt(NPCTA_RES) : 0;
    if (m_Type == NPC_TYPE_PLAYER)
        for (int32_t i = 0; i < 4; ++i)
            m_FigureParts[i] = 1;
    if (createModel) {
        CreateModel(modelFlag);
        SRaiseNpcEvent("OnRepresentEvent", "MinistunLStateChged", this);
        SRaiseNpcEvent("OnRepresentEvent", "OnNpcRPCreate", this);
        m_HeadState[0] = 0;
    }
    m_LastLifeChange = 0;
    // Runs after the rest so that the function receives a character with its attributes, and its
    // model if one was asked for, already in place.
    const int32_t reviveFunc = q.GetInt(NPCTA_BUFFID_ONREVIVE);
    if (reviveFunc > 0) {
        SClientLogicWorld* w = SGetLogicWorld();
        if (w && w->m_pUserFuncMgr)
            w->m_pUserFuncMgr->CallNpcFunc(reviveFunc, this);
    }
    return 1;
}

// Note the argument order: modelFlag comes before createModel here, but after it in SetTemplate.
// When the template is refused the result is 0, yet Init has already reset the slot.
int32_t SNpc::InitWithTemplate(int32_t poolIndex, int32_t id, int32_t templateId, int32_t level, int32_t grade,
                               int32_t modelFlag, int32_t createModel)
{
    Init(poolIndex, id);
    return SetTemplate(templateId, level, grade, createModel, modelFlag);
}

// The test for a negative index keeps a character that has been through Uninit, whose index is -1,
// from matching a reserved index that is negative too.
bool SNpc::InReservedSlot() const { return m_PoolIndex >= 0 && m_PoolIndex == SGetReservedNpcIndex(); }

// Clears every pending change flag, not just those of the head info. A flag that has to survive
// must be set after this call, as CreateModel does with 0x2.
void SNpc::RemoveHeadInfo()
{
    SRaiseNpcEvent("OnRepresentEvent", "RmvHeadInfo", this);
    m_HeadState[0] = 0;
    m_ChangeFlags = 0;
}

// Replaces the shown model with one for the current figure. The order matters: the head info flags
// decide how the model is created, the scripts let go of the old model before the new one exists,
// and place, facing and look parts can go on only once it does.
void SNpc::CreateModel(int32_t modelFlag)
{
    SNpcTemplateQueryer q(m_TemplateId);
    // The template's own flags when it forces them, else those of the figure the character wears.
    if (q.GetInt(NPCTA_FORCE_USE_FIGUREFLAG) > 0) {
        m_HeadInfoFlags = q.GetInt(NPCTA_FIGURE_FLAG);
    } else {
        SNpcFigureQueryer figure(GetFigureId());
        m_HeadInfoFlags = figure.IsValid() ? figure.GetInt(NPCFIG_FLAG) : 0;
    }
    RemoveHeadInfo();
    SRaiseNpcEvent("OnRepresentEvent", "OnNpcRPDestroy", this);
    const bool local = InReservedSlot();
    // Worked through: the local character with head info bit 4 and modelFlag 0 gets 102 | 9 = 111,
    // then 111 | 128 = 239. Another character without that bit and with modelFlag 1 stays at 96.
    uint32_t flags = 96;
    if (m_HeadInfoFlags & 4)
        flags = local ? 102 : 98;
    if (local)
        flags |= 9;
    if (modelFlag == 0)
        flags |= 128;
    // Bit 1 of the head info flags is the character pick flag itself (picks of characters ask for 2).
    const int32_t pick = local ? 0 : (m_HeadInfoFlags & 2);
    m_Represent.Create(GetFigureId(), m_PoolIndex, pick, flags);
    m_Represent.MoveTo(m_Pos, 1);
    m_Represent.Turn(m_Dir, 1, 0, -1, 0);
    m_ChangeFlags |= 0x2;
    // A new model wears none of the parts yet: the character's four look parts go on again.
    for (int32_t kind = 0; kind < LOOK_PARTS; ++kind)
        m_Represent.ChgFigurePart(kind, static_cast<int32_t>(m_FigureParts[kind]));
}

// Takes the character apart while it can still be identified: the script events receive it, and
// InReservedSlot needs its pool index, so index, id and map are cleared last. Init has to run
// before the slot is used again.
void SNpc::Uninit()
{
    m_SkillList.Clear();
    m_AI.Uninit();
    m_Action.Uninit();
    m_CombatEF.Uninit();
    m_StatusList.Clear();
    m_AttrModifier.Unbind();
    RemoveHeadInfo();
    SRaiseNpcEvent("OnMapEvent", "NpcInfoDel", this);
    // The character in the reserved slot takes model character 0 of the set with it. Scripts drop
    // that model first, while the object they are handed still exists.
    if (InReservedSlot()) {
        SNpcSet* set = NpcSet();
        SNpc* model = set ? set->GetModelNpc(0) : nullptr;
        if (model) {
            SRaiseNpcEvent("OnRepresentEvent", "DestroyModel", model);
            set->DestroyModelNpcAt(0);
        }
    }
    SRaiseNpcEvent("OnRepresentEvent", "OnNpcRPDestroy", this);
    m_Represent.Destroy();
    // Just this side of the links is cleared. A rider that still points here fails the handle
    // check in GetAttachedToIndex and clears its own link; a carrier drops the stale entry the
    // next time it moves or turns its riders.
    m_Attached.clear();
    m_AttachedTo.Clear();
    m_CastTarget.Clear();
    m_PoolIndex = -1;
    m_PlayerIndex = -1;
    m_Id = 0;
    m_MapIndex = -1;
    m_RegionIndex = -1;
}

// ---- texts and slots ----

void SNpc::SetValueBuffVal(int32_t slot, int32_t value)
{
    if (slot >= 0 && slot < VALUE_SLOTS)
        m_ValueSlots[slot] = value;
}
// An index out of range answers -1 here but 0 in GetUnValueBuffVal. Both are also values a slot
// can hold.
int32_t SNpc::GetValueBuffVal(int32_t slot) const { return slot >= 0 && slot < VALUE_SLOTS ? m_ValueSlots[slot] : -1; }
void SNpc::SetUnValueBuffVal(int32_t slot, int32_t value)
{
    if (slot >= 0 && slot < UNVALUE_SLOTS)
        m_UnValueSlots[slot] = value;
}
int32_t SNpc::GetUnValueBuffVal(int32_t slot) const
{
    return slot >= 0 && slot < UNVALUE_SLOTS ? m_UnValueSlots[slot] : 0;
}

// ---- attribute modifications ----

void SNpc::SetCompoundAttr(int32_t a, int32_t component, int32_t value)
{
    // Invalid attributes or parts are ignored. Otherwise the part is stored, the current value is
    // clamped, and flags and events follow only when the current value has really moved.
    if (a < 0 || a >= NPC_CA_NUM || component < 0 || component >= COMPOUND_NUM)
        return;
    SCompoundVar& v = m_Attr[a];
    if (v.Get(component) == value)
        return;
    const int32_t old = v.Get(COMPOUND_CURRENT);
    v.Set(component, value);
    // Explode resistance is the one attribute allowed to stay negative while clamping is on.
    if (v.Get(COMPOUND_CURRENT) < 0 && a != NPC_CA_EXPLODERESIST && m_ClampAttr)
        v.Set(COMPOUND_CURRENT, 0);
    // Compared after the clamp: a change that leaves the current value at 0 before and after
    // reports nothing, although the part itself has been stored.
    if (v.Get(COMPOUND_CURRENT) == old)
        return;
    if (IsClientPlayer() && this == SGetLocalPlayerNpc()) {
        if (a == NPC_CA_LIFEUPLIMIT)
            SRaiseNpcEvent("OnPlayerEvent", "LifeChged", this);
        m_ChangeFlags |= 0x1;
    }
    m_AttrChanged = 1;
}

void SNpc::ModCompoundAttr(int32_t attr, int32_t component, int32_t value)
{
    if (value == 0 || attr < 0 || attr >= NPC_CA_NUM || component < 0 || component >= COMPOUND_NUM)
        return;
    // Added in 64 bits and saturated instead of wrapping: 2000000000 plus 500000000 stores
    // 2147483647.
    const int64_t sum = static_cast<int64_t>(m_Attr[attr].Get(component)) + value;
    SetCompoundAttr(attr, component,
                    static_cast<int32_t>(sum > 2147483647 ? 2147483647 : sum < -2147483647 ? -2147483647 : sum));
}

void SNpc::SetLifeUpLimit(int32_t component, int32_t value)
{
    SetCompoundAttr(NPC_CA_LIFEUPLIMIT, component, value);
    const int32_t limit = m_Attr[NPC_CA_LIFEUPLIMIT].Get(COMPOUND_CURRENT);
    if (limit < GetLife())
        SetLife(limit);
}

void SNpc::ModLifeUpLimit(int32_t component, int32_t value)
{
    // The combat check stands last because it writes a debug line; calls that would change nothing
    // are turned away before it, in silence.
    if (value == 0 || component < 0 || component >= COMPOUND_NUM || RefusedInCombatCalc("ModLifeUpLimit"))
        return;
    ModCompoundAttr(NPC_CA_LIFEUPLIMIT, component, value);
    const int32_t limit = m_Attr[NPC_CA_LIFEUPLIMIT].Get(COMPOUND_CURRENT);
    if (limit < GetLife())
        SetLife(limit);
}

void SNpc::CombatModLifeUpLimit(int32_t component, int32_t delta)
{
    // Life moves by as much as the limit does and is then held between 0 and the new limit. With
    // life 80, a limit going from 100 to 150 gives 130, and one going from 100 to 60 gives 40. The
    // old limit has to be read before the change.
    const int64_t before = m_Attr[NPC_CA_LIFEUPLIMIT].Get(COMPOUND_CURRENT);
    ModCompoundAttr(NPC_CA_LIFEUPLIMIT, component, delta);
    const int64_t after = m_Attr[NPC_CA_LIFEUPLIMIT].Get(COMPOUND_CURRENT);
    int64_t life = m_Life + after - before;
    if (life > after)
        life = after;
    if (life < 0)
        life = 0;
    SetLife(static_cast<int32_t>(life));
}

void SNpc::SetExtraCompound(int32_t blocked, int32_t i, int32_t component, int32_t value)
{
    // Same steps as SetCompoundAttr with fewer effects: no script event and no m_AttrChanged. The
    // local player's flag is set even if the current value comes out the same. A nonzero blocked
    // turns the call into nothing.
    if (blocked || i < 0 || i >= EXTRA_COMPOUNDS || component < 0 || component >= COMPOUND_NUM)
        return;
    SCompoundVar& v = m_ExtraAttr[i];
    if (v.Get(component) == value)
        return;
    v.Set(component, value);
    if (v.Get(COMPOUND_CURRENT) < 0 && m_ClampAttr)
        v.Set(COMPOUND_CURRENT, 0);
    if (this == SGetLocalPlayerNpc())
        m_ChangeFlags |= 0x1;
}

void SNpc::ModDotDamage(int32_t which, int32_t component, int32_t value)
{
    // which is 0 for the begin and 1 for the end attribute and is added to the enum value, so the
    // two attributes must stay next to each other. ModDotDefense relies on the same.
    if ((which == 0 || which == 1) && value != 0 && component >= 0 && component < COMPOUND_NUM &&
        !RefusedInCombatCalc("ModDotDamage"))
        ModCompoundAttr(NPC_CA_ATTACK_BEGIN + which, component, value);
}

void SNpc::ModDotDefense(int32_t which, int32_t component, int32_t value)
{
    if ((which == 0 || which == 1) && value != 0 && component >= 0 && component < COMPOUND_NUM &&
        !RefusedInCombatCalc("ModDotDefense"))
        ModCompoundAttr(NPC_CA_DEFENSE_BEGIN + which, component, value);
}

void SNpc::ModExplode(int32_t component, int32_t value)
{
    if (value != 0 && component >= 0 && component < COMPOUND_NUM && !RefusedInCombatCalc("ModExplode"))
        ModCompoundAttr(NPC_CA_EXPLODE, component, value);
}

int32_t SNpc::GetDefgNormal()
{
    const int32_t g = SGetNpcComVar(NPCCFG_DEFG_NORMAL);
    // A setting of 0 or less counts as 1, so the result is at least 1.
    return g <= 0 ? 1 : g;
}

int32_t SNpc::CalcCombatVal() const
{
    // Each attribute adds its current value times 100 divided by its configured number: a value of
    // 500 adds 250 with 200, and 1000 with 50. The division truncates for each attribute
    // separately. The loop depends on the enum order from life limit to break resistance, and the
    // settings have to lie in that same order.
    int64_t sum = 0;
    for (int32_t a = NPC_CA_LIFEUPLIMIT; a <= NPC_CA_BREAK_RST; ++a) {
        int32_t w = SGetNpcComVar(NPCCFG_ATTR_COMBAT_VAL + a);
        if (w <= 0) {
            // Only ignore-defence and damage-decrease fall back; a missing divisor elsewhere
            // counts nothing instead of dividing by zero.
            if (a != NPC_CA_IGNORE_RESIST && a != NPC_CA_DEC_DMG)
                continue;
            w = 100;
        }
        sum += static_cast<int64_t>(m_Attr[a].Get(COMPOUND_CURRENT)) * 100 / w;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(sum)));
}

// ---- life, mana and level ----

bool SNpc::RefusedInCombatCalc(const char* operation)
{
    // True tells the caller to return without changing anything. While combat is being calculated
    // the refused operation is named in the debug output, if that is switched on.
    if (!SSkillMgr::IsCombatCalc())
        return false;
    char line[64];
    std::snprintf(line, sizeof line, "Invalid %s", operation);
    SNpcDebugOut(line);
    return true;
}

// Answers from the predicted life while SSkillMgr asks for it, so the same rules can run on
// prediction and on real state. The limit is applied on reading: a stored life of 120 under a
// limit of 100 reads as 100.
int32_t SNpc::GetLife() const
{
    const int32_t limit = m_Attr[NPC_CA_LIFEUPLIMIT].Get(COMPOUND_CURRENT);
    const int32_t life = SSkillMgr::UsePrecalcLife() ? m_PrecalcLife : m_Life;
    return life < limit ? life : limit;
}

// The predicted life whatever mode SSkillMgr is in, under the same cap as GetLife.
int32_t SNpc::GetPrecalcLife() const
{
    const int32_t limit = m_Attr[NPC_CA_LIFEUPLIMIT].Get(COMPOUND_CURRENT);
    return m_PrecalcLife < limit ? m_PrecalcLife : limit;
}

namespace {

// Rounds down and stays within 0 to 100, with 0 for a limit of 0 or less. Life 1 of 1000 gives 0
// percent, so a result of 0 does not mean the character is dead.
int32_t Percent(int32_t value, int32_t limit)
{
    if (limit <= 0)
        return 0;
    const int64_t p = static_cast<int64_t>(value) * 100 / limit;
    return static_cast<int32_t>(p < 0 ? 0 : p > 100 ? 100 : p);
}

int32_t Clamp64(int64_t v, int64_t lo, int64_t hi) { return static_cast<int32_t>(v < lo ? lo : v > hi ? hi : v); }

}  // namespace

int32_t SNpc::GetLifePercent() const { return Percent(GetLife(), m_Attr[NPC_CA_LIFEUPLIMIT].Get(COMPOUND_CURRENT)); }

int32_t SNpc::GetPrecalcLifePercent() const
{
    return Percent(GetPrecalcLife(), m_Attr[NPC_CA_LIFEUPLIMIT].Get(COMPOUND_CURRENT));
}

// Index and id must both match, so a character that took over the target's slot is not mistaken
// for it. The local player does not count as its own target; its changes go out as OnPlayerEvent.
bool SNpc::IsLocalTarget() const
{
    SNpc* local = SGetLocalPlayerNpc();
    return local && local != this && local->m_TargetIndex == m_PoolIndex && local->m_TargetId == m_Id;
}

void SNpc::OnLifeChanged()
{
    m_ChangeFlags |= 0x5;
    m_LastLifeChange = SGetMilliSecondes();
}

// Gives the shown and the predicted life the same value, unless the shown life already has it. No
// upper limit is applied here; GetLife does that on reading.
void SNpc::SetLife(int32_t value)
{
    if (value < 0)
        value = 0;
    if (value == m_Life || RefusedInCombatCalc("SetLife"))
        return;
    m_Life = m_PrecalcLife = value;
    // While a no-death counter is held, a fall to 0 stops at 1.
    if (value <= 0 && m_NoDeathCounter != 0)
        m_Life = m_PrecalcLife = 1;
    OnLifeChanged();
    if (this == SGetLocalPlayerNpc())
        SRaiseNpcEvent("OnPlayerEvent", "LifeChged", this);
    if (IsLocalTarget())
        SRaiseNpcEvent("OnTargetNpcEvent", "LifeChged", this);
}

// Moves the shown life and leaves the prediction alone. Unlike SetLife it is not refused during
// combat calculation.
void SNpc::SetCurLife(int32_t value)
{
    if (value < 0)
        value = 0;
    if (value == m_Life)
        return;
    m_Life = value;
    if (value <= 0 && m_NoDeathCounter != 0)
        m_Life = 1;
    OnLifeChanged();
    if (this == SGetLocalPlayerNpc())
        SRaiseNpcEvent("OnPlayerEvent", "LifeChged", this);
    if (IsLocalTarget())
        SRaiseNpcEvent("OnTargetNpcEvent", "LifeChged", this);
}

// Moves the prediction alone, with the same stop at 1 under a no-death counter. Nothing visible
// changes, so no flag is set and no event goes out.
void SNpc::SetPrecalcLife(int32_t value)
{
    if (value < 0)
        value = 0;
    if (value == m_PrecalcLife || RefusedInCombatCalc("SetPrecalcLife"))
        return;
    m_PrecalcLife = value <= 0 && m_NoDeathCounter != 0 ? 1 : value;
}

void SNpc::SetLifePercent(int32_t percent)
{
    const int64_t limit = m_Attr[NPC_CA_LIFEUPLIMIT].Get(COMPOUND_CURRENT);
    if (percent < 0 || limit < 0)
        return;
    if (percent == 0) {
        SetLife(0);
        return;
    }
    // The bound is 2147483647 * 100 + 99, the largest product whose hundredth still fits in 32
    // bits. A limit of 250 at 50 percent gives 125; percentages above 100 are accepted.
    const int64_t product = limit * percent;
    SetLife(product > 214748364799LL ? 2147483647 : static_cast<int32_t>(product / 100));
}

void SNpc::PreModLifeV(int32_t delta)
{
    // Once the character is marked combat dead its prediction is frozen, so a later heal in the
    // same calculation does not raise it.
    if (m_CombatDead || delta == 0 || RefusedInCombatCalc("PreModLifeV"))
        return;
    const int32_t limit = m_Attr[NPC_CA_LIFEUPLIMIT].Get(COMPOUND_CURRENT);
    if (limit <= 0)
        return;
    // Held between 0 and the limit: a prediction of 30 with a delta of -50 gives 0, and the sum is
    // taken in 64 bits.
    SetPrecalcLife(Clamp64(static_cast<int64_t>(m_PrecalcLife) + delta, 0, limit));
}

void SNpc::ModCurLifeV(int32_t delta)
{
    // Works on the shown life whatever the combat-dead mark says, and without the combat check
    // that PreModLifeV makes.
    const int32_t limit = m_Attr[NPC_CA_LIFEUPLIMIT].Get(COMPOUND_CURRENT);
    if (delta == 0 || limit <= 0)
        return;
    SetCurLife(Clamp64(static_cast<int64_t>(m_Life) + delta, 0, limit));
}

// Each half starts from its own value, so a gap between shown and predicted life stays unless a
// clamp closes it. With limit 100, shown 80 and predicted 50, a delta of 20 gives 100 and 70.
void SNpc::ModLifeV(int32_t delta)
{
    PreModLifeV(delta);
    ModCurLifeV(delta);
}

void SNpc::ModLifeP(int32_t percent)
{
    if (RefusedInCombatCalc("ModLifeP"))
        return;
    const int64_t limit = m_Attr[NPC_CA_LIFEUPLIMIT].Get(COMPOUND_CURRENT);
    if (percent == 0 || limit <= 0)
        return;
    // The percentage is of the life limit, not of the life left: limit 300 and percent -10 take 30
    // from both lives, whatever they are.
    const int64_t product = limit * percent;
    int32_t d;
    if (product >= 100LL * 2147483648LL)
        d = 2147483647;
    else if (product < -100LL * 2147483648LL)
        d = -2147483647;
    else
        d = static_cast<int32_t>(product / 100);
    PreModLifeV(d);
    ModCurLifeV(d);
}

void SNpc::SetMana(int32_t value)
{
    if (value < 0)
        value = 0;
    if (value == m_Mana)
        return;
    // Mana has no upper bound here and no predicted twin. It shares the time stamp of life
    // changes.
    m_Mana = value;
    m_ChangeFlags |= 0x9;
    m_LastLifeChange = SGetMilliSecondes();
    if (this == SGetLocalPlayerNpc())
        SRaiseNpcEvent("OnPlayerEvent", "ManaChged", this);
    if (IsLocalTarget())
        SRaiseNpcEvent("OnTargetNpcEvent", "ManaChged", this);
}

void SNpc::SetLevel(int32_t level)
{
    if (level == m_Level)
        return;
    // Held to 1 to 255, so level 0, which SetTemplate accepts, cannot be reached through this
    // call.
    m_Level = level < 1 ? 1 : level > 255 ? 255 : level;
    SRaiseNpcEvent("OnMapEvent", "OnNpcLvUp", this);
    if (this == SGetLocalPlayerNpc())
        SGetNpcPlayerLink().OnLevelUp(m_Level);
    // The effect needs a player character with an existing model that is not under movie control.
    if (!IsMovieControlled() && m_Type == NPC_TYPE_PLAYER && m_Represent.IsCreated())
        m_Represent.ClientCastEF(kLevelUpEffect, -1);
}

// ---- numeric values ----

void SNpc::ModValueBuffVal(int32_t slot, int32_t delta)
{
    // Added as unsigned numbers, so an overflow wraps around instead of being undefined:
    // 2147483647 plus 1 gives -2147483648.
    if (slot >= 0 && slot < VALUE_SLOTS)
        m_ValueSlots[slot] = static_cast<int32_t>(static_cast<uint32_t>(m_ValueSlots[slot]) + static_cast<uint32_t>(delta));
}

// Sets any numeric value, with i as its NPC_NUM index, not just the action speed. The new value is
// stored before OnNumericChanged, which reads it from the array and gets the old one as an
// argument.
void SNpc::SetActAccPercent(int32_t i, int32_t value)
{
    if (i < 0 || i >= NPC_NUM_COUNT || m_Numeric[i] == value)
        return;
    const int32_t old = m_Numeric[i];
    m_Numeric[i] = value;
    OnNumericChanged(i, old);
}

void SNpc::ModActAccPercent(int32_t delta)
{
    if (delta == 0)
        return;
    // The raw sum is kept, and GetActSpeedPercent holds just the reading to 0 to 255, so a bonus
    // can be taken off exactly: 100 plus 200 stores 300 and reads 255, and minus 200 brings back
    // 100.
    m_Numeric[NPC_NUM_ACTSPEED] =
        static_cast<int32_t>(static_cast<uint32_t>(m_Numeric[NPC_NUM_ACTSPEED]) + static_cast<uint32_t>(delta));
    // The array was written without OnNumericChanged, so the model has to be told here. 150
    // percent becomes a rate of 1.5.
    m_Represent.SetAniRate(static_cast<float>(GetActSpeedPercent()) / 100.0f);
}

int32_t SNpc::GetActSpeedPercent() const
{
    const int32_t v = m_Numeric[NPC_NUM_ACTSPEED];
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Several bits may change in one call. The handler gets the whole old word and finds out for
// itself which of them flipped.
void SNpc::SetBroadcastFlag(uint32_t bits, bool on)
{
    const uint32_t old = static_cast<uint32_t>(m_Numeric[NPC_NUM_BROADCAST]);
    const uint32_t now = on ? old | bits : old & ~bits;
    if (now == old)
        return;
    m_Numeric[NPC_NUM_BROADCAST] = static_cast<int32_t>(now);
    OnNumericChanged(NPC_NUM_BROADCAST, static_cast<int32_t>(old));
}

// Carries out what follows from a numeric value that is already stored; old is the one it
// replaced. Init, SetTemplate and ModActAccPercent write the array directly and do not come
// through here.
void SNpc::OnNumericChanged(int32_t kind, int32_t old)
{
    switch (kind) {
    case NPC_NUM_TEAMID: {
        const SNpc* me = SGetLocalPlayerNpc();
        const int32_t team = me ? me->GetNumeric(NPC_NUM_TEAMID) : 0;
        // Nothing to tell without a local player, when that player has no team, or when the change
        // is the local player's own.
        if (!me || team == 0 || me == this)
            break;
        const SNpcUpperHooks& hooks = SGetNpcUpperHooks();
        void (*notice)(SNpc*) = old == team ? hooks.TeamMemberLeft : hooks.TeamMemberCame;
        if (notice)
            notice(this);
        break;
    }
    case NPC_NUM_ACTSPEED:
        m_Represent.SetAniRate(static_cast<float>(GetActSpeedPercent()) / 100.0f);
        break;
    case NPC_NUM_SPAWNPOINT: {
        INpcMapLink* link = SGetNpcMapLink();
        const int32_t spawn = m_Numeric[NPC_NUM_SPAWNPOINT];
        if (!link || !link->HasSpawnTable(m_MapIndex))
            break;
        const SNpcUpperHooks& hooks = SGetNpcUpperHooks();
        // The table is asked for row spawn + 1, so spawn point 4 reads row 5. GetSpawnDir counts
        // the same way.
        if (link->GetSpawnInt(m_MapIndex, spawn + 1, 18) != 0 && hooks.MoviePlaying && hooks.MoviePlaying())
            m_Represent.SetVisible(1, 0, 1);
        SetSpawnGroupName(link->GetSpawnStr(m_MapIndex, spawn + 1, 15));
        break;
    }
    case NPC_NUM_BROADCAST: {
        // The exclusive or keeps just the bits that flipped: from 0x190 to 0x194 it leaves 0x4,
        // the fight bit, and the other branches are skipped.
        const uint32_t changed = static_cast<uint32_t>(old) ^ static_cast<uint32_t>(m_Numeric[NPC_NUM_BROADCAST]);
        // The stand motion follows the fight state by itself; the local control tells the scripts.
        if (changed & kBroadcastFight) {
            if (SClientPlayerCtrMgr* ctrl = SNpcLocalCtrl(this))
                ctrl->OnFightChanged();
        }
        if (changed & kBroadcastBarrier) {
            UnregisterBody();
            RegisterBody();
        }
        if (changed & 0x70) {
            SRaiseNpcEvent("OnRepresentEvent", "MinistunLStateChged", this);
            m_ChangeFlags |= 0x70;
        }
        // IsDead also looks at the death action and the death latch, so clearing this bit does not
        // by itself make the character alive. That is why the state is asked again after the
        // revive report instead of being taken from the bit.
        if (changed & 0x400) {
            if (!(static_cast<uint32_t>(m_Numeric[NPC_NUM_BROADCAST]) & 0x400))
                ReportRevive();
            if (IsDead()) {
                OnDeath();
            } else if (this == SGetLocalPlayerNpc()) {
                const SNpcUpperHooks& hooks = SGetNpcUpperHooks();
                if (hooks.ResetDeathView)
                    hooks.ResetDeathView();
            }
        }
        if (changed & 0x200) {
            IScriptEnv* env = SGetClientScriptEnv();
            if (env) {
                // This event passes the new state, 1 or 0, as a second argument, so it cannot go
                // through SRaiseNpcEvent.
                SScriptCallHelper call(env, SScriptFuncPath("OnRepresentEvent", "AngerStateChg"), false);
                const int anger = (m_Numeric[NPC_NUM_BROADCAST] & 0x200) ? 1 : 0;
                if (call.PushArg(SSCRIPTOBJARG{this, "SNpc"}, anger))
                    call.Call();
            }
        }
        break;
    }
    case NPC_NUM_FIGUREID:
        // A new figure means a whole new model; CreateModel also puts the look parts back on.
        CreateModel(1);
        break;
    case NPC_NUM_VIP:
        SRaiseNpcEvent("OnPlayerEvent", "VipNpcHeadChged", this);
        m_ChangeFlags |= 0x2;
        break;
    default:
        break;
    }
}

// ---- template queries ----

#define ZNV_NPC_TEMPLATE_INT(fn, col)        \
    int32_t SNpc::fn() const                 \
    {                                        \
        SNpcTemplateQueryer q(m_TemplateId); \
        return q.IsValid() ? q.GetInt(col) : 0; \
    }
// These getters look up the template row on each call and answer 0 when there is none, which a
// column may also hold.
ZNV_NPC_TEMPLATE_INT(GetFunctionType, NPCTA_FUNCTION)
ZNV_NPC_TEMPLATE_INT(GetCombatType, NPCTA_COMBATTYPE)
ZNV_NPC_TEMPLATE_INT(GetActVal, NPCTA_COMBATACTVAL)
ZNV_NPC_TEMPLATE_INT(GetQuality, NPCTA_QUALITY)
ZNV_NPC_TEMPLATE_INT(GetDiaId, NPCTA_DLGID)
ZNV_NPC_TEMPLATE_INT(GetSpecialFlags, NPCTA_SPECIAL_FLAG)
ZNV_NPC_TEMPLATE_INT(GetRadius, NPCTA_RADIUS)
ZNV_NPC_TEMPLATE_INT(GetDlgStyle, NPCTA_DLGSTYLE)
ZNV_NPC_TEMPLATE_INT(GetDeathLieFrame, NPCTA_DEATHLIEFRAME)
ZNV_NPC_TEMPLATE_INT(GetDeathMovieId, NPCTA_DEATHMOVIEID)
ZNV_NPC_TEMPLATE_INT(GetAIAtkAttr, NPCTA_AI_ATKATTR)
ZNV_NPC_TEMPLATE_INT(GetPassiveSkill, NPCTA_SKILL_PASSIVE)
ZNV_NPC_TEMPLATE_INT(GetDeltaHeatedPause, NPCTA_DELTA_HEATED_PAUSE)
#undef ZNV_NPC_TEMPLATE_INT

bool SNpc::IsHurtState() const
{
    SNpcTemplateQueryer q(m_TemplateId);
    const int32_t line = q.IsValid() ? q.GetInt(NPCTA_HURTSTATE_BLOODPERC) : -1;
    // With a line of 30, a character at 30 percent life is in the hurt state and one at 31 is not.
    // A negative line, also used when the template is missing, switches the state off.
    return line >= 0 && line >= GetLifePercent();
}

#define ZNV_NPC_FIGURE_INT(fn, col)           \
    int32_t SNpc::fn() const                  \
    {                                         \
        SNpcFigureQueryer q(GetFigureId());   \
        return q.IsValid() ? q.GetInt(col) : 0; \
    }
// Looked up by the current figure and not by the template, so the answers can change when the
// character changes its figure.
ZNV_NPC_FIGURE_INT(GetPopupP, NPCFIG_POPUP_P)
ZNV_NPC_FIGURE_INT(GetBodyType, NPCFIG_BODYTYPE)
ZNV_NPC_FIGURE_INT(GetCombatBackwardType, NPCFIG_COMBATBACKWARD_TYPE)
#undef ZNV_NPC_FIGURE_INT

const char* SNpc::GetReviveEffect() const
{
    SNpcFigureQueryer q(GetFigureId());
    // A missing row or text becomes an empty string, so the result can be used without a null
    // check.
    const char* name = q.IsValid() ? q.GetStr(NPCFIG_REVIVE_EF) : nullptr;
    return name ? name : "";
}

int32_t SNpc::GetSpawnDir() const
{
    INpcMapLink* link = SGetNpcMapLink();
    const int32_t spawn = GetNumeric(NPC_NUM_SPAWNPOINT);
    // Init leaves the spawn point at -1, so a character without one answers 0, the same as a real
    // direction of 0.
    if (!link || spawn < 0 || !link->IsValidMap(m_MapIndex) || !link->HasSpawnTable(m_MapIndex))
        return 0;
    return link->GetSpawnInt(m_MapIndex, spawn + 1, 7);
}

int32_t SNpc::GetHealthBarSize() const
{
    INpcMapLink* link = SGetNpcMapLink();
    if (!link || !link->IsValidMap(m_MapIndex))
        return 0;
    SNpcTemplateQueryer q(m_TemplateId);
    if (!q.IsValid())
        return 0;
    const int32_t level = link->GetInstanceLevel(m_MapIndex);
    if (level < 0)
        return q.GetInt(NPCTA_HEALTHBAR_SIZE);
    // A negative instance level reads the base column, level 0 the next one and level 1 the one
    // after that. From level 2 on the answer is 0.
    const int32_t column = 1 + level;
    return column <= 2 ? q.GetInt(NPCTA_HEALTHBAR_SIZE + column) : 0;
}

void SNpc::SetCreatureNpcColor(int32_t colour)
{
    // The colour shares storage with value slot 0, so writing that slot through SetValueBuffVal or
    // ModValueBuffVal changes it too, but without setting the flag.
    m_ValueSlots[0] = colour;
    m_ChangeFlags |= 0x2;
}

bool SNpc::IsBusy() const { return IsBusyBeyondMovie() || m_MovieControlled != 0; }

// Membership of a combat unit makes the character busy only while combat is being calculated.
bool SNpc::IsBusyBeyondMovie() const { return m_InCombatUnit != 0 && SSkillMgr::IsCombatCalc(); }

const SNpcMotion* SNpc::GetMotion(int32_t actionId) const
{
    const SNpcMotionSet* set = SGetNpcMotionTable();
    // Action ids run from 0 to 139; others give null, as does a table that is not loaded.
    return set && actionId >= 0 && actionId < 140 ? set->GetMotion(GetFigureId(), actionId) : nullptr;
}

const SMotionCtrlKeyFrame* SNpc::GetMotionKeyFrame(int32_t actionId, int32_t n) const
{
    const SNpcMotion* m = GetMotion(actionId);
    if (!m || n < 0 || static_cast<size_t>(n) >= m->m_KeyFrames.size())
        return nullptr;
    return &m->m_KeyFrames[static_cast<size_t>(n)];
}

const int32_t* SNpc::GetMotionFirst(int32_t actionId) const
{
    const SNpcMotion* m = GetMotion(actionId);
    // The pointer leads into the motion table's own entry, so the caller does not own it.
    return m ? &m->m_StartCollisionMode : nullptr;
}

void SNpc::ClientNormalAct(const char* name, int32_t count, int32_t backwards, int32_t ms, int32_t advance)
{
    m_Action.NamedAct(name, count, backwards, ms);
    // The action is started first, so the advance is applied to the new action and not to the one
    // before it.
    if (advance > 0)
        m_Represent.Update(advance);
}

void SNpc::EnableActLooping(bool on)
{
    // The looping description's words: the control point's number (the action's first), the
    // place, then the flags.
    const int32_t words[6] = {0, m_Pos.x, m_Pos.y, m_Pos.z, 0, 0};
    if (on)
        m_Represent.StartNodeActionLooping(-1, words);
    else
        m_Represent.EndNodeActionLooping(-1, words);
}

void SNpc::SendInterActEvent(SNpc* npc, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e)
{
    if (npc && npc->GetAI().IsActive())
        npc->GetAI().PushInterActEvent(this, a, b, c, d, e);
}

bool SNpc::IsOnMapOfType2() const
{
    INpcMapLink* link = SGetNpcMapLink();
    return link && link->IsValidMap(m_MapIndex) && link->GetMapType(m_MapIndex) == 2;
}

bool SNpc::IsOnCommonMap() const
{
    INpcMapLink* link = SGetNpcMapLink();
    // Without a valid map the answer is true, whereas IsOnMapOfType2 answers false in that case.
    if (!link || !link->IsValidMap(m_MapIndex))
        return true;
    const int32_t type = link->GetMapType(m_MapIndex);
    return type == 0 || type == 1 || type == 4 || type == 5;
}

int32_t SNpc::GetGroundDistance(SLogicVectorBase& out, int32_t lift)
{
    // Set first, so out holds the character's own position even when the answer is 0.
    out = m_Pos;
    INpcMapLink* link = SGetNpcMapLink();
    if (!link || !link->IsValidMap(m_MapIndex) || GetPosCheck() == 1)
        return 0;
    int32_t ground = 0;
    const SLogicVectorBase from{m_Pos.x, m_Pos.y, m_Pos.z + lift};
    // The search may start above the character by lift, so it can find a floor higher than the
    // feet; that counts as no distance. At height 500 over a floor at 420 the result is 80 and
    // out.z becomes 420.
    if (!link->FindFloor(m_MapIndex, m_PoolIndex, from, ground) || ground > m_Pos.z)
        return 0;
    out.z = ground;
    return m_Pos.z - ground;
}

int32_t SNpc::GetSpawnGroundPos(SLogicVectorBase& out)
{
    INpcMapLink* link = SGetNpcMapLink();
    if (!link || !link->IsValidMap(m_MapIndex))
        return 0;
    // Filled in before the floor search, so out holds the raw spawn place when the search fails
    // and the answer is 0.
    out = m_SpawnPos;
    if (GetPosCheck() == 1)
        return 1;
    int32_t ground = 0;
    if (!link->FindFloor(m_MapIndex, m_PoolIndex, m_SpawnPos, ground))
        return 0;
    out.z = ground;
    return 1;
}

int32_t SNpc::MoveByAngle(int32_t x, int32_t y, int32_t z, int32_t angle, int32_t moveKind, int32_t mode,
                          SLogicVectorBase* out)
{
    INpcMapLink* link = SGetNpcMapLink();
    if (!link || !link->IsValidMap(m_MapIndex))
        return 0;
    // Mode 2 is the one that moves; any other mode answers 1 without touching the position or out.
    if (mode != 2)
        return 1;
    // Starts as the plain offset, so without the math utility the move still happens, just not
    // rotated.
    SLogicVectorBase delta{x, y, z};
    if (g_pMathUtility && g_pMathUtility->IsReady())
        g_pMathUtility->RotVectorByZAxis(SLogicVectorBase{x, y, z}, angle, delta);
    SLogicVectorBase end = m_Pos;
    const int32_t hit = link->SweepNpc3D(m_MapIndex, m_PoolIndex, m_Pos, delta, end);
    ChgPos(end, moveKind, 1);
    if (out)
        *out = end;
    return hit;
}

void SNpc::ResetTurnTime()
{
    m_TurnTime = SGetMilliSecondes();
    m_Turned = 0;
}

void SNpc::SetPitch(int32_t pitch, int32_t mode)
{
    m_Pitch = pitch;
    m_Action.ShowTilt(pitch, mode);
}

void SNpc::CalcGroundPitch()
{
    INpcMapLink* link = SGetNpcMapLink();
    if (!link || !link->IsValidMap(m_MapIndex) || !g_pMathUtility || !g_pMathUtility->IsReady())
        return;
    const int32_t h = GetH();
    // A sample point along the facing at dist, dropped onto the ground searched from 150 above.
    auto sample = [&](int32_t dist) {
        // The point keeps the character's own height when no floor is found there, so a gap in the
        // ground reads as level. A negative dist gives a point behind.
        SLogicVector p(m_Pos.x, m_Pos.y, m_Pos.z);
        p.ExtendByAngle(m_Dir, dist);
        int32_t ground = 0;
        const SLogicVectorBase from{p.x, p.y, m_Pos.z + 150};
        p.z = link->FindFloor(m_MapIndex, m_PoolIndex, from, ground) ? ground : m_Pos.z;
        return p;
    };
    // For a height of 60 the points lie 10 and 20 units ahead and the same distances behind. Each
    // side is then averaged together with the character's own position, which softens small bumps.
    const SLogicVector a1 = sample(h / 6), a2 = sample(h / 3), b1 = sample(-h / 6), b2 = sample(-h / 3);
    const SLogicVectorBase ahead{(a1.x + a2.x + m_Pos.x) / 3, (a1.y + a2.y + m_Pos.y) / 3,
                                 (a1.z + a2.z + m_Pos.z) / 3};
    const SLogicVectorBase behind{(b1.x + b2.x + m_Pos.x) / 3, (b1.y + b2.y + m_Pos.y) / 3,
                                  (b1.z + b2.z + m_Pos.z) / 3};
    const int64_t dx = static_cast<int64_t>(ahead.x) - behind.x;
    const int64_t dy = static_cast<int64_t>(ahead.y) - behind.y;
    const int32_t r = g_pMathUtility->Sqrt(dx * dx + dy * dy);
    int32_t pitch = 0;
    // With a very small height the two averages can coincide; the pitch then stays 0 instead of
    // dividing by zero.
    if (r != 0) {
        // The slope is multiplied by the utility's factor before the division so that its fraction
        // survives integer arithmetic. It is computed in 64 bits and held to the 32-bit range
        // because AngleAtan is given an int.
        int64_t t = (static_cast<int64_t>(ahead.z) - behind.z) * g_pMathUtility->GetFactor() / r;
        t = t > INT32_MAX ? INT32_MAX : t < -INT32_MAX ? -INT32_MAX : t;
        pitch = -g_pMathUtility->AngleAtan(static_cast<int32_t>(t));
    }
    // Angles run 0..65535: a tilt back (uphill ahead) wraps below a full turn.
    SetPitch(pitch & 0xFFFF, 1);
}

bool SNpc::IsCate(int32_t cate) const
{
    SNpcTemplateQueryer q(m_TemplateId);
    if (!q.IsValid())
        return false;
    // A template can carry three categories in neighbouring columns; matching one of them is
    // enough.
    for (int32_t i = 0; i < 3; ++i)
        if (q.GetInt(NPCTA_CATE + i) == cate)
            return true;
    return false;
}

int32_t SNpc::GetAIParam(int32_t i) const
{
    if (i < 0 || i >= 20)
        return 0;
    SNpcTemplateQueryer q(m_TemplateId);
    return q.IsValid() ? q.GetInt(NPCTA_AI_PARAM + i) : 0;
}

const char* SNpc::GetHeadImage() const { return SNpcTemplateQueryer(m_TemplateId).GetStr(NPCTA_HEADIMAGE); }
const char* SNpc::GetIntro() const { return SNpcTemplateQueryer(m_TemplateId).GetStr(NPCTA_INTRODUCE); }

bool SNpc::IsUIStaticNpc() const
{
    const int32_t f = GetFunctionType();
    // 0x1F80 covers bits 7 to 12. A function type of 0x40 qualifies, 0x80 and 0xC0 do not, and
    // neither does 0.
    return f != 0 && (f & 0x1F80) == 0;
}

// ---- placement ----

void SNpc::SetPos(const SLogicVectorBase& pos)
{
    // Writes the position and nothing more: no region change, no model move, no riders and no trap
    // check. ChgPos is the call that does all of that.
    m_Pos = pos;
    m_PosChanged = 1;
    m_MoveTick = m_TickCount;
}

void SNpc::SetDir(int32_t dir)
{
    // Wraps into 0 to 65535, so 65536 becomes 0 and -1 becomes 65535. The wanted direction
    // follows, which leaves TurnStep nothing to do.
    m_Dir = dir & 0xFFFF;
    m_WantedDir = m_Dir;
    m_PosChanged = 1;
}

// ---- links ----

SNpc* SNpc::GetOwner() const
{
    // Null while the owner is on another map or when its slot has passed to someone else. The
    // handle is kept, so an owner who comes back to this map is found again.
    return m_Owner.IsOnMapOfNpc(m_PoolIndex) ? SGetLiveNpc(m_Owner.GetIndex()) : nullptr;
}

bool SNpc::SetOwner(SNpc* owner)
{
    if (!owner || !SGetLiveNpc(owner->m_PoolIndex))
        return false;
    // An owner who is still valid on this map is not replaced; a handle that no longer checks out
    // may be overwritten.
    if (m_Owner.IsOnMapOfNpc(m_PoolIndex))
        return false;
    if (owner->m_MapIndex != m_MapIndex)
        return false;
    m_Owner.Set(owner->m_Id, owner->m_PoolIndex);
    return true;
}

void SNpc::SetTargetNpc(SNpc* npc)
{
    const int32_t index = npc ? npc->m_PoolIndex : -1;
    const int32_t old = m_TargetIndex;
    if (index == -1) {
        if (m_TargetIndex == -1 && m_TargetId == 0)
            return;
        m_TargetIndex = -1;
        m_TargetId = 0;
    } else {
        // An index without a live character is refused, and the former target stays.
        SNpc* t = SGetLiveNpc(index);
        if (!t)
            return;
        if (index == m_TargetIndex && t->m_Id == m_TargetId)
            return;
        m_TargetIndex = index;
        m_TargetId = t->m_Id;
    }
    // Scripts hear about target changes only from the character with player index 0.
    if (m_PlayerIndex != 0)
        return;
    SNpc* oldNpc = SGetLiveNpc(old);
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    // This can come back into SetTargetNpc when the new target is not on this character's map: the
    // target is cleared, the inner call raises its own event, and it ends there because a cleared
    // target has id 0.
    SNpc* now = GetTargetNpc();
    SScriptCallHelper call(env, SScriptFuncPath("OnTargetNpcEvent", "TargetChged"), false);
    // A character that targets itself is reported to the scripts as having no target.
    if (call.PushArg(SSCRIPTOBJARG{oldNpc, "SNpc"}, SSCRIPTOBJARG{now == this ? nullptr : now, "SNpc"}))
        call.Call();
}

SNpc* SNpc::GetTargetNpc()
{
    // Reading the target can change it: one that left the map, awaits removal or lost its slot to
    // another character is dropped here, with the event that goes with it.
    if (m_TargetId != 0 && !SNpcHandle(m_TargetId, m_TargetIndex).IsOnMapOfNpc(m_PoolIndex))
        SetTargetNpc(nullptr);
    return SGetLiveNpc(m_TargetIndex);
}

int32_t SNpc::GetAttachedToIndex()
{
    if (m_AttachedTo.IsOnMapOfNpc(m_PoolIndex))
        return m_AttachedTo.GetIndex();
    // A link that no longer checks out is cleared while reading, so a character arriving later in
    // that slot does not become the carrier.
    m_AttachedTo.Clear();
    return -1;
}

// A link has two sides, this character's handle and an entry in the carrier's list, and both must
// change together. The old entry goes first, then the new link is made; -1 detaches only. A new
// carrier that is not live or is on another map leaves the character detached.
void SNpc::AttachTo(int32_t poolIndex)
{
    if (poolIndex == m_AttachedTo.GetIndex())
        return;
    if (m_AttachedTo.IsOnMapOfNpc(m_PoolIndex)) {
        SNpc* carrier = SGetLiveNpc(m_AttachedTo.GetIndex());
        if (carrier) {
            for (auto it = carrier->m_Attached.begin(); it != carrier->m_Attached.end(); ++it) {
                if (it->m_Kind == 0 && it->m_Id == m_Id) {
                    carrier->m_Attached.erase(it);
                    break;
                }
            }
        }
    }
    m_AttachedTo.Clear();
    if (poolIndex == -1 || !IsValid())
        return;
    SNpc* carrier = SGetLiveNpc(poolIndex);
    if (!carrier || carrier->m_MapIndex != m_MapIndex)
        return;
    // A character attached to itself is not listed as its own rider, or ReportPosChange would move
    // it again from inside its own move.
    if (carrier != this) {
        bool listed = false;
        for (const SNpcLink& l : carrier->m_Attached)
            listed = listed || (l.m_Kind == 0 && l.m_Id == m_Id);
        if (!listed)
            carrier->m_Attached.push_back(SNpcLink{0, m_PoolIndex, m_Id});
    }
    m_AttachedTo.Set(carrier->m_Id, poolIndex);
}

void SNpc::SetCastTarget(int32_t poolIndex)
{
    // Cleared first, so an index without a live character leaves no cast target instead of the old
    // one.
    m_CastTarget.Clear();
    SNpc* t = SGetLiveNpc(poolIndex);
    if (t)
        m_CastTarget.Set(t->m_Id, poolIndex);
}

// ---- handles ----

bool SNpcHandle::IsOnMap(int32_t mapIndex) const
{
    // A handle goes stale when its slot is empty, when another id sits in the slot, or when the
    // character awaits removal. Checking the id is what tells a reused slot from the original
    // character.
    const SNpc* npc = SGetLiveNpc(m_Index);
    if (!npc || npc->GetId() != m_Id || npc->IsPendingRemoval())
        return false;
    return SIsValidNpcMap(mapIndex) && npc->GetMapIndex() == mapIndex;
}

bool SNpcHandle::IsOnMapOfNpc(int32_t npcIndex) const
{
    // The map of the character at npcIndex is the yardstick; without a live character there the
    // answer is false, however good the handle is.
    const SNpc* npc = SGetLiveNpc(npcIndex);
    return npc && IsOnMap(npc->GetMapIndex());
}

// ---- map link ----

INpcMapLink* SGetNpcMapLink()
{
    const SLogicWorldLinks* links = SGetLogicLinks();
    return links ? links->pNpcMap : nullptr;
}

bool SIsValidNpcMap(int32_t mapIndex)
{
    INpcMapLink* link = SGetNpcMapLink();
    return link && mapIndex >= 0 && link->IsValidMap(mapIndex);
}

void SNpcFreeMoveTo(const SLogicVectorBase& from, const SLogicVectorBase& to, int32_t length, SLogicVectorBase& end)
{
    const int64_t dx = int64_t{to.x} - from.x;
    const int64_t dy = int64_t{to.y} - from.y;
    const double dist = std::sqrt(static_cast<double>(dx * dx + dy * dy));
    // A length of 0 or less means all the way, and so does a goal within reach. Otherwise the step
    // is cut along the line: from (0, 0) to (300, 400) the distance is 500, and a length of 100
    // ends at (60, 80). The height stays that of the start.
    if (length <= 0 || dist <= length) {
        end = SLogicVectorBase{to.x, to.y, from.z};
        return;
    }
    // Rounded, not truncated: a short step would otherwise never move up an axis, only down it.
    end = SLogicVectorBase{static_cast<int32_t>(std::lround(from.x + static_cast<double>(dx) * length / dist)),
                           static_cast<int32_t>(std::lround(from.y + static_cast<double>(dy) * length / dist)), from.z};
}

// ---- life state and ground ----

bool SNpc::IsDead() const
{
    // The combat-dead mark counts here just while the predicted life is in use, so a death that is
    // only predicted does not show outside the calculation.
    if (SSkillMgr::UsePrecalcLife() && m_CombatDead)
        return true;
    return m_Action.GetCurKind() == NPCDO_DEATH || (static_cast<uint32_t>(m_Numeric[NPC_NUM_BROADCAST]) & 0x400) != 0 ||
           m_Action.GetDeathLatch() != 0;
}

bool SNpc::IsCombatDead() const
{
    // Wider than IsDead: the mark counts in any mode, and so does a predicted life of 0 while the
    // shown life is still above it.
    if (IsDead() || m_CombatDead)
        return true;
    const int32_t limit = m_Attr[NPC_CA_LIFEUPLIMIT].Get(COMPOUND_CURRENT);
    return (m_PrecalcLife < limit ? m_PrecalcLife : limit) <= 0;
}

int32_t SNpc::GetScaleP() const
{
    SNpcTemplateQueryer q(m_TemplateId);
    const int32_t row = q.IsValid() ? q.GetInt(NPCTA_RPSCALE) : 0;
    if (row <= 0)
        return 1000;
    // The cast gives null for a missing table as well as for one of another kind, and the table is
    // then looked up by name.
    const auto* table = dynamic_cast<const STabConfigHelper*>(SGetNpcScaleCfg());
    if (!table)
        table = SGetCfgAsTab("NpcScale");
    if (!table || row > table->GetRowNum())
        return 1000;
    // Rows are numbered from 1 in the template and from 0 in the table, so a row equal to the row
    // count is still valid and reads the last one.
    const int32_t v = table->GetInt(row - 1, 2);
    return v < 0 ? 1000 : v;
}

int32_t SNpc::GetPosCheck()
{
    INpcMapLink* link = SGetNpcMapLink();
    // Without a valid map the answer is 2 and is not kept, so the ground is checked properly once
    // the character is on a map.
    if (!link || m_MapIndex < 0 || !link->IsValidMap(m_MapIndex))
        return 2;
    if (m_GroundState == -1) {
        int32_t body = -1;
        m_GroundState = link->CheckGround(m_MapIndex, m_PoolIndex, m_Pos, body);
    }
    return m_GroundState;
}

// ---- position and turning ----

int32_t SNpc::GetMapTemplateId() const
{
    INpcMapLink* link = SGetNpcMapLink();
    return link && m_MapIndex >= 0 ? link->GetTemplateId(m_MapIndex) : 0;
}

bool SNpc::ChkPos(int32_t mapTemplateId, const SLogicVectorBase& pos, int32_t range) const
{
    if (GetMapTemplateId() != mapTemplateId)
        return false;
    // Height counts here, and so does the edge of the range: offsets of 3, 4 and 0 pass with a
    // range of 5. The differences are widened to 64 bits before squaring because map coordinates
    // could overflow an int.
    const int64_t dx = static_cast<int64_t>(pos.x) - m_Pos.x, dy = static_cast<int64_t>(pos.y) - m_Pos.y;
    const int64_t dz = static_cast<int64_t>(pos.z) - m_Pos.z;
    return dx * dx + dy * dy + dz * dz <= static_cast<int64_t>(range) * range;
}

int64_t SNpc::DistanceSquareTo(const SNpc* other) const
{
    // The largest value stands for not comparable, so range tests on the result fail by
    // themselves. Height is left out of the distance.
    if (!other || other->m_MapIndex != m_MapIndex)
        return INT64_MAX;
    const int64_t dx = static_cast<int64_t>(other->m_Pos.x) - m_Pos.x;
    const int64_t dy = static_cast<int64_t>(other->m_Pos.y) - m_Pos.y;
    return dx * dx + dy * dy;
}

int64_t SNpc::DistanceSquareToIdx(int32_t poolIndex) const
{
    const SNpc* other = SGetLiveNpc(poolIndex);
    // A missing character gives 0 here, not the INT64_MAX that DistanceSquareTo gives for null.
    return other ? DistanceSquareTo(other) : 0;
}

bool SNpc::IsInRange(const SNpc* other, int32_t range) const
{
    // Strictly inside: a character exactly at the range is out, while IsPlayerInRadius and ChkPos
    // include the edge.
    return other && DistanceSquareTo(other) < static_cast<int64_t>(range) * range;
}

bool SNpc::IsPlayerInRadius(int32_t playerIndex) const
{
    const SNpc* player = SGetLiveNpc(playerIndex);
    const int64_t r = GetRadius();
    return player && DistanceSquareTo(player) <= r * r;
}

bool SNpc::IsFarFromSpawn(int32_t range) const
{
    const int64_t dx = static_cast<int64_t>(m_SpawnPos.x) - m_Pos.x, dy = static_cast<int64_t>(m_SpawnPos.y) - m_Pos.y;
    // Measured on the ground plane, and exactly at the range already counts as far.
    return dx * dx + dy * dy >= static_cast<int64_t>(range) * range;
}

// Answers 1 when moved, 0 without a valid map, and -1 when the character has no region or the new
// place lies in none. Nothing has changed in the last two cases.
int32_t SNpc::ChgPos(const SLogicVectorBase& pos, int32_t moveKind, int32_t notify)
{
    INpcMapLink* link = SGetNpcMapLink();
    if (!link || m_MapIndex < 0 || !link->IsValidMap(m_MapIndex))
        return 0;
    if (m_RegionIndex == -1)
        return -1;
    const int32_t region = link->CalcRegionIndex(m_MapIndex, pos);
    if (region == -1)
        return -1;
    // The region changes before UpdatePos, because that call goes on to move riders and check
    // traps, which may look the character up on the map.
    if (region != m_RegionIndex)
        link->ChgNpcRegion(m_MapIndex, m_PoolIndex, m_RegionIndex, region);
    UpdatePos(pos, moveKind, notify, 1);
    return 1;
}

void SNpc::UpdatePos(const SLogicVectorBase& pos, int32_t moveKind, int32_t notify, int32_t report)
{
    const SLogicVectorBase old = m_Pos;
    const bool changed = pos.x != old.x || pos.y != old.y || pos.z != old.z;
    if (changed)
        m_PosChanged = 1;
    m_Pos = pos;
    // The collision record holds its own copy of the position and has to follow it, as SetDirNow
    // does for the direction.
    m_Collide.m_Pos = pos;
    // A negative coordinate means no place on a map: it is stored, but the model, the marker and
    // the reports are left alone.
    if (pos.x < 0 || pos.y < 0 || pos.z < 0)
        return;
    m_Represent.MoveTo(pos, moveKind, 0, -1);
    m_LocalMarker.SetPos(pos);
    // Comes last because riders, traps and hooks work from the new position. With report 0 the
    // move stays silent and riders stay behind.
    if (changed && report)
        ReportPosChange(old, notify);
}

void SNpc::ReportPosChange(const SLogicVectorBase& old, int32_t notify)
{
    INpcMapLink* link = SGetNpcMapLink();
    // Riders move with their carrier; links whose rider rides another carrier now are dropped.
    const SLogicVectorBase delta{m_Pos.x - old.x, m_Pos.y - old.y, m_Pos.z - old.z};
    // The loop advances by hand because erase already returns the next entry; a further step would
    // skip a rider.
    for (auto it = m_Attached.begin(); it != m_Attached.end();) {
        SNpc* rider = SGetLiveNpc(it->m_Index);
        if (it->m_Kind != 0) {
            ++it;
            continue;
        }
        if (!rider || rider->m_Id != it->m_Id || rider->m_AttachedTo.GetIndex() != m_PoolIndex) {
            it = m_Attached.erase(it);
            continue;
        }
        const SLogicVectorBase end =
            link ? link->MoveTest3D(rider->m_MapIndex, rider->m_PoolIndex, rider->m_Pos, delta)
                 : SLogicVectorBase{rider->m_Pos.x + delta.x, rider->m_Pos.y + delta.y, rider->m_Pos.z + delta.z};
        // Going through ChgPos updates the rider's region too and carries along any riders of its
        // own.
        rider->ChgPos(end, 2, 1);
        ++it;
    }
    if (this == SGetLocalPlayerNpc())
        SGetNpcPlayerLink().OnMoved(m_Pos);
    m_MoveTick = m_TickCount;
    if (link && m_MapIndex >= 0 && (m_Type == NPC_TYPE_PLAYER || (GetSpecialFlags() & 0x80000)))
        link->CheckTrap(m_MapIndex, m_PoolIndex, old, m_Pos, notify != 0);
    const SNpc* me = SGetLocalPlayerNpc();
    const int32_t team = me ? me->GetNumeric(NPC_NUM_TEAMID) : 0;
    const SNpcUpperHooks& hooks = SGetNpcUpperHooks();
    // Team 0 means no team; without that test, characters outside any team would all pass for team
    // members.
    if (team != 0 && me != this && m_Numeric[NPC_NUM_TEAMID] == team && hooks.TeamMemberMoved)
        hooks.TeamMemberMoved(this);
}

void SNpc::TurnRiders(int32_t delta)
{
    // Without the math utility the carrier still turns, but its riders stay where they are.
    if (!g_pMathUtility || !g_pMathUtility->IsReady())
        return;
    INpcMapLink* link = SGetNpcMapLink();
    // Riders keep their place on the carrier: their offset turns with it, unless something blocks.
    for (auto it = m_Attached.begin(); it != m_Attached.end();) {
        SNpc* rider = SGetLiveNpc(it->m_Index);
        if (it->m_Kind != 0) {
            ++it;
            continue;
        }
        if (!rider || rider->m_Id != it->m_Id || rider->m_AttachedTo.GetIndex() != m_PoolIndex) {
            it = m_Attached.erase(it);
            continue;
        }
        const SLogicVectorBase offset{rider->m_Pos.x - m_Pos.x, rider->m_Pos.y - m_Pos.y, 0};
        SLogicVectorBase turned{};
        g_pMathUtility->RotVectorByZAxis(offset, delta, turned);
        // The move is the difference between the turned and the old offset: an offset of (100, 0)
        // that turns into (0, 100) needs a move of (-100, 100). Heights are left alone.
        const SLogicVectorBase move{turned.x - offset.x, turned.y - offset.y, 0};
        const SLogicVectorBase end =
            link ? link->MoveTest3D(rider->m_MapIndex, rider->m_PoolIndex, rider->m_Pos, move)
                 : SLogicVectorBase{rider->m_Pos.x + move.x, rider->m_Pos.y + move.y, rider->m_Pos.z};
        rider->ChgPos(end, 2, 1);
        ++it;
    }
}

void SNpc::SetDirNow(int32_t d)
{
    // Set on each call, so it tells whether the latest one changed the facing, even when the
    // method then returns at once.
    m_Turned = d != m_Dir ? 1 : 0;
    if (d == m_Dir)
        return;
    // The difference is not wrapped: from 65000 to 500 it is -64500, which on a circle of 65536 is
    // the same turn as 1036.
    const int32_t delta = d - m_Dir;
    m_Dir = d;
    m_Collide.m_Dir = d;
    // Riders are moved around the carrier here, but their own facing is not changed.
    TurnRiders(delta);
    m_PosChanged = 1;
    if (this == SGetLocalPlayerNpc()) {
        IScriptEnv* env = SGetClientScriptEnv();
        if (env) {
            SScriptCallHelper call(env, SScriptFuncPath("OnPlayerEvent", "Turn"), false);
            if (call.PushArg(d))
                call.Call();
        }
    }
}

int32_t SNpc::Turn(int32_t direction, int32_t, int32_t apply, int32_t setWanted, int32_t)
{
    // Wraps once, which is enough for -65536 to 131071; callers have to stay within that.
    if (direction < 0)
        direction += 65536;
    else if (direction > 65535)
        direction -= 65536;
    // Remembered so that a turn the action refuses now can still be made by a later TurnStep.
    if (setWanted)
        m_WantedDir = direction;
    if (apply)
        FaceNow(direction);
    return TurnStep();
}

void SNpc::SetDirection(int32_t direction)
{
    // Takes effect at once: it does not ask the action whether it may turn, and it does not
    // redirect a cast, both of which Turn does.
    m_WantedDir = direction & 0xFFFF;
    SetDirNow(m_WantedDir);
}

void SNpc::FaceNow(int32_t direction)
{
    if (m_Action.GetCurKind() != NPCDO_SKILL) {
        SetDirNow(direction);
        return;
    }
    // A cast faces along with its aim: the aim turns to the new direction, keeping its pitch, and
    // the cast shows the facing itself.
    if (m_Action.CanChgDir())
        m_Action.SetCastDir(direction & 0xFFFF, m_Action.GetCastPitch(), -1);
}

void SNpc::TurnToPos(const SLogicVectorBase& pos, int32_t mode, int32_t c)
{
    const int64_t dx = static_cast<int64_t>(pos.x) - m_Pos.x, dy = static_cast<int64_t>(pos.y) - m_Pos.y;
    // A point within 8 units on both axes is too near to give a steady direction, so the facing
    // stays.
    if ((dx <= 8 && dx >= -8 && dy <= 8 && dy >= -8) || !g_pMathUtility)
        return;
    Turn(g_pMathUtility->RotByZAxis(static_cast<int32_t>(dx), static_cast<int32_t>(dy)), mode, 1, 1, c);
}

int32_t SNpc::TurnStep()
{
    if (m_WantedDir == m_Dir)
        return m_Dir;
    // A turn the action may not take now waits for the next step.
    if (!m_Action.CanChgDir())
        return 0;
    // During a cast FaceNow leaves m_Dir to the action, so the direction returned next may still
    // be the old one. The 0 returned for a refused turn is also a valid direction.
    FaceNow(m_WantedDir);
    return m_Dir;
}

