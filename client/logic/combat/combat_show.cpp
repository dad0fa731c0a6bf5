// Showing a turn fight: the camera row choice and the focus point.
#include "client/logic/combat/combat_show.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "client/core/c2s_rpc.h"
#include "client/core/client_core.h"
#include "client/core/client_graphic.h"
#include "client/core/client_scene.h"
#include "client/core/engine_wrappers.h"
#include "client/core/logic_random.h"
#include "client/core/logic_world.h"
#include "client/core/tab_config.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_action.h"
#include "client/logic/npc/npc_ai.h"
#include "client/logic/npc/npc_cfg.h"
#include "client/logic/npc/npc_represent.h"
#include "client/logic/combat/combat_mgr.h"
#include "client/logic/combat/combat_unit.h"
#include "client/logic/combat/combat_world.h"
#include "client/logic/player/player_ctr_mgr.h"
#include "engine/graphic/igraphic.h"
#include "script/script_call.h"
#include "system/time.h"

namespace SCombatShow {

// Steps to another camera row by parity. A narrow view moves to an odd row and a wide one to an
// even row, with the seed choosing the direction of the two-row steps. From row 5 a narrow view
// goes to 7 with an even seed and to 3 with an odd one; from row 4 it goes to 5. The corrections
// for the table's ends follow.
int32_t NextCameraRow(int32_t row, bool wide, int32_t seed, bool start, bool selfBig, bool otherBig)
{
    const int32_t h = (seed & 1) == 0 ? 2 : -2;
    const bool odd = (row & 1) != 0;
    if (!wide)
        row += odd ? h : 1;
    else
        row += odd ? 1 : h;
    // At the start the row must stay in the opening range. A step below it is undone by adding 2,
    // a step beyond it wraps round, and the hiding test further down does not apply.
    if (start) {
        if (row < START_ROW_FIRST)
            row += 2;
        else if (row > START_ROW_FIRST + START_ROW_COUNT - 1)
            row = START_ROW_FIRST + (row - START_ROW_FIRST) % START_ROW_COUNT;
        return row;
    }
    // The remainder keeps the sign of a negative row, so -1 stays -1 and becomes 1, and 0 becomes
    // 2. Adding 2 keeps the parity chosen above.
    row %= ROWS;
    if (row < 1)
        row += 2;
    // Wide fighters hide behind the near rows of their own side: step away from them.
    for (int32_t round = 0; round < ROWS; ++round) {
        const bool blocked = (selfBig && row >= 1 && row <= 6) || (otherBig && (row == 11 || row == 12));
        if (!blocked)
            break;
        row = (row + h) % ROWS;
        if (row < 1)
            row += ROWS;
    }
    // Wrapping in the loop can leave the row equal to ROWS. The remainder turns that into 0 and
    // the next step into 2, so 0 is not returned.
    row %= ROWS;
    if (row < 1)
        row += 2;
    return row;
}

// Finds the point midway between the facing edges of two groups, not between their centres. With
// centres at x 0 and 1000 and radii 100 and 300, the edges lie at 100 and 700, so the focus is at
// 400 instead of 500.
SLogicVectorBase ActingFocus(const SLogicVectorBase& centre, const SLogicVectorBase& a, int32_t ra,
                             const SLogicVectorBase& b, int32_t rb)
{
    // A radius of 0 means the side has not been measured, and the given centre is used.
    if (ra == 0 || rb == 0)
        return centre;
    const int32_t d = g_pMathUtility->Distance2D(a, b);
    SLogicVector near(a);
    SLogicVector far(b);
    // The edges are used only when there is a gap between the groups. If they touch or overlap,
    // the plain midpoint of the centres is taken. The sum is made in 64 bits so that large radii
    // cannot overflow.
    if (static_cast<int64_t>(ra) + rb < d) {
        const SLogicVectorBase ab{b.x - a.x, b.y - a.y, b.z - a.z};
        const SLogicVectorBase ba{a.x - b.x, a.y - b.y, a.z - b.z};
        near.Extend(ab, ra);
        far.Extend(ba, rb);
    }
    return SLogicVectorBase{static_cast<int32_t>((static_cast<int64_t>(near.x) + far.x) / 2),
                            static_cast<int32_t>((static_cast<int64_t>(near.y) + far.y) / 2),
                            static_cast<int32_t>((static_cast<int64_t>(near.z) + far.z) / 2)};
}

// Scales the zoom with the distance between the sides, held between 0.375 and 1. A distance of 500
// gives half the scale, 200 gives 0.375 of it, and anything from 1000 up gives the full scale.
float ActingZoom(float scale, const SLogicVectorBase& a, const SLogicVectorBase& b)
{
    const float ratio = static_cast<float>(g_pMathUtility->Distance(a, b)) / 1000.0f;
    return scale * std::min(1.0f, std::max(0.375f, ratio));
}

}  // namespace SCombatShow


