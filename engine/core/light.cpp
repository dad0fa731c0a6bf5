// SLight: its stored body, bounds, the scene's per-frame choice, the shading record and the
// intensity effects light themselves with.
#include "engine/core/light.h"

#include <algorithm>
#include <cmath>

#include "engine/core/frustum.h"

// Stores, copies and bounds a light, decides each frame whether a camera sees it, and computes the
// light it gives at a point. PostLoad and UpdateBound derive the local box from type and range and
// cache the colour's lightness. CollectForCamera depends on that cache, so a changed colour
// affects the choice only after one of them has run. GetLightInfo hands the raw parameters to a
// renderer, while GetIntensityAt evaluates the light on the CPU.
ZNV_IMPLEMENT_CLASS(SLight)

namespace {

constexpr float DIRECTIONAL_HALF = 524288.0f;
constexpr float EPSILON = 1e-8f;

// A vector shorter than EPSILON becomes zero instead of being divided, so a point lying on the
// light itself has no direction and its falloff comes out as 0.
SVector3 Unit(const SVector3& v)
{
    const float l = v.Length();
    return l < EPSILON ? SVector3() : v / l;
}

// Two-sided or not, the surface faces the light when the normal points against the ray.
float Falloff(float d, float range, const SVector3& l, const SVector3& n, bool twoSided)
{
    const float c = l.Dot(n);
    const float s = twoSided && c > 0.0f ? c : -c;
    if (s < 0.0f) return 0.0f;
    // Callers guarantee 0 <= d <= range and range > 0. The curve runs smoothly from 2s at the
    // light to 0 at the range; at half the range it is 1 - 0.75 + 0.25 = 0.5, giving s.
    const float e = d / range;
    return 2.0f * s * (1.0f - 3.0f * e * e + 2.0f * e * e * e);
}

}  // namespace

SLight::SLight()
{
    SetLocalBox(SBox(SVector3(-50, -50, -50), SVector3(50, 50, 50)));
}

void SLight::Serialize(SArchive& archive)
{
    // The base body comes first, and the fields below must keep the same order and width in both
    // branches, since the format has no tags.
    SSceneNode::Serialize(archive);
    if (archive.IsStoring()) {
        const uint32_t colour = m_Colour.ToARGB();
        archive << m_LightType << m_Range << m_InnerAngle << m_OuterAngle << m_KeepColour << colour << colour
                << m_Enabled << m_ShadeParam1 << m_Attenuation << m_ShadeParam2;
        return;
    }
    // Seeded with the current colour; a read that does not fit leaves its target unchanged, so a
    // cut body keeps the earlier values.
    uint32_t first = m_Colour.ToARGB(), second = first;
    SArRead(archive, m_LightType);
    SArRead(archive, m_Range);
    SArRead(archive, m_InnerAngle);
    SArRead(archive, m_OuterAngle);
    SArRead(archive, m_KeepColour);
    SArRead(archive, first);
    // The file repeats the colour; the second copy is the one that counts.
    if (SArRead(archive, second)) m_Colour = SColorI::FromARGB(second);
    SArRead(archive, m_Enabled);
    SArRead(archive, m_ShadeParam1);
    SArRead(archive, m_Attenuation);
    SArRead(archive, m_ShadeParam2);
}

void SLight::PostLoad()
{
    const float h = m_LightType == TYPE_DIRECTIONAL ? DIRECTIONAL_HALF : m_Range;
    SetLocalBox(SBox(SVector3(-h, -h, -h), SVector3(h, h, h)));
    MarkWorldBoxDirty();
    CacheLightness();
}

void SLight::UpdateBound()
{
    SBox box;
    if (m_LightType == TYPE_DIRECTIONAL)
        box.SetInfinite();
    else
        box.SetExtents(SVector3(-m_Range, -m_Range, -m_Range), SVector3(m_Range, m_Range, m_Range));
    SetLocalBox(box);
    CacheLightness();
}

int SLight::Clone(SGraphicObject* target)
{
    if (!SSceneNode::Clone(target)) return 0;
    if (target && target->IsKindOf(&ZNV_RUNTIME_CLASS(SLight))) {
        SLight* t = static_cast<SLight*>(target);
        t->m_LightType = m_LightType;
        t->m_Range = m_Range;
        t->m_InnerAngle = m_InnerAngle;
        t->m_OuterAngle = m_OuterAngle;
        t->m_KeepColour = m_KeepColour;
        t->m_Colour = m_Colour;
        t->m_Enabled = m_Enabled;
        // The cached lightness travels with the colour, so the copy needs no recomputation. The
        // per-frame m_Visible and m_SortKey are not copied.
        t->m_Lightness = m_Lightness;
        t->m_ShadeParam1 = m_ShadeParam1;
        t->m_Attenuation = m_Attenuation;
        t->m_ShadeParam2 = m_ShadeParam2;
    }
    return 1;
}

