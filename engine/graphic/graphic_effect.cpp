// SGraphic: effects in the world, UI effects and the screen-space image units.
#include <cmath>
#include <cstring>
#include <random>

#include "base/crc32.h"
#include "engine/core/frustum.h"
#include "engine/core/graphic_log.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/scene_node.h"
#include "engine/core/view_controller.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/graphic_units.h"
#include "engine/graphic/graphic_ops.h"

using namespace SGraphicOps;

namespace {

using SGraphicUnits::LOGIC_TURN;
using SGraphicUnits::ToVector;
using SGraphicUnits::IsEffect;
using SGraphicUnits::IsCharacter;

// Fade value at or below which DoStopAttachedEffect removes an effect outright instead of stopping
// it through the facade.
constexpr float MIN_EFFECT_FADE = 0.05f;
// Units in a full turn for ChangeImageUnitRot, where 16384 is a quarter turn. SetImageUnitRot
// divides by LOGIC_TURN instead, so the two conversions have to stay separate.
constexpr float LOGIC_TURN_CHANGE = 65536.0f;


// The special boxes are tested first because subtracting their corners would give no usable
// length: an infinite box yields infinity and a null box 0.
float BoxDiagonal(const SBox& box)
{
    if (box.IsInfinite()) return INFINITY;
    if (box.IsNull()) return 0.0f;
    return (box.max - box.min).Length();
}

// The spread of a flying UI effect's start direction.
float RandomUnit()
{
    // One generator is shared by all calls and starts from a fixed seed, so a run that makes the
    // same calls gets the same sequence. A call changes its state, so two threads must not be in
    // here at once.
    static std::minstd_rand s_Random(20121u);
    return std::uniform_real_distribution<float>(-1.0f, 1.0f)(s_Random);
}

// The description is held by value and the id is chosen before dispatch, so the worker creates the
// effect under the id the caller already has.
struct SPlayEffectArgs {
    int32_t nID;
    SPlayEffectDesc Desc;
    SGameNotifyFun pfnCallback;
    uintptr_t nUser;
};
struct SPlayUiEffectArgs {
    int32_t nID;
    SUiEffectDesc Desc;
    SGameNotifyFun pfnCallback;
    uintptr_t nUser;
};
// General record for operations that need an id and up to seven integers. The public method fills
// the words through IdArgs, and the worker must read them in the same order.
struct SIdArgs {
    int32_t nID;
    int32_t nWords[7];
};
struct SIdFloatArgs {
    int32_t nID;
    float fValues[2];
    int32_t nTimeMs;
};
// nKind repeats the attach kind given to PlayEffect. It decides whether nEffectID is looked up on
// the character or in the registry.
struct SAttachedEffectArgs {
    int32_t nNodeID;
    int32_t nEffectID;
    int32_t nKind;
};
// bHasName keeps a null name apart from an empty one, which the text array alone could not
// express.
struct SNameIdArgs {
    int32_t nID;
    int32_t bHasName;
    char szName[64];
};

// The result of DoPlayEffect is dropped here, so a creation that fails shows in neither the id
// PlayEffect returned nor an error to its caller.
void DoPlayEffectWorker(SGraphic* g, const SPlayEffectArgs& a) { g->DoPlayEffect(a.nID, a.Desc, a.pfnCallback, a.nUser); }

void DoPlayUiEffectWorker(SGraphic* g, const SPlayUiEffectArgs& a)
{
    g->DoPlayUiEffect(a.nID, a.Desc, a.pfnCallback, a.nUser);
}

void DoStopPlayEffect(SGraphic* g, const SIdArgs& a)
{
    SSceneNode* node = g->FindRegisteredNode(a.nID);
    if (!node) return;
    // Focus is dropped for whatever node the id names, before the type test; stopping applies to
    // effects alone.
    g->DropFocusOf(node);
    if (IsEffect(node)) SGetEffectFacade()->Stop(node);
}

void DoStopAttachedEffect(SGraphic* g, const SAttachedEffectArgs& a)
{
    // Effects of attach kind 4 were handed to the character by DoPlayEffect and not registered
    // under their id, so they are removed through the character.
    if (a.nKind == 4) {
        SSceneNode* node = g->FindRegisteredNode(a.nNodeID);
        if (IsCharacter(node)) SGetCharacterFacade()->RemoveAttachedEffect(node, a.nEffectID);
        return;
    }
    SSceneNode* effect = g->FindRegisteredNode(a.nEffectID);
    if (!IsEffect(effect)) return;
    // A visible effect is stopped through the facade and stays registered here; one with almost no
    // fade value left is taken out at once below.
    if (SGetEffectFacade()->GetFadeValue(effect) > MIN_EFFECT_FADE) {
        SGetEffectFacade()->Stop(effect);
        return;
    }
    // Nothing left to fade: it goes at once.
    effect->AddRef();
    // The reference taken just above keeps the effect usable while the registry, the focus and the
    // scene let go of it; GetScene is still called on it after this line.
    g->UnregisterSceneNode(a.nEffectID);
    // Clears the focus while the pointer can still be compared, so it is not left pointing at a
    // removed node.
    if (effect == g->GetFocusNode()) g->SetFocusNode(nullptr);
    if (SOctreeSceneManager* scene = effect->GetScene()) scene->RemoveSceneNode(effect);
    effect->Release();
    effect->Release();
}

void DoPlayCallBackEffect(SGraphic* g, const SCallBackEffectDesc& d)
{
    if (d.nNodeID == -1) return;
    SSceneNode* node = g->FindRegisteredNode(d.nNodeID);
    if (!node) return;
    // One byte longer than the source array, so the name is terminated even if it fills the array
    // completely.
    char name[sizeof(d.szName) + 1];
    memcpy(name, d.szName, sizeof(d.szName));
    name[sizeof(d.szName)] = 0;
    node->PlayCallBackEffect(SVector3(float(d.nWords[0]), float(d.nWords[1]), float(d.nWords[2])), d.nWords[3],
                             d.nWords[5], name);
}

void DoSetBeatenEffectName(SGraphic* g, const SNameIdArgs& a)
{
    // Null is passed on as null, not as an empty string, so the node can tell the two apart.
    if (SSceneNode* node = g->FindRegisteredNode(a.nID)) node->SetBeatenEffectName(a.bHasName ? a.szName : nullptr);
}

SSceneNode* FindUiEffect(SGraphic* g, int32_t id)
{
    IUiEffectPlayer* player = g->GetUiEffectPlayer();
    return player ? player->FindEffect(id) : nullptr;
}

// A screen point in the UI effect player's plane.
SVector3 ToPlayerPlane(SGraphic* g, float x, float y)
{
    IUiEffectPlayer* player = g->GetUiEffectPlayer();
    const float w = player ? float(player->GetScreenWidth()) : 0.0f;
    const float h = player ? float(player->GetScreenHeight()) : 0.0f;
    // Moves the origin from the top left corner to the centre and turns y upwards. On a 1920 by
    // 1080 screen (0, 0) becomes (-960, 540) and (1920, 1080) becomes (960, -540). Without a
    // player both sizes are 0 and just the sign of y changes.
    return SVector3(x - w * 0.5f, h * 0.5f - y, 0.0f);
}

void DoStopUiEffect(SGraphic* g, const SIdArgs& a)
{
    IUiEffectPlayer* player = g->GetUiEffectPlayer();
    if (!player) return;
    // An effect that can be found is stopped through the facade; otherwise the player is given the
    // bare id to deal with.
    if (SSceneNode* effect = player->FindEffect(a.nID))
        SGetEffectFacade()->Stop(effect);
    else
        player->StopEffect(a.nID);
}

void DoSetUiEffectPos(SGraphic* g, const SIdArgs& a)
{
    if (SSceneNode* effect = FindUiEffect(g, a.nID))
        effect->SetPosition(ToPlayerPlane(g, float(a.nWords[0]), float(a.nWords[1])));
}

void DoMoveUiEffect(SGraphic* g, const SIdArgs& a)
{
    SSceneNode* effect = FindUiEffect(g, a.nID);
    if (!effect) return;
    // A distance and not a point, so y is flipped but the origin is not moved to the centre as
    // ToPlayerPlane does.
    const SVector3 offset(float(a.nWords[0]), -float(a.nWords[1]), 0.0f);
    // The speed is a percentage: 150 gives 1.5. Zero and negative values count as normal speed.
    const float speed = a.nWords[3] <= 0 ? 1.0f : float(a.nWords[3]) / 100.0f;
    const SVector3& s = effect->GetScale();
    // The facade takes a single scale, so the three axes are averaged; scales of 1, 1 and 4 give
    // 2.
    SGetEffectFacade()->MoveUi(effect, offset, float(a.nWords[2]) * 0.001f, speed, (s.x + s.y + s.z) / 3.0f,
                               a.nWords[4], a.nWords[5]);
}

void DoSetUiEffectScale(SGraphic* g, const SIdArgs& a)
{
    SSceneNode* effect = FindUiEffect(g, a.nID);
    if (!effect) return;
    const float s = float(a.nWords[0]) / 100.0f;
    // Both the node and the facade receive the scale and have to agree. 50 means half size, 0.5.
    effect->SetScale(SVector3(s, s, s));
    SGetEffectFacade()->SetScale(effect, s);
}

void DoSetHideUiEffect(SGraphic* g, const SIdArgs& a)
{
    SSceneNode* effect = FindUiEffect(g, a.nID);
    if (!effect) return;
    // Bit 0 set means drawn and clear means hidden, the reverse of what the method's name
    // suggests. The other bits of the word are ignored, so 2 hides the effect. The remaining node
    // flags are kept.
    const uint8_t flags = effect->GetNodeFlags();
    effect->SetNodeFlags((a.nWords[0] & 1) ? uint8_t(flags | SSceneNode::NODE_FLAG_DRAWN)
                                           : uint8_t(flags & ~SSceneNode::NODE_FLAG_DRAWN));
}

// ---- Image units ----

IImageUnits* Units(SGraphic* g) { return g->GetImageUnits(); }

struct SImageCreateArgs {
    int32_t nID;
    char szTexture[64];
};

void DoCreateImageUnit(SGraphic* g, const SImageCreateArgs& a)
{
    if (IImageUnits* u = Units(g)) u->CreateImageUnit(a.nID, a.szTexture);
}

// Generates a worker from a name and one call. The call text is pasted after the null test, so it
// can use the units u, the record a and the words w. The cast to void is for calls that take no
// words, such as the destroy worker. With no image units the generated worker does nothing.
#define ZNV_IMAGE_WORKER(Name, Call)                      \
    void Name(SGraphic* g, const SIdArgs& a)              \
    {                                                     \
        const int32_t* w = a.nWords;                      \
        (void)w;                                          \
        if (IImageUnits* u = Units(g)) u->Call;           \
    }
// The word indexes in these calls follow the lists the public methods pass to IdArgs, so
// reordering one side means reordering the other. The rotation workers convert integer angles to
// radians; times and positions go through unchanged.
ZNV_IMAGE_WORKER(DoDestoryImageUnit, DestoryImageUnit(a.nID))
ZNV_IMAGE_WORKER(DoSetImageUnitType, SetImageUnitType(a.nID, w[0]))
ZNV_IMAGE_WORKER(DoSetImageUnitPos, SetImageUnitPos(a.nID, w[0], w[1], w[2], w[3]))
ZNV_IMAGE_WORKER(DoChangeImageUnitPos, ChangeImageUnitPos(a.nID, w[0], w[1], w[2], w[3], w[4]))
ZNV_IMAGE_WORKER(DoSetImageUnitRot, SetImageUnitRot(a.nID, float(w[0]) * SMath::TWO_PI / LOGIC_TURN))
ZNV_IMAGE_WORKER(DoChangeImageUnitRot,
                 ChangeImageUnitRot(a.nID, float(w[0]) * SMath::TWO_PI / LOGIC_TURN_CHANGE, w[1]))
ZNV_IMAGE_WORKER(DoSetImageUnitPivot, SetImageUnitPivot(a.nID, w[0]))
ZNV_IMAGE_WORKER(DoSeekImageUnitImage, SeekImageUnitImage(a.nID, w[0]))
ZNV_IMAGE_WORKER(DoPauseImageUnit, PauseImageUnit(a.nID, w[0]))
ZNV_IMAGE_WORKER(DoSetImageUnitBaseCoordinate, SetBaseCoordinate(w[0], w[1]))
#undef ZNV_IMAGE_WORKER

void DoSetImageUnitAlpha(SGraphic* g, const SIdFloatArgs& a)
{
    if (IImageUnits* u = Units(g)) u->SetImageUnitAlpha(a.nID, a.fValues[0]);
}
void DoChangeImageUnitAlpha(SGraphic* g, const SIdFloatArgs& a)
{
    if (IImageUnits* u = Units(g)) u->ChangeImageUnitAlpha(a.nID, a.fValues[0], a.nTimeMs);
}
// Slots 0 and 1 are the two axes. The alpha workers use slot 0 alone.
void DoSetImageUnitScale(SGraphic* g, const SIdFloatArgs& a)
{
    if (IImageUnits* u = Units(g)) u->SetImageUnitScale(a.nID, a.fValues[0], a.fValues[1]);
}
void DoChangeImageUnitScale(SGraphic* g, const SIdFloatArgs& a)
{
    if (IImageUnits* u = Units(g)) u->ChangeImageUnitScale(a.nID, a.fValues[0], a.fValues[1], a.nTimeMs);
}

// Copies the list into the words in order and leaves the rest 0. The loop does not check the
// length, so a list must not exceed seven entries; the longest one used here, from MoveUiEffect,
// has six.
SIdArgs IdArgs(int32_t id, std::initializer_list<int32_t> words)
{
    SIdArgs a;
    memset(static_cast<void*>(&a), 0, sizeof(a));
    a.nID = id;
    int i = 0;
    for (int32_t w : words) a.nWords[i++] = w;
    return a;
}

}  // namespace

