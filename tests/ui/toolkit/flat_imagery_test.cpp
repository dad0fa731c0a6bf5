// A state imagery is resolved once into a program every window that uses it runs over its own
// size: it draws what reading every layer, section and component draws, and any change it was
// resolved from is drawn at the next redraw.
#include "zgui/imageset.h"
#include "zgui/imageset_manager.h"
#include "zgui/pixmap_font.h"
#include "zgui/system.h"
#include "zgui/widget_look_feel.h"
#include "zgui/widget_look_manager.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"
#include "zgui/theme/theme_imagery.h"

#include "tests/support/temp_dir.h"
#include "tests/support/zgui_look_kit.h"
#include "tests/ui/toolkit/text_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace ZGUI;

namespace {

// The default formatting for image(). A caller that passes its own `rest` replaces it, so cases
// that add colours or a render mode repeat it first.
const char* const kStretched = "<HorzFormat type='Stretched'/><VertFormat type='Stretched'/>";

// Starts at 0,0 and takes a scale of 1 in both directions, so the result follows the size of the
// window that is drawn.
std::string fullArea() {
    return "<Area><Dim type='LeftEdge'><AbsoluteDim value='0'/></Dim><Dim type='TopEdge'><AbsoluteDim value='0'/></Dim>"
           "<Dim type='Width'><UnifiedDim scale='1' type='Width'/></Dim>"
           "<Dim type='Height'><UnifiedDim scale='1' type='Height'/></Dim></Area>";
}

std::string image(const std::string& area, const std::string& name, const std::string& rest = kStretched) {
    return "<ImageryComponent>" + area + "<Image imageset='Look' image='" + name + "'/>" + rest + "</ImageryComponent>";
}

// A look "T" whose "Enabled" state draws the section "s" made of `components`; `extra` goes
// into the look before it, `layers` replaces the state's one layer.
std::string lookT(const std::string& components, const std::string& extra = std::string(),
                  const std::string& layers = "<Layer><Section section='s'/></Layer>") {
    // Whatever `extra` declares stands before the section, so that the section and the layers can
    // refer to its properties and sections.
    return "<WidgetLook name='T'>" + extra + "<ImagerySection name='s'>" + components +
           "</ImagerySection><StateImagery name='Enabled'>" + layers + "</StateImagery></WidgetLook>";
}

typedef std::vector<zgui_test::RecordingGeometryBuffer::Batch> Batches;

// The same calls with the same vertices, bit for bit.
bool sameBatches(const Batches& a, const Batches& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Texture, render flag, line mode and vertex count come first. The count must match before
        // the loop below may index both lists together.
        if (a[i].texture != b[i].texture || a[i].renderFlag != b[i].renderFlag || a[i].line != b[i].line ||
            a[i].vertices.size() != b[i].vertices.size())
            return false;
        for (size_t v = 0; v < a[i].vertices.size(); ++v) {
            const Vertex& x = a[i].vertices[v];
            const Vertex& y = b[i].vertices[v];
            // Comparing bytes is stricter than comparing floats: 0 and -0 would count as
            // different. Only the colour is compared by value.
            if (std::memcmp(&x.position, &y.position, sizeof(x.position)) != 0 ||
                std::memcmp(&x.tex_coords, &y.tex_coords, sizeof(x.tex_coords)) != 0 ||
                x.colour_val.getARGB() != y.colour_val.getARGB())
                return false;
        }
    }
    return true;
}

// The members are public because the change functions of the test cases are plain lambdas that get
// the fixture as an argument.
class FlatImageryTest : public zgui_text_test::MonoFontFixture {
public:
    // Also called by the tests themselves, which tear down and set up again between cases to start
    // each one with a new system.
    void SetUp() override {
        MonoFontFixture::SetUp();
        zgui_test::registerThemeRenderers();
        defineImages();
    }
    void TearDown() override { MonoFontFixture::TearDown(); }
    System& sys() { return *d_system; }
    Font& font() { return *d_font; }

