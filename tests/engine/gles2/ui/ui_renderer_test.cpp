// The UI renderer's data side: texture bindings, geometry buffers and the batch rebuild, glyph
// pages, buffer transforms, and the command records that carry calls to the render thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gles2/ui_renderer.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/texture.h"
#include "system/time.h"
#include "tests/engine/graphic/fake_adapter.h"
#include "tests/support/graphic_parts_kit.h"
#include "tests/support/engine_test_util.h"

namespace {

// A vertex record of n vertices placed along x, all white.
SUiVertexRecord UiRecord(uint32_t buffer, uint32_t n, uint32_t texture, uint32_t gray = 0, uint32_t kind = 0)
{
    // Zeroed first, so that the fields this helper does not set, and the vertices past n, hold
    // known values.
    SUiVertexRecord r;
    memset(&r, 0, sizeof(r));
    r.nBufferID = buffer;
    r.nKind = kind;
    r.nCount = n;
    r.nTexture = texture;
    r.nGray = gray;
    // The loop stops at the array's end, while nCount keeps the n that was asked for. Vertex i
    // lands at (i, i % 3), so vertex 2 is (2, 2, 0) and vertex 4 is (4, 1, 0); the transform test
    // relies on the former.
    for (uint32_t i = 0; i < n && i < SUiVertexRecord::MAX_VERTICES; ++i)
        r.Vertices[i] = _SUiVertex{float(i), float(i % 3), 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f};
    return r;
}

// Runs the renderer by itself, without the facade, so calls take effect before they return and a
// test can read buffers and batches straight away. The cache and the log capture are members, so
// they outlive the renderer released in TearDown.
class UiRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pRenderer = static_cast<SUiRenderer*>(SCreateUiRendererObject());
        ASSERT_NE(m_pRenderer, nullptr);
        // The tests on this fixture look at results with no drain in between, which holds only
        // while the renderer does not turn calls into commands.
        ASSERT_FALSE(m_pRenderer->IsMultiThread());
    }
    void TearDown() override
    {
        // gtest calls TearDown even after a fatal failure in SetUp, so the pointer may still be
        // null here.
        if (m_pRenderer) m_pRenderer->Release();
    }
    // Appends to the buffer; repeated calls with one id add up until the buffer is cleared.
    void Add(uint32_t buffer, uint32_t n, uint32_t texture, uint32_t gray = 0)
    {
        const SUiVertexRecord r = UiRecord(buffer, n, texture, gray);
        m_pRenderer->AddBatchRenderData(&r);
    }
    // Replaces the whole queue and rebuilds at once. The order of the ids is the order of the
    // batches, as the effects test checks with {9, 1}.
    void Queue(std::initializer_list<uint32_t> ids)
    {
        m_pRenderer->ClearRenderQueue();
        for (uint32_t id : ids) m_pRenderer->AddRenderQueue(id);
        m_pRenderer->DoRender();
    }

    znvtest::ScopedCache m_Cache;
    znvtest::LogCapture m_Log;
    SUiRenderer* m_pRenderer = nullptr;
};

TEST_F(UiRendererTest, BuffersSharingTextureKindAndGreyBecomeOneDrawCall)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> grays;  // one buffer of 6 vertices per entry, texture 7
        size_t batches;
    };
    // Only neighbours in the queue merge: with greys 0, 1, 0 the outer two buffers share their
    // state but stay apart, which gives three batches.
    const Case cases[] = {
        {"same state", {0, 0}, 1},
        {"grey between", {0, 1, 0}, 3},
        {"grey pair", {1, 1}, 1},
    };
    for (const Case& c : cases) {
        // Drops the ids of the case before. Buffer 102 from "grey between" still holds vertices
        // during "grey pair", but it is no longer queued and so adds nothing.
        m_pRenderer->ClearRenderQueue();
        for (size_t i = 0; i < c.grays.size(); ++i) {
            // The cases reuse the ids from 100 up, and Add appends; without the clear, buffer 100
            // would hold 12 vertices in the second case.
            m_pRenderer->ClearBatchRenderData(uint32_t(100 + i));
            Add(uint32_t(100 + i), 6, 7, c.grays[i]);
            m_pRenderer->AddRenderQueue(uint32_t(100 + i));
        }
        m_pRenderer->DoRender();
        // Fatal on a mismatch, because the check below indexes the first batch.
        ASSERT_EQ(m_pRenderer->GetBatches().size(), c.batches) << c.name;
        // Splitting into batches does not change the stream: "grey between" has three batches and
        // still 18 vertices.
        EXPECT_EQ(m_pRenderer->GetCurrentStream().GetCount(), 6 * c.grays.size()) << c.name;
        if (c.batches == 1) {
            EXPECT_EQ(m_pRenderer->GetBatches()[0].nCount, 6 * c.grays.size()) << c.name;
        }
    }
}

