// SOpenGLES2RenderInterface: the render interface of the adapter. Keeps the render-state stack,
// compiles materials into material states, uploads streams on demand and, at each draw, moves
// the state into the adapter's pending GL state and applies it.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "engine/gles2/material_state.h"
#include "engine/graphic/iadapter.h"
#include "engine/graphic/irender_interface.h"

// Declares a renderer that collects state through IRenderInterface calls and holds it until a draw
// reads it. Most calls report success as a bool. Stacked state lives in a fixed array with
// m_nDepth as the index of the live entry, while the depth-function override, grey, depth of
// field, noise and bones are single members beside that array. The accessors in the lower half
// give the compiler, transfer and applier direct references and pointers into this object, so what
// they read is the live value at that moment.
class SOpenGLES2Adapter;

class SOpenGLES2RenderInterface final : public IRenderInterface {
public:
    // STATE_STACK sizes m_States, so m_nDepth is valid from 0 to 31. Entry 0 is in use from
    // construction, which leaves 31 levels above it. MAX_BONES bounds m_Bones in the same way.
    enum { STATE_STACK = 32, MAX_BONES = 24 };
    explicit SOpenGLES2RenderInterface(SOpenGLES2Adapter* adapter);
    ~SOpenGLES2RenderInterface();

    // Frame bracket of the adapter's BeginRender and EndRender.
    void BeginFrame(const SRenderTargetDesc& desc, GLuint defaultFrameBuffer);
    void EndFrame();
    int32_t GetDepth() const { return m_nDepth; }
    // The index is not checked here; whatever moves m_nDepth has to keep it in range. The
    // reference names one array entry and does not follow a later change of depth.
    SOpenGLES2SavedState& CurrentState() { return m_States[m_nDepth]; }
    const SOpenGLES2SavedState& CurrentState() const { return m_States[m_nDepth]; }

