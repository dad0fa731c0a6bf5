// Recording facade and audio system for the client engine layer tests: every watched call is
// one text line in a shared log, node and image ids are handed out in sequence.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "client/core/client_graphic.h"
#include "client/core/represent_unit.h"
#include "engine/graphic/iaudio_system.h"
#include "engine/graphic/null_graphic.h"
#include "system/time.h"

namespace unittest {

typedef std::vector<std::string> CallLog;

inline void Append(std::ostringstream&) {}
template <class T, class... Rest>
void Append(std::ostringstream& out, const T& first, const Rest&... rest)
{
    out << first;
    if (sizeof...(rest) > 0) out << ",";
    Append(out, rest...);
}

template <class... T>
std::string Call(const char* name, const T&... args)
{
    std::ostringstream out;
    out << name << "(";
    Append(out, args...);
    out << ")";
    return out.str();
}

inline std::string Text(const char* s)
{
    return s ? std::string(s) : std::string("null");
}

inline std::string Vec(const SLogicVectorBase& v)
{
    return Call("", v.x, v.y, v.z);
}

inline float WordFloat(int32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

class RecordingGraphic : public SNullGraphic {
public:
    explicit RecordingGraphic(CallLog& log) : m_Log(log) {}

    CallLog& m_Log;
    int32_t m_nNextNode = 100;
    int32_t m_nNextImage = 7;
    bool m_bOpenMapResult = true;
    SLogicAngles m_CameraRotation{0, 0, 0};
    SLogicVectorBase m_CameraPos{0, 0, 0};
    SSceneNodeActionDesc m_LastAction{};
    SPlayEffectDesc m_LastEffect{};
    SFreeControlCurveDesc m_LastFreeCurve{};
    std::vector<unsigned char> m_LastTrigger;
    std::vector<SNodeHandle> m_LastPickHandles;
    // What PickScene answers while m_HasPickHit is set.
    // What GetViewportSize answers.
    uint32_t m_ViewWidth = 0;
    uint32_t m_ViewHeight = 0;
    int32_t m_nNextUiEffect = 500;
    SUiEffectDesc m_LastUiEffect{};
    bool m_HasPickHit = false;
    SPickResult m_PickHit{3, {0, 0, 0}, -1};
    SNodeHandle m_LastQueriedHandle = 0;

    // Scene nodes
    int32_t CreateAnimation(int32_t notify) override { return Log(Call("CreateAnimation", notify)), m_nNextNode++; }
    int32_t PlayEffect(const SPlayEffectDesc& desc, SGameNotifyFun callback, uintptr_t user) override
    {
        m_LastEffect = desc;
        Log(Call("PlayEffect", desc.szName));
        return desc.szName[0] ? m_nNextNode++ : -1;
    }
    void StopPlayEffect(int32_t id) override { Log(Call("StopPlayEffect", id)); }
    void StopAttachedEffect(int32_t node, int32_t effect, int32_t kind) override
    {
        Log(Call("StopAttachedEffect", node, effect, kind));
    }
    void SceneNodeAttach(int32_t node, const char* name, const char* second) override
    {
        Log(Call("SceneNodeAttach", node, Text(name), Text(second)));
    }
    void SceneNodeDetach(int32_t node, const char* name) override { Log(Call("SceneNodeDetach", node, Text(name))); }
    void SeekSceneNode(int32_t node, int32_t timeMs) override { Log(Call("SeekSceneNode", node, timeMs)); }

    // UI effects
    int32_t PlayUiEffect(const SUiEffectDesc& desc, SGameNotifyFun, uintptr_t) override
    {
        m_LastUiEffect = desc;
        Log(Call("PlayUiEffect", desc.szName, desc.nStartX, desc.nStartY, desc.nLoop));
        return m_nNextUiEffect++;
    }
    void StopUiEffect(int32_t id) override { Log(Call("StopUiEffect", id)); }
    void SetUiEffectScale(int32_t id, int32_t scale) override { Log(Call("SetUiEffectScale", id, scale)); }
    void GetViewportSize(uint32_t* width, uint32_t* height) override
    {
        if (width)
            *width = m_ViewWidth;
        if (height)
            *height = m_ViewHeight;
    }
    void DestroySceneNode(int32_t node) override { Log(Call("DestroySceneNode", node)); }
    void ResetSceneNodeCollision(int32_t node, int32_t a, int32_t b) override
    {
        Log(Call("ResetSceneNodeCollision", node, a, b));
    }
    void SetSceneNodePickFlags(int32_t node, uint32_t flags) override
    {
        Log(Call("SetSceneNodePickFlags", node, flags));
    }
    void SetSceneNodePos(int32_t node, const SLogicVectorBase& pos) override
    {
        Log(Call("SetSceneNodePos", node, pos.x, pos.y, pos.z));
    }
    void SetSceneNodeVisible(int32_t node, int32_t visible, int32_t fade) override
    {
        Log(Call("SetSceneNodeVisible", node, visible, fade));
    }
    void SetSceneNodeRotation(int32_t node, const SLogicAngles& a) override
    {
        Log(Call("SetSceneNodeRotation", node, a.x, a.y, a.z));
    }
    void RotateSceneNode(int32_t node, const SLogicAngles& a, int32_t time) override
    {
        Log(Call("RotateSceneNode", node, a.x, a.y, a.z, time));
    }
    void SetSceneNodeProperty(int32_t node, int32_t kind, const void* block) override
    {
        Log(Call("SetSceneNodeProperty", node, kind));
    }
    void AttachSceneNodeTo(int32_t child, int32_t parent, const char* bone, int32_t mode, const char* second) override
    {
        Log(Call("AttachSceneNodeTo", child, parent, Text(bone), mode, Text(second)));
    }
    void DetachSceneNodeFrom(int32_t node, int32_t other, int32_t destroy) override
    {
        Log(Call("DetachSceneNodeFrom", node, other, destroy));
    }
    void SetAttachColorByValue(int32_t node, const char* name, uint32_t color) override
    {
        Log(Call("SetAttachColorByValue", node, Text(name), color));
    }
    void DisableAttachColor(int32_t node, const char* name) override
    {
        Log(Call("DisableAttachColor", node, Text(name)));
    }
    void SetTriggerProperty(int32_t node, int32_t kind, const void* desc) override
    {
        static const size_t sizes[8] = {0, sizeof(SCallBackTriggerDesc), 0, sizeof(SActionEndTriggerDesc),
                                        0, sizeof(SSkillDoneTriggerDesc), 148, 0};
        const size_t size = kind >= 0 && kind < 8 ? sizes[kind] : 0;
        const unsigned char* bytes = static_cast<const unsigned char*>(desc);
        m_LastTrigger.assign(bytes, bytes + size);
        Log(Call("SetTriggerProperty", node, kind));
    }
    SLogicVectorBase GetSceneNodeLogicPos(SNodeHandle node) override
    {
        m_LastQueriedHandle = node;
        return SLogicVectorBase{11, 22, 33};
    }
    SLogicAngles GetSceneNodeLogicRotation(SNodeHandle node) override
    {
        m_LastQueriedHandle = node;
        return SLogicAngles{1, 2, 3};
    }

    // Actions
    void PlaySceneNodeAction(const SSceneNodeActionDesc& desc) override
    {
        m_LastAction = desc;
        Log(Call("PlaySceneNodeAction", desc.nNodeID, desc.szAction, desc.nOptions[1], desc.nOptions[2],
                 WordFloat(desc.nOptions[3])));
    }
    void StopSceneNodeAction(int32_t node, const char* action, int32_t option) override
    {
        Log(Call("StopSceneNodeAction", node, Text(action), option));
    }
    void SetSceneNodeActionRate(int32_t node, float rate, const char* action, int32_t option) override
    {
        Log(Call("SetSceneNodeActionRate", node, rate, Text(action), option));
    }
    void SetSceneNodeKinematicsTimeK(int32_t node, float factor) override
    {
        Log(Call("SetSceneNodeKinematicsTimeK", node, factor));
    }
    void SetSceneNodeActionRotation(int32_t node, const SLogicAngles& a, int32_t time, int32_t mode) override
    {
        Log(Call("SetSceneNodeActionRotation", node, a.x, a.y, a.z, time, mode));
    }
    void ChangeSceneNodeActionRotation(int32_t node, const SLogicAngles& a, int32_t time, int32_t option,
                                       int32_t mode) override
    {
        Log(Call("ChangeSceneNodeActionRotation", node, a.x, a.y, a.z, time, option, mode));
    }
    void ForceNodeRotation(int32_t node, int32_t mode, const SLogicAngles& a, int32_t time) override
    {
        Log(Call("ForceNodeRotation", node, mode, a.x, a.y, a.z, time));
    }
    void EnableSceneNodeActionLoop(int32_t node, const char* action, int32_t flag) override
    {
        Log(Call("EnableSceneNodeActionLoop", node, Text(action), flag));
    }
    void EnableUseInputSpeed(int32_t node, int32_t flag) override { Log(Call("EnableUseInputSpeed", node, flag)); }
    void SetSceneNodeLogicCollsion(int32_t node, int32_t a, int32_t b) override
    {
        Log(Call("SetSceneNodeLogicCollsion", node, a, b));
    }

    // Camera
    void ShakeCamera(const SShakeCameraDesc& shake) override { Log(Call("ShakeCamera", shake.nDurationMs)); }
    void SetViewFocus(int32_t node) override { Log(Call("SetViewFocus", node)); }
    void EnableViewFocusRotByCamera(int32_t on) override { Log(Call("EnableViewFocusRotByCamera", on)); }
    void SetCameraFocus(int32_t kind, const void* target, int32_t time) override
    {
        std::string what = "none";
        if (kind == 1 && target) {
            const SCameraFocusNode* t = static_cast<const SCameraFocusNode*>(target);
            what = Call("", t->nNodeID, t->nFlag, t->szBone);
        } else if (kind == 2 && target) {
            what = Vec(*static_cast<const SLogicVectorBase*>(target));
        }
        Log(Call("SetCameraFocus", kind, what, time));
    }
    void SetCameraControlModel(int32_t model, int32_t a, int32_t b, int32_t c, int32_t d) override
    {
        Log(Call("SetCameraControlModel", model, a, b, c, d));
    }
    void SetCameraFollowCurve(const char* track, const char* start, const char* end, float option) override
    {
        Log(Call("SetCameraFollowCurve", Text(track), Text(start), Text(end), option));
    }
    void SetCameraCurveModelMaxOffsetAngle(int32_t a, int32_t b, int32_t c, int32_t d) override
    {
        Log(Call("SetCameraCurveModelMaxOffsetAngle", a, b, c, d));
    }
    void ChangeViewRotationByAngle(int32_t a, int32_t b, int32_t c) override
    {
        Log(Call("ChangeViewRotationByAngle", a, b, c));
    }
    void SetCameraRotation(const SLogicAngles& a, const char* name) override
    {
        Log(Call("SetCameraRotation", a.x, a.y, a.z));
    }
    void GetCameraRotation(SLogicAngles* angles) override { *angles = m_CameraRotation; }
    void GetCameraLogicPos(SLogicVectorBase* pos) override { *pos = m_CameraPos; }
    void PlayFreeControlCurve(const SFreeControlCurveDesc& desc) override
    {
        m_LastFreeCurve = desc;
        Log(Call("PlayFreeControlCurve", desc.szTrack));
    }

    // Maps and music
    bool OpenMap(const char* name) override { return Log(Call("OpenMap", Text(name))), m_bOpenMapResult; }
    void CloseMap(const char* name) override { Log(Call("CloseMap", Text(name))); }
    void SwitchMap(const char* name) override { Log(Call("SwitchMap", Text(name))); }
    void StopMapMusic(int32_t fade, int32_t option) override { Log(Call("StopMapMusic", fade, option)); }
    void PlayMapMusic(int32_t fade, int32_t option) override { Log(Call("PlayMapMusic", fade, option)); }
    void DisableAmbientSound(int32_t value) override { Log(Call("DisableAmbientSound", value)); }
    void LoadMapCurve(const char* map, const char* track) override { Log(Call("LoadMapCurve", Text(map), Text(track))); }
    void SetAmbientWeather(const char* map, const char* weather) override
    {
        Log(Call("SetAmbientWeather", Text(map), Text(weather)));
    }
    void PickScene(SPickResult* hit, const char* map, int32_t x, int32_t y, uint32_t mask, int32_t mode,
                   const SLogicVectorBase* reference, const SNodeHandle* candidates, int32_t count) override
    {
        m_LastPickHandles.assign(candidates, candidates + count);
        Log(Call("PickScene", Text(map), x, y, mask, mode, count));
        if (m_HasPickHit && hit) *hit = m_PickHit;
    }
    void SetCurrentViewDistance(float distance, int32_t reset) override
    {
        Log(Call("SetCurrentViewDistance", distance, reset));
    }

    // Image units
    int32_t CreateImageUnit(const char* texture) override { return Log(Call("CreateImageUnit", texture)), m_nNextImage++; }
    void DestoryImageUnit(int32_t id) override { Log(Call("DestoryImageUnit", id)); }
    void SetImageUnitPos(int32_t id, int32_t x, int32_t y, int32_t w1, int32_t w2) override
    {
        Log(Call("SetImageUnitPos", id, x, y, w1, w2));
    }
    void SetImageUnitAlpha(int32_t id, float alpha) override { Log(Call("SetImageUnitAlpha", id, alpha)); }

private:
    void Log(const std::string& line) { m_Log.push_back(line); }
};

class RecordingAudio : public IAudioSystem {
public:
    explicit RecordingAudio(CallLog& log) : m_Log(log) {}
    CallLog& m_Log;

    int AddRef() override { return 1; }
    int Release() override { return 1; }
    int GetRef() const override { return 1; }
    bool Init(float, int32_t, int32_t, bool) override { return true; }
    bool PlaySound(const char* path, float volume, float f, bool loop, int32_t a, int32_t key, int32_t gap) override
    {
        m_Log.push_back(Call("PlaySound", Text(path), volume, f, loop, a, key, gap));
        return true;
    }
    bool PlayNodeSound(const char* path, float volume, bool loop, int32_t node, int32_t mode, uint32_t tag) override
    {
        m_Log.push_back(Call("PlayNodeSound", Text(path), volume, loop, node, mode, tag));
        return true;
    }
    bool StopSound(const char*, int32_t) override { return true; }
    void IncreaseSound(const char* path, float target, int32_t ms, bool stop, int32_t key) override
    {
        m_Log.push_back(Call("IncreaseSound", Text(path), target, ms, stop, key));
    }
    void PauseSound(const char*, bool, int32_t) override {}
    void SetSoundVolumeFactor(float) override {}
    void PauseAllSound(bool) override {}
    void StopAllSound() override {}
    void SetMusicVolumeFactor(float) override {}
    float GetMusicVolumeFactor(bool) override { return 1.0f; }
    float GetSoundVolumeFactor(bool) override { return 1.0f; }
    void BeginInterruption() override {}
    void EndInterruption() override {}
};

// Installs the recording facade and audio system and a test clock at 10000 ms.
class EngineLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SSetClientGraphic(&m_Graphic);
        SSetClientAudioSystem(&m_Audio);
        SSetTestMilliSecondes(10000);
    }
    void TearDown() override
    {
        SSetClientGraphic(nullptr);
        SSetClientAudioSystem(nullptr);
        SClearTestMilliSecondes();
    }

    CallLog m_Log;
    RecordingGraphic m_Graphic{m_Log};
    RecordingAudio m_Audio{m_Log};
};

}  // namespace unittest
