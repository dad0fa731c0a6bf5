// The picture shrunk for a window smaller than the game's display: averaged, so a thin stroke keeps
// its weight wherever it falls, and flat colours and a same-size picture stay as they are.
#include "platform/picture_shrink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> Flat(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = r;
        rgba[i + 1] = g;
        rgba[i + 2] = b;
        rgba[i + 3] = a;
    }
    return rgba;
}

// A white stem two pixels wide on black, in a row 1136 wide shrunk to 480 (the 480 x 320 window):
// at every place it falls it keeps its weight, and its brightest pixel is never a faint trace.
TEST(ShrinkPicture, AThinStemKeepsItsWeightWhereverItFalls)
{
    for (int x0 = 100; x0 < 112; ++x0) {
        std::vector<uint8_t> row = Flat(1136, 3, 0, 0, 0);
        for (int y = 0; y < 3; ++y)
            for (int x = x0; x < x0 + 2; ++x)
                for (int c = 0; c < 3; ++c) row[(static_cast<size_t>(y) * 1136 + x) * 4 + c] = 255;
        std::vector<uint8_t> out;
        plat::ShrinkPicture(row.data(), 1136, 3, 480, 1, &out);
        ASSERT_EQ(out.size(), 480u * 4);
        int sum = 0, brightest = 0;
        for (int x = 0; x < 480; ++x) {
            sum += out[x * 4];
            brightest = std::max<int>(brightest, out[x * 4]);
            EXPECT_EQ(out[x * 4 + 3], 255) << "alpha at " << x;
        }
        EXPECT_NEAR(sum, 2 * 255 * 480 / 1136, 2) << "stem at " << x0;
        EXPECT_GE(brightest, 100) << "stem at " << x0;
    }
}

TEST(ShrinkPicture, FlatColoursAndSameSizesStayAsTheyAre)
{
    const struct {
        const char* what;
        int w, h, dw, dh;
    } cases[] = {
        {"the 480 x 320 window", 1136, 640, 480, 270},
        {"an odd shrink", 1136, 640, 533, 300},
        {"one pixel", 7, 5, 1, 1},
        {"the same size", 9, 4, 9, 4},
        {"larger than the picture", 9, 4, 20, 8},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> in = Flat(c.w, c.h, 200, 17, 90, 128);
        std::vector<uint8_t> out;
        plat::ShrinkPicture(in.data(), c.w, c.h, c.dw, c.dh, &out);
        const size_t pixels = static_cast<size_t>(std::min(c.dw, c.w)) * std::min(c.dh, c.h);
        ASSERT_EQ(out.size(), pixels * 4) << c.what;
        EXPECT_EQ(out, std::vector<uint8_t>(in.begin(), in.begin() + static_cast<long>(pixels * 4))) << c.what;
    }
    // The same size copies a picture that is not flat pixel for pixel.
    std::vector<uint8_t> ramp(6 * 2 * 4);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i * 5);
    std::vector<uint8_t> out;
    plat::ShrinkPicture(ramp.data(), 6, 2, 6, 2, &out);
    EXPECT_EQ(out, ramp);
    // Halved, each pixel is the mean of the four it covers.
    plat::ShrinkPicture(ramp.data(), 6, 2, 3, 1, &out);
    ASSERT_EQ(out.size(), 12u);
    EXPECT_EQ(out[0], (0 + 20 + 120 + 140) / 4);
}

}  // namespace
