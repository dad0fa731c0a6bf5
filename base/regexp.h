// Regular expressions over PCRE, compiled caseless and dot-matches-newline.
#pragma once

#include <string>
#include <vector>

// Matching interface (what the text filter keeps).
class ITinyRegexp {
public:
    // True when the pattern matches anywhere in the NUL-terminated text.
    virtual bool Match(const char* text) = 0;
    virtual ~ITinyRegexp() = default;
};

class IRegexp : public ITinyRegexp {
public:
    // Compiles a new pattern, dropping the previous one first; false when it does not compile.
    virtual bool Compile(const char* pattern) = 0;
    // Appends groups 1..n of successive matches (empty groups included); each search restarts
    // at the end of the last group and the loop stops when that does not move forward.
    virtual void MatchAll(const char* text, std::vector<std::string>* out) = 0;
    // Matches once; appends the whole match and every non-empty group. True when it matched.
    virtual bool MatchGroups(const char* text, std::vector<std::string>* out) = 0;
};

// Not shared between threads while matching; separate objects are independent.
class SRegexp final : public IRegexp {
public:
    SRegexp() = default;
    ~SRegexp() override;
    SRegexp(const SRegexp&) = delete;
    SRegexp& operator=(const SRegexp&) = delete;

    bool Match(const char* text) override;
    bool Compile(const char* pattern) override;
    void MatchAll(const char* text, std::vector<std::string>* out) override;
    bool MatchGroups(const char* text, std::vector<std::string>* out) override;

private:
    // Runs one match from `offset`; the PCRE result (> 0 when it matched).
    int Exec(const char* text, int length, int offset, int* ovector, int ovecSize) const;

    void* m_pCode = nullptr;  // compiled pattern (pcre*), null when none
};

// Creates an SRegexp and compiles the pattern; the object is returned even when the pattern
// did not compile, and then never matches. The caller deletes it.
IRegexp* SCreateRegexp(const char* pattern);
