// Action control, visible control, face action, attached event and phantom triggers.
#include "engine/skeletal/triggers/node_triggers.h"

#include <cstring>

#include "engine/core/graphic_log.h"
#include "engine/skeletal/anim_channel.h"
#include "engine/skeletal/skel_animation.h"
#include "engine/skeletal/skel_io.h"
#include "engine/skeletal/skeletal_instance.h"

// Carries out five kinds of trigger on the character that plays a sequence: looping the action,
// hiding and showing the node, facial actions, switching attached objects, and phantoms.
// FireInRange turns the node into a character, checks the frame or state where the kind needs it,
// and calls the character to act. The kinds that leave a lasting change undo it in DeactivateFor,
// after the base has removed the node from the awake list. The triggers keep only parameters, so
// loop and fade state is written to the character and its channel. Serialize and Clone let the
// base handle its part first.
ZNV_IMPLEMENT_CLASS(SActionControlTrigger)
ZNV_IMPLEMENT_CLASS(SVisibleControlTrigger)
ZNV_IMPLEMENT_CLASS(SFaceActionTrigger)
ZNV_IMPLEMENT_CLASS(SAttachedEventTrigger)
ZNV_IMPLEMENT_CLASS(SPhontomTrigger)

namespace {

// Index of channel among the character's channels, or -1.
int ChannelIndex(SSkeletalInstance* character, const SMeshAnimChannel* channel)
{
    // The match is by address, so a copy of a channel is not found and gives -1.
    for (int i = 0; i < 3; ++i)
        if (&character->m_Channels[i] == channel)
            return i;
    return -1;
}

}  // namespace

// ---- Action control --------------------------------------------------------------------------------

void SActionControlTrigger::Serialize(SArchive& ar)
{
    SMeshAnimTrigger::Serialize(ar);
    if (ar.IsStoring()) {
        // This order is the file layout and must stay the same as in the reads below; m_ControlD
        // goes before m_ControlC.
        ar << m_LoopOn << m_ControlB << m_Active << m_LoopStart << m_ControlValue;
        skelio::Write(ar, m_TurnA);
        skelio::Write(ar, m_TurnB);
        ar << m_ControlD << m_ControlC;
        for (float f : m_ControlVectors)
            ar << f;
        skelio::Write(ar, m_ControlTail);
        return;
    }
    // Reading stops at the first failure, and the fields after it keep the values they had.
    if (!SArRead(ar, m_LoopOn) || !SArRead(ar, m_ControlB) || !SArRead(ar, m_Active) || !SArRead(ar, m_LoopStart) ||
        !SArRead(ar, m_ControlValue) || !skelio::Read(ar, m_TurnA) || !skelio::Read(ar, m_TurnB) ||
        !SArRead(ar, m_ControlD) || !SArRead(ar, m_ControlC))
        return;
    for (float& f : m_ControlVectors)
        if (!SArRead(ar, f))
            return;
    skelio::Read(ar, m_ControlTail);
}

int SActionControlTrigger::Clone(SGraphicObject* out)
{
    // A null out, or one of another kind, is left as it was; the cast below relies on this test.
    if (!STriggerCloneBase(this, out))
        return 1;
    SActionControlTrigger* t = static_cast<SActionControlTrigger*>(out);
    t->m_LoopOn = m_LoopOn;
    t->m_ControlB = m_ControlB;
    t->m_Active = m_Active;
    t->m_LoopStart = m_LoopStart;
    t->m_ControlValue = m_ControlValue;
    t->m_TurnA = m_TurnA;
    t->m_TurnB = m_TurnB;
    t->m_ControlC = m_ControlC;
    t->m_ControlD = m_ControlD;
    memcpy(t->m_ControlVectors, m_ControlVectors, sizeof(m_ControlVectors));
    t->m_ControlTail = m_ControlTail;
    return 1;
}

void SActionControlTrigger::Reset()
{
    SMeshAnimTrigger::Reset();
    // With m_Active at 0 a reset trigger does not loop, since FireInRange asks for exactly 1.
    m_LoopOn = m_ControlB = m_Active = 0;
    m_LoopStart = 0.0f;
    m_ControlValue = -1.0f;
    m_TurnA = m_TurnB = SVector3();
    m_ControlC = 1;
    m_ControlD = 0;
    for (float& f : m_ControlVectors)
        f = 0.0f;
}

int SActionControlTrigger::IsActiveFor(SSceneNode* node)
{
    // Unlike the base, which answers 1 for a null node, this kind is not active without one.
    return node ? SMeshAnimTrigger::IsActiveFor(node) : 0;
}

