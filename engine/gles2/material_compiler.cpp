// The material compiler: stages, texture binding, texture coordinates, blend modes and the
// shader key.
#include "engine/gles2/material_compiler.h"

#include <cmath>

#include "engine/core/graphic_log.h"
#include "engine/gles2/gles2_resource.h"
#include "engine/gles2/material_compiler_detail.h"
#include "engine/gles2/opengles2_adapter.h"
#include "engine/gles2/render_interface.h"
#include "engine/graphic/color_material.h"
#include "engine/graphic/texture.h"

using namespace sgles2compile;

namespace {

// Translates material nodes into the stages, shader key and render states of the material state
// last allocated on the render interface. SGLES2CompileNode recognises a node's kind and either
// fills one stage itself or hands an operator to the bump or blend routine; the blend routine
// calls back into it for its first input. A textured stage takes an index, binds its texture, sets
// its coordinates, fills its combine fields and only then is counted by AddStage. Until that call
// NextStage returns the same index again. After a false result, stages added earlier stay in the
// state, so it is incomplete.
bool CompileBump(SOpenGLES2RenderInterface* render, SBumpOperator* op)
{
    static const char* const text = "No Stage Left For SBumpOperator! ";
    SOpenGLES2MaterialState* s = State(render);
    if (!UnitFree(render, text)) return false;
    SMaterial* a = op->GetOperatorInput(SBumpOperator::INPUT_A);
    SMaterial* b = op->GetOperatorInput(SBumpOperator::INPUT_BUMP);
    SMaterial* c = op->GetOperatorInput(SBumpOperator::INPUT_C);
    // Each input starts from its own SFilterInfo, so a coordinate transform gathered for one input
    // cannot reach the next. A negative result covers both an input that is no bitmap and a failed
    // bind.
    auto bindInput = [&](SMaterial* in) -> int32_t {
        SFilterInfo info;
        SBitmapMaterial* bitmap = BitmapOf(in, &info);
        return bitmap ? BindStage(render, bitmap, info) : -1;
    };
    // Input A goes in ahead of the bump stage, so its own coordinates are not perturbed. Its
    // colour replaces the current one, while its alpha is multiplied with the current alpha (op
    // 3).
    if (a) {
        const int32_t i = bindInput(a);
        if (i < 0) return false;
        SPixelStageProperty& k = s->Key.Stages[i];
        k.nColorArg1 = ARG_TEXTURE;
        k.nColorOp = 1;
        k.nAlphaArg1 = ARG_TEXTURE;
        k.nAlphaArg2 = ARG_CURRENT;
        k.nAlphaOp = 3;
        AddStage(s);
    }
    // The bump stage has to stand directly before input C, because it acts on the stages that
    // follow it. It passes the current alpha through unchanged.
    if (b) {
        if (!UnitFree(render, text)) return false;
        const int32_t i = bindInput(b);
        if (i < 0) return false;
        SPixelStageProperty& k = s->Key.Stages[i];
        k.nColorArg1 = ARG_TEXTURE;
        k.nColorArg2 = ARG_CURRENT;
        k.nColorOp = op->m_nLuminance ? 20 : 21;
        k.nAlphaArg1 = ARG_CURRENT;
        k.nAlphaOp = 1;
        k.nBumpStage = 1;
        s->fBumpOffset = op->m_fBumpValue1;
        s->fBumpScale = op->m_fBumpValue2;
        SMatrix4 m;
        if (op->m_nAnimated) {
            // The animated matrix is a rotation scaled by the amount, at 9 radians per unit of
            // total time. At time 0 with amount 0.5 it has 0.5 on the diagonal and 0 beside it.
            const float t = render->GetAdapter()->GetTotalTime() * 9.0f, amount = op->m_fAmount;
            m(0, 0) = amount * std::cos(t);
            m(0, 1) = -amount * std::sin(t);
            m(1, 0) = amount * std::sin(t);
            m(1, 1) = amount * std::cos(t);
        } else {
            m(0, 0) = op->m_afMatrix[0];
            m(0, 1) = op->m_afMatrix[1];
            m(1, 0) = op->m_afMatrix[2];
            m(1, 1) = op->m_afMatrix[3];
        }
        s->BumpMatrix = m;
        AddStage(s);
    }
    // With an input A in place, C is added to the current colour (op 6). Without one there is no
    // base colour to add to, so C's texture is selected alone (op 1).
    if (c) {
        if (!UnitFree(render, text)) return false;
        const int32_t i = bindInput(c);
        if (i < 0) return false;
        SPixelStageProperty& k = s->Key.Stages[i];
        k.nColorArg1 = ARG_TEXTURE;
        k.nColorArg2 = ARG_CURRENT;
        k.nColorOp = a ? 6 : 1;
        k.nAlphaArg1 = ARG_TEXTURE;
        k.nAlphaArg2 = ARG_CURRENT;
        k.nAlphaOp = 3;
        AddStage(s);
    }
    return true;
}

// Tells whether an input ends in a bitmap, a vertex colour or a colour argument. CompileBlend
// requires this of B and of the mask, so only input A can be a nested operator.
bool LeadsToSource(SMaterial* m)
{
    return BitmapOf(m, nullptr) || VertexColorOf(m) || ColorSourceOf(m);
}

// Compiles input A first, so that its result is the current colour and alpha, then adds one stage
// that mixes texture B into it. The mask input decides which alpha weights the mix. Without B the
// result is A alone.
bool CompileBlend(SOpenGLES2RenderInterface* render, SBlendOperator* op)
{
    SOpenGLES2MaterialState* s = State(render);
    if (!UnitFree(render, nullptr)) return false;
    SMaterial* a = op->GetOperatorInput(SBlendOperator::INPUT_A);
    SMaterial* b = op->GetOperatorInput(SBlendOperator::INPUT_B);
    SMaterial* c = op->GetOperatorInput(SBlendOperator::INPUT_MASK);
    if (!a) return false;
    // Inputs are checked before A is compiled, so an unsuitable B or mask fails before any stage
    // has been added.
    if ((b && !LeadsToSource(b)) || (c && !LeadsToSource(c))) return false;
    SFilterInfo infoA;
    if (!SGLES2CompileNode(render, a, &infoA)) return false;
    if (!UnitFree(render, nullptr)) return false;

    enum { MASK_NONE, MASK_B, MASK_VERTEX, MASK_COLOR } mask = MASK_NONE;
    int32_t maskAlphaArg = 0;  // the B stage's alpha source chosen by the mask, 0: none
    // With no mask, or with A as its own mask, nothing has to be loaded: A's alpha is already the
    // current alpha, which op 15 below uses as the weight.
    if (!c || c == a) {
        mask = MASK_NONE;
    } else if (c == b) {
        mask = MASK_B;
        if (!op->m_nInvertMask) {
            maskAlphaArg = ARG_TEXTURE;
        } else {
            SFilterInfo info;
            SBitmapMaterial* bitmap = BitmapOf(c, &info);
            if (!bitmap) return false;
            const int32_t i = BindStage(render, bitmap, info);
            if (i < 0) return false;
            // This extra stage keeps the current colour and loads the mask texture's alpha as the
            // current alpha. B is then bound again in a stage of its own.
            SPixelStageProperty& k = s->Key.Stages[i];
            k.nColorArg1 = ARG_CURRENT;
            k.nColorOp = 1;
            k.nAlphaArg1 = ARG_TEXTURE;
            k.nAlphaOp = 1;
            AddStage(s);
        }
    } else {
        // A mask that is a third texture, neither A nor B, is refused. Only a vertex colour or a
        // constant colour can be a separate mask.
        if (BitmapOf(c, nullptr)) {
            SGraphicLogLine() << "Mask Texture Must Be Material Texture Or Vertex Color etc.!";
            return false;
        }
        if (!UnitFree(render, nullptr)) return false;
        if (VertexColorOf(c)) {
            mask = MASK_VERTEX;
            maskAlphaArg = ARG_DIFFUSE;
        } else {
            mask = MASK_COLOR;
            // The B stage reads the mask's alpha: the program must declare TFactor, or it does not
            // build and nothing is drawn.
            s->Key.nPixelFlags |= PF_DECLARE_TFACTOR;
            s->nTFactor = ColorSourceOf(c)->GetColor().ToARGB();
            maskAlphaArg = ARG_TFACTOR;
        }
    }
    if (!b) return true;
    SFilterInfo info;
    SBitmapMaterial* bitmap = BitmapOf(b, &info);
    if (!bitmap) return false;
    const int32_t i = BindStage(render, bitmap, info);
    if (i < 0) return false;
    SPixelStageProperty& k = s->Key.Stages[i];
    // This alpha choice stands only when the parameter is 2. Other values replace the alpha
    // operation further down.
    if (maskAlphaArg) {
        k.nAlphaArg1 = maskAlphaArg;
        k.nAlphaOp = 1;
    }
    // Maps the operator's codes 0 to 8 to stage ops: 0 keeps the current colour, 1 selects B, 2
    // becomes 6 (add) and 6 becomes 3 (multiply). Codes 9 and 10 match no branch and leave the
    // stage's colour op as it was.
    static const int32_t colorOps[9] = {2, 1, 6, 7, 8, 9, 3, 4, 5};
    const uint32_t operation = op->m_nOperation;
    if (operation <= 8 || operation == 11) {
        k.nColorArg1 = ARG_TEXTURE;
        k.nColorArg2 = ARG_CURRENT;
        if (operation <= 8)
            k.nColorOp = colorOps[operation];
        else
            k.nColorOp = mask == MASK_B ? 12 : mask == MASK_COLOR ? 13 : mask == MASK_VERTEX ? 11 : 15;
    } else if (operation >= 12) {
        k.nColorOp = 0;
    }
    const uint32_t parameter = op->m_nParameter;
    // These parameters combine B's alpha with the current one, for example 4 gives op 3, a
    // product. That would overwrite the alpha of a separate mask, hence the refusal. The table's
    // entry for 2 is never read, since 2 does not enter this branch.
    if (parameter == 0 || parameter == 1 || parameter == 3 || parameter == 4) {
        if (c && c != a && c != b) {
            SGraphicLogLine() << "Alpha Operator Must be Mat1 or Mat2 Or None! ";
            return false;
        }
        static const int32_t alphaOps[5] = {2, 1, 0, 6, 3};
        k.nAlphaArg1 = ARG_TEXTURE;
        if (parameter != 1) k.nAlphaArg2 = ARG_CURRENT;
        k.nAlphaOp = alphaOps[parameter];
    } else if (parameter >= 5) {
        k.nAlphaOp = 0;
    }
    AddStage(s);
    return true;
}

}  // namespace

