// Post-effect materials: the pass materials of the post-render chain (motion blur, distortion,
// bloom bright pass, Gaussian blur, bloom combine, fade, depth of field), the self-rendering
// bloom and screen-blur bitmaps, and the geometry streams they draw with. Render thread only.
#pragma once

#include <cstdint>

#include "engine/core/stream.h"
#include "engine/graphic/special_material.h"
#include "engine/graphic/texture.h"

class IRenderInterface;

// ---- Pass materials: the compiler turns each into the state of one draw; sources are not owned.

class SMotionBlurMaterial : public SMaterial {
    ZNV_DECLARE_CLASS(SMotionBlurMaterial)
public:
    SMaterial* m_pSource = nullptr;
    uint32_t m_nTaps = 8;
    float m_fSpeedU = 0.005f;
    float m_fSpeedV = 0.005f;
};

class SDistortMaterial : public SMaterial {
    ZNV_DECLARE_CLASS(SDistortMaterial)
public:
    // Its bump texture, filters and embedded bump settings drive the distortion.
    SParticleMaterial* m_pParticle = nullptr;
    SMaterial* m_pScreen = nullptr;
    float m_fStrength = 1.0f;
};

class SBloomPreMaterial : public SMaterial {
    ZNV_DECLARE_CLASS(SBloomPreMaterial)
public:
    SMaterial* m_pSource = nullptr;
    float m_fThreshold = 0.5f;
};

class SGaussBlurMaterial : public SMaterial {
    ZNV_DECLARE_CLASS(SGaussBlurMaterial)
public:
    enum { MAX_TAPS = 16, ALONG_U = 0, ALONG_V = 1 };
    SMaterial* m_pSource = nullptr;
    uint32_t m_nTaps = 0;
    float m_afOffsets[MAX_TAPS] = {};  // texture space, along the pass direction
    float m_afWeights[MAX_TAPS] = {};
    uint32_t m_nDirection = ALONG_U;

    // The taps as the given offsets and weights (at most 16).
    void SetTaps(uint32_t count, const float* offsets, const float* weights);
};

class SBloomPostRenderMaterial : public SMaterial {
    ZNV_DECLARE_CLASS(SBloomPostRenderMaterial)
public:
    SMaterial* m_pBloom = nullptr;
    SMaterial* m_pBase = nullptr;
    float m_fBloomIntensity = 1.5f;
    float m_fBaseIntensity = 1.0f;
    float m_fBloomSaturation = 1.0f;
    float m_fBaseSaturation = 1.0f;
};

class SFadeMaterial : public SMaterial {
    ZNV_DECLARE_CLASS(SFadeMaterial)
public:
    SMaterial* m_pInner = nullptr;
    SColorI m_FadeColor;  // its alpha is the fade alpha
};

class SDepthOfFieldMaterial : public SMaterial {
    ZNV_DECLARE_CLASS(SDepthOfFieldMaterial)
public:
    enum { TAPS = 12 };
    SDepthOfFieldMaterial();

    SMaterial* m_pSharp = nullptr;
    SMaterial* m_pBlurred = nullptr;
    float m_afParams[2][4] = {};
    float m_afTaps[TAPS][4];  // x, y, 0, 0
};

// ---- Streams

// The post-render chain's full-screen quad: two triangles of position (z = 0.5) and texture
// coordinates, v = 1 at the top row of pixels.
class SPostRenderVertexStream : public SVertexStream {
public:
    struct Vertex {
        float x, y, z, u, v;
    };
    SPostRenderVertexStream();
    SPostRenderVertexStream(const SPostRenderVertexStream&) = delete;
    SPostRenderVertexStream& operator=(const SPostRenderVertexStream&) = delete;

