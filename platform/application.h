// The application object: life cycle, the app delegate, icon badge and the main entry.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/notifications.h"
#include "platform/run_loop.h"

namespace plat {

// The app's delegate; every call on the main thread.
class AppDelegate {
public:
    virtual ~AppDelegate() = default;
    virtual bool DidFinishLaunching() { return true; }
    virtual void WillResignActive() {}
    virtual void DidBecomeActive() {}
    virtual void DidEnterBackground() {}
    virtual void WillEnterForeground() {}
    virtual void WillTerminate() {}
    // 1: an audio interruption began, 0: it ended.
    virtual void AudioInterruption(int type) {}
    virtual void DidReceiveLocalNotification(const LocalNotification& n) {}
    virtual void DidRegisterForRemoteNotifications(const std::string& token) {}
    virtual void DidFailToRegisterForRemoteNotifications(const std::string& error) {}
};

enum class AppState { NotRunning, Active, Inactive, Background };

// The one application. Life-cycle events come from the desktop window or from tests through
// the drivers below; each driver calls the delegate in the platform's order. Main thread only.
class Application {
public:
    static Application& Instance();

    // Runs the app: binds the main loop to this thread, calls DidFinishLaunching and
    // DidBecomeActive, then runs the main loop until Terminate. Returns 0.
    int Main(AppDelegate& delegate);
    AppDelegate* Delegate() const { return m_Delegate; }
    void SetDelegate(AppDelegate* d) { m_Delegate = d; }
    AppState State() const { return m_State; }

    // Drivers. Inactive: WillResignActive (active -> inactive). Activate: DidBecomeActive.
    // EnterBackground: WillResignActive when active, then DidEnterBackground.
    // EnterForeground: WillEnterForeground, then DidBecomeActive (only from the background).
    // Terminate: WillTerminate, then stops the main loop's run started by Main.
    void ResignActive();
    void BecomeActive();
    void EnterBackground();
    void EnterForeground();
    void Terminate();
    bool IsTerminated() const { return m_Terminated; }
    // SIGINT and SIGTERM (Ctrl+C, the local run stopping the client) end the app through
    // Terminate at the main loop's next pass, so the program shuts down as a closed window
    // does. Call before Main, on the main thread.
    void TerminateOnSignals();

    // Remote notifications need a push service this platform has not: registration fails
    // at the next pass of the main loop (DidFailToRegisterForRemoteNotifications).
    void RegisterForRemoteNotifications(uint32_t typeMask);

    void SetIconBadgeNumber(int32_t n) { LocalNotifications::Instance().SetBadgeNumber(n); }
    int32_t IconBadgeNumber() const { return LocalNotifications::Instance().BadgeNumber(); }
    void ScheduleLocalNotification(const LocalNotification& n) { LocalNotifications::Instance().Schedule(n); }
    void CancelAllLocalNotifications() { LocalNotifications::Instance().CancelAll(); }
    // What the system shows of a local notification that falls due while the app is in the
    // background: the badge takes its number and the presenter gets it (the desktop's stand-in
    // for the banner). The app active again, nothing more is shown.
    void SetNotificationPresenter(std::function<void(const LocalNotification&)> presenter) {
        m_Presenter = std::move(presenter);
    }

    void SetStatusBarHidden(bool hidden) { m_StatusBarHidden = hidden; }
    bool StatusBarHidden() const { return m_StatusBarHidden; }
    void SetNetworkActivityIndicatorVisible(bool on) { m_ActivityIndicator = on; }
    bool NetworkActivityIndicatorVisible() const { return m_ActivityIndicator; }

private:
    // Arms the timer for the earliest planned notification (none: no timer).
    void ArmNotifications();
    void DisarmNotifications();
    void ShowDueNotifications();

    AppDelegate* m_Delegate = nullptr;
    std::function<void(const LocalNotification&)> m_Presenter;
    RunLoop::Id m_NotifyTimer = 0;
    AppState m_State = AppState::NotRunning;
    bool m_Terminated = false;
    bool m_StatusBarHidden = false;
    bool m_ActivityIndicator = false;
};

// Application::Instance().Main(delegate): the program's main hands control here.
int ApplicationMain(AppDelegate& delegate);

}  // namespace plat
