// SRibbonEmitter: its body, bone sampling between frames, ageing and fading, the band and drawing.
#include "engine/effect/emitters/ribbon_emitter.h"

#include <algorithm>
#include <cstring>

#include "engine/core/frustum.h"
#include "engine/effect/body_io.h"
#include "engine/effect/effect.h"
#include "engine/effect/effect_bones.h"

// Builds a band that trails behind two bones. Each Update ages the stored points, asks
// GetRibbonSamples for positions between the previous frame and this one, and puts them at the
// front of m_RibbonPoints, so the list runs from newest to oldest. Points past their age or the
// point limit are then cut from the back. Render passes the point count to the vertex and index
// streams, which turn each point into a pair of vertices. Particle 0 stands for the whole ribbon:
// its life, colour and size drive the band. Sampling relies on bone and world history from the two
// frames before, which m_Restart refills.
ZNV_IMPLEMENT_CLASS(SRibbonEmitter)

namespace {

// A vector too short to have a direction becomes zero, which avoids dividing by almost nothing; a
// point built from it has its tip on its base.
SVector3 RibbonUnit(const SVector3& v)
{
    const float len = v.Length();
    return len < 1e-8f ? SVector3(0, 0, 0) : v * (1.0f / len);
}

const SRibbonBoneReader kDefaultReader = {&SEffectBoneIndex, &SEffectBoneFrame, &SEffectCharacterWorld};
const SRibbonBoneReader* g_pReader = &kDefaultReader;

// The curve runs from p1 at s = 0 to p2 at s = 1, with p0 and p3 shaping the bend. Halfway, the
// weights are -0.0625, 0.5625, 0.5625 and -0.0625, which add up to 1.
SVector3 CatmullRom(const SVector3& p0, const SVector3& p1, const SVector3& p2, const SVector3& p3, float s)
{
    const float s2 = s * s, s3 = s2 * s;
    return (p0 * (-s3 + 2 * s2 - s) + p1 * (3 * s3 - 5 * s2 + 2) + p2 * (-3 * s3 + 4 * s2 + s) + p3 * (s3 - s2)) * 0.5f;
}

}  // namespace

// The table is shared by all ribbon emitters and kept by pointer, so it must outlive its use; null
// brings back the default.
void SSetRibbonBoneReader(const SRibbonBoneReader* reader) { g_pReader = reader ? reader : &kDefaultReader; }

SRibbonEmitter::SRibbonEmitter()
{
    m_SizeRange = SRangeVector(1.0f);
    m_RateFromLife = 0;
    m_Rate = 10000.0f;
}

// ---- Body, cloning, memory -----------------------------------------------------------------------

void SRibbonEmitter::Serialize(SArchive& archive)
{
    SParticleEmitter::Serialize(archive);
    SBodyIO io(archive);
    // The order of the fields is the stored layout, with the reserved list between two groups of
    // them. The bone names are not written here, although Clone copies them.
    io.Fields(m_MaxAge, m_MaxPoints, m_Reserved1, m_EmitTime, m_SamplesPerUpdate, m_Length, m_FadeTime, m_Reserved2,
              m_FadeDelay, m_TexScaleU, m_TexScaleV, m_Reserved3, m_Reserved4);
    uint32_t count = 0;
    if (io.Count(count, m_ReservedList.size(), 4)) {
        // When reading, the list is sized first so that the one loop below serves both directions.
        if (!io.Storing())
            m_ReservedList.assign(count, 0.0f);
        for (float& v : m_ReservedList)
            io.F32(v);
    }
    io.Fields(m_BaseOffset, m_TipOffset, m_TexByLength);
}

