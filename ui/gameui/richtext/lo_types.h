// Rich-text value types shared by every rich-text user: strings, rects, colours and the element
// record SLOElemInfo; the UI code page and the log line sink of the rich-text library.
#pragma once

#include <cstdint>
#include <vector>

// UTF-16 text that always ends with one 0 unit (an empty string holds just the 0).
class SLOString {
public:
    SLOString() : m_Units(1, 0) {}
    // 8-bit text in the UI code page (SLOGetCodePage); null gives the empty string.
    explicit SLOString(const char* text) : SLOString() { AssignCodePage(text); }

    // Replaces the text with 8-bit text in the UI code page. Units that do not convert end the
    // text there; a conversion that loses characters writes two lines to the log sink.
    void AssignCodePage(const char* text);
    void Assign(const uint16_t* units, uint32_t count);
    // Inserts text at a unit index; an index beyond the length is ignored.
    void Insert(uint32_t index, const uint16_t* units, uint32_t count);
    void Insert(uint32_t index, const SLOString& s) { Insert(index, s.Data(), s.Length()); }
    void Append(const uint16_t* units, uint32_t count) { Insert(Length(), units, count); }
    void Append(const SLOString& s) { Append(s.Data(), s.Length()); }
    // Removes units [begin, end), both clamped to the length.
    void Erase(uint32_t begin, uint32_t end);
    // Keeps units [begin, end), both clamped to the length.
    SLOString Sub(uint32_t begin, uint32_t end) const;

    uint32_t Length() const { return static_cast<uint32_t>(m_Units.size() - 1); }
    bool Empty() const { return m_Units.size() == 1; }
    const uint16_t* Data() const { return m_Units.data(); }
    uint16_t operator[](uint32_t i) const { return m_Units[i]; }
    uint16_t Last() const { return Empty() ? 0 : m_Units[m_Units.size() - 2]; }
    // Bytes held by the string's buffer.
    uint32_t AllocatedBytes() const { return static_cast<uint32_t>(m_Units.capacity() * sizeof(uint16_t)); }

    bool operator==(const SLOString& o) const { return m_Units == o.m_Units; }
    bool operator!=(const SLOString& o) const { return !(*this == o); }

private:
    std::vector<uint16_t> m_Units;
};

struct SLORect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;

    bool operator==(const SLORect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
    bool operator!=(const SLORect& o) const { return !(*this == o); }
};

struct SLOPoint {
    int32_t x = 0;
    int32_t y = 0;

    bool operator==(const SLOPoint& o) const { return x == o.x && y == o.y; }
};

struct SLOColor {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    // Each channel scaled by 255 and rounded.
    bool SameAs(const SLOColor& o) const;
};

// Corners in the order top-left, top-right, bottom-left, bottom-right.
struct SLOColorRect {
    SLOColor m_Corners[4];

    void SetAll(const SLOColor& c);
    // Every corner the same as the other's, by SLOColor::SameAs.
    bool SameAs(const SLOColorRect& o) const;
    // Bit-for-bit equal.
    bool operator==(const SLOColorRect& o) const;
    bool operator!=(const SLOColorRect& o) const { return !(*this == o); }
};
static_assert(sizeof(SLOColorRect) == 64, "sixteen floats");

enum SLOElemType : uint32_t {
    SLOET_IMAGE = 0,
    SLOET_TEXT = 1,
    // Inside the layout engine only: the line-end marker.
    SLOET_LINEEND = 2,
};

enum SLOGameObjType : uint32_t {
    SLOGOT_NOTHING = 0,
    SLOGOT_CHANNEL,
    SLOGOT_COUNTENANCE,
    SLOGOT_VOICE,
    SLOGOT_ITEM,
    SLOGOT_MAP,
    SLOGOT_NPC,
    SLOGOT_PLAYER,
    SLOGOT_PORTRAIT,
    SLOGOT_POSITION,
    SLOGOT_QUEST,
    SLOGOT_SKILL,
    SLOGOT_SOCIAL_OWNER,
    SLOGOT_CREATURE,
    SLOGOT_ACHIEVEMENT,
    SLOGOT_TITLE,
    SLOGOT_URL,
    SLOGOT_MOUNT,
    SLOGOT_REPLAY,
    SLOGOT_COM1,
    SLOGOT_COM2,
    SLOGOT_COM3,
    SLOGOT_COM4,
    SLOGOT_COM5,
    SLOGOT_COM6,
    SLOGOT_COM1C,
    SLOGOT_COM2C,
    SLOGOT_COM3C,
    SLOGOT_COM4C,
    SLOGOT_COM5C,
    SLOGOT_COM6C,
    SLOGOT_COM1CD,
    SLOGOT_COM2CD,
    SLOGOT_COM3CD,
    SLOGOT_COM4CD,
    SLOGOT_COM5CD,
    SLOGOT_COM6CD,
    SLOGOT_COUNT,
};

