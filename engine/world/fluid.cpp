// SFluid: its stored body, the quad and index streams, the reflected nodes, picking and the draw
// with the shared fluid material; the reflection target of the environment mode.
#include "engine/world/fluid.h"

#include <cmath>
#include <cstring>

#include "engine/core/frustum.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/iadapter.h"
#include "engine/graphic/irender_interface.h"
#include "engine/graphic/material.h"
#include "engine/graphic/post_effect_material.h"
#include "engine/graphic/special_material.h"
#include "engine/world/map.h"

// Draws a water surface as one textured quad and keeps what that needs: vertex and index streams
// built from the node's fields, material references and a reflection target sized to the display.
// Loading reads the fields, PostLoad derives the local box from them and raises the stream
// revisions, and Update later turns the stored node names into pointers once the map is found.
// Render copies the surface's settings into one fluid material shared by all surfaces, so they
// must be set again right before each draw. Materials are requested on demand, and a surface whose
// materials are not ready is skipped for that frame.
ZNV_IMPLEMENT_CLASS(SFluid)
ZNV_IMPLEMENT_CLASS(SFluidRenderTarget)
ZNV_IMPLEMENT_CLASS(SFluidEnvironmentMaterial)

namespace {

// Requests a material that is neither loaded nor loading, waits on one that loads; true when loaded.
bool FluidMaterialReady(SMaterial* material)
{
    if (material->IsLoaded()) return true;
    if (material->IsLoadPending())
        material->WaitLoadHook();
    else if (!material->IsLoadFailed())
        material->RequestAsyncLoad();
    // Asked again because the wait or the request above may have changed the state. A failed
    // material is not requested again and gives false.
    return material->IsLoaded();
}

// The one fluid material every water surface draws with; lives for the process.
SFluidMaterial* SharedFluidMaterial()
{
    static SFluidMaterial* s_material = new SFluidMaterial;
    return s_material;
}

// Releases the old object and stores the new pointer without adding a reference, so the caller's
// reference passes to the slot.
template <class T>
void ReplaceRef(T*& slot, T* value)
{
    if (slot) slot->Release();
    slot = value;
}

// Clamps to 0..1 and truncates: 0.5 gives 127, not 128.
uint8_t ColourByte(float c) { return c <= 0.0f ? 0 : c >= 1.0f ? 255 : uint8_t(c * 255.0f); }

}  // namespace

// ---- Reflection target ---------------------------------------------------------------------------

SFluidRenderTarget::SFluidRenderTarget() { m_nHasDepth = 1; }

// Without a graphic object or main viewport the target keeps its former size and format.
void SFluidEnvironmentMaterial::FitToDisplay()
{
    SGraphic* graphic = SGraphic::Instance();
    const SViewport* viewport = graphic ? graphic->GetMainViewport() : nullptr;
    if (!viewport) return;
    // The display's format, not a four-byte one: the reflection is only cleared, and a cleared
    // alpha channel would make the water that multiplies by it vanish.
    const SPixelFormat format = static_cast<SPixelFormat>(SGetDeviceCapability(CAP_DISPLAY_FORMAT, 1));
    // Compared before the new format is stored below, since afterwards the two would always be
    // equal.
    if (m_Target.m_nPixelFormat != format) m_Target.IncCacheRevision();
    m_Target.m_nWidth = viewport->m_nWidth;
    m_Target.m_nHeight = viewport->m_nHeight;
    m_Target.m_nPixelFormat = format;
}

// Refits the target on every pass so it follows the display. The state is pushed before the target
// is set and popped even when setting it fails, which keeps the two calls paired.
void SFluidEnvironmentMaterial::RenderToTexture(IRenderInterface* render)
{
    FitToDisplay();
    render->PushState();
    if (render->SetRenderTarget(&m_Target)) {
        render->SetViewport(0, 0, int32_t(m_Target.m_nWidth), int32_t(m_Target.m_nHeight));
        render->Clear(true, 0, true, 1.0f, false, 0);
    }
    render->PopState();
}

// ---- Streams -------------------------------------------------------------------------------------

uint32_t SFluidVertexStream::GetCount() const
{
    return m_Owner->m_SingleQuad ? 4 : m_Owner->m_GridWidth * m_Owner->m_GridHeight;
}

