// The indenting XML writer.
#include "zgui/xml_serializer.h"

#include <string>

namespace ZGUI {

// Streams XML as the calls come in, without building a tree. The start tag stays open after
// openTag so that attribute can add to it; the next openTag, text or closeTag ends it, which
// d_needClose tracks. d_lastIsText suppresses line breaks and indentation next to text, where they
// would become part of the content. d_error is sticky: once set, by a failed stream or a misplaced
// attribute, later calls write nothing more. Each openTag needs its own closeTag, since
// destruction does not end open elements.
XMLSerializer::XMLSerializer(std::ostream& out, size_t indentSpace)
    : d_error(false),
      d_tagCount(0),
      d_depth(0),
      d_indentSpace(indentSpace),
      d_needClose(false),
      d_lastIsText(false),
      d_stream(out) {
    d_stream << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    lineEnd();
    d_error = !d_stream;
}

XMLSerializer::~XMLSerializer() {
    if (!d_error || !d_tagStack.empty()) lineEnd();
}

void XMLSerializer::lineEnd() {
    d_stream << '\n';
    d_stream.flush();
}

void XMLSerializer::indentLine() {
    for (size_t i = 0; i < d_depth * d_indentSpace; ++i) d_stream << ' ';
}

void XMLSerializer::writeEscaped(const String& text, bool attributeValue) {
    std::string out;
    out.reserve(text.length());
    utf8 bytes[4];
    for (String::size_type i = 0; i < text.length(); ++i) {
        const utf32 cp = text[i];
        switch (cp) {
        case '\n':
            // In an attribute value a newline is written as a backslash and an 'n', which keeps
            // the tag on one line.
            if (attributeValue) {
                out += "\\n";
            } else {
                out += '\n';
            }
            break;
        case '"':
            out += "&quot;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default: {
            // A code point takes at most four bytes in UTF-8, hence the size of the buffer.
            const String::size_type n = String::encode(&cp, bytes, 4, 1);
            out.append(reinterpret_cast<const char*>(bytes), n);
        }
        }
    }
    d_stream << out;
}

XMLSerializer& XMLSerializer::openTag(const String& name) {
    if (d_error) return *this;
    ++d_tagCount;
    if (d_needClose) d_stream << '>';
    if (!d_lastIsText) {
        lineEnd();
        // Indents before d_depth grows, so a tag stands at its parent's depth plus one level; the
        // root gets no indentation.
        indentLine();
    }
    d_stream << '<' << name.c_str() << ' ';
    d_tagStack.push_back(name);
    ++d_depth;
    d_needClose = true;
    d_lastIsText = false;
    d_error = !d_stream;
    return *this;
}

XMLSerializer& XMLSerializer::closeTag() {
    // A close without an open element has nothing to end.
    if (d_error || d_tagStack.empty()) return *this;
    // Must come before indentLine so that the end tag lines up with its start tag.
    --d_depth;
    // A start tag that is still open means no content was written, so the element ends in the
    // short form: openTag("a") and closeTag() give "<a />".
    if (d_needClose) {
        d_stream << "/>";
    } else if (d_lastIsText) {
        d_stream << "</" << d_tagStack.back().c_str() << '>';
    } else {
        lineEnd();
        indentLine();
        d_stream << "</" << d_tagStack.back().c_str() << '>';
    }
    d_lastIsText = false;
    d_needClose = false;
    d_tagStack.pop_back();
    d_error = !d_stream;
    return *this;
}

XMLSerializer& XMLSerializer::attribute(const String& name, const String& value) {
    // Attributes are valid only between openTag and the first content; later there is no start tag
    // to add to, and the serializer stops for good.
    if (!d_needClose) d_error = true;
    if (d_error) return *this;
    d_stream << name.c_str() << "=\"";
    writeEscaped(value, true);
    d_stream << "\" ";
    d_lastIsText = false;
    d_error = !d_stream;
    return *this;
}

// Even an empty text ends the start tag, so the element then closes as "<a ></a>" rather than in
// the short form. Successive calls continue the same run of text.
XMLSerializer& XMLSerializer::text(const String& text) {
    if (d_error) return *this;
    if (d_needClose) {
        d_stream << '>';
        d_needClose = false;
    }
    writeEscaped(text, false);
    d_lastIsText = true;
    d_error = !d_stream;
    return *this;
}

}  // namespace ZGUI
