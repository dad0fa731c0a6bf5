// The UI configuration file and the players' settings files: the bytes as "uiconfigs.cfg" read by
// a fresh reader and asked for groups, scales and fonts; as a file list; and as a settings file
// loaded, read, changed, saved and loaded again.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "ui/gameui/services/game_configs.h"
#include "ui/gameui/services/ui_config_mgr.h"

// Every input is written under two names, once for the configuration reader and the file lists and
// once as the settings of the user "fuzz". The file lists are read even when the configuration
// does not load, but the queries need a successful load. The settings part is the only one that
// checks a result: a number set and saved must come back from a second object. The user directory
// is set once here, before any settings are loaded.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    znvfuzz::WriteSeeds({
        "<UIConfigs>\n  <Files>\n    <Deep><Group FileIdentifyName=\"imagesets\"><V Name=\"FileDir\" "
        "Value=\"./ui/deep\"/></Group></Deep>\n  </Files>\n  <Group FileIdentifyName=\"schemes\"><V Name=\"FileDir\" "
        "Value=\"./ui/schemes\"/><V Name=\"FileName\" Value=\"game.scheme\"/></Group>\n  <Resolution><R Width=\"1024\" "
        "Height=\"768\" Value=\"0.8\"/><R Width=\"-1\" Height=\"x\" Value=\"nan\"/></Resolution>\n  <AlternativeFont "
        "Count=\"3\"><F FileName=\"a.ttf\"/><F FileName=\"b.ttf\"/></AlternativeFont>\n</UIConfigs>\n",
        "<Root><Section Name=\"Imageset\"><Key Name=\"b\" Value=\"second.imageset\"/><Key Name=\"a\" "
        "Value=\"first.imageset\"/><Key Value=\"none\"/></Section><Section Name=\"Font\"><Key Name=\"0\" "
        "Value=\"f.font\"/></Section></Root>",
        "<Root><Section Name=\"S\"><Key Name=\"k\" Value=\"7\"/><Key Name=\"b\" Value=\"1\"/><Key Name=\"u\" "
        "Value=\"4294967295\"/></Section><Section Name=\"S\"><Key Name=\"k\"/></Section></Root>",
    });
    const std::string users = znvfuzz::ScratchDir() + "/users";
    // The directory must exist before "users/fuzz.cfg" is written into it. The result is ignored
    // because the call also fails when an earlier run has left the directory there.
    mkdir(users.c_str(), 0700);
    SUIGameConfigs::SetUserDir(users);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = znvfuzz::WriteScratchFile("uiconfigs.cfg", data, size);
    {
        SUIConfigMgr cfg;
        if (cfg.Load(path)) {
            for (const char* group : {"imagesets", "schemes", "fonts", ""})
                for (const char* name : {"FileDir", "FileName", "ResourceGroup"})
                    (void)cfg.GetFileIdentifyValue(group, name);
            (void)cfg.GetResolutionValue(1024, 768);
            (void)cfg.GetResolutionValue(-1, 0);
            // The loop goes one past the reported count, so a count of 3 asks for 0 to 3 and the
            // last is out of range. A negative count asks for nothing, and the limit of 64 keeps a
            // huge count from the file from stalling the run.
            const int32_t fonts = cfg.GetAlternativeFontCount();
            for (int32_t i = 0; i <= fonts && i < 64; ++i)
                (void)cfg.GetAlternativeFontName(static_cast<unsigned>(i));
            (void)cfg.GetAlternativeFontName(~0u);
        }
    }
    // Both calls get the same vector without a clear between them, so the second starts with
    // whatever the first left in it.
    std::vector<std::string> files;
    SUIConfigMgr::ReadFileList(path, "Imageset", files);
    SUIConfigMgr::ReadFileList(path, "Font", files);

    // Written anew for every input, so that the load below starts from the input and not from what
    // an earlier one saved.
    znvfuzz::WriteScratchFile("users/fuzz.cfg", data, size);
    SUIGameConfigs settings;
    if (settings.Load("fuzz", "", 1)) {
        (void)settings.GetInt("S", "k", -1);
        (void)settings.GetUInt("S", "u", 0);
        (void)settings.GetBool("S", "b", 0);
        (void)settings.GetString("S", "k", "d");
        (void)settings.HasKey("", "");
        // This key may already be in the file, as in the third seed, which also has two sections
        // of that name.
        settings.SetString("S", "k", "changed");
        settings.SetInt("New", "n", -5);
        const bool saved = settings.Save();
        SUIGameConfigs again;
        // A failed save or reload is accepted. Once both succeed, the default of 0 differs from
        // -5, so a lost key aborts just as a wrong value does.
        if (saved && again.Load("fuzz", "", 1) && again.GetInt("New", "n", 0) != -5)
            abort();
        again.ResetForTests();
    }
    settings.ResetForTests();
    return 0;
}
