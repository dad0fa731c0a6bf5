// SOpenGLES2Adapter: device life cycle, capability check, program load and warm-up, frame
// bracket, frame clock and the GPU object cache.
#include "engine/gles2/opengles2_adapter.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/crc32.h"
#include "engine/gles2/gles2_ext.h"
#include "engine/core/graphic_log.h"
#include "file/sfile.h"
#include "platform/eagl.h"
#include "system/time.h"

namespace {

// The one adapter that Create and Instance hand out. Its lifetime follows the reference count, not
// this pointer. The destructor clears the pointer only while it still names the dying object, and
// SPreInitShaderRes puts a temporary adapter here for the length of its own run.
SOpenGLES2Adapter* s_pAdapter = nullptr;

// The output must have room for 256 bytes. A longer text is cut and still ends in a zero.
void CopyName(char* out, const char* text) { std::snprintf(out, 256, "%s", text); }

void Progress(const SAdapterProgress* progress, const char* text)
{
    if (progress && progress->pfnProgress) progress->pfnProgress(text, progress->pUser);
}

// A marker file of the one-time GPU work: true when it exists; otherwise it is created empty
// (a marker that cannot be created leaves the work to run again next time).
bool MarkerExists(const std::string& name)
{
    // The check itself leaves the marker behind, so a second call with the same name returns true
    // whether or not the caller has done its work by then. Code that only wants to look must open
    // the file itself, as SPreInitShaderRes does.
    SFile file;
    if (file.Open(name.c_str())) {
        file.Close();
        return true;
    }
    if (file.OpenWrite(name.c_str(), 1)) file.Close();
    return false;
}

int32_t GetInteger(GLenum name)
{
    // A query that GL rejects leaves the variable untouched, so the result is then 0.
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
}

}  // namespace

// The three vectors returned here and below are function statics shared by the whole process.
// Clearing one keeps its memory for reuse. The references stay valid, but a pointer into the data
// does not survive a resize that has to grow the block.
std::vector<uint8_t>& SGLES2UploadScratch()
{
    static std::vector<uint8_t> s_Scratch;
    return s_Scratch;
}

std::vector<uint8_t>& SGLES2VertexBatch()
{
    static std::vector<uint8_t> s_Batch;
    return s_Batch;
}

std::vector<uint8_t>& SGLES2IndexBatch()
{
    static std::vector<uint8_t> s_Batch;
    return s_Batch;
}

// ---- Life cycle

SOpenGLES2Adapter::SOpenGLES2Adapter(bool headless) : m_RenderInterface(this)
{
    // Starting values until Init runs; CheckCapability overwrites all five of them.
    m_Capability[26] = 512;
    m_Capability[27] = 256;
    m_Capability[28] = 1024;
    m_Capability[30] = 19;
    m_Capability[34] = 19;
    m_nHeadless = headless ? 1 : 0;
    // Only capacity is reserved. The batches keep their size, so the first streams can be appended
    // without moving the block.
    SGLES2VertexBatch().reserve(163840);
    SGLES2IndexBatch().reserve(65536);
}

// The context goes last, since the buffers, textures and programs have to be deleted while it
// still exists.
SOpenGLES2Adapter::~SOpenGLES2Adapter()
{
    if (HasGL()) m_pContext->AcquireForTeardown();
    ReleaseAllResources();
    m_pContext.reset();
    if (s_pAdapter == this) s_pAdapter = nullptr;
}

// The headless choice counts only for the call that makes the adapter. Create(false) followed by
// Create(true) returns the same non-headless object with one more reference. A non-null result
// must be paired with one Release; a failed allocation gives null.
SOpenGLES2Adapter* SOpenGLES2Adapter::Create(bool headless)
{
    if (!s_pAdapter) s_pAdapter = new (std::nothrow) SOpenGLES2Adapter(headless);
    if (s_pAdapter) s_pAdapter->AddRef();
    return s_pAdapter;
}

SOpenGLES2Adapter* SOpenGLES2Adapter::Instance() { return s_pAdapter; }

int SOpenGLES2Adapter::Release()
{
    // The guard keeps the count from going below 0. A call that finds it at 0 deletes the adapter
    // as well.
    if (m_nRef > 0) --m_nRef;
    if (m_nRef != 0) return static_cast<int>(m_nRef);
    delete this;
    return 0;
}

// Comes before Init, which fails outside headless mode when there is no context object. A null
// list keeps the configurations already stored and still replaces the context, which then has to
// be initialised anew.
int32_t SOpenGLES2Adapter::SetPreShaderConfigs(const SPreShaderConfigList* list)
{
    if (list) {
        m_PreShaderConfigs.clear();
        // Configurations with equal keys collapse into one entry and the last one wins. A list
        // with a null array just empties the table.
        for (uint32_t i = 0; list->pConfigs && i < list->nCount; ++i)
            m_PreShaderConfigs[SPreShaderConfigKey(list->pConfigs[i])] = list->pConfigs[i];
    }
    if (!m_nHeadless) {
        m_pContext.reset(new SGLES2EAGLContext);
        m_nContextReady = 0;
    }
    return 1;
}

