// SGraphic: the scene-node operations that drive animated characters (actions, triggers,
// attachments, scale) and the path moves.
#include <cmath>
#include <cstring>

#include "engine/core/frustum.h"
#include "base/assert.h"
#include "engine/core/graphic_log.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/scene_character.h"
#include "engine/core/scene_node.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/graphic_units.h"
#include "engine/graphic/graphic_ops.h"

using namespace SGraphicOps;

namespace {

using SGraphicUnits::LOGIC_TURN;
using SGraphicUnits::Reduce;
using SGraphicUnits::ToVector;
using SGraphicUnits::IsEffect;
using SGraphicUnits::IsCharacter;
using SGraphicUnits::AttachedToCharacter;

// Byte size of the raw block that STriggerArgs carries, whichever trigger kind it holds. Kind 6
// copies this full length from the caller, so raising the value also makes that copy read further.
constexpr uint32_t TRIGGER_BLOCK = 148;


// Logic angles to the action rotation's yaw (with its quarter turn) and pitch.
void ActionAngles(const SLogicAngles& angles, float* yaw, float* pitch)
{
    // Radians in one logic unit, LOGIC_TURN units making a full circle. With y at 0 the yaw comes
    // out as a quarter turn; with y at a quarter of LOGIC_TURN it is half a turn. Pitch gets no
    // such shift.
    const float k = SMath::TWO_PI / LOGIC_TURN;
    // The first logic angle is the pitch, the second the yaw less its quarter turn.
    *yaw = Reduce(Reduce(float(angles.y) * k) + SMath::HALF_PI);
    *pitch = Reduce(float(angles.x) * k);
}

// Gives null both for an id that is not registered and for a node that is not a character, so the
// workers below quietly skip either. The lookup result goes into IsCharacter unchecked, which
// therefore has to accept null.
SSceneNode* Character(SGraphic* g, int32_t id)
{
    SSceneNode* node = g->FindRegisteredNode(id);
    return IsCharacter(node) ? node : nullptr;
}

ICharacterFacade* Chars() { return SGetCharacterFacade(); }

// Shared by many operations, so nWords and fValue have no fixed meaning: each public method and
// its worker must agree on the slots. For an attach, word 0 is the parent id and word 1 the mode;
// for a trigger, word 0 is the flag and word 1 picks sleep over wake. The names sit in the record
// itself, so a worker does not read the caller's pointers.
struct SNameArgs {
    int32_t nNodeID;
    int32_t nWords[6];
    float fValue;
    char szName[64];
    char szSecond[64];
};
// Serves the set, change and force operations. ForceNodeRotation carries its mode in nOption.
// nTime is in milliseconds; the action workers turn it into seconds.
struct SRotationArgs {
    int32_t nNodeID;
    SLogicAngles Angles;
    int32_t nTime;
    int32_t nOption;
    int32_t nModeBits;
};
// Block holds the raw bytes of one trigger description, and nKind is the sole sign of which type
// that is, so the two must travel together.
struct STriggerArgs {
    int32_t nNodeID;
    int32_t nKind;
    uint8_t Block[TRIGGER_BLOCK];
};
// nOptions keeps option1 to option5 in order, although the vector stands between the second and
// third in the calls on both sides.
struct SSeekControlArgs {
    int32_t nNodeID;
    char szAction[64];
    int32_t nOptions[5];
    SLogicVectorBase Vec;
};
// One record and one worker for both directions: bEnd 0 starts the looping, 1 ends it.
struct SLoopingArgs {
    int32_t nNodeID;
    int32_t bEnd;
    SNodeActionLoopingDesc Desc;
};
struct SFrameArgs {
    int32_t nNodeID;
    SSeekActionFrameDesc Desc;
};
struct SMoveTypeArgs {
    int32_t nNodeID;
    SNodeMoveTypeDesc Desc;
};
struct SCollisionArgs {
    int32_t nNodeID;
    SNodeCollisionDesc Desc;
};
// For kinds 0 to 2, nWords is a plain copy of the caller's description and DoPathMove reads it by
// index. The callback and user word are kept apart at pointer width, because a 32-bit word could
// not hold them on a 64-bit build; they are filled for kind 3.
struct SPathMoveArgs {
    int32_t nNodeID;
    int32_t nKind;
    // Eleven words are 44 bytes, the largest description MoveSceneNode copies here. A longer one
    // needs a larger array first.
    int32_t nWords[11];
    uintptr_t nCallback;
    uintptr_t nUser;
};
struct SScaleArgs {
    int32_t nNodeID;
    float fScale;
    float fTime;
};

// Clears the record before filling it, so callers set just the words they use and the worker reads
// 0 in the others. WakeUpSceneNodeTrigger relies on this: it leaves word 1 alone, and 0 there
// means wake.
SNameArgs MakeNameArgs(int32_t id, const char* name, const char* second = nullptr)
{
    SNameArgs a;
    memset(static_cast<void*>(&a), 0, sizeof(a));
    a.nNodeID = id;
    CopyText(a.szName, name);
    CopyText(a.szSecond, second);
    return a;
}

// The form shared by the workers: graphic object plus one record, as they are template arguments
// of Dispatch. The record names the node by id and the worker looks it up itself, so no node
// pointer is carried over from the public method.
void DoSetAnimationRes(SGraphic* g, const SNameArgs& a)
{
    if (SSceneNode* c = Character(g, a.nNodeID)) Chars()->SetAnimationRes(c, a.szName);
}

// Builds the rotation as a quaternion for the facade. Here x is the yaw and y the pitch, the other
// way round from ActionAngles, the roll is negated, and no quarter turn is added. Do not swap one
// conversion for the other.
void DoPlayAction(SGraphic* g, const SSceneNodeActionDesc& d)
{
    SSceneNode* c = Character(g, d.nNodeID);
    if (!c) return;
    const float k = SMath::TWO_PI / LOGIC_TURN;
    SQuaternion q = SQuaternion::FromYawPitchRoll(float(d.Rotation.x) * k, float(d.Rotation.y) * k,
                                                  -float(d.Rotation.z) * k);
    // Rounding in the sines and cosines can leave the length slightly off one, so it is brought
    // back before the rotation is used.
    q.Normalize();
    Chars()->PlayAction(c, d, q);
}

void DoStopAction(SGraphic* g, const SNameArgs& a)
{
    if (SSceneNode* c = Character(g, a.nNodeID)) Chars()->StopAction(c, a.szName, a.nWords[0]);
}

void DoSetActionRate(SGraphic* g, const SNameArgs& a)
{
    if (SSceneNode* c = Character(g, a.nNodeID)) Chars()->SetActionRate(c, a.fValue, a.szName, a.nWords[0]);
}

// Does not read nOption; DoChangeActionRotation is the variant that passes it on.
void DoSetActionRotation(SGraphic* g, const SRotationArgs& a)
{
    SSceneNode* c = Character(g, a.nNodeID);
    if (!c) return;
    float yaw, pitch;
    ActionAngles(a.Angles, &yaw, &pitch);
    // Milliseconds become seconds here: 250 is passed as 0.25.
    Chars()->SetActionRotation(c, yaw, pitch, float(a.nTime) * 0.001f, a.nModeBits);
}

void DoChangeActionRotation(SGraphic* g, const SRotationArgs& a)
{
    SSceneNode* c = Character(g, a.nNodeID);
    if (!c) return;
    float yaw, pitch;
    ActionAngles(a.Angles, &yaw, &pitch);
    Chars()->ChangeActionRotation(c, yaw, pitch, float(a.nTime) * 0.001f, a.nOption, a.nModeBits);
}

// nOption is the mode. Modes 1 and 2 turn the scene node itself, with the time still in
// milliseconds; other values turn the action through DoSetActionRotation, which ignores nodes that
// are not characters.
void DoForceNodeRotation(SGraphic* g, const SRotationArgs& a)
{
    if (a.nOption == 1 || a.nOption == 2) {
        g->DoRotateSceneNode(a.nNodeID, a.Angles, a.nTime);
        return;
    }
    // The incoming record is const, so the mode bits are changed in a copy. ForceNodeRotation
    // sends them as 0, and this path needs the low three bits set.
    SRotationArgs r = a;
    r.nModeBits = 7;
    DoSetActionRotation(g, r);
}

void DoTrigger(SGraphic* g, const SNameArgs& a)
{
    // Only flag 0 reaches the character.
    SSceneNode* c = Character(g, a.nNodeID);
    if (!c || a.nWords[0] != 0) return;
    // Word 1 is 1 when SleepSceneNodeTrigger built the record and 0 when WakeUpSceneNodeTrigger
    // did.
    if (a.nWords[1])
        Chars()->SleepTrigger(c, a.szName, a.szSecond);
    else
        Chars()->WakeUpTrigger(c, a.szName, a.szSecond);
}

void DoSetTriggerProperty(SGraphic* g, const STriggerArgs& a)
{
    if (SSceneNode* c = Character(g, a.nNodeID)) Chars()->SetTriggerProperty(c, a.nKind, a.Block);
}

void DoSceneNodeAttach(SGraphic* g, const SNameArgs& a)
{
    if (SSceneNode* c = Character(g, a.nNodeID)) Chars()->AddAutoAttach(c, a.szName, a.szSecond);
}

void DoSceneNodeDetach(SGraphic* g, const SNameArgs& a)
{
    if (SSceneNode* c = Character(g, a.nNodeID)) Chars()->RemoveAutoAttach(c, a.szName);
}

// Word 0 is the parent id and word 1 the mode. The mode decides which side must be a character:
// the child in mode 1, the parent in mode 0. The first argument of the facade call is that
// character, so the order of the nodes flips between the two calls. Other modes do nothing.
void DoAttachSceneNodeTo(SGraphic* g, const SNameArgs& a)
{
    SSceneNode* child = g->FindRegisteredNode(a.nNodeID);
    SSceneNode* parent = g->FindRegisteredNode(a.nWords[0]);
    // Both ends must be registered at this point; if either is gone, the attach is dropped without
    // a log line.
    if (!child || !parent) return;
    if (a.nWords[1] == 1) {
        if (IsCharacter(child)) Chars()->AttachNodeToPoint(child, parent, a.szName, a.szSecond);
    } else if (a.nWords[1] == 0) {
        if (IsCharacter(parent)) Chars()->AttachSelfTo(parent, child, a.szName, a.szSecond);
    }
}

// The first node must be a character, the other can be of any type. When either test fails the
// destroy request is dropped as well, so the other node stays.
void DoDetachSceneNodeFrom(SGraphic* g, const SNameArgs& a)
{
    SSceneNode* character = g->FindRegisteredNode(a.nNodeID);
    SSceneNode* other = g->FindRegisteredNode(a.nWords[0]);
    if (!IsCharacter(character) || !other) return;
    // Detaching comes before the optional destroy, so the character lets go of the node while it
    // still exists.
    Chars()->DetachNode(character, other);
    if (a.nWords[1]) g->DoDestroySceneNode(a.nWords[0]);
}

void DoSeekControlAction(SGraphic* g, const SSeekControlArgs& a)
{
    // The vector goes between the second and third option, matching the parameter order of
    // SGraphic::SeekControlAction.
    if (SSceneNode* c = Character(g, a.nNodeID))
        Chars()->SeekControlAction(c, a.szAction, a.nOptions[0], a.nOptions[1], a.Vec, a.nOptions[2], a.nOptions[3],
                                   a.nOptions[4]);
}

void DoLooping(SGraphic* g, const SLoopingArgs& a)
{
    SSceneNode* c = Character(g, a.nNodeID);
    if (!c) return;
    if (a.bEnd)
        Chars()->EndNodeActionLooping(c, a.Desc);
    else
        Chars()->StartNodeActionLooping(c, a.Desc);
}

void DoSeekActionByFrame(SGraphic* g, const SFrameArgs& a)
{
    if (SSceneNode* c = Character(g, a.nNodeID)) Chars()->SeekActionByFrame(c, a.Desc);
}

void DoEnableActionLoop(SGraphic* g, const SNameArgs& a)
{
    if (SSceneNode* c = Character(g, a.nNodeID)) Chars()->EnableActionLoop(c, a.szName, a.nWords[0]);
}

void DoEnableEnvironmentEffect(SGraphic* g, const SNameArgs& a)
{
    if (SSceneNode* c = Character(g, a.nNodeID)) Chars()->EnableEnvironmentEffect(c, a.nWords[0]);
}

void DoPlayFacialAction(SGraphic* g, const SNameArgs& a)
{
    if (SSceneNode* c = Character(g, a.nNodeID))
        Chars()->PlayFacialAction(c, a.szName, a.nWords[0], a.fValue, a.nWords[1]);
}

void DoStopFacialAction(SGraphic* g, const SNameArgs& a)
{
    if (SSceneNode* c = Character(g, a.nNodeID)) Chars()->StopFacialAction(c, a.szName);
}

void DoSetDefaultFaceAction(SGraphic* g, const SNameArgs& a)
{
    if (SSceneNode* c = Character(g, a.nNodeID)) Chars()->SetDefaultFaceAction(c, a.szName);
}

void DoSetMoveType(SGraphic* g, const SMoveTypeArgs& a)
{
    SSceneNode* c = Character(g, a.nNodeID);
    if (!c) return;
    Chars()->SetMoveType(c, a.Desc.nMoveType);
    // Just type 1 uses the position. It is turned into a float vector but not into engine space,
    // unlike the targets in DoPathMove.
    if (a.Desc.nMoveType == 1) c->ForceMoveTo(ToVector(a.Desc.Pos));
}

void DoSetCollisionState(SGraphic* g, const SCollisionArgs& a)
{
    // The node's collision state lives with the collision steps of the node update.
    (void)g->FindRegisteredNode(a.nNodeID);
}

// Characters and effects keep their scale in different facades, so the node type picks the call.
// An unknown id or another node type changes nothing.
void DoChangeSceneNodeScale(SGraphic* g, const SScaleArgs& a)
{
    SSceneNode* node = g->FindRegisteredNode(a.nNodeID);
    if (IsCharacter(node))
        Chars()->ChangeScale(node, a.fScale, a.fTime);
    else if (IsEffect(node))
        SGetEffectFacade()->ScaleTo(node, a.fScale, a.fTime);
}

// Indexed by move kind. Three entries are enough because kind 3 returns before the navigation
// test. The texts differ in letter case alone, which is how a log line shows the kind that failed.
const char* const MOVE_FAILURES[3] = {" Move SceneNode Failure , Navmesh is null",
                                      " Move SceneNode failure , Navmesh is null",
                                      " Move SceneNode Failure , Navmesh Is Null"};

// Translates the raw words into the node's move blend and marks it active; no position changes
// here. For kinds 0 to 2: word 0 is the target node or -1, word 1 the aim, words 2 to 4 a logic
// point, word 5 the choice between speed (0) and duration, word 6 milliseconds, word 7 the speed,
// word 8 the facing, and word 9 the arc factor of kind 1.
void DoPathMove(SGraphic* g, const SPathMoveArgs& a)
{
    SSceneNode* node = g->FindRegisteredNode(a.nNodeID);
    // The kind indexes MOVE_FAILURES further down, so the range has to hold here too, not just in
    // MoveSceneNode.
    if (!node || a.nKind < 0 || a.nKind > 3) return;
    const int32_t* w = a.nWords;
    if (a.nKind == 3) {
        // A timed flight towards a screen point, also for attached nodes.
        SAutoMoveBlend& m = node->GetAutoMoveBlend();
        // The lines below set just some of the fields, so what an earlier move left must be wiped
        // first.
        m.Clear();
        m.kind = 6;
        m.p0 = SVector3(float(w[0]), float(w[1]), 0.0f);
        // Milliseconds to seconds: 1500 gives 1.5.
        m.duration = float(w[2]) * 0.001f;
        // Begins at the logic position converted to engine space, whereas the other kinds begin at
        // GetPosition.
        m.start = g->LogicToEnginePos(node->GetLogicPosition());
        // Without a main viewport the speed and rotation stay as Clear left them, and the move is
        // still started.
        if (SViewport* vp = g->GetMainViewport()) {
            const SRay r0 = SViewport::ScreenToRay(vp, 0.0f, 0.0f, 0);
            const SRay r1 = SViewport::ScreenToRay(vp, 0.0f, float(w[3]), 0);
            // Measures how much world length w[3] screen units cover at some depth: one ray
            // through the screen origin, one w[3] further down, both followed for 1000 times their
            // direction, then the distance between the two end points. With w[3] at 0 the rays
            // coincide and the result is 0.
            m.speed = ((r1.origin + r1.direction * 1000.0f) - (r0.origin + r0.direction * 1000.0f)).Length();
            // The node's rotation as seen from the camera: multiplying the camera's orientation by
            // it gives the node's rotation back.
            m.rotation = vp->m_Camera.GetOrientation(0).Inverse() * node->GetRotation();
        }
        m.active = 1;
        SSceneNode::ClientCallback cb;
        // The callback travels as an integer, and copying its bytes restores the function pointer
        // without a cast between the types. This needs ClientCallback to be no larger than
        // uintptr_t.
        memcpy(&cb, &a.nCallback, sizeof(cb));
        node->SetClientCallback(cb, a.nUser);
        return;
    }
    // Kinds 0 to 2 do not apply to a node attached to a character; the timed flight above has
    // already returned.
    if (AttachedToCharacter(node)) return;
    SAutoMoveBlend& m = node->GetAutoMoveBlend();
    // Done before the navigation test, so a request that fails there has still wiped the node's
    // previous move.
    m.Clear();
    SVector3 target;
    if (w[0] == -1) {
        // A move to a fixed point needs a current navigation to be present, though it is not
        // queried here. A move to a node skips this test.
        if (!g->GetCurrentNavigation()) {
            SGraphicLogLine() << MOVE_FAILURES[a.nKind];
            return;
        }
        target = g->LogicToEnginePos(SVector3(float(w[2]), float(w[3]), float(w[4])));
        m.hasTargetNode = 0;
    } else {
        m.targetNode = w[0];
        static const int32_t sides[3] = {2, 1, 0};
        // Values 0, 1 and 2 become 2, 1 and 0; values outside that range pass through unchanged.
        // The range test also keeps the table index valid.
        m.aimMode = w[1] >= 0 && w[1] <= 2 ? sides[w[1]] : w[1];
        // Takes the target's position as it is now. The direction below is worked out from this
        // one reading, while targetNode keeps the id.
        if (SSceneNode* t = g->FindSceneNode(w[0])) target = t->GetPosition();
    }
    if (w[5] == 0) {
        m.speed = float(w[7]) / g->GetWorldScale();
        SVector3 d = target - node->GetPosition();
        const float len = d.Length();
        // In speed mode targetPoint holds a unit direction, not a point: a target 3 and 4 units
        // away on two axes has length 5 and gives 0.6 and 0.8. A length close to zero gives a
        // default vector, which avoids a division by zero.
        m.targetPoint = len < 1e-8f ? SVector3() : d / len;
    } else {
        m.duration = float(w[6]) / 1000.0f;
        // In duration mode the same field holds the target position itself, so whoever reads it
        // must know which mode filled it.
        m.targetPoint = target;
    }
    m.faceMovement = w[8];
    m.start = node->GetPosition();
    m.active = 1;
    if (a.nKind == 0) {
        m.kind = 2;
    } else if (a.nKind == 1) {
        m.kind = 3;
        // Kind 1 copies 44 bytes, so word 9 is filled. The 36 bytes of kind 0 end at word 8.
        m.arcFactor = float(w[9]);
    } else {
        m.kind = 5;
        // The four points start as two pairs, the first two on the start and the last two on the
        // target.
        m.p0 = m.p1 = m.start;
        m.p2 = m.p3 = target;
    }
}

}  // namespace

