// SUiEffectMgr: the engine's UI effect player.
#include "engine/effect/ui_effect_mgr.h"

#include "engine/core/frustum.h"
#include "engine/core/graphic_log.h"
#include "engine/effect/emitters/simple_emitter.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/irender_interface.h"
#include "engine/world/emitter_batch.h"

namespace {

constexpr uint32_t UI_PASS_FLAGS = 0x0111117Fu;
// The mode switches and the batch calls must name the same buffer, so they share this constant.
constexpr int32_t UI_DYNAMIC_BUFFER = 5;

// The fallback for Instance: Init sets it and Free clears it.
SUiEffectMgr* s_pUiEffectMgr = nullptr;

SEffect* AsEffect(SObject* object) { return dynamic_cast<SEffect*>(object); }

}  // namespace

// Prefers the player held by the graphic system, if it is of this class, and otherwise returns the
// manager last initialised. The result can be null.
SUiEffectMgr* SUiEffectMgr::Instance()
{
    SGraphic* graphic = SGraphic::Instance();
    SUiEffectMgr* made = graphic ? dynamic_cast<SUiEffectMgr*>(graphic->GetUiEffectPlayer()) : nullptr;
    return made ? made : s_pUiEffectMgr;
}

// Empties the containers without releasing what they hold, so a manager still holding effects has
// to go through Free first.
void SUiEffectMgr::Init()
{
    m_Pending.clear();
    m_StopSet.clear();
    m_Active.clear();
    m_Deferred.clear();
    ResetDefaults();
    s_pUiEffectMgr = this;
}

// The viewport pointer is dropped without a delete; Free deletes it before calling this.
void SUiEffectMgr::ResetDefaults()
{
    m_pViewport = nullptr;
    m_fWidth = 768.0f;
    m_fHeight = 1024.0f;
    m_bUpdating = 0;
    m_bHidden = 0;
}

// Both maps own one reference to each effect and give it back here. Deferred nodes are just
// forgotten, since AddDeferred took no reference.
void SUiEffectMgr::Free()
{
    for (auto& e : m_Active)
        if (e.second) e.second->Release();
    for (auto& e : m_Pending)
        if (e.second) e.second->Release();
    m_Active.clear();
    m_Pending.clear();
    m_StopSet.clear();
    m_Deferred.clear();
    delete m_pViewport;
    ResetDefaults();
    if (s_pUiEffectMgr == this) s_pUiEffectMgr = nullptr;
}

void SUiEffectMgr::SetScreenSize(uint32_t width, uint32_t height) { SetScreenSize(float(width), float(height)); }

// Builds the viewport that the render methods depend on; until the first call they return without
// drawing. It also refits running full-screen emitters and sets up the camera.
int SUiEffectMgr::SetScreenSize(float width, float height)
{
    m_fWidth = width;
    m_fHeight = height;
    delete m_pViewport;
    m_pViewport = new SViewport;
    m_pViewport->m_nX = 0;
    m_pViewport->m_nY = 0;
    // A negative float has no defined conversion to unsigned, so such sizes become 0.
    m_pViewport->m_nWidth = width > 0.0f ? uint32_t(width) : 0u;
    m_pViewport->m_nHeight = height > 0.0f ? uint32_t(height) : 0u;
    m_bUpdating = 0;
    for (auto& entry : m_Active) {
        SEffect* effect = entry.second;
        if (!effect) continue;
        for (int i = 0; i < effect->GetEmitterCount(); ++i) {
            SSimpleEmitter* simple = dynamic_cast<SSimpleEmitter*>(effect->GetEmitter(i));
            if (!simple || simple->m_FitToScreen == 0) continue;
            // Half extents with equal bounds, so a draw gives a fixed size: 1920 by 1080 gives 960
            // and 540. Init then restarts the emitter with the new range.
            simple->m_SizeRange.x = SValuePair(width * 0.5f, width * 0.5f);
            simple->m_SizeRange.y = SValuePair(height * 0.5f, height * 0.5f);
            simple->m_SizeRange.z = SValuePair(0.0f, 0.0f);
            simple->Init(simple->m_MaxParticles);
        }
    }
    SCamera& camera = m_pViewport->m_Camera;
    camera.SetProjectionType(1);
    camera.SetPosition(SVector3(0.0f, 0.0f, -1000.0f));
    if (height > 0.0f) camera.SetAspectRatio(width / height);
    // The visible height equals the screen height, which matches the units ScreenToEffect
    // produces.
    camera.SetOrthoHeight(height);
    camera.UpdateMatrices();
    m_pViewport->m_nRenderFlags = UI_PASS_FLAGS;
    return 1;
}