// ---- World effects ----------------------------------------------------------------------------------

int32_t SGraphic::PlayEffect(const SPlayEffectDesc& desc, SGameNotifyFun callback, uintptr_t user)
{
    SPlayEffectArgs a;
    memset(static_cast<void*>(&a), 0, sizeof(a));
    a.Desc = desc;
    // Terminated before the name is tested, hashed or copied onwards, since each of these reads up
    // to the terminator.
    a.Desc.szName[sizeof(a.Desc.szName) - 1] = 0;
    if (!a.Desc.szName[0]) return -1;
    // An effect handed to a character is named by its name's CRC-32.
    if (desc.nPlaceKind == 1 && desc.nAttachKind == 4)
        a.nID = int32_t(SToCrc32(a.Desc.szName, int(strlen(a.Desc.szName))));
    else
        a.nID = SObject::NewObjectID();
    a.pfnCallback = callback;
    a.nUser = user;
    Dispatch<SPlayEffectArgs, DoPlayEffectWorker>(this, a, "PlayEffect");
    // Returned whether or not the effect was really created: -1 means an empty name, while another
    // value is just the id the request was sent with.
    return a.nID;
}

int32_t SGraphic::DoPlayEffect(int32_t id, const SPlayEffectDesc& d, SGameNotifyFun callback, uintptr_t user)
{
    SMapSlot& slot = GetCurrentMapSlot();
    // A missing map and too many effects both end here with the same log line. The test lets one
    // more effect through when the count equals the maximum.
    if (!slot.pMap || m_nEffectCount > CurrentCapability().m_MaxEffectCount) {
        SGraphicLogLine() << "Warning Max Effect: " << m_nEffectCount;
        return -1;
    }
    if (d.nPlaceKind != 0 && d.nPlaceKind != 1) return -1;
    SSceneNode* attach = nullptr;
    // The node is looked up before anything is created, so a missing one needs no clean-up.
    if (d.nPlaceKind == 1) {
        attach = FindRegisteredNode(d.nAttachNode);
        if (!attach) return -1;
        // The character makes and keeps this effect itself. The worker returns without creating or
        // registering a scene node, and the callback is not passed on.
        if (d.nAttachKind == 4) {
            if (!IsCharacter(attach)) return -1;
            return SGetCharacterFacade()->AddAutoAttachedEffect(attach, d.szName, d.nLoop, id);
        }
    }
    // The object is made by class name, so its type has to be confirmed before it is used as an
    // effect; one of the wrong type is released again.
    SObject* made = SCRuntime::CreateObjectByName("SEffect");
    if (!made || !IsEffect(static_cast<SSceneNode*>(made))) {
        if (made) made->Release();
        SGraphicLogLine() << " Play Effect error: Create Effect failure";
        return -1;
    }
    SSceneNode* effect = static_cast<SSceneNode*>(made);
    effect->SetNodeFlags(uint8_t(effect->GetNodeFlags() | SSceneNode::NODE_FLAG_LOGIC | SSceneNode::NODE_FLAG_ANY_DISTANCE));
    // Must be set before the effect is added to the scene and the registry, as it is later found
    // by this id.
    effect->SetID(id);
    // Adding happens only with a loaded map and a scene; otherwise the effect is registered
    // without one. If the scene refuses it, releasing the creation reference is all the clean-up
    // needed, because nothing has been registered yet.
    if (IsCurrentMapLoaded() && slot.pScene && !slot.pScene->AddSceneNode(effect)) {
        effect->Release();
        return -1;
    }
    // Has to come before the release below: without a scene, the creation reference would be the
    // last one and the effect would be gone.
    RegisterSceneNode(effect);
    effect->Release();  // the registry (and the scene) hold it now

    IEffectFacade* fx = SGetEffectFacade();
    fx->SetEffectRes(effect, d.szName);
    if (d.nLoop) fx->SetLoop(effect, d.nLoop);
    SEffectPlacement p;
    const SVector3 target = LogicToEnginePos(ToVector(d.TargetPos));
    // Mode 2 follows a target node and mode 1 aims at a point. The point is filled in both cases.
    p.nTargetMode = d.nTargetNode != -1 ? 2 : 1;
    p.nTargetNode = d.nTargetNode;
    // The lowest and highest corner are the same point, a box without extent.
    const float box[6] = {target.x, target.y, target.z, target.x, target.y, target.z};
    memcpy(p.TargetBox, box, sizeof(box));
    p.nOption = d.nOption;
    if (d.nPlaceKind == 1) {
        p.nType = 2;
        // Bone numbers in the description start at 1, so 0 comes out as -1.
        p.nBones[0] = d.nBone[0] - 1;
        p.nBones[1] = d.nBone[1] - 1;
        // The link is kept on both sides: the effect gets the node's id, and the node gets the
        // effect's id in its follow list.
        p.nFollowedNode = attach->GetID();
        attach->AddFollowNode(id);
        const SBox& attachBox = attach->GetBox();
        // A character's own scale is passed along with the effect; for other nodes the placement's
        // default stays.
        if (IsCharacter(attach)) {
            p.bHasScale = 1;
            p.fScale = SGetCharacterFacade()->GetScale(attach);
        }
        static const int32_t followModes[4] = {1, 0, 2, 3};
        // Maps attach kinds 0 to 3 to modes 1, 0, 2 and 3. The mask keeps the index inside the
        // table for larger values, so 5 is treated like 1.
        p.nFollowMode = followModes[d.nAttachKind & 3];
        // Reorders the axes from logic to engine without scaling: (10, 20, 30) becomes (10, 30,
        // -20). Kinds other than 1 and 3 ignore the given position.
        if (d.nAttachKind == 1 || d.nAttachKind == 3) p.Offset = SVector3(float(d.Pos.x), float(d.Pos.z), -float(d.Pos.y));
        p.bIdentityRotation = d.nAttachKind == 3 ? 1 : 0;
        // -1 asks for the size of the followed node, the diagonal of its box; other values are
        // taken as given.
        p.fSize = d.nSize == -1 ? BoxDiagonal(attachBox) : float(d.nSize);
        effect->SetFollowedNode(p.nFollowedNode);
        effect->SetFollowMode(p.nFollowMode);
        effect->SetFollowOffset(p.Offset);
        if (p.bIdentityRotation) effect->SetRotation(SQuaternion());
    } else {
        const SVector3 start = LogicToEnginePos(ToVector(d.Pos));
        // Either the missile flag or a target node makes the effect fly. The target point is
        // stored as well, and bMissileHasTarget tells whether a node was named.
        if (d.nMissile || d.nTargetNode != -1) {
            p.bMissile = 1;
            p.nMissileTarget = d.nTargetNode;
            p.MissileTargetPos = target;
            p.bMissileHasTarget = d.nTargetNode != -1 ? 1 : 0;
            p.nMissileOption = d.nAttachNode;
        }
        p.nType = 1;
        p.FlightStart = start;
        p.fSize = float(d.nSize);
        // Set on the node in this branch alone; an effect that follows a node gets no callback
        // here.
        effect->SetClientCallback(callback, user);
        effect->SetLogicPosition(ToVector(d.Pos));
        // The node's scale treats the size as a percentage, so 100 is full size, while fSize above
        // keeps the raw number.
        const float scale = float(d.nSize) / 100.0f;
        effect->SetScale(SVector3(scale, scale, scale));
        effect->SetPosition(start);
        // Runs with no elapsed time, after scale and position are set and before Place.
        effect->Update(0.0f);
    }
    fx->Place(effect, p);
    effect->SetMoveFlags(uint8_t(effect->GetMoveFlags() | SSceneNode::MOVE_FLAG_NOTIFY));
    // Announced once the effect is registered and placed, so that whoever reacts finds it
    // complete.
    PostNodeCreated(id, "_PlayEffect");
    // An attached effect had no position set above; this zero-length step comes after the follow
    // settings and Place, on which it depends.
    if (d.nPlaceKind == 1) effect->UpdateMovement(0.0f);
    return id;
}

