// The thirty modules of the program's logic world reach each other through the links the program
// installs: server records go in at the world's dispatch and their effects are read at the far end,
// with only the connection, the facade and the scripts recording.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "base/ef_stat.h"
#include "base/output.h"
#include "client/core/client_communication.h"
#include "client/core/client_core.h"
#include "client/core/client_graphic.h"
#include "client/core/client_log.h"
#include "client/core/client_login_mgr.h"
#include "client/core/client_scene.h"
#include "client/core/logic_world.h"
#include "client/core/startup_progress.h"
#include "client/logic/world/logic_modules.h"
#include "client/logic/map/instance_cfg.h"
#include "client/logic/map/logic_map.h"
#include "client/logic/map/map_geometry.h"
#include "client/logic/map/map_item_pool.h"
#include "client/logic/map/map_set.h"
#include "client/logic/map/map_trap.h"
#include "client/logic/movie/movie_scene_mgr.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_anicfg.h"
#include "client/logic/npc/npc_figure.h"
#include "client/logic/npc/npc_motion.h"
#include "client/logic/npc/npc_pools.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/npc/status_mgr.h"
#include "client/logic/npc/npc_template.h"
#include "client/logic/combat/combat_mgr.h"
#include "client/logic/combat/combat_unit.h"
#include "client/logic/player_local/player.h"
#include "client/logic/player_local/player_combat.h"
#include "client/logic/player_local/player_set.h"
#include "client/logic/player/player_ctr_mgr.h"
#include "client/logic/player/player_ctr_world.h"
#include "client/logic/player/skill.h"
#include "client/logic/player/skill_list.h"
#include "client/logic/player/skill_pool.h"
#include "client/logic/player/skill_template.h"
#include "client/logic/task/task_mgr.h"
#include "tests/client/logic/map/map_test_util.h"
#include "tests/client/logic/npc/npc_motion_util.h"
#include "tests/client/logic/npc/npc_status_util.h"
#include "tests/client/logic/player/skill_test_util.h"
#include "engine/core/navigation.h"
#include "tests/support/fake_navigation.h"
#include "tests/support/recording_connection.h"
#include "tests/support/temp_dir.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/script_list.h"

namespace {

// Records "Table.Function(arg,...)" of the event tables the links reach.
const char* const kEventScript =
    "ELOG = {}\n"
    "local function fmt(v) if type(v) == 'userdata' then return 'obj' else return tostring(v) end end\n"
    "local function rec(name) return function(...) local a = {} for i = 1, select('#', ...) do\n"
    "  a[#a + 1] = fmt(select(i, ...)) end ELOG[#ELOG + 1] = name .. '(' .. table.concat(a, ',') .. ')' end end\n"
    "local function events(t) return setmetatable({}, {__index = function(_, k) return rec(t .. '.' .. k) end}) end\n"
    "OnPlayerEvent = events('OnPlayerEvent') OnCombatEvent = events('OnCombatEvent')\n"
    "StatusEnv = {}\n"
    "function StatusEnv:OnCommonEvent(t, s, a, b, c) ELOG[#ELOG + 1] = 'Common(' .. a .. ',' .. b .. ')' end\n";

const int32_t kSkill = 1;
const int32_t kStatus = 1;

// The loading wait of a scene switch ends at once.
int EndLoadingWait(uint32_t) { return 0; }

// The navigation facade that also records the nodes it makes, the models they show and where
// they are placed.
class LinksGraphic : public znvtest::NavigationGraphic {
public:
    // The engine's own navigation world in place of the fake one, when a test sets it.
    INavigation* LoadNavigation(const char* mapName) override
    {
        if (!m_RealNav)
            return NavigationGraphic::LoadNavigation(mapName);
        m_RealNav->AddRef();
        return m_RealNav;
    }
    INavigation* m_RealNav = nullptr;
    int32_t CreateAnimation(int32_t) override
    {
        m_Calls.push_back("CreateAnimation->" + std::to_string(m_NextNode));
        return m_NextNode++;
    }
    void SetAnimationRes(int32_t node, const char* name) override
    {
        m_Calls.push_back("SetAnimationRes(" + std::to_string(node) + "," + (name ? name : "") + ")");
    }
    void SetSceneNodePos(int32_t node, const SLogicVectorBase& p) override
    {
        m_Calls.push_back("SetSceneNodePos(" + std::to_string(node) + "," + std::to_string(p.x) + "," +
                          std::to_string(p.y) + "," + std::to_string(p.z) + ")");
    }
    void SetSceneNodeVisible(int32_t node, int32_t visible, int32_t fade) override
    {
        m_Calls.push_back("SetSceneNodeVisible(" + std::to_string(node) + "," + std::to_string(visible) + "," +
                          std::to_string(fade) + ")");
    }
    void SetCameraControlModel(int32_t model, int32_t blend, int32_t option, int32_t placement, int32_t option2) override
    {
        m_Calls.push_back("SetCameraControlModel(" + std::to_string(model) + "," + std::to_string(blend) + "," +
                          std::to_string(option) + "," + std::to_string(placement) + "," + std::to_string(option2) +
                          ")");
    }
    void ClearAttackBillboard() override { m_Calls.push_back("ClearAttackBillboard()"); }
    void GoOnMoveCamera() override { m_Calls.push_back("GoOnMoveCamera()"); }
    bool Has(const std::string& call) const
    {
        for (const std::string& c : m_Calls)
            if (c == call)
                return true;
        return false;
    }
    std::vector<std::string> m_Calls;
    int32_t m_NextNode = 100;
};

// The wolf (template 3) wears figure 1, whose model resource is "wolfres".
const int32_t kWolf = 3;
const char* const kWolfRes = "wolfres";
// Spawn row 0 of the client map: a wolf that stays for movies, far from the local character.
const int32_t kSpawnX = 60000;
// The combat trap of the client map: a sphere of 300 around (5000, 1000).
const int32_t kTrapX = 5000;

class LogicLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        static SLogicMath math;
        if (!math.IsReady()) {
            ASSERT_TRUE(math.Init(65535, 65536, 65536));
        }
        g_pMathUtility = &math;
        m_Cwd.reset(new znvtest::ScopedCwd(m_Dir.path()));
        znvtest::WriteFile(m_Dir / "settings/map/maptemplate.txt",
                           maptest::TableText(m_MapCreator, {ClientMapRow().m_Cells}));
        WriteMapTables();
        m_Cfgs = SCreateLogicCfgMgr();
        ASSERT_NE(m_Cfgs, nullptr);
        SSetLogicCfgMgr(m_Cfgs);
        std::vector<npctest::TemplateRow> templates = npctest::DefaultTemplates();
        templates[kWolf - 1].Set(NPCTA_RES, 1);
        Register("NpcTemplate", m_NpcCreator, "npctemplate.txt", npctest::TemplateText(templates));
        std::vector<std::string> figure(m_FigureCreator.GetCols().size(), "0");
        figure[NPCFIG_ID] = "1";
        figure[NPCFIG_RES] = kWolfRes;
        FigureCells(figure);
        Register("NpcFigure", m_FigureCreator, "npcfigures.txt", maptest::TableText(m_FigureCreator, {figure}));
        ASSERT_TRUE(m_Cfgs->RegisterCfg("MapTemplate", &m_MapCreator, 0));
        ASSERT_TRUE(SGlobalRegMapCfgs(m_Cfgs));
        Register("SkillTemplate", m_SkillCreator, "skilltemplate.txt",
                 skilltest::TemplateText({skilltest::SkillRow(kSkill)}));
        std::vector<npcstatustest::StatusRow> statuses = npcstatustest::StatusRows();
        statuses[kStatus - 1].Set(STATUS_EVENT_MASK, 1LL << STATUS_EV_COMMON);
        Register("NpcStatus", m_StatusCreator, "status.txt", npcstatustest::StatusTableText(m_StatusCreator, statuses));
        RegisterMoreCfgs();
        ASSERT_TRUE(m_Cfgs->LoadAll());
        ASSERT_TRUE(SCreateNpcPool() && SCreateSkillPool() && SCreateStatusPool() && SCreateMapItemPool() &&
                    SCreateLMapPool());
        ASSERT_NE(SCreateMapNavTable(), nullptr);
        SSetClientGraphic(&m_Graphic);
        m_Env = SCreateScriptEnv("Client");
        ASSERT_NE(m_Env, nullptr);
        SSetClientScriptEnv(m_Env);
        SSetClientCore(&m_Core);
        SGetClientCommunication()->SetConnection(&m_Conn);
        SSetStartupProgress(&EndLoadingWait, 0);

