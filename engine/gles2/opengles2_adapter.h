// SOpenGLES2Adapter: the engine's GPU device over OpenGL ES 2 (Mesa through the EAGL stand-in):
// context, capabilities, GPU object and program caches, frame clock. A headless mode (by
// setting) keeps the display size and the capability record and draws nothing, for runs
// without a GPU.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/gles2/gles2_context.h"
#include "engine/gles2/gles2_program.h"
#include "engine/gles2/gles2_resource.h"
#include "engine/gles2/render_interface.h"
#include "engine/graphic/engine_capability.h"
#include "engine/graphic/iadapter.h"
#include "engine/graphic/pre_shader_config.h"

class SBitmapMaterial;

// The progress function of the launcher's pre-compilation: {done, total}; the first call
// also carries the number of items (0 on later calls).
typedef void (*SShaderLoadProgressFun)(uint32_t done, uint32_t total, uint32_t items);

// Only the thread that runs the engine touches the adapter (no locks; plain counts and flags).
class SOpenGLES2Adapter final : public IAdapter {
public:
    // Words of the capability record GetCapability returns.
    static constexpr int CAPABILITY_WORDS = 64;
    enum {
        DYNAMIC_VERTEX_BUFFERS = 7,
        DYNAMIC_INDEX_BUFFERS = 8,
        DYNAMIC_VERTEX_BYTES = 65536,
        DYNAMIC_INDEX_BYTES = 32768,
        VERTEX_BATCH_LIMIT = 524288,
        INDEX_BATCH_LIMIT = 131072,
        PURGE_SECONDS = 12,
        LOW_MEMORY_PURGE_SECONDS = 6,
        PURGE_AGE_FRAMES = 600,
        LOW_MEMORY_PURGE_AGE_FRAMES = 300,
    };

    // The singleton with one reference added (created on the first call). A headless adapter
    // never touches GL (setting ZNV_HEADLESS_RENDER); the first call decides.
    static SOpenGLES2Adapter* Create(bool headless = false);
    // The singleton, or null.
    static SOpenGLES2Adapter* Instance();
    bool IsHeadless() const { return m_nHeadless != 0; }

    int AddRef() override { return static_cast<int>(++m_nRef); }
    int Release() override;
    int GetRef() const override { return static_cast<int>(m_nRef); }

    int32_t SetPreShaderConfigs(const SPreShaderConfigList* list) override;
    int32_t Init(const SDisplayParam& display, const SAdapterProgress* progress) override;
    int32_t ResetDisplayHandle(const SDisplayParam& display, int32_t b, int32_t c) override;
    const int32_t* GetCapability() override { return m_Capability; }
    int32_t ReleaseResource(uint64_t cacheID) override;
    int32_t ReleaseAllResources() override;
    int32_t Reserved9() override { return 0; }
    void Present(const SRenderTargetDesc& desc) override;
    void Finish() override;
    int32_t Reserved12() override { return 1; }
    IRenderInterface* BeginRender(const SRenderTargetDesc& desc) override;
    void EndRender(IRenderInterface* render) override;
    void Tick(float seconds) override;
    int32_t Reserved16() override { return 0; }
    void Reserved17() override {}
    int32_t GetTotalTriangles() override { return 0; }
    void ResetCardMem() override {}
    void Reserved20() override {}
    void FreeBuffer(void* block, int32_t owned) override;
    void SetEngineCapability(const SEngineCapability* row) override;
    void GetDeviceName(char* renderer, char* vendor) override;
    int32_t PreConfigMaterial(SMaterial* material, int32_t vertexShaderKind) override { return 0; }
    void ResumeRender() override;
    void HandleWindowTerm() override;
    void EnableLowMemState(int32_t state, int32_t releaseNow) override;
    int32_t HasResource(uint64_t cacheID) override { return m_Resources.count(cacheID) ? 1 : 0; }
    void SuspendRender() override;