// Element flags.
constexpr uint32_t SLO_FLAG_SEG_LEADING = 0x2;
constexpr uint32_t SLO_FLAG_SEG_COLORS = 0x4;
constexpr uint32_t SLO_FLAG_DEFAULT = 0x10;
constexpr uint32_t SLO_FLAG_UNDERLINE = 0x80;
constexpr uint32_t SLO_FLAG_SHOW_DESC = 0x100;
constexpr uint32_t SLO_FLAGS_INITIAL = 0x16;

constexpr uint32_t SLO_FONT_FACE_SIZE = 32;
constexpr uint32_t SLO_GAME_OBJ_IDS = 6;

// The plain part of an element, as callers see it and as the layout engine keeps it.
struct SLOElemPlain {
    SLORect m_Rect;
    uint32_t m_ElemType = SLOET_TEXT;
    // 0 top, 1 bottom, 2 centre of the line box.
    uint32_t m_VAlign = 1;
    char m_FontFace[SLO_FONT_FACE_SIZE] = {};
    SLOColorRect m_Colors;
    uint8_t m_Reserved[12] = {};
    uint32_t m_GameObjType = SLOGOT_NOTHING;
    uint32_t m_GameObjIds[SLO_GAME_OBJ_IDS] = {};
    uint8_t m_Leading = 0;
    int32_t m_PicWidth = 0;
    int32_t m_PicHeight = 0;
    uint8_t m_FontSize = 10;
    SLORect m_LineRect;
    int32_t m_GlyphType = 0;
    uint32_t m_PackedColor = 0;
    uint32_t m_Flags = SLO_FLAGS_INITIAL;

    // Field by field (the bytes between fields are not part of the record).
    bool operator==(const SLOElemPlain& o) const;
    bool operator!=(const SLOElemPlain& o) const { return !(*this == o); }

    // Sets the font face to the first 31 bytes of face.
    void SetFontFace(const char* face);
    bool IsIndivisible() const { return (m_Flags & SLO_FLAG_SHOW_DESC) != 0; }
};

// One element as callers see it: the plain part, content, description and three further strings
// that travel with the record.
struct SLOElemInfo : SLOElemPlain {
    SLOString m_Content;
    SLOString m_Description;
    SLOString m_Extra[3];

    // Plain part zeroed, then text, bottom alignment, flags 0x16, white; all strings empty.
    void Reset();

    uint32_t GetElemType() const { return m_ElemType; }
    // 3 or more becomes a text run.
    void SetElemType(uint32_t n) { m_ElemType = n >= 3 ? SLOET_TEXT : n; }
    uint32_t GetGameObjType() const { return m_GameObjType; }
    // 37 or more becomes SLOGOT_NOTHING.
    void SetGameObjType(uint32_t n) { m_GameObjType = n >= SLOGOT_COUNT ? SLOGOT_NOTHING : n; }
    uint32_t GetGameObjIdByIdx(uint32_t i) const { return i < SLO_GAME_OBJ_IDS ? m_GameObjIds[i] : 0; }
    void SetGameObjIdByIdx(uint32_t i, uint32_t v)
    {
        if (i < SLO_GAME_OBJ_IDS)
            m_GameObjIds[i] = v;
    }
    // Text in the UI code page.
    void SetContent(const char* text) { m_Content.AssignCodePage(text); }
    void SetDescription(const char* text) { m_Description.AssignCodePage(text); }
    // "r,g,b[,a]" in 0..255, as the markup's "c"; packs the colour as 0xAARRGGBB.
    void SetColor(const char* text);
    // 0xAARRGGBB: red, green and blue of every corner, alpha 1.0; packed colour n.
    void SetColorNum(uint32_t n);
    uint32_t Get16HexColor() const { return m_PackedColor; }
    void SetShowDes(bool b);
    void SetDrawUnderLine(bool b);
    void SetFontSize(uint32_t n) { m_FontSize = static_cast<uint8_t>(n); }
    uint32_t GetFontSize() const { return m_FontSize; }

    bool operator==(const SLOElemInfo& o) const;
    bool operator!=(const SLOElemInfo& o) const { return !(*this == o); }
};

// The caret positions an element takes: 1 for a picture or an indivisible element, else the
// units of its content.
uint32_t SLOElemLength(const SLOElemPlain& plain, const SLOString& content);

// The attribute-name hash: h = h * 31 + byte, from 0.
uint32_t SLOHashName(const char* name);

// The UI code page that 8-bit rich text arrives in ("UTF-8" until the UI manager sets the
// toolkit's). UI thread only.
void SLOSetCodePage(const char* name);
const char* SLOGetCodePage();

// One line of the rich-text library to its log channel (echoed to the diagnostic output unless
// the channel is switched). UI thread only.
void SLOWriteLog(const char* line);
