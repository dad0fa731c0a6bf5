// What the first game widget package does itself: texts handed to the natives as C texts and
// returned again, nil records that write nothing (a nil blend-image area is the zero area), the
// item factories, the one shared position of the progress bars and the label's rolling flag.
#pragma once

#include <string>

#include "ui/gameui/richtext/lo_types.h"
#include "ui/gameui/widgets/anim_window.h"
#include "ui/gameui/widgets/animate.h"
#include "ui/gameui/widgets/bill_board.h"
#include "ui/gameui/widgets/blend_window.h"
#include "ui/gameui/widgets/center_aligned_text_item.h"
#include "ui/gameui/widgets/combo_box.h"
#include "ui/gameui/widgets/date.h"
#include "ui/gameui/widgets/edit_box.h"
#include "ui/gameui/widgets/game_object.h"
#include "ui/gameui/widgets/lable.h"
#include "ui/gameui/widgets/multi_line_editor.h"
#include "ui/gameui/widgets/multi_progress_bar.h"
#include "ui/gameui/widgets/progress_bar.h"
#include "ui/gameui/widgets/push_button.h"
#include "zgui/colour.h"
#include "zgui/image.h"
#include "zgui/vector.h"

namespace ZGUI {

// The scripts' name of a frame animation.
typedef ImageAnimation Animate;

// Blend windows

inline void SWidgetAddBlendImage(SBlendWindow* self, const URect* area, String& image, String& name)
{
    self->AddBlendImage(area ? *area : URect(), image, name);
}
inline void SWidgetAddBlendImage(SBlendWindow* self, const URect* area, String& image)
{
    String name;
    SWidgetAddBlendImage(self, area, image, name);
}
inline void SWidgetAddBlendImage(SBlendWindow* self, String& image, String& name)
{
    SWidgetAddBlendImage(self, nullptr, image, name);
}
inline void SWidgetAddBlendImage(SBlendWindow* self, String& image) { SWidgetAddBlendImage(self, nullptr, image); }
inline void SWidgetSetBlendImageAreaByName(SBlendWindow* self, const URect* area, String& name)
{
    if (area) self->SetBlendImageAreaByName(*area, name);
}
inline void SWidgetSetBlendImagePosByName(SBlendWindow* self, const UVector2* position, String& name)
{
    if (position) self->SetBlendImagePosByName(*position, name);
}
inline void SWidgetSetBlendImageParamByName(SBlendWindow* self, const SBlendImageParam* record)
{
    if (record) self->SetBlendImageParamByName(*record);
}

// Combo boxes

inline void SWidgetSetSelectionBrush(SComboBoxItem* self, String& image) { self->SetSelectionBrush(image.c_str()); }
inline void SWidgetSetNormalColor(SComboBox* self, std::string& colours) { self->SetNormalColor(colours.c_str()); }
inline void SWidgetSetTextColor(SComboBox* self, std::string& colours) { self->SetTextColor(colours.c_str()); }
// Lua never owns the item: the box it joins does.
inline SComboBoxItem* SWidgetCreateComboBoxItem(const char* text, unsigned int id, void* data, bool disabled,
                                                bool autoDelete)
{
    return SComboBoxItem::CreateComboBoxItem(text, id, data, disabled, autoDelete);
}

// Edit boxes

// A nil element has no colours to set.
inline void SWidgetSetElemInfoTextColor(SLOElemInfo* elem, std::string& colours)
{
    if (elem) SEditBox::SetElemInfoTextColor(*elem, colours.c_str());
}
inline void SWidgetSetTextColor(SEditBox* self, std::string& colours) { self->SetTextColor(colours.c_str()); }
// nil, as an element or as a text, writes nothing.
inline void SWidgetWrite(SEditBox* self, const SLOElemInfo* elem)
{
    if (elem) self->Write(*elem);
}
inline void SWidgetWrite(SEditBox* self, const char* text)
{
    if (text) self->Write(text);
}
inline void SWidgetOverwrite(SEditBox* self, const char* text)
{
    if (text) self->Overwrite(text);
    else self->ClearText();
}

// Labels

inline void SWidgetSetNormalTextColor(SLable* self, const colour* c)
{
    if (c) self->SetNormalTextColor(*c);
}
inline void SWidgetSetResizeMode(SLable* self, String& mode) { self->SetResizeMode(mode); }
inline void SWidgetSetAutoResize(SLable* self, unsigned int on) { self->SetAutoResize(on != 0); }
inline unsigned int SWidgetIsRollingText(SLable* self) { return self->IsRolling() ? 1u : 0u; }

// List items

inline void SWidgetSetTextColours(SCenterAlignedTextItem* self, std::string& colours)
{
    self->SetTextColours(String(colours.c_str()));
}
// Only 1 counts as true for the two flags.
inline SCenterAlignedTextItem* SWidgetCreateCenterAlignedTextItem(const char* text, unsigned int id, void* data,
                                                                  unsigned int disabled, unsigned int autoDelete)
{
    return SCreateCenterAlignedTextItem(text, id, data, disabled == 1 ? 1 : 0, autoDelete == 1 ? 1 : 0);
}

// Progress bars

// Every bar and every call share one position; scripts copy it before the next call.
inline const Vector2* SWidgetProgressPosition(const Vector2& p)
{
    static Vector2 s_Position;
    s_Position = p;
    return &s_Position;
}
inline const Vector2* SWidgetGetProgressPosition(SProgressBar* self)
{
    return SWidgetProgressPosition(self->GetProgressPosition());
}
inline const Vector2* SWidgetGetProgressPosition(SProgressBar* self, float progress)
{
    return SWidgetProgressPosition(self->GetProgressPosition(progress));
}

}  // namespace ZGUI
