// Tests of look files: the reader, the look manager and looks attached to windows.
#include "zgui/widget_look_feel.h"
#include "zgui/widget_look_manager.h"
#include "zgui/theme/theme_xml_handler.h"

#include "tests/support/temp_dir.h"
#include "tests/support/zgui_look_kit.h"
#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

#include <sstream>

#include <random>
#include <string>

using namespace ZGUI;

namespace {

// Feeds look files to WidgetLookManager and checks the model it builds, then attaches looks to
// windows and checks the children, properties and defaults they bring. parse writes a file into a
// temporary directory and reads it through the group 'looks'; look fetches a result by name. The
// tests that attach a look give the window a renderer first, then call setLookNFeel, which makes
// the look's children. Looks stay in the manager between parses within a test, so a second parse
// replaces a look in place.
class LookFileTest : public zgui_test::RenderingSystemFixture {
protected:
    void SetUp() override {
        RenderingSystemFixture::SetUp();
        zgui_test::defaultProvider().setResourceGroupDirectory("looks", d_dir.path().c_str());
        d_wnd = zgui_test::makeLookWindow("Main", 200, 100);
    }

    WidgetLookManager& manager() { return WidgetLookManager::getSingleton(); }
    // Writes a look file and reads it.
    void parse(const std::string& body, const char* name = "test.looknfeel") {
        znvtest::WriteFile(d_dir / name, body);
        manager().parseLookNFeelSpecification(name, "looks");
    }
    const WidgetLookFeel* look(const char* name) { return manager().getWidgetLook(name); }

