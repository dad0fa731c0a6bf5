// SGraphic: the node registry and the scene-node operations that need no skeletal instance.
#include <cmath>
#include <cstring>

#include "engine/core/camera_action.h"
#include "engine/core/frustum.h"
#include "engine/core/graphic_log.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/scene_character.h"
#include "engine/core/scene_node.h"
#include "engine/core/view_controller.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/graphic_units.h"
#include "engine/graphic/graphic_ops.h"

using namespace SGraphicOps;

namespace {

using SGraphicUnits::ToVector;
using SGraphicUnits::AttachedToCharacter;

constexpr float FADE_SPEED = 0.8f;
// Clearing these three bits together cancels a fade while keeping the other bits of the fade
// flags.
constexpr uint8_t FADE_BITS = SSceneNode::FADE_ACTIVE | SSceneNode::FADE_IN | SSceneNode::FADE_OUT;

// Shared by many operations. Each handler decides what nValue is: milliseconds, an on/off switch,
// a height or a set of pick flags.
struct SNodeInt {
    int32_t nNodeID;
    int32_t nValue;
};
struct SNodeFloat {
    int32_t nNodeID;
    float fValue;
};
// Value carries a position for the moves and angles for the rotations. The time matters only to
// the operations that take a duration.
struct SNodeVector {
    int32_t nNodeID;
    SLogicVectorBase Value;
    int32_t nTimeMs;
};
struct SNodeVisible {
    int32_t nNodeID, nVisible, nFade;
};
// Block has to hold the largest size in the table of SetSceneNodeProperty, which is 16 bytes.
struct SNodeProperty {
    int32_t nNodeID, nKind;
    uint8_t Block[16];
};
struct SNodeKinematics {
    int32_t nNodeID;
    float Values[6];
};
struct SNodeForce {
    int32_t nNodeID;
    SForceNodePositionDesc Desc;
};

// The records carry an ID and not a pointer, so each handler looks the node up when it runs. If
// the node has been unregistered by then, the operation does nothing.
void DoCreateAnimation(SGraphic* g, const SNodeInt& a) { g->DoCreateAnimation(a.nNodeID, a.nValue); }

void DoDestroySceneNode(SGraphic* g, const SNodeInt& a) { g->DoDestroySceneNode(a.nNodeID); }

void DoSetSceneNodePos(SGraphic* g, const SNodeVector& a)
{
    SSceneNode* node = g->FindRegisteredNode(a.nNodeID);
    // A node attached to a character is left alone here, as it is in the move and rotation
    // handlers.
    if (!node || AttachedToCharacter(node)) return;
    node->SetLogicPosition(ToVector(a.Value));
}

void DoMoveSceneNode(SGraphic* g, const SNodeVector& a)
{
    SSceneNode* node = g->FindRegisteredNode(a.nNodeID);
    if (!node || AttachedToCharacter(node)) return;
    // A straight logic move: a character walking an action that has a speed record moves at that
    // speed (and the move remembers the action), anything else takes the given time.
    node->GetAutoMoveBlend().Clear();
    SQuadraticInterpolation<SVector3>* blend = node->GetClientLogicMoveBlend(true);
    // The blend is given a displacement from where the node is now, not the target itself, so a
    // new order in mid-move starts from the present position.
    const SVector3 delta = ToVector(a.Value) - node->GetLogicPosition();
    float t = float(a.nTimeMs) * 0.001f;
    // Cleared first, so that a timed move does not keep the action name of an earlier walk.
    blend->m_strLabel.clear();
    ISceneCharacter* character = dynamic_cast<ISceneCharacter*>(node);
    // The flag set through EnableUseInputSpeed makes even a walking character keep the time the
    // caller gave.
    if (character && character->IsMeshLoaded() && !(node->GetMoveFlags() & SSceneNode::MOVE_FLAG_IGNORE_WALK_SPEED)) {
        const char* walk = character->GetCurrentSequenceName();
        const float speed = walk ? character->GetWalkSpeed(walk) : 0.0f;
        if (speed > 0.0f) {
            // The walk speed replaces the given time: 300 units at a speed of 150 take 2 seconds,
            // whatever nTimeMs says.
            t = delta.Length() / speed;
            blend->m_strLabel = walk;
        }
    }
    blend->Start(delta, t);
    // The constant speed and zero acceleration make the move linear. With no usable time the whole
    // displacement stands in for the speed, which avoids dividing by zero.
    blend->m_Speed = t > 0.0f ? delta / t : delta;
    blend->m_Acceleration = SVector3();
    blend->m_bDecelerate = 0;
    // Written as a negation so that zero, negative and NaN times all land here. The tiny duration
    // keeps the value above zero.
    if (!(t > 0.0f)) blend->m_fDuration = 1e-6;
}

void DoEnableUseInputSpeed(SGraphic* g, const SNodeInt& a)
{
    SSceneNode* node = g->FindRegisteredNode(a.nNodeID);
    if (!node) return;
    uint8_t f = node->GetMoveFlags();
    // A non-zero value sets the flag that makes DoMoveSceneNode ignore the walk speed, and zero
    // clears it. The other move flags are preserved.
    f = a.nValue ? uint8_t(f | SSceneNode::MOVE_FLAG_IGNORE_WALK_SPEED)
                 : uint8_t(f & ~SSceneNode::MOVE_FLAG_IGNORE_WALK_SPEED);
    node->SetMoveFlags(f);
}

SQuaternion RotationOf(const SLogicAngles& angles)
{
    const SVector3 r = SGraphic::FromLogicAngles(angles);
    // The vector holds pitch in x, yaw in y and roll in z, while the quaternion call wants yaw
    // first, hence the changed order.
    return SQuaternion::FromYawPitchRoll(r.y, r.x, r.z);
}

void DoSetSceneNodeRotation(SGraphic* g, const SNodeVector& a)
{
    SSceneNode* node = g->FindRegisteredNode(a.nNodeID);
    if (!node || AttachedToCharacter(node)) return;
    node->GetClientRotBlend(false);
    node->ClientSetRot(RotationOf(a.Value));
    if (g->IsCurrentMapLoaded()) node->NotifyTransformChanged();
}

void DoRotateSceneNode(SGraphic* g, const SNodeVector& a) { g->DoRotateSceneNode(a.nNodeID, a.Value, a.nTimeMs); }

void DoSetSceneNodeScale(SGraphic* g, const SNodeFloat& a)
{
    SSceneNode* node = g->FindRegisteredNode(a.nNodeID);
    if (!node) return;
    if (node->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance))) {
        // The character facade does the whole job for skeletal instances. Other nodes get a
        // uniform scale directly, and effects are additionally reported to their own facade.
        SGetCharacterFacade()->SetScale(node, a.fValue);
        return;
    }
    node->SetScale(SVector3(a.fValue, a.fValue, a.fValue));
    if (node->IsKindOf(&ZNV_RUNTIME_CLASS(SEffect))) SGetEffectFacade()->SetScale(node, a.fValue);
}

