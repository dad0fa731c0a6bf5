// The movable, roll-up-able frame window and the title bar that drags and rolls it.
// UI thread only.
#pragma once

#include "zgui/image.h"
#include "zgui/window.h"
#include "zgui/elements/element_properties.h"

namespace ZGUI {

// Declares two cooperating widgets: a window that can be rolled up, closed and resized at its
// border, and a bar that turns presses and moves into dragging or rolling up its parent. The
// window keeps no pointer to its bar or close button and looks them up by name suffix on each
// call. Both classes take mouse and touch input and track a press separately: the bar in
// d_dragging, the window in d_beingSized. Border sizing depends on two flags, the window's own
// sizing setting and its frame.
class Image;

class Titlebar : public Window {
    // Properties of this class hide Window's of the same name, since its own table is searched
    // first. A walk needs resetPropertyIterator() before nextProperty(): a fresh table's position
    // is at its end, so without the reset this class's properties would be skipped.
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/Titlebar";

    Titlebar(const String& type, const String& name);
    ~Titlebar() override {}

    bool isDraggingEnabled() const { return d_dragEnabled; }
    // Disabling during a drag ends the drag.
    void setDraggingEnabled(bool setting);
    bool isDragging() const { return d_dragging; }

    // Does nothing here and fires no event; a subclass overrides it to react.
    virtual void onDraggingModeChanged(WindowEventArgs&) {}

    void onFontChanged(WindowEventArgs& e) override;
    void onCaptureLost(WindowEventArgs& e) override;
    void onMouseMove(MouseEventArgs& e) override;
    void onMouseButtonDown(MouseEventArgs& e) override;
    void onMouseButtonUp(MouseEventArgs& e) override;
    void onMouseDoubleClicked(MouseEventArgs& e) override;
    void onTouchDown(TouchEventArgs& e) override;
    void onTouchDoubleClick(TouchEventArgs& e) override;
    void onTouchUp(TouchEventArgs& e) override;
    void onTouchMove(TouchEventArgs& e) override;

protected:
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "Titlebar" || Window::testClassName_impl(class_name);
    }
    // Taking a bare position and the base EventArgs lets mouse and touch handlers share one path.
    void beginDrag(const Vector2& position, EventArgs& e);
    void dragTo(const Vector2& position, EventArgs& e);
    void toggleParentRollUp(EventArgs& e);

    bool d_dragging;
    Vector2 d_dragPoint;
    bool d_dragEnabled;
    Rect d_oldCursorArea;
};

