// SUiRenderer: the engine's renderer of the user interface. Textures bound to handles, geometry
// buffers rebuilt into a batch list of few draw calls, glyph pages, and the command records that
// carry the UI's calls to the render thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "engine/core/interpolation.h"
#include "engine/core/stream.h"
#include "engine/graphic/graphic_hooks.h"
#include "engine/graphic/iui_renderer.h"
#include "engine/graphic/material.h"
#include "engine/graphic/thread_param_data.h"

class IRenderInterface;
class SConstColor;
class SFinalMaterial;
class SGraphic;
class SMaterial;
class SUiSceneNodeTexture;
class STexture;
class SViewport;

// The vertex stream the batch list draws from: position, packed colour, one coordinate pair.
class SUiVertexStream final : public SRawVertexStream<_SUiVertex> {
public:
    SUiVertexStream() { SetDynamic(true); }
    bool IsGrowing() const override { return true; }
    int GetComponents(SVertexComponent* out) const override;
};

// One run of vertices of a buffer that shares its drawing state; last is inclusive.
struct SGeomeBufferElemInfo {
    uint32_t nKind;  // 0 triangle list, 1 line list
    uint32_t nFirst;
    uint32_t nLast;
    uint32_t nGray;
    uint32_t nTexture;
};

// A UI effect anchored to a buffer.
struct SUiEffectRenderStyle {
    float x, y;
    uint32_t z;  // always 0
    uint32_t nEffectID;
};

struct SGeomeBufferRenderData {
    SVector3 Translation;
    SVector3 Pivot;
    SVector3 Rotation;  // degrees about x, y, z
    uint32_t nTransformDirty = 1;
    std::vector<_SUiVertex> Source;
    std::vector<_SUiVertex> Transformed;
    std::vector<SGeomeBufferElemInfo> Runs;
    std::vector<SUiEffectRenderStyle> Effects;
    uint32_t nStamp = 0;  // the rebuild that last drew it
};

// One draw call of the batch list.
struct SUiBatchElement {
    uint32_t nFirst = 0;
    uint32_t nCount = 0;
    uint32_t nKind = 0;
    uint32_t nGray = 0;
    uint32_t nTexture = SUI_NO_TEXTURE;
    std::vector<SUiEffectRenderStyle> Effects;
};

// A transparency mask: one bit a pixel, rows of bytes, most significant bit leftmost.
struct SUiTransparentMask {
    int32_t nInUse = 0;
    uint32_t nTexture = SUI_NO_TEXTURE;
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    int32_t nPitch = 0;
    const uint8_t* pBits = nullptr;
};

// ---- Accumulation records: each is the command that crosses the ring, sent up to its used size.
enum {
    SUI_BATCH_DATA_BYTES = 48000,
    SUI_BATCH_DATA_LIMIT = 47999,  // a vertex entry that would pass it sends the record first
    SUI_TRANSFORM_ENTRIES = 400,
    SUI_CLEAR_ENTRIES = 400,
    SUI_GLYPH_BYTES = 65536,
    SUI_GLYPH_LIMIT = 65535,
    SUI_GLYPH_MAX_SIDE = 64,  // largest glyph side accepted for the render thread
    SUI_MAX_BUFFER_VERTICES = 5000,
};

// Vertex entries: buffer id, kind, count n, texture, grey (five u32), then n vertices.
struct SUiBatchDataRecord {
    SCommandHeader h;
    uint32_t nCount;
    uint32_t nBytes;
    uint8_t Payload[SUI_BATCH_DATA_BYTES];
};
struct SUiTransformEntry {
    uint32_t nBufferID;
    float afTranslation[3];
    float afRotation[3];
    float afPivot[3];
};
static_assert(sizeof(SUiTransformEntry) == 40, "transform entry is 40 bytes");
struct SUiTransformRecord {
    SCommandHeader h;
    uint32_t nCount;
    SUiTransformEntry Entries[SUI_TRANSFORM_ENTRIES];
};
struct SUiClearRecord {
    SCommandHeader h;
    uint32_t nCount;
    uint32_t anBufferID[SUI_CLEAR_ENTRIES];
};
// Glyph entries: handle, x, y, width, height, byte length (six 32-bit words), then the pixels.
struct SUiGlyphRecord {
    SCommandHeader h;
    uint32_t nCount;
    uint32_t nBytes;
    uint8_t Payload[SUI_GLYPH_BYTES];
};
static_assert(std::is_trivially_copyable<SUiBatchDataRecord>::value &&
                  std::is_trivially_copyable<SUiTransformRecord>::value &&
                  std::is_trivially_copyable<SUiClearRecord>::value && std::is_trivially_copyable<SUiGlyphRecord>::value,
              "records cross the command ring as flat copies");

