// The bridge's render targets.
#include "ui/gameui/bridge/zgui_render_target.h"

#include <algorithm>

#include "engine/graphic/iui_renderer.h"
#include "ui/gameui/bridge/zgui_geometry_buffer.h"
#include "ui/gameui/bridge/zgui_renderer.h"
#include "ui/gameui/bridge/zgui_texture.h"

namespace ZGUI {

// Maps screen points into a buffer's local space through the engine, and runs render queues into a
// texture that the renderer owns. A texture target makes its texture late, at the first draw,
// getTexture or declareRenderSize, and swaps it for a bigger one when a larger size is declared.
// While its queue is drawn, that texture is set as the renderer's target. The destructor hands the
// texture back, so the renderer has to outlive the target.
template <class Base>
void SZGUIRenderTargetOf<Base>::unprojectPoint(const GeometryBuffer* buffer, const Vector2& in, Vector2& out) const
{
    IUiRenderer* e = m_pRenderer ? m_pRenderer->getUiRenderer() : nullptr;
    const SZGUIGeometryBuffer* b = dynamic_cast<const SZGUIGeometryBuffer*>(buffer);
    if (!e || !b) return;
    SVector3 point(in.d_x, in.d_y, 0);
    const Vector3 t = b->getDrawTranslation(), r = b->getRotation(), p = b->getPivot();
    e->UnprojectPoint(&point, SVector3(t.d_x, t.d_y, t.d_z), SVector3(r.d_x, r.d_y, r.d_z),
                      SVector3(p.d_x, p.d_y, p.d_z));
    out = Vector2(point.x, point.y);
}

template class SZGUIRenderTargetOf<RenderTarget>;
template class SZGUIRenderTargetOf<TextureTarget>;

SZGUITextureTarget::SZGUITextureTarget(SZGUIRenderer* renderer) : SZGUIRenderTargetOf<TextureTarget>(renderer)
{
    m_Area = Rect(0, 0, 512, 512);
}

SZGUITextureTarget::~SZGUITextureTarget()
{
    if (m_pTexture && m_pRenderer) m_pRenderer->destroyTexture(m_pTexture);
}

void SZGUITextureTarget::draw(const RenderQueue& queue)
{
    // Called for its side effect: m_pTexture is null until a size was declared or the texture was
    // first asked for.
    getTexture();
    m_pRenderer->setTargetTexture(m_pTexture);
    queue.draw();
    m_pRenderer->setTargetTexture(nullptr);
    if (IUiRenderer* e = m_pRenderer->getUiRenderer()) e->DoRender();
}

Texture& SZGUITextureTarget::getTexture() const
{
    if (!m_pTexture) {
        SZGUITextureTarget* self = const_cast<SZGUITextureTarget*>(this);
        self->declareRenderSize(m_Area.getSize());
    }
    return *m_pTexture;
}

void SZGUITextureTarget::declareRenderSize(const Size& sz)
{
    const auto whole = [](float v) {
        v += 0.5f;
        return v > 0 ? (v < 1024.0f ? uint32_t(v) : 1024u) : 0u;
    };
    const uint32_t m = std::max(whole(sz.d_width), whole(sz.d_height));
    uint32_t s = m == 0 ? 0 : 1;
    while (s < m) s <<= 1;
    // With a texture in the 512 area, 300 x 200 rounds to 512 and changes nothing, while 600 x 200
    // rounds to 1024 and replaces it. Without a texture the area may also shrink: a first size of
    // 100 x 50 gives 128.
    if (m_pTexture && float(s) <= m_Area.getWidth()) return;
    m_Area = Rect(m_Area.d_left, m_Area.d_top, m_Area.d_left + float(s), m_Area.d_top + float(s));
    // References handed out by getTexture before this point die with the old texture.
    if (m_pTexture) m_pRenderer->destroyTexture(m_pTexture);
    m_pTexture = &m_pRenderer->createRenderTargetTexture(m_Area.getSize());
    clear();
}

}  // namespace ZGUI
