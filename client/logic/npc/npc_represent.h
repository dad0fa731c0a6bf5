// The character representation: one character model (mesh unit) with its placement, turning,
// visibility votes, figure parts, body effects and animations.
#pragma once

#include <cstdint>

#include "base/logic_math.h"
#include "client/core/mesh_unit.h"

// Animation name of an animation index (the figures' animation name table); null for an index
// without a name or without the table.
const char* SGetNpcAniName(int32_t aniIndex);

// A position marker of a character: where the server or the logic last placed it (-1 each when
// unset) and the unit that shows it. Nothing creates the unit, so placing it only stores the
// position until one does.
struct SNpcPosMarker {
    SLogicVectorBase m_Pos{-1, -1, -1};
    SMeshUnit m_Unit;
    int32_t m_Flag = 0;

    void SetPos(const SLogicVectorBase& pos)
    {
        m_Pos = pos;
        m_Unit.SetVisible(1, 0);
        m_Unit.SetPos(pos.x, pos.y, pos.z);
    }
};

// Main thread only. Every command to a representation without a model does nothing.
class SNpcRepresent {
public:
    enum { VISIBLE_REASONS = 6, FIGURE_PARTS = 4 };
    // Model flags of Create.
    enum { MODEL_FULL_PROPERTY = 0x1, MODEL_NO_CREATE_FLAG = 0x80 };

    enum { BODY_EF_POS = 5, BODY_EF_SLOTS = 8 };
    // State bits.
    enum { STATE_FULL_PROPERTY = 0x1, STATE_RENDER_1 = 0x2, STATE_RENDER_2 = 0x4, STATE_MOVIE_ROLE = 0x10,
           STATE_FADE = 0x20 };
    // Model flags that set the unit's fade mode and the render mode.
    enum { MODEL_FADE_IN = 0x40, MODEL_RENDER_2 = 0x2 };

    SNpcRepresent();
    ~SNpcRepresent();
    SNpcRepresent(const SNpcRepresent&) = delete;
    SNpcRepresent& operator=(const SNpcRepresent&) = delete;

    // Builds the model of the figure; the pool index goes onto the unit's owner {1, poolIndex}.
    // Figure 0 answers 1 and builds nothing; 0 when the engine refused the node.
    int32_t Create(int32_t figureId, int32_t poolIndex, int32_t pickFlag, uint32_t modelFlags);
    void Destroy();
    bool IsCreated() const { return m_Created != 0; }
    int32_t GetFigureId() const { return m_FigureId; }

    // kind 1 places the model at once; 2, 3 and 4 move it (speed 136, 100, speed + 20); 5 forces
    // the position with the animation of aniIndex; other kinds only store the position.
    void MoveTo(const SLogicVectorBase& pos, int32_t kind, int32_t speed = 0, int32_t aniIndex = -1);
    const SLogicVectorBase& GetStoredPos() const { return m_Pos; }
    // The move kind of the last MoveTo (-1 before the first).
    int32_t GetLastMoveKind() const { return m_LastMoveKind; }
    // immediately: the action rotation is set at once; otherwise it turns over d / 13 ms.
    void Turn(int32_t direction, int32_t immediately, int32_t skipWhenSame, int32_t duration, int32_t mode);
    int32_t GetDirection() const { return m_Direction; }
    // The same for one rotation kind of the model, then of the second unit (200 ms unless given).
    void TurnPart(int32_t kind, int32_t direction, int32_t immediately, int32_t skipWhenSame, int32_t duration,
                  int32_t mode);
    // Only while the model plays an action of that kind: at once, forced over 200 ms (mode 1) or
    // turned over 200 ms (mode 0); mode 2 does nothing.
    void Pitch(int32_t kind, int32_t angle, int32_t immediately, int32_t mode);

