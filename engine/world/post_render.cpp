// SRenderPostProcessor: the scene target, the composition chain and the timed screen blur.
#include "engine/world/post_render.h"

#include "engine/core/frustum.h"
#include "engine/core/graphic_log.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/irender_interface.h"
#include "engine/world/engine_capability_table.h"
#include "engine/world/map.h"

namespace {

// Position, packed colour, texture coordinate.
constexpr int32_t DISTORT_VERTEX_KIND = 17;

// Every clear of the chain: colour (0, 0, 0, 0), depth 1, stencil 0.
void ClearAll(IRenderInterface* ri) { ri->Clear(true, 0, true, 1.0f, true, 0); }

// The display size and the render size (half of it in each direction while saving power).
void FrameSizes(uint32_t* dw, uint32_t* dh, uint32_t* rw, uint32_t* rh)
{
    *dw = *dh = 0;
    // Without a graphic instance both sizes stay 0. Render then sees a mismatch, releases the
    // targets, and CreateTargets refuses the zero size, so nothing is composed.
    if (SGraphic* graphic = SGraphic::Instance()) graphic->GetViewportSize(dw, dh);
    // Integer division drops the odd pixel: a display 801 wide gives a render width of 400.
    const bool half = SGetEngineCapabilityTable().m_SavePowerRender != 0;
    *rw = half ? *dw / 2 : *dw;
    *rh = half ? *dh / 2 : *dh;
}

}  // namespace

SRenderPostProcessor::SRenderPostProcessor() = default;

// The targets' device resources are held under their cache ids, so they are given back while the
// targets still exist.
SRenderPostProcessor::~SRenderPostProcessor() { ReleaseTargets(); }

SMatrix4 SRenderPostProcessor::ScreenMatrix(float width, float height)
{
    // The translation acts first and moves the centre of the area to the origin; the scale then
    // maps it to -1..1 and turns y upwards. For 800 x 600, pixel (800, 0) becomes (400, -300) and
    // then (1, 1).
    SMatrix4 translate;
    translate.MakeTranslation(SVector3(-width * 0.5f, -height * 0.5f, 0.0f));
    SMatrix4 scale;
    // A zero width or height gives a scale of 0 instead of a division by zero.
    scale.MakeScale(SVector3(width != 0.0f ? 2.0f / width : 0.0f, height != 0.0f ? -2.0f / height : 0.0f, -1.0f));
    return translate * scale;
}

bool SRenderPostProcessor::IsActive() const
{
    const SEngineCapabilityTable& table = SGetEngineCapabilityTable();
    // Power saving counts on its own, whatever the quality level says, because the half-size scene
    // has to be drawn into a target before it can be stretched over the display.
    return m_TargetsCreated == 1 && (table.m_SavePowerRender || table.Current().m_UsePostRender);
}

uint32_t SRenderPostProcessor::CreateTargets(uint32_t width, uint32_t height)
{
    const SEngineCapabilityTable& table = SGetEngineCapabilityTable();
    if (!table.m_SavePowerRender && !table.Current().m_UsePostRender) return 0;
    // Existing targets are never resized in place: a caller that wants another size must call
    // ReleaseTargets first, as Render does, or it gets 0 and the old targets stay.
    if (m_TargetsCreated == 1 || width == 0 || height == 0) {
        SGraphicLogLine() << "Warning: PostRenderCreate Failed! Texture Size Does Not Surpport!!";
        return 0;
    }
    const SPixelFormat format = static_cast<SPixelFormat>(SGetDeviceCapability(CAP_TARGET_FORMAT, 1));
    for (SRenderTargetTexture& t : m_Targets) {
        t.m_nWidth = width;
        t.m_nHeight = height;
        t.m_nPixelFormat = format;
        t.m_nOption = 0;
        // The scene draws into these: without a depth buffer the sky, drawn after the ground,
        // would cover it.
        t.m_nHasDepth = 1;
        t.IncCacheRevision();
    }
    m_Bloom.Setup(width, height);
    // The quads get their real sizes in Render on each composed frame, so they start empty here.
    m_RenderQuad.Resize(0.0f, 0.0f);
    m_ScreenQuad.Resize(0.0f, 0.0f);
    m_TargetsCreated = 1;
    m_Distort.nEnabled = 1;
    return 1;
}

