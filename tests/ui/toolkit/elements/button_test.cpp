// Tests of the button base, push button, check box and radio button: clicks, hover, capture,
// touches, the wheel, selection events and the group rule.
#include "zgui/event_ids.h"
#include "zgui/input_event.h"
#include "zgui/widgets.h"
#include "zgui/window_manager.h"

#include "system/time.h"
#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZGUI;

namespace {

// One recorded event. The window is kept by name rather than by pointer, so a record stays
// readable whatever happens to the window.
struct BtnFired {
    std::string window;
    int id;
};

// Fixture with a sheet that fills the role of common parent, helpers that inject whole gestures
// through the System, and one shared record of fired events. Tests compare the order in that
// record, and clear it between phases when they need a fresh start.
class ButtonTest : public zgui_test::RenderingSystemFixture {
protected:
    // The test clock is set before the System is created, so everything from start-up on reads the
    // same fixed time and no result depends on how fast the test runs.
    void SetUp() override {
        SSetTestMilliSecondes(100000);
        RenderingSystemFixture::SetUp();
        d_sheet = wm().createWindow("DefaultWindow", "Sheet");
        d_system->setGUISheet(d_sheet);
    }
    // The clock is released last, after the System that was running on it has been torn down.
    void TearDown() override {
        RenderingSystemFixture::TearDown();
        SClearTestMilliSecondes();
    }
    static WindowManager& wm() { return WindowManager::getSingleton(); }
    // Makes a 100 x 40 window under the given parent, or under the sheet if there is none. At (10,
    // 10) it spans x 10 to 110 and y 10 to 50, so the usual point (50, 30) is inside. The cast is
    // unchecked: T has to match the type name.
    template <typename T>
    T* make(const char* type, const char* name, float x, float y, Window* parent = nullptr) {
        Window* w = wm().createWindow(type, name);
        w->setArea(UDim(0, x), UDim(0, y), UDim(0, 100), UDim(0, 40));
        (parent ? parent : d_sheet)->addChildWindow(w);
        return static_cast<T*>(w);
    }
    // Name and id are captured by value because the subscription outlives this call. Returning
    // false leaves the event unhandled, so watching a window does not change where its input goes
    // next.
    void watch(Window* w, std::initializer_list<int> ids) {
        for (int id : ids) {
            const std::string name = w->getName().c_str();
            w->subscribeEvent(id, SubscriberSlot::fromFunctor([this, name, id](const EventArgs&) {
                                  d_fired.push_back(BtnFired{name, id});
                                  return false;
                              }));
        }
    }
    std::vector<int> ids() const {
        std::vector<int> out;
        for (const BtnFired& f : d_fired) out.push_back(f.id);
        return out;
    }
    std::vector<std::string> windows() const {
        std::vector<std::string> out;
        for (const BtnFired& f : d_fired) out.push_back(f.window);
        return out;
    }
    // The pointer is moved first because the button events carry no position: the press goes to
    // whatever lies under the pointer.
    void click(float x, float y) {
        d_system->injectMousePosition(x, y);
        d_system->injectMouseButtonDown(LeftButton);
        d_system->injectMouseButtonUp(LeftButton);
    }
    // Press and release use the same touch id, which makes them one gesture of one finger.
    void touch(float x, float y) {
        d_system->injectTouchDown(1, x, y);
        d_system->injectTouchUp(1, x, y);
    }

