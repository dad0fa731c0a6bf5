// The game-text translator: two tables of member functions, one reader per tag and one writer
// per game-object kind.
#include "ui/gameui/richtext/translator.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "base/utf16.h"
#include "system/codepage.h"
#include "ui/gameui/richtext/field_scan.h"

using slo_scan::Cursor;

namespace {

// Turns the tag text of embedded game objects into elements and back, and also reads item ids and
// chat commands. TextToElemInfo splits a text into tag and value and picks a reader by tag; the
// reader fills m_ParseElem through a FieldReader that walks the "|" separated fields, or through
// SignedHexField for a lone signed number. ElemInfoToText goes the other way: the object kind
// picks a writer, which joins hexadecimal ids with texts converted by ToCodePage. All of it works
// on one instance, and results handed out by reference lie in its members, so the next call of the
// same method overwrites them.
constexpr size_t kTagTextMax = 255;
constexpr size_t kTagValueMax = 1535;
// Limit for one text field inside a value, counted in code page bytes before the conversion into
// an SLOString.
constexpr size_t kTagFieldMax = 255;
// Colour given to an element whose tag has a colour field when that field is not reached or not
// readable.
constexpr uint32_t kDefaultItemColor = 0xFF000000u;

// Lower case, without prefix or leading zeros: 31 gives "1f" and 0 gives "0". A 32-bit value needs
// eight digits at most, so the buffer is never short.
std::string HexText(uint32_t v)
{
    char buf[16];
    snprintf(buf, sizeof(buf), "%" PRIx32, v);
    return buf;
}

// A hexadecimal stream extraction into a signed 32-bit value: 0 when there is no number or the
// number does not fit.
uint32_t SignedHexField(const std::string& text)
{
    // Only the leading number counts and what follows is ignored, so "1f|2" gives 0x1f.
    Cursor c{text.data(), text.data() + text.size()};
    slo_scan::SkipSpace(c);
    bool negative = false;
    if (!c.AtEnd() && (*c.p == '+' || *c.p == '-')) {
        negative = *c.p == '-';
        ++c.p;
    }
    // The prefix is skipped only when a hex digit follows it; "0x" alone is read as the number 0,
    // ending at the "x".
    if (c.end - c.p >= 3 && c.p[0] == '0' && (c.p[1] == 'x' || c.p[1] == 'X') && isxdigit(static_cast<unsigned char>(c.p[2])))
        c.p += 2;
    int64_t v = 0;
    bool any = false;
    while (!c.AtEnd() && isxdigit(static_cast<unsigned char>(*c.p))) {
        char ch = *c.p;
        int d = ch <= '9' ? ch - '0' : (ch | 0x20) - 'a' + 10;
        // Stops growing once past 32 bits, so a long run of digits cannot overflow v. "123456789"
        // reaches 0x123456789, further digits are consumed without effect, and the range check
        // below turns the result into 0.
        if (v <= INT64_C(0x100000000))
            v = v * 16 + d;
        any = true;
        ++c.p;
    }
    if (!any)
        return 0;
    if (negative)
        v = -v;
    // The sign is applied before this check, so "-80000000" still fits while "80000000" gives 0.
    // "-1" comes back as 0xffffffff.
    if (v > INT32_MAX || v < INT32_MIN)
        return 0;
    return static_cast<uint32_t>(static_cast<int32_t>(v));
}

// Reads fields of one tag value into an element; every step fails once one field failed.
class FieldReader {
public:
    // Holds pointers into v and a reference to e, so both must outlive the reader.
    FieldReader(const std::string& v, SLOElemInfo& e) : m_C{v.data(), v.data() + v.size()}, m_E(e) {}

