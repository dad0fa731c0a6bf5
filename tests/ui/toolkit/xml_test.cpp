// Tests of XML attributes and the XML serializer.
#include "zgui/xml_attributes.h"
#include "zgui/xml_serializer.h"

#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace ZGUI;

namespace {

// The base fixture supplies d_log, through which the tests see what a failed conversion reports.
class XMLAttributesTest : public zgui_test::SystemFixture {};

// Leading blanks are skipped and reading stops at the first character that is no digit, so "12abc"
// gives 12 and " 7" gives 7. Only text with no number at the front falls back to the default.
TEST_F(XMLAttributesTest, Integers) {
    XMLAttributes attrs;
    attrs.add("a", "12abc");
    attrs.add("b", "abc");
    attrs.add("c", " 7");
    EXPECT_EQ(attrs.getValueAsInteger("a", -1), 12);
    EXPECT_EQ(attrs.getValueAsInteger("c", -1), 7);
    EXPECT_EQ(attrs.getValueAsInteger("missing", -1), -1);
    // An absent attribute returns the default silently. This check has to come before the next
    // call, which does log.
    EXPECT_TRUE(d_log->lines().empty());
    EXPECT_EQ(attrs.getValueAsInteger("b", -1), -1);
    EXPECT_TRUE(d_log->contains(
        "XMLAttributes::getValueAsInteger - failed to convert attribute 'b' with value 'abc' to integer."));
}

TEST_F(XMLAttributesTest, FloatsAndBools) {
    XMLAttributes attrs;
    attrs.add("f", "2.5px");
    attrs.add("bad", "x");
    attrs.add("yes", "yes");
    attrs.add("upper", "TRUE");
    attrs.add("one", "1");
    attrs.add("False", "False");
    EXPECT_FLOAT_EQ(attrs.getValueAsFloat("f"), 2.5f);
    EXPECT_FLOAT_EQ(attrs.getValueAsFloat("bad", 3.0f), 3.0f);
    EXPECT_TRUE(d_log->contains("XMLAttributes::getValueAsFloat - failed to convert attribute 'bad' with value 'x' to float."));
    EXPECT_TRUE(attrs.getValueAsBool("one"));
    // The default is true here, so a false result can come only from the text "False" being
    // recognised. "TRUE" further down is not recognised and yields its default.
    EXPECT_FALSE(attrs.getValueAsBool("False", true));
    EXPECT_TRUE(attrs.getValueAsBool("yes", true));
    EXPECT_TRUE(d_log->contains(
        "XMLAttributes::getValueAsInteger - failed to convert attribute 'yes' with value 'yes' to bool."));
    EXPECT_FALSE(attrs.getValueAsBool("upper", false));
    EXPECT_TRUE(d_log->contains("with value 'TRUE' to bool."));
}

TEST_F(XMLAttributesTest, AddReplacesAndAbsentValues) {
    XMLAttributes attrs;
    attrs.add("n", "1");
    attrs.add("n", "2");
    EXPECT_EQ(attrs.getCount(), 1u);
    EXPECT_EQ(attrs.getValue("n"), "2");
    EXPECT_EQ(attrs.getValueAsString("m", "def"), "def");
    // Must precede getValue("m"), which logs the missing name, whereas getValueAsString just
    // returns its default.
    EXPECT_TRUE(d_log->lines().empty());
    EXPECT_EQ(attrs.getValue("m"), "");
    EXPECT_TRUE(d_log->contains("XMLAttributes::getValue - no value exists for an attribute named 'm'."));
    // Colliding names are still two attributes: the map compares text.
    attrs.add("Aa", "x");
    // With a hash that multiplies by 31, both names come to 2112: 65 * 31 + 97 for "Aa" and 66 *
    // 31 + 66 for "BB".
    attrs.add("BB", "y");
    EXPECT_EQ(attrs.getValue("Aa"), "x");
    EXPECT_EQ(attrs.getValue("BB"), "y");
}

// The blank before each ">" of an opening tag is part of the expected output, and the last line
// end is written by the serializer's destructor.
const char kSample[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "\n"
    "<GUILayout >\n"
    "    <Window Type=\"DefaultWindow\" Name=\"Root\" >\n"
    "        <Property Name=\"Alpha\" Value=\"0.5\" />\n"
    "    </Window>\n"
    "</GUILayout>\n";

// Property gets no content, so its closeTag() ends it with "/>"; the other two closes write full
// end tags.
void writeSample(XMLSerializer& xml) {
    xml.openTag("GUILayout")
        .openTag("Window")
        .attribute("Type", "DefaultWindow")
        .attribute("Name", "Root")
        .openTag("Property")
        .attribute("Name", "Alpha")
        .attribute("Value", "0.5")
        .closeTag()
        .closeTag()
        .closeTag();
}

TEST(XMLSerializer, IndentedSample) {
    std::ostringstream out;
    {
        XMLSerializer xml(out, 4);
        writeSample(xml);
        // All three tags are closed by now, so the count is of tags opened so far and not of tags
        // still open.
        EXPECT_EQ(xml.getTagCount(), 3u);
        EXPECT_TRUE(xml);
    }
    EXPECT_EQ(out.str(), kSample);
}

TEST(XMLSerializer, AttributeAfterCloseStopsAllOutput) {
    std::ostringstream out;
    {
        XMLSerializer xml(out, 4);
        writeSample(xml);
        // No tag is open to take the attribute, which puts the serializer into its failed state;
        // the openTag() after it then neither writes nor counts.
        xml.attribute("Late", "1");
        EXPECT_FALSE(xml);
        xml.openTag("More").closeTag();
        EXPECT_EQ(xml.getTagCount(), 3u);
    }
    // Everything but the destructor's final line end.
    EXPECT_EQ(out.str(), std::string(kSample, sizeof(kSample) - 2));
}

TEST(XMLSerializer, TextAndEscaping) {
    std::ostringstream out;
    {
        XMLSerializer xml(out, 2);
        // A line break in text is kept as it is, and the end tag follows the text directly without
        // indentation.
        xml.openTag("a").text("x<y>&'\"\nz").closeTag();
        // In an attribute value the line break becomes two characters, a backslash and an n.
        xml.openTag("b").attribute("v", "1\n2<").closeTag();
        xml.closeTag();  // nothing open: nothing written
    }
    EXPECT_EQ(out.str(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<a >x&lt;y&gt;&amp;&apos;&quot;\nz</a>\n"
              "<b v=\"1\\n2&lt;\" />\n");
}

TEST(XMLSerializer, FailedStreamWritesNothingMore) {
    std::ostringstream out;
    // The stream is already bad when the serializer is built, so it must report failure before the
    // first tag.
    out.setstate(std::ios_base::badbit);
    XMLSerializer xml(out, 4);
    EXPECT_FALSE(xml);
    xml.openTag("a");
    EXPECT_EQ(xml.getTagCount(), 0u);
}

}  // namespace
