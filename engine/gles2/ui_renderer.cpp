// SUiRenderer: texture bindings, geometry buffers and the batch rebuild, glyph pages, the frame
// draw, and the command records that carry the UI's calls to the render thread.
#include "engine/gles2/ui_renderer.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "engine/core/frustum.h"
#include "engine/core/graphic_log.h"
#include "engine/core/graphic_object.h"
#include "engine/core/resource_cache.h"
#include "engine/gles2/gles2_class_registry.h"
#include "engine/gles2/opengles2_adapter.h"
#include "engine/graphic/color_material.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/graphic_ops.h"
#include "engine/graphic/irender_interface.h"
#include "engine/graphic/texture.h"

// Turns the UI's texture, glyph, geometry and effect calls into batches of vertices and draws them
// once a frame. The public methods run their Do... worker inline when the graphic has no render
// thread; otherwise they pack the call into a command for its ring, and the worker runs when that
// command is executed. Vertices, transforms, clears and glyphs gather in accumulation records that
// go out when full or at DoRender, while the other calls are sent at once. The workers keep the
// tables of textures, buffers and queued ids, and mark the batches dirty when a drawn buffer
// changes. DoRebuild then flattens the queued buffers, in queue order, into one vertex stream and
// a list of elements, which RenderFrame draws until the next dirty rebuild.
std::atomic<SUiRenderer*> SUiRenderer::s_pInstance{nullptr};

