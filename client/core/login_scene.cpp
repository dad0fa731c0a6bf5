// The 3D login scene: role display slots, paging, picking and the role creation models.
#include "client/core/login_scene.h"

#include <lua.hpp>

#include <cstdio>

#include "client/core/client_cfg_data.h"
#include "client/core/client_login_mgr.h"
#include "client/core/client_settings.h"
#include "client/core/login_records.h"
#include "system/time.h"

namespace {

// Writes into the caller's buffer and returns that same pointer, so the name lives only as long as
// buf. The 16 bytes hold "NewRole" and up to eight digits; a longer number is cut, never overrun.
const char* NewRoleName(int32_t n, char (&buf)[16])
{
    std::snprintf(buf, sizeof buf, "NewRole%d", static_cast<int>(n));
    return buf;
}

}  // namespace

// --- configuration ---

SLoginScenceCfgCreator::SLoginScenceCfgCreator() : SIniConfigCreator("./settings/map/loginscence.ini")
{
    Declare(*this);
}

// The getters address sections and keys by number, and a profession's section is LSC_SEC_PROF0 +
// prof, so the profession sections must keep consecutive numbers in the order of p.
void SLoginScenceCfgCreator::Declare(SIniConfigCreator& c)
{
    c.BeginDecSection("login_scence_map");
    c.DecKeyStr("login_scence_mapname", 64);
    c.DecKeyStr("login_start_scence_map", 64);
    c.DecKeyStr("login_start_scence_cameraction", 64);
    c.DecKeyStr("login_newrole_scence_map", 64);
    for (const char* k : {"login_start_movie_id", "login_webstart_movie_id", "login_start_frame", "login_webstart_frame",
                          "login_newrole_frame", "login_webnewrole_frame", "login_newroleret_frame",
                          "login_webnewroleret_frame", "login_newroletosel_frame"})
        c.DecKeyInt(k);
    c.DecKeyStr("login_sel_sound", 64);
    c.DecKeyInt("login_newrole_movie");
    c.DecKeyInt("login_story_movie");
    c.EndDecSection();

    c.BeginDecSection("login_scence_role");
    c.DecKeyStr("login_scene_movierole_predef", 64);
    c.DecKeyStr("login_scene_newrole_predef", 64);
    c.EndDecSection();

    char name[64];
    for (int s = 0; s < 4; ++s) {
        std::snprintf(name, sizeof name, "login_scence_newrole%d", s);
        c.BeginDecSection(name);
        for (int f = 0; f < 4; ++f) {
            char key[16];
            std::snprintf(key, sizeof key, "figure_%d", f);
            c.DecKeyInt(key);
        }
        c.EndDecSection();
    }
    for (int p = 0; p < 4; ++p) {
        std::snprintf(name, sizeof name, "login_scence_prof_%d_intro", p);
        c.BeginDecSection(name);
        c.DecKeyStr("gamemethord", 64);
        c.DecKeyStr("histroy", 64);
        c.DecKeyStr("profname", 64);
        c.DecKeyInt("focuseframe");
        c.DecKeyInt("secondfocusframe");
        c.DecKeyStr("basicintro", 256);
        c.DecKeyStr("skilldesc", 64);
        c.DecKeyInt("difficult");
        c.DecKeyStr("pos", 64);
        c.EndDecSection();
    }
}

SIniConfigHelper* SLoginScenceCfg::Cfg() const
{
    if (m_pCfg)
        return m_pCfg;
    // Without an own m_pCfg the shared configuration is looked up on each call. The cast gives
    // null when that object is of another type, which GetStr turns into "" and GetInt into -1.
    return dynamic_cast<SIniConfigHelper*>(SGetLoginScenceCfg());
}

const char* SLoginScenceCfg::GetStr(int32_t section, int32_t key) const
{
    SIniConfigHelper* cfg = Cfg();
    return cfg ? cfg->GetStr(section, key) : "";
}

int32_t SLoginScenceCfg::GetInt(int32_t section, int32_t key) const
{
    SIniConfigHelper* cfg = Cfg();
    return cfg ? cfg->GetInt(section, key) : -1;
}

