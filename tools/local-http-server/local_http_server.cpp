// A small HTTP/1.1 file server on 127.0.0.1: GET/HEAD with byte ranges, PUT/POST capture, scripted faults.
#include "tools/local-http-server/local_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace znvtools {

// Owned by m_Conns, while the serving thread holds only a raw pointer. The descriptor is closed by
// whoever joins the thread, so its number cannot be reused while that thread still works on it.
struct LocalHttpServer::Conn {
    int fd = -1;
    std::thread thread;
    // Set as the last act of the thread, so a join that follows it is short.
    std::atomic<bool> done{false};
};

namespace {

// Accepts both cases and returns -1 for anything else, which HttpResolvePath tests by sign.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

const char* Reason(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 416: return "Range Not Satisfiable";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    // Rules and handlers may answer codes that are not listed, and the status line still gets some
    // text.
    default: return "Status";
    }
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Parses a non-negative decimal number that fills the whole text.
bool ParseInt64(const std::string& s, int64_t* out)
{
    // Eighteen digits stay below the int64_t maximum of about 9.2e18, so the loop cannot overflow.
    // Signs and spaces fail the digit test, and *out is left alone on failure.
    if (s.empty() || s.size() > 18)
        return false;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    *out = v;
    return true;
}

// A send may take only part of the data, so the loop advances until all of it is handed over.
// False means the connection is no longer usable, as part of the data may already be out.
bool SendAll(int fd, const char* data, size_t len)
{
    while (len > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE
        // would end the process by default.
        ssize_t n = send(fd, data, len, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

// Single byte range "bytes=a-b", "bytes=a-" or "bytes=-n". 1 = range set, 0 = ignore the header
// (absent, malformed or several ranges), -1 = unsatisfiable.
int ParseRange(const std::string& header, int64_t size, int64_t* first, int64_t* last)
{
    std::string h = Trim(header);
    if (h.compare(0, 6, "bytes=") != 0)
        return 0;
    std::string spec = Trim(h.substr(6));
    if (spec.find(',') != std::string::npos)
        return 0;
    size_t dash = spec.find('-');
    if (dash == std::string::npos)
        return 0;
    std::string a = Trim(spec.substr(0, dash));
    std::string b = Trim(spec.substr(dash + 1));
    int64_t va = 0, vb = 0;
    // Suffix form, the last n bytes: with size 1000, "-200" gives 800 to 999, and "-5000" is
    // clamped to the whole file, 0 to 999.
    if (a.empty()) {
        if (!ParseInt64(b, &vb))
            return 0;
        // Zero bytes from the end, or an empty file, leave no byte to name.
        if (vb == 0 || size == 0)
            return -1;
        *first = vb >= size ? 0 : size - vb;
        *last = size - 1;
        return 1;
    }
    if (!ParseInt64(a, &va))
        return 0;
    if (b.empty()) {
        // An open end runs to the last byte. If the start lies beyond it, the size check below
        // catches that.
        vb = size - 1;
    } else if (!ParseInt64(b, &vb) || vb < va) {
        return 0;
    }
    // This also covers the empty file, where even a start of 0 is not below the size.
    if (va >= size)
        return -1;
    *first = va;
    *last = vb >= size ? size - 1 : vb;
    return 1;
}

}  // namespace

// Decodes first and splits afterwards, so "%2e%2e" and "%2F" are judged as the ".." and "/" they
// become. With root "/srv", "/a//./b%20c?x=1" gives "/srv/a/b c" and the decoded path "/a/b c". On
// refusal decodedPath is not written, which ServeRequests relies on to notice it.
std::string HttpResolvePath(const std::string& root, const std::string& target, std::string* decodedPath)
{
    std::string raw = target.substr(0, target.find_first_of("?#"));
    if (raw.empty() || raw[0] != '/')
        return std::string();
    std::string path;
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '%') {
            // The bounds tests make a cut-off escape such as "%4" at the end count as a bad digit.
            int hi = i + 1 < raw.size() ? HexValue(raw[i + 1]) : -1;
            int lo = i + 2 < raw.size() ? HexValue(raw[i + 2]) : -1;
            if (hi < 0 || lo < 0)
                return std::string();
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        // A NUL would end the name early once it is passed on as a C string.
        if (c == '\0' || c == '\\')
            return std::string();
        path += c;
    }
    // Every component must be a plain name: no "..", and "." or empty ones are dropped.
    std::string clean;
    // The path is known to start with "/", so the first component begins at 1.
    size_t pos = 1;
    // The position may equal the size after a trailing "/". That yields one empty part, which is
    // dropped, and the next step ends the loop.
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        std::string part = path.substr(pos, next - pos);
        if (part == "..")
            return std::string();
        if (!part.empty() && part != ".")
            clean += "/" + part;
        pos = next + 1;
    }
    if (clean.empty())
        clean = "/";
    if (decodedPath)
        *decodedPath = clean;
    return root + clean;
}

LocalHttpServer::LocalHttpServer(std::string root) : m_Root(std::move(root))
{
    // The decoded path begins with "/", so slashes at the end of the root would be doubled. A root
    // of just "/" is kept.
    while (m_Root.size() > 1 && m_Root.back() == '/')
        m_Root.pop_back();
}

LocalHttpServer::~LocalHttpServer()
{
    // The connection threads write to the log through Record, so they must be joined before it is
    // closed.
    Stop();
    if (m_Log)
        std::fclose(m_Log);
}

// Returns false if already running. After Stop it may be called again, and rules, handlers and
// records are kept.
bool LocalHttpServer::Start(uint16_t port)
{
    if (m_ListenFd >= 0)
        return false;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    int one = 1;
    // Lets a fixed port be bound again while connections of an earlier run are still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(fd, 64) != 0) {
        close(fd);
        return false;
    }
    socklen_t len = sizeof(addr);
    // With port 0 the system picks the number at bind, so it has to be read back for Port and Url.
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_Port = ntohs(addr.sin_port);
    m_ListenFd = fd;
    // Must be cleared before the thread starts, or after an earlier Stop the accept loop would end
    // at once.
    m_Stop.store(false, std::memory_order_release);
    m_AcceptThread = std::thread(&LocalHttpServer::AcceptLoop, this);
    return true;
}

