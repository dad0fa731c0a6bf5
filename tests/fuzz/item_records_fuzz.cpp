// Item records: a message walked as item head and record after record (each trailing length
// taken from the bytes), the bag sync fields, an attribute update and a packed-item text, all
// over one input. Without configuration data every item reads as having no template row.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/output.h"
#include "client/core/client_log.h"
#include "client/logic/item/item.h"
#include "client/logic/item/item_mgr.h"
#include "client/logic/item/item_records.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void Put32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Head and record of an item with the given instance flags and trailing part.
std::string Entry(uint32_t flags, const std::string& trailing)
{
    std::string e(ITEM_HEAD_SIZE + ITEM_RECORD_SIZE, '\0');
    e[ITEM_HEAD_SIZE + 2] = 1;
    e[ITEM_HEAD_SIZE + 3] = 2;
    Put32(e, ITEM_HEAD_SIZE + 47, 5);
    Put32(e, ITEM_HEAD_SIZE + 51, 9);
    Put32(e, ITEM_HEAD_SIZE + 58, flags);
    Put32(e, ITEM_HEAD_SIZE + 76, static_cast<uint32_t>(trailing.size()));
    return e + trailing;
}

SStrOutput& Log()
{
    static SStrOutput* log = new SStrOutput();
    return *log;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SSetClientLog(&Log());
    std::string huge = Entry(0, "");
    Put32(huge, ITEM_HEAD_SIZE + 76, 0x7FFFFFF0u);
    znvfuzz::WriteSeeds({
        Entry(ITEM_FLAG_PACKED, "0,1,3,0,1,0|1,4,0,0,5,0") + Entry(0, "abc"),
        Entry(ITEM_FLAG_PACKED, std::string(300, '|')) + huge,
        std::string(55, '\x01') + "1,2,3,4,5,6|7,8\0",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Exactly the input's bytes, so a read past their end shows.
    const std::vector<uint8_t> bytes(data, data + size);
    const uint8_t* p = bytes.data();
    const uint32_t n = static_cast<uint32_t>(size);
    SItem item;
    uint32_t at = 0;
    while (at < n) {
        const uint32_t used = item.ReadSyncMsg(p + at, n - at);
        if (used == 0)
            break;
        at += used;
    }
    // The item's own fields of a bag sync or an attribute update, as the item module decodes them.
    SRecordValues v;
    if (SDecodeRecord(SGetItemRecordSchema(), p, n, v, nullptr)) {
        if (v.GetCategory() == 94 && item.ReadBagSyncData(v))
            item.BeginPackItemIter();
        int32_t delta = 0;
        if (v.GetCategory() == 95) {
            const SItemRecords::SSyncAttr r = SRecordAs<SItemRecords::SSyncAttr>(v);
            item.SetSyncAttr(static_cast<int32_t>(r.attribute), r.value, &delta);
        }
    }
    const std::string text(reinterpret_cast<const char*>(p), size);
    item.ParsePackItems(text.c_str());
    item.BeginPackItemIter();
    item.NextPackItemIter();
    Log().Clear();
    return 0;
}