const char* SLoginScenceCfg::GetProfStr(int32_t prof, int32_t key) const
{
    // Keeps the section sum inside the profession sections: prof 2 reads LSC_SEC_PROF0 + 2, while
    // -1 would land on the section before them.
    if (prof < 0 || prof > 2)
        return "";
    return GetStr(LSC_SEC_PROF0 + prof, key);
}

int32_t SLoginScenceCfg::GetProfInt(int32_t prof, int32_t key) const
{
    if (prof < 0 || prof > 2)
        return -1;
    return GetInt(LSC_SEC_PROF0 + prof, key);
}

int32_t SLoginScenceCfg::GetStartMovieId() const
{
    return GetInt(LSC_SEC_MAP, SGetTinyMode() == 2 ? LSC_KEY_WEBSTART_MOVIE_ID : LSC_KEY_START_MOVIE_ID);
}

// The script function receives the node id first and the role second. False means no script
// environment, no such function, a node id that could not be pushed, or a failed call.
bool SRaiseLoginRoleEvent(const char* name, uint32_t node, const SClientRoleInfo* role)
{
    IScriptEnv* env = SGetLoginHost().GetScriptEnv();
    if (!env)
        return false;
    SScriptCallHelper call(env, SScriptFuncPath("OnLoginEvent", name), false);
    if (!call.IsFound() || !call.PushArg(node))
        return false;
    SPushLoginObject(env, const_cast<SClientRoleInfo*>(role), "SClientRoleInfo");
    return call.Call();
}

// The type name is passed on only when Lua has a metatable registered under it. The lookup leaves
// one value on the stack, nil included, so the pop must run in both cases to keep the stack
// balanced for the arguments already pushed.
void SPushLoginObject(IScriptEnv* env, void* object, const char* type)
{
    lua_State* L = env->GetLuaState();
    bool bound = false;
    if (L && object) {
        luaL_getmetatable(L, type);
        bound = !lua_isnil(L, -1);
        lua_pop(L, 1);
    }
    SSCRIPTOBJARG arg;
    arg.m_pObject = object;
    arg.m_pszType = bound ? type : nullptr;
    env->PushObject(arg);
}

// --- scene ---

SClientLoginScence::SClientLoginScence(SClientLoginMgr& mgr) : m_Mgr(mgr) {}

// Removes the models directly instead of through DestroySlot, so no OnRoleNodeDestroy event
// reaches the scripts during destruction.
SClientLoginScence::~SClientLoginScence()
{
    for (SSlot& s : m_Slots)
        if (s.m_Model && s.m_Model->IsCreated())
            s.m_Model->Remove();
}

void SClientLoginScence::Init()
{
    m_Mode = kModeNone;
    m_SelectedSlot = -1;
    m_SelectedNewRole = -1;
    m_LastPageSwitch = 0;
}

// Sets m_Active, without which ShowSelection, ShowSelectionShort, ShowCreation, PreCreate and
// RefreshPage return at once. EnterGame and BeginLogin are the two places here that change it.
void SClientLoginScence::BeginLogin()
{
    m_SelectedSlot = -1;
    m_SelectedNewRole = -1;
    m_Mode = kModeNone;
    m_Active = 1;
}

void SClientLoginScence::EnterGame()
{
    if (m_Active)
        ClearRoles();
    m_Mode = kModeNone;
    m_Active = 0;
}

void SClientLoginScence::OnExit()
{
    ClearRoles();
}

void SClientLoginScence::OnRoleList()
{
    BeginLogin();
    HideNewRoles(3, 5);
}

void SClientLoginScence::OnShow()
{
    ClearRoles();
}

bool SClientLoginScence::IsSlotSelected(int32_t slot) const
{
    return slot >= 0 && slot < kSlotCount && m_Slots[slot].m_Selected != 0;
}

// Gives null for a model object that exists but is not created at the moment; callers can
// therefore use the result without testing IsCreated again.
ILoginRoleModel* SClientLoginScence::GetSlotModel(int32_t slot) const
{
    if (slot < 0 || slot >= kSlotCount)
        return nullptr;
    ILoginRoleModel* m = m_Slots[slot].m_Model.get();
    return m && m->IsCreated() ? m : nullptr;
}

