// Rendering surfaces, their queues and rendering windows; the glyph image hook of a buffer.
#include "zgui/rendering_surface.h"

#include "zgui/image.h"
#include "zgui/res_hook.h"
#include "zgui/system.h"

#include <algorithm>

namespace ZGUI {

// Draws queued geometry through a render target, and lets a surface own windows that are
// themselves surfaces drawn into a texture. Buffers enter numbered queues, and drawing a surface
// hands those queues to its target between activation and deactivation. A window renders its own
// queues into its texture when invalidated, then puts a textured quad into its owner's queue, so
// windows must be drawn before their owner. Invalidation travels up the owner chain. Separately,
// the glyph hook counts the uses it takes on images so that it can give the same number back.
void RenderQueue::draw() const {
    for (const GeometryBuffer* b : d_buffers) const_cast<GeometryBuffer*>(b)->draw();
}

void RenderQueue::refresh() const {
    for (const GeometryBuffer* b : d_buffers) const_cast<GeometryBuffer*>(b)->updateTransform();
}

RenderingSurface::RenderingSurface(RenderTarget& target) : d_target(target), d_invalidated(true) {}

RenderingSurface::~RenderingSurface() {
    for (RenderingWindow* w : d_renderingWindows) delete w;
}

// The queue keeps a pointer, so the buffer must live until the queue is reset or the surface is
// gone.
void RenderingSurface::addGeometryBuffer(int queueId, const GeometryBuffer& buffer) {
    d_queues[queueId].addGeometryBuffer(buffer);
}

void RenderingSurface::clearGeometry() {
    for (auto& q : d_queues) q.second.reset();
}

void RenderingSurface::draw() {
    d_target.activate();
    for (const auto& q : d_queues) d_target.draw(q.second);
    d_target.deactivate();
}

void RenderingSurface::refreshContent() {
    for (const auto& q : d_queues) d_target.updateTransforms(q.second);
}

// A target that keeps no imagery counts as invalidated every time, whatever the flag says.
bool RenderingSurface::isInvalidated() const { return d_invalidated || !d_target.isImageryCache(); }

RenderingWindow& RenderingSurface::createRenderingWindow(TextureTarget& target) {
    RenderingWindow* w = new RenderingWindow(target, *this);
    d_renderingWindows.push_back(w);
    invalidate();
    return *w;
}

void RenderingSurface::destroyRenderingWindow(RenderingWindow& window) {
    if (&window.getOwner() != this) return;
    // The list must lose the pointer before the delete, or the destructor would delete the window
    // again.
    detachRenderingWindow(window);
    delete &window;
}

void RenderingSurface::transferRenderingWindow(RenderingWindow& window) {
    if (&window.getOwner() == this) return;
    RenderingSurface& old = window.getOwner();
    old.detachRenderingWindow(window);
    d_renderingWindows.push_back(&window);
    invalidate();
    window.setOwner(*this);
}

void RenderingSurface::detachRenderingWindow(RenderingWindow& window) {
    auto it = std::find(d_renderingWindows.begin(), d_renderingWindows.end(), &window);
    if (it == d_renderingWindows.end()) return;
    d_renderingWindows.erase(it);
    invalidate();
}

RenderingWindow::RenderingWindow(TextureTarget& target, RenderingSurface& owner)
    : RenderingSurface(target),
      d_renderer(System::getSingleton().getRenderer()),
      d_textureTarget(target),
      d_owner(&owner),
      d_geometry(&d_renderer->createGeometryBuffer()),
      d_geometryValid(false),
      d_size(0, 0) {}

RenderingWindow::~RenderingWindow() { d_renderer->destroyGeometryBuffer(*d_geometry); }

// Inside another window the shift is relative to that owner as it stands now: owner at (100, 50)
// and window at (130, 70) give (30, 20).
void RenderingWindow::setPosition(const Vector2& position) {
    d_position = position;
    Vector3 t(position.d_x, position.d_y, 0);
    if (d_owner->isRenderingWindow()) {
        const Vector2& op = static_cast<RenderingWindow*>(d_owner)->getPosition();
        t.d_x -= op.d_x;
        t.d_y -= op.d_y;
    }
    d_geometry->setTranslation(t);
}

void RenderingWindow::setSize(const Size& size) {
    d_size = size;
    d_geometryValid = false;
    d_textureTarget.declareRenderSize(size);
}

void RenderingWindow::setRotation(const Vector3& rotation) {
    d_rotation = rotation;
    d_geometry->setRotation(rotation);
}

void RenderingWindow::setPivot(const Vector3& pivot) {
    d_pivot = pivot;
    d_geometry->setPivot(pivot);
}

// The game's buffers carry no render effect, so there is nothing to update.
void RenderingWindow::update(float) {}

void RenderingWindow::draw() {
    if (!d_geometryValid) realiseGeometry();
    if (d_invalidated) {
        RenderingSurface::draw();
        d_invalidated = false;
    }
    d_owner->addGeometryBuffer(3, *d_geometry);
}

// The texture is cleared once per draw cycle, but the owner is told on each call, since its
// picture contains this window.
void RenderingWindow::invalidate() {
    if (!d_invalidated) {
        d_invalidated = true;
        d_textureTarget.clear();
    }
    d_owner->invalidate();
}

void RenderingWindow::realiseGeometry() {
    d_geometry->reset();
    realiseGeometry_impl();
    d_geometryValid = true;
}

// Example: a 200 by 100 window with a texel scale of 1/256 gets u = 0.78125 and bottom = 0.390625;
// an inverted target gets top = 1 and bottom = 0.609375.
void RenderingWindow::realiseGeometry_impl() {
    Texture& tex = d_textureTarget.getTexture();
    const Vector2 scale = tex.getTexelScaling();
    const float w = d_size.d_width, h = d_size.d_height;
    const float u = w * scale.d_x;
    float top = 0, bottom = h * scale.d_y;
    if (d_textureTarget.isRenderingInverted()) {
        top = 1;
        bottom = 1 - h * scale.d_y;
    }
    const colour white(1, 1, 1, 1);
    auto v = [&](float x, float y, float tu, float tv) {
        Vertex out;
        out.position = Vector3(x, y, 0);
        out.tex_coords = Vector2(tu, tv);
        out.colour_val = white;
        return out;
    };
    // Two triangles share the diagonal from top left to bottom right.
    const Vertex quad[6] = {v(0, 0, 0, top), v(0, h, 0, bottom), v(w, h, u, bottom),
                            v(w, 0, u, top), v(0, 0, 0, top),    v(w, h, u, bottom)};
    d_geometry->setActiveTexture(&tex, 0);
    d_geometry->appendGeometry(quad, 6, 0);
}

// ---- glyph image hook ----------------------------------------------------------------------

void ResHook::addImage(const Image* image) {
    if (!image || image->getGlyphCodePoint() == 0) return;
    auto it = d_images.find(image);
    // Read before addUse raises the count, so the last use time is refreshed just when the image
    // comes back from no use.
    const bool wasUnused = image->getUseCount() == 0;
    if (it == d_images.end()) {
        d_images.emplace(image, ImageInfo{1, image->getGlyphCodePoint(), image->getGlyphType(),
                                          image->getGlyphFontSize(), image});
        image->addUse(1);
        if (wasUnused) image->updateLastUseTime();
    } else {
        ++it->second.refCount;
        image->addUse(1);
    }
}

// Takes one use per image, whatever count the other hook holds.
void ResHook::addImages(const ResHook& other) {
    for (const auto& kv : other.d_images) addImage(kv.second.image);
}

void ResHook::releaseAll() {
    // The map is emptied first, so it holds no entries while the uses are returned.
    std::map<const Image*, ImageInfo> old;
    old.swap(d_images);
    for (const auto& kv : old) kv.second.image->releaseUse(kv.second.refCount);
}

const ResHook::ImageInfo* ResHook::find(const Image* image) const {
    auto it = d_images.find(image);
    return it == d_images.end() ? nullptr : &it->second;
}

}  // namespace ZGUI