void SGraphic::StopPlayEffect(int32_t effectID)
{
    Dispatch<SIdArgs, DoStopPlayEffect>(this, IdArgs(effectID, {}), "StopPlayEffect");
}

void SGraphic::StopAttachedEffect(int32_t nodeID, int32_t effectID, int32_t attachKind)
{
    Dispatch<SAttachedEffectArgs, DoStopAttachedEffect>(this, {nodeID, effectID, attachKind}, "StopAttachedEffect");
}

void SGraphic::PlayCallBackEffect(const SCallBackEffectDesc& desc)
{
    // Tested again in the worker; stopping here saves the copy and the dispatch.
    if (desc.nNodeID == -1) return;
    SCallBackEffectDesc d = desc;
    d.szName[sizeof(d.szName) - 1] = 0;
    Dispatch<SCallBackEffectDesc, DoPlayCallBackEffect>(this, d, "PlayCallBackEffect");
}

void SGraphic::SetBeatenEffectName(int32_t nodeID, const char* name)
{
    SNameIdArgs a;
    memset(static_cast<void*>(&a), 0, sizeof(a));
    a.nID = nodeID;
    a.bHasName = name ? 1 : 0;
    CopyText(a.szName, name);
    Dispatch<SNameIdArgs, DoSetBeatenEffectName>(this, a, "SetBeatenEffectName");
}

