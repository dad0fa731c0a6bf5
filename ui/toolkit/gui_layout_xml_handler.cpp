// Layout files: the reader that builds window trees and the writer of window subtrees.
#include "zgui/gui_layout_xml_handler.h"

#include "zgui/exceptions.h"
#include "zgui/property_helper.h"
#include "zgui/system.h"
#include "zgui/window.h"
#include "zgui/xml_parser.h"
#include "zgui/xml_serializer.h"
#include "toolkit_shared.h"

#include <vector>

namespace ZGUI {

namespace {

using ToolkitShared::logMessage;
using ToolkitShared::isElement;
// Values reach us as the serializer wrote them: entities go back to their characters.
String attributeText(const XMLAttributes& attributes, const char* name) {
    return decodeXMLEntities(attributes.getValueAsString(name));
}

// Points the property conversions at the System's scale for one load and puts back what was set
// before, so that the rest of an importing layout keeps its scale.
class LayoutScale {
public:
    LayoutScale() : d_previous(PropertyHelper::ms_valueScale) {
        System* sys = System::getSingletonPtr();
        // Points at the System's own field, not at a copy of its value. Without a System the scale
        // is null for the load.
        PropertyHelper::ms_valueScale = sys ? &sys->d_systemScale : nullptr;
    }
    ~LayoutScale() { PropertyHelper::ms_valueScale = d_previous; }
    LayoutScale(const LayoutScale&) = delete;
    LayoutScale& operator=(const LayoutScale&) = delete;

private:
    float* d_previous;
};
}  // namespace

GUILayout_xmlHandler::GUILayout_xmlHandler(const String& name_prefix, WindowManager::PropertyCallback callback,
                                           void* userdata)
    : d_root(nullptr), d_namingPrefix(name_prefix), d_propertyCallback(callback), d_userData(userdata) {}

GUILayout_xmlHandler::~GUILayout_xmlHandler() {}

// d_stack mirrors the window elements that are open: child windows, properties, events and imports
// apply to its top entry. Elements with other names are ignored.
void GUILayout_xmlHandler::elementStart(const String& element, const XMLAttributes& attributes) {
    if (isElement(element, "Window")) {
        elementWindowStart(attributes);
    } else if (isElement(element, "Property")) {
        elementPropertyStart(attributes);
    } else if (isElement(element, "AutoWindow")) {
        elementAutoWindowStart(attributes);
    } else if (isElement(element, "Event")) {
        elementEventStart(attributes);
    } else if (isElement(element, "LayoutImport")) {
        elementLayoutImportStart(attributes);
    } else if (isElement(element, "GUILayout")) {
        elementGUILayoutStart(attributes);
    }
}

// Event and LayoutImport do all their work at the start tag, so they have no branch here.
void GUILayout_xmlHandler::elementEnd(const String& element) {
    if (isElement(element, "Window")) {
        elementWindowEnd();
    } else if (isElement(element, "Property")) {
        elementPropertyEnd();
    } else if (isElement(element, "AutoWindow")) {
        elementAutoWindowEnd();
    } else if (isElement(element, "GUILayout")) {
        elementGUILayoutEnd();
    }
}

// Text may come in several pieces, so they are joined. Whitespace between other elements lands
// here too, which is why elementPropertyStart() clears the value before collecting.
void GUILayout_xmlHandler::text(const String& text) { d_propertyValue += text; }

void GUILayout_xmlHandler::elementGUILayoutStart(const XMLAttributes& attributes) {
    // Kept until elementGUILayoutEnd() hangs the finished tree under this window. An empty name
    // leaves the root without a parent.
    d_layoutParent = attributeText(attributes, "Parent");
    if (!d_layoutParent.empty() && !WindowManager::getSingleton().isWindowPresent(d_layoutParent))
        logMessage("GUILayout_xmlHandler::startElement - layout loading has been aborted since the specified parent "
                   "Window ('" +
                   d_layoutParent + "') does not exist.");
}

void GUILayout_xmlHandler::elementWindowStart(const XMLAttributes& attributes) {
    const String type = attributeText(attributes, "Type");
    // The prefix lets one file be loaded more than once under different names: prefix "A/" and
    // Name "Ok" make "A/Ok".
    const String name = d_namingPrefix + attributeText(attributes, "Name");
    Window* wnd = nullptr;
    try {
        wnd = WindowManager::getSingleton().createWindow(type, name);
    } catch (const AlreadyExistsException&) {
        cleanupLoadedWindows();
        logMessage("GUILayout_xmlHandler::startElement - layout loading has been aborted since Window named '" + name +
                   "' already exists.");
        return;
    } catch (const UnknownObjectException&) {
        cleanupLoadedWindows();
        logMessage("GUILayout_xmlHandler::startElement - layout loading has been aborted since no WindowFactory is "
                   "available for '" +
                   type + "' objects.");
        return;
    }
    if (!wnd) {
        logMessage("GUILayout_xmlHandler::elementWindowStart(const XMLAttributes& attributes): wnd is null. ");
        cleanupLoadedWindows();
        return;
    }
    // With nothing open the window becomes the root; otherwise it goes under the window whose
    // element encloses it.
    if (d_stack.empty()) {
        d_root = wnd;
    } else {
        d_stack.back().first->addChildWindow(wnd);
    }
    // True marks a window created by this handler, one that cleanupLoadedWindows() has to destroy.
    d_stack.push_back(WindowStackEntry(wnd, true));
    // Stays open while the child elements and properties are read; elementWindowEnd() makes the
    // matching endInitialisation() call.
    wnd->beginInitialisation();
}

// An auto window is expected to exist already, so it is looked up and not created. Its name is
// that of the enclosing window plus the suffix: "A/Frame" and "_title" give "A/Frame_title". The
// naming prefix is not added again, as the enclosing window's name already carries it.
void GUILayout_xmlHandler::elementAutoWindowStart(const XMLAttributes& attributes) {
    if (d_stack.empty()) return;
    const String name = d_stack.back().first->getName() + attributeText(attributes, "NameSuffix");
    WindowManager& wm = WindowManager::getSingleton();
    Window* wnd = wm.getWindow(name);
    if (!wnd) {
        cleanupLoadedWindows();
        logMessage("GUILayout_xmlHandler::startElement - layout loading has been aborted since no auto window named '" +
                   name + "' exists.");
        return;
    }
    // False: this handler did not create the window, so a cleanup takes it off the stack without
    // destroying it.
    d_stack.push_back(WindowStackEntry(wnd, false));
}

// A value given as an attribute is applied at once; without one, the text up to the end tag
// becomes the value. Clearing d_propertyName in the first case stops elementPropertyEnd() from
// setting the property a second time. An empty Value with no text between the tags sets the empty
// string at the end tag.
void GUILayout_xmlHandler::elementPropertyStart(const XMLAttributes& attributes) {
    const String name = attributeText(attributes, "Name");
    const String value = attributeText(attributes, "Value");
    if (!value.empty()) {
        d_propertyName.clear();
        setPropertyOnTop(name, value);
    } else {
        d_propertyName = name;
        d_propertyValue.clear();
    }
}

void GUILayout_xmlHandler::elementLayoutImportStart(const XMLAttributes& attributes) {
    // Prefixes add up through nested imports: "A/" here and "B/" in the element load the inner
    // file with "A/B/".
    const String prefix = d_namingPrefix + attributeText(attributes, "Prefix");
    try {
        // Runs a second handler inside this one, with the same callback and user data. The nested
        // call answers its own parse failures with null, and this layout then continues without
        // that child.
        Window* subLayout = WindowManager::getSingleton().loadWindowLayout(
            attributeText(attributes, "Filename"), prefix, attributeText(attributes, "ResourceGroup"),
            d_propertyCallback, d_userData);
        if (subLayout && !d_stack.empty()) d_stack.back().first->addChildWindow(subLayout);
    } catch (const Exception&) {
        cleanupLoadedWindows();
        logMessage("GUILayout_xmlHandler::startElement - layout loading aborted due to imported layout load failure "
                   "(see error(s) above).");
    }
}

void GUILayout_xmlHandler::elementEventStart(const XMLAttributes& attributes) {
    if (d_stack.empty()) return;
    // A subscription that fails is dropped; the window and the rest of the layout stay.
    try {
        // The connection is not kept: the subscription lives as long as the window's event.
        d_stack.back().first->subscribeScriptedEvent(attributes.getValueAsInteger("EventId"),
                                                     attributeText(attributes, "Function"));
    } catch (const Exception&) {
    }
}

void GUILayout_xmlHandler::elementGUILayoutEnd() {
    // The tree is joined to its parent last, once its windows have been read. After a cleanup
    // d_root is null and there is nothing to join.
    if (d_layoutParent.empty() || !d_root) return;
    if (Window* parent = WindowManager::getSingleton().getWindow(d_layoutParent)) parent->addChildWindow(d_root);
}

void GUILayout_xmlHandler::elementWindowEnd() {
    // An abort empties the stack while end tags can still arrive, so an empty stack is normal
    // here.
    if (d_stack.empty()) return;
    d_stack.back().first->endInitialisation();
    d_stack.pop_back();
}

// There is no endInitialisation() here because elementAutoWindowStart() began none.
void GUILayout_xmlHandler::elementAutoWindowEnd() {
    if (!d_stack.empty()) d_stack.pop_back();
}

void GUILayout_xmlHandler::elementPropertyEnd() {
    if (d_propertyName.empty() || d_stack.empty()) return;
    setPropertyOnTop(d_propertyName, d_propertyValue);
}

void GUILayout_xmlHandler::setPropertyOnTop(const String& name, const String& value) {
    if (d_stack.empty()) return;
    Window* wnd = d_stack.back().first;
    // The callback sees the property first, and a false answer keeps it from being set.
    if (d_propertyCallback && !d_propertyCallback(wnd, name, value, d_userData)) return;
    float* scale = PropertyHelper::ms_valueScale;
    // Plain floats such as alpha or intervals are not pixel quantities unless marked so.
    const Property* property = wnd->findProperty(name);
    // Turns scaling off for this one call. A property the window does not know keeps the scale,
    // and setProperty() decides what becomes of it.
    if (property && !property->canScale() && property->getDataType().compare(PropertyHelper::FloatTypeName) == 0)
        PropertyHelper::ms_valueScale = nullptr;
    try {
        wnd->setProperty(name, value);
    } catch (const Exception&) {
    }
    // Restored after the catch, so that a value that throws does not leave the following
    // properties unscaled.
    PropertyHelper::ms_valueScale = scale;
}

// Undoes the open part of the tree after an error. It works from the innermost window outwards, so
// a parent still exists when its child is detached from it. Windows marked false are popped and
// left alone. Afterwards the stack is empty and d_root is null, which the other handlers check
// for.
void GUILayout_xmlHandler::cleanupLoadedWindows() {
    WindowManager& wm = WindowManager::getSingleton();
    while (!d_stack.empty()) {
        const WindowStackEntry entry = d_stack.back();
        d_stack.pop_back();
        if (!entry.second) continue;
        if (Window* parent = entry.first->getParent()) parent->removeChildWindow(entry.first);
        wm.destroyWindow(entry.first);
    }
    d_root = nullptr;
}

Window* WindowManager::loadWindowLayout(const String& filename, const String& name_prefix,
                                        const String& resourceGroup, PropertyCallback callback, void* userdata) {
    if (filename.empty()) {
        logMessage("WindowManager::loadWindowLayout - Filename supplied for gui-layout loading must be valid.");
        return nullptr;
    }
    System* sys = System::getSingletonPtr();
    if (!sys || !sys->getXMLParser()) return nullptr;
    const String& group = resourceGroup.empty() ? getDefaultResourceGroup() : resourceGroup;
    // The files being loaded, outermost first: a layout that imports itself, directly or through
    // others, would never end, and one importing itself twice would grow without bound.
    static std::vector<String> s_importChain;
    // Uses the group after the default has been filled in, so leaving the group out and naming the
    // default one count as the same file.
    const String key = group + ":" + filename;
    // If a.layout imports b.layout and that imports a.layout again, the chain holds both keys when
    // the third load starts, and that load returns null.
    for (const String& open : s_importChain) {
        if (open.compare(key) == 0) {
            logMessage("WindowManager::loadWindowLayout - layout '" + filename + "' imports itself.");
            return nullptr;
        }
    }
    // Tested before the push: with MaxLayoutImportDepth files already open, one more is refused.
    if (s_importChain.size() >= size_t(MaxLayoutImportDepth)) {
        logMessage("WindowManager::loadWindowLayout - layout imports nest deeper than " +
                   PropertyHelper::intToString(MaxLayoutImportDepth) + " files at '" + filename + "'.");
        return nullptr;
    }
    // Takes the key off again however the function is left, including the return after a parser
    // exception. A file can therefore be loaded many times in turn, just not inside itself.
    struct ChainGuard {
        explicit ChainGuard(const String& k) { s_importChain.push_back(k); }
        ~ChainGuard() { s_importChain.pop_back(); }
    } chain(key);
    GUILayout_xmlHandler handler(name_prefix, callback, userdata);
    LayoutScale scale;
    try {
        sys->getXMLParser()->parseXMLFile(handler, filename, "GUILayout.xsd", group);
    } catch (const Exception&) {
        // The exception logged itself when it was made.
        return nullptr;
    }
    // Null when no root window was built, so callers have to check.
    return handler.getLayoutRootWindow();
}

// The last flag is unnamed and has no effect. Parent is written only if it is asked for and the
// window has one; on loading, elementGUILayoutEnd() uses it to attach the tree again.
void WindowManager::writeWindowLayoutToStream(const Window& window, std::ostream& out, bool writeParent,
                                              bool) const {
    XMLSerializer xml(out, 4);
    xml.openTag("GUILayout");
    if (window.getParent() && writeParent) xml.attribute("Parent", window.getParent()->getName());
    window.writeXMLToStream(xml);
    xml.closeTag();
}

void WindowManager::writeWindowLayoutToStream(const String& window, std::ostream& out, bool writeParent,
                                              bool flag) const {
    // An unknown name writes nothing at all, not even an empty GUILayout element.
    if (const Window* w = getWindow(window)) writeWindowLayoutToStream(*w, out, writeParent, flag);
}

}  // namespace ZGUI
