// The item and skill slot: fields after construction and Clear, the timer and its event, the
// press state through injected touches, its properties, and what "Theme/GameObject" draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/ui/gameui/widgets/slot_bar_fixture.h"
#include "zgui/event_ids.h"
#include "zgui/font.h"
#include "zgui/glyph_page_cache.h"

namespace {

using ZGUI::SGameObject;

// One list serves both to build the marked look and to read back what was drawn, so the names
// compared in the tests cannot drift from those in the look.
const std::vector<std::string> kSlotStates = {"Idle", "Enabled", "Disabled"};

// Each test begins with one 40 by 40 slot at (100, 100) wearing "Test/Slot". Tests that need a
// slot in another state or position make further ones through Slot, under names of their own.
class GameObjectTest : public slot_bar_test::Fixture {
protected:
    void SetUp() override
    {
        // The base comes first because the look directory and Make, used below, are inherited from
        // it.
        Fixture::SetUp();
        // The look must be loaded before Slot asks for it by name. Both image properties start
        // empty, so a fresh slot counts as having no image. ObjArea starts 4 pixels in from the
        // window's corner, which lets the renderer test tell drawing in the area from drawing over
        // the whole window.
        zgui_test::loadLooks(
            d_dir, zgui_test::markedStatesLook("Test/Slot", kSlotStates,
                                               "<PropertyDefinition name='ObjImage' initialValue='' "
                                               "propertyType='image' redrawOnWrite='true'/>"
                                               "<PropertyDefinition name='ColorImage' initialValue='' "
                                               "propertyType='image'/><NamedArea name='ObjArea'>" +
                                                   zgui_test::lookAreaXml(4, 4, 32, 32) + "</NamedArea>"));
        d_slot = Slot("Slot", 100, 100);
    }
    // The cast is unchecked, so "ZGUI/GameObject" has to stay a type whose factory builds an
    // SGameObject. Passing nullptr as look gives a slot without one, which the renderer test uses.
    SGameObject* Slot(const char* name, float x, float y, const char* look = "Test/Slot")
    {
        return static_cast<SGameObject*>(Make("ZGUI/GameObject", name, "Theme/GameObject", x, y, 40, 40, look));
    }
    // Marked states drawn, and the overlay batches (24 vertices) among the batches.
    std::vector<std::string> Drawn(SGameObject& s) { return zgui_test::markedStatesDrawn(s, kSlotStates); }
    int Overlays(SGameObject& s)
    {
        int n = 0;
        // Overlays are recognised by size alone. Any other batch of exactly 24 vertices, such as
        // four quads of six merged into one, would be counted as well.
        for (const auto& b : RenderBatches(s)) n += b.vertices.size() == 24;
        return n;
    }