    bool PushState() override;
    bool PopState() override;
    bool SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) override;
    bool Clear(bool clearColor, uint32_t color, bool clearDepth, float depth, bool clearStencil,
               uint32_t stencil) override;
    bool SetRenderTarget(SBitmapMaterial* target) override;
    bool SetCullMode(int32_t mode) override;
    bool SetAmbientColor(uint32_t color) override;
    bool SetLightingState(int32_t lighting, int32_t second, int32_t vertexColor, int32_t overbright,
                          SBitmapMaterial* lightMap, int32_t lightMapCoordSet) override;
    bool SetLight(int32_t index, const SLightRecord* light) override;
    bool SetFog(int32_t enable, float start, float end, uint32_t color) override;
    bool ResetDrawState(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4, uint32_t w5) override;
    const SMatrix4* SetTransform(int32_t kind, const SMatrix4& matrix) override;
    // The device draws without a depth offset.
    bool SetDepthBias(float, float) override { return true; }
    // The reserved slots accept the call and report success without touching any state.
    bool Reserved13() override { return true; }
    bool Reserved14() override { return true; }
    bool EnableGray(int32_t on) override;
    bool SetVertexStream(int32_t vertexKind, SVertexStream* stream) override;
    bool SetDynamicVertexStream(int32_t vertexKind, SVertexStream* stream, int32_t buffer) override;
    bool SetVertexStreams(int32_t vertexKind, SVertexStream** streams, int32_t count) override;
    bool SetIndexStream(SIndexStream* stream) override;
    bool SetDynamicIndexStream(SIndexStream* stream, int32_t buffer) override;
    bool SetMaterial(SMaterial* material) override;
    bool DrawPrimitive(int32_t type, int32_t firstVertex, int32_t count, int32_t firstIndex) override;
    bool SetSkinnedBoneMatries(int32_t count, const SMatrix4* matrices) override;
    bool SetZFunction(int32_t enable, int32_t func) override;
    bool SetScissor(int32_t enable, int32_t y0, int32_t y1, int32_t x0, int32_t x1) override;
    bool CopyBackBuffer(SBitmapMaterial*) override { return true; }
    bool SetDepthOfField(int32_t enable, float a, float b, float c) override;
    bool SetDynamicVertexMode(int32_t mode, int32_t buffer) override;
    bool AddDynamicVertexStream(SVertexStream* stream, int32_t buffer) override;
    bool SetDynamicIndexMode(int32_t mode, int32_t buffer) override;
    bool AddDynamicIndexStream(SIndexStream* stream, int32_t buffer) override;

    // ---- What the material compiler, the transfer and the applier read
    SOpenGLES2Adapter* GetAdapter() const { return m_pAdapter; }
    SOpenGLES2MaterialStatePool& GetPool() { return m_Pool; }
    const SOpenGLES2MaterialState& GetDefaultMaterialState() const { return m_DefaultMaterialState; }
    // The last material state of the current render state, or null.
    SOpenGLES2MaterialState* GetLastMaterialState();
    int32_t IsGray() const { return m_nGray; }
    // The flag and the function are stored apart: GetZFunction returns its value even while the
    // flag is 0, so a reader has to look at both.
    int32_t IsZFunctionOverride() const { return m_nZFuncEnable; }
    int32_t GetZFunction() const { return m_nZFunc; }
    int32_t IsDepthOfField() const { return m_nDofEnable; }
    const float* GetDofParams() const { return m_afDofParams; }
    // Points at the whole array of MAX_BONES matrices; only GetBoneCount tells how many count.
    // ClearBoneCount resets that number alone and leaves the old matrices in place.
    const SMatrix4* GetBones() const { return m_Bones; }
    int32_t GetBoneCount() const { return m_nBoneCount; }
    void ClearBoneCount() { m_nBoneCount = 0; }
    const float* GetNoiseSpeed() const { return m_afNoiseSpeed; }
    float GetNoiseDistortionPower() const { return m_fNoiseDistortionPower; }
    const float* GetNoiseHeightPower() const { return m_afNoiseHeightPower; }
    const float* GetNoiseTime() const { return m_afNoiseTime; }
    // The array sizes are notes to the reader, since C++ passes plain pointers here: the caller
    // must supply at least 2, 4 and 2 floats.
    void SetNoise(const float speed[2], float distortion, const float height[4], const float time[2]);
    // The key of the pass being transferred, and the alpha reference a pass imposes (-1: none).
    SPreShaderConfig& PassKey() { return m_PassKey; }
    // With -1 as the mark for none, 0 remains usable as a real reference.
    void SetPassAlphaRef(int32_t ref) { m_nPassAlphaRef = ref; }
    int32_t GetPassAlphaRef() const { return m_nPassAlphaRef; }

private:
    // Both helpers take the state as an argument, so they can work on any stack entry and not just
    // the current one.
    void DropMaterialStates(SOpenGLES2SavedState& state);
    void AddMaterialStateRefs(SOpenGLES2SavedState& state);

    SOpenGLES2Adapter* m_pAdapter;
    SOpenGLES2SavedState m_States[STATE_STACK];
    int32_t m_nDepth = 0;
    SOpenGLES2MaterialState m_DefaultMaterialState;
    // Members are destroyed in reverse order of declaration, so the pool goes before
    // m_DefaultMaterialState and before the entries of m_States.
    SOpenGLES2MaterialStatePool m_Pool;
    SMatrix4 m_Bones[MAX_BONES];
    int32_t m_nBoneCount = 0;
    int32_t m_nZFuncEnable = 0;
    int32_t m_nZFunc = 3;
    int32_t m_nGray = 0;
    int32_t m_nDofEnable = 0;
    // The parameters hold usable values from the start, although the effect itself is off until
    // m_nDofEnable is set.
    float m_afDofParams[4] = {50.0f, 50.0f, 10000.0f, 1.0f};
    int32_t m_nDynamicVertexMode = 0;
    int32_t m_nDynamicIndexMode = 0;
    float m_afNoiseSpeed[2] = {0.68f, 0.75f};
    float m_fNoiseDistortionPower = 0.1f;
    float m_afNoiseHeightPower[4] = {0.44f, 0.0f, 0.29f, 0.0f};
    float m_afNoiseTime[2] = {0.0f, 0.0f};
    SPreShaderConfig m_PassKey;
    int32_t m_nPassAlphaRef = -1;
};
