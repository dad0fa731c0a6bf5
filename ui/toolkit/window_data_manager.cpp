// Layout data: window positions and UI effect names and scales read from layout files.
#include "zgui/window_data_manager.h"

#include "zgui/exceptions.h"
#include "zgui/property_helper.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"
#include "zgui/xml_parser.h"
#include "toolkit_shared.h"

namespace ZGUI {

namespace {

using ToolkitShared::logMessage;
bool contains(const String& text, const char* part) {
    return text.find(part, 0, std::char_traits<char>::length(part)) != String::npos;
}
}  // namespace

// Deleting a node deletes its whole subtree, since each child's destructor does the same. A
// pointer stored in d_children therefore belongs to this node alone.
PointInfo::~PointInfo() {
    for (auto& child : d_children) delete child.second;
}

PointInfo* PointInfo::getChild(const String& name) const {
    const auto it = d_children.find(name.get_hash_val());
    return it == d_children.end() ? nullptr : it->second;
}

// The index is the place in reading order, not the number in the property's name. Past the end
// this gives an empty string, and getEffectScale gives 1.
String PointInfo::getEffect(unsigned index) const { return index < d_effects.size() ? d_effects[index] : String(); }

float PointInfo::getEffectScale(unsigned index) const {
    return index < d_effectScales.size() ? d_effectScales[index] : 1.0f;
}

LayoutData_xmlHandler::~LayoutData_xmlHandler() { delete d_root; }

PointInfo* LayoutData_xmlHandler::takeRoot() {
    PointInfo* root = d_root;
    d_root = nullptr;
    return root;
}

// The back of d_stack is the innermost open window. It receives the properties and child windows
// read next, until elementEnd pops it.
void LayoutData_xmlHandler::elementStart(const String& element, const XMLAttributes& attributes) {
    if (d_aborted) return;
    if (element.compare("Window") == 0) {
        const String name = decodeXMLEntities(attributes.getValueAsString("Name"));
        if (name.empty()) {
            logMessage("The name of the data is empty.");
            abort();
            return;
        }
        PointInfo* info = new PointInfo();
        if (d_stack.empty()) {
            // A second top-level window would otherwise leak the first tree.
            delete d_root;
            d_root = info;
        } else {
            // A new name makes a null slot, and deleting null does nothing. A repeated name among
            // siblings finds the earlier subtree here, which is deleted and replaced; that sibling
            // is already closed, so no stack entry points into it.
            PointInfo*& slot = d_stack.back().second->d_children[name.get_hash_val()];
            delete slot;
            slot = info;
        }
        d_stack.emplace_back(name, info);
    } else if (element.compare("Property") == 0) {
        // A property outside every window has no record to fill.
        if (d_stack.empty()) return;
        const String value = decodeXMLEntities(attributes.getValueAsString("Value"));
        if (value.empty()) return;
        const String name = decodeXMLEntities(attributes.getValueAsString("Name"));
        PointInfo* info = d_stack.back().second;
        if (name.compare("UnifiedXPosition") == 0) {
            info->d_x = PropertyHelper::stringToUDim(value);
        } else if (name.compare("UnifiedYPosition") == 0) {
            info->d_y = PropertyHelper::stringToUDim(value);
        } else if (contains(name, "UIEffectScale")) {
            // This test has to come before the next one: "UIEffectScale1" also contains
            // "UIEffect", so its number would otherwise be stored as an effect name.
            info->d_effectScales.push_back(PropertyHelper::stringToFloat(value));
        } else if (contains(name, "UIEffect") && !contains(name, "UIEffectPositioin") &&
                   !contains(name, "UIEffectNumber") && !contains(name, "PlayUIEffectOnce")) {
            // The play-once flags are no effect names.
            info->d_effects.push_back(value);
        }
    }
}

void LayoutData_xmlHandler::elementEnd(const String& element) {
    if (d_aborted || element.compare("Window") != 0) return;
    if (!d_stack.empty()) d_stack.pop_back();
}

// The stack only borrows nodes that d_root owns, so it is emptied along with the tree. With d_root
// null, takeRoot hands out nothing and loadWindowLayout caches nothing.
void LayoutData_xmlHandler::abort() {
    String message = "Clear loaded data. Window loaded: \n";
    for (const auto& entry : d_stack) message += "data: " + entry.first + "\n";
    logMessage(message);
    d_aborted = true;
    d_stack.clear();
    delete d_root;
    d_root = nullptr;
}

WindowDataManager::~WindowDataManager() {
    for (auto& layout : d_layouts) delete layout.second;
}

// Returns the cached tree when the file was loaded before. The manager keeps ownership, so callers
// must not delete the result. A load that yields no tree is not cached, and the next call parses
// again.
PointInfo* WindowDataManager::loadWindowLayout(const String& filename) {
    if (filename.empty()) return nullptr;
    const unsigned int key = filename.get_hash_val();
    const auto it = d_layouts.find(key);
    if (it != d_layouts.end()) return it->second;
    System* sys = System::getSingletonPtr();
    if (!sys || !sys->getXMLParser()) return nullptr;
    LayoutData_xmlHandler handler;
    float* previous = PropertyHelper::ms_valueScale;
    // The scale pointer is shared by all users of PropertyHelper, so it is redirected only for the
    // parse and put back afterwards.
    PropertyHelper::ms_valueScale = &sys->d_systemScale;
    try {
        sys->getXMLParser()->parseXMLFile(handler, filename, "", WindowManager::getDefaultResourceGroup());
    } catch (const Exception&) {
        // Logged when it was made; whatever was read before stands.
    }
    PropertyHelper::ms_valueScale = previous;
    // Taking the root stops the handler's destructor from deleting the tree that is about to be
    // cached.
    PointInfo* root = handler.takeRoot();
    if (root) d_layouts[key] = root;
    return root;
}

// Only looks in the cache; a file that loadWindowLayout has not loaded gives null.
PointInfo* WindowDataManager::getWindowData(const String& filename) const {
    const auto it = d_layouts.find(filename.get_hash_val());
    return it == d_layouts.end() ? nullptr : it->second;
}

}  // namespace ZGUI
