// Cache id counter, vertex component sizes and the raw index stream.
#include "engine/core/stream.h"

#include "system/atomic.h"

namespace {
// Streams are made on the loader thread as well as the engine thread. On a line of its own, as
// the object ids' counter.
alignas(64) int32_t s_nNextCacheSerial = 1;
}  // namespace

uint64_t SNewCacheID(uint32_t kind)
{
    int32_t serial = SAtomicAdd(&s_nNextCacheSerial, 1);
    // The kind stays within its 16 bits so that two kinds never share an id.
    return (uint64_t(int64_t(serial)) << 16) | uint64_t(kind & 0xFFFFu);
}

uint32_t SVertexComponentSize(uint32_t type)
{
    static const uint8_t kSizes[] = {4, 8, 12, 16, 2, 4, 6, 8, 4, 4};
    return type < sizeof(kSizes) ? kSizes[type] : 0;
}

uint32_t SVertexComponentCount(uint32_t type)
{
    static const uint8_t kCounts[] = {1, 2, 3, 4, 1, 2, 3, 4, 4, 4};
    return type < sizeof(kCounts) ? kCounts[type] : 0;
}

SRawIndexStream::SRawIndexStream() : m_nCacheID(SNewCacheID(CACHE_KIND_INDEX)) {}

bool SRawIndexStream::GetData(void* dst) const
{
    if (m_Data.empty())
        return false;
    std::memcpy(dst, m_Data.data(), m_Data.size());
    return true;
}

void SRawIndexStream::AddIndex(uint16_t index)
{
    size_t at = m_Data.size();
    m_Data.resize(at + 2);
    std::memcpy(&m_Data[at], &index, 2);
}

void SRawIndexStream::SetIndices(const uint16_t* indices, uint32_t count)
{
    m_Data.resize(size_t(count) * 2);
    if (count != 0)
        std::memcpy(m_Data.data(), indices, size_t(count) * 2);
}

uint16_t SRawIndexStream::GetIndex(uint32_t i) const
{
    uint16_t index = 0;
    if (size_t(i) * 2 + 2 <= m_Data.size())
        std::memcpy(&index, &m_Data[size_t(i) * 2], 2);
    return index;
}
