// Tests of the formatters (alignment, justification, word wrapping) and the word-boundary helpers.
#include "zgui/formatted_rendered_string.h"
#include "zgui/rendered_string_parser.h"
#include "zgui/text_utils.h"

#include "tests/ui/toolkit/text_test_support.h"

#include <gtest/gtest.h>

#include <string>

using namespace ZGUI;
using zgui_text_test::componentText;

namespace {

class TextFormatterTest : public zgui_text_test::MonoFontFixture {
protected:
    // Size 0 matters: there each character is 10 pixels wide, and the expected numbers in these
    // tests are worked out from that.
    RenderedString parse(const char* markup) {
        return BasicRenderedStringParser().parse(String(markup), d_font, 0, 0, nullptr);
    }
};

TEST_F(TextFormatterTest, AlignedLinesGetTheirOffsets) {
    // 8 characters: 80 pixels; the second line 40.
    RenderedString rs = parse("abcdefgh\nabcd");
    RightAlignedRenderedString right(rs);
    // The offset is the area width less the line width: 50 - 80 = -30 and 50 - 40 = 10. An
    // overlong line is not clamped to 0 but sticks out on the left.
    right.format(Size(50, 100));
    ASSERT_EQ(right.getOffsets().size(), 2u);
    EXPECT_FLOAT_EQ(right.getOffsets()[0], -30);
    EXPECT_FLOAT_EQ(right.getOffsets()[1], 10);
    // The extent is the widest line, even where it exceeds the 50-pixel area.
    EXPECT_FLOAT_EQ(right.getHorizontalExtent(), 80);
    EXPECT_FLOAT_EQ(right.getVerticalExtent(), 2 * d_height);
    EXPECT_EQ(right.getFormattedLineCount(), 2u);

    CentredRenderedString centred(rs);
    // Half of the free width goes on the left: (100 - 80) / 2 = 10 and (100 - 40) / 2 = 30.
    centred.format(Size(100, 100));
    EXPECT_FLOAT_EQ(centred.getOffsets()[0], 10);
    EXPECT_FLOAT_EQ(centred.getOffsets()[1], 30);

    // Drawing moves each line by its offset.
    zgui_test::RecordingGeometryBuffer buf;
    buf.d_clip = Rect(0, 0, 1000, 1000);
    right.draw(buf, Point(100, 0), nullptr, nullptr, 1, false, false);
    ASSERT_FALSE(buf.d_batches.empty());
    // The search starts far to the right of the text, so the result is the left edge of the
    // leftmost vertex: 100 plus the first line's offset of -30 gives 70.
    float x = 1e9f;
    for (const Vertex& v : buf.d_batches[0].vertices) x = std::min(x, v.position.d_x);
    EXPECT_FLOAT_EQ(x, 70);
}

TEST_F(TextFormatterTest, JustifiedLinesSpreadTheirSpaces) {
    // 8 characters with 4 spaces: 80 pixels in 100.
    RenderedString rs = parse("a b c d \nabcdefghijk\nabcd\nab cd ef");
    JustifiedRenderedString justified(rs);
    justified.format(Size(100, 100));
    const std::vector<float>& extra = justified.getSpaceExtras();
    ASSERT_EQ(extra.size(), 4u);
    // The free width is shared among the spaces, a trailing one included: (100 - 80) / 4 = 5. The
    // last line has 8 characters but 2 spaces, so it gets 20 / 2 = 10.
    EXPECT_FLOAT_EQ(extra[0], 5);
    EXPECT_FLOAT_EQ(extra[1], 0);  // wider than the area
    EXPECT_FLOAT_EQ(extra[2], 0);  // no spaces
    EXPECT_FLOAT_EQ(extra[3], 10);
    // The 11 characters of the second line set the extent, which hides the stretched lines. The
    // single line below shows that the extras count: 80 + 4 x 5 = 100.
    EXPECT_FLOAT_EQ(justified.getHorizontalExtent(), 110);

    RenderedString one = parse("a b c d ");
    JustifiedRenderedString single(one);
    single.format(Size(100, 100));
    EXPECT_FLOAT_EQ(single.getHorizontalExtent(), 100);
}

TEST_F(TextFormatterTest, WordWrapperSplitsLongLinesAndLeavesTheLastJustifiedLineAlone) {
    RenderedString rs = parse("aaa bbb cc dd ee ff");
    RenderedStringWordWrapper<JustifiedRenderedString> wrapper(rs);
    // At 75 pixels "aaa bbb" takes 70 and fits, while adding " cc" would need 100. "cc dd" takes
    // 50, and adding " ee" would need 80.
    wrapper.format(Size(75, 100));
    ASSERT_EQ(wrapper.getFormattedLineCount(), 3u);
    const auto& pieces = wrapper.getFormatters();
    std::vector<std::string> texts;
    for (const FormattedRenderedString* f : pieces) {
        std::string line;
        // A piece may hold several components, so their texts are joined before the comparison.
        // The space at each break belongs to neither line.
        for (size_t i = 0; i < f->getRenderedString().getComponentCount(); ++i)
            line += componentText(f->getRenderedString(), i);
        texts.push_back(line);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"aaa bbb", "cc dd", "ee ff"}));
    EXPECT_NE(dynamic_cast<const JustifiedRenderedString*>(pieces[0]), nullptr);
    EXPECT_NE(dynamic_cast<const JustifiedRenderedString*>(pieces[1]), nullptr);
    // The last piece gets a left-aligned formatter, so its 50 pixels are not stretched to the full
    // width.
    EXPECT_NE(dynamic_cast<const LeftAlignedRenderedString*>(pieces[2]), nullptr);
    EXPECT_FLOAT_EQ(wrapper.getVerticalExtent(), 3 * d_height);
    // The first two lines are justified to the full 75 pixels, which outweighs the unstretched
    // last one.
    EXPECT_FLOAT_EQ(wrapper.getHorizontalExtent(), 75);

    // Formatting again replaces the pieces.
    wrapper.format(Size(1000, 100));
    // The whole text is 19 characters, or 190 pixels, and fits on one line; the three old pieces
    // must be gone, not added to.
    EXPECT_EQ(wrapper.getFormattedLineCount(), 1u);
}

