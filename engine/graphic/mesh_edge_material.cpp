// The mesh outline: silhouettes of the marked characters, blurred twice and added over the frame.
#include "engine/graphic/mesh_edge_material.h"

#include <cstring>

#include "engine/core/frustum.h"
#include "engine/core/scene_node.h"
#include "engine/core/scene_services.h"
#include "engine/graphic/irender_interface.h"

// Draws the outline of marked scene nodes by rendering their silhouettes into one of two targets,
// blurring back and forth between the pair, and adding a screen quad over the frame. SetViewport
// must come first, because Push ignores ids until then; Composite draws the quad with the outline
// itself as material and empties the list. RenderToTexture depends on the viewport and owner that
// Composite fills in.
ZNV_IMPLEMENT_CLASS(SExchangeFilter)
ZNV_IMPLEMENT_CLASS(SMeshEdgeMateiral)

namespace {

// Capability words of the device: the small render-target edge and the target format.
constexpr int CAP_SMALL_TARGET = 26;

}  // namespace

// ---- SExchangeFilter -----------------------------------------------------------------------------

SExchangeFilter::SExchangeFilter()
{
    // The two indices must differ, since a blur pass reads one target while it writes the other.
    m_Targets.nWrite = 0;
    m_Targets.nRead = 1;
}

// ---- SMeshEdgeMateiral ---------------------------------------------------------------------------

SMeshEdgeMateiral::SMeshEdgeMateiral()
{
    const uint32_t size = static_cast<uint32_t>(SGetDeviceCapability(CAP_SMALL_TARGET, 256));
    const SPixelFormat format = static_cast<SPixelFormat>(SGetDeviceCapability(CAP_TARGET_FORMAT, 1));
    // Both targets get the same size and format, so they can trade roles between passes.
    for (SRenderTargetTexture* t : {&m_Targets.A, &m_Targets.B}) {
        t->m_nWidth = size;
        t->m_nHeight = size;
        t->m_nPixelFormat = format;
    }
}

SMeshEdgeMateiral::~SMeshEdgeMateiral()
{
    SReleaseDeviceResource(m_Targets.A.GetCacheID());
    SReleaseDeviceResource(m_Targets.B.GetCacheID());
}

void SMeshEdgeMateiral::RenderToTexture(IRenderInterface* render)
{
    // Both pointers are set by Composite just before it binds the material; without them there is
    // neither a camera nor an id list.
    if (!m_pViewport || !m_pOwner) return;
    if (!render->PushState()) return;
    if (!render->SetRenderTarget(m_Targets.Write())) {
        render->PopState();
        return;
    }
    render->Clear(true, 0, false, 1.0f, false, 0);
    SCamera& camera = m_pViewport->m_Camera;
    render->SetTransform(0, SMatrix4());
    render->SetTransform(1, camera.GetViewMatrix());
    render->SetTransform(2, camera.GetProjectionMatrix());
    ISceneServices* services = SGetSceneServices();
    const int32_t* ids = m_pOwner->GetIDs();
    for (uint32_t i = 0; services && i < m_pOwner->GetCount(); ++i) {
        // Nodes are held by id and looked up at draw time, so one that has gone since Push is
        // simply skipped.
        SSceneNode* node = services->FindSceneNode(ids[i]);
        if (node && node->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance))) node->RenderOutline(render, &camera);
    }
    render->PopState();

    m_Quad.Resize(static_cast<float>(m_Targets.A.m_nWidth), static_cast<float>(m_Targets.B.m_nHeight));
    // Two separable passes of a 9-tap Gaussian; the weights add up to more than 1, so the halo
    // comes out brighter than the silhouette colour.
    static const float weights[9] = {0.06f, 0.1f, 0.13991f, 0.241971f, 0.398942f, 0.241971f, 0.13991f, 0.1f, 0.06f};
    // Targets trade roles before each pass: silhouettes in 0 are blurred into 1, then 1 into 0.
    // The weights sum to about 1.48, so two passes scale an even area by about 2.2.
    for (uint32_t direction = 0; direction < 2; ++direction) {
        m_Targets.Swap();
        const float size = direction == 0 ? m_Quad.GetWidth() : m_Quad.GetHeight();
        // Taps lie two texels apart. At a size of 256 the step is 0.0078125 and the offsets run
        // from -0.03125 to 0.03125, eight texels to either side.
        const float step = size != 0.0f ? 2.0f / size : 0.0f;
        float offsets[9];
        for (int k = -4; k <= 4; ++k) offsets[k + 4] = static_cast<float>(k) * step;
        SGaussBlurMaterial blur;
        blur.m_pSource = m_Targets.Read();
        blur.SetTaps(9, offsets, weights);
        blur.m_nDirection = direction;
        if (!SRunScreenPass(render, m_Targets.Write(), &m_Quad, &blur)) return;
    }
    // After the second pass the result sits in the write target; this last swap makes it the one
    // Read returns.
    m_Targets.Swap();
}