namespace {

// Capability word naming the texel format of glyph pages (luminance and alpha, two bytes).
constexpr int kFontFormatWord = 33;
// Falls under the default branch of TextureLevelBytes, which counts two bytes a texel, the size
// the glyph copies work with.
constexpr uint32_t kDefaultFontFormat = 7;
constexpr uint32_t kHeaderBytes = sizeof(SCommandHeader);

// ---- Plain commands: the header, then the arguments -------------------------------------------

struct SUiArgTexture {
    uint32_t nHandle;
    char szName[64];
    int32_t nFlag;
};
struct SUiArgID {
    uint32_t nID;
};
struct SUiArgEffect {
    uint32_t nBufferID;
    int32_t nEffectID;
    float x, y;
};
struct SUiArgNone {
    // Gives commands without arguments a payload, so that they pass through the same Dispatch
    // template as the rest.
    uint32_t nUnused;
};

// Copies instead of casting because entries in a record need not be aligned. A 3x1 glyph takes 24
// + 6 bytes, so the entry after it starts at offset 30, where reading a uint32_t through a pointer
// would be misaligned.
template <class T>
T LoadAt(const uint8_t* p)
{
    T v;
    memcpy(&v, p, sizeof(T));
    return v;
}

// Workers of the plain commands: run inline, or on the render thread from the command's record.

// A command whose change shows only through the next rebuild: the frame draws as before it.
void Inert(void* graphic)
{
    if (graphic) static_cast<SGraphic*>(graphic)->CountInertCommand();
}
// The renderer is looked up again when the command runs, since it may have been destroyed after
// the call was recorded. The texture and glyph commands are not counted as inert: draws look
// textures up by handle each frame, so these changes show without a rebuild.
void CreateTextureWorker(SGraphic*, const SUiArgTexture& args)
{
    SUiRenderer* r = SUiRenderer::Instance();
    if (!r) return;
    SUiArgTexture a = args;
    // The record is read-only, so the terminator goes into a copy; it bounds the strlen in
    // DoCreateTexture even if the name fills all 64 bytes.
    a.szName[sizeof(a.szName) - 1] = 0;
    r->DoCreateTexture(a.nHandle, a.szName);
}

void DestroyTextureWorker(SGraphic*, const SUiArgID& a)
{
    if (SUiRenderer* r = SUiRenderer::Instance()) r->DoDestroyTexture(a.nID);
}

void AddRenderQueueWorker(SGraphic* g, const SUiArgID& a)
{
    if (SUiRenderer* r = SUiRenderer::Instance()) r->DoAddRenderQueue(a.nID);
    Inert(g);
}

void ClearRenderQueueWorker(SGraphic* g, const SUiArgNone&)
{
    if (SUiRenderer* r = SUiRenderer::Instance()) r->DoClearRenderQueue();
    Inert(g);
}

void AddRenderEffectWorker(SGraphic* g, const SUiArgEffect& a)
{
    if (SUiRenderer* r = SUiRenderer::Instance()) r->DoAddRenderEffect(a.nBufferID, a.nEffectID, a.x, a.y);
    Inert(g);
}

void RemoveRenderEffectWorker(SGraphic* g, const SUiArgID& a)
{
    if (SUiRenderer* r = SUiRenderer::Instance()) r->DoRemoveRenderEffect(a.nID);
    Inert(g);
}

void DestoryGeomeBufferWorker(SGraphic* g, const SUiArgID& a)
{
    if (SUiRenderer* r = SUiRenderer::Instance()) r->DoDestoryGeomeBuffer(a.nID);
    Inert(g);
}

void CreateFontTextureWorker(SGraphic*, const SUiArgID& a)
{
    if (SUiRenderer* r = SUiRenderer::Instance()) r->DoCreateFontTexture(a.nID);
}

void DoRenderWorker(SGraphic* g, const SUiArgNone&)
{
    SUiRenderer* r = SUiRenderer::Instance();
    if (!r) return;
    // DoRebuild advances the stamp only after it passes its dirty check, so an equal stamp
    // afterwards means that it returned early.
    const uint32_t stamp = r->GetRebuildStamp();
    r->DoRebuild();
    // Nothing drawn changed since the last rebuild: the batches stand as they were.
    if (r->GetRebuildStamp() == stamp) Inert(g);
}

// ---- Batch records: count (and byte count), then entries applied in order --------------------

void ExecBatchData(void* graphic, const void* data)
{
    Inert(graphic);
    SUiRenderer* r = SUiRenderer::Instance();
    if (!r) return;
    // The payload is a count word and a byte-count word, then the entries. Each entry is five
    // words (buffer, kind, vertex count, texture, gray) followed by its vertices, in the order
    // AddBatchRenderData writes them.
    const uint8_t* p = static_cast<const uint8_t*>(data) + kHeaderBytes;
    const uint32_t count = LoadAt<uint32_t>(p);
    const uint32_t bytes = LoadAt<uint32_t>(p + 4);
    // The end pointer below is built from this value, so it must not reach past the payload's
    // capacity.
    if (bytes > SUI_BATCH_DATA_BYTES) return;
    p += 8;
    const uint8_t* end = p + bytes;
    for (uint32_t i = 0; i < count && end - p >= 20; ++i) {
        const uint32_t id = LoadAt<uint32_t>(p), kind = LoadAt<uint32_t>(p + 4), n = LoadAt<uint32_t>(p + 8);
        const uint32_t texture = LoadAt<uint32_t>(p + 12), gray = LoadAt<uint32_t>(p + 16);
        p += 20;
        // The count is bounded first, which keeps the multiplication small and the local array
        // large enough; then the bytes left are checked. A bad entry ends the whole record,
        // because the start of the next one depends on this one's length.
        if (n > SUiVertexRecord::MAX_VERTICES || static_cast<size_t>(end - p) < n * sizeof(_SUiVertex)) return;
        _SUiVertex v[SUiVertexRecord::MAX_VERTICES];
        // The vertices are copied into an aligned array, as their place in the record follows from
        // the entries before them.
        memcpy(v, p, n * sizeof(_SUiVertex));
        p += n * sizeof(_SUiVertex);
        r->DoAddBatchRenderData(id, kind, v, n, texture, gray);
    }
}

void ExecTransforms(void* graphic, const void* data)
{
    Inert(graphic);
    SUiRenderer* r = SUiRenderer::Instance();
    if (!r) return;
    const uint8_t* p = static_cast<const uint8_t*>(data) + kHeaderBytes;
    const uint32_t count = LoadAt<uint32_t>(p);
    p += 4;
    // Entries have a fixed size, so bounding the count by the record's capacity is enough and no
    // byte count is sent.
    for (uint32_t i = 0; i < count && i < SUI_TRANSFORM_ENTRIES; ++i, p += sizeof(SUiTransformEntry)) {
        const SUiTransformEntry e = LoadAt<SUiTransformEntry>(p);
        r->DoUpdateTransform(e.nBufferID, SVector3(e.afTranslation[0], e.afTranslation[1], e.afTranslation[2]),
                             SVector3(e.afRotation[0], e.afRotation[1], e.afRotation[2]),
                             SVector3(e.afPivot[0], e.afPivot[1], e.afPivot[2]));
    }
}

void ExecClears(void* graphic, const void* data)
{
    Inert(graphic);
    SUiRenderer* r = SUiRenderer::Instance();
    if (!r) return;
    const uint8_t* p = static_cast<const uint8_t*>(data) + kHeaderBytes;
    const uint32_t count = LoadAt<uint32_t>(p);
    p += 4;
    for (uint32_t i = 0; i < count && i < SUI_CLEAR_ENTRIES; ++i, p += 4) r->DoClearBatchRenderData(LoadAt<uint32_t>(p));
}

void ExecGlyphs(void*, const void* data)
{
    // Pages written here may already be drawn by standing batches, so the command is left out of
    // the inert count and the new glyphs show without a rebuild.
    SUiRenderer* r = SUiRenderer::Instance();
    if (!r) return;
    const uint8_t* p = static_cast<const uint8_t*>(data) + kHeaderBytes;
    const uint32_t count = LoadAt<uint32_t>(p);
    const uint32_t bytes = LoadAt<uint32_t>(p + 4);
    if (bytes > SUI_GLYPH_BYTES) return;
    p += 8;
    const uint8_t* end = p + bytes;
    for (uint32_t i = 0; i < count && end - p >= 24; ++i) {
        const uint32_t handle = LoadAt<uint32_t>(p);
        const int32_t x = LoadAt<int32_t>(p + 4), y = LoadAt<int32_t>(p + 8);
        const uint32_t w = LoadAt<uint32_t>(p + 12), h = LoadAt<uint32_t>(p + 16), n = LoadAt<uint32_t>(p + 20);
        p += 24;
        // The product is taken in 64 bits: a width and height of 65536 give 2^33, which would wrap
        // to 0 in 32 bits and match an entry with no pixel bytes.
        if (static_cast<size_t>(end - p) < n || uint64_t(w) * h * 2 != n) return;
        r->DoDrawTexToFont(handle, p, x, y, static_cast<int32_t>(w), static_cast<int32_t>(h));
        p += n;
    }
}

// ---- Frame entry points for the facade ----------------------------------------------------------

void HookRenderFrame(IRenderInterface* render, SViewport* viewport)
{
    if (SUiRenderer* r = SUiRenderer::Instance()) r->RenderFrame(render, viewport);
}
void HookRenderInteractive(IRenderInterface* render, SViewport* viewport)
{
    if (SUiRenderer* r = SUiRenderer::Instance()) r->RenderInteractive(render, viewport);
}
void HookUpdateHeadInfo(float elapsed)
{
    if (SUiRenderer* r = SUiRenderer::Instance()) r->UpdateHeadInfo(elapsed);
}
bool HookIsAnimating()
{
    const SUiRenderer* r = SUiRenderer::Instance();
    // Without a renderer there is nothing to animate, so the answer is false.
    return r && r->IsAnimating();
}
// The facade's ClearAttackBillboard.
void HookClearInteractive()
{
    if (SUiRenderer* r = SUiRenderer::Instance()) r->ClearInteractiveTextures();
}
// The table is initialised by position, so the order here has to follow the fields of
// SUiRendererEngineHooks. Each entry looks up the renderer when called and does nothing, or
// returns false, while there is none.
const SUiRendererEngineHooks kEngineHooks = {&HookRenderFrame, &HookRenderInteractive, &HookUpdateHeadInfo,
                                             &HookIsAnimating, &HookClearInteractive};

// Bytes of one level of a square texture of side e by its texel format.
uint32_t TextureLevelBytes(uint32_t format, uint32_t e)
{
    switch (format) {
    case 0:
    case 1:
    case 19: return 4 * e * e;
    case 8:
    case 9: return e * e;
    case 10:
    // These formats store blocks of 4x4 texels, 8 bytes each, and a partial block counts as a
    // whole one: a side of 6 gives (6 + 3) / 4 = 2 blocks each way, 32 bytes in all.
    case 13: return 8 * ((e + 3) / 4) * ((e + 3) / 4);
    case 11:
    case 12: return 16 * ((e + 3) / 4) * ((e + 3) / 4);
    case 14:
    // Half a byte a texel, but never fewer than two blocks each way: a side of 16 gives 32 * 4 =
    // 128 bytes, while a side of 4 still takes 16 * 2 = 32.
    case 16: return (e < 8 ? 16 : 8 * (e / 4)) * (e > 7 ? e / 4 : 2);
    case 15:
    // A quarter byte a texel with the same floor of 32 bytes: a side of 16 gives 16 * 4 = 64, a
    // side of 8 gives 16 * 2 = 32.
    case 17: return (e < 16 ? 16 : e & ~7u) * (e > 7 ? e / 4 : 2);
    // The remaining known formats take two bytes a texel; a number past SPIXEL_FORMAT_MAX yields
    // 0.
    default: return format <= SPIXEL_FORMAT_MAX ? 2 * e * e : 0;
    }
}

// Without an adapter there is no capability table to read, so the default format is used.
uint32_t FontPixelFormat()
{
    SOpenGLES2Adapter* adapter = SOpenGLES2Adapter::Instance();
    if (!adapter) return kDefaultFontFormat;
    const int32_t format = adapter->GetCapability()[kFontFormatWord];
    // Glyphs are written two bytes a texel: any other format would be misread.
    if (format < 0 || TextureLevelBytes(static_cast<uint32_t>(format), 2) != 8) return kDefaultFontFormat;
    return static_cast<uint32_t>(format);
}

// The shared dynamic buffer the UI's effects are uploaded to and drawn from.
constexpr int32_t UI_EFFECT_BUFFER = 5;

// Effects anchored to buffers, as the player's items: pixel coordinates truncated, depth 0.
void AppendEffectItems(const std::vector<SUiEffectRenderStyle>& effects, std::vector<SUiEffectItem>& out)
{
    // Appends without clearing, so that PrepareEffects can gather several elements in one list;
    // callers empty the list first.
    for (const SUiEffectRenderStyle& e : effects)
        out.push_back(SUiEffectItem{static_cast<int32_t>(e.x), static_cast<int32_t>(e.y), static_cast<float>(e.z),
                                    e.nEffectID});
}

// The sums are made in 64 bits so that a large x or y cannot wrap and pass the test. The far edge
// may touch the page's side: with a side of 512, x = 500 and width 12 fit, width 13 does not.
bool GlyphInsidePage(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t side)
{
    return width >= 1 && height >= 1 && x >= 0 && y >= 0 && int64_t(x) + width <= int64_t(side) &&
           int64_t(y) + height <= int64_t(side);
}

}  // namespace

// ---- Vertex stream --------------------------------------------------------------------------------

int SUiVertexStream::GetComponents(SVertexComponent* out) const
{
    // These describe the fields of _SUiVertex: x, y and z, the colour as four bytes, then u and v.
    // A change to that struct has to be matched here, and the caller's array needs room for three
    // components.
    out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION);
    out[1] = SVertexComponent(VCT_UBYTE4N, VU_COLOR);
    out[2] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD, 0);
    return 3;
}

