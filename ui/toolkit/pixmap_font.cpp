// Pixmap fonts: glyph images mapped from an imageset, their metrics and their properties.
#include "zgui/pixmap_font.h"

#include "zgui/exceptions.h"
#include "zgui/imageset_manager.h"
#include "zgui/property_helper.h"
#include "zgui/system.h"
#include "zgui/xml_serializer.h"
#include "kept_imagery.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace ZGUI {

namespace {

// Reading gives the current imageset's name, or empty text while the font has none. Writing goes
// through setImageset(), so the metrics are worked out anew as well. The casts need a receiver
// that is a PixmapFont, which holds because PixmapFont::findProperty() is what looks in this
// table.
class ImagesetProperty : public Property {
public:
    ImagesetProperty()
        : Property("Imageset", "This is the name of the imageset which contains the glyph images for this font.",
                   "string") {}
    String get(const PropertyReceiver* receiver) const override {
        const Imageset* set = static_cast<const PixmapFont*>(receiver)->getImageset();
        return set ? set->getName() : String();
    }
    void set(PropertyReceiver* receiver, const String& value) override {
        static_cast<PixmapFont*>(receiver)->setImageset(value);
    }
};

// Each write adds or replaces one glyph, so writing the property repeatedly builds up the font
// rather than replacing the previous value.
class MappingProperty : public Property {
public:
    MappingProperty()
        : Property("Mapping",
                   "This is the glyph-to-image mapping font property. It cannot be read. Format is: "
                   "codepoint,advance,imagename",
                   "string") {}
    String get(const PropertyReceiver*) const override { return String(); }
    void set(PropertyReceiver* receiver, const String& value) override {
        static_cast<PixmapFont*>(receiver)->defineMapping(value);
    }
};

const PropertyMap& pixmapProperties() {
    static ImagesetProperty imageset;
    static MappingProperty mapping;
    static PropertyMap map;
    // The table holds plain pointers to the two static objects above. The emptiness test limits
    // registration to the first call.
    if (map.empty()) {
        PropertySet::registerProperty(&imageset, map);
        PropertySet::registerProperty(&mapping, map);
    }
    return map;
}

// Every pixmap font alive, entered in the font manager or not yet (a font made to replace one of
// the same name is built before the old one goes).
std::vector<PixmapFont*>& livePixmapFonts() {
    static std::vector<PixmapFont*> fonts;
    return fonts;
}

}  // namespace

PixmapFont::PixmapFont(const String& font_name, const String& imageset_filename, const String& resource_group,
                       bool auto_scaled, float native_horz_res, float native_vert_res)
    : Font(font_name, "Pixmap", imageset_filename, resource_group, auto_scaled, native_horz_res, native_vert_res),
      d_glyphImages(nullptr),
      d_origHorzScaling(1.0f),
      d_imagesetOwner(false),
      d_ascender(0),
      d_descender(0),
      d_height(0),
      d_underlinePosition(0) {
    reloadImageset();
    updateFont();
    // Entered last: if reloadImageset() or updateFont() throws, the destructor does not run, and
    // an earlier entry would leave a dangling pointer in the list.
    livePixmapFonts().push_back(this);
}

PixmapFont::~PixmapFont() {
    std::vector<PixmapFont*>& fonts = livePixmapFonts();
    fonts.erase(std::remove(fonts.begin(), fonts.end(), this), fonts.end());
    releaseImageset();
}

// A null image stands for every image of the set. Glyphs hit by this keep their entry and advance
// but lose the image, and updateFont() then passes over them.
void PixmapFont::notifyImagesGone(const Imageset& set, const Image* image, bool imageset_gone) {
    for (PixmapFont* font : livePixmapFonts()) {
        if (font->d_glyphImages != &set) continue;
        for (SizeGlyphMap* cell : font->d_cp) {
            if (!cell) continue;
            for (auto& glyphs : *cell)
                for (GlyphEntry& entry : glyphs.second.entries) {
                    if (entry.image && (!image || entry.image == image)) entry.image = nullptr;
                    if (entry.previousImage && (!image || entry.previousImage == image)) entry.previousImage = nullptr;
                }
        }
        // The ownership flag goes together with the pointer, so a later releaseImageset() does not
        // ask the manager to destroy an imageset that is already gone.
        if (imageset_gone) {
            font->d_glyphImages = nullptr;
            font->d_imagesetOwner = false;
        }
    }
}

