// The clipped container's clip area and the scrolled container's content tracking.
#include "zgui/elements/scrolled_container.h"

#include "zgui/event_ids.h"
#include "zgui/property_helper.h"
#include "zgui/rendering_surface.h"

#include <algorithm>

namespace ZGUI {

// ---- clipped container ----------------------------------------------------------------------------

ClippedContainer::ClippedContainer(const String& type, const String& name)
    : Window(type, name), d_clipperWindow(nullptr) {}

void ClippedContainer::setClipArea(const Rect& r) {
    // An equal rectangle returns early, which avoids a redraw and a clipping update for nothing.
    if (r == d_clipArea) return;
    d_clipArea = r;
    invalidate();
    notifyClippingChanged();
}

// The window is stored as a plain pointer and not owned here. Null is also the initial state, so
// passing it returns the container to having no clipper window.
void ClippedContainer::setClipperWindow(Window* w) {
    if (w == d_clipperWindow) return;
    d_clipperWindow = w;
    invalidate();
    notifyClippingChanged();
}

void ClippedContainer::onChildRemoved(WindowEventArgs& e) {
    Window::onChildRemoved(e);
    fireWindowEvent(EventChildRemoved, e);
}

// ---- scrolled container -----------------------------------------------------------------------------

ZGUI_ELEMENT_PROPERTY(ScrolledContainerProperties, ContentPaneAutoSized, ScrolledContainer, "ContentPaneAutoSized",
                      "Property to get/set the setting which controls whether the content pane will auto-size "
                      "itself.  Value is either \"True\" or \"False\".",
                      "bool", "True", true, false, PropertyHelper::boolToString(w->isContentPaneAutoSized()),
                      w->setContentPaneAutoSized(PropertyHelper::stringToBool(v)))
ZGUI_ELEMENT_PROPERTY(ScrolledContainerProperties, ContentArea, ScrolledContainer, "ContentArea",
                      "Property to get/set the current content area rectangle of the content pane.  "
                      "Value is \"l:[float] t:[float] r:[float] b:[float]\".",
                      "string", "l:0.000000 t:0.000000 r:0.000000 b:0.000000", true, false,
                      PropertyHelper::rectToString(w->getContentArea()),
                      w->setContentArea(PropertyHelper::stringToRect(v)))
ZGUI_ELEMENT_PROPERTY(ScrolledContainerProperties, ChildExtentsArea, ScrolledContainer, "ChildExtentsArea",
                      "Property to get the current content extents rectangle.  "
                      "Value is \"l:[float] t:[float] r:[float] b:[float]\".",
                      "string", "l:0.000000 t:0.000000 r:0.000000 b:0.000000", true, false,
                      PropertyHelper::rectToString(w->getChildExtentsArea()), (void)w;
                      (void)v)

ClassPropertyTable& ScrolledContainer::Initializer() {
    // The table holds the addresses of these statics, so they are declared before it. All
    // instances share the one table.
    static ScrolledContainerProperties::ContentPaneAutoSized autoSized;
    static ScrolledContainerProperties::ContentArea contentArea;
    static ScrolledContainerProperties::ChildExtentsArea childExtents;
    static ClassPropertyTable table{&autoSized, &contentArea, &childExtents};
    return table;
}

ScrolledContainer::ScrolledContainer(const String& type, const String& name)
    : Window(type, name), d_autosizePane(true) {}

ScrolledContainer::~ScrolledContainer() {
    // The subscriptions point back at this object. A child that outlives the container would
    // otherwise call a destroyed handler on its next move.
    for (auto& entry : d_eventConnections) entry.second->disconnect();
}

void ScrolledContainer::setContentPaneAutoSized(bool setting) {
    if (d_autosizePane == setting) return;
    // The flag is stored before the notification, because onAutoSizeSettingChanged reads it to
    // decide whether to measure the content.
    d_autosizePane = setting;
    WindowEventArgs args(this);
    onAutoSizeSettingChanged(args);
}

void ScrolledContainer::setContentArea(const Rect& area) {
    // While auto-sizing is on, the area belongs to the measurement in onContentChanged, so a value
    // set from outside is ignored. To set it by hand, turn auto-sizing off first.
    if (d_autosizePane) return;
    d_contentArea = area;
    WindowEventArgs args(this);
    onContentChanged(args);
}

Rect ScrolledContainer::getChildExtentsArea() const {
    Rect extents;
    for (size_t i = 0; i < getChildCount(); ++i) {
        // Child areas can be relative, so they are resolved against this container's current pixel
        // size. The same child can thus give different extents after a resize.
        const Rect area = getChildAtIdx(i)->getArea().asAbsolute(d_pixelSize);
        extents.d_left = std::min(extents.d_left, area.d_left);
        extents.d_top = std::min(extents.d_top, area.d_top);
        extents.d_right = std::max(extents.d_right, area.d_right);
        extents.d_bottom = std::max(extents.d_bottom, area.d_bottom);
    }
    // Sides are only pushed outwards from the default rectangle, so without children that default
    // is returned as it is.
    return extents;
}

void ScrolledContainer::onContentChanged(WindowEventArgs& e) {
    // This is where the stored area is refreshed, before the event, so listeners read the new
    // value. With auto-sizing off the area stays as set and only the event is raised.
    if (d_autosizePane) d_contentArea = getChildExtentsArea();
    fireWindowEvent(EventContentChanged, e);
}

void ScrolledContainer::onAutoSizeSettingChanged(WindowEventArgs& e) {
    fireWindowEvent(EventAutoSizeSettingChanged, e);
    // The flag is read after the event, so a listener that changes the setting in its handler is
    // respected. Turning auto-sizing off leaves the last measured area in place.
    if (d_autosizePane) {
        WindowEventArgs args(this);
        onContentChanged(args);
    }
}

bool ScrolledContainer::handleChildMoved(const EventArgs&) {
    WindowEventArgs args(this);
    onContentChanged(args);
    return true;
}

void ScrolledContainer::dropConnections(Window* child) {
    auto range = d_eventConnections.equal_range(child);
    // The map can hold several connections for one child, so the whole range is disconnected. This
    // must precede the erase, which discards the handles.
    for (auto it = range.first; it != range.second; ++it) it->second->disconnect();
    d_eventConnections.erase(range.first, range.second);
}

void ScrolledContainer::onChildAdded(WindowEventArgs& e) {
    Window::onChildAdded(e);
    // Only moves are followed: a child resized in place counts at the next content change.
    d_eventConnections.insert(std::make_pair(
        e.window, e.window->subscribeEvent(EventMoved, SubscriberSlot(&ScrolledContainer::handleChildMoved, this))));
    e.window->notifyScreenAreaChanged(false);
    // The incoming arguments name the child, so fresh ones are built to name the container as the
    // window whose content changed.
    WindowEventArgs args(this);
    onContentChanged(args);
}

void ScrolledContainer::onChildRemoved(WindowEventArgs& e) {
    Window::onChildRemoved(e);
    // The connection goes before the new measurement, so later moves of the former child no longer
    // count as content changes here.
    dropConnections(e.window);
    WindowEventArgs args(this);
    onContentChanged(args);
}

void ScrolledContainer::onParentSized(WindowEventArgs& e) {
    Window::onParentSized(e);
    WindowEventArgs args(this);
    // Children with relative areas take on other pixel areas when the sizes change, so the extents
    // are measured again even though no child moved.
    onContentChanged(args);
}

Rect ScrolledContainer::getUnclippedInnerRect_impl() const {
    if (!d_parent) return Window::getUnclippedInnerRect_impl();
    // The position is the pane's own, so children scroll along with it, but the size is the
    // parent's. For a pane moved to -40 inside a 300 by 200 view, the rectangle starts at -40 and
    // still measures 300 by 200.
    return Rect(getUnclippedOuterRect().getPosition(), d_parent->getUnclippedInnerRect().getSize());
}

Rect ScrolledContainer::getInnerRectClipper_impl() const {
    if (!d_parent) return Window::getInnerRectClipper_impl();
    // A pane with its own rendering window is clipped to its own full inner area. This test has to
    // precede the parent's clipper, which would otherwise apply.
    if (d_surface && d_surface->isRenderingWindow()) return Window::getUnclippedInnerRect_impl();
    return d_parent->getInnerRectClipper();
}

Rect ScrolledContainer::getHitTestRect_impl() const {
    if (!d_parent) return Window::getHitTestRect_impl();
    // Hits are tested against the parent's area, not the pane's own, which may be larger or
    // scrolled partly out of view.
    return d_parent->getHitTestRect();
}

}  // namespace ZGUI
