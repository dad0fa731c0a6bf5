// The skeletal mesh configuration body, its records and lookups.
#include "engine/skeletal/skeletal_mesh_cfg.h"

#include <cstring>

#include "base/crc32.h"
#include "engine/skeletal/skel_io.h"
#include "engine/skeletal/triggers/mesh_anim_trigger.h"

using skelio::ReadCount;

// Loads and saves the body of a skeletal mesh configuration and answers lookups into it. Serialize
// runs the base class part and then Write or Read, which must go through the same fields in the
// same order, and only Read branches on the archive version. The tables are mostly maps with
// 32-bit keys, and a lookup by name hashes the name with SSkelNameCrc to get the key. Read takes
// the keys from the stream as they are, so an entry can be found by name only if its stored key
// equals that hash. Triggers are reference-counted objects, held from Read until ReleaseTriggers
// gives them up.
ZNV_IMPLEMENT_CLASS(SSkeletalMeshCFG)

uint32_t SSkelNameCrc(const char* name)
{
    // A null name gives key 0 instead of reaching strlen. Other names must be null-terminated,
    // because the length is measured here.
    return name ? SToCrc32(name, static_cast<int>(strlen(name))) : 0;
}

namespace {

// Smallest stored sizes, for the count checks.
constexpr uint32_t kMinText = 4;
// The 4-byte key that starts a map record. Callers add the least size of the fields behind it: a
// key with two texts needs at least 4 + 2 * 4 = 12 bytes.
constexpr uint32_t kMinEntry = 4;

// Stops at the first failure, so b is left untouched when a cannot be read.
bool ReadTexts(SArchive& ar, std::string* a, std::string* b)
{
    return SArReadText(ar, *a) && SArReadText(ar, *b);
}

}  // namespace

// ---- Attach descriptions -------------------------------------------------------------------------

bool SSkelMeshAttachedInfo::Read(SArchive& ar)
{
    using skelio::Read;
    // The using declaration in this block hides the member Read, so these calls reach the skelio
    // overloads. The chain stops at the first failed field, leaving the later members with the
    // values they had.
    if (!Read(ar, m_EulerAngles) || !Read(ar, m_Offset) || !SArReadText(ar, m_BoneName) || !SArReadText(ar, m_Name) ||
        !SArReadText(ar, m_ClassName) || !SArReadText(ar, m_ResourceName) || !SArReadText(ar, m_LinkGroup) ||
        !Read(ar, m_Scale) || !SArRead(ar, m_UniformScale) || !SArRead(ar, m_bUseOwnerSkeleton) ||
        !SArRead(ar, m_bPlayDefaultAction) || !SArReadText(ar, m_DefaultAction))
        return false;
    uint32_t count = 0;
    if (!ReadCount(ar, count, kMinEntry + 2 * kMinText))
        return false;
    // The old links go only after the new count has been accepted, so a bad count leaves them in
    // place.
    m_ActionLinks.clear();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t key = 0;
        SActionLink link;
        if (!SArRead(ar, key) || !ReadTexts(ar, &link.m_OwnerAction, &link.m_ChildAction))
            return false;
        // When a key occurs twice, the later record replaces the earlier one.
        m_ActionLinks[key] = link;
    }
    if (!SArReadText(ar, m_ActionGroupName) || !SArRead(ar, m_bEffectParams) || !Read(ar, m_EffectVector) ||
        !Read(ar, m_EffectEulerAngles))
        return false;
    // The array has a fixed length and no count in the stream, so changing its size changes the
    // file layout.
    for (float& f : m_ExtraParams)
        if (!SArRead(ar, f))
            return false;
    // The last item read here is the count of the named strings that follow. The minimum of 8 is a
    // 4-byte key plus a 4-byte text.
    if (!SArReadText(ar, m_AttachParam) || !SArRead(ar, m_Option2) || !SArRead(ar, m_Option3) ||
        !SArRead(ar, m_Option4) || !ReadCount(ar, count, kMinEntry + kMinText))
        return false;
    m_NamedStrings.clear();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t key = 0;
        std::string text;
        if (!SArRead(ar, key) || !SArReadText(ar, text))
            return false;
        m_NamedStrings[key] = text;
    }
    if (!SArRead(ar, m_Option5) || !SArRead(ar, m_bFocusOnly) || !ReadCount(ar, count, 3 * kMinText))
        return false;
    m_ControlAttachDescs.assign(count, SControlAttachDesc());
    // The stored order is text 1, text 0, text 2. Write uses the same order, and sorting either
    // side by number would swap the texts.
    for (SControlAttachDesc& d : m_ControlAttachDescs)
        if (!SArReadText(ar, d.m_Text1) || !SArReadText(ar, d.m_Text0) || !SArReadText(ar, d.m_Text2))
            return false;
    if (!ReadCount(ar, count, 4))
        return false;
    m_Skins.assign(count, SSkelMeshMaterial());
    // SerializeSkin hands back no result here, so the archive's failure state is checked after
    // each skin, which ends the loop at the first bad one.
    for (SSkelMeshMaterial& m : m_Skins) {
        m.SerializeSkin(ar);
        if (SArFailed())
            return false;
    }
    return true;
}

