// Tests of the window tree, area and geometry, factories, the window manager and interpolation.
#include "zgui/coord_converter.h"
#include "zgui/elements/gui_sheet.h"
#include "zgui/event_ids.h"
#include "zgui/event_set.h"
#include "zgui/interpolation.h"
#include "zgui/mouse_cursor.h"
#include "zgui/widgets.h"
#include "zgui/window.h"
#include "zgui/window_factory.h"
#include "zgui/window_manager.h"
#include "zgui/xml_serializer.h"

#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

using namespace ZGUI;

namespace {

// Fixture for the window tests. The base supplies d_system, d_renderer and d_log, and the tests
// count on its display starting at 1024 x 768. The helpers go through the real window manager, so
// names, the lock and the dead pool behave as they do for a program.
class WindowTest : public zgui_test::RenderingSystemFixture {
protected:
    WindowManager& wm() { return WindowManager::getSingleton(); }
    // Takes the name first, the reverse of createWindow. The result is null when the name is
    // taken, the type is unknown or the manager is locked, so tests that expect a window use it
    // unchecked.
    Window* make(const char* name, const char* type = "DefaultWindow") { return wm().createWindow(type, name); }
    // A sheet over the whole display, shown.
    Window* makeSheet() {
        // The name is fixed, so a test that calls this again must destroy the earlier sheet first;
        // otherwise the creation returns null and the next line uses it.
        Window* sheet = make("Sheet");
        sheet->setArea(UDim(0, 0), UDim(0, 0), UDim(1, 0), UDim(1, 0));
        d_system->setGUISheet(sheet);
        return sheet;
    }
    // Lists the children from back to front: the last name is the one drawn on top and the first
    // to be offered a hit.
    std::vector<std::string> drawOrder(const Window* parent) {
        std::vector<std::string> names;
        for (Window* w : parent->getDrawList()) names.push_back(w->getName().c_str());
        return names;
    }
};

TEST_F(WindowTest, GeneratedNamesDuplicatesAndUniqueCreation) {
    Window* a = wm().createWindow("DefaultWindow");
    Window* b = wm().createWindow("DefaultWindow");
    ASSERT_TRUE(a && b);
    // The counter starts at 0, so an unnamed window made earlier in the same manager would shift
    // both names.
    EXPECT_EQ(a->getName(), "__zwin_uid_0");
    EXPECT_EQ(b->getName(), "__zwin_uid_1");
    Window* root = make("Root");
    // The name alone decides the clash. Root is a DefaultWindow, and asking for a button under the
    // same name still yields null.
    EXPECT_EQ(make("Root", "ZGUI/PushButton"), nullptr);
    EXPECT_TRUE(d_log->contains("WindowManager::createWindow - A Window object with the name 'Root' already exists"));
    // Here a taken name is no error: the existing window comes back, even though its type differs
    // from the one asked for.
    EXPECT_EQ(wm().createWindowUnique("ZGUI/PushButton", "Root"), root);
    EXPECT_EQ(wm().createWindow("NoSuchType", "X"), nullptr);
    EXPECT_TRUE(d_log->contains("A WindowFactory object, an alias, or mapping for 'NoSuchType' Window objects"));
    // A failed creation must not leave its name registered.
    EXPECT_FALSE(wm().isWindowPresent("X"));
}

TEST_F(WindowTest, EachWindowTakesTwoBuffersAndGivesThemBack) {
    // Creation is measured from a baseline, so buffers made before W don't count.
    const int before = d_renderer->d_buffersCreated;
    Window* w = make("W");
    EXPECT_EQ(d_renderer->d_buffersCreated, before + 2);
    EXPECT_NE(w->getGeometryBuffer(), w->getGeometryBufferAfter());
    wm().destroyWindow(w);
    // Unlike the creation count this one is absolute, so it holds only if no buffer was given back
    // before.
    EXPECT_EQ(d_renderer->d_buffersDestroyed, 0);  // still in the dead pool
    wm().cleanDeadPool();
    EXPECT_EQ(d_renderer->d_buffersDestroyed, 2);
}

TEST_F(WindowTest, AutoWindowsAreNamedSo) {
    // Both windows are plain DefaultWindows made the same way; the marker inside the name is the
    // one difference.
    EXPECT_TRUE(make("Frame__auto_titlebar__")->isAutoWindow());
    EXPECT_FALSE(make("Frame")->isAutoWindow());
}

TEST_F(WindowTest, ChildAreaResolvesAgainstTheParentInnerRect) {
    Window* parent = make("P");
    parent->setArea(UDim(0, 30), UDim(0, 40), UDim(0, 200), UDim(0, 100));
    Window* child = make("C");
    // setArea takes x, y, width and height. Against the 200 pixel wide parent the width is 0.25 *
    // 200 + 20 = 70 and x is 0.5 * 200 - 10 = 90, to which the parent's own left edge of 30 is
    // added for the screen position.
    child->setArea(UDim(0.5f, -10), UDim(0, 5), UDim(0.25f, 20), UDim(0, 10));
    parent->addChildWindow(child);
    EXPECT_FLOAT_EQ(child->getPixelSize().d_width, 70);
    const Rect outer = child->getUnclippedOuterRect();
    EXPECT_FLOAT_EQ(outer.d_left, 30 + 90);
    EXPECT_FLOAT_EQ(outer.d_top, 45);
    // A window-local x of 1 lands one pixel right of the child's left edge: 120 + 1.
    EXPECT_FLOAT_EQ(CoordConverter::windowToScreenX(*child, UDim(0, 1)), 121);

    // The offset is cleared first because alignment adds to it. Centring alone then gives (200 -
    // 70) / 2 = 65 from the parent's left edge.
    child->setXPosition(UDim(0, 0));
    child->setHorizontalAlignment(HA_CENTRE);
    EXPECT_FLOAT_EQ(child->getUnclippedOuterRect().d_left, 30 + 65);

    // The parent growing resizes the child.
    parent->setWidth(UDim(0, 400));
    // 0.25 * 400 + 20 = 120, with no call on the child itself.
    EXPECT_FLOAT_EQ(child->getPixelSize().d_width, 120);
}

TEST_F(WindowTest, HitTestEdges) {
    Window* w = make("W");
    // The window spans 10 to 40 across and 20 to 60 down. Left and top edges belong to it, right
    // and bottom edges don't, so windows placed side by side never both claim a point.
    w->setArea(UDim(0, 10), UDim(0, 20), UDim(0, 30), UDim(0, 40));
    struct Case {
        Vector2 p;
        bool hit;
    } cases[] = {
        {Vector2(10, 20), true}, {Vector2(39.5f, 59.5f), true}, {Vector2(40, 30), false}, {Vector2(20, 60), false},
    };
    for (const Case& c : cases) EXPECT_EQ(w->isHit(c.p), c.hit) << c.p.d_x << "," << c.p.d_y;
    w->disable();
    EXPECT_FALSE(w->isHit(Vector2(10, 20)));
    // The second argument lets a disabled window be hit. The setting made below gives the same
    // result without it.
    EXPECT_TRUE(w->isHit(Vector2(10, 20), true));
    w->setDisableClickable(true);
    EXPECT_TRUE(w->isHit(Vector2(10, 20)));
}

TEST_F(WindowTest, ChildAtPositionPrefersTheFrontmostDeepest) {
    Window* root = make("Root");
    root->setArea(UDim(0, 0), UDim(0, 0), UDim(1, 0), UDim(1, 0));
    Window* back = make("Back");
    Window* front = make("Front");
    Window* inner = make("Inner");
    for (Window* w : {back, front}) w->setArea(UDim(0, 0), UDim(0, 0), UDim(0, 100), UDim(0, 100));
    // Inner covers 10 to 20 both ways, so (15, 15) lies in all three windows and (50, 50) only in
    // the two larger ones.
    inner->setArea(UDim(0, 10), UDim(0, 10), UDim(0, 10), UDim(0, 10));
    root->addChildWindow(back);
    root->addChildWindow(front);
    front->addChildWindow(inner);
    // A normal child joins at the back of its band.
    EXPECT_EQ(drawOrder(root), (std::vector<std::string>{"Front", "Back"}));
    // Front was added last and therefore lies behind Back, whatever the names suggest.
    EXPECT_EQ(root->getChildAtPosition(Vector2(50, 50)), back);
    back->setAlwaysOnTop(true);
    // The order among siblings is settled before any descent: Back covers the point, so Inner,
    // deeper but inside the sibling behind, isn't reached.
    EXPECT_EQ(root->getChildAtPosition(Vector2(15, 15)), back);
    back->hide();
    EXPECT_EQ(root->getChildAtPosition(Vector2(15, 15)), inner);
    // A window that lets the mouse through is passed over, and the hit falls to the parent that
    // holds it.
    inner->setMousePassThroughEnabled(true);
    EXPECT_EQ(root->getChildAtPosition(Vector2(15, 15)), front);
}

TEST_F(WindowTest, ZOrderBands) {
    Window* parent = make("P");
    Window* normal = make("N");
    Window* top = make("T");
    Window* super = make("S");
    top->setAlwaysOnTop(true);
    super->setSuperTop(true);
    // The children are added in the reverse of the expected drawing order, so only the bands can
    // account for the result.
    parent->addChildWindow(super);
    parent->addChildWindow(top);
    parent->addChildWindow(normal);
    EXPECT_EQ(drawOrder(parent), (std::vector<std::string>{"N", "T", "S"}));
    Window* added = make("A");
    parent->addChildWindow(added);
    EXPECT_EQ(drawOrder(parent), (std::vector<std::string>{"A", "N", "T", "S"}));
    // Changing the flag of an attached window moves it at once to the back of its new band, behind
    // T and in front of N.
    added->setAlwaysOnTop(true);
    EXPECT_EQ(drawOrder(parent), (std::vector<std::string>{"N", "A", "T", "S"}));
    EXPECT_TRUE(d_system->d_drawListChanged);
    // Being in the always-on-top band isn't enough: S, in the band above, is the one at the top.
    EXPECT_FALSE(added->isTopOfZOrder());
    EXPECT_TRUE(super->isTopOfZOrder());
    // Adding to the same parent again changes nothing.
    parent->addChildWindow(normal);
    EXPECT_EQ(parent->getChildCount(), 4u);
}

TEST_F(WindowTest, ChildLookupsAndTheirMessages) {
    Window* p = make("P");
    Window* c = make("C");
    Window* g = make("G");
    c->setID(0xAB);
    p->addChildWindow(c);
    c->addChildWindow(g);
    EXPECT_EQ(p->getChild("C"), c);
    EXPECT_EQ(p->getChildRecursive("G"), g);
    // getChild looks at direct children only. G is a grandchild, so this yields null and a
    // message, while the recursive lookup finds it.
    EXPECT_EQ(p->getChild("G"), nullptr);
    EXPECT_TRUE(d_log->contains("Window::getChild - The Window object named 'G' is not attached to Window 'P'."));
    EXPECT_EQ(p->getChild(0x1Fu), nullptr);
    // The ID is reported in upper-case hexadecimal without a prefix: 0x1F reads '1F'.
    EXPECT_TRUE(d_log->contains("Window::getChild: A Window with ID: '1F' is not attached to Window 'P'."));
    EXPECT_TRUE(g->isAncestor("P"));
    EXPECT_TRUE(p->isChildRecursive(0xAB));
    // Removing a name that isn't attached leaves the children as they were.
    p->removeChildWindow("missing");
    EXPECT_EQ(p->getChildCount(), 1u);
    // A window can't become its own child. The call is ignored, so P stays without a parent and is
    // still the root found from G.
    p->addChildWindow(p);
    EXPECT_EQ(g->getRootWindow(), p);
}

TEST_F(WindowTest, StateInheritance) {
    Window* p = make("P");
    Window* c = make("C");
    p->addChildWindow(c);
    int enabledEvents = 0;
    c->subscribeEvent(EventEnabled, SubscriberSlot::fromFunctor([&](const EventArgs&) {
        ++enabledEvents;
        return true;
    }));
    p->disable();
    EXPECT_TRUE(c->isDisabled());
    // With true the question is about the window's own flag, leaving out what it inherits;
    // isVisible follows the same rule below.
    EXPECT_FALSE(c->isDisabled(true));
    c->disable();
    c->enable();
    // C's own flag went off and on again, but its effective state never became enabled, so no
    // event is due.
    EXPECT_EQ(enabledEvents, 0);  // the parent still disables it
    // Cut off from the parent's state, C falls back on its own flag, which the enable() above left
    // on.
    c->setInheritsDisable(false);
    EXPECT_FALSE(c->isDisabled());
    p->hide();
    EXPECT_FALSE(c->isVisible());
    EXPECT_TRUE(c->isVisible(true));
    // Alpha is clamped to the range 0 to 1 when it is set, so 1.5 is stored as 1 and -1 as 0.
    c->setAlpha(1.5f);
    EXPECT_FLOAT_EQ(c->getAlpha(), 1.0f);
    c->setAlpha(-1);
    EXPECT_FLOAT_EQ(c->getAlpha(), 0.0f);
    p->setAlpha(0.5f);
    c->setAlpha(0.5f);
    // The effective value is the product along the parent chain: 0.5 * 0.5.
    EXPECT_FLOAT_EQ(c->getEffectiveAlpha(), 0.25f);
}

TEST_F(WindowTest, FactoriesAndAliases) {
    WindowFactoryManager& wfm = WindowFactoryManager::getSingleton();
    // The two names resolve to one factory object, and that factory reports the target's type name
    // rather than the alias.
    EXPECT_EQ(wfm.getFactory("DefaultGUISheet"), wfm.getFactory("DefaultWindow"));
    EXPECT_EQ(wfm.getFactory("DefaultGUISheet")->getTypeName(), "DefaultWindow");
    // An exact count of the registered factories, so adding or dropping a widget type means
    // changing it here.
    EXPECT_EQ(wfm.getFactories().size(), 30u);
    wfm.addWindowTypeAlias("Button", "ZGUI/PushButton");
    // Targets of one alias stack up and the latest wins. Removing it uncovers the earlier one, and
    // with none left the name resolves to itself.
    wfm.addWindowTypeAlias("Button", "ZGUI/Checkbox");
    EXPECT_EQ(wfm.getDereferencedAliasType("Button"), "ZGUI/Checkbox");
    wfm.removeWindowTypeAlias("Button", "ZGUI/Checkbox");
    EXPECT_EQ(wfm.getDereferencedAliasType("Button"), "ZGUI/PushButton");
    wfm.removeWindowTypeAlias("Button", "ZGUI/PushButton");
    EXPECT_EQ(wfm.getDereferencedAliasType("Button"), "Button");
    // Cycles are refused.
    wfm.addWindowTypeAlias("A1", "A2");
    wfm.addWindowTypeAlias("A2", "A1");
    // A2 to A1 would close the loop that A1 to A2 opened, so only the first link stands and A2
    // ends the chain.
    EXPECT_EQ(wfm.getDereferencedAliasType("A2"), "A2");
    EXPECT_EQ(wfm.getDereferencedAliasType("A1"), "A2");
    // A mapping built on an alias.
    wfm.addWindowTypeAlias("Sheet", "DefaultWindow");
    // The base type named here is itself an alias, so the lookup takes two steps: Theme/Panel to
    // Sheet, then Sheet to DefaultWindow.
    wfm.addThemeWindowMapping("Theme/Panel", "Sheet", "Look", "Renderer");
    EXPECT_EQ(wfm.getFactory("Theme/Panel"), wfm.getFactory("DefaultWindow"));
    Window* panel = wm().createWindow("Theme/Panel", "Panel");
    ASSERT_NE(panel, nullptr);
    // The window remembers the type it was asked for, while its class type names what was really
    // built.
    EXPECT_EQ(panel->getType(), "Theme/Panel");
    EXPECT_EQ(panel->getClassType(), "DefaultWindow");
    EXPECT_EQ(wfm.getThemeMappingForType("Nope"), nullptr);
}

// The frame's fields of a window share one cache line only if the window starts one.
TEST_F(WindowTest, EveryWindowTypeStartsACacheLineAndIsFreedWhole) {
    std::vector<Window*> made;
    for (const auto& entry : WindowFactoryManager::getSingleton().getFactories()) {
        const String type = entry.second->getTypeName();
        // Several of each type, because a single allocation could land on the boundary by chance.
        for (int i = 0; i < 3; ++i) {
            Window* w = wm().createWindow(type);
            ASSERT_NE(w, nullptr) << type.c_str();
            EXPECT_EQ(reinterpret_cast<uintptr_t>(w) % alignof(Window), 0u) << type.c_str();
            made.push_back(w);
        }
    }
    for (Window* w : made) wm().destroyWindow(w);
    // The windows destroyed above wait in the pool until this call, which is where their memory is
    // given back.
    wm().cleanDeadPool();
    EXPECT_TRUE(wm().isDeadPoolEmpty());
}

TEST_F(WindowTest, DuplicateTemplateFactoryKeepsTheFirst) {
    WindowFactoryManager& wfm = WindowFactoryManager::getSingleton();
    WindowFactory* first = wfm.getFactory("ZGUI/Tree");
    // Registers a second factory for a type name that is taken. The first must stay, since callers
    // may hold a pointer to it, and the refusal is logged once.
    WindowFactoryManager::addFactory<Tree>();
    EXPECT_EQ(wfm.getFactory("ZGUI/Tree"), first);
    EXPECT_EQ(d_log->count("A WindowFactory for type 'ZGUI/Tree' is already registered."), 1u);
}

TEST_F(WindowTest, DestroyGoesThroughTheDeadPool) {
    Window* p = make("P");
    Window* kept = make("Kept");
    Window* gone = make("Gone");
    // Opts out of going down with its parent: Kept is only detached, while Gone follows P.
    kept->setDestroyedByParent(false);
    p->addChildWindow(kept);
    p->addChildWindow(gone);
    d_system->setGUISheet(p);
    wm().destroyWindow("P");
    // The names are free at once, although the objects live on in the pool until it is cleaned.
    EXPECT_FALSE(wm().isWindowPresent("P"));
    EXPECT_FALSE(wm().isWindowPresent("Gone"));
    EXPECT_TRUE(wm().isWindowPresent("Kept"));
    EXPECT_EQ(kept->getParent(), nullptr);
    EXPECT_FALSE(wm().isDeadPoolEmpty());
    // The system lets go of the sheet on destruction, before the pool is cleaned; otherwise it
    // would be left holding a freed window.
    EXPECT_EQ(d_system->getGUISheet(), nullptr);
    wm().cleanDeadPool();
    EXPECT_TRUE(wm().isDeadPoolEmpty());
    wm().destroyWindow("NotThere");
    EXPECT_TRUE(wm().isDeadPoolEmpty());
}

TEST_F(WindowTest, LockedManagerCreatesNothing) {
    // Locks nest: two locks need two unlocks, so the first unlock below still leaves creation
    // refused.
    wm().lock();
    wm().lock();
    EXPECT_EQ(make("A"), nullptr);
    wm().unlock();
    EXPECT_EQ(make("A"), nullptr);
    wm().unlock();
    // One unlock more than there were locks. It must not upset the count, as the next creation has
    // to succeed.
    wm().unlock();
    EXPECT_NE(make("A"), nullptr);
    EXPECT_TRUE(d_log->contains("WindowManager::createWindow - WindowManager is in the locked state."));
}

TEST_F(WindowTest, RenameAndCopy) {
    Window* p = make("P");
    p->addChildWindow(make("PB"));
    p->addChildWindow(make("PC"));
    make("Taken");
    // A refused rename leaves the window registered under its old name.
    EXPECT_FALSE(wm().renameWindow("P", "Taken"));
    EXPECT_TRUE(wm().isWindowPresent("P"));
    EXPECT_TRUE(d_log->contains("Window::rename - Failed to rename Window: P as: Taken."));

    // The second argument is put in front of each copied name: P becomes PP and PB becomes PPB.
    // The children keep their order.
    Window* copy = wm().copyWindowWithChild(p, "P");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getName(), "PP");
    ASSERT_EQ(copy->getChildCount(), 2u);
    EXPECT_EQ(copy->getChildAtIdx(0)->getName(), "PPB");
    EXPECT_EQ(copy->getChildAtIdx(1)->getName(), "PPC");

