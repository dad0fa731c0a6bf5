// What the local-player control needs of the characters, maps, ground objects and cut-scenes.
// Those sit above the player classes in the layers, so the local player's folder installs the
// implementation, the "player control world" of the logic world's table. The answers with no
// local character behind them are the implementation's own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/logic_math.h"

struct SPickResult;
class SRepresentUnit;

// A position-path detail of the map: nine names (1..3 camera follow curves, 4 a map path, 7 and
// 8 the map's follow-camera curves) and the camera limits pitch max, pitch min, yaw max, yaw min.
struct SCtrPathDetail {
    std::string m_Names[9];
    int32_t m_Limits[4] = {};
};

// Main thread only. "The character" is the local player's character.
// What an auto-path to a character does on arrival besides the arrival's own step: nothing, or
// the local player's task receive or reward dialogue.
enum class SArriveTask : uint8_t { None, Receive, Reward };

class IPlayerCtrWorld {
public:
    virtual ~IPlayerCtrWorld() = default;

    // The local player and its character exist.
    virtual bool HasLocal() = 0;
    virtual bool IsDead() = 0;
    virtual bool IsActDead() = 0;
    // The action machine's current action kind (1 stand, 7 special act, 9 attach).
    virtual int32_t GetDoing() = 0;
    virtual SLogicVectorBase GetPos() = 0;
    virtual int32_t GetDir() = 0;
    virtual bool IsRunning() = 0;
    virtual bool CanInterruptAction() = 0;
    virtual bool CanActSkill() = 0;
    virtual bool IsPlayerFlagSet() = 0;
    // The action machine's run command toward (x, y).
    virtual void RunTo(int32_t /*x*/, int32_t /*y*/, int32_t /*fast*/) = 0;
    virtual void StopRun() = 0;
    virtual void ForceStand() = 0;
    virtual void TurnToPos(const SLogicVectorBase& /*pos*/) = 0;
    virtual void Turn(int32_t /*dir*/) = 0;
    virtual void ChgPos(const SLogicVectorBase& /*pos*/) = 0;
    // The character's position-report hook.
    virtual void PosReport(int32_t /*dir*/, const SLogicVectorBase& /*pos*/, int32_t /*fast*/) = 0;
    // The character's position 2 ms ahead.
    virtual SLogicVectorBase PredictPos() = 0;
    virtual void StartSpecial(int32_t /*action*/) = 0;

    // Skills. The skill the action machine casts now, 0 for none.
    virtual int32_t GetCastingSkill() = 0;
    // Template reads: whether the skill's row exists, its default-function number and its cast
    // type (skill_attr_casttype).
    virtual bool HasSkillRow(int32_t skillId);
    virtual int32_t GetSkillDefFunc(int32_t skillId);
    virtual int32_t GetSkillCastType(int32_t skillId);
    // The character's skill of a default-function number, 0 for none.
    virtual int32_t FindSkillOfFunc(int32_t /*func*/) = 0;
    virtual bool HasSkill(int32_t /*skillId*/) = 0;
    // The character's own cast check: a skill_string code, 0 when the cast may go.
    virtual int32_t CheckCast(int32_t /*skillId*/) = 0;
    // Cast or approach against the character's current target with the point: 1 cast, 2 out of
    // range of a live target (its unique id in approachTarget: follow and attack it once), 0 failed
    // (its message already shown).
    virtual int32_t CastOrApproach(int32_t /*skillId*/, const SLogicVectorBase& /*point*/,
                                   uint32_t& /*approachTarget*/) = 0;
    // The target point of a screen-point cast; false when the cast fails.
    virtual bool ScreenCastPoint(int32_t /*skillId*/, int32_t /*x*/, int32_t /*y*/, SLogicVectorBase& /*point*/) = 0;
    // Follow and attack: the skill list's check (set 7) of the skill against the character; on a
    // non-zero code, out-flag bit 0 asks to run to runPos.
    virtual int32_t CheckFollowCast(int32_t /*skillId*/, uint32_t /*targetId*/, SLogicVectorBase& /*runPos*/,
                                    int32_t& /*outFlags*/) = 0;
    virtual bool FollowCast(int32_t /*skillId*/, uint32_t /*targetId*/) = 0;
    // Start of follow and attack: resolves the request against the live character and runs the
    // skill list's check (set 3); failures show their message. 0 when it may start.
    virtual int32_t CheckFollowStart(int32_t /*skillId*/, uint32_t /*targetId*/) = 0;
    // "OnPlayerEvent.SkillOut" with the skill.
    virtual void RaiseSkillOut(int32_t /*skillId*/) = 0;
    // After a cancelled cast: holds turning for 100 ms when the skill allows turning; true then.
    virtual bool HoldTurnAfterCancel(int32_t /*skillId*/) = 0;
    virtual bool CanChgDir() = 0;
    // Turns the cast direction of a running dash.
    virtual void TurnCastDir(int32_t /*dir*/) = 0;
    virtual bool StartCast(int32_t /*skillId*/, int32_t /*targetId*/, int32_t /*targetIndex*/, int32_t /*param*/) = 0;
    virtual void CancelCast() = 0;
    // Shows the system message of a refused cast.
    virtual void ShowCastFailed(int32_t /*code*/) = 0;

