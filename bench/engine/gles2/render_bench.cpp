// One draw's material work (SetMaterial, state transfer and apply) against its floor: the CRC-32
// of the 1136-byte shader key and one map find, as the program lookup needs at least.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <map>
#include <string>

#include "base/output.h"
#include "engine/core/graphic_log.h"
#include "engine/gles2/gles2_gl.h"
#include "engine/gles2/opengles2_adapter.h"
#include "engine/graphic/texture.h"
#include "platform/eagl.h"
#include "platform/view.h"

namespace {

struct TexVertex {
    float x, y, z, u, v;
};

class TexVertexStream : public SRawVertexStream<TexVertex> {
public:
    int GetComponents(SVertexComponent* out) const override
    {
        out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION);
        out[1] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD);
        return 2;
    }
};

// The device on Mesa in a scratch folder (its marker files land there).
struct Device {
    Device()
    {
        char dir[] = "/tmp/znv_render_bench_XXXXXX";
        if (mkdtemp(dir) && chdir(dir) == 0) folder = dir;
        SSetGraphicLog(&log);
        screen.scale = 2.0f;
        screen.applicationFrame = plat::Rect{0, 0, 480, 320};
        plat::SetMainScreen(&screen);
        adapter = SOpenGLES2Adapter::Create();
        SPreShaderConfigList list{nullptr, 0};
        adapter->SetPreShaderConfigs(&list);
        SDisplayParam display{&view, 960, 640, 0, 1, 0};
        ok = adapter->Init(display, nullptr) == 1;
        quad.GetArray() = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1}, {1, -1, 0.5f, 1, 1}};
        texture = new STexture;
        texture->m_nWidth = texture->m_nHeight = 4;
        texture->m_nPixelFormat = 1;
        STextureData level;
        level.width = level.height = 4;
        level.bytes.assign(64, 0xFF);
        texture->m_Mips.push_back(level);
        texture->SetLoaded(true);
    }
    ~Device()
    {
        texture->Release();
        adapter->Release();
        plat::SetMainScreen(nullptr);
        SSetGraphicLog(nullptr);
        if (!folder.empty()) (void)system(("rm -rf '" + folder + "'").c_str());
    }
    std::string folder;
    SStrOutput log;
    plat::Screen screen;
    plat::GameView view{2.0f};
    SOpenGLES2Adapter* adapter = nullptr;
    bool ok = false;
    TexVertexStream quad;
    STexture* texture = nullptr;
};

Device& TheDevice()
{
    static Device device;
    return device;
}

// SetMaterial, then the draw's transfer and apply (the draw itself with zero primitives).
void BM_SetMaterialTransferApply(benchmark::State& state)
{
    Device& d = TheDevice();
    if (!d.ok) {
        state.SkipWithError("no GL device");
        return;
    }
    IRenderInterface* r = d.adapter->BeginRender(SRenderTargetDesc{0, 0, 0, 960, 640, 0, 1});
    r->SetCullMode(0);
    r->SetVertexStream(4, &d.quad);
    r->SetMaterial(d.texture);
    r->DrawPrimitive(2, 0, 0, 0);
    SGLES2ResetCallCounts();
    for (auto _ : state) {
        r->SetMaterial(d.texture);
        benchmark::DoNotOptimize(r->DrawPrimitive(2, 0, 0, 0));
    }
    const SGLES2CallCounts c = SGLES2GetCallCounts();
    state.counters["state_calls"] = static_cast<double>(c.nState + c.nUniform + c.nTexture + c.nVertex);
    d.adapter->EndRender(r);
}
BENCHMARK(BM_SetMaterialTransferApply);

// The floor: CRC-32 of the key and one find in a map of programs.
void BM_KeyCrcAndMapFind(benchmark::State& state)
{
    SPreShaderConfig key;
    std::map<uint32_t, int> programs;
    for (uint32_t i = 0; i < 64; ++i) programs[i * 2654435761u] = static_cast<int>(i);
    programs[SPreShaderConfigKey(key)] = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&key);
        benchmark::DoNotOptimize(programs.find(SPreShaderConfigKey(key)));
    }
}
BENCHMARK(BM_KeyCrcAndMapFind);

}  // namespace
