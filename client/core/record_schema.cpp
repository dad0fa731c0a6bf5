// The one bounded reader of server records: layouts in, decoded values or one refusal line out.
#include "client/core/record_schema.h"

#include "base/assert.h"
#include <cstring>

#include "base/ef_stat.h"
#include "client/core/client_log.h"
#include "client/core/logic_module.h"

namespace {

// Raised once per SRefuseRecord call and by nothing else, so a record that only SDecodeRecord
// turns down is not counted until its caller reports it.
uint64_t g_RefusedRecords = 0;

// Builds the number byte by byte, so neither alignment nor the host's byte order matters: bytes 34
// 12 with width 2 give 0x1234. Width may be at most 4, as a longer shift is undefined, and the
// caller has checked that the bytes are there.
uint32_t LoadLe(const uint8_t* p, uint32_t width)
{
    uint32_t v = 0;
    for (uint32_t i = 0; i < width; ++i)
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

}  // namespace

struct SRecordDecoder {
    // Decodes `layout` over [p, p + n). Returns the bytes taken, or with `failed` set -1 for bytes
    // that run out and -2 for a text without its NUL.
    static int64_t Decode(const SRecordLayout& layout, const uint8_t* p, uint32_t n, SRecordValues& out,
                          const char*& failed)
    {
        // Set before any field is read, because NumberAt and AreaAt check their index against this
        // layout.
        out.m_pLayout = &layout;
        // A layout table's fault is the program's, never the record's: it stops instead of
        // refusing every record of the kind.
        ZNV_ASSERT(layout.count <= kRecordMaxFields, "a layout fits the decoded values' table",
                   "layout %d has %d fields, the table %d", static_cast<int>(layout.key),
                   static_cast<int>(layout.count), kRecordMaxFields);
        // Stays at or below n: each case compares its need with remain before it advances, so n -
        // at cannot wrap.
        uint32_t at = 0;
        for (uint8_t i = 0; i < layout.count; ++i) {
            const SRecordField& f = layout.fields[i];
            SRecordValues::Value& v = out.m_Values[i];
            // SDecodeRecordEntry does not clear its out, so without this reset a reused object
            // could show an area from an earlier decode behind a plain number.
            v = SRecordValues::Value();
            const uint32_t remain = n - at;
            // Set ahead of the read, so each refusal in the switch already has its field's name.
            failed = f.name;
            switch (f.kind) {
            case SRecordFieldKind::U8:
            case SRecordFieldKind::U16:
            case SRecordFieldKind::U32:
            case SRecordFieldKind::I32:
                if (remain < f.width)
                    return -1;
                v.u = LoadLe(p + at, f.width);
                at += f.width;
                break;
            case SRecordFieldKind::I16:
                if (remain < 2)
                    return -1;
                // The int16_t step extends the sign: bytes FE FF load as 0xFFFE, become -2 and are
                // stored as 0xFFFFFFFE, which the typed read casts back to -2. Without it the
                // value would be 65534.
                v.u = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(LoadLe(p + at, 2))));
                at += 2;
                break;
            case SRecordFieldKind::Skip:
            case SRecordFieldKind::Bytes:
                if (remain < f.width)
                    return -1;
                v.area.data = p + at;
                v.area.size = f.width;
                at += f.width;
                break;
            case SRecordFieldKind::CText: {
                const void* nul = std::memchr(p + at, 0, remain);
                // Nothing left is a cut (-1), bytes without a NUL are malformed (-2). Lists depend
                // on the difference: a cut entry may end one quietly, a malformed one refuses the
                // record.
                if (!nul)
                    return remain == 0 ? -1 : -2;
                v.area.data = p + at;
                v.area.size = static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - (p + at));
                // The size leaves out the NUL but the step covers it: "ab" and its NUL give size 2
                // and move on by 3.
                at += v.area.size + 1;
                break;
            }
            case SRecordFieldKind::Name:
            case SRecordFieldKind::NameCut: {
                // Width 0 has no room for a NUL, and for NameCut the width - 1u below would wrap.
                if (remain < f.width || f.width == 0)
                    return -1;
                // With width 16, NameCut searches 15 bytes and takes all 15 when none is a NUL,
                // whatever the last byte holds; Name searches all 16 and refuses when it finds
                // none.
                const uint32_t limit = f.kind == SRecordFieldKind::NameCut ? f.width - 1u : f.width;
                const void* nul = std::memchr(p + at, 0, limit);
                if (!nul && f.kind == SRecordFieldKind::Name)
                    return -2;
                v.area.data = p + at;
                v.area.size = nul ? static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - (p + at)) : limit;
                at += f.width;
                break;
            }
            case SRecordFieldKind::LenText:
            case SRecordFieldKind::Block: {
                ZNV_ASSERT(f.ref >= 0 && f.ref < i, "a length comes from an earlier field",
                           "field \"%s\" of layout %d refers to %d", f.name, static_cast<int>(layout.key),
                           static_cast<int>(f.ref));
                const uint32_t len = out.m_Values[f.ref].u;
                // 64 bits keep the sum from wrapping: a length of 0xFFFFFFFF plus the NUL would be
                // 0 in 32 bits and pass the check below.
                const uint64_t need = static_cast<uint64_t>(len) + (f.kind == SRecordFieldKind::LenText ? 1u : 0u);
                if (need > remain)
                    return -1;
                // The index is inside the record because need, which counts this byte, fits in
                // remain. A NUL earlier in the text is accepted, and Text() then ends there.
                if (f.kind == SRecordFieldKind::LenText && p[at + len] != 0)
                    return -2;
                v.area.data = p + at;
                v.area.size = len;
                v.u = len;
                at += static_cast<uint32_t>(need);
                break;
            }
            case SRecordFieldKind::Rest:
                v.area.data = p + at;
                v.area.size = remain;
                at = n;
                break;
            case SRecordFieldKind::List: {
                const bool fixed = f.count == SRecordListCount::Fixed;
                ZNV_ASSERT(f.entry && (f.count == SRecordListCount::Whole || fixed || (f.ref >= 0 && f.ref < i)),
                           "a list has an entry layout and its count in an earlier field",
                           "list \"%s\" of layout %d: entry %s, count field %d", f.name,
                           static_cast<int>(layout.key), f.entry ? "set" : "none", static_cast<int>(f.ref));
                const bool exact = f.count == SRecordListCount::Exact || fixed;
                // The field width has two meanings here: for a fixed list it is the number of
                // entries, for an exact one only a ceiling. An exact list with width 10 and a
                // count field of 12 is refused.
                const uint32_t most = f.count == SRecordListCount::Whole ? UINT32_MAX
                                      : fixed                            ? f.width
                                                                         : out.m_Values[f.ref].u;
                // A count above the list's bound is refused before any entry is read.
                if (f.count == SRecordListCount::Exact && f.width != 0 && most > f.width)
                    return -1;
                uint32_t taken = 0, used = 0;
                while (taken < most && used < remain) {
                    SRecordValues entry;
                    const char* inner = nullptr;
                    // The decoded entry is thrown away; only its size and validity count. Readers
                    // decode the entries again from the area, through SRecordList::Each.
                    const int64_t size = Decode(*f.entry, p + at + used, remain - used, entry, inner);
                    // A cut entry ends a list that is not counted exactly; a malformed one never.
                    if (size < 0) {
                        if (exact || size == -2) {
                            // The inner name points at the entry's field that failed, which says
                            // more than the list's name.
                            failed = inner;
                            return size;
                        }
                        // The cut bytes stay out of used: with 4-byte entries and 10 bytes left,
                        // the list takes 2 entries and 8 bytes.
                        break;
                    }
                    used += static_cast<uint32_t>(size);
                    ++taken;
                    if (size == 0)
                        break;  // an entry of no bytes cannot advance
                }
                failed = f.name;
                if (exact && taken < most)
                    return -1;
                // The entries really taken, not the number the count field claimed, so count and
                // area agree for the reader.
                v.u = taken;
                v.area.data = p + at;
                v.area.size = used;
                at += used;
                break;
            }
            }
        }
        failed = nullptr;
        return at;
    }
};

