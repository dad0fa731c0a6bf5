// Texture-coordinate filters: matrices over time, centring, sizes of zero and stored bodies.
#include <gtest/gtest.h>

#include "engine/graphic/tex_coord_filter.h"
#include "engine/graphic/texture.h"
#include "tests/engine/graphic/resource_test_util.h"
#include "tests/support/engine_fixture.h"

using znvtest::Le32;
using znvtest::LeF32;
using znvtest::ResourceImage;

namespace {

class FilterTest : public ::testing::Test {
protected:
    // The material time set by SSetTestMaterialTime is global and outlives the test body. Clearing
    // it here, which gtest does even after a failed ASSERT, keeps one test's clock out of the
    // next.
    void TearDown() override { SClearTestMaterialTime(); }
};

// Compares one row within eps, and the trace names the row that failed. Vectors multiply from the
// left here, so row 2 holds the translation of a texture coordinate.
void ExpectRow(const SMatrix4& m, int row, float a, float b, float c, float d, float eps = 1e-4f)
{
    SCOPED_TRACE(row);
    EXPECT_NEAR(m(row, 0), a, eps);
    EXPECT_NEAR(m(row, 1), b, eps);
    EXPECT_NEAR(m(row, 2), c, eps);
    EXPECT_NEAR(m(row, 3), d, eps);
}

}  // namespace

TEST_F(FilterTest, PannerScrollsOnTheCycleClock)
{
    SPannerFilter* p = Make<SPannerFilter>();
    ASSERT_NE(p, nullptr);
    p->m_fSpeed = 0.5f;
    p->m_nDirectionU = 1;
    p->m_nDirectionV = 0;
    // The expected u is the fraction of speed times cycle time: 0.5 * 0.5 = 0.25, then 0.5 * 2 = 1
    // which wraps to 0, then 0.5 * 3 = 1.5 which wraps to 0.5.
    struct {
        float cycle;
        float u;
    } cases[] = {{0.5f, 0.25f}, {2.0f, 0.0f}, {3.0f, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cycle);
        // The engine time runs on past the 1800 s wrap; the panner follows the cycle clock.
        SSetTestMaterialTime(1800.0f + c.cycle, c.cycle);
        const SMatrix4& m = *p->GetMatrix();
        ExpectRow(m, 0, 1, 0, 0, 0);
        ExpectRow(m, 2, c.u, 0, 1, 0);
    }
    p->Release();
}

TEST_F(FilterTest, RotatorStaticRollOfNinetyDegrees)
{
    SRotatorFilter* r = Make<SRotatorFilter>();
    r->m_afAngle[2] = 90.0f;
    const SMatrix4& m = *r->GetMatrix();
    // With row vectors a quarter turn sends the u axis (1, 0) to (0, 1) and the v axis (0, 1) to
    // (-1, 0). Swapped signs here would mean a turn the other way.
    ExpectRow(m, 0, 0, 1, 0, 0);
    ExpectRow(m, 1, -1, 0, 0, 0);
    ExpectRow(m, 2, 0, 0, 1, 0);
    ExpectRow(m, 3, 0, 0, 0, 1);
    r->Release();
}

TEST_F(FilterTest, RotatorSpinsAboutTheOffsetCentre)
{
    SRotatorFilter* r = Make<SRotatorFilter>();
    r->m_nMode = SRotatorFilter::MODE_SPIN;
    r->m_afAngle[2] = 90.0f;  // degrees per second
    r->m_fOffsetU = 32.0f;
    r->m_fOffsetV = 32.0f;
    // No input texture is set, so the fallback size turns the texel offset into coordinates: 32 /
    // 64 = 0.5 on both axes.
    r->SetFallbackSize(64.0f, 64.0f);
    SSetTestMaterialTime(2.0f, 2.0f);  // half a turn
    const SMatrix4& m = *r->GetMatrix();
    // The centre (0.5, 0.5) stays where it is.
    float u = 0.5f * m(0, 0) + 0.5f * m(1, 0) + m(2, 0);
    // The point is the row vector (0.5, 0.5, 1). After half a turn its u is 0.5 * -1 plus the
    // translation, which has to be 1 to bring it back to 0.5.
    float v = 0.5f * m(0, 1) + 0.5f * m(1, 1) + m(2, 1);
    EXPECT_NEAR(u, 0.5f, 1e-4f);
    EXPECT_NEAR(v, 0.5f, 1e-4f);
    // An identity matrix would also keep the centre in place, so the cosine of 180 degrees proves
    // that the turn took place.
    EXPECT_NEAR(m(0, 0), -1.0f, 1e-4f);
    r->m_nMode = 7;  // unknown: the matrix stays as it was
    // This has to be a copy, since GetMatrix hands out a pointer that later calls may write
    // through. The clock then moves to 3 s, where a spinning filter would have turned on to 270
    // degrees.
    SMatrix4 before = *r->GetMatrix();
    SSetTestMaterialTime(3.0f, 3.0f);
    EXPECT_EQ(*r->GetMatrix(), before);
    r->Release();
}

