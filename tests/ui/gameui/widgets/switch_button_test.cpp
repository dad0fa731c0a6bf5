// The switch's thumb, taps and drags, the tab groups, and the switch renderer's cursor image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/gameui/widgets/touch_widget_kit.h"
#include "zgui/event_ids.h"
#include "zgui/input_event.h"

namespace {

// A switch 100 x 20 at (100, 100) with a 40 pixel thumb: travel 60.
class SwitchButtonTest : public touchkit::Fixture {
protected:
    void SetUp() override
    {
        touchkit::Fixture::SetUp();
        m_Switch = dynamic_cast<ZGUI::SSwitchButton*>(place("ZGUI/SSwitchButton", "Switch", m_Sheet, 100, 100, 100, 20));
        ASSERT_NE(m_Switch, nullptr);
        // The thumb image sets the travel: the width of 100 less the thumb's 40 leaves 60. Without
        // an image the switch does not react, so this comes before any input.
        m_Switch->setProperty("CursorImage", "set:Look image:Thumb");
        count(m_Switch, {ZGUI::EventSelectStateChanged});
    }
    float X() const { return m_Switch->getCursorPos().d_x; }
    // A touch at x0 dragged through each listed screen x, then released at the last.
    void Drag(float x0, const std::vector<float>& path)
    {
        // The path must hold at least one x, because the release uses its last entry.
        Down(x0, 110);
        for (float x : path) Move(x, 110);
        Up(path.back(), 110);
    }
    ZGUI::SSwitchButton* m_Switch = nullptr;
};

TEST_F(SwitchButtonTest, SetSelectedPutsTheThumbAtItsEndsAndFiresOnce)
{
    EXPECT_EQ(m_Switch->GetTravel(), 60.0f);
    m_Switch->SetSelected(true);
    EXPECT_EQ(X(), 60.0f);
    EXPECT_EQ(fired(ZGUI::EventSelectStateChanged), 1);
    m_Switch->SetSelected(true);
    EXPECT_EQ(fired(ZGUI::EventSelectStateChanged), 1);
    // The lower-case setter also moves the thumb when called on the switch, unlike the "Selected"
    // property below.
    m_Switch->setSelected(false);
    EXPECT_EQ(X(), 0.0f);
    EXPECT_EQ(fired(ZGUI::EventSelectStateChanged), 2);

    // The base "Selected" property changes the state without moving the thumb.
    m_Switch->setProperty("Selected", "True");
    EXPECT_TRUE(m_Switch->isSelected());
    EXPECT_EQ(X(), 0.0f);
    EXPECT_EQ(fired(ZGUI::EventSelectStateChanged), 3);
}

TEST_F(SwitchButtonTest, DragsMoveTheThumbWithinItsTravelAndReleasesSnap)
{
    struct Case {
        const char* name;
        bool startOn;
        std::vector<float> path;  // screen x after the press at 110
        float xBeforeRelease;
        bool on;
        float xAfterRelease;
        int events;
    };
    // The thumb moves by the distance from the press at 110, and the state turns on above half the
    // travel, 30. Moving to 145 is +35, so it is on and the release snaps it to 60. From on,
    // moving to 80 gives 60 - 30 = 30, which is off. Moving to 300 would be +190 and is held at
    // 60. The path 160, 120 goes to +50 and back to +10, crossing the middle twice, hence two
    // events.
    const Case cases[] = {
        {"+35 passes half way", false, {145}, 35, true, 60, 1},
        {"+30 stays off (not above 30)", false, {140}, 30, false, 0, 0},
        {"from on back to 30", true, {80}, 30, false, 0, 1},
        {"beyond the right end", false, {300}, 60, true, 60, 1},
        {"beyond the left end", true, {-200}, 0, false, 0, 1},
        {"there and back", false, {160, 120}, 10, false, 0, 2},
    };
    for (const Case& c : cases) {
        // Switching on comes before the clearing of d_ids, so its own event is not counted in the
        // case.
        if (c.startOn) m_Switch->SetSelected(true);
        d_ids.clear();
        Down(110, 110);
        for (float x : c.path) Move(x, 110);
        EXPECT_EQ(X(), c.xBeforeRelease) << c.name;
        EXPECT_EQ(m_Switch->isSelected(), c.on) << c.name;
        Up(c.path.back(), 110);
        EXPECT_EQ(X(), c.xAfterRelease) << c.name;
        // The state was already decided during the drag; the release moves the thumb to the
        // matching end without changing it.
        EXPECT_EQ(m_Switch->isSelected(), c.on) << c.name;
        EXPECT_EQ(fired(ZGUI::EventSelectStateChanged), c.events) << c.name;
        // Puts the thumb back at 0 for the next case.
        m_Switch->SetSelected(false);
    }
}

TEST_F(SwitchButtonTest, ATapTogglesOnlyOverAnUncoveredSwitch)
{
    Down(150, 110);
    Up(150, 110);
    EXPECT_TRUE(m_Switch->isSelected());
    EXPECT_EQ(X(), 60.0f);
    Down(150, 110);
    Up(150, 110);
    EXPECT_FALSE(m_Switch->isSelected());

    // Released outside the switch: nothing.
    Down(150, 110);
    // The press began on the switch, but the release point decides, so the state stays off.
    Up(400, 400);
    EXPECT_FALSE(m_Switch->isSelected());

    // A window over the right half covers the switch there.
    ZGUI::Window* cover = place("DefaultWindow", "Cover", m_Sheet, 150, 90, 100, 40);
    cover->setAlwaysOnTop(true);
    Down(120, 110);
    Up(170, 110);
    EXPECT_FALSE(m_Switch->isSelected());
    // The two events are those of the first two taps; neither of the later releases added one.
    EXPECT_EQ(fired(ZGUI::EventSelectStateChanged), 2);
}

TEST_F(SwitchButtonTest, WithoutACursorImageTapsDragsAndSetSelectedDoNothing)
{
    // Removing the image disables the setter as well as touch input, so the thumb stays at 0 and
    // no event fires.
    m_Switch->setProperty("CursorImage", "");
    m_Switch->SetSelected(true);
    Down(110, 110);
    Up(110, 110);
    Drag(110, {170});
    EXPECT_FALSE(m_Switch->isSelected());
    EXPECT_EQ(X(), 0.0f);
    EXPECT_EQ(fired(ZGUI::EventSelectStateChanged), 0);
}

TEST_F(SwitchButtonTest, PropertiesReadBackAndTheRendererDrawsTheThumbAtTheCursor)
{
    EXPECT_EQ(m_Switch->getProperty("CursorImage"), "set:Look image:Thumb");
    m_Switch->setProperty("CursorPos", "x:12 y:3");
    EXPECT_EQ(m_Switch->getProperty("CursorPos"), "x:12 y:3");

    // The look is loaded first, then the renderer is set, then the look assigned, as each step
    // needs the one before it.
    zgui_test::loadLooks(m_LookDir, zgui_test::markedStatesLook("SwitchLook", {"Normal", "PushedOff"}));
    m_Switch->setWindowRenderer("Theme/SwitchButton");
    m_Switch->setLookNFeel("SwitchLook");
    // Two quads are drawn: the marker of the "Normal" state and then the thumb, which matches no
    // marker and is listed as "?".
    EXPECT_EQ(zgui_test::markedStatesDrawn(*m_Switch, {"Normal", "PushedOff"}),
              (std::vector<std::string>{"Normal", "?"}));
    const std::vector<zgui_test::LookQuad> quads = zgui_test::lookQuads(*m_Switch);
    ASSERT_EQ(quads.size(), 2u);
    // The thumb is 40 x 10 with its top left corner at the cursor position: from (12, 3) to (52,
    // 13).
    EXPECT_EQ(quads[1].rect, ZGUI::Rect(12, 3, 52, 13));
    EXPECT_EQ(quads[1].topLeft, ZGUI::colour(1, 1, 1, 1));
}

// Builds four tabs in a row on one panel, the first three in group 1 and the last in group 2.
// Every selection change appends the tab's index to m_Events, so the tests can check the order of
// events as well as their number.
class TabButtonTest : public touchkit::Fixture {
protected:
    void SetUp() override
    {
        touchkit::Fixture::SetUp();
        m_Panel = place("DefaultWindow", "Panel", m_Sheet, 0, 0, 600, 100);
        const unsigned groups[] = {1, 1, 1, 2};
        for (int i = 0; i < 4; ++i) {
            // Tab i spans x from 10 + 100 * i for 80 pixels and y from 10 to 40, so the point that
            // Tap uses, (50 + 100 * i, 25), is its centre.
            ZGUI::Window* w = place("ZGUI/STabButton", "Tab" + ZGUI::PropertyHelper::intToString(i), m_Panel,
                                    float(10 + 100 * i), 10, 80, 30);
            w->setProperty("TabGroupID", ZGUI::PropertyHelper::uintToString(groups[i]));
            // Raising "as if clicked" needs rise-on-click, off by default.
            w->setRiseOnClickEnabled(true);
            m_Tabs[i] = dynamic_cast<ZGUI::STabButton*>(w);
            ASSERT_NE(m_Tabs[i], nullptr);
            w->subscribeEvent(ZGUI::EventSelectStateChanged,
                              ZGUI::SubscriberSlot::fromFunctor([this, i](const ZGUI::EventArgs&) {
                                  m_Events.push_back(i);
                                  return false;
                              }));
        }
    }
    void Tap(int i)
    {
        Down(float(50 + 100 * i), 25);
        Up(float(50 + 100 * i), 25);
    }
    // The tab drawn last among the panel's children.
    ZGUI::Window* Top() const { return m_Panel->getDrawList().back(); }

