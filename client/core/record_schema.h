// Server record layouts declared once per module, decoded by one bounded reader, refused on one path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class ILogicModule;
class SRecordValues;
struct SRecordSchema;
bool SDecodeRecord(const SRecordSchema& schema, const uint8_t* data, uint32_t length, SRecordValues& out,
                   const char** failedField);

// What a field of a record holds. Widths and references are in SRecordField.
enum class SRecordFieldKind : uint8_t {
    U8,
    U16,
    U32,
    I16,
    I32,
    Skip,     // width bytes that are not read
    Name,     // width bytes holding a text and its NUL; no NUL inside the field: refused
    NameCut,  // width bytes whose last byte counts as the NUL (a full field is cut, never refused)
    LenText,  // a text of L bytes and its NUL, L the earlier field `ref`; a missing NUL: refused
    CText,    // a text ended by its NUL, of any length; no NUL before the record's end: refused
    Bytes,    // width bytes taken whole (a table of counts, a block of fixed size)
    Block,    // L bytes, L the earlier field `ref`
    Rest,     // the bytes left (texts, strings or packed values that run to the record's end), may be none
    List,     // entries of the layout `entry`, see SRecordListCount
};

// How a list finds its number of entries.
enum class SRecordListCount : uint8_t {
    Exact,       // the earlier field `ref` gives it; more entries than remain: refused
    WhileInside, // at most field `ref` entries, as many whole ones as the record holds; the rest is not read
    Whole,       // as many whole entries as remain; a cut last entry is not read
    Fixed,       // exactly `width` entries, a number the layout fixes; fewer than that: refused
};

struct SRecordLayout;

struct SRecordField {
    const char* name;
    SRecordFieldKind kind;
    uint16_t width;                 // Skip, Name, NameCut, Bytes: bytes; List counted exactly: most entries (0: any);
                                    // List of a fixed number: the entries
    int8_t ref;                     // LenText, Block, List: index of the field holding the length or count
    SRecordListCount count;         // List
    const SRecordLayout* entry;     // List: the layout of one entry (fields only, no category or sub-id)
};

// The fields of one record kind after its category byte (and sub-id byte when the schema has sub-ids).
struct SRecordLayout {
    int32_t key;  // the sub-id, or the category when the schema has no sub-ids
    const SRecordField* fields;
    uint8_t count;
};

// A module's records: the layouts of the categories it takes. Records of a sub-id (or category)
// without a layout are refused, which is how a module ignores what it does not handle.
// Where the record length table fixes a category's length and a layout's fields take less (the
// status record 91: 12 bytes in the table, 11 in its fields), the table holds: the dispatcher drops
// the link for any other length before a layout is looked at, so the layout ends in the unread
// bytes. The layout table test holds every fixed-length layout to the table.
struct SRecordSchema {
    const char* module;  // the name the refusal line starts with
    bool bySubId;        // byte 1 picks the layout; else byte 0 does
    const SRecordLayout* layouts;
    uint16_t count;
};

// Field builders for the tables.
namespace SRecordFields {
constexpr SRecordField U8(const char* n) { return {n, SRecordFieldKind::U8, 1, -1, SRecordListCount::Exact, nullptr}; }
constexpr SRecordField U16(const char* n) { return {n, SRecordFieldKind::U16, 2, -1, SRecordListCount::Exact, nullptr}; }
constexpr SRecordField U32(const char* n) { return {n, SRecordFieldKind::U32, 4, -1, SRecordListCount::Exact, nullptr}; }
constexpr SRecordField I16(const char* n) { return {n, SRecordFieldKind::I16, 2, -1, SRecordListCount::Exact, nullptr}; }
constexpr SRecordField I32(const char* n) { return {n, SRecordFieldKind::I32, 4, -1, SRecordListCount::Exact, nullptr}; }
constexpr SRecordField Skip(uint16_t w) { return {"", SRecordFieldKind::Skip, w, -1, SRecordListCount::Exact, nullptr}; }
constexpr SRecordField Name(const char* n, uint16_t w)
{
    return {n, SRecordFieldKind::Name, w, -1, SRecordListCount::Exact, nullptr};
}
constexpr SRecordField NameCut(const char* n, uint16_t w)
{
    return {n, SRecordFieldKind::NameCut, w, -1, SRecordListCount::Exact, nullptr};
}
constexpr SRecordField LenText(const char* n, int8_t lenField)
{
    return {n, SRecordFieldKind::LenText, 0, lenField, SRecordListCount::Exact, nullptr};
}
constexpr SRecordField CText(const char* n) { return {n, SRecordFieldKind::CText, 0, -1, SRecordListCount::Exact, nullptr}; }
constexpr SRecordField Bytes(const char* n, uint16_t w)
{
    return {n, SRecordFieldKind::Bytes, w, -1, SRecordListCount::Exact, nullptr};
}
constexpr SRecordField Block(const char* n, int8_t lenField)
{
    return {n, SRecordFieldKind::Block, 0, lenField, SRecordListCount::Exact, nullptr};
}
constexpr SRecordField Rest(const char* n) { return {n, SRecordFieldKind::Rest, 0, -1, SRecordListCount::Exact, nullptr}; }
constexpr SRecordField List(const char* n, const SRecordLayout& entry, SRecordListCount how, int8_t countField = -1,
                            uint16_t most = 0)
{
    return {n, SRecordFieldKind::List, most, countField, how, &entry};
}
}  // namespace SRecordFields

