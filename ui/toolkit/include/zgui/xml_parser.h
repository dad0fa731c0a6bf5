// The parser every XML loader of the toolkit goes through: it reads a file of a resource group
// and calls a handler at the start and end of every element. Main (UI) thread only.
#pragma once

#include "zgui/property_set.h"
#include "zgui/string.h"

namespace ZGUI {

class XMLHandler;

class XMLParser : public PropertySet {
public:
    XMLParser();
    ~XMLParser() override;

    // Initialises once; returns whether the parser is ready.
    bool initialise();
    void cleanup();
    const String& getIdentifierString() const { return d_identifierString; }

    // Parses the whole file and drives the handler; the schema is not validated. A malformed file
    // makes no handler call and throws GenericException.
    virtual void parseXMLFile(XMLHandler& handler, const String& filename, const String& schemaName,
                              const String& resourceGroup) = 0;

protected:
    virtual bool initialiseImpl() = 0;
    virtual void cleanupImpl() = 0;

    String d_identifierString;
    bool d_initialised;
};

// The parser module: the System makes its parser here when it is given none.
XMLParser* createParser();
void destroyParser(XMLParser* parser);

}  // namespace ZGUI
