// LOD models of skeletal meshes: skinning-stream bodies, the conversion of old merged geometry
// into streams of at most 23 bones, and the stream layouts.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/skeletal/skeletal_mesh.h"
#include "engine/skeletal/skel_io.h"

// Reads and writes the skinning streams of one mesh detail level, and builds such streams from
// older merged geometry. Serialize picks the path by file version: newer data goes through
// ReadSections and ReadStream, older data through ReadLegacy into the m_Legacy lists and then
// ConvertLegacyGeometry. Both paths fill m_HWSections, whose raw stream pointers belong to the
// model until ReleaseStreams deletes them. A stream carries its own bone palette, and its vertices
// name bones by slot in that palette, not by mesh bone index. The owning mesh must therefore call
// CheckBones against its bone count after loading.
ZNV_IMPLEMENT_CLASS(SSkeletalMeshLODModel)

// ---- Stream layouts ------------------------------------------------------------------------------

int SHWSkinningVertexStream::GetComponents(SVertexComponent* out) const
{
    // The caller's array must hold at least five entries. The components add up to 12 + 12 + 8 + 4
    // + 16 = 52 bytes, so a change here has to go together with the vertex record that is
    // uploaded.
    out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION);
    out[1] = SVertexComponent(VCT_FLOAT3, VU_NORMAL);
    out[2] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD);
    out[3] = SVertexComponent(VCT_UBYTE4, VU_BLENDINDICES);
    out[4] = SVertexComponent(VCT_FLOAT4, VU_BLENDWEIGHT);
    return 5;
}

int SHWNormalMapSkinningVertexStream::GetComponents(SVertexComponent* out) const
{
    // Needs room for seven entries. Tangent and binormal sit between normal and texture
    // coordinate, which moves the later components 24 bytes on from the plain layout and gives 76
    // bytes in total.
    out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION);
    out[1] = SVertexComponent(VCT_FLOAT3, VU_NORMAL);
    out[2] = SVertexComponent(VCT_FLOAT3, VU_TANGENT);
    out[3] = SVertexComponent(VCT_FLOAT3, VU_BINORMAL);
    out[4] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD);
    out[5] = SVertexComponent(VCT_UBYTE4, VU_BLENDINDICES);
    out[6] = SVertexComponent(VCT_FLOAT4, VU_BLENDWEIGHT);
    return 7;
}

// ---- Orderings -----------------------------------------------------------------------------------

int CompareBatchTriangles(const void* a, const void* b)
{
    const STHWFace* fa = static_cast<const STHWFace*>(a);
    const STHWFace* fb = static_cast<const STHWFace*>(b);
    // Sections ascend so that the faces of one section end up adjacent and the batching loop can
    // cut a stream wherever the section changes. Within a section the highest bones come first,
    // which tends to bring faces with similar bones together. Equal faces return 0, and qsort
    // leaves their order unspecified.
    if (fa->m_Section != fb->m_Section)
        return fa->m_Section < fb->m_Section ? -1 : 1;
    if (fa->m_MaxBone != fb->m_MaxBone)
        return fa->m_MaxBone > fb->m_MaxBone ? -1 : 1;
    return 0;
}

// ---- Body ----------------------------------------------------------------------------------------

