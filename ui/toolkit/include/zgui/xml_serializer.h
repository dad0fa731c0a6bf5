// An indenting XML writer to a standard stream; start tags close lazily so that an element
// without content becomes an empty-element tag.
#pragma once

#include "zgui/string.h"

#include <ostream>
#include <vector>

namespace ZGUI {

class XMLSerializer {
public:
    XMLSerializer(std::ostream& out, size_t indentSpace = 4);
    virtual ~XMLSerializer();

    XMLSerializer& openTag(const String& name);
    XMLSerializer& closeTag();
    XMLSerializer& attribute(const String& name, const String& value);
    XMLSerializer& text(const String& text);

    uint getTagCount() const { return d_tagCount; }
    // False once the stream failed or an attribute was written outside a start tag.
    operator bool() const { return !d_error; }
    bool operator!() const { return d_error; }

private:
    void indentLine();
    void lineEnd();
    void writeEscaped(const String& text, bool attributeValue);

    bool d_error;
    uint d_tagCount;
    size_t d_depth;
    size_t d_indentSpace;
    bool d_needClose;
    bool d_lastIsText;
    std::ostream& d_stream;
    std::vector<String> d_tagStack;
};

}  // namespace ZGUI
