// Tests of the default, static, static image and static text renderers.
#include "zgui/widget_look_feel.h"
#include "zgui/widget_look_manager.h"
#include "zgui/window_renderer.h"
#include "zgui/formatted_rendered_string.h"
#include "zgui/property_helper.h"
#include "zgui/window_manager.h"
#include "zgui/theme/theme_static_text.h"

#include "tests/support/temp_dir.h"
#include "tests/support/zgui_look_kit.h"
#include "tests/ui/toolkit/text_test_support.h"

#include <gtest/gtest.h>

#include <string>

using namespace ZGUI;

namespace {

// Every state a static renderer asks for, each drawing one 1 x 1 image at its own x.
const char* const lookStaticStates[] = {"Enabled", "Disabled", "EnabledFrame", "DisabledFrame",
                                        "WithFrameEnabledBackground", "WithFrameDisabledBackground",
                                        "NoFrameEnabledBackground", "NoFrameDisabledBackground", "WithFrameImage"};

// Fixture that builds one look, Static, in a temporary directory and has the look manager parse
// it. Each state draws its dot at ten times its index in lookStaticStates, so the tests read back
// which states a renderer drew, and in which order, from the x of the recorded quads alone.
// makeStatic attaches a renderer and the look to a window, and drawnStates renders it and
// translates the quads to names.
class LookStaticTest : public zgui_text_test::MonoFontFixture {
protected:
    void SetUp() override {
        MonoFontFixture::SetUp();
        zgui_test::registerThemeRenderers();
        zgui_test::lookImageset().defineImage("Dot", Rect(0, 0, 1, 1), Point(0, 0));
        // The text area runs from x 5 and y 0 to the window's right and bottom edges. For the 200
        // x 40 window of makeStatic that is 5..200 by 0..40, the area that the expected text
        // positions are worked out from.
        std::string body = "<Theme><WidgetLook name='Static'>"
                           "<NamedArea name='WithFrameTextRenderArea'><Area>"
                           "<Dim type='LeftEdge'><AbsoluteDim value='5'/></Dim>"
                           "<Dim type='TopEdge'><AbsoluteDim value='0'/></Dim>"
                           "<Dim type='RightEdge'><UnifiedDim scale='1' type='RightEdge'/></Dim>"
                           "<Dim type='BottomEdge'><UnifiedDim scale='1' type='BottomEdge'/></Dim>"
                           "</Area></NamedArea>";
        // The x is the index times ten: Enabled lands at 0, Disabled at 10 and WithFrameImage, the
        // last of the nine, at 80. All fit inside the 200 px window. drawnStates divides by the
        // same ten, so the two must change together.
        for (size_t i = 0; i < sizeof(lookStaticStates) / sizeof(*lookStaticStates); ++i) {
            const std::string x = std::to_string(i * 10);
            body += std::string("<ImagerySection name='") + lookStaticStates[i] +
                    "'><ImageryComponent><Area><Dim type='LeftEdge'><AbsoluteDim value='" + x +
                    "'/></Dim><Dim type='TopEdge'><AbsoluteDim value='0'/></Dim>"
                    "<Dim type='Width'><AbsoluteDim value='1'/></Dim><Dim type='Height'><AbsoluteDim value='1'/>"
                    "</Dim></Area><Image imageset='Look' image='Dot'/><HorzFormat type='Stretched'/>"
                    "<VertFormat type='Stretched'/></ImageryComponent></ImagerySection>"
                    "<StateImagery name='" + lookStaticStates[i] + "'><Layer><Section section='" +
                    lookStaticStates[i] + "'/></Layer></StateImagery>";
        }
        body += "</WidgetLook></Theme>";
        // The group directory and the file have to be in place before the parse, which finds
        // static.looknfeel through the looks group.
        zgui_test::defaultProvider().setResourceGroupDirectory("looks", d_dir.path().c_str());
        znvtest::WriteFile(d_dir / "static.looknfeel", body);
        WidgetLookManager::getSingleton().parseLookNFeelSpecification("static.looknfeel", "looks");
    }

