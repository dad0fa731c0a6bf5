// Markup parsing with word wrapping against its floor, one copying scan of the same text.
#include "bench/support/thread_time.h"
#include "tests/support/zgui_recording_renderer.h"
#include "tests/support/zgui_test_kit.h"
#include "zgui/formatted_rendered_string.h"
#include "zgui/free_type_font.h"
#include "zgui/glyph_page_cache.h"
#include "zgui/rendered_string_parser.h"
#include "zgui/resource_provider.h"
#include "zgui/system.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

using namespace ZGUI;

namespace {

// About 200 code points with 5 tags.
const char* const MarkupText =
    "The <colour='FFFF0000'>red knight rides at dawn across the <font=''>river to the old mill, "
    "where <vert-alignment='centre'>the miller waits with bread and <colour='FF00FF00'>news of the "
    "war; <left-padding='2'>he shall not wait long.";

// Keeps one UI system alive for a benchmark run. The renderer and provider are members because the
// system is created with them and has to find them there until it is destroyed.
class MarkupBench {
public:
    MarkupBench() {
        d_provider.setResourceGroupDirectory("fontfiles", "/usr/share/fonts/truetype/dejavu");
        d_provider.setDefaultResourceGroup("fontfiles");
        System::create(d_renderer, &d_provider, nullptr, nullptr, nullptr, "", "", nullptr, nullptr, nullptr);
        d_provider.setResourceGroupDirectory("fonts", (zgui_test::fixtureDir() + "/fonts").c_str());
        // This cache and the font below both name the "fonts" group, so its directory has to be
        // set first.
        new GlyphPageCache("fonts");
        // Through the manager: the parser finds fonts by name.
        d_font = &FontManager::getSingleton().create("DejaVu.font", "fonts");
    }
    // The destructor body runs before the members are destroyed, so the renderer and provider
    // still exist while the system shuts down.
    ~MarkupBench() { System::destroy(); }
    const Font* font() const { return d_font; }

private:
    zgui_test::RecordingRenderer d_renderer;
    DefaultResourceProvider d_provider;
    // Borrowed from the font manager, which returns it by reference; it is not deleted here and
    // must not be used once this object is gone.
    Font* d_font = nullptr;
};

// Wide enough for about 20 lines of the text at size 14.
const float WrapWidth = 80;

// Setup stays outside the loop and so is not timed. Each pass parses the text afresh and wraps it,
// so no result carries over.
void BM_MarkupParseAndWrap(benchmark::State& state) {
    MarkupBench bench;
    const String text(MarkupText);
    BasicRenderedStringParser parser;
    size_t lines = 0;
    for (auto _ : state) {
        RenderedString rs = parser.parse(text, bench.font(), 14, GT_Normal, nullptr);
        RenderedStringWordWrapper<LeftAlignedRenderedString> wrapper(rs);
        // The wrapping happens here, for the given width, so the line count and the extent are
        // read only afterwards.
        wrapper.format(Size(WrapWidth, 1000));
        // Text and width never change, so every pass gives the same count and the last one can be
        // reported.
        lines = wrapper.getFormattedLineCount();
        benchmark::DoNotOptimize(wrapper.getVerticalExtent());
    }
    // Shows that wrapping really took place: a count of 1 would mean the text fitted on a single
    // line.
    state.counters["lines"] = double(lines);
    state.counters["chars"] = double(text.length());
}
BENCHMARK(BM_MarkupParseAndWrap);

// The floor: the text copied once, code point by code point, looking at each.
void BM_MarkupCopyingScanFloor(benchmark::State& state) {
    const String text(MarkupText);
    for (auto _ : state) {
        std::vector<utf32> copy;
        // With the room taken up front, push_back never reallocates, and a pass costs one
        // allocation.
        copy.reserve(text.length());
        size_t tags = 0;
        for (String::size_type i = 0; i < text.length(); ++i) {
            const utf32 c = text[i];
            // The comparison adds 1 or 0, so the five tags of the text leave 5 here. The count
            // makes the loop look at each code point instead of only copying it.
            tags += c == '<';
            copy.push_back(c);
        }
        benchmark::DoNotOptimize(copy.data());
        benchmark::DoNotOptimize(tags);
    }
}
BENCHMARK(BM_MarkupCopyingScanFloor);

// Both of the above in turn in every iteration, in thread CPU time; the counter is their ratio.
void BM_MarkupParseAndWrapInterleaved(benchmark::State& state) {
    MarkupBench bench;
    const String text(MarkupText);
    BasicRenderedStringParser parser;
    // Each turn reads the clock at its start and end; 32 runs between the reads keep their cost
    // small in the sums.
    const int perTurn = 32;
    double work = 0, floorScan = 0;
    for (auto _ : state) {
        double start = SBenchThreadMicros();
        for (int i = 0; i < perTurn; ++i) {
            RenderedString rs = parser.parse(text, bench.font(), 14, GT_Normal, nullptr);
            RenderedStringWordWrapper<LeftAlignedRenderedString> wrapper(rs);
            wrapper.format(Size(WrapWidth, 1000));
            benchmark::DoNotOptimize(wrapper.getVerticalExtent());
        }
        work += SBenchThreadMicros() - start;
        // Read again, so that adding up the first half is not charged to the floor.
        start = SBenchThreadMicros();
        for (int i = 0; i < perTurn; ++i) {
            std::vector<utf32> copy;
            copy.reserve(text.length());
            size_t tags = 0;
            for (String::size_type c = 0; c < text.length(); ++c) {
                const utf32 cp = text[c];
                tags += cp == '<';
                copy.push_back(cp);
            }
            benchmark::DoNotOptimize(copy.data());
            benchmark::DoNotOptimize(tags);
        }
        floorScan += SBenchThreadMicros() - start;
    }
    // Each side ran 32 times per iteration: 100 iterations make 3200 runs, and dividing by them
    // gives the time of one run. The time the library itself reports covers a whole iteration,
    // that is, 32 runs of both sides.
    const double runs = double(state.iterations()) * perTurn;
    state.counters["us_wrap"] = work / runs;
    state.counters["us_floor"] = floorScan / runs;
    // Both sides made the same number of runs, so the sums can be divided directly. A floor too
    // short for the clock to register gives 0, not a division by zero.
    state.counters["ratio"] = floorScan > 0 ? work / floorScan : 0;
}
BENCHMARK(BM_MarkupParseAndWrapInterleaved)->Unit(benchmark::kMicrosecond);

}  // namespace
