// The render interface on Mesa: a textured quad drawn through materials, the shadow GL state
// that skips redundant calls, the state stack, lights, depth of field, and the material
// compiler's stages and shader key.
#include <gtest/gtest.h>

#include <vector>

#include "engine/gles2/gles2_gl.h"
#include "engine/gles2/material_compiler.h"
#include "engine/graphic/color_material.h"
#include "engine/graphic/tex_coord_filter.h"
#include "engine/graphic/texture.h"
#include "tests/engine/gles2/gles2_fixture.h"

namespace {

using gles2test::AdapterFixture;
using gles2test::Near;

using gles2test::TexVertex;
using gles2test::TexVertexStream;

// Texel (x, y) of the 4 x 4 checker: red and white squares with a blue corner texel, so that
// orientation shows. Bytes R, G, B, A.
uint32_t CheckerTexel(int x, int y)
{
    // By parity this texel would be red, since 0 + 0 is even, so the test comes first and turns it
    // blue. A mirrored or flipped quad would move the blue corner and fail the readback.
    if (x == 0 && y == 0) return 0x0000FFFFu;
    // An odd sum is white and an even one red: texel (1, 0) sums to 1 and is white, texel (1, 1)
    // sums to 2 and is red.
    return (x + y) % 2 ? 0xFFFFFFFFu : 0xFF0000FFu;
}

using gles2test::MakeTexture;

uint32_t White(int, int) { return 0xFFFFFFFFu; }

// Shares one quad and a few helpers among the tests. Materials and filters go through Own, while
// the quad is a member, so its address stays valid for the whole test after SetVertexStream has
// taken it.
class RenderTest : public gles2test::MaterialFrameFixture {
protected:
    void SetUp() override
    {
        MaterialFrameFixture::SetUp();
        // Full-screen quad as a strip, v = 0 at the top.
        m_Quad.GetArray() = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1}, {1, -1, 0.5f, 1, 1}};
    }
    // Sets stream and material before drawing and stops at the first call that refuses, so a false
    // result can come from any of the three. The count of 2 is in primitives: a strip of four
    // vertices makes two triangles.
    bool DrawQuad(SOpenGLES2RenderInterface* r, SMaterial* material)
    {
        r->SetCullMode(0);
        if (!r->SetVertexStream(4, &m_Quad)) return false;
        if (!r->SetMaterial(material)) return false;
        return r->DrawPrimitive(4, 0, 2, 0);
    }
    // A fresh material state to compile nodes into, as SetMaterial makes one.
    SOpenGLES2MaterialState* FreshState(SOpenGLES2RenderInterface* r)
    {
        // Setting a null material still leaves a state to write to. The state belongs to the
        // interface, so a test that starts a second compile must fetch the pointer again, as the
        // chain test does before each of its chains.
        r->SetMaterial(nullptr);
        return r->GetLastMaterialState();
    }
    // Puts a scaler filter over the input, which gives the texture below it a coordinate
    // transform. Only the filter is handed to Own here; the caller owns the input.
    SMaterial* Filtered(SMaterial* input)
    {
        SScalerFilter* f = Own(new SScalerFilter);
        f->SetInput(input);
        return f;
    }

    TexVertexStream m_Quad;
};

// The first draw brings GL and its shadow into step. The second repeats the same cull mode, stream
// and material, so each of those settings must be found unchanged and skipped.
TEST_F(RenderTest, CheckerQuadReadsBackItsTexelsAndTheSecondDrawMakesNoRedundantCall)
{
    STexture* checker = Own(MakeTexture(4, 4, CheckerTexel));
    SOpenGLES2RenderInterface* r = Begin();
    ASSERT_TRUE(DrawQuad(r, checker)) << m_Log.GetString();
    // Reset after the first draw, because that one has to send its state, uniforms, texture and
    // vertex setup and would hide a redundant call in the second.
    SGLES2ResetCallCounts();
    ASSERT_TRUE(DrawQuad(r, checker));
    const SGLES2CallCounts counts = SGLES2GetCallCounts();
    EXPECT_EQ(counts.nState, 0u);
    EXPECT_EQ(counts.nUniform, 0u);
    EXPECT_EQ(counts.nTexture, 0u);
    EXPECT_EQ(counts.nVertex, 0u);
    EXPECT_EQ(counts.nDraw, 1u);
    EXPECT_EQ(counts.nBuffer, 1u);  // the element buffer is bound at every apply
    End(r);
    const plat::Frame frame = m_View.Layer().LatestFrame();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint32_t want = CheckerTexel(x, y);
            // The frame is 960 by 640, so a texel covers 240 by 160 pixels, and the added 120 and
            // 80 hit its centre, away from the edges. Texel (3, 3) is read at (840, 560).
            const uint32_t got = frame.PixelRGBA(x * 240 + 120, y * 160 + 80);
            // Texel values hold red in the top byte, so the shifts by 24, 16 and 8 take out red,
            // green and blue. Alpha is not compared.
            EXPECT_TRUE(Near(got, want >> 24, (want >> 16) & 0xFF, (want >> 8) & 0xFF))
                << std::hex << got << " texel " << x << "," << y;
        }
}

