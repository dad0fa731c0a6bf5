// SGraphic: the engine parts above the facade (kept from its table, a missing one named), the
// environment operations (weather, map music, fog, blur) and forced resource loads.
#include <atomic>
#include <cstring>
#include <string>

#include "base/assert.h"
#include "engine/core/frustum.h"
#include "engine/core/graphic_log.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/resource_cache.h"
#include "engine/core/scene_node.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/graphic_ops.h"
#include "engine/graphic/graphic_parts.h"
#include "engine/graphic/mesh_edge_material.h"

using namespace SGraphicOps;

namespace {

// CurrentCapability hands this row out by reference when no active row can be read, so it needs
// static lifetime. It holds the defaults of SEngineCapability.
const SEngineCapability s_DefaultCapability{};
// The copy the started facade keeps: set before its threads run, cleared when it goes.
std::atomic<const SGraphicParts*> s_pStarted{nullptr};

// Both weather operations share this record. The texts sit inside it as arrays, not pointers, so
// it doesn't depend on the caller's strings staying alive.
struct SMapNameArgs {
    char szMap[256];
    char szName[256];
};
// The meaning of nValue depends on the handler: milliseconds for the map music, an on/off switch
// for the blur. Operations without arguments pass {0, 0}.
struct SIntArgs {
    int32_t nValue;
    int32_t nOption;
};
struct SPathArgs {
    char szPath[256];
};

// Compares the whole name, case included, and the first matching slot wins. The result is null for
// an unknown map and also for a matching slot that has no scene, so callers must test it.
SOctreeSceneManager* SceneOfMap(SGraphic* g, const char* mapName)
{
    for (int32_t i = 0; i < SGraphic::MAP_SLOTS; ++i) {
        SMapSlot& slot = g->GetMapSlot(i);
        if (slot.pMap && strcmp(slot.pMap->GetName(), mapName) == 0) return slot.pScene;
    }
    return nullptr;
}

// The map is found by name, so the weather can be set on a slot other than the current one,
// whereas music and fog go to the current slot. A name that matches no slot is ignored silently.
void DoSetAmbientWeather(SGraphic* g, const SMapNameArgs& a)
{
    if (SOctreeSceneManager* scene = SceneOfMap(g, a.szMap)) scene->SetAmbientWeather(a.szName);
}

void DoSetWeatherEffect(SGraphic* g, const SMapNameArgs& a)
{
    if (SOctreeSceneManager* scene = SceneOfMap(g, a.szMap)) scene->SetWeathEffect(a.szName);
}

void DoPlayMapMusic(SGraphic* g, const SIntArgs& a)
{
    // The facade takes milliseconds and the scene takes seconds: 1500 becomes 1.5.
    if (SOctreeSceneManager* scene = g->GetCurrentMapSlot().pScene) scene->PlayMapMusic(float(a.nValue) * 0.001f);
}

void DoStopMapMusic(SGraphic* g, const SIntArgs& a)
{
    if (SOctreeSceneManager* scene = g->GetCurrentMapSlot().pScene) scene->StopMapMusic(float(a.nValue) * 0.001f);
}

void DoUseVolumeFogImmediately(SGraphic* g, const SIntArgs&)
{
    if (SOctreeSceneManager* scene = g->GetCurrentMapSlot().pScene) scene->UseVolumeFogImmediately();
}

void DoFuzzy(SGraphic* g, const SIntArgs& a) { g->DoSetFuzzy(a.nValue); }

void DoClearAttackBillboard(SGraphic* g, const SIntArgs&) { g->ClearInteractiveTextures(); }

void DoClearAllUiPlayOnce(SGraphic* g, const SIntArgs&)
{
    if (IUiEffectPlayer* player = g->GetUiEffectPlayer()) player->ClearPlayOnce();
}

void DoForceLoadResource(SGraphic* g, const SPathArgs& a)
{
    std::string className, name;
    // The path has to yield both a class name and a resource name, because the cache lookup below
    // needs the two separately.
    if (!SSplitResourceName(a.szPath, &className, &name)) {
        SGraphicLogLine() << "Warning: ForceLoad Res " << a.szPath << " Invalid";
        return;
    }
    SResourceCache* cache = g->GetResourceCache();
    SGraphicObject* res = cache ? cache->GetOrCreate(className.c_str(), name.c_str(), 1) : nullptr;
    // A null object skips the load, so a failed creation and a failed load give the same warning.
    // After a failed load the object still exists and goes on to the Release below.
    if (!res || !SLoadResourceSync(res)) SGraphicLogLine() << "Warning: ForceLoad Res " << a.szPath << " Failed!";
    if (!res) return;
    // The load result is tested again because a failed load also reaches this line. Only a loaded
    // effect has its textures forced.
    if (res->IsLoaded() && res->IsKindOf(&ZNV_RUNTIME_CLASS(SEffect))) SGetEffectFacade()->ForceLoadTextures(res);
    // Gives back the reference obtained from GetOrCreate; an early return added above this line
    // would leak it.
    res->Release();
}

}  // namespace

// ---- Installed pieces -------------------------------------------------------------------------------

