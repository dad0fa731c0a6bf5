// The XML parser over rapidxml: the whole file becomes a tree first, then the handler walks it,
// so a malformed file makes no handler call at all.
#include "ui/toolkit/xmlparser/expat_parser.h"

#include "zgui/exceptions.h"
#include "zgui/resource_provider.h"
#include "zgui/system.h"
#include "zgui/xml_attributes.h"

#include <rapidxml/rapidxml.hpp>

namespace ZGUI {

namespace {

// No data nodes, no entity translation: references reach the handler as written.
const int ParseFlags = rapidxml::parse_no_data_nodes | rapidxml::parse_no_entity_translation;
// Loads a file through the resource provider, checks its nesting, lets rapidxml build a tree and
// replays that tree as elementStart and elementEnd calls. DepthScan must read the text just as the
// library does under these flags, because parsing itself recurses; other flags could make the two
// disagree, which is why the value is pinned here. The tree points into the loaded buffer, so the
// buffer is released only after the walk. Text between tags is not passed to the handler.
static_assert(ParseFlags == 9, "the toolkit's files are read with flags 9");

// Using the library's own tables makes the scan class characters exactly as the parser does.
typedef rapidxml::internal::lookup_tables<0> Lookup;

// The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed. None of
// the three tables accepts the 0 byte, so loops over these tests end at the terminator.
bool isSpace(char c) { return Lookup::lookup_whitespace[static_cast<unsigned char>(c)] != 0; }
bool isNodeName(char c) { return Lookup::lookup_node_name[static_cast<unsigned char>(c)] != 0; }
bool isAttributeName(char c) { return Lookup::lookup_attribute_name[static_cast<unsigned char>(c)] != 0; }

const char* skipSpace(const char* p) {
    while (isSpace(*p)) ++p;
    return p;
}

// Past the first `end` sequence from p, or null at the terminator.
const char* skipPast(const char* p, const char* end) {
    // A partial match cannot run past the text, because the terminator differs from the next
    // character of end. With "-->" on "a-->b" the result points at 'b'.
    for (; *p; ++p) {
        size_t i = 0;
        while (end[i] && p[i] == end[i]) ++i;
        if (!end[i]) return p + i;
    }
    return nullptr;
}

// Follows the library's reading of the text with the flags above and reports whether its element
// nesting (the depth of its recursion) stays within `limit`. Where the library would stop with an
// error, the scan stops too and lets the library report it.
class DepthScan {
public:
    explicit DepthScan(int limit) : d_limit(limit), d_depth(0), d_tooDeep(false) {}