// The eight bits from 0x100 to 0x8000 in the vertex flags are the pool, so one key holds at most
// eight transformed sets. With 0x300 already set, the call returns 0x400 and leaves 0x700 marked.
uint32_t SGLES2AllocTexCoordSet(SPreShaderConfig* key)
{
    for (uint32_t bit = 0x100; bit <= 0x8000; bit <<= 1) {
        if (!(key->nVertexFlags & bit)) {
            key->nVertexFlags |= bit;
            return bit;
        }
    }
    return 0;
}

// Finds the image that stands behind a material (the current frame of an animation, the output of
// a render target or the material itself) and records its GPU texture in the stage and the key. It
// sets no combine fields and does not count the stage; the caller does both.
bool SGLES2BindTexture(SOpenGLES2RenderInterface* render, SOpenGLES2TextureStage* stage, SPixelStageProperty* key,
                       SBitmapMaterial* material)
{
    if (!material) return false;
    SOpenGLES2Adapter* adapter = render->GetAdapter();
    SBitmapMaterial* texture = material;
    if (material->IsKindOf(SAniTexture::StaticClass())) {
        SAniTexture* ani = static_cast<SAniTexture*>(material);
        // An animation that is not ready makes the bind fail, and with it the compile. The load is
        // requested only when none is pending, so repeated draws do not queue it again.
        if (!ani->IsLoaded()) {
            if (!ani->IsLoadPending()) ani->RequestAsyncLoad();
            return false;
        }
        STexture* frame = ani->GetCurrentFrame();
        if (!frame || !frame->IsDataReady()) {
            if (!ani->IsLoadPending()) ani->RequestAsyncLoad();
            return false;
        }
        texture = frame;
    }
    if (material->GetRenderInterface()) {
        // The target's GPU object (and framebuffer) exists before the passes draw into it; the
        // passes may swap targets, so the image is asked for again afterwards.
        adapter->FindTexture(material->GetRenderInterface());
        material->RenderToTexture(render);
        texture = material->GetRenderInterface();
    }
    SOpenGLES2Texture* gpu = adapter->FindTexture(texture);
    if (!gpu) return false;
    key->nHasTexture = 1;
    // SGLES2SetTexCoords reads this flag for its divide mode, so a stage must be bound before its
    // coordinates are set.
    key->nCubeMap = gpu->IsCubeMap();
    stage->pTexture = gpu;
    // The address modes come from the resolved image, not from the material that was passed in.
    // Mode 1 repeats and any other value clamps to the edge.
    stage->nWrap[0] = texture->GetAddressU() == 1 ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    stage->nWrap[1] = texture->GetAddressV() == 1 ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    stage->nWrap[2] = texture->GetAddressW() == 1 ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    SOpenGLES2MaterialState* s = State(render);
    ++s->nTextureUnitsUsed;
    if (texture->IsKindOf(STexture::StaticClass())) {
        STexture* t = static_cast<STexture*>(texture);
        // A format that keeps alpha in a companion texture occupies a second unit in the same
        // stage. The number of units used can therefore be higher than the number of stages.
        if (t->GetCompanion() && HasSeparateAlpha(t->GetPixelFormat())) {
            SOpenGLES2Texture* alpha = adapter->FindTexture(t->GetCompanion());
            if (!alpha) return false;
            stage->pAlphaTexture = alpha;
            key->nHasAlphaTexture = 1;
            ++s->nTextureUnitsUsed;
        }
    }
    return true;
}

