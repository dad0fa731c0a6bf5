// Server record layouts: every layout a module of the world declares decodes at its length and is
// refused one byte short, one byte long (unless its last field takes the rest) and with a name
// lacking its NUL; a refusal is one log line and one count. The decoder's list rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/ef_stat.h"
#include "base/output.h"
#include "client/core/client_communication.h"
#include "client/core/client_log.h"
#include "client/core/logic_world.h"
#include "client/core/login_records.h"
#include "client/core/record_schema.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/record_samples.h"

namespace {

using znvtest::SSample;
using znvtest::Sample;

// Builds a real logic world for each fixture test, gathers the record layouts its category modules
// declare plus the login and exchange ones, and feeds sample bytes to the decoder and the
// dispatcher. Decoding alone shows whether bytes fit a layout; dispatching shows the log line and
// counters of a refusal, kept in objects the fixture installs globally around the world's
// lifetime. The decoder tests need no world: they decode hand-written bytes against small
// constexpr schemas. Death tests cover misuse by the program itself, which stops it instead of
// refusing the record.
struct SDeclared {
    uint8_t category;
    const SRecordSchema* schema;
    const SRecordLayout* layout;
    IClientLogicModule* module;
};

// For a category module's schema without sub-ids the key is the category, so both numbers of the
// label are equal.
std::string Describe(const SDeclared& d)
{
    return std::string(d.schema->module) + " " + std::to_string(d.category) + "/" + std::to_string(d.layout->key);
}

class RecordSchemaTest : public ::testing::Test {
protected:
    // The log and the statistics go in before the world is built, so that whatever it reports from
    // its construction on reaches the fixture's own objects.
    void SetUp() override
    {
        SSetClientLog(&m_Log);
        SSetEFStatMgr(&m_Stats);
        m_pWorld = new SClientLogicWorld(znvtest::LogicWorldLinks());
        for (int c = 0; c < SClientLogicWorld::CATEGORY_COUNT; ++c) {
            IClientLogicModule* m = m_pWorld->GetCategoryModule(c);
            const SRecordSchema* schema = m ? m->GetRecordSchema() : nullptr;
            if (!schema)
                continue;
            // With sub-ids the keys are sub-ids, so the whole schema belongs to the category.
            // Without them a key is a category, and a module serving several categories would
            // otherwise have its layouts listed under the wrong ones.
            for (uint16_t i = 0; i < schema->count; ++i)
                if (schema->bySubId || schema->layouts[i].key == c)
                    m_Declared.push_back({static_cast<uint8_t>(c), schema, &schema->layouts[i], m});
        }
        // The login messages and the exchange order, which the login module reads by its state.
        const SRecordSchema& login = SGetLoginRecordSchema();
        // The null module makes ExpectRefusedOnce call the decoder's refusing entry point instead
        // of dispatching.
        for (uint16_t i = 0; i < login.count; ++i)
            m_Declared.push_back({S2C_LOGIN, &login, &login.layouts[i], nullptr});
        const SRecordSchema& exchange = SGetExchangeRecordSchema();
        m_Declared.push_back({S2C_EXCHANGE, &exchange, &exchange.layouts[0], nullptr});
    }
    // The world goes first, while the log and statistics it may still use are installed. The
    // globals are then cleared because they point into this fixture, which is about to be
    // destroyed.
    void TearDown() override
    {
        delete m_pWorld;
        SSetEFStatMgr(nullptr);
        SSetClientLog(nullptr);
    }

    // The null last argument means that the name of the failing field is not asked for; the result
    // alone matters here.
    bool Decodes(const SDeclared& d, const std::vector<uint8_t>& bytes)
    {
        SRecordValues v;
        return SDecodeRecord(*d.schema, bytes.data(), static_cast<uint32_t>(bytes.size()), v, nullptr);
    }

