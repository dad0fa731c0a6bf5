// The tooltip's state machine, sizing and placement, and its three timing properties.
#include "zgui/elements/tooltip.h"

#include "zgui/event_ids.h"
#include "zgui/image.h"
#include "zgui/mouse_cursor.h"
#include "zgui/property_helper.h"
#include "zgui/renderer.h"
#include "zgui/system.h"

#include <algorithm>
#include <vector>

namespace ZGUI {

typedef PropertyHelper PH;

namespace {
// Any window may be some tooltip's target, not only windows whose own or default tooltip it is.
std::vector<Tooltip*>& liveTooltips() {
    // Built on the first call, so it is ready for a tooltip constructed at any time, static
    // initialisation included.
    static std::vector<Tooltip*> live;
    return live;
}
}  // namespace

ZGUI_ELEMENT_PROPERTY(TooltipProperties, HoverTime, Tooltip, "HoverTime",
                      "Property to get/set the hover timeout value in seconds.  Value is a float.", "float",
                      "0.400000", true, false, PH::floatToString(w->getHoverTime()),
                      w->setHoverTime(PH::stringToFloat(v)))
ZGUI_ELEMENT_PROPERTY(TooltipProperties, DisplayTime, Tooltip, "DisplayTime",
                      "Property to get/set the display timeout value in seconds.  Value is a float.", "float",
                      "7.500000", true, false, PH::floatToString(w->getDisplayTime()),
                      w->setDisplayTime(PH::stringToFloat(v)))
ZGUI_ELEMENT_PROPERTY(TooltipProperties, FadeTime, Tooltip, "FadeTime",
                      "Property to get/set duration of the fade effect in seconds.  Value is a float.", "float",
                      "0.330000", true, false, PH::floatToString(w->getFadeTime()),
                      w->setFadeTime(PH::stringToFloat(v)))

ClassPropertyTable& Tooltip::Initializer() {
    static TooltipProperties::HoverTime hoverTime;
    static TooltipProperties::DisplayTime displayTime;
    static TooltipProperties::FadeTime fadeTime;
    static ClassPropertyTable table{&hoverTime, &displayTime, &fadeTime};
    return table;
}

Tooltip::Tooltip(const String& type, const String& name)
    : Window(type, name),
      d_state(Inactive),
      d_elapsed(0),
      d_target(nullptr),
      d_hoverTime(0),
      d_displayTime(60),
      d_fadeTime(0.33f) {
    // The tip hangs on the GUI sheet only while it has a target. It must neither be cut off by
    // that parent nor be destroyed along with it.
    setClippedByParent(false);
    setDestroyedByParent(false);
    setAlwaysOnTop(true);
    setSuperTop(true);
    // Sets alpha, timer, target and visibility to the resting state that updateSelf expects to
    // start from.
    switchToInactiveState();
    liveTooltips().push_back(this);
}

Tooltip::~Tooltip() {
    // Leaving the list keeps forgetTarget from reaching a tooltip that no longer exists.
    std::vector<Tooltip*>& live = liveTooltips();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// Only the address of the window is compared, nothing is read through it, so it may be called
// while that window is being torn down.
void Tooltip::forgetTarget(const Window* gone) {
    // Copied: a game tooltip's target hook may create or destroy tooltips.
    const std::vector<Tooltip*> live(liveTooltips());
    for (Tooltip* tip : live)
        if (tip->d_target == gone) tip->setTargetWindow(nullptr);
}

// A null target leaves the state alone, and a visible tip goes inactive at its next updateSelf.
// The tip itself is refused as a target and the old one stays.
void Tooltip::setTargetWindow(Window* wnd) {
    if (!wnd) {
        d_target = nullptr;
    } else if (wnd != this) {
        // The same target again skips the attaching but still refreshes text, size and position
        // below, as its text may have changed.
        if (wnd != d_target) {
            System* sys = System::getSingletonPtr();
            Window* sheet = sys ? sys->getGUISheet() : nullptr;
            // switchToInactiveState takes the tip off its parent, so it has to be attached again
            // for the next target.
            if (sheet && d_parent != sheet) sheet->addChildWindow(this);
            d_target = wnd;
        }
        // The order matters: the size is measured from the text, and the placement needs the size
        // to test against the display edges.
        setText(d_target->getTooltipText());
        sizeSelf();
        positionSelf();
    }
    // A fade keeps its timer, because alpha is computed from it. Resetting it two thirds through a
    // fade-out would make the tip jump from about 0.33 back to full alpha.
    if (d_state == Inactive || d_state == Active) d_elapsed = 0;
    onSetTargetWindow();
}

void Tooltip::setHoverTime(float seconds) {
    if (d_hoverTime == seconds) return;
    // No timer is restarted. The new value is compared with the time already counted at the next
    // updateSelf.
    d_hoverTime = seconds;
    WindowEventArgs args(this);
    onHoverTimeChanged(args);
}

void Tooltip::setDisplayTime(float seconds) {
    if (d_displayTime == seconds) return;
    d_displayTime = seconds;
    WindowEventArgs args(this);
    onDisplayTimeChanged(args);
}

void Tooltip::setFadeTime(float seconds) {
    if (d_fadeTime == seconds) return;
    d_fadeTime = seconds;
    WindowEventArgs args(this);
    onFadeTimeChanged(args);
}

Size Tooltip::getTextSize() const {
    // A window renderer of the tooltip kind measures the text itself. With another kind, or with
    // none, the cast gives null and the plain measurement is used.
    if (const TooltipWindowRenderer* wr = dynamic_cast<const TooltipWindowRenderer*>(d_windowRenderer))
        return wr->getTextSize();
    return getTextSize_impl();
}

// The widest line gives the width and the sum of the lines gives the height: 80x16 and 120x16 make
// 120x32. No lines give 0x0.
Size Tooltip::getTextSize_impl() const {
    const RenderedString& rs = getRenderedString();
    Size total(0, 0);
    for (size_t line = 0; line < rs.getLineCount(); ++line) {
        const Size sz = rs.getPixelSize(line);
        if (sz.d_width > total.d_width) total.d_width = sz.d_width;
        total.d_height += sz.d_height;
    }
    return total;
}

void Tooltip::sizeSelf() {
    const Size sz = getTextSize();
    // Scale 0 makes this a pure pixel size, independent of the parent's size.
    setSize(UVector2(UDim(0, sz.d_width), UDim(0, sz.d_height)));
}

// Places the tip below and right of the pointer, flips it to the other side where it would cross
// the display edge, then keeps it on the display.
void Tooltip::positionSelf() {
    MouseCursor* cursor = MouseCursor::getSingletonPtr();
    System* sys = System::getSingletonPtr();
    if (!cursor || !sys) return;
    Renderer* renderer = sys->getRenderer();
    // Without a renderer the display counts as 0x0, and the steps below then end at position 0, 0.
    const Size display = renderer ? renderer->getDisplaySize() : Size(0, 0);
    const Image* image = cursor->getImage();
    const Vector2 offset = image ? Vector2(image->getWidth(), image->getHeight()) : Vector2(24, 24);
    const Vector2 pos = cursor->getPosition();
    const Rect outer = getUnclippedOuterRect();
    const float width = outer.getWidth();
    const float height = outer.getHeight();
    float x = pos.d_x + offset.d_x;
    float y = pos.d_y + offset.d_y;
    // Each axis flips by itself. Pointer at 980, cursor 24 wide, tip 100 wide, display 1024: 1004
    // + 100 is too far, so x becomes 980 - 100 - 5 = 875.
    if (x + width > display.d_width) x = pos.d_x - width - 5;
    if (y + height > display.d_height) y = pos.d_y - height - 5;
    // A pointer left beyond a display that shrank would still push the tip over its edge.
    x = std::min(x, display.d_width - width);
    y = std::min(y, display.d_height - height);
    // Must come last: a tip larger than the display gets a negative position from the step above,
    // and this keeps its left and top edges in view.
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    setPosition(UVector2(UDim(0, x), UDim(0, y)));
    invalidate();
}

bool Tooltip::targetShowsText() const { return d_target && !d_target->getTooltipText().empty(); }

void Tooltip::switchToInactiveState() {
    setAlpha(0);
    d_state = Inactive;
    d_elapsed = 0;
    // setTargetWindow attaches the tip to the sheet again when the next target comes.
    if (d_parent) d_parent->removeChildWindow(this);
    WindowEventArgs args(this);
    // Fired before d_target is cleared, so a handler can still tell whose tip has ended.
    onTooltipInactive(args);
    d_target = nullptr;
    setVisible(false);
}

void Tooltip::switchToFadeInState() {
    // The pointer may have moved during the hover wait, so the place found in setTargetWindow can
    // be stale.
    positionSelf();
    d_state = FadeIn;
    d_elapsed = 0;
    setVisible(true);
    WindowEventArgs args(this);
    onTooltipActive(args);
}

void Tooltip::switchToActiveState() {
    d_state = Active;
    d_elapsed = 0;
}

void Tooltip::switchToFadeOutState() {
    d_state = FadeOut;
    d_elapsed = 0;
}

// Takes at most one state change per call. Each switch sets the timer to 0, so time beyond a
// threshold is not carried into the next state.
void Tooltip::updateSelf(float elapsed) {
    Window::updateSelf(elapsed);
    switch (d_state) {
        case Inactive:
            // The hover time runs only while there is a text to show.
            if (!targetShowsText()) break;
            d_elapsed += elapsed;
            if (d_elapsed >= d_hoverTime) switchToFadeInState();
            break;
        case FadeIn:
            // The target was cleared or lost its text: the tip vanishes at once instead of fading
            // out.
            if (!targetShowsText()) {
                switchToInactiveState();
                break;
            }
            d_elapsed += elapsed;
            // Tested before the division below, so a fade time of 0 goes straight to full alpha
            // and never divides by zero.
            if (d_elapsed >= d_fadeTime) {
                setAlpha(1);
                switchToActiveState();
            } else {
                setAlpha(d_elapsed / d_fadeTime);
            }
            break;
        case Active:
            if (!targetShowsText()) {
                switchToInactiveState();
                break;
            }
            // A display time of 0 or less turns the timeout off. The tip then stays until its
            // target or text goes.
            if (d_displayTime > 0) {
                d_elapsed += elapsed;
                if (d_elapsed >= d_displayTime) switchToFadeOutState();
            }
            break;
        case FadeOut:
            if (!targetShowsText()) {
                switchToInactiveState();
                break;
            }
            d_elapsed += elapsed;
            if (d_elapsed >= d_fadeTime) {
                setAlpha(0);
                switchToInactiveState();
            } else {
                // The mirror of the fade-in: 0.11 of 0.33 seconds leaves an alpha of about 0.67.
                setAlpha(1 - d_elapsed / d_fadeTime);
            }
            break;
        default:
            // A state value outside the four known ones is brought back to the resting state.
            switchToInactiveState();
            break;
    }
}

void Tooltip::onMouseEnters(MouseEventArgs& e) {
    // A pointer that gets onto the tip makes it move beside the pointer again.
    positionSelf();
    Window::onMouseEnters(e);
}

void Tooltip::onTextChanged(WindowEventArgs& e) {
    Window::onTextChanged(e);
    // Size before position, since positionSelf reads the outer rectangle that sizeSelf has just
    // changed.
    sizeSelf();
    positionSelf();
}

void Tooltip::onHoverTimeChanged(WindowEventArgs& e) { fireWindowEvent(EventHoverTimeChanged, e); }
void Tooltip::onDisplayTimeChanged(WindowEventArgs& e) { fireWindowEvent(EventDisplayTimeChanged, e); }
void Tooltip::onFadeTimeChanged(WindowEventArgs& e) { fireWindowEvent(EventFadeTimeChanged, e); }
void Tooltip::onTooltipActive(WindowEventArgs& e) { fireWindowEvent(EventTooltipActive, e); }
void Tooltip::onTooltipInactive(WindowEventArgs& e) { fireWindowEvent(EventTooltipInactive, e); }

}  // namespace ZGUI
