// Special materials: the particle materials stored with effects, and the run-time parameter
// blocks of terrain, water, projectors, outlines, shadows and the other owners.
#pragma once

#include <vector>

#include "engine/graphic/color_material.h"
#include "engine/graphic/tex_coord_filter.h"
#include "engine/graphic/texture.h"

class SParticleMaterial : public SMaterial {
    ZNV_DECLARE_CLASS(SParticleMaterial)
public:
    SParticleMaterial();
    ~SParticleMaterial() override;

    void Serialize(SArchive& archive) override;
    uint32_t GetMemBytes() override;
    int NeedSorting() override { return m_pTexture ? m_pTexture->NeedSorting() : 0; }

    // CRC-32 of the thirteen words that decide whether two particle materials share a batch.
    uint32_t MakeBatchKey() const;
    uint32_t GetBatchKey() const { return m_nBatchKey; }
    SMaterial* GetTexture() const { return m_pTexture; }
    // Null unless the bump texture is an STexture.
    STexture* GetBumpTexture() const;
    // Each holds a reference of its own; the one held before is released.
    void SetTexture(SMaterial* texture);
    void SetBumpTexture(STexture* texture);
    void SetFilter(int index, STexCoordFilter* filter);
    STexCoordFilter* GetFilter(int index) const { return m_apFilter[index]; }

    uint32_t m_nParameter1 = 0;
    SColorI m_ConstColor = SColorI(255, 255, 255, 255);
    uint32_t m_nColorMode = 0;  // 0 vertex colour, 1 constant colour, 2 constant colour with vertex alpha
    uint32_t m_nSecondCoord = 0;
    uint32_t m_nBlendSwitch = 0;
    uint32_t m_nAlphaAsColor = 0;
    uint32_t m_nFilterSwitch = 0;
    uint32_t m_nDarken = 0;
    uint32_t m_nColorOperation = 6;
    SBumpOperator m_Bump;  // settings only; its inputs are not used

protected:
    uint32_t m_nBatchKey = 0;

private:
    SMaterial* m_pTexture = nullptr;
    STexture* m_pBumpTexture = nullptr;
    STexCoordFilter* m_apFilter[2] = {nullptr, nullptr};
};

class SNoiseParticelMaterial : public SParticleMaterial {
    ZNV_DECLARE_CLASS(SNoiseParticelMaterial)
public:
    enum { NOISE_PARAMETERS = 7 };
    SNoiseParticelMaterial();
    ~SNoiseParticelMaterial() override;

    void Serialize(SArchive& archive) override;
    SBitmapMaterial* GetNoiseTexture(int index) const { return m_apTexture[index]; }
    // 0 base texture, 1 and 2 the noise textures; holds a reference of its own.
    void SetNoiseTexture(int index, SBitmapMaterial* texture);

    uint32_t m_nNoiseMode = 0;
    float m_afNoise[NOISE_PARAMETERS] = {0.68f, 0.75f, 0.1f, 0.44f, 0.0f, 0.29f, 0.0f};
    uint32_t m_nCombine = 0;
    float m_fRandomPhase;                  // not stored
    float m_afCurrentTime[2] = {0, 0};     // set by the emitter before each draw; not stored
    float m_afDrift[2] = {0, 0};

private:
    SBitmapMaterial* m_apTexture[3] = {nullptr, nullptr, nullptr};
};

// ---- Run-time materials: their files hold only the SMaterial body; pointers are the owner's ----

struct STerrainLayer {
    SBitmapMaterial* pDiffuse = nullptr;
    SBitmapMaterial* pBlend = nullptr;
    float fTileU = 0.0f;
    float fTileV = 0.0f;
    float fRotation = 0.0f;  // degrees
};

class STerrainMaterial : public SMaterial {
    ZNV_DECLARE_CLASS(STerrainMaterial)
public:
    uint32_t m_nOpaque = 0;  // set: blending off; clear: additive layer blending
    uint32_t m_nValue1 = 0;
    uint32_t m_nDetail = 0;
    std::vector<STerrainLayer> m_Layers;
    uint32_t m_nValue2 = 4;
};

