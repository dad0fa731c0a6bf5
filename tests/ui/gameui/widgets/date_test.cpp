// The calendar's grid, marks across zones, taps and its renderer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "tests/ui/gameui/widgets/touch_widget_kit.h"
#include "ui/gameui/widgets/date.h"
#include "zgui/input_event.h"

namespace {

// Times here are Unix seconds at UTC midnight, so adding n * kDay moves n calendar days as long as
// the zone is UTC.
constexpr uint32_t kDay = 86400;
constexpr uint32_t k2023Jan01 = 1672531200;  // a Sunday
constexpr uint32_t k2022Oct01 = 1664582400;  // a Saturday
constexpr uint32_t k2023Jan31 = 1675123200;

// Runs each test on a 300 by 300 calendar with 20 pixel cells, in UTC unless the test picks
// another zone. The zone belongs to the whole process, so SetUp saves it and TearDown puts it
// back.
class DateTest : public touchkit::Fixture {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        // An unset TZ and an empty one are different states; the flag lets TearDown unset the
        // variable instead of setting it to "".
        m_HadTz = tz != nullptr;
        if (tz) m_OldTz = tz;
        SetZone("UTC");
        touchkit::Fixture::SetUp();
        // Static, so the table and factory outlive SetUp; the null row ends the table.
        static ZGUI::SDateFactory s_Factory;
        static const ZGUI::SWindowFactoryRow s_Rows[] = {{ZGUI::SDate::WidgetTypeName, &s_Factory}, {nullptr, nullptr}};
        ZGUI::SRegisterWindowFactoryRows(s_Rows);
        m_Date = dynamic_cast<ZGUI::SDate*>(place("ZGUI/SDate", "Date", m_Sheet, 0, 0, 300, 300));
        ASSERT_NE(m_Date, nullptr);
        m_Date->setWindowRenderer("Theme/Date");
        m_Date->setProperty("DayImgSize", "w:20 h:20");
    }
    void TearDown() override
    {
        touchkit::Fixture::TearDown();
        if (m_HadTz)
            setenv("TZ", m_OldTz.c_str(), 1);
        else
            unsetenv("TZ");
        // The C library rereads TZ here; without it the restored value might not reach later local
        // time conversions.
        tzset();
    }
    static void SetZone(const char* tz)
    {
        setenv("TZ", tz, 1);
        tzset();
    }
    // Asks for two indices past the last cell as well, so a mark reported outside the grid would
    // show up in the list.
    std::vector<int> Marked() const
    {
        std::vector<int> cells;
        for (int i = 0; i < ZGUI::SDate::CellCount + 2; ++i)
            if (m_Date->IsMarked(i)) cells.push_back(i);
        return cells;
    }
    // Sends only the button-up, with no press before it: the release alone must fire the event.
    void Release(float x, float y)
    {
        d_system->injectMousePosition(x, y);
        d_system->injectMouseButtonUp(ZGUI::LeftButton);
    }

    ZGUI::SDate* m_Date = nullptr;
    bool m_HadTz = false;
    std::string m_OldTz;
};

