// Tests of rendered strings: lines, measuring, component splits and drawing positions.
#include "zgui/imageset_manager.h"
#include "zgui/rendered_string.h"

#include "tests/ui/toolkit/text_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace ZGUI;
using zgui_text_test::componentText;

namespace {

// Checks how a RenderedString keeps its components in lines, measures them, splits a line at a
// pixel width and places each component when drawing. The expected widths rest on a font whose
// glyphs each advance 10 pixels, while heights are written relative to the fixture's d_height.
// Tests build strings from text(), read results back through line records or recorded vertex
// batches, and look in the fixture's log for the messages of refused calls. A split moves content
// out of the string it is called on, so both halves are checked afterwards.
class RenderedStringTest : public zgui_text_test::MonoFontFixture {
protected:
    // Loads the imageset through the manager singleton, so it can run only while the fixture's
    // toolkit is up. A test calls it once and keeps the pointer if it needs the image again.
    const Image* wideImage() {
        Imageset& set = ImagesetManager::getSingleton().create("Mono.imageset", "imagesets");
        return set.getImage("Wide");
    }
};

TEST_F(RenderedStringTest, NewStringHasOneEmptyLineAndLinesAreContiguous) {
    RenderedString rs;
    EXPECT_EQ(rs.getLineCount(), 1u);
    EXPECT_EQ(rs.getComponentCount(), 0u);
    EXPECT_FLOAT_EQ(rs.getPixelSize(0).d_width, 0);
    EXPECT_FLOAT_EQ(rs.getPixelSize(0).d_height, 0);

    rs.appendComponent(text("ab cd"));
    rs.appendLineBreak();
    rs.appendComponent(text("e"));
    rs.appendComponent(text(" f "));
    ASSERT_EQ(rs.getLineCount(), 2u);
    EXPECT_EQ(rs.getLine(1), RenderedString::LineInfo(1, 2));
    EXPECT_FLOAT_EQ(rs.getPixelSize(0).d_width, 50);
    // Widths add up over the components of the line: one glyph for "e" and three for " f " give 4
    // * 10 pixels.
    EXPECT_FLOAT_EQ(rs.getPixelSize(1).d_width, 40);
    EXPECT_FLOAT_EQ(rs.getPixelSize(1).d_height, d_height);
    EXPECT_EQ(rs.getSpaceCount(0), 1u);
    EXPECT_EQ(rs.getSpaceCount(1), 2u);

    // Copies are deep.
    RenderedString copy(rs);
    // Emptying the source after the copy would also empty or break a copy that shared its
    // component objects.
    rs.clearComponents();
    EXPECT_EQ(copy.getComponentCount(), 3u);
    EXPECT_EQ(componentText(copy, 2), " f ");
    EXPECT_GT(copy.getMemoryUsage(), 28u);
}

TEST_F(RenderedStringTest, InvalidLinesLogAndGiveNeutralResults) {
    RenderedString rs;
    zgui_test::RecordingGeometryBuffer buf;
    // The string has a single line, so index 3 is out of range. Queries answer with zero instead
    // of throwing.
    EXPECT_FLOAT_EQ(rs.getPixelSize(3).d_width, 0);
    EXPECT_EQ(rs.getSpaceCount(3), 0u);
    rs.draw(3, buf, Point(0, 0), nullptr, nullptr, 0, 1, false, false);
    RenderedString left;
    // Index 1 is the first one past the only line, the closest invalid value.
    rs.split(1, 10, left);
    for (const char* m : {"RenderedString::getPixelSize: line number specified is invalid.",
                          "RenderedString::getSpaceCount: line number specified is invalid.",
                          "RenderedString::draw: line number specified is invalid.",
                          "RenderedString::split: line number specified is invalid."})
        EXPECT_TRUE(d_log->contains(m)) << m;
    EXPECT_TRUE(buf.d_batches.empty());
}

TEST_F(RenderedStringTest, TextComponentMeasuresWithPaddingAndLogsBadGlyphTypes) {
    RenderedStringTextComponent c = text("abc");
    c.setPadding(Rect(1, 2, 3, 4));  // left, top, right, bottom
    // Three glyphs make 30 pixels, and the left and right padding widen that to 34.
    EXPECT_FLOAT_EQ(c.getPixelSize().d_width, 30 + 1 + 3);
    EXPECT_FLOAT_EQ(c.getPixelSize().d_height, d_height + 2 + 4);

    // A null font falls back to the System's default font.
    RenderedStringTextComponent byDefault(String("abc"), String(""), 0, 0);
    // The fallback happens while measuring and is not stored, so the component still reports a
    // null font.
    EXPECT_EQ(byDefault.getFont(), nullptr);
    EXPECT_FLOAT_EQ(byDefault.getPixelSize().d_width, 30);

    // 7 goes in as the glyph type here. Measuring has to log the text of the component, and the
    // size it returns is left unchecked.
    RenderedStringTextComponent odd(String("odd"), d_font, 0, 7);
    odd.getPixelSize();
    EXPECT_TRUE(d_log->contains("RenderedStringTextComponent::getPixelSize: odd"));
}

// One split: the point is in pixels, and first tells whether the component opens its line. The
// returned component is compared with left, and what stays in the component that was split with
// rest.
struct SplitCase {
    const char* name;
    const char* text;
    float point;
    bool first;
    const char* left;
    const char* rest;
};

TEST_F(RenderedStringTest, TextComponentSplitsAtWordsAndBreaksLongFirstWords) {
    // At 80 pixels eight glyphs fit, "hello wo", so the cut goes back to the word boundary and the
    // blank there ends up in neither part. At 35 pixels three glyphs fit; "abc" is broken off only
    // when the component is first, otherwise the left part is empty and the whole word can go to
    // the next line. Even a point of 4 pixels moves one glyph, so repeated splitting makes
    // progress.
    const SplitCase cases[] = {
        {"inside the second word", "hello world", 80, false, "hello", "world"},
        {"inside the second word, first", "hello world", 80, true, "hello", "world"},
        {"first word too long, not first", "abcdefgh", 35, false, "", "abcdefgh"},
        {"first word too long, first", "abcdefgh", 35, true, "abc", "defgh"},
        {"narrower than one character", "abc", 4, true, "a", "bc"},
        // At least one code point moves, even a blank.
        {"blanks only", "    ", 15, true, " ", "   "},
    };
    for (const SplitCase& c : cases) {
        RenderedStringTextComponent comp = text(c.text);
        // The returned left part is a new object that the caller owns, while comp itself shrinks
        // to the remainder.
        std::unique_ptr<RenderedStringComponent> left(comp.split(c.point, c.first));
        ASSERT_NE(left, nullptr) << c.name;
        // The cast is unchecked and relies on a text component giving a text component as its left
        // part.
        EXPECT_EQ(std::string(static_cast<RenderedStringTextComponent&>(*left).getText().c_str()), c.left) << c.name;
        EXPECT_EQ(std::string(comp.getText().c_str()), c.rest) << c.name;
    }
}

TEST_F(RenderedStringTest, LineSplitMovesWholeLinesAndWideImages) {
    // A line narrower than the split point moves whole.
    RenderedString rs;
    rs.appendComponent(text("ab"));
    rs.appendLineBreak();
    rs.appendComponent(text("cd"));
    RenderedString left;
    // "ab" is 20 pixels wide and fits within 100, so the line leaves rs together with its break.
    rs.split(0, 100, left);
    ASSERT_EQ(left.getLineCount(), 1u);
    EXPECT_EQ(componentText(left, 0), "ab");
    ASSERT_EQ(rs.getLineCount(), 1u);
    // The remaining line is renumbered: "cd" was component 1 and is now component 0, so its record
    // has to start at 0 as well.
    EXPECT_EQ(rs.getLine(0), RenderedString::LineInfo(0, 1));
    EXPECT_EQ(componentText(rs, 0), "cd");

    // An image wider than the split point goes to a line of its own in the left part.
    RenderedString withImage;
    withImage.appendComponent(text("ab"));
    withImage.appendComponent(RenderedStringImageComponent(wideImage()));
    withImage.appendComponent(text("c"));
    // The target still holds "ab" from the split above. Finding exactly the new content in it
    // afterwards shows that split replaces what the left string had.
    withImage.split(0, 30, left);
    ASSERT_EQ(left.getLineCount(), 2u);
    EXPECT_EQ(left.getLine(0).second, 1u);
    EXPECT_EQ(componentText(left, 0), "ab");
    EXPECT_EQ(left.getLine(1), RenderedString::LineInfo(1, 1));
    // The cast gives null for another component type, so this proves that the image itself was
    // moved and not a text in its place.
    EXPECT_NE(dynamic_cast<const RenderedStringImageComponent*>(left.getComponent(1)), nullptr);
    EXPECT_EQ(withImage.getComponentCount(), 1u);
    EXPECT_EQ(componentText(withImage, 0), "c");

    // An image component refuses to split by returning null, so a caller has to test the result
    // before using it.
    EXPECT_EQ(RenderedStringImageComponent(nullptr).split(1, true), nullptr);
    EXPECT_TRUE(d_log->contains("RenderedStringImageComponent::split: this component does not support being split."));
}

TEST_F(RenderedStringTest, ComponentsDrawAlignedInTheirLine) {
    const Image* wide = wideImage();
    ASSERT_NE(wide, nullptr);
    RenderedString rs;
    RenderedStringTextComponent bottom = text("a");
    rs.appendComponent(bottom);
    RenderedStringTextComponent top = text("b");
    // "a" keeps the default formatting, which puts it at the bottom of the line, so only "b" needs
    // a setting.
    top.setVerticalFormatting(TopAligned);
    rs.appendComponent(top);
    rs.appendComponent(RenderedStringImageComponent(wide));
    zgui_test::RecordingGeometryBuffer buf;
    // The clip area is far larger than the drawing, so clipping can't cut vertices and shift the
    // edges measured below.
    buf.d_clip = Rect(0, 0, 1000, 1000);
    rs.draw(0, buf, Point(5, 100), nullptr, nullptr, 0, 1, false, false);
    // Each component yields one batch, in component order. The indices used below depend on that.
    ASSERT_EQ(buf.d_batches.size(), 3u);
    // The smallest y is the top edge, as y grows downwards. The first vertex seeds the search, so
    // the batch must not be empty.
    auto minY = [](const zgui_test::RecordingGeometryBuffer::Batch& b) {
        float y = b.vertices[0].position.d_y;
        for (const Vertex& v : b.vertices) y = std::min(y, v.position.d_y);
        return y;
    };
    auto minX = [](const zgui_test::RecordingGeometryBuffer::Batch& b) {
        float x = b.vertices[0].position.d_x;
        for (const Vertex& v : b.vertices) x = std::min(x, v.position.d_x);
        return x;
    };
    // The line is as high as the 20 pixel image: "a" sits at its bottom, "b" at its top.
    EXPECT_FLOAT_EQ(minY(buf.d_batches[0]) - minY(buf.d_batches[1]), 20 - d_height);
    // Comparing two glyphs cancels the draw position and leaves just the advance of "a".
    EXPECT_FLOAT_EQ(minX(buf.d_batches[1]) - minX(buf.d_batches[0]), 10);
    // The start at x 5 plus two advances of 10 pixels gives 25.
    EXPECT_FLOAT_EQ(minX(buf.d_batches[2]), 25);
    // The image is as high as the line, so its top lies exactly at the y of the draw position.
    EXPECT_FLOAT_EQ(minY(buf.d_batches[2]), 100);

    // Stretched text scales its glyphs to the line height.
    RenderedString stretched;
    RenderedStringTextComponent s = text("a");
    s.setVerticalFormatting(Stretched);
    stretched.appendComponent(s);
    stretched.appendComponent(RenderedStringImageComponent(wide));
    zgui_test::RecordingGeometryBuffer sbuf;
    sbuf.d_clip = Rect(0, 0, 1000, 1000);
    stretched.draw(0, sbuf, Point(0, 0), nullptr, nullptr, 0, 1, false, false);
    ASSERT_FALSE(sbuf.d_batches.empty());
    // Both limits start beyond any drawn coordinate, so the first vertex replaces them.
    float lo = 1e9f, hi = -1e9f;
    for (const Vertex& v : sbuf.d_batches[0].vertices) {
        lo = std::min(lo, v.position.d_y);
        hi = std::max(hi, v.position.d_y);
    }
    // The glyph quad is 10 pixels high unscaled, and stretching multiplies it by 20 / d_height,
    // the line height over the font height.
    EXPECT_FLOAT_EQ(hi - lo, 20.0f * 10.0f / d_height);
}

}  // namespace
