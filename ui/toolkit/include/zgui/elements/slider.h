// The slider: a value between 0 and a maximum moved by its thumb, presses beside the thumb and
// the wheel; its geometry is its renderer's. UI thread only.
#pragma once

#include "zgui/window.h"
#include "zgui/window_renderer.h"
#include "zgui/elements/element_properties.h"
#include "zgui/elements/thumb.h"

namespace ZGUI {

class SliderWindowRenderer : public WindowRenderer {
public:
    explicit SliderWindowRenderer(const String& name) : WindowRenderer(name, "Slider") {}
    // Sets the thumb's ranges and places it for the current value and maximum.
    virtual void updateThumb() = 0;
    // The value that the thumb's place stands for.
    virtual float getValueFromThumb() const = 0;
    // -1 before the thumb, +1 after it, 0 on it; `point` in screen pixels.
    virtual float getAdjustDirectionFromPoint(const Vector2& point) const = 0;
};

class Slider : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/Slider";
    static const char* const ThumbNameSuffix;  // "__auto_thumb__"

    Slider(const String& type, const String& name);
    ~Slider() override {}

    float getCurrentValue() const { return d_value; }
    float getMaxValue() const { return d_maxValue; }
    float getClickStep() const { return d_step; }
    // Clamped to 0 .. maximum.
    void setCurrentValue(float value);
    // A value above the new maximum follows it down (below 0 for a negative maximum).
    void setMaxValue(float maxVal);
    void setClickStep(float step) { d_step = step; }

    // Looked up by name on each call; null (logged by the manager) when the look made none.
    Thumb* getThumb() const;

    void initialiseComponents() override;
    bool validateWindowRenderer(const String& name) const override { return name == "Slider"; }

    virtual void updateThumb();
    virtual float getValueFromThumb() const;
    virtual float getAdjustDirectionFromPoint(const Vector2& point) const;
    virtual void onValueChanged(WindowEventArgs& e);
    virtual void onThumbTrackStarted(WindowEventArgs& e);
    virtual void onThumbTrackEnded(WindowEventArgs& e);

    void onMouseWheel(MouseEventArgs& e) override;
    void onMouseButtonDown(MouseEventArgs& e) override;
    void onTouchDown(TouchEventArgs& e) override;

protected:
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "Slider" || Window::testClassName_impl(class_name);
    }
    bool handleThumbMoved(const EventArgs& e);
    bool handleThumbTrackStarted(const EventArgs& e);
    bool handleThumbTrackEnded(const EventArgs& e);
    void stepTowards(const Vector2& position);

    float d_value;
    float d_maxValue;
    float d_step;
};

}  // namespace ZGUI