template <size_t N>
constexpr SRecordLayout SRecordLayoutOf(int32_t key, const SRecordField (&fields)[N])
{
    return {key, fields, static_cast<uint8_t>(N)};
}
template <size_t N>
constexpr SRecordSchema SRecordSchemaOf(const char* module, bool bySubId, const SRecordLayout (&layouts)[N])
{
    return {module, bySubId, layouts, static_cast<uint16_t>(N)};
}

// A span of a decoded record: texts, strings and packed values. It never reaches past its record.
struct SRecordArea {
    const uint8_t* data = nullptr;
    uint32_t size = 0;

    // The part from `at` on; empty when `at` lies outside.
    SRecordArea From(int64_t at) const;
    // [at, at + n) when it lies wholly inside, else empty.
    SRecordArea Slice(int64_t at, int64_t n) const;
    // The text up to the first NUL, or the whole area when there is none.
    std::string Text() const;
    // Up to `count` NUL-terminated strings one after another while bytes remain; missing ones are
    // empty, the area's end ends the last one.
    std::vector<std::string> Strings(int count) const;
    int32_t PackedLen() const { return static_cast<int32_t>(size); }
    // Decodes the area as whole entries of `layout` one after another and calls fn with each;
    // a cut or malformed entry ends the walk. For a block whose length another field gives.
    template <class F>
    void ForEachEntry(const SRecordLayout& layout, F&& fn) const;
};

constexpr int kRecordMaxFields = 24;

// The decoded fields of one record (or list entry), read by position as the layout's struct
// (SRecordAs). Values point into the record, which lives as long as the handler runs.
class SRecordValues {
public:
    uint8_t GetCategory() const { return m_Category; }
    uint8_t GetSubId() const { return m_SubId; }
    uint32_t GetLength() const { return m_Length; }
    // A list entry's own bytes, or a decoded record's whole bytes: a record nested in it is read
    // whole by its owner (an item, a part that still reads its own records).
    SRecordArea GetSpan() const { return m_Span; }

    // The layout the values were decoded by, and a field by its position in it (SRecordAs).
    const SRecordLayout* GetLayout() const { return m_pLayout; }
    uint32_t NumberAt(int field) const;
    SRecordArea AreaAt(int field) const;

private:
    friend struct SRecordDecoder;
    friend bool SDecodeRecord(const SRecordSchema&, const uint8_t*, uint32_t, SRecordValues&, const char**);
    friend int64_t SDecodeRecordEntry(const SRecordLayout&, const uint8_t*, uint32_t, SRecordValues&);
    struct Value {
        uint32_t u = 0;
        SRecordArea area;
    };

    const SRecordLayout* m_pLayout = nullptr;
    SRecordArea m_Span;
    Value m_Values[kRecordMaxFields];
    uint32_t m_Length = 0;
    uint8_t m_Category = 0;
    uint8_t m_SubId = 0;
};

// Decodes one entry of `layout` at [p, p + n): the bytes it took, or -1 when it is cut or malformed.
int64_t SDecodeRecordEntry(const SRecordLayout& layout, const uint8_t* p, uint32_t n, SRecordValues& out);

template <class F>
void SRecordArea::ForEachEntry(const SRecordLayout& layout, F&& fn) const
{
    uint32_t at = 0;
    while (data && at < size) {
        SRecordValues entry;
        const int64_t used = SDecodeRecordEntry(layout, data + at, size - at, entry);
        if (used <= 0)
            return;
        at += static_cast<uint32_t>(used);
        fn(static_cast<const SRecordValues&>(entry));
    }
}

// Decodes a record by its module's schema. False when it is refused; `failedField` then names the
// field that failed ("sub-id" for a record without a layout).
bool SDecodeRecord(const SRecordSchema& schema, const uint8_t* data, uint32_t length, SRecordValues& out,
                   const char** failedField);

// Decodes the record by the schema, or refuses it with the one refusal line: false then. For a
// module that hands records to a part which is also reached on its own.
bool SDecodeRecordOrRefuse(const SRecordSchema& schema, const uint8_t* data, uint32_t length, SRecordValues& out);

