// The drag container: picked up by a press that moves past a threshold (or, in sticky mode, by a
// plain click), it follows the pointer above everything, tells drop targets when it enters,
// leaves or is dropped, and goes back where it was unless the target moved it. UI thread only.
#pragma once

#include "zgui/image.h"
#include "zgui/window.h"
#include "zgui/elements/element_properties.h"

namespace ZGUI {

class Image;

class DragContainer : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    static constexpr const char* WidgetTypeName = "DragContainer";

    DragContainer(const String& type, const String& name);
    ~DragContainer() override {}

    bool isDraggingEnabled() const { return d_draggingEnabled; }
    void setDraggingEnabled(bool setting);
    bool isBeingDragged() const { return d_dragging; }
    bool isPickedUp() const { return d_pickedUp; }
    // The System's notice of a destroyed window: a drop target that goes is no target any more.
    void forgetDropTarget(const Window* gone) {
        if (d_dropTarget == gone) d_dropTarget = nullptr;
    }
    float getDragAlpha() const { return d_dragAlpha; }
    void setDragAlpha(float alpha);
    float getDragThreshold() const { return d_dragThreshold; }
    void setDragThreshold(float pixels);
    // The System's default cursor image when none is set.
    const Image* getDragCursorImage() const;
    void setDragCursorImage(const Image* image);
    Window* getCurrentDropTarget() const { return d_dropTarget; }

    bool isStickyModeEnabled() const { return d_stickyMode; }
    void setStickyModeEnabled(bool setting) { d_stickyMode = setting; }
    bool isUsingFixedDragOffset() const { return d_usingFixedDragOffset; }
    void setUsingFixedDragOffset(bool setting) { d_usingFixedDragOffset = setting; }
    const UVector2& getFixedDragOffset() const { return d_fixedDragOffset; }
    void setFixedDragOffset(const UVector2& offset) { d_fixedDragOffset = offset; }

    virtual void onDragStarted(WindowEventArgs& e);
    virtual void onDragEnded(WindowEventArgs& e);
    virtual void onDragPositionChanged(WindowEventArgs& e);
    virtual void onDragEnabledChanged(WindowEventArgs& e);
    virtual void onDragAlphaChanged(WindowEventArgs& e);
    virtual void onDragMouseCursorChanged(WindowEventArgs& e);
    virtual void onDragThresholdChanged(WindowEventArgs& e);
    virtual void onDropTargetChanged(DragDropEventArgs& e);

    void onMoved(WindowEventArgs& e) override;
    void onAlphaChanged(WindowEventArgs& e) override;
    void onClippingChanged(WindowEventArgs& e) override;
    void onCaptureLost(WindowEventArgs& e) override;
    void onMouseMove(MouseEventArgs& e) override;
    void onMouseButtonDown(MouseEventArgs& e) override;
    void onMouseButtonUp(MouseEventArgs& e) override;
    void onTouchDown(TouchEventArgs& e) override;
    void onTouchUp(TouchEventArgs& e) override;
    void onTouchMove(TouchEventArgs& e) override;

protected:
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "DragContainer" || Window::testClassName_impl(class_name);
    }
    // While dragging: the root's surface in a later queue, so the container draws above the rest.
    void getRenderingContext_impl(RenderingContext& ctx) const override;

    bool isDraggingThresholdExceeded(const Vector2& local) const;
    void initialiseDragging();
    void doDragging(const Vector2& local);
    void updateActiveMouseCursor() const;
    void press(const Vector2& position, EventArgs& e);
    void moveTo(const Vector2& position);
    void release(EventArgs& e);

    bool d_draggingEnabled;
    bool d_leftMouseDown;
    bool d_dragging;
    UVector2 d_dragPoint;
    UVector2 d_startPosition;
    float d_dragThreshold;
    float d_dragAlpha;
    float d_storedAlpha;
    bool d_storedClipState;
    Window* d_dropTarget;
    ImageRef d_dragCursorImage;
    bool d_dropflag;
    bool d_stickyMode;
    bool d_pickedUp;
    bool d_usingFixedDragOffset;
    UVector2 d_fixedDragOffset;
};

}  // namespace ZGUI
