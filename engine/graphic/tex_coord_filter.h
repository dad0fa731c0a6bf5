// Texture-coordinate filters: nodes that scroll, scale, rotate, oscillate or generate the
// texture coordinates of the node below them through a 4 by 4 matrix on rows (u, v, 1, 0).
#pragma once

#include "engine/graphic/material.h"

class STexCoordFilter : public SFilter {
    ZNV_DECLARE_CLASS(STexCoordFilter)
public:
    // The SFilter body, then the offsets, the coordinate flag and the projective divide.
    void Serialize(SArchive& archive) override;
    uint32_t GetMemBytes() override;
    // Recomputes the matrix from the fields and the engine's clocks, then returns it.
    const SMatrix4* GetMatrix() override
    {
        UpdateMatrix();
        return &m_Matrix;
    }
    virtual uint32_t GetUseEnvMap() const { return 0; }
    virtual uint32_t GetEnvType() const { return 0; }

    SMatrix4 m_Matrix;
    float m_fOffsetU = 0.0f;  // texels
    float m_fOffsetV = 0.0f;
    uint32_t m_nCoordFlag = 0;
    uint32_t m_nProjective = 0;

protected:
    virtual void UpdateMatrix() {}
    // The offsets as a fraction of the image size; 0 along a side whose size is 0.
    float OffsetFractionU();
    float OffsetFractionV();
    // m moved to rotate or scale about the offset point: T(-k) m T(k).
    void MoveToCentre(SMatrix4& m);
};

class SPannerFilter : public STexCoordFilter {
    ZNV_DECLARE_CLASS(SPannerFilter)
public:
    void Serialize(SArchive& archive) override;

    float m_fSpeed = 0.0f;
    uint32_t m_nDirectionU = 1;
    uint32_t m_nDirectionV = 1;

protected:
    void UpdateMatrix() override;
};

class SScalerFilter : public STexCoordFilter {
    ZNV_DECLARE_CLASS(SScalerFilter)
public:
    void Serialize(SArchive& archive) override;

    float m_fScaleU = 1.0f;
    float m_fScaleV = 1.0f;

protected:
    void UpdateMatrix() override;
};

class SRotatorFilter : public STexCoordFilter {
    ZNV_DECLARE_CLASS(SRotatorFilter)
public:
    enum { MODE_STATIC = 0, MODE_SPIN = 1, MODE_OSCILLATE = 2 };
    void Serialize(SArchive& archive) override;

    // Yaw, pitch, roll each.
    float m_afAngle[3] = {0, 0, 0};      // degrees (static) or degrees per second (spin)
    float m_afFrequency[3] = {0, 0, 0};  // hertz
    float m_afAmplitude[3] = {0, 0, 0};  // radians
    float m_afPhase[3] = {0, 0, 0};      // turns
    uint32_t m_nMode = MODE_STATIC;

protected:
    void UpdateMatrix() override;
};

class SOscillatorFilter : public STexCoordFilter {
    ZNV_DECLARE_CLASS(SOscillatorFilter)
public:
    enum { MODE_WAVE = 0, MODE_PULSE = 1, MODE_RAMP = 2, MODE_RANDOM = 3 };
    void Serialize(SArchive& archive) override;

    // U then V each.
    uint32_t m_anMode[2] = {MODE_WAVE, MODE_WAVE};
    float m_afFrequency[2] = {1.0f, 1.0f};
    float m_afPhase[2] = {0, 0};
    float m_afAmplitude[2] = {0.1f, 0.1f};
    float m_afNextChange[2] = {0, 0};
    float m_afRandomOffset[2] = {0, 0};

protected:
    void UpdateMatrix() override;
};

class SCoordsFilter : public STexCoordFilter {
    ZNV_DECLARE_CLASS(SCoordsFilter)
public:
    SCoordsFilter() { m_nCoordFlag = 1; }
    void Serialize(SArchive& archive) override;
    uint32_t GetUseEnvMap() const override { return m_nUseEnvMap; }
    uint32_t GetEnvType() const override { return m_nEnvType; }

    uint32_t m_nUseEnvMap = 1;
    uint32_t m_nEnvType = 3;  // 0 to 5 are generated coordinates; others switch generation off
};
