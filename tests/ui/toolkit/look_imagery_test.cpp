// Tests of look drawing: frame, image and text components, imagery sections, section
// specifications, layers and state imageries.
#include "zgui/formatted_rendered_string.h"
#include "zgui/widget_look_feel.h"
#include "zgui/widget_look_manager.h"
#include "zgui/theme/theme_imagery.h"

#include "tests/support/zgui_look_kit.h"
#include "tests/ui/toolkit/text_test_support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ZGUI;

namespace {

// Drawing tests build a look object in code, render it into a 100 x 50 window and read back the
// textured quads it produced. The second argument of render is the scale applied to the result.
// Quads pile up on the window from one render to the next, so a test that draws several times
// either counts the total or clears the quads in between. Component tests use this fixture
// directly, while section, layer and state tests use the derived one, which also builds a look and
// registers it by name, because section specifications refer to their look by name.
class LookImageryTest : public zgui_text_test::MonoFontFixture {
protected:
    // The base fixture goes first, and the window and images are made on top of it. The derived
    // fixture follows the same order, since its sections need the images defined here.
    void SetUp() override {
        MonoFontFixture::SetUp();
        d_wnd = zgui_test::makeLookWindow("Main", 100, 50);
        // Rectangles are left, top, right, bottom, so TL is 8 x 8, TR 10 x 8, Top 16 x 4, Back 16
        // x 16 and Tile 30 x 10. The sizes differ so that an expected edge shows which image it
        // came from; changing one changes the numbers in the tests below.
        Imageset& set = zgui_test::lookImageset();
        set.defineImage("TL", Rect(0, 0, 8, 8), Point(0, 0));
        set.defineImage("TR", Rect(8, 0, 18, 8), Point(0, 0));
        set.defineImage("Top", Rect(0, 8, 16, 12), Point(0, 0));
        set.defineImage("Back", Rect(0, 16, 16, 32), Point(0, 0));
        set.defineImage("Tile", Rect(0, 32, 30, 42), Point(0, 0));
        // Left equals right, which gives an image with a height of 10 but no width.
        set.defineImage("Empty", Rect(0, 50, 0, 60), Point(0, 0));
    }
    const Image* image(const char* name) { return zgui_test::lookImageset().getImage(name); }

    // A look-defined string property on the window, owned by the test.
    PropertyDefinitionBase* windowProperty(const char* name, const char* initial) {
        // The window is handed a plain pointer while d_defs keeps ownership, so the definition
        // lives as long as the fixture object. Growing the vector moves the owning pointers, not
        // the definitions, so pointers returned earlier stay valid.
        d_defs.emplace_back(createPropertyDefinition(name, initial, "", false, false, false));
        d_wnd->addProperty(d_defs.back().get());
        return d_defs.back().get();
    }

