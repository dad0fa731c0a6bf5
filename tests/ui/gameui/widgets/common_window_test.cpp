// The common window's zones, move and resize drags and renderer, and the switch window's events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/gameui/widgets/touch_widget_kit.h"
#include "zgui/event_args.h"

namespace {

// A common window 200 x 150 at (100, 100): inner area (10, 10)-(190, 140), head strip 30 high.
class CommonWindowTest : public touchkit::Fixture {
protected:
    void SetUp() override
    {
        touchkit::Fixture::SetUp();
        // lookAreaXml takes x, y, width and height: 10 + 180 and 10 + 130 put the inner area's far
        // corner at (190, 140). FrameEnabled is defined by the look, so the window has it once the
        // look is set.
        const std::string areas = "<NamedArea name='trackInner'>" + zgui_test::lookAreaXml(10, 10, 180, 130) +
                                  "</NamedArea><NamedArea name='Head'>" + zgui_test::lookAreaXml(0, 0, 200, 30) +
                                  "</NamedArea><PropertyDefinition name='FrameEnabled' initialValue='False'/>";
        zgui_test::loadLooks(m_LookDir, zgui_test::markedStatesLook("CommonLook", {"WF", "NF", "WFD", "NFD"}, areas));
        m_Win = dynamic_cast<ZGUI::SCommonWindow*>(place("ZGUI/CommonWindow", "Common", m_Sheet, 100, 100, 200, 150));
        ASSERT_NE(m_Win, nullptr);
        m_Win->setWindowRenderer("Theme/CommonWindow");
        m_Win->setLookNFeel("CommonLook");
    }
    // Unclipped, so a window reaching past the display still reports its full size, as the 868
    // bottom edge below needs.
    ZGUI::Rect Area() const { return m_Win->getUnclippedOuterRect(); }
    ZGUI::SCommonWindow* m_Win = nullptr;
};

TEST_F(CommonWindowTest, ZonesOfPointsInWindowCoordinates)
{
    struct Case {
        float x, y;
        uint32_t zone;
    };
    // Zone 0 is none, 1 the head, 2 to 5 the corners, 6 top, 7 left, 8 bottom and 9 right. The
    // borders outside the inner area come before the head: (100, 5) lies in the head strip too but
    // gives 6. The head ends before y = 30 and the window before x = 200.
    const Case cases[] = {
        {5, 5, 2},     {5, 145, 4},  {195, 145, 5}, {195, 5, 3}, {100, 5, 6},  {5, 50, 7},
        {100, 145, 8}, {190, 50, 9},  // the inner area's right edge counts as right side
        {189, 50, 0},  {100, 20, 1}, {10, 10, 1},  {100, 30, 0}, {-1, 5, 0},   {200, 5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_Win->TrackPos(ZGUI::Vector2(c.x, c.y)), c.zone) << c.x << "," << c.y;
}

TEST_F(CommonWindowTest, WithBothDragFlagsOffNothingIsCapturedOrMoved)
{
    Down(150, 115);
    EXPECT_NE(ZGUI::Window::getCaptureWindow(), m_Win);
    Move(200, 160);
    Up(200, 160);
    EXPECT_EQ(Area(), ZGUI::Rect(100, 100, 300, 250));
}

TEST_F(CommonWindowTest, TheHeadMovesTheWindowAndTheReleaseEndsTheDrag)
{
    m_Win->setProperty("DragMoveable", "True");
    Down(150, 115);
    EXPECT_EQ(ZGUI::Window::getCaptureWindow(), m_Win);
    EXPECT_TRUE(m_Win->IsMoving());
    Move(170, 135);
    EXPECT_EQ(Area(), ZGUI::Rect(120, 120, 320, 270));
    Up(170, 135);
    EXPECT_FALSE(m_Win->IsMoving());
    EXPECT_EQ(ZGUI::Window::getCaptureWindow(), nullptr);
    // A press outside the head keeps the capture but moves nothing.
    Down(220, 200);
    EXPECT_EQ(ZGUI::Window::getCaptureWindow(), m_Win);
    Move(240, 220);
    Up(240, 220);
    EXPECT_EQ(Area(), ZGUI::Rect(120, 120, 320, 270));
}

TEST_F(CommonWindowTest, EdgeDragsStopAtTheMinimumSize)
{
    m_Win->setProperty("DragSizeable", "True");
    // The limits hold the dragged edge while the opposite one stays: from the left the window
    // stops at 300 - 150 = 150, from the right at 100 + 150 = 250.
    m_Win->setProperty("UnifiedMinSize", "{{0,150},{0,100}}");
    EXPECT_EQ(m_Win->getProperty("UnifiedMinSize"), "{{0,150},{0,100}}");
    // Left edge 80 pixels inwards: stops at 150 wide.
    Down(105, 150);
    Move(185, 150);
    Up(185, 150);
    EXPECT_EQ(Area(), ZGUI::Rect(150, 100, 300, 250));
    // Right edge 80 pixels inwards from a 200 wide window.
    m_Win->setArea(ZGUI::UDim(0, 100), ZGUI::UDim(0, 100), ZGUI::UDim(0, 200), ZGUI::UDim(0, 150));
    Down(295, 150);
    Move(215, 150);
    EXPECT_EQ(Area(), ZGUI::Rect(100, 100, 250, 250));
    // The drag point followed only the applied step: a further move of 10 grows it by 10.
    Move(225, 150);
    // The right edge moved 50, so the drag point moved from 295 to 245. At 225 the finger is still
    // 20 short of it and the width stays 150; at 275 it is 30 past it and the width becomes 180.
    EXPECT_EQ(Area(), ZGUI::Rect(100, 100, 250, 250));
    Move(275, 150);
    EXPECT_EQ(Area(), ZGUI::Rect(100, 100, 280, 250));
    Up(275, 150);
    // The bottom edge beyond the maximum height (the display's, 768).
    Down(150, 245);
    Move(150, 2000);
    Up(150, 2000);
    // The limit applies to the height, not to the bottom edge's place on the screen: 100 + 768 =
    // 868.
    EXPECT_EQ(Area(), ZGUI::Rect(100, 100, 280, 868));
}

TEST_F(CommonWindowTest, TheRendererPicksFrameAndDisabledStates)
{
    const std::vector<std::string> states = {"WF", "NF", "WFD", "NFD"};
    // The look starts FrameEnabled as False, which gives the state without a frame. The list names
    // the four states so that one drawn by mistake would show up.
    EXPECT_EQ(zgui_test::markedStatesDrawn(*m_Win, states), std::vector<std::string>{"NF"}) << m_UiLog.GetString();
    m_Win->setProperty("FrameEnabled", "True");
    EXPECT_EQ(zgui_test::markedStatesDrawn(*m_Win, states), std::vector<std::string>{"WF"});
    m_Win->disable();
    EXPECT_EQ(zgui_test::markedStatesDrawn(*m_Win, states), std::vector<std::string>{"WFD"});
}

TEST_F(CommonWindowTest, WithoutALookPressesFallInNoZoneAndAreLogged)
{
    auto* bare = dynamic_cast<ZGUI::SCommonWindow*>(place("ZGUI/CommonWindow", "Bare", m_Sheet, 400, 100, 200, 150));
    bare->setProperty("DragSizeable", "True");
    // Five pixels inside the left edge, which would start a resize if the window had a look. The
    // press is still captured because a drag flag is on, and the release has to free it.
    Down(405, 150);
    EXPECT_TRUE(UiLogged("SCommonWindow::TrackPos: wlf is null. "));
    EXPECT_EQ(ZGUI::Window::getCaptureWindow(), bare);
    EXPECT_FALSE(bare->IsSizing());
    Up(405, 150);
    EXPECT_EQ(ZGUI::Window::getCaptureWindow(), nullptr);
}

class SwitchWindowTest : public touchkit::Fixture {};

TEST_F(SwitchWindowTest, OnlyTheNearestSwitchWindowReportsTouchesOfItsSubtree)
{
    ZGUI::Window* outer = place("ZGUI/SSwitchWindow", "Outer", m_Sheet, 0, 0, 400, 400);
    ZGUI::Window* inner = place("ZGUI/SSwitchWindow", "Inner", outer, 100, 100, 200, 200);
    place("DefaultWindow", "InnerChild", inner, 10, 10, 50, 50);
    place("DefaultWindow", "OuterChild", outer, 320, 320, 50, 50);
    std::vector<std::string> seen;
    for (ZGUI::Window* w : {outer, inner})
        for (int id : {185, 186, 187})
            w->subscribeEvent(id, ZGUI::SubscriberSlot::fromFunctor([&seen, w, id](const ZGUI::EventArgs&) {
                                  seen.push_back(std::string(w->getName().c_str()) + " " + std::to_string(id));
                                  return false;
                              }));
    // This point is in InnerChild, inside both switch windows. The later press at (330, 330) is
    // past the inner window's end at 300, so the outer one reports it.
    Down(120, 120);
    Move(125, 125);
    Up(125, 125);
    EXPECT_EQ(seen, (std::vector<std::string>{"Inner 185", "Inner 187", "Inner 186"}));
    seen.clear();
    Down(330, 330);
    Up(330, 330);
    EXPECT_EQ(seen, (std::vector<std::string>{"Outer 185", "Outer 186"}));
}

}  // namespace
