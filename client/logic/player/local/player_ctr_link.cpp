// The player control's world: the local character, its map, the ground objects and the
// cut-scenes, as the modules above the player classes hold them.
#include "client/logic/player/local/player_ctr_link.h"

#include <cstdio>
#include <string>

#include "client/core/client_graphic.h"
#include "client/core/client_scene.h"
#include "client/core/logic_world.h"
#include "client/core/represent_unit.h"
#include "client/logic/item/obj_set.h"
#include "client/logic/map/logic_map.h"
#include "client/logic/map/map_cfg.h"
#include "client/logic/map/map_route.h"
#include "client/logic/map/map_set.h"
#include "client/logic/movie/movie_scene_mgr.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_res.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/player/local/player.h"
#include "client/logic/player/local/player_parts.h"
#include "client/logic/player/player_ctr_world.h"
#include "client/logic/player/skill.h"
#include "client/logic/player/skill_list.h"
#include "client/logic/player/skill_mgr.h"
#include "engine/graphic/igraphic.h"
#include "script/script_call.h"
#include "script/script_env.h"

namespace {

// Carries out the player control's requests on the live client: movement, casting, picking,
// dialogs, routes and script events. The methods look up the local character, the map and the unit
// sets when they are called and fall back to a neutral answer if one is missing, so the object can
// be installed before a character exists. Casting runs in stages: a skill's target is resolved to
// x, y and z, CanCastSkill checks them, and StartCast takes the same three values. Units are
// handed to the control by id and turned back into objects on the next call.
constexpr int32_t kPredictMs = 2;
constexpr int32_t kTalkType = 2;
constexpr int32_t kGuideArrowEffect = 6;
constexpr int32_t kBoxFunction = 0x40000000;
// The limit is kept squared so that distances can be compared without a square root.
constexpr int64_t kSelEffectSq = 800 * 800;

// Asks for the character only once a local player exists. The callers test the result for null.
SNpc* Me()
{
    return SGetLocalPlayer() ? SGetLocalPlayerNpc() : nullptr;
}

SLMap* CurMap()
{
    SClientLogicWorld* w = SGetLogicWorld();
    return w && w->m_pMapSet ? w->m_pMapSet->GetClientMap() : nullptr;
}

SNpc* NpcById(uint32_t id)
{
    SClientLogicWorld* w = SGetLogicWorld();
    return w && w->m_pNpcSet ? w->m_pNpcSet->FindNpcByID(id) : nullptr;
}

SMovieSceneMgr* Movies()
{
    SClientLogicWorld* w = SGetLogicWorld();
    return w ? w->m_pMovieSceneMgr : nullptr;
}

// Goes from the id to a pool index and from there to the object; a negative index means the id was
// not found.
SObj* ObjById(uint32_t id)
{
    SClientLogicWorld* w = SGetLogicWorld();
    if (!w || !w->m_pObjSet)
        return nullptr;
    const int32_t index = w->m_pObjSet->FindObjIndexByID(id);
    return index < 0 ? nullptr : SGetObj(index);
}

class SPlayerCtrWorld final : public IPlayerCtrWorld {
public:
    bool HasLocal() override { return Me() != nullptr; }
    // A missing character counts as dead here, while IsActDead answers false for it. Code that
    // only asks whether the character is alive thus also stops when there is none.
    bool IsDead() override
    {
        SNpc* me = Me();
        return !me || me->IsDead();
    }
    bool IsActDead() override
    {
        SNpc* me = Me();
        return me && me->IsActDead();
    }
    int32_t GetDoing() override
    {
        SNpc* me = Me();
        return me ? me->GetDoing() : 0;
    }
    // The origin stands for a missing character and looks like a real position, so HasLocal is the
    // way to tell them apart.
    SLogicVectorBase GetPos() override
    {
        SNpc* me = Me();
        return me ? me->GetPos() : SLogicVectorBase{0, 0, 0};
    }
    int32_t GetDir() override
    {
        SNpc* me = Me();
        return me ? me->GetDir() : 0;
    }
    bool IsRunning() override
    {
        SNpc* me = Me();
        return me && me->IsRunning();
    }
    bool CanInterruptAction() override
    {
        SNpc* me = Me();
        return me && me->CanInterruptAction();
    }
    bool CanActSkill() override
    {
        SNpc* me = Me();
        return me && me->CanActSkill();
    }
    bool IsActionBusy() override
    {
        SNpc* me = Me();
        return me && me->GetAction().IsBusy();
    }
    bool CanChgDir() override
    {
        SNpc* me = Me();
        return me && me->GetAction().CanChgDir();
    }
    void RunTo(int32_t x, int32_t y, int32_t fast) override
    {
        if (SNpc* me = Me())
            me->GetAction().RunTo(x, y, 0, fast);
    }
    void StopRun() override
    {
        if (SNpc* me = Me())
            me->StopRun();
    }
    void ForceStand() override
    {
        if (SNpc* me = Me())
            me->ForceStand();
    }
    void TurnToPos(const SLogicVectorBase& pos) override
    {
        if (SNpc* me = Me())
            me->TurnToPos(pos, 0, 0);
    }
    void Turn(int32_t dir) override
    {
        if (SNpc* me = Me())
            me->Turn(dir, 0, 1, 1, 0);
    }
    void ChgPos(const SLogicVectorBase& pos) override
    {
        if (SNpc* me = Me())
            me->ChgPos(pos, 0, 1);
    }
    // The last parameter of the interface is not used.
    void PosReport(int32_t dir, const SLogicVectorBase& pos, int32_t) override
    {
        if (SNpc* me = Me())
            me->OnPosReport(dir, pos);
    }
    SLogicVectorBase PredictPos() override
    {
        SNpc* me = Me();
        if (!me)
            return SLogicVectorBase{0, 0, 0};
        // The call takes a direction as well; its value is not used afterwards.
        int32_t dir = 0;
        return me->PredictPos(kPredictMs, dir);
    }

