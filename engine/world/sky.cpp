// SSky and its parts: the dome and strip streams, the stored bodies, the per-frame turns, and the
// draw of layers, sun, fog, strips, sky effects and ambience overlays.
#include "engine/world/sky.h"

#include <cmath>
#include <cstring>

#include "base/fast_math.h"
#include "engine/core/frustum.h"
#include "engine/core/graphic_log.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/scene_node.h"
#include "engine/core/volume.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/graphic_hooks.h"
#include "engine/graphic/iadapter.h"
#include "engine/graphic/irender_interface.h"
#include "engine/graphic/material.h"
#include "engine/graphic/special_material.h"
#include "engine/world/map.h"

// Draws a sky around the camera: textured dome and cloud spheres, a sun, curved strips, placed
// effects and screen overlays. Serialize fills the stored values, and PostLoad must follow it,
// since the draw works from copies held in the vertex and index streams and a raised revision
// marks those copies as changed. Through the hook table at the end, UpdateSky advances angles and
// effects, RenderSky draws from the back forwards, and RenderSkyPost lays the last overlays on
// top. Materials are requested at draw time, so a part whose material is not ready is left out of
// that frame.
ZNV_IMPLEMENT_CLASS(SSky)
ZNV_IMPLEMENT_CLASS(SSkyMeshOBject)
ZNV_IMPLEMENT_CLASS(SSkyEffect)
ZNV_IMPLEMENT_CLASS(SAmbience)

namespace {

constexpr float SKY_PI = 3.14159265358979f;
constexpr float SKY_TWO_PI = 2.0f * SKY_PI;
// Stored angles are mostly in degrees; multiplying by this gives the radians that the trigonometry
// needs.
constexpr float SKY_DEG = SKY_PI / 180.0f;
// 45 vertices a sector must stay within 16-bit indices.
constexpr uint32_t SKY_MAX_SECTORS = 65535 / SSkySphereVertexStream::VERTICES_PER_SECTOR;
// Mesh strips are drawn at this scale around the camera.
constexpr float SKY_STRIP_SCALE = 20000.0f;

// Vectors shorter than 1e-8 give a default SVector3 instead of a division by almost nothing.
SVector3 SkyUnit(const SVector3& v)
{
    const float length = v.Length();
    return length < 1e-8f ? SVector3() : v / length;
}

// Into [0, 2 pi): the truncated quotient taken off, a negative rest moved up.
float WrapAngle(float angle)
{
    // For 7.0 one whole turn comes off, leaving about 0.717. For -1.0 the quotient truncates to 0,
    // and the step below lifts it to about 5.283.
    angle -= SKY_TWO_PI * std::trunc(angle / SKY_TWO_PI);
    if (angle < 0.0f) angle += SKY_TWO_PI;
    return angle;
}

// Requests a material neither loaded nor loading, waits on one that loads; true when loaded.
bool SkyMaterialReady(SMaterial* material)
{
    if (material->IsLoaded()) return true;
    // A failed load is not requested again, so a broken material costs no new request on each
    // frame.
    if (material->IsLoadPending())
        material->WaitLoadHook();
    else if (!material->IsLoadFailed())
        material->RequestAsyncLoad();
    // The state is read again because the wait may have finished the load. After a new request it
    // can still be false; callers then skip the part and ask again at the next draw.
    return material->IsLoaded();
}

// Builds a quaternion from half the angle, with sine and cosine from the fast routine. The axis
// must have unit length, or the result is not a pure rotation. A quarter turn about y gives
// roughly (0, 0.707, 0, 0.707).
SQuaternion TableRotation(float angle, const SVector3& axis)
{
    float s = 0.0f, c = 1.0f;
    SFastSinCos(&s, &c, angle * 0.5f);
    return SQuaternion(axis.x * s, axis.y * s, axis.z * s, c);
}

// Scale, then rotation, then the move to position.
SMatrix4 SkyWorld(const SVector3& position, float scale, const SQuaternion& rotation)
{
    SMatrix4 m;
    m.MakeTransform(position, SVector3(scale, scale, scale), rotation);
    return m;
}

// Null when there is no graphic or the current map slot has no scene, so callers test the result.
SOctreeSceneManager* CurrentScene()
{
    SGraphic* graphic = SGraphic::Instance();
    return graphic ? graphic->GetCurrentMapSlot().pScene : nullptr;
}

// The current scene's fog: enabled when a volume around the camera carries fog.
bool SceneFog(uint32_t* colour)
{
    SOctreeSceneManager* scene = CurrentScene();
    const SVolume* volume = scene ? scene->GetFogVolume() : nullptr;
    if (!volume) return false;
    *colour = volume->m_nFogColor;
    return true;
}

// Factor 0 switches fog off outright; other factors go through FogRange. The setting stays on the
// render interface for later draws until something changes it.
void ApplyFog(IRenderInterface* ri, float factor, uint32_t colour)
{
    if (factor == 0.0f) {
        ri->SetFog(0, 0.0f, 0.0f, 0);
        return;
    }
    float start = 0.0f, end = 0.0f;
    SSky::FogRange(factor, &start, &end);
    ri->SetFog(1, start, end, colour);
}

template <class T>
void ReadFloats(SArchive& archive, T* values, int count)
{
    for (int i = 0; i < count; ++i) SArRead(archive, values[i]);
}

// The old references are released before the new count is read. A bad count leaves the list empty,
// and a failure part-way leaves null in the entries not yet read, so users of the list must accept
// null.
void ReadMaterialList(SArchive& archive, std::vector<SMaterial*>& list)
{
    for (SMaterial* m : list)
        if (m) m->Release();
    list.clear();
    uint32_t count = 0;
    if (!SArRead(archive, count)) return;
    // Every entry takes at least its presence word.
    if (count > SArLeft(archive) / 4) {
        SArFail("Sky Material Count");
        return;
    }
    // Filling with null first means that a read which stops early leaves no wild pointers for a
    // later release.
    list.assign(count, nullptr);
    for (SMaterial*& m : list) {
        m = SReadObjectRefOf<SMaterial>(archive);
        if (SArFailed()) return;
    }
}

// Null entries are written too, because position counts: the material at index i is drawn on
// sector i.
void WriteMaterialList(SArchive& archive, const std::vector<SMaterial*>& list)
{
    archive << uint32_t(list.size());
    for (SMaterial* m : list) SWriteObjectRef(archive, m);
}

// Reads count-prefixed embedded objects of class T; entries of another or unknown class are null.
template <class T>
void ReadEmbeddedList(SArchive& archive, std::vector<T*>& list, const char* what)
{
    uint32_t count = 0;
    if (!SArRead(archive, count)) return;
    // The count is checked before memory is taken for it. At four bytes an entry as the least, 40
    // bytes left allow at most 10 entries.
    if (count > SArLeft(archive) / 4) {
        SArFail(what);
        return;
    }
    // This overwrites the old pointers without releasing them, so the caller must have emptied the
    // list; SSky::Serialize does that through ClearContents.
    list.assign(count, nullptr);
    for (T*& entry : list) {
        SGraphicObject* object = nullptr;
        SReadEmbeddedObject(archive, &object);
        // An object of the wrong class is released and its slot stays null, so the entries after
        // it keep their positions.
        if (object && object->IsKindOf(T::StaticClass()))
            entry = static_cast<T*>(object);
        else if (object)
            object->Release();
        if (SArFailed()) return;
    }
}

// Drops the adapter's resource for a stream's cache id. Without a graphic or an adapter it does
// nothing.
void ReleaseCached(uint64_t cacheID)
{
    if (SGraphic* graphic = SGraphic::Instance())
        if (IAdapter* adapter = graphic->GetAdapter()) adapter->ReleaseResource(cacheID);
}

}  // namespace

