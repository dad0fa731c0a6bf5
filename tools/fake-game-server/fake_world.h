// The fake server's game world: the records it sends (login road, world, scenario records) and
// what the role holds (level, skills, bag, money, tasks), sent again whenever the role enters.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tools/fake-game-server/fake_game_server.h"

using SFakeBytes = std::vector<uint8_t>;

// Where the sample world puts the player: map template 1 (the meadow), in its middle.
constexpr uint16_t kFakeMapTemplate = 1;
constexpr uint32_t kFakeStartX = 3200, kFakeStartY = 3200, kFakeStartHeight = 0;
// The glade, the sample world's second map, and where a traveller arrives on it.
constexpr uint16_t kFakeGladeTemplate = 2;
constexpr uint32_t kFakeGladeX = 800, kFakeGladeY = 500;
// Where a traveller who came back through the glade's gate arrives on the meadow: on the way in
// from its gate (at 3800,4150, reach 150), past the gate's reach, so he comes out where he crossed
// and is not taken straight back.
constexpr uint32_t kFakeFromGladeX = 3650, kFakeFromGladeY = 3900;
// The role's character id (its role-enter id and its character's id).
constexpr uint32_t kFakeRoleId = 1;

// One item the server put into a box.
struct SFakeItem {
    uint32_t m_Id = 0;
    uint8_t m_Genre = 0;
    uint16_t m_Detail = 0, m_Particular = 0, m_Level = 0;
    uint8_t m_Place = 1, m_Col = 0;  // place 1: the bag
    uint16_t m_Count = 1;
    // Negative: as the item's template has it.
    int32_t m_MaxDurability = -1, m_Durability = -1;
    // The value of its base attribute (its template names the attribute).
    int32_t m_BaseValue = 0;
};

// A fighter's record in the start-fight message: a profession, a level, a name and one skill.
struct SFakeFighter {
    uint8_t m_Profession = 0;
    uint16_t m_Level = 1;
    std::string m_Name;
    uint16_t m_Skill = 0, m_SkillLevel = 1;
    // A second skill, in the next using slot (0: none): a fighter's basic skill, with which it acts
    // by itself when no strategy was chosen for it.
    uint16_t m_BasicSkill = 0;
    int32_t m_Life = 500;
    // Figure parts 0..5 (record numbers of the figure's part tables; 0: none).
    uint8_t m_Figure[6] = {};
};

// A role of an account's list.
struct SFakeListedRole {
    std::string m_Name;
    uint8_t m_Prof = 0;
    uint8_t m_Level = 10;
    uint32_t m_DestroySeconds = 0xFFFFFFFF;  // until a deleted role goes; all ones: none pending
    bool m_NeverEntered = false;             // made in this run and not yet played
};
// How long a deleted role stays listed before it goes: a week.
constexpr uint32_t kFakeDeleteDelay = 7 * 86400;

// --- records (byte 0 the category; little-endian; lengths as the record length table fixes) ---

SFakeBytes SFakeLoginResult(uint8_t code);
// The account's roles on one page (server id 2); at most three are listed.
SFakeBytes SFakeRoleList(const std::vector<SFakeListedRole>& roles, bool mayCreate);
SFakeBytes SFakeRoleEnter(const std::string& name, uint32_t id = kFakeRoleId);
// The character template a role of a calling wears (the callings' 1, 4 and 6; template 1 for an
// unknown calling).
uint16_t SFakeCallingTemplate(uint8_t prof);
SFakeBytes SFakeOwnCharacter(const std::string& name, uint8_t level, uint32_t id = kFakeRoleId,
                             uint16_t templateId = 1);
// The enter-map record of a map at a place (logic x, y and height): the role moved there.
SFakeBytes SFakeEnterMap(uint16_t map, uint32_t x, uint32_t y, uint32_t height);
std::vector<SFakeBytes> SFakeSocialAndItemRecords();
// The verify block (category 129, sub-id 0): 4096 bytes, byte i holding SFakeVerifyByte(i).
SFakeBytes SFakeVerifyBlock();
uint8_t SFakeVerifyByte(uint32_t i);
SFakeBytes SFakeStartGame();

SFakeBytes SFakeExperience(uint64_t exp);
SFakeBytes SFakeCharacterLevel(uint32_t id, uint8_t level);
// The player's info sync (category 6): experience, fatigue and the bag's money, all else 0 but
// the last play address (loopback), the first-login flag and the role's creation time.
SFakeBytes SFakeInfoSync(uint64_t exp, int32_t fatigue, int32_t money, uint32_t created, int32_t firstLogin = 0,
                         int32_t bindMoney = 0);
// The fatigue (category 8): the fatigue, the purchases made today and the recovery wait.
SFakeBytes SFakeFatigue(int32_t fatigue, int32_t bought, int32_t wait);
// One slot of the player's shortcut bar: a type and four values.
struct SFakeShortcut {
    uint8_t m_Type = 0;
    uint16_t m_Values[4] = {};
};
// The shortcut bar (category 19): the slots given, then empty ones up to all 56.
SFakeBytes SFakeShortcuts(const std::vector<SFakeShortcut>& slots);
// The score rank (category 16): the rank and the percent.
SFakeBytes SFakeScoreRank(uint8_t rank, uint8_t percent);
// The skill list (category 74): the skill in the first using slot, then the other skills held
// (id and level), each usable; `cells` puts skills into further using cells (cell, skill id; cells
// 1 to 5 are the first group's slots after the first).
SFakeBytes SFakeSkillList(uint16_t skill, uint8_t level, int32_t points = 0,
                          const std::vector<std::pair<uint16_t, uint8_t>>& more = {},
                          const std::vector<std::pair<uint8_t, uint16_t>>& cells = {});
// A skill's server values (category 76): entries of a value index 0..16 and its value.
SFakeBytes SFakeSkillValues(uint16_t skill, const std::vector<std::pair<uint8_t, int32_t>>& values);
// The skill points (category 88).
SFakeBytes SFakeSkillPoints(int32_t points);
SFakeBytes SFakeFormation(uint32_t id);
SFakeBytes SFakeBagItem(const SFakeItem& item, uint8_t notify);
SFakeBytes SFakeMoney(int32_t bag, int32_t warehouse, int32_t third);
// The bound money record (category 104): what the bag and the warehouse hold of money that cannot
// be traded.
SFakeBytes SFakeBindMoney(int32_t bag, int32_t warehouse);
// An item moved between two positions (category 98): place, column and row of each.
SFakeBytes SFakeItemMoved(uint8_t place, uint8_t col, uint8_t row, uint8_t toPlace, uint8_t toCol, uint8_t toRow);
// An item gone from the player's boxes (category 96), with why (4: thrown away).
SFakeBytes SFakeItemRemoved(uint32_t id, uint8_t reason);
// One attribute of a held item changed (category 95): the item's id, the attribute (1: the
// durability left) and its value.
SFakeBytes SFakeItemAttr(uint32_t id, uint8_t attribute, int32_t value);
SFakeBytes SFakeShopOpen(uint16_t shop);
// speed: the run speed in percent of the figure's (the Guide strolls at 30).
SFakeBytes SFakeNpcAppear(uint32_t id, uint16_t templateId, uint8_t level, uint32_t x, uint32_t y, uint16_t dir,
                          const std::string& name, uint8_t speed = 30);
