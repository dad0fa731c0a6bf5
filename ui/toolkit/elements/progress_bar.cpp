// The progress bar's value, step and end images, with its six properties.
#include "zgui/elements/progress_bar.h"

#include "zgui/event_ids.h"
#include "zgui/property_helper.h"

namespace ZGUI {

typedef PropertyHelper PH;

// The strings pass through the public setters, so a progress given as text is clamped and
// announced like one set in code.
ZGUI_ELEMENT_PROPERTY(ProgressBarProperties, CurrentProgress, ProgressBar, "CurrentProgress",
                      "Property to get/set the current progress of the progress bar.  Value is a float  value between "
                      "0.0 and 1.0 specifying the progress.",
                      "float", "0", true, false, PH::floatToString(w->getProgress()),
                      w->setProgress(PH::stringToFloat(v)))
ZGUI_ELEMENT_PROPERTY(ProgressBarProperties, StepSize, ProgressBar, "ProgressStepSize",
                      "Property to get/set the step size setting for the progress bar.  Value is a float value.",
                      "float", "0.01", true, false, PH::floatToString(w->getStep()),
                      w->setStepSize(PH::stringToFloat(v)))
ZGUI_ELEMENT_PROPERTY(ProgressBarProperties, ProgressL, ProgressBar, "ProgressL", "", "image", "", true, false,
                      PH::imageHashIdToString(w->getLeftImage()), w->setLeftImage(PH::stringToImageHashId(v)))
ZGUI_ELEMENT_PROPERTY(ProgressBarProperties, ProgressR, ProgressBar, "ProgressR", "", "image", "", true, false,
                      PH::imageHashIdToString(w->getRightImage()), w->setRightImage(PH::stringToImageHashId(v)))
ZGUI_ELEMENT_PROPERTY(ProgressBarProperties, ProgressLWidth, ProgressBar, "ProgressLWidth", "", "float", "", true,
                      true, PH::floatToString(w->getLeftWidth()), w->setLeftWidth(PH::stringToFloat(v)))
ZGUI_ELEMENT_PROPERTY(ProgressBarProperties, ProgressRWidth, ProgressBar, "ProgressRWidth", "", "float", "", true,
                      true, PH::floatToString(w->getRightWidth()), w->setRightWidth(PH::stringToFloat(v)))

ClassPropertyTable& ProgressBar::Initializer() {
    // Function statics are built on the first call and stay in place afterwards, so the addresses
    // handed to the table remain valid.
    static ProgressBarProperties::CurrentProgress current;
    static ProgressBarProperties::StepSize stepSize;
    static ProgressBarProperties::ProgressL left;
    static ProgressBarProperties::ProgressR right;
    static ProgressBarProperties::ProgressLWidth leftWidth;
    static ProgressBarProperties::ProgressRWidth rightWidth;
    static ClassPropertyTable table{&current, &stepSize, &left, &right, &leftWidth, &rightWidth};
    return table;
}

ProgressBar::ProgressBar(const String& type, const String& name)
    : Window(type, name),
      d_progress(0),
      d_step(0.01f),
      d_leftWidth(0),
      d_rightWidth(0),
      d_leftImage{0, 0},
      d_rightImage{0, 0} {}

// Adds this class's own fields to the base figure by hand, so a new field has to be added to the
// sum. Images are counted as the stored value, not the picture.
uint ProgressBar::getMemoryUsage() const {
    return Window::getMemoryUsage() + uint(sizeof(d_progress) + sizeof(d_step) + sizeof(d_leftWidth) +
                                           sizeof(d_rightWidth) + sizeof(d_leftImage) + sizeof(d_rightImage));
}

void ProgressBar::setProgress(float value) {
    if (!(value >= 0)) value = 0;  // NaN too: the value stays within [0, 1]
    if (value > 1) value = 1;
    // Compared after clamping, so a bar at 1 that is given 1.7 sees no change and does not
    // announce completion twice.
    if (value == d_progress) return;
    d_progress = value;
    WindowEventArgs args(this);
    onProgressChanged(args);
    // The clamp stores exactly 1, so the exact comparison holds for larger input as well. The
    // field is read again after the first event: if a subscriber has set the progress back to 0.5
    // meanwhile, completion is not announced by this call. Both events share one args object, so a
    // handled count from the first carries into the second.
    if (d_progress == 1.0f) onProgressDone(args);
}

// The width is stored as given, without a range check. An unchanged value causes no redraw, and no
// event is raised for a new one.
void ProgressBar::setLeftWidth(float width) {
    if (width == d_leftWidth) return;
    d_leftWidth = width;
    invalidate();
}

void ProgressBar::setRightWidth(float width) {
    if (width == d_rightWidth) return;
    d_rightWidth = width;
    invalidate();
}

// The redraw is requested before subscribers run, so it does not depend on what they do with the
// event.
void ProgressBar::onProgressChanged(WindowEventArgs& e) {
    invalidate();
    fireWindowEvent(EventProgressChanged, e);
}

void ProgressBar::onProgressDone(WindowEventArgs& e) { fireWindowEvent(EventProgressDone, e); }

}  // namespace ZGUI
