// The toolkit's sound hook over the engine's audio system. Main thread only.
#pragma once

#include "zgui/sound_player.h"

class IAudioSystem;

namespace ZGUI {

// play, stop and pause answer 0 when the request reached the audio system, 1 when it was dropped
// (no audio system yet, or an empty name).
class SSoundPlayer : public SoundPlayer {
public:
    // The one player, made on first use, silent until it has an audio system.
    static SSoundPlayer& Instance();

    void SetAudioSystem(IAudioSystem* audio) { m_pAudio = audio; }
    IAudioSystem* GetAudioSystem() const { return m_pAudio; }
    float GetVolume() const { return m_fVolume; }

    int play(const String& sound) override;
    int stop(const String& sound) override;
    int pause(const String& sound, bool pause) override;
    // Later plays take this volume; sounds already playing keep theirs.
    int setVolume(float volume) override;

    SSoundPlayer() = default;
    ~SSoundPlayer() override = default;

private:
    IAudioSystem* m_pAudio = nullptr;
    float m_fVolume = 1.0f;
};

}  // namespace ZGUI