void SRenderPostProcessor::ReleaseTargets()
{
    // Only the device resources go. The target objects are members and keep their last width and
    // height, so m_TargetsCreated, not the size, tells whether they can be used.
    for (SRenderTargetTexture& t : m_Targets) SReleaseDeviceResource(t.GetCacheID());
    m_TargetsCreated = 0;
    m_Distort.nEnabled = 0;
}

// The two indices start as 0 and 1 and change only by this exchange, so they always name different
// targets. A pass can therefore sample the read target while it draws into the write target.
void SRenderPostProcessor::SwapIndices()
{
    const uint32_t w = m_WriteIndex;
    m_WriteIndex = m_ReadIndex;
    m_ReadIndex = w;
}

void SRenderPostProcessor::ClearDistortion()
{
    // The streams take their totals from the batch in DrawDistortion, so they are reset together
    // with it and do not go on describing entries that are gone.
    m_Distort.Clear();
    m_DistortVertices.TakeTotals(nullptr);
    m_DistortIndices.TakeTotals(nullptr);
}

uint32_t SRenderPostProcessor::BeginScene(IRenderInterface* ri)
{
    // Cleared first, so that each early return below leaves EndScene and Render with nothing to
    // pop or compose.
    m_bSceneInTarget = false;
    // This clears the framebuffer bound on entry, before any target is set. It is needed on the
    // inactive path, where the scene is drawn straight into it, and the first copy pass in Render
    // relies on it too.
    ClearAll(ri);
    if (!IsActive() || !ri->PushState()) return 0;
    if (!ri->SetRenderTarget(&m_Targets[m_WriteIndex])) {
        // The state level just pushed has to be closed here, because EndScene pops only when
        // m_bSceneInTarget is set.
        ri->PopState();
        return 0;
    }
    ClearAll(ri);
    // From here the pushed level stays open while the scene is drawn; EndScene must follow to
    // close it.
    m_bSceneInTarget = true;
    return 1;
}

void SRenderPostProcessor::EndScene(IRenderInterface* ri, SViewport*)
{
    // The facade has drawn the in-world overlay items into the bound target already.
    if (!m_bSceneInTarget) return;
    // The pop brings back the render target bound before BeginScene. The swap then makes the
    // finished scene the read target: with write 0 and read 1, the scene went into 0, and
    // afterwards read is 0 and write is 1.
    ri->PopState();
    SwapIndices();
}

bool SRenderPostProcessor::SetQuad(IRenderInterface* ri, SPostRenderVertexStream* quad, const SMatrix4& matrix)
{
    ri->SetTransform(0, SMatrix4());
    ri->SetTransform(1, SMatrix4());
    ri->SetTransform(2, matrix);
    ri->SetIndexStream(nullptr);
    ri->SetLightingState(0, 0, 0, 0, nullptr, 0);
    return ri->SetVertexStream(4, quad);
}