TEST_F(UiRendererTest, EveryChangeOfTextureStartsARunAndSingleVertexRunsAreNotDrawn)
{
    Add(1, 6, 10);
    Add(1, 3, 11);
    Add(1, 6, 10);
    // The three adds give the runs 0-5, 6-8 and 9-14. nLast is the index of the last vertex
    // itself, not one past it, and the third run is not joined to the first although both use
    // texture 10.
    const SGeomeBufferRenderData* b = m_pRenderer->FindBuffer(1);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->Runs.size(), 3u);
    EXPECT_EQ(b->Runs[1].nFirst, 6u);
    EXPECT_EQ(b->Runs[1].nLast, 8u);
    EXPECT_EQ(b->Runs[2].nFirst, 9u);
    EXPECT_EQ(b->Runs[2].nLast, 14u);

    Add(2, 1, 12);
    Queue({1, 2});
    ASSERT_EQ(m_pRenderer->GetBatches().size(), 3u) << "the one-vertex run of buffer 2 is skipped";
    // 6 + 3 + 6 = 15: the skipped vertex does not enter the stream either.
    EXPECT_EQ(m_pRenderer->GetCurrentStream().GetCount(), 15u);
}

TEST_F(UiRendererTest, TheFiveThousandthVertexOfABufferIsRefusedWithItsCount)
{
    for (int i = 0; i < 78; ++i) Add(3, 64, 1);  // 4992
    EXPECT_FALSE(m_Log.Has("Out of Range"));
    // 4992 + 8 = 5000 reaches the limit. The record is refused whole, with no part of it stored,
    // and the warning names the total it would have made.
    Add(3, 8, 1);
    EXPECT_TRUE(m_Log.Has("Zenvor Graphic Warning: RenderVertices Count Out of Range! 5000"));
    EXPECT_EQ(m_pRenderer->FindBuffer(3)->Source.size(), 4992u);
    // 4992 + 7 = 4999 is the largest count accepted, and it shows that a refusal does not close
    // the buffer to smaller records.
    Add(3, 7, 1);
    EXPECT_EQ(m_pRenderer->FindBuffer(3)->Source.size(), 4999u);
}

// A text box that shows nothing (its caret blinked off, no text) drops its buffer; the first
// letter typed refills it while the queue stays as it was, and must reach the screen.
TEST_F(UiRendererTest, AQueuedBufferEmptiedAndRefilledRebuilds)
{
    Add(1, 6, 5);
    Add(2, 6, 5);
    Queue({1, 2});
    ASSERT_EQ(m_pRenderer->GetBatches().size(), 1u);
    ASSERT_EQ(m_pRenderer->GetBatches()[0].nCount, 12u);

    // Only the content goes; id 2 stays in the queue, which is what lets the later refill show up
    // without queueing it again.
    m_pRenderer->ClearBatchRenderData(2);
    m_pRenderer->DoRender();
    ASSERT_EQ(m_pRenderer->GetBatches()[0].nCount, 6u) << "the emptied buffer leaves the picture";

    // A rebuild for another reason passes over the missing entry.
    m_pRenderer->ClearBatchRenderData(1);
    Add(1, 6, 5);
    m_pRenderer->DoRender();
    ASSERT_FALSE(m_pRenderer->IsDirty());

    // Nine vertices instead of the former six, so the expected 6 + 9 = 15 cannot be mistaken for
    // the old batch of 12.
    Add(2, 9, 5);
    EXPECT_TRUE(m_pRenderer->IsDirty());
    m_pRenderer->DoRender();
    ASSERT_EQ(m_pRenderer->GetBatches().size(), 1u);
    EXPECT_EQ(m_pRenderer->GetBatches()[0].nCount, 15u);

    // A buffer not in the queue is not drawn: its content rebuilds nothing.
    Add(3, 6, 5);
    EXPECT_FALSE(m_pRenderer->IsDirty());
}