    int32_t GetCastingSkill() override
    {
        SNpc* me = Me();
        return me ? me->GetAction().GetCurCastSkillID() : 0;
    }
    int32_t FindSkillOfFunc(int32_t func) override
    {
        SNpc* me = Me();
        SSkill* skill = me ? me->GetSkillList().FindSkillByDefFunc(func) : nullptr;
        return skill ? skill->GetId() : 0;
    }
    bool HasSkill(int32_t skillId) override
    {
        SNpc* me = Me();
        return me && me->GetSkillList().FindSkill(skillId) != nullptr;
    }
    // Answers 0 when the character has the skill and 1 otherwise. Range, target and other cast
    // conditions are not looked at here; CastOrApproach asks CanCastSkill for those.
    int32_t CheckCast(int32_t skillId) override
    {
        SNpc* me = Me();
        if (!me)
            return 1;
        return me->GetSkillList().FindSkill(skillId) ? 0 : 1;
    }
    // Answers 1 when the cast has started, 2 when the character should first walk to
    // approachTarget, and 0 when nothing more is to be done. approachTarget is written only
    // together with the answer 2.
    int32_t CastOrApproach(int32_t skillId, const SLogicVectorBase& point, uint32_t& approachTarget) override
    {
        SNpc* me = Me();
        if (!me || me->IsDead())
            return 0;
        SSkill* skill = me->GetSkillList().FindSkill(skillId);
        if (!skill)
            return 0;
        int32_t x = 0, y = 0, z = 0, extra = 0;
        // Resolves the skill against the current target and the given point. The x, y and z it
        // fills go unchanged into both CanCastSkill and StartCast, so the check and the cast
        // concern the same target.
        const int32_t code = skill->ResolveCastTarget(me->GetIndex(), me->GetTargetIndex(), &point, x, y, z, extra);
        if (code != 0) {
            // Code 1 ends the attempt without a message; other codes are shown to the player.
            if (code != 1)
                SSkillMgr::ShowCastFailed(code);
            return 0;
        }
        SSkillCastOut out;
        const int32_t check = me->GetSkillList().CanCastSkill(skillId, x, y, z, 7, &out, nullptr);
        if (check == 0)
            return me->StartCast(skillId, x, y, z) ? 1 : 0;
        // An x of -1 marks a unit as target, and y is then its index. With x = -1 and y = 37,
        // check 10 answers 2 and gives the id of unit 37, provided it is still live. The id is
        // handed out because the follow methods look their target up by id.
        if (check == 10 && x == -1 && SGetLiveNpc(y)) {
            approachTarget = static_cast<uint32_t>(SGetLiveNpc(y)->GetId());
            return 2;
        }
        // Codes 1 to 3 fail silently. A 10 that has no live unit to approach also ends up here and
        // is reported like the other high codes.
        if (check > 3) {
            RaiseCastFailed(check);
            SSkillMgr::ShowCastFailed(check);
        }
        return 0;
    }
    bool StartCast(int32_t skillId, int32_t targetId, int32_t targetIndex, int32_t param) override
    {
        SNpc* me = Me();
        if (!me)
            return false;
        // A targetId of -1 says that targetIndex names a unit, so that unit has to be live. Other
        // values are passed on without this test.
        if (targetId == -1 && !SGetLiveNpc(targetIndex))
            return false;
        return me->StartCast(skillId, targetId, targetIndex, param);
    }
    void CancelCast() override
    {
        if (SNpc* me = Me())
            me->CancelCast();
    }
    void ShowCastFailed(int32_t code) override { SSkillMgr::ShowCastFailed(code); }
    // Tells the script that a skill has been cast, handing over the skill object itself. Nothing
    // happens if the character lacks the skill or the script has no such function.
    void RaiseSkillOut(int32_t skillId) override
    {
        SNpc* me = Me();
        SSkill* skill = me ? me->GetSkillList().FindSkill(skillId) : nullptr;
        IScriptEnv* env = SGetClientScriptEnv();
        if (!skill || !env)
            return;
        SScriptCallHelper call(env, SScriptFuncPath("OnPlayerEvent", "SkillOut"), false);
        if (call.IsFound() && call.PushArg(SSCRIPTOBJARG{skill, "SSkill"}))
            call.Call();
    }
    // The quiet check while following a target: it shows no message, whatever the result. A
    // missing character, target or skill, or a target that does not resolve, answers 1 and leaves
    // runPos and outFlags untouched, so they mean something only once CanCastSkill has been asked.
    int32_t CheckFollowCast(int32_t skillId, uint32_t targetId, SLogicVectorBase& runPos, int32_t& outFlags) override
    {
        SNpc* me = Me();
        SNpc* target = NpcById(targetId);
        SSkill* skill = me ? me->GetSkillList().FindSkill(skillId) : nullptr;
        if (!me || !target || !skill)
            return 1;
        int32_t x = 0, y = 0, z = 0, extra = 0;
        const SLogicVectorBase at = target->GetPos();
        if (skill->ResolveCastTarget(me->GetIndex(), target->GetIndex(), &at, x, y, z, extra) != 0)
            return 1;
        SSkillCastOut out;
        const int32_t code = me->GetSkillList().CanCastSkill(skillId, x, y, z, 7, &out, nullptr);
        // Flags and position are copied whatever the code is, so the caller gets them for a
        // refused cast too.
        outFlags = static_cast<int32_t>(out.m_Flags);
        runPos = out.m_Pos;
        return code;
    }
    // The check before following begins. In contrast to CheckFollowCast it tells the player about
    // failures, passes 3 instead of 7 to CanCastSkill and asks for no position to run to.
    int32_t CheckFollowStart(int32_t skillId, uint32_t targetId) override
    {
        SNpc* me = Me();
        SNpc* target = NpcById(targetId);
        SSkill* skill = me ? me->GetSkillList().FindSkill(skillId) : nullptr;
        if (!me || !target || !skill)
            return 1;
        int32_t x = 0, y = 0, z = 0, extra = 0;
        const SLogicVectorBase at = target->GetPos();
        const int32_t resolved = skill->ResolveCastTarget(me->GetIndex(), target->GetIndex(), &at, x, y, z, extra);
        if (resolved != 0) {
            // Code 1 stays silent here and below, the same as in CastOrApproach, but it is still
            // returned so the caller can give up.
            if (resolved != 1)
                SSkillMgr::ShowCastFailed(resolved);
            return resolved;
        }
        const int32_t code = me->GetSkillList().CanCastSkill(skillId, x, y, z, 3, nullptr, nullptr);
        if (code != 0 && code != 1)
            SSkillMgr::ShowCastFailed(code);
        return code;
    }
    // Resolves the target again, because it may have moved or vanished since the last check.
    // CanCastSkill is not called here; StartCast alone decides.
    bool FollowCast(int32_t skillId, uint32_t targetId) override
    {
        SNpc* me = Me();
        SNpc* target = NpcById(targetId);
        SSkill* skill = me ? me->GetSkillList().FindSkill(skillId) : nullptr;
        if (!me || !target || !skill)
            return false;
        int32_t x = 0, y = 0, z = 0, extra = 0;
        const SLogicVectorBase at = target->GetPos();
        if (skill->ResolveCastTarget(me->GetIndex(), target->GetIndex(), &at, x, y, z, extra) != 0)
            return false;
        if (!me->StartCast(skillId, x, y, z))
            return false;
        // Raised only after the cast has really started, so the script does not hear of failed
        // attempts. CastOrApproach does not raise it.
        RaiseSkillOut(skillId);
        return true;
    }

