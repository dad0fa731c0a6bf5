// Special materials: particle batch keys and bodies across versions, the noise particle, and the
// run-time materials' defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "engine/graphic/special_material.h"
#include "tests/engine/graphic/resource_test_util.h"
#include "tests/support/engine_fixture.h"

using znvtest::Le32;
using znvtest::LeF32;
using znvtest::ResourceImage;

namespace {

// Only bytes 4 to 7 of a copy change. The body keeps its layout, so a caller that asks for an
// older version must first cut out the words which that version lacks.
bool ReadImageAs(SGraphicObject* object, const std::string& image, uint32_t version = 333)
{
    std::string full = image;
    // Rewrite the stored version in place.
    std::string v = Le32(version);
    full.replace(4, 4, v);
    return SReadResource(object, full.data(), static_cast<uint32_t>(full.size()));
}

// Offset of the batch key word in a particle body: the SMaterial body (empty text) and 9 words.
const size_t kBatchKeyAt = 11 * 4 + 9 * 4;

}  // namespace

using ParticleMaterialTest = znvtest::ResourceClassesTest;

// The batch key must ignore text, parameter 1 and both textures, which all differ between a and b
// here. It must follow the colour operation: moving b from 6 to 7 is enough to part the keys.
TEST_F(ParticleMaterialTest, DefaultsAndBatchKeyWords)
{
    SParticleMaterial* a = Make<SParticleMaterial>();
    EXPECT_EQ(a->m_nDepthWrite, 0u);
    EXPECT_EQ(a->m_nTwoSided, 1u);
    EXPECT_EQ(a->m_nBlendMode, 3u);
    EXPECT_EQ(a->m_ConstColor.ToARGB(), 0xFFFFFFFFu);
    EXPECT_EQ(a->m_nColorOperation, 6u);

    SParticleMaterial* b = Make<SParticleMaterial>();
    b->m_strText = "other text";
    b->m_nParameter1 = 99;
    STexture* t = znvtest::MakeTexture("t", 1, 2, 2, 1);
    b->SetTexture(t);
    b->SetBumpTexture(t);
    EXPECT_EQ(a->MakeBatchKey(), b->MakeBatchKey());
    EXPECT_EQ(b->GetBumpTexture(), t);
    b->m_nColorOperation = 7;
    EXPECT_NE(a->MakeBatchKey(), b->MakeBatchKey());
    t->Release();
    b->Release();
    a->Release();
}

TEST_F(ParticleMaterialTest, RoundTripWithTexturesFiltersAndBump)
{
    // Declared before the objects, so the cache is still there when they are released at the end
    // of the test.
    ScopedCache cache;
    SParticleMaterial* p = Make<SParticleMaterial>();
    p->SetName("spark");
    p->m_nColorMode = 2;
    p->m_ConstColor = SColorI(10, 20, 30, 40);
    p->m_nDarken = 1;
    p->m_Bump.m_fAmount = 0.5f;
    STexture* tex = static_cast<STexture*>(cache->GetOrCreate("STexture", "spark_tex", 1));
    p->SetTexture(tex);
    SPannerFilter* pan = Make<SPannerFilter>();
    pan->m_fSpeed = 3.0f;
    p->SetFilter(0, pan);
    // Bytes are taken after all the fields are set, so the stored key can be compared with one
    // computed from p as it stands.
    std::string image = znvtest::ResourceBytes(p);
    uint32_t stored = 0;
    // Twelve bytes and the five letters of "spark" precede the body, so the key is at 17 + 80 =
    // 97. That offset is not a multiple of four, hence memcpy and not a cast pointer.
    memcpy(&stored, image.data() + 12 + 5 + kBatchKeyAt, 4);
    EXPECT_EQ(stored, p->MakeBatchKey());

    SParticleMaterial* back = Make<SParticleMaterial>();
    ASSERT_TRUE(ReadImageAs(back, image));
    EXPECT_EQ(back->m_nColorMode, 2u);
    EXPECT_EQ(back->m_ConstColor.ToARGB(), SColorI(10, 20, 30, 40).ToARGB());
    EXPECT_EQ(back->m_Bump.m_fAmount, 0.5f);
    // The same pointer is expected, not an equal texture: the reference in the file has to lead
    // back to the object held in the cache. The filter below is judged by its class data instead.
    EXPECT_EQ(back->GetTexture(), tex);
    EXPECT_EQ(back->GetBumpTexture(), nullptr);
    ASSERT_NE(back->GetFilter(0), nullptr);
    EXPECT_EQ(static_cast<SPannerFilter*>(back->GetFilter(0))->m_fSpeed, 3.0f);
    EXPECT_EQ(back->GetFilter(1), nullptr);
    EXPECT_EQ(back->GetBatchKey(), p->MakeBatchKey());
    back->Release();
    pan->Release();
    tex->Release();
    p->Release();
}