// Allocates the model object on first use and keeps it in the slot. DestroySlot only removes the
// node, so a later Create works on the same object.
ILoginRoleModel* SClientLoginScence::SlotModel(int32_t slot)
{
    if (slot < 0 || slot >= kSlotCount)
        return nullptr;
    if (!m_Slots[slot].m_Model)
        m_Slots[slot].m_Model.reset(SGetLoginHost().CreateRoleModel());
    return m_Slots[slot].m_Model.get();
}

void SClientLoginScence::ShowNewRole(int32_t n, int32_t visible, int32_t second)
{
    char buf[16];
    SGetLoginHost().ShowMovieRole(NewRoleName(n, buf), visible, second);
}

void SClientLoginScence::HideNewRoles(int32_t first, int32_t last)
{
    for (int32_t n = first; n <= last; ++n)
        ShowNewRole(n, 0, 0);
}

int32_t SClientLoginScence::WebKey(int32_t key, int32_t webKey) const
{
    return m_Cfg.GetInt(LSC_SEC_MAP, SGetTinyMode() == 2 ? webKey : key);
}

void SClientLoginScence::GotoTick(int32_t frame, int32_t flag)
{
    SGetLoginHost().GotoFrame(frame, flag);
    SGetLoginHost().MovieTick();
}

void SClientLoginScence::DestroySlot(int32_t slot)
{
    if (slot < 0 || slot >= kSlotCount)
        return;
    ILoginRoleModel* m = m_Slots[slot].m_Model.get();
    if (!m || !m->IsCreated())
        return;
    // Raised before Remove so that scripts hear of the node while it still exists and its id can
    // still be read.
    SRaiseLoginEvent("OnRoleNodeDestroy", static_cast<uint32_t>(m->GetNodeId()));
    m->Remove();
}

// Drops the selected index but leaves the m_Selected flags and m_Page alone; a caller that needs
// those reset must do it itself, as ShowSelection does.
void SClientLoginScence::ClearRoles()
{
    for (int32_t s = 0; s < kSlotCount; ++s)
        DestroySlot(s);
    HideNewRoles(0, 5);
    m_SelectedSlot = -1;
}

void SClientLoginScence::ShowSelection()
{
    if (!m_Active)
        return;
    ClearRoles();
    HideNewRoles(3, 5);
    SGetLoginHost().SetCameraControlModel(kCameraModel);
    // The camera jumps only when arriving from another mode, so m_Mode must be set after this
    // test. A repeated call leaves the movie at its current frame.
    if (m_Mode != kModeSelect)
        SGetLoginHost().GotoFrame(WebKey(LSC_KEY_START_FRAME, LSC_KEY_WEBSTART_FRAME), 1);
    SGetLoginHost().MovieTick();
    for (SSlot& s : m_Slots)
        s.m_Selected = 0;
    m_Mode = kModeSelect;
    m_SelectedSlot = -1;
    m_Page = 0;
}

// Unlike ShowSelection, keeps the slot models, the page and the selected slot, and hides only the
// creation models.
void SClientLoginScence::ShowSelectionShort()
{
    if (!m_Active)
        return;
    HideNewRoles(0, 5);
    SGetLoginHost().SetCameraControlModel(kCameraModel);
    if (m_Mode != kModeSelect)
        SGetLoginHost().GotoFrame(WebKey(LSC_KEY_START_FRAME, LSC_KEY_WEBSTART_FRAME), 1);
    SGetLoginHost().MovieTick();
    m_Mode = kModeSelect;
}

void SClientLoginScence::ResetSlotsShown()
{
    for (int32_t s = 0; s < kSlotCount; ++s) {
        if (ILoginRoleModel* m = GetSlotModel(s))
            m->SetVisible(1, 1, 1);
        m_Slots[s].m_Selected = 0;
    }
    m_SelectedSlot = -1;
}

void SClientLoginScence::ClearSelection()
{
    for (SSlot& s : m_Slots)
        s.m_Selected = 0;
    m_SelectedSlot = -1;
}

