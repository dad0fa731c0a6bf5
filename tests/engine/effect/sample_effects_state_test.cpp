// The sample world's effect files as a map entry reads and steps them: every value each file's
// body gives, and every particle record of every emitter over a second of frames, drawing from one
// scripted random sequence, against the figures the engine gave when they were written down. A
// reader or a step that changes a single parsed value, a particle's state or the order of the
// draws changes them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "base/crc32.h"
#include "engine/core/graphic_object.h"
#include "engine/core/object.h"
#include "engine/effect/effect.h"
#include "engine/effect/effect_random.h"
#include "engine/effect/particle_emitter.h"
#include "engine/world/engine_capability_table.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/engine_test_util.h"
#include "tests/support/temp_dir.h"
#include "tools/content/content_writer.h"

namespace {

// A fixed sequence of 31-bit draws (a linear congruential step), the same in every run.
uint32_t g_Draw = 1;
int32_t FixedSequenceRand()
{
    g_Draw = g_Draw * 1103515245u + 12345u;
    return static_cast<int32_t>((g_Draw >> 1) & 0x7FFFFFFFu);
}

std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SampleEffectsState : public ::testing::Test {
protected:
    void SetUp() override
    {
        SGetEngineCapabilityTable().m_CurLevel = 1;
        SArClearFailure();
        g_Draw = 1;
        SSetEffectRandSource(&FixedSequenceRand);
    }
    void TearDown() override
    {
        SSetEffectRandSource(nullptr);
        SArClearFailure();
    }
};

struct Figures {
    unsigned body = 0;       // CRC of the body stored back from what was read
    unsigned particles = 0;  // CRC of every emitter's particle records after each frame
};

}  // namespace

TEST_F(SampleEffectsState, EveryEffectReadsAndStepsAsItDid)
{
    znvtest::TempDir dir;
    char cwd[PATH_MAX] = {};
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    std::string error;
    // The effects the map's furnishings and the glade carry: their emitters are of every kind a
    // map entry steps most.
    const bool written = znvcontent::WriteTorchFire(&error) && znvcontent::WriteGuideCircle(&error) &&
                         znvcontent::WriteFlock(&error) && znvcontent::WriteLantern(&error) &&
                         znvcontent::WriteGladeGlow(&error);
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_TRUE(written) << error;

    std::map<std::string, Figures> got;
    int born = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        if (!entry.is_regular_file() || entry.path().extension() != ".SEffect")
            continue;
        const std::string image = FileBytes(entry.path());
        const std::string what = entry.path().filename().string();
        znvtest::ScopedCache cache;
        SEffect* res = static_cast<SEffect*>(SCRuntime::CreateObjectByName("SEffect"));
        ASSERT_NE(res, nullptr);
        res->SetName("sample");
        ASSERT_TRUE(SReadResource(res, image.data(), static_cast<uint32_t>(image.size()))) << what;
        Figures& f = got[what];
        const std::string body = znvtest::BodyBytes(res);
        f.body = SToCrc32(body.data(), static_cast<int>(body.size()));

        SEffect* placed = static_cast<SEffect*>(SCRuntime::CreateObjectByName("SEffect"));
        ASSERT_NE(placed, nullptr);
        ASSERT_TRUE(res->Clone(placed)) << what;
        // Each effect from the start of the sequence: the folder's order is not the test's.
        g_Draw = 1;
        unsigned state = 0;
        SCrc32Init(&state);
        for (int i = 0; i < placed->GetEmitterCount(); ++i)
            if (SParticleEmitter* e = placed->GetEmitter(i))
                e->Init(SScaleParticleCount(e->m_MaxParticles, SGetParticleDensity()));
        for (int frame = 0; frame < 30; ++frame) {
            placed->UpdateEmitters(1.0f / 30);
            for (int i = 0; i < placed->GetEmitterCount(); ++i) {
                const SParticleEmitter* e = placed->GetEmitter(i);
                if (!e)
                    continue;
                SCrc32Update(&state, &e->m_nHighWater, sizeof(e->m_nHighWater));
                if (frame == 29)
                    born += e->m_nHighWater;
                if (!e->m_Particles.empty())
                    SCrc32Update(&state, e->m_Particles.data(),
                                 static_cast<unsigned>(e->m_Particles.size() * sizeof(SParticle)));
            }
        }
        SCrc32Final(&state, &f.particles);
        placed->Release();
        res->Release();
    }
    const std::map<std::string, Figures> known = {
        {"glade_glow.SEffect", {0x03842164u, 0x40507BF1u}},
        {"glade_lantern.SEffect", {0x36C92A2Fu, 0xE40EB432u}},
        {"guide_circle.SEffect", {0x48118C5Au, 0x99C4201Bu}},
        {"meadow_flock.SEffect", {0x80228FE9u, 0xFA10F685u}},
        {"torch_fire.SEffect", {0xE41B0281u, 0x1EEFC982u}},
        {"wisp.SEffect", {0xCA274B77u, 0xD213C11Eu}},
    };
    EXPECT_EQ(got.size(), known.size());
    for (const auto& [name, f] : known) {
        const auto it = got.find(name);
        ASSERT_NE(it, got.end()) << name;
        EXPECT_EQ(it->second.body, f.body) << name << ": a value read differs";
        EXPECT_EQ(it->second.particles, f.particles) << name << ": a particle's state differs";
    }
    // The steps did make particles.
    EXPECT_GT(born, 20);
}
