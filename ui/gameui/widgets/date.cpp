// The game's month calendar, its properties and its renderer.
#include "ui/gameui/widgets/date.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "zgui/coord_converter.h"
#include "zgui/exceptions.h"
#include "zgui/font.h"
#include "zgui/image.h"
#include "zgui/property_helper.h"

namespace ZGUI {

// The names w and v are not parameters of these macros: they must be in scope where
// ZGUI_ELEMENT_PROPERTY expands the last two arguments, w as the window and v as the text being
// set.
#define SDATE_FLOAT(Cls, Name, Default, Get, Set)                                                              \
    ZGUI_ELEMENT_PROPERTY(SDateProperties, Cls, SDate, Name, "", "float", Default, true, false,              \
                          PropertyHelper::floatToString(w->Get()), w->Set(PropertyHelper::stringToFloat(v)))
// Image properties hold the name as plain text. It is turned into an image only when the calendar
// is drawn, by DateImage, so setting an unknown name does not fail here.
#define SDATE_IMAGE(Cls, Name, Get, Set) \
    ZGUI_ELEMENT_PROPERTY(SDateProperties, Cls, SDate, Name, "", "image", "", true, false, w->Get(), w->Set(v))
// Index is given without its scope, as the macro adds SDate:: itself. The default texts repeat the
// colours set in the SDate constructor, so a change to one needs the same change in the other.
#define SDATE_COLOUR(Cls, Name, Default, Index)                                                                \
    ZGUI_ELEMENT_PROPERTY(SDateProperties, Cls, SDate, Name, "", "color", Default, true, false,              \
                          PropertyHelper::colourToString(w->GetColour(SDate::Index)),                          \
                          w->SetColour(SDate::Index, PropertyHelper::stringToColour(v)))
// Day counts from 0 for Sunday, as tm_wday does. It is also the column number: render writes name
// d above column d, and GetGridStart makes Sunday the first column.
#define SDATE_DAY(Cls, Name, Day) \
    ZGUI_ELEMENT_PROPERTY(SDateProperties, Cls, SDate, Name, "", "string", "", true, false, w->GetWeekDayName(Day), \
                          w->SetWeekDayName(Day, v))

// Each use below defines a property class. A new property also needs a static instance in
// SDate::Initializer and that instance's address in the table there, or it is not in the table
// that function returns.
SDATE_FLOAT(SDateXOffset, "DateXOffset", "3", GetDateXOffset, SetDateXOffset)
ZGUI_ELEMENT_PROPERTY(SDateProperties, SDayImgSize, SDate, "DayImgSize", "", "vector2", "x:0, y:0", true, false,
                      PropertyHelper::sizeToString(w->GetDayImgSize()),
                      w->SetDayImgSize(PropertyHelper::stringToSize(v)))
SDATE_IMAGE(SMarkedImg, "MarkedImg", GetMarkedImg, SetMarkedImg)
SDATE_COLOUR(SNextColor, "NextColor", "FF777D7E", Next)
SDATE_IMAGE(SNextMonthImg, "NextMonthImg", GetNextMonthImg, SetNextMonthImg)
SDATE_COLOUR(SNextWeekendColor, "NextWeekendColor", "FF777D7E", NextWeekend)
SDATE_COLOUR(SPassedColor, "PassedColor", "FF969478", Passed)
SDATE_IMAGE(SPassedImg, "PassedImg", GetPassedImg, SetPassedImg)
SDATE_COLOUR(SPassedWeekendColor, "PassedWeekendColor", "FFD0BC0F", PassedWeekend)
SDATE_COLOUR(SPresentColor, "PresentColor", "FFFFFAC1", Present)
SDATE_IMAGE(SPresentMonthImg, "PresentMonthImg", GetPresentMonthImg, SetPresentMonthImg)
SDATE_COLOUR(SPresentWeekendColor, "PresentWeekendColor", "FFD0BC0F", PresentWeekend)
ZGUI_ELEMENT_PROPERTY(SDateProperties, SRenderPos, SDate, "RenderPos", "", "uvector2", "{{0,0},{0,0}}", true, false,
                      PropertyHelper::uvector2ToString(w->GetRenderPos()),
                      w->SetRenderPos(PropertyHelper::stringToUVector2(v)))
SDATE_IMAGE(STodayIcon, "TodayIcon", GetTodayIcon, SetTodayIcon)
ZGUI_ELEMENT_PROPERTY(SDateProperties, STodayIconPos, SDate, "TodayIconPos", "", "uvector2", "{{0,0},{0,0}}", true,
                      false, PropertyHelper::uvector2ToString(w->GetTodayIconPos()),
                      w->SetTodayIconPos(PropertyHelper::stringToUVector2(v)))
SDATE_IMAGE(STodayImg, "TodayImg", GetTodayImg, SetTodayImg)
SDATE_DAY(SWeekDayNameSunday, "WeekDayNameSunday", 0)
SDATE_DAY(SWeekDayNameMonday, "WeekDayNameMonday", 1)
SDATE_DAY(SWeekDayNameTuesday, "WeekDayNameTuesday", 2)
SDATE_DAY(SWeekDayNameWednesday, "WeekDayNameWednesday", 3)
SDATE_DAY(SWeekDayNameThursday, "WeekDayNameThursday", 4)
SDATE_DAY(SWeekDayNameFriday, "WeekDayNameFriday", 5)
SDATE_DAY(SWeekDayNameSaturday, "WeekDayNameSaturday", 6)
SDATE_COLOUR(SWeekHeadColor, "WeekHeadColor", "FFFFFAC1", WeekHead)
ZGUI_ELEMENT_PROPERTY(SDateProperties, SWeekHeadFrameArea, SDate, "WeekHeadFrameArea", "", "urect",
                      "{{0,0},{0,0},{0,0},{0,0}}", true, false,
                      PropertyHelper::urectToString(w->GetWeekHeadFrameArea()),
                      w->SetWeekHeadFrameArea(PropertyHelper::stringToURect(v)))
SDATE_FLOAT(SWeekHeadHeight, "WeekHeadHeight", "20", GetWeekHeadHeight, SetWeekHeadHeight)

#undef SDATE_FLOAT
#undef SDATE_IMAGE
#undef SDATE_COLOUR
#undef SDATE_DAY

ClassPropertyTable& SDate::Initializer()
{
    using namespace SDateProperties;
    // The instances are function statics because the table keeps their addresses: they are built
    // on the first call and live on after it returns.
    static SDateXOffset p0;
    static SDayImgSize p1;
    static SMarkedImg p2;
    static SNextColor p3;
    static SNextMonthImg p4;
    static SNextWeekendColor p5;
    static SPassedColor p6;
    static SPassedImg p7;
    static SPassedWeekendColor p8;
    static SPresentColor p9;
    static SPresentMonthImg p10;
    static SPresentWeekendColor p11;
    static SRenderPos p12;
    static STodayIcon p13;
    static STodayIconPos p14;
    static STodayImg p15;
    static SWeekDayNameSunday p16;
    static SWeekDayNameMonday p17;
    static SWeekDayNameTuesday p18;
    static SWeekDayNameWednesday p19;
    static SWeekDayNameThursday p20;
    static SWeekDayNameFriday p21;
    static SWeekDayNameSaturday p22;
    static SWeekHeadColor p23;
    static SWeekHeadFrameArea p24;
    static SWeekHeadHeight p25;
    // Must stay below the instances, whose addresses it takes.
    static ClassPropertyTable table{&p0,  &p1,  &p2,  &p3,  &p4,  &p5,  &p6,  &p7,  &p8,  &p9,  &p10, &p11, &p12,
                                    &p13, &p14, &p15, &p16, &p17, &p18, &p19, &p20, &p21, &p22, &p23, &p24, &p25};
    return table;
}

namespace {

// u32 seconds are widened before conversion so that dates after 2038 work where time_t is 64-bit.
bool DateLocal(int64_t seconds, std::tm& out)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    // localtime_r fills the caller's structure instead of a shared one. After a false return the
    // contents of out are not to be used.
    return localtime_r(&t, &out) != nullptr;
}

// Works both ways: besides giving the seconds, mktime rewrites tm into a real date, so callers may
// pass a day of the month that is out of range, such as 32 January for 1 February.
bool DateMake(std::tm& tm, int64_t& out)
{
    // Lets mktime work out daylight saving for the date itself. A flag carried over from a day on
    // the other side of a clock change would move the result by an hour, and midnight could fall
    // on the day before.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    // mktime reports failure as -1, so the one real time with that value, a second before the
    // start of 1970 UTC, is refused as well.
    if (t == static_cast<std::time_t>(-1)) return false;
    out = static_cast<int64_t>(t);
    return true;
}

}  // namespace

