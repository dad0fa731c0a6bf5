// The toolkit's text type: UTF-32 code points in a shared copy-on-write representation that
// caches its UTF-8 form and its 32-bit name hash. Main (UI) thread only: counts are plain.
#pragma once

#include "zgui/base.h"

#include <cstddef>
#include <iosfwd>
#include <string>

namespace ZGUI {

class String {
public:
    typedef uint32_t size_type;
    typedef utf32 value_type;
    static const size_type npos = 0xFFFFFFFFu;
    // Longest text a String may hold, in code points.
    static const size_type max_length = 0x3FFFFFFEu;

    // One heap block: this header followed by d_capacity code points.
    struct Rep {
        int32_t d_refCount;
        uint32_t d_length;
        int32_t d_capacity;
        utf8* d_utf8Buffer;
        uint32_t d_utf8Length;
        uint32_t d_utf8Capacity;
        uint32_t d_hash;
        uint8_t d_hashDirty;
        utf32 d_codePoints[1];
    };

    // Orders map keys: shorter first, then the code-point arrays byte-wise (not alphabetical).
    struct FastLessCompare {
        bool operator()(const String& a, const String& b) const;
    };

    String();
    String(const String& str);
    String(String&& str) noexcept;
    String(const String& str, size_type str_idx, size_type str_num = npos);
    String(const utf8* utf8_str);
    String(const utf8* utf8_str, size_type chars_len);
    String(const char* cstr);
    String(const char* chars, size_type chars_len);
    String(const std::string& std_str, size_type str_idx = 0, size_type str_num = npos);
    String(size_type num, utf32 code_point);
    ~String();

    String& operator=(const String& str);
    String& operator=(String&& str) noexcept;
    String& operator=(const char* cstr);
    String& operator=(const utf8* utf8_str);
    String& operator=(const std::string& std_str);
    String& operator=(utf32 code_point);

    // Construction and assignment; on error one line is logged and the String is unchanged.
    String& assign(const String& str, size_type str_idx = 0, size_type str_num = npos);
    String& assign(const std::string& std_str, size_type str_idx = 0, size_type str_num = npos);
    String& assign(const utf8* utf8_str, size_type str_num);
    String& assign(const char* chars, size_type chars_len);
    String& assign(const unsigned short* units, size_type units_len);
    String& assign(size_type num, utf32 code_point);

    String& append(const String& str);
    String& append(const String& str, size_type str_idx, size_type str_num = npos);
    String& append(const std::string& std_str, size_type str_idx = 0, size_type str_num = npos);
    String& append(const utf8* utf8_str, size_type len);
    String& append(const char* chars, size_type chars_len);
    String& append(size_type num, utf32 code_point);
    String& operator+=(const String& str) { return append(str); }
    String& operator+=(const char* cstr);
    String& operator+=(utf32 code_point) { return append(1, code_point); }
    void push_back(utf32 code_point) { append(1, code_point); }

    String& insert(size_type idx, const String& str, size_type str_idx = 0, size_type str_num = npos);
    String& insert(size_type idx, size_type num, utf32 code_point);
    String& replace(size_type idx, size_type len, const String& str, size_type str_idx = 0,
                    size_type str_num = npos);
    String& erase(size_type idx = 0, size_type len = npos);
    void resize(size_type num, utf32 code_point = 0);
    void reserve(size_type num = 0);
    void clear();
    void swap(String& str) noexcept;

    size_type length() const { return d_rep->d_length; }
    size_type size() const { return d_rep->d_length; }
    bool empty() const { return d_rep->d_length == 0; }
    size_type capacity() const { return d_rep->d_capacity > 0 ? size_type(d_rep->d_capacity - 1) : 0; }
    // NUL-terminated UTF-8, valid until the String changes or goes away.
    const char* c_str() const;
    const utf32* ptr() const { return d_rep->d_codePoints; }
    utf32 operator[](size_type idx) const { return d_rep->d_codePoints[idx]; }
    // The name hash: h = h * 31 + byte over the UTF-8 bytes; cached.
    uint32_t get_hash_val() const { return d_rep->d_hashDirty ? computeHash() : d_rep->d_hash; }
    // The hash String(cstr) would give, without building it (each byte one code point). Inline:
    // a literal's hash is worked out by the compiler.
    static uint32_t hashOf(const char* cstr) {
        uint32_t h = 0;
        if (!cstr) return h;
        for (const unsigned char* c = reinterpret_cast<const unsigned char*>(cstr); *c; ++c) {
            if (*c < 0x80) {
                h = h * 31u + *c;
            } else {
                h = h * 31u + (0xC0u | (*c >> 6));
                h = h * 31u + (0x80u | (*c & 0x3Fu));
            }
        }
        return h;
    }
    size_type getMemoryUsage() const;
    String substr(size_type idx = 0, size_type len = npos) const;
    std::string toStdString() const { return std::string(c_str()); }