void PixmapFont::releaseImageset() {
    Imageset* const set = d_glyphImages;
    const bool owner = d_imagesetOwner;
    // Cleared before anything is handed over or destroyed, so this font no longer refers to the
    // imageset when the manager destroys it.
    d_glyphImages = nullptr;
    d_imagesetOwner = false;
    if (!owner || !set) return;
    // Another font on the same file maps its glyphs from the same imageset: it takes it over.
    for (PixmapFont* other : livePixmapFonts()) {
        // With fonts A and B on one imageset, releasing A marks B as owner and the imageset lives
        // on; releasing B later finds no other user and destroys it. A font that only borrowed the
        // imageset by name can become its owner this way.
        if (other != this && other->d_glyphImages == set) {
            other->d_imagesetOwner = true;
            return;
        }
    }
    if (ImagesetManager* manager = ImagesetManager::getSingletonPtr()) manager->destroy(*set);
}

Property* PixmapFont::findProperty(const String& name) const {
    if (Property* p = findInMap(pixmapProperties(), name)) return p;
    return Font::findProperty(name);
}

void PixmapFont::reloadImageset() {
    ImagesetManager& manager = ImagesetManager::getSingleton();
    if (d_imagesetOwner && d_glyphImages) {
        // Glyphs must not keep images of the imageset that goes away.
        for (SizeGlyphMap* cell : d_cp) {
            if (!cell) continue;
            for (auto& set : *cell)
                for (GlyphEntry& entry : set.second.entries)
                    if (entry.image && entry.image->getImageset() == d_glyphImages) entry.image = nullptr;
        }
    }
    // This leaves the pointer null, so if get() or create() below throws, the font has no imageset
    // instead of a stale one.
    releaseImageset();
    // The group "*" marks d_filename as the name of an imageset the manager already has: it is
    // borrowed, not owned. With any other group, d_filename is a file to load, and the font counts
    // as owner even if the imageset existed before.
    if (d_resourceGroup.length() == 1 && d_resourceGroup[0] == '*') {
        d_glyphImages = &manager.get(d_filename);
    } else {
        d_glyphImages = &manager.create(d_filename, d_resourceGroup, ReturnExisting);
        d_imagesetOwner = true;
    }
}

void PixmapFont::setImageset(const String& name) {
    d_resourceGroup = "*";
    d_filename = name;
    // Must precede updateFont(), which passes the scaling settings on to the new imageset and
    // reads metrics from the glyph images.
    reloadImageset();
    updateFont();
}

void PixmapFont::defineMapping(utf32 codepoint, const String& image_name, float horz_advance) {
    const Image* image = d_glyphImages ? d_glyphImages->getImage(image_name) : nullptr;
    if (!image) return;
    float advance = horz_advance;
    // An advance of -1 asks for one taken from the image, cut to whole pixels: width 7.5 with x
    // offset 1.25 gives 8.75, stored as 8.
    if (advance == -1.0f) advance = float(int(image->getWidth() + image->getScaledOffsets().d_x));
    // Stored advances carry the factor in d_origHorzScaling, which updateFont() and the XML output
    // divide out again.
    if (d_autoScale) advance *= d_origHorzScaling;
    if (codepoint > d_maxCodepoint) d_maxCodepoint = codepoint;
    // Offsets grow downwards from the baseline, the descender is negative below it. For a first
    // glyph with y offset -12 and height 16, top is -12 and bottom 4, so ascender is 12, descender
    // -4 and height 16. Mapping a glyph can only widen these values; updateFont() can shrink them.
    const float top = image->getScaledOffsets().d_y;
    const float bottom = top + image->getHeight();
    if (top < -d_ascender) d_ascender = -top;
    if (bottom > -d_descender) d_descender = -bottom;
    d_height = d_ascender - d_descender;
    if (codepoint < CodepointLimit) {
        glyphSet(codepoint, 0).entries[0] = GlyphEntry{image, nullptr, advance};
        // Text kept as drawn with the old glyph or advance is stale.
        KeptImagery::resourcesChanged();
    } else {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%u", codepoint);
        System::getSingleton().logEvent(String("Failed to get glyph data. The codepoint is: ") + buf);
    }
}

