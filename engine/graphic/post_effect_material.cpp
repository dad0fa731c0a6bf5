// Post-effect pass materials, the bloom and screen-blur passes, and their geometry streams.
#include "engine/graphic/post_effect_material.h"

#include <algorithm>
#include <cstring>

#include "engine/graphic/graphic.h"
#include "engine/graphic/iadapter.h"
#include "engine/graphic/irender_interface.h"

// Fills the vertex and index streams of full-screen and distortion draws, and runs the passes that
// make the bloom and screen-blur images. A self-rendering bitmap owns two targets: a pass draws
// into the write target while sampling another image, and a swap after success makes the result
// readable. SRunScreenPass is the step that the bloom passes share; the screen blur sets up its
// own draw because its geometry holds several quads. Distortion works in order: emitters are added
// to the batch, the streams take its totals, then GetData asks the emitters for their data.
ZNV_IMPLEMENT_CLASS(SMotionBlurMaterial)
ZNV_IMPLEMENT_CLASS(SDistortMaterial)
ZNV_IMPLEMENT_CLASS(SBloomPreMaterial)
ZNV_IMPLEMENT_CLASS(SGaussBlurMaterial)
ZNV_IMPLEMENT_CLASS(SBloomPostRenderMaterial)
ZNV_IMPLEMENT_CLASS(SFadeMaterial)
ZNV_IMPLEMENT_CLASS(SDepthOfFieldMaterial)
ZNV_IMPLEMENT_CLASS(SBloomMaterial)
ZNV_IMPLEMENT_CLASS(SFuzzyTargetTexture)

namespace {

// Capability words of the device: the render-target format of post passes.

void PutVertex(SMotionBlurVertexStream::Vertex* v, float x, float y, uint8_t grey, float u, float tv)
{
    v->x = x;
    v->y = y;
    v->z = 1.0f;
    v->color[0] = v->color[1] = v->color[2] = grey;
    v->color[3] = 255;
    v->u = u;
    v->v = tv;
}

// One quad over (0, 0)-(w, h) with texture coordinates from (l, t) to (r, b).
SMotionBlurVertexStream::Vertex* PutQuad(SMotionBlurVertexStream::Vertex* v, float w, float h, uint8_t grey, float l,
                                         float t, float r, float b)
{
    // The two triangles share the diagonal from (w, 0) to (0, h). The returned pointer lies six
    // vertices further on, so calls can be chained to fill one buffer.
    PutVertex(v++, 0, 0, grey, l, t);
    PutVertex(v++, w, 0, grey, r, t);
    PutVertex(v++, 0, h, grey, l, b);
    PutVertex(v++, 0, h, grey, l, b);
    PutVertex(v++, w, 0, grey, r, t);
    PutVertex(v++, w, h, grey, r, b);
    return v;
}

}  // namespace

// ---- Pass materials ------------------------------------------------------------------------------

void SGaussBlurMaterial::SetTaps(uint32_t count, const float* offsets, const float* weights)
{
    // The clamp keeps the copy inside the fixed arrays; taps beyond MAX_TAPS are dropped, and the
    // remaining weights are not rescaled.
    m_nTaps = std::min<uint32_t>(count, MAX_TAPS);
    for (uint32_t i = 0; i < m_nTaps; ++i) {
        m_afOffsets[i] = offsets[i];
        m_afWeights[i] = weights[i];
    }
}

SDepthOfFieldMaterial::SDepthOfFieldMaterial()
{
    static const float taps[TAPS][2] = {
        {-0.326212f, -0.40581f}, {-0.840144f, -0.07358f}, {-0.695914f, 0.457137f}, {-0.203345f, 0.620716f},
        {0.96234f, -0.194983f},  {0.473434f, -0.480026f}, {0.519456f, 0.767022f},  {0.185461f, -0.893124f},
        {0.507431f, 0.064425f},  {0.89642f, 0.412458f},   {-0.32194f, -0.932615f}, {-0.791559f, -0.59771f},
    };
    // The array has no initializer in the class, so all four floats of each tap are written here.
    // The x, y pairs lie inside the unit circle.
    for (int i = 0; i < TAPS; ++i) {
        m_afTaps[i][0] = taps[i][0];
        m_afTaps[i][1] = taps[i][1];
        m_afTaps[i][2] = 0.0f;
        m_afTaps[i][3] = 0.0f;
    }
}

// ---- Streams -------------------------------------------------------------------------------------

SPostRenderVertexStream::SPostRenderVertexStream() : m_nCacheID(SNewCacheID(CACHE_KIND_VERTEX)) {}

