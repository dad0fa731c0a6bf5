// The simple emitter's billboard builders: the camera frame, the facing modes, in-plane rotation,
// tile animation, colours and the extra planes, into format-10 vertices or world-space compact
// vertices.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/fast_math.h"
#include "engine/core/graphic_log.h"
#include "engine/core/frustum.h"
#include "engine/effect/effect.h"
#include "engine/effect/effect_bones.h"
#include "engine/effect/emitters/simple_emitter.h"
#include "engine/skeletal/skeletal_instance.h"

namespace {

// Tile cell of a frame: uA, vA and the far corner uB, vB (clamped to 1 unless told not to).
struct Cell {
    // The defaults cover the whole texture.
    float uA = 0, vA = 0, uB = 1, vB = 1;
};

// Order 0 counts down the columns, others along the rows. With 4 columns and 2 rows, frame 3 is
// column 1, row 1 in order 0 and column 3, row 0 otherwise. Columns and rows must not be zero;
// BuildQuad checks that.
Cell TileCell(int64_t frame, int32_t cols, int32_t rows, uint32_t tileOrder, bool clampToOne)
{
    int64_t column, row;
    if (tileOrder == 0) {
        column = frame / rows;
        row = frame % rows;
    } else {
        column = frame % cols;
        row = frame / cols;
    }
    Cell c;
    c.uA = static_cast<float>(column) / static_cast<float>(cols);
    c.vA = static_cast<float>(row) / static_cast<float>(rows);
    c.uB = c.uA + 1.0f / static_cast<float>(cols);
    c.vB = c.vA + 1.0f / static_cast<float>(rows);
    if (clampToOne) {
        c.uB = c.uB < 1.0f ? c.uB : 1.0f;
        c.vB = c.vB < 1.0f ? c.vB : 1.0f;
    }
    return c;
}

// What one fill needs once: the matrix, the camera frame and the builder kind.
struct Frame {
    SMatrix4 W;
    // Eye position, the camera's x, y and z axes and world up. For a local-space emitter with an
    // owner, MakeFrame turns them into the owner's frame.
    SVector3 E, Cr, Cu, Cf, U;
    bool compact = false;
    // Bone span (modes 9 and 10): how many distinct bones were found, the centre, the half span
    // and the bone direction.
    int spanBones = 0;
    SVector3 spanC, spanA, spanV = SVector3(0, 1, 0);
};

// The two bones are named by the owner effect's attachment labels and read from the character
// it hangs on; the result is the same for every particle of one fill.
void FindBoneSpan(SSimpleEmitter* e, Frame& f)
{
    SEffect* owner = e->m_pOwner;
    SSceneNode* node = owner ? owner->GetSkeletalAttach() : nullptr;
    // Without a character spanBones stays 0, and the span modes use the particle's position and
    // the camera's up axis.
    SSkeletalInstance* character =
        node && node->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance)) ? static_cast<SSkeletalInstance*>(node) : nullptr;
    if (character == nullptr)
        return;
    const char* names[2] = {owner->m_strAttachName.c_str(), owner->m_strAttachParam.c_str()};
    int index[2];
    SVector3 point[2], dir[2];
    for (int b = 0; b < 2; ++b) {
        index[b] = SEffectBoneIndex(character, names[b]);
        // point and dir stay unset for a missing bone; the code below reads them just for an index
        // of 0 or more.
        if (index[b] < 0)
            continue;
        const SMatrix4 m = SEffectBoneTransform(character, names[b], owner->m_AttachOffset[b]);
        point[b] = m.GetTranslation();
        dir[b] = owner->m_AttachDirection[b].TransformNormal(m);
    }
    // Two labels for the same bone count as one. Bones at x 2 and 6 give a centre of 4 and a half
    // span of -2.
    if (index[0] >= 0 && index[1] >= 0 && index[0] != index[1]) {
        f.spanBones = 2;
        f.spanC = (point[0] + point[1]) * 0.5f;
        f.spanA = (point[0] - point[1]) * 0.5f;
        // Opposite bone directions cancel out, so world up stands in.
        const SVector3 sum = dir[0] + dir[1];
        f.spanV = sum.IsNearlyZero() ? SVector3(0, 1, 0) : SUnitOrZero(sum);
        if (!e->m_bSpanLogged) {
            e->m_bSpanLogged = true;
            const char* res = owner->GetEffectResName();
            SGraphicLogLine() << "Bone Span " << (res ? res : "") << " From " << names[0] << " To " << names[1];
        }
    } else if (index[0] >= 0 || index[1] >= 0) {
        const int b = index[0] >= 0 ? 0 : 1;
        f.spanBones = 1;
        f.spanC = point[b];
        f.spanV = SUnitOrZero(dir[b]);
    }
}

