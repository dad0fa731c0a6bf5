// The logic world's registration, start-up, shut-down and record routing.
#include "client/core/logic_world.h"

#include <string>

#include "base/assert.h"
#include "client/core/client_core.h"
#include "client/core/client_log.h"
#include "client/core/record_schema.h"
#include "client/core/startup_progress.h"
#include "script/script_call.h"
#include "script/script_env.h"

namespace {
// Top of a chain of living worlds linked through m_pOuter; the constructor pushes onto it and the
// destructor unlinks.
SClientLogicWorld* g_pLogicWorld = nullptr;
// Null until SSetStartupProgress installs a callback; the argument below is stored with it and
// handed back on each call.
SStartupProgressFunc g_pfnStartupProgress = nullptr;
uint32_t g_StartupProgressArg = 0;
}  // namespace

void SSetStartupProgress(SStartupProgressFunc func, uint32_t arg) {
    g_pfnStartupProgress = func;
    g_StartupProgressArg = arg;
}

void SCallStartupProgress() {
    // Does nothing without a callback, so Init can call this after each module unconditionally.
    if (g_pfnStartupProgress) g_pfnStartupProgress(g_StartupProgressArg);
}

SStartupProgressFunc SGetStartupProgress(uint32_t* arg) {
    // arg may be null when only the function is wanted.
    if (arg) *arg = g_StartupProgressArg;
    return g_pfnStartupProgress;
}

SClientLogicWorld* SGetLogicWorld() { return g_pLogicWorld; }

const SLogicWorldLinks* SGetLogicLinks() { return g_pLogicWorld ? g_pLogicWorld->GetLinks() : nullptr; }

SClientLogicWorld::SClientLogicWorld(const SLogicWorldLinks& links, SNoModules)
    : m_pLinks(&links), m_pOuter(g_pLogicWorld) {
    // The array has no initialiser in the class, and DispatchToModule tests its entries for null,
    // so they must be cleared before a record can arrive.
    for (auto& m : m_Categories) m = nullptr;
    // m_pOuter has already taken the previous world in the initialiser list; setting the pointer
    // any earlier would link the world to itself.
    g_pLogicWorld = this;
}

// Returns the name of the first absent link, or null for a complete table. The module links are
// checked last, by the function below.
const char* SFindMissingLogicLink(const SLogicWorldLinks& links) {
    if (!links.pfnCreateModules) return "logic modules";
    if (!links.pUpper) return "bindings";
    if (!links.pGlobalData) return "global data";
    if (!links.pCfgCreators) return "configuration creators";
    return SFindMissingModuleLink(links);
}

// Covers just the links that modules use, without the creator and the other entries tested above.
// The rows are tried in order, so only the first gap is reported.
const char* SFindMissingModuleLink(const SLogicWorldLinks& links) {
    const struct {
        bool present;
        const char* name;
    } rows[] = {
        {links.pSkillNpc != nullptr, "skill npc link"},
        {links.pSkillCombat != nullptr, "skill combat link"},
        {links.pMissleMap != nullptr, "missle map link"},
        {links.pNpcMissle != nullptr, "npc missle link"},
        {links.pCombatUnit != nullptr, "combat unit link"},
        {links.pCombatWorld != nullptr, "combat world"},
        {links.pNpcMap != nullptr, "npc map link"},
        {links.pNpcPlayer != nullptr, "npc player link"},
        {links.pfnSkillCombatMsg != nullptr, "skill combat messages"},
        {links.pfnMissleMsg != nullptr, "missle messages"},
        {links.pNpcHooks != nullptr, "npc hooks"},
        {links.pTaskHooks != nullptr, "task hooks"},
        {links.pLeagueHooks != nullptr, "league hooks"},
        {links.pMapSetHooks != nullptr, "map set hooks"},
        {links.pMovieHooks != nullptr, "movie hooks"},
        {links.pPlayerCtrWorld != nullptr, "player control world"},
        {links.pItemViewHost != nullptr, "item view host"},
        {links.pItemListOwner != nullptr, "item list owner"},
        {links.pSocialPartOwner != nullptr, "social part owner"},
        {links.pfnNewroleFlagEx != nullptr, "newrole flag hook"},
        {links.pfnMapObjRemover != nullptr, "map object remover"},
        {links.pfnNpcDropReleaser != nullptr, "npc drop releaser"},
        {links.pLoginHost != nullptr, "login host"},
        {links.pStatHooks != nullptr, "stat hooks"},
    };
    for (const auto& row : rows)
        if (!row.present) return row.name;
    return nullptr;
}

