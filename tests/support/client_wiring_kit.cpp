// The tests' wiring tables, filled with the program's parts.
#include "tests/support/client_wiring_kit.h"

#include "audio/audio_class_registry.h"
#include "audio/audio_system.h"
#include "engine/effect/effect_class_registry.h"
#include "engine/effect/effect_parts.h"
#include "engine/gles2/gles2_class_registry.h"
#include "engine/gles2/ui_renderer.h"
#include "engine/skeletal/skeletal_parts.h"
#include "engine/world/world_parts.h"

namespace znvtest {

void RegisterEngineClasses()
{
    SRegisterEffectClasses();
    SRegisterAudioClasses();
    SRegisterGles2Classes();
}

SGraphicParts EngineGraphicParts(SAdapterCreator adapter, SAudioSystemCreator audio)
{
    RegisterEngineClasses();
    SGraphicParts parts;
    parts.pfnCreateAdapter = adapter;
    parts.pfnCreateUiRenderer = &SCreateUiRendererObject;
    parts.pUiRendererHooks = SGetUiRendererEngineHooks();
    parts.pfnCreateAudioSystem = audio;
    parts.pAudioHooks = SGetAudioEngineHooks();
    SFillEffectGraphicParts(parts);
    SFillSkeletalGraphicParts(parts);
    SFillWorldGraphicParts(parts);
    return parts;
}

SGraphicParts EngineGraphicParts(SAdapterCreator adapter) { return EngineGraphicParts(adapter, &SCreateAudioSystem); }

}  // namespace znvtest