    // Made anew for each test and not deleted by this class.
    SGameObject* d_slot = nullptr;
};

TEST_F(GameObjectTest, FreshSlotAndClearKeepWhatScriptsOwn)
{
    SGameObject& s = *d_slot;
    EXPECT_EQ(s.getProperty("SCountHorzFormat"), "center");
    EXPECT_EQ(s.CanDrag(), 1u);
    // Genre and group start at 0, while Clear leaves them at -1, so a cleared slot is not the same
    // as a fresh one.
    EXPECT_EQ(s.GetGenre(), 0);
    EXPECT_EQ(s.GetGroup(), 0);
    EXPECT_EQ(s.getProperty("GameObjectType"), "0");

    // Each value set here differs from what Clear leaves for a field it resets, for example level
    // 4 against -1 and count 5 against 0. A field that Clear skipped would therefore show.
    s.SetObjType(2);
    s.SetObjID(7);
    s.SetCount(5);
    s.SetGenre(1);
    s.SetDetail(2);
    s.SetParticular(3);
    s.SetLevel(4);
    s.SetGroup(9);
    s.SetHand(1);
    s.SetCanDrag(0);
    s.setProperty("SCountHorzFormat", "left");
    s.setProperty("SCountPosition", "x:3 y:4");
    s.SetObjImage("set:Look image:Dot");
    s.StartCoolDown(5, 1);
    s.Lock();
    // Counting starts after the set-up calls, so the numbers below come from Clear alone.
    count(&s, {SGameObject::EventCleared, SGameObject::EventTimerEnded});
    // The event comes while the slot still holds what it showed.
    int countAtEvent = -1;
    s.subscribeEvent(SGameObject::EventCleared, ZGUI::SubscriberSlot::fromFunctor([&](const ZGUI::EventArgs&) {
                         countAtEvent = s.GetCount();
                         return false;
                     }));
    s.Clear();
    EXPECT_EQ(fired(SGameObject::EventCleared), 1);
    EXPECT_EQ(countAtEvent, 5);
    // Clear drops a running timer silently. Code waiting for the timer's end event is not told
    // about it and has to listen for EventCleared too.
    EXPECT_EQ(fired(SGameObject::EventTimerEnded), 0);
    EXPECT_EQ(s.GetObjType(), 0);
    EXPECT_EQ(s.GetObjID(), 0u);
    EXPECT_EQ(s.GetCount(), 0);
    EXPECT_EQ(s.GetGenre(), -1);
    EXPECT_EQ(s.GetDetail(), -1);
    EXPECT_EQ(s.GetParticular(), -1);
    EXPECT_EQ(s.GetLevel(), -1);
    EXPECT_EQ(s.GetGroup(), -1);
    EXPECT_EQ(s.IsCoolingDown(), 0u);
    EXPECT_EQ(s.IsLock(), 0u);
    EXPECT_EQ(s.GetObjImage(), "");
    EXPECT_FALSE(s.HasObjImage());
    // Kept.
    EXPECT_EQ(s.IsHand(), 1u);
    // The flag outlives the timer it was set with. A timer that runs out resets it instead, as the
    // next test shows.
    EXPECT_EQ(s.IsCommonCD(), 1u);
    EXPECT_EQ(s.CanDrag(), 0u);
    EXPECT_EQ(s.getProperty("SCountHorzFormat"), "left");
    EXPECT_EQ(s.getProperty("SCountPosition"), "x:3 y:4");
}

TEST_F(GameObjectTest, TimerEndsOneUpdateAfterPassingItsTotal)
{
    SGameObject& s = *d_slot;
    count(&s, {SGameObject::EventTimerEnded});
    // Ending a timer that is not running fires nothing.
    s.EndCoolDown();
    EXPECT_EQ(fired(SGameObject::EventTimerEnded), 0);

    s.StartCoolDown(3);
    EXPECT_EQ(s.IsCommonCD(), 1u);
    // With a total of 3, reaching 3 is not enough: the fourth update still adds its second and
    // makes 4. Only the fifth update finds the total passed, ends the timer and fires the event.
    for (float expected : {1.0f, 2.0f, 3.0f, 4.0f}) {
        s.update(1.0f);
        EXPECT_FLOAT_EQ(s.GetPassTime(), expected);
        EXPECT_EQ(s.IsCoolingDown(), 1u);
    }
    EXPECT_EQ(fired(SGameObject::EventTimerEnded), 0);
    s.update(1.0f);
    EXPECT_EQ(fired(SGameObject::EventTimerEnded), 1);
    EXPECT_EQ(s.IsCoolingDown(), 0u);
    EXPECT_EQ(s.IsCommonCD(), 0u);
    s.update(1.0f);
    // Once ended, neither another update nor an explicit end may fire the event again.
    s.EndCoolDown();
    EXPECT_EQ(fired(SGameObject::EventTimerEnded), 1);
}

TEST_F(GameObjectTest, OnlyAFreeDraggableSlotIsPressed)
{
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*setup)(SGameObject&);
        bool pressed;
    };
    const Case cases[] = {
        {"free", [](SGameObject&) {}, true},
        {"locked", [](SGameObject& s) { s.Lock(); }, false},
        {"undraggable", [](SGameObject& s) { s.SetCanDrag(0); }, false},
        {"state 2", [](SGameObject& s) { s.SetState(SGameObject::StateScripted); }, false},
    };
    int i = 0;
    // A new slot for each case keeps a lock or a scripted state from leaking into the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::string("Press") + std::to_string(i);
        // The slots are 40 high and 50 apart, at y 100, 150, 200 and 250, so a touch meets just
        // one of them. The increment sits here, after the name has used the same number.
        SGameObject& s = *Slot(name.c_str(), 300, 100 + 50 * i++);
        c.setup(s);
        // Emptied so that each case can expect exactly one of each event rather than a running
        // sum.
        d_ids.clear();
        count(&s, {ZGUI::EventTouchDown, ZGUI::EventTouchUp});
        // The middle of the slot: 300 + 20 across, and 20 below its top edge.
        const float x = 320, y = s.getUnclippedOuterRect().d_top + 20;
        d_system->injectTouchDown(1, x, y);
        // Read while the finger is still down, since the release ends the pressed state.
        EXPECT_EQ(s.GetState() == SGameObject::StatePressed, c.pressed);
        d_system->injectTouchUp(1, x, y);
        // Only "not pressed" is required here, because the case with a scripted state need not end
        // up idle.
        EXPECT_NE(s.GetState(), static_cast<uint32_t>(SGameObject::StatePressed));
        // The window's own events fire either way.
        EXPECT_EQ(fired(ZGUI::EventTouchDown), 1);
        EXPECT_EQ(fired(ZGUI::EventTouchUp), 1);
    }

    SGameObject& off = *Slot("Disabled", 500, 100);
    // A disabled window differs from a locked slot: the touch events themselves do not fire, and
    // the state stays 0.
    off.disable();
    d_ids.clear();
    count(&off, {ZGUI::EventTouchDown, ZGUI::EventTouchUp});
    d_system->injectTouchDown(1, 520, 120);
    d_system->injectTouchUp(1, 520, 120);
    EXPECT_EQ(fired(ZGUI::EventTouchDown), 0);
    EXPECT_EQ(fired(ZGUI::EventTouchUp), 0);
    EXPECT_EQ(off.GetState(), 0u);
}

