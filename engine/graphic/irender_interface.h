// IRenderInterface: what every renderable draws through (render thread only).
#pragma once

#include <cstdint>

class SMaterial;
class SBitmapMaterial;
class SVertexStream;
class SIndexStream;
struct SMatrix4;

// The engine's light record as SetLight reads it.
struct SLightRecord {
    enum { POINT = 0, DIRECTIONAL = 1, OTHER = 2 };
    int32_t nType = POINT;
    uint8_t Color[4] = {0, 0, 0, 0};  // B, G, R, A
    float afPosition[3] = {0, 0, 0};
    float afDirection[3] = {0, 0, 0};
    float fRange = 0.0f;
    float afExtra[3] = {0, 0, 0};  // kept with a point light
};

// Results are true on success. Render thread only; the adapter's BeginRender hands it out.
class IRenderInterface {
public:
    virtual bool PushState() = 0;
    virtual bool PopState() = 0;
    virtual bool SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    // colour: 0xAARRGGBB.
    virtual bool Clear(bool clearColor, uint32_t color, bool clearDepth, float depth, bool clearStencil,
                       uint32_t stencil) = 0;
    virtual bool SetRenderTarget(SBitmapMaterial* target) = 0;
    virtual bool SetCullMode(int32_t mode) = 0;
    virtual bool SetAmbientColor(uint32_t color) = 0;
    virtual bool SetLightingState(int32_t lighting, int32_t second, int32_t vertexColor, int32_t overbright,
                                  SBitmapMaterial* lightMap, int32_t lightMapCoordSet) = 0;
    virtual bool SetLight(int32_t index, const SLightRecord* light) = 0;
    virtual bool SetFog(int32_t enable, float start, float end, uint32_t color) = 0;
    // The per-draw state of the following draws, kept with the render state; all 0 are the defaults.
    // Word 2 non-zero: the vertex colour tints the draw and its alpha blends the draw over the frame.
    virtual bool ResetDrawState(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4, uint32_t w5) = 0;
    virtual const SMatrix4* SetTransform(int32_t kind, const SMatrix4& matrix) = 0;
    // The two depth-offset values of the following draws; (0, 0) ends the offset.
    virtual bool SetDepthBias(float first, float second) = 0;
    virtual bool Reserved13() = 0;
    virtual bool Reserved14() = 0;
    virtual bool EnableGray(int32_t on) = 0;
    virtual bool SetVertexStream(int32_t vertexKind, SVertexStream* stream) = 0;
    virtual bool SetDynamicVertexStream(int32_t vertexKind, SVertexStream* stream, int32_t buffer) = 0;
    virtual bool SetVertexStreams(int32_t vertexKind, SVertexStream** streams, int32_t count) = 0;
    virtual bool SetIndexStream(SIndexStream* stream) = 0;
    virtual bool SetDynamicIndexStream(SIndexStream* stream, int32_t buffer) = 0;
    virtual bool SetMaterial(SMaterial* material) = 0;
    virtual bool DrawPrimitive(int32_t type, int32_t firstVertex, int32_t count, int32_t firstIndex) = 0;
    virtual bool SetSkinnedBoneMatries(int32_t count, const SMatrix4* matrices) = 0;
    virtual bool SetZFunction(int32_t enable, int32_t func) = 0;
    virtual bool SetScissor(int32_t enable, int32_t y0, int32_t y1, int32_t x0, int32_t x1) = 0;
    virtual bool CopyBackBuffer(SBitmapMaterial* target) = 0;
    virtual bool SetDepthOfField(int32_t enable, float a, float b, float c) = 0;
    virtual bool SetDynamicVertexMode(int32_t mode, int32_t buffer) = 0;
    virtual bool AddDynamicVertexStream(SVertexStream* stream, int32_t buffer) = 0;
    virtual bool SetDynamicIndexMode(int32_t mode, int32_t buffer) = 0;
    virtual bool AddDynamicIndexStream(SIndexStream* stream, int32_t buffer) = 0;

protected:
    ~IRenderInterface() = default;
};
