// Shaders and programs generated from the shader key, cached by the adapter (render thread).
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>

#include "engine/gles2/shader_generator.h"
#include "engine/graphic/pre_shader_config.h"

class SOpenGLES2VertexShader {
public:
    ~SOpenGLES2VertexShader();
    GLuint m_nShader = 0;  // 0: none
    uint32_t m_nVertexCrc = 0;
    SUniformMap m_Uniforms;
};

class SOpenGLES2PixelShader {
public:
    ~SOpenGLES2PixelShader();
    GLuint m_nShader = 0;  // 0: none
    SUniformMap m_Uniforms;
    std::string m_strSource;
};

class SOpenGLES2Program {
public:
    ~SOpenGLES2Program();
    GLuint m_nProgram = 0;  // 0: none
    uint32_t m_nCrc = 0;
    uint32_t m_nVertexCrc = 0;
    SUniformMap m_Uniforms;
    // A key whose shaders or link failed stays cached as failed, so that it logs once instead
    // of being rebuilt at every draw.
    int32_t m_nFailed = 0;
};

// Compiles one shader; 0 on failure (logged with the source and the compiler's log).
GLuint SGLES2CompileShader(const std::string& source, GLenum type);
// Links the program of a key from its two shaders, binds the vertex kind's attribute
// locations and looks up every uniform of both maps. On failure the program name is 0.
void SGLES2LinkProgram(SOpenGLES2Program* program, const SPreShaderConfig& key, const SOpenGLES2VertexShader& vs,
                       const SOpenGLES2PixelShader& ps);
