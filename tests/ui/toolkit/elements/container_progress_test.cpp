// Tests of the group box's content pane, the GUI sheet's input fall-through and the progress bar.
#include "zgui/event_ids.h"
#include "zgui/input_event.h"
#include "zgui/widgets.h"
#include "zgui/window_manager.h"

#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ZGUI;

namespace {

// Checks how a group box passes its children to a content pane, when the root sheet lets input
// through, and how a progress bar limits its value and reports changes. The container tests build
// small window trees under one sheet; make() attaches through addChildWindow(), so where a child
// of a group box ends up depends on whether initialiseComponents() has already found a pane. The
// progress tests use a bar on no sheet and record its two events in d_ids, in firing order. They
// clear d_ids before the calls they want to judge.
class ContainerTest : public zgui_test::RenderingSystemFixture {
protected:
    void SetUp() override {
        RenderingSystemFixture::SetUp();
        d_sheet = wm().createWindow("DefaultWindow", "Sheet");
        d_system->setGUISheet(d_sheet);
    }
    static WindowManager& wm() { return WindowManager::getSingleton(); }
    // Every window is 100 x 100 and is placed before it is attached. With a null parent it stays
    // unattached.
    Window* make(const char* type, const char* name, Window* parent, float x = 0, float y = 0) {
        Window* w = wm().createWindow(type, name);
        w->setArea(UDim(0, x), UDim(0, y), UDim(0, 100), UDim(0, 100));
        if (parent) parent->addChildWindow(w);
        return w;
    }

    Window* d_sheet = nullptr;
};

TEST_F(ContainerTest, GroupBoxChildrenLiveInItsContentPane) {
    GroupBox* box = static_cast<GroupBox*>(make("ZGUI/GroupBox", "Box", d_sheet));
    // The pane is recognised by the box's name plus this suffix, so it has to exist under that
    // name before initialiseComponents() is called.
    Window* pane = make("DefaultWindow", "Box__auto_contentpane__", box);
    // The look's add path skips the pane; initialisation attaches it.
    EXPECT_EQ(pane->getParent(), nullptr);
    box->initialiseComponents();
    EXPECT_EQ(pane->getParent(), box);
    EXPECT_EQ(box->getContentPane(), pane);

    // Added to the box, but from now on the pane becomes the parent.
    Window* kept = make("DefaultWindow", "Kept", box);
    Window* gone = make("DefaultWindow", "Gone", box);
    EXPECT_EQ(kept->getParent(), pane);
    // Decides what removal does: with the flag off the window is only detached, while "Gone", left
    // at the default, is destroyed.
    kept->setDestroyedByParent(false);
    box->removeChildWindow(kept);
    box->removeChildWindow(gone);
    EXPECT_EQ(kept->getParent(), nullptr);
    EXPECT_TRUE(wm().isWindowPresent("Kept"));
    EXPECT_FALSE(wm().isWindowPresent("Gone"));

    // Removing a window that is no child of the box destroys nothing.
    Window* stranger = make("DefaultWindow", "Stranger", d_sheet);
    box->removeChildWindow(stranger);
    EXPECT_EQ(stranger->getParent(), d_sheet);
    EXPECT_TRUE(wm().isWindowPresent("Stranger"));

    // The pane goes with its box, so nobody has to destroy it separately.
    wm().destroyWindow(box);
    EXPECT_FALSE(wm().isWindowPresent("Box__auto_contentpane__"));
}

TEST_F(ContainerTest, GroupBoxWithoutPaneKeepsChildrenAndCanBeDestroyed) {
    GroupBox* box = static_cast<GroupBox*>(make("ZGUI/GroupBox", "Box", d_sheet));
    // No pane was created, so the box has to act as an ordinary parent from here on.
    box->initialiseComponents();
    Window* child = make("DefaultWindow", "Child", box);
    EXPECT_EQ(child->getParent(), box);
    // Looking for the absent pane must not leave a "does not exist" line in the log.
    EXPECT_TRUE(d_log->lines().empty() || !d_log->contains("does not exist"));
    wm().destroyWindow(box);
    EXPECT_FALSE(wm().isWindowPresent("Child"));
    // Empties the pool of destroyed windows inside the test, so that a fault in the final deletion
    // shows up here.
    wm().cleanDeadPool();
}

TEST_F(ContainerTest, ClickInsideGroupBoxDoesNotRaiseIt) {
    // New children join at the back: the box starts below the other window.
    Window* over = make("DefaultWindow", "Over", d_sheet, 50, 50);
    Window* box = make("ZGUI/GroupBox", "Box", d_sheet, 0, 0);
    // (60, 60) lies in both windows: the box covers 0 to 100 and the other 50 to 150. Whichever is
    // returned is the one in front.
    ASSERT_EQ(d_sheet->getChildAtPosition(Vector2(60, 60)), over);
    // (10, 10) is covered by the box alone.
    d_system->injectMousePosition(10, 10);
    d_system->injectMouseButtonDown(LeftButton);
    d_system->injectMouseButtonUp(LeftButton);
    EXPECT_TRUE(box->isActive());
    // The click made the box active but left the stacking order as it was.
    EXPECT_EQ(d_sheet->getChildAtPosition(Vector2(60, 60)), over);
}

TEST_F(ContainerTest, RootSheetPassesInputThroughOnlyWithTheSetting) {
    const Size& display = d_renderer->getDisplaySize();
    // No area was set on the sheet; as the root it fills the display.
    EXPECT_EQ(d_sheet->getPixelSize(), display);
    // Each press is paired with a release, so the second round does not start with input still
    // held by the first.
    for (bool pass : {true, false}) {
        d_sheet->setMousePassThroughEnabled(pass);
        // The inject calls return whether the interface used the input, hence the negation of the
        // setting.
        EXPECT_EQ(d_system->injectTouchDown(1, 5, 5), !pass) << pass;
        EXPECT_EQ(d_system->injectTouchUp(1, 5, 5), !pass) << pass;
        d_system->injectMousePosition(5, 5);
        EXPECT_EQ(d_system->injectMouseButtonDown(LeftButton), !pass) << pass;
        d_system->injectMouseButtonUp(LeftButton);
    }
    // A sheet that is not a root behaves as a plain window.
    Window* inner = make("DefaultWindow", "Inner", d_sheet);
    inner->setMousePassThroughEnabled(true);
    TouchEventArgs args(inner);
    args.position = Vector2(5, 5);
    // Called directly on the inner window, so that args.handled shows what this window alone
    // decides.
    inner->onTouchDown(args);
    EXPECT_NE(args.handled, 0u);
    EXPECT_TRUE(inner->testClassName("GUISheet"));
    EXPECT_TRUE(inner->testClassName("DefaultWindow"));
}

class ProgressTest : public zgui_test::SystemFixture {
protected:
    void SetUp() override {
        SystemFixture::SetUp();
        d_bar = static_cast<ProgressBar*>(WindowManager::getSingleton().createWindow("ZGUI/ProgressBar", "Bar"));
        // Both ids go into one vector, which lets the tests compare their order as well as their
        // number.
        for (int id : {EventProgressChanged, EventProgressDone}) {
            d_bar->subscribeEvent(id, SubscriberSlot::fromFunctor([this, id](const EventArgs&) {
                                      d_ids.push_back(id);
                                      return false;
                                  }));
        }
    }

