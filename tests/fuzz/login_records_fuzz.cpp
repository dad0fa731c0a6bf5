// Login and role records: every reader of the login road over the same record.
#include <cstdint>
#include <cstring>
#include <string>

#include "client/core/login_records.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Hands one input to each reader on its own, so bytes that one refuses still reach the others.
// Results are dropped, which leaves crashes and sanitizer reports as the only verdict. RoleEntry
// builds the fixed-size entries that follow the list head in the first seed: a 17-character name
// fills bytes 0 to 16 with no NUL before the flags at 17, and destroy is stored low byte first, so
// 900 becomes 0x84, 0x03.
std::string RoleEntry(const char* name, uint8_t flags, uint32_t destroy)
{
    std::string e(kRoleEntrySize, '\0');
    memcpy(&e[0], name, strnlen(name, 17));
    e[17] = static_cast<char>(flags);
    e[18] = 2;
    e[19] = 30;
    e[27] = static_cast<char>(destroy & 0xFF);
    e[28] = static_cast<char>(destroy >> 8);
    e[54] = 1;
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The explicit 14 keeps the embedded NULs; built from the bare literal, the string would end
    // after its first byte.
    const std::string head("\x03\x00\x01\x08\x01\x02\xFE\xFF\xFF\xFF\x09\x03\x00\x00", 14);
    znvfuzz::WriteSeeds({
        head + RoleEntry("Alice", 0x05, 0xFFFF) + RoleEntry("ZZZZZZZZZZZZZZZZZ", 0x02, 900),
        std::string("\x03\x01\x05\x01\x02\x03\x04" "extra info\0", 18),
        std::string("\x03\x02\x07", 3),
        std::string("\x03\x04", 2) + std::string("gen-account").append(21, '\0') + std::string("pass\0", 5),
        std::string("\x0B", 1) + std::string("127.0.0.1").append(23, '\0') + std::string("\x10\x27", 2) +
            std::string("ticket").append(26, '\0') + std::string(9, '\x01'),
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint32_t length = static_cast<uint32_t>(size);
    SRoleListMsg list;
    if (SParseRoleList(data, length, &list)) {
        for (uint32_t k = 0; k < list.m_Count; ++k) {
            SClientRoleInfo info;
            SFillRoleInfo(list.GetEntry(k), kRoleEntrySize, static_cast<int32_t>(k), static_cast<int32_t>(k), nullptr, &info);
        }
    }
    SClientRoleInfo info;
    // The raw input goes in as an entry too, so lengths other than kRoleEntrySize get tried, zero
    // included.
    SFillRoleInfo(data, length, 0, 0, nullptr, &info);
    SLoginResultMsg result;
    SParseLoginResult(data, length, &result);
    uint8_t position = 0;
    SParseLoginQueue(data, length, &position);
    SGenAccountMsg account;
    SParseGenAccount(data, length, &account);
    SExchangeOrder order;
    SParseExchangeOrder(data, length, &order);
    return 0;
}
