// Web view fetching from a one-shot HTTP server on the loopback address.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/web_view.h"

namespace {

// Accepts one connection, reads the request head and answers with the given reply.
class OneShotServer {
public:
    // Binding and listening happen here, before the thread starts, so the port is known and a
    // client can connect as soon as the constructor returns.
    explicit OneShotServer(std::string reply) : m_Reply(std::move(reply)) {
        m_Listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is still zero, which lets the system pick a free one; getsockname then reads
        // back which it was.
        bind(m_Listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(m_Listen, 1);
        socklen_t len = sizeof a;
        getsockname(m_Listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_Port = ntohs(a.sin_port);
        m_Thread = std::thread([this] {
            // A load that never comes is given up after a minute: the test fails, the program goes on.
            pollfd ready{m_Listen, POLLIN, 0};
            if (poll(&ready, 1, 60000) != 1) return;
            int c = accept(m_Listen, nullptr, nullptr);
            if (c < 0) return;
            // A client that connects and then goes quiet must not hold the thread, and with it the
            // destructor's join, for good.
            timeval guard{60, 0};
            setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
            std::string head;
            char buf[512];
            // The head may come in several pieces. The search runs over all that was gathered, so
            // an end mark split between two reads is still found.
            while (head.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                head.append(buf, static_cast<size_t>(n));
            }
            // Without MSG_NOSIGNAL, a client that has already hung up would raise SIGPIPE and end
            // the whole test program.
            send(c, m_Reply.data(), m_Reply.size(), MSG_NOSIGNAL);
            close(c);
        });
    }
    ~OneShotServer() {
        // The thread uses the listening socket and this object's members, so it must be done
        // before either goes. If no client ever connects, this waits out the poll's minute.
        m_Thread.join();
        close(m_Listen);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }

private:
    std::string m_Reply;
    int m_Listen = -1;
    int m_Port = 0;
    std::thread m_Thread;
};

// An empty result means the load has not ended yet; the tests run the loop until it is filled.
struct Outcome : plat::WebViewDelegate {
    std::string result;
    void DidFinishLoad(plat::WebView&) override { result = "finish"; }
    void DidFailLoad(plat::WebView&, const std::string& e) override { result = "fail:" + e; }
};

TEST(WebViewFetch, FetchesAPageOverLoopback) {
    OneShotServer server("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello");
    plat::RunLoop loop;
    plat::WebView web(loop, plat::Settings());
    web.SetFetchEnabled(true);
    Outcome o;
    web.SetDelegate(&o);
    ASSERT_TRUE(web.LoadUrl(server.Url("/page")));
    EXPECT_TRUE(loop.RunUntil([&] { return !o.result.empty(); }, 5000));
    EXPECT_EQ(o.result, "finish");
    EXPECT_EQ(web.PageBody(), "hello");
}

TEST(WebViewFetch, AnErrorStatusFailsTheLoad) {
    OneShotServer server("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    plat::RunLoop loop;
    plat::WebView web(loop, plat::Settings());
    web.SetFetchEnabled(true);
    Outcome o;
    web.SetDelegate(&o);
    ASSERT_TRUE(web.LoadUrl(server.Url("/missing")));
    EXPECT_TRUE(loop.RunUntil([&] { return !o.result.empty(); }, 5000));
    // Only the prefix is compared, so the wording of the error may change freely.
    EXPECT_EQ(o.result.substr(0, 5), "fail:");
}

}  // namespace