class SFluidMaterial : public SMaterial {
    ZNV_DECLARE_CLASS(SFluidMaterial)
public:
    SMaterial* m_pInner = nullptr;
    SMaterial* m_pMask = nullptr;
    SMaterial* m_pWave = nullptr;
    SMaterial* m_pReflection = nullptr;
    SMatrix4 m_ReflectionMatrix = SMatrix4(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    float m_fBumpOffset = 0.0f;
    float m_fBumpScale = 1.0f;
    float m_fWaveAmount = 0.01f;
    float m_fOwnerValue = 0.01f;
    uint32_t m_nTextureOperation = 6;
    uint32_t m_nAnimated = 1;
    SColorI m_Color = SColorI(255, 255, 255, 255);
    uint32_t m_nReflection = 0;
    uint32_t m_nTFactor = 0;
    uint32_t m_nColorOperation = 6;
    float m_fWaveSpeed = 9.0f;
    float m_fWaveTime = 0.0f;
};

class SProjectMaterial : public SMaterial {
    ZNV_DECLARE_CLASS(SProjectMaterial)
public:
    SMatrix4 m_Projection;
    SMaterial* m_pTexture = nullptr;
    uint32_t m_nBlendMode2 = 0;
    uint32_t m_nOwnerValue = 0;
    uint32_t m_nTFactor = 0;
    float m_afColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t m_nColorOperation = 6;
    uint32_t m_nAlphaOperation = 6;
    uint32_t m_nRotation = 0;
    float m_fRotationAngle = 0.0f;  // radians
    uint32_t m_nShadowProjector = 0;
};

class SGrayMaterial : public SMaterial {
    ZNV_DECLARE_CLASS(SGrayMaterial)
public:
    SGrayMaterial() { m_Target.m_nOption = 1; }
    SRenderTargetTexture m_Target;
    uint32_t m_nValue1 = 0;
    uint32_t m_nValue2 = 0;
};

class SColorCoverMaterial : public SMaterial {
    ZNV_DECLARE_CLASS(SColorCoverMaterial)
public:
    uint32_t m_anValue[6] = {};
};

class SPointSpriteMaterial : public SMaterial {
    ZNV_DECLARE_CLASS(SPointSpriteMaterial)
public:
    SMaterial* m_pTexture = nullptr;
    // Sizes shrink with the distance when the switch is on; then size, least and greatest size
    // in pixels, and the three distance factors a + b d + c d^2.
    uint32_t m_nPointFlag = 0;
    float m_afPoint[6] = {1.0f, 0.0f, 100.0f, 1.0f, 1.0f, 1.0f};
    SMaterial* m_pParticleMaterial = nullptr;
};

class SEdgeMaterial : public SMaterial {
    ZNV_DECLARE_CLASS(SEdgeMaterial)
public:
    SColorI m_EdgeColor = SColorI(255, 255, 255, 255);
    uint32_t m_nBlend = 0;
    uint32_t m_nAdditive = 0;
    SMaterial* m_pInner = nullptr;
    float m_afEye[3] = {0, 0, 0};
};

class SZPassMaterial : public SMaterial {
    ZNV_DECLARE_CLASS(SZPassMaterial)
public:
    SMaterial* m_pInner = nullptr;
};

class SShadowMaterial : public SMaterial {
    ZNV_DECLARE_CLASS(SShadowMaterial)
public:
    SMaterial* m_pCaster = nullptr;
    SColorI m_ShadowColor;
};

// The colour pass of a normal-mapped character: the slot material drawn with the mesh's lighting;
// the two textures of the mesh's slot ride along (not counted).
class SNormalMapMaterial : public SMaterial {
    ZNV_DECLARE_CLASS(SNormalMapMaterial)
public:
    SMaterial* m_pTexture = nullptr;
    uint32_t m_nValue1 = 0;
    uint32_t m_nValue2 = 0;
    SVector3 m_LightDirection;  // the camera position
    STexture* m_pTexture1 = nullptr;
    STexture* m_pTexture2 = nullptr;
};
