// The device's push token as text, which the player logic reports to the game server.
#pragma once

#include <string>

// Empty until the start-up hand-over copies the delegate's token. Written on the launcher thread
// before the game starts, read on the main thread after it.
extern std::string g_PushTokenText;
