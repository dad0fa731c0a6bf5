// SGraphic: creation, initialisation, the engine frame, the render switches and the notification
// transport between the render thread and the game thread.
#include "engine/graphic/graphic.h"

#include <cstring>
#include <mutex>

#include "engine/core/camera_action.h"
#include "engine/core/frustum.h"
#include "engine/core/graphic_log.h"
#include "engine/core/inavigation.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/render_pass.h"
#include "engine/core/resource_cache.h"
#include "engine/core/scene_node.h"
#include "engine/core/scene_services.h"
#include "engine/core/view_controller.h"
#include "engine/graphic/font_character.h"
#include "engine/graphic/graphic_ops.h"
#include "engine/graphic/graphic_parts.h"
#include "engine/graphic/iaudio_system.h"
#include "engine/graphic/irender_interface.h"
#include "engine/graphic/material.h"
#include "engine/graphic/mesh_edge_material.h"
#include "system/thread.h"
#include "system/time.h"

namespace {

// Serialises the facade's creation and its end; Instance reads the pointer without it (the
// engine's objects ask for the facade many times a frame).
std::mutex s_SingletonMutex;
std::atomic<SGraphic*> s_pGraphic{nullptr};
// The audio system and UI renderer singletons the facade hands out, made by its table's creators.
IAudioSystem* s_pAudio = nullptr;
// Made on the main thread, read by the render thread's frame.
std::atomic<IUiRenderer*> s_pUiRenderer{nullptr};

constexpr uint32_t MAIN_RENDER_FLAGS = 0x0111117F;
constexpr uint32_t RENDER_FLAG_FOG = 0x00010000;
constexpr float MIN_TIME_SCALE = 0.1f;
constexpr float CYCLE_SECONDS = 1800.0f;
constexpr float RESUME_DELAY_SECONDS = 1.5f;
constexpr uint32_t FRAME_WINDOW_MS = 100;

using SGraphicOps::CopyText;

template <class R>
R MakeRecord(SCommandExec exec)
{
    R r;
    memset(&r, 0, sizeof(r));
    r.h.pfnExec = exec;
    return r;
}

// ---- Command records (game thread -> render thread) ----

struct SCmdNothing {
    SCommandHeader h;
};
struct SCmdInt {
    SCommandHeader h;
    int32_t nValue;
};
struct SCmdFloat {
    SCommandHeader h;
    float fValue;
};
struct SCmdDisplay {
    SCommandHeader h;
    uint32_t nWidth;
    uint32_t nHeight;
    int32_t nOption;
    int32_t nReserved;
};
struct SCmdPath {
    SCommandHeader h;
    char szPath[256];
};
struct SCmdGraphicCallBack {
    SCommandHeader h;
    SGraphicCallBackFun pfnCallBack;
};
static_assert(std::is_trivially_copyable<SCmdDisplay>::value && std::is_trivially_copyable<SCmdPath>::value &&
                  std::is_trivially_copyable<SCmdGraphicCallBack>::value,
              "commands are flat copies");

SGraphic* AsGraphic(void* consumer) { return static_cast<SGraphic*>(consumer); }

void ExecNothing(void*, const void*) {}

#define ZNV_INT_EXEC(Name, Call)                                  \
    void Name(void* consumer, const void* data)                   \
    {                                                             \
        SCmdInt c = SLoadRecord<SCmdInt>(data);                   \
        AsGraphic(consumer)->Call(c.nValue);                      \
    }
ZNV_INT_EXEC(ExecSetRenderQuality, DoSetRenderQuality)
ZNV_INT_EXEC(ExecEnableRender, DoEnableRender)
ZNV_INT_EXEC(ExecEnableSavePowerRender, DoEnableSavePowerRender)
ZNV_INT_EXEC(ExecEnableLowMemState, DoEnableLowMemState)
ZNV_INT_EXEC(ExecSetMovieMode, DoSetMovieMode)
ZNV_INT_EXEC(ExecEnableSceneFog, DoEnableSceneFog)
ZNV_INT_EXEC(ExecEnableAmbientEffect, DoEnableAmbientEffect)
ZNV_INT_EXEC(ExecDisableAmbientSound, DoDisableAmbientSound)
ZNV_INT_EXEC(ExecSetPowerMode, DoSetPowerMode)
#undef ZNV_INT_EXEC

void ExecHandleWindowTerm(void* consumer, const void*) { AsGraphic(consumer)->DoHandleWindowTerm(); }
void ExecScreenShots(void* consumer, const void*) { AsGraphic(consumer)->DoScreenShots(); }

void ExecSetTimeDeltaDilation(void* consumer, const void* data)
{
    AsGraphic(consumer)->DoSetTimeDeltaDilation(SLoadRecord<SCmdFloat>(data).fValue);
}

void ExecResetDisplaySetting(void* consumer, const void* data)
{
    SCmdDisplay c = SLoadRecord<SCmdDisplay>(data);
    AsGraphic(consumer)->DoResetDisplaySetting(c.nWidth, c.nHeight, c.nOption);
}

void ExecUpdateClientViewport(void* consumer, const void* data)
{
    SCmdDisplay c = SLoadRecord<SCmdDisplay>(data);
    AsGraphic(consumer)->DoUpdateClientViewport(c.nWidth, c.nHeight);
}

void ExecSetScreenShotsPath(void* consumer, const void* data)
{
    SCmdPath c = SLoadRecord<SCmdPath>(data);
    AsGraphic(consumer)->DoSetScreenShotsPath(c.szPath);
}

void ExecSetGraphicCallBackFun(void* consumer, const void* data)
{
    AsGraphic(consumer)->DoSetGraphicCallBackFun(SLoadRecord<SCmdGraphicCallBack>(data).pfnCallBack);
}

// ---- Notification records (render thread -> game thread) ----

struct SCbScript {  // "ExecScript"
    SCommandHeader h;
    char szText[SGraphic::SCRIPT_TEXT_SIZE];
};
struct SCbDisplaySize {  // "Init", "_ResetDisplaySetting", "UpdateClientViewport"
    SCommandHeader h;
    uint32_t nWidth;
    uint32_t nHeight;
};
static_assert(std::is_trivially_copyable<SCbScript>::value && std::is_trivially_copyable<SCbDisplaySize>::value,
              "notifications are flat copies");
static_assert(sizeof(SCbScript) + 4 <= SGraphic::CALLBACK_RECORD_MAX, "script record fits the callback ring");

void ExecScriptCallback(void* consumer, const void* data)
{
    SGraphicScriptFun fn = AsGraphic(consumer)->GetScriptCallback();
    if (!fn) return;
    SCbScript c = SLoadRecord<SCbScript>(data);
    c.szText[sizeof(c.szText) - 1] = 0;
    fn(c.szText);
}

void ExecDisplaySizeCallback(void* consumer, const void* data)
{
    SUiDisplaySizeFun fn = AsGraphic(consumer)->GetUiDisplaySizeCallback();
    if (!fn) return;
    SCbDisplaySize c = SLoadRecord<SCbDisplaySize>(data);
    fn(c.nWidth, c.nHeight);
}

}  // namespace

void SGraphic::ClearInteractiveTextures()
{
    const SUiRendererEngineHooks* hooks = m_Parts.pUiRendererHooks;
    if (s_pUiRenderer.load(std::memory_order_acquire) && hooks && hooks->pfnClearInteractive)
        hooks->pfnClearInteractive();
}

IGraphic* SCreateGraphic(SOutput* log, const SGraphicParts& parts)
{
    std::lock_guard<std::mutex> lock(s_SingletonMutex);
    SGraphic* graphic = s_pGraphic.load(std::memory_order_acquire);
    if (!graphic) {
        SOutput* previous = SGetGraphicLog();
        SSetGraphicLog(log);
        if (const char* missing = SFindMissingGraphicPart(parts)) {
            SGraphicLogLine() << "missing part: " << missing;
            SSetGraphicLog(previous);
            return nullptr;
        }
        graphic = new (std::nothrow) SGraphic(parts);
        if (!graphic) {
            SSetGraphicLog(previous);
            return nullptr;
        }
        graphic->m_pCreatorLog = log;
        s_pGraphic.store(graphic, std::memory_order_release);
    }
    graphic->AddRef();
    return graphic;
}

