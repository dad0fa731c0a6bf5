// Material states and their pool, the material lookup through filters, and the transfer of a
// render state into the pending GL state and its application.
#include "engine/gles2/material_state.h"

#include <algorithm>
#include <cstring>

#include "engine/gles2/gles2_gl.h"
#include "engine/gles2/gles2_program.h"
#include "engine/gles2/gles2_resource.h"
#include "engine/gles2/opengles2_adapter.h"
#include "engine/gles2/render_interface.h"
#include "engine/graphic/color_material.h"
#include "engine/graphic/tex_coord_filter.h"

// The counters live in one function-local static, built on the first call. Every caller gets a
// reference to the same object, so counts add up across the program until someone clears them
// through that reference.
SGLES2CallCounts& SGLES2GetCallCounts()
{
    static SGLES2CallCounts counts;
    return counts;
}

// ---- Material states and the pool

void SOpenGLES2MaterialState::CopyFrom(const SOpenGLES2MaterialState& other)
{
    SOpenGLES2MaterialState* const next = pPoolNext;
    const int32_t ref = nRef;
    *this = other;
    pPoolNext = next;
    nRef = ref;
}

SOpenGLES2MaterialStatePool::~SOpenGLES2MaterialStatePool()
{
    // States still referenced belong to render states that die with the render interface too;
    // only the free list is owned here.
    while (m_pFree) {
        // The link is read before the delete, because it is stored inside the state being freed.
        SOpenGLES2MaterialState* next = m_pFree->pPoolNext;
        delete m_pFree;
        m_pFree = next;
    }
}

// Hands out a state with one reference, taken from the head of the free list if there is one and
// from the heap otherwise. Without a template a recycled state keeps the field values of its last
// use, since only CopyFrom overwrites them.
SOpenGLES2MaterialState* SOpenGLES2MaterialStatePool::AllocState(const SOpenGLES2MaterialState* templ)
{
    SOpenGLES2MaterialState* s = m_pFree;
    if (s) {
        m_pFree = s->pPoolNext;
        s->pPoolNext = nullptr;
        --m_nFree;
    } else {
        s = new SOpenGLES2MaterialState;
        // Counts heap allocations only. Recycling a state leaves it alone, and so does Release.
        ++m_nAllocated;
    }
    if (templ) s->CopyFrom(*templ);
    // Set after the copy, because CopyFrom preserves whatever count the state had, which is 0 for
    // one that came from the free list.
    s->nRef = 1;
    return s;
}

// Drops one reference and, at zero, pushes the state on the free list for AllocState to reuse. The
// memory goes back to the heap only when the pool is destroyed, so a pointer kept past the last
// release may later show another material's data.
void SOpenGLES2MaterialStatePool::Release(SOpenGLES2MaterialState* state)
{
    // A state already at zero is on the free list. Pushing it again would link the list into a
    // cycle and hand the same state to two owners.
    if (!state || state->nRef <= 0) return;
    if (--state->nRef == 0) {
        state->pPoolNext = m_pFree;
        m_pFree = state;
        ++m_nFree;
    }
}

// ---- Material lookup

SMaterial* SGetMaterial(SMaterial* material, const SCRuntime* wanted, SFilterInfo* info)
{
    if (!material) return nullptr;
    if (material->IsKindOf(wanted)) return material;
    if (!material->IsKindOf(SFilter::StaticClass())) return nullptr;
    SMaterial* found = nullptr;
    SMaterial* node = material;
    for (;;) {
        SMaterial* input = static_cast<SFilter*>(node)->GetInput();
        if (!input) return nullptr;
        // Overwritten at each step, so only the node where the walk stops counts. A match in the
        // middle of the chain is forgotten as soon as the walk moves on to its input.
        found = input->IsKindOf(wanted) ? input : nullptr;
        // Blend and bump operators are filters too, but they end the walk here, so a caller can
        // ask for the operator itself and handle its inputs separately.
        if (!input->IsKindOf(SFilter::StaticClass()) || input->IsKindOf(SBlendOperator::StaticClass()) ||
            input->IsKindOf(SBumpOperator::StaticClass()))
            break;
        node = input;
    }
    if (!found || !info) return found;
    for (SMaterial* n = material; n && n->IsKindOf(SFilter::StaticClass()); n = static_cast<SFilter*>(n)->GetInput()) {
        if (n->IsKindOf(STexCoordFilter::StaticClass())) {
            STexCoordFilter* f = static_cast<STexCoordFilter*>(n);
            if (const SMatrix4* m = f->GetMatrix()) {
                info->nHasTransform = 1;
                // Matrices multiply on the right from the outermost filter inwards: outer A around
                // inner B gives Transform * A * B. The product starts from what the caller put in
                // Transform, so that has to be initialised beforehand.
                info->Transform = info->Transform * *m;
            }
            if (f->GetUseEnvMap()) {
                info->nHasTransform = 1;
                info->nAutoCoord = 1;
                info->nAutoCoordMode = f->GetEnvType();
            }
            // Unlike the matrices, these values replace each other, so the coordinate filter
            // nearest the end of the chain has the last word. The colour filter fields below
            // behave the same way.
            info->nCoordValues[0] = f->m_nProjective;
            info->nCoordValues[1] = f->m_nCoordFlag;
        } else if (n->IsKindOf(SColorFilter::StaticClass())) {
            SColorFilter* f = static_cast<SColorFilter*>(n);
            info->nColorFilter = f->m_Color.ToARGB();
            info->nColorOp = f->m_nOperation;
            info->nHasColorFilter = 1;
        }
    }
    return found;
}

