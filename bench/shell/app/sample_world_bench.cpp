// The sample world on Mesa's software renderer. A frame of the meadow (the client's scene, the
// hero followed by the camera) against its floor: a raw GL frame of the same draw-call and vertex
// count with one trivial program, cleared, drawn and read back like the facade's present. The map's
// load through the facade against its floor: reading the bytes of the files it reads.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/resource_cache.h"
#include "engine/gles2/gles2_gl.h"
#include "engine/graphic/graphic.h"
#include "engine/world/map.h"
#include "system/thread.h"
#include "tests/support/sample_world_kit.h"
#include "tools/content/content_writer.h"

namespace {

using znvcontent::SampleWorld;

// One world for the whole program: the facade and the client scene are process singletons.
znvtest::SampleWorldOnMesa& TheWorld()
{
    static znvtest::SampleWorldOnMesa world;
    return world;
}

// What one meadow frame drew, for the raw floor.
uint64_t g_FrameDraws = 0, g_FrameVertices = 0;

void BM_SampleMapFrame(benchmark::State& state)
{
    znvtest::SampleWorldOnMesa& w = TheWorld();
    if (!w.Ok()) {
        state.SkipWithError(w.Error().c_str());
        return;
    }
    SGLES2ResetCallCounts();
    uint64_t frames = 0;
    for (auto _ : state) {
        w.Frame();
        ++frames;
    }
    const SGLES2CallCounts& c = SGLES2GetCallCounts();
    g_FrameDraws = frames ? c.nDraw / frames : 0;
    g_FrameVertices = frames ? c.nElements / frames : 0;
    state.counters["draws"] = double(g_FrameDraws);
    state.counters["vertices"] = double(g_FrameVertices);
}
// The CPU column counts every thread of the process: Mesa's rasterising threads do most of a frame.
BENCHMARK(BM_SampleMapFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0)->MeasureProcessCPUTime()->UseRealTime();

GLuint Shader(GLenum kind, const char* text)
{
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    return s;
}

// The same draws and vertices as a meadow frame, with one trivial program into a frame of the
// same size and depth, cleared first and read back after, as the facade presents.
void BM_RawGlFrameFloor(benchmark::State& state)
{
    znvtest::SampleWorldOnMesa& w = TheWorld();
    if (!w.Ok() || g_FrameDraws == 0) {
        state.SkipWithError("no meadow frame measured");
        return;
    }
    const GLsizei width = 1136, height = 640;
    GLint oldFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFramebuffer);
    GLuint fb = 0, colour = 0, depth = 0;
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB565, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    const GLuint program = glCreateProgram();
    glAttachShader(program, Shader(GL_VERTEX_SHADER, "attribute vec3 p; void main() { gl_Position = vec4(p, 1.0); }"));
    glAttachShader(program, Shader(GL_FRAGMENT_SHADER, "precision mediump float; void main() { gl_FragColor = vec4(0.3, 0.6, 0.2, 1.0); }"));
    glBindAttribLocation(program, 0, "p");
    glLinkProgram(program);
    // Each draw covers the frame once with a grid of triangles (the meadow frame covers it with
    // sky and ground); together as many vertices as the meadow frame draws.
    const uint64_t triangles = std::max<uint64_t>(2, g_FrameVertices / g_FrameDraws / 3);
    const uint64_t side = std::max<uint64_t>(1, uint64_t(std::sqrt(double(triangles / 2))));
    std::vector<float> vertices;
    for (uint64_t j = 0; j < side; ++j)
        for (uint64_t i = 0; i < side; ++i) {
            const float x0 = 2.0f * float(i) / float(side) - 1.0f, x1 = 2.0f * float(i + 1) / float(side) - 1.0f;
            const float y0 = 2.0f * float(j) / float(side) - 1.0f, y1 = 2.0f * float(j + 1) / float(side) - 1.0f;
            const float v[18] = {x0, y0, 0.5f, x1, y0, 0.5f, x0, y1, 0.5f, x1, y0, 0.5f, x1, y1, 0.5f, x0, y1, 0.5f};
            vertices.insert(vertices.end(), v, v + 18);
        }
    const uint64_t perDraw = vertices.size() / 3;
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
    glUseProgram(program);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glViewport(0, 0, width, height);
    glEnable(GL_DEPTH_TEST);
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (uint64_t d = 0; d < g_FrameDraws; ++d) glDrawArrays(GL_TRIANGLES, 0, GLsizei(perDraw));
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["draws"] = double(g_FrameDraws);
    state.counters["vertices"] = double(g_FrameDraws * perDraw);
    glDisableVertexAttribArray(0);
    glDeleteBuffers(1, &buffer);
    glDeleteProgram(program);
    glDeleteRenderbuffers(1, &colour);
    glDeleteRenderbuffers(1, &depth);
    glDeleteFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(oldFramebuffer));
}
BENCHMARK(BM_RawGlFrameFloor)->Unit(benchmark::kMillisecond)->MinTime(3.0)->MeasureProcessCPUTime()->UseRealTime();

// Opening the map through the facade until it is loaded (its nodes placed, its navigation ready),
// drawing nothing meanwhile; the cache is emptied between runs so every run reads the files.
void BM_SampleMapLoad(benchmark::State& state)
{
    znvtest::SampleWorldOnMesa& w = TheWorld();
    if (!w.Ok()) {
        state.SkipWithError(w.Error().c_str());
        return;
    }
    w.Graphic()->EnableRender(0);
    for (auto _ : state) {
        state.PauseTiming();
        w.Graphic()->CloseMap(SampleWorld::kMap);
        w.Frame();
        if (SResourceCache* cache = SGetResourceCache()) cache->PurgeAll();
        state.ResumeTiming();
        if (!w.Graphic()->OpenMap(SampleWorld::kMap)) {
            state.SkipWithError("the map did not open");
            break;
        }
        SMap* map = w.Map(SampleWorld::kMap);
        for (int i = 0; map && !map->IsLoaded() && i < 100000; ++i) {
            w.Frame();
            if (!map->IsLoaded()) SSleepMs(0);
        }
    }
    w.Graphic()->SwitchMap(SampleWorld::kMap);
    w.Graphic()->EnableRender(1);
}
// The map loads on the engine's loader thread: the CPU column counts every thread of the process.
BENCHMARK(BM_SampleMapLoad)->Unit(benchmark::kMillisecond)->MinTime(3.0)->MeasureProcessCPUTime()->UseRealTime();

// Reading the same files' bytes.
void BM_SampleMapBytesFloor(benchmark::State& state)
{
    znvtest::SampleWorldOnMesa& w = TheWorld();
    if (!w.Ok()) {
        state.SkipWithError(w.Error().c_str());
        return;
    }
    std::string bytes;
    for (auto _ : state) {
        for (const char* ext : {".SMap", ".Nav"}) {
            FILE* f = std::fopen((std::string("Map/") + SampleWorld::kMap + ext).c_str(), "rb");
            if (!f) continue;
            char chunk[65536];
            size_t n = 0;
            bytes.clear();
            while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) bytes.append(chunk, n);
            std::fclose(f);
            benchmark::DoNotOptimize(bytes.data());
        }
    }
}
BENCHMARK(BM_SampleMapBytesFloor)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
