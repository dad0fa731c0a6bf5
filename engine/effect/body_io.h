// One walk over a resource body that writes when the archive stores and reads, bounded, when it
// loads. Reads stop at the first damage; counts are checked against the bytes left.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/graphic_object.h"
#include "engine/core/math.h"
#include "engine/effect/particle_types.h"

// A body has a hundred and more fields: each is read where it is asked, not behind a call.
#if defined(__GNUC__)
#define ZNV_BODY_FIELD inline __attribute__((always_inline))
#else
#define ZNV_BODY_FIELD inline
#endif

class SBodyIO {
public:
    explicit SBodyIO(SArchive& archive) : m_Ar(archive), m_bStoring(archive.IsStoring()) {}

    bool Storing() const { return m_bStoring; }
    // Storing, or reading without damage so far.
    bool Ok() const { return m_bStoring || !SArFailed(); }
    int Version() { return m_Ar.Version(); }
    SArchive& Archive() { return m_Ar; }

    // Inline, down to the copy out of held bytes: a body is mostly these, one field at a time.
    ZNV_BODY_FIELD void U32(uint32_t& v)
    {
        if (m_bStoring)
            StoreU32(v);
        else if (!SArFailed() && !m_Ar.ReadHeld(&v, 4))
            SArReadField(m_Ar, &v, 4);
    }
    ZNV_BODY_FIELD void I32(int32_t& v)
    {
        if (m_bStoring)
            StoreI32(v);
        else if (!SArFailed() && !m_Ar.ReadHeld(&v, 4))
            SArReadField(m_Ar, &v, 4);
    }
    ZNV_BODY_FIELD void F32(float& v)
    {
        if (m_bStoring)
            StoreF32(v);
        else if (!SArFailed() && !m_Ar.ReadHeld(&v, 4))
            SArReadField(m_Ar, &v, 4);
    }
    // Bytes held in memory give the run in one copy; elsewhere, or when the run does not fit,
    // field by field, so a truncated body keeps what was read before the cut.
    ZNV_BODY_FIELD void F32s(float* v, int n)
    {
        if (!m_bStoring && (SArFailed() || m_Ar.ReadHeld(v, static_cast<unsigned int>(n) * 4u)))
            return;
        F32sByField(v, n);
    }
    ZNV_BODY_FIELD void Pair(SValuePair& p)
    {
        float v[2] = {p.first, p.second};
        F32s(v, 2);
        p = SValuePair(v[0], v[1]);
    }
    ZNV_BODY_FIELD void Range(SRangeVector& r)
    {
        float v[6] = {r.x.first, r.x.second, r.y.first, r.y.second, r.z.first, r.z.second};
        F32s(v, 6);
        r = SRangeVector(SValuePair(v[0], v[1]), SValuePair(v[2], v[3]), SValuePair(v[4], v[5]));
    }
    ZNV_BODY_FIELD void Vec3(SVector3& v)
    {
        float f[3] = {v.x, v.y, v.z};
        F32s(f, 3);
        v = SVector3(f[0], f[1], f[2]);
    }
    // A run of plain fields (4-byte words and floats, vectors, pairs, ranges, float arrays), in
    // the order given. Read from held bytes, the whole run is taken at once and each field copied
    // out of it; otherwise (storing, not held, fewer bytes left than the run, damage before) field
    // by field, so a body cut inside the run keeps what came before the cut.
    template <class... T>
    void Fields(T&... v)
    {
        if (!m_bStoring && !SArFailed()) {
            if (const char* at = m_Ar.TakeHeld((0u + ... + FieldBytes(v)))) {
                (TakeField(at, v), ...);
                return;
            }
        }
        (Field(v), ...);
    }

    void Text(std::string& s);
    // Reading only: n bytes that carry nothing.
    void Skip(uint32_t n);
    // A list count: written from size, or read and checked so that count elements of at least
    // minBytes each fit in what is left. False when the list must not be read.
    // Inline for held bytes: a body's every curve and list starts with one.
    ZNV_BODY_FIELD bool Count(uint32_t& count, size_t size, uint32_t minBytes)
    {
        if (m_bStoring || SArFailed() || !m_Ar.ReadHeld(&count, 4))
            return CountByRead(count, size, minBytes);
        if (minBytes != 0 && uint64_t(count) * minBytes > m_Ar.HeldLeft()) {
            SArFail("Count Too Large");
            return false;
        }
        return true;
    }

