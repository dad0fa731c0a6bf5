// A numeric entry: an edit box child shows a clamped double in one of four text forms, and two
// button children step it up and down. UI thread only.
#pragma once

#include "zgui/window.h"
#include "zgui/elements/element_properties.h"

namespace ZGUI {

class Editbox;

class Spinner : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/Spinner";
    static const char* const EditboxNameSuffix;         // "__auto_editbox__"
    static const char* const IncreaseButtonNameSuffix;  // "__auto_incbtn__"
    static const char* const DecreaseButtonNameSuffix;  // "__auto_decbtn__"

    enum TextInputMode : uint { FloatingPoint = 0, Integer = 1, Hexadecimal = 2, Octal = 3 };

    Spinner(const String& type, const String& name);
    ~Spinner() override {}

    void initialiseComponents() override;

    double getCurrentValue() const { return d_currentValue; }
    double getStepSize() const { return d_stepSize; }
    double getMaximumValue() const { return d_maxValue; }
    double getMinimumValue() const { return d_minValue; }
    TextInputMode getTextInputMode() const { return d_inputMode; }
    // Any new value fires the value event, even when the range brings it back to the old one.
    void setCurrentValue(double value);
    void setStepSize(double step);
    void setMaximumValue(double maxValue);
    void setMinimumValue(double minValue);
    // A mode outside 0..3 is logged and ignored.
    void setTextInputMode(TextInputMode mode);

    // The component windows; null while the look has not made them.
    Editbox* getEditbox() const;
    Window* getIncreaseButton() const;
    Window* getDecreaseButton() const;

    virtual double getValueFromText() const;
    virtual String getTextFromValue() const;
    virtual void onValueChanged(WindowEventArgs& e);
    virtual void onStepChanged(WindowEventArgs& e);
    virtual void onMaximumValueChanged(WindowEventArgs& e);
    virtual void onMinimumValueChanged(WindowEventArgs& e);
    virtual void onTextInputModeChanged(WindowEventArgs& e);

    void onTextChanged(WindowEventArgs& e) override;
    void onFontChanged(WindowEventArgs& e) override;
    void onActivated(ActivationEventArgs& e) override;

protected:
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "Spinner" || Window::testClassName_impl(class_name);
    }
    Window* component(const char* suffix) const;
    // The edit box's text is the value, written as the spinner's own: read back before the
    // value, it would come in as typed text.
    bool writesLookChildProperty(const Window& child, const Property& property) const override {
        return property.getName() != "Text" || child.getName() != d_name + EditboxNameSuffix;
    }
    bool handleIncreaseButton(const EventArgs& e);
    bool handleDecreaseButton(const EventArgs& e);
    bool handleEditTextChange(const EventArgs& e);
    // Sets the edit box text with its events muted, so that it does not come back as user input.
    void setEditboxTextQuietly(const String& text);

    double d_stepSize;
    double d_currentValue;
    double d_maxValue;
    double d_minValue;
    TextInputMode d_inputMode;
};

}  // namespace ZGUI