    // Kinematics and motion settings of the model.
    void SetSceneNodeKinematics(const SLogicVectorBase& a, const SLogicVectorBase& b);
    void SetSceneNodeKinematicsTimeK(float k);
    void SetSceneNodeMoveType(const SNodeMoveTypeDesc& desc) { m_Mesh.SetMoveType(desc); }
    void EnableNodeEnvironmentEffect(int32_t on) { m_Mesh.EnableEnvironmentEffect(on); }
    void SetSceneNodeCollisionState(const SNodeCollisionDesc& desc) { m_Mesh.SetCollisionState(desc); }
    // The animation of aniIndex, or the current action's name for -1.
    void StartNodeActionLooping(int32_t aniIndex, const int32_t words[6]);
    void EndNodeActionLooping(int32_t aniIndex, const int32_t words[6]);
    void SeekActionByFrame(int32_t aniIndex, int32_t a, int32_t b, int32_t c);
    // On both units.
    void SeekControlAction(int32_t aniIndex, int32_t a, int32_t b, const SLogicVectorBase& c, int32_t flag,
                           int32_t d, int32_t e);
    void SetSceneNodeLogicCollsion(int32_t a, int32_t b);
    void SetSceneNodeCollisionFlag(int32_t value);
    void EnableUseInputSpeed(int32_t on);

    // Kinds 0..3: detaches the old part and attaches the figure's part of that id; 1 when
    // stored, 0 for another kind or without the part kind's name.
    int32_t ChgFigurePart(int32_t kind, int32_t partId);
    int32_t GetFigurePart(int32_t kind) const;
    // The part kind's attach colour is switched off.
    void ChgFigureColor(int32_t kind);
    // The y of the bone named after the part kind, read from the engine; 0 without a model.
    int32_t GetPartHeight(int32_t kind) const;

    // Body effects of bodyef.txt: eight slots per position 0..4, each id once, filled from slot 7
    // down; a ninth effect of a position is dropped.
    void AddBodyEF(int32_t id, int32_t loop, int32_t keep);
    void RmvBodyEF(int32_t id);
    void RemoveAllBodyEF();
    bool HasBodyEF(int32_t id) const;
    // The id in a slot; 0 outside positions 0..4 and slots 0..7.
    int32_t GetBodyEF(int32_t pos, int32_t slot) const;
    // The engine handle of a slot's running effect; -1 for none or outside the grid.
    int32_t GetBodyEFHandle(int32_t pos, int32_t slot) const;
    void ChgBodyEFDir(int32_t id, int32_t yaw, int32_t pitch);
    // A one-shot cast effect of the body effect table, aimed at targetNode.
    void ClientCastEF(int32_t id, int32_t targetNode);
    // attached: on the model (attach kind 3 with an offset, 0 without); otherwise a global effect
    // at the stored position plus the offset.
    void PlayEffectByName(const char* name, int32_t attached, const SLogicVectorBase* offset, int32_t targetNode);
    void CoverBeatEF(const char* name) { m_Mesh.SetBeatenEffectName(name); }
    void PlayCallBackEffect(const char* name, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f)
    {
        m_Mesh.PlayCallBackEffect(name, a, b, c, d, e, f);
    }
    // Hangs the model on another unit's node at the named bone; seat names this model's own
    // point that meets it (null for none).
    void AttachTo(int32_t mode, const char* bone, int32_t parentNode, const char* seat = nullptr)
    {
        m_Mesh.AttachTo(bone, parentNode, mode, seat);
    }
    // The hurt flash: the model is lit with the hurt colour for timeMs, the colour rising over
    // riseMs at the start and falling over fallMs at the end (both units).
    void Flash(int32_t timeMs, int32_t riseMs, int32_t fallMs);
    enum : uint32_t { HURT_FLASH_COLOUR = 0xFFFF2020u };

    // Look.
    void SetScale(float scale);
    void ResetAlpha(int32_t on, float alpha);
    // 0, 1 or 2 on both units; state bits 0x2 and 0x4 follow it.
    void SetRenderMode(int32_t mode);
    int32_t GetRenderMode() const { return m_RenderMode; }
    void EnableFade(int32_t on);
    // Fade mode of the model unit (0 normal, 1 and 2).
    int32_t GetFadeMode() const { return m_FadeMode; }
    void SetMovieRoleFlag(int32_t on);
    uint32_t GetStateBits() const { return m_StateBits; }
    void SetCameraRotation(int32_t on);
    int32_t GetCameraRotation() const { return m_CameraRotation; }
    void EnableSelEF(int32_t on);
    void EnableSound(int32_t on);
    void PlayFace(const char* name, int32_t loop);

    // Vote of one reason (0..5); the model shows only while every vote is non-zero.
    void SetVisible(int32_t reason, int32_t visible, int32_t immediately);
    bool IsShown() const;

