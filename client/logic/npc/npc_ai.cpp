// The AI's step, its script data, timers, action chains, weighted choice, statistics, inter-act
// events, damage and anger.
#include "client/logic/npc/npc_ai.h"

#include <algorithm>

#include "client/core/logic_random.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_ai_events.h"
#include "client/logic/npc/npc_ai_geo.h"
#include "client/logic/npc/npc_map_link.h"
#include "client/logic/npc/npc_template.h"
#include "system/time.h"

namespace {

// Runs one character's AI from a step counter and hands its decisions to scripts. TimeTrigger is
// the hub: in phases of that counter it runs timers, queued events, threat, the atom operation,
// the action chain and statistics, then turns the owner and runs the current action. Results leave
// through Raise, and a script may call back into the same object from inside that call. For this
// reason timers are rearmed and chains stopped before the call, and activity is tested again after
// it. Init comes first, and nothing runs until a nonzero type is set.
constexpr uint32_t kBroadcastAngerFull = 0x200;
// Twenty steps of 50 ms make the 1000 ms tick that TimerTick gives for slow timers, so the two
// values must change together.
constexpr int32_t kSlowPhases = 20;

}  // namespace

SNpcAI::SNpcAI()
{
    // PushOneAct stops at MAX_ACTS, so this one allocation holds a full chain.
    m_Acts.reserve(MAX_ACTS);
    m_InterEvents.reserve(30);
    m_Threat.Init(25, 360);
}

void SNpcAI::Init(int32_t owner)
{
    // Type 0 keeps IsActive false, so the step does no work until a type is set.
    m_AIType = 0;
    m_Owner = owner;
    m_Step = 0;
    m_Flags = 0;
    m_Act = SActBlock{};
    m_ActStart = 0;
    m_ActTimeLimit = -1;
    m_ActReachLimit = -1;
    std::fill(m_IntData, m_IntData + INT_SLOTS, 0);
    // This covers the two atom slots as well, which Reset leaves alone.
    for (SNpcHandle& h : m_NpcData)
        h.Clear();
    for (std::string& s : m_StrData)
        s.clear();
    ClearAllTimer();
    m_ScriptState = 0;
    m_LastHit = 0;
    m_Threat.Init(25, 360);
    m_Patrol = SPatrol{};
    m_Anger = 0;
    m_AngerMax = SCompoundVar{};
    m_AngerMul = 1;
    m_AngerAdd = 0;
    m_RunType = 2;
    m_Atom = SAtomBlock{};
    m_Move = SMoveBlock{};
    m_WalkDist = 300;
    m_ChainId = 0;
    m_Acts.clear();
    m_Acts.reserve(MAX_ACTS);
    m_ChainFlags = 0;
    m_ChainRunning = 0;
    m_ChainCount = 0;
    m_ChainIndex = -1;
    for (SNpcAIStsc& s : m_Stsc)
        s = SNpcAIStsc{};
    BegCrtActSelSys();
    m_InterEvents.clear();
    m_InterEvents.reserve(30);
}

void SNpcAI::SetTemplate(int32_t templateId)
{
    SNpcTemplateQueryer q(templateId);
    if (!q.IsValid())
        return;
    // Replaces the whole flag word, so run-time bits set before this call are lost. An invalid
    // template leaves the flags as they were.
    m_Flags = static_cast<uint32_t>(q.GetInt(NPCTA_SERVER_AIFLAGS));
}

void SNpcAI::Uninit()
{
    m_Threat.Clear();
    m_InterEvents.clear();
}

SNpc* SNpcAI::Owner() const { return SGetLiveNpc(m_Owner); }

// Tests pending removal, which IsActive does not, and ignores the AI type, which IsActive
// requires.
SNpc* SNpcAI::AvailableOwner() const
{
    SNpc* o = Owner();
    return o && !o->IsPendingRemoval() && !o->IsDead() ? o : nullptr;
}

bool SNpcAI::IsActive() const
{
    const SNpc* o = Owner();
    return o && !o->IsDead() && m_AIType != 0;
}

int32_t SNpcAI::Rand(int32_t n) const { return Owner() ? SLogicRand(n) : 0; }

