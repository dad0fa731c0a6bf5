// Shared pieces of the configuration tests: a fresh process-wide registry with a captured log,
// and writers of table and INI fixtures.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/output.h"
#include "client/core/logic_cfg.h"
#include "tests/support/temp_dir.h"

namespace cfgtest {

// Rows of cells joined by TAB, each line ended by CR LF.
inline std::string TabText(const std::vector<std::vector<std::string>>& rows)
{
    std::string out;
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i)
                out += '\t';
            out += row[i];
        }
        out += "\r\n";
    }
    return out;
}

// A registry published process-wide, with its failure lines captured.
class CfgFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SCfgLoadHooks hooks;
        hooks.pLog = &m_Log;
        m_Mgr = SCreateLogicCfgMgr(hooks);
        ASSERT_NE(m_Mgr, nullptr);
        SSetLogicCfgMgr(m_Mgr);
    }
    void TearDown() override
    {
        SSetLogicCfgMgr(nullptr);
        if (m_Mgr)
            m_Mgr->Release();
    }

    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = m_Dir / name;
        znvtest::WriteFile(path, text);
        return path;
    }

    // The captured log without the NULs a text sink stores after each line end.
    std::string Log() const
    {
        std::string s = m_Log.GetString();
        std::string out;
        for (char c : s)
            if (c)
                out += c;
        return out;
    }

    std::shared_ptr<SLogicCfgItem> Item(const char* name)
    {
        return static_cast<SLogicCfgMgr*>(m_Mgr)->FindItem(name);
    }

    ILogicCfg* Current(const char* name)
    {
        auto item = Item(name);
        return item ? item->m_Cfg.load() : nullptr;
    }

    // Registers the creator under the name (once), loads everything and answers the current copy
    // as the wanted type; null when the load failed.
    template <class TCfg>
    TCfg* LoadAs(const char* name, ILogicCfgCreator& creator)
    {
        if (!m_Mgr->GetCreator(name)) {
            EXPECT_TRUE(m_Mgr->RegisterCfg(name, &creator, 0));
        }
        if (!m_Mgr->LoadAll())
            return nullptr;
        return dynamic_cast<TCfg*>(Current(name));
    }

    znvtest::TempDir m_Dir;
    SStrOutput m_Log;
    ILogicCfgMgr* m_Mgr = nullptr;
};

}  // namespace cfgtest
