// Tests of schemes: the scheme file, loading what it lists and unloading it again.
#include "zgui/font.h"
#include "zgui/imageset_manager.h"
#include "zgui/scheme.h"
#include "zgui/sound_effect_manager.h"
#include "zgui/window_factory.h"
#include "zgui/window_renderer.h"

#include "tests/support/temp_dir.h"
#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

#include <string>

using namespace ZGUI;

namespace {

// Writes small scheme files into a temporary folder and follows what the SchemeManager does with
// them. Creating a scheme loads the resources it lists into the managers for imagesets, fonts,
// sounds and window factories, and destroying it takes back what it added, apart from sounds. The
// tests ask those managers directly, before and after. Error cases check both the message and
// which resources remain.
class SchemeTest : public zgui_test::RenderingSystemFixture {
protected:
    // The base class has to start the toolkit first, since the groups are set on its provider. The
    // "schemes" group then points at the temporary folder, so create finds files made by write().
    void SetUp() override {
        RenderingSystemFixture::SetUp();
        zgui_test::useFixtureGroups();
        zgui_test::defaultProvider().setResourceGroupDirectory("schemes", d_dir.path().c_str());
        Scheme::setDefaultResourceGroup("schemes");
    }
    void TearDown() override {
        // The default group is static and would otherwise stay set for tests that run later.
        Scheme::setDefaultResourceGroup("");
        RenderingSystemFixture::TearDown();
    }
    void write(const std::string& name, const std::string& body) { znvtest::WriteFile(d_dir / name, body); }
    static bool hasAlias(const char* alias) { return WindowFactoryManager::getSingleton().getAliases().count(alias); }

