// The floating text window that shows a target window's tooltip text next to the pointer, with
// its hover, fade-in, display and fade-out timing. UI thread only.
#pragma once

#include "zgui/window.h"
#include "zgui/window_renderer.h"
#include "zgui/elements/element_properties.h"

namespace ZGUI {

class TooltipWindowRenderer : public WindowRenderer {
public:
    explicit TooltipWindowRenderer(const String& name) : WindowRenderer(name, "Tooltip") {}
    // The pixel size the tooltip takes for its text.
    virtual Size getTextSize() const = 0;
};

class Tooltip : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/Tooltip";

    enum TipState { Inactive = 0, Active = 1, FadeIn = 2, FadeOut = 3 };

    // Starts inactive: hidden, transparent and detached.
    Tooltip(const String& type, const String& name);
    ~Tooltip() override;

    // Every live tooltip that targets `gone` lets it go (the window is being destroyed).
    static void forgetTarget(const Window* gone);

    Window* getTargetWindow() const { return d_target; }
    // Attaches the tooltip to the GUI sheet for a new target and takes the target's text.
    void setTargetWindow(Window* wnd);
    float getHoverTime() const { return d_hoverTime; }
    float getDisplayTime() const { return d_displayTime; }
    float getFadeTime() const { return d_fadeTime; }
    void setHoverTime(float seconds);
    // 0 or less: no limit.
    void setDisplayTime(float seconds);
    void setFadeTime(float seconds);
    int getState() const { return d_state; }

    Size getTextSize() const;
    void sizeSelf();
    // Next to the cursor, inside the display.
    void positionSelf();

    void switchToInactiveState();
    void switchToFadeInState();
    void switchToActiveState();
    void switchToFadeOutState();

    virtual Size getTextSize_impl() const;
    virtual void onSetTargetWindow() {}
    virtual void onHoverTimeChanged(WindowEventArgs& e);
    virtual void onDisplayTimeChanged(WindowEventArgs& e);
    virtual void onFadeTimeChanged(WindowEventArgs& e);
    virtual void onTooltipActive(WindowEventArgs& e);
    virtual void onTooltipInactive(WindowEventArgs& e);

    // Runs even while the tooltip is hidden: inactive is hidden, and only the update can show it.
    bool updatesWhileHidden() const override { return true; }
    void updateSelf(float elapsed) override;
    void onMouseEnters(MouseEventArgs& e) override;
    void onTextChanged(WindowEventArgs& e) override;
    bool validateWindowRenderer(const String& name) const override { return name == "Tooltip"; }

protected:
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "Tooltip" || Window::testClassName_impl(class_name);
    }
    bool targetShowsText() const;

    int d_state;
    float d_elapsed;
    Window* d_target;
    float d_hoverTime;
    float d_displayTime;
    float d_fadeTime;
};

// For windows whose tooltip tells about the item under the pointer (list rows, tree items): the
// text changes only when the item does, and the tooltip follows the pointer over `owner`.
template <typename Item>
void showItemTooltip(Window& owner, const Item* item, const Item*& remembered) {
    if (item != remembered) {
        owner.setTooltipText(item ? item->getTooltipText() : String());
        remembered = item;
    }
    if (Tooltip* tip = dynamic_cast<Tooltip*>(owner.getTooltip())) {
        if (tip->getTargetWindow() == &owner)
            tip->positionSelf();
        else
            tip->setTargetWindow(&owner);
    }
}

}  // namespace ZGUI