    bool HasMap() override { return CurMap() != nullptr; }
    int32_t GetMapId() override
    {
        SLMap* map = CurMap();
        return map ? map->GetTemplateID() : 0;
    }
    bool IsGamingInstance() override
    {
        SLMap* map = CurMap();
        return map && map->IsGamingInstance();
    }
    bool IsMapSceneLoaded() override
    {
        SLMap* map = CurMap();
        const char* res = map ? map->GetResName() : nullptr;
        // A map without a resource name counts as not loaded; the null test also keeps the
        // comparison from receiving a null pointer.
        return res && SGetClientScene().GetSceneName() == res;
    }
    bool MoviePlaying() override
    {
        SMovieSceneMgr* movies = Movies();
        return movies && movies->IsProcess() != 0;
    }

    bool Pick(uint32_t mask, int32_t x, int32_t y, int32_t flag1, int32_t flag2, SPickResult& out) override
    {
        SNpc* me = Me();
        // Picking still works without a character; the origin then serves as the reference
        // position.
        const SLogicVectorBase ref = me ? me->GetPos() : SLogicVectorBase{0, 0, 0};
        return SPickSceneUnits(mask, x, y, &out, flag1, flag2, &ref);
    }
    // Turns a screen position into a point to cast at. The answer false means no cast; true with
    // the point -1, -1, -1 means that the pick gave no usable position. For some picks the point
    // is written even when the answer is false.
    bool ScreenCastPoint(int32_t skillId, int32_t x, int32_t y, SLogicVectorBase& point) override
    {
        SClientLogicWorld* w = SGetLogicWorld();
        SNpc* me = Me();
        // The skill comes from the skill manager and not from the character's own list, so this
        // does not show that the character has it.
        SSkill* skill = w && w->m_pSkillMgr ? w->m_pSkillMgr->GetDescSkill(skillId) : nullptr;
        if (!me || !skill)
            return false;
        // Such a skill needs no pick: the character's own position is the point, wherever the
        // screen was touched.
        if (skill->IsSelfStyle()) {
            point = me->GetPos();
            return true;
        }
        SPickResult pick{};
        const SLogicVectorBase ref = me->GetPos();
        if (!SPickSceneUnits(skill->IsTargetStyle() ? 2 : 0, x, y, &pick, 0, 0, &ref))
            return false;
        const SLogicVectorBase none{-1, -1, -1};
        // Kind 1 brings a position of its own, and kind 0 a scene node whose owner has to be
        // found. Kind 3 brings neither and is accepted only for skills of style 0.
        switch (pick.nKind) {
        case 3:
            point = SLogicVectorBase{0, 0, 0};
            return skill->GetStyle() == 0;
        case 1:
            point = pick.Pos;
            return true;
        case 0: {
            SRepresentUnit* unit = SFindUnitByNode(pick.nNodeID);
            if (!unit)
                return false;
            if (unit->GetOwner().nKind == 1) {
                SNpc* npc = SGetLiveNpc(unit->GetOwner().nID);
                // A unit whose owner is no longer live still answers true, but with the point that
                // marks no position.
                point = npc ? npc->GetPos() : none;
                return true;
            }
            point = none;
            return skill->GetStyle() == 0;
        }
        default:
            point = none;
            return true;
        }
    }
    // Answers 3 and sets id only for a neutral unit that can be talked to. A box is handled on the
    // spot and answers 0, so the caller has nothing left to do for it.
    int32_t ClickNpcNode(int32_t node, uint32_t& id) override
    {
        SClientLogicWorld* w = SGetLogicWorld();
        SRepresentUnit* unit = SFindUnitByNode(node);
        SNpc* me = Me();
        if (!w || !w->m_pNpcSet || !unit || unit->GetOwner().nKind != 1 || !me)
            return 0;
        SNpc* npc = SGetLiveNpc(unit->GetOwner().nID);
        if (!npc)
            return 0;
        const int32_t relation = w->m_pNpcSet->GetRelation(me->GetIndex(), npc->GetIndex());
        if (relation != NPC_RELATION_NEUTRAL)
            return 0;
        if (npc->ChkFunctionType(kBoxFunction)) {
            int32_t first = 0, second = 0;
            const char* group = npc->GetSpawnGroupName();
            // Both numbers have to be read, but only the second is used: Box_12_3 asks for box 3,
            // while Box_12 fills one number and is ignored.
            if (group && std::sscanf(group, "Box_%d_%d", &first, &second) == 2) {
                if (SPlayer* player = SGetLocalPlayer())
                    player->ReqProcBox(second);
            }
            return 0;
        }
        if (npc->GetType() != kTalkType)
            return 0;
        id = static_cast<uint32_t>(npc->GetId());
        return 3;
    }
    // Asks the script for a screen position and reads its two results straight from the Lua stack.
    // x and y are changed only when both are numbers.
    bool FetchAimPoint(int32_t& x, int32_t& y) override
    {
        IScriptEnv* env = SGetClientScriptEnv();
        if (!env)
            return false;
        lua_State* L = env->GetLuaState();
        // The results are found relative to this height: if the stack held 5 values before the
        // call, they lie at 6 and 7.
        const int top = lua_gettop(L);
        bool ok = false;
        {
            // The inner block ends the helper's life before lua_settop runs, while the results are
            // read with the helper still alive.
            SScriptCallHelper call(env, SScriptFuncPath("OnPlayerEvent", "OnFetchScreenPos"), false);
            if (call.IsFound() && call.Call() && lua_gettop(L) >= top + 2 && lua_isnumber(L, top + 1) &&
                lua_isnumber(L, top + 2)) {
                // The cast drops the fraction, so 12.7 becomes 12.
                x = static_cast<int32_t>(lua_tonumber(L, top + 1));
                y = static_cast<int32_t>(lua_tonumber(L, top + 2));
                ok = true;
            }
        }
        // Restores the old height on success and failure alike; otherwise leftover results would
        // pile up with each call.
        lua_settop(L, top);
        return ok;
    }

