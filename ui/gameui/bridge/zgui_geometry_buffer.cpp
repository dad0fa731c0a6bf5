// The bridge's geometry buffer.
#include "ui/gameui/bridge/zgui_geometry_buffer.h"

#include <cstddef>
#include <cstring>

#include "engine/graphic/iui_renderer.h"
#include "ui/gameui/bridge/zgui_renderer.h"
#include "ui/gameui/bridge/zgui_texture.h"

namespace ZGUI {

// While true, addUIEffect keeps effects in m_Effects instead of sending them to the engine. One
// switch serves every buffer.
bool SZGUIGeometryBuffer::s_bHeadRender = false;

// The toolkit's packed vertex is the engine's, field for field.
static_assert(sizeof(PackedVertex) == sizeof(_SUiVertex), "packed vertices are the engine's");
// appendPackedGeometry reads toolkit vertices through an engine vertex pointer, so each field must
// sit at the same offset. The size check alone would let two swapped fields through.
static_assert(offsetof(PackedVertex, x) == offsetof(_SUiVertex, x) &&
                  offsetof(PackedVertex, y) == offsetof(_SUiVertex, y) &&
                  offsetof(PackedVertex, z) == offsetof(_SUiVertex, z) &&
                  offsetof(PackedVertex, argb) == offsetof(_SUiVertex, color) &&
                  offsetof(PackedVertex, u) == offsetof(_SUiVertex, u) &&
                  offsetof(PackedVertex, v) == offsetof(_SUiVertex, v),
              "packed vertices are the engine's");

namespace {

// Shared by every buffer: the engine copies a record before the call returns.
SUiVertexRecord s_GeometryRecord;

// The shared record with its head set for one buffer's batch of vertices.
inline SUiVertexRecord& GeometryRecordHead(uint32_t bufferId, uint32_t texture, int renderFlag)
{
    // nCount and the vertices still hold the previous batch, so the caller must fill in both
    // before sending the record.
    SUiVertexRecord& r = s_GeometryRecord;
    r.nReserved = 0;
    r.nKind = 0;
    r.nBufferID = bufferId;
    r.nTexture = texture;
    r.nGray = uint32_t(renderFlag);
    return r;
}
SUiVertexRecord s_LineRecord;

// The position comes separately so that appendLine can pass clipped coordinates. Depth, colour and
// texture coordinates are still those of the uncut vertex.
void PackVertex(const Vertex& in, float x, float y, _SUiVertex& out)
{
    out.x = x;
    out.y = y;
    out.z = in.position.d_z;
    out.color = in.colour_val.getARGB();
    out.u = in.tex_coords.d_x;
    out.v = in.tex_coords.d_y;
}

// In fixed blocks the compiler keeps in registers: a string move set up for a window's six
// vertices would cost more than the copy.
void CopyVertices(const _SUiVertex* in, uint32_t n, _SUiVertex* out)
{
    static_assert(sizeof(_SUiVertex) % 8 == 0, "vertices copy in words");
    // A quad, most of what is drawn, in one fixed copy.
    if (n == 6) return void(std::memcpy(out, in, 6 * sizeof(_SUiVertex)));
    const uint8_t* from = reinterpret_cast<const uint8_t*>(in);
    uint8_t* to = reinterpret_cast<uint8_t*>(out);
    size_t bytes = size_t(n) * sizeof(_SUiVertex);
    // The total is a multiple of 8, so after the 32-byte steps 0, 8, 16 or 24 bytes remain, and
    // the two tests below cover each case. For example, 72 bytes go as 32, 32 and 8, and 56 bytes
    // as 32, 16 and 8.
    for (; bytes >= 32; bytes -= 32, from += 32, to += 32) std::memcpy(to, from, 32);
    if (bytes >= 16) {
        std::memcpy(to, from, 16);
        bytes -= 16, from += 16, to += 16;
    }
    if (bytes) std::memcpy(to, from, 8);
}

// Toward zero, kept inside the i32 range (NaN gives 0).
int32_t Truncate(float v)
{
    // The limit is 2^31 - 128, the largest float below 2^31; converting anything from 2^31 up to
    // int32_t is undefined. The negated comparison also catches NaN, which v != v then turns into
    // 0. So 3e9 gives 2147483520 and -2.7 gives -2.
    if (!(v > -2147483520.0f)) return v != v ? 0 : -2147483520;
    if (v >= 2147483520.0f) return 2147483520;
    return int32_t(v);
}

// Cuts the segment p0-p1 to the closed rectangle (Liang-Barsky); false when nothing is left.
bool ClipSegment(const Rect& clip, float& x0, float& y0, float& x1, float& y1)
{
    const float dx = x1 - x0, dy = y1 - y0;
    // The entries run left, right, top, bottom: p is the movement toward the outside of that edge
    // and q the distance of the start point inside it. With a clip from 0 to 100 and a line from
    // (-50,50) to (150,50), the left edge gives t0 = -50 / -200 = 0.25 and the right edge t1 = 150
    // / 200 = 0.75, which leaves x from 0 to 100.
    const float p[4] = {-dx, dx, -dy, dy};
    const float q[4] = {x0 - clip.d_left, clip.d_right - x0, y0 - clip.d_top, clip.d_bottom - y0};
    float t0 = 0.0f, t1 = 1.0f;
    for (int i = 0; i < 4; ++i) {
        // The line runs parallel to this edge, so it is either wholly outside or not limited by
        // it. Skipping it also avoids dividing by zero.
        if (p[i] == 0.0f) {
            if (q[i] < 0.0f) return false;
            continue;
        }
        const float t = q[i] / p[i];
        // A negative p means the line enters through this edge, which can only raise t0; a
        // positive p means it leaves, which can only lower t1. Once the two cross, nothing is
        // left.
        if (p[i] < 0.0f) {
            if (t > t1) return false;
            if (t > t0) t0 = t;
        } else {
            if (t < t0) return false;
            if (t < t1) t1 = t;
        }
    }
    // Both ends are computed from the original start, which the next two lines overwrite.
    const float sx = x0, sy = y0;
    x0 = sx + t0 * dx;
    y0 = sy + t0 * dy;
    x1 = sx + t1 * dx;
    y1 = sy + t1 * dy;
    return true;
}

}  // namespace

SZGUIGeometryBuffer::SZGUIGeometryBuffer(SZGUIRenderer* renderer, uint32_t bufferId)
    : m_nActiveHandle(SUI_NO_TEXTURE), m_pRenderer(renderer), m_nBufferId(bufferId)
{
    // Setting the clip only stores it (the class is final): the toolkit may store it itself.
    d_plainClipStore = &m_Clip;
}

SZGUIGeometryBuffer::~SZGUIGeometryBuffer() = default;

IUiRenderer* SZGUIGeometryBuffer::engine() const { return m_pRenderer ? m_pRenderer->getUiRenderer() : nullptr; }

bool SZGUIGeometryBuffer::store(Vector3& field, const Vector3& v)
{
    // Bytes are compared, not values: -0 over 0 counts as a change and costs one extra update,
    // while storing the same NaN again does not mark the transform dirty each time.
    if (memcmp(&field, &v, sizeof(Vector3)) == 0) return false;
    field = v;
    m_nTransformDirty = 1;
    return true;
}

bool SZGUIGeometryBuffer::store(SVector3& field, const Vector3& v)
{
    // Converted first, so that both sides of the comparison have the engine's layout.
    const SVector3 to(v.d_x, v.d_y, v.d_z);
    if (memcmp(&field, &to, sizeof(SVector3)) == 0) return false;
    field = to;
    m_nTransformDirty = 1;
    return true;
}

bool SZGUIGeometryBuffer::setTranslation(const Vector3& v) { return store(m_Translation, v); }
bool SZGUIGeometryBuffer::setRotation(const Vector3& r) { return store(m_Rotation, r); }
bool SZGUIGeometryBuffer::setPivot(const Vector3& p) { return store(m_Pivot, p); }

bool SZGUIGeometryBuffer::place(const Vector3& translation, const Rect& clip)
{
    // Two translations are involved: appendLine shifts the clip by m_Translation, while
    // updateTransform sends m_DrawTranslation to the engine. A move has to reach both.
    store(m_Translation, translation);
    setDrawTranslation(translation);
    m_Clip = clip;
    return m_bClipped;
}

void SZGUIGeometryBuffer::draw()
{
    IUiRenderer* e = engine();
    if (!e) return;
    if (!m_pRenderer->isRenderingToTexture()) {
        // A pending transform is sent before the buffer is queued, so the queued buffer has its
        // current placement.
        updateTransform();
        e->AddRenderQueue(m_nBufferId);
        return;
    }
    SZGUITexture* target = m_pRenderer->getTargetTexture();
    // Without a target nothing is queued, and the transform stays pending for a later draw.
    if (!target) return;
    target->restore(m_pRenderer);
    updateTransform();
    e->BeginAddRenderTargetQueue(target->getHandle(), 0, 0);
    e->AddRenderTargetQueue(target->getHandle(), m_nBufferId);
    e->EndAddRenderTargetQueue(target->getHandle());
}

void SZGUIGeometryBuffer::appendGeometry(const Vertex* vbuff, uint vertex_count, int renderFlag)
{
    if (vertex_count == 0 || !vbuff) return;
    IUiRenderer* e = engine();
    SUiVertexRecord& r = GeometryRecordHead(m_nBufferId, m_nActiveHandle, renderFlag);
    const Vertex* const end = vbuff + vertex_count;
    for (const Vertex* in = vbuff; in != end;) {
        // Longer runs are split over several records: with a limit of M, 2M + 1 vertices go out as
        // M, M and 1. The shared record is refilled each time and its head stays valid.
        const Vertex* const stop = end - in > SUiVertexRecord::MAX_VERTICES ? in + SUiVertexRecord::MAX_VERTICES : end;
        _SUiVertex* out = r.Vertices;
        for (; in != stop; ++in, ++out) PackVertex(*in, in->position.d_x, in->position.d_y, *out);
        r.nCount = uint32_t(out - r.Vertices);
        if (e) e->AddBatchRenderData(&r);
    }
    // Lets the next reset know that the engine holds something to clear. The transform is marked
    // too, so it is sent again after the new vertices even if the placement has not changed. Empty
    // input returns earlier and leaves both flags alone.
    m_nHasGeometry = 1;
    m_nTransformDirty = 1;
}

void SZGUIGeometryBuffer::appendPackedGeometry(const PackedVertex* vbuff, uint count, int renderFlag)
{
    if (count == 0 || !vbuff) return;
    IUiRenderer* e = engine();
    SUiVertexRecord& r = GeometryRecordHead(m_nBufferId, m_nActiveHandle, renderFlag);
    const _SUiVertex* in = reinterpret_cast<const _SUiVertex*>(vbuff);
    for (uint left = count; left;) {
        const uint n = left > uint(SUiVertexRecord::MAX_VERTICES) ? uint(SUiVertexRecord::MAX_VERTICES) : left;
        // No conversion is needed, since the assertions above fix the layout; only the count
        // differs from record to record.
        CopyVertices(in, n, r.Vertices);
        r.nCount = n;
        if (e) e->AddBatchRenderData(&r);
        in += n;
        left -= n;
    }
    m_nHasGeometry = 1;
    m_nTransformDirty = 1;
}

void SZGUIGeometryBuffer::appendCalls(const DrawCall* calls, size_t count, const Vertex* vertices,
                                      const PackedVertex* packed)
{
    makeDrawCalls(*this, calls, count, vertices, packed);
}

// Flattened: a window's redraw is this one call, its appends copies without calls between.
[[gnu::flatten]] void SZGUIGeometryBuffer::resetAndAppendCalls(const DrawCall* calls, size_t count,
                                                               const Vertex* vertices, const PackedVertex* packed,
                                                               bool thenUpdateTransform)
{
    reset();
    // Most windows kept one texture and one run of packed vertices: made without the walk.
    if (count == 2 && calls[0].kind == DrawCall::Texture && calls[1].kind == DrawCall::Packed) {
        // The texture goes first, because the append writes the active handle into its records.
        // `first` is an index into packed: with first 12 and count 6, vertices 12 to 17 are
        // copied.
        setActiveTexture(static_cast<Texture*>(const_cast<void*>(calls[0].object)), calls[0].flag);
        appendPackedGeometry(packed + calls[1].first, calls[1].count, calls[1].flag);
    } else {
        makeDrawCalls(*this, calls, count, vertices, packed);
    }
    // When this is not asked for, the transform stays pending until draw sends it.
    if (thenUpdateTransform) updateTransform();
}

void SZGUIGeometryBuffer::appendLine(const Vertex& v1, const Vertex& v2)
{
    // The clip is in screen coordinates and the vertices are relative to the buffer, so the clip
    // is moved back by the translation: a left edge at 100 with a translation of 30 becomes 70.
    // The cut is made now, so a clip set later does not affect lines already added.
    Rect clip = m_Clip;
    clip.offset(Point(-m_Translation.d_x, -m_Translation.d_y));
    float x0 = v1.position.d_x, y0 = v1.position.d_y, x1 = v2.position.d_x, y1 = v2.position.d_y;
    // A line wholly outside the clip becomes a zero-length line at the origin.
    if (!ClipSegment(clip, x0, y0, x1, y1)) x0 = y0 = x1 = y1 = 0.0f;
    SUiVertexRecord& r = s_LineRecord;
    r.nReserved = 0;
    r.nBufferID = m_nBufferId;
    // Kind 1 marks a line, where GeometryRecordHead writes 0. The active texture is ignored for
    // lines.
    r.nKind = 1;
    r.nCount = 2;
    r.nTexture = SUI_NO_TEXTURE;
    r.nGray = 0;
    PackVertex(v1, x0, y0, r.Vertices[0]);
    PackVertex(v2, x1, y1, r.Vertices[1]);
    if (IUiRenderer* e = engine()) e->AddBatchRenderData(&r);
    m_nTransformDirty = 1;
    m_nHasGeometry = 1;
}

void SZGUIGeometryBuffer::setActiveTexture(Texture* texture, int)
{
    m_pActiveTexture = texture;
    // Without a renderer the type itself is tested. If no own texture is found, later appends go
    // out untextured, though m_pActiveTexture still holds what was passed. Records already sent
    // keep their handle.
    SZGUITextureBase* own = m_pRenderer ? m_pRenderer->ownTexture(texture) : dynamic_cast<SZGUITextureBase*>(texture);
    m_nActiveHandle = own ? own->getHandle() : SUI_NO_TEXTURE;
    if (!own) return;
    // The plain texture's kind is its final type: no virtual call for the usual case.
    if (own->getKind() == SZGUITextureBase::KIND_TEXTURE)
        static_cast<SZGUITexture*>(own)->restore(m_pRenderer);
    else
        own->restore(m_pRenderer);
}

void SZGUIGeometryBuffer::reset()
{
    m_pActiveTexture = nullptr;
    m_nActiveHandle = SUI_NO_TEXTURE;
    m_Effects.clear();
    m_Images.clear();
    IUiRenderer* e = engine();
    // Skipped when nothing was added since the last reset, so resetting an empty buffer makes no
    // engine call. The flag must be tested before it is cleared. Translation, rotation, pivot and
    // clip survive a reset.
    if (e && m_nHasGeometry) e->ClearBatchRenderData(m_nBufferId);
    m_nHasGeometry = 0;
    m_bClipped = false;
}

void SZGUIGeometryBuffer::clearUIEffects()
{
    IUiRenderer* e = engine();
    if (e && m_nHasGeometry) e->RemoveRenderEffect(m_nBufferId);
}

int SZGUIGeometryBuffer::addUIEffect(int effect, float x, float y)
{
    IUiRenderer* e = engine();
    if (!e) return 0;
    // Offsets are cut to whole numbers toward zero: 10.9 becomes 10 and -10.9 becomes -10.
    const int32_t ix = Truncate(x), iy = Truncate(y);
    if (s_bHeadRender)
        m_Effects.push_back(SUIEffectData{effect, ix, iy});
    else
        e->AddRenderEffect(m_nBufferId, effect, float(ix), float(iy));
    // An effect counts as content: without this, reset and clearUIEffects would skip their engine
    // calls for a buffer that holds only effects.
    m_nHasGeometry = 1;
    return 1;
}

uint SZGUIGeometryBuffer::getMemoryUsage() const
{
    // Counts the capacity, since clear in reset empties the list but keeps its memory. Vertices
    // handed to the engine are not included.
    return uint(sizeof(*this) + m_Effects.capacity() * sizeof(SUIEffectData)) + m_Images.getMemoryUsage();
}

void SZGUIGeometryBuffer::updateTransform()
{
    // Moves, rotations and appends only set the flag, so several changes between two draws cost
    // one engine call.
    if (!m_nTransformDirty) return;
    if (IUiRenderer* e = engine())
        e->UpdateBatchRenderVerticesTransform(m_nBufferId, m_DrawTranslation, m_Rotation, m_Pivot);
    m_nTransformDirty = 0;
}

}  // namespace ZGUI
