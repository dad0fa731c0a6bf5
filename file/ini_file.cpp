// INI text format: CR or CR LF lines, [section] headers, name=value keys, hashed names.
#include "file/ini_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "file/io_util.h"
#include "file/whole_file.h"
#include "system/sysinfo.h"

// Keeps INI text in memory as an ordered list of sections, each with an ordered list of keys, and
// finds both by a 32-bit name hash. Parse and WriteVal both end in Store, which copies names and
// values into the pool; the getters go through FindKey and hand out or convert those copies.
// SIniFile adds reading the text from disk before Parse and writing the result of ToText. The
// lists hold bare pointers into the pool, so Clear drops lists and pool together, and pointers got
// from the store must not be used after Clear or Parse.
uint32_t SIniHash(const char* name)
{
    uint32_t a = 0;
    if (name != nullptr) {
        uint32_t i = 1;
        for (const char* p = name; *p; ++p, ++i) {
            const int32_t b = static_cast<signed char>(*p);
            uint32_t t = a + i * static_cast<uint32_t>(b);
            t %= 0x8000000Bu;
            a = 0u - 17u * t;
        }
    }
    return a ^ 0x12345678u;
}

namespace {

using znvfile::CopyCut;

// Must match SIniHash byte for byte: Store files keys under this hash, while FindKey and RemoveKey
// look them up with SIniHash. A change to one alone would make stored keys unfindable.
uint32_t HashSpan(const char* p, size_t len)
{
    uint32_t a = 0;
    for (size_t i = 0; i < len; ++i) {
        const int32_t b = static_cast<signed char>(p[i]);
        // The factor i + 1 makes the order of the bytes count. For "A", t is 65, a becomes -1105,
        // or 0xFFFFFBAF, and the result is 0xEDCBADD7.
        uint32_t t = a + static_cast<uint32_t>(i + 1) * static_cast<uint32_t>(b);
        t %= 0x8000000Bu;
        a = 0u - 17u * t;
    }
    return a ^ 0x12345678u;
}

// Copies the bytes of [p, p + len) without spaces and tabs into out; returns the new length.
size_t CopyNoBlanks(const char* p, size_t len, char* out)
{
    size_t n = 0;
    for (size_t i = 0; i < len; ++i)
        if (p[i] != ' ' && p[i] != '\t')
            out[n++] = p[i];
    out[n] = 0;
    return n;
}

// A clash does not stop Store: the value goes into the entry already there, which keeps its first
// name, so ToText later writes the value under that name.
void ReportClash(const char* what, const char* stored, const char* given, size_t givenLen)
{
    std::string line = "Ini ";
    line += what;
    line += " name hash clash: \"";
    line += stored;
    line += "\" and \"";
    line.append(given, givenLen);
    line += "\" share one entry.";
    SDebugPrint(line.c_str());
}

}  // namespace

SIniCtrl::SIniCtrl() : m_Pool(kPoolBlock) {}

SIniCtrl::~SIniCtrl() = default;

void SIniCtrl::Clear()
{
    m_Sections.clear();
    m_Iter = 0;
    m_Pool.FreeAll();
}

// Gives "MAIN" and "[MAIN]" the same form, since the stored hash covers the brackets. The out
// buffer needs kSectionMax + 1 bytes. A bare name of 125 bytes just fits with both brackets; from
// 126 on, the closing one is left out.
void SIniCtrl::MakeSectionName(const char* section, char* out)
{
    size_t n = 0;
    if (section[0] == '[') {
        while (n < kSectionMax && section[n]) {
            out[n] = section[n];
            ++n;
        }
    } else {
        out[n++] = '[';
        for (const char* p = section; *p && n < kSectionMax; ++p)
            out[n++] = *p;
        if (n < kSectionMax)
            out[n++] = ']';
    }
    out[n] = 0;
}

const SINISECTION* SIniCtrl::FindSec(const char* section) const
{
    if (section == nullptr || section[0] == 0)
        return nullptr;
    char name[kSectionMax + 1];
    MakeSectionName(section, name);
    const uint32_t hash = SIniHash(name);
    for (const SINISECTION& sec : m_Sections)
        if (sec.m_Hash == hash)
            return &sec;
    return nullptr;
}

SINISECTION* SIniCtrl::FindSec(const char* section)
{
    return const_cast<SINISECTION*>(static_cast<const SIniCtrl*>(this)->FindSec(section));
}

