// Game notification triggers: the logic notify and the client-notify trigger with its elements,
// hit boxes and the processing of the targets the game registered.
#include "engine/skeletal/triggers/client_notify_trigger.h"

#include <algorithm>
#include <cstring>
#include <list>

#include "engine/core/graphic_log.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/scene_node.h"
#include "engine/core/scene_services.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/graphic_callbacks.h"
#include "engine/graphic/thread_param_data.h"
#include "engine/skeletal/anim_channel.h"
#include "engine/skeletal/skel_animation.h"
#include "engine/skeletal/skel_effect_hooks.h"
#include "engine/skeletal/skeletal_instance.h"

// Turns animation frames into game notifications and settles the targets that the game queued for
// them. The logic trigger runs a script or hands a text to the channel's callback. The
// client-notify trigger walks its elements in order: each first settles waiting entries of the
// channel's list, then, once its frame is crossed, reports itself and advances the channel's
// cursor. That cursor is the shared state that ties entries to elements, so settling must come
// before the advance. A settled target shows its effects and is reported at once, or its callback
// travels with a launched effect.
ZNV_IMPLEMENT_CLASS(SNotifyLogicTrigger)
ZNV_IMPLEMENT_CLASS(SClientNotifyObject)
ZNV_IMPLEMENT_CLASS(SClientNotifyTrigger)

namespace {

// The interval is open at the start and closed at the end, so consecutive windows report a frame
// once: for frame 10, the step 9 to 10 matches and the following step 10 to 11 does not. A frame
// equal to the starting prevFrame is not matched.
bool Crossed(float frame, float prevFrame, float curFrame) { return prevFrame < frame && frame <= curFrame; }

void WriteF32s(SArchive& ar, const float* v, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        ar << v[i];
}

bool ReadF32s(SArchive& ar, float* v, size_t n)
{
    // Stops at the first failed read; values already read stay in the array, so callers must give
    // up on false instead of using the rest.
    for (size_t i = 0; i < n; ++i)
        if (!SArRead(ar, v[i]))
            return false;
    return true;
}

bool ReadU32s(SArchive& ar, uint32_t* v, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (!SArRead(ar, v[i]))
            return false;
    return true;
}

SSceneNode* FindNode(int32_t id)
{
    // The id -1 stands for no node and is answered without asking the scene services.
    if (id == -1)
        return nullptr;
    ISceneServices* services = SGetSceneServices();
    return services ? services->FindSceneNode(id) : nullptr;
}

// A logic text crossing the ring: the channel's callback with its words at native width.
struct SLogicTextRecord {
    SCommandHeader h;
    SSkelNotifyFun pfn;
    uintptr_t user;
    uintptr_t extra;
    // Holds the text itself and not a pointer, since the record is run later, when the trigger's
    // string may have changed. There is room for 63 characters and the terminator.
    char text[64];
};

void RunLogicText(void*, const void* data)
{
    // The record is copied out of the queue's bytes before use, and the callback then gets the
    // same four arguments as in the direct call of FireInRange.
    const SLogicTextRecord r = SLoadRecord<SLogicTextRecord>(data);
    if (r.pfn)
        r.pfn(0, r.user, r.text, static_cast<int32_t>(r.extra));
}

// An element's frame reached, for the channel's client-notify callback.
}  // namespace

// Reports one settled target to the callback that came with its entry. With a graphic object the
// call is queued under desc; without one it runs right here, before this function returns, so
// callers must have finished with the entry's place in the list.
void SPostProcessedTarget(int32_t elementIndex, uint32_t notifyIndex, const SChannelNotify& entry, const char* desc)
{
    if (entry.m_Callback.m_pfn == nullptr) {
        SGraphicLogLine() << "No Fun ";
        return;
    }
    STriggerCallback c;
    memset(&c, 0, sizeof(c));
    c.nWord1 = elementIndex;
    c.nWord2 = static_cast<int32_t>(notifyIndex);
    c.pfnCallback = entry.m_Callback.m_pfn;
    c.nUser = entry.m_Callback.m_User;
    c.nWord3 = static_cast<int32_t>(entry.m_Callback.m_Extra);
    if (SGraphic* graphic = SGraphic::Instance()) {
        graphic->PostTriggerCallback(c, desc);
        return;
    }
    // The direct call packs the numbers in the order element, notify index, extra: element 2 with
    // notify index 5 and extra 7 arrives as {2, 5, 7}.
    const int32_t words[3] = {c.nWord1, c.nWord2, c.nWord3};
    c.pfnCallback(1, c.nUser, words, 0);
}

