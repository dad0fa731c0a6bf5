// Builds the thirty game logic modules for the logic world and hands them out through accessors.
#include "client/logic/world/logic_modules.h"

#include "base/ef_stat.h"
#include "client/core/engine_wrappers.h"
#include "client/core/client_login_mgr.h"
#include "client/core/represent_unit.h"
#include "client/core/user_func_mgr.h"
#include "client/core/verify_mgr.h"
#include "client/logic/item/item.h"
#include "client/logic/item/item_cfg.h"
#include "client/logic/item/item_mgr.h"
#include "client/logic/world/logic_global_data.h"
#include "client/logic/world/logic_link_impls.h"
#include "client/logic/player/skill_tables.h"
#include "client/logic/player/skill_link.h"
#include "client/logic/missle/missle_map_link.h"
#include "client/logic/combat/combat_world.h"
#include "client/logic/npc/skill_combat_link.h"
#include "client/logic/npc/npc_missle_link.h"
#include "client/logic/world/login_host_impl.h"
#include "client/logic/item/obj_set.h"
#include "client/logic/map/instance_cfg.h"
#include "client/logic/map/logic_map.h"
#include "client/logic/map/map_cfg.h"
#include "client/logic/map/map_path_set.h"
#include "client/logic/map/map_set.h"
#include "client/logic/map/map_template.h"
#include "client/logic/movie/movie_cfg.h"
#include "client/logic/movie/movie_dialog_mgr.h"
#include "client/logic/movie/movie_scene_mgr.h"
#include "client/logic/npc/creature_mgr.h"
#include "client/logic/npc/npc_anicfg.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_cfg.h"
#include "client/logic/npc/npc_figure.h"
#include "client/logic/npc/npc_motion.h"
#include "client/logic/npc/npc_res.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/npc/npc_template.h"
#include "client/logic/npc/npc_upper_hooks.h"
#include "client/logic/npc/status_mgr.h"
#include "client/logic/combat/combat_check.h"
#include "client/logic/combat/combat_mgr.h"
#include "client/logic/combat/combat_unit.h"
#include "client/logic/missle/missle_set.h"
#include "client/logic/player/player_ctr_mgr.h"
#include "client/logic/player_local/player.h"
#include "client/logic/player_local/player_ctr_link.h"
#include "client/logic/player_local/player_parts.h"
#include "client/logic/player_local/player_set.h"
#include "client/logic/player/player_cfg.h"
#include "client/logic/player/skill_mgr.h"
#include "client/logic/social/auction_mgr.h"
#include "client/logic/social/chat_mgr.h"
#include "client/logic/social/friend_mgr.h"
#include "client/logic/social/game_master_mgr.h"
#include "client/logic/social/ib_shop.h"
#include "client/logic/social/item_view_host.h"
#include "client/logic/social/league_cfg.h"
#include "client/logic/social/league_mgr.h"
#include "client/logic/social/mail_mgr.h"
#include "client/logic/social/rank_cfg.h"
#include "client/logic/social/ranking_mgr.h"
#include "client/logic/social/reward_mgr.h"
#include "client/logic/social/signup_mgr.h"
#include "client/logic/social/social_cfg.h"
#include "client/logic/social/society_utility_mgr.h"
#include "client/logic/social/team_mgr.h"
#include "client/logic/social/view_utility_mgr.h"
#include "client/logic/task/dialog_mgr.h"
#include "client/logic/task/task_cfg.h"
#include "client/logic/task/task_hooks.h"
#include "client/logic/task/task_mgr.h"