// ---- UI effects -------------------------------------------------------------------------------------

int32_t SGraphic::PlayUiEffect(const SUiEffectDesc& desc, SGameNotifyFun callback, uintptr_t user)
{
    SPlayUiEffectArgs a;
    memset(static_cast<void*>(&a), 0, sizeof(a));
    a.Desc = desc;
    a.Desc.szName[sizeof(a.Desc.szName) - 1] = 0;
    if (!a.Desc.szName[0]) return -1;
    // UI effects get a fresh id each time, even when the same name is played twice, unlike effects
    // handed to a character.
    a.nID = SObject::NewObjectID();
    a.pfnCallback = callback;
    a.nUser = user;
    Dispatch<SPlayUiEffectArgs, DoPlayUiEffectWorker>(this, a, "PlayUiEffect");
    return a.nID;
}

int32_t SGraphic::DoPlayUiEffect(int32_t id, const SUiEffectDesc& d, SGameNotifyFun callback, uintptr_t user)
{
    SSceneNode* effect = m_pUiEffects ? m_pUiEffects->CreateEffect(id, d.szName) : nullptr;
    if (!effect) {
        SGraphicLogLine() << " Play UIEffect error: Create SceneNode failure Name: " << d.szName;
        return -1;
    }
    effect->SetNodeFlags(uint8_t(effect->GetNodeFlags() | SSceneNode::NODE_FLAG_LOGIC | SSceneNode::NODE_FLAG_ANY_DISTANCE));
    IEffectFacade* fx = SGetEffectFacade();
    if (d.nLoop) fx->SetLoop(effect, d.nLoop);
    // Other modes leave the effect unplaced and not started.
    if (d.nMode != 0 && d.nMode != 1 && d.nMode != 2) return id;
    SUiEffectPlacement p;
    // Mode 2 differs from mode 0 in this flag alone; both take the second branch below.
    p.bUpperLayer = d.nMode == 2 ? 1 : 0;
    p.nPickFlags = d.nPickFlags;
    p.Start = ToPlayerPlane(this, float(d.nStartX), float(d.nStartY));
    // A registered target replaces the start given in the description with the centre of its box
    // on screen. If the box is not finite or there is no main viewport, the given start is kept.
    if (SSceneNode* target = FindRegisteredNode(d.nTargetNode)) {
        const SBox& box = target->GetBox();
        if (box.IsFinite() && m_pMainViewport) {
            const SVector3 screen = SViewport::WorldToScreen(m_pMainViewport, (box.min + box.max) * 0.5f);
            p.Start = ToPlayerPlane(this, screen.x, screen.y);
        }
    }
    // Percentage to factor: 150 gives 1.5.
    const float scale = float(d.nScale) / 100.0f;
    // Mode 1 is the flight with a scattered start direction. It always has a destination, while
    // the other modes move just when nMove is set.
    if (d.nMode == 1) {
        p.nType = 7;
        p.Destination = ToPlayerPlane(this, float(d.nDestX), float(d.nDestY));
        SVector3 dir = p.Destination - p.Start;
        const float len = dir.Length();
        // If start and destination coincide there is no direction to normalise; a default vector
        // avoids a division by zero.
        dir = len < 1e-8f ? SVector3() : dir / len;
        // Turned about the screen normal by up to a quarter turn either way.
        const float angle = RandomUnit() * SMath::HALF_PI;
        const float c = std::cos(angle), s = std::sin(angle);
        // Plane rotation by the random angle: a quarter turn takes (1, 0) to (0, 1). z is set to 0
        // to keep the flight in the screen plane.
        dir = SVector3(dir.x * c - dir.y * s, dir.x * s + dir.y * c, 0.0f);
        const float turned = dir.Length();
        p.StartDirection = turned < 1e-8f ? SVector3() : dir / turned;
        p.bMoving = 1;
        // Here the size is the factor, but the other branch stores the raw percentage: a scale of
        // 150 gives 1.5 in mode 1 and 150 otherwise. Code reading fSize has to look at nType
        // first.
        p.fSize = scale;
    } else {
        p.nType = 6;
        if (d.nMove) {
            p.Destination = ToPlayerPlane(this, float(d.nDestX), float(d.nDestY));
            p.bMoving = 1;
        }
        p.fSize = float(d.nScale);
    }
    // The callback travels inside the placement, whereas a freely placed world effect has it set
    // on the node.
    p.pfnCallback = callback;
    p.nUser = user;
    p.nMoveWords[0] = d.nMoveWords[0];
    p.nMoveWords[1] = d.nMoveWords[1];
    p.nMoveWords[2] = d.nMoveOption;
    p.fScale = scale;
    p.fRotationDegrees = float(d.nRotation);
    effect->SetPosition(p.Start);
    effect->SetScale(SVector3(scale, scale, scale));
    // Degrees to radians about z, the axis that points out of the screen: 90 becomes half of PI.
    // The placement keeps the value in degrees.
    effect->SetRotation(SQuaternion::FromAngleAxis(float(d.nRotation) * SMath::PI / 180.0f, SVector3(0, 0, 1)));
    // Comes after the three transform changes and before PlaceUi, so the effect is handed over
    // with its final transform marked as changed.
    effect->MarkTransformChanged();
    fx->PlaceUi(effect, p);
    return id;
}