SFakeBytes SFakeNpcRun(uint32_t id, uint16_t dir, uint32_t x, uint32_t y);
// A character leaves the view (effect flag 0: without the leave effect).
SFakeBytes SFakeNpcLeave(uint32_t id, uint8_t effect);
// Every character but the client's own and every ground object go.
SFakeBytes SFakeClearWorld();
// A player attribute (category 18): kind 1 holds the state flags.
SFakeBytes SFakePlayerAttr(uint8_t kind, int32_t value);
SFakeBytes SFakeDialogTarget(uint32_t npcId);
// A line cried by the loudspeaker (the named call "ReqChatBS", text 's') comes back to all in the
// loudspeaker's channel as a big-speaker line.
constexpr uint32_t kFakeSpeakerChannel = 8;
constexpr uint32_t kFakeBigSpeakerKind = 2;
SFakeBytes SFakeChatLine(const std::string& name, uint32_t channel, const std::string& text,
                         uint32_t bigSpeakerKind = 0);
// A character's own speech, its text inline (category 114, sub-id 3).
SFakeBytes SFakeNpcSpeech(uint32_t npcId, const std::string& text);
// A private line (category 114, sub-id 6) with the partner's name: incoming, said by the partner to
// the client's role; else the role's own line to the partner, echoed.
SFakeBytes SFakePrivateLine(const std::string& partner, bool incoming, const std::string& text);
SFakeBytes SFakeTaskMark(uint32_t npcId, uint8_t flags);
SFakeBytes SFakeTaskDialog(uint32_t dialogId, uint32_t npcRef, const std::string& text,
                           const std::vector<std::string>& options);
SFakeBytes SFakeTaskAdded(uint32_t taskId);
// A task taken away (sub 9): its id, the reason and its done count.
SFakeBytes SFakeTaskRemoved(uint32_t taskId, uint8_t reason, uint8_t doneCount);
// A task's progress (sub 8): its id, the parameter's index (0..4) and its new value.
SFakeBytes SFakeTaskProgress(uint32_t taskId, uint8_t index, int32_t value);
SFakeBytes SFakeCloseDialog();
// An activity switched on or off by the server (sub 12): its task id and the flag.
SFakeBytes SFakeActivitySwitch(uint16_t taskId, uint8_t enabled);
// The camp fire's activity, switched on at every entry.
constexpr uint16_t kFakeCampFireActivity = 3;
// A task's timer (sub 1): the task, the timer's index (0..4) and its value (seconds passed, or -2
// met, -1 failed).
SFakeBytes SFakeTaskTimer(uint32_t taskId, uint32_t index, int32_t value);
// A character's say in the task dialogue (sub 5): the speaker's template id and the text.
SFakeBytes SFakeTaskSay(uint16_t speaker, const std::string& text);
SFakeBytes SFakeTaskSync(const std::vector<uint32_t>& tasks);
SFakeBytes SFakeFightBegin(uint32_t fightId, int32_t seed, uint8_t syncType, const std::vector<SFakeFighter>& side1,
                           const std::vector<SFakeFighter>& side2);
SFakeBytes SFakeFighterRecord(const SFakeFighter& f);
SFakeBytes SFakeFightAct(uint8_t unit, uint16_t skill, const int32_t seeds[4]);
SFakeBytes SFakeFightFinishRound();
// A fighter's strategy (sub-id 5): the skill it readies, 0 to stop its wait.
SFakeBytes SFakeFightStrategy(uint8_t unit, uint16_t skill);
// One fighter as the server has it in a synchronise record.
struct SFakeSyncedUnit {
    uint8_t m_Unit = 0;
    bool m_Dead = false;
    int32_t m_Life = 0;
    uint16_t m_ActVal = 0;
};
// The fight synchronised (sub-id 6): its step, its seed, the entry whose fighter triggers next
// (-1: none) and the fighters.
SFakeBytes SFakeFightSync(uint16_t step, int32_t seed, int32_t current, const std::vector<SFakeSyncedUnit>& units);
SFakeBytes SFakeFightResult(int32_t result);
// The role's partner for the fights to come (sub-id 2): its slot (0 an ally, 1 a foe) and its
// combat data; sub-id 3 takes the slot's partner away.
SFakeBytes SFakePartner(uint8_t slot, const SFakeFighter& f);
SFakeBytes SFakePartnerGone(uint8_t slot);
// The server's answer to a character's cast (category 75): cancel it (or only free the role's
// next cast) and why, by the client's cast failure code (0 none, 1 silent).
SFakeBytes SFakeCastResult(uint32_t id, uint8_t cancel, uint8_t code);
// A character casts a skill at another (category 44), standing at x, y, z.
SFakeBytes SFakeNpcCastAt(uint32_t id, uint16_t skill, uint32_t targetId, uint32_t x, uint32_t y, int32_t z);
// A character dies (category 34) where it lies, facing dir, slain by the killer (0: none); death
// mode 0, the plain fall.
SFakeBytes SFakeNpcDeath(uint32_t id, uint32_t killerId, int32_t x, int32_t y, int32_t z, uint16_t dir);
// A character rises where it lies (category 62): its revive action.
SFakeBytes SFakeNpcRevive(uint32_t id);
// A character's life and mana (category 27).
SFakeBytes SFakeNpcLifeMana(uint32_t id, int32_t life, int32_t mana);
// A character's numeric values (category 29): key, value pairs.
SFakeBytes SFakeNpcNumerics(uint32_t id, const std::vector<std::pair<uint8_t, int32_t>>& values);
// One compound attribute of a character (category 30): its base and current parts.
SFakeBytes SFakeNpcAttribute(uint32_t id, uint8_t attribute, int32_t base, int32_t current);
// A body effect of the sample's effect table put on a character, or taken off it (category 61).
SFakeBytes SFakeNpcBodyEffect(uint32_t id, bool on, uint16_t effect);
// A character's figure parts changed (category 64): part kind, part record pairs; no body effect.
SFakeBytes SFakeNpcLook(uint32_t id, const std::vector<std::pair<uint8_t, uint8_t>>& parts);
// A ground object (category 112) thrown by a character (dropper) to its landing point: its
// obj.txt template, colour and kind (high four bits; the drop mode, low, 0: thrown at once).
SFakeBytes SFakeGroundObject(uint32_t id, uint16_t templateId, uint32_t dropper, const int32_t landing[3],
                             uint8_t colour, uint8_t kind, const std::string& name);
