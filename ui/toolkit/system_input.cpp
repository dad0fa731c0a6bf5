// The System's input routing: target windows, click counting, touches and long presses, keys,
// joystick, motion sensors, the shielding window and the popup menu.
#include "zgui/coord_converter.h"
#include "zgui/event_ids.h"
#include "zgui/input_event.h"
#include "zgui/mouse_cursor.h"
#include "zgui/renderer.h"
#include "zgui/system.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"

#include "system/time.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace ZGUI {

namespace {
// The key of the last press that started a new key multi-press (process-wide).
int s_lastKeyPressed = 0;

// Does nothing when no GlobalEventSet exists. The args go by reference, so a global handler that
// marks them handled changes what the inject methods return afterwards.
void fireGlobal(int id, EventArgs& args) {
    if (GlobalEventSet* global = GlobalEventSet::getSingletonPtr()) global->fireEvent(id, args);
}

Vector2 cursorPosition() {
    MouseCursor* cursor = MouseCursor::getSingletonPtr();
    return cursor ? cursor->getPosition() : Vector2(0, 0);
}

// Each pass clears the lowest set bit, so the loop runs once per set bit: 10 (binary 1010) becomes
// 8, then 0, giving 2.
int bitCount(uint v) {
    int n = 0;
    for (; v; v &= v - 1) ++n;
    return n;
}
}  // namespace

// ---- click trackers ------------------------------------------------------------------------------

ClickTracker::ClickTracker()
    : timer(SGetMilliSecondes()),
      clickCount(0),
      released(false),
      doubleKeyDownEnabled(false),
      targetWindow(nullptr) {}

void ClickTracker::restartTimer() { timer = SGetMilliSecondes(); }

// Seconds since the last restart. Cutting the difference to 32 bits keeps it right when a 32-bit
// millisecond count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms, or 0.032.
double ClickTracker::elapsed() const { return double(uint32_t(SGetMilliSecondes() - timer)) / 1000.0; }

// Counts the press first, then falls back to 1 if it cannot continue the sequence. The timer is
// left alone here: callers restart it after dispatching, so elapsed() still measures from the
// previous press when it is tested below.
void System::updateClickTracker(ClickTracker& t, const Vector2& p, Window* target, int limit, bool touch) {
    ++t.clickCount;
    // A timeout of 0 or less switches the time test off. With a limit of 3, a fourth quick press
    // counts as 1 again.
    const bool restart = (d_multiClickTimeout > 0 && t.elapsed() > d_multiClickTimeout) ||
                         !t.clickArea.isPointInRect(p) || target != t.targetWindow || t.clickCount > limit;
    if (!restart) return;
    t.clickCount = 1;
    Size sz = d_multiClickAreaSize;
    if (touch) {
        // A second tap counts within one window width and height of the first.
        sz = target ? Size(target->getAbsoluteWidth() * 2, target->getAbsoluteHeight() * 2) : Size(0, 0);
    }
    // The area is set only when a sequence starts, so later presses are compared with the first
    // press, not the latest one. For a touch on a 100 by 40 window it reaches 100 to each side and
    // 40 up and down.
    t.clickArea = Rect(p.d_x - sz.d_width / 2, p.d_y - sz.d_height / 2, p.d_x + sz.d_width / 2, p.d_y + sz.d_height / 2);
    t.targetWindow = target;
}

// ---- targets -------------------------------------------------------------------------------------

Window* System::getTargetWindow(const Vector2& point, bool allowDisabled) const {
    if (!d_guiSheet || !d_guiSheet->isVisible()) return nullptr;
    // Capture is tested before the modal window, so a capturing window keeps its input even when
    // it lies outside the modal one.
    if (Window* capture = Window::getCaptureWindow()) {
        if (!capture->distributesCapturedInputs()) return capture;
        Window* child = capture->getTargetChildAtPosition(point, allowDisabled);
        return child ? child : capture;
    }
    Window* start = d_modalTarget ? d_modalTarget : d_guiSheet;
    Window* target = start->getTargetChildAtPosition(point, allowDisabled);
    if (!target) target = d_guiSheet;
    // Keeps input inside the modal window. A point that hits nothing there has just fallen back to
    // the sheet, and this turns it into the modal window itself.
    if (d_modalTarget && target != d_modalTarget && !target->isAncestor(d_modalTarget)) target = d_modalTarget;
    return target;
}

