// Patches picked out of a frame for the round-dot probes: a round dot's sides are straight over
// about half its size (one side cut off by something in front of it aside), a square's all along,
// and a patch cut off by the searched rectangle is not judged by its cut side.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/frame_capture.h"

namespace {

constexpr uint32_t kInk = 0xFF0000FFu;

// A 64 x 64 black frame with the pixels `inked` takes in red.
plat::Frame Painted(const std::function<bool(int, int)>& inked)
{
    plat::Frame f;
    f.width = f.height = 64;
    f.rgba.assign(size_t(64) * 64 * 4, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            if (!inked(x, y)) continue;
            uint8_t* p = &f.rgba[(size_t(y) * 64 + x) * 4];
            p[0] = 0xFF;
            p[3] = 0xFF;
        }
    return f;
}

std::vector<plat::Blob> Red(const plat::Frame& f, int x0, int y0, int x1, int y1, int minPixels = 1)
{
    return plat::FindBlobs(
        f, x0, y0, x1, y1, [](uint32_t rgba) { return rgba == kInk; }, minPixels);
}

bool InDisc(int x, int y, float cx, float cy, float r)
{
    const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
    return dx * dx + dy * dy <= r * r;
}

}  // namespace

TEST(FrameProbeTest, RoundDotsAreLessStraightThanSquares)
{
    const struct {
        const char* what;
        std::function<bool(int, int)> inked;
        float least, most;
    } kCases[] = {
        {"a dot 16 across", [](int x, int y) { return InDisc(x, y, 20, 20, 8); }, 0.0f, 0.7f},
        {"a dot 10 across", [](int x, int y) { return InDisc(x, y, 20, 20, 5); }, 0.0f, 0.75f},
        {"two overlapping dots", [](int x, int y) { return InDisc(x, y, 20, 20, 8) || InDisc(x, y, 30, 26, 8); }, 0.0f,
         0.6f},
        {"a dot with one side cut off", [](int x, int y) { return InDisc(x, y, 20, 20, 8) && x < 25; }, 0.0f, 0.7f},
        {"a square", [](int x, int y) { return x >= 10 && x < 24 && y >= 30 && y < 44; }, 1.0f, 1.0f},
        {"two overlapping squares",
         [](int x, int y) { return (x >= 10 && x < 24 && y >= 10 && y < 24) || (x >= 17 && x < 31 && y >= 17 && y < 31); },
         0.6f, 1.0f},
    };
    for (const auto& c : kCases) {
        const std::vector<plat::Blob> blobs = Red(Painted(c.inked), 0, 0, 63, 63);
        ASSERT_EQ(blobs.size(), 1u) << c.what;
        EXPECT_GE(blobs[0].straight, c.least) << c.what;
        EXPECT_LE(blobs[0].straight, c.most) << c.what;
        EXPECT_TRUE(blobs[0].Dot()) << c.what;
    }
}

TEST(FrameProbeTest, PatchesAreCountedBoxedAndKeptWithinTheRectangle)
{
    // Two dots apart, a lone pixel and a thin streak.
    const plat::Frame f = Painted([](int x, int y) {
        return InDisc(x, y, 12, 12, 6) || InDisc(x, y, 44, 44, 6) || (x == 40 && y == 5) || (y == 30 && x >= 2 && x < 20);
    });
    std::vector<plat::Blob> blobs = Red(f, 0, 0, 63, 63, 2);
    ASSERT_EQ(blobs.size(), 3u);
    EXPECT_EQ(blobs[0].x0, 6);
    EXPECT_EQ(blobs[0].y0, 6);
    EXPECT_EQ(blobs[0].x1, 17);
    EXPECT_EQ(blobs[0].y1, 17);
    EXPECT_FALSE(blobs[1].Dot());  // the streak
    EXPECT_TRUE(blobs[2].Dot());
    // A dot cut in half by the rectangle: its cut side is no straight side of its own.
    blobs = Red(f, 12, 0, 30, 30, 2);
    ASSERT_EQ(blobs.size(), 2u);
    EXPECT_EQ(blobs[0].x0, 12);
    EXPECT_LE(blobs[0].straight, 0.7f);
    // A rectangle outside the frame, or turned inside out, holds nothing.
    EXPECT_TRUE(Red(f, 70, 70, 90, 90).empty());
    EXPECT_TRUE(Red(f, 30, 30, 10, 10).empty());
}
