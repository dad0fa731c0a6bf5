// The spinner: its value range and step, the four text forms of its value, the wiring of its
// edit box and buttons, and its five properties.
#include "zgui/elements/spinner.h"

#include "zgui/event_ids.h"
#include "zgui/input_event.h"
#include "zgui/property_helper.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"
#include "zgui/elements/editbox.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace ZGUI {

// Keeps one number in step with the text of a child edit box. Button presses and typed text both
// end in setCurrentValue, which clamps the value and calls onValueChanged; that writes the value
// back to the box in the form of the current mode and fires the event. Text set on the spinner
// itself goes to the box first and returns through handleEditTextChange. Text made from the value
// is written muted, so it is not parsed again. initialiseComponents has to run once the child
// windows exist, because it subscribes the handlers and sets the first mode.
typedef PropertyHelper PH;

namespace {

void spinnerLog(const String& message) {
    if (System* sys = System::getSingletonPtr()) sys->logEvent(message);
}

// Towards zero, saturating where the double leaves the 32-bit range; NaN gives 0.
int32_t spinnerToInt32(double v) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for NaN and
    // for values out of range.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(v);
}

// The scanf conversions without their undefined overflow: the first number of the text, as
// "%d" (saturated), "%x" or "%o" (32-bit unsigned; a minus sign negates modulo 2^32) would
// read it. False when the text holds no number.
bool spinnerReadSigned(const char* s, double& out) {
    char* end = nullptr;
    errno = 0;
    // On overflow strtoll returns the 64-bit limit, so the clamp below covers that case too:
    // "99999999999" gives 2147483647.
    const long long v = std::strtoll(s, &end, 10);
    if (end == s) return false;
    out = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : double(v);
    return true;
}

bool spinnerReadUnsigned(const char* s, int base, double& out) {
    const char* p = s;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
    // The sign is taken off here because strtoull would negate modulo 2^64. Done on 32 bits, "-1"
    // in base 16 becomes 4294967295.
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(p, &end, base);
    // strtoull accepts a sign of its own, so a second one, as in "--1", has to be refused here.
    if (end == p || *p == '-' || *p == '+') return false;
    // Saturation comes before the negation, which then works on a value that fits 32 bits:
    // "1FFFFFFFF" reads as FFFFFFFF.
    if (errno == ERANGE || v > UINT32_MAX) v = UINT32_MAX;
    const uint32_t u = negative ? uint32_t(0u - uint32_t(v)) : uint32_t(v);
    out = double(u);
    return true;
}

// Fixed point with up to nine decimals, trailing zeros dropped.
String spinnerFixedText(double value) {
    const double magnitude = std::fabs(value);
    char buf[64];
    // Written as a negated test so that NaN takes this branch as well; 3e9 comes out as
    // "3.000000e+09".
    if (!(magnitude <= 2147483647.0)) {
        std::snprintf(buf, sizeof(buf), "%e", value);
        return String(buf);
    }
    long long whole = (long long)magnitude;
    const double scaled = (magnitude - double(whole)) * 1e9;
    long long frac = (long long)scaled;
    const double rest = scaled - double(frac);
    // Rounds the ninth decimal to nearest. An exact half goes up when the last digit is odd, and
    // also when the fraction is still 0.
    if (rest > 0.5 || (rest == 0.5 && (frac == 0 || (frac & 1) != 0))) ++frac;
    // Rounding can fill the fraction: 0.9999999999 gives 999999999 with a rest of about 0.9,
    // becomes 1000000000 and is carried, so the text is "1".
    if (frac >= 1000000000LL) {
        frac -= 1000000000LL;
        ++whole;
    }
    std::string out = value < 0 ? "-" : "";
    out += std::to_string(whole);
    if (frac != 0) {
        // The zero padding keeps the place of the digits: 0.05 is held as 50000000, printed as
        // "050000000" and trimmed to "05".
        std::snprintf(buf, sizeof(buf), "%09lld", frac);
        std::string digits(buf);
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        out += "." + digits;
    }
    return String(out);
}

String spinnerModeToText(Spinner::TextInputMode mode) {
    switch (mode) {
    case Spinner::FloatingPoint:
        return "FloatingPoint";
    case Spinner::Hexadecimal:
        return "Hexadecimal";
    case Spinner::Octal:
        return "Octal";
    // Also reached by the constructor's unset mode, which therefore reads as "Integer".
    default:
        return "Integer";
    }
}

Spinner::TextInputMode spinnerTextToMode(const String& text) {
    if (text == "FloatingPoint") return Spinner::FloatingPoint;
    if (text == "Hexadecimal") return Spinner::Hexadecimal;
    if (text == "Octal") return Spinner::Octal;
    return Spinner::Integer;
}

}  // namespace