    bool FindNearestObj(int32_t flags, uint32_t& id, SLogicVectorBase& pos) override
    {
        SClientLogicWorld* w = SGetLogicWorld();
        SNpc* me = Me();
        if (!w || !w->m_pObjSet || !me)
            return false;
        const int32_t index = w->m_pObjSet->FindNearestObj(me->GetPos(), flags);
        SObj* obj = index < 0 ? nullptr : SGetObj(index);
        if (!obj)
            return false;
        // Gives out the object's id and not the pool index; GetObjPos and ReqPick take the id and
        // look the object up again.
        id = obj->GetID();
        pos = obj->GetPos();
        return true;
    }
    bool GetObjPos(uint32_t id, SLogicVectorBase& pos) override
    {
        SObj* obj = ObjById(id);
        if (!obj)
            return false;
        pos = obj->GetPos();
        return true;
    }
    // An id of 0, or one whose object is gone, reaches the script as nil, so it is called in that
    // case too.
    void RaiseObjFocused(uint32_t id) override
    {
        IScriptEnv* env = SGetClientScriptEnv();
        if (!env)
            return;
        SScriptCallHelper call(env, SScriptFuncPath("OnPlayerEvent", "OnPlayerFocused"), false);
        if (!call.IsFound())
            return;
        SObj* obj = id ? ObjById(id) : nullptr;
        if (obj) {
            // Without its argument the function is not called at all.
            if (!call.PushArg(SSCRIPTOBJARG{obj, "SObj"}))
                return;
        } else {
            // The helper counts what lies above the function when it calls.
            lua_pushnil(env->GetLuaState());
        }
        call.Call();
    }
    void ReqPick(uint32_t objId) override
    {
        SClientLogicWorld* w = SGetLogicWorld();
        SPlayer* player = SGetLocalPlayer();
        if (!w || !w->m_pObjSet || !player)
            return;
        // SPlayer::Pick takes a pool index, so the id is translated first; an object that has
        // disappeared in the meantime leads to no request.
        const int32_t index = w->m_pObjSet->FindObjIndexByID(objId);
        if (index >= 0)
            player->Pick(index);
    }

