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

// The varyings of a vertex kind's own attributes, as both shaders of a program declare them; a
// point (kind 9) takes its texture coordinates from the point itself on the pixel side.
inline void KindVaryings(SShaderText& t, int32_t kind, bool pixelSide)
{
    switch (kind) {
    case 1:
    case 8:
    case 15:
    case 17:
        t("varying lowp       vec4\tDiffuse;\n");
        t("varying mediump    vec2\tTexCoord0;\n");
        break;
    case 4: t(pixelSide ? "varying mediump    vec2\tTexCoord0\n;" : "varying mediump    vec2\tTexCoord0;\n"); break;
    case 6:
    case 12:
    case 18: t("varying mediump    vec2\tTexCoord0;\n"); break;
    case 2:
    case 7: t("varying lowp       vec4\tDiffuse;\n"); break;
    case 9:
        t("varying lowp       vec4\tDiffuse;\n");
        if (pixelSide) t("#define TexCoord0 gl_PointCoord\n");
        break;
    case 10:
        t("varying lowp       vec4\tDiffuse;\n");
        // then the lines of kind 11
        [[fallthrough]];
    case 11:
    case 13:
    case 14:
        t("varying mediump    vec2\tTexCoord0;\n");
        t("varying mediump    vec2\tTexCoord1;\n");
        break;
    default: break;
    }
}

}  // namespace gles2text
