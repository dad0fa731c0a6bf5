// The two-way body walk of effects and emitters.
#include "engine/effect/body_io.h"

void SBodyIO::U32(uint32_t& v)
{
    if (m_bStoring)
        m_Ar << static_cast<unsigned int>(v);
    else if (!SArFailed())
        SArRead(m_Ar, v);
}

void SBodyIO::I32(int32_t& v)
{
    if (m_bStoring)
        m_Ar << static_cast<int>(v);
    else if (!SArFailed())
        SArRead(m_Ar, v);
}

void SBodyIO::F32(float& v)
{
    if (m_bStoring)
        m_Ar << v;
    else if (!SArFailed())
        SArRead(m_Ar, v);
}

void SBodyIO::F32s(float* v, int n)
{
    for (int i = 0; i < n; ++i)
        F32(v[i]);
}

void SBodyIO::Pair(SValuePair& p)
{
    F32(p.first);
    F32(p.second);
}

void SBodyIO::Range(SRangeVector& r)
{
    Pair(r.x);
    Pair(r.y);
    Pair(r.z);
}

void SBodyIO::Vec3(SVector3& v)
{
    F32(v.x);
    F32(v.y);
    F32(v.z);
}

void SBodyIO::Text(std::string& s)
{
    if (m_bStoring) {
        // The reader refuses 8192 bytes or more: a longer text is cut rather than breaking the file.
        if (s.size() >= SInput::kMaxText)
            s.resize(SInput::kMaxText - 1);
        m_Ar << s.c_str();
        return;
    }
    if (!SArFailed())
        SArReadText(m_Ar, s);
}

void SBodyIO::Skip(uint32_t n)
{
    if (m_bStoring || SArFailed())
        return;
    if (SArLeft(m_Ar) < n) {
        SArFail("Truncated");
        return;
    }
    m_Ar.Skip(n);
}

bool SBodyIO::Count(uint32_t& count, size_t size, uint32_t minBytes)
{
    if (m_bStoring) {
        count = static_cast<uint32_t>(size);
        m_Ar << static_cast<unsigned int>(count);
        return true;
    }
    if (SArFailed() || !SArRead(m_Ar, count))
        return false;
    if (minBytes != 0 && uint64_t(count) * minBytes > SArLeft(m_Ar)) {
        SArFail("Count Too Large");
        return false;
    }
    return true;
}

void SBodyIO::ColorKeys(std::vector<SParticleColorScale>& keys)
{
    uint32_t count = 0;
    if (!Count(count, keys.size(), sizeof(SParticleColorScale)))
        return;
    if (!m_bStoring)
        keys.assign(count, SParticleColorScale());
    for (SParticleColorScale& k : keys) {
        F32(k.a);
        F32(k.r);
        F32(k.g);
        F32(k.b);
        F32(k.time);
    }
}