namespace {

enum : int32_t {
    SHOW_VISIBLE_REASON = 5,
    SHOW_WALK_DIST = 1000,
    // A squared distance, 48 times 48, so that it can be compared with ShowDist2 without taking a
    // root.
    SHOW_STAND_RANGE2 = 2304,
    SHOW_ROBOT_AI = 19,
    SHOW_FOCUS_RISE = 100,
    SHOW_SCENE_COLUMN = 2,
    SHOW_SCENE_EF_COLUMN = 92,
};

// Null while there is no logic world, so callers test the result before using it.
SClientPlayerCtrMgr* ShowPlayerCtr()
{
    SClientLogicWorld* world = SGetLogicWorld();
    return world ? world->m_pClientPlayerCtrMgr : nullptr;
}

void ShowRaiseEvent(const char* table, const char* function)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    SScriptCallHelper call(env, SScriptFuncPath(table, function), false);
    call.Call();
}

bool IsPartnerTemplate(int32_t t) { return t == 471 || t == 472 || t == 473; }

int64_t ShowDist2(const SLogicVectorBase& a, const SLogicVectorBase& b)
{
    // The coordinates are widened before the subtraction, so neither the differences nor their
    // squares overflow 32 bits. Height is left out.
    const int64_t dx = int64_t{a.x} - b.x;
    const int64_t dy = int64_t{a.y} - b.y;
    return dx * dx + dy * dy;
}

// Sends the first fighter of each side that stands away from its place running back; true when
// any was sent.
bool ShowWalkBack(SCombatMgr::SSide* sides, int32_t count)
{
    bool sent = false;
    for (int32_t s = 0; s < count; ++s)
        for (auto& kv : sides[s]) {
            SCombatUnit* unit = kv.second;
            SNpc* npc = unit->GetNpc();
            // A fighter within 48 units of its place counts as standing there.
            if (!npc || ShowDist2(npc->GetPos(), unit->GetOrgPos()) <= SHOW_STAND_RANGE2)
                continue;
            npc->GetAction().RunTo(unit->GetOrgPos().x, unit->GetOrgPos().y, 0, 0);
            sent = true;
            // Leaves only the inner loop, so a call starts at most one runner per side.
            // PreSceneStep calls again, and false means that everybody with an npc is back in
            // place.
            break;
        }
    return sent;
}

// Fighters wider than the limit: one suffices on a side of one, else more than one.
bool ShowHasWide(const SCombatMgr::SSide* units, int32_t limitR)
{
    if (!units)
        return false;
    int32_t wide = 0;
    for (const auto& kv : *units) {
        SNpc* npc = kv.second->GetNpc();
        if (npc && npc->GetR() > limitR)
            ++wide;
    }
    // A side of five needs two wide fighters, a lone fighter only itself. An empty side gives
    // false.
    return units->size() == 1 ? wide >= 1 : wide > 1;
}

// "creaturequality.txt" at row quality, column 2 + combat type; 0 without it.
int32_t ShowQualityEF(int32_t quality, int32_t type)
{
    const STabConfigHelper* table = SGetCfgAsTab("CreatureQuality");
    // Types 0 to 2 read columns 2 to 4. Only the upper bound is tested here, so the caller must
    // rule out negative types first, as PrepareUnit does.
    return table && type <= 2 ? table->GetInt(quality, 2 + type) : 0;
}

}  // namespace

// ---- the pre-scene ----