// ---- Logic notify -----------------------------------------------------------------------------------

void SNotifyLogicTrigger::Serialize(SArchive& ar)
{
    SMeshAnimTrigger::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_Mode << m_Text;
        return;
    }
    SArRead(ar, m_Mode) && SArReadText(ar, m_Text);
}

int SNotifyLogicTrigger::Clone(SGraphicObject* out)
{
    SMeshAnimTrigger::Clone(out);
    // The base part is copied before this check, so a target of another kind still goes through
    // the base Clone but gets neither mode nor text.
    if (out == nullptr || !out->IsKindOf(GetClass()))
        return 1;
    SNotifyLogicTrigger* t = static_cast<SNotifyLogicTrigger*>(out);
    t->m_Mode = m_Mode;
    t->m_Text = m_Text;
    return 1;
}

void SNotifyLogicTrigger::Reset()
{
    SMeshAnimTrigger::Reset();
    m_Mode = MODE_CALLBACK;
    m_Text.clear();
}

int SNotifyLogicTrigger::FireInRange(STriggerType, SSceneNode* node, unsigned, float, float, SMeshAnimChannel* channel)
{
    if (!IsActiveFor(AsCharacter(node)))
        return 0;
    SGraphic* graphic = SGraphic::Instance();
    // Script mode ends here even when there is no graphic object to run the script; it does not
    // fall back to the channel's callback.
    if (m_Mode == MODE_SCRIPT) {
        if (graphic)
            graphic->ExecScript(m_Text.c_str());
        return 0;
    }
    if (channel == nullptr || channel->m_LogicCallback.m_pfn == nullptr)
        return 0;
    const SChannelCallback& cb = channel->m_LogicCallback;
    // With a separate render thread the callback must not run from here, so its words and the text
    // are copied into a record and queued.
    if (graphic && graphic->IsMultiThread()) {
        SLogicTextRecord r;
        memset(static_cast<void*>(&r), 0, sizeof(r));
        r.h.pfnExec = &RunLogicText;
        r.pfn = cb.m_pfn;
        r.user = cb.m_User;
        r.extra = cb.m_Extra;
        // Copies at most 63 characters; the record was zeroed above, so the last byte ends the
        // string even when the text is longer and gets cut.
        strncpy(r.text, m_Text.c_str(), sizeof(r.text) - 1);
        graphic->PostCallback(r, "Triggered");
        return 0;
    }
    cb.m_pfn(0, cb.m_User, m_Text.c_str(), static_cast<int32_t>(cb.m_Extra));
    return 0;
}

// ---- Client-notify element --------------------------------------------------------------------------

SClientNotifyObject::~SClientNotifyObject() { SReleaseElements(m_Missiles); }

