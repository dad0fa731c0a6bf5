// Loading a layout of 300 windows and 3,000 properties, against its floor: parsing the same file
// with a handler that does nothing.
#include "zgui/system.h"
#include "zgui/resource_provider.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"
#include "zgui/xml_attributes.h"
#include "zgui/xml_parser.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

using namespace ZGUI;

namespace {

// 30 panels of 9 children plus the root and the panels: 300 windows of 10 properties each.
std::string makeLayout() {
    std::string text = "<?xml version=\"1.0\" ?>\n<GUILayout>\n";
    int n = 0;
    // Appends one window of ten properties. With open true the element is left unclosed, so the
    // windows appended next become its children and the caller must append the closing tag itself.
    auto window = [&](bool open) {
        char buf[1024];
        // The number n makes names unique and varies the offsets: window 170 is W170 with x offset
        // 170 % 100 = 70 and y offset 170 % 50 = 20.
        std::snprintf(buf, sizeof(buf),
                      "<Window Type=\"DefaultWindow\" Name=\"W%d\">\n"
                      " <Property Name=\"UnifiedXPosition\" Value=\"{0,%d}\" />\n"
                      " <Property Name=\"UnifiedYPosition\" Value=\"{0.1,%d}\" />\n"
                      " <Property Name=\"UnifiedWidth\" Value=\"{0.5,20}\" />\n"
                      " <Property Name=\"UnifiedHeight\" Value=\"{0,40}\" />\n"
                      " <Property Name=\"Alpha\" Value=\"0.75\" />\n"
                      " <Property Name=\"Text\" Value=\"Label &amp; number %d\" />\n"
                      " <Property Name=\"AlwaysOnTop\" Value=\"False\" />\n"
                      " <Property Name=\"ClickedSound\" Value=\"click\" />\n"
                      " <Property Name=\"HorizontalAlignment\" Value=\"Centre\" />\n"
                      " <Property Name=\"AutoToAndFroDistance\" Value=\"12\" />\n%s",
                      n, n % 100, n % 50, n, open ? "" : "</Window>\n");
        ++n;
        text += buf;
    };
    window(true);
    // Each pass adds a panel and its 8 children, 9 windows, so with the root n reaches 1 + 33 * 9
    // = 298.
    for (int p = 0; p < 33; ++p) {
        window(true);
        for (int c = 0; c < 8; ++c) window(false);
        text += "</Window>\n";
    }
    // Tops the count up to exactly 300: from n = 298 this adds W298 and W299 as direct children of
    // the root, which is still open here.
    for (int c = n; c < 300; ++c) window(false);
    text += "</Window>\n</GUILayout>\n";
    return text;
}

class LayoutBench {
public:
    LayoutBench() {
        // A writable array, because mkdtemp replaces the X characters in place.
        char dir[] = "/tmp/znv_layout_bench_XXXXXX";
        d_dir = mkdtemp(dir) ? dir : "/tmp";
        // The temporary stream closes at the end of this statement, so the layout is fully on disk
        // before anything loads it.
        std::ofstream(d_dir + "/bench.layout") << makeLayout();
        System::create(nullptr, nullptr);
        // Both benchmarks name the group "layouts" when they open bench.layout, so it has to point
        // at the directory just written.
        dynamic_cast<DefaultResourceProvider*>(System::getSingleton().getResourceProvider())
            ->setResourceGroupDirectory("layouts", d_dir.c_str());
        System::getSingleton().d_systemScale = 2;
    }
    ~LayoutBench() {
        System::destroy();
        // The file goes first, since rmdir removes only an empty directory.
        std::remove((d_dir + "/bench.layout").c_str());
        rmdir(d_dir.c_str());
    }

private:
    std::string d_dir;
};

void BM_LoadWindowLayout300Windows(benchmark::State& state) {
    LayoutBench bench;
    WindowManager& wm = WindowManager::getSingleton();
    size_t windows = 0;
    for (auto _ : state) {
        Window* root = wm.loadWindowLayout("bench.layout", "", "layouts");
        state.PauseTiming();
        // Counted while the loaded tree still exists, and with the clock stopped.
        windows = wm.getRegistry().size();
        // Every pass loads the same names, W0 to W299, so one pass's tree is taken down before the
        // next load, outside the measured time.
        wm.destroyWindow(root);
        wm.cleanDeadPool();
        state.ResumeTiming();
    }
    state.counters["windows"] = double(windows);
}
BENCHMARK(BM_LoadWindowLayout300Windows)->Unit(benchmark::kMicrosecond);

// Reads the same attributes the loader reads, so only the window work differs.
class CountingHandler : public XMLHandler {
public:
    void elementStart(const String&, const XMLAttributes& attributes) override {
        // Summing the lengths gives each attribute read a result that is used.
        d_count += attributes.getValueAsString("Value").length();
    }
    size_t d_count = 0;
};

void BM_LoadWindowLayoutFloorParseOnly(benchmark::State& state) {
    LayoutBench bench;
    XMLParser* parser = System::getSingleton().getXMLParser();
    for (auto _ : state) {
        // A new handler for each parse starts the sum at zero again.
        CountingHandler handler;
        parser->parseXMLFile(handler, "bench.layout", "GUILayout.xsd", "layouts");
        benchmark::DoNotOptimize(handler.d_count);
    }
}
BENCHMARK(BM_LoadWindowLayoutFloorParseOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
