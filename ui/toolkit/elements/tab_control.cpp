// Tab buttons and the tab control: tabs added and removed, selection, the scrolling button row
// and the control's three properties.
#include "zgui/elements/tab_control.h"

#include "zgui/event_ids.h"
#include "zgui/font.h"
#include "zgui/input_event.h"
#include "zgui/property_helper.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"

#include <algorithm>
#include <cmath>

namespace ZGUI {

// Pairs each tab button with a content window and shows the content of the selected one. Content
// added to the control is diverted by addChild_impl into the content pane and gets a button in
// d_tabButtonVector, whose order is the order of the row. Clicks lead to selectTab_impl, which
// sets the button states and the visibility of the contents. Scroll buttons, dragging, the wheel
// and selection all move the row by changing d_firstTabOffset and then calling
// performChildWindowLayout, which limits the offset and places the buttons from left to right.
typedef PropertyHelper PH;

namespace {
void logLine(const String& message) {
    if (System* sys = System::getSingletonPtr()) sys->logEvent(message);
}
}  // namespace

// ---- tab button ----------------------------------------------------------------------------------

void TabButton::setTargetWindow(Window* wnd) {
    d_targetWindow = wnd;
    // Copies the text once; later changes arrive through the subscription made in
    // TabControl::addChild_impl. A null window clears the target and leaves the text.
    if (wnd) setText(wnd->getText());
}

void TabButton::onClicked(WindowEventArgs& e) { fireWindowEvent(EventClicked, e); }

void TabButton::onMouseButtonDown(MouseEventArgs& e) {
    if (e.button == MiddleButton) {
        // Capturing the input keeps the moves coming to this button when the pointer leaves it
        // during the drag.
        captureInput();
        ++e.handled;
        d_dragging = true;
        // This first event still carries MiddleButton, by which handleDraggedPane knows to record
        // the grab point before any move.
        fireWindowEvent(EventDragged, e);
    }
    ButtonBase::onMouseButtonDown(e);
}

void TabButton::onMouseMove(MouseEventArgs& e) {
    if (d_dragging) {
        // Passed on during a drag only, so plain hovering does not reach the control's drag
        // handler.
        fireWindowEvent(EventDragged, e);
        ++e.handled;
    }
    ButtonBase::onMouseMove(e);
}

void TabButton::onTouchMove(TouchEventArgs& e) {
    if (d_dragging) {
        fireWindowEvent(EventDragged, e);
        ++e.handled;
    }
    ButtonBase::onTouchMove(e);
}

void TabButton::onMouseWheel(MouseEventArgs& e) {
    // The button does no scrolling itself; the control moves the whole row in handleWheeledPane.
    fireWindowEvent(EventScrolled, e);
    ButtonBase::onMouseWheel(e);
}

void TabButton::onMouseButtonUp(MouseEventArgs& e) {
    if (e.button == MiddleButton) {
        // Ends the drag begun in onMouseButtonDown, so later moves no longer shift the row.
        d_dragging = false;
        releaseInput();
        ++e.handled;
    } else if (e.button == LeftButton && d_pushed) {
        // A release away from the button, or over a window covering it, is no click. d_pushed is
        // tested before the base handler sees the release, so it still tells of the press.
        if (isTopmostAt(cursorPosition())) {
            WindowEventArgs args(this);
            onClicked(args);
        }
        ++e.handled;
    }
    ButtonBase::onMouseButtonUp(e);
}

void TabButton::onTouchDown(TouchEventArgs& e) { ButtonBase::onTouchDown(e); }

void TabButton::onTouchUp(TouchEventArgs& e) {
    if (d_pushed) {
        // Uses the position of the touch itself, where the mouse version asks for the cursor.
        if (isTopmostAt(e.position)) {
            WindowEventArgs args(this);
            onClicked(args);
        }
        ++e.handled;
    }
    ButtonBase::onTouchUp(e);
}

// ---- tab control ---------------------------------------------------------------------------------

const char* const TabControl::ContentPaneNameSuffix = "__auto_TabPane__";
// The content pane's suffix is the beginning of this one and of the two scroll suffixes;
// removeChild_impl relies on that to recognise all four parts with one search.
const char* const TabControl::TabButtonPaneNameSuffix = "__auto_TabPane__Buttons";
const char* const TabControl::ButtonScrollLeftSuffix = "__auto_TabPane__ScrollLeft";
const char* const TabControl::ButtonScrollRightSuffix = "__auto_TabPane__ScrollRight";

// Each write goes through a setter and lays the control out again. For TabPanePosition, text other
// than the two spellings of each side leaves the position unchanged.
ZGUI_ELEMENT_PROPERTY(TabControlProperties, TabHeight, TabControl, "TabHeight",
                      "Property to get/set the height of the tabs.", "udim", "{0.050000,0.000000}", true, false,
                      PH::udimToString(w->getTabHeight()), w->setTabHeight(PH::stringToUDim(v)))
ZGUI_ELEMENT_PROPERTY(TabControlProperties, TabTextPadding, TabControl, "TabTextPadding",
                      "Property to get/set the padding either side of the tab buttons.", "udim",
                      "{0.000000,5.000000}", true, false, PH::udimToString(w->getTabTextPadding()),
                      w->setTabTextPadding(PH::stringToUDim(v)))
ZGUI_ELEMENT_PROPERTY(TabControlProperties, TabPanePosition, TabControl, "TabPanePosition",
                      "Property to get/set the position of the buttons pane.", "string", "top", true, false,
                      String(w->getTabPanePosition() == TabControl::Top ? "Top" : "Bottom"),
                      if (v == String("top") || v == String("Top")) {
                          w->setTabPanePosition(TabControl::Top);
                      } else if (v == String("bottom") || v == String("Bottom")) {
                          w->setTabPanePosition(TabControl::Bottom);
                      })

ClassPropertyTable& TabControl::Initializer() {
    // The table keeps pointers to these statics, which are declared first so that they are
    // destroyed after it.
    static TabControlProperties::TabHeight tabHeight;
    static TabControlProperties::TabTextPadding tabTextPadding;
    static TabControlProperties::TabPanePosition tabPanePosition;
    static ClassPropertyTable table{&tabHeight, &tabTextPadding, &tabPanePosition};
    return table;
}

// With the default padding of 5 pixels on either side, a button is 10 pixels wider than its text.
// The row starts unscrolled.
TabControl::TabControl(const String& type, const String& name)
    : Window(type, name),
      d_tabHeight(0, -1),
      d_tabPadding(0, 5),
      d_firstTabOffset(0),
      d_tabPanePos(Top),
      d_btGrabPos(0) {}

Window* TabControl::findComponent(const char* suffix, bool logMissing) const {
    WindowManager* wm = WindowManager::getSingletonPtr();
    if (!wm) return nullptr;
    const String name = d_name + suffix;
    // With logMissing set, this check is skipped and an absent window is left to getWindow.
    // Callers for which a part is optional pass false and get null.
    if (!logMissing && !wm->isWindowPresent(name)) return nullptr;
    return wm->getWindow(name);
}

Window* TabControl::getTabPane() const { return findComponent(ContentPaneNameSuffix, true); }

Window* TabControl::getTabButtonPane() const { return findComponent(TabButtonPaneNameSuffix, true); }

// Uses the part of the content's name after the last slash: content "Root/Page1" in control "Tabs"
// gives "Tabs__auto_TabPane__Buttons__auto_btnPage1". Contents of one control therefore need
// different last parts, and a content has to keep its name while it is a tab, since removal builds
// the button's name again.
String TabControl::makeButtonName(Window* wnd) const {
    const String& name = wnd->getName();
    const String::size_type slash = name.rfind(String("/"));
    const String tail = slash == String::npos ? name : name.substr(slash + 1);
    return d_name + TabButtonPaneNameSuffix + "__auto_btn" + tail;
}

TabButton* TabControl::createTabButton(const String& name) const {
    // Creating the button is left to the window renderer, so without a TabControlWindowRenderer no
    // tab button can be made.
    const TabControlWindowRenderer* wr = dynamic_cast<const TabControlWindowRenderer*>(d_windowRenderer);
    if (!wr) {
        logLine("TabControl::createTabButton - This function must be implemented by the window renderer module");
        return nullptr;
    }
    Window* made = wr->createTabButton(name);
    // This class test is what makes the static_cast below valid; a window that fails it is
    // destroyed rather than left without an owner.
    if (made && !made->testClassName("TabButton")) {
        // The renderer's configured type is no tab button: it cannot serve as one.
        if (WindowManager* wm = WindowManager::getSingletonPtr()) wm->destroyWindow(made);
        return nullptr;
    }
    return static_cast<TabButton*>(made);
}

void TabControl::addButtonForTabContent(Window* wnd) {
    if (!wnd) return;
    TabButton* tb = createTabButton(makeButtonName(wnd));
    if (!tb) {
        logLine("TabControl::addButtonForTabContent: tb is null. ");
        return;
    }
    tb->setFont(getFont(true));
    // Gives the button its text, which the next layout measures for the width.
    tb->setTargetWindow(wnd);
    // Appending puts the new tab at the right end of the row.
    d_tabButtonVector.push_back(tb);
    if (Window* pane = getTabButtonPane()) pane->addChildWindow(tb);
    tb->subscribeEvent(EventClicked, SubscriberSlot(&TabControl::handleTabButtonClicked, this));
    tb->subscribeEvent(EventDragged, SubscriberSlot(&TabControl::handleDraggedPane, this));
    tb->subscribeEvent(EventScrolled, SubscriberSlot(&TabControl::handleWheeledPane, this));
}

void TabControl::removeButtonForTabContent(Window* wnd) {
    Window* pane = getTabButtonPane();
    if (!pane || !wnd) return;
    // Finds the button by the name it was given on creation, not by its target window.
    Window* tb = pane->getChild(makeButtonName(wnd));
    if (!tb) return;
    // The pointer leaves the vector before the button is destroyed, since layout and selection
    // walk that vector and would otherwise use a dead window.
    auto it = std::find(d_tabButtonVector.begin(), d_tabButtonVector.end(), tb);
    if (it != d_tabButtonVector.end()) d_tabButtonVector.erase(it);
    pane->removeChildWindow(tb);
    if (WindowManager* wm = WindowManager::getSingletonPtr()) wm->destroyWindow(tb);
}

void TabControl::removeTab(const String& name) {
    Window* pane = getTabPane();
    // A name that is not in the content pane is ignored.
    if (pane && pane->isChild(name)) removeTab_impl(pane->getChild(name));
}

void TabControl::removeTab_impl(Window* wnd) {
    if (!wnd) return;
    // Read before the content is detached. The selected tab's content is the visible one, so this
    // tells whether another tab has to take over.
    const bool wasVisible = wnd->isVisible();
    Window* pane = getTabPane();
    // The content is detached but not destroyed; its button, made by this control, is destroyed in
    // the next step.
    if (pane) pane->removeChildWindow(wnd);
    removeButtonForTabContent(wnd);
    // The first content left in the pane is selected. Removing a hidden tab leaves the selection
    // alone.
    if (wasVisible && pane && pane->getChildCount() > 0) selectTab_impl(pane->getChildAtIdx(0));
    performChildWindowLayout();
    invalidate();
}

void TabControl::addChild_impl(Window* wnd, bool atFront) {
    // Names holding "__auto_" belong to the control's own parts, which have to become direct
    // children. The same path serves while the content pane does not exist yet.
    Window* pane = wnd && wnd->getName().find("__auto_") == String::npos ? findComponent(ContentPaneNameSuffix, false)
                                                                           : nullptr;
    if (!pane) {
        Window::addChild_impl(wnd, atFront);
        return;
    }
    addButtonForTabContent(wnd);
    pane->addChildWindow(wnd);
    // A layout names the content after adding it: its button follows the content's text.
    wnd->subscribeEvent(EventTextChanged, SubscriberSlot::fromFunctor([this, wnd](const EventArgs&) {
        // Looks the button up at every change instead of keeping a pointer to it, so after the tab
        // is removed no button matches and no destroyed one is touched.
        for (TabButton* tb : d_tabButtonVector)
            if (tb->getTargetWindow() == wnd) tb->setText(wnd->getText());
        // A new text changes the button's width and so moves the buttons to its right.
        performChildWindowLayout();
        return true;
    }));
    // The button has been added by now, so a size of 1 means the first tab, which is selected at
    // once. Later tabs start hidden until they are chosen.
    if (d_tabButtonVector.size() == 1)
        selectTab_impl(wnd);
    else
        wnd->setVisible(false);
    performChildWindowLayout();
}

void TabControl::removeChild_impl(Window* wnd) {
    if (!wnd) return;
    // Matches the content pane, the button pane, the scroll buttons and the tab buttons, whose
    // names all contain this suffix. They leave as ordinary children.
    if (wnd->getName().find(String(ContentPaneNameSuffix)) != String::npos) {
        Window::removeChild_impl(wnd);
        return;
    }
    Window* pane = findComponent(ContentPaneNameSuffix, false);
    // Tab contents are children of the pane, not of the control, so they go through removeTab,
    // which also removes their button.
    if (pane && pane->isChild(wnd->getName())) {
        removeTab(wnd->getName());
    } else if (wnd->getParent() == this) {
        // A stray child of the control leaves as from any window, so that destroying the
        // control ends.
        Window::removeChild_impl(wnd);
    }
}

void TabControl::selectTab_impl(Window* wnd) {
    makeTabVisible_impl(wnd);
    bool changed = false;
    for (TabButton* tb : d_tabButtonVector) {
        const bool select = tb->getTargetWindow() == wnd;
        // Compared before setSelected overwrites the old state. Choosing the selected tab again
        // changes nothing and fires no event, while a switch from one tab to another fires it
        // once.
        changed |= tb->isSelected() != select;
        tb->setSelected(select);
        if (Window* target = tb->getTargetWindow()) target->setVisible(select);
    }
    if (changed) {
        WindowEventArgs args(this);
        onSelectionChanged(args);
    }
}

void TabControl::makeTabVisible_impl(Window* wnd) {
    TabButton* tb = nullptr;
    for (TabButton* b : d_tabButtonVector) {
        if (b->getTargetWindow() == wnd) {
            tb = b;
            break;
        }
    }
    // A window without a button has no place in the row to scroll to.
    if (!tb) return;
    const float W = getPixelSize().d_width;
    const float x = tb->getXPosition().d_scale * W + tb->getXPosition().d_offset;
    const float w = tb->getPixelSize().d_width;
    // The visible stretch lies between the two scroll buttons, or covers the whole width where
    // they are absent.
    float lx = 0, rx = W;
    if (Window* left = findComponent(ButtonScrollLeftSuffix, false)) {
        lx = left->getArea().d_max.d_x.d_scale * W + left->getArea().d_max.d_x.d_offset;
        left->setWantsMultiClickEvents(false);
    }
    if (Window* right = findComponent(ButtonScrollRightSuffix, false)) {
        rx = right->getXPosition().d_scale * W + right->getXPosition().d_offset;
        right->setWantsMultiClickEvents(false);
    }
    // Moves the row just far enough. With a stretch from 20 to 280, a tab at 250 that is 60 wide
    // ends at 310, so the offset drops by 30; a tab at -10 raises it by 30.
    if (x < lx) {
        d_firstTabOffset += lx - x;
    } else if (x + w <= rx) {
        return;
    } else {
        d_firstTabOffset += rx - (x + w);
    }
    // Applies the new offset and cuts a positive one back to 0, as happens when the first tab is
    // aligned to the left scroll button.
    performChildWindowLayout();
}

void TabControl::onSelectionChanged(WindowEventArgs& e) {
    invalidate();
    fireWindowEvent(EventSelectionChanged, e);
}

void TabControl::setTabHeight(const UDim& height) {
    d_tabHeight = height;
    performChildWindowLayout();
}

void TabControl::setTabTextPadding(const UDim& padding) {
    d_tabPadding = padding;
    performChildWindowLayout();
}

void TabControl::setTabPanePosition(TabPanePosition pos) {
    // Takes effect in the layout, which passes the side on to both panes as properties.
    d_tabPanePos = pos;
    performChildWindowLayout();
}

void TabControl::calculateTabButtonSizePosition(size_t index) {
    TabButton* btn = d_tabButtonVector[index];
    btn->setHeight(UDim(1, 0));
    btn->setYPosition(UDim(0, 0));
    // Each button starts where the previous one ends, so the buttons have to be placed in index
    // order from 0. The first carries the scroll offset for the whole row.
    btn->setXPosition(index > 0 ? d_tabButtonVector[index - 1]->getArea().d_max.d_x : UDim(0, d_firstTabOffset));
    const Font* font = btn->getFont(true);
    const float textWidth = font ? font->getTextExtent(btn->getText(), btn->getFontSize(), getGlyphType(), 1.0f) : 0;
    // Padding counts twice, once for each side: a text of 40 pixels with a padding of 5 gives 50.
    btn->setWidth(UDim(2 * d_tabPadding.d_scale, textWidth + 2 * d_tabPadding.d_offset));
    const float left = btn->getXPosition().d_offset;
    // Hides buttons wholly outside the control: at -50 with a width of 50 the right edge is 0, so
    // the button is hidden. handleScrollPane uses this flag to find the first tab in view.
    btn->setVisible(left < getPixelSize().d_width && left + btn->getPixelSize().d_width > 0);
    btn->invalidate();
}

void TabControl::performChildWindowLayout() {
    const bool top = d_tabPanePos == Top;
    for (Window* pane : {findComponent(ContentPaneNameSuffix, false), findComponent(TabButtonPaneNameSuffix, false)}) {
        if (!pane) continue;
        // The test comes first because a pane's type need not have these properties.
        if (pane->isPropertyPresent("EnableTop")) pane->setProperty("EnableTop", top ? "0" : "1");
        if (pane->isPropertyPresent("EnableBottom")) pane->setProperty("EnableBottom", top ? "1" : "0");
    }
    // The base layout runs before the buttons are placed, since their sizes and the width to fill
    // depend on the panes.
    Window::performChildWindowLayout();

    Window* scrollLeft = findComponent(ButtonScrollLeftSuffix, false);
    Window* scrollRight = findComponent(ButtonScrollRightSuffix, false);
    // A positive offset would leave a gap before the first tab. Callers rely on this limit and may
    // overshoot.
    if (d_firstTabOffset > 0) d_firstTabOffset = 0;
    // Returning here also protects the back() call below, which needs at least one button.
    if (d_tabButtonVector.empty()) {
        if (scrollLeft) scrollLeft->setVisible(false);
        if (scrollRight) scrollRight->setVisible(false);
        return;
    }
    Window* content = findComponent(ContentPaneNameSuffix, false);
    const float paneWidth = content ? content->getPixelSize().d_width : 0;
    float right = 0;
    for (;;) {
        for (size_t i = 0; i < d_tabButtonVector.size(); ++i) calculateTabButtonSizePosition(i);
        const TabButton* last = d_tabButtonVector.back();
        right = last->getXPosition().d_offset + last->getPixelSize().d_width;
        // Stops when the row reaches the pane's right edge or is not scrolled at all. The half
        // pixel of slack keeps small rounding differences from causing further passes.
        if (right > paneWidth - 0.5f || d_firstTabOffset == 0) break;
        // Room to spare: pull the row back to fill the pane.
        d_firstTabOffset += paneWidth - right;
        if (d_firstTabOffset > 0) d_firstTabOffset = 0;
    }
    // Each scroll button shows only while part of the row lies beyond its side.
    if (scrollLeft) scrollLeft->setVisible(d_firstTabOffset < 0);
    if (scrollRight) scrollRight->setVisible(right > paneWidth);
}

void TabControl::onFontChanged(WindowEventArgs&) {
    for (TabButton* tb : d_tabButtonVector) tb->setFont(getFont(true));
}

void TabControl::initialiseComponents() {
    performChildWindowLayout();
    for (const char* suffix : {ButtonScrollLeftSuffix, ButtonScrollRightSuffix}) {
        // Scroll buttons are optional; without them the row can still be dragged or moved by the
        // wheel.
        if (Window* button = findComponent(suffix, false))
            button->subscribeEvent(EventClicked, SubscriberSlot(&TabControl::handleScrollPane, this));
    }
}

// Excludes tab buttons, which are made anew when content is added, and tab contents, which
// writeChildWindowsXML writes itself.
bool TabControl::writesChildInPlace(const Window& descendant) const {
    if (std::find(d_tabButtonVector.begin(), d_tabButtonVector.end(), &descendant) != d_tabButtonVector.end())
        return false;
    for (const TabButton* tb : d_tabButtonVector)
        if (tb->getTargetWindow() == &descendant) return false;
    return true;
}

int TabControl::writeChildWindowsXML(XMLSerializer& xml_stream) const {
    int count = Window::writeChildWindowsXML(xml_stream);
    for (TabButton* tb : d_tabButtonVector) {
        if (Window* target = tb->getTargetWindow()) {
            // Written as children of the control in the order of the row, so that adding them
            // again through addChild_impl rebuilds the buttons in the same order.
            target->writeXMLToStream(xml_stream);
            ++count;
        }
    }
    return count;
}

bool TabControl::handleTabButtonClicked(const EventArgs& e) {
    // The cast holds because this handler is subscribed to tab buttons alone, in
    // addButtonForTabContent.
    const TabButton* tb = static_cast<const TabButton*>(static_cast<const WindowEventArgs&>(e).window);
    Window* pane = findComponent(ContentPaneNameSuffix, false);
    Window* target = tb ? tb->getTargetWindow() : nullptr;
    // Selects only a target that is still in the content pane.
    if (pane && target && pane->isChild(target->getName())) selectTab_impl(pane->getChild(target->getName()));
    return true;
}

bool TabControl::handleScrollPane(const EventArgs& e) {
    const Window* source = static_cast<const WindowEventArgs&>(e).window;
    // Index of the first tab in view, going by the flags from the last layout; it equals the
    // number of tabs when none is visible.
    size_t i = 0;
    while (i < d_tabButtonVector.size() && !d_tabButtonVector[i]->isVisible(true)) ++i;
    const bool exists = i < d_tabButtonVector.size();
    // Width of the tab hidden just to the left of the view, or 0 if there is none.
    const float before = exists && i > 0 ? d_tabButtonVector[i - 1]->getPixelSize().d_width : 0;
    if (source && source == findComponent(ButtonScrollLeftSuffix, false)) {
        if (before != 0) {
            // With tabs 100 wide and an offset of -150, tab 1 is the first in view and tab 0 is
            // hidden, so the offset becomes -50.
            d_firstTabOffset += before;
        } else if (exists) {
            // Tab 0 is already in view, perhaps cut off. Moving by its full width may overshoot,
            // which the layout corrects to 0.
            d_firstTabOffset += d_tabButtonVector[i]->getPixelSize().d_width;
        }
    } else if (source && source == findComponent(ButtonScrollRightSuffix, false)) {
        // Moves the first visible tab out to the left; if that leaves room at the right end, the
        // layout pulls the row back.
        if (exists) d_firstTabOffset -= d_tabButtonVector[i]->getPixelSize().d_width;
    }
    performChildWindowLayout();
    return true;
}

bool TabControl::handleDraggedPane(const EventArgs& e) {
    // A touch move during a middle-button drag carries no button: only mouse events move the row.
    const MouseEventArgs* me = dynamic_cast<const MouseEventArgs*>(&e);
    Window* pane = findComponent(TabButtonPaneNameSuffix, false);
    if (!me || !pane) return true;
    const float left = pane->getOuterRectClipper().d_left;
    const float x = me->position.d_x;
    if (me->button == MiddleButton) {
        // Distance from the start of the row to the pointer. With the pane at 100, the offset at
        // -20 and a press at 250, it is 170.
        d_btGrabPos = x - left - d_firstTabOffset;
    } else if (me->button == NoButton) {
        // Keeps the grabbed point under the pointer: a move to 240 gives 240 - 100 - 170 = -30, so
        // the row follows by 10 pixels.
        const float n = x - left - d_btGrabPos;
        // Differences below about a pixel are skipped, which saves a full layout.
        if (std::fabs(n - d_firstTabOffset) > 0.9f) {
            d_firstTabOffset = n;
            performChildWindowLayout();
        }
    }
    return true;
}

bool TabControl::handleWheeledPane(const EventArgs& e) {
    const MouseEventArgs* me = dynamic_cast<const MouseEventArgs*>(&e);
    Window* pane = findComponent(TabButtonPaneNameSuffix, false);
    if (!me || !pane) return true;
    // One unit of wheel change moves the row by a twentieth of the pane's clipped width: 20 pixels
    // to the left for a width of 400 and a change of 1. The layout keeps the result within its
    // limits.
    d_firstTabOffset += me->wheelChange * (-pane->getOuterRectClipper().getWidth() / 20);
    performChildWindowLayout();
    return true;
}

}  // namespace ZGUI