    Window* frame = make("F");
    // The child's name starts with its parent's, so renaming F to G must carry it along as
    // G__auto_close__, or lookups built from the new name would miss it.
    frame->addChildWindow(make("F__auto_close__"));
    EXPECT_TRUE(wm().renameWindow(frame, "G"));
    EXPECT_TRUE(wm().isWindowPresent("G__auto_close__"));
    EXPECT_FALSE(wm().isWindowPresent("F"));
}

TEST_F(WindowTest, ScaleIsInheritedOnceMarkedStale) {
    Window* p = make("P");
    Window* c = make("C");
    p->addChildWindow(c);
    // Read before the parent changes, so that a value kept from this read would show up below as 1
    // instead of 2.
    EXPECT_FLOAT_EQ(c->getEffectiveScale(), 1.0f);
    p->setScale(2.0f);
    EXPECT_FLOAT_EQ(c->getEffectiveScale(), 2.0f);
}

TEST_F(WindowTest, MouseCursorStaysOnTheDisplay) {
    MouseCursor& cursor = MouseCursor::getSingleton();
    // The pointer starts in the middle of the display.
    EXPECT_EQ(cursor.getPosition(), Vector2(512, 384));
    cursor.setPosition(Vector2(1024, -5));
    // Positions are held to the last pixel, width - 1 and height - 1: 1024 becomes 1023, and -5
    // becomes 0.
    EXPECT_EQ(cursor.getPosition(), Vector2(1023, 0));
    Rect huge(-100, -100, 5000, 5000);
    cursor.setConstraintArea(&huge);
    // An area larger than the display is cut down to it, and it follows the display when that
    // shrinks below.
    EXPECT_EQ(cursor.getConstraintArea(), Rect(0, 0, 1024, 768));
    // A shrinking display brings a pointer left beyond it back inside; a growing one keeps it.
    cursor.setPosition(Vector2(1000, 700));
    d_system->notifyDisplaySizeChanged(Size(800, 600));
    EXPECT_EQ(cursor.getPosition(), Vector2(799, 599));
    EXPECT_EQ(cursor.getConstraintArea(), Rect(0, 0, 800, 600));
    d_system->notifyDisplaySizeChanged(Size(1024, 768));
    EXPECT_EQ(cursor.getPosition(), Vector2(799, 599));
}

