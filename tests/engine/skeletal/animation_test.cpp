// Animation sets and sequences: the file round trip, the first of two sequences with one key,
// the old leading text, defaults, lookups and cloning.
#include <gtest/gtest.h>

#include "base/crc32.h"
#include "engine/skeletal/skel_animation.h"
#include "tests/engine/skeletal/skel_test_util.h"

using skeltest::Load;
using znvtest::Le32;
using znvtest::ResourceImage;
using znvtest::Text;

// Compares whole files as bytes, so a field that the reader drops or changes shows up when the set
// is written again. A field missing on both sides would still give equal bytes, which is why some
// bones, tracks and names are also checked by value.
TEST(SkelAnimationTest, SavedFileReadsBackByteIdentical)
{
    znvtest::EngineDataRoot root;
    SSkelAnimation* set = znvtest::MakeAnimationSet("hero");
    ASSERT_TRUE(znvtest::SaveResource(set));
    const std::string file = znvtest::ReadResourceFile(set);
    EXPECT_EQ(file.substr(0, 4), "ZNVN");

    SSkelAnimation* back = Load<SSkelAnimation>("hero", file);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(znvtest::ResourceBytes(back), file);
    ASSERT_EQ(back->m_Bones.size(), 3u);
    EXPECT_EQ(back->m_Bones[1].m_NameCRC, SToCrc32("Bip01 Spine", 11));
    SAnimSequence* idle = back->FindSequence("idle");
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->m_FrameCount, 30u);
    ASSERT_EQ(idle->m_Chunk.m_Tracks.size(), 3u);
    EXPECT_EQ(idle->m_Chunk.m_Tracks[2].m_Positions[0].x, 2.0f);
    // An empty, a null and an unknown name all answer null instead of failing, so callers have to
    // check the result.
    EXPECT_EQ(back->FindSequence(""), nullptr);
    EXPECT_EQ(back->FindSequence(nullptr), nullptr);
    EXPECT_EQ(back->FindSequence("jump"), nullptr);
    set->Release();
    back->Release();
}

namespace {

// A sequence body as the writer stores it, with its frame count as the mark.
std::string SequenceBody(uint32_t frames)
{
    SAnimSequence s;
    s.m_FrameCount = frames;
    // Yields the body alone. Class name and key are put in front by Embedded, so one body can be
    // stored under different keys.
    return znvtest::BodyBytes(&s);
}

// Builds one stored entry in the order word 1, class name, key, body. The body is appended
// untouched and may be empty.
std::string Embedded(const std::string& className, const std::string& name, const std::string& body)
{
    return Le32(1) + Text(className) + Text(name) + body;
}

}  // namespace

// Both "attack" entries differ only in their frame count, 11 and 22, so the count that is found
// tells which one was kept.
TEST(SkelAnimationTest, FirstOfTwoSequencesWithOneKeyWins)
{
    // The leading words are 0 bones and 3 entries. Only one sequence may come out of the three:
    // the second has a key already taken, and the last is of another class.
    const std::string body = Le32(0) + Le32(3) + Embedded("SAnimSequence", "attack", SequenceBody(11)) +
                             Embedded("SAnimSequence", "attack", SequenceBody(22)) +
                             Embedded("SSkelAttached", "other", "");
    SSkelAnimation* set = Load<SSkelAnimation>("set", ResourceImage("set", body));
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->m_Sequences.size(), 1u);
    EXPECT_EQ(set->FindSequence("attack")->m_FrameCount, 11u);
    set->Release();
}

TEST(SkelAnimationTest, OldSequencesStartWithADroppedText)
{
    // Version 319 is the last with the leading text and 320 the first without it, so the pair pins
    // both sides of the limit.
    struct Case {
        uint32_t version;
        bool leading;
    } cases[] = {{319, true}, {320, false}, {333, false}};
    for (const Case& c : cases) {
        // Bones of files up to 319 carry a pad word; this set has none.
        const std::string seq = (c.leading ? Text("old exporter") : std::string()) + SequenceBody(42);
        const std::string body = Le32(0) + Le32(1) + Embedded("SAnimSequence", "walk", seq);
        SSkelAnimation* set = Load<SSkelAnimation>("set", ResourceImage("set", body, c.version));
        ASSERT_NE(set, nullptr) << c.version;
        ASSERT_NE(set->FindSequence("walk"), nullptr) << c.version;
        // If the text were left unread in a 319 file, or skipped in a later one, the fields behind
        // it would shift and the count would not be 42.
        EXPECT_EQ(set->FindSequence("walk")->m_FrameCount, 42u) << c.version;
        set->Release();
    }
    // A bone of a 319 file: name, pad, value, CRC.
    const std::string body = Le32(1) + Text("Bip01") + Le32(0xDEAD) + Le32(5) + Le32(0) + Le32(0);
    SSkelAnimation* set = Load<SSkelAnimation>("set", ResourceImage("set", body, 319));
    ASSERT_NE(set, nullptr);
    // Had the pad been taken for the value, 0xDEAD would stand here instead of 5.
    EXPECT_EQ(set->m_Bones[0].m_Value, 5u);
    // The file stores 0 as the CRC, so the expected number can only come from hashing the name
    // while loading.
    EXPECT_EQ(set->m_Bones[0].m_NameCRC, SToCrc32("Bip01", 5));
    set->Release();
}

TEST(SkelAnimationTest, FreshSequenceDefaultsAndClone)
{
    SAnimSequence fresh;
    EXPECT_EQ(fresh.m_FrameRate, 30.0f);
    EXPECT_EQ(fresh.m_BlendTime, 0.1f);
    EXPECT_EQ(fresh.m_MoveType, 1u);
    EXPECT_EQ(fresh.m_AnimatesRoot, 1u);

    SSkelAnimation* set = znvtest::MakeAnimationSet("hero");
    SAnimSequence* idle = set->FindSequence("idle");
    SAnimSequence* target = new SAnimSequence;
    // This flag and the track with bone 99 mark the target's own data. Clone has to leave both
    // alone while it overwrites name, frame count and text.
    target->m_NoTransition = 0;
    SKeyFrameTrack own;
    own.m_Bone = 99;
    target->m_Chunk.m_Tracks.push_back(own);
    EXPECT_EQ(idle->Clone(target), 1);
    EXPECT_STREQ(target->GetName(), "idle");
    EXPECT_EQ(target->m_FrameCount, 30u);
    EXPECT_EQ(target->m_Text, "clip");
    EXPECT_EQ(target->m_IsOffsetTranslation, 1u);
    EXPECT_EQ(target->m_NoTransition, 0u);
    ASSERT_EQ(target->m_Chunk.m_Tracks.size(), 1u);
    EXPECT_EQ(target->m_Chunk.m_Tracks[0].m_Bone, 99u);
    // A target of another class is refused with 0.
    EXPECT_EQ(idle->Clone(set), 0);
    EXPECT_GT(set->GetMemBytes(), idle->GetMemBytes());
    target->Release();
    set->Release();
}