SNpc* SNpcAI::SlotNpc(int32_t i) const
{
    // The range is tested before the array is touched. A stored character that no longer passes
    // the map test reads as null, so callers must expect null even from a slot they filled.
    if (i < 0 || i >= NPC_SLOTS || !m_NpcData[i].IsOnMapOfNpc(m_Owner))
        return nullptr;
    return SGetLiveNpc(m_NpcData[i].GetIndex());
}

// Comparing the id with the step counter spreads the characters' work over different steps. For id
// 47 at step 1207 both leave 7 when divided by 20 and 7 when divided by 10, so the slow round and
// the normal fast timers run in this step.
void SNpcAI::TimeTrigger()
{
    // Counted before the activity test, so the phase moves on while the owner is dead or has type
    // 0.
    ++m_Step;
    if (!IsActive())
        return;
    const uint32_t id = static_cast<uint32_t>(Owner()->GetId());
    const bool fast = (m_Flags & AIF_FAST) != 0;
    // Two steps are 100 ms and ten are 500 ms, the fast ticks that TimerTick converts with.
    const uint32_t fastPhases = fast ? 2 : 10;
    if (id % fastPhases == static_cast<uint32_t>(m_Step) % fastPhases)
        RunTimers(1);
    // Scripts called above may have reset the step counter or killed the owner.
    if (!IsActive())
        return;
    // Statistics come after UpdateThreat so that the threat sum they sample is the one of this
    // round.
    if (id % kSlowPhases == static_cast<uint32_t>(m_Step) % kSlowPhases) {
        DispatchInterAct();
        UpdateThreat();
        UpdateAtomOp();
        PollChain();
        UpdateStsc();
        RunTimers(0);
        if (!IsActive())
            return;
    }
    // Actions move every 300 ms with AIF_FAST and once a second without it. In the second case
    // they share the phase of the slow round and see its results in the same step.
    const uint32_t actPhases = fast ? 6 : 20;
    if (id % actPhases != static_cast<uint32_t>(m_Step) % actPhases)
        return;
    UpdateFacing();
    // An atom operation takes precedence over an action. The action is ended, not paused, so its
    // parameters and limits are gone when the operation finishes.
    if (m_Atom.m_Op != ATOM_NONE && m_Act.m_Type != ACT_NONE)
        EndAction();
    if (m_Act.m_Wait > 0)
        --m_Act.m_Wait;
    else
        RunAction();
}

void SNpcAI::RunAction()
{
    switch (m_Act.m_Type) {
    case ACT_RUNTO: HandleRunTo(); break;
    case ACT_FOLLOW: HandleFollow(); break;
    case ACT_FOLLOWATK: HandleFollowAtk(); break;
    case ACT_CAST: HandleCast(); break;
    case ACT_PATROL: HandlePatrol(); break;
    case ACT_RANDRUN: HandleRandRun(); break;
    default: break;
    }
}

// The target of a running atom operation comes first. If that slot gives no character, the
// action's target is tried. On false, pos is left untouched.
bool SNpcAI::FocusPos(SLogicVectorBase& pos) const
{
    SNpc* o = Owner();
    if (!o)
        return false;
    if (m_Atom.m_Op != ATOM_NONE) {
        if (SNpc* t = SlotNpc(SLOT_ATOM_CUR)) {
            pos = t->GetPos();
            return true;
        }
    }
    if (m_Act.m_Type != ACT_NONE) {
        if (SNpc* t = o->GetTargetNpc()) {
            pos = t->GetPos();
            return true;
        }
    }
    return false;
}

void SNpcAI::UpdateFacing()
{
    SNpc* o = Owner();
    // Other kinds of characters, and owners whose focus flag is off, keep their facing.
    if (!o || (o->GetType() != NPC_TYPE_NORMAL && o->GetType() != NPC_TYPE_CREATURE) || !(m_Flags & AIF_FOCUS_TARGET))
        return;
    const int32_t doing = o->GetDoing();
    if (doing != NPCDO_STAND && doing != NPCDO_RUN && doing != NPCDO_SPECIALACTION)
        return;
    SLogicVectorBase pos{};
    if (FocusPos(pos))
        o->TurnToPos(pos, 1, 0);
}

