// Local HTTP server: path confinement, byte ranges, scripted statuses and malformed requests.
#include "tools/local-http-server/local_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

using znvtools::HttpResolvePath;
using znvtools::LocalHttpServer;

// Sends raw bytes and reads the reply until the server closes the connection, which it does after
// every reply these tests ask for: a busy machine may keep the server's threads from the reply for
// seconds, so only a server silent for a minute (a hang) cuts the read short.
std::string Exchange(uint16_t port, const std::string& request)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Port and address go into the structure in network byte order, hence htons and htonl.
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        // An empty reply makes the caller's status comparison fail at once instead of waiting out
        // the poll.
        return std::string();
    }
    // The server may answer and close before it has read everything; without MSG_NOSIGNAL, writing
    // to such a closed connection would raise SIGPIPE and end the whole test program.
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply;
    char buf[4096];
    for (;;) {
        // The minute is counted anew for each wait, so a slow reply that keeps arriving is read to
        // its end.
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, 60000);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        ssize_t n = recv(fd, buf, sizeof(buf), 0);
        // Zero is the server's orderly close and a negative value an error; both keep what was
        // read so far.
        if (n <= 0)
            break;
        reply.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return reply;
}

std::string StatusLine(const std::string& reply)
{
    // Without a line end, find gives npos and the whole reply comes back, so an empty reply stays
    // empty.
    return reply.substr(0, reply.find("\r\n"));
}

TEST(LocalHttpServerPath, StaysBelowTheRoot)
{
    // The first three targets lose their query, "." and doubled slash, and %20 becomes a space.
    // The refused ones climb above the root, plainly or percent-encoded, hold an encoded NUL or
    // backslash, have a broken escape (%zz, %2), or don't start with a slash.
    struct Case {
        const char* target;
        const char* expect;  // empty: refused
    } cases[] = {
        {"/a.txt", "/r/a.txt"},
        {"/sub/./a.txt?x=1", "/r/sub/a.txt"},
        {"/sub//a%20b.txt", "/r/sub/a b.txt"},
        {"/../a.txt", ""},
        {"/sub/../../a.txt", ""},
        {"/%2e%2e/a.txt", ""},
        {"/%2E%2E%2fa.txt", ""},
        {"/a%00.txt", ""},
        {"/a%5c..%5cb", ""},
        {"/a%zz", ""},
        {"/a%2", ""},
        {"a.txt", ""},
        {"http://host/a.txt", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HttpResolvePath("/r", c.target, nullptr), c.expect) << c.target;
}

// GoogleTest builds a new fixture for each test, so scripted statuses and recorded requests don't
// carry over from one to the next.
class LocalHttpServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each digit equals its own offset, so a range's expected body can be read off its bounds.
        znvtest::WriteFile(m_Dir / "f.txt", "0123456789");
        ASSERT_TRUE(m_Server.Start(0));
    }
    // Connection: close makes the server end the connection, which Exchange waits for. Each header
    // line in extra must bring its own line end, since the blank line follows directly.
    std::string Get(const std::string& path, const std::string& extra = "")
    {
        return Exchange(m_Server.Port(), "GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + extra + "\r\n");
    }
    znvtest::TempDir m_Dir;
    // Declared after m_Dir, because its initializer reads that path; destruction runs in reverse,
    // so the directory outlives the server.
    LocalHttpServer m_Server{m_Dir.path()};
};

TEST_F(LocalHttpServerTest, ServesRanges)
{
    // Both bounds are inclusive: 3-5 is three bytes, -2 the last two, and 8-100 is cut at offset
    // 9. Offset 10 is just past the end, hence 416, while a malformed range is ignored and the
    // whole file sent. A null body is not compared.
    struct Case {
        const char* range;
        const char* status;
        const char* body;
    } cases[] = {
        {"", "HTTP/1.1 200 OK", "0123456789"},
        {"Range: bytes=3-5\r\n", "HTTP/1.1 206 Partial Content", "345"},
        {"Range: bytes=7-\r\n", "HTTP/1.1 206 Partial Content", "789"},
        {"Range: bytes=-2\r\n", "HTTP/1.1 206 Partial Content", "89"},
        {"Range: bytes=8-100\r\n", "HTTP/1.1 206 Partial Content", "89"},
        {"Range: bytes=10-\r\n", "HTTP/1.1 416 Range Not Satisfiable", nullptr},
        {"Range: bytes=x-\r\n", "HTTP/1.1 200 OK", "0123456789"},
    };
    for (const Case& c : cases) {
        std::string reply = Get("/f.txt", c.range);
        EXPECT_EQ(StatusLine(reply), c.status) << c.range;
        if (c.body) {
            EXPECT_EQ(reply.substr(reply.find("\r\n\r\n") + 4), c.body) << c.range;
        }
    }
    EXPECT_NE(Get("/f.txt", "Range: bytes=3-5\r\n").find("Content-Range: bytes 3-5/10\r\n"), std::string::npos);
}