void SCombatMgr::BeginPreScene()
{
    ICombatWorld& world = SGetCombatWorld();
    const int32_t clientMap = world.GetClientMapIndex();
    // The map's npcs are hidden before the hook is asked, so they are hidden even when the hook
    // replaces the rest of the pre-scene. LeaveEnv shows them again.
    world.SetAllNpcVisible(clientMap, 0);
    if (CallHook("PrePreScene"))
        return;
    SClientPlayerCtrMgr* ctr = ShowPlayerCtr();
    const std::string scene = world.GetMapTemplateText(m_CombatMapIndex, SHOW_SCENE_COLUMN);
    if (ctr) {
        ctr->SwitchSceneNow(scene.c_str(), nullptr, 0, 0);
        ctr->WaitSceneLoad(1, 0);
    }
    if (!m_ReEntered)
        SWaitWithTick(500);
    if (world.IsMovieProcessing())
        world.UnloadMovie();
    std::string effect = GetFightText(IFC_SPECIAL_EF);
    // The fight's own effect text comes first. Otherwise the map template supplies it from column
    // 92 plus the instance level, so level 2 reads column 94.
    if (effect.empty())
        effect = world.GetMapTemplateText(clientMap, SHOW_SCENE_EF_COLUMN + world.GetInstanceLv(clientMap));
    if (ctr) {
        ctr->ReqSwitchScene(scene.c_str(), 0, 1, 0, effect.c_str());
        ctr->PlaySceneMusic(m_MusicName.c_str(), 1, 1);
        ctr->SetCombatCameraGroup(-1);
        ctr->SetCombatCameraGroup(m_QueueStyle);
        ctr->PreloadCombatCurves();
    }
    // The side centres are measured first because PlaceFocus reads them when a fighter is acting.
    RefreshSideCenters();
    PlaceFocus(true);

    // The camera position is taken once the focus is in place and before the fighters are
    // prepared: PrepareUnit measures each fighter's camera distance from it.
    SGetCameraPos(m_PreCameraPos.x, m_PreCameraPos.y, m_PreCameraPos.z);
    m_CameraDist = g_pMathUtility ? g_pMathUtility->Distance(m_PreCameraPos, m_Center) : 0;
    m_CameraOffset = SLogicVectorBase{m_Center.x - m_PreCameraPos.x, m_Center.y - m_PreCameraPos.y,
                                      m_Center.z - m_PreCameraPos.z};
    if (SNpc* focus = GetCombatFocuse())
        focus->SetDir(m_Dir);

    for (SSide& side : m_Sides) {
        // A hook may end the fight: walk a copy.
        std::vector<SCombatUnit*> units;
        for (auto& kv : side)
            units.push_back(kv.second);
        for (SCombatUnit* unit : units)
            PrepareUnit(unit);
    }
    // Mode 2 avoids the random refusal that mode 0 has in ChooseCamera. The opening rows are used
    // only for pre-scene mode 1, where the other side runs in.
    ChooseCamera(2, m_PreSceneMode == 1);
    if (m_PreSceneMode == 0) {
        SWaitWithTick(1000);
        if (SNpc* focus = GetCombatFocuse())
            focus->GetRepresent().ClientCastEF(43, -1);
    }
    ShowRaiseEvent("OnSkillEvent", "EnterCombat");
    CallHook("EndPreScene");
}

void SCombatMgr::PrepareUnit(SCombatUnit* unit)
{
    if (!unit)
        return;
    SNpc* npc = unit->GetNpc();
    // Set before the npc test and the hook, so a fighter without an npc, or one prepared by a
    // script, has its camera distance too.
    if (g_pMathUtility)
        unit->SetCameraDistance(g_pMathUtility->Distance(m_PreCameraPos, unit->GetOrgPos()));
    if (!npc || CallHook("PrePrepare", unit))
        return;
    SNpcRepresent& look = npc->GetRepresent();
    if (unit->IsEnemyPlayer())
        look.AddBodyEF(25, 1, 1);
    else if (unit->IsAllyPartner())
        look.AddBodyEF(24, 1, 1);
    const int32_t type = npc->GetCombatType();
    const int32_t quality = npc->GetQuality();
    if (type >= 0 && quality >= 0) {
        const int32_t ef = ShowQualityEF(quality, type);
        if (ef > 0)
            look.AddBodyEF(ef, 1, 1);
    }
    bool walk = false;
    const int32_t opposite = m_SelfSide == 1 ? 2 : 1;
    // The pre-scene mode decides how the opponents appear: in mode 0 they are simply shown, in
    // mode 2 an effect is cast with it, and in mode 1 they run in. On the own side only the
    // partner templates run in, and only in mode 0.
    if (unit->GetSide() == opposite) {
        if (m_PreSceneMode == 0) {
            look.SetVisible(SHOW_VISIBLE_REASON, 1, 1);
        } else if (m_PreSceneMode == 2) {
            look.SetVisible(SHOW_VISIBLE_REASON, 1, 1);
            look.ClientCastEF(42, -1);
        } else if (m_PreSceneMode == 1) {
            walk = true;
        } else {
            look.SetVisible(SHOW_VISIBLE_REASON, 1, 0);
        }
    } else if (unit->GetSide() == m_SelfSide && IsPartnerTemplate(npc->GetTemplateId()) && m_PreSceneMode == 0) {
        walk = true;
    } else {
        look.SetVisible(SHOW_VISIBLE_REASON, 1, 0);
    }
    if (walk && g_pMathUtility) {
        // The fighter's present position is kept as the goal of the run. It is then moved 1000
        // units away, on the side turned from the centre, and sent back.
        const SLogicVectorBase from = npc->GetPos();
        int32_t angle = g_pMathUtility->RotByZAxis(m_Center.x - from.x, m_Center.y - from.y);
        // Varies the direction by up to about 2.5 degrees either way, a full turn being 65536, so
        // that runners do not all come along exact lines from the centre.
        angle += SLogicRand(910) - 455;
        // Turns the direction by half a turn, from towards the centre to away from it, and keeps
        // it within one turn: 10000 becomes 42768 and 40000 becomes 7232.
        angle = angle > 32768 ? angle - 32768 : angle + 32768;
        SLogicVector start(from);
        start.ExtendByAngle(angle, SHOW_WALK_DIST);
        // The model starts out there too, so that the run back shows.
        npc->ChgPos(start, 1, 1);
        if (unit->GetSide() == opposite)
            npc->ForceStand();
        npc->ClientRunTo(from.x, from.y, from.z, 0, 100, 0);
        // Shown only after it has been moved, so the jump to the starting point is not seen.
        look.SetVisible(SHOW_VISIBLE_REASON, 1, 0);
    }
    CallHook("PostPrepare", unit);
}