    znvtest::TempDir d_dir;
    // A new 200 by 100 window for each test; pixel results below are measured against that size.
    // The fixture does not use it after SetUp, so a test may destroy it.
    Window* d_wnd = nullptr;
};

TEST_F(LookFileTest, ReadsEveryLookOfAFileAndAReparseReplacesThem) {
    parse("<Theme><WidgetLook name='A'><StateImagery name='Enabled'/></WidgetLook>"
          "<WidgetLook name='B'/></Theme>");
    ASSERT_NE(look("A"), nullptr);
    ASSERT_NE(look("B"), nullptr);
    EXPECT_TRUE(look("A")->isStateImageryPresent("Enabled"));
    EXPECT_FALSE(look("B")->isStateImageryPresent("Enabled"));
    // The pointer is kept to show that a reparse refills the same object: callers holding it see
    // the new content, not a dead look.
    const WidgetLookFeel* first = look("A");
    parse("<Theme><WidgetLook name='A'><StateImagery name='Disabled'/></WidgetLook></Theme>");
    EXPECT_EQ(look("A"), first);
    EXPECT_FALSE(look("A")->isStateImageryPresent("Enabled"));
    EXPECT_TRUE(look("A")->isStateImageryPresent("Disabled"));
    // The second file does not mention B, and a look left out of a reparse stays.
    EXPECT_TRUE(manager().isWidgetLookAvailable("B"));
    d_log->clear();
    // Asking for an absent look is a plain query and must not log.
    EXPECT_FALSE(manager().isWidgetLookAvailable("C"));
    EXPECT_TRUE(d_log->lines().empty());
}

TEST_F(LookFileTest, BrokenAndMisnestedFilesAddNothingAndThrowNothing) {
    // The file ends with A still open, so A is not added, though its start tag was read.
    EXPECT_NO_THROW(parse("<Theme><WidgetLook name='A'>", "broken.looknfeel"));
    EXPECT_FALSE(manager().isWidgetLookAvailable("A"));
    EXPECT_NO_THROW(manager().parseLookNFeelSpecification("missing.looknfeel", "looks"));
    manager().parseLookNFeelSpecification("", "looks");
    EXPECT_TRUE(d_log->contains("WidgetLookManager::parseLookNFeelSpecification - Filename supplied for look & feel "
                                "file must be valid"));
    // Well-formed XML with elements in the wrong places. Stray elements are passed over while
    // their surroundings are kept: M and its area 'n' are there, the look nested in M and the area
    // 'm' nested in 'n' are not.
    EXPECT_NO_THROW(parse("<Theme><Layer/><Section/><Area><Dim type='Width'><AbsoluteDim value='1'/></Dim></Area>"
                          "<WidgetLook name='M'><WidgetLook name='Inner'/><Child><Child/></Child>"
                          "<Text string='x'/><NamedArea name='n'><NamedArea name='m'/><Area><Area/></Area>"
                          "</NamedArea><StateImagery><Layer><Layer/><Section section='s'/></Layer></StateImagery>"
                          "</WidgetLook><Property name='x'/><DimOperator op='Add'/></Theme>"));
    ASSERT_NE(look("M"), nullptr);
    EXPECT_FALSE(manager().isWidgetLookAvailable("Inner"));
    EXPECT_TRUE(look("M")->isNamedAreaDefined("n"));
    EXPECT_FALSE(look("M")->isNamedAreaDefined("m"));
    EXPECT_TRUE(d_log->contains("the element 'WidgetLook' is out of place"));
}

TEST_F(LookFileTest, ReaderFillsTheModelAsTheFileSays) {
    // For 'early', left 1 and top 2 hold, the width is 0 because Gap is not defined yet, XOffset
    // is no area dimension and is only logged, and height 4 ends at 2 + 4 = 6: the rectangle 1, 2,
    // 1, 6. For 'late', left is 6 and the width is the window's 200 minus 10, so the right edge is
    // 6 + 190 = 196; the height is the 7 from Gap.
    parse(R"(<Theme><WidgetLook name='L'>
        <PropertyDefinition name='Cap' initialValue='x' propertyType='Image'/>
        <PropertyDefinition name='Col' initialValue='FF00FF00' propertyType='color'/>
        <NamedArea name='early'><Area>
            <Dim type='LeftEdge'><AbsoluteDim value='1'/></Dim>
            <Dim type='TopEdge'><AbsoluteDim value='2'/></Dim>
            <Dim type='Width'><PropertyDim name='Gap'/></Dim>
            <Dim type='XOffset'><AbsoluteDim value='3'/></Dim>
            <Dim type='Height'><AbsoluteDim value='4'/></Dim>
        </Area></NamedArea>
        <PropertyDefinition name='Gap' initialValue='{0,7}'/>
        <NamedArea name='late'><Area>
            <Dim type='LeftEdge'><AbsoluteDim value='5'/></Dim>
            <Dim type='XPosition'><AbsoluteDim value='6'/></Dim>
            <Dim type='TopEdge'><AbsoluteDim value='0'/></Dim>
            <Dim type='Width'><UnifiedDim scale='1' type='Width'><DimOperator op='Subtract'/>
                <AbsoluteDim value='90'/><AbsoluteDim value='10'/></UnifiedDim></Dim>
            <Dim type='Height'><PropertyDim name='Gap' type='Width'/></Dim>
        </Area></NamedArea>
        <ImagerySection name='main'>
            <Colours topLeft='FF102030' topRight='FF102030' bottomLeft='FF102030' bottomRight='FF102030'/>
            <TextComponent><UsePolychromeText value='1'/></TextComponent>
            <TextComponent><UsePolychromeText value='True'/></TextComponent>
        </ImagerySection>
        <StateImagery name='Plain'><Layer><Section section='main'><Colour colour='80FFFFFF'/></Section></Layer>
        </StateImagery>
        <StateImagery name='Clipped' clipped='false'><Layer priority='3'><Section look='Other' section='x'/></Layer>
        </StateImagery>
    </WidgetLook></Theme>)");
    const WidgetLookFeel* l = look("L");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->findPropertyDefinition("Cap")->getValueKind(), PropertyDefinitionBase::VK_String);
    EXPECT_EQ(l->findPropertyDefinition("Col")->getValueKind(), PropertyDefinitionBase::VK_Colour);
    EXPECT_TRUE(d_log->contains("Theme::xmlHandler::assignAreaDimension - Invalid DimensionType specified for area "
                                "component."));
    // A reference read before its definition is empty; after it, it resolves.
    EXPECT_EQ(l->getNamedArea("early").getArea().getPixelRect(*d_wnd), Rect(1, 2, 1, 6));
    // The second XPosition wins the left slot; of two operands the second (10) wins.
    EXPECT_EQ(l->getNamedArea("late").getArea().getPixelRect(*d_wnd), Rect(6, 0, 196, 7));

