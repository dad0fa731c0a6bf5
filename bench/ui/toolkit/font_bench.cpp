// Font measuring and first glyph rasterising, each against its floor: summing advances from a
// flat array, and FreeType's own load and render of the same glyphs.
#include "tests/support/zgui_recording_renderer.h"
#include "zgui/free_type_font.h"
#include "zgui/glyph_page_cache.h"
#include "zgui/resource_provider.h"
#include "zgui/system.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

using namespace ZGUI;

namespace {

const char* const DejaVuFolder = "/usr/share/fonts/truetype/dejavu";

// A System drawing into the recording renderer, with glyph pages and DejaVu Sans.
class FontBench {
public:
    explicit FontBench(uint maxTextureSize) {
        d_renderer.d_maxTextureSize = maxTextureSize;
        d_provider.setResourceGroupDirectory("fontfiles", DejaVuFolder);
        d_provider.setDefaultResourceGroup("fontfiles");
        System::create(d_renderer, &d_provider, nullptr, nullptr, nullptr, "", "", nullptr, nullptr, nullptr);
        new GlyphPageCache("fonts");
        newFont();
    }
    ~FontBench() {
        d_font.reset();
        System::destroy();
    }
    void newFont() { d_font.reset(new FreeTypeFont("DejaVu", true, "DejaVuSans.ttf", 1.0f, "", false, 640, 480)); }
    FreeTypeFont& font() { return *d_font; }

private:
    zgui_test::RecordingRenderer d_renderer;
    DefaultResourceProvider d_provider;
    std::unique_ptr<FreeTypeFont> d_font;
};

String hundredGlyphs() {
    String text;
    for (int i = 0; i < 100; ++i) text += utf32('!' + i % 94);
    return text;
}

void BM_TextExtentCached(benchmark::State& state) {
    FontBench bench(512);
    const String text = hundredGlyphs();
    bench.font().getTextExtent(text, 14, GT_Normal);
    for (auto _ : state) benchmark::DoNotOptimize(bench.font().getTextExtent(text, 14, GT_Normal));
}
BENCHMARK(BM_TextExtentCached);

void BM_TextExtentFloorFlatAdvances(benchmark::State& state) {
    std::vector<float> advances(65536, 7.5f);
    const String text = hundredGlyphs();
    std::vector<utf32> cps(text.ptr(), text.ptr() + text.length());
    for (auto _ : state) {
        float sum = 0;
        for (utf32 cp : cps) sum += advances[cp];
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_TextExtentFloorFlatAdvances);

// Glyphs never rasterised before: the printable characters of Latin-1 at sizes 8 to 24, 3213 in all.
struct GlyphWalk {
    utf32 cp = '!';
    uint8_t size = 8;
    void next() {
        if (++cp == 0x7F) cp = 0xA1;
        if (cp <= 0xFF) return;
        cp = '!';
        if (++size > 24) size = 8;
    }
};
const int WalkLength = 3000;

// Opens the faces of every size and lets the auto-hinter set each one up, which it does once per
// face on its first glyph: the measured work is the glyph's own.
void warmFaces(FreeTypeFont& font) {
    for (uint8_t s = 8; s <= 24; ++s) {
        FT_Face face = font.getFace(s);
        FT_Load_Glyph(face, FT_Get_Char_Index(face, ' '), FT_LOAD_NO_BITMAP | FT_LOAD_FORCE_AUTOHINT);
    }
}

void BM_FirstRasterisation(benchmark::State& state) {
    FontBench bench(4096);
    warmFaces(bench.font());
    GlyphWalk walk;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench.font().getGlyphData(walk.cp, walk.size, GT_Normal));
        walk.next();
    }
}
// Each glyph once: a fixed number of iterations within one walk.
BENCHMARK(BM_FirstRasterisation)->Iterations(WalkLength)->Repetitions(5);

void BM_FirstRasterisationFloorFreeType(benchmark::State& state) {
    FontBench bench(4096);
    warmFaces(bench.font());
    std::map<uint8_t, FT_Face> faces;
    for (uint8_t s = 8; s <= 24; ++s) faces[s] = bench.font().getFace(s);
    GlyphWalk walk;
    for (auto _ : state) {
        FT_Face face = faces[walk.size];
        FT_Load_Glyph(face, FT_Get_Char_Index(face, walk.cp), FT_LOAD_NO_BITMAP | FT_LOAD_FORCE_AUTOHINT);
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
        benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        walk.next();
    }
}
BENCHMARK(BM_FirstRasterisationFloorFreeType)->Iterations(WalkLength)->Repetitions(5);

}  // namespace
