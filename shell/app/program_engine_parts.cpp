// The facade's table as the program fills it: the UI renderer, the audio hooks and the engine
// parts above the facade around the caller's device and audio system.
#include "shell/app/program_engine_parts.h"

#include "audio/audio_class_registry.h"
#include "audio/audio_system.h"
#include "engine/effect/effect_class_registry.h"
#include "engine/effect/effect_parts.h"
#include "engine/gles2/gles2_class_registry.h"
#include "engine/gles2/ui_renderer.h"
#include "engine/skeletal/skeletal_parts.h"
#include "engine/world/world_parts.h"

void SRegisterProgramClasses()
{
    SRegisterEffectClasses();
    SRegisterAudioClasses();
    SRegisterGles2Classes();
}

SGraphicParts SProgramGraphicParts(SAdapterCreator adapter, SAudioSystemCreator audio)
{
    SRegisterProgramClasses();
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