// Mirrors Read field by field, with each table preceded by its element count. It is not const
// because SerializeSkin, which also does the reading, is called on the members themselves.
void SSkelMeshAttachedInfo::Write(SArchive& ar)
{
    using skelio::Write;
    Write(ar, m_EulerAngles);
    Write(ar, m_Offset);
    ar << m_BoneName << m_Name << m_ClassName << m_ResourceName << m_LinkGroup;
    Write(ar, m_Scale);
    ar << m_UniformScale << m_bUseOwnerSkeleton << m_bPlayDefaultAction << m_DefaultAction;
    ar << static_cast<uint32_t>(m_ActionLinks.size());
    for (auto& e : m_ActionLinks)
        ar << e.first << e.second.m_OwnerAction << e.second.m_ChildAction;
    ar << m_ActionGroupName << m_bEffectParams;
    Write(ar, m_EffectVector);
    Write(ar, m_EffectEulerAngles);
    for (float f : m_ExtraParams)
        ar << f;
    ar << m_AttachParam << m_Option2 << m_Option3 << m_Option4;
    ar << static_cast<uint32_t>(m_NamedStrings.size());
    for (auto& e : m_NamedStrings)
        ar << e.first << e.second;
    ar << m_Option5 << m_bFocusOnly << static_cast<uint32_t>(m_ControlAttachDescs.size());
    for (const SControlAttachDesc& d : m_ControlAttachDescs)
        ar << d.m_Text1 << d.m_Text0 << d.m_Text2;
    ar << static_cast<uint32_t>(m_Skins.size());
    for (SSkelMeshMaterial& m : m_Skins)
        m.SerializeSkin(ar);
}

// ---- SSkeletalMeshCFG ----------------------------------------------------------------------------

SSkeletalMeshCFG::~SSkeletalMeshCFG() { ReleaseTriggers(); }

// Gives up one reference for each non-null slot, then empties the map so that a second call has
// nothing left to release. Both the destructor and the start of Read depend on this.
void SSkeletalMeshCFG::ReleaseTriggers()
{
    for (auto& e : m_TriggerDescs)
        for (SMeshAnimTrigger* t : e.second.m_Triggers)
            if (t)
                t->Release();
    m_TriggerDescs.clear();
}

void SSkeletalMeshCFG::Serialize(SArchive& ar)
{
    // The base part comes first in both directions, since the body has no marker of its own to be
    // found by.
    SGraphicObject::Serialize(ar);
    if (ar.IsStoring())
        Write(ar);
    else
        Read(ar);
}