    bool GetNpcPos(uint32_t id, SLogicVectorBase& pos) override
    {
        SNpc* npc = NpcById(id);
        // A dead unit answers false like a missing one and leaves pos as it was, so a caller does
        // not walk on to a corpse.
        if (!npc || npc->IsDead())
            return false;
        pos = npc->GetPos();
        return true;
    }
    void ReqDialog(uint32_t id) override
    {
        SNpc* npc = NpcById(id);
        if (SPlayer* player = SGetLocalPlayer(); npc && player)
            player->Dialog(npc->GetIndex());
    }
    bool IsPlayerInRadius(uint32_t id) override
    {
        SNpc* npc = NpcById(id);
        SNpc* me = Me();
        if (!npc || !me)
            return false;
        // The differences are widened to 64 bits so that their squares do not overflow. Height is
        // left out, and the edge counts as inside: radius 200 with differences 120 and 160 gives
        // 14400 + 25600 = 40000, which equals 200 * 200.
        const int64_t dx = static_cast<int64_t>(npc->GetPos().x) - me->GetPos().x;
        const int64_t dy = static_cast<int64_t>(npc->GetPos().y) - me->GetPos().y;
        const int64_t r = npc->GetRadius();
        return dx * dx + dy * dy <= r * r;
    }

    // Fills out with the route's points and answers true only if there is at least one. The list
    // is emptied first, so after a failure no points of an earlier route remain.
    bool BuildRoute(const SLogicVectorBase& to, std::vector<SLogicVectorBase>& out) override
    {
        out.clear();
        SNpc* me = Me();
        if (!me)
            return false;
        // The route object is reused, so it is reset for the present character before each build.
        m_Route.Reset(me->GetIndex());
        if (!m_Route.Build(me->GetPos(), to))
            return false;
        for (int32_t i = 0; i < SMapRoute::MAX_POINTS; ++i) {
            // The first missing point marks the end of the route; MAX_POINTS only bounds the
            // search.
            const SLogicVectorBase* p = m_Route.GetPoint(i);
            if (!p)
                break;
            out.push_back(*p);
        }
        return !out.empty();
    }
    uint32_t FindTalkNpcOfTemplate(int32_t templateId) override
    {
        SClientLogicWorld* w = SGetLogicWorld();
        SNpc* npc = w && w->m_pNpcSet ? w->m_pNpcSet->FindNpcByTemplateID(templateId) : nullptr;
        // Only the one unit found for the template is examined. If it is not of the talk type the
        // answer is 0, with no further search.
        return npc && npc->GetType() == kTalkType ? static_cast<uint32_t>(npc->GetId()) : 0;
    }
    void ReqInstStep() override
    {
        if (SPlayer* player = SGetLocalPlayer())
            player->ReqInstStep(0);
    }
    void ReqRecPos() override
    {
        SNpc* me = Me();
        SLMap* map = CurMap();
        const SMapReviveCfg* revive = map ? SGetMapReviveTable(map->GetTemplateID()) : nullptr;
        if (!me || !revive)
            return;
        const int32_t id = revive->FindNearestPosId(me->GetPos());
        // An id of 0 means that no revive position was found, and no request is sent then.
        if (id != 0)
            SPlayerRequest(false, "ReqRecPos", static_cast<uint32_t>(id), static_cast<int>(me->GetDir()));
    }
    bool GetRevivePos(int32_t mapId, int32_t posId, SLogicVectorBase& pos) override
    {
        SLMap* map = CurMap();
        // Positions can be looked up for the current map only; with another mapId the answer is
        // false.
        return map && map->GetTemplateID() == mapId && map->GetRevivePos(posId, pos);
    }
    bool IsOnGround() override
    {
        SNpc* me = Me();
        return me && me->GetPosCheck() == 1;
    }
    void ShowGuideArrow(const SLogicVectorBase& target) override
    {
        SNpc* me = Me();
        if (!me)
            return;
        // The angle runs from the character to the target in the ground plane and stays 0 while
        // there is no math utility.
        const int32_t yaw = g_pMathUtility
                                ? g_pMathUtility->RotByZAxis(target.x - me->GetPos().x, target.y - me->GetPos().y)
                                : 0;
        SNpcRepresent& rep = me->GetRepresent();
        // The effect is added before it is turned, because the turn addresses it by the same
        // number.
        rep.AddBodyEF(kGuideArrowEffect, 1, 1);
        rep.ChgBodyEFDir(kGuideArrowEffect, yaw, 0);
    }
    void RemoveGuideArrow() override
    {
        if (SNpc* me = Me())
            me->GetRepresent().RmvBodyEF(kGuideArrowEffect);
    }
    // Switches the selection effect by distance, so it has to be called again as the character or
    // the target moves. Targets of types other than 0 and kTalkType are left as they are.
    void UpdateTargetSelEffect() override
    {
        SNpc* me = Me();
        SNpc* target = me ? me->GetTargetNpc() : nullptr;
        if (!target || (target->GetType() != 0 && target->GetType() != kTalkType))
            return;
        const int64_t dx = static_cast<int64_t>(target->GetPos().x) - me->GetPos().x;
        const int64_t dy = static_cast<int64_t>(target->GetPos().y) - me->GetPos().y;
        // The limit itself still counts as near: differences of 480 and 640 give 230400 + 409600 =
        // 640000, which is 800 * 800.
        target->GetRepresent().EnableSelEF(dx * dx + dy * dy <= kSelEffectSq ? 1 : 0);
    }
    void RunScript(const char* text) override
    {
        if (IScriptEnv* env = SGetClientScriptEnv())
            env->DoString(text);
    }