void SPreInitGraphicShaders(SOutput* log, int32_t option, SShaderProgressFun progress)
{
    SSetGraphicLog(log);
    SGraphicLogLine() << "PreInitShader Res";
    SSetGraphicLog(nullptr);
}

SGraphic* SGraphic::Instance()
{
    return s_pGraphic.load(std::memory_order_acquire);
}

// ---- Life cycle ----

SGraphic::SGraphic(const SGraphicParts& parts) : m_Parts(parts)
{
    Clear();
    m_Mutex.Init();
}

SGraphic::~SGraphic()
{
    Shutdown();
    // Projectors the pool made on demand without an initialised engine.
    DestroyEngineParts();
    ForgetParts();
    if (IUiRenderer* ui = s_pUiRenderer.exchange(nullptr, std::memory_order_acq_rel)) ui->Release();
    if (s_pAudio) s_pAudio->Release();
    s_pAudio = nullptr;
    // The creator's log may go with the facade: no later line is written into it.
    if (m_pCreatorLog && SGetGraphicLog() == m_pCreatorLog) SSetGraphicLog(nullptr);
    std::lock_guard<std::mutex> lock(s_SingletonMutex);
    SGraphic* self = this;
    s_pGraphic.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void SGraphic::Clear()
{
    m_nRef = 0;
    m_pAdapter = nullptr;
    m_pLoader = nullptr;
    m_pResourceCache = nullptr;
    m_pFontCharacters = nullptr;
    m_fWorldScale = 100.0f;
    m_nFrameCount = 0;
    m_nDisplayOption = 0;
    m_fEngineTime = 0.0f;
    m_fCycleTime = 0.0f;
    m_fTimeSinceEnable = 0.0f;
    m_fBaseTimeScale = 1.0f;
    m_TimeDilations.clear();
    m_fTimeScale = 1.0f;
    m_fScaledTime = 0.0f;
    m_fFrameTime = 0.0f;
    m_fSceneTime = 0.0f;
    m_ViewportDesc = SRenderTargetDesc{0, 0, 0, 0, 0, 0.0f, 1.0f};
    m_nParticleCount = 0;
    m_nEffectCount = 0;
    m_Nodes.clear();
    m_FrameStamps.clear();
    m_nLastFrameTime = 0;
    m_nScenePaused.store(0);
    m_nMultiThread = 0;
    m_nInitialised = 0;
    m_nRenderOff.store(0);
    m_nRenderRequested.store(1);
    m_nResumePending = 0;
    m_pfnGraphicCallBack = nullptr;
    m_pfnNodeCallback.store(nullptr);
    m_pfnScript = nullptr;
    m_pfnUiDisplaySize = nullptr;
    m_CreatedNodeIDs.clear();
    m_fFrameRate = 0.0f;
    m_nPowerMode.store(0);
    m_nWindowClosing.store(0);
    m_nWindowTerminated = 0;
    m_nScreenWidth = m_nScreenHeight = 0;
    m_nPostWidth = m_nPostHeight = 0;
    m_nLowPixelDensity = 0;
    m_nLoaderThrottle = 1;
    m_nTerrainThrottle = 1;
    m_nLowMemState = 0;
    m_nCardLoaded = 0;
    m_nRenderLevel = 0;
    m_nRenderFlags = 0;
    m_nAmbientEffect = 1;
    m_nAmbientSound = 0;
    m_nPostRenderFlag = 0;
    m_nReservedFlag = 0;
    m_nMovieMode = 0;
    m_nScreenShotRequest = 0;
    m_strScreenShotPath.clear();
    m_pMainViewport = nullptr;
    m_pPostViewport = nullptr;
    m_pViewController = nullptr;
    for (SMapSlot& slot : m_MapSlots) slot = SMapSlot();
    m_nCurrentSlot = 0;
    m_nPendingSwitch = -1;
    m_FadingNodes.clear();
    m_HandleOfNode.clear();
    m_pFocusNode = nullptr;
    m_nRefocusPending = 0;
    m_nCameraPaused = 0;
    m_pSceneServices = nullptr;
    m_PostedTriggers.clear();
    m_PostedAnimEnds.clear();
    m_PostedClientNotifies.clear();
    m_Projects.clear();
    m_ActiveProjects.clear();
    m_pUiEffects = nullptr;
    m_pImageUnits = nullptr;
    m_pPostRender = nullptr;
    m_nFuzzy = 0;
}

int SGraphic::AddRef() { return m_nRef.fetch_add(1, std::memory_order_relaxed) + 1; }

int SGraphic::Release()
{
    int left = m_nRef.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left <= 0) {
        delete this;
        return 0;
    }
    return left;
}

int SGraphic::GetRef() const { return m_nRef.load(std::memory_order_relaxed); }

void SGraphic::Shutdown()
{
    // The quality table outlives the engine: a later start in this process reads its own card
    // over the levels its caller set, not over this one's.
    if (m_nCardLoaded) m_Parts.pQuality->pfnForgetGPUCard();
    m_nCardLoaded = 0;
    if (!m_nInitialised) return;
    if (m_pLoader) {
        m_pLoader->Stop();
        if (SGetResourceLoader() == m_pLoader) SSetResourceLoader(nullptr);
        delete m_pLoader;
        m_pLoader = nullptr;
    }
    for (SMapSlot& slot : m_MapSlots) {
        if (slot.pScene) slot.pScene->Clear();
        delete slot.pScene;
        // The map looks for its slot's scene when it goes.
        slot.pScene = nullptr;
        if (slot.pMap) slot.pMap->Release();
        if (slot.pNavigation) slot.pNavigation->Release();
        if (slot.pRunningTrack) slot.pRunningTrack->Release();
        slot = SMapSlot();
    }
    m_MapCurves.Clear();
    // A follower's destructor looks its leader up by id: each node leaves the registry before it
    // is released, so none is found after it went.
    for (std::map<int32_t, SSceneNode*>* nodes : {&m_Nodes, &m_FadingNodes})
        while (!nodes->empty()) {
            SSceneNode* node = nodes->begin()->second;
            nodes->erase(nodes->begin());
            node->Release();
        }
    m_pFocusNode = nullptr;
    // The cameras' effects go while the engine parts and the device still exist.
    for (SViewport* view : {m_pMainViewport, m_pPostViewport})
        if (view) view->m_Camera.StopEffect(1);
    DestroyEngineParts();
    m_PostedTriggers.clear();
    m_PostedAnimEnds.clear();
    m_PostedClientNotifies.clear();
    if (m_pViewController) m_pViewController->Release();
    m_pViewController = nullptr;
    if (SGetSceneServices() == m_pSceneServices) SSetSceneServices(nullptr);
    SDestroySceneServices(m_pSceneServices);
    m_pSceneServices = nullptr;
    delete m_pFontCharacters;
    m_pFontCharacters = nullptr;
    delete m_pResourceCache;
    m_pResourceCache = nullptr;
    if (m_pAdapter) {
        m_pAdapter->Release();
        m_pAdapter = nullptr;
    }
    delete m_pMainViewport;
    m_pMainViewport = nullptr;
    delete m_pPostViewport;
    m_pPostViewport = nullptr;
    m_nInitialised = 0;
}

// ---- Initialisation ----

bool SGraphic::Init(const SGraphicInitParam& param)
{
    if (m_nInitialised) return true;
    if (const char* missing = SFindMissingGraphicPart(m_Parts)) {
        SGraphicLogLine() << "missing part: " << missing;
        return false;
    }
    PublishParts();
    m_nMultiThread = param.nMultiThread != 0 ? 1 : 0;
    if (!InitEngine(param)) return false;
    if (m_nMultiThread) CreateRings();
    m_nInitialised = 1;
    NotifyDisplaySize(param.nWidth, param.nHeight, "Init");
    return true;
}

bool SGraphic::CreateRings()
{
    bool ok = m_CommandRing.Create(COMMAND_RING_SIZE, COMMAND_RECORD_MAX);
    ok = m_CallbackRing.Create(CALLBACK_RING_SIZE, CALLBACK_RECORD_MAX) && ok;
    uint32_t bytes = COMMAND_RING_SIZE + CALLBACK_RING_SIZE;
    SGraphicLogLine() << "Thread Data Init : " << bytes << " Bytes " << " = " << bytes / 1024 << " KB"
                      << " = " << bytes / (1024 * 1024) << "MB";
    return ok;
}