    // d_depth counts elements whose content is open. With limit 1, "<a><b/></a>" passes because
    // "<b/>" opens no content, while "<a><b></b></a>" reaches 2 and fails.
    bool withinLimit(const char* p) {
        // Skips a UTF-8 byte order mark; the comparisons stop at the first mismatch, so a shorter
        // text is not overrun.
        if (static_cast<unsigned char>(p[0]) == 0xEF && static_cast<unsigned char>(p[1]) == 0xBB &&
            static_cast<unsigned char>(p[2]) == 0xBF)
            p += 3;
        while (p && !d_tooDeep) {
            p = skipSpace(p);
            if (!*p) break;
            if (d_depth == 0) {
                // Outside any element the library accepts only markup, so other text ends the
                // scan.
                if (*p != '<') break;
                p = node(p + 1);
            } else if (*p == '<' && p[1] == '/') {
                // The name in an end tag is not compared with the start tag, as the library does
                // not compare them under these flags either.
                p += 2;
                while (isNodeName(*p)) ++p;
                p = skipSpace(p);
                if (*p != '>') break;
                ++p;
                --d_depth;
            } else if (*p == '<') {
                p = node(p + 1);
            } else {
                while (*p && *p != '<') ++p;
            }
        }
        return !d_tooDeep;
    }

private:
    // p is just after '<'; returns where the library goes on, or null where it stops.
    const char* node(const char* p) {
        if (*p == '?') return skipPast(p + 1, "?>");
        if (*p == '!') {
            // Comments and CDATA must be recognised before the general "<!" case, which ends at
            // the first '>'. Otherwise tags inside "<![CDATA[<a>]]>" would be counted as elements.
            if (p[1] == '-' && p[2] == '-') return skipPast(p + 3, "-->");
            if (p[1] == '[' && p[2] == 'C' && p[3] == 'D' && p[4] == 'A' && p[5] == 'T' && p[6] == 'A' && p[7] == '[')
                return skipPast(p + 8, "]]>");
            if (p[1] == 'D' && p[2] == 'O' && p[3] == 'C' && p[4] == 'T' && p[5] == 'Y' && p[6] == 'P' && p[7] == 'E' &&
                isSpace(p[8]))
                return doctype(p + 9);
            return skipPast(p + 1, ">");
        }
        const char* name = p;
        while (isNodeName(*p)) ++p;
        if (p == name) return nullptr;
        p = skipSpace(p);
        // Values are skipped up to their matching quote, so a '>' or "/>" inside one does not end
        // the tag.
        while (isAttributeName(*p)) {
            ++p;
            while (isAttributeName(*p)) ++p;
            p = skipSpace(p);
            if (*p != '=') return nullptr;
            p = skipSpace(p + 1);
            const char quote = *p;
            if (quote != '\'' && quote != '"') return nullptr;
            ++p;
            while (*p && *p != quote) ++p;
            if (*p != quote) return nullptr;
            p = skipSpace(p + 1);
        }
        // An element closed by "/>" leaves d_depth alone, since no end tag will follow to lower
        // it.
        if (*p == '/') return p[1] == '>' ? p + 2 : nullptr;
        if (*p != '>') return nullptr;
        if (++d_depth > d_limit) {
            d_tooDeep = true;
            return nullptr;
        }
        return p + 1;
    }

    const char* doctype(const char* p) {
        while (*p != '>') {
            if (*p == '[') {
                ++p;
                // Inside the brackets a '>' belongs to an inner declaration and does not end the
                // DOCTYPE. The loop's last step also moves past the ']' that brings depth to 0.
                for (int depth = 1; depth > 0; ++p) {
                    if (*p == '[') ++depth;
                    else if (*p == ']') --depth;
                    else if (!*p) return nullptr;
                }
            } else if (!*p) {
                return nullptr;
            } else {
                ++p;
            }
        }
        return p + 1;
    }

