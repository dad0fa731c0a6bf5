// The SClientFriendMgr game logic module (category 117) over the local player's friend list.
#pragma once

#include <cstdint>

#include "client/core/logic_module.h"
#include "client/logic/social/player_friends.h"

// Main thread only.
class SClientFriendMgr : public IClientLogicModule, public SPlayerFriends {
public:
    enum { ADD_KIND_FRIEND = 1, ADD_KIND_RECENT = 3 };

    // 1 without a local player or for the local player's own name; else the list's code.
    int32_t CanAddFriend(const char* name, uint32_t group) override;
    // Asks the server to add the name to a group: 1 when sent, else 0 (after the notice of the
    // refusal's code). A recent contact already on the list is refused silently.
    int32_t ReqAddFrd(const char* name, uint32_t kind);
    // The notice of a friend result code.
    static void ReportFriendError(int32_t code);
};