// ---- Sphere streams ------------------------------------------------------------------------------

bool SSkySphereVertexStream::GetData(void* dst) const
{
    // Zero sectors would make the step below a division by zero. Otherwise dst needs room for 45
    // vertices of 8 floats for each sector.
    if (m_Sectors == 0) return false;
    float* out = static_cast<float*>(dst);
    // The first two bands are shares of the half circle from pole to pole, the last two shares of
    // the texture height. With bands 0.25, 0.25, 0.1, 0.2 the top band ends at 45 degrees and v
    // 0.1, and the bottom one starts at 135 degrees and v 0.8. The equator then gets 0.1 + 0.7 *
    // 0.5 = 0.45.
    const float h = m_Bands[0] * SKY_PI;
    const float l = SKY_PI - m_Bands[1] * SKY_PI;
    const float e = m_Bands[2];
    const float g = 1.0f - m_Bands[3];
    // Top and bottom bands that meet leave no middle: its rows take the top band's end.
    const auto middle = [&](float theta) { return l > h ? e + (g - e) * (theta - h) / (l - h) : e; };
    // Each sector is four columns wide. With two sectors a column is 45 degrees, and sector 1
    // starts at column 4, which is 180 degrees.
    const float step = SKY_TWO_PI / float(4 * m_Sectors);
    for (uint32_t i = 0; i < m_Sectors; ++i)
        for (uint32_t j = 0; j <= 8; ++j) {
            const float theta = SKY_PI / 8.0f * float(j);
            float v;
            // Each band is interpolated on its own. The tests for h == 0 and l == SKY_PI keep a
            // band of no height from dividing by zero at the pole.
            if (theta <= h)
                v = h == 0.0f ? middle(theta) : e * theta / h;
            else if (theta < l)
                v = middle(theta);
            else
                v = l == SKY_PI ? 1.0f : g + (1.0f - g) * (theta - l) / (SKY_PI - l);
            // Five columns close four quads. The edge column is repeated in the next sector
            // because u is 1 on one side and 0 on the other, which a single shared vertex could
            // not hold.
            for (uint32_t k = 0; k <= 4; ++k, out += 8) {
                const float phi = m_Azimuth * SKY_DEG + step * float(4 * i + k);
                const SVector3 p(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
                // The camera sits inside the sphere, so the normal points from the surface to the
                // centre.
                const SVector3 n = SkyUnit(-p);
                out[0] = p.x, out[1] = p.y, out[2] = p.z;
                out[3] = n.x, out[4] = n.y, out[5] = n.z;
                // u runs from 0 to 1 within each sector, so each material stretches over its own
                // sector. Positions stay on the unit sphere; the world matrix brings in the
                // radius.
                out[6] = 0.25f * float(k), out[7] = v;
            }
        }
    return true;
}

// Order and sizes must match the eight floats that GetData writes for each vertex.
int SSkySphereVertexStream::GetComponents(SVertexComponent* out) const
{
    out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION);
    out[1] = SVertexComponent(VCT_FLOAT3, VU_NORMAL);
    out[2] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD, 0);
    return 3;
}

bool SSkySphereIndexStream::GetData(void* dst) const
{
    // The sector count comes from m_IndexCount, not from m_Sectors, which is why PostLoad sets
    // both.
    const uint32_t sectors = m_IndexCount / INDICES_PER_SECTOR;
    if (sectors == 0) return false;
    uint16_t* out = static_cast<uint16_t*>(dst);
    for (uint32_t i = 0; i < sectors; ++i)
        for (uint32_t j = 0; j < 8; ++j)
            for (uint32_t k = 0; k < 4; ++k) {
                // A sector has 45 vertices in rows of 5. Sector 1, row 2, column 3 gives 45 + 10 +
                // 3 = 58, with the triangles 58, 63, 64 and 58, 64, 59. In the rows at the poles
                // one triangle of each quad shrinks to almost no area, which does no harm and
                // keeps the index count the same for all rows.
                const uint16_t a = uint16_t(45 * i + 5 * j + k);
                const uint16_t tri[6] = {a, uint16_t(a + 5), uint16_t(a + 6), a, uint16_t(a + 6), uint16_t(a + 1)};
                std::memcpy(out, tri, sizeof(tri));
                out += 6;
            }
    return true;
}

// ---- Strip streams -------------------------------------------------------------------------------

