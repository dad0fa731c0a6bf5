// The item package on the "Client" state of an item world: items over written template rows,
// their template reads, rules and state, the crafting rule list of the local player, ground
// objects and armour sets, and the script-owned template text boxes.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <tolua++.h>

#include <memory>
#include <string>
#include <vector>

#include "bindings/client/client_bindings.h"
#include "client/logic/item/item.h"
#include "client/logic/item/item_cfg.h"
#include "client/logic/item/obj_set.h"
#include "client/logic/item/player_shop_parts.h"
#include "client/logic/npc/npc.h"
#include "tests/client/logic/item/item_test_util.h"
#include "tests/support/local_player.h"
#include "tests/support/lua_case_kit.h"

// Drives item objects from Lua snippets and checks the outcome from both sides. The fixture
// supplies template, rule and shop rows, lets the base fixture build the world and its Lua state,
// opens the bindings there and publishes C++ objects as typed globals. A test then hands
// LuaCheckCases a list of snippets, with either the comma-joined results or the error text
// expected, and afterwards reads the same C++ objects directly. Snippets of one test share the Lua
// state and the objects, so their order matters: a later case often starts from what an earlier
// one left behind.
int tolua_client_all_open(lua_State* L);

using namespace itemtest;

namespace {

class ItemBindingsTest : public ItemFixture {
protected:
    std::vector<std::pair<int, std::vector<TemplateRow>>> Templates() override
    {
        // The tests address these rows by position, so a row put in front of another shifts its
        // id: potion is Id(1, 1, 0, 0) and elixir Id(1, 2, 0, 0). The elixir's pack text does the
        // same, where "2,1,0,0,3,0" means three charms and "2,2,0,0,4,0" four ore.
        return {
            // Every profession may wear the sword.
            {T_WEAPON, {Named("sword").Set(ITEMT_REQPRO, "1.1.1.1").Set(ITEMT_DURABILITY, 30)}},
            // A single potion, an elixir of 99 that packs three entries, one of them all zero.
            {T_MEDICINE,
             {Named("potion").Set(ITEMT_STACK, 1),
              Named("elixir").Set(ITEMT_STACK, 99).Set(ITEMT_PACK_ITEM, "2,1,0,0,3,0|0,0,0,0,1,0|2,2,0,0,4,0")}},
            {T_MATERIAL, {Named("charm").Set(ITEMT_STACK, 10), Named("ore").Set(ITEMT_STACK, 99)}},
        };
    }
    void WriteTables() override
    {
        // Rule 1 takes a charm and ore and gives ore.
        std::vector<std::string> rule(43, "0");
        // These columns are left empty instead of holding "0"; 6, 7 and 29 get their own text
        // below.
        for (int c : {5, 6, 7, 8, 9, 10, 11, 12, 29, 34, 35, 37, 38, 39})
            rule[static_cast<size_t>(c)] = "";
        rule[0] = "1";
        // Columns 6 and 7 are the two materials GetMaterialNum counts. The trailing 2 here is the
        // number of charms, which the "shared description" case reads back as n.
        rule[6] = "2|1|-1|-1|2";
        rule[7] = "2|2";
        rule[20] = "1";
        rule[29] = "2,2,0,0";
        WriteTable(SGetCompoundRuleCreator(), {rule});
        // The 10 and the 5 of this shop row come back from GetMoneyVal and GetFatigueCost for list
        // entry 0.
        znvtest::WriteFile(m_Dir / SCompoundShopPath(1), TableText(SGetCompoundShopLayout(), {{"1", "10", "5", "", "0"}}));
    }
    void SetUp() override
    {
        ItemFixture::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so the failure has to be
        // asked for here before m_Env is used.
        ASSERT_FALSE(HasFatalFailure());
        m_L = m_Env->GetLuaState();
        ASSERT_EQ(1, tolua_client_all_open(m_L));
    }
    void TearDown() override
    {
        // The player goes before the base fixture takes down what the player was created on.
        m_Player.reset();
        ItemFixture::TearDown();
    }
    // Lua gets the bare pointer and does not own it, so the object must live as long as a script
    // may use the global. The object arrives as void*, so the compiler cannot notice a type name
    // that does not fit it.
    void SetGlobal(const char* name, void* object, const char* type)
    {
        tolua_pushusertype(m_L, object, type);
        lua_setglobal(m_L, name);
    }
    void Make(SItem& item, const char* name, const SItemTemplateId& id, int32_t count = 1)
    {
        // The index -1 is what GetItemIndex later reports. If Init fails, the ASSERT leaves only
        // this helper and the global stays unset, so the cases that use it fail as well.
        ASSERT_EQ(1, item.Init(-1, 0, id, count));
        SetGlobal(name, &item, "SItem");
    }