// The accept thread goes first, so no connection can be added once the list is taken. A second
// call finds no listening socket and returns.
void LocalHttpServer::Stop()
{
    if (m_ListenFd < 0)
        return;
    m_Stop.store(true, std::memory_order_release);
    if (m_AcceptThread.joinable())
        m_AcceptThread.join();
    std::vector<std::unique_ptr<Conn>> conns;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The list is moved out so that the joins run without the lock. A connection thread may be
        // waiting for m_Mutex in Record or TakeRule, and joining it with the lock held would
        // deadlock.
        conns.swap(m_Conns);
    }
    for (auto& c : conns) {
        // Wakes a thread blocked in send, which does not look at m_Stop.
        shutdown(c->fd, SHUT_RDWR);
        if (c->thread.joinable())
            c->thread.join();
        close(c->fd);
    }
    close(m_ListenFd);
    m_ListenFd = -1;
}

std::string LocalHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_Port) + path;
}

void LocalHttpServer::SetRule(const std::string& path, const HttpPathRule& rule)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Replaces the whole rule, including what was left of its counts, while the setters below
    // change single fields and keep the rest.
    m_Rules[path] = rule;
}

void LocalHttpServer::SetStatus(const std::string& path, int status, int times)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Indexing creates a default rule for a new path, which by itself changes nothing. A status of
    // 0 switches the status part off.
    m_Rules[path].status = status;
    m_Rules[path].statusTimes = times;
}

