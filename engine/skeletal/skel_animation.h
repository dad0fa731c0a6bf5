// Animation sets (SSkelAnimation) and their embedded sequences (SAnimSequence) with key-frame data.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/graphic_object.h"
#include "engine/core/math.h"

// Keys of one bone; the n-th track drives the n-th bone of the set.
struct SKeyFrameTrack {
    uint32_t m_Bone = 0;
    std::vector<SQuaternion> m_Rotations;
    std::vector<SVector3> m_Positions;
    std::vector<float> m_Times;  // ascending, non-negative
};

struct SAnimMoveChunk {
    SVector3 m_Vector;
    float m_Duration = 0.0f;  // track time reached at normalised time 1
    uint32_t m_Value = 0;
    std::vector<SKeyFrameTrack> m_Tracks;

    void Clear();
    bool Read(SArchive& archive);
    void Write(SArchive& archive) const;
};

// One named clip; its object name is the sequence name.
class SAnimSequence : public SGraphicObject {
    ZNV_DECLARE_CLASS(SAnimSequence)
public:
    enum {
        // Files up to 319 start the body with a text that is dropped.
        VERSION_NO_LEADING_TEXT = 320,
    };

    SAnimSequence() = default;
    ~SAnimSequence() override { m_Chunk.Clear(); }

    void Serialize(SArchive& archive) override;
    // Copies the name and the playback fields (not m_NoTransition nor the key frames).
    int Clone(SGraphicObject* target) override;
    uint32_t GetMemBytes() override;

    uint32_t m_Reserved0 = 0;
    uint32_t m_FrameCount = 0;
    float m_FrameRate = 30.0f;
    std::string m_Text;
    uint32_t m_Option1 = 0;
    float m_BlendTime = 0.1f;
    uint32_t m_AnimatesRoot = 1;
    uint32_t m_Flags = 1;
    uint32_t m_MoveType = 1;
    uint32_t m_Option2 = 3;
    uint32_t m_Option3 = 0;
    uint32_t m_Option4 = 0;
    uint32_t m_Option5 = 0;
    uint32_t m_IsOffsetTranslation = 0;
    SVector3 m_Vector;
    float m_Value = 0.0f;
    uint32_t m_NoTransition = 0;
    SAnimMoveChunk m_Chunk;
};

struct SAnimBone {
    std::string m_Name;
    uint32_t m_Value = 0;
    uint32_t m_NameCRC = 0;  // CRC-32 of m_Name, recomputed on read
};

// An animation set resource ("Animation/<name>.SSkelAnimation").
class SSkelAnimation : public SGraphicObject {
    ZNV_DECLARE_CLASS(SSkelAnimation)
public:
    enum { VERSION_NO_BONE_PAD = 320 };

    SSkelAnimation() = default;
    ~SSkelAnimation() override;

    void Serialize(SArchive& archive) override;
    uint32_t GetMemBytes() override;

    // Null for a null or empty name or an unknown sequence.
    SAnimSequence* FindSequence(const char* name) const;
    // CRC-32 of the name, computed and kept on first use.
    uint32_t GetNameCRC();

    std::map<uint32_t, SAnimSequence*> m_Sequences;  // one reference each
    std::vector<SAnimBone> m_Bones;
    uint32_t m_NameCRC = 0xFFFFFFFFu;

private:
    void ReleaseSequences();
};
