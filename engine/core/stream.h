// Vertex and index streams that renderables hand to the render interface, with their cache ids.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

// Cache id of an object that has no GPU copy (materials without one report it with revision 0).
constexpr uint64_t SCACHE_ID_NONE = ~uint64_t(0);

// Kinds in the low 16 bits of a cache id.
enum ECacheKind : uint32_t {
    CACHE_KIND_VERTEX = 15,
    CACHE_KIND_INDEX = 16,
    CACHE_KIND_BITMAP = 17,
};

// Any thread: (serial << 16) | kind, the serial from one process-wide counter starting at 1 and
// sign-extended into the upper 48 bits. Ids are never reused within a run.
uint64_t SNewCacheID(uint32_t kind);

// Attribute element types.
enum EVertexComponentType : uint32_t {
    VCT_FLOAT1 = 0,
    VCT_FLOAT2 = 1,
    VCT_FLOAT3 = 2,
    VCT_FLOAT4 = 3,
    VCT_USHORT1 = 4,
    VCT_USHORT2 = 5,
    VCT_USHORT3 = 6,
    VCT_USHORT4 = 7,
    VCT_UBYTE4 = 8,    // not normalised (bone indices)
    VCT_UBYTE4N = 9,   // normalised, stored B, G, R, A (colours)
};

enum EVertexUsage : uint32_t {
    VU_POSITION = 0,
    VU_BLENDWEIGHT = 1,
    VU_BLENDINDICES = 2,
    VU_NORMAL = 3,
    VU_TEXCOORD = 5,
    VU_TANGENT = 6,
    VU_BINORMAL = 7,
    VU_COLOR = 10,
};

// One attribute of a vertex layout.
struct SVertexComponent {
    uint32_t m_nType = VCT_FLOAT3;
    uint32_t m_nUsage = VU_POSITION;
    uint32_t m_nReserved0 = 0;
    uint32_t m_nReserved1 = 0;
    uint32_t m_nUsageIndex = 0;  // texture coordinate set, or position of a multi-position vertex

    SVertexComponent() = default;
    SVertexComponent(uint32_t type, uint32_t usage, uint32_t usageIndex = 0)
        : m_nType(type), m_nUsage(usage), m_nUsageIndex(usageIndex)
    {
    }
};

enum { MAX_VERTEX_COMPONENTS = 8 };

// Bytes and element count of a component type; unknown types count as 0 and 0.
uint32_t SVertexComponentSize(uint32_t type);
uint32_t SVertexComponentCount(uint32_t type);

// Everything the renderer caches on the GPU: found again by the cache id, refreshed when the
// revision differs from the one the GPU copy was made from.
class SRenderResource {
public:
    virtual ~SRenderResource() = default;
    virtual uint64_t GetCacheID() const = 0;
    virtual uint32_t GetCacheRevision() const = 0;
};

// Vertex data source. Read by the render thread only, while it draws.
class SVertexStream : public SRenderResource {
public:
    virtual uint32_t GetStride() const = 0;
    virtual uint32_t GetDataSize() const = 0;
    virtual uint32_t GetCount() const = 0;
    virtual bool IsDynamic() const = 0;
    // Copies all vertex bytes to dst; false (nothing copied) when there are none.
    virtual bool GetData(void* dst) const = 0;
    // Writes the layout, one record per attribute in memory order; returns their number (<= 8).
    virtual int GetComponents(SVertexComponent* out) const = 0;
    virtual bool IsGrowing() const { return false; }

    // Byte offset of this stream's data in the renderer's shared dynamic buffer; the renderer's.
    uint32_t m_nDynamicOffset = 0;
};

// 16-bit index data source. Read by the render thread only, while it draws.
class SIndexStream : public SRenderResource {
public:
    virtual uint32_t GetDataSize() const = 0;
    virtual uint32_t GetCount() const = 0;
    virtual bool IsDynamic() const = 0;
    // Copies all index bytes to dst; false (nothing copied) when there are none.
    virtual bool GetData(void* dst) const = 0;
    virtual void SetOffset(uint32_t offset) = 0;
    virtual uint32_t GetOffset() const = 0;
    virtual bool IsIndex32() const { return false; }

    uint32_t m_nDynamicOffset = 0;
};

// Vertex stream over an owned array of T; the subclass that knows T describes its components.
// The owner that changes the array calls IncRevision so that the renderer uploads it again.
template <class T>
class SRawVertexStream : public SVertexStream {
public:
    SRawVertexStream() : m_nCacheID(SNewCacheID(CACHE_KIND_VERTEX)) {}
    // A copy would share the cache id and so the GPU copy.
    SRawVertexStream(const SRawVertexStream&) = delete;
    SRawVertexStream& operator=(const SRawVertexStream&) = delete;

    uint64_t GetCacheID() const override { return m_nCacheID; }
    uint32_t GetCacheRevision() const override { return m_nRevision; }
    uint32_t GetStride() const override { return uint32_t(sizeof(T)); }
    uint32_t GetDataSize() const override { return uint32_t(m_Data.size() * sizeof(T)); }
    uint32_t GetCount() const override { return uint32_t(m_Data.size()); }
    bool IsDynamic() const override { return m_bDynamic != 0; }
    bool GetData(void* dst) const override
    {
        if (m_Data.empty())
            return false;
        std::memcpy(dst, m_Data.data(), m_Data.size() * sizeof(T));
        return true;
    }

    std::vector<T>& GetArray() { return m_Data; }
    const std::vector<T>& GetArray() const { return m_Data; }
    void IncRevision() { ++m_nRevision; }
    void SetDynamic(bool dynamic) { m_bDynamic = dynamic ? 1 : 0; }

protected:
    std::vector<T> m_Data;
    uint32_t m_nRevision = 1;
    uint64_t m_nCacheID;
    int32_t m_bDynamic = 0;
};

// Index stream over an owned byte array of unsigned 16-bit indices.
class SRawIndexStream : public SIndexStream {
public:
    SRawIndexStream();
    SRawIndexStream(const SRawIndexStream&) = delete;
    SRawIndexStream& operator=(const SRawIndexStream&) = delete;

    uint64_t GetCacheID() const override { return m_nCacheID; }
    uint32_t GetCacheRevision() const override { return m_nRevision; }
    uint32_t GetDataSize() const override { return uint32_t(m_Data.size()); }
    // Whole indices only: an odd trailing byte is not counted.
    uint32_t GetCount() const override { return uint32_t(m_Data.size() / 2); }
    bool IsDynamic() const override { return false; }
    bool GetData(void* dst) const override;
    void SetOffset(uint32_t offset) override { m_nOffset = offset; }
    uint32_t GetOffset() const override { return m_nOffset; }
    bool IsIndex32() const override { return false; }

    // The raw bytes (indices in native order).
    std::vector<uint8_t>& GetArray() { return m_Data; }
    const std::vector<uint8_t>& GetArray() const { return m_Data; }
    void AddIndex(uint16_t index);
    void SetIndices(const uint16_t* indices, uint32_t count);
    uint16_t GetIndex(uint32_t i) const;
    void IncRevision() { ++m_nRevision; }

protected:
    std::vector<uint8_t> m_Data;
    uint32_t m_nRevision = 1;
    uint64_t m_nCacheID;
    uint32_t m_nOffset = 0;
};