// Capture plays no part for keys. A modal window without an active child takes the keys itself;
// without a modal window the result can be null, which callers must check.
Window* System::getKeyboardTargetWindow() const {
    if (!d_guiSheet || !d_guiSheet->isVisible()) return nullptr;
    if (!d_modalTarget) return d_guiSheet->getActiveChild();
    Window* active = d_modalTarget->getActiveChild();
    return active ? active : d_modalTarget;
}

// ---- mouse ---------------------------------------------------------------------------------------

void System::closeMenuAfterPress(Window* target) {
    if (!d_menuWindow) return;
    // Runs after the press has been delivered, so isActive() reflects what the handlers did. A
    // press on the menu or one of its descendants closes it too; it stays open only while it is
    // active and the press went elsewhere, other than to the sheet.
    if (!d_menuWindow->isActive() || target == d_guiSheet || target == d_menuWindow ||
        (target && target->isAncestor(d_menuWindow)))
        hideMenu();
}

// Handles a press from cursor position to window event. The button state changes first, so
// handlers already see this button in mouseKeys. With no target the position stays in screen
// coordinates, and the count and the global event still happen.
bool System::injectMouseButtonDown(uint button) {
    d_mouseKeys |= mouseButtonToSyskey(button);
    MouseEventArgs args(nullptr);
    args.position = cursorPosition();
    args.button = button;
    args.sysKeys = d_sysKeys;
    args.mouseKeys = d_mouseKeys;
    Window* target = getTargetWindow(args.position, false);
    args.window = target;
    if (target) args.position = target->getUnprojectedPosition(args.position);
    ClickTracker& tracker = d_mouseClickTrackers[button];
    updateClickTracker(tracker, args.position, target, 3, false);
    args.clickCount = uint(tracker.clickCount);
    if (target) {
        // A window that does not want multi-clicks gets a plain button down for each press, though
        // args.clickCount still carries 2 or 3.
        if (!d_generateMultiClicks || !target->wantsMultiClickEvents() || tracker.clickCount == 1) {
            target->onMouseButtonDown(args);
        } else if (tracker.clickCount == 2) {
            target->onMouseDoubleClicked(args);
        } else {
            target->onMouseTripleClicked(args);
        }
    }
    // Restarted after the handlers have run, so time spent in them does not use up the multi-click
    // interval.
    tracker.restartTimer();
    closeMenuAfterPress(target);
    fireGlobal(EventAfterMouseButtonDown, args);
    return args.handled != 0;
}

bool System::injectMouseButtonUp(uint button) {
    d_mouseKeys &= ~mouseButtonToSyskey(button);
    MouseEventArgs args(nullptr);
    args.position = cursorPosition();
    args.button = button;
    args.sysKeys = d_sysKeys;
    args.mouseKeys = d_mouseKeys;
    Window* target = getTargetWindow(args.position, false);
    // The button has already been cleared from d_mouseKeys, so the held state stays right even
    // when no window takes the release.
    if (!target) return false;
    args.window = target;
    args.position = target->getUnprojectedPosition(args.position);
    ClickTracker& tracker = d_mouseClickTrackers[button];
    args.clickCount = uint(tracker.clickCount);
    target->onMouseButtonUp(args);
    // The same args serve the click event below, which must start unhandled. The result for the
    // release is kept here and added back in the return value.
    const uint upHandled = args.handled;
    // A click needs the release in the window that took the press, inside the area around the
    // first press and within the single-click timeout, where 0 means no limit. With
    // d_generateMultiClicks off, no click event is sent at all.
    if (d_generateMultiClicks && (d_singleClickTimeout == 0 || tracker.elapsed() <= d_singleClickTimeout) &&
        tracker.clickArea.isPointInRect(args.position) && tracker.targetWindow == target) {
        args.handled = 0;
        target->onMouseClicked(args);
    }
    fireGlobal(EventAfterMouseButtonUp, args);
    return args.handled + upHandled != 0;
}

