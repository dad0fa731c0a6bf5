// Shader and program objects.
#include "engine/gles2/gles2_program.h"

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
