// The facade's resource services: loader, cache and font glyph table from Init, purge and
// completions in the engine frame, teardown with the facade.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphic/font_character.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/texture.h"
#include "system/time.h"
#include "tests/engine/graphic/fake_adapter.h"
#include "tests/support/graphic_parts_kit.h"
#include "tests/engine/graphic/resource_test_util.h"
#include "tests/support/engine_fixture.h"

TEST(GraphicResourcesTest, InitStartsTheServicesAndTheFrameRunsThem)
{
    znvtest::EngineDataRoot root;
    ASSERT_TRUE(znvtest::WriteCheckerTexture("checker"));
    const SGraphicParts parts = znvtest::StandInGraphicParts(&CreateFakeAdapter);
    TheFakeAdapter().Reset();
    uint32_t now = 1000;
    SSetTestMilliSecondes(now);
    {
        SGraphic graphic(parts);
        SGraphicInitParam param;
        param.nWidth = 64;
        param.nHeight = 64;
        ASSERT_TRUE(graphic.Init(param));
        ASSERT_NE(graphic.GetResourceCache(), nullptr);
        EXPECT_EQ(SGetResourceCache(), graphic.GetResourceCache());
        ASSERT_NE(graphic.GetLoader(), nullptr);
        EXPECT_TRUE(graphic.GetLoader()->IsStarted());
        EXPECT_EQ(SGetResourceLoader(), graphic.GetLoader());
        ASSERT_NE(graphic.GetFontCharacters(), nullptr);
        EXPECT_EQ(graphic.GetFontCharacters()->GetCount(), 95u);

        // Frames run the loader's completions: the texture arrives without a synchronous wait.
        STexture* t = static_cast<STexture*>(SGetResourceCache()->GetOrCreate("STexture", "checker", 1));
        ASSERT_NE(t->RequestAsyncLoad(), 0);
        for (int frame = 0; frame < 2000 && t->IsLoadPending(); ++frame) {
            now += 40;
            SSetTestMilliSecondes(now);
            graphic.Update();
            if (t->IsLoadPending())
                SSleep();  // the loader thread reads the file meanwhile
        }
        EXPECT_TRUE(t->IsDataReady());
        t->Release();
        // Frames also purge: once idle long enough the texture leaves the cache.
        size_t before = graphic.GetResourceCache()->GetCount();
        for (int frame = 0; frame < 800; ++frame) {
            now += 40;
            SSetTestMilliSecondes(now);
            graphic.Update();
        }
        EXPECT_EQ(graphic.GetResourceCache()->GetCount(), before - 1);
    }
    EXPECT_EQ(SGetResourceCache(), nullptr);
    EXPECT_EQ(SGetResourceLoader(), nullptr);
    SClearTestMilliSecondes();
}

namespace {

// The textures a frame's draw looks at, and how many of them it found parsed.
std::vector<STexture*> g_DrawnTextures;
int g_nReadyAtDraw = -1;
void NoteTexturesAtDraw()
{
    g_nReadyAtDraw = 0;
    for (STexture* t : g_DrawnTextures) g_nReadyAtDraw += t->IsDataReady() ? 1 : 0;
}

}  // namespace

// Files the loader read before a frame are parsed before that frame draws, so each file a draw asks
// for shows a frame later, not two (a machine with slow frames waited two of them per file); while
// a map switch throttles the completions, the frame's two passes keep to one limit between them.
TEST(GraphicResourcesTest, FilesReadBeforeAFrameAreParsedBeforeItsDraw)
{
    struct Case {
        const char* name;
        int32_t throttle;
        int files;
        int readyAtDraw;
        int readyAfter;
    } cases[] = {
        {"one file", 1, 1, 1, 1},
        {"seven files", 1, 7, 7, 7},
        {"one file, throttled by a map switch", -25, 1, 1, 1},
        {"seven files, throttled by a map switch", -25, 7, SFileAsynLoader::THROTTLED_COMPLETIONS,
         SFileAsynLoader::THROTTLED_COMPLETIONS},
    };
    for (const Case& c : cases) {
        znvtest::EngineDataRoot root;
        const SGraphicParts parts = znvtest::StandInGraphicParts(&CreateFakeAdapter);
        TheFakeAdapter().Reset();
        uint32_t now = 1000;
        SSetTestMilliSecondes(now);
        {
            SGraphic graphic(parts);
            SGraphicInitParam param;
            param.nWidth = 64;
            param.nHeight = 64;
            ASSERT_TRUE(graphic.Init(param));
            graphic.Update();
            std::vector<STexture*> textures;
            for (int i = 0; i < c.files; ++i) {
                const std::string name = "checker" + std::to_string(i);
                ASSERT_TRUE(znvtest::WriteCheckerTexture(name.c_str()));
                textures.push_back(static_cast<STexture*>(SGetResourceCache()->GetOrCreate("STexture", name.c_str(), 1)));
                ASSERT_NE(textures.back()->RequestAsyncLoad(), 0);
            }
            // The loader thread has read the files and handed them over: nothing else is left to
            // wait for.
            SThreadParamData& completions = graphic.GetLoader()->GetCompletionRing();
            for (int spin = 0; spin < 20000 && completions.GetReadableCount() < uint64_t(c.files); ++spin) SSleep();
            ASSERT_EQ(completions.GetReadableCount(), uint64_t(c.files)) << c.name;
            graphic.GetLoaderThrottle() = c.throttle;
            g_DrawnTextures = textures;
            g_nReadyAtDraw = -1;
            TheFakeAdapter().onBeginRender = &NoteTexturesAtDraw;
            now += SGraphic::FRAME_GAP_MS;
            SSetTestMilliSecondes(now);
            graphic.Update();
            TheFakeAdapter().onBeginRender = nullptr;
            g_DrawnTextures.clear();
            EXPECT_EQ(g_nReadyAtDraw, c.readyAtDraw) << c.name;
            int readyAfter = 0;
            for (STexture* t : textures) readyAfter += t->IsDataReady() ? 1 : 0;
            EXPECT_EQ(readyAfter, c.readyAfter) << c.name;
            EXPECT_EQ(graphic.GetLoader()->PendingLoads(), size_t(c.files - c.readyAfter)) << c.name;
            for (STexture* t : textures) t->Release();
        }
        SClearTestMilliSecondes();
    }
}
