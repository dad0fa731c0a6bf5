// A toolkit window tree drawn through the bridge, and the selection tracker over it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/zgui_look_kit.h"
#include "tests/ui/gameui/bridge/bridge_test_util.h"
#include "ui/gameui/bridge/select_tracker.h"
#include "zgui/image.h"
#include "zgui/imageset.h"
#include "zgui/imageset_manager.h"
#include "zgui/system.h"

namespace {

using bridgetest::BridgeSystemFixture;
using bridgetest::QuadWindowRenderer;

using BridgeFrameTest = BridgeSystemFixture;

TEST_F(BridgeFrameTest, AFrameClearsTheQueueQueuesEveryBufferInDrawOrderAndRenders)
{
    ZGUI::Window* a = Quad("A", 10, 10, 100, 50);
    ZGUI::Window* b = Quad("B", 200, 10, 100, 50);
    ZGUI::Window* c = Quad("C", 5, 5, 20, 20, a);
    m_Engine.Clear();
    m_pSystem->renderGUI();

    const std::vector<std::string> ops = m_Engine.Ops();
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.front(), "ClearRenderQueue");
    EXPECT_EQ(ops.back(), "DoRender");
    std::vector<uint32_t> queued;
    for (const auto& call : m_Engine.CallsOf("AddRenderQueue")) queued.push_back(uint32_t(call.args[0]));
    // The engine draws its list in order: each buffer once, a child after its parent.
    ASSERT_EQ(queued.size(), 4u);
    const auto at = [&](const ZGUI::Window* w) { return std::find(queued.begin(), queued.end(), IdOf(w)); };
    EXPECT_NE(at(Sheet()), queued.end());
    ASSERT_NE(at(a), queued.end());
    ASSERT_NE(at(b), queued.end());
    ASSERT_NE(at(c), queued.end());
    EXPECT_LT(at(a), at(c));
    EXPECT_EQ(m_Engine.BufferOf(IdOf(a)).records.size(), 1u);
    EXPECT_EQ(m_Engine.BufferOf(IdOf(c)).records.size(), 1u);
    // Each drawn window's position reached the engine before its buffer was queued.
    const auto& t = m_Engine.BufferOf(IdOf(c)).transforms;
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.back().translation.x, 15.0f);
    EXPECT_EQ(t.back().translation.y, 15.0f);

    // Nothing changed: no vertices, no transforms.
    m_Engine.Clear();
    m_pSystem->renderGUI();
    EXPECT_EQ(m_Engine.Count("AddBatchRenderData"), 0u);
    EXPECT_EQ(m_Engine.Count("UpdateBatchRenderVerticesTransform"), 0u);
    EXPECT_EQ(m_Engine.Ops().back(), "DoRender");

    // A moved window sends its transform, not its vertices.
    b->setXPosition(ZGUI::UDim(0, 300));
    m_pSystem->signalRedraw();
    m_Engine.Clear();
    m_pSystem->renderGUI();
    EXPECT_EQ(m_Engine.Count("AddBatchRenderData"), 0u);
    ASSERT_EQ(m_Engine.BufferOf(IdOf(b)).transforms.size(), 1u);
    EXPECT_EQ(m_Engine.BufferOf(IdOf(b)).transforms[0].translation.x, 300.0f);
}

