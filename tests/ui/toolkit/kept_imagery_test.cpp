// Windows keep what their look drew: a full redraw sends the same vertices again without reading
// the look, and every change a look depends on draws it anew.
#include "zgui/event_ids.h"
#include "zgui/event_set.h"
#include "zgui/imageset.h"
#include "zgui/imageset_manager.h"
#include "zgui/pixmap_font.h"
#include "zgui/system.h"
#include "zgui/widget_look_manager.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"
#include "zgui/window_renderer.h"
#include "zgui/theme/theme_static.h"

#include "tests/support/temp_dir.h"
#include "tests/support/zgui_look_kit.h"
#include "tests/ui/toolkit/text_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

using namespace ZGUI;

namespace {

// The program's default renderer, counting how often it reads the look: to draw, for the inner
// area and to lay the children out.
class CountingDefault : public ThemeDefault {
public:
    static const char* const TypeName;
    explicit CountingDefault(const String& type) : ThemeDefault(type) {}
    void render() override {
        ++s_renders;
        ThemeDefault::render();
    }
    Rect getUnclippedInnerRect() const override {
        ++s_innerAreas;
        return ThemeDefault::getUnclippedInnerRect();
    }
    void performChildWindowLayout() override {
        ++s_layouts;
        ThemeDefault::performChildWindowLayout();
    }
    static int s_renders;
    static int s_innerAreas;
    static int s_layouts;
};
const char* const CountingDefault::TypeName = "Test/CountingDefault";
int CountingDefault::s_renders = 0;
int CountingDefault::s_innerAreas = 0;
int CountingDefault::s_layouts = 0;

// A look area from absolute values.
std::string area(int x, int y, int w, int h) {
    return "<Area><Dim type='LeftEdge'><AbsoluteDim value='" + std::to_string(x) +
           "'/></Dim><Dim type='TopEdge'><AbsoluteDim value='" + std::to_string(y) +
           "'/></Dim><Dim type='Width'><AbsoluteDim value='" + std::to_string(w) +
           "'/></Dim><Dim type='Height'><AbsoluteDim value='" + std::to_string(h) + "'/></Dim></Area>";
}

// "Panel": a tinted dot over the whole window, a dot from the "Badge" property and the text;
// disabled, the dot sits at x 5. "Plain" draws one dot at x 7.
std::string panelLooks() {
    const std::string full =
        "<Area><Dim type='LeftEdge'><AbsoluteDim value='0'/></Dim><Dim type='TopEdge'><AbsoluteDim value='0'/></Dim>"
        "<Dim type='RightEdge'><UnifiedDim scale='1' type='RightEdge'/></Dim>"
        "<Dim type='BottomEdge'><UnifiedDim scale='1' type='BottomEdge'/></Dim></Area>";
    const std::string stretched = "<HorzFormat type='Stretched'/><VertFormat type='Stretched'/>";
    return "<WidgetLook name='Panel'>"
           "<PropertyDefinition name='Tint' initialValue='FFFFFFFF' propertyType='color'/>"
           "<PropertyDefinition name='Badge' initialValue='' propertyType='image'/>"
           "<ImagerySection name='on'><ImageryComponent>" + full +
           "<Image imageset='Look' image='Dot'/><ColourProperty name='Tint'/>" + stretched +
           "</ImageryComponent><ImageryComponent>" + area(0, 0, 4, 4) + "<ImageProperty name='Badge'/>" + stretched +
           "</ImageryComponent><TextComponent>" + area(0, 0, 200, 20) + "</TextComponent></ImagerySection>"
           "<ImagerySection name='off'><ImageryComponent>" + area(5, 0, 1, 1) +
           "<Image imageset='Look' image='Dot'/>" + stretched + "</ImageryComponent></ImagerySection>"
           "<StateImagery name='Enabled'><Layer><Section section='on'/></Layer></StateImagery>"
           "<StateImagery name='Disabled'><Layer><Section section='off'/></Layer></StateImagery>"
           "</WidgetLook><WidgetLook name='Plain'>"
           "<ImagerySection name='s'><ImageryComponent>" + area(7, 0, 1, 1) +
           "<Image imageset='Look' image='Dot'/>" + stretched + "</ImageryComponent></ImagerySection>"
           "<StateImagery name='Enabled'><Layer><Section section='s'/></Layer></StateImagery>"
           "</WidgetLook><WidgetLook name='Framed'>"
           "<NamedArea name='inner_rect'><Area><Dim type='LeftEdge'><AbsoluteDim value='2'/></Dim>"
           "<Dim type='TopEdge'><AbsoluteDim value='3'/></Dim>"
           "<Dim type='RightEdge'><UnifiedDim scale='1' offset='-2' type='RightEdge'/></Dim>"
           "<Dim type='BottomEdge'><UnifiedDim scale='1' offset='-3' type='BottomEdge'/></Dim></Area></NamedArea>"
           "<ImagerySection name='s'><ImageryComponent>" + full +
           "<Image imageset='Look' image='Dot'/>" + stretched + "</ImageryComponent></ImagerySection>"
           "<StateImagery name='Enabled'><Layer><Section section='s'/></Layer></StateImagery>"
           "</WidgetLook><WidgetLook name='RightHalf'>"
           "<NamedArea name='inner_rect'><Area><Dim type='LeftEdge'><UnifiedDim scale='0.5' type='LeftEdge'/></Dim>"
           "<Dim type='TopEdge'><AbsoluteDim value='0'/></Dim>"
           "<Dim type='RightEdge'><UnifiedDim scale='1' type='RightEdge'/></Dim>"
           "<Dim type='BottomEdge'><UnifiedDim scale='1' type='BottomEdge'/></Dim></Area></NamedArea>"
           "<ImagerySection name='s'><ImageryComponent>" + full +
           "<Image imageset='Look' image='Dot'/>" + stretched + "</ImageryComponent></ImagerySection>"
           "<StateImagery name='Enabled'><Layer><Section section='s'/></Layer></StateImagery>"
           "</WidgetLook>";
}

class KeptImageryTest : public zgui_text_test::MonoFontFixture {
public:
    void SetUp() override {
        MonoFontFixture::SetUp();
        zgui_test::registerThemeRenderers();
        static TplWRFactoryRegisterer<CountingDefault> counting;
        counting.registerFactory();
        zgui_test::loadLooks(d_dir, panelLooks());
        WindowManager& wm = WindowManager::getSingleton();
        d_sheet = wm.createWindow("DefaultWindow", "Sheet");
        d_sheet->setArea(UDim(0, 0), UDim(0, 0), UDim(1, 0), UDim(1, 0));
        d_system->setGUISheet(d_sheet);
        d_parent = wm.createWindow("DefaultWindow", "Parent");
        d_parent->setArea(UDim(0, 100), UDim(0, 100), UDim(0, 300), UDim(0, 200));
        d_sheet->addChildWindow(d_parent);
        d_panel = wm.createWindow("DefaultWindow", "Panel");
        d_panel->setWindowRenderer(CountingDefault::TypeName);
        d_panel->setLookNFeel("Panel");
        d_panel->setArea(UDim(0, 250), UDim(0, 10), UDim(0, 40), UDim(0, 30));
        d_panel->setFont(d_font);
        d_panel->setFontSize(0);
        d_parent->addChildWindow(d_panel);
        d_system->renderGUI();
        CountingDefault::s_renders = 0;
    }
    void TearDown() override { MonoFontFixture::TearDown(); }
    System& sys() { return *d_system; }
    Font& font() { return *d_font; }