// Decides whether SGLES2ApplyState may skip a unit. The alpha fields take part because they select
// the sampler uniform the unit feeds. The matrix counts only when it is in use, since the transfer
// leaves an old one in place when nHasMatrix is 0.
bool SGLES2TextureUnit::operator==(const SGLES2TextureUnit& o) const
{
    return nEnabled == o.nEnabled && nCube == o.nCube && nTexture == o.nTexture && nTarget == o.nTarget &&
           nHasMatrix == o.nHasMatrix && nAlpha == o.nAlpha && nAlphaStage == o.nAlphaStage &&
           (!nHasMatrix || Matrix == o.Matrix);
}

// Brings GL and its shadow copy to the same starting point. Later applies send only differences
// from the shadow, so the calls here have to agree with the defaults of SGLES2GLState; change one
// and the other must follow. Buffer and texture bindings are not touched.
void SGLES2ResetGLState(SGLES2GLState* current)
{
    *current = SGLES2GLState();
    glDepthFunc(current->nDepthFunc);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBlendFunc(current->nBlendSrc, current->nBlendDst);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    for (GLuint i = 0; i < SGLES2GLState::MAX_ATTRIBUTES; ++i) glDisableVertexAttribArray(i);
    glUseProgram(0);
}

// ---- Transfer

namespace {

// Maps an index from 0 to 7 to a GL comparison, for example 3 to GL_LEQUAL. Values outside the
// range also give GL_LEQUAL. Only the render interface's override passes through here; the
// material's nDepthFunc already holds a GL value.
GLenum CompareFunc(int32_t f)
{
    static const GLenum funcs[8] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return f >= 0 && f < 8 ? funcs[f] : GL_LEQUAL;
}

// Clears as well as sets, because the copied key may arrive with the bit already on.
void SetBit(uint32_t& word, uint32_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); }

// The smaller of the adapter's capability value and the array size, which keeps each index into
// Units in bounds. Transfer and apply both use it, so they cover the same range of units.
int32_t UnitLimit(SOpenGLES2Adapter* adapter)
{
    return std::min<int32_t>(adapter->GetCapability()[12], SGLES2GLState::MAX_UNITS);
}

}  // namespace

