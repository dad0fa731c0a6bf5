// The path window's points, image property and renderer.
#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/gameui/widgets/touch_widget_kit.h"

namespace {

// The tests add points to a path window, swap its point image and check what is stored, when a
// redraw is asked for and which quads the renderer puts out. SetUp gives a window of 200 x 100 a
// renderer and draws the GUI once, so every test starts with no redraw pending. The drawing test
// calls the renderer directly after emptying the recorded quads, so it sees that one render.
class PathWindowTest : public touchkit::Fixture {
protected:
    void SetUp() override
    {
        touchkit::Fixture::SetUp();
        m_Path = dynamic_cast<ZGUI::SPathWindow*>(place("ZGUI/SPathWindow", "Path", m_Sheet, 50, 50, 200, 100));
        ASSERT_NE(m_Path, nullptr);
        m_Path->setWindowRenderer("Theme/PathWindow");
        d_system->renderGUI();
    }
    ZGUI::SPathWindow* m_Path = nullptr;
};

TEST_F(PathWindowTest, PointsAreStoredInPixelsOfTheSizeWhenAdded)
{
    // On the width of 200 this is 0.5 * 200 + 10 = 110. Worked out again after the widening to 400
    // it would be 210, so the second check proves that the pixels were fixed when the point was
    // added.
    m_Path->AddPoint(ZGUI::UVector2(ZGUI::UDim(0.5f, 10), ZGUI::UDim(0, 20)));
    EXPECT_EQ(m_Path->GetPoint(0), ZGUI::Vector2(110, 20));
    m_Path->setSize(ZGUI::UVector2(ZGUI::UDim(0, 400), ZGUI::UDim(0, 100)));
    EXPECT_EQ(m_Path->GetPoint(0), ZGUI::Vector2(110, 20));
    m_Path->AddPoint(ZGUI::UVector2(ZGUI::UDim(0.5f, 0), ZGUI::UDim(1, 0)));
    m_Path->AddPoint(ZGUI::UVector2(ZGUI::UDim(0, 7), ZGUI::UDim(0, 8)));
    EXPECT_EQ(m_Path->GetPointCount(), 3u);
    EXPECT_EQ(m_Path->GetPoint(2), ZGUI::Vector2(7, 8));
    // With three points, index 3 is past the end and answers (0, 0) instead of failing.
    EXPECT_EQ(m_Path->GetPoint(3), ZGUI::Vector2(0, 0));
}

TEST_F(PathWindowTest, ClearingAndSettingTheSameImageRedrawOnlyOnAChange)
{
    EXPECT_FALSE(m_Path->needsRedraw());
    // The path is already empty, so clearing it changes nothing and must not ask for a redraw.
    m_Path->RemoveAllPoint();
    EXPECT_FALSE(m_Path->needsRedraw());
    m_Path->SetPointImg("set:Look image:Mark");
    EXPECT_TRUE(m_Path->needsRedraw());
    // Drawing clears the pending redraw, so the next check sees the effect of the property alone.
    d_system->renderGUI();
    m_Path->setProperty("PointImg", "set:Look image:Mark");
    EXPECT_FALSE(m_Path->needsRedraw());
    m_Path->AddPoint(ZGUI::UVector2(ZGUI::UDim(0, 1), ZGUI::UDim(0, 1)));
    d_system->renderGUI();
    m_Path->RemoveAllPoint();
    EXPECT_TRUE(m_Path->needsRedraw());
    EXPECT_EQ(m_Path->GetPointCount(), 0u);
}

TEST_F(PathWindowTest, TheRendererDrawsTheImageAtEachPointInOpaqueWhite)
{
    m_Path->setProperty("PointImg", "set:Look image:Mark");
    EXPECT_EQ(m_Path->getProperty("PointImg"), "set:Look image:Mark");
    m_Path->AddPoint(ZGUI::UVector2(ZGUI::UDim(0, 10), ZGUI::UDim(0, 20)));
    m_Path->AddPoint(ZGUI::UVector2(ZGUI::UDim(0.5f, 0), ZGUI::UDim(0.5f, 0)));
    zgui_test::clearLookQuads(*m_Path);
    m_Path->getWindowRenderer()->render();
    const std::vector<zgui_test::LookQuad> quads = zgui_test::lookQuads(*m_Path);
    ASSERT_EQ(quads.size(), 2u);
    // The image is 16 x 16 and its top left corner lies on the point, not its centre: (10, 20)
    // reaches to (26, 36). The second point is half of 200 x 100, so it starts at (100, 50).
    EXPECT_EQ(quads[0].rect, ZGUI::Rect(10, 20, 26, 36));
    EXPECT_EQ(quads[1].rect, ZGUI::Rect(100, 50, 116, 66));
    EXPECT_EQ(quads[0].topLeft, ZGUI::colour(1, 1, 1, 1));

    // A reference that is not an image: logged when set, nothing drawn, the window goes on.
    m_UiLog.Clear();
    m_Path->setProperty("PointImg", "10,20;30,40");
    EXPECT_TRUE(UiLogged("SPathWindow PointImg"));
    zgui_test::clearLookQuads(*m_Path);
    m_Path->getWindowRenderer()->render();
    EXPECT_TRUE(zgui_test::lookQuads(*m_Path).empty());
    // Losing the image does not touch the points.
    EXPECT_EQ(m_Path->GetPointCount(), 2u);
}

}  // namespace