    size_type find(const String& str, size_type idx = 0) const;
    size_type find(const char* chars, size_type idx, size_type chars_len) const;
    size_type find(utf32 code_point, size_type idx = 0) const;
    size_type rfind(const String& str, size_type idx = npos) const;
    size_type find_first_of(const String& str, size_type idx = 0) const;
    size_type find_first_not_of(const String& str, size_type idx = 0) const;
    size_type find_last_of(const String& str, size_type idx = npos) const;
    size_type find_last_not_of(const String& str, size_type idx = npos) const;
    size_type find_last_of(const char* chars, size_type idx, size_type chars_len) const;

    // By name hash: 0 when both share one representation, else the wrapped hash difference.
    int compare(const String& str) const;
    int compare(const utf8* utf8_str) const;
    // Exact comparisons of a range by code point: -1, 0 or 1.
    int compare(size_type idx, size_type len, const String& str, size_type str_idx = 0,
                size_type str_len = npos) const;
    int compare(size_type idx, size_type len, const char* chars, size_type chars_len) const;
    int compare(size_type idx, size_type len, const utf8* utf8_str, size_type str_cplen) const;

    // Encoding helpers.
    static size_type encoded_size(const utf8* buf, size_type len);
    static size_type encoded_size(utf32 code_point);
    static size_type encode(const utf8* src, utf32* dest, size_type dest_len, size_type src_len = 0);
    static size_type encode(const utf32* src, utf8* dest, size_type dest_len, size_type src_len = 0);
    static int utf32_comp_utf8(const utf32* buf1, const utf8* buf2, size_type cp_count);
    static int utf32_comp_utf8(const utf32* buf1, const utf8* buf2, size_type cp_count, size_type byte_count);

    // Conversions with the local code page named by the System; the results live in shared
    // buffers until the next call of the same function.
    static const char* ansiToUtf8(const char* text);
    const char* toAnsi() const;

private:
    explicit String(Rep* rep) : d_rep(rep) {}
    uint32_t computeHash() const;
    static Rep* allocRep(size_type num);
    static void releaseRep(Rep* rep);
    static void reportError(const char* message);
    static void addRef(Rep* rep);
    // Gives the String a representation of its own for `len` code points, keeping the first
    // min(len, length) of them; false (and unchanged) when that cannot be done.
    bool grow(size_type len);
    bool checkLength(uint64_t len);
    void setLen(size_type len);

    Rep* d_rep;
};

bool operator==(const String& a, const String& b);
bool operator!=(const String& a, const String& b);
// A strict weak order by name hash (signed), for containers keyed with the standard less.
bool operator<(const String& a, const String& b);
bool operator>(const String& a, const String& b);
bool operator==(const String& a, const char* b);
bool operator==(const char* a, const String& b);
bool operator!=(const String& a, const char* b);
bool operator!=(const char* a, const String& b);
bool operator==(const String& a, const utf8* b);
bool operator==(const utf8* a, const String& b);
bool operator!=(const String& a, const utf8* b);
bool operator!=(const utf8* a, const String& b);

String operator+(const String& a, const String& b);
String operator+(const std::string& a, const String& b);
String operator+(const String& a, const utf8* b);
String operator+(const String& a, utf32 code_point);
String operator+(const String& a, const char* b);
String operator+(const char* a, const String& b);

std::ostream& operator<<(std::ostream& s, const String& str);

inline void swap(String& a, String& b) noexcept { a.swap(b); }

}  // namespace ZGUI
