// The effect part's side of the graphics facade: what the facade asks of effect nodes, the UI
// effect player and image units it makes at initialisation, and each scene's coronas. Installed
// through the facade's parts table.
#include "engine/core/graphic_object.h"
#include "engine/effect/corona.h"
#include "engine/effect/effect.h"
#include "engine/effect/effect_parts.h"
#include "engine/effect/image_unit.h"
#include "engine/effect/ui_effect_mgr.h"
#include "engine/graphic/graphic_parts.h"
#include "engine/graphic/material.h"

namespace {

// Facade-made nodes of class "SEffect" are effects; anything else (a test body) is left alone.
class SEffectFacade : public IEffectFacade {
public:
    void SetEffectRes(SSceneNode* node, const char* name) override
    {
        // SAsEffect yields null for a node that is no effect, and the call is then dropped.
        if (SEffect* e = SAsEffect(node)) e->SetEffectRes(name);
    }
    void SetLoop(SSceneNode* node, int32_t loop) override
    {
        // Writes the loop word directly. A nonzero value set before the resource arrives is put
        // back by SEffect::Update after the clone; a zero is not.
        if (SEffect* e = SAsEffect(node)) e->m_bLoop = uint32_t(loop);
    }
    bool HasLoopWord(SSceneNode* node) override
    {
        SEffect* e = SAsEffect(node);
        return e && e->m_bLoop != 0;
    }
    void Place(SSceneNode* node, const SEffectPlacement& p) override
    {
        SEffect* e = SAsEffect(node);
        if (!e) return;
        e->m_nType = uint32_t(p.nType);
        e->m_fSize = p.fSize;
        e->SetTargetMode(uint32_t(p.nTargetMode));
        e->SetTargetNode(p.nTargetNode);
        e->SetTargetBox(p.TargetBox);
        // SetScale clamps to the effect's range and does nothing while scaling is disabled.
        if (p.bHasScale) e->SetScale(p.fScale);
        // m_bMoving makes SetupMovement choose a moving kind once the resource has been cloned;
        // until then the target fields wait in the blend.
        if (p.nType == SEffect::TYPE_WORLD && p.bMissile) {
            e->m_bMoving = 1;
            SAutoMoveBlend& move = e->GetAutoMoveBlend();
            move.start = p.FlightStart;
            move.targetPoint = p.MissileTargetPos;
            move.targetNode = p.nMissileTarget;
            move.hasTargetNode = p.bMissileHasTarget;
        }
        // The game hears of the progress marks from the start.
        if (p.nType == SEffect::TYPE_WORLD) e->StartProgressTracking();
        // Comes last, so that the placement is refreshed with the fields above already set.
        e->RefreshPlacement(0);
    }
    void PlaceUi(SSceneNode* node, const SUiEffectPlacement& p) override
    {
        SEffect* e = SAsEffect(node);
        if (!e) return;
        e->m_nType = uint32_t(p.nType);
        e->m_bMoving = uint32_t(p.bMoving);
        e->m_fSize = p.fSize;
        e->m_nUiLayer = p.bUpperLayer ? 1u : 0u;
        e->SetNotify(p.pfnCallback, p.nUser);
        SAutoMoveBlend& move = e->GetAutoMoveBlend();
        move.start = p.Start;
        move.targetPoint = p.Destination;
        move.hasTargetNode = 0;
        // Only the flying type takes a start direction; a placed UI effect's velocity is left
        // untouched.
        if (p.nType == SEffect::TYPE_UI_FLYING) move.velocity = p.StartDirection;
        e->RefreshPlacement(0);
    }
    void Stop(SSceneNode* node) override
    {
        if (SEffect* e = SAsEffect(node)) e->Stop();
    }
    float GetFadeValue(SSceneNode* node) override
    {
        SEffect* e = SAsEffect(node);
        // A node that is no effect answers 0.5, the value Stop falls back on. An effect answers
        // its raw field, which may be 0.
        return e ? e->m_fFadeOutTime : 0.5f;
    }
    void SetScale(SSceneNode* node, float scale) override
    {
        if (SEffect* e = SAsEffect(node)) e->SetScale(scale);
    }
    void ScaleTo(SSceneNode* node, float target, float seconds) override
    {
        if (SEffect* e = SAsEffect(node)) e->ScaleTo(target, seconds);
    }
    void MoveUi(SSceneNode* node, const SVector3& offset, float seconds, float speed, float sizeFactor, int32_t,
                int32_t) override
    {
        SEffect* e = SAsEffect(node);
        if (!e) return;
        SAutoMoveBlend& move = e->GetAutoMoveBlend();
        // Restarts the blend as a plain move to a point: the target node and aiming are switched
        // off and the elapsed time is cleared, so an earlier move can't carry over.
        move.kind = 1;
        move.active = 1;
        move.arrived = 0;
        move.hasTargetNode = 0;
        move.aimMode = 0;
        move.start = e->GetPosition();
        // The offset is relative to the current position: from (100, 50, 0), an offset of (20, 0,
        // 0) ends at (120, 50, 0).
        move.targetPoint = e->GetPosition() + offset;
        // The two factors multiply the effect's own flight speed: 200 with speed 1.5 and size
        // factor 0.5 gives 150.
        move.speed = e->m_fFlightSpeed * speed * sizeFactor;
        move.duration = seconds;
        move.elapsed = 0.0f;
        e->m_bMoving = 1;
    }
    void ForceLoadTextures(SGraphicObject* resource) override
    {
        // The argument is a general graphic object, so the cast decides whether it is an effect.
        SEffect* e = dynamic_cast<SEffect*>(resource);
        if (!e) return;
        // Loads each material before returning, so the caller waits for all of them; empty slots
        // are skipped.
        for (SMaterial* m : e->m_EffectMaterials)
            if (m) SLoadResourceSync(m);
    }
    void SetSkyFlag(SSceneNode* node, uint32_t flag) override
    {
        if (SEffect* e = SAsEffect(node)) e->SetSkyFlag(flag);
    }
};

// Each factory call makes a new object and keeps no pointer to it here.
IUiEffectPlayer* MakeUiEffectPlayer() { return new SUiEffectMgr; }
IImageUnits* MakeImageUnits() { return new SImageUnit; }
ISceneCorona* MakeCorona() { return new SCorona; }

// One instance without fields of its own serves every call; the parts table keeps its address, so
// it must have static lifetime.
SEffectFacade s_EffectFacade;

}  // namespace

void SFillEffectGraphicParts(SGraphicParts& parts)
{
    parts.pEffects = &s_EffectFacade;
    parts.pfnCreateUiEffectPlayer = &MakeUiEffectPlayer;
    parts.pfnCreateImageUnits = &MakeImageUnits;
    parts.pfnCreateCorona = &MakeCorona;
    parts.pSkelEffects = SEffectSkelEffects();
}