TEST_F(ParticleMaterialTest, Version320HasNoBatchKeyWord)
{
    SParticleMaterial* p = Make<SParticleMaterial>();
    p->SetName("old");
    p->m_nColorOperation = 8;
    std::string image = znvtest::ResourceBytes(p);
    // Version 320 has neither the alpha-blend word of the material body nor the batch key.
    const size_t alphaBlendAt = 12 + 3 + 10 * 4;
    // With the three-letter name the body starts at 15, so the alpha-blend word is at 15 + 40 = 55
    // and the key at 15 + 80 = 95.
    const size_t keyAt = 12 + 3 + kBatchKeyAt;
    // Keeps bytes 0 to 54, then the 36 bytes from 59 to 94, then all from 99 on. The result is
    // eight bytes shorter than the image, one word for each field left out.
    std::string old = image.substr(0, alphaBlendAt) + image.substr(alphaBlendAt + 4, keyAt - alphaBlendAt - 4) +
                      image.substr(keyAt + 4);
    SParticleMaterial* back = Make<SParticleMaterial>();
    ASSERT_TRUE(ReadImageAs(back, old, 320));
    EXPECT_EQ(back->m_nColorOperation, 8u);
    EXPECT_EQ(back->GetBatchKey(), p->MakeBatchKey());  // computed after reading
    back->Release();
    p->Release();
}

TEST_F(ParticleMaterialTest, TextureOfTheWrongClassIsDropped)
{
    ScopedCache cache;
    SParticleMaterial* p = Make<SParticleMaterial>();
    p->SetName("p");
    // Creation by class name works because the fixture's SetUp has registered STestMaterial.
    STestMaterial* m = static_cast<STestMaterial*>(cache->GetOrCreate("STestMaterial", "not_a_texture", 1));
    p->SetTexture(m);
    SParticleMaterial* back = Make<SParticleMaterial>();
    // The read itself must succeed: a reference to an object of an unfit class costs the material
    // its texture, not the whole load.
    ASSERT_TRUE(ReadImageAs(back, znvtest::ResourceBytes(p)));
    EXPECT_EQ(back->GetTexture(), nullptr);
    EXPECT_EQ(back->NeedSorting(), 0);
    back->Release();
    m->Release();
    p->Release();
}