// A ground object taken away (category 113): reason 4 when the player picker picked it up.
SFakeBytes SFakeGroundObjectGone(uint32_t id, uint8_t reason, uint32_t picker);
SFakeBytes SFakeStatusOnSelf(uint32_t id, int16_t templateId);
// The status of that id taken off the character (category 92).
SFakeBytes SFakeStatusRemove(uint32_t id, uint32_t statusId);
// A status of the role's changed (category 93): kind 0 its life in ms, kind 1 its pile count.
SFakeBytes SFakeStatusChange(uint32_t statusId, uint8_t kind, int32_t value);
// A knock-back of a character where the server has it (category 32, no attacker): velocities in
// map units a step, gravity 0 for the default, the hurt kind in the low four bits.
SFakeBytes SFakeNpcKnockBack(uint32_t id, int32_t x, int32_t y, int32_t z, int16_t vx, int16_t vy, int16_t vz,
                             uint8_t kind);
// A character dodges where the server has it (category 35): its facing, the dodge's direction
// 0..3 and mode (0 plays the direction's own motion), and whether it starts at its first hold.
SFakeBytes SFakeNpcDodge(uint32_t id, uint16_t dir, uint8_t dodgeDir, uint8_t mode, int32_t x, int32_t y, int32_t z,
                         uint8_t fromHold);
// A character jumps from where the server has it (category 57): its facing, the jump's velocity in
// map units a step and its type byte (the jump type in the high four bits).
SFakeBytes SFakeNpcJump(uint32_t id, uint16_t dir, int32_t x, int32_t y, int32_t z, int16_t vx, int16_t vy, int16_t vz,
                        uint8_t type);
// A character's kind changed (category 71): 1 a foe, 2 one to talk to, 4 a thing of the scene.
SFakeBytes SFakeNpcType(uint32_t id, int32_t type);
// A character glides from where the server has it to a point, so many map units a step (category
// 52, mode 0).
SFakeBytes SFakeNpcGlide(uint32_t id, const int32_t from[3], const int32_t to[3], int32_t unitsPerStep);
// A character turns to a facing (categories 66 and 67 carry it first, 68 after two unused bytes).
SFakeBytes SFakeNpcFacing(uint8_t category, uint32_t id, uint16_t dir);
// Where the server has a character (category 63), for its server position marker.
SFakeBytes SFakeNpcServerPos(uint32_t id, int32_t x, int32_t y, int32_t z);
// Extra compound value i (0..1) of a character, its base and current parts (category 31).
SFakeBytes SFakeNpcExtraValue(uint32_t id, int i, int32_t base, int32_t current);
// A character casts a skill facing dir, standing at x, y, z (category 45: no target character).
SFakeBytes SFakeNpcCastToward(uint32_t id, uint16_t skill, uint16_t dir, uint32_t x, uint32_t y, int32_t z);
// An effect of the sample's effect table cast from a character at another (category 60; 0: none).
SFakeBytes SFakeNpcCastEffect(uint32_t id, uint16_t effect, uint32_t targetId);
// A character goes to a point (category 70): it runs there when it may, else it is put there.
SFakeBytes SFakeNpcMoveTo(uint32_t id, int32_t x, int32_t y, int32_t z);
// The server places a character (category 59) on the free ground by x, y, z; for the role the
// movie id (0: none) and whether to show its controls again.
SFakeBytes SFakeNpcPlace(uint32_t id, int32_t x, int32_t y, int32_t z, uint16_t movie, uint8_t showControls);
// A character plays motion act once as a special act (category 53), facing dir where the server
// has it: at rate 100, shown from its start, which a new order may cut.
SFakeBytes SFakeNpcSpecialAct(uint32_t id, uint8_t act, uint16_t dir, int32_t x, int32_t y, int32_t z);
// The server's place and frame of a character's current motion (category 72), its own velocity
// from there in map units a step.
SFakeBytes SFakeNpcActionFix(uint32_t id, uint8_t motion, uint8_t frame, int32_t x, int32_t y, int32_t z,
                             int16_t vx, int16_t vy, int16_t vz);
// A push on a mover channel of a character (category 69): velocity in map units a step, no
// acceleration.
SFakeBytes SFakeNpcPush(uint32_t id, uint8_t channel, int16_t vx, int16_t vy, int16_t vz);
// A character caught by another, its carrier (category 54, not riding): it hangs at the carrier's
// catch tag of that index and goes where the carrier goes.
SFakeBytes SFakeNpcCaught(uint32_t id, uint32_t carrierId, uint8_t tag);
// A caught or riding character set down at x, y, z (category 56).
SFakeBytes SFakeNpcSetDown(uint32_t id, int32_t x, int32_t y, int32_t z);
// The server's correction of a character's jump (category 58): where it is, the jump's velocity
// from there and the jump motion's frame.
SFakeBytes SFakeNpcJumpFix(uint32_t id, int32_t x, int32_t y, int32_t z, int16_t vx, int16_t vy, int16_t vz,
                           uint8_t frame);
// A character leaps, if not in the air already, and casts a skill facing dir from the air
// (category 46, no target character), where the server has it; the leap's velocity and type as
// in a jump.
SFakeBytes SFakeNpcJumpCast(uint32_t id, uint16_t skill, uint16_t dir, uint32_t x, uint32_t y, int32_t z, int16_t vx,
                            int16_t vy, int16_t vz, uint8_t type);