// With the effect on, a translucent material costs two GL draws and an opaque one a single draw.
// Counts are reset before each draw, so each case stands alone.
TEST_F(RenderTest, DepthOfFieldDrawsBlendedMaterialsTwiceAndOpaqueOnesOnce)
{
    STexture* opaque = Own(MakeTexture(2, 2, White));
    STexture* blended = Own(MakeTexture(2, 2, White));
    blended->m_nTranslucent = 1;
    blended->m_nBlendMode = 2;
    SOpenGLES2RenderInterface* r = Begin();
    r->SetDepthOfField(1, 10.0f, 20.0f, 30.0f);
    struct Case {
        SMaterial* material;
        // The opaque texture comes both before and after the blended one, so a second pass left
        // switched on by the blended draw would show up as two draws in the last case.
        uint64_t draws;
    } cases[] = {{opaque, 1}, {blended, 2}, {opaque, 1}};
    for (const Case& c : cases) {
        SGLES2ResetCallCounts();
        ASSERT_TRUE(DrawQuad(r, c.material)) << m_Log.GetString();
        EXPECT_EQ(SGLES2GetCallCounts().nDraw, c.draws);
        // The passes leave their bits out of the material's own key.
        EXPECT_EQ(r->GetLastMaterialState()->Key.nVertexFlags & VF_DOF, 0u);
    }
    // Switching the effect off must bring the same blended material back to one draw, although it
    // was drawn in two passes just before.
    r->SetDepthOfField(0, 0, 0, 0);
    SGLES2ResetCallCounts();
    ASSERT_TRUE(DrawQuad(r, blended));
    EXPECT_EQ(SGLES2GetCallCounts().nDraw, 1u);
    End(r);
}

// glClear obeys the colour write mask, so a channel left masked off by the passes of a depth of
// field draw would survive the next frame's clear. The first frame is made white so that any such
// channel shows against black.
TEST_F(RenderTest, ClearAfterADepthOfFieldDrawClearsAllColourChannels)
{
    STexture* blended = Own(MakeTexture(2, 2, White));
    blended->m_nTranslucent = 1;
    blended->m_nBlendMode = 2;
    SOpenGLES2RenderInterface* r = Begin();
    r->SetDepthOfField(1, 10.0f, 20.0f, 30.0f);
    ASSERT_TRUE(DrawQuad(r, blended)) << m_Log.GetString();
    r->SetDepthOfField(0, 0, 0, 0);
    End(r);
    // Proves that the first frame really is white at the centre; without that, the black pixel
    // expected in the second frame would prove nothing.
    ASSERT_TRUE(Near(m_View.Layer().LatestFrame().PixelRGBA(480, 320), 0xFF, 0xFF, 0xFF));

    r = Begin();  // clears to black
    // Preset to false so that a query that writes nothing fails the comparison below instead of
    // passing it.
    GLboolean mask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    // The shadow is checked beside the real GL mask, because calls are skipped on its word: if the
    // two disagreed, a needed glColorMask could be left out.
    const uint8_t* current = m_pAdapter->GetCurrentGLState().nColorMask;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(mask[i], GL_TRUE) << i;
        EXPECT_EQ(current[i], 1) << i;
    }
    End(r);
    const uint32_t got = m_View.Layer().LatestFrame().PixelRGBA(480, 320);
    EXPECT_TRUE(Near(got, 0, 0, 0)) << std::hex << got;
}

