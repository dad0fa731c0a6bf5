// Representation units: client-side handles of engine scene nodes, and the node-to-unit map.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/graphic/igraphic.h"

// Optional effect parameters of the caller, fourteen 32-bit words.
struct SEffectParamBlock {
    int32_t nValueB;          // 0
    SLogicVectorBase Offset;  // 1..3 attach offset
    int32_t nValues[3];       // 4..6
    int32_t nValueC;          // 7
    float fFactor;            // 8
    int32_t nValueA;          // 9
    int32_t nUnused10;        // 10
    int32_t nPair[2];         // 11, 12
    int32_t nTargetNode;      // 13
};
static_assert(sizeof(SEffectParamBlock) == 56, "effect parameter block is 14 words");

// Creator of a unit (object kind and id); 0 when none.
struct SUnitOwner {
    int32_t nKind;
    int32_t nID;
};

// Bounded copy into a fixed name field; the last byte is always NUL; null copies "".
void SCopyUnitName(char* dst, size_t size, const char* src);

// A generic scene node. Every operation does nothing while the facade pointer is null or the
// unit has no node (queries then write nothing or zeros). Main thread only.
// Rotations are taken as (yaw, pitch, roll) and sent to the facade as (pitch, yaw, roll).
class SRepresentUnit {
public:
    SRepresentUnit();
    virtual ~SRepresentUnit();
    SRepresentUnit(const SRepresentUnit&) = delete;
    SRepresentUnit& operator=(const SRepresentUnit&) = delete;

    virtual void SetRotation(int32_t yaw, int32_t pitch, int32_t roll);
    virtual void Rotate(int32_t yaw, int32_t pitch, int32_t roll, int32_t timeMs);
    virtual void Destroy();
    virtual void SetScale(float scale);
    virtual void ChangeScale(float scale, uint32_t timeMs);
    virtual void SetNodeProperty0(int32_t value);
    virtual void SetNodeProperty1(int32_t a, int32_t b, int32_t c);
    virtual void SetNodeProperty2(int32_t mode);
    virtual void SetNodeProperty3(int32_t value);
    virtual void Detach();

    bool SetPos(int32_t x, int32_t y, int32_t z);
    bool GetPos(int32_t& x, int32_t& y, int32_t& z) const;
    bool GetRotation(int32_t& yaw, int32_t& pitch, int32_t& roll) const;
    bool MoveTo(int32_t x, int32_t y, int32_t z, int32_t speed);
    bool MoveByPath(int32_t kind, const void* path);
    void MoveByCameraAction(const char* name, int32_t a);
    void ForcePos(int32_t x, int32_t y, int32_t z, const char* action, int32_t extra);
    void SetKinematics(float a1, float a2, float a3, float a4, float a5, float a6);
    void SetVisible(int32_t visible, int32_t flag);
    int32_t IsVisible() const;
    void SetPickFlags(int32_t flags);
    void AttachTo(const char* bone, int32_t parent, int32_t a, const char* b);
    void AttachNode(const char* name, const char* bone);
    void DetachNode(const char* name);
    void Shake(const SShakeNodeDesc& shake);
    void Seek(int32_t timeMs);
    void SeekOther(int32_t other, int32_t timeMs);
    void RotateOther(int32_t other, int32_t roll, int32_t pitch, int32_t yaw, int32_t timeMs);
    void Pause(int32_t a);
    void Resume();
    void SeekControlAction(const char* name, int32_t a, int32_t b, const SLogicVectorBase& c, int32_t flag,
                           int32_t d, int32_t e);
    void SeekActionByFrame(const char* name, int32_t a, int32_t b, int32_t c);
    void PlayFacialAction(const char* name, int32_t a);
    void SetDefaultFaceAction(const char* name);
    void StartActionLooping(const SNodeActionLoopingDesc& desc);
    void EndActionLooping(const SNodeActionLoopingDesc& desc);
    void SetCollisionState(const SNodeCollisionDesc& desc);
    void SetCollisionFlag(int32_t value);
    void SetMoveType(const SNodeMoveTypeDesc& desc);
    void EnableEnvironmentEffect(int32_t value);
    void SetOffsetHeight(int32_t value);
    void EnableSound(int32_t on);
    void SetSoundVolume(float volume);
    void EnableSoundRollOff(int32_t on);
    void EnableViewFocusRotByCamera(int32_t on);
    void EnableVisibleAlpha(int32_t a, float alpha);
    void SetNodeProperty5(int32_t on);
    void SetNodeProperty6(float value);
    // The hurt flash of a character node: colour (0xAARRGGBB) for timeMs, rising and falling.
    void Flash(uint32_t colour, int32_t timeMs, int32_t riseMs, int32_t fallMs);
    void SetBeatenEffectName(const char* name);
    // A colour whose alpha byte (top 8 bits) is 0 switches the attach colour off.
    void SetAttachColor(const char* name, uint32_t colour);
    void EnableTrigger(const char* name, const char* value, bool wake);
    void EnableAllTriggers(bool wake);
    // mode 1 waits for the notify index c; other modes hand the engine a, b and c as they are.
    void SetCallBackTrigger(const char* name, SGameNotifyFun fn, uintptr_t data, int32_t extra, int32_t a,
                            int32_t b, int32_t c, int32_t mode = 1);
    void SetEndTrigger(const char* name, SGameNotifyFun fn, uintptr_t data, int32_t extra);
    void SetSkillDoneTrigger(const char* name, SGameNotifyFun fn, uintptr_t data);
    // The key frames of the playing action name ask keyFrame whether each hit's effect is shown;
    // the engine forgets the callback when the unit's next action starts.
    void SetSkillKeyFrameTrigger(const char* name, SGameKeyFrameFun keyFrame, uintptr_t data);
    // The caller's 148-byte frame trigger record, passed through.
    void SetTriggerRecord(const void* record);
    void PlayCallBackEffect(const char* name, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f);
    // The effect id, or -1 without facade or node.
    int32_t PlayAttachedEffect(int32_t kind, const char* name, int32_t mode, const SEffectParamBlock* params);
    void StopAttachedEffect(int32_t a, int32_t effect);
    // The engine keeps no readable action rotation: out is always (0, 0, 0).
    void QueryActionRotation(int32_t part, SLogicAngles& out) const;

