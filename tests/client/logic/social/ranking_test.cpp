// The rank tables and the ranking module: ordered lists, row formatting, cached pages, instance
// records and the requests.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "client/core/client_communication.h"
#include "client/core/client_core.h"
#include "client/core/string_res.h"
#include "client/logic/social/league_cfg.h"
#include "client/logic/social/rank_cfg.h"
#include "client/logic/social/ranking_mgr.h"
#include "script/script_call.h"
#include "system/time.h"
#include "tests/client/logic/item/item_test_util.h"
#include "tests/support/recording_connection.h"
#include "tests/support/test_logic_links.h"
#include "tests/support/world_login.h"

namespace {

// String ids count from 1: id 5 is found in row 4 of the string table that WriteTables fills.
const int32_t kRankFormatId = 5;      // "#%s"
const int32_t kRankTextFormatId = 6;  // "<%s>"

// A rank list row: enable, order, often-looked flag and labels {name, key, column description row}.
struct RankListRow {
    // order decides the place in the displayed sequence, smaller first. often decides whether
    // pages of the list are kept in the cache.
    int32_t enable, order, often;
    std::vector<std::tuple<std::string, int32_t, int32_t>> labels;
};

// Builds a full table row as text. Cells start as "0", the neutral value for the number columns,
// and the text columns are then blanked.
std::vector<std::string> RankListCells(int32_t id, const RankListRow& r)
{
    std::vector<std::string> c(RKLS_COLUMN_COUNT, "0");
    c[RKLS_ID] = std::to_string(id);
    c[RKLS_NAME] = "list" + std::to_string(id);
    c[RKLS_DESC] = "";
    c[RKLS_ENABLE] = std::to_string(r.enable);
    c[RKLS_ORDERID] = std::to_string(r.order);
    c[RKLS_OFTEN_LOOKOVER] = std::to_string(r.often);
    c[RKLS_TYPE] = "4";
    for (int32_t i = 0; i < RANK_COLS; ++i)
        c[size_t(RKLS_LIST_COL_FIRST + RKLS_LIST_COL_STRIDE * i + 3)] = "";
    // An unused label must have an empty name. A left-over "0" would be a valid name and would
    // count as a label of the list.
    for (int32_t j = 0; j < RANK_LABELS; ++j)
        c[size_t(RKLS_LABEL_FIRST + RKLS_LABEL_STRIDE * j)] = "";
    for (size_t j = 0; j < r.labels.size(); ++j) {
        // Each label takes RKLS_LABEL_STRIDE columns; the RKLS_LABEL_* offsets below are relative
        // to its first one.
        const size_t at = size_t(RKLS_LABEL_FIRST + RKLS_LABEL_STRIDE * int32_t(j));
        c[at + RKLS_LABEL_NAME] = std::get<0>(r.labels[j]);
        c[at + RKLS_LABEL_SCORE_TYPE] = std::to_string(std::get<1>(r.labels[j]));
        c[at + RKLS_LABEL_COL_DES] = std::to_string(std::get<2>(r.labels[j]));
    }
    return c;
}

// A column description row: columns {width, string type, string id, name}.
std::vector<std::string> RankColCells(int32_t id, const std::vector<std::tuple<int32_t, int32_t, int32_t>>& cols)
{
    std::vector<std::string> c(RKCOL_COLUMN_COUNT, "0");
    c[RKCOL_ID] = std::to_string(id);
    // As with the list rows, names of groups that are not used are blanked rather than left at
    // "0".
    for (int32_t k = 0; k < RANK_COL_GROUPS; ++k)
        c[size_t(RKCOL_FIRST + RKCOL_STRIDE * k + RKCOL_NAME)] = "";
    for (size_t k = 0; k < cols.size(); ++k) {
        const size_t at = size_t(RKCOL_FIRST + RKCOL_STRIDE * int32_t(k));
        c[at + RKCOL_WIDTH_SCALE] = std::to_string(std::get<0>(cols[k]));
        c[at + RKCOL_STRTYPE] = std::to_string(std::get<1>(cols[k]));
        c[at + RKCOL_STRID] = std::to_string(std::get<2>(cols[k]));
        // The name carries the zero-based column index, so "col1" is the second column.
        c[at + RKCOL_NAME] = "col" + std::to_string(k);
    }
    return c;
}

// A raw 51-byte rank row.
std::vector<uint8_t> RankRow(uint16_t rank, const char* first, const char* second, int16_t a, int16_t b, uint32_t c)
{
    // Rank in bytes 0 and 1, two 17-byte names at 2 and 19, the 16-bit values at 36 and 38 and the
    // 32-bit value at 40. Bytes 44 to 50 stay 0.
    std::vector<uint8_t> r(SClientRankingMgr::ROW_BYTES, 0);
    r[0] = uint8_t(rank);
    r[1] = uint8_t(rank >> 8);
    // At most 16 characters are copied into a 17-byte field of a zeroed row, so a terminator
    // always remains.
    std::strncpy(reinterpret_cast<char*>(&r[2]), first, 16);
    std::strncpy(reinterpret_cast<char*>(&r[19]), second, 16);
    r[36] = uint8_t(a);
    // The value goes through uint16_t before the shift, so a negative one is split into its two
    // bytes without sign extension.
    r[37] = uint8_t(uint16_t(a) >> 8);
    r[38] = uint8_t(b);
    r[39] = uint8_t(uint16_t(b) >> 8);
    for (int i = 0; i < 4; ++i)
        r[size_t(40 + i)] = uint8_t(c >> (8 * i));
    return r;
}

// Appends the lowest `bytes` bytes of v, low byte first: RankPut(m, 1000, 2) adds 0xE8, 0x03.
void RankPut(std::vector<uint8_t>& m, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        m.push_back(uint8_t(v >> (8 * i)));
}

// Sub-id 0: a page of rows for list / label / key.
std::vector<uint8_t> RankPage(uint16_t version, uint8_t kind, int16_t list, uint32_t key, int32_t label,
                              const std::vector<std::vector<uint8_t>>& rows, size_t count = size_t(-1))
{
    // The head is 16 bytes long. The key comes before the label in it, and the rows follow without
    // any padding.
    std::vector<uint8_t> m{120, 0};
    RankPut(m, version, 2);
    m.push_back(kind);
    RankPut(m, uint16_t(list), 2);
    // The row count is one byte. Passing `count` lets the head claim a number of rows that differs
    // from those appended; the default -1 means the real number.
    m.push_back(uint8_t(count == size_t(-1) ? rows.size() : count));
    RankPut(m, key, 4);
    RankPut(m, uint32_t(label), 4);
    for (const auto& r : rows)
        m.insert(m.end(), r.begin(), r.end());
    return m;
}

class RankingTest : public itemtest::ItemFixture {
protected:
    void WriteTables() override
    {
        // Column description 1: rank as a number, name as text, score as a number, a fourth as text.
        WriteTable(SGetRankColDesCreator(),
                   {RankColCells(1, {{3, 0, kRankFormatId}, {4, 0, kRankTextFormatId}, {2, 0, kRankFormatId},
                                     {1, 0, kRankTextFormatId}, {1, 0, kRankTextFormatId}})});
        // List 1: enabled, cached, an empty label then two; list 2: enabled, not cached, first in
        // order; list 3: disabled.
        WriteTable(SGetRankListSetCreator(),
                   {RankListCells(1, {1, 5, 1, {{"", 2, 1}, {"Score", 2, 1}, {"Guild", 7, 1}, {"Neg", -4, 1}}}),
                    RankListCells(2, {1, 1, 0, {{"Only", 3, 1}}}), RankListCells(3, {0, 0, 1, {{"Off", 9, 1}}})});
        // The limit of 30 is the second number of the "<12/30>" column in the league rows.
        std::vector<std::string> level(LEAGUELV_COLUMN_COUNT, "0");
        level[LEAGUELV_MAX_MEM] = "30";
        WriteTable(SGetLeagueLvCfgCreator(), {level, level});
        // String resources: the column formats and the first-kill date format.
        std::vector<std::vector<std::string>> texts(2300, std::vector<std::string>{"x"});
        texts[kRankFormatId - 1][0] = "#%s";
        texts[kRankTextFormatId - 1][0] = "<%s>";
        // String 2218 formats the day of a first kill as year-month-day.
        texts[2218 - 1][0] = "%d-%d-%d";
        SStringResCreator strings;
        WriteTable(strings, texts);
    }
    void SetUp() override
    {
        itemtest::ItemFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Both tables answer any name with a function that logs the name and its arguments, so a
        // new event needs no change here. Objects are logged as 'obj' because their address
        // differs from run to run. G_RankMgr also checks that it is called with a colon, that is
        // with itself as first argument.
        ASSERT_TRUE(m_Env->DoString(
            "local function rec(name) return function(...)\n"
            "  local a = {} for i = 1, select('#', ...) do local v = select(i, ...)\n"
            "  a[#a + 1] = type(v) == 'userdata' and 'obj' or tostring(v) end\n"
            "  LOG[#LOG + 1] = name .. '(' .. table.concat(a, ',') .. ')' end end\n"
            "OnPlayerEvent = setmetatable({}, {__index = function(_, k) return rec(k) end})\n"
            "G_RankMgr = setmetatable({}, {__index = function(_, k) return function(self, ...)\n"
            "  assert(self == G_RankMgr) rec(k)(...) end end})\n"));
        SGetClientCommunication()->SetConnection(&m_Conn);
        m_Login.reset(new znvtest::WorldLogin);
        ASSERT_TRUE(m_Ranking.Init());
    }
    void TearDown() override
    {
        // The module is closed while the login and the connection still exist.
        m_Ranking.Unit();
        m_Login.reset();
        // The communication object outlives the fixture, so it must not keep a pointer to m_Conn.
        SGetClientCommunication()->SetConnection(nullptr);
        itemtest::ItemFixture::TearDown();
    }
    void Feed(const std::vector<uint8_t>& m) { m_Ranking.ProcessSvrMsg(m.data(), uint32_t(m.size())); }
    // The named calls sent since the last look.
    std::string Calls()
    {
        // Finds script calls in the raw packets by name, so the tests do not depend on the rest of
        // the packet. Names are listed in sending order, separated by spaces.
        std::string out;
        for (const std::vector<uint8_t>& r : m_Conn.m_Sent) {
            for (const char* name : {"ReqRkLs", "ReqInstT", "ReqFirstK"}) {
                // A named call is sent as a 0 byte followed by the CRC-32 of its name. These five
                // bytes are searched at any position of the packet.
                uint8_t call[5] = {0};
                const uint32_t crc = SToCrc32(name, static_cast<int>(std::strlen(name)));
                std::memcpy(call + 1, &crc, 4);
                if (std::search(r.begin(), r.end(), call, call + 5) != r.end())
                    out += (out.empty() ? "" : " ") + std::string(name);
            }
        }
        // Every look starts empty: an expected "" means that nothing was requested since the
        // previous call.
        m_Conn.m_Sent.clear();
        SGetClientCommunication()->ClearRequests();
        return out;
    }

