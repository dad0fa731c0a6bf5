// The stand-in table of the graphics layer's tests.
#include "tests/support/graphic_parts_kit.h"

#include "engine/skeletal/skel_effect_hooks.h"

namespace znvtest {
namespace {

SStandInEffects s_Effects;
SStandInCharacters s_Characters;
// A carried effect never finishes and is no hit effect.
SLeastSkelEffects s_SkelEffects;

// Instantiated per type, this gives each pointer-returning entry a real function to call, so the
// caller gets a null object instead of calling through a null pointer.
template <typename T>
T* None()
{
    return nullptr;
}
// Serves as both the create and the destroy entry: nothing is made, so nothing has to be released.
void NoBatches(SSceneBatches&) {}

// The tables exist but each hook in them is null, unlike the factory entries, which can be called.
const SShadowProjectorHooks kNoShadowProjector{nullptr, nullptr};
const SSceneShadowHooks kNoSceneShadow{nullptr, nullptr};
const SSkyHooks kNoSky{nullptr, nullptr, nullptr, nullptr};
const SUiRendererEngineHooks kNoUiRendererHooks{nullptr, nullptr, nullptr, nullptr, nullptr};
const SAudioEngineHooks kNoAudioHooks{nullptr, nullptr, nullptr};

// One quality level in a number, 0..4; no pre-configured programs; the save-power flag stays off.
constexpr uint32_t kMaxLevel = 4;
uint32_t s_Level = 0;
SPreShaderConfigList s_NoPreShaders{nullptr, 0};
// The lambdas capture nothing so that they convert to plain function pointers, which is why the
// level lives at file scope. Their order must match the struct's fields.
const SRenderQualityLinks kQuality{
    []() { return &s_NoPreShaders; },
    [](SPreShaderConfigList*) {},
    [](const char*, bool, bool, uint32_t, uint32_t) {},
    []() {},
    [](uint32_t level, int, IAdapter*) -> int32_t {
        // A level above the maximum is dropped, not clamped: after 3, a request for 5 leaves 3 and
        // still returns 0.
        if (level <= kMaxLevel) s_Level = level;
        return 0;
    },
    [](uint32_t) -> int32_t { return 0; },
    []() -> uint32_t { return 0; },
    []() { return s_Level; },
    []() { return kMaxLevel; },
};

}  // namespace

// The returned table points at this file's static objects, so copies stay valid but share one
// level; a new call resets it for earlier tables too.
SGraphicParts StandInGraphicParts(SAdapterCreator adapter)
{
    s_Level = 0;
    SGraphicParts parts;
    parts.pfnCreateAdapter = adapter;
    parts.pfnCreateUiRenderer = &None<IUiRenderer>;
    parts.pUiRendererHooks = &kNoUiRendererHooks;
    parts.pfnCreateAudioSystem = &None<IAudioSystem>;
    parts.pAudioHooks = &kNoAudioHooks;
    parts.pEffects = &s_Effects;
    parts.pfnCreateUiEffectPlayer = &None<IUiEffectPlayer>;
    parts.pfnCreateImageUnits = &None<IImageUnits>;
    parts.pfnCreateCorona = &None<ISceneCorona>;
    parts.pSkelEffects = &s_SkelEffects;
    parts.pCharacters = &s_Characters;
    parts.pfnCreatePostRender = &None<IPostRenderProcessor>;
    parts.pShadowProjector = &kNoShadowProjector;
    parts.pSceneShadow = &kNoSceneShadow;
    parts.pSky = &kNoSky;
    parts.pfnCreateSceneBatches = &NoBatches;
    parts.pfnDestroySceneBatches = &NoBatches;
    parts.pfnCurrentCapability = &None<const SEngineCapability>;
    parts.pQuality = &kQuality;
    return parts;
}

}  // namespace znvtest
