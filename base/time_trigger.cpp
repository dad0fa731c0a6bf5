// Time-trigger scheduler: rate lists, start-up staggering, catch-up calls and the time scale.
#include "base/time_trigger.h"

#include <algorithm>

#include "system/time.h"

namespace {

// Runs callbacks grouped by rate, each with the time of its last call in milliseconds since a
// common base. Init spreads the first calls and restarts that base; Update then compares elapsed
// time with the scaled period and makes the calls due. Script callbacks are ordinary triggers
// whose user data points to their stored text. NextDueIn uses the same times to tell how long the
// caller may rest.
constexpr int64_t kPeriods[STTL_NUM] = {10, 25, 41, 50, 100, 200, 300, 500, 1000};
// A frame that stalls must not turn into hundreds of calls of one trigger.
constexpr int64_t kMaxCatchUp = 5;
// Triggers registered before Init first fire this long after it.
constexpr int64_t kFirstDue = 1000;
constexpr int64_t kMinStep = 3;
// Keeps the period conversion in range for tiny scales.
constexpr float kMaxPeriod = 1e12f;

}  // namespace

void STimeTriggerMgr::RunScriptNode(void* userData) {
    const ScriptText* script = static_cast<const ScriptText*>(userData);
    if (script->owner->m_Hooks.RunClientScript) script->owner->m_Hooks.RunClientScript(script->text.c_str());
}

int64_t STimeTriggerMgr::GetPeriod(uint32_t rate) { return rate < STTL_NUM ? kPeriods[rate] : 0; }

STimeTriggerMgr::STimeTriggerMgr(const STimeTriggerHooks& hooks)
    : m_Hooks(hooks),
      m_BaseTime(SGetMilliSecondes()), m_LastUpdate(0), m_TimeScale(1.0f), m_TimeScaleEnd(0) {
    for (uint32_t i = 0; i < STTL_NUM; ++i) m_Rates[i].period = kPeriods[i];
}

STimeTriggerMgr::~STimeTriggerMgr() = default;

// The unsigned 32-bit difference stays right when the clock wraps between the base and now.
int64_t STimeTriggerMgr::Now() const { return static_cast<uint32_t>(SGetMilliSecondes() - m_BaseTime); }

void STimeTriggerMgr::SetFacadeScale(float scale) const {
    if (m_Hooks.SetTimeDeltaDilation) m_Hooks.SetTimeDeltaDilation(scale);
}

void STimeTriggerMgr::Init() {
    for (Rate& rate : m_Rates) {
        if (rate.nodes.empty()) continue;
        // Four triggers at 100 ms get a step of 25 and are due at 1000, 1025, 1050 and 1075. Five
        // at 10 ms would get 2, raised to kMinStep.
        int64_t step = std::max<int64_t>(rate.period / static_cast<int64_t>(rate.nodes.size()), kMinStep);
        int64_t due = kFirstDue;
        for (Node& node : rate.nodes) {
            // Set one period before the due time, since Update fires once a full period has
            // passed. The value counts from the base restarted below.
            node.lastCall = due - rate.period;
            due += step;
        }
    }
    m_BaseTime = SGetMilliSecondes();
    m_LastUpdate = 0;
}