void DoSetSceneNodeVisible(SGraphic* g, const SNodeVisible& a)
{
    SSceneNode* node = g->FindRegisteredNode(a.nNodeID);
    if (!node) return;
    const uint8_t nodeFlags = node->GetNodeFlags();
    // The drawn bit changes at once, even when a fade-out is about to start; the fade state is
    // tracked separately below.
    node->SetNodeFlags(a.nVisible ? uint8_t(nodeFlags | SSceneNode::NODE_FLAG_DRAWN)
                                  : uint8_t(nodeFlags & ~SSceneNode::NODE_FLAG_DRAWN));
    const uint8_t fade = node->GetFadeFlags();
    const bool fadingIn = (fade & SSceneNode::FADE_ACTIVE) && (fade & SSceneNode::FADE_IN);
    const bool fadingOut = (fade & SSceneNode::FADE_ACTIVE) && (fade & SSceneNode::FADE_OUT);
    if (!a.nFade) {
        // Showing a node that is already fading in lets that fade finish. Any other request
        // without a fade cancels what is running.
        if (a.nVisible && fadingIn) return;
        node->SetFadeAlpha(0.0f);
        node->SetFadeFlags(uint8_t(fade & ~FADE_BITS));
        return;
    }
    // Repeating a request whose fade is already under way is ignored; otherwise the alpha would
    // jump back to its starting value.
    if ((a.nVisible && fadingIn) || (!a.nVisible && fadingOut)) return;
    // A fade-in starts from 0 and a fade-out from 1. If the node is destroyed during the fade-out,
    // DoDestroySceneNode keeps it until the fade ends.
    node->SetFadeAlpha(a.nVisible ? 0.0f : 1.0f);
    node->StartFade(a.nVisible != 0, FADE_SPEED);
}

