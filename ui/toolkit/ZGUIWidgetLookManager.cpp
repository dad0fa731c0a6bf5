// The widget look registry as the window core sees it.
#include "zgui/ZGUIWidgetLookManager.h"

#include "zgui/ZGUIPropertyHelper.h"
#include "zgui/ZGUISystem.h"

namespace ZGUI {

const WidgetLookFeel* WidgetLookManager::getWidgetLook(const String& widget) const {
    if (System* sys = System::getSingletonPtr())
        sys->logEvent("WidgetLookManager::getWidgetLook - Widget look and feel '" +
                      PropertyHelper::uintToString(widget.get_hash_val()) + "' does not exist.");
    return nullptr;
}

}  // namespace ZGUI
