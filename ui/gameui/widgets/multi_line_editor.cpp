// The game's multi-line rich-text editor.
#include "ui/gameui/widgets/multi_line_editor.h"

#include "base/fast_math.h"
#include "ui/gameui/services/ui_logger.h"
#include "zgui/event_ids.h"
#include "zgui/font.h"
#include "zgui/input_event.h"
#include "zgui/subscriber_slot.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"
#include "zgui/elements/scrollbar.h"

namespace ZGUI {

// The scrollbars are looked up by the editor's own name followed by these suffixes, so the windows
// that serve as scrollbars must carry exactly such names.
const char* const SMultiLineEditor::HorzScrollbarNameSuffix = "__auto_hscrollbar__";
const char* const SMultiLineEditor::VertScrollbarNameSuffix = "__auto_vscrollbar__";

// Home and End leave the base box's handler table because they work on a line here. RunLineKey
// looks in m_LineKeys before the base box gets a key, and with the entries erased a switched-off
// Home or End does not fall back to the base box's handler.
SMultiLineEditor::SMultiLineEditor(const String& type, const String& name) : SEditBox(type, name)
{
    m_KeyHandlers.erase(Key::Home);
    m_KeyHandlers.erase(Key::End);
    m_LineKeys[Key::ArrowUp].handler = &SMultiLineEditor::LineUp;
    m_LineKeys[Key::ArrowDown].handler = &SMultiLineEditor::LineDown;
    m_LineKeys[Key::Home].handler = &SMultiLineEditor::LineHome;
    m_LineKeys[Key::End].handler = &SMultiLineEditor::LineEnd;
    m_LineKeys[Key::Return].handler = &SMultiLineEditor::LineBreak;
    m_LineKeys[Key::NumpadEnter].handler = &SMultiLineEditor::LineBreak;
}

SMultiLineEditor::~SMultiLineEditor() { m_LineKeys.clear(); }

uint SMultiLineEditor::getMemoryUsage() const { return SEditBox::getMemoryUsage() + 32; }

// Finds the two scrollbars by name and listens to them. It may end early without either one; the
// scrolling code therefore tests each pointer before use.
void SMultiLineEditor::initialiseComponents()
{
    SEditBox::initialiseComponents();
    m_HScrollbar = nullptr;
    m_VScrollbar = nullptr;
    WindowManager* wm = WindowManager::getSingletonPtr();
    if (!wm)
        return;
    Scrollbar* h = nullptr;
    Scrollbar* v = nullptr;
    try {
        const String hName = getName() + HorzScrollbarNameSuffix;
        // Presence is asked first so that a missing window is logged instead of raising an
        // exception, and the cast gives null for a window of another kind.
        h = wm->isWindowPresent(hName) ? dynamic_cast<Scrollbar*>(wm->getWindow(hName)) : nullptr;
        if (!h) {
            SUiLog(kLogToolkit, "SMultiLineEditor::initialiseComponents: m_HScrollbar is null. ");
            return;
        }
        const String vName = getName() + VertScrollbarNameSuffix;
        v = wm->isWindowPresent(vName) ? dynamic_cast<Scrollbar*>(wm->getWindow(vName)) : nullptr;
        if (!v) {
            SUiLog(kLogToolkit, "SMultiLineEditor::initialiseComponents: m_VScrollbar is null. ");
            return;
        }
    } catch (...) {
        return;
    }
    // The members are set only once both bars are found, so they are either both set or both null.
    // Subscribing comes after, because the handlers read these members.
    m_HScrollbar = h;
    m_VScrollbar = v;
    h->subscribeEvent(EventScrollPositionChanged, SubscriberSlot(&SMultiLineEditor::HScrolled, this));
    v->subscribeEvent(EventScrollPositionChanged, SubscriberSlot(&SMultiLineEditor::VScrolled, this));
}

// Switches only the keys the constructor entered; others are ignored. RunLineKey compares with 1,
// so any other flag value turns the key off.
void SMultiLineEditor::SetKeyFuncEnable(int32_t key, uint32_t flag)
{
    auto it = m_LineKeys.find(key);
    if (it != m_LineKeys.end())
        it->second.enabled = static_cast<int32_t>(flag);
}

void SMultiLineEditor::OnSetLayout()
{
    if (m_Layout)
        m_Layout->SetMultiLine(1);
}

// ---- keys ------------------------------------------------------------------------------------------

void SMultiLineEditor::LineUp(const KeyEventArgs& e)
{
    m_Layout->MoveCaratToPrevElem((e.sysKeys & Shift) != 0);
    ScrollToCarat();
}

void SMultiLineEditor::LineDown(const KeyEventArgs& e)
{
    m_Layout->MoveCaratToNextElem((e.sysKeys & Shift) != 0);
    ScrollToCarat();
}

// Finds the start of the line by hit-testing the left edge at the caret's height. If the line
// starts at 8 and the selection at 12, plain Home selects 8 to 8, which is just a caret, and
// Shift+Home passes 12 and 8.
void SMultiLineEditor::LineHome(const KeyEventArgs& e)
{
    const uint32_t index = m_Layout->HitTest(0, m_Layout->GetCaratPos().y);
    uint32_t start = 0, end = 0;
    m_Layout->GetSelection(start, end);
    m_Layout->SetSelection((e.sysKeys & Shift) ? start : index, index);
}

void SMultiLineEditor::LineEnd(const KeyEventArgs& e) { m_Layout->MoveCaratToElemEnd((e.sysKeys & Shift) != 0); }

void SMultiLineEditor::LineBreak(const KeyEventArgs&) { WriteCodePoint(10); }

// True means the key is used up and the base box must not see it. False, for a key that is not in
// the table or is switched off, hands it on.
bool SMultiLineEditor::RunLineKey(KeyEventArgs& e)
{
    auto it = m_LineKeys.find(static_cast<int32_t>(e.scancode));
    if (it == m_LineKeys.end() || it->second.enabled != 1 || !it->second.handler)
        return false;
    // Keys that reach a read-only box change nothing.
    if (IsWritable())
        (this->*(it->second.handler))(e);
    invalidate();
    ++e.handled;
    // Shows the caret at once after a key, whatever its state was before.
    m_CaratShown = true;
    return true;
}

void SMultiLineEditor::onKeyDown(KeyEventArgs& e)
{
    if (!m_Layout)
        return;
    if (!RunLineKey(e))
        SEditBox::onKeyDown(e);
}

void SMultiLineEditor::onDoubleKeyDown(KeyEventArgs& e)
{
    if (!m_Layout)
        return;
    if (!RunLineKey(e))
        SEditBox::onDoubleKeyDown(e);
}

// Filters the character itself, then calls Window::onCharacter and not SEditBox::onCharacter, so
// the base box's own handling does not run a second time.
void SMultiLineEditor::onCharacter(KeyEventArgs& e)
{
    if (!m_Layout || !hasInputFocus() || !IsWritable())
        return;
    const utf32 cp = e.codepoint;
    // Control characters are dropped except the line feed, which this editor accepts as text.
    if (cp < 32 && cp != 10)
        return;
    const bool digit = cp >= '0' && cp <= '9';
    // The letters-and-digits filter takes precedence: when it is on, the number-only flag is not
    // looked at. Both accept ASCII only, and both turn away the line feed.
    if (m_InputCharacterOnly) {
        if (!digit && !(cp >= 'A' && cp <= 'Z') && !(cp >= 'a' && cp <= 'z'))
            return;
    } else if (m_InputNumberOnly && !digit) {
        return;
    }
    WriteCodePoint(cp);
    ++e.handled;
    Window::onCharacter(e);
}

void SMultiLineEditor::onMouseMove(MouseEventArgs& e)
{
    if (!m_Layout)
        return;
    Window::onMouseMove(e);
    if (m_TouchSelecting) {
        const Rect outer = getUnclippedOuterRect();
        // Takes the window's corner and the scroll offset off the screen position to get layout
        // coordinates: a pointer at 250, a window at 100 and an offset of -30 give 180. The last
        // argument extends the selection.
        m_Layout->MoveCaratTo(STruncToInt(e.position.d_x - outer.d_left - static_cast<float>(m_ScrollX)),
                              STruncToInt(e.position.d_y - outer.d_top - static_cast<float>(m_ScrollY)), true);
    }
    ScrollToCarat();
    invalidate();
    ++e.handled;
}

// ---- scrolling ---------------------------------------------------------------------------------------

void SMultiLineEditor::ScrollToCarat()
{
    if (!m_Layout)
        return;
    const Rect area = TextAreaPixels();
    const int32_t left = STruncToInt(area.d_left);
    const int32_t top = STruncToInt(area.d_top);
    const int32_t width = STruncToInt(area.getWidth());
    const int32_t height = STruncToInt(area.getHeight());
    const SLOPoint caret = m_Layout->GetCaratPos();

    // p is the caret's place in the window, summed in 64 bits against overflow. With the area at
    // 10, 200 wide, and the caret at 300, an offset of 10 gives 310, beyond 210, so the offset
    // becomes -90 and the caret sits on the right edge.
    const int64_t p = int64_t(m_ScrollX) + caret.x;
    if (p < left)
        m_ScrollX = left - caret.x;
    else if (p > int64_t(left) + width)
        m_ScrollX = left + width - caret.x;

    // The caret position is the top of its line, so the line's height is needed to keep its lower
    // edge in view too. Without a font it counts as 0.
    int32_t lineHeight = 0;
    if (const Font* font = getFont(true))
        lineHeight = STruncToInt(font->getFontHeight(getFontSize(), getGlyphType(), 1.0f));
    const int64_t q = int64_t(m_ScrollY) + caret.y;
    if (q < top)
        m_ScrollY = top - caret.y;
    else if (q + lineHeight > int64_t(top) + height)
        m_ScrollY = top + height - caret.y - lineHeight;

    const SLORect content = m_Layout->GetContentRect(true);
    if (m_HScrollbar) {
        const int32_t overflow = content.w - width;
        if (overflow >= 1) {
            m_HScrollbar->setVisible(true);
            // The bar holds the scrolled share of the overflow: an offset of -90 with left 10 and
            // an overflow of 200 gives 0.5. Moving the bar can call HScrolled, which turns 0.5
            // back into -90, so the two formulas must stay inverse to each other.
            m_HScrollbar->setScrollPosition(-static_cast<float>(m_ScrollX - left) / static_cast<float>(overflow));
        } else {
            // Content that fits goes back to the left edge, so no old offset is left behind once
            // the bar is hidden.
            m_ScrollX = left;
            m_HScrollbar->setVisible(false);
        }
    }
    if (m_VScrollbar) {
        const int32_t overflow = content.h - height;
        if (overflow >= 1) {
            m_VScrollbar->setVisible(true);
            m_VScrollbar->setScrollPosition(-static_cast<float>(m_ScrollY - top) / static_cast<float>(overflow));
        } else {
            m_ScrollY = top;
            m_VScrollbar->setVisible(false);
        }
    }
    // Comes last because the offsets may still change above.
    ReportCarat();
}

// Turns the bar's position into an offset without calling ScrollToCarat, so a user can scroll away
// from the caret. Content narrower than the area sets the bar back to 0 and the text to the left
// edge.
bool SMultiLineEditor::HScrolled(const EventArgs&)
{
    if (!m_HScrollbar || !m_Layout)
        return false;
    const Rect area = TextAreaPixels();
    const float overflow = static_cast<float>(m_Layout->GetContentRect(true).w) - area.getWidth();
    float shift = 0.0f;
    if (overflow < 0.0f)
        m_HScrollbar->setScrollPosition(0.0f);
    else
        shift = overflow * m_HScrollbar->getScrollPosition();
    m_ScrollX = STruncToInt(area.d_left - shift);
    invalidate();
    return false;
}

// The vertical twin of HScrolled: content 500 high in an area of 300 at top 10, with the bar at
// 0.25, shifts by 50 and gives an offset of -40.
bool SMultiLineEditor::VScrolled(const EventArgs&)
{
    if (!m_VScrollbar || !m_Layout)
        return false;
    const Rect area = TextAreaPixels();
    const float overflow = static_cast<float>(m_Layout->GetContentRect(true).h) - area.getHeight();
    float shift = 0.0f;
    if (overflow < 0.0f)
        m_VScrollbar->setScrollPosition(0.0f);
    else
        shift = overflow * m_VScrollbar->getScrollPosition();
    m_ScrollY = STruncToInt(area.d_top - shift);
    invalidate();
    return false;
}

}  // namespace ZGUI