    // Dispatches a record that must be refused: one line naming it, one count more.
    void ExpectRefusedOnce(const SDeclared& d, const std::vector<uint8_t>& bytes, const std::string& what)
    {
        // The log is emptied and both counters are read on entry, so earlier decodes and refusals
        // in the same test do not disturb the comparison.
        m_Log.Clear();
        const uint64_t before = SGetRefusedRecordCount();
        const int64_t statBefore = m_Stats.GetCounter(kStatRefusedRecord).count;
        // A module's record takes the whole dispatch path. The login and exchange records have no
        // module here, so the decode-or-refuse step is called directly.
        if (d.module) {
            SDispatchModuleRecord(*d.module, bytes.data(), static_cast<uint32_t>(bytes.size()));
        } else {
            SRecordValues v;
            SDecodeRecordOrRefuse(*d.schema, bytes.data(), static_cast<uint32_t>(bytes.size()), v);
        }
        const std::string log = m_Log.GetString();
        // The expected head stops before the sub-id's number, because a shortened record may no
        // longer carry one and the line then shows 0.
        const std::string head = std::string(d.schema->module) + ": category " + std::to_string(d.category) +
                                 " sub-id ";
        // Position 0 means the log starts with this head, so no other line came before it.
        EXPECT_EQ(0u, log.find(head)) << Describe(d) << " " << what << ": " << log;
        EXPECT_NE(std::string::npos, log.find(" record of " + std::to_string(bytes.size()) + " bytes refused at "))
            << Describe(d) << " " << what << ": " << log;
        // One newline in the whole log proves that the refusal was reported once, not again by a
        // second layer.
        EXPECT_EQ(1, std::count(log.begin(), log.end(), '\n')) << Describe(d) << " " << what << ": " << log;
        // The plain counter and the statistics entry are separate tallies, and one refusal must
        // move both by one.
        EXPECT_EQ(before + 1, SGetRefusedRecordCount()) << Describe(d) << " " << what;
        EXPECT_EQ(statBefore + 1, m_Stats.GetCounter(kStatRefusedRecord).count) << Describe(d) << " " << what;
    }