// ---- Shared workers ---------------------------------------------------------------------------------

bool SGraphic::GetBonePos(SNodeHandle handle, const char* bone, SLogicVectorBase* pos)
{
    // Cleared before the checks, so a caller that ignores the result reads zeros after a failure
    // and not stale values.
    if (pos) *pos = SLogicVectorBase{0, 0, 0};
    SSceneNode* node = m_NodeHandles.Find(handle);
    ISceneCharacter* character = dynamic_cast<ISceneCharacter*>(node);
    SVector3 world;
    // The order matters: the pointers are tested before the bone lookup uses them. An unknown
    // handle gives a null node, which dynamic_cast turns into a null character.
    if (!character || !bone || !pos || !character->GetBonePos(bone, &world)) return false;
    SVector3 logic;
    // If the conversion fails, the engine position is used as it is and the call still succeeds.
    // Rounding goes to the nearest integer with halves away from zero, so 2.5 becomes 3 and -2.5
    // becomes -3.
    if (!EngineToLogicPos(world, &logic)) logic = world;
    *pos = SLogicVectorBase{int32_t(std::lround(logic.x)), int32_t(std::lround(logic.y)), int32_t(std::lround(logic.z))};
    return true;
}

bool SGraphic::IsSceneNodeActionDone(SNodeHandle handle, const char* action, int32_t flag)
{
    SSceneNode* node = m_NodeHandles.Find(handle);
    // A missing node, a node that is not a character and a null name all count as done, so code
    // waiting for the end of an action does not wait on something that can no longer finish.
    if (!IsCharacter(node) || !action) return true;
    return Chars()->IsActionDone(node, action, flag);
}

