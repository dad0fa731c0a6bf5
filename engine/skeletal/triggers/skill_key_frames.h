// The skill key-frame trigger with its key frames, and the missile and knock-back records that a
// client-notify element carries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/skeletal/skel_io.h"
#include "engine/skeletal/triggers/mesh_anim_trigger.h"

class SSkillRepresentFrame : public SGraphicObject {
    ZNV_DECLARE_CLASS(SSkillRepresentFrame)
public:
    void Serialize(SArchive& archive) override;
    int Clone(SGraphicObject* out) override;

    float m_Time = 0.0f;
    SVector3 m_Offset;
    float m_RotZ = 0.0f;
    float m_RotX = 0.0f;
    float m_RotY = 0.0f;
    std::string m_BoneName;
    std::string m_EffectName;
};

class SActionSkillMissle : public SGraphicObject {
    ZNV_DECLARE_CLASS(SActionSkillMissle)
public:
    void Serialize(SArchive& archive) override;
    int Clone(SGraphicObject* out) override;

    uint32_t m_MissileKind = 0;
    SVector3 m_VectorA;
    uint32_t m_FlagsA[3] = {0, 0, 0};
    SVector3 m_VectorB;
    SVector3 m_VectorC;
    float m_FloatA = 0.0f;
    float m_FloatB = 0.0f;
    uint32_t m_ValueA = 0;
    int32_t m_IndexA = -1;
    int32_t m_IndexB = -1;
    uint32_t m_ValueB = 0;
    std::string m_MissileName;
};

// Knock-back description: 25 bytes stored.
struct SActionSkillHurtAway {
    float m_Values[4] = {0, 0, 0, 0};
    uint8_t m_HurtFlag = 0;
    uint32_t m_HurtA = 0;
    uint32_t m_HurtB = 0;

    void Serialize(SArchive& archive);
};

class SActionSkilKeyFrames : public SMeshAnimTrigger {
    ZNV_DECLARE_TRIGGER_KIND(SActionSkilKeyFrames)
    ~SActionSkilKeyFrames() override;
    // Its action on a frame window: reports every key frame the window crosses, then the skill's end.
    // Takes a reference; null keeps an empty slot.
    void AddKeyFrame(SSkillRepresentFrame* frame);

    std::vector<SSkillRepresentFrame*> m_KeyFrames;  // one reference each
    float m_SkillEnd = 0.0f;
    float m_SkillValue = 0.0f;
};

template <class T>
void SReleaseElements(std::vector<T*>& list)
{
    for (T* e : list)
        if (e)
            e->Release();
    list.clear();
}

// An owned list of embedded elements of one class, stored as a count and one embedded object per
// slot; objects of another class become empty slots.
template <class T>
void SSerializeElements(SArchive& archive, std::vector<T*>& list)
{
    if (archive.IsStoring()) {
        archive << static_cast<uint32_t>(list.size());
        for (T* e : list)
            SWriteEmbeddedObject(archive, e);
        return;
    }
    SReleaseElements(list);
    uint32_t count = 0;
    // Every slot takes at least its presence word.
    if (!skelio::ReadCount(archive, count, 4))
        return;
    for (uint32_t i = 0; i < count; ++i) {
        SGraphicObject* object = nullptr;
        SReadEmbeddedObject(archive, &object);
        if (object && !object->IsKindOf(T::StaticClass())) {
            object->Release();
            object = nullptr;
        }
        list.push_back(static_cast<T*>(object));
        if (SArFailed())
            return;
    }
}

// out's list becomes a copy of source's: a new element of the class cloned from each.
template <class T>
void SCloneElements(const std::vector<T*>& source, std::vector<T*>& out)
{
    SReleaseElements(out);
    for (T* e : source) {
        T* copy = nullptr;
        if (e) {
            SObject* made = SCRuntime::CreateObject(T::StaticClass());
            if (made) {
                copy = static_cast<T*>(made);
                e->Clone(copy);
            }
        }
        out.push_back(copy);
    }
}
