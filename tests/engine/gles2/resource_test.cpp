// GPU resources on Mesa: texture uploads and formats, render targets, static, ring and batch
// buffers, declarations, and the purge of idle objects.
#include <gtest/gtest.h>

#include "tests/engine/gles2/gles2_fixture.h"

namespace {

using gles2test::AdapterFixture;
using gles2test::ByteStream;
using gles2test::ColorVertexStream;
using gles2test::FakeBitmap;
using gles2test::Near;
using gles2test::ReadTexel;

using ResourceTest = AdapterFixture;

// Gives the code chosen for upload under each set of extension flags, and whether the source data
// can be loaded as that code. Code 13 stays 13 where ETC1 is present; without it the choice falls
// to 3, and the compressed data cannot be uploaded as such.
TEST(PixelFormat, UploadCodesFollowTheDeviceFlags)
{
    struct Case {
        uint32_t code;
        int32_t bgra, etc1, pvrtc;
        uint32_t upload;
        bool uploads;
    } cases[] = {
        {0, 1, 0, 0, 0, true},   {0, 0, 0, 0, 1, false}, {1, 0, 0, 0, 1, true},   {2, 0, 0, 0, 3, false},
        {3, 0, 0, 0, 3, true},   {4, 0, 0, 0, 5, false}, {5, 0, 0, 0, 5, true},   {6, 0, 0, 0, 7, false},
        {7, 0, 0, 0, 7, true},   {20, 0, 0, 0, 7, true}, {8, 0, 0, 0, 8, true},   {9, 0, 0, 0, 9, true},
        {10, 0, 0, 0, 3, false}, {11, 0, 0, 0, 1, false}, {12, 0, 0, 0, 1, false}, {13, 0, 1, 0, 13, true},
        {13, 0, 0, 0, 3, false}, {14, 0, 0, 1, 14, true}, {14, 0, 0, 0, 1, false}, {17, 0, 0, 0, 1, false},
        {18, 0, 0, 0, 5, false}, {21, 0, 0, 0, 21, true}, {19, 0, 0, 0, 22, false}, {30, 0, 0, 0, 22, false},
    };
    for (const Case& c : cases) {
        // The flags are global, so each case sets all three and does not depend on what the case
        // before it left behind.
        SGLES2SetExtension(GLES2_EXT_BGRA8888, c.bgra);
        SGLES2SetExtension(GLES2_EXT_ETC1, c.etc1);
        SGLES2SetExtension(GLES2_EXT_PVRTC, c.pvrtc);
        const SGLES2PixelFormat f = SGLES2SelectPixelFormat(c.code);
        EXPECT_EQ(f.nUploadCode, c.upload) << c.code;
        // Code 22 counts as no format at all and is ruled out before SGLES2CanUpload is asked.
        EXPECT_EQ(f.nUploadCode != 22 && SGLES2CanUpload(c.code, f.nUploadCode), c.uploads) << c.code;
    }
}

// Compressed levels are counted in whole blocks: code 13 at 5 by 4 needs two blocks of 8 bytes, 16
// in all. Code 14 counts at least 8 by 8 texels at half a byte each, so 4 by 4 still takes 32, and
// code 15 at least 16 by 8 at a quarter byte.
TEST(PixelFormat, LevelMemoryAndCompressedSizes)
{
    struct Case {
        uint32_t code, w, h, memory;
    } cases[] = {
        {1, 8, 4, 128}, {0, 2, 2, 16}, {9, 8, 4, 32}, {3, 8, 4, 64},  {13, 5, 4, 16},
        {14, 4, 4, 32}, {14, 16, 8, 64}, {15, 8, 4, 32}, {15, 32, 16, 128}, {21, 8, 8, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(SGLES2LevelMemory(c.code, c.w, c.h), c.memory) << c.code;
    // Five texels round up to two blocks each way, so four blocks of 8 bytes give 32. Code 1 is
    // not compressed and reports 0.
    EXPECT_EQ(SGLES2CompressedSize(13, 5, 5), 32u);
    EXPECT_EQ(SGLES2CompressedSize(11, 4, 4), 16u);
    EXPECT_EQ(SGLES2CompressedSize(16, 8, 8), 32u);
    EXPECT_EQ(SGLES2CompressedSize(1, 8, 8), 0u);
}

// The adapter keeps one texture object per bitmap and uploads again when the revision moves. An
// upload of the same size goes into the existing GL name; a new size gets a new name inside the
// same object.
TEST_F(ResourceTest, TextureUploadsKeepTheNameUntilTheWidthChanges)
{
    FakeBitmap bitmap;
    bitmap.FillRGBA(3, 0xFF000080u);
    SOpenGLES2Texture* t = m_pAdapter->FindTexture(&bitmap);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetRevision(), 1u);
    EXPECT_EQ(t->GetMipCount(), 3u);
    EXPECT_EQ(t->GetUploadCode(), 1u);
    // A 4 by 4 texture with its 2 by 2 and 1 by 1 mips has 21 texels of 4 bytes, 84 bytes in all.
    EXPECT_EQ(t->GetDataSize(), 4u * (16 + 4 + 1));
    EXPECT_EQ(bitmap.frees, 1);
    EXPECT_EQ(ReadTexel(t->GetTextureName(), 1, 1), 0xFF000080u);
    const GLuint name = t->GetTextureName();

    bitmap.revision = 2;
    bitmap.FillRGBA(3, 0x00FF00FFu);
    ASSERT_EQ(m_pAdapter->FindTexture(&bitmap), t);
    EXPECT_EQ(t->GetTextureName(), name);
    EXPECT_EQ(ReadTexel(name, 0, 0), 0x00FF00FFu);

    bitmap.revision = 3;
    // The size is changed before the fill, because FillRGBA is given no size and has to take it
    // from the bitmap.
    bitmap.width = bitmap.height = 8;
    bitmap.FillRGBA(1, 0x0000FFFFu);
    ASSERT_EQ(m_pAdapter->FindTexture(&bitmap), t);
    EXPECT_NE(t->GetTextureName(), name);
    EXPECT_EQ(t->GetWidth(), 8u);
    EXPECT_EQ(ReadTexel(t->GetTextureName(), 7, 7), 0x0000FFFFu);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A texture that is not ready yields null, and asking again in the next draw must not queue a
// second load.
TEST_F(ResourceTest, TextureNotLoadedRequestsOneLoadAndUploadsOnceReady)
{
    FakeBitmap bitmap;
    bitmap.FillRGBA(1, 0x102030FFu);
    bitmap.ready = 0;
    EXPECT_EQ(m_pAdapter->FindTexture(&bitmap), nullptr);
    EXPECT_EQ(m_pAdapter->FindTexture(&bitmap), nullptr);
    EXPECT_EQ(bitmap.loadRequests, 1);
    // The test plays the loader here: it marks the data as ready and clears the loading flag, and
    // the next find then uploads it.
    bitmap.ready = 1;
    bitmap.loadingOrFailed = 0;
    SOpenGLES2Texture* t = m_pAdapter->FindTexture(&bitmap);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(ReadTexel(t->GetTextureName(), 0, 0), 0x102030FFu);
}

// The start mip and low memory each move the first uploaded level down. Low memory alone skips one
// level; a start of 2 on a texture with one level still uploads level 0, so there is something
// left to draw.
TEST_F(ResourceTest, MipSkippingStartsAtTheQualityRowsMipButKeepsTheLastLevel)
{
    struct Case {
        int32_t startMip, lowMemory;
        uint32_t levels;
        uint32_t firstUploaded;  // source level that becomes GL level 0
    } cases[] = {{2, 0, 1, 0}, {1, 0, 3, 1}, {0, 1, 3, 1}, {2, 1, 3, 2}, {0, 0, 3, 0}};
    const uint32_t colours[3] = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu};
    for (const Case& c : cases) {
        SEngineCapability row;
        row.m_StartMipIdx = static_cast<uint32_t>(c.startMip);
        // Both settings are made before FindTexture, since the choice of levels is made during the
        // upload. Each case uses a new bitmap, so no earlier upload is found.
        m_pAdapter->SetEngineCapability(&row);
        m_pAdapter->EnableLowMemState(c.lowMemory, 0);
        FakeBitmap bitmap;
        bitmap.width = bitmap.height = 8;
        bitmap.FillRGBA(c.levels, 0);
        // Gives each source level its own colour, so that one texel read from GL level 0 tells
        // which source level was put there.
        for (uint32_t m = 0; m < c.levels; ++m)
            for (size_t i = 0; i < bitmap.levels[0][m].size(); i += 4) {
                bitmap.levels[0][m][i] = static_cast<uint8_t>(colours[m] >> 24);
                bitmap.levels[0][m][i + 1] = static_cast<uint8_t>(colours[m] >> 16);
                bitmap.levels[0][m][i + 2] = static_cast<uint8_t>(colours[m] >> 8);
                bitmap.levels[0][m][i + 3] = 0xFF;
            }
        SOpenGLES2Texture* t = m_pAdapter->FindTexture(&bitmap);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetWidth(), 8u);  // the full size is recorded
        EXPECT_EQ(ReadTexel(t->GetTextureName(), 0, 0), colours[c.firstUploaded]) << c.startMip << " " << c.lowMemory;
    }
}

TEST_F(ResourceTest, FormatsTheDeviceLacksAreRefusedWithTheFormatLine)
{
    SGLES2SetExtension(GLES2_EXT_PVRTC, 0);
    FakeBitmap flat;
    flat.format = 14;
    flat.FillRGBA(1, 0);
    EXPECT_EQ(m_pAdapter->FindTexture(&flat), nullptr);
    // The two numbers are the bitmap's format and the fallback chosen for it: without PVRTC, code
    // 14 falls back to 1, as in the format table test.
    EXPECT_TRUE(Logged("Zenvor Graphic Warning: Texture tex FormatError: 14 1\n"));
    // An entry for the bitmap can still be fetched, but it has no GL name, and its revision of 0
    // shows that no upload succeeded.
    SOpenGLES2Texture* t = m_pAdapter->FindOrCreateTexture(flat.cacheID);
    EXPECT_EQ(t->GetTextureName(), 0u);
    EXPECT_EQ(t->GetRevision(), 0u);

    FakeBitmap cube;
    cube.kind = FakeBitmap::KIND_CUBE_MAP;
    cube.format = 14;
    cube.FillRGBA(1, 0, 6);
    // Cube maps are refused as well, with a line of their own that differs from the flat one by a
    // space, so the two texts are not interchangeable.
    EXPECT_EQ(m_pAdapter->FindTexture(&cube), nullptr);
    EXPECT_TRUE(Logged("Zenvor Graphic Warning: Texture tex Format Error: 14 1\n"));

    // Code 19 makes no texture and logs nothing.
    FakeBitmap none;
    none.format = 19;
    // The length of the log is noted before the call, since a silent refusal can be seen just by
    // the log not growing.
    const size_t before = m_Log.GetString().size();
    EXPECT_EQ(m_pAdapter->FindTexture(&none), nullptr);
    EXPECT_EQ(m_Log.GetString().size(), before);
}

TEST_F(ResourceTest, CubeMapsUploadSixSquareFaces)
{
    FakeBitmap cube;
    cube.kind = FakeBitmap::KIND_CUBE_MAP;
    cube.FillRGBA(2, 0x808080FFu, 6);
    SOpenGLES2Texture* t = m_pAdapter->FindTexture(&cube);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->IsCubeMap(), 1);
    // Six faces, each with 16 + 4 texels of 4 bytes, make 480 bytes.
    EXPECT_EQ(t->GetDataSize(), 6u * 4 * (16 + 4));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    FakeBitmap oblong;
    oblong.kind = FakeBitmap::KIND_CUBE_MAP;
    // Only the width is changed, so the faces become 8 by 4, and a cube map with faces that are
    // not square is refused.
    oblong.width = 8;
    oblong.FillRGBA(1, 0, 6);
    EXPECT_EQ(m_pAdapter->FindTexture(&oblong), nullptr);
    EXPECT_TRUE(Logged("Zenvor Graphic Warning: CubeMap Must Be square\n"));