        m_World.reset(new SClientLogicWorld(znvtest::LogicWorldLinks()));
        m_World->Init();
        ASSERT_TRUE(m_Env->DoString(kEventScript));

        m_World->m_pMapSet->ReloadCilent(1, SLogicVectorBase{0, 0, 0});
        m_Map = m_World->m_pMapSet->GetClientMap();
        ASSERT_NE(m_Map, nullptr);
        ASSERT_TRUE(m_World->m_pPlayerSet->Create(7, "Me", nullptr));
        SNpcSet& npcs = *m_World->m_pNpcSet;
        const int32_t index = npcs.Create(1, 1, -1, true, 900, 0);
        m_Me = SGetLiveNpc(index);
        ASSERT_NE(m_Me, nullptr);
        m_Me->SetPlayerIndex(0);
        SGetLocalPlayer()->SetNpcIndex(index);
        ASSERT_TRUE(npcs.AddNpcToMap(index, m_Map->GetMapIndex(), 1000, 1000, 0));
        ASSERT_EQ(m_Me, SGetLocalPlayerNpc());
        TakeLog();
    }
    void TearDown() override
    {
        if (m_World) {
            m_World->OnExit();
            m_World->Unit();
        }
        for (int32_t i = 0; SGetLMapPool() && i < SGetLMapPool()->GetCount(); ++i) {
            if (SLMap* map = SGetLMap(i)) {
                map->Uninit();
                SGetLMapPool()->Release(i);
            }
        }
        m_World.reset();
        SSetStartupProgress(nullptr, 0);
        SGetClientCommunication()->SetConnection(nullptr);
        SSetClientCore(nullptr);
        SSetClientScriptEnv(nullptr);
        if (m_Env)
            m_Env->Release();
        SSetClientGraphic(nullptr);
        SDestroyMapNavTable();
        SDestroyLMapPool();
        SDestroyMapItemPool();
        SDestroyStatusPool();
        SDestroySkillPool();
        SDestroyNpcPool();
        SSetLogicCfgMgr(nullptr);
        if (m_Cfgs)
            m_Cfgs->Release();
        m_Cwd.reset();
    }

    // The client map's template row (map 1, a plain field of 2 x 1 regions).
    virtual maptest::MapRow ClientMapRow() { return maptest::Field(1, 81920, 40961); }
    // Further tables, registered before everything loads.
    virtual void RegisterMoreCfgs() {}
    // Further cells of the wolf's figure row.
    virtual void FigureCells(std::vector<std::string>&) {}
    // Its spawn table (row 0: a wolf the client does not spawn itself, kept for movies) and its
    // trap table (row 1: a combat trap).
    void WriteMapTables()
    {
        SMapSpawnCfgCreatorImp spawns;
        std::vector<std::string> spawn(spawns.GetCols().size(), "0");
        spawn[MSPAWN_OBJID] = std::to_string(kWolf);
        spawn[MSPAWN_LV] = "1";
        spawn[MSPAWN_X] = std::to_string(kSpawnX);
        spawn[MSPAWN_Y] = "1000";
        spawn[MSPAWN_COUNT] = "1";
        spawn[MSPAWN_MOVIESTAY] = "1";
        spawn[MSPAWN_NAME] = "pack";
        znvtest::WriteFile(m_Dir / "settings/map/spawn/1.txt", maptest::TableText(spawns, {spawn}));
        SMapTrapCfgCreatorImp traps;
        std::vector<std::string> trap(MTRAP_COLUMN_COUNT, "0");
        trap[MTRAP_X] = std::to_string(kTrapX);
        trap[MTRAP_Y] = "1000";
        trap[MTRAP_RANGE] = "300";
        trap[MTRAP_NAME] = "Combat0";
        trap[MTRAP_STYLE] = "-1";
        trap[MTRAP_COMBAT_ID] = "4";
        znvtest::WriteFile(m_Dir / "settings/map/trap/1.txt", maptest::TableText(traps, {trap}));
    }
    void Register(const char* name, STabConfigCreator& creator, const char* file, const std::string& text)
    {
        const std::string path = m_Dir / file;
        znvtest::WriteFile(path, text);
        creator.SetFilePath(path.c_str());
        ASSERT_TRUE(m_Cfgs->RegisterCfg(name, &creator, 0));
    }
    void Dispatch(const std::vector<uint8_t>& r)
    {
        m_World->DispatchToModule(r.data(), static_cast<uint32_t>(r.size()));
    }
    static void Put32(std::vector<uint8_t>& r, size_t at, int32_t v) { std::memcpy(&r[at], &v, 4); }
    // The server's 6-byte position: x and y 17 bits each, then a 14-bit value.
    static void PutPos(std::vector<uint8_t>& r, size_t at, int32_t x, int32_t y, int32_t extra)
    {
        r[at] = static_cast<uint8_t>(x);
        r[at + 1] = static_cast<uint8_t>(x >> 8);
        r[at + 2] = static_cast<uint8_t>(((x >> 16) & 1) | ((y & 0x7F) << 1));
        r[at + 3] = static_cast<uint8_t>(y >> 7);
        r[at + 4] = static_cast<uint8_t>(((y >> 15) & 3) | ((extra & 0x3F) << 2));
        r[at + 5] = static_cast<uint8_t>(extra >> 6);
    }
    // Live characters of a template in the whole pool, on a map or not.
    static int32_t CountLive(int32_t templateId)
    {
        int32_t n = 0;
        for (int32_t i = 0; i < 1024; ++i) {
            const SNpc* npc = SGetLiveNpc(i);
            n += npc && npc->GetTemplateId() == templateId ? 1 : 0;
        }
        return n;
    }
    std::string TakeLog()
    {
        return znvtest::TakeScriptList(m_Env, "ELOG");
    }

    znvtest::TempDir m_Dir;
    std::unique_ptr<znvtest::ScopedCwd> m_Cwd;
    ILogicCfgMgr* m_Cfgs = nullptr;
    SNpcTemplateSetCreator m_NpcCreator;
    SMapTemplateSetCreator m_MapCreator;
    SSkillTemplateSetCreator m_SkillCreator;
    SStatusTemplateSetCreator m_StatusCreator;
    SNpcFigureSetCreator m_FigureCreator;
    LinksGraphic m_Graphic;
    IScriptEnv* m_Env = nullptr;
    SClientCore m_Core{znvtest::LogicWorldLinks()};
    RecordingConnection m_Conn;
    std::unique_ptr<SClientLogicWorld> m_World;
    SLMap* m_Map = nullptr;
    SNpc* m_Me = nullptr;
};