// ---- SRecordArea ----

SRecordArea SRecordArea::From(int64_t at) const { return Slice(at, static_cast<int64_t>(size) - at); }

SRecordArea SRecordArea::Slice(int64_t at, int64_t n) const
{
    SRecordArea a;
    // The order of the tests matters: at is known to be within size before size - at is formed,
    // and n is compared with that difference so that at + n is never computed. In 10 bytes,
    // Slice(8, 2) gives the last two and Slice(8, 3) an empty area.
    if (!data || at < 0 || n <= 0 || at > static_cast<int64_t>(size) || n > static_cast<int64_t>(size) - at)
        return a;
    a.data = data + at;
    a.size = static_cast<uint32_t>(n);
    return a;
}

std::string SRecordArea::Text() const
{
    if (!data)
        return std::string();
    const void* nul = std::memchr(data, 0, size);
    return std::string(reinterpret_cast<const char*>(data),
                       nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : size);
}

std::vector<std::string> SRecordArea::Strings(int count) const
{
    std::vector<std::string> out(count > 0 ? static_cast<size_t>(count) : 0);
    uint32_t at = 0;
    for (int i = 0; i < count && at < size; ++i) {
        out[static_cast<size_t>(i)] = Slice(at, size - at).Text();
        // Steps over the string's NUL. A last string without one moves at past size, which ends
        // the loop.
        at += static_cast<uint32_t>(out[static_cast<size_t>(i)].size()) + 1;
    }
    return out;
}