TEST_F(UiRendererTest, EffectsWaitForTheNextRebuildAndEffectOnlyBuffersOpenAnEmptyElement)
{
    Add(1, 6, 5);
    Queue({1});
    ASSERT_FALSE(m_pRenderer->IsDirty());
    m_pRenderer->AddRenderEffect(1, 42, 10.0f, 20.0f);
    EXPECT_FALSE(m_pRenderer->IsDirty()) << "an effect alone does not rebuild";
    // Nothing is dirty, so the batches of the last rebuild are kept, and they were made before the
    // effect was added.
    m_pRenderer->DoRender();
    EXPECT_TRUE(m_pRenderer->GetBatches()[0].Effects.empty());

    // Buffer 9 never gets vertices; the effect alone brings it into being.
    m_pRenderer->AddRenderEffect(9, 43, 1.0f, 2.0f);
    // The new queue forces the rebuild. Buffer 9 opens an element with no vertices to carry its
    // effect, and effect 42, stored on buffer 1 since before, now appears with that buffer's
    // batch.
    Queue({9, 1});
    ASSERT_EQ(m_pRenderer->GetBatches().size(), 2u);
    const SUiBatchElement& first = m_pRenderer->GetBatches()[0];
    EXPECT_EQ(first.nTexture, SUI_NO_TEXTURE);
    EXPECT_EQ(first.nCount, 0u);
    ASSERT_EQ(first.Effects.size(), 1u);
    EXPECT_EQ(first.Effects[0].nEffectID, 43u);
    ASSERT_EQ(m_pRenderer->GetBatches()[1].Effects.size(), 1u);
    EXPECT_EQ(m_pRenderer->GetBatches()[1].Effects[0].nEffectID, 42u);

    m_pRenderer->RemoveRenderEffect(9);
    EXPECT_EQ(m_pRenderer->FindBuffer(9), nullptr) << "a buffer left without vertices goes";
}

TEST_F(UiRendererTest, TransformsMoveVerticesOnceAndUnprojectInvertsThem)
{
    Add(1, 3, 1);
    // The vectors are translation, rotation and pivot, in that order; UnprojectPoint must get the
    // same three to undo the move.
    m_pRenderer->UpdateBatchRenderVerticesTransform(1, SVector3(10, 20, 0), SVector3(0, 0, 90), SVector3(1, 0, 0));
    Queue({1});
    const _SUiVertex& v = m_pRenderer->GetCurrentStream().GetArray()[2];  // source (2, 2, 0)
    // A copy, since UnprojectPoint writes its result over the point it is given.
    SVector3 back(v.x, v.y, v.z);
    m_pRenderer->UnprojectPoint(&back, SVector3(10, 20, 0), SVector3(0, 0, 90), SVector3(1, 0, 0));
    EXPECT_NEAR(back.x, 2.0f, 1e-3f);
    EXPECT_NEAR(back.y, 2.0f, 1e-3f);
    EXPECT_NEAR(back.z, 0.0f, 1e-3f);
    // The pivot stays where it is under the rotation alone.
    const SVector3 pivot = SVector3(1, 0, 0).TransformCoord(SUiBufferMatrix(SVector3(), SVector3(0, 0, 90), SVector3(1, 0, 0)));
    EXPECT_NEAR(pivot.x, 1.0f, 1e-5f);
    EXPECT_NEAR(pivot.y, 0.0f, 1e-5f);

    // Without rotation the pivot cancels out: (110, 220) less (10, 20) is (100, 200), whatever the
    // pivot is.
    SVector3 p(110, 220, 0);
    m_pRenderer->UnprojectPoint(&p, SVector3(10, 20, 0), SVector3(), SVector3(37, -5, 0));
    EXPECT_FLOAT_EQ(p.x, 100.0f);
    EXPECT_FLOAT_EQ(p.y, 200.0f);
    EXPECT_FLOAT_EQ(p.z, 0.0f);
}

