// Tests of the sound-effect table: files, edits, writing and playing through the System.
#include "zgui/sound_effect_manager.h"

#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace ZGUI;

namespace {

// Checks the table that maps effect names to sound files. Entries come from XML files or direct
// edits, a later entry replaces an earlier one of the same name, and lookups of unknown names give
// an empty text. The table can be copied out, written as XML or used by System::playSound, which
// looks up the name and passes the file to the sound player.
class SoundEffectTest : public zgui_test::SystemFixture {
protected:
    void SetUp() override {
        SystemFixture::SetUp();
        zgui_test::useFixtureGroups();
        SoundEffectManager::setDefaultResourceGroup("sound_effects");
    }
    void TearDown() override {
        // The default group is static, so it is reset before the next test.
        SoundEffectManager::setDefaultResourceGroup("");
        SystemFixture::TearDown();
    }
    SoundEffectManager& effects() { return SoundEffectManager::getSingleton(); }
};

TEST_F(SoundEffectTest, TheLastFileReadWins) {
    // The empty group name selects the default group set in SetUp.
    effects().parseSoundEffect("Base.xml", "");
    effects().parseSoundEffect("Override.xml", "sound_effects");
    EXPECT_EQ(effects().getSoundEffectFile("click"), "sound/click2.ogg");
    EXPECT_EQ(effects().getSoundEffectFile("open"), "sound/open.ogg");
    // The empty text is a valid key: it has an entry of its own, whereas "none" has not.
    EXPECT_EQ(effects().getSoundEffectFile(""), "sound/nameless.ogg");
    EXPECT_EQ(effects().getSoundEffectFile("none"), "");
    EXPECT_TRUE(d_log->lines().empty());
}

TEST_F(SoundEffectTest, BadFilesAddNothingOrWhatWasRead) {
    effects().parseSoundEffect("", "");
    EXPECT_TRUE(d_log->contains(
        "SoundEffectManager::parseSoundEffect - Filename supplied for look & feel file must be valid"));
    effects().parseSoundEffect("Missing.xml", "");
    // Points a group at the imageset fixtures, which puts a broken XML file within reach of the
    // sound parser.
    zgui_test::defaultProvider().setResourceGroupDirectory("broken", (zgui_test::fixtureDir() + "/imagesets").c_str());
    effects().parseSoundEffect("Broken.imageset", "broken");
    SoundEffectManager::SoundEffectMap all;
    // The stale entry has to vanish, which shows that getSoundEffects replaces the content of the
    // map and does not merge into it.
    all[String("stale")] = String("x");
    effects().getSoundEffects(all);
    EXPECT_TRUE(all.empty());
}

TEST_F(SoundEffectTest, RenameAndRemove) {
    effects().setSoundEffect("a", "a.ogg");
    effects().setSoundEffect("b", "b.ogg");
    // The target name is taken. The file of "a" overwrites that of "b", so one entry is left out
    // of two.
    effects().renameSoundEffect("a", "b");
    EXPECT_EQ(effects().getSoundEffectFile("b"), "a.ogg");
    EXPECT_EQ(effects().getSoundEffectFile("a"), "");
    // Renaming to the same name must not delete the entry, and renaming an absent one must not
    // create "c".
    effects().renameSoundEffect("b", "b");
    effects().renameSoundEffect("absent", "c");
    SoundEffectManager::SoundEffectMap all;
    effects().getSoundEffects(all);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.begin()->second, "a.ogg");
    effects().removeSoundEffect("b");
    // Removing a name that is already gone does nothing.
    effects().removeSoundEffect("b");
    effects().getSoundEffects(all);
    EXPECT_TRUE(all.empty());
}

TEST_F(SoundEffectTest, Writing) {
    std::ostringstream empty;
    effects().writeSoundEffects(empty);
    // Even an empty table writes its root element. The leading "<" keeps this search from matching
    // inside "<SoundEffect".
    EXPECT_EQ(empty.str().find("<Effect"), std::string::npos);
    EXPECT_NE(empty.str().find("<SoundEffect"), std::string::npos);

    effects().setSoundEffect("click", "c.ogg");
    std::ostringstream out;
    effects().writeSoundEffects(out);
    EXPECT_NE(out.str().find("\n    <Effect Name=\"click\" FileName=\"c.ogg\" />\n</SoundEffect>"), std::string::npos)
        << out.str();
}

TEST(SoundEffectPlay, TheSystemPlaysTheTableFile) {
    // Renderer and player are local and handed to the System by pointer or reference, so the
    // System is destroyed while both still exist.
    zgui_test::RecordingRenderer renderer;
    zgui_test::RecordingSoundPlayer player;
    System& system = System::create(renderer, nullptr, nullptr, nullptr, nullptr, "", "", nullptr, &player, nullptr);
    SoundEffectManager::getSingleton().setSoundEffect("click", "click.ogg");
    system.playSound("click");
    system.playSound("unknown");
    System::destroy();
    // An unknown name is not filtered out: the player is called with an empty file name.
    EXPECT_EQ(player.d_played, (std::vector<std::string>{"click.ogg", ""}));
}

}  // namespace