// Turns the render state and one material into the adapter's pending GL state without drawing or
// setting fixed state itself; SGLES2ApplyState then sends what differs. firstPass matters only for
// blended materials under depth of field, which are drawn twice. After a false return the pending
// state may be partly written and still hold the former program, so it is not ready to be applied.
bool SGLES2TransferState(SOpenGLES2RenderInterface* render, SOpenGLES2MaterialState* material, bool firstPass)
{
    SOpenGLES2SavedState& rs = render->CurrentState();
    // Stream 0 supplies all vertex input below, so a draw without a buffer there has nothing to
    // transfer.
    if (rs.nStreamCount == 0 || !rs.pVertexBuffers[0]) return false;
    SOpenGLES2Adapter* adapter = render->GetAdapter();
    SGLES2GLState& pending = adapter->GetPendingGLState();

    // The passes' own bits are set on a copy, so that a depth-of-field pass leaves no trace in
    // the material's key for the next draw.
    SPreShaderConfig& key = render->PassKey();
    // Starting again from the material's key at each transfer drops the bits that the previous
    // draw or pass added. The byte copy requires the key type to stay plain data without owned
    // members.
    std::memcpy(&key, &material->Key, sizeof(key));
    key.nVertexKind = rs.nVertexKind;
    SetBit(key.nPixelFlags, PF_GRAY, render->IsGray() != 0);
    SetBit(key.nPixelFlags, PF_FOG, rs.nFog != 0);
    SetBit(key.nVertexFlags, VF_FOG, rs.nFog != 0);
    SetBit(key.nVertexFlags, VF_VIEW_POS, (key.nPixelFlags & PF_DIRECTIONAL_LIGHT) != 0);
    SetBit(key.nVertexFlags, VF_EDGE0, (key.nPixelFlags & PF_EDGE_ADD) != 0);
    SetBit(key.nVertexFlags, VF_EDGE1, (key.nPixelFlags & PF_EDGE_REPLACE) != 0);
    // Uses the same condition as ValueOf does for the point light uniforms, so the shader variant
    // and the values sent to it agree.
    SetBit(key.nVertexFlags, VF_POINT_LIGHT, rs.nLighting && rs.nPointLight);
    key.nSpecular = static_cast<int32_t>(adapter->GetEngineCapability().m_SpecularEnable);

    // An override on the render interface beats the material's own comparison for as long as it is
    // switched on.
    pending.nDepthFunc = render->IsZFunctionOverride() ? CompareFunc(render->GetZFunction()) : material->nDepthFunc;
    pending.nDepthWrite = material->nDepthWrite ? 1 : 0;

    pending.pDecl = rs.pDecl;
    pending.nStreamOffset = rs.nOffsets[0];
    pending.nStride = rs.nStrides[0];
    pending.nVertexBuffer = rs.pVertexBuffers[0]->State().nBuffer;
    pending.nVertexBase = rs.pVertexBuffers[0]->State().nLastOffset;
    if (rs.pIndexBuffer) {
        pending.nIndexBuffer = rs.pIndexBuffer->State().nBuffer;
        pending.nIndexOffset = rs.nIndexOffset;
        pending.nIndexBase = rs.pIndexBuffer->State().nLastOffset;
    } else {
        pending.nIndexBuffer = 0;
        pending.nIndexOffset = 0;
        pending.nIndexBase = 0;
    }

    // Negative means that the material's own reference applies. Without this reset, the 200 set by
    // an earlier second pass would carry over into later draws.
    render->SetPassAlphaRef(-1);
    const bool dof = render->IsDepthOfField() != 0;
    // Opaque materials need a single pass even under depth of field, as one shader can write
    // colour and the depth-of-field output together. Blended ones split: the first pass blends
    // colour with alpha masked off, the second writes alpha alone.
    if (!material->nBlendEnable) {
        pending.nBlend = 0;
        if (dof) key.nVertexFlags |= VF_DOF;
    } else if (!dof || firstPass) {
        if (dof) {
            pending.nColorMask[0] = pending.nColorMask[1] = pending.nColorMask[2] = 1;
            pending.nColorMask[3] = 0;
        }
        pending.nBlend = 1;
        pending.nBlendSrc = material->nBlendSrc;
        pending.nBlendDst = material->nBlendDst;
    } else {
        // The second pass writes only alpha, unblended and without depth, and only where the alpha
        // test passes. The reference of 200 reaches the shader as 200 / 255, about 0.784, so
        // nearly transparent pixels leave the stored alpha alone.
        pending.nColorMask[0] = pending.nColorMask[1] = pending.nColorMask[2] = 0;
        pending.nColorMask[3] = 1;
        key.nVertexFlags |= VF_DOF;
        key.nPixelFlags |= PF_ALPHA_TEST;
        pending.nBlend = 0;
        render->SetPassAlphaRef(200);
        pending.nDepthWrite = 0;
    }

    // Has to follow the last change to the key, including the bits set in the depth-of-field
    // branches, because the key selects the program.
    SOpenGLES2Program* program = adapter->FindOrBuildProgram(key);
    if (!program) return false;
    pending.pProgram = program;

    // Two-sided materials ignore the render state's cull mode. Otherwise 2 culls front faces, 1
    // culls back faces, and other values switch culling off.
    if (material->nTwoSided) {
        pending.nCull = 0;
    } else if (rs.nCullMode == 2) {
        pending.nCull = 1;
        pending.nCullFace = GL_FRONT;
    } else if (rs.nCullMode == 1) {
        pending.nCull = 1;
        pending.nCullFace = GL_BACK;
    } else {
        pending.nCull = 0;
    }

    const int32_t n = UnitLimit(adapter);
    int32_t unit = 0;
    // Textures are packed into units without gaps. If stage 0 has a colour and an alpha texture
    // and stage 1 only a colour texture, they take units 0, 1 and 2. A stage without a colour
    // texture uses no unit, even if it has an alpha texture.
    for (int32_t s = 0; s < material->nStageCount && s < SOpenGLES2MaterialState::MAX_STAGES && unit < n; ++s) {
        const SOpenGLES2TextureStage& ts = material->Stages[s];
        if (!ts.pTexture) continue;
        SGLES2TextureUnit& u = pending.Units[unit++];
        u.nEnabled = 1;
        u.nCube = ts.pTexture->IsCubeMap();
        u.nTexture = ts.pTexture->GetTextureName();
        u.nTarget = u.nCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        u.nHasMatrix = key.Stages[s].nHasTexMatrix ? 1 : 0;
        if (u.nHasMatrix) u.Matrix = ts.TexMatrix;
        u.nAlpha = 0;
        u.nAlphaStage = 0;
        // The separate alpha texture takes the next unit and remembers its stage, by which the
        // apply finds its sampler. If the colour texture took the last unit, the alpha texture is
        // dropped.
        if (ts.pAlphaTexture && unit < n) {
            SGLES2TextureUnit& a = pending.Units[unit++];
            a.nEnabled = 1;
            a.nCube = ts.pAlphaTexture->IsCubeMap();
            a.nTexture = ts.pAlphaTexture->GetTextureName();
            a.nTarget = a.nCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
            a.nHasMatrix = 0;
            a.nAlpha = 1;
            a.nAlphaStage = s;
        }
    }
    // The pending state survives from draw to draw, so unused units are reset; otherwise a
    // material with fewer textures would inherit those of the one before it.
    for (; unit < n; ++unit) pending.Units[unit] = SGLES2TextureUnit();
    return true;
}

