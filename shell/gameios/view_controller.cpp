// SRootViewController: screens of the app and the web switch.
#include "shell/gameios/view_controller.h"

#include <algorithm>
#include <cmath>

// Switches the screen between a launcher view, the game's view and a web page by keeping an
// ordered list of raw view pointers, bottom first. The launcher comes up on load. prepareGame()
// must create the game controller before switchGame() can replace the launcher with its view.
// triggerWebFromGame() swaps game and page in both directions and stops game updates while the
// page is up. The list owns nothing, so a view has to leave it before its owner is destroyed.
const char* SLauncherNibName(plat::DeviceIdiom idiom, double screenHeightPoints)
{
    if (idiom == plat::DeviceIdiom::Pad) return "znv_ui_launcher_ipad";
    if (std::fabs(screenHeightPoints - 568.0) < 2.2e-16) return "znv_ui_launcher_iphone_s";
    return "znv_ui_launcher_iphone";
}

SRootViewController::SRootViewController(plat::RunLoop& loop) : m_Loop(loop) {}

SRootViewController::~SRootViewController() = default;

// Removing the view first keeps each pointer in the list at most once, so inserting a view that is
// already there moves it to the bottom.
void SRootViewController::insertSubviewAtBottom(plat::View* view)
{
    if (!view) return;
    removeSubview(view);
    m_Subviews.insert(m_Subviews.begin(), view);
}

void SRootViewController::removeSubview(plat::View* view)
{
    m_Subviews.erase(std::remove(m_Subviews.begin(), m_Subviews.end(), view), m_Subviews.end());
}

void SRootViewController::viewDidLoad() { showLauncher(); }

void SRootViewController::showLauncher()
{
    const plat::DeviceFacts& facts = plat::Device();
    // The main screen's height in portrait points: the longer side.
    m_LauncherNib = SLauncherNibName(facts.idiom, std::max(facts.screenWidth, facts.screenHeight));
    m_pLauncherView.reset(new plat::View());
    m_pLauncherView->InitWithFrame(plat::Rect{0, 0, facts.screenWidth, facts.screenHeight});
    insertSubviewAtBottom(m_pLauncherView.get());
}

// The pointer leaves the list before the view is freed; the other order would leave a dangling
// entry in m_Subviews.
void SRootViewController::hideLauncher()
{
    if (!m_pLauncherView) return;
    removeSubview(m_pLauncherView.get());
    m_pLauncherView.reset();
}

void SRootViewController::prepareGame()
{
    m_pGameCtrl.reset(new SGameViewController(m_Loop));
    m_pGameCtrl->m_pParent = this;
}

// Needs an earlier prepareGame(): without a game controller the launcher still goes, but
// showGame() returns early and puts nothing in its place.
void SRootViewController::switchGame()
{
    hideLauncher();
    showGame();
}

void SRootViewController::showGame()
{
    if (!m_pGameCtrl) return;
    SGameView* view = m_pGameCtrl->view();
    if (view) insertSubviewAtBottom(&view->View());
    m_pGameCtrl->enableUpdate(1);
}

// Ends the use of this game controller, unlike the pause in triggerWebFromGame(). It moves to
// m_Retired and lives as long as this object, while m_pGameCtrl becomes null, so showGame() does
// nothing until prepareGame() runs again.
void SRootViewController::hideGame()
{
    if (!m_pGameCtrl) return;
    m_pGameCtrl->enableUpdate(0);
    if (SGameView* view = m_pGameCtrl->gameView()) removeSubview(&view->View());
    m_Retired.push_back(std::move(m_pGameCtrl));
}

plat::GameView* SRootViewController::renderView()
{
    if (!m_pGameCtrl || !m_pGameCtrl->gameView()) return nullptr;
    return &m_pGameCtrl->gameView()->View();
}

// Like the notifications below, this reaches only a current game controller. Without one the call
// is dropped, not stored for a later controller.
void SRootViewController::enableUpdate(int32_t flag)
{
    if (m_pGameCtrl) m_pGameCtrl->enableUpdate(flag);
}

void SRootViewController::notifyApplicationWillResignActive()
{
    if (m_pGameCtrl) m_pGameCtrl->notifyApplicationWillResignActive();
}

void SRootViewController::notifyApplicationDidBecomeActive()
{
    if (m_pGameCtrl) m_pGameCtrl->notifyApplicationDidBecomeActive();
}

void SRootViewController::notifyApplicationDidEnterBackground()
{
    if (m_pGameCtrl) m_pGameCtrl->notifyApplicationDidEnterBackground();
}

void SRootViewController::notifyApplicationWillEnterForeground()
{
    if (m_pGameCtrl) m_pGameCtrl->notifyApplicationWillEnterForeground();
}

void SRootViewController::notifyAudioBeginInterruption()
{
    if (m_pGameCtrl) m_pGameCtrl->notifyAudioBeginInterruption();
}

void SRootViewController::notifyAudioEndInterruption()
{
    if (m_pGameCtrl) m_pGameCtrl->notifyAudioEndInterruption();
}

void SRootViewController::refkeyView()
{
    if (m_pGameCtrl) m_pGameCtrl->refKeyView();
}

void SRootViewController::keyboard(int32_t show, int32_t cursor, const std::string& text, int32_t mask)
{
    if (m_pGameCtrl) m_pGameCtrl->keyboard(show, cursor, text, mask);
}

void SRootViewController::reinitVoice()
{
    if (m_pGameCtrl) m_pGameCtrl->reinitVoice();
}

void SRootViewController::triggerWebFromGame(int32_t show, const std::string& address)
{
    if (show) {
        // The game controller stays in m_pGameCtrl, so closing the page can bring the same game
        // back through showGame().
        if (m_pGameCtrl) {
            m_pGameCtrl->enableUpdate(0);
            if (SGameView* view = m_pGameCtrl->gameView()) removeSubview(&view->View());
        }
        // A second show while the page is open reuses the controller and just loads the new
        // address.
        if (!m_pWebCtrl) {
            m_pWebCtrl.reset(new SGameWebviewController(m_Loop));
            m_pWebCtrl->m_pParent = this;
        }
        // view() has to come before triggerWeb(): its first call builds the web view, without
        // which triggerWeb() loads nothing.
        insertSubviewAtBottom(m_pWebCtrl->view());
        m_pWebCtrl->triggerWeb(address);
        return;
    }
    if (m_pWebCtrl) {
        removeSubview(m_pWebCtrl->view());
        // A "qel" link closes the page from inside the web view's own call: the controller and
        // its web view go away at the loop's next pass, after that call has returned.
        std::shared_ptr<SGameWebviewController> old(m_pWebCtrl.release());
        // The empty closure exists only to hold the last reference. m_pWebCtrl is already null
        // here, so a repeated close skips this block and the next show builds a new page.
        m_Loop.Perform([old]() {});
    }
    showGame();
}