bool System::injectMouseWheelChange(float delta) {
    MouseEventArgs args(nullptr);
    args.position = cursorPosition();
    args.button = NoButton;
    args.sysKeys = d_sysKeys;
    args.mouseKeys = d_mouseKeys;
    args.wheelChange = delta;
    Window* target = getTargetWindow(args.position, false);
    if (!target) return false;
    args.window = target;
    args.position = target->getUnprojectedPosition(args.position);
    // Passes the same args up the parent chain until a window handles them. The position is not
    // converted again on the way, so parents receive it as computed for the first target.
    for (Window* w = target; w && args.handled == 0; w = w->getParent()) w->onMouseWheel(args);
    return args.handled != 0;
}

bool System::moveToCapture(const Vector2& from) {
    // Only a window that holds the capture (a press that drags) sees pointer moves: hovering
    // stays eventless, as on a touch screen.
    if (!Window::getCaptureWindow()) return false;
    MouseEventArgs args(nullptr);
    args.position = cursorPosition();
    // Must be computed before position is converted for the window, because both points are in
    // screen coordinates here. From (100, 50) to (103, 48) the delta is (3, -2).
    args.moveDelta = args.position - from;
    args.button = NoButton;
    // The held buttons travel in the system keys too (LeftMouse), where widgets look for them.
    args.sysKeys = d_sysKeys | d_mouseKeys;
    args.mouseKeys = d_mouseKeys;
    Window* target = getTargetWindow(args.position, false);
    if (!target) return false;
    args.window = target;
    args.position = target->getUnprojectedPosition(args.position);
    target->onMouseMove(args);
    return args.handled != 0;
}

bool System::injectMousePosition(float x, float y) {
    MouseCursor* cursor = MouseCursor::getSingletonPtr();
    if (!cursor) return false;
    // The old position must be read before the cursor moves, since moveToCapture() derives the
    // delta from it and the cursor's new position.
    const Vector2 from = cursor->getPosition();
    cursor->setPosition(Vector2(x, y));
    return moveToCapture(from);
}

bool System::injectMouseMove(float dx, float dy) {
    dx *= d_mouseMoveScaling;
    dy *= d_mouseMoveScaling;
    if (dx == 0 && dy == 0) return false;
    MouseCursor* cursor = MouseCursor::getSingletonPtr();
    if (!cursor) return false;
    const Vector2 from = cursor->getPosition();
    cursor->offsetPosition(Vector2(dx, dy));
    return moveToCapture(from);
}

// ---- menu ----------------------------------------------------------------------------------------

void System::hideMenu() {
    if (!d_menuWindow) return;
    // The local pointer keeps all three calls on the same window even if d_menuWindow changes
    // during one of them.
    Window* menu = d_menuWindow;
    menu->setVisible(false);
    menu->setModalState(false);
    menu->releaseInput();
    d_menuWindow = nullptr;
}

void System::showMenu(Window* menu, float x, float y) {
    // Closes any menu still open, so at most one is tracked. Passing null therefore just closes
    // the current one.
    hideMenu();
    d_menuWindow = menu;
    if (!menu) return;
    positionMenu(menu, x, y);
    menu->setVisible(true);
    menu->moveToFront();
}

void System::positionMenu(Window* menu, float x, float y) {
    if (!menu) return;
    const Rect r = menu->getUnclippedOuterRect();
    float nx = x, ny = y;
    if (d_renderer) {
        const Size display = d_renderer->getDisplaySize();
        // Moves a menu that would cross the right edge to the left of the point. On an 800 wide
        // display, a 200 wide menu at x = 700 goes to 700 - 200 - 5 = 495. The vertical case works
        // the same way.
        if (x + r.getWidth() > display.d_width) nx = x - r.getWidth() - 5;
        if (y + r.getHeight() > display.d_height) ny = y - r.getHeight() - 5;
    }
    // Comes after the move above, which can give a negative result for a large menu: 750 wide at x
    // = 100 gives -655, which becomes 0.
    if (nx < 0) nx = 0;
    if (ny < 0) ny = 0;
    if (Window* parent = menu->getParent()) {
        const Vector2 local = CoordConverter::screenToWindow(*parent, UVector2(UDim(0, nx), UDim(0, ny)));
        const Size ps = parent->getPixelSize();
        UVector2 pos = menu->getPosition();
        // Keeps the menu's relative part and puts the rest in the offset. With local x 300, scale
        // 0.5 and a parent 400 wide, the offset is 100, since 0.5 * 400 + 100 = 300.
        pos.d_x.d_offset = local.d_x - pos.d_x.d_scale * ps.d_width;
        pos.d_y.d_offset = local.d_y - pos.d_y.d_scale * ps.d_height;
        menu->setPosition(pos);
    } else {
        menu->setPosition(UVector2(UDim(0, nx), UDim(0, ny)));
    }
}

