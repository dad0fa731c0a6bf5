// A progress value in [0, 1] with a step, and the two end images its renderer draws.
// UI thread only.
#pragma once

#include "zgui/window.h"
#include "zgui/elements/element_properties.h"

namespace ZGUI {

class ProgressBar : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/ProgressBar";

    ProgressBar(const String& type, const String& name);
    ~ProgressBar() override {}

    uint getMemoryUsage() const override;

    float getProgress() const { return d_progress; }
    float getStep() const { return d_step; }
    // Clamped into [0, 1]; an unchanged value fires nothing, reaching exactly 1 fires "done".
    void setProgress(float value);
    void setStepSize(float step) { d_step = step; }
    void step() { setProgress(d_progress + d_step); }
    void adjustProgress(float delta) { setProgress(d_progress + delta); }

    float getLeftWidth() const { return d_leftWidth; }
    float getRightWidth() const { return d_rightWidth; }
    // Redraws only when the width changed.
    void setLeftWidth(float width);
    void setRightWidth(float width);
    const ImageHashId& getLeftImage() const { return d_leftImage; }
    const ImageHashId& getRightImage() const { return d_rightImage; }
    // Stored without a redraw.
    void setLeftImage(const ImageHashId& image) { d_leftImage = image; }
    void setRightImage(const ImageHashId& image) { d_rightImage = image; }

    virtual void onProgressChanged(WindowEventArgs& e);
    virtual void onProgressDone(WindowEventArgs& e);

protected:
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "ProgressBar" || Window::testClassName_impl(class_name);
    }

    float d_progress;
    float d_step;
    float d_leftWidth;
    float d_rightWidth;
    ImageHashId d_leftImage;
    ImageHashId d_rightImage;
};

}  // namespace ZGUI