int SActionControlTrigger::FireInRange(STriggerType, SSceneNode* node, unsigned, float prevFrame, float curFrame,
                                       SMeshAnimChannel* channel)
{
    SSkeletalInstance* character = AsCharacter(node);
    if (character == nullptr)
        return 1;
    if (channel == nullptr || channel->m_pSequence == nullptr)
        return 0;
    // A non-zero m_fStep takes the place of speed times rate. Only the sign matters here: a
    // channel that stands still or runs backward must not be sent back to the loop start.
    const float step = channel->m_fStep != 0.0f ? channel->m_fStep : channel->m_fSpeed * channel->m_fRate;
    if (step <= 0.0f)
        return 0;
    // Both ends of the window count, whereas STriggerCrossed leaves out the start. With the
    // control point at 30, a window of 30 to 31 still matches.
    if (!(prevFrame <= m_TriggerFrame && m_TriggerFrame <= curFrame) || m_Active != 1)
        return 1;
    if (m_LoopOn == 0)
        return 0;
    SAnimSequence* sequence = channel->m_pSequence;
    // The frame count turns frames into the fractions of the sequence used below, so an empty
    // sequence has to leave before the divisions.
    const float frames = static_cast<float>(sequence->m_FrameCount);
    if (frames <= 0.0f)
        return 0;
    // The overshoot past the control point carries into the loop, unless it passes the point again.
    const float f = curFrame - m_TriggerFrame + m_LoopStart;
    // With the control point at 30 and m_LoopStart at 10, reaching frame 32 gives f = 12, and play
    // goes on from 12. Reaching 55 gives f = 35, which is past the control point, so the target
    // falls back to 10.
    const float target = m_TriggerFrame < f ? m_LoopStart : f;
    // The pass over the loop's head leaves control points out: one ending on its own frame would
    // loop again without end.
    const int index = ChannelIndex(character, channel);
    // The window opens 0.05 frame early because a test such as STriggerCrossed leaves out the
    // window's start; without this, a trigger right on m_LoopStart would be missed. For a loop
    // start of 10 and a target of 12 in 40 frames, it runs from 0.24875 to 0.3. A channel that is
    // not one of the character's skips this pass but is still rewound.
    if (index >= 0)
        character->FireSequenceTriggers(index, (m_LoopStart - 0.05f) / frames, target / frames, sequence, 0);
    // The channel's time is a fraction of the sequence and not a frame: target 12 of 40 frames is
    // stored as 0.3.
    channel->m_fTime = target / frames;

    character->m_bActionLooping = 1;
    character->m_LoopSequence = sequence->GetName();
    if (character->m_bLoopOffsetsValid && character->m_fLoopRestart == m_TriggerFrame &&
        character->m_fLoopStart == m_LoopStart) {
        character->m_LoopMoveOffset2 = m_TurnB;
        return 1;
    }
    // Reached on the first pass of a loop, or when its frames differ from the recorded ones. The
    // start and restart frames are kept so that the test above can recognize the same loop next
    // time, which it does only once m_bLoopOffsetsValid is set.
    character->m_fLoopStart = m_LoopStart;
    character->m_fLoopRestart = m_TriggerFrame;
    character->m_LoopMoveOffset = m_TurnA * channel->m_fRate;
    character->m_LoopMoveOffset2 = m_TurnB * channel->m_fRate;
    character->m_bLoopOffsetsValid = 1;
    return 1;
}

// ---- Visible control -------------------------------------------------------------------------------

void SVisibleControlTrigger::Serialize(SArchive& ar)
{
    SMeshAnimTrigger::Serialize(ar);
    if (ar.IsStoring()) {
        // The end of the range is stored before its start, and the reads below follow the same
        // order.
        ar << m_Fade << m_RangeEnd << m_RangeStart << m_FadeTime << m_Disabled;
        return;
    }
    SArRead(ar, m_Fade) && SArRead(ar, m_RangeEnd) && SArRead(ar, m_RangeStart) && SArRead(ar, m_FadeTime) &&
        SArRead(ar, m_Disabled);
}

int SVisibleControlTrigger::Clone(SGraphicObject* out)
{
    if (!STriggerCloneBase(this, out))
        return 1;
    SVisibleControlTrigger* t = static_cast<SVisibleControlTrigger*>(out);
    t->m_RangeEnd = m_RangeEnd;
    t->m_RangeStart = m_RangeStart;
    t->m_Fade = m_Fade;
    t->m_FadeTime = m_FadeTime;
    t->m_Disabled = m_Disabled;
    return 1;
}