// ---- keys ----------------------------------------------------------------------------------------

uint System::keyCodeToSyskey(uint key, bool pressed) {
    // d_modifiers holds each modifier's left and right key side by side; the system key stays
    // set while either of the two is down.
    static const struct {
        uint left, right, syskey;
    } pairs[] = {{Key::LeftShift, Key::RightShift, Shift},
                 {Key::LeftControl, Key::RightControl, Control},
                 {Key::LeftAlt, Key::RightAlt, Alt}};
    for (size_t i = 0; i < std::size(pairs); ++i) {
        if (key != pairs[i].left && key != pairs[i].right) continue;
        // Pair i uses slots 2i for left and 2i + 1 for right, so self ^ 1 is the partner key.
        // Right Control gets slot 3 and its partner slot 2.
        const size_t self = 2 * i + (key == pairs[i].right);
        d_modifiers[self] = pressed;
        // Returns 0 while the partner is down. On release the caller then clears nothing and the
        // flag stays set; on press the partner has already set it.
        return d_modifiers[self ^ 1] ? 0 : pairs[i].syskey;
    }
    return 0;
}

void System::setDoubleKeyDownEnabled(uint key, bool setting) {
    // injectKeyDown() turns NumpadEnter into Return before it looks up the tracker, so double
    // presses of either key depend on the setting for Return.
    if (key < 255) d_keyClickTrackers[key].doubleKeyDownEnabled = setting;
}

bool System::injectKeyDown(uint key) {
    if (key > 254) return false;
    if (key == Key::NumpadEnter) key = Key::Return;
    // Updated before the target is looked up, so modifier state stays correct even when no window
    // can take the key.
    d_sysKeys |= keyCodeToSyskey(key, true);
    Window* target = getKeyboardTargetWindow();
    if (!target) return false;
    KeyEventArgs args(target);
    args.scancode = key;
    args.sysKeys = d_sysKeys;
    ClickTracker& k = d_keyClickTrackers[key];
    // Auto-repeated presses of a held key, and keys without double presses, never count twice.
    if (k.clickCount < 1) {
        ++k.clickCount;
    } else if (k.released && k.targetWindow == target && k.doubleKeyDownEnabled) {
        ++k.clickCount;
    }
    // Drops back to a first press after a timeout, a change of target, a third count or another
    // key in between. Pressing A, B, A quickly leaves the second A at 1, because s_lastKeyPressed
    // holds B by then.
    if ((d_multiClickTimeout > 0 && k.elapsed() > d_multiClickTimeout) || target != k.targetWindow ||
        k.clickCount > 2 || int(key) != s_lastKeyPressed) {
        k.clickCount = 1;
        k.targetWindow = target;
        s_lastKeyPressed = int(key);
    }
    if (k.clickCount == 2) {
        target->onDoubleKeyDown(args);
        // The global event is only a fallback for keys the window left unhandled. Its handlers can
        // still set args.handled, which the return value and the caller then see.
        if (args.handled == 0) fireGlobal(EventDoubleKeyDownUnhandled, args);
    } else {
        target->onKeyDown(args);
        if (args.handled == 0) fireGlobal(EventKeyDownUnhandled, args);
    }
    // The interval counts from the last real press, not from auto-repeats.
    if (k.released) k.restartTimer();
    closeMenuAfterPress(target);
    k.released = false;
    return args.handled != 0;
}

