// SProject: a projector that throws a texture along its direction onto the world (decals that
// effects drop on the ground). The pool of the graphics facade hands projectors out; the
// projected-texture emitter sets their fields, moves them and updates them every frame.
#pragma once

#include <cstdint>

#include "engine/core/math.h"
#include "engine/core/scene_node.h"

class SMaterial;

class SProject : public SSceneNode {
    ZNV_DECLARE_CLASS(SProject)
public:
    SProject();
    ~SProject() override;

    void Serialize(SArchive& archive) override;
    uint32_t GetMemBytes() override;
    void Update(float seconds) override;
    // What it casts only changes the picture.
    bool RaisesEvents() const override { return false; }
    virtual uint32_t IsValid() const { return m_Valid; }
    // Recomputes the projected volume and texture matrix from the node and the fields.
    virtual void UpdateProjection();

    // Drops the material held and takes a reference to the new one (null clears).
    void SetProjectMaterial(SMaterial* material);
    SMaterial* GetProjectMaterial() const { return m_Material; }
    // Called after each change of the projector's fields.
    void OnCreate() {}

protected:
    // Steps shared with the shadow projector: the corners of a W x H texture square around the
    // node position, the six planes, the texture matrix (parallel or perspective), the far corners,
    // the world box and the local box. m_Direction, m_Up and m_Right must be current.
    void BuildVolume(float width, float height);
    // m_Direction, m_Up and m_Right from the node rotation.
    void UpdateAxes();
    // The view matrix of the frame (right, up, dir) placed at eye.
    static SMatrix4 FrameView(const SVector3& right, const SVector3& up, const SVector3& dir, const SVector3& eye);

public:

    uint32_t m_ProjectOnTerrain = 1;
    uint32_t m_ProjectFlag2 = 1;
    uint32_t m_Dynamic = 0;
    uint32_t m_Color = 0;  // ARGB
    uint32_t m_UseColor = 0;
    SPlane m_Planes[6];
    SVector3 m_NearCorners[4];
    SVector3 m_FarCorners[4];
    SMatrix4 m_TextureMatrix;
    SMatrix4 m_WarpMatrix;
    SMaterial* m_Material = nullptr;  // one reference
    float m_FovY = 45.0f;
    float m_FarDistance = 2000.0f;
    uint32_t m_Parallel = 0;
    float m_Scale = 1.0f;
    uint32_t m_BlendMode = 2;
    SVector3 m_Direction = SVector3(0, 0, 1);
    SVector3 m_Up = SVector3(0, 1, 0);
    SVector3 m_Right = SVector3(1, 0, 0);
    SVector3 m_Origin;
    uint32_t m_Valid = 1;
    SBox m_WorldBox = SBox(SVector3(-0.5f, -0.5f, -0.5f), SVector3(0.5f, 0.5f, 0.5f));
    uint32_t m_DefaultWidth = 256;
    uint32_t m_DefaultHeight = 256;
    uint32_t m_StageOpA = 6;
    uint32_t m_StageOpB = 6;
    float m_TextureAngle = 0.0f;
    uint32_t m_RotateTexture = 0;
    uint32_t m_EmitterIndex = 0;
};