bool SPostRenderVertexStream::GetData(void* dst) const
{
    const float w = m_fWidth, h = m_fHeight;
    // SScreenProjection puts y = 0 at the top of clip space, so the top vertices carry v = 1 and
    // the bottom ones v = 0. The destination needs GetDataSize() bytes, six vertices of 20 bytes.
    const Vertex v[6] = {{0, 0, 0.5f, 0, 1}, {w, 0, 0.5f, 1, 1}, {0, h, 0.5f, 0, 0},
                         {0, h, 0.5f, 0, 0}, {w, 0, 0.5f, 1, 1}, {w, h, 0.5f, 1, 0}};
    std::memcpy(dst, v, sizeof(v));
    return true;
}

int SPostRenderVertexStream::GetComponents(SVertexComponent* out) const
{
    out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION);
    out[1] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD);
    return 2;
}

void SPostRenderVertexStream::Resize(float width, float height)
{
    // An unchanged size leaves the revision alone, so calling this before every pass does not mark
    // the quad as changed.
    if (width == m_fWidth && height == m_fHeight) return;
    m_fWidth = width;
    m_fHeight = height;
    ++m_nRevision;
}

SMotionBlurVertexStream::SMotionBlurVertexStream() : m_nCacheID(SNewCacheID(CACHE_KIND_VERTEX)) {}

// A zoomed copy is one quad of six vertices; a ring is eight quads, hence 48. The defaults give 30
// vertices in zoom mode and 48 in box mode.
uint32_t SMotionBlurVertexStream::GetCount() const { return m_nMode == MODE_ZOOM ? m_nCopies * 6 : m_nRings * 48; }

bool SMotionBlurVertexStream::GetData(void* dst) const
{
    if (GetCount() == 0) return false;
    Vertex* v = static_cast<Vertex*>(dst);
    const float w = m_fWidth, h = m_fHeight;
    if (m_nMode == MODE_ZOOM) {
        // The grey is shared out so that the copies total at most 255: five copies get 51 each.
        // The whole-number division rounds down, so seven copies get 36 and total 252.
        const uint8_t grey = m_nCopies == 0 ? 255 : static_cast<uint8_t>(255 / m_nCopies);
        const float aspect = h != 0.0f ? w / h : 0.0f;
        for (uint32_t k = 1; k <= m_nCopies; ++k) {
            // Each copy shows a smaller centred part of the image stretched over the full area,
            // which magnifies it. With an 800 x 400 area the aspect is 2, so copy 1 spans u 0.02
            // to 0.98 and v 0.01 to 0.99.
            const float du = 0.01f * static_cast<float>(k) * aspect, dv = 0.01f * static_cast<float>(k);
            v = PutQuad(v, w, h, grey, du, dv, 1.0f - du, 1.0f - dv);
        }
        return true;
    }
    // Each further ring shifts its eight copies one step further out.
    const float du = w != 0.0f ? 1.6f / w : 0.0f, dv = h != 0.0f ? 1.6f / h : 0.0f;
    static const int shifts[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (uint32_t ring = 1; ring <= m_nRings; ++ring)
        for (const auto& s : shifts) {
            // One step is 1.6 texels: at width 800 du is 0.002, so ring 1 shifts by 0.002 and ring
            // 2 by 0.004. Shifted coordinates run slightly outside 0 to 1, so the border depends
            // on the texture addressing. The eight greys of 28 in one ring total 224.
            const float su = static_cast<float>(s[0]) * du * static_cast<float>(ring);
            const float sv = static_cast<float>(s[1]) * dv * static_cast<float>(ring);
            v = PutQuad(v, w, h, 28, su, sv, 1.0f + su, 1.0f + sv);
        }
    return true;
}

int SMotionBlurVertexStream::GetComponents(SVertexComponent* out) const
{
    out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION);
    out[1] = SVertexComponent(VCT_UBYTE4N, VU_COLOR);
    out[2] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD);
    return 3;
}

void SPostEffectDistortBatch::Clear()
{
    // The entries keep their old contents and nEnabled its setting; readers stop at nCount, so
    // stale emitter pointers are not reached.
    nCount = 0;
    nVertexBytes = 0;
    nVertices = 0;
    nIndices = 0;
}

SPostEffectDistortVertexStream::SPostEffectDistortVertexStream() : m_nCacheID(SNewCacheID(CACHE_KIND_VERTEX)) {}

