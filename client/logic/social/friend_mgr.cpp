// The friend module.
#include "client/logic/social/friend_mgr.h"

#include <cstring>

#include "client/core/c2s_rpc.h"
#include "client/core/client_cfg_data.h"
#include "client/core/logic_random.h"
#include "client/core/string_res.h"
#include "client/logic/player/player.h"

int32_t SClientFriendMgr::CanAddFriend(const char* name, uint32_t group)
{
    const SPlayer* player = SGetLocalPlayer();
    if (!player)
        return 1;
    if (name && std::strcmp(name, player->GetName()) == 0)
        return 1;
    return SPlayerFriends::CanAddFriend(name, group);
}

int32_t SClientFriendMgr::ReqAddFrd(const char* name, uint32_t kind)
{
    if (!SGetLocalPlayer())
        return 0;
    if (kind == ADD_KIND_RECENT && FindFriend(name))
        return 0;
    if (const int32_t code = CanAddFriend(name, kind)) {
        ReportFriendError(code);
        return 0;
    }
    SC2SRPCCallerDef call("FAddFrd");
    if (!call.PushVal(name, kind))
        return 0;
    call.DoCall(true, 10000, true);
    return 1;
}

void SClientFriendMgr::ReportFriendError(int32_t code)
{
    const SStringRes* res = SGetStringRes();
    const uint32_t id = res && code >= 0 ? res->OpResultStringId(static_cast<uint32_t>(code)) : 0;
    SSysMessageId(id, code, 2, 0);
}