// Field order is the storage format, so both branches must change together. Writing has no version
// cases: it emits the layout that the reader expects from version 330 on. A read that fails
// returns at once and leaves the later fields as they were.
void SClientNotifyObject::Serialize(SArchive& ar)
{
    SGraphicObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_Frame << m_RotZ << m_RotX << m_RotY;
        skelio::Write(ar, m_Offset);
        ar << m_EffectScale << m_BoneName;
        for (uint32_t v : m_Stored1to4)
            ar << v;
        WriteF32s(ar, m_Stored5to6, 2);
        m_HurtAway.Serialize(ar);
        ar << m_Stored7 << m_Stored8 << m_Stored9 << m_Stored10;
        WriteF32s(ar, m_Stored11to21, 11);
        SSerializeElements(ar, m_Missiles);
        WriteF32s(ar, m_Stored22to24, 3);
        ar << m_Stored25 << m_EffectNotify;
        for (uint32_t v : m_Stored26to29)
            ar << v;
        ar << m_Stored30 << m_Stored31 << m_Stored32 << m_Stored33 << m_Stored34;
        ar << m_HitStart << m_HitBoneName;
        skelio::Write(ar, m_BeatenOffset);
        WriteF32s(ar, m_Stored35, 3);
        WriteF32s(ar, m_HitBox, 6);
        ar << m_Stored36;
        skelio::Write(ar, m_DefaultDir);
        WriteF32s(ar, m_Stored37, 6);
        ar << m_Stored38 << m_Stored39;
        ar << m_CallBackEffectName << m_EffectName << m_BeatenEffectName;
        ar << static_cast<uint32_t>(m_Path.size());
        for (const SVector3& p : m_Path)
            skelio::Write(ar, p);
        ar << m_PathCount << m_Stored40;
        WriteF32s(ar, m_Stored41, 3);
        ar << m_Stored42 << m_Stored43 << m_FlyParam;
        return;
    }
    const uint32_t version = ar.Version();
    if (!(SArRead(ar, m_Frame) && SArRead(ar, m_RotZ) && SArRead(ar, m_RotX) && SArRead(ar, m_RotY) &&
          skelio::Read(ar, m_Offset) && SArRead(ar, m_EffectScale) && SArReadText(ar, m_BoneName) &&
          ReadU32s(ar, m_Stored1to4, 4) && ReadF32s(ar, m_Stored5to6, 2)))
        return;
    m_HurtAway.Serialize(ar);
    // The nested Serialize call returns nothing to test, so its failure is picked up through
    // SArFailed before more is read; the same is done after the missiles.
    if (SArFailed() || !(SArRead(ar, m_Stored7) && SArRead(ar, m_Stored8) && SArRead(ar, m_Stored9) &&
                         SArRead(ar, m_Stored10) && ReadF32s(ar, m_Stored11to21, 11)))
        return;
    SSerializeElements(ar, m_Missiles);
    if (SArFailed() ||
        !(ReadF32s(ar, m_Stored22to24, 3) && SArRead(ar, m_Stored25) && SArRead(ar, m_EffectNotify) &&
          ReadU32s(ar, m_Stored26to29, 4) && SArRead(ar, m_Stored30) && SArRead(ar, m_Stored31) &&
          SArRead(ar, m_Stored32) && SArRead(ar, m_Stored33) && SArRead(ar, m_Stored34) && SArRead(ar, m_HitStart) &&
          SArReadText(ar, m_HitBoneName) && skelio::Read(ar, m_BeatenOffset) && ReadF32s(ar, m_Stored35, 3) &&
          ReadF32s(ar, m_HitBox, 6) && SArRead(ar, m_Stored36) && skelio::Read(ar, m_DefaultDir) &&
          ReadF32s(ar, m_Stored37, 6) && SArRead(ar, m_Stored38) && SArRead(ar, m_Stored39)))
        return;
    // The shift makes this true up to version 329 (329 >> 1 = 164, 330 >> 1 = 165). Such data has
    // six extra words here, which must be consumed so that the names after them are read from the
    // right place.
    if ((version >> 1) <= 164) {
        uint32_t dropped[6];
        if (!ReadU32s(ar, dropped, 6))
            return;
    }
    uint32_t count = 0;
    if (!(SArReadText(ar, m_CallBackEffectName) && SArReadText(ar, m_EffectName) &&
          SArReadText(ar, m_BeatenEffectName) && skelio::ReadCount(ar, count, 12)))
        return;
    // The path gets its full size before its points are read, so after a failed read the remaining
    // points are default vectors.
    m_Path.assign(count, SVector3());
    for (SVector3& p : m_Path)
        if (!skelio::Read(ar, p))
            return;
    if (!(SArRead(ar, m_PathCount) && SArRead(ar, m_Stored40) && ReadF32s(ar, m_Stored41, 3) &&
          SArRead(ar, m_Stored42)))
        return;
    // These two tail fields came with later layouts. Version 308 has neither, version 320 has only
    // m_Stored43, and version 330 has both; an absent field keeps its current value.
    if (version > 308 && !SArRead(ar, m_Stored43))
        return;
    if (version >= 330)
        SArRead(ar, m_FlyParam);
}

