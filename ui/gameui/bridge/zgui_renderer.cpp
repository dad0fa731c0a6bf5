// The bridge's renderer.
#include "ui/gameui/bridge/zgui_renderer.h"

#include <algorithm>

#include "engine/graphic/iui_renderer.h"
#include "ui/gameui/bridge/zgui_geometry_buffer.h"
#include "ui/gameui/bridge/zgui_render_target.h"
#include "ui/gameui/bridge/zgui_texture.h"

namespace ZGUI {

// Creates the UI's textures, geometry buffers and texture targets, pairs textures and buffers with
// engine ids, and keeps them in lists until they are destroyed. A destroy call first looks its
// object up in those lists and ignores one it does not find. A frame runs from beginRendering,
// which empties the engine's queue, to endRendering, which has the engine render it. Without an
// engine the objects are still made, with ids from a local counter. The viewport is built before
// the root, which takes a reference to it.
SZGUIRenderer::SZGUIRenderer(IUiRenderer* engine)
    : m_pEngine(engine), m_DisplaySize(0, 0), m_DisplayDPI(96, 96), m_pViewport(new SZGUIViewportTarget(this)),
      m_pRoot(new RenderingRoot(*m_pViewport))
{
}

SZGUIRenderer::~SZGUIRenderer()
{
    // Targets go before the textures because a target's destructor calls destroyTexture for its
    // own. The root goes before the viewport it was built on.
    destroyAllGeometryBuffers();
    destroyAllTextureTargets();
    destroyAllTextures();
    delete m_pRoot;
    delete m_pViewport;
}

uint32_t SZGUIRenderer::newTextureHandle()
{
    if (m_pEngine) return m_pEngine->NewTextureHandle();
    // Textures and buffers draw from this one counter. It skips SUI_NO_TEXTURE, restarting at 1,
    // so that no object gets the value that stands for no texture.
    if (++m_nLocalSerial == SUI_NO_TEXTURE) m_nLocalSerial = 1;
    return m_nLocalSerial;
}

uint32_t SZGUIRenderer::newBufferId()
{
    if (m_pEngine) return m_pEngine->NewGeomeBufferID();
    if (++m_nLocalSerial == SUI_NO_TEXTURE) m_nLocalSerial = 1;
    return m_nLocalSerial;
}

// Takes ownership and returns the concrete type, so that a caller can go on setting up the
// texture.
template <class T>
T& SZGUIRenderer::addTexture(T* texture)
{
    m_Textures.push_back(texture);
    return *texture;
}

Texture& SZGUIRenderer::createFontTexture()
{
    SZGUITexture& t = addTexture(new SZGUITexture(this, newTextureHandle()));
    // The engine page is made first, since makeFontPage marks the texture as ready without asking
    // the engine for it.
    if (m_pEngine) m_pEngine->CreateFontTexture(t.getHandle());
    t.makeFontPage();
    return t;
}

GeometryBuffer& SZGUIRenderer::createGeometryBuffer()
{
    SZGUIGeometryBuffer* b = new SZGUIGeometryBuffer(this, newBufferId());
    // The size before the push is the index the new buffer is about to get, so this line has to
    // come first.
    m_BufferSlots.emplace(b, m_Buffers.size());
    m_Buffers.push_back(b);
    return *b;
}

void SZGUIRenderer::destroyGeometryBuffer(const GeometryBuffer& buffer)
{
    const auto slot = m_BufferSlots.find(&buffer);
    if (slot == m_BufferSlots.end()) return;
    // Copied out because the erase below invalidates the iterator.
    const size_t at = slot->second;
    SZGUIGeometryBuffer* b = m_Buffers[at];
    m_BufferSlots.erase(slot);
    // The last buffer takes the freed place.
    if (at + 1 != m_Buffers.size()) {
        // With buffers A, B, C and A destroyed, C moves to place 0 and its slot changes from 2 to
        // 0; then the tail is popped. The order of m_Buffers is therefore not the order of
        // creation.
        m_Buffers[at] = m_Buffers.back();
        m_BufferSlots[m_Buffers[at]] = at;
    }
    m_Buffers.pop_back();
    if (m_pEngine) m_pEngine->DestoryGeomeBuffer(b->getBufferId());
    delete b;
}

// Taking the last buffer each time means that no other buffer has to move.
void SZGUIRenderer::destroyAllGeometryBuffers()
{
    while (!m_Buffers.empty()) destroyGeometryBuffer(*m_Buffers.back());
}

TextureTarget* SZGUIRenderer::createTextureTarget()
{
    SZGUITextureTarget* t = new SZGUITextureTarget(this);
    m_Targets.push_back(t);
    return t;
}

void SZGUIRenderer::destroyTextureTarget(TextureTarget* target)
{
    auto it = std::find(m_Targets.begin(), m_Targets.end(), target);
    if (it == m_Targets.end()) return;
    SZGUITextureTarget* t = *it;
    // Off the list before the delete, whose destructor calls back into this renderer to destroy
    // the target's texture.
    m_Targets.erase(it);
    delete t;
}

void SZGUIRenderer::destroyAllTextureTargets()
{
    while (!m_Targets.empty()) destroyTextureTarget(m_Targets.front());
}

Texture& SZGUIRenderer::createTexture(int) { return addTexture(new SZGUITexture(this, newTextureHandle())); }

Texture& SZGUIRenderer::createTexture(const String& filename, const String& resourceGroup, bool testTransparent)
{
    SZGUITexture* t = new SZGUITexture(this, newTextureHandle());
    t->loadFromFile(filename, resourceGroup, testTransparent ? 1 : 0);
    return addTexture(t);
}

Texture& SZGUIRenderer::createTexture(const Size& size)
{
    SZGUITexture* t = new SZGUITexture(this, newTextureHandle());
    t->makeEmpty(size, false);
    return addTexture(t);
}

SZGUITexture& SZGUIRenderer::createRenderTargetTexture(const Size& size)
{
    SZGUITexture* t = new SZGUITexture(this, newTextureHandle());
    t->makeEmpty(size, true);
    return addTexture(t);
}

Texture& SZGUIRenderer::createAnimationTexture(const String& name)
{
    SZGUIAnimationTexture* t = new SZGUIAnimationTexture(newTextureHandle(), name);
    t->create(m_pEngine);
    return addTexture(t);
}

SZGUITextureBase* SZGUIRenderer::ownTexture(Texture* texture)
{
    // A null answer is remembered too, so a foreign texture is cast only once in a row. A null
    // texture matches the initial pair and gives null without a cast.
    if (texture != m_pLastTexture) {
        m_pLastTexture = texture;
        m_pLastOwn = dynamic_cast<SZGUITextureBase*>(texture);
    }
    return m_pLastOwn;
}

void SZGUIRenderer::destroyTexture(Texture* texture)
{
    auto it = std::find(m_Textures.begin(), m_Textures.end(), texture);
    if (it == m_Textures.end()) return;
    SZGUITextureBase* t = *it;
    m_Textures.erase(it);
    // Another texture may be made at the same address.
    m_pLastTexture = nullptr;
    m_pLastOwn = nullptr;
    if (t == m_pTargetTexture) m_pTargetTexture = nullptr;
    delete t;
}

void SZGUIRenderer::destroyAllTextures()
{
    while (!m_Textures.empty()) destroyTexture(m_Textures.front());
}

void SZGUIRenderer::beginRendering()
{
    // A frame starts with no target texture, so that buffers are not queued into one set earlier.
    setTargetTexture(nullptr);
    if (m_pEngine) m_pEngine->ClearRenderQueue();
}

void SZGUIRenderer::endRendering()
{
    if (m_pEngine) m_pEngine->DoRender();
}

void SZGUIRenderer::forceUpdate()
{
    if (m_pEngine) m_pEngine->Reserved37();
}

uint SZGUIRenderer::getFontTextureSize() const
{
    uint32_t side = 0;
    if (m_pEngine) m_pEngine->GetFontTextureSize(&side);
    return side;
}

int SZGUIRenderer::writeFontTexture(Texture& texture, const void* buffer, uint x, uint y, uint width, uint height)
{
    SZGUITexture* t = dynamic_cast<SZGUITexture*>(&texture);
    // 0 is also what the engine answers for a refused block, but on this path nothing is logged.
    if (!m_pEngine || !t) return 0;
    const int32_t answer = m_pEngine->DrawBatchTexToFont(t->getHandle(), static_cast<const uint16_t*>(buffer),
                                                         int32_t(x), int32_t(y), int32_t(width), int32_t(height));
    t->noteGlyphRefused(answer);
    return answer;
}

void SZGUIRenderer::notifyDeviceLost()
{
    // Only marks the textures; the engine calls follow one by one as each is restored.
    for (SZGUITextureBase* t : m_Textures) t->invalidate();
}

void SZGUIRenderer::setTargetTexture(SZGUITexture* texture)
{
    m_pTargetTexture = texture;
    m_bRenderingToTexture = texture != nullptr;
}

}  // namespace ZGUI
