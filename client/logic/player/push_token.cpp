// The device's push token as text.
#include "client/logic/player/push_token.h"

std::string g_PushTokenText;
