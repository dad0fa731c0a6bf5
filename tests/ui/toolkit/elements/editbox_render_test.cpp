// Tests of the edit box renderer: states, selection, caret, sideways scrolling, masking, blinking.
#include "zgui/widget_look_manager.h"
#include "zgui/widgets.h"
#include "zgui/window_manager.h"
#include "zgui/theme/theme_editbox.h"

#include "tests/support/temp_dir.h"
#include "tests/support/zgui_look_kit.h"
#include "tests/ui/toolkit/text_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZGUI;

namespace {

// Draws an edit box through ThemeEditbox and checks what reaches its geometry buffer. SetUp writes
// a look in which the parts differ by place or colour, and drawn() renders and turns each recorded
// quad back into the name of its part, in drawing order. A state's index in this array sets the y
// of its mark in SetUp, and drawn() computes the index back from that y, so the two must change
// together. Other tests send events straight to the box and read back the caret, the selection or
// the text offset.
const char* const edrStates[] = {"Enabled", "ReadOnly", "Disabled"};

// One component of a look: the 1 x 1 dot over an absolute area, in a colour.
std::string edrSection(const char* name, const std::string& x, const std::string& y, const std::string& w,
                       const std::string& h, const char* colour) {
    // x and y are bare numbers that get wrapped here, whereas w and h must be complete dimension
    // elements. All four corners share one colour, so drawn() can judge a quad by its top left
    // corner.
    return std::string("<ImagerySection name='") + name + "'><ImageryComponent><Area>" +
           "<Dim type='LeftEdge'><AbsoluteDim value='" + x + "'/></Dim>" + "<Dim type='TopEdge'><AbsoluteDim value='" +
           y + "'/></Dim>" + "<Dim type='Width'>" + w + "</Dim><Dim type='Height'>" + h + "</Dim></Area>" +
           "<Image imageset='Look' image='Dot'/><Colours topLeft='" + colour + "' topRight='" + colour +
           "' bottomLeft='" + colour + "' bottomRight='" + colour +
           "'/><HorzFormat type='Stretched'/><VertFormat type='Stretched'/></ImageryComponent></ImagerySection>";
}

// The state and the section it draws share one name.
std::string edrState(const char* name) {
    return std::string("<StateImagery name='") + name + "'><Layer><Section section='" + name +
           "'/></Layer></StateImagery>";
}

class EditboxRenderTest : public zgui_text_test::MonoFontFixture {
protected:
    void SetUp() override {
        MonoFontFixture::SetUp();
        d_system->setDefaultFont(d_font);
        // The theme renderers must be registered before setWindowRenderer() asks for one by name.
        zgui_test::registerThemeRenderers();
        zgui_test::lookImageset().defineImage("Dot", Rect(0, 0, 1, 1), Point(0, 0));
        const std::string abs1 = "<AbsoluteDim value='1'/>";
        const std::string full = "<UnifiedDim scale='1' type='Width'/>";
        const std::string fullH = "<UnifiedDim scale='1' type='Height'/>";
        // The text area is as large as the box, 100 x 20 from the origin, so the expected offsets
        // below are counted from 100.
        std::string body = "<Theme><WidgetLook name='Editbox'>"
                           "<NamedArea name='EditTextArea'><Area>"
                           "<Dim type='LeftEdge'><AbsoluteDim value='0'/></Dim>"
                           "<Dim type='TopEdge'><AbsoluteDim value='0'/></Dim>"
                           "<Dim type='Width'><AbsoluteDim value='100'/></Dim>"
                           "<Dim type='Height'><AbsoluteDim value='20'/></Dim>"
                           "</Area></NamedArea>";
        for (size_t i = 0; i < 3; ++i) {
            // The marks sit at y 30, 40 and 50, below the 20-pixel text area, so no glyph or
            // selection shares their rows.
            body += edrSection(edrStates[i], "0", std::to_string(30 + 10 * i), abs1, abs1, "FFFFFFFF");
            body += edrState(edrStates[i]);
        }
        body += edrSection("ActiveSelection", "0", "0", full, fullH, "FF00FF00") + edrState("ActiveSelection");
        body += edrSection("InactiveSelection", "0", "0", full, fullH, "FFFF0000") + edrState("InactiveSelection");
        // The caret is 5 pixels wide, and this width comes back in the expected scroll offset.
        body += edrSection("Carat", "0", "0", "<AbsoluteDim value='5'/>", fullH, "FF0000FF");
        body += "</WidgetLook></Theme>";
        // The group needs its directory and the file must be written before the look is parsed
        // from it.
        zgui_test::defaultProvider().setResourceGroupDirectory("looks", d_dir.path().c_str());
        znvtest::WriteFile(d_dir / "editbox.looknfeel", body);
        WidgetLookManager::getSingleton().parseLookNFeelSpecification("editbox.looknfeel", "looks");

        d_sheet = WindowManager::getSingleton().createWindow("DefaultWindow", "Sheet");
        d_system->setGUISheet(d_sheet);
        d_box = static_cast<Editbox*>(WindowManager::getSingleton().createWindow("ZGUI/Editbox", "Edit"));
        d_box->setArea(UDim(0, 0), UDim(0, 0), UDim(0, 100), UDim(0, 20));
        // The test font has its 10-pixel cells at size 0.
        d_box->setFontSize(0);
        d_sheet->addChildWindow(d_box);
        // The state marks lie below the box and would be lost to its normal clipping.
        if (auto* b = dynamic_cast<zgui_test::RecordingGeometryBuffer*>(d_box->getGeometryBuffer()))
            b->setClippingRegion(Rect(-4096, -4096, 4096, 4096));
        d_box->setWindowRenderer(ThemeEditbox::TypeName);
        d_box->setLookNFeel("Editbox");
        // Only an active box shows the caret and the active selection.
        d_box->activate();
        d_wr = static_cast<ThemeEditbox*>(d_box->getWindowRenderer());
        // Measured from the font, so the tests work in cells instead of fixed pixels.
        d_cell = d_font->getTextExtent("a", d_box->getFontSize(), 0);
    }

