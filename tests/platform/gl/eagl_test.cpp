// EAGL context over EGL: create, draw into a layer-backed renderbuffer, present, read pixels.
#include "platform/eagl.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace {

// The renderer's framebuffer: colour storage from the layer, 24-bit depth, as the engine
// builds it.
struct Framebuffer {
    // Zero names no object in GL and the delete calls ignore it, so Destroy also works after a
    // Create that stopped early.
    GLuint colour = 0, depth = 0, fbo = 0;
    GLint width = 0, height = 0;

    // Needs a current context. The layer's storage must come first, because the depth buffer takes
    // its size from it and attachments of different sizes are incomplete in GLES 2. It ends with
    // the depth renderbuffer bound, so callers must bind the colour one again before presenting.
    bool Create(plat::EaglContext& ctx, plat::DrawableLayer& layer) {
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        if (!ctx.RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer)) return false;
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24_OES, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    // The names belong to the context they were made in, so that context must still be current.
    void Destroy() {
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(1, &colour);
        glDeleteRenderbuffers(1, &depth);
    }
};

// Gives each test a current GLES 2 context and a view of 568 x 320 points at scale 2, which makes
// a drawable of 1136 x 640 pixels. The tests choose the layer's colour format themselves before
// they create storage.
class EaglTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = plat::EaglContext::Create(2);
        ASSERT_NE(ctx, nullptr) << plat::EaglContext::LastError();
        ASSERT_TRUE(plat::EaglContext::SetCurrent(ctx.get()));
        ASSERT_TRUE(view.InitWithFrame({0, 0, 568, 320}));
        view.SetContentScaleFactor(2.0f);
    }
    // Runs before the members are destroyed, so the context is no longer current when it is
    // deleted.
    void TearDown() override { plat::EaglContext::SetCurrent(nullptr); }

    std::unique_ptr<plat::EaglContext> ctx;
    plat::GameView view{2.0f};
};

// PixelRGBA packs red into the top byte, so shifts of 24, 16 and 8 pick red, green and blue. The
// cast drops the higher bits.
uint8_t Channel(uint32_t rgba, int shift) { return static_cast<uint8_t>(rgba >> shift); }

TEST_F(EaglTest, ClearsPresentsAndReadsBackRgb565) {
    EXPECT_FALSE(plat::EaglContext::DisplayKind().empty());
    EXPECT_EQ(plat::EaglContext::Current(), ctx.get());
    // The format is set before Create because the storage is made from the layer. Colours that are
    // fully on or off survive RGB565 exactly, so the pixels below can be compared for equality.
    view.Layer().SetDrawableProperties(false, plat::ColorFormat::RGB565);
    Framebuffer fb;
    ASSERT_TRUE(fb.Create(*ctx, view.Layer()));
    EXPECT_EQ(fb.width, 1136);
    EXPECT_EQ(fb.height, 640);

    glViewport(0, 0, fb.width, fb.height);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // A blue block in the lower left corner (GL's origin): the top of the frame stays red.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 10, 10);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Clears obey the scissor box, so leaving it on would confine later ones to the 10 x 10 block.
    glDisable(GL_SCISSOR_TEST);

    glBindRenderbuffer(GL_RENDERBUFFER, fb.colour);
    ASSERT_TRUE(ctx->PresentRenderbuffer(GL_RENDERBUFFER));
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), fb.fbo);  // the renderer's binding is kept

    plat::Frame f = view.Layer().LatestFrame();
    ASSERT_EQ(f.width, 1136);
    ASSERT_EQ(f.height, 640);
    EXPECT_EQ(f.serial, 1u);
    EXPECT_EQ(f.PixelRGBA(0, 0), 0xff0000ffu);        // top left: red
    EXPECT_EQ(f.PixelRGBA(1135, 639), 0xff0000ffu);   // bottom right: red
    // Frame rows count from the top and GL rows from the bottom: row 635 of 640 is GL row 639 -
    // 635 = 4, inside the block's rows 0 to 9.
    EXPECT_EQ(f.PixelRGBA(5, 635), 0x0000ffffu);      // bottom left: blue
    fb.Destroy();
}

