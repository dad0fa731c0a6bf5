// The registry of widget looks.
#include "zgui/widget_look_manager.h"

#include "zgui/property_helper.h"
#include "zgui/system.h"
#include "zgui/widget_look_feel.h"

namespace ZGUI {

const char* const WidgetLookManager::LookSchemaName = "Theme.xsd";
// Goes up whenever a manager is made or destroyed or a look is added or replaced. Being static, it
// does not restart with a new manager.
uint32_t WidgetLookManager::ms_generation = 1;

WidgetLookManager::WidgetLookManager() { ++ms_generation; }

WidgetLookManager::~WidgetLookManager() {
    // Looks first: nothing may reach a definition through them once the definitions go.
    d_widgetLooks.clear();
    d_definitions.clear();
    ++ms_generation;
}

const WidgetLookFeel* WidgetLookManager::getWidgetLook(uint32_t hash) const {
    auto it = d_widgetLooks.find(hash);
    if (it != d_widgetLooks.end()) return it->second.get();
    if (System* sys = System::getSingletonPtr())
        sys->logEvent("WidgetLookManager::getWidgetLook - Widget look and feel '" + PropertyHelper::uintToString(hash) +
                      "' does not exist.");
    return nullptr;
}

// A look of the same name is overwritten in place, so pointers from getWidgetLook stay valid but
// show the new contents.
void WidgetLookManager::addWidgetLook(const WidgetLookFeel& look) {
    std::unique_ptr<WidgetLookFeel>& slot = d_widgetLooks[look.getName().get_hash_val()];
    if (slot) {
        *slot = look;
    } else {
        slot.reset(new WidgetLookFeel(look));
    }
    ++ms_generation;
}

// Keeps the definition until the manager's destructor, because looks hold plain pointers to it.
// Null is passed straight back.
PropertyDefinitionBase* WidgetLookManager::adoptPropertyDefinition(PropertyDefinitionBase* definition) {
    if (definition) d_definitions.emplace_back(definition);
    return definition;
}

}  // namespace ZGUI
