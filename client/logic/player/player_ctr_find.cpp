// The player control's screen picks on characters, its plain requests, the destination marker and
// the transition effect, and the auto-path entries that find their target first.
#include <cstdint>
#include <cstdio>
#include <string>

#include "client/core/client_graphic.h"
#include "client/core/client_settings.h"
#include "client/core/engine_wrappers.h"
#include "client/logic/player/player_ctr_mgr.h"
#include "client/logic/player/player_ctr_world.h"
#include "engine/graphic/igraphic.h"
#include "script/script_call.h"
#include "system/time.h"

namespace {

// This is a squared distance, 48 * 48, so the check in InstProcess needs no square root.
constexpr int64_t kInstGuideNearSq = 2304;
constexpr int32_t kInstGuideTemplate = 198;
constexpr int32_t kFuncRepair = 2;
constexpr int32_t kFuncMail = 1;
constexpr int32_t kTalkNpcType = 2;
// Pick result kinds of the scene and the kinds "RayPickResult" reports.
enum : int32_t { kPickNode = 0, kPickGround = 1, kPickOther = 2, kPickNothing = 3 };
// These values go out to scripts through the event and do not line up with the scene's pick kinds.
// A ground pick is 1 there but 2 here, so ScreenPick must translate and never cast.
enum : int32_t { kRayNothing = 0, kRayNpc = 1, kRayGround = 2, kRayOther = 3 };

// Measures on the ground plane only, since z is left out. The widening to 64 bits comes before the
// subtraction and the products, because a gap of 50000 already squares to 2,500,000,000, which is
// beyond a signed 32-bit value.
int64_t FindDist2(const SLogicVectorBase& a, const SLogicVectorBase& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// The character under a pick of the mask, 0 for none.
uint32_t PickedNpc(IPlayerCtrWorld& w, uint32_t mask, int32_t x, int32_t y, int32_t flag2)
{
    // A miss, a hit on anything but a node, and a node without a character all end up as 0, so
    // callers need just one test.
    SPickResult pick{};
    if (!w.Pick(mask, x, y, 0, flag2, pick) || pick.nKind != kPickNode)
        return 0;
    return w.NodeNpcId(pick.nNodeID);
}

}  // namespace

// ---- picks ----

int32_t SClientPlayerCtrMgr::ScreenPick(int32_t x, int32_t y, int32_t mask)
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    if (!w.HasLocal())
        return kRayNothing;
    SPickResult pick{};
    int32_t kind = kRayNothing;
    uint32_t id = 0;
    if (w.Pick(static_cast<uint32_t>(mask), x, y, 0, 1, pick)) {
        switch (pick.nKind) {
        case kPickNode:
            id = w.NodeNpcId(pick.nNodeID);
            // A node that belongs to no character is reported as kRayOther with id 0.
            kind = id != 0 ? kRayNpc : kRayOther;
            break;
        case kPickGround:
            kind = kRayGround;
            break;
        case kPickOther:
            kind = kRayOther;
            break;
        default:
            break;
        }
    }
    // The event is raised for a miss too, with kRayNothing and id 0. The one case that stays
    // silent is a missing local character.
    w.RaiseNpcEvent("RayPickResult", kind, id);
    return kind;
}

// Ignores the click position and returns 0 on every path, so the return value says nothing about
// whether "JumpCast" was raised.
int32_t SClientPlayerCtrMgr::RClickScreen(int32_t, int32_t)
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    // A playing movie blocks the click unless that movie has an editor.
    if (!w.HasLocal() || !MayAct() || (w.MoviePlaying() && !w.MovieHasEditor()))
        return 0;
    if (!w.IsOnGround() && w.CanActSkill())
        w.RaiseNpcEvent("JumpCast", -1, 0);
    return 0;
}

void SClientPlayerCtrMgr::RReleaseScreen(int32_t x, int32_t y, int32_t allowInFight)
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    if (!w.HasLocal())
        return;
    const uint32_t id = PickedNpc(w, 3, x, y, 1);
    if (id == 0 || !w.IsOtherPlayerNpc(id))
        return;
    // A nonzero allowInFight skips the fight check; otherwise clicks on other players are dropped
    // during a fight.
    if (allowInFight || !w.IsFightState())
        w.RaiseNpcEvent("PlayerClicked", -1, id);
}

// Picks at the world's aim point instead of a caller's position, and gives 0 when there is no aim
// point to fetch.
uint32_t SClientPlayerCtrMgr::GetCurFocusNpcId()
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    int32_t x = 0, y = 0;
    if (!w.HasLocal() || !w.FetchAimPoint(x, y))
        return 0;
    return PickedNpc(w, 2, x, y, 0);
}

int32_t SClientPlayerCtrMgr::SetPlayerTarget(uint32_t playerId)
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    if (!w.HasLocal())
        return 0;
    return w.SetTargetPlayer(playerId) ? 1 : 0;
}

// ---- plain requests ----

