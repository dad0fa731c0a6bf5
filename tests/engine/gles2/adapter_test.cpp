// The device on Mesa: context and framebuffer, capability check, frame bracket, present,
// suspend and resume, frame clock, marker files.
#include <gtest/gtest.h>

#include <thread>

#include "engine/gles2/gles2_context.h"
#include "engine/graphic/graphic.h"
#include "system/time.h"
#include "tests/engine/gles2/gles2_fixture.h"
#include "tests/support/graphic_parts_kit.h"

namespace {

using gles2test::AdapterFixture;
using gles2test::FakeBitmap;
using gles2test::Near;

using AdapterTest = AdapterFixture;

// The fixture has already run Init, so this test only inspects what that left behind. Sizes in the
// log are in points, 480 x 320, while the context counts pixels, 960 x 640.
TEST_F(AdapterTest, InitMakesTheFramebufferAndRunsTheCapabilityCheck)
{
    EXPECT_TRUE(Logged("Zenvor Graphic EAGLInit Width: 480 Height: 320 2\n"));
    EXPECT_TRUE(Logged("Zenvor Graphic Frame Buffer Created!\n"));
    const int32_t* caps = m_pAdapter->GetCapability();
    EXPECT_EQ(caps[26], 256);
    EXPECT_EQ(caps[27], 512);
    EXPECT_EQ(caps[28], 1024);
    EXPECT_EQ(caps[30], 1);
    EXPECT_EQ(caps[31], 1);
    EXPECT_EQ(caps[32], 5);
    EXPECT_EQ(caps[33], 7);
    EXPECT_EQ(caps[34], 3);  // a 16-bit back buffer
    EXPECT_GE(caps[12], 8);
    // These values depend on the driver, so only the text in front of them is checked.
    EXPECT_TRUE(Logged("Zenvor Graphic Max Texture Unit: "));
    EXPECT_TRUE(Logged("Zenvor Graphic Nax Varying Vectors:\t\t"));
    EXPECT_TRUE(Logged("Zenvor Graphic GLSL Version: "));
    EXPECT_TRUE(Logged("Zenvor Graphic Renderer: "));
    EXPECT_FALSE(Logged("OpenGL Support GL_IMG_texture_compression_pvrtc"));
    EXPECT_EQ(m_pAdapter->IsSGX535(), 0);
    // Every supported extension is logged once; the flags follow the driver's list.
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < GLES2_EXTENSION_COUNT; ++i) {
        // This is a substring search, so a name that begins a longer extension name also counts as
        // present.
        const bool has = std::strstr(list, SGLES2ExtensionName(i)) != nullptr;
        EXPECT_EQ(SGLES2HasExtension(i), has ? 1 : 0) << SGLES2ExtensionName(i);
        // The newline ends the match at the full name, so the log line of a longer name with the
        // same beginning cannot stand in for it.
        EXPECT_EQ(Logged(std::string("OpenGL Support ") + SGLES2ExtensionName(i) + "\n"), has);
    }
    // The landscape view frame at scale 2: twice the point size in each direction.
    auto* context = static_cast<SGLES2EAGLContext*>(m_pAdapter->GetContext());
    EXPECT_EQ(context->GetWidth(), 960);
    EXPECT_EQ(context->GetHeight(), 640);
    EXPECT_FLOAT_EQ(m_View.ContentScaleFactor(), 2.0f);
    EXPECT_EQ(m_View.Layer().Format(), plat::ColorFormat::RGB565);
    EXPECT_FALSE(m_View.Layer().RetainedBacking());
}

class PortraitScreen : public AdapterFixture {
protected:
    void SetUp() override
    {
        // The screen size has to be in place before the base SetUp runs, since that is where the
        // view and the device are set up from it.
        m_ScreenW = 320;
        m_ScreenH = 480;
        AdapterFixture::SetUp();
    }
};

