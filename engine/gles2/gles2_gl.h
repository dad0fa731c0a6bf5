// The GL calls of the state applier and the render interface go through these thin wrappers,
// which count them by kind, so that tests and benchmarks can see a redundant call.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

struct SGLES2CallCounts {
    uint64_t nState = 0;    // enable, disable, blend, depth, cull, colour mask, program
    uint64_t nUniform = 0;  // glUniform*
    uint64_t nTexture = 0;  // active texture unit and texture binds
    uint64_t nBuffer = 0;   // buffer binds
    uint64_t nVertex = 0;   // attribute pointers and attribute array switches
    uint64_t nDraw = 0;
    uint64_t nElements = 0;  // vertices the draws take (indices, or array vertices)
};

// Render thread only (plain counters).
SGLES2CallCounts& SGLES2GetCallCounts();
inline void SGLES2ResetCallCounts() { SGLES2GetCallCounts() = SGLES2CallCounts(); }

namespace sgl {

inline void Enable(GLenum cap) { ++SGLES2GetCallCounts().nState; glEnable(cap); }
inline void Disable(GLenum cap) { ++SGLES2GetCallCounts().nState; glDisable(cap); }
inline void DepthFunc(GLenum f) { ++SGLES2GetCallCounts().nState; glDepthFunc(f); }
inline void DepthMask(GLboolean on) { ++SGLES2GetCallCounts().nState; glDepthMask(on); }
inline void BlendFunc(GLenum s, GLenum d) { ++SGLES2GetCallCounts().nState; glBlendFunc(s, d); }
inline void ColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a)
{
    ++SGLES2GetCallCounts().nState;
    glColorMask(r, g, b, a);
}
inline void CullFace(GLenum face) { ++SGLES2GetCallCounts().nState; glCullFace(face); }
inline void UseProgram(GLuint p) { ++SGLES2GetCallCounts().nState; glUseProgram(p); }
inline void BindBuffer(GLenum target, GLuint b) { ++SGLES2GetCallCounts().nBuffer; glBindBuffer(target, b); }
inline void VertexAttribPointer(GLuint i, GLint size, GLenum type, GLboolean norm, GLsizei stride, uintptr_t offset)
{
    ++SGLES2GetCallCounts().nVertex;
    glVertexAttribPointer(i, size, type, norm, stride, reinterpret_cast<const void*>(offset));
}
inline void EnableVertexAttribArray(GLuint i) { ++SGLES2GetCallCounts().nVertex; glEnableVertexAttribArray(i); }
inline void DisableVertexAttribArray(GLuint i) { ++SGLES2GetCallCounts().nVertex; glDisableVertexAttribArray(i); }
inline void ActiveTexture(GLenum unit) { ++SGLES2GetCallCounts().nTexture; glActiveTexture(unit); }
inline void BindTexture(GLenum target, GLuint t) { ++SGLES2GetCallCounts().nTexture; glBindTexture(target, t); }
inline void Uniform1i(GLint loc, GLint v) { ++SGLES2GetCallCounts().nUniform; glUniform1i(loc, v); }
inline void Uniform1fv(GLint loc, GLsizei n, const GLfloat* v) { ++SGLES2GetCallCounts().nUniform; glUniform1fv(loc, n, v); }
inline void Uniform2fv(GLint loc, GLsizei n, const GLfloat* v) { ++SGLES2GetCallCounts().nUniform; glUniform2fv(loc, n, v); }
inline void Uniform3fv(GLint loc, GLsizei n, const GLfloat* v) { ++SGLES2GetCallCounts().nUniform; glUniform3fv(loc, n, v); }
inline void Uniform4fv(GLint loc, GLsizei n, const GLfloat* v) { ++SGLES2GetCallCounts().nUniform; glUniform4fv(loc, n, v); }
inline void UniformMatrix4fv(GLint loc, GLsizei n, const GLfloat* v)
{
    ++SGLES2GetCallCounts().nUniform;
    glUniformMatrix4fv(loc, n, GL_FALSE, v);
}
inline void DrawArrays(GLenum mode, GLint first, GLsizei n)
{
    ++SGLES2GetCallCounts().nDraw;
    SGLES2GetCallCounts().nElements += uint64_t(n);
    glDrawArrays(mode, first, n);
}
inline void DrawElements(GLenum mode, GLsizei n, uintptr_t offset)
{
    ++SGLES2GetCallCounts().nDraw;
    SGLES2GetCallCounts().nElements += uint64_t(n);
    glDrawElements(mode, n, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(offset));
}

}  // namespace sgl