bool System::injectKeyUp(uint key) {
    if (key > 254) return false;
    if (key == Key::NumpadEnter) key = Key::Return;
    d_sysKeys &= ~keyCodeToSyskey(key, false);
    Window* target = getKeyboardTargetWindow();
    if (!target) return false;
    KeyEventArgs args(target);
    args.scancode = key;
    args.sysKeys = d_sysKeys;
    target->onKeyUp(args);
    if (args.handled == 0) fireGlobal(EventKeyUpUnhandled, args);
    // Lets the next injectKeyDown() tell a real press from an auto-repeat, which arrives without a
    // release in between.
    d_keyClickTrackers[key].released = true;
    return args.handled != 0;
}

bool System::injectChar(utf32 codepoint) {
    Window* target = getKeyboardTargetWindow();
    if (!target) return false;
    KeyEventArgs args(target);
    args.codepoint = codepoint;
    args.sysKeys = d_sysKeys;
    target->onCharacter(args);
    return args.handled != 0;
}

bool System::injectString(const String& text) {
    Window* target = getKeyboardTargetWindow();
    if (!target) return false;
    StringEventArgs args(target, text);
    target->onStringInput(args);
    return args.handled != 0;
}

// ---- touches -------------------------------------------------------------------------------------

bool System::injectTouchDown(uint id, float x, float y) {
    const Vector2 screen(x, y);
    TouchEventArgs args(nullptr);
    args.id = id;
    args.pointcount = uint(d_touchCount + 1);
    d_touchCount = 1;
    args.position = screen;
    args.touchtimes = d_curTimeElapsed;
    d_touchDownPosition = screen;
    // d_touchState becomes 1 on touch down, 3 once the touch moves too far, 2 after a release has
    // been delivered and 0 when a long press is raised.
    d_touchState = 1;
    d_touchDownTime = SGetMilliSecondes();
    d_longPressTimer = 0;
    Window* target = getTargetWindow(screen, false);
    // Remembered so that injectTouchUp() sends a click only if the release lands on the same
    // window.
    d_touchDownWindow = target;
    d_longPressFired = false;
    if (target) {
        args.window = target;
        args.position = target->getUnprojectedPosition(screen);
    }
    ClickTracker& tracker = d_mouseClickTrackers[0];
    // Touches share tracker 0 with mouse button 0. The limit of 2 makes a third quick tap count as
    // 1, so it arrives as a plain touch down.
    updateClickTracker(tracker, args.position, target, 2, true);
    args.clickCount = uint(tracker.clickCount);
    if (target) {
        if (d_generateMultiClicks && target->wantsMultiClickEvents() && tracker.clickCount == 2) {
            target->onTouchDoubleClick(args);
        } else {
            target->onTouchDown(args);
        }
    }
    tracker.restartTimer();
    fireGlobal(EventTouchDown, args);
    // Kept in screen coordinates as the previous position for the next move. It is stored after
    // the events, so getTouchPosition() does not return the new point while the handlers run.
    d_touchPositions[id] = screen;
    return args.handled != 0;
}

bool System::injectTouchMove(uint id, float x, float y, float refX, float refY) {
    const Vector2 screen(x, y);
    TouchEventArgs args(nullptr);
    args.id = id;
    args.pointcount = uint(d_touchCount);
    args.position = screen;
    args.touchtimes = d_curTimeElapsed;
    auto known = d_touchPositions.find(id);
    if (known != d_touchPositions.end()) {
        args.previousposition = known->second;
    } else {
        // A move for an unknown id starts tracking it here, even if no window is found below. Its
        // args.previousposition keeps its initial value.
        d_touchPositions[id] = screen;
    }
    Window* target = getTargetWindow(screen, false);
    if (!target) return false;
    // More than 5 units from the reference point on either axis counts as movement: with refX =
    // 100, x = 105 changes nothing and x = 106 sets the state to 3. Moving back does not undo it.
    if (std::abs(x - refX) > 5 || std::abs(y - refY) > 5) d_touchState = 3;
    args.window = target;
    args.position = target->getUnprojectedPosition(screen);
    target->onTouchMove(args);
    // Written after onTouchMove(), so handlers can still read the earlier point through
    // getTouchPosition().
    d_touchPositions[id] = screen;
    return args.handled != 0;
}

