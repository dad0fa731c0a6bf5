// Coordinate conversion, the mouse cursor and quadratic interpolation.
#include "zgui/coord_converter.h"
#include "zgui/interpolation.h"
#include "zgui/mouse_cursor.h"
#include "zgui/renderer.h"
#include "zgui/singleton.h"
#include "zgui/system.h"
#include "zgui/window.h"
#include "toolkit_shared.h"

#include <cstdio>

namespace ZGUI {

namespace {

using ToolkitShared::displaySize;
}  // namespace

// ---- CoordConverter ----------------------------------------------------------------------

Vector2 CoordConverter::getBaseValue(const Window& window) { return window.getScreenPosition(); }

// The scale part counts against the window's own pixel width, and the window's screen position is
// added last. For a window at x 100 that is 200 wide, UDim(0.5, 10) gives 100 + 10 + 100 = 210.
float CoordConverter::windowToScreenX(const Window& window, const UDim& x) {
    return getBaseValue(window).d_x + x.d_offset + x.d_scale * window.getPixelSize().d_width;
}

float CoordConverter::windowToScreenY(const Window& window, const UDim& y) {
    return getBaseValue(window).d_y + y.d_offset + y.d_scale * window.getPixelSize().d_height;
}

Vector2 CoordConverter::windowToScreen(const Window& window, const UVector2& vec) {
    return Vector2(windowToScreenX(window, vec.d_x), windowToScreenY(window, vec.d_y));
}

// The rectangle is resolved to pixels against the window's size first and only then moved by the
// window's position, so the move leaves its width and height alone.
Rect CoordConverter::windowToScreen(const Window& window, const URect& rect) {
    Rect r = rect.asAbsolute(window.getPixelSize());
    return r.offset(getBaseValue(window));
}

// Plain pixel values carry no scale, so the window's size plays no part here and only its position
// is added.
float CoordConverter::windowToScreenX(const Window& window, float x) { return getBaseValue(window).d_x + x; }
float CoordConverter::windowToScreenY(const Window& window, float y) { return getBaseValue(window).d_y + y; }

Vector2 CoordConverter::windowToScreen(const Window& window, const Vector2& vec) {
    return vec + getBaseValue(window);
}

Rect CoordConverter::windowToScreen(const Window& window, const Rect& rect) {
    Rect r(rect);
    return r.offset(getBaseValue(window));
}

// The input is a screen coordinate, so its scale counts against the display width and not the
// window's. On a display 800 wide, UDim(0.5, 0) is 400, which becomes 300 in a window at x 100.
float CoordConverter::screenToWindowX(const Window& window, const UDim& x) {
    return x.d_offset + x.d_scale * displaySize().d_width - getBaseValue(window).d_x;
}

float CoordConverter::screenToWindowY(const Window& window, const UDim& y) {
    return y.d_offset + y.d_scale * displaySize().d_height - getBaseValue(window).d_y;
}

Vector2 CoordConverter::screenToWindow(const Window& window, const UVector2& vec) {
    return Vector2(screenToWindowX(window, vec.d_x), screenToWindowY(window, vec.d_y));
}

// As with the UDim overloads, the relative parts are resolved against the display. The offset is
// then the negated window position, because the move runs from screen to window.
Rect CoordConverter::screenToWindow(const Window& window, const URect& rect) {
    Rect r = rect.asAbsolute(displaySize());
    const Vector2 base = getBaseValue(window);
    return r.offset(Vector2(-base.d_x, -base.d_y));
}

float CoordConverter::screenToWindowX(const Window& window, float x) { return x - getBaseValue(window).d_x; }
float CoordConverter::screenToWindowY(const Window& window, float y) { return y - getBaseValue(window).d_y; }

Vector2 CoordConverter::screenToWindow(const Window& window, const Vector2& vec) {
    return vec - getBaseValue(window);
}

Rect CoordConverter::screenToWindow(const Window& window, const Rect& rect) {
    Rect r(rect);
    const Vector2 base = getBaseValue(window);
    return r.offset(Vector2(-base.d_x, -base.d_y));
}

// The value goes through screen space: adding the source's position makes it a screen coordinate,
// and subtracting the target's makes it local to the target. With the source at 100 and the target
// at 30, x 5 becomes 75.
float CoordConverter::windowToWindowX(const Window& source, const Window& target, float x) {
    return x + getBaseValue(source).d_x - getBaseValue(target).d_x;
}

float CoordConverter::windowToWindowY(const Window& source, const Window& target, float y) {
    return y + getBaseValue(source).d_y - getBaseValue(target).d_y;
}

Vector2 CoordConverter::windowToWindow(const Window& source, const Window& target, const Vector2& vec) {
    return vec + getBaseValue(source) - getBaseValue(target);
}

// ---- MouseCursor -------------------------------------------------------------------------

MouseCursor::MouseCursor() : d_cursorImage(nullptr), d_visible(false) {
    System* sys = System::getSingletonPtr();
    // Without a renderer there is no display to centre on, so the cursor stays hidden and its
    // position and area keep their default values.
    if (sys && sys->getRenderer()) {
        const Size sz = displaySize();
        d_position = Vector2(sz.d_width / 2, sz.d_height / 2);
        // The limits are fractions of the display: scale 1 on the right and bottom covers all of
        // it, whatever its size in pixels.
        d_constraints = URect(UDim(0, 0), UDim(0, 0), UDim(1, 0), UDim(1, 0));
        d_visible = true;
    }
}

MouseCursor::~MouseCursor() {}

// The new position is stored unchecked and then pulled back inside the area, so callers may pass a
// point beyond the edges.
void MouseCursor::setPosition(const Vector2& position) {
    d_position = position;
    constrainPosition();
}

void MouseCursor::offsetPosition(const Vector2& offset) {
    d_position += offset;
    constrainPosition();
}

// Right and bottom are exclusive: in an area from 0 to 800, x 800 becomes 799. Left and top are
// tested last so that they win when the area is empty: with both edges at 50, x 60 first becomes
// 49 and then 50.
void MouseCursor::constrainPosition() {
    const Rect area = getConstraintArea();
    if (d_position.d_x >= area.d_right) d_position.d_x = area.d_right - 1;
    if (d_position.d_y >= area.d_bottom) d_position.d_y = area.d_bottom - 1;
    if (d_position.d_y < area.d_top) d_position.d_y = area.d_top;
    if (d_position.d_x < area.d_left) d_position.d_x = area.d_left;
}

// A null area lifts the restriction and allows the whole display again.
void MouseCursor::setConstraintArea(const Rect* area) {
    const Size sz = displaySize();
    const Rect display(0, 0, sz.d_width, sz.d_height);
    if (!area) {
        d_constraints = URect(UDim(0, 0), UDim(0, 0), UDim(1, 0), UDim(1, 0));
    } else {
        // The area is cut to the display and then kept as fractions: edges 200 and 600 on a
        // display 800 wide are stored as 0.25 and 0.75.
        const Rect r = area->getIntersection(display);
        // The size tests avoid a division by zero; on a display without width or height the
        // matching edges become 0.
        d_constraints = URect(UDim(sz.d_width ? r.d_left / sz.d_width : 0, 0),
                              UDim(sz.d_height ? r.d_top / sz.d_height : 0, 0),
                              UDim(sz.d_width ? r.d_right / sz.d_width : 0, 0),
                              UDim(sz.d_height ? r.d_bottom / sz.d_height : 0, 0));
    }
    // A pointer already outside the new area is moved into it at once, not at its next move.
    constrainPosition();
}

Rect MouseCursor::getConstraintArea() const { return d_constraints.asAbsolute(displaySize()); }

// The size passed in is not used: the clamp reads displaySize() itself. An area set earlier
// through setConstraintArea() is dropped in favour of the whole display.
void MouseCursor::notifyDisplaySizeChanged(const Size&) {
    d_constraints = URect(UDim(0, 0), UDim(0, 0), UDim(1, 0), UDim(1, 0));
    // A pointer left beyond a shrunk display would aim its input at nothing.
    constrainPosition();
}

// ---- interpolation -----------------------------------------------------------------------

const QuadraticInterpolation& QuadraticInterpolation::instance() {
    static const QuadraticInterpolation method;
    return method;
}

// Advances a motion by one time step under constant acceleration. The caller passes the last
// result back as the next input, since velocity, acceleration sign, elapsed time and total all
// travel in the state.
void QuadraticInterpolation::Output(const InterpolationState* in, InterpolationState* out) const {
    System* sys = System::getSingletonPtr();
    if (!in) {
        if (sys) sys->logEvent("Null point of in param whitch used in QuadraticInterpolation::Output.");
        return;
    }
    if (!out) {
        if (sys) sys->logEvent("Null point of out param whitch used in QuadraticInterpolation::Output.");
        return;
    }
    // The finished flag belongs to the output and survives the copy, so an input state cannot
    // clear it.
    const bool finished = out->d_finished;
    *out = *in;
    out->d_finished = finished;
    // Once the time is used up, the total and velocity stay as copied and only the flag is set.
    if (out->d_elapsed >= out->d_duration) {
        out->d_finished = true;
        return;
    }
    double dt = out->d_deltaTime;
    // The last step is cut to the time that remains: with duration 1, elapsed 0.9 and a step of
    // 0.25, only 0.1 is used.
    if (out->d_elapsed + dt >= out->d_duration) {
        out->d_finished = true;
        dt = out->d_duration - out->d_elapsed;
    }
    const double v = out->d_velocity;
    const double a = out->d_acceleration;
    const double half = out->d_duration / 2;
    // A step that crosses the midpoint is split, speeding up before it and slowing down after.
    // With v 1, a 2, duration 2, elapsed 0.5 and dt 1, both parts last 0.5: w is 2, the step is
    // 1.5 and the velocity returns to 1.
    if (out->d_decelerate && out->d_elapsed < half && out->d_elapsed + dt >= half) {
        const double d1 = half - out->d_elapsed;
        const double d2 = out->d_elapsed + dt - half;
        const double w = v + a * d1;
        out->d_step = v * d1 + a * d1 * d1 / 2 + w * d2 - a * d2 * d2 / 2;
        out->d_velocity = w - a * d2;
        // The negated acceleration is stored for later steps, which start at or past the midpoint
        // and so take the plain branch.
        out->d_acceleration = -a;
    } else {
        out->d_step = v * dt + a * dt * dt / 2;
        out->d_velocity = v + a * dt;
    }
    out->d_elapsed += dt;
    out->d_total += out->d_step;
}

InterpolationManager* InterpolationManager::ms_instance = nullptr;

InterpolationManager::InterpolationManager() {
    ZGUI_SINGLETON_CHECK(!ms_instance);
    ms_instance = this;
    // interpolate() calls through this slot without a null test, so a new method number needs its
    // slot filled here.
    d_methods[QuadraticMethod] = &QuadraticInterpolation::instance();
}

InterpolationManager::~InterpolationManager() {
    ZGUI_SINGLETON_CHECK(ms_instance);
    ms_instance = nullptr;
}

// The manager must have been constructed before this call; nothing is created on demand.
InterpolationManager& InterpolationManager::getSingleton() {
    ZGUI_SINGLETON_CHECK(ms_instance);
    return *ms_instance;
}

// The type is a signed index into d_methods, so both ends are tested; a bad one is logged and
// leaves the output untouched.
void InterpolationManager::interpolate(int type, const InterpolationState* in, InterpolationState* out) const {
    if (type < 0 || type >= MethodCount) {
        char num[16];
        std::snprintf(num, sizeof(num), "%d", type);
        if (System* sys = System::getSingletonPtr())
            sys->logEvent(String("No defined Method. Method type is ") + num + ".");
        return;
    }
    d_methods[type]->Output(in, out);
}

}  // namespace ZGUI