// Has no version branches: it writes the offset tables without the leading text, leaves out the
// old box block and ends with the UI boxes. The version stored with the archive must therefore be
// one for which Read expects exactly that layout.
void SSkeletalMeshCFG::Write(SArchive& ar)
{
    ar << static_cast<uint32_t>(m_AttachedDescs.size());
    for (auto& e : m_AttachedDescs) {
        ar << e.first << e.second.m_Name << static_cast<uint32_t>(e.second.m_Infos.size());
        for (auto& info : e.second.m_Infos) {
            ar << info.first;
            info.second.Write(ar);
        }
    }
    ar << static_cast<uint32_t>(m_SequenceGroups.size());
    for (auto& e : m_SequenceGroups) {
        ar << e.first << e.second.m_Name << static_cast<uint32_t>(e.second.m_Sequences.size());
        for (auto& s : e.second.m_Sequences)
            ar << s.first << s.second.m_SequenceName << s.second.m_Value << s.second.m_PlayParam;
    }
    ar << m_DefaultGroupName;
    ar << static_cast<uint32_t>(m_TriggerDescs.size());
    for (auto& e : m_TriggerDescs) {
        ar << e.first << e.second.m_SequenceName << static_cast<uint32_t>(e.second.m_Triggers.size());
        // Null slots are passed on too, because the count written above includes them.
        for (SMeshAnimTrigger* t : e.second.m_Triggers)
            SWriteEmbeddedObject(ar, t);
    }
    ar << static_cast<uint32_t>(m_BoneProperties.size());
    for (const SBoneProperty& p : m_BoneProperties)
        ar << p.m_UpperBody << p.m_Value << p.m_YawWeight;
    ar << static_cast<uint32_t>(m_OffsetTranslations.size());
    for (auto& e : m_OffsetTranslations) {
        ar << e.first << static_cast<uint32_t>(e.second.m_Offsets.size());
        // Each offset goes out as three words, so two offsets make six. This needs SVector3 to be
        // three packed floats.
        skelio::WriteWords(ar, e.second.m_Offsets.data(), e.second.m_Offsets.size() * 3);
    }
    ar << static_cast<uint32_t>(m_SequenceSpeeds.size());
    for (auto& e : m_SequenceSpeeds) {
        ar << e.first << e.second.m_MoveSpeed << e.second.m_Name << e.second.m_Axis
           << static_cast<uint32_t>(e.second.m_Samples.size());
        skelio::WriteWords(ar, e.second.m_Samples.data(), e.second.m_Samples.size());
    }
    ar << static_cast<uint32_t>(m_GroupColorMaps.size());
    for (auto& e : m_GroupColorMaps) {
        ar << e.first;
        // Names in the colour maps and vertex tracks use the Name64 pair rather than the text
        // pair, and Read has to use the matching call for each.
        SWriteName64(ar, e.second.m_Name);
        ar << static_cast<uint32_t>(e.second.m_Colors.size());
        for (auto& c : e.second.m_Colors) {
            ar << c.first << c.second.m_Color;
            SWriteName64(ar, c.second.m_Name);
        }
    }
    ar << m_Reserved0;
    ar << static_cast<uint32_t>(m_VertexTracks.size());
    for (auto& e : m_VertexTracks) {
        ar << e.first << e.second.m_Duration << static_cast<uint32_t>(e.second.m_Keys.size());
        for (const SVertexPosKeyFrame& k : e.second.m_Keys) {
            ar << k.m_Time;
            SWriteName64(ar, k.m_Name);
            ar << static_cast<uint32_t>(k.m_Refs.size());
            for (const SVertexPosRef& r : k.m_Refs) {
                SWriteName64(ar, r.m_Name);
                ar << r.m_Weight;
            }
        }
        // The track name is stored after the keys, not next to the track's key and duration as in
        // other tables.
        ar << e.second.m_Name;
    }
    ar << static_cast<uint32_t>(m_UiBoxes.size());
    for (const SRenderUiBoxInfo& b : m_UiBoxes) {
        skelio::Write(ar, b.m_HalfSize);
        skelio::Write(ar, b.m_Center);
        ar << b.m_Name;
    }
}