void SClientLoginScence::ShowCreation()
{
    if (!m_Active)
        return;
    if (m_Mode == kModeSelect) {
        for (int32_t s = 0; s < kSlotCount; ++s) {
            if (ILoginRoleModel* m = GetSlotModel(s)) {
                m->RmvBodyEF(kSelectEffect);
                m->SetVisible(1, 0, 0);
            }
        }
        // Remembered for the first pick in SelectNewRole, which chooses its camera frame by it and
        // then clears it.
        m_EnteredFromSelection = 1;
    }
    SGetLoginHost().SetCameraControlModel(kCameraModel);
    if (m_Mode != kModeCreate)
        SGetLoginHost().GotoFrame(WebKey(LSC_KEY_NEWROLERET_FRAME, LSC_KEY_WEBNEWROLERET_FRAME), 0);
    SGetLoginHost().MovieTick();
    // The models to choose from start at NewRole3: index 0 is NewRole3, index 1 is NewRole4.
    // SelectNewRole shows the picked one under the lower name NewRole0 and up.
    for (int32_t i = 0; i < kSlotCount; ++i) {
        char buf[16];
        SGetLoginHost().SetMovieNpcRoleSlot(NewRoleName(i + 3, buf), i, 2);
        ShowNewRole(i + 3, 1, 1);
    }
    m_Mode = kModeCreate;
    m_SelectedNewRole = -1;
}

void SClientLoginScence::PreCreate()
{
    if (!m_Active)
        return;
    ClearRoles();
    SGetLoginHost().LoadMovie(m_Cfg.GetInt(LSC_SEC_MAP, LSC_KEY_STORY_MOVIE), true);
    SGetLoginHost().PlayMovie();
    SGetLoginHost().RestoreCameraControlModel();
}

void SClientLoginScence::FadeOut()
{
    for (int32_t s = 0; s < kSlotCount; ++s) {
        if (ILoginRoleModel* m = GetSlotModel(s)) {
            m->RmvBodyEF(kSelectEffect);
            m->SetVisible(1, 0, 1);
        }
    }
}

// In creation mode the index means a creation model and goes to SelectNewRole. In selection mode
// it is a slot of the current page, and picking the slot already selected does nothing, so its
// animation and event are not repeated.
void SClientLoginScence::SelectSlot(int32_t k)
{
    if (k == -1)
        return;
    if (m_Mode == kModeCreate) {
        SelectNewRole(k);
        return;
    }
    if (m_Mode != kModeSelect || k < 0 || k >= kSlotCount || m_SelectedSlot == k)
        return;
    const int32_t prev = m_SelectedSlot;
    m_SelectedSlot = k;
    // Slots repeat on each page, so the page offset is added: with three slots, slot 1 of page 2
    // is role 7.
    const int32_t roleIndex = k + m_Page * kSlotCount;
    if (roleIndex >= m_Mgr.GetTotalRoleCnt())
        return;
    if (prev >= 0 && prev < kSlotCount) {
        m_Slots[prev].m_Selected = 0;
        if (ILoginRoleModel* m = GetSlotModel(prev)) {
            m->RmvBodyEF(kSelectEffect);
            m->PlayAni(0);
        }
    }
    m_Slots[k].m_Selected = 1;
    ILoginRoleModel* m = GetSlotModel(k);
    if (m) {
        m->AddBodyEF(kSelectEffect);
        m->PlayAni(kSelectAni);
        m->PlayAfterAction(m_Slots[k].m_SavedAni);
    }
    // A slot without a created model still reports its role, with 0xFFFFFFFF in place of the node
    // id.
    SRaiseLoginRoleEvent("OnSelRole", m ? static_cast<uint32_t>(m->GetNodeId()) : 0xFFFFFFFFu,
                         m_Mgr.GetRoleInfo(roleIndex));
}

void SClientLoginScence::SelectNewRole(int32_t k)
{
    if (k == m_SelectedNewRole)
        return;
    // The first pick hides the whole row of choices. For k = 1, NewRole3 and NewRole5 get a last
    // argument of 1 and NewRole4 gets 0. Later picks have only the previously picked model to
    // hide.
    if (m_SelectedNewRole == -1) {
        for (int32_t i = 0; i < kSlotCount; ++i)
            ShowNewRole(i + 3, 0, k != i ? 1 : 0);
    } else if (m_SelectedNewRole >= 0 && m_SelectedNewRole < kSlotCount) {
        ShowNewRole(m_SelectedNewRole, 0, 0);
    }
    m_SelectedNewRole = k;
    if (k == -1) {
        // Reached through ReturnNewRole or a direct call with -1. In creation mode the selection
        // is dropped without an event.
        if (m_Mode != kModeCreate)
            SRaiseLoginEvent("OnNewRoleSel", -1);
        return;
    }
    GotoTick(m_Cfg.GetProfInt(k, m_EnteredFromSelection ? LSC_PROF_FOCUSFRAME : LSC_PROF_SECONDFOCUSFRAME), 1);
    ShowNewRole(k, 1, m_EnteredFromSelection == 0 ? 1 : 0);
    SRaiseLoginEvent("OnNewRoleSel", k);
    // Cleared only after the frame and the show call above have read it, so the next pick takes
    // the second focus frame.
    m_EnteredFromSelection = 0;
}