// The 320 x 480 screen gives a frame with its sides swapped, 480 x 320 points, which at scale 2
// yields the same 960 x 640 context as a landscape screen.
TEST_F(PortraitScreen, StillGivesALandscapeView)
{
    plat::Rect frame = m_View.GetFrame();
    EXPECT_FLOAT_EQ(frame.width, 480.0f);
    EXPECT_FLOAT_EQ(frame.height, 320.0f);
    auto* context = static_cast<SGLES2EAGLContext*>(m_pAdapter->GetContext());
    EXPECT_EQ(context->GetWidth(), 960);
    EXPECT_EQ(context->GetHeight(), 640);
}

// Leaves the adapter created but not initialised, so that each test can choose the arguments and
// the order of the first calls itself.
class NoView : public AdapterFixture {
protected:
    void SetUp() override
    {
        m_bInit = false;
        AdapterFixture::SetUp();
    }
};

// The configurations are set first so that Init gets as far as the view, where the null pointer
// makes it fail. The warning gives half of 960 x 640, the size in points. After the failure
// BeginRender has to return null instead of an interface.
TEST_F(NoView, InitFailsWithTheViewLine)
{
    SPreShaderConfigList list{nullptr, 0};
    ASSERT_EQ(1, m_pAdapter->SetPreShaderConfigs(&list));
    SDisplayParam display{nullptr, 960, 640, 0, 1, 0};
    EXPECT_EQ(0, m_pAdapter->Init(display, nullptr));
    EXPECT_TRUE(Logged("Zenvor Graphic Warning: Init Context Failed: initWidthFrame Failed W: 480 H: 320\n"));
    EXPECT_EQ(m_pAdapter->BeginRender(SRenderTargetDesc{0, 0, 0, 960, 640, 0, 1}), nullptr);
}

// The view is valid here, so the skipped configuration step alone makes Init fail. Even an empty
// list satisfies that step, as the other tests show.
TEST_F(NoView, InitWithoutSetPreShaderConfigsHasNoContext)
{
    SDisplayParam display{&m_View, 960, 640, 0, 1, 0};
    EXPECT_EQ(0, m_pAdapter->Init(display, nullptr));
}

TEST_F(NoView, ByteIdenticalConfigurationsAreStoredOnce)
{
    SPreShaderConfig configs[3];
    // The first two entries stay identical and only the third differs, so three entries are stored
    // as two.
    configs[2].nPixelFlags = 0x200;
    SPreShaderConfigList list{configs, 3};
    m_pAdapter->SetPreShaderConfigs(&list);
    EXPECT_EQ(m_pAdapter->GetPreShaderConfigCount(), 2u);
    // A null list keeps what is stored; an empty one empties it.
    m_pAdapter->SetPreShaderConfigs(nullptr);
    EXPECT_EQ(m_pAdapter->GetPreShaderConfigCount(), 2u);
    SPreShaderConfigList empty{nullptr, 0};
    m_pAdapter->SetPreShaderConfigs(&empty);
    EXPECT_EQ(m_pAdapter->GetPreShaderConfigCount(), 0u);
}

// The progress callback takes no user pointer, so its calls are gathered in a global as done,
// total and items. A test has to clear it before each run it wants to observe.
std::vector<std::vector<uint32_t>> g_Progress;
void RecordProgress(uint32_t done, uint32_t total, uint32_t items) { g_Progress.push_back({done, total, items}); }

TEST_F(NoView, LauncherPreCompilationWithoutConfigurationsEndsAtTwentyOfTwenty)
{
    g_Progress.clear();
    SOpenGLES2Adapter::SPreInitShaderRes(nullptr, &m_View, &RecordProgress);
    EXPECT_TRUE(Logged("Zenvor Graphic PreInitShader Res\n"));
    EXPECT_TRUE(Logged("Zenvor Graphic PreInit Hardware Resource...\n"));
    ASSERT_FALSE(g_Progress.empty());
    // Only the last report is compared: the work ends at its full total even though there were no
    // configurations, and therefore no items, to compile.
    EXPECT_EQ(g_Progress.back(), (std::vector<uint32_t>{20, 20, 0}));
    // The static warm-up must leave the fixture's adapter as the current instance.
    EXPECT_EQ(SOpenGLES2Adapter::Instance(), m_pAdapter);
    // The marker written by the warm-up makes the next launch skip the work.
    g_Progress.clear();
    SOpenGLES2Adapter::SPreInitShaderRes(nullptr, &m_View, &RecordProgress);
    // A skipped run returns before its first report, so a caller cannot count on receiving a final
    // 20 of 20.
    EXPECT_TRUE(g_Progress.empty());
}

