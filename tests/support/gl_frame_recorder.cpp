// The GL recording layer: a __wrap_ entry point for each GL function the client calls (the
// linker sends the client's calls here and ours to the library through __real_), the extension
// entry points swapped while a recording runs, and the raw replay.
#include "tests/support/gl_frame_recorder.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "engine/gles2/gles2_ext.h"

// The library's own entry points, reached past the wrappers.
extern "C" {
// Records the GL calls of one thread into a GlFrameRecording and later issues them again straight
// to the library. GlFrameRecorder arms this: it reads the current bindings, swaps the extension
// pointers, then sets the thread's target. From then on the wrappers forward to the __real_
// functions and append a Call through GlRecording, with pointed-to data copied into one shared
// blob. GlFrameRecording::Run walks the calls in order and swaps the ids of objects the frame made
// for fresh ones. Making or deleting programs and shaders, or pointing at client memory for
// vertices or indices, leaves an error text in the recording.
void __real_glActiveTexture(GLenum);
void __real_glAttachShader(GLuint, GLuint);
void __real_glBindAttribLocation(GLuint, GLuint, const GLchar*);
void __real_glBindBuffer(GLenum, GLuint);
void __real_glBindFramebuffer(GLenum, GLuint);
void __real_glBindRenderbuffer(GLenum, GLuint);
void __real_glBindTexture(GLenum, GLuint);
void __real_glBlendFunc(GLenum, GLenum);
void __real_glBufferData(GLenum, GLsizeiptr, const void*, GLenum);
void __real_glBufferSubData(GLenum, GLintptr, GLsizeiptr, const void*);
GLenum __real_glCheckFramebufferStatus(GLenum);
void __real_glClear(GLbitfield);
void __real_glClearColor(GLfloat, GLfloat, GLfloat, GLfloat);
void __real_glClearDepthf(GLfloat);
void __real_glClearStencil(GLint);
void __real_glColorMask(GLboolean, GLboolean, GLboolean, GLboolean);
void __real_glCompileShader(GLuint);
void __real_glCompressedTexImage2D(GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei, const void*);
GLuint __real_glCreateProgram();
GLuint __real_glCreateShader(GLenum);
void __real_glCullFace(GLenum);
void __real_glDeleteBuffers(GLsizei, const GLuint*);
void __real_glDeleteFramebuffers(GLsizei, const GLuint*);
void __real_glDeleteProgram(GLuint);
void __real_glDeleteRenderbuffers(GLsizei, const GLuint*);
void __real_glDeleteShader(GLuint);
void __real_glDeleteTextures(GLsizei, const GLuint*);
void __real_glDepthFunc(GLenum);
void __real_glDepthMask(GLboolean);
void __real_glDisable(GLenum);
void __real_glDisableVertexAttribArray(GLuint);
void __real_glDrawArrays(GLenum, GLint, GLsizei);
void __real_glDrawElements(GLenum, GLsizei, GLenum, const void*);
void __real_glEnable(GLenum);
void __real_glEnableVertexAttribArray(GLuint);
void __real_glFinish();
void __real_glFramebufferRenderbuffer(GLenum, GLenum, GLenum, GLuint);
void __real_glFramebufferTexture2D(GLenum, GLenum, GLenum, GLuint, GLint);
void __real_glGenBuffers(GLsizei, GLuint*);
void __real_glGenFramebuffers(GLsizei, GLuint*);
void __real_glGenRenderbuffers(GLsizei, GLuint*);
void __real_glGenTextures(GLsizei, GLuint*);
GLenum __real_glGetError();
void __real_glGetIntegerv(GLenum, GLint*);
void __real_glGetProgramInfoLog(GLuint, GLsizei, GLsizei*, GLchar*);
void __real_glGetProgramiv(GLuint, GLenum, GLint*);
void __real_glGetRenderbufferParameteriv(GLenum, GLenum, GLint*);
void __real_glGetShaderInfoLog(GLuint, GLsizei, GLsizei*, GLchar*);
void __real_glGetShaderiv(GLuint, GLenum, GLint*);
const GLubyte* __real_glGetString(GLenum);
GLint __real_glGetUniformLocation(GLuint, const GLchar*);
GLboolean __real_glIsRenderbuffer(GLuint);
void __real_glLinkProgram(GLuint);
void __real_glPixelStorei(GLenum, GLint);
void __real_glReadPixels(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
void __real_glRenderbufferStorage(GLenum, GLenum, GLsizei, GLsizei);
void __real_glScissor(GLint, GLint, GLsizei, GLsizei);
void __real_glShaderSource(GLuint, GLsizei, const GLchar* const*, const GLint*);
void __real_glTexImage2D(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
void __real_glTexParameteri(GLenum, GLenum, GLint);
void __real_glUniform1fv(GLint, GLsizei, const GLfloat*);
void __real_glUniform1i(GLint, GLint);
void __real_glUniform2fv(GLint, GLsizei, const GLfloat*);
void __real_glUniform3fv(GLint, GLsizei, const GLfloat*);
void __real_glUniform4fv(GLint, GLsizei, const GLfloat*);
void __real_glUniformMatrix4fv(GLint, GLsizei, GLboolean, const GLfloat*);
void __real_glUseProgram(GLuint);
void __real_glVertexAttribPointer(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*);
void __real_glViewport(GLint, GLint, GLsizei, GLsizei);
}

namespace znvtest {

namespace {

// The value a call carries in its op field, on which Run switches. The object macros paste GEN_
// and DELETE_ in front of their KIND argument, so those names must keep matching the arguments
// given there. A new value needs both a wrapper that adds it and a case in Run, whose default
// skips the call silently.
enum Op : uint16_t {
    ACTIVE_TEXTURE, ATTACH_SHADER, BIND_ATTRIB_LOCATION, BIND_BUFFER, BIND_FRAMEBUFFER, BIND_RENDERBUFFER,
    BIND_TEXTURE, BLEND_FUNC, BUFFER_DATA, BUFFER_SUB_DATA, CHECK_FRAMEBUFFER_STATUS, CLEAR, CLEAR_COLOR,
    CLEAR_DEPTH, CLEAR_STENCIL, COLOR_MASK, COMPILE_SHADER, COMPRESSED_TEX_IMAGE, CULL_FACE, DEPTH_FUNC,
    DEPTH_MASK, DISABLE, DISABLE_ATTRIB, DRAW_ARRAYS, DRAW_ELEMENTS, ENABLE, ENABLE_ATTRIB, FINISH,
    FRAMEBUFFER_RENDERBUFFER, FRAMEBUFFER_TEXTURE, GET_ERROR, GET_INTEGER, GET_PROGRAM_LOG, GET_PROGRAM,
    GET_RENDERBUFFER_PARAMETER, GET_SHADER_LOG, GET_SHADER, GET_STRING, GET_UNIFORM_LOCATION, IS_RENDERBUFFER,
    LINK_PROGRAM, PIXEL_STORE, READ_PIXELS, RENDERBUFFER_STORAGE, SCISSOR, SHADER_SOURCE, TEX_IMAGE,
    TEX_PARAMETER, UNIFORM_1FV, UNIFORM_1I, UNIFORM_2FV, UNIFORM_3FV, UNIFORM_4FV, UNIFORM_MATRIX_4FV,
    USE_PROGRAM, VERTEX_ATTRIB_POINTER, VIEWPORT, DISCARD_FRAMEBUFFER, MAPPED_WRITE,
    // Objects the frame makes or deletes, by kind (the replay makes its own and maps the ids).
    GEN_BUFFERS, GEN_TEXTURES, GEN_FRAMEBUFFERS, GEN_RENDERBUFFERS,
    DELETE_BUFFERS, DELETE_TEXTURES, DELETE_FRAMEBUFFERS, DELETE_RENDERBUFFERS,
};

// Index into Run's id maps, one map for each kind, because GL numbers buffers, textures and the
// rest separately. KINDS is the count and must stay last.
enum Kind { BUFFER, TEXTURE, FRAMEBUFFER, RENDERBUFFER, KINDS };

// Null while this thread records nothing; the wrappers then just forward. Being thread-local, it
// keeps GL calls of other threads out of the recording.
thread_local GlFrameRecording* t_pInto = nullptr;

// Bindings that decide whether a pointer argument is an offset or client memory, and the
// alignments of pixel transfers.
thread_local GLuint t_ArrayBuffer = 0, t_ElementBuffer = 0;
// 4 is GL's initial value for both alignments. The recorder's constructor replaces them with the
// live state, and the glPixelStorei wrapper keeps them current afterwards.
thread_local GLint t_UnpackAlignment = 4, t_PackAlignment = 4;

// The extension entry points as the adapter found them (kept for the replay).
PFNGLMAPBUFFEROESPROC s_pfnMap = nullptr;
// Set together with s_pfnMap, and only when the adapter found both entry points.
PFNGLUNMAPBUFFEROESPROC s_pfnUnmap = nullptr;
// Unlike the recording pointer these are shared by all threads. A call from another thread still
// arrives at the Recording functions, which pass it on and record nothing.
PFNGLDISCARDFRAMEBUFFEREXTPROC s_pfnDiscard = nullptr;

// Channels per pixel. Formats not named here count as one channel, which fits alpha, luminance and
// depth.
uint32_t Components(GLenum format)
{
    switch (format) {
    case GL_RGBA:
    case GL_BGRA_EXT: return 4;
    case GL_RGB: return 3;
    case GL_LUMINANCE_ALPHA: return 2;
    default: return 1;
    }
}

// The bytes an image of that size and format takes in client memory, rows aligned as GL reads them.
size_t ImageBytes(GLsizei width, GLsizei height, GLenum format, GLenum type, GLint alignment)
{
    // Also keeps the height - 1 below from going negative.
    if (width <= 0 || height <= 0) return 0;
    uint32_t pixel = Components(format);
    // The packed 16-bit types hold a whole pixel, so they replace the channel count instead of
    // multiplying it: RGB as 5_6_5 is 2 bytes, not 6. Half floats and floats are stored per
    // channel, and unsigned bytes keep one byte per channel through the default.
    switch (type) {
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1:
    case GL_UNSIGNED_SHORT: pixel = 2; break;
    case GL_UNSIGNED_INT: pixel = 4; break;
    case GL_HALF_FLOAT_OES: pixel *= 2; break;
    case GL_FLOAT: pixel *= 4; break;
    default: break;
    }
    const size_t row = size_t(width) * pixel;
    const size_t a = size_t(std::max(alignment, 1));
    // Rounds the row up to the alignment: 5 RGB pixels are 15 bytes, and alignment 4 makes the
    // stride 16.
    const size_t stride = (row + a - 1) / a * a;
    // The last row carries no padding, since GL does not need it there and the caller's memory may
    // end right after the pixels. For the 15-byte row above and height 3 that is 16 * 2 + 15 = 47
    // bytes.
    return stride * size_t(height - 1) + row;
}

// CPU time summed over all threads of the process, so work done by driver threads inside it
// counts, while time spent asleep waiting does not.
double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

}  // namespace

// What the wrappers write into the recording: the thread's recording and the bindings its calls
// depend on.
struct GlRecording {
    // Appends a call stamped with the current pass, or returns null when the thread is not
    // recording. Callers fill in the returned call at once, before another one is added.
    static GlFrameRecording::Call* Add(uint16_t op)
    {
        GlFrameRecording* r = t_pInto;
        if (!r) return nullptr;
        r->m_Calls.emplace_back();
        GlFrameRecording::Call* c = &r->m_Calls.back();
        c->op = op;
        c->pass = r->m_nPass;
        return c;
    }
    // Copies the data to the end of the blob, so the caller may free or reuse its memory after the
    // GL call. Null or empty data leaves the call without a size, which Run turns into a null
    // pointer.
    static void Bytes(GlFrameRecording::Call* c, const void* data, size_t size)
    {
        GlFrameRecording* r = t_pInto;
        if (!c || !r || !data || size == 0) return;
        // Taken before the insert, so it is where this data begins. It is an offset and not a
        // pointer because the blob may move as it grows.
        c->data = uint32_t(r->m_Blob.size());
        c->size = uint32_t(size);
        const uint8_t* p = static_cast<const uint8_t*>(data);
        r->m_Blob.insert(r->m_Blob.end(), p, p + size);
    }
    // Stores the closing zero too, so that the replay can hand the bytes to GL as a C string:
    // "pos" takes 4 bytes.
    static void Text(GlFrameRecording::Call* c, const char* text)
    {
        if (text) Bytes(c, text, std::strlen(text) + 1);
    }
    // Keeps the first reason and ignores later ones. Recording goes on regardless, so the error
    // text is what tells a user of the recording that a replay would not match the frame.
    static void Fail(const char* why)
    {
        GlFrameRecording* r = t_pInto;
        if (r && r->m_Error.empty()) r->m_Error = why;
    }
    // Counts a draw for the frame and for the current pass. The counter list must already have an
    // entry for that pass; Mark adds one along with each new name.
    static void Draw()
    {
        if (GlFrameRecording* r = t_pInto) {
            ++r->m_nDraws;
            ++r->m_PassDraws[r->m_nPass];
        }
    }
    // Makes the named pass current for the calls that follow. A name seen before gets its old
    // index back, so a pass entered twice has its draws and times added up under one entry.
    static void Mark(const char* pass)
    {
        GlFrameRecording* r = t_pInto;
        if (!r || !pass) return;
        const auto it = std::find(r->m_Passes.begin(), r->m_Passes.end(), pass);
        // For a new name the search ends at end(), whose distance equals the current size, which
        // is the index the name gets below: with two passes known, a third becomes 2. This has to
        // come before push_back, which may invalidate the iterator.
        r->m_nPass = uint16_t(it - r->m_Passes.begin());
        if (it == r->m_Passes.end()) {
            r->m_Passes.push_back(pass);
            r->m_PassDraws.push_back(0);
        }
    }
    static GlFrameRecording* Into() { return t_pInto; }
    // A negative count is an error to GL and makes nothing, so it adds 0.
    static void Made(GLsizei n)
    {
        if (GlFrameRecording* r = t_pInto) r->m_nMade += uint64_t(std::max(n, 0));
    }
    // Fills in the bytes of the newest map call on this target. It has to run while the buffer is
    // still mapped, because the stored address is dead after the unmap.
    static void KeepMapped(GLenum target)
    {
        GlFrameRecording* r = t_pInto;
        if (!r) return;
        GlFrameRecording::Call* map = nullptr;
        // Walks backwards and stops at the latest match. A size of 0 marks a map whose bytes have
        // not been stored yet, so an earlier map of the same target that is already filled is
        // passed over.
        for (size_t i = r->m_Calls.size(); i-- > 0;)
            if (r->m_Calls[i].op == MAPPED_WRITE && r->m_Calls[i].u[0] == target && r->m_Calls[i].size == 0) {
                map = &r->m_Calls[i];
                break;
            }
        GLint size = 0;
        // This query has no wrapper here, so it adds nothing to the recording. It reads the size
        // of the buffer bound to the target now.
        glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
        // For a map call, offset holds the mapped address. It is 0 when mapping failed, and then
        // there is nothing to copy.
        if (map && map->offset && size > 0) Bytes(map, reinterpret_cast<const void*>(map->offset), size_t(size));
    }
    // The frame's read-back as it came out of GL.
    static void Keep(GlFrameRecording* r, const void* pixels, GLsizei w, GLsizei h, GLenum format, GLenum type)
    {
        // Other formats and types leave the previous read-back as it was; the call itself is still
        // recorded.
        if (!pixels || format != GL_RGBA || type != GL_UNSIGNED_BYTE) return;
        const size_t bytes = ImageBytes(w, h, format, type, t_PackAlignment);
        const uint8_t* p = static_cast<const uint8_t*>(pixels);
        // Replaces what an earlier read left, so the last RGBA read of the frame is the one that
        // stays.
        r->m_ReadBack.assign(p, p + bytes);
        r->m_nReadWidth = w;
        r->m_nReadHeight = h;
    }
    // Null ends the recording on this thread.
    static void Start(GlFrameRecording* r) { t_pInto = r; }
};

namespace {

using R = GlRecording;
using Call = GlFrameRecording::Call;

// The call is recorded here, at the map, and so holds its place in the order of calls. Its bytes
// arrive later, when RecordingUnmap runs KeepMapped.
void* RecordingMap(GLenum target, GLenum access)
{
    void* p = s_pfnMap(target, access);
    if (Call* c = R::Add(MAPPED_WRITE)) {
        c->u[0] = target;
        c->u[1] = access;
        c->offset = reinterpret_cast<uintptr_t>(p);
    }
    return p;
}

// The mapped bytes are kept at unmap (the whole buffer: what the frame wrote is not known).
GLboolean RecordingUnmap(GLenum target)
{
    GlRecording::KeepMapped(target);
    return s_pfnUnmap(target);
}

// Target and count take the first two words, leaving room for three attachments in words 2 to 4.
void RecordingDiscard(GLenum target, GLsizei count, const GLenum* attachments)
{
    s_pfnDiscard(target, count, attachments);
    if (Call* c = R::Add(DISCARD_FRAMEBUFFER)) {
        c->u[0] = target;
        // Limited to the same 3 as the loop below, so the replay does not announce more
        // attachments than were stored.
        c->u[1] = GLuint(std::min(count, 3));
        for (GLsizei i = 0; i < count && i < 3; ++i) c->u[2 + i] = attachments[i];
    }
}

}  // namespace

// The name list and the draw counters run in parallel, so the position of the name is the index of
// its counter. An unknown pass has 0 draws.
uint64_t GlFrameRecording::Draws(const std::string& pass) const
{
    const auto it = std::find(m_Passes.begin(), m_Passes.end(), pass);
    return it == m_Passes.end() ? 0 : m_PassDraws[size_t(it - m_Passes.begin())];
}

// Without a place for times, Run reads no clock and adds no glFinish of its own; the calls go out
// just as they were recorded.
void GlFrameRecording::Replay() const { Run(nullptr); }

// Gives one time per pass, in the order the passes were first marked. Old contents of the vector
// are discarded, and a pass without calls stays at 0.
void GlFrameRecording::ReplayByPass(std::vector<double>* cpuSeconds) const
{
    cpuSeconds->assign(m_Passes.size(), 0.0);
    Run(cpuSeconds);
}

// Issues the recorded calls through the __real_ functions, so replaying is not itself recorded.
// The context must still hold the engine objects the calls refer to, since ids the frame did not
// make are used unchanged.
void GlFrameRecording::Run(std::vector<double>* cpuSeconds) const
{
    // Objects the frame made are made again, under ids of their own; objects it deleted that it
    // had not made are the engine's and stay.
    std::unordered_map<GLuint, GLuint> made[KINDS];
    // Translates a recorded id to the replay's own. Id 0 stays 0, because binding it means
    // unbinding, and an id that is not in the map belongs to the engine.
    auto id = [&made](Kind kind, GLuint recorded) {
        if (made[kind].empty() || recorded == 0) return recorded;
        const auto it = made[kind].find(recorded);
        return it == made[kind].end() ? recorded : it->second;
    };
    // Makes as many objects as the frame did and pairs them by position: if the frame got 7 and 8
    // and the replay gets 12 and 13, a later bind of 7 binds 12.
    auto gen = [&made](Kind kind, const Call& c, const void* bytes) {
        std::vector<GLuint> ids(c.u[0]);
        switch (kind) {
        case BUFFER: __real_glGenBuffers(GLsizei(ids.size()), ids.data()); break;
        case TEXTURE: __real_glGenTextures(GLsizei(ids.size()), ids.data()); break;
        case FRAMEBUFFER: __real_glGenFramebuffers(GLsizei(ids.size()), ids.data()); break;
        default: __real_glGenRenderbuffers(GLsizei(ids.size()), ids.data()); break;
        }
        const GLuint* recorded = static_cast<const GLuint*>(bytes);
        // The size check stops at the ids that were really stored, so a call recorded without
        // bytes maps nothing.
        for (size_t k = 0; recorded && k < ids.size() && k * sizeof(GLuint) < c.size; ++k) made[kind][recorded[k]] = ids[k];
    };
    auto drop = [](Kind kind, const std::vector<GLuint>& ids) {
        switch (kind) {
        case BUFFER: __real_glDeleteBuffers(GLsizei(ids.size()), ids.data()); break;
        case TEXTURE: __real_glDeleteTextures(GLsizei(ids.size()), ids.data()); break;
        case FRAMEBUFFER: __real_glDeleteFramebuffers(GLsizei(ids.size()), ids.data()); break;
        default: __real_glDeleteRenderbuffers(GLsizei(ids.size()), ids.data()); break;
        }
    };
    // Deletes the replay's copies only. An id that is not in the map is an engine object, and
    // deleting it would break the engine's state and the next replay.
    auto del = [&made, &drop](Kind kind, const Call& c, const void* bytes) {
        std::vector<GLuint> ids;
        const GLuint* recorded = static_cast<const GLuint*>(bytes);
        for (size_t k = 0; recorded && k * sizeof(GLuint) < c.size; ++k) {
            const auto it = made[kind].find(recorded[k]);
            if (it == made[kind].end()) continue;
            ids.push_back(it->second);
            // Forgetting the id keeps the clean-up after the loop from deleting it again, and lets
            // the frame be given the same number once more.
            made[kind].erase(it);
        }
        if (!ids.empty()) drop(kind, ids);
    };
    // Receives the answers of replayed queries, which nobody reads; the calls are repeated for
    // their own sake.
    GLint scratch[16];
    GLchar log[256];
    // Followed locally because it sets the size of the read-back buffer. It starts from the live
    // state, as the recording may contain no change of it.
    GLint packAlignment = 4;
    __real_glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    // Starting with the first call's pass keeps the change check below from firing on the first
    // call.
    uint16_t pass = m_Calls.empty() ? 0 : m_Calls.front().pass;
    double start = cpuSeconds ? ProcessCpuSeconds() : 0.0;
    for (const Call& c : m_Calls) {
        // The call at hand already belongs to the new pass, so the time up to here is charged to
        // the one being left. Returning to an earlier pass adds to its time.
        if (cpuSeconds && c.pass != pass) {
            // Waits until the work queued so far is complete, so that its CPU cost falls before
            // the clock is read and not into the next pass.
            __real_glFinish();
            const double now = ProcessCpuSeconds();
            (*cpuSeconds)[pass] += now - start;
            start = now;
            pass = c.pass;
        }
        const GLuint* u = c.u;
        // The same words seen as signed. The wrappers stored signed arguments bit for bit, so a
        // uniform location of -1 kept as 4294967295 reads as -1 again.
        const GLint* i = reinterpret_cast<const GLint*>(c.u);
        // Null stands for a call made without data. For buffer and texture storage that tells GL
        // to allocate and leave the contents undefined, as the frame did.
        const void* bytes = c.size ? &m_Blob[c.data] : nullptr;
        const GLchar* text = static_cast<const GLchar*>(bytes);
        switch (c.op) {
        case ACTIVE_TEXTURE: __real_glActiveTexture(u[0]); break;
        case ATTACH_SHADER: __real_glAttachShader(u[0], u[1]); break;
        case BIND_ATTRIB_LOCATION: __real_glBindAttribLocation(u[0], u[1], text); break;
        case BIND_BUFFER: __real_glBindBuffer(u[0], id(BUFFER, u[1])); break;
        case BIND_FRAMEBUFFER: __real_glBindFramebuffer(u[0], id(FRAMEBUFFER, u[1])); break;
        case BIND_RENDERBUFFER: __real_glBindRenderbuffer(u[0], id(RENDERBUFFER, u[1])); break;
        case BIND_TEXTURE: __real_glBindTexture(u[0], id(TEXTURE, u[1])); break;
        case BLEND_FUNC: __real_glBlendFunc(u[0], u[1]); break;
        // The size comes from its own word and not from c.size, which is 0 when the frame passed
        // no data but still asked for storage.
        case BUFFER_DATA: __real_glBufferData(u[0], GLsizeiptr(u[1]), bytes, u[2]); break;
        case BUFFER_SUB_DATA: __real_glBufferSubData(u[0], GLintptr(c.offset), GLsizeiptr(c.size), bytes); break;
        case CHECK_FRAMEBUFFER_STATUS: (void)__real_glCheckFramebufferStatus(u[0]); break;
        case CLEAR: __real_glClear(u[0]); break;
        case CLEAR_COLOR: __real_glClearColor(c.f[0], c.f[1], c.f[2], c.f[3]); break;
        case CLEAR_DEPTH: __real_glClearDepthf(c.f[0]); break;
        case CLEAR_STENCIL: __real_glClearStencil(i[0]); break;
        case COLOR_MASK: __real_glColorMask(GLboolean(u[0]), GLboolean(u[1]), GLboolean(u[2]), GLboolean(u[3])); break;
        case COMPILE_SHADER: __real_glCompileShader(u[0]); break;
        case COMPRESSED_TEX_IMAGE:
            __real_glCompressedTexImage2D(u[0], i[1], u[2], i[3], i[4], i[5], GLsizei(c.size), bytes);
            break;
        case CULL_FACE: __real_glCullFace(u[0]); break;
        case DEPTH_FUNC: __real_glDepthFunc(u[0]); break;
        case DEPTH_MASK: __real_glDepthMask(GLboolean(u[0])); break;
        case DISABLE: __real_glDisable(u[0]); break;
        case DISABLE_ATTRIB: __real_glDisableVertexAttribArray(u[0]); break;
        case DRAW_ARRAYS: __real_glDrawArrays(u[0], i[1], i[2]); break;
        // With an element buffer bound, this pointer argument is a byte offset into it. The bind
        // was replayed earlier, so the offset can be used as recorded.
        case DRAW_ELEMENTS: __real_glDrawElements(u[0], i[1], u[2], reinterpret_cast<const void*>(c.offset)); break;
        case ENABLE: __real_glEnable(u[0]); break;
        case ENABLE_ATTRIB: __real_glEnableVertexAttribArray(u[0]); break;
        case FINISH: __real_glFinish(); break;
        // The attached object may have been made by the frame, so its id is translated like that
        // of a bind.
        case FRAMEBUFFER_RENDERBUFFER: __real_glFramebufferRenderbuffer(u[0], u[1], u[2], id(RENDERBUFFER, u[3])); break;
        case FRAMEBUFFER_TEXTURE: __real_glFramebufferTexture2D(u[0], u[1], u[2], id(TEXTURE, u[3]), i[4]); break;
        case GET_ERROR: (void)__real_glGetError(); break;
        case GET_INTEGER: __real_glGetIntegerv(u[0], scratch); break;
        case GET_PROGRAM_LOG: __real_glGetProgramInfoLog(u[0], sizeof(log), nullptr, log); break;
        case GET_PROGRAM: __real_glGetProgramiv(u[0], u[1], scratch); break;
        case GET_RENDERBUFFER_PARAMETER: __real_glGetRenderbufferParameteriv(u[0], u[1], scratch); break;
        case GET_SHADER_LOG: __real_glGetShaderInfoLog(u[0], sizeof(log), nullptr, log); break;
        case GET_SHADER: __real_glGetShaderiv(u[0], u[1], scratch); break;
        case GET_STRING: (void)__real_glGetString(u[0]); break;
        case GET_UNIFORM_LOCATION: (void)__real_glGetUniformLocation(u[0], text); break;
        case IS_RENDERBUFFER: (void)__real_glIsRenderbuffer(id(RENDERBUFFER, u[0])); break;
        case LINK_PROGRAM: __real_glLinkProgram(u[0]); break;
        case PIXEL_STORE:
            __real_glPixelStorei(u[0], i[1]);
            if (u[0] == GL_PACK_ALIGNMENT) packAlignment = i[1];
            break;
        case READ_PIXELS:
            // Sized before the read because GL writes straight into it. A later read overwrites an
            // earlier one, so the last read-back remains after the replay.
            m_ReplayReadBack.resize(ImageBytes(i[2], i[3], u[4], u[5], packAlignment));
            __real_glReadPixels(i[0], i[1], i[2], i[3], u[4], u[5], m_ReplayReadBack.data());
            break;
        case RENDERBUFFER_STORAGE: __real_glRenderbufferStorage(u[0], u[1], i[2], i[3]); break;
        case SCISSOR: __real_glScissor(i[0], i[1], i[2], i[3]); break;
        // The recorded source is one string ending in zero, so no lengths are needed.
        case SHADER_SOURCE: __real_glShaderSource(u[0], 1, &text, nullptr); break;
        case TEX_IMAGE: __real_glTexImage2D(u[0], i[1], i[2], i[3], i[4], i[5], u[6], u[7], bytes); break;
        case TEX_PARAMETER: __real_glTexParameteri(u[0], u[1], i[2]); break;
        case UNIFORM_1FV: __real_glUniform1fv(i[0], i[1], static_cast<const GLfloat*>(bytes)); break;
        case UNIFORM_1I: __real_glUniform1i(i[0], i[1]); break;
        case UNIFORM_2FV: __real_glUniform2fv(i[0], i[1], static_cast<const GLfloat*>(bytes)); break;
        case UNIFORM_3FV: __real_glUniform3fv(i[0], i[1], static_cast<const GLfloat*>(bytes)); break;
        case UNIFORM_4FV: __real_glUniform4fv(i[0], i[1], static_cast<const GLfloat*>(bytes)); break;
        case UNIFORM_MATRIX_4FV:
            __real_glUniformMatrix4fv(i[0], i[1], GLboolean(u[2]), static_cast<const GLfloat*>(bytes));
            break;
        case USE_PROGRAM: __real_glUseProgram(u[0]); break;
        case VERTEX_ATTRIB_POINTER:
            // An offset into the array buffer bound at this point, which GL remembers together
            // with the attribute.
            __real_glVertexAttribPointer(u[0], i[1], u[2], GLboolean(u[3]), i[4], reinterpret_cast<const void*>(c.offset));
            break;
        case VIEWPORT: __real_glViewport(i[0], i[1], i[2], i[3]); break;
        case DISCARD_FRAMEBUFFER: {
            // Slots past the recorded count are filled from unused words; the count passed to GL
            // keeps it from reading them.
            const GLenum attachments[3] = {u[2], u[3], u[4]};
            if (s_pfnDiscard) s_pfnDiscard(u[0], GLsizei(u[1]), attachments);
            break;
        }
        case MAPPED_WRITE:
            // These pointers stay set after a recorder is gone, so a replay can map buffers once
            // recording has ended. Without the extension they are null and the write is skipped.
            if (s_pfnMap && s_pfnUnmap) {
                // Map, write and unmap happen in one go at the place of the original map, with the
                // bytes the buffer held when the frame unmapped it.
                if (void* p = s_pfnMap(u[0], u[1])) std::memcpy(p, bytes, c.size);
                s_pfnUnmap(u[0]);
            }
            break;
        case GEN_BUFFERS: gen(BUFFER, c, bytes); break;
        case GEN_TEXTURES: gen(TEXTURE, c, bytes); break;
        case GEN_FRAMEBUFFERS: gen(FRAMEBUFFER, c, bytes); break;
        case GEN_RENDERBUFFERS: gen(RENDERBUFFER, c, bytes); break;
        case DELETE_BUFFERS: del(BUFFER, c, bytes); break;
        case DELETE_TEXTURES: del(TEXTURE, c, bytes); break;
        case DELETE_FRAMEBUFFERS: del(FRAMEBUFFER, c, bytes); break;
        case DELETE_RENDERBUFFERS: del(RENDERBUFFER, c, bytes); break;
        default: break;
        }
    }
    // What the frame made and kept lives on in the engine; the replay's copies go.
    for (int kind = 0; kind < KINDS; ++kind) {
        std::vector<GLuint> ids;
        for (const auto& m : made[kind]) ids.push_back(m.second);
        if (!ids.empty()) drop(Kind(kind), ids);
    }
    // The last pass is followed by no change of pass, so its time is closed here; it includes
    // deleting the replay's leftover objects. An empty recording has no pass to charge.
    if (cpuSeconds && !m_Calls.empty()) {
        __real_glFinish();
        (*cpuSeconds)[pass] += ProcessCpuSeconds() - start;
    }
}

// Clears the recording and starts filling it with this thread's calls. The recording is held by
// pointer and must outlive the recorder. Only one recorder may live at a time: a second would save
// RecordingMap as the real function, which would then call itself.
GlFrameRecorder::GlFrameRecorder(GlFrameRecording* into)
{
    *into = GlFrameRecording();
    GLint binding = 0;
    // The frame may begin with buffers and alignments set before it, which no recorded call would
    // show, so the starting values are asked from GL. The answers decide whether a pointer is an
    // offset and how image rows are padded.
    __real_glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &binding);
    t_ArrayBuffer = GLuint(binding);
    __real_glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &binding);
    t_ElementBuffer = GLuint(binding);
    __real_glGetIntegerv(GL_UNPACK_ALIGNMENT, &t_UnpackAlignment);
    __real_glGetIntegerv(GL_PACK_ALIGNMENT, &t_PackAlignment);
    // Both or neither: a map recorded without its unmap would never get its bytes.
    if (g_pfnMapBufferOES && g_pfnUnmapBufferOES) {
        s_pfnMap = g_pfnMapBufferOES;
        s_pfnUnmap = g_pfnUnmapBufferOES;
        g_pfnMapBufferOES = &RecordingMap;
        g_pfnUnmapBufferOES = &RecordingUnmap;
    }
    if (g_pfnDiscardFramebufferEXT) {
        s_pfnDiscard = g_pfnDiscardFramebufferEXT;
        g_pfnDiscardFramebufferEXT = &RecordingDiscard;
    }
    // Comes last, so that nothing done during the set-up above ends up in the recording.
    R::Start(into);
}

// Stops recording first, then puts the extension entry points back. The saved copies are left in
// place, as Run uses them.
GlFrameRecorder::~GlFrameRecorder()
{
    R::Start(nullptr);
    // Restores only what the constructor replaced. If the extension was absent, the pointer is not
    // ours and stays untouched.
    if (g_pfnMapBufferOES == &RecordingMap) {
        g_pfnMapBufferOES = s_pfnMap;
        g_pfnUnmapBufferOES = s_pfnUnmap;
    }
    if (g_pfnDiscardFramebufferEXT == &RecordingDiscard) g_pfnDiscardFramebufferEXT = s_pfnDiscard;
}

GLint GlRawInteger(GLenum name)
{
    // Some names write several values (GL_VIEWPORT writes four), so there is room for them
    // although the first alone is returned. A query GL rejects writes nothing and gives 0.
    GLint v[4] = {};
    __real_glGetIntegerv(name, v);
    return v[0];
}

// Reads RGBA bytes from the bound framebuffer without adding to a recording. Rows are tightly
// packed and start at the bottom, as GL delivers them: 3 by 2 pixels give 24 bytes. An empty or
// negative size gives an empty vector and no read.
std::vector<uint8_t> GlRawReadPixels(GLint x, GLint y, GLsizei width, GLsizei height)
{
    GLint align = 4;
    __real_glGetIntegerv(GL_PACK_ALIGNMENT, &align);
    // Removes row padding, so the buffer size below is exact: at alignment 8, rows of 3 pixels
    // would take 16 bytes instead of 12.
    __real_glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> pixels(size_t(std::max(width, 0)) * size_t(std::max(height, 0)) * 4);
    if (!pixels.empty()) __real_glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The call bypasses the wrapper and its tracked alignment, so the old value must be put back
    // for the two to agree.
    __real_glPixelStorei(GL_PACK_ALIGNMENT, align);
    return pixels;
}

// Clears the colour of the bound framebuffer and restores the clear colour, leaving the engine's
// state as it was. The current scissor and colour mask still limit what is cleared.
void GlRawClearColour(const GLfloat rgba[4])
{
    GLfloat was[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, was);
    __real_glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    __real_glClear(GL_COLOR_BUFFER_BIT);
    __real_glClearColor(was[0], was[1], was[2], was[3]);
}

}  // namespace znvtest

