// Shaders and programs generated from the shader key, cached by the adapter.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "engine/graphic/pre_shader_config.h"

class SOpenGLES2VertexShader {
public:
    ~SOpenGLES2VertexShader();
    GLuint m_nShader = 0;
};

class SOpenGLES2PixelShader {
public:
    ~SOpenGLES2PixelShader();
    GLuint m_nShader = 0;
};

class SOpenGLES2Program {
public:
    ~SOpenGLES2Program();
    GLuint m_nProgram = 0;
    int32_t m_nFailed = 0;  // a failed build stays cached so that it is not retried on every draw
};
