// Event data: `handled` counts the subscribers that returned true.
#pragma once

#include "zgui/size.h"
#include "zgui/string.h"
#include "zgui/vector.h"

namespace ZGUI {

// Carries the details of one event from the code that fires it to the subscribers, as plain public
// fields. The firing code builds the matching type, fills in what the constructor left at a
// neutral value and passes the object by reference, so a later subscriber sees what an earlier one
// changed. Subscribers are handed the base type, so they must cast to the type that the event id
// was fired with. The pointers are borrowed: nothing here deletes what they point to.
class Window;
class DragContainer;
class TreeItem;
class MouseCursor;
class Image;

class EventArgs {
public:
    EventArgs() : handled(0) {}
    // Makes the type polymorphic, so a subscriber can use dynamic_cast on the base reference.
    virtual ~EventArgs() {}

    // A count, not a flag: two subscribers returning true add 2, so test for nonzero. Firing the
    // same object again adds to the old count unless the caller clears it.
    uint handled;
};

class WindowEventArgs : public EventArgs {
public:
    explicit WindowEventArgs(Window* wnd) : window(wnd) {}

    Window* window;
};

class ActivationEventArgs : public WindowEventArgs {
public:
    explicit ActivationEventArgs(Window* wnd) : WindowEventArgs(wnd), otherWindow(nullptr) {}

    // Null until the firing code sets it, so check before use.
    Window* otherWindow;
};

class HeaderSequenceEventArgs : public WindowEventArgs {
public:
    // Old index first: both are uint, so swapped arguments compile silently.
    HeaderSequenceEventArgs(Window* wnd, uint old_idx, uint new_idx)
        : WindowEventArgs(wnd), d_oldIdx(old_idx), d_newIdx(new_idx) {}

    uint d_oldIdx;
    uint d_newIdx;
};

class MouseEventArgs : public WindowEventArgs {
public:
    explicit MouseEventArgs(Window* wnd)
        : WindowEventArgs(wnd), button(0), sysKeys(0), mouseKeys(0), wheelChange(0), clickCount(0) {}

    // The constructor does not list the two vectors; they start as Vector2's default constructor
    // leaves them.
    Vector2 position;
    Vector2 moveDelta;
    uint button;
    uint sysKeys;
    uint mouseKeys;
    float wheelChange;
    uint clickCount;
};

class KeyEventArgs : public WindowEventArgs {
public:
    explicit KeyEventArgs(Window* wnd) : WindowEventArgs(wnd), codepoint(0), scancode(0), sysKeys(0) {}

    // One value holds a whole code point, even one such as U+1F600 that takes two units in UTF-16.
    utf32 codepoint;
    uint scancode;
    uint sysKeys;
};

class DragDropEventArgs : public WindowEventArgs {
public:
    explicit DragDropEventArgs(Window* wnd) : WindowEventArgs(wnd), dragDropItem(nullptr) {}

    DragContainer* dragDropItem;
};

class TreeEventArgs : public WindowEventArgs {
public:
    explicit TreeEventArgs(Window* wnd) : WindowEventArgs(wnd), treeItem(nullptr) {}

    // Stays null unless set after construction, which a handler has to allow for.
    TreeItem* treeItem;
};

class TimerEventArgs : public WindowEventArgs {
public:
    explicit TimerEventArgs(Window* wnd) : WindowEventArgs(wnd), timerId(0), delta_elapsed(0) {}
    TimerEventArgs(Window* wnd, uint id, float elapsed) : WindowEventArgs(wnd), timerId(id), delta_elapsed(elapsed) {}

    uint timerId;
    float delta_elapsed;
};

// Up to two joystick inputs held at the same time.
struct JoystickCombinationKey {
    struct Part {
        int part;
        int value;
        bool active;
    };
    // Starting at -1 and inactive keeps an unset part distinct from one that holds 0.
    Part first = {-1, -1, false};
    Part second = {-1, -1, false};
};

class JoystickEventArgs : public WindowEventArgs {
public:
    explicit JoystickEventArgs(Window* wnd) : WindowEventArgs(wnd), key(-1) {}

    int key;
    // Set up by its own member initialisers, so the constructor lists only the key.
    JoystickCombinationKey combination;
};

class JoystickPOVDirectionEventArgs : public JoystickEventArgs {
public:
    explicit JoystickPOVDirectionEventArgs(Window* wnd)
        : JoystickEventArgs(wnd), direction(-1), hodingState(0), lastHodingState(0) {}

    int direction;
    uint hodingState;
    uint lastHodingState;
};

class JoystickAxisEventArgs : public JoystickEventArgs {
public:
    explicit JoystickAxisEventArgs(Window* wnd)
        : JoystickEventArgs(wnd), axis(-1), power(0), hodingState(0), lastHodingState(0) {}

    int axis;
    int power;
    uint hodingState;
    uint lastHodingState;
};

class TouchEventArgs : public WindowEventArgs {
public:
    explicit TouchEventArgs(Window* wnd) : WindowEventArgs(wnd), id(0), pointcount(0), touchtimes(0), clickCount(0) {}

    uint id;
    uint pointcount;
    Vector2 position;
    Vector2 previousposition;
    float touchtimes;
    uint clickCount;
};

class StringEventArgs : public WindowEventArgs {
public:
    StringEventArgs(Window* wnd, const String& str) : WindowEventArgs(wnd), text(str) {}

    // The event's own String, so it does not depend on the caller's string staying alive.
    String text;
};

class DeviceEventArgs : public WindowEventArgs {
public:
    DeviceEventArgs(Window* wnd, float x, float y, float z) : WindowEventArgs(wnd), d_x(x), d_y(y), d_z(z), d_reserved(0) {}

    float d_x, d_y, d_z;
    int32_t d_reserved;
};

// Derives straight from EventArgs: there is no window here, and a cast to WindowEventArgs would be
// invalid.
class DisplayEventArgs : public EventArgs {
public:
    explicit DisplayEventArgs(const Size& sz) : size(sz) {}

    Size size;
};

class MouseCursorEventArgs : public EventArgs {
public:
    explicit MouseCursorEventArgs(MouseCursor* cursor) : mouseCursor(cursor), image(nullptr) {}

    MouseCursor* mouseCursor;
    // The constructor takes only the cursor, so this is null until assigned.
    const Image* image;
};

}  // namespace ZGUI