TEST_F(AdapterTest, InitReportsItsPhasesAndWritesTheProgramMarker)
{
    std::vector<std::string> stages;
    // This callback does carry a user pointer, so the lambda needs no capture and converts to a
    // plain function pointer, with the vector's address passed beside it.
    SAdapterProgress progress{[](const char* text, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(text); },
                              &stages};
    SPreShaderConfigList list{nullptr, 0};
    m_pAdapter->SetPreShaderConfigs(&list);
    SDisplayParam display{&m_View, 960, 640, 0, 1, 0};
    ASSERT_EQ(1, m_pAdapter->Init(display, &progress));
    EXPECT_EQ(stages, (std::vector<std::string>{"Context Init", "Context Capability Check", "Shaders Init"}));
    // The first Init (in SetUp) drew the warm-up and left the marker; programs are compiled at
    // every Init on this device, the warm-up only while the marker is missing.
    EXPECT_TRUE(znvtest::FileExists(m_Root / m_pAdapter->GetProgramMarkerName()));
    EXPECT_EQ(CountLogged("InitPreShader Cost "), 2u);
}

// The id is the device name in lower case without spaces. The marker keeps only the letters and
// digits of that and appends the extension, so "(LLVM 15.0.6, 256 bits)" shrinks to
// "llvm1506256bits". An empty name still gives ".program". Neither function needs a device, so no
// fixture is used.
TEST(RendererID, SGX535NamesAndMarkers)
{
    struct Case {
        const char* device;
        const char* id;
        const char* marker;
    } cases[] = {
        {"PowerVR SGX 535_IOS", "powervrsgx535_ios", "powervrsgx535ios.program"},
        {"llvmpipe (LLVM 15.0.6, 256 bits)_IOS", "llvmpipe(llvm15.0.6,256bits)_ios", "llvmpipellvm1506256bitsios.program"},
        {"", "", ".program"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SGLES2RendererID(c.device), c.id);
        EXPECT_EQ(SGLES2ProgramMarkerName(c.device), c.marker);
    }
}

// The suffix is added to the driver's own strings, which gives names of the form that the renderer
// id and marker cases above start from.
TEST_F(AdapterTest, DeviceNameCarriesTheIosSuffix)
{
    char renderer[256], vendor[256];
    m_pAdapter->GetDeviceName(renderer, vendor);
    const std::string r = renderer, v = vendor;
    EXPECT_EQ(r, std::string(reinterpret_cast<const char*>(glGetString(GL_RENDERER))) + "_IOS");
    EXPECT_EQ(v, std::string(reinterpret_cast<const char*>(glGetString(GL_VENDOR))) + "_IOS");
    m_pAdapter->GetDeviceName(nullptr, vendor);  // no effect, no crash
}

