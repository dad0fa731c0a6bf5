// Every drawing emitter kind fed damaged and random bodies: reading stops cleanly, and whatever was
// read plays, counts and fills its vertices and indices within the sizes it reports.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/frustum.h"
#include "engine/effect/effect.h"
#include "engine/effect/particle_emitter.h"
#include "engine/world/engine_capability_table.h"
#include "file/archive.h"
#include "tests/support/engine_fixture.h"

namespace {

const char* const kKindBodyKinds[] = {"SSpriteEmitter", "SSimpleEmitter", "SSparkEmitter", "STrailEmitter",
                                      "STraceRibbonEmitter", "SRibbonEmitter", "SRingEmitter", "SBeamEmitter",
                                      "SFogEmitter", "SProjectEmitter", "SAnimCoverEmitter", "SLightEmitter",
                                      "SEffectEmitter", "SSkeletalmeshEmitter", "SMeshEmitter"};

SParticleEmitter* KindBodyMake(const char* kind)
{
    return static_cast<SParticleEmitter*>(SCRuntime::CreateObjectByName(kind));
}

// Reads bytes into a fresh emitter of the kind, plays it in an effect and fills what it draws.
void KindBodyPlay(const char* kind, const std::string& bytes)
{
    SParticleEmitter* e = KindBodyMake(kind);
    ASSERT_NE(e, nullptr) << kind;
    SArClearFailure();
    SGMemArchive archive(bytes.data(), static_cast<unsigned>(bytes.size()), 333);
    e->Serialize(archive);
    SArClearFailure();
    SEffect* effect = new SEffect;
    effect->AddEmitter(e);
    e->Init(1 << 20);
    e->Retrigger();
    e->EmitParticles(3);
    SViewport viewport;
    for (int frame = 0; frame < 4; ++frame) {
        effect->SetPosition(SVector3(static_cast<float>(frame) * 7.0f, 0, 0));
        e->Update(0.1f);
        e->Render(nullptr, &viewport);
        std::vector<uint8_t> vertices(static_cast<size_t>(e->GetVertexDataSize()) + 1);
        const int written = e->FillVertices(vertices.data());
        EXPECT_LE(written, e->GetVertexDataSize()) << kind;
        std::vector<uint8_t> indices(static_cast<size_t>(e->GetIndexDataSize()) + 2);
        e->FillIndices(indices.data());
        std::vector<uint8_t> distort(static_cast<size_t>(e->GetVertexCount()) * 24 + 1);
        SParticleEmitter::FillDistortVertices(e, distort.data());
    }
    effect->Release();
    e->Release();
}

TEST(KindBodyRandomTest, DamagedAndRandomBodiesReadAndPlaySafely)
{
    SGetEngineCapabilityTable().m_CurLevel = 1;
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (const char* kind : kKindBodyKinds) {
        SParticleEmitter* source = KindBodyMake(kind);
        ASSERT_NE(source, nullptr) << kind;
        source->m_MaxParticles = 8;
        source->m_Rate = 50.0f;
        source->m_Life = SValuePair(1, 1);
        const std::string body = znvtest::BodyBytes(source);
        source->Release();
        KindBodyPlay(kind, body);
        // Every prefix length around the kind's own part, and random words in the kind's part.
        for (size_t cut = body.size() > 120 ? body.size() - 120 : 0; cut < body.size(); cut += 3)
            KindBodyPlay(kind, body.substr(0, cut));
        for (int round = 0; round < 60; ++round) {
            std::string damaged = body;
            const size_t tail = damaged.size() > 100 ? 100 : damaged.size();
            for (int k = 0; k < 4; ++k) {
                const size_t at = damaged.size() - 1 - next() % tail;
                damaged[at] = static_cast<char>(next());
            }
            if (round % 3 == 0) {
                // A word from the usual suspects: zero, negative, huge, NaN.
                const uint32_t words[] = {0u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x7FC00000u, 0x4F000000u, 0xCF000000u};
                const uint32_t w = words[next() % 6];
                const size_t at = (damaged.size() - 4 - next() % (tail - 3)) & ~size_t(3);
                damaged.replace(at, 4, std::string(reinterpret_cast<const char*>(&w), 4));
            }
            KindBodyPlay(kind, damaged);
        }
    }
}

}  // namespace