// ---- Operations -------------------------------------------------------------------------------------

void SGraphic::MoveSceneNode(int32_t nodeID, int32_t kind, const void* desc)
{
    // Bytes to copy per kind. Kinds 0 to 2 take nine, eleven and ten 32-bit words, and none may
    // exceed the 44 bytes of nWords.
    static const size_t sizes[4] = {36, 44, 40, 24};
    ZNV_ASSERT(desc != nullptr, "a path move comes with its description", "node %d kind %d", static_cast<int>(nodeID),
               static_cast<int>(kind));
    // Must come before the kind is used as an index into sizes.
    if (kind < 0 || kind > 3) return;
    SPathMoveArgs a;
    // Words beyond the end of a shorter description stay 0, such as words 9 and 10 for kind 0.
    memset(static_cast<void*>(&a), 0, sizeof(a));
    a.nNodeID = nodeID;
    a.nKind = kind;
    if (kind == 3) {
        // Four words, then the game callback and its user word at full width.
        struct SScreenMove {
            int32_t w[4];
            uintptr_t callback;
            uintptr_t user;
        } m;
        // The caller's memory must have exactly this layout, 32 bytes with 8-byte pointers.
        // Copying it puts no alignment demand on desc.
        memcpy(&m, desc, sizeof(m));
        memcpy(a.nWords, m.w, sizeof(m.w));
        a.nCallback = m.callback;
        a.nUser = m.user;
    } else {
        memcpy(a.nWords, desc, sizes[kind]);
    }
    Dispatch<SPathMoveArgs, DoPathMove>(this, a, "MoveSceneNode");
}