// Returns an effect whose reference passes to the caller, or null. An object of another class is
// released here so it does not leak.
SEffect* SUiEffectMgr::NewEffect(const char* resName)
{
    SObject* made = SCRuntime::CreateObjectByName("SEffect");
    SEffect* effect = made ? AsEffect(made) : nullptr;
    if (!effect) {
        if (made) made->Release();
        return nullptr;
    }
    effect->SetEffectRes(resName);
    return effect;
}

SEffect* SUiEffectMgr::PlayEffect(uint32_t id, const char* name)
{
    // Waiting effects count too. The call fails once MAX_EFFECTS are held, even when the id is in
    // use and the play would replace its effect.
    if (m_Pending.size() + m_Active.size() > MAX_EFFECTS - 1) {
        SGraphicLogLine() << "Warning: Effect: ";
        for (auto& e : m_Active)
            if (e.second && e.second->GetEffectResName())
                SGraphicLogLine() << "Effect: " << e.second->GetEffectResName();
        SGraphicLogLine() << "Warning: MaxUIEffect";
        return nullptr;
    }
    SEffect* effect = NewEffect(nullptr);
    if (!effect) return nullptr;
    effect->SetID(int32_t(id));
    // A play under an id already in use replaces that effect; the old one is dropped, not leaked.
    std::map<uint32_t, SEffect*>& target = m_bUpdating ? m_Pending : m_Active;
    auto it = target.find(id);
    if (it != target.end() && it->second) it->second->Release();
    // The map keeps the reference; the returned pointer is borrowed and ends with the effect's
    // removal.
    target[id] = effect;
    effect->SetEffectRes(name);
    return effect;
}

int32_t SUiEffectMgr::StopEffect(int32_t id)
{
    const uint32_t key = uint32_t(id);
    // During Update an erase could invalidate the loop's iterator, so the id is noted for the next
    // Update. The answer is then 1 even for an unknown id.
    if (m_bUpdating) {
        m_StopSet[key] = key;
        return 1;
    }
    auto it = m_Active.find(key);
    if (it == m_Active.end()) return 0;
    SEffect* effect = it->second;
    // Erased before the release, so that the map does not hold a dead pointer while Release runs.
    m_Active.erase(it);
    if (effect) effect->Release();
    return 1;
}

// Looks in m_Active alone: an effect played during an update is found once the next Update has
// moved it there.
SEffect* SUiEffectMgr::FindEffect(int32_t id)
{
    auto it = m_Active.find(uint32_t(id));
    return it == m_Active.end() ? nullptr : it->second;
}

SVector3 SUiEffectMgr::ScreenToEffect(float x, float y, float z) const
{
    // Moves the origin from the top left corner to the centre and turns y upwards. On a 768 by
    // 1024 screen (0, 0) becomes (-384, 512) and (384, 512) becomes (0, 0).
    return SVector3(x - m_fWidth / 2.0f, m_fHeight / 2.0f - y, z);
}

int SUiEffectMgr::SetEffectPos(uint32_t id, float x, float y)
{
    SEffect* effect = FindEffect(int32_t(id));
    if (!effect) return 0;
    effect->SetPosition(ScreenToEffect(x, y, 0.0f));
    effect->MarkTransformChanged();
    return 1;
}

// Makes a second effect from the same resource under a fresh id and returns that id, or -1 on
// failure. The position is not copied, so the caller has to place the clone.
int32_t SUiEffectMgr::CloneEffect(int32_t id)
{
    SEffect* source = FindEffect(id);
    if (!source) return -1;
    SEffect* copy = NewEffect(source->GetEffectResName());
    if (!copy) return -1;
    copy->GetAutoMoveBlend() = source->GetAutoMoveBlend();
    copy->m_bMoving = source->m_bMoving;
    copy->SetClientCallback(source->GetClientCallback(), source->GetClientUser());
    copy->m_nType = source->m_nType;
    copy->m_fSize = source->m_fSize;
    copy->m_nUiWidth = source->m_nUiWidth;
    copy->m_nUiHeight = source->m_nUiHeight;
    copy->m_bExcludeFrom3DUi = source->m_bExcludeFrom3DUi;
    copy->m_nUiLayer = source->m_nUiLayer;
    const uint32_t newID = uint32_t(SObject::NewObjectID());
    copy->SetID(int32_t(newID));
    (m_bUpdating ? m_Pending : m_Active)[newID] = copy;
    return int32_t(newID);
}