// Applies a filter's transform to a bound stage. Without a transform the stage keeps its
// coordinate source. A plain transform is stored per stage, whereas automatic coordinates use a
// single mode, target and matrix for the whole state, so a later automatic stage replaces an
// earlier one.
bool SGLES2SetTexCoords(SOpenGLES2RenderInterface* render, SOpenGLES2TextureStage* stage,
                        SOpenGLES2MaterialState* state, SPixelStageProperty* key, const SFilterInfo* info)
{
    if (!info || !info->nHasTransform) return true;
    SPreShaderConfig& k = state->Key;
    if (!info->nAutoCoord) {
        key->nHasTexMatrix = 1;
        const uint32_t bit = SGLES2AllocTexCoordSet(&k);
        if (!bit) return false;
        key->nTexCoordSource = static_cast<int32_t>(bit);
        stage->TexMatrix = info->Transform;
        return true;
    }
    k.nProjectiveDivide = static_cast<int32_t>(info->nCoordValues[0]);
    k.nDivideByW = key->nCubeMap;
    static const int32_t modes[6] = {5, 2, 6, 3, 4, 1};
    // A mode outside the table switches automatic coordinates off and consumes no coordinate set.
    if (info->nAutoCoordMode > 5) {
        k.nAutoCoordMode = 0;
        return true;
    }
    k.nAutoCoordMode = modes[info->nAutoCoordMode];
    const uint32_t bit = SGLES2AllocTexCoordSet(&k);
    if (!bit) return false;
    key->nTexCoordSource = static_cast<int32_t>(bit);
    k.nAutoCoordTarget = bit;
    const SOpenGLES2SavedState& rs = render->CurrentState();
    // Odd modes work in view space and even ones in world space. Mode 3, for example, becomes code
    // 3 and uses World x View x Transform, while mode 0 becomes code 5 and leaves the view out.
    const bool viewSpace = info->nAutoCoordMode % 2 == 1;
    state->AutoCoordMatrix = viewSpace ? rs.World * rs.View * info->Transform : rs.World * info->Transform;
    return true;
}

