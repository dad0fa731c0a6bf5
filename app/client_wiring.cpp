// The program's wiring tables: the OpenGL ES 2 device, the UI renderer, the OpenAL sound system
// and the engine parts above the facade.
#include "app/client_wiring.h"

#include "audio/audio_system.h"
#include "engine/effect/effect_parts.h"
#include "engine/gles2/opengles2_adapter.h"
#include "engine/gles2/ui_renderer.h"
#include "engine/skeletal/skeletal_parts.h"
#include "engine/world/world_parts.h"

SClientWiring SProgramWiring(bool headless)
{
    SClientWiring wiring;
    SGraphicParts& graphic = wiring.graphic;
    SOpenGLES2Adapter::SetHeadless(headless);
    graphic.pfnCreateAdapter = &SCreateOpenGLES2Adapter;
    graphic.pfnCreateUiRenderer = &SCreateUiRendererObject;
    graphic.pfnCreateAudioSystem = &SCreateAudioSystem;
    SFillEffectGraphicParts(graphic);
    SFillSkeletalGraphicParts(graphic);
    SFillWorldGraphicParts(graphic);
    return wiring;
}
