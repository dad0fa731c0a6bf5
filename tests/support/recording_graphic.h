// A recording facade: every watched call is one text line in a log ("Name(args)"), node and
// image ids are handed out in sequence; everything else is the null facade's behaviour.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/inavigation.h"
#include "tests/support/call_log.h"
#include "tests/support/null_graphic.h"

namespace znvtest {

// Takes the place of the graphic facade in tests and turns calls into evidence. Most overrides
// format their arguments with calls::Call and pass the line to Log, which appends it to m_Log, so
// one list shows the order of calls. Descriptors too large for a line are also kept in the m_Last
// fields, and a few calls go only to lists of their own. Answers come from public fields that a
// test sets beforehand or from constants; no scene is simulated, so a setter here never changes
// what a getter returns.
class RecordingGraphic : public SNullGraphic {
public:
    // Into a log of its own, or into a log it shares with other recorders.
    RecordingGraphic() : m_Log(m_OwnLog) {}
    // The given log is held by reference, so it must outlive this object.
    explicit RecordingGraphic(CallLog& log) : m_Log(log) {}

private:
    // Stays empty when a shared log was given; read the calls through m_Log, which refers to
    // whichever log is in use.
    CallLog m_OwnLog;

public:
    CallLog& m_Log;
    // Shared by CreateAnimation and PlayEffect: after a first CreateAnimation returns 100, a named
    // effect gets 101. Images count from 7 and UI effects from 500 on their own counters.
    int32_t m_nNextNode = 100;
    int32_t m_nNextImage = 7;
    bool m_bOpenMapResult = true;
    SLogicAngles m_CameraRotation{0, 0, 0};
    SLogicVectorBase m_CameraPos{0, 0, 0};
    // The m_Last descriptors hold the latest call only; the next call of the same kind overwrites
    // them.
    SSceneNodeActionDesc m_LastAction{};
    SPlayEffectDesc m_LastEffect{};
    // Every effect played, in order (the call log keeps only their names).
    std::vector<SPlayEffectDesc> m_Effects;
    SFreeControlCurveDesc m_LastFreeCurve{};
    // Raw bytes of the latest trigger descriptor, empty after a kind for which SetTriggerProperty
    // knows no size.
    std::vector<unsigned char> m_LastTrigger;
    std::vector<SNodeHandle> m_LastPickHandles;
    // What PickScene answers while m_HasPickHit is set.
    // What GetViewportSize answers.
    uint32_t m_ViewWidth = 0;
    uint32_t m_ViewHeight = 0;
    int32_t m_nNextUiEffect = 500;
    SUiEffectDesc m_LastUiEffect{};
    // While false, PickScene leaves the caller's result as it was, so a test sees whatever the
    // caller put there before.
    bool m_HasPickHit = false;
    SPickResult m_PickHit{3, {0, 0, 0}, -1};
    // Written by both the position and the rotation query, so it tells only which node was asked
    // about last.
    SNodeHandle m_LastQueriedHandle = 0;
    // Every post-render state flag set (the death view's grey screen), in order; kept apart from
    // the call log, which the tests compare whole.
    std::vector<int32_t> m_PostRenderFlags;

    void SetPostRenderFlag(int32_t value) override { m_PostRenderFlags.push_back(value); }
    // The navigation world every map loads, when a test gives one (none by default); it must
    // outlive the client that holds it.
    INavigation* m_Navigation = nullptr;
    INavigation* LoadNavigation(const char*) override
    {
        // Each load takes a reference for the receiver, so that a release by the receiver does not
        // use up the one the test holds. Without a navigation set, the answer is null.
        if (m_Navigation)
            m_Navigation->AddRef();
        return m_Navigation;
    }
    // Every default face given to a node ("node:name"), kept apart from the call log likewise.
    std::vector<std::string> m_DefaultFaces;
    void SetDefaultFaceAction(int32_t node, const char* action) override
    {
        // A null action is noted as an empty name, so node 100 gives "100:"; building a
        // std::string from null would be undefined.
        m_DefaultFaces.push_back(std::to_string(node) + ":" + (action ? action : ""));
    }

