// Tests of the System's per-frame pulse, settings, script and UI effect forwarders.
#include "zgui/event_ids.h"
#include "zgui/exceptions.h"
#include "zgui/font.h"
#include "zgui/elements/drag_container.h"
#include "zgui/elements/tooltip.h"
#include "zgui/input_event.h"
#include "zgui/window.h"
#include "zgui/window_factory.h"
#include "zgui/window_manager.h"

#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace ZGUI;

namespace {

// Records the time steps its per-frame operations receive.
class PulseWindow : public Window {
public:
    // make() passes this same string to createWindow, so the two must change together.
    static constexpr const char* WidgetTypeName = "Test/PulseWindow";
    PulseWindow(const String& type, const String& name) : Window(type, name) {}
    // Neither override calls the base class; each call appends one entry, so a vector's size
    // counts the calls and its values show the step that was passed in.
    void updateSelf(float elapsed) override { d_selfSteps.push_back(elapsed); }
    void updateAutoActions(float elapsed) override { d_actionSteps.push_back(elapsed); }

    std::vector<float> d_selfSteps;
    std::vector<float> d_actionSteps;
};

class SystemTest : public zgui_test::RenderingSystemFixture {
protected:
    void SetUp() override {
        RenderingSystemFixture::SetUp();
        WindowFactoryManager::addFactory<PulseWindow>();
    }
    // The cast is unchecked. It holds because SetUp registers PulseWindow as a factory and the
    // type string here is that class's own.
    PulseWindow* make(const char* name) {
        return static_cast<PulseWindow*>(WindowManager::getSingleton().createWindow("Test/PulseWindow", name));
    }
};

TEST_F(SystemTest, TimePulseClampsWindowWorkButNotTheTimeSum) {
    // With no sheet the pulse returns false and its 0.5 seconds are dropped, not saved for later;
    // the sums checked below start from 0.
    EXPECT_FALSE(d_system->injectTimePulse(0.5f));
    EXPECT_FLOAT_EQ(d_system->getCurTimeElapsed(), 0);
    PulseWindow* sheet = make("Sheet");
    PulseWindow* child = make("Child");
    PulseWindow* hidden = make("Hidden");
    sheet->addChildWindow(child);
    sheet->addChildWindow(hidden);
    hidden->hide();
    d_system->setGUISheet(sheet);
    // The sheet gets no flag, so the child alone is registered for auto actions, under bit 2.
    d_system->setAutoActionFlag(child, 1u << 2);
    EXPECT_TRUE(d_system->injectTimePulse(0.5f));
    // A step of 0.5 is cut to 0.066 before it reaches a window, and it arrives as one call, not as
    // several smaller ones. The hidden child gets no call at all.
    EXPECT_EQ(sheet->d_selfSteps, (std::vector<float>{0.066f}));
    EXPECT_EQ(child->d_selfSteps, (std::vector<float>{0.066f}));
    EXPECT_TRUE(hidden->d_selfSteps.empty());
    EXPECT_EQ(child->d_actionSteps, (std::vector<float>{0.066f}));
    // The time sum takes the uncut 0.5, so it runs ahead of the time the windows have seen.
    EXPECT_FLOAT_EQ(d_system->getCurTimeElapsed(), 0.5f);
    // A finished action is dropped at the next pulse.
    d_system->clearAutoActionFlag(child, 1u << 2);
    // The size stays at 1 from the first pulse, which shows that clearing the flag stopped the
    // child's auto actions while the pulse itself still ran.
    EXPECT_TRUE(d_system->injectTimePulse(0.01f));
    EXPECT_EQ(child->d_actionSteps.size(), 1u);
    sheet->hide();
    EXPECT_FALSE(d_system->injectTimePulse(0.5f));
    // A hidden sheet acts like a missing one: the last 0.5 is refused, and the sum stays at 0.5 +
    // 0.01 = 0.51.
    EXPECT_FLOAT_EQ(d_system->getCurTimeElapsed(), 0.51f);
}

// The sheet is known to the System twice, as the GUI sheet and through its auto action flag. Both
// must be forgotten when it is destroyed, and the pulse is sent before the dead pool is emptied.
TEST_F(SystemTest, DestroyedSheetLeavesNoSheet) {
    PulseWindow* sheet = make("Sheet");
    d_system->setGUISheet(sheet);
    d_system->setAutoActionFlag(sheet, 1);
    WindowManager::getSingleton().destroyWindow(sheet);
    EXPECT_EQ(d_system->getGUISheet(), nullptr);
    EXPECT_FALSE(d_system->injectTimePulse(0.1f));
    WindowManager::getSingleton().cleanDeadPool();
}

TEST_F(SystemTest, ClickSettingsFireTheirEvents) {
    std::vector<int> fired;
    // The slot captures id by value because the loop variable changes with each turn, and fired by
    // reference so that the three slots fill one list in firing order.
    for (int id : {EventSingleClickTimeoutChanged, EventMultiClickTimeoutChanged, EventMultiClickAreaSizeChanged})
        d_system->subscribeEvent(id, SubscriberSlot::fromFunctor([&fired, id](const EventArgs&) {
                                     fired.push_back(id);
                                     return true;
                                 }));
    // The defaults are read before the setters below replace them.
    EXPECT_DOUBLE_EQ(d_system->getMultiClickTimeout(), 0.33);
    EXPECT_EQ(d_system->getMultiClickToleranceAreaSize(), Size(12, 12));
    d_system->setSingleClickTimeout(0.2);
    d_system->setMultiClickTimeout(0.5);
    d_system->setMultiClickToleranceAreaSize(Size(4, 4));
    // The literals pin the numeric event ids as well as the order: a renumbered constant would
    // fail here even if each setter still fired its own event.
    EXPECT_EQ(fired, (std::vector<int>{35, 36, 37}));
}

TEST_F(SystemTest, MouseButtonsToSystemKeys) {
    // The index is the button number. The masks are not a plain shift of it: buttons 0 and 1 give
    // 1 and 2, then button 2 jumps to 16.
    const uint expected[] = {1, 2, 16, 32, 64};
    for (uint b = 0; b < 5; ++b) EXPECT_EQ(System::mouseButtonToSyskey(b), expected[b]);
    // A try block is used so that the message can be compared too. FAIL() covers the path where
    // nothing is thrown; an exception of another type would leave the test body and fail it as
    // well.
    try {
        System::mouseButtonToSyskey(7);
        FAIL() << "no exception";
    } catch (const InvalidRequestException& e) {
        EXPECT_EQ(e.getMessage(), "System::mouseButtonToSyskey - the parameter 'btn' is not a valid MouseButton value.");
    }
    EXPECT_FALSE(d_system->isSystemKeyDown(Shift));
}

// A script module whose every call fails.
class ThrowingScriptModule : public zgui_test::RecordingScriptModule {
public:
    // These overrides replace the recording ones, so nothing is recorded for a call made through
    // them; the log is where the test looks for the outcome.
    void executeScriptFile(const String&, const String&) override { throw std::runtime_error("file"); }
    int executeScriptGlobal(const String&) override { throw std::runtime_error("global"); }
    void executeScriptString(const char*) override { throw std::runtime_error("string"); }
};

// An exception that got past the System would end the test body early, so reaching the log checks
// already shows that all three were caught.
TEST_F(SystemTest, ScriptFailuresAreLoggedNotPassedOn) {
    EXPECT_EQ(d_system->executeScriptGlobal("f"), 0);  // no module: nothing
    ThrowingScriptModule module;
    d_system->setScriptingModule(&module);
    d_system->executeScriptFile("a.lua");
    // A failed call returns 0, the same value as a call without a module, so the caller cannot
    // tell the two apart by the result.
    EXPECT_EQ(d_system->executeScriptGlobal("f"), 0);
    d_system->executeScriptString("x()");
    EXPECT_TRUE(d_log->contains("System::executeScriptFile - An exception was thrown during the execution of the script file."));
    EXPECT_TRUE(d_log->contains("System::executeScriptGlobal - An exception was thrown during execution of the scripted function."));
    EXPECT_TRUE(d_log->contains("System::executeScriptString - An exception was thrown during execution of the script code."));
    // The module is a local of this test and dies before the fixture's tear-down, so the System
    // must let go of it here.
    d_system->setScriptingModule(nullptr);
}

TEST_F(SystemTest, UIEffectForwarders) {
    // Without an effect manager, creation yields -1, the same value as the invalid handle. Handle
    // 0 is valid: the recording manager gives it to the first effect below.
    EXPECT_EQ(d_system->createUIEffect("fx", 1, nullptr), -1);
    EXPECT_EQ(d_system->getInvalidUIEffectHandle(), -1);
    zgui_test::RecordingUIEffectManager effects;
    d_system->setUIEffectManager(&effects);
    const int h = d_system->createUIEffect("fx", 1, nullptr);
    EXPECT_EQ(h, 0);
    d_system->setUIEffectScale(h, 2);
    d_system->setUIEffectVisible(h, false);
    d_system->attachUIEffect(h, 3, 4, 1, nullptr);
    EXPECT_EQ(d_system->removeUIEffectWithResult(h), 1);
    // The removed effect stays in the recorder's list with its removed flag set, so its last state
    // can still be read. The assertion guards the accesses to element 0.
    ASSERT_EQ(effects.d_effects.size(), 1u);
    EXPECT_EQ(effects.d_effects[0].name, "fx");
    EXPECT_FLOAT_EQ(effects.d_effects[0].scale, 2);
    EXPECT_FALSE(effects.d_effects[0].visible);
    EXPECT_FLOAT_EQ(effects.d_effects[0].y, 4);
    EXPECT_TRUE(effects.d_effects[0].removed);
    d_system->setAlternativeFontPath("");
    d_system->setAlternativeFontPath("fonts/alt.ttf");
    // The empty path is not added, so two calls leave one entry.
    EXPECT_EQ(d_system->getAlternativeFontPaths().size(), 1u);
}

// ---- display, default font and default tooltip -----------------------------------------------

class SystemSettingsTest : public zgui_test::RenderingSystemFixture {
protected:
    void SetUp() override {
        RenderingSystemFixture::SetUp();
        zgui_test::useFixtureGroups();
        d_sheet = wm().createWindow("DefaultWindow", "Sheet");
        // The area is all scale and no offset, so the sheet's pixel size follows the display size
        // exactly.
        d_sheet->setArea(URect(UDim(0, 0), UDim(0, 0), UDim(1, 0), UDim(1, 0)));
        d_system->setGUISheet(d_sheet);
        d_sheet->activate();
    }
    // It is static so that the capture-free lambdas in the case table can call it without a
    // fixture object.
    static WindowManager& wm() { return WindowManager::getSingleton(); }
    Window* d_sheet = nullptr;
};

TEST_F(SystemSettingsTest, DisplayFontAndDefaultTooltipChangesReachTheWindows) {
    struct Case {
        const char* what;
        // A plain function pointer accepts only lambdas that capture nothing, which is why the
        // System and the sheet are passed in as arguments.
        void (*run)(System& sys, Window* sheet);
    };
    const Case cases[] = {
        {"display resize relays the sheet out and fires 41 with the size",
         [](System& sys, Window* sheet) {
             // It starts at 0 x 0 so that a missing event cannot pass for the announced size.
             Size announced(0, 0);
             sys.subscribeEvent(EventDisplaySizeChanged,
                                        SubscriberSlot::fromFunctor([&announced](const EventArgs& e) {
                                            announced = static_cast<const DisplayEventArgs&>(e).size;
                                            return true;
                                        }));
             sys.notifyDisplaySizeChanged(Size(1024, 768));
             EXPECT_EQ(sheet->getPixelSize(), Size(1024, 768));
             EXPECT_EQ(announced, Size(1024, 768));
         }},
        {"a new default font redraws and re-measures windows without a font of their own",
         [](System& sys, Window* sheet) {
             // The pixmap font has its 10-pixel cells at size 0 only.
             Font& mono = FontManager::getSingleton().create("Mono.font", "fonts");
             Window* plain = wm().createWindow("DefaultWindow", "Plain");
             Window* own = wm().createWindow("DefaultWindow", "Own");
             sheet->addChildWindow(plain);
             sheet->addChildWindow(own);
             for (Window* w : {plain, own}) {
                 // At size 0 the five characters of "Hello" measure 5 x 10 = 50 pixels, the width
                 // expected below.
                 w->setFontSize(0);
                 w->setText("Hello");
             }
             own->setFont(&mono);
             sys.setDefaultFont(static_cast<Font*>(nullptr));
             // With neither a font of its own nor a default one, the window has nothing to measure
             // its text with, so the width is 0.
             EXPECT_EQ(plain->getRenderedString().getPixelSize(0).d_width, 0);
             // Rendering first settles the pending redraw request; the one seen after the next
             // call can then come only from setting the default font.
             sys.renderGUI();
             ASSERT_FALSE(sys.isRedrawRequested());
             sys.setDefaultFont(&mono);
             EXPECT_TRUE(sys.isRedrawRequested());
             EXPECT_EQ(plain->getRenderedString().getPixelSize(0).d_width, 50);
             EXPECT_EQ(own->getRenderedString().getPixelSize(0).d_width, 50);
         }},
        {"a default tooltip made from a type is the System's to destroy",
         [](System& sys, Window* sheet) {
             sys.setDefaultTooltip(String("ZGUI/Tooltip"));
             Tooltip* first = sys.getDefaultTooltip();
             ASSERT_NE(first, nullptr);
             EXPECT_EQ(first->getName(), System::DefaultTooltipName);
             // The second request meets a tooltip that already holds the fixed name. The pointer
             // is fetched anew afterwards, because the first one may no longer be valid.
             sys.setDefaultTooltip(String("ZGUI/Tooltip"));
             EXPECT_NE(sys.getDefaultTooltip(), nullptr);
             EXPECT_TRUE(wm().isWindowPresent(System::DefaultTooltipName));
             // A type that is not a tooltip leaves no default tooltip, and no stray window under
             // the fixed name either.
             sys.setDefaultTooltip(String("DefaultWindow"));
             EXPECT_EQ(sys.getDefaultTooltip(), nullptr);
             EXPECT_FALSE(wm().isWindowPresent(System::DefaultTooltipName));
             // This tooltip is created by the test and passed in by pointer, so it stays the
             // caller's: the empty type name detaches it, but the window lives on.
             auto* mine = static_cast<Tooltip*>(wm().createWindow("ZGUI/Tooltip", "Mine"));
             sys.setDefaultTooltip(mine);
             sys.setDefaultTooltip(String());
             EXPECT_EQ(sys.getDefaultTooltip(), nullptr);
             EXPECT_TRUE(wm().isWindowPresent("Mine"));
         }},
    };
    // The cases share one System and one sheet and run in table order, so what one leaves behind
    // is there for the next. A failed ASSERT leaves just its own lambda.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.run(*d_system, d_sheet);
    }
}

