// ZGUI::SSwitchButton ("ZGUI/SSwitchButton"), an on/off switch whose thumb (the cursor image)
// slides inside the window, and ZGUI::STabButton ("ZGUI/STabButton"), a tab that excludes the
// other tabs of its group among its siblings. Both keep their state in the button base's selected
// state and fire its event 112; both come from the toolkit's template factory. "Theme/SwitchButton"
// draws the switch. Main thread only.
#pragma once

#include "zgui/property_helper.h"
#include "zgui/elements/button_base.h"
#include "zgui/theme/theme_button.h"

namespace ZGUI {

class Image;

class SSwitchButton : public ButtonBase {
    ZGUI_ELEMENT_PROPERTY_SET(ButtonBase)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/SSwitchButton";

    SSwitchButton(const String& type, const String& name);

    // Puts the thumb at its end and sets the state; nothing when the state is already s or no
    // cursor image is set.
    void SetSelected(bool s);
    void setSelected(bool s) { SetSelected(s); }

    const ImageHashId& getCursorImage() const { return m_CursorImage; }
    const Vector2& getCursorPos() const { return m_CursorPos; }
    // Store and redraw only on a change.
    void SetCursorImage(const ImageHashId& image);
    void SetCursorPos(const Vector2& pos);
    // The thumb's travel: window width minus the cursor image's width; 0 without an image.
    float GetTravel() const;

    void onTouchDown(TouchEventArgs& e) override;
    void onTouchMove(TouchEventArgs& e) override;
    void onTouchUp(TouchEventArgs& e) override;
    void onSelectStateChanged(WindowEventArgs& e) override;
    uint getMemoryUsage() const override;

protected:
    bool testClassName_impl(const String& class_name) const override
    {
        return class_name == "SSwitchButton" || ButtonBase::testClassName_impl(class_name);
    }

private:
    const Image* CursorImage() const { return PropertyHelper::imageHashIdToImage(m_CursorImage); }
    // The state follows the thumb: on past half the travel.
    void MoveThumb(float dx);

    Vector2 m_CursorPos{0.0f, 0.0f};
    ImageHashId m_CursorImage{0, 0};
    bool m_Dragging = false;
};

class STabButton : public ButtonBase {
    ZGUI_ELEMENT_PROPERTY_SET(ButtonBase)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/STabButton";

    STabButton(const String& type, const String& name);

    uint32_t GetGroupID() const { return m_GroupId; }
    void SetGroupID(uint32_t id) { m_GroupId = id; }
    void SetCanSelect(uint32_t value) { m_CanSelect = value; }
    uint32_t CanSelect() const { return m_CanSelect; }

    void onMouseButtonUp(MouseEventArgs& e) override;
    void onTouchUp(TouchEventArgs& e) override;
    // Selected: the other selected tabs of the group are deselected, the group and then this tab
    // come to the front, then event 112.
    void onSelectStateChanged(WindowEventArgs& e) override;
    uint getMemoryUsage() const override;

protected:
    bool testClassName_impl(const String& class_name) const override
    {
        return class_name == "STabButton" || ButtonBase::testClassName_impl(class_name);
    }

private:
    uint32_t m_GroupId = 0;
    uint32_t m_CanSelect = 1;
};

// "Theme/SwitchButton": the button look's state for the switch, then the cursor image at its
// own size at the cursor position, in opaque white.
class SFalSwitchButton : public ThemeButton {
public:
    static const char* const TypeName;
    explicit SFalSwitchButton(const String& type) : ThemeButton(type) {}
    void render() override;
};

}  // namespace ZGUI