    SStrOutput m_Log;
    SEFStatMgr m_Stats;
    SClientLogicWorld* m_pWorld = nullptr;
    // Filled by SetUp. The module pointers come from m_pWorld, so the entries must not be
    // dispatched once TearDown has deleted it.
    std::vector<SDeclared> m_Declared;
};

TEST_F(RecordSchemaTest, EveryDeclaredRecordDecodesAtItsLengthAndIsRefusedOffIt)
{
    // An empty list would let the loop below pass without checking a single layout.
    ASSERT_FALSE(m_Declared.empty());
    std::set<std::string> modules;
    for (const SDeclared& d : m_Declared) {
        modules.insert(d.schema->module);
        // The last argument chooses a sample without list entries; the sample with entries follows
        // further down.
        const SSample exact = Sample(d.category, d.schema->bySubId, *d.layout, false);
        EXPECT_TRUE(Decodes(d, exact.bytes)) << Describe(d) << " at " << exact.bytes.size() << " bytes";

        // Dropping the last byte relies on the sample holding at least its category byte. A
        // one-byte sample leaves an empty vector, which is still decoded but not dispatched.
        std::vector<uint8_t> shorter(exact.bytes.begin(), exact.bytes.end() - 1);
        EXPECT_FALSE(Decodes(d, shorter)) << Describe(d);
        // A record of its category byte alone has no shorter form that names its category.
        if (!shorter.empty())
            ExpectRefusedOnce(d, shorter, "one byte short");

        // One zero byte is appended. A closed layout must notice that input remains after its last
        // field, while an open one absorbs it.
        std::vector<uint8_t> longer = exact.bytes;
        longer.push_back(0);
        if (SRecordLayoutIsOpen(*d.layout)) {
            // The byte joins the rest: strings, packed values or entries cut short.
            EXPECT_TRUE(Decodes(d, longer)) << Describe(d);
        } else {
            EXPECT_FALSE(Decodes(d, longer)) << Describe(d);
            ExpectRefusedOnce(d, longer, "one byte long");
        }

        // A layout of a category the length table fixes takes exactly that length.
        const int32_t fixed = d.category <= 130 ? SGetRecordLength(d.category) : -1;
        // -1 stands for a category without a fixed length; categories above 130 are not looked up
        // at all.
        if (fixed != -1) {
            // An open layout may be shorter than the fixed length since its last field takes up
            // the difference, so its smallest sample has to fit within that length rather than
            // equal it.
            if (SRecordLayoutIsOpen(*d.layout))
                EXPECT_LE(exact.bytes.size(), static_cast<size_t>(fixed)) << Describe(d);
            else
                EXPECT_EQ(static_cast<size_t>(fixed), exact.bytes.size()) << Describe(d);
        }

        const SSample full = Sample(d.category, d.schema->bySubId, *d.layout, true);
        EXPECT_TRUE(Decodes(d, full.bytes)) << Describe(d) << " with list entries";
        // Each pair is the offset and size of one text. Overwriting the whole span with 'x' leaves
        // no NUL inside it: offset 2 with size 3 changes bytes 2 to 4. The record's length stays
        // the same, so the refusal can't come from the length.
        for (const auto& u : full.unterminate) {
            std::vector<uint8_t> bad = full.bytes;
            std::fill(bad.begin() + static_cast<std::ptrdiff_t>(u.first),
                      bad.begin() + static_cast<std::ptrdiff_t>(u.first + u.second), 'x');
            EXPECT_FALSE(Decodes(d, bad)) << Describe(d) << " text at " << u.first;
            ExpectRefusedOnce(d, bad, "text without its NUL");
        }
    }
    // The modules that declare their records so far.
    for (const char* m :
         {"Auction", "Chat", "Friend", "GM", "Ground objects", "Instance", "Item", "Item mall", "League", "Login",
          "Mail", "Npc", "Player", "Ranking", "Sign-in", "Skill", "Status", "Task", "Team", "Verify"})
        EXPECT_EQ(1u, modules.count(m)) << m;
}

// A sub-id without a layout is the module ignoring the record: refused with its line, no handler.
TEST_F(RecordSchemaTest, SubIdsWithoutALayoutAreIgnoredWithTheLine)
{
    // Category 114 with sub-id 11 and two more bytes: the module is found, but its schema has no
    // layout for 11, so the refusal names the sub-id rather than a field.
    const std::vector<uint8_t> chat = {114, 11, 0, 0};
    m_Log.Clear();
    m_pWorld->DispatchToModule(chat.data(), static_cast<uint32_t>(chat.size()));
    EXPECT_EQ("Chat: category 114 sub-id 11 record of 4 bytes refused at sub-id\n", m_Log.GetString());
    // A record of the category byte alone has no sub-id to read; the line reports 0 in its place
    // and a length of 1.
    const std::vector<uint8_t> bare = {114};
    m_Log.Clear();
    m_pWorld->DispatchToModule(bare.data(), 1);
    EXPECT_EQ("Chat: category 114 sub-id 0 record of 1 bytes refused at sub-id\n", m_Log.GetString());
}

// A small schema read through one struct per layout.
using namespace SRecordFields;
// One entry takes five bytes: a three-byte name that must contain its NUL, then a signed 16-bit
// value.
constexpr SRecordField kTypedEntryFields[] = {Name("name", 3), I16("v")};
constexpr SRecordLayout kTypedEntry = SRecordLayoutOf(0, kTypedEntryFields);
// The list takes its count from field 0, which is n, so n has to stand before it. The open tail
// comes last and takes what the list leaves.
constexpr SRecordField kTypedFields[] = {U8("n"), Skip(1), I32("value"), CText("text"),
                                         List("list", kTypedEntry, SRecordListCount::Exact, 0), Rest("tail")};
// A second layout in the same schema, so that a record can decode properly and still be the wrong
// one for STyped.
constexpr SRecordField kOtherFields[] = {U8("n")};
constexpr SRecordLayout kTypedLayouts[] = {SRecordLayoutOf(1, kTypedFields), SRecordLayoutOf(2, kOtherFields)};
constexpr SRecordSchema kTypedSchema = SRecordSchemaOf("Test", true, kTypedLayouts);

// kFields ties the struct to its field table, and the members follow the order of the fields.
// Changing one side means changing the other.
struct STypedEntry {
    static constexpr const auto& kFields = kTypedEntryFields;
    std::string name;
    int32_t v;
};
// The skipped byte needs a member too: six fields, six members, in the same order.
struct STyped {
    static constexpr const auto& kFields = kTypedFields;
    uint32_t n;
    SRecordSkip skipped;
    int32_t value;
    std::string text;
    SRecordList list;
    SRecordArea tail;
};

TEST(RecordDecoder, ARecordReadsAsItsLayoutsStruct)
{
    // After category 9 and sub-id 1 come n = 2, one skipped byte, FE FF FF FF as little-endian -2,
    // "hi" with its NUL, two five-byte entries ("a" with FF FF = -1, "b" with 07 00 = 7), and 55
    // 66 as the tail.
    const std::vector<uint8_t> bytes = {9, 1, 2, 0xEE, 0xFE, 0xFF, 0xFF, 0xFF, 'h', 'i', 0,
                                        'a', 0, 0, 0xFF, 0xFF, 'b', 0, 0, 7, 0, 0x55, 0x66};
    SRecordValues v;
    ASSERT_TRUE(SDecodeRecord(kTypedSchema, bytes.data(), static_cast<uint32_t>(bytes.size()), v, nullptr));
    const STyped r = SRecordAs<STyped>(v);
    EXPECT_EQ(2u, r.n);
    EXPECT_EQ(-2, r.value);
    EXPECT_EQ("hi", r.text);
    EXPECT_EQ(2u, r.list.count);
    std::vector<std::pair<std::string, int32_t>> entries;
    // The list keeps its entries as bytes with a count; Each turns them into STypedEntry one at a
    // time, in record order.
    r.list.Each<STypedEntry>([&entries](const STypedEntry& e) { entries.emplace_back(e.name, e.v); });
    EXPECT_EQ((std::vector<std::pair<std::string, int32_t>>{{"a", -1}, {"b", 7}}), entries);
    ASSERT_EQ(2u, r.tail.size);
    EXPECT_EQ(0x66, r.tail.data[1]);
}

TEST(RecordDecoderDeathTest, ARecordReadAsAnotherLayoutsStructStops)
{
    // Sub-id 2 selects the layout with n alone, so the decode succeeds and the later failure comes
    // from the struct, not from the bytes.
    const uint8_t bytes[] = {9, 2, 4};
    SRecordValues v;
    ASSERT_TRUE(SDecodeRecord(kTypedSchema, bytes, sizeof bytes, v, nullptr));
    // The expected text is a regular expression matched against the dying process's error output,
    // hence the escaped parenthesis.
    EXPECT_DEATH(SRecordAs<STyped>(v), "its own layout's struct\\): layout 2, category 9 sub-id 2");
}

// The entries of the list rules' small schema.
constexpr SRecordField kListEntryFields[] = {SRecordFields::Name("name", 3), SRecordFields::U8("v")};
// Four bytes per entry: a three-byte name and one value byte. The byte counts in the list cases
// follow from this.
struct SListEntry {
    static constexpr const auto& kFields = kListEntryFields;
    std::string name;
    uint32_t v;
};

// The list rules on a small schema of their own.
TEST(RecordDecoder, ListsTakeTheirEntriesByTheirCountRule)
{
    using namespace SRecordFields;
    // Refers to the namespace's table instead of repeating it, so the entry layout and
    // SListEntry::kFields are the same array.
    static constexpr const auto& kEntryFields = kListEntryFields;
    static constexpr SRecordLayout kEntry = SRecordLayoutOf(0, kEntryFields);
    static constexpr SRecordField kExact[] = {U8("n"), List("list", kEntry, SRecordListCount::Exact, 0)};
    static constexpr SRecordField kInside[] = {U8("n"), List("list", kEntry, SRecordListCount::WhileInside, 0)};
    static constexpr SRecordField kWhole[] = {List("list", kEntry, SRecordListCount::Whole)};
    // The last argument bounds the count at 1, so a count of 2 is refused although both entries
    // are present.
    static constexpr SRecordField kBounded[] = {U8("n"), List("list", kEntry, SRecordListCount::Exact, 0, 1)};
    // The number of entries, 2, is part of the layout; -1 says that no field holds a count.
    static constexpr SRecordField kFixed[] = {List("list", kEntry, SRecordListCount::Fixed, -1, 2)};
    // Key 4 is left out on purpose: one case below sends it as a sub-id without a layout.
    static constexpr SRecordLayout kLayouts[] = {SRecordLayoutOf(1, kExact), SRecordLayoutOf(2, kInside),
                                                 SRecordLayoutOf(3, kWhole), SRecordLayoutOf(5, kBounded),
                                                 SRecordLayoutOf(6, kFixed)};
    static constexpr SRecordSchema kSchema = SRecordSchemaOf("Test", true, kLayouts);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
        uint32_t entries;
        const char* failed;
    };
    // Exact checks the size up front: three entries need 12 bytes, 8 remain, so the list itself
    // fails. WhileInside with count 3 and 6 bytes left reads one entry and leaves the 2-byte piece
    // without an error. Fixed needs 8 bytes: 4 fail at the list, while 7 get as far as the second
    // entry's missing value and fail at "v".
    const std::vector<Case> cases = {
        {"exact count", {9, 1, 2, 'a', 0, 0, 5, 'b', 0, 0, 6}, true, 2, nullptr},
        {"exact count asks for more than remains", {9, 1, 3, 'a', 0, 0, 5, 'b', 0, 0, 6}, false, 0, "list"},
        {"exact count with a byte over", {9, 1, 1, 'a', 0, 0, 5, 7}, false, 0, "end"},
        {"exact list entry without its NUL", {9, 1, 1, 'a', 'b', 'c', 5}, false, 0, "name"},
        {"while inside: fewer than the count", {9, 2, 3, 'a', 0, 0, 5, 'b', 0}, true, 1, nullptr},
        {"while inside: more than the count", {9, 2, 1, 'a', 0, 0, 5, 'b', 0, 0, 6}, true, 1, nullptr},
        {"while inside: an entry without its NUL", {9, 2, 2, 'a', 0, 0, 5, 'b', 'c', 'd', 6}, false, 0, "name"},
        {"whole entries, a cut one left", {9, 3, 'a', 0, 0, 5, 'b', 0}, true, 1, nullptr},
        {"bounded count at its bound", {9, 5, 1, 'a', 0, 0, 5}, true, 1, nullptr},
        {"bounded count above its bound", {9, 5, 2, 'a', 0, 0, 5, 'b', 0, 0, 6}, false, 0, "list"},
        {"fixed number of entries", {9, 6, 'a', 0, 0, 5, 'b', 0, 0, 6}, true, 2, nullptr},
        {"fixed number, one entry short", {9, 6, 'a', 0, 0, 5}, false, 0, "list"},
        {"fixed number, a cut entry", {9, 6, 'a', 0, 0, 5, 'b', 0, 0}, false, 0, "v"},
        {"fixed number, an entry over", {9, 6, 'a', 0, 0, 5, 'b', 0, 0, 6, 'c', 0, 0, 7}, false, 0, "end"},
        {"no sub-id", {9}, false, 0, "sub-id"},
        {"sub-id without a layout", {9, 4}, false, 0, "sub-id"},
    };
    for (const Case& c : cases) {
        SRecordValues v;
        // The starting text matches no expected name, so a refusal that leaves the pointer
        // unwritten fails the comparison.
        const char* failed = "unset";
        const bool ok = SDecodeRecord(kSchema, c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), v, &failed);
        EXPECT_EQ(c.ok, ok) << c.what;
        if (ok) {
            // Each layout ends in its list.
            const int last = v.GetLayout()->count - 1;
            // A list is put together from the entry layout, the bytes its field covers and the
            // number decoded for it.
            const SRecordList list{v.GetLayout()->fields[last].entry, v.AreaAt(last), v.NumberAt(last)};
            EXPECT_EQ(c.entries, list.count) << c.what;
            std::string names;
            list.Each<SListEntry>([&names](const SListEntry& e) { names += e.name; });
            // Names in the accepted cases are one letter long, so the joined length equals the
            // number of entries Each visited.
            EXPECT_EQ(c.entries, names.size()) << c.what;
        } else {
            EXPECT_STREQ(c.failed, failed) << c.what;
        }
    }
}

