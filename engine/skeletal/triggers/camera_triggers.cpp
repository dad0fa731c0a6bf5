// Camera shake, screen blur, camera stop and camera follow triggers.
#include "engine/skeletal/triggers/camera_triggers.h"

#include "engine/core/frustum.h"
#include "engine/core/scene_node.h"
#include "engine/core/scene_services.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/graphic_hooks.h"
#include "engine/skeletal/skel_io.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/world/engine_capability_table.h"

// Saves, copies, resets and fires the animation triggers that shake the camera or blur the screen,
// along with two kinds that mainly carry stored numbers. Each Serialize runs the base class first
// and then handles its own fields in one fixed order, which writer and reader must share. The
// shake and blur actions take their settings from the trigger's fields and look up the scene
// services, and through them or the graphic object the camera or post processor, anew on each
// call. No state is therefore carried here from one firing to the next.
ZNV_IMPLEMENT_CLASS(SCameraShakeTrigger)
ZNV_IMPLEMENT_CLASS(SCameraStopTrigger)
ZNV_IMPLEMENT_CLASS(SCameraFollowControl)
ZNV_IMPLEMENT_CLASS(SAnimMoveFuzzyTrigger)

namespace {

}  // namespace

// ---- Camera shake ----------------------------------------------------------------------------------

void SCameraShakeTrigger::Serialize(SArchive& ar)
{
    SMeshAnimTrigger::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_Duration;
        skelio::Write(ar, m_ShakeVector);
        skelio::Write(ar, m_Frequency);
        skelio::Write(ar, m_Amplitude);
        ar << m_ShakeValue << m_Range << m_ShakeFlagA << m_ShakeFlagB << m_ByDistance << m_NeedNode;
        return;
    }
    // The && chain stops at the first read that fails, so the fields after it keep the values they
    // had. Its order must stay that of the writing branch, where m_Frequency comes before
    // m_Amplitude.
    SArRead(ar, m_Duration) && skelio::Read(ar, m_ShakeVector) && skelio::Read(ar, m_Frequency) &&
        skelio::Read(ar, m_Amplitude) && SArRead(ar, m_ShakeValue) && SArRead(ar, m_Range) &&
        SArRead(ar, m_ShakeFlagA) && SArRead(ar, m_ShakeFlagB) && SArRead(ar, m_ByDistance) && SArRead(ar, m_NeedNode);
}

int SCameraShakeTrigger::Clone(SGraphicObject* out)
{
    // When the base step refuses the target, nothing of this class is copied, yet the result is
    // still 1; the return value does not tell a caller whether the fields arrived.
    if (!STriggerCloneBase(this, out))
        return 1;
    SCameraShakeTrigger* t = static_cast<SCameraShakeTrigger*>(out);
    t->m_Duration = m_Duration;
    t->m_ShakeVector = m_ShakeVector;
    t->m_Amplitude = m_Amplitude;
    t->m_Frequency = m_Frequency;
    t->m_ShakeValue = m_ShakeValue;
    t->m_Range = m_Range;
    t->m_ShakeFlagA = m_ShakeFlagA;
    t->m_ShakeFlagB = m_ShakeFlagB;
    t->m_ByDistance = m_ByDistance;
    t->m_ShakeExtra = m_ShakeExtra;
    return 1;
}

void SCameraShakeTrigger::Reset()
{
    SMeshAnimTrigger::Reset();
    m_Duration = 1.0f;
    m_ShakeVector = m_Amplitude = m_Frequency = SVector3(10.0f, 10.0f, 10.0f);
    m_ShakeValue = 10.0f;
    m_Range = 100.0f;
    m_ShakeFlagA = 1;
    m_ShakeFlagB = 0;
    m_ByDistance = 1;
    m_NeedNode = 0;
}

int SCameraShakeTrigger::FireInRange(STriggerType, SSceneNode* node, unsigned, float, float, SMeshAnimChannel*)
{
    if (node == nullptr || !IsActiveFor(AsCharacter(node)))
        return 0;
    ISceneServices* services = SGetSceneServices();
    SCamera* camera = services ? services->GetCamera() : nullptr;
    if (camera == nullptr)
        return 0;
    // The node's factor scales amplitude and frequency alike; duration, shake vector and shake
    // value reach the camera unscaled.
    const float k = node->GetCameraShakeFactor();
    SVector3 amplitude = m_Amplitude * k;
    SVector3 frequency = m_Frequency * k;
    if (m_ByDistance) {
        const float d = (camera->GetPosition(0) - node->GetPosition()).Length();
        const float range = m_Range * services->GetWorldScale();
        // Written as a negated comparison so that a NaN distance is refused too. As a length is
        // not negative, passing this test also means range is above 0, which the division below
        // relies on.
        if (!(d < range))
            return 0;
        // The falloff is steep because s is squared: at distance 0 the factor is 1, while at half
        // the range s = 1 / (0.5 * 10 + 1) = 1/6, leaving 1/36 of the amplitude and frequency.
        const float s = 1.0f / (d / range * 10.0f + 1.0f);
        amplitude = amplitude * (s * s);
        frequency = frequency * (s * s);
    }
    camera->Shake(m_Duration, m_ShakeVector, amplitude, frequency, m_ShakeValue, m_ShakeExtra,
                  static_cast<int32_t>(m_ShakeFlagA), static_cast<int32_t>(m_ShakeFlagB), 0.0f, 0.0f, 0.0f, 0.0f);
    return 0;
}