// ---- Buffer transforms ----------------------------------------------------------------------------

SMatrix4 SUiBufferMatrix(const SVector3& translation, const SVector3& rotation, const SVector3& pivot)
{
    // Angles arrive in degrees, and a quaternion takes the sine and cosine of half the angle,
    // hence the extra 0.5.
    const float k = SMath::PI / 180.0f * 0.5f;
    const float sx = std::sin(rotation.x * k), cx = std::cos(rotation.x * k);
    const float sy = std::sin(rotation.y * k), cy = std::cos(rotation.y * k);
    const float sz = std::sin(rotation.z * k), cz = std::cos(rotation.z * k);
    // This is the product qy * qx * qz of the three axis quaternions written out, so the order of
    // the turns is fixed here. A rotation of (0, 0, 90) gives (0, 0, 0.7071, 0.7071).
    const SQuaternion q(sx * cy * cz + cx * sy * sz, cx * sy * cz - sx * cy * sz, cx * cy * sz - sx * sy * cz,
                        cx * cy * cz + sx * sy * sz);
    SMatrix4 m;
    q.ToRotationMatrix(m);
    // v * M = (v - pivot) * R + pivot + translation.
    const SVector3 back = SVector3(-pivot.x, -pivot.y, -pivot.z).TransformNormal(m);
    // The turn about the pivot is folded into the translation row. With a half turn about z and
    // pivot (10, 0, 0), back.x is 10 and m[12] is 20 plus the translation, so a vertex at x = 10
    // goes to -10 + 20 and stays in place.
    m.m[12] = back.x + pivot.x + translation.x;
    m.m[13] = back.y + pivot.y + translation.y;
    m.m[14] = back.z + pivot.z + translation.z;
    // The last column is forced to that of an affine matrix, because SUiTransformVertices never
    // computes w or divides by it.
    m.m[3] = m.m[7] = m.m[11] = 0.0f;
    m.m[15] = 1.0f;
    return m;
}

// Multiplies each position as a row vector with w = 1 and carries colour and texture coordinates
// over unchanged. A vertex's coordinates are read before anything is written, so src and dst may
// be the same array.
void SUiTransformVertices(const SMatrix4& matrix, const _SUiVertex* src, _SUiVertex* dst, size_t count)
{
    const float* m = matrix.m;
    for (size_t i = 0; i < count; ++i) {
        const float x = src[i].x, y = src[i].y, z = src[i].z;
        dst[i].x = x * m[0] + y * m[4] + z * m[8] + m[12];
        dst[i].y = x * m[1] + y * m[5] + z * m[9] + m[13];
        dst[i].z = x * m[2] + y * m[6] + z * m[10] + m[14];
        dst[i].color = src[i].color;
        dst[i].u = src[i].u;
        dst[i].v = src[i].v;
    }
}

// ---- Life cycle ------------------------------------------------------------------------------------

SUiRenderer::SUiRenderer()
{
    m_pGraphic = SGraphic::Instance();
    // The threaded mode implies that m_pGraphic is not null, which is why the threaded paths use
    // it without a test. With no graphic at all, each call runs inline.
    m_bMultiThread = m_pGraphic && m_pGraphic->IsMultiThread();
    memset(&m_BatchData, 0, sizeof(m_BatchData));
    memset(&m_Transforms, 0, sizeof(m_Transforms));
    memset(&m_Clears, 0, sizeof(m_Clears));
    memset(&m_Glyphs, 0, sizeof(m_Glyphs));
    // The handlers are set after the memsets, which would wipe them. The flush methods reset only
    // the counters, so each record keeps its handler for the renderer's whole life.
    m_BatchData.h.pfnExec = &ExecBatchData;
    m_Transforms.h.pfnExec = &ExecTransforms;
    m_Clears.h.pfnExec = &ExecClears;
    m_Glyphs.h.pfnExec = &ExecGlyphs;
    // Published last, once the records are ready, because a worker or hook may pick the pointer up
    // from this moment on.
    s_pInstance.store(this, std::memory_order_release);
}

SUiRenderer::~SUiRenderer()
{
    SUiRenderer* self = this;
    // The pointer is cleared only if it still names this object, so destroying an older renderer
    // does not unpublish a newer one.
    s_pInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    // Each binding in the table owns one reference to its material, and it is given back here.
    for (auto& entry : m_Textures)
        if (entry.second) entry.second->Release();
    m_Textures.clear();
    for (SUiTransparentMask& mask : m_Masks) mask = SUiTransparentMask();
    for (auto& entry : m_Retiring)
        if (entry.second) entry.second->Release();
    m_Retiring.clear();
    if (m_pLineMaterial) {
        m_pLineMaterial->SetSlot(0, nullptr);
        m_pLineMaterial->Release();
    }
    if (m_pLineColor) m_pLineColor->Release();
}

// Returns the references left, and deletes the object when none remain. The guard keeps the count
// from going below zero, so a call on a count of 0 deletes as well.
int SUiRenderer::Release()
{
    if (m_nRef > 0) --m_nRef;
    if (m_nRef != 0) return m_nRef;
    delete this;
    return 0;
}

void SUiRenderer::SetDisplaySizeCallback(SUiDisplaySizeFun callback)
{
    m_pfnDisplaySize = callback;
    // The facade reports the display size through it on the game thread.
    if (m_pGraphic) m_pGraphic->SetUiDisplaySizeCallback(callback);
}

// ---- Main-thread operations -------------------------------------------------------------------


int32_t SUiRenderer::CreateTexture(uint32_t handle, const char* name, int32_t flag)
{
    if (!name) return 0;
    // The result says that the call was accepted, not that the material was found: the threaded
    // load happens later, and the inline path returns 1 in the same way.
    if (!m_bMultiThread) {
        DoCreateTexture(handle, name);
        return 1;
    }
    SUiArgTexture a;
    // Clears the whole argument block, so the unused tail of the name goes into the ring as zeros.
    memset(&a, 0, sizeof(a));
    a.nHandle = handle;
    a.nFlag = flag;
    SGraphicOps::CopyText(a.szName, name);
    SGraphicOps::Dispatch<SUiArgTexture, CreateTextureWorker>(m_pGraphic, a, "CreateTexture");
    return 1;
}

// Returns 1 for a transparent point and 0 for an opaque one. A handle without a mask in use, or a
// mask without bits, counts as transparent, and points outside the mask are clamped to its nearest
// edge.
int32_t SUiRenderer::TestTransparent(uint32_t handle, int32_t x, int32_t y)
{
    for (const SUiTransparentMask& mask : m_Masks) {
        if (!mask.nInUse || mask.nTexture != handle) continue;
        if (!mask.pBits || mask.nWidth < 1 || mask.nHeight < 1) return 1;
        x = x < 0 ? 0 : (x > mask.nWidth - 1 ? mask.nWidth - 1 : x);
        y = y < 0 ? 0 : (y > mask.nHeight - 1 ? mask.nHeight - 1 : y);
        // One bit a texel, leftmost texel in the highest bit, nPitch bytes a row. For x = 10 and y
        // = 0 this reads byte 1 and tests bit 7 - 2 = 5; a set bit means opaque.
        const uint8_t byte = mask.pBits[size_t(y) * size_t(mask.nPitch) + size_t(x) / 8];
        return (byte >> (7 - x % 8)) & 1 ? 0 : 1;
    }
    return 1;
}

