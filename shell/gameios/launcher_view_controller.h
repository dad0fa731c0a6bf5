// The launcher screen: reads the launcher thread's messages every 0.1 s and turns them into the
// progress bar, the status, counter, version and tip lines, modal prompts and the game switch.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "shell/gameios/launcher_msg.h"
#include "platform/run_loop.h"
#include "system/thread.h"

class SIOSLauncher;

// What the screen needs of the application delegate and of its parent (the root controller).
// Main thread only.
class ILauncherScreenHost {
public:
    virtual ~ILauncherScreenHost() = default;
    // 0 no network, 1 Wi-Fi, 2 mobile data.
    virtual int NetState() = 0;
    virtual bool IsJailbroken() = 0;
    // Delegate switchToGame (after the done message) and parent switchGame (done).
    virtual void SwitchToGame() = 0;
    virtual void SwitchGame() = 0;
    // Facts copied into the launcher object.
    virtual std::string AppDataPath() = 0;
    virtual std::string BundlePath() = 0;
    virtual std::string Udid() = 0;
};

// Reply cells of the prompts (messages 7 and 11): a 32-bit cell on the launcher thread's stack
// goes into the message as a serial id, never as an address. Any thread.
class SLauncherReplyCells {
public:
    // Registers the writer's cell and returns its id (never 0). wake, when given, is signalled
    // by the answer; it must outlive the registration.
    static uint32_t Register(std::atomic<int32_t>* cell, SEvent* wake = nullptr);
    // Forgets the cell; call before the cell goes out of scope.
    static void Unregister(uint32_t id);
    // Stores 1 into the cell of the id (release); unknown ids are ignored. False then.
    static bool Answer(uint32_t id);
};

// The process-wide launcher pointer: set once the launcher's FIFO exists, cleared when the
// screen frees the launcher. Any thread.
SIOSLauncher* SGetIOSLauncher();

// A progress bar: value 0..1, hidden flag; the last set records whether it was animated.
struct SLauncherProgressView {
    bool m_Hidden = false;
    float m_Progress = 0.0f;
    bool m_LastAnimated = false;
    void SetProgress(float value, bool animated)
    {
        m_Progress = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
        m_LastAnimated = animated;
    }
};

struct SLauncherLabel {
    bool m_Hidden = false;
    std::string m_Text;  // UTF-8
};

// The screen's state (target, step, hold, tips), owned by the screen.
struct SLauncherScreenState {
    float m_TargetProgress = 0.0f;
    float m_ProgressStep = 1.0f;
    uint32_t m_StartTime = 0;
    uint32_t m_HoldUntil = 0;
    uint32_t m_TipVisible = 0;
    std::string m_TipText;  // UTF-8
    uint32_t m_UseTipText = 0;
    uint32_t m_LastTipTime = 0;
    int32_t m_TipIndex = 0;
};

// Main thread only (the thread of the run loop it ticks on).
class SLauncherViewController {
public:
    // The body the launcher thread runs on the launcher object.
    using LauncherBody = std::function<void(SIOSLauncher&)>;
    using Localizer = std::function<std::string(const std::string&)>;

    explicit SLauncherViewController(ILauncherScreenHost* parent, plat::RunLoop& loop = plat::RunLoop::Main());
    // dealloc: stops the timer, asks the launcher thread to stop, waits for it and frees the
    // launcher object.
    ~SLauncherViewController();
    SLauncherViewController(const SLauncherViewController&) = delete;
    SLauncherViewController& operator=(const SLauncherViewController&) = delete;

    // The launcher thread's body, SIOSLauncher::Run by default. Set before viewDidLoad; an empty
    // body starts no thread (the FIFO still exists: tests write the messages themselves).
    void SetLauncherBody(LauncherBody body) { m_Body = std::move(body); }
    // The string table lookup; plat::LocalizedString by default (a key without an entry stands
    // for itself).
    void SetLocalizer(Localizer localize) { m_Localize = std::move(localize); }

    // Hides the bar and the tip line, creates the launcher object and its FIFO, starts the
    // launcher thread and schedules the repeating 0.1 s timer that calls routine.
    void viewDidLoad();
    // One tick.
    void routine();
    // Stops the timer and asks the parent to switch to the game.
    void done();

    SIOSLauncher* launcher() const { return m_Launcher.get(); }
    const SLauncherScreenState& state() const { return m_State; }

    // Outlets.
    SLauncherProgressView progress;
    SLauncherLabel detailtxt;         // status line
    SLauncherLabel tiptxt;            // tip line
    SLauncherLabel smallprogresstxt;  // counter line
    SLauncherLabel visiontxt;         // version line

private:
    // Handles one message; false ends the tick.
    bool Handle(const SLauncherMsg& msg);
    void OnProgress(int32_t percent, int32_t durationMs, bool* endTick);
    void Prompt(const std::string& title, const std::string& button);
    std::string L(const std::string& key) const;

    ILauncherScreenHost* m_Parent;
    plat::RunLoop& m_Loop;
    plat::RunLoop::Id m_Timer = 0;
    LauncherBody m_Body;
    Localizer m_Localize;
    SLauncherScreenState m_State;
    std::unique_ptr<SIOSLauncher> m_Launcher;
    std::unique_ptr<SThread> m_Thread;
};
