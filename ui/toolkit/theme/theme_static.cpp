// The default, static and static image renderers.
#include "zgui/theme/theme_static.h"

#include "zgui/renderer.h"

#include "theme_log.h"
#include "theme_renderer_property.h"
#include "zgui/widget_look_feel.h"
#include "zgui/widget_look_manager.h"

namespace ZGUI {

// Draws windows from the named states of their look, in three levels of detail. ThemeDefault draws
// a single enabled or disabled state and caches the lookup. ThemeStatic layers an optional
// background, an optional frame and then the state, and ThemeStaticImage calls it first and puts
// an image state on top. The setters store a value and invalidate the window, so a change shows at
// the next render. The properties find the renderer behind a receiver with themeRendererOf, and
// skip the write when there is none of the right type.
const char* const ThemeDefault::TypeName = "Theme/Default";
const char* const ThemeStatic::TypeName = "Theme/Static";
const char* const ThemeStaticImage::TypeName = "Theme/StaticImage";

namespace ThemeStaticProperties {

// Reading from a receiver without a ThemeStatic renderer gives false, since the null test comes
// before the flag; writing to one does nothing.
class FrameEnabled : public Property {
public:
    FrameEnabled()
        : Property("StaticFrameEnabled", "Property to get/set the state of the frame enabled setting for the "
                   "Theme::Static widget.  Value is either \"True\" or \"False\".",
                   "bool", "True") {}
    String get(const PropertyReceiver* receiver) const override {
        const ThemeStatic* r = themeRendererOf<ThemeStatic>(receiver);
        return PropertyHelper::boolToString(r && r->isFrameEnabled());
    }
    void set(PropertyReceiver* receiver, const String& value) override {
        if (ThemeStatic* r = themeRendererOf<ThemeStatic>(receiver))
            r->setFrameEnabled(PropertyHelper::stringToBool(value));
    }
};

class BackgroundEnabled : public Property {
public:
    BackgroundEnabled()
        : Property("BackgroundEnabled", "Property to get/set the state of the frame background setting for the "
                   "Theme::Static widget.  Value is either \"True\" or \"False\".",
                   "bool", "True") {}
    String get(const PropertyReceiver* receiver) const override {
        const ThemeStatic* r = themeRendererOf<ThemeStatic>(receiver);
        return PropertyHelper::boolToString(r && r->isBackgroundEnabled());
    }
    void set(PropertyReceiver* receiver, const String& value) override {
        if (ThemeStatic* r = themeRendererOf<ThemeStatic>(receiver))
            r->setBackgroundEnabled(PropertyHelper::stringToBool(value));
    }
};

FrameEnabled d_frameEnabledProperty;
BackgroundEnabled d_backgroundEnabledProperty;

}  // namespace ThemeStaticProperties

namespace ThemeStaticImageProperties {

// The text is turned into an image pointer once, when the property is set, so rendering needs no
// lookup by name. Reading turns the stored pointer back into text.
class Image : public Property {
public:
    Image()
        : Property("Image", "Property to get/set the image for the Theme::StaticImage widget.  Value should be "
                   "\"set:[imageset name] image:[image name]\".",
                   "image", "") {}
    String get(const PropertyReceiver* receiver) const override {
        const ThemeStaticImage* r = themeRendererOf<ThemeStaticImage>(receiver);
        return r ? themeImageToText(r->getImage()) : String();
    }
    void set(PropertyReceiver* receiver, const String& value) override {
        if (ThemeStaticImage* r = themeRendererOf<ThemeStaticImage>(receiver))
            r->setImage(themeResolveImage(PropertyHelper::stringToImageHashId(value)));
    }
};

Image d_imageProperty;

}  // namespace ThemeStaticImageProperties

// ---- ThemeDefault --------------------------------------------------------------------------

ThemeDefault::ThemeDefault(const String& type) : WindowRenderer(type, "Window") {}

// Draws the state for the window's enabled flag, looking the two states up again only when the
// cache is out of date.
void ThemeDefault::render() {
    const WidgetLookFeel* wlf = getLookNFeel();
    if (!wlf) {
        themeLog("ThemeDefault::render: wlf is null. ");
        return;
    }
    const uint32_t generation = WidgetLookManager::getGeneration();
    // The cached pointers belong to one look at one generation of the look manager. Both are
    // compared, because a change that the generation reports can leave the look pointer equal, and
    // the old state pointers would then be used.
    if (d_statesOf != wlf || d_statesGeneration != generation) {
        d_statesOf = wlf;
        d_statesGeneration = generation;
        // Index 0 is enabled and 1 is disabled, matching the choice made below. A null result is
        // cached too, so it is tested before use.
        d_states[0] = wlf->findStateImagery("Enabled");
        d_states[1] = wlf->findStateImagery("Disabled");
    }
    const bool disabled = d_window->isDisabled();
    const StateImagery* state = d_states[disabled ? 1 : 0];
    // No cached state to draw: the request goes through getStateImagery by name, and nothing is
    // recorded on the buffer.
    if (!state) {
        wlf->getStateImagery(disabled ? "Disabled" : "Enabled").render(*d_window, d_window->getEffectiveScale());
        return;
    }
    // The stamp ties what was just drawn to this state and is handed to the buffer. If more
    // drawing is added to this method, that record no longer describes the buffer's whole content.
    const uint32_t stamp = state->renderStamped(*d_window, d_window->getEffectiveScale());
    // The state was all this drew.
    if (GeometryBuffer* buffer = d_window->getGeometryBuffer()) buffer->drawnFromProgram(state, stamp);
}

// ---- ThemeStatic ---------------------------------------------------------------------------

ThemeStatic::ThemeStatic(const String& type)
    : WindowRenderer(type, "Window"), d_frameEnabled(false), d_backgroundEnabled(false) {
    registerProperty(&ThemeStaticProperties::d_frameEnabledProperty);
    registerProperty(&ThemeStaticProperties::d_backgroundEnabledProperty);
}

// An unchanged value returns early and costs no redraw. The window can still be null here, because
// a property may be set before the renderer is attached.
void ThemeStatic::setFrameEnabled(bool setting) {
    if (d_frameEnabled == setting) return;
    d_frameEnabled = setting;
    if (d_window) d_window->invalidate();
}

void ThemeStatic::setBackgroundEnabled(bool setting) {
    if (d_backgroundEnabled == setting) return;
    d_backgroundEnabled = setting;
    if (d_window) d_window->invalidate();
}

// The order sets the layering: background first, then frame, then the state, each drawn over the
// one before.
void ThemeStatic::render() {
    const WidgetLookFeel* wlf = getLookNFeel();
    if (!wlf) {
        themeLog("ThemeStatic::render: wlf is null. ");
        return;
    }
    const bool disabled = d_window->isDisabled();
    const float scale = d_window->getEffectiveScale();
    if (d_backgroundEnabled) {
        // The background has a separate state for each mix of frame and enabled flags. With the
        // frame on and the window disabled, for example, it is WithFrameDisabledBackground.
        const char* state = d_frameEnabled ? (disabled ? "WithFrameDisabledBackground" : "WithFrameEnabledBackground")
                                           : (disabled ? "NoFrameDisabledBackground" : "NoFrameEnabledBackground");
        wlf->getStateImagery(state).render(*d_window, scale);
    }
    if (d_frameEnabled) wlf->getStateImagery(disabled ? "DisabledFrame" : "EnabledFrame").render(*d_window, scale);
    // Drawn whatever the two flags say, so with both off this state is the window's only imagery.
    wlf->getStateImagery(disabled ? "Disabled" : "Enabled").render(*d_window, scale);
}

// ---- ThemeStaticImage ----------------------------------------------------------------------

ThemeStaticImage::ThemeStaticImage(const String& type) : ThemeStatic(type), d_image(nullptr) {
    registerProperty(&ThemeStaticImageProperties::d_imageProperty);
}

// Keeps the pointer without taking ownership, and null clears the image. There is no equality
// test, so setting the same image again still redraws.
void ThemeStaticImage::setImage(const Image* image) {
    d_image = image;
    if (d_window) d_window->invalidate();
}

// The base class draws first so that the image lies on top. Without an image the result is the
// same as for ThemeStatic.
void ThemeStaticImage::render() {
    ThemeStatic::render();
    if (!d_image) return;
    const WidgetLookFeel* wlf = getLookNFeel();
    if (!wlf) {
        themeLog("ThemeStaticImage::render: wlf is null. ");
        return;
    }
    // NoFrameImage is optional in a look: a frameless window uses it if present and otherwise
    // falls back to WithFrameImage. With the frame on there is no such test.
    const char* state =
        d_frameEnabled ? "WithFrameImage" : (wlf->isStateImageryPresent("NoFrameImage") ? "NoFrameImage" : "WithFrameImage");
    wlf->getStateImagery(state).render(*d_window, d_window->getEffectiveScale());
}

}  // namespace ZGUI
