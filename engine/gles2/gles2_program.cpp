// Shader compile, program link, and the adapter's shader and program caches.
#include "engine/gles2/gles2_program.h"

#include <vector>

#include "engine/core/graphic_log.h"
#include "engine/gles2/opengles2_adapter.h"

// Turns a shader key into a linked GL program and keeps the result, good or failed, in the
// adapter's maps. FindOrBuildProgram looks in m_Programs first; on a miss it takes or compiles a
// vertex shader under the vertex part of the key and a pixel shader under the whole key, then has
// SGLES2LinkProgram join them and gather their uniforms. A GL name of 0 means failure at each
// stage. The destructors delete GL objects, so a context must be current when they run.
SOpenGLES2VertexShader::~SOpenGLES2VertexShader()
{
    if (m_nShader) glDeleteShader(m_nShader);
}

SOpenGLES2PixelShader::~SOpenGLES2PixelShader()
{
    if (m_nShader) glDeleteShader(m_nShader);
}

SOpenGLES2Program::~SOpenGLES2Program()
{
    if (m_nProgram) glDeleteProgram(m_nProgram);
}

GLuint SGLES2CompileShader(const std::string& source, GLenum type)
{
    GLuint shader = glCreateShader(type);
    if (!shader) return 0;
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    SGraphicLogLine() << "CompileShader Failed: " << text;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The extra 256 bytes leave room for text when the driver reports a length of 0, and the zero
    // fill keeps the log terminated even if nothing is written.
    std::vector<char> log(static_cast<size_t>(length > 0 ? length : 0) + 256, '\0');
    GLsizei written = 0;
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), &written, log.data());
    SGraphicLogLine() << "Warning: CompileShader Failed Info: " << log.data() << " nInfoLogLength: " << length
                      << " nInfoLogWritten: " << static_cast<int32_t>(written);
    glDeleteShader(shader);
    return 0;
}

void SGLES2LinkProgram(SOpenGLES2Program* program, const SPreShaderConfig& key, const SOpenGLES2VertexShader& vs,
                       const SOpenGLES2PixelShader& ps)
{
    GLuint name = glCreateProgram();
    glAttachShader(name, vs.m_nShader);
    glAttachShader(name, ps.m_nShader);
    // A bound attribute location takes effect only at the next link, so this must come before
    // glLinkProgram. The position in the null-terminated list becomes the location; kind 16 gets
    // no bindings.
    if (key.nVertexKind != 16) {
        const char* const* attributes = SGLES2VertexAttributes(key.nVertexKind);
        for (GLuint i = 0; attributes[i]; ++i) glBindAttribLocation(name, i, attributes[i]);
    }
    glLinkProgram(name);
    GLint ok = 0;
    glGetProgramiv(name, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(name, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
        glGetProgramInfoLog(name, static_cast<GLsizei>(log.size()), nullptr, log.data());
        SGraphicLogLine() << "Link Program Failed " << log.data();
        glDeleteProgram(name);
        name = 0;
    }
    program->m_nProgram = name;
    for (const SUniformMap* map : {&vs.m_Uniforms, &ps.m_Uniforms})
        for (const auto& entry : *map) {
            // A uniform present in both maps ends as one entry with the pixel shader's fields,
            // because that map comes second.
            SUniformLocaltion& u = program->m_Uniforms[entry.first];
            u = entry.second;
            // Locations exist only after a successful link. GL also returns -1 for a uniform the
            // linker dropped, and glUniform calls ignore that location.
            u.nLocation = name ? glGetUniformLocation(name, u.strName.c_str()) : -1;
        }
}

SOpenGLES2Program* SOpenGLES2Adapter::FindOrBuildProgram(const SPreShaderConfig& config)
{
    if (!HasGL()) return nullptr;
    const uint32_t crc = SPreShaderConfigKey(config);
    auto found = m_Programs.find(crc);
    if (found != m_Programs.end()) return found->second->m_nFailed ? nullptr : found->second;

    SOpenGLES2Program* program = new SOpenGLES2Program;
    program->m_nCrc = crc;
    program->m_nVertexCrc = SPreShaderConfigVertexKey(config);
    // Entered before the build, so a failure further down still leaves an entry for later calls to
    // find.
    m_Programs[crc] = program;

    SOpenGLES2VertexShader* vs = nullptr;
    auto v = m_VertexShaders.find(program->m_nVertexCrc);
    if (v != m_VertexShaders.end()) {
        vs = v->second;
    } else if (!SGLES2HasVertexBody(config.nVertexKind)) {
        SGraphicLogLine() << "Warning: Vertex Kind " << config.nVertexKind << " Has No Shader";
    } else {
        vs = new SOpenGLES2VertexShader;
        vs->m_nVertexCrc = program->m_nVertexCrc;
        const std::string source =
            SGLES2PrecisionHeader(m_nShaderPrecision) + SGLES2GenerateVertexShader(config, &vs->m_Uniforms);
        vs->m_nShader = SGLES2CompileShader(source, GL_VERTEX_SHADER);
        // Only a compiled shader is cached; after a failure, another key with the same vertex part
        // compiles it again.
        if (vs->m_nShader) {
            m_VertexShaders[vs->m_nVertexCrc] = vs;
        } else {
            delete vs;
            vs = nullptr;
        }
    }

    SOpenGLES2PixelShader* ps = nullptr;
    if (vs) {
        auto p = m_PixelShaders.find(crc);
        if (p != m_PixelShaders.end()) {
            ps = p->second;
        } else {
            ps = new SOpenGLES2PixelShader;
            ps->m_strSource = SGLES2PrecisionHeader(m_nShaderPrecision) + SGLES2GeneratePixelShader(config, &ps->m_Uniforms);
            ps->m_nShader = SGLES2CompileShader(ps->m_strSource, GL_FRAGMENT_SHADER);
            if (ps->m_nShader) {
                m_PixelShaders[crc] = ps;
            } else {
                delete ps;
                ps = nullptr;
            }
        }
    }
    if (vs && ps) SGLES2LinkProgram(program, config, *vs, *ps);
    // Still 0 if either shader is missing or the link failed, so one test covers these failures.
    if (!program->m_nProgram) {
        program->m_nFailed = 1;
        return nullptr;
    }
    return program;
}
