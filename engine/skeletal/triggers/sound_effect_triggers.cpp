// Sound, effect and streamer triggers.
#include "engine/skeletal/triggers/sound_effect_triggers.h"

#include <algorithm>
#include <memory>

#include "engine/core/graphic_log.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/scene_node.h"
#include "engine/core/scene_services.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/iaudio_system.h"
#include "engine/graphic/special_material.h"
#include "engine/skeletal/anim_channel.h"
#include "engine/skeletal/skel_animation.h"
#include "engine/skeletal/skel_effect_hooks.h"
#include "engine/skeletal/skel_io.h"
#include "engine/skeletal/skeletal_instance.h"
#include "system/time.h"

// Plays sounds, launches effects and attaches streamers when an animation reaches their frame. An
// attached effect or streamer carries the trigger's own pointer as its tag, and by that tag the
// trigger later finds it, ends it or avoids a second one. Sounds are held back by a minimum
// interval whose clock is kept in the trigger. For effects, later frame windows go through the end
// checks, which detach the tagged effect or, while an action loops, launch a lost one again.
ZNV_IMPLEMENT_CLASS(SAnimSoundTrigger)
ZNV_IMPLEMENT_CLASS(SAnimEffectTrigger)
ZNV_IMPLEMENT_CLASS(SStreamerTrigger)

namespace {

// Copies the part shared by all triggers, then tells whether out is of self's class, which the
// callers need before their static_cast. The qualified call matters: a plain virtual Clone would
// come back to the caller's override and recurse without end.
bool CloneBase(SMeshAnimTrigger* self, SGraphicObject* out)
{
    self->SMeshAnimTrigger::Clone(out);
    return out != nullptr && out->IsKindOf(self->GetClass());
}

// Effects take a single scale number, so a scale of (1, 2, 0.5) becomes 2.
float LargestOf(const SVector3& v) { return std::max(v.x, std::max(v.y, v.z)); }

// The scene of the top of the node's attachment chain.
SOctreeSceneManager* TopScene(SSceneNode* node)
{
    // Only the top holder is asked for the scene. A node attached to nothing is its own top; node
    // must not be null, but the result may be.
    while (node->GetAttachedTo())
        node = node->GetAttachedTo();
    return node->GetScene();
}

// The ground under a character drawn in this frame or the last: the nearest terrain or mesh
// surface from a little above its position to 500 units below.
bool GroundUnder(SSkeletalInstance* character, SVector3* ground)
{
    const SGraphic* graphic = SGraphic::Instance();
    const uint32_t frame = graphic ? graphic->GetFrameCount() : 0;
    // Drawn in frame 99 and asked in frame 100 gives 1 and passes; drawn in frame 98 gives 2 and
    // fails.
    if (frame - character->m_nRenderFrame > 1)
        return false;
    SSceneNode* top = character;
    while (top->GetAttachedTo())
        top = top->GetAttachedTo();
    SOctreeSceneManager* scene = top->GetScene();
    if (scene == nullptr)
        return false;
    // At height 20 the line runs from 120 down to -480. Starting above the character still finds a
    // surface that its origin has sunk into.
    const SVector3 at = character->GetWorldMatrix().GetTranslation();
    const SVector3 up(0.0f, 100.0f, 0.0f), down(0.0f, 500.0f, 0.0f);
    std::unique_ptr<SLineCheckResult> hits =
        scene->LineCheck(at + up, at - down, SOctreeSceneManager::LINE_NEAREST_ONLY | 3, top);
    // The hit belongs to hits and goes away with it, so the point is copied out before returning.
    // On failure ground is left untouched.
    const SLineHit* nearest = hits ? hits->Nearest() : nullptr;
    if (nearest == nullptr)
        return false;
    *ground = nearest->point;
    return true;
}

// The channel's play frame, or -1 without a sequence.
float ChannelFrame(const SMeshAnimChannel* channel)
{
    if (channel == nullptr || channel->m_pSequence == nullptr)
        return -1.0f;
    // m_fTime is a fraction of the sequence: 0.5 of 40 frames is frame 20. Real frames are not
    // negative, so -1 can tell the caller that there is none.
    return channel->m_fTime * static_cast<float>(channel->m_pSequence->m_FrameCount);
}

}  // namespace