TEST_F(LogicLinks, FormationSlotsReachThePlayersCombatPart)
{
    // Category 87: formation 1, slot 2 takes a creature (kind 2) of id 77.
    std::vector<uint8_t> r(50, 0);
    r[0] = 87;
    r[1] = 1;
    r[2 + 6 * 2] = 2;
    Put32(r, 2 + 6 * 2 + 1, 77);
    Dispatch(r);
    const SPlayerCombat& combat = SGetLocalPlayer()->GetCombat();
    EXPECT_EQ(2, combat.GetCombatUnitType(2, 1));
    EXPECT_EQ(77u, combat.GetCombatUnitID(2, 1));
    EXPECT_NE(std::string::npos, TakeLog().find("OnCombatEvent.OnMatrixSlotChged(2,2,77,1)"));
}

TEST_F(LogicLinks, TeleportStopsAutomaticActionsAndShowsTheControl)
{
    // Category 59 for the local character: to (3000, 2000, 0), no movie, control shown again.
    std::vector<uint8_t> r(20, 0);
    r[0] = 59;
    Put32(r, 1, m_Me->GetId());
    Put32(r, 5, 3000);
    Put32(r, 9, 2000);
    r[19] = 1;
    Dispatch(r);
    EXPECT_EQ(3000, m_Me->GetPos().x);
    EXPECT_EQ(2000, m_Me->GetPos().y);
    EXPECT_EQ(0, m_World->m_pClientPlayerCtrMgr->IsAutoPathing());
    EXPECT_NE(std::string::npos, TakeLog().find("OnPlayerEvent.SetVisible(0,1,"));
}

TEST_F(LogicLinks, CombatPartnerRecordReachesThePlayer)
{
    // Category 85, sub-id 2: slot 1 with a four-byte partner record.
    const std::vector<uint8_t> r = {85, 2, 1, 9, 8, 7, 6};
    Dispatch(r);
    const SPlayerCombat::SPartner* partner = SGetLocalPlayer()->GetCombat().GetPartner(0);
    ASSERT_NE(partner, nullptr);
    EXPECT_EQ(4, partner->m_Size);
}

TEST_F(LogicLinks, SkillsCoolByTheRoundOfTheFightTheirOwnerIsIn)
{
    SNpcSkillList& list = m_Me->GetSkillList();
    ASSERT_TRUE(list.AddSkill(kSkill, 1, 1));
    SSkill* skill = list.FindSkill(kSkill);
    ASSERT_NE(skill, nullptr);
    skill->CoolDown(0, 3);  // cools until round 2
    EXPECT_FALSE(skill->IsCooling()) << "outside a fight nothing cools by rounds";
    SCombatMgr& mgr = m_Map->GetCombatMgr();
    SCombatUnit* unit = mgr.AllocUnit();
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(unit->Init(m_Me->GetIndex(), 1, 0, &mgr, 1));
    m_Me->EnterCombatUnit(unit);  // as the fight's set-up does
    mgr.SetRound(1);
    EXPECT_TRUE(skill->IsCooling());
    mgr.SetRound(2);
    EXPECT_FALSE(skill->IsCooling());
    m_Me->ClearCombatUnit();
    mgr.FreeUnit(unit);
}

TEST_F(LogicLinks, SkillLevelUpTellsTheStatusesUnderASendHold)
{
    SNpcSkillList& list = m_Me->GetSkillList();
    ASSERT_TRUE(list.AddSkill(kSkill, 1, 1));
    ASSERT_NE(m_Me->GetStatusList().AddStatus(m_Me->GetIndex(), kStatus, 0, 0, 0, 0, nullptr, 0, 0, -2), 0u);
    TakeLog();
    list.ProcessSkillLevelUp(kSkill);
    EXPECT_EQ(2, list.FindSkill(kSkill)->GetLevel());
    EXPECT_NE(std::string::npos, TakeLog().find("Common(9," + std::to_string(kSkill) + ")"));
    // The hold is lowered again: a raw send goes out.
    m_Conn.m_Sent.clear();
    SGetLocalPlayer()->ReqLevelUp();
    SGetLocalPlayer()->ReqBattleWith("x");
    EXPECT_FALSE(m_Conn.m_Sent.empty());
}

TEST_F(LogicLinks, TheFlaggedPlayerCastsNothing)
{
    IPlayerCtrWorld& world = SGetPlayerCtrWorld();
    EXPECT_FALSE(world.IsPlayerFlagSet());
    EXPECT_FALSE(m_Me->IsPlayerFlagSet());
    SGetLocalPlayer()->SetAttr(PLAYER_ATTR_FLAGS, 0x01);
    EXPECT_TRUE(world.IsPlayerFlagSet());
    EXPECT_TRUE(m_Me->IsPlayerFlagSet());
    ASSERT_TRUE(m_Me->GetSkillList().AddSkill(kSkill, 1, 1));
    EXPECT_FALSE(m_World->m_pClientPlayerCtrMgr->LocalCast(kSkill, -1, m_Me->GetIndex(), 0));
}

// The statistics' script test hook drives the local player's character through the program's links.
TEST_F(LogicLinks, TheStatisticsTestHookPlaysTheLocalPlayersAction)
{
    SSetEFStatMgr(&m_Core.GetStat());
    ASSERT_NE(m_Me->GetRepresent().GetLastAni(), 44);
    SCTest(0);
    EXPECT_EQ(m_Me->GetRepresent().GetLastAni(), 44);
    EXPECT_FALSE(m_Me->IsCasting());  // no basic skill held: nothing to cast
    SSetEFStatMgr(nullptr);
}

// The task module's guard shows its name over the head; other monsters do not.
TEST_F(LogicLinks, TheGuardOfTheTaskModuleShowsItsName)
{
    SNpc* wolf = SGetLiveNpc(m_World->m_pNpcSet->Create(kWolf, 1, -1, false, 901, 0));
    ASSERT_NE(wolf, nullptr);
    EXPECT_FALSE(wolf->NeedShowName());
    m_World->m_pTaskMgr->ResCurGuardNpcId(kWolf);
    EXPECT_TRUE(wolf->NeedShowName());
    m_World->m_pTaskMgr->ResCurGuardNpcId(0);
    EXPECT_FALSE(wolf->NeedShowName());
}

TEST_F(LogicLinks, AnAppearRecordReachesTheFacadeAsTheTemplatesModel)
{
    // Category 24: character 5000, a wolf at (2000, 3000, 0), level 1.
    std::vector<uint8_t> r(54, 0);
    r[0] = 24;
    Put32(r, 1, 5000);
    PutPos(r, 5, 2000, 3000, kWolf);
    r[14] = 1;
    m_Graphic.m_Calls.clear();
    Dispatch(r);
    SNpc* wolf = m_World->m_pNpcSet->FindNpcByID(5000);
    ASSERT_NE(wolf, nullptr);
    const int32_t node = wolf->GetRepresent().GetNodeId();
    ASSERT_NE(-1, node);
    EXPECT_TRUE(m_Graphic.Has("CreateAnimation->" + std::to_string(node)));
    EXPECT_TRUE(m_Graphic.Has("SetAnimationRes(" + std::to_string(node) + "," + kWolfRes + ")"));
    EXPECT_TRUE(m_Graphic.Has("SetSceneNodePos(" + std::to_string(node) + ",2000,3000,0)"));
}

