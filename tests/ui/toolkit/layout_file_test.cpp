// Tests of layout files: the reader, the writer round trip and the window tree dump.
#include "zgui/event_ids.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"
#include "zgui/xml_attributes.h"

#include "tests/support/temp_dir.h"
#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace ZGUI;

namespace {

// Loads layout files into real windows and writes windows back out, comparing properties, names,
// parents and log lines. Files go into a temporary directory that SetUp makes the default resource
// group; load reads one by bare name and gives its root window or null, and written turns a window
// tree into text. Round-trip tests feed that text to write and load again, which works only after
// the first windows are destroyed, as their names would clash.
class LayoutFileTest : public zgui_test::SystemFixture {
protected:
    void SetUp() override {
        zgui_test::SystemFixture::SetUp();
        zgui_test::defaultProvider().setResourceGroupDirectory("layouts", d_dir.path().c_str());
        WindowManager::setDefaultResourceGroup("layouts");
    }
    void TearDown() override {
        // The static default group would otherwise still point later tests at this fixture's
        // directory.
        WindowManager::setDefaultResourceGroup("");
        zgui_test::SystemFixture::TearDown();
    }
    void write(const std::string& name, const std::string& body) { znvtest::WriteFile(d_dir / name, body); }
    Window* load(const std::string& name, const char* prefix = "") {
        return WindowManager::getSingleton().loadWindowLayout(name.c_str(), prefix);
    }
    static std::string written(const Window& w) {
        std::ostringstream out;
        WindowManager::getSingleton().writeWindowLayoutToStream(w, out);
        return out.str();
    }

    znvtest::TempDir d_dir;
};

TEST_F(LayoutFileTest, ScaleTwoMultipliesPixelQuantitiesOnly) {
    d_system->d_systemScale = 2;
    write("s.layout",
          "<GUILayout><Window Type='DefaultWindow' Name='Main'>"
          "<Property Name='AutoToAndFroDistance' Value='10'/>"
          "<Property Name='AutoToAndFroInterval' Value='10'/>"
          "<Property Name='Alpha' Value='0.5'/>"
          "<Property Name='UnifiedXPosition' Value='{0.5,10}'/>"
          "<Property Name='AbsoluteWidth' Value='100'/>"
          "</Window></GUILayout>");
    Window* w = load("s.layout");
    ASSERT_NE(w, nullptr);
    // Values as they read back after a load at scale 2. Pixel amounts double, 10 to 20 and 100 to
    // 200, while the interval and alpha stay; in '{0.5,10}' the relative 0.5 stays and the offset
    // becomes 20.
    const struct {
        const char* name;
        const char* value;
    } cases[] = {{"AutoToAndFroDistance", "20"},
                 {"AutoToAndFroInterval", "10"},
                 {"Alpha", "0.5"},
                 {"UnifiedXPosition", "{0.5,20}"},
                 {"AbsoluteWidth", "200"}};
    for (const auto& c : cases) EXPECT_EQ(w->getProperty(c.name), c.value) << c.name;
    // The scale holds only while a layout loads.
    w->setProperty("AbsoluteWidth", "100");
    // d_systemScale is still 2 here, so 100 reads back unchanged only because no load is running.
    EXPECT_EQ(w->getProperty("AbsoluteWidth"), "100");
}

TEST_F(LayoutFileTest, PrefixAutoWindowsAndPendingProperties) {
    WindowManager& wm = WindowManager::getSingleton();
    // AutoWindow makes no window: it finds the one named after its parent plus the suffix, and so
    // must follow it in the file. With prefix 'A_' the parent is 'A_Main', and 'A_Main' plus
    // '__auto_S' matches the prefixed plain Window, the prefix counted once.
    write("p.layout",
          "<GUILayout><Window Type='DefaultWindow' Name='Main'>"
          "<Property Name='Text' Value='before'/><Property Name='Text'>ignored text</Property>"
          "<Window Type='DefaultWindow' Name='Main__auto_S'/>"
          "<AutoWindow NameSuffix='__auto_S'><Property Name='Alpha' Value='0.25'/></AutoWindow>"
          "<Window Type='DefaultWindow'/>"
          "</Window></GUILayout>");
    Window* root = load("p.layout", "A_");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "A_Main");
    // A Property without a value sets the empty text when it ends.
    EXPECT_EQ(root->getText(), "");
    ASSERT_EQ(root->getChildCount(), 2u);
    EXPECT_FLOAT_EQ(wm.getWindow("A_Main__auto_S")->getAlpha(), 0.25f);
    // The prefix alone names a window without Name.
    EXPECT_EQ(root->getChildAtIdx(1)->getName(), "A_");
}

