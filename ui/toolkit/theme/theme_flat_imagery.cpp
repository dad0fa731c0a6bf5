// State imageries resolved for drawing.
#include "theme_flat_imagery.h"

#include <cstring>
#include <typeinfo>

#include "../kept_imagery.h"
#include "zgui/imageset.h"
#include "zgui/imageset_manager.h"
#include "zgui/property_helper.h"
#include "zgui/renderer.h"
#include "zgui/theme/theme_imagery.h"
#include "zgui/widget_look_manager.h"
#include "zgui/window.h"

namespace ZGUI {

namespace {

// The single tile of an image component that does not tile, placed as the general drawing places
// it, whose loop it skips.
inline Rect untiledTile(const Image& image, const Rect& dest, int horz, int vert) {
    ImageTiling t;
    themeTileFormattedImage(image, dest, horz, vert, &t);
    // Tile (0, 0) is the only one, because isUntiled admits just the formattings that place a
    // single tile.
    return themeTileRect(t, 0, 0);
}

// Lists the accepted formattings and does not test for the tiled ones, so an unexpected value
// counts as tiling and takes the general drawing path.
bool isUntiled(int horz, int vert) {
    return (horz == HF_LEFT_ALIGNED || horz == HF_CENTRE_ALIGNED || horz == HF_RIGHT_ALIGNED ||
            horz == HF_STRETCHED) &&
           (vert == TopAligned || vert == CentreAligned || vert == BottomAligned || vert == Stretched);
}

}  // namespace

// ---- dimensions ----------------------------------------------------------------------------

// The same operations in the same order as the chain's own evaluation: the vertices match bit
// for bit.
inline float FlatImagery::Dim::value(float width, float height) const {
    // resolveDim sets single to the kind of a lone term, which skips the loop. With scale 0.5,
    // offset 10 and width 200, an OfWidth term gives 110. A Constant keeps its value in scale and
    // leaves offset unused.
    switch (single) {
    case Term::Constant:
        return terms[0].scale;
    case Term::OfWidth:
        return terms[0].offset + terms[0].scale * width;
    case Term::OfHeight:
        return terms[0].offset + terms[0].scale * height;
    default:
        return chainValue(width, height);
    }
}

// Kept out of line so that value, which Area::rect calls four times, stays small where it is
// inlined.
__attribute__((noinline)) float FlatImagery::Dim::chainValue(float width, float height) const {
    const auto base = [width, height](const Term& t) {
        switch (t.kind) {
        case Term::OfWidth:
            return t.offset + t.scale * width;
        case Term::OfHeight:
            return t.offset + t.scale * height;
        default:
            return t.scale;
        }
    };
    // Folds from the last term to the first, so each operator applies to everything after it. The
    // terms 10, 4 and 3 joined by two subtractions give 10 - (4 - 3) = 9, not 3. Folding from the
    // left would change the result.
    float v = base(terms[count - 1]);
    for (int i = int(count) - 2; i >= 0; --i) {
        const float b = base(terms[i]);
        switch (terms[i].op) {
        case DOP_ADD:
            v = b + v;
            break;
        case DOP_SUBTRACT:
            v = b - v;
            break;
        case DOP_MULTIPLY:
            v = b * v;
            break;
        // resolveDim lets only the four arithmetic operators into a chain, so what remains here is
        // division.
        default:
            v = b / v;
            break;
        }
    }
    return v;
}

// Turns the four resolved dimensions into pixels for a given window size. When the third or fourth
// is a width or height, the left or top edge is added: left 10 and width 50 give right 60. The
// edges must therefore be computed before the additions.
inline Rect FlatImagery::Area::rect(const Size& size) const {
    Rect r;
    r.d_left = dims[0].value(size.d_width, size.d_height);
    r.d_top = dims[1].value(size.d_width, size.d_height);
    r.d_right = dims[2].value(size.d_width, size.d_height);
    r.d_bottom = dims[3].value(size.d_width, size.d_height);
    if (rightIsWidth) r.d_right += r.d_left;
    if (bottomIsHeight) r.d_bottom += r.d_top;
    return r;
}

// Flattens a chain of linked dimensions into a fixed array that needs no virtual calls to
// evaluate. False means that the value cannot be fixed ahead, and the caller must leave the whole
// component to its own render. In that case out may be partly filled.
bool FlatImagery::resolveDim(const BaseDim* dim, Dim& out) {
    out.count = 0;
    out.measuresImage = false;
    for (const BaseDim* cur = dim; cur;) {
        // A chain longer than the array is not cut short; it is refused, and the component
        // evaluates it itself.
        if (out.count == kMaxTerms) return false;
        Term& t = out.terms[out.count++];
        // Compares the exact dynamic type, so a class derived from one of these three is refused
        // as well. It might evaluate differently, and the static_casts below rely on the match.
        const std::type_info& type = typeid(*cur);
        if (type == typeid(AbsoluteDim)) {
            t.kind = Term::Constant;
            t.scale = static_cast<const AbsoluteDim*>(cur)->d_val;
        } else if (type == typeid(UnifiedDim)) {
            const UnifiedDim& u = *static_cast<const UnifiedDim*>(cur);
            // Horizontal measures scale with the window's width and vertical ones with its height.
            switch (u.d_what) {
            case DT_LEFT_EDGE:
            case DT_X_POSITION:
            case DT_RIGHT_EDGE:
            case DT_WIDTH:
            case DT_X_OFFSET:
                t.kind = Term::OfWidth;
                break;
            case DT_TOP_EDGE:
            case DT_Y_POSITION:
            case DT_BOTTOM_EDGE:
            case DT_HEIGHT:
            case DT_Y_OFFSET:
                t.kind = Term::OfHeight;
                break;
            default:
                return false;  // logged at every draw
            }
            t.scale = u.d_value.d_scale;
            t.offset = u.d_value.d_offset;
        } else if (type == typeid(ImageDim)) {
            // The image's measures hold until an imageset changes, which resolves the program anew.
            const ImageDim& d = *static_cast<const ImageDim*>(cur);
            ImagesetManager* sets = ImagesetManager::getSingletonPtr();
            // The set is tested with isDefined before get asks for it by name.
            if (!sets || !sets->isDefined(d.d_imageset)) return false;
            const Imageset& set = sets->get(d.d_imageset);
            if (!set.isImageDefined(d.d_image)) return false;  // logged at every draw
            const Image* img = set.getImage(d.d_image);
            t.kind = Term::Constant;
            // Marks that a number taken from an image is now baked into the area.
            // holdsCurrentImages cannot check such a number again and so refuses the whole
            // program.
            out.measuresImage = true;
            switch (d.d_what) {
            case DT_LEFT_EDGE:
            case DT_X_POSITION:
                t.scale = img->getSourceTextureArea().d_left;
                break;
            case DT_TOP_EDGE:
            case DT_Y_POSITION:
                t.scale = img->getSourceTextureArea().d_top;
                break;
            case DT_RIGHT_EDGE:
                t.scale = img->getSourceTextureArea().d_right;
                break;
            case DT_BOTTOM_EDGE:
                t.scale = img->getSourceTextureArea().d_bottom;
                break;
            case DT_WIDTH:
                t.scale = img->getWidth();
                break;
            case DT_HEIGHT:
                t.scale = img->getHeight();
                break;
            case DT_X_OFFSET:
                t.scale = img->getScaledOffsets().d_x;
                break;
            case DT_Y_OFFSET:
                t.scale = img->getScaledOffsets().d_y;
                break;
            default:
                return false;
            }
        } else {
            // A window's, a font's or a property's value: read at every draw.
            return false;
        }
        const DimensionOperator op = cur->getDimensionOperator();
        const BaseDim* next = cur->getOperand();
        if (!next || op < DOP_ADD || op > DOP_DIVIDE) break;  // the rest of the chain is never read
        // Stored only when another term follows, so the operator of the last term keeps the zero
        // it was cleared to and does not upset the byte comparison in drawsAs.
        t.op = uint8_t(op);
        cur = next;
    }
    // A null dim leaves the count at zero and is reported as unresolved.
    out.single = out.count == 1 ? uint8_t(out.terms[0].kind) : Dim::Chain;
    return out.count != 0;
}

// An area is resolved whole or not at all: one dimension that must be read at draw time is enough
// to refuse it.
bool FlatImagery::resolveArea(const ComponentArea& area, Area& out) {
    if (area.d_areaProperty || !area.isResolvable()) return false;
    if (!resolveDim(area.d_left.getBaseDimension(), out.dims[0]) ||
        !resolveDim(area.d_top.getBaseDimension(), out.dims[1]) ||
        !resolveDim(area.d_right_or_width.getBaseDimension(), out.dims[2]) ||
        !resolveDim(area.d_bottom_or_height.getBaseDimension(), out.dims[3]))
        return false;
    // The third and fourth dimensions may hold an edge or an extent. The choice is recorded here
    // because rect no longer sees the dimension types.
    out.rightIsWidth = area.d_right_or_width.getDimensionType() == DT_WIDTH;
    out.bottomIsHeight = area.d_bottom_or_height.getDimensionType() == DT_HEIGHT;
    return true;
}

// ---- resolving -----------------------------------------------------------------------------

FlatImagery::FlatImagery(const StateImagery& state, const Window& wnd) {
    // Layers and sections are added in the order they are iterated, and draw walks the result in
    // that same order, so what comes later lies on top.
    for (const LayerSpecification& layer : state.getLayers())
        for (const SectionSpecification& spec : layer.getSections()) addSection(spec, wnd);
}

// Appends one Section together with the run of pieces it owns in d_pieces. The run is kept as a
// start index and a count, not as a pointer, because the vector may reallocate while it grows.
void FlatImagery::addSection(const SectionSpecification& spec, const Window& wnd) {
    Section s;
    s.spec = &spec;
    s.controlled = !spec.d_renderControlProperty.empty();
    s.section = spec.getImagerySection();
    s.first = uint32_t(d_pieces.size());
    // Without a section there is nothing to resolve. The entry is still pushed to keep its place
    // in the order, and draw hands it to the specification's own render.
    if (!s.section) {
        d_flat = false;
        d_imagesOnly = false;
        d_sections.push_back(s);
        return;
    }
    const ImagerySection& section = *s.section;
    // An opaque window with no colours passed: the SectionSpecification passes none on, and the
    // section's own colours are constant unless a property gives them.
    s.constantWhenOpaque = !spec.d_usingColourOverride && !section.d_colourProperty;
    // A section shown by a window's property, or coloured by one, draws for each its own.
    if (s.controlled || !s.constantWhenOpaque) d_alike = false;
    if (s.constantWhenOpaque) {
        // A null result stands for no section colours at all, which opaqueWhite records. Otherwise
        // the colours are in s.opaqueColours.
        const ColourRect* cols = section.finalColours(wnd, nullptr, s.opaqueColours);
        s.opaqueWhite = cols == nullptr;
    }
    // Points into the local s, which is enough for the calls below. draw takes the address again
    // from the stored section.
    const ColourRect* opaque = s.opaqueWhite ? nullptr : &s.opaqueColours;
    // Frames, then images, then texts: this order is the drawing order within a section.
    for (const FrameComponent& c : section.d_frames) addComponent(c, nullptr, opaque, s.constantWhenOpaque, wnd);
    for (const ImageryComponent& c : section.d_images) addComponent(c, &c, opaque, s.constantWhenOpaque, wnd);
    for (const TextComponent& c : section.d_texts) addComponent(c, nullptr, opaque, s.constantWhenOpaque, wnd);
    // Counted afterwards from the vector, since a component whose image is null adds no piece.
    s.count = uint32_t(d_pieces.size()) - s.first;
    d_sections.push_back(s);
}

// Chooses the cheapest way of drawing that the component allows. An unresolved area leaves
// everything to the component, a resolved area alone saves it that work, and an image free of
// properties is drawn without the component. The image parameter is null for frames and texts.
void FlatImagery::addComponent(const ThemeComponentBase& c, const ImageryComponent* image,
                               const ColourRect* opaqueSectionColours, bool constant, const Window& wnd) {
    Piece p;
    p.component = &c;
    // Cleared whole: programs are compared byte for byte.
    std::memset(static_cast<void*>(&p.area), 0, sizeof(p.area));
    if (!resolveArea(c.d_area, p.area)) {
        p.kind = Piece::Component;
        d_flat = false;
        d_pieces.push_back(p);
        return;
    }
    p.kind = Piece::ComponentAt;
    for (const Dim& d : p.area.dims) d_measuresImages = d_measuresImages || d.measuresImage;
    // An image with nothing taken from a property is drawn here.
    if (image && !c.d_colourProperty && !c.d_vertFormatProperty && !c.d_horzFormatProperty &&
        !image->d_imageProperty && image->d_renderModeProperty.empty()) {
        // A raw pointer: the component keeps the image, so a program must not be drawn after the
        // components it was resolved from have gone.
        p.image = image->d_image.get();
        if (!p.image) return;  // draws nothing
        p.horz = image->d_horzFormatting;
        p.vert = image->d_vertFormatting;
        p.kind = isUntiled(p.horz, p.vert) ? Piece::UntiledImage : Piece::Image;
        p.gray = ThemeComponentBase::resolveRenderMode(wnd, image->d_renderModeProperty, image->d_grayMode);
        // Left unset when the section's colours can vary, because drawPieces then works the
        // colours out for each window.
        if (constant) p.opaqueColours = c.initColoursRect(wnd, opaqueSectionColours);
        // These four record the image as it was at resolving. drawsAs compares them between
        // programs, and holdsCurrentImages compares them with the live image.
        p.texture = p.image->getImageset() ? p.image->getImageset()->getTexture() : nullptr;
        p.textureRect = p.image->getTextureRect();
        p.imageSize = Size(p.image->getWidth(), p.image->getHeight());
        p.imageOffset = p.image->getScaledOffsets();
    } else {
        d_imagesOnly = false;
    }
    d_pieces.push_back(p);
}

// ---- drawing -------------------------------------------------------------------------------

namespace {
// Lets two sizes be compared by their bits in one test. Unlike a float comparison, this tells 0
// from -0 and finds a NaN equal to itself. memcpy avoids the aliasing trouble of a pointer cast.
uint64_t bitsOf(const Size& s) {
    uint64_t u;
    static_assert(sizeof(Size) == sizeof(u), "a size is two floats");
    std::memcpy(&u, &s, sizeof(u));
    return u;
}
uint32_t bitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}
}  // namespace