// ---- Sound ------------------------------------------------------------------------------------------

void SAnimSoundTrigger::Serialize(SArchive& ar)
{
    SMeshAnimTrigger::Serialize(ar);
    // One field list serves both directions, so reading and writing keep the same order.
    skelio::TransferAll(ar, Stored());
}

int SAnimSoundTrigger::Clone(SGraphicObject* out)
{
    // The cast to SAnimSoundBody limits the assignment to the settings; the base part has been
    // copied by CloneBase.
    if (CloneBase(this, out))
        static_cast<SAnimSoundBody&>(*static_cast<SAnimSoundTrigger*>(out)) = *this;
    return 1;
}

void SAnimSoundTrigger::Reset()
{
    SMeshAnimTrigger::Reset();
    static_cast<SAnimSoundBody&>(*this) = SAnimSoundBody();
    // Forgets the last play, so the next request passes whatever m_MinInterval says.
    m_LastPlayMs = 0;
    m_bPlayed = 0;
}

bool SAnimSoundTrigger::TakeInterval()
{
    const uint32_t now = SGetMilliSecondes();
    if (m_bPlayed && m_MinInterval > 0.0f) {
        // Unsigned difference: the clock's wrap stays a small elapsed time.
        const float elapsed = static_cast<float>(now - m_LastPlayMs) * 0.001f;
        if (elapsed < m_MinInterval)
            return false;
    }
    m_LastPlayMs = now;
    m_bPlayed = 1;
    return true;
}

// The ground's own sound wins when m_GroundSound is set and the scene knows one at the node's
// position; otherwise m_SoundPath is used. The result may be empty, which callers must check.
std::string SAnimSoundTrigger::PathFor(SSceneNode* node) const
{
    if (m_GroundSound && node) {
        SSceneNode* top = node;
        while (SSceneNode* holder = top->GetAttachedTo())
            top = holder;
        if (SOctreeSceneManager* scene = top->GetScene()) {
            std::string ground = scene->GetGroundSound(node->GetPosition());
            if (!ground.empty())
                return ground;
        }
    }
    return m_SoundPath;
}

// Returns 1 only on the m_LoopOnce path; a sound that is simply played returns 0, the same as a
// refusal.
int SAnimSoundTrigger::FireInRange(STriggerType, SSceneNode* node, unsigned, float, float, SMeshAnimChannel*)
{
    SSkeletalInstance* character = AsCharacter(node);
    if (character == nullptr || m_FireMode != 1 || !(node->GetSoundFlags() & 1))
        return 0;
    const bool logic = (node->GetNodeFlags() & SSceneNode::NODE_FLAG_LOGIC) != 0;
    SGraphic* graphic = SGraphic::Instance();
    // The ambient switch silences ordinary nodes but not logic nodes. Those must instead be
    // visible or flagged to animate at all times.
    if (!logic && graphic && graphic->IsAmbientSoundDisabled())
        return 0;
    if (logic && !node->IsVisible() && !(character->GetFlags() & SSkeletalInstance::FLAG_ALWAYS_ANIMATE))
        return 0;
    // Comes after the checks above so that a muted or hidden node doesn't use up the interval.
    if (!TakeInterval())
        return 0;
    if (!IsActiveFor(node))
        return 0;
    const std::string chosen = PathFor(node);
    if (chosen.empty())
        return 0;
    // path points into chosen, which must stay alive and unchanged until the last audio call.
    const char* path = chosen.c_str();
    int32_t flags = 0;
    float volume = m_Volume;
    // Only logic nodes scale the volume by their own: 0.8 on a node at 0.5 plays at 0.4.
    if (logic) {
        flags = (node->GetSoundFlags() & 2) ? 0 : 8;
        volume = m_Volume * node->GetSoundVolume();
    }
    IAudioSystem* audio = SGraphic::GetExistingAudioSystem();
    if (audio == nullptr)
        return 0;
    const SVector3 position = node->GetWorldMatrix().GetTranslation();
    if (m_LoopOnce == 0) {
        audio->PlaySceneSound(node, path, flags, m_Range, volume, position, m_RollOff, m_MaxDistance);
        return 0;
    }
    // Asks for the play state of this node and path first, and starts the sound only when the
    // answer is 1. The method returns 1 in either case.
    if (audio->GetPlayState(node, path, -1) == 1)
        audio->PlaySceneSound(node, path, flags | 1, m_Range, volume, position, m_RollOff, m_MaxDistance);
    return 1;
}

