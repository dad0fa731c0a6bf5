// Tests of the XML parser: callback order, verbatim attribute text, malformed and deep files.
#include "ui/toolkit/xmlparser/expat_parser.h"
#include "zgui/exceptions.h"
#include "zgui/xml_attributes.h"

#include "tests/support/temp_dir.h"
#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZGUI;

namespace {

// Records "start name a=v ..." and "end name"; element names as their code points in hex when not ASCII.
class RecordingHandler : public XMLHandler {
public:
    // Only the names a, b and u are looked up, in that fixed order, so a recorded line does not
    // depend on how the attributes are stored. An attribute with another name leaves no trace in
    // the record.
    void elementStart(const String& element, const XMLAttributes& attributes) override {
        std::string line = "start " + show(element);
        for (const char* name : {"a", "b", "u"})
            if (attributes.exists(name)) line += std::string(" ") + name + "=" + show(attributes.getValue(name));
        d_calls.push_back(line);
        if (element == "u") d_codePoints = attributes.getValue("u");
    }
    void elementEnd(const String& element) override { d_calls.push_back("end " + show(element)); }
    void text(const String&) override { d_calls.push_back("text"); }

    // Units of 0x80 and above are written as upper-case hex in angle brackets, which keeps decoded
    // text apart from raw bytes: U+4E2D gives "<4E2D>", while the two bytes C3 A9 taken one by one
    // give "<C3><A9>".
    static std::string show(const String& s) {
        std::string out;
        for (String::size_type i = 0; i < s.length(); ++i) {
            if (s[i] < 0x80) {
                out += char(s[i]);
            } else {
                char buf[16];
                snprintf(buf, sizeof buf, "<%X>", unsigned(s[i]));
                out += buf;
            }
        }
        return out;
    }

    std::vector<std::string> d_calls;
    String d_codePoints;
};

// Counts the containers the parser hands back.
class CountingProvider : public DefaultResourceProvider {
public:
    // Counts first, then lets the base class do the real release, so counting does not change the
    // container's lifetime.
    void unloadRawDataContainer(RawDataContainer& data) override {
        ++d_unloads;
        DefaultResourceProvider::unloadRawDataContainer(data);
    }
    int d_unloads = 0;
};

class XMLParserTest : public ::testing::Test {
protected:
    // The system is handed pointers to the fixture's own provider and log, so it must not outlive
    // them. Group "xml" is mapped to the temporary directory, which is how a bare file name passed
    // to the parser finds what parse() wrote.
    void SetUp() override {
        d_system = &System::create(&d_provider, nullptr);
        d_system->setLogSink(&d_log);
        d_provider.setResourceGroupDirectory("xml", d_dir.path().c_str());
    }
    // Runs before the fixture's members are destroyed, so the provider and the log still exist
    // while the system shuts down.
    void TearDown() override { System::destroy(); }

    // Writes the content to disk and parses it through the resource provider, so loading and
    // unloading are exercised too. A parse error leaves as an exception.
    std::vector<std::string> parse(const std::string& name, const std::string& content) {
        znvtest::WriteFile(d_dir / name, content);
        RecordingHandler handler;
        // No test writes Test.xsd, so these parses have to work without the schema file being
        // there.
        d_system->getXMLParser()->parseXMLFile(handler, name.c_str(), "Test.xsd", "xml");
        return handler.d_calls;
    }
    // The message of the parse error, or "" when the file parsed; `calls` gets the callbacks.
    std::string parseError(const std::string& content, std::vector<std::string>* calls = nullptr) {
        try {
            std::vector<std::string> made = parse("bad.xml", content);
            if (calls) *calls = made;
        } catch (const GenericException& e) {
            // Only GenericException becomes a message; an exception of another type escapes and
            // fails the test.
            return e.getMessage().c_str();
        }
        return "";
    }

