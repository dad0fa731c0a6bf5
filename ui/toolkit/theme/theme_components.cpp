// Frame and image components and the component base they share with text components.
#include "zgui/theme/theme_components.h"

#include "theme_log.h"
#include "zgui/image.h"
#include "zgui/imageset.h"
#include "zgui/imageset_manager.h"
#include "zgui/window.h"
#include "zgui/theme/theme_property_definitions.h"

namespace ZGUI {

// ---- ThemeComponentBase --------------------------------------------------------------------

ThemeComponentBase::ThemeComponentBase()
    : d_colours(colour(0xFFFFFFFFu)),
      d_colourProperty(nullptr),
      d_colourPropertyIsRect(false),
      d_vertFormatProperty(nullptr),
      d_horzFormatProperty(nullptr) {}

void ThemeComponentBase::render(const Window& srcWindow, float scale, const ColourRect* modColours,
                                const Rect* clipper, bool clipToDisplay) const {
    Rect dest(d_area.getPixelRect(srcWindow));
    render_impl(srcWindow, dest, modColours, clipper, clipToDisplay, scale);
}

// Here the area is measured inside baseRect and comes back moved by that rectangle's top-left
// corner, so baseRect must be in the same coordinates the drawing uses.
void ThemeComponentBase::render(const Window& srcWindow, float scale, const Rect& baseRect,
                                const ColourRect* modColours, const Rect* clipper, bool clipToDisplay) const {
    Rect dest(d_area.getPixelRect(srcWindow, baseRect));
    render_impl(srcWindow, dest, modColours, clipper, clipToDisplay, scale);
}

// A colour property replaces the stored colours rather than blending with them. The caller's
// modulating colours are then multiplied into a local copy, so d_colours stays as it was set.
ColourRect ThemeComponentBase::initColoursRect(const Window& wnd, const ColourRect* modCols) const {
    ColourRect cols = d_colourProperty ? themeColoursValue(d_colourProperty, d_colourPropertyIsRect, wnd) : d_colours;
    if (modCols) cols *= *modCols;
    return cols;
}

// A named property decides alone and grayMode is then ignored; a value other than the exact gray
// word gives 0. Without a property, only a grayMode of 1 yields 1, so a stored 2 falls back to 0.
int ThemeComponentBase::resolveRenderMode(const Window& wnd, const String& property, int grayMode) {
    if (property.empty()) return grayMode == 1 ? 1 : 0;
    return wnd.getProperty(property) == ThemeWords::Gray() ? 1 : 0;
}

// The int return lets one method serve both the image and the text enumerations. With text true
// the property string is parsed as text formatting, so the flag must match the enumeration that
// stored came from.
int ThemeComponentBase::vertFormatFromProperty(const Window& wnd, int stored, bool text) const {
    if (!d_vertFormatProperty) return stored;
    const String value = themeStringValue(d_vertFormatProperty, wnd);
    return text ? int(stringToVerticalTextFormatting(value)) : int(stringToVerticalFormatting(value));
}

int ThemeComponentBase::horzFormatFromProperty(const Window& wnd, int stored, bool text) const {
    if (!d_horzFormatProperty) return stored;
    const String value = themeStringValue(d_horzFormatProperty, wnd);
    return text ? int(stringToHorizontalTextFormatting(value)) : int(stringToHorizontalFormatting(value));
}

// ---- drawing one image in a formatted way -------------------------------------------------

namespace {

// Tile counts beyond this would only come from a degenerate image; they also keep the float to
// integer conversion defined.
const float themeMaxTiles = 65536.0f;

// Rounds up so that the tiles cover the whole extent: 100 over tiles of 32 gives 131 / 32, cut to
// 4, while 96 gives 127 / 32, cut to 3.
unsigned themeTileCount(float extent, float tile) {
    if (!(tile > 0)) return 0;  // a zero-size image tiles to nothing
    const float n = (extent + tile - 1) / tile;
    // An extent negative enough to bring the sum to zero or below, or a NaN, must stop here, since
    // converting such a result to unsigned can be undefined.
    if (!(extent + tile - 1 > 0)) return 0;
    return n >= themeMaxTiles ? unsigned(themeMaxTiles) : unsigned(n);
}

}  // namespace

// Works out origin, tile size and counts without drawing. The two axes are handled separately,
// starting from one image at its natural size in the top-left corner, so each case changes only
// what differs. On a fault out is only partly worked out and must not be used.
TilingFault themeTileFormattedImage(const Image& image, const Rect& dest, int horz, int vert, ImageTiling* out) {
    ImageTiling& t = *out;
    t.width = image.getWidth();
    t.height = image.getHeight();
    t.x = dest.d_left;
    t.y = dest.d_top;
    t.columns = 1;
    t.rows = 1;

    switch (horz) {
    case HF_LEFT_ALIGNED:
        break;
    case HF_CENTRE_ALIGNED:
        // A 40 wide image in a destination from 10 to 110 starts at 10 + (100 - 40) * 0.5 = 40. An
        // image wider than the destination gets a start left of it.
        t.x = dest.d_left + (dest.getWidth() - t.width) * 0.5f;
        break;
    case HF_RIGHT_ALIGNED:
        t.x = dest.d_right - t.width;
        break;
    case HF_STRETCHED:
        t.width = dest.getWidth();
        break;
    case HF_TILED:
        t.columns = themeTileCount(dest.getWidth(), t.width);
        break;
    default:
        return TilingFault::Horizontal;
    }
    switch (vert) {
    case TopAligned:
        break;
    case CentreAligned:
        t.y = dest.d_top + (dest.getHeight() - t.height) * 0.5f;
        break;
    case BottomAligned:
        t.y = dest.d_bottom - t.height;
        break;
    case Stretched:
        t.height = dest.getHeight();
        break;
    case Tiled:
        t.rows = themeTileCount(dest.getHeight(), t.height);
        break;
    default:
        return TilingFault::Vertical;
    }
    return TilingFault::None;
}

// False is returned only for an unknown formatting value, which is logged under the caller's name
// in who. A window without a geometry buffer draws nothing and still returns true.
bool themeDrawFormattedImage(const Image& image, const Window& wnd, const Rect& dest, int horz, int vert,
                             const Rect* clipper, const ColourRect& colours, float scale, int gray,
                             const char* who) {
    ImageTiling t;
    switch (themeTileFormattedImage(image, dest, horz, vert, &t)) {
    case TilingFault::Horizontal:
        themeLog(String(who) + " - An unknown HorizontalFormatting value was specified.");
        return false;
    case TilingFault::Vertical:
        themeLog(String(who) + " - An unknown VerticalFormatting value was specified.");
        return false;
    case TilingFault::None:
        break;
    }

    GeometryBuffer* buffer = wnd.getGeometryBuffer();
    if (!buffer) return true;
    // This rectangle is used just for the last row and column of a tiled axis, the places where a
    // tile can stick out of dest.
    const Rect clippedDest = clipper ? clipper->getIntersection(dest) : dest;
    for (unsigned r = 0; r < t.rows; ++r) {
        for (unsigned c = 0; c < t.columns; ++c) {
            // With 4 columns of 32 over a width of 100, the column at 96 to 128 is cut at 100. The
            // tests on vert and horz keep a single aligned image, whose row and column are also
            // the last, on the caller's clipper.
            const bool edge = (vert == Tiled && r + 1 == t.rows) || (horz == HF_TILED && c + 1 == t.columns);
            image.draw(*buffer, themeTileRect(t, c, r), edge ? &clippedDest : clipper, scale, colours,
                       TopLeftToBottomRight, gray);
        }
    }
    return true;
}

// ---- ImageryComponent ----------------------------------------------------------------------

ImageryComponent::ImageryComponent()
    : d_image(nullptr),
      d_vertFormatting(TopAligned),
      d_horzFormatting(HF_LEFT_ALIGNED),
      d_imageProperty(nullptr),
      d_grayMode(0) {}

namespace {

// isDefined is asked first so that get is not called for an unknown imageset; that case, like a
// missing manager, gives null.
const Image* themeFindImage(const String& imageset, const String& image) {
    ImagesetManager* mgr = ImagesetManager::getSingletonPtr();
    if (!mgr || !mgr->isDefined(imageset)) return nullptr;
    return mgr->get(imageset).getImage(image);
}

}  // namespace

// An empty name leaves the current image in place, whereas an imageset that is not defined
// replaces it with null, and render_impl then has no stored image to draw.
void ImageryComponent::setImage(const String& imageset, const String& image) {
    if (imageset.empty() || image.empty()) return;
    d_image = themeFindImage(imageset, image);
}

void ImageryComponent::render_impl(const Window& srcWindow, Rect& destRect, const ColourRect* modColours,
                                   const Rect* clipper, bool, float scale) const {
    // The property, once set, is the sole source: when it yields no image, d_image is not tried.
    const Image* img = d_imageProperty ? themeImageValue(d_imageProperty, srcWindow) : d_image.get();
    if (!img) return;
    const int horz = horzFormatFromProperty(srcWindow, d_horzFormatting, false);
    const int vert = vertFormatFromProperty(srcWindow, d_vertFormatting, false);
    const int gray = resolveRenderMode(srcWindow, d_renderModeProperty, d_grayMode);
    const ColourRect cols = initColoursRect(srcWindow, modColours);
    themeDrawFormattedImage(*img, srcWindow, destRect, horz, vert, clipper, cols, scale, gray,
                            "ImageryComponent::render");
}

// ---- FrameComponent ------------------------------------------------------------------------

FrameComponent::FrameComponent()
    : d_vertFormatting(Stretched), d_horzFormatting(HF_STRETCHED), d_grayMode(0) {
    for (int i = 0; i < FIC_FRAME_IMAGE_COUNT; ++i) {
        d_frameImages[i] = nullptr;
        d_frameImageProperties[i] = nullptr;
    }
}

// The cast turns a negative part into a large value, so one comparison guards both ends of the
// array.
const Image* FrameComponent::getImage(FrameImageComponent part) const {
    return unsigned(part) < FIC_FRAME_IMAGE_COUNT ? d_frameImages[part] : nullptr;
}

void FrameComponent::setImage(FrameImageComponent part, const Image* image) {
    if (unsigned(part) < FIC_FRAME_IMAGE_COUNT) d_frameImages[part] = image;
}

void FrameComponent::setImage(FrameImageComponent part, const String& imageset, const String& image) {
    if (unsigned(part) >= FIC_FRAME_IMAGE_COUNT || imageset.empty() || image.empty()) return;
    d_frameImages[part] = themeFindImage(imageset, image);
}

void FrameComponent::setImagePropertySource(FrameImageComponent part, const PropertyDefinitionBase* property) {
    if (unsigned(part) < FIC_FRAME_IMAGE_COUNT) d_frameImageProperties[part] = property;
}

// The index is not checked here, so callers must pass a valid part. A property set for the part
// wins over the stored image.
const Image* FrameComponent::partImage(const Window& wnd, int part) const {
    if (d_frameImageProperties[part]) return themeImageValue(d_frameImageProperties[part], wnd);
    return d_frameImages[part];
}

// Order matters: the corners come first because they set where the edges start and how long they
// are, then the edges take their thickness off the background, which is drawn in what remains. A
// part without an image takes nothing, so its neighbours extend into its place.
void FrameComponent::render_impl(const Window& srcWindow, Rect& destRect, const ColourRect* modColours,
                                 const Rect* clipper, bool, float scale) const {
    const ColourRect cols = initColoursRect(srcWindow, modColours);
    const bool mono = cols.isMonochromatic();
    const float destWidth = destRect.getWidth();
    const float destHeight = destRect.getHeight();
    // Colour fractions of a zero-size destination would divide by zero.
    if (!mono && (destWidth == 0 || destHeight == 0)) return;
    GeometryBuffer* buffer = srcWindow.getGeometryBuffer();
    if (!buffer) return;
    const int gray = resolveRenderMode(srcWindow, d_renderModeProperty, d_grayMode);

    auto pieceColours = [&](const Rect& piece, const Image& img) -> ColourRect {
        if (mono) return cols;
        const float x = (piece.d_left + img.getScaledOffsets().d_x) / destWidth;
        const float y = (piece.d_top + img.getScaledOffsets().d_y) / destHeight;
        return cols.getSubRectangle(x, x + piece.getWidth() / destWidth, y, y + piece.getHeight() / destHeight);
    };
    auto drawPiece = [&](Rect piece, const Image& img) {
        piece = piece.getIntersection(destRect);
        img.draw(*buffer, piece, nullptr, scale, pieceColours(piece, img), TopLeftToBottomRight, gray);
    };

    // topOffset and bottomOffset are horizontal starts, leftOffset and rightOffset vertical ones,
    // all counted from the top-left corner of destRect. With corners 10 wide, no image offsets and
    // a destWidth of 100, the top edge begins at 10 and topWidth ends as 100 - 10 - 10 = 80.
    float topOffset = 0, bottomOffset = 0, leftOffset = 0, rightOffset = 0;
    float topWidth = destWidth, bottomWidth = destWidth;
    float leftHeight = destHeight, rightHeight = destHeight;
    Rect background(destRect);

    if (const Image* img = partImage(srcWindow, FIC_TOP_LEFT_CORNER)) {
        const float iw = img->getWidth(), ih = img->getHeight();
        const Point& off = img->getScaledOffsets();
        drawPiece(Rect(destRect.d_left, destRect.d_top, destRect.d_left + iw, destRect.d_top + ih), *img);
        topOffset = iw + off.d_x;
        leftOffset = ih + off.d_y;
        topWidth -= topOffset;
        leftHeight -= leftOffset;
    }
    if (const Image* img = partImage(srcWindow, FIC_TOP_RIGHT_CORNER)) {
        const float iw = img->getWidth(), ih = img->getHeight();
        const Point& off = img->getScaledOffsets();
        drawPiece(Rect(destRect.d_right - iw, destRect.d_top, destRect.d_right, destRect.d_top + ih), *img);
        // On the right a positive offset moves the piece outwards, so it is subtracted: 10 wide
        // with an offset of 2 takes up 8.
        topWidth -= iw - off.d_x;
        rightOffset = ih + off.d_y;
        rightHeight -= rightOffset;
    }
    if (const Image* img = partImage(srcWindow, FIC_BOTTOM_LEFT_CORNER)) {
        const float iw = img->getWidth(), ih = img->getHeight();
        const Point& off = img->getScaledOffsets();
        drawPiece(Rect(destRect.d_left, destRect.d_bottom - ih, destRect.d_left + iw, destRect.d_bottom), *img);
        bottomOffset = iw + off.d_x;
        bottomWidth -= bottomOffset;
        leftHeight -= ih - off.d_y;
    }
    if (const Image* img = partImage(srcWindow, FIC_BOTTOM_RIGHT_CORNER)) {
        const float iw = img->getWidth(), ih = img->getHeight();
        const Point& off = img->getScaledOffsets();
        drawPiece(Rect(destRect.d_right - iw, destRect.d_bottom - ih, destRect.d_right, destRect.d_bottom), *img);
        bottomWidth -= iw - off.d_x;
        rightHeight -= ih - off.d_y;
    }
    if (const Image* img = partImage(srcWindow, FIC_TOP_EDGE)) {
        const float ih = img->getHeight();
        const float left = destRect.d_left + topOffset;
        drawPiece(Rect(left, destRect.d_top, left + topWidth, destRect.d_top + ih), *img);
        // The background gives way by the edge's thickness plus its offset; the corners alone do
        // not shrink it.
        background.d_top += ih + img->getScaledOffsets().d_y;
    }
    if (const Image* img = partImage(srcWindow, FIC_BOTTOM_EDGE)) {
        const float ih = img->getHeight();
        const float left = destRect.d_left + bottomOffset;
        drawPiece(Rect(left, destRect.d_bottom - ih, left + bottomWidth, destRect.d_bottom), *img);
        background.d_bottom -= ih - img->getScaledOffsets().d_y;
    }
    if (const Image* img = partImage(srcWindow, FIC_LEFT_EDGE)) {
        const float iw = img->getWidth();
        const float top = destRect.d_top + leftOffset;
        drawPiece(Rect(destRect.d_left, top, destRect.d_left + iw, top + leftHeight), *img);
        background.d_left += iw + img->getScaledOffsets().d_x;
    }
    if (const Image* img = partImage(srcWindow, FIC_RIGHT_EDGE)) {
        const float iw = img->getWidth();
        const float top = destRect.d_top + rightOffset;
        drawPiece(Rect(destRect.d_right - iw, top, destRect.d_right, top + rightHeight), *img);
        background.d_right -= iw - img->getScaledOffsets().d_x;
    }
    if (const Image* img = partImage(srcWindow, FIC_BACKGROUND)) {
        // Only the background obeys the formatting settings; edges are fitted to the length left
        // between the corners.
        const int horz = horzFormatFromProperty(srcWindow, d_horzFormatting, false);
        const int vert = vertFormatFromProperty(srcWindow, d_vertFormatting, false);
        themeDrawFormattedImage(*img, srcWindow, background, horz, vert, clipper, pieceColours(background, *img),
                                scale, gray, "FrameComponent::doBackgroundRender");
    }
}

}  // namespace ZGUI