namespace {

// The NPC template, common values, drop, scale, figure, animation name, figure resource, motion
// and creature tables.
SNpcTemplateSetCreator g_NpcTemplateCreator;
SNpcCfgCreator g_NpcCfgCreator;
SNpcDropSetCreator g_NpcDropCreator;
SNpcScaleCfgCreator g_NpcScaleCreator;
SNpcFigureSetCreator g_NpcFigureCreator;
SNpcAniCfgCreator g_NpcAniCfgCreator;
SNpcMotionSetCreator g_NpcMotionCreator;
SNpcResSetCreator g_NpcResCreator;
SCreatureTemplateSetCreator g_CreatureCreator;
SCreatureCfgCreator g_CreatureCfgCreator;
SCreatureQualityCfgCreator g_CreatureQualityCreator;
void FillNpcCfgs(SCfgListCreators& table)
{
    table.m_Creators["NpcTemplate"] = &g_NpcTemplateCreator;
    SFillStatusCfgCreator(table);
    table.m_Creators["NpcCfg"] = &g_NpcCfgCreator;
    table.m_Creators["NpcDrop"] = &g_NpcDropCreator;
    table.m_Creators["NpcScale"] = &g_NpcScaleCreator;
    table.m_Creators["NpcFigure"] = &g_NpcFigureCreator;
    table.m_Creators["Anicfgs"] = &g_NpcAniCfgCreator;
    table.m_Creators["MotionCfg"] = &g_NpcMotionCreator;
    table.m_Creators["NpcRes"] = &g_NpcResCreator;
    table.m_Creators["creature"] = &g_CreatureCreator;
    table.m_Creators["CreatureCfg"] = &g_CreatureCfgCreator;
    table.m_Creators["CreatureQuality"] = &g_CreatureQualityCreator;
}

// The map template, instance and path tables; the per-map tables follow the map list.
SMapTemplateSetCreator g_MapTemplateCreator;
void FillMapCfgs(SCfgListCreators& table)
{
    table.m_Creators["MapTemplate"] = &g_MapTemplateCreator;
    table.m_Creators["InstFight"] = &SGetInstFightSetCreator();
    table.m_Creators["InstanceChoice"] = &SGetInstanceChoiceCreator();
    table.m_Creators["PathSet"] = &SGetMapPathSetCreator();
    table.m_Creators["obj"] = &SGetObjTemplateCreator();
    table.m_Registrars[3] = &SGlobalRegMapCfgs;
}

// The rank tables and the league level table.
void FillRankCfgs(SCfgListCreators& table)
{
    table.m_Creators["RankColDes"] = &SGetRankColDesCreator();
    table.m_Creators["RankList"] = &SGetRankListSetCreator();
    table.m_Creators["Rankwrd"] = &SGetRankWrdSetCreator();
    table.m_Creators["pointrank"] = &SGetScoreTypeSetCreator();
    table.m_Creators["LeagueLvCfg"] = &SGetLeagueLvCfgCreator();
}

// The league configuration; the league task, building and upgrade tables follow the league level
// table in list 7 under names of their own.
void FillLeagueCfgs(SCfgListCreators& table)
{
    table.m_Creators["LeagueCfg"] = &SGetLeagueCfgCreator();
    table.m_Entries.push_back({7, "LeagueTask", &SGetLeagueTaskSetCreator(), 1});
    table.m_Entries.push_back({7, "LeagueBuild", &SGetLeagueBuildSetCreator(), 1});
    table.m_Entries.push_back({7, "LeagueBuildUpgrade", &SGetLeagueBuildUpgradeSetCreator(), 1});
}

// The player's info sync rebuilds the chat channels.
void SyncChatChannels(int32_t /*value*/)
{
    if (SClientChatMgr* chat = SGetClientChatMgr())
        chat->AddDefaultChannels();
}

// What the player's league part asks of the league and chat modules.
SPlayerLeagueHooks MakeLeagueHooks()
{
    SPlayerLeagueHooks hooks;
    hooks.LeagueObj = []() -> SLeagueObj* {
        SLeagueMgr* m = SGetLeagueMgr();
        return m ? &m->GetLeagueObj() : nullptr;
    };
    hooks.OwnerNpc = [](int32_t owner) -> SNpc* {
        SPlayer* p = SGetPlayerByIndex(owner);
        return p ? p->GetNpc() : nullptr;
    };
    hooks.AddChannel = [](uint32_t channel) {
        if (SClientChatMgr* chat = SGetClientChatMgr())
            chat->AddChannel(channel);
    };
    hooks.RmvChannel = [](uint32_t channel) {
        if (SClientChatMgr* chat = SGetClientChatMgr())
            chat->RmvChannel(channel);
    };
    hooks.SyncChatChannels = &SyncChatChannels;
    return hooks;
}

// What the statistics' script test hook drives: the local player's character.
SEFStatHooks MakeStatHooks()
{
    SEFStatHooks hooks;
    hooks.GetLocalPlayerNpc = []() -> void* { return SGetLocalPlayerNpc(); };
    hooks.ForceStand = [](void* npc) { static_cast<SNpc*>(npc)->ForceStand(); };
    hooks.GetNormSkillId = [](void* npc) { return static_cast<SNpc*>(npc)->GetSkillList().GetBasicSkillId(); };
    hooks.StartCast = [](void* npc, int32_t skillId, int32_t a, int32_t b, int32_t c) {
        static_cast<SNpc*>(npc)->StartCast(skillId, a, b, c);
    };
    hooks.PlayAni = [](void* npc, int32_t action, int32_t mode, int32_t loops, float rate, int32_t part, int32_t a,
                       int32_t b) { static_cast<SNpc*>(npc)->GetRepresent().PlayAni(action, mode, loops, rate, part, a, b); };
    hooks.SetActionSpeedFactor = [](void* npc, float factor) {
        static_cast<SNpc*>(npc)->GetRepresent().SetSpeedFactor(factor);
    };
    return hooks;
}

// What the map module asks of the local player, the cut-scenes and the items.
SMapSetUpperHooks MakeMapSetHooks()
{
    SMapSetUpperHooks hooks;
    hooks.LocalPlayer = []() -> void* { return SGetLocalPlayer(); };
    hooks.LastDialogPartner = []() -> SNpc* {
        SPlayer* p = SGetLocalPlayer();
        return p ? p->GetLastDlger() : nullptr;
    };
    hooks.IsMovieLoaded = []() {
        SMovieSceneMgr* movies = SGetMovieSceneMgr();
        return movies && movies->IsProcess() != 0;
    };
    hooks.UnloadMovie = []() {
        if (SMovieSceneMgr* movies = SGetMovieSceneMgr())
            movies->Unload();
    };
    hooks.PlaySceneMovie = [](int32_t movieId) {
        if (SMovieSceneMgr* movies = SGetMovieSceneMgr())
            movies->DirectPlay(movieId);
    };
    hooks.StopSceneMovie = []() {
        if (SMovieSceneMgr* movies = SGetMovieSceneMgr())
            movies->Stop();
    };
    hooks.ReqInstStep = []() {
        if (SPlayer* player = SGetLocalPlayer())
            player->ReqInstStep(0);
    };
    hooks.PlayerFacts = [](int32_t index, int32_t& fatigue) {
        SPlayer* player = SGetPlayerByIndex(index);
        if (!player || !player->IsValid() || !player->GetNpc())
            return false;
        fatigue = player->GetTotalFatigue();
        return true;
    };
    hooks.IsTaskProc = [](int32_t index, int32_t taskId) {
        SPlayer* player = SGetPlayerByIndex(index);
        return player && player->GetTask().IsTaskProc(static_cast<uint32_t>(taskId));
    };
    hooks.DescItem = [](const char* text) -> void* {
        SItemMgr* items = SGetItemMgr();
        return items ? items->GetDescItemByItemIdStr(text) : nullptr;
    };
    hooks.InstanceMsg = [](const SRecordValues& v) {
        if (SPlayer* player = SGetLocalPlayer())
            player->GetInstanceChoicer().ProcessRecord(v);
    };
    hooks.PlayerValid = [](int32_t index) {
        SPlayer* player = SGetPlayerByIndex(index);
        return player && player->IsValid();
    };
    hooks.CanChooseInstance = [](int32_t index) {
        SPlayer* player = SGetPlayerByIndex(index);
        if (!player || !player->IsInTeam())
            return true;
        SClientTeamMgr* team = SGetClientTeamMgr();
        return team && team->GetRole() == 2;
    };
    hooks.PlayerMap = [](int32_t index) -> SLMap* {
        SPlayer* player = SGetPlayerByIndex(index);
        return player ? player->GetMap() : nullptr;
    };
    hooks.PlayerTaskVal = [](int32_t index, int32_t i) {
        SPlayer* player = SGetPlayerByIndex(index);
        return player ? player->GetTask().GetTaskVal(i) : 0;
    };
    hooks.LeaveInstance = [](int32_t index) {
        if (SPlayer* player = SGetPlayerByIndex(index))
            player->ReqLeaveCurMap();
    };
    hooks.MapRelatedTasks = [](int32_t mapId, std::vector<uint32_t>& out) {
        out.clear();
        if (STaskMgr* tasks = SGetTaskMgr())
            tasks->GetMapRelatedTask(static_cast<uint32_t>(mapId), out);
    };
    hooks.ClearInstTimeRecords = []() {
        if (SClientRankingMgr* ranking = SGetClientRankingMgr())
            ranking->ClearInstTimes();
    };
    return hooks;
}

// What the characters tell or ask of the team, the cut-scenes, the local control and the local
// player's items.
SNpcUpperHooks MakeNpcHooks()
{
    SNpcUpperHooks hooks;
    hooks.TeamMemberCame = [](SNpc* npc) {
        if (SClientTeamMgr* team = SGetClientTeamMgr())
            team->OnMembCome(npc);
    };
    hooks.TeamMemberLeft = [](SNpc* npc) {
        if (SClientTeamMgr* team = SGetClientTeamMgr())
            team->OnMembLeave(npc);
    };
    hooks.TeamMemberMoved = [](SNpc* npc) {
        if (SClientTeamMgr* team = SGetClientTeamMgr())
            team->OnMembMove(npc);
    };
    hooks.ShowSpeech = [](SNpc* npc, const char* text, int32_t extra) {
        if (SClientChatMgr* chat = SGetClientChatMgr())
            chat->ShowNpcMsg(npc, text, extra);
    };
    hooks.HideSpeech = [](SNpc* npc) {
        if (SClientChatMgr* chat = SGetClientChatMgr())
            chat->HideNpcMsg(npc);
    };
    // A loaded movie counts as playing; only a full movie hides the world's characters.
    hooks.MoviePlaying = []() {
        SMovieSceneMgr* movies = SGetMovieSceneMgr();
        return movies && movies->IsProcess() != 0;
    };
    hooks.MovieHidesNpcs = []() {
        SMovieSceneMgr* movies = SGetMovieSceneMgr();
        return movies && movies->NeedHideLocalNpc() != 0;
    };
    hooks.RefreshBackpackSize = []() {
        if (SPlayer* player = SGetLocalPlayer())
            player->GetItemList().RefreshBackpackSize();
    };
    hooks.ResetAutoPath = []() {
        if (SClientPlayerCtrMgr* control = SGetClientPlayerCtrMgr())
            control->ResetAutoPath();
    };
    hooks.ItemAttrs = [](const SItem* item, SNpc* npc, bool add) {
        if (add)
            item->AddAttrTo(npc->GetAttrModifier());
        else
            item->SubAttrFrom(npc->GetAttrModifier());
    };
    hooks.FindMovieNpcRole = [](const char* name) -> SNpc* {
        SMovieSceneMgr* movies = SGetMovieSceneMgr();
        return movies ? movies->FindNpcRole(name) : nullptr;
    };
    hooks.FindMovieNpcRoleById = [](int32_t id) -> SNpc* {
        SMovieSceneMgr* movies = SGetMovieSceneMgr();
        return movies ? movies->FindNpcRoleById(id) : nullptr;
    };
    // Leaving the death act ends the death view the player's death turned on.
    hooks.ResetDeathView = []() { SSetGraphicStateFlag(0); };
    hooks.IsScreenAiming = []() {
        const SClientPlayerCtrMgr* control = SGetClientPlayerCtrMgr();
        return control && control->IsScreenAiming();
    };
    hooks.IsGodViewing = []() {
        SPlayer* me = SGetLocalPlayer();
        return me && me->GetGodViewer().IsActive();
    };
    hooks.CombatUnitDied = &SCombatMgr::OnNpcUnitDied;
    hooks.CombatDeathSeen = &SCombatMgr::OnNpcDeathSeen;
    hooks.CombatUnitNpc = [](SCombatUnit* unit) { return unit->GetNpc(); };
    hooks.CombatUnitMatrixPos = [](SCombatUnit* unit) { return unit->GetMatrixPos(); };
    hooks.CombatUnitOnSelfSide = [](SCombatUnit* unit) {
        const SCombatMgr* mgr = unit->GetMgr();
        return mgr && unit->GetSide() == mgr->GetSelfSide();
    };
    hooks.CombatUnitHit = [](SCombatUnit* unit) {
        SMapSet* maps = SGetMapSet();
        if (SLMap* map = maps ? maps->GetClientMap() : nullptr)
            map->GetCombatMgr().OnHitCnt(unit->GetSide());
    };
    hooks.CombatUnitWaitsStrategy = [](SCombatUnit* unit) { return unit->IsStrategyWaiting(); };
    // A death movie plays in the present scene, anchored at the dead character.
    hooks.PlayDeathMovie = [](int32_t movieId, const SLogicVectorBase& pos, int32_t dir) {
        SMovieSceneMgr* movies = SGetMovieSceneMgr();
        if (!movies)
            return;
        const SLogicVectorBase rot{0, 0, dir};
        if (movies->Load(movieId, 1, pos, rot, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0))
            movies->Play(0);
    };
    // The test combat is the client map's first instance fight.
    hooks.BeginCheckCombat = []() -> SNpc* {
        SMapSet* maps = SGetMapSet();
        const SLMap* map = maps ? maps->GetClientMap() : nullptr;
        const int32_t fight = map ? SMapTemplateQueryer(map->GetTemplateID()).GetInt(MAPT_INSTANCE_FIGHT) : 0;
        return SBeginCheckCombat(fight > 0 ? static_cast<uint32_t>(fight) : 0);
    };
    hooks.EndCheckCombat = &SEndCheckCombat;
    return hooks;
}

// What the player control's world asks of the team and the chat.
SPlayerCtrSocialHooks MakeCtrSocialHooks()
{
    SPlayerCtrSocialHooks hooks;
    hooks.GetTeamMember = [](uint32_t playerId, int32_t& mapId, SLogicVectorBase& pos) {
        SClientTeamMgr* team = SGetClientTeamMgr();
        const SClientTeamMemberInfo* member = team ? team->FindMember(playerId) : nullptr;
        if (!member)
            return false;
        mapId = member->MapId;
        pos = SLogicVectorBase{member->PosX, member->PosY, member->PosZ};
        return true;
    };
    hooks.ChatInRoom = [](const char* text) {
        if (SClientChatMgr* chat = SGetClientChatMgr())
            chat->ReqChatInRoom(1, text);
    };
    return hooks;
}

// The turn-combat fighters play their combat cut-scenes through the cut-scene module.
class SCombatUnitLinkImpl final : public ICombatUnitLink {
public:
    bool IsCombatMoving() override
    {
        SMovieSceneMgr* movies = SGetMovieSceneMgr();
        return movies && movies->IsCombatMoving() != 0;
    }
    void PlayCombatMovie(int32_t movieId, SNpc* npc) override
    {
        SMovieSceneMgr* movies = SGetMovieSceneMgr();
        if (!movies)
            return;
        movies->CombatPlay(movieId, npc, 1);
        movies->TimeTrigger20FPS();
        movies->Resume();
    }
    void PlayEffect(const char* name, const SLogicVectorBase& place, int32_t dir) override
    {
        if (name && *name)
            SPlayGlobalEffect(name, place.x, place.y, place.z, dir, 0, 0, nullptr);
    }
    void ShowTransitionEffect(bool on) override
    {
        if (SClientPlayerCtrMgr* control = SGetClientPlayerCtrMgr())
            control->ShowTransitionEffect(on ? 1 : 0);
    }
    // The character's data carries no slow-down flag and nothing sets one, so no target slows
    // an act.
    bool NeedsSlowDown(const SNpc* /*npc*/) override { return false; }
};
SCombatUnitLinkImpl g_CombatUnitLink;

// The movie and movie-dialogue tables.
SMovieCreator g_MovieCreator;
SMovieDialogCreator g_MovieDialogCreator;
void FillMovieCfgs(SCfgListCreators& table)
{
    table.m_Creators["Movie"] = &g_MovieCreator;
    table.m_Creators["MovieDialog"] = &g_MovieDialogCreator;
}

// The cut-scenes reach the local player, the team and the chat through hooks.
SMovieUpperHooks MakeMovieHooks()
{
    SMovieUpperHooks hooks;
    hooks.LocalPlayerMovie = []() -> SPlayerMovie* {
        SPlayer* p = SGetLocalPlayer();
        return p ? &p->GetMovie() : nullptr;
    };
    hooks.PlayerProf = [](int32_t index, int32_t& prof) {
        SPlayer* p = SGetPlayerByIndex(index);
        if (!p || !p->IsValid())
            return false;
        prof = p->GetProf();
        return true;
    };
    // The introduction flag is the first-login value of the player's info sync.
    hooks.LocalPlayerFacts = [](int32_t& prof, uint32_t& introFlag, bool& onMap) {
        SPlayer* p = SGetLocalPlayer();
        if (!p)
            return false;
        prof = p->GetProf();
        introFlag = p->IsFirstLogin() ? 1u : 0u;
        onMap = p->GetMap() != nullptr;
        return true;
    };
    hooks.TeamMember = [](int32_t n, int32_t& templateId, int32_t& poolIndex) {
        SClientLogicWorld* w = SGetLogicWorld();
        if (!w || !w->m_pClientTeamMgr)
            return false;
        templateId = 0;
        poolIndex = -1;
        return w->m_pClientTeamMgr->GetMemberNpcByIdx(n, &templateId, &poolIndex) != 0;
    };
    hooks.HideNpcMsg = [](SNpc* npc) {
        SClientLogicWorld* w = SGetLogicWorld();
        if (w && w->m_pClientChatMgr)
            w->m_pClientChatMgr->HideNpcMsg(npc);
    };
    return hooks;
}

// The chat image, friend-limit and first-gift tables.
void FillChatCfgs(SCfgListCreators& table)
{
    table.m_Creators["ChatFace"] = &SGetChatImageSetCreator();
    table.m_Creators["frdlimitcfg"] = &SGetFrdLimitCreator();
    table.m_Creators["firstgift"] = &SGetFirstGiftCfgCreator();
}

// The creators of every table the core's start-up lists name for the modules, made once: the
// configuration step of every start registers with them.
const SCfgListCreators& LogicCfgCreators()
{
    static const SCfgListCreators s_Table = [] {
        SCfgListCreators table;
        SFillSkillCfgCreators(table);
        SFillMissleCfgCreator(table);
        FillNpcCfgs(table);
        FillMapCfgs(table);
        FillRankCfgs(table);
        FillLeagueCfgs(table);
        FillMovieCfgs(table);
        FillChatCfgs(table);
        SFillPlayerCfgCreators(table);
        SFillTaskCfgCreators(table);
        SFillItemCfgCreators(table);
        SFillSocialCfgCreators(table);
        return table;
    }();
    return s_Table;
}

// The task parts reach the local player, chat and team through hooks.
STaskUpperHooks MakeTaskHooks()
{
    STaskUpperHooks hooks;
    hooks.LocalPlayerTask = []() -> SPlayerTask* {
        SPlayer* p = SGetLocalPlayer();
        return p ? &p->GetTask() : nullptr;
    };
    hooks.LocalPlayerFacts = [](int32_t& level, int32_t& prof) {
        SPlayer* p = SGetLocalPlayer();
        if (!p)
            return false;
        level = p->GetLevel();
        prof = p->GetProf();
        return true;
    };
    hooks.PlayerMap = [](int32_t index) -> SLMap* {
        SPlayer* p = SGetPlayerByIndex(index);
        return p ? p->GetMap() : nullptr;
    };
    hooks.PlayerItemList = [](int32_t index) -> SPlayerItemList* {
        SPlayer* p = SGetPlayerByIndex(index);
        return p ? &p->GetItemList() : nullptr;
    };
    // A pending automatic action of the player control runs in place of the dialogue.
    hooks.BeginFixedDialog = [](uint32_t npcRef, bool& handled, SNpc*& partner) {
        SPlayer* p = SGetLocalPlayer();
        if (!p)
            return false;
        SClientPlayerCtrMgr* control = SGetClientPlayerCtrMgr();
        handled = control && control->TriggerAutoActScript() != 0;
        if (handled)
            return true;
        p->RegUIPos();
        if (npcRef == 0)
            p->ClearLastDlger();
        partner = p->GetLastDlger();
        return true;
    };
    hooks.ShowSysMsg = [](const char* text, int32_t tagA, int32_t tagB, const char* name, int32_t c, int32_t kind,
                          int32_t d) {
        if (SClientChatMgr* chat = SGetClientChatMgr())
            chat->ShowSysMsg(text, tagA, tagB, name, c, kind, d);
    };
    hooks.CanTeamReceive = []() {
        SPlayer* p = SGetLocalPlayer();
        SClientTeamMgr* team = SGetClientTeamMgr();
        return p && team && p->GetTeamId() != 0 && team->GetRole() == 2;
    };
    return hooks;
}

// The modules by value, in declaration (and construction) order; destroyed in reverse.
class SClientLogicModules final : public IClientLogicModuleSet {
public:
    SClientLoginMgr m_ClientLoginMgr;
    SMapSet m_MapSet;
    SNpcSet m_NpcSet;
    SClientDialogMgr m_ClientDialogMgr;
    SItemMgr m_ItemMgr;
    SObjSet m_ObjSet;
    SPlayerSet m_PlayerSet;
    SSkillMgr m_SkillMgr;
    SClientPlayerCtrMgr m_ClientPlayerCtrMgr;
    SStatusMgr m_StatusMgr;
    SClientChatMgr m_ClientChatMgr;
    SMissleSet m_MissleSet;
    STaskMgr m_TaskMgr;
    SClientTeamMgr m_ClientTeamMgr;
    SClientFriendMgr m_ClientFriendMgr;
    SClientSocietyUtiliyMgr m_ClientSocietyUtiliyMgr;
    SClientMailMgr m_ClientMailMgr;
    SClientAuctionMgr m_ClientAuctionMgr;
    SClientRankingMgr m_ClientRankingMgr;
    SMovieSceneMgr m_MovieSceneMgr;
    SClientIBShop m_ClientIBShop;
    SLeagueMgr m_LeagueMgr;
    SClientGameMasterMgr m_ClientGameMasterMgr;
    SCreatureMgr m_CreatureMgr;
    SSignupMgr m_SignupMgr;
    SClientViewUtilityMgr m_ClientViewUtilityMgr;
    SClientVerifyMgr m_ClientVerifyMgr;
    SRewardMgr m_RewardMgr;
    SMovieDialogMgr m_MovieDialogMgr;
    SUserFuncMgr m_UserFuncMgr;
};

}  // namespace

