// SGameViewController: engine start, display link, life cycle, keyboard offset, voice results.
#include "shell/gameios/game_view_controller.h"

#include <cstdio>
#include <cstring>

#include "shell/gameios/ios_app.h"
#include "engine/graphic/iaudio_system.h"
#include "engine/graphic/igraphic.h"
#include "platform/device.h"
#include "system/sysinfo.h"

// Owns the game view and ties it to the application object, which holds only a raw pointer to it,
// so a view is detached there before it is deleted. Loading the view attaches it, starts the
// engine and adds the display link; from then on the link calls the application's Frame without
// going through this controller. Life-cycle and audio events pass to the engine through m_pApp,
// which stays null until the first load. Keyboard events become a view offset, and voice results
// become script lines queued for the frame loop.
SGameViewController::SGameViewController(plat::RunLoop& loop) : m_Loop(loop) {}

SGameViewController::~SGameViewController()
{
    if (m_pGameView) m_pGameView->SetKeyboardListener(nullptr);
    if (SIOSApp* app = SIOSApp::Instance()) app->DetachGameView(m_pGameView.get());
    SpeexUtil& voice = SpeexUtil::defaultSpeexSDK();
    // Another object may have become the delegate since; its registration must stay.
    if (voice.delegate() == this) voice.setDelegate(nullptr);
}

void SGameViewController::prePareView()
{
    const plat::DeviceFacts& facts = plat::Device();
    SIOSApp* app = SIOSApp::Instance();
    // Detaching calls into the old view, so it has to come before the reset that deletes it.
    if (app) app->DetachGameView(m_pGameView.get());
    m_pGameView.reset(new SGameView(facts.screenScale, facts.keyboardHeight));
    // Before the first load the attaching is left to loadView.
    if (app && m_bLoaded) app->AttachGameView(m_pGameView.get());
}

SGameView* SGameViewController::view()
{
    if (!m_bLoaded) loadView();
    return m_pGameView.get();
}

void SGameViewController::loadView()
{
    m_pApp = SIOSApp::Instance();
    if (!m_pGameView) prePareView();
    m_pGameView->SetKeyboardListener(this);
    if (m_pApp) m_pApp->AttachGameView(m_pGameView.get());
    m_pGameView->View().SetMultipleTouchEnabled(true);
    // A repeated call only renews the listener and the attachment; the keyboard state and the
    // engine stay as they are.
    if (m_bLoaded) return;
    // Set before StartEngine, which can run the main loop while it waits: a call to view() from
    // there must not load again.
    m_bLoaded = true;
    m_nKeyboardShowing = m_nKeyboardHeight = m_nViewOffset = 0;
    if (!m_pApp) return;
    // A view loaded again keeps the engine, its render thread and the display link.
    if (m_pApp->m_nEngineUp.load(std::memory_order_acquire)) return;
    // In the background the frame loop starts the engine once the app is back.
    m_pApp->StartEngine();
    // One display link for the process: the frame belongs to the application object.
    if (!m_pApp->m_nDisplayLink) {
        // Added even when StartEngine returned false, since Frame tries the start again. The
        // callback captures nothing and looks the application up each time, so a tick after
        // Shutdown does nothing.
        m_pApp->m_nDisplayLink = m_Loop.AddDisplayLink([]() {
            if (SIOSApp* app = SIOSApp::Instance()) app->Frame();
        });
        m_Loop.SetLinkDue(m_pApp->m_nDisplayLink, []() -> uint32_t {
            SIOSApp* app = SIOSApp::Instance();
            return app ? app->FrameDueIn() : 0;
        });
    }
}

void SGameViewController::update()
{
    if (SIOSApp* app = SIOSApp::Instance()) app->Frame();
}

void SGameViewController::enableUpdate(int32_t flag)
{
    if (m_pApp && m_pApp->m_pGraphic) m_pApp->m_pGraphic->EnableRender(flag);
}

void SGameViewController::notifyApplicationWillResignActive()
{
    if (m_pApp && m_pApp->m_pGraphic) m_pApp->m_pGraphic->SetPowerMode(1);
}

void SGameViewController::notifyApplicationDidBecomeActive()
{
    if (m_pApp && m_pApp->m_pGraphic) m_pApp->m_pGraphic->SetPowerMode(0);
}

