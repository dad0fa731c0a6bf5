// Shared pieces of the item tests: a sample data root as the working folder with item template
// rows and item tables written over it, the loaded client configuration data, the item pool, an
// item module in a logic world of its own and a script environment "Client" that records the
// item module's script calls.
#pragma once

#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

#include "base/output.h"
#include "client/core/client_cfg_data.h"
#include "client/core/client_graphic.h"
#include "client/core/client_log.h"
#include "client/core/derived_cfg.h"
#include "client/core/ini_config.h"
#include "client/core/logic_cfg.h"
#include "client/core/logic_world.h"
#include "client/logic/item/item.h"
#include "client/logic/item/item_cfg.h"
#include "client/logic/item/item_mgr.h"
#include "script/script_env.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/sample_data_once.h"
#include "tests/support/temp_dir.h"
#include "tools/sample-data/sample_data.h"
#include "tests/support/test_logic_links.h"
#include "tests/support/table_text.h"
#include "tests/support/script_list.h"

namespace itemtest {

// Set indices of the item template tables.
enum { T_WEAPON = 0, T_ATKER = 3, T_RECOVER = 8, T_MEDICINE = 9, T_QUEST = 10, T_MATERIAL = 11, T_GEMS = 13 };

// One template row: 136 cells, "0" (or "" in text columns) unless set.
struct TemplateRow {
    std::vector<std::string> m_Cells;
    TemplateRow()
    {
        const auto& cols = SGetItemTableCreator(0).GetCols();
        for (const auto& c : cols)
            m_Cells.push_back(c.m_Type == TABCFG_COL_STR ? "" : "0");
    }
    TemplateRow& Set(int32_t col, const std::string& v)
    {
        m_Cells[static_cast<size_t>(col)] = v;
        return *this;
    }
    TemplateRow& Set(int32_t col, long long v) { return Set(col, std::to_string(v)); }
};

// A named row: level 0, particular 0, everything else 0.
inline TemplateRow Named(const std::string& name)
{
    TemplateRow r;
    r.Set(ITEMT_NAME, name);
    return r;
}

// A table file of the creator's columns: the name row, the flag row, then the rows.
// Short rows end in "0", or "" in text columns.
inline std::string TableText(const STabConfigCreator& creator, const std::vector<std::vector<std::string>>& rows)
{
    return znvtest::TableText(creator, rows, znvtest::TableBlank::ByType);
}

class ItemFixture : public ::testing::Test {
protected:
    // Template rows per table set index, written before the load.
    virtual std::vector<std::pair<int, std::vector<TemplateRow>>> Templates() { return {}; }
    // Further table files, written before the load.
    virtual void WriteTables() {}

    void SetUp() override
    {
        // The configuration creators of the program's logic table.
        const SCfgListCreators& creators = *znvtest::LogicWorldLinks().pCfgCreators;
        ASSERT_TRUE(znvtest::WriteSampleDataRootOnce(m_Dir.path()));
        // The sample player settings give every key 1 (a bag of one cell, revive item 1,1,1,1);
        // these tests keep the item list's own sizes and name no revive item: every key -1.
        const auto* player = dynamic_cast<const SIniConfigCreator*>(creators.m_Creators.at("PlayerCfg"));
        ASSERT_NE(player, nullptr);
        std::string ini;
        for (const SIniConfigSectionDec& sec : player->GetSections()) {
            ini += "[" + sec.m_Name + "]\r\n";
            for (const SIniConfigKeyValDec& k : sec.m_Keys)
                ini += k.m_Name + "=" + (k.m_Type == INICFG_KEY_STR ? "" : "-1") + "\r\n";
        }
        znvtest::WriteFile(m_Dir / player->GetPath(), ini);
        m_Cwd.reset(new znvtest::ScopedCwd(m_Dir.path()));
        for (const auto& t : Templates()) {
            std::vector<std::vector<std::string>> rows;
            for (const TemplateRow& r : t.second)
                rows.push_back(r.m_Cells);
            const STabConfigCreator& c = SGetItemTableCreator(t.first);
            znvtest::WriteFile(m_Dir / c.GetPath(), TableText(c, rows));
        }
        WriteTables();
        SSetClientLog(&m_Log);
        m_Mgr = SCreateLogicCfgMgr();
        ASSERT_NE(m_Mgr, nullptr);
        SSetLogicCfgMgr(m_Mgr);
        ASSERT_TRUE(SRegisterClientCfgLists(m_Mgr, creators));
        ASSERT_TRUE(m_Mgr->LoadAll());
        SSetClientCfgData(&m_Data);
        ASSERT_TRUE(m_Data.Load());
        ASSERT_TRUE(SCreateItemPool(m_Variant));
        SSetClientItemIdCounter(ITEM_CLIENT_ID_FIRST);
        m_Env = SCreateScriptEnv("Client");
        ASSERT_NE(m_Env, nullptr);
        ASSERT_TRUE(m_Env->DoString(
            "LOG = {}\n"
            "G_ItemMgr = { CreateClientItem = function(self, i) LOG[#LOG + 1] = 'Create' .. i end,\n"
            "              SetTransferData = function(self, i, ...) LOG[#LOG + 1] = 'Transfer' .. i .. ':' .. select('#', ...) end }\n"
            "G_ItemSet = { DestoryClientItem = function(self, i) LOG[#LOG + 1] = 'Destroy' .. i end }\n"));
        SSetClientScriptEnv(m_Env);
        World().m_pItemMgr = &m_Items;
    }