// Reading narrows the double to a float. Writing uses the ordinary setters, so a current value
// written before a wider limit is clamped to the limits in force at that moment, and widening them
// later does not bring it back.
ZGUI_ELEMENT_PROPERTY(SpinnerProperties, CurrentValue, Spinner, "SpinnerCurrentValue",
                      "Property to get/set the current value of the spinner.  Value is a float.", "float",
                      "0.000000", true, false, PH::floatToString(float(w->getCurrentValue())),
                      w->setCurrentValue(PH::stringToFloat(v)))
ZGUI_ELEMENT_PROPERTY(SpinnerProperties, StepSize, Spinner, "SpinnerStepSize",
                      "Property to get/set the step size of the spinner.  Value is a float.", "float", "1.000000",
                      true, false, PH::floatToString(float(w->getStepSize())), w->setStepSize(PH::stringToFloat(v)))
ZGUI_ELEMENT_PROPERTY(SpinnerProperties, MaximumValue, Spinner, "SpinnerMaximumValue",
                      "Property to get/set the maximum value setting of the spinner.  Value is a float.", "float",
                      "32767.000000", true, false, PH::floatToString(float(w->getMaximumValue())),
                      w->setMaximumValue(PH::stringToFloat(v)))
ZGUI_ELEMENT_PROPERTY(SpinnerProperties, MinimumValue, Spinner, "MinimumValue",
                      "Property to get/set the minimum value setting of the spinner.  Value is a float.", "float",
                      "-32768.000000", true, false, PH::floatToString(float(w->getMinimumValue())),
                      w->setMinimumValue(PH::stringToFloat(v)))
ZGUI_ELEMENT_PROPERTY(SpinnerProperties, TextInputMode, Spinner, "TextInputMode",
                      "Property to get/set the TextInputMode setting for the spinner.  Value is \"FloatingPoint\", "
                      "\"Integer\", \"Hexadecimal\", or \"Octal\".",
                      "string", "Integer", true, false, spinnerModeToText(w->getTextInputMode()),
                      w->setTextInputMode(spinnerTextToMode(v)))

ClassPropertyTable& Spinner::Initializer() {
    // Built on the first call and shared by all spinners. The table holds pointers to the
    // properties, which are declared before it and so outlive it, since statics are destroyed in
    // reverse order.
    static SpinnerProperties::CurrentValue currentValue;
    static SpinnerProperties::StepSize stepSize;
    static SpinnerProperties::MaximumValue maximumValue;
    static SpinnerProperties::MinimumValue minimumValue;
    static SpinnerProperties::TextInputMode textInputMode;
    static ClassPropertyTable table{&currentValue, &stepSize, &maximumValue, &minimumValue, &textInputMode};
    return table;
}

// The child windows are found by the spinner's name plus these suffixes, so a child created under
// another name is treated as absent.
const char* const Spinner::EditboxNameSuffix = "__auto_editbox__";
const char* const Spinner::IncreaseButtonNameSuffix = "__auto_incbtn__";
const char* const Spinner::DecreaseButtonNameSuffix = "__auto_decbtn__";

// The current value starts at 1, so the setCurrentValue(0.0) in initialiseComponents passes the
// equality test and fills the edit box.
Spinner::Spinner(const String& type, const String& name)
    : Window(type, name),
      d_stepSize(1.0),
      d_currentValue(1.0),
      d_maxValue(32767.0),
      d_minValue(-32768.0),
      // No mode yet, so that the first mode set always takes effect.
      d_inputMode(TextInputMode(~0u)) {}

Window* Spinner::component(const char* suffix) const {
    WindowManager* wm = WindowManager::getSingletonPtr();
    const String name = d_name + suffix;
    // Gives null for a child that does not exist; callers test for that, so a spinner without
    // buttons or edit box still holds its value.
    return wm && wm->isWindowPresent(name) ? wm->getWindow(name) : nullptr;
}

// A window of the right name but another type counts as no edit box.
Editbox* Spinner::getEditbox() const { return dynamic_cast<Editbox*>(component(EditboxNameSuffix)); }
Window* Spinner::getIncreaseButton() const { return component(IncreaseButtonNameSuffix); }
Window* Spinner::getDecreaseButton() const { return component(DecreaseButtonNameSuffix); }