int SRibbonEmitter::Clone(SGraphicObject* target)
{
    if (!SParticleEmitter::Clone(target) || !target->IsKindOf(&ZNV_RUNTIME_CLASS(SRibbonEmitter)))
        return 0;
    SRibbonEmitter* to = static_cast<SRibbonEmitter*>(target);
    to->m_MaxAge = m_MaxAge;
    to->m_MaxPoints = m_MaxPoints;
    to->m_Reserved1 = m_Reserved1;
    to->m_EmitTime = m_EmitTime;
    to->m_SamplesPerUpdate = m_SamplesPerUpdate;
    to->m_Length = m_Length;
    to->m_FadeTime = m_FadeTime;
    to->m_Reserved2 = m_Reserved2;
    to->m_FadeDelay = m_FadeDelay;
    to->m_TexScaleU = m_TexScaleU;
    to->m_TexScaleV = m_TexScaleV;
    to->m_Reserved3 = m_Reserved3;
    to->m_Reserved4 = m_Reserved4;
    to->m_ReservedList = m_ReservedList;
    to->m_BaseOffset = m_BaseOffset;
    to->m_TipOffset = m_TipOffset;
    to->m_TexByLength = m_TexByLength;
    // Settings and bone names are copied, but not the points or the bone history: those belong to
    // the path this emitter has travelled. A target without points gets its history filled by its
    // first sampling.
    to->m_BoneA = m_BoneA;
    to->m_BoneB = m_BoneB;
    return 1;
}

uint32_t SRibbonEmitter::GetMemBytes()
{
    return SParticleEmitter::GetMemBytes() + sizeof(*this) +
           static_cast<uint32_t>(m_BoneA.size() + m_BoneB.size() + m_RibbonPoints.size() * sizeof(SRibbonPoint));
}

void SRibbonEmitter::Init(int capacity)
{
    SParticleEmitter::Init(capacity);
    // Two points are the fewest that make a segment of the band.
    if (m_MaxPoints < 2)
        m_MaxPoints = 2;
    m_RibbonPoints.clear();
}

void SRibbonEmitter::ClearParticles()
{
    SParticleEmitter::ClearParticles();
    m_RibbonPoints.clear();
}

// Clamps again at each use, because m_MaxPoints can be changed after Init; MAX_POINTS bounds
// whatever value was loaded.
size_t SRibbonEmitter::PointLimit() const
{
    return static_cast<size_t>(std::min<int32_t>(std::max<int32_t>(m_MaxPoints, 2), MAX_POINTS));
}

float SRibbonEmitter::GetWidthScale()
{
    return m_UseSizeCurve && !m_Particles.empty() ? m_Particles[0].m_Size.x : 1.0f;
}

// k counts from 1 at the newest point to n at the oldest. For n = 4 a taper to the tail gives
// 0.75, 0.5, 0.25, 0 and a taper to the head gives 0.25, 0.5, 0.75, 1. If both are set, the tail
// wins.
float SRibbonEmitter::GetPointWidthScale(float lifeFraction, int k, int n)
{
    if (n <= 0)
        return 1.0f;
    if (m_TaperToTail)
        return std::max(0.0f, 1.0f - static_cast<float>(k) / static_cast<float>(n));
    if (m_TaperToHead)
        return static_cast<float>(k) / static_cast<float>(n);
    return 1.0f;
}

// ---- Sampling and update -------------------------------------------------------------------------

