// ZGUI::SComboBox ("ZGUI/SComboBox"): the toolkit's combo box with the game's rich-text edit box,
// rows (ZGUI::SComboBoxItem) that highlight under the finger, and three item colour sets (hovered,
// selected, normal). A read-only box opens its list when its edit box is pressed. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "ui/gameui/widgets/game_window.h"
#include "zgui/colour.h"
#include "zgui/elements/combobox.h"
#include "zgui/elements/listbox_item.h"

namespace ZGUI {

class SComboBoxItem : public ListboxTextItem {
public:
    // `text` is in the UI code page.
    SComboBoxItem(const char* text, uint item_id = 0, void* item_data = nullptr, bool disabled = false,
                  bool auto_delete = true);
    static SComboBoxItem* CreateComboBoxItem(const char* text, uint item_id, void* item_data, bool disabled = false,
                                             bool auto_delete = true);

    // Names the image as "set:<imageset> image:<image>"; none when it names none.
    void SetSelectionBrush(const char* image);
    void SetHovering(uint32_t flag) { m_Hovering = flag; }
    uint32_t GetHovering() const { return m_Hovering; }
    int GetIDAsInt() const { return static_cast<int>(getID()); }

    // The combo box's colours: hovered, else selected, else normal; white without an owning box.
    void draw(GeometryBuffer& buffer, const Rect& targetRect, float alpha, const Rect* clipper, float scale,
              int glyphType) const override;

private:
    uint32_t m_Hovering = 0;
};

class SComboBox : public Combobox {
    ZGUI_ELEMENT_PROPERTY_SET(Combobox)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/SComboBox";

    SComboBox(const String& type, const String& name);
    ~SComboBox() override {}

    uint getMemoryUsage() const override;
    void initialiseComponents() override;
    void onTextChanged(WindowEventArgs& e) override;

    void SetNormalColor(const char* colours);
    // Passes the colour to the edit box; nothing without one.
    void SetTextColor(const char* colours);
    void ClearAllItems();
    void ClearText();
    void SetItemSelectStateByID(uint32_t id, bool state);

    const ColourRect& GetHoveredColours() const { return m_HoveredColours; }
    const ColourRect& GetNormalColours() const { return m_NormalColours; }
    const ColourRect& GetSelectedColours() const { return m_SelectedColours; }
    void SetHoveredColours(const ColourRect& c) { m_HoveredColours = c; }
    void SetNormalColours(const ColourRect& c);
    void SetSelectedColours(const ColourRect& c) { m_SelectedColours = c; }
    ListboxItem* GetHoveredItem() const { return m_Hovered; }

protected:
    bool testClassName_impl(const String& class_name) const override
    {
        return class_name == "SComboBox" || Combobox::testClassName_impl(class_name);
    }

private:
    // The edit box's text: the game text of the game's edit box, else its text, in the UI code page.
    std::string EditText(Editbox* editbox) const;
    bool DropListMouseMoveHandler(const EventArgs& e);
    bool DropListContentsHandler(const EventArgs& e);
    bool DropListSelectionAcceptedHandler(const EventArgs& e);
    bool EditBoxMouseDownHandler(const EventArgs& e);
    bool EditBoxTextChangedHandler(const EventArgs& e);

    ColourRect m_HoveredColours{colour(1.0f, 1.0f, 1.0f, 1.0f)};
    ColourRect m_NormalColours{colour(1.0f, 1.0f, 1.0f, 1.0f)};
    ColourRect m_SelectedColours{colour(1.0f, 1.0f, 1.0f, 1.0f)};
    ListboxItem* m_Hovered = nullptr;
};

class SComboBoxFactory : public SGameWindowFactory<SComboBox> {
public:
    SComboBoxFactory() : SGameWindowFactory<SComboBox>(SComboBox::WidgetTypeName) {}
};

}  // namespace ZGUI
