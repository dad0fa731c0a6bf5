// Combat results held until the owner's cast reaches their hit, and their landing on targets.
#include "client/logic/npc/npc_combat_ef.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "base/logic_math.h"
#include "client/core/client_graphic.h"
#include "client/core/logic_random.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_missle_link.h"
#include "client/logic/npc/npc_motion.h"
#include "client/logic/npc/npc_res.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/npc/npc_upper_hooks.h"
#include "client/logic/player/missle_template.h"
#include "client/logic/player/skill.h"
#include "client/logic/player/skill_template.h"
#include "script/script_call.h"
#include "system/time.h"

// NewRecord casts raw pool blocks to SCombatInfoDesc, so a record larger than a block would write
// into the memory beyond it.
static_assert(sizeof(SCombatInfoDesc) <= SNpcSet::COMBAT_RESULT_SIZE, "a result fits a pool block");

namespace {

SNpc* OwnerNpc(int32_t owner) { return SGetLiveNpc(owner); }

// The target of a result as the helper's owner sees it.
SNpc* FindResultTarget(int32_t owner, int32_t id)
{
    SNpcSet* set = SNpcSet::Instance();
    return set && id != 0 ? set->FindCombatTarget(OwnerNpc(owner), static_cast<uint32_t>(id)) : nullptr;
}

void RaiseCombatInfo(SNpc* target, int32_t kind, int32_t code, int32_t amount)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    SCombatUnit* unit = target->GetCombatUnit();
    const SNpcUpperHooks& hooks = SGetNpcUpperHooks();
    const bool ownSide = unit && hooks.CombatUnitOnSelfSide && hooks.CombatUnitOnSelfSide(unit);
    SCallScriptNames(env, SScriptFuncPath("OnRepresentEvent", "OnCombatInfo"), false, nullptr, 0,
                     SSCRIPTOBJARG{target, "SNpc"}, kind, code, amount, ownSide);
}

void RaiseRepresentInts(const char* function, SNpc* target, int32_t value, bool withTarget)
{
    IScriptEnv* env = SGetClientScriptEnv();
    const SScriptFuncPath path("OnRepresentEvent", function);
    if (withTarget)
        SCallScriptNames(env, path, false, nullptr, 0, SSCRIPTOBJARG{target, "SNpc"}, value);
    else
        SCallScriptNames(env, path, false, nullptr, 0, value);
}

const char* SkillText(int32_t skillId, int32_t col)
{
    const STabConfigQueryer row = SGetSkillTemplateRow(skillId);
    return row.IsValid() ? row.GetStr(col) : "";
}

// A missile's hit effect from its template: a scene object hit shows the blocked effects, the
// one near the ground or the one in the air; any other character the hit effect.
const char* MissleHitEffectName(uint32_t missleId, const SNpc* target)
{
    INpcMissleLink& link = SGetNpcMissleLink();
    const STabConfigQueryer row = SGetMissleTemplateRow(link.GetTemplateId(missleId));
    if (!row.IsValid())
        return "";
    int32_t col = MISSLET_EF_3;
    if (target && target->GetType() == NPC_TYPE_SCENEOBJ)
        col = link.IsNearGround(missleId) ? MISSLET_EF_5 : MISSLET_EF_4;
    return row.GetStr(col);
}

void PlayNamedEffect(SNpc* target, const char* name)
{
    if (target && name && name[0])
        target->GetRepresent().PlayEffectByName(name, 1, nullptr, -1);
}