void SGraphic::SetAnimationRes(int32_t nodeID, const char* name)
{
    if (!name || !name[0]) return;
    Dispatch<SNameArgs, DoSetAnimationRes>(this, MakeNameArgs(nodeID, name), "SetAnimationRes");
}

void SGraphic::PlaySceneNodeAction(const SSceneNodeActionDesc& desc)
{
    SSceneNodeActionDesc d = desc;
    // The terminator is forced on the copy, since a name that fills the array would otherwise run
    // on into the next field. The empty test comes after it.
    d.szAction[sizeof(d.szAction) - 1] = 0;
    if (!d.szAction[0]) return;
    Dispatch<SSceneNodeActionDesc, DoPlayAction>(this, d, "PlaySceneNodeAction");
}

void SGraphic::SetSceneNodeActionRotation(int32_t nodeID, const SLogicAngles& angles, int32_t time, int32_t modeBits)
{
    // The 0 fills nOption, which the set worker does not read.
    Dispatch<SRotationArgs, DoSetActionRotation>(this, {nodeID, angles, time, 0, modeBits},
                                                 "SetSceneNodeActionRotation");
}

void SGraphic::ChangeSceneNodeActionRotation(int32_t nodeID, const SLogicAngles& angles, int32_t time, int32_t option,
                                             int32_t modeBits)
{
    Dispatch<SRotationArgs, DoChangeActionRotation>(this, {nodeID, angles, time, option, modeBits},
                                                    "ChangeSceneNodeActionRotation");
}