TEST_F(FilterTest, OscillatorModes)
{
    SOscillatorFilter* o = Make<SOscillatorFilter>();
    // Index 0 drives u and index 1 drives v, each with its own mode and amplitude.
    o->m_anMode[0] = SOscillatorFilter::MODE_WAVE;
    o->m_anMode[1] = SOscillatorFilter::MODE_PULSE;
    o->m_afAmplitude[0] = 0.2f;
    o->m_afAmplitude[1] = 0.5f;
    SSetTestMaterialTime(0.25f, 0.25f);  // a quarter period at 1 Hz
    const SMatrix4& m = *o->GetMatrix();
    // At a quarter period the sine is 1, so the wave moves u by the full 0.2, while the pulse
    // scales v to 1 + 0.5 * 1 = 1.5.
    EXPECT_NEAR(m(2, 0), 0.2f, 1e-4f);  // translation u
    EXPECT_NEAR(m(1, 1), 1.5f, 1e-4f);  // scale v
    EXPECT_NEAR(m(0, 0), 1.0f, 1e-6f);
    o->m_anMode[1] = SOscillatorFilter::MODE_RAMP;
    SSetTestMaterialTime(0.5f, 0.5f);
    // Element 5 of the flat array is row 1, column 1, the v scale. Halfway through the period the
    // ramp gives 1 + 0.5 * sin(45 degrees), about 1.354.
    EXPECT_NEAR(o->GetMatrix()->m[5], 1.0f + 0.5f * std::sin(SMath::HALF_PI * 0.5f), 1e-3f);
    o->Release();
}

TEST_F(FilterTest, OscillatorRandomModeJumpsAtMostOncePerPeriod)
{
    SOscillatorFilter* o = Make<SOscillatorFilter>();
    o->m_anMode[0] = SOscillatorFilter::MODE_RANDOM;
    o->m_anMode[1] = 9;  // unknown: the V part stays the identity's
    o->m_afAmplitude[0] = 1.0f;
    int changes = 0;
    // Taking the offset from before the first call lets a jump made by that first call count as a
    // change too.
    float last = o->m_afRandomOffset[0];
    for (int step = 0; step <= 1000; ++step) {  // 10 s in 10 ms steps
        SSetTestMaterialTime(step * 0.01f, step * 0.01f);
        const SMatrix4& m = *o->GetMatrix();
        // With an amplitude of 1 the random offset has to lie in the half-open range from 0 to 1.
        EXPECT_GE(m(2, 0), 0.0f);
        EXPECT_LT(m(2, 0), 1.0f);
        EXPECT_EQ(m(2, 1), 0.0f);
        if (m(2, 0) != last)
            ++changes;
        last = m(2, 0);
    }
    // Ten seconds hold ten periods of one second, so more than 10 changes would mean a jump within
    // a period. The lower bound leaves some slack but still fails a filter that hardly moves.
    EXPECT_GE(changes, 7);
    EXPECT_LE(changes, 10);
    o->Release();
}

TEST_F(FilterTest, ScalerAndZeroSizes)
{
    SScalerFilter* s = Make<SScalerFilter>();
    s->m_fScaleU = 2.0f;
    s->m_fScaleV = 4.0f;
    s->m_fOffsetU = 16.0f;
    s->m_fOffsetV = 8.0f;
    // No input and no fallback size: the offsets have nothing to scale by and count as 0.
    const SMatrix4& zero = *s->GetMatrix();
    // The matrix holds the inverse of the scale: 1 / 2 = 0.5 for u and 1 / 4 = 0.25 for v.
    ExpectRow(zero, 0, 0.5f, 0, 0, 0);
    ExpectRow(zero, 1, 0, 0.25f, 0, 0);
    ExpectRow(zero, 2, 0, 0, 1, 0);
    STexture* image = znvtest::MakeTexture("img", 1, 64, 32, 1);
    s->SetInput(image);
    // The input's size now divides the offsets: 16 / 64 and 8 / 32 both give 0.25.
    ExpectRow(*s->GetMatrix(), 2, 0.25f, 0.25f, 1, 0);
    image->Release();
    s->Release();
}