bool SRibbonEmitter::GetRibbonSamples(int n, std::vector<SVector3>& bases, std::vector<SVector3>& tips)
{
    bases.clear();
    tips.clear();
    // With no character instance there are no bones to read, so a fixed column of points 30 units
    // apart rises from the owner, giving the band something to show.
    if (m_Instance == nullptr) {
        const SVector3 origin = m_pOwner ? m_pOwner->GetPosition() : SVector3();
        for (int i = 0; i < n; ++i) {
            bases.push_back(origin + SVector3(0, 30.0f * static_cast<float>(i), 0));
            tips.push_back(bases.back() + SVector3(0.2f, 0.2f, 0.2f));
        }
        return true;
    }
    int bone[2] = {g_pReader->m_pfnBoneIndex(m_Instance, m_BoneA.c_str()),
                   g_pReader->m_pfnBoneIndex(m_Instance, m_BoneB.c_str())};
    // If neither bone is found there is nothing to sample, and Update adds no points. If just one
    // is found it serves for both edges, and the two offsets alone set them apart.
    if (bone[0] < 0 && bone[1] < 0)
        return false;
    if (bone[0] < 0)
        bone[0] = bone[1];
    if (bone[1] < 0)
        bone[1] = bone[0];
    n = std::min(std::max(n, 1), 20);

    SQuaternion rotation[2];
    SVector3 position[2];
    for (int b = 0; b < 2; ++b)
        g_pReader->m_pfnBoneFrame(m_Instance, bone[b], &rotation[b], &position[b]);
    const SMatrix4 world = g_pReader->m_pfnWorldMatrix(m_Instance);
    // After a restart both history slots take the present pose. Otherwise the first samples would
    // sweep in from wherever the bones were when the ribbon last ran.
    if (m_Restart) {
        for (int b = 0; b < 2; ++b)
            for (int h = 0; h < 2; ++h) {
                m_BoneRotation[b][h] = rotation[b];
                m_BonePosition[b][h] = position[b];
            }
        m_World[0] = m_World[1] = world;
        m_Restart = 0;
    }
    SVector3 scale[3], translation[3];
    SQuaternion turn[3];
    // Index 0 is this frame, 1 the frame before and 2 the one before that. The matrices are split
    // up so that rotation can be blended by Slerp instead of mixing matrix elements.
    world.Decompose(scale[0], turn[0], translation[0]);
    m_World[0].Decompose(scale[1], turn[1], translation[1]);
    m_World[1].Decompose(scale[2], turn[2], translation[2]);

    const SVector3* offsets[2] = {&m_BaseOffset, &m_TipOffset};
    std::vector<SVector3>* out[2] = {&bases, &tips};
    for (int i = 0; i < n; ++i) {
        // s runs from 1, the present pose, down towards the previous one, so samples come out
        // newest first. For n = 4 it takes 1, 0.75, 0.5, 0.25; 0 is left out because that pose was
        // the previous frame's first sample.
        const float s = 1.0f - static_cast<float>(i) / static_cast<float>(n);
        SMatrix4 w;
        // The next frame is not known yet, so the current position is passed twice as the curve's
        // last two points.
        w.MakeTransform(CatmullRom(translation[2], translation[1], translation[0], translation[0], s),
                        scale[1] + (scale[0] - scale[1]) * s, SQuaternion::Slerp(s, turn[1], turn[0], 1));
        for (int b = 0; b < 2; ++b) {
            SMatrix4 m;
            m.MakeTransform(CatmullRom(m_BonePosition[b][1], m_BonePosition[b][0], position[b], position[b], s),
                            SVector3(1, 1, 1), SQuaternion::Slerp(s, m_BoneRotation[b][0], rotation[b], 1));
            // The offset goes through the bone's frame first and then through the character's
            // world matrix, both blended at the same s.
            out[b]->push_back(offsets[b]->TransformProject(m * w));
        }
    }
    for (int b = 0; b < 2; ++b) {
        // Slot 1 must take over slot 0 before slot 0 receives the new pose, or the older frame
        // would be lost.
        m_BoneRotation[b][1] = m_BoneRotation[b][0];
        m_BonePosition[b][1] = m_BonePosition[b][0];
        m_BoneRotation[b][0] = rotation[b];
        m_BonePosition[b][0] = position[b];
    }
    m_World[1] = m_World[0];
    m_World[0] = world;
    return true;
}