    void TearDown() override
    {
        SSetClientScriptEnv(nullptr);
        if (m_Env)
            m_Env->Release();
        SDestroyItemPool();
        m_Data.Unload();
        SSetClientCfgData(nullptr);
        SSetLogicCfgMgr(nullptr);
        if (m_Mgr)
            m_Mgr->Release();
        SSetClientLog(nullptr);
        m_Cwd.reset();
    }

    void WriteTable(const STabConfigCreator& creator, const std::vector<std::vector<std::string>>& rows)
    {
        znvtest::WriteFile(m_Dir / creator.GetPath(), TableText(creator, rows));
    }

    std::string TakeLog()
    {
        return znvtest::TakeScriptList(m_Env, "LOG");
    }

    // The client log's lines without the NULs a text sink stores after each line end.
    std::string ClientLog() const
    {
        std::string out;
        for (char c : m_Log.GetString())
            if (c)
                out += c;
        return out;
    }

    static SItemTemplateId Id(int32_t g, int32_t d, int32_t p, int32_t l)
    {
        SItemTemplateId id;
        id.m_Genre = g;
        id.m_Detail = d;
        id.m_Particular = p;
        id.m_Level = l;
        return id;
    }

    int32_t m_Variant = 0;
    znvtest::TempDir m_Dir;
    std::unique_ptr<znvtest::ScopedCwd> m_Cwd;
    SStrOutput m_Log;
    ILogicCfgMgr* m_Mgr = nullptr;
    SClientCfgData m_Data;
    IScriptEnv* m_Env = nullptr;
    SClientLogicWorld m_World{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    // The world the modules go in: m_World, or the world of the client core a derived fixture
    // makes after it (the world made last is the current one).
    SClientLogicWorld& World() { return *SGetLogicWorld(); }
    SItemMgr m_Items;
};

// Little-endian writers of record fixtures.
inline void PutU8(std::string& s, size_t at, uint8_t v) { s[at] = static_cast<char>(v); }
inline void PutU16(std::string& s, size_t at, uint16_t v)
{
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}
inline void PutU32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// An item template id as records carry it: genre, detail, particular and level from `at`.
inline void PutTemplateId(std::string& s, size_t at, const SItemTemplateId& t)
{
    PutU8(s, at, static_cast<uint8_t>(t.m_Genre));
    PutU16(s, at + 1, static_cast<uint16_t>(t.m_Detail));
    PutU16(s, at + 3, static_cast<uint16_t>(t.m_Particular));
    PutU16(s, at + 5, static_cast<uint16_t>(t.m_Level));
}

// A bag sync (category 94) of one item at a place and column.
inline std::string BagSync(uint32_t id, const SItemTemplateId& t, int32_t place, int32_t col, int32_t count,
                           uint8_t notify = 0)
{
    std::string m(56, '\0');
    PutU8(m, 0, 94);
    PutU8(m, 1, notify);
    PutU32(m, 2, id);
    PutTemplateId(m, 6, t);
    PutU8(m, 13, static_cast<uint8_t>(place));
    PutU8(m, 14, static_cast<uint8_t>(col));
    PutU16(m, 25, static_cast<uint16_t>(count));
    return m;
}

// An item record of the id with the given durabilities, count and flags, and a trailing part.
inline std::string Record(const SItemTemplateId& id, int32_t cur, int32_t max, uint16_t count, uint32_t flags,
                          const std::string& trailing)
{
    std::string r(ITEM_RECORD_SIZE, '\0');
    PutTemplateId(r, 2, id);
    PutU32(r, 47, static_cast<uint32_t>(cur));
    PutU32(r, 51, static_cast<uint32_t>(max));
    PutU16(r, 55, count);
    PutU32(r, 58, flags);
    PutU32(r, 76, static_cast<uint32_t>(trailing.size()));
    return r + trailing;
}

inline const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
inline uint32_t Len(const std::string& s) { return static_cast<uint32_t>(s.size()); }

}  // namespace itemtest
