// Vertex and index streams: cache ids, layouts, empty and odd-sized data.
#include "engine/core/stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// Taken before main, before any stream exists.
const uint64_t s_firstCacheID = SNewCacheID(CACHE_KIND_VERTEX);

// Shifts out the low 16 bits, which hold the kind, and leaves the running number.
uint64_t Serial(uint64_t id) { return id >> 16; }

// The 24-byte UI vertex layout: position, colour, texture coordinates.
struct STestUiVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(STestUiVertex) == 24, "UI vertex is 24 bytes");

class STestUiStream : public SRawVertexStream<STestUiVertex> {
public:
    // The order and sizes follow STestUiVertex: 12 + 4 + 8 = 24 bytes. The caller's array needs
    // room for three entries.
    int GetComponents(SVertexComponent* out) const override
    {
        out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION);
        out[1] = SVertexComponent(VCT_UBYTE4N, VU_COLOR);
        out[2] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD);
        return 3;
    }
};

TEST(SNewCacheIDTest, KindInLowBitsSerialAbove)
{
    // Serials start at 1. This holds while no other static initializer in the program takes an id
    // before s_firstCacheID.
    EXPECT_EQ(s_firstCacheID, (uint64_t(1) << 16) | 15u);
    uint64_t a = SNewCacheID(CACHE_KIND_VERTEX);
    uint64_t b = SNewCacheID(CACHE_KIND_VERTEX);
    EXPECT_EQ(a & 0xFFFF, 15u);
    EXPECT_EQ(b & 0xFFFF, 15u);
    // Consecutive serials hold because no other thread takes an id between the two calls.
    EXPECT_EQ(Serial(b), Serial(a) + 1);
    uint64_t c = SNewCacheID(CACHE_KIND_BITMAP);
    EXPECT_EQ(c & 0xFFFF, 17u);
    EXPECT_NE(c, SCACHE_ID_NONE);
}

TEST(SNewCacheIDTest, VertexAndIndexStreamsNeverShareAnId)
{
    STestUiStream v1, v2;
    SRawIndexStream i1;
    EXPECT_EQ(v1.GetCacheID() & 0xFFFF, uint64_t(CACHE_KIND_VERTEX));
    EXPECT_EQ(i1.GetCacheID() & 0xFFFF, uint64_t(CACHE_KIND_INDEX));
    EXPECT_NE(Serial(v1.GetCacheID()), Serial(v2.GetCacheID()));
    // Same serial, different kind: still distinct keys.
    uint64_t serial = Serial(v1.GetCacheID());
    EXPECT_NE((serial << 16) | CACHE_KIND_VERTEX, (serial << 16) | CACHE_KIND_INDEX);
    EXPECT_NE(v1.GetCacheID(), i1.GetCacheID());
}

TEST(SNewCacheIDTest, UniqueAcrossThreads)
{
    const int kThreads = 4;
    const int kPerThread = 5000;
    // The outer vector gets its full size before the threads start, and each thread appends to its
    // own inner vector, so no lock is needed. The results are read after the threads are joined.
    std::vector<std::vector<uint64_t>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&ids, t] {
            for (int n = 0; n < kPerThread; ++n)
                ids[t].push_back(SNewCacheID(t % 2 ? CACHE_KIND_INDEX : CACHE_KIND_VERTEX));
        });
    }
    for (std::thread& th : threads)
        th.join();
    // Serials are compared without their kinds. Whole ids would hide a serial given out twice,
    // once for a vertex and once for an index stream.
    std::vector<uint64_t> serials;
    for (const std::vector<uint64_t>& v : ids) {
        for (uint64_t id : v)
            serials.push_back(Serial(id));
    }
    std::sort(serials.begin(), serials.end());
    EXPECT_EQ(std::adjacent_find(serials.begin(), serials.end()), serials.end());
}

TEST(SVertexStreamTest, EmptyStreamCopiesNothing)
{
    STestUiStream s;
    EXPECT_EQ(s.GetDataSize(), 0u);
    EXPECT_EQ(s.GetCount(), 0u);
    EXPECT_EQ(s.GetStride(), 24u);
    // Four marked bytes are less than one 24-byte vertex; an empty stream has to return false and
    // leave them as they are.
    unsigned char dst[4] = {0xAB, 0xAB, 0xAB, 0xAB};
    EXPECT_FALSE(s.GetData(dst));
    EXPECT_EQ(dst[0], 0xAB);

    SRawIndexStream idx;
    EXPECT_EQ(idx.GetDataSize(), 0u);
    EXPECT_EQ(idx.GetCount(), 0u);
    EXPECT_FALSE(idx.GetData(dst));
    EXPECT_EQ(dst[3], 0xAB);
}

