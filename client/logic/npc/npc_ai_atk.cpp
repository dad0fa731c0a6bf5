// Action 3 of the AI: keep attacking one target with up to five skills chosen by mode, by the
// owner's life and by follow-up triggers; approach until the chosen skill reaches, cast, and keep
// distance, circle or chase between casts.
#include <algorithm>

#include "client/core/logic_random.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_ai.h"
#include "client/logic/npc/npc_ai_events.h"
#include "client/logic/npc/npc_ai_geo.h"
#include "client/logic/npc/npc_map_link.h"
#include "client/logic/npc/npc_template.h"
#include "client/logic/player/skill.h"
#include "client/logic/player/skill_link.h"
#include "client/logic/player/skill_template.h"
#include "system/time.h"

namespace {

// Compared squared in HandleFollowAtk, and skipped when ATK_NO_DROP_FAR is set.
constexpr int64_t kAtkDropDist = 20000;
// How long a selected skill stays current before AtkCastAttempt may select again, unless it is
// pinned.
constexpr uint32_t kAtkReselectMs = 2000;
// SetNextSkill sets these bits together, and a successful cast or AtkGiveUp clears them together.
// They lie above the low eight bits that ActionFollowAtk takes from the owner's attributes, so a
// configured value cannot preset them.
constexpr uint32_t kAtkRuntimeFlags = 0x100000 | 0x200000 | 0x400000;

bool AtkValidSkill(int32_t id) { return id >= 1 && id <= 4000; }

}  // namespace

// Returns the first match or -1. If a skill was passed twice, the setters that use this reach its
// first entry alone.
int32_t SNpcAI::FindEntry(int32_t skill) const
{
    const SNpcAIFollowAtk& a = m_Act.m_Atk;
    for (int32_t i = 0; i < a.m_Count; ++i)
        if (a.m_Entries[i].m_Skill == skill)
            return i;
    return -1;
}

void SNpcAI::ActionFollowAtk(SNpc* npc, int32_t castChance, int32_t mode, int32_t attackTimeMs, int32_t skill1,
                             int32_t life1, int32_t skill2, int32_t life2, int32_t skill3, int32_t life3,
                             int32_t skill4, int32_t life4, int32_t skill5, int32_t life5, int32_t patienceMs,
                             int32_t castLimitMs)
{
    SNpc* o = AvailableOwner();
    const int32_t skills[SNpcAIFollowAtk::ENTRIES] = {skill1, skill2, skill3, skill4, skill5};
    const int32_t lifes[SNpcAIFollowAtk::ENTRIES] = {life1, life2, life3, life4, life5};
    // A call without one valid skill id is refused before EndAction, so the current action goes
    // on.
    if (!npc || !o || std::none_of(skills, skills + SNpcAIFollowAtk::ENTRIES, AtkValidSkill))
        return;
    EndAction();
    SNpcAIFollowAtk& a = m_Act.m_Atk;
    const int32_t selMode = mode >= 1 && mode <= 3 ? mode : 0;
    for (int32_t i = 0; i < SNpcAIFollowAtk::ENTRIES; ++i) {
        // Skills the owner has not learned are skipped and the rest close up, so an entry index
        // can differ from the argument's position. Appending starts at m_Count, which EndAction
        // has to leave at zero.
        if (!AtkValidSkill(skills[i]) || !o->GetSkillList().FindSkill(skills[i]))
            continue;
        SNpcAISkillInfo& e = a.m_Entries[a.m_Count++];
        e = SNpcAISkillInfo{};
        e.m_Skill = skills[i];
        e.m_Life = lifes[i];
        e.m_MaxUses = 0x7fffffff;
        e.m_SelType = selMode;
        // Without a weight or percent of its own an entry takes part with an even share.
        e.m_SelValue = 1;
    }
    a.m_Mode = selMode;
    // If none of the skills was learned, the previous action has already ended and no new one
    // begins.
    if (a.m_Count == 0)
        return;
    m_Act.m_Type = ACT_FOLLOWATK;
    m_ActStart = SGetMilliSecondes();
    a.m_State = 0;
    a.m_CastChance = std::max(0, std::min(castChance, 100));
    a.m_AtkTime = attackTimeMs;
    // Patience is counted in handler calls, not milliseconds: 2500 ms gives 2, or 7 with AIF_FAST.
    // A nonzero value below one unit still counts as 1.
    const int32_t unit = (m_Flags & AIF_FAST) ? 333 : 1000;
    a.m_Patience = patienceMs / unit;
    if (patienceMs != 0 && a.m_Patience == 0)
        a.m_Patience = 1;
    a.m_Cur = -1;
    a.m_LastCast = 0;
    a.m_SelTime = 0;
    // Counting from now makes the owner wait the attack interval before its first regular cast
    // too.
    a.m_LastCastTime = SGetMilliSecondes();
    a.m_CastLimit = castLimitMs;
    a.m_AttemptStart = 0;
    a.m_CastCount = 0;
    a.m_Flags = static_cast<uint32_t>(o->GetAIAtkAttr()) & 0xFF;
    a.m_Roll = SLogicRandPercentHit(castChance) ? 1 : 0;
    // Value 4 means that no movement pattern has been picked yet; KeepDistance draws one on first
    // use.
    a.m_DistState = 4;
    // Odd and even indices circle in opposite directions, which spreads out a group around the
    // same target.
    a.m_Side = o->GetIndex() % 2;
    o->SetTargetNpc(npc);
    if (!o->IsActionBusy())
        o->TurnToPos(npc->GetPos(), 1, 0);
    HandleFollowAtk();
}

