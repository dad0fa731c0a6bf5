// The script face of the toolkit String where it differs from the native members: indexing checks
// the index, and growth past the String's limit is refused before any allocation.
#pragma once

#include <stdexcept>
#include <string>

#include "script/lua_number.h"
#include "zgui/string.h"

namespace ZGUI {

// One code point of a String, read or replaced through the String's own copy-on-write editing.
class StringCodePoint {
public:
    StringCodePoint(String* s, String::size_type i) : d_string(s), d_index(i) {}
    operator utf32() const { return (*d_string)[d_index]; }
    StringCodePoint& operator=(utf32 code_point)
    {
        d_string->replace(d_index, 1, String(1, code_point));
        return *this;
    }

private:
    String* d_string;
    String::size_type d_index;
};

inline StringCodePoint zguiLua_at(String* self, double index)
{
    const String::size_type i = SLuaSaturate<String::size_type>(index);
    if (i >= self->length()) throw std::out_of_range("array indexing out of range.");
    return StringCodePoint(self, i);
}

inline void zguiLua_checkLength(String::size_type num, const char* what)
{
    if (num > String::max_length)
        throw std::length_error(std::string(what) + ": the length is beyond the limit of a String");
}

inline void zguiLua_reserve(String* self, String::size_type num = 0)
{
    zguiLua_checkLength(num, "reserve");
    self->reserve(num);
}

inline void zguiLua_resize(String* self, String::size_type num, utf32 code_point = 0)
{
    zguiLua_checkLength(num, "resize");
    self->resize(num, code_point);
}

// The last index at or before idx (the last index when idx is past it) holding the code point.
inline String::size_type zguiLua_rfind(const String* self, utf32 code_point, String::size_type idx)
{
    if (self->empty()) return String::npos;
    String::size_type i = idx >= self->length() ? self->length() - 1 : idx;
    for (;; --i) {
        if ((*self)[i] == code_point) return i;
        if (i == 0) return String::npos;
    }
}

inline String::size_type zguiLua_rfind(const String* self, const String& str, String::size_type idx)
{
    return self->rfind(str, idx);
}

inline bool zguiLua_equal(const String* self, const String& other) { return *self == other; }

}  // namespace ZGUI