    // The current map.
    virtual bool HasMap() = 0;
    virtual int32_t GetMapId() = 0;
    virtual bool IsMapInCombat() = 0;
    virtual bool IsGamingInstance() = 0;
    // The map template's resource name equals the scene loaded now.
    virtual bool IsMapSceneLoaded() = 0;
    virtual bool MoviePlaying() = 0;
    // The loaded cut-scene's timeline runs: a film ending is still loaded but runs no more.
    virtual bool MovieRuns() = 0;
    virtual bool MovieHasEditor() = 0;
    // Keep-local-effects flag of the cut-scene that plays.
    virtual bool MovieKeepsLocalEffects() = 0;
    virtual bool MovieHasCurrentId() = 0;

    // Picks among the scene's units (the character's position as reference).
    virtual bool Pick(uint32_t /*mask*/, int32_t /*x*/, int32_t /*y*/, int32_t /*flag1*/, int32_t /*flag2*/,
                      SPickResult& /*out*/) = 0;
    // "OnPlayerEvent.OnFetchScreenPos": the screen aim point the script names; x and y keep the
    // finger's point when the script gives none.
    virtual bool FetchAimPoint(int32_t& /*x*/, int32_t& /*y*/) = 0;

    // Ground objects: the nearest of the kind that may be picked, with its id and position.
    virtual bool FindNearestObj(int32_t /*kind*/, uint32_t& /*id*/, SLogicVectorBase& /*pos*/) = 0;
    virtual bool GetObjPos(uint32_t /*id*/, SLogicVectorBase& /*pos*/) = 0;
    virtual void RaiseObjFocused(uint32_t /*id*/) = 0;
    // The player's "Pick" request.
    virtual void ReqPick(uint32_t /*objId*/) = 0;

    // Characters by unique id: position, whether live and not dead.
    virtual bool GetNpcPos(uint32_t /*id*/, SLogicVectorBase& /*pos*/) = 0;
    // The player's "Dialg" for the character.
    virtual void ReqDialog(uint32_t /*id*/) = 0;
    virtual bool IsPlayerInRadius(uint32_t /*id*/) = 0;
    virtual bool IsActionBusy() = 0;

    // Auto-path: a route from the character to `to` on its map (at most 256 points).
    virtual bool BuildRoute(const SLogicVectorBase& /*to*/, std::vector<SLogicVectorBase>& out) = 0;
    // The entrance toward another map: its position, and the map whose transfer is asked for there
    // (0: none, the entrance is walked through).
    virtual bool FindMapEntry(int32_t /*mapId*/, SLogicVectorBase& /*pos*/, int32_t& /*transferMap*/) = 0;
    // "ReqRecPos": the nearest revive-position id of the character's position and its direction.
    virtual void ReqRecPos() = 0;
    // Revive position posId of the current map (mapId must be the current map's id).
    virtual bool GetRevivePos(int32_t /*mapId*/, int32_t /*posId*/, SLogicVectorBase& /*pos*/) = 0;
    // The character stands on ground (its scene ray test).
    virtual bool IsOnGround() = 0;
    // The guide arrow (body effect 6) pointed at the target, or removed.
    virtual void ShowGuideArrow(const SLogicVectorBase& /*target*/) = 0;
    virtual void RemoveGuideArrow() = 0;
    // The target's selection effect: on within 800 units for a character of type 0 or 2.
    virtual void UpdateTargetSelEffect() = 0;
    // The character forgets its trap and tests the traps at its position again.
    virtual void RetestTraps() = 0;
    // The moving target of arrival kinds 1, 3 and 4; false when there is nothing to refresh from.
    virtual bool RefreshTarget(int32_t /*kind*/, uint32_t /*param*/, int32_t& /*mapId*/, SLogicVectorBase& /*pos*/) = 0;
    // The first character of the template that may be talked to (type 2); 0 for none.
    virtual uint32_t FindTalkNpcOfTemplate(int32_t /*templateId*/) = 0;
    // The player's instance step request.
    virtual void ReqInstStep() = 0;
    // A primary press picked a character's scene node: a box is opened here; answers 3 with the
    // character's unique id when it is to be talked to, 5 when the instance guide is to run,
    // else 0.
    virtual int32_t ClickNpcNode(int32_t /*node*/, uint32_t& /*id*/) = 0;
    virtual void RunScript(const char* /*text*/) = 0;
    // The local player's task dialogue an auto-path to a character ends in.
    virtual void ArriveForTask(SArriveTask /*task*/, uint32_t /*taskId*/) = 0;
    // The character turns along the map's path at its position.
    virtual void FacePathDir() = 0;