    ZGUI::Window* m_Panel = nullptr;
    ZGUI::STabButton* m_Tabs[4] = {};
    std::vector<int> m_Events;
};

TEST_F(TabButtonTest, SelectingATabDeselectsItsGroupOnlyAndBringsItOnTop)
{
    // Tab 3 is selected in its own group beforehand, to show that later choices in group 1 leave
    // it alone.
    m_Tabs[3]->setSelected(true);
    Tap(0);
    ASSERT_TRUE(m_Tabs[0]->isSelected());
    m_Events.clear();
    Tap(2);
    EXPECT_TRUE(m_Tabs[2]->isSelected());
    EXPECT_FALSE(m_Tabs[0]->isSelected());
    EXPECT_TRUE(m_Tabs[3]->isSelected());  // another group
    // The old tab reports its deselection before the new one reports its selection.
    EXPECT_EQ(m_Events, (std::vector<int>{0, 2}));
    EXPECT_EQ(Top(), m_Tabs[2]);
    // Selected without a touch, a tab still ends on top of its group.
    m_Tabs[1]->setSelected(true);
    EXPECT_EQ(Top(), m_Tabs[1]);
    EXPECT_FALSE(m_Tabs[2]->isSelected());
    // Selects tab 2 again so that the tap below hits a tab that is already selected.
    m_Tabs[2]->setSelected(true);

    // The selected tab tapped again stays selected and fires nothing.
    m_Events.clear();
    Tap(2);
    EXPECT_TRUE(m_Tabs[2]->isSelected());
    EXPECT_TRUE(m_Events.empty());
    EXPECT_EQ(m_Tabs[2]->GetGroupID(), 1u);
    EXPECT_EQ(m_Tabs[2]->getProperty("TabGroupID"), "1");
}

TEST_F(TabButtonTest, WithCanSelectZeroOnlyTheMouseSelects)
{
    // Zero blocks selection by touch, while a mouse click at the same tab's centre, (150, 25),
    // still selects it.
    m_Tabs[1]->SetCanSelect(0);
    Tap(1);
    EXPECT_FALSE(m_Tabs[1]->isSelected());
    d_system->injectMousePosition(150, 25);
    d_system->injectMouseButtonDown(ZGUI::LeftButton);
    d_system->injectMouseButtonUp(ZGUI::LeftButton);
    EXPECT_TRUE(m_Tabs[1]->isSelected());
    // A single event proves that the blocked tap fired nothing.
    EXPECT_EQ(m_Events, std::vector<int>{1});
}

}  // namespace