// Wolves that run 10 units a 50 ms step at full speed.
class LogicLinksRun : public LogicLinks {
protected:
    void FigureCells(std::vector<std::string>& figure) override { figure[NPCFIG_RUN_DISTANCE] = "10"; }
    // Category 24: the wolf of that id at (x, y, 0), level 1, running at full speed.
    SNpc* Appear(uint32_t id, int32_t x, int32_t y)
    {
        std::vector<uint8_t> r(54, 0);
        r[0] = 24;
        Put32(r, 1, static_cast<int32_t>(id));
        PutPos(r, 5, x, y, kWolf);
        r[13] = 100;
        r[14] = 1;
        Dispatch(r);
        return m_World->m_pNpcSet->FindNpcByID(id);
    }
    // Category 37: the character runs to (x, y).
    void Run(uint32_t id, int32_t x, int32_t y)
    {
        std::vector<uint8_t> r(13, 0);
        r[0] = 37;
        Put32(r, 1, static_cast<int32_t>(id));
        PutPos(r, 7, x, y, 0);
        r.resize(12);  // the record's position is five bytes
        Dispatch(r);
    }
    // One 50 ms tick of every character (the set ticks half of them at a time).
    void Tick()
    {
        m_World->m_pNpcSet->TimeTrigger40FPSInvoker();
        m_World->m_pNpcSet->TimeTrigger40FPSInvoker();
    }
    // Ticks until the character stands again; the ticks it took, -1 past the limit.
    int32_t TicksUntilItStands(SNpc& npc, int32_t limit = 400)
    {
        for (int32_t i = 1; i <= limit; ++i) {
            Tick();
            if (npc.GetDoing() == NPCDO_STAND)
                return i;
        }
        return -1;
    }
    static int64_t Dist2(const SLogicVectorBase& p, int32_t x, int32_t y)
    {
        const int64_t dx = int64_t{p.x} - x, dy = int64_t{p.y} - y;
        return dx * dx + dy * dy;
    }
};

// Another character walks the whole run its record gives over the map's navigation, step by step
// at its speed; a newer record on its way replaces the path, and a wall on the path stops it.
TEST_F(LogicLinksRun, AnotherCharacterWalksTheWholeRunOfItsRecord)
{
    SNpc* wolf = Appear(5000, 2000, 3000);
    ASSERT_NE(wolf, nullptr);
    ASSERT_EQ(NPCDO_STAND, wolf->GetDoing());
    // 300 units at 20 units a 100 ms step (outside a fight): fifteen steps, thirty ticks.
    Run(5000, 2300, 3000);
    ASSERT_EQ(NPCDO_RUN, wolf->GetDoing());
    for (int32_t i = 0; i < 10; ++i)
        Tick();
    EXPECT_EQ(2100, wolf->GetPos().x);
    EXPECT_EQ(NPCDO_RUN, wolf->GetDoing());
    const int32_t ticks = TicksUntilItStands(*wolf);
    ASSERT_GT(ticks, 0);
    EXPECT_LT(Dist2(wolf->GetPos(), 2300, 3000), 16) << wolf->GetPos().x << "," << wolf->GetPos().y;
    EXPECT_GE(10 + ticks, 30);
    // Half way up, a newer record turns it west: it ends there, not where the first one led.
    Run(5000, 2300, 3300);
    for (int32_t i = 0; i < 16; ++i)
        Tick();
    EXPECT_EQ(3160, wolf->GetPos().y);
    Run(5000, 2000, 3300);
    ASSERT_GT(TicksUntilItStands(*wolf), 0);
    EXPECT_LT(Dist2(wolf->GetPos(), 2000, 3300), 16) << wolf->GetPos().x << "," << wolf->GetPos().y;
    // A wall across the way stops the run at the wall, where the character stands.
    m_Graphic.m_Worlds["res1"].m_WallX = 2150;
    Run(5000, 2400, 3300);
    ASSERT_GT(TicksUntilItStands(*wolf), 0);
    EXPECT_EQ(2149, wolf->GetPos().x);
    EXPECT_EQ(3300, wolf->GetPos().y);
}

// A run toward a point beyond the map's floor, renewed every 100 ms as a held press renews it,
// ends at the first step past the edge, where the ground test finds nothing under the character:
// it stands there.
TEST_F(LogicLinksRun, ARunStopsAtTheMapsEdge)
{
    SNpc* wolf = Appear(5000, 2000, 3000);
    ASSERT_NE(wolf, nullptr);
    m_Graphic.m_Worlds["res1"].m_FloorEndX = 2100;
    int32_t ticks = 0;
    do {
        Run(5000, 2600, 3000);
        ASSERT_EQ(NPCDO_RUN, wolf->GetDoing());
        Tick();
        Tick();
        ticks += 2;
    } while (ticks < 60 && wolf->GetDoing() != NPCDO_STAND);
    ASSERT_EQ(NPCDO_STAND, wolf->GetDoing());
    EXPECT_GT(wolf->GetPos().x, 2100);
    EXPECT_LE(wolf->GetPos().x, 2120);
    EXPECT_EQ(0, wolf->GetPosCheck());
    // Runs along the floor still go their whole way.
    m_Graphic.m_Worlds["res1"].m_FloorEndX = -1;
    Run(5000, 2000, 3000);
    ASSERT_GT(TicksUntilItStands(*wolf), 0);
    EXPECT_LT(Dist2(wolf->GetPos(), 2000, 3000), 16) << wolf->GetPos().x << "," << wolf->GetPos().y;
}

// The map's navigation is the engine's: a flat floor at height 0 (the world box +-5000, so logic
// (x, y, z) is engine (x - 5000, z - 5000, 5000 - y)) and a stone 120 units a side.
class LogicLinksStone : public LogicLinksRun {
protected:
    void SetUp() override
    {
        m_Nav = SNavigation::GetOrCreate("links_stone");
        m_Nav->SetFloor(SVector3(0, -5000, 0), 5000, 5000);
        SCollisionData stone;
        stone.boxCentreX = float(kStoneX - 5000);
        stone.boxBaseY = -5010.0f;
        stone.boxCentreZ = float(5000 - kStoneY);
        stone.boxWidth = stone.boxHeight = stone.boxDepth = 120.0f;
        ASSERT_TRUE(m_Nav->AddCollisionObject(1, stone, 0));
        m_Nav->SetReady(true);
        m_Graphic.m_RealNav = m_Nav;
        LogicLinksRun::SetUp();
    }
    void TearDown() override
    {
        LogicLinksRun::TearDown();
        m_Nav->Release();
    }
    static constexpr int32_t kStoneX = 2300, kStoneY = 3000;
    SNavigation* m_Nav = nullptr;
};