void SGraphic::ForceNodeRotation(int32_t nodeID, int32_t mode, const SLogicAngles& angles, int32_t time)
{
    // The mode goes into the option slot. The mode bits stay 0 here and are filled in by
    // DoForceNodeRotation.
    Dispatch<SRotationArgs, DoForceNodeRotation>(this, {nodeID, angles, time, mode, 0}, "ForceNodeRotation");
}

void SGraphic::SetSceneNodeActionRate(int32_t nodeID, float rate, const char* action, int32_t option)
{
    SNameArgs a = MakeNameArgs(nodeID, action);
    a.fValue = rate;
    a.nWords[0] = option;
    Dispatch<SNameArgs, DoSetActionRate>(this, a, "SetSceneNodeActionRate");
}

void SGraphic::StopSceneNodeAction(int32_t nodeID, const char* action, int32_t option)
{
    SNameArgs a = MakeNameArgs(nodeID, action);
    a.nWords[0] = option;
    Dispatch<SNameArgs, DoStopAction>(this, a, "StopSceneNodeAction");
}

void SGraphic::WakeUpSceneNodeTrigger(int32_t nodeID, int32_t flag, const char* trigger, const char* value)
{
    // A trigger without a name is dropped here; the value is optional and is not checked.
    if (!trigger || !trigger[0]) return;
    SNameArgs a = MakeNameArgs(nodeID, trigger, value);
    a.nWords[0] = flag;
    Dispatch<SNameArgs, DoTrigger>(this, a, "WakeUpSceneNodeTrigger");
}