    // Every looping section started or ended ("start|end node:action:w0,w1,w2,w3,w4,w5"), kept apart
    // from the call log likewise.
    std::vector<std::string> m_Loopings;
    // Starts and ends share one list, so a test can check that each end follows its start.
    void StartNodeActionLooping(int32_t node, const SNodeActionLoopingDesc& desc) override { NoteLooping("start", node, desc); }
    void EndNodeActionLooping(int32_t node, const SNodeActionLoopingDesc& desc) override { NoteLooping("end", node, desc); }
    void NoteLooping(const char* kind, int32_t node, const SNodeActionLoopingDesc& desc)
    {
        // strnlen stops at the array's end, so a name that fills szAction without a NUL is still
        // read within bounds.
        std::string line = std::string(kind) + " " + std::to_string(node) + ":" +
                           std::string(desc.szAction, strnlen(desc.szAction, sizeof desc.szAction)) + ":";
        // The comma goes before every word but the first: words 1 to 6 become "1,2,3,4,5,6".
        for (int i = 0; i < 6; ++i) line += (i ? "," : "") + std::to_string(desc.nWords[i]);
        m_Loopings.push_back(line);
    }

    // Scene nodes
    int32_t CreateAnimation(int32_t notify) override { return Log(calls::Call("CreateAnimation", notify)), m_nNextNode++; }
    // The callback and its user value are dropped, so no end of an effect is ever reported from
    // here.
    int32_t PlayEffect(const SPlayEffectDesc& desc, SGameNotifyFun callback, uintptr_t user) override
    {
        m_LastEffect = desc;
        m_Effects.push_back(desc);
        Log(calls::Call("PlayEffect", desc.szName));
        // An effect without a name answers -1 and uses up no id, yet it has already been logged
        // and added to m_Effects.
        return desc.szName[0] ? m_nNextNode++ : -1;
    }
    // Only notes the stop; m_Effects keeps the effect, since it lists what was played and not what
    // is still running.
    void StopPlayEffect(int32_t id) override { Log(calls::Call("StopPlayEffect", id)); }
    void StopAttachedEffect(int32_t node, int32_t effect, int32_t kind) override
    {
        Log(calls::Call("StopAttachedEffect", node, effect, kind));
    }
    void SceneNodeAttach(int32_t node, const char* name, const char* second) override
    {
        Log(calls::Call("SceneNodeAttach", node, calls::Text(name), calls::Text(second)));
    }
    void SceneNodeDetach(int32_t node, const char* name) override { Log(calls::Call("SceneNodeDetach", node, calls::Text(name))); }
    void SeekSceneNode(int32_t node, int32_t timeMs) override { Log(calls::Call("SeekSceneNode", node, timeMs)); }