// Kinds 3 and 6 work on any node. The rest go to the character facade and have no effect on nodes
// that are not skeletal instances.
void DoSetSceneNodeProperty(SGraphic* g, const SNodeProperty& a)
{
    SSceneNode* node = g->FindRegisteredNode(a.nNodeID);
    if (!node) return;
    int32_t word = 0;
    // Copying the bytes avoids reading an int through a byte array's address. The sender
    // zero-fills the block, so a short property still gives a defined value.
    memcpy(&word, a.Block, 4);
    if (a.nKind == 3) {
        const uint8_t fade = node->GetFadeFlags();
        if (word == 1) {
            if ((fade & SSceneNode::FADE_ACTIVE) && (fade & SSceneNode::FADE_IN)) return;
            node->SetNodeFlags(uint8_t(node->GetNodeFlags() | SSceneNode::NODE_FLAG_DRAWN));
            node->SetFadeAlpha(0.0f);
            node->StartFade(true, FADE_SPEED);
        } else if (word == 2) {
            // As in DoSetSceneNodeVisible, a running fade is not restarted, but this route leaves
            // the drawn bit as it is.
            if ((fade & SSceneNode::FADE_ACTIVE) && (fade & SSceneNode::FADE_OUT)) return;
            node->SetFadeAlpha(1.0f);
            node->StartFade(false, FADE_SPEED);
        } else {
            node->SetFadeAlpha(0.0f);
            node->SetFadeFlags(uint8_t(fade & ~FADE_BITS));
        }
    } else if (a.nKind == 6) {
        // The same first four bytes are read again, this time as a float.
        float factor = 0.0f;
        memcpy(&factor, a.Block, 4);
        node->SetCameraShakeFactor(factor);
    } else if (node->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance)))
        SGetCharacterFacade()->SetProperty(node, a.nKind, a.Block);
}

void DoSetSceneNodePickFlags(SGraphic* g, const SNodeInt& a)
{
    if (SSceneNode* node = g->FindRegisteredNode(a.nNodeID)) node->SetPickFlags(uint32_t(a.nValue));
}

void DoPauseSceneNode(SGraphic* g, const SNodeInt& a)
{
    if (SSceneNode* node = g->FindRegisteredNode(a.nNodeID)) node->Pause(float(a.nValue) * 0.001f);
}

void DoGoOnSceneNode(SGraphic* g, const SNodeInt& a)
{
    if (SSceneNode* node = g->FindRegisteredNode(a.nNodeID)) node->GoOn(a.nValue);
}

void DoSeekSceneNode(SGraphic* g, const SNodeInt& a)
{
    SSceneNode* node = g->FindRegisteredNode(a.nNodeID);
    if (!node) return;
    float left = float(a.nValue) * 0.001f;
    if (node->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance))) {
        SGetCharacterFacade()->SeekAnimation(node, left);
        return;
    }
    // Long seeks are cut into steps of at most one second: 2500 ms gives updates of 1, 1 and 0.5.
    // Exactly 1000 ms skips the loop and runs as the single final update.
    while (left > 1.0f) {
        node->Update(1.0f);
        left -= 1.0f;
    }
    node->Update(left);
}

void DoSeekSceneWorker(SGraphic* g, const SNodeInt& a) { g->DoSeekScene(float(a.nValue) * 0.001f); }

void DoSetSceneNodeKinematics(SGraphic* g, const SNodeKinematics& a)
{
    if (SSceneNode* node = g->FindRegisteredNode(a.nNodeID))
        node->SetKinematics(SVector3(a.Values[0], a.Values[1], a.Values[2]),
                            SVector3(a.Values[3], a.Values[4], a.Values[5]));
}

void DoSetSceneNodeKinematicsTimeK(SGraphic* g, const SNodeFloat& a)
{
    if (SSceneNode* node = g->FindRegisteredNode(a.nNodeID)) node->SetKinematicsTimeK(a.fValue);
}

void DoForceNodePosition(SGraphic* g, const SNodeForce& a)
{
    // Of the whole description only the position is used.
    if (SSceneNode* node = g->FindRegisteredNode(a.nNodeID)) node->ForceMoveTo(ToVector(a.Desc.Pos));
}

void DoSetSceneNodeOffsetHeight(SGraphic* g, const SNodeInt& a)
{
    // The offset arrives as a whole number and is passed on as a float without scaling.
    if (SSceneNode* node = g->FindRegisteredNode(a.nNodeID)) node->SetHeightOffset(float(a.nValue));
}

