// The document the layout engine keeps: root, Segs and elements, and the markup reader that fills it.
#pragma once

#include <cstdint>
#include <list>

#include "ui/gameui/richtext/lo_types.h"

// One element as the layout engine keeps it: the plain part, content and description.
struct SLayoutElement : SLOElemPlain {
    SLOString m_Content;
    SLOString m_Description;

    SLayoutElement() = default;
    explicit SLayoutElement(const SLOElemInfo& info)
        : SLOElemPlain(info), m_Content(info.m_Content), m_Description(info.m_Description)
    {
    }

    // An element as markup makes it: font size 255 and glyph type -1 take the Seg's.
    static SLayoutElement MarkupDefault();

    uint32_t Length() const { return SLOElemLength(*this, m_Content); }
    bool IsText() const { return m_ElemType == SLOET_TEXT; }
    bool IsLineEnd() const { return m_ElemType == SLOET_LINEEND; }
    bool EndsWithNewline() const { return m_Content.Last() == '\n'; }
    // Both text runs that are not indivisible, same size, face, kind and colours.
    bool CanMergeWith(const SLayoutElement& o) const;
    void CopyTo(SLOElemInfo& info) const;
    // A copy with another content.
    SLayoutElement WithContent(SLOString content) const;

    // Markup attributes by name hash (SLOHashName); unknown hashes are ignored.
    void SetAttribute(uint32_t hash, const char* value);
    void OnType(const char* v);
    void OnVAlign(const char* v);
    void OnColor(const char* v);
    void OnColorNum(const char* v);
    void OnColorRange(const char* v);
    void OnFontFace(const char* v);
    void OnFontSize(const char* v);
    void OnGlyphType(const char* v);
    void OnGameObjType(const char* v);
    void OnGameObjId(uint32_t index, const char* v);
    void OnDescription(const char* v);
    void OnShowDesc(const char* v);
    void OnUnderline(const char* v);
    void OnLeading(const char* v);
    void OnPicWidth(const char* v);
    void OnPicHeight(const char* v);
};

enum SLOHAlign : uint32_t { SLOHA_LEFT = 0, SLOHA_RIGHT = 1, SLOHA_CENTER = 2 };
enum SLOFlow : uint32_t { SLOFLOW_NONE = 0, SLOFLOW_LEFT, SLOFLOW_RIGHT, SLOFLOW_WRAP, SLOFLOW_WIDTH };

struct SLayoutSeg {
    SLORect m_Rect;
    uint32_t m_HAlign = SLOHA_LEFT;
    uint32_t m_Flow = SLOFLOW_NONE;
    SLOColorRect m_Colors;
    char m_FontFace[SLO_FONT_FACE_SIZE] = {};
    uint8_t m_Leading = 0;
    uint8_t m_Unread = 0;
    int32_t m_SegWidth = 0;
    int32_t m_GlyphType = -1;
    int32_t m_FontSize = 10;
    std::list<SLayoutElement> m_Elems;

    void SetAttribute(const char* name, const char* value);
    // Fills what the Seg's elements left to it (once, after a whole markup text).
    void Inherit();
};

struct SLayoutRoot {
    int32_t m_Width = 2000;
    int32_t m_Height = 10000;
    int32_t m_MarginLeft = 0;
    int32_t m_MarginRight = 0;
    int32_t m_MarginTop = 0;
    int32_t m_MarginBottom = 0;
    std::list<SLayoutSeg> m_Segs;
    bool m_Clip = false;

    void SetAttribute(const char* name, const char* value);
};

// Reads markup into root (which the caller has cleared) and applies the Seg inheritance.
// Markup is never refused: what does not match is skipped.
void SReadLayoutMarkup(const char* markup, SLayoutRoot& root);

// "%f,%f,%f,%f" red, green, blue[, alpha] in 0..255: with three or four numbers scaled to 0..1
// (alpha 1.0 with three); with fewer the numbers read stay unscaled and the rest are 1.0.
// Returns the count of numbers read.
int SLOParseColorText(const char* text, SLOColor& out);