    uint64_t GetCacheID() const override { return m_nCacheID; }
    uint32_t GetCacheRevision() const override { return m_nRevision; }
    uint32_t GetStride() const override { return sizeof(Vertex); }
    uint32_t GetDataSize() const override { return 6 * sizeof(Vertex); }
    uint32_t GetCount() const override { return 6; }
    bool IsDynamic() const override { return false; }
    bool GetData(void* dst) const override;
    int GetComponents(SVertexComponent* out) const override;

    // Takes the size (pixels) and raises the revision when it differs from the last one.
    void Resize(float width, float height);
    float GetWidth() const { return m_fWidth; }
    float GetHeight() const { return m_fHeight; }

private:
    uint64_t m_nCacheID;
    uint32_t m_nRevision = 1;
    float m_fWidth = 0.0f;
    float m_fHeight = 0.0f;
};

// The screen blur's geometry: N zoomed copies (mode 1) or eight shifted copies (mode 0) of the
// previous frame, each a quad over the area, vertices of position, colour and coordinates.
class SMotionBlurVertexStream : public SVertexStream {
public:
    enum { MODE_BOX = 0, MODE_ZOOM = 1 };
    struct Vertex {
        float x, y, z;
        uint8_t color[4];  // B, G, R, A
        float u, v;
    };
    static_assert(sizeof(Vertex) == 24, "a blur vertex is 24 bytes");

    SMotionBlurVertexStream();
    SMotionBlurVertexStream(const SMotionBlurVertexStream&) = delete;
    SMotionBlurVertexStream& operator=(const SMotionBlurVertexStream&) = delete;

    uint64_t GetCacheID() const override { return m_nCacheID; }
    uint32_t GetCacheRevision() const override { return m_nRevision; }
    uint32_t GetStride() const override { return sizeof(Vertex); }
    uint32_t GetDataSize() const override { return GetCount() * sizeof(Vertex); }
    uint32_t GetCount() const override;
    bool IsDynamic() const override { return m_nDynamic != 0; }
    bool GetData(void* dst) const override;
    int GetComponents(SVertexComponent* out) const override;

    void IncRevision() { ++m_nRevision; }

    uint32_t m_nReserved = 0;
    float m_fWidth = 0.0f;  // pixels of the area covered
    float m_fHeight = 0.0f;
    float m_afUnused0[2] = {1.0f, 1.0f};
    uint32_t m_nCopies = 5;
    float m_fUnused1 = 1.0f;
    uint32_t m_nUnused2 = 0;
    float m_fUnused3 = 0.3f;
    uint32_t m_nUnused4 = 1;
    uint32_t m_anUnused5[4] = {};
    uint32_t m_nUnused6 = 0;
    float m_fUnused7 = 1.0f;
    uint32_t m_nMode = MODE_BOX;  // set by the user before it draws
    uint32_t m_nRings = 1;
    uint32_t m_nDynamic = 0;

private:
    uint32_t m_nRevision = 1;
    uint64_t m_nCacheID;
};

// What the distortion batch needs of a particle emitter with a distortion material.
class IDistortEmitter {
public:
    virtual bool HasDistortMaterial() const = 0;
    virtual uint32_t GetDistortVertexCount() = 0;
    virtual uint32_t GetDistortIndexCount() = 0;
    // Writes its 24-byte vertices to dst; returns the bytes written.
    virtual uint32_t WriteDistortVertices(void* dst) = 0;
    virtual void SetDistortBaseVertex(uint32_t base) = 0;
    // Writes its 16-bit indices, rebased on the base vertex, to dst; returns the bytes written.
    virtual uint32_t WriteDistortIndices(void* dst) = 0;
    // Its bump settings shift the screen; the emitter is not drawn by the chain without one.
    virtual SParticleMaterial* GetDistortMaterial() = 0;

protected:
    ~IDistortEmitter() = default;
};