bool SSkyPlaneVertexStream::GetData(void* dst) const
{
    // No segments means nothing to build, and both divisions below would be by zero.
    if (m_Segments == 0) return false;
    float* out = static_cast<float*>(dst);
    for (uint32_t i = 0; i <= m_Segments; ++i) {
        const float t = float(i) / float(m_Segments);
        // The arc is centred on +z. A span of 90 degrees in two segments puts columns at -45, 0
        // and 45 degrees; the last one is needed to close the final segment.
        const float angle = -m_ArcSpan * 0.5f + float(i) * m_ArcSpan / float(m_Segments);
        const float s = std::sin(angle), c = std::cos(angle);
        const SVector3 n = SkyUnit(SVector3(-s, 0.0f, -c));
        // The top vertex comes first, then the bottom one, so tops have even and bottoms odd
        // numbers. The strip's index stream relies on this.
        for (int bottom = 0; bottom < 2; ++bottom, out += 8) {
            out[0] = s, out[1] = bottom ? -m_Height * 0.5f : m_Height * 0.5f, out[2] = c;
            out[3] = n.x, out[4] = n.y, out[5] = n.z;
            out[6] = t, out[7] = float(bottom);
        }
    }
    return true;
}

int SSkyPlaneVertexStream::GetComponents(SVertexComponent* out) const
{
    out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION);
    out[1] = SVertexComponent(VCT_FLOAT3, VU_NORMAL);
    out[2] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD, 0);
    return 3;
}

bool SSkyPlaneIndexStream::GetData(void* dst) const
{
    if (m_Segments == 0) return false;
    uint16_t* out = static_cast<uint16_t*>(dst);
    for (uint32_t i = 0; i < m_Segments; ++i, out += 6) {
        // Segment 1 gives a = 2 and the triangles 2, 4, 3 and 4, 5, 3. The highest index is 2 *
        // m_Segments + 1 and must fit 16 bits, so the cap in CopyShape matters here as well.
        const uint16_t a = uint16_t(2 * i);
        const uint16_t tri[6] = {a, uint16_t(a + 2), uint16_t(a + 1), uint16_t(a + 2), uint16_t(a + 3), uint16_t(a + 1)};
        std::memcpy(out, tri, sizeof(tri));
    }
    return true;
}

// ---- Mesh strips ---------------------------------------------------------------------------------

SSkyMeshOBject::SSkyMeshOBject() { CopyShape(); }

// The cached resources are found by the streams' ids, so they are released here while the streams
// still exist.
SSkyMeshOBject::~SSkyMeshOBject()
{
    if (m_Material) m_Material->Release();
    ReleaseCached(m_Vertices.GetCacheID());
    ReleaseCached(m_Indices.GetCacheID());
}

// Carries the stored shape into the streams, turning the arc into radians. It has to run again
// after a stored shape value changes, as PostLoad does after a read. Only the streams get the
// capped segment count; m_Segments keeps its own value and is saved as it is.
void SSkyMeshOBject::CopyShape()
{
    const uint32_t segments = m_Segments < MAX_SEGMENTS ? m_Segments : MAX_SEGMENTS;
    m_Vertices.m_Segments = m_Indices.m_Segments = segments;
    m_Vertices.m_ArcSpan = m_ArcDegrees * SKY_DEG;
    m_Vertices.m_Height = m_Height;
    ++m_Vertices.m_Revision;
    ++m_Indices.m_Revision;
}

// Reading must follow the order of writing field by field. The streams are not rebuilt here; that
// waits for CopyShape.
void SSkyMeshOBject::Serialize(SArchive& archive)
{
    SGraphicObject::Serialize(archive);
    if (archive.IsStoring()) {
        archive << m_Tilt << m_Yaw << m_Segments << m_Height << m_ArcDegrees << m_HeightOffset;
        SWriteObjectRef(archive, m_Material);
        archive << m_Rotate << m_RotateSpeed << m_FogEnable << m_FogValue;
        return;
    }
    SArRead(archive, m_Tilt);
    SArRead(archive, m_Yaw);
    SArRead(archive, m_Segments);
    SArRead(archive, m_Height);
    SArRead(archive, m_ArcDegrees);
    SArRead(archive, m_HeightOffset);
    // The reference held so far is given up first, since the next line overwrites the pointer.
    if (m_Material) m_Material->Release();
    m_Material = SReadObjectRefOf<SMaterial>(archive);
    SArRead(archive, m_Rotate);
    SArRead(archive, m_RotateSpeed);
    SArRead(archive, m_FogEnable);
    SArRead(archive, m_FogValue);
}

void SSkyMeshOBject::Breath(float dt)
{
    // The speed is in radians, unlike m_Yaw, which is in degrees. Wrapping keeps the angle small,
    // so a small step is not lost to float rounding after a long run.
    if (m_Rotate) m_Angle = WrapAngle(m_Angle + dt * m_RotateSpeed);
}

void SSkyMeshOBject::RenderMeshObject(IRenderInterface* ri, SViewport* viewport)
{
    SCamera& camera = viewport->m_Camera;
    // A turning strip takes its yaw from m_Angle alone, and m_Yaw then has no effect.
    const float yaw = m_Rotate ? m_Angle : m_Yaw * SKY_DEG;
    const SQuaternion rotation = TableRotation(m_Tilt * SKY_DEG, SVector3(1, 0, 0)) * TableRotation(yaw, SVector3(0, 1, 0));
    const SVector3 eye = camera.GetPosition(0);
    // Following the eye keeps the strip at the same distance however far the camera travels. The
    // offset is in world units, while m_Height is scaled: a height of 0.1 becomes 2000 units.
    ri->SetTransform(0, SkyWorld(SVector3(eye.x, eye.y + m_HeightOffset, eye.z), SKY_STRIP_SCALE, rotation));
    ri->SetTransform(1, camera.GetViewMatrix());
    ri->SetTransform(2, camera.GetProjectionMatrix());
    SVertexStream* streams[1] = {&m_Vertices};
    if (!ri->SetVertexStreams(6, streams, 1) || !ri->SetIndexStream(&m_Indices)) return;
    // A null material skips the load test and goes to SetMaterial, whose result decides whether
    // anything is drawn.
    if (m_Material && !SkyMaterialReady(m_Material)) return;
    if (!ri->SetMaterial(m_Material)) return;
    ri->SetLightingState(0, 0, 0, 0, nullptr, 0);
    // Two triangles for each segment, counted from the stream's capped value so that the draw
    // stays within the index data.
    ri->DrawPrimitive(3, 0, int32_t(2 * m_Vertices.m_Segments), 0);
}

// ---- Sky effects ---------------------------------------------------------------------------------