TEST_F(AdapterTest, ClearPresentReadsBackGrey)
{
    IRenderInterface* render = m_pAdapter->BeginRender(SRenderTargetDesc{0, 0, 0, 960, 640, 0, 1});
    ASSERT_NE(render, nullptr);
    render->Clear(true, 0xFF808080u, true, 1.0f, false, 0);
    m_pAdapter->EndRender(render);
    // The slot is read before Present because presenting is what moves on to the next one; ending
    // the render is not the step under test.
    const uint32_t slot = m_pAdapter->GetFrameSlot();
    m_pAdapter->Present(SRenderTargetDesc{});
    EXPECT_NE(m_pAdapter->GetFrameSlot(), slot);
    plat::Frame frame = m_View.Layer().LatestFrame();
    ASSERT_EQ(frame.width, 960);
    ASSERT_EQ(frame.height, 640);
    // The back buffer is RGB565, so 0x80 does not survive exactly. In 5 bits 128 rounds to 16 of
    // 31, which reads back as 132; in 6 bits it rounds to 32 of 63, which reads back as 130.
    // Opposite corners are read to show that the whole surface was cleared.
    EXPECT_TRUE(Near(frame.PixelRGBA(0, 0), 132, 130, 132)) << std::hex << frame.PixelRGBA(0, 0);
    EXPECT_TRUE(Near(frame.PixelRGBA(959, 639), 132, 130, 132));
}

TEST_F(AdapterTest, SuspendedPresentLeavesTheScreenButSwapsSlotsAndResumeRebuilds)
{
    FakeBitmap target;
    target.kind = FakeBitmap::KIND_RENDER_TARGET;
    target.width = target.height = 64;
    target.format = 1;
    FakeBitmap plain;
    plain.FillRGBA(1, 0xFF0000FFu);
    ASSERT_NE(m_pAdapter->FindTexture(&target), nullptr);
    ASSERT_NE(m_pAdapter->FindTexture(&plain), nullptr);

    m_pAdapter->Present(SRenderTargetDesc{});
    const uint64_t presented = m_View.Layer().PresentCount();
    // Suspending gives up the framebuffer and the render target texture, while the plain texture
    // stays cached.
    m_pAdapter->SuspendRender();
    EXPECT_TRUE(Logged("Zenvor Graphic Destroy Frame Buffer\n"));
    EXPECT_FALSE(m_pAdapter->HasResource(target.cacheID));
    EXPECT_TRUE(m_pAdapter->HasResource(plain.cacheID));
    const size_t logBefore = m_Log.GetString().size();
    const uint32_t slot = m_pAdapter->GetFrameSlot();
    // A suspended Present shows nothing but still switches the frame slot. One call changes it and
    // a second brings it back, so two slots alternate whether or not the screen is updated.
    m_pAdapter->Present(SRenderTargetDesc{});
    EXPECT_EQ(m_View.Layer().PresentCount(), presented);
    EXPECT_NE(m_pAdapter->GetFrameSlot(), slot);
    m_pAdapter->Present(SRenderTargetDesc{});
    EXPECT_EQ(m_pAdapter->GetFrameSlot(), slot);
    // Nothing is logged while suspended, StartRender included.
    EXPECT_EQ(m_pAdapter->BeginRender(SRenderTargetDesc{0, 0, 0, 960, 640, 0, 1}), &m_pAdapter->GetRenderInterface());
    m_pAdapter->EndRender(&m_pAdapter->GetRenderInterface());
    EXPECT_EQ(m_Log.GetString().size(), logBefore);

    m_pAdapter->ResumeRender();
    // One creation comes from Init and the other from resuming. The present count then rises by
    // one, which proves that frames reach the screen again.
    EXPECT_EQ(CountLogged("Frame Buffer Created!"), 2u);
    EXPECT_EQ(m_pAdapter->IsRenderEnabled(), 1);
    m_pAdapter->Present(SRenderTargetDesc{});
    EXPECT_EQ(m_View.Layer().PresentCount(), presented + 1);
}

TEST_F(AdapterTest, MissingFramebufferAtPresentIsRebuilt)
{
    // The framebuffer is taken away behind the adapter's back, without a suspend. Present has to
    // notice this, log the warning and leave a new one in place.
    m_pAdapter->GetContext()->DestroyFresentFrameBuffer();
    m_pAdapter->Present(SRenderTargetDesc{});
    EXPECT_TRUE(Logged("Zenvor Graphic Warning FrameBuffer Created Failed! \n"));
    EXPECT_EQ(m_pAdapter->GetContext()->IsFrameBufferCreated(), 1);
}