// A display-size change tells every window, whether or not its own area moved: the handlers run
// and the events fire; a window that kept its area still takes the clip its parent now gives.
TEST_F(WindowTest, ADisplaySizeChangeTellsEveryWindowAndEachTakesItsNewClip) {
    Window* sheet = makeSheet();
    Window* fixed = make("Fixed");
    // Its right edge is at 700 + 200 = 900: inside a 1024 wide display, but 100 pixels past the
    // edge of an 800 wide one.
    fixed->setArea(UDim(0, 700), UDim(0, 20), UDim(0, 200), UDim(0, 50));
    sheet->addChildWindow(fixed);
    Window* inFixed = make("InFixed");
    inFixed->setArea(UDim(0, 10), UDim(0, 10), UDim(0.5f, 0), UDim(0, 20));
    fixed->addChildWindow(inFixed);
    Window* half = make("Half");
    half->setArea(UDim(0, 0), UDim(0, 100), UDim(0.5f, 0), UDim(0, 40));
    sheet->addChildWindow(half);
    Window* inHalf = make("InHalf");
    inHalf->setArea(UDim(0.5f, 0), UDim(0, 0), UDim(0.5f, 0), UDim(1, 0));
    half->addChildWindow(inHalf);
    // Drawn before subscribing, so that the first layout is settled and only the display change is
    // recorded.
    d_system->renderGUI();

    std::vector<std::string> calls;
    for (Window* w : {fixed, inFixed, half, inHalf}) {
        for (const auto& ev : {std::make_pair(EventSized, "sized"), std::make_pair(EventMoved, "moved")}) {
            const std::string tag = std::string(w->getName().c_str()) + " " + ev.second;
            // The tag is copied into the handler because it dies with the loop body; calls is held
            // by reference, as it is read back afterwards.
            w->subscribeEvent(ev.first, SubscriberSlot::fromFunctor([&calls, tag](const EventArgs&) {
                calls.push_back(tag);
                return true;
            }));
        }
    }
    d_system->notifyDisplaySizeChanged(Size(800, 600));
    d_system->renderGUI();
    // A child's events fall between its parent's move and size events, since the parent lays out
    // its children before its own size event fires. Siblings follow the order they were added in,
    // not the drawing order.
    EXPECT_EQ(calls, (std::vector<std::string>{"Fixed moved", "InFixed moved", "InFixed sized", "Fixed sized",
                                               "Half moved", "InHalf moved", "InHalf sized", "Half sized"}));
    EXPECT_EQ(fixed->getUnclippedOuterRect(), Rect(700, 20, 900, 70));
    EXPECT_EQ(inFixed->getUnclippedOuterRect(), Rect(710, 30, 810, 50));
    // Half is 0.5 * 800 = 400 wide, and InHalf starts at half of that, at 200.
    EXPECT_EQ(half->getUnclippedOuterRect(), Rect(0, 100, 400, 140));
    EXPECT_EQ(inHalf->getUnclippedOuterRect(), Rect(200, 100, 400, 140));
    // The display now cuts the fixed window, and through it its child.
    EXPECT_EQ(fixed->getGeometryBuffer()->getClippingRegion(), Rect(0, 0, 800, 600));
    // A window is clipped by what its parent shows: Fixed spans 700 to 900, the display ends at
    // 800, so the child gets 700 to 800.
    EXPECT_EQ(inFixed->getGeometryBuffer()->getClippingRegion(), Rect(700, 20, 800, 70));
    EXPECT_EQ(fixed->getOuterRectClipper(), Rect(700, 20, 800, 70));
    EXPECT_EQ(inHalf->getGeometryBuffer()->getClippingRegion(), Rect(0, 100, 400, 140));

    d_system->notifyDisplaySizeChanged(Size(1024, 768));
    d_system->renderGUI();
    // On the wider display Fixed fits again, and its child's clip has to grow back to the full 700
    // to 900.
    EXPECT_EQ(inFixed->getGeometryBuffer()->getClippingRegion(), Rect(700, 20, 900, 70));
    EXPECT_EQ(inHalf->getUnclippedOuterRect(), Rect(256, 100, 512, 140));

    // Scaled about the sheet's middle, a window that kept its area is still drawn elsewhere.
    sheet->setScalePivot(UVector2(UDim(0.5f, 0), UDim(0.5f, 0)));
    sheet->setScale(0.5f);
    d_system->renderGUI();
    // Kept by value, since the buffer's translation changes with the next layout.
    const Vector3 before = fixed->getGeometryBuffer()->getDrawTranslation();
    d_system->notifyDisplaySizeChanged(Size(800, 600));
    d_system->renderGUI();
    EXPECT_EQ(fixed->getUnclippedOuterRect(), Rect(700, 20, 900, 70));
    // Scaling draws a point at pivot + scale * (x - pivot). The pivot is the sheet's middle, so it
    // moves from 512 to 400 and Fixed is drawn at 550 instead of 606, though its own rectangle is
    // the same.
    EXPECT_FLOAT_EQ(before.d_x, 512 + 0.5f * (700 - 512));
    EXPECT_FLOAT_EQ(fixed->getGeometryBuffer()->getDrawTranslation().d_x, 400 + 0.5f * (700 - 400));
}

