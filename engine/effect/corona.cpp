// SCorona: coronas over light sources, and the particle vertex stream they draw from.
#include "engine/effect/corona.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/fast_math.h"
#include "engine/core/frustum.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/scene_node.h"
#include "engine/effect/effect_random.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/irender_interface.h"
#include "engine/graphic/special_material.h"
#include "engine/graphic/texture.h"

namespace {

// Keeps a fixed table of fading light coronas and turns the visible ones into camera-facing quads.
// Build dims the held entries, brightens those whose registered source passes the occlusion test,
// then fills the vertex stream and the draw list. Render drops the entries Build left undrawn and
// issues one draw per quad, so Build has to run before it. Entries are looked up in the scene
// before their light is used, while registered sources are used directly.
constexpr float NEAR_RAY_START = 100.0f;
constexpr float INFINITE_RAY = 100000.0f;
constexpr uint32_t OCCLUSION_LINE_FLAGS = 0x303;

SMaterial* CoronaMaterial(const SSceneNode* light) { return dynamic_cast<SMaterial*>(light->GetCoronaMaterial()); }

}  // namespace

// ---- SPVertexStream --------------------------------------------------------------------------------

bool SPVertexStream::GetData(void* dst) const
{
    // dst must have room for the whole stream; an empty stream gives false and writes nothing.
    if (m_Vertices.empty() || !dst) return false;
    memcpy(dst, m_Vertices.data(), m_Vertices.size() * sizeof(SParticleVertex));
    return true;
}

int SPVertexStream::GetComponents(SVertexComponent* out) const
{
    // out must hold three elements, in the order SParticleVertex is filled: position, colour,
    // texture coordinates.
    out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION);
    out[1] = SVertexComponent(VCT_UBYTE4N, VU_COLOR);
    out[2] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD);
    return 3;
}

// ---- SCorona ---------------------------------------------------------------------------------------

void SCorona::Clear()
{
    for (SEntry& e : m_Entries) e = SEntry();
    for (SSceneNode*& s : m_Sources) s = nullptr;
    m_nSourceCount = 0;
    m_fLastTime = 0.0;
    m_fStep = 0.0f;
    m_nFreeCursor = 0;
    m_Stream.m_Vertices.clear();
    m_Draws.clear();
}

float SCorona::SizeFactor(float distance)
{
    // Grows linearly with distance between two limits: 500 gives 0.5, anything under 10 gives 0.01
    // and anything over 10000 gives 10.
    const float k = distance / 1000.0f;
    return k < 0.01f ? 0.01f : (k > 10.0f ? 10.0f : k);
}

SCorona::SEntry* SCorona::Find(const SSceneNode* light)
{
    // Free slots have a null pLight; testing for it keeps a null argument from matching one of
    // them.
    for (SEntry& e : m_Entries)
        if (e.pLight && e.pLight == light) return &e;
    return nullptr;
}

const SCorona::SEntry* SCorona::FindEntry(const SSceneNode* light) const
{
    return const_cast<SCorona*>(this)->Find(light);
}

SSceneNode* SCorona::Resolve(SOctreeSceneManager* scene, const SEntry& entry)
{
    // Compared, not followed: a light that left the scene may be gone.
    SSceneNode* found = scene ? scene->FindSceneNode(entry.nLightID) : nullptr;
    return found && found == entry.pLight ? found : nullptr;
}

void SCorona::AddSource(SSceneNode* light)
{
    if (!light) return;
    for (uint32_t i = 0; i < m_nSourceCount; ++i)
        if (m_Sources[i] == light) return;
    m_Sources[m_nSourceCount] = light;
    m_nSourceCount = (m_nSourceCount + 1) % MAX_SOURCES;
}

// Must be called before a registered light is destroyed, since ProcessSource calls into the
// pointer without a scene lookup. The slot is emptied in place, and Build skips it.
void SCorona::ForgetSource(SSceneNode* light)
{
    for (SSceneNode*& s : m_Sources)
        if (s == light) s = nullptr;
}

