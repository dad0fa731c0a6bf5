// The material base: render-state body, blend modes, filter inputs and slot links.
#include "engine/graphic/material.h"

#include <atomic>

#include "engine/core/resource_cache.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/mesh_edge_material.h"
#include "engine/graphic/post_effect_material.h"
#include "engine/graphic/special_material.h"

// Saves and loads the nodes of a material graph and supplies the blend table and the clocks that
// materials read. A node writes its render-state words first and its input after them; the input
// is either a reference resolved elsewhere or a whole body embedded in the stream, so loading
// recurses down the graph. The bodies shown carry no length, which makes the order of reads a
// contract with the order of writes. Embedded inputs of slot links are created by class name, so
// the classes must be bound before such a graph is read.
ZNV_IMPLEMENT_ABSTRACT_CLASS(SMaterial)
ZNV_IMPLEMENT_ABSTRACT_CLASS(SFilter)

namespace {

// Version that added the alpha-blend word to every material body.
constexpr int VERSION_ALPHA_BLEND = 324;
// Version from which a filter input carries its kind word.
constexpr int VERSION_FILTER_KIND = 301;

// Indexed directly by the blend mode, so the order of the rows is part of the file format. Mode 3,
// for example, is ONE/ONE: source and frame are summed, with the colour override set to black.
const SBlendModeDesc kBlendModes[SMaterial::MAX_BLEND_MODE + 1] = {
    {BLEND_ONE, BLEND_ZERO, false, false, 0, 0, 0},
    {BLEND_DST_COLOR, BLEND_SRC_COLOR, true, true, 127, 127, 127},
    {BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA, true, false, 0, 0, 0},
    {BLEND_ONE, BLEND_ONE, true, true, 0, 0, 0},
    {BLEND_ZERO, BLEND_ONE_MINUS_SRC_COLOR, true, true, 0, 0, 0},
    {BLEND_ONE, BLEND_ONE_MINUS_SRC_COLOR, true, true, 0, 0, 0},
    {BLEND_ZERO, BLEND_ONE, true, true, 0, 0, 0},
    {BLEND_DST_COLOR, BLEND_ZERO, true, true, 0, 0, 0},
    {BLEND_SRC_ALPHA, BLEND_ONE, true, true, 0, 0, 0},
    {BLEND_SRC_COLOR, BLEND_ONE_MINUS_SRC_COLOR, true, true, 0, 0, 0},
    {BLEND_ONE_MINUS_DST_COLOR, BLEND_ONE_MINUS_SRC_COLOR, true, true, 0, 0, 0},
};

// Keeps object only when it is a material; otherwise drops the reference.
SMaterial* AsMaterial(SGraphicObject* object)
{
    // Takes over the caller's reference: it is handed back with the material, or released here
    // when the object is of another kind. Callers must not touch the object after a null result.
    if (object == nullptr)
        return nullptr;
    if (!object->IsKindOf(&ZNV_RUNTIME_CLASS(SMaterial))) {
        object->Release();
        return nullptr;
    }
    return static_cast<SMaterial*>(object);
}

}  // namespace

// ---- SMaterial -----------------------------------------------------------------------------------

void SMaterial::Serialize(SArchive& archive)
{
    SGraphicObject::Serialize(archive);
    if (archive.IsStoring()) {
        archive << m_nDepthWrite << m_nCompilerFlag << m_nTranslucent << m_nAlphaTest << m_nTwoSided
                << m_fTexCoordScale << m_nAlphaRef << m_nBlendMode << m_strText << m_nReserved << m_nAlphaBlend;
        return;
    }
    // The reads mirror the stored order word for word; a field moved or dropped on one side shifts
    // everything behind it, including the input link of a derived node.
    SArRead(archive, m_nDepthWrite);
    SArRead(archive, m_nCompilerFlag);
    SArRead(archive, m_nTranslucent);
    SArRead(archive, m_nAlphaTest);
    SArRead(archive, m_nTwoSided);
    SArRead(archive, m_fTexCoordScale);
    SArRead(archive, m_nAlphaRef);
    SArRead(archive, m_nBlendMode);
    SArReadText(archive, m_strText, TEXT_MAX);
    SArRead(archive, m_nReserved);
    // Bodies older than version 324 end at the reserved word. Reading further would eat the next
    // object's data, so the member keeps its value, 0 on a fresh material.
    if (archive.Version() >= VERSION_ALPHA_BLEND)
        SArRead(archive, m_nAlphaBlend);
}