// The calendar opens on the current time. The colours are listed in the order of ColourIndex,
// which is used directly as the index into m_Colours, so reordering that enum means reordering
// this list.
SDate::SDate(const String& type, const String& name)
    : Window(type, name),
      m_CurTime(static_cast<uint32_t>(std::time(nullptr))),
      m_Colours{colour(0xFFD0BC0Fu), colour(0xFF969478u), colour(0xFFD0BC0Fu), colour(0xFFFFFAC1u),
                colour(0xFF777D7Eu), colour(0xFF777D7Eu), colour(0xFFFFFAC1u)}
{
}

SDate::~SDate() = default;

void SDate::SetColour(ColourIndex i, const colour& c)
{
    // Compares the packed values, so setting the same colour again does not cause a redraw.
    if (m_Colours[i].getARGB() == c.getARGB()) return;
    m_Colours[i] = c;
    invalidate();
}

// Requests a redraw even when the time is unchanged, unlike SetColour.
void SDate::SetCurTime(uint32_t seconds)
{
    if (seconds != m_CurTime) m_CurTime = seconds;
    invalidate();
}

// Gives 1 to 12, or 0 when the time cannot be converted to local time.
int SDate::GetCurMonth() const
{
    std::tm tm{};
    return DateLocal(m_CurTime, tm) ? tm.tm_mon + 1 : 0;
}