TEST_F(BridgeFrameTest, BadTexturesAndDestroyedBuffersLeaveTheRestOfTheFrame)
{
    m_Engine.m_CreateTextureAnswers["nowhere.STexture"] = 0;
    ZGUI::Texture& missing = m_pRenderer->createTexture("nowhere.STexture", "", false);
    m_Engine.m_nCreateEmptyTexture = 0;
    ZGUI::Texture& refused = m_pRenderer->createTexture(ZGUI::Size(16, 16));
    m_Engine.m_nCreateEmptyTexture = 1;
    ZGUI::Window* good = Quad("Good", 0, 0, 50, 50);
    ZGUI::Window* bad = Quad("Bad", 60, 0, 50, 50);
    ZGUI::Window* odd = Quad("Odd", 120, 0, 50, 50);
    ZGUI::Window* gone = Quad("Gone", 180, 0, 50, 50);
    QuadWindowRenderer::Textures()[bad] = &missing;
    QuadWindowRenderer::Textures()[odd] = &refused;
    for (int frame = 0; frame < 2; ++frame) {
        m_pSystem->invalidateGUISheet();
        m_pSystem->renderGUI();
    }
    EXPECT_EQ(m_Log.count("nowhere.STexture"), 1u);
    EXPECT_EQ(m_Log.count("refused texture " + std::to_string(static_cast<ZGUI::SZGUITexture&>(refused).getHandle()) +
                          "."),
              1u);

    const uint32_t goneId = IdOf(gone);
    ZGUI::WindowManager::getSingleton().destroyWindow(gone);
    m_Engine.Clear();
    m_pSystem->invalidateGUISheet();
    m_pSystem->renderGUI();
    EXPECT_EQ(m_Engine.CountFor("DestoryGeomeBuffer", goneId), 1u);
    EXPECT_EQ(m_Engine.CountFor("AddRenderQueue", goneId), 0u);
    for (const ZGUI::Window* w : {good, bad, odd}) {
        EXPECT_EQ(m_Engine.CountFor("AddRenderQueue", IdOf(w)), 1u) << w->getName().c_str();
        EXPECT_EQ(m_Engine.BufferOf(IdOf(w)).records.size(), 1u) << w->getName().c_str();
    }
    EXPECT_EQ(m_Engine.BufferOf(IdOf(good)).records[0].nTexture, SUI_NO_TEXTURE);
    EXPECT_EQ(m_Engine.Count("DoRender"), 1u);
}

// Windows closed in any order (the first made, one between, the last) each give their own buffer
// back once; every other window keeps its buffer and is drawn from it.
TEST_F(BridgeFrameTest, WindowsClosedInAnyOrderGiveBackOnlyTheirOwnBuffers)
{
    const std::vector<std::vector<int>> orders = {{0}, {5}, {2}, {0, 5, 2}, {5, 4, 3, 2, 1, 0}, {3, 0, 5, 1}};
    for (const std::vector<int>& order : orders) {
        Sheet();
        const size_t none = m_pRenderer->getGeometryBufferCount();
        std::vector<ZGUI::Window*> windows;
        for (int i = 0; i < 6; ++i)
            windows.push_back(Quad(("W" + std::to_string(i)).c_str(), 10.0f * i, 0, 8, 8));
        std::vector<uint32_t> ids;
        for (const ZGUI::Window* w : windows) ids.push_back(IdOf(w));
        const size_t before = m_pRenderer->getGeometryBufferCount();
        // A window's buffers: its own and the one it draws after its children.
        const size_t each = (before - none) / windows.size();
        ASSERT_GE(each, 1u);
        m_Engine.Clear();
        for (int i : order) ZGUI::WindowManager::getSingleton().destroyWindow(windows[i]);
        m_pSystem->invalidateGUISheet();
        m_pSystem->renderGUI();
        EXPECT_EQ(m_pRenderer->getGeometryBufferCount(), before - each * order.size()) << order.size();
        for (int i = 0; i < 6; ++i) {
            const bool closed = std::find(order.begin(), order.end(), i) != order.end();
            EXPECT_EQ(m_Engine.CountFor("DestoryGeomeBuffer", ids[i]), closed ? 1u : 0u) << i;
            EXPECT_EQ(m_Engine.CountFor("AddRenderQueue", ids[i]), closed ? 0u : 1u) << i;
        }
        for (int i = 0; i < 6; ++i)
            if (std::find(order.begin(), order.end(), i) == order.end())
                ZGUI::WindowManager::getSingleton().destroyWindow(windows[i]);
        m_pSystem->renderGUI();
        EXPECT_EQ(m_pRenderer->getGeometryBufferCount(), none);
    }
}

