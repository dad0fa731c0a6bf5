// SGameWebviewController: page set-up, load callbacks and the "qel" scheme.
#include "shell/gameios/web_view_controller.h"

#include <algorithm>
#include <cstdio>

#include "client/core/client_log.h"
#include "shell/gameios/ios_app.h"
#include "shell/gameios/shell_log.h"
#include "shell/gameios/view_controller.h"
#include "platform/application.h"
#include "platform/device.h"
#include "system/sysinfo.h"

// Runs one web page for the root controller and turns the page's links into calls on this object.
// The first view() call builds the container and, through viewDidLoad(), the web view with its
// callbacks; triggerWeb() then loads an address into it. Load callbacks drive the network
// indicator and a busy flag. A "Close" operation goes through PerformOperation() and Close() to
// the parent, which shows the game again and drops this controller later.
SGameWebviewController::SGameWebviewController(plat::RunLoop& loop) : m_Loop(loop) {}

SGameWebviewController::~SGameWebviewController()
{
    // Both the delegate and the handler's lambda point at this object, so they are detached before
    // the members go away.
    if (m_pWebView) {
        m_pWebView->SetDelegate(nullptr);
        m_pWebView->SetAppSchemeHandler(nullptr);
    }
}

plat::View* SGameWebviewController::view()
{
    if (!m_pView) {
        m_pView.reset(new plat::View());
        const plat::DeviceFacts& facts = plat::Device();
        m_pView->InitWithFrame(plat::Rect{0, 0, facts.screenWidth, facts.screenHeight});
        // m_pView must already be set here, because viewDidLoad() enlarges its frame.
        viewDidLoad();
    }
    return m_pView.get();
}

void SGameWebviewController::viewDidLoad()
{
    const plat::DeviceFacts& facts = plat::Device();
    SShellLog(kLogSystem, "WebviewSize:hight %d width %d", static_cast<int>(facts.screenHeight),
              static_cast<int>(facts.screenWidth));
    const float longSide = std::max(facts.screenWidth, facts.screenHeight);
    const float shortSide = std::min(facts.screenWidth, facts.screenHeight);
    m_pWebView.reset(new plat::WebView(m_Loop));
    // The web view is laid out for landscape: a 320 by 568 screen gives a frame 568 wide and 320
    // high.
    m_pWebView->InitWithFrame(plat::Rect{0, 0, longSide, shortSide});
    if (m_pView) {
        // Doubles the container's current frame, for example 320 by 568 to 640 by 1136. A second
        // run on the same view would double it again, so view() calls this only when it creates
        // the container.
        plat::Rect frame = m_pView->GetFrame();
        frame.width *= 2;
        frame.height *= 2;
        m_pView->SetFrame(frame);
    }
    m_pWebView->SetScalesPageToFit(true);
    m_pApp = SIOSApp::Instance();
    m_pWebView->SetDelegate(this);
    m_pWebView->SetAppSchemeHandler([this](const std::string& operation) { PerformOperation(operation); });
    const int w = m_pApp ? m_pApp->m_nScreenWidth : facts.PixelWidth();
    const int h = m_pApp ? m_pApp->m_nScreenHeight : facts.PixelHeight();
    // A square with a third of the pixel width as its side, in integer division: w = 1136 and h =
    // 640 give side 378 and centre (568, 320).
    m_IndicatorFrame = plat::Rect{0, 0, static_cast<float>(w / 3), static_cast<float>(w / 3)};
    m_IndicatorCenterX = static_cast<float>(w / 2);
    m_IndicatorCenterY = static_cast<float>(h / 2);
}

void SGameWebviewController::triggerWeb(const std::string& address)
{
    if (m_pWebView) m_pWebView->LoadUrl(address);
}

void SGameWebviewController::Close()
{
    if (m_pParent) m_pParent->triggerWebFromGame(0, std::string());
}

// The match is exact and case-sensitive. After Close() this object is still alive for the return,
// since the parent defers its deletion to the run loop. True means the name was known, even when
// no parent is set and nothing closes.
bool SGameWebviewController::PerformOperation(const std::string& name)
{
    if (name == "Close") {
        Close();
        return true;
    }
    return false;
}

bool SGameWebviewController::ShouldStartLoad(plat::WebView&, const std::string&, plat::NavigationType)
{
    // The web view hands "qel" links to the scheme handler itself; every load goes on.
    return true;
}

void SGameWebviewController::DidStartLoad(plat::WebView&)
{
    plat::Application::Instance().SetNetworkActivityIndicatorVisible(true);
    m_bAnimating = true;
}

void SGameWebviewController::DidFinishLoad(plat::WebView&)
{
    plat::Application::Instance().SetNetworkActivityIndicatorVisible(false);
    m_bAnimating = false;
}

void SGameWebviewController::DidFailLoad(plat::WebView& view, const std::string& error)
{
    // A failed load must also clear the indicator and the busy flag, so it shares the path of a
    // finished one.
    DidFinishLoad(view);
    if (m_pApp) SShellLog(kLogClient, "%s", error.c_str());
}
