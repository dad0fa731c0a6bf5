// The game's timed progress bar.
#include "ui/gameui/widgets/progress_bar.h"

#include "ui/gameui/services/ui_logger.h"
#include <cmath>
#include <cstdio>

#include "zgui/coord_converter.h"
#include "zgui/exceptions.h"
#include "zgui/system.h"
#include "zgui/widget_look_feel.h"
#include "zgui/theme/theme_progress_bar.h"

namespace ZGUI {

ClassPropertyTable& SProgressBar::Initializer()
{
    static ClassPropertyTable table{};
    return table;
}

SProgressBar::SProgressBar(const String& type, const String& name) : ProgressBar(type, name) {}

namespace {

// False, after one log line naming the parameter and the window, for NaN or infinity.
bool ProgressArgumentOk(float value, const char* param, const String& window)
{
    const char* what = nullptr;
    // The text in what serves both as the log wording and as the mark of a bad value; it stays
    // null for a finite number.
    if (std::isnan(value))
        what = "1.#IND.";
    else if (std::isinf(static_cast<double>(value)))
        what = "1.#INF.";
    if (!what) return true;
    SUiLog(kLogToolkit, "Param %s is %s Window name is %s", param, what, window.c_str());
    return false;
}

}  // namespace

void SProgressBar::StartAutoProgress(float fStartPercent, float fEndPercent, float fTime)
{
    // The chain stops at the first bad argument, so a call with several of them logs one line.
    if (!ProgressArgumentOk(fStartPercent, "fStartPercent", getName()) ||
        !ProgressArgumentOk(fEndPercent, "fEndPercent", getName()) || !ProgressArgumentOk(fTime, "fTime", getName()))
        return;
    if (fStartPercent == fEndPercent) return;
    // A falling run is timed as a rising one from low to high and mirrored when the value is set,
    // so the segment arithmetic below needs no second form.
    const bool falling = fStartPercent > fEndPercent;
    const float high = falling ? fStartPercent : fEndPercent;
    const float low = falling ? fEndPercent : fStartPercent;
    // Checked before anything changes, so that an active run goes on untouched.
    if (low < 0 || low > 1) return;
    if (high > MaxAutoProgressLaps) {
        SUiLog(kLogToolkit, "Param %s is beyond %d laps. Window name is %s", falling ? "fStartPercent" : "fEndPercent",
               static_cast<int>(MaxAutoProgressLaps), getName().c_str());
        return;
    }
    m_Falling = falling;
    // Both ends are kept for a falling run alone, because AdvanceAutoProgress reads them only to
    // mirror the value.
    if (falling) {
        m_StartValue = fStartPercent;
        m_EndValue = fEndPercent;
    }
    m_PendingSegments.clear();
    // Speed is in units per second and its inverse in seconds per unit. From 0.2 to 2.5 in 2.3
    // seconds gives a speed of 1 and one second for a full fill.
    const float speed = (high - low) / (fTime > 0 ? fTime : 1.0f);
    m_SecondsPerUnit = 1.0f / speed;
    // The timer starts as if the bar had already been filling from zero: a low end of 0.2 at one
    // second per unit starts it at 0.2 seconds.
    m_Elapsed = low * m_SecondsPerUnit;
    // The count of full segments, as an integer: a float counter would stop growing far below
    // a large end.
    const float whole = std::trunc(high);
    // One full segment for each whole number reached: from 0.2 to 2.5 that is 2 - 0 = 2 laps,
    // followed by a rest of 0.5. The bar then goes 0.2 to 1, 0 to 1 and 0 to 0.5.
    const int laps = static_cast<int>(whole) - static_cast<int>(std::trunc(low));
    for (int i = 0; i < laps; ++i) m_PendingSegments.push_back(m_SecondsPerUnit);
    const float rest = (high - whole) / speed;
    // An end on a whole number has no rest, so the run finishes on a full segment.
    if (rest > 0) m_PendingSegments.push_back(rest);
    if (m_PendingSegments.empty()) {
        // A span too small for the float steps above: nothing left to run.
        m_SecondsPerUnit = 0;
        return;
    }
    // The running segment is held in m_SegmentEnd and leaves the queue, so an empty queue means
    // that the last segment is under way.
    m_SegmentEnd = m_PendingSegments.front();
    m_PendingSegments.pop_front();
}

void SProgressBar::StartAutoProgress(float fTime)
{
    // This field is also the running flag: at zero or below AdvanceAutoProgress returns at once,
    // which is how fTime <= 0 stops the run.
    m_SecondsPerUnit = fTime;
    m_SegmentEnd = fTime > 0 ? fTime : 1.0f;
    m_Elapsed = 0;
}

void SProgressBar::DelayAutoProgress(float fTime)
{
    // The floor at zero keeps the delay within the segment: 0.3 seconds in, a delay of 0.5 goes
    // back to 0 and not into the fill before. The shown value follows at the next update.
    m_Elapsed = m_Elapsed - fTime > 0 ? m_Elapsed - fTime : 0.0f;
}

void SProgressBar::CancelAutoProgress()
{
    if (m_SecondsPerUnit <= 0) return;
    m_SecondsPerUnit = 0;
    m_PendingSegments.clear();
}

float SProgressBar::getProgress() const
{
    if (m_SecondsPerUnit <= 0) return d_progress;
    const float value =
        m_PendingSegments.empty() ? m_Elapsed / m_SecondsPerUnit : m_PendingSegments.back() / m_SecondsPerUnit;
    return m_Falling ? 1.0f - value : value;
}

void SProgressBar::updateSelf(float elapsed)
{
    ProgressBar::updateSelf(elapsed);
    AdvanceAutoProgress(elapsed);
}

void SProgressBar::AdvanceAutoProgress(float dt)
{
    if (m_SecondsPerUnit <= 0) return;
    m_Elapsed += dt;
    // The comparison is strict, so a timer standing exactly on the segment's end completes at the
    // next update that adds time.
    const bool complete = m_Elapsed > m_SegmentEnd;
    // Clamping makes the value land exactly on the segment's end. The time beyond it is dropped,
    // as the next segment starts at zero.
    if (complete) m_Elapsed = m_SegmentEnd;
    const float t = m_Elapsed / m_SecondsPerUnit;
    // For a falling run from 1 to 0.2 the timer part t goes from 0.2 to 1, and 1 + 0.2 - t goes
    // from 1 down to 0.2. The value is set before the completion test so that the end value is
    // shown too.
    setProgress(m_Falling ? m_StartValue + m_EndValue - t : t);
    if (!complete) return;
    if (!m_PendingSegments.empty()) {
        m_SegmentEnd = m_PendingSegments.front();
        m_PendingSegments.pop_front();
        m_Elapsed = 0;
        return;
    }
    // The run is marked idle before the event, so a handler may start a new run and nothing after
    // the event overwrites it.
    m_SecondsPerUnit = 0;
    WindowEventArgs args(this);
    fireWindowEvent(EventAutoProgressEnded, args);
}

void SProgressBar::GetFillDirection(bool& vertical, bool& reversed) const
{
    // A missing renderer or one of another kind gives null here, and both settings then read
    // false.
    const ThemeProgressBar* wr = dynamic_cast<const ThemeProgressBar*>(getWindowRenderer());
    vertical = wr && wr->isVertical();
    reversed = wr && wr->isReversed();
}

Vector2 SProgressBar::GetProgressPosition(float progress) const
{
    WindowRenderer* wr = getWindowRenderer();
    if (!wr) return CoordConverter::windowToScreen(*this, Vector2(0, 0));
    const WidgetLookFeel* wlf = wr->getLookNFeel();
    if (!wlf) {
        SUiLog(kLogToolkit, "SProgressBar::GetProgressPosition: wlf is null. ");
        return Vector2(0, 0);
    }
    const Rect area = wlf->getNamedArea("ProgressArea").getArea().getPixelRect(*this);
    bool vertical = false, reversed = false;
    GetFillDirection(vertical, reversed);
    Vector2 tip;
    if (vertical) {
        const float length = (area.d_bottom - area.d_top) * progress;
        // Screen y grows downwards, so a plain vertical bar fills up from the bottom: an area from
        // 0 to 100 at progress 0.25 has its tip at y = 75, or at 25 when reversed.
        tip = Vector2((area.d_left + area.d_right) / 2, reversed ? area.d_top + length : area.d_bottom - length);
    } else {
        const float length = (area.d_right - area.d_left) * progress;
        tip = Vector2(reversed ? area.d_right - length : area.d_left + length, (area.d_top + area.d_bottom) / 2);
    }
    return CoordConverter::windowToScreen(*this, tip);
}

void SProgressBar::onTouchDown(TouchEventArgs& e)
{
    ProgressBar::onTouchDown(e);
    // With the input captured, the release reaches this bar even when the finger has left it;
    // onTouchUp gives the capture back.
    captureInput();
    ++e.handled;
}

void SProgressBar::onTouchUp(TouchEventArgs& e)
{
    ProgressBar::onTouchUp(e);
    releaseInput();
    ++e.handled;
}

uint SProgressBar::getMemoryUsage() const
{
    return ProgressBar::getMemoryUsage() + 32 + 4 * static_cast<uint>(m_PendingSegments.size());
}

}  // namespace ZGUI