    // n ids joined by "|", into ids first, first + 1 ...
    FieldReader& Ids(uint32_t n, uint32_t first = 0)
    {
        for (uint32_t i = 0; i < n && m_Ok; ++i) {
            // The field count runs on across calls, so only the first field of the value goes
            // without a bar: Ids(3).Color(c) expects the form "1|2|3|ff".
            if (m_Fields > 0)
                Bar();
            uint32_t v = 0;
            if (m_Ok && slo_scan::Hex(m_C, v))
                m_E.SetGameObjIdByIdx(first + i, v);
            else
                m_Ok = false;
            ++m_Fields;
        }
        return *this;
    }
    // Leaves out untouched on failure, so a value preset by the caller stands.
    FieldReader& Color(uint32_t& out)
    {
        if (m_Fields > 0)
            Bar();
        uint32_t v = 0;
        if (m_Ok && slo_scan::Hex(m_C, v))
            out = v;
        else
            m_Ok = false;
        ++m_Fields;
        return *this;
    }
    // A text up to the next "|", then at least one "|" or space.
    FieldReader& Until(SLOString& out)
    {
        // The text is stored before the separator is looked for. A value that ends right after the
        // text therefore keeps it, and only the fields after it fail.
        Text(out, "|");
        if (m_Ok && !slo_scan::Skip(m_C, "| "))
            m_Ok = false;
        return *this;
    }
    // Every remaining byte.
    FieldReader& Rest(SLOString& out)
    {
        Text(out, "");
        return *this;
    }

private:
    void Bar()
    {
        if (m_Ok && !slo_scan::Literal(m_C, '|'))
            m_Ok = false;
    }
    // Until has already consumed the separator behind its text, so a text that follows another
    // must not ask for a bar again; m_TextAfterSkip turns that check off. A text straight after
    // ids or a colour still needs its bar.
    void Text(SLOString& out, const char* stop)
    {
        if (m_Fields > 0 && !m_TextAfterSkip)
            Bar();
        std::string s;
        if (m_Ok && slo_scan::RunUntil(m_C, stop, kTagFieldMax, s))
            out.AssignCodePage(s.c_str());
        else
            m_Ok = false;
        m_TextAfterSkip = true;
        ++m_Fields;
    }

    Cursor m_C;
    SLOElemInfo& m_E;
    // Once false it stays false for the rest of the chain; fields stored before the failure are
    // not taken back.
    bool m_Ok = true;
    bool m_TextAfterSkip = false;
    uint32_t m_Fields = 0;
};

}  // namespace

SUITranslator& SUITranslator::Instance()
{
    static SUITranslator instance;
    return instance;
}