// Keeps the same movement state and position as injectTouchMove() but sends no event to any
// window.
void System::trackTouchMove(uint id, float x, float y, float refX, float refY) {
    if (std::abs(x - refX) > 5 || std::abs(y - refY) > 5) d_touchState = 3;
    d_touchPositions[id] = Vector2(x, y);
}

bool System::injectTouchUp(uint id, float x, float y) {
    const Vector2 screen(x, y);
    // An unmatched release must not drive the count negative.
    if (d_touchCount > 0) --d_touchCount;
    TouchEventArgs args(nullptr);
    args.id = id;
    args.pointcount = uint(d_touchCount);
    auto known = d_touchPositions.find(id);
    if (known != d_touchPositions.end()) args.previousposition = known->second;
    args.position = screen;
    args.touchtimes = d_curTimeElapsed;
    Window* target = getTargetWindow(screen, false);
    if (!target) return false;
    args.window = target;
    args.position = target->getUnprojectedPosition(screen);
    target->onTouchUp(args);
    // This tracker was filled by the touch down. Unlike a mouse click, a touch click has no time
    // limit here; a long press that has already been raised is what suppresses it.
    const ClickTracker& tracker = d_mouseClickTrackers[0];
    if (tracker.clickArea.isPointInRect(args.position) && d_touchDownWindow == target && !d_longPressFired)
        target->onTouchClick(args);
    d_touchState = 2;
    // The shielding window hears of the release after the target's own touch events and receives
    // the same args. A listed window name counts as a click on the shield itself.
    if (Window* shield = d_shieldingEventWindow) {
        if (shield == target || isInShieldingWindowList(target->getName())) {
            shield->onClickedShieldingWindow(args);
        } else {
            shield->onNotClickedShieldingWindow(args);
        }
    }
    d_longPressTimer = 0;
    // Erased last, so the touch's position remains available to the handlers above.
    d_touchPositions.erase(id);
    return args.handled != 0;
}

Vector2 System::getTouchPosition(uint id) const {
    auto it = d_touchPositions.find(id);
    // An unknown id gives (0, 0), which cannot be told apart from a touch at the origin.
    return it != d_touchPositions.end() ? it->second : Vector2(0, 0);
}

void System::raiseLongPress() {
    TouchEventArgs args(nullptr);
    args.pointcount = uint(d_touchCount);
    args.position = d_touchDownPosition;
    args.touchtimes = d_curTimeElapsed;
    // The target is looked up again at the touch down point rather than taken from
    // d_touchDownWindow, so a window now under that point receives the event.
    Window* target = getTargetWindow(d_touchDownPosition, false);
    if (!target) return;
    args.window = target;
    d_touchState = 0;
    target->onTouchLongDown(args);
    // Makes the following injectTouchUp() skip the click, so one touch does not produce both. It
    // stays false when no target was found.
    d_longPressFired = true;
}

// ---- shielding window list -----------------------------------------------------------------------

void System::addToShieldingWindowList(const String& name, bool recursive) {
    // Keeps each name in the list at most once, which the single erase in
    // deleteFromShieldingWindowList() relies on. It also ends the recursion here: children of a
    // name already listed are not visited.
    if (isInShieldingWindowList(name)) return;
    d_shieldingWindowList.push_back(name);
    if (!recursive) return;
    WindowManager* wm = WindowManager::getSingletonPtr();
    // A name may be listed before its window exists; only the walk over the children needs the
    // window.
    if (!wm || !wm->isWindowPresent(name)) return;
    Window* w = wm->getWindow(name);
    for (size_t i = 0; i < w->getChildCount(); ++i) addToShieldingWindowList(w->getChildAtIdx(i)->getName(), true);
}

bool System::isInShieldingWindowList(const String& name) const {
    return std::find(d_shieldingWindowList.begin(), d_shieldingWindowList.end(), name) != d_shieldingWindowList.end();
}