// The hurt action's nine values: variant, type, x, y, vz, gravity, motion selector, top-rate
// byte, extra.
void StartHurtAction(SNpc& target, const int32_t (&v)[9])
{
    target.GetAction().Hurt(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
}

void PlayHitEffect(SNpc& target, const SCombatInfoDesc& r)
{
    // Only for source 0 is m_SkillId read as a skill here; with source 2 it holds a missile id, as
    // ApplyNow shows. Other sources, and skills without an effect name, show body effect 2.
    const char* name = r.m_Source == 0 ? SkillText(r.m_SkillId, SKILLT_CAST_EF_NAME) : "";
    if (name[0])
        PlayNamedEffect(&target, name);
    else
        target.GetRepresent().ClientCastEF(2, -1);
}

// Where the local player's hurt came from: an indicator at the screen centre, turned by the
// screen angle from the attacker to the player.
void ShowHurtDirection(const SNpc& attacker, const SNpc& player)
{
    IGraphic* g = SGetClientGraphic();
    const SNpcResSet* res = SGetNpcResTable();
    if (!g || !res)
        return;
    const float angle = g->GetScreenAngle(attacker.GetPos(), player.GetPos());
    // Angles from 90 up or below -90 use HurtEFLName as they are; the rest use HurtEFRName turned
    // by half a circle: 120 stays 120, while 30 becomes -150.
    const bool first = angle >= 90.0f || angle < -90.0f;
    const char* name = res->GetCommonName(first ? "HurtEFLName" : "HurtEFRName");
    if (!name || !name[0])
        return;
    SPlayCentredUiEffect(*g, name, static_cast<int32_t>(first ? angle : angle - 180.0f));
}

// 16.16 cosine or sine of an angle brought into 0..65535, from the logic tables when ready.
int32_t KnockTrig(int32_t angle, bool cosine)
{
    // The second remainder makes negative angles positive, since the sign of % follows the left
    // side: -16384 becomes 49152. An angle of 16384 is a quarter turn, so its sine is 65536 and
    // its cosine 0.
    const int32_t a = ((angle % 65536) + 65536) % 65536;
    if (g_pMathUtility && g_pMathUtility->IsReady())
        return cosine ? g_pMathUtility->AngleCos(a) : g_pMathUtility->AngleSin(a);
    const double r = a * 6.283185307179586 / 65536.0;
    return static_cast<int32_t>((cosine ? std::cos(r) : std::sin(r)) * 65536.0);
}

}  // namespace

// Cast actions 0 to 31 map to motions 43 to 74, 32 to 66 map to 0 and others to -1. BeginCast
// refuses both 0 and -1, so such skills open no group and their results land at once.
int32_t SGetCastMotionId(int32_t castAction)
{
    if (castAction >= 0 && castAction <= 31)
        return 43 + castAction;
    if (castAction >= 32 && castAction <= 66)
        return 0;
    return -1;
}

// The groups hold raw pointers into the result pool, which the map would not give back by itself;
// DropGroup returns them without applying them.
SNpcCombatEFHelper::~SNpcCombatEFHelper()
{
    for (auto& g : m_Groups)
        DropGroup(g.second);
}

// Ids run from 1 to MAX_GROUP_ID and then start again at 1. 0 is skipped because m_CurGroup uses
// it for no current group.
uint32_t SNpcCombatEFHelper::NextGroupId(uint32_t counter)
{
    uint32_t id = counter + 1;
    if (id > MAX_GROUP_ID)
        id = 0;
    if (id == 0)
        id = 1;
    return id;
}

void SNpcCombatEFHelper::Init(int32_t owner)
{
    for (auto& g : m_Groups)
        DropGroup(g.second);
    m_Groups.clear();
    m_CurGroup = 0;
    m_Applying = 0;
    m_KillCount = 0;
    m_GroupCounter = 0;
    m_Owner = owner;
}

void SNpcCombatEFHelper::Uninit()
{
    // The flush comes first because Apply needs the owner to land the held kills; an owner of -1
    // afterwards makes AddCombatResult refuse results.
    Flush();
    m_Owner = -1;
}

