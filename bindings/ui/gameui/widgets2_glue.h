// What the second game widget package does itself.
#pragma once

#include <string>

// ---- Tables, trees and tooltips ------------------------------------------------------------------
// Points given as objects that may be nil, a line's selected flag as a number, texts handed to the
// natives as C texts and returned again, and the item makers.

#include "ui/gameui/widgets/table.h"
#include "ui/gameui/widgets/table_item.h"
#include "ui/gameui/widgets/tooltip.h"
#include "ui/gameui/widgets/tree.h"
#include "zgui/property_helper.h"
#include "zgui/rect.h"
#include "zgui/string.h"
#include "zgui/vector.h"

namespace ZGUI {

// Tables

// The selected flag of a line as the script reads and writes it; any non-zero value sets it.
class STableLineSelectedFlag {
public:
    explicit STableLineSelectedFlag(STableLine* line) : m_Line(line) {}
    operator unsigned int() const { return m_Line->IsSelected() ? 1u : 0u; }
    const STableLineSelectedFlag& operator=(unsigned int flag) const
    {
        m_Line->SetSelected(flag != 0);
        return *this;
    }

private:
    STableLine* m_Line;
};
inline STableLineSelectedFlag STableLineSelected(STableLine* line) { return STableLineSelectedFlag(line); }

// A nil point names no position: nothing is under it.
inline STableItem* STableGetItemAtPos(STable* self, const Point* p) { return p ? self->GetItemAtPos(*p) : nullptr; }
inline STableItem* STableGetItemAtPos(STable* self, float x, float y) { return self->GetItemAtPos(x, y); }
inline STableLine* STableGetLineAtPos(STable* self, const Point* p) { return p ? self->GetLineAtPos(*p) : nullptr; }
inline STableLine* STableGetLineAtPos(STable* self, float x, float y) { return self->GetLineAtPos(x, y); }
inline void STableSetDrawHorzLine(STable* self, unsigned int on) { self->SetDrawHorzLine(on != 0); }

// Scripts take the font as a plain object, as every other font they get.
inline Font* STableTextItemGetFont(STableTextItemBase* self) { return const_cast<Font*>(self->GetFont()); }
// nil changes nothing.
inline void STableTextItemSetTextColor(STableTextItemBase* self, const char* colours)
{
    if (colours) self->SetTextColor(String(String::ansiToUtf8(colours)));
}

inline STableImageItem* STableCreateImageItem(std::string& image) { return CreateTableImageItem(image.c_str()); }
inline STableWindowItem* STableCreateWindowItem(std::string& name, unsigned int destroy)
{
    return CreateTableWindowItem(name.c_str(), int(destroy));
}
inline STableWindowItem* STableCreateWindowItem(Window* window, unsigned int destroy)
{
    return CreateTableWindowItem(window, int(destroy));
}

// Trees

inline void STreeSetBrushArea(STreeItemBase* self, std::string& area)
{
    self->SetBrushArea(PropertyHelper::stringToURect(String(area.c_str())));
}
inline void STreeSetFrameArea(STreeItemBase* self, std::string& area)
{
    self->SetFrameArea(PropertyHelper::stringToURect(String(area.c_str())));
}
// The touch tree keeps no item under a pointer.
inline STreeItemBase* STreeGetHoverItem(STree*) { return nullptr; }

// Lua never owns an item: the tree or the item it joins does.
inline STreeItem* STreeCreateItem(const char* text, unsigned int id, void* data, bool disabled, bool autoDelete)
{
    return new STreeItem(text, id, data, disabled, autoDelete);
}
inline SMultiColumnItem* STreeCreateMultiColumnItem(const char* text, unsigned int id, void* data, bool,
                                                    bool autoDelete)
{
    return new SMultiColumnItem(text, id, data, false, autoDelete);
}
inline SLayoutTreeItem* STreeCreateLayoutItem(const char* text, unsigned int id, void* data, bool disabled,
                                              bool autoDelete)
{
    return new SLayoutTreeItem(text, id, data, disabled, autoDelete);
}
inline SCenterAlignedTreeItem* STreeCreateCenterAlignedItem(const char* text, unsigned int id, void* data,
                                                            bool disabled, bool autoDelete)
{
    return new SCenterAlignedTreeItem(text, id, data, disabled, autoDelete);
}

}  // namespace ZGUI

// ---- end of tables, trees and tooltips -------------------------------------------------------------

// ---- Paged containers, scrolling strips, paths, video and tab and switch buttons --------------------
// Points given as objects that may be nil, and the path's points copied out for the script.

#include "ui/gameui/widgets/container_window.h"
#include "ui/gameui/widgets/loop_scroll_window.h"
#include "ui/gameui/widgets/path_window.h"
#include "ui/gameui/widgets/switch_button.h"
#include "ui/gameui/widgets/video.h"
#include "zgui/vector.h"

namespace ZGUI {

// A nil point adds nothing.
inline void SWidgetAddPoint(SPathWindow* self, const UVector2* point)
{
    if (point) self->AddPoint(*point);
}
// A new copy for the script to own, or null (nil) past the last point.
inline Vector2* SWidgetGetPoint(SPathWindow* self, unsigned int index)
{
    return index < self->GetPointCount() ? new Vector2(self->GetPoint(index)) : nullptr;
}

}  // namespace ZGUI

// ---- end of paged containers, scrolling strips, paths, video and tab and switch buttons ------------