void SDate::SetCurMonth(int month)
{
    std::tm tm{};
    if (!DateLocal(m_CurTime, tm) || tm.tm_mon == month) return;
    tm.tm_mon = month;
    int64_t t = 0;
    // If no valid time results, m_CurTime keeps its old value and no redraw is requested.
    if (!DateMake(tm, t)) return;
    m_CurTime = static_cast<uint32_t>(t);
    invalidate();
}

// Finds local midnight of the Sunday on or before the first of the current month, which is the
// date of cell 0. SetMarked and render both build on it, so marks and drawn days share one origin.
bool SDate::GetGridStart(int64_t& start) const
{
    std::tm tm{};
    if (!DateLocal(m_CurTime, tm)) return false;
    tm.tm_sec = tm.tm_min = tm.tm_hour = 0;
    tm.tm_mday = 1;
    int64_t first = 0;
    // The weekday has to be read after the move to the first; until then tm_wday still belongs to
    // the current day.
    if (!DateMake(tm, first) || !DateLocal(first, tm)) return false;
    // In a month that starts on a Wednesday tm_wday is 3, so day 1 becomes -2, which mktime
    // resolves to three days before the first. A month that starts on a Sunday keeps day 1.
    tm.tm_mday -= tm.tm_wday;
    return DateMake(tm, start);
}

void SDate::SetMarked(uint32_t seconds)
{
    std::tm probe{};
    int64_t start = 0;
    if (!DateLocal(seconds, probe) || !GetGridStart(start)) return;
    // The day count is read as a day of 1970 in local time, so the zone's offset shifts it.
    std::tm d{};
    // The subtraction is done in 64 bits, so a time before the grid goes negative instead of
    // wrapping to a huge value. With local time at UTC, a moment 3 days and 5 hours after the
    // start reads as 4 January, whose tm_yday is 3, and so marks cell 3.
    if (!DateLocal(static_cast<int64_t>(seconds) - start, d)) return;
    // Only a day of 1970 is a cell: a year later or any day before the grid would otherwise wrap
    // onto a small day number.
    if (d.tm_year == 70 && d.tm_yday < CellCount) m_Marks[d.tm_yday] = 1;
    invalidate();
}