// ---- The wrappers: forward, then record what the call did.

using znvtest::GlRecording;
using Call = znvtest::GlFrameRecording::Call;
using namespace znvtest;

// Opens an if, so the statement or block after it runs only while recording, with c as the new
// call. Values computed there cost nothing otherwise.
#define ZNV_RECORD(op) if (Call* c = GlRecording::Add(op))

// Calls of integer arguments only: each goes to the call's words in order.
#define ZNV_WRAP_1(Name, OP, T0)                                                                              \
    void __wrap_gl##Name(T0 a0)                                                                             \
    {                                                                                                       \
        __real_gl##Name(a0);                                                                                \
        ZNV_RECORD(OP) c->u[0] = GLuint(a0);                                                                \
    }
// Signed arguments are cast to GLuint without losing bits, and Run reads them back through its
// signed view.
#define ZNV_WRAP_2(Name, OP, T0, T1)                                                                          \
    void __wrap_gl##Name(T0 a0, T1 a1)                                                                      \
    {                                                                                                       \
        __real_gl##Name(a0, a1);                                                                            \
        ZNV_RECORD(OP) { c->u[0] = GLuint(a0); c->u[1] = GLuint(a1); }                                      \
    }
// The order of the words is the contract with Run: glTexParameteri's value goes to word 2 and is
// read there as signed.
#define ZNV_WRAP_3(Name, OP, T0, T1, T2)                                                                      \
    void __wrap_gl##Name(T0 a0, T1 a1, T2 a2)                                                               \
    {                                                                                                       \
        __real_gl##Name(a0, a1, a2);                                                                        \
        ZNV_RECORD(OP) { c->u[0] = GLuint(a0); c->u[1] = GLuint(a1); c->u[2] = GLuint(a2); }                \
    }
