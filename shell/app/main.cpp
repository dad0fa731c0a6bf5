// The client program: hands control to the application loop with SAppDelegate as the delegate.
#include "shell/app/auto_run.h"
#include "shell/app/client_wiring.h"
#include "shell/gameios/app_delegate.h"
#include "client/logic/npc/npc.h"
#include "platform/application.h"

int main(int argc, char** argv)
{
    // The main loop belongs to this thread: bind it before anything else asks for it.
    plat::RunLoop& loop = plat::RunLoop::Main();
    // Who provides each part of the facade and the client (shell/app/client_wiring.cpp).
    // ZNV_HEADLESS_RENDER=1 runs without a GPU: the device draws nothing.
    const SClientWiring wiring = SProgramWiring(plat::Settings::Process().GetBool("ZNV_HEADLESS_RENDER", false));
    // ZNV_NPC_DEBUG=1 writes the NPC debug output to the client log: refused edits inside a combat
    // calculation, and each fighter's values in the turn-combat log.
    SSetNpcDebugOut(plat::Settings::Process().GetBool("ZNV_NPC_DEBUG", false));

    SAutoRun autoRun(plat::Settings::Process());
    autoRun.Start(loop);
    SAppDelegate delegate(wiring);
    // Ctrl+C or the local run's stop ends the program as a closed window does.
    plat::Application::Instance().TerminateOnSignals();
    const int code = plat::ApplicationMain(delegate);
    autoRun.End();
    // Every thread is stopped and joined and every engine reference given back before the
    // program ends.
    delegate.Shutdown();
    return autoRun.ExitCode() >= 0 ? autoRun.ExitCode() : code;
}
