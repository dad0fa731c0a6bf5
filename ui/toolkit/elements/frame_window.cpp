// The title bar's drag and roll-up, and the frame window's border zones, roll-up, close
// notification and its twelve properties.
#include "zgui/elements/frame_window.h"

#include <algorithm>

#include "zgui/coord_converter.h"
#include "zgui/event_ids.h"
#include "zgui/input_event.h"
#include "zgui/mouse_cursor.h"
#include "zgui/property_helper.h"
#include "zgui/renderer.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"

namespace ZGUI {

// Turns pointer input into moving, sizing and rolling up a frame window. The title bar drags its
// parent through moveByPixels and rolls it up through toggleRollUp, while the frame itself handles
// presses in its border zones. Both follow one pattern: a press captures input and stores a drag
// point in the window's own coordinates, moves act on the distance from that point, and the loss
// of the capture clears the drag flag. The frame finds its title bar and close button by name, and
// initialiseComponents must run once they exist to pass on its settings and subscribe to the
// button.
typedef PropertyHelper PH;

namespace {
Vector2 cursorPosition() {
    // Without a cursor object the position falls back to the origin.
    MouseCursor* cursor = MouseCursor::getSingletonPtr();
    return cursor ? cursor->getPosition() : Vector2(0, 0);
}

Rect displayRect() {
    // With no system or no renderer the result is an empty rectangle at the origin.
    System* sys = System::getSingletonPtr();
    Renderer* renderer = sys ? sys->getRenderer() : nullptr;
    const Size sz = renderer ? renderer->getDisplaySize() : Size(0, 0);
    return Rect(0, 0, sz.d_width, sz.d_height);
}

bool overlaps(const Rect& a, const Rect& b) {
    // The comparisons are strict, so rectangles that merely share an edge do not overlap: for 0 to
    // 10 and 10 to 20, the test 10 < 10 fails.
    return a.d_left < b.d_right && b.d_left < a.d_right && a.d_top < b.d_bottom && b.d_top < a.d_bottom;
}
}  // namespace

// ---- title bar -----------------------------------------------------------------------------------

ZGUI_ELEMENT_PROPERTY(TitlebarProperties, DraggingEnabled, Titlebar, "TitlebarDraggingEnabled",
                      "Property to get/set the state of the dragging enabled setting for the Titlebar.  Value is "
                      "either \"True\" or \"False\".",
                      "bool", "True", true, false, PH::boolToString(w->isDraggingEnabled()),
                      w->setDraggingEnabled(PH::stringToBool(v)))

ClassPropertyTable& Titlebar::Initializer() {
    // Built on the first call and shared by all title bars. The property comes before the table
    // that points to it, so it is also destroyed after it.
    static TitlebarProperties::DraggingEnabled draggingEnabled;
    static ClassPropertyTable table{&draggingEnabled};
    return table;
}

Titlebar::Titlebar(const String& type, const String& name)
    : Window(type, name), d_dragging(false), d_dragPoint(0, 0), d_dragEnabled(true) {
    setAlwaysOnTop(true);
}

void Titlebar::setDraggingEnabled(bool setting) {
    // Setting the same value again raises no event.
    if (d_dragEnabled == setting) return;
    d_dragEnabled = setting;
    // Switching dragging off in mid-drag gives up the input, so the bar does not go on following
    // the pointer.
    if (!setting && d_dragging) releaseInput();
    WindowEventArgs args(this);
    onDraggingModeChanged(args);
}

void Titlebar::onFontChanged(WindowEventArgs& e) {
    Window::onFontChanged(e);
    // A new font can change the room the bar needs, so the parent lays out its children again.
    if (d_parent) d_parent->performChildWindowLayout();
}

void Titlebar::beginDrag(const Vector2& position, EventArgs& e) {
    // captureInput comes last because it has an effect: a bar without a parent or with dragging
    // off must not take the input.
    if (d_parent && d_dragEnabled && captureInput()) {
        d_dragging = true;
        // Kept in the bar's own coordinates, which travel with the frame, so the point stays valid
        // for the whole drag.
        d_dragPoint = CoordConverter::screenToWindow(*this, position);
        MouseCursor* cursor = MouseCursor::getSingletonPtr();
        // Saved so that onCaptureLost can put it back.
        d_oldCursorArea = cursor ? cursor->getConstraintArea() : Rect();
        Window* frame = d_parent;
        // The cursor is held inside the area the frame is clipped to, or the whole display for a
        // frame without a parent, so the bar cannot be dragged out of reach.
        Rect area = frame->getParent() ? frame->getParent()->getInnerRectClipper() : displayRect();
        // The new limit never widens the one already in force. An area from 0 to 800 and an old
        // limit from 100 to 1000 leave 100 to 800.
        area = overlaps(area, d_oldCursorArea) ? area.getIntersection(d_oldCursorArea) : Rect();
        if (cursor) cursor->setConstraintArea(&area);
    }
    // Counted even when no drag starts.
    ++e.handled;
}

void Titlebar::dragTo(const Vector2& position, EventArgs& e) {
    // The parent is tested again because the bar may have been detached since the press.
    if (!d_dragging || !d_parent) return;
    const Vector2 local = CoordConverter::screenToWindow(*this, position);
    // The drag point needs no update, since moving the frame moves the bar too. If it is at x 10
    // and the pointer at local x 14, the frame moves by 4, which brings the pointer back to local
    // x 10.
    const Vector2 delta(local.d_x - d_dragPoint.d_x, local.d_y - d_dragPoint.d_y);
    // The title bar always treats its parent as a frame window; anything else is not moved.
    if (FrameWindow* frame = dynamic_cast<FrameWindow*>(d_parent)) frame->moveByPixels(delta);
    ++e.handled;
}

void Titlebar::toggleParentRollUp(EventArgs& e) {
    // The cast gives null for a missing parent or one that is no frame window, and then nothing
    // rolls up. Whether roll-up is allowed is tested in toggleRollUp.
    if (FrameWindow* frame = dynamic_cast<FrameWindow*>(d_parent)) frame->toggleRollUp();
    ++e.handled;
}

void Titlebar::onMouseButtonDown(MouseEventArgs& e) {
    Window::onMouseButtonDown(e);
    if (e.button == LeftButton) beginDrag(e.position, e);
}

void Titlebar::onTouchDown(TouchEventArgs& e) {
    Window::onTouchDown(e);
    beginDrag(e.position, e);
}

void Titlebar::onMouseMove(MouseEventArgs& e) {
    Window::onMouseMove(e);
    dragTo(e.position, e);
}

void Titlebar::onTouchMove(TouchEventArgs& e) {
    Window::onTouchMove(e);
    dragTo(e.position, e);
}

void Titlebar::onMouseButtonUp(MouseEventArgs& e) {
    Window::onMouseButtonUp(e);
    if (e.button != LeftButton) return;
    // The drag flag and the cursor limit are reset in onCaptureLost, not here.
    releaseInput();
    ++e.handled;
}

void Titlebar::onTouchUp(TouchEventArgs& e) {
    Window::onTouchUp(e);
    releaseInput();
    ++e.handled;
}

void Titlebar::onCaptureLost(WindowEventArgs& e) {
    Window::onCaptureLost(e);
    // Resetting here rather than on button up also covers a capture that ends in another way than
    // by release.
    d_dragging = false;
    if (MouseCursor* cursor = MouseCursor::getSingletonPtr()) cursor->setConstraintArea(&d_oldCursorArea);
}

void Titlebar::onMouseDoubleClicked(MouseEventArgs& e) {
    Window::onMouseDoubleClicked(e);
    if (e.button == LeftButton) toggleParentRollUp(e);
}

void Titlebar::onTouchDoubleClick(TouchEventArgs& e) {
    Window::onTouchDoubleClick(e);
    toggleParentRollUp(e);
}

// ---- frame window --------------------------------------------------------------------------------

const char* const FrameWindow::TitlebarNameSuffix = "__auto_titlebar__";
// The suffixes are appended to the frame's name, so the close button of a frame named "Main" must
// be named "Main__auto_closebutton__" to be found.
const char* const FrameWindow::CloseButtonNameSuffix = "__auto_closebutton__";

// GetExpr and SetStmt are pasted into the property's methods, where w is the frame and v the new
// text. SetStmt may be a whole statement, which is how RollUpState can pass an if.
#define ZGUI_FRAME_BOOL(Cls, Name, Default, Help, GetExpr, SetStmt)                                          \
    ZGUI_ELEMENT_PROPERTY(FrameWindowProperties, Cls, FrameWindow, Name,                                     \
                          "Property to get/set " Help ".  Value is either \"True\" or \"False\".", "bool", Default, \
                          true, false, PH::boolToString(GetExpr), SetStmt)
// Getter and Setter are bare member names, because the macro itself puts w-> before them.
#define ZGUI_FRAME_CURSOR(Cls, Name, What, Getter, Setter)                                                   \
    ZGUI_ELEMENT_PROPERTY(FrameWindowProperties, Cls, FrameWindow, Name,                                     \
                          "Property to get/set the " What " sizing cursor image for the FramwWindow.  Value "   \
                          "should be \"set:[imageset name] image:[image name]\".",                             \
                          "string", "", true, false, PH::imageToString(w->Getter()),                          \
                          w->Setter(PH::stringToImage(v)))

// RollUpState has no plain setter behind it: it toggles when the wanted state differs from the
// present one, so setting the same state twice changes nothing. While roll-up is disabled the
// toggle does nothing, and the state stays.
ZGUI_FRAME_BOOL(SizingEnabled, "SizingEnabled", "True", "the state of the sizable setting for the FrameWindow",
                w->isSizingEnabled(), w->setSizingEnabled(PH::stringToBool(v)))
ZGUI_FRAME_BOOL(FrameEnabled, "FraFrameEnabled", "True", "the setting for whether the window frame will be displayed",
                w->isFrameEnabled(), w->setFrameEnabled(PH::stringToBool(v)))
ZGUI_FRAME_BOOL(TitlebarEnabled, "TitlebarEnabled", "", "the setting for whether the window title-bar will be enabled",
                w->isTitlebarEnabled(), w->setTitlebarEnabled(PH::stringToBool(v)))
ZGUI_FRAME_BOOL(CloseButtonEnabled, "CloseButtonEnabled", "True",
                "the setting for whether the window close button will be enabled", w->isCloseButtonEnabled(),
                w->setCloseButtonEnabled(PH::stringToBool(v)))
ZGUI_FRAME_BOOL(RollUpEnabled, "RollUpEnabled", "True",
                "the setting for whether the user is able to roll-up / shade the window", w->isRollUpEnabled(),
                w->setRollUpEnabled(PH::stringToBool(v)))
ZGUI_FRAME_BOOL(RollUpState, "RollUpState", "False", "the roll-up / shade state of the window", w->isRolledUp(),
                if (PH::stringToBool(v) != w->isRolledUp()) w->toggleRollUp())
ZGUI_FRAME_BOOL(DragMovingEnabled, "DragMovingEnabled", "True",
                "the setting for whether the user may drag the window around by its title bar",
                w->isDragMovingEnabled(), w->setDragMovingEnabled(PH::stringToBool(v)))
ZGUI_ELEMENT_PROPERTY(FrameWindowProperties, SizingBorderThickness, FrameWindow, "SizingBorderThickness",
                      "Property to get/set the setting for the sizing border thickness.  Value is a float specifying "
                      "the border thickness in pixels.",
                      "float", "8", true, false, PH::floatToString(w->getSizingBorderThickness()),
                      w->setSizingBorderThickness(PH::stringToFloat(v)))
ZGUI_FRAME_CURSOR(NSSizingCursorImage, "NSSizingCursorImage", "N-S (up-down)", getNSSizingCursorImage,
                  setNSSizingCursorImage)
ZGUI_FRAME_CURSOR(EWSizingCursorImage, "EWSizingCursorImage", "E-W (left-right)", getEWSizingCursorImage,
                  setEWSizingCursorImage)
ZGUI_FRAME_CURSOR(NWSESizingCursorImage, "NWSESizingCursorImage", "NW-SE diagonal", getNWSESizingCursorImage,
                  setNWSESizingCursorImage)
ZGUI_FRAME_CURSOR(NESWSizingCursorImage, "NESWSizingCursorImage", "NE-SW diagonal", getNESWSizingCursorImage,
                  setNESWSizingCursorImage)

ClassPropertyTable& FrameWindow::Initializer() {
    // A new property needs both a static object here and an entry in the table below.
    static FrameWindowProperties::SizingEnabled p1;
    static FrameWindowProperties::FrameEnabled p2;
    static FrameWindowProperties::TitlebarEnabled p3;
    static FrameWindowProperties::CloseButtonEnabled p4;
    static FrameWindowProperties::RollUpEnabled p5;
    static FrameWindowProperties::RollUpState p6;
    static FrameWindowProperties::DragMovingEnabled p7;
    static FrameWindowProperties::SizingBorderThickness p8;
    static FrameWindowProperties::NSSizingCursorImage p9;
    static FrameWindowProperties::EWSizingCursorImage p10;
    static FrameWindowProperties::NWSESizingCursorImage p11;
    static FrameWindowProperties::NESWSizingCursorImage p12;
    static ClassPropertyTable table{&p1, &p2, &p3, &p4, &p5, &p6, &p7, &p8, &p9, &p10, &p11, &p12};
    return table;
}

// The border size of 8 repeats the default text of SizingBorderThickness, so the two have to
// change together. Child windows are not looked up yet; that waits for initialiseComponents.
FrameWindow::FrameWindow(const String& type, const String& name)
    : Window(type, name),
      d_frameEnabled(true),
      d_rollUpEnabled(true),
      d_rolledup(false),
      d_sizingEnabled(true),
      d_beingSized(false),
      d_borderSize(8),
      d_dragPoint(0, 0),
      d_nsSizingCursor(nullptr),
      d_ewSizingCursor(nullptr),
      d_nwseSizingCursor(nullptr),
      d_neswSizingCursor(nullptr),
      d_dragMovable(true) {}

uint FrameWindow::getMemoryUsage() const {
    // Adds just the fields this class has beyond Window, since the base has already counted its
    // own part.
    return Window::getMemoryUsage() +
           uint(sizeof(FrameWindow) - sizeof(Window));
}

Window* FrameWindow::findChild(const char* suffix) const {
    // The child is looked up on each call and no pointer is kept, so the frame never holds on to
    // one that has been destroyed.
    WindowManager* wm = WindowManager::getSingletonPtr();
    return wm ? wm->getWindow(d_name + suffix) : nullptr;
}

// Also null when a window has the right name but is not a Titlebar; callers have to test the
// result.
Titlebar* FrameWindow::getTitlebar() const { return dynamic_cast<Titlebar*>(findChild(TitlebarNameSuffix)); }

Window* FrameWindow::getCloseButton() const { return findChild(CloseButtonNameSuffix); }

void FrameWindow::setFrameEnabled(bool setting) {
    d_frameEnabled = setting;
    invalidate();
}

bool FrameWindow::isTitlebarEnabled() const {
    // The state is read from the bar itself, so a frame without one reports false.
    Window* bar = getTitlebar();
    return bar && !bar->isDisabled();
}

void FrameWindow::setTitlebarEnabled(bool setting) {
    if (Window* bar = getTitlebar()) {
        // Enabled and visible are switched together. Without a bar the call has no effect, and the
        // setting is not remembered for later.
        bar->setEnabled(setting);
        bar->setVisible(setting);
    }
}

bool FrameWindow::isCloseButtonEnabled() const {
    Window* button = getCloseButton();
    return button && !button->isDisabled();
}

void FrameWindow::setCloseButtonEnabled(bool setting) {
    if (Window* button = getCloseButton()) {
        button->setEnabled(setting);
        button->setVisible(setting);
    }
}

void FrameWindow::setRollUpEnabled(bool setting) {
    // The window must be unrolled before the flag is cleared: toggleRollUp returns at once when
    // roll-up is disabled, and the reverse order would leave the window stuck rolled up.
    if (!setting && d_rolledup) toggleRollUp();
    d_rollUpEnabled = setting;
}

void FrameWindow::toggleRollUp() {
    if (!d_rollUpEnabled) return;
    // Flipped before the event, so subscribers read the new state from isRolledUp.
    d_rolledup = !d_rolledup;
    WindowEventArgs args(this);
    onRollUpToggled(args);
}

void FrameWindow::setDragMovingEnabled(bool setting) {
    if (d_dragMovable == setting) return;
    d_dragMovable = setting;
    // If the bar does not exist yet, the stored flag reaches it later through
    // initialiseComponents.
    if (Titlebar* bar = getTitlebar()) bar->setDraggingEnabled(setting);
}

void FrameWindow::moveByPixels(const Vector2& offset) {
    UVector2 pos = getPosition();
    // Only the pixel part changes; the part relative to the parent stays. A position of half the
    // parent's width plus 10 pixels, moved by 4, becomes half plus 14.
    pos.d_x.d_offset += offset.d_x;
    pos.d_y.d_offset += offset.d_y;
    setPosition(pos);
}

bool FrameWindow::isHit(const Vector2& position, bool) const {
    // A rolled-up frame is never hit itself. The caller's second argument is ignored, and the base
    // is always given false.
    return Window::isHit(position, false) && !d_rolledup;
}

bool FrameWindow::closeButtonClickHandler(const EventArgs&) {
    // The frame does not close itself here: the click is just turned into EventCloseClicked, and
    // acting on it is left to subscribers.
    WindowEventArgs args(this);
    onCloseClicked(args);
    return true;
}

void FrameWindow::initialiseComponents() {
    Titlebar* bar = getTitlebar();
    if (bar) {
        // Passes on a drag setting and a text that may have been set before the bar existed.
        bar->setDraggingEnabled(d_dragMovable);
        bar->setText(getText());
    }
    if (Window* button = getCloseButton())
        button->subscribeEvent(EventClicked, SubscriberSlot(&FrameWindow::closeButtonClickHandler, this));
    performChildWindowLayout();
}

Rect FrameWindow::getSizingRect() const {
    // The origin is 0, 0 because the points tested against it are in the frame's own coordinates.
    return Rect(0, 0, getPixelSize().d_width, getPixelSize().d_height);
}

FrameWindow::SizingLocation FrameWindow::getSizingZoneAt(const Vector2& point) const {
    if (!isSizingEnabled()) return SizingNone;
    const Rect frame = getSizingRect();
    if (!frame.isPointInRect(Point(point.d_x, point.d_y))) return SizingNone;
    // These lines lie one border width inside each edge. In a window of 200 by 100 with a border
    // of 8, left is x below 8, right is x from 192, top is y below 8 and bottom is y from 92.
    const float L = frame.d_left + d_borderSize;
    const float T = frame.d_top + d_borderSize;
    const float R = frame.d_right - d_borderSize;
    const float B = frame.d_bottom - d_borderSize;
    const bool top = point.d_y < T, bottom = point.d_y >= B, left = point.d_x < L, right = point.d_x >= R;
    // Corners are tested before edges, or the edges would claim them: in that window the point
    // 195, 95 is both right and bottom. Where the bands overlap in a very small window, top and
    // left win.
    if (top && left) return SizingTopLeft;
    if (top && right) return SizingTopRight;
    if (bottom && left) return SizingBottomLeft;
    if (bottom && right) return SizingBottomRight;
    if (top) return SizingTop;
    if (bottom) return SizingBottom;
    if (left) return SizingLeft;
    if (right) return SizingRight;
    return SizingNone;
}

void FrameWindow::updateSizingCursor(const Vector2& point) const {
    const Image* image;
    switch (getSizingZoneAt(point)) {
        // Opposite corners share one image, as do opposite edges, because they are dragged along
        // the same line.
        case SizingTopLeft:
        case SizingBottomRight: image = d_nwseSizingCursor; break;
        case SizingTopRight:
        case SizingBottomLeft: image = d_neswSizingCursor; break;
        case SizingTop:
        case SizingBottom: image = d_nsSizingCursor; break;
        case SizingLeft:
        case SizingRight: image = d_ewSizingCursor; break;
        default: image = getMouseCursor(true); break;
    }
    if (MouseCursor* cursor = MouseCursor::getSingletonPtr()) cursor->setImage(image);
}

void FrameWindow::onRollUpToggled(WindowEventArgs& e) {
    // Rolling up changes what is drawn and the area the window covers, so drawing, clipping and
    // screen area are brought up to date before subscribers hear of it.
    invalidate();
    notifyClippingChanged();
    notifyScreenAreaChanged(true);
    fireWindowEvent(EventRollupToggled, e);
}

void FrameWindow::onCloseClicked(WindowEventArgs& e) { fireWindowEvent(EventCloseClicked, e); }

void FrameWindow::onDragSizingStarted(WindowEventArgs& e) { fireWindowEvent(EventDragSizingStarted, e); }

void FrameWindow::onDragSizingEnded(WindowEventArgs& e) { fireWindowEvent(EventDragSizingEnded, e); }

void FrameWindow::onTextChanged(WindowEventArgs& e) {
    Window::onTextChanged(e);
    // The bar shows the frame's text, so it gets the new one before the layout is done.
    if (Titlebar* bar = getTitlebar()) bar->setText(getText());
    performChildWindowLayout();
}

void FrameWindow::onActivated(ActivationEventArgs& e) {
    Window::onActivated(e);
    // Redrawn so that the bar can show whether its frame is active.
    if (Titlebar* bar = getTitlebar()) bar->invalidate();
}

void FrameWindow::onDeactivated(ActivationEventArgs& e) {
    Window::onDeactivated(e);
    if (Titlebar* bar = getTitlebar()) bar->invalidate();
}

void FrameWindow::pressAt(const Vector2& position, EventArgs& e) {
    if (!isSizingEnabled()) return;
    const Vector2 local = CoordConverter::screenToWindow(*this, position);
    // The zone is tested first, so a press inside the borders does not capture the input. Unlike
    // the title bar, the frame counts a press as handled only when a drag starts.
    if (getSizingZoneAt(local) != SizingNone && captureInput()) {
        d_beingSized = true;
        d_dragPoint = local;
        WindowEventArgs args(this);
        onDragSizingStarted(args);
        ++e.handled;
    }
}

void FrameWindow::moveAt(const Vector2& position, EventArgs& e) {
    System* sys = System::getSingletonPtr();
    // Moves are acted on only when this frame is itself the target window, not when a child or
    // another window is.
    if (!sys || sys->getTargetWindow(cursorPosition(), false) != this) return;
    if (isSizingEnabled()) {
        // During a drag the pointer resizes the window; otherwise it just picks the cursor image
        // for the zone it is over.
        if (d_beingSized) {
            sizeTo(CoordConverter::screenToWindow(*this, position));
        } else {
            updateSizingCursor(CoordConverter::screenToWindow(*this, position));
        }
    }
    ++e.handled;
}

// The dragged edges follow the pointer: a right or bottom edge moves with it, and the drag point
// with the edge; a left or top edge moves the window's corner, under which the drag point stays.
// The window keeps at least its two borders across, so that its edges never cross.
void FrameWindow::sizeTo(const Vector2& point) {
    // The zone is worked out anew from the drag point on each move, so the point must stay within
    // the border it was pressed on. With a width of 200 and a press at x 195, moving to 205 makes
    // the width 210 and the drag point 205, which is still in the right border starting at 202.
    const SizingLocation zone = getSizingZoneAt(d_dragPoint);
    const bool left = zone == SizingTopLeft || zone == SizingBottomLeft || zone == SizingLeft;
    const bool right = zone == SizingTopRight || zone == SizingBottomRight || zone == SizingRight;
    const bool top = zone == SizingTopLeft || zone == SizingTopRight || zone == SizingTop;
    const bool bottom = zone == SizingBottomLeft || zone == SizingBottomRight || zone == SizingBottom;
    const Size now = getPixelSize();
    const float least = 2 * d_borderSize;
    UVector2 position = getPosition();
    UVector2 size = getSize();
    // How far each axis may shrink: to the least size, never below what it has.
    const float roomX = std::max(0.0f, now.d_width - least), roomY = std::max(0.0f, now.d_height - least);
    float dx = point.d_x - d_dragPoint.d_x, dy = point.d_y - d_dragPoint.d_y;
    if (right) {
        // Limits shrinking, not growing. With a width of 20 and a border of 8 the least width is
        // 16 and the room 4, so a dx of -10 becomes -4.
        dx = std::max(dx, -roomX);
        size.d_x.d_offset += dx;
        // Adds the limited dx, not the pointer's full way, so the point stays at the edge when the
        // pointer runs past the least size.
        d_dragPoint.d_x += dx;
    } else if (left) {
        // Moving the left edge to the right shrinks the window, so here the limit is an upper one.
        dx = std::min(dx, roomX);
        // Position and size change by opposite amounts, which keeps the right edge where it is.
        position.d_x.d_offset += dx;
        size.d_x.d_offset -= dx;
    }
    if (bottom) {
        dy = std::max(dy, -roomY);
        size.d_y.d_offset += dy;
        d_dragPoint.d_y += dy;
    } else if (top) {
        dy = std::min(dy, roomY);
        position.d_y.d_offset += dy;
        size.d_y.d_offset -= dy;
    }
    // Position and size go in together, so a drag of the left or top edge has no step in which the
    // opposite edge has moved.
    setArea_impl(position, size, false, true);
}

void FrameWindow::release(EventArgs& e) {
    // A button up that does not end this frame's own capture is not counted as handled.
    if (!isCapturedByThis()) return;
    releaseInput();
    ++e.handled;
}

void FrameWindow::onMouseButtonDown(MouseEventArgs& e) {
    Window::onMouseButtonDown(e);
    if (e.button == LeftButton) pressAt(e.position, e);
}

void FrameWindow::onTouchDown(TouchEventArgs& e) {
    Window::onTouchDown(e);
    pressAt(e.position, e);
}

void FrameWindow::onMouseMove(MouseEventArgs& e) {
    Window::onMouseMove(e);
    moveAt(e.position, e);
}

void FrameWindow::onTouchMove(TouchEventArgs& e) {
    Window::onTouchMove(e);
    moveAt(e.position, e);
}

void FrameWindow::onMouseButtonUp(MouseEventArgs& e) {
    Window::onMouseButtonUp(e);
    if (e.button == LeftButton) release(e);
}

void FrameWindow::onTouchUp(TouchEventArgs& e) {
    Window::onTouchUp(e);
    release(e);
}

void FrameWindow::onCaptureLost(WindowEventArgs& e) {
    Window::onCaptureLost(e);
    // Lowered before the event, so subscribers to the end of sizing find a frame that is no longer
    // being sized.
    d_beingSized = false;
    WindowEventArgs args(this);
    onDragSizingEnded(args);
    ++e.handled;
}

}  // namespace ZGUI
