// The animated node's draw: skin matrices on the GPU (one palette of at most 24 bones per stream),
// lights and ambient colour, the translucent two-pass draw of a fading node, highlight, cover and
// outline passes, skin overrides of carried characters, and the shadow, outline-mask and
// one-material draws other parts call.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/frustum.h"
#include "engine/core/graphic_log.h"
#include "engine/core/light.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/resource_cache.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/irender_interface.h"
#include "engine/graphic/material.h"
#include "engine/graphic/post_effect_material.h"
#include "engine/graphic/special_material.h"
#include "engine/skeletal/skel_attached.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/skeletal/triggers/node_triggers.h"
#include "engine/world/engine_capability_table.h"
#include "engine/world/map.h"

// These vertices are read as raw bytes in a fixed layout, so a member added to either type has to
// stop the build rather than shift the attributes.
static_assert(sizeof(SHWSkeletalVertex) == 52, "format 12 reads 52-byte vertices");
static_assert(sizeof(SHWNormalMapSkeletalVertex) == 76, "format 18 reads 76-byte vertices");

namespace {

// The format, primitive and transform numbers go to IRenderInterface as plain integers, so they
// follow what it expects and cannot be renumbered here alone. PASS_FLAG_CHARACTERS is a bit of the
// viewport's render flags that Render tests.
enum : int32_t {
    FORMAT_SKINNED = 12,
    FORMAT_SKINNED_NORMAL_MAP = 18,
    TRIANGLE_LIST = 3,
    TRANSFORM_WORLD = 0,
    TRANSFORM_VIEW = 1,
    TRANSFORM_PROJECTION = 2,
    PASS_FLAG_CHARACTERS = 0x100,
};

// Serves as the world transform of the draws, because the skin matrices already carry the vertices
// into world space, and as the inverse bind matrix of a bone that has none.
const SMatrix4 kIdentity;

uint32_t FrameCount()
{
    SGraphic* graphic = SGraphic::Instance();
    return graphic ? graphic->GetFrameCount() : 0;
}

float LightingPower()
{
    SGraphic* graphic = SGraphic::Instance();
    return graphic ? graphic->GetLightingPower() : 1.0f;
}

SMaterial* AsMaterial(SGraphicObject* object)
{
    return object && object->IsKindOf(&ZNV_RUNTIME_CLASS(SMaterial)) ? static_cast<SMaterial*>(object) : nullptr;
}

void LightOff(IRenderInterface* ri) { ri->SetLightingState(0, 0, 0, 0, nullptr, 0); }

// Color is filled in the order b, g, r, a, and afExtra puts the attenuation between the two shade
// parameters; both orders belong to the record's layout.
SLightRecord ToRecord(const SLightShading& s)
{
    SLightRecord r;
    r.nType = static_cast<int32_t>(s.nType);
    r.Color[0] = s.Colour.b;
    r.Color[1] = s.Colour.g;
    r.Color[2] = s.Colour.r;
    r.Color[3] = s.Colour.a;
    for (int c = 0; c < 3; ++c) {
        r.afPosition[c] = s.Position[c];
        r.afDirection[c] = s.Direction[c];
    }
    r.fRange = s.fRange;
    r.afExtra[0] = s.fShadeParam1;
    r.afExtra[1] = s.fAttenuation;
    r.afExtra[2] = s.fShadeParam2;
    return r;
}

// The material's load is driven while it is not there: its wait hook when the load is in flight,
// else an asynchronous request.
void DriveLoad(SGraphicObject* object)
{
    if (object->IsLoadPending())
        object->WaitLoadHook();
    else
        object->RequestAsyncLoad();
}

}  // namespace

// Collects one stream's bones from the full skin: a palette of 5, 2, 9 puts skin[5], skin[2] and
// skin[9] in places 0 to 2. The buffer is one for the process, so the result holds only until the
// next call. Palette entries are not checked here; DrawStreams does that first.
SMatrix4* GatherBonePalette(const SMatrix4* skin, const uint32_t* palette, uint32_t count)
{
    static SMatrix4* s_pPalette = new SMatrix4[SSKIN_PALETTE_MAX];
    count = std::min<uint32_t>(count, SSKIN_PALETTE_MAX);
    for (uint32_t k = 0; k < count; ++k)
        s_pPalette[k] = skin[palette[k]];
    return s_pPalette;
}

// ---- Skin matrices -------------------------------------------------------------------------------

const SMatrix4* SSkeletalInstance::GetBoneMatrices() const
{
    // With a borrowed skeleton the pose is the owner's; a missing owner, an unloaded mesh or an
    // empty pose all give null. The pointer aims into the vector of slot 0, so it must not be kept
    // across a resize of that vector.
    const SSkeletalInstance* source = this;
    if (m_Flags & FLAG_USE_OWNER_SKELETON)
        source = m_pSkeletonOwner;
    if (source == nullptr || source->m_pMesh == nullptr || !source->m_pMesh->IsLoaded() ||
        source->m_FrameData[0].m_BoneMatrices.empty())
        return nullptr;
    return source->m_FrameData[0].m_BoneMatrices.data();
}