bool SGraphic::InitEngine(const SGraphicInitParam& param)
{
    m_pAdapter = m_Parts.pfnCreateAdapter();
    if (!m_pAdapter) {
        SGraphicLogLine() << "SCreateAdapter Failed";
        return false;
    }
    m_nLowPixelDensity = param.nLowPixelDensity;

    if (param.pfnProgress) param.pfnProgress("Adapter Init", param.pProgressUser);
    const SRenderQualityLinks* quality = m_Parts.pQuality;
    SPreShaderConfigList none{nullptr, 0};
    SPreShaderConfigList* configs = quality->pfnLoadPreShaders();
    const uint32_t preShaders = configs ? configs->nCount : 0;
    const int32_t configured = m_pAdapter->SetPreShaderConfigs(configs ? configs : &none);
    if (configs) quality->pfnFreePreShaders(configs);
    SGraphicLogLine() << "PreShader Configs: " << preShaders;
    if (!configured) {
        SGraphicLogLine() << "Adapter init Failed ";
        m_pAdapter->Release();
        m_pAdapter = nullptr;
        return false;
    }

    if (param.pfnProgress) param.pfnProgress("Display Init", param.pProgressUser);
    SDisplayParam display{param.pRenderView, param.nWidth, param.nHeight, m_nMultiThread, param.nDisplayOption,
                          param.nDisplayValue2};
    SAdapterProgress progress{param.pfnProgress, param.pProgressUser};
    if (!m_pAdapter->Init(display, &progress)) {
        SGraphicLogLine() << "SetDisplayMode Failed! ";
        m_pAdapter->Release();
        m_pAdapter = nullptr;
        return false;
    }
    m_nDisplayOption = param.nDisplayOption;
    m_pfnScript = param.pfnScript;

    m_nLowMemState = param.nLowMemState;
    if (m_nLowMemState) m_pAdapter->EnableLowMemState(m_nLowMemState, 0);

    if (param.pfnProgress) param.pfnProgress("Engine Init", param.pProgressUser);
    m_ViewportDesc = SRenderTargetDesc{0, 0, 0, static_cast<int32_t>(param.nWidth), static_cast<int32_t>(param.nHeight),
                                       0.0f, 1.0f};
    m_nRenderFlags = MAIN_RENDER_FLAGS;

    char renderer[256] = {0};
    char vendor[256] = {0};
    m_pAdapter->GetDeviceName(renderer, vendor);
    quality->pfnLoadGPUCard(renderer, m_nMultiThread != 0, m_nLowPixelDensity != 0, param.nWidth, param.nHeight);
    m_nCardLoaded = 1;

    if (!CreateResourceServices()) {
        m_pAdapter->Release();
        m_pAdapter = nullptr;
        return false;
    }

    m_nScreenWidth = param.nWidth;
    m_nScreenHeight = param.nHeight;
    m_nPostWidth = param.nWidth;
    m_nPostHeight = param.nHeight;
    CreateEngineParts();
    if (!CreateViews()) {
        SGraphicLogLine() << "Engine Init Failed";
        m_pAdapter->Release();
        m_pAdapter = nullptr;
        return false;
    }

    // First frame: clear and present once so the drawable holds a defined picture.
    if (IRenderInterface* render = m_pAdapter->BeginRender(m_ViewportDesc)) {
        if (m_pOutline) m_pOutline->SetViewport(m_pMainViewport);
        render->SetViewport(m_ViewportDesc.nX, m_ViewportDesc.nY, m_ViewportDesc.nWidth, m_ViewportDesc.nHeight);
        render->Clear(true, 0xFF000000u, true, 1.0f, true, 0);
        m_pAdapter->EndRender(render);
        m_pAdapter->Present(m_ViewportDesc);
    }
    quality->pfnSetRenderLevel(quality->pfnGetMaxLevel(), 1, m_pAdapter);
    m_nRenderLevel.store(static_cast<int32_t>(quality->pfnGetLevel()), std::memory_order_release);
    ResetPostViewport();
    SGraphicLogLine() << "Render Quality Level: " << GetRenderLevel();
    return true;
}

bool SGraphic::CreateResourceServices()
{
    SRegisterMaterialClasses();
    // The first creation by name fills the class index; do it before the loader thread runs.
    SCRuntime::CreateObjectByName(nullptr);
    m_pLoader = new (std::nothrow) SFileAsynLoader;
    m_pResourceCache = new (std::nothrow) SResourceCache;
    if (!m_pLoader || !m_pResourceCache) {
        delete m_pLoader;
        delete m_pResourceCache;
        m_pLoader = nullptr;
        m_pResourceCache = nullptr;
        return false;
    }
    m_pResourceCache->SetLowMemState(m_nLowMemState != 0);
    SSetResourceCache(m_pResourceCache);
    m_pFontCharacters = new (std::nothrow) SFontCharacterTable;
    m_pLoader->SetBudgetCounter(&m_nLoaderThrottle);
    m_pLoader->SetMapCurveTable(&m_MapCurves);
    SSetResourceLoader(m_pLoader);
    if (!m_pLoader->Start()) SGraphicLogLine() << "Warning: Resource Loader Start Failed";
    return true;
}

IUiRenderer* SGraphic::GetUiRenderer()
{
    // Before Init there is none; the facade keeps one reference and the caller gets another.
    if (!m_nInitialised) return nullptr;
    IUiRenderer* ui = s_pUiRenderer.load(std::memory_order_acquire);
    if (!ui) {
        ui = m_Parts.pfnCreateUiRenderer();
        s_pUiRenderer.store(ui, std::memory_order_release);
    }
    if (ui) ui->AddRef();
    return ui;
}

void* SGraphic::Reserved5() { return nullptr; }

IAudioSystem* SGraphic::GetExistingAudioSystem() { return s_pAudio; }

IAudioSystem* SGraphic::GetAudioSystem()
{
    // Works before Init; the facade keeps one reference and the caller gets another.
    if (!s_pAudio) {
        if (!m_Parts.pfnCreateAudioSystem) {
            SGraphicLogLine() << "missing part: audio system";
            return nullptr;
        }
        s_pAudio = m_Parts.pfnCreateAudioSystem();
    }
    if (s_pAudio) s_pAudio->AddRef();
    return s_pAudio;
}

// ---- The engine frame ----

void SGraphic::Update()
{
    uint32_t now = SGetMilliSecondes();
    uint32_t gap = m_nPowerMode.load(std::memory_order_acquire) != 0 ? SAVE_POWER_FRAME_GAP_MS : FRAME_GAP_MS;
    if (m_nResting.load()) {
        // Nothing would move or draw differently: the scene is not stepped again until the game
        // sends a command or wants a frame, or the rest gap passed.
        const uint32_t restGap = RestFrameGap();
        if (m_CommandRing.GetWrittenCount() == m_CommandRing.GetReadCount() &&
            !m_nFrameWanted.load(std::memory_order_acquire) && now - m_nLastFrameTime < restGap)
            gap = restGap;
        else
            gap = 0;
        if (now - m_nLastFrameTime >= gap) {
            m_nResting.store(0, std::memory_order_release);
            // The rest is no frame time: what starts now starts from its beginning.
            m_FrameStamps.clear();
        }
    }
    if (now - m_nLastFrameTime < gap) {
        // The render thread has nothing to do before the next frame (commands run with the
        // frame): it waits until the frame is due, woken early only by its stop request or, at
        // rest, by the game (WakeRestingFrame). The
        // main thread of a single-core device returns at once: its display link paces it.
        if (m_nMultiThread) {
            const uint32_t left = gap - (now - m_nLastFrameTime);
            if (SThread* self = SThread::Current())
                self->WaitForWork(left);
            else
                SSleepMs(left);
        }
        return;
    }
    m_nLastFrameTime = now;
    const uint64_t unchangedBefore = m_nUnchangedFrames.load(std::memory_order_acquire);
    const uint64_t changingBefore = m_CommandRing.GetReadCount() - m_nInertCommands;
    UpdateFrame(now);
    if (!m_nMultiThread) {
        RunPostedCallbacks();
    } else {
        {
            // Camera commands run here on the render thread.
            std::lock_guard<std::mutex> lock(m_CameraMutex);
            ExecuteCommands();
        }
        m_CallbackRing.ResendCache();
        SThread* self = SThread::Current();
        m_pFrameThread.store(self, std::memory_order_release);
        // Commands that change nothing drawn (the UI sending the same frame) do not end a rest.
        // Sound with work at every frame (a fade) keeps the frames going.
        if (self && m_nUnchangedFrames.load(std::memory_order_acquire) != unchangedBefore &&
            m_CommandRing.GetReadCount() - m_nInertCommands == changingBefore && RestFrameGap() > FRAME_GAP_MS)
            m_nResting.store(1);
    }
}

