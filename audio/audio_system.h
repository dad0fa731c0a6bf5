// SAudioSystem: the process-wide sound system over OpenAL: source channels, the sound cache,
// streamed music, pending plays, fades and interruptions.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/graphic/iaudio_system.h"

class SAudioFile;
class SSceneNode;

// Where the device comes from, handed to the system when it is made: the program's is the
// system's own (SSystemAudioDevice); tests hand in openal-soft's loopback device with the context
// attributes it needs.
struct SAudioDeviceProvider {
    // name null: the default device.
    ALCdevice* (*pfnOpenDevice)(const char* name);
    // Attributes of the first context made on the device; null = none.
    const ALCint* pContextAttributes;
};
// The system's own devices (alcOpenDevice), no context attributes.
const SAudioDeviceProvider& SSystemAudioDevice();

enum : int32_t {
    SAUDIO_FLAG_LOOP = 1,
    SAUDIO_FLAG_MUSIC = 2,
    SAUDIO_FLAG_RELATIVE = 8,
};

struct SSourceChannel {
    ALuint source = 0;
    int32_t inUse = 0;
    int32_t refill = 0;
    int32_t paused = 0;
    SSceneNode* owner = nullptr;
    SAudioFile* resource = nullptr;
    int32_t flags = 0;
    float priority = 0.0f;
    float volume = 0.0f;
    float refDistance = 0.0f;
    SVector3 position;
    int32_t streamChannel = -1;
    float fadeTarget = 0.0f;
    float fadeStart = 0.0f;
    float fadeDuration = 0.0f;
    float fadeElapsed = 0.0f;
    int32_t fading = 0;
    int32_t stopAtEnd = 0;
    int32_t key = -1;
    uint32_t startTime = 0;
    uint32_t tag = 0;
};

struct SStreamChannel {
    enum { BUFFERS = 4, BLOCK = 65536 };
    ALuint buffers[BUFFERS] = {};
    int32_t nextBuffer = 0;
    int32_t frequency = 0;
    int32_t loop = 0;
    int32_t inUse = 0;
    int32_t restart = 0;
    int32_t format = 0;
    // Channels of the stream's samples (16-bit each): with the frequency, how long a block plays.
    int32_t channels = 0;
    std::vector<uint8_t> pcm;
    // Decode slot plus 1; 0 = free.
    int32_t streamSlot = 0;
};

struct SDelayPlaySound {
    SSceneNode* owner = nullptr;
    uint32_t key = 0;
    int32_t flags = 0;
    float refDistance = 0.0f;
    float volume = 0.0f;
    SVector3 position;
    int32_t playKey = -1;
    float rolloff = 0.0f;
    float maxDistance = 0.0f;
    uint32_t requestTime = 0;
    uint32_t tag = 0;
};

struct SDelayPlay {
    float fadeTarget = 0.0f;
    int32_t fadeDurationMs = 0;
    int32_t loopGapMs = 0;
    int32_t stopAtEnd = 0;
    int32_t fadePending = 0;
    uint32_t key = 0;
    SSceneNode* owner = nullptr;
    int32_t flags = 0;
    float refDistance = 0.0f;
    float volume = 0.0f;
    float gainScale = 1.0f;
    SVector3 position;
    int32_t playKey = -1;
    float rolloff = 0.0f;
    float maxDistance = 0.0f;
    uint32_t requestTime = 0;
    uint32_t tag = 0;
};

class SAudioSystem final : public IAudioSystem {
public:
    enum {
        MAX_CHANNELS = 32,
        START_LOG_LIMIT = 8,  // starts logged per sound (music starts always are)
        STREAM_CHANNELS = 8,
        STREAM_SLOTS = 16,
        // Queued paths are cut to this field (63 characters and the terminator).
        QUEUED_PATH = 64,
        // Longest path a resource key is made from (the "Music/" prefix included).
        MAX_PATH_LENGTH = 255,
        THROTTLE_WINDOW_MS = 50,
        THROTTLE_COUNT = 4,
        PURGE_MS = 30000,
    };

    // The singleton with one reference added, made on the first call over that device; while it
    // lives, later calls get it with the device it was made with.
    static SAudioSystem* Create(const SAudioDeviceProvider& device);
    // The singleton, or null.
    static SAudioSystem* Instance();

    int AddRef() override { return ++m_nRef; }
    int Release() override;
    int GetRef() const override { return m_nRef; }