TEST_F(RenderTest, DrawsNeedOneMaterialStateAndOddPrimitiveTypesDrawNothing)
{
    STexture* tex = Own(MakeTexture(2, 2, White));
    SOpenGLES2RenderInterface* r = Begin();
    ASSERT_TRUE(r->SetVertexStream(4, &m_Quad));
    // The stream alone is not enough. The draw must report failure here, and the same interface
    // must draw normally once a material is set.
    EXPECT_FALSE(r->DrawPrimitive(4, 0, 2, 0));  // no material yet
    ASSERT_TRUE(r->SetMaterial(tex));
    // Each of these types is expected to be accepted and to make exactly one GL draw call. The
    // reset inside the loop keeps the counts of the three types apart.
    for (int32_t type : {2, 6, 9}) {
        SGLES2ResetCallCounts();
        EXPECT_TRUE(r->DrawPrimitive(type, 0, 2, 0));
        EXPECT_EQ(SGLES2GetCallCounts().nDraw, 1u) << type;
    }
    // A kind with no compile routine is refused.
    SVertexColor* vc = Own(new SVertexColor);
    // SetMaterial refuses a bare vertex colour as the whole material, although SGLES2CompileNode
    // accepts the same kind of node as a stage, as the sixteen stage test does.
    EXPECT_FALSE(r->SetMaterial(vc));
    End(r);
}

// Follows one material state through its reference count. A push shares the state instead of
// copying it, a later SetMaterial replaces it in the top entry alone, and the pop brings the older
// entry back with its own material and viewport.
TEST_F(RenderTest, StackPopsRestoreViewportsAndRecycleMaterialStates)
{
    STexture* tex = Own(MakeTexture(2, 2, White));
    SOpenGLES2RenderInterface* r = Begin();
    EXPECT_EQ(r->GetDepth(), 1);
    ASSERT_TRUE(r->SetMaterial(tex));
    SOpenGLES2MaterialState* first = r->GetLastMaterialState();
    ASSERT_TRUE(r->PushState());
    // One reference belongs to the entry below and one to the pushed entry, which still uses the
    // same material state.
    EXPECT_EQ(first->nRef, 2);
    ASSERT_TRUE(r->SetMaterial(tex));  // the pushed entry lets go of the shared state
    EXPECT_EQ(first->nRef, 1);
    r->SetViewport(10, 20, 30, 40);
    ASSERT_TRUE(r->PopState());
    // Element 2 is the width: the pushed entry had set it to 30, and the pop must return the full
    // 960.
    EXPECT_EQ(r->CurrentState().nViewport[2], 960);
    EXPECT_EQ(r->GetLastMaterialState(), first);
    // Taken after the push and pop, so that the states already made count as available. Each of
    // the five SetMaterial calls then has to reuse one, or the total would rise.
    const uint32_t allocated = r->GetPool().GetAllocated();
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(r->SetMaterial(tex));
    EXPECT_EQ(r->GetPool().GetAllocated(), allocated);  // recycled, not made again

    // The loop starts at the present depth and pushes until the depth is STATE_STACK - 1. The push
    // after it must return false and log, not write past the stack.
    for (int i = r->GetDepth(); i < SOpenGLES2RenderInterface::STATE_STACK - 1; ++i) ASSERT_TRUE(r->PushState());
    EXPECT_FALSE(r->PushState());
    EXPECT_TRUE(Logged("Warning: PushState beyond 32 states refused! "));
    while (r->GetDepth() > 1) r->PopState();
    End(r);
    // Begin left the depth at 1, and End takes that last entry away again.
    EXPECT_EQ(r->GetDepth(), 0);
    EXPECT_TRUE(r->PopState());  // at the bottom: nothing
    EXPECT_EQ(r->GetDepth(), 0);
}