    // Null until SetUp runs. This class does not delete it.
    Window* d_wnd = nullptr;
    std::vector<std::unique_ptr<PropertyDefinitionBase>> d_defs;
};

// The last two numbers are the right and bottom edges, unlike lookArea, which takes a width and a
// height. EXPECT rather than ASSERT lets one failure report all the wrong edges together.
void lookImageryExpectRect(const Rect& r, float left, float top, float right, float bottom) {
    EXPECT_FLOAT_EQ(r.d_left, left);
    EXPECT_FLOAT_EQ(r.d_top, top);
    EXPECT_FLOAT_EQ(r.d_right, right);
    EXPECT_FLOAT_EQ(r.d_bottom, bottom);
}

// The top right corner starts at 100 - 10 = 90, so the 16 wide edge image is stretched over 8 to
// 90. The background starts at y = 4, the height of the edge image, not at 8, the height of the
// corners. No left, right or bottom image is set, so those sides of the background stay at 0, 100
// and 50.
TEST_F(LookImageryTest, FrameEdgesRunBetweenTheCornersAndShrinkTheBackground) {
    FrameComponent frame;
    frame.setComponentArea(zgui_test::lookArea(0, 0, 100, 50));
    frame.setImage(FIC_TOP_LEFT_CORNER, image("TL"));
    frame.setImage(FIC_TOP_RIGHT_CORNER, image("TR"));
    frame.setImage(FIC_TOP_EDGE, image("Top"));
    frame.setImage(FIC_BACKGROUND, image("Back"));
    frame.render(*d_wnd, 1.0f);
    const auto quads = zgui_test::lookQuads(*d_wnd);
    ASSERT_EQ(quads.size(), 4u);
    lookImageryExpectRect(quads[0].rect, 0, 0, 8, 8);
    lookImageryExpectRect(quads[1].rect, 90, 0, 100, 8);
    lookImageryExpectRect(quads[2].rect, 8, 0, 90, 4);
    lookImageryExpectRect(quads[3].rect, 0, 4, 100, 50);
}

// Without edge images nothing insets the background: the 8 x 8 corner lies over the same area. At
// scale 2 the 100 x 50 area becomes 200 x 100.
TEST_F(LookImageryTest, AFrameWithOnlyCornersLeavesTheBackgroundWhole) {
    FrameComponent frame;
    frame.setComponentArea(zgui_test::lookArea(0, 0, 100, 50));
    frame.setImage(FIC_TOP_LEFT_CORNER, image("TL"));
    frame.setImage(FIC_BACKGROUND, image("Back"));
    frame.render(*d_wnd, 2.0f);
    const auto quads = zgui_test::lookQuads(*d_wnd);
    ASSERT_EQ(quads.size(), 2u);
    // The window's scale reaches every vertex.
    lookImageryExpectRect(quads[1].rect, 0, 0, 200, 100);
}

// An area of 100 holds three whole tiles of 30 and part of a fourth, which start at 0, 30, 60 and
// 90.
TEST_F(LookImageryTest, TilesFillTheAreaAndTheLastIsClipped) {
    ImageryComponent tiles;
    tiles.setComponentArea(zgui_test::lookArea(0, 0, 100, 10));
    tiles.setImage(image("Tile"));
    tiles.setHorizontalFormatting(HF_TILED);
    tiles.render(*d_wnd, 1.0f);
    const auto quads = zgui_test::lookQuads(*d_wnd);
    ASSERT_EQ(quads.size(), 4u);
    lookImageryExpectRect(quads[0].rect, 0, 0, 30, 10);
    // Unclipped, this tile would reach 120; it is cut at the area's right edge, 100.
    lookImageryExpectRect(quads[3].rect, 90, 0, 100, 10);
}

// A tile with no width could never fill the area, so tiling has to stop before it works out a
// count. The second half turns this round: the image has a size but the frame's area has none.
// Nothing is cleared in between, so the last check also relies on the first part having drawn
// nothing.
TEST_F(LookImageryTest, ZeroSizeImagesAndDestinationsDrawNothing) {
    ImageryComponent tiles;
    tiles.setComponentArea(zgui_test::lookArea(0, 0, 100, 10));
    tiles.setImage(image("Empty"));
    tiles.setHorizontalFormatting(HF_TILED);
    tiles.render(*d_wnd, 1.0f);
    EXPECT_TRUE(zgui_test::lookQuads(*d_wnd).empty());

    FrameComponent frame;
    frame.setComponentArea(zgui_test::lookArea(10, 10, 0, 0));
    frame.setImage(FIC_TOP_LEFT_CORNER, image("TL"));
    // Four different corner colours give the frame a gradient over an area with no width or height
    // to spread it across.
    frame.setColours(ColourRect(colour(0xFFFF0000u), colour(0xFF00FF00u), colour(0xFF0000FFu), colour(0xFFFFFFFFu)));
    frame.render(*d_wnd, 1.0f);
    EXPECT_TRUE(zgui_test::lookQuads(*d_wnd).empty());
}

// The spare space is negative here: 10 + (20 - 30) / 2 = 5. The image keeps its full width of 30
// and ends at 35, so it sticks out by 5 on both sides of the area, which runs from 10 to 30.
TEST_F(LookImageryTest, CentredImagesMayStartLeftOfTheirArea) {
    ImageryComponent c;
    c.setComponentArea(zgui_test::lookArea(10, 0, 20, 10));
    c.setImage(image("Tile"));
    c.setHorizontalFormatting(HF_CENTRE_ALIGNED);
    c.render(*d_wnd, 1.0f);
    const auto quads = zgui_test::lookQuads(*d_wnd);
    ASSERT_EQ(quads.size(), 1u);
    lookImageryExpectRect(quads[0].rect, 5, 0, 35, 10);
}

// The component is set up once and drawn twice, and the property is changed between the draws, so
// the mode has to be read at each render. An unmatched word such as "gray" falls back to normal
// drawing, flag 0.
TEST_F(LookImageryTest, OnlyGrayWithACapitalTurnsGrayOn) {
    windowProperty("Mode", "gray");
    ImageryComponent c;
    c.setComponentArea(zgui_test::lookArea(0, 0, 10, 10));
    c.setImage(image("Back"));
    // The mode is found by property name on the window being drawn, whereas the formatting and
    // colour sources below are given as pointers to definitions.
    c.setRenderModeProperty("Mode");
    c.render(*d_wnd, 1.0f);
    d_wnd->setProperty("Mode", "Gray");
    c.render(*d_wnd, 1.0f);
    const auto quads = zgui_test::lookQuads(*d_wnd);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].renderFlag, 0);
    EXPECT_EQ(quads[1].renderFlag, 1);
}