// A character that ran into the stone, from either side or a corner, by a held press renewed every
// 100 ms, stops at its face and walks away from it again: back the way it came, along the face
// (also toward its middle) and aslant.
TEST_F(LogicLinksStone, ACharacterWalksAwayFromTheStoneItRanInto)
{
    struct Way {
        int32_t in[2];   // the way into the stone
        int32_t side;    // how far beside the stone's middle it comes (across the way in)
        int32_t out[2];  // a way off it
    };
    const Way ways[] = {{{1, 0}, 0, {-1, 0}},   {{1, 0}, -33, {0, 1}},  {{1, 0}, -33, {-1, 2}},
                        {{-1, 0}, 40, {1, -1}}, {{-1, 0}, 40, {0, 1}},   {{0, 1}, 25, {-1, 0}},
                        {{0, -1}, -45, {1, 1}}, {{1, 1}, 0, {-1, -1}},   {{-1, 1}, 0, {1, -1}}};
    uint32_t id = 5000;
    for (const Way& w : ways) {
        // Across the way in: (-in.y, in.x).
        const int32_t sx = kStoneX - 300 * w.in[0] - w.side * w.in[1], sy = kStoneY - 300 * w.in[1] + w.side * w.in[0];
        SNpc* wolf = Appear(id++, sx, sy);
        ASSERT_NE(wolf, nullptr);
        const auto hold = [&](int32_t x, int32_t y) {
            for (int32_t i = 0; i < 30; ++i) {
                wolf->GetAction().RunTo(x, y, 0, 1);
                Tick();
                Tick();
            }
            TicksUntilItStands(*wolf);
        };
        hold(sx + 600 * w.in[0], sy + 600 * w.in[1]);
        const SLogicVectorBase at = wolf->GetPos();
        EXPECT_LT(Dist2(at, kStoneX, kStoneY), 100 * 100) << "it ran up to the stone";
        EXPECT_NE(2, wolf->GetPosCheck()) << "it stands outside the stone";
        hold(at.x + 200 * w.out[0], at.y + 200 * w.out[1]);
        EXPECT_GT(Dist2(wolf->GetPos(), at.x, at.y), 150 * 150)
            << "from " << at.x << "," << at.y << " along " << w.out[0] << "," << w.out[1];
        EXPECT_EQ(0, wolf->GetPos().z);
        m_World->m_pNpcSet->Destroy(wolf->GetIndex());
    }
}

// A three-dimensional move down onto the ground ends on it, its vertical part stopped, however
// little of it lies under the ground; moves above the ground and level ones are free.
TEST_F(LogicLinksStone, AMoveDownEndsOnTheGround)
{
    SMapGeometry& geometry = m_Map->GetGeometry();
    struct Case {
        int32_t z, dz, endX, endZ, stopped;
    };
    // A descent deeper than the line's lift meets the ground where the lifted line does.
    const Case cases[] = {{10, -20, 2010, 0, 4}, {5, -6, 2010, 0, 4}, {0, -40, 2008, 0, 4}, {60, -20, 2010, 40, 0},
                          {0, 0, 2010, 0, 0}};
    for (const Case& c : cases) {
        SLogicVectorBase end{};
        int32_t kind = 0;
        geometry.MoveTest3D(2000, 3000, c.z, 10, 0, c.dz, end, kind);
        EXPECT_EQ(end.x, c.endX) << "from " << c.z << " by " << c.dz;
        EXPECT_EQ(end.z, c.endZ) << "from " << c.z << " by " << c.dz;
        EXPECT_EQ(kind & 4, c.stopped) << "from " << c.z << " by " << c.dz;
    }
}

// A sweep that the stone stops reports which side it was blocked on: across (hit flag 1) at a face,
// up or down (hit flag 2) on its top, with the vertical stop (4) where the ground catches it.
TEST_F(LogicLinksStone, ASweepIntoTheStoneTellsTheBlockedSide)
{
    SMapGeometry& geometry = m_Map->GetGeometry();
    struct Case {
        const char* what;
        int32_t x, z, dx, dz, result, kind;
    } cases[] = {
        {"into its face", 2150, 0, 200, 0, 0, 1},
        {"down onto its top", kStoneX, 200, 0, -150, 0, 2 + 4},
        {"along the ground short of it", 2000, 0, 100, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SLogicVectorBase end{};
        int32_t kind = -1;
        EXPECT_EQ(geometry.MoveTest3D(c.x, kStoneY, c.z, c.dx, 0, c.dz, end, kind), c.result) << c.what;
        EXPECT_EQ(kind, c.kind) << c.what;
    }
}

// A character knocked back into the stone stops short of its face, falls along it onto the ground
// (not up it and onto its top) and walks off again.
TEST_F(LogicLinksStone, AKnockBackIntoTheStoneEndsOnTheGroundBesideIt)
{
    SNpc* wolf = Appear(5000, 2150, 3000);
    ASSERT_NE(wolf, nullptr);
    wolf->GetAction().Hurt(0, 2, 20, 0, 10, 0, 0, 102, 0);
    ASSERT_EQ(NPCDO_HURT, wolf->GetDoing());
    int32_t highest = 0;
    for (int32_t i = 0; i < 60; ++i) {
        Tick();
        highest = std::max(highest, wolf->GetPos().z);
    }
    const SLogicVectorBase at = wolf->GetPos();
    EXPECT_LT(highest, 60) << "it climbed the stone";
    EXPECT_EQ(0, at.z);
    EXPECT_LT(at.x, kStoneX - 60) << "beside the stone, outside it";
    EXPECT_GT(at.x, kStoneX - 70);
    EXPECT_NE(2, wolf->GetPosCheck());
    wolf->GetAction().ForceStand();
    Run(5000, 2000, 3000);
    ASSERT_GT(TicksUntilItStands(*wolf), 0);
    EXPECT_LT(Dist2(wolf->GetPos(), 2000, 3000), 16);
}

TEST_F(LogicLinks, AMovieMakesNoSecondCharacterForAnOccupiedSpawnPoint)
{
    SMovieSceneMgr& movies = *m_World->m_pMovieSceneMgr;
    // A free point: the movie shows its own wolf there, and takes it away again.
    movies.CreateScene(1);
    EXPECT_EQ(1, CountLive(kWolf));
    movies.DestroyScene();
    EXPECT_EQ(0, CountLive(kWolf));
    // Category 25: the server shows the point's wolf (character 6000 at spawn point 0).
    std::vector<uint8_t> r(14, 0);
    r[0] = 25;
    Put32(r, 1, 6000);
    PutPos(r, 5, kSpawnX, 1000, 0);
    Dispatch(r);
    ASSERT_NE(nullptr, m_World->m_pNpcSet->FindNpcByID(6000));
    ASSERT_TRUE(m_World->m_pNpcSet->HasSpawnNpc(0));
    movies.CreateScene(1);
    EXPECT_EQ(1, CountLive(kWolf)) << "the world's wolf stands for the point";
    movies.DestroyScene();
}

// A cut-scene's character finds the results' targets among the cut-scene's roles, whose
// characters the NPC module's id index does not hold; the world's characters are not its.
TEST_F(LogicLinks, ACutScenesCharacterFindsItsTargetsAmongTheCutScenesRoles)
{
    SMovieSceneMgr& movies = *m_World->m_pMovieSceneMgr;
    movies.CreateScene(7);
    movies.ChgTotalFrames(30);
    for (const char* role : {"bandit", "guard"}) {
        ASSERT_EQ(1, movies.CreateNormalNpcRole(role, kWolf));
        ASSERT_EQ(1, movies.ChgRoleKeyFrame(role, 0, 1, 100, 0, 0, 0, 0, 0, "", 0));
    }
    movies.Seek(1);
    SNpc* bandit = movies.FindNpcRole("bandit");
    SNpc* guard = movies.FindNpcRole("guard");
    ASSERT_TRUE(bandit && guard);
    ASSERT_TRUE(bandit->IsMovieControlled());
    SNpcSet& npcs = *m_World->m_pNpcSet;
    const uint32_t id = static_cast<uint32_t>(guard->GetId());
    EXPECT_EQ(nullptr, npcs.FindNpcByID(id));
    EXPECT_EQ(guard, npcs.FindCombatTarget(bandit, id));
    EXPECT_EQ(nullptr, npcs.FindCombatTarget(bandit, static_cast<uint32_t>(m_Me->GetId())));
    EXPECT_EQ(m_Me, npcs.FindCombatTarget(m_Me, static_cast<uint32_t>(m_Me->GetId())));
    movies.DestroyScene();
}

// The client map is a gaming instance, where combat traps stand; the game is entered, so the
// connection carries reliable requests.
class LogicLinksInstance : public LogicLinks {
protected:
    void SetUp() override
    {
        LogicLinks::SetUp();
        // The login itself is not under test: its module is put in the game.
        m_World->m_pClientLoginMgr->SetLoginState(kLoginStateInGame);
    }
    maptest::MapRow ClientMapRow() override
    {
        return maptest::Field(1, 81920, 40961).Set(MAPT_ISINSTANCE, 1).Set(MAPT_TYPE, 1);
    }
};

TEST_F(LogicLinksInstance, WalkingIntoACombatTrapAsksForTheNextStepOnce)
{
    ASSERT_TRUE(m_Map->IsGamingInstance());
    m_Conn.m_Sent.clear();
    m_Me->ChgPos(SLogicVectorBase{kTrapX - 100, 1000, 0}, 1, 1);
    m_Me->ChgPos(SLogicVectorBase{kTrapX, 1000, 0}, 1, 1);  // still inside: no second request
    EXPECT_EQ(1, m_Me->GetTrapId());
    ASSERT_EQ(1u, m_Conn.m_Sent.size());
    // A named call carries the CRC of its name.
    const uint32_t crc = SToCrc32("ReqProcGame", 11);
    const char name[4] = {static_cast<char>(crc), static_cast<char>(crc >> 8), static_cast<char>(crc >> 16),
                          static_cast<char>(crc >> 24)};
    const std::string bytes(m_Conn.m_Sent[0].begin(), m_Conn.m_Sent[0].end());
    EXPECT_NE(std::string::npos, bytes.find(std::string(name, 4)));
    EXPECT_EQ(1, m_Me->GetTrapId());
}

}  // namespace

