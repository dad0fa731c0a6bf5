// The chat text filter and the string resources: the input up to its first NUL is the table file
// (filter words and patterns, or the string table), the rest NUL-separated texts checked, masked
// and named through the filter, and codes asked of every string accessor.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "client/core/string_res.h"
#include "client/core/text_filter.h"
#include "file/tab_file.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// A table written by the tab writer, rows of cells from the first row.
std::string Table(const std::vector<std::vector<std::string>>& rows)
{
    STabCtrl tab;
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            tab.WriteVal(static_cast<int>(r + 1), static_cast<int>(c + 1), rows[r][c].c_str());
    std::string text;
    tab.ToText(text);
    return text;
}

// Reads up to four bytes at i, lowest first: 0C 00 00 00 gives 12. Bytes past the end count as
// zero, so a short tail still makes a code.
uint32_t Code(const std::string& text, size_t i)
{
    uint32_t v = 0;
    for (size_t k = 0; k < 4 && i + k < text.size(); ++k)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(text[i + k])) << (8 * k);
    return v;
}

void AskStrings(SStringRes* res, uint32_t c)
{
    // Random codes are mostly huge, so each is also asked cut to 0..2047, where tables are
    // likelier to have entries: 0xFFFFFFFF becomes 2047.
    const uint32_t small = c & 0x7FF;
    for (uint32_t v : {c, small}) {
        (void)res->IdToText(v);
        (void)res->LoginCode2Msg(v);
        (void)res->ProfName(v);
        (void)res->SexName(v);
        (void)res->DateUnitName(v);
        (void)res->TimeUnitName(v);
        (void)res->DayPeriodName(v);
        (void)res->ChatRoomName(v);
        (void)res->ItemResSring(v);
        (void)res->ItemResStringId(v);
        (void)res->MoneyName(v);
        (void)res->ExpChangeText(v);
        (void)res->CombatStringId(v);
        (void)res->SocialStringId(v);
        (void)res->SignupStringId(v);
        (void)res->MsgStringId(v);
        (void)res->OpResultStringId(v);
        (void)res->DefFriendGroupName(v);
        (void)res->IbResultStringId(v);
        (void)res->WeaponTypeName(static_cast<int32_t>(v));
        (void)res->DamageTypeName(v);
        (void)res->DamageTypeNegativeName(v);
        (void)res->ItemPartName(v);
        (void)SStringRes::DayPeriodOfHour(v);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::vector<std::vector<std::string>> filter = {{"Kind", "Word", "Category"}, {"0", "", "0"}};
    filter.push_back({"0", "bad", "0"});
    filter.push_back({"0", "\xB0\xA1\xB0\xA2", "0"});
    filter.push_back({"0", "evil", "1"});
    filter.push_back({"0", "zz", "2"});
    filter.push_back({"1", "^ab+c$", "1"});
    filter.push_back({"1", "(x|y)*[0-9]?z.", "2"});
    filter.push_back({"1", "GM", "1"});
    // The leading NUL ends the table in the input; the others part the texts, and the last text
    // needs none.
    const std::string texts = std::string(1, '\0') + "so b a d" + '\0' + "abbbc" + '\0' + "\xB0\xA1\xB0\xA2 evil" + '\0' +
                              "xyxy9zq" + '\0' + "GM name";
    std::vector<std::vector<std::string>> strings = {{"STRING"}, {"0"}};
    for (int i = 1; i <= 40; ++i)
        strings.push_back({"s" + std::to_string(i)});
    std::string codes(1, '\0');
    // The strings end at s40, so 39, 40 and 41 lie around the end of the table. Each code is
    // written lowest byte first, as Code reads it.
    for (uint32_t c : {0u, 1u, 12u, 13u, 39u, 40u, 41u, 0xFFFFFFFFu})
        for (int k = 0; k < 4; ++k)
            codes.push_back(static_cast<char>((c >> (8 * k)) & 0xFF));
    znvfuzz::WriteSeeds({Table(filter) + texts, Table(strings) + codes});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\0');
    const std::string table = input.substr(0, cut);
    // Without a NUL the whole input is the table and rest is empty; adding 1 to npos would wrap to
    // 0 and repeat the table as texts.
    const std::string rest = cut == std::string::npos ? std::string() : input.substr(cut + 1);
    const std::string path = znvfuzz::WriteScratchFile("table.txt", reinterpret_cast<const uint8_t*>(table.data()), table.size());

    STextFilter* filter = new STextFilter(path.c_str());
    if (filter->Load(nullptr)) {
        size_t at = 0;
        // The test is <= so that an empty rest still gives one empty text, and "a" followed by a
        // NUL gives "a" and then an empty one.
        while (at <= rest.size()) {
            size_t end = rest.find('\0', at);
            if (end == std::string::npos)
                end = rest.size();
            std::string text = rest.substr(at, end - at);
            // The seeds use categories 0 to 2; -1 and 3 try one on either side.
            for (int32_t category = -1; category <= 3; ++category)
                (void)filter->IsTextPass(text.c_str(), category);
            (void)filter->IsNamePass(text.c_str());
            (void)STextFilterFindText(table.c_str(), text.c_str());
            (void)filter->FilterText(&text[0], '*');
            at = end + 1;
        }
    }
    filter->Release();

    // The same file is now read as a string table, whether or not the filter accepted it.
    SStringResCreator creator;
    creator.SetFilePath(path.c_str());
    SStringRes* res = static_cast<SStringRes*>(creator.CreateCfg());
    res->Preload();
    if (res->Load(nullptr))
        for (size_t i = 0; i < rest.size() && i < 64; i += 4)
            AskStrings(res, Code(rest, i));
    res->Release();
    return 0;
}