TEST_F(LayoutFileTest, EventElementSubscribesThroughTheScriptModule) {
    zgui_test::RecordingScriptModule script;
    d_system->setScriptingModule(&script);
    // The Event below the root has no window around it and is not subscribed, so 'outside' is
    // missing from d_subscribed.
    write("e.layout",
          "<GUILayout><Window Type='DefaultWindow' Name='W'><Event EventId='27' Function='onClick'/></Window>"
          "<Event EventId='27' Function='outside'/></GUILayout>");
    Window* w = load("e.layout");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(script.d_subscribed, std::vector<std::string>{"onClick"});
    WindowEventArgs args(w);
    w->fireEvent(EventMouseClick, args);
    EXPECT_EQ(script.d_handlers, std::vector<std::string>{"onClick"});
    // script is a local, so the system has to let go of it before the test body ends.
    d_system->setScriptingModule(nullptr);
}

// A written layout names its script handlers again, each after its window's properties, so that
// loading it subscribes them as the first load did.
TEST_F(LayoutFileTest, WrittenLayoutKeepsItsScriptHandlers) {
    zgui_test::RecordingScriptModule script;
    d_system->setScriptingModule(&script);
    write("h.layout",
          "<GUILayout><Window Type='DefaultWindow' Name='H'><Property Name='Alpha' Value='0.5'/>"
          "<Event EventId='27' Function='onClick'/><Event EventId='162' Function='Ui.OnTap'/>"
          "<Window Type='DefaultWindow' Name='Kid'><Event EventId='27' Function='onKid'/></Window>"
          "</Window></GUILayout>");
    Window* w = load("h.layout");
    ASSERT_NE(w, nullptr);
    const std::string first = written(*w);
    for (const char* want : {"<Event EventId=\"27\" Function=\"onClick\"", "<Event EventId=\"162\" Function=\"Ui.OnTap\"",
                             "<Event EventId=\"27\" Function=\"onKid\""})
        EXPECT_NE(first.find(want), std::string::npos) << want << "\n" << first;
    // find gives offsets into the text, so smaller means written earlier: properties first, then
    // handlers in the order they were subscribed.
    EXPECT_LT(first.find("Alpha"), first.find("onClick")) << first;
    EXPECT_LT(first.find("onClick"), first.find("Ui.OnTap")) << first;
    // Frees the names H and Kid; with them still in use the second load would fail on creation.
    WindowManager::getSingleton().destroyWindow(w);
    script.d_subscribed.clear();
    write("h2.layout", first);
    Window* again = load("h2.layout");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(script.d_subscribed, (std::vector<std::string>{"onClick", "Ui.OnTap", "onKid"}));
    EXPECT_EQ(written(*again), first);
    d_system->setScriptingModule(nullptr);
}

TEST_F(LayoutFileTest, MissingParentLogsTwiceAndLeavesTheRootUnattached) {
    // The parent is looked up by name, and a miss costs two log lines, one from getWindow and one
    // from the loader, but not the load: the root is still returned.
    write("bp.layout", "<GUILayout Parent='Nowhere'><Window Type='DefaultWindow' Name='R'/></GUILayout>");
    d_log->clear();
    Window* root = load("bp.layout");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getParent(), nullptr);
    ASSERT_EQ(d_log->lines().size(), 2u);
    EXPECT_TRUE(d_log->contains("the specified parent Window ('Nowhere') does not exist."));
    EXPECT_TRUE(d_log->contains("WindowManager::getWindow - A Window object with the name 'Nowhere' does not exist"));

    // An existing parent takes the root at the end.
    Window* sheet = WindowManager::getSingleton().createWindow("DefaultWindow", "Sheet");
    write("gp.layout", "<GUILayout Parent='Sheet'><Window Type='DefaultWindow' Name='R2'/></GUILayout>");
    EXPECT_EQ(load("gp.layout")->getParent(), sheet);
}

