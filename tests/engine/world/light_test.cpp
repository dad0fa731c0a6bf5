// Lights: intensity at a point for point, spot and directional lights, the stored body with its
// repeated colour, and the scene's per-frame choice.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/frustum.h"
#include "engine/core/light.h"
#include "tests/support/engine_fixture.h"

using namespace znvtest;

namespace {

// A spot light at the origin pointing along +Z, and the point at angle deg off its axis at d.
float LightTestSpotAt(float deg, float d)
{
    SLight l;
    l.m_LightType = SLight::TYPE_SPOT;
    l.m_Range = 100.0f;
    const float a = deg * 3.14159265f / 180.0f;
    const SVector3 p(d * std::sin(a), 0.0f, d * std::cos(a));
    return l.GetIntensityAt(p, SVector3(0, 0, -1), false);
}

}  // namespace

TEST(LightIntensity, PointLightFallsOffToZeroAtItsRange)
{
    SLight l;
    l.m_Range = 100.0f;
    EXPECT_FLOAT_EQ(l.GetIntensityAt(SVector3(0, 0, 50), SVector3(0, 0, -1), false), 1.0f);
    EXPECT_NEAR(l.GetIntensityAt(SVector3(0, 0, 100), SVector3(0, 0, -1), false), 0.0f, 1e-6f);
    EXPECT_EQ(l.GetIntensityAt(SVector3(0, 0, 101), SVector3(0, 0, -1), false), 0.0f);
    // Facing away: nothing one-sided, lit two-sided.
    EXPECT_EQ(l.GetIntensityAt(SVector3(0, 0, 50), SVector3(0, 0, 1), false), 0.0f);
    EXPECT_FLOAT_EQ(l.GetIntensityAt(SVector3(0, 0, 50), SVector3(0, 0, 1), true), 1.0f);
    l.m_Range = 0.0f;
    EXPECT_EQ(l.GetIntensityAt(SVector3(0, 0, 0), SVector3(0, 0, -1), false), 0.0f);
}

TEST(LightIntensity, DefaultSpotIsFullTo15DegreesAndDarkPast30)
{
    const float onAxis = LightTestSpotAt(0.0f, 50.0f);
    EXPECT_FLOAT_EQ(onAxis, 1.0f);
    EXPECT_FLOAT_EQ(LightTestSpotAt(14.9f, 50.0f), onAxis);
    const float between = LightTestSpotAt(22.0f, 50.0f);
    EXPECT_GT(between, 0.0f);
    EXPECT_LT(between, onAxis);
    EXPECT_EQ(LightTestSpotAt(30.1f, 50.0f), 0.0f);
}

TEST(LightIntensity, DirectionalLightsByTheNormalOnly)
{
    SLight l;
    l.m_LightType = SLight::TYPE_DIRECTIONAL;  // along +Z
    EXPECT_FLOAT_EQ(l.GetIntensityAt(SVector3(9e5f, 0, 0), SVector3(0, 0, -1), false), 1.0f);
    EXPECT_EQ(l.GetIntensityAt(SVector3(), SVector3(0, 0, 1), false), 0.0f);
}

TEST(LightBody, SecondColourWinsAndTheRestRoundTrips)
{
    SLight l;
    l.m_LightType = SLight::TYPE_SPOT;
    l.m_Range = 77.0f;
    l.m_Attenuation = 2.0f;
    l.m_Colour = SColorI(1, 2, 3, 255);
    std::string bytes = BodyBytes(&l);
    // The two colour words are the 6th and 7th of the light's own part, at the end minus 5 words.
    const size_t second = bytes.size() - 5 * 4;
    bytes.replace(second, 4, Le32(0xFF102030u));
    SLight back;
    ASSERT_TRUE(ReadBodyBytes(&back, bytes, 333));
    EXPECT_EQ(back.m_Colour.ToARGB(), 0xFF102030u);
    EXPECT_FLOAT_EQ(back.m_Range, 77.0f);
    EXPECT_EQ(back.m_LightType, uint32_t(SLight::TYPE_SPOT));
    SLightShading s;
    back.m_KeepColour = 1;
    back.GetLightInfo(&s, 0.5f);
    EXPECT_EQ(s.nType, uint32_t(SLight::TYPE_POINT));
    EXPECT_FLOAT_EQ(s.fAttenuation, 2.0f / 77.0f);
    EXPECT_EQ(s.Colour.ToARGB(), 0xFF102030u);
    back.m_KeepColour = 0;
    back.GetLightInfo(&s, 0.5f);
    EXPECT_EQ(s.Colour.r, 0x10 * 127 / 255);
}

TEST(LightScene, BlackLightsAreNeverVisibleUnlessDirectional)
{
    SCamera cam;
    cam.UpdatePlanes();
    SLight l;
    l.SetPosition(SVector3(0, 0, 200));
    l.m_Range = 50.0f;
    l.m_Colour = SColorI(0, 0, 0, 255);
    l.UpdateBound();
    l.CollectForCamera(cam, SVector3());
    EXPECT_EQ(l.m_Visible, 0u);
    l.m_LightType = SLight::TYPE_DIRECTIONAL;
    l.UpdateBound();
    EXPECT_TRUE(l.GetLocalBox().IsInfinite());
    l.CollectForCamera(cam, SVector3());
    EXPECT_EQ(l.m_Visible, 1u);
    EXPECT_EQ(l.m_SortKey, 0.0f);
    l.m_LightType = SLight::TYPE_POINT;
    l.m_Colour = SColorI(200, 200, 200, 255);
    l.UpdateBound();
    l.CollectForCamera(cam, SVector3());
    EXPECT_EQ(l.m_Visible, 1u);
    EXPECT_FLOAT_EQ(l.m_SortKey, 200.0f * 200.0f - 50.0f * 50.0f);
    l.m_Enabled = 0;
    l.CollectForCamera(cam, SVector3());
    EXPECT_EQ(l.m_Visible, 0u);
}
