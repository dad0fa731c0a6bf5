// The scrollbar: clamped position, step and page moves, thumb tracking and the fading mode.
#include "zgui/elements/scrollbar.h"

#include "zgui/event_ids.h"
#include "zgui/input_event.h"
#include "zgui/property_helper.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"

#include <algorithm>

namespace ZGUI {

namespace {
// The message is dropped when no System exists, so windows can still report while the system is
// not up.
void scrollbarLog(const char* message) {
    if (System* sys = System::getSingletonPtr()) sys->logEvent(message);
}
}  // namespace

// The Getter and Setter arguments are bare method names. They are called through w, the scrollbar,
// and v, the incoming text, which are names that ZGUI_ELEMENT_PROPERTY has to supply.
#define ZGUI_SCROLLBAR_FLOAT(Cls, Name, Help, Default, Getter, Setter)                                        \
    ZGUI_ELEMENT_PROPERTY(ScrollbarProperties, Cls, Scrollbar, Name, Help, "float", Default, true, false,     \
                          PropertyHelper::floatToString(w->Getter()), w->Setter(PropertyHelper::stringToFloat(v)))

ZGUI_SCROLLBAR_FLOAT(DocumentSize, "DocumentSize",
                     "Property to get/set the document size for the Scrollbar.  Value is a float.", "1.000000",
                     getDocumentSize, setDocumentSize)
ZGUI_SCROLLBAR_FLOAT(PageSize, "PageSize", "Property to get/set the page size for the Scrollbar.  Value is a float.",
                     "0.000000", getPageSize, setPageSize)
ZGUI_SCROLLBAR_FLOAT(StepSize, "ScrollbarStepSize",
                     "Property to get/set the step size for the Scrollbar.  Value is a float.", "1.000000",
                     getStepSize, setStepSize)
ZGUI_SCROLLBAR_FLOAT(OverlapSize, "OverlapSize",
                     "Property to get/set the overlap size for the Scrollbar.  Value is a float.", "0.000000",
                     getOverlapSize, setOverlapSize)
ZGUI_SCROLLBAR_FLOAT(ScrollPosition, "ScrollPosition",
                     "Property to get/set the scroll position of the Scrollbar.  Value is a float.", "0.000000",
                     getScrollPosition, setScrollPosition)
#undef ZGUI_SCROLLBAR_FLOAT
ZGUI_ELEMENT_PROPERTY(ScrollbarProperties, ScrollShadeAlpha, Scrollbar, "ScrollShadeAlpha",
                      "Property to get/set whether the Scrollbar fades while its position rests.  "
                      "Value is either \"True\" or \"False\".",
                      "bool", "true", true, false, PropertyHelper::boolToString(w->isScrollShadeAlpha()),
                      w->setScrollShadeAlpha(PropertyHelper::stringToBool(v)))

ClassPropertyTable& Scrollbar::Initializer() {
    // The properties are function statics declared ahead of the table, because the table stores
    // their addresses. They are built on the first call and shared by every scrollbar.
    static ScrollbarProperties::DocumentSize documentSize;
    static ScrollbarProperties::PageSize pageSize;
    static ScrollbarProperties::StepSize stepSize;
    static ScrollbarProperties::OverlapSize overlapSize;
    static ScrollbarProperties::ScrollPosition scrollPosition;
    static ScrollbarProperties::ScrollShadeAlpha scrollShadeAlpha;
    static ClassPropertyTable table{&documentSize, &pageSize,       &stepSize,
                                    &overlapSize,  &scrollPosition, &scrollShadeAlpha};
    return table;
}

// Each suffix is appended to the scrollbar's own name to find a child, so children must be
// registered under exactly these composed names.
const char* const Scrollbar::ThumbNameSuffix = "__auto_thumb__";
const char* const Scrollbar::IncreaseButtonNameSuffix = "__auto_incbtn__";
const char* const Scrollbar::DecreaseButtonNameSuffix = "__auto_decbtn__";

// The fading mode starts off: on, every owner's bar would fade out step by step as it lays out.
Scrollbar::Scrollbar(const String& type, const String& name)
    : Window(type, name),
      d_documentSize(1),
      d_pageSize(0),
      d_stepSize(1),
      d_overlapSize(0),
      d_position(0),
      d_scrollShadeAlpha(false) {}

// The child is looked up by name on every call and no pointer is cached, so nothing here can
// dangle if a child is replaced. Without a window manager the result is null, and callers have to
// check for it.
Window* Scrollbar::findChild(const char* suffix) const {
    WindowManager* wm = WindowManager::getSingletonPtr();
    return wm ? wm->getWindow(d_name + suffix) : nullptr;
}

// These casts are unchecked: the window registered under the suffix must really be of the class
// returned. A null lookup stays null through the cast.
Thumb* Scrollbar::getThumb() const { return static_cast<Thumb*>(findChild(ThumbNameSuffix)); }
PushButton* Scrollbar::getIncreaseButton() const { return static_cast<PushButton*>(findChild(IncreaseButtonNameSuffix)); }
PushButton* Scrollbar::getDecreaseButton() const { return static_cast<PushButton*>(findChild(DecreaseButtonNameSuffix)); }

void Scrollbar::configChanged() {
    WindowEventArgs args(this);
    onScrollConfigChanged(args);
}

// Changing the size refreshes the thumb but does not clamp the position again. A position beyond
// the new maximum stays until the next setScrollPosition call, which is why fitScrollbar ends with
// one.
void Scrollbar::setDocumentSize(float size) {
    if (d_documentSize == size) return;
    d_documentSize = size;
    updateThumb();
    configChanged();
}

void Scrollbar::setPageSize(float size) {
    if (d_pageSize == size) return;
    d_pageSize = size;
    updateThumb();
    configChanged();
}

// The step affects only later moves, not the thumb's place, so updateThumb is not called here.
void Scrollbar::setStepSize(float size) {
    if (d_stepSize == size) return;
    d_stepSize = size;
    configChanged();
}

void Scrollbar::setOverlapSize(float size) {
    if (d_overlapSize == size) return;
    d_overlapSize = size;
    configChanged();
}

void Scrollbar::setScrollPosition(float position) {
    const float old = d_position;
    // The last valid position shows the final full page: a document of 500 with a page of 200
    // gives 300. A document shorter than its page would give a negative number, so the maximum is
    // held at 0.
    const float maximum = std::max(0.0f, d_documentSize - d_pageSize);
    // With a maximum of 300, a request for 350 becomes 300 and one for -20 becomes 0. A NaN fails
    // both comparisons and ends at the maximum.
    d_position = position < 0 ? 0.0f : (position <= maximum ? position : maximum);
    // This runs before the comparison below, so the renderer places the thumb again even when
    // clamping brought the position back to its old value.
    updateThumb();
    // The alpha is written directly: no alpha event, no redraw.
    if (d_position == old) {
        // With fading on, each call that leaves the position as it was lowers the alpha by 0.1.
        // The fade therefore advances per call, not with time.
        if (d_scrollShadeAlpha && d_alpha > 0) writeAlpha(d_alpha - 0.1f);
        return;
    }
    if (d_scrollShadeAlpha && d_alpha < 1) writeAlpha(d_alpha + 0.1f);
    // Only a real change gets this far, so a listener that sets the same position again from its
    // handler does not start an endless round of events.
    WindowEventArgs args(this);
    onScrollPositionChanged(args);
}

// The cast gives null both for a missing renderer and for one of another kind, and either case is
// only logged. The position logic keeps working without a thumb being drawn.
void Scrollbar::updateThumb() {
    if (ScrollbarWindowRenderer* wr = dynamic_cast<ScrollbarWindowRenderer*>(d_windowRenderer))
        wr->updateThumb();
    else
        scrollbarLog("Scrollbar::updateThumb - This function must be implemented by the window renderer module");
}

float Scrollbar::getValueFromThumb() const {
    if (const ScrollbarWindowRenderer* wr = dynamic_cast<const ScrollbarWindowRenderer*>(d_windowRenderer))
        return wr->getValueFromThumb();
    scrollbarLog("Scrollbar::getValueFromThumb - This function must be implemented by the window renderer module");
    // handleThumbMoved passes this fallback on as a position, so without a suitable renderer a
    // thumb move leads to position 0.
    return 0;
}

float Scrollbar::getAdjustDirectionFromPoint(const Vector2& point) const {
    if (const ScrollbarWindowRenderer* wr = dynamic_cast<const ScrollbarWindowRenderer*>(d_windowRenderer))
        return wr->getAdjustDirectionFromPoint(point);
    scrollbarLog(
        "Scrollbar::getAdjustDirectionFromPoint - This function must be implemented by the window renderer module");
    // Zero means no direction, and pageTowards then leaves the position alone.
    return 0;
}

bool Scrollbar::handleThumbMoved(const EventArgs&) {
    // The value read from the thumb takes the same path as any other move, so it is clamped and
    // raises the event only if the position changed.
    setScrollPosition(getValueFromThumb());
    return true;
}

bool Scrollbar::handleThumbTrackStarted(const EventArgs&) {
    // The thumb's event is raised again with the scrollbar as its window, so listeners can
    // subscribe to the scrollbar and need not know the thumb.
    WindowEventArgs args(this);
    onThumbTrackStarted(args);
    return true;
}

bool Scrollbar::handleThumbTrackEnded(const EventArgs&) {
    WindowEventArgs args(this);
    onThumbTrackEnded(args);
    return true;
}

// The arrow buttons act when pressed, not when clicked.
bool Scrollbar::handleIncreaseClicked(const EventArgs& e) {
    // The cast relies on this handler being subscribed to EventMouseButtonDown only. Other buttons
    // return false, which reports the event as not handled here.
    if (static_cast<const MouseEventArgs&>(e).button != LeftButton) return false;
    // No range check is needed, since setScrollPosition clamps: at 295 with a step of 10 and a
    // maximum of 300, the bar stops at 300.
    setScrollPosition(d_position + d_stepSize);
    return true;
}

bool Scrollbar::handleDecreaseClicked(const EventArgs& e) {
    if (static_cast<const MouseEventArgs&>(e).button != LeftButton) return false;
    setScrollPosition(d_position - d_stepSize);
    return true;
}

// The game is driven by touches: a finger on an arrow steps as the left button does.
bool Scrollbar::handleIncreaseTouched(const EventArgs&) {
    setScrollPosition(d_position + d_stepSize);
    return true;
}

bool Scrollbar::handleDecreaseTouched(const EventArgs&) {
    setScrollPosition(d_position - d_stepSize);
    return true;
}

// The child widgets must exist under their composed names before this runs, because a child not
// found now is skipped and its events stay unconnected.
void Scrollbar::initialiseComponents() {
    if (Thumb* thumb = getThumb()) {
        thumb->subscribeEvent(EventThumbPositionChanged, SubscriberSlot(&Scrollbar::handleThumbMoved, this));
        thumb->subscribeEvent(EventThumbTrackStarted, SubscriberSlot(&Scrollbar::handleThumbTrackStarted, this));
        thumb->subscribeEvent(EventThumbTrackEnded, SubscriberSlot(&Scrollbar::handleThumbTrackEnded, this));
    }
    // Each quick press on an arrow steps: a second one taken as a double click would step nothing.
    if (Window* inc = getIncreaseButton()) {
        inc->setWantsMultiClickEvents(false);
        inc->subscribeEvent(EventMouseButtonDown, SubscriberSlot(&Scrollbar::handleIncreaseClicked, this));
        inc->subscribeEvent(EventTouchDown, SubscriberSlot(&Scrollbar::handleIncreaseTouched, this));
    }
    if (Window* dec = getDecreaseButton()) {
        dec->setWantsMultiClickEvents(false);
        dec->subscribeEvent(EventMouseButtonDown, SubscriberSlot(&Scrollbar::handleDecreaseClicked, this));
        dec->subscribeEvent(EventTouchDown, SubscriberSlot(&Scrollbar::handleDecreaseTouched, this));
    }
    performChildWindowLayout();
}

void Scrollbar::onScrollPositionChanged(WindowEventArgs& e) { fireWindowEvent(EventScrollPositionChanged, e); }
void Scrollbar::onThumbTrackStarted(WindowEventArgs& e) { fireWindowEvent(EventThumbTrackStarted, e); }
void Scrollbar::onThumbTrackEnded(WindowEventArgs& e) { fireWindowEvent(EventThumbTrackEnded, e); }

void Scrollbar::onScrollConfigChanged(WindowEventArgs& e) {
    // The layout comes before the event, so listeners find the children already arranged for the
    // new configuration.
    performChildWindowLayout();
    fireWindowEvent(EventScrollConfigChanged, e);
}

void Scrollbar::pageTowards(const Vector2& position) {
    const float direction = getAdjustDirectionFromPoint(position);
    // A page move is shortened by the overlap, so part of the old page stays in view: page 200 and
    // overlap 20 with direction 1 moves by 180.
    if (direction != 0) setScrollPosition(d_position + direction * (d_pageSize - d_overlapSize));
}

void Scrollbar::onMouseButtonDown(MouseEventArgs& e) {
    Window::onMouseButtonDown(e);
    // The base class has already seen the press, but other buttons leave the handled count
    // untouched here.
    if (e.button != LeftButton) return;
    pageTowards(e.position);
    ++e.handled;
}

void Scrollbar::onTouchDown(TouchEventArgs& e) {
    Window::onTouchDown(e);
    pageTowards(e.position);
    // The touch counts as handled even when pageTowards found no direction and nothing moved.
    ++e.handled;
}

void Scrollbar::onMouseWheel(MouseEventArgs& e) {
    Window::onMouseWheel(e);
    // A positive wheel change moves back towards the start: from 50, a step of 10 and a change of
    // 2 give 30.
    setScrollPosition(d_position - d_stepSize * e.wheelChange);
    ++e.handled;
}

void scrollByWheel(Scrollbar* vert, Scrollbar* horz, float wheelChange) {
    // The vertical bar has priority. The horizontal one gets the wheel only if the vertical is
    // absent, hidden or has nothing to scroll, and if neither qualifies the wheel does nothing. A
    // vertical bar already at its end still takes the wheel.
    if (vert && vert->isVisible() && vert->getDocumentSize() > vert->getPageSize())
        vert->setScrollPosition(vert->getScrollPosition() - vert->getStepSize() * wheelChange);
    else if (horz && horz->isVisible() && horz->getDocumentSize() > horz->getPageSize())
        horz->setScrollPosition(horz->getScrollPosition() - horz->getStepSize() * wheelChange);
}

void fitScrollbar(Scrollbar* bar, float documentSize, float pageSize, float stepSize) {
    bar->setDocumentSize(documentSize);
    bar->setPageSize(pageSize);
    bar->setStepSize(stepSize);
    // Setting the position to itself looks idle but clamps it to the sizes just stored, so it has
    // to come last. At 300, a document cut to 400 with a page of 200 moves the bar to 200. If
    // nothing changes, the call still counts as one at rest for the fading mode.
    bar->setScrollPosition(bar->getScrollPosition());
}

// The bar moves only as far as needed. At position 100 with a view of 50, a row at 140 of height
// 20 ends at 60 relative to the view, so the position becomes 110. A row above the view, or taller
// than it, is aligned by its top. With scrollWhenFlush, a row ending exactly at the edge asks for
// the current position again, which refreshes the thumb and counts for the fading mode.
void scrollRowIntoView(Scrollbar& bar, float rowTop, float rowHeight, float viewHeight, bool scrollWhenFlush) {
    const float pos = bar.getScrollPosition();
    const float relTop = rowTop - pos;
    const float relBottom = relTop + rowHeight;
    if (relTop < 0 || rowHeight > viewHeight)
        bar.setScrollPosition(rowTop);
    else if (relBottom > viewHeight || (scrollWhenFlush && relBottom == viewHeight))
        bar.setScrollPosition(pos + relBottom - viewHeight);
}

}  // namespace ZGUI
