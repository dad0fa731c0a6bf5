// The remote debugger over loopback: login, session list, attach, breakpoints and stepping.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "script/script_call.h"
#include "script/script_dbg.h"
#include "tests/script/script_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

using WireBytes = std::string;

// Accepts any user name but "mallory", provided the password is "pw", so one checker gives the
// tests both login results.
struct Checker : IScriptDbgLoginChecker {
    bool Check(const char* user, const char* password) override
    {
        return std::string(user) != "mallory" && std::string(password) == "pw";
    }
};

// A minimal front end speaking the framed protocol with receive time-outs.
class FrontEnd {
public:
    // A constructor can't return a failure, so the outcome of connect is kept for Connected() and
    // the test asserts on it.
    explicit FrontEnd(int port)
    {
        m_Fd = socket(AF_INET, SOCK_STREAM, 0);
        // Five seconds without data make recv fail, so a missing reply shows up as an empty
        // message instead of hanging the test.
        timeval tv{5, 0};
        setsockopt(m_Fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(port));
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_Connected = connect(m_Fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0;
    }
    ~FrontEnd() { Close(); }
    void Close()
    {
        // Resetting m_Fd makes a second Close harmless: the destructor runs after an explicit
        // Close too, and the descriptor number may belong to another socket by then.
        if (m_Fd >= 0)
            close(m_Fd);
        m_Fd = -1;
    }
    bool Connected() const { return m_Connected; }

    // Puts a two-byte length, low byte first, before the payload. The length doesn't count itself:
    // the 129-byte login goes out as 0x81 0x00 and then its bytes. Two bytes carry at most 65535.
    bool Send(const WireBytes& payload)
    {
        WireBytes msg;
        msg.push_back(static_cast<char>(payload.size() & 0xFF));
        msg.push_back(static_cast<char>(payload.size() >> 8));
        msg += payload;
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; a SIGPIPE would
        // end the whole test program.
        return send(m_Fd, msg.data(), msg.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(msg.size());
    }
    // One message; empty on time-out or close.
    WireBytes Recv()
    {
        // Unsigned, so that a length byte of 0x80 or more isn't sign-extended when the two are
        // combined.
        unsigned char head[2];
        if (!ReadAll(head, 2))
            return WireBytes();
        // The shift binds tighter than the or: a head of 0xC6 0x00 gives the 198 bytes of a
        // one-session list.
        WireBytes out(head[0] | head[1] << 8, '\0');
        if (!ReadAll(&out[0], out.size()))
            return WireBytes();
        return out;
    }
    // True when the server closed the connection without a reply.
    bool ClosedByPeer()
    {
        // recv gives 0 only for an orderly close. A byte that arrives gives 1 and a time-out gives
        // -1, so both count as not closed.
        char c;
        return recv(m_Fd, &c, 1, 0) == 0;
    }

    // The login has a fixed size: type byte 1, 64 bytes of user name and 64 of password, both
    // padded with zeros. Longer texts are cut at 64 bytes, which keeps the copies inside the
    // message.
    WireBytes Login(const std::string& user, const std::string& password)
    {
        WireBytes m(129, '\0');
        m[0] = 1;
        memcpy(&m[1], user.data(), std::min<size_t>(user.size(), 64));
        memcpy(&m[65], password.data(), std::min<size_t>(password.size(), 64));
        Send(m);
        return Recv();
    }
    // Type byte 3 and the session id in four bytes, lowest first: id 258 goes out as 2, 1, 0, 0.
    // The reply is the type again and a result byte.
    WireBytes Attach(uint32_t id)
    {
        WireBytes m(5, '\0');
        m[0] = 3;
        for (int i = 0; i < 4; ++i)
            m[1 + i] = static_cast<char>(id >> (8 * i));
        Send(m);
        return Recv();
    }
    // A named call: [0][name][NUL][values].
    bool Call(const std::string& name, const std::string& text, int number = -1)
    {
        unsigned char buf[1024];
        SScriptValPacker p;
        p.SetBuffer(buf, sizeof(buf));
        // An empty text or a negative number means the argument is left out, so "StepOver" travels
        // as just the zero byte, the name and its NUL. When both are given, the text is packed
        // first.
        if (!text.empty())
            p.PushVal(text.c_str());
        if (number >= 0)
            p.PushVal(static_cast<unsigned int>(number));
        WireBytes m;
        m.push_back('\0');
        m += name;
        m.push_back('\0');
        m.append(reinterpret_cast<const char*>(buf), p.GetLen());
        return Send(m);
    }
    // The name and the one text value of a call from the client.
    static bool Parse(const WireBytes& m, std::string& name, std::string& text)
    {
        // Also catches the empty message Recv returns on time-out or close, which ends the reading
        // loop of the caller.
        if (m.empty() || m[0] != 0)
            return false;
        // The search starts at 1 because byte 0, the type, is itself a NUL.
        const size_t nul = m.find('\0', 1);
        // The size is checked before the tag is read: the 's' and the two length bytes must all be
        // there. With nul + 4 equal to the size the text is empty, and substr below still gets a
        // valid position.
        if (nul == WireBytes::npos || nul + 4 > m.size() || m[nul + 1] != 's')
            return false;
        name = m.substr(1, nul - 1);
        const size_t len = static_cast<unsigned char>(m[nul + 2]) | static_cast<unsigned char>(m[nul + 3]) << 8;
        text = m.substr(nul + 4, len);
        return true;
    }

private:
    bool ReadAll(void* p, size_t n)
    {
        char* c = static_cast<char*>(p);
        // TCP may deliver a message in pieces, so reading goes on until all n bytes are in.
        while (n > 0) {
            const ssize_t r = recv(m_Fd, c, n, 0);
            if (r <= 0)
                return false;
            c += r;
            n -= static_cast<size_t>(r);
        }
        return true;
    }
    int m_Fd = -1;
    bool m_Connected = false;
};

// Works in a temporary folder, so that scripts are written and run by bare names such as
// "dbg.lua".
struct Debugger : znvtest::ClientEnv {
    znvtest::TempDir dir;
    char oldCwd[PATH_MAX] = {};
    IScriptRemoteDbgSvr* svr = nullptr;
    Checker checker;
    int port = 0;

    void SetUp() override
    {
        ASSERT_NE(getcwd(oldCwd, sizeof(oldCwd)), nullptr);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        ClientEnv::SetUp();
        svr = SCreateScriptRemoteDbgSvr();
    }
    void TearDown() override
    {
        // The environment goes before the server it may still be attached to, and the old working
        // folder comes back before dir is destroyed.
        ClientEnv::TearDown();
        env = nullptr;
        if (svr)
            svr->Release();
        EXPECT_EQ(chdir(oldCwd), 0);
    }
    void Start()
    {
        svr->SetLoginChecker(&checker);
        // Tries up to 200 ports until one can be used; port keeps the last one tried, where the
        // front ends connect. Process 1000 begins at 27000 and goes on to 27131, while other
        // processes mostly begin elsewhere.
        for (int i = 0; i < 200 && !svr->IsRunning(); ++i) {
            port = 20000 + static_cast<int>((getpid() * 7 + i * 131) % 40000);
            svr->Start("127.0.0.1", port);
        }
        ASSERT_TRUE(svr->IsRunning());
    }
};

TEST_F(Debugger, CreatedStoppedAndStartedOnlyOnLoopbackWithALoginChecker)
{
    EXPECT_FALSE(svr->IsRunning());
    EXPECT_FALSE(svr->Start("127.0.0.1", 0));  // no login checker
    svr->SetLoginChecker(&checker);
    EXPECT_FALSE(svr->Start("0.0.0.0", 0));
    EXPECT_FALSE(svr->Start("192.168.1.1", 0));
    EXPECT_FALSE(svr->IsRunning());
    Start();
    svr->Stop();
    EXPECT_FALSE(svr->IsRunning());
}

TEST_F(Debugger, LoginListAndAttach)
{
    Start();
    ASSERT_TRUE(env->AttachDebugger(svr));
    EXPECT_TRUE(env->IsDebuggerAttached());
    EXPECT_TRUE(env->AttachDebugger(svr));  // again: no-op

    {
        FrontEnd bad(port);
        ASSERT_TRUE(bad.Connected());
        bad.Send(WireBytes(1, '\2'));  // list before login: no answer
        // Had the list request been answered, its reply would be read here instead of the login's.
        // The explicit length of 2 matters for replies ending in zero, which a plain literal would
        // cut short.
        EXPECT_EQ(bad.Login("mallory", "pw"), WireBytes("\1\2", 2));
        FrontEnd shortLogin(port);
        // Type byte 1 but one byte short of the 129 a login takes.
        shortLogin.Send(WireBytes(128, '\1'));
        EXPECT_TRUE(shortLogin.ClosedByPeer());
    }

    FrontEnd a(port);
    ASSERT_TRUE(a.Connected());
    EXPECT_EQ(a.Login(std::string(63, 'u'), "pw"), WireBytes("\1\0", 2));
    a.Send(WireBytes(1, '\2'));
    const WireBytes list = a.Recv();
    // A two-byte head and one entry of 196 bytes. The entry's name begins at its fifth byte, hence
    // offset 6 in the message.
    ASSERT_EQ(list.size(), 2u + 196u);
    EXPECT_EQ(list[0], 2);
    EXPECT_EQ(list[1], 1);
    const uint32_t id = static_cast<unsigned char>(list[2]) | static_cast<unsigned char>(list[3]) << 8;
    EXPECT_STREQ(list.c_str() + 6, "Client");
    EXPECT_STREQ(list.c_str() + 2 + 132, "");
    // The result byte tells the cases apart: 2 for an id without a session, 0 for success, and 3
    // below while another front end holds the session.
    EXPECT_EQ(a.Attach(id + 1), WireBytes("\3\2", 2));
    EXPECT_EQ(a.Attach(id), WireBytes("\3\0", 2));

    FrontEnd b(port);
    EXPECT_EQ(b.Login("bob", "pw"), WireBytes("\1\0", 2));
    EXPECT_EQ(b.Attach(id), WireBytes("\3\3", 2));

    // The holder leaves; the hook notices at the next script event.
    a.Close();
    WireBytes answer;
    // Each pass runs a line of script to fire the hook, then asks again, since the release may
    // take several events to be seen.
    for (int i = 0; i < 500 && answer != WireBytes("\3\0", 2); ++i) {
        ASSERT_TRUE(env->DoString("local x = 1"));
        answer = b.Attach(id);
    }
    EXPECT_EQ(answer, WireBytes("\3\0", 2));

    EXPECT_TRUE(env->AttachDebugger(nullptr));
    EXPECT_FALSE(env->IsDebuggerAttached());
}

TEST_F(Debugger, BreakpointReportsLocalsAndStepOverStopsAtTheNextLine)
{
    znvtest::WriteFile("dbg.lua", "local a = 1\n"
                                  "local function f(x) return x + 1 end\n"
                                  "local b = f(a)\n"
                                  "local c = b * 2\n"
                                  "Result = c\n");
    Start();
    ASSERT_TRUE(env->AttachDebugger(svr));

    // Holds the script back until the breakpoint and watch have been sent. The failure path sets
    // it too, or the main thread would wait forever.
    std::promise<void> ready;
    std::vector<std::string> log;
    std::thread frontEnd([&] {
        FrontEnd fe(port);
        if (fe.Login("dev", "pw") != WireBytes("\1\0", 2) || fe.Attach(0) != WireBytes("\3\0", 2)) {
            ready.set_value();
            return;
        }
        fe.Call("AddBreakPoint", "dbg.lua", 3);
        fe.Call("AddWatchExpression", "a + 10");
        ready.set_value();
        int breaks = 0;
        for (;;) {
            const WireBytes m = fe.Recv();
            std::string name, text;
            if (!FrontEnd::Parse(m, name, text))
                break;
            log.push_back(name + "|" + text);
            // A stop is answered only after its watch has arrived, so the log holds the full set
            // of messages for each stop.
            if (name == "Expressions" && text.rfind("@w@", 0) == 0) {
                ++breaks;  // the watch comes last
                if (breaks == 1) {
                    fe.Call("StepOver", "");
                } else {
                    fe.Call("Go", "");
                    break;
                }
            }
        }
    });
    ready.get_future().wait();
    // The script stops inside this call, so the front end has to answer from its own thread.
    EXPECT_TRUE(env->DoFile("dbg.lua")) << printer.All();
    // Joining first lets the main thread read log without a lock.
    frontEnd.join();
    EXPECT_EQ(Global("Result"), "4");

    // Four messages for the first stop and five for the second, where b has joined the locals.
    ASSERT_GE(log.size(), 9u);
    EXPECT_EQ(log[0], "Break|\n@dbg.lua@3@In main chunk");
    EXPECT_EQ(log[1], "Expressions|@l@a@number@1");
    // The rest of the text differs from run to run, so only the start is compared; the second stop
    // must repeat the whole value.
    EXPECT_EQ(log[2].rfind("Expressions|@l@f@function@function: ", 0), 0u) << log[2];
    EXPECT_EQ(log[3], "Expressions|@w@a + 10@number@11");
    EXPECT_EQ(log[4], "Break|\n@dbg.lua@4@In main chunk");
    EXPECT_EQ(log[5], "Expressions|@l@a@number@1");
    EXPECT_EQ(log[6], "Expressions|@l@f@function@" + log[2].substr(std::string("Expressions|@l@f@function@").size()));
    EXPECT_EQ(log[7], "Expressions|@l@b@number@2");
    EXPECT_EQ(log[8], "Expressions|@w@a + 10@number@11");
}

}  // namespace