// Draws a single-tile image, sending the vertices kept from an earlier draw if nothing they depend
// on has changed. The kept quad belongs to the piece and is shared by the windows drawing this
// program, so it alternates when they differ in size.
inline void FlatImagery::drawUntiled(const Piece& p, GeometryBuffer& buffer, const Size& size, float scale,
                                     const Rect* clipper) {
    // Everything the quad is worked out from but the buffer's clip: the piece's image, area,
    // formatting and colours stand for the program's life.
    const KeptQuad& kept = p.quad;
    // A clipper rules out reuse, because the kept vertices were made without one. Size, scale,
    // image revision and vertex packing must all match, as each of them affects the vertices.
    const bool current = kept.valid && !clipper && bitsOf(p.quadSize) == bitsOf(size) &&
                         bitsOf(kept.positionScale) == bitsOf(scale) && p.quadRevision == p.image->getRevision() &&
                         kept.packs == buffer.takesPackedVertices();
    if (current && p.image->getImageset()->drawKept(buffer, kept)) return;
    // A current quad this window's clip cuts stays for the next window.
    const bool keep = !current && !clipper;
    // Only a stale quad is replaced, and only by an unclipped draw. If the quad was current but
    // drawKept declined it, the image is drawn normally and the quad stays as it is. The size and
    // revision are noted here, before draw fills in the quad itself.
    if (keep) {
        p.quadSize = size;
        p.quadRevision = p.image->getRevision();
    }
    p.image->draw(buffer, untiledTile(*p.image, p.area.rect(size), p.horz, p.vert), clipper, scale, p.opaqueColours,
                  TopLeftToBottomRight, p.gray, keep ? &p.quad : nullptr);
}

