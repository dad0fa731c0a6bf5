// A recording audio system: the sounds played by path go as text lines into a log, the scene
// sounds, fades, volume factors and interruptions into fields. Counts its references from one
// (its owner's); one made by Create (for SGraphicParts::pfnCreateAudioSystem) deletes itself at
// zero.
#pragma once

#include <string>
#include <vector>

#include "engine/graphic/iaudio_system.h"
#include "tests/support/call_log.h"

namespace znvtest {

class RecordingAudio : public IAudioSystem {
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
        float seconds;
    };

    // Into a log of its own, or into a log it shares with other recorders.
    RecordingAudio() : m_Log(m_OwnLog) {}
    explicit RecordingAudio(CallLog& log) : m_Log(log) {}
    virtual ~RecordingAudio() = default;

    int AddRef() override { return ++m_nRefs; }
    int Release() override
    {
        const int left = --m_nRefs;
        if (left == 0 && m_bMade) {
            if (Last() == this) Last() = nullptr;
            delete this;
        }
        return left;
    }
    int GetRef() const override { return m_nRefs; }
    bool Init(float, int32_t, int32_t, bool) override { return true; }
    bool PlaySound(const char* path, float volume, float f, bool loop, int32_t a, int32_t key, int32_t gap) override
    {
        m_Log.push_back(calls::Call("PlaySound", calls::Text(path), volume, f, loop, a, key, gap));
        return true;
    }
    bool PlayNodeSound(const char* path, float volume, bool loop, int32_t node, int32_t mode, uint32_t tag) override
    {
        m_Log.push_back(calls::Call("PlayNodeSound", calls::Text(path), volume, loop, node, mode, tag));
        return true;
    }
    bool StopSound(const char*, int32_t) override { return true; }
    void IncreaseSound(const char* path, float target, int32_t ms, bool stop, int32_t key) override
    {
        m_Log.push_back(calls::Call("IncreaseSound", calls::Text(path), target, ms, stop, key));
    }
    void PauseSound(const char*, bool, int32_t) override {}
    void SetSoundVolumeFactor(float f) override { m_fSound = f; }
    void PauseAllSound(bool) override {}
    void StopAllSound() override {}
    void SetMusicVolumeFactor(float f) override { m_fMusic = f; }
    float GetMusicVolumeFactor(bool) override { return m_fMusic; }
    float GetSoundVolumeFactor(bool) override { return m_fSound; }
    void BeginInterruption() override { ++m_nBegins; }
    void EndInterruption() override { ++m_nEnds; }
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
    void _StopAllSound(bool) override {}
    void IncreaseNodeSound(const char* path, SSceneNode* owner, float target, float seconds, bool stopAtEnd) override
    {
        fades.push_back({owner, path, target, stopAtEnd, seconds});
    }

    // A new one holding one reference (the facade's); it is the Last() while it lives.
    static IAudioSystem* Create()
    {
        RecordingAudio* made = new RecordingAudio;
        made->m_bMade = true;
        Last() = made;
        return made;
    }
    static RecordingAudio*& Last()
    {
        static RecordingAudio* last = nullptr;
        return last;
    }

private:
    CallLog m_OwnLog;
    bool m_bMade = false;

public:
    CallLog& m_Log;
    std::vector<SceneSound> played;
    std::vector<SSceneNode*> stoppedFor;
    std::vector<Fade> fades;
    int32_t playState = 1;  // what GetPlayState answers
    float m_fMusic = 1.0f, m_fSound = 1.0f;
    int m_nBegins = 0, m_nEnds = 0;
    int m_nRefs = 1;
};

}  // namespace znvtest
