// Scripted input: taps, drags, typed text and keys played into the game view from a small text
// file, as a person's fingers and keyboard would give them, with waits on the host's conditions
// and frame captures between them.
//
// Setting (environment or the settings file, see settings.h):
//   ZNV_INPUT_SCRIPT   the file to play (no scripted input without it)
//
// The file holds one step per line; blank lines and lines starting with '#' are skipped.
// Coordinates are view points.
// A finger is held as a hand holds it: its press, moves and release come in separate frames of
// the program (the host's frame counter), and a hold lasts both its time on the program's clock
// and its frames, so a busy or resting program sees what a person's fingers give.
//   wait NAME [MS]          until the host's condition NAME holds (at most MS, default 20000,
//                           counted once the program carried out what it was asked before the
//                           wait: a busy machine's engine thread can run seconds behind)
// Every bound on the clock (a wait's MS, the keyboard's, a capture's, a program without frames)
// holds only once the player has also had the passes of its timer those ms give (one every
// kTickMs): a program starved of the processor waits longer, one that runs and never gets there
// still fails.
//   sleep MS                let MS pass
//   hold MS [FRAMES]        at least MS of the clock and FRAMES frames pass (default 2)
//   tap X Y [MS]            one finger down, held MS (default 150) and 2 frames, then up
//   drag X0 Y0 X1 Y1 MS     one finger down, moved over MS in 5 or more steps, each in a frame of
//                           its own, then up a frame later
//   press X Y               one finger down, left resting (a tooltip shows while it rests)
//   move X Y [MS]           the resting finger moved to X Y like a drag's moves (default 0 ms)
//   release                 the resting finger up where it stands
//   text WORDS...           the rest of the line typed once the keyboard is up (at most 3 s)
//   key return|backspace|tab|escape  one key, once the keyboard is up (escape takes it down)
//   resize W H              the desktop window made W x H pixels: the game keeps its display
//                           size and its picture scales into the window (straight into the
//                           view nothing changes: a device's screen has one size)
//   wheel X Y STEPS         the mouse wheel turned STEPS notches at (X, Y) (positive away from the
//                           player)
//   background              the app sent to the background (the home button), as the system does
//   foreground              the app brought back to the front
//   interruption begin|end  the system takes the sound away (a call rings) or gives it back
//   capture NAME            once the host says what it shows is settled, the next presented frame
//                           kept as NAME.png; waits until written (left out when the host has no
//                           frame capture: a run without drawing)
// Typed text is never logged: it may be a password.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/frame_capture.h"
#include "platform/run_loop.h"
#include "platform/view.h"

namespace plat {

struct InputStep {
    enum class Kind { Wait, Sleep, Hold, Tap, Drag, Press, Move, Release, Text, Key, Capture, Resize, Wheel, App, Interruption };
    Kind kind = Kind::Sleep;
    std::string name;       // wait: condition; text: the text; key: "return", "backspace", "tab" or "escape"; capture: file name;
                            // app: "background" or "foreground"; interruption: "begin" or "end"
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // resize: x0 by y0 pixels; wheel: x1 the steps
    uint32_t ms = 0;        // wait: limit; sleep, hold, tap, drag, move: duration
    uint32_t frames = 0;    // hold, tap: frames of the program the hold lasts at least
    int line = 0;
};

// Parses the text of an input script. False with "line N: reason" in error; nothing is played
// from a script with an error.
bool ParseInputScript(const std::string& text, std::vector<InputStep>* steps, std::string* error);

// Where the script's finger and keys go. The game view takes them itself unless a target is
// given: a desktop window puts them on its own event queue, so they go the way a person's mouse
// and keys go. Points are view points; a touch id stays the same from began to ended.
class InputTarget {
public:
    virtual ~InputTarget() = default;
    virtual void Touch(TouchPhase phase, uint64_t id, float x, float y) = 0;
    virtual void Text(const std::string& utf8) = 0;
    // "return", "backspace", "tab" or "escape".
    virtual void Key(const std::string& name) = 0;
    virtual void Resize(int pixelWidth, int pixelHeight) = 0;
    virtual void Wheel(float x, float y, int steps) = 0;
};

// Plays steps on a run loop, one pass of its timer every kTickMs. Main thread only.
class InputScriptPlayer {
public:
    static constexpr uint32_t kTickMs = 20;
    static constexpr uint32_t kTapHoldMs = 150;
    static constexpr uint32_t kHoldFrames = 2;
    static constexpr int kMoveSteps = 5;
    // A finger held while the program draws nothing fails the script after this.
    static constexpr uint32_t kFrameWaitMs = 10000;
    static constexpr uint32_t kKeyboardWaitMs = 3000;
    static constexpr uint32_t kCaptureWaitMs = 10000;
    // A wait logs that it still waits every this long.
    static constexpr uint32_t kStillWaitingMs = 10000;
    // A program that has not carried out what it was asked before a wait by then fails the wait.
    static constexpr uint32_t kCatchUpWaitMs = 60000;

