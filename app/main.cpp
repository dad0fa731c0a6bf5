// The client program: hands control to the application loop with SAppDelegate as the delegate.
#include "app/auto_run.h"
#include "audio/audio_system.h"
#include "client/gameios/app_delegate.h"
#include "engine/gles2/opengles2_adapter.h"
#include "engine/gles2/ui_renderer.h"
#include "engine/graphic/graphic_hooks.h"
#include "engine/world/engine_capability_table.h"
#include "platform/application.h"
#include "ui/bindings/lua_script_module.h"
#include "ui/gameui/ui_script_links.h"

int main(int argc, char** argv)
{
    // The main loop belongs to this thread: bind it before anything else asks for it.
    plat::RunLoop& loop = plat::RunLoop::Main();
    // The facade reaches the device, the UI renderer and the sound system through these.
    // ZNV_HEADLESS_RENDER=1 runs without a GPU: the device draws nothing.
    SOpenGLES2Adapter::SetHeadless(plat::Settings::Process().GetBool("ZNV_HEADLESS_RENDER", false));
    SSetAdapterCreator(&SCreateOpenGLES2Adapter);
    SSetUiRendererCreator(&SCreateUiRendererObject);
    SSetAudioSystemCreator(&SCreateAudioSystem);
    // The UI manager runs its scripts through the toolkit's script module of the bindings layer.
    SSetUIScriptLinks(SUIBindingLinks());
    // The quality table and the pre-configured shaders the facade starts with.
    SSetRenderQualityLinks(SWorldRenderQualityLinks());
    SSetCurrentCapabilityHook(&SWorldCurrentCapability);

    SAutoRun autoRun(plat::Settings::Process());
    autoRun.Start(loop);
    SAppDelegate delegate;
    const int code = plat::ApplicationMain(delegate);
    // Every thread is stopped and joined and every engine reference given back before the
    // program ends.
    delegate.Shutdown();
    return autoRun.ExitCode() >= 0 ? autoRun.ExitCode() : code;
}