const SINIKEY* SIniCtrl::FindKey(const char* section, const char* key) const
{
    if (key == nullptr)
        return nullptr;
    const SINISECTION* sec = FindSec(section);
    if (sec == nullptr)
        return nullptr;
    const uint32_t hash = SIniHash(key);
    for (const SINIKEY& k : sec->m_Keys)
        if (k.m_Hash == hash)
            return &k;
    return nullptr;
}

const char* SIniCtrl::PoolCopy(const char* text, size_t len)
{
    // 4095 bytes plus the ending zero fill one pool block of 4096 exactly.
    if (len > kMaxText)
        return nullptr;
    char* p = static_cast<char*>(m_Pool.Alloc(static_cast<int>(len + 1)));
    if (p == nullptr)
        return nullptr;
    memcpy(p, text, len);
    p[len] = 0;
    return p;
}

void SIniCtrl::Store(const char* section, const char* key, size_t keyLen, const char* value, size_t valueLen)
{
    // Checked before anything is created, so a refused value leaves no empty section or key
    // behind. Lines from Parse are too short to trip this; only WriteVal can.
    if (keyLen > kMaxText || valueLen > kMaxText) {
        SDebugPrint("Ini value refused: a name or value exceeds 4095 bytes.");
        return;
    }
    const uint32_t secHash = SIniHash(section);
    SINISECTION* sec = nullptr;
    for (SINISECTION& s : m_Sections) {
        if (s.m_Hash == secHash) {
            sec = &s;
            break;
        }
    }
    if (sec == nullptr) {
        const char* name = PoolCopy(section, strlen(section));
        if (name == nullptr)
            return;
        SINISECTION fresh;
        fresh.m_Hash = secHash;
        fresh.m_Name = name;
        m_Sections.push_back(std::move(fresh));
        sec = &m_Sections.back();
    } else if (strcmp(sec->m_Name, section) != 0) {
        ReportClash("section", sec->m_Name, section, strlen(section));
    }

    const uint32_t keyHash = HashSpan(key, keyLen);
    SINIKEY* k = nullptr;
    for (SINIKEY& each : sec->m_Keys) {
        if (each.m_Hash == keyHash) {
            k = &each;
            break;
        }
    }
    if (k == nullptr) {
        const char* name = PoolCopy(key, keyLen);
        if (name == nullptr)
            return;
        SINIKEY fresh;
        fresh.m_Hash = keyHash;
        fresh.m_Name = name;
        sec->m_Keys.push_back(fresh);
        k = &sec->m_Keys.back();
    } else if (strlen(k->m_Name) != keyLen || memcmp(k->m_Name, key, keyLen) != 0) {
        ReportClash("key", k->m_Name, key, keyLen);
    }
    // A new value gets a new copy, and the old text stays in the pool until Clear. When the copy
    // fails, the key keeps its former value, or null if it was just made.
    const char* copy = PoolCopy(value, valueLen);
    if (copy != nullptr)
        k->m_Value = copy;
}

void SIniCtrl::WriteVal(const char* section, const char* key, const char* value)
{
    if (section == nullptr || key == nullptr || value == nullptr)
        return;
    char name[kSectionMax + 1];
    MakeSectionName(section, name);
    Store(name, key, strlen(key), value, strlen(value));
}

void SIniCtrl::WriteVal(const char* section, const char* key, int value)
{
    char text[16];
    snprintf(text, sizeof(text), "%d", value);
    WriteVal(section, key, text);
}

bool SIniCtrl::Parse(const char* text)
{
    Clear();
    if (text == nullptr)
        return true;
    char section[kSectionMax + 1] = "[MAIN]";
    char name[kLineBuf];
    const char* p = text;
    const char* end = text + strlen(text);
    while (p < end) {
        // Only a CR ends a line; a lone LF is ordinary text. "a=1\nb=2\r" is thus one key, a,
        // whose value runs on through "b=2".
        const char* cr = static_cast<const char*>(memchr(p, '\r', static_cast<size_t>(end - p)));
        const char* lineEnd = cr ? cr : end;
        const char* next = cr ? cr + 1 : end;
        if (cr && next < end && *next == '\n')
            ++next;
        const size_t len = static_cast<size_t>(lineEnd - p);
        const char* line = p;
        p = next;

        if (len == 0 || len >= kLineBuf - 1 || line[0] == '#' || line[0] == ';')
            continue;
        if (line[0] == '[') {
            // Only the current name changes here; Store makes the section with its first key, so a
            // header without keys leaves no trace. Blanks are dropped, so "[My Set]" is found as
            // "MySet", not "My Set".
            CopyNoBlanks(line, len < kSectionMax ? len : static_cast<size_t>(kSectionMax), section);
            continue;
        }
        const char* eq = static_cast<const char*>(memchr(line, '=', len));
        if (eq == nullptr)
            continue;  // not a key line
        const size_t nameLen = CopyNoBlanks(line, static_cast<size_t>(eq - line), name);
        // The split is at the first '=' and only the name loses its blanks: "a = b=c" stores "
        // b=c" under a. A repeated name overwrites the earlier value.
        Store(section, name, nameLen, eq + 1, static_cast<size_t>(lineEnd - (eq + 1)));
    }
    return true;
}