bool SMaterial::GetBlendModeDesc(uint32_t mode, SBlendModeDesc* desc)
{
    if (mode > MAX_BLEND_MODE)
        return false;
    // A null desc turns the call into a plain range check; on failure a given desc is left
    // untouched.
    if (desc)
        *desc = kBlendModes[mode];
    return true;
}

// ---- SFilter -------------------------------------------------------------------------------------

SFilter::~SFilter()
{
    if (m_pInput)
        m_pInput->Release();
    m_pInput = nullptr;
}

void SFilter::SetInput(SMaterial* input)
{
    // The new input gains its reference before the old one loses its own. If both are the same
    // object with one reference, the count goes 1, 2, 1; the other order would pass through 0 and
    // destroy it.
    if (input)
        input->AddRef();
    if (m_pInput)
        m_pInput->Release();
    m_pInput = input;
}

void SFilter::Serialize(SArchive& archive)
{
    SMaterial::Serialize(archive);
    if (archive.IsStoring()) {
        archive << m_nLink;
        // Textures are stored by reference; any other input, and also a null one, goes through the
        // embedded form under kind 0.
        if (m_pInput && m_pInput->IsKindOf(&ZNV_RUNTIME_CLASS(STexture))) {
            archive << 1u;
            SWriteObjectRef(archive, m_pInput);
        } else {
            archive << 0u;
            SWriteEmbeddedObject(archive, m_pInput);
        }
        return;
    }
    SArRead(archive, m_nLink);
    // Files before version 301 have no kind word, and their input is read as a reference, hence
    // the preset of 1.
    uint32_t kind = 1;
    if (archive.Version() >= VERSION_FILTER_KIND)
        SArRead(archive, kind);
    SGraphicObject* object = nullptr;
    if (kind == 1)
        SReadObjectRef(archive, &object);
    else
        SReadEmbeddedObject(archive, &object);
    // Reading into a used filter replaces its input, so the old reference is given up first.
    // AsMaterial then passes on the reference that came with the new object, which is why no
    // AddRef follows.
    if (m_pInput)
        m_pInput->Release();
    m_pInput = AsMaterial(object);
}

// ---- Slot links ----------------------------------------------------------------------------------

void SWriteSlotLink(SArchive& archive, SMaterial* input)
{
    // An empty slot is a single 0 word. A filled one is 1, class name, object name and a kind
    // word, followed by the body only if the input is not a texture.
    if (input == nullptr) {
        archive << 0u;
        return;
    }
    bool texture = input->IsKindOf(&ZNV_RUNTIME_CLASS(STexture));
    archive << 1u << input->GetClass()->m_pszClassName << input->GetName() << (texture ? 1u : 0u);
    if (!texture)
        input->Serialize(archive);
}

SMaterial* SReadSlotLink(SArchive& archive, ESlotLinkPolicy policy, bool* unknownClass)
{
    // Cleared up front, so that an empty slot, a failed read and a rejected reference all return
    // null with the flag false.
    if (unknownClass)
        *unknownClass = false;
    uint32_t present = 0;
    if (!SArRead(archive, present) || present == 0)
        return nullptr;
    std::string className;
    std::string name;
    uint32_t kind = 0;
    if (!SArReadText(archive, className, SRESOURCE_REF_NAME_MAX) ||
        !SArReadText(archive, name, SRESOURCE_REF_NAME_MAX) || !SArRead(archive, kind))
        return nullptr;
    if (kind == 1) {
        SResourceCache* cache = SGetResourceCache();
        SGraphicObject* object = cache ? cache->GetOrCreate(className.c_str(), name.c_str(), 1) : nullptr;
        // The policy check releases the cache's object itself, because this return bypasses
        // AsMaterial, which would otherwise settle the reference.
        if (object && policy == SLOT_LINK_TEXTURE_REF && !object->IsKindOf(&ZNV_RUNTIME_CLASS(STexture))) {
            object->Release();
            return nullptr;
        }
        SMaterial* material = AsMaterial(object);
        // A cached material may be shared by several slots; testing for pending and loaded keeps a
        // second link from requesting the same load again.
        if (material && policy == SLOT_LINK_ANY_REF_LOAD && !material->IsLoadPending() && !material->IsLoaded())
            material->RequestAsyncLoad();
        return material;
    }
    SObject* created = SCRuntime::CreateObjectByName(className.c_str());
    // The kind is tested before the downcast, since the name comes from the stream and could name
    // a class that is no graphic object. The stream still stands before the body here, so the
    // caller cannot go on reading behind it.
    if (created == nullptr || !created->IsKindOf(&ZNV_RUNTIME_CLASS(SGraphicObject))) {
        if (created)
            created->Release();
        if (unknownClass)
            *unknownClass = true;
        return nullptr;
    }
    SGraphicObject* object = static_cast<SGraphicObject*>(created);
    object->SetName(name.c_str());
    object->Serialize(archive);
    // The body has been consumed by now. A graphic object that is no material is therefore dropped
    // with the stream already at the next field, and unknownClass stays false.
    return AsMaterial(object);
}