// glFramebufferRenderbuffer uses this with the object id as its fourth argument, so Run looks for
// the id to translate in word 3.
#define ZNV_WRAP_4(Name, OP, T0, T1, T2, T3)                                                                  \
    void __wrap_gl##Name(T0 a0, T1 a1, T2 a2, T3 a3)                                                        \
    {                                                                                                       \
        __real_gl##Name(a0, a1, a2, a3);                                                                    \
        ZNV_RECORD(OP) { c->u[0] = GLuint(a0); c->u[1] = GLuint(a1); c->u[2] = GLuint(a2); c->u[3] = GLuint(a3); } \
    }

// Making and deleting objects of one kind: the ids go with the call.
#define ZNV_WRAP_OBJECTS(Name, KIND)                                                                          \
    void __wrap_glGen##Name(GLsizei n, GLuint* ids)                                                         \
    {                                                                                                       \
        __real_glGen##Name(n, ids);                                                                         \
        GlRecording::Made(n);                                                                               \
        ZNV_RECORD(GEN_##KIND) { c->u[0] = GLuint(n); GlRecording::Bytes(c, ids, size_t(std::max(n, 0)) * sizeof(GLuint)); } \
    }                                                                                                       \
    void __wrap_glDelete##Name(GLsizei n, const GLuint* ids)                                                \
    {                                                                                                       \
        ZNV_RECORD(DELETE_##KIND) { c->u[0] = GLuint(n); GlRecording::Bytes(c, ids, size_t(std::max(n, 0)) * sizeof(GLuint)); } \
        __real_glDelete##Name(n, ids);                                                                      \
    }

extern "C" {

// The name is copied, as the caller's string need not outlive the call.
void __wrap_glBindAttribLocation(GLuint p, GLuint index, const GLchar* name)
{
    __real_glBindAttribLocation(p, index, name);
    ZNV_RECORD(BIND_ATTRIB_LOCATION) { c->u[0] = p; c->u[1] = index; GlRecording::Text(c, name); }
}
// The bindings are followed even when nothing is recorded; the draw and attribute wrappers use
// them to tell offsets from client memory.
void __wrap_glBindBuffer(GLenum target, GLuint b)
{
    __real_glBindBuffer(target, b);
    ZNV_RECORD(BIND_BUFFER) { c->u[0] = target; c->u[1] = b; }
    if (target == GL_ARRAY_BUFFER) t_ArrayBuffer = b;
    if (target == GL_ELEMENT_ARRAY_BUFFER) t_ElementBuffer = b;
}
// The size gets a word of its own because data may be null, and then Bytes stores no size.
void __wrap_glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    __real_glBufferData(target, size, data, usage);
    ZNV_RECORD(BUFFER_DATA)
    {
        c->u[0] = target;
        c->u[1] = GLuint(size);
        c->u[2] = usage;
        GlRecording::Bytes(c, data, size_t(size));
    }
}
void __wrap_glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
{
    __real_glBufferSubData(target, offset, size, data);
    ZNV_RECORD(BUFFER_SUB_DATA)
    {
        c->u[0] = target;
        // Kept in offset, which is as wide as a pointer, instead of a 32-bit word. The byte count
        // needs no word, since Bytes stores it in the call.
        c->offset = uintptr_t(offset);
        GlRecording::Bytes(c, data, size_t(size));
    }
}
GLenum __wrap_glCheckFramebufferStatus(GLenum target)
{
    const GLenum status = __real_glCheckFramebufferStatus(target);
    ZNV_RECORD(CHECK_FRAMEBUFFER_STATUS) c->u[0] = target;
    return status;
}
void __wrap_glClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    __real_glClearColor(r, g, b, a);
    // Floats have slots of their own: cast into the integer words, 0.5 would become 0.
    ZNV_RECORD(CLEAR_COLOR) { c->f[0] = r; c->f[1] = g; c->f[2] = b; c->f[3] = a; }
}
void __wrap_glClearDepthf(GLfloat d) { __real_glClearDepthf(d); ZNV_RECORD(CLEAR_DEPTH) c->f[0] = d; }
void __wrap_glCompressedTexImage2D(GLenum target, GLint level, GLenum format, GLsizei w, GLsizei h, GLint border,
                                   GLsizei size, const void* data)
{
    __real_glCompressedTexImage2D(target, level, format, w, h, border, size, data);
    ZNV_RECORD(COMPRESSED_TEX_IMAGE)
    {
        // Six words in the order Run reads them. The data size is left out because it equals the
        // size of the stored bytes.
        const GLint v[6] = {GLint(target), level, GLint(format), w, h, border};
        std::memcpy(c->u, v, sizeof(v));
        GlRecording::Bytes(c, data, size_t(std::max(size, 0)));
    }
}
GLuint __wrap_glCreateProgram()
{
    // The replay has no operation for making programs and does not translate their ids, so the
    // recording is marked. Outside a recording Fail does nothing and the call just goes through.
    GlRecording::Fail("the frame made a program");
    return __real_glCreateProgram();
}
GLuint __wrap_glCreateShader(GLenum type)
{
    GlRecording::Fail("the frame made a shader");
    return __real_glCreateShader(type);
}
void __wrap_glDeleteProgram(GLuint p)
{
    // The deletion is not recorded, so a replay leaves the program alone; the mark tells that the
    // frame did otherwise.
    GlRecording::Fail("the frame deleted a program");
    __real_glDeleteProgram(p);
}
void __wrap_glDeleteShader(GLuint s)
{
    GlRecording::Fail("the frame deleted a shader");
    __real_glDeleteShader(s);
}
void __wrap_glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    __real_glDrawArrays(mode, first, count);
    ZNV_RECORD(DRAW_ARRAYS)
    {
        c->u[0] = mode;
        c->u[1] = GLuint(first);
        c->u[2] = GLuint(count);
        // Inside the recorded block, so the pass counters advance together with the stored draws.
        GlRecording::Draw();
    }
}
void __wrap_glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    __real_glDrawElements(mode, count, type, indices);
    ZNV_RECORD(DRAW_ELEMENTS)
    {
        c->u[0] = mode;
        c->u[1] = GLuint(count);
        c->u[2] = type;
        c->offset = reinterpret_cast<uintptr_t>(indices);
        // Without an element buffer the pointer is an address in the caller's memory. The indices
        // are not copied, so the address may mean nothing by the time of the replay.
        if (!t_ElementBuffer) GlRecording::Fail("the frame drew indices from client memory");
        GlRecording::Draw();
    }
}
void __wrap_glFinish()
{
    __real_glFinish();
    // Has no arguments to fill in, so the returned call, or null, is ignored.
    GlRecording::Add(FINISH);
}
void __wrap_glFramebufferTexture2D(GLenum target, GLenum attachment, GLenum texTarget, GLuint t, GLint level)
{
    __real_glFramebufferTexture2D(target, attachment, texTarget, t, level);
    ZNV_RECORD(FRAMEBUFFER_TEXTURE)
    {
        c->u[0] = target;
        c->u[1] = attachment;
        c->u[2] = texTarget;
        // The id as the frame saw it; Run translates it if the frame made the texture.
        c->u[3] = t;
        c->u[4] = GLuint(level);
    }
}
// Wrappers made by the macros. The first argument completes the GL function name for both __wrap_
// and __real_, and the second is the Op that Run switches on. Ids recorded by the bind calls are
// those of the frame. Program and shader ids have no translation, so they must name objects made
// before the recording.
ZNV_WRAP_1(ActiveTexture, ACTIVE_TEXTURE, GLenum)
ZNV_WRAP_2(AttachShader, ATTACH_SHADER, GLuint, GLuint)
ZNV_WRAP_2(BindFramebuffer, BIND_FRAMEBUFFER, GLenum, GLuint)
ZNV_WRAP_2(BindRenderbuffer, BIND_RENDERBUFFER, GLenum, GLuint)
ZNV_WRAP_2(BindTexture, BIND_TEXTURE, GLenum, GLuint)
ZNV_WRAP_2(BlendFunc, BLEND_FUNC, GLenum, GLenum)
ZNV_WRAP_1(Clear, CLEAR, GLbitfield)
ZNV_WRAP_1(ClearStencil, CLEAR_STENCIL, GLint)
ZNV_WRAP_4(ColorMask, COLOR_MASK, GLboolean, GLboolean, GLboolean, GLboolean)
ZNV_WRAP_1(CompileShader, COMPILE_SHADER, GLuint)
ZNV_WRAP_1(CullFace, CULL_FACE, GLenum)
ZNV_WRAP_1(DepthFunc, DEPTH_FUNC, GLenum)
ZNV_WRAP_1(DepthMask, DEPTH_MASK, GLboolean)
ZNV_WRAP_1(Disable, DISABLE, GLenum)
ZNV_WRAP_1(DisableVertexAttribArray, DISABLE_ATTRIB, GLuint)
ZNV_WRAP_1(Enable, ENABLE, GLenum)
ZNV_WRAP_1(EnableVertexAttribArray, ENABLE_ATTRIB, GLuint)
ZNV_WRAP_4(FramebufferRenderbuffer, FRAMEBUFFER_RENDERBUFFER, GLenum, GLenum, GLenum, GLuint)
ZNV_WRAP_1(LinkProgram, LINK_PROGRAM, GLuint)
ZNV_WRAP_4(RenderbufferStorage, RENDERBUFFER_STORAGE, GLenum, GLenum, GLsizei, GLsizei)
ZNV_WRAP_4(Scissor, SCISSOR, GLint, GLint, GLsizei, GLsizei)
ZNV_WRAP_3(TexParameteri, TEX_PARAMETER, GLenum, GLenum, GLint)
ZNV_WRAP_2(Uniform1i, UNIFORM_1I, GLint, GLint)
ZNV_WRAP_1(UseProgram, USE_PROGRAM, GLuint)
ZNV_WRAP_4(Viewport, VIEWPORT, GLint, GLint, GLsizei, GLsizei)
ZNV_WRAP_OBJECTS(Buffers, BUFFERS)
ZNV_WRAP_OBJECTS(Framebuffers, FRAMEBUFFERS)
ZNV_WRAP_OBJECTS(Renderbuffers, RENDERBUFFERS)
ZNV_WRAP_OBJECTS(Textures, TEXTURES)
GLenum __wrap_glGetError()
{
    // Reading the error also clears it in GL, so the value has to be handed back to the caller.
    const GLenum e = __real_glGetError();
    GlRecording::Add(GET_ERROR);
    return e;
}
void __wrap_glGetIntegerv(GLenum name, GLint* v)
{
    __real_glGetIntegerv(name, v);
    // Only the name is kept. Run asks again and drops the answer, so the caller's result pointer
    // is not needed.
    ZNV_RECORD(GET_INTEGER) c->u[0] = name;
}
void __wrap_glGetProgramInfoLog(GLuint p, GLsizei size, GLsizei* length, GLchar* log)
{
    __real_glGetProgramInfoLog(p, size, length, log);
    // The caller's buffer size is not recorded; Run uses a log buffer of its own.
    ZNV_RECORD(GET_PROGRAM_LOG) c->u[0] = p;
}
void __wrap_glGetProgramiv(GLuint p, GLenum name, GLint* v)
{
    __real_glGetProgramiv(p, name, v);
    ZNV_RECORD(GET_PROGRAM) { c->u[0] = p; c->u[1] = name; }
}
void __wrap_glGetRenderbufferParameteriv(GLenum target, GLenum name, GLint* v)
{
    __real_glGetRenderbufferParameteriv(target, name, v);
    ZNV_RECORD(GET_RENDERBUFFER_PARAMETER) { c->u[0] = target; c->u[1] = name; }
}
void __wrap_glGetShaderInfoLog(GLuint s, GLsizei size, GLsizei* length, GLchar* log)
{
    __real_glGetShaderInfoLog(s, size, length, log);
    ZNV_RECORD(GET_SHADER_LOG) c->u[0] = s;
}
void __wrap_glGetShaderiv(GLuint s, GLenum name, GLint* v)
{
    __real_glGetShaderiv(s, name, v);
    ZNV_RECORD(GET_SHADER) { c->u[0] = s; c->u[1] = name; }
}
const GLubyte* __wrap_glGetString(GLenum name)
{
    const GLubyte* s = __real_glGetString(name);
    ZNV_RECORD(GET_STRING) c->u[0] = name;
    return s;
}
GLint __wrap_glGetUniformLocation(GLuint p, const GLchar* name)
{
    const GLint at = __real_glGetUniformLocation(p, name);
    // Run repeats the lookup but ignores its result. Uniform calls are replayed with the locations
    // recorded from the frame.
    ZNV_RECORD(GET_UNIFORM_LOCATION) { c->u[0] = p; GlRecording::Text(c, name); }
    return at;
}
GLboolean __wrap_glIsRenderbuffer(GLuint r)
{
    const GLboolean is = __real_glIsRenderbuffer(r);
    ZNV_RECORD(IS_RENDERBUFFER) c->u[0] = r;
    return is;
}
void __wrap_glPixelStorei(GLenum name, GLint v)
{
    __real_glPixelStorei(name, v);
    ZNV_RECORD(PIXEL_STORE) { c->u[0] = name; c->u[1] = GLuint(v); }
    // Followed outside a recording too. ImageBytes needs these values to know how far an upload or
    // a read-back reaches in client memory.
    if (name == GL_UNPACK_ALIGNMENT) t_UnpackAlignment = v;
    if (name == GL_PACK_ALIGNMENT) t_PackAlignment = v;
}
void __wrap_glReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* pixels)
{
    // Has to come first, as Keep below copies the pixels GL has just written.
    __real_glReadPixels(x, y, w, h, format, type, pixels);
    ZNV_RECORD(READ_PIXELS)
    {
        const GLint v[6] = {x, y, w, h, GLint(format), GLint(type)};
        std::memcpy(c->u, v, sizeof(v));
        if (GlFrameRecording* r = GlRecording::Into()) GlRecording::Keep(r, pixels, w, h, format, type);
    }
}
// Joins the pieces into one string, since a call has a single data range. A missing or negative
// length means the piece ends at its zero: "ab" and "cd" with lengths 1 and -1 give "acd".
void __wrap_glShaderSource(GLuint s, GLsizei count, const GLchar* const* strings, const GLint* lengths)
{
    __real_glShaderSource(s, count, strings, lengths);
    ZNV_RECORD(SHADER_SOURCE)
    {
        std::string text;
        for (GLsizei k = 0; k < count; ++k)
            text.append(strings[k], lengths && lengths[k] >= 0 ? size_t(lengths[k]) : std::strlen(strings[k]));
        c->u[0] = s;
        GlRecording::Text(c, text.c_str());
    }
}
void __wrap_glTexImage2D(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border, GLenum format,
                         GLenum type, const void* data)
{
    __real_glTexImage2D(target, level, internal, w, h, border, format, type, data);
    ZNV_RECORD(TEX_IMAGE)
    {
        // Eight words in the order Run reads them. Level, internal format, sizes and border are
        // read as signed, the others as unsigned.
        const GLint v[8] = {GLint(target), level, internal, w, h, border, GLint(format), GLint(type)};
        std::memcpy(c->u, v, sizeof(v));
        // GL takes no byte count here, so the size is worked out from the format, type and row
        // alignment. Null data stores nothing, and the replay again allocates without contents.
        GlRecording::Bytes(c, data, ImageBytes(w, h, format, type, t_UnpackAlignment));
    }
}

}  // extern "C"

