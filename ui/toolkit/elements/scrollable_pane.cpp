// The scrollable pane: scrollbars sized from the content and the viewable area, the content
// pane moved opposite to the scroll positions, the wheel and the redirected removals.
#include "zgui/elements/scrollable_pane.h"

#include "zgui/event_ids.h"
#include "zgui/input_event.h"
#include "zgui/property_helper.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"
#include "zgui/elements/scrollbar.h"
#include "zgui/elements/scrolled_container.h"

#include <algorithm>
#include <cmath>

namespace ZGUI {

// Fills in the namespace, the element class and the two flags that the ten properties below have
// in common. Each then gives just its names, texts, default and the two expressions.
#define ZGUI_PANE_PROPERTY(Cls, Name, Help, Type, Default, GetExpr, SetStmt)                                   \
    ZGUI_ELEMENT_PROPERTY(ScrollablePaneProperties, Cls, ScrollablePane, Name, Help, Type, Default, true, false, \
                          GetExpr, SetStmt)

ZGUI_PANE_PROPERTY(ForceHorzScrollbar, "LableForceHorzScrollbar",
                   "Property to get/set the 'always show' setting for the horizontal scroll bar of the pane.  "
                   "Value is either \"True\" or \"False\".",
                   "bool", "False", PropertyHelper::boolToString(w->isHorzScrollbarAlwaysShown()),
                   w->setShowHorzScrollbar(PropertyHelper::stringToBool(v)))
ZGUI_PANE_PROPERTY(ForceVertScrollbar, "LableForceVertScrollbar",
                   "Property to get/set the 'always show' setting for the vertical scroll bar of the pane.  "
                   "Value is either \"True\" or \"False\".",
                   "bool", "False", PropertyHelper::boolToString(w->isVertScrollbarAlwaysShown()),
                   w->setShowVertScrollbar(PropertyHelper::stringToBool(v)))
ZGUI_PANE_PROPERTY(ContentPaneAutoSized, "ContentPaneAutoSized",
                   "Property to get/set the setting which controls whether the content pane will auto-size itself.  "
                   "Value is either \"True\" or \"False\".",
                   "bool", "True", PropertyHelper::boolToString(w->isContentPaneAutoSized()),
                   w->setContentPaneAutoSized(PropertyHelper::stringToBool(v)))
ZGUI_PANE_PROPERTY(ContentArea, "ContentArea",
                   "Property to get/set the current content area rectangle of the content pane.  "
                   "Value is \"l:[float] t:[float] r:[float] b:[float]\".",
                   "string", "l:0.000000 t:0.000000 r:0.000000 b:0.000000",
                   PropertyHelper::rectToString(w->getContentPaneArea()),
                   w->setContentPaneArea(PropertyHelper::stringToRect(v)))
ZGUI_PANE_PROPERTY(HorzStepSize, "HorzStepSize",
                   "Property to get/set the step size for the horizontal Scrollbar.  Value is a float.", "float",
                   "0.100000", PropertyHelper::floatToString(w->getHorizontalStepSize()),
                   w->setHorizontalStepSize(PropertyHelper::stringToFloat(v)))
ZGUI_PANE_PROPERTY(HorzOverlapSize, "HorzOverlapSize",
                   "Property to get/set the overlap size for the horizontal Scrollbar.  Value is a float.", "float",
                   "0.010000", PropertyHelper::floatToString(w->getHorizontalOverlapSize()),
                   w->setHorizontalOverlapSize(PropertyHelper::stringToFloat(v)))
ZGUI_PANE_PROPERTY(HorzScrollPosition, "HorzScrollPosition",
                   "Property to get/set the scroll position of the horizontal Scrollbar as a fraction.  "
                   "Value is a float.",
                   "float", "0.000000", PropertyHelper::floatToString(w->getHorizontalScrollPosition()),
                   w->setHorizontalScrollPosition(PropertyHelper::stringToFloat(v)))
ZGUI_PANE_PROPERTY(VertStepSize, "VertStepSize",
                   "Property to get/set the step size for the vertical Scrollbar.  Value is a float.", "float",
                   "0.100000", PropertyHelper::floatToString(w->getVerticalStepSize()),
                   w->setVerticalStepSize(PropertyHelper::stringToFloat(v)))
ZGUI_PANE_PROPERTY(VertOverlapSize, "VertOverlapSize",
                   "Property to get/set the overlap size for the vertical Scrollbar.  Value is a float.", "float",
                   "0.010000", PropertyHelper::floatToString(w->getVerticalOverlapSize()),
                   w->setVerticalOverlapSize(PropertyHelper::stringToFloat(v)))
ZGUI_PANE_PROPERTY(VertScrollPosition, "VertScrollPosition",
                   "Property to get/set the scroll position of the vertical Scrollbar as a fraction.  "
                   "Value is a float.",
                   "float", "0.000000", PropertyHelper::floatToString(w->getVerticalScrollPosition()),
                   w->setVerticalScrollPosition(PropertyHelper::stringToFloat(v)))
#undef ZGUI_PANE_PROPERTY

ClassPropertyTable& ScrollablePane::Initializer() {
    // The table keeps to the addresses it is given here, so these objects must last as long as it
    // does. A property that is declared but not listed in the table would not be registered.
    static ScrollablePaneProperties::ForceHorzScrollbar forceHorz;
    static ScrollablePaneProperties::ForceVertScrollbar forceVert;
    static ScrollablePaneProperties::ContentPaneAutoSized autoSized;
    static ScrollablePaneProperties::ContentArea contentArea;
    static ScrollablePaneProperties::HorzStepSize horzStep;
    static ScrollablePaneProperties::HorzOverlapSize horzOverlap;
    static ScrollablePaneProperties::HorzScrollPosition horzPosition;
    static ScrollablePaneProperties::VertStepSize vertStep;
    static ScrollablePaneProperties::VertOverlapSize vertOverlap;
    static ScrollablePaneProperties::VertScrollPosition vertPosition;
    static ClassPropertyTable table{&forceHorz, &forceVert,    &autoSized, &contentArea, &horzStep,
                                    &horzOverlap, &horzPosition, &vertStep,  &vertOverlap, &vertPosition};
    return table;
}

// The parts are found by the pane's name plus one of these endings. removeChild_impl also looks
// for "__auto_" in a name to tell the pane's parts from its content, so a new ending must contain
// it.
const char* const ScrollablePane::VertScrollbarNameSuffix = "__auto_vscrollbar__";
const char* const ScrollablePane::HorzScrollbarNameSuffix = "__auto_hscrollbar__";
const char* const ScrollablePane::ScrolledContainerNameSuffix = "__auto_container__";

// The steps and overlaps are fractions of the viewable size, not pixels. They agree with the
// default strings of the properties above, 0.1 and 0.01, and should be changed together with them.
ScrollablePane::ScrollablePane(const String& type, const String& name)
    : Window(type, name),
      d_forceVertScroll(false),
      d_forceHorzScroll(false),
      d_vertStep(0.1f),
      d_vertOverlap(0.01f),
      d_horzStep(0.1f),
      d_horzOverlap(0.01f) {
    // The container is created here, unlike the scrollbars, which initialiseComponents expects to
    // find already made. Its name must be built as in getContentPane, or it cannot be found again.
    if (WindowManager* wm = WindowManager::getSingletonPtr())
        addChildWindow(wm->createWindow(ScrolledContainer::WidgetTypeName, d_name + ScrolledContainerNameSuffix));
}

// The cast is unchecked, so the name must belong to a window of the right type. The two scrollbar
// getters below work the same way.
ScrolledContainer* ScrollablePane::getContentPane() const {
    WindowManager* wm = WindowManager::getSingletonPtr();
    return wm ? static_cast<ScrolledContainer*>(wm->getWindow(d_name + ScrolledContainerNameSuffix)) : nullptr;
}

Scrollbar* ScrollablePane::getVertScrollbar() const {
    WindowManager* wm = WindowManager::getSingletonPtr();
    return wm ? static_cast<Scrollbar*>(wm->getWindow(d_name + VertScrollbarNameSuffix)) : nullptr;
}

Scrollbar* ScrollablePane::getHorzScrollbar() const {
    WindowManager* wm = WindowManager::getSingletonPtr();
    return wm ? static_cast<Scrollbar*>(wm->getWindow(d_name + HorzScrollbarNameSuffix)) : nullptr;
}

void ScrollablePane::setShowVertScrollbar(bool setting) {
    if (d_forceVertScroll == setting) return;
    d_forceVertScroll = setting;
    configureScrollbars();
    WindowEventArgs args(this);
    onVertScrollbarModeChanged(args);
}

void ScrollablePane::setShowHorzScrollbar(bool setting) {
    if (d_forceHorzScroll == setting) return;
    d_forceHorzScroll = setting;
    configureScrollbars();
    WindowEventArgs args(this);
    onHorzScrollbarModeChanged(args);
}

// These four go straight to the content pane and need it to exist. The pane's own copy of the
// area, d_contentRect, is refreshed separately by handleContentAreaChange.
bool ScrollablePane::isContentPaneAutoSized() const { return getContentPane()->isContentPaneAutoSized(); }
void ScrollablePane::setContentPaneAutoSized(bool setting) { getContentPane()->setContentPaneAutoSized(setting); }
const Rect& ScrollablePane::getContentPaneArea() const { return getContentPane()->getContentArea(); }
void ScrollablePane::setContentPaneArea(const Rect& area) { getContentPane()->setContentArea(area); }

// The fraction is just stored; configureScrollbars turns it into a distance. The same holds for
// the other step and overlap setters.
void ScrollablePane::setHorizontalStepSize(float step) {
    d_horzStep = step;
    configureScrollbars();
}

void ScrollablePane::setHorizontalOverlapSize(float overlap) {
    d_horzOverlap = overlap;
    configureScrollbars();
}

void ScrollablePane::setVerticalStepSize(float step) {
    d_vertStep = step;
    configureScrollbars();
}

void ScrollablePane::setVerticalOverlapSize(float overlap) {
    d_vertOverlap = overlap;
    configureScrollbars();
}

float ScrollablePane::getHorizontalScrollPosition() const {
    const Scrollbar* bar = getHorzScrollbar();
    if (!bar) return 0;
    // The position is a fraction of the whole document, not of the distance that can be scrolled:
    // 400 in a document of 1000 is 0.4, whatever the page size. The setter reverses this. An empty
    // document gives 0 instead of a division by zero.
    const float doc = bar->getDocumentSize();
    return doc != 0 ? bar->getScrollPosition() / doc : 0.0f;
}

void ScrollablePane::setHorizontalScrollPosition(float position) {
    Scrollbar* bar = getHorzScrollbar();
    if (bar) bar->setScrollPosition(position * bar->getDocumentSize());
}

float ScrollablePane::getVerticalScrollPosition() const {
    const Scrollbar* bar = getVertScrollbar();
    if (!bar) return 0;
    const float doc = bar->getDocumentSize();
    return doc != 0 ? bar->getScrollPosition() / doc : 0.0f;
}

void ScrollablePane::setVerticalScrollPosition(float position) {
    Scrollbar* bar = getVertScrollbar();
    if (bar) bar->setScrollPosition(position * bar->getDocumentSize());
}

Rect ScrollablePane::getViewableArea() const {
    if (const ScrollablePaneWindowRenderer* wr = dynamic_cast<const ScrollablePaneWindowRenderer*>(d_windowRenderer))
        return wr->getViewableArea();
    if (System* sys = System::getSingletonPtr())
        sys->logEvent("ScrollablePane::getViewableArea: This function must be implemented by the window renderer module");
    return Rect();
}

bool ScrollablePane::handleScrollChange(const EventArgs&) {
    WindowEventArgs args(this);
    onContentPaneScrolled(args);
    return true;
}

void ScrollablePane::initialiseComponents() {
    Scrollbar* horz = getHorzScrollbar();
    Scrollbar* vert = getVertScrollbar();
    ScrolledContainer* container = getContentPane();
    // The setup needs the two bars and the container. If one is absent nothing is subscribed, and
    // the connections that destroy tests are never set.
    if (!horz || !vert || !container) return;
    horz->setAlwaysOnTop(true);
    vert->setAlwaysOnTop(true);
    container->setSize(UVector2(UDim(1, 0), UDim(1, 0)));
    vert->subscribeEvent(EventScrollPositionChanged, SubscriberSlot(&ScrollablePane::handleScrollChange, this));
    horz->subscribeEvent(EventScrollPositionChanged, SubscriberSlot(&ScrollablePane::handleScrollChange, this));
    // The container's connections are kept so that destroy can cut them. They are made before the
    // first configureScrollbars, so later content changes are followed.
    d_contentChangedConn = container->subscribeEvent(
        EventContentChanged, SubscriberSlot(&ScrollablePane::handleContentAreaChange, this));
    d_autoSizeChangedConn = container->subscribeEvent(
        EventAutoSizeSettingChanged, SubscriberSlot(&ScrollablePane::handleAutoSizePaneChanged, this));
    configureScrollbars();
}

// Content exactly as high as the view needs no bar: 200 in 200 is false, 201 is true. The view
// depends on which bars are visible at the moment, so the answer can change within
// configureScrollbars.
bool ScrollablePane::isVertScrollbarNeeded() const {
    return std::fabs(d_contentRect.d_bottom - d_contentRect.d_top) > getViewableArea().getHeight() ||
           d_forceVertScroll;
}

bool ScrollablePane::isHorzScrollbarNeeded() const {
    return std::fabs(d_contentRect.d_right - d_contentRect.d_left) > getViewableArea().getWidth() ||
           d_forceHorzScroll;
}

void ScrollablePane::configureScrollbars() {
    Scrollbar* vert = getVertScrollbar();
    Scrollbar* horz = getHorzScrollbar();
    if (!vert || !horz) return;
    // Take content 400 by 195 in a view of 300 by 200. No vertical bar is needed at first, but the
    // horizontal one is. If that takes 15 of the height, 185 is left for 195, and the second test
    // shows the vertical bar as well.
    vert->setVisible(isVertScrollbarNeeded());
    horz->setVisible(isHorzScrollbarNeeded());
    // The horizontal bar may have taken height from the view.
    if (horz->isVisible()) vert->setVisible(isVertScrollbarNeeded());
    // The layout runs after visibility is settled and before the view is measured, so the sizes
    // given to the bars below belong to the final arrangement.
    performChildWindowLayout();
    // The renderer's inner rect is the viewable area, which the bars just decided: a rect cached
    // before would go on clipping the content as it was.
    if (getUnclippedInnerRect() != getUnclippedInnerRect_impl()) notifyScreenAreaChanged(true);

    const Rect view = getViewableArea();
    vert->setDocumentSize(std::fabs(d_contentRect.d_bottom - d_contentRect.d_top));
    vert->setPageSize(view.getHeight());
    // A view 300 high with a step of 0.1 gives 30. The lower limit of 1 keeps a tiny view
    // scrollable: a height of 5 would give just 0.5.
    vert->setStepSize(std::max(view.getHeight() * d_vertStep, 1.0f));
    vert->setOverlapSize(std::max(view.getHeight() * d_vertOverlap, 1.0f));
    // Set again after the document and page sizes, because the old position was reached under the
    // former ones.
    vert->setScrollPosition(vert->getScrollPosition());

    horz->setDocumentSize(std::fabs(d_contentRect.d_right - d_contentRect.d_left));
    horz->setPageSize(view.getWidth());
    horz->setStepSize(std::max(view.getWidth() * d_horzStep, 1.0f));
    horz->setOverlapSize(std::max(view.getWidth() * d_horzOverlap, 1.0f));
    horz->setScrollPosition(horz->getScrollPosition());
}

bool ScrollablePane::handleContentAreaChange(const EventArgs&) {
    Scrollbar* horz = getHorzScrollbar();
    Scrollbar* vert = getVertScrollbar();
    if (!horz || !vert) return false;
    const Rect area = getContentPane()->getContentArea();
    // How far the content's left and top edges have moved. If the left edge goes from 0 to -50, dx
    // is -50 and a scroll position of 30 becomes 80. The container's offset was -30 - 0 and is now
    // -80 + 50, again -30, so what the user sees stays put.
    const float dx = area.d_left - d_contentRect.d_left;
    const float dy = area.d_top - d_contentRect.d_top;
    // Must be stored after the differences are taken and before configureScrollbars, which reads
    // it for the document sizes. Those have to grow before the bars can take a position further
    // along.
    d_contentRect = area;
    configureScrollbars();
    // Content that grows to the left or top keeps the visible content still.
    horz->setScrollPosition(horz->getScrollPosition() - dx);
    vert->setScrollPosition(vert->getScrollPosition() - dy);
    // The container's place depends on d_contentRect as well as on the bars, so it is worked out
    // again even if neither bar has moved and raised its event.
    if (dx != 0 || dy != 0) updateContainerPosition();
    WindowEventArgs args(this);
    onContentPaneChanged(args);
    return true;
}

// Passes the container's event on as the pane's own and reports back whether a subscriber of the
// pane handled it.
bool ScrollablePane::handleAutoSizePaneChanged(const EventArgs&) {
    WindowEventArgs args(this);
    fireEvent(EventAutoSizeSettingChanged, args);
    return args.handled != 0;
}

void ScrollablePane::updateContainerPosition() {
    ScrolledContainer* container = getContentPane();
    Scrollbar* horz = getHorzScrollbar();
    Scrollbar* vert = getVertScrollbar();
    if (!container || !horz || !vert) return;
    // Moves the content against the scrolling and takes off its own origin. With a left edge of 20
    // and no scrolling the offset is -20, which brings that edge to the start of the view.
    container->setPosition(UVector2(UDim(0, -horz->getScrollPosition() - d_contentRect.d_left),
                                    UDim(0, -vert->getScrollPosition() - d_contentRect.d_top)));
}

void ScrollablePane::onContentPaneChanged(WindowEventArgs& e) { fireWindowEvent(EventContentPaneChanged, e); }
void ScrollablePane::onVertScrollbarModeChanged(WindowEventArgs& e) {
    fireWindowEvent(EventVertScrollbarModeChanged, e);
}
void ScrollablePane::onHorzScrollbarModeChanged(WindowEventArgs& e) {
    fireWindowEvent(EventHorzScrollbarModeChanged, e);
}
void ScrollablePane::onAutoSizeSettingChanged(WindowEventArgs& e) { fireWindowEvent(EventAutoSizeSettingChanged, e); }

void ScrollablePane::onContentPaneScrolled(WindowEventArgs& e) {
    // The container moves first, so subscribers to the event find the content in its new place.
    updateContainerPosition();
    fireWindowEvent(EventContentPaneScrolled, e);
}

// The base class goes first, then the bars are fitted to the new view. The container is placed
// explicitly, since a bar whose position is unchanged may raise no event.
void ScrollablePane::onSized(WindowEventArgs& e) {
    Window::onSized(e);
    configureScrollbars();
    updateContainerPosition();
    ++e.handled;
}

void ScrollablePane::onMouseWheel(MouseEventArgs& e) {
    Window::onMouseWheel(e);
    Scrollbar* vert = getVertScrollbar();
    Scrollbar* horz = getHorzScrollbar();
    if (!vert || !horz) {
        ++e.handled;
        return;
    }
    // The vertical bar has priority; the horizontal one gets the wheel only when the vertical is
    // hidden or has nothing to scroll. A positive change goes towards the start: with a step of
    // 30, one notch takes 100 to 70. The event counts as handled even if neither bar can move.
    if (vert->isVisible() && vert->getDocumentSize() > vert->getPageSize())
        vert->setScrollPosition(vert->getScrollPosition() - vert->getStepSize() * e.wheelChange);
    else if (horz->isVisible() && horz->getDocumentSize() > horz->getPageSize())
        horz->setScrollPosition(horz->getScrollPosition() - horz->getStepSize() * e.wheelChange);
    ++e.handled;
}

// Splits removals between the pane and its content: the pane's own parts are removed here, while a
// window that sits in the content pane is removed there.
void ScrollablePane::removeChild_impl(Window* wnd) {
    // A window added to the pane itself is taken from the pane: sent to the content pane, where it
    // is not, it would stay, and destroying the pane would never run out of children.
    if (wnd->getName().find("__auto_") != String::npos || wnd->getParent() == this) {
        Window::removeChild_impl(wnd);
        return;
    }
    if (ScrolledContainer* container = getContentPane()) container->removeChildWindow(wnd);
}

void ScrollablePane::destroy() {
    // Cut before the base class takes the children down, so that content vanishing during the
    // teardown does not call back into handleContentAreaChange. The validity tests cover a pane
    // whose initialiseComponents never got as far as subscribing.
    if (d_contentChangedConn.isValid()) d_contentChangedConn->disconnect();
    if (d_autoSizeChangedConn.isValid()) d_autoSizeChangedConn->disconnect();
    Window::destroy();
}

}  // namespace ZGUI