// Areas never reach past their record.
TEST(RecordDecoder, AreasSliceInsideThemselvesOnly)
{
    const uint8_t bytes[] = {'a', 'b', 0, 'c', 0, 'd'};
    const SRecordArea a{bytes, sizeof bytes};
    EXPECT_EQ(3u, a.From(3).size);
    // A start beyond the six bytes, or a negative one, gives an empty area instead of a wrapped
    // size.
    EXPECT_EQ(0u, a.From(7).size);
    EXPECT_EQ(0u, a.From(-1).size);
    // 4 + 3 passes the end at 6, so the slice is empty, not cut down to the two bytes that exist.
    EXPECT_EQ(0u, a.Slice(4, 3).size);
    EXPECT_EQ(2u, a.Slice(4, 2).size);
    EXPECT_EQ("ab", a.Text());
    // The last string "d" has no NUL and ends with the area. The fourth one asked for does not
    // exist and comes back empty, so the result has the requested size.
    EXPECT_EQ((std::vector<std::string>{"ab", "c", "d", ""}), a.Strings(4));
    EXPECT_EQ("", SRecordArea().Text());
}

TEST(RecordDecoderDeathTest, AFieldPastTheLayoutStopsNamingIt)
{
    using namespace SRecordFields;
    static constexpr SRecordField kFields[] = {U8("level")};
    static constexpr SRecordLayout kLayouts[] = {SRecordLayoutOf(4, kFields)};
    static constexpr SRecordSchema kSchema = SRecordSchemaOf("Test", true, kLayouts);
    const uint8_t bytes[] = {9, 4, 7};
    SRecordValues v;
    ASSERT_TRUE(SDecodeRecord(kSchema, bytes, sizeof bytes, v, nullptr));
    EXPECT_EQ(7u, v.NumberAt(0));
    // Index 1 is the first one past a single-field layout. Reading it stops the program rather
    // than returning some value.
    EXPECT_DEATH(v.NumberAt(1), "a field inside the layout\\): field 1 of 1");
}