bool SIniCtrl::IsSecExist(const char* section) const
{
    return FindSec(section) != nullptr;
}

const char* SIniCtrl::NextIterSec()
{
    if (m_Iter >= m_Sections.size())
        return "";
    return m_Sections[m_Iter++].m_Name;
}

const char* SIniCtrl::GetStr(const char* section, const char* key, const char* def) const
{
    const SINIKEY* k = FindKey(section, key);
    if (k == nullptr || k->m_Value == nullptr || k->m_Value[0] == 0)
        return def;
    return k->m_Value;
}

bool SIniCtrl::GetStr(const char* section, const char* key, const char* def, char* buffer, int size) const
{
    if (buffer == nullptr || size < 1)
        return false;
    if (const SINIKEY* k = FindKey(section, key)) {
        CopyCut(k->m_Value ? k->m_Value : "", buffer, size);
        return true;
    }
    if (def != nullptr)
        CopyCut(def, buffer, size);
    return false;
}

bool SIniCtrl::GetInt(const char* section, const char* key, int def, int& value) const
{
    char buf[32];
    if (!GetStr(section, key, nullptr, buf, sizeof(buf))) {
        value = def;
        return false;
    }
    value = znvfile::AtoiSat(buf);
    return true;
}

int SIniCtrl::GetInt(const char* section, const char* key, int def) const
{
    int value = def;
    GetInt(section, key, def, value);
    return value;
}

bool SIniCtrl::GetFloat(const char* section, const char* key, float def, float& value) const
{
    char buf[64];
    if (!GetStr(section, key, nullptr, buf, sizeof(buf))) {
        value = def;
        return false;
    }
    // atof gives 0 for text that is no number, and the result is still true because the key
    // exists.
    value = static_cast<float>(atof(buf));
    return true;
}

void SIniCtrl::RemoveSec(const char* section)
{
    const SINISECTION* sec = FindSec(section);
    if (sec == nullptr)
        return;
    const size_t index = static_cast<size_t>(sec - m_Sections.data());
    m_Sections.erase(m_Sections.begin() + static_cast<std::ptrdiff_t>(index));
    // Keeps a running iteration in place: with m_Iter at 2, removing section 0 moves the next one
    // to index 1. Removing the section at m_Iter itself needs no change, as its successor slides
    // into that index.
    if (index < m_Iter)
        --m_Iter;
}

void SIniCtrl::RemoveKey(const char* section, const char* key)
{
    if (key == nullptr)
        return;
    SINISECTION* sec = FindSec(section);
    if (sec == nullptr)
        return;
    const uint32_t hash = SIniHash(key);
    for (auto it = sec->m_Keys.begin(); it != sec->m_Keys.end(); ++it) {
        if (it->m_Hash == hash) {
            // Store never adds a second key with the same hash, so the first match is the only
            // one. The section stays even when its last key goes.
            sec->m_Keys.erase(it);
            return;
        }
    }
}

void SIniCtrl::ToText(std::string& text) const
{
    text.clear();
    for (const SINISECTION& sec : m_Sections) {
        text += sec.m_Name;
        text += "\r\n";
        for (const SINIKEY& k : sec.m_Keys) {
            text += k.m_Name;
            text += '=';
            if (k.m_Value)
                text += k.m_Value;
            text += "\r\n";
        }
    }
}

bool SIniFile::Load(const char* path)
{
    std::string text;
    if (!znvfile::ReadWholeFile(path, text))
        return false;
    // Parse measures the text with strlen, so a zero byte in the file ends the reading there.
    return Parse(text.c_str());
}

bool SIniFile::Save(const char* path)
{
    if (path == nullptr)
        return false;
    std::string text;
    ToText(text);
    return znvfile::WriteWholeFile(path, text);
}