    // UI effects
    int32_t PlayUiEffect(const SUiEffectDesc& desc, SGameNotifyFun, uintptr_t) override
    {
        // The line shows only name, start position and loop; the other settings have to be read
        // from this copy. Unlike PlayEffect, an empty name still gets an id.
        m_LastUiEffect = desc;
        Log(calls::Call("PlayUiEffect", desc.szName, desc.nStartX, desc.nStartY, desc.nLoop));
        return m_nNextUiEffect++;
    }
    void StopUiEffect(int32_t id) override { Log(calls::Call("StopUiEffect", id)); }
    void SetUiEffectScale(int32_t id, int32_t scale) override { Log(calls::Call("SetUiEffectScale", id, scale)); }
    void GetViewportSize(uint32_t* width, uint32_t* height) override
    {
        // Either pointer may be null, for a caller that wants only one of the two sizes.
        if (width)
            *width = m_ViewWidth;
        if (height)
            *height = m_ViewHeight;
    }
    // Ids are neither checked nor reused: destroying the same node twice leaves two lines, which
    // lets a test notice it.
    void DestroySceneNode(int32_t node) override { Log(calls::Call("DestroySceneNode", node)); }
    void ResetSceneNodeCollision(int32_t node, int32_t a, int32_t b) override
    {
        Log(calls::Call("ResetSceneNodeCollision", node, a, b));
    }
    void SetSceneNodePickFlags(int32_t node, uint32_t flags) override
    {
        Log(calls::Call("SetSceneNodePickFlags", node, flags));
    }
    void SetSceneNodePos(int32_t node, const SLogicVectorBase& pos) override
    {
        Log(calls::Call("SetSceneNodePos", node, pos.x, pos.y, pos.z));
    }
    void SetSceneNodeVisible(int32_t node, int32_t visible, int32_t fade) override
    {
        Log(calls::Call("SetSceneNodeVisible", node, visible, fade));
    }
    void SetSceneNodeRotation(int32_t node, const SLogicAngles& a) override
    {
        Log(calls::Call("SetSceneNodeRotation", node, a.x, a.y, a.z));
    }
    void RotateSceneNode(int32_t node, const SLogicAngles& a, int32_t time) override
    {
        Log(calls::Call("RotateSceneNode", node, a.x, a.y, a.z, time));
    }
    void SetSceneNodeProperty(int32_t node, int32_t kind, const void* block) override
    {
        // The hurt flash (kind 8) shows its colour, time, rise and fall.
        if (kind == 8 && block) {
            // The block is untyped, so its words are copied out instead of read through a cast
            // pointer. It must hold at least 16 bytes for this kind. The colour is passed as
            // unsigned, since one with its top bit set would otherwise be a negative number.
            int32_t w[4];
            std::memcpy(w, block, sizeof w);
            Log(calls::Call("SetSceneNodeProperty", node, kind, static_cast<uint32_t>(w[0]), w[1], w[2], w[3]));
            return;
        }
        // The shadow casting of a model (kind 2) shows its word.
        if (kind == 2 && block) {
            // Only the first 4 bytes of the block are read here.
            int32_t w;
            std::memcpy(&w, block, sizeof w);
            Log(calls::Call("SetSceneNodeProperty", node, kind, w));
            return;
        }
        // Other kinds, and kinds 8 and 2 with a null block, log no contents, because the size of
        // the block is not known here.
        Log(calls::Call("SetSceneNodeProperty", node, kind));
    }
    void SetMovieMode(int32_t flag) override { Log(calls::Call("SetMovieMode", flag)); }
    void AttachSceneNodeTo(int32_t child, int32_t parent, const char* bone, int32_t mode, const char* second) override
    {
        Log(calls::Call("AttachSceneNodeTo", child, parent, calls::Text(bone), mode, calls::Text(second)));
    }
    void DetachSceneNodeFrom(int32_t node, int32_t other, int32_t destroy) override
    {
        Log(calls::Call("DetachSceneNodeFrom", node, other, destroy));
    }
    void SetAttachColorByValue(int32_t node, const char* name, uint32_t color) override
    {
        Log(calls::Call("SetAttachColorByValue", node, calls::Text(name), color));
    }
    void DisableAttachColor(int32_t node, const char* name) override
    {
        Log(calls::Call("DisableAttachColor", node, calls::Text(name)));
    }
    void SetTriggerProperty(int32_t node, int32_t kind, const void* desc) override
    {
        // Indexed by trigger kind; 0 marks a kind whose descriptor is not captured. The size
        // decides how many bytes are read from desc, so an entry larger than the caller's block
        // would read past its end.
        static const size_t sizes[9] = {0, sizeof(SCallBackTriggerDesc), 0, sizeof(SActionEndTriggerDesc),
                                        0, sizeof(SSkillDoneTriggerDesc), 148, 0, sizeof(SSkillKeyFrameTriggerDesc)};
        // A kind outside 0 to 8 counts as size 0. The assign below then empties m_LastTrigger, so
        // bytes of an earlier trigger cannot be mistaken for this one's. Kind 6 copies 148 bytes,
        // kind 9 none. Where the size is not 0, desc must not be null.
        const size_t size = kind >= 0 && kind < 9 ? sizes[kind] : 0;
        const unsigned char* bytes = static_cast<const unsigned char*>(desc);
        m_LastTrigger.assign(bytes, bytes + size);
        Log(calls::Call("SetTriggerProperty", node, kind));
    }
    // Answers the same point for every node, whatever SetSceneNodePos was given. The three values
    // differ, so a caller that mixes up axes gets a visibly different result. The query leaves no
    // line in the log, only the handle.
    SLogicVectorBase GetSceneNodeLogicPos(SNodeHandle node) override
    {
        m_LastQueriedHandle = node;
        return SLogicVectorBase{11, 22, 33};
    }
    SLogicAngles GetSceneNodeLogicRotation(SNodeHandle node) override
    {
        // As with the position, the answer is fixed and only the handle is kept.
        m_LastQueriedHandle = node;
        return SLogicAngles{1, 2, 3};
    }