TEST_F(UiRendererTest, TextureNamesNeedAClassOfTwoCharactersAndACachedMaterial)
{
    SGraphicObject* cached = m_Cache->GetOrCreate("STexture", "ui_panel", 1);
    ASSERT_NE(cached, nullptr);
    cached->SetLoaded(true);
    // Gives back the reference GetOrCreate handed out, leaving the cache's own; otherwise the
    // counts checked below would be one higher.
    cached->Release();

    EXPECT_EQ(m_pRenderer->CreateTexture(1, nullptr, 0), 0);
    // The name is written as object, dot, class, the reverse of the argument order of MakeKey.
    EXPECT_EQ(m_pRenderer->CreateTexture(1, "ui_panel.STexture", 0), 1);
    EXPECT_EQ(m_pRenderer->FindTexture(1), m_Cache->Find(SResourceCache::MakeKey("STexture", "ui_panel")));
    // Find and FindTexture lend their pointers: after three lookups the count is still 2.
    EXPECT_EQ(m_pRenderer->FindTexture(1)->GetRef(), 2) << "the cache's and the binding's";
    // An empty class, a class of one character, and no dot at all. The call still answers 1 for
    // each, so a 1 does not mean that a texture is bound; only the null name gives 0.
    for (const char* bad : {"ui_panel.", "ui_panel.S", "ab"}) {
        m_Log.Clear();
        EXPECT_EQ(m_pRenderer->CreateTexture(2, bad, 0), 1) << bad;
        EXPECT_TRUE(m_Log.Has(std::string("Zenvor Graphic Warning: Ui Material ") + bad + " Invalid")) << bad;
        EXPECT_EQ(m_pRenderer->FindTexture(2), nullptr);
    }
    m_Log.Clear();
    // This name has the right form and passes that check; it fails one step later, when no object
    // of the class can be made, hence the different warning.
    m_pRenderer->CreateTexture(3, "thing.SNoSuchClass", 0);
    EXPECT_TRUE(m_Log.Has("Warning: CacheResObject Failed ClassName SNoSuchClassObjectName thing"));

    m_pRenderer->DestroyTexture(1);
    EXPECT_EQ(m_pRenderer->FindTexture(1), nullptr);
    // Destroying the binding gives up only the binding's reference, so the material stays cached.
    EXPECT_EQ(m_Cache->Find(SResourceCache::MakeKey("STexture", "ui_panel"))->GetRef(), 1);
}

TEST_F(UiRendererTest, TransparencyAnswersTransparentWithoutAMaskAndSerialsAreUnique)
{
    // No texture is bound to 5, so there is no mask to ask.
    EXPECT_EQ(m_pRenderer->TestTransparent(5, 3, 4), 1);
    const uint32_t a = m_pRenderer->NewTextureHandle(), b = m_pRenderer->NewGeomeBufferID();
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    // SUI_NO_TEXTURE marks an element without a texture, so it must not turn up as a serial.
    EXPECT_NE(b, SUI_NO_TEXTURE);
}

