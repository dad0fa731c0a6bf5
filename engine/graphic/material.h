// SMaterial, the base of every node of a material graph, and SFilter, the one-input node; the
// blend-mode table and the two encodings of input links.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/graphic_object.h"
#include "engine/core/math.h"
#include "engine/core/stream.h"

struct SMaterialDesc;
struct SMaterialInput;

// Blend factors of the blend-mode table (the renderer maps them to its own constants).
enum EBlendFactor : uint32_t {
    BLEND_ZERO,
    BLEND_ONE,
    BLEND_SRC_COLOR,
    BLEND_ONE_MINUS_SRC_COLOR,
    BLEND_SRC_ALPHA,
    BLEND_ONE_MINUS_SRC_ALPHA,
    BLEND_DST_COLOR,
    BLEND_ONE_MINUS_DST_COLOR,
};

// Depth tests, indexed by a material's depth function.
enum EDepthFunc : uint32_t {
    DEPTH_NEVER,
    DEPTH_LESS,
    DEPTH_EQUAL,
    DEPTH_LEQUAL,
    DEPTH_GREATER,
    DEPTH_NOTEQUAL,
    DEPTH_GEQUAL,
    DEPTH_ALWAYS,
};

// What one blend mode asks of the blend state.
struct SBlendModeDesc {
    uint32_t nSrcFactor;
    uint32_t nDstFactor;
    bool bBlending;
    bool bOverrideColor;  // the render state's colour override, with the RGB below
    uint8_t nOverrideR, nOverrideG, nOverrideB;
};

class SMaterial : public SGraphicObject, public SRenderResource {
    ZNV_DECLARE_CLASS(SMaterial)
public:
    enum { MAX_BLEND_MODE = 10, TEXT_MAX = 8191 };

    SMaterial() = default;

    void Serialize(SArchive& archive) override;
    uint32_t GetMemBytes() override { return static_cast<uint32_t>(m_strText.size()); }

    // The generic port interface: no material answers it.
    virtual int GetInputDesc(SMaterialDesc* desc) { return 0; }
    virtual int GetOutputDesc(SMaterialDesc* desc) { return 0; }
    virtual int Input(unsigned index, SMaterial* source, unsigned output) { return 0; }
    virtual int GetInput(unsigned index, SMaterialInput* input) { return 0; }
    virtual const char* GetDesc() { return nullptr; }
    // Size in texels of the image below the node.
    virtual float GetUSize() { return 0.0f; }
    virtual float GetVSize() { return 0.0f; }
    // Non-zero when the material is drawn in the sorted transparent pass.
    virtual int NeedSorting() { return 0; }
    // Materials without a GPU copy: all ones, revision 0.
    uint64_t GetCacheID() const override { return SCACHE_ID_NONE; }
    uint32_t GetCacheRevision() const override { return 0; }

    // The blend state of a mode; false for modes above 10, which leave the blend state alone.
    static bool GetBlendModeDesc(uint32_t mode, SBlendModeDesc* desc);
    // The depth test to use: the depth function, or LEQUAL for values above 7.
    uint32_t GetDepthTest() const { return m_nDepthFunc <= DEPTH_ALWAYS ? m_nDepthFunc : DEPTH_LEQUAL; }

    uint32_t m_nDepthWrite = 1;
    uint32_t m_nCompilerFlag = 0;  // self-illumination of a surface material
    uint32_t m_nTranslucent = 0;
    uint32_t m_nAlphaTest = 0;
    uint32_t m_nTwoSided = 0;
    uint32_t m_nDepthFunc = DEPTH_LEQUAL;  // not stored in files
    float m_fTexCoordScale = 1.0f;
    uint32_t m_nAlphaRef = 0;
    uint32_t m_nBlendMode = 0;
    std::string m_strText;
    uint32_t m_nReserved = 0;
    uint32_t m_nAlphaBlend = 0;  // source-alpha blending on top of the blend mode
};

// A node with one input below it.
class SFilter : public SMaterial {
    ZNV_DECLARE_CLASS(SFilter)
public:
    SFilter() = default;
    ~SFilter() override;

    // The SMaterial body, then the input link.
    void Serialize(SArchive& archive) override;
    uint32_t GetMemBytes() override { return m_pInput ? m_pInput->GetMemBytes() : 0; }
    const char* GetDesc() override { return GetClass()->m_pszClassName; }
    float GetUSize() override { return m_pInput ? m_pInput->GetUSize() : m_fFallbackWidth; }
    float GetVSize() override { return m_pInput ? m_pInput->GetVSize() : m_fFallbackHeight; }
    int NeedSorting() override { return m_pInput ? m_pInput->NeedSorting() : 0; }

    // The node's texture-coordinate matrix, or null.
    virtual const SMatrix4* GetMatrix() { return nullptr; }
    virtual SColorI GetColor() { return SColorI::FromARGB(0); }

    // The generic port query stays callable beside the link accessor.
    using SMaterial::GetInput;
    SMaterial* GetInput() const { return m_pInput; }
    // Holds a reference of its own on input; the one held before is released.
    void SetInput(SMaterial* input);
    // The size the filter stands for when it has no input.
    void SetFallbackSize(float width, float height)
    {
        m_fFallbackWidth = width;
        m_fFallbackHeight = height;
    }

    uint32_t m_nLink = 0;

protected:
    SMaterial* m_pInput = nullptr;
    float m_fFallbackWidth = 0.0f;
    float m_fFallbackHeight = 0.0f;
};

// Input links of the extra inputs of operators and of the slots of surface materials.
enum ESlotLinkPolicy {
    // Operators: a cached input must be an STexture; nothing is loaded.
    SLOT_LINK_TEXTURE_REF,
    // Surface materials: any cached material; one not loaded yet is requested.
    SLOT_LINK_ANY_REF_LOAD,
};
void SWriteSlotLink(SArchive& archive, SMaterial* input);
// Returns the input with a reference for the caller, or null. *unknownClass is set when an
// embedded input names a class that cannot be created (its body cannot be skipped).
SMaterial* SReadSlotLink(SArchive& archive, ESlotLinkPolicy policy, bool* unknownClass);

// The facade's engine time and cycle time (which wraps at 1800 s) in seconds, as material
// animations read them; 0 without a facade.
float SGetMaterialEngineTime();
float SGetMaterialCycleTime();
// Test hook: while set, both clocks answer the given values instead of the facade's.
void SSetTestMaterialTime(float engineTime, float cycleTime);
void SClearTestMaterialTime();

// Binds every material class (and the engine-core classes below them). Idempotent; the facade's
// start-up calls it before its loader thread runs.
void SRegisterMaterialClasses();