void LocalHttpServer::SetDelay(const std::string& path, int ms)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Rules[path].delayMs = ms;
}

void LocalHttpServer::SetClose(const std::string& path, bool close)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Rules[path].close = close;
}

void LocalHttpServer::SetHandler(const std::string& path, HttpHandler handler)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // An empty handler gives the path back to the normal file and upload handling.
    m_Handlers[path] = std::move(handler);
}

void LocalHttpServer::ClearRules()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Handlers are kept in their own map and stay in place.
    m_Rules.clear();
}

// Parses into a local map and merges it only after the last line has passed, so an error leaves
// the live rules untouched. Lines for one path add up: "delay /a 50" and "status /a 503 2" make
// one rule.
bool LocalHttpServer::LoadConfig(const std::string& file, std::string* error)
{
    std::ifstream in(file);
    if (!in) {
        if (error)
            *error = "cannot read " + file;
        return false;
    }
    std::map<std::string, HttpPathRule> rules;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        size_t hash = line.find('#');
        // A "#" cuts the line wherever it stands, so a path in this file cannot contain one.
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::string kind, path;
        if (!(words >> kind))
            continue;
        bool ok = static_cast<bool>(words >> path) && !path.empty() && path[0] == '/';
        // This may add an entry for a malformed line, but the local map is then dropped with the
        // error return.
        HttpPathRule& r = rules[path];
        if (ok && kind == "status") {
            ok = static_cast<bool>(words >> r.status) && r.status >= 100 && r.status <= 599;
            // The count is set outright because a failed read may leave it at 0 or at the value of
            // an earlier line for the same path.
            if (ok && !(words >> r.statusTimes))
                r.statusTimes = -1;
        } else if (ok && kind == "delay") {
            ok = static_cast<bool>(words >> r.delayMs) && r.delayMs >= 0;
        } else if (ok && kind == "stall") {
            ok = static_cast<bool>(words >> r.stallAfter >> r.stallMs) && r.stallAfter >= 0 && r.stallMs >= 0;
            if (ok && !(words >> r.stallTimes))
                r.stallTimes = -1;
        } else if (ok && kind == "norange") {
            r.ignoreRange = true;
        } else if (ok && kind == "close") {
            r.close = true;
        } else {
            ok = false;
        }
        if (!ok) {
            if (error)
                *error = file + ":" + std::to_string(lineNo) + ": malformed rule";
            return false;
        }
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    // A path named in the file loses its earlier rule as a whole; other paths keep theirs.
    for (auto& kv : rules)
        m_Rules[kv.first] = kv.second;
    return true;
}

bool LocalHttpServer::SetLogFile(const std::string& file)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Log)
        std::fclose(m_Log);
    // Cleared before the open, so a failure leaves logging off rather than a closed handle in use.
    m_Log = nullptr;
    if (file.empty())
        return true;
    m_Log = std::fopen(file.c_str(), "a");
    return m_Log != nullptr;
}

std::vector<HttpRequestRecord> LocalHttpServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Requests;
}

std::vector<HttpRequestRecord> LocalHttpServer::RequestsFor(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<HttpRequestRecord> out;
    for (const auto& r : m_Requests)
        if (r.path == path)
            out.push_back(r);
    return out;
}

void LocalHttpServer::ClearRequests()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Requests.clear();
}

// ServeRequests calls this before it sends the answer, so a client that has its answer already
// finds the request in Requests. The byte count is therefore what was meant to be sent, not what
// arrived.
void LocalHttpServer::Record(const HttpRequestRecord& rec, int64_t bytes)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Requests.push_back(rec);
    if (m_Log) {
        // The path is printed as data, never as a format.
        std::fprintf(m_Log, "%s %s %d %lld\n", rec.method.c_str(), rec.path.c_str(), rec.status,
                     static_cast<long long>(bytes));
        // Makes the line visible to readers of the log right away.
        std::fflush(m_Log);
    }
}