    FakeBitmap missingFace;
    missingFace.kind = FakeBitmap::KIND_CUBE_MAP;
    missingFace.name = "sky";
    // Five faces are filled, so the sixth has no data. The whole texture must be refused, and the
    // log line names the bitmap.
    missingFace.FillRGBA(1, 0, 5);
    EXPECT_EQ(m_pAdapter->FindTexture(&missingFace), nullptr);
    EXPECT_TRUE(Logged("Zenvor Graphic Warning: Texture sky Data Is NULL\n"));
}

// Format 7 falls back to upload code 1, while format 3 is kept. A depth buffer is made just where
// the bitmap asks for one, and down-sampling changes the real size of the target but not the
// recorded one.
TEST_F(ResourceTest, RenderTargetsTakeTheRgbaFallbackAndTheDownSampledSize)
{
    struct Case {
        uint32_t format;
        int32_t depth, downSample;
        uint32_t uploadCode;
    } cases[] = {{1, 1, 0, 1}, {3, 0, 0, 3}, {7, 1, 0, 1}, {1, 0, 1, 1}};
    for (const Case& c : cases) {
        SEngineCapability row;
        row.m_DownSampleEnable = static_cast<uint32_t>(c.downSample);
        m_pAdapter->SetEngineCapability(&row);
        FakeBitmap target;
        target.kind = FakeBitmap::KIND_RENDER_TARGET;
        target.width = 64;
        target.height = 32;
        target.format = c.format;
        target.depth = c.depth;
        SOpenGLES2Texture* t = m_pAdapter->FindTexture(&target);
        ASSERT_NE(t, nullptr) << c.format;
        EXPECT_EQ(t->IsRenderTarget(), 1);
        EXPECT_NE(t->GetFrameBuffer(), 0u);
        EXPECT_EQ(t->GetDepthRenderBuffer() != 0, c.depth != 0);
        EXPECT_EQ(t->GetUploadCode(), c.uploadCode) << c.format;
        EXPECT_EQ(t->GetWidth(), 64u);
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        // Creating the target has to bind its framebuffer, so the default one must be bound again
        // afterwards, or the next drawing would go into the new texture.
        EXPECT_EQ(static_cast<GLuint>(bound), m_pAdapter->GetDefaultFrameBuffer());
        // Draw into it: a clear reads back through the texture.
        glBindFramebuffer(GL_FRAMEBUFFER, t->GetFrameBuffer());
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        uint8_t px[4] = {};
        // The last column of the target: 63 for the plain width of 64, and 95 with down-sampling,
        // where the real width is 64 x 1.5 = 96. Red read there shows that the target reaches that
        // far.
        const int edge = c.downSample ? 95 : 63;
        glReadPixels(edge, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        EXPECT_EQ(px[0], 255);
        // Puts the default framebuffer back, so that the binding check in the next case tests the
        // creation code and not this test's own bind.
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A change of quality or memory state should cost no more uploads than needed, so each step checks
// what stays as well as what goes.
TEST_F(ResourceTest, QualityRowAndLowMemoryDropOnlyWhatTheyMust)
{
    FakeBitmap plain, target;
    plain.FillRGBA(1, 0xFFFFFFFFu);
    target.kind = FakeBitmap::KIND_RENDER_TARGET;
    ASSERT_NE(m_pAdapter->FindTexture(&plain), nullptr);
    ASSERT_NE(m_pAdapter->FindTexture(&target), nullptr);
    SEngineCapability row;
    m_pAdapter->SetEngineCapability(&row);  // same mip start
    EXPECT_TRUE(m_pAdapter->HasResource(plain.cacheID));
    row.m_StartMipIdx = 1;
    // A new start mip makes uploaded mip chains out of date, so the plain texture goes. The render
    // target stays, as its contents were drawn and could not be loaded again.
    m_pAdapter->SetEngineCapability(&row);
    EXPECT_FALSE(m_pAdapter->HasResource(plain.cacheID));
    EXPECT_TRUE(m_pAdapter->HasResource(target.cacheID));

    ASSERT_NE(m_pAdapter->GetDynamicVertexBuffer(0), nullptr);
    m_pAdapter->EnableLowMemState(1, 0);
    EXPECT_TRUE(m_pAdapter->HasResource(target.cacheID));
    // The second argument asks for a full drop: with 0 the render target survived, with 1 no
    // resource is left.
    m_pAdapter->EnableLowMemState(1, 1);
    EXPECT_EQ(m_pAdapter->GetResourceCount(), 0u);
    EXPECT_EQ(m_pAdapter->IsLowMemState(), 1);
}

// Uses one bitmap that is left alone and one that is looked up in every frame. At each timed pass
// age alone decides, so the first must go and the second must stay.
TEST_F(ResourceTest, IdleObjectsArePurgedByAgeAtTheTimedPass)
{
    struct Case {
        int32_t lowMemory;
        float pass;
        uint32_t age;
    } cases[] = {{0, 12.0f, 600}, {1, 6.0f, 300}};
    for (const Case& c : cases) {
        m_pAdapter->EnableLowMemState(c.lowMemory, 0);
        FakeBitmap idle, busy;
        idle.FillRGBA(1, 0);
        busy.FillRGBA(1, 0);
        ASSERT_NE(m_pAdapter->FindTexture(&idle), nullptr);
        const uint32_t start = m_pAdapter->GetFrameCounter();
        // Frames of one hundredth of the pass: the pass comes after 100 frames.
        const float frame = c.pass / 100.0f;
        uint32_t purged = 0;
        // The limit of twice the age ends the loop if nothing is ever removed; purged then stays 0
        // and fails the check below.
        for (uint32_t f = 0; f < 2 * c.age && !purged; ++f) {
            m_pAdapter->FindTexture(&busy);  // stamped every frame
            // The small factor makes up for rounding in the added float times, so that the
            // hundredth tick surely reaches the pass time and not the one after it.
            m_pAdapter->Tick(frame * 1.0001f);
            if (!m_pAdapter->HasResource(idle.cacheID)) purged = m_pAdapter->GetFrameCounter() - start;
        }
        // Passes run in the ticks of frames 99, 199, ... (counted before the tick's increment);
        // the first one that finds the object at least `age` frames old removes it.
        EXPECT_EQ(purged, (c.age + 100) / 100 * 100) << c.lowMemory;
        EXPECT_TRUE(m_pAdapter->HasResource(busy.cacheID));
    }
}

// Append returns the base vertex at which the data was placed, which is its byte offset divided by
// the stride. Each step continues from the cursor left by the step before, so their order matters.
TEST_F(ResourceTest, RingAppendWrapsAtTheEndAndAtBaseVertex65535)
{
    SOpenGLES2VertexStream_VBO* vb = m_pAdapter->GetDynamicVertexBuffer(0);
    ASSERT_NE(vb, nullptr);
    EXPECT_EQ(vb->State().nCapacity, 65536u);
    struct Step {
        uint32_t bytes;
        int32_t base;
        uint32_t capacity;
    } steps[] = {
        {70000 * 4, 0, 280000},        // larger than the buffer: grows to exactly its size
        {100, 0, 280000},              // would end past the capacity: restarts at 0
        {12, 25, 280000},              // 100 bytes used: base rounds up to the stride
        {30000 * 4, 28, 280000},
        {40000 * 4, 0, 280000},        // 120112 + 4 + 160000 ends past the capacity
    };
    for (const Step& s : steps) {
        ByteStream stream(s.bytes, 4);
        EXPECT_EQ(vb->Append(stream), s.base) << s.bytes;
        EXPECT_EQ(vb->State().nCapacity, s.capacity);
        // The byte offset must agree with the returned base: the third step returns 25 with a
        // stride of 4 and so starts at byte 100.
        EXPECT_EQ(vb->State().nLastOffset, static_cast<uint32_t>(s.base) * 4);
    }
    // Base vertices stop at 65535: a big buffer of 4-byte vertices wraps early.
    vb->CreateBuffer(1000000);
    ByteStream big(40000 * 4, 4);
    EXPECT_EQ(vb->Append(big), 0);
    EXPECT_EQ(vb->Append(big), 0);  // (160000 + 4 + 160000) / 4 > 65535
    ByteStream small(20000 * 4, 4);
    // The big stream ends at byte 160000, which is vertex 40000. The small one ends at (160000 + 4
    // + 80000) / 4 = 60001, below 65535, so it is placed behind without a restart.
    EXPECT_EQ(vb->Append(small), 40000);
    ByteStream empty(0, 4);
    // Zero is a valid base vertex, so an empty stream has to be reported as -1.
    EXPECT_EQ(vb->Append(empty), -1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Slot 7 is the last index ring and slot 8 gives null. A stream that would run past the end is
// written at offset 0 again instead of growing the buffer.
TEST_F(ResourceTest, IndexRingAppendRestartsWhenFull)
{
    SOpenGLES2IndexStream_IOB* ib = m_pAdapter->GetDynamicIndexBuffer(7);
    ASSERT_NE(ib, nullptr);
    EXPECT_EQ(m_pAdapter->GetDynamicIndexBuffer(8), nullptr);
    SRawIndexStream a;
    std::vector<uint16_t> indices(10000, 1);
    a.SetIndices(indices.data(), 10000);  // 20000 bytes of 32768
    ASSERT_TRUE(ib->Append(a));
    EXPECT_EQ(ib->State().nLastOffset, 0u);
    ASSERT_TRUE(ib->Append(a));
    EXPECT_EQ(ib->State().nLastOffset, 0u);  // 40000 > 32768
    SRawIndexStream b;
    b.SetIndices(indices.data(), 100);
    ASSERT_TRUE(ib->Append(b));
    // The restarted append ended at 10000 x 2 = 20000 bytes, and 200 more still fit, so the short
    // stream goes right behind it.
    EXPECT_EQ(ib->State().nLastOffset, 20000u);
}

TEST_F(ResourceTest, VertexBatchTakesExactly524288Bytes)
{
    // The batch is shared by the whole program, so bytes left by another test would shift the
    // offsets and use up part of the limit.
    SGLES2VertexBatch().clear();
    ByteStream full(524288, 4);
    EXPECT_TRUE(m_pAdapter->AddToBatch(&full));
    EXPECT_EQ(full.m_nDynamicOffset, 0u);
    ByteStream one(1);
    EXPECT_FALSE(m_pAdapter->AddToBatch(&one));
    // The line reports the size the batch would have had, 524288 + 1. The refused stream must add
    // nothing, as the size check after it shows.
    EXPECT_TRUE(Logged("Zenvor Graphic Warning Dynamic Buffer Is To Large! 524289\n"));
    EXPECT_EQ(m_pAdapter->GetVertexBatchSize(), 524288u);
    SGLES2VertexBatch().clear();

    // Offsets are raised to the stride of the stream added.
    ByteStream odd(3), aligned(8, 4);
    ASSERT_TRUE(m_pAdapter->AddToBatch(&odd));
    ASSERT_TRUE(m_pAdapter->AddToBatch(&aligned));
    // The first stream ends at byte 3, which is raised to 4, the next multiple of the stride. The
    // 8 bytes then end the batch at 12.
    EXPECT_EQ(aligned.m_nDynamicOffset, 4u);
    EXPECT_EQ(m_pAdapter->GetVertexBatchSize(), 12u);

    SOpenGLES2VertexStream_VBO* vb = m_pAdapter->GetDynamicVertexBuffer(1);
    m_pAdapter->FlushBatch(vb);
    // The flush carries the 12 bytes into the buffer, moves the cursor behind them and empties the
    // batch for the next round.
    EXPECT_EQ(vb->State().nCursor, 12u);
    EXPECT_EQ(m_pAdapter->GetVertexBatchSize(), 0u);
    // An empty batch leaves the buffer as it was.
    vb->State().nCursor = 7;
    m_pAdapter->FlushBatch(vb);
    // The 7 is just a marker: a flush that wrote or reset anything would hardly leave the cursor
    // there.
    EXPECT_EQ(vb->State().nCursor, 7u);
    EXPECT_EQ(vb->State().nCapacity, 65536u);
}

// The limit is in bytes, and 65536 indices of 2 bytes reach it exactly. One more index would make
// 131074, the number in the log line.
TEST_F(ResourceTest, IndexBatchTakesExactly131072Bytes)
{
    SGLES2IndexBatch().clear();
    SRawIndexStream full;
    std::vector<uint16_t> indices(65536, 3);
    full.SetIndices(indices.data(), 65536);
    EXPECT_TRUE(m_pAdapter->AddToBatch(&full));
    SRawIndexStream one;
    one.AddIndex(1);
    EXPECT_FALSE(m_pAdapter->AddToBatch(&one));
    EXPECT_TRUE(Logged("Zenvor Graphic Warning DynamicIndexBuffer Is Large 131074\n"));
    SOpenGLES2IndexStream_IOB* ib = m_pAdapter->GetDynamicIndexBuffer(0);
    m_pAdapter->FlushBatch(ib);
    EXPECT_EQ(ib->State().nCapacity, 131072u);  // grown to the batch
    EXPECT_EQ(ib->State().nCursor, 131072u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ResourceTest, IndexUploadNeedsAVertexBufferAndIsRetried)
{
    SRawIndexStream stream;
    stream.AddIndex(0);
    stream.AddIndex(1);
    stream.AddIndex(2);
    SOpenGLES2IndexStream_IOB* ib = m_pAdapter->FindOrCreateIndexBuffer(stream.GetCacheID());
    EXPECT_FALSE(ib->Upload(stream, nullptr, 0));
    // A failed upload must leave the revision at 0, so that the stream does not look up to date
    // and can be tried again.
    EXPECT_EQ(ib->GetRevision(), 0u);
    ColorVertexStream vertices;
    vertices.GetArray().push_back({0, 0, 0, 0});
    SOpenGLES2VertexStream_VBO* vb = m_pAdapter->FindOrCreateVertexBuffer(vertices.GetCacheID());
    // The vertex buffer is uploaded first, because the index upload below needs its GL name, which
    // is passed in the array.
    ASSERT_EQ(vb->Upload(vertices), 1);
    const GLuint names[1] = {vb->State().nBuffer};
    EXPECT_TRUE(ib->Upload(stream, names, 1));
    EXPECT_EQ(ib->GetRevision(), 1u);
    // Three indices of 2 bytes each.
    EXPECT_EQ(ib->GetDataSize(), 6u);
}

// Draws one point per vertex with the colour attribute and reads the pixel back: the stored
// B, G, R, A bytes must reach the shader as R, G, B, A, with and without buffer mapping.
TEST_F(ResourceTest, StaticVertexUploadSwapsColourBytes)
{
    const char* vs = "attribute vec3 InPosition; attribute vec4 InDiffuse; varying lowp vec4 Diffuse;\n"
                     "void main() { gl_Position = vec4(InPosition, 1.0); gl_PointSize = 4.0; Diffuse = InDiffuse; }\n";
    const char* fs = "varying lowp vec4 Diffuse;\nvoid main() { gl_FragColor = Diffuse; }\n";
    GLuint v = glCreateShader(GL_VERTEX_SHADER), f = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(v, 1, &vs, nullptr);
    glCompileShader(v);
    glShaderSource(f, 1, &fs, nullptr);
    glCompileShader(f);
    GLuint program = glCreateProgram();
    glAttachShader(program, v);
    glAttachShader(program, f);
    // Attribute locations take effect when the program is linked, so both are bound before
    // glLinkProgram. They match the 0 and 1 used with glVertexAttribPointer below.
    glBindAttribLocation(program, 0, "InPosition");
    glBindAttribLocation(program, 1, "InDiffuse");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_TRUE(linked);

    const bool canMap = SGLES2HasExtension(GLES2_EXT_MAPBUFFER) != 0;
    for (int32_t resetVBO : {0, 1}) {
        SEngineCapability row;
        row.m_ResetVBO = static_cast<uint32_t>(resetVBO);
        m_pAdapter->SetEngineCapability(&row);
        // Setting m_ResetVBO must switch mapping off even where the device has it. On a device
        // without the extension both rounds take the path without mapping.
        EXPECT_EQ(m_pAdapter->CanMapBuffers(), canMap && !resetVBO);
        ColorVertexStream stream;
        stream.GetArray().push_back({0.0f, 0.0f, 0.0f, 0xFF2040C0u});  // A=FF R=20 G=40 B=C0
        SOpenGLES2VertexStream_VBO* vb = m_pAdapter->FindOrCreateVertexBuffer(stream.GetCacheID());
        ASSERT_EQ(vb->Upload(stream), 1);
        EXPECT_EQ(vb->GetRevision(), 1u);
        // Three floats of position and four colour bytes make 16 bytes; this is the stride used
        // below, and the colour starts at byte 12.
        EXPECT_EQ(vb->GetDataSize(), 16u);

        IRenderInterface* render = m_pAdapter->BeginRender(SRenderTargetDesc{0, 0, 0, 960, 640, 0, 1});
        render->Clear(true, 0xFF000000u, true, 1.0f, false, 0);
        // The point is drawn with plain GL calls, so the depth test is switched off to make sure
        // that the point is not rejected.
        glDisable(GL_DEPTH_TEST);
        glUseProgram(program);
        glBindBuffer(GL_ARRAY_BUFFER, vb->State().nBuffer);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 16, nullptr);
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 16, reinterpret_cast<const void*>(12));
        // The vertex sits at the origin and the point is 4 pixels wide, so it covers the centre
        // pixel (480, 320) that is read back.
        glDrawArrays(GL_POINTS, 0, 1);
        // The arrays and the buffer are released again before EndRender, so that the adapter does
        // not go on with bindings it did not make.
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(1);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        m_pAdapter->EndRender(render);
        m_pAdapter->Present(SRenderTargetDesc{});
        const uint32_t px = m_View.Layer().LatestFrame().PixelRGBA(480, 320);
        EXPECT_TRUE(Near(px, 0x20, 0x40, 0xC0)) << std::hex << px << " resetVBO " << resetVBO;
    }
    glDeleteProgram(program);
    glDeleteShader(v);
    glDeleteShader(f);

    ByteStream empty(0, 4);
    EXPECT_EQ(m_pAdapter->FindOrCreateVertexBuffer(empty.GetCacheID())->Upload(empty), -1);
}

// A declaration is found by the components of its streams and not by the stream objects, so two
// streams of one kind share it. The order of the streams is part of the layout, so swapping them
// gives another declaration.
TEST_F(ResourceTest, DeclarationsAreSharedByLayout)
{
    ColorVertexStream a, b;
    ByteStream c(4, 4);
    const SVertexStream* one[1] = {&a};
    const SVertexStream* same[1] = {&b};
    const SVertexStream* two[2] = {&a, &c};
    const SVertexStream* swapped[2] = {&c, &a};
    SOpenGLES2VertexDecl* d1 = m_pAdapter->FindVertexDecl(one, 1);
    ASSERT_NE(d1, nullptr);
    EXPECT_EQ(m_pAdapter->FindVertexDecl(same, 1), d1);
    SOpenGLES2VertexDecl* d2 = m_pAdapter->FindVertexDecl(two, 2);
    EXPECT_NE(d2, d1);
    EXPECT_NE(m_pAdapter->FindVertexDecl(swapped, 2), d2);
    EXPECT_EQ(d2->GetStreamCount(), 2u);
    EXPECT_EQ(d2->GetComponentCount(0), 2u);
    // Component 1 of the colour stream is its colour, stored as four normalised bytes after the
    // position.
    EXPECT_EQ(d2->GetComponents(0)[1].m_nType, static_cast<uint32_t>(VCT_UBYTE4N));
    EXPECT_EQ(d2->GetComponents(2)[0].m_nType, 2u);  // unused blocks preset to type 2
}

}  // namespace

#include "engine/graphic/texture.h"

namespace {

TEST_F(ResourceTest, EngineTexturesUploadThroughTheirBitmapInterface)
{
    // Made with new and not handed to an owner, so the test gives up its reference with Release at
    // the end.
    STexture* texture = new STexture;
    texture->SetName("Texture/checker");
    texture->m_nWidth = texture->m_nHeight = 2;
    texture->m_nPixelFormat = 1;
    STextureData level;
    level.width = level.height = 2;
    // Rows run from v = 0: red and green first, then blue and white. Texel (1, 0) must therefore
    // read green and (0, 1) blue, which would show swapped axes.
    level.bytes = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    texture->m_Mips.push_back(level);
    // Not loaded yet: nothing is uploaded.
    EXPECT_EQ(m_pAdapter->FindTexture(static_cast<SBitmapMaterial*>(texture)), nullptr);
    // The same object is asked for again after this flag is set, so the earlier null result must
    // not have been remembered as a failure.
    texture->SetLoaded(true);
    SOpenGLES2Texture* t = m_pAdapter->FindTexture(static_cast<SBitmapMaterial*>(texture));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(ReadTexel(t->GetTextureName(), 1, 0), 0x00FF00FFu);
    EXPECT_EQ(ReadTexel(t->GetTextureName(), 0, 1), 0x0000FFFFu);
    EXPECT_TRUE(texture->m_Mips.empty());  // the CPU copy is dropped after the upload
    EXPECT_TRUE(m_pAdapter->HasResource(texture->GetCacheID()));
    texture->Release();

    SRenderTargetTexture* target = new SRenderTargetTexture;
    target->m_nWidth = 32;
    target->m_nHeight = 16;
    target->m_nPixelFormat = 1;
    target->m_nHasDepth = 1;
    // A render target has no pixels to wait for, so the first find creates it without SetLoaded
    // and without any mips.
    t = m_pAdapter->FindTexture(static_cast<SBitmapMaterial*>(target));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->IsRenderTarget(), 1);
    EXPECT_NE(t->GetDepthRenderBuffer(), 0u);
    target->Release();
}

}  // namespace
