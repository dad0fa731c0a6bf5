// SRenderPostProcessor: sits between the scene render and the screen. While post-processing is
// active the scene goes into an off-screen colour target, and the final image is composed on the
// screen through the post effects the quality level allows (grey scale, the timed and the
// continuous screen blur, bloom, depth of field). Render thread only.
#pragma once

#include <cstdint>

#include "engine/core/math.h"
#include "engine/graphic/graphic_hooks.h"
#include "engine/graphic/post_effect_material.h"

class IRenderInterface;
class SViewport;

class SRenderPostProcessor : public IPostRenderProcessor {
public:
    SRenderPostProcessor();
    ~SRenderPostProcessor() override;
    SRenderPostProcessor(const SRenderPostProcessor&) = delete;
    SRenderPostProcessor& operator=(const SRenderPostProcessor&) = delete;

    // 1 when both colour targets were made at that size.
    uint32_t CreateTargets(uint32_t width, uint32_t height) override;
    void ReleaseTargets() override;
    // The display reset stops the timed blur.
    void ResetState() override { SetFuzzyMode(0); }
    void UpdateFuzzy(float seconds) override;
    void SetFuzzy(int32_t on) override { m_ContinuousBlur = on ? 1 : 0; }
    // The facade's grey-screen switch.
    void SetStateFlag(int32_t value) override { m_Gray = value ? 1 : 0; }
    // 1 when the scene goes into a target.
    uint32_t BeginScene(IRenderInterface* ri) override;
    void EndScene(IRenderInterface* ri, SViewport* viewport) override;
    void Render(IRenderInterface* ri, SViewport* viewport) override;
    void SetFuzzyMode(uint32_t mode) override;
    // The continuous blur holds still; the timed one fades.
    bool IsAnimating() const override { return m_FuzzyMode == 1 && !m_ContinuousBlur; }
    void SetFuzzyHoldTime(float seconds) override { m_FuzzyHoldTime = seconds; }
    void SetFuzzyFadeIn(uint32_t enabled, float seconds) override
    {
        m_FuzzyFadeInEnabled = enabled;
        m_FuzzyFadeInTime = seconds;
    }
    void SetFuzzyFadeOut(uint32_t enabled, float seconds) override
    {
        m_FuzzyFadeOutEnabled = enabled;
        m_FuzzyFadeOutTime = seconds;
    }
    // The blur's strength is its phase curve alone.
    void SetFuzzyStrength(float) override {}

    // Post-processing runs this frame: targets exist and the level (or power saving) asks for it.
    bool IsActive() const;
    // The distortion emitters registered this frame.
    SPostEffectDistortBatch& GetDistortBatch() { return m_Distort; }
    SRenderTargetTexture& GetTarget(int i) { return m_Targets[i & 1]; }
    SBloomMaterial& GetBloom() { return m_Bloom; }
    SPostRenderVertexStream& GetRenderQuad() { return m_RenderQuad; }
    SPostRenderVertexStream& GetScreenQuad() { return m_ScreenQuad; }

    // Pixel (x, y) of a w x h area to clip space (2x/w - 1, 1 - 2y/h), z to -z.
    static SMatrix4 ScreenMatrix(float width, float height);

    uint32_t m_TargetsCreated = 0;
    uint32_t m_FuzzyMode = 0;
    uint32_t m_Gray = 0;
    uint32_t m_ContinuousBlur = 0;
    uint32_t m_WriteIndex = 0;
    uint32_t m_ReadIndex = 1;
    float m_FuzzyHoldTime = 1.0f;
    float m_FuzzyElapsed = 0.0f;
    uint32_t m_FuzzyFadeInEnabled = 0;
    uint32_t m_FuzzyFadeOutEnabled = 0;
    float m_FuzzyFadeInTime = 0.3f;
    float m_FuzzyFadeOutTime = 0.3f;
    uint32_t m_FuzzyActive = 0;
    float m_FuzzyCurStrength = 0.0f;

private:
    void SwapIndices();
    void ClearDistortion();
    // Identity world and view, the given projection, no index stream, lighting off, the quad as
    // the only stream; false when the quad cannot be set.
    bool SetQuad(IRenderInterface* ri, SPostRenderVertexStream* quad, const SMatrix4& matrix);
    // The copied scene; the distortion batch is drawn over it with the scene camera.
    void DrawCopy(IRenderInterface* ri, SViewport* viewport, SPostRenderVertexStream* quad, const SMatrix4& matrix);
    // Each batched emitter's geometry with its material's bump shifting the scene image.
    void DrawDistortion(IRenderInterface* ri, SViewport* viewport, SRenderTargetTexture* scene);
    void DrawBloom(IRenderInterface* ri, SPostRenderVertexStream* quad, const SMatrix4& matrix);
    void DrawDepthOfField(IRenderInterface* ri, SViewport* viewport, SPostRenderVertexStream* quad,
                          const SMatrix4& matrix);

    SPostEffectDistortBatch m_Distort;
    SPostEffectDistortVertexStream m_DistortVertices;
    SPostEffectDistortIndexStream m_DistortIndices;
    SRenderTargetTexture m_Targets[2];
    SPostRenderVertexStream m_RenderQuad;
    SPostRenderVertexStream m_ScreenQuad;
    SBloomMaterial m_Bloom;
    // The scene of this frame went into the write target (its level is open until EndScene).
    bool m_bSceneInTarget = false;
    // The first bloomed frame is logged, so a run can tell the chain bloomed at all; so is the
    // first blurred one, and the first one whose heat haze bent it.
    bool m_bBloomLogged = false;
    bool m_bBlurLogged = false;
    bool m_bDistortLogged = false;
};