    // ---- GPU resources (render thread)
    SOpenGLES2Texture* FindOrCreateTexture(uint64_t cacheID);
    SOpenGLES2VertexStream_VBO* FindOrCreateVertexBuffer(uint64_t cacheID);
    SOpenGLES2IndexStream_IOB* FindOrCreateIndexBuffer(uint64_t cacheID);
    // Dynamic buffer n of the current frame slot, made on first use.
    SOpenGLES2VertexStream_VBO* GetDynamicVertexBuffer(uint32_t n);
    SOpenGLES2IndexStream_IOB* GetDynamicIndexBuffer(uint32_t n);
    SOpenGLES2VertexDecl* FindVertexDecl(const SVertexStream* const* streams, uint32_t count);
    // The GPU texture of a bitmap, uploaded when its revision moved; null when it cannot be had.
    SOpenGLES2Texture* FindTexture(SGLES2BitmapSource* bitmap);
    SOpenGLES2Texture* FindTexture(SBitmapMaterial* material);
    // Batch mode of the dynamic buffers.
    bool AddToBatch(SVertexStream* stream);
    bool AddToBatch(SIndexStream* stream);
    void FlushBatch(SOpenGLES2VertexStream_VBO* buffer);
    void FlushBatch(SOpenGLES2IndexStream_IOB* buffer);
    uint32_t GetVertexBatchSize() const;
    // Mapping is used when the device maps buffers and the quality row allows it.
    bool CanMapBuffers() const;
    size_t GetResourceCount() const { return m_Resources.size(); }

    // Binding-invalid flags for the state applier.
    void InvalidateVertexBinding() { m_nVertexBindingInvalid = 1; }
    void InvalidateIndexBinding() { m_nIndexBindingInvalid = 1; }
    void InvalidateTextureBinding() { m_nTextureBindingInvalid = 1; }
    int32_t IsVertexBindingInvalid() const { return m_nVertexBindingInvalid; }
    int32_t IsIndexBindingInvalid() const { return m_nIndexBindingInvalid; }
    int32_t IsTextureBindingInvalid() const { return m_nTextureBindingInvalid; }
    void ValidateVertexBinding() { m_nVertexBindingInvalid = 0; }
    void ValidateIndexBinding() { m_nIndexBindingInvalid = 0; }
    void ValidateTextureBinding() { m_nTextureBindingInvalid = 0; }
    // Shadow copies of the GL state: what GL holds, and what the next draw asks for.
    SGLES2GLState& GetCurrentGLState() { return m_CurrentGL; }
    SGLES2GLState& GetPendingGLState() { return m_PendingGL; }
    // GL is set to the initial record and every binding marked invalid (after the context was
    // made or restored, and after work that changed GL behind the records).
    void ResetGLState();
    // A re-made framebuffer has a new name: the one the context left bound becomes the default.
    void RefreshDefaultFrameBuffer();

    // ---- Programs (the launcher's pre-compilation and Init)
    // Finds or builds the program of a key; null when it failed.
    SOpenGLES2Program* FindOrBuildProgram(const SPreShaderConfig& config);
    size_t GetProgramCount() const { return m_Programs.size(); }
    size_t GetVertexShaderCount() const { return m_VertexShaders.size(); }
    size_t GetPixelShaderCount() const { return m_PixelShaders.size(); }
    size_t GetPreShaderConfigCount() const { return m_PreShaderConfigs.size(); }

    // ---- State
    uint32_t GetWidth() const { return m_nWidth; }
    uint32_t GetHeight() const { return m_nHeight; }
    uint32_t GetFrameCounter() const { return m_nFrameCounter; }
    uint32_t GetFrameSlot() const { return m_nFrameSlot; }
    float GetTotalTime() const { return m_fTotalTime; }
    float GetTenSecondPhase() const { return m_fTenSecondPhase; }
    int32_t IsRenderEnabled() const { return m_nRenderEnabled; }
    int32_t IsLowMemState() const { return m_nLowMemState; }
    int32_t IsSGX535() const { return m_nSGX535; }
    int32_t GetShaderPrecision() const { return m_nShaderPrecision; }
    GLuint GetDefaultFrameBuffer() const { return m_nDefaultFrameBuffer; }
    const SEngineCapability& GetEngineCapability() const { return m_EngineCapability; }
    SGLES2Context* GetContext() const { return m_pContext.get(); }
    SOpenGLES2RenderInterface& GetRenderInterface() { return m_RenderInterface; }
    // The renderer id ("%s_IOS" of GL_RENDERER) lower-cased without blanks; empty without GL.
    std::string GetRendererID();
    // The program marker: the renderer id's letters and digits, lower-cased, with ".program".
    std::string GetProgramMarkerName();

