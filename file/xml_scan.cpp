// Depth check over XML text that follows the XML library's tokenising rules step by step.
//
// The library stops at its first error, so only text it accepts matters: wherever it would fail,
// the scan just stops too. Character references may run over markup (see Entity). Bytes are
// looked at one by one; in a UTF-8 document the library steps over whole multi-byte sequences,
// which can swallow a quote, a '<' or the terminator when a sequence is cut off, so such a
// document is refused before anything else.
#include "file/xml_scan.h"

#include <cstring>

#include <tinyxml.h>

namespace znvxml {

namespace {

enum Encoding { kUnknown, kUtf8, kLegacy };

bool IsSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsAlpha(unsigned char c)
{
    return c >= 127 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsNameChar(unsigned char c)
{
    return IsAlpha(c) || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' || c == ':';
}

unsigned char Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

bool StartsWith(const unsigned char* p, const char* tag, bool ignoreCase)
{
    for (; *tag; ++p, ++tag) {
        const unsigned char t = static_cast<unsigned char>(*tag);
        if (ignoreCase ? Lower(*p) != Lower(t) : *p != t)
            return false;
    }
    return true;
}

// True when every multi-byte lead byte from p on is followed by the continuation bytes the
// library will step over: then no step ends beyond an ASCII byte or the terminator.
bool SequencesComplete(const unsigned char* p)
{
    for (; *p; ++p) {
        const int len = TiXmlBase::utf8ByteTable[*p];
        for (int i = 1; i < len; ++i)
            if (p[i] < 0x80)
                return false;
    }
    return true;
}

// The library's reading of "&...;" in text and quoted values: "&#x" (or "&#") runs to the first
// ';' and is taken whole when the characters after the last 'x' (or '#') before it are hex (or
// decimal) digits, whatever lies before them, '<' and quotes included; otherwise the library
// stops. Named entities hold no markup characters. Returns the position after the entity.
const unsigned char* Entity(const unsigned char* p)
{
    if (p[1] != '#' || p[2] == 0)
        return p + 1;
    const bool hex = p[2] == 'x';
    if (hex && p[3] == 0)
        return nullptr;
    const unsigned char* semi = reinterpret_cast<const unsigned char*>(strchr(reinterpret_cast<const char*>(p + (hex ? 3 : 2)), ';'));
    if (semi == nullptr)
        return nullptr;
    for (const unsigned char* q = semi - 1; *q != (hex ? 'x' : '#'); --q) {
        const bool digit = (*q >= '0' && *q <= '9') || (hex && ((*q >= 'a' && *q <= 'f') || (*q >= 'A' && *q <= 'F')));
        if (!digit)
            return nullptr;
    }
    return semi + 1;
}

// Text read by the library up to `end` (text up to '<', a quoted value up to its quote): the
// position of that end, or null where the library stops.
const unsigned char* TextTo(const unsigned char* p, unsigned char end)
{
    while (p != nullptr && *p && *p != end)
        p = *p == '&' ? Entity(p) : p + 1;
    return p != nullptr && *p ? p : nullptr;
}

class Scanner {
public:
    Scanner(const unsigned char* text, int limit) : m_Text(text), m_Limit(limit) {}

    ScanResult Run();

private:
    const unsigned char* SkipSpace(const unsigned char* p) const;
    const unsigned char* Node(const unsigned char* p, int depth);
    const unsigned char* Declaration(const unsigned char* p);
    const unsigned char* Attribute(const unsigned char* p, const unsigned char** value, size_t* valueLen);
    const unsigned char* Element(const unsigned char* p, int depth);
    const unsigned char* Content(const unsigned char* p, int depth);
    void SetEncoding(Encoding enc, const unsigned char* from);

    const unsigned char* m_Text;
    int m_Limit;
    Encoding m_Encoding = kUnknown;
    bool m_TooDeep = false;
    bool m_Malformed = false;
    // The last "encoding" value of the last declaration, as written.
    const unsigned char* m_DeclEncoding = nullptr;
    size_t m_DeclEncodingLen = 0;
};

void Scanner::SetEncoding(Encoding enc, const unsigned char* from)
{
    m_Encoding = enc;
    if (enc == kUtf8 && !SequencesComplete(from))
        m_Malformed = true;
}

const unsigned char* Scanner::SkipSpace(const unsigned char* p) const
{
    for (;;) {
        // In UTF-8 the library also skips byte-order marks (and U+FFFE, U+FFFF) as white space.
        if (m_Encoding == kUtf8 && p[0] == 0xEF &&
            ((p[1] == 0xBB && p[2] == 0xBF) || (p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF)))) {
            p += 3;
        } else if (IsSpace(*p)) {
            ++p;
        } else {
            return p;
        }
    }
}

ScanResult Scanner::Run()
{
    const unsigned char* p = m_Text;
    if (p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        SetEncoding(kUtf8, p);
    p = SkipSpace(p);
    while (p != nullptr && *p == '<' && !m_Malformed) {
        const bool declaration = StartsWith(p, "<?xml", true);
        p = Node(p, 0);
        if (m_TooDeep)
            return kScanTooDeep;
        if (p == nullptr)
            break;
        // The first top-level declaration read while the encoding is open decides it.
        if (m_Encoding == kUnknown && declaration) {
            const unsigned char* e = m_DeclEncoding;
            const size_t n = m_DeclEncodingLen;
            if (e != nullptr && memchr(e, '&', n) != nullptr) {
                // The library decodes entities in the value first; such a name is not worth
                // following.
                return kScanMalformed;
            }
            const bool utf8 = n == 0 || (n >= 5 && StartsWith(e, "UTF-8", true)) || (n >= 4 && StartsWith(e, "UTF8", true));
            SetEncoding(utf8 ? kUtf8 : kLegacy, p);
        }
        p = SkipSpace(p);
    }
    return m_Malformed ? kScanMalformed : kScanOk;
}

// p is at '<'. Returns where the library continues, or null where it stops.
const unsigned char* Scanner::Node(const unsigned char* p, int depth)
{
    if (StartsWith(p, "<?xml", true))
        return Declaration(p + 5);
    if (StartsWith(p, "<!--", false)) {
        const char* end = strstr(reinterpret_cast<const char*>(p + 4), "-->");
        if (end == nullptr)
            return p + strlen(reinterpret_cast<const char*>(p));
        return reinterpret_cast<const unsigned char*>(end) + 3;
    }
    if (StartsWith(p, "<![CDATA[", false)) {
        const char* end = strstr(reinterpret_cast<const char*>(p + 9), "]]>");
        return end == nullptr ? nullptr : reinterpret_cast<const unsigned char*>(end) + 3;
    }
    if (!StartsWith(p, "<!", false) && (IsAlpha(p[1]) || p[1] == '_'))
        return Element(p, depth);
    // Anything else is skipped up to the first '>', quotes or not.
    const unsigned char* q = p + 1;
    while (*q && *q != '>')
        ++q;
    return *q == '>' ? q + 1 : q;
}

// p is just after "<?xml".
const unsigned char* Scanner::Declaration(const unsigned char* p)
{
    m_DeclEncoding = nullptr;
    m_DeclEncodingLen = 0;
    while (*p) {
        if (*p == '>')
            return p + 1;
        p = SkipSpace(p);
        if (*p == 0)
            return nullptr;
        const bool version = StartsWith(p, "version", true);
        const bool encoding = !version && StartsWith(p, "encoding", true);
        if (version || encoding || StartsWith(p, "standalone", true)) {
            const unsigned char* value = nullptr;
            size_t len = 0;
            p = Attribute(p, &value, &len);
            if (p == nullptr)
                return nullptr;
            if (encoding) {
                m_DeclEncoding = value;
                m_DeclEncodingLen = len;
            }
        } else {
            while (*p && *p != '>' && !IsSpace(*p))
                ++p;
        }
    }
    return nullptr;
}

const unsigned char* Scanner::Attribute(const unsigned char* p, const unsigned char** value, size_t* valueLen)
{
    p = SkipSpace(p);
    if (!(IsAlpha(*p) || *p == '_'))
        return nullptr;
    while (*p && IsNameChar(*p))
        ++p;
    if (*p == 0)
        return nullptr;
    p = SkipSpace(p);
    if (*p != '=')
        return nullptr;
    p = SkipSpace(p + 1);
    if (*p == 0)
        return nullptr;
    if (*p == '\'' || *p == '"') {
        const unsigned char* start = p + 1;
        const unsigned char* end = TextTo(start, *p);
        if (end == nullptr)
            return nullptr;
        *value = start;
        *valueLen = static_cast<size_t>(end - start);
        return end + 1;
    }
    const unsigned char* start = p;
    while (*p && !IsSpace(*p) && *p != '/' && *p != '>') {
        if (*p == '\'' || *p == '"')
            return nullptr;
        ++p;
    }
    *value = start;
    *valueLen = static_cast<size_t>(p - start);
    return p;
}

// p is at '<' followed by a name start.
const unsigned char* Scanner::Element(const unsigned char* p, int depth)
{
    if (depth >= m_Limit) {
        m_TooDeep = true;
        return nullptr;
    }
    // The library skips white space (in UTF-8 byte-order marks too) between '<' and the name.
    p = SkipSpace(p + 1);
    if (!(IsAlpha(*p) || *p == '_'))
        return nullptr;
    const unsigned char* name = p;
    while (*p && IsNameChar(*p))
        ++p;
    const size_t nameLen = static_cast<size_t>(p - name);
    while (*p) {
        p = SkipSpace(p);
        if (*p == 0)
            return nullptr;
        if (*p == '/')
            return p[1] == '>' ? p + 2 : nullptr;
        if (*p == '>') {
            p = Content(p + 1, depth + 1);
            if (p == nullptr || *p == 0)
                return nullptr;
            // The library wants "</" and this element's name, blanks and '>'.
            if (p[0] != '<' || p[1] != '/' || strncmp(reinterpret_cast<const char*>(p + 2), reinterpret_cast<const char*>(name), nameLen) != 0)
                return nullptr;
            p = SkipSpace(p + 2 + nameLen);
            return *p == '>' ? p + 1 : nullptr;
        }
        const unsigned char* value = nullptr;
        size_t len = 0;
        p = Attribute(p, &value, &len);
        if (p == nullptr)
            return nullptr;
    }
    return nullptr;
}

// The children of an element at `depth`; returns at its "</", or null where the library stops.
const unsigned char* Scanner::Content(const unsigned char* p, int depth)
{
    p = SkipSpace(p);
    while (*p) {
        if (*p != '<') {
            // Text runs to the next '<' outside an entity; without one the library stops.
            p = TextTo(p, '<');
            if (p == nullptr)
                return nullptr;
        } else {
            if (p[1] == '/')
                return p;
            p = Node(p, depth);
            if (p == nullptr)
                return nullptr;
        }
        p = SkipSpace(p);
    }
    return p;
}

}  // namespace

ScanResult ScanNesting(const char* text, int limit)
{
    Scanner scanner(reinterpret_cast<const unsigned char*>(text), limit);
    return scanner.Run();
}

}  // namespace znvxml