// Opens the group in which AddCombatResult holds this skill's results, and makes it current. Kills
// still held for the previous group land now; its other results stay and wait for their hit frame
// or for Tick. Returns 0, leaving the current group as it is, when the skill has no cast motion.
uint32_t SNpcCombatEFHelper::BeginCast(int32_t skillId)
{
    const STabConfigQueryer row = SGetSkillTemplateRow(skillId);
    if (!row.IsValid() || SGetCastMotionId(row.GetInt(SKILLT_CASTACION)) <= 0)
        return 0;
    const uint32_t id = NextGroupId(m_GroupCounter);
    m_GroupCounter = id;
    auto cur = m_Groups.find(m_CurGroup);
    if (m_CurGroup != 0 && cur != m_Groups.end())
        ApplyPendingKills(cur->second);
    auto old = m_Groups.find(id);
    if (old != m_Groups.end()) {
        DropGroup(old->second);
        m_Groups.erase(old);
    }
    SCombatDlyEF& g = m_Groups[id];
    g.m_SkillId = skillId;
    g.m_StartTime = SGetMilliSecondes();
    m_CurGroup = id;
    if (SNpc* owner = OwnerNpc(m_Owner)) {
        const int32_t motion = SGetCastMotionId(row.GetInt(SKILLT_CASTACION));
        owner->GetRepresent().ResetDmgEndTriggerProp(motion, &OnDmgEndTrigger, TriggerCookie(id, m_Owner), 0);
        owner->GetRepresent().ResetKeyFrameTriggerProp(motion, &OnKeyFrame, TriggerCookie(id, m_Owner));
    }
    return id;
}

uintptr_t SNpcCombatEFHelper::TriggerCookie(uint32_t group, int32_t owner)
{
    // Packs group and owner into the one value a trigger carries, with the group in the low 16
    // bits: group 5 of owner 3 gives 0x30005. The trigger callbacks are static and find the owner,
    // and through it the helper, by this value.
    return static_cast<uintptr_t>(group & 0xFFFF) | (static_cast<uintptr_t>(static_cast<uint32_t>(owner)) << 16);
}

void SNpcCombatEFHelper::OnDmgTrigger(int32_t /*code*/, uintptr_t user, const void* data, int32_t /*value*/)
{
    SNpc* owner = OwnerNpc(static_cast<int32_t>(user >> 16));
    if (!owner || !data)
        return;
    // The data holds three 32-bit words, copied out because the pointer has no type: two hit
    // indices, of which the larger counts, and the target id. With 2 and 1 in the first two, hits
    // up to 2 land.
    int32_t words[3];
    std::memcpy(words, data, sizeof words);
    // The engine answers a registration only once its own hit has come; at the end of the
    // animation it names the element of the last frame, which can lie before it.
    const int32_t reached = words[0] > words[1] ? words[0] : words[1];
    owner->GetCombatEF().OnHitFrame(static_cast<uint32_t>(user & 0xFFFF), reached, words[2]);
}

void SNpcCombatEFHelper::OnDmgEndTrigger(int32_t /*code*/, uintptr_t user, const void* /*data*/, int32_t /*value*/)
{
    // The group ends by its expiry; a character gone by now is simply not looked at.
    (void)OwnerNpc(static_cast<int32_t>(user >> 16));
}

int32_t SNpcCombatEFHelper::OnKeyFrame(int32_t /*code*/, uintptr_t user, const void* /*data*/, int32_t /*last*/)
{
    // The damage itself waits for the damage triggers; a key frame only shows its effect.
    return OwnerNpc(static_cast<int32_t>(user >> 16)) ? 1 : 0;
}

// Makes up one result per hit of the cast motion and hands each to AddCombatResult, so they wait
// for the animation as other results do. BeginCast must have opened a current group. A skill with
// no damage in its template or in its first two damage lines gets none.
void SNpcCombatEFHelper::SimulateSkillHits(int32_t a, int32_t spread, int32_t targetId)
{
    auto cur = m_Groups.find(m_CurGroup);
    SNpc* owner = OwnerNpc(m_Owner);
    if (m_CurGroup == 0 || cur == m_Groups.end() || !owner)
        return;
    const int32_t skillId = cur->second.m_SkillId;
    const STabConfigQueryer row = SGetSkillTemplateRow(skillId);
    if (!row.IsValid())
        return;
    SSkill* skill = owner->GetSkillList().FindSkill(skillId);
    bool deals = row.GetInt(SKILLT_NPCDAMAGE_PERCENT) != 0;
    for (int32_t line = 0; skill && !deals && line < 2; ++line)
        deals = skill->CalcCurDamageVal(line) != 0 || skill->CalcCurNpcDmgP(line) != 0;
    const SNpcMotionSet* motions = SGetNpcMotionTable();
    const int32_t motionId = SGetCastMotionId(row.GetInt(SKILLT_CASTACION));
    const SNpcMotion* motion = motions && motionId >= 0 ? motions->GetMotion(owner->GetFigureId(), motionId) : nullptr;
    if (!deals || !motion)
        return;
    const int32_t hits = static_cast<int32_t>(motion->m_Hits.size());
    for (int32_t j = 0; j < hits; ++j) {
        SNpcCombatResultDesc r;
        r.m_HitIndex = j;
        r.m_TargetId = static_cast<uint32_t>(targetId);
        r.m_SkillId = skillId;
        r.m_Amount = -(a + (spread / 2 > 0 ? SLogicRand(spread / 2) : 0));
        AddCombatResult(r);
    }
}

