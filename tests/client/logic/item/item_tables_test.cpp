// The item tables beside the templates: gem templates with their id maps, appended attributes
// and attribute names, armour-set rows, the item settings and the inlay effect records.
#include <string>

#include "client/logic/item/item_upgrade_cfg.h"
#include "client/logic/npc/npc.h"
#include "tests/client/logic/item/item_test_util.h"

using namespace itemtest;

namespace {

// Writes small side tables into the fixture's directory and reads them back through the item
// module and the free getters. Lookups that miss give a fallback such as -1, an empty text or
// null, and the tests pin which one. The last two tests work without the fixture: they point a
// creator at a file in their own temporary directory, then go through CreateCfg, Preload and Load
// before they query the table, and end with Release.
class ItemTablesTest : public ItemFixture {
protected:
    void WriteTables() override
    {
        // The short key of the first row fills up to 5,1,0,0 and meets the last row, whose values
        // win. The row without a key holds 1 and 1, so a lookup of the all-zero id that reached it
        // would differ from the fallback of -1 and 0.
        WriteTable(SGemTemplateCfgCreator(), {{"5,1", "3", "10", "first.png"},
                                              {"5,2,0,0", "9", "4", "blue.png"},
                                              {"", "1", "1", "none.png"},
                                              {"5,1,0,0", "4", "20", "second.png"}});
        // Set 1: ids 3, 32, 5 with values 7, 9, 0.
        WriteTable(SItemAppendAttrCfgCreator(), {{"1", "3", "32", "5", "0", "0", "0", "7", "9", "0"}});
        WriteTable(SItemAttrTypeCfgCreator(), {{"1", "life", "d"}, {"2", "mana", "d"}, {"3", "attack", "d"}});
        WriteTable(SArmorsetCfgCreator(), {{"1", "plate", "x"}, {"2", "mail", "y"}});
        znvtest::WriteFile(m_Dir / "settings/item/itemcfg.ini",
                           "[ItemCommonVar]\r\nitem_log_lv_min=3\r\n[ItemStrVar]\r\nitem_del_sound=del.wav\r\n");
    }
};

}  // namespace

TEST_F(ItemTablesTest, GemsAreKeyedByTheirFourNumbers)
{
    ASSERT_NE(SGetGemTemplateTable(), nullptr);
    const SGemAttr& ruby = SGetGemAttr(Id(5, 1, 0, 0));  // "5,1" and a later "5,1,0,0"
    EXPECT_EQ(4, ruby.nType);
    EXPECT_EQ(20, ruby.nVal);
    EXPECT_STREQ("second.png", SGetGemTipImage(Id(5, 1, 0, 0)));
    EXPECT_EQ(9, SGetGemAttr(Id(5, 2, 0, 0)).nType);
    const SGemAttr& none = SGetGemAttr(Id(0, 0, 0, 0));
    EXPECT_EQ(-1, none.nType);
    EXPECT_EQ(0, none.nVal);
    EXPECT_EQ(-1, SGetGemAttr(Id(5, 3, 0, 0)).nType);
    EXPECT_STREQ("", SGetGemTipImage(Id(0, 0, 0, 0)));
    SItem gem;
    // A null item still yields the fallback record, so the result can be read without a null
    // check.
    EXPECT_EQ(-1, m_Items.GetGemAttr(nullptr)->nType);
    EXPECT_STREQ("", m_Items.GetGemTipImage(nullptr));
}

TEST_F(ItemTablesTest, AppendedAttributesAndTheirNames)
{
    // Sets count from 1 and positions from 0: set 1, position 1 is attribute 32 with value 9.
    EXPECT_EQ(3, m_Items.GetAppendAttrId(1, 0));
    EXPECT_EQ(9, m_Items.GetAppendAttrVal(1, 1));
    // The name is found through the attribute id: position 0 holds id 3, and name row 3 is
    // "attack".
    EXPECT_STREQ("attack", m_Items.GetAppendAttrName(1, 0));
    EXPECT_STREQ("", m_Items.GetAppendAttrName(1, 1));  // attribute 32 has no name row
    EXPECT_STREQ("mana", m_Items.GetBaseAttrName(2));
    EXPECT_STREQ("", m_Items.GetBaseAttrName(0));
    // Only set 1 was written, so set 2 has no attribute to report.
    EXPECT_EQ(-1, m_Items.GetAppendAttrId(2, 0));
    // A null character or a row past the table changes nothing.
    m_Items.ApplyAppendAttr(nullptr, 0);
    m_Items.DeApplyAppendAttr(nullptr, 5);
}

TEST_F(ItemTablesTest, ArmorsetRowsAndMonitors)
{
    STabConfigQueryer* row = m_Items.GetDescArmorset(2);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ("mail", row->GetStr(ARMORSET_NAME));
    EXPECT_EQ(nullptr, m_Items.GetDescArmorset(3));
    EXPECT_EQ(nullptr, m_Items.GetDescArmorset(0));
    // The rows written above fill just three of these columns; the rest are left out of the test
    // data.
    EXPECT_EQ(27u, SArmorsetCfgCreator().GetCols().size());

    SArmorsetMonitor monitor;
    monitor.Reset();
    // A change reported with a null pointer records no state, so the count stays 0 and the lookup
    // finds nothing.
    monitor.OnEquipChanged(1, nullptr);
    EXPECT_EQ(0, monitor.GetCount());
    EXPECT_EQ(nullptr, monitor.FindState(1));
}

