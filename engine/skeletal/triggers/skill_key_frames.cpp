// Skill key frames: the hits of a skill animation asked of the game, and the skill's end.
#include "engine/skeletal/triggers/skill_key_frames.h"

#include <cstring>

#include "engine/graphic/graphic.h"
#include "engine/graphic/graphic_callbacks.h"
#include "engine/skeletal/anim_channel.h"
#include "engine/skeletal/skeletal_instance.h"

// Stores, copies and fires the hits of a skill animation and the skill's end. A key frame whose
// time falls in the played window goes to the channel's key-frame callback, by a direct call or,
// with multi-threaded graphics, as a posted record. The skill's end follows through a second
// channel callback in the same two ways. The trigger owns one reference per filled slot of its
// list. Records are stored as bare values, so reading must follow the writing order exactly.
ZNV_IMPLEMENT_CLASS(SSkillRepresentFrame)
ZNV_IMPLEMENT_CLASS(SActionSkillMissle)
ZNV_IMPLEMENT_CLASS(SActionSkilKeyFrames)

// ---- Records ----------------------------------------------------------------------------------------

void SSkillRepresentFrame::Serialize(SArchive& ar)
{
    SGraphicObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_Time;
        skelio::Write(ar, m_Offset);
        ar << m_RotZ << m_RotX << m_RotY << m_BoneName << m_EffectName;
        return;
    }
    // The chain stops at the first read that fails, and the fields after it keep the values they
    // had. Rotation is stored Z, X, Y.
    SArRead(ar, m_Time) && skelio::Read(ar, m_Offset) && SArRead(ar, m_RotZ) && SArRead(ar, m_RotX) &&
        SArRead(ar, m_RotY) && SArReadText(ar, m_BoneName) && SArReadText(ar, m_EffectName);
}

int SSkillRepresentFrame::Clone(SGraphicObject* out)
{
    if (out == nullptr || !out->IsKindOf(GetClass()))
        return 1;
    SSkillRepresentFrame* f = static_cast<SSkillRepresentFrame*>(out);
    f->m_Time = m_Time;
    f->m_Offset = m_Offset;
    f->m_RotZ = m_RotZ;
    f->m_RotX = m_RotX;
    f->m_RotY = m_RotY;
    f->m_BoneName = m_BoneName;
    f->m_EffectName = m_EffectName;
    return 1;
}

void SActionSkillMissle::Serialize(SArchive& ar)
{
    SGraphicObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_MissileKind;
        skelio::Write(ar, m_VectorA);
        skelio::Write(ar, m_VectorB);
        ar << m_FloatA << m_FloatB << m_ValueA << m_IndexA << m_ValueB << m_IndexB;
        skelio::Write(ar, m_VectorC);
        ar << m_FlagsA[0] << m_FlagsA[1] << m_FlagsA[2] << m_MissileName;
        return;
    }
    // The stored order is not the declaration order: the flags come after m_VectorC, just before
    // the name. A new field must enter this chain and the writes at the same place.
    SArRead(ar, m_MissileKind) && skelio::Read(ar, m_VectorA) && skelio::Read(ar, m_VectorB) &&
        SArRead(ar, m_FloatA) && SArRead(ar, m_FloatB) && SArRead(ar, m_ValueA) && SArRead(ar, m_IndexA) &&
        SArRead(ar, m_ValueB) && SArRead(ar, m_IndexB) && skelio::Read(ar, m_VectorC) && SArRead(ar, m_FlagsA[0]) &&
        SArRead(ar, m_FlagsA[1]) && SArRead(ar, m_FlagsA[2]) && SArReadText(ar, m_MissileName);
}

int SActionSkillMissle::Clone(SGraphicObject* out)
{
    if (out == nullptr || !out->IsKindOf(GetClass()))
        return 1;
    SActionSkillMissle* m = static_cast<SActionSkillMissle*>(out);
    m->m_MissileKind = m_MissileKind;
    m->m_VectorA = m_VectorA;
    memcpy(m->m_FlagsA, m_FlagsA, sizeof(m_FlagsA));
    m->m_VectorB = m_VectorB;
    m->m_VectorC = m_VectorC;
    m->m_FloatA = m_FloatA;
    m->m_FloatB = m_FloatB;
    m->m_ValueA = m_ValueA;
    m->m_IndexA = m_IndexA;
    m->m_IndexB = m_IndexB;
    m->m_ValueB = m_ValueB;
    m->m_MissileName = m_MissileName;
    return 1;
}

void SActionSkillHurtAway::Serialize(SArchive& ar)
{
    if (ar.IsStoring()) {
        for (float v : m_Values)
            ar << v;
        ar << m_HurtA << m_HurtB;
        // Written as one raw byte after the numbers: 4 * 4 + 2 * 4 + 1 gives the 25 bytes of the
        // record.
        ar.Write(reinterpret_cast<const char*>(&m_HurtFlag), 1);
        return;
    }
    for (float& v : m_Values)
        if (!SArRead(ar, v))
            return;
    // The vector starts empty, so flag[0] may be read only after SArReadBytes has succeeded.
    std::vector<uint8_t> flag;
    if (SArRead(ar, m_HurtA) && SArRead(ar, m_HurtB) && SArReadBytes(ar, flag, 1))
        m_HurtFlag = flag[0];
}

// ---- Key-frame trigger ------------------------------------------------------------------------------

SActionSkilKeyFrames::~SActionSkilKeyFrames() { SReleaseElements(m_KeyFrames); }

