// The multi-bar progress bar: the bar a value falls in, the delayed layer, bars made and removed
// with their properties, layouts written and read back, bad layout values, and its drawing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/ui/gameui/widgets/slot_bar_fixture.h"
#include "zgui/xml_serializer.h"

namespace {

using ZGUI::SMultiProgressBar;

// The tests drive one multi-bar widget through its setters, string properties and timed updates,
// then check its getters, its written layout and the quads it draws. SetUp loads a look whose
// progress area is 200 x 10, the size of the window, so a drawn width of 100 means half full.
// Written turns a window into layout text and LoadLayout turns text back into windows; together
// they give the round trip and let hand-written bad layouts be fed in. The log of the base fixture
// shows which values were refused.
class MultiProgressBarTest : public slot_bar_test::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The look has to exist before Make assigns it to the bar by name.
        zgui_test::loadLooks(d_dir, zgui_test::markedStatesLook("Test/Multi", {"Frame"},
                                                                "<NamedArea name='ProgressArea'>" +
                                                                    zgui_test::lookAreaXml(0, 0, 200, 10) +
                                                                    "</NamedArea>"));
        d_bar = static_cast<SMultiProgressBar*>(
            Make("ZGUI/SMultiProgressBar", "Multi", "Theme/MultiProgressBar", 10, 10, 200, 10, "Test/Multi"));
    }
    std::string Written(const ZGUI::Window& w)
    {
        std::ostringstream out;
        {
            // The inner scope ends the serializer before the stream is read, so whatever it still
            // writes on destruction is in the returned text.
            ZGUI::XMLSerializer xml(out, 2);
            w.writeXMLToStream(xml);
        }
        return out.str();
    }
    // Saves the text in the temporary folder and points the resource group "layoutdir" at that
    // folder, so the window manager finds the layout by its bare file name. Callers check the
    // returned root window for null before using it.
    ZGUI::Window* LoadLayout(const std::string& file, const std::string& text)
    {
        znvtest::WriteFile(d_dir.path() + "/" + file, text);
        zgui_test::defaultProvider().setResourceGroupDirectory("layoutdir", d_dir.path().c_str());
        return wm().loadWindowLayout(file.c_str(), "", "layoutdir");
    }

    SMultiProgressBar* d_bar = nullptr;
};

TEST_F(MultiProgressBarTest, TheBarAValueFallsIn)
{
    d_bar->setProperty("ProgressBarNum", "5");
    struct Case {
        uint32_t inUse;
        float value;
        uint32_t bar;
        float fill;
    };
    // With five bars in use each covers 0.2 of the range. 0.5 * 5 = 2.5 gives bar 3 half full. 0.4
    // * 5 = 2 gives bar 2 full, not bar 3 empty. 0.203 * 5 = 1.015 stays in bar 1, so a fill may
    // come out slightly above 1. Zero bars in use counts as one, and nine is limited to the five
    // that were made.
    const Case cases[] = {
        {5, 1.0f, 5, 1.0f}, {5, 0.5f, 3, 0.5f}, {5, 0.4f, 2, 1.0f}, {5, 0.203f, 1, 1.015f},
        {0, 0.6f, 1, 0.6f}, {9, 1.0f, 5, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inUse << " bars, " << c.value);
        d_bar->SetCurBarNum(c.inUse);
        d_bar->setProgress(c.value);
        uint32_t bar = 0;
        float fill = 0;
        d_bar->GetShownBar(bar, fill);
        EXPECT_EQ(bar, c.bar);
        EXPECT_NEAR(fill, c.fill, 1e-4f);
    }
    // More bars than made are not used.
    EXPECT_EQ(d_bar->GetCurBarNum(), 5u);
}