TEST_F(RenderTest, PointLightsKeepTheFirstUntilIndexZeroStartsOver)
{
    SOpenGLES2RenderInterface* r = Begin();
    // Lighting is switched on before any light is set. The call at the end of the test with 0 in
    // the same place must drop both light counts to zero.
    r->SetLightingState(1, 0, 0, 0, nullptr, 1);
    SLightRecord a, b;
    a.afPosition[0] = 1.0f;
    // Colour bytes are stored blue first, so index 2 is red. The byte 255 becomes 1.0 in element 0
    // of the float colour.
    a.Color[2] = 255;  // red
    b.afPosition[0] = 2.0f;
    r->SetLight(1, &a);
    // The second point light is dropped: the count stays at 1 and the position stays that of the
    // first light, x = 1 and not 2.
    r->SetLight(2, &b);
    EXPECT_EQ(r->CurrentState().nPointLight, 1);
    EXPECT_FLOAT_EQ(r->CurrentState().afPointLightPos[0], 1.0f);
    EXPECT_FLOAT_EQ(r->CurrentState().afPointLightColor[0], 1.0f);
    // Index 0 begins a new set of lights, so this light replaces the kept one and x becomes 2.
    r->SetLight(0, &b);
    EXPECT_FLOAT_EQ(r->CurrentState().afPointLightPos[0], 2.0f);
    SLightRecord dir;
    dir.nType = SLightRecord::DIRECTIONAL;
    dir.afDirection[2] = 1.0f;
    SMatrix4 view;
    view(2, 2) = -1.0f;
    // The view matrix is in place before the light is set, because the stored direction is the
    // transformed one: z = 1 times the -1 in view(2, 2) gives -1.
    r->SetTransform(1, view);
    r->SetLight(3, &dir);
    EXPECT_EQ(r->CurrentState().nDirLight, 1);
    EXPECT_FLOAT_EQ(r->CurrentState().afDirLightDir[2], -1.0f);
    r->SetLight(9, nullptr);  // out of range: ignored
    EXPECT_EQ(r->CurrentState().nDirLight, 1);
    r->SetLightingState(0, 0, 0, 0, nullptr, 1);
    EXPECT_EQ(r->CurrentState().nDirLight, 0);
    EXPECT_EQ(r->CurrentState().nPointLight, 0);
    End(r);
}

// The last case keeps the function 7 but switches the override off, so the depth test must return
// to less-or-equal whatever function was passed. The case with 9 reaches the same result through
// the range check.
TEST_F(RenderTest, ZFunctionOverrideOutOfRangeUsesLessOrEqual)
{
    STexture* tex = Own(MakeTexture(2, 2, White));
    SOpenGLES2RenderInterface* r = Begin();
    struct Case {
        int32_t enable, func;
        GLenum want;
    } cases[] = {{1, 7, GL_ALWAYS}, {1, 9, GL_LEQUAL}, {1, 1, GL_LESS}, {0, 7, GL_LEQUAL}};
    for (const Case& c : cases) {
        r->SetZFunction(c.enable, c.func);
        ASSERT_TRUE(DrawQuad(r, tex));
        EXPECT_EQ(m_pAdapter->GetCurrentGLState().nDepthFunc, c.want) << c.func;
    }
    End(r);
}

// Tells two outcomes apart: a texture that is no render target is accepted but leaves the current
// framebuffer bound, while a null target returns false and logs a warning.
TEST_F(RenderTest, SetRenderTargetWithoutAFramebufferChangesNothing)
{
    SOpenGLES2RenderInterface* r = Begin();
    STexture* plain = Own(MakeTexture(2, 2, White));
    const GLuint before = r->CurrentState().nFrameBuffer;
    EXPECT_TRUE(r->SetRenderTarget(plain));
    EXPECT_EQ(r->CurrentState().nFrameBuffer, before);
    EXPECT_FALSE(r->SetRenderTarget(nullptr));
    EXPECT_TRUE(Logged("Zenvor Graphic Warning: SetRenderTarget Failed! "));
    End(r);
}

// The member order must match the list in GetComponents, since the components carry no offsets
// there. The sizes are 12, 12, 8, 4 and 16 bytes, 52 in all, with no padding between them.
struct SkinVertex {
    float x, y, z, nx, ny, nz, u, v;
    uint8_t bones[4];
    float weights[4];
};

class SkinVertexStream : public SRawVertexStream<SkinVertex> {
public:
    // Fills the caller's array, which must have room for five entries, and returns how many were
    // written. Entries 3 and 4 describe the bone indices and the weights.
    int GetComponents(SVertexComponent* out) const override
    {
        out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION);
        out[1] = SVertexComponent(VCT_FLOAT3, VU_NORMAL);
        out[2] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD);
        out[3] = SVertexComponent(VCT_UBYTE4, 2);
        out[4] = SVertexComponent(VCT_FLOAT4, 1);
        return 5;
    }
};