void Spinner::initialiseComponents() {
    Window* inc = getIncreaseButton();
    Window* dec = getDecreaseButton();
    Editbox* box = getEditbox();
    for (Window* button : {inc, dec}) {
        if (!button) continue;
        // The handlers listen to button-down events alone, so these two settings decide how quick
        // or held presses step the value.
        button->setWantsMultiClickEvents(false);
        button->setMouseAutoRepeatEnabled(true);
    }
    if (inc)
        inc->subscribeEvent(EventMouseButtonDown,
                            SubscriberSlot::fromFunctor([this](const EventArgs& e) { return handleIncreaseButton(e); }));
    if (dec)
        dec->subscribeEvent(EventMouseButtonDown,
                            SubscriberSlot::fromFunctor([this](const EventArgs& e) { return handleDecreaseButton(e); }));
    if (box)
        box->subscribeEvent(EventTextChanged,
                            SubscriberSlot::fromFunctor([this](const EventArgs& e) { return handleEditTextChange(e); }));
    // The mode has to come before the value. Without a mode, getTextFromValue logs an error and
    // returns empty text, which would end up in the box.
    setTextInputMode(Integer);
    setCurrentValue(0.0);
    performChildWindowLayout();
}

bool Spinner::handleIncreaseButton(const EventArgs& e) {
    // The cast relies on this handler being subscribed to mouse button events and nothing else.
    if (static_cast<const MouseEventArgs&>(e).button != LeftButton) return false;
    // No limit check is needed here, as setCurrentValue clamps: 32767 + 1 falls back to 32767.
    setCurrentValue(d_currentValue + d_stepSize);
    return true;
}

bool Spinner::handleDecreaseButton(const EventArgs& e) {
    if (static_cast<const MouseEventArgs&>(e).button != LeftButton) return false;
    setCurrentValue(d_currentValue - d_stepSize);
    return true;
}

bool Spinner::handleEditTextChange(const EventArgs&) {
    // The spinner's own text follows the box before the value is parsed. onTextChanged then finds
    // both texts equal and stops there.
    if (Editbox* box = getEditbox()) setText(box->getText());
    setCurrentValue(getValueFromText());
    return true;
}

void Spinner::setCurrentValue(double value) {
    // Compares the requested value, not the clamped one. With the value at its maximum of 32767, a
    // typed 99999 passes, is clamped and still reaches onValueChanged, which corrects the box.
    // Equal values leave the box alone, so a typed "1." survives after "1".
    if (value == d_currentValue) return;
    if (value > d_maxValue) value = d_maxValue;
    // The minimum is applied last and wins if the two limits ever cross.
    if (value < d_minValue) value = d_minValue;
    d_currentValue = value;
    WindowEventArgs args(this);
    onValueChanged(args);
}

void Spinner::setStepSize(double step) {
    if (step == d_stepSize) return;
    // The current value is left as it is; the new step counts from the next button press.
    d_stepSize = step;
    WindowEventArgs args(this);
    onStepChanged(args);
}

void Spinner::setMaximumValue(double maxValue) {
    if (maxValue == d_maxValue) return;
    // Stored before the handler runs, because the handler clamps the current value through
    // setCurrentValue, which reads this field.
    d_maxValue = maxValue;
    WindowEventArgs args(this);
    onMaximumValueChanged(args);
}

void Spinner::setMinimumValue(double minValue) {
    if (minValue == d_minValue) return;
    d_minValue = minValue;
    WindowEventArgs args(this);
    onMinimumValueChanged(args);
}

void Spinner::setTextInputMode(TextInputMode mode) {
    if (mode == d_inputMode) return;
    // Indexed by the mode, so the order has to match the enum, with Octal last. The hexadecimal
    // and octal patterns admit no minus sign.
    static const char* const patterns[] = {"-?\\d*\\.?\\d*", "-?\\d*", "[0-9a-fA-F]*", "[0-7]*"};
    // The unsigned cast lets one comparison reject negative numbers as well as those past the end
    // of the pattern table.
    if (uint(mode) > Octal) {
        spinnerLog("Spinner::setTextInputMode - An unknown TextInputMode was specified.");
        return;
    }
    // The pattern is replaced before onTextInputModeChanged writes the new text: 255 becomes "FF"
    // in hexadecimal, which the integer pattern does not match.
    if (Editbox* box = getEditbox()) box->setValidationString(patterns[mode]);
    d_inputMode = mode;
    WindowEventArgs args(this);
    onTextInputModeChanged(args);
}

