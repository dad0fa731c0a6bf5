// Game view: touch coordinates, keyboard and text events, the view offset above the keyboard.
#include "platform/view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// These tests push touches, text and frames into the platform's views by hand and check what comes
// out. Recorder is the handler on the receiving end: it turns each callback into one line of a
// log, so a single comparison proves both the content and the order of the calls. A test has to
// set the handler before it injects anything. The layer tests at the end need no handler, since
// they read the layer directly or through its present listener.
struct Recorder : plat::GameViewHandler {
    std::vector<std::string> log;
    std::vector<plat::Touch> touches;
    void OnTouches(plat::TouchPhase phase, const std::vector<plat::Touch>& t) override {
        // The phase is logged as its enum number, so the expected logs hold only while Began,
        // Moved, Ended and Cancelled stay 0 to 3.
        log.push_back("touch" + std::to_string(static_cast<int>(phase)));
        touches.insert(touches.end(), t.begin(), t.end());
    }
    void OnInsertText(const std::string& text) override { log.push_back("insert:" + text); }
    void OnDeleteBackward() override { log.push_back("delete"); }
    void OnSetMarkedText(const std::string& text) override { log.push_back("marked:" + text); }
    void OnUnmarkText() override { log.push_back("unmark"); }
    void OnKeyboardWillShow(int h) override { log.push_back("show:" + std::to_string(h)); }
    void OnKeyboardWillHide() override { log.push_back("hide"); }
};

TEST(GameViewTouch, PointsBecomeTruncatedPixels) {
    struct Case {
        float scale, x, y;
        int px, py;
    } cases[] = {
        {2.0f, 100.5f, 50.25f, 201, 100},
        {1.0f, 100.9f, 0.99f, 100, 0},
        {2.0f, 567.9f, 319.9f, 1135, 639},
        {3.0f, 10.5f, 1.0f / 3.0f, 31, 1},
    };
    // The fraction is dropped, not rounded: 50.25 at scale 2 is 100.5 and gives 100, and 567.9
    // gives 1135, still inside a picture 1136 wide. The float nearest to one third lies slightly
    // above it, so three times it reaches 1 and does not truncate to 0.
    for (const Case& c : cases) {
        plat::GameView view(c.scale);
        Recorder r;
        view.SetHandler(&r);
        view.InjectTouch(plat::TouchPhase::Began, 7, c.x, c.y);
        // An assert, because the checks below index the first touch and must not run on an empty
        // vector.
        ASSERT_EQ(r.touches.size(), 1u);
        EXPECT_EQ(r.touches[0].px, c.px) << c.x << " at scale " << c.scale;
        EXPECT_EQ(r.touches[0].py, c.py) << c.y << " at scale " << c.scale;
        EXPECT_EQ(r.touches[0].id, 7u);
    }
}

TEST(GameViewTouch, PhasesAndMultiTouch) {
    plat::GameView view(2.0f);
    Recorder r;
    view.SetHandler(&r);
    std::vector<plat::Touch> two{{1, 10, 10}, {2, 20, 20}};
    view.InjectTouches(plat::TouchPhase::Began, two);  // multi-touch off: the first only
    EXPECT_EQ(r.touches.size(), 1u);
    view.SetMultipleTouchEnabled(true);
    view.InjectTouches(plat::TouchPhase::Moved, two);
    view.InjectTouches(plat::TouchPhase::Ended, two);
    view.InjectTouches(plat::TouchPhase::Cancelled, two);
    // One touch from the first call and two from each of the three later ones: 1 + 2 + 2 + 2 = 7.
    // The log still has four lines, one a call.
    EXPECT_EQ(r.touches.size(), 7u);
    EXPECT_EQ(r.log, (std::vector<std::string>{"touch0", "touch1", "touch2", "touch3"}));
    // The touches of all calls lie end to end: index 0 is from Began, 1 and 2 are from Moved. So
    // this is the second finger, at 20 points times 2.
    EXPECT_EQ(r.touches[2].id, 2u);
    EXPECT_EQ(r.touches[2].px, 40);
}

