// The drag container: press, threshold and sticky pick-up, following the pointer, drop targets,
// the drop and the restore of position, alpha and clipping.
#include "zgui/elements/drag_container.h"

#include "zgui/coord_converter.h"
#include "zgui/event_ids.h"
#include "zgui/input_event.h"
#include "zgui/mouse_cursor.h"
#include "zgui/property_helper.h"
#include "zgui/rendering_surface.h"
#include "zgui/system.h"

#include <cmath>

namespace ZGUI {

// Each property here turns text into a setter call and a getter's result back into text. The
// default strings for the flags, alpha 0.5 and threshold 8 repeat the constructor's values, so
// change both together. An empty DragCursorImage string is skipped, so it leaves the image set
// earlier in place.
ZGUI_ELEMENT_PROPERTY(DragContainerProperties, DraggingEnabled, DragContainer, "ContainerDraggingEnabled",
                      "Property to get/set the state of the dragging enabled setting for the DragContainer.  "
                      "Value is either \"True\" or \"False\".",
                      "bool", "True", true, false, PropertyHelper::boolToString(w->isDraggingEnabled()),
                      w->setDraggingEnabled(PropertyHelper::stringToBool(v)))
ZGUI_ELEMENT_PROPERTY(DragContainerProperties, DragAlpha, DragContainer, "DragAlpha",
                      "Property to get/set the dragging alpha value.  Value is a float.", "float", "0.500000", true,
                      false, PropertyHelper::floatToString(w->getDragAlpha()),
                      w->setDragAlpha(PropertyHelper::stringToFloat(v)))
ZGUI_ELEMENT_PROPERTY(DragContainerProperties, DragThreshold, DragContainer, "DragThreshold",
                      "Property to get/set the dragging threshold value.  Value is a float.", "float", "8.000000",
                      true, false, PropertyHelper::floatToString(w->getDragThreshold()),
                      w->setDragThreshold(PropertyHelper::stringToFloat(v)))
ZGUI_ELEMENT_PROPERTY(DragContainerProperties, DragCursorImage, DragContainer, "DragCursorImage",
                      "Property to get/set the mouse cursor image used when dragging.  "
                      "Value should be \"set:<imageset name> image:<image name>\".",
                      "string", "", true, false, PropertyHelper::imageToString(w->getDragCursorImage()),
                      if (!v.empty()) w->setDragCursorImage(PropertyHelper::stringToImage(v)))
ZGUI_ELEMENT_PROPERTY(DragContainerProperties, StickyMode, DragContainer, "StickyMode",
                      "Property to get/set the state of the sticky mode setting for the DragContainer.  "
                      "Value is either \"True\" or \"False\".",
                      "bool", "True", true, false, PropertyHelper::boolToString(w->isStickyModeEnabled()),
                      w->setStickyModeEnabled(PropertyHelper::stringToBool(v)))
ZGUI_ELEMENT_PROPERTY(DragContainerProperties, FixedDragOffset, DragContainer, "FixedDragOffset",
                      "Property to get/set the fixed offset of the DragContainer while dragging.  "
                      "Value is \"{{[sx],[ox]},{[sy],[oy]}}\".",
                      "string", "{{0,0},{0,0}}", true, false, PropertyHelper::uvector2ToString(w->getFixedDragOffset()),
                      w->setFixedDragOffset(PropertyHelper::stringToUVector2(v)))
ZGUI_ELEMENT_PROPERTY(DragContainerProperties, UseFixedDragOffset, DragContainer, "UseFixedDragOffset",
                      "Property to get/set whether the DragContainer uses its fixed offset while dragging.  "
                      "Value is either \"True\" or \"False\".",
                      "bool", "False", true, false, PropertyHelper::boolToString(w->isUsingFixedDragOffset()),
                      w->setUsingFixedDragOffset(PropertyHelper::stringToBool(v)))

ClassPropertyTable& DragContainer::Initializer() {
    // The table stores pointers to these objects, so they are static like the table itself: built
    // on the first call and kept for later ones. A new property needs both an object here and an
    // entry in the table.
    static DragContainerProperties::DraggingEnabled draggingEnabled;
    static DragContainerProperties::DragAlpha dragAlpha;
    static DragContainerProperties::DragThreshold dragThreshold;
    static DragContainerProperties::DragCursorImage dragCursorImage;
    static DragContainerProperties::StickyMode stickyMode;
    static DragContainerProperties::FixedDragOffset fixedDragOffset;
    static DragContainerProperties::UseFixedDragOffset useFixedDragOffset;
    static ClassPropertyTable table{&draggingEnabled, &dragAlpha,       &dragThreshold,     &dragCursorImage,
                                    &stickyMode,      &fixedDragOffset, &useFixedDragOffset};
    return table;
}

DragContainer::DragContainer(const String& type, const String& name)
    : Window(type, name),
      d_draggingEnabled(true),
      d_leftMouseDown(false),
      d_dragging(false),
      d_dragThreshold(8.0f),
      d_dragAlpha(0.5f),
      d_storedAlpha(0),
      d_storedClipState(false),
      d_dropTarget(nullptr),
      d_dragCursorImage(nullptr),
      d_dropflag(false),
      d_stickyMode(true),
      d_pickedUp(false),
      d_usingFixedDragOffset(false) {}

// Setting the value it already has returns early and raises no event. Otherwise the field is
// written before the handler runs, because onDragEnabledChanged reads the new value to decide
// whether a running drag must stop.
void DragContainer::setDraggingEnabled(bool setting) {
    if (d_draggingEnabled == setting) return;
    d_draggingEnabled = setting;
    WindowEventArgs args(this);
    onDragEnabledChanged(args);
}

void DragContainer::setDragAlpha(float alpha) {
    if (d_dragAlpha == alpha) return;
    d_dragAlpha = alpha;
    WindowEventArgs args(this);
    onDragAlphaChanged(args);
}

void DragContainer::setDragThreshold(float pixels) {
    if (d_dragThreshold == pixels) return;
    d_dragThreshold = pixels;
    WindowEventArgs args(this);
    onDragThresholdChanged(args);
}

// An image set on this container wins. Without one, the System's default cursor is used, and with
// no System the result is null.
const Image* DragContainer::getDragCursorImage() const {
    if (d_dragCursorImage) return d_dragCursorImage;
    System* sys = System::getSingletonPtr();
    return sys ? sys->getDefaultMouseCursor() : nullptr;
}

void DragContainer::setDragCursorImage(const Image* image) {
    if (d_dragCursorImage == image) return;
    d_dragCursorImage = image;
    WindowEventArgs args(this);
    onDragMouseCursorChanged(args);
}

// The axes are tested separately and the limit itself does not count as exceeded. With a press at
// (10,10) and a threshold of 8, a pointer at (18,18) does not start a drag, while (19,10) does, as
// 9 > 8.
bool DragContainer::isDraggingThresholdExceeded(const Vector2& local) const {
    const float dx = std::fabs(local.d_x - d_dragPoint.d_x.asAbsolute(d_pixelSize.d_width));
    const float dy = std::fabs(local.d_y - d_dragPoint.d_y.asAbsolute(d_pixelSize.d_height));
    return dx > d_dragThreshold || dy > d_dragThreshold;
}

// Leaves d_dragging false when dragging is disabled. Clipping and alpha are saved and changed
// before d_dragging is set: once it is true, onClippingChanged and onAlphaChanged take a change as
// the value to restore later, and the drag alpha would overwrite the saved one.
void DragContainer::initialiseDragging() {
    if (!d_draggingEnabled) return;
    d_storedClipState = isClippedByParent();
    setClippedByParent(false);
    d_storedAlpha = d_alpha;
    setAlpha(d_dragAlpha);
    d_startPosition = getPosition();
    d_dragging = true;
    setDrawnLast(true);
    notifyScreenAreaChanged(true);
    // This must follow the change of d_dragging, which decides which of the two cursors is shown.
    updateActiveMouseCursor();
}

// The pointer arrives relative to the container's current position, so the difference from the
// grab point is the step to move. Grabbed at (12,5) with the pointer now at (15,9), the container
// moves by (3,4), which brings the grab point back under the pointer. d_dragPoint has zero scales,
// so with it only the pixel offsets change.
void DragContainer::doDragging(const Vector2& local) {
    const UVector2& offset = d_usingFixedDragOffset ? d_fixedDragOffset : d_dragPoint;
    setPosition(getPosition() + UVector2(UDim(-offset.d_x.d_scale, local.d_x - offset.d_x.d_offset),
                                         UDim(-offset.d_y.d_scale, local.d_y - offset.d_y.d_offset)));
    WindowEventArgs args(this);
    onDragPositionChanged(args);
}

void DragContainer::updateActiveMouseCursor() const {
    if (MouseCursor* cursor = MouseCursor::getSingletonPtr())
        cursor->setImage(d_dragging ? getDragCursorImage() : getMouseCursor(true));
}

// Dragging is set up before the event fires, so subscribers find the container already with its
// drag alpha, clipping and cursor.
void DragContainer::onDragStarted(WindowEventArgs& e) {
    initialiseDragging();
    fireWindowEvent(EventDragStarted, e);
}

// Runs while the container still has its dragged position, since release gives up the capture only
// afterwards. Subscribers hear of the end before the drop target hears of the drop. With no
// target, the container simply returns to its start position when the capture goes.
void DragContainer::onDragEnded(WindowEventArgs& e) {
    fireWindowEvent(EventDragEnded, e);
    if (d_dropTarget) {
        // A target that moves the container while told of the drop keeps it there (onMoved).
        d_dropflag = true;
        d_dropTarget->notifyDragDropItemDropped(this);
        d_dropflag = false;
    }
}

// Called after every step of doDragging. Subscribers are told first, then the window under the
// cursor is looked up. Without a GUI sheet there is nothing to search and the drop target stays as
// it was.
void DragContainer::onDragPositionChanged(WindowEventArgs& e) {
    fireWindowEvent(EventDragPositionChanged, e);
    System* sys = System::getSingletonPtr();
    Window* sheet = sys ? sys->getGUISheet() : nullptr;
    if (!sheet) return;
    // Disabled for the moment so that the search skips the container itself. The cursor's
    // position is used for touch drags too.
    const bool wasEnabled = testFlag(WF_Enabled);
    setFlag(WF_Enabled, false);
    MouseCursor* cursor = MouseCursor::getSingletonPtr();
    Window* found = sheet->getTargetChildAtPosition(cursor ? cursor->getPosition() : Vector2(0, 0), false);
    // Puts back the saved state rather than true, so a container that was disabled before the
    // search stays disabled.
    setFlag(WF_Enabled, wasEnabled);
    // Over empty space the sheet itself counts as the window found, so the event arguments below
    // do not carry a null window.
    if (!found) found = sheet;
    if (found != d_dropTarget) {
        DragDropEventArgs args(found);
        args.dragDropItem = this;
        onDropTargetChanged(args);
    }
}

void DragContainer::onDragEnabledChanged(WindowEventArgs& e) {
    fireWindowEvent(EventDragEnabledChanged, e);
    // Switching dragging off in mid-drag gives up the capture, and onCaptureLost then restores the
    // container. onDragEnded is not called on this path, so no target receives a drop.
    if (!d_draggingEnabled && d_dragging && isCapturedByThis()) releaseInput();
}

void DragContainer::onDragAlphaChanged(WindowEventArgs& e) {
    fireWindowEvent(EventDragAlphaChanged, e);
    if (d_dragging) {
        // setAlpha passes through onAlphaChanged, which during a drag saves the new alpha as the
        // one to restore. If the saved alpha is 1 and the drag alpha changes to 0.3, d_storedAlpha
        // would become 0.3 and the container would stay faint after the drag, so the 1 is kept
        // aside and written back.
        const float restore = d_storedAlpha;
        setAlpha(d_dragAlpha);
        d_storedAlpha = restore;
    }
}

void DragContainer::onDragMouseCursorChanged(WindowEventArgs& e) {
    fireWindowEvent(EventDragMouseCursorChanged, e);
    updateActiveMouseCursor();
}

void DragContainer::onDragThresholdChanged(WindowEventArgs& e) { fireWindowEvent(EventDragThresholdChanged, e); }

// e.window is the window under the cursor, which need not accept drops itself. The event fires
// while d_dropTarget still names the old target; then the old target is told of the leave before
// the new one is told of the enter.
void DragContainer::onDropTargetChanged(DragDropEventArgs& e) {
    fireWindowEvent(EventDragDropTargetChanged, e);
    if (d_dropTarget) d_dropTarget->notifyDragDropItemLeaves(this);
    d_dropTarget = nullptr;
    // Climbs from the window found through its parents to the nearest one that accepts drops. If
    // none does, d_dropTarget stays null and a release drops on nothing.
    for (Window* w = e.window; w; w = w->getParent()) {
        if (w->isDragDropTarget()) {
            d_dropTarget = w;
            break;
        }
    }
    if (d_dropTarget) d_dropTarget->notifyDragDropItemEnters(this);
}

void DragContainer::onMoved(WindowEventArgs& e) {
    Window::onMoved(e);
    // During the drop notice a move becomes the new start position. onCaptureLost then "restores"
    // the container to where the target put it, not to where the drag began.
    if (d_dropflag) d_startPosition = getPosition();
}

// An alpha set during a drag is kept for later while the drag alpha stays on screen. With a drag
// alpha of 0.5, setting 0.8 saves 0.8, shows 0.5 and gives 0.8 once the drag ends. writeAlpha is
// used because setAlpha would lead back into this handler.
void DragContainer::onAlphaChanged(WindowEventArgs& e) {
    if (d_dragging) {
        d_storedAlpha = d_alpha;
        writeAlpha(d_dragAlpha);
    }
    Window::onAlphaChanged(e);
}

// Works as onAlphaChanged does: the requested clipping is saved for the end of the drag, and the
// flag is cleared directly so that the container stays unclipped until then.
void DragContainer::onClippingChanged(WindowEventArgs& e) {
    if (d_dragging) {
        d_storedClipState = isClippedByParent();
        setFlag(WF_ClippedByParent, false);
    }
    Window::onClippingChanged(e);
}

// The one place where a drag is undone, whether the capture went through a release, through
// disabling or to another window.
void DragContainer::onCaptureLost(WindowEventArgs& e) {
    Window::onCaptureLost(e);
    if (d_dragging) {
        // Cleared before the setters below. Were it still true, onClippingChanged and
        // onAlphaChanged would treat the restored values as changes made during the drag and put
        // the drag look back.
        d_dragging = false;
        setDrawnLast(false);
        setPosition(d_startPosition);
        setClippedByParent(d_storedClipState);
        setAlpha(d_storedAlpha);
        notifyScreenAreaChanged(true);
        updateActiveMouseCursor();
    }
    d_leftMouseDown = false;
    d_dropTarget = nullptr;
    ++e.handled;
}

// The grab point and the pressed flag are set only if the capture was obtained, so without it
// later moves cannot start a drag from this press. The point is stored in pixels relative to the
// container, with zero scales.
void DragContainer::press(const Vector2& position, EventArgs& e) {
    if (captureInput()) {
        const Vector2 local = CoordConverter::screenToWindow(*this, position);
        d_dragPoint = UVector2(UDim(0, local.d_x), UDim(0, local.d_y));
        d_leftMouseDown = true;
    }
    ++e.handled;
}

// The move that passes the threshold only starts the drag. The container begins to follow with the
// next move, which takes the first branch.
void DragContainer::moveTo(const Vector2& position) {
    const Vector2 local = CoordConverter::screenToWindow(*this, position);
    if (d_dragging) {
        doDragging(local);
    } else if (d_leftMouseDown && isDraggingThresholdExceeded(local)) {
        WindowEventArgs args(this);
        onDragStarted(args);
    }
}

// A release has three outcomes: it ends a running drag with a drop, picks the container up in
// sticky mode after a click that started no drag, or just gives up the capture. A sticky drag thus
// takes two clicks: the first release picks up, the second drops.
void DragContainer::release(EventArgs& e) {
    if (d_dragging) {
        d_pickedUp = false;
        WindowEventArgs args(this);
        // The drop must come before releaseInput, because onCaptureLost clears d_dropTarget and
        // moves the container back to its start position.
        onDragEnded(args);
        releaseInput();
        ++e.handled;
    } else if (d_stickyMode && !d_pickedUp) {
        // The capture stays: the container follows the pointer until the next release.
        initialiseDragging();
        d_pickedUp = true;
    } else {
        releaseInput();
        ++e.handled;
    }
}

void DragContainer::onMouseButtonDown(MouseEventArgs& e) {
    Window::onMouseButtonDown(e);
    // Other buttons get the base handling only. Mouse and touch share press, moveTo and release,
    // so a change there affects both.
    if (e.button == LeftButton) press(e.position, e);
}

void DragContainer::onMouseButtonUp(MouseEventArgs& e) {
    Window::onMouseButtonUp(e);
    if (e.button == LeftButton) release(e);
}

void DragContainer::onMouseMove(MouseEventArgs& e) {
    Window::onMouseMove(e);
    moveTo(e.position);
}

void DragContainer::onTouchDown(TouchEventArgs& e) {
    Window::onTouchDown(e);
    press(e.position, e);
}

void DragContainer::onTouchUp(TouchEventArgs& e) {
    Window::onTouchUp(e);
    release(e);
}

void DragContainer::onTouchMove(TouchEventArgs& e) {
    Window::onTouchMove(e);
    moveTo(e.position);
}

// While dragged, the container draws to the root window's target surface instead of its usual one,
// which together with the lifted clipping lets it appear outside its parent.
void DragContainer::getRenderingContext_impl(RenderingContext& ctx) const {
    if (!d_dragging) {
        Window::getRenderingContext_impl(ctx);
        return;
    }
    const Window* root = const_cast<DragContainer*>(this)->getRootWindow();
    ctx.surface = root->getTargetRenderingSurface();
    // The root is named as owner only if the surface is its own. In that case the offset is the
    // root's top left corner; otherwise there is no owner and the offset is zero.
    ctx.owner = root->getRenderingSurface() == ctx.surface ? root : nullptr;
    ctx.offset = ctx.owner ? ctx.owner->getOuterRectClipper().getPosition() : Vector2(0, 0);
    ctx.queue = 9;
}

}  // namespace ZGUI