namespace {

// A preview node dressed as another player by id: the player in view names whose look the local
// player's viewer asks the server for.
TEST_F(LogicLinksInstance, APreviewOfAnotherPlayerByIdAsksForTheLookOfThePlayerInView)
{
    SNpcSet& npcs = *m_World->m_pNpcSet;
    SNpc* other = SGetLiveNpc(npcs.Create(1, 1, -1, false, 901, 0));
    ASSERT_NE(other, nullptr);
    other->SetName("Other");
    npcs.RegisterPlayerNpc(42, other->GetIndex());
    m_Conn.m_Sent.clear();
    npcs.SwitchRPByPlayerID(77, 42);
    npcs.SwitchRPByPlayerID(77, 43);  // nobody of that id in view: nothing to ask for
    ASSERT_EQ(1u, m_Conn.m_Sent.size());
    const uint32_t crc = SToCrc32("ViewEquipN", 10);
    const char name[4] = {static_cast<char>(crc), static_cast<char>(crc >> 8), static_cast<char>(crc >> 16),
                          static_cast<char>(crc >> 24)};
    const std::string bytes(m_Conn.m_Sent[0].begin(), m_Conn.m_Sent[0].end());
    EXPECT_NE(std::string::npos, bytes.find(std::string(name, 4)));
    EXPECT_NE(std::string::npos, bytes.find("Other"));
}

}  // namespace

namespace {

// Instance fight 1 of the client map: its centre and its one enemy, a wolf, come from the spawn
// group "pack"; the fighters show at once (pre-scene mode 2).
class LogicLinksFight : public LogicLinksInstance {
protected:
    void RegisterMoreCfgs() override
    {
        std::vector<std::string> fight(m_FightCreator.GetCols().size(), "0");
        fight[0] = "1";
        fight[SCombatMgr::IFC_SHOWTIMETYPE] = "2";
        fight[SCombatMgr::IFC_MAP_SPAWN] = "1";
        fight[SCombatMgr::IFC_CENTER] = "pack";
        fight[SCombatMgr::IFC_ENEMY_TEMPLATE] = "1";
        fight[SCombatMgr::IFC_EXCHANGE] = "pack";
        fight[SCombatMgr::IFC_EXCHANGE + 1] = std::to_string(kWolf);
        fight[SCombatMgr::IFC_EXCHANGE + 2] = "1";
        fight[SCombatMgr::IFC_EXCHANGE + 3] = "1";
        fight[SCombatMgr::IFC_MAX_ROUND] = "3";
        fight[SCombatMgr::IFC_ARRANGE_TYPE] = "1";
        Register("InstFight", m_FightCreator, "settings/map/instfight.txt", maptest::TableText(m_FightCreator, {fight}));
    }
    SInstFightSetCreator m_FightCreator;
};

// A fighter's combat results land on the fighters of its map, as the fighter sees them; outside a
// fight a character sees the characters the NPC module knows by id.
TEST_F(LogicLinksFight, AFightersResultsFindTheirTargetsAmongTheFightersOfItsMap)
{
    std::vector<uint8_t> r(19, 0);
    r[0] = 85;
    Put32(r, 2, 1);  // fight id
    Put32(r, 7, 7);  // seed
    r[11] = 1;       // self side
    Dispatch(r);
    SCombatMgr& combat = m_Map->GetCombatMgr();
    ASSERT_EQ(SCombatMgr::STATE_PRESCENE, combat.GetState()) << TakeLog();
    SNpc* wolf = combat.GetSide(2)->begin()->second->GetNpc();
    ASSERT_NE(wolf, nullptr);
    ASSERT_TRUE(wolf->IsInCombatUnit());
    SNpcSet& npcs = *m_World->m_pNpcSet;
    const uint32_t id = static_cast<uint32_t>(wolf->GetId());
    EXPECT_EQ(wolf, npcs.FindCombatTarget(wolf, id));
    // The fighters of a fight are not in the id index of the NPC module.
    EXPECT_EQ(nullptr, npcs.FindNpcByID(id));
    EXPECT_EQ(nullptr, npcs.FindCombatTarget(wolf, id + 4000));
    EXPECT_EQ(nullptr, npcs.FindCombatTarget(nullptr, id));
    const uint32_t me = static_cast<uint32_t>(m_Me->GetId());
    EXPECT_EQ(npcs.FindNpcByID(me), npcs.FindCombatTarget(m_Me, me));
    EXPECT_NE(nullptr, npcs.FindCombatTarget(m_Me, me));
}

// The server starts fight 1 (category 85, sub 0): the combat map's pre-scene places the enemy
// where the formation puts it (model and logic alike) and shows it, the combat camera takes over,
// and the judge asks for the rounds on its first pre-scene tick; the rounds decide the fight and
// stopping leaves the combat environment.
TEST_F(LogicLinksFight, AServerFightRunsItsPreSceneAndLeavesTheCombatEnvironment)
{
    std::vector<uint8_t> r(19, 0);
    r[0] = 85;
    Put32(r, 2, 1);   // fight id
    Put32(r, 7, 7);   // seed
    r[11] = 1;        // self side
    m_Graphic.m_Calls.clear();
    m_Conn.m_Sent.clear();
    Dispatch(r);
    SCombatMgr& combat = m_Map->GetCombatMgr();
    ASSERT_EQ(SCombatMgr::STATE_PRESCENE, combat.GetState()) << TakeLog();
    EXPECT_EQ(2, combat.GetPreSceneMode());
    ASSERT_EQ(1u, combat.GetSide(2)->size());
    SCombatUnit* enemy = combat.GetSide(2)->begin()->second;
    SNpc* wolf = enemy->GetNpc();
    ASSERT_NE(wolf, nullptr);
    EXPECT_EQ(kWolf, wolf->GetTemplateId());
    const SLogicVectorBase place = enemy->GetOrgPos();
    EXPECT_EQ(place.x, wolf->GetPos().x);
    EXPECT_EQ(place.y, wolf->GetPos().y);
    const std::string node = std::to_string(wolf->GetRepresent().GetNodeId());
    EXPECT_TRUE(m_Graphic.Has("SetSceneNodePos(" + node + "," + std::to_string(place.x) + "," +
                              std::to_string(place.y) + "," + std::to_string(wolf->GetPos().z) + ")"));
    EXPECT_TRUE(wolf->GetRepresent().IsShown());
    EXPECT_TRUE(m_Graphic.Has("SetCameraControlModel(2,500,1,0,0)"));
    const int32_t row = m_World->m_pClientPlayerCtrMgr->GetCombatCameraRow();
    EXPECT_GE(row, 1);
    EXPECT_LE(row, 12);

    m_Conn.m_Sent.clear();
    combat.Update();
    const uint32_t crc = SToCrc32("ReqTriggerPlay", 14);
    const char name[4] = {static_cast<char>(crc), static_cast<char>(crc >> 8), static_cast<char>(crc >> 16),
                          static_cast<char>(crc >> 24)};
    ASSERT_FALSE(m_Conn.m_Sent.empty());
    const std::string bytes(m_Conn.m_Sent[0].begin(), m_Conn.m_Sent[0].end());
    EXPECT_NE(std::string::npos, bytes.find(std::string(name, 4)));

    // The server's answer leads the scripts to start the rounds; a fight without a side 1 is lost
    // for it at once.
    combat.TriggerPlay();
    EXPECT_EQ(SCombatMgr::STATE_PLAYING, combat.GetState());
    for (int i = 0; i < 200 && combat.GetState() < SCombatMgr::STATE_FINISHED; ++i)
        combat.Update();
    EXPECT_EQ(SCombatMgr::STATE_FINISHED, combat.GetState());
    EXPECT_EQ(2, combat.GetResult());

    m_Graphic.m_Calls.clear();
    combat.Stop();
    EXPECT_EQ(SCombatMgr::STATE_IDLE, combat.GetState());
    EXPECT_TRUE(m_Graphic.Has("ClearAttackBillboard()"));
    EXPECT_TRUE(m_Graphic.Has("GoOnMoveCamera()"));
    EXPECT_TRUE(m_Me->GetRepresent().IsShown());
}

}  // namespace

