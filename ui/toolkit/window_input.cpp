// Window input handlers: capture, activation and raising, mouse, key, joystick and touch
// handlers, the tab order and mouse button auto-repeat.
#include "zgui/event_ids.h"
#include "zgui/input_event.h"
#include "zgui/mouse_cursor.h"
#include "zgui/system.h"
#include "zgui/window.h"

#include <algorithm>

namespace ZGUI {

// Head of the capture chain shared by all windows. Each d_oldCapture links to the window that held
// the capture before, and null here means nobody holds it.
Window* Window::ms_captureWindow = nullptr;
uint Window::ms_visibilityEpoch = 0;
uint Window::ms_inheritedEpoch = 0;
const Window* Window::ms_movedAtSize = nullptr;

namespace {
// Without a System the answer is false, and the click handlers then leave the handled count alone.
bool generatesMultiClicks() {
    System* sys = System::getSingletonPtr();
    return sys && sys->isMultiClickGenerationEnabled();
}

bool isModalTarget(const Window* w) {
    System* sys = System::getSingletonPtr();
    return sys && sys->getModalTarget() == w;
}
}  // namespace

// ---- passing input on ------------------------------------------------------------------------

template <typename Args>
void Window::passKeyToParent(Args& e, void (Window::*handler)(Args&)) {
    // Each key handler calls this last, so an unhandled key climbs one parent at a time until it
    // is handled, meets the modal target or runs out of parents.
    const bool modal = isModalTarget(this);
    if (e.handled == 0 && d_parent && !modal) {
        e.window = d_parent;
        (d_parent->*handler)(e);
    } else if (modal) {
        // The modal target swallows the key even when nobody used it, so it does not reach the
        // windows behind.
        ++e.handled;
    }
}

// Climbs like passKeyToParent, but the modal target only stops the event here and does not count
// it as handled.
template <typename Args>
void Window::passJoystickToParent(Args& e, void (Window::*handler)(Args&)) {
    if (e.handled != 0 || !d_parent || isModalTarget(this)) return;
    e.window = d_parent;
    (d_parent->*handler)(e);
}

// ---- capture -----------------------------------------------------------------------------------

void Window::unlinkOldCapture(Window* gone) {
    // Every remembered old capture lies on the chain that starts at the capture window.
    for (Window* w = ms_captureWindow; w; w = w->d_oldCapture) {
        // With the chain C, B, A and B leaving, C is linked straight to A. If the leaving window
        // is the head, no link matches and only its own link is cleared, so the caller must deal
        // with ms_captureWindow.
        if (w->d_oldCapture == gone) {
            w->d_oldCapture = gone->d_oldCapture;
            break;
        }
    }
    gone->d_oldCapture = nullptr;
}

void Window::forgetOldCaptures() {
    for (Window* w = d_oldCapture; w;) {
        // The next link is read before it is cleared, or the rest of the chain would be lost. No
        // capture-lost events are sent from here.
        Window* next = w->d_oldCapture;
        w->d_oldCapture = nullptr;
        w = next;
    }
    d_oldCapture = nullptr;
}

// Only an active window can take the capture. If it already holds it, the call succeeds without
// firing an event again.
bool Window::captureInput() {
    if (!isActive()) return false;
    if (isCapturedByThis()) return true;
    Window* previous = ms_captureWindow;
    // Taking the capture again from deeper in the chain must not make the chain a loop.
    unlinkOldCapture(this);
    ms_captureWindow = this;
    // A restoring window remembers the previous holder, which gets no loss event because it may
    // get the capture back. Otherwise the previous holder loses it for good. With the chain C, B,
    // A and a restoring B capturing again, the result is B, C, A.
    if (restoresOldCapture()) {
        d_oldCapture = previous;
    } else if (previous) {
        WindowEventArgs lost(previous);
        previous->onCaptureLost(lost);
    }
    WindowEventArgs gained(this);
    onCaptureGained(gained);
    return true;
}

void Window::releaseInput() {
    if (!isCapturedByThis()) return;
    if (restoresOldCapture()) {
        ms_captureWindow = d_oldCapture;
        if (Window* old = d_oldCapture) {
            // The link must be cleared before onCaptureLost runs below, since that method passes
            // the loss down the link and would reach the window that has just got the capture
            // back.
            d_oldCapture = nullptr;
            old->moveToFront_impl(false);
        }
    } else {
        ms_captureWindow = nullptr;
    }
    WindowEventArgs args(this);
    onCaptureLost(args);
}

// Applies to the whole subtree as it stands now. Children added later are not touched by this
// call.
void Window::setRestoreCapture(bool setting) {
    setFlag(WF_RestoreOldCapture, setting);
    for (Window* child : d_children) child->setRestoreCapture(setting);
}

void Window::onCaptureGained(WindowEventArgs& e) { fireWindowEvent(EventInputCaptureGained, e); }

void Window::onCaptureLost(WindowEventArgs& e) {
    // The button release may now go to another window, so auto-repeat stops here rather than
    // waiting for onMouseButtonUp.
    if (d_repeat) d_repeat->button = NoButton;
    // The loss travels down the chain before this window fires, so the deepest remembered window
    // fires first. Each link is cleared before the call, which keeps a handler from walking it
    // again.
    if (restoresOldCapture() && d_oldCapture) {
        Window* old = d_oldCapture;
        d_oldCapture = nullptr;
        old->onCaptureLost(e);
    } else {
        // Off the chain, a remembered window could outlive its destruction unnoticed.
        forgetOldCaptures();
    }
    fireWindowEvent(EventInputCaptureLost, e);
}

// ---- activation and z-order --------------------------------------------------------------------

void Window::onActivated(ActivationEventArgs& e) {
    // The event fires even if the window is not under the sheet and the active flag ends up
    // cleared. Deactivating the previous window is left to moveToFront_impl.
    System* sys = System::getSingletonPtr();
    Window* sheet = sys ? sys->getGUISheet() : nullptr;
    // Only windows under the sheet can hold the focus.
    setFlag(WF_Active, sheet && (sheet == this || isAncestor(sheet)));
    invalidate();
    fireWindowEvent(EventActivated, e);
}

void Window::onDeactivated(ActivationEventArgs& e) {
    // Works on a copy because handlers may add or remove children, which would invalidate
    // iterators over d_children. Active descendants are deactivated before this window clears its
    // own flag.
    const std::vector<Window*> children(d_children);
    for (Window* child : children) {
        if (!child->isActive()) continue;
        ActivationEventArgs args(child);
        args.otherWindow = e.otherWindow;
        child->onDeactivated(args);
    }
    setFlag(WF_Active, false);
    invalidate();
    fireWindowEvent(EventDeactivated, e);
}

// Despite the name, an active window returns itself, which is how moveToFront_impl sees that no
// focus change is needed. Null means neither this window nor a sibling in the draw list is active.
Window* Window::getActiveSibling() {
    if (isActive()) return this;
    if (!d_parent) return nullptr;
    const std::vector<Window*>& list = d_parent->d_drawList;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if ((*it)->isActive()) return *it;
    return nullptr;
}

// Returns whether anything was activated or raised, which the press handlers use to count the
// event as handled. A window without a parent can only be activated, as it has no siblings to rise
// above.
bool Window::moveToFront_impl(bool wasClicked) {
    if (!d_parent) {
        if (isActive()) return false;
        ActivationEventArgs args(this);
        onActivated(args);
        return true;
    }
    // Ancestors go first, so the whole path from the root is active and raised before this window
    // competes with its siblings.
    bool tookAction = d_parent->moveToFront_impl(wasClicked);
    Window* activeSibling = getActiveSibling();
    if (activeSibling != this) {
        // The old sibling is deactivated before this window is activated, and each event names the
        // other window involved.
        if (activeSibling) {
            ActivationEventArgs lost(activeSibling);
            lost.otherWindow = this;
            activeSibling->onDeactivated(lost);
        }
        ActivationEventArgs gained(this);
        gained.otherWindow = activeSibling;
        onActivated(gained);
        tookAction = true;
    }
    // A click raises the window only if rising on click is enabled, while a call from code ignores
    // that setting. A window that may not rise can still have been activated above.
    if (isZOrderingEnabled() && (!wasClicked || isRiseOnClickEnabled()) && !isTopOfZOrder()) {
        Window* parent = d_parent;
        parent->removeWindowFromDrawList(*this);
        parent->addWindowToDrawList(*this, false);
        onZChange_impl();
        return true;
    }
    return tookAction;
}

void Window::activate() {
    if (!isVisible()) return;
    if (ms_captureWindow && ms_captureWindow != this) {
        Window* previous = ms_captureWindow;
        // Cleared before the notification, so that handlers no longer see a holder. A restoring
        // holder passes the loss on, so the remembered windows below it lose their claim too
        // instead of getting the capture back.
        ms_captureWindow = nullptr;
        WindowEventArgs args(nullptr);
        previous->onCaptureLost(args);
    }
    moveToFront_impl(false);
}

void Window::deactivate() {
    ActivationEventArgs args(this);
    onDeactivated(args);
}

void Window::moveToBack() {
    System* sys = System::getSingletonPtr();
    if (sys && sys->getGUISheet() == this) return;
    // Deactivation happens even when z-ordering is disabled. Only the move in the draw list
    // depends on that setting.
    if (isActive()) {
        ActivationEventArgs args(this);
        onDeactivated(args);
    }
    if (d_parent && isZOrderingEnabled()) {
        Window* parent = d_parent;
        parent->removeWindowFromDrawList(*this);
        parent->addWindowToDrawList(*this, true);
        onZChange_impl();
    }
}

// ---- mouse ---------------------------------------------------------------------------------------

void Window::onMouseEnters(MouseEventArgs& e) {
    playFaceSound(FS_Enters);
    fireWindowEvent(EventMouseEnters, e);
}

void Window::onMouseLeaves(MouseEventArgs& e) { fireWindowEvent(EventMouseLeaves, e); }

void Window::onMouseMove(MouseEventArgs& e) {
    fireWindowEvent(EventMouseMove, e);
    // Counted as handled whether or not anyone subscribed, unlike enter, leave and wheel, which
    // add nothing themselves.
    ++e.handled;
}

void Window::onMouseWheel(MouseEventArgs& e) { fireWindowEvent(EventMouseWheel, e); }

void Window::onMouseButtonDown(MouseEventArgs& e) {
    // The button test comes first, so other buttons neither activate nor raise the window.
    if (e.button == LeftButton && moveToFront_impl(true)) ++e.handled;
    if (d_repeat && d_repeat->enabled) {
        // The first press takes the capture so that the release comes back here. This fails for an
        // inactive window, and repeating then does not start.
        if (d_repeat->button == NoButton) captureInput();
        // A different button takes over the repeat and restarts its timing. The presses made by
        // updateSelf carry the same button and skip this, otherwise each one would start the
        // initial delay again.
        if (isCapturedByThis() && d_repeat->button != e.button) {
            d_repeat->button = e.button;
            d_repeat->elapsed = 0;
            d_repeat->repeating = false;
        }
    }
    fireWindowEvent(EventMouseButtonDown, e);
    ++e.handled;
}

void Window::onMouseButtonUp(MouseEventArgs& e) {
    // Releasing any button ends the repeat, not just the one that started it. The capture is given
    // up before the event fires, so handlers may take it themselves.
    if (d_repeat && d_repeat->enabled && d_repeat->button != NoButton) {
        releaseInput();
        d_repeat->button = NoButton;
    }
    fireWindowEvent(EventMouseButtonUp, e);
    ++e.handled;
    // The popup event follows the button-up event and fires after the press has already been
    // counted as handled.
    if (e.button == RightButton) fireWindowEvent(EventPopMenu, e);
}

void Window::onMouseClicked(MouseEventArgs& e) {
    playFaceSound(FS_Clicked);
    fireWindowEvent(EventMouseClick, e);
    // Clicks, double clicks and triple clicks count as handled here only while multi-click
    // generation is on. Otherwise the count is left to the subscribers.
    if (generatesMultiClicks()) ++e.handled;
}

void Window::onMouseDoubleClicked(MouseEventArgs& e) {
    fireWindowEvent(EventMouseDoubleClick, e);
    if (generatesMultiClicks()) ++e.handled;
}

void Window::onMouseTripleClicked(MouseEventArgs& e) {
    fireWindowEvent(EventMouseTripleClick, e);
    if (generatesMultiClicks()) ++e.handled;
}

// The record is created on first demand, so d_repeat stays null for windows that never used
// auto-repeat and other methods must test it.
Window::RepeatRecord& Window::checkRepeatProperty() {
    if (!d_repeat) d_repeat = new RepeatRecord();
    return *d_repeat;
}

void Window::setMouseAutoRepeatEnabled(bool setting) {
    RepeatRecord& r = checkRepeatProperty();
    // Setting the same value again leaves a running repeat undisturbed, while a real change stops
    // it.
    if (r.enabled == setting) return;
    r.enabled = setting;
    r.button = NoButton;
}

// Waits for delay once, then fires at rate, at most once per call. With delay 5, rate 2 and steps
// of 3, the second step reaches 6 and fires, the third reaches 3 and fires, leaving 1.
void Window::updateSelf(float elapsed) {
    if (!d_repeat || !d_repeat->enabled || d_repeat->button == NoButton) return;
    RepeatRecord& r = *d_repeat;
    r.elapsed += elapsed;
    bool fire = false;
    if (!r.repeating) {
        if (r.elapsed > r.delay) {
            r.elapsed = 0;
            r.repeating = true;
            fire = true;
        }
    } else if (r.elapsed > r.rate) {
        // Subtracting instead of zeroing carries the surplus over, so uneven update steps do not
        // slow the repeat down.
        r.elapsed -= r.rate;
        fire = true;
    }
    if (!fire) return;
    // The repeat is replayed as an ordinary press at the current cursor position, so subscribers
    // get it through the same handler as a real one.
    MouseEventArgs args(this);
    if (MouseCursor* cursor = MouseCursor::getSingletonPtr()) args.position = getUnprojectedPosition(cursor->getPosition());
    args.button = r.button;
    if (System* sys = System::getSingletonPtr()) args.sysKeys = sys->getSystemKeys();
    onMouseButtonDown(args);
}

// ---- keys ----------------------------------------------------------------------------------------

void Window::onKeyDown(KeyEventArgs& e) {
    fireWindowEvent(EventKeyDown, e);
    // Subscribers have already seen the key, so handling Tab there suppresses the focus change.
    if (e.handled == 0 && e.scancode == Key::Tab && isActive() && !d_tabOrder.empty()) {
        const size_t n = d_tabOrder.size();
        size_t next = 0;
        for (size_t i = 0; i < n; ++i) {
            if (d_tabOrder[i]->isActive()) {
                // The modulo wraps from the last entry to the first: with three entries and index
                // 2 active, next is 0. If none is active, next keeps its initial 0. The empty test
                // above keeps n from being zero.
                next = (i + 1) % n;
                break;
            }
        }
        d_tabOrder[next]->activate();
    }
    passKeyToParent(e, &Window::onKeyDown);
}

// Subscribers of this window come first, and the parent gets the key only if they leave it
// unhandled.
void Window::onDoubleKeyDown(KeyEventArgs& e) {
    fireWindowEvent(EventDoubleKeyDown, e);
    passKeyToParent(e, &Window::onDoubleKeyDown);
}

void Window::onKeyUp(KeyEventArgs& e) {
    fireWindowEvent(EventKeyUp, e);
    passKeyToParent(e, &Window::onKeyUp);
}

void Window::onCharacter(KeyEventArgs& e) {
    fireWindowEvent(EventCharacterKey, e);
    passKeyToParent(e, &Window::onCharacter);
}

// Fires no event at this level and only sends the string upwards.
void Window::onStringInput(StringEventArgs& e) { passKeyToParent(e, &Window::onStringInput); }

void Window::addToTabOrder(Window* window) {
    if (!window || !isChild(window)) return;
    // Removing first keeps each window in the order once, so adding it again moves it to the end.
    removeFromTabOrder(window);
    d_tabOrder.push_back(window);
}

void Window::removeFromTabOrder(Window* window) {
    auto it = std::find(d_tabOrder.begin(), d_tabOrder.end(), window);
    if (it != d_tabOrder.end()) d_tabOrder.erase(it);
}

void Window::removeFromTabOrder(const String& name) {
    if (Window* child = getChild(name)) removeFromTabOrder(child);
}

// An index past the end is ignored. Later entries move down by one, so remove several from the
// highest index to the lowest.
void Window::removeFromTabOrderByIdx(unsigned index) {
    if (index < d_tabOrder.size()) d_tabOrder.erase(d_tabOrder.begin() + index);
}

// ---- joystick ------------------------------------------------------------------------------------

void Window::onJoystickButtonDown(JoystickEventArgs& e) {
    // The handler passed on must be this same method, so that the parent fires the same event and
    // repeats the same stop test.
    fireWindowEvent(EventJoystickButtonDown, e);
    passJoystickToParent(e, &Window::onJoystickButtonDown);
}

void Window::onJoystickButtonUp(JoystickEventArgs& e) {
    fireWindowEvent(EventJoystickButtonUp, e);
    passJoystickToParent(e, &Window::onJoystickButtonUp);
}

void Window::onJoystickAxisPosition(JoystickAxisEventArgs& e) {
    fireWindowEvent(EventJoystickAxisPosition, e);
    passJoystickToParent(e, &Window::onJoystickAxisPosition);
}

void Window::onJoystickAxisRotation(JoystickAxisEventArgs& e) {
    fireWindowEvent(EventJoystickAxisRotation, e);
    passJoystickToParent(e, &Window::onJoystickAxisRotation);
}

void Window::onJoystickDirection(JoystickPOVDirectionEventArgs& e) {
    fireWindowEvent(EventJoystickDirection, e);
    passJoystickToParent(e, &Window::onJoystickDirection);
}

// ---- touches -------------------------------------------------------------------------------------

void Window::onTouchDown(TouchEventArgs& e) {
    // Ancestors hear of the touch twice before this window raises itself and fires: first through
    // the notify walk, which starts here, then through the child-touch walk, which starts at the
    // parent.
    notifyTouchDown(e);
    if (d_parent) d_parent->onChildTouchDown(e);
    if (moveToFront_impl(true)) ++e.handled;
    fireWindowEvent(EventTouchDown, e);
    ++e.handled;
}

void Window::onTouchDoubleClick(TouchEventArgs& e) {
    fireWindowEvent(EventTouchDoubleClick, e);
    if (generatesMultiClicks()) ++e.handled;
}

void Window::onTouchUp(TouchEventArgs& e) {
    notifyTouchUp(e);
    if (d_parent) d_parent->onChildTouchUp(e);
    fireWindowEvent(EventTouchUp, e);
    ++e.handled;
}

void Window::onTouchMove(TouchEventArgs& e) {
    notifyTouchMove(e);
    // Taken after the notify walk, so only an ancestor that raises the count in onChildTouchMove
    // suppresses this window's own move event. Such an ancestor can take over a drag that began on
    // a child.
    const uint before = e.handled;
    if (d_parent) d_parent->onChildTouchMove(e);
    if (e.handled != before) return;
    fireWindowEvent(EventTouchMove, e);
    ++e.handled;
}

void Window::onTouchClick(TouchEventArgs& e) {
    playFaceSound(FS_Clicked);
    fireWindowEvent(EventTouchClick, e);
    ++e.handled;
}

void Window::onTouchLongDown(TouchEventArgs& e) {
    // A disabled window returns without raising the count, so the touch stays unhandled by it.
    if (isDisabled()) return;
    fireWindowEvent(EventTouchLongDown, e);
    ++e.handled;
}

// The three notify calls wrap the item in arguments that name this window as the target. A null
// item fires nothing.
void Window::notifyDragDropItemEnters(DragContainer* item) {
    if (!item) return;
    DragDropEventArgs args(this);
    args.dragDropItem = item;
    onDragDropItemEnters(args);
}

void Window::notifyDragDropItemLeaves(DragContainer* item) {
    if (!item) return;
    DragDropEventArgs args(this);
    args.dragDropItem = item;
    onDragDropItemLeaves(args);
}

void Window::notifyDragDropItemDropped(DragContainer* item) {
    if (!item) return;
    DragDropEventArgs args(this);
    args.dragDropItem = item;
    onDragDropItemDropped(args);
}

void Window::onDragDropItemEnters(DragDropEventArgs& e) { fireWindowEvent(EventDragDropItemEnters, e); }
void Window::onDragDropItemLeaves(DragDropEventArgs& e) { fireWindowEvent(EventDragDropItemLeaves, e); }
void Window::onDragDropItemDropped(DragDropEventArgs& e) { fireWindowEvent(EventDragDropItemDropped, e); }

// Walks from the touched window to the root with the same argument object, so a count raised at
// one level is visible to the next.
void Window::notifyTouchDown(TouchEventArgs& e) {
    if (d_parent) d_parent->notifyTouchDown(e);
}

void Window::notifyTouchMove(TouchEventArgs& e) {
    if (d_parent) d_parent->notifyTouchMove(e);
}

void Window::notifyTouchUp(TouchEventArgs& e) {
    if (d_parent) d_parent->notifyTouchUp(e);
}

void Window::onChildTouchDown(TouchEventArgs& e) {
    if (d_parent) d_parent->onChildTouchDown(e);
}

// Raising e.handled anywhere on this walk keeps the touched window from firing its move event. The
// down and up walks have no such effect.
void Window::onChildTouchMove(TouchEventArgs& e) {
    if (d_parent) d_parent->onChildTouchMove(e);
}

void Window::onChildTouchUp(TouchEventArgs& e) {
    if (d_parent) d_parent->onChildTouchUp(e);
}

// ---- sensors and shielding -----------------------------------------------------------------------

void Window::onAccelerationChanged(DeviceEventArgs& e) { fireWindowEvent(EventAccelerationChanged, e); }

void Window::onGyroscopeChanged(DeviceEventArgs& e) { fireWindowEvent(EventGyroscopeChanged, e); }

// Neither shielding handler raises the handled count or calls the parent, unlike the touch
// handlers above.
void Window::onNotClickedShieldingWindow(TouchEventArgs& e) { fireWindowEvent(EventNotClickedShieldingWindow, e); }

void Window::onClickedShieldingWindow(TouchEventArgs& e) { fireWindowEvent(EventClickedShieldingWindow, e); }

}  // namespace ZGUI
