// The rich-text markup reader: "Layout", "Seg" and elements of any tag name, read by hand in one
// pass per level (no backtracking, so a large or broken text costs time in proportion to its size).
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/gameui/richtext/layout_doc.h"

namespace {

constexpr size_t kNpos = static_cast<size_t>(-1);

// Computed at compile time so that it can label the cases of SLayoutElement::SetAttribute, where
// it has to agree with SLOHashName. "cn" gives 99 * 31 + 110 = 3179.
constexpr uint32_t HashLit(const char* s, uint32_t h = 0)
{
    return *s ? HashLit(s + 1, h * 31 + static_cast<unsigned char>(*s)) : h;
}

bool IsWs(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The cast matters: tolower is undefined for a negative char, which bytes above 127 can be.
char Lower(char c) { return static_cast<char>(tolower(static_cast<unsigned char>(c))); }

// A view of the markup: positions are indices into the whole text.
struct Span {
    const char* s;
    // The range is half-open, [b, e), and both ends count from s, so a position found in one span
    // can be used in another over the same text.
    size_t b;
    size_t e;
};

size_t FindChar(const Span& t, size_t from, char c)
{
    // Callers may pass a position at or behind the end; without this test the length given to
    // memchr would wrap.
    if (from >= t.e)
        return kNpos;
    const void* p = memchr(t.s + from, c, t.e - from);
    return p ? static_cast<size_t>(static_cast<const char*>(p) - t.s) : kNpos;
}

// Caseless search of a lower-case needle.
size_t FindCaseless(const Span& t, size_t from, const char* needle)
{
    // The needle has to start with "<": the search hops from one "<" to the next and compares only
    // from the second character on.
    size_t n = strlen(needle);
    while (from + n <= t.e) {
        size_t lt = FindChar(t, from, '<');
        if (lt == kNpos || lt + n > t.e)
            return kNpos;
        size_t i = 1;
        while (i < n && Lower(t.s[lt + i]) == needle[i])
            ++i;
        if (i == n)
            return lt;
        from = lt + 1;
    }
    return kNpos;
}

// Last "</" starting in [lo, hi].
size_t FindLastClose(const Span& t, size_t lo, size_t hi)
{
    // A hi of kNpos has to be caught here, as hi + 1 would wrap to 0.
    if (hi == kNpos || lo > hi)
        return kNpos;
    // Counts down from hi to lo, both included, without letting the unsigned index run below 0.
    for (size_t i = hi + 1; i-- > lo;)
        if (t.s[i] == '<' && i + 1 < t.e && t.s[i + 1] == '/')
            return i;
    return kNpos;
}

// An outer element: opening tag [open, openEnd], content [content, contentEnd), closing tag at
// contentEnd running to the end of the span (a single newline may follow it). The opening tag
// runs from the first "<" to the first ">"; the closing tag is the last "</" that leaves room
// for the final ">".
bool MatchOuter(const Span& t, size_t& open, size_t& openEnd, size_t& content, size_t& contentEnd)
{
    open = FindChar(t, t.b, '<');
    if (open == kNpos)
        return false;
    openEnd = FindChar(t, open + 1, '>');
    if (openEnd == kNpos || t.e == 0)
        return false;
    size_t last;
    if (t.s[t.e - 1] == '>')
        last = t.e - 1;
    else if (t.s[t.e - 1] == '\n' && t.e >= 2 && t.s[t.e - 2] == '>')
        last = t.e - 2;
    else
        return false;
    // Leaves room for the shortest closing tag, "</>", whose ">" stands three places behind
    // openEnd. It also keeps last - 2 from falling before the content.
    if (last < openEnd + 3)
        return false;
    size_t close = FindLastClose(t, openEnd + 1, last - 2);
    if (close == kNpos)
        return false;
    content = openEnd + 1;
    contentEnd = close;
    return true;
}

// Whether the content holds a "<", later white space, a ">", a "</" and a final ">": without
// them the Segs are not read.
bool HasInnerTag(const Span& t)
{
    size_t lt = FindChar(t, t.b, '<');
    if (lt == kNpos)
        return false;
    size_t ws = lt + 1;
    while (ws < t.e && !IsWs(t.s[ws]))
        ++ws;
    if (ws >= t.e)
        return false;
    size_t gt = FindChar(t, ws + 1, '>');
    if (gt == kNpos)
        return false;
    size_t from = gt + 1;
    for (;;) {
        size_t c = FindChar(t, from, '<');
        if (c == kNpos)
            return false;
        if (c + 1 < t.e && t.s[c + 1] == '/')
            return FindChar(t, c + 2, '>') != kNpos;
        from = c + 1;
    }
}

constexpr size_t kMaxName = 255;
constexpr size_t kMaxValue = 511;

// Every attribute of an opening tag [b, e): from a white space to the first "=" after it, blanks,
// then a value up to white space or ">". Each is split into a name (up to "=", "|" or a blank)
// and a value (after "=", "|" and blanks, up to white space); empty names and values are skipped.
template <typename Handler>
void ForEachAttribute(const Span& tag, Handler&& handle)
{
    std::string name;
    std::string value;
    // Starts on the "<", so looking for white space steps over the tag's name.
    size_t pos = tag.b;
    for (;;) {
        size_t ws = pos;
        while (ws < tag.e && !IsWs(tag.s[ws]))
            ++ws;
        if (ws >= tag.e)
            return;
        size_t eq = FindChar(tag, ws + 1, '=');
        if (eq == kNpos)
            return;
        size_t v = eq + 1;
        while (v < tag.e && IsWs(tag.s[v]))
            ++v;
        while (v < tag.e && !IsWs(tag.s[v]) && tag.s[v] != '>')
            ++v;
        // The next round begins where this value ended, at least one character behind its "=", so
        // the loop moves forward and ends. In "<t fs = 12>" the capture is " fs = 12", which
        // splits into "fs" and "12".
        pos = v;
        // Split the capture [ws, v).
        size_t i = ws;
        while (i < v && IsWs(tag.s[i]))
            ++i;
        name.clear();
        while (i < v && name.size() < kMaxName && tag.s[i] != '=' && tag.s[i] != '|' && !IsWs(tag.s[i]))
            name += tag.s[i++];
        while (i < v && (tag.s[i] == '=' || tag.s[i] == '|' || IsWs(tag.s[i])))
            ++i;
        value.clear();
        // Only white space ends the value here, so a "|" inside it survives, as OnColorRange needs
        // for its second colour.
        while (i < v && value.size() < kMaxValue && !IsWs(tag.s[i]))
            value += tag.s[i++];
        if (!name.empty() && !value.empty())
            handle(name.c_str(), value.c_str());
    }
}

// Decimal integer as sscanf reads one; false when none is read. Pinned to the int range.
bool ReadInt(const char* v, int32_t& out)
{
    // out is left alone when nothing is read, and callers rely on that to keep their defaults.
    // Trailing text is ignored: "12px" reads as 12.
    char* end = nullptr;
    long long n = strtoll(v, &end, 10);
    if (end == v)
        return false;
    out = n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int32_t>(n);
    return true;
}

// Keeps the low 32 bits. rest receives the first character not read, which is how OnColorRange
// finds its "|".
bool ReadHex(const char* v, uint32_t& out, const char** rest = nullptr)
{
    char* end = nullptr;
    unsigned long long n = strtoull(v, &end, 16);
    if (end == v)
        return false;
    out = static_cast<uint32_t>(n);
    if (rest)
        *rest = end;
    return true;
}

int32_t NonNegative(int32_t v) { return v < 0 ? 0 : v; }

// Decimal as atoi reads one: 0 when none.
int32_t IntOrZero(const char* v)
{
    int32_t n = 0;
    ReadInt(v, n);
    return n;
}

// ff8000 becomes red 1.0, green 128/255 and blue 0. Bits above the low 24 are ignored and the
// colour is opaque.
SLOColor RgbColor(uint32_t n)
{
    SLOColor c;
    c.r = static_cast<float>((n >> 16) & 0xFF) / 255.0f;
    c.g = static_cast<float>((n >> 8) & 0xFF) / 255.0f;
    c.b = static_cast<float>(n & 0xFF) / 255.0f;
    c.a = 1.0f;
    return c;
}

// The value is the place in the table plus one, so the order of the names matters. An unknown name
// gives 0, not -1, and so counts as set when the Seg's type is handed down.
int32_t GlyphTypeOf(const char* v)
{
    static const char* const kNames[] = {"boldnormal", "bordered", "boldbordered", "shadowed", "boldshadowed"};
    for (int i = 0; i < 5; ++i)
        if (strcmp(v, kNames[i]) == 0)
            return i + 1;
    return 0;
}

// As with glyph types, the place in the table decides the number: "chan" is 1 and "map" is 5. New
// names belong at the end, or the numbers of the later ones shift.
uint32_t GameObjTypeOf(const char* v)
{
    static const char* const kNames[] = {"chan",     "countenance", "voice",  "item",    "map",   "npc",
                                         "player",   "portrait",    "pos",    "quest",   "skill", "social",
                                         "creature", "achvmnt",     "title",  "url",     "mount", "replay"};
    for (uint32_t i = 0; i < sizeof(kNames) / sizeof(kNames[0]); ++i)
        if (strcmp(v, kNames[i]) == 0)
            return i + 1;
    return SLOGOT_NOTHING;
}

std::string Text(const Span& t, size_t b, size_t e) { return std::string(t.s + b, e - b); }

// The closing tags "</name>" (white space allowed before ">") of a Seg's content, by lower-case
// name, so that finding an element's own closing tag stays a look-up however broken the text.
class CloseIndex {
public:
    // Scans the content once from left to right, so the positions in both indexes come out
    // ascending; the binary searches below depend on that.
    explicit CloseIndex(const Span& t) : m_T(t)
    {
        size_t pos = t.b;
        for (;;) {
            size_t lt = FindChar(t, pos, '<');
            if (lt == kNpos)
                break;
            pos = lt + 1;
            if (lt + 1 >= t.e || t.s[lt + 1] != '/')
                continue;
            // Recorded before the name is looked at, so even a malformed closing tag can end an
            // element that has none of its own.
            m_AnyClose.push_back(lt);
            size_t n = lt + 2;
            while (n < t.e && !IsWs(t.s[n]) && t.s[n] != '>' && t.s[n] != '<')
                ++n;
            if (n == lt + 2)
                continue;
            size_t gt = n;
            while (gt < t.e && IsWs(t.s[gt]))
                ++gt;
            // A tag with anything but white space between its name and ">" is not filed by name.
            if (gt >= t.e || t.s[gt] != '>')
                continue;
            std::string key;
            for (size_t i = lt + 2; i < n; ++i)
                key += Lower(t.s[i]);
            m_ByName[key].push_back({lt, gt});
        }
    }

    // First "</name>" at or after from: its "<" and its ">".
    bool FindNamed(const std::string& key, size_t from, size_t& lt, size_t& gt) const
    {
        // The key has to be in lower case already, as the index holds lower-case names only.
        auto it = m_ByName.find(key);
        if (it == m_ByName.end())
            return false;
        const std::vector<Close>& v = it->second;
        // Finds the first entry not below from. With tags at 10, 40 and 70 and from 41, the middle
        // entry 40 moves lo to 2, 70 then moves hi to 2, and 70 is the answer.
        size_t lo = 0, hi = v.size();
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            if (v[mid].lt < from)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo == v.size())
            return false;
        lt = v[lo].lt;
        gt = v[lo].gt;
        return true;
    }

    // First "</" at or after from.
    size_t FindAny(size_t from) const
    {
        size_t lo = 0, hi = m_AnyClose.size();
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            if (m_AnyClose[mid] < from)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo == m_AnyClose.size() ? kNpos : m_AnyClose[lo];
    }

private:
    struct Close {
        size_t lt;
        size_t gt;
    };
    Span m_T;
    std::vector<size_t> m_AnyClose;
    std::unordered_map<std::string, std::vector<Close>> m_ByName;
};

// Leaving out "/" keeps closing tags from being read as opening ones.
bool IsNameStart(char c) { return !IsWs(c) && c != '<' && c != '>' && c != '/'; }

// The elements of a Seg's content. An element is an opening tag "<name ...>" and its text up to
// its own closing tag "</name>"; one that has none ends at the first closing tag of any name. A
// "<" that opens no tag is text between elements, which is dropped.
void ReadElements(const Span& t, SLayoutSeg& seg)
{
    // Built once for the whole Seg, so that elements without a closing tag do not each cause a new
    // scan of the rest.
    CloseIndex closes(t);
    std::string key;
    size_t pos = t.b;
    for (;;) {
        size_t lt = FindChar(t, pos, '<');
        if (lt == kNpos)
            return;
        if (lt + 1 >= t.e || !IsNameStart(t.s[lt + 1])) {
            pos = lt + 1;
            continue;
        }
        size_t gt = lt + 1;
        while (gt < t.e && t.s[gt] != '>' && t.s[gt] != '<')
            ++gt;
        if (gt >= t.e)
            return;
        // A second "<" came before any ">", so the first opened no tag; reading starts again at
        // the second.
        if (t.s[gt] == '<') {
            pos = gt;
            continue;
        }
        key.clear();
        // The name ends at "/" too, so "<a/>" is an element called "a" that still needs a closing
        // tag.
        for (size_t i = lt + 1; i < gt && !IsWs(t.s[i]) && t.s[i] != '/'; ++i)
            key += Lower(t.s[i]);
        size_t close = kNpos;
        size_t end = kNpos;
        // Names need not nest: the first "</name>" behind the opening tag ends the element, even
        // if another of the same name was opened in between.
        if (!closes.FindNamed(key, gt + 1, close, end)) {
            size_t any = closes.FindAny(gt + 1);
            if (any == kNpos)
                return;
            // Falls back to a closing tag of any name. In "<a>x</b>" that is the "</b>", and the
            // content is "x".
            end = FindChar(t, any + 2, '>');
            if (end == kNpos)
                return;
            // If several "</" stand before that ">", the last one starts the closing tag and the
            // earlier ones remain content.
            close = FindLastClose(t, gt + 1, end - 2);
        }
        SLayoutElement elem = SLayoutElement::MarkupDefault();
        ForEachAttribute(Span{t.s, lt, gt + 1},
                         [&](const char* name, const char* value) { elem.SetAttribute(SLOHashName(name), value); });
        elem.m_Content.AssignCodePage(Text(t, gt + 1, close).c_str());
        seg.m_Elems.push_back(std::move(elem));
        // Goes on behind the closing tag, so tags inside an element's text are not read as
        // elements but stay in its content.
        pos = end + 1;
    }
}

void ReadSeg(const Span& t, size_t open, size_t openEnd, size_t close, SLayoutRoot& root)
{
    // The Seg is put into the list first and filled in place, which saves copying its elements.
    root.m_Segs.emplace_back();
    SLayoutSeg& seg = root.m_Segs.back();
    ForEachAttribute(Span{t.s, open, openEnd + 1},
                     [&](const char* name, const char* value) { seg.SetAttribute(name, value); });
    ReadElements(Span{t.s, openEnd + 1, close}, seg);
}

}  // namespace