TEST_F(LayoutFileTest, FailuresCleanUpWhatTheLoadMadeAndGoOn) {
    WindowManager& wm = WindowManager::getSingleton();
    // An unknown type, an existing name and a missing auto window each abort the tree so far; a
    // later Window becomes a new root.
    wm.createWindow("DefaultWindow", "Taken");
    const struct {
        const char* inner;
        const char* message;
    } cases[] = {
        {"<Window Type='No/Such' Name='X'/>", "wnd is null."},
        {"<Window Type='DefaultWindow' Name='Taken'/>", "wnd is null."},
        {"<AutoWindow NameSuffix='__auto_none'/>", "no auto window named 'F__auto_none' exists."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inner);
        // In each case F and G exist when the bad element is met, and both have to go. Reading
        // continues after the abort, so 'Later', a sibling of F, starts a tree of its own and is
        // what load returns.
        write("f.layout", std::string("<GUILayout><Window Type='DefaultWindow' Name='F'>"
                                      "<Window Type='DefaultWindow' Name='G'/>") +
                              c.inner + "</Window><Window Type='DefaultWindow' Name='Later'/></GUILayout>");
        // Cleared per case, since the first two cases expect the same message.
        d_log->clear();
        Window* root = load("f.layout");
        EXPECT_TRUE(d_log->contains(c.message));
        EXPECT_FALSE(wm.isWindowPresent("F"));
        EXPECT_FALSE(wm.isWindowPresent("G"));
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getName(), "Later");
        wm.destroyWindow(root);
        wm.cleanDeadPool();
    }
    // Taken was made before the loads, so the cleanup must not touch it, even though one file
    // names it.
    EXPECT_TRUE(wm.isWindowPresent("Taken"));

    d_log->clear();
    EXPECT_EQ(load("missing.layout"), nullptr);
    write("bad.layout", "<GUILayout><Window Type='DefaultWindow' Name='B'></GUILayout");
    EXPECT_EQ(load("bad.layout"), nullptr);
    EXPECT_TRUE(d_log->contains("ExpatParser::parseXMLFile - XML Parsing error '"));
    EXPECT_EQ(wm.loadWindowLayout(""), nullptr);
    EXPECT_TRUE(d_log->contains("Filename supplied for gui-layout loading must be valid."));
}

TEST_F(LayoutFileTest, ImportsNestWithTheirPrefixAndSelfImportStops) {
    write("inner.layout", "<GUILayout><Window Type='DefaultWindow' Name='In'>"
                          "<Property Name='UnifiedXPosition' Value='{0,5}'/></Window></GUILayout>");
    write("outer.layout", "<GUILayout><Window Type='DefaultWindow' Name='Out'>"
                          "<LayoutImport Filename='inner.layout' Prefix='I_'/>"
                          "<Property Name='AbsoluteWidth' Value='10'/></Window></GUILayout>");
    d_system->d_systemScale = 2;
    Window* out = load("outer.layout", "P_");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->getChildCount(), 1u);
    // Prefixes add up from the outside in: 'P_' from the call, 'I_' from the import, then the name
    // 'In'.
    EXPECT_EQ(out->getChildAtIdx(0)->getName(), "P_I_In");
    // 5 becomes 10 and not 20: nesting does not apply the scale twice.
    EXPECT_EQ(out->getChildAtIdx(0)->getProperty("UnifiedXPosition"), "{0,10}");
    // The outer layout keeps its scale after the import.
    EXPECT_EQ(out->getProperty("AbsoluteWidth"), "20");

    // A file importing itself is refused at once; a chain of files stops at the depth limit.
    write("self.layout", "<GUILayout><Window Type='DefaultWindow'><LayoutImport Filename='self.layout'/>"
                         "<LayoutImport Filename='self.layout'/></Window></GUILayout>");
    d_log->clear();
    Window* self = load("self.layout");
    ASSERT_NE(self, nullptr);
    // Both imports are refused one by one; the first refusal neither ends the file nor loses the
    // root.
    EXPECT_EQ(d_log->count("layout 'self.layout' imports itself."), 2u);
    EXPECT_EQ(self->getChildCount(), 0u);
    // Two files more than the limit, so the chain is cut by the limit and not by running out of
    // files. Each file's prefix keeps its nameless window distinct: chain1 gets '0_', chain2
    // '0_1_'.
    const int files = WindowManager::MaxLayoutImportDepth + 2;
    for (int i = 0; i < files; ++i)
        write("chain" + std::to_string(i) + ".layout",
              "<GUILayout><Window Type='DefaultWindow'><LayoutImport Filename='chain" + std::to_string(i + 1) +
                  ".layout' Prefix='" + std::to_string(i) + "_'/></Window></GUILayout>");
    Window* first = load("chain0.layout");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(d_log->contains("layout imports nest deeper than"));
    size_t depth = 0;
    // Counts the steps from parent to child, one fewer than the windows in the chain. A limit of
    // 4, for example, would leave 4 windows and a depth of 3.
    for (Window* w = first; w->getChildCount() != 0; w = w->getChildAtIdx(0)) ++depth;
    EXPECT_EQ(depth, size_t(WindowManager::MaxLayoutImportDepth - 1));
}

// Called by the loader before a property is set; a false result drops that property. userdata
// points to the test's int, which counts the calls, refused ones included. compare gives 0 for
// equal names.
bool refuseAlpha(Window*, const String& name, const String&, void* userdata) {
    ++*static_cast<int*>(userdata);
    return name.compare("Alpha") != 0;
}

TEST_F(LayoutFileTest, CallbackDecidesEachProperty) {
    write("c.layout", "<GUILayout><Window Type='DefaultWindow' Name='C'><Property Name='Alpha' Value='0.5'/>"
                      "<Property Name='Text' Value='t'/></Window></GUILayout>");
    int asked = 0;
    Window* w = WindowManager::getSingleton().loadWindowLayout("c.layout", "", "", refuseAlpha, &asked);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(asked, 2);
    EXPECT_FLOAT_EQ(w->getAlpha(), 1.0f);
    EXPECT_EQ(w->getText(), "t");
}

