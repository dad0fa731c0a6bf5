// ZGUI::SProgressBar ("ZGUI/SProgressBar"): the toolkit's progress bar with timed runs for
// casting and loading bars. A run moves the value from one number to another within a time;
// an end beyond 1 fills the bar once per whole unit crossed. Each run is cut into segments, one
// per fill; the UI update advances them and fires event 172 when the last one ends. It is drawn
// by the toolkit's "Theme/ProgressBar". Main thread only.
#pragma once

#include <deque>

#include "ui/gameui/widgets/game_window.h"
#include "zgui/elements/progress_bar.h"

namespace ZGUI {

class SProgressBar : public ProgressBar {
    ZGUI_ELEMENT_PROPERTY_SET(ProgressBar)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/SProgressBar";
    // Fired when a run reaches its end by itself.
    static constexpr int EventAutoProgressEnded = 172;
    // A run ending beyond this many whole units (full fills of the bar) is refused with a log line.
    static constexpr int MaxAutoProgressLaps = 1000;

    SProgressBar(const String& type, const String& name);

    // NaN or infinite arguments are logged with the window's name and change nothing; a start
    // equal to the end or a lower value outside 0..1 is ignored. A time <= 0 takes one second.
    void StartAutoProgress(float fStartPercent, float fEndPercent, float fTime);
    // Restarts the current segment at fTime seconds per unit; fTime <= 0 stops the run.
    void StartAutoProgress(float fTime);
    // The current segment moves back by fTime seconds, at most to its beginning.
    void DelayAutoProgress(float fTime);
    void StopAutoProgress() { CancelAutoProgress(); }
    // Ends a run without the end event; the value stays.
    void CancelAutoProgress();
    // Where the run comes to rest (the value itself when idle).
    float getProgress() const;
    float GetCurProgress() const { return d_progress; }
    bool IsAutoProgressRunning() const { return m_SecondsPerUnit > 0; }
    // Screen position of the tip of the filled part.
    Vector2 GetProgressPosition() const { return GetProgressPosition(d_progress); }
    Vector2 GetProgressPosition(float progress) const;

    void updateSelf(float elapsed) override;
    uint getMemoryUsage() const override;

protected:
    void onTouchDown(TouchEventArgs& e) override;
    void onTouchUp(TouchEventArgs& e) override;
    bool testClassName_impl(const String& class_name) const override
    {
        return class_name == "SProgressBar" || ProgressBar::testClassName_impl(class_name);
    }
    // Advances the running run by dt (the timed part of updateSelf).
    void AdvanceAutoProgress(float dt);
    // Vertical and reversed settings of the window's progress bar renderer (false without one).
    void GetFillDirection(bool& vertical, bool& reversed) const;

private:
    bool m_Falling = false;
    float m_StartValue = 0;
    float m_EndValue = 0;
    float m_SecondsPerUnit = 0;
    float m_SegmentEnd = 0;
    float m_Elapsed = 0;
    std::deque<float> m_PendingSegments;
};

class SProgressBarFactory : public SGameWindowFactory<SProgressBar> {
public:
    SProgressBarFactory() : SGameWindowFactory<SProgressBar>(SProgressBar::WidgetTypeName) {}
};

}  // namespace ZGUI
