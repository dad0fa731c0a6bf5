// A state imagery resolved once for every window that draws it: the sections found, the images
// looked up, the areas' dimensions reduced to terms of the window's size and the colours of an
// opaque window multiplied out, so that a window's draw is a straight walk over its pieces.
// Whatever depends on the window beyond its size and alpha (a property, another window, a font)
// stays with the piece's own code, read at every draw. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "zgui/colour.h"
#include "zgui/imageset.h"
#include "zgui/rect.h"
#include "zgui/size.h"

namespace ZGUI {

class GeometryBuffer;
class Image;
class ImageryComponent;
class ImagerySection;
class SectionSpecification;
class StateImagery;
class Texture;
class ThemeComponentBase;
class Window;
class BaseDim;
class ComponentArea;

class FlatImagery {
public:
    // Resolves `state` as the looks, imagesets and fonts now stand. The window only stands in
    // where a resolving call asks for one without reading it.
    FlatImagery(const StateImagery& state, const Window& wnd);

    void draw(const Window& wnd, float scale, const ColourRect* modColours, const Rect* clipper,
              bool clipToDisplay) const;
    // No piece is read in full at a draw.
    bool isFlat() const { return d_flat; }
    // Every piece is an image the program resolved: what a window draws from it hangs on the
    // imagesets only through what the program holds.
    bool isImagesOnly() const { return d_flat && d_imagesOnly; }
    // Images only, and nothing read of the window but its size and alpha: every opaque window of
    // one size and scale draws the same vertices from it, where its clip cuts none of them.
    bool drawsAlike() const { return isImagesOnly() && d_alike; }
    // The same for every program that draws what this one draws for every window; a program that
    // draws otherwise has another.
    uint32_t getStamp() const { return d_stamp; }
    // Whether `other` draws for every window what this draws: the same pieces over the same
    // images, whose measures and texture stand as they stood.
    bool drawsAs(const FlatImagery& other) const;
    void takeStamp(const FlatImagery* earlier);
    // Whether resolving again, with the looks and the imagesets' images as they were (only their
    // measures or textures may have moved), would give this program: its images measure and lie
    // as they did, and no dimension holds an image's measure.
    bool holdsCurrentImages() const;

    // One link of a dimension chain: a constant, or a unified pair over the window's width or
    // height, combined with the value of the links after it.
    struct Term {
        enum Kind : uint8_t { Constant, OfWidth, OfHeight };
        float scale = 0;   // the constant, or the pair's scale
        float offset = 0;  // the pair's offset
        Kind kind = Constant;
        uint8_t op = 0;  // with the rest of the chain; the last link has none
    };
    static constexpr int kMaxTerms = 4;
    struct Dim {
        Term terms[kMaxTerms];
        uint8_t count = 0;
        // The usual dimension is one link: its kind, or Chain.
        uint8_t single = Chain;
        // Some link is an image's measure.
        bool measuresImage = false;
        static constexpr uint8_t Chain = 255;
        float value(float width, float height) const;
        float chainValue(float width, float height) const;
    };
    struct Area {
        Dim dims[4];  // left, top, right or width, bottom or height
        bool rightIsWidth = false;
        bool bottomIsHeight = false;
        Rect rect(const Size& size) const;
    };

private:
    struct Piece {
        enum Kind : uint8_t {
            Image,         // a plain image component, drawn here
            UntiledImage,  // one that is not tiled: a single quad
            ComponentAt,  // the component's own drawing over the resolved area
            Component     // the component in full: an area this cannot resolve
        };
        Kind kind = Component;
        const ThemeComponentBase* component = nullptr;
        const ZGUI::Image* image = nullptr;
        int horz = 0;
        int vert = 0;
        int gray = 0;
        // An image's colours when the section's colours are those of an opaque window.
        ColourRect opaqueColours;
        Area area;
        // The single quad of an untiled image in those colours as last written whole, for the
        // window size, image revision and scale it was written at: windows of that size send it
        // again.
        mutable KeptQuad quad;
        mutable Size quadSize;
        mutable uint32_t quadRevision = 0;
        // What the image's drawing reads of it and its imageset, as they stood when resolved.
        const Texture* texture = nullptr;
        Rect textureRect;
        Size imageSize;
        Point imageOffset;
    };
    struct Section {
        const SectionSpecification* spec = nullptr;
        const ImagerySection* section = nullptr;  // null: the SectionSpecification draws itself in full
        bool controlled = false;                  // drawn only while its property is true
        // With an opaque window and no colours passed in, the section's colours are constant:
        // null (opaque white) or `opaqueColours`.
        bool constantWhenOpaque = false;
        bool opaqueWhite = false;
        ColourRect opaqueColours;
        uint32_t first = 0;
        uint32_t count = 0;
    };

    void addSection(const SectionSpecification& spec, const Window& wnd);
    void addComponent(const ThemeComponentBase& c, const ImageryComponent* image, const ColourRect* opaqueSectionColours,
                      bool constant, const Window& wnd);
    void drawPieces(const Piece* p, const Piece* end, const Window& wnd, const Size& size, float scale,
                    const ColourRect* cols, bool constant, const Rect* clipper, bool clipToDisplay) const;
    static void drawUntiled(const Piece& p, GeometryBuffer& buffer, const Size& size, float scale,
                            const Rect* clipper);
    static bool resolveArea(const ComponentArea& area, Area& out);
    static bool resolveDim(const BaseDim* dim, Dim& out);

    std::vector<Section> d_sections;
    std::vector<Piece> d_pieces;
    bool d_flat = true;
    bool d_imagesOnly = true;
    bool d_measuresImages = false;
    bool d_alike = true;
    uint32_t d_stamp = 0;
};

}  // namespace ZGUI