uint32_t SGraphic::RestFrameGap() const
{
    // The sound goes on while the picture rests: its next refill (a music block played out
    // sooner than the rest gap, a fade's steps) is due work.
    uint32_t gap = REST_FRAME_GAP_MS;
    if (s_pAudio && m_Parts.pAudioHooks && m_Parts.pAudioHooks->pfnNextDueIn) {
        const uint32_t audio = m_Parts.pAudioHooks->pfnNextDueIn();
        if (audio < gap) gap = audio;
    }
    return gap;
}

bool SGraphic::CanDraw() const
{
    return !m_nRenderOff.load(std::memory_order_acquire) && !m_nWindowTerminated &&
           m_nPowerMode.load(std::memory_order_acquire) != 2 && !m_nWindowClosing.load(std::memory_order_acquire);
}

void SGraphic::UpdateFrame(uint32_t now)
{
    if (!m_nInitialised || !m_pAdapter) return;
    const uint64_t commandsReadBefore = m_CommandRing.GetReadCount();
    const uint32_t loaderActivityBefore = m_pLoader ? m_pLoader->Activity() : 0;

    m_FrameStamps.push_back(now);
    float frameMs = 0.0f;
    if (m_FrameStamps.size() >= 2) {
        while (m_FrameStamps.size() > 2 && now - m_FrameStamps.front() > FRAME_WINDOW_MS) m_FrameStamps.pop_front();
        frameMs = static_cast<float>(m_FrameStamps.back() - m_FrameStamps.front()) /
                  static_cast<float>(m_FrameStamps.size() - 1);
    }
    m_fFrameTime = frameMs * 0.001f;
    if (m_fFrameTime != 0.0f) m_fFrameRate = m_fFrameRate * 0.98f + (1.0f / m_fFrameTime) * 0.02f;

    float scale = m_fBaseTimeScale;
    for (const STimeDilation& d : m_TimeDilations) scale *= d.fFactor;
    if (scale < MIN_TIME_SCALE) scale = MIN_TIME_SCALE;
    m_fTimeScale = scale;
    m_fScaledTime = m_fFrameTime * scale;
    m_fEngineTime += m_fScaledTime;
    m_fCycleTime += m_fScaledTime;
    if (m_fCycleTime >= CYCLE_SECONDS) m_fCycleTime = 0.0f;
    m_fTimeSinceEnable += m_fScaledTime;
    m_nParticleCount = 0;
    m_nEffectCount = 0;
    if (!m_TimeDilations.empty()) {
        STimeDilation& first = m_TimeDilations.front();
        first.fElapsed += m_fScaledTime;
        if (first.fElapsed >= first.fDuration) m_TimeDilations.erase(m_TimeDilations.begin());
    }

    m_fSceneTime = m_nScenePaused.load(std::memory_order_acquire) ? 0.0f : m_fScaledTime;

    if (!m_nMultiThread) NotifyCreatedNodes();

    if (m_pImageUnits) m_pImageUnits->Update(m_fSceneTime);
    if (m_pPostRender) m_pPostRender->UpdateFuzzy(m_fSceneTime);
    ApplyPendingMapSwitch();
    if (s_pUiRenderer.load(std::memory_order_acquire) && m_Parts.pUiRendererHooks && m_Parts.pUiRendererHooks->pfnUpdateHeadInfo) m_Parts.pUiRendererHooks->pfnUpdateHeadInfo(m_fSceneTime);
    FinishRemovedNodes(m_fSceneTime);
    // Files the loader read while the last frame drew and since are parsed before this one steps
    // and draws: run only at the frame's end, each file a drawn frame asked for would take a
    // second frame to show, and a machine whose frames are slow would wait two of them for each.
    // While a map switch throttles the completions, both passes share the frame's limit.
    const int ranThrottled = m_pLoader ? m_pLoader->RunCompletions(SFileAsynLoader::THROTTLED_COMPLETIONS) : 0;
    SCamera* camera = GetMainCamera();
    // What the scene's update and the render ask for goes to the loader thread in one hand-over
    // after each, not file by file.
    if (m_pLoader) m_pLoader->HoldWakes();
    {
        // The camera moves from here to the view's update; the logic's camera queries wait.
        std::lock_guard<std::mutex> lock(m_CameraMutex);
        if (camera) camera->Tick(m_fSceneTime);
        // Shakes land on the camera the scene is drawn from; the main camera only lends it its
        // place, so it runs its own shakes.
        if (SCamera* pass = GetPassCamera(); pass && pass != camera) pass->Tick(m_fSceneTime);
        SMapSlot& slot = GetCurrentMapSlot();
        if (slot.pScene && camera) slot.pScene->Update(m_fSceneTime, *camera);
        if (m_pUiEffects) m_pUiEffects->Update(m_fSceneTime);
        if (IsSlotTrackOwn(slot) && slot.pRunningTrack && IsCurrentMapLoaded()) slot.pRunningTrack->Update(m_fSceneTime);
        UpdateView(m_fSceneTime);
    }
    if (m_pLoader) m_pLoader->ReleaseWakes();
    if (FrameChanged(commandsReadBefore)) {
        if (m_pLoader) m_pLoader->HoldWakes();
        Render(m_fSceneTime);
        if (m_pLoader) m_pLoader->ReleaseWakes();
    } else {
        // The screen keeps the last frame drawn: nothing would draw it differently.
        m_nUnchangedFrames.fetch_add(1, std::memory_order_acq_rel);
    }

    ++m_nFrameCount;

    if (CanDraw()) {
        m_pAdapter->Tick(m_fFrameTime);
        if (m_pResourceCache) m_pResourceCache->Purge(m_fFrameTime);
    }
    // The listener is the main camera; without one it stays at the origin, looking along +z. The
    // sounds' fades keep the scene's time: a held scene holds them.
    if (s_pAudio && m_Parts.pAudioHooks && m_Parts.pAudioHooks->pfnUpdate) {
        if (camera)
            m_Parts.pAudioHooks->pfnUpdate(m_fSceneTime, camera->GetPosition(0), camera->GetUp(0), camera->GetDirection(0));
        else
            m_Parts.pAudioHooks->pfnUpdate(m_fSceneTime, SVector3(0, 0, 0), SVector3(0, 1, 0), SVector3(0, 0, 1));
    }
    if (m_pLoader) m_pLoader->RunCompletions(SFileAsynLoader::THROTTLED_COMPLETIONS - ranThrottled);
    PublishLoadState(commandsReadBefore, loaderActivityBefore);
}