TEST(GameViewText, KeyboardInputOnlyWhileFirstResponder) {
    plat::GameView view(2.0f, 162);
    Recorder r;
    view.SetHandler(&r);
    EXPECT_FALSE(view.InjectText("x"));  // keyboard down: dropped
    view.BecomeFirstResponder(plat::KeyboardType::AsciiCapable);
    EXPECT_EQ(view.GetKeyboardType(), plat::KeyboardType::AsciiCapable);
    EXPECT_TRUE(view.InjectText("ab"));
    // Return has no callback of its own; it arrives as an inserted newline.
    EXPECT_TRUE(view.InjectReturnKey());
    EXPECT_TRUE(view.InjectDeleteBackward());
    EXPECT_TRUE(view.InjectMarkedText("ni"));
    EXPECT_TRUE(view.InjectUnmarkText());
    view.ResignFirstResponder();
    view.ResignFirstResponder();  // already down: no second hide
    EXPECT_FALSE(view.InjectDeleteBackward());
    // The dropped "x" and the delete after resigning leave no line, so the log also proves that
    // refused input never reached the handler.
    EXPECT_EQ(r.log, (std::vector<std::string>{"show:162", "insert:ab", "insert:\n", "delete", "marked:ni", "unmark",
                                               "hide"}));
}

TEST(GameViewKeyboard, OffsetAboveTheKeyboard) {
    struct Case {
        int up, keyboard;
        float scale;
        int offset;
    } cases[] = {
        {200, 162, 2.0f, 62},  // k = 324 pixels; (324 - 200) / 2
        {400, 162, 2.0f, 0},
        {324, 162, 2.0f, 0},
        {0, 162, 1.0f, 162},
        {101, 100, 2.0f, 49},  // (200 - 101) / 2 = 49.5, truncated
    };
    // The first argument is in pixels, the keyboard height and the result in points. Where the
    // text already clears the keyboard, as with 400 against 324, the offset is 0 and never
    // negative.
    for (const Case& c : cases)
        EXPECT_EQ(plat::KeyboardViewOffset(c.up, c.keyboard, c.scale), c.offset) << c.up << " " << c.keyboard;

    plat::GameView view(2.0f);
    view.InitWithFrame({0, 0, 568, 320});
    view.SetKeyboardOffset(62);
    // A positive offset moves the view up, so the frame's y goes negative.
    EXPECT_EQ(view.GetFrame().y, -62.0f);
    EXPECT_EQ(view.KeyboardOffset(), 62);
    // The offset is absolute, not added to the last one: 0 puts the frame back.
    view.SetKeyboardOffset(0);
    EXPECT_EQ(view.GetFrame().y, 0.0f);
    EXPECT_EQ(view.GetFrame().width, 568.0f);
}

TEST(ViewLayer, PixelSizeFollowsBoundsAndContentScale) {
    plat::View view;
    EXPECT_TRUE(view.InitWithFrame({0, 0, 568, 320}));
    EXPECT_EQ(view.Layer().PixelWidth(), 568);
    view.SetContentScaleFactor(2.0f);
    EXPECT_EQ(view.Layer().PixelWidth(), 1136);
    EXPECT_EQ(view.Layer().PixelHeight(), 640);
    view.Layer().SetDrawableProperties(false, plat::ColorFormat::RGB565);
    EXPECT_EQ(view.Layer().Format(), plat::ColorFormat::RGB565);
    EXPECT_EQ(view.Layer().PresentCount(), 0u);
    EXPECT_EQ(view.Layer().LatestFrame().serial, 0u);
}

TEST(ViewLayer, DeliverKeepsTheFrameAndTellsTheListener) {
    plat::View view;
    uint64_t heard = 0;
    view.Layer().SetPresentListener([&](const plat::Frame& f) { heard = f.serial; });
    plat::Frame f;
    f.width = 1;
    f.height = 2;
    // One pixel wide and two rows high: bytes 1 to 4 are the upper pixel, 5 to 8 the lower.
    // PixelRGBA packs red into the highest byte, hence 0x05060708 for the lower one.
    f.rgba = {1, 2, 3, 4, 5, 6, 7, 8};
    view.Layer().Deliver(f);
    // The test sets no serial on its frame, yet the first one delivered is heard as 1; 0 is what a
    // layer without a frame reports.
    EXPECT_EQ(heard, 1u);
    plat::Frame got = view.Layer().LatestFrame();
    EXPECT_EQ(got.PixelRGBA(0, 1), 0x05060708u);
    EXPECT_EQ(got.PixelRGBA(1, 0), 0u);  // outside
}

}  // namespace