    const ImagerySection* main = l->getImagerySection("main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->getMasterColours().d_top_left.getARGB(), 0xFF102030u);
    ASSERT_EQ(main->getTextComponents().size(), 2u);
    EXPECT_FALSE(main->getTextComponents()[0].isUsingPolychromeText());
    EXPECT_TRUE(main->getTextComponents()[1].isUsingPolychromeText());

    const StateImagery& plain = l->getStateImagery("Plain");
    EXPECT_FALSE(plain.isClippedToDisplay());
    ASSERT_EQ(plain.getLayers().size(), 1u);
    const LayerSpecification& layer = *plain.getLayers().begin();
    EXPECT_EQ(layer.getLayerPriority(), 0u);
    ASSERT_EQ(layer.getSections().size(), 1u);
    const SectionSpecification& section = layer.getSections()[0];
    // A Section without a look attribute belongs to the look being read, here L. The owner is held
    // as the hash of its name, which is why 'Other' can be named below although no such look has
    // been loaded.
    EXPECT_EQ(section.getOwnerWidgetLookFeelHash(), String("L").get_hash_val());
    EXPECT_TRUE(section.isUsingOverrideColours());
    EXPECT_EQ(section.getOverrideColours().d_top_left.getARGB(), 0x80FFFFFFu);
    EXPECT_EQ(section.getImagerySection(), main);

    const StateImagery& clipped = l->getStateImagery("Clipped");
    EXPECT_TRUE(clipped.isClippedToDisplay());
    EXPECT_EQ(clipped.getLayers().begin()->getLayerPriority(), 3u);
    EXPECT_EQ(clipped.getLayers().begin()->getSections()[0].getOwnerWidgetLookFeelHash(),
              String("Other").get_hash_val());
}

TEST_F(LookFileTest, ADimensionOutsideAnyDimIsFiledUnderTheLastDimType) {
    // No Dim comes before this AbsoluteDim, so there is no valid type to file it under and the
    // area refuses it with a log line.
    parse("<Theme><WidgetLook name='D'><NamedArea name='a'><Area><AbsoluteDim value='3'/></Area></NamedArea>"
          "</WidgetLook></Theme>");
    EXPECT_TRUE(d_log->contains("Invalid DimensionType specified for area component."));
}

TEST_F(LookFileTest, ALookCreatesNamedChildrenThatFollowARename) {
    parse(R"(<Theme><WidgetLook name='Scroller'>
        <PropertyDefinition name='Tint' initialValue='FFFFFFFF' propertyType='color' redrawOnWrite='true'/>
        <PropertyLinkDefinition name='BarText' widget='__auto_vscrollbar__' targetProperty='Tint'/>
        <Child type='DefaultWindow' nameSuffix='__auto_vscrollbar__' renderer='Test/Text'>
            <Area><Dim type='LeftEdge'><UnifiedDim scale='1' offset='-12' type='LeftEdge'/></Dim>
                <Dim type='TopEdge'><AbsoluteDim value='0'/></Dim>
                <Dim type='Width'><AbsoluteDim value='12'/></Dim>
                <Dim type='BottomEdge'><UnifiedDim scale='1' type='BottomEdge'/></Dim></Area>
            <VertAlignment type='BottomAligned'/>
        </Child>
    </WidgetLook></Theme>)");
    d_wnd->setWindowRenderer("Test/Text");
    // Attaching the look creates the child under the window's name plus the suffix: 'Main' and
    // '__auto_vscrollbar__'.
    d_wnd->setLookNFeel("Scroller");
    WindowManager& wm = WindowManager::getSingleton();
    ASSERT_TRUE(wm.isWindowPresent("Main__auto_vscrollbar__"));
    Window* bar = wm.getWindow("Main__auto_vscrollbar__");
    EXPECT_EQ(bar->getParent(), d_wnd);
    EXPECT_EQ(bar->getVerticalAlignment(), int(VA_BOTTOM));
    // The look's own definition reaches the window through its reference.
    EXPECT_TRUE(d_wnd->isPropertyPresent("Tint"));
    EXPECT_TRUE(d_wnd->isPropertyPresent("BarText"));
    // The link's target has no "Tint": logged once at attach time.
    d_wnd->performChildWindowLayout();
    // 12 is the fixed width; the height comes from the top at 0 and a bottom edge at 1 times the
    // parent's height of 100.
    EXPECT_FLOAT_EQ(bar->getPixelSize().d_width, 12);
    EXPECT_FLOAT_EQ(bar->getPixelSize().d_height, 100);

    // The child's name is built from the parent's, so a rename has to reach it and free the old
    // name.
    d_wnd->rename("Other");
    EXPECT_TRUE(wm.isWindowPresent("Other__auto_vscrollbar__"));
    EXPECT_FALSE(wm.isWindowPresent("Main__auto_vscrollbar__"));
}

TEST_F(LookFileTest, LookInitialisersDecideWhatIsAtDefault) {
    // Label and Other start alike: the definition says 'plain' and the look's Property sets 'set'.
    // For Label the look's value is the default; SelfDefault makes Other compare with the
    // definition's 'plain' instead, so 'set' counts as changed.
    parse(R"(<Theme><WidgetLook name='Init'>
        <PropertyDefinition name='Label' initialValue='plain'/>
        <PropertyDefinition name='Other' initialValue='plain'/>
        <Property name='Label' value='set'/>
        <Property name='Other' value='set' SelfDefault='true'/>
        <Child type='DefaultWindow' nameSuffix='__auto_part__'>
            <PropertyDefinition name='x'/><Property name='Label' value='child'/></Child>
    </WidgetLook></Theme>)");
    d_wnd->setWindowRenderer("Test/Text");
    d_wnd->setLookNFeel("Init");
    const Property* label = d_wnd->findProperty("Label");
    const Property* other = d_wnd->findProperty("Other");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(d_wnd->getProperty("Label"), "set");
    EXPECT_TRUE(d_wnd->isPropertyAtDefault(label));
    // SelfDefault: the definition's own default decides.
    EXPECT_FALSE(d_wnd->isPropertyAtDefault(other));
    // Going back to the definition's value makes Label differ from the look's 'set', so it is no
    // longer at default.
    d_wnd->setProperty("Label", "plain");
    EXPECT_FALSE(d_wnd->isPropertyAtDefault(label));
    // The Property inside Child is stored with that component; it does not replace the look's own
    // initialiser for 'Label'.
    const WidgetComponent* part = look("Init")->findWidgetComponent("__auto_part__");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->findPropertyInitialiser("Label")->getInitialiserValue(), "child");
}

