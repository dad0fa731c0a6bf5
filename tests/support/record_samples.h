// Records written from a module's declared layouts, for the layout table test and the fuzz seeds.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "client/core/record_schema.h"

namespace znvtest {

// A record written from a layout: counts and lengths 1 (lists not counted exactly hold no entry
// unless `full`), numbers `number` (cut to each field's width), names "a", blocks and bytes of
// `number`'s low byte; a rest of the record holds nothing, or 16 such bytes when `number` is not
// 0. Where a name's or text's NUL can be taken away.
struct SSample {
    std::vector<uint8_t> bytes;
    std::vector<std::pair<size_t, size_t>> unterminate;  // (offset, bytes) to fill with 'x'
};

inline void WriteLayout(const SRecordLayout& layout, bool full, SSample& s, uint32_t number = 0)
{
    std::vector<uint32_t> value(layout.count, number);
    for (uint8_t i = 0; i < layout.count; ++i) {
        const SRecordField& f = layout.fields[i];
        if (f.ref >= 0)
            value[static_cast<size_t>(f.ref)] =
                f.kind == SRecordFieldKind::List && f.count != SRecordListCount::Exact && !full ? 0 : 1;
    }
    for (uint8_t i = 0; i < layout.count; ++i) {
        const SRecordField& f = layout.fields[i];
        switch (f.kind) {
        case SRecordFieldKind::U8:
        case SRecordFieldKind::U16:
        case SRecordFieldKind::U32:
        case SRecordFieldKind::I16:
        case SRecordFieldKind::I32:
            for (uint16_t b = 0; b < f.width; ++b)
                s.bytes.push_back(static_cast<uint8_t>(value[i] >> (8 * b)));
            break;
        case SRecordFieldKind::Skip:
            s.bytes.insert(s.bytes.end(), f.width, 0);
            break;
        case SRecordFieldKind::Bytes:
            s.bytes.insert(s.bytes.end(), f.width, static_cast<uint8_t>(number));
            break;
        case SRecordFieldKind::CText:
            s.unterminate.emplace_back(s.bytes.size(), 2);
            s.bytes.push_back('a');
            s.bytes.push_back(0);
            break;
        case SRecordFieldKind::Name:
        case SRecordFieldKind::NameCut:
            if (f.kind == SRecordFieldKind::Name)
                s.unterminate.emplace_back(s.bytes.size(), f.width);
            s.bytes.push_back('a');
            s.bytes.insert(s.bytes.end(), f.width - 1u, 0);
            break;
        case SRecordFieldKind::LenText:
            s.bytes.push_back('a');
            s.unterminate.emplace_back(s.bytes.size(), 1);
            s.bytes.push_back(0);
            break;
        case SRecordFieldKind::Block:
            s.bytes.push_back(static_cast<uint8_t>(number));
            break;
        case SRecordFieldKind::Rest:
            if (number != 0)
                s.bytes.insert(s.bytes.end(), 16, static_cast<uint8_t>(number));
            break;
        case SRecordFieldKind::List: {
            if (f.count == SRecordListCount::Fixed) {
                for (uint16_t n = 0; n < f.width; ++n)
                    WriteLayout(*f.entry, full, s, number);
                break;
            }
            const bool one = f.count == SRecordListCount::Whole ? full : value[static_cast<size_t>(f.ref)] == 1;
            if (one)
                WriteLayout(*f.entry, full, s, number);
            break;
        }
        }
    }
}

inline SSample Sample(uint8_t category, bool bySubId, const SRecordLayout& layout, bool full, uint32_t number = 0)
{
    SSample s;
    s.bytes.push_back(category);
    if (bySubId)
        s.bytes.push_back(static_cast<uint8_t>(layout.key));
    WriteLayout(layout, full, s, number);
    return s;
}

}  // namespace znvtest
