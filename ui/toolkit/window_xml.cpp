// Writing a window tree as layout XML.
#include "zgui/property_helper.h"
#include "zgui/system.h"
#include "zgui/widget_look_feel.h"
#include "zgui/widget_look_manager.h"
#include "zgui/window.h"
#include "zgui/xml_serializer.h"

#include <fstream>
#include <sstream>
#include <string>

namespace ZGUI {

bool Window::isPropertyAtDefault(const Property* property) const {
    if (d_lookName.empty()) return property->isDefault(this);
    WidgetLookManager* wlm = WidgetLookManager::getSingletonPtr();
    const PropertyInitialiser* initialiser = nullptr;
    if (isAutoWindow() && d_parent && !d_parent->getLookNFeel().empty()) {
        const WidgetLookFeel* wlf = wlm ? wlm->getWidgetLook(d_parent->getLookNFeel()) : nullptr;
        if (!wlf) {
            if (System* sys = System::getSingletonPtr()) sys->logEvent("Window::isPropertyAtDefault: wlf is null. ");
            return false;
        }
        // The parent's look made this window: its child entry may set the property.
        const String& parentName = d_parent->getName();
        if (d_name.length() > parentName.length() && d_name.compare(0, parentName.length(), parentName) == 0)
            if (const WidgetComponent* wc = wlf->findWidgetComponent(d_name.substr(parentName.length())))
                initialiser = wc->findPropertyInitialiser(property->getName());
    }
    if (!initialiser && wlm && wlm->isWidgetLookAvailable(d_lookName))
        initialiser = wlm->getWidgetLook(d_lookName)->findPropertyInitialiser(property->getName());
    if (initialiser && initialiser->getSelfDefault() != 1)
        return property->get(this) == initialiser->getInitialiserValue();
    return property->isDefault(this);
}

void Window::writeXMLToStream(XMLSerializer& xml_stream) const {
    xml_stream.openTag("Window").attribute("Type", getType());
    const String prefix(GeneratedNamePrefix);
    if (d_name.compare(0, prefix.length(), prefix) != 0) xml_stream.attribute("Name", d_name);
    writePropertiesXML(xml_stream);
    writeScriptedEventsXML(xml_stream);
    writeChildWindowsXML(xml_stream);
    xml_stream.closeTag();
}

// The handlers a layout subscribed by name go back as Event elements: without them a written
// layout would load to windows that answer no touch.
int Window::writeScriptedEventsXML(XMLSerializer& xml_stream) const {
    for (const auto& subscription : getScriptedSubscriptions())
        xml_stream.openTag("Event")
            .attribute("EventId", PropertyHelper::intToString(subscription.first))
            .attribute("Function", subscription.second)
            .closeTag();
    return int(getScriptedSubscriptions().size());
}

int Window::writePropertiesXML(XMLSerializer& xml_stream) const {
    int count = 0;
    // The property walk position is shared; this const walk restores nothing it does not own.
    Window* self = const_cast<Window*>(this);
    const String leadingName(getLeadingXMLProperty());
    Property* leading = leadingName.empty() ? nullptr : findProperty(leadingName);
    if (leading && !isPropertyAtDefault(leading)) {
        leading->writeXMLToStream(this, xml_stream);
        ++count;
    }
    self->resetPropertyIterator();
    while (Property* p = self->nextProperty()) {
        if (p == leading || !isPropertyWrittenToLayout(p) || isPropertyAtDefault(p)) continue;
        p->writeXMLToStream(this, xml_stream);
        ++count;
    }
    // The walk leaves out what the window's look defines (a slot's "ObjImage"): values set on
    // those would be lost from the written layout.
    if (const PropertyMap* look = getPropertyReference()) {
        for (const auto& entry : *look) {
            if (findProperty(entry.second->getName()) != entry.second || isPropertyAtDefault(entry.second)) continue;
            entry.second->writeXMLToStream(this, xml_stream);
            ++count;
        }
    }
    return count;
}

int Window::writeChildWindowsXML(XMLSerializer& xml_stream) const {
    int count = 0;
    for (const Window* child : d_children) {
        if (child->isAutoWindow()) {
            if (child->writeAutoChildWindowXML(xml_stream)) ++count;
        } else {
            child->writeXMLToStream(xml_stream);
            ++count;
        }
    }
    return count;
}

bool Window::writeAutoChildWindowXML(XMLSerializer& xml_stream) const {
    std::ostringstream scratch;
    {
        XMLSerializer probe(scratch, 4);
        probe.openTag("AutoWindow");
        writePropertiesXML(probe);
        writeScriptedEventsXML(probe);
        writeChildWindowsXML(probe);
        probe.closeTag();
        if (probe.getTagCount() <= 1) return false;
    }
    xml_stream.openTag("AutoWindow");
    const String suffix = d_parent ? d_name.substr(d_parent->getName().length()) : d_name;
    xml_stream.attribute("NameSuffix", suffix);
    writePropertiesXML(xml_stream);
    writeScriptedEventsXML(xml_stream);
    writeChildWindowsXML(xml_stream);
    xml_stream.closeTag();
    return true;
}

bool Window::GetWindowTree(const String& folder) const {
    String path = folder;
    if (!path.empty() && path[path.length() - 1] != '/') path += "/";
    path += "WindowTree.xml";
    std::ofstream out(path.c_str(), std::ios::out | std::ios::trunc);
    if (!out) return false;
    GetWindowTree(out, 0);
    out.flush();
    return bool(out);
}

void Window::GetWindowTree(std::ostream& out, unsigned depth) const {
    const std::string tabs(depth, '\t');
    out << tabs << "<Window Name=\"" << d_name.c_str() << "\" Type=\"" << d_type.c_str() << "\" ChildCount=\""
        << d_children.size() << "\"";
    if (d_children.empty()) {
        out << " />\n";
        return;
    }
    out << ">\n";
    for (const Window* child : d_drawList) child->GetWindowTree(out, depth + 1);
    out << tabs << "</Window>\n";
}

}  // namespace ZGUI