void System::deleteFromShieldingWindowList(const String& name, bool recursive) {
    auto it = std::find(d_shieldingWindowList.begin(), d_shieldingWindowList.end(), name);
    if (it != d_shieldingWindowList.end()) d_shieldingWindowList.erase(it);
    // Unlike adding, a recursive removal goes on to the children even when this name was not in
    // the list.
    if (!recursive) return;
    WindowManager* wm = WindowManager::getSingletonPtr();
    if (!wm || !wm->isWindowPresent(name)) return;
    Window* w = wm->getWindow(name);
    for (size_t i = 0; i < w->getChildCount(); ++i) deleteFromShieldingWindowList(w->getChildAtIdx(i)->getName(), true);
}

// ---- joystick ------------------------------------------------------------------------------------

int System::highestActiveInput(int part, int below) const {
    // Parts are 0 for the hat, 1 for axis rotation, 2 for axis position and 3 for buttons. The
    // result is a button index or a flag bit, and -1 means none because button 0 is valid. A
    // non-negative below is an exclusive upper bound.
    if (part < 0) return -1;
    if (part == 3) {
        for (int b = 31; b >= 0; --b)
            if (d_buttons[b].pressed && (below < 0 || b < below)) return b;
        return -1;
    }
    const uint flags = part == 0 ? d_hatFlags : part == 1 ? d_axisRotationFlags : d_axisPositionFlags;
    // With flags 12, the first call returns 8 and a second call with below = 8 returns 4.
    for (int bit : {8, 4, 2, 1})
        if ((flags & uint(bit)) && (below < 0 || bit < below)) return bit;
    return -1;
}

void System::updateJoystickCombination() {
    // Picks the parts that supply the two inputs of the combination, going from buttons down to
    // the hat. It reads d_partSummary, so callers must refresh their entry there first.
    int a = -1, b = -1;
    for (int part = 3; part >= 0; --part) {
        const int n = d_partSummary[part].activeCount;
        // A part with two active inputs supplies both and replaces a single input found earlier:
        // one button plus a diagonal hat gives two hat inputs.
        if (n >= 2) {
            a = b = part;
        } else if (n == 1) {
            // Single inputs fill b first and move to a when a second part turns up: one button and
            // one hat direction give a = 3, b = 0. A lone input stays in b, so only the second
            // half of the combination is set.
            if (b == -1) {
                b = part;
            } else if (a == -1) {
                a = b;
                b = part;
                break;
            }
        }
    }
    const int c = highestActiveInput(a, -1);
    // When both halves come from one part, the second must lie below the first, or the same input
    // would appear twice. Buttons 5 and 2 give c = 5 and d = 2.
    const int d = (a == b && a != -1) ? highestActiveInput(b, c) : highestActiveInput(b, -1);
    d_combination.first = c != -1 ? JoystickCombinationKey::Part{a, c, true} : JoystickCombinationKey::Part{-1, -1, false};
    d_combination.second = d != -1 ? JoystickCombinationKey::Part{b, d, true} : JoystickCombinationKey::Part{-1, -1, false};
}

bool System::injectJoystickButton(uint button, bool down) {
    if (button > 31) return false;
    if (down)
        d_buttons[button] = JoystickButton{3, int(button), true};
    else
        d_buttons[button].pressed = false;
    // Recounted from the array instead of adjusted by one, so a repeated down or an unmatched up
    // cannot skew the count.
    int pressed = 0;
    for (const JoystickButton& jb : d_buttons) pressed += jb.pressed ? 1 : 0;
    d_partSummary[3] = JoystickPart{3, pressed};
    // Done before the target check, so the combination stays current without a window. After a
    // release it no longer holds the button, which handlers find in args.key.
    updateJoystickCombination();
    Window* target = getKeyboardTargetWindow();
    if (!target) return false;
    JoystickEventArgs args(target);
    args.key = int(button);
    args.combination = d_combination;
    (target->*(down ? &Window::onJoystickButtonDown : &Window::onJoystickButtonUp))(args);
    if (args.handled == 0) fireGlobal(down ? EventJoystickButtonDownUnhandled : EventJoystickButtonUpUnhandled, args);
    return args.handled != 0;
}

bool System::injectJoystickButtonDown(uint button) { return injectJoystickButton(button, true); }

bool System::injectJoystickButtonUp(uint button) { return injectJoystickButton(button, false); }