// ---- SRecordValues ----

uint32_t SRecordValues::NumberAt(int field) const
{
    ZNV_ASSERT(m_pLayout && field >= 0 && field < m_pLayout->count, "a field inside the layout", "field %d of %d",
               field, m_pLayout ? static_cast<int>(m_pLayout->count) : -1);
    return m_Values[field].u;
}

SRecordArea SRecordValues::AreaAt(int field) const
{
    ZNV_ASSERT(m_pLayout && field >= 0 && field < m_pLayout->count, "a field inside the layout", "field %d of %d",
               field, m_pLayout ? static_cast<int>(m_pLayout->count) : -1);
    return m_Values[field].area;
}

void SRecordDetail::WrongLayout(const SRecordValues& values)
{
    const SRecordLayout* layout = values.GetLayout();
    SAssertFailed("values.GetLayout()->fields == T::kFields", __FILE__, __LINE__,
                  "a record is read as its own layout's struct", "layout %d, category %u sub-id %u",
                  layout ? static_cast<int>(layout->key) : -1, static_cast<unsigned>(values.GetCategory()),
                  static_cast<unsigned>(values.GetSubId()));
}

int64_t SDecodeRecordEntry(const SRecordLayout& layout, const uint8_t* p, uint32_t n, SRecordValues& out)
{
    const char* failed = nullptr;
    const int64_t size = SRecordDecoder::Decode(layout, p, n, out, failed);
    // Cut and malformed become the same -1, so those who walk entries stop alike at both. The span
    // is set only on success.
    if (size < 0)
        return -1;
    out.m_Span.data = p;
    out.m_Span.size = static_cast<uint32_t>(size);
    return size;
}

// ---- decoding and refusal ----