    int d_limit;
    int d_depth;
    bool d_tooDeep;
};

String byteString(const char* p, size_t len) { return String(p, String::size_type(len)); }

// The cast selects String's utf8 constructor instead of the char one used by byteString. Attribute
// names and values come through here; element names and error excerpts go through byteString.
String utf8String(const char* p, size_t len) {
    return String(reinterpret_cast<const utf8*>(p), String::size_type(len));
}

// where points into the text at the error; at most MaxErrorExcerpt bytes from there go into the
// message, fewer if the terminator comes first. The depth check passes null, having no position to
// show.
[[noreturn]] void throwParseError(const char* what, const char* where, const String& filename) {
    String rest;
    if (where) {
        size_t n = 0;
        while (where[n] && n < ExpatParser::MaxErrorExcerpt) ++n;
        rest = byteString(where, n);
    }
    throw GenericException(String("ExpatParser::parseXMLFile - XML Parsing error '") + what + "' at line " + rest +
                               ". File name is " + filename,
                           __FILE__, 73);
}

// attrs lives only for the duration of the call, so a handler must copy what it wants to keep. If
// an attribute name is repeated, the last value wins through add.
void startElement(XMLHandler& handler, const rapidxml::xml_node<>* node) {
    XMLAttributes attrs;
    for (const rapidxml::xml_attribute<>* a = node->first_attribute(); a; a = a->next_attribute())
        attrs.add(utf8String(a->name(), a->name_size()), utf8String(a->value(), a->value_size()));
    handler.elementStart(byteString(node->name(), node->name_size()), attrs);
}

void endElement(XMLHandler& handler, const rapidxml::xml_node<>* node) {
    handler.elementEnd(byteString(node->name(), node->name_size()));
}

}  // namespace

bool isXMLDepthWithin(const char* text, int limit) { return DepthScan(limit).withinLimit(text); }

XMLParser::XMLParser()
    : d_identifierString("Unknown XML parser (vendor did not set the ID string!)"), d_initialised(false) {}

// Does not call cleanup(): at this point the derived part is already gone and its cleanupImpl()
// could not be reached. Whoever owns an initialised parser calls cleanup() first.
XMLParser::~XMLParser() {}

// Repeated calls do nothing after a success; after a failure the next call tries again.
bool XMLParser::initialise() {
    if (!d_initialised) d_initialised = initialiseImpl();
    return d_initialised;
}

void XMLParser::cleanup() {
    if (d_initialised) {
        cleanupImpl();
        d_initialised = false;
    }
}

// The caller owns the parser and gives it back through destroyParser.
XMLParser* createParser() { return new ExpatParser(); }

void destroyParser(XMLParser* parser) { delete parser; }

ExpatParser::ExpatParser() { d_identifierString = "ZGUI::ExpatParser - Official expat based parser module for ZGUI"; }

ExpatParser::~ExpatParser() {}

void parseXMLText(XMLHandler& handler, char* text, size_t, const String& filename) {
    // Has to run before parse, both to bound its recursion and because parse writes terminators
    // into the text.
    if (!isXMLDepthWithin(text, ExpatParser::MaxElementDepth))
        throwParseError("elements nested too deeply", nullptr, filename);
    // Names and values in the tree are pointers into text, which must therefore stay alive and
    // unchanged until the walk ends.
    rapidxml::xml_document<> doc;
    try {
        doc.parse<ParseFlags>(text);
    } catch (const rapidxml::parse_error& e) {
        throwParseError(e.what(), e.where<char>(), filename);
    }
    // Depth first without recursion: start and end of every element in document order.
    const rapidxml::xml_node<>* node = doc.first_node();
    while (node) {
        startElement(handler, node);
        if (const rapidxml::xml_node<>* child = node->first_node()) {
            node = child;
            continue;
        }
        endElement(handler, node);
        // Climbs while there is no next sibling, ending each parent on the way. For
        // "<a><b/><c/></a>" the calls are start a, start b, end b, start c, end c, end a. The
        // document node must be caught before next_sibling is asked of it, as it has no parent.
        while (!node->next_sibling()) {
            node = node->parent();
            if (!node || node == &doc) return;
            endElement(handler, node);
        }
        node = node->next_sibling();
    }
}

void ExpatParser::parseXMLFile(XMLHandler& handler, const String& filename, const String&,
                               const String& resourceGroup) {
    System* system = System::getSingletonPtr();
    ResourceProvider* provider = system ? system->getResourceProvider() : nullptr;
    // Without a system or provider the call returns with no handler call and no exception.
    if (!provider) return;
    RawDataContainer rawXMLData;
    provider->loadRawDataContainer(filename, rawXMLData, resourceGroup);
    // The provider's buffer ends with a 0 byte it does not count; an empty container parses as "".
    static char empty[1];
    // The parser takes writable text, so a string literal would not do here.
    empty[0] = 0;
    char* text = rawXMLData.getDataPtr() ? reinterpret_cast<char*>(rawXMLData.getDataPtr()) : empty;
    // The handler may throw as well as the parser; either way the buffer is released before the
    // exception goes on.
    try {
        parseXMLText(handler, text, rawXMLData.getSize(), filename);
    } catch (...) {
        provider->unloadRawDataContainer(rawXMLData);
        throw;
    }
    provider->unloadRawDataContainer(rawXMLData);
}

}  // namespace ZGUI