// Draws the pieces from p up to, not including, end. When constant is set, images use the colours
// resolved into the piece; otherwise each piece combines cols with its component's colours for
// this window. A null cols means that no section colours apply.
inline void FlatImagery::drawPieces(const Piece* p, const Piece* end, const Window& wnd, const Size& size, float scale,
                                    const ColourRect* cols, bool constant, const Rect* clipper,
                                    bool clipToDisplay) const {
    for (; p != end; ++p) {
        switch (p->kind) {
        case Piece::Image:
        case Piece::UntiledImage: {
            if (!constant) {
                const ColourRect own = p->component->initColoursRect(wnd, cols);
                themeDrawFormattedImage(*p->image, wnd, p->area.rect(size), p->horz, p->vert, clipper, own, scale,
                                        p->gray, "ImageryComponent::render");
            } else if (p->kind == Piece::Image) {
                themeDrawFormattedImage(*p->image, wnd, p->area.rect(size), p->horz, p->vert, clipper,
                                        p->opaqueColours, scale, p->gray, "ImageryComponent::render");
            } else if (GeometryBuffer* buffer = wnd.getGeometryBuffer()) {
                drawUntiled(*p, *buffer, size, scale, clipper);
            }
            break;
        }
        case Piece::ComponentAt: {
            // The resolved rectangle replaces the component's own area lookup; formatting and
            // colours remain the component's work.
            Rect dest = p->area.rect(size);
            p->component->render_impl(wnd, dest, cols, clipper, clipToDisplay, scale);
            break;
        }
        default:
            p->component->render(wnd, scale, cols, clipper, clipToDisplay);
            break;
        }
    }
}