void SMissingLogicLink(const char* name) {
    // The trace channel's line reaches the client log and the system log.
    SAssertFailed("link != nullptr", __FILE__, __LINE__, "a module reaches only the links of its world's table",
                  "missing part: %s", name);
}

// The delegated constructor makes this world current before the creator runs. As it has then
// completed, an exception from the creator still runs the destructor, which takes the world out of
// the chain again.
SClientLogicWorld::SClientLogicWorld(const SLogicWorldLinks& links) : SClientLogicWorld(links, SNoModules{}) {
    // No module is made over an incomplete table: its constructors may already reach a link.
    m_pMissingLink = SFindMissingLogicLink(links);
    if (m_pMissingLink)
        return;
    // The set owns the modules; m_Modules and m_Categories hold borrowed pointers to them.
    m_ModuleSet.reset(links.pfnCreateModules(*this));
}

SClientLogicWorld::~SClientLogicWorld() {
    // Out first: the modules' destructors must not reach the pointers of a world being torn down.
    // A world destroyed before one made after it leaves that one's outer world to its own.
    if (g_pLogicWorld == this) {
        g_pLogicWorld = m_pOuter;
    } else {
        // With worlds A, B and C made in that order, destroying B first makes A the outer world of
        // C. Otherwise the later destruction of C would make the dead B current.
        for (SClientLogicWorld* w = g_pLogicWorld; w; w = w->m_pOuter) {
            if (w->m_pOuter == this) {
                w->m_pOuter = m_pOuter;
                break;
            }
        }
    }
    // The borrowed pointers go before the set that deletes the modules, so the list never holds
    // dead ones.
    m_Modules.clear();
    m_ModuleSet.reset();
}

void SClientLogicWorld::Register(IClientLogicModule* module, int first, int last) {
    if (!module) return;
    m_Modules.push_back(module);
    // A module with an unusable range stays in the list: it still gets Init, Unit and OnExit, but
    // no records.
    if (first < 0 || last < 0 || first >= CATEGORY_COUNT || last >= CATEGORY_COUNT || first > last) return;
    // After claims of 3..5 and then 5..7, category 5 belongs to the second module.
    for (int c = first; c <= last; ++c) m_Categories[c] = module;
}

bool SClientLogicWorld::Init() {
    // Needed before the loop: such a world has an empty module list, for which the loop would
    // report success.
    if (m_pMissingLink) {
        SClientLog(kLogClient, "missing part: %s", m_pMissingLink);
        return false;
    }
    bool ok = true;
    for (IClientLogicModule* m : m_Modules) {
        if (!m->Init()) ok = false;
        SCallStartupProgress();
    }
    return ok;
}

void SClientLogicWorld::Unit() {
    // Reverse order lets a module shut down while those registered before it are still running.
    for (auto it = m_Modules.rbegin(); it != m_Modules.rend(); ++it) (*it)->Unit();
}

void SClientLogicWorld::OnExit() {
    for (IClientLogicModule* m : m_Modules) m->OnExit();
    // The script hears of the exit after all modules have handled it; an environment without that
    // function is simply skipped.
    if (m_pScriptEnv) {
        SScriptCallHelper call(m_pScriptEnv, SScriptFuncPath("G_LogicEnv", "Exit"), true);
        if (call.IsFound()) call.Call();
    }
}

void SClientLogicWorld::DispatchToModule(const uint8_t* data, uint32_t length) {
    if (!data || length == 0) return;
    // No range check is needed: a byte is 0..255 and the table has 256 entries. Records of an
    // unclaimed category are dropped.
    if (IClientLogicModule* m = m_Categories[data[0]]) SDispatchModuleRecord(*m, data, length);
}

IClientLogicModule* SClientLogicWorld::GetModule(int index) const {
    if (index < 0 || index >= GetModuleCount()) return nullptr;
    return m_Modules[static_cast<size_t>(index)];
}

IClientLogicModule* SClientLogicWorld::GetCategoryModule(int category) const {
    if (category < 0 || category >= CATEGORY_COUNT) return nullptr;
    return m_Categories[category];
}