    // Actions
    void PlaySceneNodeAction(const SSceneNodeActionDesc& desc) override
    {
        // The line carries the node, the name and options 1 to 3, the last one through
        // calls::WordFloat; a test that needs the rest of the descriptor reads it from this copy.
        m_LastAction = desc;
        Log(calls::Call("PlaySceneNodeAction", desc.nNodeID, desc.szAction, desc.nOptions[1], desc.nOptions[2],
                 calls::WordFloat(desc.nOptions[3])));
    }
    void StopSceneNodeAction(int32_t node, const char* action, int32_t option) override
    {
        Log(calls::Call("StopSceneNodeAction", node, calls::Text(action), option));
    }
    void SetSceneNodeActionRate(int32_t node, float rate, const char* action, int32_t option) override
    {
        Log(calls::Call("SetSceneNodeActionRate", node, rate, calls::Text(action), option));
    }
    void SetSceneNodeKinematicsTimeK(int32_t node, float factor) override
    {
        Log(calls::Call("SetSceneNodeKinematicsTimeK", node, factor));
    }
    void SetSceneNodeActionRotation(int32_t node, const SLogicAngles& a, int32_t time, int32_t mode) override
    {
        Log(calls::Call("SetSceneNodeActionRotation", node, a.x, a.y, a.z, time, mode));
    }
    void ChangeSceneNodeActionRotation(int32_t node, const SLogicAngles& a, int32_t time, int32_t option,
                                       int32_t mode) override
    {
        Log(calls::Call("ChangeSceneNodeActionRotation", node, a.x, a.y, a.z, time, option, mode));
    }
    void ForceNodeRotation(int32_t node, int32_t mode, const SLogicAngles& a, int32_t time) override
    {
        Log(calls::Call("ForceNodeRotation", node, mode, a.x, a.y, a.z, time));
    }
    void EnableSceneNodeActionLoop(int32_t node, const char* action, int32_t flag) override
    {
        Log(calls::Call("EnableSceneNodeActionLoop", node, calls::Text(action), flag));
    }
    void EnableUseInputSpeed(int32_t node, int32_t flag) override { Log(calls::Call("EnableUseInputSpeed", node, flag)); }
    void SetSceneNodeLogicCollsion(int32_t node, int32_t a, int32_t b) override
    {
        Log(calls::Call("SetSceneNodeLogicCollsion", node, a, b));
    }

    // Camera
    void ShakeCamera(const SShakeCameraDesc& shake) override { Log(calls::Call("ShakeCamera", shake.nDurationMs)); }
    void SetViewFocus(int32_t node) override { Log(calls::Call("SetViewFocus", node)); }
    void EnableViewFocusRotByCamera(int32_t on) override { Log(calls::Call("EnableViewFocusRotByCamera", on)); }
    void SetCameraFocus(int32_t kind, const void* target, int32_t time) override
    {
        // The type behind target depends on kind: 1 means a SCameraFocusNode, 2 a position. Any
        // other kind, or a null target, is shown as "none" and never dereferenced. The kind is
        // logged as well, so kind 1 with a null target still differs from kind 0.
        std::string what = "none";
        if (kind == 1 && target) {
            const SCameraFocusNode* t = static_cast<const SCameraFocusNode*>(target);
            what = calls::Call("", t->nNodeID, t->nFlag, t->szBone);
        } else if (kind == 2 && target) {
            what = calls::Vec(*static_cast<const SLogicVectorBase*>(target));
        }
        Log(calls::Call("SetCameraFocus", kind, what, time));
    }
    void SetCameraControlModel(int32_t model, int32_t a, int32_t b, int32_t c, int32_t d) override
    {
        Log(calls::Call("SetCameraControlModel", model, a, b, c, d));
    }
    void SetCameraFollowCurve(const char* track, const char* start, const char* end, float option) override
    {
        Log(calls::Call("SetCameraFollowCurve", calls::Text(track), calls::Text(start), calls::Text(end), option));
    }
    void SetCameraCurveModelMaxOffsetAngle(int32_t a, int32_t b, int32_t c, int32_t d) override
    {
        Log(calls::Call("SetCameraCurveModelMaxOffsetAngle", a, b, c, d));
    }
    void ChangeViewRotationByAngle(int32_t a, int32_t b, int32_t c) override
    {
        Log(calls::Call("ChangeViewRotationByAngle", a, b, c));
    }
    void YawCamera(int32_t degrees, float speed) override { Log(calls::Call("YawCamera", degrees, speed)); }
    void SeekCamera(int32_t timeMs) override { Log(calls::Call("SeekCamera", timeMs)); }
    void SetCameraRotation(const SLogicAngles& a, const char* name) override
    {
        // The name is left out of the line, and m_CameraRotation is not touched: GetCameraRotation
        // goes on answering what the test stored there.
        Log(calls::Call("SetCameraRotation", a.x, a.y, a.z));
    }
    // Unlike in GetViewportSize, the pointer is written without a check and must not be null; the
    // same holds for GetCameraLogicPos.
    void GetCameraRotation(SLogicAngles* angles) override { *angles = m_CameraRotation; }
    void GetCameraLogicPos(SLogicVectorBase* pos) override { *pos = m_CameraPos; }
    void PlayFreeControlCurve(const SFreeControlCurveDesc& desc) override
    {
        // Only the track name reaches the log; the other curve settings are found in this copy.
        m_LastFreeCurve = desc;
        Log(calls::Call("PlayFreeControlCurve", desc.szTrack));
    }