void SRibbonEmitter::Update(float dt)
{
    if (m_bHidden)
        return;
    SParticleEmitter::Update(dt);
    if (m_nCapacity == 0 || m_Particles.empty() || !(m_Particles[0].m_Flags & SParticle::FLAG_ALIVE) ||
        m_fDelayLeft > 0.0f || m_pOwner == nullptr)
        return;
    // An empty list means a new band, so the bone history is stale and must be refilled before the
    // next sampling.
    if (m_RibbonPoints.empty())
        m_Restart = 1;
    // The largest possible particle size pads the box; the y range counts only when the sizes are
    // not uniform.
    float S = std::max(m_SizeRange.x.first, m_SizeRange.x.second);
    if (!m_UniformSize)
        S = std::max(S, std::max(m_SizeRange.y.first, m_SizeRange.y.second));
    SParticle& p = m_Particles[0];
    p.m_Position = m_pOwner->GetPosition();

    SBox box;
    for (SRibbonPoint& point : m_RibbonPoints) {
        box.Merge(point.m_Base);
        box.Merge(point.m_Base + point.m_Direction * point.m_Distance);
        point.m_Age += dt;
    }
    if (box.IsFinite()) {
        const SVector3 grow = m_LargestExtent * S;
        box.SetExtents(box.min - grow, box.max + grow);
        // The points are in world space while the owner merges a local box, hence the inverse
        // matrix.
        if (m_LocalSpace != 1)
            box.TransByMatrix(m_pOwner->GetInverseWorldMatrix());
    }
    // With no points yet the owner still gets a box, 100 units on each side.
    if (box.IsNull())
        box = SBox(SVector3(-50, -50, -50), SVector3(50, 50, 50));
    m_pOwner->MergeLocalBox(box);

    const float emitLimit = m_EmitTime > 0.0f ? m_EmitTime : p.m_Life;
    // New points stop after m_EmitTime, or at the end of the particle's life if that is not set. A
    // zero dt adds none, since a paused frame would only stack points on the same spot.
    if (p.m_Age <= emitLimit && dt != 0.0f) {
        const int n = std::min(std::max(m_SamplesPerUpdate, 2), 20);
        std::vector<SVector3> bases, tips;
        if (GetRibbonSamples(n, bases, tips) && !bases.empty()) {
            std::vector<SRibbonPoint> fresh(bases.size());
            for (size_t i = 0; i < bases.size(); ++i) {
                const SVector3 d = tips[i] - bases[i];
                fresh[i].m_Base = bases[i];
                fresh[i].m_Direction = RibbonUnit(d);
                fresh[i].m_Distance = d.Length();
            }
            // Inserting at the front keeps ages rising along the list, which the cut by age
            // further down depends on.
            m_RibbonPoints.insert(m_RibbonPoints.begin(), fresh.begin(), fresh.end());
            // A fade delay keeps every point; a file's delay must not grow the list without end.
            if (m_RibbonPoints.size() > MAX_POINTS)
                m_RibbonPoints.resize(MAX_POINTS);
        }
    }

    const float maxAge = m_MaxAge > 0.0f ? m_MaxAge : p.m_Life;
    // While the delay runs, the colour is saved each frame as the starting point of the fade, and
    // the return skips the cuts by age and point limit.
    if (m_FadeDelay > 0.0f) {
        m_FadeDelay -= dt;
        std::memcpy(m_SavedColor, p.m_Color, sizeof(m_SavedColor));
        return;
    }
    // A delay that has run below zero marks the fade itself. Elapsed time is counted in
    // milliseconds to match m_FadeTime: 250 of 1000 leaves 0.75 of the saved alpha. Working from
    // the saved value keeps the fade linear rather than compounding it each frame. Once the time
    // is over the points are dropped.
    if (m_FadeDelay < 0.0f) {
        m_FadeElapsed += dt * 1000.0f;
        if (m_FadeElapsed <= m_FadeTime)
            p.m_Color[3] = m_SavedColor[3] * (1.0f - m_FadeElapsed / m_FadeTime);
        else
            m_RibbonPoints.clear();
        return;
    }
    for (size_t i = 0; i < m_RibbonPoints.size(); ++i) {
        // Ages rise towards the back, so everything behind the first point that is too old is at
        // least as old and goes with it.
        if (m_RibbonPoints[i].m_Age > maxAge) {
            m_RibbonPoints.resize(i);
            break;
        }
    }
    if (m_RibbonPoints.size() > PointLimit())
        m_RibbonPoints.resize(PointLimit());
}