    // ---- IAudioSystem (game thread; queued on the facade's ring when it runs multithreaded) ----
    bool Init(float distanceScale, int32_t maxChannels, int32_t ignored, bool useAudioSession) override;
    bool PlaySound(const char* path, float volume, float ignored, bool loop, int32_t ignored2, int32_t key,
                   int32_t loopGapMs) override;
    bool PlayNodeSound(const char* path, float volume, bool loop, int32_t nodeID, int32_t mode,
                       uint32_t tag) override;
    bool StopSound(const char* path, int32_t key) override;
    void IncreaseSound(const char* path, float target, int32_t durationMs, bool stopAtEnd, int32_t key) override;
    void PauseSound(const char* path, bool pause, int32_t key) override;
    void SetSoundVolumeFactor(float factor) override;
    void PauseAllSound(bool pause) override;
    void StopAllSound() override;
    void SetMusicVolumeFactor(float factor) override;
    float GetMusicVolumeFactor(bool unscaled) override { return unscaled ? 1.0f : m_fMusicVolume; }
    float GetSoundVolumeFactor(bool unscaled) override { return unscaled ? 1.0f : m_fSoundVolume; }
    void BeginInterruption() override;
    void EndInterruption() override;

    // ---- Workers and direct operations (engine thread) ----
    bool _PlaySound(const char* path, float volume, bool loop, int32_t key, int32_t loopGapMs);
    bool _PlayNodeSound(const char* path, float volume, bool loop, int32_t nodeID, int32_t mode, uint32_t tag);
    bool _StopSound(const char* path, int32_t key);
    void _IncreaseSound(const char* path, float target, int32_t durationMs, bool stopAtEnd, int32_t key);
    void IncreaseNodeSound(const char* path, SSceneNode* owner, float target, float durationSeconds,
                           bool stopAtEnd) override;
    void _PauseSound(const char* path, bool pause, int32_t key);
    void _PauseAllSound(bool pause);
    void _StopAllSound(bool spareProtected) override;
    void _SetSoundVolumeFactor(float factor);
    void _SetMusicVolumeFactor(float factor);
    bool PlaySceneSound(SSceneNode* owner, const char* path, int32_t flags, float refDistance, float volume,
                        const SVector3& position, float rolloff, float maxDistance) override;
    bool StopMatchedSound(SSceneNode* owner, SAudioFile* resource, int32_t key) override;
    void PauseMatchedSound(SSceneNode* owner, SAudioFile* resource, bool pause, int32_t key);
    // 0 playing or pending, 1 stopped or absent, 2 paused.
    int32_t GetPlayState(SSceneNode* owner, const char* path, int32_t key) override;
    // The same for an already found resource (null: 1), without the path's work.
    int32_t GetPlayState(SSceneNode* owner, SAudioFile* resource, int32_t key);
    int32_t GetSoundState(const char* path, int32_t key);
    void SetMusicGain(const char* path, float scale);
    void SetSilenced(bool on);
    void Update(float elapsed, const SVector3& position, const SVector3& up, const SVector3& forward);
    // Milliseconds until Update next has work that cannot wait (0: at every frame, while a fade
    // runs; a music block's play time while music streams); SAudioEngineHooks::kNoDue: none.
    uint32_t NextUpdateDueIn() const;
    void OnSoundLoaded(int32_t result, SAudioFile* resource);
    bool ReleaseSoundData(SAudioFile* resource);

    // The cached resource of a path, made and cached on first use; null for paths that name no
    // sound or music.
    SAudioFile* FindSound(const char* path);
    // 0 loaded, 1 loading (a load is requested for an unloaded one), 2 unavailable.
    int32_t GetLoadState(SAudioFile* resource);
    float ComputePriority(const SVector3& position, float volume, float refDistance, int32_t flags) const;
    // Reads the OpenAL error; logs it with the operation and reports true when one was set.
    bool CheckALError(const char* operation);