namespace {

// Shared by the float uniform wrappers, which have already made the GL call. The floats argument
// is the number of floats in one array element: two 4x4 matrices are 2 * 16 * 4 = 128 bytes. The
// transpose word is filled for vectors as well, but Run reads it for matrices alone.
void RecordUniform(uint16_t op, GLint at, GLsizei n, const GLfloat* v, size_t floats, GLboolean transpose = GL_FALSE)
{
    ZNV_RECORD(op)
    {
        c->u[0] = GLuint(at);
        c->u[1] = GLuint(n);
        c->u[2] = transpose;
        GlRecording::Bytes(c, v, size_t(std::max(n, 0)) * floats * sizeof(GLfloat));
    }
}

}  // namespace

extern "C" {

// One float per element, so an array of n takes n * 4 bytes.
void __wrap_glUniform1fv(GLint at, GLsizei n, const GLfloat* v)
{
    __real_glUniform1fv(at, n, v);
    RecordUniform(UNIFORM_1FV, at, n, v, 1);
}
void __wrap_glUniform2fv(GLint at, GLsizei n, const GLfloat* v)
{
    __real_glUniform2fv(at, n, v);
    RecordUniform(UNIFORM_2FV, at, n, v, 2);
}
void __wrap_glUniform3fv(GLint at, GLsizei n, const GLfloat* v)
{
    // Three floats per element, tightly packed: an array of 2 is 24 bytes.
    __real_glUniform3fv(at, n, v);
    RecordUniform(UNIFORM_3FV, at, n, v, 3);
}
void __wrap_glUniform4fv(GLint at, GLsizei n, const GLfloat* v)
{
    __real_glUniform4fv(at, n, v);
    RecordUniform(UNIFORM_4FV, at, n, v, 4);
}
void __wrap_glUniformMatrix4fv(GLint at, GLsizei n, GLboolean transpose, const GLfloat* v)
{
    __real_glUniformMatrix4fv(at, n, transpose, v);
    // A matrix is 16 floats, and transpose is passed on so that the replay repeats the flag the
    // frame used.
    RecordUniform(UNIFORM_MATRIX_4FV, at, n, v, 16, transpose);
}
// With an array buffer bound, the pointer is a byte offset into it and can be replayed as it is.
void __wrap_glVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean norm, GLsizei stride,
                                  const void* pointer)
{
    __real_glVertexAttribPointer(index, size, type, norm, stride, pointer);
    ZNV_RECORD(VERTEX_ATTRIB_POINTER)
    {
        c->u[0] = index;
        c->u[1] = GLuint(size);
        c->u[2] = type;
        c->u[3] = norm;
        c->u[4] = GLuint(stride);
        c->offset = reinterpret_cast<uintptr_t>(pointer);
        // The binding at this call counts, not the one at the draw, because GL ties the attribute
        // to the buffer bound now. With none bound, the pointer is client memory, whose contents
        // are not copied.
        if (!t_ArrayBuffer) GlRecording::Fail("the frame drew vertices from client memory");
    }
}

// The engine's pass marks (SMarkRenderPass, its C++ name): the body it wraps does nothing.
void __wrap__Z15SMarkRenderPassPKc(const char* pass) { GlRecording::Mark(pass); }

}  // extern "C"