void DoEnableSceneNodeSound(SGraphic* g, const SNodeInt& a)
{
    // Bit 1 switches the sound itself and bit 2, in the next handler, the roll-off. Each handler
    // preserves the other's bit.
    if (SSceneNode* node = g->FindRegisteredNode(a.nNodeID))
        node->SetSoundFlags(a.nValue ? uint8_t(node->GetSoundFlags() | 1) : uint8_t(node->GetSoundFlags() & ~1));
}

void DoEnableSceneNodeSoundRollOff(SGraphic* g, const SNodeInt& a)
{
    if (SSceneNode* node = g->FindRegisteredNode(a.nNodeID))
        node->SetSoundFlags(a.nValue ? uint8_t(node->GetSoundFlags() | 2) : uint8_t(node->GetSoundFlags() & ~2));
}

void DoSetSceneNodeSoundVolume(SGraphic* g, const SNodeFloat& a)
{
    // Volumes are held to the range 0 to 1, so 1.5 becomes 1 and -0.2 becomes 0.
    if (SSceneNode* node = g->FindRegisteredNode(a.nNodeID))
        node->SetSoundVolume(a.fValue < 0.0f ? 0.0f : (a.fValue > 1.0f ? 1.0f : a.fValue));
}

// ---- Notification records ----

struct SCbCreated {  // "_CreateAnimation", "_PlayEffect"
    SCommandHeader h;
    SNodeNotifyInfo info;
};
struct SCbDestroyed {  // "_DestroySceneNode"
    SCommandHeader h;
    int32_t nNodeID;
};

// Event code 0 announces a creation and passes the node's info; code 1 in ExecDestroyed passes its
// ID. The pointer refers to a local copy, so the callback must not keep it after returning.
void ExecCreated(void* consumer, const void* data)
{
    // The callback is fetched when the record is executed, not when it was posted, and a null one
    // is skipped.
    SNodeCallbackFun fn = static_cast<SGraphic*>(consumer)->GetNodeCallback();
    SCbCreated c = SLoadRecord<SCbCreated>(data);
    if (fn) fn(0, &c.info);
}

void ExecDestroyed(void* consumer, const void* data)
{
    SNodeCallbackFun fn = static_cast<SGraphic*>(consumer)->GetNodeCallback();
    SCbDestroyed c = SLoadRecord<SCbDestroyed>(data);
    if (fn) fn(1, &c.nNodeID);
}

}  // namespace

// ---- Registry ------------------------------------------------------------------------------------

void SGraphic::DoRotateSceneNode(int32_t nodeID, const SLogicAngles& angles, int32_t timeMs)
{
    SSceneNode* node = FindRegisteredNode(nodeID);
    if (!node || AttachedToCharacter(node)) return;
    SClientRotBlend* blend = node->GetClientRotBlend(true);
    // Starting from the present rotation lets a new order in the middle of a turn continue from
    // there without a jump.
    blend->start = node->GetRotation();
    blend->target = RotationOf(angles);
    blend->duration = float(timeMs) * 0.001f;
    blend->elapsed = 0.0f;
    blend->refresh = 1;
}

// The pointer still belongs to the registry: no reference is added, so a caller that wants to keep
// it must take its own.
SSceneNode* SGraphic::FindRegisteredNode(int32_t nodeID) const
{
    auto it = m_Nodes.find(nodeID);
    return it == m_Nodes.end() ? nullptr : it->second;
}

SNodeHandle SGraphic::GetNodeHandle(int32_t nodeID) const
{
    auto it = m_HandleOfNode.find(nodeID);
    // Zero stands for no handle, the same value RegisterSceneNode returns when it refuses a node.
    return it == m_HandleOfNode.end() ? 0 : it->second;
}

// Removes the node from all three tables but does not release it. The registry's reference passes
// to the caller, who must release the node or store it.
void SGraphic::UnregisterSceneNode(int32_t nodeID)
{
    m_Nodes.erase(nodeID);
    auto it = m_HandleOfNode.find(nodeID);
    if (it != m_HandleOfNode.end()) {
        m_NodeHandles.Remove(it->second);
        m_HandleOfNode.erase(it);
    }
}

