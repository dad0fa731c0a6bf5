// The card file: per-GPU adjustments of the quality levels, then every level switched to.
#include <cstdint>
#include <string>

#include "engine/world/engine_capability_table.h"
#include "file/ini_file.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Builds the text of one section in memory. The flag also varies the levels: true gives
// MaxRenderLevel Low, RenderLevelS Normal and ThreadNotCaseRenderLevel 1; false gives High, Lowest
// and 0.
std::string CardFile(bool renderThread)
{
    SIniCtrl ini;
    const char* section = "fuzzgpu";
    const char* levels[] = {"High", "Normal", "Low", "Lowest"};
    ini.WriteVal(section, "EffectCullDistance", 100);
    ini.WriteVal(section, "MaxRenderLevel", levels[renderThread ? 2 : 0]);
    ini.WriteVal(section, "ParticleDensity", 50);
    ini.WriteVal(section, "AnimLODPower", "2.5");
    ini.WriteVal(section, "StartAnimLODIndex", 2);
    ini.WriteVal(section, "StartMipIdx", 1);
    ini.WriteVal(section, "UsePostBloom", 0);
    ini.WriteVal(section, "DownSampleEnable", 1);
    ini.WriteVal(section, "ResetVBO", 1);
    ini.WriteVal(section, "RenderLevelS", levels[renderThread ? 1 : 3]);
    ini.WriteVal(section, "ThreadNotCaseRenderLevel", renderThread ? 1 : 0);
    // These switches are on in both seeds; a mutation has to turn them off.
    for (const char* key : {"LightMapEnable", "RenderVegetation", "SpecularEnable", "UseDOF", "UseDynamicLighting",
                            "UseDynamicShadow", "UsePostMotionBlur", "UsePostNoiseEffect", "UsePostRender"})
        ini.WriteVal(section, key, 1);
    std::string text;
    ini.ToText(text);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    znvfuzz::WriteSeeds({CardFile(false), CardFile(true)});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SGPUCardContext context;
    // context.pPath points into this string, so it has to outlive both rounds of the loop.
    const std::string path = znvfuzz::WriteScratchFile("gpucardinfo.cfg", data, size);
    context.pPath = path.c_str();
    // The same file is loaded twice: first for 480x320 with no render thread and no down-sampling,
    // then for 2048x1536 with both.
    for (int variant = 0; variant < 2; ++variant) {
        context.bRenderThread = variant == 1;
        context.bAllowDownSample = variant == 1;
        context.nDisplayWidth = variant == 1 ? 2048 : 480;
        context.nDisplayHeight = variant == 1 ? 1536 : 320;
        // A fresh table each round, so the adjustments of the first do not carry into the second.
        SEngineCapabilityTable table;
        SLoadGPUCardInfo(table, "Fuzz GPU", context);
        // The loop includes LEVEL_COUNT itself, so a number just outside 0 to LEVEL_COUNT - 1 is
        // requested as well.
        for (uint32_t level = 0; level <= SEngineCapabilityTable::LEVEL_COUNT; ++level)
            (void)SSetRenderLevel(table, level, 1);
        (void)SSetSavePowerRender(table, 1);
        (void)table.Current();
    }
    return 0;
}