void STimeTriggerMgr::Update() {
    // Runs before the triggers, so this pass already uses the normal periods.
    if (m_TimeScaleEnd != 0 && Now() > m_TimeScaleEnd) {
        m_TimeScale = 1.0f;
        m_TimeScaleEnd = 0;
        SetFacadeScale(1.0f);
    }
    for (Rate& rate : m_Rates) {
        // By index: a callback may register further triggers and move the list.
        for (size_t i = 0; i < rate.nodes.size(); ++i) {
            int64_t t = Now();
            const int64_t p = ScaledPeriod(rate);
            int64_t elapsed = t - rate.nodes[i].lastCall;
            if (elapsed < p) continue;
            // With a period of 100 and 250 ms elapsed, two calls are made and the rest of 50 is
            // carried over, so the next is due 50 ms later. At 1230 ms, five of twelve calls are
            // made and the rest is 30.
            int64_t calls = std::min(elapsed / p, kMaxCatchUp);
            int64_t rest = elapsed % p;
            // Copied out first, because a callback that registers a trigger can reallocate the
            // list.
            STimeTriggerFunc fn = rate.nodes[i].fn;
            void* userData = rate.nodes[i].userData;
            for (int64_t k = 0; k < calls; ++k) fn(userData);
            // After a catch-up the clock is read again, so the time the callbacks took is not
            // itself caught up.
            if (calls >= 2) t = Now();
            rate.nodes[i].lastCall = t - rest;
        }
    }
    m_LastUpdate = static_cast<uint32_t>(Now());
}

int64_t STimeTriggerMgr::ScaledPeriod(const Rate& rate) const {
    const float scaled = static_cast<float>(rate.period) / m_TimeScale;
    // Scale 2 turns 100 ms into 50, scale 0.5 into 200. The floor of 1 keeps Update from dividing
    // by zero and also catches negative scales.
    return scaled >= 1.0f ? static_cast<int64_t>(std::min(scaled, kMaxPeriod)) : 1;
}

bool STimeTriggerMgr::SRegTimeTrigger(uint32_t rate, STimeTriggerFunc fn, void* userData, STimeTriggerIdleFunc idle) {
    if (rate >= STTL_NUM || !fn) return false;
    // A last call of 0 means the base itself, so a trigger added long after Init is overdue at
    // once and starts with up to kMaxCatchUp calls.
    m_Rates[rate].nodes.push_back(Node{fn, userData, 0, idle});
    return true;
}

uint32_t STimeTriggerMgr::NextDueIn(uint32_t shorterThanMs) const {
    const int64_t now = Now();
    int64_t best = -1;
    for (const Rate& rate : m_Rates) {
        const int64_t p = ScaledPeriod(rate);
        if (p >= static_cast<int64_t>(shorterThanMs)) continue;
        for (const Node& node : rate.nodes) {
            if (node.idle && node.idle(node.userData)) continue;
            const int64_t in = std::max<int64_t>(node.lastCall + p - now, 0);
            if (best < 0 || in < best) best = in;
        }
    }
    // A time-scale change that ends lowers the periods back: the caller asks again after it.
    if (m_TimeScaleEnd != 0 && best >= 0) best = std::min<int64_t>(best, std::max<int64_t>(m_TimeScaleEnd - now, 0));
    // Capped one below kNoDue, so a very long wait is not mistaken for none.
    return best < 0 ? kNoDue : static_cast<uint32_t>(std::min<int64_t>(best, kNoDue - 1));
}

void STimeTriggerMgr::SResetTimeTrigger(uint32_t rate, STimeTriggerFunc fn) {
    if (rate >= STTL_NUM) return;
    for (Node& node : m_Rates[rate].nodes) {
        if (node.fn == fn) {
            node.lastCall = Now();
            return;
        }
    }
}

void STimeTriggerMgr::SChgTimeScale(float scale, int32_t durationMs) {
    if (scale == 0.0f) return;
    m_TimeScale = scale;
    m_TimeScaleEnd = durationMs == -1 ? 0 : Now() + durationMs;
    SetFacadeScale(scale);
}

bool STimeTriggerMgr::SRegScriptCallback(const char* text, uint32_t rate) {
    if (!text || rate >= STTL_NUM) return false;
    // Stored before registering, because the trigger needs the address of the stored element; the
    // entry is removed again if registration is refused.
    m_ScriptTexts.push_back(ScriptText{this, text});
    if (SRegTimeTrigger(rate, &RunScriptNode, &m_ScriptTexts.back())) return true;
    m_ScriptTexts.pop_back();
    return false;
}