void SUiEffectMgr::ClearAll()
{
    // The callbacks may play new effects; they wait in the pending map.
    std::map<uint32_t, SEffect*> dropped;
    // The swap empties m_Active before the first callback, so calls made from there cannot disturb
    // the map being walked.
    dropped.swap(m_Active);
    for (auto& e : dropped) {
        if (!e.second) continue;
        e.second->UINotifyCall();
        e.second->Release();
    }
}

void SUiEffectMgr::Update(float dt)
{
    SGraphic* graphic = SGraphic::Instance();
    const float timeScale = graphic ? graphic->GetTimeScale() : 1.0f;
    // Undoes the global time scale so that UI effects keep their pace in slow motion: 0.008 at a
    // scale of 0.5 becomes 0.016. A zero scale leaves dt alone.
    if (timeScale > 0.0f) dt = dt / timeScale;

    // Stops run before the waiting effects move over, so an effect both played and stopped during
    // the last update is dropped without being shown.
    for (auto& stop : m_StopSet) {
        auto p = m_Pending.find(stop.first);
        if (p != m_Pending.end()) {
            if (p->second) p->second->Release();
            m_Pending.erase(p);
        }
        auto a = m_Active.find(stop.first);
        if (a != m_Active.end()) {
            if (a->second) a->second->Release();
            m_Active.erase(a);
        }
    }
    m_StopSet.clear();

    for (auto& p : m_Pending) {
        if (!p.second) continue;
        if (m_Active.find(p.first) == m_Active.end())
            m_Active[p.first] = p.second;
        else
            p.second->Release();
    }
    m_Pending.clear();

    // From here until the flag clears, plays and clones go to m_Pending and stops to m_StopSet,
    // which leaves m_Active to the loop's iterator.
    m_bUpdating = 1;
    for (auto it = m_Active.begin(); it != m_Active.end();) {
        SEffect* effect = it->second;
        if (!effect) {
            ++it;
            continue;
        }
        if (effect->IsRemoved()) {
            // The callback runs while the effect is still alive and in the map; the release and
            // the erase follow.
            effect->UINotifyCall();
            effect->Release();
            it = m_Active.erase(it);
            continue;
        }
        // Effects that are neither drawn nor finishing stand still, which saves their update.
        if ((effect->GetNodeFlags() & SSceneNode::NODE_FLAG_DRAWN) || effect->IsFinishing()) {
            const uint32_t owned = effect->m_bUiOwned;
            effect->m_bUiOwned = 0;
            effect->Update(dt);
            effect->m_bUiOwned = owned;
        }
        ++it;
    }
    m_bUpdating = 0;
}

// Opens a collecting phase with empty lists. FlushBatches must close it, or the lists would go on
// collecting.
void SUiEffectMgr::BeginBatches()
{
    for (int32_t list = 0; list < EMITTER_BATCH_LISTS; ++list)
        if (SEmitterBatch* batch = SGetEmitterBatch(list)) {
            batch->m_Order.clear();
            batch->m_Elems.clear();
            batch->SetCollecting(1);
        }
}

// Works in two rounds over the lists: PreRender for all of them in mode 1, then Render in mode 2.
// The rounds share one buffer, so they must not be merged into a single loop; mode 0 ends the use.
void SUiEffectMgr::FlushBatches(IRenderInterface* ri)
{
    ri->SetDynamicVertexMode(1, UI_DYNAMIC_BUFFER);
    ri->SetDynamicIndexMode(1, UI_DYNAMIC_BUFFER);
    for (int32_t list = 0; list < EMITTER_BATCH_LISTS; ++list)
        if (SEmitterBatch* batch = SGetEmitterBatch(list))
            batch->PreRender(ri, m_pViewport, UI_DYNAMIC_BUFFER, UI_DYNAMIC_BUFFER);
    ri->SetDynamicVertexMode(2, UI_DYNAMIC_BUFFER);
    ri->SetDynamicIndexMode(2, UI_DYNAMIC_BUFFER);
    for (int32_t list = 0; list < EMITTER_BATCH_LISTS; ++list)
        if (SEmitterBatch* batch = SGetEmitterBatch(list)) {
            batch->Render(ri, m_pViewport, UI_DYNAMIC_BUFFER, UI_DYNAMIC_BUFFER);
            batch->SetCollecting(0);
        }
    ri->SetDynamicVertexMode(0, UI_DYNAMIC_BUFFER);
    ri->SetDynamicIndexMode(0, UI_DYNAMIC_BUFFER);
}