// A floating text above a character (attack information): copies of the toolkit's geometry
// pinned at the character's head and animated by one of five motion kinds, then destroyed.
class SUiAttackInfoMaterial : public SMaterial {
    ZNV_DECLARE_CLASS(SUiAttackInfoMaterial)
public:
    enum : uint32_t {
        STATE_PHASE1 = 1,
        STATE_PHASE2 = 4,
        STATE_WAIT_FADE = 8,
        STATE_FADING = 32,
        STATE_FINISHED = 64,
        STATE_GROUPED = 0x80000000u,
    };

    uint32_t GetMemBytes() override;
    // One update of the motion by dt seconds; a kind outside 1 to 5 finishes.
    void Advance(float dt);

    float m_fAnchorX = 0.0f, m_fAnchorY = 0.0f, m_fDepth = 0.0f;
    uint32_t m_nState = STATE_FINISHED;
    // Scale (S1, S2, S3), alpha (A) and anchor height (H); the others are never advanced.
    SQuadraticInterpolation<float> m_S1, m_S2;
    SQuadraticInterpolation<SVector3> m_Unused3;
    SQuadraticInterpolation<float> m_Unused4, m_S3, m_A, m_H, m_Unused8, m_Unused9;
    float m_fAlpha = 1.0f;
    float m_fScale = 1.0f;
    int32_t m_nKind = 1;
    int32_t m_nStarted = 0;
    int32_t m_nOffsetX = 0, m_nOffsetY = 0;
    uint32_t m_nWidth = 0, m_nHeight = 0;
    int32_t m_nReady = 0;
    std::vector<uint32_t> m_BufferIDs;  // drawing order
    std::map<uint32_t, SGeomeBufferRenderData> m_Buffers;  // taken over from the renderer
};

// An effect of the UI effect player shown on a head plate.
struct STargetUiEffect {
    uint32_t nEffectID;
    int32_t x, y;       // pixels in the plate
    int32_t nInstance;  // the player's instance, -1 when none
};

// An information plate above a character: the geometry buffers the toolkit recorded for it,
// drawn every frame where the character's head is.
class SSceneNodeHeadInfoTexture : public SMaterial {
    ZNV_DECLARE_CLASS(SSceneNodeHeadInfoTexture)
public:
    uint32_t m_nWidth = 0, m_nHeight = 0;
    uint32_t m_nOffsetX = 0, m_nOffsetY = 0;
    int32_t m_nPlacement = 3;
    int32_t m_nRetiring = 0;
    SQuadraticInterpolation<float> m_FadeRun, m_GrowRun;
    int32_t m_nFadeStyle = 0;
    float m_fGrow = 1.0f;  // size factor of placement modes 3, 4 and 5
    float m_fFade = 1.0f;
    std::vector<STargetUiEffect> m_Effects;
    int32_t m_nVisible = 1;
    int32_t m_nReady = 0;
    std::vector<uint32_t> m_BufferIDs;  // buffers of the renderer, in drawing order
};

// A plate's element in the head registry: 0 = far range, else near range with grow-in.
struct SUiHeadElem {
    int32_t nKind;
};
typedef std::map<uint32_t, SUiHeadElem> SHeadInfoDesc;  // texture handle to element

class SSceneNode;
// A plate collected for this frame, with its placement.
struct SHeadInfoRenderElem {
    SUiHeadElem* pElem = nullptr;
    SSceneNode* pNode = nullptr;
    SSceneNodeHeadInfoTexture* pTexture = nullptr;
    float fDistanceSquared = 0.0f;
    float fScaleX = 0.0f, fScaleY = 0.0f, fLeft = 0.0f, fTop = 0.0f, fDepth = 0.0f;
};

struct SUiHeadRect {
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
};
// Halves a plate for the quality table's half-size (power-saving) flag: mode 1 keeps its right
// edge, mode 2 its left, the others their centre; mode 3 (0 and others) keeps its bottom, modes 1,
// 2 and 5 their middle; mode 4 keeps its size.
void SUiHalveHeadRect(int32_t mode, SUiHeadRect* rect);
// Moves a near-range plate (kind not 0) of modes 1, 2 and 3 onto the screen; others stay.
void SUiPlaceHeadOnScreen(int32_t kind, int32_t mode, float viewWidth, float viewHeight, SUiHeadRect* rect);
// Whether a plate of this kind is drawn at this squared distance from the focus node or camera.
bool SUiHeadInRange(int32_t kind, bool fromFocusNode, float distanceSquared);