int SCorona::IsOccluded(SViewport* viewport, SSceneNode* light, double now)
{
    SOctreeSceneManager* scene = light->GetScene();
    // A light outside any scene counts as occluded, so it gains no brightness.
    if (!scene) return 1;
    SEntry* entry = Find(light);
    // The last answer is reused for 0.33 plus a random part drawn afresh on each call, which
    // spreads the line checks of many lights over different frames.
    if (entry && now - entry->fTestTime < 0.33 + double(SEffectRandUnit()) * 0.33) return int(entry->bOccluded);

    const SSceneNode::SCoronaSettings cs = light->GetCoronaSettings();
    SCamera& camera = viewport->m_Camera;
    const SVector3 c = camera.GetPosition(0);
    const SVector3 p = light->GetPosition() + cs.glowOffset;
    const SVector3 d = SUnitOrZero(p - c);
    const float length = (p - c).Length();
    const SVector3 start = c + d * NEAR_RAY_START;
    // The finite segment stops rayShortening before the glow point; the infinite one ignores the
    // light's distance and keeps only its direction.
    const SVector3 end = cs.infiniteRay ? c + d * INFINITE_RAY : c + d * (length - cs.rayShortening);
    int occluded = 0;
    bool segment = true;
    if (cs.cone) {
        const SVector3 facing = light->GetRotation() * SVector3(0, 0, 1);
        const SVector3 forward = camera.GetDirection(0);
        // The sine shifted by a quarter turn is the cosine of coneAngle, measured from the light's
        // axis. With 60 degrees it is 0.5, so the corona shows only while facing.Dot(forward) is
        // -0.5 or less, that is, while the light points back towards the camera. Outside the cone
        // the line check is skipped.
        const float cosAngle = SFastSin(cs.coneAngle * SMath::PI / 180.0f + SMath::PI / 2.0f);
        if (facing.Dot(forward) > -cosAngle) {
            occluded = 1;
            segment = false;
        }
    }
    if (segment && scene->LineCheck(start, end, OCCLUSION_LINE_FLAGS, light)) occluded = 1;
    // Only a light that already has an entry can cache the result; one without is tested again on
    // every call.
    if (entry) {
        entry->bOccluded = uint32_t(occluded);
        entry->fTestTime = now;
    }
    return occluded;
}

void SCorona::ProcessSource(SOctreeSceneManager*, SViewport* viewport, SSceneNode* light, double now)
{
    if (!light || !light->IsCoronaEnabled() || !CoronaMaterial(light) || light->IsRemoved()) return;
    // An occluded light just misses its gain, so the dimming in Build fades it out instead of
    // cutting it off.
    if (IsOccluded(viewport, light, now)) return;
    // Twice what Build has just taken away, so a visible light gains one share net: with a step of
    // 0.3 and fadeSpeed 1 it loses 0.3, gets 0.6 and ends 0.3 brighter.
    const float gain = 2.0f * m_fStep * light->GetCoronaSettings().fadeSpeed;
    if (SEntry* entry = Find(light)) {
        entry->fIntensity = std::min(1.0f, entry->fIntensity + gain);
        return;
    }
    while (m_nFreeCursor < MAX_ENTRIES && m_Entries[m_nFreeCursor].pLight) ++m_nFreeCursor;
    // The cursor only moves forward during a pass, as no entry is freed while sources are
    // processed. With the table full, the light gets no corona until a slot is released.
    if (m_nFreeCursor >= MAX_ENTRIES) return;
    SEntry& e = m_Entries[m_nFreeCursor];
    e.pLight = light;
    e.nLightID = light->GetID();
    e.fIntensity = std::min(1.0f, gain);
    // The light has just passed the occlusion test, so that answer is stored as fresh.
    e.bOccluded = 0;
    e.fTestTime = m_fLastTime;
    e.bDrawn = 0;
}

void SCorona::Build(SOctreeSceneManager* scene, SViewport* viewport)
{
    SGraphic* graphic = SGraphic::Instance();
    Build(scene, viewport, graphic ? double(graphic->GetEngineTime()) : 0.0);
}

