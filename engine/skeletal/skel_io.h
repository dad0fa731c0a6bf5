// Bounded body pieces shared by the skeletal resource readers and writers: counts checked against
// the bytes left, vectors and quaternions field by field.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/graphic_object.h"
#include "engine/core/math.h"

namespace skelio {

// A count whose elements take at least bytesEach bytes each; refused when they cannot fit in
// what is left, so no allocation follows a forged count.
inline bool ReadCount(SArchive& ar, uint32_t& n, uint32_t bytesEach)
{
    uint32_t v = 0;
    if (!SArRead(ar, v))
        return false;
    if (uint64_t(v) * bytesEach > SArLeft(ar)) {
        SArFail("Count Too Large");
        return false;
    }
    n = v;
    return true;
}

inline bool Read(SArchive& ar, SVector3& v)
{
    return SArRead(ar, v.x) && SArRead(ar, v.y) && SArRead(ar, v.z);
}

inline bool Read(SArchive& ar, SQuaternion& q)
{
    return SArRead(ar, q.x) && SArRead(ar, q.y) && SArRead(ar, q.z) && SArRead(ar, q.w);
}

inline bool Skip4(SArchive& ar)
{
    uint32_t pad = 0;
    return SArRead(ar, pad);
}

inline void Write(SArchive& ar, const SVector3& v) { ar << v.x << v.y << v.z; }
inline void Write(SArchive& ar, const SQuaternion& q) { ar << q.x << q.y << q.z << q.w; }

// One body field, written when the archive stores, else read; false once the read failed.
inline bool Transfer(SArchive& ar, uint32_t& v)
{
    if (!ar.IsStoring())
        return SArRead(ar, v);
    ar << v;
    return true;
}
inline bool Transfer(SArchive& ar, float& v)
{
    if (!ar.IsStoring())
        return SArRead(ar, v);
    ar << v;
    return true;
}
inline bool Transfer(SArchive& ar, std::string& v)
{
    if (!ar.IsStoring())
        return SArReadText(ar, v);
    ar << v;
    return true;
}
inline bool Transfer(SArchive& ar, SVector3& v)
{
    if (!ar.IsStoring())
        return Read(ar, v);
    Write(ar, v);
    return true;
}

// A body given as one list of its fields in file order serves both directions; reading stops at
// the first damage.
template <class... T>
bool TransferAll(SArchive& ar, std::tuple<T&...> fields)
{
    return std::apply([&ar](T&... f) { return (Transfer(ar, f) && ...); }, fields);
}

// count little-endian floats (or 32-bit words) of a plain array.
template <class T>
void WriteWords(SArchive& ar, const T* data, size_t words)
{
    static_assert(sizeof(float) == 4, "32-bit words");
    const char* bytes = reinterpret_cast<const char*>(data);
    size_t left = words * 4;
    while (left != 0) {
        const unsigned chunk = left > 0x10000 ? 0x10000u : static_cast<unsigned>(left);
        ar.Write(bytes, chunk);
        bytes += chunk;
        left -= chunk;
    }
}

// Reads words 32-bit values into out (the caller has checked the count).
template <class T>
bool ReadWords(SArchive& ar, T* out, size_t words)
{
    const size_t bytes = words * 4;
    if (bytes > SArLeft(ar)) {
        SArFail("Truncated");
        return false;
    }
    if (bytes != 0)
        ar.Read(reinterpret_cast<char*>(out), static_cast<unsigned>(bytes));
    return true;
}

}  // namespace skelio
