// ZGUI::SMultiLineEditor ("ZGUI/SMultiLineEditor"): the rich-text edit box as a multi-line text
// area. Its layout wraps lines, Return breaks the line, the arrows move between lines, Home and End
// go to the line's start and the element's end, and two child scrollbars follow the caret. Scripts
// can switch each line key off. Main thread only.
#pragma once

#include <cstdint>
#include <map>

#include "ui/gameui/widgets/edit_box.h"

namespace ZGUI {

class Scrollbar;

class SMultiLineEditor : public SEditBox {
public:
    static constexpr const char* WidgetTypeName = "ZGUI/SMultiLineEditor";
    static const char* const HorzScrollbarNameSuffix;  // "__auto_hscrollbar__"
    static const char* const VertScrollbarNameSuffix;  // "__auto_vscrollbar__"

    struct SKeyFunc {
        // The handler runs only while this is exactly 1.
        int32_t enabled = 1;
        void (SMultiLineEditor::*handler)(const KeyEventArgs& e) = nullptr;
    };

    SMultiLineEditor(const String& type, const String& name);
    ~SMultiLineEditor() override;

    uint getMemoryUsage() const override;
    void initialiseComponents() override;

    // A key outside the line-key table is ignored.
    void SetKeyFuncEnable(int32_t key, uint32_t flag);

    Scrollbar* GetHorzScrollbar() const { return m_HScrollbar; }
    Scrollbar* GetVertScrollbar() const { return m_VScrollbar; }

    void onMouseMove(MouseEventArgs& e) override;
    void onKeyDown(KeyEventArgs& e) override;
    void onDoubleKeyDown(KeyEventArgs& e) override;
    void onCharacter(KeyEventArgs& e) override;

    void OnSetLayout() override;
    void ScrollToCarat() override;

protected:
    bool testClassName_impl(const String& class_name) const override
    {
        return class_name == "SMultiLineEditor" || SEditBox::testClassName_impl(class_name);
    }

private:
    // True when a line key ran.
    bool RunLineKey(KeyEventArgs& e);
    void LineUp(const KeyEventArgs& e);
    void LineDown(const KeyEventArgs& e);
    void LineHome(const KeyEventArgs& e);
    void LineEnd(const KeyEventArgs& e);
    void LineBreak(const KeyEventArgs& e);
    bool HScrolled(const EventArgs& e);
    bool VScrolled(const EventArgs& e);

    std::map<int32_t, SKeyFunc> m_LineKeys;
    Scrollbar* m_HScrollbar = nullptr;
    Scrollbar* m_VScrollbar = nullptr;
};

class SMultiLineEditorFactory : public SGameWindowFactory<SMultiLineEditor> {
public:
    SMultiLineEditorFactory() : SGameWindowFactory<SMultiLineEditor>(SMultiLineEditor::WidgetTypeName) {}
};

}  // namespace ZGUI