    znvtest::TempDir d_dir;
};

// Holds entries of several kinds with different ways of being undone. The imageset has no Name, so
// its name is known only after loading, and DefaultWindow is already registered before the scheme
// asks for it.
const char* const SchMain =
    "<GUIScheme Name='Main'>"
    "<Imageset Filename='Basic.imageset' ResourceGroup='imagesets'/>"
    "<Font Name='Mono' Filename='Mono.font' ResourceGroup='fonts'/>"
    "<SoundEffects Filename='Base.xml' ResourceGroup='sound_effects'/>"
    "<WindowAlias Alias='Alias/Sheet' Target='DefaultWindow'/>"
    "<ThemeMapping WindowType='Test/Label' TargetType='DefaultWindow' Renderer='Test/Text'/>"
    "<WindowSet Filename='Widgets'><WindowFactory Name='DefaultWindow'/></WindowSet>"
    "</GUIScheme>";

TEST_F(SchemeTest, LoadsWhatItListsAndUnloadsAllButSoundsAndLooks) {
    write("main.scheme", SchMain);
    SchemeManager& schemes = SchemeManager::getSingleton();
    Scheme& scheme = schemes.create("main.scheme");
    // The name comes from the Name attribute and not from "main.scheme", and destroy below needs
    // this name.
    EXPECT_EQ(scheme.getName(), "Main");
    ImagesetManager& ism = ImagesetManager::getSingleton();
    FontManager& fonts = FontManager::getSingleton();
    WindowFactoryManager& wfm = WindowFactoryManager::getSingleton();
    EXPECT_TRUE(ism.isDefined("Basic"));
    EXPECT_TRUE(ism.isDefined("Mono"));  // the pixmap font's own imageset
    EXPECT_TRUE(fonts.isDefined("Mono"));
    EXPECT_EQ(SoundEffectManager::getSingleton().getSoundEffectFile("click"), "sound/click.ogg");
    EXPECT_TRUE(hasAlias("Alias/Sheet"));
    // Stops the test if the mapping is missing, because the next line dereferences it.
    ASSERT_TRUE(wfm.isThemeMappedType("Test/Label"));
    EXPECT_EQ(wfm.getThemeMappingForType("Test/Label")->d_rendererType, "Test/Text");

    // Ends the life of the object behind the scheme reference, so only the managers are used from
    // here on.
    schemes.destroy("Main");
    // The imageset entry without a name took the imageset's own name, so it goes too.
    EXPECT_FALSE(ism.isDefined("Basic"));
    EXPECT_FALSE(fonts.isDefined("Mono"));
    EXPECT_FALSE(hasAlias("Alias/Sheet"));
    EXPECT_FALSE(wfm.isThemeMappedType("Test/Label"));
    // Effects go into one common table, and the entry read from Base.xml is still there after the
    // scheme is gone.
    EXPECT_EQ(SoundEffectManager::getSingleton().getSoundEffectFile("click"), "sound/click.ogg");
    // Listed but built in: the scheme did not add it, so it does not take it away.
    EXPECT_TRUE(wfm.isFactoryPresent("DefaultWindow"));
}

TEST_F(SchemeTest, ASecondSchemeOfTheSameNameLoadsAndUnloadsNothing) {
    write("main.scheme", SchMain);
    // Lists one imageset that is new and one font that "Main" already loaded. The first would show
    // unwanted loading, the second unwanted unloading.
    write("again.scheme", "<GUIScheme Name='Main'><Imageset Filename='Digits.imageset' ResourceGroup='imagesets'/>"
                          "<Font Filename='Mono.font' ResourceGroup='fonts'/></GUIScheme>");
    SchemeManager& schemes = SchemeManager::getSingleton();
    Scheme& first = schemes.create("main.scheme");
    // The duplicate is noticed by the scheme name inside the file, since the file names differ.
    // ReturnExisting makes create hand back the first object.
    EXPECT_EQ(&schemes.create("again.scheme", "", ReturnExisting), &first);
    ImagesetManager& ism = ImagesetManager::getSingleton();
    EXPECT_FALSE(ism.isDefined("Digits"));
    EXPECT_TRUE(ism.isDefined("Basic"));
    EXPECT_TRUE(FontManager::getSingleton().isDefined("Mono"));
    EXPECT_TRUE(hasAlias("Alias/Sheet"));
}

TEST_F(SchemeTest, NamesAreCheckedAndWhatExistedIsKept) {
    ImagesetManager& ism = ImagesetManager::getSingleton();
    // Loaded ahead of the scheme, so that it counts as existing and not as something the scheme
    // brought in.
    ism.create("Digits.imageset", "imagesets");
    // The entries cover a wrong name on a new imageset, a wrong name on one that exists, an
    // existing name whose file need not be read, and an image entry without a name.
    write("names.scheme",
          "<GUIScheme Name='Names'>"
          "<Imageset Name='Wrong' Filename='Basic.imageset' ResourceGroup='imagesets'/>"
          "<Imageset Name='Other' Filename='Digits.imageset' ResourceGroup='imagesets'/>"
          "<Imageset Name='Digits' Filename='never-read.imageset'/>"
          "<ImagesetFromImage Filename='picture.png' ResourceGroup='images'/></GUIScheme>");
    // Drops earlier messages so that the checks see only those of this scheme.
    d_log->clear();
    SchemeManager::getSingleton().create("names.scheme");
    EXPECT_TRUE(d_log->contains("Scheme::loadResources: The Imageset created by file 'Basic.imageset' is named "
                                "'Basic', not 'Wrong' as required by Scheme 'Names'."));
    // An imageset that was created just now under an unexpected name is removed again, but loading
    // goes on with the later entries.
    EXPECT_FALSE(ism.isDefined("Basic"));
    // Digits existed before: the mismatch is logged, the imageset stays.
    EXPECT_TRUE(d_log->contains("is named 'Digits', not 'Other'"));
    EXPECT_TRUE(ism.isDefined("Digits"));
    // Named after its file.
    EXPECT_TRUE(ism.isDefined("picture.png"));
    SchemeManager::getSingleton().destroy("Names");
    EXPECT_FALSE(ism.isDefined("picture.png"));
}

TEST_F(SchemeTest, BadFilesPassTheirErrorsOn) {
    SchemeManager& schemes = SchemeManager::getSingleton();
    // The root element is not GUIScheme, so no scheme object comes into being and asking the
    // handler for its name throws.
    write("empty.scheme", "<Other><Imageset Filename='Basic.imageset' ResourceGroup='imagesets'/></Other>");
    try {
        schemes.create("empty.scheme");
        FAIL() << "no error";
    } catch (const InvalidRequestException& e) {
        EXPECT_EQ(e.getMessage(), "Scheme_xmlHandler::getName: Attempt to access null object.");
    }
    // The Imageset element is well formed, yet without a scheme around it nothing gets loaded.
    EXPECT_FALSE(ImagesetManager::getSingleton().isDefined("Basic"));
    // An imageset file that cannot be read: the scheme stays with what loaded before.
    write("partial.scheme", "<GUIScheme Name='Partial'><Imageset Filename='Basic.imageset' ResourceGroup='imagesets'/>"
                            "<Imageset Filename='Broken.imageset' ResourceGroup='imagesets'/></GUIScheme>");
    // Entries load in file order, so Basic is already defined when Broken.imageset makes create
    // throw.
    EXPECT_THROW(schemes.create("partial.scheme"), Exception);
    // The scheme was registered before its resources were loaded. A caller that catches the error
    // still finds it under its name.
    EXPECT_TRUE(schemes.isDefined("Partial"));
    EXPECT_TRUE(ImagesetManager::getSingleton().isDefined("Basic"));
}

}  // namespace