// Finds the rule and uses up its counts under one lock, so two connections cannot both take the
// last one. The flags are needed because the returned copy holds the counts after the decrement:
// with statusTimes 1 the request gets the status, yet its copy says 0. Both counts go down even if
// the status answer means that no body is stalled.
HttpPathRule LocalHttpServer::TakeRule(const std::string& path, bool* statusApplies, bool* stallApplies)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    *statusApplies = false;
    *stallApplies = false;
    auto it = m_Rules.find(path);
    if (it == m_Rules.end())
        return HttpPathRule();
    HttpPathRule& r = it->second;
    if (r.status != 0 && r.statusTimes != 0) {
        *statusApplies = true;
        if (r.statusTimes > 0)
            --r.statusTimes;
    }
    if (r.stallAfter >= 0 && r.stallTimes != 0) {
        *stallApplies = true;
        if (r.stallTimes > 0)
            --r.stallTimes;
    }
    return r;
}

// Sleeps in 5 ms slices so that a long delay or stall does not hold up Stop. False means the
// server is stopping and the caller should give up the connection.
bool LocalHttpServer::SleepUnlessStopped(int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (m_Stop.load(std::memory_order_acquire))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !m_Stop.load(std::memory_order_acquire);
}

// Joining with the lock held cannot deadlock here, because a thread takes no lock after it has set
// done.
void LocalHttpServer::JoinEndedLocked()
{
    for (size_t i = 0; i < m_Conns.size();) {
        if (m_Conns[i]->done.load(std::memory_order_acquire)) {
            m_Conns[i]->thread.join();
            close(m_Conns[i]->fd);
            // The next element moves into this slot, so the index stays where it is.
            m_Conns.erase(m_Conns.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
}

// Collects ended threads itself instead of waiting for the accept loop to do so. A keep-alive
// connection that the client leaves open counts as busy, and a timeout of 0 makes one check.
bool LocalHttpServer::WaitIdle(int timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            JoinEndedLocked();
            if (m_Conns.empty())
                return true;
        }
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void LocalHttpServer::AcceptLoop()
{
    while (!m_Stop.load(std::memory_order_acquire)) {
        pollfd p{m_ListenFd, POLLIN, 0};
        // The 50 ms limit bounds how long Stop waits for this thread, and it also lets ended
        // connections be collected when no client comes.
        int r = poll(&p, 1, 50);
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            JoinEndedLocked();
        }
        if (r <= 0)
            continue;
        int fd = accept4(m_ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        auto conn = std::make_unique<Conn>();
        conn->fd = fd;
        Conn* raw = conn.get();
        // Held until the thread member is assigned. Otherwise JoinEndedLocked could see done from
        // a very fast connection whose thread object is still empty, and the join would throw.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Conns.push_back(std::move(conn));
        raw->thread = std::thread(&LocalHttpServer::ServeConnection, this, raw);
    }
}

// Wraps ServeRequests so that each of its many exits passes through the same shutdown and done
// steps.
void LocalHttpServer::ServeConnection(Conn* conn)
{
    ServeRequests(conn->fd);
    // The peer sees the end at once; the descriptor is closed when the thread is joined.
    shutdown(conn->fd, SHUT_RDWR);
    conn->done.store(true, std::memory_order_release);
}

// Serves requests one after another on a connection. In the request loop, "break" drops the
// connection, while "continue" means an answer went out and keepAlive decides whether to read on.
// Bytes beyond the current request stay in buf, so pipelined requests work.
void LocalHttpServer::ServeRequests(int fd)
{
    std::string buf;
    char chunk[16384];
    // Reads more bytes into buf; false on close, error or stop.
    auto readMore = [&]() -> bool {
        for (;;) {
            if (m_Stop.load(std::memory_order_acquire))
                return false;
            pollfd p{fd, POLLIN, 0};
            // The short wait lets an idle connection notice m_Stop; there is no idle timeout
            // besides that.
            int r = poll(&p, 1, 50);
            if (r < 0 && errno != EINTR)
                return false;
            if (r <= 0)
                continue;
            ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            buf.append(chunk, static_cast<size_t>(n));
            return true;
        }
    };
    // The extra text must be complete header lines, each ending in CRLF, because the blank line is
    // added right after it.
    auto sendSimple = [&](int status, const std::string& extra, bool head) {
        std::string body = head ? std::string() : std::to_string(status) + " " + Reason(status) + "\n";
        std::string out = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) +
                          "\r\nContent-Type: text/plain\r\nContent-Length: " +
                          std::to_string(head ? 0 : body.size()) + "\r\n" + extra + "\r\n" + body;
        return SendAll(fd, out.data(), out.size());
    };

    bool keepAlive = true;
    while (keepAlive && !m_Stop.load(std::memory_order_acquire)) {
        size_t headEnd;
        while ((headEnd = buf.find("\r\n\r\n")) == std::string::npos) {
            if (buf.size() > kMaxHeader) {
                sendSimple(431, "Connection: close\r\n", false);
                return;
            }
            if (!readMore())
                return;
        }
        // The check in the loop sees only unfinished heads. A first read of exactly 16384 bytes
        // passes it, and the second may bring the end of a 20000 byte head, which is caught here.
        if (headEnd > kMaxHeader) {
            sendSimple(431, "Connection: close\r\n", false);
            break;
        }
        std::string head = buf.substr(0, headEnd);
        // What remains starts with the body or with the next request.
        buf.erase(0, headEnd + 4);

        HttpRequestRecord rec;
        std::istringstream lines(head);
        std::string requestLine;
        std::getline(lines, requestLine);
        if (!requestLine.empty() && requestLine.back() == '\r')
            requestLine.pop_back();
        std::istringstream rl(requestLine);
        std::string target, version;
        rl >> rec.method >> target >> version;
        if (rec.method.empty() || target.empty() || version.compare(0, 5, "HTTP/") != 0) {
            rec.status = 400;
            Record(rec, 0);
            sendSimple(400, "Connection: close\r\n", false);
            break;
        }
        // HTTP/1.1 keeps the connection open by default, other versions close it, and a Connection
        // header can override either.
        keepAlive = version == "HTTP/1.1";
        std::map<std::string, std::string> headers;
        std::string line;
        bool badHeader = false;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            size_t colon = line.find(':');
            if (colon == std::string::npos || colon == 0) {
                badHeader = true;
                break;
            }
            // Names are lowered so that lookups ignore case. A repeated header replaces the
            // earlier value.
            headers[Lower(Trim(line.substr(0, colon)))] = Trim(line.substr(colon + 1));
        }
        if (headers.count("connection")) {
            std::string c = Lower(headers["connection"]);
            if (c == "close")
                keepAlive = false;
            else if (c == "keep-alive")
                keepAlive = true;
        }
        const bool isHead = rec.method == "HEAD";
        // Resolved this early so that error records carry the path too. An empty result is
        // answered with 403 only further down, after rules, handlers and uploads had their turn.
        std::string file = HttpResolvePath(m_Root, target, &rec.path);
        const size_t mark = target.find('?');
        // For "/a?x=1#f" the mark is 2 and "#" is at 6, so three characters, "x=1", are taken.
        // Without "#" the length is huge and substr stops at the end.
        if (mark != std::string::npos)
            rec.query = target.substr(mark + 1, target.find('#', mark) - mark - 1);
        // A refused target is recorded as it came, cut to 256 characters.
        if (rec.path.empty())
            rec.path = target.substr(0, 256);
        if (badHeader) {
            rec.status = 400;
            Record(rec, 0);
            sendSimple(400, "Connection: close\r\n", false);
            break;
        }
        if (headers.count("range"))
            rec.range = headers["range"];

        // Bodies: Content-Length only; chunked uploads are refused.
        int64_t contentLength = 0;
        if (headers.count("transfer-encoding")) {
            rec.status = 411;
            Record(rec, 0);
            sendSimple(411, "Connection: close\r\n", false);
            break;
        }
        if (headers.count("content-length") && !ParseInt64(headers["content-length"], &contentLength)) {
            rec.status = 400;
            Record(rec, 0);
            sendSimple(400, "Connection: close\r\n", false);
            break;
        }
        // Checked before the body is read, so an oversized upload is never buffered.
        if (contentLength > kMaxBody) {
            rec.status = 413;
            Record(rec, 0);
            sendSimple(413, "Connection: close\r\n", false);
            break;
        }
        if (contentLength > 0) {
            // A client that sent this header may hold back its body until told to go on. If the
            // whole body is already in buf, the interim answer is not needed.
            if (Lower(headers["expect"]) == "100-continue" && static_cast<int64_t>(buf.size()) < contentLength)
                SendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n", 25);
            bool ok = true;
            // The read happens in the condition. If the peer closes before the body is complete,
            // the connection ends without a record.
            while (static_cast<int64_t>(buf.size()) < contentLength && (ok = readMore())) {
            }
            if (!ok)
                break;
            rec.body = buf.substr(0, static_cast<size_t>(contentLength));
            buf.erase(0, static_cast<size_t>(contentLength));
        }

        bool statusApplies = false, stallApplies = false;
        // Taken only after the body is complete, so a broken upload uses up no counts and the
        // delay starts from the full request.
        HttpPathRule rule = TakeRule(rec.path, &statusApplies, &stallApplies);
        if (rule.delayMs > 0 && !SleepUnlessStopped(rule.delayMs))
            break;
        const std::string connHeader = keepAlive ? "" : "Connection: close\r\n";
        if (rule.close) {
            // The record keeps status 0, since no answer was given.
            Record(rec, 0);
            break;
        }
        HttpHandler handler;
        {
            // Copied out and called without the lock, so a handler may itself call methods such as
            // SetRule or Requests, which take the same mutex.
            std::lock_guard<std::mutex> lock(m_Mutex);
            auto it = m_Handlers.find(rec.path);
            if (it != m_Handlers.end())
                handler = it->second;
        }
        // A status rule that applies wins over the handler, so faults can be scripted for handled
        // paths as well.
        if (handler && !statusApplies) {
            HttpReply reply;
            handler(rec, &reply);
            rec.status = reply.status;
            Record(rec, static_cast<int64_t>(reply.body.size()));
            std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) +
                              "\r\nContent-Type: " + reply.contentType + "\r\nContent-Length: " +
                              std::to_string(isHead ? 0 : reply.body.size()) + "\r\n" + connHeader + "\r\n";
            if (!isHead)
                out += reply.body;
            if (!SendAll(fd, out.data(), out.size()))
                break;
            continue;
        }

        if (statusApplies) {
            rec.status = rule.status;
            Record(rec, 0);
            if (!sendSimple(rule.status, connHeader, isHead))
                break;
            continue;
        }
        // Uploads are not written to disk; the body lives only in the record.
        if (rec.method == "PUT" || rec.method == "POST") {
            rec.status = rec.method == "PUT" ? 201 : 200;
            Record(rec, 0);
            if (!sendSimple(rec.status, connHeader, false))
                break;
            continue;
        }
        if (rec.method != "GET" && !isHead) {
            rec.status = 405;
            Record(rec, 0);
            if (!sendSimple(405, "Allow: GET, HEAD, PUT, POST\r\n" + connHeader, isHead))
                break;
            continue;
        }
        if (file.empty()) {
            rec.status = 403;
            Record(rec, 0);
            if (!sendSimple(403, connHeader, isHead))
                break;
            continue;
        }
        // The resolved file must still lie below the root once links are followed.
        char realRoot[PATH_MAX], realFile[PATH_MAX];
        struct stat st;
        // Only regular files pass, so a directory gets 404 and a FIFO cannot block the open. The
        // st values are used further down only when this succeeded.
        bool found = realpath(m_Root.c_str(), realRoot) && realpath(file.c_str(), realFile) &&
                     stat(realFile, &st) == 0 && S_ISREG(st.st_mode);
        if (found) {
            size_t rootLen = std::strlen(realRoot);
            // The "/" test keeps out siblings: with root "/srv/www", the file "/srv/www2/x" shares
            // the prefix but has "2" at that place. Equal prefixes mean the index reaches the
            // terminator at most.
            found = std::strncmp(realFile, realRoot, rootLen) == 0 && realFile[rootLen] == '/';
        }
        FILE* fp = found ? std::fopen(realFile, "rb") : nullptr;
        if (!fp) {
            rec.status = 404;
            Record(rec, 0);
            if (!sendSimple(404, connHeader, isHead))
                break;
            continue;
        }
        int64_t size = st.st_size;
        int64_t first = 0, last = size - 1;
        int ranged = (rec.range.empty() || rule.ignoreRange) ? 0 : ParseRange(rec.range, size, &first, &last);
        if (ranged < 0) {
            std::fclose(fp);
            rec.status = 416;
            Record(rec, 0);
            if (!sendSimple(416, "Content-Range: bytes */" + std::to_string(size) + "\r\n" + connHeader, isHead))
                break;
            continue;
        }
        if (ranged == 0) {
            first = 0;
            last = size - 1;
        }
        // Both ends are inclusive, so 0 to 99 is 100 bytes. An empty file has last -1, which gives
        // 0.
        int64_t length = last - first + 1;
        rec.status = ranged ? 206 : 200;
        std::string out = "HTTP/1.1 " + std::to_string(rec.status) + " " + Reason(rec.status) +
                          "\r\nContent-Type: application/octet-stream\r\nAccept-Ranges: bytes\r\nContent-Length: " +
                          std::to_string(length) + "\r\n";
        if (ranged)
            out += "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                   std::to_string(size) + "\r\n";
        out += connHeader + "\r\n";
        Record(rec, isHead ? 0 : length);
        bool ok = SendAll(fd, out.data(), out.size());
        if (ok && !isHead && length > 0) {
            std::fseek(fp, static_cast<long>(first), SEEK_SET);
            int64_t sent = 0;
            while (ok && sent < length) {
                size_t want = static_cast<size_t>(std::min<int64_t>(sizeof(chunk), length - sent));
                // Shortens the read that would cross the stall point. With stallAfter 20000 the
                // chunks are 16384 and 3616 bytes, then comes the pause. The count starts at the
                // first body byte sent, not at the file offset, and a body no longer than
                // stallAfter ends without a pause.
                if (stallApplies && sent <= rule.stallAfter && sent + static_cast<int64_t>(want) > rule.stallAfter)
                    want = static_cast<size_t>(rule.stallAfter - sent);
                if (stallApplies && sent == rule.stallAfter) {
                    // Cleared so that the pause happens once; sent does not change here, so the
                    // loop would otherwise pause forever.
                    stallApplies = false;
                    ok = SleepUnlessStopped(rule.stallMs);
                    continue;
                }
                size_t n = std::fread(chunk, 1, want, fp);
                // The file became shorter or failed to read after the length was announced.
                // Dropping the connection lets the client see that the body is incomplete.
                if (n == 0) {
                    ok = false;
                    break;
                }
                ok = SendAll(fd, chunk, n);
                sent += static_cast<int64_t>(n);
            }
        }
        std::fclose(fp);
        // After a partial answer the client could not tell where the next one starts, so the
        // connection is not reused.
        if (!ok)
            break;
    }
}

}  // namespace znvtools