TEST_F(LocalHttpServerTest, RefusesBadRequestsAndKeepsServing)
{
    EXPECT_EQ(StatusLine(Get("/../f.txt")), "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(StatusLine(Get("/missing")), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(StatusLine(Exchange(m_Server.Port(), "GARBAGE\r\n\r\n")), "HTTP/1.1 400 Bad Request");
    // The header value alone exceeds the limit by ten bytes, however the rest is counted.
    std::string huge = "GET /f.txt HTTP/1.1\r\nX: " + std::string(LocalHttpServer::kMaxHeader + 10, 'a') + "\r\n\r\n";
    EXPECT_EQ(StatusLine(Exchange(m_Server.Port(), huge)), "HTTP/1.1 431 Request Header Fields Too Large");
    EXPECT_EQ(StatusLine(Get("/f.txt")), "HTTP/1.1 200 OK");
}

TEST_F(LocalHttpServerTest, ScriptedStatusCapturedUploadAndConfig)
{
    // The last argument limits the rule to one request, so the second Get is served normally.
    m_Server.SetStatus("/f.txt", 503, 1);
    EXPECT_EQ(StatusLine(Get("/f.txt")), "HTTP/1.1 503 Service Unavailable");
    EXPECT_EQ(StatusLine(Get("/f.txt")), "HTTP/1.1 200 OK");

    std::string reply = Exchange(m_Server.Port(),
                                 "PUT /up/dump.bin HTTP/1.1\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
    EXPECT_EQ(StatusLine(reply), "HTTP/1.1 201 Created");
    auto puts = m_Server.RequestsFor("/up/dump.bin");
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].body, "hello");
    // The upload is kept only in the request record, not written below the root.
    EXPECT_FALSE(znvtest::FileExists(m_Dir / "up/dump.bin"));

    znvtest::TempDir cfgDir;
    znvtest::WriteFile(cfgDir / "rules", "# comment\nstatus /f.txt 501\n");
    ASSERT_TRUE(m_Server.LoadConfig(cfgDir / "rules"));
    EXPECT_EQ(StatusLine(Get("/f.txt")), "HTTP/1.1 501 Not Implemented");
    znvtest::WriteFile(cfgDir / "bad", "status /f.txt banana\n");
    std::string error;
    EXPECT_FALSE(m_Server.LoadConfig(cfgDir / "bad", &error));
    // The message carries the number of the offending line, here the first.
    EXPECT_NE(error.find(":1:"), std::string::npos);
}

// Idle means every connection ended and joined: not while a client holds one open, at once after.
TEST_F(LocalHttpServerTest, IsIdleOnlyOnceEveryConnectionEnded)
{
    EXPECT_EQ(StatusLine(Get("/f.txt")), "HTTP/1.1 200 OK");
    // The client can see the close before the server has finished with the connection, so this
    // waits.
    EXPECT_TRUE(m_Server.WaitIdle(60000));
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(m_Server.Port());
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    // With no Connection: close, HTTP/1.1 keeps the connection open after the reply.
    const std::string keep = "GET /f.txt HTTP/1.1\r\nHost: x\r\n\r\n";
    send(fd, keep.data(), keep.size(), MSG_NOSIGNAL);
    char reply[512];
    pollfd p{fd, POLLIN, 0};
    // The reply proves that the server has taken the connection on; checked earlier, WaitIdle
    // could still find none.
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    ASSERT_GT(recv(fd, reply, sizeof(reply), 0), 0);
    // Kept alive for the next request.
    EXPECT_FALSE(m_Server.WaitIdle(0));
    close(fd);
    EXPECT_TRUE(m_Server.WaitIdle(60000));
}

TEST_F(LocalHttpServerTest, StopsWithAnIdleConnectionOpen)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(m_Server.Port());
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    send(fd, "GET /f.txt HTTP/1.1\r\n", 21, MSG_NOSIGNAL);  // never finished
    // The blank line never came, so the server still expects the rest of the header. Stop has to
    // return while the client's end is open, as it is closed only afterwards.
    m_Server.Stop();
    close(fd);
}

}  // namespace
