// The body walk's runs of floats read from a body cut short: the fields before the cut are read,
// the rest keep their values, and the read is marked damaged.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/effect/body_io.h"
#include "file/archive.h"

namespace {

// n floats 1, 2, 3, ... little-endian.
std::string BodyIOFloats(int n)
{
    std::string bytes;
    for (int i = 0; i < n; ++i) {
        const float f = float(i + 1);
        uint32_t u = 0;
        std::memcpy(&u, &f, 4);
        for (int b = 0; b < 4; ++b) bytes.push_back(char((u >> (8 * b)) & 0xFF));
    }
    return bytes;
}

std::string BodyIOU32(uint32_t v)
{
    std::string bytes;
    for (int b = 0; b < 4; ++b) bytes.push_back(char((v >> (8 * b)) & 0xFF));
    return bytes;
}

struct BodyIOCase {
    const char* name;
    uint32_t bytes;  // of the body kept
};

// A range of six floats: whole, cut inside a field, cut at a field's end, empty.
TEST(BodyIOTest, RangeCutShortKeepsTheFieldsBeforeTheCut)
{
    const BodyIOCase cases[] = {{"whole", 24}, {"inside the fourth", 14}, {"after the third", 12}, {"empty", 0}};
    for (const BodyIOCase& c : cases) {
        SCOPED_TRACE(c.name);
        SArClearFailure();
        const std::string bytes = BodyIOFloats(6).substr(0, c.bytes);
        SGMemArchive archive(bytes.data(), static_cast<unsigned>(bytes.size()), 333);
        SBodyIO io(archive);
        SRangeVector r(-1.0f);
        io.Range(r);
        const float got[6] = {r.x.first, r.x.second, r.y.first, r.y.second, r.z.first, r.z.second};
        for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(got[i], (i + 1) * 4 <= c.bytes ? float(i + 1) : -1.0f) << i;
        EXPECT_EQ(SArFailed(), c.bytes < 24);
        EXPECT_EQ(io.Ok(), c.bytes == 24);
    }
    SArClearFailure();
}

// Curve keys (three values and the time each): the count is checked against what is left, and
// a body cut inside the keys stops there.
TEST(BodyIOTest, KeysCutShortStopAtTheCut)
{
    const BodyIOCase cases[] = {{"whole", 32}, {"inside the second key", 22}, {"count only", 0}};
    for (const BodyIOCase& c : cases) {
        SCOPED_TRACE(c.name);
        SArClearFailure();
        const std::string bytes = BodyIOU32(2) + BodyIOFloats(8).substr(0, c.bytes);
        SGMemArchive archive(bytes.data(), static_cast<unsigned>(bytes.size()), 333);
        SBodyIO io(archive);
        std::vector<SRotSpeedMultiplier> keys;
        io.Keys(keys);
        if (c.bytes < 32) {
            // A count larger than the bytes left is refused before any key is read.
            EXPECT_TRUE(keys.empty());
            EXPECT_TRUE(SArFailed());
            continue;
        }
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_EQ(keys[0].x, 1.0f);
        EXPECT_EQ(keys[0].time, 4.0f);
        EXPECT_EQ(keys[1].z, 7.0f);
        EXPECT_EQ(keys[1].time, 8.0f);
        EXPECT_FALSE(SArFailed());
    }
    SArClearFailure();
}

// Colour keys keep their order in the file: alpha first.
TEST(BodyIOTest, ColorKeysReadAlphaFirst)
{
    SArClearFailure();
    const std::string bytes = BodyIOU32(1) + BodyIOFloats(5);
    SGMemArchive archive(bytes.data(), static_cast<unsigned>(bytes.size()), 333);
    SBodyIO io(archive);
    std::vector<SParticleColorScale> keys;
    io.ColorKeys(keys);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].a, 1.0f);
    EXPECT_EQ(keys[0].r, 2.0f);
    EXPECT_EQ(keys[0].g, 3.0f);
    EXPECT_EQ(keys[0].b, 4.0f);
    EXPECT_EQ(keys[0].time, 5.0f);
    EXPECT_FALSE(SArFailed());
}

// After a damaged read nothing more is read, in runs as field by field.
TEST(BodyIOTest, NothingIsReadAfterDamage)
{
    SArClearFailure();
    const std::string bytes = BodyIOFloats(3);
    SGMemArchive archive(bytes.data(), static_cast<unsigned>(bytes.size()), 333);
    SBodyIO io(archive);
    SArFail("Test");
    SVector3 v(-1.0f, -1.0f, -1.0f);
    io.Vec3(v);
    EXPECT_EQ(v.x, -1.0f);
    EXPECT_EQ(v.y, -1.0f);
    EXPECT_EQ(v.z, -1.0f);
    SArClearFailure();
}

}  // namespace

// A run of plain fields (a word, a vector, a pair, a range, a float array, a word): read whole it
// gives what the fields read one by one give; cut anywhere, the fields wholly before the cut are
// read (a vector, pair or range up to its last whole float), the rest keep their values.
TEST(BodyIOTest, FieldRunCutAnywhereKeepsTheFieldsBeforeTheCut)
{
    const std::string body = BodyIOFloats(15);  // 60 bytes: the floats 1 to 15
    for (uint32_t cut = 0; cut <= body.size(); ++cut) {
        SCOPED_TRACE(cut);
        SArClearFailure();
        const std::string bytes = body.substr(0, cut);
        SGMemArchive archive(bytes.data(), static_cast<unsigned>(bytes.size()), 333);
        SBodyIO io(archive);
        float word = -1.0f;
        SVector3 v(-1, -1, -1);
        SValuePair p(-1, -1);
        SRangeVector r(-1.0f);
        float two[2] = {-1, -1};
        float last = -1.0f;
        io.Fields(word, v, p, r, two, last);
        const float got[15] = {word, v.x, v.y, v.z, p.first, p.second, r.x.first, r.x.second,
                               r.y.first, r.y.second, r.z.first, r.z.second, two[0], two[1], last};
        for (uint32_t i = 0; i < 15; ++i) EXPECT_EQ(got[i], (i + 1) * 4 <= cut ? float(i + 1) : -1.0f) << i;
        EXPECT_EQ(io.Ok(), cut == body.size());
    }
    SArClearFailure();
}