bool SLight::IntersectsFrustum(SFrustum& frustum) const
{
    if (m_LightType == TYPE_DIRECTIONAL) return true;
    if (m_LightType != TYPE_POINT && m_LightType != TYPE_SPOT) return false;
    // A spot light is tested by the box of its whole range, ignoring the cone, so it may pass
    // while its cone is out of view.
    const SVector3 r(m_Range, m_Range, m_Range);
    return frustum.IsVisible(SBox(GetPosition() - r, GetPosition() + r));
}

void SLight::CollectForCamera(SFrustum& frustum, const SVector3& cameraPos)
{
    // Cleared first, so that each early return leaves the light unselected.
    m_Visible = 0;
    m_SortKey = 0.0f;
    if (!m_Enabled || !IntersectsFrustum(frustum)) return;
    if (m_LightType == TYPE_DIRECTIONAL) {
        m_Visible = 1;
        return;
    }
    if (m_Lightness <= 0.0f) return;
    m_Visible = 1;
    // Negative while the eye is within range: at distance 100 with range 128 it is 10000 - 16384 =
    // -6384. Directional lights keep 0.
    m_SortKey = (GetPosition() - cameraPos).SquaredLength() - m_Range * m_Range;
}

SVector3 SLight::GetDirection() const { return GetRotation() * SVector3(0.0f, 0.0f, 1.0f); }

void SLight::GetLightInfo(SLightShading* out, float lightingPower)
{
    if (!out) return;
    out->nType = m_LightType == TYPE_SPOT ? uint32_t(TYPE_POINT) : m_LightType;
    out->Colour = m_KeepColour ? m_Colour : m_Colour * lightingPower;
    out->Position = GetPosition();
    out->Direction = GetDirection();
    out->fRange = m_Range;
    out->fOuterAngle = m_OuterAngle;
    out->fInnerAngle = m_InnerAngle;
    out->fShadeParam1 = m_ShadeParam1;
    // With the defaults this is 4 / 128 = 0.03125; a zero range gives 0 instead of a division by
    // zero.
    out->fAttenuation = m_Range != 0.0f ? m_Attenuation / m_Range : 0.0f;
    out->fShadeParam2 = m_ShadeParam2;
}

float SLight::GetIntensityAt(const SVector3& point, const SVector3& normal, bool twoSided) const
{
    if (m_LightType == TYPE_DIRECTIONAL) {
        const float dn = Unit(GetDirection()).Dot(normal);
        return dn <= 0.0f ? -dn : 0.0f;
    }
    const SVector3 v = point - GetPosition();
    const float d = v.Length();
    // A light without reach lights nothing (and never divides by its range).
    if (d > m_Range || m_Range <= 0.0f) return 0.0f;
    if (m_LightType != TYPE_SPOT) return Falloff(d, m_Range, Unit(v), normal, twoSided);
    const SVector3 axis = Unit(GetDirection());
    // Rounding can push the dot product of two unit vectors just past 1, where acos would return
    // NaN.
    const double c = std::max(-1.0, std::min(1.0, double(Unit(v).Dot(axis))));
    const double theta = std::acos(c);
    // The stored angles are full cone angles, hence the halves: the default outer angle of 60
    // degrees reaches 30 degrees from the axis.
    if (theta > m_OuterAngle / 2.0) return 0.0f;
    double factor = 1.0;
    if (theta > m_InnerAngle / 2.0) {
        const double co = std::cos(m_OuterAngle / 2.0), ci = std::cos(m_InnerAngle / 2.0);
        // Goes from 1 at the inner cone to 0 at the outer. The small exponent keeps most of the
        // rim bright: halfway between the cosines it is still about 0.87. The max keeps pow from a
        // negative base, which would yield NaN.
        factor = ci != co ? std::pow(std::max(0.0, (c - co) / (ci - co)), 0.2) : 0.0;
    }
    // Facing is judged against the cone's axis, not the ray to the point; the distance is still
    // the real one.
    return float(factor) * Falloff(d, m_Range, axis, normal, twoSided);
}
