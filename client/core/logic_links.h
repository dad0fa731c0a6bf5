// The one table of links the logic world is built with. The program fills it in one place
// (shell/app/client_wiring.cpp), the tests in one helper (tests/support/client_wiring_kit.h); the world
// takes it at creation and names a missing link at Init.
#pragma once

#include <cstdint>

class SClientLogicWorld;
class IClientLogicModuleSet;
struct SClientUpperHooks;
struct SLogicGlobalData;
class ISkillNpcLink;
class ISkillCombatLink;
class IMissleMapLink;
class INpcMissleLink;
class ICombatUnitLink;
class ICombatWorld;
class INpcMapLink;
class INpcPlayerLink;
class SRecordValues;
struct SLogicVectorBase;
struct SNpcUpperHooks;
struct STaskUpperHooks;
struct SPlayerLeagueHooks;
struct SMapSetUpperHooks;
struct SMovieUpperHooks;
class IPlayerCtrWorld;
class IItemViewHost;
class IItemListOwner;
class ISocialPartOwner;
class SLoginHost;
struct SCfgListCreators;
struct SEFStatHooks;
class IDownload;

// Constructs the modules of a world, sets its typed pointers, registers the modules with it and
// installs the links between them; the result owns the modules.
typedef IClientLogicModuleSet* (*SClientLogicModulesCreator)(SClientLogicWorld& world);

// The combat's handler of the combat records the skill module receives.
typedef void (*SSkillCombatMsgHook)(const SRecordValues& msg);
// The application's report of the client log and its crash dumps, asked for by the scripts.
typedef void (*SClientReportHook)();
// The missile module's handler of the missile messages the skill module receives; false when the
// world has no missile module.
typedef bool (*SSkillMissleMsgHook)(const SRecordValues& msg);
// The ground-object module's answers to the maps and the characters below it: a ground object (by
// its pool index) of a map region that is cleared goes; a character's held drop (object id) flies
// out from the start point, nothing for an id no longer on the ground.
typedef void (*SMapObjRemover)(int32_t objIndex);
typedef void (*SNpcDropReleaser)(uint32_t objId, const SLogicVectorBase& start);
// Told when task value 53, the extended new-role flags, of an owner changes (the player raises
// its event).
typedef void (*SNewroleFlagExHook)(int32_t owner);
// A new downloader for a refresh of the login screen's server list (the shell's download service),
// or null when none can be made.
typedef IDownload* (*SServerListDownloaderCreator)();

// Plain pointers, all required but the report hook and the server list's downloader, which an
// application without a dump server or a download service (the tools) leaves empty. The world keeps the table; the modules reach their links through the
// current world's table (SGetLogicLink) and their hook sets likewise (SGetLogicHooks).
struct SLogicWorldLinks {
    SClientLogicModulesCreator pfnCreateModules = nullptr;  // "logic modules"
    const SClientUpperHooks* pUpper = nullptr;              // "bindings"
    const SLogicGlobalData* pGlobalData = nullptr;          // "global data"
    // The modules' configuration creators: the configuration step registers the start-up lists
    // with them before the first world exists.
    const SCfgListCreators* pCfgCreators = nullptr;         // "configuration creators"
    ISkillNpcLink* pSkillNpc = nullptr;                     // "skill npc link"
    ISkillCombatLink* pSkillCombat = nullptr;               // "skill combat link"
    IMissleMapLink* pMissleMap = nullptr;                   // "missle map link"
    INpcMissleLink* pNpcMissle = nullptr;                   // "npc missle link"
    ICombatUnitLink* pCombatUnit = nullptr;                 // "combat unit link"
    ICombatWorld* pCombatWorld = nullptr;                   // "combat world"
    INpcMapLink* pNpcMap = nullptr;                         // "npc map link"
    INpcPlayerLink* pNpcPlayer = nullptr;                   // "npc player link"
    SSkillCombatMsgHook pfnSkillCombatMsg = nullptr;        // "skill combat messages"
    SSkillMissleMsgHook pfnMissleMsg = nullptr;             // "missle messages"
    const SNpcUpperHooks* pNpcHooks = nullptr;              // "npc hooks"
    const STaskUpperHooks* pTaskHooks = nullptr;            // "task hooks"
    const SPlayerLeagueHooks* pLeagueHooks = nullptr;       // "league hooks"
    const SMapSetUpperHooks* pMapSetHooks = nullptr;        // "map set hooks"
    const SMovieUpperHooks* pMovieHooks = nullptr;          // "movie hooks"
    IPlayerCtrWorld* pPlayerCtrWorld = nullptr;             // "player control world"
    IItemViewHost* pItemViewHost = nullptr;                 // "item view host"
    IItemListOwner* pItemListOwner = nullptr;               // "item list owner"
    ISocialPartOwner* pSocialPartOwner = nullptr;           // "social part owner"
    SNewroleFlagExHook pfnNewroleFlagEx = nullptr;          // "newrole flag hook"
    SMapObjRemover pfnMapObjRemover = nullptr;              // "map object remover"
    SNpcDropReleaser pfnNpcDropReleaser = nullptr;          // "npc drop releaser"
    SLoginHost* pLoginHost = nullptr;                       // "login host"
    // The statistics' test hook's view of the local player's character; the core adds its own.
    const SEFStatHooks* pStatHooks = nullptr;               // "stat hooks"
    SClientReportHook pfnClientReport = nullptr;            // "client report", optional
    // Without it a refresh of the server list logs a line and does nothing.
    SServerListDownloaderCreator pfnCreateSvrListDownloader = nullptr;  // "server list downloader", optional
};

// The name of the first link the table lacks, or null when it is complete.
const char* SFindMissingLogicLink(const SLogicWorldLinks& links);
// The same for the links between the modules alone.
const char* SFindMissingModuleLink(const SLogicWorldLinks& links);

// A module reached a link that nobody installed: a wiring fault, never a run-time state. Logs
// "missing part: <name>" and stops the client.
[[noreturn]] void SMissingLogicLink(const char* name);

// The table of the current logic world (SGetLogicWorld), or null while there is none.
const SLogicWorldLinks* SGetLogicLinks();

// A link of the current world's table; stops the client naming the link when there is no world or
// its table lacks it.
template <class T>
T& SGetLogicLink(T* SLogicWorldLinks::*entry, const char* name)
{
    const SLogicWorldLinks* links = SGetLogicLinks();
    T* link = links ? links->*entry : nullptr;
    if (!link)
        SMissingLogicLink(name);
    return *link;
}

// A hook set of the current world's table. Each hook is optional where it is called, so a world
// whose table lacks the set (a test's module-less world) answers with every hook empty; the
// program's world has every set, and names a missing one at start.
template <class T>
const T& SGetLogicHooks(const T* SLogicWorldLinks::*entry)
{
    static const T s_None{};
    const SLogicWorldLinks* links = SGetLogicLinks();
    const T* hooks = links ? links->*entry : nullptr;
    return hooks ? *hooks : s_None;
}