void SUiRenderer::SetHeadInfoVisible(int32_t flag)
{
    // No command carries it: a resting render thread would keep the plates as they were.
    if (m_nHeadInfoVisible.exchange(flag, std::memory_order_acq_rel) != flag && m_pGraphic) m_pGraphic->RequestFrame();
}

void SUiRenderer::DestroyTexture(uint32_t handle)
{
    if (!m_bMultiThread) return DoDestroyTexture(handle);
    SGraphicOps::Dispatch<SUiArgID, DestroyTextureWorker>(m_pGraphic, SUiArgID{handle}, "DestroyTexture");
}

// Sent at once while vertices may still wait in their record. That works because the queue holds
// ids only: DoRender sends the waiting geometry before the rebuild, and a queued id needs no
// buffer until then.
void SUiRenderer::AddRenderQueue(uint32_t bufferID)
{
    if (!m_bMultiThread) return DoAddRenderQueue(bufferID);
    SGraphicOps::Dispatch<SUiArgID, AddRenderQueueWorker>(m_pGraphic, SUiArgID{bufferID}, "AddRenderQueue");
}

void SUiRenderer::AddRenderEffect(uint32_t bufferID, int32_t effectID, float value1, float value2)
{
    if (!m_bMultiThread) return DoAddRenderEffect(bufferID, effectID, value1, value2);
    // A clear erases the whole buffer, effects included. One still waiting from before this call
    // would otherwise be sent after the effect and remove it.
    FlushClears();
    SGraphicOps::Dispatch<SUiArgEffect, AddRenderEffectWorker>(
        m_pGraphic, SUiArgEffect{bufferID, effectID, value1, value2}, "AddRenderEffect");
}

void SUiRenderer::RemoveRenderEffect(uint32_t bufferID)
{
    if (!m_bMultiThread) return DoRemoveRenderEffect(bufferID);
    SGraphicOps::Dispatch<SUiArgID, RemoveRenderEffectWorker>(m_pGraphic, SUiArgID{bufferID}, "RemoveRenderEffect");
}

void SUiRenderer::ClearRenderQueue()
{
    if (!m_bMultiThread) return DoClearRenderQueue();
    SGraphicOps::Dispatch<SUiArgNone, ClearRenderQueueWorker>(m_pGraphic, SUiArgNone{0}, "ClearRenderQueue");
}

void SUiRenderer::CreateFontTexture(uint32_t handle)
{
    if (!m_bMultiThread) {
        DoCreateFontTexture(handle);
        return;
    }
    SGraphicOps::Dispatch<SUiArgID, CreateFontTextureWorker>(m_pGraphic, SUiArgID{handle}, "CreateFontTexture");
}

// In threaded mode the pixels are copied into the record, so the caller may reuse its memory after
// the return, and a result of 1 means recorded, not yet written to the page.
int32_t SUiRenderer::DrawBatchTexToFont(uint32_t handle, const uint16_t* pixels, int32_t x, int32_t y, int32_t width,
                                        int32_t height)
{
    if (!pixels) return 0;
    if (!m_bMultiThread) return DoDrawTexToFont(handle, pixels, x, y, width, height);
    if (width < 1 || width > SUI_GLYPH_MAX_SIDE || height < 1 || height > SUI_GLYPH_MAX_SIDE) return 0;
    // The page belongs to the render thread, so this test uses the side that new pages are made
    // with; DoDrawTexToFont tests again against the real level.
    if (!GlyphInsidePage(x, y, width, height, m_nFontTextureSide)) {
        SGraphicLogLine() << "Warning: Font Glyph Out Of Page " << x << "," << y << " " << width << "x" << height;
        return 0;
    }
    const uint32_t n = static_cast<uint32_t>(width * height * 2);
    // An entry is never split: if it would pass the limit, the earlier glyphs go out first. A
    // 16x16 glyph needs 24 + 512 = 536 bytes.
    if (m_Glyphs.nBytes + 24 + n > SUI_GLYPH_LIMIT) FlushGlyphs();
    uint8_t* p = m_Glyphs.Payload + m_Glyphs.nBytes;
    // ExecGlyphs reads these six words back in this order, so both sides must change together.
    const uint32_t words[6] = {handle, static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                               static_cast<uint32_t>(width), static_cast<uint32_t>(height), n};
    memcpy(p, words, sizeof(words));
    memcpy(p + 24, pixels, n);
    m_Glyphs.nBytes += 24 + n;
    ++m_Glyphs.nCount;
    return 1;
}

void SUiRenderer::DoRender()
{
    if (!m_bMultiThread) return DoRebuild();
    // The waiting records go out before the written count is read, so that their writes count as
    // news and reach the ring ahead of the rebuild.
    FlushGlyphs();
    FlushGeometry();
    // A UI frame that sent nothing since the last one cannot make the rebuild dirty: it would
    // only wake a resting render thread for a rebuild that does nothing.
    SThreadParamData& ring = m_pGraphic->GetCommandRing();
    const uint64_t before = ring.GetWrittenCount();
    if (before == m_nWrittenAtRender) return;
    SGraphicOps::Dispatch<SUiArgNone, DoRenderWorker>(m_pGraphic, SUiArgNone{0}, "DoRender");
    // A dropped DoRender is sent again by the next frame.
    const uint64_t after = ring.GetWrittenCount();
    // The count is taken after the dispatch, so that DoRender's own record does not pass for new
    // work in the next frame. If the count did not move, a marker is kept in its place to make
    // that frame send again.
    m_nWrittenAtRender = after != before ? after : kNoRenderSent;
}

// Empty records are ignored, and one with more than MAX_VERTICES is refused whole, since
// ExecBatchData unpacks each entry into an array of that size.
void SUiRenderer::AddBatchRenderData(const SUiVertexRecord* record)
{
    if (!record || record->nCount == 0) return;
    const uint32_t n = record->nCount;
    if (n > SUiVertexRecord::MAX_VERTICES) {
        SGraphicLogLine() << "Warning: RenderVertices Count Out of Range! " << n;
        return;
    }
    if (!m_bMultiThread)
        return DoAddBatchRenderData(record->nBufferID, record->nKind, record->Vertices, n, record->nTexture,
                                    record->nGray);
    const uint32_t bytes = 20 + n * static_cast<uint32_t>(sizeof(_SUiVertex));
    // Flushes all the geometry and not just the vertices: a waiting clear that went out after
    // these vertices would erase them.
    if (m_BatchData.nBytes + bytes > SUI_BATCH_DATA_LIMIT) FlushGeometry();
    uint8_t* p = m_BatchData.Payload + m_BatchData.nBytes;
    // ExecBatchData reads these five words back in this order.
    const uint32_t words[5] = {record->nBufferID, record->nKind, n, record->nTexture, record->nGray};
    memcpy(p, words, sizeof(words));
    memcpy(p + 20, record->Vertices, n * sizeof(_SUiVertex));
    m_BatchData.nBytes += bytes;
    ++m_BatchData.nCount;
}

void SUiRenderer::ClearBatchRenderData(uint32_t bufferID)
{
    if (!m_bMultiThread) return DoClearBatchRenderData(bufferID);
    // A full record is sent before the new id is stored, so the index below stays inside the
    // array.
    if (m_Clears.nCount >= SUI_CLEAR_ENTRIES) FlushClears();
    m_Clears.anBufferID[m_Clears.nCount++] = bufferID;
}

void SUiRenderer::DestoryGeomeBuffer(uint32_t bufferID)
{
    if (!m_bMultiThread) return DoDestoryGeomeBuffer(bufferID);
    SGraphicOps::Dispatch<SUiArgID, DestoryGeomeBufferWorker>(m_pGraphic, SUiArgID{bufferID}, "DestoryGeomeBuffer");
}