// Window classes that each take over one of the handlers a parent's size change runs, made
// through the toolkit's factory as every window is.
std::vector<std::string>& layoutHookCalls() {
    // One list shared by the hook classes below. The factory constructs the windows, so a test has
    // no chance to hand them a list of its own; it must clear this one before each measurement.
    static std::vector<std::string> calls;
    return calls;
}
// Notes the call and then passes it on to Window, so the toolkit's work and the events still
// happen. The inherited constructors let the template factory build it, and the type name is the
// one it is registered and created under.
struct ZnvMovedHookWindow : Window {
    static constexpr const char* WidgetTypeName = "Test/MovedHook";
    using Window::Window;
    void onMoved(WindowEventArgs& e) override {
        layoutHookCalls().push_back("moved");
        Window::onMoved(e);
    }
};
struct ZnvSizedHookWindow : Window {
    static constexpr const char* WidgetTypeName = "Test/SizedHook";
    using Window::Window;
    void onSized(WindowEventArgs& e) override {
        layoutHookCalls().push_back("sized");
        Window::onSized(e);
    }
};
struct ZnvParentSizedHookWindow : Window {
    static constexpr const char* WidgetTypeName = "Test/ParentSizedHook";
    using Window::Window;
    void onParentSized(WindowEventArgs& e) override {
        layoutHookCalls().push_back("parent sized");
        Window::onParentSized(e);
    }
};
// The handler it takes over is protected in Window, so the check further down must see the
// override without being able to name it from outside.
struct ZnvClipHookWindow : Window {
    static constexpr const char* WidgetTypeName = "Test/ClipHook";
    using Window::Window;

protected:
    void updateGeometryClipping() override {
        layoutHookCalls().push_back("clip");
        Window::updateGeometryClipping();
    }
};
// Settled at compile time, class by class. A wrong true would let the toolkit run its own handler
// in place and leave the class's override uncalled; hence one refusal is checked for each hook.
static_assert(Window::KeepsOwnLayoutHandlers<Window>::value, "the toolkit's own");
static_assert(Window::KeepsOwnLayoutHandlers<GUISheet>::value, "overrides only input handlers");
static_assert(!Window::KeepsOwnLayoutHandlers<ZnvMovedHookWindow>::value, "its own move handler");
static_assert(!Window::KeepsOwnLayoutHandlers<ZnvSizedHookWindow>::value, "its own size handler");
static_assert(!Window::KeepsOwnLayoutHandlers<ZnvParentSizedHookWindow>::value, "its own parent-size handler");
static_assert(!Window::KeepsOwnLayoutHandlers<ZnvClipHookWindow>::value, "its own clip, not reachable from here");