TEST_F(MultiProgressBarTest, DelayedLayerHoldsThenShrinks)
{
    d_bar->setProgress(0.8f);
    // The current value jumps to 0.3 at once, while the delayed layer stays at 0.8 and enters
    // state 1, the hold.
    d_bar->SetDelayProgress(0.3f);
    EXPECT_FLOAT_EQ(d_bar->GetCurProgress(), 0.3f);
    EXPECT_EQ(d_bar->GetDelayState(), 1);
    // Nine steps make about 0.9 s, still inside the hold; the 0.11 s after them brings the total
    // to about 1.01 s, which ends it and starts state 2, the shrinking.
    for (int i = 0; i < 9; ++i) d_bar->update(0.1f);
    EXPECT_FLOAT_EQ(d_bar->GetDelayedValue(), 0.8f);
    d_bar->update(0.11f);
    EXPECT_EQ(d_bar->GetDelayState(), 2);
    // Half of the 0.33 s that DelayProgressTime holds here, so half of the drop from 0.8 to 0.3 is
    // done: 0.8 - 0.25 = 0.55.
    d_bar->update(0.165f);
    EXPECT_NEAR(d_bar->GetDelayedValue(), 0.55f, 1e-4f);
    d_bar->update(0.165f);
    EXPECT_FLOAT_EQ(d_bar->GetDelayedValue(), 0.3f);
    // Reaching the target does not end the shrinking by itself; it takes one more update to go
    // back to state 0.
    EXPECT_EQ(d_bar->GetDelayState(), 2);
    d_bar->update(0.01f);
    EXPECT_EQ(d_bar->GetDelayState(), 0);

    // A rise: the delayed layer never runs ahead of the bar.
    d_bar->SetDelayProgress(0.9f);
    EXPECT_FLOAT_EQ(d_bar->GetDelayedValue(), 0.3f);
    // Clamping; the value already shown changes no state.
    d_bar->update(2.0f);
    // Three updates bring the layer to rest: one to get past the hold, one to complete the change
    // and one to return to state 0.
    d_bar->update(1.0f);
    d_bar->update(1.0f);
    ASSERT_EQ(d_bar->GetDelayState(), 0);
    // 7 is limited to 1. Once the layer is at rest, asking for 1 again must not start a new hold,
    // and -2 is limited to 0.
    d_bar->SetDelayProgress(7.0f);
    EXPECT_FLOAT_EQ(d_bar->GetCurProgress(), 1.0f);
    d_bar->update(2.0f);
    d_bar->update(1.0f);
    d_bar->update(1.0f);
    d_bar->SetDelayProgress(1.0f);
    EXPECT_EQ(d_bar->GetDelayState(), 0);
    d_bar->SetDelayProgress(-2.0f);
    EXPECT_FLOAT_EQ(d_bar->GetCurProgress(), 0.0f);

    // Zero and negative times are refused, and the property keeps its earlier 0.33.
    d_bar->setProperty("DelayProgressTime", "0");
    d_bar->setProperty("DelayProgressTime", "-1");
    EXPECT_EQ(d_bar->getProperty("DelayProgressTime"), "0.33");
}

TEST_F(MultiProgressBarTest, BarsComeAndGoWithTheirPropertiesAndValues)
{
    // Counts how many of the six numbered properties exist for a bar, 6 when it is made and 0 when
    // it is not. The spelling "Widht" is part of the property's name, and the counts below rely on
    // it.
    auto present = [&](uint32_t bar) {
        int n = 0;
        for (const char* stem : {"ProgressImage", "ProgressImageColor", "ProgressLeftImage", "ProgressLeftWidth",
                                 "ProgressRightImage", "ProgressRightWidht"})
            n += d_bar->isPropertyPresent(ZGUI::String(stem) + std::to_string(bar).c_str());
        return n;
    };
    d_bar->setProperty("ProgressBarNum", "3");
    EXPECT_EQ(present(1) + present(2) + present(3), 18);
    EXPECT_EQ(present(4), 0);
    d_bar->setProperty("ProgressImageColor2", "FFFF0000");
    d_bar->setProperty("ProgressRightWidht3", "4");
    d_bar->setProperty("ProgressImage1", "set:Look image:Dot");
    EXPECT_EQ(d_bar->getProperty("ProgressImageColor2"), "FFFF0000");
    // Lowering the count takes the properties of bars 2 and 3 away and leaves those of bar 1 in
    // place.
    d_bar->setProperty("ProgressBarNum", "1");
    EXPECT_EQ(present(1), 6);
    EXPECT_EQ(present(2) + present(3), 0);
    // Bars made again start from their defaults: colour and width set earlier on bars 2 and 3 are
    // gone, while bar 1, which was never removed, still has its image.
    d_bar->setProperty("ProgressBarNum", "3");
    EXPECT_EQ(d_bar->getProperty("ProgressImageColor2"), "FF000000");
    EXPECT_EQ(d_bar->getProperty("ProgressRightWidht3"), "0");
    EXPECT_EQ(d_bar->getProperty("ProgressImage1"), "set:Look image:Dot");
    EXPECT_EQ(d_bar->GetProgressBarNum(), 3u);
}

TEST_F(MultiProgressBarTest, LayoutsNestTheBarsInTheirCountAndReadBack)
{
    d_bar->setProperty("ProgressBarNum", "2");
    d_bar->setProperty("ProgressImage1", "set:Look image:Dot");
    d_bar->setProperty("ProgressLeftWidth2", "3");
    const std::string xml = Written(*d_bar);
    // The searched text stops before the end of the tag because the count's element stays open to
    // hold the bars' properties.
    const size_t open = xml.find("<Property Name=\"ProgressBarNum\" Value=\"2\"");
    ASSERT_NE(open, std::string::npos) << xml;
    // The first closing tag after the count is taken as its end. This works because the nested
    // properties close themselves; if one had its own closing tag, the order checks below would
    // fail.
    const size_t close = xml.find("</Property>", open);
    const size_t image1 = xml.find("ProgressImage1", open);
    const size_t colour1 = xml.find("ProgressImageColor1", open);
    const size_t colour2 = xml.find("ProgressImageColor2", open);
    const size_t width2 = xml.find("ProgressLeftWidth2", open);
    // Bar 1 comes before bar 2, and within a bar the image comes before the colour. A name that is
    // not found yields npos, the largest value, so the chain also fails when one of these is
    // absent.
    EXPECT_LT(image1, colour1);
    EXPECT_LT(colour1, colour2);
    EXPECT_LT(colour2, width2);
    EXPECT_LT(width2, close);
    // The left width of bar 1 was never changed and is left out, although its equally untouched
    // colour is written.
    EXPECT_EQ(xml.find("ProgressLeftWidth1"), std::string::npos);
    // Nowhere outside the count's element.
    EXPECT_EQ(xml.find("ProgressImage1", close), std::string::npos);

    std::string window = xml.substr(xml.find("<Window"));
    // 12 is the length of Name="Multi". The copy needs another name because the first window still
    // exists and window names must be unique.
    window.replace(window.find("Name=\"Multi\""), 12, "Name=\"Copy\"");
    ZGUI::Window* copy = LoadLayout("copy.layout", "<GUILayout>" + window + "</GUILayout>");
    ASSERT_NE(copy, nullptr);
    auto* bar = dynamic_cast<SMultiProgressBar*>(copy);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetProgressBarNum(), 2u);
    EXPECT_EQ(bar->getProperty("ProgressImage1"), "set:Look image:Dot");
    EXPECT_EQ(bar->getProperty("ProgressLeftWidth2"), "3");
}

