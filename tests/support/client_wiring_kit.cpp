// The tests' wiring tables, filled by the program's own fillers (shell/app).
#include "tests/support/client_wiring_kit.h"

#include "audio/audio_system.h"
#include "shell/app/program_engine_parts.h"
#include "shell/app/program_logic_links.h"

namespace znvtest {

void RegisterEngineClasses() { SRegisterProgramClasses(); }

SGraphicParts EngineGraphicParts(SAdapterCreator adapter, SAudioSystemCreator audio)
{
    return SProgramGraphicParts(adapter, audio);
}

SGraphicParts EngineGraphicParts(SAdapterCreator adapter) { return EngineGraphicParts(adapter, &SCreateAudioSystem); }

}  // namespace znvtest