int SClientNotifyObject::Clone(SGraphicObject* out)
{
    // Copying onto itself is refused, because the steps below empty and refill the target's
    // missile list, which would then also be the source.
    if (out == nullptr || !out->IsKindOf(GetClass()) || out == this)
        return 1;
    SClientNotifyObject* o = static_cast<SClientNotifyObject*>(out);
    std::vector<SActionSkillMissle*> missiles;
    missiles.swap(o->m_Missiles);
    // The target keeps its own sequence name. That name belongs to the trigger that owns the
    // element, which hands it down in Serialize and SetSequenceName.
    const std::string sequence = o->m_SequenceName;
    // Every stored member is a plain value apart from the missiles, which are rebuilt.
    o->m_Frame = m_Frame;
    o->m_RotZ = m_RotZ;
    o->m_RotX = m_RotX;
    o->m_RotY = m_RotY;
    o->m_Offset = m_Offset;
    o->m_EffectScale = m_EffectScale;
    o->m_BoneName = m_BoneName;
    o->m_EffectNotify = m_EffectNotify;
    o->m_HitStart = m_HitStart;
    o->m_HitBoneName = m_HitBoneName;
    o->m_BeatenOffset = m_BeatenOffset;
    memcpy(o->m_HitBox, m_HitBox, sizeof(m_HitBox));
    o->m_DefaultDir = m_DefaultDir;
    o->m_Path = m_Path;
    o->m_PathCount = m_PathCount;
    o->m_EffectName = m_EffectName;
    o->m_BeatenEffectName = m_BeatenEffectName;
    o->m_CallBackEffectName = m_CallBackEffectName;
    o->m_FlyParam = m_FlyParam;
    o->m_HurtAway = m_HurtAway;
    memcpy(o->m_Stored1to4, m_Stored1to4, sizeof(m_Stored1to4));
    memcpy(o->m_Stored5to6, m_Stored5to6, sizeof(m_Stored5to6));
    o->m_Stored7 = m_Stored7;
    o->m_Stored8 = m_Stored8;
    o->m_Stored9 = m_Stored9;
    o->m_Stored10 = m_Stored10;
    memcpy(o->m_Stored11to21, m_Stored11to21, sizeof(m_Stored11to21));
    memcpy(o->m_Stored22to24, m_Stored22to24, sizeof(m_Stored22to24));
    o->m_Stored25 = m_Stored25;
    memcpy(o->m_Stored26to29, m_Stored26to29, sizeof(m_Stored26to29));
    o->m_Stored30 = m_Stored30;
    o->m_Stored31 = m_Stored31;
    o->m_Stored32 = m_Stored32;
    o->m_Stored33 = m_Stored33;
    o->m_Stored34 = m_Stored34;
    memcpy(o->m_Stored35, m_Stored35, sizeof(m_Stored35));
    o->m_Stored36 = m_Stored36;
    memcpy(o->m_Stored37, m_Stored37, sizeof(m_Stored37));
    o->m_Stored38 = m_Stored38;
    o->m_Stored39 = m_Stored39;
    o->m_Stored40 = m_Stored40;
    memcpy(o->m_Stored41, m_Stored41, sizeof(m_Stored41));
    o->m_Stored42 = m_Stored42;
    o->m_Stored43 = m_Stored43;
    // The target's earlier missiles go back into its list before SCloneElements receives it, so
    // dealing with them is left to that function.
    o->m_Missiles.swap(missiles);
    o->m_SequenceName = sequence;
    SCloneElements(m_Missiles, o->m_Missiles);
    return 1;
}

// Finds the path point nearest to the given point and returns the unit direction of the segment
// that ends there. For the path (0,0,0), (1,0,0), (1,2,0) and the point (1,3,0), the squared
// distances are 9 and 1, so the last segment (0,2,0) wins and the result is (0,1,0).
SVector3 SClientNotifyObject::GetPathDirection(const SVector3& point) const
{
    // A direction needs two points. The default direction is returned as stored, without
    // normalizing, so callers cannot count on unit length in this case.
    if (m_PathCount < 2 || m_Path.size() < 2)
        return m_DefaultDir;
    // The stored count may differ from the number of points held; the smaller one keeps the loop
    // inside the vector.
    const uint32_t count = m_PathCount < m_Path.size() ? m_PathCount : static_cast<uint32_t>(m_Path.size());
    uint32_t nearest = 0;
    float best = 1e8f;
    // Starts at 1 because point 0 has no segment leading to it. Squared lengths are enough for
    // comparing and save the root.
    for (uint32_t d = 1; d < count; ++d) {
        const float dist = (m_Path[d] - point).SquaredLength();
        if (dist < best) {
            best = dist;
            nearest = d;
        }
    }
    // nearest is still 0 when no point came closer than a squared distance of 1e8, that is 10000
    // units; the first segment is used then.
    SVector3 segment = nearest ? m_Path[nearest] - m_Path[nearest - 1] : m_Path[1] - m_Path[0];
    // Two coinciding points give no direction, and normalizing would divide by about zero, so a
    // fixed unit vector stands in.
    if (segment.IsNearlyZero())
        return SVector3(-1.0f, -0.0f, -0.0f);
    segment.Normalize();
    return segment;
}

