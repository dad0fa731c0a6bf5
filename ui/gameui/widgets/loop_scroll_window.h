// ZGUI::SLoopScrollWindow ("ZGUI/LoopScrollWindow"): a horizontal number wheel. It shows 1..N as
// one line of text followed by the first P numbers again, wraps while dragged, snaps to whole
// numbers on release and reports the number in the middle of its page. "Theme/LoopScrollWindow"
// draws the text shifted by the scroll position. Main thread only.
#pragma once

#include "ui/gameui/widgets/game_window.h"
#include "zgui/window.h"
#include "zgui/window_renderer.h"

namespace ZGUI {

class SLoopScrollWindow : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/LoopScrollWindow";

    SLoopScrollWindow(const String& type, const String& name) : Window(type, name) {}

    // Values equal to N or not positive are ignored.
    void SetCount(int32_t n);
    int32_t GetCount() const { return m_Count; }
    // Values equal to P or negative are ignored.
    void SetOnePageCnt(int32_t p);
    int32_t GetOnePageCnt() const { return m_OnePageCnt; }
    // 0 when N <= 0; with a number narrower than one pixel, the middle of the first page.
    int32_t GetCurNum() const;
    // Number 1 in the middle of the page.
    void SetSelFirst();
    void SetTextLeft(float x);
    float GetTextLeft() const { return m_TextLeft; }
    void SetTextWidth(float x) { m_TextWidth = x; }
    // The text width when above 0, else the window's width.
    float GetTextWidth() const;
    // Scales outside 0..1 are ignored.
    void SetSingleWidth(float scale);
    float GetSingleWidthScale() const { return m_SingleWidthScale; }
    // The width of one number in pixels.
    float GetSingleWidth() const;

    void onTouchDown(TouchEventArgs& e) override;
    void onTouchMove(TouchEventArgs& e) override;
    void onTouchUp(TouchEventArgs& e) override;
    uint getMemoryUsage() const override;

    // The wheel's text: " 01  02 ... " for 1..N, then the first P numbers again.
    String BuildText() const;

protected:
    bool testClassName_impl(const String& class_name) const override
    {
        return class_name == "SLoopScrollWindow" || Window::testClassName_impl(class_name);
    }

private:
    void Relayout();
    // Snapping and wrapping divide by the whole pixels of one number: below one pixel the wheel
    // stands still.
    bool HasUnitWidth() const { return GetSingleWidth() >= 1.0f; }

    float m_TextLeft = 0.0f;
    float m_TextWidth = 0.0f;
    int32_t m_Count = 1;
    int32_t m_OnePageCnt = 0;
    float m_SingleWidthScale = 0.0f;
};

class SLoopScrollWindowFactory : public SGameWindowFactory<SLoopScrollWindow> {
public:
    SLoopScrollWindowFactory() : SGameWindowFactory<SLoopScrollWindow>(SLoopScrollWindow::WidgetTypeName) {}
};

// "Theme/LoopScrollWindow": the look's "EnabledFrame", then the text as one justified line in the
// look's "TextRenderArea", moved by the scroll position, in opaque (245, 217, 111).
class SFalLoopScrollWindow : public WindowRenderer {
public:
    static const char* const TypeName;
    explicit SFalLoopScrollWindow(const String& type) : WindowRenderer(type, "Window") {}
    void render() override;
    // The look's "TextRenderArea" in window pixels; the whole window without it.
    Rect getTextRenderArea() const;
};

}  // namespace ZGUI