TEST_F(MultiProgressBarTest, BadBarCountsAreLoggedAndTheRestLoads)
{
    // 4294967298 is 2^32 + 2, so cutting it to 32 bits would give the 2 that is already set. The
    // count alone could not reveal that, which is why the log is checked too.
    for (const char* count : {"-1", "99999", "abc", "", "4294967298"}) {
        SCOPED_TRACE(count);
        d_log->clear();
        const std::string name = std::string("Bad") + std::to_string(d_ids.size());
        // Makes d_ids one longer, so the next round gets a new name; the windows of earlier rounds
        // are still alive.
        d_ids.push_back(0);
        // The layout first sets a good count of 2, then the bad one with a property for bar 5
        // nested in it, then ProgressDelay. Bar 5 does not exist, so its property must be logged,
        // and ProgressDelay reading back as 2 shows that loading went on past both.
        ZGUI::Window* w = LoadLayout(
            "bad.layout", "<GUILayout><Window Type='ZGUI/SMultiProgressBar' Name='" + name +
                              "'><Property Name='ProgressBarNum' Value='2'/><Property Name='ProgressBarNum' Value='" +
                              count +
                              "'><Property Name='ProgressImage5' Value='set:Look image:Dot'/></Property>"
                              "<Property Name='ProgressDelay' Value='2'/></Window></GUILayout>");
        ASSERT_NE(w, nullptr);
        auto* bar = static_cast<SMultiProgressBar*>(w);
        EXPECT_EQ(bar->GetProgressBarNum(), 2u);
        EXPECT_EQ(bar->getProperty("ProgressDelay"), "2");
        // The empty count is exempt: it leaves the two bars alone, but no log line is demanded for
        // it.
        if (*count) {
            EXPECT_TRUE(d_log->contains("ProgressBarNum")) << count;
        }
        EXPECT_TRUE(d_log->contains("ProgressImage5"));
    }
}

TEST_F(MultiProgressBarTest, DrawsFrameDelayedLayerAndBar)
{
    d_bar->setProperty("ProgressBarNum", "2");
    d_bar->SetCurBarNum(2);
    d_bar->setProperty("DelayProgressImage", "set:Look image:Dot");
    d_bar->setProperty("ProgressImage2", "set:Look image:Dot");
    d_bar->setProperty("ProgressImageColor2", "FF00FF00");
    d_bar->setProgress(1.0f);
    // 0.75 * 2 = 1.5 puts the value in bar 2 at half fill, hence the width of 100 below.
    d_bar->SetDelayProgress(0.75f);
    // Frame; the delayed layer full (it holds 1.0); bar 2 half, in its colour.
    std::vector<zgui_test::LookQuad> quads = (RenderBatches(*d_bar), zgui_test::lookQuads(*d_bar));
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_FLOAT_EQ(quads[1].rect.getWidth(), 200.0f);
    EXPECT_EQ(quads[1].topLeft.getARGB(), 0xFF000000u);
    EXPECT_FLOAT_EQ(quads[2].rect.getWidth(), 100.0f);
    EXPECT_EQ(quads[2].topLeft.getARGB(), 0xFF00FF00u);

    // Bar 1 has no image: only the frame and the delayed layer.
    d_bar->SetDelayProgress(0.25f);
    // 0.25 * 2 = 0.5 falls in bar 1. The comma makes the render run first and drops its result;
    // lookQuads then reads what was just drawn.
    quads = (RenderBatches(*d_bar), zgui_test::lookQuads(*d_bar));
    EXPECT_EQ(quads.size(), 2u);

    auto* bare = static_cast<SMultiProgressBar*>(
        Make("ZGUI/SMultiProgressBar", "BareMulti", "Theme/MultiProgressBar", 0, 100, 50, 10));
    // The bare bar has a renderer but no look. The log is emptied first so that the expected line
    // can come from this render alone.
    d_log->clear();
    EXPECT_TRUE(RenderBatches(*bare).empty());
    EXPECT_TRUE(d_log->contains("SMultiProgressBar::DoRender: wlf is null. "));
}

}  // namespace