uint32_t SSkeletalInstance::GetBoneMatrixCount() const
{
    const SSkeletalInstance* source = (m_Flags & FLAG_USE_OWNER_SKELETON) ? m_pSkeletonOwner : this;
    // A non-null result of GetBoneMatrices proves that source is set and posed, so it is tested
    // before source is used.
    return GetBoneMatrices() ? static_cast<uint32_t>(source->m_FrameData[0].m_BoneMatrices.size()) : 0;
}

// Rebuilt on every call and kept in m_MeshWorldMatrix, so a held pointer sees the contents change
// with the next call. The product applies the mesh matrix first, then the node's world matrix.
const SMatrix4* SSkeletalInstance::GetMeshWorldMatrix()
{
    SMatrix4 meshMatrix = m_pMesh ? m_pMesh->GetLocalMatrix() : SMatrix4();
    if (m_pMesh && std::fabs(m_fScale - 1.0f) > 0.005f)
        GetScaledMeshMatrix(meshMatrix);
    m_MeshWorldMatrix = meshMatrix * GetWorldMatrix();
    return &m_MeshWorldMatrix;
}

// A borrowed skeleton brings its owner's placement and scale with it, so the part is drawn where
// the owner stands. Both meshes have to be loaded.
const SMatrix4* SSkeletalInstance::GetSkeletonMeshWorldMatrix()
{
    SSkeletalInstance* source = (m_Flags & FLAG_USE_OWNER_SKELETON) ? m_pSkeletonOwner : this;
    if (source == nullptr || source->m_pMesh == nullptr || !source->m_pMesh->IsLoaded() || m_pMesh == nullptr ||
        !m_pMesh->IsLoaded())
        return nullptr;
    return source->GetMeshWorldMatrix();
}

// Hands out the stored skin while FLAG_SKIN_MATRICES_VALID is up and the size fits the mesh. A
// change of pose shows only once that flag is cleared, which is why StartAfterimage clears it
// before it takes its copy.
SMatrix4* SSkeletalInstance::PrepareSkinMatrices()
{
    if (m_pMesh == nullptr)
        return nullptr;
    const size_t bones = m_pMesh->m_Bones.size();
    if ((m_Flags & FLAG_SKIN_MATRICES_VALID) && m_SkinMatrices.size() == bones)
        return m_SkinMatrices.data();
    if (m_SkinMatrices.size() < bones) {
        SMatrix4 zero;
        std::fill(zero.m, zero.m + 16, 0.0f);
        m_SkinMatrices.resize(bones, zero);
    }
    if (m_SkinMatrices.empty())
        return nullptr;
    ComputeSkinMatrices(m_SkinMatrices.data());
    m_Flags |= FLAG_SKIN_MATRICES_VALID;
    return m_SkinMatrices.data();
}

// A bone's matrix is inverse bind, then pose, then world: it takes a vertex from the bind pose
// into the bone's space, on to the present pose and into the world. out must hold one matrix for
// each bone of the mesh. Null means that no skin could be made.
SMatrix4* SSkeletalInstance::ComputeSkinMatrices(SMatrix4* out)
{
    if (m_pMesh == nullptr || !m_pMesh->IsLoaded())
        return nullptr;
    const SMatrix4* bones = GetBoneMatrices();
    const SMatrix4* world = GetSkeletonMeshWorldMatrix();
    if (world == nullptr)
        return nullptr;
    // Copied, because world points at a member that the next GetMeshWorldMatrix call overwrites.
    const SMatrix4 w = *world;
    const size_t n = m_pMesh->m_Bones.size();
    const std::vector<SMatrix4>& invBind = m_pMesh->m_InvBindMatrices;
    auto inv = [&](size_t i) -> const SMatrix4& { return i < invBind.size() ? invBind[i] : kIdentity; };
    // With no pose yet, the world matrix alone places the whole mesh rigidly, in its bind shape.
    if (bones == nullptr) {
        for (size_t i = 0; i < n; ++i)
            out[i] = w;
        return out;
    }
    if (m_Flags & FLAG_USE_OWNER_SKELETON) {
        uint32_t mapCount = 0;
        const uint16_t* map = GetBoneMap(&mapCount);
        if (map == nullptr || mapCount == 0)
            return nullptr;
        const uint32_t m = GetBoneMatrixCount();
        // map[i] is the owner's bone for this mesh's bone i: with a map of 0, 4, bone 1 takes its
        // own inverse bind matrix but the owner's matrix 4. A bone past the map, or mapped past
        // the owner's pose, just follows the world matrix.
        for (size_t i = 0; i < n; ++i)
            out[i] = i < mapCount && map[i] < m ? inv(i) * bones[map[i]] * w : w;
        return out;
    }
    const uint32_t m = GetBoneMatrixCount();
    for (size_t i = 0; i < n; ++i)
        out[i] = i < m ? inv(i) * bones[i] * w : w;
    return out;
}

// ---- Materials -----------------------------------------------------------------------------------

SMaterial* SSkeletalInstance::GetMaterial(uint32_t slot) const
{
    // An override with a null material falls through to the next source, which is how DrawMesh
    // gives a slot back after it has lent a skin.
    if (slot < m_NodeMaterials.size() && m_NodeMaterials[slot].m_Material)
        return m_NodeMaterials[slot].m_Material;
    if (SMaterial* node = AsMaterial(SSceneNode::GetMaterial(slot)))
        return node;
    if (m_pMesh && slot < m_pMesh->m_Materials.size())
        return m_pMesh->m_Materials[slot].m_Material;
    return nullptr;
}