ICombatUnitLink* SLogicCombatUnitLink() { return &g_CombatUnitLink; }

void SFillLogicWorldLinks(SLogicWorldLinks& links)
{
    links.pfnCreateModules = &SCreateClientLogicModules;
    links.pGlobalData = SLogicGlobalDataHooks();
    links.pCfgCreators = &LogicCfgCreators();
    links.pSkillNpc = SLogicSkillNpcLink();
    links.pSkillCombat = SLogicSkillCombatLink();
    links.pMissleMap = SLogicMissleMapLink();
    links.pNpcMissle = SLogicNpcMissleLink();
    links.pCombatUnit = SLogicCombatUnitLink();
    links.pCombatWorld = SLogicCombatWorld();
    links.pNpcMap = SLogicNpcMapLink();
    links.pNpcPlayer = SLogicNpcPlayerLink();
    links.pfnSkillCombatMsg = &SCombatMgr::OnSvrCombatMsg;
    links.pfnMissleMsg = &SMissleSet::OnSvrMissleMsg;
    // Made once: the world keeps the table's pointers.
    static const SNpcUpperHooks s_NpcHooks = MakeNpcHooks();
    static const STaskUpperHooks s_TaskHooks = MakeTaskHooks();
    static const SPlayerLeagueHooks s_LeagueHooks = MakeLeagueHooks();
    static const SMapSetUpperHooks s_MapSetHooks = MakeMapSetHooks();
    static const SMovieUpperHooks s_MovieHooks = MakeMovieHooks();
    static const SEFStatHooks s_StatHooks = MakeStatHooks();
    links.pNpcHooks = &s_NpcHooks;
    links.pTaskHooks = &s_TaskHooks;
    links.pLeagueHooks = &s_LeagueHooks;
    links.pMapSetHooks = &s_MapSetHooks;
    links.pMovieHooks = &s_MovieHooks;
    links.pStatHooks = &s_StatHooks;
    links.pPlayerCtrWorld = SLogicPlayerCtrWorld(MakeCtrSocialHooks());
    links.pItemViewHost = SLogicItemViewHost();
    links.pItemListOwner = SLogicItemListOwner();
    links.pSocialPartOwner = SLogicSocialPartOwner();
    links.pfnNewroleFlagEx = &SOnNewroleFlagExChged;
    links.pfnMapObjRemover = &SObjSetRemoveFromClearedMap;
    links.pfnNpcDropReleaser = &SObjSetReleaseHeldDrop;
    // The login manager's host keeps nothing of its own: one serves every world.
    static SClientLoginHost s_LoginHost;
    links.pLoginHost = &s_LoginHost;
}

