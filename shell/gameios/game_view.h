// SGameView: the view the game draws into; touches and keyboard text go to the UI manager.
#pragma once

#include <cstdint>
#include <string>

#include "platform/view.h"

class IUiManager;

// Input into the UI, in pixels and UTF-16 units, through the UI manager the view holds; nothing is
// delivered while it holds none. Main thread only.
class SGameView : public plat::GameViewHandler {
public:
    // screenScale: points to pixels; keyboardHeight: points the on-screen keyboard covers.
    SGameView(float screenScale, int keyboardHeight);
    SGameView(const SGameView&) = delete;
    SGameView& operator=(const SGameView&) = delete;

    plat::GameView& View() { return m_View; }

    // Shows (show non-zero) or hides the keyboard. mask bit 0: letters and digits, bit 1: number
    // pad, else the default keyboard. The cursor is not used.
    void keyboard(int32_t show, int32_t cursor, const std::string& text, int32_t mask);

    bool hasText() const { return !m_TextStore.empty(); }
    const std::u16string& textStore() const { return m_TextStore; }
    const std::u16string& markedText() const { return m_MarkedText; }

    // plat::GameViewHandler
    void OnTouches(plat::TouchPhase phase, const std::vector<plat::Touch>& touches) override;
    void OnInsertText(const std::string& text) override;
    void OnDeleteBackward() override;
    // Pressed and released at once: the UI hears the key down and up.
    void OnEditKey(int scanCode) override;
    void OnModifierKey(int scanCode, bool down) override;
    void OnSetMarkedText(const std::string& text) override;
    void OnUnmarkText() override;
    void OnKeyboardWillShow(int heightPoints) override;
    // Taken down by the person (a device's hide key, a desktop's Escape) rather than asked by the
    // UI: the text box being typed into lets go of its focus, so its caret goes with the keyboard.
    void OnKeyboardWillHide() override;
    // A desktop's wheel: the pointer moves there, then the wheel row of the UI manager.
    void OnMouseWheel(const plat::Touch& at, int steps) override;
    // A desktop window resized: the application object takes the new screen size.
    void OnViewResized(int pixelWidth, int pixelHeight) override;

    // The application hands its UI manager over when it makes one and takes it back (null) before
    // the manager goes.
    void SetUiManager(IUiManager* ui) { m_pUi = ui; }
    IUiManager* UiManager() const { return m_pUi; }

    // Keyboard notifications go to this listener (the game view controller).
    void SetKeyboardListener(plat::GameViewHandler* listener) { m_KeyboardListener = listener; }

private:
    plat::GameView m_View;
    plat::GameViewHandler* m_KeyboardListener = nullptr;
    IUiManager* m_pUi = nullptr;
    bool m_HidingAsAsked = false;
    bool m_StoreMasked = false;  // the keyboard is up for a masked box
    std::u16string m_TextStore;
    std::u16string m_MarkedText;
};

// UTF-8 to UTF-16; a malformed byte becomes U+FFFD.
std::u16string SUtf8ToUtf16(const std::string& text);