void SGraphic::StopUiEffect(int32_t id) { Dispatch<SIdArgs, DoStopUiEffect>(this, IdArgs(id, {}), "StopUiEffect"); }

void SGraphic::SetUiEffectPos(int32_t id, int32_t x, int32_t y)
{
    Dispatch<SIdArgs, DoSetUiEffectPos>(this, IdArgs(id, {x, y}), "SetUiEffectPos");
}

void SGraphic::MoveUiEffect(int32_t id, int32_t dx, int32_t dy, int32_t timeMs, int32_t speed, int32_t word1,
                            int32_t word2)
{
    // DoMoveUiEffect reads these by position: the distance in words 0 and 1, the time in 2, the
    // speed in 3, then the two passed-through words.
    Dispatch<SIdArgs, DoMoveUiEffect>(this, IdArgs(id, {dx, dy, timeMs, speed, word1, word2}), "MoveUiEffect");
}

void SGraphic::SetUiEffectScale(int32_t id, int32_t scale)
{
    Dispatch<SIdArgs, DoSetUiEffectScale>(this, IdArgs(id, {scale}), "SetUiEffectScale");
}

void SGraphic::SetHideUiEffect(int32_t id, int32_t flag)
{
    Dispatch<SIdArgs, DoSetHideUiEffect>(this, IdArgs(id, {flag}), "SetHideUiEffect");
}

