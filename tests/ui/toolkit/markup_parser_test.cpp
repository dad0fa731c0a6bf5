// Tests of the markup parsers: tags, escapes, malformed markup and the state between parses.
#include "zgui/imageset_manager.h"
#include "zgui/rendered_string_parser.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"

#include "tests/ui/toolkit/text_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZGUI;
using zgui_text_test::componentText;

namespace {

// Fixture whose tests parse through one parser object, d_parser, so that colour, padding or font
// settings leaking from one parse into the next would show up.
class MarkupParserTest : public zgui_text_test::MonoFontFixture {
protected:
    // Without colours the text starts in opaque white; with them, in the given ones, until a
    // colour tag changes it.
    RenderedString parse(const char* markup, const ColourRect* colours = nullptr) {
        return d_parser.parse(String(markup), d_font, 0, 0, colours);
    }
    // The cast is unchecked, so idx must name a text component. Just the top left corner is read,
    // which is enough where all four corners are the same.
    static argb_t colourOf(const RenderedString& rs, size_t idx) {
        return static_cast<const RenderedStringTextComponent*>(rs.getComponent(idx))
            ->getColours()
            .d_top_left.getARGB();
    }

    BasicRenderedStringParser d_parser;
};

// One markup with its expected result. The texts are those of all lines in sequence, one for each
// component, and a line break adds to the lines without being a component itself.
struct TextCase {
    const char* markup;
    size_t lines;
    std::vector<std::string> texts;
};

TEST_F(MarkupParserTest, TextLinesEscapesAndMalformedTags) {
    // In the C++ literals "\\<" is a backslash and a "<", the escape for a plain "<". A lone line
    // break gives two lines with no components, and a tag splits the text around it even when it
    // is unknown and has no effect.
    const TextCase cases[] = {
        {"a\\<b", 1, {"a<b"}},
        {"a\\<", 1, {"a<"}},
        {"a\nb", 2, {"a", "b"}},
        {"\n", 2, {}},
        {"", 1, {}},
        {"x<colour='FFFF0000'>y", 1, {"x", "y"}},
        // A "<" without a later ">" stays, with all that follows.
        {"a<colour='FF00FF00' b", 1, {"a<colour='FF00FF00' b"}},
        // Unknown, case-different, empty and "="-less tags vanish.
        {"a<Colour='FF00FF00'>b<>c<bold>d<=>e<unknown='1'>f", 1, {"a", "b", "c", "d", "e", "f"}},
        {"<colour='FF00FF00'>", 1, {}},
        {"a>b", 1, {"a>b"}},
    };
    for (const TextCase& c : cases) {
        RenderedString rs = parse(c.markup);
        EXPECT_EQ(rs.getLineCount(), c.lines) << c.markup;
        // The counts must agree before the texts are read by index, so a mismatch ends the test
        // here.
        ASSERT_EQ(rs.getComponentCount(), c.texts.size()) << c.markup;
        for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(componentText(rs, i), c.texts[i]) << c.markup;
    }
}

TEST_F(MarkupParserTest, ColourTagsChangeTheTextThatFollowsUntilTheNextParse) {
    const ColourRect given(colour(0xFF112233u));
    RenderedString rs = parse("x<colour='FFFF0000'>y<Colour='FF00FF00'>z", &given);
    ASSERT_EQ(rs.getComponentCount(), 3u);
    EXPECT_EQ(colourOf(rs, 0), 0xFF112233u);
    EXPECT_EQ(colourOf(rs, 1), 0xFFFF0000u);
    // Tag names are matched with their case, so <Colour=...> is dropped without effect and z keeps
    // the red that was set for y.
    EXPECT_EQ(colourOf(rs, 2), 0xFFFF0000u);

    // The four corners get different values, so a mix-up between corners would show. The string
    // must stay alive while cr refers into its component.
    RenderedString rect = parse("<colour-rect='tl:FF000001 tr:FF000002 bl:FF000003 br:FF000004'>a");
    const ColourRect& cr = static_cast<const RenderedStringTextComponent*>(rect.getComponent(0))->getColours();
    EXPECT_EQ(cr.d_top_left.getARGB(), 0xFF000001u);
    EXPECT_EQ(cr.d_bottom_right.getARGB(), 0xFF000004u);

    // Each parse starts again from the initial state.
    RenderedString next = parse("w");
    EXPECT_EQ(colourOf(next, 0), 0xFFFFFFFFu);
}

TEST_F(MarkupParserTest, LayoutTagsSetPaddingAlignmentAndFont) {
    // Settings add up from tag to tag: each component takes the state in force when its text is
    // reached, and later tags leave earlier components alone.
    RenderedString rs = parse("<padding='l:1 t:2 r:3 b:4'><vert-alignment='centre'><aspect-lock='True'>a"
                              "<left-padding='7'><vert-alignment='sideways'>b<font=Mono>c<font='Mono'>d");
    ASSERT_EQ(rs.getComponentCount(), 4u);
    const RenderedStringComponent& a = *rs.getComponent(0);
    EXPECT_FLOAT_EQ(a.getPadding().d_left, 1);
    EXPECT_FLOAT_EQ(a.getPadding().d_bottom, 4);
    EXPECT_EQ(a.getVerticalFormatting(), CentreAligned);
    EXPECT_TRUE(a.getAspectLock());
    // left-padding replaces the left side alone: it goes from 1 to 7 while the top keeps the 2 of
    // the full padding tag.
    const RenderedStringComponent& b = *rs.getComponent(1);
    EXPECT_FLOAT_EQ(b.getPadding().d_left, 7);
    EXPECT_FLOAT_EQ(b.getPadding().d_top, 2);
    // "sideways" is no known alignment, so the earlier centre setting stays.
    EXPECT_EQ(b.getVerticalFormatting(), CentreAligned);
    // Without quotes the value is empty: the default font. With them, the named font.
    EXPECT_EQ(static_cast<const RenderedStringTextComponent*>(rs.getComponent(2))->getFont(), nullptr);
    EXPECT_EQ(static_cast<const RenderedStringTextComponent*>(rs.getComponent(3))->getFont(), d_font);
}

TEST_F(MarkupParserTest, ImageAndWindowTagsAppendComponents) {
    ImagesetManager::getSingleton().create("Mono.imageset", "imagesets");
    // The size applies to the image tags after it. A width of 12 overrides the image's own, while
    // a height of 0 leaves the image its own 20.
    RenderedString rs = parse("<image-size='w:12 h:0'><image='set:Mono image:Wide'><image='set:Mono image:Nope'>"
                              "<image='set:Nowhere image:Wide'><image='garbage'><window='NoSuchWindow'>");
    // Each image or window tag appends a component even when its target can't be found, so a
    // reader has to expect null images and windows.
    ASSERT_EQ(rs.getComponentCount(), 5u);
    auto image = [&](size_t i) { return static_cast<const RenderedStringImageComponent*>(rs.getComponent(i)); };
    ASSERT_NE(image(0)->getImage(), nullptr);
    EXPECT_EQ(image(0)->getImage()->getName(), "Wide");
    EXPECT_FLOAT_EQ(image(0)->getPixelSize().d_width, 12);
    EXPECT_FLOAT_EQ(image(0)->getPixelSize().d_height, 20);
    // A missing image gives the set's whole-texture image; a missing set none.
    ASSERT_NE(image(1)->getImage(), nullptr);
    EXPECT_EQ(image(1)->getImage()->getName(), "full_image");
    EXPECT_EQ(image(2)->getImage(), nullptr);
    EXPECT_EQ(image(3)->getImage(), nullptr);
    // With no image there is nothing to size, so the width is 0 even though w:12 is still in
    // force.
    EXPECT_FLOAT_EQ(image(3)->getPixelSize().d_width, 0);
    auto* window = dynamic_cast<const RenderedStringWidgetComponent*>(rs.getComponent(4));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getWindow(), nullptr);
}