// A character appears at a spawn point of the map's spawn table (category 25), which gives its
// template, level and facing.
SFakeBytes SFakeNpcAppearAtSpawn(uint32_t id, uint16_t spawn, uint32_t x, uint32_t y, uint16_t z);
// A caught character let go where it is (category 55).
SFakeBytes SFakeNpcAttachDone(uint32_t id);
// A character runs to x, y facing dir (categories 37, 39 and 41: the plain run, the one the
// figure walks where it can, and the one that keeps its course).
SFakeBytes SFakeNpcRunAs(uint8_t category, uint32_t id, uint16_t dir, uint32_t x, uint32_t y);
// A character runs to x, y facing dir along the server's route of that length (categories 38, 40
// and 42, as 37, 39 and 41).
SFakeBytes SFakeNpcRunRoute(uint8_t category, uint32_t id, uint16_t dir, uint32_t x, uint32_t y, uint16_t length);
// A running character stops where it is (category 43).
SFakeBytes SFakeNpcStopRun(uint32_t id);
// A character turns on the spot to dir where the server has it (category 36), its turn's two
// bytes.
SFakeBytes SFakeNpcTurnAct(uint32_t id, uint16_t dir, uint8_t a, uint8_t b, int32_t x, int32_t y, int32_t z);
// A casting character turns its cast to dir (category 47), or where the server has it (48).
SFakeBytes SFakeNpcCastTurn(uint32_t id, uint16_t dir, uint16_t value);
SFakeBytes SFakeNpcCastTurnAt(uint32_t id, uint16_t dir, uint16_t value, int32_t x, int32_t y, int32_t z);
// A character's skill hit at a target (category 50), or where the server has the caster (49).
SFakeBytes SFakeNpcSkillHit(uint32_t id, uint16_t skill, uint32_t targetId);
SFakeBytes SFakeNpcSkillHitAt(uint32_t id, uint16_t skill, uint32_t targetId, int32_t x, int32_t y, int32_t z);
// A casting character pushed from where the server has it (category 51), in map units a step, as
// far as distance (0: no limit).
SFakeBytes SFakeNpcCastPush(uint32_t id, int32_t x, int32_t y, int32_t z, int32_t px, int32_t py, int16_t distance);
// A missile in flight from its caster toward a target (category 80): direction in 16.16, speeds
// in map units a step.
SFakeBytes SFakeMissile(uint32_t id, uint16_t templateId, uint16_t skill, const int32_t pos[3], const int32_t dir[3],
                        int16_t speed, int16_t zSpeed, uint32_t caster, uint32_t target);
// A missile's end as the server decides it (category 83): mode 2 explodes, 1 ends it on the
// character, 0 ends it as blocked.
SFakeBytes SFakeMissileEnd(uint32_t id, uint8_t mode, uint32_t npcId);
// The instance records (category 127): a level record of a map (its star level and day and
// total completion counts) and a group's record (open, its reward flags, no hero resets).
SFakeBytes SFakeInstanceLevel(uint16_t map, uint8_t level, uint8_t star, uint16_t day, uint16_t total);
SFakeBytes SFakeInstanceGroup(uint16_t group, bool open, uint16_t rewardFlags = 0);
// A friend who can be called into an instance, as the assist list (category 127 sub-id 3) lists
// him: his power, the calls he has left and the friendship points a call gives.
struct SFakeAssist {
    std::string m_Name;
    int32_t m_Power = 0, m_Calls = 0, m_Points = 0, m_Skill = 0;
    uint8_t m_Prof = 0;
};
// The assist list of one kind: every entry is of that kind.
SFakeBytes SFakeInstanceAssists(uint8_t kind, const std::vector<SFakeAssist>& friends);
// The list of friends the hollow's offer may call (kind 1): the Archer and the Guide.
constexpr uint8_t kFakeAssistKind = 1;
std::vector<SFakeAssist> SFakeHollowAssists();
// The group's reward flag of its normal level's star reward taken, and what it gives.
constexpr uint16_t kFakeNormalStarTaken = 1;
constexpr int32_t kFakeStarReward = 20;
// The sample's instance group, the glade's hollow, whose one map is the glade.
constexpr uint16_t kFakeInstanceGroup = 1;
// The script call S2C[id] that answers "ReqIsCanE" with the instance maps the role may enter now
// (none, one signed map id each).
constexpr uint32_t kFakeS2CCanEnters = 12;
// A script call S2C[id] with signed integer arguments (category 2).
SFakeBytes SFakeScriptCall(uint32_t id, const std::vector<int32_t>& args);
// The script call S2C[id] that takes the role out of the world back to the role list (the
// client's "./scripts/s2crpc.lua" maps it).
constexpr uint32_t kFakeS2CBackToRoles = 4;
// Task messages (category 115): a task value (index 1..1024) and a task's done count.
SFakeBytes SFakeTaskValue(uint16_t index, int32_t value);
SFakeBytes SFakeTaskDoneCount(uint32_t taskId, uint8_t count);
// One member of a team as the team records list it (category 116).
struct SFakeTeamMember {
    uint32_t m_Id = 0;
    uint8_t m_Prof = 0, m_Sex = 0, m_Role = 0, m_Group = 1;
    std::string m_Name;
};
// The role joined a team: the team id, the role's own role in it (2 captain), its group and the
// other members.
SFakeBytes SFakeTeamJoined(uint32_t teamId, uint8_t role, uint8_t group, const std::vector<SFakeTeamMember>& members);
// A member joined the role's team (sub-id 0).
SFakeBytes SFakeTeamMemberJoined(const SFakeTeamMember& member);
// Where a member is and how it fares (sub-id 2): level, life and mana in percent, map template and
// line, position in map units.
struct SFakeMemberState {
    uint8_t m_Level = 0, m_Life = 100, m_Mana = 100, m_Map = 0, m_Line = 0;
    int32_t m_X = 0, m_Y = 0, m_Z = 0;
};
SFakeBytes SFakeTeamMemberState(uint32_t id, const SFakeMemberState& state);
// A member moved into another sub-group of the team (sub-id 5).
SFakeBytes SFakeTeamMemberGroup(uint32_t id, uint8_t group);
// A friend as the friend records (category 117) list it: in the friends' group (1) or among the
// recent contacts (group 3), with the day's fatigue gifts: given to it, whether one may be
// exchanged with it, one it sent waiting and that one collected.
struct SFakeFriend {
    std::string m_Name;
    uint8_t m_Online = 0, m_Prof = 0, m_Level = 1;
    uint32_t m_Group = 1;
    uint16_t m_GiftsGiven = 0;
    uint32_t m_CanGift = 0, m_GiftWaiting = 0, m_GiftTaken = 0;
};
// The whole friend list (sub-id 0), no groups of the player's own; one friend added (sub-id 1); and
// a friend's state (sub-id 2: going on or offline), no recent contact.
SFakeBytes SFakeFriendList(const std::vector<SFakeFriend>& friends);
SFakeBytes SFakeFriendAdded(const SFakeFriend& f);
SFakeBytes SFakeFriendState(const SFakeFriend& f);
// A fatigue gift of a friend's: collected by the role (sub-id 4) or sent to the friend (sub-id 5).
SFakeBytes SFakeFriendGift(uint8_t sub, const std::string& name);
// A one-byte value of the friend records: the friend places bought (sub-id 8) or the fatigue
// gifts collected today (sub-id 11).
SFakeBytes SFakeFriendValue(uint8_t sub, uint8_t value);
// The players asking to be the role's friend (sub-id 10), the whole list: each name with its level
// and two values left 0.
SFakeBytes SFakeFriendRequests(const std::vector<SFakeFriend>& askers);
// Another player's equipment shown (category 106, view kind 0, value 0): the player's name,
// profession, level, figure and description, no extra data, and one item worn in a slot.
SFakeBytes SFakeEquipView(const SFakeFriend& who, const std::string& desc, uint32_t slot, const SFakeItem& item);
// One item shown (category 105): its id, its head and its record (the stack count, no durability,
// no trailing bytes).
SFakeBytes SFakeItemView(const SFakeItem& item);
// Mail records (category 118): the new-mail count, a new mail's notice and a page of the mail list;
// a mail opened with its text and attachments, its money taken and one attachment taken.
struct SFakeMail {
    uint32_t m_Id = 0;
    std::string m_Sender, m_Title;
    int32_t m_SecondsLeft = 0;
    bool m_Read = false;
    std::string m_Text;
    int32_t m_Money = 0;
    std::vector<SFakeItem> m_Items;  // at most six, taken first to last
};
SFakeBytes SFakeNewMailCount(int16_t count);
SFakeBytes SFakeNewMail(const std::string& sender, const std::string& title);
SFakeBytes SFakeMailList(uint8_t page, int16_t total, const std::vector<SFakeMail>& mails);
SFakeBytes SFakeMailOpened(const SFakeMail& mail);
SFakeBytes SFakeMailMoneyTaken(uint32_t mailId);
SFakeBytes SFakeMailItemTaken(uint32_t mailId);