// A value set on a property the look defines goes into the written layout, once; one left at the
// definition's default, or at the look's own initial value, does not.
TEST_F(LookFileTest, WrittenLayoutsKeepValuesOfTheLooksDefinitions) {
    parse(R"(<Theme><WidgetLook name='Defs'>
        <PropertyDefinition name='ObjImage' initialValue=''/>
        <PropertyDefinition name='Shade' initialValue='plain'/>
        <PropertyDefinition name='Mark' initialValue='plain'/>
        <Property name='Mark' value='look'/>
    </WidgetLook></Theme>)");
    d_wnd->setWindowRenderer("Test/Text");
    d_wnd->setLookNFeel("Defs");
    // Mark holds 'look', which differs from its definition's 'plain', yet it is not written,
    // because the look set it and attaching the look again will set it again.
    const struct {
        const char* set;  // null: left as the look made it
        const char* name;
        bool written;
    } cases[] = {{"set:A image:B", "ObjImage", true}, {nullptr, "Shade", false}, {nullptr, "Mark", false}};
    for (const auto& c : cases)
        if (c.set) d_wnd->setProperty(c.name, c.set);
    std::ostringstream out;
    WindowManager::getSingleton().writeWindowLayoutToStream(*d_wnd, out);
    const std::string text = out.str();
    for (const auto& c : cases) {
        const std::string element = std::string("<Property Name=\"") + c.name + "\"";
        const size_t at = text.find(element);
        EXPECT_EQ(at != std::string::npos, c.written) << c.name << "\n" << text;
        if (at != std::string::npos) {
            EXPECT_EQ(text.find(element, at + 1), std::string::npos) << c.name;
        }
    }
    EXPECT_NE(text.find("Value=\"set:A image:B\""), std::string::npos) << text;
}

