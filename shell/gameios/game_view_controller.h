// SGameViewController: loads the game view, starts the engine and the display link that drives
// the frame loop, forwards life-cycle events and keeps the view above the keyboard.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "shell/gameios/game_view.h"
#include "platform/run_loop.h"
#include "voice/speex_util.h"

class SIOSApp;
class SRootViewController;

// Main thread only.
class SGameViewController : public plat::GameViewHandler, public SpeexSdkDelegate {
public:
    explicit SGameViewController(plat::RunLoop& loop = plat::RunLoop::Main());
    ~SGameViewController() override;
    SGameViewController(const SGameViewController&) = delete;
    SGameViewController& operator=(const SGameViewController&) = delete;

    SRootViewController* m_pParent = nullptr;

    // Stores a new game view as the controller's view (the launcher's hand-over).
    void prePareView();
    // Loads the view once: game view, multi-touch, engine start, display link.
    void loadView();
    bool isViewLoaded() const { return m_bLoaded; }
    // The game view, loading it first when needed.
    SGameView* view();
    SGameView* gameView() const { return m_pGameView.get(); }

    // The display link's callback: one frame.
    void update();

    void enableUpdate(int32_t flag);
    void notifyApplicationWillResignActive();
    void notifyApplicationDidBecomeActive();
    void notifyApplicationDidEnterBackground();
    void notifyApplicationWillEnterForeground();
    void notifyAudioBeginInterruption();
    void notifyAudioEndInterruption();
    void viewWillUnload();
    // Becomes the voice facade's delegate.
    void reinitVoice();

    // Keyboard for the UI's edit fields.
    void keyboard(int32_t show, int32_t cursor, const std::string& text, int32_t mask);
    // Moves the view up so the UI's active edit field stays above the keyboard.
    void refKeyView();
    void OnKeyboardWillShow(int heightPoints) override;
    void OnKeyboardWillHide() override;
    int32_t keyboardHeight() const { return m_nKeyboardHeight; }
    int32_t viewOffset() const { return m_nViewOffset; }

    // Voice kit results: their script lines are queued for the frame loop (locked queue, so
    // from any thread); lines of an id that is not a plain voice id are dropped.
    void onPlayerFinish(const std::string& voice) override;
    void onRecordFinish(const std::string& result) override;
    void onRecordStart(const std::string&) override {}
    void onPlayerStart(const std::string&) override {}

private:
    plat::RunLoop& m_Loop;
    std::unique_ptr<SGameView> m_pGameView;
    int32_t m_nKeyboardShowing = 0;
    int32_t m_nKeyboardHeight = 0;
    int32_t m_nViewOffset = 0;
    SIOSApp* m_pApp = nullptr;
    bool m_bLoaded = false;
};

// The voice kit's script lines, built as the frame loop runs them: "OnRecordEvent.PlayFinish('<id>')"
// and "OnRecordEvent.RecFinish('<id>',<code>,<number>)" from "<code>:<number>:<id>". Empty when the
// id is not a plain voice id (SIsValidVoiceId), which alone may stand between the quotes.
std::string SMakePlayFinishLine(const std::string& voice);
std::string SMakeRecFinishLine(const std::string& result);
