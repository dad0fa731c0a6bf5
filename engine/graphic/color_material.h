// Colour sources, the colour filter, the blend and bump operators and the surface material.
#pragma once

#include "engine/graphic/material.h"

// A node whose colour comes from itself or from the vertices.
class SColorArgument : public SFilter {
    ZNV_DECLARE_CLASS(SColorArgument)
public:
    uint32_t GetMemBytes() override;
    // The load-failure line of the concrete class, "<Class> Load Failed! Name : <name>".
    void FileOverlapAsynComplete(const void* data, uint32_t result) override;
};

class SConstColor : public SColorArgument {
    ZNV_DECLARE_CLASS(SConstColor)
public:
    void Serialize(SArchive& archive) override;
    SColorI GetColor() override { return m_Color; }

    SColorI m_Color;
};

// A colour that moves between A and B over a period: a ping-pong ramp, or a sine when smooth.
class SAniColor : public SColorArgument {
    ZNV_DECLARE_CLASS(SAniColor)
public:
    void Serialize(SArchive& archive) override;
    // At the engine time; a period of 0 (or less) holds colour A.
    SColorI GetColor() override;
    // The colour at time t seconds.
    SColorI GetColorAt(float t) const;

    SColorI m_ColorA;
    SColorI m_ColorB;
    float m_fPeriod = 0.0f;  // seconds
    float m_fPhase = 0.0f;   // seconds
    uint32_t m_nSmooth = 0;
};

class SVertexColor : public SColorArgument {
    ZNV_DECLARE_CLASS(SVertexColor)
};

// The colour the compiler applies to the result below the filter.
class SColorFilter : public SFilter {
    ZNV_DECLARE_CLASS(SColorFilter)
public:
    void Serialize(SArchive& archive) override;
    uint32_t GetMemBytes() override;
    SColorI GetColor() override { return m_Color; }

    SColorI m_Color;
    uint32_t m_nOperation = 6;  // 7 multiplies and doubles, anything else multiplies
};

// Inputs A, B and C of an operator, each with its link value; C is the mask of a blend.
class SOperatorInputs {
public:
    ~SOperatorInputs();
    SMaterial* GetOperatorInput(int slot) const { return m_apInput[slot]; }
    // Holds a reference of its own; the one held before is released.
    void SetOperatorInput(int slot, SMaterial* input);
    uint32_t m_anLink[3] = {0, 0, 0};

protected:
    // The three link values then the three slot links.
    void SerializeInputs(SArchive& archive);
    uint32_t InputBytes() const;

    SMaterial* m_apInput[3] = {nullptr, nullptr, nullptr};
};

class SBlendOperator : public SFilter, public SOperatorInputs {
    ZNV_DECLARE_CLASS(SBlendOperator)
public:
    enum { INPUT_A = 0, INPUT_B = 1, INPUT_MASK = 2 };
    void Serialize(SArchive& archive) override;
    uint32_t GetMemBytes() override;
    int NeedSorting() override { return m_apInput[INPUT_A] ? m_apInput[INPUT_A]->NeedSorting() : 0; }

    uint32_t m_nOperation = 6;
    uint32_t m_nParameter = 0;
    uint32_t m_nInvertMask = 0;
};

class SBumpOperator : public SFilter, public SOperatorInputs {
    ZNV_DECLARE_CLASS(SBumpOperator)
public:
    enum { INPUT_A = 0, INPUT_BUMP = 1, INPUT_C = 2 };
    void Serialize(SArchive& archive) override;
    uint32_t GetMemBytes() override;
    int NeedSorting() override { return m_apInput[INPUT_A] ? m_apInput[INPUT_A]->NeedSorting() : 0; }

    float m_fBumpValue1 = 0.0f;
    float m_fBumpValue2 = 1.0f;
    float m_afMatrix[4] = {1.0f, 0.0f, 0.0f, 1.0f};  // m00, m01, m10, m11
    uint32_t m_nAnimated = 0;
    float m_fAmount = 0.04f;
    uint32_t m_nLuminance = 0;
};

class SUserMaterial : public SMaterial {
    ZNV_DECLARE_CLASS(SUserMaterial)
public:
    const char* GetDesc() override { return GetName(); }
};

// The usual root of an authored material: eight input slots (0 base, 1 opacity, 2 specular,
// 3 specular mask, 4 self-illumination, 5 its mask, 6 detail map, 7 unused).
class SFinalMaterial : public SUserMaterial {
    ZNV_DECLARE_CLASS(SFinalMaterial)
public:
    enum { SLOT_COUNT = 8, PARAMETER_COUNT = 7 };
    ~SFinalMaterial() override;

    void Serialize(SArchive& archive) override;
    uint32_t GetMemBytes() override;
    int NeedSorting() override;

    SMaterial* GetSlot(int slot) const { return m_apSlot[slot]; }
    // Holds a reference of its own; the one held before is released.
    void SetSlot(int slot, SMaterial* input);

    uint32_t m_anParameter[PARAMETER_COUNT] = {};
    uint32_t m_anRuntime[2] = {0, 0};  // not stored

private:
    SMaterial* m_apSlot[SLOT_COUNT] = {};
};
