// The chat label parser and its thirteen tag handlers. Numbers here are decimal except where a
// handler reads colours or URL values; the game-text translator reads the same "I" and "S" tags
// as hexadecimal: two formats of two different text sources.
#include "ui/gameui/richtext/lable_parser.h"

#include <cstring>

#include "ui/gameui/richtext/field_scan.h"

using slo_scan::Cursor;

namespace {

// Decimal numbers joined by "|" into data first, first + 1 ...; false once one does not parse.
bool DecList(Cursor& c, SUILableInfo& info, uint32_t n, uint32_t first = 0)
{
    // Stops at the first number that does not parse, and the ones read before it stay in m_Data.
    // For "5|x" with n = 2, slot 0 holds 5, slot 1 keeps the 0 set by ParseText, and the result is
    // false. first + n must not pass the six slots of m_Data, as nothing here checks it.
    for (uint32_t i = 0; i < n; ++i) {
        if (i > 0 && !slo_scan::Literal(c, '|'))
            return false;
        int32_t v = 0;
        if (!slo_scan::Dec(c, v))
            return false;
        // A negative number keeps its bits in the unsigned slot: -1 is stored as 4294967295, and
        // GetDataAsInt turns it back into -1.
        info.m_Data[first + i] = static_cast<uint32_t>(v);
    }
    return true;
}

bool HexField(Cursor& c, SUILableInfo& info, uint32_t i)
{
    uint32_t v = 0;
    if (!slo_scan::Hex(c, v, 8))
        return false;
    info.m_Data[i] = v;
    return true;
}

// The cursor points into v and owns nothing, so v must outlive it. In the handlers v is
// ParseText's local value, which lives until Parse returns.
Cursor Over(const std::string& v) { return Cursor{v.data(), v.data() + v.size()}; }

// A handler of one kind whose value is n decimal numbers.
class SNumbers : public SUILableParseFunc {
public:
    SNumbers(const char* tag, int32_t kind, uint32_t n) : SUILableParseFunc(tag), m_Kind(kind), m_N(n) {}
    void Parse(SUILableInfo& info, const std::string& value) override
    {
        // The kind is set before the numbers are read, so a malformed value still reports its
        // kind, with zeros in the slots that were not reached.
        info.m_Type = m_Kind;
        Cursor c = Over(value);
        DecList(c, info, m_N);
    }

private:
    int32_t m_Kind;
    uint32_t m_N;
};

// A handler whose whole value is the content.
class SWholeText : public SUILableParseFunc {
public:
    SWholeText(const char* tag, int32_t kind) : SUILableParseFunc(tag), m_Kind(kind) {}
    void Parse(SUILableInfo& info, const std::string& value) override
    {
        info.m_Type = m_Kind;
        // The value is not scanned further, so any "|" or space in it stays part of the content.
        info.m_Content = value;
    }

private:
    int32_t m_Kind;
};

class SUIParseCountenance : public SNumbers {
public:
    SUIParseCountenance() : SNumbers("C", 0, 1) {}
};
class SUIParseItem : public SNumbers {
public:
    // Six numbers fill m_Data completely; a larger count would write past its end.
    SUIParseItem() : SNumbers("I", 1, 6) {}
};
class SUIParseNpc : public SNumbers {
public:
    SUIParseNpc() : SNumbers("N", 3, 1) {}
};
class SUIParsePosition : public SNumbers {
public:
    SUIParsePosition() : SNumbers("P", 5, 4) {}
};
class SUIParseQuest : public SNumbers {
public:
    SUIParseQuest() : SNumbers("Q", 6, 1) {}
};
class SUIParseScript : public SNumbers {
public:
    SUIParseScript() : SNumbers("SC", 7, 6) {}
};
class SUIParseSound : public SNumbers {
public:
    SUIParseSound() : SNumbers("SND", 9, 1) {}
};
class SUIParsePlayer : public SWholeText {
public:
    SUIParsePlayer() : SWholeText("PL", 4) {}
};
class SUIParseFun : public SWholeText {
public:
    SUIParseFun() : SWholeText("FUN", 12) {}
};

class SUIParseMap : public SUILableParseFunc {
public:
    SUIParseMap() : SUILableParseFunc("M") {}
    void Parse(SUILableInfo& info, const std::string& value) override
    {
        info.m_Type = 2;
        Cursor c = Over(value);
        std::string text;
        // The text is stored only after both numbers and the second "|" have been read. If any
        // step fails, m_Content still holds the text of an earlier command, while the numbers read
        // so far stay.
        if (DecList(c, info, 2) && slo_scan::Literal(c, '|')) {
            slo_scan::SkipSpace(c);
            if (slo_scan::RunUntil(c, " \t\n\v\f\r", 255, text))
                info.m_Content = text;
        }
    }
};

class SUIParseSkill : public SUILableParseFunc {
public:
    SUIParseSkill() : SUILableParseFunc("S") {}
    void Parse(SUILableInfo& info, const std::string& value) override
    {
        info.m_Type = 8;
        Cursor c = Over(value);
        std::string text;
        // Here the text comes before the numbers. It is stored even if they are missing or
        // malformed, and an unreadable text ends the parse with both numbers at 0.
        if (!slo_scan::RunUntil(c, "| ", 255, text))
            return;
        info.m_Content = text;
        if (slo_scan::Skip(c, "| "))
            DecList(c, info, 2);
    }
};

class SUIParseColorText : public SUILableParseFunc {
public:
    SUIParseColorText() : SUILableParseFunc("CT") {}
    void Parse(SUILableInfo& info, const std::string& value) override
    {
        info.m_Type = 10;
        Cursor c = Over(value);
        std::string text;
        // Only "|" is given as the end of the text, so spaces may stand inside it, unlike in the
        // "S" and "URL" handlers.
        if (!slo_scan::RunUntil(c, "|", 511, text))
            return;
        info.m_Content = text;
        // Slot 0 is read as hexadecimal and slot 1 as decimal. With "Hi|ff|10" the content is
        // "Hi", slot 0 is 255 and slot 1 is 10.
        if (!slo_scan::Skip(c, "| ") || !HexField(c, info, 0) || !slo_scan::Literal(c, '|'))
            return;
        DecList(c, info, 1, 1);
    }
};

class SUIParseURL : public SUILableParseFunc {
public:
    SUIParseURL() : SUILableParseFunc("URL") {}
    void Parse(SUILableInfo& info, const std::string& value) override
    {
        info.m_Type = 11;
        Cursor c = Over(value);
        std::string text;
        if (!slo_scan::RunUntil(c, "| ", 511, text))
            return;
        info.m_Content = text;
        // Both numbers are hexadecimal, and the chain stops at the first failure, so slot 1 is
        // filled only after slot 0 and its "|".
        if (slo_scan::Skip(c, "| ") && HexField(c, info, 0) && slo_scan::Literal(c, '|'))
            HexField(c, info, 1);
    }
};

}  // namespace