    // The world is created without its modules, so the ranking module under test is the member
    // below.
    SClientCore m_Core{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    RecordingConnection m_Conn;
    SClientRankingMgr m_Ranking;
    // Held by pointer because the login is made late in SetUp and has to go in TearDown, before
    // the connection is taken away.
    std::unique_ptr<znvtest::WorldLogin> m_Login;
};

}  // namespace

TEST_F(RankingTest, TablesGiveListsLabelsAndColumnsInDisplayOrder)
{
    // List 3 is disabled and not counted. List 2 has order 1 and list 1 has order 5, which gives
    // the sequence 2, 1; an index past the end gives id 0.
    ASSERT_EQ(m_Ranking.GetRkLsNum(), 2);
    EXPECT_EQ(m_Ranking.GetRkLsID(0), 2);
    EXPECT_EQ(m_Ranking.GetRkLsID(1), 1);
    EXPECT_EQ(m_Ranking.GetRkLsID(2), 0);
    // The empty label is skipped; the next one takes index 0.
    EXPECT_EQ(m_Ranking.GetRkLsLabelCnt(1), 3);
    // Mind the two countings: the description takes a label index from 0, while the column getters
    // below take a label number from 1. "Score" is index 0 here and number 1 there.
    EXPECT_STREQ(m_Ranking.GetRkLsLabelDesc(1, 0), "Score");
    EXPECT_EQ(m_Ranking.GetRkLsColCnt(1, 1), 5);
    EXPECT_STREQ(m_Ranking.GetRkLsColDesc(1, 1, 1), "col1");
    EXPECT_EQ(m_Ranking.GetRkLsColWidth(1, 1, 0), 3);
    // Columns count from 0, so 5 is the first one past the five that exist. Label 4 and list 9
    // fail with -1 in the same way.
    EXPECT_EQ(m_Ranking.GetRkLsColWidth(1, 1, 5), -1);
    EXPECT_EQ(m_Ranking.GetRkLsColCnt(1, 4), -1);
    EXPECT_EQ(m_Ranking.GetRkLsColCnt(9, 1), -1);
    EXPECT_EQ(m_Ranking.GetRkLsType(1), 4);
    EXPECT_EQ(m_Ranking.GetRkLsType(9), -1);
    EXPECT_STREQ(m_Ranking.GetRkLsName(9), "");
    const SRankListSet* t = SGetRankListTable();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetScoreTypeKey(1, 3), 0);  // a negative key becomes 0
    // Key 7 belongs to "Guild". The result is its index 1 after the empty label was dropped, not
    // its place 2 in the table row.
    EXPECT_EQ(t->FindLabelOfKey(1, 7), 1);
    EXPECT_EQ(t->FindLabelOfKey(1, 99), -1);
}

