// Bounded body pieces shared by the skeletal resource readers and writers: counts checked against
// the bytes left, vectors and quaternions field by field.
#pragma once

#include <cstdint>
#include <cstring>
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