TEST_F(DateTest, GridStartsOnTheSundayOnOrBeforeTheFirstAndMarksTakeCellsFromIt)
{
    struct Case {
        const char* what;
        uint32_t now;
        uint32_t mark;
        std::vector<int> cells;
    };
    const std::vector<Case> cases = {
        {"month starting on Sunday: cell 0 is the 1st", k2023Jan01 + 5 * kDay, k2023Jan01 + 3600, {0}},
        {"month starting on Saturday: the 1st is cell 6", k2022Oct01 + 9 * kDay, k2022Oct01 + 60, {6}},
        {"its cells 0..5 are the previous month", k2022Oct01, k2022Oct01 - 6 * kDay, {0}},
        {"41 days after the grid start is the last cell", k2023Jan01, k2023Jan01 + 41 * kDay, {41}},
        {"42 days after marks nothing", k2023Jan01, k2023Jan01 + 42 * kDay, {}},
        {"a year and a day later marks nothing", k2023Jan01, k2023Jan01 + 366 * kDay, {}},
        {"before the grid marks nothing", k2023Jan01, k2023Jan01 - 360 * kDay, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Marks survive SetCurTime, so the previous case's would otherwise remain.
        m_Date->ClearAllMark();
        m_Date->SetCurTime(c.now);
        // Drawing clears the pending redraw, so the check below sees only the one SetMarked asks
        // for.
        d_system->renderGUI();
        m_Date->SetMarked(c.mark);
        EXPECT_TRUE(m_Date->needsRedraw());
        EXPECT_EQ(Marked(), c.cells);
    }
}

TEST_F(DateTest, MonthChangesNormaliseAndKeepTheMarksAtTheirCells)
{
    m_Date->SetCurTime(k2023Jan31);
    m_Date->SetMarked(k2023Jan01 + 10 * kDay);
    // The setter counts months from 0 and the getter from 1. This asks for 31 February, which
    // rolls over to 3 March, hence the 3 below.
    m_Date->SetCurMonth(1);
    EXPECT_EQ(m_Date->GetCurMonth(), 3);
    EXPECT_EQ(m_Date->GetCurTime(), k2023Jan31 + 31 * kDay);  // 3 March
    d_system->renderGUI();
    m_Date->SetCurMonth(2);
    EXPECT_FALSE(m_Date->needsRedraw());
    EXPECT_EQ(Marked(), std::vector<int>{10});
    // Passing the getter's 3 back therefore moves on to April.
    m_Date->SetCurMonth(m_Date->GetCurMonth());
    EXPECT_EQ(m_Date->GetCurMonth(), 4);
    m_Date->SetCurTime(k2022Oct01);
    EXPECT_EQ(Marked(), std::vector<int>{10});
    // Month 12, counted from 0, wraps to January.
    m_Date->SetCurMonth(12);
    EXPECT_EQ(m_Date->GetCurMonth(), 1);
}

TEST_F(DateTest, MarksFollowTheLocalZone)
{
    struct Case {
        const char* tz;
        uint32_t mark;
        std::vector<int> cells;
    };
    // Mid-January 2023; the grid starts on local 1 January. The day count is read in local time
    // once more, so the zone's offset is added to the local delta.
    const std::vector<Case> cases = {
        {"UTC-8", k2023Jan01 + 2 * kDay + 16 * 3600, {3}},  // 8 h ahead: 16:00 UTC is the next day
        {"UTC-8", k2023Jan01 + 2 * kDay + 7 * 3600, {2}},  // the offset counts twice: 07:00 UTC stays
        {"UTC+5", k2023Jan01 + 2 * kDay + 3 * 3600, {1}},  // 5 h behind: 03:00 UTC is the day before
        {"UTC+5", k2023Jan01 + 3 * 3600, {}},              // ... which is before the grid
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " " + std::to_string(c.mark));
        SetZone(c.tz);
        m_Date->ClearAllMark();
        // Mid-month stays in January in both zones; midnight UTC on the 1st would still be
        // December in UTC+5.
        m_Date->SetCurTime(k2023Jan01 + 14 * kDay);
        m_Date->SetMarked(c.mark);
        EXPECT_EQ(Marked(), c.cells);
    }
}

TEST_F(DateTest, AReleaseOnADayCellFires178)
{
    count(m_Date, {ZGUI::SDate::EventDateClicked});
    // 300 * 0.1 + 5 = 35; the grid begins 3 pixels further right and below the 20 pixel header.
    m_Date->setProperty("RenderPos", "{{0.1,5},{0,10}}");  // origin (35, 10); cell 0 at (38, 30)
    Release(39, 31);
    EXPECT_EQ(fired(178), 1);
    // The last pixel of the last cell, (177, 149); one more either way is outside, as the misses
    // below check.
    Release(38 + 7 * 20 - 1, 30 + 5 * 20 + 19);  // cell 41
    EXPECT_EQ(fired(178), 2);
    Release(37, 31);    // left of the grid
    Release(39, 29);    // in the header row
    Release(38 + 7 * 20, 31);  // right of cell 6
    Release(39, 30 + 6 * 20);  // below the last row
    EXPECT_EQ(fired(178), 2);

    // This box gets no window renderer, so a release that would land in cell 0 must fire nothing.
    ZGUI::SDate* bare = dynamic_cast<ZGUI::SDate*>(place("ZGUI/SDate", "Bare", m_Sheet, 0, 0, 300, 300));
    bare->setProperty("DayImgSize", "w:20 h:20");
    count(bare, {ZGUI::SDate::EventDateClicked});
    d_ids.clear();
    Release(10, 30);
    EXPECT_TRUE(d_ids.empty());
}

TEST_F(DateTest, PropertiesRoundTripAndTheRendererDrawsTheMarkOverItsCell)
{
    EXPECT_EQ(m_Date->getProperty("WeekHeadHeight"), "20");
    EXPECT_EQ(m_Date->getProperty("PresentColor"), "FFFFFAC1");
    d_system->renderGUI();
    m_Date->setProperty("PresentColor", "FFFFFAC1");
    EXPECT_FALSE(m_Date->needsRedraw());
    m_Date->setProperty("WeekDayNameMonday", "Mo");
    EXPECT_EQ(m_Date->getProperty("WeekDayNameMonday"), "Mo");
    EXPECT_TRUE(m_Date->needsRedraw());

    m_Date->SetCurTime(k2023Jan01 + 20 * kDay);
    m_Date->SetMarked(k2023Jan01 + 9 * kDay);  // cell 9: row 1, column 2
    m_Date->setProperty("MarkedImg", "set:Look image:Mark");
    // Drops what the earlier renderGUI recorded, so only the direct render call is counted.
    zgui_test::clearLookQuads(*m_Date);
    m_Date->getWindowRenderer()->render();
    const std::vector<zgui_test::LookQuad> quads = zgui_test::lookQuads(*m_Date);
    ASSERT_EQ(quads.size(), 1u);
    // Left is 3 + 2 * 20 = 43 and top is the header's 20 + 1 * 20 = 40.
    EXPECT_EQ(quads[0].rect, ZGUI::Rect(3 + 40, 20 + 20, 3 + 60, 20 + 40));
}

}  // namespace