void SVisibleControlTrigger::Reset()
{
    SMeshAnimTrigger::Reset();
    // Start and end both at 0 make an empty range, so a reset trigger never hides a node.
    m_RangeEnd = m_RangeStart = m_FadeTime = 0.0f;
    m_Fade = m_Disabled = 0;
}

namespace {

// Shown, or fading toward shown (a fade-out keeps the visible flag until it ends).
bool ShownOrFadingIn(const SSkeletalInstance& character)
{
    // A node that is fading out counts as hidden although its flag is still set. Otherwise
    // FireInRange would start the fade-out again on each frame inside the range.
    return (character.GetFlags() & SSkeletalInstance::FLAG_FADE_VISIBLE) && character.m_nFadeState != 1;
}

}  // namespace

int SVisibleControlTrigger::FireInRange(STriggerType, SSceneNode* node, unsigned, float, float curFrame,
                                        SMeshAnimChannel*)
{
    SSkeletalInstance* character = AsCharacter(node);
    if (character == nullptr || m_Disabled)
        return 0;
    // The range includes its start but not its end: from 10 to 20, frame 10 hides the node and
    // frame 20 shows it again. Only the current frame is tested, so a step from 9 to 21 passes
    // over the range without hiding anything.
    const bool inRange = m_RangeStart <= curFrame && curFrame < m_RangeEnd;
    const bool shown = ShownOrFadingIn(*character);
    // One line a switch, not a frame.
    if (shown && inRange) {
        character->StartFade(0, static_cast<int>(m_Fade), m_FadeTime);
        SGraphicLogLine() << "Visibility Control Of Node " << character->GetID() << " Off";
    } else if (!shown && !inRange) {
        character->StartFade(1, static_cast<int>(m_Fade), m_FadeTime);
        SGraphicLogLine() << "Visibility Control Of Node " << character->GetID() << " On";
    }
    return 0;
}

void SVisibleControlTrigger::DeactivateFor(SSceneNode* node, SMeshAnimChannel* channel)
{
    SMeshAnimTrigger::DeactivateFor(node, channel);
    SSkeletalInstance* character = AsCharacter(node);
    if (character == nullptr)
        return;
    // Taken before StartFade, which may change the state this reads, so that the log line appears
    // only if the node was hidden or fading out.
    const bool shown = ShownOrFadingIn(*character);
    character->StartFade(1, 0, 0.0f);
    if (!shown)
        SGraphicLogLine() << "Visibility Control Of Node " << character->GetID() << " On";
}

// ---- Face action -----------------------------------------------------------------------------------

void SFaceActionTrigger::Serialize(SArchive& ar)
{
    SMeshAnimTrigger::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_FaceAction << m_FaceFlag;
        return;
    }
    SArReadText(ar, m_FaceAction) && SArRead(ar, m_FaceFlag);
}

int SFaceActionTrigger::Clone(SGraphicObject* out)
{
    if (!STriggerCloneBase(this, out))
        return 1;
    SFaceActionTrigger* t = static_cast<SFaceActionTrigger*>(out);
    t->m_FaceAction = m_FaceAction;
    t->m_FaceFlag = m_FaceFlag;
    return 1;
}

int SFaceActionTrigger::FireInRange(STriggerType, SSceneNode* node, unsigned, float, float, SMeshAnimChannel*)
{
    if (node == nullptr)
        return 0;
    SSkeletalInstance* character = AsCharacter(node);
    if (character == nullptr)
        return 1;
    // The window is not looked at here, so the action starts on each call. An empty name plays
    // nothing, but the default face is still set below, which lets a trigger switch only that.
    if (!m_FaceAction.empty()) {
        character->PlayFacialAction(m_FaceAction.c_str(), 0, 1.0f, 0);
        SGraphicLogLine() << "Face Action " << m_FaceAction.c_str() << " On Node " << character->GetID();
    }
    character->SetDefaultFaceOn(static_cast<int>(m_FaceFlag));
    return 1;
}

void SFaceActionTrigger::DeactivateFor(SSceneNode* node, SMeshAnimChannel* channel)
{
    SMeshAnimTrigger::DeactivateFor(node, channel);
    SSkeletalInstance* character = AsCharacter(node);
    if (character == nullptr)
        return;
    if (!m_FaceAction.empty())
        character->StopFacialAction(m_FaceAction.c_str());
    // The default face comes back on whatever m_FaceFlag had set, even when there was no named
    // action to stop.
    character->SetDefaultFaceOn(1);
}