void SNpcAI::SetAtkTimeInt(int32_t ms)
{
    if (m_Act.m_Type == ACT_FOLLOWATK)
        m_Act.m_Atk.m_AtkTime = ms;
}

// For each attribute, -1 leaves the bit as it is, 0 clears it and another value sets it.
void SNpcAI::SetFollowAtkAttr(int32_t b4, int32_t b8, int32_t b10, int32_t b20)
{
    if (m_Act.m_Type != ACT_FOLLOWATK)
        return;
    uint32_t& f = m_Act.m_Atk.m_Flags;
    const auto set = [&f](uint32_t bit, int32_t v) {
        if (v != -1)
            f = v ? (f | bit) : (f & ~bit);
    };
    set(ATK_KEEP_DIST, b4);
    set(ATK_CIRCLE, b8);
    set(ATK_CHASE_AFTER, b10);
    set(ATK_CHASE_HURT, b20);
}

// Type 5 takes the entry out of normal selection, since SelectEntry looks for types 1 to 3.
// AtkApproach casts it instead when the owner's life falls to the threshold.
void SNpcAI::SetSklSelSelfLifeP(int32_t skill, int32_t lifePercent, int32_t step, int32_t maxUses)
{
    if (m_Act.m_Type != ACT_FOLLOWATK || !AtkValidSkill(skill))
        return;
    const int32_t i = FindEntry(skill);
    if (i < 0)
        return;
    SNpcAISkillInfo& e = m_Act.m_Atk.m_Entries[i];
    e.m_SelType = 5;
    e.m_SelValue = lifePercent;
    e.m_LifeStep = step;
    e.m_MaxUses = maxUses;
}

void SNpcAI::SetSklStatusFilter(int32_t skill, int32_t a, int32_t b, int32_t c)
{
    if (m_Act.m_Type != ACT_FOLLOWATK || !AtkValidSkill(skill))
        return;
    const int32_t i = FindEntry(skill);
    if (i < 0)
        return;
    int32_t* f = m_Act.m_Atk.m_Entries[i].m_Filter;
    f[0] = a;
    f[1] = b;
    f[2] = c;
}