// Fills four vertices, 112 bytes, so dst must have room for them. Grid mode has a vertex count but
// no data and returns false.
bool SFluidVertexStream::GetData(void* dst) const
{
    const SFluid* f = m_Owner;
    if (!f->m_SingleQuad) return false;
    const SBox& box = f->GetLocalBox();
    float a = 1.0f, b = 1.0f;
    if (f->m_Texture && f->m_Texture->GetWidth() && f->m_Texture->GetHeight()) {
        // Channel 1 spans the grid size divided by the texture size: 48 points over a 64 texel
        // wide texture give 0.75. Without a texture, or with a zero dimension that would divide by
        // zero, both factors stay 1.
        a = float(f->m_GridWidth) / float(f->m_Texture->GetWidth());
        b = float(f->m_GridHeight) / float(f->m_Texture->GetHeight());
    }
    const float u0 = f->m_UVOffsetU, v0 = f->m_UVOffsetV;
    const float u1 = u0 + f->m_UVScaleU, v1 = v0 + f->m_UVScaleV;
    // Corners run round the rectangle from minimum x, maximum z. Height is 0 for all of them: the
    // surface lies in the node's local plane, while the box also reaches below and above it.
    const float quad[4][7] = {
        {box.min.x, 0, box.max.z, u0, v0, 0, 0},
        {box.max.x, 0, box.max.z, u1, v0, a, 0},
        {box.max.x, 0, box.min.z, u1, v1, a, b},
        {box.min.x, 0, box.min.z, u0, v1, 0, b},
    };
    std::memcpy(dst, quad, sizeof(quad));
    return true;
}

// Must match the column order of the quad in GetData: 3 + 2 + 2 floats are 28 bytes, the stream's
// STRIDE.
int SFluidVertexStream::GetComponents(SVertexComponent* out) const
{
    out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION);
    out[1] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD, 0);
    out[2] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD, 1);
    return 3;
}

uint32_t SFluidIndexBuffer::GetCount() const
{
    const SFluid* f = m_Owner;
    if (f->m_SingleQuad) return 6;
    // Fewer than two points on a side form no cell; a side of 0 would also wrap in the unsigned
    // subtraction below.
    if (f->m_GridWidth < 2 || f->m_GridHeight < 2) return 0;
    // Six indices per cell: 48 x 48 points give 282 * 47 = 13254, the same as 6 * 47 * 47.
    return (6 * f->m_GridWidth - 6) * (f->m_GridHeight - 1);
}

bool SFluidIndexBuffer::GetData(void* dst) const
{
    const SFluid* f = m_Owner;
    uint16_t* out = static_cast<uint16_t*>(dst);
    if (f->m_SingleQuad) {
        // Two triangles with the same winding that share the diagonal between corners 1 and 3.
        const uint16_t quad[6] = {0, 1, 3, 1, 2, 3};
        std::memcpy(out, quad, sizeof(quad));
        return true;
    }
    if (GetCount() == 0) return false;
    for (uint32_t i = 0; i + 1 < f->m_GridHeight; ++i)
        for (uint32_t j = 0; j + 1 < f->m_GridWidth; ++j) {
            // a is the cell's first point and b the one a row further on. In a grid 48 wide the
            // first cell is 0, 1, 49 and 0, 49, 48. Indices are 16 bits wide, which covers grids
            // of up to 65536 points.
            const uint16_t a = uint16_t(i * f->m_GridWidth + j), b = uint16_t(a + f->m_GridWidth);
            const uint16_t cell[6] = {a, uint16_t(a + 1), uint16_t(b + 1), a, uint16_t(b + 1), b};
            std::memcpy(out, cell, sizeof(cell));
            out += 6;
        }
    return true;
}

// ---- The node ------------------------------------------------------------------------------------

SFluid::SFluid() : m_VertexStream(this), m_IndexBuffer(this)
{
    m_Environment.m_Owner = this;
    // Gives the target its size at construction when a main viewport already exists; each pass to
    // the texture fits it again.
    m_Environment.FitToDisplay();
}

// Releases the device copies by cache ID while the streams and the target still exist, then drops
// the materials and the texture.
SFluid::~SFluid()
{
    if (SGraphic* graphic = SGraphic::Instance())
        if (IAdapter* adapter = graphic->GetAdapter()) {
            adapter->ReleaseResource(m_VertexStream.GetCacheID());
            adapter->ReleaseResource(m_IndexBuffer.GetCacheID());
            adapter->ReleaseResource(m_Environment.m_Target.GetCacheID());
        }
    ReleaseAll();
}