// The toolkit runs its own layout handlers in place for the windows that keep them: a window
// whose class takes one over still has its own run by a display-size change, each time, beside a
// window of the toolkit's own handlers that still hears its events and takes its new clip.
TEST_F(WindowTest, ADisplaySizeChangeRunsTheHandlersAWindowClassTookOver) {
    struct Case {
        WindowFactory* factory;
        const char* type;
        std::vector<std::string> heard;
    };
    // The factories live on this function's stack while the manager holds their addresses, so they
    // must outlast the windows they make and be removed before the function returns.
    TplWindowFactory<ZnvMovedHookWindow> moved;
    TplWindowFactory<ZnvSizedHookWindow> sized;
    TplWindowFactory<ZnvParentSizedHookWindow> parentSized;
    TplWindowFactory<ZnvClipHookWindow> clip;
    const std::vector<Case> cases = {
        {&moved, ZnvMovedHookWindow::WidgetTypeName, {"moved"}},
        {&sized, ZnvSizedHookWindow::WidgetTypeName, {"sized"}},
        {&parentSized, ZnvParentSizedHookWindow::WidgetTypeName, {"parent sized"}},
        {&clip, ZnvClipHookWindow::WidgetTypeName, {"clip"}},
    };
    WindowFactoryManager& factories = WindowFactoryManager::getSingleton();
    for (const Case& c : cases) factories.addFactory(c.factory);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Each round starts from the same size, because the round before ends at 640 x 480.
        d_system->notifyDisplaySizeChanged(Size(800, 600));
        Window* sheet = makeSheet();
        // Pixels at a pixel offset: the parent's new size leaves its rects as they are.
        Window* hooked = make("Hooked", c.type);
        ASSERT_NE(hooked, nullptr);
        hooked->setArea(UDim(0, 10), UDim(0, 20), UDim(0, 100), UDim(0, 50));
        sheet->addChildWindow(hooked);
        // The neighbour keeps the toolkit's own handlers, so both ways of laying out a child are
        // met under one parent.
        Window* plain = make("Plain");
        plain->setArea(UDim(0, 10), UDim(0, 100), UDim(0, 100), UDim(0, 50));
        sheet->addChildWindow(plain);
        std::vector<std::string> plainHeard;
        for (const auto& ev : {std::make_pair(EventMoved, "moved"), std::make_pair(EventSized, "sized")}) {
            const std::string tag = ev.second;
            plain->subscribeEvent(ev.first, SubscriberSlot::fromFunctor([&plainHeard, tag](const EventArgs&) {
                plainHeard.push_back(tag);
                return true;
            }));
        }
        d_system->renderGUI();
        // One growth and one shrink: 800 x 600 to 1024 x 768, then to 640 x 480.
        for (const Size& display : {Size(1024, 768), Size(640, 480)}) {
            // Setting up the windows and the first draw run the hooks too, so both lists are
            // emptied just before the change.
            layoutHookCalls().clear();
            plainHeard.clear();
            d_system->notifyDisplaySizeChanged(display);
            d_system->renderGUI();
            // Compares the whole list, so a hook run twice by the change and its draw fails as
            // surely as one not run.
            EXPECT_EQ(layoutHookCalls(), c.heard);
            EXPECT_EQ(plainHeard, (std::vector<std::string>{"moved", "sized"}));
            EXPECT_EQ(hooked->getUnclippedOuterRect(), Rect(10, 20, 110, 70));
            const Rect shown(0, 0, display.d_width, display.d_height);
            // The sheet covers the display, so the clip its children get is the new display
            // rectangle.
            EXPECT_EQ(hooked->getGeometryBuffer()->getClippingRegion(), shown);
            EXPECT_EQ(plain->getGeometryBuffer()->getClippingRegion(), shown);
            EXPECT_EQ(plain->getGeometryBufferAfter()->getClippingRegion(), shown);
        }
        // The next round uses the same window names, so these must be gone by then; cleaning the
        // pool here also frees the windows while their factories still exist.
        d_system->setGUISheet(nullptr);
        wm().destroyWindow(sheet);
        wm().cleanDeadPool();
    }
    // Must come before the local factories go out of scope, or the manager would keep pointers to
    // dead objects.
    for (const Case& c : cases) factories.removeFactory(c.type);
}