int32_t SNpcCombatEFHelper::GetCurLastHit() const
{
    auto it = m_Groups.find(m_CurGroup);
    return m_CurGroup != 0 && it != m_Groups.end() ? it->second.m_LastHit : -1;
}

int32_t SNpcCombatEFHelper::GetCurSkill() const
{
    auto it = m_Groups.find(m_CurGroup);
    return m_CurGroup != 0 && it != m_Groups.end() ? it->second.m_SkillId : 0;
}

SCombatInfoDesc* SNpcCombatEFHelper::NewRecord(const SNpcCombatResultDesc& result, int32_t hit, int32_t amount,
                                               int32_t code)
{
    SNpcSet* set = SNpcSet::Instance();
    void* block = set ? set->AllocCombatResult() : nullptr;
    if (!block)
        return nullptr;
    // The block comes without construction, so the fields have to be written one by one; a field
    // added to SCombatInfoDesc must be set both here and in ApplyNow. Hit, amount and code come
    // from the caller, since a split changes them.
    auto* r = static_cast<SCombatInfoDesc*>(block);
    r->m_TargetId = static_cast<int32_t>(result.m_TargetId);
    r->m_Kind = result.m_Kind;
    r->m_Source = result.m_Source;
    r->m_Code = code;
    r->m_Extra = result.m_Extra;
    r->m_SkillId = result.m_SkillId;
    r->m_Amount = amount;
    std::memcpy(r->m_Values, result.m_Values, sizeof r->m_Values);
    r->m_HitIndex = hit;
    return r;
}

void SNpcCombatEFHelper::FreeRecord(SCombatInfoDesc* record)
{
    if (SNpcSet* set = SNpcSet::Instance())
        set->FreeCombatResult(record);
}

void SNpcCombatEFHelper::DropGroup(SCombatDlyEF& group)
{
    for (auto& h : group.m_Results) {
        for (SCombatInfoDesc* r : h.second.m_Pending)
            FreeRecord(r);
        h.second.m_Pending.clear();
    }
    group.m_Results.clear();
}