TEST_F(ItemTablesTest, ItemSettingsReadByIndex)
{
    SItemCfg* cfg = SGetItemCfgIni();
    ASSERT_NE(cfg, nullptr);
    EXPECT_EQ(3, cfg->GetInt(ITEMCFG_SEC_COMMON, ITEMCFG_LOG_LV_MIN));
    EXPECT_STREQ("del.wav", cfg->GetStr(ITEMCFG_SEC_STR, ITEMCFG_DEL_SOUND));
    // An index without a setting gives an empty text and not null.
    EXPECT_STREQ("", cfg->GetStr(ITEMCFG_SEC_STR, ITEMCFG_SPECIAL_SOUND + 13));
    // Without an audio system nothing plays.
    SPlayItemSound(ITEMCFG_DEL_SOUND);
    // WriteTables above supplies neither of these two, yet both getters must return an object.
    ASSERT_NE(SGetItemAppendCfgIni(), nullptr);
    ASSERT_NE(SGetItemInlayTable(), nullptr);
}

TEST(ItemInlayEffects, RecordsKeepParsedStonesAndPositiveStatuses)
{
    znvtest::TempDir dir;
    SItemInlayEffectArrangeCreator creator;
    creator.SetFilePath((dir / "inlayeffect.txt").c_str());
    // Six stone fields come before five statuses. The empty stones and "-1|-1" are dropped and the
    // rest move up, so "5" becomes stone 1. Numbers missing from a stone read as -1. Of the
    // statuses 0, 7, -2, 9 and 0 only 7 and 9 stay, in that order.
    znvtest::WriteFile(dir / "inlayeffect.txt",
                       TableText(creator, {{"1", "0|3", "", "-1|-1", "5", "", "", "0", "7", "-2", "9", "0"}}));
    ILogicCfg* cfg = creator.CreateCfg();
    ASSERT_NE(cfg, nullptr);
    cfg->Preload();
    ASSERT_TRUE(cfg->Load(nullptr));
    auto* table = dynamic_cast<SItemInlayEffectArrange*>(cfg);
    ASSERT_NE(table, nullptr);
    const SItemInlayEffectArrange::SRecord* rec = table->GetRecord(0);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(2, rec->m_StoneCount);
    EXPECT_EQ(3, rec->m_Stones[0].m_Num[1]);
    EXPECT_EQ(-1, rec->m_Stones[0].m_Num[2]);
    EXPECT_EQ(5, rec->m_Stones[1].m_Num[0]);
    EXPECT_EQ(2, rec->m_StatusCount);
    EXPECT_EQ(7, rec->m_Status[0]);
    EXPECT_EQ(9, rec->m_Status[1]);
    EXPECT_EQ(nullptr, table->GetRecord(1));
    // The record pointer belongs to the loaded table, so it must not be used after this.
    cfg->Release();
}

TEST(ItemUpgradeTables, ValueTypeIndexKeepsTheLastRowOfEachType)
{
    znvtest::TempDir dir;
    SItemUpgradeCostBaseCfgCreator base;
    SItemUpgradeMainCreator mainTable;
    // Both tables share the value type index, so one set of rows serves for both. The file is
    // written anew each time because its text follows the creator's own columns.
    for (STabConfigCreator* creator : {static_cast<STabConfigCreator*>(&base), static_cast<STabConfigCreator*>(&mainTable)}) {
        creator->SetFilePath((dir / "enhance.txt").c_str());
        // Rows count from 0. Type 3 stands in rows 0 and 3 and the later one replaces the earlier;
        // type 0 stands in row 4 and is a valid type, not a blank.
        znvtest::WriteFile(dir / "enhance.txt", TableText(*creator, {{"3", "10"}, {"9"}, {"-1"}, {"3", "30"}, {"0"}}));
        ILogicCfg* cfg = creator->CreateCfg();
        ASSERT_NE(cfg, nullptr);
        cfg->Preload();
        ASSERT_TRUE(cfg->Load(nullptr));
        auto* table = dynamic_cast<SItemUpgradeValTypeCfg*>(cfg);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(3, table->GetRowOfValType(3)) << "the second row of type 3";
        EXPECT_EQ(4, table->GetRowOfValType(0));
        // The result -1 has two causes here: type 8 has no row at all, while 9 and -1 do have rows
        // but fall outside the index.
        EXPECT_EQ(-1, table->GetRowOfValType(8));
        EXPECT_EQ(-1, table->GetRowOfValType(9)) << "type 9 is not indexed";
        EXPECT_EQ(-1, table->GetRowOfValType(-1));
        cfg->Release();
    }
    // A column added to or dropped from one of these creators shows up here as a changed count.
    EXPECT_EQ(7u, base.GetCols().size());
    EXPECT_EQ(2u, SItemUpgradeLvWeightCfgCreator().GetCols().size());
    EXPECT_EQ(6u, SItemUpgradeRuleCfgCreator().GetCols().size());
}