// ---- Attached event --------------------------------------------------------------------------------

void SAttachedEventTrigger::Serialize(SArchive& ar)
{
    SMeshAnimTrigger::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_Group << m_Name << m_SwitchOffFrame << m_SwitchOnFrame << m_RestoreOnSleep << m_OnFirst << m_MatchMode;
        return;
    }
    SArRead(ar, m_Group) && SArReadText(ar, m_Name) && SArRead(ar, m_SwitchOffFrame) &&
        SArRead(ar, m_SwitchOnFrame) && SArRead(ar, m_RestoreOnSleep) && SArRead(ar, m_OnFirst) &&
        SArRead(ar, m_MatchMode);
    // The stored flag is read only to get past it; its value is derived from the two frames. Off
    // at 12 and on at 5 gives 1, off at 5 and on at 12 gives 0, and equal frames give 1.
    m_OnFirst = m_SwitchOnFrame <= m_SwitchOffFrame ? 1 : 0;
}

int SAttachedEventTrigger::Clone(SGraphicObject* out)
{
    if (!STriggerCloneBase(this, out))
        return 1;
    SAttachedEventTrigger* t = static_cast<SAttachedEventTrigger*>(out);
    t->m_Group = m_Group;
    t->m_MatchMode = m_MatchMode;
    t->m_Name = m_Name;
    t->m_SwitchOffFrame = m_SwitchOffFrame;
    t->m_SwitchOnFrame = m_SwitchOnFrame;
    t->m_RestoreOnSleep = m_RestoreOnSleep;
    t->m_OnFirst = m_OnFirst;
    return 1;
}

void SAttachedEventTrigger::Reset()
{
    SMeshAnimTrigger::Reset();
    // Group 2 with match mode 0 makes Switch address a group by name. An m_OnFirst of 1 agrees
    // with what Serialize derives for two equal frames.
    m_Group = 2;
    m_MatchMode = 0;
    m_SwitchOffFrame = m_SwitchOnFrame = 0.0f;
    m_RestoreOnSleep = 1;
    m_OnFirst = 1;
}

void SAttachedEventTrigger::Switch(SSkeletalInstance* character, uint32_t v) const
{
    // A non-zero match mode comes first and hands the group on as a number. Without it, group 0
    // means "OwnerStatic", group 1 means "Effect", and any other value takes m_Name as the name of
    // a group.
    if (m_MatchMode != 0)
        character->SetAttachedVisibleByPattern(static_cast<int32_t>(m_Group), m_Name.c_str(),
                                               static_cast<int32_t>(m_MatchMode), v);
    else if (m_Group == 0 || m_Group == 1)
        character->SetAttachedVisible(m_Group == 0 ? "OwnerStatic" : "Effect", m_Name.c_str(), v);
    else
        character->SetGroupVisible(m_Name.c_str(), v);
}

int SAttachedEventTrigger::FireInRange(STriggerType, SSceneNode* node, unsigned, float prevFrame, float curFrame,
                                       SMeshAnimChannel*)
{
    // The trigger acts if it wakes by itself or was woken for this node. A null node passes
    // IsActiveFor, so it is the character test below that stops it.
    if (m_AutoWake == 0 && !IsActiveFor(node))
        return 0;
    SSkeletalInstance* character = AsCharacter(node);
    if (character == nullptr)
        return 0;
    // Off is handled before on, so equal frames end with the object shown: with both at 8, the
    // window 7 to 9 hides it and then shows it.
    if (STriggerCrossed(m_SwitchOffFrame, prevFrame, curFrame))
        Switch(character, 0);
    if (STriggerCrossed(m_SwitchOnFrame, prevFrame, curFrame))
        Switch(character, 1);
    return 1;
}

int SAttachedEventTrigger::OnActionStart(STriggerType, SSceneNode* node, unsigned, float, float, SMeshAnimChannel*)
{
    if (m_AutoWake == 0 && !IsActiveFor(node))
        return 0;
    SSkeletalInstance* character = AsCharacter(node);
    if (character == nullptr)
        return 0;
    // Sets the state that holds until the first switch. With on at 5 and off at 12, m_OnFirst is
    // 1, so the object starts hidden and appears at 5. With off first, it starts shown.
    character->SetAttachedVisible("OwnerStatic", m_Name.c_str(), m_OnFirst ? 0 : 1);
    return 1;
}