IClientLogicModuleSet* SCreateClientLogicModules(SClientLogicWorld& w) {
    auto* s = new SClientLogicModules();
    w.m_pClientLoginMgr = &s->m_ClientLoginMgr;
    s->m_ClientLoginMgr.GetSvrList().SetDownloaderCreator(w.GetLinks()->pfnCreateSvrListDownloader);
    w.m_pMapSet = &s->m_MapSet;
    w.m_pNpcSet = &s->m_NpcSet;
    w.m_pClientDialogMgr = &s->m_ClientDialogMgr;
    w.m_pItemMgr = &s->m_ItemMgr;
    w.m_pObjSet = &s->m_ObjSet;
    w.m_pPlayerSet = &s->m_PlayerSet;
    w.m_pSkillMgr = &s->m_SkillMgr;
    w.m_pClientPlayerCtrMgr = &s->m_ClientPlayerCtrMgr;
    w.m_pStatusMgr = &s->m_StatusMgr;
    w.m_pClientChatMgr = &s->m_ClientChatMgr;
    w.m_pMissleSet = &s->m_MissleSet;
    w.m_pTaskMgr = &s->m_TaskMgr;
    w.m_pClientTeamMgr = &s->m_ClientTeamMgr;
    w.m_pClientFriendMgr = &s->m_ClientFriendMgr;
    w.m_pClientSocietyUtiliyMgr = &s->m_ClientSocietyUtiliyMgr;
    w.m_pClientMailMgr = &s->m_ClientMailMgr;
    w.m_pClientAuctionMgr = &s->m_ClientAuctionMgr;
    w.m_pClientRankingMgr = &s->m_ClientRankingMgr;
    w.m_pMovieSceneMgr = &s->m_MovieSceneMgr;
    w.m_pClientIBShop = &s->m_ClientIBShop;
    w.m_pLeagueMgr = &s->m_LeagueMgr;
    w.m_pClientGameMasterMgr = &s->m_ClientGameMasterMgr;
    w.m_pCreatureMgr = &s->m_CreatureMgr;
    w.m_pSignupMgr = &s->m_SignupMgr;
    w.m_pClientViewUtilityMgr = &s->m_ClientViewUtilityMgr;
    w.m_pClientVerifyMgr = &s->m_ClientVerifyMgr;
    w.m_pRewardMgr = &s->m_RewardMgr;
    w.m_pMovieDialogMgr = &s->m_MovieDialogMgr;
    w.m_pUserFuncMgr = &s->m_UserFuncMgr;

    // Registration order: the order of Init and OnExit, reversed for Unit.
    w.Register(&s->m_ClientLoginMgr, 3, 3);
    w.Register(&s->m_SkillMgr, 74, 88);
    w.Register(&s->m_StatusMgr, 89, 93);
    w.Register(&s->m_UserFuncMgr, -1, -1);
    w.Register(&s->m_ObjSet, 112, 113);
    w.Register(&s->m_MapSet, 127, 127);
    w.Register(&s->m_NpcSet, 23, 73);
    w.Register(&s->m_MissleSet, -1, -1);
    w.Register(&s->m_ClientDialogMgr, -1, -1);
    w.Register(&s->m_ItemMgr, 94, 111);
    w.Register(&s->m_PlayerSet, 4, 22);
    w.Register(&s->m_ClientPlayerCtrMgr, -1, -1);
    w.Register(&s->m_ClientChatMgr, 114, 114);
    w.Register(&s->m_ClientTeamMgr, 116, 116);
    w.Register(&s->m_ClientFriendMgr, 117, 117);
    w.Register(&s->m_ClientSocietyUtiliyMgr, -1, -1);
    w.Register(&s->m_ClientMailMgr, 118, 118);
    w.Register(&s->m_ClientAuctionMgr, 119, 119);
    w.Register(&s->m_ClientRankingMgr, 120, 120);
    w.Register(&s->m_TaskMgr, 115, 115);
    w.Register(&s->m_MovieSceneMgr, -1, -1);
    w.Register(&s->m_ClientIBShop, 121, 121);
    w.Register(&s->m_LeagueMgr, 122, 122);
    w.Register(&s->m_ClientGameMasterMgr, 123, 123);
    w.Register(&s->m_CreatureMgr, 124, 124);
    w.Register(&s->m_SignupMgr, 125, 125);
    w.Register(&s->m_ClientViewUtilityMgr, -1, -1);
    w.Register(&s->m_ClientVerifyMgr, 129, 129);
    w.Register(&s->m_RewardMgr, -1, -1);
    w.Register(&s->m_MovieDialogMgr, -1, -1);
    return s;
}