void SClientPlayerCtrMgr::GMAddBuffToFocuseNpc(int32_t status, int32_t a, int32_t b)
{
    const uint32_t id = GetCurFocusNpcId();
    if (id == 0)
        return;
    // The fixed text takes 67 characters and the four numbers at most 42, so the line fits with
    // its terminator. Recount before lengthening the format, as snprintf would cut the script
    // short.
    char text[160];
    std::snprintf(text, sizeof text, "local p =NpcSet:FindNpcByID(%u);GM.pPlayer:GetNpc():AddStatusTo(p,%u,%d,%d)", id,
                  static_cast<uint32_t>(status), a, b);
    SGetPlayerCtrWorld().ChatInRoom(text);
}

void SClientPlayerCtrMgr::DialogNpcByTmplteId(int32_t templateId)
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    if (!w.HasLocal())
        return;
    if (const uint32_t id = w.FindNpcOfTemplate(templateId))
        w.ReqDialog(id);
}

void SClientPlayerCtrMgr::SwitchFight()
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    if (w.HasLocal() && !w.MoviePlaying())
        w.ReqSwFight();
}

// Bit 0 of the map flags forbids switching: flags of 2 give 1, flags of 3 give 0. Without a map
// the answer is 0.
int32_t SClientPlayerCtrMgr::CanSwitchFight()
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    return w.HasMap() && (w.GetMapFlags() & 1) == 0 ? 1 : 0;
}

void SClientPlayerCtrMgr::ChgCtrlStyle(int32_t style)
{
    // The style itself changes only when the server answers; the client keeps asking.
    if (style != m_CtrlStyle && CanSwitchFight() == 1 && HasLocal())
        SGetPlayerCtrWorld().ReqSwFight();
}

int32_t SClientPlayerCtrMgr::NeedHideLocalEf() const
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    // During a movie the effects stay visible only if the movie keeps them and has no editor;
    // outside a movie the result is 0.
    return w.MoviePlaying() && !(w.MovieKeepsLocalEffects() && !w.MovieHasEditor()) ? 1 : 0;
}

void SClientPlayerCtrMgr::StepGame()
{
    SCallScriptNames(SGetClientScriptEnv(), SScriptFuncPath("TaskEnv", "Guide"), true, nullptr, 0);
}

// ---- effects ----

void SClientPlayerCtrMgr::ShowTransitionEffect(int32_t on)
{
    // An id of -1 means no effect is held. Switching off clears the id even when there is no
    // graphic object to stop it on.
    IGraphic* g = SGetClientGraphic();
    if (!on) {
        if (m_TransitionEffect != -1 && g)
            g->StopUiEffect(m_TransitionEffect);
        m_TransitionEffect = -1;
        return;
    }
    // A repeated "on" must not start a second effect, since that would overwrite the only id able
    // to stop the first.
    if (m_TransitionEffect != -1 || !g)
        return;
    const char* name = SGetPlayerCtrWorld().GetCommonName("CommonBlurEFName");
    if (!name || !name[0])
        return;
    m_TransitionEffect = SPlayCentredUiEffect(*g, name);
}

void SClientPlayerCtrMgr::ShowDestMarker(const SLogicVectorBase& pos, bool force)
{
    const char* name = SGetPlayerCtrWorld().GetCommonName("RunTargetEFName");
    // An unchanged position returns before force or the effect name is compared, so both count
    // only once the position differs from the stored one.
    if (!name || !name[0] || (pos.x == m_MarkerPos.x && pos.y == m_MarkerPos.y && pos.z == m_MarkerPos.z))
        return;
    m_MarkerPos = pos;
    if (m_DestMarker.GetNode() == -1 || force || m_DestMarker.GetEffectName() != name) {
        DestroyDestMarker();
        // DestroyDestMarker has just reset the stored position, so it is set again; otherwise the
        // next call with the same position would not be recognised as unchanged.
        m_MarkerPos = pos;
        m_DestMarker.Create(name, pos.x, pos.y, pos.z, nullptr, 0, nullptr);
    } else {
        m_DestMarker.SetPos(pos.x, pos.y, pos.z);
    }
}

void SClientPlayerCtrMgr::DestroyDestMarker()
{
    if (m_DestMarker.GetNode() != -1)
        m_DestMarker.Destroy();
    // Resetting the position lets a later request for the same spot create the marker again.
    m_MarkerPos = SLogicVectorBase{-1, -1, -1};
}

// ---- auto-path entries ----

int32_t SClientPlayerCtrMgr::AutoGotoByPosId(int32_t mapId, int32_t posId)
{
    SLogicVectorBase pos{0, 0, 0};
    if (!SGetPlayerCtrWorld().GetMapRevivePos(mapId, posId, pos))
        return 0;
    return AutoGoto(mapId, pos.x, pos.y, pos.z, 0);
}

int32_t SClientPlayerCtrMgr::AutoGotoInst(int32_t instId)
{
    int32_t mapId = 0;
    SLogicVectorBase pos{0, 0, 0};
    if (!SGetPlayerCtrWorld().GetInstEntrance(instId, mapId, pos))
        return 0;
    return AutoGoto(mapId, pos.x, pos.y, pos.z, 0);
}