TEST_F(RankingTest, PagesAreFormattedAnnouncedAndCached)
{
    // A page with no rows still reaches the scripts and makes a one-page cache entry.
    Feed(RankPage(4, 0, 1, 2, 1, {}));
    // The middle argument of OnSearchRank is the number of rows, 0 here and 25 further down.
    EXPECT_EQ(TakeLog(), "ProcessSyncRankInfo(1,1,2,0) OnSearchRank(1,0,1)");
    // Cached pages count from 1, so page 0 is never there.
    EXPECT_TRUE(m_Ranking.HaveCacheRkLsPageData(1, 1, 1));
    EXPECT_FALSE(m_Ranking.HaveCacheRkLsPageData(1, 1, 2));
    EXPECT_FALSE(m_Ranking.HaveCacheRkLsPageData(1, 1, 0));

    std::vector<std::vector<uint8_t>> rows;
    // Ranks 1 to 25 with scores 1000 down to 976, so that each row can be told apart.
    for (int i = 0; i < 25; ++i)
        rows.push_back(RankRow(uint16_t(i + 1), "Ayla", "Guild", 0, 0, uint32_t(1000 - i)));
    Feed(RankPage(5, 0, 1, 2, 1, rows));
    TakeLog();
    ASSERT_NE(m_Ranking.GetRkLsRecord(1, 0), nullptr);
    // Each column goes through its own string: a rank of 1 with "#%s" gives "#1", a name with
    // "<%s>" gives "<Ayla>".
    EXPECT_STREQ(m_Ranking.GetRkLsRecord(1, 0)->GetColInfo(0), "#1");
    EXPECT_STREQ(m_Ranking.GetRkLsRecord(1, 0)->GetColInfo(1), "<Ayla>");
    EXPECT_STREQ(m_Ranking.GetRkLsRecord(1, 0)->GetColInfo(2), "#1000");
    EXPECT_STREQ(m_Ranking.GetRkLsRecord(1, 0)->GetColInfo(3), "<Guild>");
    // A column without content stays empty instead of showing its format as "<>".
    EXPECT_STREQ(m_Ranking.GetRkLsRecord(1, 0)->GetColInfo(4), "");
    EXPECT_EQ(m_Ranking.GetRkLsRecord(1, 0)->GetColInfo(7), nullptr);
    EXPECT_EQ(m_Ranking.GetRkLsRecord(1, 25), nullptr);
    // Records can only be read from the list whose page is current, which is list 1 at this point.
    EXPECT_EQ(m_Ranking.GetRkLsRecord(2, 0), nullptr);
    // The 25 rows reach into a third page but not into a fourth.
    EXPECT_TRUE(m_Ranking.HaveCacheRkLsPageData(1, 1, 3));
    EXPECT_FALSE(m_Ranking.HaveCacheRkLsPageData(1, 1, 4));
    // The entry is found by key and not by list. The newer page replaced the one of version 4.
    EXPECT_EQ(m_Ranking.FindCache(2)->m_DataVersion, 5);

    // More than 31 rows: dropped whole.
    Feed(RankPage(6, 0, 1, 2, 1, {}, 32));
    EXPECT_EQ(TakeLog(), "");
    // The refused page leaves the cached version 5 in place.
    EXPECT_EQ(m_Ranking.FindCache(2)->m_DataVersion, 5);

    // A list that is not often looked at is shown but not cached.
    Feed(RankPage(1, 0, 2, 3, 1, {RankRow(1, "Bo", "x", 0, 9, 5)}));
    TakeLog();
    // 3 is the key of the label "Only" of list 2, not the id of list 3.
    EXPECT_EQ(m_Ranking.FindCache(3), nullptr);
    // Key 3 of record kind 0 shows value B as a number, through the column's own format.
    EXPECT_STREQ(m_Ranking.GetRkLsRecord(2, 0)->GetColInfo(3), "<9>");

    // Showing the cached page of list 1 again.
    m_Ranking.OnRefRankShow(1, 1);
    // The page comes out of the cache with its 25 rows, and the own rank is announced with it.
    // Before this call the current page was that of list 2.
    EXPECT_EQ(TakeLog(), "OnSearchRank(1,25,1) OnSearchSelfRank(1,1,obj)");
    EXPECT_EQ(m_Ranking.GetPageCount(), 25);
    // An uncached key leaves the page as it was.
    m_Ranking.OnNotifyEnable(77, 1);
    EXPECT_EQ(m_Ranking.GetPageListId(), 1);
}