// ---- destroyed windows are forgotten ---------------------------------------------------------

class ForgottenWindowTest : public SystemSettingsTest {
protected:
    Window* child(Window* parent, const char* name) {
        Window* w = wm().createWindow("DefaultWindow", name);
        parent->addChildWindow(w);
        return w;
    }
    // `outer` holds the capture, then `inner` (its child, restoring the old capture) takes it.
    void captureTwice(Window* outer, Window* inner) {
        // The flag has to be set before inner takes the capture, and outer has to hold it by then,
        // or inner would have no earlier holder to return to.
        inner->setRestoreCapture(true);
        inner->activate();
        ASSERT_TRUE(outer->captureInput());
        ASSERT_TRUE(inner->captureInput());
    }
    // Emptying the dead pool at once frees the window, so a pointer kept anywhere to it would be
    // stale in the checks that follow.
    void destroy(Window* w) {
        wm().destroyWindow(w);
        wm().cleanDeadPool();
    }
};

TEST_F(ForgottenWindowTest, DestroyedCaptureWindowsAreNotRestored) {
    Window* a = child(d_sheet, "A");
    Window* b = child(a, "B");
    // B is a child of A and would otherwise be destroyed with it; here it must survive to release
    // the capture.
    b->setDestroyedByParent(false);
    captureTwice(a, b);
    // The old capture goes first: the holder's release must not hand the capture to it.
    destroy(a);
    b->releaseInput();
    EXPECT_EQ(Window::getCaptureWindow(), nullptr);

    Window* c = child(d_sheet, "C");
    Window* d = child(c, "D");
    captureTwice(c, d);
    // The holder goes: the capture returns to the window it remembered.
    destroy(d);
    EXPECT_EQ(Window::getCaptureWindow(), c);
    // C holds the capture again when it is destroyed, and with no one left to restore, the holder
    // becomes null.
    destroy(c);
    EXPECT_EQ(Window::getCaptureWindow(), nullptr);
    // There is nothing to compare here: the input has to be routed after its former capture
    // windows are gone, without reaching for them.
    d_system->injectMousePosition(10, 10);
    d_system->injectMouseButtonDown(LeftButton);
    d_system->injectMouseButtonUp(LeftButton);
}