// After every everyN uses of skillA, rolls chance to make skillB the next skill. Both must already
// be entries of this attack; the link is stored as an entry index.
void SNpcAI::SetAtkSkillTrig(int32_t skillA, int32_t everyN, int32_t chance, int32_t skillB, int32_t immediate)
{
    if (m_Act.m_Type != ACT_FOLLOWATK || !AtkValidSkill(skillA) || !AtkValidSkill(skillB) || everyN <= 0 ||
        chance <= 0)
        return;
    const int32_t ia = FindEntry(skillA);
    const int32_t ib = FindEntry(skillB);
    if (ia < 0 || ib < 0)
        return;
    SNpcAISkillInfo& e = m_Act.m_Atk.m_Entries[ia];
    e.m_TrigEvery = everyN;
    e.m_TrigChance = chance;
    e.m_TrigTarget = ib;
    // Counting starts at the current uses: with 4 uses so far and everyN at 3, the first roll
    // comes at the seventh.
    e.m_TrigSnap = e.m_Uses;
    e.m_TrigImm = immediate;
}

// Links the skills into a chain in which each cast immediately calls for the next. The first
// invalid or unknown skill cuts the list, so A, B, C, 0, D links A to B and B to C. The last
// linked skill keeps whatever trigger it had.
void SNpcAI::SetAtkSkillTrigSet(int32_t s1, int32_t s2, int32_t s3, int32_t s4, int32_t s5)
{
    if (m_Act.m_Type != ACT_FOLLOWATK)
        return;
    const int32_t skills[5] = {s1, s2, s3, s4, s5};
    int32_t entries[5];
    int32_t n = 0;
    for (const int32_t s : skills) {
        const int32_t i = AtkValidSkill(s) ? FindEntry(s) : -1;
        if (i < 0)
            break;
        entries[n++] = i;
    }
    for (int32_t k = 0; k + 1 < n; ++k) {
        SNpcAISkillInfo& e = m_Act.m_Atk.m_Entries[entries[k]];
        e.m_TrigEvery = 1;
        e.m_TrigChance = 100;
        e.m_TrigTarget = entries[k + 1];
        e.m_TrigSnap = e.m_Uses;
        e.m_TrigImm = 1;
    }
}

void SNpcAI::AtkImmCastSkill(int32_t skill, int32_t roll)
{
    if (m_Act.m_Type != ACT_FOLLOWATK || !AtkValidSkill(skill))
        return;
    const int32_t i = FindEntry(skill);
    if (i >= 0)
        SetNextSkill(i, roll);
}

// Spends one unit of patience per call and ends the attack when none is left: with patience 2, the
// third call ends it. Nothing here refills it when the target returns.
void SNpcAI::LoseAtkTarget()
{
    if (m_Act.m_Atk.m_Patience > 0)
        --m_Act.m_Atk.m_Patience;
    else
        EndAction();
}

// One step of the attack: check the target, continue the stored move, react to events, then
// advance the cast state. A lost or distant target uses up patience, while one out of reach ends
// the action at once.
void SNpcAI::HandleFollowAtk()
{
    SNpc* o = AvailableOwner();
    if (!o)
        return;
    SNpc* t = o->GetTargetNpc();
    if (!t || t->IsPendingRemoval() || t->IsDead() || !SGetSkillNpcLink().IsTargetable(o->GetIndex(), t->GetIndex(), 10)) {
        LoseAtkTarget();
        return;
    }
    if (IsOutOfReach(t->GetPos())) {
        EndAction();
        return;
    }
    if (!(m_Act.m_Atk.m_Flags & ATK_NO_DROP_FAR) &&
        SNpcAIGeo::DistSq2D(o->GetPos(), t->GetPos()) > kAtkDropDist * kAtkDropDist) {
        o->StopRun();
        LoseAtkTarget();
        return;
    }
    // During a special action the owner does no more than try to get out of a close target's way.
    if (o->GetDoing() == NPCDO_SPECIALACTION) {
        StepAside(t);
        return;
    }
    UpdateMove();
    AtkApproach(t);
    // AtkApproach can already have cast through SetNextSkill, so the state is advanced only if
    // this is still the current action.
    if (m_Act.m_Type == ACT_FOLLOWATK)
        UpdateAtkState(-1);
}

