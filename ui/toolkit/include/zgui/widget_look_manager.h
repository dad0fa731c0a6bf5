// The registry of widget looks, filled from look-and-feel files. It owns every look-defined
// property and link definition that its looks and the windows using them refer to, until it is
// destroyed, so replacing a look never leaves a window holding a freed definition.
#pragma once

#include "zgui/singleton.h"
#include "zgui/string.h"

#include <map>
#include <memory>
#include <vector>

namespace ZGUI {

class WidgetLookFeel;
class PropertyDefinitionBase;

class WidgetLookManager : public Singleton<WidgetLookManager> {
public:
    WidgetLookManager();
    ~WidgetLookManager();
    WidgetLookManager(const WidgetLookManager&) = delete;
    WidgetLookManager& operator=(const WidgetLookManager&) = delete;

    // Reads one look file; a file that fails to parse adds what was complete before the failure.
    void parseLookNFeelSpecification(const String& filename, const String& resourceGroup = String());

    bool isWidgetLookAvailable(const String& widget) const { return d_widgetLooks.count(widget.get_hash_val()) != 0; }
    // Null (with a log line naming the hash) when no look of that name is held.
    const WidgetLookFeel* getWidgetLook(const String& widget) const { return getWidgetLook(widget.get_hash_val()); }
    const WidgetLookFeel* getWidgetLook(uint32_t hash) const;
    // A look already held under that name is overwritten in place.
    void addWidgetLook(const WidgetLookFeel& look);

    // Takes ownership of a definition made for one of the looks.
    PropertyDefinitionBase* adoptPropertyDefinition(PropertyDefinitionBase* definition);
    // Changes whenever a look is added or replaced; cached lookups into looks compare it.
    static uint32_t getGeneration() { return ms_generation; }

    static const String& getDefaultResourceGroup() { return defaultResourceGroup(); }
    static void setDefaultResourceGroup(const String& group) { defaultResourceGroup() = group; }
    static const char* const LookSchemaName;  // "Theme.xsd"

private:
    static String& defaultResourceGroup() {
        static String group;
        return group;
    }

    std::map<uint32_t, std::unique_ptr<WidgetLookFeel>> d_widgetLooks;
    std::vector<std::unique_ptr<PropertyDefinitionBase>> d_definitions;
    static uint32_t ms_generation;
};

}  // namespace ZGUI