// Decides whether a result waits for its hit frame or lands at once. It waits only when it comes
// from source 0 and carries the skill of the current group; otherwise it goes to ApplyNow. False
// means only that the helper has no owner.
bool SNpcCombatEFHelper::AddCombatResult(const SNpcCombatResultDesc& result)
{
    if (m_Owner < 0)
        return false;
    if (result.m_Source != 0) {
        ApplyNow(result);
        return true;
    }
    auto git = m_Groups.find(m_CurGroup);
    if (m_CurGroup == 0 || git == m_Groups.end() || git->second.m_SkillId != result.m_SkillId ||
        !SGetSkillTemplateRow(result.m_SkillId).IsValid()) {
        ApplyNow(result);
        return true;
    }
    const uint32_t group = m_CurGroup;
    const int32_t hit = result.m_HitIndex < 0 ? 0 : result.m_HitIndex;
    const int32_t n = result.m_Split;
    struct SPart {
        int32_t m_Hit;
        int32_t m_Amount;
        int32_t m_Code;
    };
    std::vector<SPart> parts;
    if (n <= 0) {
        parts.push_back({hit, result.m_Amount, result.m_Code});
    } else if (result.m_Kind == 0 || result.m_Kind == 1) {
        // Each hit shows at least one point, so the parts can add up to more than the amount.
        int32_t part = result.m_Amount / n;
        // Division drops the remainder and can reach 0: -10 over 3 hits gives three parts of -3,
        // while -2 over 5 hits would give 0 and becomes five parts of -1.
        if (result.m_Amount > 0 && part < 1)
            part = 1;
        if (result.m_Amount < 0 && part > -1)
            part = -1;
        for (int32_t i = 0; i < n; ++i)
            parts.push_back({hit + i, part, result.m_Code});
    } else if (result.m_Kind == 3) {
        // Each part but the last carries act 5, which Apply turns into a mere shake; the last
        // keeps the real code. 0x23 over three hits becomes 0x53, 0x53, 0x23.
        for (int32_t i = 0; i < n; ++i)
            parts.push_back({hit + i, result.m_Amount, i + 1 < n ? (0x50 | (result.m_Code & 0xf)) : result.m_Code});
    }
    for (const SPart& p : parts) {
        SCombatInfoDesc* r = NewRecord(result, p.m_Hit, p.m_Amount, p.m_Code);
        if (!r)
            break;
        // The group is looked up anew for each part: Register can land a result at once, and the
        // scripts and casts that follow can change the groups. A record that finds no group goes
        // back to the pool.
        auto g = m_Groups.find(group);
        if (g == m_Groups.end()) {
            FreeRecord(r);
            break;
        }
        g->second.m_Results[p.m_Hit].m_Pending.push_back(r);
        Register(group, p.m_Hit, r->m_TargetId, r->m_Extra);
    }
    return true;
}

// Asks the animation for one trigger per hit and target of a group. In m_Fired a missing entry
// means not asked yet, 0 means asked and waiting, and 1 means already reached; in that last case
// the result just queued is fired straight away.
void SNpcCombatEFHelper::Register(uint32_t group, int32_t hit, int32_t targetId, int32_t extra)
{
    auto g = m_Groups.find(group);
    if (g == m_Groups.end())
        return;
    SCombatResultRecord& rec = g->second.m_Results[hit];
    auto f = rec.m_Fired.find(targetId);
    if (f != rec.m_Fired.end()) {
        if (f->second == 1)
            Fire(rec, targetId);
        return;
    }
    // The entry is written before the trigger is registered: an immediate answer sets it to 1
    // through OnHitFrame, and writing 0 afterwards would make later results wait for a hit that is
    // past.
    rec.m_Fired[targetId] = 0;
    const int32_t skillId = g->second.m_SkillId;
    SNpc* owner = OwnerNpc(m_Owner);
    SSkill* skill = owner ? owner->GetSkillList().FindSkill(skillId) : nullptr;
    if (!skill)
        return;
    const int32_t action = skill->GetActionId();
    const SNpc* target = FindResultTarget(m_Owner, targetId);
    const int32_t model = target ? target->GetRepresent().GetNodeId() : -1;
    // The facade may answer at once when the animation is past the hit already.
    owner->GetRepresent().ResetDmgTriggerBase(SGetCastMotionId(action == -1 ? 1 : action), &OnDmgTrigger,
                                              TriggerCookie(group, m_Owner), targetId, model, hit, extra);
}

// Lands the held results of one target. They leave the queue before the first is applied, since
// applying can come back into this helper, and each block is copied and freed first, so Apply does
// not depend on the pool.
void SNpcCombatEFHelper::Fire(SCombatResultRecord& record, int32_t targetId)
{
    std::vector<SCombatInfoDesc*> due;
    for (auto it = record.m_Pending.begin(); it != record.m_Pending.end();) {
        if ((*it)->m_TargetId == targetId || (*it)->m_TargetId == 0) {
            due.push_back(*it);
            it = record.m_Pending.erase(it);
        } else {
            ++it;
        }
    }
    for (SCombatInfoDesc* r : due) {
        SCombatInfoDesc copy = *r;
        FreeRecord(r);
        Apply(copy);
    }
}