void SNpcAI::AtkApproach(SNpc* target)
{
    SNpc* o = Owner();
    SNpcAIFollowAtk& a = m_Act.m_Atk;
    if (o->IsCasting()) {
        const int32_t cur = o->GetAction().GetCurCastSkillID();
        // Skills of cast type 1 keep turning with the target as long as the action machine permits
        // it.
        if (cur != 0 && SGetSkillTemplateRow(cur).GetInt(SKILLT_CASTTYPE) == 1 && o->GetAction().CanChgDir())
            o->TurnToPos(target->GetPos(), 1, 0);
    }
    // A skill pinned for immediate casting must not be replaced by another life threshold or
    // delayed by a chase.
    if (a.m_Flags & ATK_CAST_NOW)
        return;
    const int32_t life = o->GetLifePercent();
    for (int32_t i = 0; i < a.m_Count; ++i) {
        SNpcAISkillInfo& e = a.m_Entries[i];
        if (e.m_SelType != 5 || e.m_SelValue <= 0 || e.m_Uses >= e.m_MaxUses || e.m_SelValue < life || !EntryUsable(e))
            continue;
        // A step below 1 would never get under the life percentage: the threshold goes to 0.
        if (e.m_LifeStep < 1)
            e.m_SelValue = 0;
        // Lower the threshold past the current life so that a big loss causes one cast, not one
        // per step crossed. From 70 with step 20 at 45 percent life it goes to 50, then 30, and
        // next fires at 30 or below.
        while (e.m_SelValue >= life && e.m_SelValue > 0)
            e.m_SelValue -= e.m_LifeStep;
        if (e.m_SelValue < 0)
            e.m_SelValue = 0;
        SetNextSkill(i, 1);
        return;
    }
    if (a.m_LastCast != 0 && o->IsCastTriggered()) {
        // Cleared so that the follow-up runs once per cast.
        a.m_LastCast = 0;
        if (a.m_Flags & ATK_CHASE_AFTER) {
            // When the cast count is a multiple of five the owner chases; after remainders 2 to 4
            // it does so with a 10 percent chance, and after remainder 1 not at all.
            const int32_t n = a.m_CastCount % 5;
            if (n == 0 || (n >= 2 && SLogicRandPercentHit(10)))
                ChaseTarget(target, 200);
            return;
        }
    }
    if ((a.m_Flags & ATK_CHASE_HURT) && o->CanInterruptAction()) {
        const int32_t doing = target->GetDoing();
        if (doing == NPCDO_HURT || doing == NPCDO_DODGE || doing == NPCDO_JUMP) {
            // The fallback range is both radii plus 150; a current skill that the owner still has
            // replaces it with its own cast radius.
            int32_t range = o->GetR() + target->GetR() + 150;
            if (a.m_Cur >= 0 && a.m_Cur < a.m_Count)
                if (o->GetSkillList().FindSkill(a.m_Entries[a.m_Cur].m_Skill))
                    range = SGetSkillTemplateRow(a.m_Entries[a.m_Cur].m_Skill).GetInt(SKILLT_CAST_RADIUS);
            if (SNpcAIGeo::Dist2D(o->GetPos(), target->GetPos()) >= range)
                ChaseTarget(target, range);
        }
    }
}

