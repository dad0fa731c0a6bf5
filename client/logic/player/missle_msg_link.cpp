// The missile messages handed on through the logic world's table.
#include "client/logic/player/missle_msg_link.h"

#include "client/core/logic_links.h"

bool SDispatchMissleMsg(const SRecordValues& msg)
{
    const SLogicWorldLinks* links = SGetLogicLinks();
    return links && links->pfnMissleMsg && links->pfnMissleMsg(msg);
}
