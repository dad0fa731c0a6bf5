// Scene-node billboards: window trees rendered into head, bubble and interactive textures.
#include "ui/gameui/widgets/bill_board.h"

#include "engine/graphic/iui_renderer.h"
#include "ui/gameui/bridge/zgui_geometry_buffer.h"
#include "ui/gameui/bridge/zgui_renderer.h"
#include "ui/gameui/bridge/zgui_texture.h"
#include "ui/gameui/services/ui_logger.h"
#include "zgui/system.h"
#include "zgui/window.h"

namespace ZGUI {

namespace {

// Null before the UI system exists and when its renderer is of another class.
SZGUIRenderer* BillBoardBridge()
{
    System* sys = System::getSingletonPtr();
    return sys ? dynamic_cast<SZGUIRenderer*>(sys->getRenderer()) : nullptr;
}

// A non-null result implies a non-null bridge, so code that has checked the engine may use the
// bridge without a test of its own.
IUiRenderer* BillBoardEngine()
{
    SZGUIRenderer* bridge = BillBoardBridge();
    return bridge ? bridge->getUiRenderer() : nullptr;
}

// A null texture also gives SUI_NO_TEXTURE, because the cast of a null pointer stays null.
uint32_t BillBoardHandle(const Texture* texture)
{
    auto* own = dynamic_cast<const SZGUITextureBase*>(texture);
    return own ? own->getHandle() : SUI_NO_TEXTURE;
}

SZGUIGeometryBuffer* BillBoardBuffer(const Window* window)
{
    return dynamic_cast<SZGUIGeometryBuffer*>(window->getGeometryBuffer());
}

// Both scale parts are 0, so x and y are plain pixel offsets.
void BillBoardPlace(Window* window, float x, float y) { window->setPosition(UVector2(UDim(0, x), UDim(0, y))); }

}  // namespace

SBillBoard& SBillBoard::Instance()
{
    static SBillBoard s_Instance;
    return s_Instance;
}

// The pool stays empty if the renderer does not exist at the first Instance call;
// CreateSceneNodeInteractive tries to fill it again.
SBillBoard::SBillBoard() { FillPool(); }

void SBillBoard::FillPool()
{
    SZGUIRenderer* bridge = BillBoardBridge();
    // Does nothing once the pool has textures, so it can be called before each use.
    if (!bridge || !m_Pool.empty()) return;
    for (int i = 0; i < POOL_SIZE; ++i) m_Pool.push_back(&bridge->createTexture(0));
}

// Fills an entry that its caller has already put into the map. The entry's texture is set only
// after the engine accepted it; on failure the texture stays null and the sizes stay 0.
void SBillBoard::MakeEntry(uint32_t id, Window* window, int32_t kind, int32_t parameter, uint32_t width,
                           uint32_t height, STextureInfo& entry)
{
    entry = STextureInfo();
    if (!window) {
        SUiLog(kLogUi, "Null point of the window in CreateSceneNode.");
        return;
    }
    SZGUIRenderer* bridge = BillBoardBridge();
    IUiRenderer* e = BillBoardEngine();
    if (!e) {
        SUiLog(kLogUi, "Null point of the render in CreateSceneNode.");
        return;
    }
    Texture* texture = &bridge->createTexture(0);
    if (!e->CreateSceneNodeHeadTexture(BillBoardHandle(texture), int32_t(width), int32_t(height), int32_t(id), kind,
                                       parameter)) {
        // The engine refused the texture, so it goes back to the bridge here; no entry refers to
        // it.
        bridge->destroyTexture(texture);
        return;
    }
    ++m_CreatedCount;
    entry.texture = texture;
    entry.width = width;
    entry.height = height;
}

void SBillBoard::DestroyEntry(uint32_t id, STextureInfo& entry)
{
    IUiRenderer* e = BillBoardEngine();
    if (!e) return;
    // The handle is read while the texture still exists; the engine lets go of it first and the
    // bridge destroys it last.
    const uint32_t handle = BillBoardHandle(entry.texture);
    e->DestorySceneNodeHeadTexture(int32_t(id), handle);
    ++m_DestroyedCount;
    // These engine buffers were made for this entry's tree by AssignIds, and the map holds the ids
    // needed to free them.
    for (const auto& b : entry.bufferIds) e->DestoryGeomeBuffer(b.second.id);
    entry.bufferIds.clear();
    entry.hook.clear();
    if (entry.texture) BillBoardBridge()->destroyTexture(entry.texture);
    entry.texture = nullptr;
}

void SBillBoard::UpdateSceneNode(uint32_t id, Window* window, int32_t parameter, uint32_t value, uint32_t width,
                                 uint32_t height)
{
    if (!window) return;
    bool fresh = false;
    auto it = m_HeadTextures.find(id);
    if (it == m_HeadTextures.end()) {
        // The entry is created in place in the map and filled through a reference, so its hook is
        // not lost in a copy.
        it = m_HeadTextures.emplace(id, STextureInfo()).first;
        MakeEntry(id, window, 0, parameter, width, height, it->second);
        fresh = true;
    }
    // A new entry starts with value 0, so the engine hears of the value when it first differs from
    // 0 and then on each change.
    if (value != it->second.headValue) {
        it->second.headValue = value;
        IUiRenderer* e = BillBoardEngine();
        if (!e) return;
        // The node's head value; the engine keeps none yet.
        e->Reserved44(int32_t(id), int32_t(value));
    }
    RenderEntry(id, window, it->second, fresh);
}

void SBillBoard::UpdateBubble(uint32_t id, Window* window, int32_t parameter)
{
    if (!window) return;
    bool fresh = false;
    auto it = m_Bubbles.find(id);
    if (it == m_Bubbles.end()) {
        it = m_Bubbles.emplace(id, STextureInfo()).first;
        // Kind 1 marks a bubble, where UpdateSceneNode passes 0. The texture takes the window's
        // size at this moment; later updates keep it even if the window grows.
        MakeEntry(id, window, 1, parameter, uint32_t(window->getAbsoluteWidth()), uint32_t(window->getAbsoluteHeight()),
                  it->second);
        fresh = true;
    }
    RenderEntry(id, window, it->second, fresh);
}

// Walks the tree depth first and gives each geometry buffer an engine id, keyed by the buffer's
// address. The invalidation makes the windows build their geometry again under that id in the
// render that follows.
void SBillBoard::AssignIds(Window* window, BufferIDMap& ids, bool fresh)
{
    window->invalidate();
    SZGUIRenderer* bridge = BillBoardBridge();
    if (SZGUIGeometryBuffer* buffer = BillBoardBuffer(window)) {
        auto it = ids.find(buffer);
        if (!fresh && it != ids.end()) {
            buffer->setBufferId(it->second.id);
            it->second.used = 1;
        } else {
            const uint32_t id = bridge->newBufferId();
            buffer->setBufferId(id);
            // A fresh entry starts at 0 because RenderEntry does no sweep on that path. Otherwise
            // the id is marked 1 so that the sweep right after this walk keeps it.
            ids[buffer] = SBufferIDInfo{id, fresh ? 0u : 1u};
        }
    }
    for (size_t i = 0; i < window->getChildCount(); ++i) AssignIds(window->getChildAtIdx(i), ids, fresh);
}

// Queues a window's buffer before those of its children, following the tree order. Returns whether
// the tree gave any geometry or effect. Must run between BeginAddRenderTargetQueue and
// EndAddRenderTargetQueue for the same handle.
bool SBillBoard::Queue(uint32_t id, Window* window, uint32_t handle, ResHook* hook)
{
    IUiRenderer* e = BillBoardEngine();
    bool queued = false;
    if (SZGUIGeometryBuffer* buffer = BillBoardBuffer(window)) {
        // Geometry left from when the window was visible would otherwise still be queued.
        if (!window->isVisible()) buffer->reset();
        if (buffer->hasGeometry()) {
            buffer->updateTransform();
            e->AddRenderTargetQueue(handle, buffer->getBufferId());
            // The entry's hook collects the images this tree uses; the interactive path passes
            // null and collects none.
            if (hook) buffer->collectImages(*hook);
            queued = true;
        }
        // Effects count as content too, so a tree that has effects but no geometry is still
        // rendered.
        for (const SUIEffectData& fx : buffer->getUIEffects()) {
            e->AddEffectToHeadInfo(fx.effect, int32_t(id), int32_t(handle), fx.x, fx.y);
            queued = true;
        }
    }
    for (size_t i = 0; i < window->getChildCount(); ++i)
        queued = Queue(id, window->getChildAtIdx(i), handle, hook) || queued;
    return queued;
}

// Places the tree, gives its buffers ids, renders it to fill the buffers, then queues them into
// the entry's texture. The ids must be set before render and the queue built after it.
void SBillBoard::RenderEntry(uint32_t id, Window* window, STextureInfo& entry, bool fresh)
{
    IUiRenderer* e = BillBoardEngine();
    if (!e) return;
    const Size& size = window->getPixelSize();
    // Centres the window horizontally and rests it on the bottom edge. A 100 by 40 window in a 256
    // by 128 texture goes to x = 78, y = 88.
    BillBoardPlace(window, (float(entry.width) - size.d_width) / 2, float(entry.height) - size.d_height);
    if (fresh) {
        AssignIds(window, entry.bufferIds, true);
    } else {
        AssignIds(window, entry.bufferIds, false);
        for (auto it = entry.bufferIds.begin(); it != entry.bufferIds.end();) {
            // Buffers the walk did not reach belong to windows no longer in the tree, so their ids
            // are freed. The others return to 0 for the next update, and their old batches are
            // cleared before the new render.
            if (!it->second.used) {
                e->DestoryGeomeBuffer(it->second.id);
                it = entry.bufferIds.erase(it);
            } else {
                it->second.used = 0;
                e->ClearBatchRenderData(it->second.id);
                ++it;
            }
        }
    }
    const uint32_t handle = BillBoardHandle(entry.texture);
    // Queue adds the tree's effects anew below; without this they would pile up with each update.
    e->ClearEffectFromHeadInfo(int32_t(id), int32_t(handle));
    // The buffers are queued into the texture below, never onto the screen.
    SZGUIGeometryBuffer::setHeadRender(true);
    // The tree is kept from redrawing between updates, so the block is lifted for just this
    // render.
    window->setNoRedraw(false);
    window->render(true);
    window->setNoRedraw(true);
    SZGUIGeometryBuffer::setHeadRender(false);
    e->BeginAddRenderTargetQueue(handle, int32_t(size.d_width), int32_t(size.d_height));
    const bool queued = Queue(id, window, handle, &entry.hook);
    e->EndAddRenderTargetQueue(handle);
    // An empty tree hides the node's texture, so the picture of an earlier update does not remain
    // on show.
    if (queued)
        e->DoRender();
    else
        e->HideSceneNodeHeadTexture(int32_t(id), handle);
}

// Renders a tree once into the next pool texture and keeps no entry for it. The pool is used in
// turn, so the 51st successful call draws over the texture of the first.
void SBillBoard::CreateSceneNodeInteractive(uint32_t id, Window* window, int32_t kind, uint32_t width,
                                            uint32_t height)
{
    IUiRenderer* e = BillBoardEngine();
    if (!window || !e) return;
    FillPool();
    if (m_Pool.empty()) return;
    if (m_NextPool >= m_Pool.size()) m_NextPool %= uint32_t(m_Pool.size());
    const uint32_t handle = BillBoardHandle(m_Pool[m_NextPool]);
    // A kind outside 1..5 becomes 1, and so does the default 0.
    if (kind < 1 || kind > 5) kind = 1;
    // On failure the cursor has not moved, so the next call tries the same pool texture.
    if (!e->CreateScenNodeInteractiveTexture(handle, int32_t(width), int32_t(height), int32_t(id), kind)) return;
    const Size& size = window->getPixelSize();
    // Centred both ways, unlike heads and bubbles: an 80 by 40 window in a 200 by 100 texture goes
    // to 60, 30.
    BillBoardPlace(window, (float(width) - size.d_width) / 2, (float(height) - size.d_height) / 2);
    BufferIDMap ids;
    AssignIds(window, ids, true);
    window->setNoRedraw(false);
    window->render(true);
    window->setNoRedraw(true);
    e->BeginAddRenderTargetQueue(handle, int32_t(size.d_width), int32_t(size.d_height));
    Queue(id, window, handle, nullptr);
    e->EndAddRenderTargetQueue(handle);
    e->DoRender();
    // The ids served this one picture, so they are freed, but only after DoRender has used them.
    for (const auto& b : ids) e->DestoryGeomeBuffer(b.second.id);
    // Moves on after a success, from 49 back to 0.
    m_NextPool = (m_NextPool + 1) % uint32_t(m_Pool.size());
}

void SBillBoard::BeginScendNodeInteractive()
{
    if (IUiRenderer* e = BillBoardEngine()) e->BegineCreateInteractiveTexture();
}

void SBillBoard::EndSceneNodeInteractive()
{
    if (IUiRenderer* e = BillBoardEngine()) e->EndCreateInteractiveTexture();
}

void SBillBoard::HideSceneNode(uint32_t id)
{
    auto it = m_HeadTextures.find(id);
    if (it == m_HeadTextures.end()) return;
    // The entry keeps its texture and buffer ids, so a later UpdateSceneNode uses them again.
    if (IUiRenderer* e = BillBoardEngine()) e->HideSceneNodeHeadTexture(int32_t(id), BillBoardHandle(it->second.texture));
}

void SBillBoard::DestorySceneNode(uint32_t id)
{
    auto it = m_HeadTextures.find(id);
    if (it == m_HeadTextures.end()) return;
    // Must come before the erase, which ends the life of the entry passed by reference.
    DestroyEntry(id, it->second);
    m_HeadTextures.erase(it);
}

void SBillBoard::DestoryBubble(uint32_t id)
{
    auto it = m_Bubbles.find(id);
    if (it == m_Bubbles.end()) return;
    DestroyEntry(id, it->second);
    m_Bubbles.erase(it);
}

void SBillBoard::Release()
{
    // The entries are destroyed in place and the map is cleared afterwards, so the loop's
    // iterators stay valid. The interactive pool is left to ReleaseTexturePool.
    for (auto& entry : m_HeadTextures) DestroyEntry(entry.first, entry.second);
    m_HeadTextures.clear();
    for (auto& entry : m_Bubbles) DestroyEntry(entry.first, entry.second);
    m_Bubbles.clear();
}

void SBillBoard::ReleaseTexturePool()
{
    SZGUIRenderer* bridge = BillBoardBridge();
    for (auto it = m_Pool.rbegin(); it != m_Pool.rend(); ++it)
        if (bridge) bridge->destroyTexture(*it);
    // An empty pool lets FillPool create new textures later.
    m_Pool.clear();
}

void SBillBoard::ResetForTests()
{
    // Forgets the pointers without destroying any texture or engine buffer.
    m_HeadTextures.clear();
    m_Bubbles.clear();
    m_Pool.clear();
    m_NextPool = 0;
    m_Enabled = true;
    m_CreatedCount = 0;
    m_DestroyedCount = 0;
}

void SBillBoard::SetBillBoardEnabled(uint32_t flag)
{
    const bool on = flag != 0;
    // Compares on and off, not the raw number: a flag of 2 while enabled changes nothing.
    if (on == m_Enabled) return;
    IUiRenderer* e = BillBoardEngine();
    if (!e) return;
    e->SetHeadInfoVisible(int32_t(flag));
    // Stored once the engine has been told; without an engine the old state stays and the same
    // call can be made again later.
    m_Enabled = on;
}

}  // namespace ZGUI