void SNpcAI::BeginAction(int32_t type)
{
    // Clears the old limits and target first, so a caller must set those of the new action after
    // BeginAction.
    EndAction();
    m_Act.m_Type = type;
    m_ActStart = SGetMilliSecondes();
}

void SNpcAI::EndAction()
{
    // The type is tested before the block is wiped below, so a call with no action running leaves
    // the run type alone.
    if (m_Act.m_Type != ACT_NONE && !(m_Flags & AIF_KEEP_RUN_ACTION))
        m_RunType = 2;
    m_Act = SActBlock{};
    m_ActTimeLimit = -1;
    m_ActReachLimit = -1;
    if (SNpc* o = Owner())
        o->SetTargetNpc(nullptr);
    // A focus switched off by a script therefore lasts no longer than the action.
    m_Flags |= AIF_FOCUS_TARGET;
}

bool SNpcAI::IsActionTimeout() const
{
    // Time runs from BeginAction, not from the moment the limit was set. A limit of 3000 is
    // reached at exactly 3000 ms.
    return m_ActTimeLimit != -1 && SGetMilliSecondes() - m_ActStart >= static_cast<uint32_t>(m_ActTimeLimit);
}

bool SNpcAI::IsOutOfReach(const SLogicVectorBase& point) const
{
    const SNpc* o = Owner();
    if (m_ActReachLimit == -1 || !o)
        return false;
    // Squares are compared to avoid a root, in 64 bits because a limit of 50000 already gives
    // 2500000000, beyond int32_t. A distance equal to the limit counts as out of reach.
    const int64_t lim = m_ActReachLimit;
    return SNpcAIGeo::DistSq2D(o->GetPos(), point) >= lim * lim;
}

// ---- life cycle events ----

void SNpcAI::OnRevive()
{
    // A dead owner or type 0 skips the reset as well as the event, so the old data stay.
    if (!IsActive())
        return;
    Reset();
    Raise("OnRevive");
}

// Clears what scripts stored and what was in progress. Anger, flags, statistics settings, the
// patrol and queued inter-act events survive.
void SNpcAI::Reset()
{
    m_Step = 0;
    m_ScriptState = 0;
    m_Threat.Clear();
    // Stops before slots 6 and 7, which belong to the atom operations.
    for (int32_t i = 0; i < SLOT_ATOM_CUR; ++i)
        m_NpcData[i].Clear();
    std::fill(m_IntData, m_IntData + INT_SLOTS, 0);
    for (std::string& s : m_StrData)
        s.clear();
    ClearAllTimer();
    BegCrtActSelSys();
    m_Act = SActBlock{};
    m_Atom.m_Op = ATOM_NONE;
    StopActChain();
}

// Queues the event instead of calling the script, so the sender's script does not run into the
// receiver's. Delivery waits for the receiver's next slow round.
void SNpcAI::PushInterActEvent(SNpc* sender, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e)
{
    const SNpc* o = Owner();
    if (o && o->IsDead() && (m_Flags & AIF_DROP_EVENTS_DEAD))
        return;
    SNpcAIInterEvent ev;
    if (sender) {
        ev.m_SenderId = static_cast<uint32_t>(sender->GetId());
        ev.m_SenderIndex = static_cast<uint32_t>(sender->GetIndex());
    } else {
        // A null sender is stored as id 0 with this index, which turns into -1 when
        // DispatchInterAct casts it back.
        ev.m_SenderIndex = 0xFFFFFFFFu;
    }
    ev.m_Val[0] = a;
    ev.m_Val[1] = b;
    ev.m_Val[2] = c;
    ev.m_Val[3] = d;
    ev.m_Val[4] = e;
    m_InterEvents.push_back(ev);
}