// A window's new pivot reaches the engine with the next frame, in both of its buffers, and the
// pivot a window moved at its size keeps stays there.
TEST_F(BridgeFrameTest, ANewPivotReachesTheEngineWithTheNextFrame)
{
    ZGUI::Window* w = Quad("Pivoted", 40, 30, 100, 50);
    m_pSystem->renderGUI();
    const auto pivotOf = [](const ZGUI::GeometryBuffer* b) {
        return static_cast<const ZGUI::SZGUIGeometryBuffer*>(b)->getPivot();
    };
    ASSERT_EQ(pivotOf(w->getGeometryBuffer()), ZGUI::Vector3(50, 25, 0));
    w->setPivot(ZGUI::UVector2(ZGUI::UDim(0, 10), ZGUI::UDim(1, -5)));
    m_Engine.Clear();
    m_pSystem->renderGUI();
    for (const ZGUI::GeometryBuffer* b : {w->getGeometryBuffer(), w->getGeometryBufferAfter()})
        EXPECT_EQ(pivotOf(b), ZGUI::Vector3(10, 45, 0));
    const auto& sent = m_Engine.BufferOf(IdOf(w)).transforms;
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].pivot.x, 10.0f);
    EXPECT_EQ(sent[0].pivot.y, 45.0f);
    // Moved at its size by a share of the display's width: the pivot stays, the place follows.
    w->setXPosition(ZGUI::UDim(0.25f, 0));
    m_pSystem->renderGUI();
    m_pSystem->notifyDisplaySizeChanged(ZGUI::Size(800, 600));
    m_Engine.Clear();
    m_pSystem->renderGUI();
    ASSERT_EQ(m_Engine.BufferOf(IdOf(w)).transforms.size(), 1u);
    EXPECT_EQ(m_Engine.BufferOf(IdOf(w)).transforms[0].translation.x, 200.0f);
    EXPECT_EQ(m_Engine.BufferOf(IdOf(w)).transforms[0].pivot.x, 10.0f);
    EXPECT_EQ(m_Engine.BufferOf(IdOf(w)).transforms[0].pivot.y, 45.0f);
}

// A look that keeps what it drew and makes every kind of call a look makes into its buffer.
class KeptCallsRenderer : public ZGUI::WindowRenderer {
public:
    static constexpr const char* TypeName = "BridgeTest/KeptCalls";
    explicit KeptCallsRenderer(const ZGUI::String& type) : ZGUI::WindowRenderer(type, "Window") {}
    bool keepsImagery() const override { return true; }
    void render() override
    {
        ++s_nRenders;
        ZGUI::GeometryBuffer* b = d_window->getGeometryBuffer();
        std::vector<ZGUI::Vertex> v(130);
        for (size_t i = 0; i < v.size(); ++i) {
            v[i].position = ZGUI::Vector3(float(i % 50), float(i / 50) + 0.5f, 0.25f);
            v[i].tex_coords = ZGUI::Vector2(float(i) / 130, 0.75f);
            v[i].colour_val = ZGUI::colour(1.0f, float(i % 2), 0.0f, 0.5f);
        }
        b->setActiveTexture(s_pTexture, 0);
        b->appendGeometry(v.data(), 130, 2);
        b->appendLine(v[3], v[120]);
        b->addUIEffect(9, 12.5f, 3.75f);
        b->setActiveTexture(nullptr, 0);
        b->appendGeometry(v.data() + 10, 6, 0);
        b->clipped();
    }
    static int s_nRenders;
    static ZGUI::Texture* s_pTexture;
};
int KeptCallsRenderer::s_nRenders = 0;
ZGUI::Texture* KeptCallsRenderer::s_pTexture = nullptr;

// What the engine was sent for one buffer in one frame: each record's used part, and the effects.
struct SentFrame {
    std::vector<std::vector<uint8_t>> records;
    std::vector<std::vector<double>> effects;
};
SentFrame Sent(znvtest::RecordingUiRenderer& engine, uint32_t id)
{
    SentFrame out;
    for (const SUiVertexRecord& r : engine.BufferOf(id).records) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&r);
        std::vector<uint8_t> bytes(p, p + offsetof(SUiVertexRecord, Vertices) + r.nCount * sizeof(r.Vertices[0]));
        bytes.insert(bytes.end(), p + offsetof(SUiVertexRecord, nCount), p + sizeof(SUiVertexRecord));
        out.records.push_back(bytes);
    }
    for (const auto& call : engine.CallsOf("AddRenderEffect"))
        if (call.args[0] == double(id)) out.effects.push_back(call.args);
    return out;
}

