// The render interface: state stack, transforms, lights, streams, materials and draws.
#include "engine/gles2/render_interface.h"

#include <algorithm>
#include <cstring>

#include "engine/core/graphic_log.h"
#include "engine/gles2/gles2_ext.h"
#include "engine/gles2/gles2_gl.h"
#include "engine/gles2/material_compiler.h"
#include "engine/gles2/opengles2_adapter.h"
#include "engine/graphic/texture.h"

// Keeps a stack of rendering states and turns engine calls into OpenGL ES 2 draws. Setters for
// transforms, lights, fog, streams and materials write to the top entry, while viewport, render
// target, clear and scissor calls reach GL at once. PushState copies the top entry and PopState
// returns to the one below, so changes made in between are undone. Gray, depth function, depth of
// field, bones and noise live in the object itself and survive a pop. DrawPrimitive passes this
// object and the entry's one material to SGLES2TransferState and SGLES2ApplyState, then draws.
// Order matters: the view matrix goes before lights, and ResetDrawState before SetMaterial.
SOpenGLES2RenderInterface::SOpenGLES2RenderInterface(SOpenGLES2Adapter* adapter) : m_pAdapter(adapter) {}

// Releases pool references down to and including entry 0, which BeginFrame leaves alone. Entries
// above m_nDepth need no visit, since PopState has already dropped theirs. The adapter is not
// deleted here.
SOpenGLES2RenderInterface::~SOpenGLES2RenderInterface()
{
    for (int32_t d = m_nDepth; d >= 0; --d) DropMaterialStates(m_States[d]);
}

// Writes the frame's viewport and default framebuffer into the bottom entry, then pushes a copy
// for the frame to work on. Other values in entry 0, such as matrices and lights, carry over from
// one frame to the next.
void SOpenGLES2RenderInterface::BeginFrame(const SRenderTargetDesc& desc, GLuint defaultFrameBuffer)
{
    // Entries above the bottom still listed states if a frame ended unbalanced.
    for (int32_t d = m_nDepth; d > 0; --d) DropMaterialStates(m_States[d]);
    m_nDepth = 0;
    SOpenGLES2SavedState& s = m_States[0];
    s.nViewport[0] = 0;
    s.nViewport[1] = 0;
    s.nViewport[2] = desc.nWidth;
    s.nViewport[3] = desc.nHeight;
    s.nFrameBuffer = defaultFrameBuffer;
    glViewport(0, 0, desc.nWidth, desc.nHeight);
    PushState();
}

// Removes the entry BeginFrame pushed. If the caller left the frame with extra pushes, this
// removes just one of them and the next BeginFrame drops the rest.
void SOpenGLES2RenderInterface::EndFrame() { PopState(); }

// Gives back one pool reference per listed state. Zeroing the count makes a second call on the
// same entry do nothing, so a reference cannot be released twice.
void SOpenGLES2RenderInterface::DropMaterialStates(SOpenGLES2SavedState& state)
{
    for (int32_t i = 0; i < state.nMaterialStates; ++i) m_Pool.Release(state.pMaterialStates[i]);
    state.nMaterialStates = 0;
}

// Needed after an entry is copied: the copy duplicates the pointers but not their references, and
// both entries will later release them.
void SOpenGLES2RenderInterface::AddMaterialStateRefs(SOpenGLES2SavedState& state)
{
    for (int32_t i = 0; i < state.nMaterialStates; ++i) m_Pool.AddRef(state.pMaterialStates[i]);
}

SOpenGLES2MaterialState* SOpenGLES2RenderInterface::GetLastMaterialState()
{
    SOpenGLES2SavedState& s = m_States[m_nDepth];
    return s.nMaterialStates > 0 ? s.pMaterialStates[s.nMaterialStates - 1] : nullptr;
}

