// The sample login layout's table drawn by the UI manager through the engine's UI renderer on
// Mesa: a tap selects the second line, whose left border then shows the selection frame's image
// and the first line's does not. The frame is kept as a PNG file in the test's working folder.

#include <vector>

#include "tests/ui/gameui/gl/ui_gl_fixture.h"
#include "ui/gameui/widgets/table.h"

namespace {

bool NearTableColour(uint32_t rgba, uint32_t rgb)
{
    const int r = int((rgba >> 24) & 0xFF), g = int((rgba >> 16) & 0xFF), b = int((rgba >> 8) & 0xFF);
    const int er = int((rgb >> 16) & 0xFF), eg = int((rgb >> 8) & 0xFF), eb = int(rgb & 0xFF);
    return std::abs(r - er) <= 8 && std::abs(g - eg) <= 8 && std::abs(b - eb) <= 8;
}

using LoginTableGlTest = uigltest::UiGlFixture;

TEST_F(LoginTableGlTest, TheTappedLineShowsTheSelectionFrameOnItsLeftBorder)
{
    ASSERT_NO_FATAL_FAILURE(StartLogin());
    auto* table = dynamic_cast<ZGUI::STable*>(ZGUI::WindowManager::getSingleton().getWindow("login_servers"));
    ASSERT_NE(table, nullptr);
    const char* cells[3][2] = {{"North", "busy"}, {"South", "free"}, {"East", "full"}};
    for (auto& row : cells) {
        ZGUI::STableLine* line = table->AddLine();
        table->SetItem(ZGUI::CreateTableTextItem(row[0]), line, 0);
        table->SetItem(ZGUI::CreateTableTextItem(row[1]), line, 1);
    }

    // The table's place on the 960 x 640 screen comes from the layout; its lines are 40 high
    // in the layout, in pixels as the layout scale makes them.
    const ZGUI::Vector2 at = table->getScreenPosition();
    const int tx = int(at.d_x + 0.5f), ty = int(at.d_y + 0.5f);
    const int lh = int(table->GetLineAbsHeight());
    ASSERT_GT(lh, 10);
    m_pMgr->InjectTouchInput(2, 1, tx + 100, ty + lh + lh / 2, 0, 0);
    m_pMgr->InjectTouchInput(1, 1, tx + 100, ty + lh + lh / 2, 0, 0);
    ASSERT_EQ(table->GetSelectedLine(), table->GetLineAtIdx(1));

    m_pMgr->Update(0.01f);
    m_pMgr->Render();
    const plat::Frame frame = Present("ui_login_table.png");
    ASSERT_EQ(frame.width, 960);

    const uint32_t frameColour = SSampleUiSecondLogoColour();
    for (int y : {lh + 2, lh + lh / 2, 2 * lh - 2})
        EXPECT_TRUE(NearTableColour(frame.PixelRGBA(tx + 3, ty + y), frameColour))
            << y << " " << std::hex << frame.PixelRGBA(tx + 3, ty + y) << "\n"
            << m_UiLog.GetString();
    for (int y : {2, lh / 2, lh - 2, 2 * lh + 2, 2 * lh + lh / 2})
        EXPECT_FALSE(NearTableColour(frame.PixelRGBA(tx + 3, ty + y), frameColour)) << y;
    // The right border too, and nothing of the frame inside the line.
    EXPECT_TRUE(NearTableColour(frame.PixelRGBA(tx + 384 - 3, ty + lh + lh / 2), frameColour));
    EXPECT_FALSE(NearTableColour(frame.PixelRGBA(tx + 20, ty + lh + lh / 2), frameColour));
}

}  // namespace