// Right alignment puts the 30 wide tile at 100 - 30 = 70. The colour comes back as opaque green,
// taken from the definition's initial text.
TEST_F(LookImageryTest, FormattingAndColourPropertiesAreReadWhenDrawing) {
    PropertyDefinitionBase* fmt = windowProperty("Fmt", "RightAligned");
    // Not added to the window: the component reads the definition through its pointer, so
    // registration is not needed. It is declared before the component and therefore outlives it.
    std::unique_ptr<PropertyDefinitionBase> col(createPropertyDefinition("Col", "FF00FF00", "color", false, false, false));
    ImageryComponent c;
    c.setComponentArea(zgui_test::lookArea(0, 0, 100, 10));
    c.setImage(image("Tile"));
    c.setHorzFormattingPropertySource(fmt);
    c.setColoursPropertySource(col.get(), false);
    c.render(*d_wnd, 1.0f);
    const auto quads = zgui_test::lookQuads(*d_wnd);
    ASSERT_EQ(quads.size(), 1u);
    lookImageryExpectRect(quads[0].rect, 70, 0, 100, 10);
    EXPECT_EQ(quads[0].topLeft.getARGB(), 0xFF00FF00u);
}

// With no text or font of its own, the component falls back to those of the window. "ab" gives one
// quad per glyph, and bottom alignment puts them on the area's lower edge, 10 + 20 = 30.
TEST_F(LookImageryTest, TextComponentDrawsTheWindowsCachedText) {
    d_wnd->setFont(d_font);
    d_wnd->setFontSize(0);
    d_wnd->setText("ab");
    TextComponent t;
    t.setComponentArea(zgui_test::lookArea(4, 10, 80, 20));
    t.setVerticalFormatting(VTF_BOTTOM_ALIGNED);
    t.render(*d_wnd, 1.0f);
    auto quads = zgui_test::lookQuads(*d_wnd);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_FLOAT_EQ(quads[0].rect.d_left, 4);
    EXPECT_FLOAT_EQ(quads[0].rect.d_bottom, 30);

    // A fixed text in the window's own font is parsed; polychrome draws the (black) band colours.
    zgui_test::clearLookQuads(*d_wnd);
    t.setText("xyz");
    t.setFont("Mono");
    t.setUsePolychromeText(true);
    t.render(*d_wnd, 1.0f);
    quads = zgui_test::lookQuads(*d_wnd);
    // Without this check an empty list would let the colour loop pass without testing anything.
    ASSERT_FALSE(quads.empty());
    for (const auto& q : quads) EXPECT_EQ(q.topLeft.getARGB(), 0xFF000000u);
}

