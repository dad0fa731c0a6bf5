// The blend window: the shared 512-entry table, by-name changes, the track ellipse and drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/gameui/widgets/engine_widget_kit.h"
#include "tests/ui/gameui/widgets/touch_widget_kit.h"
#include "ui/gameui/bridge/zgui_texture.h"
#include "ui/gameui/widgets/blend_window.h"
#include "zgui/imageset_manager.h"

namespace {

// Drives blend windows whose images take entries from one table shared between them, and checks
// the areas, counts and quads that result. SetUp registers the factory, makes the 200 x 200 window
// under test and uses a scratch window to bring the table's search hint to 0. The table is static,
// so the exact counts depend on windows giving their entries back. Draw renders the window by
// itself and returns its quads in drawing order. A second fixture looks at the render state a mask
// image leaves on its texture.
class BlendWindowTest : public touchkit::Fixture {
protected:
    void SetUp() override
    {
        touchkit::Fixture::SetUp();
        // Static, because the registered rows point at the factory and SetUp registers the same
        // objects again for the next test. The row of nulls ends the table.
        static ZGUI::SBlendWindowFactory s_Blend;
        static const ZGUI::SWindowFactoryRow s_Rows[] = {{ZGUI::SBlendWindow::WidgetTypeName, &s_Blend},
                                                         {nullptr, nullptr}};
        ZGUI::SRegisterWindowFactoryRows(s_Rows);
        m_Blend = Make("Blend", 100, 100, 200, 200);
        // Tests of one process share the table: start each from a search hint of 0.
        ZGUI::SBlendWindow* scratch = Make("Scratch", 0, 0, 10, 10);
        // The hint is the index of the entry taken last and drops to 0 when an add finds nothing
        // up to the end. The i == 0 term forces at least one add. The name changes on each pass
        // because a name already present is not added, which would leave the hint unmoved and the
        // loop without an end.
        for (int i = 0; ZGUI::SBlendWindow::GetSearchHint() != 0 || i == 0; ++i)
            scratch->AddBlendImage("set:Look image:Mark", "s" + std::to_string(i));
        // Destroying the scratch window returns its entries, so the loop above moves the hint
        // without using up the room the tests count on.
        wm().destroyWindow(scratch);
        wm().cleanDeadPool();
    }
    ZGUI::SBlendWindow* Make(const char* name, float x, float y, float w, float h)
    {
        auto* win = dynamic_cast<ZGUI::SBlendWindow*>(place("ZGUI/BlendWindow", name, m_Sheet, x, y, w, h));
        EXPECT_NE(win, nullptr);
        win->setWindowRenderer("Theme/BlendWindow");
        d_system->renderGUI();
        return win;
    }
    static ZGUI::URect Area(float l, float t, float r, float b)
    {
        // The arguments are the four edges in pixels, not a position and a size: Area(50, 50, 90,
        // 90) is 40 x 40.
        return ZGUI::URect(ZGUI::UDim(0, l), ZGUI::UDim(0, t), ZGUI::UDim(0, r), ZGUI::UDim(0, b));
    }
    std::vector<zgui_test::LookQuad> Draw()
    {
        // Clearing first leaves just the quads of the one render below, so the tests can check
        // exact counts and index the quads by drawing order.
        zgui_test::clearLookQuads(*m_Blend);
        m_Blend->getWindowRenderer()->render();
        return zgui_test::lookQuads(*m_Blend);
    }
    ZGUI::SBlendWindow* m_Blend = nullptr;
};

TEST_F(BlendWindowTest, TheSameNameTwiceKeepsTheFirstAndByNameChangesMoveAndResize)
{
    m_Blend->AddBlendImage(Area(10, 10, 30, 30), "set:Look image:Mark", "a");
    m_Blend->AddBlendImage(Area(50, 50, 90, 90), "set:Look image:Thumb", "a");
    EXPECT_EQ(m_Blend->GetBlendImageCount(), 1u);
    EXPECT_EQ(m_Blend->GetBlendImageRect("a"), ZGUI::Rect(10, 10, 30, 30));

    // The numbers are scale and offset for x, then for y. The size is kept: the 20 x 20 image
    // moves to (40, 60) and ends at (60, 80).
    m_Blend->SetBlendImagePosByName(0, 40, 0, 60, "a");
    EXPECT_EQ(m_Blend->GetBlendImageRect("a"), ZGUI::Rect(40, 60, 60, 80));
    // A zero size folds the right and bottom edges onto the left and top ones; the entry itself
    // stays and can still be changed by name.
    m_Blend->SetBlendImageSizeByName(0, 0, 0, 0, "a");
    EXPECT_EQ(m_Blend->GetBlendImageRect("a"), ZGUI::Rect(40, 60, 40, 60));
    // Scales count against the 200 x 200 window: 0.5 gives the left edge 100, 1 the right edge 200
    // and 0.5 the bottom edge 100.
    m_Blend->SetBlendImageAreaByName(ZGUI::URect(ZGUI::UDim(0.5f, 0), ZGUI::UDim(0, 0), ZGUI::UDim(1, 0),
                                                 ZGUI::UDim(0.5f, 0)),
                                     "a");
    EXPECT_EQ(m_Blend->GetBlendImageRect("a"), ZGUI::Rect(100, 0, 200, 100));
    // The area is kept in unified form and worked out on each query, so halving the window halves
    // the rectangle without another call.
    m_Blend->setSize(ZGUI::UVector2(ZGUI::UDim(0, 100), ZGUI::UDim(0, 100)));
    EXPECT_EQ(m_Blend->GetBlendImageRect("a"), ZGUI::Rect(50, 0, 100, 50));
    // This parameter block is one shared object. SetBlendImageParamByName leaves its name empty
    // afterwards, so it has to be filled in again before each use.
    ZGUI::SBlendImageParam& param = ZGUI::SBlendWindow::BlendImageParam();
    param.m_Name = "a";
    param.m_Image = "set:Look image:Thumb";
    param.m_Area = Area(1, 2, 3, 4);
    m_Blend->SetBlendImageParamByName(param);
    EXPECT_EQ(m_Blend->GetBlendImageRect("a"), ZGUI::Rect(1, 2, 3, 4));
    EXPECT_TRUE(ZGUI::SBlendWindow::BlendImageParam().m_Name.empty());
    m_Blend->SetBlendImageAreaByName(Area(0, 0, 5, 5), "missing");
    EXPECT_FALSE(m_Blend->IsBlendImagePresent("missing"));
}

TEST_F(BlendWindowTest, TheSharedTableFillsAtFiveHundredTwelveAndReusesFreedEntries)
{
    // The counts below are absolute, so nothing may hold an entry at the start.
    ASSERT_EQ(ZGUI::SBlendWindow::GetUsedEntryCount(), 0u);
    ZGUI::SBlendWindow* second = Make("Second", 0, 0, 50, 50);
    // 300 and 212 entries make exactly 512. They are taken in order, so n5 sits at index 5 and the
    // last add leaves the hint at 511.
    for (int i = 0; i < 300; ++i) m_Blend->AddBlendImage("set:Look image:Mark", "n" + std::to_string(i));
    for (int i = 0; i < 212; ++i) second->AddBlendImage("set:Look image:Mark", "m" + std::to_string(i));
    EXPECT_EQ(ZGUI::SBlendWindow::GetUsedEntryCount(), 512u);
    EXPECT_EQ(ZGUI::SBlendWindow::GetSearchHint(), 511u);

    // An entry freed below the hint: the next add fails and resets the hint, the one after takes it.
    m_Blend->RemoveBlendImageByName("n5");
    second->AddBlendImage("set:Look image:Mark", "late1");
    EXPECT_FALSE(second->IsBlendImagePresent("late1"));
    EXPECT_EQ(ZGUI::SBlendWindow::GetSearchHint(), 0u);
    second->AddBlendImage("set:Look image:Mark", "late2");
    EXPECT_TRUE(second->IsBlendImagePresent("late2"));
    EXPECT_EQ(ZGUI::SBlendWindow::GetSearchHint(), 5u);
    second->AddBlendImage("set:Look image:Mark", "late3");
    EXPECT_FALSE(second->IsBlendImagePresent("late3"));

    // A window with 10 entries gives them back when it goes.
    ZGUI::SBlendWindow* ten = Make("Ten", 0, 0, 50, 50);
    for (int i = 0; i < 10; ++i) m_Blend->RemoveBlendImageByName("n" + std::to_string(100 + i));
    for (int i = 0; i < 10; ++i) {
        ten->AddBlendImage("set:Look image:Mark", "t" + std::to_string(i));
        // Stepping i back tries the same name again. The loop ends because ten entries were freed
        // just before for these ten names.
        if (!ten->IsBlendImagePresent("t" + std::to_string(i))) --i;  // a failed add resets the hint
    }
    EXPECT_EQ(ZGUI::SBlendWindow::GetUsedEntryCount(), 512u);
    wm().destroyWindow(ten);
    wm().cleanDeadPool();
    EXPECT_EQ(ZGUI::SBlendWindow::GetUsedEntryCount(), 502u);
    int added = 0;
    // The limit of 20 leaves room for adds that fail and merely reset the hint, while the sum
    // counts the ones that took an entry.
    for (int i = 0; i < 20 && added < 10; ++i) {
        second->AddBlendImage("set:Look image:Mark", "again" + std::to_string(i));
        added += second->IsBlendImagePresent("again" + std::to_string(i));
    }
    EXPECT_EQ(added, 10);
    m_Blend->RemoveAllBlendImage();
    EXPECT_EQ(m_Blend->GetBlendImageCount(), 0u);
    // What remains is the second window's share: 212 first entries, late2 and ten again entries,
    // 223 in all.
    EXPECT_EQ(ZGUI::SBlendWindow::GetUsedEntryCount(), 512u - 300u + 1u + 10u);
}

TEST_F(BlendWindowTest, TheTrackEllipseLimitsHits)
{
    m_Blend->setProperty("TrackCenter", "x:50 y:50");
    m_Blend->setProperty("TrackXSemiaxis", "50");
    // A negative semiaxis is stored as 0, and 0 switches off the limit in that direction.
    m_Blend->setProperty("TrackYSemiaxis", "-4");
    EXPECT_EQ(m_Blend->getProperty("TrackYSemiaxis"), "0");
    struct Case {
        float x, y;
        bool hit;
    };
    // With the y semiaxis at 0 only x counts, within 50 of the centre and the border included: 0
    // and 100 hit, -1 and 101 do not, and (0, 190) hits although it is 140 below the centre.
    const Case cases[] = {{101, 50, false}, {0, 50, true}, {0, 190, true}, {100, 10, true}, {150, 50, false},
                          {-1, 50, false}};
    for (const Case& c : cases) EXPECT_EQ(m_Blend->IsPointInTrackArea(c.x, c.y), c.hit) << c.x << "," << c.y;
    m_Blend->SetTrackXSemiaxis(0);
    EXPECT_TRUE(m_Blend->IsPointInTrackArea(150, 150));
}

TEST_F(BlendWindowTest, DrawsBackgroundThenImagesThenTheMaskAndSkipsEdgeOnlyOverlaps)
{
    m_Blend->setProperty("BlendBackground", "set:Look image:Thumb");
    m_Blend->setProperty("BlendBackgroundArea", "{{0,0},{0,0},{0.5,0},{0,20}}");
    m_Blend->AddBlendImage(Area(10, 10, 26, 26), "set:Look image:Mark", "in");
    // This image starts at x = 200, where the window ends, and the next one ends at y = 0. Sharing
    // an edge is no overlap, so neither gives a quad.
    m_Blend->AddBlendImage(Area(200, 0, 250, 50), "set:Look image:Mark", "edge");
    m_Blend->AddBlendImage(Area(0, -40, 10, 0), "set:Look image:Mark", "above");
    m_Blend->setProperty("AlphaImage", "set:Look image:Mark");
    EXPECT_EQ(m_Blend->getProperty("AlphaImage"), "set:Look image:Mark");
    std::vector<zgui_test::LookQuad> quads = Draw();
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[0].rect, ZGUI::Rect(0, 0, 100, 20));
    EXPECT_EQ(quads[1].rect, ZGUI::Rect(10, 10, 26, 26));
    EXPECT_EQ(quads[2].rect, ZGUI::Rect(0, 0, 200, 200));
    EXPECT_EQ(quads[1].topLeft, ZGUI::colour(1, 1, 1, 1));