TEST_F(GameObjectTest, PropertyTexts)
{
    SGameObject& s = *d_slot;
    s.setProperty("GameObjectType", "4");
    EXPECT_EQ(s.GetObjType(), 4);
    // The property refuses 7 and -1 and keeps the former 4. Text that is no number reads as 0,
    // which is a valid type, so "abc" does change it. SetObjType has no such limit: the renderer
    // test uses it to set 7.
    s.setProperty("GameObjectType", "7");
    EXPECT_EQ(s.GetObjType(), 4);
    s.setProperty("GameObjectType", "-1");
    EXPECT_EQ(s.GetObjType(), 4);
    s.setProperty("GameObjectType", "abc");
    EXPECT_EQ(s.GetObjType(), 0);
    // The match is exact and case-sensitive, so "Right" falls back to "center" just as "middle"
    // does.
    for (const char* text : {"right", "left", "Right", "middle"}) {
        s.setProperty("SCountHorzFormat", text);
        const std::string expected = std::string(text) == "right" || std::string(text) == "left" ? text : "center";
        EXPECT_EQ(s.getProperty("SCountHorzFormat"), expected) << text;
    }
    s.setProperty("SCountBackground", "set:Look image:Dot");
    EXPECT_EQ(s.getProperty("SCountBackground"), "set:Look image:Dot");
    // A text that names no image empties the property instead of keeping the previous image,
    // unlike a refused object type.
    s.setProperty("SCountBackground", "rubbish");
    EXPECT_EQ(s.getProperty("SCountBackground"), "");
    s.setProperty("SCountPosition", "rubbish");
    EXPECT_EQ(s.getProperty("SCountPosition"), "x:0 y:0");

    // A slot type made under another window type name answers -1 with a log line.
    static ZGUI::SGameWindowFactory<SGameObject> other("Test/OtherSlot");
    // The manager is handed a pointer, so the factory is static and outlives the test body.
    ZGUI::WindowFactoryManager::getSingleton().addFactory(&other);
    SGameObject& alien = *static_cast<SGameObject*>(Make("Test/OtherSlot", "Alien", nullptr, 0, 0, 10, 10));
    // Emptied so that the line looked for below can only come from the two type queries.
    d_log->clear();
    EXPECT_EQ(alien.GetObjType(), -1);
    EXPECT_EQ(alien.getProperty("GameObjectType"), "-1");
    EXPECT_TRUE(d_log->contains("wrong type of gameobject, name is: Alien"));
}