bool SDecodeRecord(const SRecordSchema& schema, const uint8_t* data, uint32_t length, SRecordValues& out,
                   const char** failedField)
{
    // Stands for a null record, one shorter than its header and a key without a layout; once a
    // layout is found, Decode replaces it.
    const char* failed = schema.bySubId ? "sub-id" : "category";
    out = SRecordValues();
    out.m_Length = length;
    const uint32_t header = schema.bySubId ? 2u : 1u;
    // Category and sub-id are filled in before anything can be refused, so the refusal line can
    // show them.
    if (data && length >= 1)
        out.m_Category = data[0];
    if (data && length >= 2 && schema.bySubId)
        out.m_SubId = data[1];
    const SRecordLayout* layout = nullptr;
    if (data && length >= header) {
        const int32_t key = schema.bySubId ? data[1] : data[0];
        // The first layout with the key wins, so a second one with the same key is never reached.
        for (uint16_t i = 0; i < schema.count && !layout; ++i)
            if (schema.layouts[i].key == key)
                layout = &schema.layouts[i];
    }
    if (layout) {
        out.m_Span.data = data;
        out.m_Span.size = length;
        const int64_t used = SRecordDecoder::Decode(*layout, data + header, length - header, out, failed);
        // A closed layout must use up the record: with a 2-byte header and 12 bytes in all, fields
        // that take 9 are refused at "end". An open layout may leave a tail unread.
        if (used >= 0 && static_cast<uint32_t>(used) != length - header && !SRecordLayoutIsOpen(*layout))
            failed = "end";
        else if (used >= 0) {
            if (failedField)
                *failedField = nullptr;
            return true;
        }
    }
    if (failedField)
        *failedField = failed;
    return false;
}

void SRefuseRecord(const char* module, uint32_t category, uint32_t sub, uint32_t length, const char* field)
{
    ++g_RefusedRecords;
    if (SEFStatMgr* stats = SGetEFStatMgr())
        stats->AddSpan(kStatRefusedRecord, 0);
    // A null module would be undefined in std::string, so it becomes an empty text. Skipped fields
    // have an empty name, for which the line says "field".
    const std::string line = std::string(module ? module : "") + ": category " + std::to_string(category) +
                             " sub-id " + std::to_string(sub) + " record of " + std::to_string(length) +
                             " bytes refused at " + (field && *field ? field : "field");
    SClientLog(kLogClient, "%s", line.c_str());
}

uint64_t SGetRefusedRecordCount() { return g_RefusedRecords; }

bool SRecordLayoutIsOpen(const SRecordLayout& layout)
{
    // Without this test an empty layout would index the field before its table. It counts as
    // closed, so it accepts only a bare header.
    if (layout.count == 0)
        return false;
    const SRecordField& last = layout.fields[layout.count - 1];
    return last.kind == SRecordFieldKind::Rest ||
           (last.kind == SRecordFieldKind::List && last.count != SRecordListCount::Exact &&
            last.count != SRecordListCount::Fixed);
}

namespace {

void DecodeAndProcess(ILogicModule& module, const SRecordSchema& schema, const uint8_t* data, uint32_t length)
{
    // The values live for this call only and point into data, so a module must copy whatever it
    // keeps beyond ProcessRecord.
    SRecordValues values;
    if (SDecodeRecordOrRefuse(schema, data, length, values))
        module.ProcessRecord(values);
}

}  // namespace

bool SDecodeRecordOrRefuse(const SRecordSchema& schema, const uint8_t* data, uint32_t length, SRecordValues& out)
{
    const char* failed = nullptr;
    if (SDecodeRecord(schema, data, length, out, &failed))
        return true;
    SRefuseRecord(schema.module, data && length ? data[0] : 0, out.GetSubId(), length, failed);
    return false;
}

void SDispatchModuleRecord(ILogicModule& module, const uint8_t* data, uint32_t length)
{
    // A module with a schema gets decoded values or nothing; one without gets the raw bytes and
    // does its own checks.
    if (const SRecordSchema* schema = module.GetRecordSchema())
        DecodeAndProcess(module, *schema, data, length);
    else
        module.ProcessSvrMsg(data, length);
}

void ILogicModule::ProcessSvrMsg(const uint8_t* data, uint32_t length)
{
    // Gives a direct call the same decoding as the dispatcher. Without a schema the record is
    // passed over here, with no refusal line and no count.
    if (const SRecordSchema* schema = GetRecordSchema())
        DecodeAndProcess(*this, *schema, data, length);
}
