// XML element attributes with typed, defaulted getters.
#include "zgui/xml_attributes.h"

#include "zgui/system.h"
#include "toolkit_shared.h"

#include <sstream>
#include <string>
#include <utility>

namespace ZGUI {

namespace {

using ToolkitShared::logMessage;
using ToolkitShared::emptyString;
// Keeps attribute text by name in d_attrs and converts it to the requested type on each typed
// lookup, so nothing converted is stored. The typed getters share one path: a missing name gives
// the caller's default silently, while text that does not convert is logged through logConversion
// and gives the default too. Entity decoding stands apart from the map: decodeXMLEntities copies a
// text in one pass and asks readReference what stands after an ampersand. The getters do not call
// it, so they return references such as "&lt;" exactly as they were added.
void logConversion(const char* what, const String& name, const String& value, const char* type) {
    logMessage(String(what) + " - failed to convert attribute '" + name + "' with value '" + value + "' to " +
               type + ".");
}
}  // namespace

// Adding a name again replaces its earlier value.
void XMLAttributes::add(const String& attrName, const String& attrValue) { d_attrs[attrName] = attrValue; }

void XMLAttributes::remove(const String& attrName) { d_attrs.erase(attrName); }

bool XMLAttributes::exists(const String& attrName) const { return d_attrs.find(attrName) != d_attrs.end(); }

// Unlike the typed getters this has no default: a missing name is logged and emptyString() is
// returned. A found value is returned by reference into d_attrs, so it must not be used after that
// attribute is removed.
const String& XMLAttributes::getValue(const String& attrName) const {
    AttributeMap::const_iterator it = d_attrs.find(attrName);
    if (it != d_attrs.end()) return it->second;
    logMessage("XMLAttributes::getValue - no value exists for an attribute named '" + attrName + "'.");
    return emptyString();
}

// The result may refer to def itself, so a caller that passes a temporary must copy the result
// within the same expression.
const String& XMLAttributes::getValueAsString(const String& attrName, const String& def) const {
    AttributeMap::const_iterator it = d_attrs.find(attrName);
    return it != d_attrs.end() ? it->second : def;
}

bool XMLAttributes::getValueAsBool(const String& attrName, bool def) const {
    AttributeMap::const_iterator it = d_attrs.find(attrName);
    if (it == d_attrs.end()) return def;
    const String& val = it->second;
    // Just these spellings count, compared with case: "TRUE" or "yes" matches neither list and
    // ends in the default.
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
    stream >> result;
    // Extraction fails on text without a leading number and on a value outside int's range. It
    // stops at the first character that cannot continue the number, so "12px" gives 12 without a
    // failure.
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
    // The classic locale fixes '.' as the decimal point; under a global locale with a decimal
    // comma, "1.5" would otherwise be read as 1.
    stream.imbue(std::locale::classic());
    stream >> result;
    if (stream.fail()) {
        logConversion("XMLAttributes::getValueAsFloat", attrName, it->second, "float");
        return def;
    }
    return result;
}

namespace {
// The code point of the reference that starts at `pos` (just after the "&") and its length up to
// and with the ";"; 0 length when it is none we know.
std::pair<utf32, size_t> readReference(const String& text, size_t pos) {
    static const struct {
        const char* name;
        utf32 cp;
    } named[] = {{"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"apos;", '\''}, {"quot;", '"'}};
    const size_t left = text.length() - pos;
    for (const auto& n : named) {
        const size_t len = std::char_traits<char>::length(n.name);
        if (left >= len && text.compare(pos, len, n.name, len) == 0) return {n.cp, len};
    }
    // The shortest numeric reference is '#', one digit and ';', so three remaining characters also
    // make the read of text[pos + 1] valid.
    if (left < 3 || text[pos] != '#') return {0, 0};
    size_t i = pos + 1;
    const bool hex = text[i] == 'x';
    if (hex) ++i;
    uint32_t value = 0;
    size_t digits = 0;
    // Eight digits at most keep value within 32 bits: the largest are FFFFFFFF in hex and 99999999
    // in decimal. A longer run stops on a digit instead of ';' and is refused below.
    for (; i < text.length() && digits < 8; ++i, ++digits) {
        const utf32 c = text[i];
        uint32_t d;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
            d = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
            d = c - 'A' + 10;
        } else {
            break;
        }
        value = value * (hex ? 16 : 10) + d;
    }
    if (digits == 0 || i >= text.length() || text[i] != ';' || value == 0 || value > 0x10FFFF) return {0, 0};
    // The length counts from pos through the ';'. For "#65;" i stops at pos + 3, which gives code
    // point 65 and length 4.
    return {value, i + 1 - pos};
}
}  // namespace

// Decodes once, never its own output: "&amp;lt;" becomes "&lt;" and stays so. An unrecognised
// reference is kept as written, because from does not move and the next append copies it.
String decodeXMLEntities(const String& text) {
    size_t amp = text.find(utf32('&'));
    if (amp == String::npos) return text;
    String out;
    out.reserve(text.length());
    size_t from = 0;
    while (amp != String::npos) {
        const std::pair<utf32, size_t> ref = readReference(text, amp + 1);
        if (ref.second != 0) {
            // Copies the plain text since the last reference, then the decoded character. In
            // "a&lt;b" amp is 1 and the length 3, so "a" and '<' are appended and from becomes 5,
            // the index of 'b'.
            out.append(text, from, amp - from);
            out += ref.first;
            from = amp + 1 + ref.second;
        }
        amp = text.find(utf32('&'), amp + 1);
    }
    out.append(text, from, String::npos);
    return out;
}

}  // namespace ZGUI