SSkyEffect::~SSkyEffect()
{
    if (m_EffectNode) m_EffectNode->Release();
    m_EffectNode = nullptr;
    m_EffectName.clear();
}

void SSkyEffect::Serialize(SArchive& archive)
{
    SGraphicObject::Serialize(archive);
    if (archive.IsStoring()) {
        archive << m_EffectName << m_Distance << m_Elevation << m_Azimuth << m_Scale;
        return;
    }
    SArReadText(archive, m_EffectName);
    SArRead(archive, m_Distance);
    SArRead(archive, m_Elevation);
    SArRead(archive, m_Azimuth);
    // Archives from before VERSION_SCALE hold no scale, so m_Scale keeps the value it already has.
    if (archive.Version() >= VERSION_SCALE) SArRead(archive, m_Scale);
}

// The node is made on the first update that has a name, and an empty name releases it again.
// Rendering draws just the effects that already have a node, so an update has to come first.
void SSkyEffect::UpdateSkyEffect(float dt)
{
    if (m_EffectName.empty()) {
        if (m_EffectNode) m_EffectNode->Release();
        m_EffectNode = nullptr;
        return;
    }
    if (!m_EffectNode) {
        SObject* created = SCRuntime::CreateObjectByName("SEffect");
        // The object is created by class name, so its class is checked before the cast. One of
        // another class is released, and the next update tries again.
        if (created && created->IsKindOf(&ZNV_RUNTIME_CLASS(SEffect))) {
            m_EffectNode = static_cast<SSceneNode*>(created);
            SGetEffectFacade()->SetEffectRes(m_EffectNode, m_EffectName.c_str());
        } else if (created) {
            created->Release();
        }
        if (!m_EffectNode) return;
    }
    // Placing comes before the update so that the node advances from its position around the
    // camera of this frame.
    PlaceSkyEffect();
    m_EffectNode->Update(dt);
}

void SSkyEffect::PlaceSkyEffect()
{
    if (!m_EffectNode) return;
    const float e = m_Elevation * SKY_DEG, a = m_Azimuth * SKY_DEG;
    // Cosine is taken from the fast sine as sin(pi / 2 - x).
    const float cosE = SFastSin(SKY_PI * 0.5f - e), sinE = SFastSin(e);
    const float cosA = SFastSin(SKY_PI * 0.5f - a), sinA = SFastSin(a);
    // Elevation lifts from the horizon and azimuth turns from +x towards +z. Elevation 30 with
    // azimuth 90 gives about (0, 0.5, 0.866).
    const SVector3 d = SkyUnit(SVector3(cosE * cosA, sinE, cosE * sinA));
    SGraphic* graphic = SGraphic::Instance();
    SCamera* camera = graphic ? graphic->GetMainCamera() : nullptr;
    // Without a main camera the node lies at the bare unit direction from the origin, and
    // m_Distance is not used.
    m_EffectNode->SetPosition(camera ? camera->GetPosition(0) + d * m_Distance : d);
    IEffectFacade* effects = SGetEffectFacade();
    effects->SetSkyFlag(m_EffectNode, 1);
    effects->SetScale(m_EffectNode, m_Scale);
    m_EffectNode->SetScale(SVector3(m_Scale, m_Scale, m_Scale));
    // Turns the direction back into angles. For (1, 0, 0) the yaw is 90 degrees and the pitch 0;
    // atan2 also copes with a direction straight up, where x and z are about zero.
    const float yaw = std::atan2(d.x, d.z);
    const float pitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
    const SQuaternion facing = SQuaternion::FromYawPitchRoll(yaw, pitch, 0.0f);
    const SQuaternion extra = SQuaternion::FromYawPitchRoll(m_ExtraRotation[1] * SKY_DEG, m_ExtraRotation[0] * SKY_DEG,
                                                            m_ExtraRotation[2] * SKY_DEG);
    m_EffectNode->SetRotation(extra * facing);
    m_EffectNode->NotifyTransformChanged();
}

// ---- Ambience ------------------------------------------------------------------------------------

bool SAmbienceVertexStream::GetData(void* dst) const
{
    float* out = static_cast<float*>(dst);
    for (int q = 0; q < 4; ++q) {
        // a is the left and b the top edge of quarter q. Quarter 0 spans x -1 to 0 and y 0 to 1,
        // and quarter 3 spans x 0 to 1 and y -1 to 0. Each has the full 0 to 1 texture range and
        // six vertices of its own, so quarter k starts at vertex 6 * k.
        const float a = float(q % 2) - 1.0f, b = 1.0f - float(q / 2);
        const float corners[6][4] = {{a, b, 0, 0},         {a + 1, b, 1, 0},     {a, b - 1, 0, 1},
                                     {a + 1, b, 1, 0},     {a + 1, b - 1, 1, 1}, {a, b - 1, 0, 1}};
        for (const auto& c : corners) {
            out[0] = c[0], out[1] = c[1], out[2] = 1.0f, out[3] = c[2], out[4] = c[3];
            out += 5;
        }
    }
    return true;
}

int SAmbienceVertexStream::GetComponents(SVertexComponent* out) const
{
    out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION);
    out[1] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD, 0);
    return 2;
}

SAmbience::~SAmbience()
{
    for (SMaterial*& m : m_PreMaterials)
        if (m) m->Release();
    for (SMaterial*& m : m_PostMaterials)
        if (m) m->Release();
    // The shared quad stream has a cached resource of its own, released apart from the materials.
    ReleaseCached(m_Quads.GetCacheID());
}

// The material slots are fixed arrays, so no count is stored; a change in their number would
// change the archive layout.
void SAmbience::Serialize(SArchive& archive)
{
    SGraphicObject::Serialize(archive);
    if (archive.IsStoring()) {
        archive << m_PreSize << m_PostSize;
        for (SMaterial* m : m_PreMaterials) SWriteObjectRef(archive, m);
        for (SMaterial* m : m_PostMaterials) SWriteObjectRef(archive, m);
        return;
    }
    SArRead(archive, m_PreSize);
    SArRead(archive, m_PostSize);
    for (SMaterial*& m : m_PreMaterials) {
        if (m) m->Release();
        m = SReadObjectRefOf<SMaterial>(archive);
    }
    for (SMaterial*& m : m_PostMaterials) {
        if (m) m->Release();
        m = SReadObjectRefOf<SMaterial>(archive);
    }
}