int SAnimSoundTrigger::OnActionStart(STriggerType, SSceneNode* node, unsigned, float, float, SMeshAnimChannel* channel)
{
    // The zero frame count must be ruled out here because the next test divides by it.
    if (AsCharacter(node) == nullptr || channel == nullptr || channel->m_pSequence == nullptr ||
        channel->m_pSequence->m_FrameCount == 0)
        return 0;
    // Lets through only triggers at the very start: frame 0 passes, while frame 1 of 100 gives
    // 0.01 and is left to the frame windows.
    if (m_TriggerFrame / static_cast<float>(channel->m_pSequence->m_FrameCount) > 1e-6f)
        return 0;
    if (!TakeInterval() || !IsActiveFor(node))
        return 0;
    const std::string chosen = PathFor(node);
    IAudioSystem* audio = SGraphic::GetExistingAudioSystem();
    if (chosen.empty() || audio == nullptr)
        return 0;
    const char* path = chosen.c_str();
    // Unlike FireInRange, this start looks at neither the fire mode nor the node's sound flags and
    // volume: it plays with flags 0 and the plain m_Volume.
    audio->PlaySceneSound(node, path, 0, m_Range, m_Volume, node->GetWorldMatrix().GetTranslation(), m_RollOff,
                          m_MaxDistance);
    return 1;
}

void SAnimSoundTrigger::DeactivateFor(SSceneNode* node, SMeshAnimChannel* channel)
{
    SMeshAnimTrigger::DeactivateFor(node, channel);
    // Without m_FadeOnSleep a sound already started is left to play on.
    if (node == nullptr || !m_FadeOnSleep)
        return;
    if (IAudioSystem* audio = SGraphic::GetExistingAudioSystem())
        audio->IncreaseNodeSound(m_SoundPath.c_str(), node, 0.0f, 0.01f, true);
}

// ---- Effect -----------------------------------------------------------------------------------------

void SAnimEffectTrigger::Serialize(SArchive& ar)
{
    SMeshAnimTrigger::Serialize(ar);
    skelio::TransferAll(ar, Stored());
}

int SAnimEffectTrigger::Clone(SGraphicObject* out)
{
    if (CloneBase(this, out))
        static_cast<SAnimEffectBody&>(*static_cast<SAnimEffectTrigger*>(out)) = *this;
    return 1;
}

void SAnimEffectTrigger::Reset()
{
    SMeshAnimTrigger::Reset();
    static_cast<SAnimEffectBody&>(*this) = SAnimEffectBody();
}

int SAnimEffectTrigger::FireInRange(STriggerType, SSceneNode* node, unsigned, float, float, SMeshAnimChannel* channel)
{
    // These two conditions bind the frame window only; ForceTriggered and OnActionStart launch
    // without looking at them.
    if (m_FireMode != 1 || m_ManualLaunch == 1)
        return 0;
    SSkeletalInstance* character = AsCharacter(node);
    // A control-point loop held short of this frame never reaches it.
    if (character && character->m_bActionLooping && character->m_fLoopRestart < m_TriggerFrame)
        return 0;
    // A null character is accepted and launches nothing, so the 1 returned is no proof of a
    // launch.
    LaunchTrigger(character, channel);
    return 1;
}

