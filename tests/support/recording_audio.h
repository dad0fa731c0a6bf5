// An audio system that records the scene sounds engine code plays, for tests that make the facade
// with SSetAudioSystemCreator(&znvtest::RecordingAudio::Create).
#pragma once

#include <string>
#include <vector>

#include "engine/graphic/iaudio_system.h"

namespace znvtest {

class RecordingAudio final : public IAudioSystem {
public:
    struct SceneSound {
        SSceneNode* owner;
        std::string path;
        int32_t flags;
        float range, volume;
    };
    struct Fade {
        SSceneNode* owner;
        std::string path;
        float target;
        bool stopAtEnd;
    };

    int AddRef() override { return ++m_nRef; }
    int Release() override
    {
        if (--m_nRef == 0) {
            Last() = nullptr;
            delete this;
            return 0;
        }
        return m_nRef;
    }
    int GetRef() const override { return m_nRef; }
    bool Init(float, int32_t, int32_t, bool) override { return true; }
    bool PlaySound(const char*, float, float, bool, int32_t, int32_t, int32_t) override { return true; }
    bool PlayNodeSound(const char*, float, bool, int32_t, int32_t, uint32_t) override { return true; }
    bool StopSound(const char*, int32_t) override { return true; }
    void IncreaseSound(const char*, float, int32_t, bool, int32_t) override {}
    void PauseSound(const char*, bool, int32_t) override {}
    void SetSoundVolumeFactor(float) override {}
    void PauseAllSound(bool) override {}
    void StopAllSound() override {}
    void SetMusicVolumeFactor(float) override {}
    float GetMusicVolumeFactor(bool) override { return 1.0f; }
    float GetSoundVolumeFactor(bool) override { return 1.0f; }
    void BeginInterruption() override {}
    void EndInterruption() override {}
    bool PlaySceneSound(SSceneNode* owner, const char* path, int32_t flags, float range, float volume,
                        const SVector3&, float, float) override
    {
        played.push_back({owner, path, flags, range, volume});
        return true;
    }
    bool StopMatchedSound(SSceneNode* owner, SAudioFile*, int32_t) override
    {
        stoppedFor.push_back(owner);
        return true;
    }
    int32_t GetPlayState(SSceneNode*, const char*, int32_t) override { return playState; }
    void IncreaseNodeSound(const char* path, SSceneNode* owner, float target, float, bool stopAtEnd) override
    {
        fades.push_back({owner, path, target, stopAtEnd});
    }

    static IAudioSystem* Create()
    {
        Last() = new RecordingAudio;
        Last()->AddRef();
        return Last();
    }
    // The one made last, while it lives.
    static RecordingAudio*& Last()
    {
        static RecordingAudio* last = nullptr;
        return last;
    }

    std::vector<SceneSound> played;
    std::vector<SSceneNode*> stoppedFor;
    std::vector<Fade> fades;
    int32_t playState = 1;  // what GetPlayState answers

private:
    int m_nRef = 0;
};

}  // namespace znvtest