    // A list of curve keys: count, then the values and the time of each key in memory order.
    template <class K>
    void Keys(std::vector<K>& keys)
    {
        uint32_t count = 0;
        if (!Count(count, keys.size(), sizeof(K)))
            return;
        if (!m_bStoring)
            keys.assign(count, K());
        for (K& k : keys) {
            float v[K::VALUES + 1];
            float* values = const_cast<float*>(k.Values());
            std::copy(values, values + K::VALUES, v);
            v[K::VALUES] = k.time;
            F32s(v, K::VALUES + 1);
            std::copy(v, v + K::VALUES, values);
            k.time = v[K::VALUES];
        }
    }
    // Colour keys: alpha first in the file.
    void ColorKeys(std::vector<SParticleColorScale>& keys);

private:
    // Count when storing, reading elsewhere than from held bytes, or after damage.
    bool CountByRead(uint32_t& count, size_t size, uint32_t minBytes);

    static constexpr uint32_t FieldBytes(const uint32_t&) { return 4; }
    static constexpr uint32_t FieldBytes(const int32_t&) { return 4; }
    static constexpr uint32_t FieldBytes(const float&) { return 4; }
    static constexpr uint32_t FieldBytes(const SVector3&) { return 12; }
    static constexpr uint32_t FieldBytes(const SValuePair&) { return 8; }
    static constexpr uint32_t FieldBytes(const SRangeVector&) { return 24; }
    template <size_t N>
    static constexpr uint32_t FieldBytes(const float (&)[N])
    {
        return static_cast<uint32_t>(4 * N);
    }

    ZNV_BODY_FIELD void Field(uint32_t& v) { U32(v); }
    ZNV_BODY_FIELD void Field(int32_t& v) { I32(v); }
    ZNV_BODY_FIELD void Field(float& v) { F32(v); }
    ZNV_BODY_FIELD void Field(SVector3& v) { Vec3(v); }
    ZNV_BODY_FIELD void Field(SValuePair& v) { Pair(v); }
    ZNV_BODY_FIELD void Field(SRangeVector& v) { Range(v); }
    template <size_t N>
    ZNV_BODY_FIELD void Field(float (&v)[N])
    {
        F32s(v, static_cast<int>(N));
    }

    // Copies out of a run taken whole (little-endian target), built as the field readers build.
    template <size_t N>
    static ZNV_BODY_FIELD void TakeFloats(const char*& at, float (&f)[N])
    {
        std::memcpy(f, at, 4 * N);
        at += 4 * N;
    }
    static ZNV_BODY_FIELD void TakeField(const char*& at, uint32_t& v)
    {
        std::memcpy(&v, at, 4);
        at += 4;
    }
    static ZNV_BODY_FIELD void TakeField(const char*& at, int32_t& v)
    {
        std::memcpy(&v, at, 4);
        at += 4;
    }
    static ZNV_BODY_FIELD void TakeField(const char*& at, float& v)
    {
        std::memcpy(&v, at, 4);
        at += 4;
    }
    static ZNV_BODY_FIELD void TakeField(const char*& at, SVector3& v)
    {
        float f[3];
        TakeFloats(at, f);
        v = SVector3(f[0], f[1], f[2]);
    }
    static ZNV_BODY_FIELD void TakeField(const char*& at, SValuePair& p)
    {
        float f[2];
        TakeFloats(at, f);
        p = SValuePair(f[0], f[1]);
    }
    static ZNV_BODY_FIELD void TakeField(const char*& at, SRangeVector& r)
    {
        float f[6];
        TakeFloats(at, f);
        r = SRangeVector(SValuePair(f[0], f[1]), SValuePair(f[2], f[3]), SValuePair(f[4], f[5]));
    }
    template <size_t N>
    static ZNV_BODY_FIELD void TakeField(const char*& at, float (&v)[N])
    {
        TakeFloats(at, v);
    }

    void StoreU32(uint32_t v);
    void StoreI32(int32_t v);
    void StoreF32(float v);
    void F32sByField(float* v, int n);

    SArchive& m_Ar;
    bool m_bStoring;
};