// ---- Apply

namespace {

enum EUniformKind { UK_MAT4, UK_VEC4, UK_VEC3, UK_VEC2, UK_FLOAT, UK_FLOAT5, UK_VEC4X12, UK_BONES, UK_TEXTURE };
// UR_CHANGED uniforms are compared with a cached value and sent when it differs, UR_ALWAYS ones go
// out at each apply, and UR_TEXTURE ones are skipped by SendUniforms and left to the texture unit
// step.
enum EUniformRule { UR_CHANGED, UR_ALWAYS, UR_TEXTURE };

struct SUniformRule {
    EUniformKind kind;
    EUniformRule rule;
};

// Gives the data shape and sending rule for a uniform id. A new id needs a case here and, unless
// SendUniforms handles it specially, one in ValueOf; missing either, it is silently never sent.
SUniformRule RuleOf(int32_t id)
{
    // The test covers the whole id range, so any id placed between these two ends in the enum is
    // treated as a texture uniform.
    if (id >= SU_TEXTURE0 && id <= SU_TEXMAT0 + 7) return {UK_TEXTURE, UR_TEXTURE};
    switch (id) {
    case SU_LOCAL_TO_SCREEN:
    case SU_VIEW_PROJECTION:
    case SU_WORLD:
    case SU_LOCAL_TO_VIEW:
    case SU_AUTO_COORD_MAT:
    case SU_VIEW_TO_LOCAL: return {UK_MAT4, UR_CHANGED};
    case SU_BONES: return {UK_BONES, UR_ALWAYS};
    case SU_TFACTOR:
    case SU_ALPHA_AND_SCALE:
    case SU_FOG_DISTANCE:
    case SU_FOG_COLOR:
    case SU_AMBIENT_COLOR:
    case SU_BUMP_MAT:
    case SU_EDGE_COLOR:
    case SU_LIGHT_COLOR:
    case SU_POINT_LIGHT_COLOR:
    case SU_POINT_LIGHT_PR: return {UK_VEC4, UR_CHANGED};
    case SU_BUMP_SCALE:
    case SU_BUMP_OFFSET:
    case SU_TOTAL_TIME:
    case SU_BLOOM_LUMINANCE: return {UK_FLOAT, UR_CHANGED};
    case SU_EYE_DIR:
    case SU_LIGHT_DIRECTION: return {UK_VEC3, UR_CHANGED};
    case SU_TEXCOORD_SPEED: return {UK_VEC2, UR_ALWAYS};
    case SU_TEXCOORD_OFFSET:
    case SU_TEXCOORD_WEIGHT: return {UK_FLOAT5, UR_ALWAYS};
    case SU_BLOOM_INTENSITY:
    case SU_BASE_INTENSITY:
    case SU_BLOOM_SATURATION:
    case SU_BASE_SATURATION: return {UK_FLOAT, UR_ALWAYS};
    case SU_DOF_PARAMS:
    case SU_PRE_PIXEL_PERCENT:
    case SU_BASE_PIXEL_PERCENT: return {UK_VEC4, UR_ALWAYS};
    case SU_DOF_COC_FILTER: return {UK_VEC4X12, UR_ALWAYS};
    case SU_NOISE_SPEED:
    case SU_NOISE_TIME2: return {UK_VEC2, UR_ALWAYS};
    case SU_NOISE_TIME:
    case SU_NOISE_DISTORTION_POWER: return {UK_FLOAT, UR_ALWAYS};
    case SU_NOISE_HEIGHT_POWER:
    case SU_POINT_SIZE:
    case SU_POINT_SCALE: return {UK_VEC4, UR_ALWAYS};
    default: return {UK_FLOAT, UR_TEXTURE};  // unknown ids are left alone
    }
}

// Unpacks ARGB into the red, green, blue, alpha order of a shader vector: 0x80FF0000 becomes 1, 0,
// 0 and about 0.502.
void ColorOf(uint32_t argb, float* out)
{
    out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
    out[3] = static_cast<float>((argb >> 24) & 0xFF) / 255.0f;
}

// The value of a "changed" or "always" uniform; false for ids that send nothing this way.
bool ValueOf(int32_t id, SOpenGLES2RenderInterface* render, const SOpenGLES2MaterialState* m, float* v)
{
    const SOpenGLES2SavedState& rs = render->CurrentState();
    auto copy = [v](const float* src, int n) { std::memcpy(v, src, sizeof(float) * n); };
    switch (id) {
    case SU_LOCAL_TO_SCREEN: copy((rs.World * rs.View * rs.Projection).m, 16); return true;
    case SU_VIEW_PROJECTION: copy((rs.View * rs.Projection).m, 16); return true;
    case SU_WORLD: copy(rs.World.m, 16); return true;
    case SU_LOCAL_TO_VIEW: copy((rs.World * rs.View).m, 16); return true;
    // A transpose equals the inverse for a pure rotation, which spares a full matrix inversion.
    case SU_VIEW_TO_LOCAL: copy((rs.World * rs.View).GetTransposed().m, 16); return true;
    case SU_AUTO_COORD_MAT: copy(m->AutoCoordMatrix.m, 16); return true;
    case SU_TFACTOR: ColorOf(m->nTFactor, v); return true;
    case SU_ALPHA_AND_SCALE: {
        // A pass reference of 0 or more replaces the material's, so the second depth-of-field pass
        // can impose its own threshold without changing the material.
        const int32_t ref = render->GetPassAlphaRef() >= 0 ? render->GetPassAlphaRef() : m->nAlphaRef;
        v[0] = static_cast<float>(ref) / 255.0f;
        v[1] = m->afScale[1];
        v[2] = m->afScale[0];
        v[3] = 0.0f;
        return true;
    }
    case SU_FOG_DISTANCE:
        v[0] = rs.fFogStart;
        v[1] = rs.fFogEnd;
        v[2] = v[3] = 0.0f;
        return true;
    // A material with its own fog colour overrides the scene's.
    case SU_FOG_COLOR: ColorOf(m->nOwnFogColor ? m->nFogColor : rs.nFogColor, v); return true;
    case SU_AMBIENT_COLOR: copy(rs.afAmbient, 4); return true;
    case SU_BUMP_MAT:
        v[0] = m->BumpMatrix(0, 0);
        v[1] = m->BumpMatrix(1, 0);
        v[2] = m->BumpMatrix(0, 1);
        v[3] = m->BumpMatrix(1, 1);
        return true;
    case SU_BUMP_SCALE: v[0] = m->fBumpScale; return true;
    case SU_BUMP_OFFSET: v[0] = m->fBumpOffset; return true;
    case SU_EDGE_COLOR: ColorOf(m->nEdgeColor, v); return true;
    case SU_EYE_DIR: copy(m->afEyeDir, 3); return true;
    case SU_TOTAL_TIME: v[0] = render->GetAdapter()->GetTotalTime(); return true;
    case SU_TEXCOORD_SPEED: copy(m->afTexCoordSpeed, 2); return true;
    case SU_BLOOM_LUMINANCE: v[0] = m->fBloomLuminance; return true;
    case SU_TEXCOORD_OFFSET: copy(m->afBlurOffsets, 5); return true;
    case SU_TEXCOORD_WEIGHT: copy(m->afBlurWeights, 5); return true;
    case SU_BLOOM_INTENSITY: v[0] = m->fBloomIntensity; return true;
    case SU_BASE_INTENSITY: v[0] = m->fBaseIntensity; return true;
    case SU_BLOOM_SATURATION: v[0] = m->fBloomSaturation; return true;
    case SU_BASE_SATURATION: v[0] = m->fBaseSaturation; return true;
    case SU_DOF_PARAMS: copy(render->GetDofParams(), 4); return true;
    case SU_LIGHT_DIRECTION:
        // An absent light sends zeros instead of returning false. GL programs keep their uniform
        // values, so sending nothing would leave the previous light shining.
        if (rs.nLighting && rs.nDirLight) copy(rs.afDirLightDir, 3);
        else v[0] = v[1] = v[2] = 0.0f;
        return true;
    case SU_LIGHT_COLOR:
        if (rs.nLighting && rs.nDirLight) copy(rs.afDirLightColor, 4);
        else std::fill(v, v + 4, 0.0f);
        return true;
    case SU_POINT_LIGHT_COLOR:
        if (rs.nLighting && rs.nPointLight) copy(rs.afPointLightColor, 4);
        else std::fill(v, v + 4, 0.0f);
        return true;
    case SU_POINT_LIGHT_PR:
        if (rs.nLighting && rs.nPointLight) {
            copy(rs.afPointLightPos, 3);
            v[3] = rs.fPointLightRange;
        } else {
            std::fill(v, v + 4, 0.0f);
        }
        return true;
    case SU_NOISE_SPEED: copy(render->GetNoiseSpeed(), 2); return true;
    case SU_NOISE_TIME: v[0] = render->GetNoiseTime()[0]; return true;
    case SU_NOISE_TIME2: copy(render->GetNoiseTime(), 2); return true;
    case SU_NOISE_DISTORTION_POWER: v[0] = render->GetNoiseDistortionPower(); return true;
    case SU_NOISE_HEIGHT_POWER: copy(render->GetNoiseHeightPower(), 4); return true;
    case SU_POINT_SIZE:
        copy(m->afCompiler + 2, 3);
        v[3] = m->afCompiler[1];
        return true;
    case SU_POINT_SCALE:
        copy(m->afCompiler + 5, 3);
        v[3] = static_cast<float>(rs.nViewport[3]);
        return true;
    default: return false;
    }
}

// Number of floats to compare, cache and send. Bone and 12-vector kinds never get this far, as
// SendUniforms deals with them first, so the default stands for a single float.
int Floats(EUniformKind k)
{
    switch (k) {
    case UK_MAT4: return 16;
    case UK_VEC4: return 4;
    case UK_VEC3: return 3;
    case UK_VEC2: return 2;
    case UK_FLOAT5: return 5;
    default: return 1;
    }
}

void Send(EUniformKind k, GLint loc, const float* v)
{
    switch (k) {
    case UK_MAT4: sgl::UniformMatrix4fv(loc, 1, v); break;
    case UK_VEC4: sgl::Uniform4fv(loc, 1, v); break;
    case UK_VEC3: sgl::Uniform3fv(loc, 1, v); break;
    case UK_VEC2: sgl::Uniform2fv(loc, 1, v); break;
    case UK_FLOAT5: sgl::Uniform1fv(loc, 5, v); break;
    default: sgl::Uniform1fv(loc, 1, v); break;
    }
}

// Sends the uniforms that the program actually has. With all set, cached values are sent even if
// unchanged, though the cache is still refreshed. The program must already be in use, because
// glUniform calls act on the current one.
void SendUniforms(SOpenGLES2RenderInterface* render, const SOpenGLES2MaterialState* m, SOpenGLES2Program* program,
                  bool all)
{
    float v[16];
    for (auto& entry : program->m_Uniforms) {
        SUniformLocaltion& u = entry.second;
        if (u.nLocation < 0) continue;
        const int32_t id = entry.first;
        const SUniformRule r = RuleOf(id);
        if (r.rule == UR_TEXTURE) continue;
        if (r.kind == UK_BONES) {
            if (render->GetBoneCount() > 0) {
                sgl::UniformMatrix4fv(u.nLocation, render->GetBoneCount(), render->GetBones()[0].m);
                // GL keeps the palette in the program, so clearing the count avoids uploading it
                // again until new bones are set.
                render->ClearBoneCount();
            }
            continue;
        }
        if (r.kind == UK_VEC4X12) {
            sgl::Uniform4fv(u.nLocation, SOpenGLES2MaterialState::DOF_FILTER_VECTORS, &m->afDofFilter[0][0]);
            continue;
        }
        if (id == SU_PRE_PIXEL_PERCENT || id == SU_BASE_PIXEL_PERCENT || id == SU_DOF_COC_FILTER) {
            // These come from the last material state of the render state.
            const SOpenGLES2MaterialState* last = render->GetLastMaterialState();
            if (!last) last = m;
            sgl::Uniform4fv(u.nLocation, 1, id == SU_PRE_PIXEL_PERCENT ? last->afPrePixelPercent : last->afBasePixelPercent);
            continue;
        }
        if (!ValueOf(id, render, m, v)) continue;
        const int n = Floats(r.kind);
        // The cache belongs to this program's uniform entry and is compared bit by bit, so 0.0 and
        // -0.0 count as different and merely cost an extra upload.
        if (r.rule == UR_CHANGED && !all && std::memcmp(u.afCache, v, sizeof(float) * n) == 0) continue;
        if (r.rule == UR_CHANGED) std::memcpy(u.afCache, v, sizeof(float) * n);
        Send(r.kind, u.nLocation, v);
    }
}

struct SGLType {
    GLint size;
    GLenum type;
    GLboolean normalized;
};

// Translates a component type into the arguments of glVertexAttribPointer. The two byte formats
// differ in scale: a byte of 128 arrives as 128.0 from VCT_UBYTE4 but as about 0.502 from
// VCT_UBYTE4N. Size 0 marks an unknown type, for which no pointer is set.
SGLType GLTypeOf(uint32_t type)
{
    switch (type) {
    case VCT_FLOAT1: return {1, GL_FLOAT, GL_FALSE};
    case VCT_FLOAT2: return {2, GL_FLOAT, GL_FALSE};
    case VCT_FLOAT3: return {3, GL_FLOAT, GL_FALSE};
    case VCT_FLOAT4: return {4, GL_FLOAT, GL_FALSE};
    case VCT_USHORT1: return {1, GL_UNSIGNED_SHORT, GL_FALSE};
    case VCT_USHORT2: return {2, GL_UNSIGNED_SHORT, GL_FALSE};
    case VCT_USHORT3: return {3, GL_UNSIGNED_SHORT, GL_FALSE};
    case VCT_USHORT4: return {4, GL_UNSIGNED_SHORT, GL_FALSE};
    case VCT_UBYTE4: return {4, GL_UNSIGNED_BYTE, GL_FALSE};
    case VCT_UBYTE4N: return {4, GL_UNSIGNED_BYTE, GL_TRUE};
    default: return {0, GL_FLOAT, GL_FALSE};
    }
}

// Picks a texture matrix slot from the coordinate source. From 0x1000 up, ranges decide, so 0x3000
// gives 5; 0x200, 0x400 and 0x800 must match exactly, and everything else uses slot 0.
int TexMatIndex(int32_t mask)
{
    if (mask >= 0x8000) return 7;
    if (mask >= 0x4000) return 6;
    if (mask >= 0x2000) return 5;
    if (mask >= 0x1000) return 4;
    if (mask == 0x800) return 3;
    if (mask == 0x400) return 2;
    if (mask == 0x200) return 1;
    return 0;
}

}  // namespace