    ProgressBar* d_bar = nullptr;
    std::vector<int> d_ids;
};

TEST_F(ProgressTest, ValuesAreClampedAndEqualValuesFireNothing) {
    // The cases share one bar and start from the value the previous case left. -0.5 is limited to
    // the initial 0 and 3 to the 1 already reached, so neither is a change and completion is not
    // announced twice.
    const struct {
        float value;
        float expected;
        std::vector<int> ids;
    } cases[] = {
        {-0.5f, 0.f, {}},
        {2.f, 1.f, {EventProgressChanged, EventProgressDone}},
        {3.f, 1.f, {}},
        {0.5f, 0.5f, {EventProgressChanged}},
        {1.f, 1.f, {EventProgressChanged, EventProgressDone}},
    };
    for (const auto& c : cases) {
        d_ids.clear();
        d_bar->setProgress(c.value);
        EXPECT_EQ(d_bar->getProgress(), c.expected) << c.value;
        EXPECT_EQ(d_ids, c.ids) << c.value;
    }
    d_ids.clear();
    d_bar->adjustProgress(0);
    EXPECT_TRUE(d_ids.empty());
    // Steps may be negative: 1 goes to 0.25, then to -0.5, which is limited to 0.
    d_bar->setStepSize(-0.75f);
    d_bar->step();
    d_bar->step();
    EXPECT_EQ(d_bar->getProgress(), 0.f);
}

TEST_F(ProgressTest, DefaultStepsFinishOnTheHundredAndFirst) {
    int doneAt = 0;
    // The bound of 110 ends the loop even if the event never comes; doneAt then stays 0 and the
    // check below fails.
    for (int i = 1; i <= 110 && doneAt == 0; ++i) {
        d_bar->step();
        if (!d_ids.empty() && d_ids.back() == EventProgressDone) doneAt = i;
    }
    // Float rounding leaves the sum of a hundred default steps just below 1, and the next step is
    // limited to 1.
    EXPECT_EQ(doneAt, 101);
    d_ids.clear();
    d_bar->step();
    EXPECT_TRUE(d_ids.empty());
}

TEST_F(ProgressTest, Properties) {
    d_bar->setProperty("CurrentProgress", "0.5");
    EXPECT_EQ(d_bar->getProperty("CurrentProgress"), String("0.5"));
    // Text that is no number reads as 0 and replaces the 0.5 set before.
    d_bar->setProperty("CurrentProgress", "none");
    EXPECT_EQ(d_bar->getProgress(), 0.f);
    // NaN compares false with both bounds, so a plain range check would let it through.
    d_bar->setProperty("CurrentProgress", "nan");
    EXPECT_EQ(d_bar->getProgress(), 0.f);
    d_bar->setProperty("ProgressStepSize", "0.25");
    EXPECT_EQ(d_bar->getStep(), 0.25f);

    d_bar->setProperty("ProgressLWidth", "12");
    EXPECT_EQ(d_bar->getLeftWidth(), 12.f);
    // Rendering clears the redraw mark, so the checks below see only what each property set asks
    // for.
    d_bar->render(true);
    EXPECT_FALSE(d_bar->needsRedraw());
    // Setting the same width again is no change and asks for no redraw.
    d_bar->setProperty("ProgressLWidth", "12");
    EXPECT_FALSE(d_bar->needsRedraw());
    d_bar->setProperty("ProgressL", "set:Icons image:Bar");
    EXPECT_FALSE(d_bar->needsRedraw());
    // The hash is kept although the image could not be found.
    EXPECT_NE(d_bar->getLeftImage().d_imageHash, 0u);
    // No such imageset is loaded: the image reads back as the empty text.
    EXPECT_EQ(d_bar->getProperty("ProgressL"), String());
    d_bar->setProperty("ProgressRWidth", "3");
    EXPECT_TRUE(d_bar->needsRedraw());
}

}  // namespace
