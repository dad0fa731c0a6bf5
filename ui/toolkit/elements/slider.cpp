// The slider: clamped value, maximum, click steps, the wheel and thumb tracking.
#include "zgui/elements/slider.h"

#include "zgui/event_ids.h"
#include "zgui/input_event.h"
#include "zgui/property_helper.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"

namespace ZGUI {

namespace {
// Without a System object the message is silently dropped.
void sliderLog(const char* message) {
    if (System* sys = System::getSingletonPtr()) sys->logEvent(message);
}
}  // namespace

ZGUI_ELEMENT_PROPERTY(SliderProperties, CurrentValue, Slider, "SliderCurrentValue",
                      "Property to get/set the current value of the slider.  Value is a float.", "float", "0.000000",
                      true, false, PropertyHelper::floatToString(w->getCurrentValue()),
                      w->setCurrentValue(PropertyHelper::stringToFloat(v)))
ZGUI_ELEMENT_PROPERTY(SliderProperties, ClickStepSize, Slider, "ClickStepSize",
                      "Property to get/set the click-step size for the slider.  Value is a float.", "float",
                      "0.010000", true, false, PropertyHelper::floatToString(w->getClickStep()),
                      w->setClickStep(PropertyHelper::stringToFloat(v)))
ZGUI_ELEMENT_PROPERTY(SliderProperties, MaximumValue, Slider, "SliderMaximumValue",
                      "Property to get/set the maximum value of the slider.  Value is a float.", "float", "1.000000",
                      true, false, PropertyHelper::floatToString(w->getMaxValue()),
                      w->setMaxValue(PropertyHelper::stringToFloat(v)))

ClassPropertyTable& Slider::Initializer() {
    // These statics are built once, ahead of the table that stores their addresses, and serve all
    // sliders.
    static SliderProperties::CurrentValue currentValue;
    static SliderProperties::ClickStepSize clickStepSize;
    static SliderProperties::MaximumValue maximumValue;
    static ClassPropertyTable table{&currentValue, &clickStepSize, &maximumValue};
    return table;
}

// The thumb is found under the slider's own name followed by this suffix, so whoever creates it
// must use that composed name.
const char* const Slider::ThumbNameSuffix = "__auto_thumb__";

Slider::Slider(const String& type, const String& name) : Window(type, name), d_value(0), d_maxValue(1), d_step(0.01f) {}

Thumb* Slider::getThumb() const {
    WindowManager* wm = WindowManager::getSingletonPtr();
    // The lookup is repeated on each call, and the result is null without a manager. The cast is
    // unchecked, so the window under that name must be a Thumb.
    return wm ? static_cast<Thumb*>(wm->getWindow(d_name + ThumbNameSuffix)) : nullptr;
}

void Slider::setCurrentValue(float value) {
    const float old = d_value;
    // The value is kept between 0 and the maximum: with a maximum of 1, a request for 1.2 gives 1
    // and one for -0.5 gives 0.
    d_value = value < 0 ? 0.0f : (value <= d_maxValue ? value : d_maxValue);
    // The thumb is refreshed even if the value did not change, so it can return to its place after
    // a move that clamping cancelled.
    updateThumb();
    if (d_value != old) {
        WindowEventArgs args(this);
        onValueChanged(args);
    }
}

void Slider::setMaxValue(float maxVal) {
    d_maxValue = maxVal;
    const float old = d_value;
    // Only a value above the new maximum is changed: 0.8 becomes 0.5 when the maximum drops to
    // 0.5, and the event follows. Raising the maximum keeps the value and raises no event.
    if (d_value > d_maxValue) d_value = d_maxValue;
    // The thumb is refreshed in both cases, since the range it represents may have changed
    // although the value did not.
    updateThumb();
    if (d_value != old) {
        WindowEventArgs args(this);
        onValueChanged(args);
    }
}

// A missing renderer and one of an unsuitable type both fail the cast. That is logged, and the
// value itself remains usable.
void Slider::updateThumb() {
    if (SliderWindowRenderer* wr = dynamic_cast<SliderWindowRenderer*>(d_windowRenderer))
        wr->updateThumb();
    else
        sliderLog("Slider::updateThumb - This function must be implemented by the window renderer module");
}

float Slider::getValueFromThumb() const {
    if (const SliderWindowRenderer* wr = dynamic_cast<const SliderWindowRenderer*>(d_windowRenderer))
        return wr->getValueFromThumb();
    sliderLog("Slider::getValueFromThumb - This function must be implemented by the window renderer module");
    // handleThumbMoved uses this as the new value, so without a suitable renderer a thumb move
    // sets the slider to 0.
    return 0;
}

float Slider::getAdjustDirectionFromPoint(const Vector2& point) const {
    if (const SliderWindowRenderer* wr = dynamic_cast<const SliderWindowRenderer*>(d_windowRenderer))
        return wr->getAdjustDirectionFromPoint(point);
    sliderLog("Slider::getAdjustDirectionFromPoint - This function must be implemented by the window renderer module");
    // Zero makes stepTowards do nothing.
    return 0;
}

bool Slider::handleThumbMoved(const EventArgs&) {
    // Setting the value also updates the thumb, so a drag goes from thumb to value and back to
    // thumb, with clamping in between.
    setCurrentValue(getValueFromThumb());
    return true;
}

bool Slider::handleThumbTrackStarted(const EventArgs&) {
    // The arguments are rebuilt so that listeners see the slider, not its thumb, as the source of
    // the tracking event.
    WindowEventArgs args(this);
    onThumbTrackStarted(args);
    return true;
}

bool Slider::handleThumbTrackEnded(const EventArgs&) {
    WindowEventArgs args(this);
    onThumbTrackEnded(args);
    return true;
}

// Without a thumb (a look that made none, logged by the manager) the slider still keeps its value.
void Slider::initialiseComponents() {
    if (Thumb* thumb = getThumb()) {
        thumb->subscribeEvent(EventThumbPositionChanged, SubscriberSlot(&Slider::handleThumbMoved, this));
        thumb->subscribeEvent(EventThumbTrackStarted, SubscriberSlot(&Slider::handleThumbTrackStarted, this));
        thumb->subscribeEvent(EventThumbTrackEnded, SubscriberSlot(&Slider::handleThumbTrackEnded, this));
    }
    // The layout runs whether or not a thumb was found, as other children may still need placing.
    performChildWindowLayout();
}

void Slider::onValueChanged(WindowEventArgs& e) { fireWindowEvent(EventValueChanged, e); }
void Slider::onThumbTrackStarted(WindowEventArgs& e) { fireWindowEvent(EventThumbTrackStarted, e); }
void Slider::onThumbTrackEnded(WindowEventArgs& e) { fireWindowEvent(EventThumbTrackEnded, e); }

void Slider::stepTowards(const Vector2& position) {
    const float direction = getAdjustDirectionFromPoint(position);
    // The direction scales the step, and setCurrentValue clamps the result: at 0.995 with a step
    // of 0.01 and direction 1, the value stops at a maximum of 1.
    if (direction != 0) setCurrentValue(d_value + direction * d_step);
}

void Slider::onMouseButtonDown(MouseEventArgs& e) {
    Window::onMouseButtonDown(e);
    // Other buttons leave here after the base class has seen them, with neither a step nor a
    // handled mark from the slider.
    if (e.button != LeftButton) return;
    stepTowards(e.position);
    ++e.handled;
}

void Slider::onTouchDown(TouchEventArgs& e) {
    Window::onTouchDown(e);
    stepTowards(e.position);
    // The touch is marked as handled even when it gave no direction and the value stayed.
    ++e.handled;
}

void Slider::onMouseWheel(MouseEventArgs& e) {
    Window::onMouseWheel(e);
    // A positive wheel change raises the value, the opposite sign to the scrollbar, where it
    // lowers the position. From 0.5, a step of 0.01 and a change of 3 give 0.53.
    setCurrentValue(d_value + d_step * e.wheelChange);
    ++e.handled;
}

}  // namespace ZGUI