// Each call replaces the buffer's earlier transform as a whole; the values are not added up.
void SUiRenderer::UpdateBatchRenderVerticesTransform(uint32_t bufferID, const SVector3& translation,
                                                     const SVector3& rotation, const SVector3& pivot)
{
    if (!m_bMultiThread) return DoUpdateTransform(bufferID, translation, rotation, pivot);
    // Clears and vertices go out with the full record, because a clear sent after a transform
    // would drop it along with its buffer.
    if (m_Transforms.nCount >= SUI_TRANSFORM_ENTRIES) FlushGeometry();
    SUiTransformEntry& e = m_Transforms.Entries[m_Transforms.nCount++];
    e.nBufferID = bufferID;
    const SVector3* v[3] = {&translation, &rotation, &pivot};
    float* out[3] = {e.afTranslation, e.afRotation, e.afPivot};
    for (int i = 0; i < 3; ++i) {
        out[i][0] = v[i]->x;
        out[i][1] = v[i]->y;
        out[i][2] = v[i]->z;
    }
}

// Takes a placed point back into the buffer's own coordinates through the inverse of the matrix
// the rebuild uses. With translation (100, 50, 0) and no rotation, (110, 60, 0) becomes (10, 10,
// 0). It uses only its arguments, so it needs no trip to the render thread.
void SUiRenderer::UnprojectPoint(SVector3* point, const SVector3& translation, const SVector3& rotation,
                                 const SVector3& pivot)
{
    if (!point) return;
    SMatrix4 inverse;
    SM4Inverse(inverse, nullptr, SUiBufferMatrix(translation, rotation, pivot));
    *point = point->TransformProject(inverse);
}

// ---- Sending the accumulation records ------------------------------------------------------------

void SUiRenderer::FlushBatchData()
{
    // Only the used part of the record is written: the header, the two count words and nBytes of
    // entries.
    if (m_BatchData.nCount != 0 && m_BatchData.nBytes >= 1 && m_BatchData.nBytes <= SUI_BATCH_DATA_BYTES)
        m_pGraphic->GetCommandRing().Write(&m_BatchData, static_cast<int>(kHeaderBytes + 8 + m_BatchData.nBytes), 1,
                                           "AddBatchRenderData");
    // The counters restart whatever became of the write, so entries are not sent twice.
    m_BatchData.nCount = 0;
    m_BatchData.nBytes = 0;
}

void SUiRenderer::FlushTransforms()
{
    if (m_Transforms.nCount >= 1 && m_Transforms.nCount <= SUI_TRANSFORM_ENTRIES)
        m_pGraphic->GetCommandRing().Write(
            &m_Transforms, static_cast<int>(kHeaderBytes + 4 + m_Transforms.nCount * sizeof(SUiTransformEntry)), 1,
            "UpdateBatchRenderVerticesTransform");
    m_Transforms.nCount = 0;
}

void SUiRenderer::FlushClears()
{
    if (m_Clears.nCount >= 1 && m_Clears.nCount <= SUI_CLEAR_ENTRIES)
        m_pGraphic->GetCommandRing().Write(&m_Clears, static_cast<int>(kHeaderBytes + 4 + m_Clears.nCount * 4), 1,
                                           "ClearBatchRenderData");
    m_Clears.nCount = 0;
}

void SUiRenderer::FlushGlyphs()
{
    if (m_Glyphs.nCount != 0 && m_Glyphs.nBytes >= 1 && m_Glyphs.nBytes <= SUI_GLYPH_BYTES)
        m_pGraphic->GetCommandRing().Write(&m_Glyphs, static_cast<int>(kHeaderBytes + 8 + m_Glyphs.nBytes), 0,
                                           "DrawBatchTexToFont");
    m_Glyphs.nCount = 0;
    m_Glyphs.nBytes = 0;
}

// The order is part of the contract. A clear drops a buffer with its vertices and transform, so
// clears go first, ahead of the data that fills the buffers again. Calls of different kinds
// therefore do not keep the order in which they were made within a flush.
void SUiRenderer::FlushGeometry()
{
    FlushClears();
    FlushBatchData();
    FlushTransforms();
}

// ---- Texture workers ------------------------------------------------------------------------------

SMaterial* SUiRenderer::FindTexture(uint32_t handle) const
{
    // The pointer is borrowed: the table keeps the reference, and DoDestroyTexture may end it.
    auto it = m_Textures.find(handle);
    return it == m_Textures.end() ? nullptr : it->second;
}

// A name reads as object, dot, class, split at the last dot: "Icons.Sword.STexture" gives object
// "Icons.Sword" and class "STexture". A handle that is already bound keeps its material, and the
// call reports success without looking at the name.
int32_t SUiRenderer::DoCreateTexture(uint32_t handle, const char* name)
{
    if (m_Textures.count(handle)) return 1;
    const size_t len = name ? strlen(name) : 0;
    // With the test below, "a.bc" passes, since its dot is at 1 and the limit at 2, while "ab.c"
    // is refused.
    const char* dot = name ? strrchr(name, '.') : nullptr;
    // The class needs at least two characters after the dot.
    if (len <= 2 || !dot || dot >= name + len - 2) {
        SGraphicLogLine() << "Warning: Ui Material " << name << " Invalid";
        return 0;
    }
    const std::string objectName(name, static_cast<size_t>(dot - name));
    const std::string className(dot + 1);
    SGraphicObject* object = nullptr;
    if (SResourceCache* cache = SGetResourceCache())
        object = cache->GetOrCreate(className.c_str(), objectName.c_str(), 1);
    if (object && object->IsKindOf(SMaterial::StaticClass())) {
        if (!object->IsLoaded()) SLoadResourceSync(object);
        // The table takes over the reference from GetOrCreate; on the failing path below it is
        // released instead.
        m_Textures[handle] = static_cast<SMaterial*>(object);
        return 1;
    }
    if (object) object->Release();
    SGraphicLogLine() << "Warning: CacheResObject Failed ClassName " << className.c_str() << "ObjectName "
                      << objectName.c_str();
    return 0;
}

// Batches may still name the handle afterwards. FindTexture then gives null, and DrawElement
// leaves out their triangles until a rebuild drops them or the handle is bound again.
void SUiRenderer::DoDestroyTexture(uint32_t handle)
{
    auto it = m_Textures.find(handle);
    if (it == m_Textures.end()) return;
    SMaterial* material = it->second;
    m_Textures.erase(it);
    // The kind has to be asked before the release, which may destroy the material.
    if (material && material->IsKindOf(SUiAttackInfoMaterial::StaticClass())) m_Interactive.erase(handle);
    if (material) material->Release();
}

// Binds the handle to a square page of m_nFontTextureSide texels that exists in memory only and
// starts out zeroed. A handle already bound is left as it is, and 1 is returned.
int32_t SUiRenderer::DoCreateFontTexture(uint32_t handle)
{
    if (m_Textures.count(handle)) return 1;
    char name[256];
    SMakeUniqueName(name);
    SObject* object = SCRuntime::CreateObject(STexture::StaticClass());
    if (!object) return 0;
    if (!object->IsKindOf(STexture::StaticClass())) {
        object->Release();
        return 0;
    }
    STexture* texture = static_cast<STexture*>(object);
    texture->SetName(name);
    const uint32_t side = m_nFontTextureSide;
    texture->m_nWidth = side;
    texture->m_nHeight = side;
    texture->m_nAddressU = 3;
    texture->m_nAddressV = 3;
    texture->m_nMinFilter = 2;
    texture->m_nMagFilter = 2;
    texture->m_nMipFilter = 2;
    texture->m_nMipCount = 1;
    // Glyph pages keep their texels after each upload (later glyphs are written into them) and
    // are drawn blended.
    texture->SetFrame(true);
    texture->m_nBlendMode = 2;
    texture->m_nPixelFormat = FontPixelFormat();
    STextureData level;
    level.width = side;
    level.height = side;
    // Sized by the format, then filled in place by DoDrawTexToFont. With two bytes a texel, a side
    // of 512 takes 524288 bytes.
    level.bytes.assign(TextureLevelBytes(texture->m_nPixelFormat, side), 0);
    texture->m_Mips.clear();
    texture->m_Mips.push_back(std::move(level));
    texture->IncCacheRevision();
    texture->FileOverlapAsynComplete(nullptr, 1);
    m_Textures[handle] = texture;
    return 1;
}

