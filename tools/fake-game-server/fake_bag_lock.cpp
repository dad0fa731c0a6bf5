// The fake server's bag lock.
#include "tools/fake-game-server/fake_bag_lock.h"

#include <cstddef>
#include <vector>

#include "tools/fake-game-server/fake_world.h"

namespace {

// The texts of a call whose values are all texts; false when any is not.
bool Texts(const SFakeRecord& rec, size_t count, std::vector<std::string>& out)
{
    // The exact count lets Answer index the texts without further checks.
    if (!rec.m_ArgsOk || rec.m_Args.size() != count)
        return false;
    for (const std::string& a : rec.m_Args) {
        // "s:abc" yields "abc", and a bare "s:" yields an empty text.
        if (a.compare(0, 2, "s:") != 0)
            return false;
        out.push_back(a.substr(2));
    }
    return true;
}

// Overwrites a secret before its storage goes back.
void Wipe(std::string& s)
{
    // Volatile writes keep the compiler from dropping the zeroing as dead stores ahead of the
    // clear.
    volatile char* p = &s[0];
    for (size_t i = 0; i < s.size(); ++i)
        p[i] = 0;
    s.clear();
}

}  // namespace

SFakeBagLock::~SFakeBagLock() { Wipe(m_Password); }

int32_t SFakeBagLock::GetFlags()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Flags;
}

// False means the record is some other call and nothing was sent. A refusal still returns true,
// since it has been answered.
bool SFakeBagLock::Answer(SFakeGameServer& server, const SFakeRecord& rec, std::string& what)
{
    if (!rec.m_IsNamedCall)
        return false;
    const bool reset = rec.m_NameCrc == SFakeGameServer::NameCrc("ReqRstBoxPwd");
    if (!reset && rec.m_NameCrc != SFakeGameServer::NameCrc("ReqOpPS"))
        return false;
    std::vector<std::string> texts;
    // A reset carries the old password and then the new one; opening carries just the password.
    const bool shaped = Texts(rec, reset ? 2 : 1, texts);
    int32_t flags = 0;
    bool refused = true;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!shaped) {
            what = "refused the bag's lock: the call's values are not its texts";
        } else if (reset) {
            const bool had = !m_Password.empty();
            // With no password kept, an empty old text matches, which is how the first one gets
            // set.
            if (texts[0] != m_Password) {
                what = had ? "refused the bag's new password: the kept one was not given"
                           : "refused the bag's new password: there is none to change";
            } else if (texts[1].empty() || texts[1].size() > kFakeProtectPwdMax) {
                what = "refused the bag's new password: empty or longer than " + std::to_string(kFakeProtectPwdMax);
            } else {
                // Wiped first, as the assignment may release or only partly overwrite the old
                // storage.
                Wipe(m_Password);
                m_Password = texts[1];
                // Replaces the whole value, so a change also locks a bag that was open.
                m_Flags = kFakeProtectPwdExists | kFakeProtectOn;
                refused = false;
                what = had ? "the bag's password changed: its lock is on" : "the bag's password set: its lock is on";
            }
        } else if (m_Password.empty()) {
            // Tested before the comparison, or an empty text would match the empty password.
            what = "refused to open the bag's lock: it has no password";
        } else if (texts[0] != m_Password) {
            what = "refused to open the bag's lock: the password is wrong";
        } else {
            // The password stays, so its exists bit does too.
            m_Flags &= ~kFakeProtectOn;
            refused = false;
            what = "the bag's lock opened by its password";
        }
        // Runs for refused calls as well, including texts gathered before a malformed value.
        for (std::string& t : texts)
            Wipe(t);
        // Copied under the mutex so the reply and the log text agree, while sending happens after
        // it is released.
        flags = m_Flags;
    }
    server.SendRecord(SFakeScriptCall(kFakeS2CProtectState, {flags, refused ? 1 : 0}));
    what += " (flags " + std::to_string(flags) + ")";
    return true;
}
