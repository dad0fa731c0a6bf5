// The registry of widget looks, as the window core asks it. Looks are read from XML by the
// look-and-feel engine; until it exists the registry only holds the names it is told about.
#pragma once

#include "zgui/ZGUISingleton.h"
#include "zgui/ZGUIString.h"

#include <set>

namespace ZGUI {

class WidgetLookFeel;

class WidgetLookManager : public Singleton<WidgetLookManager> {
public:
    WidgetLookManager() {}
    ~WidgetLookManager() {}

    bool isWidgetLookAvailable(const String& widget) const { return d_lookHashes.count(widget.get_hash_val()) != 0; }
    // Null (with a log line) when no look of that name is registered.
    const WidgetLookFeel* getWidgetLook(const String& widget) const;
    // Records a look name as available.
    void addWidgetLookName(const String& widget) { d_lookHashes.insert(widget.get_hash_val()); }

    static const String& getDefaultResourceGroup() { return defaultResourceGroup(); }
    static void setDefaultResourceGroup(const String& group) { defaultResourceGroup() = group; }

private:
    static String& defaultResourceGroup() {
        static String group;
        return group;
    }

    std::set<uint32_t> d_lookHashes;
};

}  // namespace ZGUI
