// Modal alerts: shown over the app and answered inside a nested run of the main loop.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/run_loop.h"

namespace plat {

struct AlertRequest {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;  // index 0 is the first (cancel) button
};

// Shows an alert and later answers it by calling answer(button index) on the loop thread.
using AlertPresenter = std::function<void(const AlertRequest&, std::function<void(int)> answer)>;

// Who answers alerts. Headless (the default) a policy answers: the next scripted answer when
// one is queued, otherwise the default answer (0, the first button); the answer arrives
// answerDelayMs after the alert was shown (0: at the first pass of the nested run), so timers
// keep firing inside the nested run meanwhile. A presenter (the desktop window) replaces the
// policy. Every alert shown is recorded for tests. Main thread only.
class Alerts {
public:
    static Alerts& Instance();

    void SetDefaultAnswer(int index) { m_DefaultAnswer = index; }
    void PushScriptedAnswer(int index) { m_Scripted.push_back(index); }
    void SetAnswerDelayMs(uint32_t ms) { m_DelayMs = ms; }
    // Null returns to the policy.
    void SetPresenter(AlertPresenter presenter) { m_Presenter = std::move(presenter); }

    const std::vector<AlertRequest>& Shown() const { return m_Shown; }
    // Clears the record, scripted answers, presenter; default answer 0, delay 0.
    void Reset();

    // Shows the alert and runs the loop (nested) until it is answered; returns the index of
    // the pressed button. An answer outside the buttons counts as 0. An alert without buttons
    // could never be dismissed: it is refused with -1 and not shown.
    int Run(const AlertRequest& request, RunLoop& loop);

private:
    int m_DefaultAnswer = 0;
    uint32_t m_DelayMs = 0;
    std::deque<int> m_Scripted;
    AlertPresenter m_Presenter;
    std::vector<AlertRequest> m_Shown;
};

// Alerts::Instance().Run(request, loop). Main thread only (the loop's thread).
int ModalAlert(const AlertRequest& request, RunLoop& loop = RunLoop::Main());

}  // namespace plat