int tolua_client_all_open(lua_State* L);

namespace {

// The developer check of the combat data on the client map, whose first instance fight is fight
// 1: the local player's fighting character runs the hit functions of figure 1's cast motion 0
// and the hooks of every status row, in a test combat that goes away again.
class ChkCombatCfgsTest : public LogicLinksFight {
protected:
    // Whether the configuration carries the faults: a hit whose function does not exist, closing
    // too near the motion's end, and a status row whose hook fails.
    virtual bool Faulty() const { return false; }
    maptest::MapRow ClientMapRow() override { return LogicLinksFight::ClientMapRow().Set(MAPT_INSTANCE_FIGHT, 1); }
    void RegisterMoreCfgs() override
    {
        LogicLinksFight::RegisterMoreCfgs();
        // The local player's fighting character is of template 289.
        std::vector<npctest::TemplateRow> templates = npctest::DefaultTemplates();
        templates[kWolf - 1].Set(NPCTA_RES, 1);
        templates.resize(291);
        znvtest::WriteFile(m_Dir / "npctemplate.txt", npctest::TemplateText(templates));
        // The basic skill casts with cast action 0, that is motion 43.
        znvtest::WriteFile(m_Dir / "skilltemplate.txt",
                           skilltest::TemplateText({skilltest::SkillRow(kSkill).Set(SKILLT_DEF_USE_TYPE, 1)}));
        // Status 1 hears the common events, status 2 also the life changes.
        std::vector<npcstatustest::StatusRow> statuses = npcstatustest::StatusRows();
        for (auto& row : statuses)
            row.Set(STATUS_EVENT_MASK, 0);
        statuses[0].Set(STATUS_EVENT_MASK, 1LL << STATUS_EV_COMMON);
        statuses[1].Set(STATUS_EVENT_MASK, (1LL << STATUS_EV_COMMON) | (1LL << STATUS_EV_BLOOD_DMG_IN));
        znvtest::WriteFile(m_Dir / "status.txt", npcstatustest::StatusTableText(m_StatusCreator, statuses));

        const std::string root = m_Dir.path();
        npctest::WriteAniTables(root);
        npctest::WriteFigures(root, {kWolfRes});
        npctest::MotionBody cast;
        cast.m_Frames = 20;
        cast.Hit(2, 3);
        if (Faulty())
            cast.Hit(18, 19);
        SetHitFunc(cast.m_Hits[0], 45, 5);
        SetHitFunc(cast.m_Hits[0], 40, 5);
        if (Faulty())
            SetHitFunc(cast.m_Hits[1], 45, 6);
        npctest::WriteSct(root, kWolfRes, npctest::FigureFile(2, "body", {npctest::Entry("act43", cast.Bytes(2))}));
        ASSERT_TRUE(m_Cfgs->RegisterCfg("Anicfgs", &m_Ani, 0));
        ASSERT_TRUE(m_Cfgs->RegisterCfg("MotionCfg", &m_Motions, 0));
    }
    static void SetHitFunc(std::string& hit, size_t at, int32_t func)
    {
        for (size_t i = 0; i < 4; ++i)
            hit[at + i] = static_cast<char>((static_cast<uint32_t>(func) >> (8 * i)) & 0xFF);
    }
    void SetUp() override
    {
        LogicLinksFight::SetUp();
        if (HasFatalFailure())
            return;
        SSetClientLog(&m_Log);
        // The program's binding packages, and the module's global pushed again as its Init does,
        // now that its type is known.
        ASSERT_EQ(1, tolua_client_all_open(m_Env->GetLuaState()));
        ASSERT_TRUE(m_Env->PushObject(SSCRIPTOBJARG{m_World->m_pNpcSet, "SNpcSet"}) && m_Env->SetByPath("NpcSet"));
        ASSERT_TRUE(m_Env->DoString(Faulty() ? "FAIL_STATUS = 2" : "FAIL_STATUS = 0"));
        // User function 5 exists (and asks for the check again, which must not start a second
        // one), 6 does not; status 2's life hook fails when it is the faulty one.
        ASSERT_TRUE(m_Env->DoString("UserFunc = UserFunc or {} CALLS = 0\n"
                                    "UserFunc[5] = function(caster, skill, target) CALLS = CALLS + 1\n"
                                    "  NpcSet:ChkCombatCfgs() end\n"
                                    "function StatusEnv:OnBloodDmgIn(t, s, npc, d, a, b)\n"
                                    "  if t == FAIL_STATUS then error('broken hook') end return d end\n"));
        SNpcSkillList& skills = m_Me->GetSkillList();
        ASSERT_TRUE(skills.AddSkill(kSkill, 2, 1));
        skills.DoChgUsingSkill(0, 0, kSkill, -1);
        m_Log.Clear();
    }
    void TearDown() override
    {
        SSetClientLog(nullptr);
        LogicLinksFight::TearDown();
    }
    // What the check reports: the debug channel's lines and its own.
    std::vector<std::string> Reports() const
    {
        std::vector<std::string> out;
        std::string line;
        for (char c : m_Log.GetString()) {
            if (c != '\n') {
                line += c;
                continue;
            }
            if (line.rfind("NpcDebug:", 0) == 0 || line.find("Attack:") != std::string::npos ||
                line.find("Revive") != std::string::npos || line.find("ChkCombatCfgs") != std::string::npos)
                out.push_back(line);
            line.clear();
        }
        return out;
    }
    // What the check must leave as it found it.
    struct State {
        int32_t m_Live = 0, m_Registered = 0, m_Maps = 0, m_Statuses = 0;
        int32_t m_MeMap = 0, m_MeLife = 0, m_MeDir = 0, m_MeStatuses = 0, m_MeSkills = 0;
        SLogicVectorBase m_MePos{0, 0, 0};
        bool m_MeInCombat = false, m_MeShown = false, m_Debug = false;
        int32_t m_CombatState = 0, m_CombatMap = 0, m_SelfSide = 0, m_Fighting = 0, m_Seed = 0, m_MaxRound = 0;
        uint32_t m_Fight = 0;
        std::string m_Music;
        int32_t m_MapMusic = 0;
        std::string Text() const
        {
            char b[512];
            std::snprintf(b, sizeof(b),
                          "live %d reg %d maps %d statuses %d | me map %d life %d dir %d st %d sk %d pos %d,%d,%d "
                          "combat %d shown %d | debug %d | mgr %d %d %d %d %d %d %u | music '%s' %d",
                          m_Live, m_Registered, m_Maps, m_Statuses, m_MeMap, m_MeLife, m_MeDir, m_MeStatuses,
                          m_MeSkills, m_MePos.x, m_MePos.y, m_MePos.z, m_MeInCombat, m_MeShown, m_Debug,
                          m_CombatState, m_CombatMap, m_SelfSide, m_Fighting, m_Seed, m_MaxRound, m_Fight,
                          m_Music.c_str(), m_MapMusic);
            return b;
        }
    };
    State Snapshot() const
    {
        State s;
        for (int32_t i = 0; i < 1024; ++i)
            s.m_Live += SGetLiveNpc(i) ? 1 : 0;
        s.m_Registered = m_World->m_pNpcSet->GetCount();
        for (int32_t i = 0; SGetLMapPool() && i < SGetLMapPool()->GetCount(); ++i)
            s.m_Maps += SGetLMap(i) ? 1 : 0;
        s.m_Statuses = SStatusMgr::GetUsedCount();
        s.m_MeMap = m_Me->GetMapIndex();
        s.m_MeLife = m_Me->GetLife();
        s.m_MeDir = m_Me->GetDir();
        s.m_MeStatuses = m_Me->GetStatusList().GetCount();
        s.m_MeSkills = m_Me->GetSkillList().GetSkillCount();
        s.m_MePos = m_Me->GetPos();
        s.m_MeInCombat = m_Me->GetCombatUnit() != nullptr;
        s.m_MeShown = m_Me->GetRepresent().IsShown();
        s.m_Debug = SIsNpcDebugOut();
        SCombatMgr& c = m_Map->GetCombatMgr();
        s.m_CombatState = c.GetState();
        s.m_CombatMap = c.GetCombatMapIndex();
        s.m_SelfSide = c.GetSelfSide();
        s.m_Fighting = c.GetFightingNpc();
        s.m_Seed = c.GetCombatRandSeed();
        s.m_MaxRound = c.GetMaxRound();
        s.m_Fight = c.GetFightId();
        s.m_Music = SGetClientScene().GetBgMusic();
        s.m_MapMusic = SGetClientScene().IsMapMusicOn();
        return s;
    }
    int32_t Calls()
    {
        lua_State* L = m_Env->GetLuaState();
        lua_getglobal(L, "CALLS");
        const int32_t n = static_cast<int32_t>(lua_tointeger(L, -1));
        lua_pop(L, 1);
        return n;
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& a, const std::string& b)
    {
        for (const std::string& l : lines)
            if (l.find(a) != std::string::npos && l.find(b) != std::string::npos)
                return true;
        return false;
    }