// ---- SEdgeScreenVertexStream ---------------------------------------------------------------------

SEdgeScreenVertexStream::SEdgeScreenVertexStream() : m_nCacheID(SNewCacheID(CACHE_KIND_VERTEX)) {}

bool SEdgeScreenVertexStream::GetData(void* dst) const
{
    const float w = m_fWidth, h = m_fHeight, z = m_fDepth;
    // Two triangles in pixels from the top left. The v coordinate is 1 at the top edge and 0 at
    // the bottom, so the image is flipped against the y axis.
    const Vertex v[6] = {{0, 0, z, 0, 1}, {w, 0, z, 1, 1}, {0, h, z, 0, 0},
                         {0, h, z, 0, 0}, {w, 0, z, 1, 1}, {w, h, z, 1, 0}};
    std::memcpy(dst, v, sizeof(v));
    return true;
}

int SEdgeScreenVertexStream::GetComponents(SVertexComponent* out) const
{
    out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION);
    out[1] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD);
    return 2;
}

void SEdgeScreenVertexStream::Set(float width, float height, float depth)
{
    // The revision moves only on a real change, so calling this each frame with the same size
    // leaves it alone.
    if (width == m_fWidth && height == m_fHeight && depth == m_fDepth) return;
    m_fWidth = width;
    m_fHeight = height;
    m_fDepth = depth;
    ++m_nRevision;
}

// ---- SMeshEdgeOutline ----------------------------------------------------------------------------

SMeshEdgeOutline::SMeshEdgeOutline()
{
    m_anTargetSize[0] = m_Targets.A.m_nWidth;
    m_anTargetSize[1] = m_Targets.A.m_nHeight;
}

void SMeshEdgeOutline::Push(int32_t nodeID)
{
    if (!m_nReady) return;
    // The count, not the vector's size, marks the valid ids. Slots stay allocated when the count
    // returns to 0, and the vector grows only once they are full.
    if (m_nCount == m_IDs.size()) m_IDs.resize(m_IDs.size() + GROW_STEP);
    m_IDs[m_nCount++] = nodeID;
}

void SMeshEdgeOutline::SetViewport(SViewport* viewport)
{
    // Ids pushed earlier are forgotten. A null viewport keeps the previous size but still makes
    // the outline ready.
    m_nCount = 0;
    SReleaseDeviceResource(m_Targets.A.GetCacheID());
    SReleaseDeviceResource(m_Targets.B.GetCacheID());
    if (viewport) {
        m_nViewportWidth = viewport->m_nWidth;
        m_nViewportHeight = viewport->m_nHeight;
    }
    m_nReady = 1;
}

bool SMeshEdgeOutline::Composite(IRenderInterface* render, SViewport* viewport)
{
    if (!m_nEnabled || !m_nReady) {
        // Push does not look at the enabled flag, so the ids are dropped here; otherwise they
        // would pile up while the outline is off.
        m_nCount = 0;
        return false;
    }
    if (m_nCount == 0 || !viewport) return false;
    // One screen quad for the process, as for every outline object.
    static SEdgeScreenVertexStream* s_pQuad = new SEdgeScreenVertexStream;
    bool drawn = false;
    if (render->PushState()) {
        const float w = static_cast<float>(viewport->m_nWidth), h = static_cast<float>(viewport->m_nHeight);
        render->SetTransform(0, SMatrix4());
        render->SetTransform(1, SMatrix4());
        render->SetTransform(2, SScreenProjection(w, h));
        s_pQuad->Set(w, h, 0.5f);
        render->SetIndexStream(nullptr);
        // No depth write and a test that passes everywhere lay the halo over the whole frame.
        // Blend mode 3 is ONE/ONE, so black texels add nothing.
        m_nDepthWrite = 0;
        m_nDepthFunc = DEPTH_ALWAYS;
        m_nBlendMode = 3;
        m_pViewport = viewport;
        m_pOwner = this;
        drawn = render->SetVertexStream(4, s_pQuad) && render->SetMaterial(this) && render->DrawPrimitive(3, 0, 2, 0);
        render->PopState();
    }
    // Cleared after the draw, and also when PushState or a draw step failed, so the next frame
    // starts with an empty list.
    m_nCount = 0;
    return drawn;
}