// ---- Client-notify trigger --------------------------------------------------------------------------

SClientNotifyTrigger::~SClientNotifyTrigger() { SReleaseElements(m_Objects); }

// The list takes a reference of its own and the caller keeps the one it had; the destructor passes
// the list to SReleaseElements. A null is stored as well and takes up an index, which is why the
// loops over the elements test for it.
void SClientNotifyTrigger::AddObject(SClientNotifyObject* object)
{
    if (object)
        object->AddRef();
    m_Objects.push_back(object);
}

void SClientNotifyTrigger::Serialize(SArchive& ar)
{
    SMeshAnimTrigger::Serialize(ar);
    SSerializeElements(ar, m_Objects);
    if (ar.IsStoring()) {
        ar << m_SelectByTime << m_EffectParam;
        return;
    }
    if (!SArFailed())
        SArRead(ar, m_SelectByTime) && SArRead(ar, m_EffectParam);
    // Runs even after a failed read, so whichever elements did load carry the trigger's sequence
    // name.
    for (SClientNotifyObject* o : m_Objects)
        if (o)
            o->m_SequenceName = m_SequenceName;
}

int SClientNotifyTrigger::Clone(SGraphicObject* out)
{
    SMeshAnimTrigger::Clone(out);
    if (out == nullptr || !out->IsKindOf(GetClass()))
        return 1;
    SClientNotifyTrigger* t = static_cast<SClientNotifyTrigger*>(out);
    t->m_SelectByTime = m_SelectByTime;
    t->m_EffectParam = m_EffectParam;
    SCloneElements(m_Objects, t->m_Objects);
    return 1;
}

void SClientNotifyTrigger::Reset()
{
    SMeshAnimTrigger::Reset();
    // The elements, m_SelectByTime and m_EffectParam survive a reset; here only the runtime word
    // is cleared on top of the base's state.
    m_Runtime = 0;
}

void SClientNotifyTrigger::SetSequenceName(const char* name)
{
    SMeshAnimTrigger::SetSequenceName(name);
    // A null name still goes to the base class, but the elements keep the names they have.
    if (name == nullptr)
        return;
    for (SClientNotifyObject* o : m_Objects)
        if (o)
            o->m_SequenceName = name;
}

int SClientNotifyTrigger::FireInRange(STriggerType, SSceneNode* node, unsigned, float prevFrame, float curFrame,
                                      SMeshAnimChannel* channel)
{
    SSkeletalInstance* character = AsCharacter(node);
    if (character == nullptr || channel == nullptr)
        return 0;
    SGraphic* graphic = SGraphic::Instance();
    for (size_t k = 0; k < m_Objects.size(); ++k) {
        SClientNotifyObject* o = m_Objects[k];
        if (o == nullptr)
            continue;
        const int32_t i = static_cast<int32_t>(k);
        // Settling runs on every call, not just when the element's frame is crossed, since hit
        // boxes can touch earlier in the window and late entries may be waiting. It must come
        // before the cursor advances below, because entries are matched against the cursor.
        if (o->m_EffectNotify == 0)
            ProcessTriggerNotify(o, character, channel, prevFrame, curFrame, i);
        else
            ProcessEffectNotify(o, character, channel, prevFrame, curFrame, i, 0);
        if (!Crossed(o->m_Frame, prevFrame, curFrame))
            continue;
        // Elements with m_EffectNotify set are left out here: SettleByEffect attaches their
        // effect, once for each target it settles.
        if (!o->m_EffectName.empty() && o->m_EffectNotify == 0)
            character->AttachEffectToBone(o->m_EffectName.c_str(), o->m_BoneName.c_str(), o->m_Offset,
                                          o->GetRotation(), o->m_EffectScale);
        const SChannelCallback& cb = channel->m_NotifyCallback;
        if (cb.m_pfn) {
            // Queued on the ring, or on the facade's list that runs after the frame.
            SClientNotifyCallback r;
            memset(static_cast<void*>(&r), 0, sizeof(r));
            r.pfnCallback = cb.m_pfn;
            r.nUser = cb.m_User;
            r.nExtra = cb.m_Extra;
            r.nElement = i;
            // This is the cursor before its advance, the same number that the element's own
            // targets were matched with.
            r.nCounter = static_cast<int32_t>(channel->m_nNotifyCursor);
            if (graphic)
                graphic->PostClientNotifyCallback(r, "Triggered");
            else
                cb.m_pfn(r.nElement, r.nUser, reinterpret_cast<const void*>(r.nExtra), r.nCounter);
        }
        // Advances for each crossed element, with or without a callback. If the cursor is 4 and
        // one call crosses two elements, they report 4 and 5 and leave it at 6; skipping the step
        // would shift all later entries to the wrong element.
        ++channel->m_nNotifyCursor;
    }
    return 0;
}