// Replays the resolved sections for one window. Only the size, the effective alpha, the passed
// colours and property values are read afresh, which is why one program can serve windows of
// different sizes.
void FlatImagery::draw(const Window& wnd, float scale, const ColourRect* modColours, const Rect* clipper,
                       bool clipToDisplay) const {
    const Size size = wnd.getPixelSize();
    // The colours fixed at resolving hold only for an alpha of exactly 1 with nothing passed in.
    // At 0.99 the slower branch below runs.
    const bool opaque = !modColours && wnd.getEffectiveAlpha() == 1.0f;
    const Piece* const pieces = d_pieces.data();
    for (const Section& s : d_sections) {
        if (!s.section) {
            s.spec->render(wnd, scale, modColours, clipper, clipToDisplay);
            continue;
        }
        // The controlling property is read at each draw, so changing it takes effect without
        // resolving the program anew.
        if (s.controlled && !PropertyHelper::stringToBool(wnd.getProperty(s.spec->d_renderControlProperty)))
            continue;
        const Piece* const first = pieces + s.first;
        if (opaque && s.constantWhenOpaque) {
            drawPieces(first, first + s.count, wnd, size, scale, s.opaqueWhite ? nullptr : &s.opaqueColours, true,
                       clipper, clipToDisplay);
        } else {
            // finalColours may return a pointer to these, so they have to outlive drawPieces. The
            // specification's colours are worked out first and then passed to the section.
            ColourRect specOut, sectionOut;
            const ColourRect* cols =
                s.section->finalColours(wnd, s.spec->finalColours(wnd, modColours, specOut), sectionOut);
            drawPieces(first, first + s.count, wnd, size, scale, cols, false, clipper, clipToDisplay);
        }
    }
}