TEST_F(FilterTest, CoordsFilterAndNeutralAnswers)
{
    SCoordsFilter* c = Make<SCoordsFilter>();
    EXPECT_EQ(c->GetUseEnvMap(), 1u);
    EXPECT_EQ(c->GetEnvType(), 3u);
    EXPECT_EQ(c->m_nCoordFlag, 1u);
    EXPECT_EQ(*c->GetMatrix(), SMatrix4());
    SPannerFilter* p = Make<SPannerFilter>();
    EXPECT_EQ(p->GetUseEnvMap(), 0u);
    EXPECT_EQ(p->GetEnvType(), 0u);
    EXPECT_EQ(p->GetMemBytes(), sizeof(SPannerFilter));
    EXPECT_EQ(SCRuntime::CreateObjectByName("STexCoordFilter"), nullptr);
    p->Release();
    c->Release();
}

TEST_F(FilterTest, RotatorBodyIsThirteenFloatsAndAWord)
{
    SRotatorFilter* r = Make<SRotatorFilter>();
    r->SetName("rot");
    r->m_afAngle[0] = 10.0f;
    r->m_afPhase[2] = 0.75f;
    r->m_nMode = 2;
    std::string body = znvtest::BodyBytes(r);
    // The filter's own part is the tail of the body: 13 floats and one word, 56 bytes. Counting
    // from the end keeps the test independent of the length of the base part and the name.
    const size_t ownAt = body.size() - (13 * 4 + 4);
    // The yaw is written twice in a row, so both leading floats hold 10.
    EXPECT_EQ(body.substr(ownAt, 8), LeF32(10.0f) + LeF32(10.0f));
    EXPECT_EQ(body.substr(body.size() - 8), LeF32(0.75f) + Le32(2));

    // The reader keeps the second yaw copy.
    std::string edited = body.substr(0, ownAt) + LeF32(1.0f) + LeF32(20.0f) + body.substr(ownAt + 8);
    SRotatorFilter* back = Make<SRotatorFilter>();
    std::string image = ResourceImage("rot", edited);
    ASSERT_TRUE(SReadResource(back, image.data(), static_cast<uint32_t>(image.size())));
    EXPECT_EQ(back->m_afAngle[0], 20.0f);
    // Only the two yaw copies were replaced, with the same number of bytes, so the last phase and
    // the mode must still be read from their old places.
    EXPECT_EQ(back->m_afPhase[2], 0.75f);
    EXPECT_EQ(back->m_nMode, 2u);
    back->Release();
    r->Release();
}

TEST_F(FilterTest, EveryFilterRoundTrips)
{
    ScopedCache cache;
    SOscillatorFilter* o = Make<SOscillatorFilter>();
    o->SetName("osc");
    o->m_anMode[1] = 3;
    o->m_afRandomOffset[1] = 0.4f;
    o->m_fOffsetU = 5.0f;
    o->m_nProjective = 1;
    SPannerFilter* p = Make<SPannerFilter>();
    p->SetName("pan");
    p->m_fSpeed = 2.0f;
    p->m_nDirectionV = 3;
    o->SetInput(p);  // embedded below the oscillator
    std::string image = znvtest::ResourceBytes(o);
    SOscillatorFilter* back = Make<SOscillatorFilter>();
    ASSERT_TRUE(SReadResource(back, image.data(), static_cast<uint32_t>(image.size())));
    EXPECT_EQ(back->m_anMode[1], 3u);
    EXPECT_EQ(back->m_afRandomOffset[1], 0.4f);
    EXPECT_EQ(back->m_fOffsetU, 5.0f);
    EXPECT_EQ(back->m_nProjective, 1u);
    ASSERT_NE(back->GetInput(), nullptr);
    // The class is checked before the static_cast below, which does no check of its own.
    ASSERT_TRUE(back->GetInput()->IsKindOf(SPannerFilter::StaticClass()));
    EXPECT_EQ(static_cast<SPannerFilter*>(back->GetInput())->m_nDirectionV, 3u);
    back->Release();
    p->Release();
    o->Release();
}