TEST_F(UiRendererTest, GlyphsGoIntoAZeroFilledPageMadeOnFirstUseAndStayInsideIt)
{
    // Placed at (5, 3), a glyph of 65 by 10 covers columns 5 to 69 and rows 3 to 12. The texels
    // checked below are its first and last, then one just right of it and one just below.
    std::vector<uint16_t> glyph(65 * 10, 0xABCD);
    EXPECT_EQ(m_pRenderer->DrawBatchTexToFont(77, glyph.data(), 5, 3, 65, 10), 1) << "no size limit on one thread";
    SMaterial* page = m_pRenderer->FindTexture(77);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->IsKindOf(STexture::StaticClass()));
    STexture* t = static_cast<STexture*>(page);
    EXPECT_EQ(t->m_nWidth, 1024u);
    EXPECT_EQ(strlen(t->GetName()), 32u);
    ASSERT_EQ(t->m_Mips.size(), 1u);
    ASSERT_EQ(t->m_Mips[0].bytes.size(), 1024u * 1024u * 2u);
    // Rows follow each other without padding, two bytes a texel: (5, 3) starts at byte (3 * 1024 +
    // 5) * 2 = 6154. The copy avoids reading a byte array through a wider type.
    auto texel = [&](int x, int y) {
        uint16_t v;
        memcpy(&v, t->m_Mips[0].bytes.data() + (size_t(y) * 1024 + x) * 2, 2);
        return v;
    };
    EXPECT_EQ(texel(5, 3), 0xABCD);
    EXPECT_EQ(texel(69, 12), 0xABCD);
    EXPECT_EQ(texel(70, 12), 0);
    EXPECT_EQ(texel(5, 13), 0);
    t->FreeData();
    EXPECT_EQ(t->m_Mips.size(), 1u) << "a page keeps its texels after an upload";

    // Refused glyphs must leave the revision as it is, since the page has not changed.
    const uint32_t revision = t->GetCacheRevision();
    struct Case {
        int32_t x, y, w, h;
    };
    // Past the right edge (1020 + 8 = 1028), a negative column, past the bottom (1023 + 2 = 1025),
    // and a width of zero.
    for (const Case& c : {Case{1020, 0, 8, 8}, Case{-1, 0, 4, 4}, Case{0, 1023, 2, 2}, Case{0, 0, 0, 4}})
        EXPECT_EQ(m_pRenderer->DrawBatchTexToFont(77, glyph.data(), c.x, c.y, c.w, c.h), 0) << c.x << "," << c.y;
    EXPECT_EQ(t->GetCacheRevision(), revision);
    EXPECT_TRUE(m_Log.Has("Warning: Font Glyph Out Of Page"));
}

// ---- With the facade's render thread: calls become commands ---------------------------------

class UiRendererThreadedTest : public ::testing::Test {
protected:
    // Makes the facade but does not initialise it, so that a test can look at the state before
    // Init; the others call Init themselves first.
    void SetUp() override
    {
        SSetTestMilliSecondes(1000);
        m_Parts.pfnCreateAdapter = &CreateFakeAdapter;
        m_Parts.pfnCreateUiRenderer = &SCreateUiRendererObject;
        m_Parts.pUiRendererHooks = SGetUiRendererEngineHooks();
        m_pGraphic = SCreateGraphic(&m_Out, m_Parts);
        ASSERT_NE(m_pGraphic, nullptr);
    }
    void Init()
    {
        SGraphicInitParam param;
        param.nWidth = 960;
        param.nHeight = 640;
        param.nMultiThread = 1;
        ASSERT_TRUE(m_pGraphic->Init(param));
    }
    void TearDown() override
    {
        // Gives back the one reference the test took from GetUiRenderer, while the facade that
        // still holds its own is alive.
        if (m_pRenderer) m_pRenderer->Release();
        m_pGraphic->Release();
        SClearTestMilliSecondes();
    }
    // The render thread's drain, run here.
    void Drain() { SGraphic::Instance()->ExecuteCommands(); }
    bool Logged(const std::string& text) const { return m_Out.GetString().find(text) != std::string::npos; }

    SStrOutput m_Out;
    IGraphic* m_pGraphic = nullptr;
    SUiRenderer* m_pRenderer = nullptr;
    // The facade's table: the device the fixture names, stand-ins above the facade.
    SGraphicParts m_Parts = znvtest::StandInGraphicParts(nullptr);
};