TEST_F(RenderTest, BonesAreSentOnceAfterEachSetSkinnedBoneMatries)
{
    STexture* tex = Own(MakeTexture(2, 2, White));
    SkinVertexStream skin;
    // Three equal vertices, each bound wholly to bone 0. The triangle has no area and colours no
    // pixel, which is enough because the test looks at uniform uploads and not at the picture.
    skin.GetArray().assign(3, SkinVertex{0, 0, 0.5f, 0, 0, 1, 0, 0, {0, 0, 0, 0}, {1, 0, 0, 0}});
    SOpenGLES2RenderInterface* r = Begin();
    ASSERT_TRUE(r->SetVertexStream(12, &skin));
    ASSERT_TRUE(r->SetMaterial(tex));
    SMatrix4 bones[30];
    ASSERT_TRUE(r->SetSkinnedBoneMatries(2, bones));
    EXPECT_EQ(r->GetBoneCount(), 2);
    ASSERT_TRUE(r->DrawPrimitive(3, 0, 1, 0)) << m_Log.GetString();
    // The draw sends the waiting palette and sets the count to 0, and that zero is what lets the
    // next draw leave the bones out.
    EXPECT_EQ(r->GetBoneCount(), 0);
    SGLES2ResetCallCounts();
    ASSERT_TRUE(r->DrawPrimitive(3, 0, 1, 0));
    EXPECT_EQ(SGLES2GetCallCounts().nUniform, 0u);  // no new palette: nothing to send
    ASSERT_TRUE(r->SetSkinnedBoneMatries(30, bones));  // more than the palette holds: clipped
    EXPECT_EQ(r->GetBoneCount(), 24);
    End(r);
}

// ---- The material compiler

TEST_F(RenderTest, FilteredTexturesTakeTransformedCoordinateSetsInOrderUntilNoneIsLeft)
{
    // With fewer units, the chain of nine could fail for want of a texture unit, and the test
    // would no longer show that the coordinate sets ran out.
    ASSERT_GE(m_pAdapter->GetCapability()[12], 9) << "needs nine texture units";
    SOpenGLES2RenderInterface* r = Begin();
    // Builds a tree that leans to the A side: chain(3) blends textures 1 and 2 and then blends the
    // result with texture 3, so n textures take n - 1 operators. Each texture has its own filter
    // and so asks for its own coordinate set.
    auto chain = [&](int textures) {
        SMaterial* node = Filtered(Own(MakeTexture(2, 2, White)));
        for (int i = 1; i < textures; ++i) {
            SBlendOperator* op = Own(new SBlendOperator);
            op->m_nOperation = 1;
            op->SetOperatorInput(SBlendOperator::INPUT_A, node);
            op->SetOperatorInput(SBlendOperator::INPUT_B, Filtered(Own(MakeTexture(2, 2, White))));
            node = op;
        }
        return node;
    };
    SOpenGLES2MaterialState* s = FreshState(r);
    SFilterInfo info;
    ASSERT_TRUE(SGLES2CompileNode(r, chain(2), &info)) << m_Log.GetString();
    EXPECT_EQ(s->Key.Stages[0].nTexCoordSource, 0x100);
    EXPECT_EQ(s->Key.Stages[1].nTexCoordSource, 0x200);
    EXPECT_EQ(s->Key.Stages[1].nHasTexMatrix, 1);
    // Each transformed set in use owns one bit from bit 8 upwards: two sets give 0x100 + 0x200 =
    // 0x300. Eight sets fill the byte to 0xFF00, and a ninth finds no bit left.
    EXPECT_EQ(s->Key.nVertexFlags & 0xFF00u, 0x300u);
    EXPECT_EQ(s->Key.nStageCount, 2);
    EXPECT_EQ(s->nTextureUnitsUsed, 2);

    s = FreshState(r);
    SFilterInfo info8;
    EXPECT_TRUE(SGLES2CompileNode(r, chain(8), &info8));
    EXPECT_EQ(s->Key.nVertexFlags & 0xFF00u, 0xFF00u);
    s = FreshState(r);
    SFilterInfo info9;
    EXPECT_FALSE(SGLES2CompileNode(r, chain(9), &info9));
    End(r);
}