// Sets up an orthographic view for the quads, which sit at z 1. The view moves them to 101, and
// the projection turns that into 0.101 - 0.001 = 0.1, inside the depth range. All three transforms
// are replaced, so what is drawn next has to set its own.
void SAmbience::SetTransforms(IRenderInterface* ri, float size)
{
    SMatrix4 view;
    view.MakeTranslation(SVector3(0, 0, 100.0f));
    SMatrix4 projection;
    // The size divides, so a larger one shrinks the picture: 2 reaches half-way to each screen
    // edge. Zero is taken as 1 to avoid dividing by it.
    const float x = size != 0.0f ? size : 1.0f;
    // The quarters span the whole screen at size 1, whatever its aspect: scaled by the aspect too,
    // they would cover only its central square.
    projection(0, 0) = 1.0f / x;
    projection(1, 1) = 1.0f / x;
    projection(2, 2) = 0.001f;
    projection(3, 2) = -0.001f;
    ri->SetTransform(0, SMatrix4());
    ri->SetTransform(1, view);
    ri->SetTransform(2, projection);
    SVertexStream* streams[1] = {&m_Quads};
    ri->SetVertexStreams(4, streams, 1);
    // The quads are drawn straight from the vertices, so an index stream left from an earlier draw
    // has to be cleared.
    ri->SetIndexStream(nullptr);
}

// Runs before the dome, so the other parts of the sky are drawn over it. An empty or unready slot
// leaves just its own quarter undrawn.
void SAmbience::RenderAmbiencePre(IRenderInterface* ri, SViewport* viewport)
{
    SetTransforms(ri, m_PreSize);
    ri->SetLightingState(0, 0, 0, 0, nullptr, 0);
    for (int k = 0; k < 4; ++k) {
        SMaterial* m = m_PreMaterials[k];
        if (!m || !SkyMaterialReady(m)) continue;
        if (ri->SetMaterial(m)) ri->DrawPrimitive(3, 6 * k, 2, 0);
    }
}

void SAmbience::RenderAmbiencePost(IRenderInterface* ri, SViewport* viewport)
{
    SetTransforms(ri, m_PostSize);
    ri->SetLightingState(0, 0, 0, 0, nullptr, 0);
    // The closing call after the loop sets the other pair of values, so the loop skips a slot with
    // continue; a return would leave this setting in force.
    ri->SetZFunction(1, 7);
    for (int k = 0; k < 4; ++k) {
        SMaterial* m = m_PostMaterials[k];
        if (!m) continue;
        // A material not yet requested is asked for here and its quarter skipped for this frame.
        // One already loading is waited for further down.
        if (!m->IsLoaded() && !m->IsLoadPending()) {
            if (!m->IsLoadFailed()) m->RequestAsyncLoad();
            continue;
        }
        if (m->IsLoadPending()) m->WaitLoadHook();
        if (ri->SetMaterial(m)) ri->DrawPrimitive(3, 6 * k, 2, 0);
    }
    ri->SetZFunction(0, 3);
}

// ---- Cold corona ---------------------------------------------------------------------------------

bool SColdCoronaVertexStream::GetData(void* dst) const
{
    // RenderSun fills in the viewport and the node before the stream is used; without them there
    // is no camera or centre to build from.
    if (!m_Viewport || !m_Node) return false;
    SCamera& camera = m_Viewport->m_Camera;
    // The quad is spanned by the camera's own up and right, so it faces the view however the
    // camera turns.
    const SVector3 up = SkyUnit(camera.GetUp(0)), right = SkyUnit(camera.GetRight(0));
    const SVector3 c = m_Node->GetPosition();
    const float s = m_Size;
    // The size is half an edge: 50 gives a square 100 units wide around the node. Two corners are
    // repeated because the two triangles are drawn without indices.
    const SVector3 corners[6] = {c - right * s + up * s, c + right * s + up * s, c - right * s - up * s,
                                 c - right * s - up * s, c + right * s + up * s, c + right * s - up * s};
    static const float uv[6][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}};
    float* out = static_cast<float*>(dst);
    for (int i = 0; i < 6; ++i, out += 5) {
        out[0] = corners[i].x, out[1] = corners[i].y, out[2] = corners[i].z;
        out[3] = uv[i][0], out[4] = uv[i][1];
    }
    return true;
}

int SColdCoronaVertexStream::GetComponents(SVertexComponent* out) const
{
    out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION);
    out[1] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD, 0);
    return 2;
}

// ---- The sky -------------------------------------------------------------------------------------

SSky::SSky() = default;

SSky::~SSky()
{
    for (SSkySphereVertexStream* v : {&m_DomeVertices, &m_CloudVertices}) ReleaseCached(v->GetCacheID());
    for (SSkySphereIndexStream* i : {&m_DomeIndices, &m_CloudIndices}) ReleaseCached(i->GetCacheID());
    // The sun node is released apart from this call because ClearContents also runs at each load,
    // and the node is meant to outlive that.
    ClearContents();
    if (m_SunNode) m_SunNode->Release();
    m_SunNode = nullptr;
}

// Releases what a read fills in and leaves empty lists and null pointers. That makes it fit both
// for the destructor and for the start of a new read.
void SSky::ClearContents()
{
    for (SSkyMeshOBject* m : m_MeshObjects)
        if (m) m->Release();
    m_MeshObjects.clear();
    for (std::vector<SMaterial*>* list : {&m_DomeMaterials, &m_CloudMaterials}) {
        for (SMaterial* m : *list)
            if (m) m->Release();
        list->clear();
    }
    for (SSkyEffect* e : m_Effects)
        if (e) e->Release();
    m_Effects.clear();
    if (m_Ambience) m_Ambience->Release();
    m_Ambience = nullptr;
    if (m_SunMaterial) m_SunMaterial->Release();
    m_SunMaterial = nullptr;
}

void SSky::FogRange(float factor, float* start, float* end)
{
    *start = SKY_RADIUS - 1000.0f * factor;
    *end = factor >= 1.0f ? *start : SKY_RADIUS + 1000.0f * (1.0f - factor);
}

