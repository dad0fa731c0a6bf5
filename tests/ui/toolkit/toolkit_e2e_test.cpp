// The toolkit end to end, started as the game starts it: resource groups, default groups, the
// glyph page cache, a scheme, a root window and a layout; then a frame, a touch and text changes.
#include "zgui/event_ids.h"
#include "zgui/font.h"
#include "zgui/glyph_page_cache.h"
#include "zgui/imageset.h"
#include "zgui/imageset_manager.h"
#include "zgui/scheme.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"

#include "tests/support/temp_dir.h"
#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace ZGUI;

namespace {

class ToolkitEndToEndTest : public zgui_test::RenderingSystemFixture {
protected:
    void SetUp() override {
        RenderingSystemFixture::SetUp();
        d_system->setScriptingModule(&d_script);
        zgui_test::useFixtureGroups();
        zgui_test::useGameDefaultGroups(true);
        DefaultResourceProvider& provider = zgui_test::defaultProvider();
        provider.setResourceGroupDirectory("schemes", (d_dir / "schemes").c_str());
        provider.setResourceGroupDirectory("layouts", (d_dir / "layouts").c_str());
        // Font files come from the provider's default group.
        provider.setResourceGroupDirectory("fontfiles", "/usr/share/fonts/truetype/dejavu");
        provider.setDefaultResourceGroup("fontfiles");
        znvtest::WriteFile(d_dir / "schemes/game.scheme",
                           "<GUIScheme Name='Game'><Font Filename='DejaVu.font' ResourceGroup='fonts'/>"
                           "<SoundEffects Filename='Base.xml'/>"
                           "<ThemeMapping WindowType='Game/Label' TargetType='DefaultWindow' Renderer='Test/Text'/>"
                           "</GUIScheme>");
        znvtest::WriteFile(d_dir / "layouts/main.layout",
                           "<GUILayout><Window Type='DefaultWindow' Name='Main'>"
                           "<Property Name='UnifiedAreaRect' Value='{{0,0},{0,0},{1,0},{1,0}}'/>"
                           "<Window Type='Game/Label' Name='Text'>"
                           "<Property Name='UnifiedAreaRect' Value='{{0,10},{0,10},{0,300},{0,60}}'/>"
                           "<Property Name='Font' Value='DejaVu'/><Property Name='FontSize' Value='14'/>"
                           "<Property Name='Text' Value='Hi &lt;colour=&apos;FFFF0000&apos;&gt;Red'/>"
                           "<Property Name='ClickedSound' Value='click'/>"
                           "<Event EventId='162' Function='onTextTouched'/></Window>"
                           "<Window Type='Game/Label' Name='Note'>"
                           "<Property Name='UnifiedAreaRect' Value='{{0,10},{0,100},{0,300},{0,150}}'/>"
                           "<Property Name='Font' Value='DejaVu'/><Property Name='FontSize' Value='14'/>"
                           "<Property Name='Text' Value='Hi'/></Window>"
                           "</Window></GUILayout>");
    }
    void TearDown() override {
        d_system->setScriptingModule(nullptr);
        RenderingSystemFixture::TearDown();
        zgui_test::useGameDefaultGroups(false);
    }

    // What the game's UI manager does at start-up, then one frame.
    void startLikeTheGame() {
        new GlyphPageCache("fonts");
        SchemeManager::getSingleton().create("game.scheme");
        WindowManager& wm = WindowManager::getSingleton();
        d_root = wm.createWindow("DefaultGUISheet", "Root");
        ASSERT_NE(d_root, nullptr);
        d_root->setArea(UDim(0, 0), UDim(0, 0), UDim(1, 0), UDim(1, 0));
        d_system->setGUISheet(d_root);
        Window* main = wm.loadWindowLayout("main.layout", "A_");
        ASSERT_NE(main, nullptr);
        d_root->addChildWindow(main);
        d_text = wm.getWindow("A_Text");
        d_note = wm.getWindow("A_Note");
        d_system->injectTimePulse(0.02f);
        d_system->renderGUI();
    }