// A broken layout table is the program's fault: decoding stops naming the layout instead of
// refusing every record of its kind.
TEST(RecordDecoderDeathTest, ABrokenLayoutStopsNamingIt)
{
    using namespace SRecordFields;
    static constexpr SRecordField kEntryFields[] = {U8("v")};
    static constexpr SRecordLayout kEntry = SRecordLayoutOf(0, kEntryFields);
    // The text names field 1 as its length, but that field is decoded after it, so the length
    // would not be known yet.
    static constexpr SRecordField kLaterLength[] = {LenText("text", 1), U8("len")};
    // Exact needs a count field, and none is given here; the expected line shows it as -1.
    static constexpr SRecordField kNoCount[] = {U8("n"), List("list", kEntry, SRecordListCount::Exact)};
    // One field more than the table of decoded values can hold: 25 against 24.
    static constexpr SRecordField kTooMany[kRecordMaxFields + 1] = {};
    static constexpr SRecordLayout kLayouts[] = {SRecordLayoutOf(1, kLaterLength), SRecordLayoutOf(2, kNoCount),
                                                 SRecordLayoutOf(3, kTooMany)};
    static constexpr SRecordSchema kSchema = SRecordSchemaOf("Test", true, kLayouts);
    struct Case {
        uint8_t sub;
        const char* line;
    };
    const Case cases[] = {
        {1, "a length comes from an earlier field\\): field \"text\" of layout 1 refers to 1"},
        {2, "count in an earlier field\\): list \"list\" of layout 2: entry set, count field -1"},
        {3, "the decoded values' table\\): layout 3 has 25 fields, the table 24"},
    };
    for (const Case& c : cases) {
        // The zero bytes after the sub-id give the decoder some input, so that the layout check is
        // what ends the process.
        const uint8_t bytes[] = {9, c.sub, 0, 0, 0, 0};
        SRecordValues v;
        EXPECT_DEATH(SDecodeRecord(kSchema, bytes, sizeof bytes, v, nullptr), c.line) << int(c.sub);
    }
}

}  // namespace