// Reads the tables in the order Write stores them and returns at the first failure. A table is
// replaced only once its own count has been read, so after a failure the later tables keep their
// former contents, except the triggers, which are released at the start. The closing pass over the
// triggers is then not reached either.
void SSkeletalMeshCFG::Read(SArchive& ar)
{
    const int version = ar.Version();
    uint32_t count = 0;
    uint32_t key = 0;
    ReleaseTriggers();

    if (!ReadCount(ar, count, kMinEntry + kMinText + 4))
        return;
    m_AttachedDescs.clear();
    for (uint32_t i = 0; i < count; ++i) {
        SMeshAttachedDesc desc;
        uint32_t infos = 0;
        // The minimum for an attachment is its key plus 24 bytes, 28 in all. Real records are
        // longer, as two vectors alone fill the 24, so this is only a lower bound.
        if (!SArRead(ar, key) || !SArReadText(ar, desc.m_Name) || !ReadCount(ar, infos, kMinEntry + 24))
            return;
        for (uint32_t j = 0; j < infos; ++j) {
            uint32_t infoKey = 0;
            SSkelMeshAttachedInfo info;
            if (!SArRead(ar, infoKey) || !info.Read(ar))
                return;
            desc.m_Infos[infoKey] = info;
        }
        // The group is built in a local and stored once complete, so a failure inside it leaves no
        // half-read group in the map.
        m_AttachedDescs[key] = desc;
    }

    if (!ReadCount(ar, count, kMinEntry + kMinText + 4))
        return;
    m_SequenceGroups.clear();
    for (uint32_t i = 0; i < count; ++i) {
        SSequenceGroupDesc group;
        uint32_t actions = 0;
        if (!SArRead(ar, key) || !SArReadText(ar, group.m_Name) || !ReadCount(ar, actions, kMinEntry + 12))
            return;
        // Records with the same key override each other in file order, and an incomplete one also
        // removes a complete one read before it.
        for (uint32_t j = 0; j < actions; ++j) {
            uint32_t actionKey = 0;
            SSequenceInfo info;
            if (!SArRead(ar, actionKey) || !SArReadText(ar, info.m_SequenceName) || !SArRead(ar, info.m_Value) ||
                !SArReadText(ar, info.m_PlayParam))
                return;
            // An action without its sequence or parameter is never found.
            if (info.m_SequenceName.empty() || info.m_PlayParam.empty())
                group.m_Sequences.erase(actionKey);
            else
                group.m_Sequences[actionKey] = info;
        }
        m_SequenceGroups[key] = group;
    }

    if (!SArReadText(ar, m_DefaultGroupName))
        return;

    if (!ReadCount(ar, count, kMinEntry + kMinText + 4))
        return;
    // No clear is needed here, because ReleaseTriggers has already emptied the map.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t triggers = 0;
        if (!SArRead(ar, key))
            return;
        SMeshAnimTriggersDesc& desc = m_TriggerDescs[key];
        // A key that occurs twice reaches the same entry again. The references taken for the first
        // record are released before its slots are dropped, otherwise those triggers would leak.
        for (SMeshAnimTrigger* t : desc.m_Triggers)
            if (t)
                t->Release();
        desc.m_Triggers.clear();
        if (!SArReadText(ar, desc.m_SequenceName) || !ReadCount(ar, triggers, 4))
            return;
        for (uint32_t j = 0; j < triggers; ++j) {
            SGraphicObject* object = nullptr;
            SReadEmbeddedObject(ar, &object);
            // The kind test follows the registry, whose entry of a key frame names the trigger
            // class as its parent: only an object that is a trigger in fact is kept as one.
            SMeshAnimTrigger* trigger = object && object->IsKindOf(&ZNV_RUNTIME_CLASS(SMeshAnimTrigger))
                                            ? dynamic_cast<SMeshAnimTrigger*>(object)
                                            : nullptr;
            // An object of another kind is not kept, so the reference received from the read is
            // given back here.
            if (object && !trigger)
                object->Release();
            if (trigger)
                trigger->SetSequenceName(desc.m_SequenceName.c_str());
            // A null is stored as well, which keeps the slot positions and the count as they were
            // in the file. Callers must test each slot.
            desc.m_Triggers.push_back(trigger);
            // Checked after the push, so that an object from a failed read already belongs to the
            // map and ReleaseTriggers will free it.
            if (SArFailed())
                return;
        }
    }

    if (!ReadCount(ar, count, 12))
        return;
    // Every entry starts from its defaults, so if the loop stops early the remaining ones are
    // default values and not leftovers of an earlier load.
    m_BoneProperties.assign(count, SBoneProperty());
    for (SBoneProperty& p : m_BoneProperties)
        if (!SArRead(ar, p.m_UpperBody) || !SArRead(ar, p.m_Value) || !SArRead(ar, p.m_YawWeight))
            return;

    if (!ReadCount(ar, count, kMinEntry + 4))
        return;
    m_OffsetTranslations.clear();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offsets = 0;
        if (!SArRead(ar, key))
            return;
        // Older files have a text between the key and the count. It is read only to move past it;
        // without this its bytes would be taken for the offset count.
        if (version < SMeshAnimOffsetTranslationDesc::VERSION_NO_LEADING_TEXT) {
            std::string dropped;
            if (!SArReadText(ar, dropped))
                return;
        }
        if (!ReadCount(ar, offsets, 12))
            return;
        // Filled directly in the map, unlike the tables built in a local. A repeated key reuses
        // the entry, and the resize and read replace its former offsets.
        SMeshAnimOffsetTranslationDesc& desc = m_OffsetTranslations[key];
        desc.m_Offsets.resize(offsets);
        if (!skelio::ReadWords(ar, desc.m_Offsets.data(), size_t(offsets) * 3))
            return;
    }

    // The minimum of 20 is five 4-byte items: key, move speed, name, axis and sample count.
    if (!ReadCount(ar, count, kMinEntry + 16))
        return;
    m_SequenceSpeeds.clear();
    for (uint32_t i = 0; i < count; ++i) {
        SSequenceSpeed speed;
        uint32_t samples = 0;
        if (!SArRead(ar, key) || !SArRead(ar, speed.m_MoveSpeed) || !SArReadText(ar, speed.m_Name) ||
            !SArRead(ar, speed.m_Axis) || !ReadCount(ar, samples, 4))
            return;
        speed.m_Samples.resize(samples);
        if (!skelio::ReadWords(ar, speed.m_Samples.data(), samples))
            return;
        m_SequenceSpeeds[key] = speed;
    }

    if (!ReadCount(ar, count, kMinEntry + kMinText + 4))
        return;
    m_GroupColorMaps.clear();
    for (uint32_t i = 0; i < count; ++i) {
        SGroupColorMapDesc desc;
        uint32_t colors = 0;
        if (!SArRead(ar, key) || !SArReadName64(ar, desc.m_Name) || !ReadCount(ar, colors, 12))
            return;
        for (uint32_t j = 0; j < colors; ++j) {
            uint32_t colorKey = 0;
            SAttachColor color;
            if (!SArRead(ar, colorKey) || !SArRead(ar, color.m_Color) || !SArReadName64(ar, color.m_Name))
                return;
            desc.m_Colors[colorKey] = color;
        }
        m_GroupColorMaps[key] = desc;
    }

    if (!SArRead(ar, m_Reserved0))
        return;

    // The minimum of 16 covers the key, the duration, the key frame count and the name that comes
    // after the frames.
    if (!ReadCount(ar, count, kMinEntry + 12))
        return;
    m_VertexTracks.clear();
    for (uint32_t i = 0; i < count; ++i) {
        SVertexTrack track;
        uint32_t keys = 0;
        if (!SArRead(ar, key) || !SArRead(ar, track.m_Duration) || !ReadCount(ar, keys, 12))
            return;
        track.m_Keys.resize(keys);
        for (SVertexPosKeyFrame& k : track.m_Keys) {
            uint32_t refs = 0;
            if (!SArRead(ar, k.m_Time) || !SArReadName64(ar, k.m_Name) || !ReadCount(ar, refs, 8))
                return;
            k.m_Refs.resize(refs);
            for (SVertexPosRef& r : k.m_Refs)
                if (!SArReadName64(ar, r.m_Name) || !SArRead(ar, r.m_Weight))
                    return;
        }
        if (!SArReadText(ar, track.m_Name))
            return;
        m_VertexTracks[key] = track;
    }

    // Files up to and including this version hold a block of 28-byte records that is no longer
    // kept. It is skipped word by word, 3 records being 21 words, so that the stream stands at the
    // next block.
    if (version <= VERSION_LAST_SEQUENCE_BOXES) {
        if (!ReadCount(ar, count, 28))
            return;
        for (uint32_t i = 0; i < count * 7; ++i)
            if (!skelio::Skip4(ar))
                return;
    }
    // Cleared outside the version test, so that loading a file without UI boxes does not leave
    // those of an earlier load.
    m_UiBoxes.clear();
    if (version >= VERSION_UI_BOXES) {
        // The minimum of 28 is two vectors of 12 bytes plus a 4-byte text.
        if (!ReadCount(ar, count, 28))
            return;
        m_UiBoxes.resize(count);
        for (SRenderUiBoxInfo& b : m_UiBoxes)
            if (!skelio::Read(ar, b.m_HalfSize) || !skelio::Read(ar, b.m_Center) || !SArReadText(ar, b.m_Name))
                return;
    }

    // Runs only after the whole body has been read. The triggers came embedded in this stream, so
    // their completion call is made by hand, with no data and result 1, and PostLoad follows it,
    // when the sequence name is already set.
    for (auto& e : m_TriggerDescs) {
        for (SMeshAnimTrigger* t : e.second.m_Triggers) {
            if (t == nullptr)
                continue;
            t->SetSequenceName(e.second.m_SequenceName.c_str());
            t->FileOverlapAsynComplete(nullptr, 1);
            t->PostLoad();
        }
    }
}