void SRenderPostProcessor::Render(IRenderInterface* ri, SViewport* viewport)
{
    // Without this frame's scene in a target there is nothing to compose.
    if (IsActive() && m_bSceneInTarget) {
        uint32_t dw, dh, rw, rh;
        FrameSizes(&dw, &dh, &rw, &rh);
        // Both targets are given the same size in CreateTargets, so checking the first is enough.
        // A changed display size or a switch of power saving shows up here.
        if (rw != m_Targets[0].m_nWidth || rh != m_Targets[0].m_nHeight) {
            ReleaseTargets();
            CreateTargets(rw, rh);
        }
    }
    // Asked again because the resize above can leave no targets, for example when the new size is
    // 0.
    if (IsActive() && m_bSceneInTarget) {
        uint32_t dw, dh, rw, rh;
        FrameSizes(&dw, &dh, &rw, &rh);
        // A matrix belongs to the surface drawn on: the display one maps pixels of the screen, the
        // render one pixels of a target. With power saving on an 800 x 600 display the second is
        // made for 400 x 300.
        const SMatrix4 display = ScreenMatrix(float(dw), float(dh));
        const SMatrix4 render = ScreenMatrix(float(rw), float(rh));
        m_RenderQuad.Resize(float(rw), float(rh));
        m_ScreenQuad.Resize(float(dw), float(dh));
        const SEngineCapability& level = SGetEngineCapabilityTable().Current();
        if (level.m_UsePostBloom || level.m_UseDOF) {
            const bool blur = level.m_UsePostMotionBlur && (m_FuzzyMode == 1 || m_ContinuousBlur);
            const bool noise = level.m_UsePostNoiseEffect && m_Distort.nCount > 0;
            // Grey, blur and distortion are applied only by DrawCopy, while bloom and depth of
            // field sample the read target. When one of them is wanted, the scene is first copied
            // through it into the other target; otherwise that pass is saved.
            if (m_Gray || blur || noise) {
                // The copy pass's clear of the bound framebuffer (the screen) is not repeated here:
                // BeginScene cleared the screen to the same colour and the scene has gone into the
                // target since, so the screen holds that colour still (a full-screen clear costs a
                // software renderer about a millisecond).
                if (ri->PushState()) {
                    if (ri->SetRenderTarget(&m_Targets[m_WriteIndex])) DrawCopy(ri, viewport, &m_RenderQuad, render);
                    ri->PopState();
                }
                // The copy becomes the source of the passes below.
                SwapIndices();
            }
            if (level.m_UseDOF) {
                // With both effects on, bloom is composed into a target first and the swap hands
                // that image to depth of field, which draws last, on the screen.
                if (level.m_UsePostBloom && ri->PushState()) {
                    ri->SetFog(0, 0.0f, 0.0f, 0);
                    if (ri->SetRenderTarget(&m_Targets[m_WriteIndex])) {
                        ri->Clear(true, 0, false, 1.0f, false, 0);
                        DrawBloom(ri, &m_ScreenQuad, render);
                    }
                    ri->PopState();
                    SwapIndices();
                }
                if (ri->PushState()) {
                    DrawDepthOfField(ri, viewport, &m_RenderQuad, display);
                    ri->PopState();
                }
            } else if (ri->PushState()) {
                DrawBloom(ri, &m_ScreenQuad, display);
                ri->PopState();
            }
        } else if (ri->PushState()) {
            ri->SetFog(0, 0.0f, 0.0f, 0);
            // With neither bloom nor depth of field, one copy goes straight to the screen and
            // carries grey, blur and distortion with it.
            DrawCopy(ri, viewport, &m_ScreenQuad, display);
            ri->PopState();
        }
    }
    // Each scene is composed once; another needs a new BeginScene. The distortion batch is emptied
    // even when nothing was composed, so entries do not pile up over inactive frames.
    m_bSceneInTarget = false;
    ClearDistortion();
}

void SRenderPostProcessor::DrawCopy(IRenderInterface* ri, SViewport* viewport, SPostRenderVertexStream* quad,
                                    const SMatrix4& matrix)
{
    ri->SetZFunction(1, 7);
    // Grey stays on for the distortion as well, so the bent areas match the copied image. It is
    // switched off at the end on every path, or the later passes would inherit it.
    ri->EnableGray(int32_t(m_Gray));
    if (SetQuad(ri, quad, matrix)) {
        SRenderTargetTexture* scene = &m_Targets[m_ReadIndex];
        if (m_FuzzyMode == 1 || m_ContinuousBlur) {
            SMotionBlurMaterial blur;
            blur.m_pSource = scene;
            blur.m_nTaps = 10;
            // The blur speed follows the phase curve: half strength gives 0.5 * 0.006 = 0.003 in
            // both directions, and strength 0 gives no shift.
            blur.m_fSpeedU = blur.m_fSpeedV = m_FuzzyCurStrength * 0.006f;
            if (ri->SetMaterial(&blur)) {
                ri->DrawPrimitive(3, 0, 2, 0);
                if (!m_bBlurLogged) {
                    m_bBlurLogged = true;
                    SGraphicLogLine() << "PostRender Motion Blur Drawn";
                }
            }
        } else if (ri->SetMaterial(scene)) {
            ri->DrawPrimitive(3, 0, 2, 0);
        }
        // Drawn after the quad so that it lies over the copy. It samples the read target, not the
        // image just drawn.
        if (SGetEngineCapabilityTable().Current().m_UsePostNoiseEffect) DrawDistortion(ri, viewport, scene);
    }
    ri->EnableGray(0);
    ClearDistortion();
    ri->SetZFunction(0, 7);
}

