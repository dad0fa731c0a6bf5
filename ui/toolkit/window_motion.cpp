// Window timers and automatic actions: fades, scaling, resizing, to-and-fro, area changes,
// blow-ups, rotations and moves, each advanced once per frame by the System.
#include "zgui/window.h"

#include "zgui/event_ids.h"
#include "zgui/interpolation.h"
#include "zgui/system.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/fast_math.h"

namespace ZGUI {

// Made by checkWindowMotion on the first setter or start call, so a window that never moves
// carries only a null pointer. The getters for moving time, blow-up scale and blow-up time return
// 0.5, 2 and 0.5 when there is no record; those fallbacks must match the initial values here.
struct Window::MotionRecord {
    // Auto moving.
    float movingTime = 0.5f;
    float movingElapsed = 0;
    UVector2 moveTarget;
    int startX = 0, startY = 0;
    // Whole pixels per second, used by the constant move only; the eased move works from the
    // queue.
    int speedX = 0, speedY = 0;
    // To and fro.
    float toAndFroDistance = 0;
    float toAndFroInterval = 0;
    float toAndFroElapsed = 0;
    // Target and origin change places after each leg, while home keeps the starting position for
    // stopAutoToAndFro.
    UVector2 toAndFroTarget, toAndFroHome, toAndFroOrigin;
    int toAndFroDirection = 0;
    // Blow up.
    InterpolationState blowUpState;
    float baseScale = 1;
    // 0 while growing, 1 while shrinking back.
    int blowUpPhase = 0;
    float blowUpScale = 2.0f;
    float blowUpTime = 0.5f;
    // Auto area, in 1/1024 seconds.
    int areaDuration = 0;
    int areaElapsed = 0;
    // Kept in unified form and resolved against the parent each frame, so a parent resized on the
    // way is followed.
    URect areaTarget, areaStart;
    // Auto fade in/out, in hundredths.
    bool holding = false;
    int fadeSpeed = 0;
    int holdTime = 0;
    int holdElapsed = 0;
    // Auto resize: hundredths.
    int resizeSpeed = 0;
    // Width scale, width offset, height scale, height offset, in that order, each times 100.
    float resizeTarget[4] = {0, 0, 0, 0};
    // Alpha fading: hundredths.
    int alphaSpeed = 0;
    int alphaTarget = 0;
    // Scaling.
    float scaleTarget = 0;
    float scaleSpeed = 0;
    float scaleDecel = 0;
    // Auto rotation.
    Vector3 rotationTarget, rotationStart, rotationSpeed;
    float rotationDuration = 0;
    float rotationElapsed = 0;