// A display-size change lays a window out by the area and alignment it has now, whatever it had
// at the last layout: each case makes a window on an 800 x 600 display, draws, changes its terms,
// draws, and takes the display to 1024 x 768.
TEST_F(WindowTest, ADisplaySizeChangeLaysAWindowOutByItsTermsOfNow) {
    struct Case {
        const char* what;
        // Given as edges (left, top, right, bottom), unlike the four-argument setArea, which takes
        // a size.
        URect area;
        // A plain function pointer, so the lambdas in the table can't capture anything.
        void (*change)(Window&);
        // Puts the window into a 300 pixel wide right-aligned parent. That parent's left edge goes
        // from 500 to 1024 - 300 = 724, so a window at 10 inside it ends up at 734.
        bool inRightAlignedParent;
        Rect outer;
        // The events depend on the area as well: in these cases a top-left aligned window at the
        // corner hears no move, and one whose right and bottom edges are at 0 hears no size.
        std::vector<std::string> heard;
    };
    const URect pixels(UDim(0, 10), UDim(0, 20), UDim(0, 110), UDim(0, 70));
    const std::vector<std::string> both{"moved", "sized"};
    // The expected rectangles follow from 1024 x 768. Right-aligned, 100 wide at offset 10: 1024 -
    // 100 + 10 = 934. Centred vertically, 50 high at offset 20: (768 - 50) / 2 + 20 = 379. Centred
    // at 800 wide: (1024 - 800) / 2 = 112. Bottom-aligned, 50 high: 768 - 50 = 718. Half the width
    // from 10: 10 + 512 = 522.
    const std::vector<Case> cases = {
        {"pixels, then right-aligned", pixels, [](Window& w) { w.setHorizontalAlignment(HA_RIGHT); }, false,
         Rect(934, 20, 1034, 70), both},
        {"pixels, then centred", pixels, [](Window& w) { w.setVerticalAlignment(VA_CENTRE); }, false,
         Rect(10, 379, 110, 429), both},
        {"as wide as the display, then centred", URect(UDim(0, 0), UDim(0, 20), UDim(0, 800), UDim(0, 70)),
         [](Window& w) { w.setHorizontalAlignment(HA_CENTRE); }, false, Rect(112, 20, 912, 70), both},
        {"at the corner, then bottom-aligned", URect(UDim(0, 0), UDim(0, 0), UDim(0, 100), UDim(0, 50)),
         [](Window& w) { w.setVerticalAlignment(VA_BOTTOM); }, false, Rect(0, 718, 100, 768), both},
        {"bottom-aligned, then at the top again", pixels,
         [](Window& w) {
             // The alignment goes there and back within one change, so the window ends on the
             // terms it was first laid out by.
             w.setVerticalAlignment(VA_BOTTOM);
             w.setVerticalAlignment(VA_TOP);
         },
         false, Rect(10, 20, 110, 70), both},
        {"pixels, then half the width", pixels, [](Window& w) { w.setWidth(UDim(0.5f, 0)); }, false,
         Rect(10, 20, 522, 70), both},
        {"a share of the width, then pixels", URect(UDim(0.5f, 0), UDim(0, 20), UDim(0.5f, 100), UDim(0, 70)),
         [](Window& w) { w.setXPosition(UDim(0, 30)); }, false, Rect(30, 20, 130, 70), both},
        {"at the corner, sized only", URect(UDim(0, 0), UDim(0, 0), UDim(0, 100), UDim(0, 50)), [](Window&) {},
         false, Rect(0, 0, 100, 50), {"sized"}},
        {"no area, neither moved nor sized", URect(), [](Window&) {}, false, Rect(0, 0, 0, 0), {}},
        {"its far corner at the origin, moved only", URect(UDim(0, 10), UDim(0, 20), UDim(0, 0), UDim(0, 0)),
         [](Window&) {}, false, Rect(10, 20, 0, 0), {"moved"}},
        {"no area, then a size", URect(),
         [](Window& w) { w.setSize(UVector2(UDim(0, 40), UDim(0, 30))); }, false, Rect(0, 0, 40, 30), {"sized"}},
        {"pixels in a parent the change moves", pixels, [](Window&) {}, true, Rect(734, 20, 834, 70), both},
        {"pixels in a parent the change moves, outside its client area", pixels,
         [](Window& w) { w.setNonClientWindow(true); }, true, Rect(734, 20, 834, 70), both},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d_system->notifyDisplaySizeChanged(Size(800, 600));
        Window* sheet = makeSheet();
        Window* parent = sheet;
        if (c.inRightAlignedParent) {
            parent = make("Parent");
            parent->setArea(UDim(0, 0), UDim(0, 0), UDim(0, 300), UDim(0, 200));
            parent->setHorizontalAlignment(HA_RIGHT);
            sheet->addChildWindow(parent);
        }
        Window* w = make("Probe");
        w->setArea(c.area);
        parent->addChildWindow(w);
        // This draw lays the window out by its old terms, so anything remembered from it is out of
        // date once the change below is made.
        d_system->renderGUI();
        c.change(*w);
        // Settles the change itself, so that the events recorded later come from the display
        // alone.
        d_system->renderGUI();
        // Its rects read, as its own layout or a hit test reads them.
        w->getUnclippedInnerRect();
        std::vector<std::string> heard;
        for (const auto& ev : {std::make_pair(EventMoved, "moved"), std::make_pair(EventSized, "sized")}) {
            const std::string tag = ev.second;
            w->subscribeEvent(ev.first, SubscriberSlot::fromFunctor([&heard, tag](const EventArgs&) {
                heard.push_back(tag);
                return true;
            }));
        }
        d_system->notifyDisplaySizeChanged(Size(1024, 768));
        d_system->renderGUI();
        EXPECT_EQ(w->getUnclippedOuterRect(), c.outer);
        EXPECT_EQ(heard, c.heard);
        d_system->setGUISheet(nullptr);
        wm().destroyWindow(sheet);
        wm().cleanDeadPool();
    }
}