void SCombatMgr::PreSceneStep()
{
    const int64_t now = SGetMilliSecondes();
    // Happens once, when more than 1300 milliseconds have passed since m_PlayTime. Own living
    // fighters with the active robot AI that are not already waiting for a strategy are prompted.
    // The flag is set even if none qualified.
    if (!m_AIStarted && now - m_PlayTime > 1300) {
        if (SSide* own = GetSide(m_SelfSide))
            for (auto& kv : *own) {
                SCombatUnit* unit = kv.second;
                SNpc* npc = unit->GetNpc();
                if (!npc || unit->GetCurLife() == 0 || !npc->GetAI().IsActive() ||
                    npc->GetAI().GetAIType() != SHOW_ROBOT_AI || unit->IsStrategyWaiting())
                    continue;
                unit->RaiseCombatSchule();
            }
        m_AIStarted = 1;
    }
    // Mode 2 has no runners and can ask for the play at once. Modes 0 and 1 ask only when
    // ShowWalkBack had nobody left to send, and other modes do not ask here.
    bool ask = m_PreSceneMode == 2;
    if (m_PreSceneMode == 0 || m_PreSceneMode == 1)
        ask = !ShowWalkBack(m_Sides, 2);
    // Only sync type 0 sends the request, and the local player is prepared before it goes out.
    if (ask && m_SyncType == 0) {
        ICombatWorld& world = SGetCombatWorld();
        if (SPlayer* local = world.GetLocalPlayer())
            world.PreparePlay(local);
        SC2SRPCCallerDef call("ReqTriggerPlay");
        call.DoCall(false, 10000, true);
        m_TriggerPlayRequested = 1;
    }
    for (SSide& side : m_Sides) {
        // A time trigger may change the side's map, so the loop runs over a copy.
        std::vector<SCombatUnit*> units;
        for (auto& kv : side)
            units.push_back(kv.second);
        for (SCombatUnit* unit : units)
            unit->TimeTrigger20FPS();
    }
}

// ---- camera and focus ----

void SCombatMgr::ChkRP()
{
    if (m_State != STATE_PLAYING)
        return;
    // The focus follows on every call while playing, but the side centres are measured again only
    // after 200 milliseconds. The focus may therefore use centres that are slightly old.
    PlaceFocus(false);
    const int64_t now = SGetMilliSecondes();
    if (now - m_SideCenterTime >= 200) {
        RefreshSideCenters();
        m_SideCenterTime = now;
    }
}