// ---- Band ----------------------------------------------------------------------------------------

bool SRibbonVertexStream::GetData(void* dst) const
{
    SRibbonEmitter* e = static_cast<SRibbonEmitter*>(m_pEmitter);
    const uint32_t size = GetDataSize();
    if (dst == nullptr || m_pViewport == nullptr || e == nullptr || size == 0 || e->m_Particles.empty())
        return false;
    SStripVertex* out = static_cast<SStripVertex*>(dst);
    // Clearing first means vertices not written below are zero instead of leftover memory.
    std::memset(out, 0, size);
    // The count was taken in Render and the list may have shrunk since, so the smaller of the two
    // is used to stay within both the buffer and the list.
    const uint32_t N = std::min<uint32_t>(m_nPoints, static_cast<uint32_t>(e->m_RibbonPoints.size()));
    if (N < 2)
        return true;
    const SParticle& p = e->m_Particles[0];
    float colour[4];
    SEmitterVertexColour(e, p.m_Color, colour);
    const uint32_t packed = SPackVertexColour(colour);
    const float w0 = e->GetWidthScale();
    const float life = p.m_Life != 0.0f ? p.m_Age / p.m_Life : 0.0f;
    SStripLayout strip(out, N, packed, e->m_TexScaleU, e->m_TexScaleV, e->m_TexByLength != 0);
    for (uint32_t k = 1; k <= N; ++k) {
        const SRibbonPoint& point = e->m_RibbonPoints[k - 1];
        const float t = e->GetPointWidthScale(life, static_cast<int>(k), static_cast<int>(N));
        // A set m_Length replaces the distance measured between the two edges. Width and taper
        // move the tip alone; the base edge stays on its sampled path.
        const float length = e->m_Length > 0.0f ? e->m_Length : point.m_Distance;
        const SVector3 tip = point.m_Base + point.m_Direction * (w0 * t * length);
        // For N = 4 the positions along the band are 0, 1/3, 2/3 and 3/4; the last point has its
        // own formula and stays below 1.
        const float along = k == 1 ? 0.0f
                                   : (k == N ? static_cast<float>(N - 1) / static_cast<float>(N)
                                             : static_cast<float>(k - 1) / static_cast<float>(N - 1));
        strip.Put(k - 1, tip, point.m_Base, along);
    }
    strip.Finish();
    return true;
}

bool SRibbonIndexStream::GetData(void* dst) const
{
    uint16_t* out = static_cast<uint16_t*>(dst);
    if (out != nullptr)
        SFillStripIndices(out, m_nBase, m_nPoints);
    // The base offset serves one fill and is then cleared, even when dst is null, so a later fill
    // without a new offset starts from 0.
    m_nBase = 0;
    return true;
}

void SRibbonEmitter::Render(IRenderInterface* ri, SViewport* viewport)
{
    m_VertexStream.m_pEmitter = this;
    m_VertexStream.m_pViewport = viewport;
    // The counts are cleared before the early returns, so a ribbon that is hidden or too short
    // does not keep last frame's points in its streams.
    m_VertexStream.m_nPoints = 0;
    m_IndexStream.m_pEmitter = this;
    m_IndexStream.m_nPoints = 0;
    if (m_bHidden || !m_bVisible || m_nCapacity == 0 || m_Particles.empty())
        return;
    if (m_RibbonPoints.size() < 2 || !(m_Particles[0].m_Flags & SParticle::FLAG_ALIVE))
        return;
    const uint32_t n = static_cast<uint32_t>(m_RibbonPoints.size());
    m_VertexStream.m_nPoints = n;
    m_IndexStream.m_nPoints = n;
    // Each pair of neighbouring points spans two triangles: 5 points give 8.
    DrawBand(ri, viewport, static_cast<int32_t>(2 * (n - 1)));
}
