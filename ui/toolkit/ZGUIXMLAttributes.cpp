// XML element attributes with typed, defaulted getters.
#include "zgui/ZGUIXMLAttributes.h"

#include "zgui/ZGUISystem.h"

#include <sstream>

namespace ZGUI {

namespace {
// Holds an element's attributes in a map from name to text and converts them on request. The typed
// getters share one path: a missing name quietly gives the caller's default, and text that does
// not convert gives the default plus a log line. getValue takes no default, so it logs a missing
// name and returns a reference to one shared empty string.
const String& emptyString() {
    static const String empty;
    return empty;
}

void logMessage(const String& message) {
    if (System* sys = System::getSingletonPtr()) sys->logEvent(message);
}

void logConversion(const char* what, const String& name, const String& value, const char* type) {
    logMessage(String(what) + " - failed to convert attribute '" + name + "' with value '" + value + "' to " +
               type + ".");
}
}  // namespace

// Adding a name again replaces its value.
void XMLAttributes::add(const String& attrName, const String& attrValue) { d_attrs[attrName] = attrValue; }

void XMLAttributes::remove(const String& attrName) { d_attrs.erase(attrName); }

bool XMLAttributes::exists(const String& attrName) const { return d_attrs.find(attrName) != d_attrs.end(); }

const String& XMLAttributes::getValue(const String& attrName) const {
    AttributeMap::const_iterator it = d_attrs.find(attrName);
    if (it != d_attrs.end()) return it->second;
    logMessage("XMLAttributes::getValue - no value exists for an attribute named '" + attrName + "'.");
    return emptyString();
}

// The result refers to the map's entry or to `def` itself, so a caller passing a temporary default
// must copy it within the same statement.
const String& XMLAttributes::getValueAsString(const String& attrName, const String& def) const {
    AttributeMap::const_iterator it = d_attrs.find(attrName);
    return it != d_attrs.end() ? it->second : def;
}

bool XMLAttributes::getValueAsBool(const String& attrName, bool def) const {
    AttributeMap::const_iterator it = d_attrs.find(attrName);
    if (it == d_attrs.end()) return def;
    const String& val = it->second;
    // Only these exact spellings count: "TRUE" or "yes" is logged and gives the default.
    if (val == "false" || val == "0" || val == "False") return false;
    if (val == "true" || val == "1" || val == "True") return true;
    logConversion("XMLAttributes::getValueAsInteger", attrName, val, "bool");
    return def;
}

int XMLAttributes::getValueAsInteger(const String& attrName, int def) const {
    AttributeMap::const_iterator it = d_attrs.find(attrName);
    if (it == d_attrs.end()) return def;
    int result;
    std::istringstream stream(it->second.c_str());
    // Reading stops at the first character that does not fit: "12px" gives 12, while "px" or an
    // overflowing number fails and gives the default.
    stream >> result;
    if (stream.fail()) {
        logConversion("XMLAttributes::getValueAsInteger", attrName, it->second, "integer");
        return def;
    }
    return result;
}

float XMLAttributes::getValueAsFloat(const String& attrName, float def) const {
    AttributeMap::const_iterator it = d_attrs.find(attrName);
    if (it == d_attrs.end()) return def;
    float result;
    std::istringstream stream(it->second.c_str());
    // Keeps '.' as the decimal point whatever the global locale is; otherwise "1.5" could be
    // misread.
    stream.imbue(std::locale::classic());
    stream >> result;
    if (stream.fail()) {
        logConversion("XMLAttributes::getValueAsFloat", attrName, it->second, "float");
        return def;
    }
    return result;
}

}  // namespace ZGUI
