// A widget look: the state imageries and imagery sections a renderer draws, the named areas it
// lays out by, the child windows it creates in each window using it, the properties it sets on
// that window and the properties it adds to it. Names are stored and found by name hash; a
// failed lookup logs and answers a default or null, never an error.
#pragma once

#include "zgui/property_set.h"
#include "zgui/theme/theme_imagery.h"
#include "zgui/theme/theme_property_definitions.h"

#include <map>
#include <vector>

namespace ZGUI {

class NamedArea {
public:
    NamedArea() {}
    explicit NamedArea(const String& name) : d_name(name) {}

    const String& getName() const { return d_name; }
    const ComponentArea& getArea() const { return d_area; }
    void setArea(const ComponentArea& area) { d_area = area; }

private:
    String d_name;
    ComponentArea d_area;
};

// One child window of a look, named after its parent plus a fixed suffix.
class WidgetComponent {
public:
    WidgetComponent(const String& type, const String& look, const String& suffix, const String& renderer);

    void create(Window& parent) const;
    // Places the child by the component's area; nothing for a component without one.
    void layout(const Window& owner) const;

    const ComponentArea& getComponentArea() const { return d_area; }
    void setComponentArea(const ComponentArea& area) {
        d_area = area;
        d_noArea = false;
    }
    bool hasArea() const { return !d_noArea; }
    const String& getBaseWidgetType() const { return d_baseType; }
    const String& getWidgetLookName() const { return d_imageryName; }
    const String& getWidgetNameSuffix() const { return d_nameSuffix; }
    const String& getWindowRendererType() const { return d_rendererType; }
    int getVerticalWidgetAlignment() const { return d_vertAlign; }
    void setVerticalWidgetAlignment(int alignment) { d_vertAlign = alignment; }
    int getHorizontalWidgetAlignment() const { return d_horzAlign; }
    void setHorizontalWidgetAlignment(int alignment) { d_horzAlign = alignment; }
    void addPropertyInitialiser(const PropertyInitialiser& initialiser) { d_properties.push_back(initialiser); }
    // The last initialiser of that property, or null.
    const PropertyInitialiser* findPropertyInitialiser(const String& propertyName) const;

private:
    bool d_noArea;
    ComponentArea d_area;
    String d_baseType;
    String d_imageryName;
    String d_nameSuffix;
    String d_rendererType;
    int d_vertAlign;
    int d_horzAlign;
    std::vector<PropertyInitialiser> d_properties;
};

class WidgetLookFeel {
public:
    WidgetLookFeel() {}
    explicit WidgetLookFeel(const String& name) : d_lookName(name) {}

    const String& getName() const { return d_lookName; }

    const StateImagery& getStateImagery(const String& state) const;
    // A renderer's own state names: no String is built at every draw.
    const StateImagery& getStateImagery(const char* state) const {
        auto it = d_stateImagery.find(String::hashOf(state));
        return it != d_stateImagery.end() ? it->second : getStateImagery(String(state));
    }
    // The state's imagery, or null without a word to the log.
    const StateImagery* findStateImagery(const char* state) const {
        auto it = d_stateImagery.find(String::hashOf(state));
        return it != d_stateImagery.end() ? &it->second : nullptr;
    }
    const ImagerySection* getImagerySection(const String& section) const;
    const ImagerySection* getImagerySection(uint32_t sectionHash) const;
    const NamedArea& getNamedArea(const String& name) const;
    bool isStateImageryPresent(const String& state) const;
    bool isStateImageryPresent(const char* state) const { return d_stateImagery.count(String::hashOf(state)) != 0; }
    bool isNamedAreaDefined(const String& name) const;
    // The named area's pixel rect within `container` of the window.
    Rect getNamedAreaPixelRect(const String& name, const Window& wnd, const Rect& container) const {
        return getNamedArea(name).getArea().getPixelRect(wnd, container);
    }
    const PropertyDefinitionBase* findPropertyDefinition(const String& name) const;
    const PropertyInitialiser* findPropertyInitialiser(const String& propertyName) const;
    const WidgetComponent* findWidgetComponent(const String& nameSuffix) const;

    // A second entry under the same name hash replaces the first.
    void addImagerySection(const ImagerySection& section);
    void addStateSpecification(const StateImagery& state);
    void addNamedArea(const NamedArea& area);
    void addWidgetComponent(const WidgetComponent& widget) { d_childWidgets.push_back(widget); }
    void addPropertyInitialiser(const PropertyInitialiser& initialiser) { d_properties.push_back(initialiser); }
    // Not owned: the look manager keeps every definition alive until it is destroyed. Null is
    // ignored; a second definition of one name replaces the pointer.
    void addPropertyDefinition(PropertyDefinitionBase* property);
    void addPropertyLinkDefinition(PropertyLinkDefinition* link);

    void initialiseWidget(Window& widget) const;
    void cleanUpWidget(Window& widget) const;
    void layoutChildWidgets(const Window& owner) const;
    void renameChildren(const Window& widget, const String& newBaseName) const;

    const PropertyMap& getPropertyDefinitions() const { return d_propertyDefinitions; }
    const std::vector<PropertyLinkDefinition*>& getPropertyLinkDefinitions() const { return d_linkDefinitions; }
    const std::vector<WidgetComponent>& getWidgetComponents() const { return d_childWidgets; }
    const std::vector<PropertyInitialiser>& getPropertyInitialisers() const { return d_properties; }

private:
    String d_lookName;
    std::map<uint32_t, ImagerySection> d_imagerySections;
    std::vector<WidgetComponent> d_childWidgets;
    std::map<uint32_t, StateImagery> d_stateImagery;
    std::vector<PropertyInitialiser> d_properties;
    std::map<uint32_t, NamedArea> d_namedAreas;
    StateImagery d_defaultStateImagery;
    NamedArea d_defaultNamedArea;
    PropertyMap d_propertyDefinitions;
    std::vector<PropertyLinkDefinition*> d_linkDefinitions;
};

}  // namespace ZGUI
