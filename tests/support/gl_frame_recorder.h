// One frame's OpenGL ES 2 calls, recorded with their arguments and the bytes they upload, and
// replayed raw on the same context: the objects the frame used (programs, textures, buffers,
// framebuffers) stay alive and are reused by their ids. A program that links the library
// znv_test_gl_recorder has every GL entry point the client calls wrapped at link time
// (ld --wrap); outside a recording the wrappers only forward. The pass marks of the frame
// (SMarkRenderPass) cut the recording into passes.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <vector>

namespace znvtest {

class GlFrameRecording {
public:
    // The passes in the order the frame first reached them; "begin" holds the calls before the
    // frame's first mark.
    const std::vector<std::string>& Passes() const { return m_Passes; }
    size_t Calls() const { return m_Calls.size(); }
    uint64_t Draws() const { return m_nDraws; }
    // Buffers, textures, framebuffers and renderbuffers the frame made.
    uint64_t Made() const { return m_nMade; }
    // Draws made in the pass of that name (0 for a pass the frame never reached).
    uint64_t Draws(const std::string& pass) const;
    // Why the calls cannot be replayed as they stand (the frame made or deleted a program or a
    // shader, or drew from client memory), or empty. Buffers, textures and framebuffers the frame
    // makes the replay makes again under ids of its own (and deletes at its end); those the frame
    // deletes without having made them are the engine's and outlive the replay.
    const std::string& Error() const { return m_Error; }

    // The pixels of the frame's last read-back (its present): RGBA, rows bottom first.
    const std::vector<uint8_t>& ReadBack() const { return m_ReadBack; }
    int ReadWidth() const { return m_nReadWidth; }
    int ReadHeight() const { return m_nReadHeight; }

    // Replays every call on the current context. Read-backs go to ReplayReadBack().
    void Replay() const;
    // The same, finishing the GL work at each change of pass so that each pass pays for its own
    // rasterising: `cpuSeconds` receives the process CPU time of each pass, in Passes() order.
    void ReplayByPass(std::vector<double>* cpuSeconds) const;
    const std::vector<uint8_t>& ReplayReadBack() const { return m_ReplayReadBack; }

    struct Call {
        uint16_t op = 0;
        uint16_t pass = 0;
        uint32_t data = 0, size = 0;  // the call's bytes in the recording's blob
        GLuint u[8] = {};
        GLfloat f[4] = {};
        uintptr_t offset = 0;         // a byte offset into the bound buffer
    };

private:
    friend struct GlRecording;
    void Run(std::vector<double>* cpuSeconds) const;

    std::vector<Call> m_Calls;
    std::vector<uint8_t> m_Blob;
    std::vector<std::string> m_Passes{"begin"};
    std::vector<uint64_t> m_PassDraws{0};
    uint16_t m_nPass = 0;
    uint64_t m_nDraws = 0, m_nMade = 0;
    std::string m_Error;
    std::vector<uint8_t> m_ReadBack;
    int m_nReadWidth = 0, m_nReadHeight = 0;
    mutable std::vector<uint8_t> m_ReplayReadBack;
};

// Records the calling thread's GL calls into `into` while it lives (one recorder at a time).
class GlFrameRecorder {
public:
    explicit GlFrameRecorder(GlFrameRecording* into);
    ~GlFrameRecorder();
    GlFrameRecorder(const GlFrameRecorder&) = delete;
    GlFrameRecorder& operator=(const GlFrameRecorder&) = delete;
};

// Raw GL reads past the recorder: what the context holds now.
GLint GlRawInteger(GLenum name);
// Reads the RGBA pixels of the bound framebuffer's rectangle, rows bottom first.
std::vector<uint8_t> GlRawReadPixels(GLint x, GLint y, GLsizei width, GLsizei height);
// Clears the bound framebuffer's colour to `rgba` and leaves the clear colour as it was.
void GlRawClearColour(const GLfloat rgba[4]);

}  // namespace znvtest
