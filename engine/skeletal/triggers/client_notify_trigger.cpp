// Client-notify trigger: the element lookups of the character node's hit registrations.
#include "engine/skeletal/triggers/client_notify_trigger.h"

#include "engine/skeletal/anim_channel.h"

// Not creatable from files yet: their stored bodies are read once the trigger family is complete.
ZNV_IMPLEMENT_ABSTRACT_CLASS(SClientNotifyObject)
ZNV_IMPLEMENT_ABSTRACT_CLASS(SClientNotifyTrigger)

SVector3 SClientNotifyObject::GetPathDirection(const SVector3& point) const
{
    if (m_PathCount < 2 || m_Path.size() < 2)
        return m_DefaultDir;
    const uint32_t count = m_PathCount < m_Path.size() ? m_PathCount : static_cast<uint32_t>(m_Path.size());
    uint32_t nearest = 0;
    float best = 1e8f;
    for (uint32_t d = 1; d < count; ++d) {
        const float dist = (m_Path[d] - point).SquaredLength();
        if (dist < best) {
            best = dist;
            nearest = d;
        }
    }
    SVector3 segment = nearest ? m_Path[nearest] - m_Path[nearest - 1] : m_Path[1] - m_Path[0];
    if (segment.IsNearlyZero())
        return SVector3(-1.0f, -0.0f, -0.0f);
    segment.Normalize();
    return segment;
}

SClientNotifyTrigger::~SClientNotifyTrigger()
{
    for (SClientNotifyObject* o : m_Objects)
        if (o)
            o->Release();
}

void SClientNotifyTrigger::AddObject(SClientNotifyObject* object)
{
    if (object)
        object->AddRef();
    m_Objects.push_back(object);
}

int SClientNotifyTrigger::FireInRange(STriggerType, SSceneNode*, unsigned, float prevFrame, float curFrame,
                                  SMeshAnimChannel* channel)
{
    if (channel == nullptr)
        return 0;
    for (SClientNotifyObject* o : m_Objects)
        if (o && prevFrame < o->m_Frame && o->m_Frame <= curFrame)
            ++channel->m_nNotifyCursor;
    return 0;
}

SClientNotifyObject* SClientNotifyTrigger::FindNotifyObject(float time, int32_t* index, int32_t fallback) const
{
    const int32_t count = static_cast<int32_t>(m_Objects.size());
    if (count == 0) {
        if (index)
            *index = -1;
        return nullptr;
    }
    int32_t found = count - 1;
    if (m_SelectByTime) {
        for (int32_t i = 0; i < count; ++i) {
            const SClientNotifyObject* o = m_Objects[i];
            if (o && o->m_EffectNotify == 0 && o->m_HitStart <= time && time <= o->m_Frame) {
                found = i;
                break;
            }
        }
    } else if (static_cast<uint32_t>(fallback) < static_cast<uint32_t>(count - 1)) {
        found = fallback;
    }
    if (index)
        *index = found;
    return m_Objects[found];
}

SVector3 SClientNotifyTrigger::ComputeHitVector(const SClientNotifyObject* object, const SVector3& target) const
{
    return object ? object->GetPathDirection(target) : SVector3(-1.0f, -0.0f, -0.0f);
}
