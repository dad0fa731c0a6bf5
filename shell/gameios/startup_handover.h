// The start-up hand-over: the launcher thread's last step before the game (application object,
// device facts, game view, shader pre-initialisation, push environment).
#pragma once

#include <cstdint>
#include <string>

#include "client/logic/player/push_token.h"

class IAppDelegateServices;
class SIOSLauncher;

// The hand-over for the given delegate facts and push token (empty: none). Runs on the launcher
// thread. True when the game may start: "Welcomeback" was written. False (the launcher then
// stops) without a delegate, when the data folder cannot be made current, or when the logic math
// or the pak manager cannot be created; a missing pak list, a missing game controller and a
// failing push environment only leave their part out.
bool SStartupHandOver(SIOSLauncher& launcher, IAppDelegateServices* delegate, const std::string& pushToken);

// The hand-over with the shared application delegate (SAppDelegate::sharedInstance): the one the
// delegate installs with SSetLauncherStartup at launch.
bool SStartupFromSharedDelegate(SIOSLauncher& launcher);

// Progress of the shader step: doneTotal = {done, total}. With a total and a launcher, writes
// the progress message (done * 100 / total, 100) through the process-wide launcher. Launcher
// thread.
void SLauncherProgress(const uint32_t* doneTotal);