    zgui_test::RecordingGeometryBuffer& buf(Window* w) const {
        return *static_cast<zgui_test::RecordingGeometryBuffer*>(w->getGeometryBuffer());
    }
    Texture* pageTexture() const {
        Imageset* page = ImagesetManager::getSingleton().get(String("FontTexture_32_0").get_hash_val());
        return page ? page->getTexture() : nullptr;
    }
    // The window's glyph vertices on the first 32-pixel glyph page, in draw order.
    std::vector<Vertex> glyphVertices(Window* w) const {
        std::vector<Vertex> out;
        for (const auto& batch : buf(w).d_batches)
            if (!batch.line && batch.texture == pageTexture())
                out.insert(out.end(), batch.vertices.begin(), batch.vertices.end());
        return out;
    }
    // Parents before children, children in draw-list order.
    static void drawOrder(const Window* w, std::vector<const Window*>& out) {
        out.push_back(w);
        for (const Window* child : w->getDrawList()) drawOrder(child, out);
    }
    std::vector<const Window*> loggedDraws() const {
        std::vector<const Window*> out;
        const auto& registry = WindowManager::getSingleton().getRegistry();
        for (const zgui_test::RecordingGeometryBuffer* b : d_renderer->d_drawLog)
            for (const auto& entry : registry)
                if (entry.second->getGeometryBuffer() == b) out.push_back(entry.second);
        return out;
    }

    znvtest::TempDir d_dir;
    zgui_test::RecordingScriptModule d_script;
    Window* d_root = nullptr;
    Window* d_text = nullptr;
    Window* d_note = nullptr;
};

TEST_F(ToolkitEndToEndTest, StartUpFrameTouchAndTextChanges) {
    startLikeTheGame();
    ASSERT_NE(d_text, nullptr);
    ASSERT_NE(d_note, nullptr);
    EXPECT_EQ(d_text->getType(), "Game/Label");

    // The first frame draws every window, back to front.
    std::vector<const Window*> expected;
    drawOrder(d_root, expected);
    EXPECT_EQ(expected.size(), 4u);
    EXPECT_EQ(loggedDraws(), expected);

    // "Hi Red": five glyphs of six vertices, the three after the colour tag in red.
    ASSERT_NE(pageTexture(), nullptr);
    const std::vector<Vertex> glyphs = glyphVertices(d_text);
    ASSERT_EQ(glyphs.size(), 30u);
    for (size_t i = 0; i < glyphs.size(); ++i)
        EXPECT_EQ(glyphs[i].colour_val.getARGB(), i < 12 ? 0xFFFFFFFFu : 0xFFFF0000u) << i;

    // A tap on the text reaches the layout's script handler and plays the scheme's click sound.
    d_system->injectTouchDown(1, 20, 20);
    d_system->injectTimePulse(0.05f);
    d_system->injectTouchUp(1, 20, 20);
    EXPECT_EQ(d_script.d_handlers, std::vector<std::string>{"onTextTouched"});
    EXPECT_EQ(d_sound->d_played, std::vector<std::string>{"sound/click.ogg"});

    // The tap raised the text window: the next frame draws the new order.
    d_system->renderGUI();

    // New text: only that window refills.
    std::map<const Window*, int> resets;
    for (const Window* w : expected) resets[w] = buf(const_cast<Window*>(w)).d_resetCount;
    d_text->setText("Hi");
    d_system->renderGUI();
    for (const Window* w : expected)
        EXPECT_EQ(buf(const_cast<Window*>(w)).d_resetCount, resets[w] + (w == d_text ? 1 : 0)) << w->getName();
    EXPECT_EQ(glyphVertices(d_text).size(), 12u);

    // The glyphs no longer drawn go idle over the next pulses, and come back without new uploads.
    const int uploads = d_renderer->fontUploads();
    GlyphPageCache& pages = GlyphPageCache::getSingleton();
    for (int i = 0; i < 3; ++i) d_system->injectTimePulse(0.02f);
    // "R", "e", "d" and the space.
    EXPECT_EQ(pages.getIdleCount(32), 4u);
    d_text->setText("Hi <colour='FFFF0000'>Red");
    d_system->renderGUI();
    EXPECT_EQ(glyphVertices(d_text).size(), 30u);
    EXPECT_EQ(pages.getIdleCount(32), 0u);
    EXPECT_EQ(d_renderer->fontUploads(), uploads);
}

}  // namespace