    // condition: answers a "wait" step's name (false for a name it does not know or that does not
    // hold yet); known: whether it knows the name at all (checked before playing); detail: why a
    // condition does not hold, for the failure line (may be empty); settled: before a capture,
    // 1 when the frame may be taken, 0 not yet, -1 never (with the reason); empty: at once.
    struct Host {
        std::function<bool(const std::string&)> condition;
        std::function<bool(const std::string&)> known;
        std::function<std::string(const std::string&)> detail;
        std::function<int(std::string*)> settled;
        std::function<void(const std::string&)> log;
        FrameCapture* capture = nullptr;  // may be null: capture steps then fail
        InputTarget* target = nullptr;    // null: straight into the game view
        // The frames the program has run (its UI ticks); empty: the player's own passes.
        std::function<uint64_t()> frames;
        // Told of a wait as the step before it starts, for a moment that may pass during that step.
        std::function<void(const std::string&)> prepare;
        // Called as a wait begins: the answer tells, at each pass after, whether the program has
        // carried out what it was asked until then (its engine thread ran the commands queued);
        // the wait's limit counts from then. Empty, or an empty answer: at once.
        std::function<std::function<bool()>()> mark;
    };

    InputScriptPlayer(std::vector<InputStep> steps, Host host);
    ~InputScriptPlayer();
    InputScriptPlayer(const InputScriptPlayer&) = delete;
    InputScriptPlayer& operator=(const InputScriptPlayer&) = delete;

    // Checks the wait names and starts the timer; false (and Failed) for an unknown name.
    bool Start(GameView& view, RunLoop& loop);
    void Stop();
    bool Finished() const { return m_Next >= m_Steps.size() && !m_Failed; }
    bool Failed() const { return m_Failed; }
    const std::string& Error() const { return m_Error; }
    size_t StepIndex() const { return m_Next; }

private:
    void Tick();
    // Runs the current step's part; true when the step is done.
    bool RunStep(const InputStep& step, uint32_t now);
    void Fail(const InputStep& step, const std::string& why);
    void Log(const std::string& line);
    bool IsTouchStep() const;
    uint64_t Frames() const;
    // A bound on the clock holds once its ms have passed since from and the player has also had
    // the passes those ms give since fromTick: a starved program keeps waiting, one that runs and
    // never gets there fails.
    bool Overdue(uint32_t now, uint32_t from, uint64_t fromTick, uint32_t ms) const;
    // Starts a hold at now; HoldDone answers once both its time and its frames have passed and
    // fails the step when the program stops drawing.
    void BeginHold(uint32_t now);
    bool HoldDone(const InputStep& step, uint32_t now, uint32_t ms, uint32_t frames);
    // One move of the finger towards the step's end, in a frame after the last; true at the end.
    bool MoveFinger(const InputStep& step, uint32_t now, float fromX, float fromY, float toX, float toY);

    std::vector<InputStep> m_Steps;
    Host m_Host;
    GameView* m_pView = nullptr;
    InputTarget* m_pTarget = nullptr;  // the host's, or m_ViewTarget
    std::unique_ptr<InputTarget> m_ViewTarget;
    RunLoop* m_pLoop = nullptr;
    RunLoop::Id m_Timer = 0;
    size_t m_Next = 0;
    bool m_Started = false;    // the current step's first part ran
    uint32_t m_StepStart = 0;  // when the current step began
    uint64_t m_StepTick = 0;   // and in the player's passes
    uint32_t m_NotedAt = 0;    // when a wait last said it still waits
    std::function<bool()> m_CaughtUp;  // a wait's: whether the program carried out what came before
    bool m_LimitRuns = false;  // a wait's limit counts, from m_LimitFrom and m_LimitTick
    uint32_t m_LimitFrom = 0;
    uint64_t m_LimitTick = 0;
    int m_Phase = 0;           // touch steps: 0 none yet, 1 down, 2 moved to the end
    uint64_t m_Ticks = 0;      // the player's passes
    uint32_t m_HoldFrom = 0;   // the current hold's start on the clock
    uint64_t m_HoldFrame = 0;  // and in frames
    uint64_t m_SeenFrame = 0;  // the last frame count seen, and when it was seen
    uint32_t m_SeenAt = 0;
    uint64_t m_SeenTick = 0;
    int m_Moves = 0;           // moves made in the current step
    uint64_t m_MoveFrame = 0;  // the frame of the last move
    float m_FromX = 0, m_FromY = 0;  // where a move step began
    uint64_t m_TouchId = 0;
    bool m_Held = false;       // a press step's finger rests until its release step
    float m_HeldX = 0, m_HeldY = 0;  // where the resting finger stands
    uint32_t m_HeldSince = 0;
    uint64_t m_CaptureSerial = 0;  // the serial of an earlier capture of the step's name
    bool m_Failed = false;
    std::string m_Error;
};

}  // namespace plat