    Window* d_sheet = nullptr;
    std::vector<BtnFired> d_fired;
    // Handled counts of events given straight to windows, in call order, for comparing a button
    // with a plain window.
    std::vector<uint> d_counts;
};

// The click is fired from within the release, before the button-up event and before the capture is
// let go, so a click handler still sees the button pushed. Both states are gone once the release
// is over.
TEST_F(ButtonTest, ClickFiresClickedBeforeButtonUpWhilePushed) {
    PushButton* b = make<PushButton>("ZGUI/PushButton", "B", 10, 10);
    bool pushedAtClick = false;
    b->subscribeEvent(EventClicked, SubscriberSlot::fromFunctor([&](const EventArgs&) {
                          pushedAtClick = b->isPushed();
                          return false;
                      }));
    watch(b, {EventClicked, EventMouseButtonUp});
    click(50, 30);
    EXPECT_EQ(ids(), (std::vector<int>{EventClicked, EventMouseButtonUp}));
    EXPECT_TRUE(pushedAtClick);
    EXPECT_FALSE(b->isPushed());
    EXPECT_EQ(Window::getCaptureWindow(), nullptr);
}

TEST_F(ButtonTest, ReleaseAwayFromTheButtonDoesNotClickUnlessItCameBack) {
    PushButton* b = make<PushButton>("ZGUI/PushButton", "B", 10, 10);
    watch(b, {EventClicked});
    d_system->injectMousePosition(50, 30);
    d_system->injectMouseButtonDown(LeftButton);
    EXPECT_TRUE(b->isPushed());
    EXPECT_TRUE(b->isHovering());
    d_system->injectMousePosition(300, 300);
    d_system->injectMouseMove(1, 0);
    // Hands the button a move with a position outside its area. Leaving the area drops the hover
    // but not the push, since the button still holds the capture.
    MouseEventArgs move(b);
    move.position = Vector2(300, 300);
    b->onMouseMove(move);
    EXPECT_TRUE(b->isPushed());
    EXPECT_FALSE(b->isHovering());
    d_system->injectMouseButtonUp(LeftButton);
    EXPECT_TRUE(ids().empty());
    EXPECT_FALSE(b->isPushed());

    // Only the place of the release counts: the pointer leaves to (300, 300), comes back to (60,
    // 30) and the press still clicks. The record was empty before, so the single entry belongs to
    // this round.
    d_system->injectMousePosition(50, 30);
    d_system->injectMouseButtonDown(LeftButton);
    d_system->injectMousePosition(300, 300);
    d_system->injectMousePosition(60, 30);
    d_system->injectMouseButtonUp(LeftButton);
    EXPECT_EQ(ids(), (std::vector<int>{EventClicked}));
}

// The release point is inside the button's own area, yet the window on top there is now Cover. A
// click needs the button to be the window hit at that point; the press ends either way.
TEST_F(ButtonTest, CoveredButtonDoesNotClick) {
    PushButton* b = make<PushButton>("ZGUI/PushButton", "B", 10, 10);
    watch(b, {EventClicked});
    d_system->injectMousePosition(50, 30);
    d_system->injectMouseButtonDown(LeftButton);
    Window* cover = wm().createWindow("DefaultWindow", "Cover");
    cover->setArea(UDim(0, 0), UDim(0, 0), UDim(0, 200), UDim(0, 200));
    d_sheet->addChildWindow(cover);
    cover->moveToFront();
    d_system->injectMouseButtonUp(LeftButton);
    EXPECT_TRUE(ids().empty());
    EXPECT_FALSE(b->isPushed());
}

// A touch reaches the push button as touch events alone and neither pushes nor clicks it.
TEST_F(ButtonTest, TouchNeverClicksAndWheelStaysSilent) {
    PushButton* b = make<PushButton>("ZGUI/PushButton", "B", 10, 10);
    watch(b, {EventClicked, EventMouseWheel, EventTouchDown, EventTouchUp});
    touch(50, 30);
    EXPECT_EQ(ids(), (std::vector<int>{EventTouchDown, EventTouchUp}));
    EXPECT_FALSE(b->isPushed());
    d_fired.clear();

    watch(d_sheet, {EventMouseWheel});
    d_system->injectMousePosition(50, 30);
    d_system->injectMouseWheelChange(1);
    // The button neither fires nor counts the wheel, so it climbs to the sheet.
    EXPECT_EQ(windows(), (std::vector<std::string>{"Sheet"}));
}

// The right press is sent to a button and to a plain window, and both must end with the same
// handled count: the button passes it to the base behaviour without claiming it.
TEST_F(ButtonTest, RightPressDoesNotPushNorAddACount) {
    PushButton* b = make<PushButton>("ZGUI/PushButton", "B", 10, 10);
    Window* plain = make<Window>("DefaultWindow", "Plain", 200, 10);
    for (Window* w : {static_cast<Window*>(b), plain}) {
        MouseEventArgs right(w);
        right.button = RightButton;
        // Five pixels inside the left edge, x 15 for B and x 205 for Plain; y 20 is within both.
        right.position = Vector2(w->getAbsoluteXPosition() + 5, 20);
        w->onMouseButtonDown(right);
        d_counts.push_back(right.handled);
    }
    EXPECT_FALSE(b->isPushed());
    EXPECT_EQ(d_counts[0], d_counts[1]);
}

// Losing the capture ends a press without any release, so a button cannot stay pushed when another
// window takes over the input.
TEST_F(ButtonTest, AnotherWindowTakingTheCaptureEndsThePress) {
    PushButton* b = make<PushButton>("ZGUI/PushButton", "B", 10, 10);
    Window* other = make<Window>("DefaultWindow", "Other", 200, 10);
    d_system->injectMousePosition(50, 30);
    d_system->injectMouseButtonDown(LeftButton);
    ASSERT_TRUE(b->isPushed());
    other->activate();
    EXPECT_TRUE(other->captureInput());
    EXPECT_FALSE(b->isPushed());
    // Nobody held the capture when the press ended and the pointer is still over the button.
    EXPECT_TRUE(b->isHovering());
}

// Setting the value it already has fires nothing, so two calls with true leave one event.
TEST_F(ButtonTest, SelectedPropertyAndEventFireOncePerChange) {
    PushButton* b = make<PushButton>("ZGUI/PushButton", "B", 10, 10);
    watch(b, {EventSelectStateChanged});
    b->setSelected(true);
    b->setSelected(true);
    EXPECT_EQ(d_fired.size(), 1u);
    EXPECT_EQ(b->getProperty("Selected"), String("True"));
    // Only "true" and "True" select; any other text here reads as false. The "yes" and "TRUE" rows
    // each start from a selected button, so their false is a real change and not a leftover.
    const struct {
        const char* text;
        bool selected;
    } cases[] = {{"true", true}, {"yes", false}, {"True", true}, {"TRUE", false}, {"1", false}};
    for (const auto& c : cases) {
        b->setProperty("Selected", c.text);
        EXPECT_EQ(b->isSelected(), c.selected) << c.text;
    }
    // The class test answers for the whole chain from the button up to Window, but not for a
    // sibling class.
    EXPECT_TRUE(b->testClassName("PushButton"));
    EXPECT_TRUE(b->testClassName("ButtonBase"));
    EXPECT_TRUE(b->testClassName("Window"));
    EXPECT_FALSE(b->testClassName("Checkbox"));
}

// Unlike the push button, the check box reacts to a touch as well: the click turns it on and the
// touch turns it off again, with one event each.
TEST_F(ButtonTest, CheckboxTogglesOncePerCompletedPress) {
    Checkbox* c = make<Checkbox>("ZGUI/Checkbox", "C", 10, 10);
    watch(c, {EventSelectStateChanged});
    click(50, 30);
    EXPECT_TRUE(c->isSelected());
    EXPECT_EQ(d_fired.size(), 1u);
    touch(50, 30);
    EXPECT_FALSE(c->isSelected());
    EXPECT_EQ(d_fired.size(), 2u);

    // Released outside: nothing.
    d_system->injectMousePosition(50, 30);
    d_system->injectMouseButtonDown(LeftButton);
    d_system->injectMousePosition(400, 400);
    d_system->injectMouseButtonUp(LeftButton);
    // The same rule for a finger: down inside and up at (400, 400) leaves the state alone.
    d_system->injectTouchDown(1, 50, 30);
    d_system->injectTouchUp(1, 400, 400);
    EXPECT_FALSE(c->isSelected());
    EXPECT_EQ(d_fired.size(), 2u);
}

// The old selection is cleared before the new one is announced, so RA's event comes before RB's
// and a handler of RB never finds two selected buttons in the group.
TEST_F(ButtonTest, RadioSelectionClearsTheOthersOfItsGroupFirst) {
    RadioButton* a = make<RadioButton>("ZGUI/RadioButton", "RA", 0, 0);
    RadioButton* b = make<RadioButton>("ZGUI/RadioButton", "RB", 0, 50);
    RadioButton* c = make<RadioButton>("ZGUI/RadioButton", "RC", 0, 100);
    for (Window* w : {static_cast<Window*>(a), static_cast<Window*>(b), static_cast<Window*>(c)})
        watch(w, {EventSelectStateChanged});
    a->setSelected(true);
    d_fired.clear();
    // RB spans y 50 to 90, so y 70 hits it and neither of its neighbours.
    click(50, 70);
    EXPECT_TRUE(b->isSelected());
    EXPECT_FALSE(a->isSelected());
    EXPECT_FALSE(c->isSelected());
    EXPECT_EQ(windows(), (std::vector<std::string>{"RA", "RB"}));
    // Any member can be asked for the group's selection, including one that is not selected
    // itself.
    EXPECT_EQ(a->getSelectedButtonInGroup(), b);

    // A release on the selected button changes nothing; a touch never selects.
    d_fired.clear();
    click(50, 70);
    touch(50, 120);
    EXPECT_TRUE(d_fired.empty());
    EXPECT_FALSE(c->isSelected());

    // Deselecting selects nothing else.
    b->setSelected(false);
    // A group may be left with no selection at all, which is reported as null.
    EXPECT_EQ(a->getSelectedButtonInGroup(), nullptr);
}

// A group is made of radio buttons that share both the parent and the group id. The nested button
// has the same id as RA but sits in Box, so the two do not clear each other.
TEST_F(ButtonTest, RadioGroupsAreSiblingsOfOneTypeAndId) {
    RadioButton* a = make<RadioButton>("ZGUI/RadioButton", "RA", 0, 0);
    RadioButton* b = make<RadioButton>("ZGUI/RadioButton", "RB", 0, 50);
    RadioButton* other = make<RadioButton>("ZGUI/RadioButton", "RO", 0, 100);
    Window* box = make<Window>("DefaultWindow", "Box", 200, 0);
    RadioButton* nested = make<RadioButton>("ZGUI/RadioButton", "RN", 0, 0, box);
    // Set before anything is selected; with the same id as RA, selecting this button would clear
    // RA.
    other->setGroupID(7);
    a->setSelected(true);
    other->setSelected(true);
    nested->setSelected(true);
    EXPECT_TRUE(a->isSelected());

    // Moving a selected button into a group clears that group's member, not its old one.
    b->setSelected(false);
    // RA carries its selection into group 7, where RO was selected. The newcomer wins, which keeps
    // the rule of at most one selection per group.
    a->setGroupID(7);
    EXPECT_FALSE(other->isSelected());
    EXPECT_TRUE(a->isSelected());
    EXPECT_TRUE(nested->isSelected());

    // Text without a number gives 0, which replaces the 7 set above. Leading blanks are skipped,
    // so " 12" is stored as 12 and reads back without the blank.
    a->setProperty("RadioGroupID", "abc");
    EXPECT_EQ(a->getGroupID(), 0u);
    a->setProperty("RadioGroupID", " 12");
    EXPECT_EQ(a->getProperty("RadioGroupID"), String("12"));
    EXPECT_TRUE(a->isPropertyPresent("Selected"));

    // Without a parent there are no siblings to search, so even a selected button gets null. The
    // nested one has a parent and finds itself.
    RadioButton* lone = static_cast<RadioButton*>(wm().createWindow("ZGUI/RadioButton", "Lone"));
    lone->setSelected(true);
    EXPECT_EQ(lone->getSelectedButtonInGroup(), nullptr);
    EXPECT_EQ(nested->getSelectedButtonInGroup(), nested);
}

// The walk goes from the most derived class to the base: the radio button's own property, then the
// button's, then those of Window.
TEST_F(ButtonTest, ClassPropertiesWalkBeforeTheWindowsAndFindInOrder) {
    RadioButton* r = make<RadioButton>("ZGUI/RadioButton", "R", 0, 0);
    r->resetPropertyIterator();
    std::vector<std::string> names;
    while (Property* p = r->nextProperty()) names.push_back(p->getName().c_str());
    // Guards the two index reads below, and asks for a third name to show that the walk goes on
    // past the button classes.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[0], "RadioGroupID");
    EXPECT_EQ(names[1], "Selected");
    EXPECT_GT(r->getMemoryUsage(), 0u);
}

}  // namespace