    // Maps and music
    bool OpenMap(const char* name) override { return Log(calls::Call("OpenMap", calls::Text(name))), m_bOpenMapResult; }
    void CloseMap(const char* name) override { Log(calls::Call("CloseMap", calls::Text(name))); }
    void SwitchMap(const char* name) override { Log(calls::Call("SwitchMap", calls::Text(name))); }
    void StopMapMusic(int32_t fade, int32_t option) override { Log(calls::Call("StopMapMusic", fade, option)); }
    void PlayMapMusic(int32_t fade, int32_t option) override { Log(calls::Call("PlayMapMusic", fade, option)); }
    void DisableAmbientSound(int32_t value) override { Log(calls::Call("DisableAmbientSound", value)); }
    void LoadMapCurve(const char* map, const char* track) override { Log(calls::Call("LoadMapCurve", calls::Text(map), calls::Text(track))); }
    void SetAmbientWeather(const char* map, const char* weather) override
    {
        Log(calls::Call("SetAmbientWeather", calls::Text(map), calls::Text(weather)));
    }
    void PickScene(SPickResult* hit, const char* map, int32_t x, int32_t y, uint32_t mask, int32_t mode,
                   const SLogicVectorBase* reference, const SNodeHandle* candidates, int32_t count) override
    {
        // The handles are copied so that a test can look at them after the caller's array is gone.
        // With count 0 the list becomes empty; a negative count would make an invalid range. The
        // reference point is not recorded.
        m_LastPickHandles.assign(candidates, candidates + count);
        Log(calls::Call("PickScene", calls::Text(map), x, y, mask, mode, count));
        // The line above is the same for a hit and a miss, so the log shows only the request. The
        // result is written only when a hit is set and the caller gave somewhere to put it.
        if (m_HasPickHit && hit) *hit = m_PickHit;
    }
    void SetCurrentViewDistance(float distance, int32_t reset) override
    {
        Log(calls::Call("SetCurrentViewDistance", distance, reset));
    }

    // Image units
    int32_t CreateImageUnit(const char* texture) override { return Log(calls::Call("CreateImageUnit", texture)), m_nNextImage++; }
    void DestoryImageUnit(int32_t id) override { Log(calls::Call("DestoryImageUnit", id)); }
    void SetImageUnitPos(int32_t id, int32_t x, int32_t y, int32_t w1, int32_t w2) override
    {
        Log(calls::Call("SetImageUnitPos", id, x, y, w1, w2));
    }
    void SetImageUnitAlpha(int32_t id, float alpha) override { Log(calls::Call("SetImageUnitAlpha", id, alpha)); }
    // Timed changes of alpha, position and scale take effect nowhere: timeMs is logged but nothing
    // advances with it, and no image state is kept.
    void ChangeImageUnitAlpha(int32_t id, float alpha, int32_t timeMs) override
    {
        Log(calls::Call("ChangeImageUnitAlpha", id, alpha, timeMs));
    }
    void SetImageUnitType(int32_t id, int32_t type) override { Log(calls::Call("SetImageUnitType", id, type)); }
    void ChangeImageUnitPos(int32_t id, int32_t x, int32_t y, int32_t z, int32_t timeMs, int32_t curve) override
    {
        Log(calls::Call("ChangeImageUnitPos", id, x, y, z, timeMs, curve));
    }
    void ChangeImageUnitScale(int32_t id, float sx, float sy, int32_t timeMs) override
    {
        Log(calls::Call("ChangeImageUnitScale", id, sx, sy, timeMs));
    }
    void SeekImageUnitImage(int32_t id, int32_t timeMs) override { Log(calls::Call("SeekImageUnitImage", id, timeMs)); }

private:
    // The one place in this class that appends to m_Log. Calls kept in separate lists do not come
    // through here, since an extra line would break tests that compare the whole log.
    void Log(const std::string& line) { m_Log.push_back(line); }
};

}  // namespace znvtest