TEST_F(GameObjectTest, ClearOnABuffSlotTakesTwentyPixelsOncePerEmptying)
{
    SGameObject& s = *d_slot;
    // Clear resets the type to 0, so it is set to 1 again before each of the three calls. The
    // height goes 40, 20, 20, 0.
    s.SetObjType(1);
    s.Clear();
    EXPECT_FLOAT_EQ(s.getPixelSize().d_height, 20.0f);
    s.SetObjType(1);
    // Nothing was put into the slot since the last Clear, so the height is left alone.
    s.Clear();
    EXPECT_FLOAT_EQ(s.getPixelSize().d_height, 20.0f);
    s.SetObjType(1);
    // A new image makes the slot count as filled again, and the next Clear takes the remaining 20
    // pixels.
    s.SetObjImage("set:Look image:Dot");
    s.Clear();
    EXPECT_FLOAT_EQ(s.getPixelSize().d_height, 0.0f);
}

TEST_F(GameObjectTest, RendererDrawsByObjectTypeWithItsOverlays)
{
    SGameObject& s = *d_slot;
    // Idle: "Idle", then the icon imagery, enabled only with an image.
    EXPECT_EQ(Drawn(s), (std::vector<std::string>{"Idle", "Disabled"}));
    s.SetObjImage("set:Look image:Dot");
    EXPECT_TRUE(s.HasObjImage());
    EXPECT_EQ(Drawn(s), (std::vector<std::string>{"Idle", "Enabled"}));
    // Each slot asks its own look property: a second slot without an image is not taken for one.
    SGameObject& bare = *Slot("Bare", 200, 100);
    EXPECT_FALSE(bare.HasObjImage());
    EXPECT_EQ(Drawn(bare), (std::vector<std::string>{"Idle", "Disabled"}));
    // Having an image is not enough for the enabled imagery: the slot itself must be enabled too.
    s.disable();
    EXPECT_EQ(Drawn(s), (std::vector<std::string>{"Idle", "Disabled"}));
    s.enable();

    // Item: the cooldown overlay only while cooling down.
    s.SetObjType(2);
    EXPECT_EQ(Overlays(s), 0);
    // One second of two has passed at the check, so the timer is still running.
    s.StartCoolDown(2);
    s.update(1.0f);
    EXPECT_EQ(Overlays(s), 1);
    // The timer still runs, but type 4 draws no cooldown overlay.
    s.SetObjType(4);
    EXPECT_EQ(Overlays(s), 0);

    // Buff: an unstarted timer (total 0) draws no overlay; a started one does.
    SGameObject& buff = *Slot("Buff", 300, 300);
    buff.SetObjType(1);
    buff.SetObjImage("set:Look image:Dot");
    EXPECT_EQ(Overlays(buff), 0);
    buff.StartBuffTimer(4);
    buff.update(1.0f);
    EXPECT_EQ(Overlays(buff), 1);
    // The look-less buff covers the whole window.
    buff.SetObjType(3);
    const auto& batches = RenderBatches(buff);
    // Fatal on a mismatch, because the next line indexes the first batch. Its first vertex lies at
    // x 0, the window's edge, where ObjArea would give 4.
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_FLOAT_EQ(batches[0].vertices[0].position.d_x, 0.0f);

    // Types outside 0..5 draw nothing.
    s.SetObjType(7);
    EXPECT_TRUE(RenderBatches(s).empty());

    SGameObject& lookless = *Slot("NoLook", 400, 400, nullptr);
    // The type selects the item path, whose name appears in the expected log line.
    lookless.SetObjType(2);
    d_log->clear();
    EXPECT_TRUE(RenderBatches(lookless).empty());
    EXPECT_TRUE(d_log->contains("SFalGameObject::RenderItem: wlf is null. "));
}

