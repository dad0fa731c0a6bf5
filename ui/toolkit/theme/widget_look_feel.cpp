// Widget looks: lookups, child windows and the properties a look gives its windows.
#include "zgui/widget_look_feel.h"

#include "theme_log.h"
#include "zgui/exceptions.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"

namespace ZGUI {

// ---- WidgetComponent -----------------------------------------------------------------------

WidgetComponent::WidgetComponent(const String& type, const String& look, const String& suffix,
                                 const String& renderer)
    : d_noArea(true),
      d_baseType(type),
      d_imageryName(look),
      d_nameSuffix(suffix),
      d_rendererType(renderer),
      d_vertAlign(VA_TOP),
      d_horzAlign(HA_LEFT) {}

// Builds the child in a fixed order: window, renderer, look, parent, alignment, properties. The
// child's name is the parent's name plus the suffix, and layout, cleanUpWidget and renameChildren
// rebuild that same name to find it again. Without a window manager, or when no window comes back,
// it logs and leaves the parent as it was.
void WidgetComponent::create(Window& parent) const {
    WindowManager* wm = WindowManager::getSingletonPtr();
    Window* widget = wm ? wm->createWindow(d_baseType, parent.getName() + d_nameSuffix) : nullptr;
    if (!widget) {
        themeLog("WidgetComponent::create: widget is null. ");
        return;
    }
    if (!d_rendererType.empty()) widget->setWindowRenderer(d_rendererType);
    if (!d_imageryName.empty()) widget->setLookNFeel(d_imageryName);
    parent.addChildWindow(widget);
    widget->setVerticalAlignment(d_vertAlign);
    widget->setHorizontalAlignment(d_horzAlign);
    // Applied last and in list order, so an initialiser overrides what the steps above set, and a
    // later one overrides an earlier one for the same property.
    for (const PropertyInitialiser& p : d_properties) p.apply(*widget);
}

// A component with no area of its own returns at once and keeps whatever area its properties gave
// it.
void WidgetComponent::layout(const Window& owner) const {
    if (d_noArea) return;
    try {
        const Rect r = d_area.getPixelRect(owner);
        WindowManager* wm = WindowManager::getSingletonPtr();
        const String name = owner.getName() + d_nameSuffix;
        // Presence is checked before the lookup, so a child that was destroyed or renamed
        // elsewhere ends in the log line below.
        Window* wnd = wm && wm->isWindowPresent(name) ? wm->getWindow(name) : nullptr;
        if (!wnd) {
            themeLog("WidgetComponent::layout: wnd is null. ");
            return;
        }
        // The rectangle is already in pixels, so each edge goes in as a pure offset with scale 0.
        // It does not follow the owner's size by itself: layout must run again after the owner
        // changes.
        wnd->setArea(URect(UDim(0, r.d_left), UDim(0, r.d_top), UDim(0, r.d_right), UDim(0, r.d_bottom)));
        wnd->notifyScreenAreaChanged(true);
    } catch (UnknownObjectException&) {
        // An area naming an unloaded imageset or font: the child keeps its area.
    }
}

// Searches backwards because create applies the list forwards: among duplicates the last entry is
// the one whose value sticks. Returns null when the property has no initialiser here.
const PropertyInitialiser* WidgetComponent::findPropertyInitialiser(const String& propertyName) const {
    for (auto it = d_properties.rbegin(); it != d_properties.rend(); ++it)
        if (it->getTargetPropertyName() == propertyName) return &*it;
    return nullptr;
}

// ---- WidgetLookFeel: lookups ---------------------------------------------------------------

const StateImagery& WidgetLookFeel::getStateImagery(const String& state) const {
    // The maps are keyed by the name's hash, not its text, so lookups must hash the same way as
    // the add methods do.
    auto it = d_stateImagery.find(state.get_hash_val());
    if (it != d_stateImagery.end()) return it->second;
    themeLog("WidgetLookFeel::getStateImagery - unknown state '" + state + "' in look '" + d_lookName + "'.");
    // An unknown state still yields a valid reference, so callers need no null check. Use
    // isStateImageryPresent to tell a real state from this fallback.
    return d_defaultStateImagery;
}

const ImagerySection* WidgetLookFeel::getImagerySection(const String& section) const {
    return getImagerySection(section.get_hash_val());
}

// Unlike states and named areas, a missing section gives null, which the caller must test. The log
// shows the hash as a number because the name is not known here, even when the call came through
// the String overload.
const ImagerySection* WidgetLookFeel::getImagerySection(uint32_t sectionHash) const {
    auto it = d_imagerySections.find(sectionHash);
    if (it != d_imagerySections.end()) return &it->second;
    themeLog("WidgetLookFeel::getImagerySection - unknown imagery section '" +
             PropertyHelper::uintToString(sectionHash) + "' in look '" + d_lookName + "'.");
    return nullptr;
}

// Falls back to the look's default area in the same way as getStateImagery; isNamedAreaDefined
// answers without logging.
const NamedArea& WidgetLookFeel::getNamedArea(const String& name) const {
    auto it = d_namedAreas.find(name.get_hash_val());
    if (it != d_namedAreas.end()) return it->second;
    themeLog("WidgetLookFeel::getNamedArea - unknown named area: '" + name + "' in look '" + d_lookName + "'.");
    return d_defaultNamedArea;
}

bool WidgetLookFeel::isStateImageryPresent(const String& state) const {
    return d_stateImagery.count(state.get_hash_val()) != 0;
}

bool WidgetLookFeel::isNamedAreaDefined(const String& name) const {
    return d_namedAreas.count(name.get_hash_val()) != 0;
}

const PropertyDefinitionBase* WidgetLookFeel::findPropertyDefinition(const String& name) const {
    auto it = d_propertyDefinitions.find(name.get_hash_val());
    // The cast relies on the map being filled from PropertyDefinitionBase pointers, as
    // addPropertyDefinition does.
    return it == d_propertyDefinitions.end() ? nullptr : static_cast<const PropertyDefinitionBase*>(it->second);
}

// Last entry wins, matching the forward order in which initialiseWidget applies the list.
const PropertyInitialiser* WidgetLookFeel::findPropertyInitialiser(const String& propertyName) const {
    for (auto it = d_properties.rbegin(); it != d_properties.rend(); ++it)
        if (it->getTargetPropertyName() == propertyName) return &*it;
    return nullptr;
}

// Compares the suffix alone, not a full window name, and returns the first match.
const WidgetComponent* WidgetLookFeel::findWidgetComponent(const String& nameSuffix) const {
    for (const WidgetComponent& w : d_childWidgets)
        if (w.getWidgetNameSuffix() == nameSuffix) return &w;
    return nullptr;
}

// ---- WidgetLookFeel: building --------------------------------------------------------------

void WidgetLookFeel::addImagerySection(const ImagerySection& section) {
    // Adding a second section of the same name replaces the first; states, named areas and
    // property definitions behave likewise.
    d_imagerySections[section.getName().get_hash_val()] = section;
}

void WidgetLookFeel::addStateSpecification(const StateImagery& state) {
    d_stateImagery[state.getName().get_hash_val()] = state;
}

void WidgetLookFeel::addNamedArea(const NamedArea& area) { d_namedAreas[area.getName().get_hash_val()] = area; }

void WidgetLookFeel::addPropertyDefinition(PropertyDefinitionBase* property) {
    // Only the pointer is stored, and copies of the look share it, so the definition must outlive
    // them all. Null is ignored.
    if (property) d_propertyDefinitions[property->getNameHash()] = property;
}

void WidgetLookFeel::addPropertyLinkDefinition(PropertyLinkDefinition* link) {
    // Links keep their order of adding, which is the order in which initialiseWidget writes their
    // defaults.
    if (link) d_linkDefinitions.push_back(link);
}

// ---- WidgetLookFeel: windows ---------------------------------------------------------------

void WidgetLookFeel::initialiseWidget(Window& widget) const {
    // Children come first, so that links and initialisers further down find them already in place.
    for (const WidgetComponent& w : d_childWidgets) w.create(widget);
    // The window is handed the address of this look's own map, not a copy.
    widget.setPropertyReference(&d_propertyDefinitions);
    for (PropertyLinkDefinition* link : d_linkDefinitions) {
        widget.addProperty(link);
        // Writes the link's default through to its target.
        widget.setProperty(link->getName(), link->getDefault(&widget));
    }
    // Runs after definitions and links are attached, so an initialiser can target a property the
    // look itself adds and can override a link default written above.
    for (const PropertyInitialiser& p : d_properties) p.apply(widget);
}

void WidgetLookFeel::cleanUpWidget(Window& widget) const {
    // The window must still carry this look's name when it is cleaned up; with another look
    // assigned, nothing is touched.
    if (widget.getLookNFeel() != d_lookName) {
        themeLog("WidgetLookFeel::cleanUpWidget - The window '" + widget.getName() +
                 "' does not have this look'n'feel assigned");
        return;
    }
    WindowManager* wm = WindowManager::getSingletonPtr();
    // Children are found by the widget's current name plus suffix, so a rename of the widget must
    // have gone through renameChildren.
    for (const WidgetComponent& w : d_childWidgets)
        if (wm) wm->destroyWindow(widget.getName() + w.getWidgetNameSuffix());
    for (const auto& entry : d_propertyDefinitions) {
        // The definition is detached from this window but not deleted, since the look's map still
        // holds it for other windows.
        static_cast<const PropertyDefinitionBase*>(entry.second)->deleteVal(&widget);
        widget.removeProperty(entry.second->getName());
    }
    for (const PropertyLinkDefinition* link : d_linkDefinitions) widget.removeProperty(link->getName());
}

void WidgetLookFeel::layoutChildWidgets(const Window& owner) const {
    for (const WidgetComponent& w : d_childWidgets) w.layout(owner);
}

// Must run while the widget still has its old name, because the old child names are built from it.
// With suffix "_title", renaming "A" to "B" turns "A_title" into "B_title".
void WidgetLookFeel::renameChildren(const Window& widget, const String& newBaseName) const {
    WindowManager* wm = WindowManager::getSingletonPtr();
    if (!wm) return;
    for (const WidgetComponent& w : d_childWidgets)
        wm->renameWindow(widget.getName() + w.getWidgetNameSuffix(), newBaseName + w.getWidgetNameSuffix());
}

}  // namespace ZGUI