// ---- what a program draws ------------------------------------------------------------------

namespace {
// Compares the packed value of each corner, so a difference too small to show in it does not
// count.
bool sameColours(const ColourRect& a, const ColourRect& b) {
    return a.d_top_left.getARGB() == b.d_top_left.getARGB() && a.d_top_right.getARGB() == b.d_top_right.getARGB() &&
           a.d_bottom_left.getARGB() == b.d_bottom_left.getARGB() &&
           a.d_bottom_right.getARGB() == b.d_bottom_right.getARGB();
}
// Padding bytes take part in the comparison, so a type that has them must be cleared before it is
// filled, as addComponent does with the area. A false mismatch merely costs a new stamp.
template <class T>
bool sameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
// One counter for all programs, so stamps of different state imageries do not collide. It is
// incremented before use, so the first stamp is 1 and 0 stays free to mean that there is none.
uint32_t s_lastStamp = 0;
}  // namespace

// Tells whether both programs would produce the same drawing for any window. The counts are
// compared first, which also makes indexing both vectors with one index valid.
bool FlatImagery::drawsAs(const FlatImagery& o) const {
    if (d_flat != o.d_flat || d_imagesOnly != o.d_imagesOnly || d_sections.size() != o.d_sections.size() ||
        d_pieces.size() != o.d_pieces.size())
        return false;
    for (size_t i = 0; i < d_sections.size(); ++i) {
        const Section& a = d_sections[i];
        const Section& b = o.d_sections[i];
        // The first index and count must match too, since they decide which pieces belong to which
        // section.
        if (a.spec != b.spec || a.section != b.section || a.controlled != b.controlled ||
            a.constantWhenOpaque != b.constantWhenOpaque || a.opaqueWhite != b.opaqueWhite || a.first != b.first ||
            a.count != b.count || !sameColours(a.opaqueColours, b.opaqueColours))
            return false;
    }
    // Pointers are compared, never followed: the earlier program's may be gone.
    for (size_t i = 0; i < d_pieces.size(); ++i) {
        const Piece& a = d_pieces[i];
        const Piece& b = o.d_pieces[i];
        if (a.kind != b.kind || a.component != b.component || a.image != b.image || a.horz != b.horz ||
            a.vert != b.vert || a.gray != b.gray || a.texture != b.texture || !sameBytes(a.area, b.area) ||
            !sameBytes(a.textureRect, b.textureRect) || !sameBytes(a.imageSize, b.imageSize) ||
            !sameBytes(a.imageOffset, b.imageOffset) || !sameColours(a.opaqueColours, b.opaqueColours))
            return false;
    }
    return true;
}

