// Game-UI layouts and window properties through the editor data of the running UI manager: a
// window of any registered type (game widgets included) with any property values, listed, written
// as a layout, scaled, updated and drawn; or the bytes as a layout file loaded under a window.
// Input: a first line with the window type, then "name=value" lines; or, from "<", a layout file.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_game_ui.h"
#include "tests/fuzz/fuzz_support.h"
#include "ui/gameui/iui_data.h"
#include "ui/gameui/ui_manager.h"
#include "zgui/system.h"
#include "zgui/window.h"
#include "zgui/window_factory.h"

namespace {

const char* const kParent = "FuzzParent";
const char* const kWindow = "FuzzWindow";

IUiData& Data() { return *znvfuzz::GameUi().GetUiData(); }

void Exercise(const std::string& window)
{
    SPropertyList list;
    Data().GetWndProperties(window, list);
    std::ostringstream out;
    Data().WriteWndLayout(window, out);
    Data().ScaleWndProperties(window, 1.5f);
    SZWndRect rect;
    Data().GetWndRectTree(window, rect);
    znvfuzz::GameUi().Update(0.05f);
    znvfuzz::GameUi().Render();
    Data().ClearWndTexts(window);
    znvfuzz::DropGameUiRecords();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    znvfuzz::GameUi();
    if (!Data().CreateWnd(kParent, "DefaultWindow", ""))
        abort();
    // Only the input's windows are drawn.
    if (ZGUI::Window* sheet = ZGUI::System::getSingleton().getGUISheet())
        for (size_t i = 0; i < sheet->getChildCount(); ++i)
            if (sheet->getChildAtIdx(i)->getName() != kParent)
                sheet->getChildAtIdx(i)->setVisible(false);
    // One seed per window type: every property it lists, at the value a new window has.
    std::vector<std::string> seeds;
    for (const auto& [type, factory] : ZGUI::WindowFactoryManager::getSingleton().getFactories()) {
        (void)factory;
        std::string seed = std::string(type.c_str()) + "\n";
        if (Data().CreateWnd(kWindow, type.c_str(), kParent)) {
            SPropertyList list;
            Data().GetWndProperties(kWindow, list);
            for (const auto& [name, data] : list)
                seed += name + "=" + data.m_Value + "\n";
            Data().DestroyWnd(kWindow);
        }
        seeds.push_back(seed);
    }
    // Every fourth themed type: their windows are of the types above, drawn through looks.
    size_t n = 0;
    for (const auto& [type, mapping] : ZGUI::WindowFactoryManager::getSingleton().getThemeMappings()) {
        (void)mapping;
        if (n++ % 4 == 0)
            seeds.push_back(std::string(type.c_str()) + "\nText=a[b]\nUIEffectNumber=2\nUIEffect1=x\n");
    }
    // A layout of the sample UI, as our own writer wrote it.
    std::ifstream sample(znvfuzz::GameUi().GetLayoutDir() + "/login.layout", std::ios::binary);
    if (sample) {
        std::stringstream text;
        text << sample.rdbuf();
        seeds.push_back(text.str());
    }
    znvfuzz::WriteSeeds(seeds);
    znvfuzz::DropGameUiRecords();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!text.empty() && text[0] == '<') {
        const std::string file = "fuzz_input.layout";
        std::ofstream(znvfuzz::GameUi().GetLayoutDir() + "/" + file, std::ios::binary) << text;
        if (Data().LoadWndLayout(file, kWindow, kParent)) {
            Exercise(kWindow);
            Data().DestroyWnd(kWindow);
        }
        znvfuzz::GameUi().Update(0.05f);
        return 0;
    }
    std::istringstream lines(text);
    std::string type;
    std::getline(lines, type);
    if (!Data().CreateWnd(kWindow, type, kParent))
        return 0;
    std::string line;
    while (std::getline(lines, line)) {
        const size_t eq = line.find('=');
        Data().SetWndProperty(kWindow, line.substr(0, eq), eq == std::string::npos ? "" : line.substr(eq + 1));
    }
    Exercise(kWindow);
    Data().DestroyWnd(kWindow);
    // Destroyed windows go at the next update.
    znvfuzz::GameUi().Update(0.05f);
    znvfuzz::DropGameUiRecords();
    return 0;
}