void SAnimEffectTrigger::ForceTriggered(SSceneNode* node, unsigned, float, float, SMeshAnimChannel* channel)
{
    LaunchTrigger(AsCharacter(node), channel);
}

int SAnimEffectTrigger::OnActionStart(STriggerType, SSceneNode* node, unsigned, float, float, SMeshAnimChannel* channel)
{
    SSkeletalInstance* character = AsCharacter(node);
    // Start of the action covers trigger frames up to and including 1. The result is 0 even after
    // a launch.
    if (character && channel && channel->m_pSequence && m_TriggerFrame <= 1.0f)
        LaunchTrigger(character, channel);
    return 0;
}

// Builds one effect node and places it by m_LaunchMode: 0 on the ground, 1 attached to the
// character, 2 set down once at the bone or the character. The checks that can refuse the launch
// come before the node is created, so a refusal leaves nothing in the scene.
void SAnimEffectTrigger::LaunchTrigger(SSkeletalInstance* character, SMeshAnimChannel*)
{
    if (character == nullptr)
        return;
    if (m_FocusOnly) {
        ISceneServices* services = SGetSceneServices();
        const int32_t focus = services ? services->GetFocusNodeID() : -1;
        // A focus id of -1 means that no focus is known, and then the launch goes ahead for
        // whichever character asks.
        if (focus != -1 && focus != character->GetID())
            return;
    }
    if (m_LaunchMode > 2 || m_EffectName.empty())
        return;
    // Mode 0 marks the ground under a character that is on screen: the effect lies where the
    // ground is found, follows nothing and, since nothing could end it later, plays once.
    SVector3 ground;
    if (m_LaunchMode == 0 && !GroundUnder(character, &ground))
        return;
    // An effect with an end frame stays until it is detached, so a second launch would double it.
    // Effects without one may overlap.
    if (m_HasEndFrame && character->HasAttachedWithTag(this))
        return;
    SOctreeSceneManager* scene = TopScene(character);
    // A character whose top holder is in no scene falls back to the camera's scene.
    if (scene == nullptr)
        if (ISceneServices* services = SGetSceneServices())
            scene = services->GetCameraScene();
    SSceneNode* effect = scene ? scene->CreateSceneNode("SEffect") : nullptr;
    ISkelEffects& effects = SSkelEffects();
    if (effect == nullptr || !effects.IsEffect(effect)) {
        SGraphicLogLine() << " Create SceneNode failure";
        return;
    }
    const SQuaternion rotation = STriggerRotation(SVector3(m_RotX, m_RotY, m_RotZ));
    effects.SetEffectRes(effect, m_EffectName.c_str());
    effect->SetNodeFlags(static_cast<uint8_t>(effect->GetNodeFlags() | SSceneNode::NODE_FLAG_ANY_DISTANCE));
    effects.SetFocusOnly(effect, m_FocusOnly);
    // With no end frame nothing would stop the effect later, so it is told to stop spawning right
    // at launch.
    if (!m_HasEndFrame || m_LaunchMode == 0)
        effects.StopSpawn(effect);
    effects.SetScale(effect, LargestOf(m_Scale));
    if (m_LaunchMode == 0) {
        effect->SetPosition(ground);
        effect->SetRotation(rotation);
        effect->NotifyTransformChanged();
    } else if (m_LaunchMode == 1) {
        // Passing this as the tag is what lets HasAttachedWithTag and DetachByTag find the effect
        // again.
        character->AttachNode(effect, m_BoneName.c_str(), rotation, m_Offset, m_Scale, this, 1, 0, nullptr, 0);
    } else {
        // Mode 2 takes the transform of this moment and doesn't follow the character. Without
        // m_UseBone the trigger's offset, rotation and scale play no part in the placement, and
        // the scale taken from the matrix replaces the one set above.
        SMatrix4 m;
        if (m_UseBone)
            character->GetAttachMatrix(m_BoneName.c_str(), rotation, m_Offset, m_Scale, m);
        else
            m = character->GetWorldMatrix();
        SVector3 scale, position;
        SQuaternion q;
        m.Decompose(scale, q, position);
        effects.SetScale(effect, LargestOf(scale));
        effect->SetPosition(position);
        effect->SetRotation(q);
        effect->NotifyTransformChanged();
    }
    if (m_PassTransform) {
        SSkelEffectParams p;
        // The names are pointers into this trigger's strings, valid only while those strings are
        // unchanged.
        p.m_AttachName = m_BoneName.c_str();
        p.m_AttachParam = m_AttachParam.c_str();
        p.m_Offset = m_Offset;
        p.m_EffectVector = m_Offset2;
        p.m_pOwner = character;
        p.m_nOwnerId = character->GetID();
        // Degrees to radians, pi / 180: an angle of 90 becomes about 1.5708.
        const float k = 0.017453292f;
        p.m_Direction = SEuler(m_RotY * k, m_RotX * k, m_RotZ * k).ToVector(1);
        p.m_EffectDirection = SEuler(m_AimZ * k, m_AimX * k, m_AimY * k).ToVector(1);
        effects.SetAttachParams(effect, p);
        effect->NotifyTransformChanged();
    }
    // Hands down only the two low sound bits, so 7 becomes 3. The volume is held to 0 to 1: 1.5
    // becomes 1 and -0.2 becomes 0.
    effect->SetSoundFlags(static_cast<uint8_t>(character->GetSoundFlags() & 3));
    effect->SetSoundVolume(std::min(1.0f, std::max(0.0f, character->GetSoundVolume())));
}

