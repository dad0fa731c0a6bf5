// Recording edges of the UI services: the graphics facade's UI effect calls and the audio system.
#pragma once

#include <string>
#include <vector>

#include "engine/graphic/iaudio_system.h"
#include "tests/support/null_graphic.h"

namespace services_test {

// Turns calls on the graphics and audio interfaces into rows that tests compare by index. Each
// recorded call appends an operation word and its main arguments, so a vector keeps the order in
// which requests arrived. The graphics fake also hands out engine ids and keeps the last callback,
// which lets a test play the engine's part and send a notification back.
struct EffectCall {
    std::string op;
    int32_t id;
    // Their meaning depends on op; slots that a call does not need are 0.
    int32_t a, b, c;
};

// Answers PlayUiEffect with counting ids (from 100) or -1 for an empty name, as the engine does.
class EffectGraphic : public SNullGraphic {
public:
    int32_t PlayUiEffect(const SUiEffectDesc& desc, SGameNotifyFun callback, uintptr_t user) override
    {
        // Recorded before the empty-name check, so a refused request also takes a slot in played,
        // though no engine id.
        played.push_back(desc);
        m_Callback = callback;
        users.push_back(user);
        if (!desc.szName[0]) return -1;
        return m_nNext++;
    }
    void StopUiEffect(int32_t id) override { calls.push_back({"stop", id, 0, 0, 0}); }
    void SetUiEffectPos(int32_t id, int32_t x, int32_t y) override { calls.push_back({"pos", id, x, y, 0}); }
    // The time and the last two arguments are not recorded: a move by 4, 5 over 300 at scale 150
    // on effect 100 becomes {"move", 100, 4, 5, 150}.
    void MoveUiEffect(int32_t id, int32_t dx, int32_t dy, int32_t timeMs, int32_t scale, int32_t, int32_t) override
    {
        calls.push_back({"move", id, dx, dy, scale});
    }
    void SetUiEffectScale(int32_t id, int32_t scale) override { calls.push_back({"scale", id, scale, 0, 0}); }
    void SetHideUiEffect(int32_t id, int32_t flag) override { calls.push_back({"hide", id, flag, 0, 0}); }
    void RotateSceneNode(int32_t id, const SLogicAngles& a, int32_t timeMs) override
    {
        // Keeps two angles and the time; the remaining angle is left out of the row.
        calls.push_back({"rotate", id, a.x, a.y, timeMs});
    }
    // What the engine does later on the game thread.
    void Notify(int32_t code, uintptr_t user) { m_Callback(code, user, nullptr, 0); }

    std::vector<SUiEffectDesc> played;
    // Parallel to played: users[i] came with played[i].
    std::vector<uintptr_t> users;
    std::vector<EffectCall> calls;

private:
    SGameNotifyFun m_Callback = nullptr;
    int32_t m_nNext = 100;
};

struct SoundCall {
    std::string op;
    std::string name;
    float volume;
    // Loop for "play", pause for "pause", and 0 for "stop".
    int32_t flag;
    int32_t key;
};

class RecordingSounds final : public IAudioSystem {
public:
    // The counting is a stub and Release deletes nothing, so a test can keep this object on the
    // stack.
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    int GetRef() const override { return 1; }
    bool Init(float, int32_t, int32_t, bool) override { return true; }
    bool PlaySound(const char* path, float volume, float, bool loop, int32_t, int32_t key, int32_t) override
    {
        // The path is copied into a std::string, so the row outlives the caller's buffer; a null
        // path is not allowed here.
        calls.push_back({"play", path, volume, loop ? 1 : 0, key});
        return true;
    }
    bool PlayNodeSound(const char*, float, bool, int32_t, int32_t, uint32_t) override { return true; }
    bool StopSound(const char* path, int32_t key) override
    {
        calls.push_back({"stop", path, 0.0f, 0, key});
        return true;
    }
    void IncreaseSound(const char*, float, int32_t, bool, int32_t) override {}
    void PauseSound(const char* path, bool pause, int32_t key) override
    {
        calls.push_back({"pause", path, 0.0f, pause ? 1 : 0, key});
    }
    void SetSoundVolumeFactor(float) override {}
    void PauseAllSound(bool) override {}
    void StopAllSound() override {}
    void SetMusicVolumeFactor(float) override {}
    float GetMusicVolumeFactor(bool) override { return 1.0f; }
    float GetSoundVolumeFactor(bool) override { return 1.0f; }
    void BeginInterruption() override {}
    void EndInterruption() override {}
    bool PlaySceneSound(SSceneNode*, const char*, int32_t, float, float, const SVector3&, float, float) override
    {
        return false;
    }
    bool StopMatchedSound(SSceneNode*, SAudioFile*, int32_t) override { return false; }
    void _StopAllSound(bool) override {}
    int32_t GetPlayState(SSceneNode*, const char*, int32_t) override { return 1; }
    void IncreaseNodeSound(const char*, SSceneNode*, float, float, bool) override {}

    std::vector<SoundCall> calls;
};

}  // namespace services_test
