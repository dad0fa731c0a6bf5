// SUiEffectMgr: plays effects over the user interface. It keeps its effects out of the 3D scene,
// updates them in real time, draws them with its own orthographic camera whose units are screen
// pixels and drops them when they end, telling the game through each effect's UINotifyCall.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/math.h"
#include "engine/effect/effect.h"
#include "engine/graphic/graphic_hooks.h"

class IRenderInterface;
class SSceneNode;
class SViewport;

// Engine thread only (the render thread in multithreaded mode); no locks.
class SUiEffectMgr : public IUiEffectPlayer {
public:
    enum { MAX_EFFECTS = 256 };

    SUiEffectMgr() { Init(); }
    ~SUiEffectMgr() override { Free(); }
    SUiEffectMgr(const SUiEffectMgr&) = delete;
    SUiEffectMgr& operator=(const SUiEffectMgr&) = delete;

    // The player process-wide: the one the facade made, or null.
    static SUiEffectMgr* Instance();

    void Init();
    void Free();
    int SetScreenSize(float width, float height);
    SEffect* PlayEffect(uint32_t id, const char* name);
    // 1 when stopped or recorded, 0 when the id is not active.
    int32_t StopEffect(int32_t id) override;
    // The active map only.
    SEffect* FindEffect(int32_t id) override;
    int SetEffectPos(uint32_t id, float x, float y);
    // The new id, or -1.
    int32_t CloneEffect(int32_t id) override;
    void ClearAll();
    // dt in scaled seconds; the effects advance in real time.
    void Update(float dt) override;
    void Render(IRenderInterface* ri, uint32_t layerKey);
    int RenderAt(IRenderInterface* ri, const SUiEffectItem* items, int count) override;
    void RenderEffects(IRenderInterface* ri, const SUiEffectItem* items, int count) override;
    void AddDeferred(SSceneNode* node);
    void ClearDeferred() override { m_Deferred.clear(); }
    bool IsAnimating() const override { return !m_Active.empty() || !m_Pending.empty() || !m_Deferred.empty(); }
    SVector3 ScreenToEffect(float x, float y, float z) const;

    float GetWidth() const { return m_fWidth; }
    float GetHeight() const { return m_fHeight; }
    SViewport* GetViewport() const override { return m_pViewport; }
    void SetHidden(bool on) { m_bHidden = on ? 1 : 0; }
    size_t GetActiveCount() const { return m_Active.size(); }
    size_t GetPendingCount() const { return m_Pending.size(); }

    // ---- The facade's side (IUiEffectPlayer) ----
    void SetScreenSize(uint32_t width, uint32_t height) override;
    uint32_t GetScreenWidth() const override { return uint32_t(m_fWidth); }
    uint32_t GetScreenHeight() const override { return uint32_t(m_fHeight); }
    SSceneNode* CreateEffect(int32_t id, const char* name) override { return PlayEffect(uint32_t(id), name); }
    void ClearPlayOnce() override { ClearAll(); }
    void RenderLayer(IRenderInterface* ri, int32_t layerKey) override { Render(ri, uint32_t(layerKey)); }

private:
    void ResetDefaults();
    // Both emitter batch lists cleared and collecting.
    void BeginBatches();
    // Uploads and draws both lists through dynamic buffer 5 and stops their collecting.
    void FlushBatches(IRenderInterface* ri);
    void SetCameraTransforms(IRenderInterface* ri);
    SEffect* NewEffect(const char* resName);

    std::map<uint32_t, SEffect*> m_Pending;
    std::map<uint32_t, uint32_t> m_StopSet;
    uint32_t m_bUpdating = 0;
    std::map<uint32_t, SEffect*> m_Active;
    SViewport* m_pViewport = nullptr;
    float m_fWidth = 768.0f;
    float m_fHeight = 1024.0f;
    std::vector<SSceneNode*> m_Deferred;
    uint32_t m_bHidden = 0;
};
