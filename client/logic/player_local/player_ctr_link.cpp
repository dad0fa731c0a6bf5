// The player control's world: the local character, its map, the ground objects and the
// cut-scenes, as the modules above the player classes hold them.
#include "client/logic/player_local/player_ctr_link.h"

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
#include "client/logic/map/map_template.h"
#include "client/logic/movie/movie_scene_mgr.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_pools.h"
#include "client/logic/npc/npc_res.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/npc/npc_template.h"
#include "client/logic/combat/combat_mgr.h"
#include "client/logic/player_local/player.h"
#include "client/logic/player_local/player_parts.h"
#include "client/logic/player/player_ctr_world.h"
#include "client/logic/player/skill.h"
#include "client/logic/player/skill_list.h"
#include "client/logic/player/skill_mgr.h"
#include "client/logic/player/skill_template.h"
#include "engine/graphic/igraphic.h"
#include "script/script_call.h"
#include "script/script_env.h"

namespace {

// Passed as the first argument of PredictPos. The facing which that call also produces is not
// handed on to the control.
constexpr int32_t kPredictMs = 2;
constexpr int32_t kTalkType = 2;
constexpr int32_t kGuideArrowEffect = 6;
constexpr int32_t kBoxFunction = 0x40000000;
// The limit is kept squared so the distance test needs no square root: 800 * 800 is 640000, and
// UpdateTargetSelEffect compares it with dx * dx + dy * dy.
constexpr int64_t kSelEffectSq = 800 * 800;
constexpr int32_t kClickInstGuide = 5;
constexpr int32_t kInstGuideTemplate = 198;
constexpr int32_t kTransporterFunction = 8;
// Capacity of the point buffer in FacePathDir. Only the first two points are used there, to get a
// direction, so a long path gains nothing from a larger value.
constexpr int32_t kNavPathPoints = 16;
constexpr int32_t kStepsPerSecond = 20;
constexpr uint32_t kCancelTurnHoldMs = 100;

// Asks for the character only once a local player exists. The result may be null and is looked up
// again at each call instead of being kept, so callers must test it and should not store it beyond
// the call.
SNpc* Me()
{
    return SGetLocalPlayer() ? SGetLocalPlayerNpc() : nullptr;
}

// Null while the logic world, its map set or the client map is absent. The methods below treat
// that as having no map and answer with a neutral value, not an error.
SLMap* CurMap()
{
    SClientLogicWorld* w = SGetLogicWorld();
    return w && w->m_pMapSet ? w->m_pMapSet->GetClientMap() : nullptr;
}

// Looks only in the set's registry. An NPC that stands in the pool without being registered is not
// found here; PickedNpcById covers that case.
SNpc* NpcById(uint32_t id)
{
    SClientLogicWorld* w = SGetLogicWorld();
    return w && w->m_pNpcSet ? w->m_pNpcSet->FindNpcByID(id) : nullptr;
}

// A character a pick found: the module's registry, else the pool, since the fighters of a turn
// fight stand on the fight's map without being registered.
SNpc* PickedNpcById(uint32_t id)
{
    // The registry is tried first because it answers directly, while the fallback walks the pool
    // slot by slot. The walk skips characters pending removal, so an id whose owner is about to go
    // yields null rather than an object that will not last.
    if (SNpc* npc = NpcById(id))
        return npc;
    for (int32_t i = 0, n = SGetNpcSlotCount(); i < n; ++i) {
        SNpc* npc = SGetLiveNpc(i);
        if (npc && static_cast<uint32_t>(npc->GetId()) == id && !npc->IsPendingRemoval())
            return npc;
    }
    return nullptr;
}

SMovieSceneMgr* Movies()
{
    SClientLogicWorld* w = SGetLogicWorld();
    return w ? w->m_pMovieSceneMgr : nullptr;
}

// Two steps: the set turns the id into a pool index, then the pool gives the object. A negative
// index means the id is unknown and must not reach SGetObj.
SObj* ObjById(uint32_t id)
{
    SClientLogicWorld* w = SGetLogicWorld();
    if (!w || !w->m_pObjSet)
        return nullptr;
    const int32_t index = w->m_pObjSet->FindObjIndexByID(id);
    return index < 0 ? nullptr : SGetObj(index);
}

// Adapter between the player control and the live game objects. It keeps no pointer to the
// character, the map or an NPC: the methods look these up when called, so a map change or a lost
// character between two calls is met by a null test. Ids cross this interface, pool indexes stay
// inside. Its own state is the route builder and the social hooks.
class SPlayerCtrWorld final : public IPlayerCtrWorld {
public:
    explicit SPlayerCtrWorld(const SPlayerCtrSocialHooks& social) : m_Social(social) {}
    bool HasLocal() override { return Me() != nullptr; }
    // With no character the answer is true, unlike the other state queries here, which answer
    // false. The control can then treat a missing character like a dead one and start nothing for
    // it.
    bool IsDead() override
    {
        SNpc* me = Me();
        return !me || me->IsDead();
    }
    bool IsPlayerFlagSet() override
    {
        SNpc* me = Me();
        return me && me->IsPlayerFlagSet();
    }
    void StartSpecial(int32_t action) override
    {
        if (SNpc* me = Me())
            me->StartSpecial(action, 0, 1, 1, 1, 0, -1, 1, 0);
    }
    bool IsActDead() override
    {
        SNpc* me = Me();
        return me && me->IsActDead();
    }
    // 0 is also the answer without a character, so a caller that has to tell the two apart must
    // ask HasLocal first.
    int32_t GetDoing() override
    {
        SNpc* me = Me();
        return me ? me->GetDoing() : 0;
    }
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
    // Turns without asking whether the current action permits it. TurnCastDir sends the same turn
    // but checks CanChgDir first.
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
    void PosReport(int32_t dir, const SLogicVectorBase& pos, int32_t) override
    {
        if (SNpc* me = Me())
            me->OnPosReport(dir, pos);
    }
    // The prediction also yields a facing through its second argument; it is dropped here, since
    // the interface asks only for the place.
    SLogicVectorBase PredictPos() override
    {
        SNpc* me = Me();
        if (!me)
            return SLogicVectorBase{0, 0, 0};
        int32_t dir = 0;
        return me->PredictPos(kPredictMs, dir);
    }