IEffectFacade* SGetEffectFacade()
{
    const SGraphicParts* parts = SStartedGraphicParts();
    if (!parts) SMissingGraphicPart("effects");
    return parts->pEffects;
}
// The acquire load pairs with the release store in PublishParts: a thread that sees the pointer
// also sees the table entries written before it was published.
const SGraphicParts* SStartedGraphicParts() { return s_pStarted.load(std::memory_order_acquire); }
ICharacterFacade* SGetCharacterFacade()
{
    const SGraphicParts* parts = SStartedGraphicParts();
    if (!parts) SMissingGraphicPart("skeletal");
    return parts->pCharacters;
}
const SRenderQualityLinks* SGetRenderQualityLinks()
{
    // Before a facade has started this gives null instead of reporting a missing part, so callers
    // must test the result.
    const SGraphicParts* parts = SStartedGraphicParts();
    return parts ? parts->pQuality : nullptr;
}
const SShadowProjectorHooks* SGetShadowProjectorHooks()
{
    const SGraphicParts* parts = SStartedGraphicParts();
    return parts ? parts->pShadowProjector : nullptr;
}

// Publishes the address of this facade's own member, not a copy, so ForgetParts must run before
// the facade is destroyed. A later facade's call replaces the pointer.
void SGraphic::PublishParts() { s_pStarted.store(&m_Parts, std::memory_order_release); }

void SGraphic::ForgetParts()
{
    const SGraphicParts* mine = &m_Parts;
    // Clears the pointer only while it still names this facade's table. If facade A published and
    // then B did, A's call leaves B's table in place. The exchange overwrites its expected value
    // on failure, hence the local variable.
    s_pStarted.compare_exchange_strong(mine, nullptr, std::memory_order_acq_rel);
}

void SMissingGraphicPart(const char* name)
{
    SGraphicLogLine() << "missing part: " << name;
    SAssertFailed("part != nullptr", __FILE__, __LINE__, "the engine reaches only the parts of a started facade",
                  "missing part: %s", name);
}

// Returns the first gap in row order, or null for a complete table: with both "corona" and "sky"
// absent, the answer is "corona". Scene batches count as present only when both the create and the
// destroy function are set.
const char* SFindMissingGraphicPart(const SGraphicParts& parts)
{
    // The rows are local, but the names are string literals, so the returned pointer stays valid
    // after the array is gone.
    const struct {
        bool present;
        const char* name;
    } rows[] = {
        {parts.pfnCreateAdapter != nullptr, "adapter"},
        {parts.pfnCreateUiRenderer != nullptr, "ui renderer"},
        {parts.pUiRendererHooks != nullptr, "ui renderer hooks"},
        {parts.pfnCreateAudioSystem != nullptr, "audio system"},
        {parts.pAudioHooks != nullptr, "audio hooks"},
        {parts.pEffects != nullptr, "effects"},
        {parts.pfnCreateUiEffectPlayer != nullptr, "ui effect player"},
        {parts.pfnCreateImageUnits != nullptr, "image units"},
        {parts.pfnCreateCorona != nullptr, "corona"},
        {parts.pSkelEffects != nullptr, "skeletal effects"},
        {parts.pCharacters != nullptr, "skeletal"},
        {parts.pfnCreatePostRender != nullptr, "post render"},
        {parts.pShadowProjector != nullptr, "shadow projector"},
        {parts.pSceneShadow != nullptr, "scene shadow"},
        {parts.pSky != nullptr, "sky"},
        {parts.pfnCreateSceneBatches != nullptr && parts.pfnDestroySceneBatches != nullptr, "scene batches"},
        {parts.pfnCurrentCapability != nullptr, "quality level"},
        {parts.pQuality != nullptr, "quality table"},
    };
    for (const auto& row : rows)
        if (!row.present) return row.name;
    return nullptr;
}

const SEngineCapability& SGraphic::CurrentCapability() const
{
    // Two cases end in the defaults: a table without the function, and a function that returns
    // null.
    const SEngineCapability* row = m_Parts.pfnCurrentCapability ? m_Parts.pfnCurrentCapability() : nullptr;
    return row ? *row : s_DefaultCapability;
}

void SGraphic::CreateEngineParts()
{
    // The creators are called without a null test, so the table must already be complete. Testing
    // each member first keeps a piece that exists from being made twice and leaked.
    if (!m_pUiEffects) m_pUiEffects = m_Parts.pfnCreateUiEffectPlayer();
    if (!m_pImageUnits) m_pImageUnits = m_Parts.pfnCreateImageUnits();
    if (!m_pPostRender) m_pPostRender = m_Parts.pfnCreatePostRender();
    // Its targets take the device's small target size, so the adapter must exist.
    if (!m_pOutline && m_pAdapter) {
        // A failed allocation gives null instead of throwing, and the facade goes on without an
        // outline.
        m_pOutline = new (std::nothrow) SMeshEdgeOutline;
        if (m_pOutline) SGraphicLogLine() << "Outline Target: " << m_pOutline->GetTarget(0).m_nWidth;
    }
    m_Parts.pfnCreateSceneBatches(m_SceneBatches);
    // Passed on every call, so a player kept from an earlier call also gets the current size.
    if (m_pUiEffects) m_pUiEffects->SetScreenSize(m_nScreenWidth, m_nScreenHeight);
    // The pool starts full when projectors can be made; each starts out of use.
    while (m_Projects.size() < PROJECTOR_POOL) {
        SObject* made = SCRuntime::CreateObjectByName("SProject");
        // Leaving the loop here is essential: the pool would not grow, and the loop condition
        // would stay true forever. An object of the wrong class is released first. Projectors
        // already made stay in the pool.
        if (!made || !made->IsKindOf(SSceneNode::StaticClass())) {
            if (made) made->Release();
            break;
        }
        SProjectEntry entry;
        // The pool takes over the creation reference, which DestroyEngineParts releases.
        entry.pProject = static_cast<SSceneNode*>(made);
        m_Projects.push_back(entry);
    }
}