SUILableParser& SUILableParser::Instance()
{
    static SUILableParser instance;
    return instance;
}

SUILableParser::SUILableParser()
{
    std::unique_ptr<SUILableParseFunc> handlers[] = {
        std::make_unique<SUIParseCountenance>(), std::make_unique<SUIParseItem>(),
        std::make_unique<SUIParseMap>(),         std::make_unique<SUIParseNpc>(),
        std::make_unique<SUIParsePlayer>(),      std::make_unique<SUIParsePosition>(),
        std::make_unique<SUIParseQuest>(),       std::make_unique<SUIParseScript>(),
        std::make_unique<SUIParseSkill>(),       std::make_unique<SUIParseSound>(),
        std::make_unique<SUIParseColorText>(),   std::make_unique<SUIParseURL>(),
        std::make_unique<SUIParseFun>(),
    };
    for (auto& h : handlers) {
        std::string tag = h->Tag();
        // The map takes ownership. Tags must differ, since a second handler with the same tag
        // would replace and destroy the first.
        m_Handlers[tag] = std::move(h);
    }
}

SUILableInfo& SUILableParser::ParseText(const char* text)
{
    // One record serves all calls, so numbers and kind are cleared first; otherwise a short
    // command would show the numbers of the one before it.
    for (uint32_t& d : m_Info.m_Data)
        d = 0;
    m_Info.m_Type = -1;
    if (!text)
        return m_Info;
    Cursor c{text, text + strlen(text)};
    std::string tag;
    std::string value;
    slo_scan::Skip(c, "< ");
    // For "<N=42>" the tag is "N" and the value is "42", which gives type 3 and 42 in slot 0. If
    // any part is missing, the record goes back with type -1 and zeros.
    if (!slo_scan::RunUntil(c, "=", 255, tag) || !slo_scan::Skip(c, "= ") || !slo_scan::RunUntil(c, ">", 1023, value))
        return m_Info;
    auto it = m_Handlers.find(tag);
    // An unknown tag is no error: the type stays -1, which is how the caller can tell that nothing
    // was decoded.
    if (it != m_Handlers.end())
        it->second->Parse(m_Info, value);
    return m_Info;
}
