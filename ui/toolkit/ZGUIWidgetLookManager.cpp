// The widget look registry as the window core sees it.
#include "zgui/ZGUIWidgetLookManager.h"

#include "zgui/ZGUIPropertyHelper.h"
#include "zgui/ZGUISystem.h"
#include "zgui/ZGUIWidgetLookFeel.h"

namespace ZGUI {

// Answers as if no look were defined: the lookup searches nothing, logs the hash of the name and
// returns null, and a look's own methods do nothing or report no areas. Callers must be ready for
// the null.
const WidgetLookFeel* WidgetLookManager::getWidgetLook(const String& widget) const {
    if (System* sys = System::getSingletonPtr())
        sys->logEvent("WidgetLookManager::getWidgetLook - Widget look and feel '" +
                      PropertyHelper::uintToString(widget.get_hash_val()) + "' does not exist.");
    return nullptr;
}

}  // namespace ZGUI

namespace ZGUI {

void WidgetLookFeel::initialiseWidget(Window&) const {}
void WidgetLookFeel::cleanUpWidget(Window&) const {}
void WidgetLookFeel::layoutChildWidgets(const Window&) const {}
bool WidgetLookFeel::isNamedAreaDefined(const String&) const { return false; }
// Gives back the container itself, so content placed by a named area fills the whole container.
Rect WidgetLookFeel::getNamedAreaPixelRect(const String&, const Window&, const Rect& container) const {
    return container;
}

}  // namespace ZGUI