bool SGraphic::FrameChanged(uint64_t commandsRead)
{
    // A frame that cannot be drawn draws nothing anyway; a wanted frame waits for a drawable one.
    if (!CanDraw() || !m_nRenderRequested.load(std::memory_order_acquire)) return true;
    bool changed = m_nFrameWanted.exchange(0, std::memory_order_acq_rel) != 0;
    // Without a render thread the game's operations run at once, unseen here: every frame draws.
    const uint64_t changing = commandsRead - m_nInertCommands;
    if (!m_nMultiThread || changing != m_nDrawnCommands) changed = true;
    m_nDrawnCommands = changing;
    if (m_pLoader) {
        const uint32_t activity = m_pLoader->Activity();
        if (activity != m_nDrawnLoaderActivity || m_pLoader->PendingLoads() != 0) changed = true;
        m_nDrawnLoaderActivity = activity;
    }
    if (changed) m_nPromptedFrames.fetch_add(1, std::memory_order_acq_rel);
    const SCamera* camera = GetMainCamera();
    if (camera) {
        const SVector3 position = camera->GetPosition(0), direction = camera->GetDirection(0), up = camera->GetUp(0);
        if (!(position == m_DrawnCameraPosition) || !(direction == m_DrawnCameraDirection) || !(up == m_DrawnCameraUp))
            changed = true;
        m_DrawnCameraPosition = position;
        m_DrawnCameraDirection = direction;
        m_DrawnCameraUp = up;
    }
    // A map's scene is still only while nothing in it plays, flows, sways or moves; the camera's
    // weather always plays and a shake moves the view. Neither are fades, a switch on its way or
    // a slowed time still.
    // Without a picture only what the game hears of counts: a key frame's hit, an action's end.
    const bool picture = !m_Parts.bNoPicture;
    const SMapSlot& slot = GetCurrentMapSlot();
    // A node before its first showing or in a fade is what waits on loads look at either way.
    if ((slot.pScene && (picture ? slot.pScene->IsAnimating()
                                 : slot.pScene->RaisesEvents() || FindStartingNode() || FindFadingNode())) ||
        (camera && ((picture && (camera->GetEffect() || camera->GetEffectName())) || camera->IsShaking())))
        changed = true;
    if (m_nPendingSwitch >= 0 || !m_FadingNodes.empty() || !m_TimeDilations.empty() || m_nResumePending ||
        m_nScreenShotRequest)
        changed = true;
    if ((m_pUiEffects && m_pUiEffects->IsAnimating()) ||
        (picture && ((m_pImageUnits && m_pImageUnits->IsAnimating()) || (m_pPostRender && m_pPostRender->IsAnimating()))))
        changed = true;
    if (picture && s_pUiRenderer.load(std::memory_order_acquire) && m_Parts.pUiRendererHooks &&
        (!m_Parts.pUiRendererHooks->pfnIsAnimating || m_Parts.pUiRendererHooks->pfnIsAnimating()))
        changed = true;
    if (changed) {
        m_nQuietFrames = 0;
        return true;
    }
    // A draw can start what shows only a frame later (a load it asked for, a texture it filled).
    if (m_nQuietFrames >= QUIET_FRAMES_DRAWN) return false;
    ++m_nQuietFrames;
    return true;
}

namespace {

// What a wait names a node by: its name, or its kind and id when it has none (the effects a mesh
// or a blow makes are unnamed).
std::string WaitedNodeName(const SSceneNode& node)
{
    if (node.GetName()[0]) return node.GetName();
    return std::string("an unnamed ") + node.GetClass()->m_pszClassName + " (node " + std::to_string(node.GetID()) + ")";
}

}  // namespace

void SGraphic::PublishLoadState(uint64_t commandsReadBefore, uint32_t loaderActivityBefore)
{
    std::string loading;
    int32_t startingNode = -1;
    const int32_t pending = m_nPendingSwitch;
    const SMapSlot& slot = pending >= 0 && pending < MAP_SLOTS ? m_MapSlots[pending] : GetCurrentMapSlot();
    std::string oldest;
    const size_t loads = m_pLoader ? m_pLoader->PendingLoads(&oldest) : 0;
    if (slot.pMap && !slot.pMap->IsLoaded() && !slot.pMap->IsLoadFailed())
        loading = std::string("the map ") + slot.pMap->GetName();
    else if (pending >= 0 && pending < MAP_SLOTS && !(slot.pMap && slot.pMap->IsLoadFailed()))
        loading = "the switch to the next map";
    else if (loads)
        loading = oldest + (loads > 1 ? " and " + std::to_string(loads - 1) + " more loads" : std::string());
    else if (m_pLoader && m_pLoader->Activity() != loaderActivityBefore)
        loading = "loads the last frame started or completed";
    else if (const SSceneNode* starting = FindStartingNode()) {
        loading = "the start of " + WaitedNodeName(*starting);
        startingNode = starting->GetID();
    }
    bool cameraMoving = false;
    if (const SCamera* camera = GetMainCamera()) {
        const SVector3 position = camera->GetPosition(0);
        const SVector3 direction = camera->GetDirection(0);
        // Far below what a frame's drawing shows: a camera at rest reads the same every frame.
        const float moved = (position - m_LastCameraPosition).Length();
        const float turned = (direction - m_LastCameraDirection).Length();
        // A blend's first frames move it less than that: the blend itself counts as motion.
        const SViewController* vc = GetViewController();
        cameraMoving = moved > 0.01f || turned > 0.0001f || (vc && vc->IsBlending());
        m_LastCameraPosition = position;
        m_LastCameraDirection = direction;
    }
    const SSceneNode* fadingNode = FindFadingNode();
    std::string fading;
    if (fadingNode) fading = WaitedNodeName(*fadingNode);
    std::lock_guard<std::mutex> lock(m_LoadStateMutex);
    m_LoadState.bCameraMoving = cameraMoving;
    m_LoadState.strFading.swap(fading);
    ++m_LoadState.nFrames;
    m_LoadState.nCommandsRead = commandsReadBefore;
    m_LoadState.strLoading.swap(loading);
    m_LoadState.nStartingNode = startingNode;
}

bool SGraphic::IsCameraMoving() const
{
    std::lock_guard<std::mutex> lock(m_LoadStateMutex);
    return m_LoadState.bCameraMoving;
}

bool SGraphic::IsNodeFading(std::string* what) const
{
    std::lock_guard<std::mutex> lock(m_LoadStateMutex);
    if (what) *what = m_LoadState.strFading;
    return !m_LoadState.strFading.empty();
}

SGraphic::SLoadMark SGraphic::GetLoadMark() const
{
    SLoadMark mark;
    mark.nCommands = m_CommandRing.GetWrittenCount();
    std::lock_guard<std::mutex> lock(m_LoadStateMutex);
    mark.nFrames = m_LoadState.nFrames;
    return mark;
}

const SSceneNode* SGraphic::FindFadingNode()
{
    // The nodes the game shows and hides: its characters and effects.
    const SMapSlot& slot = GetCurrentMapSlot();
    if (!slot.pScene || !CanDraw()) return nullptr;
    for (const auto& entry : m_Nodes)
        if (entry.second && entry.second->IsFading()) return entry.second;
    return nullptr;
}

const SSceneNode* SGraphic::FindStartingNode()
{
    // Of what the last frame collected to draw; a held scene starts nothing.
    const SMapSlot& slot = GetCurrentMapSlot();
    if (!slot.pScene || !CanDraw() || m_nScenePaused.load(std::memory_order_acquire)) return nullptr;
    return slot.pScene->GetStartingNode();
}

int32_t SGraphic::GetStartingNodeId() const
{
    std::lock_guard<std::mutex> lock(m_LoadStateMutex);
    return m_LoadState.nStartingNode;
}

bool SGraphic::IsSceneLoading(std::string* what, const SLoadMark* since) const
{
    std::string loading;
    {
        std::lock_guard<std::mutex> lock(m_LoadStateMutex);
        // The frame that ran on when the mark was taken may have begun before it.
        if (m_LoadState.nFrames == 0 || (since && m_LoadState.nFrames < since->nFrames + 2))
            loading = "a frame";
        else if (!m_LoadState.strLoading.empty())
            loading = m_LoadState.strLoading;
        else if (since && m_nMultiThread && m_LoadState.nCommandsRead < since->nCommands)
            loading = "commands queued for the engine thread";
    }
    if (what) *what = loading;
    return !loading.empty();
}

bool SGraphic::HasCaughtUp(const SLoadMark& since) const
{
    if (!m_nMultiThread) return true;
    std::lock_guard<std::mutex> lock(m_LoadStateMutex);
    return m_LoadState.nFrames != 0 && m_LoadState.nCommandsRead >= since.nCommands;
}