TEST_F(TextFormatterTest, WordWrapperKeepsTheComponentsInOrderAcrossLines) {
    RenderedString rs = parse("aa <colour='FFFF0000'>bb<colour='FF00FF00'> cc dd ee");
    RenderedStringWordWrapper<LeftAlignedRenderedString> wrapper(rs);
    // The second pass formats the same wrapper again. It would give other lines if the first had
    // cut up the source string instead of a copy.
    for (int pass = 0; pass < 2; ++pass) {
        wrapper.format(Size(55, 100));
        std::vector<std::vector<std::string>> lines;
        for (const FormattedRenderedString* f : wrapper.getFormatters()) {
            std::vector<std::string> parts;
            for (size_t i = 0; i < f->getRenderedString().getComponentCount(); ++i)
                if (!componentText(f->getRenderedString(), i).empty())
                    parts.push_back(componentText(f->getRenderedString(), i));
            lines.push_back(parts);
        }
        // "aa " and "bb" fill 50 of the 55 pixels. "aa " keeps its space because the line goes on
        // after it, while the space before "cc" falls at the break and is dropped.
        EXPECT_EQ(lines, (std::vector<std::vector<std::string>>{{"aa ", "bb"}, {"cc dd"}, {"ee"}}));
    }
    // The source is left whole.
    EXPECT_EQ(rs.getComponentCount(), 3u);
}