    int32_t GetNode() const { return m_nNode; }
    int32_t GetParent() const { return m_nParent; }
    SNodeHandle GetHandle() const { return m_hNode; }
    void SetHandle(SNodeHandle handle) { m_hNode = handle; }
    int32_t GetPickFlags() const { return m_nPickFlags; }
    const SUnitOwner& GetOwner() const { return m_Owner; }
    // The login scene numbers the movie's profession models by their owner id.
    void SetOwner(const SUnitOwner* owner);
    const SLogicVectorBase& GetCachedPos() const { return m_Pos; }

protected:
    // The facade when it is set and this unit has a node, else null.
    IGraphic* Graphic() const;

    int32_t m_nNode;
    int32_t m_nParent;
    SUnitOwner m_Owner;
    SLogicVectorBase m_Pos;
    SNodeHandle m_hNode;
    int32_t m_nVisible;
    int32_t m_nPickFlags;
    int32_t m_nValues[2];
};

// An effect node started by PlayEffect.
class SEffectUnit : public SRepresentUnit {
public:
    SEffectUnit() = default;
    ~SEffectUnit() override;

    void Destroy() override;

    bool Create(const char* name, int32_t x, int32_t y, int32_t z, const SEffectParamBlock* params,
                int32_t pickFlags, const SUnitOwner* owner);
    // Stops the effect; the name and handle stay.
    void Stop();
    const std::string& GetEffectName() const { return m_EffectName; }

private:
    std::string m_EffectName;
};

// The unit that holds the node id, or null (also for -1). Main thread only.
SRepresentUnit* SFindUnitByNode(int32_t node);
// Entered by the creators of mesh and effect units, removed by their Destroy / Stop.
void SAddUnitNode(int32_t node, SRepresentUnit* unit);
void SRemoveUnitNode(int32_t node);
// The map from node id to unit, in node-id order (scene picking walks it).
const std::map<uint32_t, SRepresentUnit*>& SGetUnitNodeMap();

// An effect no unit tracks; true when it started.
bool SPlayGlobalEffect(const char* name, int32_t x, int32_t y, int32_t z, int32_t yaw, int32_t pitch, int32_t roll,
                       const SEffectParamBlock* params);
// Node notification registered with IGraphic::SetNodeCallback: event 0 stores the engine handle
// in the unit of the node, event 1 clears it; anything else is ignored.
void SRepresentUnitNotify(int32_t event, const void* info);
// Every unit with a node re-sends its cached position (after a map switch).
void SResetUnitPositions();
