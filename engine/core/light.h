// SLight: a point, directional or spot light placed in a map or driven by an effect; the scene
// selects the visible ones each frame and renderers take its shading record or its intensity at a
// point.
#pragma once

#include "engine/core/math.h"
#include "engine/core/scene_node.h"

class SFrustum;

// What a renderer receives for one light.
struct SLightShading {
    uint32_t nType = 0;  // a spot light is reported as a point light
    SColorI Colour;
    SVector3 Position;
    SVector3 Direction;
    float fRange = 0.0f;
    float fOuterAngle = 0.0f;
    float fInnerAngle = 0.0f;
    float fShadeParam1 = 0.0f;
    float fAttenuation = 0.0f;  // the stored attenuation over the range
    float fShadeParam2 = 0.0f;
};

class SLight : public SSceneNode {
    ZNV_DECLARE_CLASS(SLight)
public:
    enum { TYPE_POINT = 0, TYPE_DIRECTIONAL = 1, TYPE_SPOT = 2 };

    SLight();

    void Serialize(SArchive& archive) override;
    void PostLoad() override;
    int Clone(SGraphicObject* target) override;
    int GetRenderGroup() const override { return 9; }
    bool IsAnimating() const override { return IsChangingByItself(); }
    bool RaisesEvents() const override { return false; }
    bool CanPick(uint32_t pickFlags) override { return (pickFlags & 0x10) != 0; }

    // After the type or range changed: the local box follows the reach, the lightness is cached.
    void UpdateBound();
    bool IntersectsFrustum(SFrustum& frustum) const;
    // The scene's per-frame choice for a light it collected; cameraPos is the eye.
    void CollectForCamera(SFrustum& frustum, const SVector3& cameraPos);
    void GetLightInfo(SLightShading* out, float lightingPower);
    // Direction of the light: the node's rotation applied to +Z.
    SVector3 GetDirection() const;
    float GetIntensityAt(const SVector3& point, const SVector3& normal, bool twoSided) const;

    uint32_t m_LightType = TYPE_POINT;
    float m_Range = 128.0f;
    float m_InnerAngle = SMath::PI / 6.0f;  // full angles, radians
    float m_OuterAngle = SMath::PI / 3.0f;
    uint32_t m_KeepColour = 0;              // 0: the colour is scaled by the lighting power
    SColorI m_Colour = SColorI(153, 153, 153, 255);
    uint32_t m_Enabled = 1;
    uint32_t m_Visible = 0;                 // set by the scene each frame
    float m_Lightness = 0.0f;
    float m_SortKey = 0.0f;                 // squared eye distance minus squared range
    float m_ShadeParam1 = 0.0f;
    float m_Attenuation = 4.0f;
    float m_ShadeParam2 = 0.0f;
    // Not stored: the scene also hands this light to characters.
    int32_t m_bCharacter = 0;

private:
    void CacheLightness() { m_Lightness = m_Colour.GetAsHSL().z; }
};