    int32_t GetCastingSkill() override
    {
        SNpc* me = Me();
        return me ? me->GetAction().GetCurCastSkillID() : 0;
    }
    // Searches the character's own skill list, so a skill that exists as a template but is not
    // held gives 0, the value for none.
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
    // The skill must be held and the action machine must take a new action now.
    int32_t CheckCast(int32_t skillId) override
    {
        SNpc* me = Me();
        // Every refusal gives the same 1, so the caller cannot tell a missing skill from a busy
        // character. Target, range and the other conditions of CanCastSkill are not tested here; a
        // 0 does not promise that the cast will start.
        if (!me || !me->GetSkillList().FindSkill(skillId) || !me->CanActSkill())
            return 1;
        return 0;
    }
    // Returns 0 when nothing started, 1 when the cast began and 2 when the target must be
    // approached first; approachTarget is written only for 2. The steps depend on each other: the
    // skill resolves its target into x, y, z, the skill list checks those values, and the same
    // values start the cast.
    int32_t CastOrApproach(int32_t skillId, const SLogicVectorBase& point, uint32_t& approachTarget) override
    {
        SNpc* me = Me();
        if (!me || me->IsDead())
            return 0;
        SSkill* skill = me->GetSkillList().FindSkill(skillId);
        if (!skill)
            return 0;
        int32_t x = 0, y = 0, z = 0, extra = 0;
        const int32_t code = skill->ResolveCastTarget(me->GetIndex(), me->GetTargetIndex(), &point, x, y, z, extra);
        // Code 1 ends the attempt silently; any other non-zero code is shown to the player. The
        // script event CastFailed is not raised for a target that could not be resolved, only for
        // a failed check further down.
        if (code != 0) {
            if (code != 1)
                SSkillMgr::ShowCastFailed(code);
            return 0;
        }
        SSkillCastOut out;
        const int32_t check = me->GetSkillList().CanCastSkill(skillId, x, y, z, 7, &out, nullptr);
        if (check == 0)
            return me->StartCast(skillId, x, y, z) ? 1 : 0;
        // When x is -1, y holds a pool index instead of a coordinate. Check 10 with such a live
        // target is not a failure but a request to walk closer. With x = -1, y = 37 and a live NPC
        // in slot 37, that NPC's id goes out and the result is 2. If slot 37 is empty, the code
        // falls through and is reported as a failure, since 10 is above 3.
        if (check == 10 && x == -1 && SGetLiveNpc(y)) {
            approachTarget = static_cast<uint32_t>(SGetLiveNpc(y)->GetId());
            return 2;
        }
        // Codes 1 to 3 are dropped without a message; from 4 on the script hears of the failure
        // first, then the message is shown.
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
        // A targetId of -1 says that targetIndex is a pool index, so the slot has to hold a live
        // NPC. With any other targetId the two values are passed on unchecked.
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
    // A skill that may turn while casting keeps its facing a moment after the cancel.
    bool HoldTurnAfterCancel(int32_t skillId) override
    {
        SNpc* me = Me();
        const SSkill* skill = me ? me->GetSkillList().FindSkill(skillId) : nullptr;
        if (!skill)
            return false;
        // The template's turn-while-casting or the held skill's enhancement allows it.
        const auto row = SGetSkillTemplateRow(skillId);
        // All conditions must hold together: a valid template row, the held skill's CanTurnCast
        // and bit 0 of the row's flag. A flag value of 3 passes the bit test, 2 does not. If one
        // fails, the facing is not locked and the caller gets false.
        if (!row.IsValid() || !skill->CanTurnCast() || (row.GetInt(SKILLT_CHGDIR_FLAG) & 1) == 0)
            return false;
        // The lock is given a duration and is not released anywhere in this class.
        me->GetAction().LockTurn(kCancelTurnHoldMs);
        return true;
    }
    void TurnCastDir(int32_t dir) override
    {
        // A turn during a cast goes to the cast's own facing.
        SNpc* me = Me();
        if (me && me->GetAction().CanChgDir())
            me->Turn(dir, 0, 1, 1, 0);
    }
    void RaiseSkillOut(int32_t skillId) override
    {
        SNpc* me = Me();
        SSkill* skill = me ? me->GetSkillList().FindSkill(skillId) : nullptr;
        IScriptEnv* env = SGetClientScriptEnv();
        if (!skill || !env)
            return;
        // The path names the function SkillOut in the table OnPlayerEvent. A script without that
        // function is normal: the call is then skipped and nothing is reported.
        SScriptCallHelper call(env, SScriptFuncPath("OnPlayerEvent", "SkillOut"), false);
        if (call.IsFound() && call.PushArg(SSCRIPTOBJARG{skill, "SSkill"}))
            call.Call();
    }
    // Asks again, while the character follows its target, whether the skill can be cast now.
    // Nothing is shown on failure, so it can be called repeatedly. The result 1 stands for a
    // missing character, target or skill and for an unresolved target; in those cases runPos and
    // outFlags keep their old values.
    int32_t CheckFollowCast(int32_t skillId, uint32_t targetId, SLogicVectorBase& runPos, int32_t& outFlags) override
    {
        SNpc* me = Me();
        SNpc* target = NpcById(targetId);
        SSkill* skill = me ? me->GetSkillList().FindSkill(skillId) : nullptr;
        if (!me || !target || !skill)
            return 1;
        int32_t x = 0, y = 0, z = 0, extra = 0;
        // The target's present position is read at each call, so the check follows a target that
        // moves.
        const SLogicVectorBase at = target->GetPos();
        if (skill->ResolveCastTarget(me->GetIndex(), target->GetIndex(), &at, x, y, z, extra) != 0)
            return 1;
        SSkillCastOut out;
        const int32_t code = me->GetSkillList().CanCastSkill(skillId, x, y, z, 7, &out, nullptr);
        // Flags and position are copied whatever the code is, because the caller needs them when
        // the cast is refused and the character has to run on.
        outFlags = static_cast<int32_t>(out.m_Flags);
        runPos = out.m_Pos;
        return code;
    }
    // The check made once before following begins, so unlike CheckFollowCast it tells the player
    // why it fails. It passes 3 instead of 7 and takes no out record, so no place to run to comes
    // from here.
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
            if (resolved != 1)
                SSkillMgr::ShowCastFailed(resolved);
            return resolved;
        }
        const int32_t code = me->GetSkillList().CanCastSkill(skillId, x, y, z, 3, nullptr, nullptr);
        // Only 0 and 1 stay silent. Codes 2 and 3 are shown here, whereas CastOrApproach drops
        // them.
        if (code != 0 && code != 1)
            SSkillMgr::ShowCastFailed(code);
        return code;
    }
    // Resolves the target anew instead of reusing values from CheckFollowCast, as the target may
    // have moved or gone since. StartCast is called without CanCastSkill, so the caller is
    // expected to have made that check just before.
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
        // Raised only after the cast has started, so scripts do not hear of a skill that was
        // refused. CastOrApproach does not raise this event itself.
        RaiseSkillOut(skillId);
        return true;
    }

    bool HasMap() override { return CurMap() != nullptr; }
    int32_t GetMapId() override
    {
        SLMap* map = CurMap();
        return map ? map->GetTemplateID() : 0;
    }
    // A map whose combat holds no combat map is out of combat.
    bool IsMapInCombat() override
    {
        SLMap* map = CurMap();
        return map && !map->GetCombatMgr().IsNull();
    }
    int32_t GetMapCombatState() override
    {
        SLMap* map = CurMap();
        return map ? map->GetCombatMgr().GetState() : 0;
    }
    // The focus is the character the map's combat names, not necessarily the local one. On false
    // the three outputs are untouched. The unit belongs to that character's representation, so the
    // caller borrows it and must not keep it after the character is gone.
    bool GetCombatFocus(SLogicVectorBase& pos, int32_t& dir, SRepresentUnit*& unit) override
    {
        SLMap* map = CurMap();
        SNpc* focus = map ? map->GetCombatMgr().GetCombatFocuse() : nullptr;
        if (!focus)
            return false;
        pos = focus->GetPos();
        dir = focus->GetDir();
        unit = &focus->GetRepresent().GetMesh();
        return true;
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
        // Compares the scene that is loaded with the resource name of the current map. While the
        // two differ, as when the map has changed before its scene, the answer is false; a map
        // without a resource name gives false too.
        return res && SGetClientScene().GetSceneName() == res;
    }
    // This asks the manager for IsProcess, while MovieRuns asks for IsPlaying. They are separate
    // states of the manager, so one cannot replace the other.
    bool MoviePlaying() override
    {
        SMovieSceneMgr* movies = Movies();
        return movies && movies->IsProcess() != 0;
    }
    bool MovieRuns() override
    {
        SMovieSceneMgr* movies = Movies();
        return movies && movies->IsPlaying() != 0;
    }
    bool MovieHasEditor() override
    {
        SMovieSceneMgr* movies = Movies();
        return movies && movies->IsEditorMode();
    }
    bool MovieKeepsLocalEffects() override
    {
        SMovieSceneMgr* movies = Movies();
        return movies && movies->IsSceneMovie();
    }
    // Reads GetMovieId, whereas GetMovieId of this class returns the manager's
    // GetCurProcessMovieId. The two need not agree.
    bool MovieHasCurrentId() override
    {
        SMovieSceneMgr* movies = Movies();
        return movies && movies->GetMovieId() != 0;
    }

    bool Pick(uint32_t mask, int32_t x, int32_t y, int32_t flag1, int32_t flag2, SPickResult& out) override
    {
        SNpc* me = Me();
        // The reference point is the character's position; without a character the pick still
        // runs, with the origin as reference.
        const SLogicVectorBase ref = me ? me->GetPos() : SLogicVectorBase{0, 0, 0};
        return SPickSceneUnits(mask, x, y, &out, flag1, flag2, &ref);
    }
    // Turns a screen position into the point for a cast. A true result does not always carry a
    // usable place: the point can be -1, -1, -1 when the pick gave none, and the caller has to
    // handle that.
    bool ScreenCastPoint(int32_t skillId, int32_t x, int32_t y, SLogicVectorBase& point) override
    {
        SClientLogicWorld* w = SGetLogicWorld();
        SNpc* me = Me();
        // The description skill from the manager is used, not the one in the character's list, so
        // the skill's style can be read even if the character does not hold it.
        SSkill* skill = w && w->m_pSkillMgr ? w->m_pSkillMgr->GetDescSkill(skillId) : nullptr;
        if (!me || !skill)
            return false;
        // A self-style skill ignores the screen position, so it is settled before the pick and its
        // cost is spared.
        if (skill->IsSelfStyle()) {
            point = me->GetPos();
            return true;
        }
        SPickResult pick{};
        const SLogicVectorBase ref = me->GetPos();
        // Target style picks with mask 2, every other style with mask 0. The result's kind then
        // decides the point below.
        if (!SPickSceneUnits(skill->IsTargetStyle() ? 2 : 0, x, y, &pick, 0, 0, &ref))
            return false;
        const SLogicVectorBase none{-1, -1, -1};
        switch (pick.nKind) {
        case 3:
            point = SLogicVectorBase{0, 0, 0};
            // Only a skill of style 0 may go on without a picked place; for the others this is a
            // failure, even though the point has been written.
            return skill->GetStyle() == 0;
        case 1:
            point = pick.Pos;
            return true;
        case 0: {
            SRepresentUnit* unit = SFindUnitByNode(pick.nNodeID);
            if (!unit)
                return false;
            // Owner kind 1 marks the unit of an NPC, and the owner's id is then a pool index, not
            // an NPC id. That is why it goes to SGetLiveNpc and not to NpcById.
            if (unit->GetOwner().nKind == 1) {
                SNpc* npc = SGetLiveNpc(unit->GetOwner().nID);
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
    // Sorts a click on a character: 3 means talk to it, with its id in id; 5 means the instance
    // guide; 0 means nothing further for the caller. id is written only for 3.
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
        // The relation values are ordered. Above neutral the click is ignored, below neutral it
        // leads to the guide if an NPC of template 198 is present, and exactly neutral goes on to
        // boxes and talkers.
        if (relation > NPC_RELATION_NEUTRAL)
            return 0;
        if (relation != NPC_RELATION_NEUTRAL)
            return w->m_pNpcSet->FindNpcByTemplateID(kInstGuideTemplate) ? kClickInstGuide : 0;
        if (npc->ChkFunctionType(kBoxFunction)) {
            int32_t first = 0, second = 0;
            const char* group = npc->GetSpawnGroupName();
            SLMap* map = CurMap();
            // The spawn group name carries the box number. "Box_2_15" gives first = 2 and second =
            // 15, and ReqProcBox gets 15. Both numbers must parse, hence the test for 2, and the
            // request goes out only in a running instance.
            if (group && std::sscanf(group, "Box_%d_%d", &first, &second) == 2 && map && map->IsGamingInstance()) {
                if (SPlayer* player = SGetLocalPlayer())
                    player->ReqProcBox(second);
            }
            // Runs for every clicked box, also when its group name did not match and no request
            // was sent. The result is 0, so the caller does not start a dialogue with it.
            npc->ForceImeDead();
            return 0;
        }
        if (npc->GetType() != kTalkType)
            return 0;
        id = static_cast<uint32_t>(npc->GetId());
        return 3;
    }
    bool FetchAimPoint(int32_t& x, int32_t& y) override
    {
        IScriptEnv* env = SGetClientScriptEnv();
        if (!env)
            return false;
        // The results stand where the function stood, above what the call set up below it.
        SScriptCallHelper call(env, SScriptFuncPath("OnPlayerEvent", "OnFetchScreenPos"), false);
        // The results go to locals first, so x and y keep their values if the script is missing,
        // fails or returns something else.
        int sx = 0, sy = 0;
        if (!call.IsFound() || !call.Call() || !call.GetResult(sx, sy))
            return false;
        x = sx;
        y = sy;
        return true;
    }

    bool FindNearestObj(int32_t flags, uint32_t& id, SLogicVectorBase& pos) override
    {
        SClientLogicWorld* w = SGetLogicWorld();
        SNpc* me = Me();
        if (!w || !w->m_pObjSet || !me)
            return false;
        // A negative index means that no object matched; it must be tested before the pool is
        // asked. id and pos are written only on success.
        const int32_t index = w->m_pObjSet->FindNearestObj(me->GetPos(), flags);
        SObj* obj = index < 0 ? nullptr : SGetObj(index);
        if (!obj)
            return false;
        id = obj->GetID();
        pos = obj->m_Pos;
        return true;
    }
    // Where the object lies on the map, not where its model is drawn: an object without a model,
    // or one whose model flew off when it was picked up, has no drawn place to run to. One the
    // player picked up lies nowhere any more, so the pick-up does not ask for it again.
    bool GetObjPos(uint32_t id, SLogicVectorBase& pos) override
    {
        SObj* obj = ObjById(id);
        if (!obj || obj->m_Picked)
            return false;
        pos = obj->m_Pos;
        return true;
    }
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
            if (!call.PushArg(SSCRIPTOBJARG{obj, "SObj"}))
                return;
        } else {
            // The helper counts what lies above the function when it calls.
            lua_pushnil(env->GetLuaState());
        }
        // The function always gets one argument: the object, or nil when id is 0 or the object has
        // gone. Scripts can therefore use the same event to clear the focus.
        call.Call();
    }
    void ReqPick(uint32_t objId) override
    {
        SClientLogicWorld* w = SGetLogicWorld();
        SPlayer* player = SGetLocalPlayer();
        if (!w || !w->m_pObjSet || !player)
            return;
        // The request works on a pool index, so the id is translated at the last moment. An object
        // that vanished on the way gives a negative index and no request is sent.
        const int32_t index = w->m_pObjSet->FindObjIndexByID(objId);
        if (index >= 0)
            player->Pick(index);
    }

    bool GetNpcPos(uint32_t id, SLogicVectorBase& pos) override
    {
        SNpc* npc = NpcById(id);
        // A dead NPC counts as having no position, so a run towards it ends. GetPlayerNpcPos makes
        // no such test and also gives the place of a dead player character.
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
        return npc && me && npc->IsPlayerInRadius(me->GetIndex());
    }

    // Builds the route from the character's present position and copies its points out. The list
    // is cleared first, so after a false it is empty or holds nothing from an earlier route.
    bool BuildRoute(const SLogicVectorBase& to, std::vector<SLogicVectorBase>& out) override
    {
        out.clear();
        SNpc* me = Me();
        if (!me)
            return false;
        // The builder is shared by all calls, so it has to be reset for this character before
        // Build.
        m_Route.Reset(me->GetIndex());
        if (!m_Route.Build(me->GetPos(), to))
            return false;
        // The points are read until the first null or until MAX_POINTS. A route that was built but
        // has no points counts as a failure.
        for (int32_t i = 0; i < SMapRoute::MAX_POINTS; ++i) {
            const SLogicVectorBase* p = m_Route.GetPoint(i);
            if (!p)
                break;
            out.push_back(*p);
        }
        return !out.empty();
    }
    // Tests only the one NPC that the set returns for the template. If it is not of type 2, the
    // result is 0 and no search for another follows.
    uint32_t FindTalkNpcOfTemplate(int32_t templateId) override
    {
        SClientLogicWorld* w = SGetLogicWorld();
        SNpc* npc = w && w->m_pNpcSet ? w->m_pNpcSet->FindNpcByTemplateID(templateId) : nullptr;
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
        // The request carries the nearest table position and the facing, not the character's
        // coordinates. An id of 0 means the table gave no position, and nothing is sent.
        if (id != 0)
            SPlayerRequest(false, "ReqRecPos", static_cast<uint32_t>(id), static_cast<int>(me->GetDir()));
    }
    bool GetRevivePos(int32_t mapId, int32_t posId, SLogicVectorBase& pos) override
    {
        // Answers only for the map the player is on, and through the map object. GetMapRevivePos
        // reads the table of any given map instead.
        SLMap* map = CurMap();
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
        // The angle comes from the vector character to target. With the character at (100, 100)
        // and the target at (300, 100), RotByZAxis gets (200, 0). Without the math utility the
        // angle is 0.
        const int32_t yaw = g_pMathUtility
                                ? g_pMathUtility->RotByZAxis(target.x - me->GetPos().x, target.y - me->GetPos().y)
                                : 0;
        SNpcRepresent& rep = me->GetRepresent();
        // The effect is added before it is turned, since the direction is set on the effect by its
        // id. Later calls with a new target use the same id, as does RemoveGuideArrow.
        rep.AddBodyEF(kGuideArrowEffect, 1, 1);
        rep.ChgBodyEFDir(kGuideArrowEffect, yaw, 0);
    }
    void RemoveGuideArrow() override
    {
        if (SNpc* me = Me())
            me->GetRepresent().RmvBodyEF(kGuideArrowEffect);
    }
    void UpdateTargetSelEffect() override
    {
        SNpc* me = Me();
        SNpc* target = me ? me->GetTargetNpc() : nullptr;
        if (!target || (target->GetType() != 0 && target->GetType() != kTalkType))
            return;
        // Widened to 64 bits before squaring: a difference of 50000 squared is 2500000000, beyond
        // a 32-bit int. A target 600 and 500 away gives 610000 and is marked; 600 and 600 gives
        // 720000 and is not. Height is left out.
        const int64_t dx = static_cast<int64_t>(target->GetPos().x) - me->GetPos().x;
        const int64_t dy = static_cast<int64_t>(target->GetPos().y) - me->GetPos().y;
        target->GetRepresent().EnableSelEF(dx * dx + dy * dy <= kSelEffectSq ? 1 : 0);
    }
    void RunScript(const char* text) override
    {
        if (IScriptEnv* env = SGetClientScriptEnv())
            env->DoString(text);
    }
    void ArriveForTask(SArriveTask task, uint32_t taskId) override
    {
        SPlayer* player = SGetLocalPlayer();
        if (!player)
            return;
        // Receive and Reward are the tasks handled on arrival; any other value does nothing.
        if (task == SArriveTask::Receive)
            player->GetTask().AutoRecvTask(taskId);
        else if (task == SArriveTask::Reward)
            player->GetTask().AutoRwdTask(taskId);
    }

    uint32_t NodeNpcId(int32_t node) override
    {
        SRepresentUnit* unit = SFindUnitByNode(node);
        SNpc* npc = unit && unit->GetOwner().nKind == 1 ? SGetLiveNpc(unit->GetOwner().nID) : nullptr;
        return npc ? static_cast<uint32_t>(npc->GetId()) : 0;
    }
    bool IsOtherPlayerNpc(uint32_t id) override
    {
        SNpc* npc = NpcById(id);
        return npc && npc->GetType() == 0 && npc != Me();
    }
    bool IsFightState() override
    {
        SNpc* me = Me();
        return me && me->IsFightState();
    }
    void RaiseNpcEvent(const char* name, int32_t kind, uint32_t id) override
    {
        IScriptEnv* env = SGetClientScriptEnv();
        if (!env)
            return;
        SScriptCallHelper call(env, SScriptFuncPath("OnPlayerEvent", name), false);
        if (!call.IsFound())
            return;
        if (kind >= 0 && !call.PushArg(kind))
            return;
        // An id that finds no character does not stop the event: the function is called without
        // that argument. Likewise a negative kind is left out, so the script may get zero, one or
        // two arguments.
        if (SNpc* npc = id ? PickedNpcById(id) : nullptr) {
            if (!call.PushArg(SSCRIPTOBJARG{npc, "SNpc"}))
                return;
        }
        call.Call();
    }
    int32_t GetNpcType(uint32_t id) override
    {
        SNpc* npc = NpcById(id);
        // -1 stands for no such NPC, because 0 is a real type, the one IsOtherPlayerNpc tests for.
        return npc ? npc->GetType() : -1;
    }
    bool SetTargetPlayer(uint32_t playerId) override
    {
        SClientLogicWorld* w = SGetLogicWorld();
        SNpc* me = Me();
        if (!me)
            return false;
        SNpc* npc = w && w->m_pNpcSet ? w->m_pNpcSet->FindPlayerNpc(playerId) : nullptr;
        // SetTargetNpc is called also when the player has no character here, then with null. The
        // false result tells the caller that this happened.
        me->SetTargetNpc(npc);
        return npc != nullptr;
    }
    void ReqSwFight() override
    {
        // The character's own request, plain and without values.
        if (Me())
            SPlayerRequest(false, "ReqSwFight");
    }
    int32_t GetMapFlags() override
    {
        SLMap* map = CurMap();
        if (!map)
            return 0;
        SMapTemplateQueryer q(map->GetTemplateID());
        return q.IsValid() ? q.GetInt(MAPT_FLAGS) : 0;
    }
    void ChatInRoom(const char* text) override
    {
        if (m_Social.ChatInRoom)
            m_Social.ChatInRoom(text);
    }
    void ReqTrans(int32_t mapId) override
    {
        if (SPlayer* player = SGetLocalPlayer())
            player->ReqTrans(static_cast<uint32_t>(mapId), 0);
    }

    // Looks for a live character first and falls back to the spawn table of the current map, so a
    // place is found even if the NPC is dead or not present on the client.
    bool FindTemplateChar(int32_t templateId, SLogicVectorBase& pos) override
    {
        SClientLogicWorld* w = SGetLogicWorld();
        SNpc* npc = w && w->m_pNpcSet ? w->m_pNpcSet->FindNpcByTemplateID(templateId) : nullptr;
        if (npc && !npc->IsDead()) {
            pos = npc->GetPos();
            return true;
        }
        return FindSpawn([templateId](int32_t id) { return id == templateId; }, pos, nullptr);
    }
    bool FindFuncChar(int32_t flag, SLogicVectorBase& pos, int32_t& templateId, int32_t& type) override
    {
        // The set's characters stand at pool indexes of their own, beyond its count as often as
        // not: the set walks them itself.
        SClientLogicWorld* w = SGetLogicWorld();
        if (SNpc* npc = w && w->m_pNpcSet ? w->m_pNpcSet->FindNpcByFunctionType(flag) : nullptr) {
            pos = npc->GetPos();
            templateId = npc->GetTemplateId();
            type = npc->GetType();
            return true;
        }
        // The flag is a bit in the template's function mask: a mask of 12 contains the function 8,
        // a mask of 4 does not. An invalid template never passes.
        const auto hasFlag = [flag](int32_t id) {
            SNpcTemplateQueryer q(id);
            return q.IsValid() && (q.GetInt(NPCTA_FUNCTION) & flag) != 0;
        };
        if (!FindSpawn(hasFlag, pos, &templateId))
            return false;
        // A spawn row names only the template, so the type is read from the template's own row.
        // Here the character is known by its table data alone, and no live NPC stands behind pos.
        SNpcTemplateQueryer q(templateId);
        type = q.IsValid() ? q.GetInt(NPCTA_TYPE) : -1;
        return true;
    }
    uint32_t FindNpcOfTemplate(int32_t templateId) override
    {
        SClientLogicWorld* w = SGetLogicWorld();
        SNpc* npc = w && w->m_pNpcSet ? w->m_pNpcSet->FindNpcByTemplateID(templateId) : nullptr;
        return npc ? static_cast<uint32_t>(npc->GetId()) : 0;
    }
    bool GetNpcAutoPathPos(int32_t templateId, int32_t& mapId, SLogicVectorBase& pos) override
    {
        SClientLogicWorld* w = SGetLogicWorld();
        SNpcAutoPathPos found;
        if (!w || !w->m_pNpcSet || !w->m_pNpcSet->GetNpcAutoPathPos(templateId, found))
            return false;
        mapId = found.m_MapId;
        pos = found.m_Pos;
        return true;
    }
    bool GetPlayerNpcPos(uint32_t playerId, SLogicVectorBase& pos) override
    {
        SClientLogicWorld* w = SGetLogicWorld();
        SNpc* npc = w && w->m_pNpcSet ? w->m_pNpcSet->FindPlayerNpc(playerId) : nullptr;
        if (!npc)
            return false;
        pos = npc->GetPos();
        return true;
    }
    bool GetTeamMember(uint32_t playerId, int32_t& mapId, SLogicVectorBase& pos) override
    {
        // The hook may be unset, which counts as the member not being found.
        return m_Social.GetTeamMember && m_Social.GetTeamMember(playerId, mapId, pos);
    }
    bool GetMapRevivePos(int32_t mapId, int32_t posId, SLogicVectorBase& pos) override
    {
        const SMapReviveCfg* revive = SGetMapReviveTable(mapId);
        return revive && revive->GetPos(posId, pos);
    }
    bool GetInstEntrance(int32_t instId, int32_t& mapId, SLogicVectorBase& pos) override
    {
        SClientLogicWorld* w = SGetLogicWorld();
        SMapSet::SMapExtraInfo info{};
        if (!w || !w->m_pMapSet || !w->m_pMapSet->GetMapEnterInfo(instId, info))
            return false;
        mapId = static_cast<int32_t>(info.m_SrcMap);
        pos = SLogicVectorBase{info.m_X, info.m_Y, info.m_Z};
        return true;
    }
    // Finds the present place of something being travelled to, by kind: 4 a team member, 3 a
    // player's character on this map, 1 an NPC template. Other kinds give false. The meaning of
    // param changes with the kind, a player id for 4 and 3, a template id for 1.
    bool RefreshTarget(int32_t kind, uint32_t param, int32_t& mapId, SLogicVectorBase& pos) override
    {
        SLMap* map = CurMap();
        switch (kind) {
        case 4:
            return GetTeamMember(param, mapId, pos);
        case 3:
            if (!map || !GetPlayerNpcPos(param, pos))
                return false;
            mapId = map->GetTemplateID();
            return true;
        case 1:
            // The current map is searched first, so an NPC that exists here is not looked for
            // elsewhere. Only if that fails does the automatic path table name a map and a place.
            if (map && FindTemplateChar(static_cast<int32_t>(param), pos)) {
                mapId = map->GetTemplateID();
                return true;
            }
            return GetNpcAutoPathPos(static_cast<int32_t>(param), mapId, pos);
        default:
            return false;
        }
    }
    // Finds where on the current map to walk in order to reach mapId. It tries in turn the
    // instance's entry, a direct transfer, a map exit, a transporter and an open exit. False can
    // also mean that a transfer was requested and no walk is needed, so the caller must not read
    // it as a plain failure.
    bool FindMapEntry(int32_t mapId, SLogicVectorBase& pos, int32_t& transferMap) override
    {
        SClientLogicWorld* w = SGetLogicWorld();
        SLMap* map = CurMap();
        SNpc* me = Me();
        if (!w || !w->m_pMapSet || !map || !me)
            return false;
        SMapSet& maps = *w->m_pMapSet;
        const int32_t cur = map->GetTemplateID();
        // Cleared before the search, so it is non-zero only when the way found leads through a
        // transporter NPC. The early return above leaves it untouched.
        transferMap = 0;
        SMapTemplateQueryer q(mapId);
        const int32_t type = q.IsValid() ? q.GetInt(MAPT_TYPE) : -1;
        if (q.IsValid() && q.GetInt(MAPT_ISINSTANCE) != 0 && type == 1) {
            const int32_t entryMap = q.GetInt(MAPT_DEFENTER_MAP_ID);
            const int32_t entryPos = q.GetInt(MAPT_DEFENTER_MAP_POS);
            // Map and position must both be set. If one is 0, the instance has no default entry
            // and the search goes on with the exits below. If the entry lies on another map, a
            // transfer there is asked for and this call ends with false.
            if (entryMap != 0 && entryPos != 0) {
                if (entryMap == cur)
                    return map->GetRevivePos(entryPos, pos);
                ReqTrans(entryMap);
                return false;
            }
        } else if (q.IsValid() && type == 0) {
            ReqTrans(mapId);
            return false;
        }
        if (maps.FindMapExitPos(cur, me->GetPos(), mapId, pos))
            return true;
        if (maps.GetMapType(mapId) != 0) {
            const uint32_t ask = maps.GetMapEnterMapId(mapId);
            int32_t templateId = 0, npcType = 0;
            if (FindFuncChar(kTransporterFunction, pos, templateId, npcType)) {
                // The caller walks to the transporter and then needs the map to ask it for, which
                // is the one the map set gives for mapId and may differ from mapId itself.
                transferMap = static_cast<int32_t>(ask);
                return true;
            }
        }
        int32_t remembered = 0;
        return maps.FindOpenMapExitPos(cur, me->GetPos(), remembered, pos);
    }
    void RetestTraps() override
    {
        SNpc* me = Me();
        SLMap* map = CurMap();
        if (!me || !map)
            return;
        // The remembered trap is cleared before the check, so the check starts without one. Both
        // positions passed are the current one: the character is tested where it stands, without
        // having moved.
        me->SetTrapId(0);
        map->CheckNpcTrap(me, me->GetPos(), me->GetPos(), false);
    }
    void FacePathDir() override
    {
        SNpc* me = Me();
        SLMap* map = CurMap();
        SCtrPathDetail detail;
        const int32_t id = me ? NearestPosId(me->GetPos()) : 0;
        // The path detail is asked from the nearest position to itself. Name 3 is the first entry
        // of the second group, since GetPathDetail stores group 3 / 3 = 1, entry 3 % 3 = 0 there.
        if (!map || id == 0 || !GetPathDetail(id, id, detail) || detail.m_Names[3].empty())
            return;
        SLogicCameraPoint points[kNavPathPoints];
        const int32_t count =
            map->GetGeometry().QueryNavPath(detail.m_Names[3].c_str(), points, kNavPathPoints, nullptr, nullptr);
        // A direction needs two points; with fewer the character keeps its facing. The turn
        // follows the first leg of the path, from point 0 to point 1.
        if (count < 2 || !g_pMathUtility)
            return;
        me->Turn(g_pMathUtility->RotByZAxis(points[1].x - points[0].x, points[1].y - points[0].y), 0, 1, 1, 0);
    }

    int32_t NearestPosId(const SLogicVectorBase& pos) override
    {
        SLMap* map = CurMap();
        const SMapReviveCfg* revive = map ? SGetMapReviveTable(map->GetTemplateID()) : nullptr;
        // 0 means no position, either because there is no map or because it has no table.
        // GetPathDetail refuses 0, so the result can be passed on to it.
        return revive ? revive->FindNearestPosId(pos) : 0;
    }
    bool GetPathDetail(int32_t fromId, int32_t toId, SCtrPathDetail& out) override
    {
        SLMap* map = CurMap();
        const SMapPosPathCfg* paths = map ? SGetMapPathTable(map->GetTemplateID()) : nullptr;
        SMapPathPosDetail detail{};
        if (!paths || fromId == 0 || toId == 0 || !paths->GetPathDetailExport(fromId, toId, detail))
            return false;
        // Flattens three groups of three names into nine: index 5 comes from group 1, entry 2. The
        // output is written only after the lookup has succeeded.
        for (int i = 0; i < 9; ++i)
            out.m_Names[i] = detail.m_Points[i / 3][i % 3];
        for (int i = 0; i < 4; ++i)
            out.m_Limits[i] = detail.m_CameraLimit[i];
        return true;
    }
    int32_t GetMapType() override
    {
        SLMap* map = CurMap();
        // -1 stands for no map, as 0 is a map type of its own.
        return map ? map->GetType() : -1;
    }
    SRepresentUnit* GetLocalUnit() override
    {
        SNpc* me = Me();
        return me ? &me->GetRepresent().GetMesh() : nullptr;
    }
    int32_t GetRunSpeed() override
    {
        SNpc* me = Me();
        // CalcRunSpeed gives the distance of one logic step; times 20 steps it becomes a speed per
        // second. A step of 12 gives 240.
        return me ? me->CalcRunSpeed(1, 0) * kStepsPerSecond : 0;
    }
    int32_t GetMovieId() override
    {
        SMovieSceneMgr* movies = Movies();
        return movies ? movies->GetCurProcessMovieId() : 0;
    }

    void PlaceLocalModel() override
    {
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
        // -1 means no node, so the caller can tell it from a node numbered 0.
        return me ? me->GetRepresent().GetNodeId() : -1;
    }
    const char* GetCommonName(const char* key) override
    {
        const SNpcResSet* res = SGetNpcResTable();
        const char* name = res ? res->GetCommonName(key) : nullptr;
        // Never null: a missing table or key gives an empty string, so callers can use the result
        // as text without a test.
        return name ? name : "";
    }

private:
    // The first spawn row of the current map with object type 0 whose template passes.
    template <class Pred>
    static bool FindSpawn(const Pred& pred, SLogicVectorBase& pos, int32_t* templateId)
    {
        SLMap* map = CurMap();
        const SMapSpawnCfg* spawns = map ? SGetMapSpawnTable(map->GetTemplateID()) : nullptr;
        if (!spawns)
            return false;
        // Starts at row 1; row 0 is not read as a spawn. The first match in table order wins, even
        // if a later row lies nearer to the player.
        for (int32_t row = 1; row < spawns->GetRowNum(); ++row) {
            if (spawns->GetIntAttr(row, MSPAWN_OBJTYPE) != 0)
                continue;
            const int32_t id = spawns->GetIntAttr(row, MSPAWN_OBJID);
            if (!pred(id))
                continue;
            pos = SLogicVectorBase{spawns->GetIntAttr(row, MSPAWN_X), spawns->GetIntAttr(row, MSPAWN_Y),
                                   spawns->GetIntAttr(row, MSPAWN_Z)};
            // pos and templateId are written only for a match, so a failed search leaves the
            // caller's values as they were.
            if (templateId)
                *templateId = id;
            return true;
        }
        return false;
    }

    // Tells the scripts of a failed cast and shows nothing itself; CastOrApproach shows the
    // message separately. The follow methods do not raise this event.
    static void RaiseCastFailed(int32_t code)
    {
        IScriptEnv* env = SGetClientScriptEnv();
        if (!env)
            return;
        SScriptCallHelper call(env, SScriptFuncPath("OnSkillEvent", "CastFailed"), false);
        if (call.IsFound() && call.PushArg(code))
            call.Call();
    }

    // Kept as a member and reused. It holds only the last route, which is why BuildRoute copies
    // the points out instead of handing out pointers.
    SMapRoute m_Route;
    // A copy of the hooks, fixed at construction. Each hook may be empty and is tested before use.
    const SPlayerCtrSocialHooks m_Social;
};

}  // namespace

IPlayerCtrWorld* SLogicPlayerCtrWorld(const SPlayerCtrSocialHooks& social)
{
    // Built at the first call with the hooks given then; the argument of later calls has no
    // effect. The hooks must therefore be complete before the first call. The object lives until
    // the program ends, and the caller must not delete it.
    static SPlayerCtrWorld s_World(social);
    return &s_World;
}