// Takes the average position of each side's living fighters as its centre, and half the diagonal
// of the box around them as its radius. The box includes each fighter's own radius.
void SCombatMgr::RefreshSideCenters()
{
    for (int32_t s = 0; s < 2; ++s) {
        int64_t sx = 0, sy = 0, sz = 0;
        int32_t count = 0;
        int64_t minX = 0, minY = 0, maxX = 0, maxY = 0;
        for (auto& kv : m_Sides[s]) {
            SNpc* npc = kv.second->GetNpc();
            if (!npc || npc->IsDead())
                continue;
            const SLogicVectorBase& p = npc->GetPos();
            const int64_t r = npc->GetR();
            sx += p.x;
            sy += p.y;
            sz += p.z;
            // The first fighter sets the box. Starting from the zeros above would stretch it to
            // the map's origin.
            if (count == 0) {
                minX = p.x - r;
                maxX = p.x + r;
                minY = p.y - r;
                maxY = p.y + r;
            } else {
                minX = std::min(minX, p.x - r);
                maxX = std::max(maxX, p.x + r);
                minY = std::min(minY, p.y - r);
                maxY = std::max(maxY, p.y + r);
            }
            ++count;
        }
        // A side with nobody alive keeps its last centre and radius, so the camera still has a
        // point to use.
        if (count == 0)
            continue;
        m_SideCenter[s] = SLogicVectorBase{static_cast<int32_t>(sx / count), static_cast<int32_t>(sy / count),
                                           static_cast<int32_t>(sz / count)};
        const int64_t w = maxX - minX;
        const int64_t h = maxY - minY;
        // A box of 600 by 800 has a diagonal of 1000 and gives a radius of 500.
        const int32_t r = static_cast<int32_t>(std::sqrt(static_cast<double>(w * w + h * h)) / 2);
        // A radius of 0 is not stored, because ActingFocus and PlaceFocus read 0 as not measured.
        if (r != 0)
            m_SideR[s] = r;
    }
}

// Moves the invisible or visible focus npc to where the camera should look: the fight's centre by
// default, or a point between the sides while a fighter acts. The zoom is adjusted along with it.
void SCombatMgr::PlaceFocus(bool start)
{
    SClientPlayerCtrMgr* ctr = ShowPlayerCtr();
    SLogicVectorBase point = m_Center;
    SCombatUnit* acting = m_CurTriggering;
    if (acting && acting->IsActing()) {
        // An acting fighter whose npc is gone is represented by its place, and the zoom is left as
        // it was.
        if (!acting->GetNpc()) {
            point = acting->GetOrgPos();
        } else if (g_pMathUtility) {
            const int32_t own = acting->GetSide();
            const SLogicVectorBase& a = GetSideCenter(own);
            const SLogicVectorBase& b = GetSideCenter(own == 1 ? 2 : 1);
            const int32_t ra = GetSideR(own);
            const int32_t rb = GetSideR(own == 1 ? 2 : 1);
            point = SCombatShow::ActingFocus(m_Center, a, ra, b, rb);
            // The zoom needs both sides measured, the same condition under which ActingFocus
            // leaves the plain centre.
            if (ra != 0 && rb != 0 && ctr)
                ctr->ScaleCombatCurve(SCombatShow::ActingZoom(m_CameraScale, a, b), 1800);
        }
    } else if (ctr) {
        ctr->ScaleCombatCurve(m_CameraScale, 2000);
    }
    point.z += SHOW_FOCUS_RISE;
    SNpc* focus = GetCombatFocuse();
    if (!focus)
        return;
    // With the start flag the model is put there at once; without it the model glides there (move
    // kind 4) and nobody is told.
    focus->UpdatePos(point, start ? 1 : 4, start ? 1 : 0, start ? 1 : 0);
}