TEST_F(LookFileTest, AReparseWhileWindowsUseTheLookLeavesNothingDangling) {
    const char* file = R"(<Theme><WidgetLook name='Live'>
        <PropertyDefinition name='Tint' initialValue='FFFFFFFF' propertyType='color'/>
        <PropertyLinkDefinition name='Self' targetProperty='Tint'/>
        <ImagerySection name='s'><ImageryComponent><ColourProperty name='Tint'/></ImageryComponent></ImagerySection>
        <StateImagery name='Enabled'><Layer><Section section='s'/></Layer></StateImagery>
    </WidgetLook></Theme>)";
    parse(file);
    d_wnd->setWindowRenderer("Test/Text");
    d_wnd->setLookNFeel("Live");
    d_wnd->setProperty("Tint", "FF0000FF");
    // Drawing once before the reparse makes the section look up its imagery, so that the draw
    // after the reparse would meet an out-of-date reference if one were kept.
    look("Live")->getStateImagery("Enabled").render(*d_wnd, 1.0f);
    parse(file);
    // The window still reads its link and the look's definitions, now those of the second
    // reading (a value kept for a replaced definition is left behind); sections resolve again.
    EXPECT_EQ(d_wnd->getProperty("Self"), "FFFFFFFF");
    look("Live")->getStateImagery("Enabled").render(*d_wnd, 1.0f);
    // Attaching again and destroying the window both deal with a window first set up from the
    // replaced definitions, so these calls are part of the check although no value is compared.
    d_wnd->setLookNFeel("Live");
    WindowManager::getSingleton().destroyWindow(d_wnd);
    WindowManager::getSingleton().cleanDeadPool();
}

// Looks that contain themselves and links that lead back to themselves: one line naming the
// look, no endless recursion, and the other looks of the file still load and attach.
TEST_F(LookFileTest, RecursiveLooksAndLinksAreRefused) {
    // The first two looks recurse through children, Loop by itself and Ping by way of Pong. The
    // others recurse through links: Echo names no target property, so the link falls back on its
    // own name and targets itself; Named says so outright; in Pair, A leads to B and B back to A.
    // For Pair the expected text leaves out the link's name.
    const struct {
        const char* looks;
        const char* attach;
        const char* logged;
    } cases[] = {
        {"<WidgetLook name='Loop'><Child type='DefaultWindow' nameSuffix='_c' look='Loop' renderer='Test/Text'/>"
         "</WidgetLook>",
         "Loop", "the look 'Loop' contains itself"},
        {"<WidgetLook name='Ping'><Child type='DefaultWindow' nameSuffix='_c' look='Pong' renderer='Test/Text'/>"
         "</WidgetLook><WidgetLook name='Pong'><Child type='DefaultWindow' nameSuffix='_d' look='Ping' "
         "renderer='Test/Text'/></WidgetLook>",
         "Ping", "the look 'Ping' contains itself"},
        {"<WidgetLook name='Echo'><PropertyLinkDefinition name='Self' initialValue='x'/></WidgetLook>", "Echo",
         "the property link 'Self' of look 'Echo' targets itself"},
        {"<WidgetLook name='Named'><PropertyLinkDefinition name='Self' targetProperty='Self'/></WidgetLook>",
         "Named", "the property link 'Self' of look 'Named' targets itself"},
        {"<WidgetLook name='Pair'><PropertyLinkDefinition name='A' targetProperty='B' initialValue='a'/>"
         "<PropertyLinkDefinition name='B' targetProperty='A' initialValue='b'/></WidgetLook>",
         "Pair", "of look 'Pair' leads back to itself"},
    };
    for (const auto& c : cases) {
        d_log->clear();
        parse(std::string("<Theme>") + c.looks + "<WidgetLook name='Plain'><Child type='DefaultWindow' "
                                                  "nameSuffix='_p' renderer='Test/Text'/></WidgetLook></Theme>");
        Window* w = zgui_test::makeLookWindow(c.attach, 50, 50);
        w->setWindowRenderer("Test/Text");
        w->setLookNFeel(c.attach);
        // Reading a link that leads to itself must come back; the count of 1 below also shows that
        // the read logs no second line. Loop and Ping define no such property.
        w->getProperty("Self");
        EXPECT_EQ(d_log->count(c.logged), 1u) << c.attach;
        EXPECT_EQ(w->getLookNFeel(), c.attach);
        Window* plain = zgui_test::makeLookWindow((std::string(c.attach) + "Plain").c_str(), 50, 50);
        plain->setWindowRenderer("Test/Text");
        plain->setLookNFeel("Plain");
        // For the look Loop, for instance, the window is 'LoopPlain' and its child 'LoopPlain_p'.
        EXPECT_TRUE(WindowManager::getSingleton().isWindowPresent(std::string(c.attach) + "Plain_p"));
        WindowManager::getSingleton().destroyWindow(w);
        WindowManager::getSingleton().destroyWindow(plain);
        WindowManager::getSingleton().cleanDeadPool();
    }
}

