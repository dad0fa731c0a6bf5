// The program's wiring tables: the OpenGL ES 2 device and the OpenAL sound system at the edges of
// the facade's table, the client report upload and the server list's downloader in the logic
// world's, the bindings' script module for the UI manager.
#include "shell/app/client_wiring.h"

#include "audio/audio_system.h"
#include "bindings/ui/lua_script_module.h"
#include "engine/gles2/opengles2_adapter.h"
#include "shell/gameios/client_report.h"
#include "shell/gameios/download_service.h"

SClientWiring SProgramWiring(bool headless)
{
    SClientWiring wiring;
    wiring.graphic = SProgramGraphicParts(headless ? &SCreateHeadlessOpenGLES2Adapter : &SCreateOpenGLES2Adapter,
                                          &SCreateAudioSystem);
    wiring.graphic.bNoPicture = headless;
    SFillProgramLogicLinks(wiring.logic);
    wiring.logic.pfnClientReport = &SClientReportUpload;
    wiring.logic.pfnCreateSvrListDownloader = &CreateDownloader;
    // The UI manager runs its scripts through the toolkit's script module of the bindings layer.
    wiring.ui = SUIBindingLinks();
    return wiring;
}