void SGraphic::PostNodeCreated(int32_t nodeID, const char* desc)
{
    // Without multithreading the ID is only collected here, and the callback is not called from
    // this method.
    if (!m_nMultiThread) {
        m_CreatedNodeIDs.push_back(nodeID);
        return;
    }
    SCbCreated rec;
    memset(&rec, 0, sizeof(rec));
    rec.h.pfnExec = &ExecCreated;
    rec.info.nNodeID = nodeID;
    // The handle is looked up in the registry, so the node must be registered before this is
    // called.
    rec.info.hNode = GetNodeHandle(nodeID);
    PostCallback(rec, desc);
}

void SGraphic::DoCreateAnimation(int32_t nodeID, int32_t notify)
{
    SObject* made = SCRuntime::CreateObjectByName("SSkeletalInstance");
    if (!made) return;
    if (!made->IsKindOf(SSceneNode::StaticClass())) {
        made->Release();
        return;
    }
    SSceneNode* node = static_cast<SSceneNode*>(made);
    // The flag stays on the node, so DoDestroySceneNode later knows that its end has to be
    // reported too.
    if (notify) node->SetMoveFlags(uint8_t(node->GetMoveFlags() | SSceneNode::MOVE_FLAG_NOTIFY));
    // The ID is set before the node is added to the scene and registry, since RegisterSceneNode
    // uses it as the key of its tables.
    node->SetID(nodeID);
    SMapSlot& slot = GetCurrentMapSlot();
    // With no loaded map the node is only registered. AttachNodesToMap adds it to a scene when a
    // pending switch completes.
    if (IsCurrentMapLoaded() && slot.pScene) {
        if (!slot.pScene->AddSceneNode(node)) {
            SGraphicLogLine() << "Error : _CreateSceneNode, Add Scene Node Failure:  ";
            // This is the only reference held here, and the node is neither registered nor
            // announced, although CreateAnimation has already given out its ID.
            node->Release();
            return;
        }
        node->NotifyTransformChanged();
    }
    RegisterSceneNode(node);
    node->Release();  // the registry (and the scene) hold it now
    node->SetNodeFlags(uint8_t(node->GetNodeFlags() | SSceneNode::NODE_FLAG_LOGIC | SSceneNode::NODE_FLAG_ANY_DISTANCE));
    if (notify) PostNodeCreated(nodeID, "_CreateAnimation");
}

// Compares pointers only and ignores other nodes. Callers use it before they give up their
// reference, so m_pFocusNode does not outlive the node.
void SGraphic::DropFocusOf(const SSceneNode* node)
{
    if (node == nullptr || node != m_pFocusNode) return;
    m_pFocusNode = nullptr;
    if (m_pViewController) m_pViewController->SetViewFocus(nullptr);
}

void SGraphic::DoDestroySceneNode(int32_t nodeID)
{
    SSceneNode* node = FindRegisteredNode(nodeID);
    if (!node) return;
    // Unregistering first makes later lookups by this ID fail, while the registry's reference, now
    // held by this method, keeps the node usable below.
    UnregisterSceneNode(nodeID);
    DropFocusOf(node);
    if (node->GetMoveFlags() & SSceneNode::MOVE_FLAG_NOTIFY) {
        if (m_nMultiThread) {
            SCbDestroyed rec;
            memset(&rec, 0, sizeof(rec));
            rec.h.pfnExec = &ExecDestroyed;
            rec.nNodeID = nodeID;
            PostCallback(rec, "_DestroySceneNode");
        } else if (SNodeCallbackFun fn = GetNodeCallback()) {
            fn(1, &nodeID);
        }
    }
    const uint8_t fade = node->GetFadeFlags();
    // A node caught in its fade-out stays in its scene and is handed to FinishRemovedNodes. Its
    // kinematics are zeroed so that they do not carry it along while it disappears.
    if ((fade & SSceneNode::FADE_ACTIVE) && (fade & SSceneNode::FADE_OUT)) {
        m_FadingNodes[nodeID] = node;  // the registry's reference moves here
        node->SetKinematics(SVector3(), SVector3());
        return;
    }
    SOctreeSceneManager* scene = node->GetScene();
    // With another reference left, or with no scene, the node leaves the scene if it has one and
    // the registry's reference is released separately.
    if (node->GetRef() > 1 || !scene) {
        if (scene) scene->RemoveSceneNode(node);
        node->Release();
        return;
    }
    // The scene would free the node with the last reference: it leaves the scene, which frees it.
    scene->RemoveSceneNode(node);
}