// Formatters are told apart by address: a new one is expected after the property changes, and the
// same one after a render that changes nothing. The text has 15 characters of 10 units each, 150
// in all, so it has to wrap in an area 60 wide.
TEST_F(LookImageryTest, TextFormatterIsReplacedOnlyWhenTheFormattingChanges) {
    d_wnd->setFont(d_font);
    d_wnd->setFontSize(0);
    d_wnd->setText("some words here");
    PropertyDefinitionBase* fmt = windowProperty("HorzFmt", "LeftAligned");
    TextComponent t;
    t.setComponentArea(zgui_test::lookArea(0, 0, 60, 40));
    t.setHorzFormattingPropertySource(fmt);
    t.render(*d_wnd, 1.0f);
    const FormattedRenderedString* first = t.getFormatter();
    // The cast checks the concrete class, which shows that the property's text was turned into the
    // matching formatter.
    EXPECT_NE(dynamic_cast<const LeftAlignedRenderedString*>(first), nullptr);
    d_wnd->setProperty("HorzFmt", "WordWrapCentreAligned");
    t.render(*d_wnd, 1.0f);
    const FormattedRenderedString* wrapped = t.getFormatter();
    EXPECT_NE(wrapped, first);
    EXPECT_GT(wrapped->getFormattedLineCount(), 1u);
    // Nothing has changed since the last render, so the formatter must be kept and not rebuilt.
    t.render(*d_wnd, 1.0f);
    EXPECT_EQ(t.getFormatter(), wrapped);
}

TEST_F(LookImageryTest, AnUnknownFontDrawsNothing) {
    // The window has text to draw, so an empty result comes from the missing font and not from
    // missing text.
    d_wnd->setText("ab");
    TextComponent t;
    t.setComponentArea(zgui_test::lookArea(0, 0, 60, 40));
    t.setFont("NoSuchFont");
    t.render(*d_wnd, 1.0f);
    EXPECT_TRUE(zgui_test::lookQuads(*d_wnd).empty());
}

// A look "Look" with one image section per name, each a 10 x 10 image at x = 10 * index.
class LookSectionTest : public LookImageryTest {
protected:
    void SetUp() override {
        LookImageryTest::SetUp();
        d_look.reset(new WidgetLookFeel("Look"));
        const char* names[] = {"a", "b", "c"};
        // The sections cover 0 to 10, 10 to 20 and 20 to 30, so a quad's left edge tells which
        // section drew it. Stretching both ways makes the 16 x 16 image fill its 10 x 10 area
        // exactly.
        for (int i = 0; i < 3; ++i) {
            ImagerySection s(names[i]);
            ImageryComponent c;
            c.setComponentArea(zgui_test::lookArea(10.0f * i, 0, 10, 10));
            c.setImage(image("Back"));
            c.setHorizontalFormatting(HF_STRETCHED);
            c.setVerticalFormatting(Stretched);
            s.addImageryComponent(c);
            d_look->addImagerySection(s);
        }
    }
    // Tests add their states to d_look before calling this, then go through the manager, where
    // section specifications find the look by its name.
    void publish() { WidgetLookManager::getSingleton().addWidgetLook(*d_look); }
    std::unique_ptr<WidgetLookFeel> d_look;
};