// The one refusal: "<module>: category C sub-id S record of N bytes refused at <field>" to the
// client log, one count on the statistics counter of refused records and on the process total.
void SRefuseRecord(const char* module, uint32_t category, uint32_t sub, uint32_t length, const char* field);
// The same for a record a module reads itself: the category is its first byte where it has one
// (an empty record has none).
inline void SRefuseRecordBytes(const char* module, const uint8_t* msg, uint32_t length, const char* field)
{
    SRefuseRecord(module, msg && length > 0 ? msg[0] : 0, 0, length, field);
}
// Refused records since start (the statistics counter is cleared every frame; this is not).
uint64_t SGetRefusedRecordCount();
// The statistics counter refused records add to.
constexpr uint32_t kStatRefusedRecord = 9;

// Decodes the record by the module's schema and hands the values to its ProcessRecord, or refuses
// it. The logic world's dispatcher and every module that forwards records to a part go through it.
void SDispatchModuleRecord(ILogicModule& module, const uint8_t* data, uint32_t length);

// A layout that ends in a field taking the bytes left (a rest, or a list not counted exactly):
// a record of such a layout may be longer than its fields.
bool SRecordLayoutIsOpen(const SRecordLayout& layout);

// ---- Typed reads: one struct per layout ----
// A layout's struct names the layout's field table and holds one member per field, in the table's
// order: uint32_t for U8, U16 and U32; int32_t for I16 and I32; std::string for the texts;
// SRecordArea for Bytes, Block and Rest; SRecordList for a list; SRecordSkip for a skipped field.
// The compiler holds the struct to the table (a member too many or too few, or of another type,
// does not build); SRecordAs holds the record to the layout.
//   struct SPosPower {
//       static constexpr const auto& kFields = kPosPowerFields;  // {U8("position"), I32("power")}
//       uint32_t position;
//       int32_t power;
//   };
//   const SPosPower r = SRecordAs<SPosPower>(values);

struct SRecordSkip {};

// A decoded list: its entries are read one by one as their layout's struct.
struct SRecordList {
    const SRecordLayout* entry = nullptr;
    SRecordArea area;
    uint32_t count = 0;

    template <class T, class F>
    void Each(F&& fn) const;
};

template <class T>
T SRecordAs(const SRecordValues& values);

namespace SRecordDetail {

struct AnyValue {
    template <class U>
    operator U() const;
};
template <class T, class Seq, class = void>
struct BracedBy : std::false_type {};
template <class T, size_t... I>
struct BracedBy<T, std::index_sequence<I...>, std::void_t<decltype(T{(static_cast<void>(I), AnyValue{})...})>>
    : std::true_type {};

template <class T>
constexpr size_t FieldCount()
{
    return std::extent<std::remove_reference_t<decltype(T::kFields)>>::value;
}

template <class T, size_t I>
auto Field(const SRecordValues& v)
{
    constexpr SRecordFieldKind k = T::kFields[I].kind;
    if constexpr (k == SRecordFieldKind::U8 || k == SRecordFieldKind::U16 || k == SRecordFieldKind::U32)
        return v.NumberAt(static_cast<int>(I));
    else if constexpr (k == SRecordFieldKind::I16 || k == SRecordFieldKind::I32)
        return static_cast<int32_t>(v.NumberAt(static_cast<int>(I)));
    else if constexpr (k == SRecordFieldKind::Name || k == SRecordFieldKind::NameCut ||
                       k == SRecordFieldKind::LenText || k == SRecordFieldKind::CText)
        return v.AreaAt(static_cast<int>(I)).Text();
    else if constexpr (k == SRecordFieldKind::Skip)
        return SRecordSkip{};
    else if constexpr (k == SRecordFieldKind::List)
        return SRecordList{T::kFields[I].entry, v.AreaAt(static_cast<int>(I)), v.NumberAt(static_cast<int>(I))};
    else
        return v.AreaAt(static_cast<int>(I));
}

template <class T, size_t... I>
T Read(const SRecordValues& v, std::index_sequence<I...>)
{
    return T{Field<T, I>(v)...};
}

// The stop of a record read as another layout's struct.
[[noreturn]] void WrongLayout(const SRecordValues& values);

}  // namespace SRecordDetail

template <class T>
T SRecordAs(const SRecordValues& values)
{
    constexpr size_t n = SRecordDetail::FieldCount<T>();
    static_assert(std::is_aggregate<T>::value, "a layout's struct is a plain aggregate");
    static_assert(!SRecordDetail::BracedBy<T, std::make_index_sequence<n + 1>>::value,
                  "a layout's struct has one member per field of its table");
    if (!values.GetLayout() || values.GetLayout()->fields != T::kFields)
        SRecordDetail::WrongLayout(values);
    return SRecordDetail::Read<T>(values, std::make_index_sequence<n>{});
}

template <class T, class F>
void SRecordList::Each(F&& fn) const
{
    uint32_t at = 0;
    for (uint32_t i = 0; i < count && entry && at < area.size; ++i) {
        SRecordValues e;
        const int64_t used = SDecodeRecordEntry(*entry, area.data + at, area.size - at, e);
        if (used <= 0)
            return;
        at += static_cast<uint32_t>(used);
        fn(SRecordAs<T>(e));
    }
}
