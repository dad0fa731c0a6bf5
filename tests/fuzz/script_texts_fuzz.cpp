// The script texts ("<word>_<n>_res.txt" in their folder): any bytes as the file of a number the
// input picks, beside a folder standing where another file belongs, read at preload through the
// folder's listing; every line of every slot read back, in range and out of it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/core/small_text_tables.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

const char* const kScriptTextWords[SToolTxt::CATEGORY_COUNT] = {"dlg", "task", "ai", "status", "movie", "func"};

std::string ScriptTextName(int category, int number)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s_%d_res.txt", kScriptTextWords[category - 1], number);
    return name;
}

void ReadBack(const SToolTxt& texts, int category, int number)
{
    const int32_t categories[] = {0, category, SToolTxt::CATEGORY_COUNT + 1};
    const int32_t numbers[] = {0, 1, number, SToolTxt::FILE_COUNT - 1, SToolTxt::FILE_COUNT, SToolTxt::FILE_COUNT + 1};
    for (int32_t c : categories)
        for (int32_t n : numbers)
            for (int32_t line = -1; line <= SToolTxt::LINE_COUNT; ++line) {
                const char* t = texts.GetText(c, n, line);
                if (t == nullptr || std::strlen(t) >= SToolTxt::POOL_BLOCK)
                    abort();
            }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The first two bytes pick the file (category, number); the rest is the file.
    znvfuzz::WriteSeeds({
        std::string("\x00\x00", 2) + "id\ttext\r\n0\t0\r\n1\tHello\r\n",
        std::string("\x05\x7f", 2) + "id\ttext\r\n" + std::string(40, '\n') + "9\t" + std::string(3000, 'w') + "\r\n",
        std::string("\x02\xff", 2) + "\t\t\t\r\n\r\n1\r\n2\t\xE4\xBD\xA0\t3\r\n",
    });
    if (chdir(znvfuzz::ScratchDir().c_str()) != 0)
        abort();
    mkdir("scriptres", 0755);
    // A folder where a file belongs is no file to read.
    mkdir(("scriptres/" + ScriptTextName(2, 7)).c_str(), 0755);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int category = 1 + data[0] % SToolTxt::CATEGORY_COUNT;
    const int number = 1 + (data[1] * 13) % (SToolTxt::FILE_COUNT - 1);
    const std::string name = "scriptres/" + ScriptTextName(category, number);
    if (name == "scriptres/" + ScriptTextName(2, 7))
        return 0;
    znvfuzz::WriteScratchFile(name.c_str(), data + 2, size - 2);
    SToolTxt* texts = new SToolTxt("scriptres");
    texts->Preload();
    ReadBack(*texts, category, number);
    // Read again over what the first read kept.
    texts->Preload();
    ReadBack(*texts, category, number);
    texts->Release();
    unlink(name.c_str());
    return 0;
}