// State 1 is trying to cast, state 0 is waiting between casts. A request of 0 or 1 switches the
// state first, while -1 leaves it as it stands. Entering state 1 starts the clock for the cast
// limit.
void SNpcAI::UpdateAtkState(int32_t requested)
{
    SNpcAIFollowAtk& a = m_Act.m_Atk;
    if ((requested == 0 || requested == 1) && requested != a.m_State) {
        a.m_State = requested;
        if (requested == 1)
            a.m_AttemptStart = SGetMilliSecondes();
    }
    if (a.m_State == 1) {
        // True means that the attempt is finished, by a cast or by giving up. False keeps state 1,
        // so the next call tries again.
        if (AtkCastAttempt() && m_Act.m_Type == ACT_FOLLOWATK)
            a.m_State = 0;
        return;
    }
    // A negative interval counts as zero, which makes an attempt due at once; converted to
    // unsigned unclamped, it would become a huge wait.
    if (SGetMilliSecondes() - a.m_LastCastTime >= static_cast<uint32_t>(std::max(a.m_AtkTime, 0))) {
        a.m_State = 1;
        a.m_AttemptStart = SGetMilliSecondes();
        if (AtkCastAttempt() && m_Act.m_Type == ACT_FOLLOWATK)
            a.m_State = 0;
        return;
    }
    if (SNpc* o = Owner())
        AtkReposition(o->GetTargetNpc());
}

// Treated like a cast for timing: the pins are released and the full interval has to pass before
// the next attempt.
void SNpcAI::AtkGiveUp()
{
    m_Act.m_Atk.m_Flags &= ~kAtkRuntimeFlags;
    m_Act.m_Atk.m_LastCastTime = SGetMilliSecondes();
}

// Picks a skill, brings the owner into range and casts. Returning false means still trying, or
// that a nested attempt has already settled the state.
bool SNpcAI::AtkCastAttempt()
{
    SNpc* o = Owner();
    SNpc* t = o ? o->GetTargetNpc() : nullptr;
    SNpcAIFollowAtk& a = m_Act.m_Atk;
    if (!t)
        return false;
    const uint32_t now = SGetMilliSecondes();
    // A limit of 0 means no limit. Otherwise an attempt that cannot reach the target is abandoned
    // after this many milliseconds.
    if (a.m_CastLimit != 0 && now - a.m_AttemptStart >= static_cast<uint32_t>(a.m_CastLimit)) {
        AtkGiveUp();
        return true;
    }
    if (!(a.m_Flags & ATK_SKILL_FIXED) && (a.m_Cur < 0 || now - a.m_SelTime >= kAtkReselectMs)) {
        a.m_Cur = SelectEntry();
        a.m_SelTime = now;
    }
    if (!SIsValidNpcMap(o->GetMapIndex())) {
        AtkGiveUp();
        return true;
    }
    if (a.m_Cur < 0 || a.m_Cur >= a.m_Count)
        return false;
    // The roll decides whether this cast aims exactly (1) or deliberately off (0). It is repeated
    // per attempt until something pins it.
    if (!(a.m_Flags & ATK_ROLL_FIXED))
        a.m_Roll = SLogicRandPercentHit(a.m_CastChance) ? 1 : 0;
    SNpcAISkillInfo& e = a.m_Entries[a.m_Cur];
    SSkill* skill = o->GetSkillList().FindSkill(e.m_Skill);
    if (!skill)
        return false;
    // Pinning the skill and roll while approaching keeps the owner from changing its mind halfway,
    // which would change the distance it is walking to.
    const auto chase = [&](int32_t keep) {
        a.m_Flags |= ATK_SKILL_FIXED | ATK_ROLL_FIXED;
        ChaseTarget(t, keep);
        return false;
    };
    const int32_t g = skill->GetCastRange();
    // An immediate cast skips the range checks, as does a skill with a cast range below 1.
    if (!(a.m_Flags & ATK_CAST_NOW) && g >= 1) {
        const int32_t r = skill->GetAttackRadius();
        const int32_t d = SNpcAIGeo::Dist2D(o->GetPos(), t->GetPos());
        if (skill->IsPosStyle()) {
            if (d > g)
                return chase(g);
        } else if (skill->IsTargetStyle()) {
            // A targeted skill needs both limits. With cast range 500, attack radius 300 and a
            // target 400 away, the owner chases to 300.
            if (d > g || d > r)
                return chase(std::min(g, r));
        } else if (skill->IsSelfStyle()) {
            // A skill centred on the owner needs the target inside its radius when the roll is 1.
            // With roll 0 it is held back while the target is inside, since even a badly aimed
            // cast could hit.
            if (a.m_Roll) {
                if (d > r)
                    return chase(r);
            } else if (d <= r) {
                a.m_Flags |= ATK_SKILL_FIXED | ATK_ROLL_FIXED;
                return false;
            }
        } else {
            return chase(0);
        }
    }
    SNpc* castAt = (skill->GetTargetType() & 0x1) ? o : t;
    // For position casts the cast chance also serves as the spread, so a more accurate attacker
    // misses by less.
    if (!TryCastSkill(e.m_Skill, castAt, a.m_Roll ? 3 : 2, 0, a.m_CastChance))
        return false;
    // The pins must be released before the trigger below, which may set them again for the next
    // skill.
    a.m_Flags &= ~kAtkRuntimeFlags;
    a.m_LastCast = e.m_Skill;
    ++a.m_CastCount;
    a.m_LastCastTime = SGetMilliSecondes();
    ++e.m_Uses;
    if (e.m_TrigChance > 0 && e.m_Uses - e.m_TrigSnap >= e.m_TrigEvery && SLogicRandPercentHit(e.m_TrigChance)) {
        e.m_TrigSnap = e.m_Uses;
        // SetNextSkill runs a nested attempt that sets the state itself; returning false stops the
        // outer UpdateAtkState from overwriting it.
        if (e.m_TrigImm) {
            SetNextSkill(e.m_TrigTarget, a.m_Roll);
            return false;
        }
        // A delayed follow-up pins the skill but not the roll, and it still waits for the interval
        // and checks its range.
        a.m_Cur = e.m_TrigTarget;
        a.m_Flags |= ATK_SKILL_FIXED;
    }
    return true;
}

