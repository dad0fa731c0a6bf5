// Properties that a widget look adds to the windows using it. Each definition is one typed
// property whose value lives in each window separately (the window's typed value store), with
// the definition's initial value as the default; a window keeps an entry only while it differs
// from the default. Links forward a property to one of the look's child windows; initialisers
// are name/value pairs the look writes when it is attached.
#pragma once

#include "zgui/property.h"
#include "zgui/property_helper.h"
#include "zgui/u_dim.h"
#include "zgui/colour.h"

namespace ZGUI {

class Window;
class Image;

class PropertyDefinitionBase : public Property {
public:
    // What a typed definition stores; references read through the kind they expect and treat
    // any other kind as empty.
    enum ValueKind { VK_String, VK_Image, VK_ColourRect, VK_Colour, VK_URect, VK_UVector2, VK_Link };

    PropertyDefinitionBase(const String& name, const String& help, const String& initialValue,
                           const String& dataType, bool redrawOnWrite, bool layoutOnWrite, bool canScale);

    // Lays the window out, then redraws it, as the definition asks.
    void set(PropertyReceiver* receiver, const String& value) override;
    virtual void deleteVal(PropertyReceiver* receiver) const { (void)receiver; }
    uint getMemoryUsage() const override { return Property::getMemoryUsage() + 2; }

    virtual ValueKind getValueKind() const = 0;
    bool isRedrawOnWrite() const { return d_redrawOnWrite; }
    bool isLayoutOnWrite() const { return d_layoutOnWrite; }

    static const char* const TypedHelp;

protected:
    bool d_redrawOnWrite;
    bool d_layoutOnWrite;
};

// Storage of one value type in the window's typed value store.
template <typename T>
struct ThemeValueTraits;

template <typename T>
class PropertyDefinitionTmpl : public PropertyDefinitionBase {
public:
    PropertyDefinitionTmpl(const String& name, const String& initialValue, const String& dataType,
                           bool redrawOnWrite, bool layoutOnWrite, bool canScale);

    String get(const PropertyReceiver* receiver) const override;
    void set(PropertyReceiver* receiver, const String& value) override;
    bool isDefault(const PropertyReceiver* receiver) const override;
    String getDefault(const PropertyReceiver* receiver) const override;
    void deleteVal(PropertyReceiver* receiver) const override;
    ValueKind getValueKind() const override;

    // The window's own value, else the default.
    T getNativeValue(const Window* window) const;
    const T& getNativeDefault() const { return d_default_value; }

private:
    T d_default_value;
};

typedef PropertyDefinitionTmpl<String> PropertyStringTmpl;
typedef PropertyDefinitionTmpl<ImageHashId> PropertyImageTmpl;
typedef PropertyDefinitionTmpl<ColourRect> PropertyColourRectTmpl;
typedef PropertyDefinitionTmpl<colour> PropertycolourTmpl;
typedef PropertyDefinitionTmpl<URect> PropertyURectTmpl;
typedef PropertyDefinitionTmpl<UVector2> PropertyUVector2Tmpl;

// Typed reads of a reference by definition: a null reference or one to a definition of another
// kind gives the type's zero value.
String themeStringValue(const PropertyDefinitionBase* def, const Window& window);
const Image* themeImageValue(const PropertyDefinitionBase* def, const Window& window);
ColourRect themeColourRectValue(const PropertyDefinitionBase* def, const Window& window);
colour themeColourValue(const PropertyDefinitionBase* def, const Window& window);
URect themeURectValue(const PropertyDefinitionBase* def, const Window& window);
UVector2 themeUVector2Value(const PropertyDefinitionBase* def, const Window& window);
// A colour reference read as a rectangle (a single colour fills all four corners).
ColourRect themeColoursValue(const PropertyDefinitionBase* def, bool isRect, const Window& window);

// The look file's "propertyType" picks the class; any other text gives a string definition.
PropertyDefinitionBase* createPropertyDefinition(const String& name, const String& initialValue,
                                                 const String& dataType, bool redrawOnWrite,
                                                 bool layoutOnWrite, bool canScale);

class PropertyLinkDefinition : public PropertyDefinitionBase {
public:
    PropertyLinkDefinition(const String& name, const String& widgetNameSuffix, const String& targetProperty,
                           const String& initialValue, const String& dataType, bool redrawOnWrite,
                           bool layoutOnWrite, bool canScale);

    String get(const PropertyReceiver* receiver) const override;
    void set(PropertyReceiver* receiver, const String& value) override;
    ValueKind getValueKind() const override { return VK_Link; }
    uint getMemoryUsage() const override {
        return PropertyDefinitionBase::getMemoryUsage() + d_widgetNameSuffix.getMemoryUsage() +
               d_targetProperty.getMemoryUsage();
    }

    const String& getWidgetNameSuffix() const { return d_widgetNameSuffix; }
    const String& getTargetProperty() const { return d_targetProperty; }
    // True when the link reads and writes its own property of its own window.
    bool targetsItself() const;

private:
    Window* getTargetWindow(const Window& window) const;
    // True (after one log line) when the link is already being read or written: links that
    // target each other on one window would otherwise call each other without end.
    bool reentered(const Window& window) const;

    String d_widgetNameSuffix;
    String d_targetProperty;
    mutable bool d_busy = false;
};

class PropertyInitialiser {
public:
    PropertyInitialiser(const String& property, const String& value, const String& type = String(),
                        bool selfDefault = false)
        : d_propertyName(property), d_propertyValue(value), d_propertyType(type), d_selfDefault(selfDefault ? 1 : 0) {}

    // Unknown properties are logged by the property set; an unknown-object error is dropped.
    void apply(PropertyReceiver& target) const;

    const String& getTargetPropertyName() const { return d_propertyName; }
    const String& getInitialiserValue() const { return d_propertyValue; }
    const String& getPropertyType() const { return d_propertyType; }
    uint32_t getSelfDefault() const { return d_selfDefault; }

private:
    String d_propertyName;
    String d_propertyValue;
    String d_propertyType;
    uint32_t d_selfDefault;
};

}  // namespace ZGUI
