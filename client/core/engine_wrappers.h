// Camera and global engine settings as the game logic drives them through the graphics facade.
#pragma once

#include <cstdint>

#include "engine/graphic/igraphic.h"

class SRepresentUnit;

// Client-side camera state: control model, focused node, time of the last shake. Every
// operation does nothing while the facade pointer is null. Main thread only.
class SClientCamera {
public:
    // Camera control models the logic sets.
    enum { kModelFollowNode = 1, kModelFree = 2, kModelFollowCurve = 4 };
    // Non-forced shakes closer than this are dropped.
    static const uint32_t kShakeIntervalMs = 300;

    void SetFocus(const SRepresentUnit* unit, int32_t timeMs);
    void ClearFocus();
    void SetFollow(const SRepresentUnit* unit, int32_t a, int32_t b, int32_t c, const char* curve, const char* key);
    void SetControlModel(int32_t model);
    void RestoreControlModel(bool free);
    void ResetControlModel();
    void ExitCamera();
    void Shake(bool force, const SShakeCameraDesc& shake);

    static void ResetViewDistance();
    static void RotateViewYaw(int32_t a);
    static void RotateViewNegYaw(int32_t a);
    static void RotateViewPitch(int32_t a);
    static void RotateViewNegPitch(int32_t a);
    static void YawCameraBy(int32_t a);
    static void StopAction();
    static void StopInterpolation();
    static void SetCameraPos(int32_t x, int32_t y, int32_t z);
    static void MoveCameraTo(int32_t x, int32_t y, int32_t z, int32_t timeMs);
    static void SetCameraRot(int32_t a, int32_t b, int32_t c);
    static void RotCameraTo(int32_t a, int32_t b, int32_t c, int32_t timeMs);
    static void SeekCamera(int32_t timeMs);
    static void SeekFocusInterpolation(int32_t timeMs);
    static void SetFocusPoint(int32_t x, int32_t y, int32_t z, int32_t timeMs);
    static void SetFocusName(int32_t a, int32_t timeMs, int32_t c, const char* name);
    static void SetFollowCurve(const char* name, const char* startKey, const char* endKey, int32_t timeMs);
    static void LoadCurve(const char* map, const char* curve);
    static void ChangeFreeCurveScale(int32_t ignored, float scale, int32_t b);
    static void PlayCameraAction(const char* data, const char* name, int32_t p3, int32_t p4, int32_t p5, int32_t p6,
                                 int32_t p7, int32_t p8, int32_t p9, int32_t p10, int32_t p11, int32_t p12,
                                 int32_t p13, int32_t p14, int32_t p15, int32_t p16);
    static void PlayFreeCurve(const char* curve1, const char* curve2, int32_t a, int32_t b,
                              const SLogicVectorBase& vecA, const SLogicVectorBase& vecB,
                              const SLogicVectorBase& vecC, const SLogicVectorBase& vecD, int32_t c,
                              int32_t t = 300, float scale = 1.0f, int32_t d = 0, const char* name3 = nullptr,
                              const char* name4 = nullptr);

    uint32_t GetLastShake() const { return m_nLastShake; }
    int32_t GetControlModel() const { return m_nControlModel; }
    int32_t GetFocusNode() const { return m_nFocusNode; }

private:
    uint32_t m_nLastShake = 0;
    int32_t m_nControlModel = 0;
    int32_t m_nFocusNode = -1;
};

// Stores a value in the engine's post-render state flag.
void SSetGraphicStateFlag(int32_t value);
// Camera position in map units; zeros without facade.
void SGetCameraPos(int32_t& x, int32_t& y, int32_t& z);
// Camera rotation: the facade's (r0, r1, r2) come back as a = r2, b = r0, c = r1; zeros without facade.
void SGetCameraRotation(int32_t& a, int32_t& b, int32_t& c);