namespace {

// The hit box in the world, by the hit bone's matrix.
SBox WorldHitBox(SSkeletalInstance* node, const SClientNotifyObject* o)
{
    SMatrix4 bone;
    node->GetBoneWorldMatrix(o->m_HitBoneName.c_str(), bone);
    // The six stored values are two corners in the bone's space, three coordinates each; the box
    // is built there first and then moved by the bone's matrix.
    SBox box(SVector3(o->m_HitBox[0], o->m_HitBox[1], o->m_HitBox[2]),
             SVector3(o->m_HitBox[3], o->m_HitBox[4], o->m_HitBox[5]));
    box.TransformAffine(bone);
    return box;
}

bool Touches(const SBox& hit, const SBox& target)
{
    // Tested before the finite checks, so an infinite target is hit even when the hit box itself
    // is not finite.
    if (target.IsInfinite())
        return true;
    if (!target.IsFinite() || !hit.IsFinite())
        return false;
    // The boxes must overlap on all three axes. Equal edges count as contact: 0..1 and 1..2 touch
    // at 1.
    return hit.min.x <= target.max.x && target.min.x <= hit.max.x && hit.min.y <= target.max.y &&
           target.min.y <= hit.max.y && hit.min.z <= target.max.z && target.min.z <= hit.max.z;
}

}  // namespace

void SClientNotifyTrigger::SettleTarget(SClientNotifyObject* o, SSkeletalInstance* node, SMeshAnimChannel*,
                                        const SChannelNotify& entry, int32_t i)
{
    // The unnamed channel parameter is there to match SettleByEffect, as SettlePending calls
    // either one through the same kind of member pointer.
    ShowHit(o, node, entry);
    SPostProcessedTarget(i, entry.m_nNotifyIndex, entry, "ProcessTriggerNotify");
}

void SClientNotifyTrigger::SettleLate(SClientNotifyObject* o, SSkeletalInstance* node, const SChannelNotify& entry,
                                      int32_t i, const char* desc)
{
    if (o == nullptr || node == nullptr)
        return;
    // A flying element's hit is where its flight lands: registered after its frame (a slow frame)
    // or still pending at the action's end, it still flies from its bone to the target and reports
    // there, as at its frame; settled at once, a slow machine never showed the flight.
    if (o->m_EffectNotify == 1 && !o->m_CallBackEffectName.empty()) {
        if (!o->m_EffectName.empty())
            node->AttachEffectToBone(o->m_EffectName.c_str(), o->m_BoneName.c_str(), o->m_Offset, o->GetRotation(),
                                     o->m_EffectScale);
        // If no effect could be launched, no flight will carry the callback, so the target is
        // reported here. After a successful launch a report here would be a second one.
        if (!LaunchCallBackEffect(o, node, nullptr, entry, i))
            SPostProcessedTarget(i, entry.m_nNotifyIndex, entry, desc);
        return;
    }
    ShowHit(o, node, entry);
    SPostProcessedTarget(i, entry.m_nNotifyIndex, entry, desc);
}

void SClientNotifyTrigger::ShowHit(SClientNotifyObject* o, SSkeletalInstance* node, const SChannelNotify& entry)
{
    // Bit 0 of the flags holds back only the effect on the target; the element's own effect
    // further down is still attached.
    if (!(entry.m_nFlags & 1)) {
        SSceneNode* target = FindNode(entry.m_nTargetId);
        // The target may have left the scene since it was registered, and a node does not play the
        // beaten effect on itself.
        if (target && target != node) {
            // The target's centre is brought into the attacker's local space, because
            // GetPathDirection compares it directly with the stored path points.
            const SVector3 centre = target->GetBox().GetCenter() * node->GetInverseWorldMatrix();
            // The beaten effect lands on the target, coming from the attacker's hit bone.
            node->SpawnHitEffect(o->m_BeatenEffectName.c_str(), o->m_HitBoneName.empty() ? nullptr : o->m_HitBoneName.c_str(),
                                 o->m_BeatenOffset, entry.m_nTargetId, o->GetPathDirection(centre), 1);
        }
    }
    if (!o->m_EffectName.empty())
        node->AttachEffectToBone(o->m_EffectName.c_str(), o->m_BoneName.c_str(), o->m_Offset, o->GetRotation(),
                                 o->m_EffectScale);
}