void SClientLoginScence::ReturnNewRole()
{
    SelectNewRole(-1);
    SGetLoginHost().SetCameraControlModel(kCameraModel);
    GotoTick(WebKey(LSC_KEY_NEWROLERET_FRAME, LSC_KEY_WEBNEWROLERET_FRAME), 1);
}

int32_t SClientLoginScence::ChangePage(int32_t direction)
{
    if (direction != 1 && direction != 2)
        return m_SelectedSlot;
    const uint32_t now = SGetMilliSecondes();
    // Unsigned subtraction stays right when the millisecond counter wraps: now = 5 with a last
    // switch at 0xFFFFFFFB gives 10.
    if (now - m_LastPageSwitch < static_cast<uint32_t>(kPageSwitchMs))
        return m_SelectedSlot;
    // Stamped before the checks below, so a request they turn down also starts the waiting
    // interval.
    m_LastPageSwitch = now;
    const int32_t total = m_Mgr.GetTotalRoleCnt();
    if (m_Mgr.IsPageSwitchPending() || total <= kSlotCount)
        return m_SelectedSlot;
    // Subtracting 1 keeps a full last page from adding an empty one: with three slots, 6 roles
    // give last page 1 and 7 roles give 2. Both directions wrap around at the ends.
    const int32_t lastPage = (total - 1) / kSlotCount;
    if (direction == 1)
        m_Page = m_Page >= lastPage ? 0 : m_Page + 1;
    else
        m_Page = m_Page <= 0 ? lastPage : m_Page - 1;
    RefreshPage();
    return m_SelectedSlot;
}

int32_t SClientLoginScence::TouchMove(int32_t dx)
{
    if (dx < 0)
        return ChangePage(1);
    if (dx > 0)
        return ChangePage(2);
    return m_SelectedSlot;
}

// A miss in creation mode returns the current choice, but a miss in the other modes returns -1.
int32_t SClientLoginScence::Pick(int32_t x, int32_t y)
{
    if (m_Mode == kModeCreate) {
        const int32_t slot = SGetLoginHost().PickSlot(2, x, y);
        if (slot >= 0 && slot < kSlotCount)
            SelectSlot(slot);
        return m_SelectedNewRole;
    }
    const int32_t slot = SGetLoginHost().PickSlot(7, x, y);
    if (slot < 0 || slot >= kSlotCount)
        return -1;
    SelectSlot(slot);
    return m_SelectedSlot;
}

void SClientLoginScence::RefreshPage()
{
    if (!m_Active)
        return;
    for (int32_t s = 0; s < kSlotCount; ++s)
        DestroySlot(s);
    for (int32_t i = 0; i < kSlotCount; ++i) {
        // ShowRoleAt may begin waiting for a list page during this loop, so the flag is tested on
        // every pass. Stopping here avoids further requests, and the remaining slots stay empty.
        if (m_Mgr.IsPageSwitchPending())
            break;
        ShowRoleAt(i + m_Page * kSlotCount, i, i);
        if (ILoginRoleModel* m = GetSlotModel(i)) {
            m->SetVisible(1, 0, 0);
            m->SetVisible(1, 1, 1);
        }
        m_Slots[i].m_Selected = 0;
    }
    // The slot models are new: slot 0 must be selected anew even when it was before.
    m_SelectedSlot = -1;
    SelectSlot(0);
}