    // ---- State (tests and engine code) ----
    bool IsInitialised() const { return m_bInitialised; }
    bool IsAllPaused() const { return m_bAllPaused; }
    int32_t GetChannelCount() const { return m_nChannels; }
    float GetDistanceScale() const { return m_fDistanceScale; }
    const std::vector<SSourceChannel>& GetChannels() const { return m_Channels; }
    const SStreamChannel& GetStreamChannel(int32_t i) const { return m_StreamChannels[i]; }
    const std::vector<SDelayPlay>& GetPendingMusic() const { return m_DelayPlays; }
    const std::vector<SDelayPlaySound>& GetPendingSounds() const { return m_DelaySounds; }
    size_t GetCacheSize() const { return m_Cache.size(); }
    // Changes whenever a cached resource may have been freed; unique across system instances, so
    // a resource found under one value is still alive while the value holds.
    uint32_t GetCacheGeneration() const { return m_nCacheGeneration; }
    ALCdevice* GetDevice() const { return m_pDevice; }
    ALCcontext* GetContext() const { return m_pContext; }
    const SVector3& GetListenerPosition() const { return m_ListenerPos; }
    // The audio session's interruption listener (state 1 began, 0 ended).
    void AudioSessionInterruption(uint32_t state);
    bool IsResumeRetryPending() const { return m_nResumeRetry.load(std::memory_order_acquire) != 0; }
    // The device is paused while no source plays (where the device can pause).
    bool IsDevicePaused() const { return m_bDevicePaused; }

private:
    explicit SAudioSystem(const SAudioDeviceProvider& device) : m_Device(device) {}
    ~SAudioSystem();
    void Shutdown();

    bool PlayOnChannel(SSceneNode* owner, SAudioFile* resource, int32_t flags, float refDistance, float volume,
                       const SVector3& position, float rolloff, float maxDistance, int32_t key, int32_t loopGapMs,
                       uint32_t tag);
    void StopChannel(SSourceChannel& channel);
    void StopChannelAt(size_t index) { StopChannel(m_Channels[index]); }
    int32_t AllocStreamChannel();
    void UpdateDelayedPlays();
    float KindFactor(const SSourceChannel& channel) const
    {
        return (channel.flags & SAUDIO_FLAG_MUSIC) ? m_fMusicVolume : m_fSoundVolume;
    }
    void ApplyGain(SSourceChannel& channel);
    bool RenderingOff() const;
    void EraseDelayPlay(uint32_t key);
    void SuspendAudioForInterruption();
    int32_t ResumeAudioAfterInterruption();
    void FailStream(SAudioFile* resource, int32_t streamChannel, int32_t slot);
    // Every source start goes through here: the device runs again first.
    void PlaySource(ALuint source);
    void ResumeDevice(bool evenIfRunning = false);
    // Pauses the device while no source of this system nor any voice output plays.
    void UpdateDevicePause();
    void SetListener(const SVector3& position, const SVector3& forward, const SVector3& up);

    int m_nRef = 0;
    std::vector<SSourceChannel> m_Channels;
    const SAudioDeviceProvider m_Device;
    ALCdevice* m_pDevice = nullptr;
    ALCcontext* m_pContext = nullptr;
    float m_fDistanceScale = 1.0f;
    int32_t m_nChannels = MAX_CHANNELS;
    float m_fRolloff = 2.0f;
    float m_fDoppler = 1.0f;
    SVector3 m_ListenerPos;
    std::map<uint32_t, SAudioFile*> m_Cache;
    uint32_t m_nCacheGeneration = NextCacheGeneration();
    static uint32_t NextCacheGeneration();
    SStreamChannel m_StreamChannels[STREAM_CHANNELS];
    std::vector<SDelayPlay> m_DelayPlays;
    std::vector<SDelayPlaySound> m_DelaySounds;
    bool m_bInitialised = false;
    float m_fSoundVolume = 1.0f;
    float m_fMusicVolume = 1.0f;
    uint32_t m_nLastPurge = 0;
    bool m_bAllPaused = false;
    // Starts logged per sound (by key): the first few of each sound, every one of music.
    std::map<uint32_t, int32_t> m_StartsLogged;
    bool m_bSilenced = false;
    // Written by the session's listener (main thread), read by the frame update.
    std::atomic<int32_t> m_nResumeRetry{0};
    int m_nSessionListener = 0;
    LPALCDEVICEPAUSESOFT m_pfnPauseDevice = nullptr;
    LPALCDEVICERESUMESOFT m_pfnResumeDevice = nullptr;
    bool m_bDevicePaused = false;
    uint32_t m_nOutputStarts = 0;
    // What the listener was last given: the library recomputes every source when it changes.
    bool m_bListenerSet = false;
    SVector3 m_LastListenerPos;
    SVector3 m_ListenerForward;
    SVector3 m_ListenerUp;
};

// The creator of the facade's table (pfnCreateAudioSystem) that its GetAudioSystem calls: the
// singleton with one reference for the facade, over the system's own device.
IAudioSystem* SCreateAudioSystem();
// The system's frame update and silencing, for the facade's table beside its creator.
const SAudioEngineHooks* SGetAudioEngineHooks();