Frame MakeFrame(SSimpleEmitter* e, SViewport* viewport, bool compact)
{
    Frame f;
    f.compact = compact;
    const bool boneSpan = e->m_FacingMode == 9 || e->m_FacingMode == 10;
    // Bone points are world positions: in local space the bone-span modes keep the identity.
    if (!(boneSpan && e->m_LocalSpace == 1))
        f.W = SEmitterParticleToWorld(e);
    f.E = viewport->m_Camera.GetPosition(0);
    const SQuaternion q = viewport->m_Camera.GetOrientation(0);
    f.Cr = q * SVector3(1, 0, 0);
    f.Cu = q * SVector3(0, 1, 0);
    f.Cf = q * SVector3(0, 0, 1);
    f.U = SVector3(0, 1, 0);
    SEffect* owner = e->m_pOwner;
    // The particles are relative to the owner here, so the camera is moved into its frame and
    // quads are built there. The eye is a point and loses the owner's position as well; the axes
    // are just turned.
    if (e->m_LocalSpace == 1 && owner != nullptr) {
        const SQuaternion inv = owner->GetRotation().Inverse();
        f.E = inv * (f.E - owner->GetPosition());
        f.Cr = inv * f.Cr;
        f.Cu = inv * f.Cu;
        f.Cf = inv * f.Cf;
        f.U = inv * f.U;
    }
    if (boneSpan)
        FindBoneSpan(e, f);
    return f;
}

// One particle's quad: centre, height and width vectors (doubled), corner, colour and coordinates.
struct Quad {
    SVector3 C, A, B, O;
    float colour[4];
    Cell set0, set1;
};

// Rodrigues' rotation of v about n. n needs unit length, and s and c are the sine and cosine of
// one angle.
SVector3 RotateAbout(const SVector3& v, const SVector3& n, float s, float c)
{
    return v * c + n * ((1.0f - c) * n.Dot(v)) + n.Cross(v) * s;
}

