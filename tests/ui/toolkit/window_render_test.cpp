// Tests of window drawing, rendering surfaces and queues, the glyph image hook, window renderers
// and the typed value store.
#include "zgui/imageset.h"
#include "zgui/imageset_manager.h"
#include "zgui/rendering_surface.h"
#include "zgui/res_hook.h"
#include "zgui/window.h"
#include "zgui/window_factory.h"
#include "zgui/window_manager.h"
#include "zgui/window_renderer.h"
#include "zgui/window_value_store.h"

#include "tests/support/zgui_test_kit.h"
#include "tests/ui/toolkit/text_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZGUI;
using zgui_test::RecordingGeometryBuffer;

namespace {

// Checks what windows send to the renderer, using recording buffers that count resets, refreshes
// and batches and a renderer that logs which buffers were drawn. A frame either resubmits the
// whole draw list or only updates buffers whose windows changed, and the tests tell the two apart
// by the draw log and the begin count. Further tests cover attaching window renderers, factory
// modules, glyph use counts, ownership of rendering surfaces and the typed value store. Counters
// are mostly read before a step and compared afterwards, so their starting values do not matter.
class WinRenderTest : public zgui_text_test::MonoFontFixture {
protected:
    WindowManager& wm() { return WindowManager::getSingleton(); }
    Window* make(const char* name, const char* type = "DefaultWindow") { return wm().createWindow(type, name); }
    // A full-display sheet.
    Window* makeSheet() {
        Window* sheet = make("Sheet");
        sheet->setArea(UDim(0, 0), UDim(0, 0), UDim(1, 0), UDim(1, 0));
        d_system->setGUISheet(sheet);
        return sheet;
    }
    // The cast holds because the fixture's renderer hands out recording buffers.
    static RecordingGeometryBuffer& buf(const Window* w) {
        return static_cast<RecordingGeometryBuffer&>(*w->getGeometryBuffer());
    }
    // Names of the windows whose main buffer was drawn, in draw order.
    std::vector<std::string> drawn(const std::vector<Window*>& windows) const {
        // Buffers in the log that belong to none of the given windows are passed over, so a
        // missing name can also mean the window was not listed.
        std::vector<std::string> out;
        for (const RecordingGeometryBuffer* b : d_renderer->d_drawLog)
            for (Window* w : windows)
                if (w->getGeometryBuffer() == b) out.push_back(w->getName().c_str());
        return out;
    }
};

TEST_F(WinRenderTest, FirstFrameResubmitsAllIdleFrameRefreshesCulledWindowIsEmpty) {
    Window* sheet = makeSheet();
    Window* a = make("A");
    Window* b = make("B");
    Window* away = make("Away");
    for (Window* w : {a, b, away}) {
        w->setArea(UDim(0, 10), UDim(0, 10), UDim(0, 100), UDim(0, 20));
        sheet->addChildWindow(w);
    }
    // Far outside the sheet, so the window is culled though it is visible and in the tree.
    away->setXPosition(UDim(0, 2000));
    a->setWindowRenderer("Test/Text");
    a->setText("hi");
    a->setFontSize(0);
    EXPECT_TRUE(d_system->d_drawListChanged);
    const int begins = d_renderer->d_beginCount;
    d_system->renderGUI();
    EXPECT_EQ(d_renderer->d_beginCount, begins + 1);
    EXPECT_EQ(d_renderer->d_endCount, 1);
    // Every visible window resubmits, back to front; the culled one with an empty buffer.
    EXPECT_EQ(drawn({sheet, a, b, away}), (std::vector<std::string>{"Sheet", "Away", "B", "A"}));
    // One batch per glyph of "hi".
    EXPECT_EQ(buf(a).d_batches.size(), 2u);
    EXPECT_TRUE(buf(away).d_batches.empty());
    EXPECT_TRUE(away->testFlag(Window::WF_Culled));
    // The frame has used up both the redraw request and the changed draw list, so the next call
    // has nothing to do.
    EXPECT_FALSE(d_system->isRedrawRequested());
    EXPECT_FALSE(d_system->d_drawListChanged);

    // Nothing asked for: nothing walks.
    d_renderer->d_drawLog.clear();
    const int refreshes = buf(b).d_refreshCount;
    d_system->renderGUI();
    EXPECT_EQ(buf(b).d_refreshCount, refreshes);

    // One window invalidated: it alone refills and refreshes its transform; a sibling with nothing
    // changed has no transform to send and is passed over.
    const int resetsA = buf(a).d_resetCount, resetsB = buf(b).d_resetCount;
    const int refreshesA = buf(a).d_refreshCount;
    a->invalidate();
    EXPECT_TRUE(d_system->isRedrawRequested());
    d_system->renderGUI();
    // Refilling a buffer in place does not change the draw list, so nothing is submitted again and
    // no new frame begins.
    EXPECT_TRUE(d_renderer->d_drawLog.empty());
    EXPECT_EQ(buf(a).d_resetCount, resetsA + 1);
    EXPECT_EQ(buf(a).d_refreshCount, refreshesA + 1);
    EXPECT_EQ(buf(b).d_resetCount, resetsB);
    EXPECT_EQ(buf(b).d_refreshCount, refreshes);
    EXPECT_EQ(d_renderer->d_beginCount, begins + 1);

    // Back inside and invalidated: refilled.
    away->setXPosition(UDim(0, 10));
    away->setWindowRenderer("Test/Text");
    away->setText("x");
    away->setFontSize(0);
    d_system->renderGUI();
    EXPECT_FALSE(away->testFlag(Window::WF_Culled));
    EXPECT_EQ(buf(away).d_batches.size(), 1u);
}

// Frames that resubmit nothing pass over subtrees in which nothing changed; every change inside one
// still reaches the engine on the next frame, and culled windows are emptied every frame.
TEST_F(WinRenderTest, IdleFramesPassOverCleanSubtreesAndReachEveryChange) {
    Window* sheet = makeSheet();
    Window* panel = make("Panel");
    Window* inner = make("Inner");
    Window* other = make("Other");
    Window* culled = make("Culled");
    panel->setArea(UDim(0, 10), UDim(0, 10), UDim(0, 200), UDim(0, 200));
    inner->setArea(UDim(0, 5), UDim(0, 5), UDim(0, 50), UDim(0, 20));
    other->setArea(UDim(0, 300), UDim(0, 10), UDim(0, 100), UDim(0, 100));
    culled->setArea(UDim(0, 500), UDim(0, 5), UDim(0, 10), UDim(0, 10));
    sheet->addChildWindow(panel);
    panel->addChildWindow(inner);
    sheet->addChildWindow(other);
    other->addChildWindow(culled);
    d_system->renderGUI();
    // Asks for a frame without touching any window, so whatever a window does in it comes from an
    // earlier change.
    auto frame = [&] {
        d_system->signalRedraw();
        d_system->renderGUI();
    };
    // Lets the state left by the first full frame settle before the counts are taken.
    frame();
    const int innerRefreshes = buf(inner).d_refreshCount, culledResets = buf(culled).d_resetCount;
    frame();
    EXPECT_EQ(buf(inner).d_refreshCount, innerRefreshes);
    // The window lies at x 500 in a parent 100 wide, outside its clip, so its buffer is emptied
    // once more each frame.
    EXPECT_EQ(buf(culled).d_resetCount, culledResets + 1);
    EXPECT_TRUE(culled->testFlag(Window::WF_Culled));

    // A move deep inside: the new translation is sent on the next frame, once.
    inner->setXPosition(UDim(0, 40));
    frame();
    // The panel's 10 plus the new 40: the translation is in display coordinates, not relative to
    // the parent.
    EXPECT_EQ(buf(inner).d_translation.d_x, 50.0f);
    EXPECT_FALSE(buf(inner).d_transformDirty);
    EXPECT_EQ(buf(inner).d_refreshCount, innerRefreshes + 1);
    // With the transform already sent, a further frame must not send it again.
    frame();
    EXPECT_EQ(buf(inner).d_refreshCount, innerRefreshes + 1);

    // A parent's move reaches the child; a rotation is sent.
    panel->setYPosition(UDim(0, 30));
    frame();
    // Only the panel moved, yet the child is sent the panel's 30 plus its own 5.
    EXPECT_EQ(buf(inner).d_translation.d_y, 35.0f);
    EXPECT_FALSE(buf(inner).d_transformDirty);
    inner->setZRotation(45);
    frame();
    EXPECT_EQ(buf(inner).d_rotation.d_z, 45.0f);
    EXPECT_FALSE(buf(inner).d_transformDirty);

    // Not redrawn for a while, then redrawn again: frames reach the subtree as before.
    panel->setNoRedraw(true);
    // Invalidated while its parent is not redrawn: the mark must be kept, because the frame below
    // passes the subtree over.
    inner->invalidate();
    const int resets = buf(inner).d_resetCount;
    frame();
    EXPECT_EQ(buf(inner).d_resetCount, resets);
    panel->setNoRedraw(false);
    frame();
    // The held-back change is made up for with exactly one refill.
    EXPECT_EQ(buf(inner).d_resetCount, resets + 1);
    EXPECT_FALSE(inner->needsRedraw());

    // Hidden, changed while hidden, shown: refilled at its new place.
    panel->hide();
    d_system->renderGUI();
    // Changes made under a hidden parent have to survive until it is shown: 10 + 60 = 70 across.
    inner->setXPosition(UDim(0, 60));
    inner->invalidate();
    panel->show();
    d_system->renderGUI();
    EXPECT_EQ(buf(inner).d_translation.d_x, 70.0f);
    EXPECT_FALSE(inner->needsRedraw());

    // Moved back inside its parent's clip: no longer culled, nor emptied.
    culled->setXPosition(UDim(0, 5));
    culled->invalidate();
    frame();
    EXPECT_FALSE(culled->testFlag(Window::WF_Culled));
    // Once the window is inside the clip, a frame without changes must leave its contents alone.
    const int resetsNow = buf(culled).d_resetCount;
    frame();
    EXPECT_EQ(buf(culled).d_resetCount, resetsNow);
}

TEST_F(WinRenderTest, HiddenWindowMarksButRequestsNoRedraw) {
    Window* sheet = makeSheet();
    d_system->renderGUI();
    sheet->hide();
    // Cleared by hand, since hiding may itself have asked for a redraw and would mask the result.
    d_system->d_redrawRequested = false;
    sheet->invalidate();
    // The mark stays on the window although no frame was asked for; showing it then makes the
    // request.
    EXPECT_TRUE(sheet->needsRedraw());
    EXPECT_FALSE(d_system->isRedrawRequested());
    sheet->show();
    EXPECT_TRUE(d_system->isRedrawRequested());
}

TEST_F(WinRenderTest, GlyphTypeRangeAndParsing) {
    Window* w = make("W");
    w->setGlyphType(7);
    EXPECT_TRUE(d_log->contains("Window::setGlyphType: W"));
    // A value out of range is logged and leaves the type as it was.
    EXPECT_EQ(w->getGlyphType(), 0);
    w->setGlyphType(3);
    EXPECT_EQ(w->getGlyphType(), 3);
    // Markup is parsed, or shown literally once parsing is off.
    w->setText("x<colour='FFFF0000'>y");
    // The markup itself makes no component: one holds the text before the colour change and one
    // the text after it.
    EXPECT_EQ(w->getRenderedString().getComponentCount(), 2u);
    // Switching parsing off must rebuild the string already set, not just affect later texts.
    w->setTextParsingEnabled(false);
    ASSERT_EQ(w->getRenderedString().getComponentCount(), 1u);
    EXPECT_EQ(zgui_text_test::componentText(w->getRenderedString(), 0), "x<colour='FFFF0000'>y");
    w->setText(String("a"));
    EXPECT_EQ(zgui_text_test::componentText(w->getRenderedString(), 0), "a");
    EXPECT_EQ(w->getFont(), d_font);
    // The window has no font of its own; the call above received the default one.
    EXPECT_EQ(w->getFont(false), nullptr);
}

TEST_F(WinRenderTest, RendererAttachCompatibilityAndReplacement) {
    Window* sheet = makeSheet();
    Window* plain = make("Plain");
    sheet->addChildWindow(plain);
    // The counter is static and shared between tests, so it has to start from zero here.
    zgui_test::FrameWindowRenderer::s_renderCount = 0;
    plain->setWindowRenderer("Test/Frame");
    EXPECT_TRUE(d_log->contains("Window::onWindowRendererAttached: The window renderer 'Test/Frame' is not "
                                "compatible with this widget type (DefaultWindow). It requires a 'FrameWindow' based "
                                "window type."));
    ASSERT_NE(plain->getWindowRenderer(), nullptr);
    // The window keeps the incompatible renderer object, but the renderer is not bound to the
    // window and is therefore never asked to draw.
    EXPECT_EQ(plain->getWindowRenderer()->getWindow(), nullptr);
    d_system->renderGUI();
    EXPECT_EQ(zgui_test::FrameWindowRenderer::s_renderCount, 0);

    Window* frame = make("Frame", "ZGUI/FrameWindow");
    frame->setArea(UDim(0, 0), UDim(0, 0), UDim(0, 50), UDim(0, 50));
    sheet->addChildWindow(frame);
    frame->setWindowRenderer("Test/Frame");
    EXPECT_EQ(frame->getWindowRenderer()->getWindow(), frame);
    d_system->renderGUI();
    // Exactly one, so the plain window's renderer still adds nothing in this frame.
    EXPECT_EQ(zgui_test::FrameWindowRenderer::s_renderCount, 1);

    // Same name: the same object stays.
    WindowRenderer* kept = frame->getWindowRenderer();
    frame->setWindowRenderer("Test/Frame");
    // The pointer is compared, not the name: setting the same renderer again must not rebuild it
    // and lose its state.
    EXPECT_EQ(frame->getWindowRenderer(), kept);
    EXPECT_EQ(frame->getWindowRendererName(), "Test/Frame");
    frame->setWindowRenderer("");
    EXPECT_EQ(frame->getWindowRenderer(), nullptr);
    EXPECT_TRUE(d_log->contains("Attempt to assign a 'null' window renderer to window 'Frame'."));
    // An unknown name leaves the window without a renderer and only logs.
    frame->setWindowRenderer("NoSuch");
    EXPECT_EQ(frame->getWindowRenderer(), nullptr);
    EXPECT_TRUE(d_log->contains("There is no WindowRendererFactory named 'NoSuch' available"));

    // Looks need a renderer and a registered look.
    frame->setLookNFeel("L");
    EXPECT_TRUE(d_log->contains("Window::setLookNFeel: There must be a window renderer assigned to the window "
                                "'Frame' to set its look'n'feel"));
    // The renderer has to be attached first; only then does the call get as far as looking up the
    // look.
    frame->setWindowRenderer("Test/Frame");
    frame->setLookNFeel("L");
    EXPECT_TRUE(d_log->contains("Widget look \"L\" not available. "));
    // A look that was not found must not be remembered as the window's look.
    EXPECT_TRUE(frame->getLookNFeel().empty());
    const size_t lines = d_log->lines().size();
    frame->setLookNFeelAfter("");
    EXPECT_EQ(d_log->lines().size(), lines);
}

// A minimal renderer for the module test; its type name is the key under which the factory is
// registered and looked up.
struct CountedRenderer : WindowRenderer {
    static const char* const TypeName;
    explicit CountedRenderer(const String& type) : WindowRenderer(type, "Window") {}
};
const char* const CountedRenderer::TypeName = "Test/Counted";

class CountedModule : public WindowRendererModule {
public:
    // The registry keeps the address of a member, so a copied or moved module would still point
    // into the old object.
    CountedModule() { d_registry.push_back(&d_reg); }
    TplWRFactoryRegisterer<CountedRenderer> d_reg;
};

TEST_F(WinRenderTest, ModulesRegisterOnceAndUnregister) {
    CountedModule module;
    WindowRendererManager& wrm = WindowRendererManager::getSingleton();
    EXPECT_EQ(module.registerAllFactories(), 1u);
    // Registering twice gives the same count and logs no clash, so a module may be asked again.
    EXPECT_EQ(module.registerAllFactories(), 1u);
    EXPECT_FALSE(d_log->contains("already exist"));
    EXPECT_TRUE(wrm.isFactoryPresent("Test/Counted"));
    // A name the module does not know is logged and otherwise ignored.
    module.registerFactory("Other");
    EXPECT_TRUE(d_log->contains("No factory for WindowRenderere type 'Other' in this module."));
    EXPECT_EQ(module.unregisterAllFactories(), 1u);
    EXPECT_FALSE(wrm.isFactoryPresent("Test/Counted"));
    // Looking up a factory that was removed gives null.
    EXPECT_EQ(wrm.getFactory("Test/Counted"), nullptr);
}

TEST_F(WinRenderTest, SameGlyphTwiceCountsTwiceAndResetReleases) {
    Imageset& set = ImagesetManager::getSingleton().createFromMemory("Mem", nullptr, 8, 8, 0);
    Image glyph(*set.getImage("full_image"));
    // Only the copy becomes a glyph; the set's own image stays a plain one for comparison.
    glyph.setGlyph('a', GT_Normal, 14);
    const Image& plain = *set.getImage("full_image");
    RecordingGeometryBuffer& b = static_cast<RecordingGeometryBuffer&>(d_renderer->createGeometryBuffer());
    b.addImage(&glyph);
    b.addImage(&glyph);
    b.addImage(&plain);
    // Two additions of the same glyph share one entry with a count of 2, and the plain image is
    // not tracked.
    ASSERT_EQ(b.d_hook.size(), 1u);
    EXPECT_EQ(b.d_hook.find(&glyph)->refCount, 2);
    EXPECT_EQ(b.d_hook.find(&plain), nullptr);
    EXPECT_EQ(glyph.getUseCount(), 2);
    EXPECT_EQ(b.d_hook.getMemoryUsage(), 48u);
    ResHook other;
    other.addImages(b.d_hook);
    // Taking over another hook's images adds one use per entry, whatever that entry's own count: 2
    // + 1 = 3.
    EXPECT_EQ(glyph.getUseCount(), 3);
    other.clear();
    // Resetting the buffer gives back both of its uses, so each addition must have been counted.
    b.reset();
    EXPECT_EQ(glyph.getUseCount(), 0);
    EXPECT_EQ(b.d_hook.size(), 0u);
}

TEST_F(WinRenderTest, SurfacesDrawQueuesInOrderAndOwnTheirWindows) {
    RenderingRoot& root = d_renderer->getDefaultRenderingRoot();
    GeometryBuffer& late = d_renderer->createGeometryBuffer();
    GeometryBuffer& early = d_renderer->createGeometryBuffer();
    root.addGeometryBuffer(9, late);
    root.addGeometryBuffer(1, early);
    d_renderer->d_drawLog.clear();
    root.draw();
    ASSERT_EQ(d_renderer->d_drawLog.size(), 2u);
    // The queue with the lower number is drawn first, though its buffer was added second.
    EXPECT_EQ(d_renderer->d_drawLog[0], &early);
    // Clearing empties the queues but keeps the queues themselves.
    root.clearGeometry();
    EXPECT_EQ(root.getQueues().size(), 2u);
    EXPECT_EQ(root.getQueues().at(1).size(), 0u);

    // These targets must outlive the rendering windows that use them, which is why both windows
    // are destroyed before the test ends.
    zgui_test::RecordingTextureTarget t1, t2;
    RenderingWindow& rw = root.createRenderingWindow(t1);
    RenderingWindow& nested = rw.createRenderingWindow(t2);
    rw.destroyRenderingWindow(rw);  // not its owner: nothing
    EXPECT_EQ(root.getRenderingWindows().size(), 1u);
    root.transferRenderingWindow(rw);  // already the owner
    EXPECT_EQ(root.getRenderingWindows().size(), 1u);
    rw.setPosition(Vector2(100, 50));
    nested.setPosition(Vector2(110, 60));
    // Positions are given on the display, but the quad is placed relative to its owner: 110 - 100
    // and 60 - 50.
    EXPECT_EQ(nested.getGeometryBuffer().getTranslation(), Vector3(10, 10, 0));
    // The nested window's quad lands in its owner's queue 3.
    nested.setSize(Size(20, 10));
    nested.draw();
    EXPECT_EQ(rw.getQueues().at(3).size(), 1u);
    auto& quad = static_cast<RecordingGeometryBuffer&>(nested.getGeometryBuffer());
    ASSERT_EQ(quad.d_batches.size(), 1u);
    // A quad is two triangles of three vertices each.
    EXPECT_EQ(quad.d_batches[0].vertices.size(), 6u);
    EXPECT_FLOAT_EQ(quad.d_batches[0].vertices[2].tex_coords.d_x, 1.0f);
    // Invalidating clears the texture once and reaches the owners.
    nested.invalidate();
    nested.invalidate();
    // The second call finds the surface already invalid and does not clear it again.
    EXPECT_EQ(t2.d_clears, 1);
    EXPECT_TRUE(rw.isInvalidated());
    // Moving the nested window to the root takes it from its former owner, so destroying that
    // owner does not involve it.
    root.transferRenderingWindow(nested);
    EXPECT_EQ(&nested.getOwner(), &root);
    EXPECT_TRUE(rw.getRenderingWindows().empty());
    root.destroyRenderingWindow(nested);
    root.destroyRenderingWindow(rw);
    EXPECT_TRUE(root.getRenderingWindows().empty());
}

TEST_F(WinRenderTest, AutoRenderingSurfaceIsMadeOnceAndTakesChildSurfaces) {
    // Automatic surfaces need a renderer that offers texture targets, and the recording one does
    // so only when told.
    d_renderer->d_textureTargets = true;
    Window* sheet = makeSheet();
    Window* inner = make("Inner");
    Window* outer = make("Outer");
    outer->addChildWindow(inner);
    sheet->addChildWindow(outer);
    inner->setUsingAutoRenderingSurface(true);
    RenderingRoot& root = d_renderer->getDefaultRenderingRoot();
    ASSERT_NE(inner->getRenderingSurface(), nullptr);
    // The outer window has no surface yet, so the inner one's belongs to the root.
    EXPECT_EQ(root.getRenderingWindows().size(), 1u);
    outer->setUsingAutoRenderingSurface(true);
    outer->setUsingAutoRenderingSurface(true);
    // One target for each window: asking a second time must not create another.
    EXPECT_EQ(d_renderer->d_targets.size(), 2u);
    // The inner surface now belongs to the outer one.
    EXPECT_EQ(root.getRenderingWindows().size(), 1u);
    EXPECT_EQ(outer->getRenderingSurface()->getRenderingWindows().size(), 1u);
    EXPECT_EQ(inner->getTargetRenderingSurface(), inner->getRenderingSurface());
    // Before the outer surface goes, the inner one must return to the root, or it would be lost
    // along with its owner.
    outer->setUsingAutoRenderingSurface(false);
    EXPECT_EQ(root.getRenderingWindows().size(), 1u);
    EXPECT_EQ(d_renderer->d_targets.size(), 1u);
    wm().destroyWindow(inner);
    // The surface and its target go when the window is destroyed, without waiting for the dead
    // pool to be cleaned.
    EXPECT_TRUE(root.getRenderingWindows().empty());
    EXPECT_TRUE(d_renderer->d_targets.empty());
}

// Serves only as a key: the store files values under the property's address, so get and set have
// nothing to do.
struct WinRenderLookProperty : Property {
    WinRenderLookProperty() : Property("Look", "", "colour") {}
    String get(const PropertyReceiver*) const override { return String(); }
    void set(PropertyReceiver*, const String&) override {}
};

TEST_F(WinRenderTest, ValueStoreIsSparseAndCopiesByType) {
    Window* a = make("A");
    Window* b = make("B");
    // A window has no map for a type until a value of that type is first stored.
    EXPECT_EQ(a->getValueMap<String>(), nullptr);
    EXPECT_EQ(a->getValueMap<colour>(), nullptr);
    WinRenderLookProperty prop;
    const Property* p = &prop;
    colour c;
    EXPECT_FALSE(getcolourValue(a, p, c));
    setcolourValue(a, p, colour(1, 0, 0));
    EXPECT_TRUE(getcolourValue(a, p, c));
    EXPECT_EQ(c.getARGB(), 0xFFFF0000u);
    // A null property is answered with false, like a value that is not there.
    EXPECT_FALSE(getcolourValue(a, nullptr, c));
    erasecolourValue(a, p);
    EXPECT_FALSE(getcolourValue(a, p, c));
    EXPECT_NE(a->getValueMap<colour>(), nullptr);  // an emptied map stays

    Window* src = make("Src");
    setStringValue(src, p, String("s"));
    setStringValue(b, p, String("old"));
    // The target's value under the same property is overwritten, so "old" becomes "s".
    copyPropertyValues(b, src);
    String out;
    EXPECT_TRUE(getStringValue(b, p, out));
    EXPECT_EQ(out, "s");
    // The source has no colour map, so copying must not create one in the target.
    EXPECT_EQ(b->getValueMap<colour>(), nullptr);
    // There is no window to store into; the call just has to return.
    setStringValue(nullptr, p, String("x"));
}

}  // namespace

namespace {

TEST_F(WinRenderTest, MappedTypeGetsItsRendererAndLookAtCreation) {
    // Names the new type, the type it is built from, its look and its window renderer.
    WindowFactoryManager::getSingleton().addThemeWindowMapping("Test/Button", "ZGUI/PushButton", "Look/Button",
                                                               "Test/Text", "");
    Window* w = wm().createWindow("Test/Button", "Btn");
    ASSERT_NE(w, nullptr);
    // The window reports the mapped name it was created under, not the type beneath it.
    EXPECT_EQ(w->getType(), "Test/Button");
    EXPECT_EQ(w->getWindowRendererName(), "Test/Text");
    EXPECT_EQ(w->getWindowRenderer()->getWindow(), w);
    // No look of that name is registered.
    EXPECT_TRUE(d_log->contains("Widget look \"Look/Button\" not available. "));
    wm().destroyWindow(w);
    wm().cleanDeadPool();
}

}  // namespace
