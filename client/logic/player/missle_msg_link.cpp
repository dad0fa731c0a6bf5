// The installed handler of the missile messages.
#include "client/logic/player/missle_msg_link.h"

namespace {

SMissleMsgHandler g_MissleMsgHandler = nullptr;
void* g_MissleMsgUser = nullptr;

}  // namespace

void SSetMissleMsgHandler(SMissleMsgHandler handler, void* user)
{
    g_MissleMsgHandler = handler;
    g_MissleMsgUser = handler ? user : nullptr;
}

void SClearMissleMsgHandler(void* user)
{
    if (g_MissleMsgUser == user)
        SSetMissleMsgHandler(nullptr, nullptr);
}

bool SDispatchMissleMsg(const SRecordValues& msg)
{
    if (!g_MissleMsgHandler)
        return false;
    g_MissleMsgHandler(g_MissleMsgUser, msg);
    return true;
}
