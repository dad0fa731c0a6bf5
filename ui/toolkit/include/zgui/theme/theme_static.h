// The simplest look renderers: "Theme/Default" draws a window's "Enabled" or "Disabled" state,
// "Theme/Static" adds an optional frame and background, and "Theme/StaticImage" an image that
// the look draws from the window's "Image" property.
#pragma once

#include "zgui/image.h"
#include "zgui/window_renderer.h"

namespace ZGUI {

class Image;
class StateImagery;

class ThemeDefault : public WindowRenderer {
public:
    static const char* const TypeName;  // "Theme/Default"
    explicit ThemeDefault(const String& type);
    void render() override;
    bool keepsImagery() const override { return true; }

private:
    // The look's "Enabled" and "Disabled" state imageries, found once while the look and the
    // looks' generation stay as they were (a state the look lacks is asked for each time).
    const WidgetLookFeel* d_statesOf = nullptr;
    uint32_t d_statesGeneration = 0;
    const StateImagery* d_states[2] = {nullptr, nullptr};
};

class ThemeStatic : public WindowRenderer {
public:
    static const char* const TypeName;  // "Theme/Static"
    explicit ThemeStatic(const String& type);

    // The background, the frame and the plain state imagery, as the flags and state say.
    void render() override;
    bool keepsImagery() const override { return true; }

    bool isFrameEnabled() const { return d_frameEnabled; }
    bool isBackgroundEnabled() const { return d_backgroundEnabled; }
    // Both redraw the window when the flag changes.
    void setFrameEnabled(bool setting);
    void setBackgroundEnabled(bool setting);

protected:
    bool d_frameEnabled;
    bool d_backgroundEnabled;
};

class ThemeStaticImage : public ThemeStatic {
public:
    static const char* const TypeName;  // "Theme/StaticImage"
    explicit ThemeStaticImage(const String& type);

    void render() override;

    const Image* getImage() const { return d_image; }
    // Not owned; the window is redrawn.
    void setImage(const Image* image);

private:
    ImageRef d_image;
};

}  // namespace ZGUI