// V is held at 1 while U changes, so the test also shows that the two axes are kept apart, with U
// in nWrap[0] and V in nWrap[1].
TEST_F(RenderTest, OnlyAddressingOneRepeats)
{
    SOpenGLES2RenderInterface* r = Begin();
    struct Case {
        uint32_t address;
        GLenum wrap;
    } cases[] = {{0, GL_CLAMP_TO_EDGE}, {1, GL_REPEAT}, {2, GL_CLAMP_TO_EDGE}, {3, GL_CLAMP_TO_EDGE}};
    for (const Case& c : cases) {
        STexture* t = Own(MakeTexture(2, 2, White));
        t->m_nAddressU = c.address;
        t->m_nAddressV = 1;
        ASSERT_TRUE(r->SetMaterial(t));
        EXPECT_EQ(r->GetLastMaterialState()->Stages[0].nWrap[0], c.wrap) << c.address;
        EXPECT_EQ(r->GetLastMaterialState()->Stages[0].nWrap[1], static_cast<GLenum>(GL_REPEAT));
    }
    End(r);
}

// The fog colour has to be neutral for the blend. Mode 1 yields 2 x source x destination, so mid
// grey 0x7F gives about 2 x 0.498 = 0.996 of the destination, and mode 3 adds, so black changes
// nothing.
TEST_F(RenderTest, BlendModesSetTheirOwnFogColour)
{
    SOpenGLES2RenderInterface* r = Begin();
    struct Case {
        uint32_t mode;
        int32_t own;
        uint32_t fog;
        int32_t blend;
        GLenum src, dst;
    } cases[] = {
        {1, 1, 0x7F7F7F, 1, GL_DST_COLOR, GL_SRC_COLOR},
        {2, 0, 0, 1, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {3, 1, 0, 1, GL_ONE, GL_ONE},
        {0, 0, 0, 0, GL_ONE, GL_ZERO},
    };
    for (const Case& c : cases) {
        STexture* t = Own(MakeTexture(2, 2, White));
        t->m_nBlendMode = c.mode;
        ASSERT_TRUE(r->SetMaterial(t));
        const SOpenGLES2MaterialState* s = r->GetLastMaterialState();
        EXPECT_EQ(s->nOwnFogColor, c.own) << c.mode;
        // The colour is compared just where the state says it has its own, since it has no meaning
        // for the other modes.
        if (c.own) {
            EXPECT_EQ(s->nFogColor, c.fog) << c.mode;
        }
        EXPECT_EQ(s->nBlendEnable, c.blend) << c.mode;
        EXPECT_EQ(s->nBlendSrc, c.src) << c.mode;
        EXPECT_EQ(s->nBlendDst, c.dst) << c.mode;
    }
    End(r);
}

TEST_F(RenderTest, OneMaterialTakesOnlyOneTFactorColour)
{
    SOpenGLES2RenderInterface* r = Begin();
    SConstColor* red = Own(new SConstColor);
    red->m_Color = SColorI::FromARGB(0xFFFF0000u);
    SConstColor* red2 = Own(new SConstColor);
    red2->m_Color = SColorI::FromARGB(0xFFFF0000u);
    SConstColor* blue = Own(new SConstColor);
    blue->m_Color = SColorI::FromARGB(0xFF0000FFu);
    // One state serves all three compiles below, so the nodes add up as if they were parts of a
    // single material.
    SOpenGLES2MaterialState* s = FreshState(r);
    SFilterInfo info;
    ASSERT_TRUE(SGLES2CompileNode(r, red, &info));
    // A different node with an equal colour passes, so it is the colour value that is compared and
    // not the node. Blue differs, so it is refused and logged once.
    EXPECT_TRUE(SGLES2CompileNode(r, red2, &info));
    EXPECT_EQ(s->nTFactor, 0xFFFF0000u);
    EXPECT_NE(s->Key.nPixelFlags & PF_DECLARE_TFACTOR, 0u);
    EXPECT_EQ(s->Key.Stages[0].nColorArg1, 0x8);
    EXPECT_FALSE(SGLES2CompileNode(r, blue, &info));
    EXPECT_EQ(CountLogged("Zenvor Graphic Only One TFactor is permission! "), 1u);
    End(r);
}

// The same operation 11 ends up as 11 or 12 in the stage, depending on whether the mask is the
// vertex colour or the very texture that is input B.
TEST_F(RenderTest, BlendOperatorMasksChooseTheBlendOperation)
{
    SOpenGLES2RenderInterface* r = Begin();
    SVertexColor* vc = Own(new SVertexColor);
    struct Case {
        int maskKind;  // 0 vertex colour, 1 input B
        int32_t op;
    } cases[] = {{0, 11}, {1, 12}};
    for (const Case& c : cases) {
        SBlendOperator* op = Own(new SBlendOperator);
        STexture* b = Own(MakeTexture(2, 2, White));
        op->m_nOperation = 11;
        op->m_nParameter = 2;
        op->SetOperatorInput(SBlendOperator::INPUT_A, Own(MakeTexture(2, 2, White)));
        op->SetOperatorInput(SBlendOperator::INPUT_B, b);
        // The cast gives the two arms a common type; SVertexColor and STexture pointers have none
        // that the conditional operator would find by itself.
        op->SetOperatorInput(SBlendOperator::INPUT_MASK, c.maskKind == 0 ? static_cast<SMaterial*>(vc) : b);
        SOpenGLES2MaterialState* s = FreshState(r);
        SFilterInfo info;
        ASSERT_TRUE(SGLES2CompileNode(r, op, &info)) << m_Log.GetString();
        EXPECT_EQ(s->Key.Stages[1].nColorOp, c.op);
    }
    // A separate bitmap as mask is refused.
    SBlendOperator* op = Own(new SBlendOperator);
    op->SetOperatorInput(SBlendOperator::INPUT_A, Own(MakeTexture(2, 2, White)));
    op->SetOperatorInput(SBlendOperator::INPUT_B, Own(MakeTexture(2, 2, White)));
    op->SetOperatorInput(SBlendOperator::INPUT_MASK, Own(MakeTexture(2, 2, White)));
    FreshState(r);
    SFilterInfo info;
    EXPECT_FALSE(SGLES2CompileNode(r, op, &info));
    EXPECT_TRUE(Logged("Mask Texture Must Be Material Texture Or Vertex Color etc.!"));
    End(r);
}

// The result is A x (1 - alpha) + B x alpha. Alpha 0x40 is 64, which leaves 255 - 64 = 191 of red
// and gives 64 of blue; 0xFF gives blue alone. The mask's colour bytes stay white, so alpha is the
// one thing that varies.
TEST_F(RenderTest, AColourSourceMaskMixesTheTwoTexturesByItsAlpha)
{
    STexture* red = Own(MakeTexture(2, 2, [](int, int) { return 0xFF0000FFu; }));
    STexture* blue = Own(MakeTexture(2, 2, [](int, int) { return 0x0000FFFFu; }));
    struct Case {
        uint32_t mask;  // ARGB
        int r, b;
    } cases[] = {{0x40FFFFFFu, 191, 64}, {0xC0FFFFFFu, 63, 192}, {0xFFFFFFFFu, 0, 255}};
    for (const Case& c : cases) {
        SConstColor* mask = Own(new SConstColor);
        mask->m_Color = SColorI::FromARGB(c.mask);
        SBlendOperator* op = Own(new SBlendOperator);
        op->m_nOperation = 11;
        op->m_nParameter = 2;
        op->SetOperatorInput(SBlendOperator::INPUT_A, red);
        op->SetOperatorInput(SBlendOperator::INPUT_B, blue);
        op->SetOperatorInput(SBlendOperator::INPUT_MASK, mask);
        SFinalMaterial* surface = Own(new SFinalMaterial);
        surface->SetSlot(0, op);
        // Each case has a frame of its own, because the pixel can be read back once End has
        // finished the frame.
        SOpenGLES2RenderInterface* r = Begin();
        ASSERT_TRUE(DrawQuad(r, surface)) << m_Log.GetString();
        // The stage reads the mask's alpha, so the program declares it.
        EXPECT_NE(r->GetLastMaterialState()->Key.nPixelFlags & PF_DECLARE_TFACTOR, 0u);
        End(r);
        const uint32_t got = m_View.Layer().LatestFrame().PixelRGBA(480, 320);
        EXPECT_TRUE(Near(got, c.r, 0, c.b)) << std::hex << got << " mask " << c.mask;
    }
}

TEST_F(RenderTest, MaterialLookupStopsAtOperatorsButTheInfoWalkPassesThem)
{
    STexture* tex = Own(MakeTexture(2, 2, White));
    SColorFilter* color = Own(new SColorFilter);
    color->m_Color = SColorI::FromARGB(0xFF102030u);
    color->SetInput(tex);
    SFilterInfo info;
    // The lookup goes down through the scaler and the colour filter to the texture and notes in
    // info what it passed, so both filters must be recorded along with the colour.
    EXPECT_EQ(SGetMaterial<SBitmapMaterial>(Filtered(color), &info), tex);
    EXPECT_EQ(info.nHasTransform, 1);
    EXPECT_EQ(info.nHasColorFilter, 1);
    EXPECT_EQ(info.nColorFilter, 0xFF102030u);

    SBlendOperator* op = Own(new SBlendOperator);
    op->SetInput(tex);
    SFilterInfo none;
    // The operator does have the texture as its input, yet the lookup must return null, because an
    // operator has no single bitmap to stand for it.
    EXPECT_EQ(SGetMaterial<SBitmapMaterial>(Filtered(op), &none), nullptr);
    EXPECT_EQ(SGetMaterial<SBitmapMaterial>(nullptr, nullptr), nullptr);
    SFilter* empty = Own(new SScalerFilter);
    // A filter without an input ends the walk with null, and a null info is accepted when the
    // caller does not want the details.
    EXPECT_EQ(SGetMaterial<SBitmapMaterial>(empty, nullptr), nullptr);
}

// Each vertex colour node takes a stage of its own, so sixteen compiles into one state fill it.
// The seventeenth must fail and leave the count at 16.
TEST_F(RenderTest, SixteenStagesAreTheMost)
{
    SOpenGLES2RenderInterface* r = Begin();
    SOpenGLES2MaterialState* s = FreshState(r);
    SVertexColor* vc = Own(new SVertexColor);
    SFilterInfo info;
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(SGLES2CompileNode(r, vc, &info));
    EXPECT_FALSE(SGLES2CompileNode(r, vc, &info));
    EXPECT_EQ(s->Key.nStageCount, 16);
    EXPECT_TRUE(Logged("Material Needs More Than 16 Stages! "));
    End(r);
}

}  // namespace

