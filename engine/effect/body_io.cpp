// The two-way body walk of effects and emitters.
#include "engine/effect/body_io.h"

void SBodyIO::F32s(float* v, int n)
{
    // Bytes held in memory give the run in one copy; elsewhere, or when the run does not fit,
    // field by field, so a truncated body keeps what was read before the cut.
    if (!m_bStoring && (SArFailed() || m_Ar.ReadHeld(v, static_cast<unsigned int>(n) * 4u)))
        return;
    for (int i = 0; i < n; ++i)
        F32(v[i]);
}

void SBodyIO::Pair(SValuePair& p)
{
    float v[2] = {p.first, p.second};
    F32s(v, 2);
    p = SValuePair(v[0], v[1]);
}

void SBodyIO::Range(SRangeVector& r)
{
    float v[6] = {r.x.first, r.x.second, r.y.first, r.y.second, r.z.first, r.z.second};
    F32s(v, 6);
    r = SRangeVector(SValuePair(v[0], v[1]), SValuePair(v[2], v[3]), SValuePair(v[4], v[5]));
}

void SBodyIO::Vec3(SVector3& v)
{
    float f[3] = {v.x, v.y, v.z};
    F32s(f, 3);
    v = SVector3(f[0], f[1], f[2]);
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
        float v[5] = {k.a, k.r, k.g, k.b, k.time};
        F32s(v, 5);
        k.a = v[0];
        k.r = v[1];
        k.g = v[2];
        k.b = v[3];
        k.time = v[4];
    }
}
