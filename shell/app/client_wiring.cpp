// The program's wiring tables: the OpenGL ES 2 device, the UI renderer, the OpenAL sound system
// and the engine parts above the facade; the logic modules, their links and the bindings.
#include "shell/app/client_wiring.h"

#include "audio/audio_class_registry.h"
#include "audio/audio_system.h"
#include "bindings/client/upper_hooks.h"
#include "client/logic/world/logic_modules.h"
#include "engine/effect/effect_class_registry.h"
#include "engine/effect/effect_parts.h"
#include "engine/gles2/gles2_class_registry.h"
#include "engine/gles2/opengles2_adapter.h"
#include "engine/gles2/ui_renderer.h"
#include "engine/skeletal/skeletal_parts.h"
#include "engine/world/world_parts.h"
#include "shell/gameios/client_report.h"
#include "bindings/ui/lua_script_module.h"

void SRegisterProgramClasses()
{
    SRegisterEffectClasses();
    SRegisterAudioClasses();
    SRegisterGles2Classes();
}

void SFillProgramEngineParts(SGraphicParts& parts)
{
    SFillEffectGraphicParts(parts);
    SFillSkeletalGraphicParts(parts);
    SFillWorldGraphicParts(parts);
}

SClientWiring SProgramWiring(bool headless)
{
    SRegisterProgramClasses();
    SClientWiring wiring;
    SGraphicParts& graphic = wiring.graphic;
    graphic.pfnCreateAdapter = headless ? &SCreateHeadlessOpenGLES2Adapter : &SCreateOpenGLES2Adapter;
    graphic.bNoPicture = headless;
    graphic.pfnCreateUiRenderer = &SCreateUiRendererObject;
    graphic.pUiRendererHooks = SGetUiRendererEngineHooks();
    graphic.pfnCreateAudioSystem = &SCreateAudioSystem;
    graphic.pAudioHooks = SGetAudioEngineHooks();
    SFillProgramEngineParts(graphic);
    SLogicWorldLinks& logic = wiring.logic;
    SFillLogicWorldLinks(logic);
    logic.pUpper = SBindingUpperHooks();
    logic.pfnClientReport = &SClientReportUpload;
    // The UI manager runs its scripts through the toolkit's script module of the bindings layer.
    wiring.ui = SUIBindingLinks();
    return wiring;
}
