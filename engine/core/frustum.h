// SFrustum (projection, placement, culling planes), SCamera (shakes, attached effect) and SViewport.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/graphic_object.h"
#include "engine/core/math.h"

class IRenderInterface;
class SSceneNode;
class SViewport;

// Base of camera effects: a timed matrix and offset.
struct SCameraFX {
    virtual ~SCameraFX() = default;
    virtual void Update(float dt) { elapsed += dt; }

    SMatrix4 matrix;
    float elapsed = 0.0f;
    float duration = 1.0f;
    SVector3 offset;
    int32_t active = 0;
};

struct SCameraShake : SCameraFX {
    void Update(float dt) override;

    SVector3 frequency;                 // Hz per axis
    SVector3 rotationAmplitude;         // degrees: x pitch, y yaw, z roll
    SVector3 translationAmplitude;
    SVector3 currentRotationAmplitude;
    SVector3 currentTranslationAmplitude;
    SVector3 phase;                     // seconds
    float decay = 10.0f;
    int32_t randomPhase = 0;
    int32_t translationInMatrix = 1;
};

class SFrustum : public SGraphicObject {
public:
    enum { PROJECTION_PERSPECTIVE = 0 };
    enum { PLANE_NEAR, PLANE_FAR, PLANE_LEFT, PLANE_RIGHT, PLANE_TOP, PLANE_BOTTOM, PLANE_COUNT };

    SFrustum();

    int32_t GetProjectionType() const { return m_nProjectionType; }
    float GetFOVy() const { return m_fFovY; }
    float GetFarClip() const { return m_fFar; }
    float GetNearClip() const { return m_fNear; }
    float GetAspectRatio() const { return m_fAspect; }
    void SetProjectionType(int32_t type) { m_nProjectionType = type; MarkProjectionDirty(); }
    void SetFOVy(float radians) { m_fFovY = radians; MarkProjectionDirty(); }
    void SetFarClip(float d) { m_fFar = d; MarkProjectionDirty(); }
    void SetNearClip(float d) { m_fNear = d; MarkProjectionDirty(); }
    void SetAspectRatio(float a) { m_fAspect = a; MarkProjectionDirty(); }
    void SetOrthoHeight(float h) { m_fOrthoHeight = h; MarkProjectionDirty(); }

    virtual void SetOrientation(const SQuaternion& q);
    virtual void SetPosition(const SVector3& p);
    void MarkViewDirty() { m_bViewDirty = 1; m_bPlanesDirty = 1; }

    SQuaternion GetOrientation(int localOnly) const;
    SVector3 GetPosition(int localOnly) const;
    SVector3 GetDirection(int localOnly) const;
    SVector3 GetUp(int localOnly) const;
    SVector3 GetRight(int localOnly) const;

    void UpdateView();
    void UpdateProjection();
    void UpdatePlanes();

    const SMatrix4& GetViewMatrix() { UpdateView(); return m_View; }
    const SMatrix4& GetProjectionMatrix() { UpdateProjection(); return m_Projection; }
    const SPlane& GetPlane(int i) { UpdatePlanes(); return m_Planes[i]; }
    const float* GetNearWindow() const { return m_NearWindow; }

    bool IsVisible(const SBox& box);
    // 0 outside, 1 partly inside, 2 wholly inside.
    int ClassifyBox(const SBox& box);
    // The same test on a cube or box given by centre and half size (planes must be current).
    int ClassifyCentreHalf(const SVector3& centre, const SVector3& half) const;

    // Read when the facade's view-adjust switch is on.
    static void SetViewAdjustEnabled(bool on);
    void SetViewAdjustment(const SMatrix4& m) { m_ViewAdjustment = m; MarkViewDirty(); }

    // Set by camera shakes.
    void SetShake(int32_t shaking, const SQuaternion& rotation, const SVector3& localOffset, const SVector3& worldOffset);

protected:
    void MarkProjectionDirty() { m_bProjectionDirty = 1; m_bPlanesDirty = 1; }
    void UpdateNearWindow();

    int32_t m_nProjectionType = 0;
    float m_fFovY = SMath::PI / 4.0f;
    float m_fFar = 100000.0f;
    float m_fNear = 10.0f;
    float m_fAspect = 4.0f / 3.0f;
    float m_fOrthoHeight = 1000.0f;
    SVector2 m_FrustumOffset;
    float m_fFocalLength = 1.0f;
    SPlane m_Planes[PLANE_COUNT];
    SMatrix4 m_Projection;
    SMatrix4 m_View;
    SQuaternion m_Orientation;
    SVector3 m_Position;
    SQuaternion m_ShakeRotation;
    SVector3 m_ShakeLocalOffset;
    SVector3 m_ShakeWorldOffset;
    int32_t m_bShaking = 0;
    float m_NearWindow[4] = {0, 0, 0, 0};
    int32_t m_bViewDirty = 1, m_bProjectionDirty = 1, m_bPlanesDirty = 1;
    SMatrix4 m_ViewAdjustment;
};