// Works in stages: colour, animation phase, direction, half-size vectors A and B with the turning
// axis N, in-plane rotation, then the texture tile. The vectors are doubled after the rotation. It
// also raises the emitter's m_FrameLoops to at least 1.
void BuildQuad(SSimpleEmitter* e, const Frame& f, const SParticle& p, Quad& q)
{
    // Colour.
    if (f.compact) {
        for (int i = 0; i < 4; ++i)
            q.colour[i] = p.m_Color[i];
    } else {
        SEmitterVertexColour(e, p.m_Color, q.colour);
    }

    // Animation phase: phase1 over the loops of the life, phase2 the one-shot variant.
    float phase1 = 0.0f, phase2 = 0.0f;
    if (p.m_Life != 0.0f) {
        const float fl = SClampF(p.m_Age / p.m_Life, 0.0f, 1.0f);
        if (e->m_FrameLoops <= 0)
            e->m_FrameLoops = 1;
        const float n = static_cast<float>(e->m_FrameLoops);
        // The fraction within the current loop: 3 loops at age 2 of life 4 give 1.5, so phase 0.5.
        phase1 = n * fl - std::floor(n * fl);
        phase2 = phase1;
        // Plays through once in the first loop's share of life and then holds. The same particle
        // has 1.5, held at 0.99, which with 16 frames is 15.84 and stays on frame 15.
        if (e->m_PlayOnce && e->m_FrameLoops >= 2)
            phase2 = SClampF(n * p.m_Age / p.m_Life, 0.0f, f.compact ? 1.0f : 0.99f);
        if (!f.compact) {
            if (e->m_ReverseAnim)
                phase2 = 1.0f - phase2;
            // The blend weight is taken from phase1 below, so it has to follow the same phase as
            // the frame.
            phase1 = phase2;
        }
    }

    // Direction and side.
    const SVector3 P = p.m_Position;
    const SVector3 d = P - p.m_PrevPosition;
    // The movement since the last position gives the direction if its squared length is above 0.1,
    // about 0.32 units; shorter steps use the stored direction.
    const SVector3 Dm = d.Dot(d) <= 0.1f ? p.m_Direction : d * (1.0f / d.Length());
    const SVector3 Af = e->m_FacingAxisNorm;
    const SVector3 Ap(p.m_KindValues[0], p.m_KindValues[1], p.m_KindValues[2]);
    const SVector3 axis = e->m_RandomAxis ? Ap : Af;
    const uint32_t mode = e->m_FacingMode;
    SVector3 D, Sd;
    switch (mode) {
    case 1: case 11: case 12: case 13: D = Dm; break;
    case 3: case 4: D = Dm; Sd = D.Cross(Af); break;
    case 2: D = e->m_pOwner ? e->m_pOwner->GetRotation() * axis : axis; break;
    // The side is at right angles to both the axis and the line from the eye, so the quad turns
    // about its axis towards the camera.
    case 5: D = SUnitOrZero(axis); Sd = SUnitOrZero(D.Cross(P - f.E)); break;
    case 6: D = SUnitOrZero(axis); Sd = Dm; break;
    default: break;
    }

    const float sx = p.m_Size.x, sy = p.m_Size.y;
    const SVector3 S = p.m_OrbitPivot;
    SVector3 A, B, N;
    q.C = P;
    // A is half the height, B half the width, and N the axis that in-plane rotation turns them
    // about. Modes 3 and 4 share their vectors and differ in which one is the height.
    switch (mode) {
    case 0: A = f.Cu * sy; B = f.Cr * sx; N = f.Cf; break;
    case 1: A = D * sy; B = D.Cross(D.GetNonParallel()) * sx; N = SUnitOrZero(A.Cross(B)); break;
    case 2: A = D.Cross(D.GetNonParallel()) * sy; B = SUnitOrZero(D.Cross(A)) * sx; N = D; break;
    case 3: case 5: case 6: A = D * sy; B = Sd * sx; N = f.Cf; break;
    case 4: A = Sd * sy; B = D * sx; N = f.Cf; break;
    // N stays unset because the rotation below turns this mode by three angles instead.
    case 7: A = SVector3(0, 1, 0) * sy; B = SVector3(1, 0, 0) * sx; break;
    case 8: A = f.U * sy; B = f.Cr * sx; N = SUnitOrZero(A.Cross(B)); break;
    case 9:
    case 10:
        // With two bones the half span is the height, so the quad reaches from bone to bone and
        // m_Size.y has no effect. With one bone the quad keeps its size and sits at that bone.
        A = f.spanBones == 2 ? f.spanA : f.Cu * sy;
        if (f.spanBones != 0)
            q.C = f.spanC;
        B = SUnitOrZero(A.Cross(mode == 9 ? f.Cf : f.spanV)) * sx;
        N = f.Cf;
        break;
    case 11: A = D * sy; B = SUnitOrZero(f.U.Cross(D)) * sx; N = SUnitOrZero(A.Cross(B)); break;
    case 12: A = D * sy; B = SUnitOrZero(f.Cf.Cross(D)) * sx; N = SUnitOrZero(A.Cross(B)); break;
    case 13: A = D * sy; B = SUnitOrZero((P - S).Cross(D)) * sx; N = SUnitOrZero(A.Cross(B)); break;
    case 14:
        // The width is at right angles to the line from the pivot and to up, the height to the
        // width and that line, so the quad's plane faces along the line.
        B = SUnitOrZero((P - S).Cross(f.U)) * sx;
        A = SUnitOrZero(B.Cross(P - S)) * sy;
        N = SUnitOrZero(A.Cross(B));
        break;
    default: break;
    }

    if (e->m_UseRotation) {
        if (mode == 7) {
            const float yaw = p.m_Rotation.y + p.m_InitialRotation.y;
            const float pitch = p.m_Rotation.x + p.m_InitialRotation.x;
            const float roll = p.m_Rotation.z + p.m_InitialRotation.z;
            float s, c;
            // Roll about z, then pitch about x, then yaw about y.
            auto turn = [&](SVector3 v) {
                SFastSinCos(&s, &c, roll);
                v = SVector3(c * v.x - s * v.y, s * v.x + c * v.y, v.z);
                SFastSinCos(&s, &c, pitch);
                v = SVector3(v.x, c * v.y - s * v.z, s * v.y + c * v.z);
                SFastSinCos(&s, &c, yaw);
                return SVector3(c * v.x + s * v.z, v.y, -s * v.x + c * v.z);
            };
            A = turn(A);
            B = turn(B);
        } else {
            float s, c;
            SFastSinCos(&s, &c, p.m_Rotation.x + p.m_InitialRotation.x);
            A = RotateAbout(A, N, s, c);
            B = RotateAbout(B, N, s, c);
        }
    }

    q.A = A * 2.0f;
    q.B = B * 2.0f;
    // A pivot of 0.5 puts the centre in the middle of the quad, 0 on the edge through O. A size of
    // 1.5 spans 3 after the doubling.
    q.O = q.C - q.A * e->m_PivotY - q.B * e->m_PivotX - f.Cf * e->m_CameraOffset;

    // Texture tile.
    const int32_t cols = e->m_AtlasColumns, rows = e->m_AtlasRows;
    const int32_t t = p.m_AtlasFrame;
    q.set0 = Cell();
    q.set1 = Cell();
    // One tile kept for the whole life; it needs no phase, so it works for a particle without life
    // too.
    const bool fixedTile = t != -1 && e->m_RandomStartFrame;
    // Zero columns or rows would divide by zero in TileCell.
    if (cols == 0 || rows == 0 || (p.m_Life == 0.0f && !fixedTile)) {
        // the whole texture
    } else if (fixedTile) {
        q.set0 = TileCell(t, cols, rows, e->m_TileOrder, true);
    } else {
        const int64_t total = int64_t(cols) * rows;
        const bool ranged = e->m_LastFrame != 0;
        // A m_LastFrame of 0 means the whole atlas. First 4 and last 8 give a count of 4, so phase
        // 0.5 is frame 2 + 4 = 6. The count is at least 1 even for a reversed range.
        const int64_t span = int64_t(e->m_LastFrame) - e->m_FirstFrame;
        const float count = ranged ? static_cast<float>(span > 1 ? span : 1) : static_cast<float>(total);
        const float tilePhase = f.compact && ranged ? phase1 : phase2;
        int64_t frame = STruncToInt(tilePhase * count) + (ranged ? int64_t(e->m_FirstFrame) : 0);
        if (e->m_RandomTile)
            frame += t;
        // A tile of -1 added to frame 0 would be negative. Past the end the frame wraps: 18 of 16
        // becomes 2.
        if (frame < 0)
            frame = 0;
        if (frame >= total)
            frame %= total;
        q.set0 = TileCell(frame, cols, rows, e->m_TileOrder, true);
        if (e->m_BlendFrames) {
            const float x = phase1 * count;
            // The blend weight replaces the particle's alpha: a position of 2.25 frames stores
            // 0.25, the share of the way to the tile in set1.
            q.colour[3] = x - std::trunc(x);
            // In a full atlas of 16, frame 15 is paired with itself, so the end does not blend
            // into the first tile.
            const int64_t next = frame + 1 == int64_t(count) ? frame : frame + 1;
            q.set1 = TileCell(next % total, cols, rows, e->m_TileOrder, false);
        }
    }
    // Pulls the tile's edges towards the texture centre by z, the size relative to the mean of its
    // range. At z 0.25 edges 0 and 1 become 0.125 and 0.875; at 1 they meet at 0.5. A mean of 0
    // means no zoom.
    if (f.compact && e->m_Distortion && e->m_SizeUVZoom) {
        const SValuePair& pair = e->m_UniformSize ? e->m_SizeRange.x : e->m_SizeRange.z;
        const float m = pair.Mean();
        const float z = SClampF(m != 0.0f ? p.m_Size.z / m : 0.0f, 0.0f, 1.0f);
        q.set0.uA += (0.5f - q.set0.uA) * z;
        q.set0.uB += (0.5f - q.set0.uB) * z;
        q.set0.vA += (0.5f - q.set0.vA) * z;
        q.set0.vB += (0.5f - q.set0.vB) * z;
    }
}

