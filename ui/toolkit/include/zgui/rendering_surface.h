// Surfaces that collect geometry buffers in numbered queues and draw them to a render target:
// the display root, and rendering windows that draw into a texture shown as one quad.
#pragma once

#include "zgui/event_set.h"
#include "zgui/renderer.h"

#include <map>
#include <vector>

namespace ZGUI {

class RenderingWindow;
class Window;

// Buffers are not owned.
class RenderQueue {
public:
    void addGeometryBuffer(const GeometryBuffer& buffer) { d_buffers.push_back(&buffer); }
    void reset() { d_buffers.clear(); }
    void draw() const;
    // Sends only the changed transforms.
    void refresh() const;
    size_t size() const { return d_buffers.size(); }
    const GeometryBuffer* at(size_t i) const { return d_buffers[i]; }

private:
    std::vector<const GeometryBuffer*> d_buffers;
};

class RenderingSurface : public EventSet {
public:
    explicit RenderingSurface(RenderTarget& target);
    ~RenderingSurface() override;

    void addGeometryBuffer(int queueId, const GeometryBuffer& buffer);
    // Empties every queue; the queues stay.
    void clearGeometry();
    virtual void draw();
    virtual void refreshContent();
    virtual void invalidate() { d_invalidated = true; }
    bool isInvalidated() const;
    virtual bool isRenderingWindow() const { return false; }
    virtual RenderingWindow& createRenderingWindow(TextureTarget& target);
    // Only a rendering window this surface owns is destroyed.
    virtual void destroyRenderingWindow(RenderingWindow& window);
    virtual void transferRenderingWindow(RenderingWindow& window);
    RenderTarget& getRenderTarget() const { return d_target; }
    const std::map<int, RenderQueue>& getQueues() const { return d_queues; }
    const std::vector<RenderingWindow*>& getRenderingWindows() const { return d_renderingWindows; }

protected:
    void detachRenderingWindow(RenderingWindow& window);

    std::map<int, RenderQueue> d_queues;
    std::vector<RenderingWindow*> d_renderingWindows;
    RenderTarget& d_target;
    bool d_invalidated;
};

// The surface over the display; the renderer owns it.
class RenderingRoot : public RenderingSurface {
public:
    explicit RenderingRoot(RenderTarget& target) : RenderingSurface(target) {}
};

class RenderingWindow : public RenderingSurface {
public:
    RenderingWindow(TextureTarget& target, RenderingSurface& owner);
    ~RenderingWindow() override;

    void setPosition(const Vector2& position);
    const Vector2& getPosition() const { return d_position; }
    void setSize(const Size& size);
    const Size& getSize() const { return d_size; }
    void setRotation(const Vector3& rotation);
    void setPivot(const Vector3& pivot);
    TextureTarget& getTextureTarget() const { return d_textureTarget; }
    RenderingSurface& getOwner() const { return *d_owner; }
    void setOwner(RenderingSurface& owner) { d_owner = &owner; }
    GeometryBuffer& getGeometryBuffer() const { return *d_geometry; }
    void update(float elapsed);

    void draw() override;
    void invalidate() override;
    bool isRenderingWindow() const override { return true; }
    Vector2 unprojectPoint(const Vector2& point) const { return point; }

protected:
    void realiseGeometry();
    virtual void realiseGeometry_impl();

    Renderer* d_renderer;
    TextureTarget& d_textureTarget;
    RenderingSurface* d_owner;
    GeometryBuffer* d_geometry;
    bool d_geometryValid;
    Vector2 d_position;
    Size d_size;
    Vector3 d_rotation;
    Vector3 d_pivot;
};

// Where a window draws: the surface, the window that owns it (null for the root), the offset of
// the surface on the screen and the queue.
struct RenderingContext {
    RenderingSurface* surface = nullptr;
    const Window* owner = nullptr;
    Vector2 offset;
    int queue = 3;
};

}  // namespace ZGUI