void SGameViewController::notifyApplicationDidEnterBackground()
{
    if (m_pApp) m_pApp->EnterBackground();
}

void SGameViewController::notifyApplicationWillEnterForeground()
{
    if (m_pApp) m_pApp->EnterForeground();
}

void SGameViewController::notifyAudioBeginInterruption()
{
    if (m_pApp && m_pApp->m_pAudio && m_pApp->m_nEngineUp.load(std::memory_order_acquire))
        m_pApp->m_pAudio->BeginInterruption();
}

void SGameViewController::notifyAudioEndInterruption()
{
    if (m_pApp && m_pApp->m_pAudio && m_pApp->m_nEngineUp.load(std::memory_order_acquire))
        m_pApp->m_pAudio->EndInterruption();
}

void SGameViewController::viewWillUnload()
{
    // m_bLoaded stays set, so view() does not load again after this.
    if (m_pApp && m_pApp->m_pGraphic) m_pApp->m_pGraphic->HandleWindowTerm();
}

void SGameViewController::keyboard(int32_t show, int32_t cursor, const std::string& text, int32_t mask)
{
    if (m_pGameView) m_pGameView->keyboard(show, cursor, text, mask);
}

void SGameViewController::OnKeyboardWillShow(int heightPoints)
{
    m_nKeyboardHeight = heightPoints;
    m_nKeyboardShowing = 1;
    refKeyView();
}

void SGameViewController::OnKeyboardWillHide()
{
    m_nKeyboardHeight = 0;
    m_nKeyboardShowing = 0;
    refKeyView();
}

void SGameViewController::refKeyView()
{
    // Also reached through CaratYPositionChanged, so the offset follows the edit field while the
    // keyboard is up.
    if (!SIOSApp::Instance() || !m_pGameView) return;
    plat::GameView& gv = m_pGameView->View();
    if (m_nKeyboardShowing) {
        IUiManager* ui = m_pGameView->UiManager();
        // The view has no UI manager until the UI has started; the position then counts as 0.
        const int32_t up = ui ? ui->GetViewUpPos() : 0;
        m_nViewOffset = plat::KeyboardViewOffset(up, m_nKeyboardHeight, gv.ScreenScale());
        gv.SetKeyboardOffset(m_nViewOffset);
    } else if (m_nViewOffset != 0) {
        m_nViewOffset = 0;
        gv.SetKeyboardOffset(0);
    }
}

std::string SMakePlayFinishLine(const std::string& voice)
{
    if (!SIsValidVoiceId(voice)) return std::string();
    std::string line = "OnRecordEvent.PlayFinish('" + voice + "')";
    // A line over the limit is dropped whole, as a cut one would lose its closing quote and
    // bracket.
    return line.size() <= SIOSAPP_LINE_MAX ? line : std::string();
}

std::string SMakeRecFinishLine(const std::string& result)
{
    int code = 0, number = 0;
    char name[256] = {};
    // The width 255 leaves room for the terminator in name, and %s stops at white space. "0:5:abc"
    // gives code 0, number 5 and name "abc", hence RecFinish('abc',0,5) if the id is accepted.
    if (std::sscanf(result.c_str(), "%d:%d:%255s", &code, &number, name) != 3 || !SIsValidVoiceId(name))
        return std::string();
    char tail[32];
    // Two 11-character numbers such as -2147483648 make 26 characters plus the terminator, which
    // fits in 32.
    std::snprintf(tail, sizeof tail, "',%d,%d)", code, number);
    std::string line = std::string("OnRecordEvent.RecFinish('") + name + tail;
    return line.size() <= SIOSAPP_LINE_MAX ? line : std::string();
}

void SGameViewController::reinitVoice() { SpeexUtil::defaultSpeexSDK().setDelegate(this); }

void SGameViewController::onPlayerFinish(const std::string& voice)
{
    const std::string line = SMakePlayFinishLine(voice);
    // The queue's writers take turns; lines queued before the UI exists are dropped by its reader.
    SIOSApp* app = SIOSApp::Instance();
    // An empty line marks a refused result.
    if (app && !line.empty()) app->QueueScriptLine(line);
}

void SGameViewController::onRecordFinish(const std::string& result)
{
    const std::string line = SMakeRecFinishLine(result);
    SIOSApp* app = SIOSApp::Instance();
    if (app && !line.empty()) app->QueueScriptLine(line);
}