TEST_F(MarkupParserTest, OverlongTagNamesAndValuesAreBounded) {
    const std::string longName(4000, 'n');
    const std::string longValue(4000, 'F');
    // Three oversized tags: a long name, a long value and a run of "<". The last tag opens at the
    // first "<" and ends at the first ">", so the other brackets count as its content and vanish
    // with it, leaving a, b, c and d.
    const std::string markup = "a<" + longName + "='1'>b<colour='" + longValue + "'>c<" + std::string(3000, '<') + ">d";
    RenderedString rs = d_parser.parse(String(markup), d_font, 0, 0, nullptr);
    ASSERT_EQ(rs.getComponentCount(), 4u);
    EXPECT_EQ(componentText(rs, 3), "d");
}

TEST_F(MarkupParserTest, DefaultParserMakesOneComponentOfEverything) {
    DefaultRenderedStringParser plain;
    const ColourRect given(colour(0xFF445566u));
    RenderedString rs = plain.parse(String("a<colour='FFFF0000'>\nb"), d_font, 0, 0, &given);
    // The plain parser interprets nothing: the tag stays as text, and the line break stays inside
    // the single component and starts no second line.
    EXPECT_EQ(rs.getLineCount(), 1u);
    ASSERT_EQ(rs.getComponentCount(), 1u);
    EXPECT_EQ(componentText(rs, 0), "a<colour='FFFF0000'>\nb");
    EXPECT_EQ(colourOf(rs, 0), 0xFF445566u);
}

}  // namespace

