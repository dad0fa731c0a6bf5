// Test kit of the UI toolkit.
#include "tests/support/zgui_test_kit.h"

#include "zgui/font.h"
#include "zgui/glyph_page_cache.h"
#include "zgui/input_event.h"
#include "zgui/formatted_rendered_string.h"
#include "zgui/imageset.h"
#include "zgui/scheme.h"
#include "zgui/script_module.h"
#include "zgui/sound_effect_manager.h"
#include "zgui/widget_look_manager.h"
#include "zgui/window_manager.h"
#include "zgui/window.h"
#include "zgui/theme/theme_wr_module.h"

namespace zgui_test {

// Copies the texts in logging order and drops the levels, which lines() still has.
std::vector<std::string> CapturingLogger::messages() const {
    std::vector<std::string> out;
    for (const auto& line : d_lines) out.push_back(line.first);
    return out;
}

// A line counts once however often it holds the text, and an empty text matches every line.
size_t CapturingLogger::count(const std::string& text) const {
    size_t n = 0;
    for (const auto& line : d_lines)
        if (line.first.find(text) != std::string::npos) ++n;
    return n;
}

namespace {

// The logger's registration, reached as a class derived from it may.
struct LoggerSlot : ZGUI::Logger {
    // Returned by reference, so LoggerStandIn can both read the registration and overwrite it.
    static ZGUI::Singleton<ZGUI::Logger>*& get() { return ms_Singleton; }
};

}  // namespace

// The member is initialised before the body runs, so the old registration is saved before the slot
// is cleared.
LoggerStandIn::LoggerStandIn() : d_parked(LoggerSlot::get()) { LoggerSlot::get() = nullptr; }

LoggerStandIn::~LoggerStandIn() {
    // The test's own logger is gone by now; one left registered would be lost under the parked one.
    EXPECT_EQ(LoggerSlot::get(), nullptr) << "a logger made during the test outlives it";
    // EXPECT_EQ does not leave the function, so the parked logger goes back even when the check
    // fails.
    LoggerSlot::get() = d_parked;
}

const std::string& fixtureDir() {
    static const std::string dir = ZNV_UI_FIXTURE_DIR;
    return dir;
}

ZGUI::DefaultResourceProvider& defaultProvider() {
    // A cast to a reference throws std::bad_cast if the System was given another kind of provider.
    return dynamic_cast<ZGUI::DefaultResourceProvider&>(*ZGUI::System::getSingleton().getResourceProvider());
}

void useFixtureGroups() {
    // Each group name is also its folder name, so "fonts" maps to fixtureDir() + "/fonts".
    for (const char* group : {"imagesets", "images", "schemes", "fonts", "layouts", "looknfeels", "lua_scripts",
                              "sound_effects"})
        defaultProvider().setResourceGroupDirectory(group, (fixtureDir() + "/" + group).c_str());
}

void useDejaVuDefaultFont(ZGUI::System& system) {
    useFixtureGroups();
    defaultProvider().setResourceGroupDirectory("fontfiles", "/usr/share/fonts/truetype/dejavu");
    defaultProvider().setDefaultResourceGroup("fontfiles");
    // The groups above must be set by now, since the cache and the font both name "fonts". The
    // cache comes before the font that needs it.
    new ZGUI::GlyphPageCache("fonts");
    ZGUI::FontManager::getSingleton().create("DejaVu.font", "fonts");
    system.setDefaultFont("DejaVu");
}

void useGameDefaultGroups(bool on) {
    // Imagesets default to "images", not to the separate "imagesets" group that useFixtureGroups
    // also sets.
    ZGUI::Imageset::setDefaultResourceGroup(on ? "images" : "");
    ZGUI::Scheme::setDefaultResourceGroup(on ? "schemes" : "");
    ZGUI::Font::setDefaultResourceGroup(on ? "fonts" : "");
    ZGUI::WindowManager::setDefaultResourceGroup(on ? "layouts" : "");
    ZGUI::WidgetLookManager::setDefaultResourceGroup(on ? "looknfeels" : "");
    ZGUI::SoundEffectManager::setDefaultResourceGroup(on ? "sound_effects" : "");
    ZGUI::ScriptModule::setDefaultResourceGroup(on ? "lua_scripts" : "");
}

const char* const TextWindowRenderer::TypeName = "Test/Text";
const char* const FrameWindowRenderer::TypeName = "Test/Frame";
// Both counters are shared by all instances and neither fixture resets them, so a test must zero
// them or compare with an earlier value.
int TextWindowRenderer::s_renderCount = 0;
int FrameWindowRenderer::s_renderCount = 0;

void TextWindowRenderer::render() {
    // Counted before the buffer check, so a call that draws nothing still counts.
    ++s_renderCount;
    ZGUI::GeometryBuffer* buffer = d_window->getGeometryBuffer();
    if (!buffer) return;
    ZGUI::LeftAlignedRenderedString formatted(d_window->getRenderedString());
    formatted.format(d_window->getPixelSize());
    // The WF_ values are bit numbers, so each is shifted into a mask before it is tested.
    formatted.draw(*buffer, ZGUI::Point(0, 0), nullptr, nullptr, d_window->getEffectiveScale(),
                   d_window->getFlags() & (1u << ZGUI::Window::WF_UnderLine),
                   d_window->getFlags() & (1u << ZGUI::Window::WF_Strikeout));
}

void FrameWindowRenderer::render() {
    ++s_renderCount;
    ZGUI::GeometryBuffer* buffer = d_window->getGeometryBuffer();
    if (!buffer) return;
    const ZGUI::Size sz = d_window->getPixelSize();
    ZGUI::Vertex v[6];
    // Two triangles share the diagonal from top left to bottom right. For a 100 by 50 window they
    // are (0,0), (0,50), (100,50) and (100,0), (0,0), (100,50).
    const float xs[6] = {0, 0, sz.d_width, sz.d_width, 0, sz.d_width};
    const float ys[6] = {0, sz.d_height, sz.d_height, 0, 0, sz.d_height};
    for (int i = 0; i < 6; ++i) {
        v[i].position = ZGUI::Vector3(xs[i], ys[i], 0);
        v[i].colour_val = ZGUI::colour(1, 1, 1, 1);
    }
    buffer->appendGeometry(v, 6, 0);
}

void registerTestWindowRenderers() {
    // Static, so the same two registerers serve each System in turn, while the calls below run
    // again for every new one.
    static ZGUI::TplWRFactoryRegisterer<TextWindowRenderer> text;
    static ZGUI::TplWRFactoryRegisterer<FrameWindowRenderer> frame;
    text.registerFactory();
    frame.registerFactory();
}

void registerThemeRenderers() {
    static ZGUI::ThemeWRModule module;
    module.registerAllFactories();
}

void SystemFixture::SetUp() {
    // The slot must be empty before the capturing logger is made, or it could not register.
    d_standIn.reset(new LoggerStandIn());
    d_log = new CapturingLogger();
    d_system = &ZGUI::System::create(nullptr, nullptr);
    d_system->setLogSink(d_log);
    registerTestWindowRenderers();
}

void SystemFixture::TearDown() {
    ZGUI::System::destroy();
    delete d_log;
    d_standIn.reset();
}

void RenderingSystemFixture::SetUp() {
    d_standIn.reset(new LoggerStandIn());
    d_log = new CapturingLogger();
    d_renderer = new RecordingRenderer();
    d_sound = new RecordingSoundPlayer();
    // The renderer and sound player must exist before this call. d_rendererModule stays null
    // unless a derived fixture sets it first.
    d_system = &ZGUI::System::create(*d_renderer, nullptr, nullptr, nullptr, nullptr, "", "", d_rendererModule,
                                     d_sound, nullptr);
    d_system->setLogSink(d_log);
    registerTestWindowRenderers();
}

void RenderingSystemFixture::TearDown() {
    // Buffers a test made itself outlive the System; their glyph records must not outlive the fonts.
    for (const auto& b : d_renderer->buffers()) b->d_hook.clear();
    // The System goes before the sound player, renderer and logger it was given, as it may use
    // them until it is destroyed.
    ZGUI::System::destroy();
    delete d_sound;
    delete d_renderer;
    delete d_log;
    d_standIn.reset();
}

ZGUI::Window* WidgetFixture::place(const char* type, const ZGUI::String& name, ZGUI::Window* parent, float x,
                                   float y, float w, float h) {
    ZGUI::Window* win = wm().createWindow(type, name);
    // The relative part of each UDim is 0, so the numbers are plain pixels and do not scale with
    // the parent.
    win->setArea(ZGUI::UDim(0, x), ZGUI::UDim(0, y), ZGUI::UDim(0, w), ZGUI::UDim(0, h));
    parent->addChildWindow(win);
    return win;
}

// The handlers keep a pointer to the fixture, which outlives the System because TearDown runs
// before the members are destroyed. An id listed twice is subscribed twice and counts double.
void WidgetFixture::count(ZGUI::EventSet* w, std::initializer_list<int> ids) {
    for (int id : ids)
        w->subscribeEvent(id, ZGUI::SubscriberSlot::fromFunctor([this, id](const ZGUI::EventArgs&) {
                              d_ids.push_back(id);
                              // False reports the event as not handled, so counting it does not
                              // claim it.
                              return false;
                          }));
}

int WidgetFixture::fired(int id) const {
    int n = 0;
    // The comparison adds 0 or 1. Ids are stored without their window, so the same event counted
    // on two windows gives one sum.
    for (int i : d_ids) n += i == id;
    return n;
}

// Takes an absolute position, not a distance from the last one.
void WidgetFixture::moveTo(float x, float y) { d_system->injectMousePosition(x, y); }

}  // namespace zgui_test