void SNpcAI::DispatchInterAct()
{
    if (m_InterEvents.empty())
        return;
    std::vector<SNpcAIInterEvent> events;
    // The batch is moved out first because a script may push to this queue during the loop, which
    // could invalidate the iteration.
    events.swap(m_InterEvents);
    for (const SNpcAIInterEvent& ev : events) {
        const SNpcHandle h(static_cast<int32_t>(ev.m_SenderId), static_cast<int32_t>(ev.m_SenderIndex));
        // If the sender has gone or changed maps, the event is still delivered, with a null
        // sender.
        SNpc* sender = h.IsOnMapOfNpc(m_Owner) ? SGetLiveNpc(h.GetIndex()) : nullptr;
        Raise("OnRecvInterAct", SNpcAIArg(sender), ev.m_Val[0], ev.m_Val[1], ev.m_Val[2], ev.m_Val[3], ev.m_Val[4]);
    }
    // What the scripts queued meanwhile goes with the dispatched batch.
    events.clear();
    // Gives the emptied buffer back to the member, so its capacity is used again.
    m_InterEvents.swap(events);
    m_InterEvents.clear();
}

// Damage to life is multiplied and the addend put on top: anger 40, damage 30, factor 2 and addend
// 5 give 105. Mana damage alone still adds the addend.
void SNpcAI::OnReciveDamage(int32_t attackerIndex, int32_t manaDamage, int32_t lifeDamage, int32_t /*result*/)
{
    if (!IsActive() || (lifeDamage <= 0 && manaDamage < 1))
        return;
    SNpc* attacker = SGetLiveNpc(attackerIndex);
    if (!attacker)
        return;
    if (!(m_Flags & AIF_NO_DAMAGE_ANGER)) {
        const int64_t v = static_cast<int64_t>(m_Anger) + static_cast<int64_t>(lifeDamage) * m_AngerMul + m_AngerAdd;
        // The sum is made in 64 bits and clamped before the cast, so a large factor cannot wrap it
        // to the other sign. SetAnger then applies the real range.
        SetAnger(static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v))));
    }
    // Comes after SetAnger, so a script hears OnAngerFull before the damage that caused it.
    Raise("OnReciveDamage", SNpcAIArg(attacker), manaDamage, lifeDamage);
}

// Events fire on a change that lands on an end of the range. With a maximum of 100, a value of 130
// becomes 100 and sets the broadcast flag, a later 60 leaves the flag set, and 0 clears it.
void SNpcAI::SetAnger(int32_t v)
{
    if (v == m_Anger)
        return;
    const int32_t maxAnger = m_AngerMax.Get(COMPOUND_CURRENT);
    v = std::max(0, std::min(v, maxAnger));
    if (v == m_Anger)
        return;
    // Stored before the events below, since their scripts may read or set the anger again.
    m_Anger = v;
    SNpc* o = Owner();
    if (v == 0) {
        if (o)
            o->SetBroadcastFlag(kBroadcastAngerFull, false);
        Raise("OnAngerEmpty");
    } else if (v == maxAnger) {
        if (o)
            o->SetBroadcastFlag(kBroadcastAngerFull, true);
        Raise("OnAngerFull");
    }
}

void SNpcAI::OnDeath(int32_t killerIndex)
{
    // IsActive would be false for a dead owner, so the type alone is tested here.
    if (m_AIType == 0)
        return;
    Raise("OnDeath", SNpcAIArg(SGetLiveNpc(killerIndex)));
    // Ended after the event, so the script can still ask what the character was doing.
    EndAction();
}

void SNpcAI::OnSpawnComplete()
{
    if (IsActive())
        Raise("OnSpawnComplete");
}

void SNpcAI::OnCombatSchule(void* unit)
{
    if (IsActive())
        Raise("OnCombatSchule", SSCRIPTOBJARG{unit, "SCombatUnit"});
}

void SNpcAI::OnCombatRoundEnd(void* unit)
{
    if (IsActive())
        Raise("OnCombatRoundEnd", SSCRIPTOBJARG{unit, "SCombatUnit"});
}

void SNpcAI::SetLastAtkHit(SNpc* target, int32_t skillId)
{
    if (target && skillId != 0)
        m_LastHit = skillId;
}

// ---- type and data ----

int32_t SNpcAI::GetAIParam(int32_t i) const
{
    const SNpc* o = Owner();
    return o && i >= 0 && i < 20 ? o->GetAIParam(i) : 0;
}

