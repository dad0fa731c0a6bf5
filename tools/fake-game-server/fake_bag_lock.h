// The fake server's bag lock: the item protection password a role sets on its items, compared
// when the role opens the lock. The password stays in this server's memory; no line tells it.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "tools/fake-game-server/fake_game_server.h"

// "ReqRstBoxPwd" (the kept password 's', empty while there is none; the new one 's') sets or
// changes the password and locks the bag; "ReqOpPS" (the password 's') opens the lock. Both are
// answered by the script call kFakeS2CProtectState (flags: bit 0 a password exists, bit 1 the lock
// is on; 1 when it refused, the flags then unchanged).
constexpr uint32_t kFakeS2CProtectState = 31;
constexpr int32_t kFakeProtectPwdExists = 1, kFakeProtectOn = 2;
// The longest password the server keeps.
constexpr size_t kFakeProtectPwdMax = 16;

class SFakeBagLock {
public:
    ~SFakeBagLock();
    // Answers the two calls (true, with what it did in what); false for any other record.
    bool Answer(SFakeGameServer& server, const SFakeRecord& rec, std::string& what);
    int32_t GetFlags();

private:
    std::mutex m_Mutex;
    std::string m_Password;
    int32_t m_Flags = 0;
};
