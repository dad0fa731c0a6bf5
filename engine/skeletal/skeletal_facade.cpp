// The skeletal side of the graphics facade's character commands, handed over through the
// facade's parts table: each command, with the arguments copied from its record, reaches the character here.
#include <cstring>
#include <string>

#include "engine/core/scene_services.h"
#include "engine/graphic/graphic_callbacks.h"
#include "engine/graphic/graphic_parts.h"
#include "engine/skeletal/anim_channel.h"
#include "engine/skeletal/skel_animation.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/skeletal/skeletal_mesh_cfg.h"
#include "engine/skeletal/skeletal_parts.h"
#include "engine/skeletal/triggers/client_notify_trigger.h"

namespace {

// Carries the facade's character commands to the skeletal instance behind a scene node. Each
// command resolves its node with SAsCharacter and, when that gives null, does nothing or returns a
// neutral answer. Packed records are decoded on the way: names through NameOf, floats stored as
// integers through FloatOf, and untyped blocks by a copy into a local description. The trigger
// helpers look for the action by name on the character's two channels, so they affect an action
// that is already playing. One command object without state serves all nodes and is published
// through the parts table.
float FloatOf(int32_t bits)
{
    // The bits are reinterpreted, not converted: 0x3F800000 comes out as 1.0f, while a cast would
    // give 1065353216.0f. Going through memcpy keeps this within the language's aliasing rules.
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
}

// A name field of a record, which may fill it without a terminator.
template <size_t N>
std::string NameOf(const char (&field)[N])
{
    // The scan stops at N, so a 64-byte field without a zero gives all 64 characters instead of
    // reading into the next member. A field that begins with zero gives an empty string.
    return std::string(field, strnlen(field, N));
}

// Trigger property kind 6: which name of the hit elements changes, and for which hit.
struct SNotifyEffectDesc {
    uint8_t nKind;  // 1 effect, 2 callback effect, 3 beaten effect
    uint8_t nFlags;  // bit 1: the logic position becomes the element's engine position
    char szAction[66];
    char szEffect[64];
    SLogicVectorBase Position;
    int32_t nIndex;  // -1: every hit
};
// The block is read with a plain memcpy, so the layout has to match the sender's byte for byte.
// Two single bytes and names of 66 and 64 make 132, which leaves 16 for the position and the
// index. Resizing a field stops the build here instead of shifting what is read.
static_assert(sizeof(SNotifyEffectDesc) == 148, "notify effect description is 148 bytes");

// Trigger property kind 7: an action's notify offset.
struct SNotifyOffsetDesc {
    char szAction[64];
    int32_t nValues[3];
};

// Changes the notify objects of the action while it plays. The trigger list is looked up by the
// name of the channel's sequence, which need not equal the action name that selected the channel.
// The first active channel that matches decides the outcome, and the second is not tried after it,
// even when no notify trigger is found.
void SetNotifyEffect(SSkeletalInstance* c, const SNotifyEffectDesc& d)
{
    const std::string action = NameOf(d.szAction);
    const std::string effect = NameOf(d.szEffect);
    // Without a mesh, or with a mesh that has no configuration yet, there is no trigger list to
    // search and the command is dropped.
    SSkeletalMeshCFG* cfg = c->m_pMesh ? c->m_pMesh->m_Config : nullptr;
    if (cfg == nullptr)
        return;
    for (int i = 0; i < 2; ++i) {
        SMeshAnimChannel& ch = c->m_Channels[i];
        if (!ch.m_bActive || ch.m_pSequence == nullptr || ch.m_ActionName != action)
            continue;
        uint32_t count = 0;
        SMeshAnimTrigger** triggers = cfg->FindTriggers(ch.m_pSequence->GetName(), &count);
        SClientNotifyTrigger* notify = nullptr;
        // The loop ends at the first client notify trigger. The runtime class check has to come
        // before the cast, because the list mixes trigger kinds, and a null list is caught by the
        // loop condition.
        for (uint32_t k = 0; triggers && k < count && notify == nullptr; ++k)
            if (triggers[k] && triggers[k]->IsKindOf(&ZNV_RUNTIME_CLASS(SClientNotifyTrigger)))
                notify = static_cast<SClientNotifyTrigger*>(triggers[k]);
        if (notify == nullptr)
            return;
        for (size_t k = 0; k < notify->m_Objects.size(); ++k) {
            SClientNotifyObject* o = notify->m_Objects[k];
            // The index counts hits from zero. With three objects, 1 changes just the middle one,
            // -1 changes all three, and 3 changes none. Another negative number becomes a huge
            // size_t and matches nothing.
            if (o == nullptr || (d.nIndex != -1 && static_cast<size_t>(d.nIndex) != k))
                continue;
            if (d.nKind == 1)
                o->SetEffectName(effect.c_str());
            else if (d.nKind == 2)
                o->SetCallBackEffectName(effect.c_str());
            else if (d.nKind == 3)
                o->SetBeatenEffectName(effect.c_str());
            // The position is applied independently of the kind, so a record with an unlisted kind
            // can still move the hits. When no scene services exist the logic coordinates are
            // stored unconverted, and the flag is set in both cases.
            if (d.nFlags & 2) {
                ISceneServices* services = SGetSceneServices();
                const SVector3 logic(float(d.Position.x), float(d.Position.y), float(d.Position.z));
                o->m_EnginePosition = services ? services->LogicToEnginePos(logic) : logic;
                o->m_bHasEnginePosition = 1;
            }
        }
        return;
    }
}

// Puts the end callback on the first active channel that plays the named action. Nothing is
// remembered when no channel matches, so the action has to be playing before this command arrives.
void SetSkillDone(SSkeletalInstance* c, const SSkillDoneTriggerDesc& d)
{
    const std::string name = NameOf(d.szName);
    for (int i = 0; i < 2; ++i) {
        SMeshAnimChannel& ch = c->m_Channels[i];
        if (ch.m_bActive && ch.m_ActionName == name) {
            ch.m_SkillEndCallback.m_pfn = d.pfnCallback;
            ch.m_SkillEndCallback.m_User = d.nUser;
            return;
        }
    }
}

// Hands the channel its key frame and logic callbacks in one call. Both carry the same user and
// extra values from the record and differ just in the function pointer. As with the end callback,
// the first active channel with the name takes them, and without one the request is dropped.
void SetSkillCallbacks(SSkeletalInstance* c, const SSkillKeyFrameTriggerDesc& d)
{
    const std::string name = NameOf(d.szAction);
    SChannelKeyCallback keys;
    keys.m_pfn = d.pfnKeyFrame;
    keys.m_User = d.nUser;
    keys.m_Extra = d.nExtra;
    SChannelCallback logic;
    logic.m_pfn = d.pfnLogic;
    logic.m_User = d.nUser;
    logic.m_Extra = d.nExtra;
    for (int i = 0; i < 2; ++i) {
        SMeshAnimChannel& ch = c->m_Channels[i];
        if (ch.m_bActive && ch.m_ActionName == name) {
            ch.SetGameCallbacks(keys, logic);
            return;
        }
    }
}

class SCharacterCommands : public ICharacterFacade {
public:
    void SetAnimationRes(SSceneNode* node, const char* name) override
    {
        if (SSkeletalInstance* c = SAsCharacter(node))
            c->SetAnimationRes(name);
    }
    // Unpacks the play record and starts the action either at once or through the character's
    // ordinary play path, depending on nPlayAtOnce. The name is copied into a local string first,
    // since both calls need a terminated text.
    void PlayAction(SSceneNode* node, const SSceneNodeActionDesc& d, const SQuaternion& rotation) override
    {
        SSkeletalInstance* c = SAsCharacter(node);
        if (c == nullptr)
            return;
        const std::string name = NameOf(d.szAction);
        const uint32_t loop = static_cast<uint32_t>(d.nOptions[0]);
        const uint32_t mode = static_cast<uint32_t>(d.nOptions[1]);
        const uint32_t part = static_cast<uint32_t>(d.nOptions[2]);
        // Rate and weight travel as float bits inside integer words, unlike the options around
        // them, which are plain integers.
        const float rate = FloatOf(d.nOptions[3]);
        const float weight = FloatOf(d.nOptions2[0]);
        const uint32_t user = static_cast<uint32_t>(d.nOptions2[1]);
        const uint32_t flags = static_cast<uint32_t>(d.nOptions2[2]);
        // The former state is kept so that a play command issued inside another one does not clear
        // the flag for the outer call. The flag is raised just while the play call runs.
        const bool was = (c->GetFlags() & SSkeletalInstance::FLAG_FACADE_PLAY) != 0;
        c->SetFlag(SSkeletalInstance::FLAG_FACADE_PLAY, true);
        // The two calls order their arguments differently: DoPlayAction takes mode before loop and
        // rate before weight, PlayAction takes loop after mode but weight before rate. Both pairs
        // share a type, so the compiler would not notice a swap.
        if (d.nPlayAtOnce)
            c->DoPlayAction(mode, name.c_str(), loop, name.c_str(), part, rate, weight, user, 0.2f, flags, rotation);
        else
            c->PlayAction(name.c_str(), mode, loop, part, weight, rate, user, 0.2f, flags, rotation);
        c->SetFlag(SSkeletalInstance::FLAG_FACADE_PLAY, was);
    }
    void StopAction(SSceneNode* node, const char* action, int32_t option) override
    {
        if (SSkeletalInstance* c = SAsCharacter(node))
            c->StopAction(action, option, 1);
    }
    void SetActionRate(SSceneNode* node, float rate, const char* action, int32_t option) override
    {
        if (SSkeletalInstance* c = SAsCharacter(node))
            c->SetActionRate(rate, action, option);
    }
    // The third angle of the facade's signature has no name here and is ignored; yaw and pitch
    // alone reach the character.
    void SetActionRotation(SSceneNode* node, float yaw, float pitch, float, int32_t modeBits) override
    {
        if (SSkeletalInstance* c = SAsCharacter(node))
            c->ApplyActionRotation(yaw, pitch, 2, static_cast<uint32_t>(modeBits));
    }
    void ChangeActionRotation(SSceneNode* node, float yaw, float pitch, float seconds, int32_t option,
                              int32_t modeBits) override
    {
        if (SSkeletalInstance* c = SAsCharacter(node))
            c->ChangeActionRotation(yaw, pitch, seconds, option, static_cast<uint32_t>(modeBits));
    }
    void SeekActionByFrame(SSceneNode* node, const SSeekActionFrameDesc& d) override
    {
        // The temporary string lives until the end of the full statement, so its pointer is valid
        // during the call but must not be kept beyond it.
        if (SSkeletalInstance* c = SAsCharacter(node))
            c->SeekActionByFrame(NameOf(d.szAction).c_str(), d.nFrame, d.nMode, d.nRestart);
    }
    void SeekControlAction(SSceneNode* node, const char* action, int32_t index, int32_t mode,
                           const SLogicVectorBase& v, int32_t restart, int32_t seek, int32_t placeNode) override
    {
        // The logic vector is just cast to float component by component; no conversion to engine
        // coordinates takes place at this point.
        if (SSkeletalInstance* c = SAsCharacter(node))
            c->SeekControlAction(action, index, mode, SVector3(float(v.x), float(v.y), float(v.z)), restart, seek,
                                 placeNode);
    }
    void StartNodeActionLooping(SSceneNode* node, const SNodeActionLoopingDesc& d) override
    {
        // Word 0 is an integer option, words 1 to 3 form the vector and word 4 is the last
        // argument. Word 5 of the same record belongs to the matching end command.
        if (SSkeletalInstance* c = SAsCharacter(node))
            c->StartNodeActionLooping(NameOf(d.szAction).c_str(), d.nWords[0],
                                      SVector3(float(d.nWords[1]), float(d.nWords[2]), float(d.nWords[3])),
                                      static_cast<uint32_t>(d.nWords[4]));
    }
    void EndNodeActionLooping(SSceneNode* node, const SNodeActionLoopingDesc& d) override
    {
        // Ending reads words 0 and 5 and leaves the vector and word 4 alone, so one record layout
        // serves both start and end.
        if (SSkeletalInstance* c = SAsCharacter(node))
            c->EndNodeActionLooping(NameOf(d.szAction).c_str(), d.nWords[0], static_cast<uint32_t>(d.nWords[5]));
    }
    void EnableActionLoop(SSceneNode* node, const char* action, int32_t flag) override
    {
        if (SSkeletalInstance* c = SAsCharacter(node))
            c->EnableActionLoop(action, static_cast<uint32_t>(flag));
    }
    void PlayFacialAction(SSceneNode* node, const char* action, int32_t loop, float speed, int32_t stopAll) override
    {
        if (SSkeletalInstance* c = SAsCharacter(node))
            c->PlayFacialAction(action, static_cast<uint32_t>(loop), speed, stopAll);
    }
    void StopFacialAction(SSceneNode* node, const char* action) override
    {
        if (SSkeletalInstance* c = SAsCharacter(node))
            c->StopFacialAction(action);
    }
    void SetDefaultFaceAction(SSceneNode* node, const char* action) override
    {
        if (SSkeletalInstance* c = SAsCharacter(node))
            c->SetDefaultFaceAction(action);
    }
    void WakeUpTrigger(SSceneNode* node, const char* trigger, const char* action) override
    {
        // An empty action name is turned into null, so the character sees a single form of an
        // omitted action.
        if (SSkeletalInstance* c = SAsCharacter(node))
            c->WakeUpTrigger(trigger, action && action[0] ? action : nullptr);
    }
    void SleepTrigger(SSceneNode* node, const char* trigger, const char* action) override
    {
        if (SSkeletalInstance* c = SAsCharacter(node))
            c->SleepTrigger(trigger, action && action[0] ? action : nullptr);
    }
    // The kind decides which description the untyped block holds. The block is copied whole into a
    // local of that type, so the caller must supply at least that many bytes, but need not align
    // them. Kinds 5, 6 and 8 are finished by the helpers above, the others by the character, and
    // an unlisted kind is ignored.
    void SetTriggerProperty(SSceneNode* node, int32_t kind, const void* desc) override
    {
        SSkeletalInstance* c = SAsCharacter(node);
        if (c == nullptr || desc == nullptr)
            return;
        switch (kind) {
        case 1: {
            SCallBackTriggerDesc d;
            memcpy(&d, desc, sizeof(d));
            c->SetCallBackTrigger(d);
            break;
        }
        case 3: {
            SActionEndTriggerDesc d;
            memcpy(&d, desc, sizeof(d));
            SSkelAnimEndTrigger r;
            r.pfnCallback = d.pfnCallback;
            r.nUser = d.nUser;
            // The copy is as long as the destination field and its last byte is then forced to
            // zero. A name that fills the field loses its final character but stays terminated.
            memcpy(r.szAction, d.szAction, sizeof(r.szAction));
            r.szAction[sizeof(r.szAction) - 1] = 0;
            c->SetAnimEndTrigger(r);
            break;
        }
        case 5: {
            SSkillDoneTriggerDesc d;
            memcpy(&d, desc, sizeof(d));
            SetSkillDone(c, d);
            break;
        }
        case 8: {
            SSkillKeyFrameTriggerDesc d;
            memcpy(&d, desc, sizeof(d));
            SetSkillCallbacks(c, d);
            break;
        }
        case 6: {
            SNotifyEffectDesc d;
            memcpy(&d, desc, sizeof(d));
            SetNotifyEffect(c, d);
            break;
        }
        case 7: {
            SNotifyOffsetDesc d;
            memcpy(&d, desc, sizeof(d));
            // Termination is written into the local copy, never into the caller's block. Of a name
            // that uses all 64 bytes, 63 characters remain.
            d.szAction[sizeof(d.szAction) - 1] = 0;
            c->SetNotifyOffset(d.szAction, SVector3(float(d.nValues[0]), float(d.nValues[1]), float(d.nValues[2])));
            break;
        }
        default:
            break;
        }
    }
    void AddAutoAttach(SSceneNode* node, const char* group, const char* name) override
    {
        if (SSkeletalInstance* c = SAsCharacter(node))
            c->AddAutoAttach(group, name);
    }
    void RemoveAutoAttach(SSceneNode* node, const char* group) override
    {
        if (SSkeletalInstance* c = SAsCharacter(node))
            c->RemoveAutoAttach(group, nullptr);
    }
    void AttachNodeToPoint(SSceneNode* node, SSceneNode* other, const char* point, const char* text) override
    {
        if (SSkeletalInstance* c = SAsCharacter(node))
            c->AttachNodeToPoint(other, point, text && text[0] ? text : nullptr);
    }
    // The first node is the carrier and the second is the one hung on it. The text matters just
    // for a node that is not a character, where an empty one is passed as null.
    void AttachSelfTo(SSceneNode* node, SSceneNode* other, const char* point, const char* text) override
    {
        SSkeletalInstance* c = SAsCharacter(node);
        if (c == nullptr || other == nullptr)
            return;
        // A character hangs itself at the point; any other node is hung there by the character.
        if (SSkeletalInstance* child = SAsCharacter(other))
            child->AttachSelfTo(c, point);
        else
            c->AttachNodeToPoint(other, point, text && text[0] ? text : nullptr);
    }
    void DetachNode(SSceneNode* node, SSceneNode* other) override
    {
        if (SSkeletalInstance* c = SAsCharacter(node))
            c->DetachNode(other);
    }
    int32_t AddAutoAttachedEffect(SSceneNode* node, const char* name, int32_t loop, int32_t) override
    {
        SSkeletalInstance* c = SAsCharacter(node);
        // A node that is no character yields -1 in place of an effect id; the last parameter of
        // the interface is not used.
        return c ? static_cast<int32_t>(c->AddAutoAttachedEffect(name, static_cast<uint32_t>(loop))) : -1;
    }
    void RemoveAttachedEffect(SSceneNode* node, int32_t id) override
    {
        if (SSkeletalInstance* c = SAsCharacter(node))
            c->RemoveAttachedEffect(static_cast<uint32_t>(id));
    }
    void SetScale(SSceneNode* node, float scale) override
    {
        if (SSkeletalInstance* c = SAsCharacter(node))
            c->SetScale(scale);
    }
    float GetScale(SSceneNode* node) override
    {
        SSkeletalInstance* c = SAsCharacter(node);
        // A node without a character reports the neutral scale, so a caller that multiplies by the
        // result changes nothing.
        return c ? c->m_fScale : 1.0f;
    }
    void ChangeScale(SSceneNode* node, float scale, float seconds) override
    {
        if (SSkeletalInstance* c = SAsCharacter(node))
            c->ChangeScale(scale, seconds);
    }
    void SetMoveType(SSceneNode* node, int32_t moveType) override
    {
        if (SSkeletalInstance* c = SAsCharacter(node))
            c->SetMoveType(moveType);
    }
    void EnableEnvironmentEffect(SSceneNode* node, int32_t flag) override
    {
        if (SSkeletalInstance* c = SAsCharacter(node))
            c->EnableEnvironmentEffect(static_cast<uint32_t>(flag));
    }
    // Reads a small block of integers whose length and meaning depend on the kind. A kind without
    // a branch below leaves the character as it was.
    void SetProperty(SSceneNode* node, int32_t kind, const void* block) override
    {
        SSkeletalInstance* c = SAsCharacter(node);
        if (c == nullptr || block == nullptr)
            return;
        int32_t w[4] = {0, 0, 0, 0};
        // The length must not exceed what the sender provides for the kind: 4 bytes for kinds 2
        // and 4, 16 for kind 8, and 8 for the rest. Words that are not copied stay zero.
        memcpy(w, block, kind == 2 || kind == 4 ? 4 : kind == 8 ? 16 : 8);
        if (kind == 8) {
            // The times arrive in thousandths and are passed on in whole units: 250 becomes 0.25.
            c->StartFlash(static_cast<uint32_t>(w[0]), static_cast<float>(w[1]) * 0.001f,
                          static_cast<float>(w[2]) * 0.001f, static_cast<float>(w[3]) * 0.001f);
        } else if (kind == 2) {
            c->m_bCastShadow = static_cast<uint32_t>(w[0]);
        } else if (kind == 5) {
            // The colour is taken over even when the switch in word 0 starts no new blend.
            c->m_PulseColor = static_cast<uint32_t>(w[1]);
            // A change in the middle turns the blend at its current value.
            if (w[0] == 1 && (c->m_nPulseState == 0 || c->m_nPulseState == 2)) {
                // State 1 rises and state 2 falls. The amount is the distance still to go: at
                // intensity 0.25 the rise covers 0.75. Switching on while already rising or full
                // does not restart it.
                c->m_nPulseState = 1;
                c->m_PulseInterp.Start(1.0f - c->m_fPulseIntensity, 0.3);
            } else if (w[0] == 0 && (c->m_nPulseState == 3 || c->m_nPulseState == 1)) {
                // Falling takes back exactly the intensity reached so far, so a rise broken off at
                // 0.25 falls by 0.25 and not by a full unit.
                c->m_nPulseState = 2;
                c->m_PulseInterp.Start(-c->m_fPulseIntensity, 0.3);
            }
        } else if (kind == 7) {
            // Word 0 switches the second pass on or off, and the edge colour is stored either way.
            c->SetTwoPassRender(w[0] != 0);
            c->m_EdgeColor = static_cast<uint32_t>(w[1]);
        }
    }
    void SeekAnimation(SSceneNode* node, float seconds) override
    {
        if (SSkeletalInstance* c = SAsCharacter(node))
            c->AdvanceTime(seconds);
    }
    void ShowDamage(SSceneNode* node, const void* description) override
    {
        SSkeletalInstance* c = SAsCharacter(node);
        if (c == nullptr || description == nullptr)
            return;
        SDamageDescription d;
        memcpy(&d, description, sizeof(d));
        const std::string bone = NameOf(d.szText1);
        const std::string effect = NameOf(d.szText2);
        // An empty effect name means there is nothing to show. The bone name is not tested and is
        // passed on even when empty.
        if (!effect.empty())
            c->AttachEffectToBone(effect.c_str(), bone.c_str(), d.Position, d.Rotation, d.fValue);
    }
    bool IsActionDone(SSceneNode* node, const char* action, int32_t flag) override
    {
        SSkeletalInstance* c = SAsCharacter(node);
        // A node without a character counts as done, so whoever waits for the action to end is not
        // held up by it.
        return c == nullptr || c->IsActionFinished(action, flag) != 0;
    }
    void ClearMapSwitchFlag(SSceneNode* node) override
    {
        if (SSkeletalInstance* c = SAsCharacter(node))
            c->m_Flags &= ~MAP_SWITCH_FLAG;
    }

private:
    static constexpr uint32_t MAP_SWITCH_FLAG = 0x00100000u;
};

// The parts table keeps a plain pointer to this object, so it has static storage and outlives the
// call that fills the table.
SCharacterCommands s_CharacterCommands;

}  // namespace

// Sets the characters entry alone and leaves the other parts of the table to whoever fills them.
void SFillSkeletalGraphicParts(SGraphicParts& parts) { parts.pCharacters = &s_CharacterCommands; }