void SGraphic::DestroyEngineParts()
{
    // The references belong to the pool entries; the active list is only cleared, without
    // releasing anything.
    for (SProjectEntry& entry : m_Projects)
        if (entry.pProject) entry.pProject->Release();
    m_Projects.clear();
    m_ActiveProjects.clear();
    delete m_pImageUnits;
    // Resetting each pointer lets CreateEngineParts build the piece again and makes a second
    // teardown harmless for it.
    m_pImageUnits = nullptr;
    delete m_pUiEffects;
    m_pUiEffects = nullptr;
    delete m_pPostRender;
    m_pPostRender = nullptr;
    // The outline is reference counted, so it is released where the pieces above are deleted.
    if (m_pOutline) m_pOutline->Release();
    m_pOutline = nullptr;
    // Tested here, unlike the create call, so teardown also works on a facade whose table was
    // never filled.
    if (m_Parts.pfnDestroySceneBatches) m_Parts.pfnDestroySceneBatches(m_SceneBatches);
}

// The main viewport's flags take precedence; the facade's own word counts only while there is no
// main viewport.
uint32_t SGraphic::GetRenderFlags() const { return m_pMainViewport ? m_pMainViewport->m_nRenderFlags : m_nRenderFlags; }

void SGraphic::DoSetFuzzy(int32_t on)
{
    // The switch is stored even when there is no post-render processor to receive it.
    m_nFuzzy = on;
    if (m_pPostRender) m_pPostRender->SetFuzzy(on);
}

// ---- Operations -------------------------------------------------------------------------------------

void SGraphic::SetAmbientWeather(const char* mapName, const char* weather)
{
    // Without a map name no slot could be chosen, so the call ends before anything is dispatched.
    if (!mapName || !mapName[0]) return;
    SMapNameArgs a;
    CopyText(a.szMap, mapName);
    CopyText(a.szName, weather);
    Dispatch<SMapNameArgs, DoSetAmbientWeather>(this, a, "SetAmbientWeather");
}

void SGraphic::SetWeatherEffect(const char* mapName, const char* effect)
{
    if (!mapName || !mapName[0]) return;
    SMapNameArgs a;
    CopyText(a.szMap, mapName);
    CopyText(a.szName, effect);
    Dispatch<SMapNameArgs, DoSetWeatherEffect>(this, a, "SetWeatherEffect");
}

void SGraphic::PlayMapMusic(int32_t fadeMs, int32_t option)
{
    // The handler is a template argument, so the record carries only data. The time stays in whole
    // milliseconds until DoPlayMapMusic converts it.
    Dispatch<SIntArgs, DoPlayMapMusic>(this, {fadeMs, option}, "PlayMapMusic");
}

void SGraphic::StopMapMusic(int32_t fadeMs, int32_t option)
{
    Dispatch<SIntArgs, DoStopMapMusic>(this, {fadeMs, option}, "StopMapMusic");
}

void SGraphic::UseVolumeFogImmediately()
{
    Dispatch<SIntArgs, DoUseVolumeFogImmediately>(this, {0, 0}, "UseVolumeFogImmediately");
}

// Start and stop share one handler and differ only in nValue, 1 or 0, which DoSetFuzzy stores and
// passes on.
void SGraphic::StartFuzzy() { Dispatch<SIntArgs, DoFuzzy>(this, {1, 0}, "StartFuzzy"); }

void SGraphic::StopFuzzy() { Dispatch<SIntArgs, DoFuzzy>(this, {0, 0}, "StopFuzzy"); }

void SGraphic::ClearAttackBillboard() { Dispatch<SIntArgs, DoClearAttackBillboard>(this, {0, 0}, "ClearAttackBillboard"); }

void SGraphic::ClearAllUiPlayOneceEffect()
{
    Dispatch<SIntArgs, DoClearAllUiPlayOnce>(this, {0, 0}, "ClearAllUiPlayOneceEffect");
}

void SGraphic::ForceLoadResource(const char* path)
{
    // Only null and empty paths are turned away here; a malformed one is found and logged later,
    // when the handler splits it.
    if (!path || !path[0]) return;
    SPathArgs a;
    CopyText(a.szPath, path);
    Dispatch<SPathArgs, DoForceLoadResource>(this, a, "ForceLoadResource");
}
