// Images: texture rects, scaling, use counts and drawing through the owner imageset.
#include "zgui/image.h"

#include "system/time.h"
#include "zgui/exceptions.h"
#include "zgui/imageset.h"
#include "zgui/imageset_manager.h"

namespace ZGUI {

Image::Image(const Imageset* owner, const String& name, const Rect& area, const Point& render_offset,
             float textureWidth, float textureHeight, float scale)
    : d_owner(owner),
      d_area(area),
      d_offset(render_offset),
      d_codePoint(0),
      d_glyphType(-1),
      d_fontSize(0),
      d_lastUseTime(0),
      d_useCount(0),
      d_scaledWidth(0),
      d_scaledHeight(0),
      d_scale(scale),
      d_name(name) {
    // d_owner is used without a test by draw(), setArea() and testTransparent(), so a null owner
    // is refused here.
    if (!owner)
        throw NullObjectException("Image::Image - Imageset pointer passed to Image constructor must be valid.",
                                  __FILE__, __LINE__);
    updateTextureRect(textureWidth, textureHeight);
    updateScaled();
}

// The copy takes over the geometry but starts with no uses and no glyph data: the uses counted on
// the source belong to its holders, and releasing them will not reach the copy.
Image::Image(const Image& image)
    : d_owner(image.d_owner),
      d_area(image.d_area),
      d_textureRect(image.d_textureRect),
      d_offset(image.d_offset),
      d_codePoint(0),
      d_glyphType(-1),
      d_fontSize(0),
      d_lastUseTime(image.d_lastUseTime),
      d_useCount(0),
      d_scaledWidth(image.d_scaledWidth),
      d_scaledHeight(image.d_scaledHeight),
      d_scale(image.d_scale),
      d_scaledOffset(image.d_scaledOffset),
      d_name(image.d_name) {}

const String& Image::getImagesetName() const { return d_owner->getName(); }

void Image::updateTextureRect(float textureWidth, float textureHeight) {
    // A divisor of 0 would make every coordinate infinite: keep pixels then.
    const float w = textureWidth != 0 ? textureWidth : 1.0f;
    const float h = textureHeight != 0 ? textureHeight : 1.0f;
    // Turns texels into fractions of the texture: an area from 32 to 64 on a texture 256 wide
    // becomes 0.125 to 0.25.
    d_textureRect = Rect(d_area.d_left / w, d_area.d_top / h, d_area.d_right / w, d_area.d_bottom / h);
}

// Keeps the scaled size and offset ready for drawing; it has to run after a change to the area,
// the offset or the scale. A 20-texel width at scale 1.5 gives 30.
void Image::updateScaled() {
    d_scaledWidth = d_scale * (d_area.d_right - d_area.d_left);
    d_scaledHeight = d_scale * (d_area.d_bottom - d_area.d_top);
    d_scaledOffset = Point(d_scale * d_offset.d_x, d_scale * d_offset.d_y);
}

// The area feeds both the scaled size and the texture rect, so both are redone. The texture size
// is read from the owner at this moment, not taken from when the image was defined.
void Image::setArea(const Rect& area) {
    ++d_revision;
    d_area = area;
    updateScaled();
    updateTextureRect(d_owner->getTextureWidth(), d_owner->getTextureHeight());
}

// The offset does not touch the texture rect, so recomputing the scaled values is enough.
void Image::setOffset(const Point& offset) {
    ++d_revision;
    d_offset = offset;
    updateScaled();
}

void Image::setScale(float scale) {
    ++d_revision;
    d_scale = scale;
    updateScaled();
}

void Image::draw(GeometryBuffer& buffer, const Rect& dest_rect, const Rect* clip_rect, float positionScale,
                 const ColourRect& colours, QuadSplitMode quad_split_mode, int renderFlag, KeptQuad* keep) const {
    // Both edges move by the scaled offset, so the destination keeps the size the caller gave;
    // d_scale does not stretch it here.
    Rect dest(dest_rect);
    dest.d_left += d_scaledOffset.d_x;
    dest.d_right += d_scaledOffset.d_x;
    dest.d_top += d_scaledOffset.d_y;
    dest.d_bottom += d_scaledOffset.d_y;
    d_owner->draw(buffer, d_textureRect, dest, clip_rect, positionScale, colours, quad_split_mode, renderFlag, keep);
}

void Image::draw(GeometryBuffer& buffer, const Point& position, const Rect* clip_rect, float positionScale,
                 const ColourRect& colours, QuadSplitMode quad_split_mode) const {
    // Without a size from the caller the image is drawn at its own scaled width and height.
    draw(buffer, Rect(position.d_x, position.d_y, position.d_x + d_scaledWidth, position.d_y + d_scaledHeight),
         clip_rect, positionScale, colours, quad_split_mode, 0);
}

void Image::draw(GeometryBuffer& buffer, const Point& position, const Size& size, const Rect* clip_rect,
                 float positionScale, const colour& top_left, const colour& top_right, const colour& bottom_left,
                 const colour& bottom_right, QuadSplitMode quad_split_mode) const {
    draw(buffer, Rect(position, size), clip_rect, positionScale,
         ColourRect(top_left, top_right, bottom_left, bottom_right), quad_split_mode, 0);
}

// Takes a point relative to the image's top left corner, in unscaled texels. Right and bottom
// edges are outside: for an area from 32 to 64, x = 31 is tested and x = 32 counts as transparent.
// Writing the test as a negation makes NaN count as outside too.
bool Image::testTransparent(float x, float y) const {
    const float px = x + d_area.d_left;
    const float py = y + d_area.d_top;
    if (!(d_area.d_left <= px && px < d_area.d_right && d_area.d_top <= py && py < d_area.d_bottom)) return true;
    return d_owner->testTransparent(px, py);
}

void Image::updateLastUseTime() const { d_lastUseTime = SGetMilliSecondes(); }

// Gives back n uses at once. The time is stamped when the count reaches exactly 0, the state in
// which GlyphPageCache::sweep() may make the glyph idle.
void Image::releaseUse(int n) const {
    d_useCount -= n;
    if (d_useCount == 0) updateLastUseTime();
}

// The result tells whether the frame is missing: true means that nothing was drawn because no
// frame has this order, false that the frame was drawn.
bool ImageAnimation::drawFrame(uint order, GeometryBuffer& buffer, const Rect& dest_rect, const Rect* clip_rect,
                               float positionScale, const ColourRect& colours,
                               QuadSplitMode quad_split_mode) const {
    FrameMap::const_iterator it = d_frames.find(order);
    if (it == d_frames.end()) return true;
    it->second.draw(buffer, dest_rect, clip_rect, positionScale, colours, quad_split_mode, 0);
    return false;
}

// An order without an interval gives 0.
uint ImageAnimation::getPlayInterval(uint order) const {
    std::map<uint, uint>::const_iterator it = d_intervals.find(order);
    return it != d_intervals.end() ? it->second : 0;
}

const Image* ImageAnimation::getFrame(uint order) const {
    FrameMap::const_iterator it = d_frames.find(order);
    return it != d_frames.end() ? &it->second : nullptr;
}

void ImageAnimation::setScale(float scale) {
    for (FrameMap::value_type& frame : d_frames) frame.second.setScale(scale);
}

String ImageAnimation::getImagesetName() const { return d_owner ? d_owner->getName() : String(); }

// ---- held parts of imagesets ---------------------------------------------------------------

void ImagesetLink::link(const Imageset* set) {
    // Records the current epoch, so the link counts as fresh until the next change. Serial 0
    // stands for no imageset, as live serials start at 1.
    d_epoch = Imageset::getChangeEpoch();
    d_setSerial = set ? set->getSerial() : 0;
    d_setHash = set ? set->getName().get_hash_val() : 0;
}

// One epoch serves all imagesets, so a change to an unrelated one also causes a new lookup. That
// costs time but gives the same result.
bool ImagesetLink::stale() const { return d_epoch != Imageset::getChangeEpoch(); }

// Looks first for the very imageset that was linked, by serial, then for one now registered under
// the same name hash. This lets a reference survive an imageset being destroyed and loaded again.
// The epoch is stored first, so a failed lookup is not repeated until something changes.
const Imageset* ImagesetLink::currentSet() const {
    d_epoch = Imageset::getChangeEpoch();
    if (!d_setSerial) return nullptr;
    if (const Imageset* set = Imageset::findLive(d_setSerial)) return set;
    ImagesetManager* manager = ImagesetManager::getSingletonPtr();
    return manager ? manager->get(d_setHash) : nullptr;
}

void ImageRef::set(const Image* image) {
    link(image ? image->getImageset() : nullptr);
    d_image = image;
    d_nameHash = image ? image->getName().get_hash_val() : 0;
}

// Returns the cached pointer while no change has been announced. After one, the old pointer may
// dangle, so it is replaced by a fresh lookup and not read. The result can be null and should not
// be kept beyond the current use.
const Image* ImageRef::get() const {
    if (stale()) {
        const Imageset* set = currentSet();
        d_image = set ? set->getImageByHash(d_nameHash) : nullptr;
    }
    return d_image;
}

void ImageAnimationRef::set(const ImageAnimation* animation) {
    link(animation ? animation->getImageset() : nullptr);
    d_animation = animation;
    // The name is kept as text, not as a hash, because getAnimate() looks animations up by their
    // text.
    d_name = animation ? animation->getName() : String();
}

const ImageAnimation* ImageAnimationRef::get() const {
    if (stale()) {
        const Imageset* set = currentSet();
        d_animation = set ? set->getAnimate(d_name) : nullptr;
    }
    return d_animation;
}

}  // namespace ZGUI