void SCorona::Build(SOctreeSceneManager* scene, SViewport* viewport, double now)
{
    // Three times the elapsed time, capped at 1 so that a long pause counts as one full step: 0.1
    // gives 0.3.
    m_fStep = float(std::min(1.0, (now - m_fLastTime) * 3.0));
    m_fLastTime = now;
    m_Stream.m_Vertices.clear();
    m_Draws.clear();
    if (!scene || !viewport) return;

    // Dimming comes before the sources are processed, so entries that reach below zero or whose
    // light has left the scene free their slots for new lights in the same call.
    for (SEntry& e : m_Entries) {
        if (!e.pLight) continue;
        SSceneNode* light = Resolve(scene, e);
        if (!light) {
            e = SEntry();
            continue;
        }
        e.fIntensity -= m_fStep * light->GetCoronaSettings().fadeSpeed;
        if (e.fIntensity < 0.0f) e = SEntry();
    }
    for (SSceneNode* source : m_Sources)
        if (source) ProcessSource(scene, viewport, source, now);
    // The next call may free low slots, so its search has to start from the beginning.
    m_nFreeCursor = 0;

    SCamera& camera = viewport->m_Camera;
    const SVector3 c = camera.GetPosition(0);
    const SVector3 right = SUnitOrZero(camera.GetRight(0));
    const SVector3 up = SUnitOrZero(camera.GetUp(0));
    for (SEntry& e : m_Entries) {
        if (!e.pLight) continue;
        SSceneNode* light = Resolve(scene, e);
        SMaterial* material = light ? CoronaMaterial(light) : nullptr;
        if (!material) {
            e = SEntry();
            continue;
        }
        e.bDrawn = 1;
        SParticleMaterial* particle = dynamic_cast<SParticleMaterial*>(material);
        // The corona material is either a particle material holding a texture or a texture itself;
        // for anything else this is null and the quad is drawn without waiting for a load.
        STexture* texture = dynamic_cast<STexture*>(particle ? particle->GetTexture() : material);
        // Until the texture is loaded no quad is made, and the cleared flag lets Render release
        // the entry. A later Build starts it again from its first gain, and a failed load is not
        // requested again.
        if (texture && !texture->IsLoaded()) {
            e.bDrawn = 0;
            if (!texture->IsLoadFailed()) {
                if (texture->IsLoadPending())
                    texture->WaitLoadHook();
                else
                    texture->RequestAsyncLoad();
            }
            continue;
        }
        const SSceneNode::SCoronaSettings cs = light->GetCoronaSettings();
        const SVector3& scale = light->GetScale();
        const float m = std::max(scale.x, std::max(scale.y, scale.z));
        float size = cs.size * SizeFactor((c - light->GetPosition()).Length()) * m;
        // size is half the side of the quad: 64 at distance 500 with scale 1 gives 32, so the quad
        // is 64 across. If the limits cross, minSize wins.
        size = std::max(cs.minSize, std::min(size, cs.maxSize));
        const SColorI base = particle ? particle->m_ConstColor : SColorI(255, 255, 255, 255);
        const float t = e.fIntensity;
        // Intensity scales the colour, not the alpha: a base of 200 at 0.5 becomes 100.
        const uint32_t r = uint32_t(float(base.r) * t) & 0xFF, g = uint32_t(float(base.g) * t) & 0xFF,
                       b = uint32_t(float(base.b) * t) & 0xFF;
        // Packed blue first, as the engine's static streams hold colours (the single-stream bind
        // swaps red and blue on upload); alpha is opaque.
        const uint32_t colour = 0xFF000000u | (r << 16) | (g << 8) | b;
        const SVector3 centre = light->GetPosition() + cs.glowOffset;
        const SVector3 rs = right * size, us = up * size;
        // Records the index of the quad's first vertex before its four corners are added, so
        // successive draws start at 0, 4, 8.
        m_Draws.emplace_back(material, int32_t(m_Stream.m_Vertices.size()));
        const SVector3 corners[4] = {centre - rs + us, centre + rs + us, centre + rs - us, centre - rs - us};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i)
            m_Stream.m_Vertices.push_back(
                SParticleVertex{corners[i].x, corners[i].y, corners[i].z, colour, uv[i][0], uv[i][1]});
    }
    ++m_Stream.m_nRevision;
}

void SCorona::Render(SOctreeSceneManager* scene, IRenderInterface* ri)
{
    if (!scene || !ri) return;
    // Runs even when there is nothing to draw, so the entries Build skipped still give back their
    // slots.
    for (SEntry& e : m_Entries)
        if (e.pLight && !e.bDrawn) e = SEntry();
    if (m_Draws.empty()) return;
    // The corners already combine light positions and camera axes, so one transform serves all the
    // draws.
    ri->SetTransform(0, SMatrix4());
    ri->SetIndexStream(nullptr);
    if (!ri->SetVertexStream(1, &m_Stream)) return;
    for (const auto& draw : m_Draws)
        if (ri->SetMaterial(draw.first)) ri->DrawPrimitive(5, draw.second, 2, 0);
}