// Leaves all four slots null, so a second call does nothing. Serialize uses it too, before it
// reads new references.
void SFluid::ReleaseAll()
{
    ReplaceRef(m_SurfaceMaterial, static_cast<SMaterial*>(nullptr));
    ReplaceRef(m_EnvMaterialA, static_cast<SMaterial*>(nullptr));
    ReplaceRef(m_EnvMaterialB, static_cast<SMaterial*>(nullptr));
    ReplaceRef(m_Texture, static_cast<STexture*>(nullptr));
}

// m_Colour is stored red, green, blue, alpha, so index 3 goes to the top byte: {1, 0.5, 0, 1}
// gives 0xFFFF7F00.
uint32_t SFluid::PackedColour() const
{
    return uint32_t(ColourByte(m_Colour[3])) << 24 | uint32_t(ColourByte(m_Colour[0])) << 16 |
           uint32_t(ColourByte(m_Colour[1])) << 8 | ColourByte(m_Colour[2]);
}

// The storing and loading halves list the same fields in the same order, and the data has no field
// tags, so a change to one half needs the same change in the other.
void SFluid::Serialize(SArchive& archive)
{
    SSceneNode::Serialize(archive);
    Stored& s = m_Stored;
    if (archive.IsStoring()) {
        // The names follow the nodes they were resolved to.
        if (!m_ReflectedNodes.empty()) {
            // Update empties the name list once it has resolved it, so without this rebuild a
            // running surface would be saved with no names.
            m_ReflectedNames.clear();
            for (SSceneNode* node : m_ReflectedNodes) m_ReflectedNames.push_back(node->GetName());
        }
        archive << m_GridWidth << m_GridHeight << m_CellSize << s.f4 << s.u5 << m_SingleQuad;
        for (float v : s.f7to12) archive << v;
        archive << m_UVOffsetU << m_UVOffsetV << m_UVScaleU << m_UVScaleV << s.f17;
        for (uint32_t v : s.u18to20) archive << v;
        archive << s.f21 << m_Depth << m_Height;
        for (float v : s.f24) archive << v;
        for (float v : s.f25) archive << v;
        archive << m_FluidParam1 << m_FluidParam2 << m_FluidParam3;
        for (float v : s.matrix) archive << v;
        archive << m_EnvironmentMode << m_FluidParam4 << m_FluidParam5 << m_FluidParam6;
        archive << uint32_t(m_ReflectedNames.size());
        for (const std::string& name : m_ReflectedNames) archive << name;
        SWriteObjectRef(archive, m_EnvMaterialA);
        SWriteObjectRef(archive, m_EnvMaterialB);
        SWriteObjectRef(archive, m_SurfaceMaterial);
        SWriteEmbeddedObject(archive, m_Texture);
        archive << m_FluidParam7 << m_FluidParam8 << s.u41 << s.t42 << s.u43;
        for (float v : s.f44) archive << v;
        archive << s.u45 << s.t46 << s.u47;
        return;
    }
    SArRead(archive, m_GridWidth);
    SArRead(archive, m_GridHeight);
    SArRead(archive, m_CellSize);
    SArRead(archive, s.f4);
    SArRead(archive, s.u5);
    SArRead(archive, m_SingleQuad);
    for (float& v : s.f7to12) SArRead(archive, v);
    SArRead(archive, m_UVOffsetU);
    SArRead(archive, m_UVOffsetV);
    SArRead(archive, m_UVScaleU);
    SArRead(archive, m_UVScaleV);
    SArRead(archive, s.f17);
    for (uint32_t& v : s.u18to20) SArRead(archive, v);
    SArRead(archive, s.f21);
    SArRead(archive, m_Depth);
    SArRead(archive, m_Height);
    for (float& v : s.f24) SArRead(archive, v);
    for (float& v : s.f25) SArRead(archive, v);
    SArRead(archive, m_FluidParam1);
    SArRead(archive, m_FluidParam2);
    SArRead(archive, m_FluidParam3);
    for (float& v : s.matrix) SArRead(archive, v);
    SArRead(archive, m_EnvironmentMode);
    SArRead(archive, m_FluidParam4);
    SArRead(archive, m_FluidParam5);
    SArRead(archive, m_FluidParam6);
    uint32_t count = 0;
    SArRead(archive, count);
    // Every name takes at least its length word.
    if (count > SArLeft(archive) / 4) {
        // The count is checked before it sizes the vector. With 100 bytes left, a count above 25
        // ends the read here, and the former names, materials and texture stay in place.
        SArFail("Fluid Reflected Names");
        return;
    }
    m_ReflectedNames.assign(count, std::string());
    for (std::string& name : m_ReflectedNames)
        if (!SArReadText(archive, name)) return;
    // Drops what an earlier load left, since the assignments below overwrite the pointers without
    // releasing them.
    ReleaseAll();
    m_EnvMaterialA = SReadObjectRefOf<SMaterial>(archive);
    m_EnvMaterialB = SReadObjectRefOf<SMaterial>(archive);
    m_SurfaceMaterial = SReadObjectRefOf<SMaterial>(archive);
    SGraphicObject* texture = nullptr;
    SReadEmbeddedObject(archive, &texture);
    // The embedded object can be of another class. Only a texture is kept; anything else is
    // released here because no slot takes it over.
    if (texture && texture->IsKindOf(&ZNV_RUNTIME_CLASS(STexture)))
        m_Texture = static_cast<STexture*>(texture);
    else if (texture)
        texture->Release();
    SArRead(archive, m_FluidParam7);
    SArRead(archive, m_FluidParam8);
    SArRead(archive, s.u41);
    SArReadText(archive, s.t42);
    SArRead(archive, s.u43);
    for (float& v : s.f44) SArRead(archive, v);
    SArRead(archive, s.u45);
    SArReadText(archive, s.t46);
    // Archives below version 306 end before this word, and the field then keeps its value.
    if (archive.Version() >= VERSION_LAST_WORD) SArRead(archive, s.u47);
}

