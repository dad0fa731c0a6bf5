// Tests of the value types: colours, colour rectangles, rectangles and unified dimensions.
#include "zgui/u_dim.h"
#include "zgui/colour.h"

#include <gtest/gtest.h>

using namespace ZGUI;

namespace {

// Checks the plain value types on their own, with no window or renderer set up: packing float
// channels into ARGB, blending colours over a rectangle, rectangle edges, and lengths made of a
// parent fraction plus a pixel offset. Each test builds its values locally and shares no state
// with the others. Many expected numbers pin a rounding, edge or zero-division rule.
TEST(Colour, PackedValues) {
    EXPECT_EQ(colour().getARGB(), 0xFF000000u);
    colour c(0x80FF0000u);
    EXPECT_FLOAT_EQ(c.getAlpha(), 128.0f / 255);
    EXPECT_FLOAT_EQ(c.getRed(), 1.0f);
    EXPECT_EQ(c.getARGB(), 0x80FF0000u);
    // The packed value was read just before, so a channel change must still show in the next read.
    c.setGreen(1.0f);
    EXPECT_EQ(c.getARGB(), 0x80FFFF00u);
    // Packing truncates: 0.5 * 255 = 127.5 becomes 127, which is 0x7F and not 0x80.
    EXPECT_EQ(colour(0.5f, 0, 0, 1).getARGB(), 0xFF7F0000u);
    EXPECT_EQ(colour::gradient(0xFF000000u, 0xFFFFFFFFu, 0.5f), 0xFF7F7F7Fu);
    // A faded alpha a rounding step past either end packs as the end.
    EXPECT_EQ(colour(1, 0, 0, -0.0999999f).getARGB(), 0x00FF0000u);
    EXPECT_EQ(colour(0, 0, 1, 1.0999999f).getARGB(), 0xFF0000FFu);
}

TEST(Colour, HslRoundTrip) {
    colour c;
    c.setHSL(0.0f, 1.0f, 0.5f, 1.0f);
    EXPECT_EQ(c.getARGB(), 0xFFFF0000u);
    const colour red(1, 0, 0, 1);
    EXPECT_FLOAT_EQ(red.getHue(), 0.0f);
    EXPECT_FLOAT_EQ(red.getSaturation(), 1.0f);
    EXPECT_FLOAT_EQ(red.getLumination(), 0.5f);
    // Hue is a fraction of a full turn, so a third of the way round is green.
    c.setHSL(1.0f / 3.0f, 1.0f, 0.5f, 1.0f);
    EXPECT_NEAR(c.getGreen(), 1.0f, 1e-5);
    EXPECT_NEAR(c.getHue(), 1.0f / 3.0f, 1e-5);
    // With no saturation the hue has no effect, and the channels take the lightness of 0.25.
    c.setHSL(0.2f, 0.0f, 0.25f, 0.5f);
    EXPECT_FLOAT_EQ(c.getRed(), 0.25f);
    EXPECT_FLOAT_EQ(c.getBlue(), 0.25f);
}

TEST(ColourRect, PointsAndMonochrome) {
    ColourRect r(colour(0xFF000000u), colour(0xFF000000u), colour(0xFFFFFFFFu), colour(0xFFFFFFFFu));
    colour mid = r.getColourAtPoint(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(mid.getRed(), 0.5f);
    EXPECT_FLOAT_EQ(mid.getBlue(), 0.5f);
    EXPECT_FLOAT_EQ(mid.getAlpha(), 1.0f);
    ColourRect mono(colour(0xFF123456u));
    EXPECT_TRUE(mono.isMonochromatic());
    // Alpha counts in the comparison, so changing it on one corner is enough.
    mono.d_bottom_right.setAlpha(0.5f);
    EXPECT_FALSE(mono.isMonochromatic());
    // The fractions cut off the first half of the blend: one corner starts at the midpoint, 127.5
    // truncated to 0x7F, and the opposite one stays white.
    ColourRect sub = r.getSubRectangle(0, 1, 0.5f, 1);
    EXPECT_EQ(sub.d_top_left.getARGB(), 0xFF7F7F7Fu);
    EXPECT_EQ(sub.d_bottom_right.getARGB(), 0xFFFFFFFFu);
    ColourRect m(colour(0xFFFFFFFFu));
    m.modulateAlpha(0.5f);
    EXPECT_FLOAT_EQ(m.d_top_right.getAlpha(), 0.5f);
    m *= ColourRect(colour(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_FLOAT_EQ(m.d_bottom_left.getRed(), 0.5f);
}

// Opaque white and an alpha of 1 leave a colour as it is, packed form included: each packs as
// its values packed afresh would.
TEST(ColourRect, OpaqueWhiteAndFullAlphaKeepEveryPackedValue) {
    const ColourRect white(colour(0xFFFFFFFFu));
    for (uint32_t byte = 0; byte < 256; ++byte) {
        // One pattern repeats the byte in all four channels, one varies alpha alone and one varies
        // green alone.
        for (const uint32_t argb : {byte * 0x01010101u, (byte << 24) | 0x00123456u, 0xFF000000u | (byte << 8)}) {
            SCOPED_TRACE(argb);
            const colour c(argb);
            const argb_t fresh = colour(c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha()).getARGB();
            // Byte / 255 * 255 may land just under the byte in float, where bare truncation would
            // lose one.
            EXPECT_EQ(fresh, argb);
            ColourRect times(c);
            times *= white;
            ColourRect whiteTimes(white);
            whiteTimes *= ColourRect(c);
            ColourRect modulated(c);
            modulated.modulateAlpha(1.0f);
            for (const ColourRect* r : {&times, &whiteTimes, &modulated}) {
                EXPECT_EQ(r->d_top_left.getARGB(), fresh);
                EXPECT_EQ(r->d_bottom_right.getARGB(), fresh);
                EXPECT_EQ(r->d_top_left.getRed(), c.getRed());
                EXPECT_EQ(r->d_top_left.getAlpha(), c.getAlpha());
            }
        }
    }
}

TEST(Rect, EdgesAndIntersections) {
    const Rect r(10, 20, 30, 40);
    struct Case {
        Point p;
        bool inside;
    } cases[] = {
        {Point(10, 20), true}, {Point(29.9f, 39.9f), true}, {Point(30, 25), false},
        {Point(15, 40), false}, {Point(9.9f, 25), false},
    };
    for (const Case& c : cases) EXPECT_EQ(r.isPointInRect(c.p), c.inside) << c.p.d_x << "," << c.p.d_y;
    // Rectangles that only touch at x = 30 share no area, which gives the all-zero rectangle.
    EXPECT_EQ(r.getIntersection(Rect(30, 20, 50, 40)), Rect(0, 0, 0, 0));
    EXPECT_EQ(r.getIntersection(Rect(25, 0, 50, 30)), Rect(25, 20, 30, 30));
    EXPECT_TRUE(r.isContained(Rect(10, 20, 30, 40)));
    Rect moved(r);
    moved.setPosition(Point(0, 0));
    EXPECT_EQ(moved, Rect(0, 0, 20, 20));
    Rect c(0, 0, 100, 5);
    // The maximum comes first and the minimum second: width 100 drops to 50 and height 5 rises to
    // 10.
    c.constrainSize(Size(50, 50), Size(10, 10));
    EXPECT_EQ(c, Rect(0, 0, 50, 10));
}

TEST(UDim, AbsoluteAndRelative) {
    EXPECT_FLOAT_EQ(UDim(0.5f, 10).asAbsolute(200), 110);
    // A base of zero yields 0 instead of a division by zero.
    EXPECT_FLOAT_EQ(UDim(0.5f, 10).asRelative(0), 0);
    EXPECT_FLOAT_EQ(UDim(0.5f, 10).asRelative(20), 1.0f);
    // Scale and offset divide separately: 1 / 0 is taken as 0, and 4 / 2 gives 2.
    EXPECT_EQ(UDim(1, 4) / UDim(0, 2), UDim(0, 2));
    URect ur(UDim(0.5f, 1), UDim(0, 2), UDim(1, -1), UDim(1, 0));
    EXPECT_EQ(ur.asRelative(Size(0, 0)), Rect(0, 0, 0, 0));
    EXPECT_EQ(ur.asAbsolute(Size(100, 50)), Rect(51, 2, 99, 50));
    // Moving keeps the size: width (1 - 0.5, -1 - 1) = (0.5, -2), so from the origin the far
    // corner equals the size.
    ur.setPosition(UVector2(UDim(0, 0), UDim(0, 0)));
    EXPECT_EQ(ur.getWidth(), UDim(0.5f, -2));
    EXPECT_EQ(ur.d_max, UVector2(UDim(0.5f, -2), UDim(1, -2)));
}

}  // namespace
