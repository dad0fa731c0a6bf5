// The attributes of one XML element, with typed getters that log instead of throwing.
#pragma once

#include "base/stl_allocator.h"
#include "zgui/string.h"

#include <map>

namespace ZGUI {

class XMLAttributes {
public:
    XMLAttributes() {}
    virtual ~XMLAttributes() {}

    // Stores the value, replacing an earlier value of the same name.
    void add(const String& attrName, const String& attrValue);
    void remove(const String& attrName);
    bool exists(const String& attrName) const;
    size_t getCount() const { return d_attrs.size(); }

    const String& getValue(const String& attrName) const;
    const String& getValueAsString(const String& attrName, const String& def = String()) const;
    bool getValueAsBool(const String& attrName, bool def = false) const;
    int getValueAsInteger(const String& attrName, int def = 0) const;
    float getValueAsFloat(const String& attrName, float def = 0.0f) const;

protected:
    typedef std::map<String, String, String::FastLessCompare, STLAllocator<std::pair<const String, String>>>
        AttributeMap;
    AttributeMap d_attrs;
};

// The parser hands attribute values over as written; readers of files that the serializer wrote
// turn its entities ("&amp;", "&lt;", "&gt;", "&apos;", "&quot;") and character references back
// into text. Anything else after an "&" stays as it is.
String decodeXMLEntities(const String& text);

// Base of every loader: the parser calls these in document order.
class XMLHandler {
public:
    XMLHandler() {}
    virtual ~XMLHandler() {}

    virtual void elementStart(const String& element, const XMLAttributes& attributes) {}
    virtual void elementEnd(const String& element) {}
    virtual void text(const String& text) {}
};

}  // namespace ZGUI
