// What the skill classes need of the characters, their maps and the local player. The
// characters sit above the skills in the layers (every character holds its skill list), so the
// logic world installs the implementation here before any module runs.
#pragma once

#include <cstdint>
#include <vector>

#include "base/logic_math.h"

class SNpc;
class SNpcSkillList;

// Main thread only. Characters are named by pool index.
class ISkillNpcLink {
public:
    virtual ~ISkillNpcLink() = default;

    // The character object of a live pool slot (passed to scripts as "SNpc"), or null.
    virtual SNpc* GetNpc(int32_t npc) = 0;
    virtual SNpcSkillList* GetSkillList(int32_t npc) = 0;
    virtual bool IsDead(int32_t npc) = 0;
    virtual bool IsPendingRemoval(int32_t npc) = 0;
    // Character kind (0 player character); -1 for no character.
    virtual int32_t GetType(int32_t npc) = 0;
    // The character of the player kind (the one that pays costs).
    virtual bool IsGamerType(int32_t npc) = 0;
    // The character is the client's own player.
    virtual bool IsClientPlayer(int32_t npc) = 0;
    // The character is the one in the pool slot reserved for the local player.
    virtual bool IsLocalPlayerSlot(int32_t npc) = 0;
    virtual int32_t GetLevel(int32_t npc) = 0;

    virtual int32_t GetLife(int32_t npc) = 0;
    virtual int32_t GetLifeUpLimit(int32_t npc) = 0;
    virtual void ModLifeV(int32_t npc, int32_t delta) = 0;
    virtual int32_t GetMana(int32_t npc) = 0;
    virtual int32_t GetManaUpLimit(int32_t npc) = 0;
    virtual void ModManaV(int32_t npc, int32_t delta) = 0;
    // Result of compound attribute a (15 the attack speed).
    virtual int32_t GetCompoundAttr(int32_t npc, int32_t a) = 0;

    virtual bool HasMap(int32_t npc) = 0;
    // Forbidden skill category i (0..4) of the character's map; 0 or less for none.
    virtual int32_t GetForbidSkillCate(int32_t npc, int32_t i) = 0;
    virtual bool IsSameMap(int32_t a, int32_t b) = 0;
    virtual SLogicVectorBase GetPos(int32_t npc) = 0;
    // The stored direction, 0..65535.
    virtual int32_t GetDir(int32_t npc) = 0;
    // The collision radius.
    virtual int32_t GetRadius(int32_t npc) = 0;
    // The line between two points of the character's map is free of scene collision.
    virtual bool IsLineFree(int32_t npc, const SLogicVectorBase& from, const SLogicVectorBase& to) = 0;
    // The characters of the character's map region, then of its up to eight neighbour regions.
    virtual void GetNearNpcs(int32_t npc, std::vector<int32_t>& out) = 0;
    virtual bool IsTargetable(int32_t caster, int32_t target, int32_t flags) = 0;
    // The local player's aim for a skill (facing, pitch, extra); false when there is none.
    virtual bool GetCastAim(int32_t npc, int32_t skillId, int32_t& yaw, int32_t& pitch,
                            int32_t& extra) = 0;
    // The cast motion of an action for the character's figure: its hit-entry count, and hit i's
    // time value and the motion's frame count. False without the motion.
    virtual bool GetCastMotion(int32_t npc, int32_t actionId, int32_t& hits, int32_t& frames) = 0;
    virtual int32_t GetCastHitTime(int32_t npc, int32_t actionId, int32_t hit) = 0;
    // The round of the combat the character fights in; -1 outside a combat unit or manager.
    virtual int32_t GetCombatRound(int32_t npc) = 0;

    // The character's player part (passed to scripts as "SPlayer"), or null.
    virtual void* GetPlayer(int32_t npc) = 0;
    bool HasPlayer(int32_t npc) { return GetPlayer(npc) != nullptr; }
    virtual int32_t GetProfession(int32_t npc) = 0;
    virtual int64_t GetPlayerMoney(int32_t npc) = 0;
    // The player pays n; false when it cannot.
    virtual bool PlayerPay(int32_t npc, int64_t n) = 0;
    // Raw sends of the player's requests are held while a hold is open.
    virtual void HoldSend(int32_t npc, bool on) = 0;
    // The player's combat part refreshes both capture effects.
    virtual void RefreshCapEF(int32_t npc) = 0;
    // The character's statuses receive a common event.
    virtual void OnStatusCommonEvent(int32_t npc, int32_t event, int32_t value) = 0;

    // Local control files and drops function skills of the client's player.
    virtual void RegFuncSkill(int32_t skillId) = 0;
    virtual void UnregFuncSkill(int32_t skillId) = 0;
    virtual void ClearCastLock() = 0;
    virtual void CancelCast(int32_t npc) = 0;

    // Changes hit `hit` of the motion of a figure's action in the NPC motion set: first time,
    // second time and 16-bit parameter; false without the motion or the hit.
    virtual bool ModifyMotionHit(const char* motion, const char* action, int32_t hit, int32_t value,
                                 int32_t firstTime, int32_t secondTime) = 0;
    // A chat-room request with the text.
    virtual void ReqChatInRoom(int32_t room, const char* text) = 0;
    // The local player's combat part takes formation slot i.
    virtual void ChgMatrix(int32_t i, int32_t kind, int32_t id, int32_t formation) = 0;

    // The local player's character; -1 without one.
    virtual int32_t GetLocalPlayerNpc() = 0;
    // The character of a server id; -1 when none is live.
    virtual int32_t FindNpcById(uint32_t id) = 0;
};

// The current logic world's link; none is a wiring fault that stops the client, naming it.
ISkillNpcLink& SGetSkillNpcLink();
