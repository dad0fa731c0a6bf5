// SProject: its stored body, material and per-frame update.
#include "engine/world/project.h"

#include "engine/graphic/material.h"

ZNV_IMPLEMENT_CLASS(SProject)

SProject::SProject()
{
    m_ProjectBox.SetNull();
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
    if (m_Dynamic && !IsKindOf(&ZNV_RUNTIME_CLASS(SShadowProject)))
        UpdateProjection();
}

void SProject::UpdateProjection()
{
    // The projected volume is computed by the world's projector pass; until then the projector
    // keeps the fields the emitter gives it.
}

void SProject::SetProjectMaterial(SMaterial* material)
{
    if (m_Material)
        m_Material->Release();
    m_Material = material;
    if (m_Material)
        m_Material->AddRef();
    OnCreate();
}