// Market records: an auction page (category 119, sub-id 0) of lots, each an item record of 81
// bytes; an item-mall search result (category 121, sub-id 0) of goods; the game-master questions
// (category 123, sub-id 0) with their answers.
struct SFakeLot {
    uint32_t m_Id = 0;
    std::string m_Seller;
    SFakeItem m_Item;
    int32_t m_Bid = 0, m_Buyout = 0, m_SecondsLeft = 0;
};
SFakeBytes SFakeAuctionPage(int16_t page, int16_t pages, uint8_t mine, const std::vector<SFakeLot>& lots);
// A page of wanted items (category 119, sub-id 1): each names its item template as text
// ("genre,detail,particular,level").
struct SFakeWanted {
    uint32_t m_Id = 0;
    std::string m_Owner, m_Template;
    uint8_t m_Colour = 1;
    int32_t m_SecondsLeft = 0, m_Price = 0;
};
SFakeBytes SFakeWantedPage(int16_t page, int16_t pages, const std::vector<SFakeWanted>& wanted);
struct SFakeWare {
    uint32_t m_SellId = 0;
    std::string m_Name;
    int32_t m_Template[4] = {0, 0, 0, 0};
    int16_t m_Count = 1;
    uint8_t m_Tag = 0, m_Cut = 100;
    int16_t m_Price = 0;
    // The purchase time limit (-1: none) and the total and personal count limits (0xFFFF: none).
    int32_t m_TimeLimit = -1;
    uint16_t m_TotalLimit = 0xFFFF, m_PersonalLimit = 0xFFFF;
};
SFakeBytes SFakeMallGoods(uint8_t kind, const std::vector<SFakeWare>& goods);
// One offer of a mall price list: what it costs in money and what it gives in the mall's currency.
struct SFakeMallPrice {
    uint32_t m_SellId = 0, m_Money = 0;
    int32_t m_IbPrice = 0;
    uint32_t m_IsSelf = 0;
};
// A price list (category 121): sub-id 1 for money, 2 for the mall's currency; at most twelve offers.
SFakeBytes SFakeMallPrices(uint8_t subId, const std::vector<SFakeMallPrice>& offers);
struct SFakeQuestion {
    uint32_t m_Id = 0, m_Kind = 0;
    std::string m_Question, m_Answer;
    uint8_t m_Rating = 0;  // the player's rating of the answer
};
// At most ten questions (a page); value V is the page they are from.
SFakeBytes SFakeGmQuestions(int16_t total, const std::vector<SFakeQuestion>& questions, int16_t page = 0);
// A notice of the world to the role (category 114, sub-id 1).
SFakeBytes SFakeNotice(const std::string& text);
// The notice's text that answers a private line to a player who is not in the game: the line
// reached no one.
std::string SFakeNotInGame(const std::string& name);
// The player's league as every entry sends it (category 122, sub-id 0), and its bulletin (sub-id 4).
SFakeBytes SFakeLeagueInfo();
SFakeBytes SFakeLeagueBulletin(const std::string& text);
// One page of the league's members (sub-id 24): the page, the pages and how many are online go as
// the list's three values.
struct SFakeLeagueMember {
    std::string m_Name;
    uint8_t m_Level = 1;
    uint32_t m_LastOnline = 0;  // 0 while online
};
SFakeBytes SFakeLeagueMembers(uint8_t page, uint8_t pages, const std::vector<SFakeLeagueMember>& members);
// A rank page (category 120, sub-id 0) of record kind 0 not to be cached: each row its position, a
// name and a score (value C).
struct SFakeRankRow {
    uint16_t m_Rank = 0;
    std::string m_Name;
    int32_t m_Score = 0;
};
SFakeBytes SFakeRankPage(uint16_t list, int32_t label, uint32_t key, const std::vector<SFakeRankRow>& rows);
// An instance's record of the ranks (category 120): its first kill (sub-id 3) or its best time
// (sub-id 1), under the key (instance << 16 | kind), with the time value and at most five members,
// each a name and whether he led.
struct SFakeInstRankMember {
    std::string m_Name;
    bool m_Captain = false;
};
SFakeBytes SFakeInstRankRecord(bool firstKill, uint32_t key, uint32_t time, const std::vector<SFakeInstRankMember>& members);
// The month's sign-ins (category 125): the month value, whether the list counts, whether a
// sign-in just succeeded, and the times (Unix seconds), at most 31.
SFakeBytes SFakeSignupMonth(uint32_t month, bool list, bool success, const std::vector<uint32_t>& times);
// A role-enter record one byte short of the length the table fixes.
SFakeBytes SFakeBadLengthRecord();
// A chat line (category 114, sub-id 5) whose text runs to the record's end without its NUL: within
// the length table, refused by the chat module, the link kept.
SFakeBytes SFakeCutChatLine();
// A compressed bundle whose body is no LZO stream.
SFakeBytes SFakeBadBundle();

