// Tests of the toolkit configuration file: its reader, the steps that apply it and the System's
// start-up with one.
#include "zgui/config_xml_handler.h"
#include "zgui/font.h"
#include "zgui/resource_provider.h"
#include "zgui/scheme.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"
#include "zgui/xml_parser.h"

#include "tests/support/temp_dir.h"
#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

#include <string>

using namespace ZGUI;

namespace {

// Fixture for the tests that drive the reader directly: the XML is parsed into a handler that the
// test owns, and nothing reaches the System until the test calls one of the handler's apply steps.
class ConfigFileTest : public zgui_test::SystemFixture {
protected:
    // The default groups are static on their classes and outlive the System, so without this reset
    // a group such as "layouts" would leak into the next test.
    void TearDown() override {
        WindowManager::setDefaultResourceGroup("");
        Scheme::setDefaultResourceGroup("");
        zgui_test::SystemFixture::TearDown();
    }
    // Goes through a real file, the provider and the System's parser, so the handler sees its
    // elements as it would from a configuration on disk. The group "config" must be mapped to the
    // temporary folder before the parse, which looks the name up there.
    void read(Config_xmlHandler& config, const std::string& body) {
        znvtest::WriteFile(d_dir / "config.xml", body);
        zgui_test::defaultProvider().setResourceGroupDirectory("config", d_dir.path().c_str());
        d_system->getXMLParser()->parseXMLFile(config, "config.xml", "ZGUIConfig.xsd", "config");
    }

    znvtest::TempDir d_dir;
};

// Single settings are overwritten by a later element, while AutoLoad and ResourceDirectory entries
// pile up in file order. The Unknown element is passed over without ending the parse.
TEST_F(ConfigFileTest, ReadsSettingsLastOneWinsListsInOrder) {
    Config_xmlHandler config;
    read(config,
         "<ZGUIConfig><DefaultFont name='First'/><Logging level='Insane'/><DefaultFont name='Second'/>"
         "<AutoLoad type='Script' pattern='*.lua' group='scripts'/><AutoLoad type='Layout'/>"
         "<AutoLoad type='Imageset' pattern=''/><Unknown name='x'/>"
         "<ResourceDirectory group='a'/><ResourceDirectory group='b' directory='data/b'/></ZGUIConfig>");
    EXPECT_EQ(config.getDefaultFont(), "Second");
    EXPECT_EQ(config.getLoggingLevel(), 4);
    const auto& autoLoads = config.getAutoLoadResources();
    ASSERT_EQ(autoLoads.size(), 3u);
    EXPECT_EQ(autoLoads[0].resourceType, int(Config_xmlHandler::RT_SCRIPT));
    // The second entry has no pattern attribute and gets "*"; the third writes pattern='' and
    // keeps the empty text.
    EXPECT_EQ(autoLoads[1].pattern, "*");
    EXPECT_EQ(autoLoads[1].resourceType, int(Config_xmlHandler::RT_LAYOUT));
    // Defaults apply only to absent attributes.
    EXPECT_TRUE(autoLoads[2].pattern.empty());
    ASSERT_EQ(config.getResourceDirectories().size(), 2u);
    // Group 'a' names no directory, so it falls back to the working directory.
    EXPECT_EQ(config.getResourceDirectories()[0].directory, "./");

    // Level names match by exact case: "errors" is not "Errors" (0) and ends at 2, the same value
    // as "Standard".
    const struct {
        const char* level;
        int value;
    } levels[] = {{"Errors", 0}, {"Informative", 3}, {"Insane", 4}, {"Standard", 2}, {"errors", 2}};
    for (const auto& l : levels) {
        // A fresh handler per row, so the level read for the row before cannot stand in for one
        // that was not recognised.
        Config_xmlHandler c;
        read(c, std::string("<ZGUIConfig><Logging level='") + l.level + "'/></ZGUIConfig>");
        EXPECT_EQ(c.getLoggingLevel(), l.value) << l.level;
    }
}

// Entries that cannot be loaded are logged and skipped rather than thrown, so one bad AutoLoad
// does not stop the rest.
TEST_F(ConfigFileTest, UnsupportedAutoLoadsLogAndDefaultGroupsAreSet) {
    Config_xmlHandler config;
    read(config,
         "<ZGUIConfig><AutoLoad type='Script' pattern='*.lua' group='scripts'/><AutoLoad type='Thing'/>"
         "<DefaultResourceGroup type='Layout' group='layouts'/><DefaultResourceGroup type='Scheme' group='s1'/>"
         "<DefaultResourceGroup type='Scheme' group='s2'/><DefaultResourceGroup group='plain'/>"
         "<DefaultResourceGroup type='XMLSchema' group='schemas'/></ZGUIConfig>");
    // Drops what the start-up and the parse logged, leaving just the messages of the auto-load
    // step.
    d_log->clear();
    config.loadAutoResources();
    EXPECT_TRUE(d_log->contains("Config_xmlHandler::loadAutoResources: AutoLoad of resource type 'Script' is not "
                                "currently supported.  Pattern was: *.lua group was: scripts"));
    // The message carries the type as written in the file, which is how an unknown name like
    // 'Thing' can still be reported, here with the default pattern and an empty group.
    EXPECT_TRUE(d_log->contains("AutoLoad of resource type 'Thing' is not currently supported.  Pattern was: * "
                                "group was: "));
    config.applyDefaultResourceGroups();
    EXPECT_EQ(WindowManager::getDefaultResourceGroup(), "layouts");
    // Both Scheme entries are applied in file order, so s2 replaces s1.
    EXPECT_EQ(Scheme::getDefaultResourceGroup(), "s2");
    // No type: the provider's default group. The parser has no schema group property.
    EXPECT_EQ(d_system->getResourceProvider()->getDefaultResourceGroup(), "plain");
}

// Made with a configuration file, the System applies it while it starts.
class ConfigSystemTest : public ::testing::Test {
protected:
    // The System may already be gone here, either destroyed by the test or never finished because
    // its construction threw.
    void TearDown() override {
        if (System::getSingletonPtr()) System::destroy();
        WindowManager::setDefaultResourceGroup("");
    }
    // The three directory entries cover a given path, an absent attribute and an explicitly empty
    // one. The sheet Root exists only if the layouts are auto-loaded first, so finding it as the
    // GUI sheet proves the order of the start-up steps.
    void writeFiles() {
        znvtest::WriteFile(d_dir / "layouts/root.layout",
                           "<GUILayout><Window Type='DefaultGUISheet' Name='Root'/></GUILayout>");
        znvtest::WriteFile(d_dir / "config.xml",
                           "<ZGUIConfig><ResourceDirectory group='layouts' directory='" + (d_dir / "layouts") +
                               "'/><ResourceDirectory group='here'/><ResourceDirectory group='empty' directory=''/>"
                               "<DefaultResourceGroup type='Layout' group='layouts'/>"
                               "<AutoLoad type='Layout' pattern='*.layout' group='layouts'/><DefaultGUISheet name='Root'/>"
                               "<Scripting initScript='init.lua' terminateScript='end.lua'/></ZGUIConfig>");
    }