int SAnimEffectTrigger::CheckEnd(STriggerType, SSceneNode* node, unsigned, float prevFrame, float curFrame,
                                 SMeshAnimChannel* channel)
{
    SSkeletalInstance* character = AsCharacter(node);
    // While the action loops the end frame detaches nothing. An effect that has gone missing is
    // launched again as long as the frame is before the end.
    if (character && character->m_bActionLooping) {
        if (m_HasEndFrame && !character->HasAttachedWithTag(this) && curFrame < m_EndFrame)
            LaunchTrigger(character, channel);
        return 1;
    }
    if (CrossesEndFrame(prevFrame, curFrame)) {
        if (character)
            character->DetachByTag(this, m_HasEndFrame ? 1 : 0, 1);
        return 1;
    }
    // A channel that now plays another sequence will not reach this trigger's end frame, so the
    // effect is ended at once. The branch after it catches a frame that is already past the end
    // without a crossing: end frame 20 with a window of 25 to 26.
    if (channel && channel->m_pSequence && m_SequenceName != channel->m_pSequence->GetName())
        DeactivateFor(node, channel);
    else if (character && m_HasEndFrame && curFrame >= m_EndFrame)
        character->DetachByTag(this, 0, 1);
    return 0;
}

// The same end test without the loop case: here a looping action doesn't hold the effect back from
// its end.
int SAnimEffectTrigger::CheckEndAt(SSceneNode* node, float prevFrame, float curFrame, SMeshAnimChannel* channel)
{
    SSkeletalInstance* character = AsCharacter(node);
    if (CrossesEndFrame(prevFrame, curFrame)) {
        if (character)
            character->DetachByTag(this, 0, 1);
        return 1;
    }
    if (channel && channel->m_pSequence && m_SequenceName != channel->m_pSequence->GetName())
        DeactivateFor(node, channel);
    else if (character && m_HasEndFrame && curFrame >= m_EndFrame)
        character->DetachByTag(this, 0, 1);
    return 0;
}

void SAnimEffectTrigger::DeactivateFor(SSceneNode* node, SMeshAnimChannel* channel)
{
    SMeshAnimTrigger::DeactivateFor(node, channel);
    SSkeletalInstance* character = AsCharacter(node);
    // A delay of 1000 or more leaves the effect running when the trigger is deactivated.
    if (character == nullptr || m_StopDelay >= 1000.0f)
        return;
    const float frame = ChannelFrame(channel);
    // Spawning stops unless the play frame has passed a positive delay: delay 10 gives 1 at frame
    // 5 and 0 at frame 15. A frame of -1, for no sequence, gives 1.
    const int stopSpawn = (m_StopDelay <= 0.0f || frame < 0.0f || m_StopDelay >= frame) ? 1 : 0;
    character->DetachByTag(this, m_HasEndFrame ? 1 : 0, stopSpawn);
}