// Gives back the nodes that DoDestroySceneNode set aside once their fades are over. Until then
// m_FadingNodes holds the former registry reference.
void SGraphic::FinishRemovedNodes(float sceneTime)
{
    for (auto it = m_FadingNodes.begin(); it != m_FadingNodes.end();) {
        SSceneNode* node = it->second;
        // Only nodes outside a scene have their fade advanced here.
        if ((node->GetFadeFlags() & SSceneNode::FADE_ACTIVE) && !node->GetScene()) node->BreatheFading(sceneTime);
        // The node waits until both direction bits are clear; the active bit alone does not hold
        // it back.
        if (node->GetFadeFlags() & (SSceneNode::FADE_IN | SSceneNode::FADE_OUT)) {
            ++it;
            continue;
        }
        // The node leaves the scene while it is still referenced, and the release follows. The
        // erase then supplies the next valid iterator.
        if (SOctreeSceneManager* scene = node->GetScene()) scene->RemoveSceneNode(node);
        node->Release();
        it = m_FadingNodes.erase(it);
    }
}

void SGraphic::DoSeekScene(float seconds)
{
    SMapSlot& slot = GetCurrentMapSlot();
    SCamera* camera = GetPassCamera();
    // Each step runs the track first, then the scene, the camera and the view controller, so the
    // later ones see what the earlier ones changed. Missing parts are skipped.
    auto step = [&](float dt) {
        if (IsSlotTrackOwn(slot) && slot.pRunningTrack && IsCurrentMapLoaded()) slot.pRunningTrack->Update(dt);
        if (slot.pScene && camera) slot.pScene->Update(dt, *camera);
        if (camera) camera->Tick(dt);
        if (m_pViewController) m_pViewController->Update(dt);
    };
    // Steps are at most one second long: 3200 ms runs as three full steps and one of about 0.2. A
    // zero or negative time still makes one call to step.
    while (seconds > 1.0f) {
        step(1.0f);
        seconds -= 1.0f;
    }
    step(seconds);
}

// ---- Operations ----------------------------------------------------------------------------------

int32_t SGraphic::CreateAnimation(int32_t notify)
{
    // The ID is drawn before the dispatch, so the caller has it at once even if the node is
    // created later. Having an ID therefore does not prove that the node exists.
    const int32_t id = SObject::NewObjectID();
    // The leading :: selects the free handler in this file; without it the member function of the
    // same name would be found.
    Dispatch<SNodeInt, ::DoCreateAnimation>(this, {id, notify}, "CreateAnimation");
    return id;
}

void SGraphic::DestroySceneNode(int32_t nodeID)
{
    Dispatch<SNodeInt, ::DoDestroySceneNode>(this, {nodeID, 0}, "DestroySceneNode");
}

void SGraphic::SetSceneNodePos(int32_t nodeID, const SLogicVectorBase& pos)
{
    Dispatch<SNodeVector, DoSetSceneNodePos>(this, {nodeID, pos, 0}, "SetSceneNodePos");
}

void SGraphic::MoveSceneNode(int32_t nodeID, const SLogicVectorBase& target, int32_t timeMs)
{
    Dispatch<SNodeVector, DoMoveSceneNode>(this, {nodeID, target, timeMs}, "MoveSceneNode");
}

void SGraphic::EnableUseInputSpeed(int32_t nodeID, int32_t flag)
{
    Dispatch<SNodeInt, DoEnableUseInputSpeed>(this, {nodeID, flag}, "EnableUseInputSpeed");
}

void SGraphic::SetSceneNodeRotation(int32_t nodeID, const SLogicAngles& angles)
{
    Dispatch<SNodeVector, DoSetSceneNodeRotation>(this, {nodeID, angles, 0}, "SetSceneNodeRotation");
}

void SGraphic::RotateSceneNode(int32_t nodeID, const SLogicAngles& angles, int32_t timeMs)
{
    Dispatch<SNodeVector, ::DoRotateSceneNode>(this, {nodeID, angles, timeMs}, "RotateSceneNode");
}

void SGraphic::SetSceneNodeScale(int32_t nodeID, float scale)
{
    Dispatch<SNodeFloat, DoSetSceneNodeScale>(this, {nodeID, scale}, "SetSceneNodeScale");
}

void SGraphic::SetSceneNodeVisible(int32_t nodeID, int32_t visible, int32_t fade)
{
    Dispatch<SNodeVisible, DoSetSceneNodeVisible>(this, {nodeID, visible, fade}, "SetSceneNodeVisible");
}