// Reads m_pViewport unchecked, so callers test it first.
void SUiEffectMgr::SetCameraTransforms(IRenderInterface* ri)
{
    SCamera& camera = m_pViewport->m_Camera;
    ri->SetTransform(0, SMatrix4());
    ri->SetTransform(1, camera.GetViewMatrix());
    ri->SetTransform(2, camera.GetProjectionMatrix());
}

void SUiEffectMgr::Render(IRenderInterface* ri, uint32_t layerKey)
{
    if (!ri || m_bHidden || !m_pViewport) return;
    // Layers other than 0 change the depth function for their pass; the matching call at the end
    // sets it back, so an early return must not be added between the two.
    if (layerKey != 0) ri->SetZFunction(1, 7);
    if (!m_Active.empty()) {
        BeginBatches();
        SetCameraTransforms(ri);
        for (auto& e : m_Active) {
            SEffect* effect = e.second;
            if (!effect || effect->m_nUiLayer != layerKey || !effect->IsVisible() || effect->m_bExcludeFrom3DUi)
                continue;
            effect->Render(ri, m_pViewport);
        }
        FlushBatches(ri);
    }
    if (!m_Deferred.empty()) {
        BeginBatches();
        SetCameraTransforms(ri);
        // Deferred nodes get their own batch after the managed effects. Here just the class and
        // the layer are tested, and m_bUiOwned reads 0 while the effect draws.
        for (SSceneNode* node : m_Deferred) {
            SEffect* effect = AsEffect(node);
            if (!effect || effect->m_nUiLayer != layerKey) continue;
            const uint32_t owned = effect->m_bUiOwned;
            effect->m_bUiOwned = 0;
            effect->Render(ri, m_pViewport);
            effect->m_bUiOwned = owned;
        }
        FlushBatches(ri);
    }
    if (layerKey != 0) ri->SetZFunction(0, 3);
}

int SUiEffectMgr::RenderAt(IRenderInterface* ri, const SUiEffectItem* items, int count)
{
    if (!items || count <= 0 || !m_pViewport) return 0;
    // The UI renderer sits below the emitter batch lists: they stop collecting here, so that the
    // emitters hand their streams to the shared buffers instead.
    for (int32_t list = 0; list < EMITTER_BATCH_LISTS; ++list)
        if (SEmitterBatch* batch = SGetEmitterBatch(list)) batch->SetCollecting(0);
    for (int i = 0; i < count; ++i) {
        SEffect* effect = FindEffect(int32_t(items[i].nEffectID));
        if (!effect) continue;
        effect->SetPosition(ScreenToEffect(float(items[i].x), float(items[i].y), items[i].z));
        effect->MarkTransformChanged();
        effect->RefreshPosition();
        // A zero step rebuilds the effect at its new position without ageing it, so one effect can
        // be listed several times at different places.
        effect->Update(0.0f);
        if (effect->IsVisible()) effect->Render(ri, m_pViewport);
    }
    // Counts the items passed in, including those whose id was not found.
    return count;
}

// Draws the listed effects where they stand; unlike RenderAt it neither moves nor updates them.
void SUiEffectMgr::RenderEffects(IRenderInterface* ri, const SUiEffectItem* items, int count)
{
    if (!ri || !m_pViewport || !items) return;
    SetCameraTransforms(ri);
    for (int i = 0; i < count; ++i)
        if (SEffect* effect = FindEffect(int32_t(items[i].nEffectID)))
            effect->RenderFast(ri, m_pViewport, UI_DYNAMIC_BUFFER, UI_DYNAMIC_BUFFER);
}

// Keeps the bare pointer, so the node has to outlive its entry in the list.
void SUiEffectMgr::AddDeferred(SSceneNode* node)
{
    if (node) m_Deferred.push_back(node);
}