// Makes an entry current with a fixed roll, pins it and tries to cast it straight away without a
// range check.
void SNpcAI::SetNextSkill(int32_t entry, int32_t roll)
{
    SNpcAIFollowAtk& a = m_Act.m_Atk;
    if (entry < 0 || entry >= a.m_Count)
        return;
    a.m_Cur = entry;
    a.m_Flags |= kAtkRuntimeFlags;
    a.m_Roll = roll;
    a.m_SelTime = SGetMilliSecondes();
    // Immediate triggers can form a loop, such as A calling B and B calling A, so nesting is
    // bounded. At the limit the entry stays pinned and is cast in a later call.
    if (m_AtkDepth > SNpcAIFollowAtk::ENTRIES)
        return;
    ++m_AtkDepth;
    UpdateAtkState(1);
    --m_AtkDepth;
}

bool SNpcAI::EntryUsable(const SNpcAISkillInfo& e) const
{
    const SNpc* o = Owner();
    // A life value of 60 makes the entry usable at 60 percent life or less; 100 allows it at full
    // life.
    return o && SIsValidNpcMap(o->GetMapIndex()) && e.m_MaxUses >= 1 && e.m_Uses < e.m_MaxUses &&
           o->GetLifePercent() <= e.m_Life;
}

// Returns an entry index, or -1 if nothing qualifies. Mode 1 takes turns, mode 2 tests percentages
// and mode 3 draws by weight. In mode 0 nothing is selected, so casts come from life thresholds,
// triggers or AtkImmCastSkill.
int32_t SNpcAI::SelectEntry()
{
    SNpcAIFollowAtk& a = m_Act.m_Atk;
    if (a.m_Mode == 1) {
        const int32_t start = a.m_Cur >= 0 && a.m_Cur < a.m_Count ? a.m_Cur + 1 : 0;
        for (int32_t k = 0; k < a.m_Count; ++k) {
            const int32_t i = (start + k) % a.m_Count;
            // The current entry is passed over, so a lone usable one gives -1. That resets m_Cur,
            // and the next call can select it again.
            if (i == a.m_Cur)
                continue;
            if (a.m_Entries[i].m_SelType == 1 && EntryUsable(a.m_Entries[i]))
                return i;
        }
        return -1;
    }
    if (a.m_Mode != 2 && a.m_Mode != 3)
        return -1;
    int32_t order[SNpcAIFollowAtk::ENTRIES];
    int32_t n = 0;
    for (int32_t i = 0; i < a.m_Count; ++i) {
        const SNpcAISkillInfo& e = a.m_Entries[i];
        if (e.m_SelType == a.m_Mode && e.m_SelValue > 0 && EntryUsable(e))
            order[n++] = i;
    }
    if (n == 0)
        return -1;
    std::stable_sort(order, order + n,
                     [&a](int32_t x, int32_t y) { return a.m_Entries[x].m_SelValue < a.m_Entries[y].m_SelValue; });
    if (a.m_Mode == 2) {
        // The highest percentage is tested first and is also the fallback. With 60 and 30, the 30
        // entry is chosen in 40% of 30%, or 12 of 100 cases, and the other in 88.
        for (int32_t k = n - 1; k >= 0; --k)
            if (SLogicRandPercentHit(a.m_Entries[order[k]].m_SelValue))
                return order[k];
        return order[n - 1];
    }
    // Summed in 64 bits, as large weights could overflow, and capped for Rand; the entry whose
    // running total reaches the drawn number is taken.
    int64_t sum = 0;
    for (int32_t k = 0; k < n; ++k)
        sum += a.m_Entries[order[k]].m_SelValue;
    const int32_t r = Rand(static_cast<int32_t>(std::min<int64_t>(sum, 0x7fffffff)));
    int64_t run = 0;
    for (int32_t k = 0; k < n; ++k) {
        run += a.m_Entries[order[k]].m_SelValue;
        if (run >= r)
            return order[k];
    }
    return order[n - 1];
}

