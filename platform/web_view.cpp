// Web view loads: recorded, optionally fetched with libcurl on a worker thread.
#include "platform/web_view.h"

#include <curl/curl.h>

#include <cctype>

namespace plat {

namespace {

// Records requested URLs and reports each load to a delegate through the run loop, with the page
// body either left empty or fetched by libcurl on a worker thread. LoadUrl and FollowLink share
// Start, which posts the start notice before the result, so the loop's queue order keeps them in
// sequence. A generation number and a weak token let queued callbacks drop themselves once a newer
// load has begun or the view is gone. The worker only posts its result; the delegate and the
// view's fields are used on the loop thread.
size_t Collect(char* data, size_t size, size_t count, void* user) {
    std::string* out = static_cast<std::string*>(user);
    const size_t n = size * count;
    // Returning less than n makes libcurl abort the transfer with a write error, which Fetch then
    // returns as its error text.
    if (out->size() + n > (16u << 20)) return 0;  // a page above 16 MB is refused
    out->append(data, n);
    return n;
}

// Fetches an http(s) page; empty error on success.
std::string Fetch(const std::string& url, std::string* body) {
    // Initialised once for the process; a failure is remembered and not retried.
    static const bool inited = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!inited) return "network library unavailable";
    CURL* c = curl_easy_init();
    if (!c) return "network library unavailable";
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 10L);
    // Keeps libcurl from using signals for timeouts, which does not suit a multi-threaded program.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, body);
    CURLcode rc = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(c);
    if (rc != CURLE_OK) return curl_easy_strerror(rc);
    // libcurl counts an HTTP error page as a successful transfer, so the status needs its own
    // test: 404 gives "HTTP status 404".
    if (status >= 400) return "HTTP status " + std::to_string(status);
    return "";
}

std::string SchemeOf(const std::string& url) {
    size_t colon = url.find(':');
    return colon == std::string::npos ? "" : url.substr(0, colon);
}

}  // namespace

WebView::WebView(RunLoop& loop, const Settings& settings)
    : m_Loop(loop), m_Fetch(settings.GetBool("ZNV_WEB_FETCH", false)), m_Alive(std::make_shared<Token>()) {}

WebView::~WebView() {
    // Expiring the token first turns callbacks still queued on the loop into no-ops. The join must
    // follow, because destroying a joinable std::thread ends the program; it can wait for a
    // running fetch.
    m_Alive.reset();
    JoinWorker();
}

void WebView::JoinWorker() {
    if (m_Worker.joinable()) m_Worker.join();
}

bool WebView::IsValidUrl(const std::string& url) {
    size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    for (size_t i = 1; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

bool WebView::LoadUrl(const std::string& url) { return Start(url, NavigationType::Other); }

bool WebView::FollowLink(const std::string& url) { return Start(url, NavigationType::LinkClicked); }

bool WebView::Start(const std::string& url, NavigationType type) {
    if (!IsValidUrl(url)) return false;
    // Recorded before the delegate is asked, so refused loads are listed too; a true result means
    // the URL was valid, not that it loaded.
    m_Requested.push_back(url);
    if (m_Delegate && !m_Delegate->ShouldStartLoad(*this, url, type)) return true;

    // The game's own scheme: the second part names what to do.
    const std::string scheme = SchemeOf(url);
    if ((scheme == "qel" || scheme == "QEL") && m_SchemeHandler) {
        size_t colon = url.find(':');
        size_t next = url.find(':', colon + 1);
        // Passes the text between the first two colons, or all after the first when there is no
        // second: "qel:abc:def" and "qel:abc" both give "abc". The load then goes on as for other
        // schemes.
        m_SchemeHandler(url.substr(colon + 1, next == std::string::npos ? std::string::npos : next - colon - 1));
    }

    const uint32_t generation = ++m_Generation;
    std::weak_ptr<Token> alive = m_Alive;
    m_Loading = true;
    m_Loop.Perform([this, alive, generation] {
        // The token is tested first, so m_Generation is not read from a destroyed view.
        if (alive.expired() || generation != m_Generation) return;
        if (m_Delegate) m_Delegate->DidStartLoad(*this);
    });

    auto finish = [this, alive, generation](std::string error, std::string body) {
        if (alive.expired() || generation != m_Generation) return;
        // Cleared before the delegate is called, so a load started from inside its callback keeps
        // its own m_Loading = true.
        m_Loading = false;
        if (error.empty()) {
            m_Body = std::move(body);
            if (m_Delegate) m_Delegate->DidFinishLoad(*this);
        } else if (m_Delegate) {
            m_Delegate->DidFailLoad(*this, error);
        }
    };

    if (!m_Fetch) {
        m_Loop.Perform([finish] { finish("", ""); });
        return true;
    }
    std::string lower;
    for (char c : scheme) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower != "http" && lower != "https") {
        m_Loop.Perform([finish, scheme] { finish("unsupported URL scheme: " + scheme, ""); });
        return true;
    }
    // Assigning to a joinable std::thread ends the program, so the previous worker is joined
    // first; this blocks until its fetch ends, and its result is then dropped by the generation
    // test.
    JoinWorker();
    RunLoop* loop = &m_Loop;
    m_Worker = std::thread([loop, finish, url] {
        std::string body;
        std::string error = Fetch(url, &body);
        loop->Perform([finish, error, body] { finish(error, body); });
    });
    return true;
}

}  // namespace plat