void SFluid::PostLoad()
{
    // The grid counts points, so the extent is one cell less: 48 points at 24 give 1128, half of
    // which is 564. The test for 0 keeps the unsigned subtraction from wrapping.
    const float halfX = m_CellSize * float(m_GridWidth > 0 ? m_GridWidth - 1 : 0) * 0.5f;
    const float halfZ = m_CellSize * float(m_GridHeight > 0 ? m_GridHeight - 1 : 0) * 0.5f;
    // The box runs from m_Depth below the surface to m_Height above it. The quad takes its corners
    // from this box, so it has to be set before the vertices are built.
    SetLocalBox(SBox(SVector3(-halfX, -m_Depth, -halfZ), SVector3(halfX, m_Height, halfZ)));
    // The quad is built from the box and the UV fields, which loading has just replaced; the
    // higher revisions mark both streams' earlier contents as out of date.
    ++m_VertexStream.m_Revision;
    ++m_IndexBuffer.m_Revision;
    if (m_Texture) m_Texture->FileOverlapAsynComplete(nullptr, 1);
    // Makes Update resolve the names just read instead of adding to nodes found for an earlier
    // load.
    m_ReflectedNodes.clear();
}

void SFluid::Update(float seconds)
{
    SSceneNode::Update(seconds);
    // The usual way out: names are present only between a load and the first update that finds the
    // map.
    if (m_ReflectedNames.empty()) return;
    SGraphic* graphic = SGraphic::Instance();
    if (!graphic || !GetScene()) return;
    for (int32_t i = 0; i < SGraphic::MAP_SLOTS; ++i) {
        SMapSlot& slot = graphic->GetMapSlot(i);
        // Only a slot showing this node's own scene counts, and its object must really be a map
        // before the cast below.
        if (slot.pScene != GetScene() || !slot.pMap || !slot.pMap->IsKindOf(&ZNV_RUNTIME_CLASS(SMap))) continue;
        const SMap* map = static_cast<SMap*>(slot.pMap);
        for (const std::string& name : m_ReflectedNames) {
            SSceneNode* node = map->FindNodeByName(name.c_str());
            // Names that match no node, or a node other than a static mesh, skeletal instance or
            // effect, are passed over.
            if (node && (node->IsKindOf(&ZNV_RUNTIME_CLASS(SStaticMeshInstance)) ||
                         node->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance)) ||
                         node->IsKindOf(&ZNV_RUNTIME_CLASS(SEffect))))
                m_ReflectedNodes.push_back(node);
        }
        // Ends the search for good. If no slot matched, this is not reached and the next update
        // tries again.
        m_ReflectedNames.clear();
        return;
    }
}

// Tests the segment against the node's whole box, not the flat quad, so a hit can lie above or
// below the drawn surface. A segment of zero length returns 0, which also avoids dividing by zero.
int SFluid::LineCheck(const SVector3& start, const SVector3& end, uint32_t, SVector3* hitPoint, float* distance)
{
    const SVector3 segment = end - start;
    const float length = segment.Length();
    if (length <= 0.0f) return 0;
    const SRay ray(start, segment / length);
    float d = 0.0f;
    // The direction has length 1, so d is a true distance: a box 40 away is missed by a segment 30
    // long.
    if (!SRayHitBox(ray, GetBox(), &d) || d > length) return 0;
    if (hitPoint) *hitPoint = ray.GetPoint(d);
    if (distance) *distance = d;
    return 1;
}