// An interactive texture created while grouping, started later one after another.
struct SGroupedInteractiveDesc {
    uint32_t nNodeID;
    int32_t nKind;
    SUiAttackInfoMaterial* pTexture;
};

class SUiRenderer final : public IUiRenderer {
public:
    enum { MASKS = 16, FONT_TEXTURE_SIDE = 1024 };

    // Takes the facade's threading mode: with a render thread every state-changing call becomes
    // a command on the facade's ring.
    SUiRenderer();
    // The singleton, or null. Any thread.
    static SUiRenderer* Instance() { return s_pInstance.load(std::memory_order_acquire); }

    int AddRef() override { return ++m_nRef; }
    int Release() override;
    int GetRef() const override { return m_nRef; }

    void SetDeviceLostCallback(SUiDeviceLostFun callback) override { m_pfnDeviceLost = callback; }
    void SetDisplaySizeCallback(SUiDisplaySizeFun callback) override;
    int32_t CreateTexture(uint32_t handle, const char* name, int32_t flag) override;
    int32_t TestTransparent(uint32_t handle, int32_t x, int32_t y) override;
    void Reserved7(int32_t value) override {}
    int32_t CreateAnimRenderTarget(uint32_t handle, int32_t nodeID, const SAnimRenderData* data) override;
    void SetAnimRenderData(uint32_t handle, const SAnimRenderData* data) override;
    void SetAnimRenderTargetVisible(uint32_t handle, int32_t flag) override {}
    void SetAnimVisibleByID(int32_t id, int32_t flag) override {}
    int32_t CreateEmptyTexture(uint32_t handle, int32_t width, int32_t height, int32_t flag) override { return 1; }
    int32_t CreateTextureFromMemory(uint32_t handle, const void* pixels, int32_t width, int32_t height,
                                    int32_t pixelFormat) override
    {
        return 0;
    }
    int32_t CreateSceneNodeHeadTexture(uint32_t handle, int32_t width, int32_t height, int32_t nodeID, int32_t kind,
                                       int32_t placement) override;
    int32_t CreateScenNodeInteractiveTexture(uint32_t handle, int32_t width, int32_t height, int32_t nodeID,
                                             int32_t kind) override;
    void DestroyAnimRenderTarget(int32_t nodeID, uint32_t handle) override { DestroyTexture(handle); }
    void DestorySceneNodeHeadTexture(int32_t nodeID, uint32_t handle) override;
    void HideSceneNodeHeadTexture(int32_t nodeID, uint32_t handle) override;
    void DestroyTexture(uint32_t handle) override;
    void AddRenderQueue(uint32_t bufferID) override;
    void AddRenderEffect(uint32_t bufferID, int32_t effectID, float value1, float value2) override;
    void RemoveRenderEffect(uint32_t bufferID) override;
    void BeginAddRenderTargetQueue(uint32_t handle, int32_t offsetX, int32_t offsetY) override;
    void AddRenderTargetQueue(uint32_t handle, uint32_t bufferID) override;
    void EndAddRenderTargetQueue(uint32_t handle) override;
    void ClearRenderQueue() override;
    void GetFontTextureSize(uint32_t* size) override
    {
        if (size) *size = m_nFontTextureSide;
    }
    void CreateFontTexture(uint32_t handle) override;
    int32_t DrawBatchTexToFont(uint32_t handle, const uint16_t* pixels, int32_t x, int32_t y, int32_t width,
                               int32_t height) override;
    void Reserved30(int32_t value) override {}
    void DoRender() override;
    void AddBatchRenderData(const SUiVertexRecord* record) override;
    void ClearBatchRenderData(uint32_t bufferID) override;
    void DestoryGeomeBuffer(uint32_t bufferID) override;
    void UpdateBatchRenderVerticesTransform(uint32_t bufferID, const SVector3& translation, const SVector3& rotation,
                                            const SVector3& pivot) override;
    void UnprojectPoint(SVector3* point, const SVector3& translation, const SVector3& rotation,
                        const SVector3& pivot) override;
    void Reserved37() override {}
    void StopMovie(int32_t id) override {}
    void PlayMovie(int32_t id) override {}
    void SetHeadInfoVisible(int32_t flag) override;
    void BegineCreateInteractiveTexture() override;
    void EndCreateInteractiveTexture() override;
    void SetAnimClipRect(uint32_t handle, const SUiClipRect* rect) override;
    void Reserved44(int32_t a, int32_t b) override {}
    void AddEffectToHeadInfo(int32_t effectID, int32_t nodeID, int32_t ignored, int32_t x, int32_t y) override;
    void ClearEffectFromHeadInfo(int32_t nodeID, int32_t ignored) override;
    void Reserved47(int32_t value) override {}
    void EnableAnimTextureAutoRotation(uint32_t handle, int32_t flag, float speedX, float speedY,
                                       float speedZ) override;
    void SetAnimTextureSceneNodeRot(uint32_t handle, int32_t flag, float angleX, float angleY, float angleZ) override;
    void ChangeAnimTextureSceneNodeRot(uint32_t handle, int32_t flag, float angleX, float angleY, float angleZ,
                                       float duration) override;