// A seeded random walk over the reader's vocabulary: every tree the parser could deliver must
// be read without a fault (run under AddressSanitizer by the sanitizer pass).
TEST_F(LookFileTest, RandomElementTreesAreReadSafely) {
    static const char* const elements[] = {
        "Theme", "WidgetLook", "Child", "ImagerySection", "StateImagery", "Layer", "Section", "ImageryComponent",
        "TextComponent", "FrameComponent", "Area", "Image", "Colours", "VertFormat", "HorzFormat", "VertAlignment",
        "HorzAlignment", "Property", "Dim", "UnifiedDim", "AbsoluteDim", "ImageDim", "WidgetDim", "FontDim",
        "PropertyDim", "Text", "ColourProperty", "ColourRectProperty", "NamedArea", "PropertyDefinition",
        "PropertyLinkDefinition", "DimOperator", "VertFormatProperty", "HorzFormatProperty", "AreaProperty",
        "ImageProperty", "TextProperty", "FontProperty", "Colour", "ImageryRenderMode", "ImageryRenderModeProperty",
        "TopColour", "CentreColour", "BottomColour", "TopColourProperty", "CentreColourProperty",
        "BottomColourProperty", "UsePolychromeText", "UsePolychromeTextProperty", "Unknown"};
    static const char* const names[] = {"name", "type", "value", "look", "section", "op", "propertyType",
                                        "initialValue", "widget", "priority", "clipped", "colour", "topLeft",
                                        "scale", "offset", "dimension", "nameSuffix", "string", "font"};
    // The values mix words that fit some attribute, numbers, colours, and text that fits none, and
    // are paired with attribute names at random, so mismatches are the normal case.
    static const char* const values[] = {"a", "Width", "Height", "LeftEdge", "XOffset", "Add", "Divide", "urect",
                                         "color", "colorrect", "uvector2", "UVector2", "image", "1", "-3", "true",
                                         "FFFFFFFF", "zz", "", "Tiled", "CentreAligned", "{{0,1},{0,2},{1,0},{1,0}}"};
    // A fixed seed gives the same trees on each run of a build, so a failure can be repeated.
    std::mt19937 rng(4711);
    size_t elementsRead = 0;
    for (int doc = 0; doc < 200; ++doc) {
        // Each document gets a fresh reader, but they share the manager, so later documents also
        // overwrite looks read by earlier ones.
        Theme_xmlHandler reader(manager());
        std::vector<String> open;
        const int steps = 20 + int(rng() % 200);
        for (int i = 0; i < steps; ++i) {
            // One step in three closes the innermost element, and more than 12 open ones force a
            // close, so the depth stays at 13 or less. With nothing open, a step must open one.
            if (!open.empty() && (rng() % 3 == 0 || open.size() > 12)) {
                reader.elementEnd(open.back());
                open.pop_back();
                continue;
            }
            XMLAttributes attrs;
            const int n = int(rng() % 4);
            for (int a = 0; a < n; ++a)
                attrs.add(names[rng() % (sizeof(names) / sizeof(*names))],
                          values[rng() % (sizeof(values) / sizeof(*values))]);
            const String element = elements[rng() % (sizeof(elements) / sizeof(*elements))];
            reader.elementStart(element, attrs);
            open.push_back(element);
            ++elementsRead;
        }
        // Closes what is left, since a parser would not end a document with elements open.
        while (!open.empty()) {
            reader.elementEnd(open.back());
            open.pop_back();
        }
    }
    // At least 20 steps in each of 200 documents make 4000 steps. A close needs an earlier start,
    // so at least half of the steps, 2000, are starts; the check guards against a walk that reads
    // next to nothing.
    EXPECT_GT(elementsRead, 2000u);
    // Whatever was read can be drawn.
    Window* w = zgui_test::makeLookWindow("Random", 50, 50);
    // These three names are among the random values, so looks may exist under them; the
    // availability check keeps getWidgetLook from being asked for one that does not.
    for (const char* name : {"a", "", "zz"})
        if (const WidgetLookFeel* l = manager().isWidgetLookAvailable(name) ? manager().getWidgetLook(name) : nullptr)
            for (const char* state : {"a", "zz", ""}) l->getStateImagery(state).render(*w, 1.0f);
}

}  // namespace