void SClientLoginScence::FillDisplayPositions()
{
    // A refill starts over, so the positions stay in step with the directions.
    auto& positions = m_Mgr.DisplayPositions();
    positions.clear();
    m_Mgr.SetDisplayCached(false);
    const char* predef = m_Cfg.GetStr(LSC_SEC_ROLE, LSC_KEY_MOVIEROLE_PREDEF);
    for (int32_t i = 0; i < kSlotCount; ++i) {
        // The configuration text may be null, which std::string must not be built from. The index
        // is appended to it, so a text "role" would look up "role0", "role1" and so on.
        std::string name(predef ? predef : "");
        name += std::to_string(i);
        SLogicVector pos;
        int32_t dir = 0;
        if (SGetLoginHost().FindMovieNpcRole(name.c_str(), &pos, &dir)) {
            m_Mgr.DisplayDirections()[i] = dir;
            positions.push_back(pos);
        }
    }
    // A role that was not found adds no position, so a short list means the set is incomplete. It
    // stays uncached, and ShowRoleAt shows nothing until a refill finds them all.
    if (positions.size() >= static_cast<size_t>(kSlotCount))
        m_Mgr.SetDisplayCached(true);
}

void SClientLoginScence::ShowRoleAt(int32_t roleIndex, int32_t slot, int32_t pos)
{
    const int32_t total = m_Mgr.GetTotalRoleCnt();
    const auto& positions = m_Mgr.DisplayPositions();
    if (total == 0 || pos < 0 || pos > 2 || positions.size() < static_cast<size_t>(kSlotCount))
        return;
    const SClientRoleInfo* role = m_Mgr.GetRoleInfo(roleIndex);
    int32_t templ = kPlaceholderTemplate;
    if (role && role->Valid) {
        // Each profession takes two neighbouring templates, starting at 1: profession 0 variant 0
        // gives 1, and profession 2 variant 1 gives 6.
        templ = role->Prof * 2 + 1 + role->ModelVariant;
    } else if (total >= 7 && roleIndex >= 0 && roleIndex < total) {
        // The role lies on a list page not received yet: ask for the page that holds it.
        // Only a request that went out can end the wait, so only then does the wait begin.
        if (m_Mgr.SwitchRoleList(roleIndex / static_cast<int32_t>(kRolesPerPage))) {
            // This flag ends the loop in RefreshPage and makes ChangePage refuse. The current slot
            // still goes on to get the placeholder model.
            m_Mgr.SetPageSwitchPending(true);
            m_Mgr.SetLoginState(kLoginStateWaitRoleList);
        }
    }
    const int32_t model = SGetLoginHost().GetNpcTemplateModel(templ);
    if (model < 0)
        return;
    static const int32_t kNone[6] = {0, 0, 0, 0, 0, 0};
    CreateRoleNode(slot, model, role ? role->FigureParts : kNone, role ? role->BodyEffects : kNone, roleIndex,
                   m_Mgr.DisplayDirections()[pos], positions[pos]);
}

void SClientLoginScence::CreateRoleNode(int32_t slot, int32_t model, const int32_t* figures, const int32_t* effects,
                                        int32_t roleIndex, int32_t direction, const SLogicVector& pos)
{
    if (slot < 0 || slot >= kSlotCount)
        return;
    DestroySlot(slot);
    ILoginRoleModel* m = SlotModel(slot);
    if (!m || !m->Create(model, slot))
        return;
    // A zero in any one coordinate skips the move and leaves the model where Create put it.
    if (pos.x != 0 && pos.y != 0 && pos.z != 0)
        m->MoveTo(pos);
    m->TurnTo(direction);
    // Only the first four of the role's six figure parts are applied. Values below 1 become 1,
    // which also covers the all-zero array used when there is no role.
    for (int32_t i = 0; i < 4; ++i)
        m->SetFigurePart(i, figures[i] < 1 ? 1 : figures[i]);
    for (int32_t i = 0; i < 4; ++i)
        if (effects[i] > 0)
            m->AddBodyEF(effects[i]);
    const SClientRoleInfo* role =
        roleIndex >= 0 && roleIndex < m_Mgr.GetTotalRoleCnt() ? m_Mgr.GetRoleInfo(roleIndex) : nullptr;
    // Raised last, so scripts receive a node already placed, turned and dressed. The role is null
    // when the index lies outside the role count.
    SRaiseLoginRoleEvent("OnRoleNodeCret", static_cast<uint32_t>(m->GetNodeId()), role);
}
