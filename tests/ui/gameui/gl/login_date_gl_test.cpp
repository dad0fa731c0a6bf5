// The sample login layout's calendar drawn by the UI manager through the engine's UI renderer on
// Mesa, in UTC: the marked day's cell shows the mark image over the month image, an unmarked
// later day only the month image. The frame is kept as a PNG file in the test's working folder.

#include <ctime>

#include "tests/ui/gameui/gl/ui_gl_fixture.h"
#include "ui/gameui/widgets/date.h"

namespace {

uint32_t DateRgb(uint32_t rgba) { return rgba >> 8; }

bool DateNear(uint32_t rgba, uint32_t rgb, int tolerance = 10)
{
    const int r = int((rgba >> 24) & 0xFF), g = int((rgba >> 16) & 0xFF), b = int((rgba >> 8) & 0xFF);
    const int er = int((rgb >> 16) & 0xFF), eg = int((rgb >> 8) & 0xFF), eb = int(rgb & 0xFF);
    return std::abs(r - er) <= tolerance && std::abs(g - eg) <= tolerance && std::abs(b - eb) <= tolerance;
}

// Day cells follow the local zone, so the test pins it to UTC.
class LoginDateGlTest : public uigltest::UiGlFixture {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        m_HadTz = tz != nullptr;
        if (tz) m_OldTz = tz;
        setenv("TZ", "UTC", 1);
        tzset();
        UiGlFixture::SetUp();
    }
    void TearDown() override
    {
        UiGlFixture::TearDown();
        if (m_HadTz)
            setenv("TZ", m_OldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    bool m_HadTz = false;
    std::string m_OldTz;
};

TEST_F(LoginDateGlTest, TheMarkedDayShowsTheMarkImage)
{
    ASSERT_NO_FATAL_FAILURE(StartLogin());
    ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
    auto* date = dynamic_cast<ZGUI::SDate*>(wm.getWindow("login_calendar"));
    ASSERT_NE(date, nullptr);
    const uint32_t jan1 = 1672531200;  // Sunday 1 January 2023: cell 0
    date->SetCurTime(jan1 + 4 * 86400);
    date->SetMarked(jan1 + 9 * 86400 + 3600);  // cell 9: row 1, column 2

    m_pMgr->Update(0.05f);
    m_pMgr->Render();
    const plat::Frame frame = Present("ui_login_date.png");
    ASSERT_EQ(frame.width, 960);

    // Cell corners, clear of the centred day numbers, at the window's scale.
    auto* wr = dynamic_cast<ZGUI::SFalDate*>(date->getWindowRenderer());
    ASSERT_NE(wr, nullptr);
    const ZGUI::Rect sr = date->getUnclippedOuterRect();
    const float s = date->getEffectiveScale();
    auto probe = [&](int cell) {
        ZGUI::Rect r = wr->GetFirstCellRect();
        for (int i = 0; i < cell; ++i) r = wr->GetNextCellRect(i, r);
        return frame.PixelRGBA(int(sr.d_left + (r.d_left + 3) * s), int(sr.d_top + (r.d_top + 3) * s));
    };
    const uint32_t marked = probe(9), plain = probe(12);
    EXPECT_TRUE(DateNear(marked, SSampleUiSecondLogoColour())) << std::hex << DateRgb(marked) << "\n" << m_UiLog.GetString();
    EXPECT_FALSE(DateNear(plain, SSampleUiSecondLogoColour())) << std::hex << DateRgb(plain);
    EXPECT_TRUE(DateNear(plain, SSampleUiFirstLogoColour())) << std::hex << DateRgb(plain);
}

}  // namespace