    // The legs of an eased move, run from the front: the main leg, then the way back when it
    // bounces. A constant move leaves it empty.
    std::vector<SQuadraticInterpolation<Vector2>> queue;
};

namespace {
// Speeds, times and targets come from scripts and layouts: beyond the int range (or not a number)
// they are bounded, where a plain conversion or an int sum would be undefined.
int toInt(float v) { return STruncToInt(v); }
// Adds half a unit away from zero before truncating: 2.5 gives 3 and -2.5 gives -3.
int roundHalfAway(float v) { return STruncToInt(v < 0 ? v - 0.5f : v + 0.5f); }
// Callers add or multiply in 64 bits first, so the bound is applied to the true result and not to
// one that has already overflowed.
int clampInt(int64_t v) { return int(std::min<int64_t>(INT_MAX, std::max<int64_t>(INT_MIN, v))); }
}  // namespace

void Window::checkWindowMotion() {
    if (!d_motion) d_motion = new MotionRecord();
}

void Window::freeWindowMotion() {
    delete d_motion;
    d_motion = nullptr;
}

// The bit is kept twice: in the window, where updateAutoActions reads it, and in the System.
// Changing d_actionFlags directly would let the two drift apart.
void Window::beginAutoAction(uint bit) {
    d_actionFlags |= bit;
    if (System* sys = System::getSingletonPtr()) sys->setAutoActionFlag(this, bit);
}

void Window::endAutoAction(uint bit) {
    d_actionFlags &= ~bit;
    if (System* sys = System::getSingletonPtr()) sys->clearAutoActionFlag(this, bit);
}

void Window::fireFinished(int id) {
    WindowEventArgs args(this);
    fireEvent(id, args);
}

// ---- timers ----------------------------------------------------------------------------------

void Window::setTimer(uint id, float interval) {
    // The whole record is replaced, so setting an id already in use restarts that timer and
    // cancels a pending removal.
    d_timers[id] = TimerParam{0, interval, 0, false};
    if (System* sys = System::getSingletonPtr()) sys->registerTimerWindow(this);
}

void Window::removeTimer(uint id) {
    auto it = d_timers.find(id);
    // Only marked, because a handler may remove its own timer while updateTimers still works on
    // the entry. The next pass over it does the erasing.
    if (it != d_timers.end()) it->second.removed = true;
}

void Window::removeAllTimer() {
    for (auto& kv : d_timers) kv.second.removed = true;
}

// The position is kept in a member, and a pass starts over from the beginning once the previous
// one has reached the end.
void Window::updateTimers(float elapsed) {
    if (d_timerIter == d_timers.end()) d_timerIter = d_timers.begin();
    while (d_timerIter != d_timers.end()) {
        // Stepped on before the entry is handled, so erasing it leaves the loop with a position
        // that is still valid.
        auto entry = d_timerIter++;
        if (entry->second.removed) {
            d_timers.erase(entry);
            continue;
        }
        TimerParam& t = entry->second;
        t.time += elapsed;
        // Fires at most once per call and does not make up for missed intervals. With interval 0.5
        // and a first step of 1.3, one event reports 1.3, and the next is due after 1.8.
        if (t.time > t.lastFireTime + t.interval) {
            TimerEventArgs args(this);
            args.timerId = entry->first;
            args.delta_elapsed = t.time - t.lastFireTime;
            // Set before the event, so a nested update does not fire the same timer again.
            t.lastFireTime = t.time;
            onTimer(args);
        }
    }
    // Removed timers leave the map during a pass, so the window is unregistered here and not in
    // removeTimer.
    if (d_timers.empty()) {
        if (System* sys = System::getSingletonPtr()) sys->unregisterTimerWindow(this);
    }
}

void Window::onTimer(TimerEventArgs& e) { fireEvent(EventTimer, e); }

// ---- per frame ---------------------------------------------------------------------------------

void Window::updateAutoActions(float elapsed) {
    if (!d_motion) return;
    // Each flag is read afresh, so an action that a handler ends or starts can still count in this
    // frame. Alpha fading runs before the fade in/out: a fade-in finishing now begins its hold at
    // once, while a fade-out started there takes its first step in the next frame.
    if (d_actionFlags & AA_AlphaFading) updateAlphaFading(elapsed);
    if (d_actionFlags & AA_Scaling) updateScaling(elapsed);
    if (d_actionFlags & AA_AutoResize) updateAutoResize(elapsed);
    if (d_actionFlags & AA_ToAndFro) updateToAndFro(elapsed);
    if (d_actionFlags & AA_AutoFadeInOut) updateAutoFadeInOut(elapsed);
    if (d_actionFlags & AA_AutoArea) updateAutoArea(elapsed);
    if (d_actionFlags & AA_BlowUp) updateBlowUp(elapsed);
    if (d_actionFlags & AA_AutoRotation) updateAutoRotation(elapsed);
    if (d_actionFlags & AA_AutoMoving) {
        if (isConstantMove())
            updateConstantMoving(elapsed);
        else
            updateEasedMoving(elapsed);
    }
}

// ---- alpha -------------------------------------------------------------------------------------

void Window::startAlphaFading(float targetAlpha, float speed) {
    checkWindowMotion();
    // Target and speed are held as whole hundredths: an alpha of 0.5 becomes 50 and a speed of 1.5
    // per second becomes 150.
    d_motion->alphaTarget = toInt(targetAlpha * 100);
    d_motion->alphaSpeed = toInt(speed * 100);
    beginAutoAction(AA_AlphaFading);
}

// The direction follows from comparing alpha with the target, so speed is given without a sign. At
// alpha 0.4, target 1 and speed 1.5, a frame of 0.1 s steps 15 hundredths, from 40 to 55. A step
// that would reach or pass the target lands on it and finishes the fade.
void Window::updateAlphaFading(float elapsed) {
    const int64_t current = toInt(d_alpha * 100);
    const int64_t step = toInt(float(d_motion->alphaSpeed) * elapsed);
    const int64_t target = d_motion->alphaTarget;
    int64_t next;
    bool done;
    if (current >= target) {
        next = current - step > target ? current - step : target;
        done = !(current - step > target);
    } else {
        next = current + step < target ? current + step : target;
        done = !(current + step < target);
    }
    setAlpha(float(next) / 100);
    if (done) {
        // Cleared before the event goes out: a handler may start another fade, and clearing the
        // flag afterwards would kill it. The other updaters keep the same order.
        endAutoAction(AA_AlphaFading);
        WindowEventArgs args(this);
        onAlphaFadingFinished(args);
    }
}

void Window::onAlphaFadingFinished(WindowEventArgs& e) {
    fireEvent(EventAlphaFadingFinished, e);
    // Checked after the event, as its handler may have ended the action or freed the record.
    if (!(d_actionFlags & AA_AutoFadeInOut) || !d_motion) return;
    if (d_alpha > 0.9f) {
        d_motion->holding = true;
    } else if (d_alpha < 0.1f) {
        WindowEventArgs args(this);
        onAutoFadeInOutFinished(args);
    }
}

void Window::onAutoFadeInOutFinished(WindowEventArgs& e) { fireEvent(EventAutoFadeInOutFinished, e); }

// The fade-in is an ordinary alpha fade. AA_AutoFadeInOut has to be set when it ends, because
// onAlphaFadingFinished looks at that flag before it begins the hold.
void Window::startAutoFadeInOut(float speed, float holdTime) {
    checkWindowMotion();
    beginAutoAction(AA_AutoFadeInOut);
    d_motion->holding = false;
    d_motion->holdElapsed = 0;
    d_motion->fadeSpeed = toInt(speed * 100);
    d_motion->holdTime = toInt(holdTime * 100);
    startAlphaFading(1.0f, speed);
}

// Idle until the fade-in has set holding. The frame that fills the hold time only counts it; the
// one after starts the fade-out, turning the stored speed back from hundredths.
void Window::updateAutoFadeInOut(float elapsed) {
    if (!d_motion->holding) return;
    if (d_motion->holdElapsed < d_motion->holdTime) {
        d_motion->holdElapsed = clampInt(int64_t(d_motion->holdElapsed) + toInt(elapsed * 100));
    } else {
        endAutoAction(AA_AutoFadeInOut);
        d_motion->holding = false;
        startAlphaFading(0.0f, float(d_motion->fadeSpeed) / 100);
    }
}

// ---- scaling -----------------------------------------------------------------------------------

void Window::startScaling(float targetScale, float speed) {
    checkWindowMotion();
    beginAutoAction(AA_Scaling);
    d_motion->scaleTarget = targetScale;
    setScalingSpeed(speed);
}

void Window::setScalingSpeed(float speed) {
    checkWindowMotion();
    d_motion->scaleSpeed = speed;
    // Chosen so that braking from this speed to zero covers exactly 0.1 of scale, as v * v / (2 *
    // 0.1). A speed of 2 gives -20, which stops in 0.1 s.
    d_motion->scaleDecel = speed * speed / -0.2f;
}

float Window::getScalingSpeed() const { return d_motion ? d_motion->scaleSpeed : 0; }

void Window::updateScaling(float elapsed) {
    MotionRecord& m = *d_motion;
    const float target = m.scaleTarget;
    const float distance = std::fabs(d_scale - target);
    float step;
    bool done = false;
    // Within a millionth counts as the last stretch, so that float rounding cannot add a frame.
    if (distance > 0.1f + 1e-6f) {
        const float t = (distance - 0.1f) / m.scaleSpeed;
        if (elapsed > t) {
            const float r = elapsed - t;
            // The frame crosses into the braking stretch. The remaining time r is run from a speed
            // of 2 with a deceleration of 20, whatever the cruising speed was, which covers 2r -
            // 10r² and would take 0.1 s in full.
            m.scaleDecel = -20;
            step = (distance - 0.1f) + 2 * r - 10 * r * r;
            m.scaleSpeed = 2 - 20 * r;
        } else {
            step = m.scaleSpeed * elapsed;
        }
    } else {
        step = m.scaleSpeed * elapsed + m.scaleDecel * elapsed * elapsed / 2;
        m.scaleSpeed += m.scaleDecel * elapsed;
    }
    // Braking has used up the speed, or a frame longer than the braking time has made it negative.
    // Going straight to the target also ends a scaling started with speed 0, which would otherwise
    // never arrive.
    if (m.scaleSpeed <= 1e-4f) {
        m.scaleSpeed = 0;
        step = distance;
        done = true;
    }
    float next = d_scale < target ? d_scale + step : d_scale - step;
    // Guards against passing the target from either side; the tolerance takes up float rounding.
    if ((d_scale < target && next >= target - 1e-6f) || (d_scale >= target && next <= target + 1e-6f)) {
        next = target;
        done = true;
    }
    setScale(next);
    if (done) {
        endAutoAction(AA_Scaling);
        fireFinished(EventScalingFinished);
    }
}

// ---- resize --------------------------------------------------------------------------------------

void Window::startAutoResize(float wScale, float wOffset, float hScale, float hOffset, int speed) {
    checkWindowMotion();
    d_motion->resizeTarget[0] = wScale * 100;
    d_motion->resizeTarget[1] = wOffset * 100;
    d_motion->resizeTarget[2] = hScale * 100;
    d_motion->resizeTarget[3] = hOffset * 100;
    // Widened before multiplying, so a large speed is bounded instead of overflowing.
    d_motion->resizeSpeed = clampInt(int64_t(speed) * 100);
    beginAutoAction(AA_AutoResize);
}

void Window::startXAutoResize(float wScale, float wOffset, int speed) {
    // The current height becomes the height target, so that axis counts as reached and keeps its
    // unified value.
    const UDim h = getHeight();
    startAutoResize(wScale, wOffset, h.d_scale, h.d_offset, speed);
}

void Window::startYAutoResize(float hScale, float hOffset, int speed) {
    const UDim w = getWidth();
    startAutoResize(w.d_scale, w.d_offset, hScale, hOffset, speed);
}

// Both axes are worked in hundredths of a pixel. With a parent 800 wide, a target of scale 0.5 and
// offset 10 is stored as 50 and 1000, giving 1000 + 800 * 50 = 41000, or 410 pixels.
void Window::updateAutoResize(float elapsed) {
    const MotionRecord& m = *d_motion;
    const Size parent = getParentPixelSize();
    const int64_t step = toInt(float(m.resizeSpeed) * elapsed);
    UDim dims[2];
    bool reached[2];
    for (int axis = 0; axis < 2; ++axis) {
        const float base = axis == 0 ? parent.d_width : parent.d_height;
        const UDim cur = axis == 0 ? getWidth() : getHeight();
        const int64_t current = roundHalfAway(cur.asAbsolute(base) * 100);
        const int64_t target = roundHalfAway(m.resizeTarget[axis * 2 + 1] + base * m.resizeTarget[axis * 2]);
        // An arriving axis gets the unified target itself, so its scale part follows the parent
        // again; on the way the size is plain pixels. A distance of exactly one step is still
        // walked, and the next frame finds the two equal.
        if (std::llabs(target - current) < step || target == current) {
            dims[axis] = UDim(m.resizeTarget[axis * 2] / 100, m.resizeTarget[axis * 2 + 1] / 100);
            reached[axis] = true;
        } else {
            dims[axis] = UDim(0, float(target > current ? current + step : current - step) / 100);
            reached[axis] = false;
        }
    }
    setArea_impl(getPosition(), UVector2(dims[0], dims[1]));
    // The axes may arrive in different frames. The one that is done is rewritten with its target
    // until the other gets there.
    if (reached[0] && reached[1]) {
        endAutoAction(AA_AutoResize);
        fireFinished(EventAutoResizeFinished);
    }
}

// ---- to and fro ------------------------------------------------------------------------------------

void Window::setAutoToAndFroDistance(float distance) {
    checkWindowMotion();
    d_motion->toAndFroDistance = distance;
}

float Window::getAutoToAndFroDistance() const { return d_motion ? d_motion->toAndFroDistance : 0; }

void Window::setAutoToAndFroInterval(float interval) {
    checkWindowMotion();
    d_motion->toAndFroInterval = interval;
}

float Window::getAutoToAndFroInterval() const { return d_motion ? d_motion->toAndFroInterval : 0; }

void Window::startAutoToAndFro(int direction) {
    checkWindowMotion();
    // A second start is ignored: it would take a position in mid-swing as home.
    if (d_actionFlags & AA_ToAndFro) return;
    beginAutoAction(AA_ToAndFro);
    MotionRecord& m = *d_motion;
    m.toAndFroDirection = direction;
    // Directions 0 and 1 lower and raise x, 2 and 3 do the same for y. Any other value leaves the
    // target on the starting position.
    m.toAndFroTarget = m.toAndFroHome = m.toAndFroOrigin = getPosition();
    switch (direction) {
        case 0: m.toAndFroTarget.d_x.d_offset -= m.toAndFroDistance; break;
        case 1: m.toAndFroTarget.d_x.d_offset += m.toAndFroDistance; break;
        case 2: m.toAndFroTarget.d_y.d_offset -= m.toAndFroDistance; break;
        case 3: m.toAndFroTarget.d_y.d_offset += m.toAndFroDistance; break;
        default: break;
    }
    m.toAndFroElapsed = 0;
}

void Window::stopAutoToAndFro() {
    if (!(d_actionFlags & AA_ToAndFro)) return;
    endAutoAction(AA_ToAndFro);
    // Back to where the motion began, whichever leg was running.
    setPosition(d_motion->toAndFroHome);
}

// The window is placed twice per leg, halfway and at the end, and rests in between. With x going
// from 100 to 140 in 1 s, it jumps to 120 at 0.5 s and to 140 in the first frame after the full
// second has been counted. An interval of 0 changes ends every frame.
void Window::updateToAndFro(float elapsed) {
    MotionRecord& m = *d_motion;
    const float half = m.toAndFroInterval / 2;
    if (m.toAndFroElapsed < half && m.toAndFroElapsed + elapsed >= half) {
        const Size parent = getParentPixelSize();
        // The midpoint is taken in pixels, after each end's scale part has been resolved against
        // the parent.
        const Vector2 a = m.toAndFroOrigin.asAbsolute(parent), b = m.toAndFroTarget.asAbsolute(parent);
        setPosition(UVector2(UDim(0, (a.d_x + b.d_x) / 2), UDim(0, (a.d_y + b.d_y) / 2)));
        m.toAndFroElapsed += elapsed;
    } else if (m.toAndFroElapsed < m.toAndFroInterval) {
        m.toAndFroElapsed += elapsed;
    } else {
        setPosition(m.toAndFroTarget);
        // The next leg runs the other way.
        std::swap(m.toAndFroTarget, m.toAndFroOrigin);
        m.toAndFroElapsed = 0;
    }
}

// ---- area ------------------------------------------------------------------------------------------

void Window::startAutoArea(float xScale, float xOffset, float yScale, float yOffset, float wScale, float wOffset,
                           float hScale, float hOffset, float time) {
    checkWindowMotion();
    MotionRecord& m = *d_motion;
    const UVector2 pos(UDim(xScale, xOffset), UDim(yScale, yOffset));
    // Stored as two corners, the second being position plus size, because updateAutoArea moves
    // edges and not sizes.
    m.areaTarget = URect(pos, pos + UVector2(UDim(wScale, wOffset), UDim(hScale, hOffset)));
    m.areaStart = getArea();
    m.areaDuration = toInt(time * 1024);
    m.areaElapsed = 0;
    beginAutoAction(AA_AutoArea);
}

void Window::startAutoAreaX(float xScale, float xOffset, float wScale, float wOffset, float time) {
    const UDim y = getYPosition(), h = getHeight();
    startAutoArea(xScale, xOffset, y.d_scale, y.d_offset, wScale, wOffset, h.d_scale, h.d_offset, time);
}

// Ends at the target at once and does not fire the finished event; only updateAutoArea does that.
void Window::stopAutoArea() {
    if (!(d_actionFlags & AA_AutoArea)) return;
    endAutoAction(AA_AutoArea);
    setArea(d_motion->areaTarget);
}

void Window::updateAutoArea(float elapsed) {
    MotionRecord& m = *d_motion;
    const int next = clampInt(int64_t(m.areaElapsed) + toInt(elapsed * 1024));
    // A zero or negative duration goes straight to the target, so the division in edge never meets
    // a zero.
    if (m.areaDuration > 0 && next < m.areaDuration) {
        m.areaElapsed = next;
        const Size parent = getParentPixelSize();
        const Rect s = m.areaStart.asAbsolute(parent), t = m.areaTarget.asAbsolute(parent);
        // Moves one edge in whole pixels. From 100 to 200 over 512 units, perUnit is 100 * 1024 /
        // 512 = 200, and at 256 units the edge stands at 100 + (256 * 200 >> 10) = 150.
        auto edge = [&](float from, float to) {
            const int64_t a = roundHalfAway(from), b = roundHalfAway(to);
            const int64_t perUnit = ((b - a) * 1024) / m.areaDuration;
            return float(a + ((next * perUnit) >> 10));
        };
        const float l = edge(s.d_left, t.d_left), tp = edge(s.d_top, t.d_top);
        const float r = edge(s.d_right, t.d_right), bt = edge(s.d_bottom, t.d_bottom);
        setArea(UDim(0, l), UDim(0, tp), UDim(0, r - l), UDim(0, bt - tp));
    } else {
        // The exact unified target replaces the pixel values, so nothing lost to integer rounding
        // remains.
        setArea(m.areaTarget);
        endAutoAction(AA_AutoArea);
        WindowEventArgs args(this);
        onAutoAreaFinished(args);
    }
}

void Window::onAutoAreaFinished(WindowEventArgs& e) { fireEvent(EventAutoAreaFinished, e); }

// ---- blow up -------------------------------------------------------------------------------------------

void Window::setBlowUpScale(float scale) {
    checkWindowMotion();
    d_motion->blowUpScale = scale;
}

float Window::getBlowUpScale() const { return d_motion ? d_motion->blowUpScale : 2.0f; }

void Window::setBlowUpTime(float time) {
    checkWindowMotion();
    d_motion->blowUpTime = time;
}

float Window::getBlowUpTime() const { return d_motion ? d_motion->blowUpTime : 0.5f; }

namespace {
// Sets up a leg that speeds up for half the time and slows down for the other half. The
// acceleration is the one that covers half the distance in half the duration: distance 1 in 0.5 s
// needs 16, as 16 * 0.25 * 0.25 / 2 = 0.5. Starting from a fresh state drops the previous leg's
// total.
void prepareLeg(InterpolationState& s, double distance, double duration) {
    s = InterpolationState();
    s.d_distance = distance;
    s.d_duration = duration;
    s.d_acceleration = duration > 0 ? 4 * distance / (duration * duration) : 4 * distance;
    s.d_decelerate = true;
}
}  // namespace

void Window::blowUp() {
    checkWindowMotion();
    MotionRecord& m = *d_motion;
    // Read only when no blow-up is running: a restart in mid-flight would otherwise take the
    // enlarged scale as the one to return to.
    if (!(d_actionFlags & AA_BlowUp)) m.baseScale = d_scale;
    beginAutoAction(AA_BlowUp);
    m.blowUpPhase = 0;
    // Growing takes a third of the time and shrinking the rest: with a time of 0.6 s, 0.2 s out
    // and 0.4 s back.
    prepareLeg(m.blowUpState, m.blowUpScale - 1, m.blowUpTime / 3);
}

void Window::updateBlowUp(float elapsed) {
    MotionRecord& m = *d_motion;
    m.blowUpState.d_deltaTime = elapsed;
    InterpolationState out;
    if (InterpolationManager* im = InterpolationManager::getSingletonPtr())
        im->interpolate(InterpolationManager::QuadraticMethod, &m.blowUpState, &out);
    else
        QuadraticInterpolation::instance().Output(&m.blowUpState, &out);
    // The output is the next frame's input, so the progress of the leg carries over.
    m.blowUpState = out;
    // Each leg's total starts at 0, so the offset supplies the factor it starts from. For a
    // blow-up scale of 2 the first leg runs 1 + 0 to 1 + 1 and the second 2 + 0 to 2 - 1, each
    // times the base scale.
    const float offset = m.blowUpPhase == 0 ? 1.0f : m.blowUpScale;
    const float scale = m.baseScale * (float(out.d_total) + offset);
    if (scale != d_scale) setScale(scale);
    if (!out.d_finished) return;
    if (m.blowUpPhase == 0) {
        prepareLeg(m.blowUpState, 1 - m.blowUpScale, m.blowUpTime * 2 / 3);
        m.blowUpPhase = 1;
    } else {
        endAutoAction(AA_BlowUp);
        // Writes the saved scale itself, so that interpolation error does not build up over
        // repeated blow-ups.
        setScale(m.baseScale);
        WindowEventArgs args(this);
        onBlowUpFinished(args);
    }
}

void Window::onBlowUpFinished(WindowEventArgs& e) { fireEvent(EventBlowUpFinished, e); }

// ---- rotation -------------------------------------------------------------------------------------------

namespace {
Vector3 rotationSpeed(const Vector3& from, const Vector3& to, float time) {
    // Keeps the division valid when time is zero or negative; updateAutoRotation then jumps to the
    // target on its first call without using the speed.
    const float t = time > 0 ? time : 1;
    return Vector3((to.d_x - from.d_x) / t, (to.d_y - from.d_y) / t, (to.d_z - from.d_z) / t);
}
}  // namespace

void Window::startAutozZRotation(float angle, float time) {
    checkWindowMotion();
    MotionRecord& m = *d_motion;
    // All three axes are driven: x and y turn back to 0 while z goes to the angle. From z 30 to 90
    // in 2 s, the speed is 30 per second.
    m.rotationTarget = Vector3(0, 0, angle);
    m.rotationStart = d_rotation;
    m.rotationSpeed = rotationSpeed(m.rotationStart, m.rotationTarget, time);
    m.rotationDuration = time;
    m.rotationElapsed = 0;
    beginAutoAction(AA_AutoRotation);
}

void Window::startAutozYRotation(float angle, float time) {
    checkWindowMotion();
    MotionRecord& m = *d_motion;
    // As for z, the other two axes return to 0.
    m.rotationTarget = Vector3(0, angle, 0);
    m.rotationStart = d_rotation;
    m.rotationSpeed = rotationSpeed(m.rotationStart, m.rotationTarget, time);
    m.rotationDuration = time;
    m.rotationElapsed = 0;
    beginAutoAction(AA_AutoRotation);
}

// Jumps to the final rotation without an event and tells whether a rotation was running;
// stopAutoRotation uses the answer to fire the event only in that case.
bool Window::cancelAutoRotation() {
    if (!(d_actionFlags & AA_AutoRotation)) return false;
    setRotation(d_motion->rotationTarget);
    endAutoAction(AA_AutoRotation);
    return true;
}

void Window::stopAutoRotation() {
    if (cancelAutoRotation()) fireFinished(EventAutoRotationFinished);
}

void Window::updateAutoRotation(float elapsed) {
    MotionRecord& m = *d_motion;
    m.rotationElapsed += elapsed;
    if (m.rotationElapsed >= m.rotationDuration) {
        setRotation(m.rotationTarget);
        endAutoAction(AA_AutoRotation);
        fireFinished(EventAutoRotationFinished);
        return;
    }
    // Computed from the start and the whole elapsed time, not added up frame by frame, so errors
    // do not accumulate. From 0 to 90 in 2 s, 0.5 s gives 22.5.
    const float t = m.rotationElapsed;
    setRotation(Vector3(m.rotationStart.d_x + t * m.rotationSpeed.d_x, m.rotationStart.d_y + t * m.rotationSpeed.d_y,
                        m.rotationStart.d_z + t * m.rotationSpeed.d_z));
}

// ---- moving ---------------------------------------------------------------------------------------------------

void Window::setAutoMovingTime(float time) {
    checkWindowMotion();
    // Read when a move starts; a move already under way keeps its pace.
    d_motion->movingTime = time;
}

float Window::getAutoMovingTime() const { return d_motion ? d_motion->movingTime : 0.5f; }

// The unnamed float is ignored: the duration is the one given to setAutoMovingTime. The same holds
// for the two single-axis forms.
void Window::startAutoMoving(float xScale, float xOffset, float yScale, float yOffset, float, bool bounce) {
    startAutoMoving_impl(UVector2(UDim(xScale, xOffset), UDim(yScale, yOffset)), bounce);
}

void Window::startAutoXMoving(float xScale, float xOffset, float, bool bounce) {
    startAutoMoving_impl(UVector2(UDim(xScale, xOffset), getYPosition()), bounce);
}

void Window::startAutoYMoving(float yScale, float yOffset, float, bool bounce) {
    startAutoMoving_impl(UVector2(getXPosition(), UDim(yScale, yOffset)), bounce);
}

// Puts the window on the target without firing the finished event.
void Window::stopAutoMoving() {
    if (!(d_actionFlags & AA_AutoMoving)) return;
    endAutoAction(AA_AutoMoving);
    setPosition(d_motion->moveTarget);
}

void Window::startAutoMoving_impl(const UVector2& target, bool bounce) {
    checkWindowMotion();
    // A move still running is completed first, so the start position read below is its target.
    // Legs left in the queue are then dropped.
    stopAutoMoving();
    MotionRecord& m = *d_motion;
    m.queue.clear();
    const Size parent = getParentPixelSize();
    const Vector2 to = target.asAbsolute(parent);
    const Vector2 from = getPosition().asAbsolute(parent);
    // With no distance to cover, the unified target is still written and the event still fires, so
    // a caller waiting for the end is not left hanging.
    if (to.d_x == from.d_x && to.d_y == from.d_y) {
        setPosition(target);
        fireFinished(EventAutoMovingFinished);
        return;
    }
    m.moveTarget = target;
    m.startX = roundHalfAway(from.d_x);
    m.startY = roundHalfAway(from.d_y);
    beginAutoAction(AA_AutoMoving);
    const float time = m.movingTime;
    if (isConstantMove()) {
        const float t = time > 0 ? time : 1;
        // Truncated to whole pixels per second: 100 pixels in 0.3 s give 333.
        m.speedX = toInt(float(int64_t(roundHalfAway(to.d_x)) - m.startX) / t);
        m.speedY = toInt(float(int64_t(roundHalfAway(to.d_y)) - m.startY) / t);
        m.movingElapsed = 0;
        return;
    }
    Vector2 d(to.d_x - from.d_x, to.d_y - from.d_y);
    Vector2 overshoot(0, 0);
    if (bounce) {
        // Under one pixel there is no whole distance to divide by: no overshoot on that axis.
        const int64_t ix = toInt(d.d_x), iy = toInt(d.d_y);
        // About 15 pixels beyond the target on each axis, in the direction of travel: a distance
        // of 200 gives 15, and -80.5 gives 15 * -80.5 / 80, about -15.1.
        overshoot = Vector2(ix ? 15 * d.d_x / float(std::llabs(ix)) : 0, iy ? 15 * d.d_y / float(std::llabs(iy)) : 0);
        d = d + overshoot;
    }
    SQuadraticInterpolation<Vector2> leg;
    leg.distance = d;
    leg.duration = time;
    leg.symmetric = true;
    // The same speed-up and slow-down rule as in prepareLeg, applied to each axis.
    leg.acceleration = time > 0 ? d * (4 / (time * time)) : d * 4.0f;
    leg.active = true;
    m.queue.push_back(leg);
    if (bounce) {
        // Undoes the overshoot in 0.2 s, whatever the moving time. The 0.04 below is that duration
        // squared, so the two must change together.
        SQuadraticInterpolation<Vector2> back;
        back.distance = overshoot * -1.0f;
        back.duration = 0.2;
        back.symmetric = true;
        back.acceleration = overshoot * (-4 / 0.04f);
        back.active = true;
        m.queue.push_back(back);
    }
}

void Window::updateEasedMoving(float elapsed) {
    MotionRecord& m = *d_motion;
    while (!m.queue.empty()) {
        SQuadraticInterpolation<Vector2>& leg = m.queue.front();
        if (leg.Interpolation(elapsed)) {
            // The step is added to the current position, so a shift made by other code during the
            // move is kept until the target is written at the end.
            const Vector2 p = getPosition().asAbsolute(getParentPixelSize()) + leg.lastStep;
            setPosition(UVector2(UDim(0, p.d_x), UDim(0, p.d_y)));
            return;
        }
        // A finished leg hands the frame to the next one, so the way back starts without a pause.
        m.queue.erase(m.queue.begin());
    }
    setPosition(m.moveTarget);
    endAutoAction(AA_AutoMoving);
    fireFinished(EventAutoMovingFinished);
}

// The position comes from the start and the total elapsed time: from 100 at speed 333, 0.1 s gives
// 133. The target is resolved again each frame, while the speeds stay as computed at the start.
void Window::updateConstantMoving(float elapsed) {
    MotionRecord& m = *d_motion;
    m.movingElapsed += elapsed;
    const Vector2 to = m.moveTarget.asAbsolute(getParentPixelSize());
    const int64_t tx = roundHalfAway(to.d_x), ty = roundHalfAway(to.d_y);
    const int64_t nx = clampInt(int64_t(m.startX) + toInt(m.movingElapsed * float(m.speedX)));
    const int64_t ny = clampInt(int64_t(m.startY) + toInt(m.movingElapsed * float(m.speedY)));
    const int64_t rx = tx - nx, ry = ty - ny;
    // An axis whose speed truncated to 0 would never arrive: the move ends on its target.
    const bool stalled = (m.speedX == 0 && rx != 0) || (m.speedY == 0 && ry != 0);
    // Passed means that the remaining distance points against the speed. One axis passing ends the
    // move for both, and the exact target is written.
    const bool passed = (m.speedX > 0 && rx < 0) || (m.speedX < 0 && rx > 0) || (m.speedY > 0 && ry < 0) ||
                        (m.speedY < 0 && ry > 0);
    if (stalled || passed || (rx == 0 && ry == 0)) {
        setPosition(m.moveTarget);
        m.movingElapsed = 0;
        endAutoAction(AA_AutoMoving);
        fireFinished(EventAutoMovingFinished);
        return;
    }
    setPosition(UVector2(UDim(0, float(nx)), UDim(0, float(ny))));
}

// Changes the leading leg to start fast and brake throughout: it begins at 2 * distance / t and
// reaches zero at t, having covered the same distance. For 100 pixels in 0.5 s, the speed is 400
// and the braking 800, so 200 - 100 = 100. A constant move has no legs and is left alone.
void Window::resetWindowMotion() {
    if (!d_motion || d_motion->queue.empty()) return;
    SQuadraticInterpolation<Vector2>& leg = d_motion->queue.front();
    const float t = float(leg.duration);
    // Written this way round so that a duration that is not a number is turned away too.
    if (!(t > 0)) return;
    leg.acceleration = leg.distance * (-2 / (t * t));
    leg.velocity = leg.distance * (2 / t);
    leg.symmetric = false;
}

}  // namespace ZGUI