// Marks belong to cell numbers, not to dates, and neither SetCurTime nor SetCurMonth touches them.
// After a change of month, clear them here and then call SetMarked again for the new grid.
void SDate::ClearAllMark()
{
    for (int32_t& m : m_Marks) m = 0;
    invalidate();
}

void SDate::LoadWeekHeadImages()
{
    // The order is fixed by DateDrawFrame, which reads the images by number: 0 background, 1 to 4
    // corners, 5 and 6 left and right, 7 and 8 top and bottom.
    static const char* const kNames[9] = {"WeekHeadBackground", "WeekHeadTopLeft", "WeekHeadTopRight",
                                          "WeekHeadBottomLeft", "WeekHeadBottomRight", "WeekHeadLeft",
                                          "WeekHeadRight",      "WeekHeadTop",      "WeekHeadBottom"};
    for (int i = 0; i < 9; ++i) {
        // Cleared first so that a lookup that throws leaves null, not the pointer from an earlier
        // load. DateDrawFrame gives a null part no size and skips it, so one missing image does
        // not stop the others.
        m_WeekHeadImages[i] = nullptr;
        try {
            m_WeekHeadImages[i] = PropertyHelper::stringToImage(getProperty(kNames[i]));
        } catch (const Exception&) {
        }
    }
}

void SDate::onMouseButtonUp(MouseEventArgs& e)
{
    Window::onMouseButtonUp(e);
    // The cell positions come from the renderer, so with any other renderer attached a click
    // raises no date event.
    const SFalDate* wr = dynamic_cast<const SFalDate*>(getWindowRenderer());
    if (!wr) return;
    const Vector2 p = CoordConverter::screenToWindow(*this, e.position);
    // Walks the cells with the same two functions render uses, so the clickable areas match what
    // is drawn.
    Rect r = wr->GetFirstCellRect();
    for (int i = 0; i < CellCount; ++i) {
        // The right and bottom edges are left out, so a point on a shared edge belongs to one cell
        // only. Cells of zero size can never be hit.
        if (r.d_left <= p.d_x && p.d_x < r.d_right && r.d_top <= p.d_y && p.d_y < r.d_bottom) {
            WindowEventArgs args(this);
            fireWindowEvent(EventDateClicked, args);
            return;
        }
        r = wr->GetNextCellRect(i, r);
    }
}

uint SDate::getMemoryUsage() const
{
    // An estimate: the base class's figure, a fixed amount, and the lengths of the image names.
    uint bytes = Window::getMemoryUsage() + 488;
    for (const String* s : {&m_PassedImg, &m_PresentMonthImg, &m_NextMonthImg, &m_TodayImg, &m_TodayIcon, &m_MarkedImg})
        bytes += static_cast<uint>(s->length());
    return bytes;
}

const char* const SFalDate::TypeName = "Theme/Date";

// Resolves RenderPos against the window size, then moves right by the x offset and down by the
// header height, leaving room for the weekday names. With RenderPos {{0,10},{0,5}}, an x offset of
// 3 and a header of 20, the cell starts at (13, 25). Without an SDate window the result is empty.
Rect SFalDate::GetFirstCellRect() const
{
    const SDate* date = dynamic_cast<const SDate*>(d_window);
    if (!date) return Rect(0, 0, 0, 0);
    const Size& px = date->getPixelSize();
    const UVector2& pos = date->GetRenderPos();
    const float x = px.d_width * pos.d_x.d_scale + pos.d_x.d_offset + date->GetDateXOffset();
    const float y = px.d_height * pos.d_y.d_scale + pos.d_y.d_offset + date->GetWeekHeadHeight();
    const Size& cell = date->GetDayImgSize();
    return Rect(x, y, x + cell.d_width, y + cell.d_height);
}