TEST_F(RankingTest, OwnRankOfANewKeyCachesVersionZeroAndRequestsCarryIt)
{
    // The own rank: 15 bytes with list, label, key and value, then a row of the same 51-byte
    // layout as in a page.
    std::vector<uint8_t> own{120, 4, 1};
    RankPut(own, 1, 2);  // list
    RankPut(own, 2, 2);  // label 2: key 7
    RankPut(own, 7, 4);
    RankPut(own, 321, 4);
    const std::vector<uint8_t> row = RankRow(3, "Mira", "Stars", 0, 12, 2);
    own.insert(own.end(), row.begin(), row.end());
    Feed(own);
    EXPECT_EQ(TakeLog(), "ProcessSyncSelfRankInfo(1,2,7) OnSearchSelfRank(1,2,obj)");
    // League rows of key 7: the level's member limit from the league level table.
    EXPECT_STREQ(m_Ranking.GetOwnRecord().GetColInfo(4), "<12/30>");
    const SClientRankingMgr::SSCacheRkLsRecSet* e = m_Ranking.FindCache(7);
    ASSERT_NE(e, nullptr);
    // The own rank alone creates the entry. Version 0 and no rows mean that a page is still to
    // come.
    EXPECT_EQ(e->m_DataVersion, 0);
    EXPECT_EQ(e->m_RowCount, 0);
    EXPECT_EQ(e->m_OwnValue, 321u);

    // The result 1 means a request was sent. Disabled and unknown lists give 0 and send nothing.
    EXPECT_EQ(m_Ranking.ReqRkLs(1, 2), 1);
    EXPECT_EQ(Calls(), "ReqRkLs");
    EXPECT_EQ(m_Ranking.ReqRkLs(3, 1), 0);  // disabled
    EXPECT_EQ(m_Ranking.ReqRkLs(9, 1), 0);
    EXPECT_EQ(Calls(), "");
}