class SCamera : public SFrustum {
public:
    enum { MAX_SHAKES = 32 };

    SCamera();
    ~SCamera() override;

    void SetOrientation(const SQuaternion& q) override;
    void SetPosition(const SVector3& p) override;
    void LookAt(const SVector3& target, const SVector3& up);
    void Tick(float dt);
    void UpdateMatrices();
    const SMatrix4& GetViewProjMatrix();

    // Starts a shake in the first free entry; dropped when all 32 run. The blur arguments are
    // handed to the post-render chain when it exists.
    void Shake(float duration, const SVector3& frequency, const SVector3& rotationAmplitude,
               const SVector3& translationAmplitude, float decay, const SVector3& phase, int32_t translationInMatrix,
               int32_t randomPhase, float blurFadeIn = 0, float blurHold = 0, float blurFadeOut = 0, float blurGate = 0);
    void StopShake();
    // Combines the active shakes into the shake matrix and world offset.
    void UpdateShakes(float dt);
    const SCameraShake& GetShakeEntry(int i) const { return m_Shakes[size_t(i)]; }
    int ActiveShakeCount() const;
    const SMatrix4& GetCombinedShakeMatrix() const { return m_ShakeMatrix; }
    const SVector3& GetCombinedShakeOffset() const { return m_ShakeOffset; }
    bool IsShaking() const { return m_bShaking != 0; }
    SVector3 GetDisplacementSinceTick();
    const SVector3& GetLookAtTarget() const { return m_LookAt; }
    uint32_t GetMemBytes() override { return uint32_t(m_Shakes.capacity() * sizeof(SCameraShake)); }

    // The camera-attached effect (weather): made through the scene services at the next tick,
    // placed ahead of the camera each tick and drawn by RenderEffect. The name asked for, else
    // the playing effect's, else null (also while it stops).
    const char* GetEffectName() const;
    void SetEffect(const char* name, float forwardDistance, float height, int now);
    void StopEffect(int now);
    void RenderEffect(IRenderInterface* ri, SViewport* viewport);
    SSceneNode* GetEffect() const { return m_Effect.p; }

private:
    // One reference; a copied camera starts without an effect.
    struct SEffectRef {
        SSceneNode* p = nullptr;
        SEffectRef() = default;
        SEffectRef(const SEffectRef&) {}
        SEffectRef& operator=(const SEffectRef&) { return *this; }
        ~SEffectRef() { Reset(); }
        void Reset();
    };
    void MakeEffect();
    void PlaceEffect(float dt);

    SVector3 m_LookAt;
    float m_fDistance = 1000.0f;
    std::string m_strEffectName;
    float m_fEffectForward = 10.0f;
    SEffectRef m_Effect;
    // The name the playing effect was made from (an effect without its resource reports none).
    std::string m_strEffectMade;
    float m_fEffectHeight = 10.0f;
    std::vector<SCameraShake> m_Shakes;
    SMatrix4 m_ShakeMatrix;
    SVector3 m_ShakeOffset;
    SVector3 m_MaxOffset = SVector3(1000, 1000, 1000);
    SVector3 m_MaxAngle = SVector3(0.0785f, 0.0785f, 0.0785f);
    SVector3 m_LastTickPosition;
    SMatrix4 m_ViewProj;
    int32_t m_bViewProjStale = 1;
};

class SViewport {
public:
    SViewport() = default;
    ~SViewport();
    SViewport(const SViewport&) = delete;
    SViewport& operator=(const SViewport&) = delete;

    uint32_t m_nRenderTarget = 0;
    uint32_t m_nX = 0, m_nY = 0, m_nWidth = 0, m_nHeight = 0;
    float m_fMinDepth = 0.0f, m_fMaxDepth = 1.0f;
    SCamera m_Camera;
    uint32_t m_nWord = 0;
    uint32_t m_nRenderFlags = 0xFFFFFFFFu;
    uint32_t m_nFlags2 = 541990;
    uint32_t m_nSwitch = 1;

    static SVector3 Unproject(SViewport* viewport, const SVector3& screenPoint);
    static SRay ScreenToRay(SViewport* viewport, float x, float y, int localOnly);
    static SVector3 WorldToScreen(SViewport* viewport, const SVector3& point);
};
