// Animation sequence and animation set bodies, the sequence lookup and memory estimates.
#include "engine/skeletal/skel_animation.h"

#include <cstring>

#include "base/crc32.h"
#include "engine/skeletal/skel_io.h"

// Loads, stores and looks up animation sets. SSkelAnimation::Serialize reads the bone list and
// then the embedded sequences; each sequence reads its own fields and leaves the key frames to
// SAnimMoveChunk. Storing writes the same order. Sequences are filed under the CRC of their name,
// the same key FindSequence computes from the name asked for. The set holds one reference per
// sequence and gives them back through ReleaseSequences, on destruction and before a new list is
// read. A failed read ends the loading and keeps what was filled so far.
static_assert(sizeof(SQuaternion) == 16 && sizeof(SVector3) == 12, "key arrays are read as raw floats");

namespace {

// The name must not be null, since strlen reads it at once; the terminating zero is not part of
// the hash.
uint32_t NameCrc(const char* name)
{
    return SToCrc32(name, static_cast<int>(strlen(name)));
}

}  // namespace

// ---- SAnimMoveChunk ------------------------------------------------------------------------------

void SAnimMoveChunk::Clear()
{
    // The inner arrays are emptied first, then the tracks themselves; m_Vector, m_Duration and
    // m_Value keep their values.
    for (SKeyFrameTrack& t : m_Tracks) {
        t.m_Rotations.clear();
        t.m_Positions.clear();
        t.m_Times.clear();
    }
    m_Tracks.clear();
}

// False at the first piece that cannot be read. The tracks filled up to then stay, so after a
// false result the chunk may be partly filled.
bool SAnimMoveChunk::Read(SArchive& ar)
{
    uint32_t count = 0;
    // Sixteen bytes is the least a track takes: its bone word and three counts of empty arrays. A
    // count of 100 thus needs 1600 bytes left, or it is refused before the resize below allocates
    // anything.
    if (!skelio::Read(ar, m_Vector) || !SArRead(ar, m_Duration) || !SArRead(ar, m_Value) ||
        !skelio::ReadCount(ar, count, 16))
        return false;
    m_Tracks.resize(count);
    for (SKeyFrameTrack& t : m_Tracks) {
        uint32_t n = 0;
        if (!SArRead(ar, t.m_Bone) || !skelio::ReadCount(ar, n, 16))
            return false;
        t.m_Rotations.assign(n, SQuaternion(0, 0, 0, 1));
        // Four floats per rotation: n = 10 reads 40 words, 160 bytes. The same n then receives the
        // position count, so each array must be sized and filled before the next count is read.
        if (!skelio::ReadWords(ar, t.m_Rotations.data(), size_t(n) * 4) || !skelio::ReadCount(ar, n, 12))
            return false;
        t.m_Positions.resize(n);
        if (!skelio::ReadWords(ar, t.m_Positions.data(), size_t(n) * 3) || !skelio::ReadCount(ar, n, 4))
            return false;
        t.m_Times.resize(n);
        if (!skelio::ReadWords(ar, t.m_Times.data(), n))
            return false;
    }
    return true;
}

// Mirrors Read: each array goes out as its count followed by its raw words. A change of order here
// needs the same change in Read, or stored sets no longer load.
void SAnimMoveChunk::Write(SArchive& ar) const
{
    skelio::Write(ar, m_Vector);
    ar << m_Duration << m_Value << static_cast<uint32_t>(m_Tracks.size());
    for (const SKeyFrameTrack& t : m_Tracks) {
        ar << t.m_Bone << static_cast<uint32_t>(t.m_Rotations.size());
        skelio::WriteWords(ar, t.m_Rotations.data(), t.m_Rotations.size() * 4);
        ar << static_cast<uint32_t>(t.m_Positions.size());
        skelio::WriteWords(ar, t.m_Positions.data(), t.m_Positions.size() * 3);
        ar << static_cast<uint32_t>(t.m_Times.size());
        skelio::WriteWords(ar, t.m_Times.data(), t.m_Times.size());
    }
}