    void PlaceLocalModel() override
    {
        // Puts the visible model at the character's logical position.
        if (SNpc* me = Me())
            me->GetRepresent().MoveTo(me->GetPos(), 1);
    }
    void HideAllNpcs() override
    {
        SClientLogicWorld* w = SGetLogicWorld();
        if (w && w->m_pNpcSet)
            w->m_pNpcSet->SetAllNpcHidden(1);
    }
    int32_t GetLocalNode() override
    {
        SNpc* me = Me();
        // -1 stands for no node.
        return me ? me->GetRepresent().GetNodeId() : -1;
    }
    const char* GetCommonName(const char* key) override
    {
        const SNpcResSet* res = SGetNpcResTable();
        const char* name = res ? res->GetCommonName(key) : nullptr;
        // An unknown key or a missing table gives an empty text, so the caller never receives
        // null.
        return name ? name : "";
    }

private:
    // Passes the failure code to the script. It is separate from the message of ShowCastFailed,
    // and CastOrApproach triggers both for codes above 3.
    static void RaiseCastFailed(int32_t code)
    {
        IScriptEnv* env = SGetClientScriptEnv();
        if (!env)
            return;
        SScriptCallHelper call(env, SScriptFuncPath("OnSkillEvent", "CastFailed"), false);
        if (call.IsFound() && call.PushArg(code))
            call.Call();
    }

    // The only state kept between calls. BuildRoute copies the points out, so a later build does
    // not disturb a list already handed over.
    SMapRoute m_Route;
};

}  // namespace

// The object is static because only its address is registered: it is created on the first call and
// stays valid until the program ends. Further calls register the same object again.
void SInstallPlayerCtrWorld()
{
    static SPlayerCtrWorld s_World;
    SSetPlayerCtrWorld(&s_World);
}
