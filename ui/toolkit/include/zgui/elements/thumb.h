// The draggable knob of scrollbars and sliders: a push button that follows the pointer inside
// ranges set by its owner while a left press lasts. UI thread only.
#pragma once

#include "zgui/elements/button_base.h"

#include <utility>

namespace ZGUI {

class Thumb : public PushButton {
    ZGUI_ELEMENT_PROPERTY_SET(ButtonBase)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/Thumb";

    Thumb(const String& type, const String& name);
    ~Thumb() override {}

    bool isHotTracked() const { return d_hotTrack; }
    void setHotTracked(bool setting) { d_hotTrack = setting; }
    bool isVertFree() const { return d_vertFree; }
    void setVertFree(bool setting) { d_vertFree = setting; }
    bool isHorzFree() const { return d_horzFree; }
    void setHorzFree(bool setting) { d_horzFree = setting; }

    // (min, max) as fractions of the parent's size.
    std::pair<float, float> getVertRange() const { return {d_vertMin, d_vertMax}; }
    std::pair<float, float> getHorzRange() const { return {d_horzMin, d_horzMax}; }
    // A reversed pair collapses to (min, min); the thumb is pulled back inside the new range.
    void setVertRange(float min, float max);
    void setHorzRange(float min, float max);

    bool isBeingDragged() const { return d_beingDragged; }

    virtual void onThumbPositionChanged(WindowEventArgs& e);
    virtual void onThumbTrackStarted(WindowEventArgs& e);
    virtual void onThumbTrackEnded(WindowEventArgs& e);

    void onCaptureLost(WindowEventArgs& e) override;
    void onMouseMove(MouseEventArgs& e) override;
    void onMouseButtonDown(MouseEventArgs& e) override;
    // Touches drag the thumb too (a touch that took the capture starts the drag).
    void onTouchDown(TouchEventArgs& e) override;
    void onTouchMove(TouchEventArgs& e) override;

protected:
    // A thumb its slider or scrollbar made gets its range, place and size from that owner at every
    // layout: a range written back would pin the owner's value to the thumb's position in a range
    // of another size, a size would stand scaled on another display.
    bool isPropertyWrittenToLayout(const Property* property) const override {
        if (!isAutoWindow() || !property) return true;
        const String& name = property->getName();
        return name != "HorzRange" && name != "VertRange" && name != "UnifiedXPosition" && name != "UnifiedYPosition" &&
               name != "UnifiedWidth" && name != "UnifiedHeight";
    }
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "Thumb" || PushButton::testClassName_impl(class_name);
    }

    bool d_hotTrack;
    bool d_vertFree;
    bool d_horzFree;
    float d_vertMin, d_vertMax;
    float d_horzMin, d_horzMax;
    bool d_beingDragged;
    Vector2 d_dragPoint;

private:
    void beginDrag(const Vector2& position);
    void dragTo(const Vector2& position);
};

}  // namespace ZGUI