// ---- SAnimSequence -------------------------------------------------------------------------------

ZNV_IMPLEMENT_CLASS(SAnimSequence)

void SAnimSequence::Serialize(SArchive& ar)
{
    SGraphicObject::Serialize(ar);
    if (ar.IsStoring()) {
        // The stored order differs from the declaration order: m_Option5 comes before m_Vector,
        // m_Option4 after m_Value. The fields carry no tags, so the reads below must follow
        // exactly this order.
        ar << m_Reserved0 << m_FrameCount << m_FrameRate << m_BlendTime << m_Option1 << m_Text;
        ar << m_AnimatesRoot << m_MoveType << m_Flags << m_Option2 << m_Option3 << m_IsOffsetTranslation
           << m_Option5;
        skelio::Write(ar, m_Vector);
        ar << m_Value << m_Option4 << m_NoTransition;
        m_Chunk.Write(ar);
        return;
    }
    // The text has to be consumed although nobody keeps it; otherwise all fields after it would be
    // read from the wrong position.
    if (ar.Version() < VERSION_NO_LEADING_TEXT) {
        std::string dropped;
        if (!SArReadText(ar, dropped))
            return;
    }
    if (!SArRead(ar, m_Reserved0) || !SArRead(ar, m_FrameCount) || !SArRead(ar, m_FrameRate) ||
        !SArRead(ar, m_BlendTime) || !SArRead(ar, m_Option1) || !SArReadText(ar, m_Text))
        return;
    if (!SArRead(ar, m_AnimatesRoot) || !SArRead(ar, m_MoveType) || !SArRead(ar, m_Flags) ||
        !SArRead(ar, m_Option2) || !SArRead(ar, m_Option3) || !SArRead(ar, m_IsOffsetTranslation) ||
        !SArRead(ar, m_Option5))
        return;
    if (!skelio::Read(ar, m_Vector) || !SArRead(ar, m_Value) || !SArRead(ar, m_Option4) ||
        !SArRead(ar, m_NoTransition))
        return;
    // Emptied first, so that a read failing before the track list does not leave the tracks of the
    // former content.
    m_Chunk.Clear();
    m_Chunk.Read(ar);
}

// Copies into an existing sequence. Returns 0 for a null target or one of another class, leaving
// it untouched, and 1 after the copy; the target's own key frames stay as they were.
int SAnimSequence::Clone(SGraphicObject* target)
{
    if (target == nullptr || !target->IsKindOf(&ZNV_RUNTIME_CLASS(SAnimSequence)))
        return 0;
    SAnimSequence* s = static_cast<SAnimSequence*>(target);
    s->SetName(GetName());
    s->m_Reserved0 = m_Reserved0;
    s->m_FrameCount = m_FrameCount;
    s->m_FrameRate = m_FrameRate;
    s->m_Text = m_Text;
    s->m_Option1 = m_Option1;
    s->m_BlendTime = m_BlendTime;
    s->m_AnimatesRoot = m_AnimatesRoot;
    s->m_Flags = m_Flags;
    s->m_MoveType = m_MoveType;
    s->m_Option2 = m_Option2;
    s->m_Option3 = m_Option3;
    s->m_Option4 = m_Option4;
    s->m_Option5 = m_Option5;
    s->m_IsOffsetTranslation = m_IsOffsetTranslation;
    s->m_Vector = m_Vector;
    s->m_Value = m_Value;
    return 1;
}

// An estimate from the elements in use, not the capacity of the arrays. A track with 10 rotations,
// 10 positions and 10 times adds 160 + 120 + 40 = 320 bytes.
uint32_t SAnimSequence::GetMemBytes()
{
    size_t bytes = sizeof(*this) + m_Text.size();
    for (const SKeyFrameTrack& t : m_Chunk.m_Tracks)
        bytes += t.m_Rotations.size() * sizeof(SQuaternion) + t.m_Positions.size() * sizeof(SVector3) +
                 t.m_Times.size() * sizeof(float);
    return static_cast<uint32_t>(bytes);
}