TEST_F(TextFormatterTest, WordWrapperEndsOnEmptyNarrowAndUnsplittableText) {
    RenderedString empty;
    RenderedStringWordWrapper<LeftAlignedRenderedString> wrapEmpty(empty);
    // An empty string still yields one line, of no width or height, even in an area of size 0.
    wrapEmpty.format(Size(0, 0));
    EXPECT_EQ(wrapEmpty.getFormattedLineCount(), 1u);
    EXPECT_FLOAT_EQ(wrapEmpty.getHorizontalExtent(), 0);
    EXPECT_FLOAT_EQ(wrapEmpty.getVerticalExtent(), 0);

    // Narrower than one character: one code point per line, and the last piece keeps what is left
    // after the last split (nothing).
    RenderedString word = parse("abcd");
    RenderedStringWordWrapper<CentredRenderedString> narrow(word);
    // Both widths are below the 10 pixels of one character. Each split must still take a
    // character, or the wrapping would never end.
    for (float width : {4.0f, 0.0f}) {
        narrow.format(Size(width, 100));
        ASSERT_EQ(narrow.getFormattedLineCount(), 5u);
        EXPECT_EQ(componentText(narrow.getFormatters()[3]->getRenderedString(), 0), "d");
        EXPECT_FLOAT_EQ(narrow.getFormatters()[4]->getHorizontalExtent(), 0);
    }

    // Blanks and padding alone wider than the area.
    RenderedString blanks = parse("      ");
    RenderedStringWordWrapper<RightAlignedRenderedString> wrapBlanks(blanks);
    wrapBlanks.format(Size(5, 100));
    // The number of lines is left open; what matters is that six blanks, 60 pixels in an area of
    // 5, bring the wrapper to an end.
    EXPECT_GE(wrapBlanks.getFormattedLineCount(), 1u);
    RenderedString padded;
    RenderedStringTextComponent pad = text("");
    // The 50 pixels of padding exceed the area of 10, but there is no text to split, so the
    // component has to stay whole on one line.
    pad.setPadding(Rect(50, 0, 0, 0));
    padded.appendComponent(pad);
    RenderedStringWordWrapper<LeftAlignedRenderedString> wrapPadded(padded);
    wrapPadded.format(Size(10, 100));
    EXPECT_EQ(wrapPadded.getFormattedLineCount(), 1u);
}

// The two expected values are for the same idx: the word start found going back from it, and the
// next word start going forward.
struct WordIndexCase {
    const char* text;
    String::size_type idx;
    String::size_type wordStart;
    String::size_type nextWordStart;
};

TEST(TextUtils, WordBoundaries) {
    // An index already on a word start goes back to the word before: 6 in "hello world" gives 0.
    // With no further word, the forward search ends at the text length, 11. A run of separators
    // can be a stop of its own: from 4 in "ab,,cd" the way back ends at 2.
    const WordIndexCase cases[] = {
        {"hello world", 8, 6, 11}, {"hello world", 6, 0, 11}, {"hello world", 0, 0, 6},
        {"hello world", 5, 0, 6},  {"a,b", 1, 0, 2},          {"", 0, 0, 0},
        {"ab  ", 4, 0, 4},         {"ab,,cd", 4, 2, 6}, {"ab,,cd", 2, 0, 4},
    };
    for (const WordIndexCase& c : cases) {
        EXPECT_EQ(TextUtils::getWordStartIdx(String(c.text), c.idx), c.wordStart) << c.text << " at " << c.idx;
        EXPECT_EQ(TextUtils::getNextWordStartIdx(String(c.text), c.idx), c.nextWordStart)
            << c.text << " at " << c.idx;
    }
    String t("abc \t\n");
    TextUtils::trimTrailingChars(t, TextUtils::DefaultWhitespace);
    EXPECT_EQ(t, "abc");
    // Text made up of blanks alone is trimmed to nothing, so the trimming has to stop at the start
    // of the string.
    String blank("  ");
    TextUtils::trimTrailingChars(blank, TextUtils::DefaultWhitespace);
    EXPECT_TRUE(blank.empty());
}

}  // namespace
