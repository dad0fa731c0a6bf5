// Recorded calls as text lines: "Name(arg,arg)", one per call, in a shared log.
#pragma once

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/graphic/igraphic.h"

namespace znvtest {

typedef std::vector<std::string> CallLog;

// Apart from znvtest's fixture writers, whose Text writes a length-prefixed string.
namespace calls {

inline void Append(std::ostringstream&) {}
template <class T, class... Rest>
void Append(std::ostringstream& out, const T& first, const Rest&... rest)
{
    out << first;
    if (sizeof...(rest) > 0) out << ",";
    Append(out, rest...);
}

template <class... T>
std::string Call(const char* name, const T&... args)
{
    std::ostringstream out;
    out << name << "(";
    Append(out, args...);
    out << ")";
    return out.str();
}

inline std::string Text(const char* s)
{
    return s ? std::string(s) : std::string("null");
}

inline std::string Vec(const SLogicVectorBase& v)
{
    return Call("", v.x, v.y, v.z);
}

inline float WordFloat(int32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

}  // namespace calls
}  // namespace znvtest
