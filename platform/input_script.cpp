// Scripted input: the script reader and the player on the run loop.
#include "platform/input_script.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "platform/application.h"
#include "platform/device.h"
#include "system/time.h"

namespace plat {

namespace {

// Used by a "wait" line that names no time of its own; a second word on the line replaces it.
constexpr uint32_t kDefaultWaitMs = 20000;
// Upper bound of what ParseMs takes, 600000 ms or ten minutes. The frame count of "hold" goes
// through ParseMs too, with a tighter bound of 1000 checked after it.
constexpr uint32_t kMaxMs = 600000;

// The whole word must be a number: strtof stops at the first character it cannot use, so "12px"
// leaves end at 'p' and is refused. Infinity, NaN and magnitudes above 100000 are refused as well,
// which keeps the later casts to int in range. On failure *out is left as it was.
bool ParseNumber(const std::string& word, float* out)
{
    if (word.empty()) return false;
    char* end = nullptr;
    const float v = std::strtof(word.c_str(), &end);
    if (*end || !std::isfinite(v) || std::fabs(v) > 100000.0f) return false;
    *out = v;
    return true;
}

bool ParseMs(const std::string& word, uint32_t* out)
{
    // strtoul would take a sign and wrap a negative value round to a large unsigned one, or with
    // enough digits to a small one, so a sign is refused before parsing.
    if (word.empty() || word[0] == '-' || word[0] == '+') return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(word.c_str(), &end, 10);
    // A number too large for unsigned long comes back as the type's maximum, so the kMaxMs test
    // catches overflow too.
    if (*end || v > kMaxMs) return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

// The line's words after the first, and the text after the first word and one blank.
bool ParseLine(const std::string& line, int number, InputStep* step, std::string* why)
{
    // ParseInputScript has cut the leading blanks, so the line starts with its verb. The step's
    // fields may be partly filled when false is returned; the caller then drops the step.
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    step->line = number;
    // Both bounds are inclusive. With lo 1 and hi 2 the reason reads "wait wants 1 to 2 values";
    // with equal bounds the "to" part is left out.
    auto count = [&](size_t lo, size_t hi) {
        if (words.size() >= lo && words.size() <= hi) return true;
        *why = verb + " wants " + std::to_string(lo) + (lo == hi ? "" : " to " + std::to_string(hi)) + " values";
        return false;
    };
    if (verb == "wait") {
        if (!count(1, 2)) return false;
        step->kind = InputStep::Kind::Wait;
        step->name = words[0];
        // Set first, then overwritten if the line names a time.
        step->ms = kDefaultWaitMs;
        if (words.size() == 2 && !ParseMs(words[1], &step->ms)) {
            *why = "wait wants a time in ms";
            return false;
        }
        return true;
    }
    if (verb == "sleep") {
        if (!count(1, 1)) return false;
        step->kind = InputStep::Kind::Sleep;
        if (!ParseMs(words[0], &step->ms)) {
            *why = "sleep wants a time in ms";
            return false;
        }
        return true;
    }
    if (verb == "hold") {
        if (!count(1, 2)) return false;
        step->kind = InputStep::Kind::Hold;
        step->frames = InputScriptPlayer::kHoldFrames;
        if (!ParseMs(words[0], &step->ms) || (words.size() == 2 && (!ParseMs(words[1], &step->frames) || step->frames > 1000))) {
            *why = "hold wants a time in ms and a count of frames up to 1000";
            return false;
        }
        return true;
    }
    if (verb == "release") {
        if (!count(0, 0)) return false;
        step->kind = InputStep::Kind::Release;
        return true;
    }
    if (verb == "tap" || verb == "drag" || verb == "press" || verb == "move") {
        const bool drag = verb == "drag";
        // A tap and a move may name their time; a drag must.
        const bool timed = verb == "tap" || verb == "move";
        // A drag needs exactly five values, a press two, a tap or a move two or three. So "tap 10
        // 20 80" passes and "press 10 20 80" does not.
        if (!count(drag ? 5 : 2, drag ? 5 : timed ? 3 : 2)) return false;
        step->kind = drag ? InputStep::Kind::Drag
                     : verb == "press" ? InputStep::Kind::Press
                     : verb == "move" ? InputStep::Kind::Move
                                      : InputStep::Kind::Tap;
        float* fields[4] = {&step->x0, &step->y0, &step->x1, &step->y1};
        // A drag fills both points; the others fill only x0 and y0, which for a move is the place
        // the finger goes to.
        for (size_t i = 0; i < (drag ? 4u : 2u); ++i)
            if (!ParseNumber(words[i], fields[i])) {
                *why = verb + " wants coordinates in points";
                return false;
            }
        // The tap's defaults must be in place before the optional time is read below, or they
        // would overwrite the time from the script. The frame count of a tap cannot be set from
        // the script.
        if (step->kind == InputStep::Kind::Tap) {
            step->ms = InputScriptPlayer::kTapHoldMs;
            step->frames = InputScriptPlayer::kHoldFrames;
        }
        // Index of the time among the words: after four coordinates for a drag, after two for the
        // rest.
        const size_t msAt = drag ? 4 : 2;
        if (words.size() > msAt && !ParseMs(words[msAt], &step->ms)) {
            *why = verb + " wants a time in ms";
            return false;
        }
        return true;
    }
    if (verb == "text") {
        // Taken from the raw line, not from the split words, so blanks inside and at the end of
        // the text survive. One blank after the verb is the separator: "text  a b" with two blanks
        // types " a b".
        const size_t at = line.find("text") + 4;
        if (at >= line.size() || (line[at] != ' ' && line[at] != '\t') || at + 1 >= line.size()) {
            *why = "text wants something to type";
            return false;
        }
        step->kind = InputStep::Kind::Text;
        step->name = line.substr(at + 1);
        return true;
    }
    if (verb == "key") {
        if (!count(1, 1)) return false;
        if (words[0] != "return" && words[0] != "backspace" && words[0] != "tab" && words[0] != "escape") {
            *why = "key wants return, backspace, tab or escape";
            return false;
        }
        step->kind = InputStep::Kind::Key;
        step->name = words[0];
        return true;
    }
    if (verb == "resize") {
        if (!count(2, 2)) return false;
        // Only whole numbers pass, so the cast to int in RunStep loses nothing: "800 600" is
        // taken, "800.5 600" is refused.
        if (!ParseNumber(words[0], &step->x0) || !ParseNumber(words[1], &step->y0) || step->x0 < 16 ||
            step->y0 < 16 || step->x0 != std::floor(step->x0) || step->y0 != std::floor(step->y0)) {
            *why = "resize wants a width and a height of 16 pixels or more";
            return false;
        }
        step->kind = InputStep::Kind::Resize;
        return true;
    }
    if (verb == "wheel") {
        if (!count(3, 3)) return false;
        // x1 carries the number of steps here, not a coordinate. It may be negative, which turns
        // the wheel the other way.
        if (!ParseNumber(words[0], &step->x0) || !ParseNumber(words[1], &step->y0) ||
            !ParseNumber(words[2], &step->x1) || step->x1 == 0 || step->x1 != std::floor(step->x1)) {
            *why = "wheel wants coordinates in points and a whole number of steps other than 0";
            return false;
        }
        step->kind = InputStep::Kind::Wheel;
        return true;
    }
    if (verb == "background" || verb == "foreground") {
        if (!count(0, 0)) return false;
        // One kind serves both verbs; RunStep tells them apart by the name stored here.
        step->kind = InputStep::Kind::App;
        step->name = verb;
        return true;
    }
    if (verb == "interruption") {
        if (!count(1, 1)) return false;
        if (words[0] != "begin" && words[0] != "end") {
            *why = "interruption wants begin or end";
            return false;
        }
        step->kind = InputStep::Kind::Interruption;
        step->name = words[0];
        return true;
    }
    if (verb == "capture") {
        if (!count(1, 1)) return false;
        // A file name below the capture folder.
        for (char c : words[0])
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) {
                *why = "capture wants a name of letters, digits, '-' and '_'";
                return false;
            }
        step->kind = InputStep::Kind::Capture;
        step->name = words[0];
        return true;
    }
    *why = "unknown step \"" + verb + "\"";
    return false;
}

// The game view as the script's target: its own Inject calls.
class ViewTarget final : public InputTarget {
public:
    // Holds a reference only, so the view must outlive this target.
    explicit ViewTarget(GameView& view) : m_View(view) {}
    void Touch(TouchPhase phase, uint64_t id, float x, float y) override { m_View.InjectTouch(phase, id, x, y); }
    void Text(const std::string& utf8) override { m_View.InjectText(utf8); }
    void Key(const std::string& name) override
    {
        // ParseLine lets four names through, so the last branch stands for "escape". It gives up
        // the first responder, and a later text or key step then waits until the view has it
        // again.
        if (name == "return")
            m_View.InjectReturnKey();
        else if (name == "backspace")
            m_View.InjectDeleteBackward();
        else if (name == "tab")
            m_View.InjectText("\t");
        else
            m_View.ResignFirstResponder();
    }
    // A device's screen has one size: only a desktop window around the view can change its own.
    void Resize(int, int) override {}
    void Wheel(float x, float y, int steps) override { m_View.InjectWheel(x, y, steps); }

private:
    GameView& m_View;
};

}  // namespace

// Stops at the first bad line. Steps gather in a local vector and are moved out at the end, so
// *steps is untouched on failure; error may be null, steps may not.
bool ParseInputScript(const std::string& text, std::vector<InputStep>* steps, std::string* error)
{
    std::vector<InputStep> out;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank lines and comments are counted too, so the number in a message matches the line in
        // the script.
        ++number;
        // getline splits at '\n' only; a script with CRLF line ends would otherwise carry '\r'
        // into the typed text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        // Only a '#' that opens the line makes a comment; further on it is part of the step, so
        // that text can contain it.
        if (first == std::string::npos || line[first] == '#') continue;
        InputStep step;
        std::string why;
        if (!ParseLine(line.substr(first), number, &step, &why)) {
            if (error) *error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        out.push_back(step);
    }
    *steps = std::move(out);
    return true;
}

InputScriptPlayer::InputScriptPlayer(std::vector<InputStep> steps, Host host)
    : m_Steps(std::move(steps)), m_Host(std::move(host))
{
}

// The timer's callback holds this object's pointer, so the timer must be cancelled before the
// player goes.
InputScriptPlayer::~InputScriptPlayer() { Stop(); }

bool InputScriptPlayer::Start(GameView& view, RunLoop& loop)
{
    // Stop leaves m_pLoop set, so a player that has been started runs its script once; a second
    // Start only reports whether it has failed.
    if (m_pLoop) return !m_Failed;
    // Every wait is checked before any input is given, so a misspelt condition fails at once and
    // not after its time limit halfway through the script. A host without `known` fails any script
    // that has a wait.
    for (const InputStep& s : m_Steps)
        if (s.kind == InputStep::Kind::Wait && !(m_Host.known && m_Host.known(s.name))) {
            Fail(s, "no condition \"" + s.name + "\"");
            return false;
        }
    m_pView = &view;
    m_ViewTarget.reset(new ViewTarget(view));
    // The host's own target goes first; without one the input goes straight into the view.
    m_pTarget = m_Host.target ? m_Host.target : m_ViewTarget.get();
    m_pLoop = &loop;
    m_Timer = loop.AddTimer(kTickMs, true, [this]() { Tick(); });
    return true;
}

// Also runs from Fail, in the middle of a step. The touch is cancelled before m_Held, m_Phase and
// m_pTarget are cleared, since the test for a finger left down reads all three. A second call
// finds no target and sends no second cancel.
void InputScriptPlayer::Stop()
{
    if (m_pLoop && m_Timer) m_pLoop->Cancel(m_Timer);
    m_Timer = 0;
    // A finger left down is lifted, so the view is not left mid-gesture.
    if (m_pTarget && ((m_Phase >= 1 && IsTouchStep()) || m_Held)) m_pTarget->Touch(TouchPhase::Cancelled, m_TouchId, 0, 0);
    SEndInputTakenHold();
    m_Held = false;
    m_Phase = 0;
    m_pView = nullptr;
    m_pTarget = nullptr;
}

// m_Phase is also raised by hold, move and capture steps, so by itself it does not say that this
// step put a finger down. A finger from a press outlives its step and is tracked by m_Held.
bool InputScriptPlayer::IsTouchStep() const
{
    if (m_Next >= m_Steps.size()) return false;
    const InputStep::Kind kind = m_Steps[m_Next].kind;
    return kind == InputStep::Kind::Tap || kind == InputStep::Kind::Drag;
}

// Without a frame counter from the host, each pass of the timer counts as a frame.
uint64_t InputScriptPlayer::Frames() const { return m_Host.frames ? m_Host.frames() : m_Ticks; }

// Time is up only when both the clock and the number of passes say so. If the run loop stalls for
// 30 s, the clock alone would end a 20000 ms wait on the first pass after it, before the program
// had a chance to go on. The unsigned differences stay right when the clock wraps.
bool InputScriptPlayer::Overdue(uint32_t now, uint32_t from, uint64_t fromTick, uint32_t ms) const
{
    return now - from >= ms && m_Ticks - fromTick >= ms / kTickMs;
}

// Starts two counts: the hold itself, and the time since the frame counter last changed, by which
// HoldDone notices a program that has stopped.
void InputScriptPlayer::BeginHold(uint32_t now)
{
    m_HoldFrom = now;
    m_HoldFrame = Frames();
    m_SeenFrame = m_HoldFrame;
    m_SeenAt = now;
    m_SeenTick = m_Ticks;
}

// True means the hold is over, which includes failure: callers must look at m_Failed before they
// touch m_pTarget, which Fail has cleared through Stop.
bool InputScriptPlayer::HoldDone(const InputStep& step, uint32_t now, uint32_t ms, uint32_t frames)
{
    const uint64_t frame = Frames();
    // Each new frame starts the frame limit afresh, so a slow program is not failed as long as
    // frames keep coming within kFrameWaitMs of each other.
    if (frame != m_SeenFrame) {
        m_SeenFrame = frame;
        m_SeenAt = now;
        m_SeenTick = m_Ticks;
    }
    // Both must be met: the time, and the number of frames since the hold began. With ms 0 and
    // frames 1 this simply waits for the next frame.
    if (now - m_HoldFrom >= ms && frame - m_HoldFrame >= frames) return true;
    if (Overdue(now, m_SeenAt, m_SeenTick, kFrameWaitMs)) {
        Fail(step, "the program ran no frame in " + std::to_string(kFrameWaitMs) + " ms");
        return true;
    }
    return false;
}

bool InputScriptPlayer::MoveFinger(const InputStep& step, uint32_t now, float fromX, float fromY, float toX, float toY)
{
    // Each move in a frame of its own, so the program sees the finger travel.
    if (!HoldDone(step, now, 0, 1) || m_Failed) return m_Failed;
    // Progress is the smaller of the share of time gone and the share of moves made. Fast frames
    // are held back by the clock; slow ones by the move count, so the finger does not jump to the
    // end in one move. A step of 0 ms is paced by the moves alone.
    const float byTime = step.ms == 0 ? 1.0f : static_cast<float>(now - m_StepStart) / static_cast<float>(step.ms);
    const float bySteps = static_cast<float>(m_Moves + 1) / static_cast<float>(kMoveSteps);
    float t = byTime < bySteps ? byTime : bySteps;
    // Both shares can pass 1: a 200 ms step seen at 210 ms gives 1.05. The clamp puts the last
    // move exactly on the end point.
    if (t > 1.0f) t = 1.0f;
    m_HeldX = fromX + (toX - fromX) * t;
    m_HeldY = fromY + (toY - fromY) * t;
    m_pTarget->Touch(TouchPhase::Moved, m_TouchId, m_HeldX, m_HeldY);
    ++m_Moves;
    // Makes the next call wait for another frame before it moves again.
    BeginHold(now);
    return t >= 1.0f;
}

void InputScriptPlayer::Log(const std::string& line)
{
    if (m_Host.log) m_Host.log("input: " + line);
}

// Sets the error before Stop, which resets the step's state. The step stays valid, as Stop does
// not touch m_Steps.
void InputScriptPlayer::Fail(const InputStep& step, const std::string& why)
{
    m_Failed = true;
    m_Error = "line " + std::to_string(step.line) + ": " + why;
    Log("FAILED at " + m_Error);
    Stop();
}

void InputScriptPlayer::Tick()
{
    if (!m_pView) return;
    ++m_Ticks;
    // Several steps that need no time run in one pass; a step that waits ends the pass.
    while (!m_Failed && m_Next < m_Steps.size()) {
        const InputStep& step = m_Steps[m_Next];
        const uint32_t now = SGetMilliSecondes();
        // Runs once per step, on the pass that first reaches it; later passes of the same step
        // keep these start values.
        if (!m_Started) {
            m_Started = true;
            m_StepStart = now;
            m_StepTick = m_Ticks;
            m_NotedAt = now;
            if (step.kind == InputStep::Kind::Wait) {
                // Taken when the wait begins, the mark yields a function that tells whether the
                // program has carried out what it was given until then. The wait's limit does not
                // run before that.
                m_CaughtUp = m_Host.mark ? m_Host.mark() : std::function<bool()>();
                m_LimitRuns = false;
            }
            // The host hears of the coming wait before the current step runs, so it can get ready
            // for a condition that this very step brings about.
            if (m_Host.prepare && m_Next + 1 < m_Steps.size() && m_Steps[m_Next + 1].kind == InputStep::Kind::Wait)
                m_Host.prepare(m_Steps[m_Next + 1].name);
        }
        // False means the step needs another pass. True can also mean it failed, hence the check
        // that follows.
        if (!RunStep(step, now)) return;
        if (m_Failed) return;
        const bool gave = step.kind == InputStep::Kind::Tap || step.kind == InputStep::Kind::Drag ||
                          step.kind == InputStep::Kind::Press || step.kind == InputStep::Kind::Move ||
                          step.kind == InputStep::Kind::Release ||
                          step.kind == InputStep::Kind::Text || step.kind == InputStep::Kind::Key ||
                          step.kind == InputStep::Kind::Resize || step.kind == InputStep::Kind::Wheel;
        // Only the step's own state is reset. m_Held stays, so a finger put down by a press rests
        // through the steps up to its release.
        ++m_Next;
        m_Started = false;
        m_Phase = 0;
        m_Moves = 0;
        // The game sees a frame between two gestures, as it would between a person's.
        if (gave && m_Next < m_Steps.size()) return;
    }
    // The timer is cancelled, but the view and target are kept, so a finger still resting at the
    // end is lifted later by Stop.
    if (m_Next >= m_Steps.size() && m_Timer) {
        Log("the script ended");
        m_pLoop->Cancel(m_Timer);
        m_Timer = 0;
    }
}

bool InputScriptPlayer::RunStep(const InputStep& step, uint32_t now)
{
    const uint32_t elapsed = now - m_StepStart;
    // A stream prints 12 as "12", where std::to_string would give "12.000000".
    auto point = [](float v) {
        std::ostringstream s;
        s << v;
        return s.str();
    };
    switch (step.kind) {
    case InputStep::Kind::Wait:
        // Tested before any limit, so a condition met by the time of a late pass still counts as
        // reached.
        if (m_Host.condition && m_Host.condition(step.name)) {
            Log("reached " + step.name + " after " + std::to_string(elapsed) + " ms");
            return true;
        }
        if (!m_LimitRuns) {
            // The limit is for the condition, not for a program still busy with what came before:
            // a tap's camera turn that its engine thread runs late is not yet overdue.
            if (!m_CaughtUp || m_CaughtUp()) {
                m_LimitRuns = true;
                m_LimitFrom = now;
                m_LimitTick = m_Ticks;
                // A short catch-up is not worth a line in the log.
                if (elapsed >= kStillWaitingMs / 10)
                    Log("line " + std::to_string(step.line) + ": the program carried out what came before the wait after " +
                        std::to_string(elapsed) + " ms");
            } else if (Overdue(now, m_StepStart, m_StepTick, kCatchUpWaitMs)) {
                Fail(step, step.name + " not reached: the program did not carry out what came before the wait in " +
                               std::to_string(kCatchUpWaitMs) + " ms");
                return true;
            }
        }
        // The limit can start and run out in the same pass: a wait of 0 ms looks once, after the
        // program has caught up, and then fails.
        if (m_LimitRuns && Overdue(now, m_LimitFrom, m_LimitTick, step.ms)) {
            const std::string why = m_Host.detail ? m_Host.detail(step.name) : std::string();
            Fail(step, step.name + " not reached in " + std::to_string(step.ms) + " ms" + (why.empty() ? "" : ": " + why));
            return true;
        }
        // A long wait says it is alive, so a watcher of the log does not take it for a hang. The
        // name stays out of the line: a wait for a logged text would count it.
        if (now - m_NotedAt >= kStillWaitingMs) {
            m_NotedAt = now;
            Log("still waiting at line " + std::to_string(step.line) + " after " + std::to_string(elapsed) + " ms (" +
                std::to_string(m_Ticks - m_StepTick) + " passes)");
        }
        return false;
    case InputStep::Kind::Sleep:
        // Goes by the clock alone, unlike hold, which also needs frames.
        return elapsed >= step.ms;
    case InputStep::Kind::Hold:
        if (m_Phase == 0) {
            BeginHold(now);
            m_Phase = 1;
        }
        return HoldDone(step, now, step.ms, step.frames);
    case InputStep::Kind::Tap:
        if (m_Phase == 0) {
            m_TouchId = m_TouchId + 1;
            Log("tap " + point(step.x0) + "," + point(step.y0) + " held " + std::to_string(step.ms) + " ms");
            m_pTarget->Touch(TouchPhase::Began, m_TouchId, step.x0, step.y0);
            // The hand lifts after its time: frames slower than that only deliver the lift late. The
            // hold outlasts the lift, which a window's queue may still hold; no finger rests after.
            SHoldInputTakenAt(now + step.ms);
            m_Phase = 1;
            BeginHold(now);
            return false;
        }
        // The finger stays down for the time and the frames, so a program with slow frames still
        // sees it resting. If the hold failed, Stop has already cancelled the touch and cleared
        // the target, so no lift is sent.
        if (!HoldDone(step, now, step.ms, step.frames)) return false;
        if (!m_Failed) m_pTarget->Touch(TouchPhase::Ended, m_TouchId, step.x0, step.y0);
        return true;
    case InputStep::Kind::Press:
        if (m_Held) {
            Fail(step, "a finger already rests; release it first");
            return true;
        }
        m_TouchId = m_TouchId + 1;
        // A resting finger is held as long as it rests, as the clock says.
        SEndInputTakenHold();
        Log("press " + point(step.x0) + "," + point(step.y0));
        m_pTarget->Touch(TouchPhase::Began, m_TouchId, step.x0, step.y0);
        m_Held = true;
        m_HeldX = step.x0;
        m_HeldY = step.y0;
        m_HeldSince = now;
        return true;
    case InputStep::Kind::Move:
        if (!m_Held) {
            Fail(step, "no finger rests to move");
            return true;
        }
        if (m_Phase == 0) {
            Log("move " + point(m_HeldX) + "," + point(m_HeldY) + " to " + point(step.x0) + "," + point(step.y0));
            // MoveFinger overwrites m_HeldX and m_HeldY with every move, so the starting point is
            // kept apart; measuring from the current place would bend the pace.
            m_FromX = m_HeldX;
            m_FromY = m_HeldY;
            m_Phase = 1;
            BeginHold(now);
        }
        return MoveFinger(step, now, m_FromX, m_FromY, step.x0, step.y0);
    case InputStep::Kind::Release:
        if (!m_Held) {
            Fail(step, "no finger rests to release");
            return true;
        }
        Log("release " + point(m_HeldX) + "," + point(m_HeldY) + " after " + std::to_string(now - m_HeldSince) + " ms");
        // Lifts where the last press or move left the finger; the step has no coordinates of its
        // own.
        m_pTarget->Touch(TouchPhase::Ended, m_TouchId, m_HeldX, m_HeldY);
        m_Held = false;
        return true;
    case InputStep::Kind::Drag: {
        // Phase 0 presses, phase 1 travels, phase 2 lifts. Each ends the pass, so the program gets
        // frames in between.
        if (m_Phase == 0) {
            m_TouchId = m_TouchId + 1;
            Log("drag " + point(step.x0) + "," + point(step.y0) + " to " + point(step.x1) + "," + point(step.y1));
            m_pTarget->Touch(TouchPhase::Began, m_TouchId, step.x0, step.y0);
            // The hand's first move comes a step's time after the press, however slow the frames.
            SHoldInputTakenAt(now + step.ms / kMoveSteps);
            m_Phase = 1;
            BeginHold(now);
            return false;
        }
        if (m_Phase == 1) {
            // Without the m_Failed test, phase 2 would be set after Stop had reset it.
            if (MoveFinger(step, now, step.x0, step.y0, step.x1, step.y1) && !m_Failed) m_Phase = 2;
            return m_Failed;
        }
        // Lifted a frame after the last move.
        if (!HoldDone(step, now, 0, 1)) return false;
        if (!m_Failed) m_pTarget->Touch(TouchPhase::Ended, m_TouchId, step.x1, step.y1);
        return true;
    }
    case InputStep::Kind::Text:
    case InputStep::Kind::Key:
        // Typing needs the view to be first responder, so the step retries until it is, or fails
        // after kKeyboardWaitMs. The view is asked even when the host supplies another target.
        if (!m_pView->IsFirstResponder()) {
            const bool overdue = Overdue(now, m_StepStart, m_StepTick, kKeyboardWaitMs);
            if (overdue) Fail(step, "the keyboard did not come up");
            return overdue;
        }
        if (step.kind == InputStep::Kind::Key) {
            Log("key " + step.name);
            m_pTarget->Key(step.name);
        } else {
            // The length is in UTF-8 bytes, not characters: "é" counts as 2.
            Log("typed " + std::to_string(step.name.size()) + " bytes");
            m_pTarget->Text(step.name);
        }
        return true;
    case InputStep::Kind::Resize:
        Log("resize " + point(step.x0) + "x" + point(step.y0));
        m_pTarget->Resize(static_cast<int>(step.x0), static_cast<int>(step.y0));
        return true;
    case InputStep::Kind::Wheel:
        Log("wheel " + point(step.x1) + " at " + point(step.x0) + "," + point(step.y0));
        m_pTarget->Wheel(step.x0, step.y0, static_cast<int>(step.x1));
        return true;
    case InputStep::Kind::App:
        Log(step.name);
        if (step.name == "background")
            Application::Instance().EnterBackground();
        else
            Application::Instance().EnterForeground();
        return true;
    case InputStep::Kind::Interruption:
        Log("interruption " + step.name);
        // The system's notice: 1 when the sound is taken, 0 when it is given back.
        AudioSession::Instance().SimulateInterruption(step.name == "begin" ? 1 : 0);
        return true;
    case InputStep::Kind::Capture:
        if (!m_Host.capture) {
            // A run without a drawing device has no frames: the step is left out.
            Log("capture " + step.name + " left out: no frame capture");
            return true;
        }
        // Without a layer to listen to, no frame would arrive and the step would only run into its
        // time limit.
        if (!m_Host.capture->Attached()) {
            Fail(step, "the frame capture is not attached");
            return true;
        }
        if (m_Phase == 0) {
            std::string why;
            // Below 0 the host gives up with a reason, 0 asks again on the next pass, above 0 the
            // frame may be taken. A host without this call counts as settled.
            const int settled = m_Host.settled ? m_Host.settled(&why) : 1;
            if (settled < 0) {
                Fail(step, "no frame of " + step.name + ": " + why);
                return true;
            }
            if (settled == 0) return false;
            // A capture of the same name before this one does not count.
            m_Host.capture->Written(step.name, &m_CaptureSerial);
            m_Host.capture->CaptureNext(step.name);
            m_Phase = 1;
            // The clock starts again here, so the time spent settling is not charged to
            // kCaptureWaitMs.
            m_StepStart = now;
            m_StepTick = m_Ticks;
            return false;
        }
        uint64_t serial = 0;
        // The file is written on the presenting thread, so the step polls for it. Written fills in
        // the serial before the comparison reads it, and a serial equal to the earlier one means
        // the old file.
        if (!m_Host.capture->Written(step.name, &serial).empty() && serial != m_CaptureSerial) {
            Log("captured " + step.name);
            return true;
        }
        const bool overdue = Overdue(now, m_StepStart, m_StepTick, kCaptureWaitMs);
        if (overdue) Fail(step, "no frame was presented for " + step.name);
        return overdue;
    }
    return true;
}

}  // namespace plat