// The distortion batch of one frame, held by the post-render chain.
struct SPostEffectDistortBatch {
    enum { MAX_ENTRIES = 64 };
    struct Entry {
        IDistortEmitter* pEmitter;
        uint32_t nReserved0;
        uint32_t nTriangles;
        uint32_t nFirstIndex;
        uint32_t nVertices;
        uint32_t nBaseVertex;
        uint32_t nReserved1;
    };
    uint32_t nEnabled = 0;  // the post-render chain's switch
    uint16_t nCount = 0;
    Entry Entries[MAX_ENTRIES] = {};
    uint32_t nVertexBytes = 0;
    uint32_t nVertices = 0;
    uint32_t nIndices = 0;

    void Clear();
};

class SPostEffectDistortVertexStream : public SVertexStream {
public:
    SPostEffectDistortVertexStream();
    SPostEffectDistortVertexStream(const SPostEffectDistortVertexStream&) = delete;
    SPostEffectDistortVertexStream& operator=(const SPostEffectDistortVertexStream&) = delete;

    // Adds emitter to the batch when it has a material, the chain is enabled, the quality row
    // allows post rendering and distortion (qualityAllows: both switches of the current row are
    // on) and fewer than 64 are batched; false otherwise.
    static bool AddEmitter(SPostEffectDistortBatch* batch, IDistortEmitter* emitter, bool qualityAllows);

    uint64_t GetCacheID() const override { return m_nCacheID; }
    uint32_t GetCacheRevision() const override { return m_nRevision; }
    uint32_t GetStride() const override { return 24; }
    uint32_t GetDataSize() const override { return m_nDataSize; }
    uint32_t GetCount() const override { return m_nCount; }
    bool IsDynamic() const override { return false; }
    // Every batched emitter writes its vertices after the previous one's.
    bool GetData(void* dst) const override;
    int GetComponents(SVertexComponent* out) const override;

    // The chain copies the batch totals in before drawing.
    void TakeTotals(SPostEffectDistortBatch* batch);
    void IncRevision() { ++m_nRevision; }

private:
    SPostEffectDistortBatch* m_pBatch = nullptr;
    uint32_t m_nReserved = 0;
    uint32_t m_nDataSize = 0;
    uint32_t m_nCount = 0;
    uint32_t m_nRevision = 1;
    uint64_t m_nCacheID;
};

class SPostEffectDistortIndexStream : public SIndexStream {
public:
    SPostEffectDistortIndexStream();
    SPostEffectDistortIndexStream(const SPostEffectDistortIndexStream&) = delete;
    SPostEffectDistortIndexStream& operator=(const SPostEffectDistortIndexStream&) = delete;

    uint64_t GetCacheID() const override { return m_nCacheID; }
    uint32_t GetCacheRevision() const override { return m_nRevision; }
    uint32_t GetDataSize() const override { return 2 * m_nCount; }
    uint32_t GetCount() const override { return m_nCount; }
    bool IsDynamic() const override { return false; }
    // Fills the entries' first index and base vertex while every emitter writes its indices.
    bool GetData(void* dst) const override;
    void SetOffset(uint32_t offset) override { m_nOffset = offset; }
    uint32_t GetOffset() const override { return m_nOffset; }

    void TakeTotals(SPostEffectDistortBatch* batch);
    void IncRevision() { ++m_nRevision; }

private:
    SPostEffectDistortBatch* m_pBatch = nullptr;
    uint32_t m_nReserved = 0;
    uint32_t m_nCount = 0;
    uint32_t m_nRevision = 1;
    uint64_t m_nCacheID;
    uint32_t m_nOffset = 0;
};

// ---- Self-rendering bitmaps: they run their passes when the renderer asks for their image.

// Two render targets that swap roles after each pass.
struct SPingPongTargets {
    SRenderTargetTexture A, B;
    uint32_t nWrite, nRead;
    SRenderTargetTexture* Write() { return nWrite == 0 ? &A : &B; }
    SRenderTargetTexture* Read() { return nRead == 0 ? &A : &B; }
    void Swap()
    {
        const uint32_t w = nWrite;
        nWrite = nRead;
        nRead = w;
    }
};

