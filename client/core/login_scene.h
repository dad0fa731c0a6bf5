// The 3D login scene: the login movie, three role display slots paged over the role list, and the
// three profession models of the role creation screen; plus its INI configuration.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/core/ini_config.h"
#include "client/core/login_host.h"
#include "script/script_call.h"

struct SClientRoleInfo;
class SClientLoginMgr;

// "./settings/map/loginscence.ini": the creator declares every section and key in their order.
class SLoginScenceCfgCreator : public SIniConfigCreator {
public:
    SLoginScenceCfgCreator();
    // Declares the sections and keys into any INI creator.
    static void Declare(SIniConfigCreator& creator);
};

// Section and key numbers of the configuration.
enum : int32_t {
    LSC_SEC_MAP = 0,
    LSC_SEC_ROLE = 1,
    LSC_SEC_NEWROLE0 = 2,
    LSC_SEC_PROF0 = 6,
    LSC_KEY_START_MOVIE_ID = 4,
    LSC_KEY_WEBSTART_MOVIE_ID = 5,
    LSC_KEY_START_FRAME = 6,
    LSC_KEY_WEBSTART_FRAME = 7,
    LSC_KEY_NEWROLERET_FRAME = 10,
    LSC_KEY_WEBNEWROLERET_FRAME = 11,
    LSC_KEY_STORY_MOVIE = 15,
    LSC_KEY_MOVIEROLE_PREDEF = 0,
    LSC_PROF_GAMETRICK = 0,
    LSC_PROF_HISTORY = 1,
    LSC_PROF_NICKNAME = 2,
    LSC_PROF_FOCUSFRAME = 3,
    LSC_PROF_SECONDFOCUSFRAME = 4,
    LSC_PROF_INTRO = 5,
    LSC_PROF_SKILLDESC = 6,
    LSC_PROF_DIFFICULT = 7,
    LSC_PROF_POS = 8,
};

// Read access to the loaded configuration. Without one every text is empty and every number -1.
class SLoginScenceCfg {
public:
    // Null: the client configuration data's "LoginScence" (when it is an INI configuration).
    explicit SLoginScenceCfg(SIniConfigHelper* cfg = nullptr) : m_pCfg(cfg) {}
    void SetCfg(SIniConfigHelper* cfg) { m_pCfg = cfg; }

    const char* GetStr(int32_t section, int32_t key) const;
    int32_t GetInt(int32_t section, int32_t key) const;
    // Professions 0 to 2 only; others give "" or -1.
    const char* GetProfStr(int32_t prof, int32_t key) const;
    int32_t GetProfInt(int32_t prof, int32_t key) const;
    // The start movie id (the web key in the client variant 2).
    int32_t GetStartMovieId() const;

private:
    SIniConfigHelper* Cfg() const;
    SIniConfigHelper* m_pCfg;
};

// Raises "OnLoginEvent".name with the arguments in the environment of the login host.
template <class... A>
bool SRaiseLoginEvent(const char* name, const A&... args)
{
    IScriptEnv* env = SGetLoginHost().GetScriptEnv();
    if (!env)
        return false;
    SScriptCallHelper call(env, SScriptFuncPath("OnLoginEvent", name), false);
    return call.IsFound() && call.PushArg(args...) && call.Call();
}
// Pushes the object as a bound value of the type when the bindings registered that type, else as a
// plain pointer (nil for null).
void SPushLoginObject(IScriptEnv* env, void* object, const char* type);
// As above with a role value last (nil for null).
bool SRaiseLoginRoleEvent(const char* name, uint32_t node, const SClientRoleInfo* role);

// The one login scene of the process, driven by the login manager. Main thread only.
class SClientLoginScence {
public:
    enum : int32_t { kModeNone = 0, kModeSelect = 1, kModeCreate = 2 };
    enum : int32_t { kSlotCount = 3, kSelectEffect = 39, kSelectAni = 75, kPageSwitchMs = 500 };
    enum : int32_t { kPlaceholderTemplate = 348 };
    enum : int32_t { kCameraModel = 2 };

    explicit SClientLoginScence(SClientLoginMgr& mgr);
    ~SClientLoginScence();
    SClientLoginScence(const SClientLoginScence&) = delete;
    SClientLoginScence& operator=(const SClientLoginScence&) = delete;

    SLoginScenceCfg& GetCfg() { return m_Cfg; }
    const SLoginScenceCfg& GetCfg() const { return m_Cfg; }

    void Init();
    void BeginLogin();
    void EnterGame();
    void OnExit();
    void OnRoleList();  // the login-begin step, then hide new roles 3 to 5
    void OnShow();

    void ClearRoles();
    void DestroySlot(int32_t slot);
    void ShowSelection();
    void ShowSelectionShort();
    void ShowCreation();
    void PreCreate();
    void FadeOut();
    void SelectSlot(int32_t k);
    void SelectNewRole(int32_t k);
    void ReturnNewRole();
    // Direction 1 forward, 2 backward; the result is the selected slot.
    int32_t ChangePage(int32_t direction);
    int32_t TouchMove(int32_t dx);
    int32_t Pick(int32_t x, int32_t y);
    void RefreshPage();

    // Display roles: the positions from the movie once per role screen, then slots 0 to 2.
    void FillDisplayPositions();
    void ShowRoleAt(int32_t roleIndex, int32_t slot, int32_t pos);
    void CreateRoleNode(int32_t slot, int32_t model, const int32_t* figures, const int32_t* effects,
                        int32_t roleIndex, int32_t direction, const SLogicVector& pos);
    // After the short selection: slot models visible and unselected, no selected slot.
    void ResetSlotsShown();
    // Slot flags cleared and no selected slot (the slot models were built anew).
    void ClearSelection();

    int32_t GetMode() const { return m_Mode; }
    bool IsActive() const { return m_Active != 0; }
    int32_t GetSelectedSlot() const { return m_SelectedSlot; }
    int32_t GetPage() const { return m_Page; }
    int32_t GetCurSelIdx() const { return m_SelectedNewRole; }
    int32_t GetCurPage() const { return m_Page + 1; }
    bool IsSlotSelected(int32_t slot) const;
    ILoginRoleModel* GetSlotModel(int32_t slot) const;

private:
    struct SSlot {
        std::unique_ptr<ILoginRoleModel> m_Model;
        int32_t m_Selected = 0;
        int32_t m_SavedAni = 0;
    };

    ILoginRoleModel* SlotModel(int32_t slot);
    void HideNewRoles(int32_t first, int32_t last);
    void ShowNewRole(int32_t n, int32_t visible, int32_t second);
    int32_t WebKey(int32_t key, int32_t webKey) const;
    void GotoTick(int32_t frame, int32_t flag);

    SClientLoginMgr& m_Mgr;
    SLoginScenceCfg m_Cfg;
    int32_t m_Mode = kModeNone;
    int32_t m_Active = 0;
    SSlot m_Slots[kSlotCount];
    int32_t m_EnteredFromSelection = 0;
    int32_t m_SelectedSlot = -1;
    int32_t m_Page = 0;
    int32_t m_SelectedNewRole = -1;
    uint32_t m_LastPageSwitch = 0;
};