// The order matters: the context comes first, then the size and capabilities, then the shaders.
// The warm-up draws with the stored size, and the shader load depends on the device flag that
// CheckCapability sets.
int32_t SOpenGLES2Adapter::Init(const SDisplayParam& display, const SAdapterProgress* progress)
{
    ReleaseAllResources();
    Progress(progress, "Context Init");
    if (!m_nHeadless) {
        // On failure the old resources are already gone, while the stored width and height keep
        // their previous values.
        if (!m_pContext || !m_pContext->Init(display.nWidth, display.nHeight, display.pView, display.nOption,
                                             display.nValue2, 1))
            return 0;
        m_nContextReady = 1;
    }
    m_nWidth = display.nWidth;
    m_nHeight = display.nHeight;
    m_nMultiThread = display.nMultiThread;
    Progress(progress, "Context Capability Check");
    CheckCapability();
    Progress(progress, "Shaders Init");
    m_nInitShaders = 1;
    if (HasGL()) LoadShaderPrograms(nullptr, nullptr);
    // The warm-up binds programs and buffers with direct GL calls that bypass the shadow records,
    // so the records are brought back in step with GL after it.
    if (HasGL()) ResetGLState();
    m_nInitShaders = 0;
    return 1;
}

// Headless mode merely records the new size. With a context, the size changes only when the
// context accepts the new view.
int32_t SOpenGLES2Adapter::ResetDisplayHandle(const SDisplayParam& display, int32_t b, int32_t c)
{
    if (m_nHeadless) {
        m_nWidth = display.nWidth;
        m_nHeight = display.nHeight;
        return 1;
    }
    if (!m_pContext) return 0;
    const int32_t done = m_pContext->ResetDisplayHandle(display.pView, static_cast<uint32_t>(b), static_cast<uint32_t>(c));
    if (done) {
        // The context may have a new framebuffer after the switch, so its name is read again
        // before the next BeginRender passes it on.
        if (HasGL()) RefreshDefaultFrameBuffer();
        m_nWidth = display.nWidth;
        m_nHeight = display.nHeight;
    }
    return done;
}

// ---- Capability check

void SOpenGLES2Adapter::CheckCapability()
{
    if (!HasGL()) {
        // Headless: the values a 16-bit device with 8 texture units reports.
        m_Capability[12] = 8;
    } else {
        const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        for (int i = 0; i < GLES2_EXTENSION_COUNT; ++i) {
            const char* name = SGLES2ExtensionName(i);
            // Plain substring: a name that begins a longer supported name counts as supported.
            const bool supported = extensions && std::strstr(extensions, name) != nullptr;
            SGLES2SetExtension(i, supported);
            if (supported) SGraphicLogLine() << "OpenGL Support " << name;
        }
        // Cleared first, so that a second check on a device without the extension does not keep
        // function pointers found by an earlier one.
        g_pfnMapBufferOES = nullptr;
        g_pfnUnmapBufferOES = nullptr;
        g_pfnDiscardFramebufferEXT = nullptr;
        if (SGLES2HasExtension(GLES2_EXT_MAPBUFFER)) {
            g_pfnMapBufferOES = reinterpret_cast<PFNGLMAPBUFFEROESPROC>(plat::EaglContext::GetProcAddress("glMapBufferOES"));
            g_pfnUnmapBufferOES =
                reinterpret_cast<PFNGLUNMAPBUFFEROESPROC>(plat::EaglContext::GetProcAddress("glUnmapBufferOES"));
        }
        if (SGLES2HasExtension(GLES2_EXT_DISCARD_FRAMEBUFFER))
            g_pfnDiscardFramebufferEXT = reinterpret_cast<PFNGLDISCARDFRAMEBUFFEREXTPROC>(
                plat::EaglContext::GetProcAddress("glDiscardFramebufferEXT"));

        glEnable(GL_DEPTH_TEST);
        m_Capability[12] = GetInteger(GL_MAX_TEXTURE_IMAGE_UNITS);
        SGraphicLogLine() << "Max Texture Unit: " << m_Capability[12];
        SGraphicLogLine() << "Max VertexShader Attr:\t" << GetInteger(GL_MAX_VERTEX_ATTRIBS);
        SGraphicLogLine() << "Max VertexShader Uniforms:" << GetInteger(GL_MAX_VERTEX_UNIFORM_VECTORS);
        SGraphicLogLine() << "Nax Varying Vectors:\t\t" << GetInteger(GL_MAX_VARYING_VECTORS);
        SGraphicLogLine() << "Max PixelShader Vectors:\t" << GetInteger(GL_MAX_FRAGMENT_UNIFORM_VECTORS);
        SGraphicLogLine() << "Max TextureSize:          " << GetInteger(GL_MAX_TEXTURE_SIZE);
        const char* glsl = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
        if (glsl)
            SGraphicLogLine() << "GLSL Version: " << glsl;
        else
            SGraphicLogLine() << "GLSL Version: None";
    }
    // From here to the test for GL the values are set in headless mode too.
    m_Capability[26] = 256;
    m_Capability[27] = 512;
    m_Capability[28] = 1024;
    m_Capability[30] = 1;
    m_Capability[31] = 1;
    m_Capability[32] = 5;
    m_Capability[33] = 7;
    // The entry is 3 for a 16-bit back buffer and 1 otherwise, which includes having no context at
    // all.
    m_Capability[34] = (m_pContext && m_pContext->GetBackBufferBits() == 16) ? 3 : 1;
    if (!HasGL()) return;

    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (renderer && vendor && version)
        SGraphicLogLine() << "Renderer: " << renderer << " Vendor: " << vendor << " Version: " << version;
    // On iOS the screen framebuffer is an object the application creates, not name 0. Whatever is
    // bound at this point is taken as the default target for later frames.
    m_nDefaultFrameBuffer = static_cast<GLuint>(GetInteger(GL_FRAMEBUFFER_BINDING));
    const std::string id = GetRendererID();
    if (id.empty()) return;
    // For example, the renderer "PowerVR SGX 535" becomes "PowerVR SGX 535_IOS" in GetDeviceName
    // and "powervrsgx535_ios" once SGLES2RendererID has removed the spaces and lowered the case.
    // The match is exact, so a change to either step also changes this flag.
    m_nSGX535 = id == "powervrsgx535_ios" ? 1 : 0;
}

