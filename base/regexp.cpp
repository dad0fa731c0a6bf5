// PCRE-backed SRegexp with a bounded match effort so a hostile pattern or text cannot stall a frame.
#include "base/regexp.h"

#include <cstring>

#include <pcre.h>

namespace {

constexpr int kCompileOptions = PCRE_CASELESS | PCRE_DOTALL;
constexpr int kOvecSize = 1024;  // up to 341 substrings (the whole match and 340 groups)
constexpr unsigned long kMatchLimit = 1000000;
constexpr unsigned long kRecursionLimit = 10000;

}  // namespace

SRegexp::~SRegexp()
{
    if (m_pCode)
        pcre_free(m_pCode);
}

bool SRegexp::Compile(const char* pattern)
{
    if (m_pCode) {
        pcre_free(m_pCode);
        m_pCode = nullptr;
    }
    if (!pattern)
        return false;
    const char* error = nullptr;
    int errorOffset = 0;
    m_pCode = pcre_compile(pattern, kCompileOptions, &error, &errorOffset, nullptr);
    return m_pCode != nullptr;
}

int SRegexp::Exec(const char* text, int length, int offset, int* ovector, int ovecSize) const
{
    pcre_extra extra;
    std::memset(&extra, 0, sizeof extra);
    extra.flags = PCRE_EXTRA_MATCH_LIMIT | PCRE_EXTRA_MATCH_LIMIT_RECURSION;
    extra.match_limit = kMatchLimit;
    extra.match_limit_recursion = kRecursionLimit;
    return pcre_exec(static_cast<const pcre*>(m_pCode), &extra, text, length, offset, 0, ovector, ovecSize);
}

bool SRegexp::Match(const char* text)
{
    if (!m_pCode || !text)
        return false;
    int ovector[kOvecSize];
    return Exec(text, int(std::strlen(text)), 0, ovector, kOvecSize) > 0;
}

bool SRegexp::MatchGroups(const char* text, std::vector<std::string>* out)
{
    if (!m_pCode || !text)
        return false;
    int ovector[kOvecSize];
    int count = Exec(text, int(std::strlen(text)), 0, ovector, kOvecSize);
    if (count < 1)
        return false;
    for (int k = 0; k < count; ++k) {
        int start = ovector[2 * k], end = ovector[2 * k + 1];
        if (start != end && out)
            out->emplace_back(text + start, size_t(end - start));
    }
    return true;
}

void SRegexp::MatchAll(const char* text, std::vector<std::string>* out)
{
    if (!m_pCode || !text || !out)
        return;
    int length = int(std::strlen(text));
    int ovector[kOvecSize];
    int offset = 0;
    int count = Exec(text, length, offset, ovector, kOvecSize);
    while (count > 1) {
        int groups = count - 1;
        for (int k = 1; k <= groups; ++k) {
            int start = ovector[2 * k], end = ovector[2 * k + 1];
            if (start >= 0 && end >= start)
                out->emplace_back(text + start, size_t(end - start));
            else
                out->emplace_back();  // group did not take part
        }
        // The next search starts where the last group ended; stop when that does not move
        // forward, or the same match would repeat without end.
        int next = ovector[2 * groups + 1];
        if (next <= offset || next > length)
            break;
        offset = next;
        count = Exec(text, length, offset, ovector, kOvecSize);
    }
}

IRegexp* SCreateRegexp(const char* pattern)
{
    SRegexp* regexp = new SRegexp;
    regexp->Compile(pattern);
    return regexp;
}