    // Skips images that exist already, so it can be run again after a look has been loaded.
    static void defineImages() {
        Imageset& set = zgui_test::lookImageset();
        // 3 by 2 pixels with an offset of 1, -1. The uneven size and the offset make mistakes in
        // alignment, tiling and image measures visible in the vertices.
        if (!set.isImageDefined("Wide")) set.defineImage("Wide", Rect(10, 20, 13, 22), Point(1, -1));
        if (!set.isImageDefined("Dot")) set.defineImage("Dot", Rect(0, 0, 1, 1), Point(0, 0));
    }
    // A window of look "T" on the sheet, drawn once.
    Window* makeWindow(const UDim& width, const UDim& height) {
        WindowManager& wm = WindowManager::getSingleton();
        Window* sheet = wm.createWindow("DefaultWindow", "Sheet");
        // Fills the display, so that a window with a relative width follows a change of the
        // display's size.
        sheet->setArea(UDim(0, 0), UDim(0, 0), UDim(1, 0), UDim(1, 0));
        d_system->setGUISheet(sheet);
        Window* w = wm.createWindow("DefaultWindow", "W");
        w->setWindowRenderer("Theme/Default");
        w->setLookNFeel("T");
        w->setArea(UDim(0, 30), UDim(0, 40), width, height);
        w->setFont(d_font);
        w->setFontSize(0);
        sheet->addChildWindow(w);
        // Drawn once here, so a change that a test makes later meets a state that has already been
        // used.
        d_system->renderGUI();
        return w;
    }
    static const StateImagery& enabled() {
        // Looked up anew on each call, because a test may redefine the look. A reference kept
        // across that could be left dangling.
        return WidgetLookManager::getSingleton().getWidgetLook("T")->getStateImagery("Enabled");
    }
    static zgui_test::RecordingGeometryBuffer& buffer(const Window& w) {
        // The cast relies on the fixture's renderer handing out recording buffers.
        return *static_cast<zgui_test::RecordingGeometryBuffer*>(w.getGeometryBuffer());
    }
    // What the state draws for the window, by the program or by reading it in full.
    static Batches drawn(const Window& w, bool flat, float scale, const ColourRect* mod, const Rect* clip) {
        // Replaces what the window's buffer recorded before, so a caller that still needs the last
        // redraw has to copy it first.
        buffer(w).d_batches.clear();
        if (flat)
            enabled().render(w, scale, mod, clip);
        else
            // Every layer, section and component read in full, as the state drew before it kept
            // a program.
            for (const LayerSpecification& l : enabled().getLayers())
                l.render(w, scale, mod, clip, enabled().isClippedToDisplay());
        // Returns a copy, so two results can be compared although both went through the same
        // buffer.
        return buffer(w).d_batches;
    }
    static Batches batches(const Window& w) { return buffer(w).d_batches; }
    void fullRedraw() {
        // Marks the sheet as changed first, so that the windows are drawn again and do not show
        // what they had recorded.
        d_system->invalidateGUISheet();
        d_system->renderGUI();
    }

    znvtest::TempDir d_dir;
};