// A player's character's team id (numeric value 0): the same on every screen that sees him.
constexpr uint8_t kFakeNumericTeamId = 0;
// The role's character's broadcast flags (numeric value 1) as the server keeps them: those a player's
// character starts with (0x190, and 0x8, its collision body), and 0x4 while in fight state.
constexpr uint8_t kFakeNumericBroadcast = 1;
constexpr int32_t kFakeRoleBroadcast = 0x198, kFakeFightStateBit = 0x4;
// The role's gear (SFakeWorld::SetGear): the charm and the ruby, the gems' genre, the sample
// scripts' named call that sets a gem into a gear's slot and the script call S2C[id] that tells
// the client the gem is set.
constexpr uint32_t kFakeCharmId = 5005, kFakeRubyId = 5006;
// The charm's durability left once a fight wore it (the sample's charm holds 100 whole).
constexpr int32_t kFakeCharmDurabilityLeft = 80;
constexpr uint8_t kFakeRubyGenre = 5;
constexpr const char* kFakeInlayCall = "ReqInlay";
// The reason the removal record gives for a task the player gave up.
constexpr uint8_t kFakeTaskGivenUp = 2;
// The reason it gives for a task handed in and rewarded.
constexpr uint8_t kFakeTaskHandedIn = 1;
// The crafting request and what the smithy's two recipes take and give: the ruby's from ore, the
// charm's from a ruby and a herb the player chose.
constexpr const char* kFakeCraftCall = "ReqComp";
constexpr int32_t kFakeCraftCost = 10;
constexpr uint16_t kFakeCraftOre = 2;
constexpr uint32_t kFakeCraftedId = 5010;
constexpr int32_t kFakeCharmCost = 15;
constexpr uint32_t kFakeCraftedCharmId = 5011;
constexpr uint32_t kFakeS2CInlaid = 5;
// The charms' might (their base attribute's value): the worn one's, and the crafted one's, which
// comes with two gem slots, the ruby it was made of in the first: the script call
// kFakeS2CGemSlots (item id, slots, the first slot's gem genre, detail, particular, level).
constexpr int32_t kFakeCharmMight = 10, kFakeCraftedCharmMight = 12;
constexpr int32_t kFakeCraftedCharmSlots = 2;
constexpr uint32_t kFakeS2CGemSlots = 14;
// The role's bound money in the bag as it enters, and what the errand's reward adds to it.
constexpr int32_t kFakeBindMoney = 30, kFakeErrandBindReward = 20;
// The gem room's cells beyond the sixteen open at start that the server may open, the sample
// scripts' named call that asks for some and the script call S2C[id] that opens them (how many).
constexpr int32_t kFakeGemRoomMore = 48;
constexpr const char* kFakeGemRoomCall = "ReqGemRoom";
constexpr uint32_t kFakeS2CGemRoom = 15;
// The role's second skill, outside the using slots: it rises from level 1 to its top, level 2, for
// one skill point. "SkillLvUp" of it is answered by the script call kFakeS2CSkillLevelUp (id).
constexpr uint16_t kFakeRisingSkill = 4;
constexpr uint8_t kFakeRisingSkillTop = 2;
constexpr uint32_t kFakeS2CSkillLevelUp = 6;
// A reset of the skill points ("ReqSRst") costs kFakeSkillResetCost money, and as much more for
// each reset before it (the sample's price); the server takes the money, sets the rising skill
// back to level 1 with its point refunded and answers by the script call kFakeS2CSkillReset, with
// which the client resets its own list.
constexpr int32_t kFakeSkillResetCost = 5;
constexpr uint32_t kFakeS2CSkillReset = 16;
// The role's charged skill, held in the third slot of its first using group (cell 2): the cast
// gathers while the slot is held and goes off when it is let go.
constexpr uint16_t kFakeChargedSkill = 5;
constexpr uint8_t kFakeChargedSkillCell = 2;
// The bag's cells (the sample's box size) and the stack the sample's items pile up to.
constexpr uint8_t kFakeBagCells = 24;
constexpr uint8_t kFakeWarehouseCells = 12;
// The role's VIP level (its character's numeric value 5) and what its level's gift gives, which
// player attribute 10 marks taken.
constexpr uint8_t kFakeNumericVip = 5, kFakeAttrVipGifts = 10;
constexpr int32_t kFakeVipLevel = 1;
constexpr int32_t kFakeVipGiftMoney = 50;
constexpr uint16_t kFakeStack = 20;
// The role's fatigue, the same at every entry.
constexpr int32_t kFakeFatigue = 80;
// The login road: accepts every login, lists the one role and lets it enter the game. With the
// held state on, every entry is followed by the role's information, fatigue and shortcut bar
// (its first slot holding the skill of its first skill slot), skills, formation, bag, money and tasks and
// the start-game record, so a role that enters again (a reconnect) finds what it had.
// Thread rule: every operation may be called from any thread.
class SFakeWorld {
public:
    explicit SFakeWorld(std::string role, uint32_t id = kFakeRoleId)
        : m_Id(id), m_Role(role), m_Listed{SFakeListedRole{std::move(role), 0, 10}}
    {
    }

