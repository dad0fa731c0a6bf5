// The number wheel, its properties and its renderer.
#include "ui/gameui/widgets/loop_scroll_window.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/fast_math.h"
#include "ui/gameui/services/ui_logger.h"
#include "ui/gameui/widgets/value_text.h"
#include "zgui/formatted_rendered_string.h"
#include "zgui/property_helper.h"
#include "zgui/widget_look_feel.h"

namespace ZGUI {

namespace {

// The wheel changes only when the text could be read as a whole number; otherwise the old page
// count stays.
void SetOnePageText(SLoopScrollWindow* w, const String& v)
{
    int n = 0;
    if (SReadInt(v, "SLoopScrollWindow OnePageCnt", n)) w->SetOnePageCnt(n);
}

// SetSingleWidth refuses values outside 0..1 silently, so the range is tested here first to leave
// a log line for a bad layout value.
void SetSingleWidthText(SLoopScrollWindow* w, const String& v)
{
    float scale = 0.0f;
    if (!SReadFiniteFloat(v, "SLoopScrollWindow SingleWidthScale", scale)) return;
    if (scale < 0.0f || scale > 1.0f) {
        SUiLog(kLogUi, "SLoopScrollWindow SingleWidthScale: the value '%s' lies outside 0..1; ignored. ",
                       v.c_str());
        return;
    }
    w->SetSingleWidth(scale);
}

}  // namespace

ZGUI_ELEMENT_PROPERTY(LoopScrollWindowProperties, SOnePageCnt, SLoopScrollWindow, "OnePageCnt",
                      "Set One Page Max Count", "int", "0", true, false,
                      PropertyHelper::intToString(w->GetOnePageCnt()), SetOnePageText(w, v))
ZGUI_ELEMENT_PROPERTY(LoopScrollWindowProperties, SSingleWidth, SLoopScrollWindow, "SingleWidthScale",
                      "One Point Width", "float", "0", true, false,
                      PropertyHelper::floatToString(w->GetSingleWidthScale()), SetSingleWidthText(w, v))

ClassPropertyTable& SLoopScrollWindow::Initializer()
{
    // The properties are function statics because the table keeps their addresses, which must
    // outlive every use of it.
    static LoopScrollWindowProperties::SOnePageCnt onePage;
    static LoopScrollWindowProperties::SSingleWidth singleWidth;
    static ClassPropertyTable table{&onePage, &singleWidth};
    return table;
}

float SLoopScrollWindow::GetSingleWidth() const { return m_SingleWidthScale * getAbsoluteWidth(); }

float SLoopScrollWindow::GetTextWidth() const { return m_TextWidth > 0.0f ? m_TextWidth : getAbsoluteWidth(); }

void SLoopScrollWindow::SetCount(int32_t n)
{
    if (n == m_Count || n <= 0) return;
    m_Count = n;
    Relayout();
}

// Zero is allowed and means that no numbers are repeated after N.
void SLoopScrollWindow::SetOnePageCnt(int32_t p)
{
    if (p == m_OnePageCnt || p < 0) return;
    m_OnePageCnt = p;
    Relayout();
}

void SLoopScrollWindow::SetSingleWidth(float scale)
{
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    if (!(scale >= 0.0f && scale <= 1.0f)) return;
    m_SingleWidthScale = scale;
    Relayout();
}

void SLoopScrollWindow::SetTextLeft(float x)
{
    if (x == m_TextLeft) return;
    m_TextLeft = x;
    invalidate();
}

// For N = 3 and P = 2 the text is " 01  02  03  01  02 ". The repeated numbers let the page slide
// past N and still show 1, 2 and so on, which the wrap in onTouchMove relies on.
String SLoopScrollWindow::BuildText() const
{
    std::string text;
    auto put = [&text](int32_t number, int32_t position) {
        char buf[32];
        // In the first run position k holds number k + 1, so positions 0 to 8 give the numbers 1
        // to 9 their leading zero, and 10 onward prints as it is.
        std::snprintf(buf, sizeof buf, position <= 8 ? " 0%d " : " %d ", number);
        text += buf;
    };
    for (int32_t k = 0; k < m_Count; ++k) put(k + 1, k);
    if (m_Count > 0)
        for (int32_t k = 0; k < m_OnePageCnt; ++k) put(k % m_Count + 1, k);
    return String(text.c_str());
}

// Rebuilds width and text, then scrolls so that the last number, N, is in the middle of the page.
// The scroll position is a multiple of the number width and zero or negative, since the text moves
// left.
void SLoopScrollWindow::Relayout()
{
    if (m_Count <= 0) return;
    const float u = GetSingleWidth();
    m_TextWidth = u * (static_cast<float>(m_Count) + static_cast<float>(m_OnePageCnt));
    setText(BuildText());
    // e is the one-based middle place of a page: 3 for P = 5.
    const int32_t e = m_OnePageCnt / 2 + 1;
    int32_t f = 0;
    if (m_Count >= e) {
        // With N = 10 and P = 5 this gives 3 - 10 = -7. The page then starts at number 8 and shows
        // 8, 9, 10, 1, 2, with 10 in the middle.
        f = e - m_Count;
    } else {
        int32_t k = 0;
        int32_t g = 0;
        // With fewer numbers than places up to the middle, looks for the smallest shift that
        // brings a multiple of N there. For N = 2 and P = 5, e is 3: k = 0 leaves 1, k = 1 leaves
        // 0, so f becomes -1 and number 2 is in the middle.
        do {
            // Stops once the place would lie behind the N + P numbers of the text, leaving the
            // scroll position alone. The sums use 64 bits so that large counts cannot overflow.
            if (int64_t(m_Count) + m_OnePageCnt < int64_t(e) + k) return;
            g = (e + k) % m_Count;
            ++k;
        } while (g != 0);
        f = 1 - k;
    }
    SetTextLeft(static_cast<float>(f) * getAbsoluteWidth() * m_SingleWidthScale);
}

// Counts the whole numbers scrolled off to the left, adds half a page and wraps by N. With N = 10,
// P = 5, a number width of 40 and the text at -320, that is 8 + 2 = 10, which wraps to 0 and gives
// number 1.
int32_t SLoopScrollWindow::GetCurNum() const
{
    if (m_Count <= 0) return 0;
    const float u = GetSingleWidth();
    // Below one pixel the division is skipped, which also keeps a zero width out of it.
    const int32_t c = u >= 1.0f ? STruncToInt(m_TextLeft / u) : 0;
    const int64_t index = std::llabs(static_cast<long long>(c)) + m_OnePageCnt / 2;
    return static_cast<int32_t>(index % m_Count) + 1;
}

void SLoopScrollWindow::SetSelFirst()
{
    SetTextLeft(GetSingleWidth() * static_cast<float>(m_OnePageCnt / 2 - m_Count));
}

// Captures the input so that a drag goes on when the finger leaves the window; onTouchUp releases
// it.
void SLoopScrollWindow::onTouchDown(TouchEventArgs& e)
{
    Window::onTouchDown(e);
    captureInput();
}

void SLoopScrollWindow::onTouchMove(TouchEventArgs& e)
{
    Window::onTouchMove(e);
    const float w = getAbsoluteWidth();
    const float t = GetTextWidth();
    if (t >= w && HasUnitWidth()) {
        // Moves by the finger's step, then jumps to the other end when the text would leave the
        // range w - t to 0. With 10 numbers of 40 pixels, 5 repeated and a window of 200, t is 600
        // and the range is -400 to 0. Both ends show 1 to 5, so the jump is not seen. That needs a
        // page of P numbers to fill the window's width.
        float x = m_TextLeft + (e.position.d_x - e.previousposition.d_x);
        if (x > 0.0f)
            x = w - t;
        else if (x < w - t)
            x = 0.0f;
        m_TextLeft = x;
    }
    invalidate();
}

void SLoopScrollWindow::onTouchUp(TouchEventArgs& e)
{
    Window::onTouchUp(e);
    if (HasUnitWidth()) {
        const float u = GetSingleWidth();
        const int32_t unit = STruncToInt(u);
        const int32_t m = std::abs(STruncToInt(m_TextLeft) % unit);
        // Snaps to the nearer number. At a width of 40, a position of -95 has m = 15, under half,
        // and goes back to -80; -110 has m = 30 and goes on to -120.
        SetTextLeft(u / 2 > static_cast<float>(m) ? m_TextLeft + static_cast<float>(m)
                                                   : m_TextLeft - (u - static_cast<float>(m)));
    }
    releaseInput();
}

uint SLoopScrollWindow::getMemoryUsage() const
{
    return Window::getMemoryUsage() + uint(sizeof(m_TextLeft) + sizeof(m_TextWidth) + sizeof(m_Count) +
                                           sizeof(m_OnePageCnt) + sizeof(m_SingleWidthScale));
}

const char* const SFalLoopScrollWindow::TypeName = "Theme/LoopScrollWindow";

Rect SFalLoopScrollWindow::getTextRenderArea() const
{
    const Rect whole(Point(0, 0), d_window->getPixelSize());
    const WidgetLookFeel* wlf = getLookNFeel();
    if (!wlf) {
        SUiLog(kLogUi, "SFalLoopScrollWindow::getTextRenderArea: wlf is null. ");
        return whole;
    }
    if (!wlf->isNamedAreaDefined("TextRenderArea")) return whole;
    return wlf->getNamedArea("TextRenderArea").getArea().getPixelRect(*d_window);
}

void SFalLoopScrollWindow::render()
{
    const WidgetLookFeel* wlf = getLookNFeel();
    if (!wlf) {
        SUiLog(kLogUi, "SFalLoopScrollWindow::render: wlf is null. ");
        return;
    }
    const float scale = d_window->getEffectiveScale();
    if (wlf->isStateImageryPresent("EnabledFrame")) wlf->getStateImagery("EnabledFrame").render(*d_window, scale);
    const auto* wheel = dynamic_cast<const SLoopScrollWindow*>(d_window);
    GeometryBuffer* buffer = d_window->getGeometryBuffer();
    if (!wheel || !buffer) return;
    // Justifying over the full text width spreads the N + P numbers across it, so that each takes
    // about one number width, the unit the scrolling and snapping count in.
    JustifiedRenderedString line(d_window->getRenderedString());
    line.format(Size(wheel->GetTextWidth(), d_window->getPixelSize().d_height));
    const Rect area = getTextRenderArea();
    // The scroll position is zero or negative in normal use and pulls the line left. Vertically
    // the line is centred: a height of 20 in an area of 60 starts 20 below its top.
    const Point position(area.d_left + wheel->GetTextLeft(),
                         area.d_top + (area.getHeight() - line.getVerticalExtent()) * 0.5f);
    const ColourRect colours(colour(245 / 255.0f, 217 / 255.0f, 111 / 255.0f, 1.0f));
    // The line is many pages long: only what lies in the text area shows.
    line.draw(*buffer, position, &colours, &area, scale, false, false);
}

}  // namespace ZGUI