// A redraw that finds nothing changed sends what the look drew in one go: the engine gets the
// same records, texture ids, flags, line and effect as when the look drew call by call.
TEST_F(BridgeFrameTest, AKeptLookIsSentAgainExactlyAsItWasDrawn)
{
    static ZGUI::TplWRFactoryRegisterer<KeptCallsRenderer> s_Kept;
    s_Kept.registerFactory();
    KeptCallsRenderer::s_nRenders = 0;
    ZGUI::Texture& texture = m_pRenderer->createTexture(ZGUI::Size(16, 16));
    KeptCallsRenderer::s_pTexture = &texture;
    ZGUI::Window* w = ZGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "Kept");
    w->setArea(ZGUI::UDim(0, 100), ZGUI::UDim(0, 100), ZGUI::UDim(0, 200), ZGUI::UDim(0, 100));
    w->setWindowRenderer(KeptCallsRenderer::TypeName);
    Sheet()->addChildWindow(w);
    const uint32_t id = IdOf(w);

    m_Engine.Clear();
    m_pSystem->renderGUI();
    ASSERT_EQ(KeptCallsRenderer::s_nRenders, 1);
    const SentFrame drawn = Sent(m_Engine, id);
    // 130 vertices in three records, the line, the six untextured ones; one effect.
    ASSERT_EQ(drawn.records.size(), 5u);
    ASSERT_EQ(drawn.effects.size(), 1u);
    EXPECT_EQ(m_Engine.BufferOf(id).records[0].nTexture, static_cast<ZGUI::SZGUITexture&>(texture).getHandle());
    EXPECT_EQ(m_Engine.BufferOf(id).records[0].nGray, 2u);
    EXPECT_EQ(m_Engine.BufferOf(id).records[3].nKind, 1u);

    for (int frame = 0; frame < 2; ++frame) {
        m_Engine.Clear();
        m_pSystem->invalidateGUISheet();
        m_pSystem->renderGUI();
        EXPECT_EQ(KeptCallsRenderer::s_nRenders, 1) << "the look is not read again";
        EXPECT_EQ(m_Engine.CountFor("ClearBatchRenderData", id), 1u);
        const SentFrame again = Sent(m_Engine, id);
        EXPECT_EQ(again.records, drawn.records);
        EXPECT_EQ(again.effects, drawn.effects);
        const auto* buffer = static_cast<const ZGUI::SZGUIGeometryBuffer*>(w->getGeometryBuffer());
        EXPECT_TRUE(buffer->isClipped());
        EXPECT_TRUE(buffer->hasGeometry());
        EXPECT_EQ(buffer->getActiveTexture(), nullptr);
    }
    KeptCallsRenderer::s_pTexture = nullptr;
}

// "BridgeTest/Images": an image of one imageset over the window, one of another cut to the left
// half, a line, and the first set's image again in a corner; every colour under the window's
// alpha, every image cut to the buffer's clip. It keeps what it drew unless told not to.
class ImagesRenderer : public ZGUI::WindowRenderer {
public:
    static constexpr const char* TypeName = "BridgeTest/Images";
    explicit ImagesRenderer(const ZGUI::String& type) : ZGUI::WindowRenderer(type, "Window") {}
    bool keepsImagery() const override { return s_bKeeps; }
    void render() override
    {
        ++s_nRenders;
        ZGUI::GeometryBuffer& b = *d_window->getGeometryBuffer();
        const ZGUI::Size sz = d_window->getPixelSize();
        const float alpha = d_window->getEffectiveAlpha();
        const ZGUI::ColourRect tint(ZGUI::colour(1.0f, 0.5f, 0.25f, alpha), ZGUI::colour(0.2f, 0.4f, 0.6f, alpha),
                                    ZGUI::colour(0.9f, 0.1f, 0.3f, 0.5f * alpha), ZGUI::colour(0, 1, 0, alpha));
        s_pFirst->draw(b, ZGUI::Rect(0, 0, sz.d_width, sz.d_height), nullptr, 1.0f, tint, ZGUI::TopLeftToBottomRight,
                       0);
        const ZGUI::Rect half(0, 0, sz.d_width / 2, sz.d_height);
        s_pSecond->draw(b, ZGUI::Rect(sz.d_width / 4, 3, sz.d_width, sz.d_height - 3), &half, 1.0f, tint,
                        ZGUI::BottomLeftToTopRight, 1);
        ZGUI::Vertex ends[2];
        ends[0].position = ZGUI::Vector3(1, 1, 0);
        ends[1].position = ZGUI::Vector3(sz.d_width + 40, sz.d_height - 1, 0);
        ends[0].colour_val = ends[1].colour_val = ZGUI::colour(1, 1, 1, alpha);
        b.appendLine(ends[0], ends[1]);
        s_pFirst->draw(b, ZGUI::Rect(sz.d_width - 10, sz.d_height - 10, sz.d_width + 5, sz.d_height + 5), nullptr,
                       1.0f, ZGUI::ColourRect(ZGUI::colour(1, 1, 1, alpha)), ZGUI::TopLeftToBottomRight, 2);
    }
    // Registers the renderer and makes its two images, in sets named after `prefix`.
    static void Use(const std::string& prefix)
    {
        static ZGUI::TplWRFactoryRegisterer<ImagesRenderer> s_Images;
        s_Images.registerFactory();
        s_bKeeps = true;
        const uint32_t pixels[64] = {};
        ZGUI::ImagesetManager& sets = ZGUI::ImagesetManager::getSingleton();
        ZGUI::Imageset& first = sets.createFromMemory(prefix + "First", pixels, 8, 8, 0);
        ZGUI::Imageset& second = sets.createFromMemory(prefix + "Second", pixels, 8, 8, 0);
        first.defineImage("I", ZGUI::Rect(1, 1, 7, 5), ZGUI::Point(0, 0));
        second.defineImage("I", ZGUI::Rect(0, 2, 8, 8), ZGUI::Point(0, 0));
        s_pFirst = first.getImage("I");
        s_pSecond = second.getImage("I");
    }
    static bool s_bKeeps;
    static int s_nRenders;
    static const ZGUI::Image* s_pFirst;
    static const ZGUI::Image* s_pSecond;
};
bool ImagesRenderer::s_bKeeps = true;
int ImagesRenderer::s_nRenders = 0;
const ZGUI::Image* ImagesRenderer::s_pFirst = nullptr;
const ZGUI::Image* ImagesRenderer::s_pSecond = nullptr;

