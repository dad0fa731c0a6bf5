// Imageset files with animations, as the game UI reads them: the bytes as an imageset file read
// with replace under a playing frame animation window and a window whose cursor is one of its
// images; the UI steps and draws, the imageset is read again or destroyed, and the UI steps and
// draws again, reading back what the windows show. The seeds are imagesets of the sample's kind.
#include <cstdint>
#include <fstream>
#include <string>

#include "tests/fuzz/fuzz_game_ui.h"
#include "tests/fuzz/fuzz_support.h"
#include "ui/gameui/ui_manager.h"
#include "ui/gameui/widgets/animate.h"
#include "zgui/exceptions.h"
#include "zgui/imageset_manager.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"

namespace {

const char* const kFile = "fuzz.imageset";
const char* const kPath = "./ui/imagesets/fuzz.imageset";

std::string Imageset(const std::string& root, const std::string& images)
{
    return "<?xml version=\"1.0\" ?>\n<Imageset " + root + ">\n" + images + "</Imageset>\n";
}

std::string Frame(const char* name, const char* group, int order, int x, int interval)
{
    return "  <Image Name=\"" + std::string(name) + "\" XPos=\"" + std::to_string(x) +
           "\" YPos=\"1\" Width=\"6\" Height=\"14\" AnimateGroup=\"" + group + "\" AnimateOrder=\"" +
           std::to_string(order) + "\" PlayInterval=\"" + std::to_string(interval) + "\" />\n";
}

struct Windows {
    ZGUI::SAnimate* anim = nullptr;
    ZGUI::Window* cursor = nullptr;
};

// Made once under the root sheet; they live as long as the UI.
Windows& Held()
{
    static Windows w = [] {
        Windows made;
        ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
        ZGUI::Window* sheet = ZGUI::System::getSingleton().getGUISheet();
        made.anim = dynamic_cast<ZGUI::SAnimate*>(wm.createWindow(ZGUI::SAnimate::WidgetTypeName, "fuzz_anim"));
        made.cursor = wm.createWindow("DefaultWindow", "fuzz_cursor");
        if (!sheet || !made.anim || !made.cursor) abort();
        made.anim->setWindowRenderer("Theme/Animate");
        made.anim->setArea(ZGUI::UDim(0, 10), ZGUI::UDim(0, 10), ZGUI::UDim(0, 64), ZGUI::UDim(0, 64));
        sheet->addChildWindow(made.anim);
        sheet->addChildWindow(made.cursor);
        return made;
    }();
    return w;
}

void Step(int frames)
{
    for (int i = 0; i < frames; ++i) {
        znvfuzz::GameUi().Update(0.05f);
        znvfuzz::GameUi().Render();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    znvfuzz::GameUi();
    Held();
    const std::string root =
        "Name=\"Fuzz\" Imagefile=\"uilogo.STexture\" NativeHorzRes=\"1136\" NativeVertRes=\"640\" "
        "TextureWidth=\"16\" TextureHeight=\"16\"";
    znvfuzz::WriteSeeds({
        Imageset(root, "  <Image Name=\"First\" XPos=\"1\" YPos=\"1\" Width=\"6\" Height=\"14\" />\n" +
                           Frame("S0", "Swap", 0, 1, 100) + Frame("S1", "Swap", 1, 9, 100)),
        Imageset(root + " AutoScaled=\"true\"", Frame("S1", "Swap", 7, 9, 0) + Frame("S0", "Swap", 2, 1, 0) +
                                                    Frame("P0", "Spin", 0, 1, 40) +
                                                    Frame("P1", "Spin", 0, 9, 1)),
        Imageset("Name=\"ZnvLogo\" Imagefile=\"uilogo.STexture\" TextureWidth=\"0\"",
                 "  <Image Name=\"First\" XPos=\"-4\" YPos=\"1\" Width=\"60000\" Height=\"-3\" />\n" +
                     Frame("SwapFirst", "Swap", 0, 1, 100)),
        Imageset(root, Frame("S0", "Swap", 0, 1, 100)) + Imageset("Name=\"Other\"", Frame("S0", "Swap", 0, 1, 5)),
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::ofstream(kPath, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    ZGUI::ImagesetManager& sets = ZGUI::ImagesetManager::getSingleton();
    Windows& held = Held();
    ZGUI::String name;
    try {
        const ZGUI::Imageset& set = sets.create(kFile, "imagesets", ZGUI::ReplaceExisting);
        name = set.getName();
    } catch (const ZGUI::Exception&) {
        return 0;
    }
    held.anim->setProperty("PlayAnimate", "set:" + name + " animate:Swap");
    held.anim->setProperty("LoopCount", size % 3 == 0 ? "1" : "-1");
    held.anim->Play();
    held.cursor->setProperty("MouseCursorImage", "set:" + name + " image:First");
    Step(3);
    held.anim->SetCurFrameIdx(uint32_t(size));
    // Read again under the playing window, or gone from under it.
    try {
        if (size % 2 == 0)
            sets.create(kFile, "imagesets", ZGUI::ReplaceExisting);
        else
            sets.destroy(name);
    } catch (const ZGUI::Exception&) {
    }
    Step(2);
    (void)held.anim->getProperty("PlayAnimate");
    (void)held.anim->GetFrameCount();
    (void)held.cursor->getProperty("MouseCursorImage");
    sets.destroy(name);
    Step(1);
    znvfuzz::DropGameUiRecords();
    return 0;
}