bool SPostEffectDistortVertexStream::AddEmitter(SPostEffectDistortBatch* batch, IDistortEmitter* emitter,
                                                bool qualityAllows)
{
    // Every refusal comes before the totals are touched, so they describe just the accepted
    // emitters.
    if (!batch || !emitter || !emitter->HasDistortMaterial() || !batch->nEnabled || !qualityAllows) return false;
    if (batch->nCount >= SPostEffectDistortBatch::MAX_ENTRIES) return false;
    const uint32_t vertices = emitter->GetDistortVertexCount();
    // The totals are a snapshot of the emitter's counts at this moment and later size both
    // buffers. Emitters of 40 and 20 vertices give 60 vertices and 1440 bytes. The emitter itself
    // is kept by pointer and must live until the streams have been filled.
    batch->nVertices += vertices;
    batch->nVertexBytes += 24 * vertices;
    batch->nIndices += emitter->GetDistortIndexCount();
    SPostEffectDistortBatch::Entry& e = batch->Entries[batch->nCount++];
    e = SPostEffectDistortBatch::Entry{};
    e.pEmitter = emitter;
    return true;
}

void SPostEffectDistortVertexStream::TakeTotals(SPostEffectDistortBatch* batch)
{
    // Only the sums are copied; the entries are still read through this pointer in GetData, so the
    // batch must stay alive and uncleared until then. A null batch empties the stream. The
    // revision is not raised here; that is left to IncRevision.
    m_pBatch = batch;
    m_nDataSize = batch ? batch->nVertexBytes : 0;
    m_nCount = batch ? batch->nVertices : 0;
}

bool SPostEffectDistortVertexStream::GetData(void* dst) const
{
    if (!m_pBatch || m_nDataSize == 0) return false;
    uint8_t* out = static_cast<uint8_t*>(dst);
    uint32_t written = 0;
    for (uint16_t i = 0; i < m_pBatch->nCount; ++i) {
        IDistortEmitter* e = m_pBatch->Entries[i].pEmitter;
        // An emitter that grew since it was batched must not write past the totals.
        if (written + 24 * e->GetDistortVertexCount() > m_nDataSize) break;
        // The next emitter starts where this one reports it ended. The index stream's base
        // vertices match this layout only if each emitter writes exactly 24 bytes for every vertex
        // it counts.
        written += e->WriteDistortVertices(out + written);
    }
    return true;
}

int SPostEffectDistortVertexStream::GetComponents(SVertexComponent* out) const
{
    out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION);
    out[1] = SVertexComponent(VCT_UBYTE4N, VU_COLOR);
    out[2] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD);
    return 3;
}

SPostEffectDistortIndexStream::SPostEffectDistortIndexStream() : m_nCacheID(SNewCacheID(CACHE_KIND_INDEX)) {}

void SPostEffectDistortIndexStream::TakeTotals(SPostEffectDistortBatch* batch)
{
    m_pBatch = batch;
    m_nCount = batch ? batch->nIndices : 0;
}

bool SPostEffectDistortIndexStream::GetData(void* dst) const
{
    if (!m_pBatch || m_nCount == 0) return false;
    uint8_t* out = static_cast<uint8_t*>(dst);
    uint32_t bytes = 0, base = 0;
    for (uint16_t i = 0; i < m_pBatch->nCount; ++i) {
        SPostEffectDistortBatch::Entry& e = m_pBatch->Entries[i];
        IDistortEmitter* emitter = e.pEmitter;
        const uint32_t indices = emitter->GetDistortIndexCount();
        // Indices are 16-bit, so the buffer holds 2 * m_nCount bytes. An emitter that no longer
        // fits ends the loop, and its entry and those after it are not filled in.
        if (bytes + 2 * indices > 2 * m_nCount) break;
        e.nTriangles = 0;
        // The entry's draw range is set here and not in AddEmitter, so it is valid only after this
        // stream has been filled. With emitters of 4 vertices and 6 indices, then 8 and 12, the
        // second entry gets first index 6, base vertex 4 and 4 triangles.
        e.nFirstIndex = bytes / 2;
        e.nVertices = 0;
        e.nBaseVertex = base;
        // The base must be handed over before the indices are written, because the emitter adds it
        // to them.
        emitter->SetDistortBaseVertex(base);
        bytes += emitter->WriteDistortIndices(out + bytes);
        const uint32_t vertices = emitter->GetDistortVertexCount();
        base += vertices;
        e.nVertices += vertices;
        e.nTriangles += indices / 3;
    }
    return true;
}

// ---- Passes --------------------------------------------------------------------------------------

void SReleaseDeviceResource(uint64_t cacheID)
{
    if (SGraphic* graphic = SGraphic::Instance()) {
        if (IAdapter* adapter = graphic->GetAdapter()) adapter->ReleaseResource(cacheID);
    }
}

