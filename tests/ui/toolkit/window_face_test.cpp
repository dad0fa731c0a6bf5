// Tests of window UI effects with their numbered properties, window sounds and tooltips.
#include "zgui/widgets.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"
#include "zgui/xml_serializer.h"

#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace ZGUI;

namespace {

// Exercises the optional per-window data for UI effects, sounds and tooltips through real windows
// under a full-display sheet. SetUp hands the system a recording effect manager before it creates
// the sheet, so effects placed while drawing end up in that manager's list. Tests change a window,
// render where drawing matters, and then read the recorded effects, sounds or log. Windows that
// are destroyed stay in a dead pool until it is cleaned, which sets how long their pointers may be
// read.
class WinFaceTest : public zgui_test::RenderingSystemFixture {
protected:
    void SetUp() override {
        RenderingSystemFixture::SetUp();
        d_system->setUIEffectManager(&d_effects);
        d_sheet = wm().createWindow("DefaultWindow", "Sheet");
        d_sheet->setArea(UDim(0, 0), UDim(0, 0), UDim(1, 0), UDim(1, 0));
        d_system->setGUISheet(d_sheet);
    }
    WindowManager& wm() { return WindowManager::getSingleton(); }
    Window* child(const char* name, Window* parent) {
        Window* w = wm().createWindow("DefaultWindow", name);
        // Each child sits at (10, 10) in its parent and measures 100 by 40; the effect positions
        // expected below rest on these numbers.
        w->setArea(UDim(0, 10), UDim(0, 10), UDim(0, 100), UDim(0, 40));
        parent->addChildWindow(w);
        return w;
    }
    // The recorder keeps removed effects and only flags them, so the list's size counts effects
    // ever made while this counts those still there.
    size_t liveEffects() const {
        size_t n = 0;
        for (const auto& e : d_effects.d_effects) n += !e.removed;
        return n;
    }

    zgui_test::RecordingUIEffectManager d_effects;
    Window* d_sheet = nullptr;
};

TEST_F(WinFaceTest, EffectCountAddsAndRemovesNumberedProperties) {
    Window* w = child("W", d_sheet);
    EXPECT_FALSE(w->hasFaceRecord());
    // Each effect brings four properties. Their names are numbered from 1, whereas the methods
    // take 0 for the first effect.
    w->setUIEffectNumber(2);
    for (const char* name : {"UIEffect1", "UIEffectPositioin1", "PlayUIEffectOnce1", "UIEffectScale1", "UIEffect2",
                             "UIEffectPositioin2", "PlayUIEffectOnce2", "UIEffectScale2"})
        EXPECT_NE(w->findProperty(name), nullptr) << name;
    EXPECT_EQ(w->getProperty("UIEffectScale2"), "1");
    EXPECT_EQ(w->getProperty("UIEffectPositioin2"), "{{0,0},{0,0}}");
    w->setProperty("UIEffect1", "spark");
    w->setProperty("UIEffectScale1", "1.5");
    EXPECT_EQ(w->getProperty("UIEffectScale1"), "1.5");
    // Giving an effect a new name resets its scale to the system scale, so the 1.5 set above is
    // replaced by 2.
    d_system->d_systemScale = 2;
    w->setProperty("UIEffect1", "glow");
    EXPECT_EQ(w->getProperty("UIEffectScale1"), "2");
    // Lowering the count takes the properties of the dropped effects away again.
    w->setUIEffectNumber(1);
    EXPECT_EQ(w->findProperty("UIEffect2"), nullptr);
    EXPECT_NE(w->findProperty("UIEffect1"), nullptr);
    // Out of range: defaults, and nothing happens.
    EXPECT_EQ(w->getUIEffectScale(5), 1.0f);
    w->setUIEffect(5, "x");
    EXPECT_EQ(w->getUIEffect(5), "");
    // A count past the limit, from a script or a layout's property, is logged and changes nothing.
    d_log->clear();
    // This is the largest 32-bit unsigned value, where adding one would wrap to 0; the limit must
    // be checked before any such sum.
    w->setUIEffectNumber(4294967295u);
    w->setProperty("UIEffectNumber", "100000");
    EXPECT_EQ(w->getUIEffectNumber(), 1u);
    EXPECT_TRUE(d_log->contains("Window::setUIEffectNumber: 4294967295 UI effects are beyond 64. Window name is W"));
    EXPECT_TRUE(d_log->contains("Window::setUIEffectNumber: 100000 UI effects are beyond 64. Window name is W"));
    // The limit itself, 64, is still accepted.
    w->setUIEffectNumber(Window::MaxUIEffectNumber);
    EXPECT_NE(w->findProperty("UIEffectScale64"), nullptr);
}

TEST_F(WinFaceTest, EffectsArePlacedOnDrawAndLeaveWhenAnAncestorHides) {
    Window* parent = child("P", d_sheet);
    Window* w = child("W", parent);
    w->setUIEffectNumber(1);
    w->setUIEffect(0, "spark");
    // After the index come x scale, x offset, y scale and y offset: 0.5 * 100 + 0 = 50 across and
    // 0 * 40 + 4 = 4 down, inside the window.
    w->setUIEffectPosition(0, 0.5f, 0, 0, 4);
    // The flag comes before the index here, while setPlayUIEffectOnce takes the index first.
    w->setPlayUIEffect(true, 0);
    d_system->renderGUI();
    ASSERT_EQ(d_effects.d_effects.size(), 1u);
    EXPECT_EQ(d_effects.d_effects[0].name, "spark");
    EXPECT_EQ(d_effects.d_effects[0].attachedTo, w);
    // The offsets of parent and window, 10 each, are added to the place inside the window.
    EXPECT_FLOAT_EQ(d_effects.d_effects[0].x, 10 + 10 + 50);
    EXPECT_FLOAT_EQ(d_effects.d_effects[0].y, 10 + 10 + 4);
    // The same name again creates nothing.
    w->setUIEffect(0, "spark");
    w->invalidate();
    d_system->renderGUI();
    EXPECT_EQ(d_effects.d_effects.size(), 1u);

    // Hiding removes the effect and its handle but keeps the playing flag, which lets the next
    // draw after showing place it anew.
    parent->hide();
    EXPECT_EQ(liveEffects(), 0u);
    EXPECT_EQ(w->getUIEffectHandle(0), -1);
    EXPECT_TRUE(w->isUIEffectPlaying(0));
    parent->show();
    d_system->renderGUI();
    EXPECT_EQ(liveEffects(), 1u);
    EXPECT_NE(w->getUIEffectHandle(0), -1);

    // Played once: not placed again on later redraws.
    w->setPlayUIEffectOnce(0, true);
    d_system->renderGUI();
    // Counted after the first render in play-once mode, so that only the later redraw is measured.
    const size_t made = d_effects.d_effects.size();
    w->invalidate();
    d_system->renderGUI();
    EXPECT_EQ(d_effects.d_effects.size(), made);
    w->stopAllUIEffect();
    EXPECT_EQ(liveEffects(), 0u);
}

TEST_F(WinFaceTest, SoundsPlayOnlyWithAFaceRecord) {
    Window* plain = child("Plain", d_sheet);
    Window* w = child("W", d_sheet);
    MouseEventArgs args(plain);
    plain->onMouseClicked(args);
    EXPECT_TRUE(d_sound->d_played.empty());
    // Setting any sound gives the window its face record; the sound itself is not played by being
    // set.
    w->setShownSoundEffect("open");
    MouseEventArgs wargs(w);
    w->onMouseClicked(wargs);
    EXPECT_EQ(d_sound->d_played, (std::vector<std::string>{""}));
    EXPECT_EQ(w->getClickedSound(), "");
    EXPECT_EQ(plain->getShownSoundEffect(), "");
    // The getter above must not create a record merely by being asked.
    EXPECT_FALSE(plain->hasFaceRecord());
}

TEST_F(WinFaceTest, TooltipTextInheritsAndOwnedTooltipsGoWithTheirWindow) {
    Window* parent = child("P", d_sheet);
    Window* w = child("W", parent);
    parent->setTooltipText("from parent");
    EXPECT_EQ(w->getTooltipText(), "from parent");
    w->setInheritsTooltipText(false);
    EXPECT_EQ(w->getTooltipText(), "");
    EXPECT_TRUE(w->isUsingDefaultTooltip());

    w->setTooltipType("ZGUI/Tooltip");
    Window* tip = w->getTooltip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->getName(), "W__auto_tooltip__");
    EXPECT_EQ(w->getTooltipType(), "ZGUI/Tooltip");
    // Once the tooltip targets the window, a text change on the window reaches the tooltip at
    // once.
    static_cast<Tooltip*>(tip)->setTargetWindow(w);
    w->setTooltipText("now");
    EXPECT_EQ(tip->getText(), "now");
    wm().destroyWindow(w);
    EXPECT_FALSE(wm().isWindowPresent("W__auto_tooltip__"));
    // The destroyed tooltip may still be read here, because its memory is released only by
    // cleanDeadPool below.
    EXPECT_EQ(static_cast<Tooltip*>(tip)->getTargetWindow(), nullptr);
    wm().cleanDeadPool();
}