struct KeptImagesCase {
    const char* name;
    float x, y;                                  // the window's place in its 300 x 200 parent at (100, 100)
    std::function<void(ZGUI::Window&)> change;  // made after the first frame, then drawn
    size_t records;                              // what reaches the engine: each image not cut away, the line
};

// Whatever a window keeps of its look reaches the engine exactly as drawing the look straight
// into the buffer sends it: sent again, read anew, or after a change.
TEST_F(BridgeFrameTest, KeptGeometryReachesTheEngineAsTheLookDrawnStraightIntoTheBuffer)
{
    ImagesRenderer::Use("Kept");
    ZGUI::Window* parent = Quad("Parent", 100, 100, 300, 200);

    const KeptImagesCase cases[] = {
        {"inside, unchanged", 20, 30, nullptr, 4},
        {"cut by its parent", 250, 150, nullptr, 3},
        {"half transparent", 20, 30, [](ZGUI::Window& w) { w.setAlpha(0.5f); }, 4},
        {"moved, its transform sent", 20, 30,
         [](ZGUI::Window& w) { w.setPosition(ZGUI::UVector2(ZGUI::UDim(0, 170), ZGUI::UDim(0, 90))); }, 4},
        {"the display shrinks over it", 20, 30,
         [](ZGUI::Window&) { ZGUI::System::getSingleton().notifyDisplaySizeChanged(ZGUI::Size(200, 150)); }, 3},
    };
    for (const KeptImagesCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_pSystem->notifyDisplaySizeChanged(ZGUI::Size(1024, 768));
        ImagesRenderer::s_bKeeps = true;
        ZGUI::Window* w = ZGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "");
        w->setArea(ZGUI::UDim(0, c.x), ZGUI::UDim(0, c.y), ZGUI::UDim(0, 120), ZGUI::UDim(0, 80));
        w->setWindowRenderer(ImagesRenderer::TypeName);
        parent->addChildWindow(w);
        const uint32_t id = IdOf(w);
        m_pSystem->renderGUI();
        if (c.change) {
            c.change(*w);
            m_pSystem->renderGUI();
        }
        // A full redraw: the sheet's children keep what they drew.
        const auto redraw = [&](bool keeps, bool drop) {
            ImagesRenderer::s_bKeeps = keeps;
            if (drop) w->invalidate();
            Sheet()->invalidate(true);
            m_Engine.Clear();
            m_pSystem->renderGUI();
            return std::make_pair(Sent(m_Engine, id), m_Engine.BufferOf(id).transforms);
        };
        const auto kept = redraw(true, false);
        const int reads = ImagesRenderer::s_nRenders;
        const auto again = redraw(true, false);
        EXPECT_EQ(ImagesRenderer::s_nRenders, reads) << "sent again without reading the look";
        const auto anew = redraw(true, true);
        EXPECT_EQ(ImagesRenderer::s_nRenders, reads + 1);
        const auto straight = redraw(false, false);
        ASSERT_EQ(straight.first.records.size(), c.records);
        ASSERT_EQ(straight.second.size(), 1u);
        for (const auto* drawn : {&kept, &again, &anew}) {
            EXPECT_EQ(drawn->first.records, straight.first.records);
            ASSERT_EQ(drawn->second.size(), 1u);
            EXPECT_EQ(drawn->second[0].translation.x, straight.second[0].translation.x);
            EXPECT_EQ(drawn->second[0].translation.y, straight.second[0].translation.y);
        }
        ZGUI::WindowManager::getSingleton().destroyWindow(w);
    }
    ImagesRenderer::s_pFirst = ImagesRenderer::s_pSecond = nullptr;
}

