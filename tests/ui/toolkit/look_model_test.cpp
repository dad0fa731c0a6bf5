// Tests of the look model's values: enumeration names, dimensions, component areas and
// look-defined properties.
#include "zgui/widget_look_feel.h"
#include "zgui/widget_look_manager.h"
#include "zgui/theme/theme_dimensions.h"
#include "zgui/theme/theme_property_definitions.h"

#include "tests/support/zgui_look_kit.h"
#include "tests/ui/toolkit/text_test_support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ZGUI;

namespace {

// The look model's values are checked here mostly as numbers, without drawing: words turn into
// enumeration values, dimensions and areas resolve to pixels, and properties are set and read
// back. Most expected numbers follow from the 200 x 100 window made in SetUp, against which
// relative parts are resolved. Dimensions and areas can be given property definitions to read
// their values from, and those definitions keep values per window. Failed lookups are expected to
// give zero or empty results plus a log entry.
class LookModelTest : public zgui_text_test::MonoFontFixture {
protected:
    void SetUp() override {
        MonoFontFixture::SetUp();
        // Many expected values below are worked out from this size: a relative 0.5 means 100
        // across and 50 down.
        d_wnd = zgui_test::makeLookWindow("Main", 200, 100);
    }
    Window* d_wnd = nullptr;
};

// Takes edges, not sizes: the last two numbers are right and bottom.
void lookModelExpectRect(const Rect& r, float left, float top, float right, float bottom) {
    EXPECT_FLOAT_EQ(r.d_left, left);
    EXPECT_FLOAT_EQ(r.d_top, top);
    EXPECT_FLOAT_EQ(r.d_right, right);
    EXPECT_FLOAT_EQ(r.d_bottom, bottom);
}

// Needs no window or font, so it is a plain TEST without the fixture. One word can have a
// different number in each table: "CentreAligned" is 1 as a horizontal format but 2 as a
// horizontal text format. A word that a table lacks gives 0, and matching is exact, so a
// lower-case first letter or a leading space also gives 0.
TEST(LookEnumNames, WordsMapToTheirTablesValues) {
    struct Case {
        const char* text;
        // The columns follow the order of the checks in the loop below; keep the two in step when
        // adding one.
        int vertFormat, horzFormat, vertAlign, horzAlign, vertText, horzText;
    };
    const Case cases[] = {
        {"CentreAligned", 1, 1, 1, 1, 1, 2},   {"RightAligned", 0, 2, 0, 2, 0, 1},
        {"BottomAligned", 2, 0, 2, 0, 2, 0},   {"Stretched", 3, 3, 0, 0, 0, 0},
        {"Tiled", 4, 4, 0, 0, 0, 0},           {"Justified", 0, 0, 0, 0, 0, 3},
        {"TopAligned", 0, 0, 0, 0, 0, 0},      {"LeftAligned", 0, 0, 0, 0, 0, 0},
        {"centreAligned", 0, 0, 0, 0, 0, 0},   {" CentreAligned", 0, 0, 0, 0, 0, 0},
        {"WordWrapCentreAligned", 0, 0, 0, 0, 0, 6}, {"", 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(int(stringToVerticalFormatting(c.text)), c.vertFormat);
        EXPECT_EQ(int(stringToHorizontalFormatting(c.text)), c.horzFormat);
        EXPECT_EQ(stringToVerticalAlignment(c.text), c.vertAlign);
        EXPECT_EQ(stringToHorizontalAlignment(c.text), c.horzAlign);
        EXPECT_EQ(int(stringToVerticalTextFormatting(c.text)), c.vertText);
        EXPECT_EQ(int(stringToHorizontalTextFormatting(c.text)), c.horzText);
    }
    // The same word is looked up in two unrelated tables, so "LeftEdge" is a dimension type here
    // and frame image number 5 on the next line.
    EXPECT_EQ(stringToDimensionType("LeftEdge"), DT_LEFT_EDGE);
    EXPECT_EQ(int(stringToFrameImageComponent("LeftEdge")), 5);
    EXPECT_EQ(stringToDimensionType("BottomEdge"), DT_BOTTOM_EDGE);
    EXPECT_EQ(int(stringToFrameImageComponent("BottomEdge")), 8);
    EXPECT_EQ(stringToDimensionType("Invalid"), DT_INVALID);
    EXPECT_EQ(dimensionTypeToString(10), "Invalid");
    // A number far outside the table must give the fallback name and not read past its end.
    EXPECT_EQ(dimensionTypeToString(99), "Invalid");
    EXPECT_EQ(dimensionTypeToString(8), "XOffset");
    EXPECT_EQ(stringToFontMetricType("HorzExtent"), FMT_HORZ_EXTENT);
    // Empty text falls back to the horizontal extent, so it cannot be told apart from a real
    // "HorzExtent".
    EXPECT_EQ(stringToFontMetricType(""), FMT_HORZ_EXTENT);
    EXPECT_EQ(fontMetricTypeToString(7), "LineSpacing");
    EXPECT_EQ(stringToDimensionOperator("Divide"), DOP_DIVIDE);
    EXPECT_EQ(stringToDimensionOperator("divide"), DOP_NOOP);
    EXPECT_EQ(stringToImageryRenderMode("Gray"), IRM_GRAY);
    EXPECT_EQ(stringToImageryRenderMode("gray"), IRM_NORMAL);
    EXPECT_EQ(stringToImageryRenderMode("Grey"), IRM_NORMAL);
    EXPECT_TRUE(isUVector2Type("UVector2"));
    EXPECT_FALSE(isUVector2Type("uvector2"));
}

// Each dimension combines its own value with the finished value of its operand. So 8 / (4 * 2) =
// 1, where working from left to right would give (8 / 4) * 2 = 4.
TEST_F(LookModelTest, DimensionChainsApplyRightToLeft) {
    AbsoluteDim ten(10);
    ten.setDimensionOperator(DOP_SUBTRACT);
    ten.setOperand(AbsoluteDim(4));
    EXPECT_FLOAT_EQ(ten.getValue(*d_wnd), 6);

    // 8 Divide (4 Multiply 2)
    AbsoluteDim four(4);
    four.setDimensionOperator(DOP_MULTIPLY);
    four.setOperand(AbsoluteDim(2));
    AbsoluteDim eight(8);
    eight.setDimensionOperator(DOP_DIVIDE);
    eight.setOperand(four);
    EXPECT_FLOAT_EQ(eight.getValue(*d_wnd), 1);
    // The copy must carry the operator and the nested operands as well, or it would give 8 and not
    // 1.
    std::unique_ptr<BaseDim> copy(eight.clone());
    EXPECT_FLOAT_EQ(copy->getValue(*d_wnd), 1);

    // An operand without an operator is ignored.
    AbsoluteDim lone(3);
    lone.setOperand(AbsoluteDim(100));
    EXPECT_FLOAT_EQ(lone.getValue(*d_wnd), 3);
}

// The relative part uses the window, 0.5 * 200 + 10 = 110, or the container when one is passed,
// 0.5 * 300 + 10 = 160. The dimension type picks the axis: a Y offset takes half of the height,
// 50.
TEST_F(LookModelTest, UnifiedDimResolvesAgainstWindowOrContainer) {
    UnifiedDim half(UDim(0.5f, 10), DT_WIDTH);
    EXPECT_FLOAT_EQ(half.getValue(*d_wnd), 110);
    EXPECT_FLOAT_EQ(half.getValue(*d_wnd, Rect(0, 0, 300, 40)), 160);
    UnifiedDim tall(UDim(0.5f, 0), DT_Y_OFFSET);
    EXPECT_FLOAT_EQ(tall.getValue(*d_wnd), 50);
    UnifiedDim bad(UDim(1, 0), DT_INVALID);
    EXPECT_FLOAT_EQ(bad.getValue(*d_wnd), 0);
    EXPECT_TRUE(d_log->contains("UnifiedDim::getValue - unknown or unsupported DimensionType encountered."));
}

// The image is 40 - 10 = 30 wide. The plain form gives 30 + 5 = 35, and the container form adds
// the operand once more for 40. The container's size of 500 plays no part in either result.
TEST_F(LookModelTest, ContainerFormAppliesTheOperandOfANonUnifiedDimTwice) {
    Imageset& set = zgui_test::lookImageset();
    set.defineImage("Knob", Rect(10, 20, 40, 36), Point(0, 0));
    ImageDim width("Look", "Knob", DT_WIDTH);
    width.setDimensionOperator(DOP_ADD);
    width.setOperand(AbsoluteDim(5));
    EXPECT_FLOAT_EQ(width.getValue(*d_wnd), 35);
    EXPECT_FLOAT_EQ(width.getValue(*d_wnd, Rect(0, 0, 500, 500)), 40);
    // Edge types give the image's position in its imageset, not a size: left is 10 and bottom is
    // 36.
    EXPECT_FLOAT_EQ(ImageDim("Look", "Knob", DT_LEFT_EDGE).getValue(*d_wnd), 10);
    EXPECT_FLOAT_EQ(ImageDim("Look", "Knob", DT_BOTTOM_EDGE).getValue(*d_wnd), 36);
}

// The target is found by joining the window's name and the suffix, so the child has to be called
// "Main__auto_part__". An empty suffix means the window itself, and a target that does not exist
// counts as 0 and is logged.
TEST_F(LookModelTest, WidgetDimReadsTheTargetWindow) {
    Window* child = WindowManager::getSingleton().createWindow("DefaultWindow", "Main__auto_part__");
    d_wnd->addChildWindow(child);
    // The child's left edge is relative to its parent, 0.5 * 200 + 4 = 104, so it has to be
    // attached before it is measured.
    child->setArea(UDim(0.5f, 4), UDim(0, 6), UDim(0, 30), UDim(0, 20));
    EXPECT_FLOAT_EQ(WidgetDim("__auto_part__", DT_LEFT_EDGE).getValue(*d_wnd), 104);
    EXPECT_FLOAT_EQ(WidgetDim("__auto_part__", DT_WIDTH).getValue(*d_wnd), 30);
    EXPECT_FLOAT_EQ(WidgetDim("", DT_HEIGHT).getValue(*d_wnd), 100);
    EXPECT_FLOAT_EQ(WidgetDim("__auto_none__", DT_WIDTH).getValue(*d_wnd), 0);
    EXPECT_TRUE(d_log->contains("WidgetDim::getValue_impl(const Window& wnd) const: widget is null. "));
}

// Glyphs in this font advance by 10, so "abcd" measures 40 and the padding of 2 makes 42. An empty
// font name or text falls back to the window's own, while "xy" is measured in place of the
// window's text.
TEST_F(LookModelTest, FontDimMeasuresWithTheDrawnWindowsSize) {
    d_wnd->setFont(d_font);
    d_wnd->setFontSize(0);
    d_wnd->setText("abcd");
    EXPECT_FLOAT_EQ(FontDim("", "", "", FMT_HORZ_EXTENT, 2).getValue(*d_wnd), 42);
    EXPECT_FLOAT_EQ(FontDim("", "", "xy", FMT_HORZ_EXTENT, 0).getValue(*d_wnd), 20);
    EXPECT_FLOAT_EQ(FontDim("", "Mono", "", FMT_LINE_SPACING, 1).getValue(*d_wnd),
                    d_font->getLineSpacing(0, 0) + 1);
}

// The width is added to the left edge, 20 + 50 = 70, and the height to the top, 5 + 10 = 15. A
// container moves all four edges by its own corner, 100 and 40; its size has no effect on these
// absolute dimensions.
TEST_F(LookModelTest, AreasAddWidthToLeftAndMoveIntoContainers) {
    const ComponentArea a = zgui_test::lookArea(20, 5, 50, 10);
    lookModelExpectRect(a.getPixelRect(*d_wnd), 20, 5, 70, 15);
    lookModelExpectRect(a.getPixelRect(*d_wnd, Rect(100, 40, 400, 400)), 120, 45, 170, 55);

    // The default area of a look lacks its dimensions: empty, logged.
    EXPECT_EQ(ComponentArea().getPixelRect(*d_wnd), Rect());
    EXPECT_TRUE(d_log->contains("ComponentArea::getPixelRect"));
}

// The four parts are left, top, right and bottom edges. On the 200 x 100 window the right edge is
// 0.5 * 200 = 100 and the bottom edge 100 - 10 = 90, and the area's own 1, 2, 3, 4 no longer
// count.
TEST_F(LookModelTest, AnAreaPropertyReplacesTheDimensions) {
    std::unique_ptr<PropertyDefinitionBase> def(
        createPropertyDefinition("Box", "{{0,10},{0,20},{0.5,0},{1,-10}}", "urect", false, false, false));
    ComponentArea a = zgui_test::lookArea(1, 2, 3, 4);
    a.setAreaPropertySource(def.get());
    lookModelExpectRect(a.getPixelRect(*d_wnd), 10, 20, 100, 90);
    // A reference to a definition of another kind reads as a zero rectangle.
    std::unique_ptr<PropertyDefinitionBase> text(createPropertyDefinition("T", "x", "", false, false, false));
    a.setAreaPropertySource(text.get());
    lookModelExpectRect(a.getPixelRect(*d_wnd), 0, 0, 0, 0);
}

// Half of 200 plus 3 is 103, and a missing definition counts as 0. For a UVector2 the dimension
// type picks the part: height uses the second one, 0.5 * 100 + 1 = 51. The last argument tells the
// dimension to read its definition as a UVector2.
TEST_F(LookModelTest, PropertyDimReadsItsDefinitionForTheTarget) {
    std::unique_ptr<PropertyDefinitionBase> udim(
        createPropertyDefinition("Gap", "{0.5,3}", "", false, false, false));
    EXPECT_FLOAT_EQ(PropertyDim("", udim.get(), DT_WIDTH).getValue(*d_wnd), 103);
    EXPECT_FLOAT_EQ(PropertyDim("", nullptr, DT_WIDTH).getValue(*d_wnd), 0);
    std::unique_ptr<PropertyDefinitionBase> vec(
        createPropertyDefinition("Size", "{{0,4},{0.5,1}}", "uvector2", false, false, false));
    EXPECT_FLOAT_EQ(PropertyDim("", vec.get(), DT_HEIGHT, true).getValue(*d_wnd), 51);
    // A string-reading dimension given a UVector2 definition reads empty text: zero.
    EXPECT_FLOAT_EQ(PropertyDim("", vec.get(), DT_WIDTH, false).getValue(*d_wnd), 0);
}

TEST_F(LookModelTest, TypedDefinitionsKeepOnlyValuesOtherThanTheirDefault) {
    Imageset& set = zgui_test::lookImageset();
    set.defineImage("A", Rect(0, 0, 4, 4), Point(0, 0));
    set.defineImage("B", Rect(4, 0, 8, 4), Point(0, 0));
    std::unique_ptr<PropertyDefinitionBase> image(
        createPropertyDefinition("Pic", "set:Look image:A", "image", false, false, false));
    d_wnd->addProperty(image.get());
    image->set(d_wnd, "set:Look image:B");
    EXPECT_FALSE(image->isDefault(d_wnd));
    EXPECT_EQ(image->get(d_wnd), "set:Look image:B");
    // Setting the default value has to remove the entry stored for B, which is why the map is
    // expected to be empty again.
    image->set(d_wnd, "set:Look image:A");
    EXPECT_TRUE(image->isDefault(d_wnd));
    EXPECT_EQ(d_wnd->getValueMap<ImageHashId>()->size(), 0u);
    EXPECT_EQ(image->get(d_wnd), "set:Look image:A");

    std::unique_ptr<PropertyDefinitionBase> col(createPropertyDefinition("C", "FF102030", "color", false, false, false));
    // Less than 1/255 away in one channel: the same packed value, so the default.
    const colour near(0x10 / 255.0f + 0.001f, 0x20 / 255.0f, 0x30 / 255.0f, 1.0f);
    col->set(d_wnd, PropertyHelper::colourToString(near));
    EXPECT_TRUE(col->isDefault(d_wnd));

    std::unique_ptr<PropertyDefinitionBase> rect(
        createPropertyDefinition("R", "{{0,1},{0,2},{0,3},{0,4}}", "urect", false, false, false));
    // The text differs from the default in its spaces, so this passes if parsed values are
    // compared and not strings.
    rect->set(d_wnd, "{ {0,1}, {0,2}, {0,3}, {0,4} }");
    EXPECT_TRUE(rect->isDefault(d_wnd));

    // Two windows keep their own values.
    Window* other = zgui_test::makeLookWindow("Other", 10, 10);
    // Never added to a window; values are set and read by passing the window to the definition
    // itself.
    std::unique_ptr<PropertyDefinitionBase> text(createPropertyDefinition("Caption", "a", "", false, false, false));
    text->set(d_wnd, "b");
    EXPECT_EQ(text->get(d_wnd), "b");
    EXPECT_EQ(text->get(other), "a");
    // Dropping the stored value brings back the initial text.
    text->deleteVal(d_wnd);
    EXPECT_EQ(text->get(d_wnd), "a");
}

// The second argument names a child by suffix and the third a property on the target. An empty
// suffix points at the window itself, and an empty property name means the link's own name.
TEST_F(LookModelTest, LinksReadAndWriteTheirTarget) {
    // The window's own "Label", read and written under the link's name.
    std::unique_ptr<PropertyDefinitionBase> label(createPropertyDefinition("Label", "", "", false, false, false));
    // The link finds its target property by name on the window, so the definition has to be
    // registered there first.
    d_wnd->addProperty(label.get());
    label->set(d_wnd, "hello");
    PropertyLinkDefinition self("Caption", "", "Label", "", "", false, false, false);
    EXPECT_EQ(self.get(d_wnd), "hello");
    self.set(d_wnd, "bye");
    EXPECT_EQ(label->get(d_wnd), "bye");

    // A child's property of the link's own name.
    Window* child = WindowManager::getSingleton().createWindow("DefaultWindow", "Main__auto_part__");
    d_wnd->addChildWindow(child);
    std::unique_ptr<PropertyDefinitionBase> caption(createPropertyDefinition("Caption", "", "", false, false, false));
    child->addProperty(caption.get());
    PropertyLinkDefinition toChild("Caption", "__auto_part__", "", "", "", false, false, false);
    // The parent is passed in, yet the value ends up on the child that the suffix leads to.
    toChild.set(d_wnd, "child text");
    EXPECT_EQ(caption->get(child), "child text");

    PropertyLinkDefinition missing("Caption", "__auto_none__", "Label", "", "", false, false, false);
    // Reading through a link whose child does not exist gives empty text and a log entry.
    EXPECT_EQ(missing.get(d_wnd), "");
    EXPECT_TRUE(d_log->contains("targetWindow is null. The name of the window is: Main. The widget name suffix is: "
                                "__auto_none__"));
}

// Applying writes the stored text to the property of that name and leaves the initialiser's own
// value as it was, so it can be applied again. If the window has no such property, apply still
// returns normally and the problem shows up in the log.
TEST_F(LookModelTest, InitialisersKeepTheirValues) {
    std::unique_ptr<PropertyDefinitionBase> label(createPropertyDefinition("Label", "", "", false, false, false));
    d_wnd->addProperty(label.get());
    PropertyInitialiser p("Label", "set", "String", true);
    p.apply(*d_wnd);
    EXPECT_EQ(label->get(d_wnd), "set");
    EXPECT_EQ(p.getInitialiserValue(), "set");
    EXPECT_EQ(p.getSelfDefault(), 1u);
    PropertyInitialiser unknown("NoSuchProperty", "x");
    unknown.apply(*d_wnd);
    EXPECT_TRUE(d_log->contains("There is no Property named 'NoSuchProperty'"));
}

}  // namespace
