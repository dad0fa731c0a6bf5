// Game text and chat label commands: any bytes through the translator's reader (written back)
// and the label parser give a result, never a crash.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/log_sink.h"
#include "tests/fuzz/fuzz_support.h"
#include "ui/gameui/richtext/lable_parser.h"
#include "ui/gameui/richtext/translator.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SSetLogEcho(kLogRichText, false);
    // The seeds hold both sides of this code page: E4 BD A0 is one valid UTF-8 character, FF FE is
    // not valid UTF-8.
    SLOSetCodePage("UTF-8");
    znvfuzz::WriteSeeds({
        "<CI=1|2|3|4|5|6|ff00ff>",
        "<I=a|b|c|d>",
        "<M=80000000>",
        "< C= 7|8>",
        "<REP=1|2|3|4|name|who>",
        "<C3CD=1|2|3|c|d>",
        "<MT=1|2|3|ff|\xE4\xBD\xA0>",
        "<PL=3|\xFF\xFE>",
        "<CT=Hello|FF00FF00|3>",
        "<S=Slash|10|12>",
        "<URL=http://x|1f|20>",
        "<M=3|4|Town>",
        "/say hello world",
        "1|2|3|4",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Holds all the bytes, but the calls below take c_str(), so they see the text only up to its
    // first zero byte.
    std::string text(reinterpret_cast<const char*>(data), size);
    SUITranslator& t = SUITranslator::Instance();
    // Bound by reference, not copied; the reads of e all come before the next parse calls on the
    // translator.
    SLOElemInfo& e = t.TextToElemInfo(text.c_str());
    std::string written = t.ElemInfoToText(e, '\xFF');
    t.GetAnsiContext(e);
    t.GetAnsiDescription(e);
    // The count used as an index is one past the last number, which has to read as 0. The abort
    // makes any other value a finding for libFuzzer.
    if (t.ElemInfoToUIntByIdx(e, t.GetElemInfoUIntCount(e)) != 0)
        abort();
    t.ParseItemType(text.c_str());
    t.ParseCommand(text.c_str());
    SUILableInfo& info = SUILableParser::Instance().ParseText(text.c_str());
    // A label type lies in -1 to 12, whatever the text was.
    if (info.m_Type < -1 || info.m_Type > 12)
        abort();
    return 0;
}
