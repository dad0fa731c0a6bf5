// One walk over a resource body that writes when the archive stores and reads, bounded, when it
// loads. Reads stop at the first damage; counts are checked against the bytes left.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/graphic_object.h"
#include "engine/core/math.h"
#include "engine/effect/particle_types.h"

class SBodyIO {
public:
    explicit SBodyIO(SArchive& archive) : m_Ar(archive), m_bStoring(archive.IsStoring()) {}

    bool Storing() const { return m_bStoring; }
    // Storing, or reading without damage so far.
    bool Ok() const { return m_bStoring || !SArFailed(); }
    int Version() { return m_Ar.Version(); }
    SArchive& Archive() { return m_Ar; }

    // Inline: a body is mostly these, one field at a time.
    void U32(uint32_t& v)
    {
        if (m_bStoring)
            m_Ar << static_cast<unsigned int>(v);
        else if (!SArFailed())
            SArRead(m_Ar, v);
    }
    void I32(int32_t& v)
    {
        if (m_bStoring)
            m_Ar << static_cast<int>(v);
        else if (!SArFailed())
            SArRead(m_Ar, v);
    }
    void F32(float& v)
    {
        if (m_bStoring)
            m_Ar << v;
        else if (!SArFailed())
            SArRead(m_Ar, v);
    }
    void F32s(float* v, int n);
    void Pair(SValuePair& p);
    void Range(SRangeVector& r);
    void Vec3(SVector3& v);
    void Text(std::string& s);
    // Reading only: n bytes that carry nothing.
    void Skip(uint32_t n);
    // A list count: written from size, or read and checked so that count elements of at least
    // minBytes each fit in what is left. False when the list must not be read.
    bool Count(uint32_t& count, size_t size, uint32_t minBytes);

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
    SArchive& m_Ar;
    bool m_bStoring;
};
