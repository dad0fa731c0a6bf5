// Tab and INI files: the three text readers over the same bytes, then every read path over
// what they kept (the first row's columns found one by one and together), and the written forms
// parsed once more.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "file/ini_file.h"
#include "file/tab_file.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    znvfuzz::WriteSeeds({
        "Name\tLevel\tNote\r\n0\t1\t0\r\n1\t12\thello world\r\n2\t-7x\t\r\n",
        "a\tb\nc\td\r\ne\r\r\n\tf\t\t",
        "[Version]\r\nAppVersionMajor=1\r\nAppVersionMinor=2\r\n[Cfg]\r\nBaseUrl=http://h/x\r\nEmpty=\r\n",
        "key before=1\r\n[ spaced section ]\r\n k = v \r\n;comment\r\n[x]\r\n",
        std::string(40, '\t') + "\r\n" + std::string(3000, 'x') + "\r\n",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    STabCtrl tab;
    tab.Parse(text.c_str());
    for (int r = 0; r <= tab.GetHeight() + 1 && r < 64; ++r)
        for (int c = 0; c <= tab.GetWidth() + 1 && c < 64; ++c)
            (void)tab.GetInt(r, c, -1);
    std::string written;
    tab.ToText(written);
    STabCtrl again;
    again.Parse(written.c_str());

    STabReadCtrl rtab;
    rtab.Parse(text.c_str());
    rtab.Parse(text.c_str());
    char buffer[16];
    for (int r = 0; r <= rtab.GetHeight() + 1 && r < 64; ++r) {
        for (int c = 0; c <= rtab.GetWidth() + 1 && c < 64; ++c) {
            rtab.GetStr(r, c, "d", buffer, sizeof(buffer));
            (void)rtab.GetStrLen(r, c);
        }
    }
    (void)rtab.FindCol("Name");
    // The columns found together are the ones found one by one: every text of the first row (the
    // first of equal texts), names no column has and no name at all.
    std::vector<const char*> names = {"Name", "", "Level", nullptr, "zz"};
    for (int c = 0; c <= rtab.GetWidth() + 1 && c < 64; ++c) {
        const char* cell = nullptr;
        if (rtab.GetCell(1, c, cell))
            names.push_back(cell);
    }
    std::vector<int32_t> cols(names.size(), -2);
    rtab.FindCols(names.data(), names.size(), cols.data());
    for (size_t i = 0; i < names.size(); ++i)
        if (cols[i] != (names[i] != nullptr ? rtab.FindCol(names[i]) : -1))
            abort();

    SIniCtrl ini;
    ini.Parse(text.c_str());
    ini.RestartIterSec();
    for (int i = 0; i < ini.GetSecNum() && i < 64; ++i)
        (void)ini.NextIterSec();
    (void)ini.GetInt("[Version]", "AppVersionMajor", 0);
    ini.ToText(written);
    SIniCtrl iniAgain;
    iniAgain.Parse(written.c_str());
    return 0;
}
