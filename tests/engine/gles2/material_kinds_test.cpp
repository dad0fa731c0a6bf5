// The material compiler's kind routines on Mesa (terrain, particles, water, shadow, projector,
// fade and the post-effect passes), the bloom passes read back from their target, and the mesh
// outline's halo read back from the screen.
#include <gtest/gtest.h>

#include <vector>

#include "base/fast_math.h"
#include "engine/core/frustum.h"
#include "engine/core/scene_node.h"
#include "engine/core/scene_services.h"
#include "engine/gles2/gles2_gl.h"
#include "engine/gles2/material_compiler.h"
#include "engine/graphic/color_material.h"
#include "engine/graphic/mesh_edge_material.h"
#include "engine/graphic/post_effect_material.h"
#include "engine/graphic/special_material.h"
#include "tests/engine/gles2/gles2_fixture.h"
#include "tests/support/fake_scene_services.h"

namespace {

using gles2test::AdapterFixture;
using gles2test::Near;

// A loaded w x h texture of one RGBA colour (bytes R, G, B, A).
STexture* SolidTexture(uint32_t w, uint32_t h, uint32_t rgba)
{
    // The lambda ignores the coordinates, so all texels are alike and results don't depend on
    // where or how a pass samples. The texture comes back with a reference that somebody must
    // release; Tex leaves that to Own.
    return gles2test::MakeTexture(w, h, [rgba](int, int) { return rgba; });
}

using gles2test::TexVertex;
using gles2test::TexVertexStream;

// Most tests build their materials on the stack and their textures through Tex. The materials are
// gone when the test body ends, and only then does TearDown release the textures, so a raw texture
// pointer set on a material stays valid for the material's whole life.
class KindsTest : public gles2test::MaterialFrameFixture {
protected:
    STexture* Tex(uint32_t rgba = 0xFFFFFFFFu) { return Own(SolidTexture(4, 4, rgba)); }
    // Compiles material in a frame; the state stays readable until the next SetMaterial.
    SOpenGLES2MaterialState* Compile(SOpenGLES2RenderInterface* r, SMaterial* material, bool* ok)
    {
        *ok = r->SetMaterial(material);
        // The state is handed back even when SetMaterial failed, so a test looks at ok before it
        // reads the state, unless the same material has already compiled.
        return r->GetLastMaterialState();
    }
};

// A layer takes two stages, diffuse then blend, so one to three layers give 2, 4 and 6 stages and
// a pixel type equal to the layer count. Four layers don't follow that line: they come out with
// the type and the four stages of two layers.
TEST_F(KindsTest, TerrainLayerCountChoosesThePixelTypeAndFourLayersUseTwo)
{
    struct Case {
        size_t layers;
        bool ok;
        int32_t type;
        int32_t stages;
    } cases[] = {{0, false, 0, 0}, {1, true, 1, 2}, {2, true, 2, 4}, {3, true, 3, 6}, {4, true, 2, 4}};
    SOpenGLES2RenderInterface* r = Begin();
    for (const Case& c : cases) {
        STerrainMaterial terrain;
        terrain.m_nDetail = 1;
        for (size_t l = 0; l < c.layers; ++l) {
            STerrainLayer layer;
            layer.pDiffuse = Tex();
            layer.pBlend = Tex();
            layer.fTileU = 8.0f;
            layer.fTileV = 4.0f;
            // Only the second layer is turned. Layer 0 stays at 0 degrees, so the first element of
            // its texture matrix is the plain tiling factor, 8, which the check on stage 0 below
            // relies on.
            layer.fRotation = l == 1 ? 90.0f : 0.0f;
            terrain.m_Layers.push_back(layer);
        }
        bool ok = false;
        SOpenGLES2MaterialState* s = Compile(r, &terrain, &ok);
        EXPECT_EQ(ok, c.ok) << c.layers;
        // With no layers the compile must fail, and there is then no meaningful state to check.
        if (!c.ok) continue;
        EXPECT_EQ(s->Key.nPixelType, c.type) << c.layers;
        EXPECT_EQ(s->nStageCount, c.stages) << c.layers;
        EXPECT_EQ((s->Key.nPixelFlags & PF_NO_ALPHA_MASK) != 0, c.layers == 1);
        // Diffuse stages read tiled coordinates, blend stages raw set 0.
        EXPECT_EQ(s->Key.Stages[0].nHasTexMatrix, 1);
        EXPECT_FLOAT_EQ(s->Stages[0].TexMatrix(0, 0), 8.0f);
        EXPECT_EQ(s->Key.Stages[1].nHasTexMatrix, 0);
        EXPECT_EQ(s->Key.Stages[1].nTexCoordSource, 0);
        // Additive layer blending unless opaque.
        EXPECT_EQ(s->nBlendSrc, static_cast<GLenum>(GL_ONE));
        EXPECT_EQ(s->nBlendDst, static_cast<GLenum>(GL_ONE));
    }
    End(r);
}

// All three textures are set in the loop, so the refusal of mode 2 can only come from the mode.
// The separate material after the loop leaves out the third texture to test the other condition.
TEST_F(KindsTest, NoiseParticlesNeedModeZeroOrOneAndAllThreeTextures)
{
    SOpenGLES2RenderInterface* r = Begin();
    struct Case {
        uint32_t mode;
        bool ok;
        int32_t type;
    } cases[] = {{0, true, 13}, {1, true, 14}, {2, false, 0}};
    for (const Case& c : cases) {
        SNoiseParticelMaterial noise;
        noise.m_nNoiseMode = c.mode;
        noise.m_afCurrentTime[0] = 3.0f;
        for (int t = 0; t < 3; ++t) noise.SetNoiseTexture(t, Tex());
        bool ok = false;
        SOpenGLES2MaterialState* s = Compile(r, &noise, &ok);
        EXPECT_EQ(ok, c.ok) << c.mode;
        if (!c.ok) continue;
        EXPECT_EQ(s->Key.nPixelType, c.type);
        EXPECT_EQ(s->nStageCount, 3);
        // The two modes differ in more than the pixel type: mode 0 asks the vertex program for
        // noise coordinates, while for mode 1 the material's current time has to arrive in the
        // render interface.
        EXPECT_EQ((s->Key.nVertexFlags & VF_NOISE_COORDS) != 0, c.mode == 0);
        if (c.mode == 1) {
            EXPECT_FLOAT_EQ(r->GetNoiseTime()[0], 3.0f);
        }
    }
    SNoiseParticelMaterial missing;
    missing.SetNoiseTexture(0, Tex());
    missing.SetNoiseTexture(1, Tex());
    bool ok = true;
    Compile(r, &missing, &ok);
    EXPECT_FALSE(ok);
    End(r);
}

TEST_F(KindsTest, AnimatedDistortionTurnsWithTheSquareOfTheTime)
{
    // The time has to be set before the compile, because the bump matrix is worked out from it
    // then. The angle is 9 x 2 x 2 = 36.
    m_pAdapter->Tick(2.0f);
    SParticleMaterial particle;
    particle.SetBumpTexture(Tex());
    particle.m_Bump.m_nAnimated = 1;
    particle.m_Bump.m_fAmount = 0.04f;
    SDistortMaterial distort;
    distort.m_pParticle = &particle;
    distort.m_pScreen = Tex();
    SOpenGLES2RenderInterface* r = Begin();
    bool ok = false;
    SOpenGLES2MaterialState* s = Compile(r, &distort, &ok);
    ASSERT_TRUE(ok) << m_Log.GetString();
    EXPECT_EQ(s->Key.nPixelType, 4);
    ASSERT_EQ(s->nStageCount, 2);
    EXPECT_EQ(s->Key.Stages[0].nBumpStage, 1);
    float sine = 0.0f, cosine = 0.0f;
    // The expected values use the engine's own fast sine and cosine, so an approximation error in
    // them is the same on both sides and the comparison can stay tight.
    SFastSinCos(&sine, &cosine, 36.0f);  // 9 x 2 s squared
    // The matrix is a rotation scaled by the distortion amount: amount x cosine on the diagonal,
    // and amount x sine off it with opposite signs.
    EXPECT_FLOAT_EQ(s->BumpMatrix(0, 0), 0.04f * cosine);
    EXPECT_FLOAT_EQ(s->BumpMatrix(0, 1), -0.04f * sine);
    EXPECT_FLOAT_EQ(s->BumpMatrix(1, 0), 0.04f * sine);
    // The screen is projected with automatic coordinates.
    EXPECT_EQ(s->Key.nAutoCoordMode, 5);
    EXPECT_EQ(s->Key.nProjectiveDivide, 1);
    EXPECT_EQ(uint32_t(s->Key.Stages[1].nTexCoordSource), s->Key.nAutoCoordTarget);

    // This one has the particle but no screen texture, and the compile must refuse it.
    SDistortMaterial incomplete;
    incomplete.m_pParticle = &particle;
    Compile(r, &incomplete, &ok);
    EXPECT_FALSE(ok);
    End(r);
}

TEST_F(KindsTest, WaterStagesRunWaveReflectionInnerMask)
{
    SFluidMaterial water;
    water.m_nReflection = 1;
    water.m_pWave = Tex();
    water.m_pReflection = Tex();
    water.m_pInner = Tex();
    water.m_pMask = Tex();
    SOpenGLES2RenderInterface* r = Begin();
    bool ok = false;
    SOpenGLES2MaterialState* s = Compile(r, &water, &ok);
    ASSERT_TRUE(ok) << m_Log.GetString();
    EXPECT_EQ(s->Key.nPixelType, 4);
    ASSERT_EQ(s->nStageCount, 4);
    const SPixelStageProperty* k = s->Key.Stages;
    EXPECT_EQ(k[0].nBumpStage, 1);                                       // wave
    EXPECT_EQ(uint32_t(k[1].nTexCoordSource), s->Key.nAutoCoordTarget);  // reflection, projected
    // Only the 0x10 bit is tested, since the result target can carry other bits. The inner stage
    // names the same value as its first colour argument, and this pairing is what links the two
    // stages.
    EXPECT_EQ(k[1].nResultTarget & 0x10, 0x10);                          // kept for the inner stage
    EXPECT_EQ(k[2].nColorArg1, 0x10);                                    // inner reads the temporary
    EXPECT_EQ(k[2].nTexCoordSource, 0);
    EXPECT_EQ(k[3].nTexCoordSource, 1);                                  // mask on set 1
    EXPECT_EQ(k[3].nAlphaOp, 3);
    EXPECT_EQ(s->nDepthWrite, 0);
    EXPECT_EQ(s->nBlendSrc, static_cast<GLenum>(GL_SRC_ALPHA));

    // Without the reflection source the inner stage takes the wave stage's result.
    water.m_pReflection = nullptr;
    // Only the texture is taken away; m_nReflection is still 1, so the missing texture alone drops
    // the stage. The inner stage moves from index 2 to 1, and stage 0 now has to write the
    // temporary it reads. Compiling again overwrites the state that s pointed to, so the earlier
    // values can't be compared after this.
    s = Compile(r, &water, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(s->nStageCount, 3);
    EXPECT_EQ(s->Key.Stages[0].nResultTarget & 0x10, 0x10);
    EXPECT_EQ(s->Key.Stages[1].nColorArg1, 0x10);
    End(r);
}

TEST_F(KindsTest, ParticleWithSecondCoordinatesAddsTwoStagesAfterTheBump)
{
    SOpenGLES2RenderInterface* r = Begin();
    // The stage layout checked here must be the same in all three colour modes: the bump at stage
    // 0, then the two stages of the second coordinate set. The mode is printed if the stage count
    // differs.
    for (uint32_t colorMode : {0u, 1u, 2u}) {
        SParticleMaterial particle;
        particle.SetTexture(Tex());
        particle.SetBumpTexture(Tex());
        particle.m_nSecondCoord = 1;
        particle.m_nColorMode = colorMode;
        particle.m_nDarken = 1;
        bool ok = false;
        SOpenGLES2MaterialState* s = Compile(r, &particle, &ok);
        ASSERT_TRUE(ok) << m_Log.GetString();
        ASSERT_EQ(s->nStageCount, 3) << colorMode;
        EXPECT_EQ(s->Key.Stages[0].nBumpStage, 1);
        EXPECT_EQ(s->Key.Stages[1].nTexCoordSource, 1);
        EXPECT_EQ(s->Key.Stages[1].nColorOp, 11);
        EXPECT_EQ(s->Key.Stages[2].nColorArg1, 0x1);
        EXPECT_EQ(s->nAlphaTest, 0);
    }
    // A particle with neither texture nor bump has no stage and fails.
    SParticleMaterial empty;
    bool ok = true;
    Compile(r, &empty, &ok);
    EXPECT_FALSE(ok);
    End(r);
}

TEST_F(KindsTest, FadeOverTFactorModulationOnlyChangesTheTFactorAlpha)
{
    SColorFilter* tinted = Own(new SColorFilter);
    tinted->SetInput(Tex());
    tinted->m_Color = SColorI(10, 20, 30, 255);
    SFadeMaterial fade;
    fade.m_pInner = tinted;
    fade.m_FadeColor = SColorI(0, 0, 0, 128);
    SOpenGLES2RenderInterface* r = Begin();
    bool ok = false;
    SOpenGLES2MaterialState* s = Compile(r, &fade, &ok);
    ASSERT_TRUE(ok) << m_Log.GetString();
    EXPECT_EQ(s->nStageCount, 1);
    // The alpha 0x80 is the fade's 128, and the rest is the filter's colour: 10, 20, 30 is 0A, 14,
    // 1E. The filter already multiplies by TFactor, so the fade fits into its alpha and no second
    // stage is needed.
    EXPECT_EQ(s->nTFactor, 0x800A141Eu);
    EXPECT_EQ(s->nBlendSrc, static_cast<GLenum>(GL_SRC_ALPHA));

    // Over a plain texture a stage takes the fade alpha from TFactor.
    STexture* plain = Tex();
    plain->m_nAlphaTest = 1;
    plain->m_nAlphaRef = 100;
    fade.m_pInner = plain;
    s = Compile(r, &fade, &ok);
    ASSERT_TRUE(ok);
    // A plain texture has no TFactor stage to borrow, so the fade adds one after the texture's
    // own.
    EXPECT_EQ(s->nStageCount, 2);
    EXPECT_EQ(s->Key.nPixelType, 4);
    EXPECT_EQ(s->Key.Stages[1].nAlphaArg1, 0x8);
    EXPECT_EQ(s->nTFactor >> 24, 128u);
    // The alpha test sees the faded alpha, so its reference must shrink too: 100 x 128 / 255 is 50
    // in integers, plus 1 gives 51. A texel of alpha 150 fades to about 75, which is above 51 but
    // would fall short of the old 100.
    EXPECT_EQ(s->nAlphaRef, 100 * 128 / 255 + 1);
    End(r);
}

TEST_F(KindsTest, ShadowOverAnOpaqueMeshStampsThePlainShadowColour)
{
    SShadowMaterial shadow;
    shadow.m_pCaster = Tex();
    shadow.m_ShadowColor = SColorI(40, 40, 40, 255);
    SOpenGLES2RenderInterface* r = Begin();
    bool ok = false;
    SOpenGLES2MaterialState* s = Compile(r, &shadow, &ok);
    ASSERT_TRUE(ok) << m_Log.GetString();
    ASSERT_EQ(s->nStageCount, 1);
    // The caster has no alpha test, so its texture can't change the shape of the shadow and isn't
    // sampled. The colour comes from TFactor instead, which holds the shadow colour.
    EXPECT_EQ(s->Key.Stages[0].nHasTexture, 0);
    EXPECT_EQ(s->Key.Stages[0].nColorArg1, 0x8);
    EXPECT_EQ(s->nTFactor, shadow.m_ShadowColor.ToARGB());
    EXPECT_EQ(s->Key.nPixelFlags & 0x800, 0x800u);
    // With GL_ALWAYS the stamp is drawn whatever depth is already in the buffer.
    EXPECT_EQ(s->nDepthFunc, static_cast<GLenum>(GL_ALWAYS));
    EXPECT_EQ(s->nTwoSided, 1);

    // An alpha-tested caster stamps through its texture's alpha.
    STexture* cutout = Tex();
    cutout->m_nAlphaTest = 1;
    shadow.m_pCaster = cutout;
    s = Compile(r, &shadow, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(s->Key.Stages[0].nHasTexture, 1);
    EXPECT_EQ(s->Key.Stages[0].nAlphaArg1, 0x4);
    End(r);
}

TEST_F(KindsTest, ProjectorInputsOfTheWrongKindFail)
{
    SOpenGLES2RenderInterface* r = Begin();
    SVertexColor* colour = Own(new SVertexColor);
    SProjectMaterial projector;
    projector.m_pTexture = colour;
    projector.m_nShadowProjector = 1;
    bool ok = true;
    Compile(r, &projector, &ok);
    EXPECT_FALSE(ok);
    // The log keeps all its text for the whole test, so the silent failure of the shadow projector
    // has to be checked before the ordinary projector writes this message.
    EXPECT_FALSE(Logged("Project Material allowed just a Texture or a FinalMaterial"));
    projector.m_nShadowProjector = 0;
    Compile(r, &projector, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(Logged("Project Material allowed just a Texture or a FinalMaterial"));

    // A texture is projected with automatic coordinates and clamped.
    projector.m_pTexture = Tex();
    projector.m_nTFactor = 1;
    projector.m_nColorOperation = 7;
    SOpenGLES2MaterialState* s = Compile(r, &projector, &ok);
    ASSERT_TRUE(ok) << m_Log.GetString();
    EXPECT_EQ(s->Key.nPixelType, 4);
    EXPECT_EQ(s->Key.nAutoCoordMode, 5);
    EXPECT_EQ(s->Stages[0].nWrap[0], static_cast<GLenum>(GL_CLAMP_TO_EDGE));
    EXPECT_EQ(s->Key.Stages[0].nColorOp, 4);
    EXPECT_EQ(s->nTFactor, 0xFFFFFFFFu);
    // The shadow set-up samples in its own program.
    projector.m_nShadowProjector = 1;
    s = Compile(r, &projector, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(s->Key.nPixelType, 6);
    EXPECT_EQ(s->Key.Stages[0].nHasTexture, 0);
    // The stage reports no texture of its own, yet one texture unit is in use because the shadow
    // program samples it directly. A unit count taken from the stages would come to 0.
    EXPECT_EQ(s->nTextureUnitsUsed, 1);
    End(r);
}

TEST_F(KindsTest, PassMaterialsChooseTheirPixelTypes)
{
    STexture* a = Tex();
    STexture* b = Tex();
    SMotionBlurMaterial motion;
    motion.m_pSource = a;
    SBloomPreMaterial bright;
    bright.m_pSource = a;
    bright.m_fThreshold = 0.7f;
    SGaussBlurMaterial alongU, alongV;
    alongU.m_pSource = alongV.m_pSource = a;
    // The direction is the only difference between the two blurs, and it moves the pixel type from
    // 9 to 10.
    alongV.m_nDirection = 1;
    SBloomPostRenderMaterial combine;
    combine.m_pBloom = a;
    combine.m_pBase = b;
    SDepthOfFieldMaterial dof;
    dof.m_pSharp = a;
    dof.m_pBlurred = b;
    // This material gets no source and still has to compile, with no stages at all. The bloom
    // combination at the end of the test, in contrast, fails when one of its two inputs is
    // missing.
    SZPassMaterial zpass;
    SEdgeMaterial edge;
    edge.m_pInner = a;
    edge.m_nAdditive = 1;
    struct Case {
        SMaterial* material;
        int32_t type;
        int32_t stages;
    } cases[] = {{&motion, 7, 1}, {&bright, 8, 1},  {&alongU, 9, 1}, {&alongV, 10, 1},
                 {&combine, 11, 2}, {&dof, 12, 2}, {&zpass, 5, 0},  {&edge, 0, 1}};
    SOpenGLES2RenderInterface* r = Begin();
    for (const Case& c : cases) {
        bool ok = false;
        SOpenGLES2MaterialState* s = Compile(r, c.material, &ok);
        ASSERT_TRUE(ok) << c.material->GetClass()->m_pszClassName << m_Log.GetString();
        EXPECT_EQ(s->Key.nPixelType, c.type) << c.material->GetClass()->m_pszClassName;
        EXPECT_EQ(s->nStageCount, c.stages) << c.material->GetClass()->m_pszClassName;
    }
    // The loop has overwritten the state many times, so a material is compiled again before the
    // details that belong to it alone are read.
    bool ok = false;
    SOpenGLES2MaterialState* s = Compile(r, &bright, &ok);
    EXPECT_FLOAT_EQ(s->fBloomLuminance, 0.7f);
    EXPECT_EQ(s->nDepthFunc, static_cast<GLenum>(GL_ALWAYS));
    s = Compile(r, &edge, &ok);
    EXPECT_EQ(s->Key.nPixelFlags & (PF_EDGE_ADD | PF_EDGE_REPLACE), uint32_t(PF_EDGE_ADD | PF_EDGE_REPLACE));
    EXPECT_EQ(s->nBlendDst, static_cast<GLenum>(GL_ONE));
    // A pass without its source fails.
    SBloomPostRenderMaterial half;
    half.m_pBloom = a;
    Compile(r, &half, &ok);
    EXPECT_FALSE(ok);
    End(r);
}

TEST_F(KindsTest, PassMaterialsDrawThroughTheirGeneratedPrograms)
{
    // Every pass compiles, links and draws a quad without a GL error.
    STexture* a = Tex(0x808080FFu);
    SGaussBlurMaterial blur;
    blur.m_pSource = a;
    // With all five offsets at 0 the taps read the same point, and the weights add up to 5 x 0.2 =
    // 1, so the blur must return its input colour.
    const float offsets[5] = {0, 0, 0, 0, 0}, weights[5] = {0.2f, 0.2f, 0.2f, 0.2f, 0.2f};
    blur.SetTaps(5, offsets, weights);
    SBloomPreMaterial bright;
    bright.m_pSource = a;
    SMotionBlurMaterial motion;
    motion.m_pSource = a;
    TexVertexStream quad;
    // The corners run top left, top right, bottom left, bottom right, as a strip of two triangles
    // needs them. Positions from -1 to 1 cover the whole target, and v grows downwards.
    quad.GetArray() = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1}, {1, -1, 0.5f, 1, 1}};
    SOpenGLES2RenderInterface* r = Begin();
    r->SetCullMode(0);
    for (SMaterial* m : std::vector<SMaterial*>{&blur, &bright, &motion}) {
        ASSERT_TRUE(r->SetVertexStream(4, &quad));
        ASSERT_TRUE(r->SetMaterial(m)) << m->GetClass()->m_pszClassName;
        EXPECT_TRUE(r->DrawPrimitive(4, 0, 2, 0)) << m->GetClass()->m_pszClassName << m_Log.GetString();
        // glGetError also clears the error it returns, so asking after each draw ties a failure to
        // the material just drawn.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    End(r);
    // The blur of a grey texture with weights adding to 1 stays grey.
    r = Begin();
    // The blur is drawn alone in a new frame, because the bright and motion passes covered it in
    // the first one. Stream and material are set again for this frame.
    ASSERT_TRUE(r->SetVertexStream(4, &quad));
    ASSERT_TRUE(r->SetMaterial(&blur));
    ASSERT_TRUE(r->DrawPrimitive(4, 0, 2, 0));
    End(r);
    // This is the middle of the 960 x 640 target. The tolerance of 10 accepts 118 to 138 around
    // 128.
    EXPECT_TRUE(Near(m_View.Layer().LatestFrame().PixelRGBA(480, 320), 0x80, 0x80, 0x80, 10));
}

// ---- Bloom ---------------------------------------------------------------------------------------

TEST_F(KindsTest, BloomWithoutAMapKeepsTheBrightAreasOfTheScene)
{
    // The scene: white, which is above the default threshold of 0.6.
    STexture* scene = Tex(0xFFFFFFFFu);
    SBloomMaterial* bloom = Own(new SBloomMaterial);
    bloom->Setup(64, 32);
    bloom->SetSceneSource(scene);
    SOpenGLES2RenderInterface* r = Begin();
    // The counters are reset after Begin, so only the draws of the bloom itself are counted.
    SGLES2ResetCallCounts();
    bloom->RenderToTexture(r);
    EXPECT_EQ(SGLES2GetCallCounts().nDraw, 3u);  // bright pass and two blur passes
    EXPECT_FLOAT_EQ(bloom->m_fLastThreshold, 0.6f);
    EXPECT_FLOAT_EQ(bloom->m_fLastSpread, 0.0f);
    // Three swaps from write 1, read 0.
    EXPECT_EQ(bloom->GetReadIndex(), 1u);
    End(r);
    SOpenGLES2Texture* result = m_pAdapter->FindTexture(bloom->GetRenderInterface());
    ASSERT_NE(result, nullptr);
    // (1 - 0.6) / 0.4 = 1, then two blur passes of weight 0.99087 each.
    EXPECT_TRUE(Near(gles2test::ReadTexel(result->GetTextureName(), 16, 8), 250, 250, 250, 4))
        << std::hex << gles2test::ReadTexel(result->GetTextureName(), 16, 8);
}

// ---- Outline -------------------------------------------------------------------------------------

// A character that draws a flat quad over the middle of its target for the outline pass.
class OutlinedNode : public SSceneNode {
public:
    // The node derives straight from SSceneNode but reports the runtime class of
    // SSkeletalInstance, so code that tells nodes apart by their class takes it for a character.
    const SCRuntime* GetClass() const override { return &ZNV_RUNTIME_CLASS(SSkeletalInstance); }
    void RenderOutline(IRenderInterface* ri, SCamera*) override
    {
        // Counted before anything can fail, so this is the number of times the outline pass called
        // the node, not the number of quads drawn.
        ++draws;
        // Identity in all three transforms means the quad's positions are already clip
        // coordinates, so the test can work out the covered pixels without a camera.
        ri->SetTransform(0, SMatrix4());
        ri->SetTransform(1, SMatrix4());
        ri->SetTransform(2, SMatrix4());
        ri->SetCullMode(0);
        if (ri->SetVertexStream(4, &quad) && ri->SetMaterial(colour)) ri->DrawPrimitive(4, 0, 2, 0);
    }
    TexVertexStream quad;
    // Not owned by the node: OutlineTest makes it through Tex and the fixture releases it.
    STexture* colour = nullptr;
    int draws = 0;
};

class OutlineTest : public KindsTest {
protected:
    void SetUp() override
    {
        KindsTest::SetUp();
        m_Node.colour = Tex(0x6A3812FFu);  // (106, 56, 18)
        // The middle quarter of the target in clip space.
        m_Node.quad.GetArray() = {{-0.25f, 0.25f, 0.5f, 0, 0}, {0.25f, 0.25f, 0.5f, 1, 0},
                                  {-0.25f, -0.25f, 0.5f, 0, 1}, {0.25f, -0.25f, 0.5f, 1, 1}};
        // The outline finds nodes by id through the scene services. Id 7 is the only one known
        // here, so any other id stands for a node that no longer exists.
        m_Services.nodes[7] = &m_Node;
        SSetSceneServices(&m_Services);
        m_Viewport.m_nWidth = 960;
        m_Viewport.m_nHeight = 640;
    }
    void TearDown() override
    {
        // The services go first, so nothing can reach m_Node through them once the base class has
        // released the texture its colour points to.
        SSetSceneServices(nullptr);
        KindsTest::TearDown();
    }
    // The frame after one composite, and whether it drew.
    bool Frame(SMeshEdgeOutline& outline)
    {
        SOpenGLES2RenderInterface* r = Begin();
        // Counting starts after Begin and is read before End, so m_nDraws holds the draws of
        // Composite alone. End then presents, which lets Pixel read this very frame.
        SGLES2ResetCallCounts();
        const bool drawn = outline.Composite(r, &m_Viewport);
        m_nDraws = SGLES2GetCallCounts().nDraw;
        End(r);
        return drawn;
    }
    uint32_t Pixel(int x, int y) { return m_View.Layer().LatestFrame().PixelRGBA(x, y); }
    // The shift drops the alpha byte, as the cleared background is opaque. There is no tolerance:
    // even the faintest trace of halo counts as not black.
    static bool Black(uint32_t rgba) { return (rgba >> 8) == 0; }

    OutlinedNode m_Node;
    znvtest::FakeServices m_Services;
    SViewport m_Viewport;
    uint64_t m_nDraws = 0;
};

TEST_F(OutlineTest, AMarkedNodeShowsAHaloAndNoMarkedNodeDrawsNothing)
{
    SMeshEdgeOutline outline;
    outline.Push(7);
    EXPECT_EQ(outline.GetCount(), 0u);  // before the first viewport pushes are ignored
    outline.SetViewport(&m_Viewport);
    // The first target has its own width of 256, although the viewport is 960 wide.
    EXPECT_EQ(outline.GetTarget(0).m_nWidth, 256u);

    EXPECT_FALSE(Frame(outline));
    EXPECT_EQ(m_nDraws, 0u);
    EXPECT_EQ(m_Node.draws, 0);
    EXPECT_TRUE(Black(Pixel(480, 320)));

    outline.Push(7);
    outline.Push(99);  // no such node: skipped
    ASSERT_TRUE(Frame(outline)) << m_Log.GetString();
    EXPECT_EQ(m_Node.draws, 1);
    EXPECT_EQ(outline.GetCount(), 0u);
    EXPECT_EQ(m_nDraws, 4u);  // silhouettes, two blur passes, the composite
    // Inside the silhouette the blurred outline colour; a halo beyond its edges; far off nothing.
    const uint32_t centre = Pixel(480, 320);
    EXPECT_FALSE(Black(centre)) << std::hex << centre;
    // The blur may weaken the outline colour but should keep its channels in order, so red, 106 at
    // the source, must stay above green, 56.
    EXPECT_GT(centre >> 24, (centre >> 16) & 0xFF);  // reddish, as the outline colour
    // The silhouette covers x 360..600, y 240..400 of the screen; look beyond each edge.
    int halo = 0;
    // A quarter of the half size, 120 by 80 pixels around (480, 320), gives the silhouette's
    // edges. Six distances on four sides make 24 samples, and one lit sample is enough, so the
    // test doesn't fix the exact width of the halo.
    for (int d = 4; d <= 24; d += 4) {
        halo += !Black(Pixel(600 + d, 320)) + !Black(Pixel(360 - d, 320));
        halo += !Black(Pixel(480, 240 - d)) + !Black(Pixel(480, 400 + d));
    }
    EXPECT_GT(halo, 0);
    EXPECT_TRUE(Black(Pixel(20, 20)));
    EXPECT_TRUE(Black(Pixel(940, 620)));

    // The list lives one frame: the next frame draws nothing extra.
    EXPECT_FALSE(Frame(outline));
    EXPECT_EQ(m_nDraws, 0u);
    EXPECT_TRUE(Black(Pixel(480, 320)));
}

TEST_F(OutlineTest, MoreThanTenIdsGrowTheListInStepsOfTen)
{
    SMeshEdgeOutline outline;
    outline.SetViewport(&m_Viewport);
    // Ten ids fill the first step, and the eleventh makes the list grow from 10 to 20. The ids 0
    // to 10 include 7, so the list holds one real node.
    for (int i = 0; i < 11; ++i) outline.Push(i);
    EXPECT_EQ(outline.GetCount(), 11u);
    EXPECT_EQ(outline.GetCapacity(), 20u);
    // Since node 7 is marked, the outline draws nothing only because it is switched off. The list
    // must be emptied all the same, or old marks would pile up and show when it is enabled again.
    outline.m_nEnabled = 0;
    EXPECT_FALSE(Frame(outline));
    EXPECT_EQ(outline.GetCount(), 0u);
}

}  // namespace

namespace {

// ---- Surface material ----------------------------------------------------------------------------

TEST_F(KindsTest, SurfaceMaterialSlotsBuildTheirStages)
{
    STexture* base = Tex();
    STexture* opacity = Tex();
    STexture* specular = Tex();
    STexture* mask = Tex();
    STexture* illum = Tex();
    STexture* illumMask = Tex();
    STexture* detail = Tex();
    SConstColor* colour = Own(new SConstColor);
    colour->m_Color = SColorI(1, 2, 3, 4);
    struct Case {
        const char* name;
        // As the cases use the slots, 0 is the base, 1 opacity, 2 specular, 3 specular mask, 4
        // self-illumination, 5 its mask and 6 the detail map.
        std::vector<std::pair<int, SMaterial*>> slots;
        uint32_t selfIllum;
        bool ok;
        int32_t stages;
        int32_t lastColorOp;  // of the last stage; 0: not checked
        // The colour (1, 2, 3, 4) packs as alpha, red, green, blue into 0x04010203. When base and
        // opacity are the same constant colour, one TFactor serves both and a single stage is
        // enough.
        uint32_t tfactor;     // expected TFactor; 0: none
    } cases[] = {
        {"base", {{0, base}}, 0, true, 1, 1, 0},
        {"opacity texture", {{0, base}, {1, opacity}}, 0, true, 2, 2, 0},
        {"opacity colour", {{0, base}, {1, colour}}, 0, true, 2, 2, 0x04010203u},
        {"opacity colour over a TFactor base", {{0, colour}, {1, colour}}, 0, true, 1, 1, 0x04010203u},
        {"specular", {{0, base}, {2, specular}}, 0, true, 2, 6, 0},
        {"specular, colour mask", {{0, base}, {2, specular}, {3, colour}}, 0, true, 2, 17, 0x04010203u},
        {"specular masked by itself", {{0, base}, {2, specular}, {3, specular}}, 0, true, 2, 18, 0},
        {"specular, texture mask", {{0, base}, {2, specular}, {3, mask}}, 0, true, 3, 18, 0},
        {"specular after opacity", {{0, base}, {1, opacity}, {2, specular}}, 0, true, 4, 6, 0},
        {"self-illumination", {{0, base}, {4, illum}, {5, illumMask}}, 1, true, 3, 15, 0},
        {"self-illumination as base", {{0, base}, {4, illum}}, 0, true, 1, 1, 0},
        {"detail map", {{0, base}, {6, detail}}, 0, true, 2, 4, 0},
        {"no base", {{1, opacity}}, 0, false, 0, 0, 0},
    };
    SOpenGLES2RenderInterface* r = Begin();
    r->SetLightingState(0, 0, 1, 0, nullptr, 0);
    for (const Case& c : cases) {
        SFinalMaterial surface;
        // With the flag at 1, slots 4 and 5 add two stages to the base. In the case with the flag
        // at 0, the texture in slot 4 adds none, and one stage remains.
        surface.m_nCompilerFlag = c.selfIllum;
        for (const auto& slot : c.slots) surface.SetSlot(slot.first, slot.second);
        bool ok = false;
        SOpenGLES2MaterialState* s = Compile(r, &surface, &ok);
        EXPECT_EQ(ok, c.ok) << c.name << m_Log.GetString();
        if (!ok || !c.ok) continue;
        EXPECT_EQ(s->Key.nPixelType, 4) << c.name;
        EXPECT_EQ(s->Key.nPixelFlags & PF_DIFFUSE, uint32_t(PF_DIFFUSE)) << c.name;
        EXPECT_EQ(s->nStageCount, c.stages) << c.name;
        if (c.lastColorOp) {
            EXPECT_EQ(s->Key.Stages[s->nStageCount - 1].nColorOp, c.lastColorOp) << c.name;
        }
        // Checked in cases without a constant colour too, where 0 shows that no value was left
        // over from the material compiled before.
        EXPECT_EQ(s->nTFactor, c.tfactor) << c.name;
    }
    // A second TFactor colour for the opacity is refused.
    SConstColor* other = Own(new SConstColor);
    other->m_Color = SColorI(9, 9, 9, 9);
    // The base needs 0x04010203 and the opacity 0x09090909, but a draw has only one TFactor. The
    // table's case with equal colours in both slots compiles, so it is the difference that fails.
    SFinalMaterial clash;
    clash.SetSlot(0, colour);
    clash.SetSlot(1, other);
    bool ok = true;
    Compile(r, &clash, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(Logged("No Stage Left For Opacity TFactor! "));
    // Self-illumination beside an opacity needs a textured opacity.
    SFinalMaterial illumWithColour;
    // The same flag and illumination slots compiled in the table without an opacity. Adding a
    // constant colour in slot 1 is what makes this material fail.
    illumWithColour.m_nCompilerFlag = 1;
    illumWithColour.SetSlot(0, base);
    illumWithColour.SetSlot(1, other);
    illumWithColour.SetSlot(4, illum);
    illumWithColour.SetSlot(5, illumMask);
    Compile(r, &illumWithColour, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(Logged("Opacity Must be Texture On MulityPass! "));
    End(r);
}

}  // namespace