int32_t SGetDeviceCapability(int index, int32_t fallback)
{
    if (SGraphic* graphic = SGraphic::Instance()) {
        if (IAdapter* adapter = graphic->GetAdapter()) {
            // The index is not checked against the table, so callers must pass a valid word; the
            // fallback covers just a missing facade, adapter or table.
            if (const int32_t* words = adapter->GetCapability()) return words[index];
        }
    }
    return fallback;
}

SMatrix4 SScreenProjection(float width, float height)
{
    // The last four matrix values move the origin to the top left corner. For 800 x 600, x = 800
    // becomes 800 * 0.0025 - 1 = 1 and y = 600 becomes -2 + 1 = -1. Depth passes through
    // unchanged, and a zero size gives scale 0 instead of a division by zero.
    const float sx = width != 0.0f ? 2.0f / width : 0.0f, sy = height != 0.0f ? -2.0f / height : 0.0f;
    return SMatrix4(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1);
}

bool SRunScreenPass(IRenderInterface* render, SRenderTargetTexture* target, SPostRenderVertexStream* quad,
                    SMaterial* material)
{
    // A failed push returns without a pop; from here on every path reaches PopState, which keeps
    // the state stack balanced.
    if (!render->PushState()) return false;
    bool ok = render->SetRenderTarget(target);
    if (ok) {
        render->Clear(true, 0, false, 1.0f, false, 0);
        render->SetTransform(0, SMatrix4());
        render->SetTransform(1, SMatrix4());
        render->SetTransform(2, SScreenProjection(quad->GetWidth(), quad->GetHeight()));
        render->SetIndexStream(nullptr);
        render->SetLightingState(0, 0, 0, 0, nullptr, 0);
        // The chain stops at the first failure, so nothing is drawn with a stale stream or
        // material. A failed draw also makes the result false, and callers then skip their swap.
        ok = render->SetVertexStream(4, quad) && render->SetMaterial(material) && render->DrawPrimitive(3, 0, 2, 0);
    }
    render->PopState();
    return ok;
}

// ---- SBloomMaterial ------------------------------------------------------------------------------

SBloomMaterial::SBloomMaterial()
{
    // The two indices must differ, or a pass would sample the target it draws into. A full run
    // swaps three times, so the roles end up reversed: starting with write B, the passes fill B,
    // A, B and the next frame starts with A. Use the read index to find the result, not a fixed
    // target.
    m_Targets.nWrite = 1;
    m_Targets.nRead = 0;
}

SBloomMaterial::~SBloomMaterial()
{
    SReleaseDeviceResource(m_Targets.A.GetCacheID());
    SReleaseDeviceResource(m_Targets.B.GetCacheID());
}

void SBloomMaterial::Setup(uint32_t screenWidth, uint32_t screenHeight)
{
    const SPixelFormat format = static_cast<SPixelFormat>(SGetDeviceCapability(CAP_TARGET_FORMAT, 1));
    for (SRenderTargetTexture* t : {&m_Targets.A, &m_Targets.B}) {
        // Odd sizes round down: a width of 1367 gives 683. The revision is raised last, once the
        // new size and format are in place.
        t->m_nWidth = screenWidth / 2;
        t->m_nHeight = screenHeight / 2;
        t->m_nPixelFormat = format;
        t->m_nBlendMode = 0;
        t->m_nDepthFunc = DEPTH_ALWAYS;
        t->IncCacheRevision();
    }
    m_nBlendMode = 3;
    m_nDepthWrite = 0;
    m_nDepthFunc = DEPTH_ALWAYS;
}

void SBloomMaterial::SetMapBloom(bool mapLoaded, float threshold, float spread, float alternativeSpread)
{
    m_bMapLoaded = mapLoaded;
    m_fMapThreshold = threshold;
    m_fMapSpread = spread;
    m_fMapAltSpread = alternativeSpread;
}