    // One frame after the whole sheet was asked to draw again.
    void fullRedraw() {
        d_system->invalidateGUISheet();
        d_system->renderGUI();
    }
    std::vector<Vertex> vertices() const {
        std::vector<Vertex> out;
        for (const auto& b : static_cast<zgui_test::RecordingGeometryBuffer*>(d_panel->getGeometryBuffer())->d_batches)
            out.insert(out.end(), b.vertices.begin(), b.vertices.end());
        return out;
    }
    // The tinted dot: the first quad.
    zgui_test::LookQuad dot() const {
        const auto quads = zgui_test::lookQuads(*d_panel);
        return quads.empty() ? zgui_test::LookQuad{Rect(-1, -1, -1, -1), colour(0u), -1} : quads.front();
    }
    size_t quadCount() const { return zgui_test::lookQuads(*d_panel).size(); }

    znvtest::TempDir d_dir;
    Window* d_sheet = nullptr;
    Window* d_parent = nullptr;
    Window* d_panel = nullptr;
};

bool sameVertices(const std::vector<Vertex>& a, const std::vector<Vertex>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!(a[i].position == b[i].position) || !(a[i].tex_coords == b[i].tex_coords) ||
            a[i].colour_val.getARGB() != b[i].colour_val.getARGB())
            return false;
    }
    return true;
}

TEST_F(KeptImageryTest, AFullRedrawSendsTheKeptVerticesWithoutReadingTheLook) {
    d_panel->setText("ab");
    d_system->renderGUI();
    ASSERT_EQ(CountingDefault::s_renders, 1);
    const std::vector<Vertex> drawn = vertices();
    ASSERT_EQ(drawn.size(), 3u * 6u);  // the dot and two glyphs; the badge names no image yet
    const int resets = static_cast<zgui_test::RecordingGeometryBuffer*>(d_panel->getGeometryBuffer())->d_resetCount;

    fullRedraw();
    fullRedraw();
    EXPECT_EQ(CountingDefault::s_renders, 1);
    EXPECT_TRUE(sameVertices(vertices(), drawn));
    // Sent again each time, into an emptied buffer.
    EXPECT_EQ(static_cast<zgui_test::RecordingGeometryBuffer*>(d_panel->getGeometryBuffer())->d_resetCount,
              resets + 2);

    // A renderer that does not keep its imagery reads its look at every redraw.
    d_panel->setWindowRenderer("Theme/Default");
    d_panel->setLookNFeel("Panel");
    d_system->renderGUI();
    EXPECT_TRUE(sameVertices(vertices(), drawn));
}

// A redraw from what was kept makes the look's calls again in their order: each batch with the
// texture, render flag and kind it was drawn with.
TEST_F(KeptImageryTest, AReplayMakesTheLooksCallsInTheirOrder) {
    d_panel->setText("ab");
    d_panel->setProperty("Badge", "set:Look image:Dot");
    d_system->renderGUI();
    typedef std::tuple<Texture*, int, bool, size_t> Made;
    const auto made = [this] {
        std::vector<Made> out;
        for (const auto& b : static_cast<zgui_test::RecordingGeometryBuffer*>(d_panel->getGeometryBuffer())->d_batches)
            out.emplace_back(b.texture, b.renderFlag, b.line, b.vertices.size());
        return out;
    };
    const std::vector<Made> drawn = made();
    ASSERT_EQ(drawn.size(), 4u);
    const std::vector<Vertex> vertices0 = vertices();
    const int renders = CountingDefault::s_renders;
    fullRedraw();
    EXPECT_EQ(CountingDefault::s_renders, renders);
    EXPECT_EQ(made(), drawn);
    EXPECT_TRUE(sameVertices(vertices(), vertices0));
}