class FrameWindow : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/FrameWindow";
    // Only declared here, so unlike WidgetTypeName the value is not a compile-time constant for
    // code including this header.
    static const char* const TitlebarNameSuffix;     // "__auto_titlebar__"
    static const char* const CloseButtonNameSuffix;  // "__auto_closebutton__"

    // Plain codes, not bit flags, so zones must not be combined with |: SizingTop | SizingLeft is
    // 5 | 6 = 7, which is SizingBottom, while the top left corner is 1.
    enum SizingLocation {
        SizingNone = 0,
        SizingTopLeft = 1,
        SizingTopRight = 2,
        SizingBottomLeft = 3,
        SizingBottomRight = 4,
        SizingTop = 5,
        SizingLeft = 6,
        SizingBottom = 7,
        SizingRight = 8
    };

    FrameWindow(const String& type, const String& name);
    ~FrameWindow() override {}

    uint getMemoryUsage() const override;

    // Looked up by name on each call; null (logged by the manager) when the look made none.
    Titlebar* getTitlebar() const;
    Window* getCloseButton() const;

    bool isFrameEnabled() const { return d_frameEnabled; }
    void setFrameEnabled(bool setting);
    // No field of this class stores the title bar's enabled state, unlike the frame's flag.
    bool isTitlebarEnabled() const;
    void setTitlebarEnabled(bool setting);
    bool isCloseButtonEnabled() const;
    void setCloseButtonEnabled(bool setting);
    bool isRollUpEnabled() const { return d_rollUpEnabled; }
    // Disabling unrolls a rolled-up window first.
    void setRollUpEnabled(bool setting);
    bool isRolledUp() const { return d_rolledup; }
    void toggleRollUp();
    // The effective answer: with the sizing flag true and the frame off it is false, and it turns
    // true again once the frame is back, with no second setSizingEnabled call.
    bool isSizingEnabled() const { return d_sizingEnabled && d_frameEnabled; }
    // Stores the flag only; d_beingSized is left as it is.
    void setSizingEnabled(bool setting) { d_sizingEnabled = setting; }
    // The raw setting, whatever the frame's state; use isSizingEnabled() to decide whether sizing
    // may happen.
    bool isSizingFlagSet() const { return d_sizingEnabled; }
    bool isBeingSized() const { return d_beingSized; }
    bool isDragMovingEnabled() const { return d_dragMovable; }
    void setDragMovingEnabled(bool setting);
    float getSizingBorderThickness() const { return d_borderSize; }
    // Stored as given, with no range check, so the caller must pass a sensible thickness.
    void setSizingBorderThickness(float pixels) { d_borderSize = pixels; }
    // Moves by pixel offsets; the scale parts of the position stay.
    void moveByPixels(const Vector2& offset);

    const Image* getNSSizingCursorImage() const { return d_nsSizingCursor; }
    const Image* getEWSizingCursorImage() const { return d_ewSizingCursor; }
    const Image* getNWSESizingCursorImage() const { return d_nwseSizingCursor; }
    const Image* getNESWSizingCursorImage() const { return d_neswSizingCursor; }
    void setNSSizingCursorImage(const Image* image) { d_nsSizingCursor = image; }
    void setEWSizingCursorImage(const Image* image) { d_ewSizingCursor = image; }
    void setNWSESizingCursorImage(const Image* image) { d_nwseSizingCursor = image; }
    void setNESWSizingCursorImage(const Image* image) { d_neswSizingCursor = image; }

    // The window's own hit test, never for a disabled or rolled-up window.
    bool isHit(const Vector2& position, bool allowDisabled = false) const override;
    void initialiseComponents() override;

    // `point` in window coordinates.
    SizingLocation getSizingZoneAt(const Vector2& point) const;

    // Virtual, so a subclass can supply a different sizing area.
    virtual Rect getSizingRect() const;
    virtual void onRollUpToggled(WindowEventArgs& e);
    virtual void onCloseClicked(WindowEventArgs& e);
    virtual void onDragSizingStarted(WindowEventArgs& e);
    virtual void onDragSizingEnded(WindowEventArgs& e);

    void onTextChanged(WindowEventArgs& e) override;
    void onCaptureLost(WindowEventArgs& e) override;
    void onActivated(ActivationEventArgs& e) override;
    void onDeactivated(ActivationEventArgs& e) override;
    void onMouseMove(MouseEventArgs& e) override;
    void onMouseButtonDown(MouseEventArgs& e) override;
    void onMouseButtonUp(MouseEventArgs& e) override;
    void onTouchDown(TouchEventArgs& e) override;
    void onTouchUp(TouchEventArgs& e) override;
    void onTouchMove(TouchEventArgs& e) override;

protected:
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "FrameWindow" || Window::testClassName_impl(class_name);
    }
    Window* findChild(const char* suffix) const;
    bool closeButtonClickHandler(const EventArgs& e);
    // Const, so it leaves the window's own fields unchanged.
    void updateSizingCursor(const Vector2& point) const;
    void pressAt(const Vector2& position, EventArgs& e);
    void moveAt(const Vector2& position, EventArgs& e);
    // A border drag's move to `point` (window coordinates).
    void sizeTo(const Vector2& point);
    void release(EventArgs& e);

    // Also gates sizing: while false, isSizingEnabled() is false whatever d_sizingEnabled holds.
    bool d_frameEnabled;
    bool d_rollUpEnabled;
    bool d_rolledup;
    bool d_sizingEnabled;
    // State of a sizing in progress, separate from the permission in d_sizingEnabled.
    bool d_beingSized;
    float d_borderSize;
    Vector2 d_dragPoint;
    ImageRef d_nsSizingCursor;
    ImageRef d_ewSizingCursor;
    ImageRef d_nwseSizingCursor;
    ImageRef d_neswSizingCursor;
    bool d_dragMovable;
};

}  // namespace ZGUI