// The index is that of r, the cell just handled, not of the one wanted. The size is carried over
// from r, so a walk has to begin with GetFirstCellRect.
Rect SFalDate::GetNextCellRect(int index, const Rect& r) const
{
    const float w = r.d_right - r.d_left;
    const float h = r.d_bottom - r.d_top;
    // Index 5 moves right to column 6; index 6 gives 7 % 7 = 0 and wraps to the next row, whose
    // left edge must be fetched again because r no longer holds it.
    if ((index + 1) % 7 != 0) return Rect(r.d_right, r.d_top, r.d_right + w, r.d_bottom);
    const float x = GetFirstCellRect().d_left;
    return Rect(x, r.d_bottom, x + w, r.d_bottom + h);
}

namespace {

// An empty name means no image is set and is answered without a lookup. A name that fails to
// resolve also gives null, which DateDraw skips, so bad layout data does not break the drawing.
const Image* DateImage(const String& name)
{
    if (name.empty()) return nullptr;
    try {
        return PropertyHelper::stringToImage(name);
    } catch (const Exception&) {
        return nullptr;
    }
}

void DateDraw(GeometryBuffer& buffer, const Image* image, const Rect& r, float scale)
{
    // The size test matters for DateDrawFrame: when the area is smaller than its borders, the
    // stretched parts come out with left beyond right or top beyond bottom.
    if (image && r.d_right > r.d_left && r.d_bottom > r.d_top)
        image->draw(buffer, r, nullptr, scale, ColourRect(colour(0xFFFFFFFFu)), TopLeftToBottomRight, 0);
}

// The nine-part header frame: corners at their own size, edges and background stretched between.
void DateDrawFrame(GeometryBuffer& buffer, const Image* const* im, const Rect& a, float scale)
{
    auto w = [&](int i) { return im[i] ? im[i]->getWidth() : 0.0f; };
    auto h = [&](int i) { return im[i] ? im[i]->getHeight() : 0.0f; };
    // Each inset is the larger of a corner and its edge, so a corner 16 wide beside an edge 10
    // wide starts the middle at 16. Widths come from the top corners and heights from the left
    // ones; the other corners are taken to match.
    const float l = a.d_left + std::max(w(1), w(5)), r = a.d_right - std::max(w(2), w(6));
    const float t = a.d_top + std::max(h(1), h(7)), b = a.d_bottom - std::max(h(3), h(8));
    DateDraw(buffer, im[0], Rect(l, t, r, b), scale);
    DateDraw(buffer, im[1], Rect(a.d_left, a.d_top, a.d_left + w(1), a.d_top + h(1)), scale);
    DateDraw(buffer, im[2], Rect(a.d_right - w(2), a.d_top, a.d_right, a.d_top + h(2)), scale);
    DateDraw(buffer, im[3], Rect(a.d_left, a.d_bottom - h(3), a.d_left + w(3), a.d_bottom), scale);
    DateDraw(buffer, im[4], Rect(a.d_right - w(4), a.d_bottom - h(4), a.d_right, a.d_bottom), scale);
    DateDraw(buffer, im[5], Rect(a.d_left, t, a.d_left + w(5), b), scale);
    DateDraw(buffer, im[6], Rect(a.d_right - w(6), t, a.d_right, b), scale);
    DateDraw(buffer, im[7], Rect(l, a.d_top, r, a.d_top + h(7)), scale);
    DateDraw(buffer, im[8], Rect(l, a.d_bottom - h(8), r, a.d_bottom), scale);
}

}  // namespace