// Checks the live images against what was recorded at resolving. A true answer lets the cache keep
// its program after a resource change that did not touch these images.
bool FlatImagery::holdsCurrentImages() const {
    if (d_measuresImages) return false;
    for (const Piece& p : d_pieces) {
        // Pieces that are not drawn as images here recorded no measures, so there is nothing to
        // compare.
        if (!p.image) continue;
        const Size size(p.image->getWidth(), p.image->getHeight());
        if (p.texture != p.image->getImageset()->getTexture() || !sameBytes(p.textureRect, p.image->getTextureRect()) ||
            !sameBytes(p.imageSize, size) || !sameBytes(p.imageOffset, p.image->getScaledOffsets()))
            return false;
    }
    return true;
}

// Call once the program is fully resolved, while the earlier one still exists. An equal program
// inherits the stamp, so output kept under it stays usable; with no earlier program, or a
// different one, a new number is drawn.
void FlatImagery::takeStamp(const FlatImagery* earlier) {
    d_stamp = earlier && drawsAs(*earlier) ? earlier->d_stamp : ++s_lastStamp;
}

// ---- the state imagery's copy --------------------------------------------------------------

FlatImageryCache::FlatImageryCache() = default;
// Copies nothing on purpose: pieces and sections point into the components of the state imagery
// they were resolved from, so a copied state imagery must resolve its own.
FlatImageryCache::FlatImageryCache(const FlatImageryCache&) {}
// Drops the program and outputs held so far, because they describe the contents before the
// assignment. The next draw resolves again.
FlatImageryCache& FlatImageryCache::operator=(const FlatImageryCache&) {
    reset();
    return *this;
}
FlatImageryCache::~FlatImageryCache() { reset(); }

// Gives up this cache's hold on each shared output. Clearing the stamp as well matters, since 0 is
// the mark of an unused place.
void FlatImageryCache::reset() {
    d_program.reset();
    for (int i = 0; i < kSharedSizes; ++i) {
        if (d_shared[i]) releaseShared(d_shared[i]);
        d_shared[i] = nullptr;
        d_sharedStamps[i] = 0;
    }
}

// Takes what one window has just drawn and keeps it so that other windows of the same size can
// send it. There are kSharedSizes places, each for one size under one stamp. An offer that does
// not qualify is dropped silently.
void FlatImageryCache::offerOutput(const KeptImagery& kept, const Vector3& translation) const {
    // Held for the program now in force, once; only what an opaque window drew uncut from it.
    const uint32_t stamp = kept.programStamp;
    // Besides matching the stamp in force, the output must be complete, uncut and drawn at alpha
    // 1, and the program must draw alike for all windows. The last test refuses a size that is
    // already held.
    if (!d_program || !d_program->drawsAlike() || stamp == 0 || stamp != d_program->getStamp() || !kept.valid ||
        kept.cut || kept.key.alpha != 1.0f || sharedOutput(stamp, kept.size))
        return;
    // Where the clip's edge is one of what was drawn, the vertices may be the clip's.
    if (kept.reached && (kept.negativeZero || !KeptImagery::whole(kept.localReach, kept.key.clip, translation))) return;
    // The new program drew what an earlier one's windows of this size send: they send it still,
    // held for this one, and each need only see the stamp it is held for.
    for (int i = 0; i < kSharedSizes; ++i) {
        SharedLookOutput* const held = d_shared[i];
        if (held && d_sharedStamps[i] != stamp && d_sharedSizes[i] == kept.size && held->kept.drawsAsKept(kept)) {
            held->stamp = stamp;
            d_sharedStamps[i] = stamp;
            return;
        }
    }
    // A place held for an earlier program, or none; while every one holds a size of this program,
    // windows of further sizes draw their own.
    int slot = 0;
    while (slot < kSharedSizes && d_shared[slot] && d_sharedStamps[slot] == stamp) ++slot;
    if (slot == kSharedSizes) return;
    SharedLookOutput*& held = d_shared[slot];
    // One that windows still send stays theirs.
    if (held && held->holders > 1) {
        releaseShared(held);
        held = nullptr;
    }
    if (!held) {
        held = new SharedLookOutput;
        holdShared(held);
    }
    // From here the output is this cache's alone, either new or reused, and may be overwritten.
    // The stamp is stored in both the output and the place, so the search above need not follow
    // the pointer.
    SharedLookOutput& s = *held;
    s.stamp = stamp;
    d_sharedStamps[slot] = stamp;
    d_sharedSizes[slot] = kept.size;
    // The kept vertices belong to this translation, so it is stored beside them.
    s.translation = translation;
    KeptImagery& to = s.kept;
    to.clear();
    to.key = kept.key;
    to.size = kept.size;
    to.reach = kept.reach;
    to.reached = kept.reached;
    to.localReach = kept.localReach;
    to.negativeZero = kept.negativeZero;
    to.ops = kept.ops;
    to.vertices.append(kept.vertices.data(), kept.vertices.size());
    to.packed.append(kept.packed.data(), kept.packed.size());
    to.packer = kept.packer;
}