// The four corners of a quad with width vector B from corner O: O, O+B, O+A, O+A+B.
void Corners(const SVector3& O, const SVector3& A, const SVector3& B, SVector3 out[4])
{
    out[0] = O;
    out[1] = O + B;
    out[2] = O + A;
    out[3] = O + A + B;
}

// Builds a quad for each live particle in slot order, until the given number is done, and returns
// how many were. emit runs once for the quad and once for each extra plane, so out needs room for
// 4 * (1 + PlaneCount()) vertices per particle.
template <class Emit>
uint32_t Walk(SSimpleEmitter* e, const Frame& f, uint32_t particles, Emit emit)
{
    const int32_t n = std::min<int32_t>(e->m_nHighWater, static_cast<int32_t>(e->m_Particles.size()));
    const uint32_t planes = e->PlaneCount();
    uint32_t done = 0;
    for (int32_t i = 0; i < n && done < particles; ++i) {
        const SParticle& p = e->m_Particles[static_cast<size_t>(i)];
        if (!(p.m_Flags & SParticle::FLAG_ALIVE))
            continue;
        Quad q;
        BuildQuad(e, f, p, q);
        SVector3 corners[4];
        Corners(q.O, q.A, q.B, corners);
        emit(q, corners);
        if (planes > 0) {
            const SVector3 a = SUnitOrZero(q.A);
            for (uint32_t j = 1; j <= planes; ++j) {
                float s, c;
                // The quaternion takes half the angle. The planes share a half turn about the
                // height axis: one extra plane stands at about 90 degrees, two at about 60 and
                // 120. They reuse the quad's colour and tiles.
                SFastSinCos(&s, &c, (static_cast<float>(j) * 3.14f / static_cast<float>(planes + 1)) * 0.5f);
                const SVector3 Bj = SQuaternion(a.x * s, a.y * s, a.z * s, c) * q.B;
                Corners(q.C - q.A * e->m_PivotY - Bj * e->m_PivotX, q.A, Bj, corners);
                emit(q, corners);
            }
        }
        ++done;
    }
    return done;
}

}  // namespace