// An estimate: strings count by length and not by capacity, the overhead of map nodes is left out,
// and so are some attachment members, such as the action links. Triggers report their own size.
uint32_t SSkeletalMeshCFG::GetMemBytes()
{
    size_t bytes = sizeof(*this) + m_DefaultGroupName.size();
    for (auto& e : m_AttachedDescs) {
        bytes += sizeof(e) + e.second.m_Name.size();
        for (auto& i : e.second.m_Infos)
            bytes += sizeof(i) + i.second.m_BoneName.size() + i.second.m_Name.size() + i.second.m_ClassName.size() +
                     i.second.m_ResourceName.size() + i.second.m_Skins.size() * sizeof(SSkelMeshMaterial);
    }
    for (auto& e : m_SequenceGroups) {
        bytes += sizeof(e) + e.second.m_Name.size();
        for (auto& s : e.second.m_Sequences)
            bytes += sizeof(s) + s.second.m_SequenceName.size() + s.second.m_PlayParam.size();
    }
    for (auto& e : m_TriggerDescs) {
        bytes += sizeof(e) + e.second.m_SequenceName.size() + e.second.m_Triggers.size() * sizeof(void*);
        for (SMeshAnimTrigger* t : e.second.m_Triggers)
            if (t)
                bytes += t->GetMemBytes();
    }
    bytes += m_BoneProperties.size() * sizeof(SBoneProperty);
    for (auto& e : m_OffsetTranslations)
        bytes += sizeof(e) + e.second.m_Offsets.size() * sizeof(SVector3);
    for (auto& e : m_SequenceSpeeds)
        bytes += sizeof(e) + e.second.m_Name.size() + e.second.m_Samples.size() * sizeof(float);
    for (auto& e : m_GroupColorMaps)
        bytes += sizeof(e) + e.second.m_Colors.size() * sizeof(SAttachColor);
    for (auto& e : m_VertexTracks) {
        bytes += sizeof(e) + e.second.m_Name.size();
        for (auto& k : e.second.m_Keys)
            bytes += sizeof(k) + k.m_Refs.size() * sizeof(SVertexPosRef);
    }
    for (auto& b : m_UiBoxes)
        bytes += sizeof(b) + b.m_Name.size();
    return static_cast<uint32_t>(bytes);
}