namespace {

// Most material sections a list may hold: both directions count them in 16 bits.
constexpr uint32_t kMaxSections = 0xFFFF;

template <class Stream>
void WriteStreams(SArchive& ar, const std::vector<Stream*>& streams)
{
    // ReadStream must take the fields back in this same order: palette length and words, index
    // count and 16-bit indices, vertex count and vertices. The palette length is written even when
    // it is zero.
    ar << static_cast<uint32_t>(streams.size());
    for (const Stream* s : streams) {
        ar << static_cast<uint32_t>(s->m_BonePalette.size());
        skelio::WriteWords(ar, s->m_BonePalette.data(), s->m_BonePalette.size());
        const std::vector<uint8_t>& indices = s->m_IndexStream.GetArray();
        ar << s->m_IndexStream.GetCount();
        if (!indices.empty())
            ar.Write(reinterpret_cast<const char*>(indices.data()), s->m_IndexStream.GetCount() * 2);
        ar << s->GetCount();
        // Vertices go out as 32-bit words, so the stride must be a multiple of 4. A 52-byte vertex
        // makes 13 words.
        skelio::WriteWords(ar, s->GetArray().data(), s->GetArray().size() * (s->GetStride() / 4));
    }
}

// One stream: palette, u16 indices, vertices. Null when refused (the failure is marked).
template <class Stream>
Stream* ReadStream(SArchive& ar)
{
    // The vertex type is deduced from the stream's array, so this one reader serves both the plain
    // and the normal-map streams.
    typedef typename std::remove_reference<decltype(std::declval<Stream>().GetArray()[0])>::type Vertex;
    uint32_t palette = 0;
    // The last argument is the least number of bytes one item takes in the file, here one palette
    // word.
    if (!skelio::ReadCount(ar, palette, 4))
        return nullptr;
    if (palette > SSKIN_PALETTE_MAX) {
        SArFail("Bone Palette Too Large");
        return nullptr;
    }
    Stream* s = new Stream;
    uint32_t indices = 0;
    uint32_t vertices = 0;
    bool ok = false;
    s->m_BonePalette.resize(palette);
    // From here on a failed read leaves ok false and falls through to the delete below, so the
    // half-filled stream is not leaked.
    if (skelio::ReadWords(ar, s->m_BonePalette.data(), palette) && skelio::ReadCount(ar, indices, 2)) {
        std::vector<uint8_t>& bytes = s->m_IndexStream.GetArray();
        bytes.resize(size_t(indices) * 2);
        if (indices != 0)
            ar.Read(reinterpret_cast<char*>(bytes.data()), indices * 2);
        if (skelio::ReadCount(ar, vertices, sizeof(Vertex))) {
            s->GetArray().resize(vertices);
            ok = skelio::ReadWords(ar, s->GetArray().data(), size_t(vertices) * (sizeof(Vertex) / 4));
        }
    }
    if (ok) {
        // Indices are checked after the vertices are in, because the vertex count follows them in
        // the file.
        for (uint32_t i = 0; ok && i < indices; ++i)
            ok = s->m_IndexStream.GetIndex(i) < vertices;
        // An empty palette still permits slot 0, which is what vertices without influences carry.
        // The check covers the four slots of a vertex whatever their weights, so unused slots must
        // hold a valid number too.
        const uint32_t slots = palette ? palette : 1;
        for (const Vertex& v : s->GetArray())
            for (int k = 0; ok && k < 4; ++k)
                ok = v.m_Indices[k] < slots;
        if (!ok)
            SArFail("Vertex Index Out Of Range");
    }
    if (!ok) {
        delete s;
        return nullptr;
    }
    return s;
}

template <class Section>
bool ReadSections(SArchive& ar, std::vector<Section>& sections)
{
    // Section::m_Streams holds pointers; removing the pointer gives the stream type that
    // ReadStream has to create.
    typedef typename std::remove_pointer<typename decltype(Section::m_Streams)::value_type>::type Stream;
    uint32_t count = 0;
    if (!skelio::ReadCount(ar, count, 4))
        return false;
    if (count > kMaxSections) {
        SArFail("Too Many Sections");
        return false;
    }
    sections.resize(count);
    for (Section& section : sections) {
        uint32_t streams = 0;
        // The smallest stream is three 4-byte counts, for palette, indices and vertices, hence 12
        // bytes.
        if (!skelio::ReadCount(ar, streams, 12))
            return false;
        for (uint32_t i = 0; i < streams; ++i) {
            Stream* s = ReadStream<Stream>(ar);
            // Streams already pushed stay in their sections after a failure and are freed by a
            // later ReleaseStreams.
            if (s == nullptr)
                return false;
            // A stream without indices draws nothing and is dropped, but its section stays, so
            // material slots keep their numbers.
            if (s->m_IndexStream.GetCount() == 0) {
                delete s;
                continue;
            }
            section.m_Streams.push_back(s);
        }
    }
    return true;
}

template <class Section>
bool PalettesFit(const std::vector<Section>& sections, uint32_t boneCount)
{
    // Palette entries are mesh bone indices, so with 30 bones the highest valid entry is 29. A
    // model without streams fits any bone count.
    for (const Section& section : sections)
        for (const auto* s : section.m_Streams) {
            if (s->m_BonePalette.size() > SSKIN_PALETTE_MAX)
                return false;
            for (uint32_t b : s->m_BonePalette)
                if (b >= boneCount)
                    return false;
        }
    return true;
}

}  // namespace

