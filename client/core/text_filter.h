// Forbidden words of chat texts and role names: plain words and regular expressions in three
// categories, read from "./settings/chat/textfilter.txt". Texts are GBK byte strings.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/regexp.h"
#include "client/core/logic_cfg.h"

// Main thread only (the reference count is atomic).
class STextFilter : public ILogicCfg {
public:
    enum { CATEGORY_COUNT = 3, WORD_MAX_LEN = 255, COMPACT_MAX_LEN = 1022, MAX_MASKS_PER_WORD = 10 };

    // Path of the table read by Load; the client's filter reads the default.
    explicit STextFilter(const char* path = "./settings/chat/textfilter.txt");

    int AddRef() override;
    int Release() override;
    int GetRef() const override;
    // True when the table file opened; its entries are added to the filter.
    bool Load(ILogicCfg* earlier) override;
    size_t GetMemUsed() override { return 0; }

    // kind <= 0: plain word; kind > 0: regular expression. A category above 2 is dropped.
    void AddEntry(int32_t kind, const char* text, int32_t category);

    // 1 when the text (spaces removed) holds no word or pattern of the category, else 0.
    int IsTextPass(const char* text, int32_t category) const;
    // Masks every category-0 word in the text (at most 10 places per word); 1 when the text holds
    // a category-2 word.
    int FilterText(char* text, char mask) const;
    // 1 when the name may be a role name.
    int IsNamePass(const char* name) const;

    int32_t GetWordCount(int32_t category) const;
    int32_t GetRegexpCount(int32_t category) const;

protected:
    ~STextFilter() override;

private:
    struct SCategory {
        std::vector<std::unique_ptr<ITinyRegexp>> m_Regexps;
        std::vector<const char*> m_Buckets[256];
        int32_t m_WordCount = 0;
    };
    bool WordsPass(const SCategory& cat, const char* text) const;
    bool RegexpsPass(const SCategory& cat, const char* text) const;

    SCategory m_Cats[CATEGORY_COUNT];
    std::string m_Path;
    std::atomic<int32_t> m_Ref{1};
};

class STextFilterCreator : public ILogicCfgCreator {
public:
    explicit STextFilterCreator(const char* path = "./settings/chat/textfilter.txt") : m_Path(path) {}
    // An empty filter with one reference.
    ILogicCfg* CreateCfg() override;

private:
    std::string m_Path;
};

// GBK-aware search: the word's place in the text, or null. Steps over two-byte characters, so a
// word is never found starting at a character's second byte.
const char* STextFilterFindText(const char* text, const char* word);

// Through the client's filter (SGetTextFilterCfg); without one every text passes and nothing is
// masked.
int SIsTextPass(const char* text, int32_t category);
int SFilterText(char* text, char mask);
int SIsNamePass(const char* name);