bool System::injectJoystickAxis(int axis, int power, bool rotation) {
    uint& flags = rotation ? d_axisRotationFlags : d_axisPositionFlags;
    uint& last = rotation ? d_lastAxisRotationFlags : d_lastAxisPositionFlags;
    // flags and last refer to members, so the old state must be saved before the bits change
    // below.
    last = flags;
    const bool horizontal = axis == 0;
    // Axis 0 owns bits 1 and 4, and any other axis owns bits 2 and 8. Clearing only its own pair
    // keeps the other axis held: with flags 4, a power of -800 on axis 1 gives 12, which counts as
    // two active inputs.
    flags &= horizontal ? ~5u : ~10u;
    uint key = 0;
    // Between -500 and 500, both excluded, key stays 0 and the axis counts as released.
    if (power >= 500) key = horizontal ? 4 : 2;
    if (power <= -500) key = horizontal ? 1 : 8;
    flags |= key;
    const int part = rotation ? 1 : 2;
    d_partSummary[part] = JoystickPart{part, bitCount(flags)};
    updateJoystickCombination();
    Window* target = getKeyboardTargetWindow();
    if (!target) return false;
    JoystickAxisEventArgs args(target);
    args.key = int(key);
    args.combination = d_combination;
    args.axis = axis;
    args.power = power;
    args.hodingState = flags;
    args.lastHodingState = last;
    if (rotation) {
        target->onJoystickAxisRotation(args);
        if (args.handled == 0) fireGlobal(EventJoystickAxisRotationUnhandled, args);
    } else {
        target->onJoystickAxisPosition(args);
        if (args.handled == 0) fireGlobal(EventJoystickAxisPositionUnhandled, args);
    }
    return args.handled != 0;
}

bool System::injectJoystickAxisPosition(int axis, int power) { return injectJoystickAxis(axis, power, false); }

bool System::injectJoystickAxisRotation(int axis, int power) { return injectJoystickAxis(axis, power, true); }

bool System::injectJoystickDirection(int direction) {
    d_lastHatFlags = d_hatFlags;
    d_hatFlags = 0;
    int key = 0;
    if (direction < 0) {
        d_partSummary[0] = JoystickPart{0, 0};
    } else {
        // The ranges overlap so that a diagonal sets two bits: 4500 gives 2 and 4, 13500 gives 4
        // and 8, while 9000 gives 4 alone. A negative direction leaves all bits clear.
        if (direction < 6751 || direction > 29249) d_hatFlags |= 2;
        if (direction >= 2250 && direction <= 15750) d_hatFlags |= 4;
        if (direction >= 11250 && direction <= 24750) d_hatFlags |= 8;
        if (direction >= 20250 && direction <= 33750) d_hatFlags |= 1;
        // Reports one bit for a diagonal, highest first as in highestActiveInput(): flags 12 give
        // 8. The ranges leave no gap, so the final 1 is reached only when that bit is set.
        key = (d_hatFlags & 8) ? 8 : (d_hatFlags & 4) ? 4 : (d_hatFlags & 2) ? 2 : 1;
        d_partSummary[0] = JoystickPart{0, bitCount(d_hatFlags)};
    }
    updateJoystickCombination();
    Window* target = getKeyboardTargetWindow();
    if (!target) return false;
    JoystickPOVDirectionEventArgs args(target);
    args.key = key;
    args.combination = d_combination;
    args.direction = direction;
    args.hodingState = d_hatFlags;
    args.lastHodingState = d_lastHatFlags;
    target->onJoystickDirection(args);
    if (args.handled == 0) fireGlobal(EventJoystickDirectionUnhandled, args);
    return args.handled != 0;
}

// ---- motion sensors ------------------------------------------------------------------------------

bool System::injectAcceleration(float x, float y, float z) {
    // Sensor readings belong to no window and go straight to the global event set, so only a
    // global handler can make this return true.
    DeviceEventArgs args(nullptr, x, y, z);
    fireGlobal(EventAccelerationChanged, args);
    return args.handled != 0;
}

bool System::injectGyroscope(float x, float y, float z) {
    DeviceEventArgs args(nullptr, x, y, z);
    fireGlobal(EventGyroscopeChanged, args);
    return args.handled != 0;
}

}  // namespace ZGUI