// Reading takes the same order as writing, and the order is the format: m_SkyReserved6 comes
// before m_SkyReserved5 on both sides and must not be sorted.
void SSky::Serialize(SArchive& archive)
{
    SGraphicObject::Serialize(archive);
    if (archive.IsStoring()) {
        archive << m_Radius << uint32_t(m_MeshObjects.size());
        for (SSkyMeshOBject* m : m_MeshObjects) SWriteEmbeddedObject(archive, m);
        archive << m_DomeParam << m_SkyReserved0;
        for (float b : m_DomeBands) archive << b;
        archive << m_SunEnable << m_SunCoronaValue << m_SunSize << m_SunYaw << m_SunPitch << m_SkyReserved2
                << m_SkyReserved3 << m_FogFactor << m_SkyReserved4 << m_SkyReserved6 << m_SkyReserved5
                << m_SkyReserved7 << m_DomeAzimuth << m_DomeRotate << m_DomeAngle << m_CloudEnable << m_SkyReserved1
                << m_CloudAzimuth << m_CloudRotate << m_CloudRotateSpeed << m_CloudAngle << m_CloudTilt;
        for (float b : m_CloudBands) archive << b;
        archive << m_SunColdCorona << uint32_t(m_Effects.size());
        for (SSkyEffect* e : m_Effects) SWriteEmbeddedObject(archive, e);
        WriteMaterialList(archive, m_DomeMaterials);
        WriteMaterialList(archive, m_CloudMaterials);
        // The sun material is stored inside the sky as a flag, its name and its data, not as a
        // reference like the layer materials.
        if (m_SunMaterial) {
            archive << 1u << std::string(m_SunMaterial->GetName());
            m_SunMaterial->Serialize(archive);
        } else {
            archive << 0u;
        }
        SWriteEmbeddedObject(archive, m_Ambience);
        return;
    }
    // The list readers below overwrite pointers, so the old contents must be released first. This
    // also leaves the sun and ambience null when the archive has none.
    ClearContents();
    SArRead(archive, m_Radius);
    ReadEmbeddedList(archive, m_MeshObjects, "Sky Mesh Object Count");
    SArRead(archive, m_DomeParam);
    SArRead(archive, m_SkyReserved0);
    ReadFloats(archive, m_DomeBands, 4);
    SArRead(archive, m_SunEnable);
    for (float* f : {&m_SunCoronaValue, &m_SunSize, &m_SunYaw, &m_SunPitch, &m_SkyReserved2, &m_SkyReserved3,
                     &m_FogFactor, &m_SkyReserved4})
        SArRead(archive, *f);
    SArRead(archive, m_SkyReserved6);
    SArRead(archive, m_SkyReserved5);
    SArRead(archive, m_SkyReserved7);
    SArRead(archive, m_DomeAzimuth);
    SArRead(archive, m_DomeRotate);
    SArRead(archive, m_DomeAngle);
    SArRead(archive, m_CloudEnable);
    SArRead(archive, m_SkyReserved1);
    SArRead(archive, m_CloudAzimuth);
    SArRead(archive, m_CloudRotate);
    SArRead(archive, m_CloudRotateSpeed);
    SArRead(archive, m_CloudAngle);
    SArRead(archive, m_CloudTilt);
    ReadFloats(archive, m_CloudBands, 4);
    SArRead(archive, m_SunColdCorona);
    ReadEmbeddedList(archive, m_Effects, "Sky Effect Count");
    // After a failure the read position means nothing, so the later lists are not tried and stay
    // empty.
    if (SArFailed()) return;
    ReadMaterialList(archive, m_DomeMaterials);
    ReadMaterialList(archive, m_CloudMaterials);
    uint32_t hasSun = 0;
    if (!SArRead(archive, hasSun) || SArFailed()) return;
    if (hasSun) {
        std::string name;
        if (!SArReadText(archive, name, SUN_NAME_MAX)) {
            SArFail("Sky Sun Material Name");
            return;
        }
        // The member takes the material before its data is read, so if that read fails
        // ClearContents still releases it.
        m_SunMaterial = new SParticleMaterial;
        m_SunMaterial->SetName(name.c_str());
        m_SunMaterial->Serialize(archive);
    }
    // Older archives end before the ambience, and m_Ambience stays null for them.
    if (archive.Version() >= VERSION_AMBIENCE) {
        SGraphicObject* ambience = nullptr;
        SReadEmbeddedObject(archive, &ambience);
        if (ambience && ambience->IsKindOf(&ZNV_RUNTIME_CLASS(SAmbience)))
            m_Ambience = static_cast<SAmbience*>(ambience);
        else if (ambience)
            ambience->Release();
    }
}

// Copies the stored dome and cloud values into the streams. Each material gets one sector, so
// three materials cover 120 degrees each. A later change to bands, azimuth or the number of
// materials shows after another call.
void SSky::PostLoad()
{
    // The cap is 65535 / 45 = 1456 sectors, whose last vertex is 1456 * 45 - 1 = 65519 and still
    // fits a 16-bit index. Materials beyond it are kept but not drawn.
    const auto sectors = [](size_t n) { return uint32_t(n < SKY_MAX_SECTORS ? n : SKY_MAX_SECTORS); };
    m_DomeVertices.m_Param = m_DomeParam;
    m_DomeVertices.m_Sectors = m_DomeIndices.m_Sectors = sectors(m_DomeMaterials.size());
    m_DomeIndices.m_IndexCount = SSkySphereIndexStream::INDICES_PER_SECTOR * m_DomeIndices.m_Sectors;
    std::memcpy(m_DomeVertices.m_Bands, m_DomeBands, sizeof(m_DomeBands));
    m_DomeVertices.m_Azimuth = m_DomeAzimuth;
    m_CloudVertices.m_Param = 0;
    m_CloudVertices.m_Sectors = m_CloudIndices.m_Sectors = sectors(m_CloudMaterials.size());
    m_CloudIndices.m_IndexCount = SSkySphereIndexStream::INDICES_PER_SECTOR * m_CloudIndices.m_Sectors;
    std::memcpy(m_CloudVertices.m_Bands, m_CloudBands, sizeof(m_CloudBands));
    m_CloudVertices.m_Azimuth = m_CloudAzimuth;
    ++m_DomeVertices.m_Revision;
    ++m_DomeIndices.m_Revision;
    ++m_CloudVertices.m_Revision;
    ++m_CloudIndices.m_Revision;
    // Strips were read without rebuilding their streams, so they catch up here.
    for (SSkyMeshOBject* m : m_MeshObjects)
        if (m) m->CopyShape();
    if (m_SunMaterial) m_SunMaterial->FileOverlapAsynComplete(nullptr, 1);
}

