// Time-trigger scheduler: periodic callbacks on nine fixed rates, run from the frame update.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

// Rate indices; the names are also the script constants.
enum STimeTriggerLevel : uint32_t {
    STTL_100FPS = 0,  // 10 ms
    STTL_40FPS = 1,   // 25 ms
    STTL_24FPS = 2,   // 41 ms
    STTL_20FPS = 3,   // 50 ms
    STTL_10FPS = 4,   // 100 ms
    STTL_5FPS = 5,    // 200 ms
    STTL_3FPS = 6,    // 300 ms
    STTL_2FPS = 7,    // 500 ms
    STTL_1FPS = 8,    // 1000 ms
    STTL_NUM = 9,
};

typedef void (*STimeTriggerFunc)(void* userData);
// Asked by the frame loop before it rests: true while the trigger's owner has nothing for it to
// do (no move, no fight, no request), so the loop need not wake at its rate. A call made anyway
// must still be harmless. The owner gets work only inside a pass of the loop (a record, input,
// a callback), after which the loop asks again.
typedef bool (*STimeTriggerIdleFunc)(void* userData);

// What the scheduler needs of the layers above it, given by its owner (the client core) when it
// makes the scheduler; every pointer may stay null and is then skipped. Main thread only.
struct STimeTriggerHooks {
    // Compiles and runs a script text in the script environment "Client". Null: script
    // callbacks registered with SRegScriptCallback run nothing.
    void (*RunClientScript)(const char* text) = nullptr;
    // Hands the logic time scale to the graphics facade (IGraphic::SetTimeDeltaDilation).
    // Null (no facade yet): the scale changes the triggers only.
    void (*SetTimeDeltaDilation)(float scale) = nullptr;
};

// Thread rule: main thread only; callbacks run inside Update on the main thread.
class STimeTriggerMgr {
public:
    // Keeps a copy of the hooks.
    explicit STimeTriggerMgr(const STimeTriggerHooks& hooks = STimeTriggerHooks());
    ~STimeTriggerMgr();
    STimeTriggerMgr(const STimeTriggerMgr&) = delete;
    STimeTriggerMgr& operator=(const STimeTriggerMgr&) = delete;

    // Spreads the triggers registered so far over their period, first calls one second from
    // now; then restarts the clock base. Called once, after the modules registered.
    void Init();
    // Calls each trigger as often as its rate demands since its last call, at most five times
    // per trigger and update (missed calls beyond that are dropped).
    void Update();

    // Appends a trigger. False for a rate outside 0..8 or a null callback. idle (may be null:
    // always has work) tells when the trigger has nothing to do.
    bool SRegTimeTrigger(uint32_t rate, STimeTriggerFunc fn, void* userData, STimeTriggerIdleFunc idle = nullptr);
    // The first trigger of that rate with that callback next fires one period from now.
    // Rates above 8: nothing.
    void SResetTimeTrigger(uint32_t rate, STimeTriggerFunc fn);
    // Scale 0: nothing. Otherwise all periods are divided by the scale, for durationMs
    // milliseconds or, with -1, until changed; the scale is handed to the facade.
    void SChgTimeScale(float scale, int32_t durationMs);
    // Keeps a copy of the text and runs it in the "Client" environment at the rate.
    // False for a null text or a rate outside 0..8.
    bool SRegScriptCallback(const char* text, uint32_t rate);

    // Milliseconds until Update next calls a trigger that has work (its idle query absent or
    // false), among the triggers whose period (scaled) is shorter than shorterThanMs; 0 when one
    // is due; kNoDue when none. Slower triggers are left to the caller's own beat.
    static constexpr uint32_t kNoDue = 0xffffffffu;
    uint32_t NextDueIn(uint32_t shorterThanMs) const;

    float GetTimeScale() const { return m_TimeScale; }
    // Period of a rate in milliseconds; 0 for a rate outside 0..8.
    static int64_t GetPeriod(uint32_t rate);

private:
    struct Node {
        STimeTriggerFunc fn;
        void* userData;
        int64_t lastCall;  // ms since the base
        STimeTriggerIdleFunc idle;
    };
    struct Rate {
        int64_t period;
        std::vector<Node> nodes;
    };

    // A script callback's own copy of its text, with the scheduler whose hook runs it.
    struct ScriptText {
        const STimeTriggerMgr* owner;
        std::string text;
    };

    int64_t Now() const;
    // A rate's period under the current time scale (at least 1 ms).
    int64_t ScaledPeriod(const Rate& rate) const;
    void SetFacadeScale(float scale) const;
    static void RunScriptNode(void* userData);

    STimeTriggerHooks m_Hooks;
    std::list<ScriptText> m_ScriptTexts;  // a list: node user data points into it
    Rate m_Rates[STTL_NUM];
    uint32_t m_BaseTime;
    uint32_t m_LastUpdate;
    float m_TimeScale;
    int64_t m_TimeScaleEnd;  // 0: no end
};