TEST(NoiseParticleMaterialTest, Version327EndsItsFloatsAfterSixValues)
{
    SNoiseParticelMaterial* n = Make<SNoiseParticelMaterial>();
    n->SetName("noise");
    EXPECT_FLOAT_EQ(n->m_afNoise[0], 0.68f);
    EXPECT_FLOAT_EQ(n->m_afNoise[5], 0.29f);
    // The phase is random, so only its half-open range from 0 to 1 can be checked.
    EXPECT_GE(n->m_fRandomPhase, 0.0f);
    EXPECT_LT(n->m_fRandomPhase, 1.0f);
    // Element 0 and the combine word are in both layouts and must survive. Element 6, the drift
    // and the mode are set to non-zero values so that their absence from the older file shows up
    // as 0.
    n->m_afNoise[0] = 5.0f;
    n->m_afNoise[6] = 7.0f;
    n->m_nCombine = 1;
    n->m_afDrift[1] = 2.0f;
    n->m_nNoiseMode = 1;
    std::string image = znvtest::ResourceBytes(n);
    // The tail: 7 floats, combine, 2 drift floats, mode, 3 null references.
    const size_t tail = 7 * 4 + 4 + 8 + 4 + 3 * 4;
    // The tail is 28 + 4 + 8 + 4 + 12 = 56 bytes. Counting back from the end avoids depending on
    // the length of what precedes it, but a field added after the floats must be added to the sum.
    const size_t floatsAt = image.size() - tail;
    // Six floats, the combine word and three null references make 40 bytes in place of 56. The
    // seventh float, both drift floats and the mode are gone.
    std::string v327 = image.substr(0, floatsAt + 6 * 4) + Le32(1) + Le32(0) + Le32(0) + Le32(0);
    SNoiseParticelMaterial* back = Make<SNoiseParticelMaterial>();
    ASSERT_TRUE(ReadImageAs(back, v327, 327));
    EXPECT_EQ(back->m_afNoise[0], 5.0f);
    EXPECT_EQ(back->m_afNoise[6], 0.0f);
    EXPECT_EQ(back->m_nCombine, 1u);
    EXPECT_EQ(back->m_afDrift[1], 0.0f);
    EXPECT_EQ(back->m_nNoiseMode, 0u);
    back->Release();

    // The untouched image is read as well, to show that the zeros above come from the older layout
    // and not from values lost in writing.
    SNoiseParticelMaterial* full = Make<SNoiseParticelMaterial>();
    ASSERT_TRUE(ReadImageAs(full, image));
    EXPECT_EQ(full->m_afNoise[6], 7.0f);
    EXPECT_EQ(full->m_afDrift[1], 2.0f);
    EXPECT_EQ(full->m_nNoiseMode, 1u);
    full->Release();
    n->Release();
}

TEST(RuntimeMaterialTest, DefaultsAndPlainBodies)
{
    const char* names[] = {"STerrainMaterial",     "SFluidMaterial", "SProjectMaterial", "SGrayMaterial",
                           "SColorCoverMaterial",  "SPointSpriteMaterial", "SEdgeMaterial", "SZPassMaterial",
                           "SShadowMaterial",      "SNormalMapMaterial"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        SObject* o = SCRuntime::CreateObjectByName(name);
        ASSERT_NE(o, nullptr);
        // The cast is unchecked, so a name added to the list must belong to a class derived from
        // SMaterial.
        SMaterial* m = static_cast<SMaterial*>(o);
        m->SetName("rt");
        // Their files hold the SMaterial body only: 11 words with an empty text.
        EXPECT_EQ(znvtest::BodyBytes(m).size(), 11u * 4);
        EXPECT_EQ(m->NeedSorting(), 0);
        m->Release();
    }
    STerrainMaterial* terrain = Make<STerrainMaterial>();
    EXPECT_EQ(terrain->m_nValue2, 4u);
    // The two layers are left as they were made, so the release also has to cope with layers
    // nobody filled.
    terrain->m_Layers.resize(2);
    terrain->Release();
    SFluidMaterial* fluid = Make<SFluidMaterial>();
    EXPECT_EQ(fluid->m_fWaveSpeed, 9.0f);
    EXPECT_EQ(fluid->m_nAnimated, 1u);
    EXPECT_EQ(fluid->m_ReflectionMatrix.m[0], 0.0f);
    fluid->Release();
    SProjectMaterial* project = Make<SProjectMaterial>();
    EXPECT_EQ(project->m_Projection, SMatrix4());
    EXPECT_EQ(project->m_afColor[3], 1.0f);
    project->Release();
    SGrayMaterial* gray = Make<SGrayMaterial>();
    EXPECT_EQ(gray->m_Target.m_nOption, 1u);
    EXPECT_EQ(gray->m_Target.IsHasDepth(), 0);
    gray->Release();
    SPointSpriteMaterial* sprite = Make<SPointSpriteMaterial>();
    EXPECT_EQ(sprite->m_afPoint[2], 100.0f);
    sprite->Release();
}