TEST_F(GameObjectTest, CountTextFollowsItsFormatAndBackground)
{
    // The count is drawn as text, and the glyph positions checked below depend on the font.
    zgui_test::useDejaVuDefaultFont(*d_system);
    SGameObject& s = *d_slot;
    // Type 4 draws no "Idle" state, so the icon is the first quad and the digits follow it.
    s.SetObjType(4);
    s.SetObjImage("set:Look image:Dot");
    s.setProperty("SCountPosition", "x:20 y:30");
    s.SetCount(1);
    EXPECT_EQ(Drawn(s), (std::vector<std::string>{"Enabled"}));
    s.SetCount(12);
    // The text's horizontal extent, from the glyph quads after the icon imagery.
    auto extent = [&](float& left, float& right, float& top, float& bottom) {
        // The comma runs the render first and drops its result; lookQuads then reads what that
        // render left behind.
        const std::vector<zgui_test::LookQuad> quads = (RenderBatches(s), zgui_test::lookQuads(s));
        // Inverted bounds, so that the first glyph replaces all four.
        left = top = 1e9f;
        right = bottom = -1e9f;
        // Quad 0 is the icon and is left out of the extent, though the returned size includes it.
        for (size_t i = 1; i < quads.size(); ++i) {
            left = std::min(left, quads[i].rect.d_left);
            right = std::max(right, quads[i].rect.d_right);
            top = std::min(top, quads[i].rect.d_top);
            bottom = std::max(bottom, quads[i].rect.d_bottom);
        }
        return quads.size();
    };
    float l, r, t, b;
    const size_t glyphs = extent(l, r, t, b);
    // The icon and two digits of "12" make three; more quads are allowed.
    ASSERT_GE(glyphs, 3u);
    // With "center" the position is the middle of the text. With "left" and "right", below, the
    // same x of 20 becomes its left and then its right edge.
    EXPECT_NEAR((l + r) / 2, 20.0f, 3.0f);
    EXPECT_NEAR((t + b) / 2, 30.0f, 4.0f);
    s.setProperty("SCountHorzFormat", "left");
    extent(l, r, t, b);
    EXPECT_NEAR(l, 20.0f, 3.0f);
    s.setProperty("SCountHorzFormat", "right");
    extent(l, r, t, b);
    EXPECT_NEAR(r, 20.0f, 3.0f);
    // The background image comes first, centred on the text.
    s.setProperty("SCountBackground", "set:Look image:Dot");
    const std::vector<zgui_test::LookQuad> quads = (RenderBatches(s), zgui_test::lookQuads(s));
    // The background adds one quad at index 1 and pushes the digits back by one. The bounds l and
    // r still come from the "right" layout measured before it, which the background must not move.
    ASSERT_EQ(quads.size(), glyphs + 1);
    EXPECT_NEAR((quads[1].rect.d_left + quads[1].rect.d_right) / 2, (l + r) / 2, 1.0f);
    EXPECT_NEAR((quads[1].rect.d_top + quads[1].rect.d_bottom) / 2, 30.0f, 1.0f);
}

}  // namespace