void SRenderPostProcessor::DrawDistortion(IRenderInterface* ri, SViewport* viewport, SRenderTargetTexture* scene)
{
    // The emitters' geometry needs the scene camera, so without a viewport the batch is skipped.
    if (m_Distort.nCount == 0 || !viewport) return;
    // The batch changes every frame: both streams are uploaded again, and the index upload
    // tells each entry where its triangles are.
    m_DistortVertices.TakeTotals(&m_Distort);
    m_DistortIndices.TakeTotals(&m_Distort);
    m_DistortVertices.IncRevision();
    m_DistortIndices.IncRevision();
    // These replace the pixel-space transforms of SetQuad; each later pass calls SetQuad again and
    // so does not depend on them.
    ri->SetTransform(0, SMatrix4());
    ri->SetTransform(1, viewport->m_Camera.GetViewMatrix());
    ri->SetTransform(2, viewport->m_Camera.GetProjectionMatrix());
    if (!ri->SetVertexStream(DISTORT_VERTEX_KIND, &m_DistortVertices) || !ri->SetIndexStream(&m_DistortIndices))
        return;
    SDistortMaterial distort;
    distort.m_pScreen = scene;
    uint32_t drawn = 0;
    for (uint16_t i = 0; i < m_Distort.nCount; ++i) {
        const SPostEffectDistortBatch::Entry& e = m_Distort.Entries[i];
        distort.m_pParticle = e.pEmitter->GetDistortMaterial();
        // The triangle count is filled in by the index upload, so this test makes sense only after
        // SetIndexStream. An entry with no material or no triangles is passed over without ending
        // the loop.
        if (!distort.m_pParticle || e.nTriangles == 0) continue;
        if (ri->SetMaterial(&distort)) {
            // All entries share one index stream; nFirstIndex picks out the part that belongs to
            // this emitter.
            ri->DrawPrimitive(3, 0, static_cast<int32_t>(e.nTriangles), static_cast<int32_t>(e.nFirstIndex));
            ++drawn;
        }
    }
    if (drawn > 0 && !m_bDistortLogged) {
        m_bDistortLogged = true;
        SGraphicLogLine() << "PostRender Distortion Drawn: " << drawn;
    }
}

void SRenderPostProcessor::DrawBloom(IRenderInterface* ri, SPostRenderVertexStream* quad, const SMatrix4& matrix)
{
    // Used when no map is loaded, in the order of the map's own first four values: bloom
    // intensity, base intensity, base saturation, bloom saturation.
    float params[4] = {1.3f, 0.85f, 1.0f, 1.0f};
    SMap* map = SGetCurrentMap();
    if (map)
        for (int i = 0; i < 4; ++i) params[i] = map->m_BloomParams[i];
    // m_Bloom is shared with DrawDepthOfField, which sets this to 1, so each user sets it before
    // drawing.
    m_Bloom.m_nDirectSource = 0;
    m_Bloom.SetSceneSource(&m_Targets[m_ReadIndex]);
    if (map)
        m_Bloom.SetMapBloom(true, map->m_BloomParams[4], map->m_BloomParams[5], map->m_DOFParams[4]);
    else
        m_Bloom.SetMapBloom(false, 0.0f, 0.0f, 0.0f);
    if (!SetQuad(ri, quad, matrix)) return;
    SBloomPostRenderMaterial combine;
    combine.m_pBloom = &m_Bloom;
    combine.m_pBase = &m_Targets[m_ReadIndex];
    combine.m_fBloomIntensity = params[0];
    combine.m_fBaseIntensity = params[1];
    // The saturations are stored base first, unlike the intensities, hence index 3 here and 2
    // below.
    combine.m_fBloomSaturation = params[3];
    combine.m_fBaseSaturation = params[2];
    if (!ri->SetMaterial(&combine)) return;
    ri->DrawPrimitive(3, 0, 2, 0);
    if (!m_bBloomLogged) {
        m_bBloomLogged = true;
        SGraphicLogLine() << "PostRender Bloom Drawn: " << m_Bloom.GetTarget(0).m_nWidth << "x"
                          << m_Bloom.GetTarget(0).m_nHeight;
    }
}

