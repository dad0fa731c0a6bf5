// SStaticMesh: its stored body (counts checked against the bytes left) and its references.
#include "engine/world/static_mesh.h"

#include <cstring>

#include "engine/graphic/material.h"

// Moves a mesh between an archive and its streams, and manages the references it holds on
// materials and attached effects. Serialize writes and reads one fixed sequence of fields, with a
// count ahead of each variable-length list. When reading, a list's count is compared with the
// bytes left before memory is sized by it, and one that is too large marks the archive as failed
// and ends the read. ReleaseReferences serves both the destructor and a read into a mesh that
// already has contents.
ZNV_IMPLEMENT_CLASS(SStaticMesh)

namespace {

// Float fields of the export parameters (the others are words).
const bool kExportIsFloat[SStaticMesh::EXPORT_PARAMS] = {true, true, false, false, true, true, false, true,
                                                        true, true,  true,  true,  true, true, true};
// Held as floats for both kinds of field. The constructor copies the bits of a float field, so
// 1.0f is kept as 0x3F800000, but converts a word field, so 1 is kept as 1.
const float kExportDefaults[SStaticMesh::EXPORT_PARAMS] = {1.0f, 0, 1, 1, 1.0f, 0, 1, 0, 0, 0, 0, 1.0f, 0.5f, 0, 1.0f};

// Dividing the bytes left, instead of multiplying the count, keeps the test free of overflow. A
// count of zero succeeds with an empty vector; a refused count also leaves the vector empty.
template <class T>
bool ReadBlock(SArchive& ar, std::vector<T>& out, uint32_t count)
{
    out.clear();
    if (count == 0) return true;
    if (count > SArLeft(ar) / sizeof(T)) {
        SArFail("Mesh Count");
        return false;
    }
    out.resize(count);
    ar.Read(reinterpret_cast<char*>(out.data()), count * uint32_t(sizeof(T)));
    return true;
}

// Elements go out as they lie in memory, so changing the layout of T changes the stored format
// that ReadBlock takes back.
template <class T>
void WriteBlock(SArchive& ar, const std::vector<T>& v)
{
    ar << static_cast<uint32_t>(v.size());
    if (!v.empty()) ar.Write(reinterpret_cast<const char*>(v.data()), uint32_t(v.size() * sizeof(T)));
}

}  // namespace

SStaticMesh::SStaticMesh()
{
    // GetComponents reports this number as the texture-coordinate index; without it all four
    // streams would claim channel 0.
    for (uint32_t c = 0; c < MAX_UV_CHANNELS; ++c) m_UVStreams[c].m_Channel = c;
    m_BoundingBox.min = SVector3(-0.5f, -0.5f, -0.5f);
    m_BoundingBox.max = SVector3(0.5f, 0.5f, 0.5f);
    m_BoundingBox.extent = SBox::EXTENT_NULL;
    for (int i = 0; i < EXPORT_PARAMS; ++i) {
        if (kExportIsFloat[i])
            std::memcpy(&m_ExportParams[i], &kExportDefaults[i], 4);
        else
            m_ExportParams[i] = uint32_t(kExportDefaults[i]);
    }
}

SStaticMesh::~SStaticMesh() { ReleaseReferences(); }

// Clearing the lists and nulling the pointer lets this run again, as it does when a mesh is read
// and later destroyed, without releasing anything twice.
void SStaticMesh::ReleaseReferences()
{
    for (SMaterial* m : m_Materials)
        if (m) m->Release();
    m_Materials.clear();
    if (m_BillMaterial) m_BillMaterial->Release();
    m_BillMaterial = nullptr;
    for (SMeshEffectDesc& e : m_AttachedEffects)
        if (e.m_Effect) e.m_Effect->Release();
    m_AttachedEffects.clear();
}

// With a first index of 30, triangle 2 uses indices 36 to 38 and needs a stream of at least 39. On
// false, out is left untouched, and the batch's index build relies on that for its preset values.
bool SStaticMesh::GetTriangle(const SMeshSection& section, uint32_t t, uint16_t out[3]) const
{
    const uint32_t first = uint32_t(section.m_FirstIndex) + 3 * t;
    if (first + 3 > m_IndexStream.GetCount()) return false;
    for (int k = 0; k < 3; ++k) out[k] = m_IndexStream.GetIndex(first + uint32_t(k));
    return true;
}

