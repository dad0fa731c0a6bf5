// Client configuration data over the sample data root: registration lists, the 64 readers,
// a missing table, small text tables and name tables.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "client/core/client_cfg_data.h"
#include "client/core/small_text_tables.h"
#include "client/core/string_res.h"
#include "client/core/text_filter.h"
#include "tests/support/temp_dir.h"
#include "tools/sample-data/sample_data.h"

namespace {

// A sample data root as the working folder, with a fresh process-wide registry.
class ClientCfgDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SWriteSampleDataRoot(m_Root.path().c_str()));
        char cwd[4096];
        ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
        m_OldCwd = cwd;
        ASSERT_EQ(0, chdir(m_Root.path().c_str()));
        m_Mgr = SCreateLogicCfgMgr();
        SSetLogicCfgMgr(m_Mgr);
    }
    void TearDown() override {
        m_Data.Unload();
        SSetClientCfgData(nullptr);
        SSetLogicCfgMgr(nullptr);
        m_Mgr->Release();
        ASSERT_EQ(0, chdir(m_OldCwd.c_str()));
    }
    bool LoadEverything() {
        if (!SRegisterClientCfgLists(m_Mgr) || !m_Mgr->LoadAll()) return false;
        SSetClientCfgData(&m_Data);
        return m_Data.Load();
    }

    znvtest::TempDir m_Root;
    std::string m_OldCwd;
    ILogicCfgMgr* m_Mgr = nullptr;
    SClientCfgData m_Data;
};

}  // namespace

TEST_F(ClientCfgDataTest, LoadsTheSampleRoot) {
    ASSERT_TRUE(LoadEverything());
    for (int i = 0; i < SClientCfgData::CFG_COUNT; ++i) EXPECT_NE(nullptr, m_Data.GetCfg(i)) << SClientCfgData::GetCfgName(i);
    EXPECT_NE(nullptr, SGetStringRes());
    EXPECT_NE(nullptr, SGetTextFilterCfg());
    EXPECT_NE(nullptr, SGetScriptRes());
    EXPECT_NE(nullptr, SGetLoginScenceCfg());
    EXPECT_STREQ("sample", SGetStringRes()->IdToText(1));
    EXPECT_EQ(0, SIsTextPass("a badword", 0));
    EXPECT_STREQ("Hello", STransToolTxt(1, 1, 0));
    EXPECT_EQ(1, SGetPlayerMaxLv(0));
    EXPECT_TRUE(SGetPlayerLvQueryer(3, 1).IsValid());
    EXPECT_FALSE(SGetPlayerLvQueryer(4, 1).IsValid());
    EXPECT_TRUE(SGetObjTemplateQueryer(1).IsValid());
    EXPECT_FALSE(SGetObjTemplateQueryer(0).IsValid());
    EXPECT_EQ(nullptr, SGetSkillNumericCfg(5));
    EXPECT_EQ(nullptr, SGetMapTrapCfg(0));
    EXPECT_EQ(nullptr, SGetMapTrapCfg(1001));
    EXPECT_STREQ("word2", GetNewroleName(2, 1));
    EXPECT_EQ(1, GetNewroleTbWordCnt(3));
    EXPECT_EQ(0, GetNewroleTbWordCnt(4));
}

TEST_F(ClientCfgDataTest, RegistrationListsInOrder) {
    auto list4 = SGetCfgListNames(4);
    EXPECT_EQ((std::vector<std::string>{"PlayerLv00", "PlayerLv10", "PlayerLv20", "PlayerLv30"}), list4);
    auto list1 = SGetCfgListNames(1);
    ASSERT_EQ(20u, list1.size());
    EXPECT_EQ("StringRes", list1.front());
    EXPECT_EQ("activitycfg", list1.back());
    EXPECT_EQ(12u, SGetCfgListNames(8).size());
}

