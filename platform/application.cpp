// Application life cycle over the main run loop.
#include "platform/application.h"

#include <csignal>
#include <vector>

#include "system/time.h"

namespace plat {

namespace {

volatile std::sig_atomic_t g_EndSignal = 0;
// Longer than a resting frame loop's beat (a tenth of a second and the refresh it waits for).
constexpr uint32_t kEndSignalPollMs = 250;

extern "C" void OnEndSignal(int) { g_EndSignal = 1; }

}  // namespace

Application& Application::Instance() {
    static Application app;
    return app;
}

int Application::Main(AppDelegate& delegate) {
    RunLoop& loop = RunLoop::Main();
    m_Delegate = &delegate;
    m_State = AppState::Inactive;
    m_Terminated = false;
    delegate.DidFinishLaunching();
    if (!m_Terminated) BecomeActive();
    if (!m_Terminated) loop.Run();
    // The delegate is the caller's, and may go once the run returns: nothing reaches it after.
    m_Delegate = nullptr;
    return 0;
}

void Application::ResignActive() {
    if (m_State != AppState::Active) return;
    m_State = AppState::Inactive;
    if (m_Delegate) m_Delegate->WillResignActive();
}

void Application::BecomeActive() {
    if (m_State == AppState::Active) return;
    DisarmNotifications();
    m_State = AppState::Active;
    if (m_Delegate) m_Delegate->DidBecomeActive();
}

void Application::EnterBackground() {
    if (m_State == AppState::Background) return;
    ResignActive();
    m_State = AppState::Background;
    if (m_Delegate) m_Delegate->DidEnterBackground();
    // What the delegate planned on its way out falls due from now on.
    if (m_State == AppState::Background) ArmNotifications();
}

void Application::EnterForeground() {
    if (m_State != AppState::Background) return;
    DisarmNotifications();
    m_State = AppState::Inactive;
    if (m_Delegate) m_Delegate->WillEnterForeground();
    BecomeActive();
}

void Application::Terminate() {
    if (m_Terminated) return;
    m_Terminated = true;
    DisarmNotifications();
    if (m_Delegate) m_Delegate->WillTerminate();
    m_State = AppState::NotRunning;
    RunLoop::Main().Stop();
}

void Application::TerminateOnSignals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction sa {};
    sa.sa_handler = &OnEndSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // The handler only sets the flag: the loop reads it at every pass, and passes at least every
    // quarter second even while nothing else is due. A resting frame loop's beat comes sooner, so
    // the poll rides on its passes instead of waking the loop once more between them.
    RunLoop::Main().AddSource(
        [this] {
            if (g_EndSignal) {
                g_EndSignal = 0;
                Terminate();
            }
        },
        kEndSignalPollMs);
}

void Application::RegisterForRemoteNotifications(uint32_t typeMask) {
    RunLoop::Main().Perform([this] {
        if (m_Delegate) m_Delegate->DidFailToRegisterForRemoteNotifications("no push service on this platform");
    });
}

void Application::ArmNotifications() {
    DisarmNotifications();
    uint32_t seconds = 0;
    if (!LocalNotifications::Instance().NextDueIn(SGetTime(), &seconds)) return;
    // Whole seconds from the current one land at or after the fire time; a far one is looked at
    // again after a day.
    const uint32_t ms = seconds > 86400u ? 86400000u : seconds * 1000u;
    m_NotifyTimer = RunLoop::Main().AddTimer(ms, false, [this] {
        m_NotifyTimer = 0;
        ShowDueNotifications();
        if (m_State == AppState::Background) ArmNotifications();
    });
}

void Application::DisarmNotifications() {
    if (m_NotifyTimer == 0) return;
    RunLoop::Main().Cancel(m_NotifyTimer);
    m_NotifyTimer = 0;
}

void Application::ShowDueNotifications() {
    std::vector<LocalNotification> due;
    LocalNotifications::Instance().TakeDue(SGetTime(), &due);
    for (const LocalNotification& n : due) {
        if (n.badgeNumber > 0) LocalNotifications::Instance().SetBadgeNumber(n.badgeNumber);
        if (m_Presenter) m_Presenter(n);
    }
}

int ApplicationMain(AppDelegate& delegate) { return Application::Instance().Main(delegate); }

}  // namespace plat
