// The typed configuration readers: the bytes as a tab configuration table of typed columns and as
// a typed INI configuration, each loaded fresh and then again over the earlier copy (the reload
// rules), every cell and key read back; and as the start-up settings files.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/core/client_settings.h"
#include "client/core/ini_config.h"
#include "client/core/tab_config.h"
#include "tests/fuzz/fuzz_logic_cfg.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Walks a loaded table one step past its edges as well as inside it: columns 0 to 4 are declared,
// so -1 and 5 are out of range, as are rows -1 and GetRowNum(). Each cell is read as int, float
// and text whatever its declared type. GetStr must answer with a string even outside the table;
// null aborts. A refused load arrives here as null and is skipped.
void ReadTable(const STabConfigHelper* t)
{
    if (t == nullptr)
        return;
    // The cap of 64 bounds the time spent on an input with very many rows.
    for (int32_t r = -1; r <= t->GetRowNum() && r < 64; ++r) {
        for (int32_t c = -1; c <= 5; ++c) {
            (void)t->GetInt(r, c);
            (void)t->GetFloat(r, c);
            const char* s = t->GetStr(r, c);
            if (s == nullptr)
                abort();
            (void)strlen(s);
        }
        STabConfigQueryer q;
        if (t->GetQueryer(r, q))
            (void)(q.GetInt(0) + strlen(q.GetStr(1)) + q.GetFloat(2));
    }
}

void ReadIni(const SIniConfigHelper* ini)
{
    if (ini == nullptr)
        return;
    // Two sections are declared, so -1, 2 and 3 name no section, and keys -1 to 5 overrun both:
    // Main declares four keys, Two declares two.
    for (int32_t s = -1; s <= 3; ++s)
        for (int32_t k = -1; k <= 5; ++k) {
            (void)ini->GetInt(s, k);
            (void)ini->GetFloat(s, k);
            const char* str = ini->GetStr(s, k);
            if (str == nullptr)
                abort();
            (void)strlen(str);
        }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    znvfuzz::WriteSeeds({
        "id\tname\tspeed\tflag\r\n1\t0\t1\t0\r\n1\thero\t2.5\t7\r\n2\t\t-1e9\tx\r\n3\tlong name here\t\t-2147483648\r\n",
        "flag\tid\r\nint\tint\r\n1\t2\r\n",
        "[Main]\r\nlevel=12\r\nlevelUpdatable=1\r\nname=hero\r\nrate=2.5\r\nshort=abcdefghijklmnopqrst\r\n"
        "[Two]\r\ncount=-3\r\ncountUpdatable=0\r\n",
        "[Cfg]\r\nDumpURL=http://127.0.0.1/dump\r\nRegWidth=640\r\nRegHeight=-1\r\nFullClient=0\r\n"
        "[Version]\r\nAppVersionMajor=1\r\n",
    });
    // Relative file names resolve in the scratch folder from here on.
    if (chdir(znvfuzz::ScratchDir().c_str()) != 0)
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = znvfuzz::WriteScratchFile("input.txt", data, size);

    // Static, so it keeps the path made for the first input; later inputs depend on
    // WriteScratchFile giving the same path for the same name.
    static STabConfigCreator table(path.c_str(), {STabInt("id"), STabStr("name"), STabFloat("speed"), STabInt("flag"),
                                                   STabStr("absent")});
    STabConfigHelper* first = znvfuzz::LoadCfg<STabConfigHelper>(table, nullptr);
    ReadTable(first);
    // The first table must stay alive until this load has used it, so both are released after the
    // second read. If the first was refused, this is another fresh load.
    STabConfigHelper* second = znvfuzz::LoadCfg<STabConfigHelper>(table, first);
    ReadTable(second);
    for (STabConfigHelper* t : {first, second})
        if (t != nullptr)
            t->Release();

    static SIniConfigCreator* ini = [&path] {
        SIniConfigCreator* c = new SIniConfigCreator(path.c_str());
        c->BeginDecSection("Main");
        c->DecKeyInt("level");
        c->DecKeyStr("name", 15);
        c->DecKeyFloat("rate");
        // The seed gives this key 20 characters, more than the 8 passed here.
        c->DecKeyStr("short", 8);
        c->EndDecSection();
        c->BeginDecSection("Two");
        c->DecKeyInt("count");
        c->DecKeyStr("empty", 0);
        c->EndDecSection();
        return c;
    }();
    SIniConfigHelper* a = znvfuzz::LoadCfg<SIniConfigHelper>(*ini, nullptr);
    ReadIni(a);
    SIniConfigHelper* b = znvfuzz::LoadCfg<SIniConfigHelper>(*ini, a);
    ReadIni(b);
    for (SIniConfigHelper* c : {a, b})
        if (c != nullptr)
            c->Release();

    // The same bytes go under all three names before the settings are loaded below.
    for (const char* name : {"gamesettings.ini", "ad.ini", "op.ini"})
        znvfuzz::WriteScratchFile(name, data, size);
    SClientSettings settings;
    SLoadClientSettings(nullptr, &settings, 0, nullptr, 0);
    (void)strlen(SGetSvrAdText());
    return 0;
}