// Seeded damage of material graph files (operators, slots, filters, textures) never crashes the
// reader; cut files fail.
TEST(MaterialGraphDamageTest, SeededDamageNeverCrashes)
{
    ScopedCache cache;
    SFinalMaterial* surface = Make<SFinalMaterial>();
    surface->SetName("graph");
    SBlendOperator* blend = Make<SBlendOperator>();
    blend->SetName("blend");
    STexture* tex = znvtest::MakeCheckerTexture("checker");
    SAniTexture* anim = znvtest::MakeAnimatedTexture("anim", 2, 10.0f);
    SRotatorFilter* rot = Make<SRotatorFilter>();
    // The rotator is shared: it feeds the blend in slot 0 and is also filter 0 of the particle in
    // slot 2, so the file describes a graph and not just a tree.
    rot->SetInput(anim);
    blend->SetOperatorInput(SBlendOperator::INPUT_A, rot);
    blend->SetOperatorInput(SBlendOperator::INPUT_B, tex);
    surface->SetSlot(0, blend);
    SParticleMaterial* particle = Make<SParticleMaterial>();
    particle->SetFilter(0, rot);
    surface->SetSlot(2, particle);
    SCubeMapTexture* cube = znvtest::MakeCubeMapTexture("cube");
    surface->SetSlot(6, cube);
    const std::string valid = znvtest::ResourceBytes(surface);
    {
        // The undamaged image must load first; otherwise the failures expected below would prove
        // nothing about the damage.
        SFinalMaterial* check = Make<SFinalMaterial>();
        ASSERT_TRUE(SReadResource(check, valid.data(), static_cast<uint32_t>(valid.size())));
        check->Release();
    }
    // A fixed seed gives the same damage on each run, so a round number in a failure message is
    // enough to repeat it. The 1500 rounds give 500 to each kind of damage.
    std::mt19937 rng(1212);
    for (int round = 0; round < 1500; ++round) {
        std::string damaged = valid;
        bool mustFail = false;
        switch (round % 3) {
        case 0:
            // The new length runs from 8 to one less than the full size, so at least one byte is
            // missing and failure can be demanded.
            damaged.resize(8 + rng() % (valid.size() - 8));
            mustFail = true;
            break;
        case 1:
            // One to four bytes are changed, each by a non-zero mask. The outcome is left open,
            // since a changed byte may only alter a value and still leave a readable file.
            for (int flips = 1 + rng() % 4; flips > 0; --flips)
                damaged[rng() % damaged.size()] ^= static_cast<char>(1 + rng() % 255);
            break;
        default:
            // Writes a number from 0x7FFFFFF0 to 0x7FFFFFFE at a random place, which is a huge
            // count or length if it lands on one. The offset lies between 12 and size - 5, so the
            // four bytes overwrite existing ones and the size stays the same.
            damaged.replace(12 + rng() % (damaged.size() - 16), 4, Le32(0x7FFFFFF0u + rng() % 15));
            break;
        }
        // A new capture for each round, so the text checked below was logged by this round's read.
        LogCapture log;
        SFinalMaterial* m = Make<SFinalMaterial>();
        bool ok = SReadResource(m, damaged.data(), static_cast<uint32_t>(damaged.size()));
        if (mustFail) {
            EXPECT_FALSE(ok) << "round " << round;
            EXPECT_FALSE(log.Text().empty()) << "round " << round;
        }
        // Released whether or not the read succeeded, so tearing down a half-read graph is tested
        // too.
        m->Release();
    }
    cube->Release();
    particle->Release();
    rot->Release();
    anim->Release();
    tex->Release();
    blend->Release();
    surface->Release();
}
