// Rich-text value types, the UI code page and the library's log line.
#include "ui/gameui/richtext/lo_types.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/log_sink.h"
#include "system/codepage.h"
#include "ui/gameui/richtext/layout_doc.h"

namespace {

// Shared by every string conversion here: AssignCodePage reads it on each call, so it has to be
// set before 8-bit text arrives. Text already converted is held as UTF-16 and is not converted
// again when the page changes.
std::string g_CodePage = "UTF-8";

// A channel in 0..1 as a byte (out-of-range and NaN values pinned to 0..255).
uint32_t ChannelByte(float v)
{
    // Written as a negated test so that NaN, which fails every comparison, also lands on 0 and
    // never reaches lround. In between, halves round up: 0.5 gives 127.5 and so 128.
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 255;
    return static_cast<uint32_t>(std::lround(v * 255.0f));
}

// Scaled and rounded, for comparing; values out of any sane range compare by a pinned value.
long ScaledChannel(float v)
{
    // NaN has to be caught first, as it would pass both range tests below and reach lround, whose
    // result for it is unspecified.
    if (std::isnan(v))
        return -1;
    // Unlike ChannelByte this does not clamp to 0..255, so 1.0 (255) and 2.0 (510) still differ,
    // while 0.5 and 0.501 both give 128. The pins at 1e9 keep lround within a 32-bit long.
    double d = static_cast<double>(v) * 255.0;
    if (d > 1e9)
        return 1000000000L;
    if (d < -1e9)
        return -1000000000L;
    return std::lround(d);
}

// The closing 0x0 stands for the terminator, which callers leave out of n: "ab" gives
// {0x61,0x62,0x0} and an empty list gives {0x0}.
void AppendHexList(std::string& line, const unsigned char* bytes, size_t n)
{
    char buf[16];
    line += '{';
    for (size_t i = 0; i < n; ++i) {
        snprintf(buf, sizeof(buf), "0x%x,", static_cast<unsigned>(bytes[i]));
        line += buf;
    }
    line += "0x0}";
}

void AppendHexList(std::string& line, const uint16_t* units, size_t n)
{
    char buf[16];
    line += '{';
    for (size_t i = 0; i < n; ++i) {
        snprintf(buf, sizeof(buf), "0x%x,", static_cast<unsigned>(units[i]));
        line += buf;
    }
    line += "0x0}";
}

}  // namespace

void SLOString::AssignCodePage(const char* text)
{
    // Back to the lone terminator first, so each early return leaves a valid empty string.
    m_Units.assign(1, 0);
    if (!text || !*text)
        return;
    size_t len = strlen(text);
    if (len > 0x3fffffffu)
        return;
    std::vector<uint16_t> buf(2 * len + 2, 0);
    bool complete = false;
    int bytes = SConvertToUTF16LEPrefix(text, static_cast<int>(len), buf.data(),
                                        static_cast<int>(buf.size() * sizeof(uint16_t)), SLOGetCodePage(), &complete);
    // A zero or negative result counts as no units, leaving just the 0 pushed below.
    size_t units = bytes > 0 ? static_cast<size_t>(bytes) / 2 : 0;
    m_Units.assign(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(units));
    m_Units.push_back(0);
    size_t counted = complete ? static_cast<size_t>(bytes) : 0;
    // An incomplete conversion counts as 0 bytes and so is logged whatever it produced. A complete
    // one is logged only if its output is very short for the input: "abc" gives 6 bytes, and 12 is
    // not below 3.
    if (counted * 2 < len) {
        std::string line = "Miss characters. Original str is: ";
        AppendHexList(line, reinterpret_cast<const unsigned char*>(text), len);
        SLOWriteLog(line.c_str());
        line = "Miss characters. Converted str is: ";
        AppendHexList(line, m_Units.data(), units);
        SLOWriteLog(line.c_str());
    }
}

void SLOString::Assign(const uint16_t* units, uint32_t count)
{
    m_Units.assign(1, 0);
    if (units && count)
        m_Units.insert(m_Units.begin(), units, units + count);
}

void SLOString::Insert(uint32_t index, const uint16_t* units, uint32_t count)
{
    // An index equal to the length is allowed and lands just before the terminator, which is how
    // Append works.
    if (index > Length() || !units || !count)
        return;
    m_Units.insert(m_Units.begin() + index, units, units + count);
}

void SLOString::Erase(uint32_t begin, uint32_t end)
{
    uint32_t n = Length();
    // Clamping to the length, not the buffer size, protects the terminator. With 5 units, Erase(3,
    // 100) removes units 3 and 4.
    end = end < n ? end : n;
    if (begin >= end)
        return;
    m_Units.erase(m_Units.begin() + begin, m_Units.begin() + end);
}

SLOString SLOString::Sub(uint32_t begin, uint32_t end) const
{
    uint32_t n = Length();
    end = end < n ? end : n;
    SLOString s;
    if (begin < end)
        s.Assign(Data() + begin, end - begin);
    return s;
}

bool SLOColor::SameAs(const SLOColor& o) const
{
    return ScaledChannel(r) == ScaledChannel(o.r) && ScaledChannel(g) == ScaledChannel(o.g) &&
           ScaledChannel(b) == ScaledChannel(o.b) && ScaledChannel(a) == ScaledChannel(o.a);
}

void SLOColorRect::SetAll(const SLOColor& c)
{
    for (SLOColor& corner : m_Corners)
        corner = c;
}