// The layer with priority 1 goes in first yet draws last, on top. The two with priority 0 keep
// their order, so the left edges read 10 (b), 20 (c) and then 0 (a).
TEST_F(LookSectionTest, LayersDrawByPriorityThenInTheOrderAdded) {
    StateImagery state("Enabled");
    LayerSpecification high(1), low(0), low2(0);
    high.addSectionSpecification(SectionSpecification("Look", "a", ""));
    low.addSectionSpecification(SectionSpecification("Look", "b", ""));
    low2.addSectionSpecification(SectionSpecification("Look", "c", ""));
    state.addLayer(high);
    state.addLayer(low);
    state.addLayer(low2);
    d_look->addStateSpecification(state);
    publish();
    WidgetLookManager::getSingleton().getWidgetLook("Look")->getStateImagery("Enabled").render(*d_wnd, 1.0f);
    const auto quads = zgui_test::lookQuads(*d_wnd);
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_FLOAT_EQ(quads[0].rect.d_left, 10);
    EXPECT_FLOAT_EQ(quads[1].rect.d_left, 20);
    EXPECT_FLOAT_EQ(quads[2].rect.d_left, 0);
}

// The two alphas multiply: 0.5 * 0.5 = 0.25.
TEST_F(LookSectionTest, OverrideAlphaIsModulatedByTheWindowsAlpha) {
    publish();
    d_wnd->setAlpha(0.5f);
    SectionSpecification spec("Look", "a", "");
    spec.setOverrideColours(ColourRect(colour(1, 1, 1, 0.5f)));
    // Setting override colours and switching them on are separate steps; this flag puts the
    // colours above into use.
    spec.setUsingOverrideColours(true);
    spec.render(*d_wnd, 1.0f);
    const auto quads = zgui_test::lookQuads(*d_wnd);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].topLeft.getAlpha(), 0.25f);
}

// The overload that takes a container rectangle draws the section even though the property still
// says False. Callers using that form must check the control property themselves if they want it
// respected.
TEST_F(LookSectionTest, AFalseControlPropertySkipsThePlainRenderOnly) {
    publish();
    windowProperty("Show", "False");
    SectionSpecification spec("Look", "a", "Show");
    spec.render(*d_wnd, 1.0f);
    EXPECT_TRUE(zgui_test::lookQuads(*d_wnd).empty());
    spec.render(*d_wnd, 1.0f, Rect(0, 0, 100, 50));
    EXPECT_EQ(zgui_test::lookQuads(*d_wnd).size(), 1u);
    // A property the window lacks reads empty: false.
    SectionSpecification lacking("Look", "a", "NoSuchFlag");
    // Removes the quad from the container render, which would otherwise still be counted in the
    // last check.
    zgui_test::clearLookQuads(*d_wnd);
    lacking.render(*d_wnd, 1.0f);
    EXPECT_TRUE(zgui_test::lookQuads(*d_wnd).empty());
}

// The broken specification comes first, so the good one after it shows that a failure does not end
// the layer. Two renders give two quads and two of each message, so a failed lookup is not
// remembered as already reported.
TEST_F(LookSectionTest, MissingSectionsLogOnEveryAttemptAndOthersStillDraw) {
    publish();
    LayerSpecification layer(0);
    layer.addSectionSpecification(SectionSpecification("Look", "nothing", ""));
    layer.addSectionSpecification(SectionSpecification("Look", "a", ""));
    layer.render(*d_wnd, 1.0f);
    layer.render(*d_wnd, 1.0f);
    EXPECT_EQ(zgui_test::lookQuads(*d_wnd).size(), 2u);
    EXPECT_EQ(d_log->count("SectionSpecification::render: section is null. "), 2u);
    EXPECT_EQ(d_log->count("SectionSpecification::getImagerySection: d_section is null. The name of imagery section "
                           "is: "),
              2u);
}

