// Properties found by name hash, with text get and set by name.
#include "zgui/property_set.h"

#include "zgui/property_helper.h"
#include "zgui/system.h"
#include "zgui/xml_serializer.h"
#include "toolkit_shared.h"

namespace ZGUI {

namespace {

using ToolkitShared::logMessage;
void logAbsentInSet(const String& name) {
    logMessage("There is no Property named '" + name + "' available in the set.");
}
}  // namespace

void Property::writeXMLToStream(const PropertyReceiver* receiver, XMLSerializer& xml_stream) const {
    if (!d_writeXML) return;
    xml_stream.openTag("Property").attribute("Name", d_name);
    const String value = get(receiver);
    // A multi-line value becomes element text, because an XML reader turns a literal line break
    // inside an attribute into a space.
    if (value.find(utf32('\n')) != String::npos) {
        xml_stream.text(value);
    } else {
        xml_stream.attribute("Value", value);
    }
    xml_stream.closeTag();
}

// The walk starts at the end, so nextProperty() returns null until resetPropertyIterator() is
// called.
PropertySet::PropertySet() : d_propertyIter(d_properties.end()), d_propertyReference(nullptr) {}

// Drops the pointers only. The Property objects are not deleted here and may be static, as the
// pixmap font's are.
PropertySet::~PropertySet() { d_properties.clear(); }

void PropertySet::reportMismatch(const Property* property, const String& name) {
    const uint32_t asked = name.get_hash_val();
    const uint32_t own = property->getName().get_hash_val();
    const String parts = property->getName() + " hash val: " + PropertyHelper::uintToString(own) + " In pro: " +
                         name + " hash val: " + PropertyHelper::uintToString(asked);
    logMessage("Wrong hash val of pro key: " + parts);
    // Uses compare() because == goes by name hash and would call two names with the same hash
    // equal.
    if (property->getName().compare(0, String::npos, name) != 0) logMessage("Wrong name of pro: " + parts);
}

// The set's own properties come first, then the shared table if one is set.
Property* PropertySet::findProperty(const String& name) const {
    if (Property* p = findInMap(d_properties, name)) return p;
    if (d_propertyReference) return findInMap(*d_propertyReference, name);
    return nullptr;
}

void PropertySet::resetPropertyIterator() { d_propertyIter = d_properties.begin(); }

Property* PropertySet::nextProperty() {
    if (d_propertyIter == d_properties.end()) return nullptr;
    Property* p = d_propertyIter->second;
    // Moves on before returning, so the caller may remove the property it was just given without
    // upsetting the walk.
    ++d_propertyIter;
    return p;
}

void PropertySet::registerProperty(Property* property, PropertyMap& table) {
    if (!property) {
        logMessage("The given Property object pointer is invalid.");
        return;
    }
    // insert() keeps an existing entry, so the first property registered under a hash stays.
    table.insert(PropertyMap::value_type(property->getName().get_hash_val(), property));
}

void PropertySet::addProperty(Property* property) {
    if (!property) {
        logMessage("The given Property object pointer is invalid.");
        return;
    }
    // The lookup covers the shared table too, so a property found there cannot be added again to
    // the set itself.
    if (findProperty(property->getName())) {
        logMessage("A Property named '" + property->getName() + "' already exists in the PropertySet.");
        return;
    }
    d_properties[property->getName().get_hash_val()] = property;
}

// Affects the set's own entries only; a property in the shared table stays available. An unknown
// name is ignored without a log entry.
void PropertySet::removeProperty(const String& name) {
    PropertyMap::iterator it = d_properties.find(name.get_hash_val());
    if (it == d_properties.end()) return;
    // Keep a running walk valid.
    if (d_propertyIter == it) ++d_propertyIter;
    d_properties.erase(it);
}

// Can be set once: later calls are logged and ignored. Only the pointer is kept, so the table must
// outlive the set.
void PropertySet::setPropertyReference(const PropertyMap* reference) {
    if (d_propertyReference) {
        logMessage("Dumplicate property reference!.");
        return;
    }
    d_propertyReference = reference;
}

String PropertySet::getProperty(const String& name) const {
    if (Property* p = findProperty(name)) return p->get(this);
    logMessage("There is no Property named '" + name + "' available in the get.");
    return String();
}

void PropertySet::setProperty(const String& name, const String& value) {
    if (Property* p = findProperty(name)) {
        p->set(this, value);
        // Called after the new value is in place. Code that calls Property::set() directly, as
        // copyPropertiesFrom() does, does not trigger it.
        onPropertyWritten();
        return;
    }
    logAbsentInSet(name);
}

String PropertySet::getPropertyHelp(const String& name) const {
    if (Property* p = findProperty(name)) return p->getHelp();
    logAbsentInSet(name);
    return String();
}

bool PropertySet::isPropertyDefault(const String& name) const {
    if (Property* p = findProperty(name)) return p->isDefault(this);
    logAbsentInSet(name);
    return false;
}

String PropertySet::getPropertyDefault(const String& name) const {
    if (Property* p = findProperty(name)) return p->getDefault(this);
    logAbsentInSet(name);
    return String();
}

// Walks this set's own properties, not the shared table, and copies values as text. The source is
// passed to the same Property objects, so it must be of a type their accessors can handle. It uses
// the set's single iterator, so a walk already under way ends here.
void PropertySet::copyPropertiesFrom(const PropertySet& source) {
    resetPropertyIterator();
    while (Property* p = nextProperty()) {
        if (p->isWriteXML()) p->set(this, p->get(&source));
    }
}

}  // namespace ZGUI