void SClientNotifyTrigger::SettleByEffect(SClientNotifyObject* o, SSkeletalInstance* node, SMeshAnimChannel* channel,
                                          const SChannelNotify& entry, int32_t i)
{
    if (!o->m_EffectName.empty())
        node->AttachEffectToBone(o->m_EffectName.c_str(), o->m_BoneName.c_str(), o->m_Offset, o->GetRotation(),
                                 o->m_EffectScale);
    // Without a call-back effect there is nothing to wait for and the target is reported now;
    // otherwise the callback goes into the flight's record.
    if (o->m_CallBackEffectName.empty()) {
        SPostProcessedTarget(i, entry.m_nNotifyIndex, entry, "ProcessEffectNotify");
        return;
    }
    LaunchCallBackEffect(o, node, channel, entry, i);
}

// Creates an effect node at the element's bone and sends it towards the entry's target, with the
// callback on board. False means that nothing was launched and the callback was not handed on. The
// channel may be null, as it is when SettleLate calls.
bool SClientNotifyTrigger::LaunchCallBackEffect(SClientNotifyObject* o, SSkeletalInstance* node,
                                                SMeshAnimChannel* channel, const SChannelNotify& entry, int32_t i)
{
    SSceneNode* top = node;
    // Climbs to the topmost node, since the scene is asked of that one; an attacker may itself be
    // attached to a mount or another carrier.
    while (top->GetAttachedTo() != nullptr)
        top = top->GetAttachedTo();
    SOctreeSceneManager* scene = top->GetScene();
    ISkelEffects& effects = SSkelEffects();
    SSceneNode* effect = scene ? scene->CreateSceneNode("SEffect") : nullptr;
    if (effect == nullptr || !effects.IsEffect(effect))
        return false;
    effects.SetEffectRes(effect, o->m_CallBackEffectName.c_str());
    effect->SetNodeFlags(static_cast<uint8_t>(effect->GetNodeFlags() | SSceneNode::NODE_FLAG_ANY_DISTANCE));
    effects.StopSpawn(effect);

    SMatrix4 m;
    const float s = o->m_EffectScale;
    node->GetAttachMatrix(o->m_BoneName.c_str(), o->GetRotation(), o->m_Offset, SVector3(s, s, s), m);
    SVector3 scale, position;
    SQuaternion rotation;
    m.Decompose(scale, rotation, position);
    // The effect takes a single scale, so the largest axis is used: (1, 2, 1.5) gives 2.
    const float largest = std::max(scale.x, std::max(scale.y, scale.z));
    effect->SetPosition(position);
    effect->SetRotation(rotation);

    SSkelFlight f;
    f.m_pfnCallback = entry.m_Callback.m_pfn;
    f.m_User = entry.m_Callback.m_User;
    f.m_Extra = entry.m_Callback.m_Extra;
    f.m_nElement = i;
    f.m_nNotifyIndex = entry.m_nNotifyIndex;
    f.m_Sequence = channel && channel->m_pSequence ? channel->m_pSequence->GetName() : "";
    // Source and target go in as ids and not as pointers, so the record does not depend on either
    // node outliving the flight.
    f.m_nSourceId = node->GetID();
    f.m_nTargetId = entry.m_nTargetId;
    // Position, rotation and scale are all set before the launch, so the flight begins from the
    // finished placement.
    effects.SetScale(effect, largest);
    effects.LaunchFlight(effect, f);
    return true;
}