void SAttachedEventTrigger::DeactivateFor(SSceneNode* node, SMeshAnimChannel* channel)
{
    SMeshAnimTrigger::DeactivateFor(node, channel);
    SSkeletalInstance* character = AsCharacter(node);
    // Going to sleep between the off and on frames would leave the object hidden, so it is shown
    // again unless m_RestoreOnSleep is 0.
    if (character && m_RestoreOnSleep)
        Switch(character, 1);
}

// ---- Phantom ---------------------------------------------------------------------------------------

void SPhontomTrigger::Serialize(SArchive& ar)
{
    SMeshAnimTrigger::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<uint32_t>(m_Phantoms.size());
        for (const SPhontom& p : m_Phantoms)
            ar << p.m_Frame << p.m_ParamB << p.m_ParamA << p.m_ParamC << p.m_Mode;
        ar << m_PhantomValue << m_Named << m_Reserved << m_PhantomName << m_PhantomName2;
        return;
    }
    uint32_t count = 0;
    // When the count cannot be read, the earlier list stays, as nothing has been assigned yet.
    if (!skelio::ReadCount(ar, count, 20))
        return;
    // The list gets its full size before the elements are read, so a failure partway leaves the
    // remaining ones at their defaults.
    m_Phantoms.assign(count, SPhontom());
    for (SPhontom& p : m_Phantoms)
        if (!SArRead(ar, p.m_Frame) || !SArRead(ar, p.m_ParamB) || !SArRead(ar, p.m_ParamA) ||
            !SArRead(ar, p.m_ParamC) || !SArRead(ar, p.m_Mode))
            return;
    SArRead(ar, m_PhantomValue) && SArRead(ar, m_Named) && SArRead(ar, m_Reserved) &&
        SArReadText(ar, m_PhantomName) && SArReadText(ar, m_PhantomName2);
}

int SPhontomTrigger::Clone(SGraphicObject* out)
{
    if (!STriggerCloneBase(this, out))
        return 1;
    SPhontomTrigger* t = static_cast<SPhontomTrigger*>(out);
    t->m_Phantoms = m_Phantoms;
    t->m_PhantomValue = m_PhantomValue;
    t->m_Named = m_Named;
    t->m_PhantomName = m_PhantomName;
    t->m_Reserved = m_Reserved;
    t->m_PhantomName2 = m_PhantomName2;
    return 1;
}

void SPhontomTrigger::Reset()
{
    SMeshAnimTrigger::Reset();
    // With no elements, neither FireInRange nor ForceTriggered starts anything. The names may
    // stay, since StartPhantom reads them only when m_Named is set.
    m_Phantoms.clear();
    m_Named = 0;
    m_Reserved = 0;
}

// Both ways of starting come through here, and m_Named picks the call. The character is handed
// addresses of the trigger's own value and list element, not copies, and an empty second name goes
// as null.
void SPhontomTrigger::StartPhantom(SSkeletalInstance* character, const SPhontom& element, bool)
{
    // The forced start and the frame start differ only in the afterimage cap the character keeps.
    if (m_Named)
        character->StartPhantomAt(m_PhantomName.c_str(), m_PhantomName2.empty() ? nullptr : m_PhantomName2.c_str(),
                                  &m_PhantomValue, &element);
    else
        character->StartAfterimage(&m_PhantomValue, &element);
}

int SPhontomTrigger::FireInRange(STriggerType, SSceneNode* node, unsigned, float prevFrame, float curFrame,
                                 SMeshAnimChannel*)
{
    SSkeletalInstance* character = AsCharacter(node);
    // Any other fire mode keeps the frame pass from starting phantoms; ForceTriggered does not
    // test the mode.
    if (character == nullptr || m_FireMode != 1)
        return 0;
    // Each element has its own frame, and one window can start several: frames 3 and 5 both start
    // in the window 2 to 5, while an element at 2 belongs to the window before.
    for (const SPhontom& p : m_Phantoms)
        if (STriggerCrossed(p.m_Frame, prevFrame, curFrame))
            StartPhantom(character, p, false);
    return 1;
}

void SPhontomTrigger::ForceTriggered(SSceneNode* node, unsigned, float, float, SMeshAnimChannel*)
{
    SSkeletalInstance* character = AsCharacter(node);
    // A forced start uses the first element only, whatever its frame. The empty test must come
    // first, because front() on an empty vector is undefined.
    if (character && !m_Phantoms.empty())
        StartPhantom(character, m_Phantoms.front(), true);
}