TEST_F(ClientCfgDataTest, AMissingTableStopsAfterTheReadersBeforeIt) {
    ASSERT_TRUE(SRegisterClientCfgLists(m_Mgr));
    m_Mgr->UnregisterCfg("MultiVal");
    ASSERT_TRUE(m_Mgr->LoadAll());
    SSetClientCfgData(&m_Data);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(m_Data.Load());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("MultiVal")) << err;
    EXPECT_NE(nullptr, m_Data.GetCfg(0));
    EXPECT_NE(nullptr, m_Data.GetCfg(2));
    EXPECT_EQ(nullptr, m_Data.GetCfg(3));
    EXPECT_EQ(nullptr, m_Data.GetCfg(4));
}

TEST_F(ClientCfgDataTest, AMissingFileFailsTheRegistryLoadAtThatTable) {
    std::remove("settings/multivaluecfg.txt");
    EXPECT_FALSE(LoadEverything());
}

TEST_F(ClientCfgDataTest, NameTablesStopAtTheFirstMissingFile) {
    for (int i : {4, 5, 7}) {
        znvtest::WriteFile(m_Root / ("settings/player/names/gen" + std::to_string(i) + ".txt"),
                           "namgen_keyword\r\n0\r\na\r\nb\r\nc\r\n");
    }
    ASSERT_TRUE(LoadEverything());
    for (int t = 1; t <= 5; ++t) EXPECT_NE(nullptr, SGetNameGenCfg(t)) << t;
    EXPECT_EQ(nullptr, SGetNameGenCfg(6));
    EXPECT_EQ(nullptr, SGetNameGenCfg(7));
    EXPECT_EQ(nullptr, SGetNameGenCfg(0));
    EXPECT_EQ(nullptr, SGetNameGenCfg(33));
    EXPECT_EQ(3, GetNewroleTbWordCnt(4));
}

TEST_F(ClientCfgDataTest, MultiValueColumnsAndScriptTexts) {
    std::string mv = "multival_id\tmultival_desc";
    for (int k = 0; k < 10; ++k) mv += "\tmultival_" + std::to_string(k);
    mv += "\r\n0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n1\tdesc";
    for (int k = 0; k < 10; ++k) mv += "\tv" + std::to_string(k);
    mv += "\r\n";
    znvtest::WriteFile(m_Root / "settings/multivaluecfg.txt", mv);
    std::string res = "id\ttext\r\n0\t0\r\n";
    for (int i = 0; i < 40; ++i) res += std::to_string(i) + "\tline" + std::to_string(i) + "\r\n";
    znvtest::WriteFile(m_Root / "settings/scriptres/func_12_res.txt", res);
    znvtest::WriteFile(m_Root / "settings/scriptres/func_3200_res.txt", res);
    ASSERT_TRUE(LoadEverything());

    EXPECT_STREQ("v0", SIdToMultiVal(1, 0));
    EXPECT_STREQ("v9", SIdToMultiVal(1, 9));
    EXPECT_STREQ("", SIdToMultiVal(1, 10));
    EXPECT_STREQ("", SIdToMultiVal(2, 0));
    EXPECT_STREQ("line0", STransToolTxt(6, 12, 0));
    EXPECT_STREQ("line31", STransToolTxt(6, 12, 31));
    EXPECT_STREQ("", STransToolTxt(6, 12, 32));
    EXPECT_STREQ("", STransToolTxt(6, 3200, 0));
    EXPECT_STREQ("", STransToolTxt(7, 1, 0));
}

TEST(ClientCfgDataNoCore, AccessorsAnswerNull) {
    SSetClientCfgData(nullptr);
    EXPECT_EQ(nullptr, SGetStringRes());
    EXPECT_STREQ("", SIdToMultiVal(1, 0));
    EXPECT_EQ(1, SIsTextPass("anything", 0));
    EXPECT_EQ(0, SIsNamePass("a_b"));
    EXPECT_EQ(1, SIsNamePass("ab"));
}
