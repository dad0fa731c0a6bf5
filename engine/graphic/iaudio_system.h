// IAudioSystem: the engine's sound system as the game and the UI call it.
#pragma once

#include <cstdint>

#include "engine/core/math.h"
#include "engine/core/object.h"

class SSceneNode;
class SAudioFile;

// Game thread. In multithreaded mode the state-changing operations are queued on the facade's
// command ring; paths are cut to 63 characters there.
class IAudioSystem : public IZenvor {
public:
    virtual bool Init(float distanceScale, int32_t maxChannels, int32_t ignored, bool useAudioSession) = 0;
    virtual bool PlaySound(const char* path, float volume, float ignored, bool loop, int32_t ignored2, int32_t key,
                           int32_t loopGapMs) = 0;
    virtual bool PlayNodeSound(const char* path, float volume, bool loop, int32_t nodeID, int32_t mode,
                               uint32_t tag) = 0;
    virtual bool StopSound(const char* path, int32_t key) = 0;
    virtual void IncreaseSound(const char* path, float target, int32_t durationMs, bool stopAtEnd, int32_t key) = 0;
    virtual void PauseSound(const char* path, bool pause, int32_t key) = 0;
    virtual void SetSoundVolumeFactor(float factor) = 0;
    virtual void PauseAllSound(bool pause) = 0;
    virtual void StopAllSound() = 0;
    virtual void SetMusicVolumeFactor(float factor) = 0;
    virtual float GetMusicVolumeFactor(bool unscaled) = 0;
    virtual float GetSoundVolumeFactor(bool unscaled) = 0;
    virtual void BeginInterruption() = 0;
    virtual void EndInterruption() = 0;

    // ---- Engine thread: sounds of scene objects (effects, triggers) ----
    // Plays path for owner at position; flags 1 loop, 8 listener-relative. False when nothing plays.
    virtual bool PlaySceneSound(SSceneNode* owner, const char* path, int32_t flags, float refDistance, float volume,
                                const SVector3& position, float rolloff, float maxDistance) = 0;
    // Stops the channels and pending plays that match; null owner, null resource and key -1 match
    // anything. True when a channel stopped.
    virtual bool StopMatchedSound(SSceneNode* owner, SAudioFile* resource, int32_t key) = 0;
    // Stops every channel and clears the delayed plays; spareProtected keeps protected owners'.
    virtual void _StopAllSound(bool spareProtected) = 0;
    // 0 playing or pending, 1 stopped or absent, 2 paused; null owner and key -1 match anything.
    virtual int32_t GetPlayState(SSceneNode* owner, const char* path, int32_t key) = 0;
    // Fades owner's sounds of path toward target over the seconds, stopping them at the end if asked.
    virtual void IncreaseNodeSound(const char* path, SSceneNode* owner, float target, float durationSeconds,
                                   bool stopAtEnd) = 0;

protected:
    ~IAudioSystem() = default;
};

// The creator in the facade's table that its GetAudioSystem calls, before Init too, for the
// singleton (one reference, the facade's); null when the system cannot be made.
typedef IAudioSystem* (*SAudioSystemCreator)();

// The engine-thread half of the audio system that the facade drives: the frame update (after the
// scene update, with the listener's place) and silencing while rendering is off. The facade's
// table carries them beside the audio system's creator; a null function is none.
struct SAudioEngineHooks {
    static constexpr uint32_t kNoDue = 0xffffffffu;
    void (*pfnUpdate)(float elapsed, const SVector3& position, const SVector3& up, const SVector3& forward);
    void (*pfnSetSilenced)(bool on);
    // Milliseconds until the frame update next has work that cannot wait (a music block to
    // refill, a fade's step); kNoDue: none. A resting engine runs its next frame by then.
    uint32_t (*pfnNextDueIn)();
};