// The starting 128 bytes serve texts of up to 31 units, for which ToCodePage asks 4 * 31 + 1 = 125
// bytes.
SUITranslator::SUITranslator() : m_ConvBuf(128, 0)
{
    // Players have no entry, so an element read from "PL" is written as the empty text. Items have
    // a single writer, so one read from "I" is written as "CI".
    m_Writers = {
        {SLOGOT_COUNTENANCE, &SUITranslator::WriteCountenance},
        {SLOGOT_VOICE, &SUITranslator::WriteVoice},
        {SLOGOT_ITEM, &SUITranslator::WriteColorItem},
        {SLOGOT_MAP, &SUITranslator::WriteMap},
        {SLOGOT_NPC, &SUITranslator::WriteNpc},
        {SLOGOT_POSITION, &SUITranslator::WritePosition},
        {SLOGOT_QUEST, &SUITranslator::WriteQuest},
        {SLOGOT_SKILL, &SUITranslator::WriteSkill},
        {SLOGOT_CREATURE, &SUITranslator::WriteCreature},
        {SLOGOT_ACHIEVEMENT, &SUITranslator::WriteAchievement},
        {SLOGOT_TITLE, &SUITranslator::WriteTitle},
        {SLOGOT_MOUNT, &SUITranslator::WriteMount},
        {SLOGOT_REPLAY, &SUITranslator::WriteReplay},
        {SLOGOT_COM1, &SUITranslator::WriteCom<1, 0>},
        {SLOGOT_COM2, &SUITranslator::WriteCom<2, 0>},
        {SLOGOT_COM3, &SUITranslator::WriteCom<3, 0>},
        {SLOGOT_COM4, &SUITranslator::WriteCom<4, 0>},
        {SLOGOT_COM5, &SUITranslator::WriteCom<5, 0>},
        {SLOGOT_COM6, &SUITranslator::WriteCom<6, 0>},
        {SLOGOT_COM1C, &SUITranslator::WriteCom<1, 1>},
        {SLOGOT_COM2C, &SUITranslator::WriteCom<2, 1>},
        {SLOGOT_COM3C, &SUITranslator::WriteCom<3, 1>},
        {SLOGOT_COM4C, &SUITranslator::WriteCom<4, 1>},
        {SLOGOT_COM5C, &SUITranslator::WriteCom<5, 1>},
        {SLOGOT_COM6C, &SUITranslator::WriteCom<6, 1>},
        {SLOGOT_COM1CD, &SUITranslator::WriteCom<1, 2>},
        {SLOGOT_COM2CD, &SUITranslator::WriteCom<2, 2>},
        {SLOGOT_COM3CD, &SUITranslator::WriteCom<3, 2>},
        {SLOGOT_COM4CD, &SUITranslator::WriteCom<4, 2>},
        {SLOGOT_COM5CD, &SUITranslator::WriteCom<5, 2>},
        {SLOGOT_COM6CD, &SUITranslator::WriteCom<6, 2>},
    };
    // Keys must match the tag exactly, case included. "I" and "CI" both yield SLOGOT_ITEM. In C1
    // to C6 the digit is the number of ids; a further C adds a content text and CD a content and a
    // description.
    m_Readers = {
        {"C", &SUITranslator::ReadCountenance},
        {"V", &SUITranslator::ReadVoice},
        {"CI", &SUITranslator::ReadColorItem},
        {"I", &SUITranslator::ReadItem},
        {"M", &SUITranslator::ReadMap},
        {"N", &SUITranslator::ReadNpc},
        {"PL", &SUITranslator::ReadPlayer},
        {"P", &SUITranslator::ReadPosition},
        {"Q", &SUITranslator::ReadQuest},
        {"S", &SUITranslator::ReadSkill},
        {"CR", &SUITranslator::ReadCreature},
        {"ACH", &SUITranslator::ReadAchievement},
        {"T", &SUITranslator::ReadTitle},
        {"MT", &SUITranslator::ReadMount},
        {"REP", &SUITranslator::ReadReplay},
        {"C1", &SUITranslator::ReadCom<1, 0>},
        {"C2", &SUITranslator::ReadCom<2, 0>},
        {"C3", &SUITranslator::ReadCom<3, 0>},
        {"C4", &SUITranslator::ReadCom<4, 0>},
        {"C5", &SUITranslator::ReadCom<5, 0>},
        {"C6", &SUITranslator::ReadCom<6, 0>},
        {"C1C", &SUITranslator::ReadCom<1, 1>},
        {"C2C", &SUITranslator::ReadCom<2, 1>},
        {"C3C", &SUITranslator::ReadCom<3, 1>},
        {"C4C", &SUITranslator::ReadCom<4, 1>},
        {"C5C", &SUITranslator::ReadCom<5, 1>},
        {"C6C", &SUITranslator::ReadCom<6, 1>},
        {"C1CD", &SUITranslator::ReadCom<1, 2>},
        {"C2CD", &SUITranslator::ReadCom<2, 2>},
        {"C3CD", &SUITranslator::ReadCom<3, 2>},
        {"C4CD", &SUITranslator::ReadCom<4, 2>},
        {"C5CD", &SUITranslator::ReadCom<5, 2>},
        {"C6CD", &SUITranslator::ReadCom<6, 2>},
    };
}