    // ---- Engine thread: the facade's frame ----
    // Draws the batch list over the frame with an orthographic mapping of the viewport's pixels.
    void RenderFrame(IRenderInterface* render, SViewport* viewport);
    // Draws the running interactive texts over the viewport.
    void RenderInteractive(IRenderInterface* render, SViewport* viewport);
    // Advances and retires interactive texts and starts grouped ones.
    void UpdateHeadInfo(float elapsed);
    // Whether the next frame draw would differ from the last one without a command in between.
    bool IsAnimating() const;

    // ---- Workers: render thread with a render thread, else inline ----
    int32_t DoCreateTexture(uint32_t handle, const char* name);
    void DoDestroyTexture(uint32_t handle);
    void DoAddRenderQueue(uint32_t bufferID);
    void DoClearRenderQueue();
    void DoAddRenderEffect(uint32_t bufferID, int32_t effectID, float x, float y);
    void DoRemoveRenderEffect(uint32_t bufferID);
    void DoAddBatchRenderData(uint32_t bufferID, uint32_t kind, const _SUiVertex* vertices, uint32_t count,
                              uint32_t texture, uint32_t gray);
    void DoClearBatchRenderData(uint32_t bufferID);
    void DoDestoryGeomeBuffer(uint32_t bufferID);
    void DoUpdateTransform(uint32_t bufferID, const SVector3& translation, const SVector3& rotation,
                           const SVector3& pivot);
    int32_t DoCreateFontTexture(uint32_t handle);
    // Pixels are read unaligned (they may lie in a ring record).
    int32_t DoDrawTexToFont(uint32_t handle, const void* pixels, int32_t x, int32_t y, int32_t width, int32_t height);
    // Rebuilds the batch list when anything drawn by the last rebuild, or the queue, changed.
    void DoRebuild();
    int32_t DoCreateInteractiveTexture(uint32_t handle, uint32_t width, uint32_t height, uint32_t nodeID,
                                       int32_t kind);
    void DoBeginTarget(uint32_t handle, int32_t offsetX, int32_t offsetY);
    void DoAddTarget(uint32_t handle, uint32_t bufferID);
    void DoEndTarget(uint32_t handle);
    void DoSetGrouping(bool on);
    int32_t DoCreateHeadTexture(uint32_t handle, int32_t width, int32_t height, int32_t nodeID, int32_t kind,
                                int32_t placement);
    void DoDestroyHeadTexture(int32_t nodeID, uint32_t handle);
    void DoHideHeadTexture(uint32_t handle);
    void DoAddEffectToHeadInfo(int32_t effectID, int32_t nodeID, int32_t x, int32_t y);
    void DoClearEffectFromHeadInfo(int32_t nodeID);
    // Model views: the workers of the commands above.
    int32_t DoCreateAnimRenderTarget(uint32_t handle, int32_t nodeID, const SAnimRenderData& data);
    void DoSetAnimRenderData(uint32_t handle, const SAnimRenderData& data);
    void DoSetAnimClipRect(uint32_t handle, const SUiClipRect& rect);
    void DoEnableAnimAutoRotation(uint32_t handle, int32_t flag, float yaw, float pitch, float roll);
    void DoSetAnimNodeRotation(uint32_t handle, int32_t flag, float yaw, float pitch, float roll, float seconds,
                               bool blend);
    SUiSceneNodeTexture* FindModelView(uint32_t handle) const;
    // Draws the character of a model view into one quad (left, top, right, bottom in screen
    // pixels) of the screen viewport; false when nothing was drawn.
    bool DrawModelView(IRenderInterface* render, SUiSceneNodeTexture* texture, float left, float top, float right,
                       float bottom, SViewport* screen);
    // The plates to draw this frame over the frame's viewport, far first (kept until the next).
    void CollectHeads(SViewport* frameView);
    // Collects, places and draws the plates.
    void RenderHeads(IRenderInterface* render, SViewport* frameView);
    // Every interactive texture released and unbound, whatever its state.
    void ClearInteractiveTextures();