void SStaticMesh::FileOverlapAsynComplete(const void* data, uint32_t result)
{
    SGraphicObject::FileOverlapAsynComplete(data, result);
    if (!IsLoaded()) return;
    for (const SMeshEffectDesc& e : m_AttachedEffects) {
        SGraphicObject* effect = e.m_Effect;
        // Effects may be shared, so one already read or on its way is not asked for again, and one
        // that failed is not retried here.
        if (effect && !effect->IsLoaded() && !effect->IsLoadPending() && !effect->IsLoadFailed())
            effect->RequestAsyncLoad();
    }
}

// Counts the elements in use, not the vectors' spare capacity, and only the pointers to materials
// and effects, not those objects' own memory.
uint32_t SStaticMesh::GetMemBytes()
{
    uint32_t bytes = sizeof(*this) + m_VertexStream.GetDataSize() + m_IndexStream.GetDataSize();
    for (const SStaticMeshUVStream& s : m_UVStreams) bytes += s.GetDataSize();
    bytes += uint32_t(m_Sections.size() * sizeof(SMeshSection) + m_Materials.size() * sizeof(SMaterial*) +
                      m_LeafBills.size() * sizeof(SMeshLeafBill) + m_AttachedEffects.size() * sizeof(SMeshEffectDesc));
    return bytes;
}