void SGraphic::Render(float sceneTime)
{
    if (!CanDraw() || !m_nRenderRequested.load(std::memory_order_acquire)) return;
    if (m_nResumePending && m_fTimeSinceEnable >= RESUME_DELAY_SECONDS) {
        m_nResumePending = 0;
        m_pAdapter->ResumeRender();
    }
    IRenderInterface* render = m_pAdapter->BeginRender(m_ViewportDesc);
    if (!render) return;
    // The post-render processor clears the screen as it begins the frame; without it the frame
    // starts from a cleared screen all the same, or a frame with no scene would show the last one.
    if (m_pPostRender)
        m_pPostRender->BeginScene(render);
    else
        render->Clear(true, 0, true, 1.0f, true, 0);
    SMarkRenderPass("scene");
    SViewport* pass = m_pPostViewport ? m_pPostViewport : m_pMainViewport;
    SMapSlot& slot = GetCurrentMapSlot();
    if (pass && m_pMainViewport && slot.pScene) {
        SCamera& main = m_pMainViewport->m_Camera;
        if (pass != m_pMainViewport) {
            SCamera& c = pass->m_Camera;
            c.SetFarClip(main.GetFarClip());
            c.SetNearClip(main.GetNearClip());
            c.SetPosition(main.GetPosition(0));
            c.SetOrientation(main.GetOrientation(0));
            c.SetProjectionType(main.GetProjectionType());
            pass->m_nRenderFlags = m_pMainViewport->m_nRenderFlags;
            c.UpdateMatrices();
        }
        render->SetTransform(1, pass->m_Camera.GetViewMatrix());
        render->SetTransform(2, pass->m_Camera.GetProjectionMatrix());
        slot.pScene->Collect(pass->m_Camera);
        slot.pScene->Render(render, pass);
        main.RenderEffect(render, pass);
    }
    // The UI over the scene: interactive texts first (the post-render chain's part), then the post
    // steps, then the overlays on the main viewport.
    SViewport* ui = pass ? pass : m_pMainViewport;
    SMarkRenderPass("ui");
    if (s_pUiRenderer.load(std::memory_order_acquire) && m_Parts.pUiRendererHooks && ui && m_Parts.pUiRendererHooks->pfnRenderInteractive) m_Parts.pUiRendererHooks->pfnRenderInteractive(render, ui);
    SMarkRenderPass("post");
    if (m_pPostRender) {
        m_pPostRender->EndScene(render, ui);
        m_pPostRender->Render(render, ui);
    }
    SMarkRenderPass("overlay");
    if (m_pImageUnits) m_pImageUnits->Render(render, m_pMainViewport, 1);
    SMarkRenderPass("ui");
    if (s_pUiRenderer.load(std::memory_order_acquire) && m_Parts.pUiRendererHooks && m_pMainViewport && m_Parts.pUiRendererHooks->pfnRenderFrame)
        m_Parts.pUiRendererHooks->pfnRenderFrame(render, m_pMainViewport);
    SMarkRenderPass("overlay");
    if (m_pImageUnits) m_pImageUnits->Render(render, m_pMainViewport, 0);
    if (m_pUiEffects) {
        m_pUiEffects->RenderLayer(render, 1);
        m_pUiEffects->ClearDeferred();
    }
    SMarkRenderPass("present");
    m_pAdapter->EndRender(render);
    if (m_nRenderRequested.load(std::memory_order_acquire)) m_pAdapter->Present(m_ViewportDesc);
}

void SGraphic::ExecuteCommands()
{
    uint32_t size = 0;
    bool reset = false;
    const void* record = m_CommandRing.ReadOrReset(&size, &reset);
    if (reset) {
        SGraphicLogLine() << "Warning: RingBuffer ReInit!";
        return;
    }
    while (record) {
        if (size >= sizeof(SCommandExec)) SExecuteRecord(this, record);
        record = m_CommandRing.Read(&size);
    }
}

SSceneLoadWait::State SSceneLoadWait::Poll(const SGraphic& graphic)
{
    if (m_State != LOADING) return m_State;
    const uint32_t now = SGetMilliSecondes();
    // The bound counts from the loader's last step (a load queued or finished): a slow machine's
    // loads that keep coming in never time out, one that never ends does.
    const SFileAsynLoader* loader = graphic.GetLoader();
    const uint32_t activity = loader ? loader->Activity() : 0;
    if (!m_bStarted) {
        m_bStarted = true;
        m_nStart = now;
        m_nActivity = activity;
        m_Mark = graphic.GetLoadMark();
    } else if (activity != m_nActivity) {
        m_nActivity = activity;
        m_nStart = now;
    }
    std::string what;
    if (!graphic.IsSceneLoading(&what, &m_Mark)) {
        std::string fading;
        if (!m_bCameraAtRest) return m_State = DONE;
        if (graphic.IsCameraMoving())
            what = "the camera moving into place";
        else if (graphic.IsNodeFading(&fading))
            what = "the fade of " + fading;
        else
            return m_State = DONE;
    }
    m_strWaiting = what;
    const int32_t starting = graphic.GetStartingNodeId();
    if (starting >= 0 && starting != m_nStartingNode) {
        m_nStartingNode = starting;
        m_nStart = now;
    }
    if (now - m_nStart < m_nBoundMs) return LOADING;
    m_strFailure = "still loading after " + std::to_string(m_nBoundMs) + " ms without a load ending: " + what;
    return m_State = TIMED_OUT;
}

void SSceneLoadWait::Reset()
{
    m_bStarted = false;
    m_nStartingNode = -1;
    m_State = LOADING;
    m_strFailure.clear();
    m_strWaiting.clear();
}

void SGraphic::ExecuteCallbacks()
{
    uint32_t size = 0;
    const void* record = m_CallbackRing.Read(&size);
    while (record) {
        if (size >= sizeof(SCommandExec)) SExecuteRecord(this, record);
        record = m_CallbackRing.Read(&size);
    }
}

void SGraphic::ProcessCallbacks()
{
    ExecuteCallbacks();
    if (m_nMultiThread) {
        m_CommandRing.ResendCache();
        // Records written straight into the ring (not through QueueCommand) wake it here.
        if (m_CommandRing.GetWrittenCount() != m_CommandRing.GetReadCount()) WakeRestingFrame();
    }
}

void SGraphic::DiscardCommands()
{
    while (m_CommandRing.Read()) {
    }
}

void SGraphic::BeginCommandGroup()
{
    if (m_nMultiThread) m_CommandRing.BeginGroup();
}

void SGraphic::EndCommandGroup()
{
    if (!m_nMultiThread) return;
    m_CommandRing.EndGroup();
    WakeRestingFrame();
}

void SGraphic::NotifyCreatedNodes()
{
    SNodeCallbackFun fn = GetNodeCallback();
    for (int32_t id : m_CreatedNodeIDs) {
        auto it = m_Nodes.find(id);
        if (it == m_Nodes.end() || !fn) continue;
        SNodeNotifyInfo info{id, GetNodeHandle(id)};
        fn(0, &info);
    }
    m_CreatedNodeIDs.clear();
}

SSceneNode* SGraphic::FindSceneNode(int32_t nodeID) const
{
    auto it = m_Nodes.find(nodeID);
    if (it != m_Nodes.end()) return it->second;
    it = m_FadingNodes.find(nodeID);
    if (it != m_FadingNodes.end()) return it->second;
    return m_pUiEffects ? m_pUiEffects->FindEffect(nodeID) : nullptr;
}

namespace {
struct SCbNotifyClient {  // "NotifyClient"
    SCommandHeader h;
    void (*pfnCallback)(int32_t, uintptr_t, const void*, int32_t);
    uintptr_t nUser;
};

void ExecNotifyClient(void*, const void* data)
{
    SCbNotifyClient c = SLoadRecord<SCbNotifyClient>(data);
    if (c.pfnCallback) c.pfnCallback(1, c.nUser, nullptr, 1);
}
}  // namespace

void SGraphic::NotifyClient(void (*callback)(int32_t, uintptr_t, const void*, int32_t), uintptr_t user)
{
    if (!callback) return;
    if (!m_nMultiThread) {
        callback(1, user, nullptr, 1);
        return;
    }
    SCbNotifyClient rec = MakeRecord<SCbNotifyClient>(&ExecNotifyClient);
    rec.pfnCallback = callback;
    rec.nUser = user;
    PostCallback(rec, "NotifyClient");
}

void SGraphic::ExecScript(const char* text)
{
    if (!m_pfnScript) return;
    if (m_nMultiThread) {
        SCbScript rec = MakeRecord<SCbScript>(&ExecScriptCallback);
        CopyText(rec.szText, text);
        PostCallback(rec, "ExecScript");
    } else {
        m_pfnScript(text ? text : "");
    }
}

