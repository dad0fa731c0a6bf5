// The game's faces of the standard widgets whose "Theme/" renderers draw nothing: menu items and
// their popup, tab button captions, the slider's track and thumb placement, the scrollable pane's
// viewable area and the multi-line edit box's text. Each keeps the standard
// renderer's type name and properties, so schemes need no change. Main thread only.
#pragma once

#include "zgui/theme/theme_button.h"
#include "zgui/theme/theme_menu.h"
#include "zgui/theme/theme_multi_line_editbox.h"
#include "zgui/theme/theme_scrolling.h"

#include <vector>

namespace ZGUI {

class WRFactoryRegisterer;

// Menu item: the look's state imagery ("Hover" while hovered, else "Normal"), then its text.
class SFalStdMenuItem : public ThemeMenuItem {
public:
    static const char* const TypeName;  // "Theme/MenuItem"
    explicit SFalStdMenuItem(const String& type) : ThemeMenuItem(type) {}
    void render() override;
    Size getItemPixelSize() const override;
};

// Popup menu: its items are laid out over the whole window.
class SFalStdPopupMenu : public ThemePopupMenu {
public:
    static const char* const TypeName;  // "Theme/PopupMenu"
    explicit SFalStdPopupMenu(const String& type) : ThemePopupMenu(type) {}
    void render() override;
    Rect getItemRenderArea() const override;
};

// Tab button: "Selected" or "Normal" imagery when the look has it, then the caption, centred.
class SFalStdTabButton : public ThemeTabButton {
public:
    static const char* const TypeName;  // "Theme/TabButton"
    explicit SFalStdTabButton(const String& type) : ThemeTabButton(type) {}
    void render() override;
};

// Slider: the track imagery, and the thumb placed along the whole window for the value (and the
// value read back from where a drag left the thumb).
class SFalStdSlider : public ThemeSlider {
public:
    static const char* const TypeName;  // "Theme/Slider"
    explicit SFalStdSlider(const String& type) : ThemeSlider(type) {}
    void render() override;
    void updateThumb() override;
    float getValueFromThumb() const override;

private:
    float travel() const;
};

// Scrollable pane: the window less its visible scrollbars shows the content.
class SFalStdScrollablePane : public ThemeScrollablePane {
public:
    static const char* const TypeName;  // "Theme/ScrollablePane"
    explicit SFalStdScrollablePane(const String& type) : ThemeScrollablePane(type) {}
    void render() override;
    Rect getViewableArea() const override;
};

// Multi-line edit box: its look's "TextArea", or the window less its visible scrollbars.
class SFalStdMultiLineEditbox : public ThemeMultiLineEditbox {
public:
    static const char* const TypeName;  // "Theme/MultiLineEditbox"
    explicit SFalStdMultiLineEditbox(const String& type) : ThemeMultiLineEditbox(type) {}
    Rect getTextRenderArea() const override;
    void render() override;
};

// Puts the game's faces in place of the standard registerers of the same type names.
void SFalReplaceStandardFaces(std::vector<WRFactoryRegisterer*>& registry);

}  // namespace ZGUI