void SNpcAI::SetAIType(int32_t t)
{
    if (t >= 0 && t < MAX_AI_TYPE)
        m_AIType = static_cast<uint32_t>(t);
}

void SNpcAI::ResetAIType(int32_t t)
{
    if (t < 0 || t >= MAX_AI_TYPE)
        return;
    // With type 0 the following OnRevive returns early, so switching the AI off keeps its data and
    // raises no event.
    m_AIType = static_cast<uint32_t>(t);
    OnRevive();
}

void SNpcAI::SetAIIntData(int32_t i, int32_t v)
{
    if (i >= 0 && i < INT_SLOTS)
        m_IntData[i] = v;
}

void SNpcAI::ModAIIntData(int32_t i, int32_t d)
{
    // Added as unsigned so that overflow wraps: 2147483647 plus 1 becomes -2147483648 instead of
    // undefined behaviour.
    if (i >= 0 && i < INT_SLOTS)
        m_IntData[i] = static_cast<int32_t>(static_cast<uint32_t>(m_IntData[i]) + static_cast<uint32_t>(d));
}

void SNpcAI::ClearAllAINumData() { std::fill(m_IntData, m_IntData + INT_SLOTS, 0); }

void SNpcAI::SetNpcAIIntData(SNpc* npc, int32_t i, int32_t v)
{
    // Another character's data can be written this way while its AI is active, not when it is dead
    // or has type 0.
    if (npc && npc->GetAI().IsActive())
        npc->GetAI().SetAIIntData(i, v);
}

void SNpcAI::ModNpcAIIntData(SNpc* npc, int32_t i, int32_t d)
{
    if (npc && npc->GetAI().IsActive())
        npc->GetAI().ModAIIntData(i, d);
}

void SNpcAI::SetAINpcData(int32_t i, SNpc* npc)
{
    if (i < 0 || i >= NPC_SLOTS)
        return;
    if (npc)
        m_NpcData[i].Set(npc->GetId(), npc->GetIndex());
    else
        m_NpcData[i].Clear();
}

SNpc* SNpcAI::GetAINpcData(int32_t i) const { return SlotNpc(i); }

void SNpcAI::ClearAllAINpcData()
{
    for (int32_t i = 0; i < SLOT_ATOM_CUR; ++i)
        m_NpcData[i].Clear();
}

void SNpcAI::SetAIStrData(int32_t i, const char* s)
{
    // A std::string may not be assigned a null pointer, so null becomes an empty string.
    if (i >= 0 && i < STR_SLOTS)
        m_StrData[i] = s ? s : "";
}

bool SNpcAI::FormationGrp(int32_t count) const
{
    const SNpc* o = Owner();
    return count > 0 && o && SIsValidNpcMap(o->GetMapIndex());
}

// ---- timers ----

int32_t SNpcAI::TimerTick(int32_t fast) const
{
    if (!fast)
        return 1000;
    return (m_Flags & AIF_FAST) ? 100 : 500;
}

void SNpcAI::SetTimer(int32_t i, int32_t intervalMs, int32_t id, int32_t fast)
{
    if (i < 0 || i >= TIMERS)
        return;
    SNpcAITimer& t = m_Timers[i];
    t.m_Fast = fast ? 1 : 0;
    // Milliseconds are turned into ticks, rounded down but at least 1: a slow timer of 2500 ms
    // gets 2 ticks and one of 300 ms gets 1. Zero or less marks the timer as unset.
    if (intervalMs <= 0)
        t.m_Interval = -1;
    else
        t.m_Interval = std::max(1, intervalMs / TimerTick(t.m_Fast));
    t.m_Countdown = t.m_Interval;
    t.m_Id = id;
    t.m_Enabled = 1;
    t.m_Sleep = 0;
}

void SNpcAI::SetTimerEnable(int32_t i, int32_t on)
{
    if (i < 0 || i >= TIMERS)
        return;
    SNpcAITimer& t = m_Timers[i];
    const int32_t want = on ? 1 : 0;
    // Enabling a timer that already runs does not restart it; one that was off starts again with
    // its full interval.
    if (t.m_Interval == -1 || t.m_Enabled == want)
        return;
    t.m_Enabled = want;
    if (want)
        t.m_Countdown = t.m_Interval;
}