// A glyph may arrive before its page was asked for, so an unknown handle gets a page first. A
// handle bound to a material that is not a texture is refused.
int32_t SUiRenderer::DoDrawTexToFont(uint32_t handle, const void* pixels, int32_t x, int32_t y, int32_t width,
                                     int32_t height)
{
    if (!pixels) return 0;
    SMaterial* material = FindTexture(handle);
    if (!material) {
        if (!DoCreateFontTexture(handle)) return 0;
        material = FindTexture(handle);
        if (!material) return 0;
    }
    if (!material->IsKindOf(STexture::StaticClass())) return 0;
    STexture* texture = static_cast<STexture*>(material);
    if (texture->m_Mips.empty()) return 0;
    STextureData& level = texture->m_Mips[0];
    if (level.bytes.empty() || level.width == 0) return 0;
    // The rectangle must lie inside the level, whose rows hold two bytes a texel.
    if (!GlyphInsidePage(x, y, width, height, std::min(level.width, level.height)) ||
        uint64_t(level.width) * level.height * 2 > level.bytes.size()) {
        SGraphicLogLine() << "Warning: Font Glyph Out Of Page " << x << "," << y << " " << width << "x" << height;
        return 0;
    }
    const uint8_t* src = static_cast<const uint8_t*>(pixels);
    const size_t rowBytes = size_t(width) * 2;
    // Source rows are packed, while page rows are level.width texels apart, so each row is copied
    // by itself. In a page 512 wide, a glyph at x = 10, y = 3 starts at byte (3 * 512 + 10) * 2 =
    // 3092.
    for (int32_t r = 0; r < height; ++r)
        memcpy(level.bytes.data() + (size_t(y + r) * level.width + size_t(x)) * 2, src + size_t(r) * rowBytes, rowBytes);
    // Marks the texels as changed, since they were altered in place and nothing else about the
    // texture shows it.
    texture->IncCacheRevision();
    return 1;
}

// ---- Geometry workers -----------------------------------------------------------------------------

const SGeomeBufferRenderData* SUiRenderer::FindBuffer(uint32_t bufferID) const
{
    auto it = m_Buffers.find(bufferID);
    return it == m_Buffers.end() ? nullptr : &it->second;
}

SGeomeBufferRenderData& SUiRenderer::GetOrCreateBuffer(uint32_t bufferID, bool* existed)
{
    auto it = m_Buffers.find(bufferID);
    // Lets callers tell a known buffer from one made by this call, which has not yet been through
    // a rebuild.
    if (existed) *existed = it != m_Buffers.end();
    if (it != m_Buffers.end()) return it->second;
    return m_Buffers[bufferID];
}

// Appends vertices to a buffer and extends its last run, or opens a new one when kind, texture or
// gray differ. Six vertices of one texture, six more of it and three of another give the runs
// 0..11 and 12..14, with nLast inclusive.
void SUiRenderer::DoAddBatchRenderData(uint32_t bufferID, uint32_t kind, const _SUiVertex* vertices, uint32_t count,
                                       uint32_t texture, uint32_t gray)
{
    bool existed = false;
    SGeomeBufferRenderData& b = GetOrCreateBuffer(bufferID, &existed);
    // A buffer made just now has no rebuild behind it, so the queue is searched instead of asking
    // InUse. Buffers that are not drawn do not force a rebuild.
    if (existed ? InUse(b) : IsQueued(bufferID)) m_bDirty = true;
    b.nTransformDirty = 1;
    const uint32_t total = static_cast<uint32_t>(b.Source.size()) + count;
    // The limit itself is excluded, and the vertices already held stay when an append is refused.
    if (count != 0 && total >= SUI_MAX_BUFFER_VERTICES) {
        SGraphicLogLine() << "Warning: RenderVertices Count Out of Range! " << total;
        return;
    }
    if (b.Runs.empty()) {
        b.Runs.push_back(SGeomeBufferElemInfo{kind, 0, 0, gray, texture});
    } else {
        const SGeomeBufferElemInfo& last = b.Runs.back();
        if (last.nKind != kind || last.nTexture != texture || last.nGray != gray)
            b.Runs.push_back(SGeomeBufferElemInfo{kind, static_cast<uint32_t>(b.Source.size()), 0, gray, texture});
    }
    // A run opened without vertices keeps nLast at 0, and AppendRuns skips it.
    if (count == 0 || !vertices) return;
    b.Source.insert(b.Source.end(), vertices, vertices + count);
    b.Runs.back().nLast = total - 1;
}

// Creates the buffer if needed, so a transform may come before its vertices. The vertices are not
// touched here: the flag makes the next rebuild recompute them from Source.
void SUiRenderer::DoUpdateTransform(uint32_t bufferID, const SVector3& translation, const SVector3& rotation,
                                    const SVector3& pivot)
{
    bool existed = false;
    SGeomeBufferRenderData& b = GetOrCreateBuffer(bufferID, &existed);
    b.Translation = translation;
    b.Rotation = rotation;
    b.Pivot = pivot;
    b.nTransformDirty = 1;
    if (existed ? InUse(b) : IsQueued(bufferID)) m_bDirty = true;
}

// Drops the buffer with its vertices, runs, effects and transform, so a buffer filled again needs
// its transform again. Its id stays in the queue, where DoRebuild passes over ids without a
// buffer.
void SUiRenderer::DoClearBatchRenderData(uint32_t bufferID)
{
    auto it = m_Buffers.find(bufferID);
    if (it == m_Buffers.end()) return;
    if (InUse(it->second)) m_bDirty = true;
    m_Buffers.erase(it);
}

void SUiRenderer::DoDestoryGeomeBuffer(uint32_t bufferID)
{
    auto it = m_Buffers.find(bufferID);
    if (it == m_Buffers.end()) return;
    if (InUse(it->second)) m_bDirty = true;
    m_Buffers.erase(it);
}

void SUiRenderer::DoAddRenderEffect(uint32_t bufferID, int32_t effectID, float x, float y)
{
    SGeomeBufferRenderData& b = GetOrCreateBuffer(bufferID, nullptr);
    b.Effects.push_back(SUiEffectRenderStyle{x, y, 0, static_cast<uint32_t>(effectID)});
}

void SUiRenderer::DoRemoveRenderEffect(uint32_t bufferID)
{
    auto it = m_Buffers.find(bufferID);
    if (it == m_Buffers.end()) return;
    SGeomeBufferRenderData& b = it->second;
    b.Effects.clear();
    if (InUse(b)) m_bDirty = true;
    // A buffer that held nothing but effects goes away with them. This comes last because b refers
    // into the erased entry.
    if (b.Source.empty() && b.Runs.empty()) m_Buffers.erase(it);
}

// Queue order is draw order, as no later step sorts. An id queued twice is appended, and so drawn,
// twice, and the queue stays from frame to frame until it is cleared.
void SUiRenderer::DoAddRenderQueue(uint32_t bufferID)
{
    m_Queue.push_back(bufferID);
    m_bDirty = true;
}

void SUiRenderer::DoClearRenderQueue()
{
    m_Queue.clear();
    m_bDirty = true;
}