// ---- Lookups -------------------------------------------------------------------------------------

std::map<uint32_t, SSkelMeshAttachedInfo>* SSkeletalMeshCFG::FindAttachedGroup(const char* name)
{
    // Only null is refused here; an empty name is hashed and looked up like any other. The result
    // points into the map and is valid until the entry is removed, which a new Read does.
    if (name == nullptr)
        return nullptr;
    auto it = m_AttachedDescs.find(SSkelNameCrc(name));
    return it == m_AttachedDescs.end() ? nullptr : &it->second.m_Infos;
}

// Takes ready-made keys, so a caller that keeps the hashes can search without hashing the names
// again. Either level missing gives null.
SSkelMeshAttachedInfo* SSkeletalMeshCFG::FindAttachedInfo(uint32_t groupCrc, uint32_t nameCrc)
{
    auto group = m_AttachedDescs.find(groupCrc);
    if (group == m_AttachedDescs.end())
        return nullptr;
    auto it = group->second.m_Infos.find(nameCrc);
    return it == group->second.m_Infos.end() ? nullptr : &it->second;
}

SSkelMeshAttachedInfo* SSkeletalMeshCFG::FindAttachedInfoByName(const char* groupName, const char* name)
{
    // Needed because SSkelNameCrc turns null into key 0, which would otherwise be searched for as
    // a normal key.
    if (groupName == nullptr || name == nullptr)
        return nullptr;
    return FindAttachedInfo(SSkelNameCrc(groupName), SSkelNameCrc(name));
}