SSkeletalMeshLODModel::SSkeletalMeshLODModel()
{
    // A model read from its mesh's file takes the name stored there.
    if (SIsMakingObjectNamedByFile())
        return;
    char name[256];
    SMakeUniqueName(name);
    SetName(name);
}

void SSkeletalMeshLODModel::ReleaseStreams()
{
    // The sections hold raw pointers, so the streams must be deleted before clear() discards the
    // lists. Section slots go as well, and callers have to size the lists again.
    for (SHWMatSection& section : m_HWSections)
        for (SHWSkinningVertexStream* s : section.m_Streams)
            delete s;
    m_HWSections.clear();
    for (SHWNormalMapMatSection& section : m_HWNormalMapSections)
        for (SHWNormalMapSkinningVertexStream* s : section.m_Streams)
            delete s;
    m_HWNormalMapSections.clear();
}

void SSkeletalMeshLODModel::Serialize(SArchive& ar)
{
    SGraphicObject::Serialize(ar);
    if (ar.IsStoring()) {
        m_FileVersion = SRESOURCE_VERSION;
        // Empty material sections stay, so that slot indices survive a round trip.
        ar << static_cast<uint32_t>(m_HWSections.size());
        for (const SHWMatSection& section : m_HWSections)
            WriteStreams(ar, section.m_Streams);
        ar << static_cast<uint32_t>(m_HWNormalMapSections.size());
        for (const SHWNormalMapMatSection& section : m_HWNormalMapSections)
            WriteStreams(ar, section.m_Streams);
        return;
    }
    // Old streams are dropped before either reading path starts, so loading into a used model does
    // not append to what it had.
    m_FileVersion = static_cast<uint32_t>(ar.Version());
    ReleaseStreams();
    if (m_FileVersion < VERSION_SKINNING_STREAMS) {
        // ReadLegacy marks its own failures, so the extra failure here is for geometry that was
        // read but does not hold together. A model with no legacy positions is accepted and simply
        // gets no streams.
        if (ReadLegacy(ar) && !m_LegacyPositions.empty() && !ConvertLegacyGeometry())
            SArFail("Bad Legacy Geometry");
        return;
    }
    if (!ReadSections(ar, m_HWSections))
        return;
    // Files older than this version end after the plain sections. The normal-map list then stays
    // empty, as ReleaseStreams left it.
    if (m_FileVersion >= VERSION_NORMAL_MAP)
        ReadSections(ar, m_HWNormalMapSections);
}

