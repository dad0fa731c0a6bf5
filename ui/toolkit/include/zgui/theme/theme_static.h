// The simplest look renderers: "Theme/Default" draws a window's "Enabled" or "Disabled" state,
// "Theme/Static" adds an optional frame and background, and "Theme/StaticImage" an image that
// the look draws from the window's "Image" property.
#pragma once

#include "zgui/image.h"
#include "zgui/window_renderer.h"

namespace ZGUI {

class Image;

class ThemeDefault : public WindowRenderer {
public:
    static const char* const TypeName;  // "Theme/Default"
    explicit ThemeDefault(const String& type);
    void render() override;
    bool keepsImagery() const override { return true; }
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
