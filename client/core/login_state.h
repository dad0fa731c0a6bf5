// The login manager's states; the numbers are what scripts and the client log see.
#pragma once

#include <cstdint>

enum SLoginState : int32_t {
    kLoginStateIdle = 0,          // start screen, no login under way
    kLoginStateConnecting = 1,    // the connect worker runs
    kLoginStateWaitAccount = 2,   // account request or registration sent
    kLoginStateWaitAuth = 3,      // authentication sent
    kLoginStateWaitLogin = 4,     // login sent
    kLoginStateRoleList = 5,      // role screens shown
    kLoginStateCreateSent = 6,    // role creation sent
    kLoginStateDeleteSent = 7,    // role deletion sent
    kLoginStateSelectSent = 8,    // role selection sent
    kLoginStateWaitRoleList = 9,  // logged in, waiting for the role list (also in the queue)
    kLoginStateInGame = 10,
};
