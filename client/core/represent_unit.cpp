// Representation units: each request of the logic becomes one facade call on the unit's node.
#include "client/core/represent_unit.h"

#include <cstring>

#include "client/core/client_graphic.h"

namespace {

// The map is built on the first call, so it needs no start-up order between source files. It holds
// plain pointers it does not own: a unit must take its entry out before it is freed, or
// notifications would reach a dead object.
std::map<uint32_t, SRepresentUnit*>& UnitMap()
{
    static std::map<uint32_t, SRepresentUnit*> s_Map;
    return s_Map;
}

// Copies the bit pattern instead of converting: 1.0f gives 0x3F800000, where a cast would give 1.
// This lets a float travel in an integer field of the effect request.
int32_t BitsOf(float value)
{
    int32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// A request with the client's defaults: value A 0, value B -1, three values 0, value C 100,
// factor 1.0, the pair 1 and 1.
SPlayEffectDesc DefaultEffectDesc(const char* name)
{
    SPlayEffectDesc desc;
    // Clears the members not set below, such as the target position, so no stack bytes reach the
    // facade.
    std::memset(&desc, 0, sizeof(desc));
    SCopyUnitName(desc.szName, sizeof(desc.szName), name);
    desc.nAttachNode = -1;
    desc.nMissile = 0;
    desc.nTargetNode = -1;
    desc.nSize = 100;
    desc.nOption = BitsOf(1.0f);
    desc.nBone[0] = 1;
    desc.nBone[1] = 1;
    return desc;
}

// Words 0 and 4 to 9 of the parameter block.
void ApplyCommonParams(SPlayEffectDesc& desc, const SEffectParamBlock& params)
{
    // Runs after DefaultEffectDesc and overwrites its defaults, even where the block holds 0. The
    // block's offset, pair and target node are left to the callers, since each place kind uses
    // them differently.
    desc.nTargetNode = params.nValueB;
    desc.TargetPos = SLogicVectorBase{params.nValues[0], params.nValues[1], params.nValues[2]};
    desc.nSize = params.nValueC;
    desc.nOption = BitsOf(params.fFactor);
    desc.nMissile = params.nValueA;
}

}  // namespace

// Stops at size - 1 so that a NUL fits in every case, and clears the whole rest of the buffer:
// "abcdef" into 4 bytes gives "abc" and a NUL. A null source gives an all-zero buffer. Several
// callers pass descriptors without an initialiser and count on that clearing.
void SCopyUnitName(char* dst, size_t size, const char* src)
{
    if (size == 0) return;
    size_t n = 0;
    if (src) {
        while (n + 1 < size && src[n] != '\0') ++n;
        std::memcpy(dst, src, n);
    }
    std::memset(dst + n, 0, size - n);
}

// Node -1 means the unit has no node yet, and handle 0 that the node's handle has not been
// announced. Parent -1 means unattached.
SRepresentUnit::SRepresentUnit()
    : m_nNode(-1), m_nParent(-1), m_Owner{0, 0}, m_Pos{0, 0, 0}, m_hNode(0), m_nVisible(1), m_nPickFlags(0),
      m_nValues{0, 0}
{
}

SRepresentUnit::~SRepresentUnit()
{
    // Named with its class because a base destructor cannot reach a derived override; a derived
    // class has to do its own cleanup in its own destructor.
    SRepresentUnit::Destroy();
}

// The one gate for requests: null when the unit has no node or when there is no graphic facade.
// Methods that find null return without effect, so callers may send requests to a unit that was
// never created or is already destroyed.
IGraphic* SRepresentUnit::Graphic() const
{
    return m_nNode != -1 ? SGetClientGraphic() : nullptr;
}

void SRepresentUnit::SetOwner(const SUnitOwner* owner)
{
    m_Owner = owner ? *owner : SUnitOwner{0, 0};
}

void SRepresentUnit::SetRotation(int32_t yaw, int32_t pitch, int32_t roll)
{
    // The arguments come as yaw, pitch, roll, but SLogicAngles takes pitch first, then yaw, then
    // roll. Passing them straight through would swap the first two.
    if (IGraphic* g = Graphic()) g->SetSceneNodeRotation(m_nNode, SLogicAngles{pitch, yaw, roll});
}

void SRepresentUnit::Rotate(int32_t yaw, int32_t pitch, int32_t roll, int32_t timeMs)
{
    if (IGraphic* g = Graphic()) g->RotateSceneNode(m_nNode, SLogicAngles{pitch, yaw, roll}, timeMs);
}

void SRepresentUnit::Destroy()
{
    IGraphic* g = Graphic();
    if (!g) return;
    // Collision is reset while the node id is still valid. Setting the id to -1 afterwards makes a
    // second Destroy do nothing.
    g->ResetSceneNodeCollision(m_nNode, 0, 0);
    m_nValues[0] = m_nValues[1] = 0;
    g->DestroySceneNode(m_nNode);
    m_nNode = -1;
    m_hNode = 0;
}

void SRepresentUnit::SetScale(float scale)
{
    if (IGraphic* g = Graphic()) g->SetSceneNodeScale(m_nNode, scale);
}

void SRepresentUnit::ChangeScale(float scale, uint32_t timeMs)
{
    if (IGraphic* g = Graphic()) g->ChangeSceneNodeScale(m_nNode, scale, static_cast<float>(timeMs));
}

void SRepresentUnit::SetNodeProperty0(int32_t value)
{
    if (IGraphic* g = Graphic()) g->SetSceneNodeProperty(m_nNode, 0, &value);
}

void SRepresentUnit::SetNodeProperty1(int32_t a, int32_t b, int32_t c)
{
    // The block is a local array, so its address is good only for the length of the facade call.
    const int32_t block[3] = {a, b, c};
    if (IGraphic* g = Graphic()) g->SetSceneNodeProperty(m_nNode, 1, block);
}

void SRepresentUnit::SetNodeProperty2(int32_t mode)
{
    // Mode 0 gives {0, 0, 2}, mode 1 gives {1, 0, 2} and mode 2 gives {1, 1, 2}; any other value
    // acts like mode 1.
    const int32_t block[3] = {mode != 0 ? 1 : 0, mode == 2 ? 1 : 0, 2};
    if (IGraphic* g = Graphic()) g->SetSceneNodeProperty(m_nNode, 2, block);
}

void SRepresentUnit::SetNodeProperty3(int32_t value)
{
    if (IGraphic* g = Graphic()) g->SetSceneNodeProperty(m_nNode, 3, &value);
}

void SRepresentUnit::Detach()
{
    IGraphic* g = Graphic();
    // Only a unit with a recorded parent is detached, and the record is cleared below, so a
    // repeated call does nothing.
    if (!g || m_nParent == -1) return;
    g->DetachSceneNodeFrom(m_nParent, m_nNode, 0);
    m_nParent = -1;
}

bool SRepresentUnit::SetPos(int32_t x, int32_t y, int32_t z)
{
    IGraphic* g = Graphic();
    if (!g) return false;
    // Keeps the requested position in logic units of the caller, as SResetUnitPositions sends this
    // cached value again later.
    m_Pos = SLogicVectorBase{x, y, z};
    g->SetSceneNodePos(m_nNode, m_Pos);
    return true;
}

bool SRepresentUnit::GetPos(int32_t& x, int32_t& y, int32_t& z) const
{
    IGraphic* g = Graphic();
    // The position is asked for by handle, not by node id, and the handle comes only with a
    // notification. Until then the result is false and the outputs stay as the caller left them.
    if (!g || m_hNode == 0) return false;
    const SLogicVectorBase pos = g->GetSceneNodeLogicPos(m_hNode);
    x = pos.x;
    y = pos.y;
    z = pos.z;
    return true;
}

bool SRepresentUnit::GetRotation(int32_t& yaw, int32_t& pitch, int32_t& roll) const
{
    IGraphic* g = Graphic();
    if (!g || m_hNode == 0) return false;
    const SLogicAngles rot = g->GetSceneNodeLogicRotation(m_hNode);
    // Undoes the order used by SetRotation: x is pitch, y is yaw, z is roll.
    pitch = rot.x;
    yaw = rot.y;
    roll = rot.z;
    return true;
}

bool SRepresentUnit::MoveTo(int32_t x, int32_t y, int32_t z, int32_t speed)
{
    IGraphic* g = Graphic();
    if (!g) return false;
    // Stores the destination at once, while the node is still on its way; GetPos asks the facade
    // for the position instead.
    m_Pos = SLogicVectorBase{x, y, z};
    g->MoveSceneNode(m_nNode, m_Pos, speed);
    return true;
}

bool SRepresentUnit::MoveByPath(int32_t kind, const void* path)
{
    IGraphic* g = Graphic();
    if (!g) return false;
    // The path's content is not read here, so the cached position keeps its earlier value.
    g->MoveSceneNode(m_nNode, kind, path);
    return true;
}

void SRepresentUnit::MoveByCameraAction(const char* name, int32_t a)
{
    if (IGraphic* g = Graphic()) g->MoveSceneNodeByCameraAction(name, m_nNode, a, 1, 1);
}

void SRepresentUnit::ForcePos(int32_t x, int32_t y, int32_t z, const char* action, int32_t extra)
{
    IGraphic* g = Graphic();
    if (!g) return;
    // Has no initialiser, so the lines below fill the name with its padding, the position and the
    // extra word before the facade sees it.
    SForceNodePositionDesc desc;
    SCopyUnitName(desc.szAction, sizeof(desc.szAction), action);
    desc.Pos = SLogicVectorBase{x, y, z};
    desc.nWord = extra;
    m_Pos = desc.Pos;
    g->ForceNodePosition(m_nNode, desc);
}

void SRepresentUnit::SetKinematics(float a1, float a2, float a3, float a4, float a5, float a6)
{
    const float values[6] = {a1, a2, a3, a4, a5, a6};
    if (IGraphic* g = Graphic()) g->SetSceneNodeKinematics(m_nNode, values);
}

void SRepresentUnit::SetVisible(int32_t visible, int32_t flag)
{
    IGraphic* g = Graphic();
    // Only visible is compared: a call that repeats it with another flag is dropped. The cache
    // changes only together with the node, so both stay in step.
    if (!g || visible == m_nVisible) return;
    m_nVisible = visible;
    g->SetSceneNodeVisible(m_nNode, visible, flag);
}

int32_t SRepresentUnit::IsVisible() const
{
    // Without a node the answer is 0, even though the cached value starts at 1.
    return Graphic() ? m_nVisible : 0;
}

void SRepresentUnit::SetPickFlags(int32_t flags)
{
    IGraphic* g = Graphic();
    if (!g) return;
    m_nPickFlags = flags;
    g->SetSceneNodePickFlags(m_nNode, static_cast<uint32_t>(flags));
}

void SRepresentUnit::AttachTo(const char* bone, int32_t parent, int32_t a, const char* b)
{
    if (!Graphic()) return;
    // The old link is dropped first, since m_nParent can remember only one parent and Detach needs
    // the old one.
    Detach();
    Graphic()->AttachSceneNodeTo(parent, m_nNode, bone, a, b);
    m_nParent = parent;
}

void SRepresentUnit::AttachNode(const char* name, const char* bone)
{
    IGraphic* g = Graphic();
    // Null and empty names are both turned away before the facade is called.
    if (!g || !name || !*name || !bone || !*bone) return;
    g->SceneNodeAttach(m_nNode, name, bone);
}

void SRepresentUnit::DetachNode(const char* name)
{
    IGraphic* g = Graphic();
    if (!g || !name || !*name) return;
    g->SceneNodeDetach(m_nNode, name);
}

void SRepresentUnit::Shake(const SShakeNodeDesc& shake)
{
    if (IGraphic* g = Graphic()) g->ShakeNode(m_nNode, shake);
}

void SRepresentUnit::Seek(int32_t timeMs)
{
    if (IGraphic* g = Graphic()) g->SeekSceneNode(m_nNode, timeMs);
}

void SRepresentUnit::SeekOther(int32_t other, int32_t timeMs)
{
    // Acts on the other node, yet this unit must have a node of its own for the request to go out.
    if (IGraphic* g = Graphic()) g->SeekSceneNode(other, timeMs);
}

// Takes roll, pitch, yaw, an order different from Rotate, so arguments cannot be copied from one
// call to the other.
void SRepresentUnit::RotateOther(int32_t other, int32_t roll, int32_t pitch, int32_t yaw, int32_t timeMs)
{
    IGraphic* g = Graphic();
    if (!g || other == -1) return;
    g->RotateSceneNode(other, SLogicAngles{pitch, yaw, roll}, timeMs);
}

void SRepresentUnit::Pause(int32_t a)
{
    if (IGraphic* g = Graphic()) g->PauseSceneNode(m_nNode, a);
}

void SRepresentUnit::Resume()
{
    if (IGraphic* g = Graphic()) g->GoOnSceneNode(m_nNode, 0);
}

void SRepresentUnit::SeekControlAction(const char* name, int32_t a, int32_t b, const SLogicVectorBase& c,
                                       int32_t flag, int32_t d, int32_t e)
{
    IGraphic* g = Graphic();
    if (!g || !name || !*name) return;
    // The flag is inverted on the way: any nonzero value passes 0, and 0 passes 1.
    g->SeekControlAction(m_nNode, name, a, b, c, flag ? 0 : 1, d, e);
}

void SRepresentUnit::SeekActionByFrame(const char* name, int32_t a, int32_t b, int32_t c)
{
    IGraphic* g = Graphic();
    if (!g) return;
    SSeekActionFrameDesc desc;
    SCopyUnitName(desc.szAction, sizeof(desc.szAction), name);
    desc.nFrame = a;
    desc.nMode = b;
    desc.nRestart = c;
    g->SeekActionByFrame(m_nNode, desc);
}

void SRepresentUnit::PlayFacialAction(const char* name, int32_t a)
{
    if (IGraphic* g = Graphic()) g->PlayFacialAction(m_nNode, name, a, 1.0f, 1);
}

void SRepresentUnit::SetDefaultFaceAction(const char* name)
{
    if (IGraphic* g = Graphic()) g->SetDefaultFaceAction(m_nNode, name);
}

void SRepresentUnit::StartActionLooping(const SNodeActionLoopingDesc& desc)
{
    if (IGraphic* g = Graphic()) g->StartNodeActionLooping(m_nNode, desc);
}

void SRepresentUnit::EndActionLooping(const SNodeActionLoopingDesc& desc)
{
    if (IGraphic* g = Graphic()) g->EndNodeActionLooping(m_nNode, desc);
}

void SRepresentUnit::SetCollisionState(const SNodeCollisionDesc& desc)
{
    if (IGraphic* g = Graphic()) g->SetSceneNodeCollisionState(m_nNode, desc);
}

void SRepresentUnit::SetCollisionFlag(int32_t value)
{
    if (IGraphic* g = Graphic()) g->SetSceneNodeCollisionFlag(m_nNode, value);
}

void SRepresentUnit::SetMoveType(const SNodeMoveTypeDesc& desc)
{
    if (IGraphic* g = Graphic()) g->SetSceneNodeMoveType(m_nNode, desc);
}

void SRepresentUnit::EnableEnvironmentEffect(int32_t value)
{
    if (IGraphic* g = Graphic()) g->EnableNodeEnvironmentEffect(m_nNode, value);
}

void SRepresentUnit::SetOffsetHeight(int32_t value)
{
    if (IGraphic* g = Graphic()) g->SetSceneNodeOffsetHeight(m_nNode, value);
}

void SRepresentUnit::EnableSound(int32_t on)
{
    if (IGraphic* g = Graphic()) g->EnableSceneNodeSound(m_nNode, on);
}

void SRepresentUnit::SetSoundVolume(float volume)
{
    if (IGraphic* g = Graphic()) g->SetSceneNodeSoundVolume(m_nNode, volume);
}

void SRepresentUnit::EnableSoundRollOff(int32_t on)
{
    if (IGraphic* g = Graphic()) g->EnableSceneNodeSoundRollOff(m_nNode, on);
}

void SRepresentUnit::EnableViewFocusRotByCamera(int32_t on)
{
    // The call names no node; this unit's node only decides whether the request is sent.
    if (IGraphic* g = Graphic()) g->EnableViewFocusRotByCamera(on);
}

void SRepresentUnit::EnableVisibleAlpha(int32_t a, float alpha)
{
    if (IGraphic* g = Graphic()) g->EnableSceneNodeVisibleAlpha(m_nNode, a, alpha);
}

void SRepresentUnit::SetNodeProperty5(int32_t on)
{
    // The constant is above INT32_MAX, so it is written as unsigned and cast to keep its bits.
    const int32_t block[2] = {on, static_cast<int32_t>(0xFF11376Au)};
    if (IGraphic* g = Graphic()) g->SetSceneNodeProperty(m_nNode, 5, block);
}

void SRepresentUnit::Flash(uint32_t colour, int32_t timeMs, int32_t riseMs, int32_t fallMs)
{
    const int32_t block[4] = {static_cast<int32_t>(colour), timeMs, riseMs, fallMs};
    if (IGraphic* g = Graphic()) g->SetSceneNodeProperty(m_nNode, 8, block);
}

void SRepresentUnit::SetNodeProperty6(float value)
{
    // Property 6 takes the address of a float, while 0 and 3 take that of an int32_t; the facade
    // gets a bare address, so the type has to suit the property number.
    if (IGraphic* g = Graphic()) g->SetSceneNodeProperty(m_nNode, 6, &value);
}

void SRepresentUnit::SetBeatenEffectName(const char* name)
{
    // An empty name is turned into null, so the facade sees a single form of "no name".
    if (IGraphic* g = Graphic()) g->SetBeatenEffectName(m_nNode, name && *name ? name : nullptr);
}

void SRepresentUnit::SetAttachColor(const char* name, uint32_t colour)
{
    IGraphic* g = Graphic();
    if (!g) return;
    // The top byte decides: 0x00FF0000 switches the colour off in spite of its red part,
    // 0xFFFF0000 sets it.
    if ((colour >> 24) == 0)
        g->DisableAttachColor(m_nNode, name);
    else
        g->SetAttachColorByValue(m_nNode, name, colour);
}

void SRepresentUnit::EnableTrigger(const char* name, const char* value, bool wake)
{
    IGraphic* g = Graphic();
    if (!g) return;
    if (wake)
        g->WakeUpSceneNodeTrigger(m_nNode, 0, value, name);
    else
        g->SleepSceneNodeTrigger(m_nNode, 0, value, name);
}

void SRepresentUnit::EnableAllTriggers(bool wake)
{
    IGraphic* g = Graphic();
    if (!g) return;
    if (wake)
        g->WakeUpSceneNodeTrigger(m_nNode, 1, nullptr, nullptr);
    else
        g->SleepSceneNodeTrigger(m_nNode, 1, nullptr, nullptr);
}

void SRepresentUnit::SetCallBackTrigger(const char* name, SGameNotifyFun fn, uintptr_t data, int32_t extra,
                                        int32_t a, int32_t b, int32_t c, int32_t mode)
{
    IGraphic* g = Graphic();
    if (!g) return;
    // Value-initialised, so the end callback stays null. SetEndTrigger sends the same type under
    // the same property number with only the end callback filled, which is how the two requests
    // differ.
    SCallBackTriggerDesc desc{};
    desc.pfnCallback = fn;
    desc.nUser = data;
    desc.nExtra = extra;
    SCopyUnitName(desc.szTrigger, sizeof(desc.szTrigger), name);
    desc.nValues[0] = a;
    desc.nValues[1] = b;
    desc.nValues[2] = c;
    desc.nMode = mode;
    g->SetTriggerProperty(m_nNode, 1, &desc);
}

void SRepresentUnit::SetEndTrigger(const char* name, SGameNotifyFun fn, uintptr_t data, int32_t extra)
{
    IGraphic* g = Graphic();
    if (!g) return;
    SCallBackTriggerDesc desc{};
    desc.pfnEndCallback = fn;
    desc.nUser = data;
    desc.nExtra = extra;
    SCopyUnitName(desc.szTrigger, sizeof(desc.szTrigger), name);
    // The mode is fixed here and the three values stay 0, as this kind of trigger lets the caller
    // choose neither.
    desc.nMode = 4;
    g->SetTriggerProperty(m_nNode, 1, &desc);
}

void SRepresentUnit::SetSkillDoneTrigger(const char* name, SGameNotifyFun fn, uintptr_t data)
{
    IGraphic* g = Graphic();
    if (!g) return;
    SSkillDoneTriggerDesc desc{};
    desc.pfnCallback = fn;
    desc.nUser = data;
    SCopyUnitName(desc.szName, sizeof(desc.szName), name);
    // The property number and the descriptor type belong together: 5 goes with the skill-done
    // descriptor, 8 with the key-frame one, and 1 with the callback one. A mixed-up pair would
    // still compile if the parameter is untyped.
    g->SetTriggerProperty(m_nNode, 5, &desc);
}

void SRepresentUnit::SetSkillKeyFrameTrigger(const char* name, SGameKeyFrameFun keyFrame, uintptr_t data)
{
    IGraphic* g = Graphic();
    if (!g) return;
    SSkillKeyFrameTriggerDesc desc{};
    desc.pfnKeyFrame = keyFrame;
    desc.nUser = data;
    SCopyUnitName(desc.szAction, sizeof(desc.szAction), name);
    g->SetTriggerProperty(m_nNode, 8, &desc);
}

void SRepresentUnit::SetTriggerRecord(const void* record)
{
    IGraphic* g = Graphic();
    // The record goes on as it is, so the caller answers for its layout; only null is stopped
    // here.
    if (!g || !record) return;
    g->SetTriggerProperty(m_nNode, 6, record);
}

void SRepresentUnit::PlayCallBackEffect(const char* name, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                                        int32_t f)
{
    IGraphic* g = Graphic();
    // Only a null name is dropped; an empty one is still sent.
    if (!g || !name) return;
    SCallBackEffectDesc desc;
    desc.nNodeID = m_nNode;
    const int32_t words[6] = {a, b, c, d, e, f};
    std::memcpy(desc.nWords, words, sizeof(words));
    SCopyUnitName(desc.szName, sizeof(desc.szName), name);
    g->PlayCallBackEffect(desc);
}

// Returns the effect's id, or -1 without a node. The unit keeps no record of the id, so a caller
// who wants to end the effect must hold on to it for StopAttachedEffect.
int32_t SRepresentUnit::PlayAttachedEffect(int32_t kind, const char* name, int32_t mode,
                                           const SEffectParamBlock* params)
{
    IGraphic* g = Graphic();
    if (!g) return -1;
    SPlayEffectDesc desc = DefaultEffectDesc(name);
    desc.nPlaceKind = 1;
    desc.nLoop = mode;
    desc.nAttachNode = m_nNode;
    desc.nAttachKind = kind;
    // For an attached effect the position is an offset, zero unless the parameter block brings its
    // own.
    desc.Pos = SLogicVectorBase{0, 0, 0};
    if (params) {
        ApplyCommonParams(desc, *params);
        desc.Pos = params->Offset;
        desc.nBone[0] = params->nPair[0];
        desc.nBone[1] = params->nPair[1];
    }
    return g->PlayEffect(desc, nullptr, 0);
}

void SRepresentUnit::StopAttachedEffect(int32_t a, int32_t effect)
{
    IGraphic* g = Graphic();
    // A result of -1 from PlayAttachedEffect can be handed in unchecked; it is ignored.
    if (!g || effect == -1) return;
    g->StopAttachedEffect(m_nNode, effect, a);
}

void SRepresentUnit::QueryActionRotation(int32_t part, SLogicAngles& out) const
{
    out = SLogicAngles{0, 0, 0};
}

// ---------------------------------------------------------------------------------------------

SEffectUnit::~SEffectUnit()
{
    // Runs before the base destructor, while m_nNode still holds the id that the map entry is
    // filed under.
    SEffectUnit::Destroy();
}

void SEffectUnit::Destroy()
{
    // Must come first: the base Destroy sets the id to -1, and SRemoveUnitNode ignores -1, so the
    // map would keep a pointer to this unit.
    SRemoveUnitNode(m_nNode);
    SRepresentUnit::Destroy();
    m_EffectName.clear();
}

bool SEffectUnit::Create(const char* name, int32_t x, int32_t y, int32_t z, const SEffectParamBlock* params,
                         int32_t pickFlags, const SUnitOwner* owner)
{
    if (!name || !*name) return false;
    // A unit holds one effect at a time, so a second Create ends the first one and frees its map
    // entry.
    if (m_nNode != -1) Destroy();
    // Asks for the facade directly, because Graphic() gives null as long as the unit has no node.
    IGraphic* g = SGetClientGraphic();
    if (!g) return false;
    m_EffectName = name;
    // The handle of the new node is not known yet; SRepresentUnitNotify supplies it with event 0.
    m_hNode = 0;
    m_nVisible = 1;
    m_nPickFlags = 0;

    SPlayEffectDesc desc = DefaultEffectDesc(name);
    desc.nPlaceKind = 0;
    desc.nLoop = 0;
    desc.nAttachNode = -1;
    desc.nAttachKind = 0;
    desc.Pos = SLogicVectorBase{x, y, z};
    if (params) ApplyCommonParams(desc, *params);
    const int32_t node = g->PlayEffect(desc, nullptr, 0);
    if (node == -1) return false;
    m_nNode = node;
    // From here on notifications for the node find this unit. The id must be stored before
    // SetPickFlags, which does nothing without a node.
    SAddUnitNode(node, this);
    SetOwner(owner);
    SetPickFlags(pickFlags);
    return true;
}

void SEffectUnit::Stop()
{
    // Leaves the map before the id is given up. Unlike Destroy, this ends the effect through
    // StopPlayEffect, and with the id at -1 a later Destroy sends nothing more to the facade.
    SRemoveUnitNode(m_nNode);
    IGraphic* g = Graphic();
    if (!g) return;
    g->StopPlayEffect(m_nNode);
    m_nNode = -1;
}

// ---------------------------------------------------------------------------------------------

SRepresentUnit* SFindUnitByNode(int32_t node)
{
    if (node == -1) return nullptr;
    auto& map = UnitMap();
    // The same cast is used when adding and removing, so negative ids other than -1 also find
    // their entry.
    auto it = map.find(static_cast<uint32_t>(node));
    return it == map.end() ? nullptr : it->second;
}

void SAddUnitNode(int32_t node, SRepresentUnit* unit)
{
    if (node == -1 || !unit) return;
    // A node already in the map is silently given to the new unit.
    UnitMap()[static_cast<uint32_t>(node)] = unit;
}

void SRemoveUnitNode(int32_t node)
{
    if (node == -1) return;
    // Erasing an id that is not in the map does nothing, so Stop followed by Destroy is fine.
    UnitMap().erase(static_cast<uint32_t>(node));
}

const std::map<uint32_t, SRepresentUnit*>& SGetUnitNodeMap()
{
    return UnitMap();
}

bool SPlayGlobalEffect(const char* name, int32_t x, int32_t y, int32_t z, int32_t yaw, int32_t pitch, int32_t roll,
                       const SEffectParamBlock* params)
{
    IGraphic* g = SGetClientGraphic();
    if (!g || !name || !*name) return false;
    SPlayEffectDesc desc = DefaultEffectDesc(name);
    desc.nPlaceKind = 0;
    desc.nLoop = 1;
    desc.nAttachNode = -1;
    desc.nAttachKind = 0;
    desc.Pos = SLogicVectorBase{x, y, z};
    if (params) {
        ApplyCommonParams(desc, *params);
        // The block has two node values: nTargetNode becomes the attach node here, while
        // ApplyCommonParams has already put nValueB into the request's target node.
        desc.nAttachNode = params->nTargetNode;
    }
    const int32_t id = g->PlayEffect(desc, nullptr, 0);
    if (id == -1) return false;
    // The request is filled without a rotation, so it is applied to the node just returned. The id
    // is then dropped: no unit or map entry refers to this effect.
    g->SetSceneNodeRotation(id, SLogicAngles{pitch, yaw, roll});
    return true;
}

void SRepresentUnitNotify(int32_t event, const void* info)
{
    if (!info || (event != 0 && event != 1)) return;
    // Both records start with the node id; only event 0 carries the handle.
    int32_t node;
    // Reads just the leading id, which is all that both kinds of record share, before the event
    // decides whether info may be read as SNodeNotifyInfo.
    std::memcpy(&node, info, sizeof(node));
    SRepresentUnit* unit = SFindUnitByNode(node);
    if (!unit) return;
    if (event == 0)
        unit->SetHandle(static_cast<const SNodeNotifyInfo*>(info)->hNode);
    else
        unit->SetHandle(0);
}

void SResetUnitPositions()
{
    IGraphic* g = SGetClientGraphic();
    if (!g) return;
    for (const auto& entry : UnitMap()) {
        SRepresentUnit* unit = entry.second;
        // Sends the cached position, which is what SetPos, MoveTo or ForcePos last asked for; a
        // unit still under way from MoveTo is therefore sent its destination.
        if (unit->GetNode() != -1) g->SetSceneNodePos(unit->GetNode(), unit->GetCachedPos());
    }
}