void SRenderPostProcessor::DrawDepthOfField(IRenderInterface* ri, SViewport* viewport, SPostRenderVertexStream* quad,
                                            const SMatrix4& matrix)
{
    // One material is made on the first call and kept for the life of the process; its sources and
    // parameters are written again before each draw.
    static SDepthOfFieldMaterial* s_pMaterial = new SDepthOfFieldMaterial;
    if (!SetQuad(ri, quad, matrix)) return;
    SMap* map = SGetCurrentMap();
    m_Bloom.m_nDirectSource = 1;
    m_Bloom.SetSceneSource(&m_Targets[m_ReadIndex]);
    if (map)
        m_Bloom.SetMapBloom(true, map->m_BloomParams[4], map->m_BloomParams[5], map->m_DOFParams[4]);
    const float s = map ? map->m_DOFParams[3] : 1.0f;
    // A missing viewport or a zero size counts as 1, which keeps the divisions below defined.
    const float w = viewport && viewport->m_nWidth ? float(viewport->m_nWidth) : 1.0f;
    const float h = viewport && viewport->m_nHeight ? float(viewport->m_nHeight) : 1.0f;
    s_pMaterial->m_pBlurred = &m_Bloom;
    s_pMaterial->m_pSharp = &m_Targets[m_ReadIndex];
    // Offsets as fractions of the viewport, the second row half the first. With s = 2 on 800 x 600
    // they are 0.0025 and 0.0033, then 0.00125 and 0.0017.
    const float params[2][4] = {{s / w, s / h, 0, 0}, {s / (2 * w), s / (2 * h), 0, 0}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 4; ++j) s_pMaterial->m_afParams[i][j] = params[i][j];
    if (ri->SetMaterial(s_pMaterial)) ri->DrawPrimitive(3, 0, 2, 0);
}

void SRenderPostProcessor::SetFuzzyMode(uint32_t mode)
{
    m_FuzzyMode = mode;
    m_FuzzyActive = 1;
    // Setting mode 1 while a blur is running starts its curve again from the beginning.
    m_FuzzyElapsed = 0.0f;
}

void SRenderPostProcessor::UpdateFuzzy(float seconds)
{
    // Without targets the clock stands still, so a timed blur begun then keeps its full length for
    // later.
    if (m_TargetsCreated != 1) return;
    if (m_FuzzyMode != 1) {
        if (!m_ContinuousBlur) return;
        m_FuzzyCurStrength = 1.0f;
    } else if (m_ContinuousBlur) {
        // The continuous blur holds full strength and does not advance the elapsed time; a timed
        // blur underneath resumes where it stopped.
        m_FuzzyCurStrength = 1.0f;
    } else {
        m_FuzzyElapsed += seconds;
        const float t = m_FuzzyElapsed;
        const float in = m_FuzzyFadeInEnabled ? m_FuzzyFadeInTime : 0.0f;
        // The phases follow one another on one clock. With a fade-in of 0.3, a hold of 1 and a
        // fade-out of 0.3, both enabled, strength is 0.5 at 0.15 s, 1 from 0.3 to 1.3 s, 0.5 at
        // 1.45 s and 0 from 1.6 s on.
        const float hold = in + m_FuzzyHoldTime;
        const float out = m_FuzzyFadeOutTime;
        if (m_FuzzyFadeInEnabled && t < m_FuzzyFadeInTime)
            m_FuzzyCurStrength = t / m_FuzzyFadeInTime;
        else if (t < hold)
            m_FuzzyCurStrength = 1.0f;
        else if (m_FuzzyFadeOutEnabled && t < hold + out)
            m_FuzzyCurStrength = (hold + out - t) / out;
        else {
            m_FuzzyActive = 0;
            m_FuzzyCurStrength = 0.0f;
        }
    }
    // Ending the mode here stops IsAnimating and the blur in DrawCopy.
    if (!m_FuzzyActive) m_FuzzyMode = 0;
}
