// Sprite emitters on Mesa through the facade: a map written with an effect node whose sprite
// emitter keeps one particle, opened and shown, and the point read back as a round dot of the
// size its point settings give.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/effect/effect.h"
#include "engine/effect/emitter_draw.h"
#include "engine/effect/emitters/sprite_emitter.h"
#include "engine/graphic/special_material.h"
#include "engine/graphic/texture.h"
#include "tests/support/world_fixture.h"
#include "tests/support/world_gl_fixture.h"
#include "tools/content/content_files.h"

using namespace znvtest;

namespace {

constexpr const char* kEffect = "point_sparks";
// The dot fills three quarters of its texture's width: radius 0.375 of the point's side.
constexpr float kDotRadius = 0.375f;
// The point's side in pixels every case below gives.
constexpr float kSide = 48.0f;

struct SpriteCase {
    uint32_t flag;
    float params[6];
};

class SpriteGlTest : public WorldGlTest {
protected:
    // A white dot on a transparent black square, one sprite emitter with one particle that stays
    // put, saved as "Effect/<kEffect>"; the map "sparks" places the effect `distance` units ahead.
    void WriteSparks(const SpriteCase& c, float distance)
    {
        STexture* dot = znvcontent::MakePaintedTexture("point_dot", 16, [](uint32_t x, uint32_t y) -> uint32_t {
            const float dx = float(x) - 7.5f, dy = float(y) - 7.5f;
            return dx * dx + dy * dy < 36.0f ? 0xFFFFFFFFu : 0u;
        });
        ASSERT_TRUE(SaveResource(dot));
        SParticleMaterial* material = new SParticleMaterial;
        material->SetName("point_dot_mat");
        material->SetTexture(dot);
        dot->Release();

        SEffect* effect = new SEffect;
        effect->SetName(kEffect);
        effect->m_bLoop = 1;
        SSpriteEmitter* sprites = new SSpriteEmitter;
        sprites->SetName("sprites");
        sprites->m_MaxParticles = 1;
        sprites->m_Life = SValuePair(1000.0f, 1000.0f);
        sprites->m_SizeRange = SRangeVector(1.0f);
        sprites->m_PointFlag = c.flag;
        for (int i = 0; i < 6; ++i) sprites->m_PointParams[i] = c.params[i];
        sprites->SetMaterial(material);
        material->Release();
        effect->AddEmitter(sprites);
        sprites->Release();
        ASSERT_TRUE(SaveResource(effect));
        effect->Release();

        SMap* map = new SMap;
        map->SetName("sparks");
        SEffect* placed = new SEffect;
        placed->SetName(kEffect);
        placed->m_bLoop = 1;
        placed->SetPosition(Ahead(distance));
        map->m_Nodes.push_back(placed);
        ASSERT_TRUE(SaveResource(map));
        map->Release();
    }
    // The placed effect once it loaded its emitter and that emitter holds a live particle.
    static SSpriteEmitter* LiveSprites(SMap* map)
    {
        SSceneNode* node = map->FindNode(kEffect);
        if (!node || !node->IsKindOf(&ZNV_RUNTIME_CLASS(SEffect))) return nullptr;
        SEffect* effect = static_cast<SEffect*>(node);
        if (!effect->IsLoaded() || effect->GetEmitterCount() != 1) return nullptr;
        SParticleEmitter* e = effect->GetEmitter(0);
        if (!e->IsKindOf(&ZNV_RUNTIME_CLASS(SSpriteEmitter))) return nullptr;
        for (const SParticle& p : e->m_Particles)
            if (p.m_Flags & SParticle::FLAG_ALIVE) return static_cast<SSpriteEmitter*>(e);
        return nullptr;
    }
    // Shows the case's map and probes the dot around the particle's screen point.
    void ExpectADot(const SpriteCase& c)
    {
        WriteSparks(c, 600.0f);
        SMap* map = OpenAndShow("sparks");
        ASSERT_NE(map, nullptr) << m_Log.GetString();
        SSpriteEmitter* sprites = nullptr;
        ASSERT_TRUE(FramesUntil([&] { return (sprites = LiveSprites(map)) != nullptr; })) << m_Log.GetString();
        auto screenPoint = [&] {
            SVector3 at;
            for (const SParticle& p : sprites->m_Particles)
                if (p.m_Flags & SParticle::FLAG_ALIVE) at = p.m_Position.TransformProject(SEmitterParticleToWorld(sprites));
            return SViewport::WorldToScreen(m_pGraphic->GetMainViewport(), at);
        };
        // The dot's texture loads on the loader thread after the particle is born.
        SVector3 s;
        ASSERT_TRUE(FramesUntil([&] {
            s = screenPoint();
            return Lit(s.x, s.y);
        })) << s.x << "," << s.y << "\n" << m_Log.GetString();
        const float r = kDotRadius * kSide;
        // The dot: lit at its centre and inside its rim on both axes.
        for (float d : {-0.7f * r, 0.7f * r}) {
            EXPECT_TRUE(Lit(s.x + d, s.y)) << d;
            EXPECT_TRUE(Lit(s.x, s.y + d)) << d;
        }
        // The square's corners lie inside the point but outside the dot: the texture runs across
        // the point.
        const float corner = 0.4f * kSide;
        for (float dx : {-corner, corner})
            for (float dy : {-corner, corner}) EXPECT_FALSE(Lit(s.x + dx, s.y + dy)) << dx << "," << dy;
        // Beyond the side nothing.
        for (float d : {-0.6f * kSide, 0.6f * kSide}) {
            EXPECT_FALSE(Lit(s.x + d, s.y)) << d;
            EXPECT_FALSE(Lit(s.x, s.y + d)) << d;
        }
        // As wide as the settings say: lit just inside the dot's radius, dark just outside.
        EXPECT_TRUE(Lit(s.x + r - 3.0f, s.y));
        EXPECT_FALSE(Lit(s.x + r + 3.0f, s.y));
        EXPECT_EQ(m_Log.GetString().find("Warning"), std::string::npos) << m_Log.GetString();
    }
    bool Lit(float x, float y)
    {
        const uint32_t rgba = m_View.Layer().LatestFrame().PixelRGBA(int(std::lround(x)), int(std::lround(y)));
        return (rgba >> 8) != 0;
    }
};

}  // namespace

TEST_F(SpriteGlTest, AParticleShowsAsARoundDotOfItsPointSize)
{
    // Without distance scaling the side is the particle's size (1) times the first setting.
    ExpectADot({0, {kSide, 0.0f, 100.0f, 1.0f, 1.0f, 1.0f}});
}

TEST_F(SpriteGlTest, WithDistanceScalingTheDotShrinksWithTheDistance)
{
    // The viewport's height (640) over the square root of c d^2, 600 units ahead: 45 * 640 / 600.
    ExpectADot({1, {45.0f, 0.0f, 100.0f, 0.0f, 0.0f, 1.0f}});
}

TEST_F(SpriteGlTest, TheGreatestSizeBoundsTheDot)
{
    ExpectADot({0, {200.0f, 0.0f, kSide, 1.0f, 1.0f, 1.0f}});
}