void SNpcAI::AtkReposition(SNpc* target)
{
    SNpc* o = Owner();
    if (!target || !o)
        return;
    SLogicRandPercentHit(0);
    if (!o->CanInterruptAction())
        return;
    const uint32_t f = m_Act.m_Atk.m_Flags;
    // Without this attribute the owner just closes in on the target between casts.
    if (!(f & ATK_KEEP_DIST)) {
        ChaseTarget(target, 300);
        return;
    }
    // Circling with the owner's fixed side is the usual choice; the other 30 percent vary the
    // movement through KeepDistance.
    if ((f & ATK_CIRCLE) && SLogicRandPercentHit(70))
        Circle(target, m_Act.m_Atk.m_Side, 300, 1000);
    else
        KeepDistance(target, 300, 1000, 3);
}

// Moves by a pattern kept in m_DistState: 0 runs past the target, 1 backs away, 2 and 3 circle to
// either side. A target within nearDist forces backing away.
void SNpcAI::KeepDistance(SNpc* target, int32_t nearDist, int32_t farDist, int32_t wait)
{
    SNpc* o = Owner();
    int32_t& s = m_Act.m_Atk.m_DistState;
    const int32_t d = SNpcAIGeo::Dist2D(o->GetPos(), target->GetPos());
    if (d <= nearDist) {
        s = 1;
    } else {
        // About 55 percent switch to the partner pattern, 0 with 1 or 2 with 3. Some 10 percent
        // (22 of the other 45) and the remaining 35 go over to the other pair.
        const bool swap = SLogicRandPercentHit(55);
        const bool other = !swap && SLogicRandPercentHit(22);
        if (s == 4)
            s = Rand(4);
        if (s == 0 || s == 1)
            s = swap ? 1 - s : other ? 2 : 3;
        else
            s = swap ? 5 - s : other ? 0 : 1;
    }
    if (s == 0 || s == 1) {
        const int32_t e = (Rand(10) + 5) * o->CalcRunSpeed(1, 0);
        bool havePoint = false;
        SLogicVectorBase point{};
        if (s == 0) {
            // The run must end beyond the target by more than nearDist. At d=400 and e=800 it ends
            // 400 behind it; at e=600 it would end just 200 behind, so the owner backs away
            // instead.
            if (e - d > nearDist) {
                point = SNpcAIGeo::Toward(o->GetPos(), target->GetPos(), e);
                havePoint = true;
            } else {
                s = 1;
            }
        }
        if (s == 1) {
            // Backing away must stay within farDist. If it does not, a circling pattern is stored
            // for the next call and the owner does not move in this one.
            if (e + d < farDist) {
                point = SNpcAIGeo::Toward(o->GetPos(), target->GetPos(), -e);
                havePoint = true;
            } else {
                s = SLogicRandPercentHit(50) ? 2 : 3;
            }
        }
        if (havePoint) {
            RunToSpot(point, -1, false, 0);
            m_Act.m_Wait = wait;
        }
        return;
    }
    Circle(target, s == 2 ? 1 : 0, nearDist, farDist);
}