void SSkeletalInstance::SetSkin(const SSkelMeshMaterial& skin, uint32_t slot)
{
    // Setting slot 3 on an empty list makes four records; slots 0 to 2 stay empty and still show
    // the scene node's or the mesh's material.
    if (m_NodeMaterials.size() <= slot)
        m_NodeMaterials.resize(static_cast<size_t>(slot) + 1);
    // The record's copy takes the new references before it drops the old ones.
    m_NodeMaterials[slot] = skin;
}

// True does not promise a material: a slot with none gives true and null in out. False means that
// the material is not loaded; its load is pushed on, and the callers leave the section out of this
// draw.
bool SSkeletalInstance::SlotMaterial(uint32_t slot, SMaterial** out) const
{
    SMaterial* m = GetMaterial(slot);
    if (m && !m->IsLoaded()) {
        DriveLoad(m);
        return false;
    }
    *out = m;
    return true;
}

// ---- Section draws -------------------------------------------------------------------------------

template <class Section>
void SSkeletalInstance::DrawStreams(IRenderInterface* ri, const Section& section, int32_t format,
                                   const SMatrix4* given)
{
    for (auto* stream : section.m_Streams) {
        if (stream == nullptr || stream->m_BonePalette.empty())
            continue;
        const SMatrix4* skin = given ? given : PrepareSkinMatrices();
        if (skin == nullptr)
            return;
        // The loader checks palettes against the bones; a stream built otherwise that does not fit
        // the shader's 24 matrices or names a bone past the skin is not drawn.
        const size_t count = stream->m_BonePalette.size();
        bool fits = count <= SSKIN_PALETTE_MAX;
        // The limit is the live skin's size even when a skin was given, so DrawAfterimages has to
        // pass over copies shorter than that.
        for (size_t k = 0; k < count && fits; ++k)
            fits = stream->m_BonePalette[k] < m_SkinMatrices.size();
        if (!fits)
            continue;
        SMatrix4* matrices = GatherBonePalette(skin, stream->m_BonePalette.data(), static_cast<uint32_t>(count));
        if (!ri->SetVertexStream(format, stream))
            continue;
        if (!ri->SetIndexStream(&stream->m_IndexStream))
            continue;
        // The matrices lie in the shared palette buffer, so they are sent before the next stream
        // refills it.
        ri->SetSkinnedBoneMatries(static_cast<int32_t>(count), matrices);
        ri->DrawPrimitive(TRIANGLE_LIST, 0, static_cast<int32_t>(stream->m_IndexStream.GetCount() / 3), 0);
    }
}

void SSkeletalInstance::SetSectionLights(IRenderInterface* ri, const SSkelRenderOptions* options, uint32_t count)
{
    float scale = 1.0f;
    if (options->m_bMapLightScale)
        if (SMap* map = SGetCurrentMap())
            scale = map->m_LightParam2;
    count = std::min<uint32_t>(count, MAX_LIGHTS);
    for (uint32_t k = 0; k < count; ++k) {
        if (m_Lights[k] == nullptr)
            continue;
        SLightShading shading;
        m_Lights[k]->GetLightInfo(&shading, scale);
        // The factors multiply: a channel of 0.8 with intensity 0.5 and light scale 1.5 goes out
        // as 0.6. Only the local shading is changed, so the light itself keeps its colour for
        // other nodes.
        shading.Colour = shading.Colour * m_LightIntensities[k] * m_fLightScale;
        const SLightRecord record = ToRecord(shading);
        ri->SetLight(static_cast<int32_t>(k), &record);
    }
    ri->SetAmbientColor(m_AmbientColor);
    ri->SetLightingState(1, 1, 0, 0, nullptr, 0);
}

// Gives the edge material the vector from the camera to bone 0, turned into view axes. The
// subtraction has already taken out the camera's position, so the view matrix is applied as to a
// direction, without its translation.
void SSkeletalInstance::FillEdgeMaterial(SViewport* viewport, SEdgeMaterial& edge)
{
    SCamera& camera = viewport->m_Camera;
    const SVector3 d = GetBonePosByIndex(0) - camera.GetPosition(0);
    const SMatrix4& view = camera.GetViewMatrix();
    const SVector3 offset = d.TransformNormal(view);
    edge.m_afEye[0] = offset.x;
    edge.m_afEye[1] = offset.y;
    edge.m_afEye[2] = offset.z;
}