// An estimate that includes the texture, which this node owns, but leaves out the materials, which
// it only references.
uint32_t SFluid::GetMemBytes()
{
    uint32_t bytes = SSceneNode::GetMemBytes() + uint32_t(sizeof(SFluid));
    bytes += uint32_t(m_ReflectedNames.capacity() * sizeof(std::string));
    for (const std::string& name : m_ReflectedNames) bytes += uint32_t(name.size());
    bytes += uint32_t(m_ReflectedNodes.capacity() * sizeof(SSceneNode*));
    bytes += uint32_t(m_Stored.t42.size() + m_Stored.t46.size());
    if (m_Texture) bytes += m_Texture->GetMemBytes();
    return bytes;
}

void SFluid::Render(IRenderInterface* ri, SViewport* viewport)
{
    if (!viewport || !(viewport->m_nRenderFlags & RENDER_WATER)) return;
    SSceneNode::Render(ri, viewport);
    // Applies in both modes: a surface material that is set but not loaded holds back the
    // environment drawing too. The load is started or waited on here, and drawing resumes on a
    // later frame.
    if (m_SurfaceMaterial && !m_SurfaceMaterial->IsLoaded()) {
        if (!m_SurfaceMaterial->IsLoadFailed()) FluidMaterialReady(m_SurfaceMaterial);
        return;
    }
    SGraphic* graphic = SGraphic::Instance();
    const float now = graphic ? graphic->GetEngineTime() : 0.0f;
    ri->SetTransform(0, GetWorldMatrix());
    ri->SetLightingState(0, 0, 0, 0, nullptr, 0);
    // Only the single quad is drawn; in grid mode just the transform, lighting state and render
    // time are set.
    if (m_SingleQuad) {
        SVertexStream* streams[1] = {&m_VertexStream};
        if (!ri->SetVertexStreams(11, streams, 1) || !ri->SetIndexStream(&m_IndexBuffer)) return;
        SFluidMaterial* fluid = SharedFluidMaterial();
        if (m_EnvironmentMode) {
            // Both must be loaded: one not yet asked for skips this frame.
            bool ready = true;
            // The loop does not stop at the first material that is not ready, so both loads are
            // started in the same frame. A null material does not block drawing.
            for (SMaterial* m : {m_EnvMaterialA, m_EnvMaterialB})
                if (m && !FluidMaterialReady(m)) ready = false;
            if (!ready) return;
            // Material B is the inner material and A, set further down, is the wave.
            fluid->m_pInner = m_EnvMaterialB;
            fluid->m_pMask = m_Texture;
            fluid->m_fWaveAmount = m_FluidParam3;
            fluid->m_fBumpScale = m_FluidParam1;
            fluid->m_fBumpOffset = m_FluidParam2;
            fluid->m_Color = SColorI::FromARGB(PackedColour());
            fluid->m_nTFactor = m_FluidParam4;
            fluid->m_fWaveSpeed = m_FluidParam6;
            fluid->m_nColorOperation = m_FluidParam5;
            fluid->m_nTextureOperation = m_FluidParam7;
            fluid->m_fWaveTime = now;
            fluid->m_pReflection = &m_Environment;
            fluid->m_pWave = m_EnvMaterialA;
            fluid->m_fOwnerValue = m_FluidParam8;
            fluid->m_nReflection = m_EnvironmentMode;
        } else {
            if (!m_SurfaceMaterial || !FluidMaterialReady(m_SurfaceMaterial)) return;
            fluid->m_pInner = m_SurfaceMaterial;
            fluid->m_pMask = m_Texture;
            fluid->m_Color = SColorI::FromARGB(PackedColour());
            fluid->m_nTFactor = m_FluidParam4;
            fluid->m_nColorOperation = m_FluidParam5;
            // The shared material may still hold another surface's environment settings, so
            // reflection and wave are cleared explicitly.
            fluid->m_pReflection = nullptr;
            fluid->m_pWave = nullptr;
            fluid->m_nReflection = 0;
        }
        // Two triangles. The index stream's offset is halved because each index takes two bytes:
        // offset 96 starts at index 48.
        if (ri->SetMaterial(fluid)) ri->DrawPrimitive(3, 0, 2, int32_t(m_IndexBuffer.GetOffset() / 2));
    }
    // Not reached when a material or stream was not ready, so the time stays that of the last
    // completed pass.
    m_LastRenderTime = now;
}