// Destroying is repeatable: the second call also returns 1 but has nothing left to destroy and
// logs nothing. Starting a render and presenting without a framebuffer are silent too.
TEST_F(AdapterTest, DestroyingTheFramebufferTwiceLogsOnce)
{
    SGLES2Context* context = m_pAdapter->GetContext();
    EXPECT_EQ(context->DestroyFresentFrameBuffer(), 1);
    EXPECT_EQ(context->DestroyFresentFrameBuffer(), 1);
    EXPECT_EQ(CountLogged("Destroy Frame Buffer"), 1u);
    const size_t before = m_Log.GetString().size();
    context->StartRender();
    // The context also returns 0 after a drawn frame in the next test, so this value does not tell
    // whether anything was shown.
    EXPECT_EQ(context->Present(), 0);
    EXPECT_EQ(m_Log.GetString().size(), before);
    EXPECT_EQ(context->RecreateFrameBuffer(), 1);
}

TEST_F(AdapterTest, PresentsWithAndWithoutTheDiscardExtension)
{
    for (int32_t discard : {1, 0}) {
        // Sets the flag by hand so that both ways of presenting run on any driver. Each pass
        // clears to its own colour, red and then blue, so the second cannot succeed by reading the
        // frame of the first.
        SGLES2SetExtension(GLES2_EXT_DISCARD_FRAMEBUFFER, discard);
        IRenderInterface* render = m_pAdapter->BeginRender(SRenderTargetDesc{0, 0, 0, 960, 640, 0, 1});
        render->Clear(true, discard ? 0xFFFF0000u : 0xFF0000FFu, true, 1.0f, false, 0);
        m_pAdapter->EndRender(render);
        EXPECT_EQ(m_pAdapter->GetContext()->Present(), 0);
        const uint32_t px = m_View.Layer().LatestFrame().PixelRGBA(10, 10);
        if (discard)
            EXPECT_TRUE(Near(px, 255, 0, 0)) << std::hex << px;
        else
            EXPECT_TRUE(Near(px, 0, 0, 255)) << std::hex << px;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The phase carries over between ticks: 4, then 4 + 7 = 11 gives 1. Adding 400.25 makes 401.25,
// too far beyond ten for one wrap, so only the fraction 0.25 remains. Then 0.25 + 15 = 15.25 wraps
// once to 5.25. The total time is not wrapped and reaches 426.25, and resuming sets the phase back
// to zero.
TEST_F(AdapterTest, TenSecondPhaseWrapsAndKeepsOnlyTheFractionAfterAStall)
{
    struct Case {
        float seconds;
        float phase;
    } cases[] = {{4.0f, 4.0f}, {7.0f, 1.0f}, {400.25f, 0.25f}, {15.0f, 5.25f}};
    for (const Case& c : cases) {
        m_pAdapter->Tick(c.seconds);
        EXPECT_NEAR(m_pAdapter->GetTenSecondPhase(), c.phase, 1e-3) << c.seconds;
    }
    EXPECT_EQ(m_pAdapter->GetFrameCounter(), 4u);
    EXPECT_NEAR(m_pAdapter->GetTotalTime(), 426.25f, 1e-3);
    m_pAdapter->ResumeRender();
    EXPECT_EQ(m_pAdapter->GetTenSecondPhase(), 0.0f);
}

// A texture, a dynamic vertex buffer and a vertex declaration are created so that different kinds
// of resource exist. Releasing one by id returns 1 and then 0 once it is gone.
TEST_F(AdapterTest, ReleaseAllResourcesEmptiesEveryCache)
{
    FakeBitmap plain;
    plain.FillRGBA(1, 0xFFFFFFFFu);
    ASSERT_NE(m_pAdapter->FindTexture(&plain), nullptr);
    ASSERT_NE(m_pAdapter->GetDynamicVertexBuffer(0), nullptr);
    gles2test::ColorVertexStream stream;
    const SVertexStream* streams[1] = {&stream};
    ASSERT_NE(m_pAdapter->FindVertexDecl(streams, 1), nullptr);
    EXPECT_EQ(m_pAdapter->ReleaseResource(plain.cacheID), 1);
    EXPECT_EQ(m_pAdapter->ReleaseResource(plain.cacheID), 0);
    // Looking the bitmap up again recreates its texture, so the full release has one to remove.
    ASSERT_NE(m_pAdapter->FindTexture(&plain), nullptr);
    EXPECT_EQ(m_pAdapter->ReleaseAllResources(), 1);
    EXPECT_EQ(m_pAdapter->GetResourceCount(), 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The shell's render thread runs the facade's Init and its frames; the game thread reads the
// callbacks.
class RealFacade : public AdapterFixture {
protected:
    void SetUp() override
    {
        m_bInit = false;
        AdapterFixture::SetUp();
        // The facade creates its own adapter reference.
        m_pAdapter->Release();
        m_pAdapter = nullptr;
        m_Parts.pfnCreateAdapter = &SCreateOpenGLES2Adapter;
        // Fixes the clock at a known time, so that only the test moves it on.
        SSetTestMilliSecondes(1000);
    }
    void TearDown() override
    {
        // The clock override is not tied to the fixture object and would otherwise carry over into
        // later tests.
        SClearTestMilliSecondes();
        AdapterFixture::TearDown();
    }
    // The facade's table: the device the fixture names, stand-ins above the facade.
    SGraphicParts m_Parts = znvtest::StandInGraphicParts(nullptr);
};

uint32_t g_DisplayW = 0, g_DisplayH = 0;
void RecordDisplaySize(uint32_t w, uint32_t h)
{
    g_DisplayW = w;
    g_DisplayH = h;
}

TEST_F(RealFacade, MultiThreadedInitPresentsBlackAndPostsTheDisplaySize)
{
    g_DisplayW = g_DisplayH = 0;
    {
        SGraphic graphic(m_Parts);
        graphic.SetUiDisplaySizeCallback(&RecordDisplaySize);
        bool initialised = false;
        // An EAGL context is current for one thread at a time, so Init and the frames share this
        // thread. The join below also makes it sound to read the plain bool afterwards.
        std::thread render([&] {
            SGraphicInitParam p;
            p.pRenderView = &m_View;
            p.nWidth = 960;
            p.nHeight = 640;
            p.nMultiThread = 1;
            initialised = graphic.Init(p);
            for (int i = 0; initialised && i < 3; ++i) {
                // The test clock stands still by itself, so it is moved by one frame gap before
                // each update to make the next frame due.
                SAdvanceTestMilliSecondes(SGraphic::FRAME_GAP_MS);
                graphic.Update();
            }
            // The context leaves this thread so that the facade's teardown can take it.
            plat::EaglContext::SetCurrent(nullptr);
        });
        render.join();
        ASSERT_TRUE(initialised) << m_Log.GetString();
        plat::Frame frame = m_View.Layer().LatestFrame();
        // Makes sure a frame was really presented before the pixels are judged. Every seventh
        // pixel in both directions is enough to cover the picture, and the assertion stops at the
        // first one that is not black.
        ASSERT_GE(frame.serial, 1u);
        ASSERT_EQ(frame.width, 960);
        ASSERT_EQ(frame.height, 640);
        for (int y = 0; y < frame.height; y += 7)
            for (int x = 0; x < frame.width; x += 7) ASSERT_TRUE(Near(frame.PixelRGBA(x, y), 0, 0, 0)) << x << "," << y;
        // The size is only posted by the render thread. The callback stays uncalled until this
        // thread processes the queue, so it runs here and not in the middle of rendering.
        EXPECT_EQ(g_DisplayW, 0u);
        graphic.ProcessCallbacks();
        EXPECT_EQ(g_DisplayW, 960u);
        EXPECT_EQ(g_DisplayH, 640u);
    }
    EXPECT_EQ(SOpenGLES2Adapter::Instance(), nullptr);
}

}  // namespace