void SNpcAI::SetTimerInterval(int32_t i, int32_t intervalMs)
{
    // Goes through SetTimer, so the timer is also enabled, its sleep cleared and its countdown
    // restarted.
    if (i >= 0 && i < TIMERS)
        SetTimer(i, intervalMs, m_Timers[i].m_Id, m_Timers[i].m_Fast);
}

void SNpcAI::SetTimerSleepTime(int32_t i, int32_t ms)
{
    if (i < 0 || i >= TIMERS || m_Timers[i].m_Interval == -1)
        return;
    SNpcAITimer& t = m_Timers[i];
    t.m_Sleep = ms / TimerTick(t.m_Fast);
    // A short sleep would round to nothing, so it lasts at least one tick.
    if (ms != 0 && t.m_Sleep == 0)
        t.m_Sleep = 1;
}

void SNpcAI::TriggerTimer(int32_t i)
{
    // The timer fires at its next tick, as RunTimers decrements before it tests. A disabled timer
    // or one still asleep does not jump ahead.
    if (i >= 0 && i < TIMERS)
        m_Timers[i].m_Countdown = 0;
}

void SNpcAI::ClearAllTimer()
{
    for (SNpcAITimer& t : m_Timers)
        t = SNpcAITimer{};
}

void SNpcAI::RunTimers(int32_t fast)
{
    for (SNpcAITimer& t : m_Timers) {
        if (t.m_Fast != fast || t.m_Interval == -1 || !t.m_Enabled || t.m_Id == 0)
            continue;
        // Sleep ticks are used up first and the countdown stands still meanwhile, so a sleep of 2
        // delays the timer by two ticks.
        if (t.m_Sleep >= 1) {
            --t.m_Sleep;
            continue;
        }
        if (--t.m_Countdown <= 0) {
            // Rearmed before the script is called, so a SetTimer made inside the handler is not
            // overwritten.
            t.m_Countdown = t.m_Interval;
            Raise("OnTimeTrigger", static_cast<int>(t.m_Id));
        }
    }
}

// ---- action chains ----

void SNpcAI::BegCrtActChain(int32_t id, int32_t force, int32_t interruptible)
{
    if (id == 0)
        return;
    if (force) {
        StopActChain();
        m_ChainId = id;
        m_ChainFlags |= CHAIN_FORCE;
    } else {
        // An unforced request gives way to a running chain unless that chain may be interrupted.
        if (m_ChainRunning && !(m_ChainFlags & CHAIN_INTERRUPT))
            return;
        // StopActChain zeroes the flags, so it must come before the new ones are set.
        StopActChain();
        m_ChainId = id;
    }
    if (interruptible)
        m_ChainFlags |= CHAIN_INTERRUPT;
}

void SNpcAI::PushOneAct(int32_t id, int32_t kind, int32_t parameter, const char* s1, const char* s2, const char* s3)
{
    // Refusing acts while a chain runs keeps it intact when BegCrtActChain turned a new one down.
    // Acts beyond the twelfth, or with id 0 or another kind, are dropped silently.
    if (m_ChainRunning || m_ChainCount >= MAX_ACTS || id == 0 || (kind != 0 && kind != 1))
        return;
    SNpcAIAction act;
    act.m_Id = id;
    act.m_Str[0] = s1 ? s1 : "";
    act.m_Str[1] = s2 ? s2 : "";
    act.m_Str[2] = s3 ? s3 : "";
    act.m_Kind = static_cast<uint32_t>(kind);
    act.m_Param = parameter;
    m_Acts.push_back(act);
    m_ChainCount = static_cast<int32_t>(m_Acts.size());
}