void PixmapFont::defineMapping(const String& value) {
    unsigned int codepoint = 0;
    float advance = 0;
    char name[33] = {0};
    // The width 32 leaves room for the terminator in name, and %s stops at a blank. "65, -1, A"
    // maps codepoint 65 to image A with an advance taken from the image. With fewer than three
    // fields read, it throws before the font changes.
    if (std::sscanf(value.c_str(), " %u , %g , %32s", &codepoint, &advance, name) != 3)
        throw InvalidRequestException("Bad glyph Mapping specified: " + value, "ZGUIPixmapFont", 156);
    defineMapping(codepoint, String(reinterpret_cast<const utf8*>(name)), advance);
}

void PixmapFont::updateFont() {
    // The glyphs' metrics are worked out anew: text kept as drawn is stale.
    KeptImagery::resourcesChanged();
    const float factor = d_autoScale ? d_horzScaling : 1.0f;
    d_ascender = d_descender = d_height = 0;
    d_maxCodepoint = 0;
    if (d_glyphImages) {
        // Passed on before the loop, so that offsets and heights are read under the new settings.
        d_glyphImages->setAutoScalingEnabled(d_autoScale);
        d_glyphImages->setNativeResolution(d_nativeResolution);
    }
    float minTop = 0, maxBottom = 0;
    for (utf32 cp = 0; cp < CodepointLimit; ++cp) {
        if (!d_cp[cp]) continue;
        d_maxCodepoint = cp;
        GlyphEntry* entry = findEntry(cp, 0, 0);
        if (!entry || !entry->image) continue;
        // Takes out the old factor and applies the new one: 15 stored at 1.5 becomes 15 * 2 / 1.5
        // = 20 at factor 2.
        entry->advance = entry->advance * factor / d_origHorzScaling;
        const float top = entry->image->getScaledOffsets().d_y;
        const float bottom = top + entry->image->getHeight();
        if (top < minTop) minTop = top;
        if (bottom > maxBottom) maxBottom = bottom;
    }
    d_ascender = -minTop;
    d_descender = -maxBottom;
    d_height = maxBottom - minTop;
    // Set only after the loop, which still needs the old factor for every glyph.
    d_origHorzScaling = factor;
}

void PixmapFont::writeXMLToStream_impl(XMLSerializer& xml_stream) const {
    for (utf32 cp = 0; cp < CodepointLimit; ++cp) {
        if (!d_cp[cp]) continue;
        const GlyphEntry* entry = findEntry(cp, 0, 0);
        char buf[24];
        std::snprintf(buf, sizeof buf, "%u", cp);
        xml_stream.openTag("Mapping").attribute("Codepoint", buf);
        // Written without the scaling, so the file does not depend on the current resolution: 15
        // at factor 1.5 is saved as 10. A glyph that has lost its image is written with advance 0
        // and an empty name.
        xml_stream.attribute("HorzAdvance", PropertyHelper::floatToString(
                                                entry && entry->image ? entry->advance / d_origHorzScaling : 0.0f));
        xml_stream.attribute("Image", entry && entry->image ? entry->image->getName() : String());
        xml_stream.closeTag();
    }
}

}  // namespace ZGUI
