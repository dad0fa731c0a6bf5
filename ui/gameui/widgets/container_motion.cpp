// Paged containers in motion: finger tracking, drag start, speed sampling, page movement with
// resistance at the ends, inertia slides, docking, and the Ex container's eased finger following
// and window actions.
#include <cmath>

#include "ui/gameui/widgets/container_window.h"
#include "zgui/coord_converter.h"
#include "zgui/elements/drag_container.h"
#include "zgui/event_ids.h"
#include "zgui/input_event.h"
#include "zgui/renderer.h"
#include "zgui/system.h"

namespace ZGUI {

namespace {

// The result is 0 without a System. CheckDragStart accepts only a touch-down time above 0, so the
// hold test is then off and distance alone can start a drag.
float ContainerNow()
{
    System* sys = System::getSingletonPtr();
    return sys ? sys->getCurTimeElapsed() : 0.0f;
}

// Gives 0 by 0 without a System or renderer; CheckDragStart divides by one of these sides and
// therefore replaces a non-positive one with 1.
Size ContainerDisplaySize()
{
    System* sys = System::getSingletonPtr();
    Renderer* renderer = sys ? sys->getRenderer() : nullptr;
    return renderer ? renderer->getDisplaySize() : Size(0, 0);
}

// Zero counts as positive.
bool ContainerRoundedNonNegative(float v) { return std::lround(v) >= 0; }

}  // namespace

// ---- touch tracking -------------------------------------------------------------------------------

bool SContainerWindow::TrackTouch(TouchEventArgs& e)
{
    // One finger at a time: another id is ignored while one is tracked.
    if (m_TouchActive && m_TouchId != int(e.id)) return false;
    // All sampling state restarts with the touch, so the speed of an earlier drag cannot launch a
    // slide when this one ends. A second down with the tracked id passes the check above and
    // restarts tracking too.
    m_MoveAccumulator = Vector2(0, 0);
    m_MeasuredVelocity = Vector2(0, 0);
    m_LastTouchPoint = e.position;
    m_SampleTime = 0;
    m_TouchDownTime = ContainerNow();
    m_TouchActive = true;
    m_TouchId = int(e.id);
    m_TouchWindow = e.window;
    BeginDrag(e.position);
    return true;
}

// Shared by the direct and the climbing move handlers. The start test comes first so that the move
// which turns the touch into a drag also moves the pages.
void SContainerWindow::TrackedMove(TouchEventArgs& e)
{
    if (!m_Dragging) CheckDragStart(e.position);
    DragMove(e.position, e.previousposition);
    if (m_Dragging && e.position != e.previousposition) {
        // Summed only while dragging, but m_LastTouchPoint still holds the touch-down position at
        // the first such move, so the distance covered before the drag started counts towards the
        // speed.
        m_MoveAccumulator += e.position - m_LastTouchPoint;
        m_LastTouchPoint = e.position;
    }
}

// Single exit of a touch, whether the finger lifted or its window was removed. Tracking is cleared
// before EndDrag runs, so a removal reported from inside it finds no active touch and does not
// release a second time.
void SContainerWindow::ReleaseTouch(const Vector2& position)
{
    m_TouchActive = false;
    m_TouchId = -1;
    m_TouchWindow = nullptr;
    EndDrag(position);
    // Reset only after EndDrag; 0 means no touch-down time is known.
    m_TouchDownTime = 0;
}

void SContainerWindow::onTouchDown(TouchEventArgs& e)
{
    Window::onTouchDown(e);
    TrackTouch(e);
}

// Walks from w up to, but not including, this container. A null w gives false, and a DragContainer
// with dragging disabled does not count, so its touches may still page.
bool SContainerWindow::OnLiftableItem(const Window* w) const
{
    for (; w && w != this; w = w->getParent()) {
        const auto* item = dynamic_cast<const DragContainer*>(w);
        if (item && item->isDraggingEnabled()) return true;
    }
    return false;
}

// Handles touches on windows below the container; those on the container itself come through
// onTouchDown and are skipped here so they are not tracked twice. The event fires only when the
// touch was accepted.
void SContainerWindow::notifyTouchDown(TouchEventArgs& e)
{
    // Otherwise a sideways first move, or one after the finger rested, would slide the page away
    // under the item and take its capture.
    if (e.window == this || OnLiftableItem(e.window) || !TrackTouch(e)) return;
    fireWindowEvent(EventTouchDown, e);
}

void SContainerWindow::onTouchMove(TouchEventArgs& e)
{
    Window::onTouchMove(e);
    if (m_TouchActive && m_TouchId == int(e.id)) TrackedMove(e);
}

// Only the tracked finger is marked handled and moves the pages; other ids pass by untouched.
void SContainerWindow::notifyTouchMove(TouchEventArgs& e)
{
    if (e.window == this || !m_TouchActive || m_TouchId != int(e.id)) return;
    ++e.handled;
    TrackedMove(e);
}

// Another finger's release is ignored while one is tracked. With no touch tracked, the release
// still runs ReleaseTouch, so capture and drag points are reset in that case as well.
void SContainerWindow::onTouchUp(TouchEventArgs& e)
{
    Window::onTouchUp(e);
    if (m_TouchActive && m_TouchId != int(e.id)) return;
    ReleaseTouch(e.position);
}

// Counterpart of notifyTouchDown for releases below the container. Its event fires after
// ReleaseTouch, so a handler sees the drag already ended.
void SContainerWindow::notifyTouchUp(TouchEventArgs& e)
{
    if (e.window == this || (m_TouchActive && m_TouchId != int(e.id))) return;
    ReleaseTouch(e.position);
    fireWindowEvent(EventTouchUp, e);
}

namespace {

// Compares pointers only: the window looked for may be gone already.
bool ContainerSubtreeHolds(const Window* root, const Window* w)
{
    if (root == w) return true;
    for (size_t i = 0; i < root->getChildCount(); ++i)
        if (ContainerSubtreeHolds(root->getChildAtIdx(i), w)) return true;
    return false;
}

}  // namespace

// Ends the touch when the window it began on lies in the removed subtree. No release position
// exists then, so the last recorded point stands in. m_TouchWindow is only compared, never
// dereferenced, because it may already be destroyed.
void SContainerWindow::NotifySubtreeWindowRemoved(Window* window)
{
    if (!m_TouchActive || !window || !m_TouchWindow || !ContainerSubtreeHolds(window, m_TouchWindow)) return;
    ReleaseTouch(m_LastTouchPoint);
}

void SContainerWindow::onChildRemoved(WindowEventArgs& e)
{
    Window::onChildRemoved(e);
    NotifySubtreeWindowRemoved(e.window);
}

// ---- drag -----------------------------------------------------------------------------------------

void SContainerWindow::CheckDragStart(const Vector2& position)
{
    if (m_Dragging) return;
    const Vector2 p = CoordConverter::screenToWindow(*this, position);
    // Only travel along the container's axis counts, measured from the touch-down point; movement
    // across it never starts a drag by distance.
    const float d = Along(p - m_TouchDownPoint);
    const Size display = ContainerDisplaySize();
    float s = IsHorizontal() ? display.d_width : display.d_height;
    if (!(s > 0)) s = 1;
    // The distance is squared twice, which drops its sign and makes the test d^4 / s^2 >=
    // m_Sensitivity. On a display side of 1000, a travel of 100 gives q = 10 and compares 100 with
    // the sensitivity; a travel of 50 gives 2.5 and compares only 6.25.
    const float q = d * d / s;
    const bool far = q * q >= m_Sensitivity;
    // A finger that has been down for more than 0.4 starts the drag at its next move, however
    // short. This is tested only on moves, so a resting finger alone starts nothing.
    const bool held = m_TouchDownTime > 0 && ContainerNow() - m_TouchDownTime > 0.4f;
    if (!far && !held) return;
    WindowEventArgs args(this);
    fireWindowEvent(EventDragStarted, args);
    activate();
    // With distribution off, captured input stays with the container instead of going on to the
    // child under the finger, which would otherwise react to the same moves.
    setDistributesCapturedInputs(false);
    captureInput();
    m_Dragging = true;
}

// The touch point is recorded even when there is no valid current page, but the row is left alone
// then. Otherwise a touch stops a running slide at once, and the page current at this moment is
// remembered.
void SContainerWindow::BeginDrag(const Vector2& position)
{
    m_TouchDownPoint = CoordConverter::screenToWindow(*this, position);
    m_DragOffset = Vector2(0, 0);
    if (m_CurPage >= m_PageNum) return;
    StopPages(false);
    m_SlideMode = 0;
    m_MovingState = 0;
    m_PageAtTouchDown = m_CurPage;
}

void SContainerWindow::DragMove(const Vector2& position, const Vector2&)
{
    if (m_PageNum == 0 || !m_Dragging) return;
    const Vector2 p = CoordConverter::screenToWindow(*this, position);
    // m_DragOffset holds the whole travel since touch-down, and delta only what is new. With the
    // touch at 100, an offset of 30 and the finger now at 150, delta is 20 and the offset becomes
    // 50. The previous position is therefore not needed.
    const Vector2 delta = p - (m_TouchDownPoint + m_DragOffset);
    m_DragOffset = p - m_TouchDownPoint;
    if (m_MovingState == 0) m_MovingState = 1;
    MovePages(delta);
}

void SContainerWindow::EndDrag(const Vector2&)
{
    // A touch that never became a drag normally still has moving state 0 from BeginDrag, for which
    // DockOffset is 0 along the axis, so the block below is skipped and a tap does not disturb the
    // row.
    const float o = Along(DockOffset(m_Snap));
    if (m_Dragging || o != 0) {
        m_Dragging = false;
        m_SlideMode = 0;
        // Inertia needs a drag that ended between the two ends of the row and was faster than the
        // threshold.
        if (m_MovingState == 1 && std::fabs(Along(m_MeasuredVelocity)) > m_AutoMoveThreshold) {
            m_SlideVelocity = AxisVector(Along(m_MeasuredVelocity));
            // Deceleration equals the starting speed, so a slide lasts about one time unit
            // whatever its speed and covers half of it: a speed of 800 falls to 0 after 1 and
            // travels about 400.
            m_SlideAcceleration = AxisVector(-Along(m_MeasuredVelocity));
            m_SlideMode = 1;
        }
        UpdateMovingState(Vector2(0, 0));
        ReapplyMovingState();
    }
    releaseInput();
    invalidate(true);
    m_TouchDownPoint = Vector2(0, 0);
    m_DragOffset = Vector2(0, 0);
}

void SContainerWindow::updateSelf(float elapsed)
{
    Window::updateSelf(elapsed);
    UpdateSlide(elapsed);
    if (!m_Dragging) return;
    // The speed is the distance summed since the sample began divided by its time: 30 in 0.1 gives
    // 300. The guard on the next line avoids dividing by zero when no time has passed.
    m_SampleTime += elapsed;
    if (m_SampleTime > 0)
        m_MeasuredVelocity = Vector2(m_MoveAccumulator.d_x / m_SampleTime, m_MoveAccumulator.d_y / m_SampleTime);
    // A resting finger adds time but no distance, so the average sinks until it drops below the
    // threshold and the sample starts afresh. Without this, a pause before lifting would still
    // launch a slide, and old slow time would weaken a later flick.
    if (m_AutoMoveThreshold > std::fabs(Along(m_MeasuredVelocity))) {
        m_SampleTime = 0;
        m_MoveAccumulator = Vector2(0, 0);
        m_MeasuredVelocity = Vector2(0, 0);
    }
}

// ---- moving state, docking and page movement ----------------------------------------------------

int SContainerWindow::ComputeMovingState(const Vector2& delta) const
{
    const Size& size = getPixelSize();
    const float n = float(m_PageNum);
    // State 0: the pages together do not fill the container on one of the axes, so there is
    // nothing to scroll.
    if (m_PageNum == 0 || m_PageSize.d_x * n < size.d_width || m_PageSize.d_y * n < size.d_height) return 0;
    if (m_Loop && m_PageNum > 1) return 1;
    const Window* first = PageAt(0);
    const Window* last = PageAt(m_PageNum - 1);
    // State 2 means the row would come past its start after delta, state 3 past its end. With a
    // container of 300 and pages of 300, a last page at 0 moved by -50 ends at 250, which is below
    // 300 and gives 3. The start is tested first.
    if (first && Along(PosOf(first)) + Along(delta) > 0) return 2;
    if (last && Along(PosOf(last)) + Along(delta) + PageExtent() < Extent()) return 3;
    return 1;
}

void SContainerWindow::UpdateMovingState(const Vector2& delta) { SetMovingState(ComputeMovingState(delta)); }

// Where the current page belongs. Without the flag this is where it stands now, so a caller can
// add a movement to it; with the flag it is its resting place.
Vector2 SContainerWindow::DockOffset(bool flag) const
{
    if (m_PageNum == 0) return Vector2(0, 0);
    const Window* cur = PageAt(m_CurPage);
    Vector2 dock = cur ? PosOf(cur) : Vector2(0, 0);
    const Vector2 anchor = Anchor();
    if (flag) dock = Datum() - anchor;
    if (m_MovingState == 0) {
        Along(dock) = 0;
        return dock;
    }
    // Past the end, the page rests against the far edge rather than the near one. The anchor
    // subtracted above is added back: with a Datum of 0, a container of 500 and a page of 200, the
    // result is 300.
    if (m_MovingState == 3 && flag) {
        const Size& size = getPixelSize();
        dock += anchor + Vector2(size.d_width - m_PageSize.d_x, size.d_height - m_PageSize.d_y);
    }
    return dock;
}

void SContainerWindow::MovePages(const Vector2& deltaIn)
{
    if (m_PageNum == 0) return;
    Vector2 delta = deltaIn;
    // The state before this movement. Below, it tells a row that only now reaches an end (rest is
    // 1) from one that was already beyond it.
    const int rest = ComputeMovingState(Vector2(0, 0));
    UpdateMovingState(delta);
    const Size& size = getPixelSize();
    m_OvershootClamp = Vector2(size.d_width * 1.25f, size.d_height * 1.25f);
    Vector2 dock = DockOffset(m_Snap);
    const float e = PageExtent();
    uint start = 0;
    // A looping row is laid out from the current page onwards, wrapping by index. When space opens
    // before the current page, the layout starts one page earlier and one extent back: with page 0
    // of 4 current, page 3 comes first.
    if (m_Loop && m_PageNum > 1) {
        start = m_CurPage % m_PageNum;
        const Window* cur = PageAt(start);
        const Vector2 cp = cur ? PosOf(cur) : Vector2(0, 0);
        const bool back = IsHorizontal() ? (cp.d_x + delta.d_x > 0 || (m_Snap && m_PageNum >= 3))
                                         : (cp.d_y + delta.d_y >= 0 || m_Snap);
        if (back) {
            start = start == 0 ? m_PageNum - 1 : start - 1;
            Along(dock) -= e;
        }
    } else {
        if (m_MovingState == 2 || m_MovingState == 3) {
            if (rest != 1 || m_Dragging) {
                if (delta.d_x > m_OvershootClamp.d_x || delta.d_y > m_OvershootClamp.d_y) delta = m_OvershootClamp;
                // Past an end, the pages follow at a fifth of the movement: a pull of 50 shifts
                // them by 10.
                delta = Vector2(delta.d_x / 5, delta.d_y / 5);
            } else {
                // An inertia slide reached an end: the end page becomes current and docks.
                m_PrevPage = m_CurPage;
                // m_CurPage has to change before DockOffset and before the shift by current page
                // extents below, since both place the row from it.
                m_CurPage = m_MovingState == 3 ? LastVisiblePage() : 0;
                if (m_SinglePage) m_SelWnd = 0;
                dock = DockOffset(true);
                delta = Vector2(0, 0);
            }
        }
        // Page 0 lies current page extents before the current page, as the arrangement puts it.
        Along(dock) -= float(m_CurPage) * e;
    }
    if (m_MovingState != 0) dock += delta;
    const float ext = Extent();
    // First and last shown page in layout order, needed below to detect the ends; both stay at
    // m_PageNum when no page is shown.
    uint firstShown = m_PageNum, lastShown = m_PageNum;
    for (uint k = 0; k < m_PageNum; ++k) {
        const uint i = (start + k) % m_PageNum;
        if (!Shown(PageAt(i))) continue;
        if (firstShown == m_PageNum) firstShown = i;
        lastShown = i;
    }
    for (uint k = 0; k < m_PageNum; ++k) {
        const uint i = (start + k) % m_PageNum;
        Window* p = PageAt(i);
        if (!Shown(p)) continue;
        const float pp = Along(PosOf(p));
        const float dc = Along(dock);
        // A page is animated only if it is visible now or will be at its target. One that is
        // outside both times jumps, so in a loop a page going from -300 to 300 in a container of
        // 300 does not sweep across the view.
        const bool onScreen = (pp + e > 0 && pp < ext) || (dc + e > 0 && dc < ext);
        // An automatic move still running would overwrite the position set here.
        p->cancelAutoMoving();
        if (m_Snap) {
            if (!onScreen)
                SetAlong(p, dc);
            else if (IsHorizontal())
                p->startAutoXMoving(0, dc, 0, false);
            else
                p->startAutoYMoving(0, dc, 0, false);
        } else {
            SetAlong(p, dc);
            // The slide ends when the row's first page comes past the start or its last page
            // past the end.
            const bool pastStart = i == firstShown && dc >= 0;
            // Both extents are cut to whole numbers first, so a fraction of a pixel does not count
            // as being past the end.
            const bool pastEnd = i == lastShown && dc < float(int(ext) - int(e));
            if (m_SlideMode != 0 && !(m_Loop && m_PageNum > 1) && (pastStart || pastEnd)) {
                // Mode 2 is a finished slide: UpdateSlide neither advances nor docks in it until a
                // new touch or release sets the mode back to 0.
                m_SlideMode = 2;
                m_SlideVelocity = Vector2(0, 0);
            }
        }
        // Hidden pages skip this step through the continue above, so they leave no gap in the row.
        dock += m_PageSize;
    }
    invalidate(true);
}

SContainerWindow::EPagePos SContainerWindow::PageUnder(float c, bool horizontal, uint& page) const
{
    // In a loop no position counts as before the first page, since page 0 need not be the leftmost
    // or topmost one.
    const bool loop = m_Loop && m_PageNum > 1;
    auto along = [horizontal](const Vector2& v) { return horizontal ? v.d_x : v.d_y; };
    const float e = along(m_PageSize);
    const Window* first = PageAt(0);
    if (!loop && first && c < along(PosOf(first))) return EPagePos::Before;
    for (uint i = 0; i < m_PageNum; ++i) {
        const Window* p = PageAt(i);
        if (!Shown(p)) continue;
        const float start = along(PosOf(p));
        if (c < start || c > start + e) continue;
        page = i;
        // Past the middle of a page, the following one is chosen. With pages of 100 and a page
        // starting at 0, a c of 60 picks the next and 50 keeps this one. The last page keeps
        // itself unless the row loops.
        if (c - start > e * 0.5f) {
            if (loop)
                page = (i + 1) % m_PageNum;
            else if (i + 1 < m_PageNum)
                page = i + 1;
        }
        return EPagePos::On;
    }
    return EPagePos::Past;
}

// A position before the row gives page 0 and slot 0, one past it the last window. The slot is
// looked up only in single page mode, with c converted to the page's own coordinates; otherwise it
// stays 0.
void SContainerWindow::GetWindowAtPos(float c, bool horizontal, uint& outPage, uint& outSlot) const
{
    outPage = 0;
    outSlot = 0;
    if (m_PageNum == 0) return;
    switch (PageUnder(c, horizontal, outPage)) {
    case EPagePos::Before: return;
    case EPagePos::On:
        if (m_SinglePage)
            if (const SContainerPage* sp = SlotPage(outPage))
                outSlot = sp->SlotAt(c - (horizontal ? PosOf(sp).d_x : PosOf(sp).d_y), horizontal);
        return;
    case EPagePos::Past: GetLastWindowPos(outPage, outSlot); return;
    }
}

void SContainerWindow::UpdateSlide(float elapsed)
{
    if (m_SlideMode == 1) {
        const float t = elapsed;
        // Travel under constant deceleration, taken with the speed before it is updated. At speed
        // 800, acceleration -800 and t = 0.1 the step is 80 - 4 = 76, and the speed then becomes
        // 720.
        const Vector2 step(t * m_SlideVelocity.d_x + t * (t * m_SlideAcceleration.d_x) * 0.5f,
                           t * m_SlideVelocity.d_y + t * (t * m_SlideAcceleration.d_y) * 0.5f);
        m_SlideVelocity += Vector2(t * m_SlideAcceleration.d_x, t * m_SlideAcceleration.d_y);
        MovePages(step);
        // Acceleration starts opposite to the speed, so equal signs mean the speed has run out.
        // The idle axis has 0 for both and always agrees, which leaves the decision to the moving
        // axis.
        const bool crossed =
            ContainerRoundedNonNegative(m_SlideVelocity.d_x) == ContainerRoundedNonNegative(m_SlideAcceleration.d_x) &&
            ContainerRoundedNonNegative(m_SlideVelocity.d_y) == ContainerRoundedNonNegative(m_SlideAcceleration.d_y);
        if (crossed || m_MovingState == 2 || m_MovingState == 3 || (step.d_x == 0 && step.d_y == 0)) {
            m_SlideMode = 2;
            m_SlideVelocity = Vector2(0, 0);
        }
    } else if (m_SlideMode == 0) {
        // A zero movement with m_Snap set sends the pages to their resting places.
        if (m_Snap && m_CurPage < m_PageNum && Shown(PageAt(m_CurPage))) MovePages(Vector2(0, 0));
    }
    const Window* first = m_PageNum ? PageAt(0) : nullptr;
    if (first && first->isAutoMoving()) invalidate(true);
    // A snap request lasts for one update only; left set, it would restart docking every frame.
    m_Snap = false;
}

// ---- Ex container ---------------------------------------------------------------------------------

void SContainerWindowEx::UpdateMovingState(const Vector2& delta)
{
    // Works like the base version but measures m_AutoPage, the strip that carries the pages,
    // instead of the first and last page. A strip of 900 at -580 moved by -50 ends at 270, so a
    // container of 300 gets state 3.
    if (!m_AutoPage) return;
    const Size& size = getPixelSize();
    const float n = float(m_PageNum);
    int state = 0;
    if (m_PageNum != 0 && m_PageSize.d_x * n >= size.d_width && m_PageSize.d_y * n >= size.d_height) {
        state = 1;
        if (!m_Loop || m_PageNum == 1) {
            const float a = Along(PosOf(m_AutoPage)) + Along(delta);
            const float extent = IsHorizontal() ? m_AutoPage->getPixelSize().d_width : m_AutoPage->getPixelSize().d_height;
            if (a > 0)
                state = 2;
            else if (a + extent < Extent())
                state = 3;
        }
    }
    SetMovingState(state);
}

void SContainerWindowEx::BeginDrag(const Vector2& position)
{
    m_TouchDownPoint = CoordConverter::screenToWindow(*this, position);
    m_DragOffset = Vector2(0, 0);
    m_SlideMode = 0;
    m_MovingState = 0;
    // m_Consumed is the screen coordinate the strip has caught up with; it starts at the finger,
    // so the first move queues only real travel.
    m_Consumed = Along(position);
    if (m_CurPage < m_PageNum && m_AutoPage && m_Action) m_PageAtTouchDown = m_CurPage;
}

void SContainerWindowEx::DragMove(const Vector2& position, const Vector2& previous)
{
    if (m_PageNum == 0 || !m_AutoPage) return;
    // Nothing moves here. The finger position is only queued, and UpdateSlide moves the strip
    // towards it over the following updates.
    if (m_Dragging && position != previous) QueueFollowStep(Along(position));
}

void SContainerWindowEx::QueueFollowStep(float x)
{
    float r = 0;
    // Distance already queued but not yet played. The new step covers only the remainder: with 100
    // consumed, 30 pending and the finger at 150, d is 20.
    for (const SQuadraticInterpolation<float>& q : m_Queue) r += q.distance - q.accumulated;
    // Dropping a step at this limit loses no distance for good, because a later one is measured
    // from the absolute finger position again.
    if (m_Queue.size() > 30) return;
    const float d = x - (r + m_Consumed);
    if (std::fabs(d) < 0.01f) return;
    SQuadraticInterpolation<float> step;
    step.velocity = 0;
    // Acceleration and duration belong together: from rest, the first half of 0.2 covers 0.5 *
    // 100d * 0.1^2 = d/2, and a mirrored second half completes d. Changing one without the other
    // breaks the distance.
    step.acceleration = 100 * d;
    step.distance = d;
    step.accumulated = 0;
    step.symmetric = true;
    step.duration = 0.2;
    step.elapsed = 0;
    step.active = true;
    m_Queue.push_back(step);
}

void SContainerWindowEx::ApplyFollowStep(float s)
{
    MovePages(AxisVector(s));
    uint page = 0, slot = 0;
    GetWindowAtPos(Along(Datum()), IsHorizontal(), page, slot);
    if (page != m_CurPage) {
        const float e = PageExtent();
        if (e > 0) {
            float& o = Along(m_DragOffset);
            // Moves the offset over to the new current page so that the strip does not jump. With
            // pages of 300 and an offset of -160, trunc gives -1 and the offset becomes 140; in a
            // row without loop, page 1 then puts the strip at 140 - 300 = -160, as before. It must
            // precede SelectWindow.
            o -= e * std::trunc(o / (e * 0.5f));
        }
    }
    SelectWindow(page, slot);
}

void SContainerWindowEx::UpdateSlide(float)
{
    if (m_Snap && m_CurPage < m_PageNum && Shown(PageAt(m_CurPage))) MovePages(Vector2(0, 0));
    if (m_Dragging && !m_Queue.empty()) {
        float sum = 0;
        for (auto it = m_Queue.begin(); it != m_Queue.end();) {
            // Each update plays a fixed 0.033 of every step regardless of the real elapsed time,
            // so following speed depends on the update rate. Overlapping steps are summed into one
            // movement.
            if (it->Interpolation(0.033)) {
                sum += it->lastStep;
                ++it;
            } else {
                it = m_Queue.erase(it);
            }
        }
        // Counts only what was actually played, so distance left over from an erased step is
        // picked up by the next QueueFollowStep.
        m_Consumed += sum;
        ApplyFollowStep(sum);
    }
    // Moves redraw nothing by themselves, and pages coming back from outside the container must
    // refill: the whole subtree is redrawn.
    if (m_AutoPage && m_AutoPage->isAutoMoving()) invalidate(true);
    m_Snap = false;
}

void SContainerWindowEx::GetWindowAtPos(float c, bool horizontal, uint& outPage, uint& outSlot) const
{
    outPage = 0;
    outSlot = 0;
    if (m_PageNum == 0 || !m_AutoPage) return;
    const Vector2 origin = PosOf(m_AutoPage);
    // Pages are positioned inside the strip, so c is first converted from container to strip
    // coordinates.
    c -= horizontal ? origin.d_x : origin.d_y;
    if (PageUnder(c, horizontal, outPage) == EPagePos::Past) GetLastWindowPos(outPage, outSlot);
}

void SContainerWindowEx::MovePages(const Vector2& delta)
{
    if (m_PageNum == 0 || !m_AutoPage || !m_Action) return;
    // The state must be current before MoveBy, which reads it to decide whether to resist the
    // movement.
    UpdateMovingState(delta);
    m_Action->MoveBy(delta, *this);
    invalidate(true);
}

void SContainerWindowEx::EndDrag(const Vector2& position)
{
    if (m_AutoPage && (m_Dragging || m_DragOffset != Vector2(0, 0))) {
        m_Dragging = false;
        // A quick flick turns one page even if it was too short to bring another page under the
        // Datum. If the current page already changed during the drag, no further turn is added.
        if (m_AutoDocking && std::fabs(Along(m_MeasuredVelocity)) >= m_AutoMoveThreshold && !m_SinglePage &&
            m_CurPage == m_PageAtTouchDown) {
            const float d = Along(CoordConverter::screenToWindow(*this, position) - m_TouchDownPoint);
            if (d > 0)
                LastPage();
            else if (d < 0)
                NextPage();
        }
        ReapplyMovingState();
    }
    // Steps not yet played are dropped; the finger is gone, and they must not carry into the next
    // drag.
    m_Queue.clear();
    releaseInput();
    invalidate(true);
    m_TouchDownPoint = Vector2(0, 0);
    m_DragOffset = Vector2(0, 0);
}

void SContainerWindowEx::DockAutoPage()
{
    const Window* cur = PageAt(m_CurPage);
    if (!m_AutoPage || !cur) return;
    // The strip moves opposite to the page's place in it: a current page at 600 needs the strip at
    // -600 to stand at the container's start.
    const float target = -Along(PosOf(cur));
    if (IsHorizontal())
        m_AutoPage->startAutoXMoving(0, target, 0, false);
    else
        m_AutoPage->startAutoYMoving(0, target, 0, false);
    m_AutoPage->resetWindowMotion();
}

// ---- window actions -------------------------------------------------------------------------------

void ArrangePages(SWindowAction& action, SContainerWindowEx& c)
{
    if (!c.m_AutoPage || c.m_PageNum == 0 || c.m_CurPage >= c.m_PageNum) return;
    uint first = 0;
    // The action decides which page leads; the rest follow by index, wrapping round. Hidden pages
    // take up no space.
    action.GetFirstPageIndex(c, first);
    const float e = c.PageExtent();
    float s = 0;
    for (uint k = 0; k < c.m_PageNum; ++k) {
        Window* p = c.PageAt((first + k) % c.m_PageNum);
        if (!SContainerWindow::Shown(p)) continue;
        c.SetAlong(p, s);
        s += e;
    }
}

namespace {

// The finger's pull past an end weakens as the pages get farther out.
Vector2 ContainerResisted(const Vector2& delta, const SContainerWindowEx& c, const Vector2& offset)
{
    if (c.GetMovingState() != 2 && c.GetMovingState() != 3) return delta;
    const Size& size = c.getPixelSize();
    auto scale = [](float d, float o, float extent) {
        // Avoids dividing by zero for a container without size.
        if (!(extent > 0)) return d / 5;
        // With an extent of 400, a pull of 10 moves 2 at offset 0, 1 at offset 50 and nothing at
        // offset 100, a quarter of the extent.
        return d * (1 - std::fabs(o / (extent * 0.25f))) / 5;
    };
    return Vector2(scale(delta.d_x, offset.d_x, size.d_width), scale(delta.d_y, offset.d_y, size.d_height));
}

}  // namespace

void SNoLoopAction::GetFirstPageIndex(SContainerWindowEx&, uint& index) { index = 0; }

void SNoLoopAction::PlaceAutoPage(SContainerWindowEx& c)
{
    // While a snap is pending, the strip's position is left to the docking move.
    if (c.m_Snap || !c.m_AutoPage) return;
    // With pages of 300, page 2 current and an offset of 40, the strip goes to 40 - 600 = -560.
    c.SetAlong(c.m_AutoPage, c.Along(c.m_DragOffset) - float(c.m_CurPage) * c.PageExtent());
}

void SNoLoopAction::MoveBy(const Vector2& delta, SContainerWindowEx& c)
{
    if (!c.m_AutoPage) return;
    const Vector2 d = ContainerResisted(delta, c, c.m_DragOffset);
    // Here m_DragOffset collects the movement after resistance, not the finger's travel as in the
    // base container, and it is what the next resistance is computed from.
    c.Along(c.m_DragOffset) += c.Along(d);
    if (c.m_Snap)
        c.DockAutoPage();
    else
        c.SetAlong(c.m_AutoPage, c.Along(SContainerWindow::PosOf(c.m_AutoPage)) + c.Along(d));
}

void SLoopAction::GetFirstPageIndex(SContainerWindowEx& c, uint& index)
{
    const uint n = c.m_PageNum;
    if (n == 0) {
        index = 0;
        return;
    }
    if (n < 3) {
        index = c.m_CurPage;
        if (c.m_MovingState == 4 || (c.m_MovingState == 1 && c.m_DragOffset.d_x > 0)) index = (c.m_CurPage + 1) % n;
        return;
    }
    // Puts the current page in the middle so that it has neighbours on both sides. With 5 pages
    // and page 0 current, the index is (0 + 5 - 2) % 5 = 3 and the order 3, 4, 0, 1, 2.
    index = (c.m_CurPage + n - (n - 1) / 2) % n;
}

void SLoopAction::PlaceAutoPage(SContainerWindowEx& c)
{
    if (!c.m_AutoPage) return;
    const float e = c.PageExtent();
    // The shift by one page is stored in m_DragOffset itself, so a second call in the same state
    // would shift it again.
    if (c.m_MovingState == 4) c.Along(c.m_DragOffset) += e;
    if (c.m_MovingState == 5) c.Along(c.m_DragOffset) -= e;
    const float o = c.Along(c.m_DragOffset);
    if (c.m_PageNum != 2) {
        // Uses the same whole-number half as GetFirstPageIndex, and the two must change together.
        // With 5 pages of 300 and an offset of 20 the strip stands at -580, and the current page,
        // at 600 inside it, appears at 20.
        c.SetAlong(c.m_AutoPage, o - e * float((c.m_PageNum - 1) / 2));
        return;
    }
    // Two pages: the one not shown goes to the side the finger pulls towards.
    c.SetAlong(c.m_AutoPage, o > 0 ? o - e : (o < 0 ? o : 0));
}

void SLoopAction::MoveBy(const Vector2& delta, SContainerWindowEx& c)
{
    if (!c.m_AutoPage) return;
    const Vector2 d = ContainerResisted(delta, c, c.m_DragOffset);
    c.m_DragOffset += d;
    if (c.m_Snap) {
        c.DockAutoPage();
        return;
    }
    // With two pages the order depends on the direction of the pull, which can turn during a drag,
    // so they are rearranged on each move before the strip is placed.
    if (c.m_PageNum == 2) ArrangePages(*this, c);
    PlaceAutoPage(c);
}

}  // namespace ZGUI