// Places left over take id 0 and are skipped by PushOneAct. The chain is only built here;
// StartActChain sets it going.
void SNpcAI::CreateActChain(int32_t id, int32_t force, int32_t interruptible, int32_t id1, int32_t kind1, int32_t p1,
                            int32_t id2, int32_t kind2, int32_t p2, int32_t id3, int32_t kind3, int32_t p3, int32_t id4,
                            int32_t kind4, int32_t p4)
{
    BegCrtActChain(id, force, interruptible);
    PushOneAct(id1, kind1, p1, "", "", "");
    PushOneAct(id2, kind2, p2, "", "", "");
    PushOneAct(id3, kind3, p3, "", "", "");
    PushOneAct(id4, kind4, p4, "", "", "");
}

void SNpcAI::StartActChain()
{
    // An empty chain ends at once with result 0, so a script waiting for the end is still told.
    if (m_ChainCount < 1) {
        StopActChain();
        if (IsActive())
            Raise("OnActChainEnd", static_cast<int>(m_ChainId), 0);
        return;
    }
    m_ChainRunning = 1;
    m_ChainIndex = -1;
    NextAct();
}

// Leaves m_ChainId in place, because the callers report it in OnActChainEnd after stopping. It
// raises no event itself.
void SNpcAI::StopActChain()
{
    m_Acts.clear();
    m_ChainFlags = 0;
    m_ChainRunning = 0;
    m_ChainCount = 0;
    m_ChainIndex = -1;
}

void SNpcAI::SetActChainFlag(int32_t reportAtomEnds, int32_t force, int32_t interruptible)
{
    const auto set = [this](uint32_t bit, int32_t on) { m_ChainFlags = on ? (m_ChainFlags | bit) : (m_ChainFlags & ~bit); };
    set(CHAIN_REPORT_ATOM, reportAtomEnds);
    set(CHAIN_FORCE, force);
    set(CHAIN_INTERRUPT, interruptible);
}

void SNpcAI::NextAct()
{
    // From -1, a chain of two acts passes through index 0 and 1, and index 2 ends it with result
    // 1.
    ++m_ChainIndex;
    if (m_ChainIndex < m_ChainCount) {
        // A copy: the script may rebuild the chain from inside the call.
        const SNpcAIAction act = m_Acts[static_cast<size_t>(m_ChainIndex)];
        // A call that did not run breaks the chain off with result 0, leaving out the acts that
        // remain.
        if (!Raise("ExeDefFunc", static_cast<int>(act.m_Id), act.m_Str[0], act.m_Str[1], act.m_Str[2])) {
            StopActChain();
            if (IsActive())
                Raise("OnActChainEnd", static_cast<int>(m_ChainId), 0);
        }
        return;
    }
    // Stopped before the event, so the handler can build and start the next chain without having
    // it cleared afterwards.
    StopActChain();
    if (IsActive())
        Raise("OnActChainEnd", static_cast<int>(m_ChainId), 1);
}

void SNpcAI::PollChain()
{
    if (!m_ChainRunning || m_ChainIndex < 0 || m_ChainIndex >= m_ChainCount)
        return;
    const SNpcAIAction& act = m_Acts[static_cast<size_t>(m_ChainIndex)];
    // Acts of kind 1 are not advanced from here.
    if (act.m_Kind != 0)
        return;
    // The running flag is read again after the call, since the polled function may have stopped
    // the chain.
    if (Raise("ExeDefFunc", static_cast<int>(act.m_Param), SNpcAINil(), SNpcAINil(), SNpcAINil()) && m_ChainRunning)
        NextAct();
}

// ---- weighted choice ----

void SNpcAI::BegCrtActSelSys()
{
    for (SSelEntry& e : m_Sel)
        e = SSelEntry{};
    m_SelCount = 0;
    m_SelTotal = 0;
}

void SNpcAI::SetActSel(int32_t i, int32_t weight, int32_t percent)
{
    if (i < 1 || i > SEL_ENTRIES)
        return;
    m_Sel[i - 1].m_Weight = weight;
    m_Sel[i - 1].m_Percent = percent;
    // The count grows by one at most, so entries have to be set in ascending order from 1. Setting
    // an existing entry again changes its weight and not the count.
    if (i - 1 >= m_SelCount)
        ++m_SelCount;
}

void SNpcAI::EndCrtActSelSys()
{
    int32_t total = 0;
    for (int32_t i = 0; i < m_SelCount && i < SEL_ENTRIES; ++i)
        total += m_Sel[i].m_Weight;
    // DoActSel answers 0 while this total is below 1, so this call must follow the SetActSel
    // calls.
    m_SelTotal = total;
}