// Shared by the plain, receive and reward searches, which differ only in the task and task id
// stored in the parameter. Returns 0 without starting a path if the template has no known
// position.
int32_t SClientPlayerCtrMgr::StartFindNpc(int32_t templateId, SArriveTask task, uint32_t taskId)
{
    int32_t mapId = 0;
    SLogicVectorBase pos{0, 0, 0};
    if (!SGetPlayerCtrWorld().GetNpcAutoPathPos(templateId, mapId, pos))
        return 0;
    SAutoPathParam param;
    param.m_Param = static_cast<uint32_t>(templateId);
    param.m_Task = task;
    param.m_TaskId = taskId;
    // The parameter lives on this stack frame, so its pointer is valid only until this method
    // returns.
    return StartAutoPath(mapId, pos.x, pos.y, pos.z, 1, &param);
}

int32_t SClientPlayerCtrMgr::AutoFindNpc(int32_t templateId)
{
    return StartFindNpc(templateId, SArriveTask::None, 0);
}

int32_t SClientPlayerCtrMgr::AutoRecvTask(int32_t templateId, uint32_t taskId)
{
    return StartFindNpc(templateId, SArriveTask::Receive, taskId);
}

int32_t SClientPlayerCtrMgr::AutoRwdTask(int32_t templateId, uint32_t taskId)
{
    return StartFindNpc(templateId, SArriveTask::Reward, taskId);
}

int32_t SClientPlayerCtrMgr::AutoFindRepair()
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    SLogicVectorBase pos{0, 0, 0};
    int32_t templateId = 0, type = 0;
    if (!w.HasLocal() || !w.FindFuncChar(kFuncRepair, pos, templateId, type))
        return 0;
    CharacterPlace(pos);
    SAutoPathParam param;
    param.m_Param = static_cast<uint32_t>(templateId);
    return StartAutoPath(w.GetMapId(), pos.x, pos.y, pos.z, 1, &param);
}

int32_t SClientPlayerCtrMgr::AutoFindMail()
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    SLogicVectorBase pos{0, 0, 0};
    int32_t templateId = 0, type = 0;
    if (!w.HasLocal() || !w.FindFuncChar(kFuncMail, pos, templateId, type))
        return 0;
    CharacterPlace(pos);
    SAutoPathParam param;
    param.m_Param = static_cast<uint32_t>(templateId);
    // The character's type picks the path mode here: type 2 uses mode 1, as in AutoFindRepair, and
    // any other type uses mode 2.
    return StartAutoPath(w.GetMapId(), pos.x, pos.y, pos.z, type == kTalkNpcType ? 1 : 2, &param);
}

// Raises z to at least 1 in the caller's own position: -3 and 0 become 1, while 5 stays. Call it
// before the position is handed to StartAutoPath.
void SClientPlayerCtrMgr::CharacterPlace(SLogicVectorBase& pos)
{
    if (pos.z < 1)
        pos.z = 1;
}

int32_t SClientPlayerCtrMgr::AutoFindPlayer(uint32_t playerId)
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    SLogicVectorBase pos{0, 0, 0};
    if (!w.HasLocal() || !w.GetPlayerNpcPos(playerId, pos))
        return 0;
    CharacterPlace(pos);
    SAutoPathParam param;
    // For modes 3 and 4 the parameter holds a player id, not a template id as in the character
    // searches.
    param.m_Param = playerId;
    return StartAutoPath(w.GetMapId(), pos.x, pos.y, pos.z, 3, &param);
}

int32_t SClientPlayerCtrMgr::AutoFollowTeamMemb(uint32_t playerId)
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    int32_t mapId = 0;
    SLogicVectorBase pos{0, 0, 0};
    if (!w.HasLocal() || !w.GetTeamMember(playerId, mapId, pos))
        return 0;
    CharacterPlace(pos);
    w.TurnToPos(pos);
    SAutoPathParam param;
    param.m_Param = playerId;
    // The map comes from the team member's record, unlike AutoFindPlayer, which uses the current
    // map.
    return StartAutoPath(mapId, pos.x, pos.y, pos.z, 4, &param);
}

void SClientPlayerCtrMgr::InstProcess()
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    SLogicVectorBase pos{0, 0, 0};
    if (!w.HasLocal() || !w.HasMap() || w.IsMapInCombat() || !w.FindTemplateChar(kInstGuideTemplate, pos))
        return;
    // Offsets of 30 and 30 give 1800, so the step is requested at once. Offsets of 48 and 0 give
    // exactly 2304, which is not below the limit, so the player walks there first.
    if (FindDist2(pos, w.GetPos()) < kInstGuideNearSq) {
        w.ReqInstStep();
        return;
    }
    SAutoPathParam param;
    param.m_Param = kInstGuideTemplate;
    StartAutoPath(w.GetMapId(), pos.x, pos.y, pos.z, 5, &param);
}

void SClientPlayerCtrMgr::FacePathDir() { SGetPlayerCtrWorld().FacePathDir(); }
