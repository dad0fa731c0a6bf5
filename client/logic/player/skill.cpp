// The skill instance: template accessors, level values, changes, the cast check and the cost.
#include "client/logic/player/skill.h"

#include <climits>
#include <string>

#include "client/core/client_graphic.h"
#include "client/core/logic_random.h"
#include "client/core/logic_world.h"
#include "client/core/record_schema.h"
#include "client/core/tab_config.h"
#include "client/core/user_func_mgr.h"
#include "client/logic/player/skill_events.h"
#include "client/logic/player/skill_link.h"
#include "client/logic/player/skill_list.h"
#include "client/logic/player/skill_mgr.h"
#include "client/logic/player/skill_records.h"
#include "client/logic/player/skill_tables.h"
#include "client/logic/player/skill_template.h"
#include "script/script_call.h"
#include "system/time.h"

namespace {

// Values that servers and scripts change wrap as 32-bit integers.
int32_t WrapAdd(int32_t a, int32_t b)
{
    // The sum goes through unsigned because signed overflow is undefined in C++; INT32_MAX plus 1
    // comes out as INT32_MIN.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Callers add in 64 bits before passing v, so the sum cannot overflow ahead of the clamp. Both
// bounds must fit in 32 bits, or the cast would cut them.
int32_t SaturateI32(int64_t v, int64_t lo, int64_t hi)
{
    return static_cast<int32_t>(v < lo ? lo : v > hi ? hi : v);
}

// Null when there is no logic world, so each caller tests the result before using it.
SUserFuncMgr* UserFuncs()
{
    SClientLogicWorld* w = SGetLogicWorld();
    return w ? w->m_pUserFuncMgr : nullptr;
}

// The 16-bit angle of a pitch, clamped to a quarter turn up or down.
int32_t ClampPitch(int32_t pitch)
{
    // The mask turns a negative pitch into its 16-bit form, -0x1000 into 0xf000. Angles past a
    // quarter turn then snap to the nearer limit: 0x5000 becomes 0x4000 and 0x9000 becomes 0xc000.
    int32_t p = pitch & 0xffff;
    if (p >= 0x4001 && p <= 0x7fff)
        p = 0x4000;
    else if (p >= 0x8000 && p <= 0xbfff)
        p = 0xc000;
    return p;
}

// The angle between two directions folded to 0..0x8000.
int32_t FoldAngle(int32_t a, int32_t b)
{
    // Masking the difference makes it wrap around the circle: 0x0100 against 0xff00 gives 0x0200.
    // With the arguments swapped it is 0xfe00, which the fold also brings to 0x0200.
    int32_t d = (a - b) & 0xffff;
    return d > 0x8000 ? 0x10000 - d : d;
}

}  // namespace

// Puts the instance back to its template's state: level, hit mask and threat come from the row,
// and the server values other than the state start at 0. The owner becomes -1, so it has to be set
// after this call for IsCooling to find a character.
void SSkill::Init(int32_t id, int32_t state)
{
    const STabConfigQueryer row = SGetSkillTemplateRow(id);
    m_TemplateId = id;
    m_CoolDownEnd = 0;
    m_CoolDownRound = 0;
    for (int32_t& v : m_SvrValues)
        v = 0;
    m_SvrValues[SKILL_SV_STATE] = state;
    m_Level = row.GetInt(SKILLT_LV);
    m_Owner = -1;
    m_ExtraCastSpeed = 0;
    for (int32_t& v : m_ScriptExtra)
        v = 0;
    // Relaxed order is enough for a mask that stands alone: changes to it are atomic, but they say
    // nothing about when other fields become visible to another thread.
    m_HitMask.store(row.GetInt(SKILLT_NOTIFY_TRIGGER_FLAG), std::memory_order_relaxed);
    m_Threat = row.GetInt(SKILLT_THREAT);
}

// Takes over the changeable values of another instance. The template id, owner, threat, hit mask
// and cooldown round are not copied and stay as they are here.
void SSkill::CopyFrom(const SSkill& other)
{
    m_CoolDownEnd = other.m_CoolDownEnd;
    for (int i = 0; i < SKILL_SV_COUNT; ++i)
        m_SvrValues[i] = other.m_SvrValues[i];
    m_Level = other.m_Level;
    m_ExtraCastSpeed = other.m_ExtraCastSpeed;
    for (int i = 0; i < SKILL_XV_COUNT; ++i)
        m_ScriptExtra[i] = other.m_ScriptExtra[i];
}

// Writes each entry into the value table and then, for a local player's slot, raises the event
// that goes with its index. Old and new values are not compared, so a record that repeats a state
// raises its event again.
void SSkill::ApplySvrValues(int32_t owner, const SRecordValues& msg)
{
    ISkillNpcLink& link = SGetSkillNpcLink();
    const SSkillRecords::SSkillValuesMsg r = SRecordAs<SSkillRecords::SSkillValuesMsg>(msg);
    r.values.Each<SSkillRecords::SSkillValue>([this, owner, &link](const SSkillRecords::SSkillValue& e) {
        const uint32_t index = e.index;
        const int32_t value = e.value;
        // The index is unsigned, so this one comparison covers both ends; an entry outside the
        // table is not stored. The store comes before the events, so their handlers find the new
        // value.
        if (index < SKILL_SV_COUNT)
            m_SvrValues[index] = value;
        if (!link.IsLocalPlayerSlot(owner))
            return;
        if (index == SKILL_SV_EXTRA_LEVEL) {
            SRaiseSkillEvent("OnExtraLevelChg", m_TemplateId);
        } else if (index == SKILL_SV_ENHANCE) {
            SRaiseSkillEvent("EnhanceStateChged", m_TemplateId);
        } else if (index == SKILL_SV_STATE) {
            SNpcSkillList* list = link.GetSkillList(owner);
            // A usable state counts as gaining the skill, and whatever else arrives as a state
            // counts as losing it. The list is told before the script event in both branches.
            if (GetStatus() == SKILL_STATE_USABLE) {
                if (list)
                    list->OnSkillAdded(this);
                // The add event has this further test, while the removal event below goes out for
                // any local player slot.
                if (link.IsClientPlayer(owner))
                    SRaiseSkillAddEvent(this);
            } else {
                if (list)
                    list->OnSkillRemoved(this);
                SRaiseSkillEvent("RmvSkill", m_TemplateId);
            }
        }
    });
}

int32_t SSkill::GetEnhancedCount() const
{
    int32_t n = 0;
    for (int32_t i = 0; i <= 6; ++i)
        n += IsEnhanced(i) ? 1 : 0;
    return n;
}

// A missing row reads as 0, the same as a stored 0. Callers for which 0 has a meaning of its own
// must ask HasRow first, as IsPhysical does.
int32_t SSkill::RowInt(int32_t col) const
{
    const STabConfigQueryer row = SGetSkillTemplateRow(m_TemplateId);
    return row.IsValid() ? row.GetInt(col) : 0;
}

bool SSkill::HasRow() const { return SGetSkillTemplateRow(m_TemplateId).IsValid(); }

// Writes out one text getter per column, so a further text column takes one more line in the list
// below.
#define ZNV_SKILL_STR(Name, Col) \
    const char* SSkill::Name() const { return SGetSkillTemplateRow(m_TemplateId).GetStr(Col); }
ZNV_SKILL_STR(GetName, SKILLT_NAME)
ZNV_SKILL_STR(GetTipOrgDesc, SKILLT_TIPS_DESC)
ZNV_SKILL_STR(GetUpgradeDesc, SKILLT_UPGRADE_DESC)
ZNV_SKILL_STR(GetCapEfDesc, SKILLT_CAPEF_DESC)
ZNV_SKILL_STR(GetIcon, SKILLT_ICON)
ZNV_SKILL_STR(GetUnableImage, SKILLT_UNABLE_IMAGE)
#undef ZNV_SKILL_STR

const char* SSkill::GetTipDesc()
{
    const STabConfigQueryer row = SGetSkillTemplateRow(m_TemplateId);
    if (!row.IsValid())
        return "";
    const int32_t func = row.GetInt(SKILLT_TIPS_DESC_USER_ID);
    IScriptEnv* env = SGetClientScriptEnv();
    // Without a function number of at least 1, or without a script environment, the tip is the
    // fixed text of the row.
    if (func < 1 || !env)
        return row.GetStr(SKILLT_TIPS_DESC);
    // The script function fills this string through its pointer, and the result points into it. It
    // is not part of the skill: a caller that keeps the text must copy it, since building another
    // tip clears the string first.
    std::string& tip = SSkillMgr::TipText();
    tip.clear();
    SCallSkillUserFunc(func, &tip, SSCRIPTOBJARG{this, "SSkill"});
    return tip.c_str();
}

#define ZNV_SKILL_INT(Name, Col) \
    int32_t SSkill::Name() const { return RowInt(Col); }
ZNV_SKILL_INT(GetStyle, SKILLT_STYLE)
ZNV_SKILL_INT(GetActStyle, SKILLT_ACT_STYLE)
ZNV_SKILL_INT(GetTemplateLv, SKILLT_LV)
ZNV_SKILL_INT(GetReqPlayerLv, SKILLT_PLAYER_LV)
ZNV_SKILL_INT(GetMaxLevel, SKILLT_MAX_LV)
ZNV_SKILL_INT(GetOrignalMaxLevel, SKILLT_ORIGINAL_LV_MAX)
ZNV_SKILL_INT(GetTargetType, SKILLT_TARGET)
ZNV_SKILL_INT(GetDefFunc, SKILLT_DEF_USE_TYPE)
ZNV_SKILL_INT(GetSpecialFlag, SKILLT_SPECIAL_FLAG)
ZNV_SKILL_INT(GetQuality, SKILLT_QUALITY)
ZNV_SKILL_INT(GetCostType, SKILLT_COST_TYPE)
ZNV_SKILL_INT(GetUserStatusID, SKILLT_INNER_STATUS)
ZNV_SKILL_INT(GetTeamFunc, SKILLT_COMBAT_TEAMFUNC)
ZNV_SKILL_INT(GetCombatEFId, SKILLT_COMBATEFFECT_ID)
ZNV_SKILL_INT(GetActVal, SKILLT_COMBAT_WAIT)
ZNV_SKILL_INT(GetCombatExTime, SKILLT_COMBAT_EXTIME)
ZNV_SKILL_INT(GetMixRunType, SKILLT_MIXRUN_TYPE)
ZNV_SKILL_INT(GetAttackRadius, SKILLT_ATTACK_RADIUS)
ZNV_SKILL_INT(GetActionId, SKILLT_CASTACION)
ZNV_SKILL_INT(GetChgDirAngleLimit, SKILLT_CHGDIR_ANGLE_LIMIT)
#undef ZNV_SKILL_INT

bool SSkill::IsPassive() const { return HasRow() && GetStyle() == SKILL_STYLE_PASSIVE; }
bool SSkill::IsTargetStyle() const { return HasRow() && GetStyle() == SKILL_STYLE_TARGET; }
bool SSkill::IsSelfStyle() const { return GetStyle() == SKILL_STYLE_SELF; }
bool SSkill::IsPosStyle() const { return GetStyle() == SKILL_STYLE_POS; }
// Basic type 0 is a real value here, so without the HasRow test a skill with no row would pass as
// physical. IsGroup(0) has the same need.
bool SSkill::IsPhysical() const { return HasRow() && RowInt(SKILLT_BASICTYPE) == 0; }
bool SSkill::IsGroup(int32_t g) const { return HasRow() && RowInt(SKILLT_GROUP) == g; }
bool SSkill::CanNoFightUse() const { return (GetSpecialFlag() & 0x10) != 0; }
int32_t SSkill::GetEnergyCost() const { return RowInt(SKILLT_COST_VAL) + m_SvrValues[SKILL_SV_ENERGY_BASE]; }
// The column counts seconds and the result is milliseconds, so 3 gives 3000. The extra 200 ms that
// CoolDown puts on its end time is not included.
int32_t SSkill::GetCoolDown() const { return RowInt(SKILLT_COMBAT_CD) * 1000; }
int32_t SSkill::GetMainSeriesId() const { return SGetSkillMainSeries(m_TemplateId); }

const char* SSkill::GetDefFuncStr() const
{
    // Without a row the answer is an empty text, which keeps it apart from the "0" of a row whose
    // number is 0.
    return HasRow() ? SIdToString(static_cast<uint32_t>(GetDefFunc())) : "";
}

int32_t SSkill::GetCastRange() const
{
    // Position skills measure by the cast radius, all other styles by the attack radius. CanCast
    // and FindAutoTarget both take their range from here.
    return RowInt(GetStyle() == SKILL_STYLE_POS ? SKILLT_CAST_RADIUS : SKILLT_ATTACK_RADIUS);
}

bool SSkill::IsCate(int32_t cate) const { return SSkillMgr::IsCate(m_TemplateId, cate); }

bool SSkill::IsNoDamage() const
{
    if (!HasRow() || GetDamagePercent() < 0)
        return false;
    // The basic type doubles as the index of the damage slot to look at, which works for 0 and 1;
    // a skill of another type is never reported as free of damage.
    const int32_t basic = RowInt(SKILLT_BASICTYPE);
    return (basic == 0 || basic == 1) && GetDamageVal(basic) == 0;
}

int32_t SSkill::GetDamageVal(int32_t i) const
{
    if (i < 0 || i > 2)
        return 0;
    const STabConfigQueryer row = SGetSkillTemplateRow(m_TemplateId);
    if (!row.IsValid())
        return 0;
    const int64_t l = GetTotalLevel();
    // Each slot has three columns in a row, hence the step of 3. The growth is in ten-thousandths
    // and truncates once, after the product: value 100, level 10, factors 5000 and 100 give 100 +
    // 10 * (5000 + 1000) / 10000 = 106.
    const int64_t val = row.GetInt(SKILLT_DAMAGE_VAL_0 + 3 * i);
    const int64_t lvp = row.GetInt(SKILLT_DAMAGE_LVP_0 + 3 * i);
    const int64_t lvp2 = row.GetInt(SKILLT_DAMAGE_LVP2_0 + 3 * i);
    // Computed in 64 bits; the result is taken back to 32.
    return static_cast<int32_t>(val + l * (lvp + lvp2 * l) / 10000);
}

int32_t SSkill::CalcCurDamageVal(int32_t i) const
{
    if (i < 0 || i > 2)
        return 0;
    // The extras lie in pairs, flat amount first and percent second, so slot 1 has them at offsets
    // 2 and 3. The addition is unsigned so that it wraps instead of overflowing.
    return static_cast<int32_t>(static_cast<uint32_t>(GetDamageVal(i)) +
                                static_cast<uint32_t>(m_SvrValues[SKILL_SV_EXTRA_DMG + 2 * i]));
}

int32_t SSkill::GetDamagePercent() const
{
    // Growth counts from level 1, which gives the plain base: base 100 with scale 5 gives 115 at
    // level 4.
    return static_cast<int32_t>(RowInt(SKILLT_NPCDAMAGE_PERCENT) +
                                int64_t{RowInt(SKILLT_NPCDAMAGE_PERCENT_LV_SCALE)} * (int64_t{GetTotalLevel()} - 1));
}

int32_t SSkill::CalcCurNpcDmgP(int32_t i) const
{
    // An index outside the three slots still gets the skill's base percentage, just without an
    // extra.
    if (i < 0 || i > 2)
        return GetDamagePercent();
    return static_cast<int32_t>(int64_t{GetDamagePercent()} + m_SvrValues[SKILL_SV_EXTRA_DMG + 2 * i + 1]);
}

int32_t SSkill::GetCurUserDataVal(int32_t i) const
{
    if (i < 0 || i > 3)
        return 0;
    const STabConfigQueryer row = SGetSkillTemplateRow(m_TemplateId);
    if (!row.IsValid())
        return 0;
    // Levels count from 1 here, so level 1 yields the plain value. With value 10, factors 2 and 1
    // and level 4 the result is 10 + 3 * (2 + 1 * 3) = 25; unlike the damage formula there is no
    // division.
    const int64_t l1 = int64_t{GetTotalLevel()} - 1;
    const int64_t u = row.GetInt(SKILLT_SPECIAL_USERDATA_0 + 4 * i);
    const int64_t c = row.GetInt(SKILLT_SPECIAL_USERDATALVCHG_0 + 4 * i);
    const int64_t c2 = row.GetInt(SKILLT_SPECIAL_USERDATALVCHG2_0 + 4 * i);
    return static_cast<int32_t>(u + l1 * (c + c2 * l1));
}

int32_t SSkill::ClientShowCurUserValType(int32_t i) const
{
    return i >= 0 && i <= 3 ? RowInt(SKILLT_USER_DATA_VALDISPLAYTYPE_0 + 4 * i) : 0;
}

int32_t SSkill::GetCombatVal() const
{
    const int64_t l = GetTotalLevel();
    const int64_t v = l * (RowInt(SKILLT_COMBATVAL_CALC_C_SCALE) + int64_t{RowInt(SKILLT_COMBATVAL_CALC_C_SQUARE)} * l +
                           RowInt(SKILLT_COMBATVAL_CALC_C_FIX)) /
                      10000;
    return static_cast<int32_t>(v);
}

int32_t SSkill::GetTotalCost() const
{
    // The percentage part is taken from the local player's limits, whoever owns the skill. With no
    // local character, or a cost type other than 0 (life) and 1 (mana), just this flat part is
    // returned.
    const int32_t flat = m_SvrValues[SKILL_SV_EXTRA_COST];
    ISkillNpcLink& link = SGetSkillNpcLink();
    const int32_t local = link.GetLocalPlayerNpc();
    const int32_t type = GetCostType();
    if (local < 0 || !link.GetNpc(local) || (type != 0 && type != 1))
        return flat;
    const int64_t limit = type == 0 ? link.GetLifeUpLimit(local) : link.GetManaUpLimit(local);
    // Template and server percentages add up before they are applied: flat 20, 5 percent together
    // and a limit of 1000 give 20 + 50 = 70.
    const int64_t p = int64_t{RowInt(SKILLT_COST_P)} + m_SvrValues[SKILL_SV_EXTRA_COST_P];
    return static_cast<int32_t>(flat + p * limit / 100);
}

int32_t SSkill::GetLvUpCost(int32_t level) const { return SGetSkillLvUpCost(m_TemplateId, level); }

void SSkill::SetStatus(int32_t s)
{
    // States outside 0 to 2 are ignored. No event is raised and no list is told, in contrast to a
    // state that arrives through ApplySvrValues.
    if (s >= 0 && s <= 2 && s != m_SvrValues[SKILL_SV_STATE])
        m_SvrValues[SKILL_SV_STATE] = s;
}

void SSkill::ModLevel(int32_t d)
{
    const STabConfigQueryer row = SGetSkillTemplateRow(m_TemplateId);
    if (!row.IsValid() || d == 0)
        return;
    // The original level cap comes first; the ordinary maximum stands in when that cap is zero or
    // negative.
    int32_t max = row.GetInt(SKILLT_ORIGINAL_LV_MAX);
    if (max <= 0)
        max = row.GetInt(SKILLT_MAX_LV);
    // A change that would leave 0..max is dropped whole, not clamped. Level 5 with 2 extra and d =
    // 3 makes 10: under a cap of 10 the extra becomes 5, under a cap of 9 nothing changes.
    const int64_t total = int64_t{d} + m_Level + GetExtraLevel();
    if (total >= 0 && total <= max)
        m_SvrValues[SKILL_SV_EXTRA_LEVEL] = static_cast<int32_t>(total - m_Level);
}

void SSkill::ChgExtraDamageV(int32_t i, int32_t v)
{
    if (i < 0 || i > 1)
        return;
    int32_t& cur = m_SvrValues[SKILL_SV_EXTRA_DMG + 2 * i];
    // The flat extra never drops below 0 here: 10 changed by -30 ends at 0. ChgExtraDamageVP
    // writes the same entry but lets it go negative.
    cur = SaturateI32(int64_t{cur} + v, 0, INT32_MAX);
}

void SSkill::ChgExtraDamageVP(int32_t i, int32_t p)
{
    if (i < 0 || i > 1)
        return;
    // The product wraps in 32 bits, as the value table expects; the division truncates.
    const int32_t delta = static_cast<int32_t>(static_cast<uint32_t>(GetDamageVal(i)) * static_cast<uint32_t>(p)) / 100;
    // The percentage has become a fixed amount by now: 15 percent of a damage of 200 adds 30 to
    // the flat entry. It is not worked out again when the level changes later.
    int32_t& cur = m_SvrValues[SKILL_SV_EXTRA_DMG + 2 * i];
    cur = SaturateI32(int64_t{cur} + delta, -INT32_MAX, INT32_MAX);
}

void SSkill::ModEnergyDeltaCost(int32_t d)
{
    m_SvrValues[SKILL_SV_ENERGY_DELTA] = SaturateI32(int64_t{m_SvrValues[SKILL_SV_ENERGY_BASE]} + d, -INT32_MAX, INT32_MAX);
}

void SSkill::ChgHitMaskBit(int32_t i, bool on)
{
    if (i < 0 || i > 31)
        return;
    // The shift is done on an unsigned 1 so that bit 31 is well defined.
    const int32_t bit = static_cast<int32_t>(1u << i);
    // Setting and clearing are single atomic steps, so two threads changing different bits at once
    // do not lose each other's change.
    if (on)
        m_HitMask.fetch_or(bit, std::memory_order_relaxed);
    else
        m_HitMask.fetch_and(~bit, std::memory_order_relaxed);
}

void SSkill::ChgExtraFlags(int32_t bits, bool on)
{
    int32_t& f = m_SvrValues[SKILL_SV_EXTRA_FLAGS];
    f = on ? (f | bits) : (f & ~bits);
}

void SSkill::ChgExtraRadius(int32_t v)
{
    if (v != 0)
        m_SvrValues[SKILL_SV_EXTRA_RADIUS] = WrapAdd(m_SvrValues[SKILL_SV_EXTRA_RADIUS], v);
}

void SSkill::ChgExtraWidth(int32_t v)
{
    if (v != 0)
        m_SvrValues[SKILL_SV_EXTRA_WIDTH] = WrapAdd(m_SvrValues[SKILL_SV_EXTRA_WIDTH], v);
}

void SSkill::ChgExtraAngle(int32_t degrees)
{
    // Cutting the degrees to 16 bits keeps the product below inside 32 bits, since 32767 * 65536
    // still fits. A full turn is 65536, so 90 degrees become 16384; a single degree truncates to
    // 182.
    const int32_t d = static_cast<int16_t>(degrees);
    if (d != 0)
        m_SvrValues[SKILL_SV_EXTRA_ANGLE] = WrapAdd(m_SvrValues[SKILL_SV_EXTRA_ANGLE], d * 65536 / 360);
}

void SSkill::ChgScriptExtra(int32_t i, int32_t delta)
{
    if (i >= 0 && i < SKILL_XV_COUNT)
        m_ScriptExtra[i] = WrapAdd(m_ScriptExtra[i], delta);
}

// Sets two independent ends, one on the millisecond clock and one in combat rounds. Passing -1 for
// ms asks for the template's own cooldown.
void SSkill::CoolDown(int32_t ms, int32_t baseRound)
{
    if (ms == -1)
        ms = RowInt(SKILLT_COMBAT_CD) * 1000;
    // A duration of 0 leaves the earlier clock end standing. Otherwise 200 ms are added on top, so
    // 3000 ends 3200 ms from now.
    if (ms != 0)
        m_CoolDownEnd = SGetMilliSecondes() + static_cast<uint32_t>(ms) + 200;
    SUserFuncMgr* funcs = UserFuncs();
    const int32_t rounds = funcs ? funcs->CallIntFunc(223, ms, 0, 0) : 0;
    // This is the first round in which the skill is free again: base round 4 with 3 rounds gives
    // 6, so IsCooling holds in rounds 4 and 5. Without a function manager the count is 0 and the
    // base round is already free.
    m_CoolDownRound = baseRound + rounds - 1;
}

bool SSkill::IsCooling() const
{
    // Skills of use type 1 never count as cooling, whatever round is stored.
    if (RowInt(SKILLT_DEF_USE_TYPE) == 1)
        return false;
    ISkillNpcLink& link = SGetSkillNpcLink();
    if (!link.GetNpc(m_Owner))
        return false;
    // The answer rests on the combat round and not on the clock end. A negative round means not
    // cooling.
    const int32_t round = link.GetCombatRound(m_Owner);
    return round >= 0 && round < m_CoolDownRound;
}

// Tests whether the caster can pay and, unless checkOnly is set, takes the cost. CanCast calls it
// with checkOnly, so testing a cast costs nothing.
bool SSkill::PayCost(int32_t caster, bool checkOnly)
{
    ISkillNpcLink& link = SGetSkillNpcLink();
    if (!link.GetNpc(caster))
        return false;
    // Characters that are not of the gamer type cast for free.
    if (!link.IsGamerType(caster))
        return true;
    const int64_t p = int64_t{RowInt(SKILLT_COST_P)} + m_SvrValues[SKILL_SV_EXTRA_COST_P];
    const int64_t f = m_SvrValues[SKILL_SV_EXTRA_COST];
    const int32_t type = RowInt(SKILLT_COST_TYPE);
    // Type -1 means no cost; any other type besides life and mana is refused.
    if (type == -1)
        return true;
    if (type != 0 && type != 1)
        return false;
    const int64_t limit = type == 0 ? link.GetLifeUpLimit(caster) : link.GetManaUpLimit(caster);
    // Wider than the 32-bit product; a cost past the int range can never be paid.
    const int64_t cost = f + p * limit / 100;
    // A total reduced to zero or below counts as paid, so a negative cost never gives life or mana
    // back.
    if (cost < 1)
        return true;
    if (type == 0) {
        // Life must be greater than the cost, so paying cannot bring it to 0: life 100 does not
        // cover a cost of 100. Mana may be spent to the last point.
        if (link.GetLife(caster) <= cost)
            return false;
        if (!checkOnly)
            link.ModLifeV(caster, static_cast<int32_t>(-cost));
    } else {
        if (link.GetMana(caster) < cost)
            return false;
        if (!checkOnly)
            link.ModManaV(caster, static_cast<int32_t>(-cost));
    }
    return true;
}

// Takes the coordinates as ResolveCastTarget builds them: x = -1 means a target whose index is in
// y, x = -2 a direction with yaw in y and pitch in z, anything else a map point. The tests run in
// a fixed order and the first that fails decides the code shown to the player.
int32_t SSkill::CanCast(int32_t caster, int32_t x, int32_t y, int32_t z, int32_t flags, SSkillCastOut* out)
{
    ISkillNpcLink& link = SGetSkillNpcLink();
    if (!link.GetNpc(caster))
        return SKILL_CAST_COMMONFAILED;
    // Without this flag the existence of the caster is the sole condition.
    if ((flags & SKILL_CHECK_CHECKS) == 0)
        return SKILL_CAST_SUCCESS;
    if (GetStatus() != SKILL_STATE_USABLE)
        return SKILL_CAST_UNUSEABLE;
    const STabConfigQueryer row = SGetSkillTemplateRow(m_TemplateId);
    if (!row.IsValid())
        return SKILL_CAST_COMMONFAILED;
    const int32_t style = row.GetInt(SKILLT_STYLE);
    // Passive skills are accepted before death, cost and target are looked at.
    if (style == SKILL_STYLE_PASSIVE)
        return SKILL_CAST_SUCCESS;
    if (link.IsDead(caster))
        return SKILL_CAST_COMMONFAILED;
    if (!PayCost(caster, true)) {
        const int32_t type = row.GetInt(SKILLT_COST_TYPE);
        return type == 1 ? SKILL_CAST_COSTMANAFAILED
                         : type == 0 ? SKILL_CAST_COSTLIFEFAILED : SKILL_CAST_COSTWPENERGYFAILED;
    }
    if (style == SKILL_STYLE_TARGET && x != -1)
        return SKILL_CAST_TARGETNEEDED;
    if (!link.HasMap(caster) || link.IsDead(caster))
        return SKILL_CAST_COMMONFAILED;
    for (int32_t i = 0; i < 5; ++i) {
        // Entries below 1 are empty slots; one matching category among the five is enough to
        // refuse.
        const int32_t cate = link.GetForbidSkillCate(caster, i);
        if (cate >= 1 && IsCate(cate))
            return SKILL_CAST_INVALID_PLACE;
    }
    if (style == SKILL_STYLE_TARGET) {
        if (!link.GetNpc(y))
            return SKILL_CAST_TARGETNEEDED;
        if (!link.IsTargetable(caster, y, row.GetInt(SKILLT_TARGET)))
            return SKILL_CAST_WRONGTARGET;
    }
    // The yaw must fit in 16 bits. The unsigned shift also catches a negative y, whose upper bits
    // are set.
    if (style == SKILL_STYLE_SELF && (x != -2 || (static_cast<uint32_t>(y) >> 16) != 0))
        return SKILL_CAST_COMMONFAILED;
    // Characters of another type than 0 are done here: the sight line and range tests below do not
    // apply to them.
    if (link.GetType(caster) != 0)
        return SKILL_CAST_SUCCESS;
    if (!link.HasPlayer(caster))
        return SKILL_CAST_COMMONFAILED;
    const int32_t range = GetCastRange();
    const SLogicVectorBase from = link.GetPos(caster);
    // The sight line is tested just for long-range target skills; up to a range of 1600 an
    // obstacle does not refuse the cast.
    if (style == SKILL_STYLE_TARGET && range > 1600) {
        SLogicVectorBase to{x, y, z};
        bool test = true;
        if (x == -1) {
            test = link.IsSameMap(caster, y);
            to = link.GetPos(y);
        }
        if (test) {
            // Both ends are lifted by 128 units, so the line does not run along the positions' own
            // height.
            const SLogicVectorBase a{from.x, from.y, from.z + 128};
            const SLogicVectorBase b{to.x, to.y, to.z + 128};
            if (!link.IsLineFree(caster, a, b))
                return SKILL_CAST_TARGETOBJSTACLE;
        }
    }
    if ((flags & SKILL_CHECK_RANGE) == 0 || range < 1)
        return SKILL_CAST_SUCCESS;
    if (style == SKILL_STYLE_POS) {
        if (x < 0 || y < 0)
            return SKILL_CAST_COMMONFAILED;
        // For a point the caster's own radius extends the range; for a target further down it is
        // the target's radius. A negative sum must become 0, because squaring it would make it a
        // valid reach.
        int64_t reach = int64_t{range} + link.GetRadius(caster);
        if (reach < 0)
            reach = 0;
        const int64_t dx = int64_t{x} - from.x, dy = int64_t{y} - from.y;
        // Squares are compared in 64 bits, which avoids a root and overflow. The edge is out of
        // reach: with range 300 and radius 50 a distance of 349 passes and 350 does not. Height
        // does not count.
        if (dx * dx + dy * dy < reach * reach)
            return SKILL_CAST_SUCCESS;
        // Bit 0 tells the caller that m_Pos holds a place to move toward; it is set together with
        // the too-far answer.
        if (out) {
            out->m_Flags |= 1;
            out->m_Pos = SLogicVectorBase{x, y, z};
        }
        return SKILL_CAST_FARAWAY;
    }
    if (style != SKILL_STYLE_TARGET)
        return SKILL_CAST_SUCCESS;
    const SLogicVectorBase to = link.GetPos(y);
    int64_t reach = int64_t{range} + link.GetRadius(y);
    if (reach < 0)
        reach = 0;
    const int64_t dx = int64_t{to.x} - from.x, dy = int64_t{to.y} - from.y;
    if (dx * dx + dy * dy < reach * reach)
        return SKILL_CAST_SUCCESS;
    if (out) {
        out->m_Flags |= 1;
        out->m_Pos = to;
    }
    return SKILL_CAST_FARAWAY;
}

// Turns a target or point into the x, y, z and extra that CanCast and CalcCastDir read. Returns 0
// when the cast has what its style needs, non-zero otherwise; the outputs may be partly filled on
// failure.
int32_t SSkill::ResolveCastTarget(int32_t caster, int32_t target, const SLogicVectorBase* point, int32_t& x,
                                  int32_t& y, int32_t& z, int32_t& extra)
{
    ISkillNpcLink& link = SGetSkillNpcLink();
    x = y = z = extra = 0;
    if (!link.GetNpc(caster))
        return 1;
    const SLogicVectorBase from = link.GetPos(caster);
    // The caster's present direction is the fallback. A point takes precedence over a target, and
    // one at the caster's own x and y gives no direction, so the facing then stays.
    int32_t facing = link.GetDir(caster);
    const bool hasTarget = link.GetNpc(target) != nullptr;
    if (point) {
        if ((point->x != from.x || point->y != from.y) && g_pMathUtility)
            facing = g_pMathUtility->RotByZAxis(point->x - from.x, point->y - from.y);
    } else if (hasTarget) {
        const SLogicVectorBase to = link.GetPos(target);
        if ((to.x != from.x || to.y != from.y) && g_pMathUtility)
            facing = g_pMathUtility->RotByZAxis(to.x - from.x, to.y - from.y);
    }
    int32_t pitch = 0;
    if (link.IsClientPlayer(caster)) {
        int32_t yaw = facing, p = 0, e = 0;
        // The aim goes into local copies first, so a refused aim leaves the facing, pitch and
        // extra as they were.
        if (link.GetCastAim(caster, m_TemplateId, yaw, p, e)) {
            facing = yaw;
            pitch = p;
            extra = e;
        }
    }
    const int32_t style = GetStyle();
    if (style == SKILL_STYLE_POS) {
        if (!point)
            return 1;
        x = point->x;
        y = point->y;
        z = point->z;
        return 0;
    }
    if (style == SKILL_STYLE_SELF) {
        x = -2;
        y = facing;
        z = pitch;
        return 0;
    }
    if (style != SKILL_STYLE_TARGET || !HasRow()) {
        extra = 0;
        return 0;
    }
    x = -1;
    // Yaw takes the upper 16 bits and pitch the lower: 0x4000 and 0xf000 pack to 0x4000f000. The
    // shift is unsigned because a yaw of 0x8000 or more would reach the sign bit.
    z = static_cast<int32_t>(static_cast<uint32_t>(facing) << 16 | (static_cast<uint32_t>(pitch) & 0xffff));
    const int32_t flags = RowInt(SKILLT_TARGET);
    // The choice goes from the given target to the caster itself, when bit 0 of the target flags
    // allows it, and last to a search, which needs a point.
    if (hasTarget && link.IsTargetable(caster, target, flags)) {
        y = target;
        return 0;
    }
    if (flags & 1) {
        y = caster;
        return 0;
    }
    if (point) {
        const int32_t best = FindAutoTarget(caster, facing);
        if (best >= 0) {
            y = best;
            return 0;
        }
    }
    return SKILL_CAST_TARGETNEEDED;
}

// Picks the nearest targetable character in front of the caster, or -1. On equal distances the one
// listed first stays.
int32_t SSkill::FindAutoTarget(int32_t caster, int32_t yaw) const
{
    ISkillNpcLink& link = SGetSkillNpcLink();
    std::vector<int32_t> near;
    link.GetNearNpcs(caster, near);
    const SLogicVectorBase from = link.GetPos(caster);
    // Twice the cast range, not its square; the comparison below squares it. A cast range of 400
    // searches up to 800 units, so the result may still be too far for CanCast.
    const int64_t range2 = int64_t{2} * GetCastRange();
    const int32_t flags = RowInt(SKILLT_TARGET);
    int32_t best = -1;
    int64_t bestD = 0;
    for (int32_t npc : near) {
        if (!link.GetNpc(npc) || link.IsPendingRemoval(npc))
            continue;
        const SLogicVectorBase pos = link.GetPos(npc);
        const int64_t dz = int64_t{pos.z} - from.z;
        if (dz > 500 || dz < -500 || !link.IsTargetable(caster, npc, flags))
            continue;
        const int64_t dx = int64_t{pos.x} - from.x, dy = int64_t{pos.y} - from.y;
        const int64_t d2 = dx * dx + dy * dy + dz * dz;
        int32_t dev = 0;
        // Distance here includes height. The width 0x4000 is a quarter turn in all, 45 degrees to
        // each side of the yaw.
        if (d2 > range2 * range2 || !SSkillConeTest(from, pos, link.GetRadius(npc), yaw, 0, 0x4000, dev))
            continue;
        if (best < 0 || d2 < bestD) {
            best = npc;
            bestD = d2;
        }
    }
    return best;
}

// Tells whether a target's circle touches a cone around yaw + offset. out receives twice the
// remaining deviation and stays 0 when the test passes early.
bool SSkillConeTest(const SLogicVectorBase& caster, const SLogicVectorBase& target, int32_t radius, int32_t yaw,
                    int32_t offset, int32_t width, int32_t& out)
{
    out = 0;
    // A width outside 1..0xfffe stands for no angle limit, so everything passes.
    if (width < 1 || width > 0xfffe || !g_pMathUtility)
        return true;
    const int32_t c = (yaw + offset) & 0xffff;
    SLogicVector apex(caster);
    // The tip of the cone lies 64 units behind the caster, so targets right beside or on top of it
    // can still fall inside.
    apex.ExtendByAngle((c + 0x8000) & 0xffff, 64);
    const int32_t d = g_pMathUtility->Distance(apex, target);
    // A tip inside the target's circle is a hit. Returning here also keeps the division below away
    // from 0 and its ratio at 1 or less.
    if (d < radius || d <= 0)
        return true;
    const int32_t dir = g_pMathUtility->RotByZAxis(target.x - apex.x, target.y - apex.y);
    const int32_t factor = static_cast<int32_t>(g_pMathUtility->GetFactor());
    const int32_t asin = g_pMathUtility->AngleASin(static_cast<int32_t>(int64_t{radius} * factor / d));
    // Subtracting the half angle that the target's radius covers measures to its near edge, not
    // its centre.
    int32_t dev = FoldAngle(dir, c) - asin;
    // Doubled to compare with the full width: a deviation of 0x1800 gives 0x3000 and passes
    // 0x4000, while 0x2000 gives exactly 0x4000 and fails.
    out = (dev > 0 ? dev : 0) * 2;
    return out < width;
}

// Reads the direction back out of the coordinates that ResolveCastTarget packed. A cast at a point
// has no pitch.
void SSkill::CalcCastDir(const SLogicVectorBase& casterPos, int32_t x, int32_t y, int32_t z, int32_t& yaw,
                         int32_t& pitch)
{
    if (x == -2) {
        yaw = y;
        pitch = ClampPitch(z);
    } else if (x == -1) {
        yaw = static_cast<int32_t>(static_cast<uint32_t>(z) >> 16);
        // The whole packed value can be passed, since ClampPitch drops the yaw in the upper half.
        pitch = ClampPitch(z);
    } else {
        yaw = g_pMathUtility ? g_pMathUtility->RotByZAxis(x - casterPos.x, y - casterPos.y) : 0;
        pitch = 0;
    }
}

int32_t SSkill::ResetCastExtra(int32_t x, int32_t extra)
{
    if (x == -2)
        return 0;
    // A target cast keeps the upper half of the extra value, 0x12345678 becoming 0x12340000; a
    // direction cast drops it all and a point cast keeps it all.
    if (x == -1)
        return static_cast<int32_t>(static_cast<uint32_t>(extra) & 0xffff0000u);
    return extra;
}

int32_t SSkill::GetFirstHitIdx(int32_t caster) const
{
    int32_t hits = 0, frames = 0;
    if (!SGetSkillNpcLink().GetCastMotion(caster, GetActionId(), hits, frames))
        return -1;
    const uint32_t mask = static_cast<uint32_t>(GetHitMask());
    // Hits past the motion's count are ignored even if their bits are set, and the limit of 32
    // keeps the shift inside the mask. Mask 0x6 with 3 hits gives 1 here and 2 in GetLastHitIdx.
    for (int32_t i = 0; i < hits && i < 32; ++i)
        if (mask >> i & 1)
            return i;
    return -1;
}

int32_t SSkill::GetLastHitIdx(int32_t caster) const
{
    int32_t hits = 0, frames = 0;
    if (!SGetSkillNpcLink().GetCastMotion(caster, GetActionId(), hits, frames))
        return -1;
    const uint32_t mask = static_cast<uint32_t>(GetHitMask());
    for (int32_t i = (hits < 32 ? hits : 32) - 1; i >= 0; --i)
        if (mask >> i & 1)
            return i;
    return -1;
}

// The time from the template cannot outlast the first active hit: 500 with a hit at 300 gives 300.
// It is 0 for a dead caster or when no hit is active.
int32_t SSkill::GetActNoInterruptTime(int32_t caster) const
{
    ISkillNpcLink& link = SGetSkillNpcLink();
    if (!link.GetNpc(caster) || link.IsDead(caster))
        return 0;
    const int32_t first = GetFirstHitIdx(caster);
    if (first < 0)
        return 0;
    int32_t t = RowInt(SKILLT_ACTNO_INTERRUPTIME);
    if (t < 0)
        t = 0;
    const int32_t hitTime = link.GetCastHitTime(caster, GetActionId(), first);
    return t < hitTime ? t : hitTime;
}

float SSkill::GetCastSpeedFactor(int32_t caster) const
{
    // Both parts are percentages on top of 100, so 20 and 0 give 120 * 100 / 10000 = 1.2. A sum at
    // or below zero goes back to 100, which keeps the factor positive.
    int32_t a = SGetSkillNpcLink().GetCompoundAttr(caster, 15) + 100;
    if (a <= 0)
        a = 100;
    int32_t b = m_ExtraCastSpeed + RowInt(SKILLT_CASTSPEED) + 100;
    if (b <= 0)
        b = 100;
    return static_cast<float>(a) * static_cast<float>(b) / 10000.0f;
}

float SSkill::CalcTotalActTime(int32_t caster) const
{
    int32_t hits = 0, frames = 0;
    if (!SGetSkillNpcLink().GetCastMotion(caster, GetActionId(), hits, frames))
        return 0.0f;
    return GetCastSpeedFactor(caster) * static_cast<float>(frames) / 20.0f;
}

// Template and extra flags are joined by "or" here and in the three tests below, so an extra flag
// can grant a permission but not take one away. The bit numbers of the two sources differ.
bool SSkill::IsTurnInterruptible() const
{
    return (RowInt(SKILLT_INTERRUPTMODE) & 0x40) != 0 || (m_SvrValues[SKILL_SV_EXTRA_FLAGS] & 0x1) != 0;
}
bool SSkill::IsMoveInterruptible() const
{
    return (RowInt(SKILLT_INTERRUPTMODE) & 0x1) != 0 || (m_SvrValues[SKILL_SV_EXTRA_FLAGS] & 0x20) != 0;
}
bool SSkill::CanMoveCast() const
{
    return (RowInt(SKILLT_CANMOVECAST) & 0x1) != 0 || (m_SvrValues[SKILL_SV_EXTRA_FLAGS] & 0x8) != 0;
}
bool SSkill::CanTurnCast() const
{
    return RowInt(SKILLT_CANTURNCAST) != 0 || (m_SvrValues[SKILL_SV_EXTRA_FLAGS] & 0x4) != 0;
}

void SSkill::RunActScript(int32_t caster)
{
    const char* script = SGetSkillTemplateRow(m_TemplateId).GetStr(SKILLT_ACT_SCRIPT);
    IScriptEnv* env = SGetClientScriptEnv();
    SNpc* npc = SGetSkillNpcLink().GetNpc(caster);
    if (!script || !script[0] || !env || !npc)
        return;
    lua_State* L = env->GetLuaState();
    // The pushed object is taken off the Lua stack by lua_setglobal, which makes it visible to the
    // script as CurNpc.
    if (!env->PushObject(SSCRIPTOBJARG{npc, "SNpc"}))
        return;
    lua_setglobal(L, "CurNpc");
    // The text is the game's own data (the template table), run as a script chunk.
    env->DoString(script);
    // Clearing the global keeps later scripts from reaching this character through CurNpc after it
    // may be gone.
    lua_pushnil(L);
    lua_setglobal(L, "CurNpc");
}

void SSkill::ApplyInCombatStatus(int32_t flags, int32_t caster, int32_t target)
{
    const STabConfigQueryer row = SGetSkillTemplateRow(m_TemplateId);
    // One bit in common with the row's mask is enough to go on.
    if (!row.IsValid() || (flags & row.GetInt(SKILLT_INCOSTATUS_TGT0)) == 0)
        return;
    const int32_t func = row.GetInt(SKILLT_INCOSTATUS_0);
    SUserFuncMgr* funcs = UserFuncs();
    ISkillNpcLink& link = SGetSkillNpcLink();
    // A number below 1 means the row names no function.
    if (func >= 1 && funcs)
        funcs->CallSkillFunc(func, link.GetNpc(caster), this, link.GetNpc(target));
}