// Picks an entry by weight, then moves part of its weight to the others. With weights 50, 30 and
// 20, a draw of 40 and 50 percent for entry 1, the weights become 25, 45 and 30, still 100 in
// total. The answer is the entry's number from 1, or 0 if there is no choice.
int32_t SNpcAI::DoActSel()
{
    const int32_t count = std::min<int32_t>(m_SelCount, SEL_ENTRIES);
    if (count < 1 || m_SelTotal < 1)
        return 0;
    if (count == 1)
        return 1;
    const int32_t r = Rand(m_SelTotal);
    int32_t chosen = 0;
    int64_t sum = 0;
    for (int32_t i = 0; i < count; ++i) {
        sum += m_Sel[i].m_Weight;
        if (sum >= r) {
            chosen = i;
            break;
        }
    }
    const int64_t total = m_SelTotal;
    const int64_t w = m_Sel[chosen].m_Weight;
    // With no weight outside the chosen entry the scaling below would divide by zero, so the
    // weights then stay as they are.
    if (total - w >= 1) {
        const int64_t nw = w * m_Sel[chosen].m_Percent / 100;
        int64_t others = 0;
        for (int32_t i = 0; i < count - 1; ++i) {
            if (i == chosen)
                continue;
            m_Sel[i].m_Weight = static_cast<int32_t>((total - nw) * m_Sel[i].m_Weight / (total - w));
            others += m_Sel[i].m_Weight;
        }
        m_Sel[chosen].m_Weight = static_cast<int32_t>(nw);
        // The last entry takes the remainder, which absorbs what the divisions above rounded off.
        if (chosen != count - 1)
            m_Sel[count - 1].m_Weight = static_cast<int32_t>(total - others - nw);
    }
    return chosen + 1;
}

// ---- statistics ----

void SNpcAI::SetStscInfo(int32_t i, int32_t intervalMs, int32_t threshold)
{
    if (i < 0 || i >= AI_STSC_NUM || intervalMs == 0)
        return;
    // The switch survives a new setup. The last sample goes back to 0, so the first increase
    // measured is the whole current value.
    const int32_t sw = m_Stsc[i].m_Switch;
    m_Stsc[i] = SNpcAIStsc{};
    m_Stsc[i].m_Switch = sw;
    m_Stsc[i].m_Interval = static_cast<uint32_t>(intervalMs);
    m_Stsc[i].m_Threshold = threshold;
    m_Stsc[i].m_LastTime = SGetMilliSecondes();
}

void SNpcAI::SetStscSwitch(int32_t i, int32_t on)
{
    if (i >= 0 && i < AI_STSC_NUM)
        m_Stsc[i].m_Switch = on ? 1 : 0;
}

void SNpcAI::UpdateStsc()
{
    const uint32_t now = SGetMilliSecondes();
    for (int32_t i = 0; i < AI_STSC_NUM; ++i) {
        SNpcAIStsc& s = m_Stsc[i];
        // The unsigned difference stays right when the millisecond counter wraps.
        if (!s.m_Switch || now - s.m_LastTime < s.m_Interval)
            continue;
        const int32_t sample = i == AI_STSC_THREAT ? m_Threat.Sum() : m_Anger;
        s.m_Inc = sample - s.m_LastSample;
        s.m_LastSample = sample;
        s.m_LastTime = now;
    }
    // Scripts are called in a second pass, after both samples are taken, so a handler cannot alter
    // a value still to be read.
    for (int32_t i = 0; i < AI_STSC_NUM; ++i) {
        const SNpcAIStsc& s = m_Stsc[i];
        // The increase is kept until the next sample, so the notice repeats in each slow round.
        // With a 5000 ms interval and a threshold of 50, a rise from 20 to 90 is reported about
        // five times.
        if (s.m_Switch && s.m_Threshold != 0 && s.m_Inc >= s.m_Threshold)
            Raise("OnStscNoti", static_cast<int>(i), static_cast<int>(s.m_Inc));
    }
}