// Copies the whole top entry, so the new level starts with the same state as its parent. The
// caller must check the result: after a refused push, a matching PopState would remove the
// enclosing level instead.
bool SOpenGLES2RenderInterface::PushState()
{
    // Deeper nesting than the stack holds is refused instead of running off its end.
    if (m_nDepth + 1 >= STATE_STACK) {
        SGraphicLogLine() << "Warning: PushState beyond " << int(STATE_STACK) << " states refused! ";
        return false;
    }
    // The slot being overwritten holds no references at this point, because PopState and
    // BeginFrame drop them when a level is left. The copied pointers get their own references
    // below.
    m_States[m_nDepth + 1] = m_States[m_nDepth];
    ++m_nDepth;
    AddMaterialStateRefs(m_States[m_nDepth]);
    return true;
}

// Returns to the entry below and sends GL just what was set immediately, the framebuffer and
// viewport. Entry 0 is never popped; a call at depth 0 reports success and changes nothing.
bool SOpenGLES2RenderInterface::PopState()
{
    if (m_nDepth == 0) return true;
    // The reference stays valid after the depth is lowered, because the entry is still in the
    // array. Its material references are released at the end.
    SOpenGLES2SavedState& popped = m_States[m_nDepth];
    --m_nDepth;
    const SOpenGLES2SavedState& s = m_States[m_nDepth];
    if (s.nFrameBuffer != popped.nFrameBuffer) {
        // The discard applies to the framebuffer bound now, so it must come before the bind below.
        // It tells the driver that depth and stencil of the target being left need not be kept;
        // the colour is not listed and stays. Code that returns to that target later cannot count
        // on its old depth.
        if (SGLES2HasExtension(GLES2_EXT_DISCARD_FRAMEBUFFER) && g_pfnDiscardFramebufferEXT) {
            const GLenum attachments[2] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
            g_pfnDiscardFramebufferEXT(GL_FRAMEBUFFER, 2, attachments);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, s.nFrameBuffer);
        glViewport(s.nViewport[0], s.nViewport[1], s.nViewport[2], s.nViewport[3]);
    } else if (std::memcmp(s.nViewport, popped.nViewport, sizeof(s.nViewport)) != 0) {
        glViewport(s.nViewport[0], s.nViewport[1], s.nViewport[2], s.nViewport[3]);
    }
    DropMaterialStates(popped);
    return true;
}

// Calls GL at once and records the rectangle in the top entry, which PopState compares against to
// decide whether a viewport must be restored.
bool SOpenGLES2RenderInterface::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    glViewport(x, y, width, height);
    SOpenGLES2SavedState& s = m_States[m_nDepth];
    s.nViewport[0] = x;
    s.nViewport[1] = y;
    s.nViewport[2] = width;
    s.nViewport[3] = height;
    return true;
}