void SGraphic::NotifyDisplaySize(uint32_t width, uint32_t height, const char* desc)
{
    if (m_nMultiThread) {
        SCbDisplaySize rec = MakeRecord<SCbDisplaySize>(&ExecDisplaySizeCallback);
        rec.nWidth = width;
        rec.nHeight = height;
        PostCallback(rec, desc);
    } else if (m_pfnUiDisplaySize) {
        m_pfnUiDisplaySize(width, height);
    }
}

bool SGraphic::AddTimeDilation(float duration, float factor)
{
    if (m_TimeDilations.size() >= MAX_TIME_DILATIONS) return false;
    m_TimeDilations.push_back(STimeDilation{0.0f, duration, factor});
    return true;
}

// ---- Operations of creation and frame ----

void SGraphic::SetRenderQuality(int32_t level)
{
    if (!m_nMultiThread) return DoSetRenderQuality(level);
    SCmdInt c = MakeRecord<SCmdInt>(&ExecSetRenderQuality);
    c.nValue = level;
    QueueCommand(c, "SetRenderQuality");
}

void SGraphic::DoSetRenderQuality(int32_t level)
{
    if (level < 0) return;
    const SRenderQualityLinks* quality = m_Parts.pQuality;
    const int32_t resetDisplay = quality->pfnSetRenderLevel(static_cast<uint32_t>(level), 0, m_pAdapter);
    const int32_t now = static_cast<int32_t>(quality->pfnGetLevel());
    if (m_nRenderLevel.exchange(now, std::memory_order_acq_rel) != now)
        SGraphicLogLine() << "Render Quality Level: " << now;
    // The bloom switch changes what the post targets hold.
    if (resetDisplay) ResetPostViewport();
}

int32_t SGraphic::GetRenderLevel() { return m_nRenderLevel.load(std::memory_order_acquire); }

int32_t SGraphic::GetMaxRenderLevel()
{
    return static_cast<int32_t>(m_Parts.pQuality->pfnGetMaxLevel());
}

void SGraphic::ResetDisplaySetting(uint32_t width, uint32_t height, int32_t displayOption, int32_t reserved)
{
    if (!m_nMultiThread) {
        DoResetDisplaySetting(width, height, displayOption);
        return;
    }
    SCmdDisplay c = MakeRecord<SCmdDisplay>(&ExecResetDisplaySetting);
    c.nWidth = width;
    c.nHeight = height;
    c.nOption = displayOption;
    c.nReserved = reserved;
    QueueCommand(c, "ResetDisplaySetting");
}

bool SGraphic::DoResetDisplaySetting(uint32_t width, uint32_t height, int32_t displayOption)
{
    if (!m_pAdapter) return false;
    if (width == m_nScreenWidth && height == m_nScreenHeight && displayOption == m_nDisplayOption) return true;
    SDisplayParam display{nullptr, width, height, m_nMultiThread, displayOption, 0};
    if (!m_pAdapter->ResetDisplayHandle(display, 0, 0)) return false;
    if (m_pPostRender) m_pPostRender->ReleaseTargets();
    m_ViewportDesc.nWidth = static_cast<int32_t>(width);
    m_ViewportDesc.nHeight = static_cast<int32_t>(height);
    m_nScreenWidth = width;
    m_nScreenHeight = height;
    m_nDisplayOption = displayOption;
    SizeMainViewport(width, height);
    NotifyDisplaySize(width, height, "_ResetDisplaySetting");
    m_nPostWidth = width / 2;
    m_nPostHeight = height / 2;
    if (m_pPostViewport) {
        m_pPostViewport->m_nWidth = m_nPostWidth;
        m_pPostViewport->m_nHeight = m_nPostHeight;
        m_pPostViewport->m_nRenderFlags = MAIN_RENDER_FLAGS;
    }
    RemakePostTargets();
    if (m_pOutline) m_pOutline->SetViewport(m_pPostViewport ? m_pPostViewport : m_pMainViewport);
    return true;
}

void SGraphic::SizeMainViewport(uint32_t width, uint32_t height)
{
    if (m_pUiEffects) m_pUiEffects->SetScreenSize(width, height);
    if (!m_pMainViewport) return;
    m_pMainViewport->m_nWidth = width;
    m_pMainViewport->m_nHeight = height;
    if (height) m_pMainViewport->m_Camera.SetAspectRatio(float(width) / float(height));
    m_pMainViewport->m_Camera.UpdateMatrices();
}

void SGraphic::RemakePostTargets()
{
    if (!m_pPostRender || !CanDraw()) return;
    m_pPostRender->ReleaseTargets();
    m_pPostRender->CreateTargets(m_nPostWidth, m_nPostHeight);
    m_pPostRender->ResetState();
}

void SGraphic::UpdateClientViewport(uint32_t width, uint32_t height)
{
    // The post-render targets are GL objects and the callback ring's producer is the render
    // thread: with a render thread the work goes there.
    if (!m_nMultiThread) return DoUpdateClientViewport(width, height);
    SCmdDisplay c = MakeRecord<SCmdDisplay>(&ExecUpdateClientViewport);
    c.nWidth = width;
    c.nHeight = height;
    QueueCommand(c, "UpdateClientViewport");
}

void SGraphic::DoUpdateClientViewport(uint32_t width, uint32_t height)
{
    if (width > m_nScreenWidth) width = m_nScreenWidth;
    if (height > m_nScreenHeight) height = m_nScreenHeight;
    m_ViewportDesc.nWidth = static_cast<int32_t>(width);
    m_ViewportDesc.nHeight = static_cast<int32_t>(height);
    if (m_pPostRender) m_pPostRender->ReleaseTargets();
    SizeMainViewport(width, height);
    NotifyDisplaySize(width, height, "UpdateClientViewport");
    m_nScreenWidth = m_nPostWidth = width;
    m_nScreenHeight = m_nPostHeight = height;
    RemakePostTargets();
    if (m_pOutline) m_pOutline->SetViewport(m_pMainViewport);
}

void SGraphic::GetViewportSize(uint32_t* width, uint32_t* height)
{
    if (width) *width = m_nScreenWidth;
    if (height) *height = m_nScreenHeight;
}

void SGraphic::PauseScene() { m_nScenePaused.store(1, std::memory_order_release); }

void SGraphic::GoOnScene() { m_nScenePaused.store(0, std::memory_order_release); }

void SGraphic::SetTimeDeltaDilation(float scale)
{
    if (!m_nMultiThread) return DoSetTimeDeltaDilation(scale);
    SCmdFloat c = MakeRecord<SCmdFloat>(&ExecSetTimeDeltaDilation);
    c.fValue = scale;
    QueueCommand(c, "SetTimeDeltaDilation");
}

void SGraphic::DoSetTimeDeltaDilation(float scale) { m_fBaseTimeScale = scale; }

void SGraphic::EnableRender(int32_t flag)
{
    if (!m_nMultiThread) return DoEnableRender(flag);
    m_nRenderRequested.store(flag, std::memory_order_release);
    SCmdInt c = MakeRecord<SCmdInt>(&ExecEnableRender);
    c.nValue = flag;
    QueueCommand(c, "EnableRender", 1);
    if (flag) return;
    // Bounded: a stalled render thread must not hang the game thread for ever.
    for (int32_t waited = 0; !m_nRenderOff.load(std::memory_order_acquire); ++waited) {
        if (waited >= RENDER_OFF_WAIT_MS) {
            SGraphicLogLine() << "Warning: EnableRender Wait Time Out " << static_cast<int32_t>(RENDER_OFF_WAIT_MS)
                              << " ms";
            break;
        }
        SSleep();
    }
}

void SGraphic::EnableRenderNow(int32_t flag) { DoEnableRender(flag); }