// Returns the program to draw with, resolving it first if something it depends on has moved. The
// reference is good only until the next call that resolves anew, or until reset. The window is
// used for resolving only, and the result then serves other windows too.
const FlatImagery& FlatImageryCache::current(const StateImagery& state, const Window& wnd) const {
    // Sections, images and their measures were resolved as the looks, imagesets and fonts then
    // stood: any change to one of them resolves the program anew, once for every window.
    const uint32_t looks = WidgetLookManager::getGeneration();
    const uint32_t resources = KeptImagery::resourceEpoch();
    const uint32_t images = Imageset::getChangeEpoch();
    // When only the resource count has moved, the images are checked and the new count is noted,
    // which saves a full resolve. If the check fails, the condition below is true because
    // d_resources still differs.
    if (d_program && d_resources != resources && d_looks == looks && d_images == images &&
        d_program->holdsCurrentImages()) {
        // Only resources moved, and nothing the program took from them: its images (not one
        // went or was named anew) measure and lie as they did.
        d_resources = resources;
    } else if (!d_program || d_looks != looks || d_resources != resources || d_images != images) {
        // A program resolved to what the last one drew keeps its stamp: what windows kept of
        // it is still what it draws.
        std::unique_ptr<FlatImagery> fresh(new FlatImagery(state, wnd));
        // Must come before the move, which destroys the earlier program that the comparison reads.
        fresh->takeStamp(d_program.get());
        d_program = std::move(fresh);
        d_looks = looks;
        d_resources = resources;
        d_images = images;
    }
    // Refreshed on every call, so it follows the program returned. 0 tells readers that there is
    // no stamp to rely on.
    d_stamp = d_program->isImagesOnly() ? d_program->getStamp() : 0;
    return *d_program;
}

// ---- StateImagery --------------------------------------------------------------------------

void StateImagery::render(const Window& srcWindow, float scale, const ColourRect* modColours,
                          const Rect* clipper) const {
    d_flat.current(*this, srcWindow).draw(srcWindow, scale, modColours, clipper, d_clipToDisplay);
}

// Draws without colours or a clipper and returns the stamp that the output can be kept under, or 0
// when the program is not marked as images only. offerOutput refuses a stamp of 0.
uint32_t StateImagery::renderStamped(const Window& srcWindow, float scale) const {
    const FlatImagery& program = d_flat.current(*this, srcWindow);
    program.draw(srcWindow, scale, nullptr, nullptr, d_clipToDisplay);
    return program.isImagesOnly() ? program.getStamp() : 0;
}

// Resolves the program if needed, so even this question can cost a full resolve after a change of
// looks.
bool StateImagery::isDrawnFlat(const Window& wnd) const { return d_flat.current(*this, wnd).isFlat(); }

// Gives the same value as renderStamped but draws nothing, so a caller can compare it with the
// stamp of earlier output before deciding to draw.
uint32_t StateImagery::getImagesOnlyStamp(const Window& wnd) const {
    const FlatImagery& program = d_flat.current(*this, wnd);
    return program.isImagesOnly() ? program.getStamp() : 0;
}

}  // namespace ZGUI