bool SSkeletalMeshLODModel::ReadLegacy(SArchive& ar)
{
    uint32_t count = 0;
    // A legacy section is nine 16-bit values, 18 bytes in all. In the conditions further down, the
    // closing ReadCount fetches the length of the next list, so count changes its meaning from one
    // block to the next.
    if (!skelio::ReadCount(ar, count, 18))
        return false;
    m_Sections.resize(count);
    for (SSkeletalMeshSection& s : m_Sections) {
        uint16_t v[9];
        std::vector<uint8_t> raw;
        if (!SArReadBytes(ar, raw, 18))
            return false;
        // Values are assembled low byte first, independent of the machine's byte order: bytes
        // 0x34, 0x12 give 0x1234.
        for (int i = 0; i < 9; ++i)
            v[i] = static_cast<uint16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
        s.m_Material = v[0];
        s.m_FirstIndex = v[1];
        s.m_MinVertex = v[2];
        s.m_MaxVertex = v[3];
        std::memcpy(s.m_Values, v + 4, sizeof(s.m_Values));
        s.m_TriangleCount = v[8];
    }
    if (!SArRead(ar, m_LegacyVertexCount) || !skelio::ReadCount(ar, count, 2))
        return false;
    std::vector<uint8_t>& indices = m_IndexBuffer.GetArray();
    if (!SArReadBytes(ar, indices, count * 2) || !skelio::ReadCount(ar, count, 4))
        return false;
    m_LegacyPositions.resize(count);
    if (!skelio::ReadWords(ar, m_LegacyPositions.data(), count) || !skelio::ReadCount(ar, count, 4))
        return false;
    m_LegacyInfluences.resize(count);
    if (!skelio::ReadWords(ar, m_LegacyInfluences.data(), count) || !skelio::ReadCount(ar, count, 4))
        return false;
    m_LegacyTexCoords.resize(count);
    return skelio::ReadWords(ar, m_LegacyTexCoords.data(), count);
}

void SSkeletalMeshLODModel::PostLoad()
{
    // First indices from the file are replaced by a running sum, which relies on the sections
    // lying back to back in the index buffer. Triangle counts 10 and 4 give first indices 0 and
    // 30.
    uint32_t first = 0;
    for (SSkeletalMeshSection& s : m_Sections) {
        s.m_FirstIndex = static_cast<uint16_t>(first);
        first += 3u * s.m_TriangleCount;
    }
}

bool SSkeletalMeshLODModel::CheckBones(uint32_t boneCount) const
{
    // The mesh calls this while reading its body, once its bones are known, and refuses the file
    // when it returns false.
    return PalettesFit(m_HWSections, boneCount) && PalettesFit(m_HWNormalMapSections, boneCount);
}

uint32_t SSkeletalMeshLODModel::GetMemBytes()
{
    size_t bytes = sizeof(*this);
    for (const SHWMatSection& section : m_HWSections) {
        bytes += sizeof(section);
        for (const SHWSkinningVertexStream* s : section.m_Streams)
            bytes += s->GetDataSize() + s->m_IndexStream.GetDataSize() + s->m_BonePalette.size() * 4 + sizeof(*s);
    }
    return static_cast<uint32_t>(bytes);
}

// ---- Old merged geometry -------------------------------------------------------------------------