// Each change, made as a player's action or a script makes it, then a full redraw: the look is
// read again and the vertices show the change.
TEST_F(KeptImageryTest, EveryChangeTheLookDependsOnDrawsItAnew) {
    struct Case {
        const char* what;
        std::function<void(KeptImageryTest&)> change;
        std::function<bool(KeptImageryTest&)> shows;
    };
    const Case cases[] = {
        {"look", [](KeptImageryTest& t) { t.d_panel->setLookNFeel("Plain"); },
         [](KeptImageryTest& t) { return t.dot().rect.d_left == 7 && t.quadCount() == 1; }},
        {"state", [](KeptImageryTest& t) { t.d_panel->setEnabled(false); },
         [](KeptImageryTest& t) { return t.dot().rect.d_left == 5; }},
        {"parent's state", [](KeptImageryTest& t) { t.d_parent->setEnabled(false); },
         [](KeptImageryTest& t) { return t.dot().rect.d_left == 5; }},
        // The panel is not told when it stops following its disabled parent.
        {"parent's state no longer inherited",
         [](KeptImageryTest& t) {
             t.d_parent->setEnabled(false);
             t.sys().renderGUI();
             t.d_panel->setInheritsDisable(false);
         },
         [](KeptImageryTest& t) { return t.quadCount() == 3; }},
        {"size", [](KeptImageryTest& t) { t.d_panel->setWidth(UDim(0, 20)); },
         [](KeptImageryTest& t) { return t.dot().rect.getWidth() == 20; }},
        {"text", [](KeptImageryTest& t) { t.d_panel->setText("abc"); },
         [](KeptImageryTest& t) { return t.quadCount() == 4; }},
        {"alpha", [](KeptImageryTest& t) { t.d_panel->setAlpha(0.5f); },
         [](KeptImageryTest& t) { return t.dot().topLeft.getAlpha() < 0.6f; }},
        {"parent's alpha", [](KeptImageryTest& t) { t.d_parent->setAlpha(0.5f); },
         [](KeptImageryTest& t) { return t.dot().topLeft.getAlpha() < 0.6f; }},
        {"colour", [](KeptImageryTest& t) { t.d_panel->setProperty("Tint", "FF00FF00"); },
         [](KeptImageryTest& t) { return t.dot().topLeft.getARGB() == 0xFF00FF00u; }},
        {"image", [](KeptImageryTest& t) { t.d_panel->setProperty("Badge", "set:Look image:Dot"); },
         [](KeptImageryTest& t) { return t.quadCount() == 4; }},
        // The parent moves under the display's right edge, which now cuts the panel: 1024 - 990.
        {"parent's move", [](KeptImageryTest& t) { t.d_parent->setXPosition(UDim(0, 740)); },
         [](KeptImageryTest& t) { return t.dot().rect.getWidth() == 34; }},
        // The panel stays where it was; only the clip its parent gives it moves: 370 - 350.
        {"parent's size cuts it", [](KeptImageryTest& t) { t.d_parent->setWidth(UDim(0, 270)); },
         [](KeptImageryTest& t) { return t.dot().rect.getWidth() == 20; }},
        {"parent's size leaves it outside", [](KeptImageryTest& t) { t.d_parent->setWidth(UDim(0, 200)); },
         [](KeptImageryTest& t) { return t.quadCount() == 0; }},
        {"an imageset named by a property appearing",
         [](KeptImageryTest& t) {
             t.d_panel->setProperty("Badge", "set:Late image:full_image");
             t.sys().renderGUI();
             ImagesetManager::getSingleton().createFromMemory("Late", nullptr, 8, 8, 0);
         },
         [](KeptImageryTest& t) { return t.quadCount() == 4; }},
        // The display's new right edge cuts the panel: 370 - 350.
        {"the display's size", [](KeptImageryTest& t) { t.sys().notifyDisplaySizeChanged(Size(370, 600)); },
         [](KeptImageryTest& t) { return t.dot().rect.getWidth() == 20; }},
        {"the display's size under an auto-scaled font",
         [](KeptImageryTest& t) {
             t.font().setAutoScaled(true);
             t.sys().notifyDisplaySizeChanged(Size(800, 600));
         },
         [](KeptImageryTest& t) { return t.quadCount() == 3; }},
        // The same look loaded again with its enabled state drawing what the disabled one drew.
        {"the look redefined",
         [](KeptImageryTest& t) {
             std::string looks = panelLooks();
             const std::string on = "<StateImagery name='Enabled'><Layer><Section section='on'/>";
             looks.replace(looks.find(on), on.size(), "<StateImagery name='Enabled'><Layer><Section section='off'/>");
             zgui_test::loadLooks(t.d_dir, looks);
         },
         [](KeptImageryTest& t) { return t.dot().rect.d_left == 5 && t.quadCount() == 1; }},
        // "Plain" has no disabled state, which draws nothing until a look defines one.
        {"a state the look lacked, defined later",
         [](KeptImageryTest& t) {
             t.d_panel->setLookNFeel("Plain");
             t.d_panel->setEnabled(false);
             t.fullRedraw();
             if (t.quadCount() != 0) ADD_FAILURE() << "a missing state draws nothing";
             zgui_test::loadLooks(t.d_dir, "<WidgetLook name='Plain'><ImagerySection name='s'><ImageryComponent>" +
                                               area(9, 0, 1, 1) +
                                               "<Image imageset='Look' image='Dot'/></ImageryComponent>"
                                               "</ImagerySection><StateImagery name='Disabled'><Layer>"
                                               "<Section section='s'/></Layer></StateImagery></WidgetLook>");
         },
         [](KeptImageryTest& t) { return t.dot().rect.d_left == 9 && t.quadCount() == 1; }},
        // The same look loaded again without its enabled state: an enabled panel draws nothing.
        {"a state the look drops",
         [](KeptImageryTest& t) {
             std::string looks = panelLooks();
             const std::string on = "<StateImagery name='Enabled'><Layer><Section section='on'/></Layer></StateImagery>";
             looks.erase(looks.find(on), on.size());
             zgui_test::loadLooks(t.d_dir, looks);
         },
         [](KeptImageryTest& t) { return t.quadCount() == 0; }},
        // The image the look names, taken from another place of its texture.
        {"the look's image redefined",
         [](KeptImageryTest& t) {
             Imageset& set = ImagesetManager::getSingleton().get("Look");
             set.undefineImage("Dot");
             set.defineImage("Dot", Rect(128, 0, 129, 1), Point(0, 0));
         },
         [](KeptImageryTest& t) { return !t.vertices().empty() && t.vertices()[0].tex_coords.d_x == 128; }},
        // The look's imageset replaced by a new one whose "Dot" lies elsewhere.
        {"the look's imageset replaced",
         [](KeptImageryTest& t) {
             ImagesetManager& sets = ImagesetManager::getSingleton();
             sets.destroy("Look");
             sets.createFromMemory("Look", nullptr, 256, 256, 0).defineImage("Dot", Rect(64, 0, 65, 1), Point(0, 0));
         },
         [](KeptImageryTest& t) { return !t.vertices().empty() && t.vertices()[0].tex_coords.d_x == 64; }},
        // The font gives "a" a wider advance: "b" is set 25 pixels after it, not 10.
        {"the font's glyph remapped",
         [](KeptImageryTest& t) { static_cast<PixmapFont&>(t.font()).defineMapping('a', "Cell", 25); },
         [](KeptImageryTest& t) {
             const auto quads = zgui_test::lookQuads(*t.d_panel);
             return quads.size() == 3 && quads[2].rect.d_left - quads[1].rect.d_left == 25;
         }},
        {"hidden and shown",
         [](KeptImageryTest& t) {
             t.d_panel->hide();
             t.sys().renderGUI();
             t.d_panel->show();
         },
         [](KeptImageryTest& t) { return t.quadCount() == 3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        d_panel->setText("ab");
        d_system->renderGUI();
        const std::vector<Vertex> before = vertices();
        ASSERT_EQ(quadCount(), 3u);
        const int renders = CountingDefault::s_renders;
        c.change(*this);
        fullRedraw();
        EXPECT_GT(CountingDefault::s_renders, renders);
        EXPECT_TRUE(c.shows(*this));
        // What was drawn anew is kept in turn.
        const int after = CountingDefault::s_renders;
        const std::vector<Vertex> now = vertices();
        fullRedraw();
        EXPECT_EQ(CountingDefault::s_renders, after);
        EXPECT_TRUE(sameVertices(vertices(), now));
    }
}

// A look drawn from images alone keeps what it drew through a change of textures or images it
// does not draw from; a change of what it draws draws it anew, and that is kept in turn.
TEST_F(KeptImageryTest, ALookOfImagesAloneIsDrawnAnewOnlyWhenWhatItDrawsChanged) {
    struct Case {
        const char* what;
        std::function<void(KeptImageryTest&)> change;
        bool drawsAnew;
        std::function<bool(const zgui_test::LookQuad&, const std::vector<Vertex>&)> shows;
    };
    const auto unchanged = [](const zgui_test::LookQuad& q, const std::vector<Vertex>&) {
        return q.rect == Rect(0, 0, 1, 1);
    };
    const Case cases[] = {
        {"another imageset loaded",
         [](KeptImageryTest&) { ImagesetManager::getSingleton().createFromMemory("Other", nullptr, 8, 8, 0); }, false,
         unchanged},
        {"another imageset rescaled",
         [](KeptImageryTest&) {
             Imageset& other = ImagesetManager::getSingleton().createFromMemory("Other", nullptr, 8, 8, 0);
             other.defineImage("Spot", Rect(0, 0, 2, 2), Point(0, 0));
             other.setAutoScalingEnabled(true);
             other.setImageScale(3.0f);
         },
         false, unchanged},
        {"the font's glyph remapped",
         [](KeptImageryTest& t) { static_cast<PixmapFont&>(t.font()).defineMapping('a', "Cell", 25); }, false,
         unchanged},
        {"its imageset rescaled",
         [](KeptImageryTest&) {
             Imageset& set = ImagesetManager::getSingleton().get("Look");
             set.setAutoScalingEnabled(true);
             set.setImageScale(3.0f);
         },
         true, [](const zgui_test::LookQuad& q, const std::vector<Vertex>&) { return q.rect == Rect(0, 0, 3, 3); }},
        {"its image redefined",
         [](KeptImageryTest&) {
             Imageset& set = ImagesetManager::getSingleton().get("Look");
             set.undefineImage("Dot");
             set.defineImage("Dot", Rect(128, 0, 130, 1), Point(0, 0));
         },
         true,
         [](const zgui_test::LookQuad& q, const std::vector<Vertex>& v) {
             return q.rect == Rect(0, 0, 2, 1) && v[0].tex_coords.d_x == 128;
         }},
        {"its imageset replaced",
         [](KeptImageryTest&) {
             ImagesetManager& sets = ImagesetManager::getSingleton();
             sets.destroy("Look");
             sets.createFromMemory("Look", nullptr, 256, 256, 0).defineImage("Dot", Rect(64, 0, 65, 1), Point(0, 0));
         },
         true,
         [](const zgui_test::LookQuad& q, const std::vector<Vertex>& v) {
             return q.rect == Rect(0, 0, 1, 1) && v[0].tex_coords.d_x == 64;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // "Dot" at its own size in the window's corner.
        zgui_test::loadLooks(d_dir, "<WidgetLook name='Sized'><ImagerySection name='s'><ImageryComponent>" +
                                        area(0, 0, 10, 10) +
                                        "<Image imageset='Look' image='Dot'/></ImageryComponent></ImagerySection>"
                                        "<StateImagery name='Enabled'><Layer><Section section='s'/></Layer>"
                                        "</StateImagery></WidgetLook>");
        d_panel->setLookNFeel("Sized");
        d_system->renderGUI();
        const std::vector<Vertex> before = vertices();
        ASSERT_EQ(quadCount(), 1u);
        ASSERT_TRUE(unchanged(dot(), before));
        const int renders = CountingDefault::s_renders;
        c.change(*this);
        fullRedraw();
        EXPECT_EQ(CountingDefault::s_renders, renders + (c.drawsAnew ? 1 : 0));
        ASSERT_EQ(quadCount(), 1u);
        EXPECT_TRUE(c.shows(dot(), vertices()));
        if (!c.drawsAnew) {
            EXPECT_TRUE(sameVertices(vertices(), before));
        }
        // What a full read of the look draws for the panel now.
        const std::vector<Vertex> now = vertices();
        d_panel->invalidate();
        d_system->renderGUI();
        EXPECT_TRUE(sameVertices(vertices(), now));
        // Kept in turn.
        const int after = CountingDefault::s_renders;
        fullRedraw();
        EXPECT_EQ(CountingDefault::s_renders, after);
        EXPECT_TRUE(sameVertices(vertices(), now));
    }
}

// A look that sizes its image by another image's measure is drawn anew when that image is
// rescaled, though what it draws is not.
TEST_F(KeptImageryTest, ALookMeasuringAnImageItDoesNotDrawFollowsThatImage) {
    ImagesetManager::getSingleton().createFromMemory("Measure", nullptr, 8, 8, 0).defineImage("Bar", Rect(0, 0, 4, 1),
                                                                                             Point(0, 0));
    zgui_test::loadLooks(d_dir, "<WidgetLook name='Measured'><ImagerySection name='s'><ImageryComponent><Area>"
                                "<Dim type='LeftEdge'><AbsoluteDim value='0'/></Dim>"
                                "<Dim type='TopEdge'><AbsoluteDim value='0'/></Dim>"
                                "<Dim type='Width'><ImageDim imageset='Measure' image='Bar' dimension='Width'/></Dim>"
                                "<Dim type='Height'><AbsoluteDim value='1'/></Dim></Area>"
                                "<Image imageset='Look' image='Dot'/><HorzFormat type='Stretched'/>"
                                "<VertFormat type='Stretched'/></ImageryComponent></ImagerySection>"
                                "<StateImagery name='Enabled'><Layer><Section section='s'/></Layer></StateImagery>"
                                "</WidgetLook>");
    d_panel->setLookNFeel("Measured");
    d_system->renderGUI();
    ASSERT_EQ(dot().rect, Rect(0, 0, 4, 1));
    Imageset& measure = ImagesetManager::getSingleton().get("Measure");
    measure.setAutoScalingEnabled(true);
    measure.setImageScale(2.0f);
    fullRedraw();
    EXPECT_EQ(dot().rect, Rect(0, 0, 8, 1));
}

// Windows of one size draw one look's quad alike: each is still cut by its own clip, and an image
// whose area changes is drawn where it now lies.
TEST_F(KeptImageryTest, WindowsOfOneSizeEachDrawTheirOwnCutOfALooksQuad) {
    zgui_test::loadLooks(d_dir, "<WidgetLook name='Wide'><ImagerySection name='s'><ImageryComponent>" +
                                    area(0, 0, 40, 30) +
                                    "<Image imageset='Look' image='Dot'/><HorzFormat type='Stretched'/>"
                                    "<VertFormat type='Stretched'/></ImageryComponent></ImagerySection>"
                                    "<StateImagery name='Enabled'><Layer><Section section='s'/></Layer>"
                                    "</StateImagery></WidgetLook>");
    WindowManager& wm = WindowManager::getSingleton();
    // Four of one size, whole inside the parent and cut by its right edge (300 - 280, 300 - 270)
    // in turn, so that a cut one comes after a whole one whichever way they are drawn.
    std::vector<Window*> windows;
    for (const float x : {10.0f, 280.0f, 60.0f, 270.0f}) {
        Window* w = wm.createWindow("DefaultWindow", "");
        w->setWindowRenderer("Theme/Default");
        w->setLookNFeel("Wide");
        w->setArea(UDim(0, x), UDim(0, 10), UDim(0, 40), UDim(0, 30));
        d_parent->addChildWindow(w);
        windows.push_back(w);
    }
    d_system->renderGUI();
    const auto widths = [&windows] {
        std::vector<float> out;
        for (Window* w : windows) {
            const auto quads = zgui_test::lookQuads(*w);
            out.push_back(quads.size() == 1 ? quads[0].rect.getWidth() : -1);
        }
        return out;
    };
    EXPECT_EQ(widths(), (std::vector<float>{40, 20, 40, 30}));
    // The image's texture area changes in place (as a glyph page reuses its cells).
    ImagesetManager::getSingleton().get("Look").getImageForUpdate("Dot")->setArea(Rect(8, 0, 9, 1));
    for (Window* w : windows) w->invalidate();
    d_system->renderGUI();
    EXPECT_EQ(widths(), (std::vector<float>{40, 20, 40, 30}));
    for (Window* w : windows) {
        const auto& batches = static_cast<zgui_test::RecordingGeometryBuffer*>(w->getGeometryBuffer())->d_batches;
        ASSERT_EQ(batches.size(), 1u);
        EXPECT_EQ(batches[0].vertices[0].tex_coords.d_x, 8);
    }
}

// A display-size change that moves, cuts or rescales nothing a window draws sends its kept
// imagery again.
TEST_F(KeptImageryTest, ADisplaySizeChangeTheWindowDoesNotFeelKeepsItsLook) {
    // A second panel straight on the sheet: its clip is the display itself.
    Window* top = WindowManager::getSingleton().createWindow("DefaultWindow", "Top");
    top->setWindowRenderer(CountingDefault::TypeName);
    top->setLookNFeel("Panel");
    top->setArea(UDim(0, 10), UDim(0, 150), UDim(0, 40), UDim(0, 30));
    d_sheet->addChildWindow(top);
    d_panel->setText("ab");
    d_system->renderGUI();
    const std::vector<Vertex> drawn = vertices();
    int renders = CountingDefault::s_renders;
    for (const Size& size : {Size(800, 600), Size(1024, 768), Size(400, 180)}) {
        d_system->notifyDisplaySizeChanged(size);
        d_system->renderGUI();
        EXPECT_EQ(CountingDefault::s_renders, renders) << size.d_width;
        EXPECT_TRUE(sameVertices(vertices(), drawn));
    }
    // The display's bottom edge now cuts the top panel (150 + 30 > 170): it alone reads its look.
    d_system->notifyDisplaySizeChanged(Size(800, 170));
    d_system->renderGUI();
    EXPECT_EQ(CountingDefault::s_renders, renders + 1);
    const auto quads = zgui_test::lookQuads(*top);
    ASSERT_FALSE(quads.empty());
    EXPECT_EQ(quads.front().rect.getHeight(), 20);
    // Back to a display that cuts nothing: drawn anew once, then kept.
    renders = CountingDefault::s_renders;
    d_system->notifyDisplaySizeChanged(Size(800, 600));
    d_system->renderGUI();
    d_system->notifyDisplaySizeChanged(Size(1024, 768));
    d_system->renderGUI();
    EXPECT_EQ(CountingDefault::s_renders, renders + 1);
}

// A display-size change reads the look of a window that keeps its area only where the new clip
// cuts what it drew: an edge of the display on the window's edge cuts nothing, a pixel further
// cuts it. Either way the window shows what its look drawn afresh shows, under the new clip.
TEST_F(KeptImageryTest, ADisplaySizeChangeReadsALookOnlyWhereItsEdgeIsCut) {
    struct Case {
        const char* name;
        float x, y;
        Size display;
        bool reads;
    };
    // A 40x30 panel drawn whole on an 800x600 display, whose look fills it.
    const Case cases[] = {
        {"right edge on the display's", 100, 50, Size(140, 600), false},
        {"a pixel past the display's right edge", 100, 50, Size(139, 600), true},
        {"bottom edge on the display's", 50, 100, Size(800, 130), false},
        {"a pixel past the display's bottom edge", 50, 100, Size(800, 129), true},
        {"left and top edges on the display's", 0, 0, Size(1024, 768), false},
        {"left and top edges on the display's as it shrinks to the panel", 0, 0, Size(40, 30), false},
        {"inside a pixel shy of each edge", 1, 1, Size(42, 32), false},
    };
    // The fixture's panel lies in a parent the small displays cut: only the case's window draws.
    d_parent->hide();
    WindowManager& wm = WindowManager::getSingleton();
    const auto shown = [](Window* w) {
        std::vector<Vertex> out;
        for (const auto& b : static_cast<zgui_test::RecordingGeometryBuffer*>(w->getGeometryBuffer())->d_batches)
            out.insert(out.end(), b.vertices.begin(), b.vertices.end());
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d_system->notifyDisplaySizeChanged(Size(800, 600));
        Window* w = wm.createWindow("DefaultWindow", "EdgePanel");
        w->setWindowRenderer(CountingDefault::TypeName);
        w->setLookNFeel("Panel");
        w->setArea(UDim(0, c.x), UDim(0, c.y), UDim(0, 40), UDim(0, 30));
        d_sheet->addChildWindow(w);
        d_system->renderGUI();
        const int renders = CountingDefault::s_renders;
        d_system->notifyDisplaySizeChanged(c.display);
        d_system->renderGUI();
        EXPECT_EQ(CountingDefault::s_renders, renders + (c.reads ? 1 : 0));
        const Rect display(0, 0, c.display.d_width, c.display.d_height);
        EXPECT_EQ(w->getGeometryBuffer()->getClippingRegion(), display);
        EXPECT_EQ(w->getGeometryBufferAfter()->getClippingRegion(), display);
        const std::vector<Vertex> after = shown(w);
        w->invalidate();
        d_system->renderGUI();
        EXPECT_TRUE(sameVertices(shown(w), after));
        wm.destroyWindow(w);
        d_system->renderGUI();
    }
}

// A display-size change lays out again, and reads the look again for, only the windows whose
// area it changed; the others keep their inner area and layout and are still told.
TEST_F(KeptImageryTest, ADisplaySizeChangeLaysOutOnlyTheWindowsItResizes) {
    WindowManager& wm = WindowManager::getSingleton();
    Window* fixed = wm.createWindow("DefaultWindow", "Fixed");
    Window* follows = wm.createWindow("DefaultWindow", "Follows");
    for (Window* w : {fixed, follows}) {
        w->setWindowRenderer(CountingDefault::TypeName);
        w->setLookNFeel("Framed");
        d_sheet->addChildWindow(w);
    }
    fixed->setArea(UDim(0, 10), UDim(0, 20), UDim(0, 100), UDim(0, 50));
    follows->setArea(UDim(0, 10), UDim(0, 100), UDim(0.5f, 0), UDim(0, 50));
    Window* inFixed = wm.createWindow("DefaultWindow", "InFixed");
    inFixed->setArea(UDim(0, 0), UDim(0, 0), UDim(1, 0), UDim(1, 0));
    fixed->addChildWindow(inFixed);
    int sized = 0;
    fixed->subscribeEvent(EventSized, SubscriberSlot::fromFunctor([&sized](const EventArgs&) {
        ++sized;
        return true;
    }));
    d_system->renderGUI();

    struct Step {
        Size display;
        float followsWidth;
    };
    for (const Step& step : {Step{Size(800, 600), 400}, Step{Size(800, 640), 400}, Step{Size(1024, 768), 512}}) {
        SCOPED_TRACE(step.display.d_width);
        CountingDefault::s_renders = CountingDefault::s_innerAreas = CountingDefault::s_layouts = 0;
        const int sizedBefore = sized;
        const Rect followsBefore = follows->getUnclippedOuterRect();
        d_system->notifyDisplaySizeChanged(step.display);
        d_system->renderGUI();
        const bool resized = follows->getUnclippedOuterRect() != followsBefore;
        // The fixed window and its child keep the look's inner area without asking for it again.
        EXPECT_EQ(fixed->getUnclippedInnerRect(), Rect(12, 23, 108, 67));
        EXPECT_EQ(inFixed->getUnclippedOuterRect(), Rect(12, 23, 108, 67));
        EXPECT_EQ(sized, sizedBefore + 1);
        EXPECT_EQ(follows->getUnclippedOuterRect(), Rect(10, 100, 10 + step.followsWidth, 150));
        EXPECT_EQ(follows->getUnclippedInnerRect(), Rect(12, 103, 8 + step.followsWidth, 147));
        // Only the window that changed size asks its look: for its inner area, its layout and
        // what it draws.
        EXPECT_EQ(CountingDefault::s_layouts, resized ? 1 : 0);
        EXPECT_EQ(CountingDefault::s_renders, resized ? 1 : 0);
        if (resized)
            EXPECT_GT(CountingDefault::s_innerAreas, 0);
        else
            EXPECT_EQ(CountingDefault::s_innerAreas, 0);
    }
}

// A child placed in pixels still follows its parent's inner area when the parent's new size
// moves that area without moving the parent (at the top left, the parent is not told it moved).
TEST_F(KeptImageryTest, AFixedChildFollowsAnInnerAreaTheDisplaySizeMoves) {
    WindowManager& wm = WindowManager::getSingleton();
    Window* half = wm.createWindow("DefaultWindow", "Half");
    half->setWindowRenderer(CountingDefault::TypeName);
    half->setLookNFeel("RightHalf");
    d_sheet->addChildWindow(half);
    half->setArea(UDim(0, 0), UDim(0, 0), UDim(0.5f, 0), UDim(0, 50));
    Window* fixed = wm.createWindow("DefaultWindow", "Fixed");
    fixed->setArea(UDim(0, 10), UDim(0, 5), UDim(0, 30), UDim(0, 20));
    half->addChildWindow(fixed);
    d_system->renderGUI();
    ASSERT_EQ(fixed->getUnclippedOuterRect(), Rect(266, 5, 296, 25));
    for (const float width : {800.0f, 1024.0f}) {
        d_system->notifyDisplaySizeChanged(Size(width, 768));
        d_system->renderGUI();
        const float left = width / 4 + 10;
        EXPECT_EQ(fixed->getUnclippedOuterRect(), Rect(left, 5, left + 30, 25)) << width;
        EXPECT_EQ(fixed->getGeometryBuffer()->getTranslation(), Vector3(left, 5, 0)) << width;
    }
}

// After every display-size change each window shows what its look drawn afresh there shows:
// windows the change moves and resizes, moves alone, cuts, culls or leaves whole, through a
// sequence where a clip that cut nothing comes to cut and back.
TEST_F(KeptImageryTest, ADisplaySizeChangeShowsWhatALookDrawnAfreshShows) {
    WindowManager& wm = WindowManager::getSingleton();
    struct Placed {
        const char* name;
        UVector2 position;
        UVector2 size;
        int alignment;
    };
    const Placed placed[] = {
        {"Fixed", UVector2(UDim(0, 10), UDim(0, 150)), UVector2(UDim(0, 40), UDim(0, 30)), HA_LEFT},
        {"Scaled", UVector2(UDim(0.1f, 0), UDim(0.2f, 4)), UVector2(UDim(0.25f, 0), UDim(0, 30)), HA_LEFT},
        {"Right", UVector2(UDim(0, -5), UDim(0, 20)), UVector2(UDim(0, 60), UDim(0, 20)), HA_RIGHT},
        {"Bottom", UVector2(UDim(0, 300), UDim(0, 500)), UVector2(UDim(0, 80), UDim(0, 40)), HA_LEFT},
    };
    std::vector<Window*> windows;
    for (const Placed& p : placed) {
        Window* w = wm.createWindow("DefaultWindow", p.name);
        w->setWindowRenderer(CountingDefault::TypeName);
        w->setLookNFeel("Panel");
        w->setText("ab");
        w->setFont(d_font);
        w->setFontSize(0);
        w->setArea(p.position.d_x, p.position.d_y, p.size.d_x, p.size.d_y);
        w->setHorizontalAlignment(p.alignment);
        d_sheet->addChildWindow(w);
        windows.push_back(w);
    }
    d_system->notifyDisplaySizeChanged(Size(800, 600));
    d_system->renderGUI();
    struct Shown {
        std::vector<Vertex> vertices;
        Vector3 translation;
    };
    const auto shown = [](Window* w) {
        auto* b = static_cast<zgui_test::RecordingGeometryBuffer*>(w->getGeometryBuffer());
        Shown out{{}, b->getTranslation()};
        for (const auto& batch : b->d_batches)
            out.vertices.insert(out.vertices.end(), batch.vertices.begin(), batch.vertices.end());
        return out;
    };
    for (const Size& size : {Size(1024, 768), Size(1024, 520), Size(1024, 530), Size(400, 180), Size(1024, 768),
                             Size(200, 768), Size(800, 600)}) {
        SCOPED_TRACE(std::to_string(int(size.d_width)) + "x" + std::to_string(int(size.d_height)));
        const Rect scaledBefore = windows[1]->getUnclippedOuterRect();
        const int renders = CountingDefault::s_renders;
        d_system->notifyDisplaySizeChanged(size);
        d_system->renderGUI();
        // The window the change moved and resized read its look for its new size.
        if (windows[1]->getUnclippedOuterRect().getSize() != scaledBefore.getSize()) {
            EXPECT_GT(CountingDefault::s_renders, renders);
        }
        std::vector<Shown> after;
        for (Window* w : windows) after.push_back(shown(w));
        // The same windows with nothing kept: every look drawn anew.
        for (Window* w : windows) w->invalidate();
        d_system->renderGUI();
        for (size_t i = 0; i < windows.size(); ++i) {
            SCOPED_TRACE(placed[i].name);
            const Shown fresh = shown(windows[i]);
            EXPECT_TRUE(sameVertices(after[i].vertices, fresh.vertices));
            EXPECT_EQ(after[i].translation, fresh.translation);
        }
    }
}

// A window a display-size change only moves sends what it drew again from its new place and is
// not laid out again, its child following it; one it also resizes is laid out and reads its look,
// and one it moves to where the display cuts it reads its look.
TEST_F(KeptImageryTest, AWindowADisplaySizeChangeOnlyMovesSendsWhatItDrew) {
    struct Case {
        const char* name;
        UVector2 position;
        UVector2 size;
        int alignment;
        Size display;
        bool reads;
        bool laysOut;
    };
    const Case cases[] = {
        {"moved by a scale at its size", UVector2(UDim(0.5f, 0), UDim(0, 10)), UVector2(UDim(0, 40), UDim(0, 30)),
         HA_LEFT, Size(1024, 600), false, false},
        {"moved at its size", UVector2(UDim(0, -5), UDim(0, 20)), UVector2(UDim(0, 60), UDim(0, 20)), HA_RIGHT,
         Size(1024, 600), false, false},
        {"moved under the display's edge", UVector2(UDim(0, -5), UDim(0, 560)), UVector2(UDim(0, 60), UDim(0, 30)),
         HA_RIGHT, Size(1024, 580), true, false},
        {"moved and resized", UVector2(UDim(0.1f, 0), UDim(0, 10)), UVector2(UDim(0.25f, 0), UDim(0, 30)), HA_LEFT,
         Size(1024, 600), true, true},
    };
    WindowManager& wm = WindowManager::getSingleton();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d_system->notifyDisplaySizeChanged(Size(800, 600));
        Window* w = wm.createWindow("DefaultWindow", "Moved");
        w->setWindowRenderer(CountingDefault::TypeName);
        w->setLookNFeel("Panel");
        w->setArea(c.position.d_x, c.position.d_y, c.size.d_x, c.size.d_y);
        w->setHorizontalAlignment(c.alignment);
        d_sheet->addChildWindow(w);
        Window* child = wm.createWindow("DefaultWindow", "MovedChild");
        child->setArea(UDim(0, 5), UDim(0, 4), UDim(0, 10), UDim(0, 10));
        w->addChildWindow(child);
        d_system->renderGUI();
        const float before = w->getUnclippedOuterRect().d_left;
        const int renders = CountingDefault::s_renders;
        CountingDefault::s_layouts = 0;
        d_system->notifyDisplaySizeChanged(c.display);
        d_system->renderGUI();
        const Rect outer = w->getUnclippedOuterRect();
        ASSERT_NE(outer.d_left, before);
        EXPECT_EQ(CountingDefault::s_renders, renders + (c.reads ? 1 : 0));
        EXPECT_EQ(CountingDefault::s_layouts, c.laysOut ? 1 : 0);
        EXPECT_EQ(w->getGeometryBuffer()->getTranslation(), Vector3(outer.d_left, outer.d_top, 0));
        EXPECT_EQ(child->getUnclippedOuterRect(),
                  Rect(outer.d_left + 5, outer.d_top + 4, outer.d_left + 15, outer.d_top + 14));
        EXPECT_EQ(child->getGeometryBuffer()->getTranslation(), Vector3(outer.d_left + 5, outer.d_top + 4, 0));
        wm.destroyWindow(w);
        d_system->renderGUI();
    }
}

// The move and size handlers a layout runs still call a subscriber that came after the last
// change, on the window or on the set that hears every window.
TEST_F(KeptImageryTest, AHandlerSubscribedAfterADisplaySizeChangeHearsTheNextOne) {
    Window* fixed = WindowManager::getSingleton().createWindow("DefaultWindow", "Fixed");
    fixed->setArea(UDim(0, 10), UDim(0, 20), UDim(0, 100), UDim(0, 50));
    d_sheet->addChildWindow(fixed);
    for (const bool global : {false, true}) {
        SCOPED_TRACE(global ? "global" : "window");
        d_system->notifyDisplaySizeChanged(Size(800, 600));
        d_system->renderGUI();
        int sized = 0, moved = 0;
        EventSet& set = global ? static_cast<EventSet&>(GlobalEventSet::getSingleton()) : *fixed;
        const auto count = [fixed](int& n) {
            return SubscriberSlot::fromFunctor([fixed, &n](const EventArgs& e) {
                if (static_cast<const WindowEventArgs&>(e).window == fixed) ++n;
                return true;
            });
        };
        Event::Connection s = set.subscribeEvent(EventSized, count(sized));
        Event::Connection m = set.subscribeEvent(EventMoved, count(moved));
        d_system->notifyDisplaySizeChanged(Size(1024, 768));
        EXPECT_EQ(sized, 1);
        EXPECT_EQ(moved, 1);
        s->disconnect();
        m->disconnect();
        d_system->notifyDisplaySizeChanged(Size(800, 600));
        EXPECT_EQ(sized, 1);
    }
}

// A display-size change whose handler on one child reshapes the parent midway: every child,
// before and after it, ends with the parent's clip as it then stands, and the one the new clip
// cuts shows what its look drawn afresh shows.
TEST_F(KeptImageryTest, ADisplaySizeChangeGivesEveryChildItsParentsClipWhenAHandlerReshapesIt) {
    WindowManager& wm = WindowManager::getSingleton();
    Window* box = wm.createWindow("DefaultWindow", "Box");
    box->setArea(UDim(0, 0), UDim(0, 0), UDim(0.5f, 0), UDim(0, 200));
    d_sheet->addChildWindow(box);
    std::vector<Window*> children;
    for (int i = 0; i < 3; ++i) {
        Window* w = wm.createWindow("DefaultWindow", "");
        w->setWindowRenderer(CountingDefault::TypeName);
        w->setLookNFeel("Panel");
        w->setArea(UDim(0, 10 + 50 * float(i)), UDim(0, 10), UDim(0, 40), UDim(0, 30));
        box->addChildWindow(w);
        children.push_back(w);
    }
    d_system->notifyDisplaySizeChanged(Size(800, 600));
    d_system->renderGUI();
    // The middle child's handler narrows the box so that its edge cuts the last child.
    children[1]->subscribeEvent(EventSized, SubscriberSlot::fromFunctor([box](const EventArgs&) {
        box->setWidth(UDim(0, 130));
        return true;
    }));
    const auto resets = [](Window* w) {
        return static_cast<zgui_test::RecordingGeometryBuffer*>(w->getGeometryBuffer())->d_resetCount;
    };
    const int firstResets = resets(children[0]);
    const int renders = CountingDefault::s_renders;
    d_system->notifyDisplaySizeChanged(Size(1024, 768));
    d_system->renderGUI();
    ASSERT_EQ(box->getUnclippedOuterRect(), Rect(0, 0, 130, 200));
    for (size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(children[i]->getGeometryBuffer()->getClippingRegion(), box->getClipRect());
        EXPECT_EQ(children[i]->getGeometryBufferAfter()->getClippingRegion(), box->getClipRect());
    }
    // The first child, which the new clip leaves whole, sent what it kept once, and the frame
    // after sends nothing again.
    EXPECT_EQ(resets(children[0]), firstResets + 1);
    EXPECT_EQ(CountingDefault::s_renders, renders + 1);
    d_system->renderGUI();
    EXPECT_EQ(resets(children[0]), firstResets + 1);
    EXPECT_EQ(CountingDefault::s_renders, renders + 1);
    const auto shown = [](Window* w) {
        std::vector<Vertex> out;
        for (const auto& b : static_cast<zgui_test::RecordingGeometryBuffer*>(w->getGeometryBuffer())->d_batches)
            out.insert(out.end(), b.vertices.begin(), b.vertices.end());
        return out;
    };
    const std::vector<Vertex> cut = shown(children[2]);
    children[2]->invalidate();
    d_system->renderGUI();
    EXPECT_TRUE(sameVertices(shown(children[2]), cut));
}

// A window cut away entirely lets its glyphs go; back inside, it reads its look.
TEST_F(KeptImageryTest, AWindowCulledAndBackReadsItsLookAgain) {
    d_panel->setText("ab");
    d_system->renderGUI();
    const int renders = CountingDefault::s_renders;
    d_panel->setXPosition(UDim(0, 2000));
    d_system->renderGUI();
    fullRedraw();
    EXPECT_EQ(quadCount(), 0u);
    d_panel->setXPosition(UDim(0, 250));
    fullRedraw();
    EXPECT_GT(CountingDefault::s_renders, renders);
    EXPECT_EQ(quadCount(), 3u);
}

}  // namespace

// An imageset rescaled back and forth, alone or while the window moves at its size or its look
// is redefined: after each change the window shows what its look read in full shows, and the
// next full redraw sends that without reading the look.
TEST_F(KeptImageryTest, AnImagesetRescaledBackAndForthKeepsWhatALookDrawnAfreshShows) {
    struct Case {
        const char* what;
        std::function<void(KeptImageryTest&, int)> alsoChange;
        float left;  // where the look puts the dot
    };
    const auto sized = [](int left) {
        return "<WidgetLook name='Sized'><ImagerySection name='s'><ImageryComponent>" + area(left, 0, 10, 10) +
               "<Image imageset='Look' image='Dot'/></ImageryComponent></ImagerySection>"
               "<StateImagery name='Enabled'><Layer><Section section='s'/></Layer></StateImagery></WidgetLook>";
    };
    const Case cases[] = {
        {"rescaled alone", [](KeptImageryTest&, int) {}, 0},
        {"moved at its size as well",
         [](KeptImageryTest& t, int turn) {
             t.d_panel->setPosition(UVector2(UDim(0, 200 + 10 * float(turn)), UDim(0, 10 + float(turn))));
         },
         0},
        {"its look redefined as well",
         [sized](KeptImageryTest& t, int turn) { zgui_test::loadLooks(t.d_dir, sized(turn)); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        zgui_test::loadLooks(d_dir, sized(0));
        // "Dot" is drawn at its own size unless the look stretches it.
        d_panel->setLookNFeel("Sized");
        d_system->renderGUI();
        Imageset& set = ImagesetManager::getSingleton().get("Look");
        set.setAutoScalingEnabled(true);
        for (int turn = 1; turn <= 4; ++turn) {
            SCOPED_TRACE(turn);
            const float scale = (turn & 1) ? 2.0f : 1.0f;
            set.setImageScale(scale);
            c.alsoChange(*this, turn);
            fullRedraw();
            ASSERT_EQ(quadCount(), 1u);
            const float left = c.left < 0 ? float(turn) : c.left;
            EXPECT_EQ(dot().rect, Rect(left, 0, left + scale, scale));
            const std::vector<Vertex> shown = vertices();
            d_panel->invalidate();
            d_system->renderGUI();
            EXPECT_TRUE(sameVertices(vertices(), shown));
            const int renders = CountingDefault::s_renders;
            fullRedraw();
            EXPECT_EQ(CountingDefault::s_renders, renders);
            EXPECT_TRUE(sameVertices(vertices(), shown));
        }
    }
}

// Windows of one look state and size, the imageset they draw from rescaled back and forth: each
// shows what its look read in full shows, though one read serves them all; a window that differs
// from the others (in size, state, alpha, where its clip cuts it, or only in where it lies) or a
// look redefined each turn is no worse for it.
TEST_F(KeptImageryTest, WindowsOfOneLookAndSizeShowWhatEachDrawnAfreshShowsAfterTheirImagesetChanges) {
    struct Case {
        const char* what;
        std::function<void(Window&)> odd;  // what sets the third window apart
        int reads;                         // the look reads a turn
        bool redefine;                     // the look redefined each turn
        int oddFrom = 0;                   // the turn it is set apart in (0: from the start)
        bool fourthToo = false;            // the fourth window set apart with it
        bool stretched = false;            // the look stretches the image: each scale draws the same
        bool moveImage = false;            // the image taken each turn from elsewhere in its texture
    };
    const Case cases[] = {
        {"all alike", [](Window&) {}, 1, false},
        {"one of another size", [](Window& w) { w.setSize(UVector2(UDim(0, 41), UDim(0, 30))); }, 2, false},
        {"two of another size", [](Window& w) { w.setSize(UVector2(UDim(0, 41), UDim(0, 30))); }, 2, false, 0, true},
        {"one disabled", [](Window& w) { w.setEnabled(false); }, 2, false},
        {"one half transparent", [](Window& w) { w.setAlpha(0.5f); }, 2, false},
        // The parent is 300 wide: the window's dot, a pixel square at every scale, is cut.
        {"one cut by its parent's edge", [](Window& w) { w.setXPosition(UDim(0, 299.5f)); }, 2, false},
        {"one at a place between pixels", [](Window& w) { w.setXPosition(UDim(0, 130.3f)); }, 1, false},
        {"the look redefined", [](Window&) {}, 4, true},
        {"one resized after they shared",
         [](Window& w) { w.setSize(UVector2(UDim(0, 41), UDim(0, 30))); }, 2, false, 3},
        {"one cut after they shared", [](Window& w) { w.setXPosition(UDim(0, 299.5f)); }, 2, false, 3},
        {"one disabled after they shared", [](Window& w) { w.setEnabled(false); }, 2, false, 3},
        // Every scale draws what the last drew: the others go on sending what they share.
        {"all alike, the image stretched", [](Window&) {}, 1, false, 0, false, true},
        {"one half transparent, the image stretched", [](Window& w) { w.setAlpha(0.5f); }, 2, false, 0, false,
         true},
        {"one cut after they shared, the image stretched", [](Window& w) { w.setXPosition(UDim(0, 299.5f)); }, 2,
         false, 3, false, true},
        {"one moved after they shared, the image stretched", [](Window& w) { w.setXPosition(UDim(0, 130.3f)); }, 1,
         false, 3, false, true},
        {"one resized after they shared, the image stretched",
         [](Window& w) { w.setSize(UVector2(UDim(0, 41), UDim(0, 30))); }, 2, false, 3, false, true},
        {"the look redefined, the image stretched", [](Window&) {}, 4, true, 0, false, true},
        // The same quad, its texture coordinates elsewhere: what they share is drawn anew.
        {"all alike, the image stretched and moved in its texture", [](Window&) {}, 1, false, 0, false, true, true},
    };
    const std::string look =
        "<WidgetLook name='Sized'><ImagerySection name='on'><ImageryComponent>" + area(0, 0, 10, 10) +
        "<Image imageset='Look' image='Dot'/></ImageryComponent></ImagerySection>"
        "<ImagerySection name='off'><ImageryComponent>" + area(5, 0, 10, 10) +
        "<Image imageset='Look' image='Dot'/></ImageryComponent></ImagerySection>"
        "<StateImagery name='Enabled'><Layer><Section section='on'/></Layer></StateImagery>"
        "<StateImagery name='Disabled'><Layer><Section section='off'/></Layer></StateImagery></WidgetLook>";
    const std::string stretchedLook =
        "<WidgetLook name='Sized'><ImagerySection name='on'><ImageryComponent>" + area(0, 0, 10, 10) +
        "<Image imageset='Look' image='Dot'/><HorzFormat type='Stretched'/><VertFormat type='Stretched'/>"
        "</ImageryComponent></ImagerySection><ImagerySection name='off'><ImageryComponent>" + area(5, 0, 10, 10) +
        "<Image imageset='Look' image='Dot'/><HorzFormat type='Stretched'/><VertFormat type='Stretched'/>"
        "</ImageryComponent></ImagerySection>"
        "<StateImagery name='Enabled'><Layer><Section section='on'/></Layer></StateImagery>"
        "<StateImagery name='Disabled'><Layer><Section section='off'/></Layer></StateImagery></WidgetLook>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        const std::string& looks = c.stretched ? stretchedLook : look;
        zgui_test::loadLooks(d_dir, looks);
        d_parent->removeChildWindow(d_panel);
        std::vector<Window*> windows;
        for (int i = 0; i < 4; ++i) {
            Window* w = WindowManager::getSingleton().createWindow("DefaultWindow", "");
            w->setWindowRenderer(CountingDefault::TypeName);
            w->setLookNFeel("Sized");
            w->setArea(UDim(0, 10 + 60 * float(i)), UDim(0, 10), UDim(0, 40), UDim(0, 30));
            d_parent->addChildWindow(w);
            windows.push_back(w);
        }
        const auto setApart = [&c, &windows] {
            c.odd(*windows[2]);
            if (c.fourthToo) c.odd(*windows[3]);
        };
        if (c.oddFrom == 0) setApart();
        d_system->renderGUI();
        Imageset& set = ImagesetManager::getSingleton().get("Look");
        set.setAutoScalingEnabled(true);
        const auto drawn = [&windows] {
            std::vector<std::vector<Vertex>> out;
            for (Window* w : windows) {
                out.emplace_back();
                for (const auto& b : static_cast<zgui_test::RecordingGeometryBuffer*>(w->getGeometryBuffer())->d_batches)
                    out.back().insert(out.back().end(), b.vertices.begin(), b.vertices.end());
            }
            return out;
        };
        for (int turn = 1; turn <= 4; ++turn) {
            SCOPED_TRACE(turn);
            set.setImageScale((turn & 1) ? 2.0f : (turn == 2 ? 1.0f : 3.0f));
            if (c.redefine) zgui_test::loadLooks(d_dir, looks);
            if (c.moveImage) {
                set.undefineImage("Dot");
                set.defineImage("Dot", Rect(float(turn), 0, float(turn) + 1, 1), Point(0, 0));
            }
            if (turn == c.oddFrom) setApart();
            const int renders = CountingDefault::s_renders;
            fullRedraw();
            EXPECT_EQ(CountingDefault::s_renders, renders + (turn < c.oddFrom ? 1 : c.reads));
            const std::vector<std::vector<Vertex>> shown = drawn();
            // Each window's look read in full, alone.
            for (size_t i = 0; i < windows.size(); ++i) {
                SCOPED_TRACE(i);
                ASSERT_FALSE(shown[i].empty());
                windows[i]->invalidate();
                d_system->renderGUI();
                EXPECT_TRUE(sameVertices(drawn()[i], shown[i]));
            }
        }
    }
}