// ---- Image units ------------------------------------------------------------------------------------

int32_t SGraphic::CreateImageUnit(const char* texture)
{
    if (!texture) return -1;
    SImageCreateArgs a;
    memset(static_cast<void*>(&a), 0, sizeof(a));
    // The id is chosen here so it can be returned at once; it comes back even if there are no
    // image units to create it in.
    a.nID = SObject::NewObjectID();
    CopyText(a.szTexture, texture);
    Dispatch<SImageCreateArgs, DoCreateImageUnit>(this, a, "CreateImageUnit");
    return a.nID;
}

void SGraphic::DestoryImageUnit(int32_t id)
{
    Dispatch<SIdArgs, DoDestoryImageUnit>(this, IdArgs(id, {}), "DestoryImageUnit");
}

void SGraphic::SetImageUnitType(int32_t id, int32_t type)
{
    Dispatch<SIdArgs, DoSetImageUnitType>(this, IdArgs(id, {type}), "SetImageUnitType");
}

void SGraphic::SetImageUnitPos(int32_t id, int32_t x, int32_t y, int32_t word1, int32_t word2)
{
    Dispatch<SIdArgs, DoSetImageUnitPos>(this, IdArgs(id, {x, y, word1, word2}), "SetImageUnitPos");
}

void SGraphic::ChangeImageUnitPos(int32_t id, int32_t w0, int32_t w1, int32_t w2, int32_t w3, int32_t w4)
{
    Dispatch<SIdArgs, DoChangeImageUnitPos>(this, IdArgs(id, {w0, w1, w2, w3, w4}), "ChangeImageUnitPos");
}

