// The thumb: its ranges, the drag that follows the pointer and the track events.
#include "zgui/elements/thumb.h"

#include "zgui/coord_converter.h"
#include "zgui/event_ids.h"
#include "zgui/input_event.h"
#include "zgui/property_helper.h"

#include <cstdio>

namespace ZGUI {

namespace {
// Written with six decimals, so the initial range 0 to 1 reads "min:0.000000 max:1.000000", the
// same text the range properties give as their default.
String thumbRangeToString(std::pair<float, float> range) {
    char buf[64];
    std::snprintf(buf, sizeof(buf), "min:%f max:%f", double(range.first), double(range.second));
    buf[sizeof(buf) - 1] = '\0';
    return String(buf);
}

// A part that cannot be read is 0.
std::pair<float, float> thumbRangeFromString(const String& text) {
    float min = 0, max = 0;
    // sscanf stops at the first part that does not match and leaves the rest at 0. "min:0.25"
    // alone gives {0.25, 0}, which the range setters then turn into 0.25 to 0.25.
    std::sscanf(text.c_str(), " min:%f max:%f", &min, &max);
    return {min, max};
}

// 0 for a parent of size 0: a NaN would push the thumb to the end of its range.
float thumbFraction(float pixels, float parentSize) { return parentSize != 0.0f ? pixels / parentSize : 0.0f; }

// Expects min <= max, which both range setters ensure. A NaN fails both comparisons and comes back
// unchanged.
float thumbClamp(float at, float min, float max) { return at < min ? min : (at > max ? max : at); }

// A position on one axis that lies outside [min, max] moves to the nearer end; false when it
// lies within.
bool thumbOutsideRange(const UDim& pos, float parentSize, float min, float max, UDim* moved) {
    // Scale and pixel offset are joined into one fraction of the parent: scale 0.5 and offset 100
    // in a parent of 400 give 0.75.
    const float at = pos.d_scale + thumbFraction(pos.d_offset, parentSize);
    // The new position is pure scale. With a range of 0 to 0.5, the 0.75 above becomes UDim(0.5,
    // 0) and its pixel offset is dropped.
    if (at < min)
        *moved = UDim(min, 0);
    else if (at > max)
        *moved = UDim(max, 0);
    else
        return false;
    // *moved is written only on the paths that reach this line, so callers must not use it after
    // false.
    return true;
}
}  // namespace

ZGUI_ELEMENT_PROPERTY(ThumbProperties, HotTracked, Thumb, "HotTracked",
                      "Property to get/set the state of the state of the 'hot-tracked' setting for the thumb.  "
                      "Value is either \"True\" or \"False\".",
                      "bool", "True", true, false, PropertyHelper::boolToString(w->isHotTracked()),
                      w->setHotTracked(PropertyHelper::stringToBool(v)))
ZGUI_ELEMENT_PROPERTY(ThumbProperties, VertFree, Thumb, "VertFree",
                      "Property to get/set the state the setting to free the thumb vertically.  "
                      "Value is either \"True\" or \"False\".",
                      "bool", "False", true, false, PropertyHelper::boolToString(w->isVertFree()),
                      w->setVertFree(PropertyHelper::stringToBool(v)))
ZGUI_ELEMENT_PROPERTY(ThumbProperties, HorzFree, Thumb, "HorzFree",
                      "Property to get/set the state the setting to free the thumb horizontally.  "
                      "Value is either \"True\" or \"False\".",
                      "bool", "False", true, false, PropertyHelper::boolToString(w->isHorzFree()),
                      w->setHorzFree(PropertyHelper::stringToBool(v)))
ZGUI_ELEMENT_PROPERTY(ThumbProperties, VertRange, Thumb, "VertRange",
                      "Property to get/set the vertical movement range for the thumb.  "
                      "Value is \"min:[float] max:[float]\".",
                      "string", "min:0.000000 max:1.000000", true, false, thumbRangeToString(w->getVertRange()),
                      const auto range = thumbRangeFromString(v);
                      w->setVertRange(range.first, range.second))
ZGUI_ELEMENT_PROPERTY(ThumbProperties, HorzRange, Thumb, "HorzRange",
                      "Property to get/set the horizontal movement range for the thumb.  "
                      "Value is \"min:[float] max:[float]\".",
                      "string", "min:0.000000 max:1.000000", true, false, thumbRangeToString(w->getHorzRange()),
                      const auto range = thumbRangeFromString(v);
                      w->setHorzRange(range.first, range.second))

ClassPropertyTable& Thumb::Initializer() {
    // The property objects are declared before the table that points to them. Statics are
    // destroyed in reverse order, so the table goes first and its pointers stay valid for its
    // whole life.
    static ThumbProperties::HotTracked hotTracked;
    static ThumbProperties::VertFree vertFree;
    static ThumbProperties::HorzFree horzFree;
    static ThumbProperties::VertRange vertRange;
    static ThumbProperties::HorzRange horzRange;
    static ClassPropertyTable table{&hotTracked, &vertFree, &horzFree, &vertRange, &horzRange};
    return table;
}

// Both axes start locked, so a drag moves nothing until VertFree or HorzFree is set.
Thumb::Thumb(const String& type, const String& name)
    : PushButton(type, name),
      d_hotTrack(true),
      d_vertFree(false),
      d_horzFree(false),
      d_vertMin(0),
      d_vertMax(1),
      d_horzMin(0),
      d_horzMax(1),
      d_beingDragged(false),
      d_dragPoint(0, 0) {}

// Stores the range and pulls the thumb back at once if it now lies outside. This method fires no
// thumb event itself.
void Thumb::setVertRange(float min, float max) {
    // A maximum below the minimum is raised to it: (0.8, 0.2) becomes 0.8 to 0.8, which pins the
    // thumb to one place.
    if (max < min) max = min;
    d_vertMin = min;
    d_vertMax = max;
    UDim moved;
    if (thumbOutsideRange(getYPosition(), getParentPixelHeight(), min, max, &moved)) setYPosition(moved);
}

void Thumb::setHorzRange(float min, float max) {
    if (max < min) max = min;
    d_horzMin = min;
    d_horzMax = max;
    UDim moved;
    if (thumbOutsideRange(getXPosition(), getParentPixelWidth(), min, max, &moved)) setXPosition(moved);
}

void Thumb::onThumbPositionChanged(WindowEventArgs& e) { fireWindowEvent(EventThumbPositionChanged, e); }
void Thumb::onThumbTrackStarted(WindowEventArgs& e) { fireWindowEvent(EventThumbTrackStarted, e); }
void Thumb::onThumbTrackEnded(WindowEventArgs& e) { fireWindowEvent(EventThumbTrackEnded, e); }

// Starts a drag for mouse and touch alike. It lasts until onCaptureLost clears the flag.
void Thumb::beginDrag(const Vector2& position) {
    d_beingDragged = true;
    // The grab point is kept in the thumb's own coordinates. As the thumb moves along, dragTo
    // measures only the distance still to go, not the whole way since the press.
    d_dragPoint = CoordConverter::screenToWindow(*this, position);
    WindowEventArgs args(this);
    onThumbTrackStarted(args);
}

void Thumb::dragTo(const Vector2& position) {
    // Moves also arrive while no drag is under way, and they must not shift the thumb.
    if (!d_beingDragged) return;
    const Size parent = getParentPixelSize();
    const Vector2 local = CoordConverter::screenToWindow(*this, position);
    UVector2 pos = getPosition();
    // Only the scale part changes. Grabbed at x 10, with the pointer now at local x 30 and a
    // parent 200 wide, the scale grows by 20 / 200 = 0.1 before the clamp.
    if (d_horzFree)
        pos.d_x.d_scale = thumbClamp(pos.d_x.d_scale + thumbFraction(local.d_x - d_dragPoint.d_x, parent.d_width),
                                     d_horzMin, d_horzMax);
    if (d_vertFree)
        pos.d_y.d_scale = thumbClamp(pos.d_y.d_scale + thumbFraction(local.d_y - d_dragPoint.d_y, parent.d_height),
                                     d_vertMin, d_vertMax);
    // A locked axis or a thumb already at the end of its range leaves the position equal, and then
    // no event is fired.
    if (pos != getPosition()) {
        setPosition(pos);
        // Without hot tracking, listeners hear nothing during the drag and get the position from
        // onCaptureLost.
        if (d_hotTrack) {
            WindowEventArgs args(this);
            onThumbPositionChanged(args);
        }
    }
}

void Thumb::onMouseButtonDown(MouseEventArgs& e) {
    PushButton::onMouseButtonDown(e);
    if (e.button != LeftButton) return;
    beginDrag(e.position);
    ++e.handled;
}

void Thumb::onMouseMove(MouseEventArgs& e) {
    PushButton::onMouseMove(e);
    dragTo(e.position);
    ++e.handled;
}

// The game is driven by touches: a touch on the thumb drags it as the left button does.
void Thumb::onTouchDown(TouchEventArgs& e) {
    PushButton::onTouchDown(e);
    // Checked after PushButton has handled the touch: the drag ends through onCaptureLost, so it
    // may start only while the thumb holds the capture.
    if (isCapturedByThis()) beginDrag(e.position);
}

void Thumb::onTouchMove(TouchEventArgs& e) {
    PushButton::onTouchMove(e);
    dragTo(e.position);
}

void Thumb::onCaptureLost(WindowEventArgs& e) {
    PushButton::onCaptureLost(e);
    // Cleared before the events, so a handler that leads back into dragTo no longer moves the
    // thumb.
    d_beingDragged = false;
    WindowEventArgs ended(this);
    onThumbTrackEnded(ended);
    WindowEventArgs moved(this);
    // Fired with hot tracking on or off, and after the track has ended, so each listener learns
    // the final position.
    onThumbPositionChanged(moved);
}

}  // namespace ZGUI
