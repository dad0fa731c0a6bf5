// Imagesets, their file handler and their manager.
#include "zgui/imageset.h"
#include "zgui/glyph_page_cache.h"

#include "zgui/imageset_manager.h"
#include "zgui/pixmap_font.h"
#include "zgui/renderer.h"
#include "zgui/script_module.h"
#include "zgui/system.h"
#include "zgui/xml_parser.h"
#include "kept_imagery.h"
#include "toolkit_shared.h"

#include <cstring>
#include <unordered_map>

namespace ZGUI {

namespace {

using ToolkitShared::logMessage;
// Null when there is no System, a case the imageset constructors and destructor allow for.
Renderer* renderer() {
    System* system = System::getSingletonPtr();
    return system ? system->getRenderer() : nullptr;
}
ScriptModule* scriptModule() {
    System* system = System::getSingletonPtr();
    return system ? system->getScriptingModule() : nullptr;
}

// Names are keyed by hash; two names that only share a hash are still different names.
bool sameText(const String& a, const String& b) {
    return a.length() == b.length() && a.compare(0, a.length(), b) == 0;
}

// Names the image that covers the whole texture, which getImage() falls back to.
const char FullImageName[] = "full_image";

// Whether the imageset is one of the glyph page cache's pages while the cache lives: its glyphs, the
// fonts and the buffers that drew text point into the page and its images, so neither goes.
bool heldByGlyphPages(const Imageset& set) {
    const GlyphPageCache* pages = GlyphPageCache::getSingletonPtr();
    const ImagesetManager* sets = ImagesetManager::getSingletonPtr();
    // The address is compared because a second Imageset with the same name can exist for a while:
    // the manager's create functions build the new object before the name is settled. Only the
    // registered one can be a page.
    if (!pages || !sets || sets->get(set.getName().get_hash_val()) != &set || !pages->ownsImageset(set.getName()))
        return false;
    logMessage("Imageset '" + set.getName() + "' holds glyph pages: kept.");
    return true;
}

// Maps serials to the imagesets that exist now. Serials count upwards and are not handed out again
// when an imageset goes, so an old serial does not lead to a newer object, even one at the same
// address.
struct LiveImagesets {
    std::unordered_map<uint32_t, const Imageset*> bySerial;
    uint32_t nextSerial = 1;
};
LiveImagesets& live() {
    // A local static is built on first use, so it is ready however early the first imageset is
    // made.
    static LiveImagesets sets;
    return sets;
}
}  // namespace

// Starts at 1 and counts up with each announced change. Holders compare it for inequality alone.
uint32_t Imageset::s_changeEpoch = 1;

// Must follow whatever makes an image or animation pointer invalid. Without it ImageRef and
// ImageAnimationRef would go on returning their cached pointers.
void Imageset::notifyChanged() { ++s_changeEpoch; }

const Imageset* Imageset::findLive(uint32_t serial) {
    const auto it = live().bySerial.find(serial);
    return it != live().bySerial.end() ? it->second : nullptr;
}

void Imageset::enlist() {
    d_serial = live().nextSerial++;
    live().bySerial.emplace(d_serial, this);
}

String Imageset::d_defaultResourceGroup;

// Takes over the texture: the destructor hands it to the renderer to be destroyed.
Imageset::Imageset(const String& name, Texture& texture)
    : d_name(name),
      d_texture(&texture),
      d_autoScale(false),
      d_imageScale(1.0f),
      d_nativeResolution(640, 480),
      d_textureWidth(1.0f),
      d_textureHeight(1.0f) {
    enlist();
    defineFullImage();
}

Imageset::Imageset(const String& name, const String& filename, const String& resourceGroup, bool testTransparent,
                   bool animation, const String& animationName)
    : d_name(name),
      d_texture(nullptr),
      d_autoScale(false),
      d_imageScale(1.0f),
      d_textureWidth(1.0f),
      d_textureHeight(1.0f) {
    enlist();
    KeptImagery::resourcesChanged();
    Renderer* r = renderer();
    // Without a renderer the imageset exists but has no texture and no full image, so draw() logs
    // and returns, and getImage() can return null.
    if (!r) return;
    // An animation texture needs both the flag and a name; with just one of them the file is
    // loaded as a plain texture.
    if (animation && !animationName.empty())
        d_texture = &r->createAnimationTexture(animationName);
    else
        d_texture = &r->createTexture(filename, resourceGroup.empty() ? d_defaultResourceGroup : resourceGroup,
                                      testTransparent);
    d_textureFilename = filename;
    // A starting value; the imageset file handler replaces it with the resolution its file
    // declares or with 640 by 480.
    d_nativeResolution = d_texture->getSize();
    defineFullImage();
}

Imageset::Imageset(const String& name, const void* pixelBuffer, uint width, uint height, int pixelFormat)
    : d_name(name),
      d_texture(nullptr),
      d_textureFilename(name),
      d_autoScale(false),
      d_imageScale(1.0f),
      d_textureWidth(1.0f),
      d_textureHeight(1.0f) {
    enlist();
    KeptImagery::resourcesChanged();
    Renderer* r = renderer();
    if (!r) return;
    // The texture is created empty in the given format and filled afterwards. Its size is known
    // only then, so the native resolution and the full image come after the load.
    d_texture = &r->createTexture(pixelFormat);
    d_texture->loadFromMemory(pixelBuffer, width, height, 1);
    d_nativeResolution = d_texture->getSize();
    defineFullImage();
}

Imageset::~Imageset() {
    // Windows may keep vertices on this texture.
    KeptImagery::resourcesChanged();
    // Fonts and scripts hear of the loss while the images and animations still exist, since they
    // are passed pointers to them.
    PixmapFont::notifyImagesGone(*this, nullptr, true);
    // Not undefineAllImages(), which would keep the images of a glyph page; on destruction they
    // have to go.
    forgetAllImages();
    if (ScriptModule* scripts = scriptModule()) {
        for (const auto& entry : d_animations) scripts->notifyAnimationDestroyed(&entry.second);
        scripts->notifyImagesetDestroyed(this);
    }
    // Removed before the epoch moves, so a reference that looks again cannot find this object by
    // its serial.
    live().bySerial.erase(d_serial);
    notifyChanged();
    // The texture goes last, after the holders of images and vertices have been told.
    if (Renderer* r = renderer()) r->destroyTexture(d_texture);
    d_texture = nullptr;
}

// Scripts may hold the images: they are told before an image goes.
void Imageset::undefineImage(const String& name) {
    // Found by hash alone, without comparing the text. The search also comes before the glyph page
    // test, so an unknown name does not cause the "kept" message.
    ImageRegistry::iterator it = d_images.find(name.get_hash_val());
    if (it == d_images.end() || heldByGlyphPages(*this)) return;
    if (ScriptModule* scripts = scriptModule()) scripts->notifyImageDestroyed(&it->second);
    PixmapFont::notifyImagesGone(*this, &it->second, false);
    // The pointers passed to the script module and the fonts are dead from here on, which is why
    // both were told first.
    d_images.erase(it);
    // Looks that drew the image draw again without it.
    KeptImagery::resourcesChanged();
    notifyChanged();
}

// The guarded way in for callers; a glyph page keeps its images.
void Imageset::undefineAllImages() {
    if (!heldByGlyphPages(*this)) forgetAllImages();
}

// Does the work without asking about glyph pages, because the destructor needs it too. Holders are
// told first, then the images go, then the epoch moves.
void Imageset::forgetAllImages() {
    if (ScriptModule* scripts = scriptModule())
        for (const auto& entry : d_images) scripts->notifyImageDestroyed(&entry.second);
    PixmapFont::notifyImagesGone(*this, nullptr, false);
    d_images.clear();
    KeptImagery::resourcesChanged();
    notifyChanged();
}

// Needs a texture, so the constructors that can end up without one return before calling this.
void Imageset::defineFullImage() {
    const Size size = d_texture->getOriginalDataSize();
    defineImage(FullImageName, Rect(0, 0, size.d_width, size.d_height), Point(0, 0));
}

// The hash finds the candidate and the text confirms it. A name that merely shares the hash gives
// null, not the wrong image.
const Image* Imageset::findImage(const String& name) const {
    ImageRegistry::const_iterator it = d_images.find(name.get_hash_val());
    return it != d_images.end() && sameText(it->second.getName(), name) ? &it->second : nullptr;
}

// A missing name is logged and answered with the full image, so something visible is still drawn.
// The result is null if that image is absent too, for example after undefineAllImages().
const Image* Imageset::getImage(const String& name) const {
    if (const Image* image = findImage(name)) return image;
    logMessage(String("Imageset::getImage - The Image named '") + name + "' could not be found in Imageset '" +
               d_name + "'.");
    return findImage(FullImageName);
}

// For holders such as ImageRef that keep just the hash: there is no text to compare, no message
// and no fallback.
const Image* Imageset::getImageByHash(uint32_t hash) const {
    ImageRegistry::const_iterator it = d_images.find(hash);
    return it != d_images.end() ? &it->second : nullptr;
}

// Silent and without the full image as fallback, so GlyphPageCache::takeSlot() can treat null as
// an unusable slot and does not get the whole page as a glyph.
Image* Imageset::getImageForUpdate(const String& name) { return const_cast<Image*>(findImage(name)); }

void Imageset::defineImage(const String& name, const Rect& image_rect, const Point& render_offset) {
    const uint32_t hash = name.get_hash_val();
    // The first definition wins: a repeated name is logged and left as it was. Because the test
    // uses the hash, a different name with the same hash is refused as well.
    if (d_images.count(hash)) {
        logMessage(String("Imageset::defineImage - An image with the name '") + name + "' already exists in Imageset '" +
                   d_name + "'.");
        return;
    }
    // A look naming the image through a property draws it from now on.
    KeptImagery::resourcesChanged();
    d_images.emplace(hash, Image(this, name, image_rect, render_offset, d_textureWidth, d_textureHeight,
                                 d_autoScale ? d_imageScale : 1.0f));
}

void Imageset::setNativeResolution(const Size& size) {
    d_nativeResolution = size;
    if (d_autoScale) updateImageScalingFactors();
}

// Switching in either direction rescales the images: on applies d_imageScale, off returns them to
// 1.
void Imageset::setAutoScalingEnabled(bool setting) {
    if (setting == d_autoScale) return;
    d_autoScale = setting;
    updateImageScalingFactors();
}

void Imageset::notifyDisplaySizeChanged(const Size&) {
    if (d_autoScale) updateImageScalingFactors();
}

// With automatic scaling off the value is just stored, and the images stay at 1 until scaling is
// switched on. The two setters can therefore be called in either order.
void Imageset::setImageScale(float scale) {
    if (scale == d_imageScale) return;
    d_imageScale = scale;
    updateImageScalingFactors();
}

// Scale is part of the image geometry, so kept vertices are declared out of date first. Animation
// frames live in a separate map and need their own loop.
void Imageset::updateImageScalingFactors() {
    KeptImagery::resourcesChanged();
    const float s = d_autoScale ? d_imageScale : 1.0f;
    for (ImageRegistry::value_type& entry : d_images) entry.second.setScale(s);
    for (auto& entry : d_animations) entry.second.setScale(s);
}

void Imageset::setAlphaBlend(bool alphaBlend, uint alphaTestValue) {
    if (d_texture) d_texture->setAlphaBlend(alphaBlend, alphaTestValue);
}

bool Imageset::testTransparent(float x, float y) const {
    if (!d_texture) return true;
    // Clamped before the casts because converting a negative float to an unsigned integer is
    // undefined. NaN fails the first comparison and becomes 0.
    const float cx = x > 0 ? (x < d_textureWidth ? x : d_textureWidth) : 0;
    const float cy = y > 0 ? (y < d_textureHeight ? y : d_textureHeight) : 0;
    return d_texture->testTransparent(uint(cx), uint(cy));
}

namespace {
// Compares bytes, which is stricter than comparing numbers: 0 and -0 count as different. A
// needless redraw is harmless, while reusing vertices that differ is not.
bool sameBits(const Rect& a, const Rect& b) { return std::memcmp(&a, &b, sizeof(Rect)) == 0; }
// Called after the vertices have been copied, so valid is set on a complete quad. packs records
// which of the two arrays was filled.
void keepQuad(KeptQuad& keep, const Rect& dest, float positionScale, int renderFlag, bool packs) {
    keep.dest = dest;
    keep.positionScale = positionScale;
    keep.renderFlag = renderFlag;
    keep.packs = packs;
    keep.valid = true;
}
}  // namespace

// Sends the vertices of an earlier draw() again. False means the clipping region now cuts the
// quad; nothing has been sent then, and the caller has to go through draw(). The caller must also
// check quad.valid, which is not tested here.
bool Imageset::drawKept(GeometryBuffer& buffer, const KeptQuad& quad) const {
    // The same reads in the same order as draw(): where the clip leaves the destination as it
    // stands, bit for bit, the vertices are those it wrote.
    const Vector3 t = buffer.getTranslation();
    Rect region = buffer.getClippingRegion();
    Rect tested = quad.dest;
    tested.offset(Point(t.d_x, t.d_y));
    // Moves the region into the quad's own coordinates: with a translation of (100, 50), a region
    // from 0 to 800 across becomes -100 to 700.
    region.offset(Point(-t.d_x, -t.d_y));
    if (!sameBits(quad.dest.getIntersection(region), quad.dest)) return false;
    buffer.clipTested(tested, quad.dest);
    // The texture is not part of the kept quad, so it is set again each time.
    buffer.setActiveTexture(d_texture, 0);
    if (quad.packs)
        buffer.appendPackedGeometry(quad.packed, 6, quad.renderFlag);
    else
        buffer.appendGeometry(quad.plain, 6, quad.renderFlag);
    return true;
}

// Clips the destination, cuts the texture rect by the same share and sends two triangles. A caller
// that passes keep gets the vertices back for drawKept(), but only if neither a clip rect nor the
// clipping region was involved.
void Imageset::draw(GeometryBuffer& buffer, const Rect& src, const Rect& dest, const Rect* clip_rect,
                    float positionScale, const ColourRect& colours, QuadSplitMode quad_split_mode, int renderFlag,
                    KeptQuad* keep) const {
    // Cleared first, so that each early return below leaves the kept quad invalid.
    if (keep) keep->valid = false;
    // Also protects the divisions by width and height further down.
    if (dest.getWidth() == 0 || dest.getHeight() == 0) return;
    Rect final_rect = clip_rect ? dest.getIntersection(*clip_rect) : dest;
    const Vector3 t = buffer.getTranslation();
    Rect region = buffer.getClippingRegion();
    Rect tested = final_rect;
    tested.offset(Point(t.d_x, t.d_y));
    // Reported before the region is applied and before the empty test, so the buffer hears of a
    // quad that turns out to be fully clipped. drawKept() makes the same call.
    buffer.clipTested(tested, final_rect);
    region.offset(Point(-t.d_x, -t.d_y));
    final_rect = final_rect.getIntersection(region);
    // Tells the buffer that this output depends on the clipping and is not the whole destination.
    if (final_rect != dest) buffer.clipped();
    if (final_rect.getWidth() == 0 || final_rect.getHeight() == 0) return;
    if (!d_texture) {
        logMessage("Null point of imageset, name is: " + d_name);
        return;
    }
    // Kept only as drawKept() can send it again: whole, with no clip rect of the caller's.
    if (keep && (clip_rect || !sameBits(final_rect, dest))) keep = nullptr;
    // Texture units per destination unit. For texture 0 to 0.5 over a destination from 100 to 200
    // this is 0.005; clipped to 120 and 180, the texture runs from 0.1 to 0.4.
    const float px = src.getWidth() / dest.getWidth();
    const float py = src.getHeight() / dest.getHeight();
    const Rect tex(src.d_left + (final_rect.d_left - dest.d_left) * px,
                   src.d_top + (final_rect.d_top - dest.d_top) * py,
                   src.d_right + (final_rect.d_right - dest.d_right) * px,
                   src.d_bottom + (final_rect.d_bottom - dest.d_bottom) * py);
    // Applied after clipping and texture mapping, both of which work in unscaled coordinates.
    // keep->dest likewise holds the unscaled destination.
    final_rect.d_left *= positionScale;
    final_rect.d_right *= positionScale;
    final_rect.d_top *= positionScale;
    final_rect.d_bottom *= positionScale;

    // Packed once here, not once for each of the six vertices that copy them.
    const uint32_t tl = colours.d_top_left.getARGB(), tr = colours.d_top_right.getARGB();
    const uint32_t bl = colours.d_bottom_left.getARGB(), br = colours.d_bottom_right.getARGB();
    // Picks the shared diagonal through the third and fifth vertex. TopLeftToBottomRight gives top
    // left, bottom left, bottom right and top right, top left, bottom right; otherwise both
    // triangles share bottom left to top right. The choice shows when the four corner colours
    // differ.
    const bool split = quad_split_mode != TopLeftToBottomRight;
    // The buffer decides on the vertex form. Both branches must write the same corners in the same
    // order, so a change to one belongs in the other as well.
    if (buffer.takesPackedVertices()) {
        // Written once in the form the buffer sends on, the same values the plain vertices pack to.
        PackedVertex packed[6];
        const auto put = [](PackedVertex& v, float x, float y, float u, float tv, uint32_t argb) {
            v.x = x;
            v.y = y;
            v.z = 0;
            v.argb = argb;
            v.u = u;
            v.v = tv;
        };
        const Rect& r = final_rect;
        put(packed[0], r.d_left, r.d_top, tex.d_left, tex.d_top, tl);
        put(packed[1], r.d_left, r.d_bottom, tex.d_left, tex.d_bottom, bl);
        if (split)
            put(packed[2], r.d_right, r.d_top, tex.d_right, tex.d_top, tr);
        else
            put(packed[2], r.d_right, r.d_bottom, tex.d_right, tex.d_bottom, br);
        put(packed[3], r.d_right, r.d_top, tex.d_right, tex.d_top, tr);
        if (split)
            put(packed[4], r.d_left, r.d_bottom, tex.d_left, tex.d_bottom, bl);
        else
            put(packed[4], r.d_left, r.d_top, tex.d_left, tex.d_top, tl);
        put(packed[5], r.d_right, r.d_bottom, tex.d_right, tex.d_bottom, br);
        buffer.setActiveTexture(d_texture, 0);
        buffer.appendPackedGeometry(packed, 6, renderFlag);
        if (keep) {
            // The array in KeptQuad must have room for these six vertices, as the size copied is
            // that of the local array.
            std::memcpy(keep->packed, packed, sizeof(packed));
            keepQuad(*keep, dest, positionScale, renderFlag, true);
        }
        return;
    }
    // Written in place: corners copied into the array would be read back before their stores land.
    Vertex vbuffer[6];
    const auto corner = [](Vertex& v, float x, float y, float u, float tv, const colour& c) {
        v.position = Vector3(x, y, 0);
        v.tex_coords = Vector2(u, tv);
        v.colour_val = c;
    };
    corner(vbuffer[0], final_rect.d_left, final_rect.d_top, tex.d_left, tex.d_top, colours.d_top_left);
    corner(vbuffer[1], final_rect.d_left, final_rect.d_bottom, tex.d_left, tex.d_bottom, colours.d_bottom_left);
    if (split)
        corner(vbuffer[2], final_rect.d_right, final_rect.d_top, tex.d_right, tex.d_top, colours.d_top_right);
    else
        corner(vbuffer[2], final_rect.d_right, final_rect.d_bottom, tex.d_right, tex.d_bottom, colours.d_bottom_right);
    corner(vbuffer[3], final_rect.d_right, final_rect.d_top, tex.d_right, tex.d_top, colours.d_top_right);
    if (split)
        corner(vbuffer[4], final_rect.d_left, final_rect.d_bottom, tex.d_left, tex.d_bottom, colours.d_bottom_left);
    else
        corner(vbuffer[4], final_rect.d_left, final_rect.d_top, tex.d_left, tex.d_top, colours.d_top_left);
    corner(vbuffer[5], final_rect.d_right, final_rect.d_bottom, tex.d_right, tex.d_bottom, colours.d_bottom_right);
    buffer.setActiveTexture(d_texture, 0);
    buffer.appendGeometry(vbuffer, 6, renderFlag);
    if (keep) {
        std::memcpy(static_cast<void*>(keep->plain), vbuffer, sizeof(vbuffer));
        // False makes drawKept() send the plain array instead of the packed one.
        keepQuad(*keep, dest, positionScale, renderFlag, false);
    }
}

// Adds one frame to the named animation, which is created when its first frame arrives. Frames go
// into d_animations and not into d_images, so getImage() does not find them by name.
void Imageset::defineAnimateImage(const String& name, const Rect& image_rect, const Point& render_offset,
                                  const String& group, uint order, uint playInterval) {
    std::map<String, ImageAnimation>::iterator it = d_animations.find(group);
    // A std::map keeps its elements in place, so animations handed out earlier stay valid when
    // another group is added.
    if (it == d_animations.end()) it = d_animations.emplace(group, ImageAnimation(this, group)).first;
    it->second.defineFrame(order,
                           Image(this, name, image_rect, render_offset, d_textureWidth, d_textureHeight,
                                 d_autoScale ? d_imageScale : 1.0f),
                           playInterval);
}

// An unknown name gives null without a message.
const ImageAnimation* Imageset::getAnimate(const String& name) const {
    std::map<String, ImageAnimation>::const_iterator it = d_animations.find(name);
    return it != d_animations.end() ? &it->second : nullptr;
}

// ---- imageset files ------------------------------------------------------------------------------

Imageset_xmlHandler::Imageset_xmlHandler(const String& filename, const String& resource_group)
    : d_imageset(nullptr), d_objectRead(false) {
    // The whole file is read inside the constructor, so getName() and getObject() can be called as
    // soon as the handler exists.
    System::getSingleton().getXMLParser()->parseXMLFile(
        *this, filename, "Imageset.xsd",
        resource_group.empty() ? Imageset::getDefaultResourceGroup() : resource_group);
}

Imageset_xmlHandler::~Imageset_xmlHandler() {
    // The imageset belongs to the handler until getObject() has been called; after that the caller
    // owns it.
    if (!d_objectRead) delete d_imageset;
}

const String& Imageset_xmlHandler::getName() const {
    // Reached when the file contained no Imageset element.
    if (!d_imageset)
        throw InvalidRequestException("Imageset_xmlHandler::getName: Attempt to access null object.", __FILE__,
                                      __LINE__);
    return d_imageset->getName();
}

Imageset& Imageset_xmlHandler::getObject() const {
    if (!d_imageset)
        throw InvalidRequestException("Imageset_xmlHandler::getObject: Attempt to access null object.", __FILE__,
                                      __LINE__);
    // Marks the hand-over: from here the destructor leaves the imageset alone, and the caller has
    // to see to its destruction.
    d_objectRead = true;
    return *d_imageset;
}

void Imageset_xmlHandler::elementStart(const String& element, const XMLAttributes& attributes) {
    if (sameText(element, "Imageset"))
        elementImagesetStart(attributes);
    else if (sameText(element, "Image"))
        elementImageStart(attributes);
}

// Just reports a missing imageset; the object was completed at the start tag and by the Image
// elements.
void Imageset_xmlHandler::elementEnd(const String& element) {
    if (sameText(element, "Imageset") && !d_imageset)
        logMessage("Imageset_xmlHandler::elementImagesetEnd: Attempt to access null object.");
}

void Imageset_xmlHandler::elementImagesetStart(const XMLAttributes& attributes) {
    const String name(attributes.getValueAsString("Name"));
    const String filename(attributes.getValueAsString("Imagefile"));
    const String resourceGroup(attributes.getValueAsString("ResourceGroup"));
    const bool testTransparent = attributes.getValueAsBool("TestTransparent", false);
    const bool animation = attributes.getValueAsBool("Animation", false);
    const String animationName(attributes.getValueAsString("AnimationName"));
    // A second root element in one file replaces the first imageset, which nobody holds yet.
    delete d_imageset;
    // Nulled before the new one is built: if the constructor throws, the handler is not left with
    // a pointer to the deleted imageset.
    d_imageset = nullptr;
    d_imageset = new Imageset(name, filename, resourceGroup, testTransparent, animation, animationName);

    d_imageset->setNativeResolution(Size(float(attributes.getValueAsInteger("NativeHorzRes", 640)),
                                         float(attributes.getValueAsInteger("NativeVertRes", 480))));
    d_imageset->setAlphaBlend(attributes.getValueAsBool("AlphaBlend", true),
                              uint(attributes.getValueAsInteger("AlphaTestValue", 60)));
    d_imageset->setAutoScalingEnabled(attributes.getValueAsBool("AutoScaled", false));
    // Without a declared size the texture's own size divides (never 0).
    float width = attributes.getValueAsFloat("TextureWidth", 0);
    float height = attributes.getValueAsFloat("TextureHeight", 0);
    // Each side is filled in separately. With no TextureWidth and a texture 512 wide the width is
    // 512; with no texture it ends as 1, which keeps it usable as a divisor. The negated tests
    // also catch negative values and NaN.
    if (Texture* texture = d_imageset->getTexture()) {
        if (!(width > 0)) width = texture->getSize().d_width;
        if (!(height > 0)) height = texture->getSize().d_height;
    }
    d_imageset->setTextureWidth(width > 0 ? width : 1.0f);
    d_imageset->setTextureHeight(height > 0 ? height : 1.0f);
    // The system scale is stored in every case but reaches the images only if AutoScaled was set
    // above.
    d_imageset->setImageScale(System::getSingleton().getSystemScale());
}

// Images are given by position and size and stored by their edges: XPos 10 with Width 20 covers 10
// to 30. An AnimateGroup turns the image into a frame of that animation; without one it is a plain
// image.
void Imageset_xmlHandler::elementImageStart(const XMLAttributes& attributes) {
    if (!d_imageset) {
        logMessage("Imageset_xmlHandler::elementImageStart: Attempt to access null object.");
        return;
    }
    const String name(attributes.getValueAsString("Name"));
    const float x = float(attributes.getValueAsInteger("XPos"));
    const float y = float(attributes.getValueAsInteger("YPos"));
    const Rect area(x, y, x + float(attributes.getValueAsInteger("Width")),
                    y + float(attributes.getValueAsInteger("Height")));
    const Point offset(float(attributes.getValueAsInteger("XOffset")), float(attributes.getValueAsInteger("YOffset")));
    const String group(attributes.getValueAsString("AnimateGroup"));
    if (group.empty())
        d_imageset->defineImage(name, area, offset);
    else
        d_imageset->defineAnimateImage(name, area, offset, group, uint(attributes.getValueAsInteger("AnimateOrder")),
                                       uint(attributes.getValueAsInteger("PlayInterval")));
}

// ---- the manager -----------------------------------------------------------------------------------

ImagesetManager::ImagesetManager() : NamedXMLResourceManager<Imageset, Imageset_xmlHandler>("Imageset") {}

// Done here and not left to the base class: virtual calls from the base destructor would no longer
// reach this class.
ImagesetManager::~ImagesetManager() { destroyEveryObject(); }

// A glyph page in use by the cache is kept, and the refusal is logged.
bool ImagesetManager::keepsObject(const Imageset& imageset) const { return heldByGlyphPages(imageset); }

// The new imageset is built before the name is looked at, so for a moment two may share it; the
// action then settles which of them stays. The caller gets the one returned, which need not be the
// one just built.
Imageset& ImagesetManager::create(const String& name, Texture& texture, XMLResourceExistsAction action) {
    return doExistingObjectAction(name, new Imageset(name, texture), action);
}

Imageset& ImagesetManager::createFromImageFile(const String& name, const String& filename, bool testTransparent,
                                               const String& resourceGroup, XMLResourceExistsAction action) {
    return doExistingObjectAction(name, new Imageset(name, filename, resourceGroup, testTransparent), action);
}

Imageset& ImagesetManager::createFromMemory(const String& name, const void* pixelBuffer, uint width, uint height,
                                            int pixelFormat, XMLResourceExistsAction action) {
    // The pixels are read while the imageset is constructed, before the name is settled.
    return doExistingObjectAction(name, new Imageset(name, pixelBuffer, width, height, pixelFormat), action);
}

// Holders of a part of an imageset destroyed under this name take the new one's part.
void ImagesetManager::doPostObjectAdditionAction(Imageset&) { Imageset::notifyChanged(); }

// Passes the change on to each registered imageset; those without automatic scaling ignore it.
void ImagesetManager::notifyDisplaySizeChanged(const Size& size) {
    for (ObjectRegistry::value_type& entry : d_objects) entry.second->notifyDisplaySizeChanged(size);
}

}  // namespace ZGUI
