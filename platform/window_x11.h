// What the desktop window needs of X11 itself: knowing when another client destroyed it.
#pragma once

#include <SDL2/SDL.h>

namespace plat {

// Another client (a tool, a session's teardown) can destroy the window under the program. What is
// drawn into it then fails, and Xlib's default answer to that failure is exit() from inside the
// draw while the game's threads still run, which crashes on the way out. A watched window's
// failures and its destroy notice mark it gone instead, and its poll ends the program as a close
// does. One window a process; on another window system this does nothing.
void WatchForOutsideDestroy(SDL_Window* window);
// Window-system events of SDL's (SDL_SYSWMEVENT), looked at for the watched window's destroy.
void NoteWindowSystemEvent(const SDL_SysWMmsg* msg);
bool DestroyedFromOutside();
// Every reply and notice of the server read in, the failures among them taken as the window's.
void SyncWindowSystem();
// SDL keeps a button held whose release went to another window or nowhere (the window was
// minimised or another window was raised under the held button) until it hears a release: the
// window is sent one, so that the next press is a press again. Nothing when SDL holds no left button.
void ForgetHeldButton(SDL_Window* window);
// Once the window is destroyed, before SDL's video ends.
void SettleBeforeVideoQuits();

}  // namespace plat