    // The animation name of aniIndex; "" without one.
    const char* GetAniName(int32_t aniIndex) const;
    void StopAni(int32_t aniIndex);
    void EnableAniLoop(int32_t aniIndex, int32_t on);
    // True also for an index without a name.
    bool IsAniFree(int32_t aniIndex) const;
    bool IsAniPlaying(int32_t aniIndex) const { return HasAni(aniIndex); }
    // Read back from the engine; false without a model.
    bool GetPos(SLogicVectorBase& pos) const { return m_Mesh.GetPos(pos.x, pos.y, pos.z); }
    bool GetRotation(int32_t& yaw, int32_t& pitch, int32_t& roll) const { return m_Mesh.GetRotation(yaw, pitch, roll); }
    void Shake(const SShakeNodeDesc& shake) { m_Mesh.Shake(shake); }
    void PauseSceneNode(int32_t a)
    {
        m_Mesh.Pause(a);
        m_Second.Pause(a);
    }
    void GoOnSceneNode()
    {
        m_Mesh.Resume();
        m_Second.Resume();
    }
    // Plays the named animation of aniIndex on the model (SMeshUnit::PlayAction).
    void PlayAni(int32_t aniIndex, int32_t mode, int32_t loops, float rate, int32_t part, int32_t a, int32_t b);
    bool HasAni(int32_t aniIndex) const;
    int32_t GetLastAni() const { return m_LastAni; }
    // The callback gets the user value when the animation of aniIndex ends.
    void ResetActDoneTriggerProp(int32_t aniIndex, SGameNotifyFun fn, uintptr_t user);
    // The model unit that plays the actions; null without a model node.
    SMeshUnit* GetCurUnit() { return m_Mesh.GetNode() != -1 ? &m_Mesh : nullptr; }
    // A damage trigger on the animation of aniIndex: the facade calls fn(1, user, {reached hit,
    // hit, user2}, 0) when the animation reaches hit. Nothing without a model or a facade.
    void ResetDmgTriggerBase(int32_t aniIndex, SGameNotifyFun fn, uintptr_t user, int32_t user2, int32_t targetModel,
                             int32_t hit, int32_t extra);
    // A callback trigger of the given kind on the animation of aniIndex carrying three values
    // (a point for kind 512) and no callback. Nothing without a model or a facade.
    void ResetCallbackTriggerProp(int32_t aniIndex, int32_t kind, int32_t a, int32_t b, int32_t c);
    // The damage-end trigger of the animation of aniIndex.
    void ResetDmgEndTriggerProp(int32_t aniIndex, SGameNotifyFun fn, uintptr_t user, int32_t user2);
    // The key-frame callback of the playing animation of aniIndex: its skill key frames ask fn
    // whether to show their hit effects. Nothing without a model or a facade.
    void ResetKeyFrameTriggerProp(int32_t aniIndex, SGameKeyFrameFun fn, uintptr_t user);
    void ResetPickFlag(int32_t flags);
    void SetSpeedFactor(float factor);
    // Seeks the model and its running body effects by ms.
    void Update(int32_t ms);

    // Playback hooks of the action machine and the mover. The model follows them where the
    // engine side exists; the values are kept for the representation's own update.
    void SetAniRate(float rate);
    float GetAniRate() const { return m_AniRate; }
    // ms 0 resumes.
    void PauseAni(int32_t ms) { m_PausedMs = ms > 0 ? ms : 0; }
    int32_t GetPausedMs() const { return m_PausedMs; }
    void SetAniLoop(int32_t aniIndex, bool loop) { m_LoopAni = loop ? aniIndex : (m_LoopAni == aniIndex ? -1 : m_LoopAni); }
    int32_t GetLoopAni() const { return m_LoopAni; }
    // The skill-done trigger of a motion carries the owner's pool index.
    void ResetSkillDoneTriggerProp(int32_t aniIndex, uintptr_t user)
    {
        m_SkillDoneAni = aniIndex;
        m_SkillDoneUser = user;
    }
    // Velocity and acceleration (map units per logic step) with which the model's position is
    // extrapolated between steps.
    void SetMoveVelocity(const SLogicVectorBase& vel, const SLogicVectorBase& acc)
    {
        m_MoveVel = vel;
        m_MoveAcc = acc;
    }
    const SLogicVectorBase& GetMoveVelocity() const { return m_MoveVel; }
    // A hold range of the motion starts (1) or ends (0, with its loop setting).
    void OnMotionHold(int32_t start, int32_t loop) { m_Hold = start ? 1 : 0; m_HoldLoop = loop; }
    int32_t IsHolding() const { return m_Hold; }
    void JumpMotionTo(int32_t aniIndex, int32_t frame) { m_JumpAni = aniIndex; m_JumpFrame = frame; }
    // The model is put back on the logic position at the motion's frame.
    void SyncMotion(int32_t aniIndex, const SLogicVectorBase& pos, int32_t frame);