// ---- Streamer ---------------------------------------------------------------------------------------

SStreamerTrigger::~SStreamerTrigger() { SetMaterial(nullptr); }

// Takes the new reference before dropping the old one, so setting the material already held can't
// free it in between. Null just lets go of the current one.
void SStreamerTrigger::SetMaterial(SParticleMaterial* material)
{
    if (material)
        material->AddRef();
    if (m_Material)
        m_Material->Release();
    m_Material = material;
}

void SStreamerTrigger::Serialize(SArchive& ar)
{
    SMeshAnimTrigger::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_BoneA << m_BoneB;
        skelio::Write(ar, m_BaseOffset);
        skelio::Write(ar, m_TipOffset);
        ar << m_SamplesPerUpdate << m_Length << m_MaxPoints << m_MaxAge << m_TexByLength << m_EmitTime << m_Life
           << m_Opacity << m_FadeTime << m_FadeDelayFrame << m_TaperToTail << m_TaperToHead << m_Distortion
           << m_DrawNormally << m_UseColorCurve << static_cast<uint32_t>(m_ColorCurve.size());
        // The fourth colour component is stored first and the key last. These five 4-byte values
        // are the 20 bytes per entry that the reader passes to ReadCount.
        for (const STrigerColorScale& k : m_ColorCurve)
            ar << k.m_Color[3] << k.m_Color[0] << k.m_Color[1] << k.m_Color[2] << k.m_Key;
        SWriteEmbeddedObject(ar, m_Material);
        return;
    }
    uint32_t count = 0;
    if (!(SArReadText(ar, m_BoneA) && SArReadText(ar, m_BoneB) && skelio::Read(ar, m_BaseOffset) &&
          skelio::Read(ar, m_TipOffset) && SArRead(ar, m_SamplesPerUpdate) && SArRead(ar, m_Length) &&
          SArRead(ar, m_MaxPoints) && SArRead(ar, m_MaxAge) && SArRead(ar, m_TexByLength) &&
          SArRead(ar, m_EmitTime) && SArRead(ar, m_Life) && SArRead(ar, m_Opacity) && SArRead(ar, m_FadeTime) &&
          SArRead(ar, m_FadeDelayFrame) && SArRead(ar, m_TaperToTail) && SArRead(ar, m_TaperToHead) &&
          SArRead(ar, m_Distortion) && SArRead(ar, m_DrawNormally) && SArRead(ar, m_UseColorCurve) &&
          skelio::ReadCount(ar, count, 20)))
        return;
    // Sized only after the count has been accepted. If a later read fails, the remaining entries
    // keep their defaults.
    m_ColorCurve.assign(count, STrigerColorScale());
    for (STrigerColorScale& k : m_ColorCurve)
        if (!(SArRead(ar, k.m_Color[3]) && SArRead(ar, k.m_Color[0]) && SArRead(ar, k.m_Color[1]) &&
              SArRead(ar, k.m_Color[2]) && SArRead(ar, k.m_Key)))
            return;
    SGraphicObject* material = nullptr;
    SReadEmbeddedObject(ar, &material);
    // The old material goes first. The object just read already carries a reference, which
    // m_Material takes over; going through SetMaterial would add one too many. An object of
    // another class is released here.
    SetMaterial(nullptr);
    if (material && material->IsKindOf(&ZNV_RUNTIME_CLASS(SParticleMaterial)))
        m_Material = static_cast<SParticleMaterial*>(material);
    else if (material)
        material->Release();
}