// What the engine holds for one buffer after a frame: the records of its batch since it was last
// cleared, and the translation it was last sent.
struct HeldBuffer {
    std::vector<std::vector<uint8_t>> records;
    std::vector<float> translation;
    bool operator==(const HeldBuffer& o) const { return records == o.records && translation == o.translation; }
};

// `held` brought up to what the engine holds after the frame it recorded last.
void Hold(znvtest::RecordingUiRenderer& engine, uint32_t id, HeldBuffer& held)
{
    const znvtest::RecordingUiRenderer::Buffer& b = engine.BufferOf(id);
    if (b.cleared) held.records.clear();
    const SentFrame sent = Sent(engine, id);
    held.records.insert(held.records.end(), sent.records.begin(), sent.records.end());
    if (!b.transforms.empty()) {
        const SVector3& t = b.transforms.back().translation;
        held.translation = {t.x, t.y, t.z};
    }
}

// Windows a display-size change moves at their size, placed by a share of their parent's or the
// display's width: after every change the engine holds for each what a full redraw that works
// out every rect and buffer setting and reads every look anew gives it, wherever the window
// went: whole, cut by its parent's edge, culled past it, or back from there.
TEST_F(BridgeFrameTest, WindowsADisplaySizeChangeMovesHoldWhatAFullRedrawReadingEveryLookGives)
{
    ImagesRenderer::Use("Moved");
    // A look whose image reaches 10 pixels past the window's right edge and cuts nothing itself.
    zgui_test::registerThemeRenderers();
    const znvtest::TempDir dir;
    zgui_test::loadLooks(dir, "<WidgetLook name='Reaching'><ImagerySection name='s'><ImageryComponent><Area>"
                              "<Dim type='LeftEdge'><AbsoluteDim value='0.5'/></Dim>"
                              "<Dim type='TopEdge'><AbsoluteDim value='2'/></Dim>"
                              "<Dim type='Width'><AbsoluteDim value='129.5'/></Dim>"
                              "<Dim type='Height'><AbsoluteDim value='70'/></Dim></Area>"
                              "<Image imageset='Look' image='Dot'/><VertFormat type='Stretched'/>"
                              "<HorzFormat type='Stretched'/></ImageryComponent></ImagerySection>"
                              "<StateImagery name='Enabled'><Layer><Section section='s'/></Layer></StateImagery>"
                              "</WidgetLook>");
    ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
    // Half the display wide at the display's corner, so that only its size changes: its edge
    // cuts the children placed furthest right as it narrows.
    ZGUI::Window* parent = Quad("Parent", 0, 0, 0, 300);
    parent->setArea(ZGUI::UDim(0, 0), ZGUI::UDim(0, 0), ZGUI::UDim(0.5f, 0), ZGUI::UDim(0, 300));
    struct Placed {
        float share, offset, y;
        bool onSheet;
    };
    // 120 x 80 each, every place twice: drawn by the look, and by the images renderer, which
    // cuts what it draws itself and reaches 40 pixels further with its line.
    const Placed placed[] = {
        {0.02f, 0, 0, false},    {0.1f, 3.3f, 10, false}, {0.35f, 0, 100, false}, {0.5f, -0.4f, 200, false},
        {0.62f, 0, 40, false},   {0.71f, 0, 120, false},  {0.76f, 0, 150, false}, {0.9f, 0, 0, false},
        {1.0f, -60, 210, false}, {0.3f, 0.25f, 500, true}, {0.85f, 0, 600, true}, {0.87f, 0, 650, true},
    };
    std::vector<ZGUI::Window*> windows;
    for (const bool look : {true, false}) {
        for (const Placed& p : placed) {
            ZGUI::Window* w = wm.createWindow("DefaultWindow", "");
            w->setArea(ZGUI::UDim(p.share, p.offset), ZGUI::UDim(0, p.y), ZGUI::UDim(0, 120), ZGUI::UDim(0, 80));
            if (look) {
                w->setWindowRenderer("Theme/Default");
                w->setLookNFeel("Reaching");
            } else {
                w->setWindowRenderer(ImagesRenderer::TypeName);
            }
            (p.onSheet ? Sheet() : parent)->addChildWindow(w);
            windows.push_back(w);
        }
    }
    std::vector<HeldBuffer> held(windows.size());
    const auto frame = [&](std::vector<HeldBuffer>& into) {
        m_Engine.Clear();
        m_pSystem->renderGUI();
        for (size_t i = 0; i < windows.size(); ++i) Hold(m_Engine, IdOf(windows[i]), into[i]);
    };
    frame(held);
    // Back and forth, to widths that cut and cull children and back to ones that cut nothing.
    for (const float width : {1030.0f, 1024.0f, 1031.0f, 800.0f, 1024.0f, 640.0f, 1300.0f, 1024.0f, 700.0f, 1030.0f}) {
        SCOPED_TRACE(width);
        m_pSystem->notifyDisplaySizeChanged(ZGUI::Size(width, 768));
        frame(held);
        std::vector<HeldBuffer> fresh = held;
        // Every rect, buffer setting and look worked out anew.
        for (ZGUI::Window* w : windows) {
            w->notifyScreenAreaChanged(false);
            w->invalidate();
        }
        Sheet()->invalidate(true);
        frame(fresh);
        for (size_t i = 0; i < windows.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(held[i].records, fresh[i].records);
            EXPECT_EQ(held[i].translation, fresh[i].translation);
            // What it shows is drawn where it is now, and cut there.
            const ZGUI::Rect outer = windows[i]->getUnclippedOuterRect();
            EXPECT_EQ(windows[i]->getGeometryBuffer()->getTranslation(), ZGUI::Vector3(outer.d_left, outer.d_top, 0));
            if (!held[i].records.empty()) {
                EXPECT_EQ(held[i].translation, (std::vector<float>{outer.d_left, outer.d_top, 0}));
            }
        }
    }
    for (ZGUI::Window* w : windows) wm.destroyWindow(w);
    ImagesRenderer::s_pFirst = ImagesRenderer::s_pSecond = nullptr;
}

