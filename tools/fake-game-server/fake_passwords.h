// The fake server's accounts and their passwords, read once from a file of "account password"
// lines. Without a table every login is taken, whatever its password; with one, a login of an
// account the table does not hold or with another password is refused. No line tells a password.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct SFakeRecord;
class SFakeGameServer;

// The login refusal for a wrong account or password: a refusal that keeps the link, so the
// player may try again on the same screen.
constexpr uint8_t kFakeLoginRefused = 10;
// The longest account and password a short login record carries.
constexpr size_t kFakeAccountMax = 31, kFakePasswordMax = 127;

// Thread rule: Load before the server starts; Answer and Takes from any thread after that.
class SFakePasswords {
public:
    SFakePasswords() = default;
    ~SFakePasswords();
    SFakePasswords(const SFakePasswords&) = delete;
    SFakePasswords& operator=(const SFakePasswords&) = delete;

    // Reads the table: one account, a space and its password a line; blank lines and lines
    // starting with '#' are skipped, a line's CR end is dropped. Accounts are kept in lower case,
    // as the client sends them. False (with why in error, naming the file and the line, never a
    // password) for a file that cannot be read, a line without both parts, an account or
    // password too long for the login record, an account named twice or a file with no account.
    // A failed load keeps no entry.
    bool Load(const std::string& path, std::string& error);
    bool IsSet() const { return !m_Passwords.empty(); }
    size_t GetCount() const { return m_Passwords.size(); }
    // Whether a login of that account (in any case) with that password is taken.
    bool Takes(const std::string& account, const std::string& password) const;
    // A login record (sub-id 0) that the table refuses is answered with the refusal
    // (kFakeLoginRefused); true then, with what it did in what. False for every other record and
    // for a login the table takes (or without a table), which the world then answers.
    bool Answer(SFakeGameServer& server, const SFakeRecord& rec, std::string& what) const;

private:
    std::map<std::string, std::string> m_Passwords;
};

// The password of a short login record (sub-id 0), empty for any other record.
std::string SFakeLoginPassword(const SFakeRecord& rec);
