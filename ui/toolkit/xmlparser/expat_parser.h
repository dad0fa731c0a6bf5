// The toolkit's one concrete XML parser, over rapidxml.
#pragma once

#include "zgui/xml_parser.h"

namespace ZGUI {

class ExpatParser : public XMLParser {
public:
    // Deeper element nesting is refused before parsing: the library recurses once per level.
    static const int MaxElementDepth = 256;
    // The most bytes of the file text after an error that go into the error message.
    static const size_t MaxErrorExcerpt = 128;

    ExpatParser();
    ~ExpatParser() override;

    void parseXMLFile(XMLHandler& handler, const String& filename, const String& schemaName,
                      const String& resourceGroup) override;

protected:
    bool initialiseImpl() override { return true; }
    void cleanupImpl() override {}
};

// Whether the library's element nesting on this terminated text stays within `limit`; where the
// library would stop with an error, the answer is about the text before that point.
bool isXMLDepthWithin(const char* text, int limit);

// Parses terminated text (text[size] == 0) and drives the handler; throws GenericException naming
// `filename` when the text is malformed or nests deeper than MaxElementDepth. The text is changed.
void parseXMLText(XMLHandler& handler, char* text, size_t size, const String& filename);

}  // namespace ZGUI