// Windows of one look and size, the imageset their look draws from rescaled: each sends the
// engine what its look read alone sends, bit for bit, wherever it lies, whether its parent's edge
// cuts it or not.
TEST_F(BridgeFrameTest, WindowsOfOneLookSendWhatEachLookReadAloneSendsAfterTheirImagesetIsRescaled)
{
    zgui_test::registerThemeRenderers();
    const znvtest::TempDir dir;
    zgui_test::loadLooks(dir, "<WidgetLook name='Sized'><ImagerySection name='s'><ImageryComponent><Area>"
                              "<Dim type='LeftEdge'><AbsoluteDim value='0.5'/></Dim>"
                              "<Dim type='TopEdge'><AbsoluteDim value='0'/></Dim>"
                              "<Dim type='Width'><AbsoluteDim value='10'/></Dim>"
                              "<Dim type='Height'><AbsoluteDim value='10'/></Dim></Area>"
                              "<Image imageset='Look' image='Dot'/></ImageryComponent></ImagerySection>"
                              "<StateImagery name='Enabled'><Layer><Section section='s'/></Layer></StateImagery>"
                              "</WidgetLook>");
    ZGUI::Window* parent = Quad("Parent", 100, 100, 300, 200);
    std::vector<ZGUI::Window*> windows;
    // The first and last ones' dots reach past the parent's right edge at every scale: whichever
    // way they are drawn, one comes after a window whose dot is whole.
    for (const float x : {299.0f, 0.0f, 40.25f, 123.0f, 260.0f, 299.25f}) {
        ZGUI::Window* w = ZGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "");
        w->setWindowRenderer("Theme/Default");
        w->setLookNFeel("Sized");
        w->setArea(ZGUI::UDim(0, x), ZGUI::UDim(0, 0), ZGUI::UDim(0, 40), ZGUI::UDim(0, 30));
        parent->addChildWindow(w);
        windows.push_back(w);
    }
    m_pSystem->renderGUI();
    ZGUI::Imageset& set = ZGUI::ImagesetManager::getSingleton().get("Look");
    set.setAutoScalingEnabled(true);
    for (const float scale : {2.0f, 1.0f, 3.0f}) {
        SCOPED_TRACE(scale);
        set.setImageScale(scale);
        Sheet()->invalidate(true);
        m_Engine.Clear();
        m_pSystem->renderGUI();
        std::vector<SentFrame> shown;
        for (ZGUI::Window* w : windows) shown.push_back(Sent(m_Engine, IdOf(w)));
        for (size_t i = 0; i < windows.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(shown[i].records.size(), 1u);
            windows[i]->invalidate();
            m_Engine.Clear();
            m_pSystem->renderGUI();
            EXPECT_EQ(Sent(m_Engine, IdOf(windows[i])).records, shown[i].records);
        }
    }
}