    // Borrowed from m_Env, never closed here.
    lua_State* m_L = nullptr;
    // Filled by the crafting test alone; for the other tests it stays null and the reset in
    // TearDown does nothing.
    std::unique_ptr<znvtest::LocalPlayer> m_Player;
    // Members rather than locals, so the pointers held by the Lua globals stay good for the whole
    // test body.
    SItem m_Sword, m_Potion, m_Elixir;
};

TEST_F(ItemBindingsTest, IdentityTemplateAndRules)
{
    Make(m_Sword, "SWORD", Id(0, 0, 1, 0));
    Make(m_Potion, "POTION", Id(1, 1, 0, 0));
    Make(m_Elixir, "ELIXIR", Id(1, 2, 0, 0));
    znvtest::LuaCheckCases(m_L, {
        {"colour in range", "POTION:SetColor(5) return POTION:GetColor()", "5", nullptr},
        {"colour 6 and -1 keep it", "POTION:SetColor(6) POTION:SetColor(-1) return POTION:GetColor()", "5", nullptr},
        {"int columns outside", "return SWORD:GetItemTemplateIntCfg(136), SWORD:GetItemTemplateIntCfg(-1)", "-1,-1",
         nullptr},
        {"int column", "return SWORD:GetItemTemplateIntCfg(16)", "30", nullptr},
        {"text column is a box", "return tolua.type(SWORD:GetItemTemplateStrCfg(136))", "SLPCSTR", nullptr},
        {"most bought", "return POTION:GetMaxBuyCont(), ELIXIR:GetMaxBuyCont()", "20,99", nullptr},
        {"professions", "return SWORD:IsMatchProfRequire(3), SWORD:IsMatchProfRequire(4), SWORD:HasProfRequire()",
         "1,0,0", nullptr},
        {"no player", "return SWORD:IsPersuiting(nil)", "0", nullptr},
        {"equipment part", "return POTION:GetEquipPartType(), SWORD:GetEquipPartType()", "-1,0", nullptr},
        {"fixed answers",
         "return SWORD:IsType(0, 0, 0, 0), SWORD:CanRoll(), SWORD:IsShowRangeVal(), SWORD:IsMatchTalentRequirement(nil),"
         " SWORD:GetFullProbCostIB()",
         "0,1,1,1,0", nullptr},
        {"user price twice", "return SWORD:GetUserPrice()", "0", nullptr},
        {"identity", "SWORD:SetID(4000000000) SWORD:SetBelong(3) return SWORD:GetID(), SWORD:GetItemIndex(), SWORD:IsEquip()",
         "4000000000,-1,1", nullptr},
        {"names", "return SWORD:GetName(), ELIXIR:GetName(), POTION:GetGenre()", "sword,elixir,1", nullptr},
        {"const check", "return ELIXIR:WhetherUseWhenGot(), ELIXIR:GetForgeVal()", "0,0", nullptr},
    });
    // SetBelong(3) was called from Lua; reading it here shows that the script worked on m_Sword
    // itself and not on a copy.
    EXPECT_EQ(3, m_Sword.GetOwnerIndex());
}

TEST_F(ItemBindingsTest, StateSlotsForgeAndPackedItems)
{
    Make(m_Sword, "SWORD", Id(0, 0, 1, 0));
    Make(m_Elixir, "ELIXIR", Id(1, 2, 0, 0));
    // The count is set from C++ before the cases run; the elixir gets none and so answers 0.
    m_Sword.SetSyncAttr(ITEM_ATTR_UNBIND_CNT, 4);
    // The slot cases form one chain. Slot 0 takes a gem once and refuses a second, a gem of zeros
    // is refused and leaves slot 1 empty, and taking the gem out keeps all three slots. A count of
    // -2 ends as 0, so AddSlot gives 1; 64 is accepted, while 65 and 2147483647 leave the 2 set
    // before. The forge level keeps 16 bits: 70000 - 65536 = 4464. The elixir's all-zero pack
    // entry is skipped, hence 2 packed items, and the walk copies each name and count before it
    // takes the next step.
    znvtest::LuaCheckCases(m_L, {
        {"unbound four times by the server", "return SWORD:GetUnBindCnt(), ELIXIR:GetUnBindCnt()", "4,0", nullptr},
        {"no compound flag, no arrange description", "return SWORD:GetCompoundFlag(), SWORD:GetInlayArrangeDesc()", "0,",
         nullptr},
        {"nil self of the unbind count", "SItem.GetUnBindCnt(nil)", nullptr, "invalid 'self' in function 'GetUnBindCnt'"},
        {"the unbind count takes no argument", "SWORD:GetUnBindCnt({})", nullptr, "error in function 'GetUnBindCnt'."},
        {"three slots", "SWORD:SetSlotCount(3) return SWORD:GetSlotCount(), SWORD:GetEmptySlotCount(), SWORD:GetInlayedCount()",
         "3,3,0", nullptr},
        {"inlay", "return SWORD:Inlay(5, 1, 2, 1, 0), SWORD:IsSlotEmpty(0), SWORD:Inlay(5, 1, 2, 2, 0)", "1,0,0", nullptr},
        {"zero gem", "return SWORD:Inlay(0, 0, 0, 0, 1), SWORD:IsSlotEmpty(1)", "0,1", nullptr},
        {"gem text", "return SWORD:GetInlaidGemStr(0), SWORD:GetInlaidGemStr(1), SWORD:GetInlaidGemStr(9)", "5,1,2,1,,",
         nullptr},
        {"take out", "SWORD:DistiInlay(0) return SWORD:IsSlotEmpty(0), SWORD:GetSlotCount()", "1,3", nullptr},
        {"negative count", "SWORD:SetSlotCount(-2) SWORD:AddSlot() return SWORD:GetSlotCount()", "1", nullptr},
        {"no slots", "SWORD:SetSlotCount(0) return SWORD:GetSlotCount(), SWORD:IsSlotEmpty(0)", "0,0", nullptr},
        {"the most slots a piece carries", "SWORD:SetSlotCount(64) return SWORD:GetSlotCount(), SWORD:IsSlotEmpty(63)",
         "64,1", nullptr},
        {"a count beyond any piece leaves the slots",
         "SWORD:SetSlotCount(2) SWORD:SetSlotCount(65) SWORD:SetSlotCount(2147483647) return SWORD:GetSlotCount()", "2",
         nullptr},
        {"forge level low bits", "SWORD:SetForgeLvl(70000) return SWORD:GetForgeLvl()", "4464", nullptr},
        {"durability", "return SWORD:GetDurability(), SWORD:GetMaxDurability(), SWORD:IsBroken()", "30,30,0", nullptr},
        {"broken", "return ELIXIR:GetDurability(), ELIXIR:IsBroken()", "0,1", nullptr},
        {"bind", "SWORD:ChgBind(2) return SWORD:IsBind()", "2", nullptr},
        {"count", "SWORD:SetItemCount(7) return SWORD:GetItemCount(), SWORD:IsLocked()", "7,0", nullptr},
        {"packed", "return ELIXIR:GetPackItemNum(), ELIXIR:IsPackItem(), SWORD:IsPackItem()", "2,1,0", nullptr},
        {"packed walk",
         "ELIXIR:BeginPackItemIter() local a = ELIXIR:NextPackItemIter() local t = {a:GetName(), a:GetItemCount()}\n"
         "local b = ELIXIR:NextPackItemIter() t[3] = b:GetName() t[4] = b:GetItemCount()\n"
         "return t[1], t[2], t[3], t[4], ELIXIR:NextPackItemIter()",
         "charm,3,ore,4,nil", nullptr},
        {"preview flag", "SWORD:Enable(nil, 1) return SWORD:IsEnable()", "1", nullptr},
        {"fixed answers",
         "return SWORD:IsIdentified(9), SWORD:GetBasicAttr(), SWORD:GetUnBindCntLmt(), SWORD:GetMaxBasicStatusCount(),"
         " SWORD:GetDescInlayStatus(0), SWORD:GetBasicStatusID(1), SWORD:GetDescBaseStatus(1), SWORD:GetInlayArrangeStatusID(5)",
         "1,0,0,1,nil,0,nil,0", nullptr},
        {"activated is flag bit 0", "return SWORD:IsActivated(), ELIXIR:IsActivated()", "0,0", nullptr},
        {"never expires", "return SWORD:GetOverdateTime(), SWORD:IsOverdate()", ",0", nullptr},
    });
    EXPECT_EQ(1, m_Sword.IsEnabled());
    // The bind value is kept as given, 2 and not just a yes or no, and lands in the attribute of
    // that name.
    EXPECT_EQ(2, m_Sword.GetAttr(ITEM_ATTR_BIND));
}

TEST_F(ItemBindingsTest, CraftingListGroundObjectsAndArmourSets)
{
    m_Player.reset(new znvtest::LocalPlayer(7, "Me"));
    (*m_Player)->GetCompound().OpenShop(1);
    // The first star reaches the LocalPlayer holder, the second the SPlayer inside it, whose
    // address Lua needs.
    SetGlobal("PLAYER", &**m_Player, "SPlayer");
    SObj obj;
    SetGlobal("OBJ", &obj, "SObj");
    SArmorSetState state;
    // Parts 0 and 8 are switched on, so the case can tell them from 9 and -1, which must answer 0.
    state.m_PartFlags[0] = 1;
    state.m_PartFlags[8] = 1;
    SetGlobal("SET", &state, "SArmorSetState");
    // Attached to no table row on purpose: its texts must then read as empty and IsValid as 0.
    STabConfigQueryer unbound;
    SetGlobal("ROW", &unbound, "SArmorsetQueryer");
    // The first case stores the list in the global C, and the next four cases use it. GetMaterial
    // and GetResult hand out one shared description, so a later call overwrites an earlier answer:
    // n is read while m still describes the charm, and after GetResult m and r are the same object
    // named ore.
    znvtest::LuaCheckCases(m_L, {
        {"list", "C = PLAYER:GetCompound():FilterRules() return tolua.type(C), C:GetNum()", "SClientCompound,1", nullptr},
        {"outside", "return C:GetRuleIdx(-1), C:GetRuleIdx(C:GetNum()), C:GetRuleIdx(0)", "-1,-1,0", nullptr},
        {"money ignores the second", "return C:GetMoneyVal(0, 5), C:GetMoneyVal(0, 0), C:GetFatigueCost(0)", "10,10,5",
         nullptr},
        {"life skill twice", "return C:GetGainCondParam(0) == C:GetExcLifeSkillLv(0), C:GetRuleSubType(3)", "true,-1",
         nullptr},
        {"shared description",
         "local m = C:GetMaterial(0, 0) local n = m:GetItemCount() local r = C:GetResult(0)\n"
         "return n, m == r, r:GetName(), C:GetMaterial(0, 2), C:GetMaterialNum(0)",
         "2,true,ore,nil,2", nullptr},
        {"effect name", "OBJ:CastEF(string.rep('e', 100)) return #OBJ:GetName(), OBJ:CanPick(), OBJ:GetType()", "0,0,0",
         nullptr},
        {"parts", "return SET:IsPartActivated(0), SET:IsPartActivated(8), SET:IsPartActivated(9), SET:IsPartActivated(-1)",
         "1,1,0,0", nullptr},
        {"set variables", "SET.ArmorID = 12 SET.ActivedCount = 3 return SET.ArmorID, SET.ActivedCount", "12,3", nullptr},
        {"variable type", "SET.ArmorID = {}", nullptr, "invalid type in variable assignment."},
        {"unbound row", "return ROW:GetName(), ROW:GetDesc(), ROW:IsValid()", ",,0", nullptr},
    });
    // CastEF was given 100 letters and keeps 63; the object's name stays empty, since the effect
    // has a field of its own.
    EXPECT_EQ(std::string(63, 'e'), obj.m_LandEffect);
    // The script names differ from the C++ ones: ArmorID is m_ArmorsetId and ActivedCount is
    // m_PieceCount.
    EXPECT_EQ(12, state.m_ArmorsetId);
    EXPECT_EQ(3, state.m_PieceCount);
}

TEST_F(ItemBindingsTest, BadInputAndTextBoxes)
{
    Make(m_Sword, "SWORD", Id(0, 0, 1, 0));
    SArmorSetState state;
    SetGlobal("SET", &state, "SArmorSetState");
    // A nil receiver is reported as an invalid 'self', a wrong or surplus argument as an error in
    // the function. The nil case calls through the class table with a dot, because a colon call on
    // nil would fail in Lua before it reached the binding.
    znvtest::LuaCheckCases(m_L, {
        {"inlay with a text", "SWORD:Inlay('a')", nullptr, "error in function 'Inlay'."},
        {"nil item", "return SItem.GetSlotCount(nil)", nullptr, "invalid 'self' in function 'GetSlotCount'"},
        {"one argument too many", "return SET:IsPartActivated(1, 2)", nullptr, "error in function 'IsPartActivated'."},
        {"object for a number", "return SWORD:SetForgeLvl(SWORD)", nullptr, "error in function 'SetForgeLvl'."},
        {"no script creation", "return SItem.new, SObj.new, SLPCSTR.new", "nil,nil,nil", nullptr},
    });
    // Boxes are collected, each freeing itself only; the template text stays readable.
    znvtest::LuaCheckCases(m_L, {
        {"many boxes",
         "for i = 1, 2000 do local b = SWORD:GetItemTemplateStrCfg(i % 140) end collectgarbage() collectgarbage()\n"
         "return SWORD:GetName()",
         "sword", nullptr},
    });
    // The loop above made 2000 boxes over columns 0 to 139, some of them past the last column. It
    // collects twice because userdata with a finalizer is only released in the cycle after the
    // finalizer has run.
    EXPECT_STREQ("sword", m_Sword.GetName());
    // The box holds the table's own text pointer, not a copy.
    ASSERT_EQ(0, luaL_dostring(m_L, "return SWORD:GetItemTemplateStrCfg(0), SWORD:GetItemTemplateStrCfg(136)"));
    // The results lie on the stack in return order: column 0 at -2, column 136 at -1.
    const auto* name = static_cast<const SLPCSTR*>(tolua_tousertype(m_L, -2, nullptr));
    const auto* beyond = static_cast<const SLPCSTR*>(tolua_tousertype(m_L, -1, nullptr));
    ASSERT_NE(nullptr, name);
    ASSERT_NE(nullptr, beyond);
    // EXPECT_EQ on two char pointers compares addresses, which is the point here; EXPECT_STREQ
    // would also pass for a copy.
    EXPECT_EQ(m_Sword.GetName(), name->m_Text);
    // A column out of range gives a box around an empty text, not a null pointer.
    EXPECT_STREQ("", beyond->m_Text);
    // Cleared only now, since the stack is what keeps both boxes from being collected while they
    // are read.
    lua_settop(m_L, 0);
}

}  // namespace