// Returns the bytes written, 0 when there is nothing to fill. Corners stay in particle space and
// each vertex carries the matrix rows that lead to world space.
uint32_t SFillSimpleVertices(SSimpleEmitter* e, SViewport* viewport, uint32_t particles, SSimpleVertex* out)
{
    if (out == nullptr || viewport == nullptr || e->m_nSlotCount == 0)
        return 0;
    const Frame f = MakeFrame(e, viewport, false);
    SSimpleVertex* v = out;
    Walk(e, f, particles, [&](const Quad& q, const SVector3 corners[4]) {
        const uint32_t colour = SPackVertexColour(q.colour);
        const float u[4] = {q.set0.uA, q.set0.uB, q.set0.uA, q.set0.uB};
        // The first two corners lie on the edge through O and take vB, so vA ends up on the far
        // side along the height.
        const float w[4] = {q.set0.vB, q.set0.vB, q.set0.vA, q.set0.vA};
        const float u1[4] = {q.set1.uA, q.set1.uB, q.set1.uA, q.set1.uB};
        const float w1[4] = {q.set1.vB, q.set1.vB, q.set1.vA, q.set1.vA};
        for (int k = 0; k < 4; ++k, ++v) {
            v->m_Corner[0] = corners[k].x;
            v->m_Corner[1] = corners[k].y;
            v->m_Corner[2] = corners[k].z;
            std::memcpy(v->m_Rows, f.W.m, sizeof(v->m_Rows));
            v->m_Colour = colour;
            v->m_Tex0[0] = u[k];
            v->m_Tex0[1] = w[k];
            v->m_Tex1[0] = u1[k];
            v->m_Tex1[1] = w1[k];
        }
    });
    return static_cast<uint32_t>(reinterpret_cast<uint8_t*>(v) - reinterpret_cast<uint8_t*>(out));
}

// Corners are brought to world space here, so the vertex needs no matrix and holds a single tile.
// Returns the bytes written.
uint32_t SFillSimpleCompactVertices(SSimpleEmitter* e, SViewport* viewport, uint32_t particles, SCompactVertex* out)
{
    if (out == nullptr || viewport == nullptr)
        return 0;
    const Frame f = MakeFrame(e, viewport, true);
    SCompactVertex* v = out;
    Walk(e, f, particles, [&](const Quad& q, const SVector3 corners[4]) {
        const uint32_t colour = SPackVertexColour(q.colour);
        const float u[4] = {q.set0.uA, q.set0.uB, q.set0.uA, q.set0.uB};
        const float w[4] = {q.set0.vB, q.set0.vB, q.set0.vA, q.set0.vA};
        for (int k = 0; k < 4; ++k, ++v) {
            const SVector3 world = corners[k].TransformProject(f.W);
            v->m_Position[0] = world.x;
            v->m_Position[1] = world.y;
            v->m_Position[2] = world.z;
            v->m_Colour = colour;
            v->m_Tex[0] = u[k];
            v->m_Tex[1] = w[k];
        }
    });
    return static_cast<uint32_t>(reinterpret_cast<uint8_t*>(v) - reinterpret_cast<uint8_t*>(out));
}