// A script may destroy a window's tooltip, or hand one tooltip to two windows: the windows then
// use the default tooltip again, and each tooltip is destroyed once.
TEST_F(WinFaceTest, DestroyedOrSharedTooltipsAreLetGo) {
    Window* w = child("W", d_sheet);
    w->setTooltipType("ZGUI/Tooltip");
    Window* tip = w->getOwnTooltip();
    ASSERT_NE(tip, nullptr);
    wm().destroyWindow(tip);
    // From here the tooltip's memory is gone, so a pointer left in the window would dangle.
    wm().cleanDeadPool();
    EXPECT_EQ(w->getOwnTooltip(), nullptr);
    EXPECT_TRUE(w->isUsingDefaultTooltip());
    EXPECT_EQ(w->getTooltipType(), "");

    Window* shared = wm().createWindow("ZGUI/Tooltip", "Shared");
    Window* v = child("V", d_sheet);
    w->setTooltip(shared);
    v->setTooltip(shared);
    EXPECT_EQ(w->getOwnTooltip(), shared);
    EXPECT_EQ(v->getOwnTooltip(), shared);
    // Destroying the first window takes the shared tooltip along, and the second window must
    // forget it.
    wm().destroyWindow(w);
    wm().cleanDeadPool();
    EXPECT_FALSE(wm().isWindowPresent("Shared"));
    EXPECT_EQ(v->getOwnTooltip(), nullptr);
    // The second window no longer holds the tooltip, so this must not destroy it again.
    wm().destroyWindow(v);
    wm().cleanDeadPool();
}

TEST_F(WinFaceTest, EffectsWriteNestedPropertiesWhenNotAtDefault) {
    Window* w = child("W", d_sheet);
    w->setUIEffectNumber(1);
    std::ostringstream out;
    {
        // The inner block ends the serializer's life before the stream is read.
        XMLSerializer xml(out, 4);
        xml.openTag("Root");
        w->writeUIEffectsXML(xml);
        xml.closeTag();
    }
    // The position is written although it was never set, while the untouched name and scale are
    // left out.
    EXPECT_NE(out.str().find("Name=\"UIEffectPositioin1\" Value=\"{{0,0},{0,0}}\""), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("\"UIEffect1\""), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("UIEffectScale1"), std::string::npos) << out.str();
}

}  // namespace
