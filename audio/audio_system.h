// SAudioSystem: the process-wide sound system. For now a silent body: it accepts every call,
// keeps the volume factors and plays nothing, so the game runs without a sound device.
#pragma once

#include <cstdint>

#include "engine/graphic/iaudio_system.h"

class SAudioSystem final : public IAudioSystem {
public:
    // The singleton with one reference added (created on the first call). Engine thread.
    static SAudioSystem* Create();
    // The singleton, or null.
    static SAudioSystem* Instance();

    int AddRef() override { return ++m_nRef; }
    int Release() override;
    int GetRef() const override { return m_nRef; }

    bool Init(float distanceScale, int32_t maxChannels, int32_t ignored, bool useAudioSession) override;
    bool PlaySound(const char* path, float volume, float ignored, bool loop, int32_t ignored2, int32_t key,
                   int32_t loopGapMs) override;
    bool PlayNodeSound(const char* path, float volume, bool loop, int32_t nodeID, int32_t mode,
                       uint32_t tag) override;
    bool StopSound(const char* path, int32_t key) override { return m_bInitialised; }
    void IncreaseSound(const char* path, float target, int32_t durationMs, bool stopAtEnd, int32_t key) override {}
    void PauseSound(const char* path, bool pause, int32_t key) override {}
    void SetSoundVolumeFactor(float factor) override { m_fSoundVolume = factor; }
    void PauseAllSound(bool pause) override { m_bAllPaused = pause; }
    void StopAllSound() override {}
    void SetMusicVolumeFactor(float factor) override { m_fMusicVolume = factor; }
    float GetMusicVolumeFactor(bool unscaled) override { return m_fMusicVolume; }
    float GetSoundVolumeFactor(bool unscaled) override { return m_fSoundVolume; }
    void BeginInterruption() override {}
    void EndInterruption() override {}

    bool IsInitialised() const { return m_bInitialised; }
    bool IsAllPaused() const { return m_bAllPaused; }
    int32_t GetChannelCount() const { return m_nChannels; }
    float GetDistanceScale() const { return m_fDistanceScale; }

private:
    SAudioSystem() = default;
    ~SAudioSystem() = default;

    int m_nRef = 0;
    float m_fDistanceScale = 1.0f;
    int32_t m_nChannels = 32;
    bool m_bInitialised = false;
    float m_fSoundVolume = 1.0f;
    float m_fMusicVolume = 1.0f;
    bool m_bAllPaused = false;
};

// The creator the facade's GetAudioSystem calls once registered: the singleton with one
// reference for the facade.
IAudioSystem* SCreateAudioSystem();
