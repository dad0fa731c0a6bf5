// A small HTTP/1.1 file server on 127.0.0.1 for tests and local runs of the downloader and uploads.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace znvtools {

// One request as the server saw it.
struct HttpRequestRecord {
    std::string method;
    std::string path;   // decoded path, without the query
    std::string query;  // the raw query after '?', empty when none
    std::string range;  // the Range header, empty when none
    std::string body;   // PUT and POST bodies, raw (multipart bodies are not taken apart)
    int status = 0;     // the status code answered
};

// What the server does for one path. Rules are matched on the decoded path ("/a/b.txt").
struct HttpPathRule {
    int status = 0;           // answer this status (no body from the file) instead of serving; 0 = serve
    int statusTimes = -1;     // how many requests get the status; -1 = every request
    int delayMs = 0;          // wait before answering
    int64_t stallAfter = -1;  // after this many body bytes, pause the body for stallMs; -1 = never
    int stallMs = 0;
    int stallTimes = -1;      // how many requests stall; -1 = every request
    bool ignoreRange = false; // answer 200 with the whole file even when a range was asked
    bool close = false;       // read the request, then close the connection without an answer
};

// The answer of a request handler.
struct HttpReply {
    int status = 200;
    std::string body;
    std::string contentType = "application/octet-stream";
};
// Answers the requests of one path in place of the files. Runs on the connection's thread when
// the path's delay, close and status rules have let the request through.
using HttpHandler = std::function<void(const HttpRequestRecord& request, HttpReply* reply)>;

// Serves files below a root folder. Start binds 127.0.0.1 only. Every connection runs on its own
// thread; Stop (or the destructor) raises a flag, shuts the sockets and joins every thread.
// Rules, records and the log may be used from any thread.
class LocalHttpServer {
public:
    explicit LocalHttpServer(std::string root);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // port 0 picks a free port; Port() tells which. False when the socket cannot be bound.
    bool Start(uint16_t port = 0);
    void Stop();
    uint16_t Port() const { return m_Port; }
    // "http://127.0.0.1:<port>" + path (path starts with "/").
    std::string Url(const std::string& path) const;

    void SetRule(const std::string& path, const HttpPathRule& rule);
    void SetStatus(const std::string& path, int status, int times = -1);
    void SetDelay(const std::string& path, int ms);
    void ClearRules();
    void SetClose(const std::string& path, bool close);
    void SetHandler(const std::string& path, HttpHandler handler);
    // Reads rules from a text file, one per line ("#" starts a comment):
    //   status PATH CODE [TIMES] | delay PATH MS | stall PATH BYTES MS [TIMES] | norange PATH |
    //   close PATH
    // False (with nothing changed) when the file cannot be read or a line is malformed.
    bool LoadConfig(const std::string& file, std::string* error = nullptr);

    // One line per request ("METHOD PATH STATUS BYTES") appended to the file; empty = no log.
    bool SetLogFile(const std::string& file);

    // Waits until every connection has ended and its thread is joined: a caller that checks its
    // own memory or threads after a request then meets none of the server's mid-connection.
    // False when one is still open after timeoutMs.
    bool WaitIdle(int timeoutMs);

    std::vector<HttpRequestRecord> Requests() const;
    // Requests of one path, in arrival order.
    std::vector<HttpRequestRecord> RequestsFor(const std::string& path) const;
    void ClearRequests();

    // Largest request head and body accepted.
    static constexpr size_t kMaxHeader = 16 * 1024;
    static constexpr int64_t kMaxBody = 64 * 1024 * 1024;

private:
    struct Conn;
    void AcceptLoop();
    // Joins and closes the connections whose thread has ended; m_Mutex held.
    void JoinEndedLocked();
    void ServeConnection(Conn* conn);
    void ServeRequests(int fd);
    void Record(const HttpRequestRecord& rec, int64_t bytes);
    HttpPathRule TakeRule(const std::string& path, bool* statusApplies, bool* stallApplies);
    bool SleepUnlessStopped(int ms);

    std::string m_Root;
    int m_ListenFd = -1;
    uint16_t m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::thread m_AcceptThread;

    mutable std::mutex m_Mutex;  // guards everything below
    std::vector<std::unique_ptr<Conn>> m_Conns;
    std::map<std::string, HttpPathRule> m_Rules;
    std::map<std::string, HttpHandler> m_Handlers;
    std::vector<HttpRequestRecord> m_Requests;
    FILE* m_Log = nullptr;
};

// Maps a request target to a file below root: percent-decodes the path (query dropped) and refuses
// "..", empty names after decoding into "/" tricks, NUL and backslashes. Empty result = refused.
std::string HttpResolvePath(const std::string& root, const std::string& target, std::string* decodedPath);

}  // namespace znvtools