TEST_F(ForgottenWindowTest, AnyTooltipLetsADestroyedTargetGo) {
    // This tooltip is never handed to setDefaultTooltip, so letting go of the target cannot depend
    // on its being the System's default.
    auto* tip = static_cast<Tooltip*>(wm().createWindow("ZGUI/Tooltip", "GameTip"));
    Window* target = child(d_sheet, "Target");
    target->setTooltipText("about");
    tip->setTargetWindow(target);
    destroy(target);
    EXPECT_EQ(tip->getTargetWindow(), nullptr);
    EXPECT_TRUE(d_system->injectTimePulse(0.1f));
    EXPECT_FALSE(tip->isVisible());
}

TEST_F(ForgottenWindowTest, ADragOutlivesItsDestroyedDropTarget) {
    d_system->notifyDisplaySizeChanged(Size(800, 600));
    auto* drag = static_cast<DragContainer*>(wm().createWindow("DragContainer", "Drag"));
    d_sheet->addChildWindow(drag);
    drag->setArea(URect(UDim(0, 0), UDim(0, 0), UDim(0, 50), UDim(0, 50)));
    // Outside sticky mode the drag lasts while the button is held, so the release at the end is
    // what finishes it.
    drag->setStickyModeEnabled(false);
    Window* target = child(d_sheet, "Target");
    target->setArea(URect(UDim(0, 200), UDim(0, 200), UDim(0, 300), UDim(0, 300)));
    d_system->injectMousePosition(10, 10);
    d_system->injectMouseButtonDown(LeftButton);
    // Both positions lie inside the target's 200 to 300 square, so the target is under the drag
    // when it is destroyed; the assertion confirms that the drag is running by then.
    d_system->injectMousePosition(250, 250);
    d_system->injectMousePosition(251, 251);
    ASSERT_TRUE(drag->isBeingDragged());
    destroy(target);
    // The drop happens where the destroyed target was. The release must still end the drag,
    // without notifying that window.
    d_system->injectMouseButtonUp(LeftButton);
    EXPECT_FALSE(drag->isBeingDragged());
}

}  // namespace
