// SParticleSound: a sound an emitter may play when it spawns a particle. Kept in emitter bodies,
// shared by cloned emitters (reference counted), never a file of its own.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/graphic_object.h"

class SParticleSound : public SGraphicObject {
    ZNV_DECLARE_CLASS(SParticleSound)
public:
    SParticleSound() = default;

    void Serialize(SArchive& archive) override;

    std::string m_SoundPath;
    float m_RangeMax = 1000.0f;
    float m_RangeMin = 1000.0f;
    float m_VolumeMax = 1.0f;
    float m_VolumeMin = 1.0f;
    float m_ChanceMax = 1.0f;
    float m_ChanceMin = 1.0f;
    float m_Reserved = 1.0f;
    float m_RollOff = 1.0f;
    float m_MaxDistance = 10000.0f;
    uint32_t m_SoundLoop = 0;
};