// ---- Batch rebuild --------------------------------------------------------------------------------

void SUiRenderer::DoRebuild()
{
    if (!m_bDirty) return;
    // Kept across calls, so that the size is logged only when it reaches a new peak.
    static uint32_t s_nLargestData = 0;
    m_Streams[m_nCurrentStream].GetArray().clear();
    // The two streams take turns: the one drawn so far is emptied, the other is refilled, and
    // RenderFrame draws the one this index names.
    m_nCurrentStream ^= 1;
    SUiVertexStream& stream = m_Streams[m_nCurrentStream];
    stream.IncRevision();
    std::vector<_SUiVertex>& out = stream.GetArray();
    out.clear();
    m_Batches.clear();
    // Buffers reached below receive the new stamp, which sets them apart from those left out of
    // this rebuild.
    ++m_nStamp;

    SUiBatchElement* open = nullptr;
    for (uint32_t id : m_Queue) {
        auto it = m_Buffers.find(id);
        if (it == m_Buffers.end()) continue;
        SGeomeBufferRenderData& b = it->second;
        // Stamped even if it has nothing to draw, so that vertices arriving later count as a
        // change to a buffer in use.
        b.nStamp = m_nStamp;
        if (!b.Source.empty() && (!b.Runs.empty() || !b.Effects.empty())) {
            // The transformed copy is reused while neither vertices nor transform changed, so one
            // moving buffer does not make the others recompute theirs.
            if (b.nTransformDirty || b.Transformed.size() != b.Source.size()) {
                b.Transformed.resize(b.Source.size());
                SUiTransformVertices(SUiBufferMatrix(b.Translation, b.Rotation, b.Pivot), b.Source.data(),
                                     b.Transformed.data(), b.Source.size());
                b.nTransformDirty = 0;
            }
            AppendRuns(b, b.Transformed.data(), out, m_Batches, open);
        } else if (!b.Effects.empty()) {
            // A buffer with effects alone hands them to the element before it. If it is the first,
            // it opens an element with no vertices, whose geometry DrawBatches skips.
            if (!open) {
                SUiBatchElement e;
                e.nFirst = static_cast<uint32_t>(out.size());
                m_Batches.push_back(std::move(e));
                // The pointer is taken again after each push_back, since a growing vector moves
                // its elements.
                open = &m_Batches.back();
            }
            open->Effects.insert(open->Effects.end(), b.Effects.begin(), b.Effects.end());
        }
    }
    const uint32_t size = stream.GetDataSize();
    if (size > s_nLargestData) {
        s_nLargestData = size;
        SGraphicLogLine() << "UiVertexDataSize: " << size;
    }
    m_bDirty = false;
}

// Appends the buffer's runs to the shared stream and joins neighbours of equal state into one
// draw, across buffers too. The open element is passed by reference so that the next buffer can
// carry on with it.
void SUiRenderer::AppendRuns(const SGeomeBufferRenderData& b, const _SUiVertex* transformed,
                             std::vector<_SUiVertex>& out, std::vector<SUiBatchElement>& batches,
                             SUiBatchElement*& open)
{
    const size_t n = b.Source.size();
    for (const SGeomeBufferElemInfo& run : b.Runs) {
        // Leaves out empty and one-vertex runs, and any that would read past the vertices.
        if (run.nLast <= run.nFirst || run.nLast >= n) continue;
        const uint32_t count = run.nLast - run.nFirst + 1;
        // An element that already has effects is closed. Its effects are drawn after its vertices,
        // so vertices joined to it later would end up beneath effects they should cover.
        if (open && open->nKind == run.nKind && open->nGray == run.nGray && open->nTexture == run.nTexture &&
            open->Effects.empty()) {
            // Raising the count is enough, because the vertices are appended right behind the
            // element's own. Two buffers of six equal-state vertices become one element of twelve.
            open->nCount += count;
        } else {
            SUiBatchElement e;
            e.nFirst = static_cast<uint32_t>(out.size());
            e.nCount = count;
            e.nKind = run.nKind;
            e.nGray = run.nGray;
            e.nTexture = run.nTexture;
            batches.push_back(std::move(e));
            open = &batches.back();
        }
        out.insert(out.end(), transformed + run.nFirst, transformed + run.nFirst + count);
    }
    // Effects go to the last element, so they are drawn over all the vertices of this buffer.
    if (!b.Effects.empty() && open) open->Effects.insert(open->Effects.end(), b.Effects.begin(), b.Effects.end());
}

// ---- Frame draw -----------------------------------------------------------------------------------

SMaterial* SUiRenderer::GetLineMaterial()
{
    // The material and its colour are made together on first use. If either allocation fails, both
    // are dropped, and the next call tries again.
    if (!m_pLineMaterial) {
        m_pLineMaterial = new (std::nothrow) SFinalMaterial;
        m_pLineColor = new (std::nothrow) SConstColor;
        if (!m_pLineMaterial || !m_pLineColor) {
            if (m_pLineMaterial) m_pLineMaterial->Release();
            if (m_pLineColor) m_pLineColor->Release();
            m_pLineMaterial = nullptr;
            m_pLineColor = nullptr;
            return nullptr;
        }
        // White, so that the vertex colours come through unchanged.
        m_pLineColor->m_Color = SColorI::FromARGB(0xFFFFFFFFu);
        m_pLineMaterial->SetLoaded(true);
        m_pLineColor->SetLoaded(true);
    }
    return m_pLineMaterial;
}

// ---- UI effects ------------------------------------------------------------------------------------

IUiEffectPlayer* SUiRenderer::EffectPlayer() const { return m_pGraphic ? m_pGraphic->GetUiEffectPlayer() : nullptr; }

// The player fills the shared dynamic buffer between mode 1 and mode 2; DrawBatchList sets both
// modes back to 0 after the draws. The pass flag is raised only around RenderAt.
void SUiRenderer::UploadEffectItems(IRenderInterface* render)
{
    IUiEffectPlayer* player = EffectPlayer();
    render->SetDynamicVertexMode(1, UI_EFFECT_BUFFER);
    render->SetDynamicIndexMode(1, UI_EFFECT_BUFFER);
    if (player && !m_EffectItems.empty()) {
        m_pGraphic->SetDynamicBufferPass(true);
        player->RenderAt(render, m_EffectItems.data(), static_cast<int>(m_EffectItems.size()));
        m_pGraphic->SetDynamicBufferPass(false);
    }
    render->SetDynamicVertexMode(2, UI_EFFECT_BUFFER);
    render->SetDynamicIndexMode(2, UI_EFFECT_BUFFER);
}

void SUiRenderer::PrepareEffects(IRenderInterface* render, const std::vector<SUiBatchElement>& batches)
{
    // The effects of all elements are uploaded in one go before the first draw. The list is
    // scratch space shared with DrawElementEffects, which refills it for each element.
    m_EffectItems.clear();
    for (const SUiBatchElement& e : batches) AppendEffectItems(e.Effects, m_EffectItems);
    // Without effects the buffers are left alone.
    if (m_EffectItems.empty() || !EffectPlayer()) return;
    UploadEffectItems(render);
}

void SUiRenderer::DrawElementEffects(IRenderInterface* render, const SUiBatchElement& e)
{
    IUiEffectPlayer* player = EffectPlayer();
    if (!player) return;
    m_EffectItems.clear();
    AppendEffectItems(e.Effects, m_EffectItems);
    // Effects are drawn with a different depth setting from the geometry. PushState and PopState
    // keep the player's changes away from the next element, and the setting from ApplyUiState is
    // put back at the end.
    render->SetZFunction(0, 7);
    render->PushState();
    player->RenderEffects(render, m_EffectItems.data(), static_cast<int>(m_EffectItems.size()));
    render->PopState();
    render->SetZFunction(1, 7);
}

