// The text builder of the shader generators: appends fragments and registers uniforms.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "engine/gles2/shader_generator.h"

namespace gles2text {

class SShaderText {
public:
    explicit SShaderText(SUniformMap* map) : m_pMap(map) {}
    void operator()(const char* text) { s += text; }
    void f(const char* fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        char buf[1024];
        va_list args;
        va_start(args, fmt);
        std::vsnprintf(buf, sizeof(buf), fmt, args);
        va_end(args);
        s += buf;
    }
    // A uniform's declaration line, with the uniform entered as Reg does.
    void Uniform(int32_t id, const std::string& name, const char* declaration)
    {
        s += declaration;
        Reg(id, name);
    }
    // Enters the uniform with location -1 (looked up after linking).
    void Reg(int32_t id, const std::string& name)
    {
        if (!m_pMap) return;
        SUniformLocaltion& e = (*m_pMap)[id];
        e = SUniformLocaltion();
        e.strName = name;
    }

    std::string s;

private:
    SUniformMap* m_pMap;
};

}  // namespace gles2text