void SGraphic::SleepSceneNodeTrigger(int32_t nodeID, int32_t flag, const char* trigger, const char* value)
{
    if (!trigger || !trigger[0]) return;
    SNameArgs a = MakeNameArgs(nodeID, trigger, value);
    a.nWords[0] = flag;
    // Turns the shared DoTrigger worker from waking to sleeping.
    a.nWords[1] = 1;
    Dispatch<SNameArgs, DoTrigger>(this, a, "SleepSceneNodeTrigger");
}

void SGraphic::SetTriggerProperty(int32_t nodeID, int32_t kind, const void* desc)
{
    ZNV_ASSERT(desc != nullptr, "a trigger property comes with its record", "node %d kind %d",
               static_cast<int>(nodeID), static_cast<int>(kind));
    STriggerArgs a;
    memset(static_cast<void*>(&a), 0, sizeof(a));
    a.nNodeID = nodeID;
    a.nKind = kind;
    // Each case checks the one field its description cannot do without and then copies it into the
    // zeroed block. Kinds without a case are dropped before Dispatch. A new kind needs a size that
    // fits TRIGGER_BLOCK.
    switch (kind) {
    case 1: {
        const SCallBackTriggerDesc* d = static_cast<const SCallBackTriggerDesc*>(desc);
        if (!d->szTrigger[0]) return;
        memcpy(a.Block, d, sizeof(*d));
        break;
    }
    case 3: {
        const SActionEndTriggerDesc* d = static_cast<const SActionEndTriggerDesc*>(desc);
        if (!d->pfnCallback) return;
        memcpy(a.Block, d, sizeof(*d));
        break;
    }
    case 5: {
        const SSkillDoneTriggerDesc* d = static_cast<const SSkillDoneTriggerDesc*>(desc);
        if (!d->pfnCallback) return;
        memcpy(a.Block, d, sizeof(*d));
        break;
    }
    case 8: {
        const SSkillKeyFrameTriggerDesc* d = static_cast<const SSkillKeyFrameTriggerDesc*>(desc);
        if (!d->szAction[0]) return;
        memcpy(a.Block, d, sizeof(*d));
        break;
    }
    case 6:
        // This kind has no typed description here: the byte at offset 4 must be non-zero, and the
        // caller must supply all 148 bytes.
        if (static_cast<const uint8_t*>(desc)[4] == 0) return;
        memcpy(a.Block, desc, TRIGGER_BLOCK);
        break;
    case 7:
        // A 64-character name and three words.
        if (static_cast<const char*>(desc)[0] == 0) return;
        // 64 characters plus three 4-byte words make 76. The last character of the name is then
        // overwritten with a terminator, leaving the words from offset 64 untouched.
        memcpy(a.Block, desc, 76);
        a.Block[63] = 0;
        break;
    default:
        return;
    }
    static_assert(sizeof(SCallBackTriggerDesc) <= TRIGGER_BLOCK, "trigger descriptions fit the record");
    static_assert(sizeof(SSkillKeyFrameTriggerDesc) <= TRIGGER_BLOCK, "trigger descriptions fit the record");
    Dispatch<STriggerArgs, DoSetTriggerProperty>(this, a, "SetTriggerProperty");
}