void SGraphic::SetSceneNodeProperty(int32_t nodeID, int32_t kind, const void* block)
{
    // Bytes to copy for each kind. Kinds 0 and 1 are refused below, so their zeros only keep the
    // index equal to the kind. A new kind needs an entry here, a wider range check and a size
    // within Block.
    static const size_t sizes[9] = {0, 0, 12, 4, 4, 8, 4, 8, 16};
    if (!block || kind < 2 || kind > 8) return;
    SNodeProperty a;
    memset(&a, 0, sizeof(a));
    a.nNodeID = nodeID;
    a.nKind = kind;
    // The caller's block must provide at least the size listed for its kind: 12 bytes for kind 2,
    // 16 for kind 8. The rest of the record stays zero.
    memcpy(a.Block, block, sizes[kind]);
    Dispatch<SNodeProperty, DoSetSceneNodeProperty>(this, a, "SetSceneNodeProperty");
}

void SGraphic::SetSceneNodePickFlags(int32_t nodeID, uint32_t flags)
{
    // The flags travel as a signed integer in the shared record, and the handler casts them back
    // to unsigned.
    Dispatch<SNodeInt, DoSetSceneNodePickFlags>(this, {nodeID, int32_t(flags)}, "SetSceneNodePickFlags");
}

void SGraphic::PauseSceneNode(int32_t nodeID, int32_t timeMs)
{
    Dispatch<SNodeInt, DoPauseSceneNode>(this, {nodeID, timeMs}, "PauseSceneNode");
}

void SGraphic::GoOnSceneNode(int32_t nodeID, int32_t value)
{
    Dispatch<SNodeInt, DoGoOnSceneNode>(this, {nodeID, value}, "GoOnSceneNode");
}

void SGraphic::SeekSceneNode(int32_t nodeID, int32_t timeMs)
{
    Dispatch<SNodeInt, DoSeekSceneNode>(this, {nodeID, timeMs}, "SeekSceneNode");
}

// The node ID is a filler, since the handler reads only the time.
void SGraphic::SeekScene(int32_t timeMs) { Dispatch<SNodeInt, DoSeekSceneWorker>(this, {0, timeMs}, "SeekScene"); }

void SGraphic::SetSceneNodeKinematics(int32_t nodeID, const float values[6])
{
    if (!values) return;
    SNodeKinematics a;
    a.nNodeID = nodeID;
    // The size comes from the record's own array, 6 floats. The parameter is really a pointer, so
    // its sizeof would give the size of a pointer.
    memcpy(a.Values, values, sizeof(a.Values));
    Dispatch<SNodeKinematics, DoSetSceneNodeKinematics>(this, a, "SetSceneNodeKinematics");
}

void SGraphic::SetSceneNodeKinematicsTimeK(int32_t nodeID, float factor)
{
    Dispatch<SNodeFloat, DoSetSceneNodeKinematicsTimeK>(this, {nodeID, factor}, "SetSceneNodeKinematicsTimeK");
}

void SGraphic::ForceNodePosition(int32_t nodeID, const SForceNodePositionDesc& desc)
{
    Dispatch<SNodeForce, DoForceNodePosition>(this, {nodeID, desc}, "ForceNodePosition");
}

void SGraphic::SetSceneNodeOffsetHeight(int32_t nodeID, int32_t height)
{
    Dispatch<SNodeInt, DoSetSceneNodeOffsetHeight>(this, {nodeID, height}, "SetSceneNodeOffsetHeight");
}

void SGraphic::EnableSceneNodeSound(int32_t nodeID, int32_t flag)
{
    Dispatch<SNodeInt, DoEnableSceneNodeSound>(this, {nodeID, flag}, "EnableSceneNodeSound");
}

void SGraphic::EnableSceneNodeSoundRollOff(int32_t nodeID, int32_t flag)
{
    Dispatch<SNodeInt, DoEnableSceneNodeSoundRollOff>(this, {nodeID, flag}, "EnableSceneNodeSoundRollOff");
}

void SGraphic::SetSceneNodeSoundVolume(int32_t nodeID, float volume)
{
    // Values outside 0 to 1 are accepted here and limited by the handler.
    Dispatch<SNodeFloat, DoSetSceneNodeSoundVolume>(this, {nodeID, volume}, "SetSceneNodeSoundVolume");
}