namespace {

// (0, 0, 0, 1) plus the highlight and cover colours, each channel saturated.
SColorI HighlightColor(uint32_t highlight, uint32_t cover, bool withHighlight, bool withCover)
{
    // Alpha starts at 1, so it saturates whatever is added and the result is opaque. Red values of
    // 0x80 and 0xC0 add up to about 1.25, are cut to 1 and give 255.
    float c[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    auto add = [&c](uint32_t argb) {
        c[0] += static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
        c[1] += static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
        c[2] += static_cast<float>(argb & 0xFF) / 255.0f;
        c[3] += static_cast<float>(argb >> 24) / 255.0f;
    };
    if (withHighlight)
        add(highlight);
    if (withCover)
        add(cover);
    uint8_t b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<uint8_t>(std::min(std::max(c[i], 0.0f), 1.0f) * 255.0f);
    return SColorI(b[0], b[1], b[2], b[3]);
}

}  // namespace

// Section i uses material slot i. The wrapping materials exclude each other and are tried in the
// order depth only, fade, highlight or cover, so a fading section gets no highlight edge. They
// live on the stack for one section, so its draw has to be issued within the same turn of the
// loop.
void SSkeletalInstance::DrawSkinnedSections(IRenderInterface* ri, SViewport* viewport, uint32_t lighting,
                                            const SSkelRenderOptions* options, SSkeletalMeshLODModel* lod)
{
    if (lod->m_HWSections.empty())
        return;
    if (lighting)
        SetSectionLights(ri, options, m_nLightCount);
    else
        LightOff(ri);
    for (uint32_t i = 0; i < lod->m_HWSections.size(); ++i) {
        SMaterial* m = nullptr;
        if (!SlotMaterial(i, &m))
            continue;
        SZPassMaterial zpass;
        SFadeMaterial fade;
        SEdgeMaterial edge;
        SMaterial* pass = m;
        if (options->m_bDepthOnly) {
            zpass.m_pInner = m;
            pass = &zpass;
        } else if (options->m_bFade) {
            fade.m_pInner = m;
            fade.m_FadeColor = SColorI::FromARGB(options->m_FadeColor);
            pass = &fade;
        } else if (options->m_bHighlight || options->m_bCover) {
            edge.m_EdgeColor = HighlightColor(m_HighlightColor, m_CoverColor, options->m_bHighlight != 0,
                                              options->m_bCover != 0);
            edge.m_nBlend = 0;
            edge.m_nAdditive = options->m_bAdditive;
            edge.m_pInner = m;
            FillEdgeMaterial(viewport, edge);
            pass = &edge;
        }
        // A refused material skips the section; drawing on would use the material set before it.
        if (!ri->SetMaterial(pass))
            continue;
        DrawStreams(ri, lod->m_HWSections[i], FORMAT_SKINNED);
    }
}

void SSkeletalInstance::DrawNormalMapSections(IRenderInterface* ri, SViewport* viewport, uint32_t lighting,
                                              const SSkelRenderOptions* options, SSkeletalMeshLODModel* lod)
{
    if (lod->m_HWNormalMapSections.empty())
        return;
    // Highlight and cover turn the lights off for these sections, whereas DrawSkinnedSections
    // keeps them on.
    if (lighting && !options->m_bHighlight && !options->m_bCover)
        SetSectionLights(ri, options, m_nLightCount);
    else
        LightOff(ri);
    const SVector3 eye = viewport->m_Camera.GetPosition(0);
    for (uint32_t i = 0; i < lod->m_HWNormalMapSections.size(); ++i) {
        SMaterial* m = nullptr;
        if (!SlotMaterial(i, &m))
            continue;
        SNormalMapMaterial normalMap;
        // The normal map material sits between the slot's material and the pass material, so the
        // passes below wrap normalMap and not m.
        normalMap.m_pTexture = m;
        // The two extra textures come from the mesh even when the node overrides the slot's
        // material: a lent skin changes only the base.
        if (i < m_pMesh->m_Materials.size()) {
            normalMap.m_pTexture1 = m_pMesh->m_Materials[i].m_Texture1;
            normalMap.m_pTexture2 = m_pMesh->m_Materials[i].m_Texture2;
        }
        normalMap.m_LightDirection = eye;
        SZPassMaterial zpass;
        SFadeMaterial fade;
        SEdgeMaterial edge;
        SMaterial* pass = &normalMap;
        if (options->m_bDepthOnly) {
            zpass.m_pInner = &normalMap;
            pass = &zpass;
        } else if (options->m_bFade) {
            fade.m_pInner = &normalMap;
            fade.m_FadeColor = SColorI::FromARGB(options->m_FadeColor);
            pass = &fade;
        } else if (options->m_bHighlight || options->m_bCover) {
            edge.m_EdgeColor = HighlightColor(m_HighlightColor, m_CoverColor, options->m_bHighlight != 0,
                                              options->m_bCover != 0);
            edge.m_nAdditive = options->m_bAdditive;
            edge.m_pInner = &normalMap;
            FillEdgeMaterial(viewport, edge);
            pass = &edge;
        }
        if (!ri->SetMaterial(pass))
            continue;
        DrawStreams(ri, lod->m_HWNormalMapSections[i], FORMAT_SKINNED_NORMAL_MAP);
    }
}

// Paints the sections in one colour through the shadow material; it serves the shadow with black
// and the outline mask with its caller's colour. A section whose material is not loaded leaves a
// gap in the silhouette.
void SSkeletalInstance::DrawFlat(IRenderInterface* ri, SSkeletalMeshLODModel* lod, bool normalMapList, uint32_t color)
{
    const size_t slots = normalMapList ? lod->m_HWNormalMapSections.size() : lod->m_HWSections.size();
    for (uint32_t i = 0; i < slots; ++i) {
        LightOff(ri);
        SMaterial* m = nullptr;
        if (!SlotMaterial(i, &m))
            continue;
        SShadowMaterial shadow;
        shadow.m_pCaster = m;
        shadow.m_ShadowColor = SColorI::FromARGB(color);
        if (!ri->SetMaterial(&shadow))
            continue;
        // The 76-byte streams always bind as their own format: read as format 12 they would be
        // garbage.
        if (normalMapList)
            DrawStreams(ri, lod->m_HWNormalMapSections[i], FORMAT_SKINNED_NORMAL_MAP);
        else
            DrawStreams(ri, lod->m_HWSections[i], FORMAT_SKINNED);
    }
}

// ---- The node's draws ----------------------------------------------------------------------------

template <class Fn>
void SSkeletalInstance::ForEachReadyChild(Fn fn)
{
    // A hidden carrier draws none of its characters. m_bReady is only as fresh as the carrier's
    // last PrepareAttachments, so that call has to come first.
    if (!(m_Flags & FLAG_FADE_VISIBLE))
        return;
    for (auto& group : m_AttachedGroups)
        for (auto& e : group.second) {
            SSkelAttached* a = e.second;
            if (a == nullptr || !a->m_bVisible || !a->m_bReady)
                continue;
            if (SSkeletalInstance* child = SAsCharacter(a->m_pNode))
                fn(child);
        }
}

// Draws the node's own sections, then the carried parts, recursing through carried characters with
// the same options. Lights and ambient colour have to be set on the node beforehand, since the
// children copy them from here instead of looking for their own.
void SSkeletalInstance::DrawMesh(IRenderInterface* ri, SViewport* viewport, uint32_t lighting,
                                 const SSkelRenderOptions* options)
{
    if (m_pMesh == nullptr || !m_pMesh->IsLoaded())
        return;
    ri->SetTransform(TRANSFORM_WORLD, kIdentity);
    if ((m_Flags & FLAG_FADE_VISIBLE) && m_nLod < m_pMesh->m_LODModels.size() && m_pMesh->m_LODModels[m_nLod]) {
        SSkeletalMeshLODModel* lod = m_pMesh->m_LODModels[m_nLod];
        if (m_pMesh->m_UseNormalMap)
            DrawNormalMapSections(ri, viewport, lighting, options, lod);
        else
            DrawSkinnedSections(ri, viewport, lighting, options, lod);
    }
    SResourceCache* cache = SGetResourceCache();
    for (auto& group : m_AttachedGroups) {
        SMaterial* skin = nullptr;
        int32_t skinSlot = -1;
        auto info = m_DynamicAttachInfos.find(group.first);
        if (info != m_DynamicAttachInfos.end() && info->second.m_nSkinSlot != -1 && !info->second.m_SkinClass.empty() &&
            !info->second.m_SkinName.empty() && cache) {
            // The lookup hands over a reference, which is given back after the group is drawn, or
            // at once if the object is no material.
            SGraphicObject* o =
                cache->GetOrCreate(info->second.m_SkinClass.c_str(), info->second.m_SkinName.c_str(), 1);
            if (SMaterial* material = AsMaterial(o)) {
                skin = material;
                skinSlot = info->second.m_nSkinSlot;
            } else if (o) {
                o->Release();
            }
        }
        for (auto& e : group.second) {
            SSkelAttached* a = e.second;
            if (a == nullptr || a->m_pNode == nullptr || !a->m_bVisible)
                continue;
            SSkeletalInstance* child = SAsCharacter(a->m_pNode);
            if (child == nullptr) {
                // A fading node goes through DrawMesh twice; without this test its plain parts
                // would be drawn in the depth pass as well.
                if (!options->m_bDepthOnly)
                    a->Render(ri, viewport);
                continue;
            }
            if (!a->m_bReady || !(m_Flags & FLAG_FADE_VISIBLE))
                continue;
            child->m_nRenderFrame = FrameCount();
            SMaterial* kept = nullptr;
            // Without a lent skin, skinSlot is -1 and this becomes the largest unsigned number, so
            // slot may be used only where skin is set.
            const uint32_t slot = static_cast<uint32_t>(skinSlot);
            if (skin) {
                // SetSkin drops the record's reference to the present material, so an extra one
                // keeps it alive until it is put back.
                kept = slot < child->m_NodeMaterials.size() ? child->m_NodeMaterials[slot].m_Material : nullptr;
                if (kept)
                    kept->AddRef();
                SSkelMeshMaterial over;
                over.m_Material = skin;
                // The record gives up a reference when it goes out of scope, so it needs one of
                // its own besides the one the group holds.
                skin->AddRef();
                child->SetSkin(over, slot);
            }
            child->PrepareAttachments();
            // The child is lit as its carrier is, so the parts of one figure do not differ in
            // light.
            child->m_nLightCount = m_nLightCount;
            child->m_AmbientColor = m_AmbientColor;
            for (uint32_t k = 0; k < m_nLightCount && k < MAX_LIGHTS; ++k) {
                child->m_Lights[k] = m_Lights[k];
                child->m_LightIntensities[k] = m_LightIntensities[k];
            }
            child->DrawMesh(ri, viewport, lighting, options);
            if (!options->m_bDepthOnly)
                child->RenderAttachedNodes(ri, viewport);
            if (skin) {
                // If the slot had no override, kept is null, and the empty record lets the child's
                // usual material show again.
                SSkelMeshMaterial back;
                back.m_Material = kept;  // the record drops the kept reference when it goes
                child->SetSkin(back, slot);
            }
        }
        if (skin)
            skin->Release();
    }
}

void SSkeletalInstance::DrawEdgePass(IRenderInterface* ri, SViewport* viewport, uint32_t lighting,
                                     const SSkelRenderOptions* options)
{
    // The z function of the edge is replaced by (0, 3) below even when no section was drawn. Each
    // child sets and replaces it again for itself.
    ri->SetZFunction(1, 4);
    ri->SetTransform(TRANSFORM_WORLD, kIdentity);
    SSkeletalMeshLODModel* lod = m_pMesh && m_nLod < m_pMesh->m_LODModels.size() ? m_pMesh->m_LODModels[m_nLod] : nullptr;
    // Only the plain sections get an edge; a mesh with normal map sections alone draws nothing
    // here, though its characters still have their turn.
    if ((m_Flags & FLAG_FADE_VISIBLE) && lod && !lod->m_HWSections.empty()) {
        LightOff(ri);
        for (uint32_t i = 0; i < lod->m_HWSections.size(); ++i) {
            SMaterial* m = nullptr;
            if (!SlotMaterial(i, &m))
                continue;
            SEdgeMaterial edge;
            edge.m_EdgeColor = SColorI::FromARGB(m_EdgeColor);
            edge.m_nBlend = 0;
            edge.m_nAdditive = 1;
            edge.m_pInner = m;
            edge.m_nBlendMode = 4;
            FillEdgeMaterial(viewport, edge);
            if (ri->SetMaterial(&edge))
                DrawStreams(ri, lod->m_HWSections[i], FORMAT_SKINNED);
        }
    }
    ri->SetZFunction(0, 3);
    ForEachReadyChild([&](SSkeletalInstance* child) { child->DrawEdgePass(ri, viewport, lighting, options); });
}

// Unlike DrawMesh this needs the configuration loaded too. No lights are used, and the one colour
// goes down unchanged to the carried characters, so the whole figure makes a single shape.
void SSkeletalInstance::DrawOutlineMask(IRenderInterface* ri, SViewport* viewport, const SColorI& color)
{
    SSkeletalMeshCFG* cfg = m_pMesh ? m_pMesh->m_Config : nullptr;
    if (m_pMesh == nullptr || !m_pMesh->IsLoaded() || cfg == nullptr || !cfg->IsLoaded())
        return;
    ri->SetTransform(TRANSFORM_WORLD, kIdentity);
    if ((m_Flags & FLAG_FADE_VISIBLE) && m_nLod < m_pMesh->m_LODModels.size() && m_pMesh->m_LODModels[m_nLod])
        DrawFlat(ri, m_pMesh->m_LODModels[m_nLod], m_pMesh->m_UseNormalMap != 0, color.ToARGB());
    ri->SetZFunction(0, 3);
    ForEachReadyChild([&](SSkeletalInstance* child) {
        // The recursion reads m_bReady on the child's own characters, which this call brings up to
        // date.
        child->PrepareAttachments();
        child->DrawOutlineMask(ri, viewport, color);
    });
}

void SSkeletalInstance::DrawShadowCaster(IRenderInterface* ri, SViewport* viewport, const SMatrix4& projection)
{
    SSkeletalMeshCFG* cfg = m_pMesh ? m_pMesh->m_Config : nullptr;
    if (m_pMesh == nullptr || !m_pMesh->IsLoaded() || cfg == nullptr || !cfg->IsLoaded())
        return;
    ri->SetTransform(TRANSFORM_WORLD, kIdentity);
    // The view comes from the viewport's camera but the projection from the caller. Neither is put
    // back here, so a later pass has to set its own.
    ri->SetTransform(TRANSFORM_VIEW, viewport->m_Camera.GetViewMatrix());
    ri->SetTransform(TRANSFORM_PROJECTION, projection);
    if ((m_Flags & FLAG_FADE_VISIBLE) && m_nLod < m_pMesh->m_LODModels.size() && m_pMesh->m_LODModels[m_nLod])
        DrawFlat(ri, m_pMesh->m_LODModels[m_nLod], m_pMesh->m_UseNormalMap != 0, 0xFF000000u);
    ForEachReadyChild([&](SSkeletalInstance* child) {
        child->PrepareAttachments();
        child->DrawShadowCaster(ri, viewport, projection);
    });
}

// The caller's material replaces those of the slots, so no slot material has to be loaded. Only
// the plain sections are drawn, not the normal map ones.
void SSkeletalInstance::DrawWithMaterial(IRenderInterface* ri, SViewport* viewport, SMaterial* material)
{
    if (m_pMesh == nullptr || !m_pMesh->IsLoaded() || material == nullptr)
        return;
    ri->SetTransform(TRANSFORM_WORLD, kIdentity);
    SSkeletalMeshLODModel* lod = m_nLod < m_pMesh->m_LODModels.size() ? m_pMesh->m_LODModels[m_nLod] : nullptr;
    if ((m_Flags & FLAG_FADE_VISIBLE) && lod) {
        for (const SHWMatSection& section : lod->m_HWSections) {
            LightOff(ri);
            if (ri->SetMaterial(material))
                DrawStreams(ri, section, FORMAT_SKINNED);
        }
    }
    ForEachReadyChild([&](SSkeletalInstance* child) { child->DrawWithMaterial(ri, viewport, material); });
}

// Freezes the present skin, with its LOD and timing values, for DrawAfterimages. Once
// MAX_AFTERIMAGES copies exist a new one is dropped rather than traded for the oldest, but the
// carried characters are still asked, since each has a list of its own.
void SSkeletalInstance::StartAfterimage(const uint32_t* colour, const SPhontom* key)
{
    if (key == nullptr)
        return;
    if (m_Afterimages.size() < MAX_AFTERIMAGES) {
        SAfterimage a;
        a.m_nLod = m_nLod;
        // A carried character anchors its copy at bone 0 of its carrier, so the copies of one
        // figure share a position.
        SSkeletalInstance* from = m_pAttachOwner ? m_pAttachOwner : this;
        a.m_Position = from->GetBonePosByIndex(0);
        if (key->m_Mode == 2)
            a.m_Position.y = from->GetBox().min.y;
        a.m_fLifetime = key->m_ParamA;
        a.m_fValue2 = key->m_ParamB;
        a.m_fFadeLimit = key->m_ParamC;
        a.m_nValue4 = key->m_Mode;
        // The pose of this moment: later frames move the character on, the copy stays.
        m_Flags &= ~FLAG_SKIN_MATRICES_VALID;
        // The copy takes the whole buffer, because DrawAfterimages compares its length with that
        // of m_SkinMatrices and skips a shorter one.
        if (const SMatrix4* skin = PrepareSkinMatrices())
            a.m_SkinMatrices.assign(skin, skin + m_SkinMatrices.size());
        // One line per trail, not per copy: a runner lays a copy at every step.
        const bool trailStarts = m_Afterimages.empty();
        m_Afterimages.push_back(std::move(a));
        if (trailStarts)
            SGraphicLogLine() << "Afterimage Of Node " << GetID();
    }
    for (auto& group : m_AttachedGroups)
        for (auto& e : group.second)
            if (SSkeletalInstance* child = e.second ? SAsCharacter(e.second->m_pNode) : nullptr)
                child->StartAfterimage(colour, key);
}

void SSkeletalInstance::DrawAfterimages(IRenderInterface* ri)
{
    if (m_Afterimages.empty() || m_pMesh == nullptr || !m_pMesh->IsLoaded() || !(m_Flags & FLAG_FADE_VISIBLE))
        return;
    ri->SetTransform(TRANSFORM_WORLD, kIdentity);
    LightOff(ri);
    for (const SAfterimage& a : m_Afterimages) {
        // A copy is passed over if the skin has grown since, if its LOD model is gone, or if its
        // lifetime is not above zero, which would spoil the division below.
        if (a.m_SkinMatrices.size() < m_SkinMatrices.size() || a.m_nLod >= m_pMesh->m_LODModels.size() ||
            m_pMesh->m_LODModels[a.m_nLod] == nullptr || a.m_fLifetime <= 0.0f)
            continue;
        // The copy fades out over its lifetime, or sooner over its fade limit when it has one.
        float left = 1.0f - a.m_fAge / a.m_fLifetime;
        if (a.m_fFadeLimit > 0.0f)
            left = std::min(left, 1.0f - a.m_fFade / a.m_fFadeLimit);
        left = SClampF(left, 0.0f, 1.0f);
        // An age of 0.2 in a lifetime of 0.5 leaves 0.6; a fade of 0.3 against a limit of 0.6
        // leaves 0.5. The smaller wins, and 127.5 is cut to 127.
        const uint32_t alpha = static_cast<uint32_t>(left * 255.0f);
        SSkeletalMeshLODModel* lod = m_pMesh->m_LODModels[a.m_nLod];
        const bool normalMap = m_pMesh->m_UseNormalMap != 0;
        const size_t slots = normalMap ? lod->m_HWNormalMapSections.size() : lod->m_HWSections.size();
        for (uint32_t i = 0; i < slots; ++i) {
            SMaterial* m = nullptr;
            if (!SlotMaterial(i, &m))
                continue;
            SNormalMapMaterial inner;
            inner.m_pTexture = m;
            SFadeMaterial fade;
            fade.m_pInner = normalMap ? &inner : m;
            fade.m_FadeColor = SColorI::FromARGB(alpha << 24);
            if (!ri->SetMaterial(&fade))
                continue;
            if (normalMap)
                DrawStreams(ri, lod->m_HWNormalMapSections[i], FORMAT_SKINNED_NORMAL_MAP, a.m_SkinMatrices.data());
            else
                DrawStreams(ri, lod->m_HWSections[i], FORMAT_SKINNED, a.m_SkinMatrices.data());
        }
    }
}

// Fills the light members that DrawMesh and the carried characters read, draws the body by the
// fading, two-pass or plain path, then the afterimages and hung nodes. Nothing is drawn for a node
// set to animate always or for a viewport without the character bit.
void SSkeletalInstance::Render(IRenderInterface* ri, SViewport* viewport)
{
    if ((m_Flags & FLAG_ALWAYS_ANIMATE) || !(viewport->m_nRenderFlags & PASS_FLAG_CHARACTERS) ||
        CheckResourceReady(0) == 0)
        return;
    PrepareAttachments();
    const uint8_t fade = GetFadeFlags();
    // An active fade in or out takes the translucent path even while alpha is still 1; without a
    // direction only an alpha below 1 does.
    const bool translucent =
        (fade & FADE_ACTIVE) && ((fade & (FADE_IN | FADE_OUT)) != 0 || GetFadeAlpha() < 1.0f);
    // With the count back at 0, pointers left in m_Lights by an earlier frame are not used.
    m_nLightCount = 0;
    m_AmbientColor = 0xFF3F3F3Fu;
    m_nRenderFrame = FrameCount();

    uint32_t lighting = 0;
    const uint32_t dynamic = SGetEngineCapabilityTable().Current().m_UseDynamicLighting;
    if ((m_Flags & FLAG_DYNAMIC_LIGHTING) && dynamic) {
        lighting = dynamic;
        const float power = LightingPower();
        SOctreeSceneManager* scene = GetScene();
        if (scene) {
            const SBox& box = m_BoneBox;
            // The search for lights reaches further for a larger body: a box of 2 by 1 by 2 has a
            // diagonal of 3 and so a radius of 12. An infinite box gets an infinite radius, any
            // other box that is not finite gets 0.
            const float radius = box.IsInfinite() ? std::numeric_limits<float>::infinity()
                                 : box.IsFinite() ? 4.0f * (box.max - box.min).Length()
                                                  : 0.0f;
            SLight* found[MAX_LIGHTS] = {};
            const SVector3 centre = m_bBoneBoxInWorld ? box.GetCenter() : box.GetCenter().TransformCoord(GetWorldMatrix());
            const int n = scene->GetLights(centre, radius, found, 1, MAX_LIGHTS);
            for (int i = 0; i < n && m_nLightCount < MAX_LIGHTS; ++i) {
                SLight* light = found[i];
                // Spot lights are dropped after the query, so one that was found has still used up
                // a place among the MAX_LIGHTS asked for.
                if (light == nullptr || light->m_LightType == SLight::TYPE_SPOT)
                    continue;
                m_Lights[m_nLightCount] = light;
                m_LightIntensities[m_nLightCount] = light->m_KeepColour ? 1.0f : power;
                ++m_nLightCount;
            }
        }
        float ambient[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        if (scene) {
            // Starting at 0 makes the ambient colour black if the query writes nothing, while a
            // node outside a scene keeps the white set above.
            uint32_t colour = 0;
            scene->GetVolumeAt(GetPosition(), &colour, 0);
            ambient[0] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
            ambient[1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
            ambient[2] = static_cast<float>(colour & 0xFF) / 255.0f;
            ambient[3] = static_cast<float>(colour >> 24) / 255.0f;
            if (SGraphic* graphic = SGraphic::Instance())
                for (int slot = 0; slot < 4; ++slot) {
                    const SMapSlot& s = graphic->GetMapSlot(slot);
                    // Only the slot that holds this node's scene counts, and the first match ends
                    // the search, so the light scale is applied at most once.
                    if (s.pScene != scene || s.pMap == nullptr || !s.pMap->IsKindOf(&ZNV_RUNTIME_CLASS(SMap)))
                        continue;
                    for (float& c : ambient)
                        c *= static_cast<SMap*>(s.pMap)->m_EffectLightScale;
                    break;
                }
        }
        uint32_t packed = 0;
        for (int c = 0; c < 4; ++c) {
            const float v = ambient[c] * m_fAmbientScale * power * 255.0f;
            const uint32_t byte = static_cast<uint32_t>(std::min(std::max(v, 0.0f), 255.0f));
            // Red, green, blue and alpha go to bits 16, 8, 0 and 24. An ambient channel of 0.5
            // with both factors at 1 gives 127.5, stored as 127 or 0x7F.
            packed |= byte << (c == 3 ? 24 : 16 - 8 * c);
        }
        m_AmbientColor = packed;
    }

    SSkelRenderOptions options;
    options.m_bHighlight = (m_Flags & FLAG_RENDER_SWITCH_B) ? 1 : 0;
    options.m_bCover = (m_Flags & FLAG_COVER_ON) ? 1 : 0;
    options.m_bAdditive = (m_Flags & FLAG_RENDER_SWITCH_A) ? 1 : 0;
    options.m_bMapLightScale = 1;
    if (translucent) {
        // The depth of the figure is laid down first, unlit, so that the blended draw after it
        // does not show limbs through the body. Both draws go through DrawMesh, so carried
        // characters take part in both.
        SSkelRenderOptions depth;
        depth.m_bDepthOnly = 1;
        depth.m_bMapLightScale = 1;
        DrawMesh(ri, viewport, 0, &depth);
        ri->SetZFunction(1, 2);
        const float a = GetFadeAlpha() * 255.0f;
        const uint32_t alpha = a >= 255.0f ? 255u : a < 0.0f ? 0u : static_cast<uint32_t>(a);
        options.m_bFade = 1;
        options.m_FadeColor = alpha << 24;
        DrawMesh(ri, viewport, lighting, &options);
        // Put back here because DrawAfterimages, which follows, sets no z function of its own.
        ri->SetZFunction(0, 3);
    } else if (m_Flags & FLAG_TWO_PASS_RENDER) {
        RenderTwoPass(ri, viewport, lighting, &options);
    } else {
        DrawMesh(ri, viewport, lighting, &options);
    }
    DrawAfterimages(ri);
    if (m_Flags & FLAG_FADE_VISIBLE)
        RenderHook();
    // Hung nodes are drawn even when FLAG_FADE_VISIBLE is down and the body is hidden; each passes
    // its own visibility test.
    RenderAttachedNodes(ri, viewport);
}
