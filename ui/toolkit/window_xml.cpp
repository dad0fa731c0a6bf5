// Writing a window tree as layout XML.
#include "zgui/exceptions.h"
#include "zgui/property_helper.h"
#include "zgui/system.h"
#include "zgui/widget_look_feel.h"
#include "zgui/widget_look_manager.h"
#include "zgui/window.h"
#include "zgui/xml_serializer.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ZGUI {

bool Window::isPropertyAtDefault(const Property* property) const {
    if (d_lookName.empty()) return property->isDefault(this);
    WidgetLookManager* wlm = WidgetLookManager::getSingletonPtr();
    const PropertyInitialiser* initialiser = nullptr;
    // The look of the window this one's name extends made it (its parent, or an ancestor when the
    // maker put it into another of its children): its child entry may set the property.
    const Window* maker = isAutoWindow() ? getLayoutOwner() : nullptr;
    if (maker && !maker->getLookNFeel().empty()) {
        const WidgetLookFeel* wlf = wlm ? wlm->getWidgetLook(maker->getLookNFeel()) : nullptr;
        if (!wlf) {
            if (System* sys = System::getSingletonPtr()) sys->logEvent("Window::isPropertyAtDefault: wlf is null. ");
            return false;
        }
        if (const WidgetComponent* wc = wlf->findWidgetComponent(d_name.substr(maker->getName().length())))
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

namespace {

// Whether `child`, a window `maker` made, stands where the child entry of the maker's look puts
// it: the look places it so at every layout. (A widget that places the child itself differs.)
bool isPlacedByMakersLook(const Window& maker, const Window& child) {
    WidgetLookManager* wlm = WidgetLookManager::getSingletonPtr();
    if (!wlm || maker.getLookNFeel().empty() || !wlm->isWidgetLookAvailable(maker.getLookNFeel())) return false;
    const WidgetComponent* wc =
        wlm->getWidgetLook(maker.getLookNFeel())->findWidgetComponent(child.getName().substr(maker.getName().length()));
    if (!wc || !wc->hasArea()) return false;
    try {
        const Rect r = wc->getComponentArea().getPixelRect(maker);
        return child.getArea() == URect(UDim(0, r.d_left), UDim(0, r.d_top), UDim(0, r.d_right), UDim(0, r.d_bottom));
    } catch (UnknownObjectException&) {
        return false;
    }
}

bool isAreaProperty(const String& name) {
    return name == "UnifiedXPosition" || name == "UnifiedYPosition" || name == "UnifiedWidth" ||
           name == "UnifiedHeight";
}

}  // namespace

bool Window::isPropertyWritten(const Property* property) const {
    if (!isPropertyWrittenToLayout(property)) return false;
    const Window* maker = isAutoWindow() ? getLayoutOwner() : nullptr;
    if (!maker) return true;
    if (!maker->writesLookChildProperty(*this, *property)) return false;
    // The place its maker's look gives it, in pixels of the display the layout was written on: a
    // layout read on another display would scale them again over the look's own.
    return !isAreaProperty(property->getName()) || !isPlacedByMakersLook(*maker, *this);
}

int Window::writePropertiesXML(XMLSerializer& xml_stream) const {
    int count = 0;
    // The property walk position is shared; this const walk restores nothing it does not own.
    Window* self = const_cast<Window*>(this);
    const String leadingName(getLeadingXMLProperty());
    Property* leading = leadingName.empty() ? nullptr : findProperty(leadingName);
    if (leading && isPropertyWritten(leading) && !isPropertyAtDefault(leading)) {
        leading->writeXMLToStream(this, xml_stream);
        ++count;
    }
    self->resetPropertyIterator();
    while (Property* p = self->nextProperty()) {
        if (p == leading || !isPropertyWritten(p) || isPropertyAtDefault(p)) continue;
        p->writeXMLToStream(this, xml_stream);
        ++count;
    }
    // The walk leaves out what the window's look defines (a slot's "ObjImage"): values set on
    // those would be lost from the written layout.
    if (const PropertyMap* look = getPropertyReference()) {
        for (const auto& entry : *look) {
            if (findProperty(entry.second->getName()) != entry.second || !isPropertyWritten(entry.second) ||
                isPropertyAtDefault(entry.second))
                continue;
            entry.second->writeXMLToStream(this, xml_stream);
            ++count;
        }
    }
    return count;
}

const Window* Window::getLayoutOwner() const {
    for (const Window* w = d_parent; w; w = w->d_parent) {
        const String& name = w->getName();
        if (d_name.length() > name.length() && d_name.compare(0, name.length(), name) == 0) return w;
    }
    return nullptr;
}

bool Window::isWrittenInPlace() const {
    for (const Window* w = d_parent; w; w = w->d_parent)
        if (!w->writesChildInPlace(*this)) return false;
    return true;
}

namespace {

// The auto windows below `w` (not its children) that a layout addresses from `owner`.
void collectMovedAutoWindows(const Window& w, const Window* owner, std::vector<const Window*>& out) {
    for (size_t i = 0; i < w.getChildCount(); ++i) {
        const Window* child = w.getChildAtIdx(i);
        if (&w != owner && child->isAutoWindow() && child->getLayoutOwner() == owner && child->isWrittenInPlace())
            out.push_back(child);
        collectMovedAutoWindows(*child, owner, out);
    }
}

}  // namespace

int Window::writeChildWindowsXML(XMLSerializer& xml_stream) const {
    int count = 0;
    for (const Window* child : d_children) {
        if (!child->isWrittenInPlace()) continue;
        if (child->isAutoWindow()) {
            // A look-made window that its maker put into another of its children is addressed
            // from the maker, below: a layout names an auto window by the enclosing one's name.
            if (child->getLayoutOwner() == this && child->writeAutoChildWindowXML(xml_stream)) ++count;
        } else {
            child->writeXMLToStream(xml_stream);
            ++count;
        }
    }
    std::vector<const Window*> moved;
    collectMovedAutoWindows(*this, this, moved);
    for (const Window* w : moved)
        if (w->writeAutoChildWindowXML(xml_stream)) ++count;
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
    const Window* owner = getLayoutOwner();
    const String suffix = owner ? d_name.substr(owner->getName().length()) : d_name;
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
