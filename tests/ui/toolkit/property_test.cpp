// Tests of properties: the text helpers, lookup by hash through class tables, and set/get by name.
#include "zgui/property_helper.h"
#include "zgui/image.h"
#include "zgui/imageset.h"
#include "zgui/imageset_manager.h"
#include "zgui/property_set.h"
#include "zgui/xml_serializer.h"

#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace ZGUI;

namespace {

TEST(PropertyHelper, BoolsAndNumbers) {
    // Just "true" and "True" count as true. "TRUE" and "1" do not, so layouts have to use one of
    // those two spellings.
    struct Case {
        const char* text;
        bool value;
    } bools[] = {{"TRUE", false}, {"true", true}, {"True", true}, {"1", false}, {"", false}};
    for (const Case& c : bools) EXPECT_EQ(PropertyHelper::stringToBool(c.text), c.value) << c.text;
    EXPECT_EQ(PropertyHelper::floatToString(0.5f), "0.5");
    EXPECT_EQ(PropertyHelper::udimToString(UDim(0.5f, 10)), "{0.5,10}");
    EXPECT_EQ(PropertyHelper::boolToString(false), "False");
    // Numbers are read from the front: leading blanks are skipped and reading stops at the first
    // character that doesn't fit, so " -12x" gives -12. Text without a number gives 0.
    EXPECT_EQ(PropertyHelper::stringToInt(" -12x"), -12);
    EXPECT_EQ(PropertyHelper::stringToUint("nothing"), 0u);
    // The sides are written as left, top, right, bottom, each as a {scale,offset} pair.
    EXPECT_EQ(PropertyHelper::urectToString(URect(UDim(0, 1), UDim(0.5f, 2), UDim(1, 0), UDim(1, -3))),
              "{{0,1},{0.5,2},{1,0},{1,-3}}");
}

// Sets the global layout scale for the length of a scope. The helper holds a pointer to d_scale,
// so the guard must outlive the conversions that use it. The destructor clears the pointer even
// when a test returns early, which keeps later tests unscaled. Guards must not overlap, since the
// first to end clears the scale for both.
class ScaleGuard {
public:
    explicit ScaleGuard(float scale) : d_scale(scale) { PropertyHelper::ms_valueScale = &d_scale; }
    ~ScaleGuard() { PropertyHelper::ms_valueScale = nullptr; }

private:
    float d_scale;
};

// With a scale of 2 the pixel part of a UDim doubles and the relative part stays: { 0.5 , 10 }
// becomes 0.5 and 20. Sizes, rectangles and plain floats are scaled too, vectors of three are not.
// Blanks inside the braces are accepted.
TEST(PropertyHelper, LayoutScaleMultipliesPixelsOnly) {
    ScaleGuard scale(2.0f);
    EXPECT_EQ(PropertyHelper::stringToUDim(" { 0.5 , 10 } "), UDim(0.5f, 20));
    EXPECT_EQ(PropertyHelper::stringToUVector2("{{0.5,1},{0.25,2}}"), UVector2(UDim(0.5f, 2), UDim(0.25f, 4)));
    EXPECT_EQ(PropertyHelper::stringToVector3("x:1 y:2 z:3"), Vector3(1, 2, 3));
    EXPECT_EQ(PropertyHelper::stringToSize("w:3 h:4"), Size(6, 8));
    EXPECT_EQ(PropertyHelper::stringToRect("l:1 t:2 r:3 b:4"), Rect(2, 4, 6, 8));
    EXPECT_FLOAT_EQ(PropertyHelper::stringToFloat("1.5"), 3.0f);
}

TEST(PropertyHelper, Colours) {
    EXPECT_EQ(PropertyHelper::stringToColour("FF00FF00").getARGB(), 0xFF00FF00u);
    // Text that is no hex number gives opaque black, not transparent black.
    EXPECT_EQ(PropertyHelper::stringToColour("zz").getARGB(), 0xFF000000u);
    EXPECT_EQ(PropertyHelper::colourToString(colour(0x0000ABCDu)), "0000ABCD");
    // A single colour without corner names fills all four corners.
    ColourRect all = PropertyHelper::stringToColourRect("FF00FF00");
    EXPECT_TRUE(all.isMonochromatic());
    EXPECT_EQ(all.d_bottom_right.getARGB(), 0xFF00FF00u);
    // Naming just one corner leaves the other three at opaque black; the given colour does not
    // spread to them.
    ColourRect tl = PropertyHelper::stringToColourRect("tl:FFFF0000");
    EXPECT_EQ(tl.d_top_left.getARGB(), 0xFFFF0000u);
    EXPECT_EQ(tl.d_top_right.getARGB(), 0xFF000000u);
    EXPECT_EQ(tl.d_bottom_left.getARGB(), 0xFF000000u);
    EXPECT_EQ(tl.d_bottom_right.getARGB(), 0xFF000000u);
    EXPECT_EQ(PropertyHelper::colourRectToString(tl), "tl:FFFF0000 tr:FF000000 bl:FF000000 br:FF000000");
}

TEST(PropertyHelper, ImageHashIds) {
    ImageHashId id = PropertyHelper::stringToImageHashId("set:ab image:a");
    // The hash multiplies by 31 and adds the next character: "ab" gives 97 * 31 + 98 = 3105, and
    // "a" alone gives 97.
    EXPECT_EQ(id.d_imagesetHash, 3105u);
    EXPECT_EQ(id.d_imageHash, 97u);
    // Without the image part the whole id is zero, even though the set was named.
    EXPECT_EQ(PropertyHelper::stringToImageHashId("set:ab"), (ImageHashId{0, 0}));
    // The hashes are printed as signed numbers, so 0xFFFFFFFF comes out as -1.
    EXPECT_EQ(PropertyHelper::imageHashIdToHashString(ImageHashId{0xFFFFFFFFu, 97}), "s:-1 i:97");
}

// A receiver with one float and a class table of its own.
class Widget : public PropertySet {
public:
    float d_value = 0;
    // The class table is asked first, so its properties win over those that the base class finds
    // for the single object.
    Property* findProperty(const String& name) const override {
        if (Property* p = findInMap(classTable(), name)) return p;
        return PropertySet::findProperty(name);
    }
    static PropertyMap& classTable();
};

// Keeps no value of its own: it reads and writes d_value of the receiver, so one object can serve
// all widgets. The casts are unchecked, so it may be used with Widget receivers only.
class ValueProperty : public Property {
public:
    explicit ValueProperty(const char* name, bool writes = true) : Property(name, "A value.", "float", "0", writes) {}
    String get(const PropertyReceiver* r) const override {
        return PropertyHelper::floatToString(static_cast<const Widget*>(r)->d_value);
    }
    void set(PropertyReceiver* r, const String& v) override {
        static_cast<Widget*>(r)->d_value = PropertyHelper::stringToFloat(v);
    }
};

// Keeps the text in itself and ignores the receiver, so all sets that hold this object share one
// value.
class TextProperty : public Property {
public:
    TextProperty() : Property("Text", "Some text.", "string", "", true) {}
    String get(const PropertyReceiver*) const override { return d_text; }
    void set(PropertyReceiver*, const String& v) override { d_text = v; }
    String d_text;
};

// The table stores pointers, so the properties are static as well and exist before it. Being
// declared first, they are also destroyed after it. The empty check fills the table on the first
// call alone.
PropertyMap& Widget::classTable() {
    static ValueProperty value("Value");
    static ValueProperty hidden("Hidden", false);
    static PropertyMap table;
    if (table.empty()) {
        PropertySet::registerProperty(&value, table);
        PropertySet::registerProperty(&hidden, table);
    }
    return table;
}

class PropertySetTest : public zgui_test::SystemFixture {};

TEST_F(PropertySetTest, GetAndSetThroughTheClassTable) {
    Widget w;
    w.setProperty("Value", "2.5");
    EXPECT_FLOAT_EQ(w.d_value, 2.5f);
    EXPECT_EQ(w.getProperty("Value"), "2.5");
    // The default is "0", so 2.5 does not count as default.
    EXPECT_FALSE(w.isPropertyDefault("Value"));
    EXPECT_EQ(w.getPropertyHelp("Value"), "A value.");
    EXPECT_TRUE(d_log->lines().empty());
}

TEST_F(PropertySetTest, AbsentNamesLogAndAnswerNeutrally) {
    Widget w;
    EXPECT_EQ(w.getProperty("Nope"), "");
    EXPECT_TRUE(d_log->contains("There is no Property named 'Nope' available in the get."));
    w.setProperty("Nope", "1");
    EXPECT_FALSE(w.isPropertyDefault("Nope"));
    EXPECT_EQ(w.getPropertyDefault("Nope"), "");
    // Three calls use the "set" message: setProperty, isPropertyDefault and getPropertyDefault.
    // Only getProperty has the "get" wording.
    EXPECT_EQ(d_log->count("There is no Property named 'Nope' available in the set."), 3u);
}

TEST_F(PropertySetTest, AddPropertyRefusesNamesTheClassAlreadyHas) {
    Widget w;
    ValueProperty again("Value");
    // The name is already taken through the class table, though nothing was added to this object
    // yet, so the addition is refused and logged.
    w.addProperty(&again);
    EXPECT_TRUE(d_log->contains("A Property named 'Value' already exists in the PropertySet."));
    w.addProperty(nullptr);
    EXPECT_TRUE(d_log->contains("The given Property object pointer is invalid."));
    TextProperty text;
    w.addProperty(&text);
    w.setProperty("Text", "hi");
    EXPECT_EQ(w.getProperty("Text"), "hi");
    w.removeProperty("Text");
    EXPECT_FALSE(w.isPropertyPresent("Text"));
}

TEST_F(PropertySetTest, RegisterKeepsTheFirstOfOneName) {
    PropertyMap table;
    ValueProperty first("Same"), second("Same");
    PropertySet::registerProperty(&first, table);
    PropertySet::registerProperty(&second, table);
    EXPECT_EQ(table.size(), 1u);
    // The table is keyed by the hash of the name, and an entry already there is not overwritten,
    // so the second object is ignored.
    EXPECT_EQ(table.begin()->second, &first);
}

TEST_F(PropertySetTest, ReferenceMapIsSetOnce) {
    Widget w;
    PropertyMap a, b;
    TextProperty text;
    PropertySet::registerProperty(&text, a);
    w.setPropertyReference(&a);
    // The second map is refused with a log line and the first stays in force. As b is empty,
    // finding Text shows that a is still used.
    w.setPropertyReference(&b);
    EXPECT_TRUE(d_log->contains("Dumplicate property reference!."));
    EXPECT_EQ(w.findProperty("Text"), &text);
}

TEST_F(PropertySetTest, HashMismatchIsLoggedButTheFindStands) {
    // A table filed under a colliding name: "Aa" and "BB" share one hash, so this one matches...
    Widget w;
    PropertyMap table;
    ValueProperty bb("BB");
    // Both names hash to 2112: 65 * 31 + 97 for "Aa" and 66 * 31 + 66 for "BB". The lookup
    // compares hashes and not names, so asking for "Aa" returns the property BB with no complaint.
    table[String("Aa").get_hash_val()] = &bb;
    w.setPropertyReference(&table);
    EXPECT_EQ(w.findProperty("Aa"), &bb);
    EXPECT_TRUE(d_log->lines().empty());
    // ...while one filed under another hash is reported.
    PropertyMap wrong;
    wrong[String("x").get_hash_val()] = &bb;
    // A fresh object is needed because the reference map can be set just once for each.
    Widget w2;
    w2.setPropertyReference(&wrong);
    // The mismatch, 2112 for BB against 120 for x, is only reported; the property filed under the
    // key is still returned.
    EXPECT_EQ(w2.findProperty("x"), &bb);
    EXPECT_TRUE(d_log->contains("Wrong hash val of pro key: BB hash val: 2112 In pro: x hash val: 120"));
    EXPECT_TRUE(d_log->contains("Wrong name of pro: BB hash val: 2112"));
}

TEST_F(PropertySetTest, CopyAndWriteXml) {
    Widget source, target;
    TextProperty text;
    ValueProperty quiet("Quiet", false);
    target.addProperty(&text);
    target.addProperty(&quiet);
    text.d_text = "a\nb";
    source.d_value = 7;
    target.copyPropertiesFrom(source);
    std::ostringstream out;
    {
        // The inner scope ends the serializer before the stream's contents are compared.
        XMLSerializer xml(out, 4);
        text.writeXMLToStream(&target, xml);
        // Created with writes set to false, this property adds nothing to the output.
        quiet.writeXMLToStream(&target, xml);
        // Text with a line break is written as the element's content; text without one goes into
        // the Value attribute, where the quote has to be escaped.
        text.d_text = "v\"";
        text.writeXMLToStream(&target, xml);
    }
    EXPECT_EQ(out.str(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Property Name=\"Text\" >a\nb</Property>\n"
              "<Property Name=\"Text\" Value=\"v&quot;\" />\n");
}

}  // namespace

TEST_F(PropertySetTest, ImagesByHashText) {
    Imageset& set = ImagesetManager::getSingleton().createFromMemory("Hs", nullptr, 16, 16, 0);
    set.defineImage("dot", Rect(0, 0, 1, 1), Point(0, 0));
    const Image* dot = set.getImage("dot");
    // The names are turned into hashes and then into the "s:... i:..." text, which is the form the
    // calls below take.
    const String hashes = PropertyHelper::imageHashIdToHashString(PropertyHelper::stringToImageHashId("set:Hs image:dot"));
    EXPECT_EQ(PropertyHelper::hashStringToImage(hashes), dot);
    EXPECT_EQ(PropertyHelper::imageHashIdToImageString(hashes), "set:Hs image:dot");
    // A missing image part, hashes that match no set and the name form instead of the hash form
    // each give no image.
    for (const char* bad : {"", "s:1", "s:1 i:2", "set:Hs image:dot"})
        EXPECT_EQ(PropertyHelper::hashStringToImage(bad), nullptr) << bad;
}