TEST_F(RankingTest, InstanceRecordsAnswerLaterRequestsThemselves)
{
    std::vector<uint8_t> rec{120, 1};
    // The key packs two ids into 32 bits, the first in the upper half: 3 and 2 become 0x00030002.
    RankPut(rec, (3u << 16) | 2u, 4);
    RankPut(rec, 2, 4);
    RankPut(rec, 90, 4);
    for (int i = 0; i < 5; ++i) {
        // The array is zeroed and copied with all 17 bytes, so each member record is 21 bytes long
        // with its number.
        char name[17] = {};
        std::snprintf(name, sizeof name, "m%d", i);
        rec.insert(rec.end(), name, name + 17);
        // Only the first member is marked as captain.
        RankPut(rec, i == 0 ? 1 : 0, 4);
    }
    ASSERT_EQ(rec.size(), size_t(SClientRankingMgr::INST_RECORD_BYTES));
    // Nothing is stored yet, so this request goes to the server.
    m_Ranking.ReqInstTime(3, 2);
    EXPECT_EQ(Calls(), "ReqInstT");
    Feed(rec);
    EXPECT_EQ(TakeLog(), "OnInstTime(obj)");
    // The same ids again: the stored record raises the event at once and no call is sent.
    m_Ranking.ReqInstTime(3, 2);
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(TakeLog(), "OnInstTime(obj)");

    // The same record as a first kill carries its date.
    rec[1] = 3;
    const uint32_t when = 1700000000u;
    // Bytes 10 to 13 held the 90 of the record above. In a first-kill record the time stamp stands
    // there.
    for (int i = 0; i < 4; ++i)
        rec[size_t(10 + i)] = uint8_t(when >> (8 * i));
    Feed(rec);
    TakeLog();
    SClientInstRkLsdata* kill = m_Ranking.GetFirstKillData(3, 2);
    ASSERT_NE(kill, nullptr);
    // The expected text is made with the same conversion, so no particular calendar day is
    // assumed.
    SDateTime dt{};
    SToDataTime(when, &dt);
    EXPECT_EQ(std::string(kill->FormatStr),
              std::to_string(dt.Year) + "-" + std::to_string(dt.Month) + "-" + std::to_string(dt.Day));
    EXPECT_STREQ(kill->GetInfo(0)->Name, "m0");
    EXPECT_EQ(uint32_t{kill->GetInfo(0)->IsCaptain}, 1u);  // a copy: the member is packed
    // A record has five members, indexes 0 to 4.
    EXPECT_EQ(kill->GetInfo(5), nullptr);

    // A short record is refused.
    rec.pop_back();
    rec[2] = 9;
    Feed(rec);
    EXPECT_EQ(m_Ranking.GetFirstKillData(0, 9), nullptr);
    // Clearing also drops the first-kill records, not only the times.
    m_Ranking.ClearAllInst();
    EXPECT_EQ(m_Ranking.GetFirstKillData(3, 2), nullptr);
}
