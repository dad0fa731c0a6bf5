// The client program: hands control to the application loop with SAppDelegate as the delegate.
#include "client/gameios/app_delegate.h"
#include "platform/application.h"

int main(int argc, char** argv)
{
    // The main loop belongs to this thread: bind it before anything else asks for it.
    plat::RunLoop::Main();
    SAppDelegate delegate;
    return plat::ApplicationMain(delegate);
}
