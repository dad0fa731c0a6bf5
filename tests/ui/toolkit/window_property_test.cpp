// Tests of the window class's properties.
#include "zgui/window.h"
#include "zgui/window_manager.h"
#include "zgui/xml_serializer.h"

#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace ZGUI;

namespace {

// Checks the window's string properties: their number and order when walked, what is written to
// XML, and how setting one by text shows in the getters and in related properties. The windows
// need no sheet or rendering. Parent and child pairs show where a value is inherited and where a
// property reports only the window's own setting.
class WinPropTest : public zgui_test::RenderingSystemFixture {
protected:
    Window* make(const char* name) { return WindowManager::getSingleton().createWindow("DefaultWindow", name); }
};

TEST_F(WinPropTest, PlainWindowWalksSixtyFiveInHashOrderAndWritesNone) {
    Window* w = make("W");
    std::vector<std::string> names;
    // The walk keeps its position in the window, so it must be reset before each pass; a null
    // result ends it.
    w->resetPropertyIterator();
    while (Property* p = w->nextProperty()) names.push_back(p->getName().c_str());
    // Adding or removing a class property changes this count, and may change the first and last
    // names too.
    ASSERT_EQ(names.size(), 65u);
    EXPECT_EQ(names.front(), "ID");
    EXPECT_EQ(names.back(), "UnifiedSize");
    // A GUI sheet covers its parent; back at the default size it writes no property.
    w->setSize(UVector2(UDim(0, 0), UDim(0, 0)));
    std::ostringstream out;
    {
        XMLSerializer xml(out, 4);
        w->writeXMLToStream(xml);
    }
    EXPECT_EQ(out.str().find("<Property"), std::string::npos) << out.str();
    // Effects add their own after the class properties.
    w->setUIEffectNumber(1);
    names.clear();
    w->resetPropertyIterator();
    while (Property* p = w->nextProperty()) names.push_back(p->getName().c_str());
    // The one effect adds four properties to the 65.
    EXPECT_EQ(names.size(), 69u);
}

TEST_F(WinPropTest, ParticularProperties) {
    Window* parent = make("P");
    Window* child = make("C");
    parent->addChildWindow(child);
    parent->setProperty("Disabled", "True");
    EXPECT_EQ(child->getProperty("Disabled"), "True");
    // The child reports the parent's state, but its own setting is untouched and so still counts
    // as default.
    EXPECT_TRUE(child->isPropertyDefault("Disabled"));
    child->setProperty("InheritsDisable", "False");
    EXPECT_EQ(child->getProperty("Disabled"), "False");

    // An unknown word is not an error: it falls back to Top, as the unknown glyph type below falls
    // back to Normal.
    child->setProperty("VerticalAlignment", "centre");
    EXPECT_EQ(child->getProperty("VerticalAlignment"), "Top");
    child->setProperty("HorizontalAlignment", "Right");
    EXPECT_EQ(child->getProperty("HorizontalAlignment"), "Right");
    child->setProperty("GlyphType", "Bold");
    EXPECT_EQ(child->getProperty("GlyphType"), "Normal");
    child->setProperty("GlyphType", "BoldBordered");
    EXPECT_EQ(child->getGlyphType(), 3);

    child->setProperty("Font", "NoSuchFont");
    // Passing false asks for the window's own font, without the default one filling in.
    EXPECT_EQ(child->getFont(false), nullptr);

    EXPECT_EQ(child->getProperty("BlowUpScale"), "2");
    EXPECT_EQ(child->getProperty("AutoToAndFroDistance"), "0");
    // Reading the motion properties above returned defaults without creating the motion record;
    // the first write creates it.
    EXPECT_FALSE(child->hasWindowMotion());
    child->setProperty("AutoToAndFroDistance", "12");
    EXPECT_TRUE(child->hasWindowMotion());

    parent->setProperty("Tooltip", "tip");
    EXPECT_EQ(child->getTooltipText(), "tip");
    // The property does not hand out the parent's text, though getTooltipText does.
    EXPECT_EQ(child->getProperty("Tooltip"), "");

    child->setProperty("UnifiedAreaRect", "{{0,10},{0,20},{0,110},{0,70}}");
    // The area is given as left, top, right and bottom: 110 - 10 = 100 wide and 70 - 20 = 50 high.
    EXPECT_EQ(child->getProperty("UnifiedSize"), "{{0,100},{0,50}}");
    EXPECT_EQ(child->getProperty("UnifiedWidth"), "{0,100}");
    child->setProperty("ZRotation", "30");
    EXPECT_EQ(child->getProperty("Rotation"), "x:0 y:0 z:30");
    // The count set by text adds the numbered properties just as the method does.
    child->setProperty("UIEffectNumber", "2");
    EXPECT_NE(child->findProperty("UIEffectPositioin2"), nullptr);
    child->setProperty("MouseCursorImage", "");
    EXPECT_TRUE(child->isPropertyDefault("MouseCursorImage"));
}

}  // namespace