    znvtest::TempDir d_dir;
    CountingProvider d_provider;
    zgui_test::CapturingLogger d_log;
    System* d_system = nullptr;
};

TEST_F(XMLParserTest, IdentifiesItself) {
    XMLParser* parser = d_system->getXMLParser();
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(parser->getIdentifierString(), "ZGUI::ExpatParser - Official expat based parser module for ZGUI");
    EXPECT_TRUE(parser->initialise());
}

// An empty element written as <a/> must give the same start and end pair as <b></b>.
TEST_F(XMLParserTest, CallsInDocumentOrder) {
    EXPECT_EQ(parse("order.xml", "<?xml version=\"1.0\"?>\n<root><a/><b></b></root>"),
              (std::vector<std::string>{"start root", "start a", "end a", "start b", "end b", "end root"}));
    // The second <s/> stands beside the root <r>, so more than one top-level element has to be
    // accepted.
    EXPECT_EQ(parse("nested.xml", "<r><x><y/></x><z/></r><s/>"),
              (std::vector<std::string>{"start r", "start x", "start y", "end y", "end x", "start z", "end z", "end r",
                                        "start s", "end s"}));
    // Two files were parsed, so two containers must have been unloaded; gtest builds a new fixture
    // for each test, so the count starts at 0.
    EXPECT_EQ(d_provider.d_unloads, 2);
}

TEST_F(XMLParserTest, AttributesArriveAsWritten) {
    // References stay untranslated; text, comments, CDATA and instructions make no call.
    EXPECT_EQ(parse("text.xml", "<!DOCTYPE r [<!ENTITY e 'x'>]><r a=\"a&amp;b\" b='&#65;'>text<!-- <c/> -->"
                                "<![CDATA[<d/>]]><?pi <e/>?>more</r>"),
              (std::vector<std::string>{"start r a=a&amp;b b=&#65;", "end r"}));
    // Attribute text is UTF-8; element names are taken byte by byte.
    RecordingHandler handler;
    // The bytes E4 B8 AD are the UTF-8 form of U+4E2D. The "!" also ends the \xAD escape: a hex
    // digit in its place would be read as part of the escape.
    znvtest::WriteFile(d_dir / "utf8.xml", "<u u=\"\xE4\xB8\xAD!\"/><\xC3\xA9/>");
    d_system->getXMLParser()->parseXMLFile(handler, "utf8.xml", "", "xml");
    EXPECT_EQ(handler.d_calls, (std::vector<std::string>{"start u u=<4E2D>!", "end u", "start <C3><A9>", "end <C3><A9>"}));
}

TEST_F(XMLParserTest, MalformedFilesMakeNoCall) {
    struct Case {
        const char* content;
        const char* error;
    } cases[] = {
        {"<root><a x=\"1\"></a></root", "expected >"},
        {"<root><a></a>", "unexpected end of data"},
        {"text<root/>", "expected <"},
        {"<root a></root>", "expected ="},
        {"<root a=\"1></root>", "expected ' or \""},
        {"<root><//></root>", "expected >"},
        {"< root/>", "expected element name"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> calls;
        const std::string message = parseError(c.content, &calls);
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // the message begins with this text. What follows "at line " is not compared here.
        EXPECT_EQ(message.rfind(std::string("ExpatParser::parseXMLFile - XML Parsing error '") + c.error + "' at line ", 0),
                  0u)
            << c.content << " -> " << message;
        EXPECT_NE(message.find(". File name is bad.xml"), std::string::npos) << message;
        EXPECT_TRUE(calls.empty()) << c.content;
    }
    // Every container went back, the failed ones too.
    EXPECT_EQ(d_provider.d_unloads, int(sizeof cases / sizeof cases[0]));
}

// The text after "at line" is taken from the file at the point of failure, here the run of x, and
// is not a line number. With 10000 of them in the input, a message under 400 characters shows that
// the excerpt is cut.
TEST_F(XMLParserTest, ErrorMessageQuotesABoundedExcerpt) {
    const std::string message = parseError("<root/" + std::string(10000, 'x'));
    ASSERT_NE(message, "");
    EXPECT_LT(message.size(), 400u);
    EXPECT_NE(message.find("'expected >' at line xxxx"), std::string::npos) << message;
}

TEST_F(XMLParserTest, FilesEndingMidTokenStayInsideTheirBytes) {
    // The provider's terminator is all that ends these texts (checked under AddressSanitizer).
    for (const char* content : {"<root", "<root a=\"", "<root a", "<root><!--", "<root><![CDATA[", "<?pi", "<!DOCTYPE r [",
                                "<root></", "<root>text", "\xEF\xBB"}) {
        // Asks for some parse error, not a particular one. The last text, EF BB, is the first two
        // bytes of the three-byte UTF-8 byte order mark.
        EXPECT_NE(parseError(content), "") << content;
    }
}

// Neither case throws: an empty file parses without a callback, and a missing one is reported only
// through the log.
TEST_F(XMLParserTest, EmptyOrMissingFilesMakeNoCall) {
    EXPECT_TRUE(parse("empty.xml", "").empty());
    RecordingHandler handler;
    d_system->getXMLParser()->parseXMLFile(handler, "missing.xml", "", "xml");
    EXPECT_TRUE(handler.d_calls.empty());
    EXPECT_TRUE(d_log.contains("DefaultResourceProvider::load - missing.xml does not exist"));
}

TEST_F(XMLParserTest, DeepNestingIsRefusedBeforeParsing) {
    // Each level opens one real element and adds three decoys: <b> in an attribute value, <c> in a
    // comment and <d> in CDATA. If the depth check counted a decoy, the nest of exactly
    // MaxElementDepth levels below would be refused.
    auto nest = [](int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += "<a q='<b>'><!-- <c> --><![CDATA[<d>]]>";
        for (int i = 0; i < depth; ++i) s += "</a>";
        return s;
    };
    std::vector<std::string> calls;
    EXPECT_EQ(parseError(nest(ExpatParser::MaxElementDepth), &calls), "");
    // One start and one end for each real element; the decoys add nothing.
    EXPECT_EQ(calls.size(), size_t(2 * ExpatParser::MaxElementDepth));
    calls.clear();
    const std::string message = parseError(nest(ExpatParser::MaxElementDepth + 1), &calls);
    EXPECT_EQ(message.rfind("ExpatParser::parseXMLFile - XML Parsing error 'elements nested too deeply'", 0), 0u)
        << message;
    EXPECT_TRUE(calls.empty());
    // Far deeper than any stack would take.
    EXPECT_NE(parseError(nest(100000)), "");
}

// A parser must start again after cleanup, and destroyParser must accept both a parser that is
// still initialised and a null pointer.
TEST_F(XMLParserTest, CleanupAndInitialise) {
    XMLParser* parser = createParser();
    EXPECT_TRUE(parser->initialise());
    parser->cleanup();
    EXPECT_TRUE(parser->initialise());
    destroyParser(parser);
    destroyParser(nullptr);
}

}  // namespace
