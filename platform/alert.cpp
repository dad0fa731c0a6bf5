// Modal alerts answered by a presenter or by the headless policy, inside a nested run.
#include "platform/alert.h"

#include <memory>

namespace plat {

Alerts& Alerts::Instance() {
    static Alerts alerts;
    return alerts;
}

void Alerts::Reset() {
    m_DefaultAnswer = 0;
    m_DelayMs = 0;
    m_Scripted.clear();
    m_Presenter = nullptr;
    m_Shown.clear();
}

int Alerts::Run(const AlertRequest& request, RunLoop& loop) {
    if (request.buttons.empty()) return -1;
    m_Shown.push_back(request);

    // Shared with the answer callback, which may outlive this call if a presenter keeps it.
    struct State {
        bool answered = false;
        int index = 0;
    };
    auto state = std::make_shared<State>();
    const int buttons = static_cast<int>(request.buttons.size());
    auto answer = [state, buttons](int index) {
        if (state->answered) return;
        state->answered = true;
        state->index = (index >= 0 && index < buttons) ? index : 0;
    };

    if (m_Presenter) {
        m_Presenter(request, answer);
    } else {
        int index = m_DefaultAnswer;
        if (!m_Scripted.empty()) {
            index = m_Scripted.front();
            m_Scripted.pop_front();
        }
        if (m_DelayMs == 0) loop.Perform([answer, index] { answer(index); });
        else loop.AddTimer(m_DelayMs, false, [answer, index] { answer(index); });
    }
    loop.RunUntil([&] { return state->answered; });
    return state->index;
}

int ModalAlert(const AlertRequest& request, RunLoop& loop) { return Alerts::Instance().Run(request, loop); }

}  // namespace plat