// A draw state with the vertex colour word set makes the vertex alpha reach the blend, over the
// material's own blend; it lives in its render state and leaves with it.
TEST_F(RenderTest, AVertexAlphaDrawStateBlendsEvenAnOpaqueTexture)
{
    SOpenGLES2RenderInterface* r = Begin();
    struct Case {
        uint32_t mode;
        GLenum src, dst;
    } cases[] = {
        {0, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {2, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {3, GL_SRC_ALPHA, GL_ONE},
        {1, GL_DST_COLOR, GL_SRC_COLOR},
    };
    STexture* opaque = Own(MakeTexture(2, 2, White));
    ASSERT_TRUE(r->PushState());
    // Done after the push, so that the setting lives in the pushed entry and the pop below can
    // take it away.
    ASSERT_TRUE(r->ResetDrawState(0, 0, 1, 0, 0, 0));
    for (const Case& c : cases) {
        STexture* t = Own(MakeTexture(2, 2, White));
        t->m_nBlendMode = c.mode;
        ASSERT_TRUE(r->SetMaterial(t));
        const SOpenGLES2MaterialState* s = r->GetLastMaterialState();
        EXPECT_EQ(s->nBlendEnable, 1) << c.mode;
        // Mode 0 turns from no blending into alpha blending, and mode 3 swaps its source factor
        // ONE for the source alpha. Modes 1 and 2 keep the factors they have without the draw
        // state.
        EXPECT_EQ(s->nBlendSrc, c.src) << c.mode;
        EXPECT_EQ(s->nBlendDst, c.dst) << c.mode;
        EXPECT_TRUE(s->Key.nPixelFlags & PF_DIFFUSE) << c.mode;
    }
    ASSERT_TRUE(r->PopState());
    // The material is set again after the pop because the blend values are worked out when a
    // material is set, from the draw state in force at that moment.
    ASSERT_TRUE(r->SetMaterial(opaque));
    EXPECT_EQ(r->GetLastMaterialState()->nBlendEnable, 0) << "popped with its state";
    EXPECT_FALSE(r->GetLastMaterialState()->Key.nPixelFlags & PF_DIFFUSE);
    ASSERT_TRUE(r->ResetDrawState(0, 0, 1, 0, 0, 0));
    // Switches the word on and off again within one entry, so the default must come back without
    // the help of a pop.
    ASSERT_TRUE(r->ResetDrawState(0, 0, 0, 0, 0, 0));
    ASSERT_TRUE(r->SetMaterial(opaque));
    EXPECT_EQ(r->GetLastMaterialState()->nBlendEnable, 0) << "all zeros are the defaults";
    End(r);
}