namespace {

// The embedded window is no drawing of the string: the draw moves it to its place in the line,
// and the window walk draws it there as its parent's child.
TEST_F(MarkupParserTest, AnEmbeddedWindowGoesWhereTheStringDrawsIt) {
    WindowManager& wm = WindowManager::getSingleton();
    Window* host = wm.createWindow("DefaultWindow", "Host");
    Window* embedded = wm.createWindow("DefaultWindow", "Emb");
    host->setArea(UDim(0, 100), UDim(0, 50), UDim(0, 200), UDim(0, 100));
    embedded->setArea(UDim(0, 0), UDim(0, 0), UDim(0, 10), UDim(0, 8));
    // The window's position is relative to its parent, so it has to be a child of the host for the
    // draw to place it inside the host.
    host->addChildWindow(embedded);

    // The window is looked up by name during the parse, so it must exist by now. The component
    // then takes its width of 10 from the window.
    RenderedString rs = parse("ab<window='Emb'>");
    ASSERT_EQ(rs.getComponentCount(), 2u);
    auto* widget = dynamic_cast<const RenderedStringWidgetComponent*>(rs.getComponent(1));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->getWindow(), embedded);
    EXPECT_FLOAT_EQ(widget->getPixelSize().d_width, 10);

    GeometryBuffer& buffer = d_renderer->createGeometryBuffer();
    // The text before the window decides its x: the draw starts at 30, so the window belongs at 30
    // plus this width.
    const float textWidth = rs.getComponent(0)->getPixelSize().d_width;
    const float lineHeight = rs.getPixelSize(0).d_height;
    rs.draw(0, buffer, Point(30, 40), nullptr, nullptr, 0.0f, 1.0f, false, false);
    const UVector2 at = embedded->getPosition();
    // The draw sets a pure pixel position, with no part relative to the host's size.
    EXPECT_FLOAT_EQ(at.d_x.d_scale, 0);
    EXPECT_FLOAT_EQ(at.d_x.d_offset, 30 + textWidth);
    EXPECT_GE(at.d_y.d_offset, 40);
    // The window is 8 px high, so a top between 40 and 40 + lineHeight - 8 keeps it wholly within
    // the line, whichever vertical alignment is used.
    EXPECT_LE(at.d_y.d_offset, 40 + lineHeight - 8);
    // Within its host's area on the screen.
    const Rect screen = embedded->getUnclippedOuterRect();
    // On the screen the host's own left edge of 100 is added to the position within it.
    EXPECT_FLOAT_EQ(screen.d_left, 100 + 30 + textWidth);
    EXPECT_FLOAT_EQ(screen.getWidth(), 10);
    d_renderer->destroyGeometryBuffer(buffer);
    wm.destroyWindow(host);
}

}  // namespace
