// ZGUI::STooltip ("ZGUI/GameTooltip"): the game's tooltip. Its main text is rich text in its own
// layout; below it, child pages (ZGUI::STooltipPage, "ZGUI/GameTooltipPage") made by its look show
// the main sub-text, the extension text and the extension sub-text, each only while it has text.
// It takes as target the window a finger goes down on when that window's tooltip is this one, and
// lets it go when the finger lifts. "Theme/GameTooltip" and "Theme/GameTooltipPage" draw the look
// and the layouts. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/gameui/richtext/ilayout.h"
#include "ui/gameui/widgets/game_window.h"
#include "zgui/event.h"
#include "zgui/window_renderer.h"
#include "zgui/elements/tooltip.h"

namespace ZGUI {

// A window whose text is rich-text markup (or plain text, one Seg per line) in its own layout.
class STooltipPage : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/GameTooltipPage";

    STooltipPage(const String& type, const String& name);
    ~STooltipPage() override;

    void setText(const String& text) override;
    // UTF-8; null is ignored.
    void setText(const char* utf8_text) override;
    ILayout* GetLayout() const { return m_Layout.get(); }
    // The laid-out text's pixel size; (0, 0) without content.
    Size GetContentSize() const;
    void drawLayout(float x, float y);

protected:
    bool testClassName_impl(const String& class_name) const override
    {
        return class_name == "STooltipPage" || Window::testClassName_impl(class_name);
    }

private:
    std::unique_ptr<ILayout> m_Layout;
};

class STooltip : public Tooltip {
    ZGUI_ELEMENT_PROPERTY_SET(Tooltip)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/GameTooltip";
    // Name suffixes of the child windows the look may give the tooltip.
    static const char* const MainSubTextSuffix;  // "__auto_mainsubtext__"
    static const char* const ExtTextSuffix;      // "__auto_exttext__"
    static const char* const ExtSubTextSuffix;   // "__auto_extsubtext__"
    static const char* const FloatSuffix;        // "__auto_float__"
    // Inner margin around the content, and the widest the main text is laid out.
    static constexpr float Margin = 4.0f;
    static constexpr int MaxTextWidth = 320;

    STooltip(const String& type, const String& name);
    ~STooltip() override;

    // UTF-8; null is ignored.
    void setText(const char* utf8_text) override;
    // The text (in the UI code page) becomes the layout's document; the float part follows the
    // float flag; then the window text, which sizes the tooltip.
    void setText(const String& text) override;
    // Text in the UI code page; null is ignored. Nothing without that child window.
    void SetMainSubText(const char* text);
    void SetExtText(const char* text);
    void SetExtSubText(const char* text);
    void SetFloat(uint32_t flag) { m_Float = flag; }
    uint32_t IsFloat() const { return m_Float; }

    ILayout* GetLayout() const { return m_Layout.get(); }
    // Places the visible pages below the main text; the size the tooltip needs for all of it.
    Size getTextSize_impl() const override;
    void onTextChanged(WindowEventArgs& e) override;
    void onSetTargetWindow() override;
    bool validateWindowRenderer(const String& name) const override { return name == "Tooltip"; }
    void drawLayout();

protected:
    bool testClassName_impl(const String& class_name) const override
    {
        return class_name == "STooltip" || Tooltip::testClassName_impl(class_name);
    }

private:
    Window* FindChild(const char* suffix) const;
    void SetChildText(const char* op, const char* suffix, const char* text);
    void LayoutChildren() const;
    bool OnAnyTouchDown(const EventArgs& e);
    bool OnAnyTouchUp(const EventArgs& e);

    std::unique_ptr<ILayout> m_Layout;
    uint32_t m_Float = 0;
    Event::Connection m_TouchDown;
    Event::Connection m_TouchUp;
};

class STooltipFactory : public SGameWindowFactory<STooltip> {
public:
    STooltipFactory() : SGameWindowFactory<STooltip>(STooltip::WidgetTypeName) {}
};

class STooltipPageFactory : public SGameWindowFactory<STooltipPage> {
public:
    STooltipPageFactory() : SGameWindowFactory<STooltipPage>(STooltipPage::WidgetTypeName) {}
};

// "Theme/GameTooltip": the look's "Enabled" state, then the main text inside the margin.
class SFalTooltip : public TooltipWindowRenderer {
public:
    static const char* const TypeName;
    explicit SFalTooltip(const String& type) : TooltipWindowRenderer(type) {}
    void render() override;
    Size getTextSize() const override;
};

// "Theme/GameTooltipPage": the look's "Enabled" state when it has one, then the page's text.
class SFalTooltipPage : public WindowRenderer {
public:
    static const char* const TypeName;
    explicit SFalTooltipPage(const String& type) : WindowRenderer(type, "Window") {}
    void render() override;
};

// Reads `text` (UI code page) into `layout`: markup as it stands, plain text as one Seg per line.
// False, with one log line naming `who`, when markup gave no content.
bool SSetTooltipLayoutText(ILayout& layout, const char* text, const char* who);

}  // namespace ZGUI