// Lands for one target everything held up to the reached hit, so hits the animation ran past are
// caught up: with 0, 1 and 2 held, reaching 1 lands 0 and 1. Frames reported while m_Applying is
// set are ignored.
void SNpcCombatEFHelper::OnHitFrame(uint32_t group, int32_t hit, int32_t targetId)
{
    if (m_Applying || !OwnerNpc(m_Owner))
        return;
    auto g = m_Groups.find(group);
    if (g == m_Groups.end())
        return;
    // Each hit reported for the group restarts its life, so Tick counts from the last sign of the
    // animation instead of the start of the cast.
    g->second.m_StartTime = SGetMilliSecondes();
    std::vector<int32_t> hits;
    for (auto& h : g->second.m_Results) {
        if (h.first <= hit)
            hits.push_back(h.first);
    }
    // Only the hit numbers are kept across Fire; group and hit are looked up again because
    // applying may have erased them.
    for (int32_t h : hits) {
        auto gg = m_Groups.find(group);
        if (gg == m_Groups.end())
            return;
        auto rec = gg->second.m_Results.find(h);
        if (rec == gg->second.m_Results.end())
            continue;
        rec->second.m_Fired[targetId] = 1;
        Fire(rec->second, targetId);
    }
    auto after = m_Groups.find(group);
    if (after != m_Groups.end())
        after->second.m_LastHit = hit;
}

void SNpcCombatEFHelper::ApplyPendingKills(SCombatDlyEF& group) { ApplyPending(group, true); }

template <class Take>
void SNpcCombatEFHelper::TakePending(SCombatDlyEF& group, Take take, std::vector<SCombatInfoDesc>& due)
{
    for (auto& h : group.m_Results) {
        for (auto it = h.second.m_Pending.begin(); it != h.second.m_Pending.end();) {
            if (take(**it)) {
                due.push_back(**it);
                FreeRecord(*it);
                it = h.second.m_Pending.erase(it);
            } else {
                ++it;
            }
        }
    }
}

void SNpcCombatEFHelper::ApplyPending(SCombatDlyEF& group, bool killsOnly)
{
    std::vector<SCombatInfoDesc> due;
    TakePending(group, [killsOnly](const SCombatInfoDesc& r) { return !killsOnly || r.m_Kind == 4; }, due);
    for (SCombatInfoDesc& r : due)
        Apply(r);
}

// Lands whatever an expired group still holds rather than dropping it, so a result whose trigger
// never came still counts. If the group was the current one, m_CurGroup goes to 0, and until the
// next cast new results go straight to ApplyNow.
void SNpcCombatEFHelper::Tick()
{
    const uint32_t now = SGetMilliSecondes();
    std::vector<uint32_t> expired;
    for (const auto& g : m_Groups)
        if (now - g.second.m_StartTime > GROUP_LIFE_MS)
            expired.push_back(g.first);
    for (uint32_t id : expired) {
        auto g = m_Groups.find(id);
        if (g == m_Groups.end())
            continue;
        // Out of the groups before anything lands: applying can start casts and report hits.
        SCombatDlyEF group = std::move(g->second);
        m_Groups.erase(g);
        if (id == m_CurGroup)
            m_CurGroup = 0;
        ApplyPending(group, false);
    }
}

bool SNpcCombatEFHelper::HasPending() const
{
    for (const auto& g : m_Groups)
        for (const auto& h : g.second.m_Results)
            if (!h.second.m_Pending.empty())
                return true;
    return false;
}

void SNpcCombatEFHelper::Flush()
{
    std::vector<uint32_t> ids;
    for (auto& g : m_Groups)
        ids.push_back(g.first);
    // Of the held results only kills, kind 4, are landed here. The ids are copied first because
    // landing a kill can add or remove groups, which would upset a loop over the map itself.
    for (uint32_t id : ids) {
        auto g = m_Groups.find(id);
        if (g != m_Groups.end())
            ApplyPendingKills(g->second);
    }
    if (m_Applying)
        return;
    for (auto& g : m_Groups)
        DropGroup(g.second);
    m_Groups.clear();
    m_CurGroup = 0;
}