    // Commands to a bare scene node of a UI model view (no representation behind it); a node
    // of -1 or a missing facade does nothing.
    static void NodeSetVisible(int32_t node, int32_t visible);
    // The figure's animation resource; false for a figure without a row or resource.
    static bool NodeSetFigure(int32_t node, int32_t figureId);
    // "PlaySceneNodeAction" of the animation of aniIndex, looping at rate 1.0, blend 0.5.
    static void NodePlayAni(int32_t node, int32_t aniIndex);
    static void NodePlayFace(int32_t node, const char* name);
    // Part kinds by their names in the resource set; kinds without a name do nothing.
    static void NodeAttachPart(int32_t node, int32_t kind, const char* partRes);
    static void NodeDetachPart(int32_t node, int32_t kind);

    // Scene node of the model; -1 without one.
    int32_t GetNodeId() const { return m_Mesh.GetNode(); }
    SMeshUnit& GetMesh() { return m_Mesh; }
    // The mount or rider slot: nothing creates it, but what changes both units changes it.
    SMeshUnit& GetSecondUnit() { return m_Second; }
    const SMeshUnit& GetMesh() const { return m_Mesh; }

private:
    // Empty from the start: a character made without a figure never runs Create, yet its
    // destruction walks the slots.
    struct SBodyEFSlot {
        int32_t m_Id = 0;
        int32_t m_Handle = -1;
    };
    // The slot holding id, or null.
    SBodyEFSlot* FindBodyEF(int32_t id);
    // Effect scale percent of the figure's height (100 without the figure row).
    int32_t FigureScale() const;
    int32_t PlayScreenEF(const char* name, const int32_t* offset, int32_t loop) const;
    void RunBodyEFScript(const char* text);
    void TurnUnit(SMeshUnit& unit, int32_t part, int32_t direction, int32_t immediately, int32_t skipWhenSame,
                  int32_t duration, int32_t mode);
    void SendLooping(int32_t aniIndex, const int32_t words[6], bool start);
    int32_t PlayBodyEFOnModel(const char* name, int32_t attachKind, const int32_t* offset, int32_t targetNode,
                              int32_t loop, int32_t keep);

    SMeshUnit m_Mesh;
    // A mount or rider slot: nothing creates it here, but the operations on both units reach it.
    SMeshUnit m_Second;
    int32_t m_ReservedDir = -1;
    int32_t m_RenderMode = 0;
    int32_t m_FadeMode = 0;
    int32_t m_CameraRotation = 0;
    SBodyEFSlot m_BodyEFs[BODY_EF_POS][BODY_EF_SLOTS];
    int32_t m_LastMoveKind = -1;
    int32_t m_Created = 0;
    int32_t m_FigureId = 0;
    int32_t m_PickFlag = 0;
    uint32_t m_StateBits = 0;
    int32_t m_Direction = 0;
    int32_t m_LastAni = -1;
    SLogicVectorBase m_Pos{-1, -1, -1};
    int32_t m_Figure[FIGURE_PARTS] = {};
    int32_t m_Visible[VISIBLE_REASONS] = {1, 1, 1, 1, 1, 1};
    float m_AniRate = 1.0f;
    int32_t m_PausedMs = 0;
    int32_t m_LoopAni = -1;
    int32_t m_SkillDoneAni = -1;
    uintptr_t m_SkillDoneUser = 0;
    SLogicVectorBase m_MoveVel{0, 0, 0};
    SLogicVectorBase m_MoveAcc{0, 0, 0};
    int32_t m_Hold = 0;
    int32_t m_HoldLoop = 0;
    int32_t m_JumpAni = -1;
    int32_t m_JumpFrame = 0;
};
