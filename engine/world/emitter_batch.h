// Emitter batches: every frame the particle emitters that share a primitive kind and a compatible
// material are merged into one dynamic vertex and index stream per batch and drawn with one call
// per batch. Two process-wide lists exist: one for the emitters of effects placed in the map (and
// on the sky), one for all other emitters. While a list collects, emitters hand themselves to it
// instead of drawing; the scene uploads and draws both lists after its render groups.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/scene_batch.h"
#include "engine/core/stream.h"

class IRenderInterface;
class SObject;
class SParticleMaterial;
class SSceneNode;
class SViewport;
struct SEmitterBatchElem;

// What the batches ask of a particle emitter; the effect part's SParticleEmitter implements it.
// Engine thread only.
class IBatchEmitter {
public:
    virtual int GetVertexComponents(SVertexComponent* out) = 0;
    virtual int GetVertexCount() = 0;
    virtual int GetVertexStride() = 0;
    // Bytes written.
    virtual int FillVertices(void* dst) = 0;
    virtual int GetVertexDataSize() = 0;
    virtual int GetIndexDataSize() = 0;
    virtual int GetIndexCount() = 0;
    // Bytes written; every index is offset by the base vertex set just before.
    virtual int FillIndices(void* dst) = 0;
    virtual void SetIndexOffset(int offset) = 0;

    virtual SParticleMaterial* GetBatchMaterial() = 0;
    // The emitter's no-batching switch.
    virtual bool IsNoBatch() = 0;
    // The node whose world box gives the emitter's depth; null when none.
    virtual SSceneNode* GetBatchOwner() = 0;
    // The emitter as an engine object, for its class.
    virtual SObject* GetBatchObject() = 0;
    // The two noise values a noise-particle material takes before it draws.
    virtual void GetNoiseOffset(float out[2]) = 0;
    // A sprite emitter's point switch and six point-size settings; false for every other kind.
    virtual bool GetPointSpriteParams(uint32_t* flag, float out[6]) { return false; }

protected:
    ~IBatchEmitter() = default;
};

struct SEmitterRenderNode {
    IBatchEmitter* m_Emitter;
    float m_Depth;
};

class SEffectBatchVertexStream : public SVertexStream {
public:
    uint64_t GetCacheID() const override { return m_CacheID; }
    uint32_t GetCacheRevision() const override { return m_Revision; }
    uint32_t GetStride() const override;
    uint32_t GetDataSize() const override;
    uint32_t GetCount() const override;
    bool IsDynamic() const override { return false; }
    // Each node's emitter writes its vertices in turn.
    bool GetData(void* dst) const override;
    int GetComponents(SVertexComponent* out) const override;

    SEmitterBatchElem* m_Elem = nullptr;
    uint32_t m_Revision = 1;
    uint64_t m_CacheID = SCACHE_ID_NONE;
};

class SEffectBatchIndexStream : public SIndexStream {
public:
    uint64_t GetCacheID() const override { return m_CacheID; }
    uint32_t GetCacheRevision() const override { return m_Revision; }
    uint32_t GetDataSize() const override;
    uint32_t GetCount() const override;
    bool IsDynamic() const override { return false; }
    // Each node's emitter writes its indices rebased to where its vertices start in the batch.
    bool GetData(void* dst) const override;
    void SetOffset(uint32_t offset) override { m_Offset = offset; }
    uint32_t GetOffset() const override { return m_Offset; }

    SEmitterBatchElem* m_Elem = nullptr;
    uint32_t m_Revision = 1;
    uint64_t m_CacheID = SCACHE_ID_NONE;
    uint32_t m_Offset = 0;
};

struct SEmitterBatchElem {
    SParticleMaterial* m_Material = nullptr;  // not counted: the emitters hold it this frame
    std::vector<SEmitterRenderNode> m_Nodes;
    uint32_t m_VertexCount = 0;
    uint32_t m_IndexCount = 0;
    uint32_t m_VertexStride = 0;
    float m_NearestDepth = 0.0f;
    uint32_t m_Kind = 0;  // 0 point sprites, 1 lines, 2 mesh emitter, 3 and more triangle lists
    uint32_t m_VertexFormat = 1;
    SEffectBatchVertexStream m_VertexStream;
    SEffectBatchIndexStream m_IndexStream;
};

class SEmitterBatch {
public:
    enum { MAX_ELEMS = 128 };
    static constexpr uint32_t MAX_INDICES = 0xFFFE;

    SEmitterBatch();
    SEmitterBatch(const SEmitterBatch&) = delete;
    SEmitterBatch& operator=(const SEmitterBatch&) = delete;

    void SetCollecting(uint32_t flag) { m_Collecting = flag; }
    bool IsCollecting() const { return m_Collecting != 0; }
    // Merges the emitter into a compatible batch of its kind or opens one; nothing for a null
    // emitter or one without material. Past 128 batches the emitter is dropped for this frame.
    void AddEmitter(uint32_t kind, IBatchEmitter* emitter, SViewport* viewport);
    // Appends every batch's vertices (and indices for kinds 2 and more) to the passes.
    void PreRender(IRenderInterface* ri, SViewport* viewport, int32_t vertexPass, int32_t indexPass);
    // Draws every batch, then empties the list.
    void Render(IRenderInterface* ri, SViewport* viewport, int32_t vertexPass, int32_t indexPass);

    static uint32_t VertexFormatOf(uint32_t kind);

    std::vector<SEmitterBatchElem> m_Elems;  // capacity 128, never grown: m_Order points into it
    uint32_t m_Collecting = 0;
    std::vector<SEmitterBatchElem*> m_Order;

private:
    SEmitterBatchElem* FindElem(uint32_t kind, IBatchEmitter* emitter, SParticleMaterial* material);
};

// The two lists, null before the facade makes them.
enum { EMITTER_BATCH_MAP = 0, EMITTER_BATCH_OTHER = 1, EMITTER_BATCH_LISTS = 2 };
SEmitterBatch* SGetEmitterBatch(int32_t list);
// Makes both lists and puts their scene pass in its slot of batches: the scene sets both
// collecting before its render groups and uploads, draws and closes them after the vegetation
// batches.
void SCreateEmitterBatches(SSceneBatches& batches);
void SDestroyEmitterBatches(SSceneBatches& batches);