TEST_F(LookSectionTest, CachedSectionsFollowAReplacedLook) {
    publish();
    SectionSpecification spec("Look", "a", "");
    // This first draw makes the specification look up its section and keep it, which sets up the
    // stale case tested below.
    spec.render(*d_wnd, 1.0f);
    // The same look read again with section "a" moved: the cached pointer must not be used.
    WidgetLookFeel again("Look");
    ImagerySection s("a");
    ImageryComponent c;
    c.setComponentArea(zgui_test::lookArea(50, 0, 10, 10));
    c.setImage(image("Back"));
    s.addImageryComponent(c);
    again.addImagerySection(s);
    WidgetLookManager::getSingleton().addWidgetLook(again);
    zgui_test::clearLookQuads(*d_wnd);
    spec.render(*d_wnd, 1.0f);
    const auto quads = zgui_test::lookQuads(*d_wnd);
    ASSERT_EQ(quads.size(), 1u);
    // The replacement places "a" at 50, while the section drawn first was at 0.
    EXPECT_FLOAT_EQ(quads[0].rect.d_left, 50);
}

// Colours multiply channel by channel. Green over the half-transparent red leaves red FF * 00 = 0
// and green 00 * FF = 0, with the alpha of 80 unchanged, hence 80000000. The first render, with
// the master colours still at their default, leaves the component's colour as it was.
TEST_F(LookSectionTest, WhiteMasterColoursPassNoColours) {
    ImagerySection s("tinted");
    ImageryComponent c;
    c.setComponentArea(zgui_test::lookArea(0, 0, 10, 10));
    c.setImage(image("Back"));
    c.setColours(ColourRect(colour(0x80FF0000u)));
    s.addImageryComponent(c);
    s.render(*d_wnd, 1.0f);
    s.setMasterColours(ColourRect(colour(0xFF00FF00u)));
    s.render(*d_wnd, 1.0f);
    const auto quads = zgui_test::lookQuads(*d_wnd);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].topLeft.getARGB(), 0x80FF0000u);
    EXPECT_EQ(quads[1].topLeft.getARGB(), 0x80000000u);
}

// What a SectionSpecification hands its section, through the section's master colours, to a
// half-transparent red component: each of them, set or plain, shows in what is drawn.
TEST_F(LookSectionTest, WindowAlphaOverrideAndMasterColoursEachReachTheComponent) {
    struct Case {
        const char* what;
        float alpha;
        uint32_t master;    // 0: left at opaque white
        uint32_t override;  // 0: none
        const ColourRect* modulate;
        uint32_t drawn;
    };
    // As a modulating colour this halves each channel: alpha 80 * 80 / FF gives 40 and red FF * 80
    // / FF gives 80, hence the 40800000 in the table.
    const ColourRect halfGrey(colour(0x80808080u));
    // Each expected colour is 80FF0000 multiplied by the factors in its row. In the last row,
    // window alpha 0.5 takes 80 down to 40 and the magenta master keeps the red, giving 40FF0000.
    const Case cases[] = {
        {"nothing set", 1.0f, 0, 0, nullptr, 0x80FF0000u},
        {"the window's alpha", 0.5f, 0, 0, nullptr, 0x40FF0000u},
        {"green master colours", 1.0f, 0xFF00FF00u, 0, nullptr, 0x80000000u},
        {"an override", 1.0f, 0, 0x80FFFFFFu, nullptr, 0x40FF0000u},
        {"colours to modulate by", 1.0f, 0, 0, &halfGrey, 0x40800000u},
        {"alpha and master colours", 0.5f, 0xFFFF00FFu, 0, nullptr, 0x40FF0000u},
    };
    // The window is shared by all cases, so each one sets the alpha again and clears the quads.
    // Each one also registers a look under the same name, which takes the place of the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WidgetLookFeel look("Tinted");
        ImagerySection s("s");
        ImageryComponent component;
        component.setComponentArea(zgui_test::lookArea(0, 0, 10, 10));
        component.setImage(image("Back"));
        component.setColours(ColourRect(colour(0x80FF0000u)));
        s.addImageryComponent(component);
        // Zero stands for "not set" here, so a master colour of transparent black cannot be put in
        // this table.
        if (c.master) s.setMasterColours(ColourRect(colour(c.master)));
        look.addImagerySection(s);
        WidgetLookManager::getSingleton().addWidgetLook(look);
        SectionSpecification spec("Tinted", "s", "");
        if (c.override) {
            spec.setOverrideColours(ColourRect(colour(c.override)));
            spec.setUsingOverrideColours(true);
        }
        d_wnd->setAlpha(c.alpha);
        zgui_test::clearLookQuads(*d_wnd);
        spec.render(*d_wnd, 1.0f, c.modulate);
        const auto quads = zgui_test::lookQuads(*d_wnd);
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_EQ(quads[0].topLeft.getARGB(), c.drawn);
    }
}