// "<M=1f>" splits into the tag "M" and the value "1f", and ReadMap then stores 0x1f as id 0.
// Whether a ">" really closes the value is not checked.
SLOElemInfo& SUITranslator::TextToElemInfo(const char* text)
{
    // Cleared before anything else, so null, empty text and an unknown tag all return an element
    // with nothing left over from the last call.
    m_ParseElem = SLOElemInfo();
    if (!text || !*text)
        return m_ParseElem;
    Cursor c{text, text + strlen(text)};
    std::string tag;
    std::string value;
    bool split = slo_scan::Skip(c, "< ") && slo_scan::RunUntil(c, "=", kTagTextMax, tag) && slo_scan::Skip(c, "= ") &&
                 slo_scan::RunUntil(c, ">", kTagValueMax, value);
    // Failing to split is no error: the whole text as passed in, with its leading characters,
    // becomes the content.
    if (!split) {
        m_ParseElem.SetContent(text);
        return m_ParseElem;
    }
    auto it = m_Readers.find(tag);
    if (it == m_Readers.end())
        return m_ParseElem;
    // Readers report no failure, so a malformed value still yields a picture element of the tag's
    // kind, holding the fields read before the bad one.
    m_ParseElem.SetElemType(SLOET_IMAGE);
    (this->*(it->second))(value);
    return m_ParseElem;
}

// Id 0 is read twice. Ids fills both slots, then SignedHexField rereads the leading number and has
// the last word on id 0, which makes it 0 when that number is outside the signed range.
void SUITranslator::ReadCountenance(const std::string& v)
{
    m_ParseElem.SetGameObjType(SLOGOT_COUNTENANCE);
    FieldReader(v, m_ParseElem).Ids(2);
    m_ParseElem.SetGameObjIdByIdx(0, SignedHexField(v));
}

// Everything behind the first bar is content, further bars included: "1|a|b" gives id 1 and the
// content "a|b".
void SUITranslator::ReadVoice(const std::string& v)
{
    m_ParseElem.SetGameObjType(SLOGOT_VOICE);
    FieldReader(v, m_ParseElem).Ids(1).Rest(m_ParseElem.m_Content);
}

// The colour is the seventh field. One unreadable id stops the chain, and the element then gets
// the default colour.
void SUITranslator::ReadColorItem(const std::string& v)
{
    m_ParseElem.SetGameObjType(SLOGOT_ITEM);
    uint32_t color = kDefaultItemColor;
    FieldReader(v, m_ParseElem).Ids(6).Color(color);
    m_ParseElem.SetColorNum(color);
}

// The short item form sets ids 0 to 3 only; the other ids and the colour stay as the fresh element
// has them.
void SUITranslator::ReadItem(const std::string& v)
{
    m_ParseElem.SetGameObjType(SLOGOT_ITEM);
    FieldReader(v, m_ParseElem).Ids(4);
}

// Without a usable number this writes 0 into id 0, where a failed Ids would leave the slot alone.
// ReadNpc, ReadQuest and ReadSkill work the same way.
void SUITranslator::ReadMap(const std::string& v)
{
    m_ParseElem.SetGameObjType(SLOGOT_MAP);
    m_ParseElem.SetGameObjIdByIdx(0, SignedHexField(v));
}

void SUITranslator::ReadNpc(const std::string& v)
{
    m_ParseElem.SetGameObjType(SLOGOT_NPC);
    m_ParseElem.SetGameObjIdByIdx(0, SignedHexField(v));
}

// The text goes into the description, not into the content as in ReadVoice.
void SUITranslator::ReadPlayer(const std::string& v)
{
    m_ParseElem.SetGameObjType(SLOGOT_PLAYER);
    FieldReader(v, m_ParseElem).Ids(1).Rest(m_ParseElem.m_Description);
}

void SUITranslator::ReadPosition(const std::string& v)
{
    m_ParseElem.SetGameObjType(SLOGOT_POSITION);
    FieldReader(v, m_ParseElem).Ids(4);
}

