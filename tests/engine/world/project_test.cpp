// Projected textures: the projected volume and texture matrix of parallel and perspective
// projectors, and when a projector recomputes them.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/graphic/material.h"
#include "engine/world/project.h"

namespace {

// A loaded plain material: it reports no texture size.
class ProjTestMaterial : public SMaterial {
public:
    ProjTestMaterial() { FileOverlapAsynComplete(nullptr, 1); }
};

class ProjectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Project = new SProject;
        m_Material = new ProjTestMaterial;
        m_Project->SetProjectMaterial(m_Material);
    }
    void TearDown() override
    {
        m_Project->Release();
        m_Material->Release();
    }
    // Texture coordinates of a world point (with the divide by the third coordinate when asked).
    SVector3 Tex(const SVector3& p, bool divide) const
    {
        const SVector4 t = SVector4(p, 1.0f).Transform(m_Project->m_TextureMatrix);
        return divide ? SVector3(t.x / t.z, t.y / t.z, t.z) : SVector3(t.x, t.y, t.z);
    }

    SProject* m_Project = nullptr;
    ProjTestMaterial* m_Material = nullptr;
};

void ExpectNear(const SVector3& got, const SVector3& want, float tolerance = 1e-3f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST_F(ProjectionTest, ParallelProjectorCoversItsSquareAndMapsCornerAndCentre)
{
    m_Project->m_Parallel = 1;
    m_Project->UpdateProjection();
    ExpectNear(m_Project->m_NearCorners[0], SVector3(-128, 128, 0));
    ExpectNear(m_Project->m_NearCorners[1], SVector3(128, 128, 0));
    ExpectNear(m_Project->m_NearCorners[2], SVector3(128, -128, 0));
    ExpectNear(m_Project->m_NearCorners[3], SVector3(-128, -128, 0));
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(m_Project->m_FarCorners[k].z, 2000.0f, 1e-3f);
    ExpectNear(Tex(SVector3(0, 0, 0), false), SVector3(0.5f, 0.5f, 0));
    ExpectNear(Tex(SVector3(-128, 128, 0), false), SVector3(0, 0, 0));
    EXPECT_TRUE(m_Project->m_WorldBox.IsFinite());
    ExpectNear(m_Project->m_WorldBox.min, SVector3(-128, -128, 0));
    ExpectNear(m_Project->m_WorldBox.max, SVector3(128, 128, 2000));
    // Near plane faces back along the direction, the far plane forward.
    EXPECT_NEAR(m_Project->m_Planes[0].normal.z, -1.0f, 1e-5f);
    EXPECT_NEAR(m_Project->m_Planes[5].GetDistance(SVector3(0, 0, 2000)), 0.0f, 1e-3f);
}

TEST_F(ProjectionTest, PerspectiveProjectorPutsItsApexBehindThePosition)
{
    m_Project->UpdateProjection();
    const float e = 128.0f / std::tan(22.5f * 3.14159265f / 180.0f);
    EXPECT_NEAR(e, 309.0f, 0.1f);
    ExpectNear(m_Project->m_Origin, SVector3(0, 0, -e), 0.5f);
    // The centre maps to the middle of the texture, a near corner to its edge.
    ExpectNear(Tex(SVector3(0, 0, 10), true), SVector3(0.5f, 0.5f, 10.0f + e), 0.5f);
    const SVector3 corner = Tex(SVector3(128, 128, 0), true);
    EXPECT_NEAR(corner.x, 1.0f, 2e-3f);
    EXPECT_NEAR(corner.y, 1.0f, 2e-3f);
}

TEST_F(ProjectionTest, OnlyADynamicProjectorRecomputesInItsUpdate)
{
    m_Project->m_Parallel = 1;
    m_Project->Update(0.04f);
    EXPECT_TRUE(m_Project->m_WorldBox.IsNull());
    m_Project->m_Dynamic = 1;
    m_Project->Update(0.04f);
    EXPECT_TRUE(m_Project->m_WorldBox.IsFinite());
    // A moved projector follows in its next update.
    m_Project->SetPosition(SVector3(1000, 0, 0));
    m_Project->Update(0.04f);
    EXPECT_NEAR(m_Project->m_WorldBox.min.x, 872.0f, 1e-2f);
}

TEST_F(ProjectionTest, MissingOrUnloadedMaterialLeavesTheProjectionAlone)
{
    SMaterial* pending = new SMaterial;
    m_Project->SetProjectMaterial(pending);
    m_Project->UpdateProjection();
    EXPECT_TRUE(m_Project->m_WorldBox.IsNull());
    m_Project->SetProjectMaterial(nullptr);
    m_Project->UpdateProjection();
    EXPECT_TRUE(m_Project->m_WorldBox.IsNull());
    pending->Release();
}

}  // namespace