// Sets the blend switch and factors from the mode's description; a mode without one changes
// nothing. An override colour is packed as 0xRRGGBB, so 255, 128, 0 becomes 0xFF8000. Without an
// override only modes 0 and 2 clear an earlier fog colour, and the others keep it.
void SGLES2ApplyBlendMode(SOpenGLES2MaterialState* state, uint32_t mode)
{
    SBlendModeDesc desc;
    if (!SMaterial::GetBlendModeDesc(mode, &desc)) return;
    state->nBlendEnable = desc.bBlending ? 1 : 0;
    state->nBlendSrc = GLBlendFactor(desc.nSrcFactor);
    state->nBlendDst = GLBlendFactor(desc.nDstFactor);
    if (desc.bOverrideColor) {
        state->nOwnFogColor = 1;
        state->nFogColor = (uint32_t(desc.nOverrideR) << 16) | (uint32_t(desc.nOverrideG) << 8) | desc.nOverrideB;
    } else if (mode == 0 || mode == 2) {
        state->nOwnFogColor = 0;
    }
}

// Adjusts a blend that has already been chosen, so it has to run after the material is compiled.
// An opaque state gets source-alpha blending; an additive one keeps its destination factor and
// changes only the source factor.
void SGLES2BlendByVertexAlpha(SOpenGLES2MaterialState* state)
{
    state->Key.nPixelFlags |= PF_DIFFUSE;
    if (!state->nBlendEnable) {
        state->nBlendEnable = 1;
        state->nBlendSrc = GL_SRC_ALPHA;
        state->nBlendDst = GL_ONE_MINUS_SRC_ALPHA;
    } else if (state->nBlendSrc == GL_ONE) {
        // An additive draw fades by its source alpha as well.
        state->nBlendSrc = GL_SRC_ALPHA;
    }
}

