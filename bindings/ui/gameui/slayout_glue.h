// What the SLayout package does itself on a rich-text element: the clamped type stores, the byte
// store of the font size, and texts that arrive as nil.
#pragma once

#include <cstdint>

#include "ui/gameui/richtext/lo_types.h"

// A signed value of 3 or more is a text run; smaller ones, negative included, are kept as given.
inline void SLayoutSetElemType(SLOElemInfo* self, int type)
{
    self->m_ElemType = type >= 3 ? SLOET_TEXT : static_cast<uint32_t>(type);
}
inline void SLayoutSetGameObjType(SLOElemInfo* self, int type)
{
    self->m_GameObjType = type >= static_cast<int>(SLOGOT_COUNT) ? SLOGOT_NOTHING : static_cast<uint32_t>(type);
}
// The low 8 bits of the number: 300 stores 44, -1 stores 255.
inline void SLayoutSetFontSize(SLOElemInfo* self, int size) { self->m_FontSize = static_cast<uint8_t>(size); }
inline void SLayoutSetShowDes(SLOElemInfo* self, unsigned int on) { self->SetShowDes(on != 0); }
inline void SLayoutSetDrawUnderLine(SLOElemInfo* self, unsigned int on) { self->SetDrawUnderLine(on != 0); }
// nil reaches the natives as the empty text.
inline void SLayoutSetContent(SLOElemInfo* self, const char* text) { self->SetContent(text ? text : ""); }
inline void SLayoutSetDescription(SLOElemInfo* self, const char* text) { self->SetDescription(text ? text : ""); }
inline void SLayoutSetColor(SLOElemInfo* self, const char* text) { self->SetColor(text ? text : ""); }