    // What each drawn quad is, by its place and colour.
    std::vector<std::string> drawn() {
        // Quads of an earlier rendering would otherwise be counted again.
        zgui_test::clearLookQuads(*d_box);
        d_wr->render();
        std::vector<std::string> out;
        for (const auto& q : zgui_test::lookQuads(*d_box)) {
            const argb_t c = q.topLeft.getARGB();
            // Place is tested before colour, since the marks are white and would fall through to
            // "glyph". A top of 40 gives index (40 - 30) / 10 = 1, "ReadOnly".
            if (q.rect.d_top >= 30) {
                out.push_back(edrStates[size_t((q.rect.d_top - 30) / 10)]);
            } else if (c == 0xFF00FF00u) {
                out.push_back("ActiveSelection");
            } else if (c == 0xFFFF0000u) {
                out.push_back("InactiveSelection");
            } else if (c == 0xFF0000FFu) {
                out.push_back("Carat");
            } else {
                out.push_back("glyph");
            }
        }
        return out;
    }
    // Turns an x within the box into a screen position; y 5 stays inside its 20-pixel height.
    Vector2 screenX(float x) const { return Vector2(d_box->getScreenPosition().d_x + x, 5); }

    znvtest::TempDir d_dir;
    Window* d_sheet = nullptr;
    Editbox* d_box = nullptr;
    ThemeEditbox* d_wr = nullptr;
    float d_cell = 0;
};

typedef std::vector<std::string> EdrDrawn;

TEST_F(EditboxRenderTest, StatesSelectionTextAndCaret) {
    d_box->setText("abc");
    d_box->setCaratIndex(3);
    // The order matters: state first, then selection, glyphs and caret, so that later parts cover
    // earlier ones.
    EXPECT_EQ(drawn(), EdrDrawn({"Enabled", "glyph", "glyph", "glyph", "Carat"}));
    d_box->setSelection(1, 2);
    // The selection is one quad beneath the glyphs, and the selected glyph is still drawn once.
    EXPECT_EQ(drawn(), EdrDrawn({"Enabled", "ActiveSelection", "glyph", "glyph", "glyph", "Carat"}));
    // Read-only: inactive selection and no caret.
    d_box->setReadOnly(true);
    EXPECT_EQ(drawn(), EdrDrawn({"ReadOnly", "InactiveSelection", "glyph", "glyph", "glyph"}));
    d_box->disable();
    // The box is still read-only here, so being disabled takes precedence.
    EXPECT_EQ(drawn().front(), "Disabled");
}

TEST_F(EditboxRenderTest, TextScrollsToKeepTheCaretInside) {
    ASSERT_GT(d_cell, 0.0f);
    // Five cells more than fit: with cells of 10 pixels that is 15 code points, 150 pixels wide.
    const std::string text(size_t(100 / d_cell) + 5, 'a');
    d_box->setText(text.c_str());
    d_box->setCaratIndex(text.size());
    // Called for its side effect, as the offset is worked out while rendering.
    drawn();
    const float extent = d_cell * float(text.size());
    // The text moves left until the caret's 5 pixels fit at the right edge: 100 - 150 - 5 = -55
    // with cells of 10.
    EXPECT_FLOAT_EQ(d_wr->getLastTextOffset(), 100 - extent - 5);
    // Losing the focus keeps the scroll.
    d_box->deactivate();
    // The caret is now far outside the view, but an inactive box does not follow it.
    d_box->setCaratIndex(0);
    drawn();
    EXPECT_FLOAT_EQ(d_wr->getLastTextOffset(), 100 - extent - 5);
    d_box->activate();
    KeyEventArgs home(d_box);
    home.scancode = Key::Home;
    // Back to the end, so that Home has a distance to travel.
    d_box->setCaratIndex(text.size());
    d_box->onKeyDown(home);
    drawn();
    EXPECT_FLOAT_EQ(d_wr->getLastTextOffset(), 0.0f);
}

TEST_F(EditboxRenderTest, PointerMapsThroughTheRenderer) {
    d_box->setText("abcdef");
    // The middle of the third cell maps to index 2: the position falls to the start of its cell
    // and is not rounded up.
    EXPECT_EQ(d_box->getTextIndexFromPosition(screenX(d_cell * 2.5f)), 2u);
    // A drag from the second to the fifth code point selects them.
    MouseEventArgs down(d_box);
    down.button = LeftButton;
    // Half a cell past index 1, so the drag starts there and ends at index 4, giving a selection
    // of 1 to 4.
    down.position = screenX(d_cell * 1.5f);
    d_box->onMouseButtonDown(down);
    MouseEventArgs move(d_box);
    move.position = screenX(d_cell * 4.5f);
    d_box->onMouseMove(move);
    EXPECT_EQ(d_box->getSelectionStartIndex(), 1u);
    EXPECT_EQ(d_box->getSelectionEndIndex(), 4u);
    d_box->releaseInput();
    d_box->onMouseMove(move);
    EXPECT_EQ(d_box->getCaratIndex(), 4u);
}

TEST_F(EditboxRenderTest, MaskedTextDrawsAndHitTestsTheMask) {
    d_box->setText("abc");
    d_box->setCaratIndex(0);
    d_box->setTextMasked(true);
    // The test font has no glyph for "*": three mask code points draw nothing and measure 0.
    EXPECT_EQ(drawn(), EdrDrawn({"Enabled", "Carat"}));
    // With a mask of no width, this position is past the end of the drawn text and maps to the
    // text length.
    EXPECT_EQ(d_box->getTextIndexFromPosition(screenX(d_cell * 1.5f)), 3u);
    d_box->setMaskCodePoint('x');
    EXPECT_EQ(drawn(), EdrDrawn({"Enabled", "glyph", "glyph", "glyph", "Carat"}));
    // The mask now has a cell of its own, so 1.5 cells is index 1 again.
    EXPECT_EQ(d_box->getTextIndexFromPosition(screenX(d_cell * 1.5f)), 1u);
}

TEST_F(EditboxRenderTest, CaretBlinksOnlyPastTheTimeout) {
    d_box->setProperty("BlinkCaret", "True");
    EXPECT_EQ(d_box->getProperty("BlinkCaretTimeout"), "0.66");
    // Exactly the timeout is not enough; the next hundredth takes the sum past it and hides the
    // caret.
    d_wr->update(0.66f);
    EXPECT_TRUE(d_wr->isCaratShown());
    d_wr->update(0.01f);
    EXPECT_FALSE(d_wr->isCaratShown());
    EXPECT_EQ(drawn(), EdrDrawn({"Enabled"}));
    // Read-only: the phase holds.
    d_box->setReadOnly(true);
    // Longer than the timeout, which would have shown the caret again in a writable box.
    d_wr->update(1.0f);
    EXPECT_FALSE(d_wr->isCaratShown());
}

TEST_F(EditboxRenderTest, FormattingPropertyAndMissingLook) {
    // Not an accepted spelling, so the property reads back as left-aligned.
    d_box->setProperty("TextHorzFormatting", "Centred");
    EXPECT_EQ(d_box->getProperty("TextHorzFormatting"), "LeftAligned");
    d_box->setProperty("TextHorzFormatting", "RightAligned");
    EXPECT_EQ(d_box->getProperty("TextHorzFormatting"), "RightAligned");
    d_box->setText("ab");
    d_box->setCaratIndex(0);
    drawn();
    // Right-aligned text: the caret at the start sits at the width minus the text.
    const auto quads = zgui_test::lookQuads(*d_box);
    ASSERT_FALSE(quads.empty());
    // The caret is drawn last, so it is the last quad. Two cells of 10 pixels put it at 100 - 20 =
    // 80.
    EXPECT_FLOAT_EQ(quads.back().rect.d_left - d_box->getScreenPosition().d_x, 100 - 2 * d_cell);

    Editbox* bare = static_cast<Editbox*>(WindowManager::getSingleton().createWindow("ZGUI/Editbox", "Bare"));
    bare->setWindowRenderer(ThemeEditbox::TypeName);
    // This box has a renderer but no look; rendering has to log that and return.
    bare->getWindowRenderer()->render();
    EXPECT_TRUE(d_log->contains("ThemeEditbox::render: wlf is null. "));
}

}  // namespace