void SGraphic::SceneNodeAttach(int32_t nodeID, const char* name, const char* second)
{
    Dispatch<SNameArgs, DoSceneNodeAttach>(this, MakeNameArgs(nodeID, name, second), "SceneNodeAttach");
}

void SGraphic::SceneNodeDetach(int32_t nodeID, const char* name)
{
    Dispatch<SNameArgs, DoSceneNodeDetach>(this, MakeNameArgs(nodeID, name), "SceneNodeDetach");
}

void SGraphic::AttachSceneNodeTo(int32_t childID, int32_t parentID, const char* bone, int32_t mode, const char* second)
{
    // The child is the record's node, the parent goes in word 0 and the mode in word 1, as
    // DoAttachSceneNodeTo reads them.
    SNameArgs a = MakeNameArgs(childID, bone, second);
    a.nWords[0] = parentID;
    a.nWords[1] = mode;
    Dispatch<SNameArgs, DoAttachSceneNodeTo>(this, a, "AttachSceneNodeTo");
}

void SGraphic::DetachSceneNodeFrom(int32_t nodeID, int32_t otherID, int32_t destroy)
{
    SNameArgs a = MakeNameArgs(nodeID, nullptr);
    a.nWords[0] = otherID;
    a.nWords[1] = destroy;
    Dispatch<SNameArgs, DoDetachSceneNodeFrom>(this, a, "DetachSceneNodeFrom");
}