    // Screen picks: the unique id of the character whose scene node was picked, 0 for none.
    virtual uint32_t NodeNpcId(int32_t /*node*/) = 0;
    // Another player's character: type 0 and not the local player's own.
    virtual bool IsOtherPlayerNpc(uint32_t /*id*/) = 0;
    virtual bool IsFightState() = 0;
    // "OnPlayerEvent".name with the kind (left out when negative), then the character (left out
    // when id is 0).
    virtual void RaiseNpcEvent(const char* /*name*/, int32_t /*kind*/, uint32_t /*id*/) = 0;
    virtual int32_t GetNpcType(uint32_t /*id*/) = 0;
    // Sets the local character's target to the player's character; false (target cleared) when
    // that player has no character here.
    virtual bool SetTargetPlayer(uint32_t /*playerId*/) = 0;
    // The character's "ReqSwFight" and the current map's flags.
    virtual void ReqSwFight() = 0;
    virtual int32_t GetMapFlags() = 0;
    // The chat module's room request on channel 1.
    virtual void ChatInRoom(const char* /*text*/) = 0;
    // Instance transfer requests of the player.
    virtual void ReqTrans(int32_t /*mapId*/) = 0;

    // Finding characters. A live character of the template, else the first spawn row of the
    // current map with object type 0 and that template.
    virtual bool FindTemplateChar(int32_t /*templateId*/, SLogicVectorBase& /*pos*/) = 0;
    // The first character whose function type has the flag, else the first spawn row whose
    // template has it: its position, template and character type.
    virtual bool FindFuncChar(int32_t /*flag*/, SLogicVectorBase& /*pos*/, int32_t& /*templateId*/,
                              int32_t& /*type*/) = 0;
    // The first character of the template, 0 for none.
    virtual uint32_t FindNpcOfTemplate(int32_t /*templateId*/) = 0;
    // The template's auto-path position (map and position).
    virtual bool GetNpcAutoPathPos(int32_t /*templateId*/, int32_t& /*mapId*/, SLogicVectorBase& /*pos*/) = 0;
    // The player's character on this map.
    virtual bool GetPlayerNpcPos(uint32_t /*playerId*/, SLogicVectorBase& /*pos*/) = 0;
    // The team member's record: map and position.
    virtual bool GetTeamMember(uint32_t /*playerId*/, int32_t& /*mapId*/, SLogicVectorBase& /*pos*/) = 0;
    // Revive position posId of any map's revive table; the instance entrance of an instance id.
    virtual bool GetMapRevivePos(int32_t /*mapId*/, int32_t /*posId*/, SLogicVectorBase& /*pos*/) = 0;
    virtual bool GetInstEntrance(int32_t /*instId*/, int32_t& /*mapId*/, SLogicVectorBase& /*pos*/) = 0;

    // Camera. Nearest revive-position id of the current map at pos (0 none), the path detail
    // between two of them, the map's type and combat state, and the combat's focus character.
    virtual int32_t NearestPosId(const SLogicVectorBase& /*pos*/) = 0;
    virtual bool GetPathDetail(int32_t /*fromId*/, int32_t /*toId*/, SCtrPathDetail& /*out*/) = 0;
    virtual int32_t GetMapType() = 0;
    virtual int32_t GetMapCombatState() = 0;
    virtual bool GetCombatFocus(SLogicVectorBase& /*pos*/, int32_t& /*dir*/, SRepresentUnit*& /*unit*/) = 0;
    // The local character's current representation unit (null when none).
    virtual SRepresentUnit* GetLocalUnit() = 0;
    // The character's run speed and the id of the cut-scene that plays (0 none).
    virtual int32_t GetRunSpeed() = 0;
    virtual int32_t GetMovieId() = 0;

    // Scene switching: the character's model placed again, every character hidden, and the
    // local character's scene node (-1 none).
    virtual void PlaceLocalModel() = 0;
    virtual void HideAllNpcs() = 0;
    virtual int32_t GetLocalNode() = 0;
    // A common name of the NPC resource set ("" when missing).
    virtual const char* GetCommonName(const char* /*key*/) = 0;
};

// The current logic world's; none is a wiring fault that stops the client, naming it.
IPlayerCtrWorld& SGetPlayerCtrWorld();