TEST_F(UiRendererThreadedTest, TheFacadeHandsOutOneRendererAfterInitWithTwoReferences)
{
    EXPECT_EQ(m_pGraphic->GetUiRenderer(), nullptr);
    Init();
    IUiRenderer* first = m_pGraphic->GetUiRenderer();
    ASSERT_NE(first, nullptr);
    // One reference is the facade's, the other the caller's. Each GetUiRenderer call adds one, so
    // each needs its own Release.
    EXPECT_EQ(first->GetRef(), 2);
    IUiRenderer* second = m_pGraphic->GetUiRenderer();
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->GetRef(), 3);
    // Leaves exactly one reference for the test, which m_pRenderer takes over and TearDown
    // releases.
    second->Release();
    m_pRenderer = static_cast<SUiRenderer*>(first);
    EXPECT_TRUE(m_pRenderer->IsMultiThread());
}

TEST_F(UiRendererThreadedTest, GlyphBatchesCrossAsOneRecordAndApplyEveryEntry)
{
    Init();
    m_pRenderer = static_cast<SUiRenderer*>(m_pGraphic->GetUiRenderer());
    std::vector<uint16_t> big(65 * 10, 1);
    // A width of 65 is refused here though the single-threaded renderer takes it; 64 by 64 is
    // still accepted, as the next test shows. Both bad glyphs are turned down by the call itself,
    // before anything is recorded.
    EXPECT_EQ(m_pRenderer->DrawBatchTexToFont(8, big.data(), 0, 0, 65, 10), 0);
    EXPECT_EQ(m_pRenderer->DrawBatchTexToFont(8, big.data(), 1020, 0, 8, 8), 0);
    // Each texel has its own value, so an entry written with another's size or offset would show.
    const uint16_t a[2] = {0x1111, 0x1112}, b[3] = {0x2221, 0x2222, 0x2223}, c[1] = {0x3331};
    EXPECT_EQ(m_pRenderer->DrawBatchTexToFont(8, a, 0, 0, 2, 1), 1);
    EXPECT_EQ(m_pRenderer->DrawBatchTexToFont(8, b, 10, 4, 1, 3), 1);
    EXPECT_EQ(m_pRenderer->DrawBatchTexToFont(8, c, 1023, 1023, 1, 1), 1);
    EXPECT_EQ(m_pRenderer->FindTexture(8), nullptr) << "nothing runs on the calling thread";
    // Sends the record that is still being filled; without it the drain would find no glyphs.
    m_pRenderer->DoRender();
    Drain();
    SMaterial* page = m_pRenderer->FindTexture(8);
    ASSERT_NE(page, nullptr);
    const std::vector<uint8_t>& bytes = static_cast<STexture*>(page)->m_Mips[0].bytes;
    auto texel = [&](size_t x, size_t y) {
        uint16_t v;
        memcpy(&v, bytes.data() + (y * 1024 + x) * 2, 2);
        return v;
    };
    EXPECT_EQ(texel(0, 0), 0x1111);
    EXPECT_EQ(texel(1, 0), 0x1112);
    EXPECT_EQ(texel(10, 4), 0x2221);
    // The third texel of the one-column glyph b: its rows are 4, 5 and 6.
    EXPECT_EQ(texel(10, 6), 0x2223);
    EXPECT_EQ(texel(1023, 1023), 0x3331);
}

TEST_F(UiRendererThreadedTest, ManyGlyphsTravelInRecordsOfAtMost65535Bytes)
{
    Init();
    m_pRenderer = static_cast<SUiRenderer*>(m_pGraphic->GetUiRenderer());
    // 64 * 64 texels of two bytes are the 8192. Seven entries take 7 * 8216 = 57512 bytes; an
    // eighth would make 65728, over the limit.
    std::vector<uint16_t> glyph(64 * 64, 0x7777);
    // Each entry is 24 + 8192 bytes: seven fit in one record, the eighth starts a second one.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(m_pRenderer->DrawBatchTexToFont(9, glyph.data(), 64 * i, 0, 64, 64), 1);
    // Read directly, with no DoRender before it: the first read finds the full record, and the
    // second finds nothing because the eighth glyph is still held.
    SThreadParamData& ring = SGraphic::Instance()->GetCommandRing();
    EXPECT_NE(ring.Read(), nullptr) << "the full record was sent";
    EXPECT_EQ(ring.Read(), nullptr);
}

