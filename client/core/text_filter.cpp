// The text filter: loading the word table, GBK-aware word search, masking and the name rules.
#include "client/core/text_filter.h"

#include <cstring>
#include <new>

#include "base/mempool.h"
#include "file/tab_file.h"

// Screens chat texts and role names against plain words and regular expressions kept per category.
// Loading copies each word into a pool that outlives the filters and files it in a bucket by its
// first byte; the checks open only the buckets whose byte occurs in the text and confirm with one
// shared GBK-aware search. Text checks work on a copy without spaces, while masking rewrites the
// caller's buffer in place. The name rules test characters first and then reuse the text check.
// The free functions at the end fetch the client's filter on each call and carry their own answer
// for when there is none.
STextFilter* SGetTextFilterCfg();

namespace {

// Word texts of every filter, kept for the life of the process.
SLinearMemPool& WordPool() {
    static SLinearMemPool* pool = new SLinearMemPool(4096);
    return *pool;
}

// Both bytes need the high bit, so a lead byte followed by a byte below 0x80 counts as single. The
// second byte is read only after a non-zero first one, so the read goes no further than the
// terminator.
bool IsDoubleByte(const unsigned char* p) { return p[0] >= 0x80 && p[1] >= 0x80; }

}  // namespace

const char* STextFilterFindText(const char* text, const char* word) {
    if (!text || !word) return nullptr;
    const size_t w = std::strlen(word);
    // The bytes left from p on; comparing only while they cover the word keeps memcmp inside the
    // text.
    size_t r = std::strlen(text);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p && r >= w) {
        if (std::memcmp(p, word, w) == 0) return reinterpret_cast<const char*>(p);
        size_t step = IsDoubleByte(p) ? 2 : 1;
        p += step;
        r -= step;
        if (!*p) break;
    }
    return nullptr;
}

STextFilter::STextFilter(const char* path) : m_Path(path ? path : "") {}
STextFilter::~STextFilter() = default;

int STextFilter::AddRef() { return m_Ref.fetch_add(1, std::memory_order_acq_rel) + 1; }
int STextFilter::Release() {
    // The new count is kept in a local because the object may already be deleted when it is
    // returned.
    int n = m_Ref.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0) delete this;
    return n;
}
int STextFilter::GetRef() const { return m_Ref.load(std::memory_order_acquire); }

bool STextFilter::Load(ILogicCfg* /*earlier*/) {
    STabRFile file;
    if (!file.Load(m_Path.c_str())) return false;
    char word[WORD_MAX_LEN + 1];
    // Entries start at row 3, with kind, text and category in columns 1 to 3. A row that AddEntry
    // drops does not fail the load.
    for (int row = 3; row <= file.GetHeight(); ++row) {
        int kind = 0, category = 0;
        file.GetInt(row, 1, 0, kind);
        file.GetStr(row, 2, "", word, sizeof word);
        file.GetInt(row, 3, 0, category);
        AddEntry(kind, word, category);
    }
    return true;
}

void STextFilter::AddEntry(int32_t kind, const char* text, int32_t category) {
    // The unsigned cast turns a negative category into a huge number, so one comparison refuses
    // both ends.
    if (static_cast<uint32_t>(category) >= CATEGORY_COUNT || !text) return;
    SCategory& cat = m_Cats[category];
    if (kind <= 0) {
        size_t len = std::strlen(text);
        if (len > WORD_MAX_LEN) len = WORD_MAX_LEN;
        char* copy = static_cast<char*>(WordPool().Alloc(static_cast<int>(len + 1)));
        if (!copy) return;
        std::memcpy(copy, text, len);
        copy[len] = '\0';
        // An empty word lands in bucket 0. The walks over a text stop at its terminator, so they
        // do not open that bucket, though the word is still counted.
        cat.m_Buckets[static_cast<unsigned char>(copy[0])].push_back(copy);
        ++cat.m_WordCount;
    } else {
        cat.m_Regexps.emplace_back(SCreateRegexp(text));
    }
}

int32_t STextFilter::GetWordCount(int32_t category) const {
    return static_cast<uint32_t>(category) < CATEGORY_COUNT ? m_Cats[category].m_WordCount : 0;
}

int32_t STextFilter::GetRegexpCount(int32_t category) const {
    return static_cast<uint32_t>(category) < CATEGORY_COUNT ? static_cast<int32_t>(m_Cats[category].m_Regexps.size()) : 0;
}

bool STextFilter::RegexpsPass(const SCategory& cat, const char* text) const {
    // A null entry is skipped and refuses nothing.
    for (const auto& re : cat.m_Regexps)
        if (re && re->Match(text)) return false;
    return true;
}