// Every kind of piece a look has, drawn for opaque and translucent windows, with and without
// colours and a clipper passed in: the program's vertices are those of the full read.
TEST_F(FlatImageryTest, DrawsWhatReadingTheLookInFullDraws) {
    // `flat` is what isDrawnFlat() must answer. `setUp` runs on the finished window and may be
    // empty.
    struct Case {
        const char* what;
        std::string look;
        bool flat;
        std::function<void(Window&)> setUp;
    };
    // Uses all four operators, one of them nested inside another's operand, and an edge with both
    // scale and offset but no operator.
    const std::string chain =
        "<Area><Dim type='LeftEdge'><UnifiedDim scale='0.25' offset='1' type='LeftEdge'><DimOperator op='Add'/>"
        "<AbsoluteDim value='2'><DimOperator op='Multiply'/><AbsoluteDim value='3'/></AbsoluteDim></UnifiedDim></Dim>"
        "<Dim type='TopEdge'><UnifiedDim scale='0.1' type='TopEdge'><DimOperator op='Divide'/>"
        "<AbsoluteDim value='3'/></UnifiedDim></Dim>"
        "<Dim type='RightEdge'><UnifiedDim scale='1' type='RightEdge'><DimOperator op='Subtract'/>"
        "<AbsoluteDim value='4'/></UnifiedDim></Dim>"
        "<Dim type='BottomEdge'><UnifiedDim scale='0.7' offset='0.3' type='BottomEdge'/></Dim></Area>";
    // Each side is taken from a measure of the image instead of a number, with the width
    // multiplied by 5 as well.
    const std::string imageMeasures =
        "<Area><Dim type='LeftEdge'><ImageDim imageset='Look' image='Wide' dimension='XOffset'/></Dim>"
        "<Dim type='TopEdge'><ImageDim imageset='Look' image='Wide' dimension='YPosition'/></Dim>"
        "<Dim type='Width'><ImageDim imageset='Look' image='Wide' dimension='Width'><DimOperator op='Multiply'/>"
        "<AbsoluteDim value='5'/></ImageDim></Dim>"
        "<Dim type='Height'><ImageDim imageset='Look' image='Wide' dimension='Height'/></Dim></Area>";
    const std::string area = zgui_test::lookAreaXml(3, 4, 20, 10);
    // Two cases expect false: a dimension read from a property and a section that the look lacks.
    // They go through the same comparison as the others, so their drawing must match the full read
    // too.
    const Case cases[] = {
        {"stretched over the window", lookT(image(fullArea(), "Dot")), true, nullptr},
        {"aligned",
         lookT(image(area, "Wide", "<HorzFormat type='CentreAligned'/><VertFormat type='CentreAligned'/>") +
               image(area, "Wide", "<HorzFormat type='RightAligned'/><VertFormat type='BottomAligned'/>") +
               image(area, "Wide", "")),
         true, nullptr},
        {"tiled", lookT(image(area, "Wide", "<HorzFormat type='Tiled'/><VertFormat type='Tiled'/>")), true, nullptr},
        {"dimension chains", lookT(image(chain, "Wide")), true, nullptr},
        {"image measures", lookT(image(imageMeasures, "Wide")), true, nullptr},
        {"colours of the component, the section and the layer's section",
         lookT("<Colours topLeft='FF102030' topRight='80FFFFFF' bottomLeft='FFFFFFFF' bottomRight='40000000'/>" +
                   image(fullArea(), "Dot",
                         std::string(kStretched) +
                             "<Colours topLeft='FFFF0000' topRight='FF00FF00' bottomLeft='FF0000FF' "
                             "bottomRight='FFFFFFFF'/>"),
               "",
               "<Layer><Section section='s'><Colours topLeft='C0FFFFFF' topRight='C0FFFFFF' bottomLeft='C0FFFFFF' "
               "bottomRight='C0FFFFFF'/></Section></Layer>"),
         true, nullptr},
        {"gray", lookT(image(area, "Dot", std::string(kStretched) + "<ImageryRenderMode mode='Gray'/>")), true, nullptr},
        {"a frame",
         lookT("<FrameComponent>" + fullArea() +
               "<Image type='TopLeftCorner' imageset='Look' image='Wide'/><Image type='RightEdge' imageset='Look' "
               "image='Dot'/><Image type='Background' imageset='Look' image='Dot'/></FrameComponent>"),
         true, nullptr},
        {"text", lookT("<TextComponent>" + area + "<Text string='ab'/></TextComponent>" + image(area, "Dot")), true,
         nullptr},
        {"layers in priority order",
         lookT(image(area, "Dot"),
               "<ImagerySection name='u'>" + image(fullArea(), "Wide") + "</ImagerySection>",
               "<Layer priority='2'><Section section='s'/></Layer><Layer priority='1'><Section section='u'/>"
               "<Section section='s'/></Layer>"),
         true, nullptr},
        {"an image, a colour and a control from properties",
         lookT(image(area, "Dot", std::string(kStretched) + "<ColourProperty name='Tint'/>") +
                   "<ImageryComponent>" + area + "<ImageProperty name='Badge'/></ImageryComponent>",
               "<PropertyDefinition name='Tint' initialValue='FF00FF00' propertyType='color'/>"
               "<PropertyDefinition name='Badge' initialValue='set:Look image:Wide' propertyType='image'/>"
               "<PropertyDefinition name='Shown' initialValue='True'/>",
               "<Layer><Section section='s' controlProperty='Shown'/></Layer>"),
         true, nullptr},
        {"a section switched off by its control property",
         lookT(image(area, "Dot"), "<PropertyDefinition name='Shown' initialValue='True'/>",
               "<Layer><Section section='s' controlProperty='Shown'/></Layer>"),
         true, [](Window& w) { w.setProperty("Shown", "False"); }},
        {"a dimension from a property",
         lookT(image("<Area><Dim type='LeftEdge'><AbsoluteDim value='1'/></Dim><Dim type='TopEdge'><AbsoluteDim "
                     "value='2'/></Dim><Dim type='Width'><PropertyDim name='Gap' type='Width'/></Dim>"
                     "<Dim type='Height'><AbsoluteDim value='3'/></Dim></Area>",
                     "Dot") +
                   image(area, "Wide"),
               "<PropertyDefinition name='Gap' initialValue='{0.5,2}'/>"),
         false, nullptr},
        {"a section the look lacks", lookT(image(area, "Dot"), "", "<Layer><Section section='none'/>"
                                                                   "<Section section='s'/></Layer>"),
         false, nullptr},
    };
    // Half translucent and coloured, so a modulating colour that is left out or applied twice
    // changes the vertices.
    const ColourRect tint(colour(0x80FF8040u));
    const Rect clip(2, 3, 25, 21);  // in the window's pixels
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case defines the look "T" and creates windows with the same names, so each gets a
        // new system. The test framework runs the last TearDown after the loop.
        TearDown();
        SetUp();
        zgui_test::loadLooks(d_dir, c.look);
        defineImages();
        Window* w = makeWindow(UDim(0, 41), UDim(0, 23));
        // Runs after the window has been drawn once, so the switched-off section must be noticed
        // by a state that drew it before.
        if (c.setUp) c.setUp(*w);
        EXPECT_EQ(enabled().isDrawnFlat(*w), c.flat);
        for (const float alpha : {1.0f, 0.5f}) {
            w->setAlpha(alpha);
            // The casts give both list entries the same type, which the braced list needs. A bare
            // nullptr beside an address would not compile.
            for (const ColourRect* mod : {static_cast<const ColourRect*>(nullptr), &tint}) {
                for (const Rect* clipper : {static_cast<const Rect*>(nullptr), &clip}) {
                    SCOPED_TRACE(testing::Message() << "alpha " << alpha << (mod ? ", tinted" : "")
                                                    << (clipper ? ", clipped" : ""));
                    // Both draws use the same scale, colours and clipper. Together the loops
                    // compare eight combinations for each look.
                    const Batches flat = drawn(*w, true, 1.5f, mod, clipper);
                    const Batches read = drawn(*w, false, 1.5f, mod, clipper);
                    // Two empty results would be equal and prove nothing. Only the case with a
                    // setUp, whose section is switched off, may draw nothing.
                    EXPECT_FALSE(read.empty() && !c.setUp);
                    EXPECT_TRUE(sameBatches(flat, read));
                }
            }
        }
    }
}

