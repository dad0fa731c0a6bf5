// Test kit of the UI toolkit: a capturing logger and a fixture that brings a System up.
#pragma once

#include "tests/support/zgui_fakes.h"
#include "tests/support/zgui_recording_renderer.h"
#include "zgui/logger.h"
#include "zgui/resource_provider.h"
#include "zgui/system.h"
#include "zgui/window_renderer.h"
#include "zgui/window_manager.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zgui_test {

// Keeps every line the toolkit logs, with its level.
class CapturingLogger : public ZGUI::Logger {
public:
    void logEvent(const ZGUI::String& message, ZGUI::LoggingLevel level) override {
        d_lines.emplace_back(message.c_str(), level);
    }
    void setLogFilename(const ZGUI::String&, bool) override {}

    const std::vector<std::pair<std::string, ZGUI::LoggingLevel>>& lines() const { return d_lines; }
    std::vector<std::string> messages() const;
    // Lines that contain `text`.
    size_t count(const std::string& text) const;
    bool contains(const std::string& text) const { return count(text) > 0; }
    void clear() { d_lines.clear(); }

private:
    std::vector<std::pair<std::string, ZGUI::LoggingLevel>> d_lines;
};

// Parks the toolkit logger that outlives tests (the game's UI log is made once per process and
// never goes) so that a test's own logger can register, and gives it back when it ends.
class LoggerStandIn {
public:
    LoggerStandIn();
    ~LoggerStandIn();
    LoggerStandIn(const LoggerStandIn&) = delete;
    LoggerStandIn& operator=(const LoggerStandIn&) = delete;

private:
    ZGUI::Singleton<ZGUI::Logger>* d_parked;
};

// The folder of the toolkit's test data files, one sub-folder per resource group.
const std::string& fixtureDir();

// The System's own provider (a System made without one creates a DefaultResourceProvider).
ZGUI::DefaultResourceProvider& defaultProvider();

// Points every resource group of the test data at its folder under fixtureDir().
void useFixtureGroups();

// The test data's groups (useFixtureGroups), fonts read from the system's DejaVu folder, and the
// test data's "DejaVu" font made the System's default, with the glyph page cache fonts need.
void useDejaVuDefaultFont(ZGUI::System& system);

// The default resource groups the game's UI manager sets at start-up: imagesets "images",
// schemes "schemes", fonts "fonts", layouts "layouts", looks "looknfeels", sound effects
// "sound_effects" and scripts "lua_scripts"; with false, the empty groups they start with.
void useGameDefaultGroups(bool on);

// "Test/Text": draws the window's rendered string left-aligned at the window's top-left corner,
// with the window's underline and strikeout flags. Counts its calls.
class TextWindowRenderer : public ZGUI::WindowRenderer {
public:
    static const char* const TypeName;
    explicit TextWindowRenderer(const ZGUI::String& type) : ZGUI::WindowRenderer(type, "Window") {}
    void render() override;
    static int s_renderCount;
};

// "Test/Frame": requires a frame window; draws one white quad over the window.
class FrameWindowRenderer : public ZGUI::WindowRenderer {
public:
    static const char* const TypeName;
    explicit FrameWindowRenderer(const ZGUI::String& type) : ZGUI::WindowRenderer(type, "FrameWindow") {}
    void render() override;
    static int s_renderCount;
};

// Makes both test renderers available to windows of the current System.
void registerTestWindowRenderers();

// Makes the 25 standard "Theme/" renderers available through one shared renderer module.
void registerThemeRenderers();

// A System without rendering, with the capturing logger as its log sink.
class SystemFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<LoggerStandIn> d_standIn;
    CapturingLogger* d_log = nullptr;
    ZGUI::System* d_system = nullptr;
};

// A System drawing into the recording renderer, with the capturing logger as its log sink.
class RenderingSystemFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The renderer module the System is made with, as the game gives it its own; set before SetUp.
    ZGUI::WindowRendererModule* d_rendererModule = nullptr;
    std::unique_ptr<LoggerStandIn> d_standIn;
    CapturingLogger* d_log = nullptr;
    RecordingRenderer* d_renderer = nullptr;
    // The framework always gives the System a sound player.
    RecordingSoundPlayer* d_sound = nullptr;
    ZGUI::System* d_system = nullptr;
};

// A rendering System for widget tests: windows placed by pixel area, fired events counted, and
// pointer moves injected.
class WidgetFixture : public RenderingSystemFixture {
protected:
    static ZGUI::WindowManager& wm() { return ZGUI::WindowManager::getSingleton(); }
    ZGUI::Window* place(const char* type, const ZGUI::String& name, ZGUI::Window* parent, float x, float y, float w,
                        float h);
    // Records every firing of the given events into d_ids.
    void count(ZGUI::EventSet* w, std::initializer_list<int> ids);
    int fired(int id) const;
    // The pointer moves through the System; the window that holds the capture sees the move.
    void moveTo(float x, float y);

    std::vector<int> d_ids;
};

}  // namespace zgui_test