// Clears the chosen buffers of the bound framebuffer. The colour is packed as alpha, red, green,
// blue from the high byte down: 0x80FF0000 gives red 1.0, green and blue 0, and alpha 128/255,
// about 0.5.
bool SOpenGLES2RenderInterface::Clear(bool clearColor, uint32_t color, bool clearDepth, float depth,
                                      bool clearStencil, uint32_t stencil)
{
    GLbitfield bits = 0;
    if (clearColor) {
        glClearColor(static_cast<float>((color >> 16) & 0xFF) / 255.0f, static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                     static_cast<float>(color & 0xFF) / 255.0f, static_cast<float>((color >> 24) & 0xFF) / 255.0f);
        // glClear honours the colour mask; a depth-of-field pass can leave it alpha-only in GL.
        uint8_t* mask = m_pAdapter->GetCurrentGLState().nColorMask;
        // Only the record of what GL holds is corrected here. The pending record keeps the mask
        // that was asked for.
        if (!mask[0] || !mask[1] || !mask[2] || !mask[3]) {
            sgl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            mask[0] = mask[1] = mask[2] = mask[3] = 1;
        }
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (clearDepth) {
        glClearDepthf(depth);
        // glClear skips depth while depth writes are masked off, so they are switched on first.
        // Both the current and the pending record are updated, which leaves depth writing on after
        // the clear.
        glDepthMask(GL_TRUE);
        m_pAdapter->GetCurrentGLState().nDepthWrite = 1;
        m_pAdapter->GetPendingGLState().nDepthWrite = 1;
        glEnable(GL_DEPTH_TEST);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearStencil) {
        glClearStencil(static_cast<GLint>(stencil));
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    // glClear ignores the viewport but obeys the scissor rectangle, so a scissor left on by
    // SetScissor limits the cleared area.
    if (bits) glClear(bits);
    return true;
}

// Binds the framebuffer of the texture the adapter finds for this bitmap and fits the viewport to
// it. A null target is refused; the way back to the previous target is PopState.
bool SOpenGLES2RenderInterface::SetRenderTarget(SBitmapMaterial* target)
{
    SOpenGLES2Texture* texture = target ? m_pAdapter->FindTexture(target) : nullptr;
    if (!texture) {
        SGraphicLogLine() << "Warning: SetRenderTarget Failed! ";
        return false;
    }
    SOpenGLES2SavedState& s = m_States[m_nDepth];
    const GLuint fbo = texture->GetFrameBuffer();
    // Choosing the target that is already bound returns early, so a viewport set on it by hand is
    // kept.
    if (fbo == 0 || fbo == s.nFrameBuffer) return true;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // PopState compares this name with the entry below to know that it must rebind.
    s.nFrameBuffer = fbo;
    int32_t w = static_cast<int32_t>(texture->GetWidth()), h = static_cast<int32_t>(texture->GetHeight());
    // With down-sampling enabled the viewport is one and a half times the reported texture size,
    // in integer arithmetic: 200 by 101 becomes 300 by 151.
    if (m_pAdapter->GetEngineCapability().m_DownSampleEnable) {
        w = w * 3 / 2;
        h = h * 3 / 2;
    }
    return SetViewport(0, 0, w, h);
}

bool SOpenGLES2RenderInterface::SetCullMode(int32_t mode)
{
    m_States[m_nDepth].nCullMode = mode;
    return true;
}

// Unpacks the same high-to-low alpha, red, green, blue layout that Clear takes, and stores the
// parts as red, green, blue, alpha from 0 to 1.
bool SOpenGLES2RenderInterface::SetAmbientColor(uint32_t color)
{
    float* a = m_States[m_nDepth].afAmbient;
    a[0] = static_cast<float>((color >> 16) & 0xFF) / 255.0f;
    a[1] = static_cast<float>((color >> 8) & 0xFF) / 255.0f;
    a[2] = static_cast<float>(color & 0xFF) / 255.0f;
    a[3] = static_cast<float>((color >> 24) & 0xFF) / 255.0f;
    return true;
}

// Turning lighting off also forgets both lights in this entry. Turning it on again does not bring
// them back, so SetLight has to be called anew.
bool SOpenGLES2RenderInterface::SetLightingState(int32_t lighting, int32_t second, int32_t vertexColor,
                                                 int32_t overbright, SBitmapMaterial* lightMap, int32_t lightMapCoordSet)
{
    SOpenGLES2SavedState& s = m_States[m_nDepth];
    s.nLighting = lighting;
    s.nLighting2 = second;
    s.nVertexColor = vertexColor;
    s.nOverbright = overbright;
    s.pLightMap = lightMap;
    s.nLightMapCoordSet = lightMapCoordSet;
    if (!lighting) {
        s.nDirLight = 0;
        s.nPointLight = 0;
    }
    return true;
}

// An entry holds at most one directional and one point light, both stored in view space. The view
// matrix is read at the time of the call, so SetTransform with kind 1 must come first; a later
// view change does not move lights already set.
bool SOpenGLES2RenderInterface::SetLight(int32_t index, const SLightRecord* light)
{
    if (index >= 8 || (light && light->nType == SLightRecord::OTHER)) return true;
    SOpenGLES2SavedState& s = m_States[m_nDepth];
    // Index 0 starts a new set of lights, so the others must follow it. A null light clears both,
    // whatever its index below 8.
    if (index == 0 || !light) {
        s.nDirLight = 0;
        s.nPointLight = 0;
        if (!light) return true;
    }
    // The record's bytes run blue, green, red, alpha and are reordered here: {0, 128, 255, 255}
    // becomes about 1.0, 0.5, 0, 1.0.
    const float color[4] = {light->Color[2] / 255.0f, light->Color[1] / 255.0f, light->Color[0] / 255.0f,
                            light->Color[3] / 255.0f};
    const SMatrix4& v = s.View;
    if (light->nType == SLightRecord::DIRECTIONAL) {
        const float* d = light->afDirection;
        // Multiplies as a row vector by the upper three rows of the view matrix. Row 3, the
        // translation, is left out because a direction has no position. A later directional light
        // replaces an earlier one.
        for (int c = 0; c < 3; ++c) s.afDirLightDir[c] = d[0] * v(0, c) + d[1] * v(1, c) + d[2] * v(2, c);
        std::fill(s.afDirLightPos, s.afDirLightPos + 3, 0.0f);
        std::memcpy(s.afDirLightColor, color, sizeof(color));
        s.nDirLight = 1;
    } else if (light->nType == SLightRecord::POINT) {
        // The first point light since the last reset wins, unlike directional lights, so callers
        // should pass the most important one first.
        if (s.nPointLight) return true;
        const float* p = light->afPosition;
        float r[4];
        // The position does take the translation row. With an otherwise identity view whose row 3
        // is (0, 0, 10, 1), the point (1, 2, 3) becomes (1, 2, 13, 1).
        for (int c = 0; c < 4; ++c) r[c] = p[0] * v(0, c) + p[1] * v(1, c) + p[2] * v(2, c) + v(3, c);
        // Guards the division by w; a zero w leaves the coordinates unscaled.
        const float inv = r[3] != 0.0f ? 1.0f / r[3] : 1.0f;
        for (int c = 0; c < 3; ++c) s.afPointLightPos[c] = r[c] * inv;
        std::memcpy(s.afPointLightColor, color, sizeof(color));
        s.fPointLightRange = light->fRange;
        std::memcpy(s.afPointLightExtra, light->afExtra, sizeof(s.afPointLightExtra));
        s.nPointLight = 1;
    }
    return true;
}

bool SOpenGLES2RenderInterface::SetFog(int32_t enable, float start, float end, uint32_t color)
{
    SOpenGLES2SavedState& s = m_States[m_nDepth];
    s.nFog = enable;
    s.fFogStart = start;
    s.fFogEnd = end;
    s.nFogColor = color;
    return true;
}

// Kind 0 is world, 1 view and 2 projection; others return null. The result points into the current
// stack entry, so it does not follow a later PushState, and after a pop that slot can be
// overwritten by another level.
const SMatrix4* SOpenGLES2RenderInterface::SetTransform(int32_t kind, const SMatrix4& matrix)
{
    SOpenGLES2SavedState& s = m_States[m_nDepth];
    SMatrix4* target = kind == 0 ? &s.World : kind == 1 ? &s.View : kind == 2 ? &s.Projection : nullptr;
    if (!target) return nullptr;
    *target = matrix;
    return target;
}

bool SOpenGLES2RenderInterface::EnableGray(int32_t on)
{
    m_nGray = on;
    return true;
}

// Binds a single static stream. Its data is uploaded again only when the stream's revision differs
// from the one the buffer holds.
bool SOpenGLES2RenderInterface::SetVertexStream(int32_t vertexKind, SVertexStream* stream)
{
    if (!stream) return false;
    SOpenGLES2SavedState& s = m_States[m_nDepth];
    // The flag goes on the material state listed at this moment. SetMaterial replaces that state
    // with a fresh one, so for these vertex kinds the material has to be set before the stream.
    if ((vertexKind == 12 || vertexKind == 18) && s.nLighting) {
        if (SOpenGLES2MaterialState* last = GetLastMaterialState()) last->Key.nPixelFlags |= PF_DIRECTIONAL_LIGHT;
    }
    for (int i = 1; i < SOpenGLES2SavedState::MAX_STREAMS; ++i) s.pVertexBuffers[i] = nullptr;
    const SVertexStream* const streams[1] = {stream};
    SOpenGLES2VertexDecl* decl = m_pAdapter->FindVertexDecl(streams, 1);
    if (!decl) return false;
    SOpenGLES2VertexStream_VBO* buffer = m_pAdapter->FindOrCreateVertexBuffer(stream->GetCacheID());
    if (!buffer) return false;
    if (buffer->GetRevision() != stream->GetCacheRevision() && buffer->Upload(*stream) < 0) return false;
    buffer->SetLastUsedFrame(m_pAdapter->GetFrameCounter());
    s.pDecl = decl;
    s.pVertexBuffers[0] = buffer;
    s.nStrides[0] = stream->GetStride();
    s.nOffsets[0] = 0;
    s.nStreamCount = 1;
    s.nVertexKind = vertexKind;
    return true;
}

// Binds a single stream from the numbered dynamic buffer. Outside batch mode the data is appended
// now; in batch mode SetDynamicVertexMode has already uploaded it and only an offset is needed.
bool SOpenGLES2RenderInterface::SetDynamicVertexStream(int32_t vertexKind, SVertexStream* stream, int32_t n)
{
    if (!stream || n < 0) return false;
    const SVertexStream* const streams[1] = {stream};
    SOpenGLES2VertexDecl* decl = m_pAdapter->FindVertexDecl(streams, 1);
    if (!decl) return false;
    SOpenGLES2VertexStream_VBO* buffer = m_pAdapter->GetDynamicVertexBuffer(static_cast<uint32_t>(n));
    if (!buffer) return false;
    const bool batch = m_nDynamicVertexMode == 2 || buffer->State().nBatchMode == 2;
    if (!batch && buffer->Append(*stream) < 0) return false;
    SOpenGLES2SavedState& s = m_States[m_nDepth];
    s.pVertexBuffers[0] = buffer;
    s.nStrides[0] = stream->GetStride();
    // In a batch, m_nDynamicOffset tells where this stream's data lies within the shared upload.
    s.nOffsets[0] = batch ? stream->m_nDynamicOffset : 0;
    s.nStreamCount = 1;
    s.pDecl = decl;
    s.nVertexKind = vertexKind;
    return true;
}

bool SOpenGLES2RenderInterface::SetVertexStreams(int32_t vertexKind, SVertexStream** streams, int32_t count)
{
    if (!streams || count <= 0 || count > SOpenGLES2SavedState::MAX_STREAMS) return false;
    // Null streams are refused before the entry is touched.
    for (int32_t i = 0; i < count; ++i)
        if (!streams[i]) return false;
    // The streams' own layout: a draw with the declaration of an earlier stream reads the wrong
    // attributes, or fails when there was none.
    SOpenGLES2VertexDecl* decl = m_pAdapter->FindVertexDecl(streams, static_cast<uint32_t>(count));
    if (!decl) return false;
    SOpenGLES2SavedState& s = m_States[m_nDepth];
    for (int32_t i = 0; i < count; ++i) {
        SVertexStream* stream = streams[i];
        SOpenGLES2VertexStream_VBO* buffer = nullptr;
        // Dynamic streams are appended to dynamic buffer 0, while static ones have their own
        // buffer, found by cache ID and refreshed on a revision change.
        if (stream->IsDynamic()) {
            buffer = m_pAdapter->GetDynamicVertexBuffer(0);
            if (!buffer || buffer->Append(*stream) < 0) return false;
        } else {
            buffer = m_pAdapter->FindOrCreateVertexBuffer(stream->GetCacheID());
            if (!buffer) return false;
            if (buffer->GetRevision() != stream->GetCacheRevision() && buffer->Upload(*stream) < 0) return false;
            buffer->SetLastUsedFrame(m_pAdapter->GetFrameCounter());
        }
        s.pVertexBuffers[i] = buffer;
        s.nStrides[i] = stream->GetStride();
        s.nOffsets[i] = 0;
    }
    // Clears the slots left from an earlier call that used more streams.
    for (int32_t i = count; i < SOpenGLES2SavedState::MAX_STREAMS; ++i) s.pVertexBuffers[i] = nullptr;
    s.nStreamCount = static_cast<uint32_t>(count);
    s.pDecl = decl;
    s.nVertexKind = vertexKind;
    return true;
}

// Null switches the entry to non-indexed drawing, since DrawPrimitive chooses its GL call by this
// pointer.
bool SOpenGLES2RenderInterface::SetIndexStream(SIndexStream* stream)
{
    SOpenGLES2SavedState& s = m_States[m_nDepth];
    if (!stream) {
        s.pIndexBuffer = nullptr;
        return true;
    }
    SOpenGLES2IndexStream_IOB* buffer = m_pAdapter->FindOrCreateIndexBuffer(stream->GetCacheID());
    if (!buffer) return false;
    if (buffer->GetRevision() != stream->GetCacheRevision()) {
        // Upload is also given the GL names of the vertex buffers bound in this entry, so the
        // vertex streams should be set before the index stream.
        GLuint names[SOpenGLES2SavedState::MAX_STREAMS];
        uint32_t count = 0;
        for (uint32_t i = 0; i < s.nStreamCount && i < SOpenGLES2SavedState::MAX_STREAMS; ++i)
            if (s.pVertexBuffers[i]) names[count++] = s.pVertexBuffers[i]->State().nBuffer;
        if (!buffer->Upload(*stream, names, count)) return false;
    }
    buffer->SetLastUsedFrame(m_pAdapter->GetFrameCounter());
    s.pIndexBuffer = buffer;
    s.nIndexOffset = 0;
    stream->SetOffset(0);
    return true;
}

// Works like SetDynamicVertexStream: batched indices are already in the buffer and are reached
// through the stream's offset, others are appended here.
bool SOpenGLES2RenderInterface::SetDynamicIndexStream(SIndexStream* stream, int32_t n)
{
    if (!stream || n < 0) return false;
    SOpenGLES2IndexStream_IOB* buffer = m_pAdapter->GetDynamicIndexBuffer(static_cast<uint32_t>(n));
    if (!buffer) return false;
    SOpenGLES2SavedState& s = m_States[m_nDepth];
    if (m_nDynamicIndexMode == 2 || buffer->State().nBatchMode == 2) {
        s.pIndexBuffer = buffer;
        s.nIndexOffset = stream->m_nDynamicOffset;
        return true;
    }
    if (!buffer->Append(*stream)) return false;
    s.pIndexBuffer = buffer;
    s.nIndexOffset = 0;
    return true;
}

// Replaces the entry's material list with one state, copied from the default and then filled in by
// the compiler. Levels below keep their own references, so dropping this entry's does not free
// states they still list.
bool SOpenGLES2RenderInterface::SetMaterial(SMaterial* material)
{
    SOpenGLES2SavedState& s = m_States[m_nDepth];
    DropMaterialStates(s);
    s.pMaterialStates[0] = m_Pool.AllocState(&m_DefaultMaterialState);
    s.nMaterialStates = 1;
    SFilterInfo info;
    info.nColorOp = 6;
    if (!SGLES2CompileMaterial(this, material, &info)) return false;
    // Reads a word stored by ResetDrawState, so changing that word after SetMaterial has no effect
    // on the material already compiled.
    if (s.nDrawState[2]) SGLES2BlendByVertexAlpha(s.pMaterialStates[0]);
    return true;
}

bool SOpenGLES2RenderInterface::ResetDrawState(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4,
                                               uint32_t w5)
{
    const uint32_t words[6] = {w0, w1, w2, w3, w4, w5};
    std::copy(words, words + 6, m_States[m_nDepth].nDrawState);
    return true;
}

// Takes a count of primitives and converts it to vertices or indices. It needs exactly one
// material state in the entry, as SetMaterial leaves it, and fails otherwise.
bool SOpenGLES2RenderInterface::DrawPrimitive(int32_t type, int32_t firstVertex, int32_t count, int32_t firstIndex)
{
    SOpenGLES2SavedState& s = m_States[m_nDepth];
    if (s.nMaterialStates != 1) return false;
    SOpenGLES2MaterialState* material = s.pMaterialStates[0];
    GLenum mode = GL_TRIANGLES;
    GLsizei n = 0;
    switch (type) {
    case 0: mode = GL_POINTS; n = count; break;
    case 1: mode = GL_LINES; n = 2 * count; break;
    case 3: mode = GL_TRIANGLES; n = 3 * count; break;
    // Strips and fans share vertices, so after the first two each vertex adds a triangle: 4
    // triangles take 6 vertices, where a list takes 12.
    case 4: mode = GL_TRIANGLE_STRIP; n = count + 2; break;
    case 5: mode = GL_TRIANGLE_FAN; n = count + 2; break;
    default: break;
    }
    auto draw = [&]() {
        if (s.pIndexBuffer) {
            // The start is a byte offset made of three parts, with two bytes per index. With
            // nIndexOffset 0, firstIndex 30 and nLastOffset 600, reading starts at byte 660.
            sgl::DrawElements(mode, n, uintptr_t(s.nIndexOffset) + 2u * uintptr_t(firstIndex) +
                                           s.pIndexBuffer->State().nLastOffset);
            // The index buffer is unbound after the draw, and the current-state record must say so
            // too; otherwise it would claim a binding GL no longer has.
            sgl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            m_pAdapter->GetCurrentGLState().nIndexBuffer = 0;
        } else {
            sgl::DrawArrays(mode, firstVertex, n);
        }
    };
    if (!SGLES2TransferState(this, material, true) || !SGLES2ApplyState(this, material)) return false;
    draw();
    // With depth of field on, a blended material is drawn a second time, with the last argument of
    // SGLES2TransferState set to false. Vertex kinds 14 and 16 are left out of this pass.
    if (m_nDofEnable && material->nBlendEnable && s.nVertexKind != 14 && s.nVertexKind != 16) {
        if (!SGLES2TransferState(this, material, false) || !SGLES2ApplyState(this, material)) return false;
        draw();
    }
    // Asks for full colour writes again, so a mask chosen for this draw does not carry into the
    // next one. This changes the pending record, not GL itself.
    uint8_t* mask = m_pAdapter->GetPendingGLState().nColorMask;
    mask[0] = mask[1] = mask[2] = mask[3] = 1;
    return true;
}

// Copies the matrices, so the caller's array is not needed afterwards. Counts above MAX_BONES are
// cut to that limit and still report success.
bool SOpenGLES2RenderInterface::SetSkinnedBoneMatries(int32_t count, const SMatrix4* matrices)
{
    if (!matrices || count < 0) return false;
    count = std::min<int32_t>(count, MAX_BONES);
    for (int32_t i = 0; i < count; ++i) m_Bones[i] = matrices[i];
    m_nBoneCount = count;
    return true;
}

bool SOpenGLES2RenderInterface::SetZFunction(int32_t enable, int32_t func)
{
    m_nZFuncEnable = enable;
    m_nZFunc = func;
    return true;
}

// Takes edges, with the y pair first, and converts them to GL's origin and size: y 10 to 110 and x
// 20 to 220 become glScissor(20, 10, 200, 100). The scissor is not in the saved state, so PopState
// does not restore it; callers must switch it off themselves.
bool SOpenGLES2RenderInterface::SetScissor(int32_t enable, int32_t y0, int32_t y1, int32_t x0, int32_t x1)
{
    if (enable) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(x0, y0, x1 - x0, y1 - y0);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    return true;
}

bool SOpenGLES2RenderInterface::SetDepthOfField(int32_t enable, float a, float b, float c)
{
    m_nDofEnable = enable;
    m_afDofParams[0] = a;
    m_afDofParams[1] = b;
    m_afDofParams[2] = c;
    return true;
}

namespace {

// Mode 0 drops what is batched, mode 2 uploads it into the numbered buffer; vertex and index
// streams switch the same way.
template <class Buffer>
bool SwitchDynamicMode(SOpenGLES2Adapter* adapter, Buffer* buffer, int32_t mode, std::vector<uint8_t>& batch)
{
    // A missing buffer is accepted here, as the batch can be emptied without one, but mode 2 needs
    // a buffer to upload into. Mode 1 changes nothing here; it just lets the add calls through.
    if (mode == 0) {
        batch.clear();
        if (buffer) buffer->State().nBatchMode = 0;
    } else if (mode == 2) {
        if (!buffer) return false;
        adapter->FlushBatch(buffer);
        // The mark stays on the buffer until mode 0 is set for it, so the stream setters keep
        // using offsets into the batch instead of appending.
        buffer->State().nBatchMode = 2;
    }
    return true;
}

}  // namespace

// A batch goes through mode 1, the adds, mode 2 with a buffer number, the draws, then mode 0. A
// negative number means no buffer, which suits modes 0 and 1 but makes mode 2 fail.
bool SOpenGLES2RenderInterface::SetDynamicVertexMode(int32_t mode, int32_t n)
{
    SOpenGLES2VertexStream_VBO* buffer = n >= 0 ? m_pAdapter->GetDynamicVertexBuffer(static_cast<uint32_t>(n)) : nullptr;
    m_nDynamicVertexMode = mode;
    return SwitchDynamicMode(m_pAdapter, buffer, mode, SGLES2VertexBatch());
}

// Streams are collected only in mode 1, before the batch is uploaded. The second argument is
// ignored; the buffer is chosen when mode 2 is set.
bool SOpenGLES2RenderInterface::AddDynamicVertexStream(SVertexStream* stream, int32_t)
{
    if (m_nDynamicVertexMode != 1) return false;
    return m_pAdapter->AddToBatch(stream);
}

// Vertex and index batches keep separate modes, so a caller batching both must switch both.
bool SOpenGLES2RenderInterface::SetDynamicIndexMode(int32_t mode, int32_t n)
{
    SOpenGLES2IndexStream_IOB* buffer = n >= 0 ? m_pAdapter->GetDynamicIndexBuffer(static_cast<uint32_t>(n)) : nullptr;
    m_nDynamicIndexMode = mode;
    return SwitchDynamicMode(m_pAdapter, buffer, mode, SGLES2IndexBatch());
}

bool SOpenGLES2RenderInterface::AddDynamicIndexStream(SIndexStream* stream, int32_t)
{
    if (m_nDynamicIndexMode != 1) return false;
    return m_pAdapter->AddToBatch(stream);
}

// The copy lengths come from the member arrays, so the caller's arrays must be at least that long
// and not null.
void SOpenGLES2RenderInterface::SetNoise(const float speed[2], float distortion, const float height[4],
                                         const float time[2])
{
    std::memcpy(m_afNoiseSpeed, speed, sizeof(m_afNoiseSpeed));
    m_fNoiseDistortionPower = distortion;
    std::memcpy(m_afNoiseHeightPower, height, sizeof(m_afNoiseHeightPower));
    std::memcpy(m_afNoiseTime, time, sizeof(m_afNoiseTime));
}