// Asks the facade's device to drop the GPU copy of a cache id; nothing without one.
void SReleaseDeviceResource(uint64_t cacheID);
// A word of the facade's device capabilities, or fallback without a device.
int32_t SGetDeviceCapability(int index, int32_t fallback);
// The capability word that gives the pixel format of render targets.
constexpr int CAP_TARGET_FORMAT = 30;
// The capability word that gives the pixel format of the display's back buffer.
constexpr int CAP_DISPLAY_FORMAT = 34;

// One full-screen pass into the write target: save the state, bind the target, clear, identity
// world and view, the orthographic projection of the quad's size, lighting off, the quad, the
// material, two triangles, restore. False when the target or the material could not be set.
bool SRunScreenPass(IRenderInterface* render, SRenderTargetTexture* target, SPostRenderVertexStream* quad,
                    SMaterial* material);
// Orthographic mapping of pixel (0, 0) to clip (-1, 1) and (w, h) to clip (1, -1).
SMatrix4 SScreenProjection(float width, float height);

// Bright areas of the scene, blurred: the post-render chain adds the result over the scene.
class SBloomMaterial : public SBitmapMaterial {
    ZNV_DECLARE_CLASS(SBloomMaterial)
public:
    SBloomMaterial();
    ~SBloomMaterial() override;

    SRenderTargetTexture* GetRenderInterface() override { return m_Targets.Read(); }
    void RenderToTexture(IRenderInterface* render) override;
    int IsDataReady() override { return 1; }

    // Half the screen for both targets (whole-number halving) in the device's target format.
    void Setup(uint32_t screenWidth, uint32_t screenHeight);
    // What the chain hands over before each frame: the scene colour target, and the current map's
    // bloom values when a map is loaded.
    void SetSceneSource(SBitmapMaterial* source) { m_pSceneSource = source; }
    void SetMapBloom(bool mapLoaded, float threshold, float spread, float alternativeSpread);

    SRenderTargetTexture& GetTarget(int i) { return i == 0 ? m_Targets.A : m_Targets.B; }
    uint32_t GetWriteIndex() const { return m_Targets.nWrite; }
    uint32_t GetReadIndex() const { return m_Targets.nRead; }
    SPostRenderVertexStream& GetQuad() { return m_Quad; }

    uint32_t m_nDirectSource = 0;
    // The values of the last RenderToTexture, for the chain and tests.
    float m_fLastThreshold = 0.6f;
    float m_fLastSpread = 0.0f;

private:
    SPingPongTargets m_Targets;
    SPostRenderVertexStream m_Quad;
    SBitmapMaterial* m_pSceneSource = nullptr;
    bool m_bMapLoaded = false;
    float m_fMapThreshold = 0.6f, m_fMapSpread = 0.0f, m_fMapAltSpread = 0.0f;
};

// The timed screen blur: every frame blends the previous result, zoomed, into the other target.
class SFuzzyTargetTexture : public SBitmapMaterial {
    ZNV_DECLARE_CLASS(SFuzzyTargetTexture)
public:
    SFuzzyTargetTexture();
    ~SFuzzyTargetTexture() override;

    SRenderTargetTexture* GetRenderInterface() override { return m_Targets.Read(); }
    void RenderToTexture(IRenderInterface* render) override;
    int IsDataReady() override { return 1; }

    SRenderTargetTexture& GetTarget(int i) { return i == 0 ? m_Targets.A : m_Targets.B; }
    void SetIndices(uint32_t write, uint32_t read)
    {
        m_Targets.nWrite = write;
        m_Targets.nRead = read;
    }
    uint32_t GetWriteIndex() const { return m_Targets.nWrite; }
    uint32_t GetReadIndex() const { return m_Targets.nRead; }
    SMotionBlurVertexStream& GetStream() { return m_Stream; }

private:
    SPingPongTargets m_Targets;
    SMotionBlurVertexStream m_Stream;
};