// "255,128,0" gives 1.0, 128/255, 0 and alpha 1.0, while "0.5" gives red 0.5 unscaled and 1.0 for
// the rest. Null reads as an empty text: the count is 0 and all four parts are 1.0.
int SLOParseColorText(const char* text, SLOColor& out)
{
    float v[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int n = 0;
    const char* p = text ? text : "";
    while (n < 4) {
        char* end = nullptr;
        float f = strtof(p, &end);
        if (end == p)
            break;
        v[n++] = f;
        p = end;
        if (n < 4) {
            // Reading stops at the first number without a comma behind it, and what follows is
            // ignored.
            if (*p != ',')
                break;
            ++p;
        }
    }
    if (n >= 3) {
        out.r = v[0] / 255.0f;
        out.g = v[1] / 255.0f;
        out.b = v[2] / 255.0f;
        out.a = n == 4 ? v[3] / 255.0f : 1.0f;
    } else {
        out.r = v[0];
        out.g = v[1];
        out.b = v[2];
        out.a = v[3];
    }
    return n;
}

// 255 and -1 are the marks by which SLayoutSeg::Inherit recognises a size and a glyph type that
// the markup left open.
SLayoutElement SLayoutElement::MarkupDefault()
{
    SLayoutElement e;
    e.m_FontSize = 255;
    e.m_GlyphType = -1;
    return e;
}

void SLayoutElement::SetAttribute(uint32_t hash, const char* v)
{
    switch (hash) {
    case HashLit("t"): OnType(v); break;
    case HashLit("tva"): OnVAlign(v); break;
    case HashLit("c"): OnColor(v); break;
    case HashLit("cn"): OnColorNum(v); break;
    case HashLit("cr"): OnColorRange(v); break;
    case HashLit("ff"): OnFontFace(v); break;
    case HashLit("fs"): OnFontSize(v); break;
    case HashLit("fgt"): OnGlyphType(v); break;
    case HashLit("gt"): OnGameObjType(v); break;
    case HashLit("id0"): OnGameObjId(0, v); break;
    case HashLit("id1"): OnGameObjId(1, v); break;
    case HashLit("id2"): OnGameObjId(2, v); break;
    case HashLit("id3"): OnGameObjId(3, v); break;
    case HashLit("id4"): OnGameObjId(4, v); break;
    case HashLit("id5"): OnGameObjId(5, v); break;
    case HashLit("d"): OnDescription(v); break;
    case HashLit("sd"): OnShowDesc(v); break;
    case HashLit("ul"): OnUnderline(v); break;
    case HashLit("le"): OnLeading(v); break;
    case HashLit("pw"): OnPicWidth(v); break;
    case HashLit("ph"): OnPicHeight(v); break;
    default: break;
    }
}

// An unknown word leaves the type as it was.
void SLayoutElement::OnType(const char* v)
{
    if (strcmp(v, "text") == 0)
        m_ElemType = SLOET_TEXT;
    else if (strcmp(v, "pic") == 0)
        m_ElemType = SLOET_IMAGE;
}

void SLayoutElement::OnVAlign(const char* v)
{
    if (strcmp(v, "top") == 0)
        m_VAlign = 0;
    else if (strcmp(v, "bottom") == 0)
        m_VAlign = 1;
    else if (strcmp(v, "center") == 0)
        m_VAlign = 2;
}

void SLayoutElement::OnColor(const char* v)
{
    SLOColor c;
    // With fewer than three numbers a Seg colour flag that is set stays set, and Inherit later
    // replaces the colour stored below.
    if (SLOParseColorText(v, c) >= 3)
        m_Flags &= ~SLO_FLAG_SEG_COLORS;
    m_Colors.SetAll(c);
}

void SLayoutElement::OnColorNum(const char* v)
{
    uint32_t n = 0;
    if (!ReadHex(v, n))
        return;
    m_Colors.SetAll(RgbColor(n));
    m_Flags &= ~SLO_FLAG_SEG_COLORS;
}

// Gives a vertical gradient: "ff0000|0000ff" puts red in corners 0 and 1 and blue in corners 2 and
// 3.
void SLayoutElement::OnColorRange(const char* v)
{
    uint32_t top = 0;
    uint32_t bottom = 0;
    const char* rest = nullptr;
    if (!ReadHex(v, top, &rest))
        return;
    // Without a readable second colour the lower corners become opaque black.
    if (*rest == '|' && !ReadHex(rest + 1, bottom))
        bottom = 0;
    m_Colors.m_Corners[0] = m_Colors.m_Corners[1] = RgbColor(top);
    m_Colors.m_Corners[2] = m_Colors.m_Corners[3] = RgbColor(bottom);
    m_Flags &= ~SLO_FLAG_SEG_COLORS;
}

void SLayoutElement::OnFontFace(const char* v) { SetFontFace(v); }

void SLayoutElement::OnFontSize(const char* v)
{
    // A value without a number sets size 10. That is not the 255 mark, so the Seg's size does not
    // replace it.
    int32_t n = 10;
    ReadInt(v, n);
    m_FontSize = static_cast<uint8_t>(n);
}

void SLayoutElement::OnGlyphType(const char* v) { m_GlyphType = GlyphTypeOf(v); }

void SLayoutElement::OnGameObjType(const char* v) { m_GameObjType = GameObjTypeOf(v); }

void SLayoutElement::OnGameObjId(uint32_t index, const char* v)
{
    char* end = nullptr;
    // Read as 64 bits and then cut to 32, so that ids above INT_MAX keep their value where ReadInt
    // would pin them.
    long long n = strtoll(v, &end, 10);
    if (end != v && index < SLO_GAME_OBJ_IDS)
        m_GameObjIds[index] = static_cast<uint32_t>(n);
}

void SLayoutElement::OnDescription(const char* v) { m_Description.AssignCodePage(v); }

void SLayoutElement::OnShowDesc(const char* v)
{
    // Only the exact word "true" sets the flag; any other value clears it.
    m_Flags = strcmp(v, "true") == 0 ? (m_Flags | SLO_FLAG_SHOW_DESC) : (m_Flags & ~SLO_FLAG_SHOW_DESC);
}

void SLayoutElement::OnUnderline(const char* v)
{
    m_Flags = strcmp(v, "true") == 0 ? (m_Flags | SLO_FLAG_UNDERLINE) : (m_Flags & ~SLO_FLAG_UNDERLINE);
}

void SLayoutElement::OnLeading(const char* v)
{
    m_Leading = static_cast<uint8_t>(IntOrZero(v));
    // Cleared even for a leading of 0, so that an explicit 0 is not replaced by the Seg's leading.
    m_Flags &= ~SLO_FLAG_SEG_LEADING;
}

void SLayoutElement::OnPicWidth(const char* v) { m_PicWidth = IntOrZero(v); }

void SLayoutElement::OnPicHeight(const char* v) { m_PicHeight = IntOrZero(v); }

void SLayoutSeg::SetAttribute(const char* name, const char* v)
{
    int32_t n = 0;
    if (strcmp(name, "tha") == 0) {
        // "justify" has no mode of its own and centres the line.
        if (strcmp(v, "left") == 0)
            m_HAlign = SLOHA_LEFT;
        else if (strcmp(v, "right") == 0)
            m_HAlign = SLOHA_RIGHT;
        else if (strcmp(v, "center") == 0 || strcmp(v, "justify") == 0)
            m_HAlign = SLOHA_CENTER;
    } else if (strcmp(name, "f") == 0) {
        static const char* const kFlows[] = {"none", "left", "right", "wrap", "width"};
        // The index is stored as the flow, so the names have to keep the order of SLOFlow.
        for (uint32_t i = 0; i < 5; ++i)
            if (strcmp(v, kFlows[i]) == 0)
                m_Flow = i;
    } else if (strcmp(name, "sw") == 0) {
        if (ReadInt(v, n))
            m_SegWidth = NonNegative(n);
    } else if (strcmp(name, "ff") == 0) {
        // Clearing the buffer and copying one byte less than its size keeps the face terminated; a
        // longer name is cut.
        memset(m_FontFace, 0, sizeof(m_FontFace));
        strncpy(m_FontFace, v, sizeof(m_FontFace) - 1);
    } else if (strcmp(name, "c") == 0) {
        SLOColor c;
        SLOParseColorText(v, c);
        m_Colors.SetAll(c);
    } else if (strcmp(name, "cn") == 0) {
        uint32_t x = 0;
        if (ReadHex(v, x)) {
            SLOColor c = RgbColor(x);
            // Here the top byte is the alpha, unlike in an element's "cn": 80ff0000 is red at
            // 128/255.
            c.a = static_cast<float>(x >> 24) / 255.0f;
            m_Colors.SetAll(c);
        }
    } else if (strcmp(name, "le") == 0) {
        if (ReadInt(v, n))
            m_Leading = static_cast<uint8_t>(n);
    } else if (strcmp(name, "fgt") == 0) {
        m_GlyphType = GlyphTypeOf(v);
    } else if (strcmp(name, "fs") == 0) {
        if (ReadInt(v, n))
            m_FontSize = n;
    }
}

// Runs after the reading, so it sees the Seg's final attributes. The flags stay set, and a second
// run would therefore overwrite colours applied by SetTextColor in the meantime.
void SLayoutSeg::Inherit()
{
    for (SLayoutElement& e : m_Elems) {
        if (e.m_Flags & SLO_FLAG_SEG_COLORS)
            e.m_Colors = m_Colors;
        // A size of 255 written in the markup looks the same as none and takes the Seg's size as
        // well.
        if (e.m_FontSize == 255)
            e.m_FontSize = static_cast<uint8_t>(m_FontSize);
        if (e.m_GlyphType == -1)
            e.m_GlyphType = m_GlyphType;
        if (m_FontFace[0] && !e.m_FontFace[0])
            memcpy(e.m_FontFace, m_FontFace, sizeof(e.m_FontFace));
        if (e.m_Flags & SLO_FLAG_SEG_LEADING)
            e.m_Leading = m_Leading;
    }
}

// Sizes and margins cannot become negative: "-5" gives 0, and so does a value without a number.
void SLayoutRoot::SetAttribute(const char* name, const char* v)
{
    if (strcmp(name, "w") == 0)
        m_Width = NonNegative(IntOrZero(v));
    else if (strcmp(name, "h") == 0)
        m_Height = NonNegative(IntOrZero(v));
    else if (strcmp(name, "ml") == 0)
        m_MarginLeft = NonNegative(IntOrZero(v));
    else if (strcmp(name, "mr") == 0)
        m_MarginRight = NonNegative(IntOrZero(v));
    else if (strcmp(name, "mt") == 0)
        m_MarginTop = NonNegative(IntOrZero(v));
    else if (strcmp(name, "mb") == 0)
        m_MarginBottom = NonNegative(IntOrZero(v));
    else if (strcmp(name, "cfl") == 0)
        m_Clip = strcmp(v, "true") == 0;
}

void SReadLayoutMarkup(const char* markup, SLayoutRoot& root)
{
    if (!markup)
        return;
    Span all{markup, 0, strlen(markup)};
    size_t open, openEnd, content, contentEnd;
    // The outer tag may have any name. If no such tag encloses the text, root keeps what it had
    // and no Seg is added.
    if (!MatchOuter(all, open, openEnd, content, contentEnd))
        return;
    ForEachAttribute(Span{markup, open, openEnd + 1},
                     [&](const char* name, const char* value) { root.SetAttribute(name, value); });
    Span inner{markup, content, contentEnd};
    if (content < contentEnd && HasInnerTag(inner)) {
        size_t pos = content;
        for (;;) {
            // Only the start of the tag is compared, in any case, so "<SEG" and "<Seg" both open
            // one.
            size_t seg = FindCaseless(inner, pos, "<seg");
            if (seg == kNpos)
                break;
            size_t segOpenEnd = FindChar(inner, seg + 4, '>');
            if (segOpenEnd == kNpos)
                break;
            // The first "</seg>" closes the Seg, so Segs do not nest. It has to be written without
            // white space, unlike the closing tags of elements.
            size_t segClose = FindCaseless(inner, segOpenEnd + 1, "</seg>");
            // A Seg that is not closed is dropped and ends the reading; those before it remain.
            if (segClose == kNpos)
                break;
            ReadSeg(inner, seg, segOpenEnd, segClose, root);
            // 6 is the length of "</seg>".
            pos = segClose + 6;
        }
    }
    for (SLayoutSeg& seg : root.m_Segs)
        seg.Inherit();
}