int SStreamerTrigger::Clone(SGraphicObject* out)
{
    if (!CloneBase(this, out))
        return 1;
    SStreamerTrigger* t = static_cast<SStreamerTrigger*>(out);
    t->m_BoneA = m_BoneA;
    t->m_BoneB = m_BoneB;
    t->m_BaseOffset = m_BaseOffset;
    t->m_TipOffset = m_TipOffset;
    t->m_SamplesPerUpdate = m_SamplesPerUpdate;
    t->m_Length = m_Length;
    t->m_MaxPoints = m_MaxPoints;
    t->m_MaxAge = m_MaxAge;
    // The material is shared with the clone under a reference of its own, while the colour curve
    // is copied.
    t->SetMaterial(m_Material);
    t->m_TexByLength = m_TexByLength;
    t->m_EmitTime = m_EmitTime;
    t->m_Life = m_Life;
    t->m_Opacity = m_Opacity;
    t->m_FadeTime = m_FadeTime;
    t->m_FadeDelayFrame = m_FadeDelayFrame;
    t->m_TaperToTail = m_TaperToTail;
    t->m_TaperToHead = m_TaperToHead;
    t->m_Distortion = m_Distortion;
    t->m_DrawNormally = m_DrawNormally;
    t->m_UseColorCurve = m_UseColorCurve;
    t->m_ColorCurve = m_ColorCurve;
    return 1;
}

void SStreamerTrigger::Reset()
{
    SMeshAnimTrigger::Reset();
    m_BoneA.clear();
    m_BoneB.clear();
    m_BaseOffset = SVector3();
    m_TipOffset = SVector3(0.0f, 1.0f, 1.0f);
    m_SamplesPerUpdate = 10;
    m_Length = 0.0f;
    m_MaxPoints = 80;
    m_MaxAge = 1.0f;
    // Must go through SetMaterial, since plainly clearing the pointer would lose the reference.
    SetMaterial(nullptr);
    m_TexByLength = 0;
    m_EmitTime = 0.0f;
    m_Life = 2.0f;
    m_Opacity = 1.0f;
    m_FadeTime = 0.0f;
    m_FadeDelayFrame = 0.0f;
    m_TaperToTail = m_TaperToHead = 0;
    m_Distortion = m_DrawNormally = m_UseColorCurve = 0;
    m_ColorCurve.clear();
}

// Returns 1 on every path, also when no streamer could be made.
int SStreamerTrigger::FireInRange(STriggerType, SSceneNode* node, unsigned, float, float, SMeshAnimChannel* channel)
{
    SSkeletalInstance* character = AsCharacter(node);
    if (character == nullptr)
        return 1;
    SOctreeSceneManager* scene = TopScene(character);
    SSceneNode* effect = scene ? scene->CreateSceneNode("SEffect") : nullptr;
    ISkelEffects& effects = SSkelEffects();
    if (effect == nullptr || !effects.IsEffect(effect))
        return 1;
    effect->SetNodeFlags(static_cast<uint8_t>(effect->GetNodeFlags() | SSceneNode::NODE_FLAG_ANY_DISTANCE));
    effects.StopSpawn(effect);
    float fadeDelay = 0.0f;
    const float position = channel ? channel->m_fTime : 0.0f;
    if (m_FadeDelayFrame - position > 0.0f)
        fadeDelay = (m_FadeDelayFrame - position) / 26.0f;
    if (!effects.AddStreamer(effect, *this, character, fadeDelay))
        return 1;
    const SVector3 one(1.0f, 1.0f, 1.0f);
    // Attached at m_BoneA with this trigger as the tag, which DeactivateFor needs to detach the
    // streamer again.
    character->AttachNode(effect, m_BoneA.c_str(), SQuaternion(), SVector3(), one, this, 1, 0, nullptr, 0);
    return 1;
}

void SStreamerTrigger::DeactivateFor(SSceneNode* node, SMeshAnimChannel* channel)
{
    SMeshAnimTrigger::DeactivateFor(node, channel);
    if (SSkeletalInstance* character = AsCharacter(node))
        character->DetachByTag(this, 1, 1);
}