void SGraphic::SetImageUnitRot(int32_t id, int32_t angle)
{
    // The angle is sent in logic units, LOGIC_TURN to a full circle, and turned into radians in
    // the worker.
    Dispatch<SIdArgs, DoSetImageUnitRot>(this, IdArgs(id, {angle}), "SetImageUnitRot");
}

void SGraphic::ChangeImageUnitRot(int32_t id, int32_t angle, int32_t timeMs)
{
    // This angle uses 65536 units to a full circle, so 32768 is half a turn. The time is passed on
    // in milliseconds.
    Dispatch<SIdArgs, DoChangeImageUnitRot>(this, IdArgs(id, {angle, timeMs}), "ChangeImageUnitRot");
}

void SGraphic::SetImageUnitAlpha(int32_t id, float alpha)
{
    // The second float and the time are fillers that the alpha worker does not read.
    Dispatch<SIdFloatArgs, DoSetImageUnitAlpha>(this, {id, {alpha, 0.0f}, 0}, "SetImageUnitAlpha");
}

void SGraphic::ChangeImageUnitAlpha(int32_t id, float alpha, int32_t timeMs)
{
    Dispatch<SIdFloatArgs, DoChangeImageUnitAlpha>(this, {id, {alpha, 0.0f}, timeMs}, "ChangeImageUnitAlpha");
}