SSequenceGroupDesc* SSkeletalMeshCFG::FindSequenceGroup(const char* name)
{
    // An empty name counts as no group and is not looked up.
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    auto it = m_SequenceGroups.find(SSkelNameCrc(name));
    return it == m_SequenceGroups.end() ? nullptr : &it->second;
}

// Returns the slots of the sequence as a borrowed array that may contain nulls, with no reference
// added. A sequence with an empty list gives null, the same as an unknown one. The count is
// optional and is written only on success, so callers must test the pointer before using it.
SMeshAnimTrigger** SSkeletalMeshCFG::FindTriggers(const char* sequenceName, uint32_t* count)
{
    if (sequenceName == nullptr || sequenceName[0] == '\0')
        return nullptr;
    auto it = m_TriggerDescs.find(SSkelNameCrc(sequenceName));
    if (it == m_TriggerDescs.end() || it->second.m_Triggers.empty())
        return nullptr;
    if (count)
        *count = static_cast<uint32_t>(it->second.m_Triggers.size());
    return it->second.m_Triggers.data();
}

SSequenceSpeed* SSkeletalMeshCFG::FindSequenceSpeed(const char* sequenceName)
{
    if (sequenceName == nullptr)
        return nullptr;
    // The key is hashed from the sequence name passed in; the name stored inside the entry is not
    // compared.
    auto it = m_SequenceSpeeds.find(SSkelNameCrc(sequenceName));
    return it == m_SequenceSpeeds.end() ? nullptr : &it->second;
}
