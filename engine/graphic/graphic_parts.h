// The one table of parts the graphics facade is built from. The program fills it in one place
// (shell/app/client_wiring.cpp), the tests with the program's parts (tests/support/client_wiring_kit.h)
// or, below the engine parts, with stand-ins (tests/support/graphic_parts_kit.h). The facade is
// created with it and keeps a copy (its audio system may be asked for before Init); creation and
// Init refuse a table that lacks a part, naming it. Its parts reach each other through the facade
// that started with them.
#pragma once

#include "engine/core/octree_scene_manager.h"
#include "engine/core/scene_corona.h"
#include "engine/core/volume.h"
#include "engine/graphic/graphic_hooks.h"
#include "engine/graphic/iadapter.h"
#include "engine/graphic/iaudio_system.h"
#include "engine/graphic/iui_renderer.h"

class ISkelEffects;

// Plain pointers; every entry is required.
struct SGraphicParts {
    SAdapterCreator pfnCreateAdapter = nullptr;                  // "adapter"
    SUiRendererCreator pfnCreateUiRenderer = nullptr;            // "ui renderer"
    const SUiRendererEngineHooks* pUiRendererHooks = nullptr;    // "ui renderer hooks"
    SAudioSystemCreator pfnCreateAudioSystem = nullptr;          // "audio system"
    const SAudioEngineHooks* pAudioHooks = nullptr;              // "audio hooks"
    // engine/effect
    IEffectFacade* pEffects = nullptr;                           // "effects"
    SUiEffectPlayerCreator pfnCreateUiEffectPlayer = nullptr;    // "ui effect player"
    SImageUnitsCreator pfnCreateImageUnits = nullptr;            // "image units"
    SSceneCoronaCreator pfnCreateCorona = nullptr;               // "corona"
    ISkelEffects* pSkelEffects = nullptr;                        // "skeletal effects"
    // engine/skeletal
    ICharacterFacade* pCharacters = nullptr;                     // "skeletal"
    // engine/world
    SPostRenderCreator pfnCreatePostRender = nullptr;            // "post render"
    const SShadowProjectorHooks* pShadowProjector = nullptr;     // "shadow projector"
    const SSceneShadowHooks* pSceneShadow = nullptr;             // "scene shadow"
    const SSkyHooks* pSky = nullptr;                             // "sky"
    SSceneBatchesFun pfnCreateSceneBatches = nullptr;            // "scene batches"
    SSceneBatchesFun pfnDestroySceneBatches = nullptr;           // "scene batches"
    SCurrentCapabilityFun pfnCurrentCapability = nullptr;        // "quality level"
    const SRenderQualityLinks* pQuality = nullptr;               // "quality table"
    // The device shows no picture (no GPU): a frame is wanted only for what the game hears of,
    // never for motion that would only have been drawn.
    bool bNoPicture = false;
};

// The name of the first part the table lacks, or null when it is complete.
const char* SFindMissingGraphicPart(const SGraphicParts& parts);
// The engine reached a part before a facade started with its table: a wiring fault, never a
// run-time state. Logs "missing part: <name>" and stops the client.
[[noreturn]] void SMissingGraphicPart(const char* name);
// The table of the facade that started last (its own copy), or null before one started.
const SGraphicParts* SStartedGraphicParts();