// ---- Camera stop and follow ------------------------------------------------------------------------

void SCameraStopTrigger::Serialize(SArchive& ar)
{
    SMeshAnimTrigger::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_StopA << m_StopB << m_StopC;
        return;
    }
    SArRead(ar, m_StopA) && SArRead(ar, m_StopB) && SArRead(ar, m_StopC);
}

int SCameraStopTrigger::Clone(SGraphicObject* out)
{
    if (!STriggerCloneBase(this, out))
        return 1;
    SCameraStopTrigger* t = static_cast<SCameraStopTrigger*>(out);
    t->m_StopA = m_StopA;
    t->m_StopB = m_StopB;
    t->m_StopC = m_StopC;
    return 1;
}

int SCameraStopTrigger::FireInRange(STriggerType, SSceneNode*, unsigned, float, float, SMeshAnimChannel*)
{
    // Only m_StopC decides the result; m_StopA and m_StopB are loaded, saved and copied but have
    // no part in it.
    return m_StopC > 0.0f ? 1 : 0;
}

void SCameraStopTrigger::Reset()
{
    SMeshAnimTrigger::Reset();
    m_StopA = m_StopB = m_StopC = 0.0f;
}

void SCameraFollowControl::Serialize(SArchive& ar)
{
    SMeshAnimTrigger::Serialize(ar);
    if (ar.IsStoring()) {
        // The stored order is B, A, C, unlike the declaration order, and the reader below follows
        // it. Sorting the names in one branch alone would swap two values on load.
        ar << m_FollowB << m_FollowA << m_FollowC;
        return;
    }
    SArRead(ar, m_FollowB) && SArRead(ar, m_FollowA) && SArRead(ar, m_FollowC);
}

// ---- Screen blur -----------------------------------------------------------------------------------

void SAnimMoveFuzzyTrigger::Serialize(SArchive& ar)
{
    SMeshAnimTrigger::Serialize(ar);
    if (ar.IsStoring()) {
        // The fade-in switch is stored twice; readers keep the second copy.
        ar << m_FadeIn << m_HoldTime << m_FadeInTime << m_FadeOutTime << m_FadeIn << m_FadeOut << m_Strength;
        return;
    }
    // The first m_FadeIn read has to stay although the second overwrites it: it consumes the
    // leading copy, so that m_HoldTime and the rest line up with what was written.
    SArRead(ar, m_FadeIn) && SArRead(ar, m_HoldTime) && SArRead(ar, m_FadeInTime) && SArRead(ar, m_FadeOutTime) &&
        SArRead(ar, m_FadeIn) && SArRead(ar, m_FadeOut) && SArRead(ar, m_Strength);
}

int SAnimMoveFuzzyTrigger::Clone(SGraphicObject* out)
{
    if (!STriggerCloneBase(this, out))
        return 1;
    SAnimMoveFuzzyTrigger* t = static_cast<SAnimMoveFuzzyTrigger*>(out);
    t->m_HoldTime = m_HoldTime;
    t->m_FadeIn = m_FadeIn;
    t->m_FadeOut = m_FadeOut;
    t->m_FadeInTime = m_FadeInTime;
    t->m_FadeOutTime = m_FadeOutTime;
    t->m_Strength = m_Strength;
    return 1;
}

void SAnimMoveFuzzyTrigger::Reset()
{
    SMeshAnimTrigger::Reset();
    m_HoldTime = 0.2f;
    m_FadeIn = m_FadeOut = 0;
    m_FadeInTime = m_FadeOutTime = 0.0f;
    m_Strength = 1.0f;
}

int SAnimMoveFuzzyTrigger::FireInRange(STriggerType, SSceneNode* node, unsigned, float, float, SMeshAnimChannel*)
{
    ISceneServices* services = SGetSceneServices();
    // The character test comes first, so node->GetID() is reached only for a node that passed it.
    // Other characters playing the same animation leave the screen alone.
    if (AsCharacter(node) == nullptr || services == nullptr || services->GetFocusNodeID() != node->GetID())
        return 1;
    const SEngineCapability& level = SGetEngineCapabilityTable().Current();
    // Both capability switches must be on; either one being off skips the blur, and the result is
    // 1 as on every other path.
    if (!level.m_UsePostRender || !level.m_UsePostMotionBlur)
        return 1;
    SGraphic* graphic = SGraphic::Instance();
    IPostRenderProcessor* post = graphic ? graphic->GetPostRender() : nullptr;
    if (post == nullptr)
        return 1;
    // From here the post processor holds the settings and times the blur itself; the trigger does
    // not follow its progress or switch it off.
    post->SetFuzzyMode(1);
    post->SetFuzzyHoldTime(m_HoldTime);
    post->SetFuzzyFadeIn(m_FadeIn, m_FadeInTime);
    post->SetFuzzyFadeOut(m_FadeOut, m_FadeOutTime);
    post->SetFuzzyStrength(m_Strength);
    return 1;
}