// Lands everything held for one target across the groups, whatever hit it belongs to. Does nothing
// while m_Applying is set.
void SNpcCombatEFHelper::LandPendingFor(int32_t targetId)
{
    if (m_Applying)
        return;
    // Taken out before anything lands: applying can start casts and report hits.
    std::vector<SCombatInfoDesc> due;
    for (auto& g : m_Groups)
        TakePending(g.second, [targetId](const SCombatInfoDesc& r) { return r.m_TargetId == targetId; }, due);
    for (SCombatInfoDesc& r : due)
        Apply(r);
}

// Lands a result from a record on the stack, without a group or a pool block. For kinds 3 to 5 an
// effect follows on the owner, not on the target: the skill's own for source 1, the missile's for
// source 2.
void SNpcCombatEFHelper::ApplyNow(const SNpcCombatResultDesc& result)
{
    SCombatInfoDesc r;
    r.m_TargetId = static_cast<int32_t>(result.m_TargetId);
    r.m_Kind = result.m_Kind;
    r.m_Source = result.m_Source;
    r.m_Code = result.m_Code;
    r.m_Extra = result.m_Extra;
    r.m_SkillId = result.m_SkillId;
    r.m_Amount = result.m_Amount;
    std::memcpy(r.m_Values, result.m_Values, sizeof r.m_Values);
    r.m_HitIndex = result.m_HitIndex;
    // The hit may move or remove its target: a missile's effect is chosen by the target as hit.
    const char* missleEf = "";
    if (r.m_Source == 2 && r.m_Kind >= 3 && r.m_Kind <= 5)
        missleEf = MissleHitEffectName(static_cast<uint32_t>(r.m_SkillId), FindResultTarget(m_Owner, r.m_TargetId));
    Apply(r);
    if (r.m_Kind < 3 || r.m_Kind > 5)
        return;
    if (r.m_Source == 1)
        PlayNamedEffect(OwnerNpc(m_Owner), SkillText(r.m_SkillId, SKILLT_AFFECT_EF_NAME));
    else if (r.m_Source == 2)
        PlayNamedEffect(OwnerNpc(m_Owner), missleEf);
}