double Spinner::getValueFromText() const {
    Editbox* box = getEditbox();
    const String text = box ? box->getText() : String();
    // These are states of unfinished typing, so they count as 0 without a log entry.
    if (text.empty() || text == "-" || text == ".") return 0;
    const char* s = text.c_str();
    double value = 0;
    bool read = false;
    switch (d_inputMode) {
    case FloatingPoint: {
        char* end = nullptr;
        value = std::strtod(s, &end);
        // strtod stops at the first character it cannot use; an end pointer that has not moved
        // means that no number was found.
        read = end != s;
        break;
    }
    case Integer:
        read = spinnerReadSigned(s, value);
        break;
    case Hexadecimal:
        read = spinnerReadUnsigned(s, 16, value);
        break;
    case Octal:
        read = spinnerReadUnsigned(s, 8, value);
        break;
    default:
        spinnerLog("Spinner::getValueFromText - An unknown TextInputMode was encountered.");
        return 0;
    }
    if (!read) {
        spinnerLog("Spinner::getValueFromText - The string '" + text +
                   "' can not be converted to numerical representation.");
        return 0;
    }
    return value;
}

String Spinner::getTextFromValue() const {
    char buf[32];
    switch (d_inputMode) {
    case FloatingPoint:
        return spinnerFixedText(d_currentValue);
    case Integer:
        // Drops the fraction from the text only: 2.7 shows as "2" while d_currentValue stays 2.7.
        std::snprintf(buf, sizeof(buf), "%d", int(spinnerToInt32(d_currentValue)));
        return String(buf);
    case Hexadecimal:
        // Negative values appear in two's complement, -1 as "FFFFFFFF". The step through int32_t
        // matters, since converting a negative double straight to unsigned is undefined.
        std::snprintf(buf, sizeof(buf), "%X", unsigned(uint32_t(spinnerToInt32(d_currentValue))));
        return String(buf);
    case Octal:
        std::snprintf(buf, sizeof(buf), "%o", unsigned(uint32_t(spinnerToInt32(d_currentValue))));
        return String(buf);
    default:
        spinnerLog("Spinner::getValueFromText - An unknown TextInputMode was encountered.");
        return String();
    }
}

void Spinner::setEditboxTextQuietly(const String& text) {
    Editbox* box = getEditbox();
    if (!box) return;
    const bool wasMuted = box->isMuted();
    // Unmuted, the box would report the change to handleEditTextChange, and a value of 2.7 shown
    // as "2" would be parsed back as 2.
    box->setMutedState(true);
    box->setText(text);
    // Restores the earlier state instead of plain false, so a caller that had already muted the
    // box keeps it muted.
    box->setMutedState(wasMuted);
}

void Spinner::onValueChanged(WindowEventArgs& e) {
    // A user who emptied the box or began a negative number keeps that text.
    Editbox* box = getEditbox();
    const bool keepText = box && d_currentValue == 0 && (box->getText().empty() || box->getText() == "-");
    if (!keepText) setEditboxTextQuietly(getTextFromValue());
    // Fired after the box is written, so subscribers find value and text in agreement.
    fireWindowEvent(EventValueChanged, e);
}

void Spinner::onStepChanged(WindowEventArgs& e) { fireWindowEvent(EventStepChanged, e); }

void Spinner::onMaximumValueChanged(WindowEventArgs& e) {
    fireWindowEvent(EventMaximumValueChanged, e);
    // Comes after the event, so its subscribers can still see the old value above the new limit.
    // Lowering the maximum to 10 with the value at 50 then sets 10 and fires EventValueChanged
    // too.
    if (d_currentValue > d_maxValue) setCurrentValue(d_maxValue);
}

void Spinner::onMinimumValueChanged(WindowEventArgs& e) {
    fireWindowEvent(EventMinimumValueChanged, e);
    // Mirrors the maximum: raising the minimum to 5 with the value at 0 moves the value to 5.
    if (d_currentValue < d_minValue) setCurrentValue(d_minValue);
}

void Spinner::onTextInputModeChanged(WindowEventArgs& e) {
    // Unlike onValueChanged, this also replaces an empty box or a lone minus sign.
    setEditboxTextQuietly(getTextFromValue());
    fireWindowEvent(EventTextInputModeChanged, e);
}

void Spinner::onTextChanged(WindowEventArgs& e) {
    Editbox* box = getEditbox();
    // Equal texts mean that the change came from the box. This test ends the round trip between
    // the two windows.
    if (!box || box->getText() == getText()) return;
    // Left unmuted, so that handleEditTextChange runs and the value follows the new text.
    box->setText(getText());
    ++e.handled;
    Window::onTextChanged(e);
}

void Spinner::onFontChanged(WindowEventArgs& e) {
    if (Editbox* box = getEditbox()) box->setFont(getFont(true));
    Window::onFontChanged(e);
}

void Spinner::onActivated(ActivationEventArgs& e) {
    // An already active spinner returns at once, so a repeated activation does not move the focus
    // to the edit box.
    if (isActive()) return;
    Window::onActivated(e);
    Editbox* box = getEditbox();
    if (box && !box->isActive()) box->activate();
}

}  // namespace ZGUI