bool STextFilter::WordsPass(const SCategory& cat, const char* text) const {
    // A word can occur only if its first byte does, and the search covers the whole text, so one
    // visit per byte value is enough: "abab" opens the buckets of 'a' and 'b' once each.
    bool seen[256] = {};
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (seen[*p]) continue;
        seen[*p] = true;
        for (const char* word : cat.m_Buckets[*p])
            if (STextFilterFindText(text, word)) return false;
    }
    return true;
}

int STextFilter::IsTextPass(const char* text, int32_t category) const {
    if (!text || !*text) return 1;
    if (static_cast<uint32_t>(category) >= CATEGORY_COUNT) return 0;

    // Spaces between the letters of a word do not hide it.
    char compact[COMPACT_MAX_LEN + 1];
    size_t n = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        size_t step = IsDoubleByte(p) ? 2 : 1;
        if (step == 1 && *p == ' ') {
            ++p;
            continue;
        }
        // Stops before a character that would not fit whole, which leaves room for the terminator
        // and does not split a pair.
        if (n + step > COMPACT_MAX_LEN) break;
        std::memcpy(compact + n, p, step);
        n += step;
        p += step;
    }
    compact[n] = '\0';

    const SCategory& cat = m_Cats[category];
    // The smaller group runs first to reach a refusal sooner; the result is the same in either
    // order.
    if (cat.m_Regexps.size() < static_cast<size_t>(cat.m_WordCount))
        return RegexpsPass(cat, compact) && WordsPass(cat, compact) ? 1 : 0;
    return WordsPass(cat, compact) && RegexpsPass(cat, compact) ? 1 : 0;
}

int STextFilter::FilterText(char* text, char mask) const {
    if (!text || !*text) return 0;
    bool found2 = false;
    bool seen[256] = {};
    // The walk reads the text as the masking changes it.
    for (size_t i = 0; text[i]; ++i) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (seen[b]) continue;
        seen[b] = true;
        // Category 2 is looked up before the masking for the same byte, which could overwrite part
        // of such a word. One hit settles the return value, so later bytes skip the lookup.
        if (!found2) {
            for (const char* word : m_Cats[2].m_Buckets[b]) {
                if (STextFilterFindText(text, word)) {
                    found2 = true;
                    break;
                }
            }
        }
        for (const char* word : m_Cats[0].m_Buckets[b]) {
            const size_t w = std::strlen(word);
            const char* at = STextFilterFindText(text, word);
            // The search resumes behind the masked bytes, and the text keeps its length: with '*',
            // "a bad bad" becomes "a *** ***" in two rounds. A two-byte character turns into two
            // mask characters.
            for (int k = 0; at && k < MAX_MASKS_PER_WORD; ++k) {
                char* place = text + (at - text);
                std::memset(place, mask, w);
                at = STextFilterFindText(place + w, word);
            }
        }
    }
    return found2 ? 1 : 0;
}

int STextFilter::IsNamePass(const char* name) const {
    if (!name || !*name) return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(name);
    while (*p) {
        unsigned char b = *p;
        if (b < 0x80) {
            bool alnum = (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
            if (!alnum) return 0;
            ++p;
            continue;
        }
        // The ranges only choose the step. A second byte below 0x80 is thereby spared the letter
        // and digit test, but the symbol search below still sees it: 0x81 0x7C is stepped over as
        // a pair and then refused for '|'.
        bool lead = (b >= 0x81 && b <= 0xA0) || (b >= 0xAA && b <= 0xFE);
        bool trail = p[1] >= 0x40 && p[1] <= 0xFE;
        p += (lead && trail) ? 2 : 1;
    }
    // Plain byte search: a GBK character whose second byte is one of these fails too.
    static const char kSymbols[] = {',', ';', '\'', '"', '\\', '(', ')', '[', ']', '<', '>', '=', '-', '`', '|'};
    for (char s : kSymbols)
        if (std::strchr(name, s)) return 0;
    return IsTextPass(name, 1) && IsTextPass(name, 0) ? 1 : 0;
}

ILogicCfg* STextFilterCreator::CreateCfg() { return new (std::nothrow) STextFilter(m_Path.c_str()); }

int SIsTextPass(const char* text, int32_t category) {
    const STextFilter* f = SGetTextFilterCfg();
    // Gives what a filter without entries would: null or empty text passes, and other text passes
    // only with a category in range.
    if (!f) return (!text || !*text || static_cast<uint32_t>(category) < STextFilter::CATEGORY_COUNT) ? 1 : 0;
    return f->IsTextPass(text, category);
}

int SFilterText(char* text, char mask) {
    const STextFilter* f = SGetTextFilterCfg();
    return f ? f->FilterText(text, mask) : 0;
}

int SIsNamePass(const char* name) {
    const STextFilter* f = SGetTextFilterCfg();
    if (f) return f->IsNamePass(name);
    // Without a word table the character and symbol rules still hold.
    static STextFilter* s_Empty = new STextFilter("");
    return s_Empty->IsNamePass(name);
}