#define ZNV_MODULE_GETTER(Type, Getter, Field)     \
    Type* Getter() {                               \
        SClientLogicWorld* w = SGetLogicWorld();   \
        return w ? w->Field : nullptr;             \
    }

ZNV_MODULE_GETTER(SClientLoginMgr, SGetClientLoginMgr, m_pClientLoginMgr)
ZNV_MODULE_GETTER(SPlayerSet, SGetPlayerSet, m_pPlayerSet)
ZNV_MODULE_GETTER(SMapSet, SGetMapSet, m_pMapSet)
ZNV_MODULE_GETTER(SNpcSet, SGetNpcSet, m_pNpcSet)
ZNV_MODULE_GETTER(SClientPlayerCtrMgr, SGetClientPlayerCtrMgr, m_pClientPlayerCtrMgr)
ZNV_MODULE_GETTER(SSkillMgr, SGetSkillMgr, m_pSkillMgr)
ZNV_MODULE_GETTER(SStatusMgr, SGetStatusMgr, m_pStatusMgr)
ZNV_MODULE_GETTER(SItemMgr, SGetItemMgr, m_pItemMgr)
ZNV_MODULE_GETTER(SObjSet, SGetObjSet, m_pObjSet)
ZNV_MODULE_GETTER(SClientChatMgr, SGetClientChatMgr, m_pClientChatMgr)
ZNV_MODULE_GETTER(SMissleSet, SGetMissleSet, m_pMissleSet)
ZNV_MODULE_GETTER(STaskMgr, SGetTaskMgr, m_pTaskMgr)
ZNV_MODULE_GETTER(SClientTeamMgr, SGetClientTeamMgr, m_pClientTeamMgr)
ZNV_MODULE_GETTER(SClientFriendMgr, SGetClientFriendMgr, m_pClientFriendMgr)
ZNV_MODULE_GETTER(SClientSocietyUtiliyMgr, SGetClientSocietyUtiliyMgr, m_pClientSocietyUtiliyMgr)
ZNV_MODULE_GETTER(SClientRankingMgr, SGetClientRankingMgr, m_pClientRankingMgr)
ZNV_MODULE_GETTER(SMovieSceneMgr, SGetMovieSceneMgr, m_pMovieSceneMgr)
ZNV_MODULE_GETTER(SClientIBShop, SGetClientIBShop, m_pClientIBShop)
ZNV_MODULE_GETTER(SLeagueMgr, SGetLeagueMgr, m_pLeagueMgr)
ZNV_MODULE_GETTER(SClientViewUtilityMgr, SGetClientViewUtilityMgr, m_pClientViewUtilityMgr)
ZNV_MODULE_GETTER(SRewardMgr, SGetRewardMgr, m_pRewardMgr)
ZNV_MODULE_GETTER(SMovieDialogMgr, SGetMovieDialogMgr, m_pMovieDialogMgr)
ZNV_MODULE_GETTER(SUserFuncMgr, SGetUserFuncMgr, m_pUserFuncMgr)