// The storing branch returns before the reading one begins. Nothing in the data names the fields,
// so both branches must keep the same order and widths.
void SStaticMesh::Serialize(SArchive& ar)
{
    SGraphicObject::Serialize(ar);
    if (ar.IsStoring()) {
        WriteBlock(ar, m_VertexStream.GetArray());
        ar << m_UVChannelCount;
        for (uint32_t c = 0; c < m_UVChannelCount && c < MAX_UV_CHANNELS; ++c) WriteBlock(ar, m_UVStreams[c].GetArray());
        ar << m_IndexStream.GetCount();
        if (m_IndexStream.GetCount() != 0)
            ar.Write(reinterpret_cast<const char*>(m_IndexStream.GetArray().data()), m_IndexStream.GetCount() * 2);
        ar << static_cast<uint32_t>(m_Sections.size());
        for (const SMeshSection& s : m_Sections)
            ar << s.m_FirstIndex << s.m_MinVertex << s.m_VertexCount << s.m_TriangleCount;
        ar << static_cast<uint32_t>(m_Materials.size());
        for (SMaterial* m : m_Materials) SWriteObjectRef(ar, m);
        SWriteObjectRef(ar, m_BillMaterial);
        ar << static_cast<uint32_t>(m_LeafBills.size());
        // Alpha is stored ahead of red, unlike the member order in the struct, so these records
        // cannot be copied as a block.
        for (const SMeshLeafBill& b : m_LeafBills)
            ar << b.x << b.y << b.z << b.a << b.r << b.g << b.b << b.width << b.height;
        for (uint32_t w : m_ExportParams) ar << w;
        ar << m_Batchable << m_Reserved << m_BoundingBox.min.x << m_BoundingBox.min.y << m_BoundingBox.min.z
           << m_BoundingBox.max.x << m_BoundingBox.max.y << m_BoundingBox.max.z
           << static_cast<uint32_t>(m_BoundingBox.extent);
        ar << static_cast<uint32_t>(m_AttachedEffects.size());
        for (const SMeshEffectDesc& e : m_AttachedEffects) {
            SWriteObjectRef(ar, e.m_Effect);
            ar << e.m_Rotation.x << e.m_Rotation.y << e.m_Rotation.z << e.m_Rotation.w << e.m_Position.x
               << e.m_Position.y << e.m_Position.z << e.m_Scale.x << e.m_Scale.y << e.m_Scale.z;
        }
        return;
    }

    // The old references must go first, because the lists and the pointer holding them are
    // overwritten below.
    ReleaseReferences();
    uint32_t count = 0;
    if (!SArRead(ar, count) || !ReadBlock(ar, m_VertexStream.GetArray(), count)) return;
    // ReadBlock fills the array directly, behind the stream's back, so the revision has to be
    // raised by hand to show that the contents changed.
    m_VertexStream.IncRevision();
    if (!SArRead(ar, m_UVChannelCount)) return;
    if (m_UVChannelCount > MAX_UV_CHANNELS) {
        // Only four streams exist: such a file cannot be read.
        m_UVChannelCount = 0;
        SArFail("UV Channel Count");
        return;
    }
    for (uint32_t c = 0; c < m_UVChannelCount; ++c) {
        if (!SArRead(ar, count) || !ReadBlock(ar, m_UVStreams[c].GetArray(), count)) return;
        m_UVStreams[c].IncRevision();
    }
    std::vector<uint16_t> indices;
    if (!SArRead(ar, count) || !ReadBlock(ar, indices, count)) return;
    m_IndexStream.SetIndices(indices.data(), count);
    if (!SArRead(ar, count)) return;
    // A section is four 16-bit values, 8 bytes: with 80 bytes left, 10 sections pass and 11 are
    // refused.
    if (count > SArLeft(ar) / 8) {
        SArFail("Mesh Section Count");
        return;
    }
    m_Sections.resize(count);
    for (SMeshSection& s : m_Sections) {
        uint16_t v[4] = {};
        ar.Read(reinterpret_cast<char*>(v), sizeof(v));
        s.m_FirstIndex = v[0];
        s.m_MinVertex = v[1];
        s.m_VertexCount = v[2];
        s.m_TriangleCount = v[3];
    }
    if (!SArRead(ar, count)) return;
    if (count > SArLeft(ar) / 4) {
        SArFail("Mesh Material Count");
        return;
    }
    // All entries start as null, so a read that fails partway leaves nulls that ReleaseReferences
    // and GetMaterial can handle.
    m_Materials.assign(count, nullptr);
    for (uint32_t i = 0; i < count && !SArFailed(); ++i)
        m_Materials[i] = SReadObjectRefOf<SMaterial>(ar);
    m_BillMaterial = SReadObjectRefOf<SMaterial>(ar);
    if (!SArRead(ar, count)) return;
    // Nine floats make 36 bytes a record.
    if (count > SArLeft(ar) / 36) {
        SArFail("Leaf Bill Count");
        return;
    }
    m_LeafBills.assign(count, SMeshLeafBill());
    for (SMeshLeafBill& b : m_LeafBills)
        for (float* f : {&b.x, &b.y, &b.z, &b.a, &b.r, &b.g, &b.b, &b.width, &b.height}) SArRead(ar, *f);
    for (uint32_t& w : m_ExportParams) SArRead(ar, w);
    SArRead(ar, m_Batchable);
    SArRead(ar, m_Reserved);
    SBox box;
    uint32_t kind = 0;
    for (float* f : {&box.min.x, &box.min.y, &box.min.z, &box.max.x, &box.max.y, &box.max.z}) SArRead(ar, *f);
    // The box is taken over only once its last word has been read; otherwise the mesh keeps the
    // one it had.
    if (SArRead(ar, kind)) {
        m_BoundingBox.min = box.min;
        m_BoundingBox.max = box.max;
        m_BoundingBox.extent = int32_t(kind);
    }
    if (!SArRead(ar, count)) return;
    // Ten floats take 40 bytes, which leaves 4 for the effect reference.
    if (count > SArLeft(ar) / 44) {
        SArFail("Mesh Effect Count");
        return;
    }
    for (uint32_t i = 0; i < count && !SArFailed(); ++i) {
        SMeshEffectDesc e;
        e.m_Effect = SReadObjectRefOf<SGraphicObject>(ar);
        for (float* f : {&e.m_Rotation.x, &e.m_Rotation.y, &e.m_Rotation.z, &e.m_Rotation.w, &e.m_Position.x,
                         &e.m_Position.y, &e.m_Position.z, &e.m_Scale.x, &e.m_Scale.y, &e.m_Scale.z})
            SArRead(ar, *f);
        // Added even if its floats could not be read, so the reference just obtained is still
        // released with the others.
        m_AttachedEffects.push_back(e);
    }
}
