// The fake server's accounts and their passwords.
#include "tools/fake-game-server/fake_passwords.h"

#include <cctype>
#include <fstream>
#include <vector>

#include "tools/fake-game-server/fake_game_server.h"
#include "tools/fake-game-server/fake_world.h"

namespace {

// Overwrites a secret before its storage goes back.
void WipePasswordText(std::string& s)
{
    // Writes through a volatile pointer, since a compiler may drop plain writes to a string that
    // is not read again.
    volatile char* p = s.empty() ? nullptr : &s[0];
    for (size_t i = 0; i < s.size(); ++i)
        p[i] = 0;
    s.clear();
}

std::string LowerAccount(const std::string& s)
{
    std::string out = s;
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Compares every byte whatever the first difference, so the time taken tells nothing of where.
bool SamePassword(const std::string& a, const std::string& b)
{
    // A length difference sets diff before the loop, and a shorter b is read as zeros past its
    // end. With a "ab" and b "abc" both bytes match, but diff is already 1, so the result is
    // false.
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(i < b.size() ? b[i] : 0);
    return diff == 0;
}

}  // namespace

SFakePasswords::~SFakePasswords()
{
    for (auto& entry : m_Passwords)
        WipePasswordText(entry.second);
}

bool SFakePasswords::Load(const std::string& path, std::string& error)
{
    // The old table goes before the file is opened. After a failed load IsSet is false and Takes
    // accepts every login, so the caller must check the result.
    for (auto& entry : m_Passwords)
        WipePasswordText(entry.second);
    m_Passwords.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the password file " + path;
        return false;
    }
    std::map<std::string, std::string> table;
    // Wipes the passwords read so far and returns false, so a caller can return its result
    // directly.
    const auto refuse = [&](int number, const char* why) {
        error = path + " line " + std::to_string(number) + ": " + why;
        for (auto& entry : table)
            WipePasswordText(entry.second);
        return false;
    };
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        // Only the first space splits the line, so a password may hold spaces: "bob a b" gives
        // account "bob" and password "a b".
        const size_t space = line.find(' ');
        if (space == std::string::npos || space == 0 || space + 1 == line.size()) {
            WipePasswordText(line);
            return refuse(number, "wants an account, a space and its password");
        }
        const std::string account = LowerAccount(line.substr(0, space));
        std::string password = line.substr(space + 1);
        WipePasswordText(line);
        if (account.size() > kFakeAccountMax || password.size() > kFakePasswordMax) {
            WipePasswordText(password);
            return refuse(number, "an account or password longer than a login carries (31 and 127 bytes)");
        }
        // The account is already in lower case here, so "Bob" and "bob" count as the same one.
        if (table.count(account)) {
            WipePasswordText(password);
            return refuse(number, "an account named twice");
        }
        table[account] = std::move(password);
    }
    // getline stops alike at the end of the file and on a read error; bad() tells them apart.
    // refuse is called only for its wiping, and its message is replaced.
    if (in.bad()) {
        refuse(0, "");
        error = path + " could not be read to its end";
        return false;
    }
    if (table.empty()) {
        error = path + " names no account";
        return false;
    }
    m_Passwords.swap(table);
    return true;
}

bool SFakePasswords::Takes(const std::string& account, const std::string& password) const
{
    if (m_Passwords.empty())
        return true;
    const auto it = m_Passwords.find(LowerAccount(account));
    return it != m_Passwords.end() && SamePassword(it->second, password);
}

bool SFakePasswords::Answer(SFakeGameServer& server, const SFakeRecord& rec, std::string& what) const
{
    if (rec.m_Category != 2 || rec.m_LoginSubId != 0 || m_Passwords.empty())
        return false;
    std::string password = SFakeLoginPassword(rec);
    // Only chooses the wording of what; the client gets the same code for an unknown account and a
    // wrong password.
    const bool known = m_Passwords.count(LowerAccount(rec.m_Account)) != 0;
    const bool taken = Takes(rec.m_Account, password);
    WipePasswordText(password);
    if (taken)
        return false;
    server.SendRecord(SFakeLoginResult(kFakeLoginRefused));
    what = "refused the login of " + (rec.m_Account.empty() ? std::string("no account") : rec.m_Account) + ": " +
           (known ? "the password is wrong" : "no such account") + " (code " + std::to_string(kFakeLoginRefused) + ")";
    return true;
}

std::string SFakeLoginPassword(const SFakeRecord& rec)
{
    // Short login record: the password's 128-byte field at byte 38, NUL-terminated.
    const size_t at = 38, width = 128;
    const std::vector<uint8_t>& in = rec.m_Inner;
    // The whole field must be there, 38 + 128 = 166 bytes. A shorter record gives an empty
    // password, which matches no entry because Load refuses empty ones.
    if (rec.m_Category != 2 || rec.m_LoginSubId != 0 || in.size() < at + width)
        return std::string();
    // The width bounds the scan when no NUL is found; the resulting 128 bytes exceed the 127 Load
    // allows, so they match no entry.
    size_t n = 0;
    while (n < width && in[at + n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(in.data() + at), n);
}