// A window nobody subscribed to still reaches the global set's subscribers.
TEST_F(WindowTest, TheGlobalSetSeesTheLayoutEventsOfAWindowWithoutSubscribers) {
    Window* sheet = makeSheet();
    Window* fixed = make("Fixed");
    fixed->setArea(UDim(0, 10), UDim(0, 20), UDim(0, 30), UDim(0, 40));
    sheet->addChildWindow(fixed);
    std::vector<std::string> seen;
    std::vector<Event::Connection> connections;
    for (const auto& ev : {std::make_pair(EventSized, " sized"), std::make_pair(EventMoved, " moved")}) {
        const std::string what = ev.second;
        // Subscribes on the set shared by all windows; the windows themselves get no subscriber
        // here, which is the case under test.
        connections.push_back(GlobalEventSet::getSingleton().subscribeEvent(
            ev.first, SubscriberSlot::fromFunctor([&seen, what](const EventArgs& e) {
                // The cast holds because only the sized and moved events are subscribed, and both
                // carry window arguments.
                seen.push_back(static_cast<const WindowEventArgs&>(e).window->getName().c_str() + what);
                return true;
            })));
    }
    d_system->notifyDisplaySizeChanged(Size(800, 600));
    // The sheet sits at the corner and hears no move. Its size event comes last, after its child
    // has been laid out.
    EXPECT_EQ(seen, (std::vector<std::string>{"Fixed moved", "Fixed sized", "Sheet sized"}));
    // The handlers refer to the local list and the global set lives on after this body, so they
    // must be disconnected before it ends.
    for (Event::Connection& c : connections) c->disconnect();
}