// The four lines of a rectangle as (x0, y0, x1, y1) from the records of a buffer, from `first`.
std::vector<std::vector<float>> Lines(const std::vector<SUiVertexRecord>& records, size_t first, size_t n)
{
    std::vector<std::vector<float>> out;
    for (size_t i = first; i < first + n && i < records.size(); ++i) {
        const SUiVertexRecord& r = records[i];
        out.push_back({r.Vertices[0].x, r.Vertices[0].y, r.Vertices[1].x, r.Vertices[1].y});
    }
    return out;
}

using BridgeTrackerTest = BridgeSystemFixture;

TEST_F(BridgeTrackerTest, DrawsNineOutlinesAsThirtySixWhiteLinesClippedAt1680By1050)
{
    SUISelectTracker tracker;
    m_Engine.Clear();
    ASSERT_EQ(tracker.Render(), 1);
    ASSERT_NE(tracker.GetGeometry(), nullptr);
    const uint32_t id = static_cast<ZGUI::SZGUIGeometryBuffer*>(tracker.GetGeometry())->getBufferId();
    {
        const auto& records = m_Engine.BufferOf(id).records;
        ASSERT_EQ(records.size(), 36u);
        for (const SUiVertexRecord& r : records) {
            EXPECT_EQ(r.nKind, 1u);
            EXPECT_EQ(r.nTexture, SUI_NO_TEXTURE);
            EXPECT_EQ(r.Vertices[0].x, r.Vertices[1].x) << "zero length before any rectangle";
            EXPECT_EQ(r.Vertices[0].y, r.Vertices[1].y);
            EXPECT_EQ(r.Vertices[0].color, 0xFFFFFFFFu);
        }
        EXPECT_EQ(m_Engine.CountFor("AddRenderQueue", id), 1u);
    }

    const SSelectRect zero{0, 0, 0, 0}, box{10, 110, 20, 70}, wide{1600, 1800, 1000, 1100};
    tracker.SetRects(box, zero, zero, zero, zero, zero, zero, zero, wide);
    m_Engine.Clear();
    ASSERT_EQ(tracker.Render(), 1);
    const auto& records = m_Engine.BufferOf(id).records;
    ASSERT_EQ(records.size(), 36u);
    EXPECT_EQ(m_Engine.CountFor("ClearBatchRenderData", id), 1u) << "the outlines are drawn afresh";
    EXPECT_EQ(Lines(records, 0, 4), (std::vector<std::vector<float>>{
                                        {10, 70, 10, 20}, {10, 20, 110, 20}, {110, 20, 110, 70}, {110, 70, 10, 70}}));
    EXPECT_EQ(Lines(records, 32, 4),
              (std::vector<std::vector<float>>{
                  {1600, 1050, 1600, 1000}, {1600, 1000, 1680, 1000}, {0, 0, 0, 0}, {0, 0, 0, 0}}));

    // Release frees the buffer; the next draw makes a new one.
    tracker.Release();
    EXPECT_EQ(tracker.GetGeometry(), nullptr);
    EXPECT_EQ(m_Engine.CountFor("DestoryGeomeBuffer", id), 1u);
    EXPECT_EQ(tracker.Render(), 1);
    EXPECT_NE(static_cast<ZGUI::SZGUIGeometryBuffer*>(tracker.GetGeometry())->getBufferId(), id);
}

TEST(BridgeTrackerAloneTest, WithoutAToolkitSystemNothingIsDrawn)
{
    SUISelectTracker tracker;
    EXPECT_EQ(tracker.Render(), 0);
    EXPECT_EQ(tracker.GetGeometry(), nullptr);
    EXPECT_EQ(tracker.AddRef(), 0);
    EXPECT_EQ(tracker.GetRef(), 0);
}

}  // namespace