void SCombatMgr::ChooseCamera(int32_t mode, bool start)
{
    ICombatWorld& world = SGetCombatWorld();
    // Mode 0 changes the camera in only 90 percent of the calls. Other modes skip this draw.
    if (mode == 0 && !SLogicRandPercent(90))
        return;
    if (world.IsMovieProcessing())
        return;
    SClientPlayerCtrMgr* ctr = ShowPlayerCtr();
    const int32_t opposite = m_SelfSide == 1 ? 2 : 1;
    bool big = false;
    if (const SSide* others = GetSide(opposite)) {
        const int32_t limitH = SGetNpcComVar(NPCCFG_COMBAT_LIMIT_H);
        for (const auto& kv : *others) {
            SNpc* npc = kv.second->GetNpc();
            // Only opponents still alive count, so a tall one that has fallen no longer forces the
            // wide view.
            if (npc && kv.second->GetCurLife() != 0 && npc->GetH() > limitH) {
                big = true;
                break;
            }
        }
    }
    bool wide = false;
    // A tall opponent makes the view wide with a chance of 100 percent. Otherwise it is wide in 20
    // percent of the changes, and not at the start.
    if (big)
        wide = SLogicRandPercent(100);
    else if (!start)
        wide = SLogicRandPercent(20);
    int32_t row = 0;
    if (start)
        row = SCombatShow::START_ROW_FIRST + SLogicRand(SCombatShow::START_ROW_COUNT);
    else
        row = ctr ? ctr->GetCombatCameraRow() : 1;
    const int32_t limitR = SGetNpcComVar(NPCCFG_COMBAT_LIMIT_R);
    const bool selfBig = !start && ShowHasWide(GetSide(m_SelfSide), limitR);
    const bool otherBig = !start && ShowHasWide(GetSide(opposite), limitR);
    // The lowest bit of the combat seed gives the direction of the step, so the same seed and row
    // lead the same way.
    row = SCombatShow::NextCameraRow(row, wide, static_cast<int32_t>(m_CombatSeed), start, selfBig, otherBig);
    IGraphic* g = SGetClientGraphic();
    if (!start) {
        // The row is stored before the refresh, which is not given a row of its own.
        if (ctr)
            ctr->SetCombatCameraRow(row);
        if (g)
            g->SetCameraControlModel(2, 500, 1, 0, 0);
        if (ctr)
            ctr->RefreshCombatCamera(1);
        return;
    }
    if (g)
        g->SetCameraControlModel(2, 500, 1, 0, 0);
    if (ctr) {
        // The opening applies its row directly and brings that row's curve to scale 1 over 1800,
        // where later changes go through the stored row.
        ctr->ApplyCombatCamera(row, 0);
        ctr->ScaleCombatCurve(row, 1.0f, 1800);
    }
}

// ---- leaving, visibility, music, hits ----

void SCombatMgr::LeaveEnv(bool keepWorld)
{
    ICombatWorld& world = SGetCombatWorld();
    IGraphic* g = SGetClientGraphic();
    if (g)
        g->ClearAttackBillboard();
    if (world.IsCombatMoving())
        world.UnloadMovie();
    SClientPlayerCtrMgr* ctr = ShowPlayerCtr();
    // With keepWorld the map's scene, music and npcs are left as they are. The steps outside this
    // block, such as the time scale and the closing hook, are done either way.
    if (!keepWorld) {
        if (g)
            g->GoOnMoveCamera();
        // The fight's music is cleared before the map's own is enabled again.
        SGetClientScene().SetBgMusic("", 0, true);
        SGetClientScene().EnableMapMusic(1);
        const int32_t clientMap = world.GetClientMapIndex();
        world.SetAllNpcVisible(clientMap, 1);
        const std::string scene = world.GetMapTemplateText(clientMap, SHOW_SCENE_COLUMN);
        // Without a scene text there is nothing to switch to, and the present scene stays.
        if (ctr && !scene.empty()) {
            ctr->SwitchSceneNow(scene.c_str(), nullptr, 0, 0);
            ctr->WaitSceneLoad(1, 0);
            ctr->ReqSwitchScene(scene.c_str(), 0, 1, 0, "");
        }
        SEnableScreenBlur(false);
    }
    SChgTimeScale(1.0f, 0);
    if (ctr)
        ctr->NotifyNoInterrupt(0);
    // Called last, so the script finds the time scale and interruption setting already restored.
    CallHook("PopEnv");
}

void SCombatMgr::SetUnitsVisible(bool visible)
{
    for (SSide& side : m_Sides)
        for (auto& kv : side)
            if (SNpc* npc = kv.second->GetNpc())
                npc->GetRepresent().SetVisible(SHOW_VISIBLE_REASON, visible ? 1 : 0, 1);
}

void SCombatMgr::EnableMusic(int32_t on)
{
    // Turning the music off is done by playing an empty name.
    if (SClientPlayerCtrMgr* ctr = ShowPlayerCtr())
        ctr->PlaySceneMusic(on ? m_MusicName.c_str() : "", 1, 1);
}

void SCombatMgr::OnHitCnt(int32_t side)
{
    // Counts hits in a row and starts again at 0 when the own side is given. With own side 1, the
    // calls 2, 2, 1, 2 give 1, 2, 0, 1. The count is kept even without a script environment, and
    // the script is told of the reset too.
    m_HitCnt = side == m_SelfSide ? 0 : m_HitCnt + 1;
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    SScriptCallHelper call(env, SScriptFuncPath("OnRepresentEvent", "OnHitCnt"), false);
    if (call.PushArg(static_cast<int>(m_HitCnt), 5000))
        call.Call();
}