void SBloomMaterial::RenderToTexture(IRenderInterface* render)
{
    float threshold = 0.6f, spread = 0.0f;
    if (m_bMapLoaded) {
        threshold = m_fMapThreshold;
        spread = m_fMapSpread;
    }
    // Width comes from one target and height from the other, which relies on both having the same
    // size, as Setup gives them.
    const float w = static_cast<float>(m_Targets.A.m_nWidth), h = static_cast<float>(m_Targets.B.m_nHeight);
    m_Quad.Resize(w, h);

    SBloomPreMaterial bright;
    SMaterial* brightMaterial = &bright;
    // Normally the bright pass filters the scene by the threshold. With a direct source the scene
    // material is drawn as it is, so the threshold is recorded but not applied, and a loaded map
    // supplies its alternative spread.
    if (m_nDirectSource == 0) {
        bright.m_pSource = m_pSceneSource;
        bright.m_fThreshold = threshold;
    } else {
        brightMaterial = m_pSceneSource;
        if (m_bMapLoaded) spread = m_fMapAltSpread;
    }
    m_fLastThreshold = threshold;
    m_fLastSpread = spread;
    // A failure here leaves the roles unswapped, so the read target still holds the previous
    // image.
    if (!brightMaterial || !SRunScreenPass(render, m_Targets.Write(), &m_Quad, brightMaterial)) return;
    m_Targets.Swap();

    // These are the values of the normal density at 0, 1 and 2 standard deviations. They sum to
    // about 0.991, so each blur pass darkens the image slightly.
    static const float weights[5] = {0.05399f, 0.241971f, 0.398942f, 0.241971f, 0.05399f};
    for (uint32_t direction = 0; direction < 2; ++direction) {
        const float size = direction == 0 ? w : h;
        // The spread is the tap distance in texels: spread 2 at width 512 gives d = 0.0039 and
        // outer taps at 0.0078. With spread 0 all five taps fall on the same point.
        const float d = size != 0.0f ? spread / size : 0.0f;
        const float offsets[5] = {-2 * d, -d, 0, d, 2 * d};
        SGaussBlurMaterial blur;
        // The source is fetched inside the loop because the roles have just swapped: the first
        // round reads the bright image, the second the result of the first. If a round fails, the
        // read target stays the last finished pass.
        blur.m_pSource = m_Targets.Read();
        blur.SetTaps(5, offsets, weights);
        blur.m_nDirection = direction;
        blur.m_nDepthWrite = 0;
        blur.m_nDepthFunc = DEPTH_ALWAYS;
        if (!SRunScreenPass(render, m_Targets.Write(), &m_Quad, &blur)) return;
        m_Targets.Swap();
    }
}

// ---- SFuzzyTargetTexture -------------------------------------------------------------------------

SFuzzyTargetTexture::SFuzzyTargetTexture()
{
    m_Targets.A.m_nOption = 1;
    m_Targets.B.m_nOption = 1;
    m_Targets.nWrite = 0;
    m_Targets.nRead = 1;
}

SFuzzyTargetTexture::~SFuzzyTargetTexture()
{
    SReleaseDeviceResource(m_Targets.A.GetCacheID());
    SReleaseDeviceResource(m_Targets.B.GetCacheID());
}

void SFuzzyTargetTexture::RenderToTexture(IRenderInterface* render)
{
    const float w = static_cast<float>(m_Targets.A.m_nWidth), h = static_cast<float>(m_Targets.A.m_nHeight);
    m_Stream.m_fWidth = w;
    m_Stream.m_fHeight = h;
    // The mode decides both the vertex count and the layout, so it must be set before the stream
    // is bound. The raised revision marks the vertices as changed on every call.
    m_Stream.m_nMode = SMotionBlurVertexStream::MODE_ZOOM;
    m_Stream.IncRevision();
    m_Stream.m_nDynamic = 1;
    if (!render->PushState()) return;
    bool ok = render->SetRenderTarget(m_Targets.Write());
    if (ok) {
        render->SetViewport(0, 0, static_cast<int32_t>(m_Targets.A.m_nWidth), static_cast<int32_t>(m_Targets.A.m_nHeight));
        render->Clear(true, 0, false, 1.0f, false, 0);
        render->SetTransform(0, SMatrix4());
        render->SetTransform(1, SMatrix4());
        render->SetTransform(2, SScreenProjection(w, h));
        render->SetIndexStream(nullptr);
        render->SetLightingState(0, 0, 1, 0, nullptr, 0);
        // This must agree with GetCount() / 3: two triangles per zoomed copy, so 10 for the
        // default five, or 16 per ring of eight quads.
        const int32_t triangles = static_cast<int32_t>(m_Stream.m_nMode == SMotionBlurVertexStream::MODE_ZOOM
                                                           ? m_Stream.m_nCopies * 2
                                                           : m_Stream.m_nRings * 16);
        // The previous result is itself the material, drawn into the other target; this feedback
        // lets the blur build up from frame to frame.
        ok = render->SetVertexStream(1, &m_Stream) && render->SetMaterial(m_Targets.Read()) &&
             render->DrawPrimitive(3, 0, triangles, 0);
    }
    render->PopState();
    // Without the swap the last good image stays readable and is the source again next time.
    if (!ok) {
        m_Stream.m_nMode = SMotionBlurVertexStream::MODE_BOX;
        return;
    }
    m_Targets.Swap();
    m_Stream.m_nMode = SMotionBlurVertexStream::MODE_BOX;
}