TEST(Interpolation, QuadraticMotionEasesInAndOut) {
    InterpolationState state;
    state.d_distance = 100;
    state.d_duration = 1;
    state.d_deltaTime = 0.25;
    // 400 is 4 * distance / duration squared, the rate that covers half of the way in half of the
    // time and then brakes to rest exactly at the end.
    state.d_acceleration = 400;
    state.d_decelerate = true;
    // The first quarter covers 0.5 * 400 * 0.25 * 0.25 = 12.5 and the second brings the total to
    // 50, a step of 37.5. Braking mirrors the two.
    const double steps[] = {12.5, 37.5, 37.5, 12.5};
    for (int i = 0; i < 4; ++i) {
        InterpolationState out;
        QuadraticInterpolation::instance().Output(&state, &out);
        EXPECT_DOUBLE_EQ(out.d_step, steps[i]) << i;
        EXPECT_EQ(out.d_finished, i == 3) << i;
        // Each output is the next input: elapsed time, velocity and total carry over through the
        // state, not through the interpolator.
        state = out;
    }
    EXPECT_DOUBLE_EQ(state.d_total, 100);
    EXPECT_DOUBLE_EQ(state.d_velocity, 0);
    // A last step longer than what remains is shortened.
    InterpolationState s2;
    s2.d_duration = 1;
    s2.d_elapsed = 0.9;
    s2.d_velocity = 10;
    s2.d_deltaTime = 0.5;
    InterpolationState out;
    QuadraticInterpolation::instance().Output(&s2, &out);
    // Only 0.1 of the duration is left, so the step is 10 * 0.1 = 1 and not 10 * 0.5 = 5. The
    // tolerance is there because 1 - 0.9 isn't exact in binary.
    EXPECT_NEAR(out.d_step, 1.0, 1e-9);
    EXPECT_TRUE(out.d_finished);
}

// A system with no renderer, for code that has to work without geometry buffers.
class HeadlessSystem : public zgui_test::SystemFixture {};

TEST_F(HeadlessSystem, WindowsWithoutARendererHaveNoBuffers) {
    Window* w = WindowManager::getSingleton().createWindow("DefaultGUISheet", "Sheet");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getGeometryBuffer(), nullptr);
    // Area, rotation and scale would normally reach the buffer. With none there, these calls must
    // simply get through.
    w->setArea(UDim(0, 0), UDim(0, 0), UDim(1, 0), UDim(1, 0));
    w->setRotation(Vector3(0, 0, 1));
    w->setScale(2);
    // No interpolation method stands behind 3, so the call ends in a log message and the null
    // states aren't used.
    InterpolationManager::getSingleton().interpolate(3, nullptr, nullptr);
    EXPECT_TRUE(d_log->contains("No defined Method. Method type is 3."));
}

}  // namespace

namespace {

// A property with no storage of its own: the value lives in the window's user strings, so one
// object can serve several windows. The casts are valid only while the receiver is a Window.
class Caption : public ZGUI::Property {
public:
    Caption() : Property("Caption", "The caption.", "string", "", true) {}
    ZGUI::String get(const ZGUI::PropertyReceiver* r) const override {
        return static_cast<const ZGUI::Window*>(r)->getUserString("caption");
    }
    void set(ZGUI::PropertyReceiver* r, const ZGUI::String& v) override {
        static_cast<ZGUI::Window*>(r)->setUserString("caption", v);
    }
};

class WindowXmlTest : public zgui_test::RenderingSystemFixture {};

TEST_F(WindowXmlTest, LayoutWritingSkipsGeneratedNamesAndEmptyAutoWindows) {
    using namespace ZGUI;
    WindowManager& wm = WindowManager::getSingleton();
    // Its name is generated, so the written layout leaves the Name attribute out.
    Window* root = wm.createWindow("DefaultWindow");
    Window* button = wm.createWindow("ZGUI/PushButton", "OK");
    // Both auto windows carry the button's name as a prefix. The layout writes only the rest, such
    // as __auto_loud__, as the suffix.
    Window* quiet = wm.createWindow("DefaultWindow", "OK__auto_quiet__");
    Window* loud = wm.createWindow("DefaultWindow", "OK__auto_loud__");
    // A GUI sheet covers its parent; back at the default size, the sheets write no size.
    for (Window* w : {root, quiet, loud}) w->setSize(UVector2(UDim(0, 0), UDim(0, 0)));
    // The window refers to this local object, so it has to be removed from the window before the
    // test ends.
    Caption caption;
    loud->addProperty(&caption);
    loud->setProperty("Caption", "a&b");
    root->addChildWindow(button);
    button->addChildWindow(quiet);
    button->addChildWindow(loud);
    std::ostringstream out;
    {
        // The serializer goes out of scope before the text is read, so whatever it writes on
        // closing is included. The 4 is the indent of each level.
        XMLSerializer xml(out, 4);
        root->writeXMLToStream(xml);
    }
    // The quiet auto window has nothing to say and is left out altogether, the loud one is written
    // for its single property, and the ampersand in the value is escaped.
    EXPECT_EQ(out.str(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n"
              "<Window Type=\"DefaultWindow\" >\n"
              "    <Window Type=\"ZGUI/PushButton\" Name=\"OK\" >\n"
              "        <AutoWindow NameSuffix=\"__auto_loud__\" >\n"
              "            <Property Name=\"Caption\" Value=\"a&amp;b\" />\n"
              "        </AutoWindow>\n"
              "    </Window>\n"
              "</Window>\n");
    // The fixture destroys the window only after this body, when the property object would already
    // be gone.
    loud->removeProperty("Caption");
}

}  // namespace
