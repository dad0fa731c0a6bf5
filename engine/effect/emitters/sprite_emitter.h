// SSpriteEmitter: every live particle drawn as one point with its world position, colour and size,
// through a point-sprite material made from the emitter's seven point parameters.
#pragma once

#include "engine/effect/emitter_draw.h"
#include "engine/effect/particle_emitter.h"

// The 20-byte point vertex of vertex format 9.
struct SSpriteVertex {
    float m_Position[3];
    uint32_t m_Colour;
    float m_Size;
};
static_assert(sizeof(SSpriteVertex) == 20, "format 9 vertices are 20 bytes");

class SSpriteEmitterVertexStream : public SEmitterVertexStream {
public:
    uint32_t GetStride() const override { return sizeof(SSpriteVertex); }
    uint32_t GetCount() const override { return m_nParticles; }
    bool GetData(void* dst) const override;
    int GetComponents(SVertexComponent* out) const override;

    uint32_t m_nParticles = 0;
};

class SSpriteEmitter : public SParticleEmitter {
    ZNV_DECLARE_CLASS(SSpriteEmitter)
public:
    SSpriteEmitter() = default;

    void Serialize(SArchive& archive) override;
    int Clone(SGraphicObject* target) override;
    uint32_t GetMemBytes() override;
    void Update(float dt) override;
    void Render(IRenderInterface* ri, SViewport* viewport) override;
    // Sprites draw nothing from the shared dynamic buffers.
    void RenderFast(IRenderInterface* ri, SViewport* viewport, int32_t vertexBuffer, int32_t indexBuffer) override {}
    int GetVertexComponents(SVertexComponent* out) override { return m_VertexStream.GetComponents(out); }
    int GetVertexCount() override { return static_cast<int>(m_VertexStream.GetCount()); }
    int GetVertexStride() override { return sizeof(SSpriteVertex); }
    int FillVertices(void* dst) override;
    int GetVertexDataSize() override { return static_cast<int>(m_VertexStream.GetDataSize()); }
    bool GetPointSpriteParams(uint32_t* flag, float out[6]) override
    {
        *flag = m_PointFlag;
        for (int i = 0; i < 6; ++i) out[i] = m_PointParams[i];
        return true;
    }

    uint32_t m_PointFlag = 1;
    float m_PointParams[6] = {1.0f, 0.0f, 100.0f, 1.0f, 1.0f, 1.0f};
    SSpriteEmitterVertexStream m_VertexStream;
};

// The point vertices of the alive particles below the high-water mark, at most `particles` of
// them; bytes written. Nothing without an output, a viewport or slots.
uint32_t SFillSpriteVertices(SSpriteEmitter* emitter, SViewport* viewport, uint32_t particles, SSpriteVertex* out);