    // The launcher's shader pre-compilation on a temporary adapter (before the engine exists).
    static void SPreInitShaderRes(const SPreShaderConfigList* list, void* view, SShaderLoadProgressFun progress);

private:
    explicit SOpenGLES2Adapter(bool headless);
    ~SOpenGLES2Adapter();

    void CheckCapability();
    void LoadShaderPrograms(SShaderLoadProgressFun progressFun, const SAdapterProgress* progress);
    void WarmUpPrograms(SShaderLoadProgressFun progressFun, uint32_t* done, uint32_t* total);
    void DestroyPrograms();
    void ReleaseDynamicBuffers();
    void DestroyResources();
    // Destroys every cached texture that is a render target (targets) or that has no
    // framebuffer of its own (plain textures).
    void DestroyTextures(bool renderTargets);
    void Purge(float seconds);
    bool HasGL() const { return !m_nHeadless && m_pContext != nullptr && m_nContextReady; }

    uint32_t m_nRef = 0;
    int32_t m_Capability[CAPABILITY_WORDS] = {};
    std::unique_ptr<SGLES2Context> m_pContext;
    std::map<uint64_t, SOpenGLES2Resource*> m_Resources;
    std::map<uint64_t, SOpenGLES2VertexDecl*> m_Decls;
    SOpenGLES2VertexStream_VBO* m_DynamicVB[2][DYNAMIC_VERTEX_BUFFERS] = {};
    SOpenGLES2IndexStream_IOB* m_DynamicIB[2][DYNAMIC_INDEX_BUFFERS] = {};
    uint32_t m_nFrameSlot = 0;
    uint32_t m_nOtherFrameSlot = 1;
    std::map<uint32_t, SOpenGLES2VertexShader*> m_VertexShaders;
    std::map<uint32_t, SOpenGLES2PixelShader*> m_PixelShaders;
    std::map<uint32_t, SOpenGLES2Program*> m_Programs;
    SGLES2GLState m_CurrentGL;
    SGLES2GLState m_PendingGL;
    SOpenGLES2RenderInterface m_RenderInterface;
    float m_fTotalTime = 0.0f;
    uint32_t m_nFrameCounter = 0;
    float m_fTenSecondPhase = 0.0f;
    float m_fPurgeAccumulator = 0.0f;
    std::map<uint32_t, SPreShaderConfig> m_PreShaderConfigs;
    int32_t m_nBuildingPrograms = 0;
    int32_t m_nShaderPrecision = 2;
    GLuint m_nDefaultFrameBuffer = 0;
    SEngineCapability m_EngineCapability;
    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
    int32_t m_nInitShaders = 0;
    int32_t m_nMultiThread = 0;
    int32_t m_nLowMemState = 0;
    int32_t m_nSGX535 = 0;
    int32_t m_nRenderEnabled = 1;
    int32_t m_nHeadless = 0;
    int32_t m_nContextReady = 0;  // the context's Init succeeded
    int32_t m_nVertexBindingInvalid = 0;
    int32_t m_nIndexBindingInvalid = 0;
    int32_t m_nTextureBindingInvalid = 0;
};

// The creators of the facade's table: the device on the GPU, or one that draws nothing.
IAdapter* SCreateOpenGLES2Adapter();
IAdapter* SCreateHeadlessOpenGLES2Adapter();

// The renderer id of a device name ("%s_IOS" of GL_RENDERER): lower-cased, blanks dropped.
std::string SGLES2RendererID(const char* deviceName);
// The program marker of a device name: its letters and digits, lower-cased, then ".program".
std::string SGLES2ProgramMarkerName(const char* deviceName);

// Process-wide scratch arrays of the uploads and batches (render thread).
std::vector<uint8_t>& SGLES2UploadScratch();
std::vector<uint8_t>& SGLES2VertexBatch();
std::vector<uint8_t>& SGLES2IndexBatch();
