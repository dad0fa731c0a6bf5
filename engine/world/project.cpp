// SProject: its stored body, material and per-frame update.
#include "engine/world/project.h"

#include <cmath>

#include "base/fast_math.h"
#include "engine/graphic/material.h"

// Scene node that projects a material along its own z axis and keeps the volume this covers. On
// each update a dynamic node turns its rotation into three axes, takes the projected size from the
// material, and builds from these the corners, the six bounding planes, the texture matrix and the
// boxes. The axes must be current before the volume is built. Only the settings are stored in the
// archive; the volume is derived from them.
ZNV_IMPLEMENT_CLASS(SProject)

SProject::SProject()
{
    m_WorldBox.SetNull();
    SetLocalBox(SBox(SVector3(-100, -100, -100), SVector3(100, 100, 100)));
}

SProject::~SProject()
{
    if (m_Material)
        m_Material->Release();
}

void SProject::Serialize(SArchive& archive)
{
    SSceneNode::Serialize(archive);
    if (archive.IsStoring()) {
        archive << m_ProjectOnTerrain << m_ProjectFlag2 << m_Dynamic << m_Color << m_FovY << m_FarDistance
                << m_Parallel << m_Scale << m_DefaultWidth << m_DefaultHeight;
        return;
    }
    // The fields carry no tags, so they must be read in exactly the order they are written above.
    SArRead(archive, m_ProjectOnTerrain);
    SArRead(archive, m_ProjectFlag2);
    SArRead(archive, m_Dynamic);
    SArRead(archive, m_Color);
    SArRead(archive, m_FovY);
    SArRead(archive, m_FarDistance);
    SArRead(archive, m_Parallel);
    SArRead(archive, m_Scale);
    SArRead(archive, m_DefaultWidth);
    SArRead(archive, m_DefaultHeight);
}

uint32_t SProject::GetMemBytes() { return SSceneNode::GetMemBytes() + sizeof(*this); }

void SProject::Update(float seconds)
{
    SSceneNode::Update(seconds);
    // Shadow projectors are left out even when dynamic; this update does not rebuild their volume.
    if (m_Dynamic && !IsKindOf(&ZNV_RUNTIME_CLASS(SShadowProject)))
        UpdateProjection();
}

namespace {

}  // namespace

SMatrix4 SProject::FrameView(const SVector3& right, const SVector3& up, const SVector3& dir, const SVector3& eye)
{
    // Vectors multiply from the left, so the last row moves the eye to the origin: eye + dir * 5
    // becomes (0, 0, 5).
    return SMatrix4(right.x, up.x, dir.x, 0, right.y, up.y, dir.y, 0, right.z, up.z, dir.z, 0, -right.Dot(eye),
                    -up.Dot(eye), -dir.Dot(eye), 1);
}

void SProject::UpdateAxes()
{
    const SQuaternion& rotation = GetRotation();
    m_Direction = rotation * SVector3(0, 0, 1);
    m_Up = rotation * SVector3(0, 1, 0);
    m_Right = rotation * SVector3(1, 0, 0);
}

void SProject::UpdateProjection()
{
    // Until the material is loaded its size is not used and the previous volume stays.
    if (!m_Material || !m_Material->IsLoaded()) return;
    UpdateAxes();
    float u = m_Material->GetUSize();
    if (u == 0.0f) u = static_cast<float>(m_DefaultWidth);
    float v = m_Material->GetVSize();
    if (v == 0.0f) v = static_cast<float>(m_DefaultHeight);
    BuildVolume(m_Scale * u, m_Scale * v);
}

void SProject::BuildVolume(float width, float height)
{
    const SVector3& P = GetPosition();
    const SVector3& dir = m_Direction;
    // Half the diagonal of the projected area: 100 x 100 gives 70.7, which puts the corners 50
    // along each axis.
    const float h = std::sqrt(width * (width * 0.25f) + height * (height * 0.25f));
    SVector3* c = m_NearCorners;
    c[0] = P + SUnitOrZero(m_Up - m_Right) * h;
    c[1] = P + SUnitOrZero(m_Up + m_Right) * h;
    c[2] = P + SUnitOrZero(m_Right - m_Up) * h;
    c[3] = P + SUnitOrZero(-m_Up - m_Right) * h;
    // Points inside give a negative value: P + dir * 10 gives -10. The far plane below follows the
    // same sign.
    m_Planes[0] = SPlane(-dir, dir.Dot(P));
    m_Origin = P;
    if (m_Parallel) {
        m_Planes[1] = SPlane(c[1], c[0], c[0] + dir);
        m_Planes[2] = SPlane(c[3], c[2], c[2] + dir);
        m_Planes[3] = SPlane(c[0], c[3], c[3] + dir);
        m_Planes[4] = SPlane(c[2], c[1], c[1] + dir);
        SMatrix4 scale;
        // Moves the centre to (0.5, 0.5): x = -width / 2 gives 0 and x = width / 2 gives 1, while
        // v runs downwards.
        scale(0, 0) = 1.0f / width;
        scale(1, 1) = -1.0f / height;
        scale(3, 0) = 0.5f;
        scale(3, 1) = 0.5f;
        m_TextureMatrix = FrameView(m_Right, m_Up, dir, P) * scale;
        for (int k = 0; k < 4; ++k) m_FarCorners[k] = c[k] + dir * m_FarDistance;
    } else {
        const float t = SFastTan(m_FovY * 0.5f * SMath::PI / 180.0f);
        // The apex lies where the field of view spans the height at P: 90 degrees and height 100
        // put it 50 behind.
        const SVector3 apex = P - dir * ((height * 0.5f) / t);
        m_Origin = apex;
        m_Planes[1] = SPlane(apex, c[0], c[1]);
        m_Planes[2] = SPlane(apex, c[2], c[3]);
        m_Planes[3] = SPlane(apex, c[3], c[0]);
        m_Planes[4] = SPlane(apex, c[1], c[2]);
        SMatrix4 q;
        q(0, 0) = q(1, 1) = 0.5f / t;
        q(2, 0) = q(2, 1) = 0.5f;
        m_TextureMatrix = FrameView(m_Right, m_Up, dir, apex) * q;
        for (int k = 0; k < 4; ++k) m_FarCorners[k] = c[k] + SUnitOrZero(c[k] - apex) * m_FarDistance;
    }
    // All four far corners lie equally deep along dir, so one of them fixes the plane.
    m_Planes[5] = SPlane(dir, -dir.Dot(m_FarCorners[3]));
    m_WorldBox.SetExtents(c[0], c[0]);
    for (int k = 1; k < 4; ++k) m_WorldBox.Merge(c[k]);
    for (const SVector3& f : m_FarCorners) m_WorldBox.Merge(f);
    // The box was gathered in world space, but the node keeps a local one, so its own transform is
    // undone.
    SMatrix4 inverse;
    inverse.MakeInverseAffine(GetPosition(), GetScale(), GetRotation());
    SBox local = m_WorldBox;
    local.TransByMatrix(inverse);
    SetLocalBox(local);
}

void SProject::SetProjectMaterial(SMaterial* material)
{
    if (m_Material)
        m_Material->Release();
    m_Material = material;
    // The node holds one reference while it keeps the pointer; the destructor gives it back.
    if (m_Material)
        m_Material->AddRef();
    OnCreate();
}