// Draws from back to front: header frame, weekday names, then each cell's image, number and mark.
// The header needs no valid date, so it still appears when the time conversion below fails.
void SFalDate::render()
{
    SDate* date = dynamic_cast<SDate*>(d_window);
    if (!date) return;
    GeometryBuffer* buffer = date->getGeometryBuffer();
    if (!buffer) return;
    const float scale = date->getEffectiveScale();
    // Has to run before GetWeekHeadImage is read. Repeating it on every draw picks up changed
    // image properties.
    date->LoadWeekHeadImages();
    const Image* head[9];
    for (int i = 0; i < 9; ++i) head[i] = date->GetWeekHeadImage(i);
    DateDrawFrame(*buffer, head, date->GetWeekHeadFrameArea().asAbsolute(date->getPixelSize()),
                  scale);

    const Font* font = date->getFont();
    const uint8_t fontSize = date->getFontSize();
    const int glyph = date->getGlyphType();
    const Rect first = GetFirstCellRect();
    // Without a font the texts are left out here and in the cells, but the images are still drawn.
    if (font) {
        const float fh = font->getFontHeight(fontSize, glyph);
        const ColourRect headColour(date->GetColour(SDate::WeekHead));
        float x = first.d_left;
        for (int d = 0; d < 7; ++d, x += first.getWidth()) {
            const String& name = date->GetWeekDayName(d);
            const float tw = font->getTextExtent(name, fontSize, glyph);
            // Centres the name in its column and in the header strip that ends at the first row.
            // With the row at 25, a strip of 20 and a font height of 12, the text starts at 25 -
            // 10 - 6 = 9.
            const Point at(x + (first.getWidth() - tw) / 2, first.d_top - date->GetWeekHeadHeight() / 2 - fh / 2);
            font->drawText(*buffer, name, at, nullptr, scale, headColour, fontSize, glyph);
        }
    }

    int64_t start = 0;
    std::tm now{};
    if (!date->GetGridStart(start) || !DateLocal(date->GetCurTime(), now)) return;
    const Image* passed = DateImage(date->GetPassedImg());
    const Image* today = DateImage(date->GetTodayImg());
    const Image* present = DateImage(date->GetPresentMonthImg());
    const Image* next = DateImage(date->GetNextMonthImg());
    const Image* marked = DateImage(date->GetMarkedImg());
    // Packs year, month and day into one number that sorts like the date. Days stay below 32, so
    // 31 January is always less than 1 February (31 against 33 within a year). The time of day is
    // left out, so today matches all day long.
    const long nowKey = (now.tm_year * 12L + now.tm_mon) * 32L + now.tm_mday;
    std::tm day{};
    if (!DateLocal(start, day)) return;
    Rect r = first;
    for (int i = 0; i < SDate::CellCount; ++i) {
        std::tm cell = day;
        // Adds calendar days, not blocks of 86400 seconds, which would repeat or skip a date where
        // the clocks change. DateMake carries days past the end of a month into the next one.
        cell.tm_mday += i;
        int64_t t = 0;
        if (DateMake(cell, t) && DateLocal(t, cell)) {
            const long key = (cell.tm_year * 12L + cell.tm_mon) * 32L + cell.tm_mday;
            const bool weekend = cell.tm_wday == 0 || cell.tm_wday == 6;
            const Image* image;
            SDate::ColourIndex tint;
            // The order of the tests decides the look. With today the 10th, the 9th and the
            // leading days of the previous month are passed, the 11th belongs to the present
            // month, and what is left can only be a later month.
            if (key < nowKey) {
                image = passed;
                tint = weekend ? SDate::PassedWeekend : SDate::Passed;
            } else if (key == nowKey) {
                image = today;
                // Today shares its colours with the rest of the month; only its image differs.
                tint = weekend ? SDate::PresentWeekend : SDate::Present;
            } else if (cell.tm_mon == now.tm_mon && cell.tm_year == now.tm_year) {
                image = present;
                tint = weekend ? SDate::PresentWeekend : SDate::Present;
            } else {
                image = next;
                tint = weekend ? SDate::NextWeekend : SDate::Next;
            }
            DateDraw(*buffer, image, r, scale);
            if (font) {
                // Room for a two-digit day and the terminator.
                char digits[4];
                std::snprintf(digits, sizeof digits, "%d", cell.tm_mday);
                const String text(digits);
                const float tw = font->getTextExtent(text, fontSize, glyph);
                const float fh = font->getFontHeight(fontSize, glyph);
                font->drawText(*buffer, text, Point(r.d_left + (r.getWidth() - tw) / 2, r.d_top + (r.getHeight() - fh) / 2),
                               nullptr, scale, ColourRect(date->GetColour(tint)), fontSize, glyph);
            }
            // Drawn last so that the mark lies over both the image and the number.
            if (date->IsMarked(i)) DateDraw(*buffer, marked, r, scale);
        }
        // Stays outside the test above, so a day that could not be converted leaves a gap instead
        // of shifting the days after it.
        r = GetNextCellRect(i, r);
    }
}

}  // namespace ZGUI
