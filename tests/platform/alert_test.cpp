// Modal alerts answered by the headless policy inside a nested run of the loop.
#include "platform/alert.h"

#include <gtest/gtest.h>

#include "system/time.h"

namespace {

class AlertTest : public ::testing::Test {
protected:
    void SetUp() override {
        SSetTestMilliSecondes(5000);
        loop.SetClockMode(plat::ClockMode::Virtual);
        plat::Alerts::Instance().Reset();
    }
    void TearDown() override {
        plat::Alerts::Instance().Reset();
        SClearTestMilliSecondes();
    }
    plat::RunLoop loop;
};

TEST_F(AlertTest, DefaultAnswerIsTheFirstButtonAndTheAlertIsRecorded) {
    EXPECT_EQ(plat::ModalAlert({"NetworkNeed", "", {"Try"}}, loop), 0);
    ASSERT_EQ(plat::Alerts::Instance().Shown().size(), 1u);
    EXPECT_EQ(plat::Alerts::Instance().Shown()[0].title, "NetworkNeed");
    plat::Alerts::Instance().SetDefaultAnswer(1);
    EXPECT_EQ(plat::ModalAlert({"Q", "", {"No", "Yes"}}, loop), 1);
}

TEST_F(AlertTest, ScriptedAnswersComeFirstThenTheDefault) {
    plat::Alerts& a = plat::Alerts::Instance();
    a.PushScriptedAnswer(1);
    a.PushScriptedAnswer(0);
    a.PushScriptedAnswer(7);  // no such button: counts as the first
    a.SetDefaultAnswer(1);
    const plat::AlertRequest q{"Q", "msg", {"A", "B"}};
    EXPECT_EQ(plat::ModalAlert(q, loop), 1);
    EXPECT_EQ(plat::ModalAlert(q, loop), 0);
    EXPECT_EQ(plat::ModalAlert(q, loop), 0);
    EXPECT_EQ(plat::ModalAlert(q, loop), 1);
    EXPECT_EQ(a.Shown().size(), 4u);
}

TEST_F(AlertTest, AlertWithoutButtonsIsRefused) {
    EXPECT_EQ(plat::ModalAlert({"T", "", {}}, loop), -1);
    EXPECT_TRUE(plat::Alerts::Instance().Shown().empty());
}

// The launcher shows alerts from its 0.1 s timer; inside the alert's nested run the timer
// goes on firing until the answer arrives.
TEST_F(AlertTest, TimerKeepsFiringInsideTheNestedRun) {
    plat::Alerts::Instance().SetAnswerDelayMs(350);
    int ticks = 0;
    int nestedTicks = 0;
    int answer = -2;
    bool inAlert = false;
    loop.AddTimer(100, true, [&] {
        ++ticks;
        if (inAlert) {
            ++nestedTicks;
            EXPECT_EQ(loop.Depth(), 2);
            return;
        }
        if (ticks == 1) {
            inAlert = true;
            answer = plat::ModalAlert({"NewVersion", "", {"Acpt"}}, loop);
            inAlert = false;
            loop.Stop();
        }
    });
    loop.Run();
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(nestedTicks, 3);          // at 200, 300 and 400 ms; the answer came at 450
    EXPECT_EQ(SGetMilliSecondes(), 5450u);
}

TEST_F(AlertTest, PresenterReplacesThePolicy) {
    plat::AlertRequest seen;
    std::function<void(int)> pending;
    plat::Alerts::Instance().SetPresenter([&](const plat::AlertRequest& r, std::function<void(int)> answer) {
        seen = r;
        pending = answer;
    });
    // Answer from a later pass, as a person at the window would.
    loop.AddTimer(50, false, [&] { pending(1); });
    EXPECT_EQ(plat::ModalAlert({"Title", "Text", {"A", "B"}}, loop), 1);
    EXPECT_EQ(seen.message, "Text");
}

}  // namespace