// Each change the program was resolved from, or that a window's draw reads, made as a player or
// a script makes it, then a full redraw: the window shows what a full read of its look draws now.
TEST_F(FlatImageryTest, EveryChangeTheProgramDependsOnIsDrawnAtTheNextRedraw) {
    // The width comes from the property "Gap", which one of the changes below raises from 5 to 12.
    const std::string gapArea =
        "<Area><Dim type='LeftEdge'><AbsoluteDim value='1'/></Dim><Dim type='TopEdge'><AbsoluteDim value='2'/></Dim>"
        "<Dim type='Width'><PropertyDim name='Gap' type='Width'/></Dim><Dim type='Height'><AbsoluteDim value='3'/>"
        "</Dim></Area>";
    // The width comes from the image itself, so redefining or rescaling the image changes the area
    // as well as the texture coordinates.
    const std::string wideArea =
        "<Area><Dim type='LeftEdge'><AbsoluteDim value='0'/></Dim><Dim type='TopEdge'><AbsoluteDim value='0'/></Dim>"
        "<Dim type='Width'><ImageDim imageset='Look' image='Wide' dimension='Width'/></Dim>"
        "<Dim type='Height'><AbsoluteDim value='2'/></Dim></Area>";
    // Builds a look in which each of the changes below shows. The argument moves one image
    // sideways, so "3" and "9" give two versions of the same look.
    const auto look = [&](const char* left) {
        return lookT(image(fullArea(), "Dot") + image(wideArea, "Wide") +
                         image(zgui_test::lookAreaXml(std::stof(left), 4, 20, 10), "Wide",
                               "<HorzFormat type='CentreAligned'/><VertFormat type='CentreAligned'/>") +
                         image(gapArea, "Dot") + "<TextComponent>" + zgui_test::lookAreaXml(0, 0, 100, 20) +
                         "<Text string='ab'/></TextComponent>",
                     "<PropertyDefinition name='Gap' initialValue='{0,5}' redrawOnWrite='true'/>");
    };
    struct Case {
        // The name is used for the trace, and the change gets the fixture and the window, since
        // some changes concern the system or the font and others the window.
        const char* what;
        std::function<void(FlatImageryTest&, Window&)> change;
    };
    const Case cases[] = {
        {"the look redefined", [&](FlatImageryTest& t, Window&) { zgui_test::loadLooks(t.d_dir, look("9")); }},
        {"the imageset rescaled",
         [](FlatImageryTest&, Window&) {
             // The images keep their definitions and only their scale doubles, so nothing in the
             // look itself tells of the change.
             Imageset& set = ImagesetManager::getSingleton().get("Look");
             set.setAutoScalingEnabled(true);
             set.setImageScale(2.0f);
         }},
        {"an image redefined",
         [](FlatImageryTest&, Window&) {
             Imageset& set = ImagesetManager::getSingleton().get("Look");
             // The name is freed before it is defined again. The new image is 7 by 3 where the old
             // one was 3 by 2, and lies elsewhere in the texture.
             set.undefineImage("Wide");
             set.defineImage("Wide", Rect(40, 50, 47, 53), Point(0, 0));
         }},
        {"the imageset replaced",
         [](FlatImageryTest&, Window&) {
             ImagesetManager& sets = ImagesetManager::getSingleton();
             // Destroys the imageset that the resolved state came from. The new one has the same
             // name but other images, so the look must find them again by name.
             sets.destroy("Look");
             Imageset& set = sets.createFromMemory("Look", nullptr, 128, 128, 0);
             set.defineImage("Dot", Rect(5, 5, 6, 6), Point(0, 0));
             set.defineImage("Wide", Rect(60, 0, 66, 4), Point(2, 0));
         }},
        {"the font's glyph remapped",
         [](FlatImageryTest& t, Window&) { static_cast<PixmapFont&>(t.font()).defineMapping('a', "Cell", 25); }},
        {"a property a dimension reads", [](FlatImageryTest&, Window& w) { w.setProperty("Gap", "{0,12}"); }},
        {"the window's alpha", [](FlatImageryTest&, Window& w) { w.setAlpha(0.25f); }},
        {"the display's size", [](FlatImageryTest& t, Window&) { t.sys().notifyDisplaySizeChanged(Size(500, 300)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // Every case starts from the look with its image at 3, so loading the version with 9 is a
        // real change.
        zgui_test::loadLooks(d_dir, look("3"));
        defineImages();
        // Half the display wide: a new display size gives it a new size.
        Window* w = makeWindow(UDim(0.5f, 0), UDim(0, 30));
        // The state before the change is taken from a full redraw, the same way as the state after
        // it.
        fullRedraw();
        const Batches before = batches(*w);
        ASSERT_FALSE(before.empty());
        c.change(*this, *w);
        fullRedraw();
        // Copied before the full read below, which clears the window's buffer.
        const Batches after = batches(*w);
        // The change must show at all. Otherwise a case whose change had no effect would pass the
        // comparison that follows.
        EXPECT_FALSE(sameBatches(after, before));
        // What a full read of the look draws for the window now.
        EXPECT_TRUE(sameBatches(after, drawn(*w, false, w->getEffectiveScale(), nullptr, nullptr)));
    }
}

// Many windows of one look share one program, each drawn over its own size.
TEST_F(FlatImageryTest, WindowsOfOneLookEachDrawOverTheirOwnSize) {
    zgui_test::loadLooks(d_dir, lookT(image(fullArea(), "Dot")));
    defineImages();
    // Drawn on its own first, at 10 by 20, before the second window exists. A size remembered from
    // this draw would show up in the other window.
    Window* first = makeWindow(UDim(0, 10), UDim(0, 20));
    Window* second = WindowManager::getSingleton().createWindow("DefaultWindow", "Second");
    second->setWindowRenderer("Theme/Default");
    second->setLookNFeel("T");
    // Differs from the first window in both directions, 33 by 7.
    second->setArea(UDim(0, 100), UDim(0, 0), UDim(0, 33), UDim(0, 7));
    d_system->getGUISheet()->addChildWindow(second);
    fullRedraw();
    for (Window* w : {first, second}) {
        const auto quads = zgui_test::lookQuads(*w);
        ASSERT_EQ(quads.size(), 1u);
        // The rectangle starts at 0,0 for both windows although they stand at different places,
        // because vertices are relative to the window. Its far corner is each window's own size.
        EXPECT_EQ(quads[0].rect, Rect(0, 0, w->getPixelSize().d_width, w->getPixelSize().d_height));
    }
}

}  // namespace