    // The offset moves the named images only: "edge" now overlaps, "in" touches the left edge.
    m_Blend->SetOffset(-26, 0);
    quads = Draw();
    ASSERT_EQ(quads.size(), 3u);
    // The quad is the image's whole area moved by the offset, 200 - 26 = 174 to 250 - 26 = 224,
    // and is not cut at the window's right edge.
    EXPECT_EQ(quads[1].rect, ZGUI::Rect(174, 0, 224, 50));
    m_Blend->RemoveBlendImageByName("edge");
    m_Blend->SetAlphaImage(nullptr);
    // The background is left alone: "in" now spans -16 to 0 and "above" still ends at y = 0, so
    // both just touch an edge.
    EXPECT_EQ(Draw().size(), 1u);
}

class BlendMaskTest : public enginekit::Fixture {};

// The mask's render state is the texture's own: it stays after the mask and every later image of
// that texture, in any window, draws with it.
TEST_F(BlendMaskTest, TheMaskStateStaysWithItsTexture)
{
    auto* texture = dynamic_cast<ZGUI::SZGUITexture*>(&m_pRenderer->createTexture(ZGUI::Size(32, 32)));
    ASSERT_NE(texture, nullptr);
    ZGUI::Imageset& set = ZGUI::ImagesetManager::getSingleton().create("Mask", *texture);
    set.defineImage("Shape", ZGUI::Rect(0, 0, 16, 16), ZGUI::Point(0, 0));
    set.defineImage("Other", ZGUI::Rect(16, 0, 32, 16), ZGUI::Point(0, 0));
    // Copied by value, so the comparisons below do not read the texture's live state on both
    // sides.
    const std::vector<int32_t> plain(texture->getRenderState(), texture->getRenderState() + 10);
    const std::vector<int32_t> mask = {0, 2, 9, 8, 0, 1, 1, 1, 0, 0};
    // If a fresh texture already had the mask's state, the checks below would prove nothing.
    ASSERT_NE(plain, mask);

    auto* bw = dynamic_cast<ZGUI::SBlendWindow*>(place("ZGUI/BlendWindow", "BW", 0, 0, 64, 64));
    ASSERT_NE(bw, nullptr);
    bw->setWindowRenderer("Theme/BlendWindow");
    bw->AddBlendImage("set:Mask image:Other", "other");
    d_system->renderGUI();
    EXPECT_EQ(std::vector<int32_t>(texture->getRenderState(), texture->getRenderState() + 10), plain)
        << "no mask, no state";

    bw->setProperty("AlphaImage", "set:Mask image:Shape");
    d_system->renderGUI();
    EXPECT_EQ(std::vector<int32_t>(texture->getRenderState(), texture->getRenderState() + 10), mask);
    // A second window drawing only the other image of that texture leaves the state as it is.
    auto* second = dynamic_cast<ZGUI::SBlendWindow*>(place("ZGUI/BlendWindow", "BW2", 100, 0, 64, 64));
    second->setWindowRenderer("Theme/BlendWindow");
    second->AddBlendImage("set:Mask image:Other", "other2");
    // The mask goes before the frame is drawn, so nothing in that frame sets the state again;
    // finding it still there shows that drawing does not restore the plain one.
    bw->SetAlphaImage(nullptr);
    d_system->renderGUI();
    EXPECT_EQ(std::vector<int32_t>(texture->getRenderState(), texture->getRenderState() + 10), mask);
    bw->RemoveAllBlendImage();
    second->RemoveAllBlendImage();
}

}  // namespace