void SActionSkilKeyFrames::AddKeyFrame(SSkillRepresentFrame* frame)
{
    if (frame)
        frame->AddRef();
    // A null takes a slot too; FireInRange skips it and gives it no hit number.
    m_KeyFrames.push_back(frame);
}

void SActionSkilKeyFrames::Serialize(SArchive& ar)
{
    SMeshAnimTrigger::Serialize(ar);
    SSerializeElements(ar, m_KeyFrames);
    if (ar.IsStoring()) {
        ar << m_SkillEnd << m_SkillValue;
        return;
    }
    SArRead(ar, m_SkillEnd) && SArRead(ar, m_SkillValue);
}

int SActionSkilKeyFrames::Clone(SGraphicObject* out)
{
    SMeshAnimTrigger::Clone(out);
    if (out == nullptr || !out->IsKindOf(GetClass()))
        return 1;
    SActionSkilKeyFrames* t = static_cast<SActionSkilKeyFrames*>(out);
    t->m_SkillEnd = m_SkillEnd;
    t->m_SkillValue = m_SkillValue;
    // A deep copy: out gets key frames of its own, with empty slots kept in place. The target list
    // is emptied first, so out must not be this trigger.
    SCloneElements(m_KeyFrames, t->m_KeyFrames);
    return 1;
}

void SActionSkilKeyFrames::Reset()
{
    SMeshAnimTrigger::Reset();
    SReleaseElements(m_KeyFrames);
    m_SkillEnd = 0.0f;
    m_SkillValue = 0.0f;
}

namespace {

// Keeps at most 255 bytes and cuts longer text; the zero fill leaves the last byte as terminator.
// Taking the array by reference lets sizeof give 256, not a pointer's size.
void CopyText(char (&field)[256], const std::string& text)
{
    memset(field, 0, sizeof(field));
    strncpy(field, text.c_str(), sizeof(field) - 1);
}

}  // namespace

int SActionSkilKeyFrames::FireInRange(STriggerType, SSceneNode* node, unsigned, float prevFrame, float curFrame,
                                      SMeshAnimChannel* channel)
{
    SSkeletalInstance* character = AsCharacter(node);
    if (character == nullptr || channel == nullptr)
        return 0;
    SGraphic* graphic = SGraphic::Instance();
    const bool queued = graphic && graphic->IsMultiThread();
    const SChannelKeyCallback keys = channel->m_KeyFrameCallback;
    const size_t n = m_KeyFrames.size();
    int32_t hit = 0;
    for (size_t i = 0; i < n; ++i) {
        SSkillRepresentFrame* f = m_KeyFrames[i];
        if (f == nullptr)
            continue;
        // Counts filled slots whether or not they are crossed, so a key frame keeps its number in
        // whichever window it falls: with slots A, null, B, the hit number of B is 1.
        const int32_t h = hit++;
        // Open at the start and closed at the end, so adjoining windows don't report a hit twice:
        // time 10 fires in 8 to 10 but not in 10 to 12.
        if (!(prevFrame < f->m_Time && f->m_Time <= curFrame))
            continue;
        const int32_t last = i + 1 == n ? 1 : 0;
        const SQuaternion rotation = STriggerRotation(SVector3(f->m_RotX, f->m_RotY, f->m_RotZ));
        if (queued) {
            if (keys.m_pfn == nullptr)
                continue;
            SDamageCallback c;
            memset(static_cast<void*>(&c), 0, sizeof(c));
            if (!f->m_EffectName.empty()) {
                CopyText(c.Description.szText1, f->m_BoneName);
                CopyText(c.Description.szText2, f->m_EffectName);
            }
            c.Description.Position = f->m_Offset;
            c.Description.Rotation = rotation;
            c.Description.fValue = 1.0f;
            c.nPayload = h;
            c.pfnCallback = keys.m_pfn;
            c.nUser = keys.m_User;
            c.nWord = last;
            // Without an effect the two texts stay zeroed and the node id is -1.
            c.nNodeID = f->m_EffectName.empty() ? -1 : character->GetID();
            graphic->PostDamageCallback(c, "Triggered");
            continue;
        }
        if (keys.m_pfn == nullptr)
            continue;
        // The answer decides here whether the effect is attached: 0 attaches nothing. The queued
        // path has no answer yet, so its record carries the bone, effect and placement along. The
        // address of h is good only during the call.
        const int32_t answer = keys.m_pfn(4, keys.m_User, &h, last);
        if (answer != 0 && !f->m_EffectName.empty())
            character->AttachEffectToBone(f->m_EffectName.c_str(), f->m_BoneName.c_str(), f->m_Offset, rotation,
                                          1.0f);
    }
    // Tested after the loop, so a key frame at the same time as the end is reported before it.
    if (prevFrame < m_SkillEnd && m_SkillEnd <= curFrame && channel->m_SkillEndCallback.m_pfn) {
        const SChannelCallback& end = channel->m_SkillEndCallback;
        if (queued) {
            SSkillKeyCallback c;
            memset(static_cast<void*>(&c), 0, sizeof(c));
            c.pfnCallback = end.m_pfn;
            c.nUser = end.m_User;
            graphic->PostSkillKeyCallback(c, "Triggered");
        } else {
            const int32_t unused = 0;
            end.m_pfn(5, end.m_User, &unused, 0);
        }
    }
    // Says that a character and a channel were there, not that something was crossed.
    return 1;
}