void SUITranslator::ReadQuest(const std::string& v)
{
    m_ParseElem.SetGameObjType(SLOGOT_QUEST);
    m_ParseElem.SetGameObjIdByIdx(0, SignedHexField(v));
}

void SUITranslator::ReadSkill(const std::string& v)
{
    m_ParseElem.SetGameObjType(SLOGOT_SKILL);
    m_ParseElem.SetGameObjIdByIdx(0, SignedHexField(v));
}

// "1|2|3|ff00|abc" gives the ids 1, 2 and 3, the colour 0xff00 and the description "abc". The
// field order must stay that of WriteCreature.
void SUITranslator::ReadCreature(const std::string& v)
{
    m_ParseElem.SetGameObjType(SLOGOT_CREATURE);
    uint32_t color = kDefaultItemColor;
    FieldReader(v, m_ParseElem).Ids(3).Color(color).Rest(m_ParseElem.m_Description);
    m_ParseElem.SetColorNum(color);
}

void SUITranslator::ReadAchievement(const std::string& v)
{
    m_ParseElem.SetGameObjType(SLOGOT_ACHIEVEMENT);
    FieldReader(v, m_ParseElem).Ids(1);
}

void SUITranslator::ReadTitle(const std::string& v)
{
    m_ParseElem.SetGameObjType(SLOGOT_TITLE);
    FieldReader(v, m_ParseElem).Ids(1);
}

void SUITranslator::ReadMount(const std::string& v)
{
    m_ParseElem.SetGameObjType(SLOGOT_MOUNT);
    uint32_t color = kDefaultItemColor;
    FieldReader(v, m_ParseElem).Ids(3).Color(color).Rest(m_ParseElem.m_Description);
    m_ParseElem.SetColorNum(color);
}

// The content ends at its first bar, while the description takes all that remains and may hold
// bars itself.
void SUITranslator::ReadReplay(const std::string& v)
{
    m_ParseElem.SetGameObjType(SLOGOT_REPLAY);
    FieldReader(v, m_ParseElem).Ids(4).Until(m_ParseElem.m_Content).Rest(m_ParseElem.m_Description);
}

template <int N, int Texts>
void SUITranslator::ReadCom(const std::string& v)
{
    // Relies on the six kinds of each family having consecutive values: N = 3 with one text gives
    // SLOGOT_COM1C + 2, which has to equal SLOGOT_COM3C for m_Writers to find the right writer.
    uint32_t base = Texts == 0 ? SLOGOT_COM1 : Texts == 1 ? SLOGOT_COM1C : SLOGOT_COM1CD;
    m_ParseElem.SetGameObjType(base + N - 1);
    FieldReader r(v, m_ParseElem);
    r.Ids(N);
    if (Texts == 1)
        r.Until(m_ParseElem.m_Content);
    else if (Texts == 2)
        r.Until(m_ParseElem.m_Content).Rest(m_ParseElem.m_Description);
}

// With the marker "*", a map element of id 31 becomes "*M=1f*". A plain element has no tag, so its
// content is returned without the marker.
std::string SUITranslator::ElemInfoToText(const SLOElemInfo& elem, char marker)
{
    auto it = m_Writers.find(elem.GetGameObjType());
    if (it != m_Writers.end())
        return marker + (this->*(it->second))(elem) + marker;
    if (elem.GetGameObjType() == SLOGOT_NOTHING)
        return ToCodePage(elem.m_Content);
    return std::string();
}

std::string SUITranslator::WriteCountenance(const SLOElemInfo& e)
{
    return "C=" + HexText(e.m_GameObjIds[0]) + "|" + HexText(e.m_GameObjIds[1]);
}

std::string SUITranslator::WriteVoice(const SLOElemInfo& e)
{
    return "V=" + HexText(e.m_GameObjIds[0]) + "|" + ToCodePage(e.m_Content);
}