// Having no light map counts as success. The stage reads the coordinate set named by the render
// state and is marked in the key, and no combine fields are set here.
bool SGLES2AddLightMapStage(SOpenGLES2RenderInterface* render, SOpenGLES2MaterialState* state)
{
    const SOpenGLES2SavedState& rs = render->CurrentState();
    SBitmapMaterial* lightMap = static_cast<SBitmapMaterial*>(rs.pLightMap);
    if (!lightMap) return true;
    const int32_t i = NextStage(state);
    if (i < 0) return false;
    if (!SGLES2BindTexture(render, &state->Stages[i], &state->Key.Stages[i], lightMap)) return false;
    state->Key.Stages[i].nTexCoordSource = rs.nLightMapCoordSet;
    state->Key.Stages[i].nLightMapStage = 1;
    state->Key.nPixelFlags |= PF_LIGHT_MAP;
    AddStage(state);
    return true;
}

// Tries bitmap, vertex colour, colour argument, bump and blend in that order. A node of no such
// kind succeeds without adding a stage. The info must not be null for a bitmap, because it is
// dereferenced for the bind.
bool SGLES2CompileNode(SOpenGLES2RenderInterface* render, SMaterial* node, SFilterInfo* info)
{
    SOpenGLES2MaterialState* s = State(render);
    if (!s || !node) return false;
    if (SBitmapMaterial* bitmap = BitmapOf(node, info)) {
        if (!UnitFree(render, "No Stage Left For STexture! ")) return false;
        const int32_t i = BindStage(render, bitmap, *info);
        if (i < 0) return false;
        SPixelStageProperty& k = s->Key.Stages[i];
        k.nColorArg1 = ARG_TEXTURE;
        k.nAlphaArg1 = ARG_TEXTURE;
        k.nColorOp = 1;
        k.nAlphaOp = 1;
        // A bitmap node also writes its render states. In a blend only input A comes through here,
        // so A's flags apply and B's do not. Code that needs other states must set them after this
        // call.
        s->nTwoSided = bitmap->m_nTwoSided ? 1 : 0;
        s->nBlendEnable = bitmap->m_nTranslucent ? 1 : 0;
        s->nDepthWrite = bitmap->m_nDepthWrite ? 1 : 0;
        s->nAlphaRef = static_cast<uint8_t>(bitmap->m_nAlphaRef);
        s->nDepthFunc = DepthFunc(bitmap->m_nDepthFunc);
        s->nAlphaTest = bitmap->m_nAlphaTest ? 1 : 0;
        if (s->nAlphaTest)
            s->Key.nPixelFlags |= PF_ALPHA_TEST;
        else
            s->Key.nPixelFlags &= ~uint32_t(PF_ALPHA_TEST);
        // Runs after the translucent flag was stored, because a known blend mode replaces that
        // switch.
        SGLES2ApplyBlendMode(s, bitmap->m_nBlendMode);
        AddStage(s);
        return true;
    }
    if (VertexColorOf(node)) {
        // This stage takes no texture unit, so a count equal to the device limit still passes;
        // with 8 units, 8 used is accepted.
        if (s->nTextureUnitsUsed > DeviceUnits(render)) {
            SGraphicLogLine() << "No Stage Left For SVertexColor! ";
            return false;
        }
        const int32_t i = NextStage(s);
        if (i < 0) return false;
        SPixelStageProperty& k = s->Key.Stages[i];
        k.nColorArg1 = ARG_DIFFUSE;
        k.nColorOp = 1;
        // Op 2 selects the second argument, so the alpha of the earlier stages is kept and only
        // the colour comes from the vertex.
        k.nAlphaArg2 = ARG_CURRENT;
        k.nAlphaOp = 2;
        AddStage(s);
        return true;
    }
    if (SColorArgument* source = ColorSourceOf(node)) {
        const uint32_t color = source->GetColor().ToARGB();
        // A state has a single TFactor and zero counts as unset. A second colour argument is
        // accepted only when its colour is identical.
        if (s->nTFactor != 0 && s->nTFactor != color) {
            SGraphicLogLine() << "Only One TFactor is permission! ";
            return false;
        }
        if (s->nTextureUnitsUsed > DeviceUnits(render)) {
            SGraphicLogLine() << "No Stage Left For SColorFilter! ";
            return false;
        }
        const int32_t i = NextStage(s);
        if (i < 0) return false;
        s->Key.nPixelFlags |= PF_DECLARE_TFACTOR;
        s->nTFactor = color;
        SPixelStageProperty& k = s->Key.Stages[i];
        k.nColorArg1 = ARG_TFACTOR;
        k.nAlphaArg1 = ARG_TFACTOR;
        k.nColorOp = 1;
        k.nAlphaOp = 1;
        AddStage(s);
        return true;
    }
    if (SBumpOperator* bump = SGetMaterial<SBumpOperator>(node, nullptr)) return CompileBump(render, bump);
    if (SBlendOperator* blend = SGetMaterial<SBlendOperator>(node, nullptr)) return CompileBlend(render, blend);
    return true;
}

