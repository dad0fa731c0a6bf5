// The fake server's password table: the files it refuses and why (never telling a password), the
// logins it takes and refuses, and its refusal on the wire ahead of the world's answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/tools/fake-game-server/raw_game_client.h"
#include "tools/fake-game-server/fake_game_server.h"
#include "tools/fake-game-server/fake_passwords.h"
#include "tools/fake-game-server/fake_world.h"

namespace fakeserver_test {
namespace {

// A short login record (539 bytes) with its account and password fields filled.
Bytes PasswordLogin(const std::string& account, const std::string& password)
{
    Bytes r(539, 0);
    r[0] = 2;
    std::copy(account.begin(), account.end(), r.begin() + 2);
    std::copy(password.begin(), password.end(), r.begin() + 38);
    r[438] = 1;
    return r;
}

}  // namespace

TEST(FakePasswords, RefusesAFileItCannotTakeWithoutTellingItsPasswords)
{
    znvtest::TempDir dir;
    const std::string longAccount(kFakeAccountMax + 1, 'a');
    const std::string longPassword(kFakePasswordMax + 1, 'q');
    const struct {
        const char* what;
        std::string text;
        bool missing;  // no file at all
        const char* says;
        const char* secret;  // a password on a line of the file, which no error may show
    } kCases[] = {
        {"no file", "", true, "cannot read the password file", nullptr},
        {"an account without its password", "tester meadow-7\nalice\n", false, "line 2: wants an account", "meadow-7"},
        {"an account with a space and nothing after it", "alice \n", false, "line 1: wants an account", nullptr},
        {"a password without its account", " hidden-9\n", false, "line 1: wants an account", "hidden-9"},
        {"an account too long for the login", longAccount + " pine-3\n", false, "line 1: an account or password longer",
         "pine-3"},
        {"a password too long for the login", "alice " + longPassword + "\n", false,
         "line 1: an account or password longer", "qqqqqqqq"},
        {"an account named twice, in another case", "tester first-1\n# again\nTESTER second-2\n", false,
         "line 3: an account named twice", "second-2"},
        {"comments and blank lines only", "# accounts\n\n\r\n", false, "names no account", nullptr},
        {"an empty file", "", false, "names no account", nullptr},
    };
    for (const auto& c : kCases) {
        const std::string path = dir / (std::string("passwords-") + std::to_string(&c - kCases));
        if (!c.missing)
            znvtest::WriteFile(path, c.text);
        SFakePasswords table;
        std::string error;
        EXPECT_FALSE(table.Load(path, error)) << c.what;
        EXPECT_NE(error.find(path), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        if (c.secret) {
            EXPECT_EQ(error.find(c.secret), std::string::npos) << c.what << ": " << error;
        }
        EXPECT_FALSE(table.IsSet()) << c.what;
        EXPECT_TRUE(table.Takes("tester", "anything")) << c.what << ": a failed table refuses nothing";
    }
}

TEST(FakePasswords, TakesOnlyTheAccountsItNamesEachWithItsPassword)
{
    znvtest::TempDir dir;
    const std::string path = dir / "passwords";
    znvtest::WriteFile(path, "# the sample's accounts\r\ntester meadow-7\r\n\r\nAlice two words \r\nbob b\n");
    SFakePasswords table;
    std::string error;
    ASSERT_TRUE(table.Load(path, error)) << error;
    EXPECT_EQ(table.GetCount(), 3u);
    const struct {
        const char *account, *password;
        bool taken;
    } kCases[] = {
        {"tester", "meadow-7", true},
        {"TeStEr", "meadow-7", true},        // the client lowers the account
        {"tester", "Meadow-7", false},       // a password keeps its case
        {"tester", "meadow-", false},        // a password's start
        {"tester", "meadow-77", false},      // one letter more
        {"tester", "", false},
        {"alice", "two words ", true},       // the rest of the line, spaces and all
        {"alice", "two words", false},
        {"bob", "b", true},
        {"carol", "meadow-7", false},        // an account the table does not name
        {"", "meadow-7", false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(table.Takes(c.account, c.password), c.taken) << c.account << " / " << c.password;

    // A second load that fails leaves no table behind: the server does not run on half of one.
    znvtest::WriteFile(path, "tester meadow-7\nbroken\n");
    EXPECT_FALSE(table.Load(path, error));
    EXPECT_FALSE(table.IsSet());
}

// Wired as the program wires it: the table answers a login it refuses with code 10 and nothing
// more, the link kept; a login it takes goes on to the world, which accepts it and lists the role.
// No record line tells the password.
TEST(FakePasswords, RefusesAWrongLoginOnTheWireAndLetsTheRightOneThrough)
{
    znvtest::TempDir dir;
    const std::string path = dir / "passwords";
    znvtest::WriteFile(path, "tester meadow-7\n");
    SFakePasswords table;
    std::string error;
    ASSERT_TRUE(table.Load(path, error)) << error;
    // What the server thread reaches outlives the server.
    SFakeWorld world("Hero");
    std::vector<std::string> lines;
    std::mutex linesMutex;
    SFakeGameServer server;
    server.SetOnRecord([&](const SFakeRecord& rec) {
        std::string what;
        const bool refused = table.Answer(server, rec, what);
        {
            std::lock_guard<std::mutex> lock(linesMutex);
            lines.push_back(SFakeDescribe(rec));
            if (refused)
                lines.push_back(what);
        }
        if (!refused)
            world.Answer(server, rec);
    });
    ASSERT_TRUE(server.Start());
    RawGameClient client;
    ASSERT_TRUE(client.Connect(server.GetPort()));

    const struct {
        const char *what, *account, *password;
        uint8_t code;
        const char* said;
    } kCases[] = {
        {"a wrong password", "tester", "birch-9", kFakeLoginRefused,
         "refused the login of tester: the password is wrong (code 10)"},
        {"an account the table does not name", "carol", "meadow-7", kFakeLoginRefused,
         "refused the login of carol: no such account (code 10)"},
        {"no password", "tester", "", kFakeLoginRefused, "refused the login of tester: the password is wrong (code 10)"},
        {"the right one", "tester", "meadow-7", 1, nullptr},
    };
    for (const auto& c : kCases) {
        const size_t before = server.GetRecordCount();
        ASSERT_TRUE(client.Send(PasswordLogin(c.account, c.password))) << c.what;
        Bytes result;
        ASSERT_TRUE(client.Until(Category(3, 1), &result)) << c.what;
        ASSERT_GE(result.size(), 3u) << c.what;
        EXPECT_EQ(result[2], c.code) << c.what;
        ASSERT_TRUE(server.WaitHandled(before, 30000)) << c.what;
        std::lock_guard<std::mutex> lock(linesMutex);
        if (c.said) {
            EXPECT_EQ(lines.back(), c.said) << c.what;
        } else {
            EXPECT_EQ(lines.back(), std::string("login/role record 0 account ") + c.account) << c.what;
        }
    }
    // The role list came with the taken login only: the refusals sent nothing else.
    Bytes list;
    ASSERT_TRUE(client.Until(Category(3, 0), &list));
    size_t results = 0, lists = 0;
    for (const Bytes& r : client.m_Seen) {
        results += r.size() > 1 && r[0] == 3 && r[1] == 1;
        lists += r.size() > 1 && r[0] == 3 && r[1] == 0;
    }
    EXPECT_EQ(results, 4u);
    EXPECT_EQ(lists, 1u);
    EXPECT_TRUE(client.m_Faults.empty());
    EXPECT_EQ(server.GetAcceptCount(), 1) << "the link stayed through the refusals";
    std::lock_guard<std::mutex> lock(linesMutex);
    for (const std::string& l : lines)
        for (const char* typed : {"birch-9", "meadow-7"})
            EXPECT_EQ(l.find(typed), std::string::npos) << l;
    server.Stop();
}

}  // namespace fakeserver_test