TEST_F(LayoutFileTest, WriteLoadWriteGivesTheSameDocument) {
    WindowManager& wm = WindowManager::getSingleton();
    Window* root = wm.createWindow("DefaultWindow", "Main");
    // Created without a name, so the manager generates one; the writer must leave it out, as the
    // search for GeneratedNamePrefix checks.
    Window* anon = wm.createWindow("DefaultWindow");
    Window* text = wm.createWindow("DefaultWindow", "Say \"hi\" & <go>");
    root->addChildWindow(anon);
    anon->addChildWindow(text);
    // Markup characters, both kinds of quote and a backslash followed by n (two characters, not a
    // line break) must survive the attribute escaping.
    text->setText("<colour='FFFF0000'>Red & \"blue\" > green, it's\\n");
    text->setUIEffectNumber(2);
    text->setUIEffect(0, "spark&glow");
    text->setUIEffectScale(1, 1.5f);
    root->setProperty("Alpha", "0.5");
    const std::string first = written(*root);
    EXPECT_EQ(first.find(Window::GeneratedNamePrefix), std::string::npos);
    EXPECT_NE(first.find("Name=\"UIEffect1\" Value=\"spark&amp;glow\""), std::string::npos) << first;

    wm.destroyWindow(root);
    wm.cleanDeadPool();
    write("rt.layout", first);
    Window* loaded = load("rt.layout");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(wm.getWindow("Say \"hi\" & <go>")->getText(), "<colour='FFFF0000'>Red & \"blue\" > green, it's\\n");
    // Any written value that the loader drops or alters shows up here as a difference between the
    // two texts.
    EXPECT_EQ(written(*loaded), first);

    // The parent is written on request only.
    Window* sheet = wm.createWindow("DefaultWindow", "Sheet");
    sheet->addChildWindow(loaded);
    EXPECT_NE(written(*loaded).find("<GUILayout >"), std::string::npos);
    std::ostringstream withParent;
    wm.writeWindowLayoutToStream("Main", withParent, true);
    EXPECT_NE(withParent.str().find("<GUILayout Parent=\"Sheet\" >"), std::string::npos) << withParent.str();
}

TEST_F(LayoutFileTest, WindowTreeDumpReplacesTheFileWhereAsked) {
    WindowManager& wm = WindowManager::getSingleton();
    Window* root = wm.createWindow("DefaultWindow", "Root");
    root->addChildWindow(wm.createWindow("DefaultWindow", "A"));
    root->addChildWindow(wm.createWindow("DefaultWindow", "B"));
    // Children in draw-list order.
    const std::string expected =
        "<Window Name=\"Root\" Type=\"DefaultWindow\" ChildCount=\"2\">\n"
        "\t<Window Name=\"B\" Type=\"DefaultWindow\" ChildCount=\"0\" />\n"
        "\t<Window Name=\"A\" Type=\"DefaultWindow\" ChildCount=\"0\" />\n"
        "</Window>\n";
    // The argument is a folder; the file name WindowTree.xml is fixed. The second call has to
    // overwrite the file, since appending would leave two trees and break the comparison.
    ASSERT_TRUE(root->GetWindowTree(d_dir.path().c_str()));
    ASSERT_TRUE(root->GetWindowTree(d_dir.path().c_str()));
    EXPECT_EQ(znvtest::ReadFile(d_dir / "WindowTree.xml"), expected);
    EXPECT_FALSE(root->GetWindowTree((d_dir / "no/such/folder").c_str()));
}

TEST(XMLEntities, DecodeWhatTheSerializerWrites) {
    // Decoding is a single pass, so '&amp;amp;' becomes '&amp;' and not '&'. &#65; is decimal 65,
    // 'A'; &#x42; is hexadecimal for 66, 'B'; &#x263a; becomes three UTF-8 bytes. A reference with
    // an unknown name, no digits, the value 0, too large a number or no semicolon stays as
    // written.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain", "plain"},
        {"a&amp;b", "a&b"},
        {"&lt;x=&apos;1&apos;&gt;&quot;", "<x='1'>\""},
        {"&amp;amp;", "&amp;"},
        {"&#65;&#x42;&#x263a;", "A" "B" "\xE2\x98\xBA"},
        {"& &unknown; &#; &#x; &#0; &#99999999999; &amp", "& &unknown; &#; &#x; &#0; &#99999999999; &amp"},
        {"tail&", "tail&"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(decodeXMLEntities(String(reinterpret_cast<const utf8*>(c.in))).c_str()), c.out) << c.in;
}

}  // namespace