bool SLOColorRect::SameAs(const SLOColorRect& o) const
{
    for (int i = 0; i < 4; ++i)
        if (!m_Corners[i].SameAs(o.m_Corners[i]))
            return false;
    return true;
}

// Stricter than SameAs: 0.5 and 0.501 differ here, and so do 0.0 and -0.0. The record is sixteen
// floats with no padding, so memcmp sees only channel values.
bool SLOColorRect::operator==(const SLOColorRect& o) const { return memcmp(this, &o, sizeof(*this)) == 0; }

bool SLOElemPlain::operator==(const SLOElemPlain& o) const
{
    return m_Rect == o.m_Rect && m_ElemType == o.m_ElemType && m_VAlign == o.m_VAlign &&
           memcmp(m_FontFace, o.m_FontFace, sizeof(m_FontFace)) == 0 && m_Colors == o.m_Colors &&
           memcmp(m_Reserved, o.m_Reserved, sizeof(m_Reserved)) == 0 && m_GameObjType == o.m_GameObjType &&
           memcmp(m_GameObjIds, o.m_GameObjIds, sizeof(m_GameObjIds)) == 0 && m_Leading == o.m_Leading &&
           m_PicWidth == o.m_PicWidth && m_PicHeight == o.m_PicHeight && m_FontSize == o.m_FontSize &&
           m_LineRect == o.m_LineRect && m_GlyphType == o.m_GlyphType && m_PackedColor == o.m_PackedColor &&
           m_Flags == o.m_Flags;
}

void SLOElemPlain::SetFontFace(const char* face)
{
    // Clears all 32 bytes because operator== compares the whole array; leftovers of a longer name
    // would make equal faces differ. It also supplies the terminator when strncpy fills 31 bytes.
    memset(m_FontFace, 0, sizeof(m_FontFace));
    if (face)
        strncpy(m_FontFace, face, sizeof(m_FontFace) - 1);
}

void SLOElemInfo::Reset()
{
    // Assigns the base part only, so the strings have to be cleared separately below.
    static_cast<SLOElemPlain&>(*this) = SLOElemPlain();
    // Reset zeroes the fields the constructor gives other defaults.
    m_FontSize = 0;
    m_GlyphType = 0;
    m_Content = SLOString();
    m_Description = SLOString();
    for (SLOString& s : m_Extra)
        s = SLOString();
}

void SLOElemInfo::SetColor(const char* text)
{
    SLOColor c;
    SLOParseColorText(text, c);
    m_Colors.SetAll(c);
    // Alpha goes in the top byte: r 1.0, g 0.5, b 0.0, a 1.0 packs to 0xFFFF8000. The corners keep
    // the unclamped floats.
    m_PackedColor = ChannelByte(c.a) << 24 | ChannelByte(c.r) << 16 | ChannelByte(c.g) << 8 | ChannelByte(c.b);
}

void SLOElemInfo::SetColorNum(uint32_t n)
{
    SLOColor c;
    c.r = static_cast<float>((n >> 16) & 0xFF) / 255.0f;
    c.g = static_cast<float>((n >> 8) & 0xFF) / 255.0f;
    c.b = static_cast<float>(n & 0xFF) / 255.0f;
    c.a = 1.0f;
    m_Colors.SetAll(c);
    m_PackedColor = n;
}

// This flag also drives IsIndivisible, so switching it changes the element's caret length in
// SLOElemLength.
void SLOElemInfo::SetShowDes(bool b) { m_Flags = b ? (m_Flags | SLO_FLAG_SHOW_DESC) : (m_Flags & ~SLO_FLAG_SHOW_DESC); }

void SLOElemInfo::SetDrawUnderLine(bool b)
{
    m_Flags = b ? (m_Flags | SLO_FLAG_UNDERLINE) : (m_Flags & ~SLO_FLAG_UNDERLINE);
}

bool SLOElemInfo::operator==(const SLOElemInfo& o) const
{
    if (static_cast<const SLOElemPlain&>(*this) != static_cast<const SLOElemPlain&>(o))
        return false;
    if (m_Content != o.m_Content || m_Description != o.m_Description)
        return false;
    for (int i = 0; i < 3; ++i)
        if (m_Extra[i] != o.m_Extra[i])
            return false;
    return true;
}

uint32_t SLOElemLength(const SLOElemPlain& plain, const SLOString& content)
{
    // Tested before the content, so an image or indivisible element counts 1 even when its content
    // is empty or long. Other elements count UTF-16 units, so a surrogate pair counts 2.
    if (plain.m_ElemType == SLOET_IMAGE || plain.IsIndivisible())
        return 1;
    return content.Length();
}

uint32_t SLOHashName(const char* name)
{
    uint32_t h = 0;
    // Bytes are read as unsigned so that values from 0x80 up hash alike whether char is signed or
    // not. Overflow wraps modulo 2^32; null and "" both give 0, and "ab" gives 97 * 31 + 98 =
    // 3105.
    if (name)
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
            h = h * 31 + *p;
    return h;
}

void SLOSetCodePage(const char* name) { g_CodePage = name && *name ? name : "UTF-8"; }

// The pointer belongs to g_CodePage, so it must not be kept across a call to SLOSetCodePage.
const char* SLOGetCodePage() { return g_CodePage.c_str(); }

void SLOWriteLog(const char* line) { SLogLine(kLogRichText, SLogLevel::Info, line); }