// All six ids are written, zeros too, because ReadColorItem finds the colour by its position.
std::string SUITranslator::WriteColorItem(const SLOElemInfo& e)
{
    std::string s = "CI=";
    for (uint32_t i = 0; i < 6; ++i)
        s += HexText(e.m_GameObjIds[i]) + "|";
    return s + HexText(e.Get16HexColor());
}

std::string SUITranslator::WriteMap(const SLOElemInfo& e) { return "M=" + HexText(e.m_GameObjIds[0]); }
std::string SUITranslator::WriteNpc(const SLOElemInfo& e) { return "N=" + HexText(e.m_GameObjIds[0]); }
std::string SUITranslator::WriteQuest(const SLOElemInfo& e) { return "Q=" + HexText(e.m_GameObjIds[0]); }
std::string SUITranslator::WriteSkill(const SLOElemInfo& e) { return "S=" + HexText(e.m_GameObjIds[0]); }
std::string SUITranslator::WriteAchievement(const SLOElemInfo& e) { return "ACH=" + HexText(e.m_GameObjIds[0]); }
std::string SUITranslator::WriteTitle(const SLOElemInfo& e) { return "T=" + HexText(e.m_GameObjIds[0]); }

std::string SUITranslator::WritePosition(const SLOElemInfo& e)
{
    return "P=" + HexText(e.m_GameObjIds[0]) + "|" + HexText(e.m_GameObjIds[1]) + "|" + HexText(e.m_GameObjIds[2]) +
           "|" + HexText(e.m_GameObjIds[3]);
}

std::string SUITranslator::WriteCreature(const SLOElemInfo& e)
{
    return "CR=" + HexText(e.m_GameObjIds[0]) + "|" + HexText(e.m_GameObjIds[1]) + "|" + HexText(e.m_GameObjIds[2]) +
           "|" + HexText(e.Get16HexColor()) + "|" + ToCodePage(e.m_Description);
}

std::string SUITranslator::WriteMount(const SLOElemInfo& e)
{
    return "MT=" + HexText(e.m_GameObjIds[0]) + "|" + HexText(e.m_GameObjIds[1]) + "|" + HexText(e.m_GameObjIds[2]) +
           "|" + HexText(e.Get16HexColor()) + "|" + ToCodePage(e.m_Description);
}

std::string SUITranslator::WriteReplay(const SLOElemInfo& e)
{
    std::string s = "REP=";
    for (uint32_t i = 0; i < 4; ++i)
        s += HexText(e.m_GameObjIds[i]) + "|";
    // Both texts pass through the one conversion buffer, so the content is copied into s before
    // the description is converted over it.
    s += ToCodePage(e.m_Content);
    return s + "|" + ToCodePage(e.m_Description);
}

// WriteCom<3, 2> gives "C3CD=1|2|3|content|description"; the tag built here must equal the key of
// the matching reader.
template <int N, int Texts>
std::string SUITranslator::WriteCom(const SLOElemInfo& e)
{
    std::string s = "C" + std::to_string(N) + (Texts >= 1 ? "C" : "") + (Texts == 2 ? "D" : "") + "=";
    for (int i = 0; i < N; ++i)
        s += (i ? "|" : "") + HexText(e.m_GameObjIds[i]);
    if (Texts >= 1)
        s += "|" + std::string(ToCodePage(e.m_Content));
    if (Texts == 2)
        s += "|" + std::string(ToCodePage(e.m_Description));
    return s;
}

uint16_t SUITranslator::GetElemInfoUIntCount(const SLOElemInfo& elem) const
{
    return static_cast<uint16_t>(elem.m_Content.Length());
}

// An index at or past the count gives 0 instead of reading outside the content.
uint16_t SUITranslator::ElemInfoToUIntByIdx(const SLOElemInfo& elem, uint32_t idx) const
{
    return idx < GetElemInfoUIntCount(elem) ? elem.m_Content[idx] : 0;
}

std::string SUITranslator::GetAnsiContext(const SLOElemInfo& elem) { return ToCodePage(elem.m_Content); }
std::string SUITranslator::GetAnsiDescription(const SLOElemInfo& elem) { return ToCodePage(elem.m_Description); }

