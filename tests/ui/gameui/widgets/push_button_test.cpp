// The flashing push button and the help button's script line.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/zgui_fakes.h"
#include "tests/ui/gameui/widgets/touch_widget_kit.h"
#include "zgui/event_ids.h"
#include "zgui/input_event.h"

namespace {

// The tests advance the buttons by hand and watch the result: the flashing button gets timed
// updates and its selected state is read back, the help button gets touches and mouse clicks and
// the script strings it runs are recorded. Flashing gathers elapsed time until it passes the rate,
// then flips the selected state without firing the selection event that MakePush counts. The help
// button fills its two description numbers into the script text on release and hands the result to
// the recording module.
class PushButtonTest : public touchkit::Fixture {
protected:
    ZGUI::SPushButton* MakePush()
    {
        auto* b = dynamic_cast<ZGUI::SPushButton*>(place("ZGUI/SPushButton", "Push", m_Sheet, 10, 10, 80, 30));
        count(b, {ZGUI::EventSelectStateChanged});
        return b;
    }
};

TEST_F(PushButtonTest, FlashingFlipsTheSelectedStateAtTheRateWithoutSelectionEvents)
{
    struct Case {
        const char* rate;
        std::vector<float> steps;
        std::vector<bool> selectedAfter;
    };
    const Case cases[] = {
        // 0.2 s updates against 0.5 s: flips at 0.6, 1.2, 1.8 s (time beyond the rate dropped).
        {"0.5", {0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f},
         {false, false, true, true, true, false, false, false, true}},
        // Rate 0: every update in which time passed flips; an empty update does not.
        {"0", {0.1f, 0.0f, 0.1f, 0.1f}, {true, true, false, true}},
    };
    for (const Case& c : cases) {
        ZGUI::SPushButton* b = MakePush();
        b->setProperty("FlashRate", c.rate);
        b->StartFlash();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            b->update(c.steps[i]);
            EXPECT_EQ(b->isSelected(), c.selectedAfter[i]) << "rate " << c.rate << " step " << i;
        }
        EXPECT_EQ(fired(ZGUI::EventSelectStateChanged), 0);
        // Each round makes a button of the same name, so the last one has to go first.
        wm().destroyWindow(b);
        d_ids.clear();
    }
}

TEST_F(PushButtonTest, StopKeepsTheStateAndStartResumesTheTimer)
{
    ZGUI::SPushButton* b = MakePush();
    b->SetFlashRate(0.5f);
    b->StartFlash();
    for (int i = 0; i < 3; ++i) b->update(0.2f);  // flipped at 0.6 s
    ASSERT_TRUE(b->isSelected());
    b->update(0.2f);  // 0.2 s gathered again
    b->StopFlash();
    // One second passes while stopped, twice the rate, so a timer still running would have flipped
    // the state.
    for (int i = 0; i < 5; ++i) b->update(0.2f);
    EXPECT_TRUE(b->isSelected());
    b->StartFlash();
    b->update(0.2f);
    EXPECT_TRUE(b->isSelected());  // 0.4 s
    b->update(0.2f);
    EXPECT_FALSE(b->isSelected());  // 0.6 s: the timer went on from where it stopped
    EXPECT_EQ(fired(ZGUI::EventSelectStateChanged), 0);
}

TEST_F(PushButtonTest, NonNumericFlashRateIsLoggedAndTheButtonStillFlashes)
{
    ZGUI::SPushButton* b = MakePush();
    // A good value goes in first, so that each refused one can be seen to leave 0.3 in place.
    b->setProperty("FlashRate", "0.3");
    // "nan" and "inf" are refused although many number parsers accept them. "0.3x" would also give
    // 0.3 if its tail were ignored, so for that case the log line is what shows the refusal.
    for (const char* bad : {"nan", "inf", "fast", "0.3x"}) {
        m_UiLog.Clear();
        b->setProperty("FlashRate", bad);
        EXPECT_TRUE(UiLogged("FlashRate")) << bad;
        EXPECT_EQ(b->GetFlashRate(), 0.3f) << bad;
    }
    b->StartFlash();
    b->update(0.4f);
    EXPECT_TRUE(b->isSelected());
}

class HelpButtonTest : public touchkit::Fixture {
protected:
    void SetUp() override
    {
        touchkit::Fixture::SetUp();
        d_system->setScriptingModule(&m_Scripts);
        m_Help = dynamic_cast<ZGUI::SHelpButton*>(place("ZGUI/SHelpButton", "Help", m_Sheet, 100, 100, 60, 30));
        m_Help->setProperty("DescriptionLine", "3");
        m_Help->setProperty("DescriptionColumn", "7");
    }
    void TearDown() override
    {
        // Detached before the base teardown, so nothing done there reaches the recording module.
        d_system->setScriptingModule(nullptr);
        touchkit::Fixture::TearDown();
    }
    zgui_test::RecordingScriptModule m_Scripts;
    ZGUI::SHelpButton* m_Help = nullptr;
};

TEST_F(HelpButtonTest, EveryTouchAndMouseReleaseRunsTheLineWithTheNumbersFilledIn)
{
    m_Help->setProperty("ScriptFunction", "Help(%d,%d)");
    Down(110, 110);
    Up(110, 110);
    ASSERT_EQ(m_Scripts.d_strings, std::vector<std::string>{"Help(3,7)"});
    d_system->injectMousePosition(110, 110);
    d_system->injectMouseButtonDown(ZGUI::LeftButton);
    d_system->injectMouseButtonUp(ZGUI::LeftButton);
    // Two entries in all: the touch ran the line once, and the mouse click added one more.
    EXPECT_EQ(m_Scripts.d_strings, (std::vector<std::string>{"Help(3,7)", "Help(3,7)"}));
}

TEST_F(HelpButtonTest, OnlyTwoPlainIntegerConversionsAreFilled)
{
    struct Case {
        const char* script;
        const char* ran;
    };
    // The first two plain %d take 3 and 7 in order, and a third stays as text. Conversions of
    // other kinds or with a width, such as %x and %5d, are copied unchanged and use up no number,
    // so the %d after them still gets 3. A doubled percent sign becomes one, a lone one at the end
    // is kept, and an empty script still runs, as an empty string.
    const Case cases[] = {
        {"ShowHelp()", "ShowHelp()"},
        {"Help(%d,%d)", "Help(3,7)"},
        {"%s%n", "%s%n"},
        {"H(%d,%d,%d)", "H(3,7,%d)"},
        {"H('%x',%5d,%d)", "H('%x',%5d,3)"},
        {"print('100%%', %d)", "print('100%', 3)"},
        {"tail%", "tail%"},
        {"", ""},
    };
    for (const Case& c : cases) {
        m_Scripts.d_strings.clear();
        m_Help->setProperty("ScriptFunction", c.script);
        Down(110, 110);
        Up(110, 110);
        EXPECT_EQ(m_Scripts.d_strings, std::vector<std::string>{c.ran}) << c.script;
    }
}

TEST_F(HelpButtonTest, LongResultsAreCutTo255Characters)
{
    // 300 characters go in and the first 255 are run, without an error and still as a single
    // string.
    m_Help->setProperty("ScriptFunction", std::string(300, 'a').c_str());
    Down(110, 110);
    Up(110, 110);
    ASSERT_EQ(m_Scripts.d_strings.size(), 1u);
    EXPECT_EQ(m_Scripts.d_strings[0], std::string(255, 'a'));
}

}  // namespace
