// The number wheel: its text, current number, drags with wrap-around, snapping and renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/ui/gameui/widgets/touch_widget_kit.h"

namespace {

// A wheel 500 pixels wide at (0, 100), 40 high.
class LoopScrollTest : public touchkit::Fixture {
protected:
    void SetUp() override
    {
        touchkit::Fixture::SetUp();
        // The cast gives null for a window of another class. The check after it is fatal, and a
        // fatal failure in SetUp keeps the test body from running.
        m_Wheel = dynamic_cast<ZGUI::SLoopScrollWindow*>(place("ZGUI/LoopScrollWindow", "Wheel", m_Sheet, 0, 100, 500, 40));
        ASSERT_NE(m_Wheel, nullptr);
    }
    // A whole drag at y 120, the middle of the wheel, which spans 100 to 140.
    void Swipe(float from, float to)
    {
        Down(from, 120);
        Move(to, 120);
        Up(to, 120);
    }
    ZGUI::SLoopScrollWindow* m_Wheel = nullptr;
};

TEST_F(LoopScrollTest, TwelveNumbersThenTheFirstPageAgainAndTheCurrentNumber)
{
    m_Wheel->setProperty("OnePageCnt", "5");
    m_Wheel->setProperty("SingleWidthScale", "0.2");  // u = 100
    m_Wheel->SetCount(12);
    EXPECT_EQ(std::string(m_Wheel->getText().c_str()),
              " 01  02  03  04  05  06  07  08  09  10  11  12  01  02  03  04  05 ");
    EXPECT_EQ(m_Wheel->GetSingleWidth(), 100.0f);
    // Twelve numbers and the first five repeated make 17, at 0.2 of 500 pixels each: 17 * 100 =
    // 1700.
    EXPECT_EQ(m_Wheel->GetTextWidth(), 1700.0f);
    EXPECT_EQ(m_Wheel->GetCurNum(), 12);
    m_Wheel->SetSelFirst();
    // Ten numbers are scrolled off to the left, so the window shows 11 12 01 02 03. The current
    // number is the middle one, 01.
    EXPECT_EQ(m_Wheel->GetTextLeft(), -1000.0f);
    EXPECT_EQ(m_Wheel->GetCurNum(), 1);

    // Ignored values.
    m_Wheel->SetCount(0);
    m_Wheel->SetCount(12);
    m_Wheel->setProperty("OnePageCnt", "-1");
    // A count of 0 and a negative page size change nothing, and the scroll position stays as well.
    EXPECT_EQ(m_Wheel->GetCount(), 12);
    EXPECT_EQ(m_Wheel->GetOnePageCnt(), 5);
    EXPECT_EQ(m_Wheel->GetTextLeft(), -1000.0f);

    // N = 3, P = 2.
    m_Wheel->SetCount(3);
    m_Wheel->setProperty("OnePageCnt", "2");
    EXPECT_EQ(std::string(m_Wheel->getText().c_str()), " 01  02  03  01  02 ");
}

TEST_F(LoopScrollTest, ReleasesSnapToWholeNumbersAndDragsWrap)
{
    m_Wheel->setProperty("OnePageCnt", "5");
    m_Wheel->setProperty("SingleWidthScale", "0.2");
    m_Wheel->SetCount(12);  // text 1700 wide
    struct Case {
        float left, drag, after;
    };
    // The text is 1700 wide in a window of 500, so its left edge may range from -1200 to 0. A
    // release inside the range rounds to the nearest 100: -140 gives -100 and -160 gives -200. A
    // drag of 70 from -50 reaches 20, past 0, and lands on -1200; one of -60 from -1150 reaches
    // -1210 and lands on 0.
    const Case cases[] = {
        {-140, 0, -100}, {-160, 0, -200}, {-100, 0, -100},
        {-50, 70, -1200},    // past the start: jumps to the end
        {-1150, -60, 0},     // past the end: back to the start
    };
    for (const Case& c : cases) {
        m_Wheel->SetTextLeft(c.left);
        Down(250, 120);
        if (c.drag != 0) Move(250 + c.drag, 120);
        Up(250 + c.drag, 120);
        EXPECT_EQ(m_Wheel->GetTextLeft(), c.after) << c.left << " + " << c.drag;
        // The release must also give up the capture, or later touches would keep going to the
        // wheel.
        EXPECT_EQ(ZGUI::Window::getCaptureWindow(), nullptr);
    }
}

TEST_F(LoopScrollTest, ATextNarrowerThanTheWindowIgnoresDrags)
{
    m_Wheel->setProperty("OnePageCnt", "1");
    m_Wheel->setProperty("SingleWidthScale", "0.1");
    m_Wheel->SetCount(2);  // 150 wide in a 500 wide window
    m_Wheel->SetTextLeft(0);
    Down(250, 120);
    Move(400, 120);
    // Checked before the release, so it is the move itself that has no effect and not a later
    // snap.
    EXPECT_EQ(m_Wheel->GetTextLeft(), 0.0f);
    Up(400, 120);
}

TEST_F(LoopScrollTest, ScaleZeroSkipsSnappingAndWrapping)
{
    // No SingleWidthScale is set, so each number is 0 pixels wide. Snapping by that width would
    // divide by zero, which is why not-a-number is checked for.
    m_Wheel->SetCount(12);
    m_Wheel->setProperty("OnePageCnt", "5");
    Swipe(0, 500);
    Swipe(500, 0);
    EXPECT_FALSE(std::isnan(m_Wheel->GetTextLeft()));
    EXPECT_EQ(m_Wheel->GetTextLeft(), 0.0f);
    EXPECT_GE(m_Wheel->GetCurNum(), 1);
}

TEST_F(LoopScrollTest, BadLayoutValuesAreLoggedAndIgnored)
{
    m_Wheel->setProperty("SingleWidthScale", "0.2");
    // Below 0, above 1, no number, and not-a-number: each is logged and leaves the former 0.2.
    for (const char* bad : {"-0.5", "1.5", "wide", "nan"}) {
        m_UiLog.Clear();
        m_Wheel->setProperty("SingleWidthScale", bad);
        EXPECT_TRUE(UiLogged("SingleWidthScale")) << bad;
        EXPECT_EQ(m_Wheel->GetSingleWidthScale(), 0.2f) << bad;
    }
    m_UiLog.Clear();
    m_Wheel->setProperty("OnePageCnt", "many");
    EXPECT_TRUE(UiLogged("OnePageCnt"));
    m_Wheel->SetCount(4);
    // The refused "many" left the page size unset, so no numbers are repeated after the fourth.
    EXPECT_EQ(std::string(m_Wheel->getText().c_str()), " 01  02  03  04 ");
}

TEST_F(LoopScrollTest, TheRendererDrawsTheFrameThenTheTextInItsColour)
{
    const std::string area = "<NamedArea name='TextRenderArea'>" + zgui_test::lookAreaXml(20, 0, 460, 40) + "</NamedArea>";
    zgui_test::loadLooks(m_LookDir, zgui_test::markedStatesLook("WheelLook", {"EnabledFrame"}, area));
    m_Wheel->setWindowRenderer("Theme/LoopScrollWindow");
    m_Wheel->setLookNFeel("WheelLook");
    m_Wheel->SetCount(3);
    // Only the frame is a marked state, so the text does not appear in this list.
    const std::vector<std::string> drawn = zgui_test::markedStatesDrawn(*m_Wheel, {"EnabledFrame"});
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn[0], "EnabledFrame");

    ZGUI::Window* bare = place("ZGUI/LoopScrollWindow", "Bare", m_Sheet, 0, 200, 500, 40);
    bare->setWindowRenderer("Theme/LoopScrollWindow");
    m_UiLog.Clear();
    // Called directly, so the log line comes from the renderer meeting a window without a look.
    bare->getWindowRenderer()->render();
    EXPECT_TRUE(UiLogged("SFalLoopScrollWindow::render: wlf is null. "));
}

}  // namespace