// Both buffers must hold 256 bytes. If either one is null, neither is written.
void SOpenGLES2Adapter::GetDeviceName(char* renderer, char* vendor)
{
    if (!renderer || !vendor) return;
    const char* r = HasGL() ? reinterpret_cast<const char*>(glGetString(GL_RENDERER)) : nullptr;
    const char* v = HasGL() ? reinterpret_cast<const char*>(glGetString(GL_VENDOR)) : nullptr;
    // One missing string makes both names "default", and the "_IOS" suffix is then left out.
    if (!r || !v) {
        CopyName(renderer, "default");
        CopyName(vendor, "default");
        return;
    }
    std::snprintf(renderer, 256, "%s_IOS", r);
    std::snprintf(vendor, 256, "%s_IOS", v);
}

// Drops spaces only, so underscores and other punctuation stay. A null name gives an empty string.
std::string SGLES2RendererID(const char* deviceName)
{
    std::string id;
    for (const char* p = deviceName; p && *p; ++p)
        if (*p != ' ') id += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return id;
}

// Stricter than SGLES2RendererID, because the result serves as a file name: only letters and
// digits survive. "PowerVR SGX 535_IOS" gives "powervrsgx535ios.program", without the underscore,
// and a null name gives ".program".
std::string SGLES2ProgramMarkerName(const char* deviceName)
{
    std::string name;
    for (const char* p = deviceName; p && *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return name + ".program";
}

std::string SOpenGLES2Adapter::GetRendererID()
{
    char renderer[256] = {0}, vendor[256] = {0};
    GetDeviceName(renderer, vendor);
    return SGLES2RendererID(renderer);
}

std::string SOpenGLES2Adapter::GetProgramMarkerName()
{
    char renderer[256] = {0}, vendor[256] = {0};
    GetDeviceName(renderer, vendor);
    return SGLES2ProgramMarkerName(renderer);
}

// ---- Programs

void SOpenGLES2Adapter::LoadShaderPrograms(SShaderLoadProgressFun progressFun, const SAdapterProgress* progress)
{
    // On this device one marker covers both building and warm-up. When it exists the function
    // returns before any progress call and leaves the configuration table as it was.
    if (m_nSGX535 && MarkerExists("powervrsgx535_ios.cache")) return;
    const uint32_t compileStart = SGetMilliSecondes();
    Progress(progress, "Load Shader Program");
    m_nBuildingPrograms = 1;
    const uint32_t n = static_cast<uint32_t>(m_PreShaderConfigs.size());
    uint32_t total = n / 2;
    // The progress unit is two configurations, with a head start of at most 2. Ten configurations
    // report 2 of 5, three report 1 of 1, and none reports 0 of 0.
    uint32_t done = n > 3 ? 2 : n / 2;
    if (progressFun) progressFun(done, total, n);
    Progress(progress, "Compiling Program");
    for (auto& entry : m_PreShaderConfigs) {
        SPreShaderConfig config = entry.second;
        const uint32_t first = config.nPixelFlags;
        // Four vertex bits are not taken from the stored configuration but derived from the pixel
        // flags, so that both shaders agree. With vertex flags 0x34 and pixel flags 0x221, the
        // mask leaves 0x04; then 0x200 adds 0x2, 0x1 adds 0x8 and 0x20 adds 0x10, giving 0x1E. The
        // other vertex bits pass through unchanged.
        uint32_t second = config.nVertexFlags & ~uint32_t(0x2 | 0x8 | 0x10 | 0x20);
        if (first & 0x200) second |= 0x2;
        if (first & 0x1) second |= 0x8;
        if (first & 0x20) second |= 0x10;
        if (first & 0x40) second |= 0x20;
        config.nVertexFlags = second;
        FindOrBuildProgram(config);
    }
    // A later load finds nothing to build unless SetPreShaderConfigs fills the table again.
    m_PreShaderConfigs.clear();
    const uint32_t warmStart = SGetMilliSecondes();
    WarmUpPrograms(progressFun, &done, &total);
    const uint32_t warmEnd = SGetMilliSecondes();
    SGraphicLogLine() << "InitPreShader Programs " << n;
    SGraphicLogLine() << "InitPreShader Cost " << (warmStart - compileStart) << "ms";
    SGraphicLogLine() << "PreRender Cost " << (warmEnd - warmStart) << "ms";
    m_nBuildingPrograms = 0;
    // On this device the programs serve only for the warm-up, and the tables are empty again
    // afterwards.
    if (m_nSGX535) DestroyPrograms();
    if (progressFun) {
        // The closing call reports done equal to total. With a total of 0 it sends 20 of 20, so
        // the receiver does not have to divide by zero at the end.
        const uint32_t shown = total == 0 ? 20 : total;
        progressFun(shown, shown, 0);
    }
}

// Draws one triangle with each linked program, because drivers commonly put off part of the
// compilation until a program is first used in a draw. The cost is then paid here and not in the
// middle of a frame.
void SOpenGLES2Adapter::WarmUpPrograms(SShaderLoadProgressFun progressFun, uint32_t* done, uint32_t* total)
{
    if (!m_nSGX535) {
        m_nBuildingPrograms = 0;
        // The other devices have a marker named after their renderer, and it guards the warm-up
        // alone: their programs are still built on each load. The SGX 535 has already passed its
        // own marker in LoadShaderPrograms.
        if (MarkerExists(GetProgramMarkerName())) return;
    }
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // Three vertices of three floats make 3 * 12 = 36 bytes. The contents are left undefined,
    // since only the draw call matters and not what it shows.
    glBufferData(GL_ARRAY_BUFFER, 36, nullptr, GL_STATIC_DRAW);
    const SRenderTargetDesc desc{0, 0, 0, static_cast<int32_t>(m_nWidth), static_cast<int32_t>(m_nHeight), 0.0f, 1.0f};
    IRenderInterface* render = BeginRender(desc);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnableVertexAttribArray(0);
    // With a buffer bound, the null pointer means offset 0 in that buffer, so the binding above
    // has to come first.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    const uint32_t m = static_cast<uint32_t>(m_Programs.size());
    *total = m / 2;
    *done = m > 3 ? 2 : m / 2;
    // The count restarts with the number of programs, which can differ from the number of
    // configurations. The third argument carries the full count on this opening call and 0 on the
    // later steps.
    if (progressFun) progressFun(*done, *total, m);
    uint32_t index = 0;
    for (auto& entry : m_Programs) {
        if (entry.second && entry.second->m_nProgram) {
            glUseProgram(entry.second->m_nProgram);
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
        // One step for every second program, held at the total. Ten programs start at 2 of 5 and
        // then report 3, 4, 5, 5 and 5.
        if (++index % 2 == 0) {
            *done = *done + 1 < *total ? *done + 1 : *total;
            if (progressFun) progressFun(*done, *total, 0);
        }
    }
    glUseProgram(0);
    glDisableVertexAttribArray(0);
    if (render) EndRender(render);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
}

// Both records return to the initial values together. Resetting the current one alone would leave
// the pending one with object names and pointers from before the reset.
void SOpenGLES2Adapter::ResetGLState()
{
    SGLES2ResetGLState(&m_CurrentGL);
    m_PendingGL = SGLES2GLState();
    m_nVertexBindingInvalid = 1;
    m_nIndexBindingInvalid = 1;
    m_nTextureBindingInvalid = 1;
}

void SOpenGLES2Adapter::DestroyPrograms()
{
    // Both records may point at a program that is about to be deleted. If the pointers stayed, a
    // new program allocated at the same address would look as if it were already in use.
    m_CurrentGL.pProgram = nullptr;
    m_PendingGL.pProgram = nullptr;
    for (auto& p : m_Programs) delete p.second;
    m_Programs.clear();
    for (auto& s : m_VertexShaders) delete s.second;
    m_VertexShaders.clear();
    for (auto& s : m_PixelShaders) delete s.second;
    m_PixelShaders.clear();
}

// Builds and warms up the programs ahead of the real start, using a throwaway adapter with its own
// context. That adapter is deleted directly and takes no part in reference counting.
void SOpenGLES2Adapter::SPreInitShaderRes(const SPreShaderConfigList* list, void* view, SShaderLoadProgressFun progress)
{
    SGraphicLogLine() << "PreInitShader Res";
    SOpenGLES2Adapter* adapter = new (std::nothrow) SOpenGLES2Adapter(false);
    if (!adapter) return;
    SOpenGLES2Adapter* previous = s_pAdapter;
    // Code that calls Instance during the build must reach the temporary adapter, so it takes the
    // global place until the work is done.
    s_pAdapter = adapter;
    adapter->SetPreShaderConfigs(list);
    SGraphicLogLine() << "PreInit Hardware Resource...";
    if (adapter->m_pContext && adapter->m_pContext->Init(0, 0, view, 0, 0, 1)) {
        adapter->m_nContextReady = 1;
        adapter->CheckCapability();
        SFile file;
        // Opened directly and not through MarkerExists, which would create the file. On devices
        // other than the SGX 535, WarmUpPrograms would then find it and skip the drawing.
        if (file.Open(adapter->GetProgramMarkerName().c_str()))
            file.Close();
        else
            adapter->LoadShaderPrograms(progress, nullptr);
    }
    // The destructor clears the global pointer, so the previous adapter is put back after the
    // delete and not before.
    delete adapter;
    s_pAdapter = previous == adapter ? nullptr : previous;
}

// ---- Frame

IRenderInterface* SOpenGLES2Adapter::BeginRender(const SRenderTargetDesc& desc)
{
    // Callers have to expect null: a headless adapter has no frame to draw.
    if (!HasGL()) return nullptr;
    m_RenderInterface.BeginFrame(desc, m_nDefaultFrameBuffer);
    m_pContext->StartRender();
    return &m_RenderInterface;
}

void SOpenGLES2Adapter::EndRender(IRenderInterface* render)
{
    // A null or foreign interface is ignored, so the result of BeginRender can be passed back
    // unchecked.
    if (render == &m_RenderInterface) m_RenderInterface.EndFrame();
}

void SOpenGLES2Adapter::Present(const SRenderTargetDesc& desc)
{
    if (HasGL() && m_nRenderEnabled) {
        if (m_pContext->IsFrameBufferCreated()) {
            m_pContext->Present();
        } else {
            SGraphicLogLine() << "Warning FrameBuffer Created Failed! ";
            // Without a framebuffer this frame is not shown; the render targets and the
            // framebuffer are rebuilt for the next one.
            ResumeRender();
            glFinish();
        }
    }
    // The slots swap even when nothing was presented. GetDynamicVertexBuffer and
    // GetDynamicIndexBuffer choose by slot, so the buffers filled for this frame rest during the
    // next one, while the GPU may still be reading them.
    const uint32_t slot = m_nFrameSlot;
    m_nFrameSlot = m_nOtherFrameSlot;
    m_nOtherFrameSlot = slot;
}

void SOpenGLES2Adapter::Finish()
{
    if (HasGL()) glFinish();
}

// Purge runs before the frame counter moves on, so resource ages are measured against the frame
// just finished.
void SOpenGLES2Adapter::Tick(float seconds)
{
    m_fTotalTime += seconds;
    Purge(seconds);
    ++m_nFrameCounter;
    m_fTenSecondPhase += seconds;
    if (m_fTenSecondPhase > 10.0f) {
        // Below 180 a single step of 10 is taken per call: 12.5 becomes 2.5, but 25 becomes 15 and
        // needs another tick to drop below 10. From 180 up the whole seconds go at once, so 200.25
        // becomes 0.25 after a long pause.
        if (m_fTenSecondPhase < 180.0f)
            m_fTenSecondPhase -= 10.0f;
        else
            m_fTenSecondPhase -= static_cast<float>(static_cast<int64_t>(m_fTenSecondPhase));
    }
}

// The interval between sweeps is in seconds, while the age of a resource is in frames. Low-memory
// mode swaps both limits. A pointer obtained from the cache may therefore dangle after a Tick if
// its resource was not marked as used.
void SOpenGLES2Adapter::Purge(float seconds)
{
    m_fPurgeAccumulator += seconds;
    const float every = m_nLowMemState ? LOW_MEMORY_PURGE_SECONDS : PURGE_SECONDS;
    if (m_fPurgeAccumulator < every) return;
    const uint32_t age = m_nLowMemState ? LOW_MEMORY_PURGE_AGE_FRAMES : PURGE_AGE_FRAMES;
    for (auto it = m_Resources.begin(); it != m_Resources.end();) {
        // A resource last used exactly the limit ago is already dropped. The table owns its
        // objects through raw pointers, so the delete has to go with the erase.
        if (m_nFrameCounter - it->second->GetLastUsedFrame() >= age) {
            delete it->second;
            it = m_Resources.erase(it);
        } else {
            ++it;
        }
    }
    m_fPurgeAccumulator = 0.0f;
}

// The pointer must be the one handed out, 8 bytes past the start of a malloc block: for 0x1008 the
// block at 0x1000 is freed. When owned is 0 nothing happens.
void SOpenGLES2Adapter::FreeBuffer(void* block, int32_t owned)
{
    // Such blocks are allocated with an 8-byte header in front of them.
    if (block && owned) std::free(static_cast<uint8_t*>(block) - 8);
}

void SOpenGLES2Adapter::SetEngineCapability(const SEngineCapability* row)
{
    if (!row) return;
    // Compared before the row is copied, or the change would go unnoticed. Textures made with the
    // old start mip are dropped and created again by later lookups; those with a framebuffer stay.
    if (row->m_StartMipIdx != m_EngineCapability.m_StartMipIdx) DestroyTextures(false);
    m_EngineCapability = *row;
}

// The steps build on each other: the framebuffer is recreated, then its name is read, then GL and
// the shadow records are reset. Render targets lose their contents and are created again on
// demand.
void SOpenGLES2Adapter::ResumeRender()
{
    DestroyTextures(true);
    if (HasGL()) m_pContext->RecreateFrameBuffer();
    if (HasGL()) RefreshDefaultFrameBuffer();
    if (HasGL()) ResetGLState();
    m_nRenderEnabled = 1;
    m_fTenSecondPhase = 0.0f;
}

void SOpenGLES2Adapter::RefreshDefaultFrameBuffer()
{
    // Without a framebuffer the old name is kept, as the binding would say nothing useful.
    if (m_pContext && m_pContext->IsFrameBufferCreated())
        m_nDefaultFrameBuffer = static_cast<GLuint>(GetInteger(GL_FRAMEBUFFER_BINDING));
}

// Present shows nothing from here on until ResumeRender sets the flag again. Ordinary textures,
// buffers and programs stay loaded.
void SOpenGLES2Adapter::SuspendRender()
{
    DestroyTextures(true);
    if (HasGL()) m_pContext->DestroyFresentFrameBuffer();
    m_nRenderEnabled = 0;
}

// Releases the GPU objects before the context lets go of its window. The context object itself
// survives, unlike in the destructor.
void SOpenGLES2Adapter::HandleWindowTerm()
{
    if (HasGL()) m_pContext->AcquireForTeardown();
    ReleaseAllResources();
    if (m_pContext) m_pContext->HandleWindowTerm();
}

void SOpenGLES2Adapter::EnableLowMemState(int32_t state, int32_t releaseNow)
{
    // The flag changes the limits used by Purge. The immediate release needs both arguments set;
    // it empties the buffers and the cache but keeps the programs and vertex declarations.
    m_nLowMemState = state;
    if (state && releaseNow) {
        ReleaseDynamicBuffers();
        DestroyResources();
    }
}

// ---- GPU object cache

int32_t SOpenGLES2Adapter::ReleaseResource(uint64_t cacheID)
{
    // An unknown ID is not an error and returns 0. After a hit, pointers to the resource held
    // elsewhere are invalid.
    auto it = m_Resources.find(cacheID);
    if (it == m_Resources.end()) return 0;
    delete it->second;
    m_Resources.erase(it);
    return 1;
}

int32_t SOpenGLES2Adapter::ReleaseAllResources()
{
    ReleaseDynamicBuffers();
    DestroyResources();
    for (auto& d : m_Decls) delete d.second;
    m_Decls.clear();
    DestroyPrograms();
    return 1;
}

// The entries are set back to null because the getters create a buffer only for a null entry;
// otherwise they would return a deleted one.
void SOpenGLES2Adapter::ReleaseDynamicBuffers()
{
    for (auto& slot : m_DynamicIB)
        for (auto*& b : slot) {
            delete b;
            b = nullptr;
        }
    for (auto& slot : m_DynamicVB)
        for (auto*& b : slot) {
            delete b;
            b = nullptr;
        }
}

void SOpenGLES2Adapter::DestroyResources()
{
    for (auto& r : m_Resources) delete r.second;
    m_Resources.clear();
}

void SOpenGLES2Adapter::DestroyTextures(bool renderTargets)
{
    for (auto it = m_Resources.begin(); it != m_Resources.end();) {
        SOpenGLES2Texture* t = it->second->GetTexture();
        // With true, render targets go; with false, textures that have no framebuffer go. Vertex
        // and index buffers yield no texture here and are kept in both cases.
        const bool drop = t && (renderTargets ? t->IsRenderTarget() != 0 : t->GetFrameBuffer() == 0);
        if (drop) {
            delete it->second;
            it = m_Resources.erase(it);
        } else {
            ++it;
        }
    }
}

// Textures, vertex buffers and index buffers share one table, so a cache ID has to be unique
// across all three kinds. A new entry is registered at once, before it has any contents;
// FindTexture does the upload.
SOpenGLES2Texture* SOpenGLES2Adapter::FindOrCreateTexture(uint64_t cacheID)
{
    auto it = m_Resources.find(cacheID);
    if (it != m_Resources.end()) return it->second->GetTexture();
    SOpenGLES2Texture* t = new SOpenGLES2Texture(this, cacheID);
    m_Resources[cacheID] = t;
    return t;
}

SOpenGLES2VertexStream_VBO* SOpenGLES2Adapter::FindOrCreateVertexBuffer(uint64_t cacheID)
{
    auto it = m_Resources.find(cacheID);
    if (it != m_Resources.end()) return static_cast<SOpenGLES2VertexStream_VBO*>(it->second->GetVertexStream());
    SOpenGLES2VertexStream_VBO* b = new SOpenGLES2VertexStream_VBO(this, cacheID);
    m_Resources[cacheID] = b;
    return b;
}

SOpenGLES2IndexStream_IOB* SOpenGLES2Adapter::FindOrCreateIndexBuffer(uint64_t cacheID)
{
    auto it = m_Resources.find(cacheID);
    if (it != m_Resources.end()) return static_cast<SOpenGLES2IndexStream_IOB*>(it->second->GetIndexStream());
    SOpenGLES2IndexStream_IOB* b = new SOpenGLES2IndexStream_IOB(this, cacheID);
    m_Resources[cacheID] = b;
    return b;
}

// Made on first use, separately for each frame slot. These buffers stay outside the resource
// table, so Purge does not touch them and only ReleaseDynamicBuffers frees them. An index out of
// range gives null.
SOpenGLES2VertexStream_VBO* SOpenGLES2Adapter::GetDynamicVertexBuffer(uint32_t n)
{
    if (n >= DYNAMIC_VERTEX_BUFFERS) return nullptr;
    // A reference to the table entry, so the assignment below also stores the new buffer.
    SOpenGLES2VertexStream_VBO*& b = m_DynamicVB[m_nFrameSlot][n];
    if (!b) {
        b = new SOpenGLES2VertexStream_VBO(this, 0);
        b->CreateBuffer(DYNAMIC_VERTEX_BYTES);
    }
    return b;
}

SOpenGLES2IndexStream_IOB* SOpenGLES2Adapter::GetDynamicIndexBuffer(uint32_t n)
{
    if (n >= DYNAMIC_INDEX_BUFFERS) return nullptr;
    SOpenGLES2IndexStream_IOB*& b = m_DynamicIB[m_nFrameSlot][n];
    if (!b) {
        b = new SOpenGLES2IndexStream_IOB(this, 0);
        b->CreateBuffer(DYNAMIC_INDEX_BYTES);
    }
    return b;
}

// Streams with the same layout share one declaration, found by a checksum of their components.
// Declarations live until ReleaseAllResources. No streams, too many streams or a null stream give
// null.
SOpenGLES2VertexDecl* SOpenGLES2Adapter::FindVertexDecl(const SVertexStream* const* streams, uint32_t count)
{
    if (!streams || count == 0 || count > SOpenGLES2VertexDecl::MAX_STREAMS) return nullptr;
    SVertexComponent records[64];
    uint32_t used = 0;
    for (uint32_t s = 0; s < count; ++s) {
        if (!streams[s]) return nullptr;
        SVertexComponent block[MAX_VERTEX_COMPONENTS];
        int n = streams[s]->GetComponents(block);
        if (n < 0) n = 0;
        if (n > MAX_VERTEX_COMPONENTS) n = MAX_VERTEX_COMPONENTS;
        for (int i = 0; i < n && used < 64; ++i) records[used++] = block[i];
        if (used < 64) {
            // Marks where a stream ends, so that the same components divided differently get
            // different keys: A, B then C gives A B 8 C 9, while A then B, C gives A 8 B C 9.
            SVertexComponent separator(0, 0, s + 8);
            separator.m_nType = 0;
            separator.m_nUsage = 0;
            records[used++] = separator;
        }
    }
    // Hashed field by field: the records are five native words each.
    unsigned int state = 0;
    SCrc32Init(&state);
    for (uint32_t i = 0; i < used; ++i) {
        const uint32_t words[5] = {records[i].m_nType, records[i].m_nUsage, records[i].m_nReserved0,
                                   records[i].m_nReserved1, records[i].m_nUsageIndex};
        SCrc32Update(&state, words, sizeof(words));
    }
    unsigned int crc = 0;
    SCrc32Final(&state, &crc);
    auto it = m_Decls.find(crc);
    if (it != m_Decls.end()) return it->second;
    SOpenGLES2VertexDecl* decl = new SOpenGLES2VertexDecl(this, streams, count);
    m_Decls[crc] = decl;
    return decl;
}

// Uploads only when the revision of the bitmap differs from that of the texture. If the upload
// fails the result is null, but the entry stays in the table.
SOpenGLES2Texture* SOpenGLES2Adapter::FindTexture(SGLES2BitmapSource* bitmap)
{
    if (!bitmap) return nullptr;
    SOpenGLES2Texture* t = FindOrCreateTexture(bitmap->GetCacheID());
    if (!t) return nullptr;
    if (t->GetRevision() != bitmap->GetCacheRevision() && !t->Upload(bitmap)) return nullptr;
    // Keeps the texture from ageing out in Purge; a failed lookup does not count as use.
    t->SetLastUsedFrame(m_nFrameCounter);
    return t;
}

// The extension flag alone is not enough, as the lookup of either function may have returned null.
// A non-zero m_ResetVBO also rules mapping out.
bool SOpenGLES2Adapter::CanMapBuffers() const
{
    return SGLES2HasExtension(GLES2_EXT_MAPBUFFER) && g_pfnMapBufferOES && g_pfnUnmapBufferOES &&
           m_EngineCapability.m_ResetVBO == 0;
}

uint32_t SOpenGLES2Adapter::GetVertexBatchSize() const { return static_cast<uint32_t>(SGLES2VertexBatch().size()); }

// Appends the stream to the shared vertex batch and stores its byte offset there in the stream. On
// failure both the batch and the stream's offset stay as they were.
bool SOpenGLES2Adapter::AddToBatch(SVertexStream* stream)
{
    if (!stream) return false;
    std::vector<uint8_t>& batch = SGLES2VertexBatch();
    const uint32_t a = stream->GetDataSize(), b = stream->GetStride();
    uint32_t n = static_cast<uint32_t>(batch.size());
    // Summed in 64 bits, so a huge size cannot wrap round and pass the test.
    if (static_cast<uint64_t>(n) + a > VERTEX_BATCH_LIMIT) {
        SGraphicLogLine() << "Warning Dynamic Buffer Is To Large! " << static_cast<uint32_t>(n + a);
        return false;
    }
    // Moves the start up to a multiple of the stride, so the offset equals a whole number of
    // vertices. With 100 bytes in the batch and a stride of 24, the remainder is 4 and the data
    // starts at 120, which is vertex 5.
    if (b > 0 && n % b != 0) n += b - n % b;
    batch.resize(static_cast<size_t>(n) + a);
    // The address is taken after the resize, which may have moved the block.
    if (a > 0) stream->GetData(batch.data() + n);
    stream->m_nDynamicOffset = n;
    return true;
}

bool SOpenGLES2Adapter::AddToBatch(SIndexStream* stream)
{
    if (!stream) return false;
    std::vector<uint8_t>& batch = SGLES2IndexBatch();
    const uint32_t a = stream->GetDataSize();
    const uint32_t n = static_cast<uint32_t>(batch.size());
    if (static_cast<uint64_t>(n) + a > INDEX_BATCH_LIMIT) {
        SGraphicLogLine() << "Warning DynamicIndexBuffer Is Large " << static_cast<uint32_t>(n + a);
        return false;
    }
    // Index data is packed end to end without padding, unlike the vertex batch.
    batch.resize(static_cast<size_t>(n) + a);
    if (a > 0) stream->GetData(batch.data() + n);
    stream->m_nDynamicOffset = n;
    return true;
}

// Both functions lead to the same shared adapter, so whichever is called first settles whether it
// is headless.
IAdapter* SCreateOpenGLES2Adapter() { return SOpenGLES2Adapter::Create(false); }
IAdapter* SCreateHeadlessOpenGLES2Adapter() { return SOpenGLES2Adapter::Create(true); }