// ---- Frame draw (continued) ---------------------------------------------------------------------

bool SUiRenderer::IsAnimating() const
{
    // Head plates follow their nodes, interactive texts rise and fade.
    if (!m_HeadInfos.empty() || !m_HeadFrame.empty() || !m_Interactive.empty() || !m_Pending.empty()) return true;
    // The queue is checked as well as the batches, because an effect added since the last rebuild
    // is in its buffer but not yet in an element.
    for (uint32_t id : m_Queue) {
        const auto it = m_Buffers.find(id);
        if (it != m_Buffers.end() && !it->second.Effects.empty()) return true;
    }
    for (const SUiBatchElement& e : m_Batches) {
        if (!e.Effects.empty()) return true;
        // Only a plain texture holds still: a flip-book, a material with moving coordinates or a
        // model view changes with the engine's time, and a texture still loading shows once it is in.
        const SMaterial* material = e.nTexture == SUI_NO_TEXTURE ? nullptr : FindTexture(e.nTexture);
        // The class is compared exactly, so a class derived from STexture counts as moving too. An
        // unbound handle gives null and holds still.
        if (material && (!material->IsLoaded() || material->GetClass() != STexture::StaticClass())) return true;
    }
    return false;
}

void SUiRenderer::RenderFrame(IRenderInterface* render, SViewport* viewport)
{
    if (!render || !viewport) return;
    // Head plates come first, then the effect layer, then the batches, so the UI's own geometry is
    // drawn after both.
    RenderHeads(render, viewport);
    if (IUiEffectPlayer* player = EffectPlayer()) player->RenderLayer(render, 0);
    if (!m_Batches.empty()) {
        PrepareEffects(render, m_Batches);
        // Set only while the batches are drawn, so no pointer to the viewport is kept after the
        // frame.
        m_pFrameView = viewport;
        DrawBatchList(render, m_Streams[m_nCurrentStream], m_Batches, static_cast<float>(viewport->m_nWidth),
                      static_cast<float>(viewport->m_nHeight));
        m_pFrameView = nullptr;
    }
    render->SetZFunction(0, 7);
}

void SUiRenderer::DrawBatchList(IRenderInterface* render, SUiVertexStream& stream,
                                const std::vector<SUiBatchElement>& batches, float w, float h)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes;
    // the projection divides by both.
    if (!(w > 0.0f) || !(h > 0.0f)) return;
    // The dynamic modes below are reset even when the stream could not be set and nothing was
    // drawn.
    if (ApplyUiState(render, stream, w, h)) DrawBatches(render, stream, batches, w, h);
    render->SetDynamicVertexMode(0, 5);
    render->SetDynamicIndexMode(0, 5);
}

bool SUiRenderer::ApplyUiState(IRenderInterface* render, SUiVertexStream& stream, float w, float h)
{
    SMatrix4 view;
    view.SetTranslation(SVector3(0.0f, 0.0f, 5000.0f));
    // Maps pixels with the origin at the top left to clip space: x becomes 2x / w - 1 and y
    // becomes 1 - 2y / h, so at a width of 1280 x = 640 lands on 0. The view moves depth by 5000,
    // and a vertex at z = 0 gets 5000 * 5.0e-7 - 5.0e-6 = 0.002495, which leaves room on both
    // sides.
    const SMatrix4 projection(2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, 5.0e-7f, 0, -1.0f, 1.0f, -5.0e-6f, 1.0f);
    render->SetTransform(0, SMatrix4());
    render->SetTransform(1, view);
    render->SetTransform(2, projection);
    render->SetCullMode(0);
    render->SetLightingState(0, 0, 1, 0, nullptr, 0);
    // The rebuild lays the vertices out in draw order, so no indices are used.
    render->SetIndexStream(nullptr);
    render->SetZFunction(1, 7);
    return render->SetVertexStream(1, &stream);
}

void SUiRenderer::DrawBatches(IRenderInterface* render, SUiVertexStream& stream,
                              const std::vector<SUiBatchElement>& batches, float w, float h)
{
    for (const SUiBatchElement& e : batches) {
        if (e.nCount != 0) {
            SMaterial* material = FindTexture(e.nTexture);
            // A texture still loading hides its element, effects included.
            if (material && !material->IsLoaded()) {
                // The load is asked for once and not again in each frame while it is pending.
                // IsAnimating reports such a texture as moving, so frames go on until it shows.
                if (!material->IsLoadPending()) material->RequestAsyncLoad();
                continue;
            }
            DrawElement(render, stream, e, material, w, h);
        }
        if (!e.Effects.empty()) DrawElementEffects(render, e);
    }
}

void SUiRenderer::DrawElement(IRenderInterface* render, SUiVertexStream& stream, const SUiBatchElement& e,
                              SMaterial* material, float w, float h)
{
    // Model views take a path of their own, ahead of the gray and fallback handling below.
    if (material && material->IsKindOf(SUiSceneNodeTexture::StaticClass())) {
        DrawModelViewElement(render, stream, e, static_cast<SUiSceneNodeTexture*>(material), w, h);
        return;
    }
    if (material) {
        // Written into the material itself and left set after the draw.
        material->m_nDepthWrite = 0;
        material->m_nTwoSided = 1;
    }
    // Kind 1 is a list of lines, two vertices each; other kinds are lists of triangles, three
    // each. Twelve vertices make six lines or four triangles, and a remainder is not drawn.
    const int32_t type = e.nKind == 1 ? 1 : 3;
    const int32_t primitives = static_cast<int32_t>(e.nKind == 1 ? e.nCount / 2 : e.nCount / 3);
    // Gray elements have no fallback: without a usable material nothing is drawn, lines included.
    // Gray is switched off again so that it does not carry over to the next element.
    if (e.nGray == 1) {
        render->EnableGray(1);
        if (material && render->SetMaterial(material))
            render->DrawPrimitive(type, static_cast<int32_t>(e.nFirst), primitives, 0);
        render->EnableGray(0);
        return;
    }
    if (material && render->SetMaterial(material)) {
        render->DrawPrimitive(type, static_cast<int32_t>(e.nFirst), primitives, 0);
    } else if (e.nKind == 1 || e.nTexture == SUI_NO_TEXTURE) {
        // Lines, and triangles appended with no texture at all (translucent flat overlays), take
        // their vertex colours; an unbound texture handle still hides its triangles.
        SMaterial* line = GetLineMaterial();
        if (!line) return;
        // Lines and flat triangles share this one material, so the blend mode changed for
        // triangles is put back after the draw.
        const uint32_t blend = line->m_nBlendMode;
        if (e.nKind != 1) line->m_nBlendMode = 2;
        // The colour sits in the slot only for the duration of this draw.
        m_pLineMaterial->SetSlot(0, m_pLineColor);
        if (render->SetMaterial(line)) render->DrawPrimitive(type, static_cast<int32_t>(e.nFirst), primitives, 0);
        m_pLineMaterial->SetSlot(0, nullptr);
        line->m_nBlendMode = blend;
    }
}

// ---- Creator ----------------------------------------------------------------------------------------

IUiRenderer* SCreateUiRendererObject()
{
    // The renderer makes its head-plate and floating-text textures from their descriptors.
    SRegisterGles2Classes();
    SUiRenderer* r = new (std::nothrow) SUiRenderer;
    if (!r) return nullptr;
    // The caller owns the reference taken here and gives it back through Release, which deletes
    // the renderer at zero.
    r->AddRef();
    return r;
}

// The table is static, so the pointer stays valid however many renderers come and go, and it may
// be fetched before the first one exists.
const SUiRendererEngineHooks* SGetUiRendererEngineHooks() { return &kEngineHooks; }