void SNpcCombatEFHelper::Apply(SCombatInfoDesc& r)
{
    SNpc* owner = OwnerNpc(m_Owner);
    SNpc* target = FindResultTarget(m_Owner, r.m_TargetId);
    if (!owner || !target)
        return;
    // OnHitFrame and LandPendingFor return at once while this is set, so a trigger answered during
    // the landing does not start another one.
    m_Applying = 1;
    const uint32_t targetId = static_cast<uint32_t>(target->GetId());
    switch (r.m_Kind) {
    case 0: {
        RaiseCombatInfo(target, 0, r.m_Code, r.m_Amount);
        target->ModCurLifeV(-r.m_Amount);
        target->RequestHeadRefresh();
        if (r.m_Amount < 0 && target->IsClientPlayer())
            ShowHurtDirection(*owner, *target);
        // RaiseCombatInfo runs scripts, so the id is compared with the one saved above; the
        // follow-up is left out if the object now carries another id.
        if (r.m_Source == 0 && target->GetId() == static_cast<int32_t>(targetId)) {
            SSkill* skill = owner->GetSkillList().FindSkill(r.m_SkillId);
            const STabConfigQueryer row = SGetSkillTemplateRow(r.m_SkillId);
            const bool last = skill && r.m_HitIndex == skill->GetLastHitIdx(owner->GetIndex());
            const bool applySel = row.IsValid() && row.GetInt(SKILLT_COMBAT_APPLYSEL_FUNC) >= 1;
            // Running out of life kills here only on the skill's last hit, unless the
            // SKILLT_COMBAT_APPLYSEL_FUNC column is 1 or more. In a cast of three hits, reaching 0
            // on the first does not call KillSelf until the last one lands.
            if ((last || applySel) && target->GetLife() <= 0 && !target->IsDead() && target->GetNoDeathCounter() == 0)
                target->KillSelf(owner);
            PlayNamedEffect(target, SkillText(r.m_SkillId, SKILLT_HURT_EF_NAME));
        }
        // The scripts and the death above can take the target away.
        target = FindResultTarget(m_Owner, r.m_TargetId);
        if (target && target->GetCombatUnit() && r.m_Amount >= 1) {
            const SNpcUpperHooks& hooks = SGetNpcUpperHooks();
            if (hooks.CombatUnitHit)
                hooks.CombatUnitHit(target->GetCombatUnit());
        }
        break;
    }
    case 1:
        RaiseCombatInfo(target, 1, r.m_Code, r.m_Amount);
        break;
    case 2:
        RaiseCombatInfo(target, 2, r.m_Code, 0);
        break;
    case 3: {
        if (target->IsActDead())
            break;
        // The code holds the act in its upper bits and the hurt variant in the low four: 0x23 is
        // act 2, variant 3.
        const int32_t act = r.m_Code >> 4;
        const int32_t* v = r.m_Values;
        if (act == 1 || act == 3) {
            target->SetDesyncStart(0);
            const int32_t hv[9] = {r.m_Code & 0xf, act, v[0], v[1], act == 1 ? v[5] : 0, -1, 0, 102, 0};
            StartHurtAction(*target, hv);
            PlayHitEffect(*target, r);
        } else if (act == 2) {
            target->SetDesyncStart(0);
            const int32_t d = v[6];
            const int32_t c = KnockTrig(v[3], true);
            const int32_t s = KnockTrig(v[3], false);
            // Distance v[6] and angle v[3] become x and y. At 200 and 8192, an eighth of a turn,
            // cosine and sine are about 46341 and both results come to 141. The product is taken
            // in 64 bits because 32768 times 65536 no longer fits in 32.
            const int32_t hv[9] = {r.m_Code & 0xf,
                                   2,
                                   static_cast<int32_t>((static_cast<int64_t>(d) * c) >> 16),
                                   static_cast<int32_t>((static_cast<int64_t>(d) * s) >> 16),
                                   v[7],
                                   v[4],
                                   v[5],
                                   v[8],
                                   v[9]};
            StartHurtAction(*target, hv);
            target->SetBodyUserData(&owner->GetCollideRecord());
            PlayHitEffect(*target, r);
        } else if (act == 4) {
            owner->PauseAction(v[0]);
        } else if (act == 5) {
            if (!(target->GetHeadInfoFlags() & 0x40)) {
                const SShakeNodeDesc shake{600, 100, 100};
                target->GetRepresent().Shake(shake);
            }
        } else if (act == 6) {
            target->SetDesyncStart(0);
            // The server's hurt kind travels in the code's low nibble (the amount is 0 there).
            const int32_t hv[9] = {r.m_Code & 0xf, 2, v[3], v[4], v[5], v[6], v[7], v[8], v[9]};
            StartHurtAction(*target, hv);
            PlayHitEffect(*target, r);
        }
        break;
    }
    case 4: {
        // A target already acting dead takes no second kill, so the kill count is not raised twice
        // and the body is not moved again.
        if (target->IsActDead())
            break;
        if (owner->IsClientPlayer() && target->IsNormalOrPlayer()) {
            ++m_KillCount;
            RaiseRepresentInts("OnKillTrigger", nullptr, m_KillCount, false);
        }
        const SLogicVectorBase pos{r.m_Values[0], r.m_Values[1], r.m_Values[2]};
        target->ChgPos(pos, 5, 1);
        // The upper 16 bits of the value hold the facing; the unsigned cast keeps it positive, so
        // 0xC0000000 gives 49152 and not -16384.
        target->Turn(static_cast<int32_t>(static_cast<uint32_t>(r.m_Values[7]) >> 16), 1, 1, 1, 0);
        if (target->GetNoDeathCounter() == 0)
            target->DieBy(owner, r.m_Values[3], r.m_Values[4], r.m_Values[5], r.m_Values[6], r.m_Values[7]);
        if (pos.x != 0 || pos.y != 0 || pos.z != 0)
            PlayNamedEffect(target, SkillText(r.m_SkillId, SKILLT_HURT_AWAY_EFNAME));
        break;
    }
    case 6:
        RaiseRepresentInts("OnSpecialHit", target, r.m_Amount, true);
        break;
    default:
        break;
    }
    m_Applying = 0;
}