    SNpcAniCfgCreator m_Ani;
    SNpcMotionSetCreator m_Motions;
    SStrOutput m_Log;
};

class ChkCombatCfgsFaultyTest : public ChkCombatCfgsTest {
protected:
    bool Faulty() const override { return true; }
};

TEST_F(ChkCombatCfgsTest, ACleanConfigurationReportsNothingAndLeavesTheGameAsItWas)
{
    const State before = Snapshot();
    // The scripts reach the check through the module's global.
    ASSERT_TRUE(m_Env->DoString("NpcSet:ChkCombatCfgs()"));
    EXPECT_EQ(std::vector<std::string>{}, Reports()) << m_Log.GetString();
    // The hit's target and self functions ran.
    EXPECT_EQ(2, Calls());
    // Status 1 heard the final hit in each of the ten rounds.
    EXPECT_NE(std::string::npos, TakeLog().find("Common(20,"));
    EXPECT_EQ(before.Text(), Snapshot().Text());
    EXPECT_EQ(SCombatMgr::STATE_IDLE, m_Map->GetCombatMgr().GetState());
}

TEST_F(ChkCombatCfgsFaultyTest, AMissingHitFunctionAndAFailingStatusHookAreReported)
{
    const State before = Snapshot();
    m_World->m_pNpcSet->ChkCombatCfgs();
    const std::vector<std::string> reports = Reports();
    EXPECT_TRUE(Has(reports, "Invalid wolfres Attack0 ,nHitIdx: 1 TargetFunc 6", "missing or failed"))
        << m_Log.GetString();
    EXPECT_FALSE(Has(reports, "nHitIdx: 0", "missing or failed")) << m_Log.GetString();
    EXPECT_TRUE(Has(reports, "wolfres Attack:0 Too fast end!", "")) << m_Log.GetString();
    EXPECT_TRUE(Has(reports, "Buff:2OnBloodDmgIn Invalid", "OnBloodDmgIn failed")) << m_Log.GetString();
    EXPECT_FALSE(Has(reports, "Buff:1", "")) << m_Log.GetString();
    EXPECT_EQ(before.Text(), Snapshot().Text());
}

// Without a local player's character the check does nothing; while a fight runs on the map it
// leaves the fight alone.
TEST_F(ChkCombatCfgsFaultyTest, NothingRunsWithoutAPlayerCharacterOrDuringAFight)
{
    std::vector<uint8_t> r(19, 0);
    r[0] = 85;
    Put32(r, 2, 1);
    Put32(r, 7, 7);
    r[11] = 1;
    Dispatch(r);
    SCombatMgr& combat = m_Map->GetCombatMgr();
    ASSERT_EQ(SCombatMgr::STATE_PRESCENE, combat.GetState());
    const size_t units = combat.GetSide(2)->size();
    m_Log.Clear();
    m_World->m_pNpcSet->ChkCombatCfgs();
    EXPECT_EQ(SCombatMgr::STATE_PRESCENE, combat.GetState());
    EXPECT_EQ(units, combat.GetSide(2)->size());
    EXPECT_EQ(0, Calls());
    EXPECT_TRUE(Has(Reports(), "a fight runs on this map", "")) << m_Log.GetString();
    combat.Stop();

    m_Me->SetPlayerIndex(-1);
    m_Log.Clear();
    m_World->m_pNpcSet->ChkCombatCfgs();
    EXPECT_EQ(std::vector<std::string>{}, Reports());
    EXPECT_FALSE(SIsNpcDebugOut());
    m_Me->SetPlayerIndex(0);
}

}  // namespace