// Without a current map nothing advances, and RenderSky likewise draws nothing.
void SSky::UpdateSky(float dt)
{
    if (!SGetCurrentMap()) return;
    if (m_DomeRotate) m_DomeAngle = WrapAngle(m_DomeAngle + dt * m_DomeRotateSpeed);
    if (m_CloudRotate) m_CloudAngle = WrapAngle(m_CloudAngle + dt * m_CloudRotateSpeed);
    for (SSkyMeshOBject* m : m_MeshObjects)
        if (m) m->Breath(dt);
    for (SSkyEffect* e : m_Effects)
        if (e) e->UpdateSkyEffect(dt);
}

// Tells whether the picture can change by itself while the camera is still. A part counts when it
// turns at a speed other than zero and, for the dome and clouds, has materials to show.
bool SSky::IsMoving() const
{
    if (m_DomeRotate && m_DomeRotateSpeed != 0.0f && !m_DomeMaterials.empty()) return true;
    if (m_CloudEnable && m_CloudRotate && m_CloudRotateSpeed != 0.0f && !m_CloudMaterials.empty()) return true;
    for (const SSkyMeshOBject* m : m_MeshObjects)
        if (m && m->m_Rotate && m->m_RotateSpeed != 0.0f) return true;
    // A named effect without a node counts as moving, because an update is still needed to create
    // it.
    for (const SSkyEffect* e : m_Effects)
        if (e && !e->m_EffectName.empty() && (!e->m_EffectNode || e->m_EffectNode->IsAnimating())) return true;
    return false;
}

// Draws one sphere, a sector for each material. The caller must have set the transforms and fog.
void SSky::DrawLayer(IRenderInterface* ri, const std::vector<SMaterial*>& materials, SSkySphereVertexStream& vertices,
                     SSkySphereIndexStream& indices)
{
    SVertexStream* streams[1] = {&vertices};
    if (!ri->SetVertexStreams(6, streams, 1) || !ri->SetIndexStream(&indices)) return;
    // Both limits are needed: the stream may hold fewer sectors than there are materials because
    // of the cap, and the list may have changed since the last PostLoad.
    for (uint32_t i = 0; i < vertices.m_Sectors && i < materials.size(); ++i) {
        SMaterial* m = materials[i];
        if (!m || !SkyMaterialReady(m)) continue;
        ri->SetLightingState(0, 1, 0, 0, nullptr, 0);
        // 8 rows of 4 quads make 64 triangles, and sector i starts after the indices of the i
        // sectors before it.
        if (ri->SetMaterial(m))
            ri->DrawPrimitive(3, 0, 64, int32_t(SSkySphereIndexStream::INDICES_PER_SECTOR * i));
    }
}

// Makes the node once and keeps it across loads. Without a scene it returns false and the sun is
// left out; the next draw tries again.
bool SSky::EnsureSunNode()
{
    if (!m_SunNode) {
        SOctreeSceneManager* scene = CurrentScene();
        SSceneNode* node = scene ? scene->CreateSceneNode("SSceneNode") : nullptr;
        if (!node) return false;
        // The sky takes its own reference, which its destructor gives back.
        node->AddRef();
        m_SunNode = node;
        m_SunNode->SetHasBounds(true);
        // This box, 100 units each way around the node, is what RenderSun tests against the view.
        m_SunNode->SetLocalBox(SBox(SVector3(-100, -100, -100), SVector3(100, 100, 100)));
        m_SunNode->NotifyTransformChanged();
    }
    // Set on each call because a load may have replaced the material while the node stayed.
    m_SunNode->SetCoronaMaterial(m_SunMaterial);
    m_SunNode->SetCoronaVisibleDistance(1e8f);
    return true;
}

void SSky::RenderSun(IRenderInterface* ri, SViewport* viewport, const SVector3& eye)
{
    const float y = m_SunYaw * SKY_DEG, p = m_SunPitch * SKY_DEG;
    float sy = 0, cy = 1, sp = 0, cp = 1;
    SFastSinCos(&sy, &cy, y);
    SFastSinCos(&sp, &cp, p);
    // A negative pitch raises the sun: yaw 0 with pitch -30 gives about (0, 0.5, 0.866).
    const SVector3 direction = SkyUnit(SVector3(sy * cp, -sp, cy * cp));
    if (!EnsureSunNode()) return;
    // Inside the dome: its facets are chords of the sphere, nearer than its radius, and a sun on
    // the sphere would sit behind them.
    m_SunNode->SetPosition(eye + direction * (SKY_RADIUS * SUN_DISTANCE));
    m_SunNode->NotifyTransformChanged();
    SCamera& camera = viewport->m_Camera;
    if (!camera.IsVisible(m_SunNode->GetBox())) {
        // The corona is switched off out of view, since the scene would otherwise go on gathering
        // it from an earlier frame.
        m_SunNode->SetCoronaEnabled(false);
        return;
    }
    // There are two ways to draw the sun. Here the scene draws the corona from the node; in the
    // cold case the node just gives the position and this method draws the quad itself.
    if (!m_SunColdCorona) {
        m_SunNode->SetVisible(true);
        if (m_SunMaterial) {
            SMaterial* texture = m_SunMaterial->GetTexture();
            if (texture && texture->IsKindOf(&ZNV_RUNTIME_CLASS(STexture)) && !texture->IsLoaded())
                SkyMaterialReady(texture);
        }
        // The scene gathers the node as a corona source while its corona is on.
        m_SunNode->SetCoronaEnabled(m_SunEnable && m_SunMaterial && m_SunMaterial->IsLoaded() && CurrentScene());
        return;
    }
    // Both are turned off so that the scene does not draw a second sun beside the quad.
    m_SunNode->SetVisible(false);
    m_SunNode->SetCoronaEnabled(false);
    if (!m_SunMaterial || !SkyMaterialReady(m_SunMaterial)) return;
    m_ColdCorona.m_Viewport = viewport;
    m_ColdCorona.m_Node = m_SunNode;
    m_ColdCorona.m_Size = m_SunSize;
    ri->SetTransform(0, SMatrix4());
    ri->SetTransform(1, camera.GetViewMatrix());
    ri->SetTransform(2, camera.GetProjectionMatrix());
    ri->SetIndexStream(nullptr);
    // The quad is placed far out near the dome, so the fog set for the layers would tint it.
    ri->SetFog(0, 0.0f, 0.0f, 0);
    // The corners depend on the camera and the node, so the vertices count as new at each draw.
    ++m_ColdCorona.m_Revision;
    m_ColdCorona.m_Dynamic = 1;
    SVertexStream* streams[1] = {&m_ColdCorona};
    if (!ri->SetVertexStreams(4, streams, 1)) return;
    ri->SetLightingState(0, 0, 0, 0, nullptr, 0);
    if (ri->SetMaterial(m_SunMaterial)) ri->DrawPrimitive(3, 0, 2, 0);
}

