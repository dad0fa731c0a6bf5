// World fixtures: static meshes and solid textures built in memory, for the world's tests with a
// recording renderer and for the ones drawn on Mesa.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/graphic/irender_interface.h"
#include "engine/graphic/material.h"
#include "engine/graphic/texture.h"
#include "engine/world/static_mesh.h"
#include "tests/support/engine_fixture.h"

namespace znvtest {

// A 4 x 4 RGBA texture of one colour (red, green, blue, alpha bytes), one level. Not loaded.
inline STexture* MakeSolidTexture(const char* name, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 0xFF)
{
    STexture* t = MakeTexture(name, FIXTURE_RGBA, 4, 4, 1);
    std::vector<uint8_t>& bytes = t->m_Mips[0].bytes;
    for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
        bytes[i] = r;
        bytes[i + 1] = g;
        bytes[i + 2] = b;
        bytes[i + 3] = a;
    }
    return t;
}

// A loaded mesh of one section with two texture-coordinate channels (channel 1 the light-map
// coordinates, all at the centre of the light map). With vertices 0 it is a closed box of 8
// corners and 12 triangles from (0, 0, 0) to (size, size, size); otherwise a strip of that many
// corners carrying one triangle. The mesh holds a reference on material.
inline SStaticMesh* MakeBoxMesh(SMaterial* material, uint32_t vertices = 0, float size = 10.0f)
{
    SStaticMesh* mesh = new SStaticMesh;
    const bool box = vertices == 0;
    const uint32_t n = box ? 8 : vertices;
    for (uint32_t i = 0; i < n; ++i)
        mesh->m_VertexStream.GetArray().push_back(SStaticMeshVertex{
            float(i & 1) * size, float((i >> 1) & 1) * size, float((i >> 2) & 1) * size, 0, 1, 0});
    mesh->m_UVChannelCount = 2;
    for (int c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < n; ++i) mesh->m_UVStreams[c].GetArray().push_back(SStaticMeshUV{0.5f, 0.5f});
    std::vector<uint16_t> idx;
    if (box) {
        const uint16_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (const auto& f : faces) idx.insert(idx.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    } else {
        idx = {0, 1, 2};
    }
    mesh->m_IndexStream.SetIndices(idx.data(), uint32_t(idx.size()));
    mesh->m_Sections.push_back(SMeshSection{0, 0, uint16_t(n), uint16_t(idx.size() / 3)});
    if (material) material->AddRef();
    mesh->m_Materials.push_back(material);
    mesh->m_Batchable = 1;
    mesh->m_BoundingBox = SBox(SVector3(0, 0, 0), SVector3(size, size, size));
    mesh->SetLoaded(true);
    return mesh;
}

// Records what the world's batches draw and reads every stream they hand over.
class WorldRecordingRender : public IRenderInterface {
public:
    struct Draw {
        int32_t count, firstIndex;
        bool dynamic;           // indices from the pass's dynamic index buffer
        int32_t firstVertex;
        SMaterial* material;
        int32_t vertexKind;     // of the dynamic vertex source, else -1
        uint32_t vertexOffset;  // the dynamic source's byte offset in its upload
        int32_t type;           // primitive kind: 0 points, 1 lines, 3 triangles
    };
    std::vector<Draw> draws;
    int appended = 0;        // index streams appended to a pass
    int vertexUploads = 0;   // dynamic vertex streams prepared
    std::vector<uint8_t> scratch;
    // The bytes of the last dynamic vertex stream prepared.
    std::vector<uint8_t> vertexBytes;
    bool dynamicIndices = false;
    SMaterial* material = nullptr;
    int32_t vertexKind = -1;
    uint32_t vertexOffset = 0;
    int vertexMode = 0;

    bool PushState() override { return true; }
    bool PopState() override { return true; }
    bool SetViewport(int32_t, int32_t, int32_t, int32_t) override { return true; }
    bool Clear(bool, uint32_t, bool, float, bool, uint32_t) override { return true; }
    bool SetRenderTarget(SBitmapMaterial*) override { return true; }
    bool SetCullMode(int32_t) override { return true; }
    bool SetAmbientColor(uint32_t) override { return true; }
    bool SetLightingState(int32_t, int32_t, int32_t, int32_t, SBitmapMaterial*, int32_t) override { return true; }
    bool SetLight(int32_t, const SLightRecord*) override { return true; }
    bool SetFog(int32_t, float, float, uint32_t) override { return true; }
    bool Reserved10() override { return true; }
    const SMatrix4* SetTransform(int32_t, const SMatrix4&) override { return nullptr; }
    bool SetDepthBias(float, float) override { return true; }
    bool Reserved13() override { return true; }
    bool Reserved14() override { return true; }
    bool EnableGray(int32_t) override { return true; }
    bool SetVertexStream(int32_t, SVertexStream*) override { return true; }
    bool SetDynamicVertexStream(int32_t kind, SVertexStream* stream, int32_t) override
    {
        vertexKind = kind;
        vertexOffset = stream->m_nDynamicOffset;
        return true;
    }
    bool SetVertexStreams(int32_t, SVertexStream** streams, int32_t count) override
    {
        vertexKind = -1;
        for (int32_t i = 0; i < count; ++i) {
            scratch.resize(streams[i]->GetDataSize() + 1);
            streams[i]->GetData(scratch.data());
        }
        return true;
    }
    bool SetIndexStream(SIndexStream*) override
    {
        dynamicIndices = false;
        return true;
    }
    bool SetDynamicIndexStream(SIndexStream*, int32_t) override
    {
        dynamicIndices = true;
        return true;
    }
    bool SetMaterial(SMaterial* m) override
    {
        material = m;
        return m != nullptr;
    }
    bool DrawPrimitive(int32_t type, int32_t firstVertex, int32_t count, int32_t firstIndex) override
    {
        draws.push_back(Draw{count, firstIndex, dynamicIndices, firstVertex, material, vertexKind, vertexOffset, type});
        return true;
    }
    bool SetSkinnedBoneMatries(int32_t, const SMatrix4*) override { return true; }
    bool SetZFunction(int32_t, int32_t) override { return true; }
    bool SetScissor(int32_t, int32_t, int32_t, int32_t, int32_t) override { return true; }
    bool CopyBackBuffer(SBitmapMaterial*) override { return true; }
    bool SetDepthOfField(int32_t, float, float, float) override { return true; }
    bool SetDynamicVertexMode(int32_t mode, int32_t) override
    {
        vertexMode = mode;
        return true;
    }
    bool AddDynamicVertexStream(SVertexStream* s, int32_t) override
    {
        if (vertexMode != 1) return false;
        vertexBytes.assign(s->GetDataSize(), 0);
        if (!vertexBytes.empty()) s->GetData(vertexBytes.data());
        s->m_nDynamicOffset = 0;
        ++vertexUploads;
        return true;
    }
    bool SetDynamicIndexMode(int32_t, int32_t) override { return true; }
    bool AddDynamicIndexStream(SIndexStream* s, int32_t) override
    {
        scratch.resize(s->GetDataSize() + 1);
        s->GetData(scratch.data());
        ++appended;
        return true;
    }
};

}  // namespace znvtest