// Sends the pending state to GL, mostly by comparing it with the current state and updating that
// copy alongside each call. The copy must mirror GL exactly: a change made elsewhere without the
// adapter's invalid flags would make a needed call be skipped here.
bool SGLES2ApplyState(SOpenGLES2RenderInterface* render, SOpenGLES2MaterialState* material)
{
    SOpenGLES2Adapter* adapter = render->GetAdapter();
    SGLES2GLState& p = adapter->GetPendingGLState();
    SGLES2GLState& c = adapter->GetCurrentGLState();
    // Checked before the first GL call, so a refused apply leaves both GL and the current state as
    // they were.
    if (!p.pDecl || !p.nVertexBuffer || !p.pProgram || p.pProgram->m_nProgram == 0) return false;

    // 1. Vertex input.
    if (adapter->IsVertexBindingInvalid() || p.nStreamOffset != c.nStreamOffset || p.nStride != c.nStride ||
        p.nVertexBuffer != c.nVertexBuffer || p.nVertexBase != c.nVertexBase || p.pDecl != c.pDecl) {
        std::fill(p.nAttributes, p.nAttributes + SGLES2GLState::MAX_ATTRIBUTES, uint8_t(0));
        c.pDecl = p.pDecl;
        // Must come before the pointer calls, since glVertexAttribPointer captures the buffer
        // bound at that moment.
        if (c.nVertexBuffer != p.nVertexBuffer || adapter->IsVertexBindingInvalid())
            sgl::BindBuffer(GL_ARRAY_BUFFER, p.nVertexBuffer);
        adapter->ValidateVertexBinding();
        c.nStreamOffset = p.nStreamOffset;
        c.nStride = p.nStride;
        c.nVertexBuffer = p.nVertexBuffer;
        c.nVertexBase = p.nVertexBase;
        const SVertexComponent* comps = p.pDecl->GetComponents(0);
        const uint32_t count = std::min<uint32_t>(p.pDecl->GetComponentCount(0), SGLES2GLState::MAX_ATTRIBUTES);
        uintptr_t offset = 0;
        // The component index serves as the attribute location, and components are taken as
        // tightly packed in declaration order. With a base of 4096, a stream offset of 64 and a
        // first component of 12 bytes, the first two attributes start at 4160 and 4172.
        for (uint32_t i = 0; i < count; ++i) {
            const SGLType t = GLTypeOf(comps[i].m_nType);
            if (t.size)
                sgl::VertexAttribPointer(i, t.size, t.type, t.normalized, static_cast<GLsizei>(p.nStride),
                                         uintptr_t(p.nVertexBase) + p.nStreamOffset + offset);
            offset += SVertexComponentSize(comps[i].m_nType);
            p.nAttributes[i] = 1;
        }
    }
    // Runs even when the pointers were left alone, and toggles only the arrays whose state differs
    // from GL's.
    for (GLuint i = 0; i < SGLES2GLState::MAX_ATTRIBUTES; ++i) {
        if (p.nAttributes[i] == c.nAttributes[i]) continue;
        if (p.nAttributes[i]) sgl::EnableVertexAttribArray(i);
        else sgl::DisableVertexAttribArray(i);
        c.nAttributes[i] = p.nAttributes[i];
    }

    // 2. Fixed state, each only when it differs.
    if (p.nDepthFunc != c.nDepthFunc) {
        sgl::DepthFunc(p.nDepthFunc);
        c.nDepthFunc = p.nDepthFunc;
    }
    if (p.nDepthWrite != c.nDepthWrite) {
        sgl::DepthMask(p.nDepthWrite ? GL_TRUE : GL_FALSE);
        c.nDepthWrite = p.nDepthWrite;
    }
    if (p.nBlend) {
        // Turning blending on resends the factors as well, even if they match the recorded ones.
        if (!c.nBlend || p.nBlendSrc != c.nBlendSrc || p.nBlendDst != c.nBlendDst) {
            sgl::BlendFunc(p.nBlendSrc, p.nBlendDst);
            c.nBlendSrc = p.nBlendSrc;
            c.nBlendDst = p.nBlendDst;
        }
        if (!c.nBlend) sgl::Enable(GL_BLEND);
    } else if (c.nBlend) {
        sgl::Disable(GL_BLEND);
    }
    c.nBlend = p.nBlend;
    if (std::memcmp(p.nColorMask, c.nColorMask, 4) != 0) {
        sgl::ColorMask(p.nColorMask[0], p.nColorMask[1], p.nColorMask[2], p.nColorMask[3]);
        std::memcpy(c.nColorMask, p.nColorMask, 4);
    }
    if (p.nCull) {
        if (!c.nCull) sgl::Enable(GL_CULL_FACE);
        if (!c.nCull || p.nCullFace != c.nCullFace) sgl::CullFace(p.nCullFace);
        c.nCullFace = p.nCullFace;
    } else if (c.nCull) {
        sgl::Disable(GL_CULL_FACE);
    }
    c.nCull = p.nCull;

    // 3. The element buffer at every apply: uploads and other users bind their own.
    sgl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, p.nIndexBuffer);
    adapter->ValidateIndexBinding();
    c.nIndexBuffer = p.nIndexBuffer;
    c.nIndexOffset = p.nIndexOffset;
    c.nIndexBase = p.nIndexBase;

    // 4. Program and uniforms.
    SOpenGLES2Program* program = p.pProgram;
    if (program != c.pProgram) {
        c.pProgram = program;
        sgl::UseProgram(program->m_nProgram);
        // Sampler and texture matrix uniforms are stored per program, so a switch makes every unit
        // stale even if its texture is still bound. This has to happen before the flag is read for
        // the unit loop.
        adapter->InvalidateTextureBinding();
        SendUniforms(render, material, program, true);
    } else {
        SendUniforms(render, material, program, false);
    }

    // 6. Texture units.
    const int32_t n = UnitLimit(adapter);
    // Read once, so that all units are handled alike; it is validated only after the loop.
    const bool invalid = adapter->IsTextureBindingInvalid() != 0;
    for (int32_t i = 0; i < n; ++i) {
        const SGLES2TextureUnit& pu = p.Units[i];
        SGLES2TextureUnit& cu = c.Units[i];
        if (!invalid && pu == cu) continue;
        if (!pu.nEnabled) {
            if (cu.nEnabled || invalid) {
                sgl::ActiveTexture(GL_TEXTURE0 + i);
                sgl::BindTexture(cu.nTarget, 0);
            }
            cu = pu;
            continue;
        }
        sgl::ActiveTexture(GL_TEXTURE0 + i);
        auto it = program->m_Uniforms.find(pu.nAlpha ? SU_TEXTURE0_ALPHA + pu.nAlphaStage : SU_TEXTURE0 + i);
        // The program does not sample this unit. Recording texture 0 instead of the pending name
        // keeps the current state true to GL, so the unit compares as different and its texture is
        // bound once a program uses it.
        if (it == program->m_Uniforms.end() || it->second.nLocation < 0) {
            sgl::BindTexture(GL_TEXTURE_2D, 0);
            cu = pu;
            cu.nTexture = 0;
            cu.nTarget = GL_TEXTURE_2D;
            continue;
        }
        sgl::Uniform1i(it->second.nLocation, i);
        if (pu.nHasMatrix) {
            const int k = TexMatIndex(material->Key.Stages[i].nTexCoordSource);
            auto m = program->m_Uniforms.find(SU_TEXMAT0 + k);
            if (m != program->m_Uniforms.end() && m->second.nLocation >= 0)
                sgl::UniformMatrix4fv(m->second.nLocation, 1, pu.Matrix.m);
        }
        // If only the matrix changed, the new matrix has gone out above and the costlier texture
        // bind is skipped.
        if (invalid || pu.nTexture != cu.nTexture || pu.nTarget != cu.nTarget) sgl::BindTexture(pu.nTarget, pu.nTexture);
        cu = pu;
    }
    adapter->ValidateTextureBinding();
    return true;
}
