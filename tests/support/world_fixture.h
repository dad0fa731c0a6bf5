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
#include "tools/content/content_writer.h"

namespace znvtest {

// Solid textures and box meshes come from the shared writer library.
using znvcontent::MakeBoxMesh;
using znvcontent::MakeSolidTexture;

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
    bool ResetDrawState(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override { return true; }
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
