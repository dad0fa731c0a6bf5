// SGameWebviewController: the in-game web page over the game; "qel" links call back into it.
#pragma once

#include <memory>
#include <string>

#include "platform/view.h"
#include "platform/web_view.h"

class SIOSApp;
class SRootViewController;

// Main thread only.
class SGameWebviewController : public plat::WebViewDelegate {
public:
    explicit SGameWebviewController(plat::RunLoop& loop = plat::RunLoop::Main());
    ~SGameWebviewController() override;
    SGameWebviewController(const SGameWebviewController&) = delete;
    SGameWebviewController& operator=(const SGameWebviewController&) = delete;

    SRootViewController* m_pParent = nullptr;

    // The controller's view, building the page on first use.
    plat::View* view();
    plat::WebView* webView() const { return m_pWebView.get(); }
    bool isAnimating() const { return m_bAnimating; }

    void viewDidLoad();
    // Loads the address; an address that makes no URL loads nothing.
    void triggerWeb(const std::string& address);
    // Leaves the page: back to the game.
    void Close();
    // Performs the named operation of this controller that takes no argument; unknown names are
    // ignored. True when one ran.
    bool PerformOperation(const std::string& name);

    // plat::WebViewDelegate
    bool ShouldStartLoad(plat::WebView& view, const std::string& url, plat::NavigationType type) override;
    void DidStartLoad(plat::WebView& view) override;
    void DidFinishLoad(plat::WebView& view) override;
    void DidFailLoad(plat::WebView& view, const std::string& error) override;

private:
    plat::RunLoop& m_Loop;
    std::unique_ptr<plat::View> m_pView;
    std::unique_ptr<plat::WebView> m_pWebView;
    plat::Rect m_IndicatorFrame;
    float m_IndicatorCenterX = 0, m_IndicatorCenterY = 0;
    bool m_bAnimating = false;
    SIOSApp* m_pApp = nullptr;
};