void SGraphic::SetImageUnitScale(int32_t id, float sx, float sy)
{
    Dispatch<SIdFloatArgs, DoSetImageUnitScale>(this, {id, {sx, sy}, 0}, "SetImageUnitScale");
}

void SGraphic::ChangeImageUnitScale(int32_t id, float sx, float sy, int32_t timeMs)
{
    Dispatch<SIdFloatArgs, DoChangeImageUnitScale>(this, {id, {sx, sy}, timeMs}, "ChangeImageUnitScale");
}

void SGraphic::SetImageUnitPivot(int32_t id, int32_t pivot)
{
    Dispatch<SIdArgs, DoSetImageUnitPivot>(this, IdArgs(id, {pivot}), "SetImageUnitPivot");
}

void SGraphic::SeekImageUnitImage(int32_t id, int32_t frame)
{
    Dispatch<SIdArgs, DoSeekImageUnitImage>(this, IdArgs(id, {frame}), "SeekImageUnitImage");
}

void SGraphic::PauseImageUnit(int32_t id, int32_t flag)
{
    Dispatch<SIdArgs, DoPauseImageUnit>(this, IdArgs(id, {flag}), "PauseImageUnit");
}

void SGraphic::SetImageUnitBaseCoordinate(int32_t x, int32_t y)
{
    // The id is 0 because the base coordinate is not tied to a single unit, and the worker passes
    // just the two words on.
    Dispatch<SIdArgs, DoSetImageUnitBaseCoordinate>(this, IdArgs(0, {x, y}), "SetImageUnitBaseCoordinate");
}
