// Drawing imagery sections, section specifications, layers and state imageries.
#include "zgui/theme/theme_imagery.h"

#include "theme_log.h"
#include "zgui/property_helper.h"
#include "zgui/widget_look_manager.h"
#include "zgui/window.h"
#include "zgui/widget_look_feel.h"

#include <algorithm>

namespace ZGUI {

// ---- ImagerySection ------------------------------------------------------------------------

ImagerySection::ImagerySection(const String& name)
    : d_name(name),
      d_masterColours(colour(0xFFFFFFFFu)),
      d_masterWhite(true),
      d_colourProperty(nullptr),
      d_colourPropertyIsRect(false) {}

// Gives the colours that modulate this section's components, or null when there is nothing to
// modulate. A non-null result points at the caller's `out`, so that object must live as long as
// the result is used; on null, `out` may or may not have been written.
const ColourRect* ImagerySection::finalColours(const Window& wnd, const ColourRect* modColours,
                                               ColourRect& out) const {
    // The cheap way out: with no property, no colours passed in and white master colours, the
    // answer is known before any property is read.
    if (!d_colourProperty && !modColours && d_masterWhite) return nullptr;
    // A colour property replaces the master colours rather than multiplying them; only
    // `modColours` is multiplied in afterwards.
    out = d_colourProperty ? themeColoursValue(d_colourProperty, d_colourPropertyIsRect, wnd) : d_masterColours;
    if (modColours) out *= *modColours;
    // Opaque white changes nothing: the components then use their own colours as they are.
    if (out.isMonochromatic() && out.d_top_left.getARGB() == 0xFFFFFFFFu) return nullptr;
    return &out;
}

// Frames are drawn first, then images, then texts, so within a section text lies over images and
// images over frames. The colours are worked out once and shared by all the components.
void ImagerySection::render(const Window& srcWindow, float scale, const ColourRect* modColours,
                            const Rect* clipper, bool clipToDisplay) const {
    ColourRect cols;
    const ColourRect* finalCols = finalColours(srcWindow, modColours, cols);
    for (const FrameComponent& c : d_frames) c.render(srcWindow, scale, finalCols, clipper, clipToDisplay);
    for (const ImageryComponent& c : d_images) c.render(srcWindow, scale, finalCols, clipper, clipToDisplay);
    for (const TextComponent& c : d_texts) c.render(srcWindow, scale, finalCols, clipper, clipToDisplay);
}

// The same order and colours as the other overload, but each component resolves its area against
// `baseRect` instead of against the window alone.
void ImagerySection::render(const Window& srcWindow, float scale, const Rect& baseRect,
                            const ColourRect* modColours, const Rect* clipper, bool clipToDisplay) const {
    ColourRect cols;
    const ColourRect* finalCols = finalColours(srcWindow, modColours, cols);
    for (const FrameComponent& c : d_frames) c.render(srcWindow, scale, baseRect, finalCols, clipper, clipToDisplay);
    for (const ImageryComponent& c : d_images)
        c.render(srcWindow, scale, baseRect, finalCols, clipper, clipToDisplay);
    for (const TextComponent& c : d_texts) c.render(srcWindow, scale, baseRect, finalCols, clipper, clipToDisplay);
}

Rect ImagerySection::getBoundingRect(const Window& wnd, const Rect& rect) const {
    // The union starts from an empty rectangle at the origin, so the result always takes in the
    // point (0, 0). A single component covering 10, 10 to 50, 40 gives 0, 0 to 50, 40, and a
    // section without components gives an empty rectangle.
    Rect bounds(0, 0, 0, 0);
    auto widen = [&](const ThemeComponentBase& c) {
        const Rect r = c.getComponentArea().getPixelRect(wnd, rect);
        bounds.d_left = std::min(bounds.d_left, r.d_left);
        bounds.d_top = std::min(bounds.d_top, r.d_top);
        bounds.d_right = std::max(bounds.d_right, r.d_right);
        bounds.d_bottom = std::max(bounds.d_bottom, r.d_bottom);
    };
    for (const FrameComponent& c : d_frames) widen(c);
    for (const ImageryComponent& c : d_images) widen(c);
    for (const TextComponent& c : d_texts) widen(c);
    return bounds;
}

// ---- SectionSpecification ------------------------------------------------------------------

SectionSpecification::SectionSpecification(const String& owner, const String& sectionName,
                                           const String& controlPropertySource)
    : d_owner(nullptr),
      d_section(nullptr),
      d_cacheGeneration(0),
      d_ownerHash(owner.get_hash_val()),
      d_sectionHash(sectionName.get_hash_val()),
      d_usingColourOverride(false),
      d_colourProperty(nullptr),
      d_colourPropertyIsRect(false),
      d_renderControlProperty(controlPropertySource) {}

// Returns whether the cached look and section pointers belong to the current generation of looks,
// dropping both when they do not. Anything that reads either pointer must call this first, since a
// pointer from an earlier generation may dangle.
bool SectionSpecification::cacheCurrent() const {
    if (d_cacheGeneration == WidgetLookManager::getGeneration()) return true;
    // A look was added or replaced since: the cached pointers may point into rebuilt containers.
    d_owner = nullptr;
    d_section = nullptr;
    // Recorded once the pointers are cleared, so the next call reports the cache as current even
    // if nothing has been looked up yet. That is why callers test the pointers themselves for null
    // and do not rely on the returned value.
    d_cacheGeneration = WidgetLookManager::getGeneration();
    return false;
}

// Finds the owning look by its name's hash and keeps it until the generation changes. A failed
// lookup leaves the pointer null, so the next call tries again and logs again.
const WidgetLookFeel* SectionSpecification::getWidgetLookFeel() const {
    cacheCurrent();
    if (d_owner) return d_owner;
    WidgetLookManager* wlm = WidgetLookManager::getSingletonPtr();
    d_owner = wlm ? wlm->getWidgetLook(d_ownerHash) : nullptr;
    if (!d_owner) themeLog("SectionSpecification::getWidgetLookFeel: d_owner is null. ");
    return d_owner;
}

const ImagerySection* SectionSpecification::getImagerySection() const {
    // Must come before the test of d_section: getWidgetLookFeel makes the same check, but it is
    // not reached when a section is already cached.
    cacheCurrent();
    if (d_section) return d_section;
    const WidgetLookFeel* owner = getWidgetLookFeel();
    if (!owner) {
        themeLog("SectionSpecification::getImagerySection: owner is null. ");
        return nullptr;
    }
    // Only the hash of the section's name is kept, so the log line below can report a number but
    // not the name.
    d_section = owner->getImagerySection(d_sectionHash);
    if (!d_section)
        themeLog(String("SectionSpecification::getImagerySection: d_section is null. The name of imagery section is: ") +
                 PropertyHelper::uintToString(d_sectionHash));
    return d_section;
}

// Combines the override colours, the window's effective alpha and the passed colours into one
// modulation for the section. The result goes to ImagerySection::finalColours as its `modColours`,
// where it multiplies the section's own colours. As there, a non-null result points into the
// caller's `cols`.
const ColourRect* SectionSpecification::finalColours(const Window& wnd, const ColourRect* modColours,
                                                     ColourRect& cols) const {
    const float alpha = wnd.getEffectiveAlpha();
    // Opaque white modulates nothing the section draws.
    if (!d_usingColourOverride && !modColours && alpha == 1.0f) return nullptr;
    // Opaque white, unpacked once.
    static const ColourRect white{colour(0xFFFFFFFFu)};
    cols = white;
    if (d_usingColourOverride)
        cols = d_colourProperty ? themeColoursValue(d_colourProperty, d_colourPropertyIsRect, wnd) : d_coloursOverride;
    // With no override and an effective alpha of 0.5, white becomes white at half alpha, so the
    // section keeps its hues and only fades. An override's own alpha is scaled in the same way.
    cols.modulateAlpha(alpha);
    if (modColours) cols *= *modColours;
    return &cols;
}

void SectionSpecification::render(const Window& srcWindow, float scale, const ColourRect* modColours,
                                  const Rect* clipper, bool clipToDisplay) const {
    // The control property is read from the window at each draw. When it is false the section is
    // not even looked up, so a missing section goes unlogged while it is switched off.
    if (!d_renderControlProperty.empty() &&
        !PropertyHelper::stringToBool(srcWindow.getProperty(d_renderControlProperty)))
        return;
    const ImagerySection* section = getImagerySection();
    if (!section) {
        themeLog("SectionSpecification::render: section is null. ");
        return;
    }
    ColourRect cols;
    // `cols` is a local that the passed pointer may refer to; it stays alive until the section has
    // finished drawing.
    section->render(srcWindow, scale, finalColours(srcWindow, modColours, cols), clipper, clipToDisplay);
}

void SectionSpecification::render(const Window& srcWindow, float scale, const Rect& baseRect,
                                  const ColourRect* modColours, const Rect* clipper, bool clipToDisplay) const {
    const ImagerySection* section = getImagerySection();
    if (!section) {
        themeLog("SectionSpecification::render: section is null. ");
        return;
    }
    ColourRect cols;
    section->render(srcWindow, scale, baseRect, finalColours(srcWindow, modColours, cols), clipper, clipToDisplay);
}

// ---- LayerSpecification and StateImagery ---------------------------------------------------

void LayerSpecification::render(const Window& srcWindow, float scale, const ColourRect* modColours,
                                const Rect* clipper, bool clipToDisplay) const {
    // Sections are drawn in their stored order, so a later one lies over an earlier one where they
    // overlap.
    for (const SectionSpecification& s : d_sections) s.render(srcWindow, scale, modColours, clipper, clipToDisplay);
}

void LayerSpecification::render(const Window& srcWindow, float scale, const Rect& baseRect,
                                const ColourRect* modColours, const Rect* clipper, bool clipToDisplay) const {
    for (const SectionSpecification& s : d_sections)
        s.render(srcWindow, scale, baseRect, modColours, clipper, clipToDisplay);
}

void StateImagery::render(const Window& srcWindow, float scale, const Rect& baseRect, const ColourRect* modColours,
                          const Rect* clipper) const {
    // Layers are drawn in the container's order, later ones on top. Whether to clip to the display
    // is a setting of the state itself, handed down unchanged to every layer, section and
    // component.
    for (const LayerSpecification& l : d_layers)
        l.render(srcWindow, scale, baseRect, modColours, clipper, d_clipToDisplay);
}

}  // namespace ZGUI
