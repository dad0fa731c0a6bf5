// ZGUI::SDate ("ZGUI/SDate"): a month calendar of six rows of seven day cells starting on the
// Sunday on or before the 1st of the month of its current time. Up to 42 cell marks (cell indices,
// so they keep their grid positions across month changes). Dates go through the C library's local
// time, so marks depend on the system's time zone. A release over a day cell fires 178. Drawn by
// "Theme/Date" (SFalDate). Main thread only.
#pragma once

#include <cstdint>

#include "ui/gameui/widgets/game_window.h"
#include "zgui/image.h"
#include "zgui/window.h"
#include "zgui/window_renderer.h"

namespace ZGUI {

class Image;

class SDate : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/SDate";
    static constexpr int EventDateClicked = 178;
    static constexpr int CellCount = 42;

    SDate(const String& type, const String& name);
    ~SDate() override;

    void SetCurTime(uint32_t seconds);
    uint32_t GetCurTime() const { return m_CurTime; }
    // 1..12; 0 when the time has no local-time form.
    int GetCurMonth() const;
    // Month counted from 0; out-of-range months and missing days run over as mktime does.
    void SetCurMonth(int month);
    void SetMarked(uint32_t seconds);
    void ClearAllMark();
    int IsMarked(int index) const { return index >= 0 && index < CellCount ? m_Marks[index] : 0; }
    // The grid's first day (a Sunday at local midnight); false when the conversion fails.
    bool GetGridStart(int64_t& start) const;
    // Reads the nine header images from the window's look properties; a failing one stays null.
    void LoadWeekHeadImages();
    const Image* GetWeekHeadImage(int i) const { return i >= 0 && i < 9 ? m_WeekHeadImages[i] : nullptr; }

    float GetWeekHeadHeight() const { return m_WeekHeadHeight; }
    void SetWeekHeadHeight(float v) { SetIfChanged(m_WeekHeadHeight, v); }
    float GetDateXOffset() const { return m_DateXOffset; }
    void SetDateXOffset(float v) { SetIfChanged(m_DateXOffset, v); }
    const String& GetPassedImg() const { return m_PassedImg; }
    void SetPassedImg(const String& v) { SetIfChanged(m_PassedImg, v); }
    const String& GetPresentMonthImg() const { return m_PresentMonthImg; }
    void SetPresentMonthImg(const String& v) { SetIfChanged(m_PresentMonthImg, v); }
    const String& GetNextMonthImg() const { return m_NextMonthImg; }
    void SetNextMonthImg(const String& v) { SetIfChanged(m_NextMonthImg, v); }
    const String& GetTodayImg() const { return m_TodayImg; }
    void SetTodayImg(const String& v) { SetIfChanged(m_TodayImg, v); }
    const String& GetTodayIcon() const { return m_TodayIcon; }
    void SetTodayIcon(const String& v) { SetIfChanged(m_TodayIcon, v); }
    const String& GetMarkedImg() const { return m_MarkedImg; }
    void SetMarkedImg(const String& v) { SetIfChanged(m_MarkedImg, v); }
    const Size& GetDayImgSize() const { return m_DayImgSize; }
    void SetDayImgSize(const Size& v) { SetIfChanged(m_DayImgSize, v); }
    const UVector2& GetTodayIconPos() const { return m_TodayIconPos; }
    void SetTodayIconPos(const UVector2& v) { SetIfChanged(m_TodayIconPos, v); }
    const UVector2& GetRenderPos() const { return m_RenderPos; }
    void SetRenderPos(const UVector2& v) { SetIfChanged(m_RenderPos, v); }
    const URect& GetWeekHeadFrameArea() const { return m_WeekHeadFrameArea; }
    void SetWeekHeadFrameArea(const URect& v)
    {
        m_WeekHeadFrameArea = v;
        invalidate();
    }
    const String& GetWeekDayName(int day) const { return m_WeekDayNames[day]; }
    void SetWeekDayName(int day, const String& v) { SetIfChanged(m_WeekDayNames[day], v); }
    enum ColourIndex { PassedWeekend, Passed, PresentWeekend, Present, NextWeekend, Next, WeekHead, ColourCount };
    const colour& GetColour(ColourIndex i) const { return m_Colours[i]; }
    void SetColour(ColourIndex i, const colour& c);

    uint getMemoryUsage() const override;

protected:
    void onMouseButtonUp(MouseEventArgs& e) override;
    bool testClassName_impl(const String& class_name) const override
    {
        return class_name == "SDate" || Window::testClassName_impl(class_name);
    }

private:
    template <class T>
    void SetIfChanged(T& member, const T& v)
    {
        if (member == v) return;
        member = v;
        invalidate();
    }

    float m_WeekHeadHeight = 20;
    float m_DateXOffset = 3;
    ImageRef m_WeekHeadImages[9];
    uint32_t m_CurTime;
    String m_PassedImg, m_PresentMonthImg, m_NextMonthImg, m_TodayImg, m_TodayIcon, m_MarkedImg;
    Size m_DayImgSize{0, 0};
    UVector2 m_TodayIconPos;
    UVector2 m_RenderPos;
    URect m_WeekHeadFrameArea;
    String m_WeekDayNames[7];
    colour m_Colours[ColourCount];
    int32_t m_Marks[CellCount] = {};
};

class SDateFactory : public SGameWindowFactory<SDate> {
public:
    SDateFactory() : SGameWindowFactory<SDate>(SDate::WidgetTypeName) {}
};

// "Theme/Date": header frame and weekday names, then per cell its day image, day number and mark.
class SFalDate : public WindowRenderer {
public:
    static const char* const TypeName;
    explicit SFalDate(const String& type) : WindowRenderer(type, "Window") {}
    void render() override;
    // Cell 0 in window pixels.
    Rect GetFirstCellRect() const;
    // The cell after cell `index` whose rectangle is `r`.
    Rect GetNextCellRect(int index, const Rect& r) const;
};

}  // namespace ZGUI