// One list feeds both the binding declarations and the binding calls below, so a class added here
// gets both and the two cannot drift apart.
#define ZNV_MATERIAL_CLASSES(X) \
    X(SMaterial)                \
    X(SFilter)                  \
    X(SBitmapMaterial)          \
    X(STexture)                 \
    X(SAniTexture)              \
    X(SCubeMapTexture)          \
    X(SRenderTargetTexture)     \
    X(SUiSceneNodeTexture)      \
    X(STexCoordFilter)          \
    X(SPannerFilter)            \
    X(SScalerFilter)            \
    X(SRotatorFilter)           \
    X(SOscillatorFilter)        \
    X(SCoordsFilter)            \
    X(SColorArgument)           \
    X(SConstColor)              \
    X(SAniColor)                \
    X(SVertexColor)             \
    X(SColorFilter)             \
    X(SBlendOperator)           \
    X(SBumpOperator)            \
    X(SUserMaterial)            \
    X(SFinalMaterial)           \
    X(SParticleMaterial)        \
    X(SNoiseParticelMaterial)   \
    X(STerrainMaterial)         \
    X(SFluidMaterial)           \
    X(SProjectMaterial)         \
    X(SGrayMaterial)            \
    X(SColorCoverMaterial)      \
    X(SPointSpriteMaterial)     \
    X(SEdgeMaterial)            \
    X(SZPassMaterial)           \
    X(SShadowMaterial)          \
    X(SNormalMapMaterial)       \
    X(SMotionBlurMaterial)      \
    X(SDistortMaterial)         \
    X(SBloomPreMaterial)        \
    X(SGaussBlurMaterial)       \
    X(SBloomPostRenderMaterial) \
    X(SFadeMaterial)            \
    X(SDepthOfFieldMaterial)    \
    X(SBloomMaterial)           \
    X(SFuzzyTargetTexture)      \
    X(SExchangeFilter)          \
    X(SMeshEdgeMateiral)

ZNV_DECLARE_CLASS_BINDINGS(ZNV_MATERIAL_CLASSES)

void SRegisterMaterialClasses()
{
    SRegisterEngineCoreClasses();
    ZNV_BIND_CLASSES(ZNV_MATERIAL_CLASSES)
}

// ---- Material clock ------------------------------------------------------------------------------

namespace {
std::atomic<bool> s_bTestTimeSet{false};
std::atomic<float> s_fTestEngineTime{0.0f};
std::atomic<float> s_fTestCycleTime{0.0f};
}  // namespace

float SGetMaterialEngineTime()
{
    // The acquire load pairs with the release store in SSetTestMaterialTime: a thread that sees
    // the flag also sees the times stored before it.
    if (s_bTestTimeSet.load(std::memory_order_acquire))
        return s_fTestEngineTime.load(std::memory_order_acquire);
    SGraphic* graphic = SGraphic::Instance();
    return graphic ? graphic->GetEngineTime() : 0.0f;
}

float SGetMaterialCycleTime()
{
    if (s_bTestTimeSet.load(std::memory_order_acquire))
        return s_fTestCycleTime.load(std::memory_order_acquire);
    SGraphic* graphic = SGraphic::Instance();
    return graphic ? graphic->GetCycleTime() : 0.0f;
}

void SSetTestMaterialTime(float engineTime, float cycleTime)
{
    // Both times go in before the flag. With the flag first, a reader could pick up the initial 0
    // or the times of an earlier test.
    s_fTestEngineTime.store(engineTime, std::memory_order_release);
    s_fTestCycleTime.store(cycleTime, std::memory_order_release);
    s_bTestTimeSet.store(true, std::memory_order_release);
}

// Only the flag falls; the stored times remain but are not read until the next set.
void SClearTestMaterialTime() { s_bTestTimeSet.store(false, std::memory_order_release); }
