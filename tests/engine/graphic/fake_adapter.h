// A GPU adapter that only counts the calls the facade makes.
#pragma once

#include <atomic>

#include "engine/graphic/iadapter.h"
#include "tests/support/recording_render_interface.h"

// Stands in for the GPU behind IAdapter: calls raise counters or store their arguments, and the
// results of Init, SetPreShaderConfigs and ResetDisplayHandle come from fields a test sets
// beforehand. BeginRender hands out one recording interface, which holds the latest frame's calls
// until the next BeginRender. One shared instance serves every CreateFakeAdapter call, so counts
// carry over between tests until Reset runs.
class FakeAdapter : public IAdapter {
public:
    int AddRef() override { return ++refs; }
    // Only counts: reaching zero destroys nothing, as the shared instance is a static.
    int Release() override { return --refs; }
    int GetRef() const override { return refs; }
    int32_t SetPreShaderConfigs(const SPreShaderConfigList*) override { return preShaderResult; }
    int32_t Init(const SDisplayParam& display, const SAdapterProgress*) override
    {
        initWidth = display.nWidth;
        initHeight = display.nHeight;
        return initResult;
    }
    int32_t ResetDisplayHandle(const SDisplayParam&, int32_t, int32_t) override { return resetResult; }
    const int32_t* GetCapability() override { return caps; }
    int32_t ReleaseResource(uint64_t) override { return 0; }
    int32_t ReleaseAllResources() override { return 1; }
    int32_t Reserved9() override { return 0; }
    void Present(const SRenderTargetDesc&) override { ++presents; }
    void Finish() override { ++finishes; }
    int32_t Reserved12() override { return 1; }
    IRenderInterface* BeginRender(const SRenderTargetDesc&) override
    {
        ++begins;
        if (onBeginRender) onBeginRender();
        // Cleared after the hook, so onBeginRender still sees the previous frame's calls, while
        // begins already counts the new one.
        render.Clear();  // one frame's calls
        return &render;
    }
    void EndRender(IRenderInterface*) override { ++ends; }
    void Tick(float seconds) override
    {
        ++ticks;
        lastTick = seconds;
    }
    int32_t Reserved16() override { return 0; }
    void Reserved17() override {}
    int32_t GetTotalTriangles() override { return 0; }
    void ResetCardMem() override {}
    void Reserved20() override {}
    void FreeBuffer(void*, int32_t) override {}
    void SetEngineCapability(const SEngineCapability*) override {}
    void GetDeviceName(char* renderer, char* vendor) override
    {
        // A terminator in the first byte makes each name an empty string; either pointer may be
        // null.
        if (renderer) renderer[0] = 0;
        if (vendor) vendor[0] = 0;
    }
    int32_t PreConfigMaterial(SMaterial*, int32_t) override { return 0; }
    void ResumeRender() override { ++resumes; }
    void HandleWindowTerm() override { ++windowTerms; }
    void EnableLowMemState(int32_t state, int32_t) override { lowMem = state; }
    int32_t HasResource(uint64_t) override { return 0; }
    void SuspendRender() override { ++suspends; }

    // Leaves caps and render as they are.
    void Reset()
    {
        refs = 0;
        preShaderResult = initResult = resetResult = 1;
        initWidth = initHeight = 0;
        // The chain works because assigning to an atomic yields the plain value, which the next
        // one to the left takes.
        presents = finishes = begins = ends = ticks = resumes = windowTerms = suspends = lowMem = 0;
        // Negative, so a test can tell "no Tick yet" from a Tick of 0 seconds.
        lastTick = -1.0f;
        onBeginRender = nullptr;
    }

    std::atomic<int> refs{0};
    int32_t preShaderResult = 1, initResult = 1, resetResult = 1;
    uint32_t initWidth = 0, initHeight = 0;
    int32_t caps[64] = {};
    // lowMem is no count: it keeps the last state passed to EnableLowMemState.
    std::atomic<int> presents{0}, finishes{0}, begins{0}, ends{0}, ticks{0}, resumes{0}, windowTerms{0},
        suspends{0}, lowMem{0};
    float lastTick = -1.0f;
    // Called as each frame begins to draw (null: nothing), to see what the draw finds.
    void (*onBeginRender)() = nullptr;
    // What the frame draws through: records and draws nothing.
    znvtest::RecordingRenderInterface render;
};

// The adapter CreateFakeAdapter hands out in tests.
inline FakeAdapter& TheFakeAdapter()
{
    static FakeAdapter s_Adapter;
    return s_Adapter;
}

inline IAdapter* CreateFakeAdapter()
{
    // Two calls return the same pointer and leave refs two higher.
    TheFakeAdapter().AddRef();
    return &TheFakeAdapter();
}
