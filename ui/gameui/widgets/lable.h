// ZGUI::SLable ("ZGUI/Lable"): the game's label. It shows its plain text through its look or,
// while it uses a layout, rich text, optionally sized to the text, revealed one character at a
// time when rolling, with the element under a point picked. Its renderer is "Theme/Lable".
#pragma once

#include <memory>
#include <string>

#include "ui/gameui/richtext/ilayout.h"
#include "ui/gameui/widgets/game_window.h"
#include "zgui/window.h"
#include "zgui/window_renderer.h"

namespace ZGUI {

class SLable : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/Lable";
    // Fired when the roll has revealed every character.
    static constexpr int EventRollFinished = 180;

    SLable(const String& type, const String& name);
    ~SLable() override;

    // With a layout: line breaks written as backslash-n, new markup, a layout pass; then the
    // auto resize and the text-changed handling (a redraw, EventTextChanged). The plain window
    // text stays as it was.
    void setAnsiText(const char* text) override;
    // The same for markup added after the label's text: only the new markup is read.
    void appendAnsiText(const char* text);
    // The markup a layout or script gave through "LayoutText": kept so that a layout written back
    // names it again (the label's own text stays empty; the markup lives in its layout).
    void SetLayoutMarkup(const String& markup);
    const String& GetLayoutMarkup() const { return m_LayoutMarkup; }
    // Drops the text's first line (see ILayout::RemoveFirstLine); 1 when one went.
    int DropFirstLine();
    void updateSelf(float elapsed) override;
    uint getMemoryUsage() const override;

    bool IsUsingLayout() const { return m_Layout != nullptr; }
    // true: a new layout over the shared render (any previous one destroyed), then the resize.
    void UseLayout(bool use);
    ILayout* GetLayout() const { return m_Layout.get(); }
    void SetNormalTextColor(const colour& c);
    const colour& GetNormalTextColor() const { return m_NormalTextColor; }
    void SetAutoResize(bool on) { m_AutoResize = on; }
    bool GetAutoResize() const { return m_AutoResize; }
    void SetResizeMode(const String& mode) { m_ResizeMode = mode; }
    const String& GetResizeMode() const { return m_ResizeMode; }
    void SetRollInterval(float s) { m_RollInterval = s; }
    float GetRollInterval() const { return m_RollInterval; }
    bool IsRolling() const { return m_Rolling; }

    // The element under a screen point; kind SLOGOT_NOTHING when nothing was hit.
    SLOElemInfo& PickupElem(float x, float y);
    void RollText();
    void StopRollText();
    // Draws the layout into the window's geometry buffer at the window's scale and alpha.
    void drawLayout();

protected:
    // "LayoutText" reads its markup into the layout "LableUseLayout" makes.
    const char* getLeadingXMLProperty() const override { return "LableUseLayout"; }
    void updateGeometryClipping() override;
    bool testClassName_impl(const String& class_name) const override
    {
        return class_name == "Lable" || Window::testClassName_impl(class_name);
    }

private:
    void ReadMarkup(const char* text, bool append);
    void LayoutChanged();
    void AutoResize();

    std::unique_ptr<ILayout> m_Layout;
    String m_LayoutMarkup;
    // The declared property defaults: layouts written back omit values equal to them.
    colour m_NormalTextColor{1.0f, 1.0f, 1.0f, 1.0f};
    String m_ResizeMode = "Complete";
    bool m_AutoResize = false;
    bool m_Rolling = false;
    SLOElemInfo m_Picked;
    float m_RollInterval = 0.1f;
    float m_RollTime = 0.0f;
};

class SLableFactory : public SGameWindowFactory<SLable> {
public:
    SLableFactory() : SGameWindowFactory<SLable>(SLable::WidgetTypeName) {}
};

// "Theme/Lable": the look's "main" state, then the label's layout when it uses one.
class SFalLable : public WindowRenderer {
public:
    static const char* const TypeName;
    explicit SFalLable(const String& type) : WindowRenderer(type, "Window") {}
    void render() override;
};

}  // namespace ZGUI