// ---- SSkelAnimation ------------------------------------------------------------------------------

ZNV_IMPLEMENT_CLASS(SSkelAnimation)

SSkelAnimation::~SSkelAnimation() { ReleaseSequences(); }

// Clearing the map after the releases leaves no pointer behind, so a second call does nothing.
void SSkelAnimation::ReleaseSequences()
{
    for (auto& entry : m_Sequences)
        entry.second->Release();
    m_Sequences.clear();
}

void SSkelAnimation::Serialize(SArchive& ar)
{
    SGraphicObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<uint32_t>(m_Bones.size());
        for (const SAnimBone& b : m_Bones)
            ar << b.m_Name << b.m_Value << b.m_NameCRC;
        ar << static_cast<uint32_t>(m_Sequences.size());
        for (auto& entry : m_Sequences)
            SWriteEmbeddedObject(ar, entry.second);
        return;
    }
    uint32_t count = 0;
    // A bone takes at least its text length, value and CRC.
    if (!skelio::ReadCount(ar, count, 12))
        return;
    m_Bones.assign(count, SAnimBone());
    for (SAnimBone& b : m_Bones) {
        if (!SArReadText(ar, b.m_Name))
            return;
        // Older files hold four more bytes between a bone's name and its value.
        if (ar.Version() < VERSION_NO_BONE_PAD && !skelio::Skip4(ar))
            return;
        if (!SArRead(ar, b.m_Value) || !SArRead(ar, b.m_NameCRC))
            return;
        // The stored CRC is read only to move past it; the one kept is computed here, so it
        // matches the name.
        b.m_NameCRC = NameCrc(b.m_Name.c_str());
    }
    // The former sequences go only once the bones have been read; a failure in the bone list
    // leaves them in place.
    ReleaseSequences();
    if (!skelio::ReadCount(ar, count, 4))
        return;
    for (uint32_t i = 0; i < count; ++i) {
        SGraphicObject* object = nullptr;
        SReadEmbeddedObject(ar, &object);
        // A failed read may still have handed out an object, and its reference must be given back.
        if (SArFailed()) {
            if (object)
                object->Release();
            return;
        }
        if (object == nullptr)
            continue;
        // An embedded object of another class is dropped and loading goes on with the next one.
        if (!object->IsKindOf(&ZNV_RUNTIME_CLASS(SAnimSequence))) {
            object->Release();
            continue;
        }
        // A successful emplace passes the object's reference to the map; a refused one leaves it
        // here to be released.
        const uint32_t key = NameCrc(object->GetName());
        // Of two sequences with one key the first read stays.
        if (!m_Sequences.emplace(key, static_cast<SAnimSequence*>(object)).second)
            object->Release();
    }
}

SAnimSequence* SSkelAnimation::FindSequence(const char* name) const
{
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    auto it = m_Sequences.find(NameCrc(name));
    return it == m_Sequences.end() ? nullptr : it->second;
}

uint32_t SSkelAnimation::GetNameCRC()
{
    // All bits set means not computed yet. Call this once the name is final: a later name does not
    // change the kept value.
    if (m_NameCRC == 0xFFFFFFFFu)
        m_NameCRC = NameCrc(GetName());
    return m_NameCRC;
}

uint32_t SSkelAnimation::GetMemBytes()
{
    size_t bytes = sizeof(*this);
    for (const SAnimBone& b : m_Bones)
        bytes += sizeof(SAnimBone) + b.m_Name.size();
    for (auto& entry : m_Sequences)
        bytes += sizeof(entry) + entry.second->GetMemBytes();
    return static_cast<uint32_t>(bytes);
}
