// The two-way body walk of effects and emitters.
#include "engine/effect/body_io.h"

// Out-of-line half of the body walk: the archive writes, text, skips, colour keys and the count
// path that cannot use held bytes. The same calls serve both directions, so a value passed in is
// either written or overwritten. Once damage is flagged, reads do nothing and leave their targets
// as they were.
void SBodyIO::StoreU32(uint32_t v) { m_Ar << static_cast<unsigned int>(v); }

void SBodyIO::StoreI32(int32_t v) { m_Ar << static_cast<int>(v); }

void SBodyIO::StoreF32(float v) { m_Ar << v; }

void SBodyIO::F32sByField(float* v, int n)
{
    for (int i = 0; i < n; ++i)
        F32(v[i]);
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

bool SBodyIO::CountByRead(uint32_t& count, size_t size, uint32_t minBytes)
{
    if (m_bStoring) {
        count = static_cast<uint32_t>(size);
        m_Ar << static_cast<unsigned int>(count);
        return true;
    }
    if (SArFailed() || !SArRead(m_Ar, count))
        return false;
    // Multiplied in 64 bits: in 32, a count of 0x40000000 with 4-byte elements would wrap to 0 and
    // pass.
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
    // Sized only after the count has passed its check; when storing, the keys keep their values
    // for the loop to write.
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
