// Test kit of the UI toolkit.
#include "tests/support/zgui_test_kit.h"

namespace zgui_test {

std::vector<std::string> CapturingLogger::messages() const {
    std::vector<std::string> out;
    for (const auto& line : d_lines) out.push_back(line.first);
    return out;
}

size_t CapturingLogger::count(const std::string& text) const {
    size_t n = 0;
    for (const auto& line : d_lines)
        if (line.first.find(text) != std::string::npos) ++n;
    return n;
}

const std::string& fixtureDir() {
    static const std::string dir = ZNV_UI_FIXTURE_DIR;
    return dir;
}

ZGUI::DefaultResourceProvider& defaultProvider() {
    return dynamic_cast<ZGUI::DefaultResourceProvider&>(*ZGUI::System::getSingleton().getResourceProvider());
}

void useFixtureGroups() {
    for (const char* group : {"imagesets", "images", "schemes", "fonts", "layouts", "looknfeels", "lua_scripts",
                              "sound_effects"})
        defaultProvider().setResourceGroupDirectory(group, (fixtureDir() + "/" + group).c_str());
}

void SystemFixture::SetUp() {
    d_log = new CapturingLogger();
    d_system = &ZGUI::System::create(nullptr, nullptr);
    d_system->setLogSink(d_log);
}

void SystemFixture::TearDown() {
    ZGUI::System::destroy();
    delete d_log;
}

void RenderingSystemFixture::SetUp() {
    d_log = new CapturingLogger();
    d_renderer = new RecordingRenderer();
    d_system = &ZGUI::System::create(*d_renderer, nullptr, nullptr, nullptr, nullptr, "", "", nullptr, nullptr, nullptr);
    d_system->setLogSink(d_log);
}

void RenderingSystemFixture::TearDown() {
    ZGUI::System::destroy();
    delete d_renderer;
    delete d_log;
}

}  // namespace zgui_test
