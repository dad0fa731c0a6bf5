// SGameView: touches in pixels and committed keyboard text into the UI manager.
#include "shell/gameios/game_view.h"

#include <algorithm>

#include "base/utf16.h"
#include "shell/gameios/ios_app.h"
#include "ui/gameui/widgets/edit_box.h"
#include "zgui/elements/editbox.h"
#include "zgui/elements/multi_line_editbox.h"
#include "zgui/system.h"
#include "zgui/window.h"

namespace {

bool IsTextBox(ZGUI::Window& w)
{
    return dynamic_cast<ZGUI::Editbox*>(&w) || dynamic_cast<ZGUI::MultiLineEditbox*>(&w);
}

// The UI's focused text box, or null.
ZGUI::Window* FocusedTextBox()
{
    ZGUI::System* sys = ZGUI::System::getSingletonPtr();
    ZGUI::Window* sheet = sys ? sys->getGUISheet() : nullptr;
    ZGUI::Window* focus = sheet ? sheet->getActiveChild() : nullptr;
    return focus && IsTextBox(*focus) ? focus : nullptr;
}

// The text of the text box that has the focus, as the keyboard holds it; false when no text box
// has the focus.
bool FocusedBoxText(std::u16string& out)
{
    ZGUI::Window* focus = FocusedTextBox();
    if (!focus) return false;
    if (auto* rich = dynamic_cast<ZGUI::SEditBox*>(focus); rich && rich->IsUsingLayout()) {
        out = SUtf8ToUtf16(rich->GetUtf8Text());
        return true;
    }
    out.clear();
    const ZGUI::String& text = focus->getText();
    for (size_t i = 0; i < text.length(); ++i) {
        const uint32_t cp = text[i];
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            out.push_back(static_cast<char16_t>(SUtf16HighOf(cp)));
            out.push_back(static_cast<char16_t>(SUtf16LowOf(cp)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return true;
}

}  // namespace

std::u16string SUtf8ToUtf16(const std::string& text)
{
    std::u16string out;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
        }
        if (len > 1) {
            bool ok = i + len <= n;
            uint32_t v = c & (0x7F >> len);
            for (size_t k = 1; ok && k < len; ++k) {
                const unsigned char d = static_cast<unsigned char>(text[i + k]);
                if ((d & 0xC0) != 0x80) ok = false;
                v = (v << 6) | (d & 0x3F);
            }
            if (ok && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
                cp = v;
            } else {
                cp = 0xFFFD;
                len = 1;
            }
        }
        if (cp >= 0x10000) {
            out.push_back(static_cast<char16_t>(SUtf16HighOf(cp)));
            out.push_back(static_cast<char16_t>(SUtf16LowOf(cp)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

SGameView::SGameView(float screenScale, int keyboardHeight) : m_View(screenScale, keyboardHeight)
{
    m_View.SetHandler(this);
}

void SGameView::keyboard(int32_t show, int32_t cursor, const std::string& text, int32_t mask)
{
    if (!show) {
        m_HidingAsAsked = true;
        m_View.ResignFirstResponder();
        m_HidingAsAsked = false;
        return;
    }
    plat::KeyboardType type = plat::KeyboardType::Default;
    if (mask & 1)
        type = plat::KeyboardType::AsciiCapable;
    else if (mask & 2)
        type = plat::KeyboardType::NumberPad;
    m_TextStore = SUtf8ToUtf16(text);
    m_MarkedText.clear();
    const auto* box = m_pUi ? dynamic_cast<ZGUI::Editbox*>(FocusedTextBox()) : nullptr;
    m_StoreMasked = box && box->isTextMasked();
    m_View.BecomeFirstResponder(type);
}

void SGameView::OnTouches(plat::TouchPhase phase, const std::vector<plat::Touch>& touches)
{
    int32_t uiPhase = 0;
    switch (phase) {
    case plat::TouchPhase::Began: uiPhase = 2; break;
    case plat::TouchPhase::Moved: uiPhase = 0; break;
    case plat::TouchPhase::Ended:
    case plat::TouchPhase::Cancelled: uiPhase = 1; break;
    }
    if (uiPhase == 1) keyboard(0, 0, std::string(), 0);
    if (SIOSApp* app = SIOSApp::Instance()) app->WakeFrames();
    if (!m_pUi) return;
    for (const plat::Touch& t : touches) {
        // The UI keeps a 32-bit touch id; the low bits of the platform's id are enough to tell
        // fingers apart.
        m_pUi->InjectTouchInput(uiPhase, static_cast<int32_t>(t.id), t.px, t.py, 0, 0);
    }
}

void SGameView::OnInsertText(const std::string& text)
{
    const std::u16string units = SUtf8ToUtf16(text);
    m_TextStore += units;
    if (SIOSApp* app = SIOSApp::Instance()) {
        app->WakeFrames();
        app->InjectKeyChars(units);
    }
}

void SGameView::OnDeleteBackward()
{
    if (m_TextStore.empty()) return;
    // Drop one character: a surrogate pair goes as a whole.
    size_t cut = 1;
    if (m_TextStore.size() >= 2) {
        const char16_t last = m_TextStore.back();
        const char16_t before = m_TextStore[m_TextStore.size() - 2];
        if (last >= 0xDC00 && last <= 0xDFFF && before >= 0xD800 && before <= 0xDBFF) cut = 2;
    }
    m_TextStore.resize(m_TextStore.size() - cut);
    if (SIOSApp* app = SIOSApp::Instance()) app->WakeFrames();
    if (m_pUi) m_pUi->InjectKeyInput(0, 14);
}

void SGameView::OnEditKey(int scanCode)
{
    if (SIOSApp* app = SIOSApp::Instance()) app->WakeFrames();
    if (!m_pUi) return;
    m_pUi->InjectKeyInput(0, scanCode);
    m_pUi->InjectKeyInput(1, scanCode);
    // The text store only counts what Backspace may still take from its end; the box's caret and
    // text move apart from it under these keys. Backspaces at the start drained it, and Backspace
    // did nothing at the end of the text until the box was tapped again: the store takes the box's
    // text again, as when the keyboard came up.
    std::u16string text;
    if (FocusedBoxText(text)) m_TextStore = std::move(text);
}

void SGameView::OnModifierKey(int scanCode, bool down)
{
    if (SIOSApp* app = SIOSApp::Instance()) app->WakeFrames();
    if (m_pUi) m_pUi->InjectKeyInput(down ? 0 : 1, scanCode);
}

void SGameView::OnSetMarkedText(const std::string& text) { m_MarkedText = SUtf8ToUtf16(text); }

void SGameView::OnUnmarkText()
{
    m_TextStore += m_MarkedText;
    if (SIOSApp* app = SIOSApp::Instance()) app->InjectKeyChars(m_MarkedText);
    m_MarkedText.clear();
}

void SGameView::OnKeyboardWillShow(int heightPoints)
{
    if (m_KeyboardListener) m_KeyboardListener->OnKeyboardWillShow(heightPoints);
}

void SGameView::OnKeyboardWillHide()
{
    if (!m_HidingAsAsked && m_pUi)
        if (ZGUI::Window* focus = FocusedTextBox()) focus->deactivate();
    // A masked box's password stays only while its keyboard is up; a show gives it back.
    if (m_StoreMasked) {
        std::fill(m_TextStore.begin(), m_TextStore.end(), u'\0');
        std::fill(m_MarkedText.begin(), m_MarkedText.end(), u'\0');
        m_TextStore.clear();
        m_MarkedText.clear();
        m_StoreMasked = false;
    }
    if (m_KeyboardListener) m_KeyboardListener->OnKeyboardWillHide();
}

void SGameView::OnMouseWheel(const plat::Touch& at, int steps)
{
    if (SIOSApp* app = SIOSApp::Instance()) app->WakeFrames();
    if (!m_pUi) return;
    m_pUi->InjectMouseInput(0, at.px, at.py);
    m_pUi->InjectMouseInput(1, steps, 0);
}

void SGameView::OnViewResized(int pixelWidth, int pixelHeight)
{
    if (SIOSApp* app = SIOSApp::Instance()) app->ResizeScreen(pixelWidth, pixelHeight);
}