// Moves at an angle to the target that depends on the distance, so the path spirals inwards from
// afar and turns sideways when close.
void SNpcAI::Circle(SNpc* target, int32_t side, int32_t nearDist, int32_t farDist)
{
    SNpc* o = Owner();
    const int32_t h = SNpcAIGeo::Dist2D(o->GetPos(), target->GetPos());
    const int32_t farUsed = std::min(farDist, 900);
    int32_t l = 0;
    // A quarter turn (16384) at nearDist or closer shrinks evenly to zero at the far limit. With
    // limits 300 and 900 and a distance of 600, it is 8192. Equal limits are excluded because they
    // would divide by zero.
    if (h <= nearDist)
        l = 16384;
    else if (h < farUsed && nearDist != farUsed)
        l = static_cast<int32_t>(16384LL * (h - farUsed) / (nearDist - farUsed));
    const int32_t toward = SNpcAIGeo::DirTo(o->GetPos(), target->GetPos());
    // Adding 65535 keeps the remainder from going negative: 1000 - 16384 becomes 50151.
    const int32_t dir = ((side ? toward + l : toward - l) + 65535) % 65535;
    const SLogicVectorBase point = SNpcAIGeo::Advance(o->GetPos(), dir, (Rand(10) + 5) * o->CalcRunSpeed(1, 0));
    RunToSpot(point, -1, true, 0);
}

void SNpcAI::StepAside(SNpc* target)
{
    SNpc* o = Owner();
    INpcMapLink* link = SGetNpcMapLink();
    // A target more than 300 units away is not in the way, so the owner stays.
    if (!link || SNpcAIGeo::DistSq2D(o->GetPos(), target->GetPos()) > 300LL * 300)
        return;
    const int32_t toward = SNpcAIGeo::DirTo(o->GetPos(), target->GetPos());
    const int32_t away = (toward + 32768) & 0xFFFF;
    // The first try leads away from the target, within about 30 degrees of the opposite direction.
    // Later tries head towards and past it within about 45 degrees, for when there is no floor
    // behind the owner.
    int32_t dir = (away - 5462 + Rand(10922)) % 65535;
    for (int32_t tries = 0; tries < 7; ++tries) {
        if (tries > 0)
            dir = (toward - 8193 + Rand(16384)) % 65535;
        SLogicVectorBase point = SNpcAIGeo::Advance(o->GetPos(), dir, 350);
        int32_t height = 0;
        SLogicVectorBase probe = point;
        probe.z += 150;
        // The first direction with floor 350 units away is taken at a run. After seven failures
        // the owner stays where it is.
        if (link->FindFloor(o->GetMapIndex(), o->GetIndex(), probe, height)) {
            point.z = height;
            RunToSpot(point, 0, true, 0);
            return;
        }
    }
}
