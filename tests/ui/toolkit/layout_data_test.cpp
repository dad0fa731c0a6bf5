// Tests of layout data: positions and UI effects read from layout files without windows.
#include "zgui/property_helper.h"
#include "zgui/window_data_manager.h"
#include "zgui/window_manager.h"

#include "tests/support/temp_dir.h"
#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

#include <string>

using namespace ZGUI;

namespace {

// Loads small layout files into trees of PointInfo through WindowDataManager and checks the
// positions, effects and children found there. SetUp maps the group 'layouts' to a temporary
// directory and makes it the default, so a file stored by write can be loaded by its bare name.
// The manager keeps a loaded file under that name, and a failed load keeps nothing.
class LayoutDataTest : public zgui_test::SystemFixture {
protected:
    void SetUp() override {
        zgui_test::SystemFixture::SetUp();
        zgui_test::defaultProvider().setResourceGroupDirectory("layouts", d_dir.path().c_str());
        WindowManager::setDefaultResourceGroup("layouts");
    }
    void TearDown() override {
        // The group was set by a static call and would outlast this fixture, so it is changed
        // before the base is torn down.
        WindowManager::setDefaultResourceGroup("");
        zgui_test::SystemFixture::TearDown();
    }
    void write(const std::string& name, const std::string& body) { znvtest::WriteFile(d_dir / name, body); }

    znvtest::TempDir d_dir;
};

TEST_F(LayoutDataTest, PositionsEffectsAndChildrenAtScaleTwo) {
    d_system->d_systemScale = 2;
    write("d.layout",
          "<GUILayout><Window Type='DefaultWindow' Name='A'>"
          "<Property Name='UnifiedXPosition' Value='{0.5,10}'/><Property Name='UnifiedYPosition' Value='{0,3}'/>"
          "<Property Name='UIEffectNumber' Value='2'><Property Name='UIEffect1' Value='spark&amp;glow'/>"
          "<Property Name='UIEffectPositioin1' Value='{{0,1},{0,1}}'/><Property Name='PlayUIEffectOnce1' Value='True'/>"
          "<Property Name='UIEffect2' Value='smoke'/><Property Name='UIEffectScale2' Value='1.5'/></Property>"
          "<AutoWindow NameSuffix='x'><Window Type='DefaultWindow' Name='B'/></AutoWindow>"
          "</Window></GUILayout>");
    WindowDataManager& wdm = WindowDataManager::getSingleton();
    EXPECT_EQ(wdm.getWindowData("d.layout"), nullptr);
    PointInfo* a = wdm.loadWindowLayout("d.layout");
    ASSERT_NE(a, nullptr);
    // Half of the base 100 is 50, and the pixel offset 10 doubles to 20 at scale 2, giving 70;
    // below, 0 plus 3 times 2 gives 6.
    EXPECT_FLOAT_EQ(a->getAbsXPosition(100), 70);
    EXPECT_FLOAT_EQ(a->getAbsYPosition(100), 6);
    EXPECT_EQ(std::string(a->getEffect(0).c_str()), "spark&glow");
    EXPECT_EQ(std::string(a->getEffect(1).c_str()), "smoke");
    EXPECT_EQ(a->getEffect(5), "");
    EXPECT_FLOAT_EQ(a->getEffectScale(0), 3);
    EXPECT_FLOAT_EQ(a->getEffectScale(5), 1);
    // B sits inside an AutoWindow in the file, yet it counts as a direct child of A.
    EXPECT_EQ(a->getChildCount(), 1u);
    EXPECT_NE(a->getChild("B"), nullptr);
    EXPECT_EQ(a->getChild("C"), nullptr);
    // The scale holds only during the load.
    EXPECT_EQ(PropertyHelper::ms_valueScale, nullptr);

    // Cached: the file is not read again.
    write("d.layout", "<GUILayout/>");
    EXPECT_EQ(wdm.loadWindowLayout("d.layout"), a);
    EXPECT_EQ(wdm.getWindowData("d.layout"), a);
}

TEST_F(LayoutDataTest, AnEmptyNameAbortsTheFile) {
    // A and B are read before the nameless Window stops the load, so the log lists those two; C is
    // well formed but cannot save the file.
    write("e.layout", "<GUILayout><Window Name='A'><Window Name='B'><Window Type='X'/></Window></Window>"
                      "<Window Name='C'/></GUILayout>");
    WindowDataManager& wdm = WindowDataManager::getSingleton();
    d_log->clear();
    EXPECT_EQ(wdm.loadWindowLayout("e.layout"), nullptr);
    EXPECT_EQ(wdm.getWindowData("e.layout"), nullptr);
    EXPECT_TRUE(d_log->contains("The name of the data is empty."));
    EXPECT_TRUE(d_log->contains("Clear loaded data. Window loaded: \ndata: A\ndata: B\n"));
    EXPECT_EQ(wdm.loadWindowLayout(""), nullptr);
    EXPECT_EQ(wdm.loadWindowLayout("missing.layout"), nullptr);
}

}  // namespace