    void SetSendState(bool on) { m_SendState = on; }
    bool GetSendState() const { return m_SendState.load(); }
    // Answers login record 0, role creation 1, deletion 2, selection 3 and renaming 5; true when
    // it sent the entry into the game. A new role joins the account's list (a name taken or a
    // fourth role is refused); selecting it plays the world as that role, at its own level. A
    // deleted role stays listed with its deletion pending (any password is taken: the accounts
    // here have none); a renamed one is listed under its new name (a name taken is refused). The
    // records `after` makes follow the entry's own, and the entry counts once all of them went
    // out: whatever waits for the entry (a scenario step) sends behind them, never among them.
    bool Answer(SFakeGameServer& server, const SFakeRecord& rec,
                const std::function<std::vector<SFakeBytes>()>& after = nullptr);
    // The records of an entry into the game at x, y on the meadow, in their order: the role, one
    // bundle with its character, the enter-game record and the social and item records, then the
    // held state when it is on.
    std::vector<SFakeBytes> EntryRecords(uint32_t x, uint32_t y);
    // Answers the role's "ReqTrans" toward one of the sample world's maps with the enter-map record
    // of that map; true (and the map) when it did.
    bool AnswerTravel(SFakeGameServer& server, const SFakeRecord& rec, uint16_t* map);
    // Answers the role's way out of the world: "ReqLgRoLs" with the script call that takes the
    // role back to the role list, then the role list; "ReqLgout" by closing the link, as a server
    // ends a session it logged out. True (with what it did in what) when it answered.
    bool AnswerLeave(SFakeGameServer& server, const SFakeRecord& rec, std::string& what);
    // Answers the client's move record (category 11) of a whole stack from one bag cell to an
    // empty one, and of the worn charm (with the gear) out of its slot into an empty bag cell and
    // back, with the item-moved record and keeps the item there; false (with why in what) for any
    // other move, which is refused.
    bool AnswerItemMove(SFakeGameServer& server, const SFakeRecord& rec, std::string& what);
    // Answers the client's split record (category 12): part of a bag stack into an empty bag cell,
    // as a new item there (the stack's count sent again first); false (with why in what) for any
    // other split, which is refused.
    bool AnswerItemSplit(SFakeGameServer& server, const SFakeRecord& rec, std::string& what);
    // Answers the client's throw record (category 13) of a bag item: the item goes (removed,
    // reason 4: thrown away); false (with why in what) for an item the bag does not hold.
    bool AnswerItemThrow(SFakeGameServer& server, const SFakeRecord& rec, std::string& what);
    // Answers "Sell" (item id 'u', count 'i') of a bag item: the count leaves its stack (the stack's
    // count sent again, or the item removed with reason 0 when all of it went) and the sample
    // tables' sell price for each comes into the bag (the money record). False (with why in what)
    // for an item the bag does not hold or a count it does not have.
    bool AnswerSell(SFakeGameServer& server, const SFakeRecord& rec, std::string& what);
    // Answers "SkillLvUp" (id 'u', value 'i') of kFakeRisingSkill below its top with a skill point
    // to pay: the point goes, the skill's level rises (both kept for the next entry) and the script
    // call kFakeS2CSkillLevelUp (id) has the client raise it. False (with why in what) otherwise.
    bool AnswerSkillLevelUp(SFakeGameServer& server, const SFakeRecord& rec, std::string& what);
    // Answers "ReqSRst" while the role's money pays the reset's price (see kFakeSkillResetCost).
    bool AnswerSkillReset(SFakeGameServer& server, const SFakeRecord& rec, std::string& what);
    uint8_t GetRisingSkillLevel();
    // Answers "ReqEnterInst" of the sample's group (sub 0, the normal level): the role enters the
    // glade's instance where travellers arrive and its level record counts the entry; true (with
    // what it did in what) when it did.
    bool AnswerInstance(SFakeGameServer& server, const SFakeRecord& rec, std::string& what);
    // Takes "ReqSelIsLv", the level a team's captain chose in the instance choice (0 normal, 1 hero,
    // 2), and keeps it; nothing is sent back, the role has no team to tell. True (with what in what)
    // when it took it, false for another call or a level out of range (told in what).
    bool AnswerInstanceLevel(const SFakeRecord& rec, std::string& what);
    int32_t GetChosenInstanceLevel();
    // Takes "ReqSelIsMd", the mode a team's captain chose in the instance choice (0 or 1), and keeps
    // it for the next entry, which tells it; nothing is sent back. True (with what in what) when it
    // took it, false for another call or a mode out of range (told in what).
    bool AnswerInstanceMode(const SFakeRecord& rec, std::string& what);
    int32_t GetChosenInstanceMode();
    // Answers "ReqIsCanE" (no values) with the friends who can be called in (SFakeHollowAssists)
    // and the script call kFakeS2CCanEnters: the hollow's map while the role is outside it and its
    // group open, none inside it. True (with what it told in what) when it answered; false with
    // why in what for a call of another shape.
    bool AnswerCanEnter(SFakeGameServer& server, const SFakeRecord& rec, std::string& what);
    // Answers "LInst" of a role in the glade's instance: it leaves for the glade where travellers
    // arrive, and the hollow opens to it again. True (with what it did in what) when it left;
    // false with why in what when the role is in no instance.
    bool AnswerLeaveInstance(SFakeGameServer& server, const SFakeRecord& rec, std::string& what);
    // Answers "ReqStarRwd" (group 'u', kind 'i') of the hollow's normal level (kind 0) once the role
    // entered it (its star) and before the reward was taken: kFakeStarReward money into the bag and
    // the group's record with kFakeNormalStarTaken. True (with what it did in what) when it gave it;
    // false with why in what otherwise.
    bool AnswerStarReward(SFakeGameServer& server, const SFakeRecord& rec, std::string& what);
    // Entries into the game that Answer sent so far.
    int GetEntryCount() const { return m_Entries.load(); }
    // The server's record count just after the role selection of the last entry: what the client
    // sent from then on came once it was in the game, however late a watcher saw the entry.
    size_t GetEntryMark() const { return m_EntryMark.load(); }
    // The role the world is played as: the last one selected.
    std::string GetRole();
    // Whether the last entry was the first of a role made in this run (its state marks it).
    bool GetEntryWasFirst();
    std::vector<SFakeListedRole> GetListedRoles();
    uint32_t GetId() const { return m_Id; }