// The returned pointer is good only until the next call, which may refill or reallocate m_ConvBuf;
// callers copy it into a std::string at once.
const char* SUITranslator::ToCodePage(const SLOString& s)
{
    size_t n = s.Length();
    // Four bytes per unit fit the longest form of any code page (UTF-8 takes three per unit).
    if (m_ConvBuf.size() < 4 * n + 1)
        m_ConvBuf.assign(4 * n + 1, 0);
    m_ConvBuf[0] = 0;
    if (n == 0)
        return m_ConvBuf.data();
    const char* cp = SLOGetCodePage();
    int size = static_cast<int>(m_ConvBuf.size());
    if (SConvertFromUTF16LE(s.Data(), static_cast<int>(n), m_ConvBuf.data(), size, cp) >= 0)
        return m_ConvBuf.data();
    // Keep what converts before the first character that does not.
    size_t out = 0;
    char piece[16];
    for (size_t i = 0; i < n;) {
        // A surrogate pair is converted as one piece, since half of it is no character. A high
        // surrogate in last place goes alone.
        int units = (SIsUtf16High(s[i]) && i + 1 < n) ? 2 : 1;
        int bytes = SConvertFromUTF16LE(s.Data() + i, units, piece, sizeof(piece), cp);
        // The extra byte keeps room for the terminator written after the loop.
        if (bytes < 0 || out + static_cast<size_t>(bytes) + 1 > m_ConvBuf.size())
            break;
        memcpy(m_ConvBuf.data() + out, piece, static_cast<size_t>(bytes));
        out += static_cast<size_t>(bytes);
        i += static_cast<size_t>(units);
    }
    m_ConvBuf[out] = 0;
    SLOWriteLog("SUITranslator: text cut at a character the UI code page does not hold");
    return m_ConvBuf.data();
}

// Reading stops at the first field that fails: "1|a" gives genre 1 and detail 10, while particular
// and level stay -1. The result is a member reset by each call.
SUITranslator::SItemType& SUITranslator::ParseItemType(const char* text)
{
    m_ItemType = SItemType();
    if (!text)
        return m_ItemType;
    Cursor c{text, text + strlen(text)};
    int32_t* fields[4] = {&m_ItemType.m_Genre, &m_ItemType.m_Detail, &m_ItemType.m_Particular, &m_ItemType.m_Level};
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && !slo_scan::Literal(c, '|'))
            break;
        uint32_t v = 0;
        if (!slo_scan::Hex(c, v))
            break;
        *fields[i] = static_cast<int32_t>(v);
    }
    return m_ItemType;
}

// "/roll 100" gives 2 with the command "roll" and the param "100"; "/roll" gives 1 with an empty
// param. Null is treated like the empty text and gives -1.
int32_t SUITranslator::ParseCommand(const char* text)
{
    if (!text)
        text = "";
    size_t len = strlen(text);
    // Tested before the fields are cleared, so after an overlong text GetCommand and GetParam
    // still return the previous command.
    if (len >= 256)
        return 0;
    Cursor c{text, text + len};
    m_Command.clear();
    m_Param.clear();
    if (c.AtEnd())
        return -1;
    if (!slo_scan::Literal(c, '/'))
        return 0;
    if (c.AtEnd())
        return -1;
    // The text's own length serves as the limit, so neither field can be cut short by it.
    if (!slo_scan::RunUntil(c, " ", len, m_Command))
        return 0;
    slo_scan::SkipSpace(c);
    if (!slo_scan::RunUntil(c, " ", len, m_Param))
        return 1;
    return 2;
}

// One shared scratch element, emptied on each request, so asking again wipes what an earlier
// caller still holds by reference. It is separate from m_ParseElem, so a parse result survives.
SLOElemInfo& SUITranslator::GetTmpElem()
{
    m_TmpElem.Reset();
    return m_TmpElem;
}