bool SGLES2CompileBitmapMaterial(SOpenGLES2RenderInterface* render, SBitmapMaterial* material, SFilterInfo* info)
{
    if (!SGLES2CompileNode(render, material, info)) return false;
    SOpenGLES2MaterialState* s = State(render);
    const SOpenGLES2SavedState& rs = render->CurrentState();
    if (rs.nVertexColor) {
        s->Key.nPixelFlags |= PF_DIFFUSE;
        s->afScale[0] = rs.nOverbright ? 2.0f : 1.0f;
    }
    // Here lighting is limited to these four vertex kinds. The surface routine applies it without
    // looking at the vertex kind.
    if (rs.nLighting && (rs.nVertexKind == 6 || rs.nVertexKind == 12 || rs.nVertexKind == 13 ||
                          rs.nVertexKind == 18))
        s->Key.nPixelFlags |= PF_DIRECTIONAL_LIGHT;
    if (rs.pLightMap && !SGLES2AddLightMapStage(render, s)) return false;
    // The gathered filter colour is used only when no stage has claimed the TFactor. PF_TFACTOR
    // applies it without a stage, in contrast to PF_DECLARE_TFACTOR, which accompanies stages that
    // name it as an argument.
    if (s->nTFactor == 0 && info->nHasColorFilter) {
        s->nTFactor = info->nColorFilter;
        s->Key.nPixelFlags |= PF_TFACTOR;
        s->afScale[1] = 1.0f;
    }
    // Comes after the node's blend mode so that its factors win, and drops any fog colour which
    // that mode had set.
    if (material->m_nAlphaBlend) {
        s->Key.nPixelFlags |= PF_ALPHA_FROM_COLOR;
        s->nBlendEnable = 1;
        s->nBlendSrc = GL_SRC_ALPHA;
        s->nBlendDst = GL_ONE_MINUS_SRC_ALPHA;
        s->nOwnFogColor = 0;
    }
    return true;
}