// The order of drawing decides what covers what: ambience, dome, clouds, sun, strips, effects.
// PushState and PopState enclose it all, so an early return added between them would leave the
// state stack unbalanced.
void SSky::RenderSky(IRenderInterface* ri, SViewport* viewport)
{
    if (!viewport || !(viewport->m_nRenderFlags & VIEW_SKY) || !SGetCurrentMap()) return;
    // m_DomeParam can change without a PostLoad, so the stream's copy is compared here and marked
    // as changed when it differs.
    if (m_DomeVertices.m_Param != m_DomeParam) {
        m_DomeVertices.m_Param = m_DomeParam;
        ++m_DomeVertices.m_Revision;
    }
    ri->PushState();
    if (m_Ambience) m_Ambience->RenderAmbiencePre(ri, viewport);
    SCamera& camera = viewport->m_Camera;
    const SVector3 eye = camera.GetPosition(0);
    // Centred on the eye, the dome cannot be approached. This comes after the ambience, which has
    // set transforms of its own, and it also serves a dome that does not turn.
    ri->SetTransform(0, SkyWorld(eye, SKY_RADIUS, SQuaternion()));
    ri->SetTransform(1, camera.GetViewMatrix());
    ri->SetTransform(2, camera.GetProjectionMatrix());
    uint32_t fogColour = 0;
    const bool fog = (viewport->m_nRenderFlags & VIEW_FOG) && SceneFog(&fogColour);
    if (fog) ApplyFog(ri, m_FogFactor, fogColour);
    if (!m_DomeMaterials.empty()) {
        if (m_DomeRotate) ri->SetTransform(0, SkyWorld(eye, SKY_RADIUS, TableRotation(m_DomeAngle, SVector3(0, 1, 0))));
        DrawLayer(ri, m_DomeMaterials, m_DomeVertices, m_DomeIndices);
    }
    if (m_CloudEnable && !m_CloudMaterials.empty()) {
        SQuaternion rotation = TableRotation(m_CloudTilt * SKY_DEG, SVector3(1, 0, 0));
        // The turn about the vertical axis comes first, then the tilt.
        if (m_CloudRotate) rotation = TableRotation(m_CloudAngle, SVector3(0, 1, 0)) * rotation;
        // Set even when the clouds do not turn, because of the tilt and because the dome may have
        // left its own rotation in place.
        ri->SetTransform(0, SkyWorld(eye, SKY_RADIUS, rotation));
        DrawLayer(ri, m_CloudMaterials, m_CloudVertices, m_CloudIndices);
    }
    if (m_SunEnable) RenderSun(ri, viewport, eye);
    for (SSkyMeshOBject* m : m_MeshObjects) {
        if (!m) continue;
        uint32_t colour = 0;
        // A strip with fog enabled uses its own factor in place of the sky's, and turns fog off
        // when no fog volume applies.
        if (m->m_FogEnable && (viewport->m_nRenderFlags & VIEW_FOG) && CurrentScene()) {
            if (SceneFog(&colour))
                ApplyFog(ri, m->m_FogValue, colour);
            else
                ri->SetFog(0, 0.0f, 0.0f, 0);
        }
        m->m_FrameFlag = 0;
        m->RenderMeshObject(ri, viewport);
    }
    for (SSkyEffect* e : m_Effects)
        if (e && e->m_EffectNode) e->m_EffectNode->Render(ri, viewport);
    ri->PopState();
}

// Draws the second set of overlays, in a separate call so that it can come after what is drawn
// following the sky.
void SSky::RenderSkyPost(IRenderInterface* ri, SViewport* viewport)
{
    if (!m_Ambience || !viewport) return;
    ri->PushState();
    m_Ambience->RenderAmbiencePost(ri, viewport);
    ri->PopState();
}

// ---- The volume's and the scene's calls ------------------------------------------------------------

namespace {

// The hooks receive a plain object, so this check has to come before the casts below; null counts
// as no sky.
bool IsSky(SGraphicObject* object) { return object && object->IsKindOf(&ZNV_RUNTIME_CLASS(SSky)); }

void SkyUpdateHook(SGraphicObject* sky, float seconds)
{
    if (IsSky(sky)) static_cast<SSky*>(sky)->UpdateSky(seconds);
}

void SkyRenderHook(SGraphicObject* sky, IRenderInterface* ri, SViewport* viewport)
{
    if (IsSky(sky)) static_cast<SSky*>(sky)->RenderSky(ri, viewport);
}

void SkyRenderPostHook(SGraphicObject* sky, IRenderInterface* ri, SViewport* viewport)
{
    if (IsSky(sky)) static_cast<SSky*>(sky)->RenderSkyPost(ri, viewport);
}

bool SkyIsMovingHook(const SGraphicObject* sky)
{
    // Something unknown in the sky slot is never held still.
    if (!sky || !sky->IsKindOf(&ZNV_RUNTIME_CLASS(SSky))) return sky != nullptr;
    // An empty slot has already returned false above, so the cast here is on a real sky.
    return static_cast<const SSky*>(sky)->IsMoving();
}

// The order must match the members of SSkyHooks, since the table is filled by position.
const SSkyHooks s_SkyHooks = {&SkyUpdateHook, &SkyRenderHook, &SkyRenderPostHook, &SkyIsMovingHook};

}  // namespace

// The table is static, so the pointer stays valid while the program runs and the caller must not
// free it.
const SSkyHooks* SWorldSkyHooks() { return &s_SkyHooks; }