    // ---- What tests and the frame read (render thread) ----
    const std::vector<SUiBatchElement>& GetBatches() const { return m_Batches; }
    const SUiVertexStream& GetCurrentStream() const { return m_Streams[m_nCurrentStream]; }
    const SGeomeBufferRenderData* FindBuffer(uint32_t bufferID) const;
    SMaterial* FindTexture(uint32_t handle) const;
    bool IsDirty() const { return m_bDirty; }
    uint32_t GetRebuildStamp() const { return m_nStamp; }
    int32_t IsHeadInfoVisible() const { return m_nHeadInfoVisible.load(std::memory_order_acquire); }
    bool IsMultiThread() const { return m_bMultiThread; }
    SUiAttackInfoMaterial* FindInteractive(uint32_t handle) const;
    SSceneNodeHeadInfoTexture* FindHeadTexture(uint32_t handle) const;
    const std::vector<SHeadInfoRenderElem>& GetHeadFrame() const { return m_HeadFrame; }
    const std::map<uint32_t, SHeadInfoDesc>& GetHeadInfos() const { return m_HeadInfos; }
    size_t GetInteractiveCount() const { return m_Interactive.size(); }
    const std::vector<SUiBatchElement>& GetSpriteBatches() const { return m_SpriteBatches; }
    const SUiVertexStream& GetSpriteStream() const { return m_SpriteStream; }

private:
    ~SUiRenderer();

    SGeomeBufferRenderData& GetOrCreateBuffer(uint32_t bufferID, bool* existed);
    bool InUse(const SGeomeBufferRenderData& b) const { return b.nStamp == m_nStamp; }
    // A queued buffer emptied earlier has no entry, so no stamp: its first new content must
    // still rebuild, or the last rebuild's picture (without it) stays on screen.
    bool IsQueued(uint32_t bufferID) const
    {
        return std::find(m_Queue.begin(), m_Queue.end(), bufferID) != m_Queue.end();
    }
    void DrawBatches(IRenderInterface* render, SUiVertexStream& stream, const std::vector<SUiBatchElement>& batches,
                     float width, float height);
    // One element with its loaded material (null: none bound), without its effects.
    void DrawElement(IRenderInterface* render, SUiVertexStream& stream, const SUiBatchElement& e, SMaterial* material,
                     float width, float height);
    // Every quad of a model-view element; the UI's states are set again afterwards.
    void DrawModelViewElement(IRenderInterface* render, SUiVertexStream& stream, const SUiBatchElement& e,
                              SUiSceneNodeTexture* texture, float width, float height);
    // The orthographic screen mapping and UI states, with the stream bound.
    bool ApplyUiState(IRenderInterface* render, SUiVertexStream& stream, float width, float height);
    // Sets the orthographic screen mapping and UI states, binds stream and draws batches.
    void DrawBatchList(IRenderInterface* render, SUiVertexStream& stream, const std::vector<SUiBatchElement>& batches,
                       float width, float height);
    // Appends a buffer's runs of transformed vertices to out, merging with the open element.
    static void AppendRuns(const SGeomeBufferRenderData& b, const _SUiVertex* transformed,
                           std::vector<_SUiVertex>& out, std::vector<SUiBatchElement>& batches,
                           SUiBatchElement*& open);
    // The facade's UI effect player, or null.
    IUiEffectPlayer* EffectPlayer() const;
    // Moves, updates and uploads the effects of the batch elements into shared dynamic buffer 5;
    // the buffer stays in its submit mode for the draw.
    void PrepareEffects(IRenderInterface* render, const std::vector<SUiBatchElement>& batches);
    // The player's RenderAt in the facade's dynamic-buffer pass, then submit mode.
    void UploadEffectItems(IRenderInterface* render);
    // Draws an element's effects over it, depth test off, the UI's render state kept.
    void DrawElementEffects(IRenderInterface* render, const SUiBatchElement& e);
    // Stops the plate's effect instances in the player and forgets them.
    void StopHeadEffects(SSceneNodeHeadInfoTexture* texture);
    void StartInteractive(SUiAttackInfoMaterial* texture, uint32_t nodeID, int32_t kind);
    void UpdateHeadTextures();
    bool PlaceHead(const SUiHeadElem& elem, SSceneNode* node, SSceneNodeHeadInfoTexture* texture, SViewport* view,
                   SHeadInfoRenderElem* out);
    void DropInteractive(uint32_t handle);
    SMaterial* GetLineMaterial();