// Settles entries from the front of the channel's list in three steps: overdue ones, those touched
// inside the window, and the rest at the element's frame. Only the front is looked at, so entries
// must be queued by rising notify index. With cursor 3 and indices 2, 3, 3, 4, the 2 is overdue,
// both 3s belong to this element, and the 4 waits for the next one.
void SClientNotifyTrigger::SettlePending(SClientNotifyObject* o, SSkeletalInstance* node, SMeshAnimChannel* channel,
                                         float prevFrame, float curFrame, int32_t i, float windowStart,
                                         bool overdue, SettleFun settle)
{
    std::list<SChannelNotify>& pending = channel->m_Notifies;
    const uint32_t c = channel->m_nNotifyCursor;
    // Each entry leaves the list before it is reported: a report run at once may register again.
    auto settleFront = [&]() {
        // A copy is needed, not a reference: pop_front destroys the list's entry while the settle
        // method still uses its data.
        const SChannelNotify entry = pending.front();
        pending.pop_front();
        (this->*settle)(o, node, channel, entry, i);
    };
    // An index below the cursor means the element's frame had passed before the entry was settled,
    // so no hit box is tested.
    if (overdue)
        while (!pending.empty() && pending.front().m_nNotifyIndex < c)
            settleFront();
    // The window includes both ends. A step that jumps from before it to beyond m_Frame skips the
    // box test and is handled by the crossing check below.
    if (windowStart <= curFrame && curFrame <= o->m_Frame) {
        const SBox hit = WorldHitBox(node, o);
        while (!pending.empty() && pending.front().m_nNotifyIndex == c) {
            SSceneNode* target = FindNode(pending.front().m_nTargetId);
            if (target == nullptr) {
                // A target that no longer exists is dropped without effect or report, so that it
                // does not block those behind it.
                pending.pop_front();
                continue;
            }
            if (!Touches(hit, target->GetBox()))
                break;
            settleFront();
        }
    }
    // At the element's frame all its remaining entries are settled, touched or not, so none is
    // carried past the cursor's advance.
    if (Crossed(o->m_Frame, prevFrame, curFrame))
        while (!pending.empty() && pending.front().m_nNotifyIndex == c)
            settleFront();
}

void SClientNotifyTrigger::ProcessTriggerNotify(SClientNotifyObject* o, SSkeletalInstance* node,
                                                SMeshAnimChannel* channel, float prevFrame, float curFrame, int32_t i)
{
    // Hit boxes count in the second half of the element's window.
    const float halfway = o->m_HitStart + (o->m_Frame - o->m_HitStart) * 0.5f;
    // Starting at frame 10 with the element's frame at 20, boxes are tested from 15 on. Overdue
    // entries are settled in this mode on every call.
    SettlePending(o, node, channel, prevFrame, curFrame, i, halfway, true, &SClientNotifyTrigger::SettleTarget);
}

void SClientNotifyTrigger::ProcessEffectNotify(SClientNotifyObject* o, SSkeletalInstance* node,
                                               SMeshAnimChannel* channel, float prevFrame, float curFrame, int32_t i,
                                               int late)
{
    // Here the box test covers the whole window from m_HitStart. A nonzero late leaves overdue
    // entries in the list; FireInRange passes 0 and so has them settled.
    SettlePending(o, node, channel, prevFrame, curFrame, i, o->m_HitStart, !late,
                  &SClientNotifyTrigger::SettleByEffect);
}

// Picks an element by time or by index, with the last one as the default. An empty list gives null
// and index -1. The result can also be null with a valid index, because slots may hold null. The
// index pointer is optional.
SClientNotifyObject* SClientNotifyTrigger::FindNotifyObject(float time, int32_t* index, int32_t fallback) const
{
    const int32_t count = static_cast<int32_t>(m_Objects.size());
    if (count == 0) {
        if (index)
            *index = -1;
        return nullptr;
    }
    int32_t found = count - 1;
    if (m_SelectByTime) {
        for (int32_t i = 0; i < count; ++i) {
            const SClientNotifyObject* o = m_Objects[i];
            // The first match wins when windows overlap, and both ends count. Elements with
            // m_EffectNotify set are passed over, though the last one may still be returned as the
            // default.
            if (o && o->m_EffectNotify == 0 && o->m_HitStart <= time && time <= o->m_Frame) {
                found = i;
                break;
            }
        }
    } else if (static_cast<uint32_t>(fallback) < static_cast<uint32_t>(count - 1)) {
        found = fallback;
    }
    if (index)
        *index = found;
    return m_Objects[found];
}

SVector3 SClientNotifyTrigger::ComputeHitVector(const SClientNotifyObject* object, const SVector3& target) const
{
    // The target must be given in the space of the path points, as in ShowHit. A null object
    // yields the same fixed direction that GetPathDirection uses for a segment without length.
    return object ? object->GetPathDirection(target) : SVector3(-1.0f, -0.0f, -0.0f);
}