bool SSkeletalMeshLODModel::ConvertLegacyGeometry()
{
    const uint32_t v = m_LegacyVertexCount;
    // Two texture coordinates are needed per vertex and 24 floats per block of four vertices.
    // Checking both here keeps the unchecked indexing below inside the lists.
    if (size_t(v) * 2 > m_LegacyTexCoords.size() || size_t(v / 4) * 24 > m_LegacyPositions.size())
        return false;
    std::vector<STHWVert> verts(v);  // value-initialised: all zero
    size_t cursor = 0;
    const std::vector<int32_t>& infl = m_LegacyInfluences;
    for (uint32_t block = 0; block < v / 4; ++block) {
        const float* p = &m_LegacyPositions[size_t(block) * 24];
        for (uint32_t k = 0; k < 4; ++k) {
            STHWVert& w = verts[block * 4 + k];
            w.m_Source = block * 4 + k;
            // A block stores components side by side: four x, four y, four z, then the normals
            // likewise. Vertex k = 1 takes its position from p[1], p[5], p[9] and its normal from
            // p[13], p[17], p[21].
            w.m_Position = SVector3(p[k], p[4 + k], p[8 + k]);
            w.m_Normal = SVector3(p[12 + k], p[16 + k], p[20 + k]);
            if (cursor >= infl.size())
                return false;
            // Influences form one running list: a count, then that many pairs of weight and bone.
            // The remaining length is checked before the pairs are read. Pairs past the fourth
            // still advance the cursor, otherwise the next vertex would take a weight for its
            // count.
            const int32_t count = infl[cursor++];
            if (count < 0 || size_t(count) * 2 > infl.size() - cursor)
                return false;
            for (int32_t j = 0; j < count; ++j) {
                const int32_t bits = infl[cursor];
                const int32_t bone = infl[cursor + 1];
                cursor += 2;
                if (bone < 0)
                    return false;
                // Influences past the fourth have no slot in the vertex record.
                if (j >= 4)
                    continue;
                // The weight is a float kept in an integer word, so its bits are copied; a cast
                // would convert the number instead.
                std::memcpy(&w.m_Weights[j], &bits, 4);
                w.m_Bones[j] = static_cast<uint32_t>(bone);
                w.m_InfluenceCount = static_cast<uint32_t>(j + 1);
                w.m_MaxBone = std::max(w.m_MaxBone, static_cast<uint32_t>(bone));
            }
        }
    }
    for (uint32_t i = 0; i < v; ++i) {
        verts[i].m_Source = i;
        verts[i].m_TexCoord[0] = m_LegacyTexCoords[size_t(i) * 2];
        verts[i].m_TexCoord[1] = m_LegacyTexCoords[size_t(i) * 2 + 1];
    }

    // Indices left over after the last full triple are ignored.
    const uint32_t faceCount = m_IndexBuffer.GetCount() / 3;
    std::vector<STHWFace> faces(faceCount);
    for (uint32_t f = 0; f < faceCount; ++f) {
        STHWFace& face = faces[f];
        uint32_t lo = 0xFFFFFFFFu;
        uint32_t hi = 0;
        face.m_MaxBone = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t index = m_IndexBuffer.GetIndex(f * 3 + c);
            if (index >= v)
                return false;
            face.m_Vertices[c] = index;
            lo = std::min(lo, index);
            hi = std::max(hi, index);
            face.m_MaxBone = std::max(face.m_MaxBone, verts[index].m_MaxBone);
        }
        face.m_Section = 0;
        for (size_t s = 0; s < m_Sections.size(); ++s) {
            // The first section whose vertex range holds the whole face wins. With ranges 0-99 and
            // 100-199, face 100, 101, 120 goes to section 1, while face 90, 100, 101 fits neither
            // and keeps section 0.
            if (m_Sections[s].m_MinVertex <= lo && m_Sections[s].m_MaxVertex >= hi) {
                face.m_Section = static_cast<uint32_t>(s);
                break;
            }
        }
    }
    // qsort moves faces as plain bytes, so STHWFace has to stay trivially copyable. The vertices
    // must not be reordered, because faces refer to them by index.
    if (!faces.empty())
        std::qsort(faces.data(), faces.size(), sizeof(STHWFace), CompareBatchTriangles);

    ReleaseStreams();
    // Faces outside every section go to slot 0, which must then exist.
    m_HWSections.resize(std::max<size_t>(m_Sections.size(), faces.empty() ? 0 : 1));

    // Maps a source vertex to its position in the open batch, with -1 for not in it. A vertex used
    // by two batches is written to both streams.
    std::vector<int32_t> local(v, -1);
    std::vector<uint32_t> batchVerts;
    std::vector<uint32_t> batchBones;
    std::vector<uint32_t> batchFaces;
    uint32_t batchSection = 0;
    auto hasBone = [&](uint32_t bone) {
        return std::find(batchBones.begin(), batchBones.end(), bone) != batchBones.end();
    };
    auto close = [&]() {
        if (batchFaces.empty())
            return;
        SHWSkinningVertexStream* s = new SHWSkinningVertexStream;
        // The palette is sorted so that slots can be found by binary search. Bones collected as
        // 12, 3, 7 become 3, 7, 12, and bone 7 gets slot 1. The search finds an exact match
        // because the bones of a face are collected before it joins the batch.
        s->m_BonePalette = batchBones;
        // A batch whose vertices have no influences has an empty palette.
        std::sort(s->m_BonePalette.begin(), s->m_BonePalette.end());
        for (uint32_t src : batchVerts) {
            const STHWVert& w = verts[src];
            SHWSkeletalVertex out{};
            out.m_Position = w.m_Position;
            out.m_Normal = w.m_Normal;
            out.m_TexCoord[0] = w.m_TexCoord[0];
            out.m_TexCoord[1] = w.m_TexCoord[1];
            for (uint32_t k = 0; k < 4; ++k) {
                out.m_Weights[k] = w.m_Weights[k];
                if (k < w.m_InfluenceCount) {
                    auto at = std::lower_bound(s->m_BonePalette.begin(), s->m_BonePalette.end(), w.m_Bones[k]);
                    out.m_Indices[k] = static_cast<uint8_t>(at - s->m_BonePalette.begin());
                }
            }
            s->GetArray().push_back(out);
        }
        std::vector<uint16_t> idx;
        idx.reserve(batchFaces.size() * 3);
        for (uint32_t f : batchFaces)
            for (int c = 0; c < 3; ++c)
                idx.push_back(static_cast<uint16_t>(local[faces[f].m_Vertices[c]]));
        s->m_IndexStream.SetIndices(idx.data(), static_cast<uint32_t>(idx.size()));
        m_HWSections[batchSection].m_Streams.push_back(s);
        // Resetting just the vertices of this batch readies the map for the next one without
        // clearing the whole array.
        for (uint32_t src : batchVerts)
            local[src] = -1;
        batchVerts.clear();
        batchBones.clear();
        batchFaces.clear();
    };

    for (uint32_t f = 0; f < faceCount; ++f) {
        const STHWFace& face = faces[f];
        // These are upper estimates: a new bone or vertex shared by two corners counts twice, so a
        // batch may close a little early but does not pass its limits. With 65534 vertices and
        // three new ones the sum is 65537, above 65536, and the batch closes.
        uint32_t newBones = 0;
        uint32_t newVerts = 0;
        for (int c = 0; c < 3; ++c) {
            const STHWVert& w = verts[face.m_Vertices[c]];
            for (uint32_t k = 0; k < w.m_InfluenceCount; ++k)
                if (!hasBone(w.m_Bones[k]))
                    ++newBones;
            if (local[face.m_Vertices[c]] < 0)
                ++newVerts;
        }
        // A stream also closes before its u16 indices would run out.
        if (!batchFaces.empty() && (face.m_Section != batchSection || batchBones.size() + newBones >= SSKIN_PALETTE_MAX ||
                                    batchVerts.size() + newVerts > 0x10000))
            close();
        if (batchFaces.empty())
            batchSection = face.m_Section;
        // Membership is tested afresh, since close() may just have emptied the batch that the
        // estimate was made against.
        for (int c = 0; c < 3; ++c) {
            const uint32_t src = face.m_Vertices[c];
            const STHWVert& w = verts[src];
            for (uint32_t k = 0; k < w.m_InfluenceCount; ++k)
                if (!hasBone(w.m_Bones[k]))
                    batchBones.push_back(w.m_Bones[k]);
            if (local[src] < 0) {
                local[src] = static_cast<int32_t>(batchVerts.size());
                batchVerts.push_back(src);
            }
        }
        batchFaces.push_back(f);
    }
    // Writes out the last batch, which no following face would close. Without faces it does
    // nothing.
    close();
    return true;
}
