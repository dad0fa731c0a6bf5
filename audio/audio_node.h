// SAudio: the scene node that makes a place in the world emit an ambient or repeated sound.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/scene_node.h"

class SAudioFile;
class SAudioSystem;

class SAudio : public SSceneNode {
    ZNV_DECLARE_CLASS(SAudio)
public:
    // Reference distances above this ignore the ambient-sound switch.
    static constexpr float AMBIENT_SWITCH_LIMIT = 1000000.0f;
    enum { PICK_FLAG = 0x20 };

    SAudio();
    // Stops the node's sound.
    ~SAudio() override;

    void Serialize(SArchive& archive) override;
    uint32_t GetMemBytes() override;
    void Render(IRenderInterface* ri, SViewport* viewport) override {}
    // Engine thread: starts, resumes or stops the sound by the camera's distance.
    void Update(float seconds) override;
    int LineCheck(const SVector3& start, const SVector3& end, uint32_t flags, SVector3* hitPoint,
                  float* distance) override
    {
        return 0;
    }
    bool CanPick(uint32_t pickFlags) override { return (pickFlags & PICK_FLAG) != 0; }
    // A sound draws nothing.
    bool IsAnimating() const override { return IsChangingByItself(); }

    void SetSound(const std::string& path)
    {
        m_strPath = path;
        m_bResolved = false;
    }
    const std::string& GetSound() const { return m_strPath; }
    void SetVolume(float v) { m_fVolume = v; }
    void SetRange(float refDistance, float maxDistance)
    {
        m_fRefDistance = refDistance;
        m_fMaxDistance = maxDistance;
    }
    void SetRolloff(float r) { m_fRolloff = r; }
    void SetInterval(float seconds) { m_fInterval = seconds; }
    float GetVolume() const { return m_fVolume; }
    float GetSecondScale() const { return m_fSecondScale; }
    float GetRefDistance() const { return m_fRefDistance; }
    float GetMaxDistance() const { return m_fMaxDistance; }
    float GetRolloff() const { return m_fRolloff; }
    float GetInterval() const { return m_fInterval; }
    uint32_t GetLastPlay() const { return m_nLastPlay; }

private:
    void Play();
    void Stop();
    // The path's cached resource, found once per path and again after the cache may have freed
    // it; a path that names no sound is looked up (and its message logged) once.
    SAudioFile* Resource(SAudioSystem* audio);

    float m_fVolume = 1.0f;
    float m_fSecondScale = 1.0f;
    float m_fRefDistance = 32.0f;
    float m_fMaxDistance = 3200.0f;
    std::string m_strPath;
    float m_fRolloff = 1.0f;
    float m_fInterval = 0.0f;
    uint32_t m_nLastPlay = 0;
    SAudioFile* m_pResource = nullptr;
    uint32_t m_nResourceGeneration = 0;
    bool m_bResolved = false;
};