// The component covers 10 to 20 both ways, yet the result begins at 0, 0. No image is set, since
// the bounds come from component areas alone.
TEST_F(LookSectionTest, BoundingRectAlwaysHoldsTheOrigin) {
    ImagerySection s("box");
    ImageryComponent c;
    c.setComponentArea(zgui_test::lookArea(10, 10, 10, 10));
    s.addImageryComponent(c);
    const Rect r = s.getBoundingRect(*d_wnd, Rect(0, 0, 100, 50));
    lookImageryExpectRect(r, 0, 0, 20, 20);
}

// A renderer names its states with C text, which is looked up by the same name hash as a String.
TEST_F(LookSectionTest, AStateNamedByCTextIsTheStateOfThatName) {
    d_look->addStateSpecification(StateImagery("Enabled"));
    // Bytes above 7F are negative where char is signed, so this name would expose a hash that
    // treats C text and String differently.
    d_look->addStateSpecification(StateImagery("\xE9t\xE9"));
    publish();
    const WidgetLookFeel* look = WidgetLookManager::getSingleton().getWidgetLook("Look");
    for (const char* name : {"Enabled", "\xE9t\xE9"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(look->isStateImageryPresent(name));
        // Comparing addresses shows that both overloads reach the very same state, not merely an
        // equal one.
        EXPECT_EQ(&look->getStateImagery(name), &look->getStateImagery(String(name)));
        EXPECT_EQ(look->getStateImagery(name).getName(), String(name));
    }
    EXPECT_FALSE(look->isStateImageryPresent("Disabled"));
    EXPECT_FALSE(look->isStateImageryPresent(String("Disabled")));
    // Unknown names get one shared fallback state whichever overload is used.
    EXPECT_EQ(&look->getStateImagery("Disabled"), &look->getStateImagery(String("Disabled")));
}

// An unknown state or named area still gives an object that can be used: the state draws nothing
// and the area is an empty rectangle. An unknown look gives null instead, so callers have to test
// for it.
TEST_F(LookSectionTest, UnknownStatesAndAreasAnswerDefaults) {
    publish();
    const WidgetLookFeel* look = WidgetLookManager::getSingleton().getWidgetLook("Look");
    look->getStateImagery("Pushed").render(*d_wnd, 1.0f);
    EXPECT_TRUE(zgui_test::lookQuads(*d_wnd).empty());
    EXPECT_TRUE(d_log->contains("WidgetLookFeel::getStateImagery - unknown state 'Pushed' in look 'Look'."));
    EXPECT_EQ(look->getNamedArea("Nowhere").getArea().getPixelRect(*d_wnd), Rect());
    EXPECT_TRUE(d_log->contains("WidgetLookFeel::getNamedArea - unknown named area: 'Nowhere' in look 'Look'."));
    EXPECT_EQ(WidgetLookManager::getSingleton().getWidgetLook("Nothing"), nullptr);
    // This message identifies the look by the hash of its name, not by the name itself, so the
    // expected text is built from the same hash.
    EXPECT_TRUE(d_log->contains("WidgetLookManager::getWidgetLook - Widget look and feel '" +
                                std::to_string(String("Nothing").get_hash_val()) + "' does not exist."));
}

}  // namespace
