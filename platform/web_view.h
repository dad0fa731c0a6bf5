// The web view: records requested pages, optionally fetches them, and reports loads.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/run_loop.h"
#include "platform/settings.h"
#include "platform/view.h"

namespace plat {

class WebView;

enum class NavigationType { Other = 0, LinkClicked = 1 };

// Load callbacks, on the loop thread.
class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    // Asked before every load; false cancels it. The default lets every load go on.
    virtual bool ShouldStartLoad(WebView& view, const std::string& url, NavigationType type) { return true; }
    virtual void DidStartLoad(WebView& view) {}
    virtual void DidFinishLoad(WebView& view) {}
    virtual void DidFailLoad(WebView& view, const std::string& error) {}
};

// A page view without a page renderer. Every requested address is recorded. Fetching is off
// by default (no network in tests): a load then finishes at once with an empty page. With
// fetching on (SetFetchEnabled, or the setting ZNV_WEB_FETCH=1) http and https pages are
// fetched on a worker thread (10 s time-out) and other schemes fail.
// Callbacks run on the loop's thread at its next passes: DidStartLoad, then DidFinishLoad or
// DidFailLoad. Links with the scheme "qel" (or "QEL") call the app-scheme handler with the
// second ':'-separated part of the address (qel:Close -> "Close") before the load goes on.
// Main thread only (the loop's thread).
class WebView : public View {
public:
    explicit WebView(RunLoop& loop = RunLoop::Main(), const Settings& settings = Settings::Process());
    ~WebView() override;

    void SetDelegate(WebViewDelegate* delegate) { m_Delegate = delegate; }
    void SetAppSchemeHandler(std::function<void(const std::string& operation)> handler) {
        m_SchemeHandler = std::move(handler);
    }
    void SetFetchEnabled(bool on) { m_Fetch = on; }
    void SetScalesPageToFit(bool on) { m_ScalesToFit = on; }
    bool ScalesPageToFit() const { return m_ScalesToFit; }

    // Loads an address; false (and nothing recorded or loaded) when the text makes no URL:
    // empty, no scheme, or blanks and control characters in it.
    bool LoadUrl(const std::string& url);
    // A link followed inside the page (tests and the desktop window use it).
    bool FollowLink(const std::string& url);

    const std::vector<std::string>& RequestedUrls() const { return m_Requested; }
    bool IsLoading() const { return m_Loading; }
    // Body of the last finished fetch (empty when fetching is off).
    const std::string& PageBody() const { return m_Body; }

    // True when the text is an address with a scheme and no blanks or control characters.
    static bool IsValidUrl(const std::string& url);

private:
    struct Token {};
    bool Start(const std::string& url, NavigationType type);
    void JoinWorker();

    RunLoop& m_Loop;
    WebViewDelegate* m_Delegate = nullptr;
    std::function<void(const std::string&)> m_SchemeHandler;
    bool m_Fetch = false;
    bool m_ScalesToFit = false;
    bool m_Loading = false;
    uint32_t m_Generation = 0;
    std::vector<std::string> m_Requested;
    std::string m_Body;
    std::thread m_Worker;
    std::shared_ptr<Token> m_Alive;
};

}  // namespace plat