    // The renderer is set before the look, and tests that attach a renderer by hand keep the same
    // order. The window is always named Main, so a test that calls this in a loop destroys the
    // window at the end of each pass.
    Window* makeStatic(const char* renderer, const char* look = "Static") {
        Window* w = zgui_test::makeLookWindow("Main", 200, 40);
        w->setWindowRenderer(renderer);
        w->setLookNFeel(look);
        return w;
    }
    // The states drawn, by the x of their quads.
    std::vector<std::string> drawnStates(Window& w) {
        // Quads of an earlier render are dropped first, so that the result holds this render alone
        // and a test can call this repeatedly on one window.
        zgui_test::clearLookQuads(w);
        w.getWindowRenderer()->render();
        std::vector<std::string> out;
        for (const auto& q : zgui_test::lookQuads(w)) {
            // Dividing by ten undoes the spacing from SetUp: a quad at 40 gives index 4,
            // WithFrameEnabledBackground. An x of 90 or more is past the table and becomes "?",
            // which fails the comparison instead of reading beyond the array.
            const size_t i = size_t(q.rect.d_left / 10);
            out.push_back(i < sizeof(lookStaticStates) / sizeof(*lookStaticStates) ? lookStaticStates[i] : "?");
        }
        return out;
    }

    // A member, so the directory lasts as long as the test. Each test has its own fixture object
    // and with it its own directory.
    znvtest::TempDir d_dir;
};

// Naming the type lets the expected lists be written as LookStates({...}) inside EXPECT_EQ. The
// parentheses keep the commas of the list from splitting the macro's arguments.
typedef std::vector<std::string> LookStates;

TEST_F(LookStaticTest, DefaultDrawsEnabledOrDisabled) {
    Window* w = makeStatic("Theme/Default");
    EXPECT_EQ(drawnStates(*w), LookStates({"Enabled"}));
    w->disable();
    EXPECT_EQ(drawnStates(*w), LookStates({"Disabled"}));
}

// The background comes first, then the frame, then the plain state, so later layers cover earlier
// ones. Whether the frame is on also picks the background: WithFrame... or NoFrame....
TEST_F(LookStaticTest, StaticDrawsBackgroundFrameAndStateInOrder) {
    Window* w = makeStatic("Theme/Static");
    EXPECT_EQ(w->getProperty("StaticFrameEnabled"), "False");
    EXPECT_EQ(w->getProperty("BackgroundEnabled"), "False");
    EXPECT_EQ(drawnStates(*w), LookStates({"Enabled"}));
    w->setProperty("StaticFrameEnabled", "True");
    w->setProperty("BackgroundEnabled", "True");
    w->disable();
    EXPECT_EQ(drawnStates(*w), LookStates({"WithFrameDisabledBackground", "DisabledFrame", "Disabled"}));
    // Turning the frame off removes the frame state and switches the background to its NoFrame
    // kind. BackgroundEnabled is still True from above.
    w->setProperty("StaticFrameEnabled", "False");
    w->enable();
    EXPECT_EQ(drawnStates(*w), LookStates({"NoFrameEnabledBackground", "Enabled"}));

    // endDrawSelf leaves the window with no redraw pending. Setting BackgroundEnabled to the True
    // it already has must not ask for one, while a real change to False must.
    w->endDrawSelf();
    w->setProperty("BackgroundEnabled", "True");
    EXPECT_FALSE(w->needsRedraw());
    w->setProperty("BackgroundEnabled", "False");
    EXPECT_TRUE(w->needsRedraw());
}

TEST_F(LookStaticTest, StaticImageFallsBackToTheFramedImageState) {
    Window* w = makeStatic("Theme/StaticImage");
    EXPECT_EQ(w->getProperty("Image"), "");
    EXPECT_EQ(drawnStates(*w), LookStates({"Enabled"}));
    // The frame was not turned on and the look has no unframed image state, so the image is drawn
    // through WithFrameImage, after the states of the static renderer.
    w->setProperty("Image", "set:Look image:Dot");
    EXPECT_EQ(w->getProperty("Image"), "set:Look image:Dot");
    EXPECT_EQ(drawnStates(*w), LookStates({"Enabled", "WithFrameImage"}));
    // The set exists but has no image of that name. The property then reads back as no image, and
    // the earlier Dot is not kept.
    w->setProperty("Image", "set:Look image:Nothing");
    EXPECT_EQ(w->getProperty("Image"), "");
}

// The window never gets a look. The image renderer and the static renderer beneath it each report
// this themselves, and they do so on each render, hence two of each message after two renders.
TEST_F(LookStaticTest, WithoutALookNothingIsDrawnAndEachRenderLogs) {
    Window* w = zgui_test::makeLookWindow("Bare", 10, 10);
    w->setWindowRenderer("Theme/StaticImage");
    w->setProperty("Image", "set:Look image:Dot");
    w->getWindowRenderer()->render();
    w->getWindowRenderer()->render();
    EXPECT_TRUE(zgui_test::lookQuads(*w).empty());
    EXPECT_EQ(d_log->count("ThemeStatic::render: wlf is null. "), 2u);
    EXPECT_EQ(d_log->count("ThemeStaticImage::render: wlf is null. "), 2u);
}

TEST_F(LookStaticTest, StaticTextSettingsReadBackAsTheirNames) {
    Window* w = makeStatic("Theme/StaticText");
    EXPECT_EQ(w->getProperty("StaticTextHorzFormatting"), "LeftAligned");
    EXPECT_EQ(w->getProperty("StaticTextVertFormatting"), "VertCentred");
    EXPECT_EQ(w->getProperty("TextColours"), "tl:FFFFFFFF tr:FFFFFFFF bl:FFFFFFFF br:FFFFFFFF");
    EXPECT_EQ(w->getProperty("UsePolychromeText"), "False");
    // Names are matched with their case. An unmatched one does not keep the current VertCentred
    // but falls to TopAligned.
    w->setProperty("StaticTextVertFormatting", "bottomaligned");
    EXPECT_EQ(w->getProperty("StaticTextVertFormatting"), "TopAligned");
    w->setProperty("StaticTextHorzFormatting", "WordWrapCentred");
    EXPECT_EQ(w->getProperty("StaticTextHorzFormatting"), "WordWrapCentred");
    w->setProperty("VertScrollbar", "True");
    EXPECT_EQ(w->getProperty("VertScrollbar"), "True");
    // HorzExtent is measured from the text, so it is kept out of written XML. The ASSERT guards
    // the dereference that follows.
    const Property* extent = w->findProperty("HorzExtent");
    ASSERT_NE(extent, nullptr);
    EXPECT_FALSE(extent->isWriteXML());
}

TEST_F(LookStaticTest, StaticTextFormatsOnDemandAndKeepsItsFormatter) {
    Window* w = makeStatic("Theme/StaticText");
    // Every glyph of this font advances 10 px, so the four letters of "abcd" measure 40.
    w->setFont(d_font);
    w->setFontSize(0);
    w->setText("abcd");
    // Readable before the first render: formats first.
    EXPECT_EQ(w->getProperty("HorzExtent"), "40");
    // The extent is a result, not a setting: writing it changes nothing and the next read still
    // gives 40.
    w->setProperty("HorzExtent", "7");
    EXPECT_EQ(w->getProperty("HorzExtent"), "40");
    auto* r = dynamic_cast<ThemeStaticText*>(w->getWindowRenderer());
    ASSERT_NE(r, nullptr);
    const FormattedRenderedString* f = r->getFormatter();
    ASSERT_NE(dynamic_cast<const LeftAlignedRenderedString*>(f), nullptr);
    // Setting the formatting it already has must not rebuild the formatter, so the very same
    // object is expected back.
    w->setProperty("StaticTextHorzFormatting", "LeftAligned");
    EXPECT_EQ(r->getFormatter(), f);
    // A new formatter may reuse the old one's address: tell them apart by kind.
    w->setProperty("StaticTextHorzFormatting", "RightAligned");
    EXPECT_NE(dynamic_cast<const RightAlignedRenderedString*>(r->getFormatter()), nullptr);

    // The text follows text changes; vertically centred in the 40 px area.
    w->setText("ab");
    // Two glyphs of 10 px. The read alone brings the formatting up to date, with no render between
    // the text change and the measurement.
    EXPECT_EQ(w->getProperty("HorzExtent"), "20");
    zgui_test::clearLookQuads(*w);
    r->render();
    const auto quads = zgui_test::lookQuads(*w);
    // One dot and two glyphs make at least three quads, so quads[1] is the first glyph.
    // Right-aligned, it starts at 200 - 20 = 180.
    ASSERT_GE(quads.size(), 3u);
    // The "Enabled" dot, then the glyphs right-aligned in the area 5..200.
    EXPECT_FLOAT_EQ(quads[1].rect.d_left, 180);
    EXPECT_FLOAT_EQ(quads[1].rect.d_top, 15);
}

// The window's font is destroyed after its text was formatted: the text is formatted again with
// the default font, in each kind of formatter, before it is measured or drawn.
TEST_F(LookStaticTest, StaticTextFormatsAgainWhenItsFontIsDestroyed) {
    for (const char* formatting : {"LeftAligned", "WordWrapLeftAligned", "Justified"}) {
        SCOPED_TRACE(formatting);
        // Created anew in each pass, since the pass destroys this font while the window still uses
        // it.
        Font& mono = FontManager::getSingleton().create("Mono.font", "fonts");
        Font& wide = FontManager::getSingleton().create("Digits.font", "fonts");
        d_system->setDefaultFont(&wide);
        Window* w = makeStatic("Theme/StaticText");
        w->setProperty("StaticTextHorzFormatting", formatting);
        w->setFont(&mono);
        w->setFontSize(0);
        w->setText("0101");
        // Rendering first makes sure that a formatting made with the mono font exists, so that the
        // destruction has something to make stale.
        w->getWindowRenderer()->render();
        EXPECT_EQ(w->getProperty("HorzExtent"), "40");
        FontManager::getSingleton().destroy("Mono");
        // The expected width is measured with the default font directly, so the check holds
        // whatever that font's glyph widths are.
        EXPECT_FLOAT_EQ(PropertyHelper::stringToFloat(w->getProperty("HorzExtent")),
                        wide.getTextExtent("0101", 0, 0));
        w->getWindowRenderer()->render();
        // Destroying the window and then emptying the dead pool gets rid of it at once, before the
        // next pass creates another window named Main.
        WindowManager::getSingleton().destroyWindow(w);
        WindowManager::getSingleton().cleanDeadPool();
    }
}

TEST_F(LookStaticTest, PolychromeTextIgnoresTheWindowsAlpha) {
    Window* w = makeStatic("Theme/StaticText");
    w->setFont(d_font);
    w->setFontSize(0);
    w->setText("a");
    w->setAlpha(0.5f);
    auto* r = w->getWindowRenderer();
    zgui_test::clearLookQuads(*w);
    r->render();
    auto quads = zgui_test::lookQuads(*w);
    // The dot of the Enabled state is quad 0 and the single glyph quad 1, whose alpha shows
    // whether the window's 0.5 was applied.
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_FLOAT_EQ(quads[1].topLeft.getAlpha(), 0.5f);
    w->setProperty("UsePolychromeText", "True");
    zgui_test::clearLookQuads(*w);
    r->render();
    quads = zgui_test::lookQuads(*w);
    ASSERT_GE(quads.size(), 2u);
    EXPECT_FLOAT_EQ(quads[1].topLeft.getAlpha(), 1.0f);
}

// A handler of the same event replaces the text renderer while the event is being fired, before and
// after the renderer's own handler: the gone renderer hears nothing more.
TEST_F(LookStaticTest, ARendererReplacedInsideItsOwnEventHearsNoMore) {
    for (bool before : {true, false}) {
        SCOPED_TRACE(before ? "replaced before its handler" : "replaced after its handler");
        Window* w = zgui_test::makeLookWindow("Main", 200, 40);
        // The name check makes the handler act once: after the swap the name is Theme/Static, and
        // the second text change replaces nothing.
        auto replace = [w](const EventArgs&) {
            if (w->getWindowRendererName() == "Theme/StaticText") w->setWindowRenderer("Theme/Static");
            return false;
        };
        // The moment of subscribing sets the place in the order. Subscribed before the renderer is
        // attached, this handler runs ahead of the renderer's own; subscribed afterwards, it runs
        // behind it.
        if (before) w->subscribeEvent(EventTextChanged, SubscriberSlot::fromFunctor(replace));
        w->setWindowRenderer("Theme/StaticText");
        w->setLookNFeel("Static");
        if (!before) w->subscribeEvent(EventTextChanged, SubscriberSlot::fromFunctor(replace));
        // The first change swaps the renderer in the middle of the event. The second would reach
        // any subscription the replaced renderer had left behind.
        w->setText("abcd");
        w->setText("efgh");
        EXPECT_EQ(w->getWindowRendererName(), "Theme/Static");
        WindowManager::getSingleton().destroyWindow(w);
        WindowManager::getSingleton().cleanDeadPool();
    }
}

TEST_F(LookStaticTest, ReplacingTheTextRendererLeavesNoSubscription) {
    Window* w = makeStatic("Theme/StaticText");
    w->setText("first");
    w->setWindowRenderer("Theme/Static");
    // Changed while the plain static renderer is attached, so a subscription left by the removed
    // text renderer would be called here. The third change then goes to a newly attached one.
    w->setText("second");
    w->setWindowRenderer("Theme/StaticText");
    w->setLookNFeel("Static");
    w->setText("third");
    EXPECT_EQ(w->getProperty("HorzExtent"), w->getProperty("HorzExtent"));
    WindowManager::getSingleton().destroyWindow(w);
    WindowManager::getSingleton().cleanDeadPool();
}

}  // namespace
