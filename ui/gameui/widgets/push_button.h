// ZGUI::SPushButton ("ZGUI/SPushButton"), a push button scripts can make flash, and
// ZGUI::SHelpButton ("ZGUI/SHelpButton"), a push button that runs a line of script with a
// description line and column at every release. Both draw with the push button's look. Main
// thread only.
#pragma once

#include "ui/gameui/widgets/game_window.h"
#include "zgui/elements/button_base.h"

namespace ZGUI {

class SPushButton : public PushButton {
    ZGUI_ELEMENT_PROPERTY_SET(PushButton)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/SPushButton";

    SPushButton(const String& type, const String& name) : PushButton(type, name) {}

    // While flashing, the selected state flips each time more than the rate has gathered; it
    // fires no selection event.
    void updateSelf(float elapsed) override;
    uint getMemoryUsage() const override;

    void SetFlashRate(float rate) { m_FlashRate = rate; }
    float GetFlashRate() const { return m_FlashRate; }
    // The timer goes on from where it stood.
    void StartFlash() { m_Flashing = 1; }
    // Timer and selected state stay as they are.
    void StopFlash() { m_Flashing = 0; }
    bool IsFlashing() const { return m_Flashing != 0; }

protected:
    bool testClassName_impl(const String& class_name) const override
    {
        return class_name == "SPushButton" || PushButton::testClassName_impl(class_name);
    }

private:
    float m_FlashRate = 0.0f;
    float m_FlashTimer = 0.0f;
    int32_t m_Flashing = 0;
};

class SHelpButton : public PushButton {
    ZGUI_ELEMENT_PROPERTY_SET(PushButton)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/SHelpButton";
    // The longest script line run; longer results are cut.
    static constexpr size_t kMaxScript = 255;

    SHelpButton(const String& type, const String& name) : PushButton(type, name) {}

    void onMouseButtonUp(MouseEventArgs& e) override;
    void onTouchUp(TouchEventArgs& e) override;
    uint getMemoryUsage() const override;

    void SetDescriptionLine(int line) { m_DescriptionLine = line; }
    int GetDescriptionLine() const { return m_DescriptionLine; }
    void SetDescriptionColumn(int column) { m_DescriptionColumn = column; }
    int GetDescriptionColumn() const { return m_DescriptionColumn; }
    void SetScriptFunction(const String& text) { m_ScriptFunction = text; }
    const String& GetScriptFunction() const { return m_ScriptFunction; }

    // The script line a release runs: the script function with its first two plain "%d" filled
    // with the line and the column; every other '%' sequence stays as written ("%%" is one '%'),
    // so layout text never makes the formatter read values it was not given.
    String FormatScript() const;

protected:
    bool testClassName_impl(const String& class_name) const override
    {
        return class_name == "SHelpButton" || PushButton::testClassName_impl(class_name);
    }

private:
    void RunScript() const;

    int32_t m_DescriptionLine = 0;
    int32_t m_DescriptionColumn = 0;
    String m_ScriptFunction;
};

class SPushButtonFactory : public SGameWindowFactory<SPushButton> {
public:
    SPushButtonFactory() : SGameWindowFactory<SPushButton>(SPushButton::WidgetTypeName) {}
};

class SHelpButtonFactory : public SGameWindowFactory<SHelpButton> {
public:
    SHelpButtonFactory() : SGameWindowFactory<SHelpButton>(SHelpButton::WidgetTypeName) {}
};

}  // namespace ZGUI