TEST_F(EaglTest, Rgba8KeepsMidTonesAndPresentsAgain) {
    view.Layer().SetDrawableProperties(false, plat::ColorFormat::RGBA8);
    Framebuffer fb;
    ASSERT_TRUE(fb.Create(*ctx, view.Layer()));
    glClearColor(0.5f, 0.25f, 0.75f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindRenderbuffer(GL_RENDERBUFFER, fb.colour);
    ASSERT_TRUE(ctx->PresentRenderbuffer(GL_RENDERBUFFER));
    uint32_t p = view.Layer().LatestFrame().PixelRGBA(100, 100);
    // 0.5 x 255 = 127.5 may round either way, hence the tolerance of 1. Five bits of red would
    // give about 123 or 132, so a layer that fell back to RGB565 would fail here.
    EXPECT_NEAR(Channel(p, 24), 128, 1);
    EXPECT_NEAR(Channel(p, 16), 64, 1);
    EXPECT_NEAR(Channel(p, 8), 191, 1);
    glBindFramebuffer(GL_FRAMEBUFFER, fb.fbo);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The colour renderbuffer is still bound from the first present; only the framebuffer was
    // bound again for drawing.
    ASSERT_TRUE(ctx->PresentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_EQ(view.Layer().PresentCount(), 2u);
    EXPECT_EQ(view.Layer().LatestFrame().PixelRGBA(0, 0), 0x00ff00ffu);
    fb.Destroy();
}

TEST_F(EaglTest, PresentNeedsStorageFromALayer) {
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    // Ordinary GL storage is valid for rendering but has no layer to present to.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB565, 4, 4);
    EXPECT_FALSE(ctx->PresentRenderbuffer(GL_RENDERBUFFER));  // storage not from a layer
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    EXPECT_FALSE(ctx->PresentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_FALSE(ctx->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &view.Layer()));  // nothing bound
    plat::View empty;  // no frame: no pixels
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    EXPECT_FALSE(ctx->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &empty.Layer()));
    glDeleteRenderbuffers(1, &rb);
    EXPECT_EQ(view.Layer().PresentCount(), 0u);
}

TEST_F(EaglTest, ContextMovesToARenderThread) {
    view.Layer().SetDrawableProperties(false, plat::ColorFormat::RGB565);
    // A context can be current on only one thread at a time, so this thread must let go before the
    // render thread can take it.
    ASSERT_TRUE(plat::EaglContext::SetCurrent(nullptr));
    EXPECT_EQ(plat::EaglContext::Current(), nullptr);
    bool ok = false;
    std::thread render([&] {
        if (!plat::EaglContext::SetCurrent(ctx.get())) return;
        Framebuffer fb;
        if (fb.Create(*ctx, view.Layer())) {
            glClearColor(1, 1, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glBindRenderbuffer(GL_RENDERBUFFER, fb.colour);
            ok = ctx->PresentRenderbuffer(GL_RENDERBUFFER);
        }
        // The objects are deleted while the context is still current here, and the context is then
        // released before the thread ends.
        fb.Destroy();
        plat::EaglContext::SetCurrent(nullptr);
    });
    // The join comes before ok and the layer's frame are read, so the render thread has finished
    // writing both.
    render.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(view.Layer().LatestFrame().PixelRGBA(567, 319), 0xffffffffu);
}

TEST(EaglCreate, OnlyGles2IsOffered) {
    EXPECT_EQ(plat::EaglContext::Create(3), nullptr);
    auto a = plat::EaglContext::Create(2);
    auto b = plat::EaglContext::Create(2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(plat::EaglContext::SetCurrent(a.get()));
    // Replaces the first context on this thread without releasing it in between.
    ASSERT_TRUE(plat::EaglContext::SetCurrent(b.get()));
    EXPECT_EQ(plat::EaglContext::Current(), b.get());
    b.reset();  // destroying the current context clears it
    EXPECT_EQ(plat::EaglContext::Current(), nullptr);
}

}  // namespace