TEST(SVertexStreamTest, DataLayoutAndRevision)
{
    STestUiStream s;
    EXPECT_EQ(s.GetCacheRevision(), 1u);
    EXPECT_FALSE(s.IsDynamic());
    EXPECT_FALSE(s.IsGrowing());
    EXPECT_EQ(s.m_nDynamicOffset, 0u);
    s.GetArray().push_back({1, 2, 3, 0xFF00FF00u, 0.5f, 0.25f});
    s.GetArray().push_back({4, 5, 6, 0x12345678u, 1.0f, 0.0f});
    // Adding to the array does not raise the revision: after two additions it goes from 1 to 2
    // through this call alone.
    s.IncRevision();
    s.SetDynamic(true);
    EXPECT_EQ(s.GetCacheRevision(), 2u);
    EXPECT_TRUE(s.IsDynamic());
    EXPECT_EQ(s.GetCount(), 2u);
    EXPECT_EQ(s.GetDataSize(), 48u);
    STestUiVertex copy[2] = {};
    EXPECT_TRUE(s.GetData(copy));
    EXPECT_EQ(copy[1].colour, 0x12345678u);
    EXPECT_EQ(copy[0].v, 0.25f);

    SVertexComponent comps[MAX_VERTEX_COMPONENTS];
    EXPECT_EQ(comps[5].m_nType, uint32_t(VCT_FLOAT3));  // preset entries
    int n = s.GetComponents(comps);
    ASSERT_EQ(n, 3);
    uint32_t bytes = 0;
    for (int i = 0; i < n; ++i)
        bytes += SVertexComponentSize(comps[i].m_nType);
    EXPECT_EQ(bytes, s.GetStride());
    EXPECT_EQ(comps[1].m_nUsage, uint32_t(VU_COLOR));
    EXPECT_EQ(comps[2].m_nUsageIndex, 0u);
}

TEST(SVertexStreamTest, ComponentTypeSizes)
{
    const uint32_t sizes[] = {4, 8, 12, 16, 2, 4, 6, 8, 4, 4};
    const uint32_t counts[] = {1, 2, 3, 4, 1, 2, 3, 4, 4, 4};
    for (uint32_t t = 0; t < 10; ++t) {
        EXPECT_EQ(SVertexComponentSize(t), sizes[t]) << t;
        EXPECT_EQ(SVertexComponentCount(t), counts[t]) << t;
    }
    // Types past the last known one, 9, give 0 instead of reading beyond a table.
    EXPECT_EQ(SVertexComponentSize(10), 0u);
    EXPECT_EQ(SVertexComponentCount(0xFFFFFFFFu), 0u);
}

TEST(SIndexStreamTest, IndicesOffsetAndOddByteCount)
{
    SRawIndexStream s;
    const uint16_t idx[] = {0, 1, 2, 2, 1, 65535};
    s.SetIndices(idx, 6);
    EXPECT_EQ(s.GetCount(), 6u);
    EXPECT_EQ(s.GetDataSize(), 12u);
    EXPECT_EQ(s.GetIndex(5), 65535u);
    // 0 is also a valid index, so a caller has to compare with GetCount() to tell the two apart.
    EXPECT_EQ(s.GetIndex(6), 0u);  // out of range
    s.AddIndex(7);
    EXPECT_EQ(s.GetCount(), 7u);
    uint16_t out[7] = {};
    EXPECT_TRUE(s.GetData(out));
    EXPECT_EQ(out[6], 7u);

    s.GetArray().push_back(0x99);  // a stray trailing byte
    // Seven 16-bit indices take 14 bytes and the stray one makes 15. The count rounds down, 15 / 2
    // = 7, so half an index is not counted.
    EXPECT_EQ(s.GetDataSize(), 15u);
    EXPECT_EQ(s.GetCount(), 7u);

    EXPECT_EQ(s.GetOffset(), 0u);
    s.SetOffset(42);
    EXPECT_EQ(s.GetOffset(), 42u);
    EXPECT_FALSE(s.IsIndex32());
    EXPECT_FALSE(s.IsDynamic());
    // Setting, adding and offsetting indices leave the revision at 1; as with vertices, raising it
    // is a separate step.
    EXPECT_EQ(s.GetCacheRevision(), 1u);
}

}  // namespace