TEST_F(UiRendererThreadedTest, NamesAreCutTo63CharactersAndImmediateCommandsOvertakeHeldVertices)
{
    Init();
    m_pRenderer = static_cast<SUiRenderer*>(m_pGraphic->GetUiRenderer());
    // A run of one letter has no dot, so the name is refused on the drain and the warning shows
    // how much of it arrived.
    const std::string longName(100, 'n');
    EXPECT_EQ(m_pRenderer->CreateTexture(4, longName.c_str(), 0), 1);
    const SUiVertexRecord r = UiRecord(21, 6, 4);
    m_pRenderer->AddBatchRenderData(&r);
    // Called after the vertices were added, yet it enters the ring first: the vertices wait in a
    // held record until DoRender sends it.
    m_pRenderer->DestoryGeomeBuffer(21);
    m_pRenderer->AddRenderQueue(21);
    m_pRenderer->DoRender();
    EXPECT_EQ(m_pRenderer->FindBuffer(21), nullptr);
    Drain();
    EXPECT_TRUE(Logged("Warning: Ui Material " + longName.substr(0, 63) + " Invalid"));
    // Together with the line above this fixes the cut at exactly 63: a run of 64 letters appears
    // nowhere in the log.
    EXPECT_FALSE(Logged(longName.substr(0, 64)));
    const SGeomeBufferRenderData* b = m_pRenderer->FindBuffer(21);
    ASSERT_NE(b, nullptr) << "the held vertices made the buffer again after the destroy";
    EXPECT_EQ(b->Source.size(), 6u);
    ASSERT_EQ(m_pRenderer->GetBatches().size(), 1u);
    // The batch takes its texture number from the vertex record; 4 appears although the refused
    // name bound nothing to it.
    EXPECT_EQ(m_pRenderer->GetBatches()[0].nTexture, 4u);
}

TEST_F(UiRendererThreadedTest, FullRecordsOfTransformsAndClearsAreSentInOrder)
{
    Init();
    m_pRenderer = static_cast<SUiRenderer*>(m_pGraphic->GetUiRenderer());
    // 47999 bytes hold 30 entries of 64 vertices (1556 bytes each); the 31st sends them first.
    for (uint32_t i = 0; i < 32; ++i) {
        // An entry is 64 vertices of 24 bytes plus 20, so 30 take 46680 bytes and 31 would take
        // 48236. The last two of the 32 records stay held when the loop ends.
        const SUiVertexRecord r = UiRecord(1000 + i, 64, 1);
        m_pRenderer->AddBatchRenderData(&r);
    }
    for (uint32_t i = 0; i < 401; ++i)
        m_pRenderer->UpdateBatchRenderVerticesTransform(1000 + i % 32, SVector3(float(i), 0, 0), SVector3(), SVector3());
    m_pRenderer->ClearBatchRenderData(1031);
    m_pRenderer->DoRender();
    Drain();
    // Stops before buffer 1031, which the clear removed.
    for (uint32_t i = 0; i < 31; ++i) {
        const SGeomeBufferRenderData* b = m_pRenderer->FindBuffer(1000 + i);
        ASSERT_NE(b, nullptr) << i;
        EXPECT_EQ(b->Source.size(), 64u);
    }
    // The 400th transform sent every vertex block; the clear held after it came later.
    EXPECT_EQ(m_pRenderer->FindBuffer(1031), nullptr);
    // Each buffer keeps its latest transform. Buffer 1000 gets every i divisible by 32, the last
    // being 12 * 32 = 384; 1015 gets 384 + 15 = 399, the 400th transform, and 1016 gets i = 400,
    // which came after the full record was sent.
    EXPECT_FLOAT_EQ(m_pRenderer->FindBuffer(1000)->Translation.x, 384.0f);
    EXPECT_FLOAT_EQ(m_pRenderer->FindBuffer(1015)->Translation.x, 399.0f);
    EXPECT_FLOAT_EQ(m_pRenderer->FindBuffer(1016)->Translation.x, 400.0f);
}

}  // namespace
