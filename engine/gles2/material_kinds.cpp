// The material compiler's routine per material kind: surface, terrain, particles, edge, depth
// pass, water, shadow, projector and the post-effect passes, and the dispatch between them.
#include <cmath>

#include "base/fast_math.h"
#include "engine/gles2/gles2_resource.h"
#include "engine/gles2/material_compiler.h"
#include "engine/gles2/material_compiler_detail.h"
#include "engine/graphic/post_effect_material.h"
#include "engine/graphic/special_material.h"

using namespace sgles2compile;

namespace {

// Compiles each material kind into stages, key flags and render states of the current material
// state. SGLES2CompileMaterial picks one routine by kind; wrapper kinds such as edge, depth pass
// and fade compile their inner material first and then overwrite the states they need. Stages form
// a chain: each one reads the current result of the one before it, and a result needed later is
// kept in a temporary by marking the stage that produced it. The state has one TFactor and one
// automatic coordinate setup, so the routines guard or overwrite them deliberately. Render states
// are set last, because compiling a bitmap node writes them too.
constexpr float DEGREES_TO_RADIANS = 0.017453292f;

// Declared ahead because CompileInner, which stands before the definition, calls it for surface
// materials.
bool CompileFinal(SOpenGLES2RenderInterface* render, SFinalMaterial* m, SFilterInfo* info);

// ---- Small pieces ---------------------------------------------------------------------------------

SPixelStageProperty& KeyStage(SOpenGLES2MaterialState* s, int32_t i) { return s->Key.Stages[i]; }

// A stage's colour and alpha combines: each an op of arguments 1 and 2. A zero leaves that
// field as the stage has it.
struct SCombine {
    // The order matters, since the combines below are written as positional lists. {0,
    // ARG_CURRENT, 2, ARG_TEXTURE, 0, 1} leaves colour argument 1 alone, keeps the current colour
    // by op 2 and selects the texture's alpha by op 1.
    int32_t colorArg1, colorArg2, colorOp, alphaArg1, alphaArg2, alphaOp;
};

// Because zero means "leave it", this cannot reset a field to zero; that takes a direct assignment
// to the key.
void Combine(SPixelStageProperty& k, const SCombine& c)
{
    if (c.colorArg1) k.nColorArg1 = c.colorArg1;
    if (c.colorArg2) k.nColorArg2 = c.colorArg2;
    if (c.colorOp) k.nColorOp = c.colorOp;
    if (c.alphaArg1) k.nAlphaArg1 = c.alphaArg1;
    if (c.alphaArg2) k.nAlphaArg2 = c.alphaArg2;
    if (c.alphaOp) k.nAlphaOp = c.alphaOp;
}

// A stage without a texture that combines what the stages before it left.
bool CombineStage(SOpenGLES2MaterialState* s, const SCombine& c)
{
    // The stage binds nothing and so uses up no texture unit, only one of the 16 stages.
    const int32_t i = NextStage(s);
    if (i < 0) return false;
    Combine(KeyStage(s, i), c);
    AddStage(s);
    return true;
}

// Changes the render state and the key flag together, so that the shader variant and the state
// agree about the test.
void SetAlphaTest(SOpenGLES2MaterialState* s, bool on)
{
    s->nAlphaTest = on ? 1 : 0;
    if (on)
        s->Key.nPixelFlags |= PF_ALPHA_TEST;
    else
        s->Key.nPixelFlags &= ~uint32_t(PF_ALPHA_TEST);
}

// The result is source x alpha + destination x (1 - alpha), so alpha 0.25 shows a quarter of the
// source. The fog colour is not touched; a caller that may follow additive blending has to clear
// it itself.
void BlendSourceAlpha(SOpenGLES2MaterialState* s)
{
    s->nBlendEnable = 1;
    s->nBlendSrc = GL_SRC_ALPHA;
    s->nBlendDst = GL_ONE_MINUS_SRC_ALPHA;
}

// Additive blending whose fogged pixels fade to black, the colour neutral for an addition.
void BlendAdditive(SOpenGLES2MaterialState* s)
{
    s->nBlendEnable = 1;
    s->nBlendSrc = GL_ONE;
    s->nBlendDst = GL_ONE;
    s->nOwnFogColor = 1;
    s->nFogColor = 0;
}

// The material's alpha-blend switch: alpha from the colour's brightness, source-alpha blending.
void ApplyAlphaBlendSwitch(SOpenGLES2MaterialState* s, const SMaterial* m)
{
    // Overwrites the blend factors, so it belongs after SGLES2ApplyBlendMode wherever the switch
    // is meant to win.
    if (!m->m_nAlphaBlend) return;
    s->Key.nPixelFlags |= PF_ALPHA_FROM_COLOR;
    BlendSourceAlpha(s);
}

// Marks the stage added last to copy its result to the (second) temporary.
void MarkLastStage(SOpenGLES2MaterialState* s, int32_t flag)
{
    // The flag is added to those already there, so one stage can feed both temporaries. With no
    // stage yet, nothing is marked.
    if (s->nStageCount > 0) KeyStage(s, s->nStageCount - 1).nResultTarget |= flag;
}

// Textures that keep their alpha in a companion count twice here, so this is not the device limit
// minus the number of stages.
int32_t UnitsLeft(SOpenGLES2RenderInterface* render) { return DeviceUnits(render) - State(render)->nTextureUnitsUsed; }

// True while the render state holds at most one material state. The routes that pack several
// inputs into one pass depend on it.
bool SinglePass(SOpenGLES2RenderInterface* render) { return render->CurrentState().nMaterialStates <= 1; }

// Stage operations of the special materials' operation codes (2 add, 3 add signed, 4 add signed
// x2, 5 subtract, 6 multiply, 7 multiply x2, 8 multiply x4); others give fallback.
int32_t StageOp(uint32_t code, int32_t fallback)
{
    // Code 6 becomes op 3, 7 becomes 4 and 8 becomes 5. For codes 2 to 8 the result matches the
    // table in CompileBlend; codes 0 and 1 have no meaning here and give the fallback.
    switch (code) {
    case 2: return 6;
    case 3: return 7;
    case 4: return 8;
    case 5: return 9;
    case 6: return 3;
    case 7: return 4;
    case 8: return 5;
    default: return fallback;
    }
}

// The bump rotation of an animated bump: amount s, angle t.
void RotationBumpMatrix(SOpenGLES2MaterialState* s, float amount, float t)
{
    // The angle is in radians. At angle 0 the matrix is the amount on the diagonal, and growing
    // angles turn the offset without changing its length.
    float sine = 0.0f, cosine = 0.0f;
    SFastSinCos(&sine, &cosine, t);
    SMatrix4 m;
    m(0, 0) = amount * cosine;
    m(0, 1) = -amount * sine;
    m(1, 0) = amount * sine;
    m(1, 1) = amount * cosine;
    s->BumpMatrix = m;
}

void StaticBumpMatrix(SOpenGLES2MaterialState* s, const SBumpOperator& bump)
{
    // The four stored values fill the upper left 2x2 part row by row.
    SMatrix4 m;
    m(0, 0) = bump.m_afMatrix[0];
    m(0, 1) = bump.m_afMatrix[1];
    m(1, 0) = bump.m_afMatrix[2];
    m(1, 1) = bump.m_afMatrix[3];
    s->BumpMatrix = m;
}

// A bump stage in stage record i: the bump map perturbs the coordinates of the stages after it.
void MakeBumpStage(SOpenGLES2MaterialState* s, int32_t i, bool luminance)
{
    // Colour and alpha of the earlier stages pass on, with op 20 chosen when the bump map also
    // carries luminance. The caller still has to set the bump values and matrix and call AddStage,
    // and has to do so before the stage that is to be perturbed.
    SPixelStageProperty& k = KeyStage(s, i);
    Combine(k, {ARG_TEXTURE, ARG_CURRENT, luminance ? 20 : 21, ARG_CURRENT, 0, 1});
    k.nBumpStage = 1;
}

// A stage that selects its texture for colour and alpha.
void SelectTexture(SPixelStageProperty& k) { Combine(k, {ARG_TEXTURE, 0, 1, ARG_TEXTURE, 0, 1}); }

// The bitmap a material stands for, bound into a new stage that selects it; false when it
// cannot be bound.
bool BindSourceStage(SOpenGLES2RenderInterface* render, SMaterial* source)
{
    // The stage is counted only after the texture and its coordinates are in place, so a failure
    // leaves the stage count as it was.
    SFilterInfo info = FreshInfo();
    SBitmapMaterial* bitmap = BitmapOf(source, &info);
    if (!bitmap) return false;
    const int32_t i = BindStage(render, bitmap, info);
    if (i < 0) return false;
    SelectTexture(KeyStage(State(render), i));
    AddStage(State(render));
    return true;
}

// Two sources, both required, in stages 0 and 1 of a pass that mixes them.
bool BindSourceStages(SOpenGLES2RenderInterface* render, SMaterial* first, SMaterial* second)
{
    // Both sources are tested for null before the first is bound, and the left-to-right evaluation
    // puts the first one in the lower stage. The callers' pixel types rely on that order.
    return first && second && BindSourceStage(render, first) && BindSourceStage(render, second);
}

// A texture bound directly and projected with automatic coordinates (mode 5, projective divide)
// through the given matrix; clamped and linearly filtered. Returns the stage, or -1.
int32_t BindProjectedStage(SOpenGLES2RenderInterface* render, SBitmapMaterial* bitmap, const SMatrix4& matrix,
                           bool clamp)
{
    // Binds without SGLES2BindTexture, so animation frames and companion alpha textures are not
    // resolved here. The caller fills the combine fields and calls AddStage. The projection
    // occupies the state's only automatic coordinate setup, so a state can hold one projected
    // stage.
    SOpenGLES2MaterialState* s = State(render);
    const int32_t i = NextStage(s);
    if (i < 0) return -1;
    SBitmapMaterial* texture = bitmap;
    if (bitmap->GetRenderInterface()) {
        // The target is drawn first and asked for its texture afterwards, so that the lookup sees
        // the image the passes have left.
        bitmap->RenderToTexture(render);
        texture = bitmap->GetRenderInterface();
    }
    SOpenGLES2Texture* gpu = render->GetAdapter()->FindTexture(texture);
    if (!gpu) return -1;
    // The coordinate set is taken only once the texture is known, so a failed lookup does not use
    // up one of the eight.
    const uint32_t set = SGLES2AllocTexCoordSet(&s->Key);
    if (!set) return -1;
    SPixelStageProperty& k = KeyStage(s, i);
    SOpenGLES2TextureStage& t = s->Stages[i];
    k.nHasTexture = 1;
    k.nCubeMap = gpu->IsCubeMap();
    k.nTexCoordSource = static_cast<int32_t>(set);
    s->Key.nAutoCoordTarget = set;
    s->Key.nAutoCoordMode = 5;
    s->Key.nProjectiveDivide = 1;
    s->Key.nDivideByW = gpu->IsCubeMap();
    s->AutoCoordMatrix = matrix;
    t.pTexture = gpu;
    // Repeating needs both the caller's consent and address mode 1 on the texture; in every other
    // case the edge is clamped.
    t.nWrap[0] = clamp || texture->GetAddressU() != 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    t.nWrap[1] = clamp || texture->GetAddressV() != 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    t.nWrap[2] = clamp || texture->GetAddressW() != 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    t.nMagFilter = GL_LINEAR;
    t.nMinFilter = GL_LINEAR;
    ++s->nTextureUnitsUsed;
    return i;
}

// The inner material of a kind: the surface routine for a surface material, else the bitmap one.
bool CompileInner(SOpenGLES2RenderInterface* render, SMaterial* inner)
{
    // A normal-mapped character's colour pass draws its slot material under the vertex lighting.
    if (SNormalMapMaterial* normalMap = SGetMaterial<SNormalMapMaterial>(inner, nullptr)) inner = normalMap->m_pTexture;
    // Catches a null argument as well as a normal-map material whose slot is empty. Wrappers can
    // rely on a true result meaning that their inner material exists.
    if (!inner) return false;
    SFilterInfo info = FreshInfo();
    // A surface material is tried before a bitmap. Anything that is neither fails, so wrappers
    // cannot be nested around particles or water.
    if (SFinalMaterial* final = SGetMaterial<SFinalMaterial>(inner, nullptr)) return CompileFinal(render, final, &info);
    SBitmapMaterial* bitmap = BitmapOf(inner, &info);
    return bitmap && SGLES2CompileBitmapMaterial(render, bitmap, &info);
}

// The material itself, or its base (slot 0) when it is a surface material.
SMaterial* BaseOf(SMaterial* m)
{
    // Unwraps one level only: a surface material found in slot 0 is returned as it is.
    if (m && m->IsKindOf(SFinalMaterial::StaticClass())) return static_cast<SFinalMaterial*>(m)->GetSlot(0);
    return m;
}

// ---- Surface material ----------------------------------------------------------------------------

// Keeps the colour and takes the alpha of a slot's texture (multiplied with the current alpha
// when multiply is set); the texture's coordinates follow its filters.
bool OpacityStage(SOpenGLES2RenderInterface* render, SMaterial* slot, bool multiply, const char* noUnitText)
{
    // Works only for a slot that leads to a bitmap; other sources give false without a message.
    SFilterInfo info = FreshInfo();
    SBitmapMaterial* bitmap = BitmapOf(slot, &info);
    if (!bitmap) return false;
    if (!UnitFree(render, noUnitText)) return false;
    const int32_t i = BindStage(render, bitmap, info);
    if (i < 0) return false;
    // The current colour is kept by op 2. With a current alpha of 0.5 and a texture alpha of 0.4,
    // the new alpha is 0.4, or 0.2 when multiplying.
    Combine(KeyStage(State(render), i), {0, ARG_CURRENT, 2, ARG_TEXTURE, ARG_CURRENT, multiply ? 3 : 1});
    AddStage(State(render));
    return true;
}

// Colour = current x C.a + second temporary x (1 - C.a), alpha from the second temporary.
bool BlendByCurrentWithTemp2(SOpenGLES2MaterialState* s)
{
    // Needs an earlier stage marked with ARG_TEMP2. With a current colour of 0.8, a current alpha
    // of 0.25 and 0.4 in the temporary, the colour is 0.2 + 0.3 = 0.5.
    return CombineStage(s, {ARG_CURRENT, ARG_TEMP2, 15, ARG_TEMP2, 0, 1});
}

// Colour = second temporary + current (op 6) or + current x current alpha (op 19); alpha from
// the second temporary.
bool AddToTemp2(SOpenGLES2MaterialState* s, int32_t op)
{
    // With 0.4 in the temporary, a current colour of 0.8 and a current alpha of 0.25, op 19 gives
    // 0.4 + 0.2 = 0.6, while op 6 adds the full 0.8. The alpha saved with the base survives either
    // way.
    return CombineStage(s, {ARG_TEMP2, ARG_CURRENT, op, ARG_TEMP2, 0, 1});
}

// The specular slot by the temporary route: the base result waits in the second temporary while
// the specular map (and its mask) is compiled, then the two are added.
bool SpecularThroughTemp(SOpenGLES2RenderInterface* render, SMaterial* specular, SMaterial* mask)
{
    // The mark must be set before the specular map is compiled, because that adds a stage and
    // makes it the last one. Any node kind is accepted as specular, which is why this is also the
    // fallback of the shorter routes.
    SOpenGLES2MaterialState* s = State(render);
    MarkLastStage(s, ARG_TEMP2);
    SFilterInfo info = FreshInfo();
    if (!SGLES2CompileNode(render, specular, &info)) return false;
    if (mask) {
        // The mask must be a texture here. A colour argument fails silently and every other kind
        // fails with a message.
        if (ColorSourceOf(mask)) return false;
        if (!BitmapOf(mask, nullptr)) {
            SGraphicLogLine() << "Specular MulityPass Error! ";
            return false;
        }
        // The mask's alpha becomes the current alpha, and that is the factor by which op 19 scales
        // the specular colour before adding it.
        if (!OpacityStage(render, mask, false, "No Stage Left For Specular MulityPass! ")) return false;
    }
    return AddToTemp2(s, mask ? 19 : 6);
}

// Builds a surface from its slots: 0 base, 1 opacity, 2 and 3 specular and its mask, 4 and 5
// self-illumination and its mask, 6 detail. The base and light map come first, then opacity or,
// without it, self-illumination and detail, then specular. Shorter stage sequences are used when a
// single pass, free units and plain bitmaps allow them. The material's own render states close the
// routine.
bool CompileFinal(SOpenGLES2RenderInterface* render, SFinalMaterial* m, SFilterInfo* info)
{
    SOpenGLES2MaterialState* s = State(render);
    const SOpenGLES2SavedState& rs = render->CurrentState();
    s->Key.nPixelType = 4;
    if (rs.nLighting) s->Key.nPixelFlags |= PF_DIRECTIONAL_LIGHT;
    if (rs.nVertexColor) s->Key.nPixelFlags |= PF_DIFFUSE;
    SMaterial* slot[SFinalMaterial::SLOT_COUNT];
    for (int i = 0; i < SFinalMaterial::SLOT_COUNT; ++i) slot[i] = m->GetSlot(i);
    const bool selfIllum = m->m_nCompilerFlag != 0;

    SMaterial* base = slot[0];
    bool useLightMap = true;
    // Self-illumination without a mask takes the place of the base and is not darkened by a light
    // map. With the compiler flag set, the same combination ends in the SelfIllumMask error
    // further down.
    if (slot[4] && !slot[5]) {
        base = slot[4];
        useLightMap = false;
    }
    SFilterInfo baseInfo = FreshInfo();
    if (!SGLES2CompileNode(render, base, &baseInfo)) return false;
    const bool lightMap = useLightMap && rs.pLightMap;

    if (slot[1]) {
        // The light map is applied before opacity, so it is already part of the colour when later
        // steps save the result in the temporary.
        if (lightMap && !SGLES2AddLightMapStage(render, s)) return false;
        // When the opacity slot is the base itself, its alpha is already the current alpha and no
        // stage is spent.
        if (slot[1] != base) {
            if (BitmapOf(slot[1], nullptr)) {
                if (!OpacityStage(render, slot[1], false, "No Stage Left For OpacityTex! ")) return false;
            } else if (SColorArgument* source = ColorSourceOf(slot[1])) {
                // A constant opacity needs the TFactor for its alpha. If a colour has claimed it
                // already the compile stops, since overwriting it would recolour the earlier
                // stage.
                if (s->nTFactor != 0) {
                    SGraphicLogLine() << "No Stage Left For Opacity TFactor! ";
                    return false;
                }
                if (!CombineStage(s, {0, ARG_CURRENT, 2, ARG_TFACTOR, 0, 1})) return false;
                s->nTFactor = source->GetColor().ToARGB();
                s->Key.nPixelFlags |= PF_DECLARE_TFACTOR;
            }
        }
        if (selfIllum && slot[4]) {
            // The saved result already carries the opacity in its alpha. BlendByCurrentWithTemp2
            // takes its alpha from the temporary, so the opacity outlasts the stages in between.
            MarkLastStage(s, ARG_TEMP2);
            if (!BitmapOf(slot[1], nullptr)) {
                SGraphicLogLine() << "Opacity Must be Texture On MulityPass! ";
                return false;
            }
            SFilterInfo illumInfo = FreshInfo();
            if (!SGLES2CompileNode(render, slot[4], &illumInfo)) return false;
            if (!slot[5]) {
                SGraphicLogLine() << "SelfIllumMask Error! ";
                return false;
            }
            if (!UnitFree(render, "No Stage Left For SelfIllumMask MulityPass! ")) return false;
            if (!OpacityStage(render, slot[5], false, nullptr) || !OpacityStage(render, slot[1], false, nullptr))
                return false;
            if (!BlendByCurrentWithTemp2(s)) return false;
        }
        // With an opacity slot, specular always goes through the temporary, which brings the
        // opacity back as the final alpha. The shorter routes below are closed to it.
        if (slot[2] && !SpecularThroughTemp(render, slot[2], slot[3])) return false;
    } else {
        // Unlike the opacity path, this one leaves the light map out when no unit is free instead
        // of attempting it.
        if (lightMap && UnitsLeft(render) > 0 && !SGLES2AddLightMapStage(render, s)) return false;
        if (selfIllum && slot[4]) {
            // The short route needs two units in a single pass and bitmaps in both slots. The
            // second bitmap test is also what makes the later bind of slot 4 valid.
            const bool oneStageEach = SinglePass(render) && UnitsLeft(render) >= 2 && BitmapOf(slot[5], nullptr) &&
                                      BitmapOf(slot[4], nullptr);
            if (!oneStageEach) {
                MarkLastStage(s, ARG_TEMP2);
                SFilterInfo illumInfo = FreshInfo();
                if (!SGLES2CompileNode(render, slot[4], &illumInfo)) return false;
                if (slot[5] == slot[4]) {
                    BlendSourceAlpha(s);
                } else {
                    if (!slot[5]) {
                        SGraphicLogLine() << "SelfIllumMask Error! ";
                        return false;
                    }
                    if (!UnitFree(render, "No Stage Left For SelfIllumMask MulityPass! ")) return false;
                    if (!OpacityStage(render, slot[5], false, nullptr) || !BlendByCurrentWithTemp2(s)) return false;
                }
            } else {
                // The mask's alpha is loaded first, then the illumination texture is mixed over
                // the colour by that alpha. A mask alpha of 0.25 gives a quarter of illumination
                // and three quarters of the colour so far. No temporary is needed, because the
                // colour never leaves the chain.
                if (!OpacityStage(render, slot[5], false, nullptr)) return false;
                SFilterInfo illumInfo = FreshInfo();
                SBitmapMaterial* illum = BitmapOf(slot[4], &illumInfo);
                const int32_t i = BindStage(render, illum, illumInfo);
                if (i < 0) return false;
                Combine(KeyStage(s, i), {ARG_TEXTURE, ARG_CURRENT, 15, 0, ARG_CURRENT, 2});
                AddStage(s);
            }
        }
        if (slot[6]) {
            // The scale counts only when the detail chain has a coordinate filter that sets the flag.
            SFilterInfo detailInfo = FreshInfo();
            // Both coordinates get the same scale; with 8, a coordinate of 0.5 becomes 4.
            const float scale = slot[6]->m_fTexCoordScale;
            detailInfo.Transform = SMatrix4(scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
            if (SBitmapMaterial* detail = BitmapOf(slot[6], &detailInfo)) {
                const int32_t i = BindStage(render, detail, detailInfo);
                if (i < 0) return false;
                // Op 4 multiplies and doubles, so a detail value of 0.5 leaves the colour
                // unchanged, darker texels darken and brighter ones brighten. The alpha is kept. A
                // slot that is not a bitmap is ignored.
                Combine(KeyStage(s, i), {ARG_TEXTURE, ARG_CURRENT, 4, 0, ARG_CURRENT, 2});
                AddStage(s);
            }
        }
    }

    if (slot[2] && !slot[1]) {
        SMaterial* specular = slot[2];
        SMaterial* mask = slot[3];
        SFilterInfo specInfo = FreshInfo();
        SBitmapMaterial* specBitmap = BitmapOf(specular, &specInfo);
        SColorArgument* maskColor = mask ? ColorSourceOf(mask) : nullptr;
        SBitmapMaterial* maskBitmap = mask ? BitmapOf(mask, nullptr) : nullptr;
        // One stage is enough when the specular has no mask, masks itself or is masked by a
        // constant colour, as no second texture is needed.
        if (SinglePass(render) && UnitsLeft(render) > 0 && specBitmap && (!mask || mask == specular || maskColor)) {
            const int32_t i = BindStage(render, specBitmap, specInfo);
            if (i < 0) return false;
            SPixelStageProperty& k = KeyStage(s, i);
            // Stored before the filter colour, which takes precedence: if both exist, the filter's
            // colour overwrites this one.
            if (maskColor) s->nTFactor = maskColor->GetColor().ToARGB();
            // A colour filter or a mask colour scales the specular by the TFactor (op 17 blends
            // with the current colour as argument 0).
            const bool scaled = specInfo.nHasColorFilter || maskColor;
            if (scaled) {
                k.nColorArg0 = ARG_CURRENT;
                s->Key.nPixelFlags |= PF_DECLARE_TFACTOR;
            }
            if (specInfo.nHasColorFilter) s->nTFactor = specInfo.nColorFilter;
            if (scaled)
                Combine(k, {ARG_TFACTOR, ARG_TEXTURE, 17, ARG_CURRENT, 0, 1});
            else
                Combine(k, {ARG_CURRENT, ARG_TEXTURE, mask ? 18 : 6, ARG_CURRENT, 0, 1});
            AddStage(s);
        } else if (SinglePass(render) && UnitsLeft(render) >= 2 && specBitmap && maskBitmap &&
                   maskBitmap != specBitmap) {
            // Turns the colour operation of the specular filter into a stage op; the default
            // operation 6 gives 3, a plain product. Unlike StageOp, code 5 gives 4 here, as does
            // any code above 8.
            static const int32_t filterOps[9] = {4, 4, 6, 7, 8, 4, 3, 4, 5};
            const int32_t filterOp = specInfo.nColorOp <= 8 ? filterOps[specInfo.nColorOp] : 4;
            SMaterial* baseMaterial = base;
            // An alpha-tested, unblended base needs its own alpha at the end. The shorter route
            // would leave the specular mask's alpha as the result and the test would then cut by
            // the mask, so the base is saved in the temporary and its alpha restored.
            if (baseMaterial && baseMaterial->m_nAlphaTest && m->m_nBlendMode == 0) {
                MarkLastStage(s, ARG_TEMP2);
                SFilterInfo nodeInfo = FreshInfo();
                if (!SGLES2CompileNode(render, specular, &nodeInfo)) return false;
                if (specInfo.nHasColorFilter) {
                    // The filter colour has to be applied before the mask stage, while the current
                    // colour is still only the specular.
                    if (!CombineStage(s, {ARG_TFACTOR, ARG_CURRENT, filterOp, ARG_CURRENT, 0, 1})) return false;
                    s->nTFactor = specInfo.nColorFilter;
                    s->Key.nPixelFlags |= PF_DECLARE_TFACTOR;
                }
                if (!OpacityStage(render, mask, false, nullptr) || !AddToTemp2(s, 19)) return false;
            } else {
                if (!OpacityStage(render, mask, false, nullptr)) return false;
                const int32_t i = BindStage(render, specBitmap, specInfo);
                if (i < 0) return false;
                SPixelStageProperty& k = KeyStage(s, i);
                if (specInfo.nHasColorFilter) {
                    // Stage i is not counted yet, so i - 1 is the mask stage that OpacityStage has
                    // just added. It holds the surface colour together with the mask alpha, and
                    // both are needed again after stage i has overwritten the current colour.
                    KeyStage(s, i - 1).nResultTarget |= ARG_TEMP;
                    Combine(k, {ARG_TFACTOR, ARG_TEXTURE, filterOp, ARG_CURRENT, 0, 1});
                    s->nTFactor = specInfo.nColorFilter;
                    s->Key.nPixelFlags |= PF_DECLARE_TFACTOR;
                    AddStage(s);
                    if (!CombineStage(s, {ARG_TEMP, ARG_CURRENT, 18, ARG_TEMP, 0, 1})) return false;
                } else {
                    Combine(k, {ARG_CURRENT, ARG_TEXTURE, 18, ARG_CURRENT, 0, 1});
                    AddStage(s);
                }
            }
        } else if (!SpecularThroughTemp(render, specular, mask)) {
            return false;
        }
    }

    // Compiling the slots has written the states of their bitmaps into the same fields. Setting
    // the surface's own values here, after the last slot, keeps a slot's texture from deciding
    // blending, culling or the alpha test.
    SGLES2ApplyBlendMode(s, m->m_nBlendMode);
    s->nTwoSided = m->m_nTwoSided ? 1 : 0;
    s->nDepthWrite = m->m_nDepthWrite ? 1 : 0;
    SetAlphaTest(s, m->m_nAlphaTest != 0);
    s->nAlphaRef = static_cast<uint8_t>(m->m_nAlphaRef);
    s->nDepthFunc = DepthFunc(m->m_nDepthFunc);
    // The filter colour tints the whole result only if no slot has used the TFactor. Operation 7
    // is the doubled product and is expressed by the scale of 2.
    if (info->nHasColorFilter && s->nTFactor == 0) {
        s->Key.nPixelFlags |= PF_TFACTOR;
        s->nTFactor = info->nColorFilter;
        if (info->nColorOp == 7) s->afScale[1] = 2.0f;
    }
    ApplyAlphaBlendSwitch(s, m);
    s->nReserved0 = m->m_anRuntime[0] == 0 ? 1 : 0;
    return true;
}

// ---- Terrain -------------------------------------------------------------------------------------

bool CompileTerrain(SOpenGLES2RenderInterface* render, STerrainMaterial* m)
{
    // Each layer uses two stages, diffuse then blend map, so layer l sits in stages 2l and 2l + 1
    // and the light map follows. Three layers fill stages 0 to 5 with the light map in 6. The
    // pixel type depends on the layer count, so both must change together.
    SOpenGLES2MaterialState* s = State(render);
    const std::vector<STerrainLayer>& layers = m->m_Layers;
    if (layers.empty() || !layers[0].pDiffuse || !layers[0].pBlend) return false;
    // An opaque pass replaces what is on the screen, while any other pass adds its layers to it.
    if (m->m_nOpaque) {
        s->nBlendEnable = 0;
        s->nBlendSrc = GL_ONE;
        s->nBlendDst = GL_ZERO;
        s->nOwnFogColor = 0;
    } else {
        BlendAdditive(s);
    }
    s->nTwoSided = 0;
    s->nDepthWrite = 1;
    // One and three layers have their own pixel types. Any other count compiles the first two
    // layers; the empty list was refused above, so at least two exist then.
    size_t used = 2;
    if (layers.size() == 3) {
        s->Key.nPixelType = 3;
        used = 3;
    } else if (layers.size() == 1) {
        s->Key.nPixelType = 1;
        used = 1;
        if (m->m_nDetail) s->Key.nPixelFlags |= PF_NO_ALPHA_MASK;
    } else {
        s->Key.nPixelType = 2;
    }
    if (render->CurrentState().nLighting) s->Key.nPixelFlags |= PF_DIRECTIONAL_LIGHT;
    for (size_t l = 0; l < used; ++l) {
        const STerrainLayer& layer = layers[l];
        if (!layer.pDiffuse || !layer.pBlend || !layer.pDiffuse->IsKindOf(SBitmapMaterial::StaticClass()) ||
            !layer.pBlend->IsKindOf(SBitmapMaterial::StaticClass()))
            return false;
        SFilterInfo info = FreshInfo();
        info.nHasTransform = 1;
        // The tiling scales the coordinates: with a tile value of 4, coordinate 0.5 becomes 2. A
        // rotation is multiplied on the right and so acts on the already scaled coordinates.
        info.Transform = SMatrix4(layer.fTileU, 0, 0, 0, 0, layer.fTileV, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
        if (layer.fRotation != 0.0f) {
            float sine = 0.0f, cosine = 0.0f;
            SFastSinCos(&sine, &cosine, layer.fRotation * DEGREES_TO_RADIANS);
            info.Transform = info.Transform * SMatrix4(cosine, sine, 0, 0, -sine, cosine, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
        }
        if (BindStage(render, layer.pDiffuse, info) < 0) return false;
        AddStage(s);
        const int32_t b = NextStage(s);
        // The blend map gets no transform and keeps the untiled coordinates, because it spans the
        // terrain piece rather than repeating with the diffuse texture.
        if (b < 0 || !SGLES2BindTexture(render, &s->Stages[b], &KeyStage(s, b), layer.pBlend)) return false;
        AddStage(s);
    }
    if (SBitmapMaterial* lightMap = static_cast<SBitmapMaterial*>(render->CurrentState().pLightMap)) {
        // Bound directly instead of through SGLES2AddLightMapStage, so no coordinate set and no
        // light map mark are written to the stage.
        const int32_t i = NextStage(s);
        if (i < 0 || !SGLES2BindTexture(render, &s->Stages[i], &KeyStage(s, i), lightMap)) return false;
        AddStage(s);
        s->Key.nPixelFlags |= PF_LIGHT_MAP;
    }
    return true;
}

// ---- Particles -----------------------------------------------------------------------------------

bool CompileNoiseParticle(SOpenGLES2RenderInterface* render, SNoiseParticelMaterial* m)
{
    // The three noise textures occupy consecutive stages in their own order. All of them are
    // checked before the first is bound, and a mode above 1 is refused because only two programs
    // are chosen from.
    SOpenGLES2MaterialState* s = State(render);
    if (m->m_nNoiseMode > 1) return false;
    for (int t = 0; t < 3; ++t)
        if (!m->GetNoiseTexture(t)) return false;
    for (int t = 0; t < 3; ++t) {
        const int32_t i = NextStage(s);
        if (i < 0 || !SGLES2BindTexture(render, &s->Stages[i], &KeyStage(s, i), m->GetNoiseTexture(t))) return false;
        AddStage(s);
    }
    // The operation is stored in the colour op of the last noise stage. Codes other than 2, 5, 7
    // and 8 fall back to 3, the product.
    if (m->m_nCombine) {
        s->Key.nVertexFlags |= VF_NOISE_DIFFUSE;
        int32_t op = 3;
        switch (m->m_nColorOperation) {
        case 2: op = 6; break;
        case 5: op = 9; break;
        case 7: op = 4; break;
        case 8: op = 5; break;
        default: break;
        }
        KeyStage(s, s->nStageCount - 1).nColorOp = op;
    }
    // Mode 1 takes both times from the material. Mode 0 uses the adapter's running phase shifted
    // by the particle's own, so that particles do not move in step, and leaves the second time at
    // 0.
    float time[2] = {0.0f, 0.0f};
    if (m->m_nNoiseMode == 1) {
        time[0] = m->m_afCurrentTime[0];
        time[1] = m->m_afCurrentTime[1];
        s->Key.nPixelType = 14;
    } else {
        time[0] = m->m_fRandomPhase + render->GetAdapter()->GetTenSecondPhase();
        s->Key.nPixelType = 13;
        s->Key.nVertexFlags |= VF_NOISE_COORDS;
    }
    s->nTwoSided = m->m_nTwoSided ? 1 : 0;
    s->nAlphaRef = static_cast<uint8_t>(m->m_nAlphaRef);
    SetAlphaTest(s, m->m_nAlphaTest != 0);
    s->nDepthWrite = m->m_nDepthWrite ? 1 : 0;
    s->nDepthFunc = DepthFunc(m->m_nDepthFunc);
    ApplyAlphaBlendSwitch(s, m);
    // The noise array is laid out as two speeds, one single value and four heights. They are
    // handed to the render interface and not stored in the material state.
    const float* p = m->m_afNoise;
    const float speed[2] = {p[0], p[1]};
    const float height[4] = {p[3], p[4], p[5], p[6]};
    render->SetNoise(speed, p[2], height, time);
    // This follows the alpha-blend switch, so here the factors of a known blend mode replace the
    // ones the switch has set.
    SGLES2ApplyBlendMode(s, m->m_nBlendMode);
    return true;
}

// The texture-coordinate matrix of a particle's filters: filter 1, times filter 2 when present;
// both take the size of the texture they transform first.
bool ParticleFilterInfo(SParticleMaterial* m, SBitmapMaterial* sizedTo, SFilterInfo* info)
{
    // The first filter is required: without it the second is ignored and the info stays unchanged.
    STexCoordFilter* f1 = m->GetFilter(0);
    STexCoordFilter* f2 = m->GetFilter(1);
    if (!f1) return false;
    const float w = static_cast<float>(sizedTo->GetWidth()), h = static_cast<float>(sizedTo->GetHeight());
    f1->SetFallbackSize(w, h);
    if (f2) f2->SetFallbackSize(w, h);
    info->nHasTransform = 1;
    info->Transform = *f1->GetMatrix();
    // The first filter stands on the left of the product, so the coordinates pass through it
    // before the second.
    if (f2) info->Transform = info->Transform * *f2->GetMatrix();
    return true;
}

// The bump stage of a particle material's bump texture; animated bumps turn at 9 x angleTime.
bool ParticleBumpStage(SOpenGLES2RenderInterface* render, SParticleMaterial* m, SBitmapMaterial* bump, float angleTime)
{
    // Adds the bump stage ahead of the texture it perturbs. The angle is 9 x angleTime, so a
    // caller that passes total time 2 gets 18 radians, and one that passes its square gets 36.
    SOpenGLES2MaterialState* s = State(render);
    if (!UnitFree(render, "No Stage Left For SBumpOperator! ")) return false;
    SFilterInfo info = FreshInfo();
    // The result is deliberately not needed: without a filter the info has no transform and the
    // bump map uses plain coordinates. The material's filter switch is not consulted here, only
    // for the colour texture.
    ParticleFilterInfo(m, bump, &info);
    const int32_t i = BindStage(render, bump, info);
    if (i < 0) return false;
    const SBumpOperator& b = m->m_Bump;
    MakeBumpStage(s, i, b.m_nLuminance != 0);
    s->fBumpOffset = b.m_fBumpValue1;
    s->fBumpScale = b.m_fBumpValue2;
    if (b.m_nAnimated)
        RotationBumpMatrix(s, b.m_fAmount, angleTime * 9.0f);
    else
        StaticBumpMatrix(s, b);
    AddStage(s);
    return true;
}

bool CompileParticle(SOpenGLES2RenderInterface* render, SParticleMaterial* m)
{
    // Puts the optional bump stage first, then the texture combined with vertex or constant
    // colour, then the darkening and lighting stages. A particle whose texture is a surface
    // material is compiled as that surface, and the particle's own blend and depth settings are
    // not applied.
    SOpenGLES2MaterialState* s = State(render);
    s->Key.nPixelType = 4;
    if (SFinalMaterial* final = SGetMaterial<SFinalMaterial>(m->GetTexture(), nullptr)) {
        SFilterInfo info = FreshInfo();
        return CompileFinal(render, final, &info);
    }
    // Can be set this early because the texture is bound through BindStage, which writes no render
    // states as a bitmap node would.
    SGLES2ApplyBlendMode(s, m->m_nBlendMode);
    if (SBitmapMaterial* bump = m->GetBumpTexture()) {
        if (!ParticleBumpStage(render, m, bump, render->GetAdapter()->GetTotalTime())) return false;
    }
    const SOpenGLES2SavedState& rs = render->CurrentState();
    SFilterInfo gathered = FreshInfo();
    if (SBitmapMaterial* texture = BitmapOf(m->GetTexture(), &gathered)) {
        SFilterInfo own = FreshInfo();
        // The particle's own filters replace the transform gathered from the texture's chain; the
        // two are not combined. Without a first filter the gathered one is used even if the switch
        // is on.
        const bool filtered = m->m_nFilterSwitch && ParticleFilterInfo(m, texture, &own);
        const int32_t i = BindStage(render, texture, filtered ? own : gathered);
        if (i < 0) return false;
        SPixelStageProperty& k = KeyStage(s, i);
        k.nAlphaArg1 = ARG_TEXTURE;
        // With alpha replicate the texture's alpha feeds all colour channels, so an alpha-only
        // image can serve as a brightness map.
        k.nColorArg1 = m->m_nAlphaAsColor ? (ARG_TEXTURE | ARG_ALPHA_REPLICATE) : ARG_TEXTURE;
        if (!m->m_nSecondCoord) {
            // Chooses the second argument: mode 0 takes the vertex colour, mode 1 the constant
            // colour, and mode 2 the constant colour with the vertex alpha.
            switch (m->m_nColorMode) {
            case 0:
                s->Key.nPixelFlags |= PF_COMBINER_NO_DIFFUSE;
                k.nColorArg2 = ARG_DIFFUSE;
                k.nAlphaArg2 = ARG_DIFFUSE;
                break;
            case 1:
                s->Key.nPixelFlags |= PF_DECLARE_TFACTOR;
                k.nColorArg2 = ARG_TFACTOR;
                k.nAlphaArg2 = ARG_TFACTOR;
                s->nTFactor = m->m_ConstColor.ToARGB();
                break;
            case 2:
                s->Key.nPixelFlags |= PF_DECLARE_TFACTOR | PF_COMBINER_NO_DIFFUSE;
                k.nColorArg2 = ARG_TFACTOR;
                k.nAlphaArg2 = ARG_DIFFUSE;
                s->nTFactor = m->m_ConstColor.ToARGB();
                break;
            default: break;
            }
            // Without the blend switch, texture and colour are combined by the material's
            // operation and their alphas multiplied. With it both use op 11, the one CompileBlend
            // picks for a vertex colour mask.
            if (!m->m_nBlendSwitch) {
                k.nAlphaOp = 3;
                k.nColorOp = StageOp(m->m_nColorOperation, 3);
            } else {
                k.nColorOp = 11;
                k.nAlphaOp = 11;
            }
            AddStage(s);
            if (m->m_nDarken) {
                // With a TFactor of 0, op 15 reduces to current colour x current alpha, so 0.8 at
                // alpha 0.25 becomes 0.2. The alpha itself is kept.
                if (!CombineStage(s, {ARG_CURRENT, ARG_TFACTOR, 15, ARG_CURRENT, 0, 1})) return false;
                s->nTFactor = 0;
                s->Key.nPixelFlags |= PF_DECLARE_TFACTOR;
            }
            // In colour mode 0 the vertex colour is already multiplied in, so only the other modes
            // need this stage. The second lighting flag selects the doubled product.
            if (rs.nLighting && m->m_nColorMode != 0 &&
                !CombineStage(s, {ARG_CURRENT, ARG_DIFFUSE, rs.nLighting2 ? 4 : 3, ARG_CURRENT, ARG_DIFFUSE, 3}))
                return false;
        } else {
            // The texture is bound again for the stage, which reads raw coordinate set 1.
            if (!SGLES2BindTexture(render, &s->Stages[i], &k, texture)) return false;
            // Undoes the transform that BindStage may have set, so that the raw second coordinates
            // reach the texture.
            k.nHasTexMatrix = 0;
            k.nTexCoordSource = 1;
            Combine(k, {0, ARG_CURRENT, 11, 0, ARG_CURRENT, 11});
            AddStage(s);
            const SCombine vertexColor = {ARG_DIFFUSE, ARG_CURRENT, StageOp(m->m_nColorOperation, 7),
                                          ARG_CURRENT, ARG_CURRENT, 3};
            if (!CombineStage(s, vertexColor)) return false;
        }
    }
    // Neither a bump nor a colour texture was added, so there is nothing to draw.
    if (s->nStageCount == 0) return false;
    s->nTwoSided = m->m_nTwoSided ? 1 : 0;
    s->nAlphaRef = static_cast<uint8_t>(m->m_nAlphaRef);
    s->nDepthWrite = m->m_nDepthWrite ? 1 : 0;
    s->nDepthFunc = DepthFunc(m->m_nDepthFunc);
    // Particles never use the alpha test on this route; the reference value is stored all the
    // same.
    SetAlphaTest(s, false);
    ApplyAlphaBlendSwitch(s, m);
    return true;
}

// ---- Edge, depth pass, fade ----------------------------------------------------------------------

bool CompileEdge(SOpenGLES2RenderInterface* render, SEdgeMaterial* m)
{
    // The edge flags, colour and eye direction can be set before the inner material is compiled,
    // because the inner routines only add to the key's flags, apart from the alpha-test bit.
    SOpenGLES2MaterialState* s = State(render);
    s->Key.nPixelFlags |= PF_EDGE_ADD;
    s->nEdgeColor = m->m_EdgeColor.ToARGB();
    for (int c = 0; c < 3; ++c) s->afEyeDir[c] = m->m_afEye[c];
    if (!m->m_pInner) return false;
    if (m->m_nAdditive) s->Key.nPixelFlags |= PF_EDGE_REPLACE;
    if (!CompileInner(render, m->m_pInner)) return false;
    // Blending has to wait until the inner material has written its own. With neither switch set,
    // the inner blend stays.
    if (m->m_nAdditive) {
        BlendAdditive(s);
        s->nDepthWrite = 0;
    } else if (m->m_nBlend) {
        BlendSourceAlpha(s);
    }
    return true;
}

bool CompileZPass(SOpenGLES2RenderInterface* render, SZPassMaterial* m)
{
    // The inner material is optional; without one the pass has no stages of its own.
    SOpenGLES2MaterialState* s = State(render);
    if (SMaterial* inner = m->m_pInner) {
        if (!CompileInner(render, inner)) return false;
        // Takes over the inner alpha test, reference and two-sidedness, so that cut-out areas
        // leave no depth where the visible draw would leave holes.
        SetAlphaTest(s, inner->m_nAlphaTest != 0);
        s->nAlphaRef = static_cast<uint8_t>(inner->m_nAlphaRef);
        s->nTwoSided = inner->m_nTwoSided ? 1 : 0;
    }
    // Set after the inner material, because the surface routine stores its own pixel type in the
    // same field.
    s->Key.nPixelType = 5;
    s->nDepthWrite = 1;
    BlendAdditive(s);
    return true;
}

// Compiles the inner material and replaces its alpha by that of the fade colour. If a filter
// colour already tints the result, only the alpha byte of the TFactor changes; otherwise one stage
// is added that takes its alpha from the TFactor.
bool CompileFade(SOpenGLES2RenderInterface* render, SFadeMaterial* m)
{
    SOpenGLES2MaterialState* s = State(render);
    if (!CompileInner(render, m->m_pInner)) return false;
    const uint32_t alpha = m->m_FadeColor.a;
    if (s->Key.nPixelFlags & PF_TFACTOR) {
        // The top byte is the alpha: a TFactor of 0x80FF0000 with fade alpha 0x40 becomes
        // 0x40FF0000, so the tint itself is kept.
        s->nTFactor = (s->nTFactor & 0x00FFFFFFu) | (alpha << 24);
    } else {
        if (!CombineStage(s, {ARG_CURRENT, 0, 1, ARG_TFACTOR, 0, 1})) return false;
        s->Key.nPixelType = 4;
        s->nTFactor = (s->nTFactor & 0x00FFFFFFu) | (alpha << 24);
        s->Key.nPixelFlags |= PF_DECLARE_TFACTOR;
    }
    if (s->nAlphaTest) {
        // The reference shrinks with the fade, as pixels would otherwise drop below it and vanish
        // at once. Reference 128 with alpha 127 gives 63 + 1 = 64. The added 1 keeps it above
        // zero, and at 255 with full alpha it is held at 255.
        const uint32_t ref = uint32_t(s->nAlphaRef) * alpha / 255u + 1u;
        s->nAlphaRef = static_cast<uint8_t>(ref > 255u ? 255u : ref);
    }
    BlendSourceAlpha(s);
    // CompileInner refuses a null inner material, so the pointer is valid at this point.
    if (m->m_pInner->m_nAlphaBlend) s->Key.nPixelFlags |= PF_ALPHA_FROM_COLOR;
    return true;
}

// ---- Water ---------------------------------------------------------------------------------------

// A water material's texture operation as a stage's colour op.
int32_t WaterColorOp(int32_t operation)
{
    // Code 11 selects op 13, the one CompileBlend uses with a constant colour's alpha. Unlike
    // StageOp, codes 3 to 6 all give the plain product.
    switch (operation) {
    case 2: return 6;
    case 7: return 4;
    case 8: return 5;
    case 11: return 13;
    default: return 3;
    }
}

// The TFactor combine of a water stage: colour op from the material's TFactor operation.
void WaterTFactor(SOpenGLES2MaterialState* s, SPixelStageProperty& k, SFluidMaterial* m)
{
    // Replaces only the second colour argument and the op, so the stage's first argument must be
    // set before. It has to follow the stage's own combine, which would otherwise overwrite the
    // op.
    k.nColorArg2 = ARG_TFACTOR;
    s->nTFactor = m->m_Color.ToARGB();
    s->Key.nPixelFlags |= PF_DECLARE_TFACTOR;
    k.nColorOp = WaterColorOp(m->m_nColorOperation);
}

// The water's mask: the colour so far, its alpha times the mask's, on the second coordinates.
bool WaterMaskStage(SOpenGLES2RenderInterface* render, SOpenGLES2MaterialState* s, SBitmapMaterial* mask,
                    SFluidMaterial* tfactor)
{
    // The stage reads the raw second coordinate set, so transforms on the mask's filters have no
    // effect. A null tfactor leaves the colour untouched.
    const int32_t i = NextStage(s);
    if (i < 0 || !SGLES2BindTexture(render, &s->Stages[i], &KeyStage(s, i), mask)) return false;
    SPixelStageProperty& k = KeyStage(s, i);
    Combine(k, {ARG_CURRENT, 0, 1, ARG_CURRENT, ARG_TEXTURE, 3});
    k.nTexCoordSource = 1;
    if (tfactor) WaterTFactor(s, k, tfactor);
    AddStage(s);
    return true;
}

bool CompileFluid(SOpenGLES2RenderInterface* render, SFluidMaterial* m)
{
    // Without reflection, water is its inner material with an optional mask. With it, the chain is
    // wave bump, projected reflection, inner texture and mask, each of them optional. Both
    // variants end in the same pixel type and depth states.
    SOpenGLES2MaterialState* s = State(render);
    const SOpenGLES2SavedState& rs = render->CurrentState();
    if (!m->m_nReflection) {
        if (!CompileInner(render, m->m_pInner)) return false;
        // Checked after the inner material, whose textures count against the units. It applies
        // even when there is no mask to add.
        if (!SinglePass(render) || UnitsLeft(render) <= 0) return false;
        SFilterInfo maskInfo = FreshInfo();
        if (SBitmapMaterial* mask = BitmapOf(m->m_pMask, &maskInfo)) {
            if (!WaterMaskStage(render, s, mask, m->m_nTFactor ? m : nullptr)) return false;
            BlendSourceAlpha(s);
        }
    } else {
        SFilterInfo waveInfo = FreshInfo();
        // The wave map must come before the reflection, since it perturbs only the stages behind
        // it.
        if (SBitmapMaterial* wave = BitmapOf(BaseOf(m->m_pWave), &waveInfo)) {
            const int32_t i = BindStage(render, wave, waveInfo);
            if (i < 0) return false;
            MakeBumpStage(s, i, false);
            s->fBumpOffset = m->m_fBumpOffset;
            s->fBumpScale = m->m_fBumpScale;
            if (m->m_nAnimated)
                RotationBumpMatrix(s, m->m_fWaveAmount, m->m_fWaveTime * m->m_fWaveSpeed);
            else
                s->BumpMatrix = SMatrix4();
            AddStage(s);
        }
        if (m->m_pReflection) {
            // By its C++ type: the registry gives the water's own reflection source (an
            // SFluidEnvironmentMaterial) SMaterial as parent, so a kind test would refuse it.
            SBitmapMaterial* reflection = dynamic_cast<SBitmapMaterial*>(m->m_pReflection);
            if (!reflection) return false;
            // The reflection matrix expects world positions, so the object's world matrix is
            // applied first. Its own address modes are respected, as clamping is not forced.
            const int32_t i = BindProjectedStage(render, reflection, rs.World * m->m_ReflectionMatrix, false);
            if (i < 0) return false;
            SPixelStageProperty& k = KeyStage(s, i);
            SelectTexture(k);
            if (m->m_nTFactor) WaterTFactor(s, k, m);
            AddStage(s);
        }
        if (m->m_pInner) {
            // The reflection is saved in the first temporary and the inner stage names it
            // explicitly as its first argument, for colour and for alpha.
            MarkLastStage(s, ARG_TEMP);
            SFilterInfo innerInfo = FreshInfo();
            SBitmapMaterial* inner = BitmapOf(BaseOf(m->m_pInner), &innerInfo);
            if (!inner) return false;
            const int32_t i = BindStage(render, inner, innerInfo);
            if (i < 0) return false;
            SPixelStageProperty& k = KeyStage(s, i);
            k.nTexCoordSource = 0;
            // Operation 11 is the TFactor's alone; the inner texture modulates instead.
            const int32_t op = WaterColorOp(m->m_nTextureOperation == 11 ? 0 : m->m_nTextureOperation);
            Combine(k, {ARG_TEMP, ARG_TEXTURE, op, ARG_TEMP, ARG_TEXTURE, 3});
            AddStage(s);
        }
        SFilterInfo maskInfo = FreshInfo();
        if (SBitmapMaterial* mask = BitmapOf(m->m_pMask, &maskInfo)) {
            if (!WaterMaskStage(render, s, mask, nullptr)) return false;
        }
        s->nTwoSided = 0;
        BlendSourceAlpha(s);
        s->nOwnFogColor = 0;
        s->nDepthWrite = 0;
        SetAlphaTest(s, false);
        s->nAlphaRef = 0;
    }
    s->Key.nPixelType = 4;
    ApplyAlphaBlendSwitch(s, m);
    s->nAlphaTest = 1;
    // Water is tested against the depth already drawn but writes none, so it does not hide what is
    // drawn after it.
    s->nDepthWrite = 0;
    s->nDepthFunc = GL_LEQUAL;
    return true;
}

// ---- Shadow --------------------------------------------------------------------------------------

bool CompileShadow(SOpenGLES2RenderInterface* render, SShadowMaterial* m)
{
    // Shared for the process: the surface that stamps the shadow colour and that colour.
    static SFinalMaterial* s_pSurface = new SFinalMaterial;
    // Both objects live as long as the process and are refilled on each call. This depends on
    // compiling on the render thread only.
    static SConstColor* s_pColor = new SConstColor;
    SOpenGLES2MaterialState* s = State(render);
    s->Key.nPixelFlags |= 0x800;
    s_pColor->m_Color = m->m_ShadowColor;
    SMaterial* caster = m->m_pCaster;
    SFilterInfo casterInfo = FreshInfo();
    SBitmapMaterial* casterBitmap = caster ? BitmapOf(caster, &casterInfo) : nullptr;
    // A surface caster is drawn as the shared surface with the shadow colour as its base. Its
    // opacity slot is borrowed so that the shadow keeps the outline, and an alpha-tested base
    // stands in when there is no opacity slot.
    if (caster && caster->IsKindOf(SFinalMaterial::StaticClass())) {
        SFinalMaterial* final = static_cast<SFinalMaterial*>(caster);
        SMaterial* opacity = final->GetSlot(1);
        SMaterial* casterBase = final->GetSlot(0);
        // Reset on each call, because the shared surface would otherwise keep the alpha test of
        // the previous caster.
        s_pSurface->m_nAlphaTest = 0;
        if (!opacity && casterBase && casterBase->m_nAlphaTest) {
            opacity = casterBase;
            s_pSurface->m_nAlphaTest = 1;
            s_pSurface->m_nAlphaRef = casterBase->m_nAlphaRef;
        }
        s_pSurface->SetSlot(0, s_pColor);
        s_pSurface->SetSlot(1, opacity);
        SFilterInfo info = FreshInfo();
        const bool ok = CompileFinal(render, s_pSurface, &info);
        // The slots are emptied before the result is looked at, so neither success nor failure
        // leaves the shared surface holding a caster's material.
        s_pSurface->SetSlot(0, nullptr);
        s_pSurface->SetSlot(1, nullptr);
        if (!ok) return false;
    } else if (casterBitmap && (casterBitmap->m_nAlphaTest || casterBitmap->m_nBlendMode == 2)) {
        const int32_t i = BindStage(render, casterBitmap, casterInfo);
        if (i < 0) return false;
        Combine(KeyStage(s, i), {ARG_TFACTOR, 0, 1, ARG_TEXTURE, 0, 1});
        s->nTFactor = m->m_ShadowColor.ToARGB();
        s->Key.nPixelFlags |= PF_DECLARE_TFACTOR;
        s->nBlendEnable = casterBitmap->m_nTranslucent ? 1 : 0;
        s->nDepthWrite = casterBitmap->m_nDepthWrite ? 1 : 0;
        SetAlphaTest(s, casterBitmap->m_nAlphaTest != 0);
        s->nAlphaRef = static_cast<uint8_t>(casterBitmap->m_nAlphaRef);
        AddStage(s);
    } else {
        SFilterInfo info = FreshInfo();
        if (!SGLES2CompileNode(render, s_pColor, &info)) return false;
    }
    // Common to all three routes and set after them, because each route writes its own culling,
    // depth and blend values first.
    s->nTwoSided = 1;
    s->nDepthFunc = GL_ALWAYS;
    BlendAdditive(s);
    s->Key.nPixelType = 4;
    s->Key.nPixelFlags |= 0x800;
    return true;
}

// ---- Projector -----------------------------------------------------------------------------------

bool CompileProject(SOpenGLES2RenderInterface* render, SProjectMaterial* m)
{
    // A shadow projector binds one bitmap directly and has its own pixel type. A normal projector
    // passes its matrix on as automatic coordinates and accepts a bitmap or a surface material, of
    // which only the base bitmap is used.
    SOpenGLES2MaterialState* s = State(render);
    const SOpenGLES2SavedState& rs = render->CurrentState();
    SMaterial* input = m->m_pTexture;
    if (m->m_nShadowProjector) {
        if (!input || !input->IsKindOf(SBitmapMaterial::StaticClass())) return false;
        const int32_t i = BindProjectedStage(render, static_cast<SBitmapMaterial*>(input), rs.World * m->m_Projection, true);
        if (i < 0) return false;
        // The program of this pixel type samples Texture0 itself.
        KeyStage(s, i).nHasTexture = 0;
        KeyStage(s, i).nAlphaOp = 3;
        AddStage(s);
        BlendSourceAlpha(s);
        s->nOwnFogColor = 0;
        SetAlphaTest(s, false);
        s->nDepthWrite = 0;
        s->nDepthFunc = GL_LEQUAL;
        s->Key.nPixelType = 6;
        return true;
    }
    // Mode 0 becomes automatic coordinate code 5 with the projective divide on, and the matrix is
    // World x Transform, the same setup that BindProjectedStage writes directly.
    SFilterInfo info = FreshInfo();
    info.nHasTransform = 1;
    info.Transform = m->m_Projection;
    info.nColorOp = 6;
    info.nAutoCoord = 1;
    info.nAutoCoordMode = 0;
    info.nCoordValues[0] = 1;
    if (m->m_nRotation) {
        // Turned about the image centre.
        float sine = 0.0f, cosine = 0.0f;
        SFastSinCos(&sine, &cosine, m->m_fRotationAngle * DEGREES_TO_RADIANS);
        // The offsets stand in the third row because the coordinates are still undivided. The
        // centre (0.5, 0.5, 1) moves to (0, 0, 1), is not changed by the rotation and returns to
        // (0.5, 0.5, 1).
        const SMatrix4 a(1, 0, 0, 0, 0, 1, 0, 0, -0.5f, -0.5f, 1, 0, 0, 0, 0, 1);
        const SMatrix4 r(cosine, sine, 0, 0, -sine, cosine, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
        const SMatrix4 b(1, 0, 0, 0, 0, 1, 0, 0, 0.5f, 0.5f, 1, 0, 0, 0, 0, 1);
        info.Transform = m->m_Projection * a * r * b;
    }
    auto packColor = [&]() {
        uint32_t c[4];
        for (int i = 0; i < 4; ++i) {
            // Values are clamped to 0 to 255 and truncated, so 0.5 becomes 127. The order changes
            // from red, green, blue, alpha to ARGB: (1, 0.5, 0, 1) gives 0xFFFF7F00.
            const float v = m->m_afColor[i] * 255.0f;
            c[i] = v <= 0.0f ? 0u : v >= 255.0f ? 255u : static_cast<uint32_t>(v);
        }
        return (c[3] << 24) | (c[0] << 16) | (c[1] << 8) | c[2];
    };
    // Colour and alpha of the source combined with the material's colour by its operations.
    auto tinted = [&](int32_t source) {
        return SCombine{source, ARG_TFACTOR, StageOp(m->m_nColorOperation, 3),
                        source, ARG_TFACTOR, StageOp(m->m_nAlphaOperation, 3)};
    };
    if (input && input->IsKindOf(SBitmapMaterial::StaticClass())) {
        const int32_t i = NextStage(s);
        if (i < 0) return false;
        SBitmapMaterial* bitmap = static_cast<SBitmapMaterial*>(input);
        if (!SGLES2BindTexture(render, &s->Stages[i], &KeyStage(s, i), bitmap)) return false;
        // Has to follow the bind, which stores the texture's own address modes. Clamping keeps the
        // image from repeating across the whole receiver.
        for (GLenum& wrap : s->Stages[i].nWrap) wrap = GL_CLAMP_TO_EDGE;
        if (!SGLES2SetTexCoords(render, &s->Stages[i], s, &KeyStage(s, i), &info)) return false;
        if (!m->m_nTFactor) {
            SelectTexture(KeyStage(s, i));
        } else {
            Combine(KeyStage(s, i), tinted(ARG_TEXTURE));
            s->Key.nPixelFlags |= PF_DECLARE_TFACTOR;
            s->nTFactor = packColor();
        }
        AddStage(s);
    } else if (input && input->IsKindOf(SFinalMaterial::StaticClass())) {
        SBitmapMaterial* base = BitmapOf(static_cast<SFinalMaterial*>(input)->GetSlot(0), &info);
        if (!base || !SGLES2CompileBitmapMaterial(render, base, &info)) return false;
        // Further passes would each apply the projection and its blending again, so only a single
        // pass is accepted.
        if (!SinglePass(render)) {
            SGraphicLogLine() << " Projector Material not allowed multi passes";
            return false;
        }
        if (m->m_nTFactor) {
            if (s->nTextureUnitsUsed >= DeviceUnits(render)) {
                SGraphicLogLine() << "No Stage Left For STexture! SetProjectTexture Failed";
                return false;
            }
            if (!CombineStage(s, tinted(ARG_CURRENT))) return false;
            s->Key.nPixelFlags |= PF_DECLARE_TFACTOR;
            s->nTFactor = packColor();
        }
    } else {
        SGraphicLogLine() << "Project Material allowed just a Texture or a FinalMaterial";
        return false;
    }
    // Replaces the blend that the base bitmap may have set. At this point the input is known to be
    // non-null, since the last branch above returns.
    SGLES2ApplyBlendMode(s, m->m_nBlendMode2);
    s->nTwoSided = m->m_nTwoSided ? 1 : 0;
    s->nDepthWrite = 0;
    // The projection is drawn over surfaces already in the depth buffer, so equal depth must pass
    // and nothing needs to be written.
    s->nDepthFunc = GL_LEQUAL;
    s->nAlphaRef = static_cast<uint8_t>(input->m_nAlphaRef);
    SetAlphaTest(s, input->m_nAlphaTest != 0);
    s->Key.nPixelType = 4;
    return true;
}

// ---- Post-effect passes --------------------------------------------------------------------------

bool CompileMotionBlur(SOpenGLES2RenderInterface* render, SMotionBlurMaterial* m)
{
    // Draws the source with pixel type 7, which receives the speed and the number of taps through
    // the state. Depth states are left as they were allocated.
    SOpenGLES2MaterialState* s = State(render);
    if (!BindSourceStage(render, m->m_pSource)) return false;
    s->Key.nPixelType = 7;
    s->afTexCoordSpeed[0] = m->m_fSpeedU;
    s->afTexCoordSpeed[1] = m->m_fSpeedV;
    s->nBlurTaps = static_cast<int32_t>(m->m_nTaps);
    return true;
}

bool CompileDistort(SOpenGLES2RenderInterface* render, SDistortMaterial* m)
{
    // The particle's bump map perturbs the screen image, which is projected so that each point
    // reads the screen at its own position. The bump stage therefore comes first.
    SOpenGLES2MaterialState* s = State(render);
    const SOpenGLES2SavedState& rs = render->CurrentState();
    if (!m->m_pParticle || !m->m_pScreen) return false;
    s->Key.nPixelType = 4;
    SParticleMaterial* particle = m->m_pParticle;
    if (SBitmapMaterial* bump = particle->GetBumpTexture()) {
        // The distortion turns with the square of the time.
        const float total = render->GetAdapter()->GetTotalTime();
        if (!ParticleBumpStage(render, particle, bump, total * total)) return false;
    }
    SFilterInfo info = FreshInfo();
    SBitmapMaterial* screen = BitmapOf(m->m_pScreen, &info);
    if (!screen) return false;
    const SMatrix4& p = rs.Projection;
    // Builds a projection that ends in texture space, with the view depth as the third component
    // to divide by. With p(2, 3) = 1, a screen position of -1 becomes -0.5 + 0.5 = 0 and a
    // position of 1 becomes 0.5 + 0.5 = 1.
    SMatrix4 st = p;
    st(0, 0) = 0.5f * p(0, 0);
    st(1, 1) = 0.5f * p(1, 1);
    st(2, 0) = st(2, 1) = 0.5f * p(2, 3);
    st(2, 2) = 1.0f;
    st(2, 3) = 0.0f;
    st(3, 2) = st(3, 3) = 0.0f;
    const int32_t i = BindProjectedStage(render, screen, rs.World * rs.View * st, true);
    if (i < 0) return false;
    SelectTexture(KeyStage(s, i));
    AddStage(s);
    return true;
}

// Points drawn with their particle material, its texture spread across each point; the point
// parameters ride on the state for the vertex shader. A noise material's coordinates come from
// vertices, so it has none across a point: refused.
bool CompilePointSprite(SOpenGLES2RenderInterface* render, SPointSpriteMaterial* m)
{
    // Reuses the whole particle routine, so a particle failure also fails the sprite.
    SMaterial* base = m->m_pParticleMaterial;
    if (!base || SGetMaterial<SNoiseParticelMaterial>(base, nullptr)) return false;
    SParticleMaterial* particle = SGetMaterial<SParticleMaterial>(base, nullptr);
    if (!particle || !CompileParticle(render, particle)) return false;
    SOpenGLES2MaterialState* s = State(render);
    if (s->Key.nPixelType != 4) return false;
    // Element 1 holds the flag and elements 2 to 7 the six point parameters; element 0 is not
    // touched here.
    s->afCompiler[1] = m->m_nPointFlag ? 1.0f : 0.0f;
    for (int i = 0; i < 6; ++i) s->afCompiler[2 + i] = m->m_afPoint[i];
    return true;
}

// A pass material's depth state: drawn over everything, nothing written.
void PassDepth(SOpenGLES2MaterialState* s)
{
    s->nDepthFunc = GL_ALWAYS;
    s->nDepthWrite = 0;
}

// Keeps the source as the only stage and passes the threshold to pixel type 8.
bool CompileBloomPre(SOpenGLES2RenderInterface* render, SBloomPreMaterial* m)
{
    SOpenGLES2MaterialState* s = State(render);
    if (!BindSourceStage(render, m->m_pSource)) return false;
    PassDepth(s);
    s->fBloomLuminance = m->m_fThreshold;
    s->Key.nPixelType = 8;
    return true;
}

// One material describes one direction, chosen between pixel types 9 and 10, so blurring both ways
// takes two passes.
bool CompileGaussBlur(SOpenGLES2RenderInterface* render, SGaussBlurMaterial* m)
{
    SOpenGLES2MaterialState* s = State(render);
    if (!BindSourceStage(render, m->m_pSource)) return false;
    s->Key.nPixelType = m->m_nDirection ? 10 : 9;
    // The full arrays are copied whatever the tap count; nBlurTaps tells how many entries count.
    for (int i = 0; i < SGaussBlurMaterial::MAX_TAPS; ++i) {
        s->afBlurOffsets[i] = m->m_afOffsets[i];
        s->afBlurWeights[i] = m->m_afWeights[i];
    }
    s->nBlurTaps = static_cast<int32_t>(m->m_nTaps);
    PassDepth(s);
    return true;
}

// The bloom image goes to the first stage and the base image to the second, each with its own
// intensity and saturation. Swapping the two arguments would exchange those settings.
bool CompileBloomPostRender(SOpenGLES2RenderInterface* render, SBloomPostRenderMaterial* m)
{
    SOpenGLES2MaterialState* s = State(render);
    if (!BindSourceStages(render, m->m_pBloom, m->m_pBase)) return false;
    s->Key.nPixelType = 11;
    s->fBloomIntensity = m->m_fBloomIntensity;
    s->fBaseIntensity = m->m_fBaseIntensity;
    s->fBloomSaturation = m->m_fBloomSaturation;
    s->fBaseSaturation = m->m_fBaseSaturation;
    PassDepth(s);
    return true;
}

// The sharp image goes to the first stage and the blurred one to the second. The taps and the two
// parameter rows are copied component by component into the state.
bool CompileDepthOfField(SOpenGLES2RenderInterface* render, SDepthOfFieldMaterial* m)
{
    SOpenGLES2MaterialState* s = State(render);
    if (!BindSourceStages(render, m->m_pSharp, m->m_pBlurred)) return false;
    s->Key.nPixelType = 12;
    for (int t = 0; t < SDepthOfFieldMaterial::TAPS; ++t)
        for (int c = 0; c < 4; ++c) s->afDofFilter[t][c] = m->m_afTaps[t][c];
    for (int c = 0; c < 4; ++c) {
        s->afPrePixelPercent[c] = m->m_afParams[0][c];
        s->afBasePixelPercent[c] = m->m_afParams[1][c];
    }
    // The pass replaces the picture, so blending and the alpha test are off. The depth comparison
    // is not changed here, unlike in PassDepth.
    s->nBlendEnable = 0;
    s->nDepthWrite = 0;
    SetAlphaTest(s, false);
    return true;
}

}  // namespace

// The first kind that matches decides the result; if its routine fails, no other kind is tried.
// The info is handed to every lookup, and the bitmap and surface routines read the filters
// gathered in it.
bool SGLES2CompileMaterial(SOpenGLES2RenderInterface* render, SMaterial* material, SFilterInfo* info)
{
    // The routines use the last material state without a check of their own, so its existence is
    // settled here.
    if (!render->GetLastMaterialState()) return false;
    if (SBitmapMaterial* bitmap = SGetMaterial<SBitmapMaterial>(material, info))
        return SGLES2CompileBitmapMaterial(render, bitmap, info);
    if (SFinalMaterial* m = SGetMaterial<SFinalMaterial>(material, info)) return CompileFinal(render, m, info);
    if (STerrainMaterial* m = SGetMaterial<STerrainMaterial>(material, info)) return CompileTerrain(render, m);
    if (SNoiseParticelMaterial* m = SGetMaterial<SNoiseParticelMaterial>(material, info))
        return CompileNoiseParticle(render, m);
    if (SParticleMaterial* m = SGetMaterial<SParticleMaterial>(material, info)) return CompileParticle(render, m);
    if (SEdgeMaterial* m = SGetMaterial<SEdgeMaterial>(material, info)) return CompileEdge(render, m);
    if (SZPassMaterial* m = SGetMaterial<SZPassMaterial>(material, info)) return CompileZPass(render, m);
    if (SFluidMaterial* m = SGetMaterial<SFluidMaterial>(material, info)) return CompileFluid(render, m);
    if (SShadowMaterial* m = SGetMaterial<SShadowMaterial>(material, info)) return CompileShadow(render, m);
    if (SProjectMaterial* m = SGetMaterial<SProjectMaterial>(material, info)) return CompileProject(render, m);
    if (SMotionBlurMaterial* m = SGetMaterial<SMotionBlurMaterial>(material, info)) return CompileMotionBlur(render, m);
    if (SDistortMaterial* m = SGetMaterial<SDistortMaterial>(material, info)) return CompileDistort(render, m);
    if (SBloomPreMaterial* m = SGetMaterial<SBloomPreMaterial>(material, info)) return CompileBloomPre(render, m);
    if (SGaussBlurMaterial* m = SGetMaterial<SGaussBlurMaterial>(material, info)) return CompileGaussBlur(render, m);
    if (SBloomPostRenderMaterial* m = SGetMaterial<SBloomPostRenderMaterial>(material, info))
        return CompileBloomPostRender(render, m);
    if (SFadeMaterial* m = SGetMaterial<SFadeMaterial>(material, info)) return CompileFade(render, m);
    // The normal-map material is passed whole; CompileInner unwraps it to its texture slot.
    if (SNormalMapMaterial* m = SGetMaterial<SNormalMapMaterial>(material, info)) return CompileInner(render, m);
    if (SDepthOfFieldMaterial* m = SGetMaterial<SDepthOfFieldMaterial>(material, info))
        return CompileDepthOfField(render, m);
    if (SPointSpriteMaterial* m = SGetMaterial<SPointSpriteMaterial>(material, info)) return CompilePointSprite(render, m);
    return false;
}