void SGraphic::SeekControlAction(int32_t nodeID, const char* action, int32_t option1, int32_t option2,
                                 const SLogicVectorBase& vec, int32_t option3, int32_t option4, int32_t option5)
{
    SSeekControlArgs a;
    memset(static_cast<void*>(&a), 0, sizeof(a));
    a.nNodeID = nodeID;
    CopyText(a.szAction, action);
    const int32_t options[5] = {option1, option2, option3, option4, option5};
    memcpy(a.nOptions, options, sizeof(options));
    a.Vec = vec;
    Dispatch<SSeekControlArgs, DoSeekControlAction>(this, a, "SeekControlAction");
}

void SGraphic::SetSceneNodeCollisionState(int32_t nodeID, const SNodeCollisionDesc& desc)
{
    Dispatch<SCollisionArgs, DoSetCollisionState>(this, {nodeID, desc}, "SetSceneNodeCollisionState");
}

void SGraphic::SetSceneNodeMoveType(int32_t nodeID, const SNodeMoveTypeDesc& desc)
{
    // Copies the description first, because the name is terminated in place and the caller's one
    // is const. The looping and frame operations below do the same.
    SMoveTypeArgs a{nodeID, desc};
    a.Desc.szAction[sizeof(a.Desc.szAction) - 1] = 0;
    Dispatch<SMoveTypeArgs, DoSetMoveType>(this, a, "SetSceneNodeMoveType");
}

void SGraphic::StartNodeActionLooping(int32_t nodeID, const SNodeActionLoopingDesc& desc)
{
    SLoopingArgs a{nodeID, 0, desc};
    a.Desc.szAction[sizeof(a.Desc.szAction) - 1] = 0;
    Dispatch<SLoopingArgs, DoLooping>(this, a, "StartNodeActionLooping");
}

void SGraphic::EndNodeActionLooping(int32_t nodeID, const SNodeActionLoopingDesc& desc)
{
    SLoopingArgs a{nodeID, 1, desc};
    a.Desc.szAction[sizeof(a.Desc.szAction) - 1] = 0;
    Dispatch<SLoopingArgs, DoLooping>(this, a, "EndNodeActionLooping");
}

void SGraphic::EnableNodeEnvironmentEffect(int32_t nodeID, int32_t flag)
{
    SNameArgs a = MakeNameArgs(nodeID, nullptr);
    a.nWords[0] = flag;
    Dispatch<SNameArgs, DoEnableEnvironmentEffect>(this, a, "EnableNodeEnvironmentEffect");
}

void SGraphic::SeekActionByFrame(int32_t nodeID, const SSeekActionFrameDesc& desc)
{
    SFrameArgs a{nodeID, desc};
    a.Desc.szAction[sizeof(a.Desc.szAction) - 1] = 0;
    Dispatch<SFrameArgs, DoSeekActionByFrame>(this, a, "SeekActionByFrame");
}

void SGraphic::EnableSceneNodeActionLoop(int32_t nodeID, const char* action, int32_t flag)
{
    SNameArgs a = MakeNameArgs(nodeID, action);
    a.nWords[0] = flag;
    Dispatch<SNameArgs, DoEnableActionLoop>(this, a, "EnableSceneNodeActionLoop");
}

void SGraphic::PlayFacialAction(int32_t nodeID, const char* action, int32_t option1, float option2, int32_t option3)
{
    // The two integer options take words 0 and 1, and the float between them goes into fValue.
    SNameArgs a = MakeNameArgs(nodeID, action);
    a.nWords[0] = option1;
    a.fValue = option2;
    a.nWords[1] = option3;
    Dispatch<SNameArgs, DoPlayFacialAction>(this, a, "PlayFacialAction");
}

void SGraphic::StopFacialAction(int32_t nodeID, const char* action)
{
    Dispatch<SNameArgs, DoStopFacialAction>(this, MakeNameArgs(nodeID, action), "StopFacialAction");
}

void SGraphic::SetDefaultFaceAction(int32_t nodeID, const char* action)
{
    Dispatch<SNameArgs, DoSetDefaultFaceAction>(this, MakeNameArgs(nodeID, action), "SetDefaultFaceAction");
}

void SGraphic::ChangeSceneNodeScale(int32_t nodeID, float scale, float time)
{
    Dispatch<SScaleArgs, DoChangeSceneNodeScale>(this, {nodeID, scale, time}, "ChangeSceneNodeScale");
}