    // Must stay declared before d_cwd, which is initialised from its path and is destroyed first.
    znvtest::TempDir d_dir;
    // The System's own provider knows no folder yet: the file is found in the working directory.
    znvtest::ScopedCwd d_cwd{d_dir.path()};
    zgui_test::RecordingRenderer d_renderer;
    zgui_test::RecordingScriptModule d_script;
};

// With no provider passed in, the System makes its own and fills it from the file's
// ResourceDirectory entries.
TEST_F(ConfigSystemTest, OwnProviderTakesTheDirectoriesAndScriptsRun) {
    writeFiles();
    System& sys = System::create(d_renderer, nullptr, nullptr, nullptr, &d_script, "config.xml", "",
                                 nullptr, nullptr, nullptr);
    DefaultResourceProvider& provider = zgui_test::defaultProvider();
    EXPECT_EQ(provider.getResourceGroupDirectory("here"), "./");
    EXPECT_EQ(provider.getResourceGroupDirectory("empty"), "");
    ASSERT_NE(sys.getGUISheet(), nullptr);
    EXPECT_EQ(sys.getGUISheet()->getName(), "Root");
    EXPECT_EQ(d_script.d_created, 1);
    // The init script has already run inside create, while the terminate script is merely
    // remembered by name until destroy.
    EXPECT_EQ(d_script.d_files, std::vector<std::string>{"init.lua"});
    EXPECT_EQ(sys.getTerminateScriptName(), "end.lua");
    // Destroyed by hand so that the second script's run can be checked; TearDown then finds no
    // System and skips its own destroy.
    System::destroy();
    EXPECT_EQ(d_script.d_files, (std::vector<std::string>{"init.lua", "end.lua"}));
}

// A provider handed in by the caller is left as it was: 'here' stays unmapped instead of becoming
// "./".
TEST_F(ConfigSystemTest, FrameworkProviderKeepsItsOwnDirectories) {
    writeFiles();
    DefaultResourceProvider provider;
    System& sys = System::create(d_renderer, &provider, nullptr, nullptr, nullptr, "config.xml", "",
                                 nullptr, nullptr, nullptr);
    EXPECT_EQ(provider.getResourceGroupDirectory("here"), "");
    // The layouts group has no folder here: the auto-load found no file.
    EXPECT_EQ(sys.getGUISheet(), nullptr);
    // The provider is a local of this test, so the System has to go before it does; waiting for
    // TearDown would leave the System with a dangling pointer.
    System::destroy();
}

// The text is not well-formed: DefaultFont is never closed and the last tag lacks its bracket. The
// error must leave create as an exception and also clear the singleton pointer, or the second
// create could not start from nothing.
TEST_F(ConfigSystemTest, AnUnreadableFileEndsTheConstruction) {
    znvtest::WriteFile(d_dir / "bad.xml", "<ZGUIConfig><DefaultFont name='x'></ZGUIConfig");
    EXPECT_THROW(System::create(d_renderer, nullptr, nullptr, nullptr, nullptr, "bad.xml", "",
                                nullptr, nullptr, nullptr),
                 Exception);
    EXPECT_EQ(System::getSingletonPtr(), nullptr);
    // A later System starts clean.
    System::create(d_renderer, nullptr, nullptr, nullptr, nullptr, "", "", nullptr, nullptr, nullptr);
    EXPECT_NE(System::getSingletonPtr(), nullptr);
}

}  // namespace