    // Main thread, with a render thread: send a record and empty it.
    void FlushBatchData();
    void FlushTransforms();
    void FlushClears();
    void FlushGlyphs();
    // Clears, vertex blocks, then transforms: the order the render thread must apply them in.
    void FlushGeometry();

    static std::atomic<SUiRenderer*> s_pInstance;

    int m_nRef = 0;
    SUiTransparentMask m_Masks[MASKS];
    uint32_t m_nFontTextureSide = FONT_TEXTURE_SIDE;
    // Set on the main thread without a command, read by the render thread's head drawing.
    std::atomic<int32_t> m_nHeadInfoVisible{1};
    SUiDeviceLostFun m_pfnDeviceLost = nullptr;
    SUiDisplaySizeFun m_pfnDisplaySize = nullptr;
    // The facade (null without one); with its render thread every call becomes a command.
    SGraphic* m_pGraphic = nullptr;
    // The screen viewport while the frame's batches draw (model views need it).
    SViewport* m_pFrameView = nullptr;
    bool m_bMultiThread = false;
    // With the render thread: the command ring's written count just after the last DoRender sent.
    static constexpr uint64_t kNoRenderSent = ~uint64_t(0);
    uint64_t m_nWrittenAtRender = kNoRenderSent;

    std::map<uint32_t, SGeomeBufferRenderData> m_Buffers;
    std::vector<uint32_t> m_Queue;
    std::vector<SUiBatchElement> m_Batches;
    uint32_t m_nStamp = 0;
    bool m_bDirty = false;
    SUiVertexStream m_Streams[2];
    uint32_t m_nCurrentStream = 0;

    // Handle to material; one reference held per entry.
    std::unordered_map<uint32_t, SMaterial*> m_Textures;
    SFinalMaterial* m_pLineMaterial = nullptr;
    SConstColor* m_pLineColor = nullptr;

    // Head plates: node id to its plates; retired plates (one reference each).
    std::map<uint32_t, SHeadInfoDesc> m_HeadInfos;
    std::map<uint32_t, SMaterial*> m_Retiring;
    std::vector<SHeadInfoRenderElem> m_HeadFrame;
    // Interactive texts: handle to texture (the texture map holds the reference).
    std::map<uint32_t, SUiAttackInfoMaterial*> m_Interactive;
    int32_t m_nGrouping = 0;
    float m_fGroupTimer = -1.0f;
    std::vector<SGroupedInteractiveDesc> m_Pending;
    // The sprite stream that head and interactive textures are drawn from, with its batches.
    SUiVertexStream m_SpriteStream;
    std::vector<SUiBatchElement> m_SpriteBatches;
    float m_fLastFrameTime = 0.0f;
    // The effects handed to the player in one call.
    std::vector<SUiEffectItem> m_EffectItems;

    SUiBatchDataRecord m_BatchData;
    SUiTransformRecord m_Transforms;
    SUiClearRecord m_Clears;
    SUiGlyphRecord m_Glyphs;
};

// The matrix a buffer's vertices are moved by: rotation (degrees about x, y, z, z acting first)
// about the pivot, then the translation; row vectors.
SMatrix4 SUiBufferMatrix(const SVector3& translation, const SVector3& rotation, const SVector3& pivot);
// Copies count vertices from src to dst with their positions moved by m.
void SUiTransformVertices(const SMatrix4& m, const _SUiVertex* src, _SUiVertex* dst, size_t count);

// A new renderer holding one reference (the facade's): the creator of the facade's table.
IUiRenderer* SCreateUiRendererObject();
// The renderer's frame entry points, for the facade's table beside its creator.
const SUiRendererEngineHooks* SGetUiRendererEngineHooks();
