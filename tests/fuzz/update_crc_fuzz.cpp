// The launcher's update CRC file: a local HTTP server hands out the input as the CRC file of a
// configuration file, and the launcher's refresh reads it, compares the local copy and downloads
// the new file only when the CRC asks for it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/crc32.h"
#include "shell/gameios/download_service.h"
#include "shell/gameios/ios_launcher.h"
#include "shell/gameios/launcher_msg.h"
#include "shell/gameios/launcher_update.h"
#include "system/filesys.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/temp_dir.h"
#include "tools/local-http-server/local_http_server.h"

namespace {

const char kNew[] = "[Cfg]\r\nBaseUrl=http://127.0.0.1/new\r\n";

struct Env {
    Env() : server(znvfuzz::ScratchDir() + "/www")
    {
        if (!server.Start(0) || !launcher.m_Fifo.Create(SLAUNCHER_FIFO_SIZE, SLAUNCHER_FIFO_MAX_RECORD))
            abort();
        launcher.m_AppDataPath = znvfuzz::ScratchDir() + "/data";
        znvtest::WriteFile(launcher.m_AppDataPath + "/update/.keep", "");
        znvtest::WriteFile(znvfuzz::ScratchDir() + "/www/f.cfg", kNew);
        SDownloadGlobalInit();
        ctx = new SLauncherUpdateCtx(&launcher);
        ctx->m_DataPath = launcher.m_AppDataPath;
    }
    znvtools::LocalHttpServer server;
    SIOSLauncher launcher;
    SLauncherUpdateCtx* ctx = nullptr;
};

Env& E()
{
    static Env* env = new Env;
    return *env;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string crc = std::to_string(SToCrc32(kNew, int(sizeof kNew - 1)));
    // After the last two a long run once reported the server's request buffer leaked, while the
    // server's connection was still ending beside the leak check.
    const std::string zeros(33, '\0'), ones(14, '\xff');
    znvfuzz::WriteSeeds({crc, crc + "\r\n", "0", "4294967296", "-1", " 12abc", std::string(300, '9'),
                         "12(\xff\xff(\xff\xff\xff\xff\xff\xd3\xff\xff\xff\xff(\xa0\x8a\xffPconnec512007",
                         "-\xff\xff\xff\xff\xff\xff" + zeros + "\xbf" + ones + "8POS1"});
    E();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Env& e = E();
    znvtest::WriteFile(znvfuzz::ScratchDir() + "/www/f.crc", std::string(reinterpret_cast<const char*>(data), size));
    const std::string local = e.launcher.m_AppDataPath + "/f.cfg";
    znvtest::WriteFile(local, size % 2 ? kNew : "old");
    e.ctx->UpdateCfgFile("f.cfg", local.c_str(), e.server.Url("/f.cfg").c_str(), e.server.Url("/f.crc").c_str(),
                         "f.crc", false);
    uint32_t len = 0;
    while (e.launcher.m_Fifo.Read(len) != nullptr) {
    }
    // The leak check after an input must not meet a connection thread of the server still
    // holding its request: one starting or ending beside the check was reported leaked.
    if (!e.server.WaitIdle(5000))
        abort();
    e.server.ClearRequests();
    return 0;
}
