// SRootViewController: the root view controller; switches between the launcher screen, the game view
// and the in-game web page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/gameios/game_view_controller.h"
#include "shell/gameios/web_view_controller.h"
#include "platform/device.h"
#include "platform/run_loop.h"
#include "platform/view.h"

// Main thread only.
class SRootViewController {
public:
    explicit SRootViewController(plat::RunLoop& loop = plat::RunLoop::Main());
    ~SRootViewController();
    SRootViewController(const SRootViewController&) = delete;
    SRootViewController& operator=(const SRootViewController&) = delete;

    void viewDidLoad();
    void showLauncher();
    void hideLauncher();
    void prepareGame();
    void switchGame();
    void showGame();
    void hideGame();
    plat::GameView* renderView();

    void enableUpdate(int32_t flag);
    void notifyApplicationWillResignActive();
    void notifyApplicationDidBecomeActive();
    void notifyApplicationDidEnterBackground();
    void notifyApplicationWillEnterForeground();
    void notifyAudioBeginInterruption();
    void notifyAudioEndInterruption();
    void refkeyView();
    void keyboard(int32_t show, int32_t cursor, const std::string& text, int32_t mask);
    void reinitVoice();

    // show non-zero: the web page over the game at the address (rendering off); zero: back to
    // the game (rendering on).
    void triggerWebFromGame(int32_t show, const std::string& address);

    bool shouldAutorotate() const { return true; }
    // Landscape left and right.
    uint32_t supportedInterfaceOrientations() const { return 24; }
    bool shouldAutorotateToInterfaceOrientation(int32_t orientation) const
    {
        return orientation == 3 || orientation == 4;
    }

    SGameViewController* gameCtrl() const { return m_pGameCtrl.get(); }
    SGameWebviewController* webCtrl() const { return m_pWebCtrl.get(); }
    const std::string& launcherNib() const { return m_LauncherNib; }
    // Views of this controller's view, bottom first.
    const std::vector<plat::View*>& subviews() const { return m_Subviews; }

private:
    void insertSubviewAtBottom(plat::View* view);
    void removeSubview(plat::View* view);

    plat::RunLoop& m_Loop;
    std::unique_ptr<SGameViewController> m_pGameCtrl;
    // The launcher screen's view (the launcher controller draws into it).
    std::unique_ptr<plat::View> m_pLauncherView;
    std::unique_ptr<SGameWebviewController> m_pWebCtrl;
    std::string m_LauncherNib;
    std::vector<plat::View*> m_Subviews;
    // Game views of released game controllers: the engine may still hold them as its render view.
    std::vector<std::unique_ptr<SGameViewController>> m_Retired;
};

// The launcher screen's interface file for a device: pad, 568-point phone, other phones.
const char* SLauncherNibName(plat::DeviceIdiom idiom, double screenHeightPoints);