    void SetLevel(uint8_t level);
    uint8_t GetLevel();
    // The calling of the role played (its listed calling), and a new one for it.
    uint8_t GetProf();
    void SetProf(uint8_t prof);
    void SetExp(uint64_t exp);
    void SetSkillPoints(int32_t points);
    void PutItem(const SFakeItem& item);
    std::vector<SFakeItem> GetItems();
    void SetMoney(int32_t money);
    int32_t GetMoney();
    int32_t GetWarehouseMoney();
    // The money record (category 103) of what the bag and the warehouse hold.
    SFakeBytes MoneyRecord();
    // The bag's bound money (kFakeBindMoney at start), sent with the role's state, and its record
    // (category 104).
    void SetBindMoney(int32_t money);
    int32_t GetBindMoney();
    SFakeBytes BindMoneyRecord();
    // Answers "StoreG" (direction 'u': 1 bag to warehouse, 0 back; amount 'i'), which the client
    // sends once it moved the money itself: the move is kept when the source holds the amount, and
    // the money record goes back either way, so a refused move is undone. True (with what it did
    // in what) when it moved; false with why in what when it refused.
    bool AnswerStoreMoney(SFakeGameServer& server, const SFakeRecord& rec, std::string& what);
    // Answers "StoreBG", the same for the bound money, with the bound money record (category 104)
    // of the bag and the warehouse.
    bool AnswerStoreBindMoney(SFakeGameServer& server, const SFakeRecord& rec, std::string& what);
    int32_t GetWarehouseBindMoney();
    // Answers the sample scripts' named call kFakeGemRoomCall (how many cells 'i') that asks for
    // more of the gem room: up to the room's last cell it opens them, told by the script call
    // kFakeS2CGemRoom (how many); more than the room has left, or fewer than one, is refused.
    bool AnswerGemRoom(SFakeGameServer& server, const SFakeRecord& rec, std::string& what);
    // Takes the item into the bag as a server does: onto the first stack of its kind it fits on,
    // else into the first free cell; the item becomes the bag's item that holds it. False when
    // the bag has no room.
    bool TakeIntoBag(SFakeItem& item);
    // Answers "ReqArange" of the bag (place 1) as the client arranges it after asking: stacks of
    // one kind merged (kFakeStack a stack), then the items from the first cell on by template,
    // the larger stack first. The client moves its own items, so nothing is sent; true (with
    // the bag as it is now in what) when it arranged.
    bool AnswerArrange(const SFakeRecord& rec, std::string& what);
    // Answers "ReqVipGift" of the role's VIP level (kFakeVipLevel), once: the level's bit in the
    // gifts-taken mask (player attribute 10) and the gift, kFakeVipGiftMoney money into the bag.
    // True (with what it did in what) when it gave the gift.
    bool AnswerVipGift(SFakeGameServer& server, const SFakeRecord& rec, std::string& what);
    // Answers "ReqSwFight": the role's fight state turns over, and the server sends its character's
    // broadcast flags (numeric value 1) with the fight bit as it now stands. True (with the state in
    // what) when it answered. Every entry starts the role at ease.
    bool AnswerSwFight(SFakeGameServer& server, const SFakeRecord& rec, std::string& what);
    // The role's gear, sent with the held state: a charm worn in equipment slot 3 with one empty gem
    // slot, and a ruby in its gem room.
    void SetGear(bool on);
    // What the role throws away is kept in the warehouse's first free cell (of twelve), from where
    // the bag may take it back.
    void SetKeepsThrown(bool on);
    // Answers kFakeInlayCall (gear item id, slot, gem item id) that sets the ruby into the charm's
    // slot 0, once: the ruby leaves the gem room and the script call kFakeS2CInlaid (gear id, slot,
    // the gem's genre, detail, particular, level) sets it there; it comes again with every entry.
    // True (with what it did in what) when it set it; false with why in what when it refused.
    bool AnswerInlay(SFakeGameServer& server, const SFakeRecord& rec, std::string& what);
    // Answers kFakeCraftCall (entry 'i', source id 'u', seven material ids 'u', two numbers 'u') of
    // the smithy's entries. Entry 0: two iron ore of the first material's stack and kFakeCraftCost
    // money go, and a ruby (kFakeCraftedId) comes into the bag. Entry 1: the source, a ruby of the
    // bag, one herb of the one herb stack among the materials (nothing else chosen) and
    // kFakeCharmCost money go, and a charm (kFakeCraftedCharmId) comes into the bag, its gem slots
    // after it (kFakeS2CGemSlots). True (with what it did in what) when it crafted; false with why
    // in what when it refused.
    bool AnswerCompound(SFakeGameServer& server, const SFakeRecord& rec, std::string& what);
    // Answers the role's chat line (record 15, sub-id 0) as a server does: the line comes back in
    // its channel under the role's name.
    bool AnswerChat(SFakeGameServer& server, const SFakeRecord& rec, std::string& what);
    bool GetCharmGemSet();
    // The fight wore the role's charm down to the durability given (of its template's 100): the
    // attribute change for the client, kept for every later entry. False without the role's gear.
    bool WearCharm(SFakeGameServer& server, int32_t durability);
    void AddTask(uint32_t task);
    // The task leaves the tasks held (handed in); false when the role held no such task.
    bool RemoveTask(uint32_t task);
    bool HoldsTask(uint32_t task);
    // Answers "ReqAbandonT" (task 'u') of a task the role holds: the task leaves the held state and
    // the removal record (reason kFakeTaskGivenUp, done count 0) takes it from the client. True (with
    // what it did in what) when it took the task away; false with why in what when the role holds
    // no such task.
    bool AnswerAbandon(SFakeGameServer& server, const SFakeRecord& rec, std::string& what);
    // Takes "CancelRcv" (task 'u'), a task offer the player put off: nothing changes and nothing is
    // sent (the giver offers it again at the next talk). True (with what in what) for a task id;
    // false with why in what for a call of another shape.
    bool AnswerOfferPutOff(const SFakeRecord& rec, std::string& what);
    // The held state as records, in the order they are sent after an entry.
    std::vector<SFakeBytes> StateRecords();

private:
    bool CraftRuby(SFakeGameServer& server, const SFakeRecord& rec, std::string& what);
    bool CraftCharm(SFakeGameServer& server, const SFakeRecord& rec, std::string& what);
    void Create(SFakeGameServer& server, const SFakeRecord& rec);
    void Delete(SFakeGameServer& server, const SFakeRecord& rec);
    void Rename(SFakeGameServer& server, const SFakeRecord& rec);
    void Select(const std::string& name);

    const uint32_t m_Id;
    std::atomic<bool> m_SendState{false};
    std::atomic<int> m_Entries{0};
    std::atomic<size_t> m_EntryMark{0};
    // The map the role stands on, as the server sent it: a return to the meadow from the glade
    // comes out by the meadow's gate.
    std::atomic<uint16_t> m_OnMap{kFakeMapTemplate};
    std::mutex m_Mutex;  // guards the held state below
    std::string m_Role;
    std::vector<SFakeListedRole> m_Listed;  // the played role's level is m_Level's
    uint8_t m_Level = 10;
    bool m_FirstLogin = false;  // the played role's entry is its first, until its state is sent
    bool m_EntryWasFirst = false;
    uint64_t m_Exp = 0;
    int32_t m_SkillPoints = 0;
    uint8_t m_RisingSkillLevel = 1;
    int32_t m_SkillResets = 0;
    const uint32_t m_Created = 1765000000;  // the role's creation time (Unix seconds)
    std::vector<SFakeItem> m_Items;
    int32_t m_Money = 1000;
    int32_t m_Warehouse = 0;
    int32_t m_BindMoney = kFakeBindMoney;
    int32_t m_BindWarehouse = 0;
    int32_t m_GemRoomOpened = 0;
    uint32_t m_VipGifts = 0;  // bit n - 1: the gift of VIP level n taken
    std::vector<uint32_t> m_Tasks;
    uint16_t m_InstanceEntries = 0;
    int32_t m_ChosenInstanceLevel = 0;
    int32_t m_ChosenInstanceMode = 0;
    bool m_InInstance = false;  // entered the glade's instance and not left it
    uint16_t m_GroupRewards = 0;  // the hollow's reward flags
    bool m_Fighting = false;
    bool m_Gear = false;
    bool m_KeepsThrown = false;
    bool m_CharmGem = false;  // the ruby set into the charm
    bool m_CharmWorn = true;  // in its slot; else among the bag's items
    int32_t m_CharmDurability = -1;  // negative: whole, as its template has it
};
