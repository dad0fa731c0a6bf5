// The facade's resource services: loader, cache and font glyph table from Init, purge and
// completions in the engine frame, teardown with the facade.
#include <gtest/gtest.h>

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