void SGraphic::DoEnableRender(int32_t flag)
{
    RequestFrame();
    bool wasOff = m_nRenderOff.load(std::memory_order_acquire) != 0;
    if (s_pAudio && m_Parts.pAudioHooks && m_Parts.pAudioHooks->pfnSetSilenced && wasOff != (flag == 0))
        m_Parts.pAudioHooks->pfnSetSilenced(flag == 0);
    if (!flag && m_pAdapter) {
        m_pAdapter->SuspendRender();
        m_pAdapter->Finish();
    }
    if (wasOff && flag && m_pAdapter) {
        m_nResumePending = 1;
        m_fTimeSinceEnable = 0.0f;
    }
    m_nRenderOff.store(flag ? 0 : 1, std::memory_order_release);
}

int32_t SGraphic::IsRenderEnabled() { return m_nRenderOff.load(std::memory_order_acquire) ? 0 : 1; }

void SGraphic::SetPowerMode(int32_t mode)
{
    // The mode counts at once; the GL finish waits for the render thread.
    m_nPowerMode.store(mode, std::memory_order_release);
    if (!m_nMultiThread) return DoSetPowerMode(mode);
    SCmdInt c = MakeRecord<SCmdInt>(&ExecSetPowerMode);
    c.nValue = mode;
    QueueCommand(c, "SetPowerMode");
}

void SGraphic::DoSetPowerMode(int32_t mode)
{
    if (mode != 0 && m_pAdapter) m_pAdapter->Finish();
}

void SGraphic::EnableSavePowerRender(int32_t flag)
{
    if (!m_nMultiThread) return DoEnableSavePowerRender(flag);
    SCmdInt c = MakeRecord<SCmdInt>(&ExecEnableSavePowerRender);
    c.nValue = flag;
    QueueCommand(c, "EnableSavePowerRender");
}

void SGraphic::DoEnableSavePowerRender(int32_t flag)
{
    m_nPowerMode.store(flag != 0 ? 1 : 0, std::memory_order_release);
    if (m_Parts.pQuality->pfnSetSavePower(flag != 0 ? 1u : 0u)) ResetPostViewport();
}

void SGraphic::EnableLowMemState(int32_t state)
{
    if (!m_nMultiThread) return DoEnableLowMemState(state);
    SCmdInt c = MakeRecord<SCmdInt>(&ExecEnableLowMemState);
    c.nValue = state;
    QueueCommand(c, "EnableLowMemState");
}

void SGraphic::SetMovieMode(int32_t flag)
{
    if (!m_nMultiThread) return DoSetMovieMode(flag);
    SCmdInt c = MakeRecord<SCmdInt>(&ExecSetMovieMode);
    c.nValue = flag;
    QueueCommand(c, "SetMovieMode");
}

void SGraphic::DoEnableLowMemState(int32_t state)
{
    m_nLowMemState = state;
    if (m_pResourceCache) m_pResourceCache->SetLowMemState(state != 0);
    if (m_pAdapter) m_pAdapter->EnableLowMemState(state, 1);
}

void SGraphic::HandleWindowTerm()
{
    if (!m_nMultiThread) return DoHandleWindowTerm();
    m_nWindowClosing.store(1, std::memory_order_release);
    QueueCommand(MakeRecord<SCmdNothing>(&ExecHandleWindowTerm), "HandleWindowTerm");
}

void SGraphic::DoHandleWindowTerm()
{
    if (m_pAdapter) m_pAdapter->HandleWindowTerm();
    m_nWindowClosing.store(0, std::memory_order_release);
    m_nWindowTerminated = 1;
}

void SGraphic::SetGraphicCallBackFun(SGraphicCallBackFun callback)
{
    if (!m_nMultiThread) return DoSetGraphicCallBackFun(callback);
    SCmdGraphicCallBack c = MakeRecord<SCmdGraphicCallBack>(&ExecSetGraphicCallBackFun);
    c.pfnCallBack = callback;
    QueueCommand(c, "SetGraphicCallBackFun");
}

void SGraphic::SetNodeCallback(SNodeCallbackFun callback)
{
    m_pfnNodeCallback.store(callback, std::memory_order_release);
}

int32_t SGraphic::Reserved133() { return 0; }
int32_t SGraphic::Reserved146() { return 0; }
void SGraphic::Reserved180() {}
void SGraphic::Reserved181() {}
void SGraphic::Reserved182() {}
void SGraphic::Reserved186() {}
void SGraphic::Reserved188() {}

// ---- Environment switches and stored values ----

void SGraphic::EnableSceneFog(int32_t flag)
{
    if (!m_nMultiThread) return DoEnableSceneFog(flag);
    SCmdInt c = MakeRecord<SCmdInt>(&ExecEnableSceneFog);
    c.nValue = flag;
    QueueCommand(c, "EnableSceneFog");
}

void SGraphic::DoEnableSceneFog(int32_t flag)
{
    if (flag)
        m_nRenderFlags |= RENDER_FLAG_FOG;
    else
        m_nRenderFlags &= ~RENDER_FLAG_FOG;
    if (m_pMainViewport) {
        if (flag)
            m_pMainViewport->m_nRenderFlags |= RENDER_FLAG_FOG;
        else
            m_pMainViewport->m_nRenderFlags &= ~RENDER_FLAG_FOG;
    }
}

void SGraphic::EnableAmbientEffect(int32_t value)
{
    if (!m_nMultiThread) return DoEnableAmbientEffect(value);
    SCmdInt c = MakeRecord<SCmdInt>(&ExecEnableAmbientEffect);
    c.nValue = value;
    QueueCommand(c, "EnableAmbientEffect");
}

void SGraphic::DisableAmbientSound(int32_t value)
{
    if (!m_nMultiThread) return DoDisableAmbientSound(value);
    SCmdInt c = MakeRecord<SCmdInt>(&ExecDisableAmbientSound);
    c.nValue = value;
    QueueCommand(c, "DisableAmbientSound");
}

void SGraphic::SetScreenShotsPath(const char* path)
{
    if (!m_nMultiThread) return DoSetScreenShotsPath(path);
    if (!path) return;
    SCmdPath c = MakeRecord<SCmdPath>(&ExecSetScreenShotsPath);
    CopyText(c.szPath, path);
    QueueCommand(c, "SetScreenShotsPath");
}

void SGraphic::DoSetScreenShotsPath(const char* path)
{
    if (path) m_strScreenShotPath = path;
}

void SGraphic::ScreenShots()
{
    if (!m_nMultiThread) return DoScreenShots();
    QueueCommand(MakeRecord<SCmdNothing>(&ExecScreenShots), "ScreenShots");
}

void SGraphic::SetPostRenderFlag(int32_t value)
{
    m_nPostRenderFlag = value;
    if (m_pPostRender) m_pPostRender->SetStateFlag(value);
}

void SGraphic::SetReservedFlag(int32_t value) { m_nReservedFlag = value; }

// ---- Operations without effect: a record is still queued so the command order is kept ----

#define ZNV_NO_EFFECT(Name, Params)                                                   \
    void SGraphic::Name Params                                                        \
    {                                                                                 \
        if (m_nMultiThread) QueueCommand(MakeRecord<SCmdNothing>(&ExecNothing), #Name); \
    }
ZNV_NO_EFFECT(ResetSceneNodeCollision, (int32_t, int32_t, int32_t))
ZNV_NO_EFFECT(SetAttachColorByName, (int32_t, const char*, const char*))
ZNV_NO_EFFECT(SetAttachColorByValue, (int32_t, const char*, uint32_t))
ZNV_NO_EFFECT(DisableAttachColor, (int32_t, const char*))
ZNV_NO_EFFECT(EnableViewFocusRotByCamera, (int32_t))
ZNV_NO_EFFECT(EnableSceneNodeVisibleAlpha, (int32_t, int32_t, float))
ZNV_NO_EFFECT(SetMouseControlSensitivity, (float))
ZNV_NO_EFFECT(SetCallBackTriggerFrame, (const char*, const char*, int32_t, int32_t, int32_t))
ZNV_NO_EFFECT(EnableFullScreenDialogMode, (int32_t))
ZNV_NO_EFFECT(SetSceneNodeLogicCollsion, (int32_t, int32_t, int32_t))
ZNV_NO_EFFECT(SetSceneNodeCollisionFlag, (int32_t, int32_t))
ZNV_NO_EFFECT(SetScreenLog, (int32_t, const char*))
ZNV_NO_EFFECT(ClearScreenLog, ())
ZNV_NO_EFFECT(SetLightingPower, (float))
#undef ZNV_NO_EFFECT
