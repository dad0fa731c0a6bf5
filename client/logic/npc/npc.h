// The character object: every character of the world (players, monsters, dialogue characters,
// creatures, scene objects) lives in one slot of the NPC module's pool and is addressed by pool
// index plus id. A plain class: no virtual operations.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "base/logic_math.h"
#include "client/logic/npc/npc_action.h"
#include "client/logic/npc/npc_ai.h"
#include "client/logic/npc/npc_combat_ef.h"
#include "client/logic/npc/npc_handle.h"
#include "client/logic/npc/npc_represent.h"
#include "client/logic/npc/npc_status_list.h"
#include "client/logic/player/compound_var.h"
#include "client/logic/player/skill_list.h"

class SCombatUnit;
class SRecordValues;
struct SRecordArea;
class SItem;
class SNpc;
class SOutput;
struct SDefPlayerRwder;
struct SMotionCtrlKeyFrame;
struct SNpcMotion;
namespace SNpcRecords {
struct SEnter;
struct SAppear;
struct SAppearAtSpawn;
struct SNumerics;
struct SMasked;
struct SHurt;
struct SDeath;
struct SDodge;
struct STurnAction;
struct SRunChecked;
struct SCastAt;
struct SCastAtTarget;
struct SJumpCast;
struct SCastDir;
struct SCastDirAt;
struct SSkillHitAt;
struct SCastPush;
struct SSpecialAct;
struct SAttach;
struct SJump;
struct STransfer;
struct SCastEffect;
struct SBodyEffect;
struct SPosOnly;
struct SLook;
struct SMoverChannel;
struct SActionFix;
}  // namespace SNpcRecords

// Attribute changes of a preview: 14 pairs of (per-mille, add): run speed, attack speed, life
// limit, (not applied), explode resist, explode, ministun twice, physical attack twice, physical
// defence, magic attack twice, magic defence.
struct SNpcAttrParam {
    enum { PAIRS = 14 };
    int32_t m_Values[2 * PAIRS] = {};
};

// Character kinds (npc_type_*).
enum { NPC_TYPE_PLAYER = 0, NPC_TYPE_NORMAL = 1, NPC_TYPE_DIALOGER = 2, NPC_TYPE_CREATURE = 3, NPC_TYPE_SCENEOBJ = 4,
       NPC_TYPE_NUM = 5 };

// Compound attributes (npc_ca_*).
enum {
    NPC_CA_LIFEUPLIMIT = 0,
    NPC_CA_ATTACK_BEGIN = 1,
    NPC_CA_ATTACK_END = 2,
    NPC_CA_DEFENSE_BEGIN = 3,
    NPC_CA_DEFENSE_END = 4,
    NPC_CA_EXPLODE = 5,
    NPC_CA_EXPLODERESIST = 6,
    NPC_CA_IGNORE_RESIST = 7,
    NPC_CA_DEC_DMG = 8,
    NPC_CA_BREAK = 9,
    NPC_CA_BREAK_RST = 10,
    NPC_CA_MINISTUN = 11,
    NPC_CA_MINISTUNRESIST = 12,
    NPC_CA_RUNSPEED = 13,
    NPC_CA_WALKSPEED = 14,
    NPC_CA_ATTACKSPEED = 15,
    NPC_CA_NUM = 16,
};

// Numeric values synchronised by the server.
enum { NPC_NUM_TEAMID = 0, NPC_NUM_BROADCAST = 1, NPC_NUM_ACTSPEED = 2, NPC_NUM_FIGUREID = 3, NPC_NUM_SPAWNPOINT = 4,
       NPC_NUM_VIP = 5, NPC_NUM_COUNT = 6 };

// Attribute-modifier types 1..32 (append_attr_* + 1).
enum { APPEND_ATTR_NUM = 32 };

// Applies numbered attribute modifications to one character: odd types change the added value,
// even types the per-mille factor, of compound attribute (type - 1) / 2.
class SNpcAttrModifier {
public:
    SNpcAttrModifier() = default;
    // Binds the character of the pool index (null when it names no character).
    void Bind(int32_t poolIndex);
    void Unbind() { m_pNpc = nullptr; }
    SNpc* GetNpc() const { return m_pNpc; }
    // Types outside 1..32 are ignored, and so is everything while nothing is bound.
    void Apply(int32_t type, int32_t value);

private:
    SNpc* m_pNpc = nullptr;
};

// A character that rides along with its carrier.
struct SNpcLink {
    int32_t m_Kind;
    int32_t m_Index;
    int32_t m_Id;
};

// A character's collision body as the map's collision geometry keeps it: the body's shape and
// pass rules, the world entry it registered under (-1 none), the registration flag and the object
// it currently touches.
struct SNpcCollideRecord {
    // Body kinds: ordinary, or sized by the current motion.
    enum { KIND_MOTION = 1, KIND_NORMAL = 5 };
    int32_t m_Kind = KIND_NORMAL;
    int32_t m_Dir = 0;
    int32_t m_Boss = 0;
    SLogicVectorBase m_Pos{-1, -1, -1};
    int32_t m_Height = 0;
    int32_t m_Radius = 0;
    // 1 players, -1 dialogue characters, 2 scene objects, 0 or -1 others (barrier on or off).
    int32_t m_Obstacle = 0;
    // 2 players, 0 dialogue characters, 4 scene objects, 1 or 0 others (barrier on or off).
    int32_t m_PassType = 0;
    int32_t m_PassValue = -1;
    int32_t m_PoolIndex = -1;
    // Set by the cut-scenes and by knock-backs (the attacker's body).
    void* m_UserData = nullptr;
    int32_t m_WorldEntry = -1;
    uint32_t m_Registered = 0;
    void* m_Contact = nullptr;
};

// Templates that fight as players, and the companion templates that count with them.
bool SIsPlayerLikeTemplate(int32_t templateId);
bool SIsPartnerTemplate(int32_t templateId);

// Main thread only.
class SNpc {
public:
    enum { LOOK_PARTS = 4, NAME_LEN = 32, DESC_LEN = 256, SHORT_NAME_LEN = 17, LG_HEAD_NAME_LEN = 100, VALUE_SLOTS = 6,
           UNVALUE_SLOTS = 3, FIGURE_PARTS = 6, TITLES = 8, EXTRA_COMPOUNDS = 2 };

    SNpc();
    ~SNpc();
    SNpc(const SNpc&) = delete;
    SNpc& operator=(const SNpc&) = delete;

    bool IsValid() const { return m_Id != 0; }
    // Resets every field to the values of a fresh character and binds the parts; answers 1.
    int32_t Init(int32_t poolIndex, int32_t id);
    // 1 on success; 0 for a level of 256 or more (or negative) or an unknown template, with the
    // character left as it was.
    int32_t SetTemplate(int32_t templateId, int32_t level, int32_t grade, int32_t createModel, int32_t modelFlag);
    int32_t InitWithTemplate(int32_t poolIndex, int32_t id, int32_t templateId, int32_t level, int32_t grade,
                             int32_t modelFlag, int32_t createModel);
    void Uninit();
    // Builds the model of the figure id (numeric value 3).
    void CreateModel(int32_t modelFlag);

    // Identity.
    int32_t GetId() const { return m_Id; }
    uint32_t GetIdAtInit() const { return m_IdAtInit; }
    // Only for ids the server gives, before the character is registered.
    void SetId(int32_t id) { m_Id = id; }
    int32_t GetIndex() const { return m_PoolIndex; }
    int32_t GetType() const { return m_Type; }
    bool IsNormalOrPlayer() const { return m_Type == NPC_TYPE_PLAYER || m_Type == NPC_TYPE_NORMAL; }
    int32_t GetPlayerIndex() const { return m_PlayerIndex; }
    void SetPlayerIndex(int32_t index) { m_PlayerIndex = index; }
    bool IsClientPlayer() const { return m_PlayerIndex == 0; }
    // A player character or one of the templates that fight as players; IsCombatPlayer also
    // counts the companion templates.
    bool IsGamerType() const;
    bool IsCombatPlayer() const;
    // Bit 0 of the player's state flags for a player character (set while its player slot is not
    // live); false for other characters.
    bool IsPlayerFlagSet() const;
    uint32_t GetPlayerId() const { return m_PlayerId; }
    void SetPlayerId(uint32_t id) { m_PlayerId = id; }
    int32_t GetTemplateId() const { return m_TemplateId; }
    int32_t GetLevel() const { return m_Level; }
    // Carried for the scripts only.
    int32_t GetTaskVersion() const { return m_TaskVersion; }
    int32_t GetProfession() const { return m_Profession; }
    int32_t GetSex() const { return m_Sex; }
    uint32_t GetTickCount() const { return m_TickCount; }

    // Removal scheduled by the NPC module: destroyed at the character's next own tick.
    bool IsPendingRemoval() const { return m_PendingRemoval != 0; }
    void SetPendingRemoval() { m_PendingRemoval = 1; }
    // True while the character's own 20 FPS step runs (scripts and deaths it sets off included).
    bool IsStepping() const { return m_Stepping != 0; }

    // Texts: copied, cut to their buffers and always terminated. A changed name, append name or
    // couple name marks the name info changed (flag 0x2); null or "" empties them. A null
    // description, master name or spawn group name changes nothing.
    const char* GetName() const { return m_Name; }
    void SetName(const char* name);
    const char* GetAppendName() const { return m_AppendName; }
    // A player's append name has its unwanted words masked.
    void SetAppendName(const char* name);
    const char* GetDesc() const { return m_Desc; }
    void SetDesc(const char* desc, bool markChanged = true);
    const char* GetSpawnGroupName() const { return m_SpawnGroup; }
    void SetSpawnGroupName(const char* name);
    const char* GetMasterName() const { return m_MasterName; }
    void SetMasterName(const char* name);
    const char* GetCoupleName() const { return m_CoupleName; }
    void SetCoupleName(const char* name);
    // Slots 0..5 and 0..2; other slots are ignored (reads give 0).
    void SetValueBuffVal(int32_t slot, int32_t value);
    // -1 outside 0..5.
    int32_t GetValueBuffVal(int32_t slot) const;
    void ModValueBuffVal(int32_t slot, int32_t delta);
    // Numeric values 0..5 (0 outside); a changed value runs its change handling.
    int32_t GetActAccPercent(int32_t i) const { return GetNumeric(i); }
    void SetActAccPercent(int32_t i, int32_t value);
    void ModActAccPercent(int32_t delta);
    int32_t GetActSpeedPercent() const;
    void SetBroadcastFlag(uint32_t bits, bool on);
    void SetFightState(bool on) { SetBroadcastFlag(0x4, on); }
    bool IsFightState() const { return (static_cast<uint32_t>(m_Numeric[NPC_NUM_BROADCAST]) & 0x4) != 0; }
    void SetVip(int32_t vip) { SetActAccPercent(NPC_NUM_VIP, vip); }
    void SetUnValueBuffVal(int32_t slot, int32_t value);
    int32_t GetUnValueBuffVal(int32_t slot) const;

    // Life and mana. While a unit acts or a precalculation runs, life reads answer the
    // precalculated life; every read is capped by the life limit.
    int32_t GetLife() const;
    int32_t GetPrecalcLife() const;
    int32_t GetLifePercent() const;
    int32_t GetPrecalcLifePercent() const;
    // The guarded edits below change nothing inside a combat calculation and write
    // "Invalid <operation>" to the NPC debug output (unless they would change nothing anyway).
    void SetLife(int32_t value);
    void SetCurLife(int32_t value);
    void SetPrecalcLife(int32_t value);
    void SetLifePercent(int32_t percent);
    void PreModLifeV(int32_t delta);
    void ModCurLifeV(int32_t delta);
    void ModLifeV(int32_t delta);
    void ModLifeP(int32_t percent);
    int32_t GetMana() const { return m_Mana < GetManaUpLimit() ? m_Mana : GetManaUpLimit(); }
    void SetMana(int32_t value);
    int32_t GetManaPercent() const { return IsClientPlayer() ? 0 : m_ManaPercent; }
    // Clamped to 1..255; a changed value raises "OnMapEvent.OnNpcLvUp".
    void SetLevel(int32_t level);
    void SetNoDeathCounter(int32_t n) { m_NoDeathCounter = n; }
    int32_t GetNoDeathCounter() const { return m_NoDeathCounter; }
    uint32_t GetChangeFlags() const { return m_ChangeFlags; }
    void ClearChangeFlags() { m_ChangeFlags = 0; }
    bool IsAttrChanged() const { return m_AttrChanged != 0; }
    int32_t GetKillExp() const { return m_KillExp; }
    int32_t GetNumeric(int32_t i) const { return i >= 0 && i < NPC_NUM_COUNT ? m_Numeric[i] : 0; }
    int32_t GetFigureId() const { return m_Numeric[NPC_NUM_FIGUREID]; }
    int32_t GetVip() const { return m_Numeric[NPC_NUM_VIP]; }
    int32_t GetTitle(int32_t i) const { return i >= 0 && i < TITLES ? m_Titles[i] : 0; }
    uint32_t GetFigurePart(int32_t i) const { return i >= 0 && i < FIGURE_PARTS ? m_FigureParts[i] : 0; }
    // Look parts 0..3 (other kinds are ignored; 1 is a part's default look): a changed part goes
    // onto the model; the local player's also onto the UI's model character and, except part 2,
    // raises "OnRepresentEvent.SelfRPChged".
    void ChgFigure(int32_t kind, uint32_t part);
    void ClientChgFigure(int32_t kind, uint32_t part) { ChgFigure(kind, part); }
    void ResetFigurePart(int32_t kind) { ChgFigure(kind, 1); }
    void ResetAllFigureParts();
    // A changed figure id rebuilds the model.
    void ChgRes(int32_t figure);
    // The dialogue facing: this character turns toward its partner.
    void FaceTalker(SNpc* other);
    void FaceTalkerIfPlayer(SNpc* other);
    // A player character faces its player's last dialogue partner.
    void FaceLastTalker();
    // Speech bubbles through the chat module.
    void TalkAround(const char* text);
    void ClientTalk(const char* text) { TalkAround(text); }
    // The string resource's text of the id.
    void TalkAroundID(uint32_t stringId, int32_t extra);
    void HideTalk();
    // Hide reason 0 of the model.
    void SetVisible(bool visible);
    // A cut-scene drives the character: its waiting command goes, and the model stops fading.
    void SetMovieControlled(bool on);
    // Client-only presentation for scripts and cut-scenes (no server request).
    void ResetSoundScale(int32_t perMille);
    void ResetSoundType(int32_t type);
    void ResetAlpha(int32_t percent);
    void ClientChgScale(int32_t perMille);
    void ClientChgFace(const char* name, int32_t loop);
    // Puts a named trigger of the model, or of the current action's animation, to sleep or wakes it.
    void ClientSleepTrigger(const char* name, const char* action);
    void EnableActTrigger(const char* name, bool on);
    // Engaged, so that items without the busy-use flag cannot be used: fighting in a combat unit
    // while its calculation runs, or driven by a cut-scene.
    bool IsBusy() const;
    // Engaged by a fight's calculation: a cut-scene's own control does not keep the cut-scene
    // from driving the character.
    bool IsBusyBeyondMovie() const;
    // One component of attribute a (0..15); 0 outside.
    int32_t GetCompoundAttr(int32_t a, int32_t component) const
    {
        return a >= 0 && a < NPC_CA_NUM ? m_Attr[a].Get(component) : 0;
    }
    // The result of attribute i / 2 (i in -1..31).
    int32_t GetUICompoundAttr(int32_t i) const { return GetCompoundAttr(i / 2, COMPOUND_CURRENT); }
    // A changed result below 0 becomes 0 while the clamp flag is set (explode resist excepted);
    // a changed result marks the attributes changed.
    void SetCompoundAttr(int32_t a, int32_t component, int32_t value);
    void SetLifeUpLimit(int32_t component, int32_t value);
    // The life keeps its distance to the limit.
    void CombatModLifeUpLimit(int32_t component, int32_t delta);
    // Extra value 0..1; nothing while blocked.
    void SetExtraCompound(int32_t blocked, int32_t i, int32_t component, int32_t value);
    int32_t GetExtraCompound(int32_t i, int32_t component) const
    {
        return i >= 0 && i < EXTRA_COMPOUNDS ? m_ExtraAttr[i].Get(component) : 0;
    }
    void SetClampAttr(bool on) { m_ClampAttr = on ? 1 : 0; }
    // The common gravity; 1 when it is 0 or less.
    static int32_t GetDefgNormal();
    int32_t GetRelaxInterval(int32_t i) const { return i == 0 || i == 1 ? m_RelaxInterval[i] : 0; }
    // Sum over attributes 0..10 of result * 100 / the common value's divisor of the attribute.
    int32_t CalcCombatVal() const;
    // A turn fight's copy of another character: attributes, figure, using skills, body effects and
    // name (null src does nothing).
    void CombatCpyFrom(const SNpc* src);
    // The wrapping sum of the template id and the results of attributes 0..6, 9 and 10.
    uint32_t CalcIdentify() const;
    // The character's combat values and using skills as one line to out, only while the NPC debug
    // output is on: the turn-combat log shows each fighter by it.
    void DebugDump(SOutput& out) const;
    // Previews on the NPC module's scratch characters (null or nothing without them): this
    // character changed by param; two changes compared; dressed; two items swapped.
    void PreModAttr(const SNpcAttrParam& param);
    SNpc* GetPreModResult() const;
    void PreCompAttr(const SNpcAttrParam& paramA, const SNpcAttrParam& paramB);
    SNpc* GetCompModResult() const;
    // Null for characters other than players.
    SNpc* GetDressCompResult();
    void PreCompItemAttr(const SItem* oldItem, const SItem* newItem);
    void PostCompItemAttr(const SItem* newItem, const SItem* oldItem);
    // Numeric values, attributes and extra values: copied raw (no change handling), or zeroed.
    void CopyCombatStateTo(SNpc& other) const;
    void ZeroCombatState();
    SCompoundVar* GetCompoundAttr(int32_t i) { return i >= 0 && i < NPC_CA_NUM ? &m_Attr[i] : nullptr; }
    const SCompoundVar* GetCompoundAttr(int32_t i) const { return i >= 0 && i < NPC_CA_NUM ? &m_Attr[i] : nullptr; }
    int32_t GetCompoundAttrVal(int32_t i) const { return i >= 0 && i < NPC_CA_NUM ? m_Attr[i].Get(COMPOUND_CURRENT) : 0; }
    SNpcAttrModifier& GetAttrModifier() { return m_AttrModifier; }
    SNpcSkillList& GetSkillList() { return m_SkillList; }
    const SNpcSkillList& GetSkillList() const { return m_SkillList; }
    // The modification operations of the attribute-modifier table: they change one component of
    // a compound attribute; lowering the life limit also lowers the life to it.
    void ModLifeUpLimit(int32_t component, int32_t value);
    void ModDotDamage(int32_t which, int32_t component, int32_t value);
    void ModDotDefense(int32_t which, int32_t component, int32_t value);
    void ModExplode(int32_t component, int32_t value);
    void ModCompoundAttr(int32_t attr, int32_t component, int32_t value);

    // Template queries: 0 or "" when the template row is missing.
    int32_t GetFunctionType() const;
    bool ChkFunctionType(int32_t mask) const { return (GetFunctionType() & mask) != 0; }
    int32_t GetCombatType() const;
    int32_t GetActVal() const;
    int32_t GetQuality() const;
    bool IsCate(int32_t cate) const;
    int32_t GetDiaId() const;
    int32_t GetSpecialFlags() const;
    int32_t GetAIParam(int32_t i) const;
    const char* GetHeadImage() const;
    const char* GetIntro() const;
    bool NeedTabView() const { return (GetSpecialFlags() & (1 << 23)) == 0; }
    bool IsUIStaticNpc() const;
    int32_t GetRadius() const;
    int32_t GetDlgStyle() const;
    int32_t GetDeathLieFrame() const;
    int32_t GetDeathMovieId() const;
    int32_t GetAIAtkAttr() const;
    int32_t GetPassiveSkill() const;
    int32_t GetDeltaHeatedPause() const;
    // The life percent is at or below the template's hurt-state line (a negative line never is).
    bool IsHurtState() const;
    // Values of the character's figure row; 0 or "" without one.
    int32_t GetPopupP() const;
    int32_t GetBodyType() const;
    const char* GetReviveEffect() const;
    int32_t GetCombatBackwardType() const;
    // The facing of the character's spawn point in its map's spawn table; 0 without one.
    int32_t GetSpawnDir() const;
    // The template's life bar size: the first column off instances, the second plus the map's
    // instance level on one; 0 off a map.
    int32_t GetHealthBarSize() const;
    // The creature colour lives in value slot 0; setting it marks the name info changed.
    void SetCreatureNpcColor(int32_t colour);
    int32_t GetCreatureNpcColor() const { return m_ValueSlots[0]; }
    // The mark of a character made for a turn fight (scripts read and set it while preparing one).
    void SetCombatUseMark(int32_t mark) { m_CombatUseMark = mark; }
    int32_t GetCombatUseMark() const { return m_CombatUseMark; }
    // Carried for the scripts only.
    void SetFightSoulID(int32_t id) { m_FightSoulId = id; }
    int32_t GetSoulID() const { return m_FightSoulId; }
    // on adds one to the no-death counter, off takes one away.
    void ForceNoDmgDead(bool on) { m_NoDeathCounter += on ? 1 : -1; }
    // Figure motions: null without the motion set, the figure's motion or the key frame.
    const SNpcMotion* GetMotion(int32_t actionId) const;
    bool HasMotion11() const { return GetMotion(11) != nullptr; }
    const SMotionCtrlKeyFrame* GetMotionKeyFrame(int32_t actionId, int32_t n) const;
    // The record's first value (its start collision mode); null without the motion.
    const int32_t* GetMotionFirst(int32_t actionId) const;
    // The named act; advance > 0 moves the model on by that many ms.
    void ClientNormalAct(const char* name, int32_t count, int32_t backwards, int32_t ms, int32_t advance);
    // Starts or ends looping of the current action at the character's position.
    void EnableActLooping(bool on);
    // Tells the action machine that the attack motion is done (the cut-scenes ignore it).
    void OnAttackMotionDone() { m_Action.OnSkillDone(); }
    // Passes an inter-act event to npc's AI while it is active.
    void SendInterActEvent(SNpc* npc, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
    const char* GetSaleStr() const { return m_Type == NPC_TYPE_PLAYER ? m_AppendName : ""; }
    bool IsHeadUIAf() const { return m_Type == NPC_TYPE_PLAYER && m_AppendName[0] != 0; }
    int32_t GetManaUpLimit() const { return 0; }
    int32_t IsPraying() const { return 0; }

    // Placement.
    int32_t GetMapIndex() const { return m_MapIndex; }
    // Set by the map when the character enters or leaves it (-1).
    void SetMapIndex(int32_t mapIndex) { m_MapIndex = mapIndex; }
    int32_t GetRegionIndex() const { return m_RegionIndex; }
    void SetRegionIndex(int32_t region) { m_RegionIndex = region; }
    const SLogicVectorBase& GetPos() const { return m_Pos; }
    void SetPos(const SLogicVectorBase& pos);
    const SLogicVectorBase& GetSpawnPos() const { return m_SpawnPos; }
    void RecordSpawnPos() { m_SpawnPos = m_Pos; }
    // Map queries: the template of the character's map (0 without one); squared distances in
    // 64 bits, 9223372036854775807 to a null character or one on another map.
    int32_t GetMapTemplateId() const;
    bool ChkPos(int32_t mapTemplateId, const SLogicVectorBase& pos, int32_t range) const;
    int64_t DistanceSquareTo(const SNpc* other) const;
    // 0 for a slot that holds no live character.
    int64_t DistanceSquareToIdx(int32_t poolIndex) const;
    bool IsInRange(const SNpc* other, int32_t range) const;
    // The player's character (its pool index) stands within this one's radius, its edge included.
    bool IsPlayerInRadius(int32_t playerIndex) const;
    bool IsFarFromSpawn(int32_t range) const;
    // Moves the character on its map (between regions as needed): 0 without a map, -1 without
    // a region or for a position outside the grid, else 1. Riders follow; traps are entered and
    // left for player characters and characters that trigger traps.
    int32_t ChgPos(const SLogicVectorBase& pos, int32_t moveKind, int32_t notify);
    void UpdatePos(const SLogicVectorBase& pos, int32_t moveKind, int32_t notify, int32_t report);
    // Brings the direction into 0..65535 (one wrap) and turns at once, through the cast's own turn
    // while casting; answers the direction (0 when the action may not turn now).
    int32_t Turn(int32_t direction, int32_t mode, int32_t apply, int32_t setWanted, int32_t c);
    // Turns toward pos unless it lies within 8 units on both axes.
    void TurnToPos(const SLogicVectorBase& pos, int32_t mode, int32_t c);
    // The 20 FPS turn step toward the wanted direction, through the cast's own turn while casting;
    // answers the direction, or 0 while the action may not turn.
    int32_t TurnStep();
    // Faces direction at once (the wanted direction too), without going through a cast.
    void SetDirection(int32_t direction);
    int32_t GetWantedDir() const { return m_WantedDir; }
    bool IsTurned() const { return m_Turned != 0; }
    // 0..65535 for a full turn.
    int32_t GetDir() const { return m_Dir; }
    void SetDir(int32_t dir);
    // Map kinds: the map's type is 2; no map or a type of 0, 1, 4 or 5.
    bool IsOnMapOfType2() const;
    bool IsOnCommonMap() const;
    // How far the ground lies below the character (searched from lift above it); out gets the
    // ground point. 0 without a map, when it rests on something or the ground is above it.
    int32_t GetGroundDistance(SLogicVectorBase& out, int32_t lift);
    // The spawn position, or the ground under it unless the character rests on something; 0
    // without a map or when the ground test fails.
    int32_t GetSpawnGroundPos(SLogicVectorBase& out);
    // The height of the model's rotation kind 1.
    int32_t GetModelHeight() const { return m_Represent.GetPartHeight(1); }
    // Mode 2 only: the move (x, y, z) turned by angle is tested from the position and taken
    // (notify 1). The test's hit flags; 1 for other modes, 0 without a map.
    int32_t MoveByAngle(int32_t x, int32_t y, int32_t z, int32_t angle, int32_t moveKind, int32_t mode,
                        SLogicVectorBase* out);
    // The turn time is now and the last turn is forgotten.
    void ResetTurnTime();
    uint32_t GetTurnTime() const { return m_TurnTime; }
    // The body tilt: stored and shown by the action machine.
    void SetPitch(int32_t pitch, int32_t mode);
    int32_t GetPitch() const { return m_Pitch; }
    // The tilt of the ground under the character along its facing.
    void CalcGroundPitch();
    // The trap the character stands in (0 none); changed by the map's trap handling.
    int32_t GetTrapId() const { return m_TrapId; }
    void SetTrapId(int32_t trap) { m_TrapId = trap; }
    SNpcCollideRecord& GetCollideRecord() { return m_Collide; }
    // The collision type passed to the geometry's queries: 0 without collision, 4..7 by the
    // body's pass type.
    int32_t GetCollideType() const;
    // The collide mask field, limited by the map's collision mask.
    int32_t GetCollideMask() const;
    // 0 off, 1 on, 2 sized by the motion: the template's barrier for non-players, 1 for players.
    int32_t GetBarrierMode() const;
    // The body on the map's geometry: nothing without a map or on a map without collision; a
    // body registers only while the barrier mode is on and broadcast flag 0x8 is set.
    void RegisterBody();
    void UnregisterBody();
    bool IsBodyRegistered() const { return m_BodyRegistered != 0; }
    // Sets or clears broadcast flag 0x8 and registers the body again.
    void SetBarrier(bool on);
    // A body sized by the motion takes the motion's body size.
    void UpdateBodySize();
    // The body becomes an ordinary player-like obstacle.
    void ClientResetColFilterToNut();
    void SetBodyUserData(void* data) { m_Collide.m_UserData = data; }
    int32_t GetCombatSide() const { return m_CombatSide; }
    void SetCombatSide(int32_t side) { m_CombatSide = side; }
    bool IsInCombatUnit() const { return m_InCombatUnit != 0; }
    int32_t GetCombatCamp() const { return m_CombatCamp; }
    void SetCombatCamp(int32_t camp) { m_CombatCamp = camp; }
    // Radius and height of the figure scaled by GetScaleP; 0 without the figure row.
    int32_t GetR() const;
    int32_t GetH() const;
    // Ground objects (drops) held back until the character dies or leaves its map.
    void QueueDrop(uint32_t objId) { m_PendingDrops.push_back(objId); }
    const std::vector<uint32_t>& GetPendingDrops() const { return m_PendingDrops; }
    // Each queued drop still on the ground flies out from half the character's height; the
    // queue empties.
    void ReleaseDrops();
    bool IsMovieControlled() const { return m_MovieControlled != 0; }
    // The tab-target order: -1 not a candidate, 0 monsters, 1 bosses.
    int32_t GetAutoTargetPriority() const { return GetTabTargetKind(); }

    // Creates a character at pos on this character's map, a creature unless it is a dialogue
    // character or creature already, owned by this one with setOwner. -1 without a map or a
    // position, 0 when the creation failed, else the new pool index.
    int32_t Summon(int32_t templateId, int32_t level, const SLogicVectorBase& pos, int32_t noAppear, int32_t mode,
                   int32_t setOwner);

    // Links.
    SNpc* GetOwner() const;
    bool SetOwner(SNpc* owner);
    const SNpcHandle& GetOwnerHandle() const { return m_Owner; }
    void SetTargetNpc(SNpc* npc);
    SNpc* GetTargetNpc();
    int32_t GetTargetIndex() const { return m_TargetIndex; }
    void AttachTo(int32_t poolIndex);
    void Detach() { AttachTo(-1); }
    int32_t GetAttachedToIndex();
    const std::list<SNpcLink>& GetAttachedList() const { return m_Attached; }
    void SetCastTarget(int32_t poolIndex);
    const SNpcHandle& GetCastTarget() const { return m_CastTarget; }

    SNpcRepresent& GetRepresent() { return m_Represent; }
    const SNpcRepresent& GetRepresent() const { return m_Represent; }
    SNpcCombatEFHelper& GetCombatEF() { return m_CombatEF; }
    SNpcAI& GetAI() { return m_AI; }
    // The scripts' way to the AI.
    SNpcAI* GetAICtrl() { return &m_AI; }
    SNpcAction& GetAction() { return m_Action; }
    const SNpcAction& GetAction() const { return m_Action; }
    // The figure scale in per mille (the template's scale row; 1000 without one).
    int32_t GetScaleP() const;
    // The cached ground state: 0 nothing under the character, 1 it rests on something, 2 inside
    // a body, without a collision world or without a map; tested on first use.
    int32_t GetPosCheck();
    void SetPosCheck(int32_t state) { m_GroundState = state; }

    // Life state. Dead: combat dead while a unit acts or a precalculation runs, in the death
    // action, broadcast flag 0x400, or the action machine's death latch.
    bool IsDead() const;
    bool IsAlive() const { return !IsDead(); }
    bool IsCombatDead() const;
    // The character cannot act (flagged states and holds come with the statuses).
    bool IsDisabled() const { return IsDead(); }
    bool IsActDead() const { return m_Action.GetCurKind() == NPCDO_DEATH; }
    void SetCombatDead(int32_t v) { m_CombatDead = v; }
    int32_t GetCombatDead() const { return m_CombatDead; }
    int32_t GetKillerIndex() const { return m_KillerIndex; }

    // Combat state. Damage from the attacker's pool index (nothing unless it names a live
    // character): a, b, c and d go to the attacker's combat effects as the result's kind, source,
    // code and skill; hit index -1 lands on the precalculated life at once.
    void CombatDamage(int32_t attackerIndex, int32_t lifeDamage, int32_t manaDamage, int32_t a, int32_t b, int32_t c,
                      int32_t d, int32_t hitIndex);
    // Kills the character on account of killer (itself when null): nothing during the death
    // action or while a kill is already running.
    void KillSelf(SNpc* killer);
    // KillSelf with the death command's five values.
    void DieBy(SNpc* killer, int32_t v0, int32_t v1, int32_t v2, int32_t v3, int32_t v4);
    // The death handling: run when broadcast flag 0x400 makes the character dead and when the
    // death action starts. Only while on a valid map.
    void OnDeath();
    // The body vanishes at once (non-player characters with a figure, not pending removal).
    void ForceImeDead();
    // Non-player characters only: full life, no mana; appear starts the revive action,
    // otherwise the revive is reported at once.
    void Reborn(int32_t appear);
    void ForceRevive() { m_Action.DoCmd(NPCDO_REVIVE, 0, 0, 0, 0); }
    void ReportRevive();
    // Adds a status to target with this character as launcher; the status list's answer, 0 for
    // a null target. life -2 keeps the template's life.
    uint32_t AddStatusTo(SNpc* target, int32_t statusId, int32_t int0, int32_t int1, int32_t life, int32_t int2,
                         int32_t int3);
    SNpcStatusList& GetStatusList() { return m_StatusList; }
    const SNpcStatusList& GetStatusList() const { return m_StatusList; }
    // After the death act: the combat state is reset (a non-player body vanishes).
    void ResetCombatState();
    // Life and mana changes from combat (attacker null: the character itself). kind 0 or 1 is
    // the damage value changed, 2 damage that ignores the usual rules.
    void CombatModLifeV(int32_t value, SNpc* attacker, int32_t a, int32_t b, int32_t kind);
    void CombatModLifeP(int32_t percent, SNpc* attacker, int32_t a, int32_t b, int32_t kind);
    void CombatModManaV(int32_t value, SNpc* attacker, int32_t a, int32_t b);
    void CombatModManaP(int32_t /*percent*/, SNpc* /*attacker*/, int32_t /*a*/, int32_t /*b*/) {}
    // kind 1 a value, 2 a percent of the life limit; other kinds nothing.
    void ComModLife(int32_t kind, int32_t value);
    // False while not targetable by flag 0x2 or without the skill's template; else what the
    // statuses answer of the skill going out.
    bool CanTakeSkillStatus(int32_t a, int32_t skillId);
    // Rules: 0x1 self, 0x2 hostile non-players, 0x4 friendly non-players, 0x8 hostile players,
    // 0x10 friendly players, 0x20 also dead characters.
    bool IsTargetable(int32_t poolIndex, int32_t rules) const;
    // The nearest character around (squared 2-D distance below 2^32) whose relation to this one
    // has a bit in relationMask; templateId 0 any template, ownedByMe -1 any owner.
    SNpc* SearchNearestNpc(int32_t relationMask, int32_t distance, int32_t ownedByMe, int32_t templateId);
    // Tab target order: 1 boss, 0 monster or special, -1 anything else.
    int32_t GetTabTargetKind() const;
    // Turn combat: the character leaves its map for the unit (and comes back to the client map).
    void EnterCombatUnit(SCombatUnit* unit);
    void ClearCombatUnit();
    SCombatUnit* GetCombatUnit() const { return m_CombatUnit; }
    // The character whose act the turn combat is calculating (the acting unit's); null outside
    // an act. What the act does to characters waits in its change list for the act's last hit.
    static SNpc* GetCombatCalcNpc();
    // The unit's formation slot, -1 outside a unit (or outside the formation).
    int32_t GetCombatMatrixPos() const;

    // Casting. The character's own skill, or (not held) the template's at level 2 unless the
    // template keeps it out; false when the target does not resolve or the cast is refused.
    bool DoCastSkill(int32_t skillId, SNpc* target);
    bool CanCast(int32_t skillId, SNpc* target);
    // While casting: the follow-up cast; otherwise a cast without target.
    void ContiCastSkill(int32_t skillId);
    void ImeCastSkillTo(int32_t skillId, SNpc* target);
    // Client-only casts: no server request.
    void ClientCastSkill(int32_t skillId);
    void ClientCastSkillToNpc(SNpc* target, int32_t skillId, int32_t effect);
    void ClientCastSkillToMovieRole(const char* roleName, int32_t skillId, int32_t effect);
    void ClientHurtByMovieRole(const char* roleName, int32_t skillId);
    // Body effect effectId: attached as a cast effect, or at the character toward target.
    // 0 without the effect's row.
    int32_t CastEF(int32_t effectId, int32_t kind, SNpc* target, int32_t attached);
    void PlayRewardEffects(const SDefPlayerRwder& result, SNpc* target);
    // The aim of a cast: false for the local player's character unless it aims by the screen.
    bool GetCastAim(int32_t skillId, int32_t& direction, int32_t& pitch, int32_t& yaw) const;
    // A client-only combat number over the character.
    void ClientCombatBlood(int32_t value);
    SNpc* GetActionTargetNpc() const;
    bool TestSpecialFlag20() const { return (GetSpecialFlags() & 0x20) != 0; }
    // The special action of the figure's motion actionId with show mode kind 0..2 (repeat 255
    // loops, facing -1 keeps the present one); force makes a living character stand first.
    void StartSpecial(int32_t actionId, int32_t kind, int32_t unused, int32_t repeat, int32_t force, int32_t moveFlags,
                      int32_t facing, int32_t interruptible, int32_t flagByte);
    void StartSpecialToNpc(SNpc* target, int32_t actionId, int32_t kind, int32_t unused, int32_t repeat, int32_t force,
                           int32_t moveFlags, int32_t interruptible, int32_t flagByte);
    void EndSpecial();

    // Action machine forwards.
    int32_t GetDoing() const { return m_Action.GetCurKind(); }
    bool IsCasting() const { return m_Action.GetCurKind() == NPCDO_SKILL; }
    bool IsDoSpecial(int32_t id) const { return m_Action.GetCurAct() == id; }
    bool IsRunning() const { return m_Action.IsMoving(); }
    bool IsCastTriggered() const { return m_Action.IsCastTriggered(); }
    bool IsActionBusy() const { return m_Action.IsBusy(); }
    bool CanInterruptAction() const { return m_Action.CanInterrupt(); }
    bool CanActSkill() const { return m_Action.CanInterrupt(); }
    void ForceStand() { m_Action.ForceStand(); }
    // Stands when the current action is a run.
    void StopRun()
    {
        if (m_Action.GetCurKind() == NPCDO_RUN)
            m_Action.ForceStand();
    }
    void PauseAction(int32_t ticks) { m_Action.PauseAction(ticks); }
    bool StartCast(int32_t skillId, int32_t a, int32_t b, int32_t c) { return m_Action.StartCast(skillId, a, b, c); }
    void CancelCast() { m_Action.CancelCast(0); }
    SLogicVectorBase PredictPos(int32_t ms, int32_t& dir) const { return m_Action.PredictPos(ms, dir); }
    // Ends the current action: the character stands or falls to the ground.
    void FixInvalidPos() { m_Action.EndAction(); }

    // Server messages applied to the character, read as their layouts' structs; the module has
    // found the character by the record's id.
    void ApplyEnterInfo(const SNpcRecords::SEnter& r, bool keepDirection);
    void ProcessSync(const SNpcRecords::SAppear& r);
    void ProcessSyncTiny(const SNpcRecords::SAppearAtSpawn& r);
    void ApplyLifeMana(int32_t life, int32_t mana);
    void ApplyNumerics(const SNpcRecords::SNumerics& r);
    // The masked entries were checked whole by the module.
    void ApplyCompoundAttrs(const SNpcRecords::SMasked& r);
    void ApplyExtraCompounds(const SNpcRecords::SMasked& r);
    void ApplyHurt(const SNpcRecords::SHurt& r);
    void ApplyDeath(const SNpcRecords::SDeath& r);
    void ApplyDodge(const SNpcRecords::SDodge& r);
    void ApplyTurnAction(const SNpcRecords::STurnAction& r);
    // Runs 37, 39, 41 (P5 target) and 38, 40, 42 (P6 target and path distance).
    void ApplyRun(int32_t direction, const SRecordArea& position, int32_t p3, int32_t p4);
    void ApplyRunChecked(const SNpcRecords::SRunChecked& r, int32_t p3, int32_t p4);
    void ApplyStop();
    void ApplyCastAt(const SNpcRecords::SCastAt& r);
    void ApplyCastAtTarget(const SNpcRecords::SCastAtTarget& r);
    void ApplyJumpCast(const SNpcRecords::SJumpCast& r);
    void ApplyCastDir(const SNpcRecords::SCastDir& r);
    void ApplyCastDirAt(const SNpcRecords::SCastDirAt& r);
    void ApplySkillHitAt(const SNpcRecords::SSkillHitAt& r);
    void ApplySkillHit();
    void ApplyCastPush(const SNpcRecords::SCastPush& r);
    // The glide's mode and the values its layout decoded.
    void ApplyGlide(uint32_t mode, const SRecordValues& g);
    void ApplySpecialAct(const SNpcRecords::SSpecialAct& r);
    void ApplyAttach(const SNpcRecords::SAttach& r);
    // Ends an attachment; 56 places the character at pos first, 55 (null) does not.
    void ApplyAttachDone(const SLogicVectorBase* pos);
    void ApplyJump(const SNpcRecords::SJump& r);
    void ApplyJumpFix(const SNpcRecords::SJump& r);
    void ApplyTransfer(const SNpcRecords::STransfer& r);
    void ApplyCastEffect(const SNpcRecords::SCastEffect& r);
    void ApplyBodyEffect(const SNpcRecords::SBodyEffect& r);
    void ApplyAppear();
    void ApplyServerPos(const SNpcRecords::SPosOnly& r);
    void ApplyLook(const SNpcRecords::SLook& r);
    void ApplyDirection(int32_t direction);
    void ApplyMoverChannel(const SNpcRecords::SMoverChannel& r);
    void ApplyRoute(const SNpcRecords::SPosOnly& r);
    void ApplyActionFix(const SNpcRecords::SActionFix& r);
    void SetType(int32_t type);
    // Moves to pos with the move kind and follows the server again (desync start 0).
    void PlaceFromServer(const SLogicVectorBase& pos, int32_t moveKind);
    // While casting (and for the local player's character only when turning is allowed now).
    void SetCastDir(int32_t direction, int32_t a, int32_t b);
    // The time (ms) at which a run message disagreed with the character's route; 0 in sync.
    uint32_t GetDesyncStart() const { return m_DesyncStart; }
    void SetDesyncStart(uint32_t ms) { m_DesyncStart = ms; }
    uint32_t GetSyncFlags() const { return m_SyncFlags; }
    uint32_t GetKillerId() const { return m_KillerId; }
    int32_t GetKillKind() const { return m_KillKind; }
    const SLogicVectorBase& GetServerPos() const { return m_ServerMarker.m_Pos; }
    // The server position marker and the marker that follows every position update.
    const SNpcPosMarker& GetServerMarker() const { return m_ServerMarker; }
    const SNpcPosMarker& GetLocalMarker() const { return m_LocalMarker; }
    // Speeds in map units per action step (1/1024 units when raw).
    int32_t CalcRunSpeed(int32_t forward, int32_t raw) const;
    int32_t CalcWalkSpeed(int32_t forward, int32_t raw) const;
    int32_t CalcMoveSpeed(int32_t direction, int32_t mode, int32_t raw) const;
    // Sets the run-speed attribute's add so that this character runs as fast as other; nothing
    // when this figure's run distance times its scale is too small to divide by (or other is null).
    void EqualRunSpeed(const SNpc* other);
    // Starts a glide toward pos by distance units per step; nothing for a distance of 0 or less.
    void GlideTo(const SLogicVectorBase& pos, int32_t distance);
    // Faces face at once when turning is allowed, then jumps (kind 0..2): with move along
    // direction at the move speed; during a cast before its trigger with the mover's offset.
    void Jump(int32_t direction, int32_t face, int32_t move, int32_t kind, int32_t a, int32_t b);
    void Dodge(int32_t face, int32_t direction, int32_t mode);
    // Teleports: 0 without a map or when the map finds no free spot at pos.
    int32_t TransTo(const SLogicVectorBase& pos, int32_t movieId, int32_t hideControl);
    int32_t TransToRevPos(int32_t index, int32_t movieId, int32_t hideControl);
    // Moves to (or turns toward) revive point index of the map; 0 without that point.
    int32_t MoveToRevivePos(int32_t index, int32_t moveKind, int32_t notify);
    void TurnToRevPos(int32_t index);
    // Runs to (x, y, z) unless already there, at speedPercent of the walk or run speed.
    void ClientRunTo(int32_t x, int32_t y, int32_t z, int32_t walk, int32_t speedPercent, int32_t keepQueue);
    bool CanMove() const { return true; }
    void OnPosReport(int32_t /*direction*/, const SLogicVectorBase& /*pos*/) {}

    // The 20-per-second step (run by the NPC module's 25 ms tick on the character's parity).
    void TimeTrigger20FPS();
    // The 5-per-second hook: does nothing.
    void TimeTrigger5FPS() {}
    // Catches the character up: count steps, each followed by a 50 ms update of the model.
    void FastForward(int32_t count);
    // Whether a step would change nothing: no AI, turn, action, timed head display, status,
    // combat result or removal waits on time. Orders and records end the rest.
    bool IsAtRest() const;
    // The round-robin job's part: reports the UI show kind when it changed.
    void CommonUpdate();
    // CommonUpdate, then "OnRepresentEvent.NpcCommonUpdate".
    void NpcCommonUpdate();
    // Shows and updates, or hides, the head info, name info and life bar.
    void UpdateHeadInfo();
    // Updates the head display now and again on every step until the life bar was updated or hidden.
    void RequestHeadRefresh();
    bool NeedHeadInfo() const { return (m_HeadInfoFlags & 1) != 0; }
    bool CurNeedShowName() const;
    // "G_NpcSet.NeedShowName" decides unless it is missing or answers -1.
    bool NeedShowName();
    // npc_ui_show_* kind of the character as the local player sees it.
    int32_t GetUIShowType();
    // Task mark flags of the task module; the mark effect follows them.
    void SetTaskState(uint32_t flags);
    uint32_t GetTaskState() const { return m_TaskFlags; }
    // The local player's character reports its pending attribute change.
    void ReportSelfAttr();
    void ReportAllChanged();
    void UpdateTabMap();
    // Inside a combat unit the character has a life bar and shows no name; -1 for no unit id.
    void SetInCombatUnit(bool on, int32_t unitId = -1)
    {
        m_InCombatUnit = on ? 1 : 0;
        m_CombatUnitId = on ? unitId : -1;
    }
    // Runs when the character has been put on a map by the NPC module.
    void OnEnterWorld() { OnEnterMap(); }
    // The map's fight-state rule for the player's own character, and the local player's arrival.
    void OnEnterMap();
    // Runs before the NPC module takes the character off its map and destroys it.
    void PreDestroy() {}
    int32_t GetHeadInfoFlags() const { return m_HeadInfoFlags; }

private:
    // The refusal inside a combat calculation: true (with the debug line) when refused.
    static bool RefusedInCombatCalc(const char* operation);
    void OnLifeChanged();
    void SetDirNow(int32_t d);
    // Faces direction at once; while casting, the cast's aim and the facing turn together, when
    // the action may turn.
    void FaceNow(int32_t direction);
    // Riders on the carrier turn about it by delta.
    void TurnRiders(int32_t delta);
    void ReportPosChange(const SLogicVectorBase& old, int32_t notify);
    // The common end of messages 24 and 25: sync flags, head display and the script with the tail.
    void FinishSync(const char* function, const SRecordArea& tail);
    // Runs 37..42: turn and run toward (x, y); false without a map.
    bool StartServerRun(int32_t direction, int32_t x, int32_t y, int32_t p3, int32_t p4);
    void OnNumericChanged(int32_t kind, int32_t old);
    bool IsLocalTarget() const;
    void ApplyLevelCurve(int32_t column, int32_t grade, int32_t attr);
    void RemoveHeadInfo();
    void UpdateNameInfo();
    void HideBloodInfo();
    bool InReservedSlot() const;
    void CompareItemSwap(const SItem* removed, const SItem* added, bool onDesc);

    uint32_t m_PendingRemoval = 0;
    // Nesting depth of the running step; kept over Init and Uninit, which a step may run.
    uint32_t m_Stepping = 0;
    int32_t m_Type = NPC_TYPE_NORMAL;
    int32_t m_PoolIndex = -1;
    int32_t m_PlayerIndex = -1;
    int32_t m_Id = 0;
    char m_Name[NAME_LEN] = {};
    int32_t m_KillerIndex = -1;
    char m_AppendName[NAME_LEN] = {};
    int32_t m_Sex = 0;
    uint32_t m_TickCount = 0;
    uint32_t m_MoveTick = 0;
    int32_t m_TemplateId = 0;
    char m_Desc[DESC_LEN] = {};
    int32_t m_ValueSlots[VALUE_SLOTS] = {};
    int32_t m_UnValueSlots[UNVALUE_SLOTS] = {};
    int32_t m_TrapId = 0;
    int32_t m_CombatUseMark = 0;
    int32_t m_FightSoulId = 0;
    SNpcHandle m_Owner;
    int32_t m_CombatCamp = 0;
    int32_t m_MapIndex = -1;
    int32_t m_RegionIndex = -1;
    uint32_t m_BodyRegistered = 0;
    SLogicVectorBase m_SpawnPos{-1, -1, -1};
    uint32_t m_PosChanged = 0;
    SLogicVectorBase m_Pos{-1, -1, -1};
    int32_t m_Dir = 0;
    int32_t m_WantedDir = 0;
    int32_t m_Profession = 0;
    int32_t m_Level = 0;
    int32_t m_Life = 0;
    int32_t m_PrecalcLife = 0;
    int32_t m_Mana = 0;
    int32_t m_CombatSide = 0;
    int32_t m_CombatDead = 0;
    int32_t m_Numeric[NPC_NUM_COUNT] = {};
    SCompoundVar m_Attr[NPC_CA_NUM];
    SCompoundVar m_ExtraAttr[EXTRA_COMPOUNDS];
    uint32_t m_FigureParts[FIGURE_PARTS] = {};
    int32_t m_Titles[TITLES] = {};
    int32_t m_RelaxInterval[2] = {};
    SNpcAttrModifier m_AttrModifier;
    SNpcSkillList m_SkillList;
    int32_t m_KillExp = 0;
    int32_t m_NoDeathCounter = 0;
    int32_t m_TargetIndex = -1;
    int32_t m_TargetId = 0;
    std::list<SNpcLink> m_Attached;
    SNpcHandle m_AttachedTo;
    SNpcHandle m_CastTarget;
    uint32_t m_IdAtInit = 0;
    int32_t m_GroundState = -1;
    char m_SpawnGroup[NAME_LEN] = {};
    char m_MasterName[NAME_LEN] = {};
    uint8_t m_AttrChanged = 0;
    int32_t m_TaskVersion = -1;
    uint32_t m_PlayerId = 0;
    uint32_t m_DesyncStart = 0;
    SNpcCombatEFHelper m_CombatEF;
    SNpcAI m_AI;
    SNpcRepresent m_Represent;
    int32_t m_ManaPercent = 100;
    int32_t m_CollideMask = -1;
    int32_t m_TeamValues[2] = {-1, -1};
    uint32_t m_SyncFlags = 0;
    uint32_t m_ChangeFlags = 0;
    uint32_t m_LastLifeChange = 0;
    int32_t m_HeadInfoFlags = 0;
    int32_t m_MovieControlled = 0;
    int32_t m_InCombatUnit = 0;
    int32_t m_CombatUnitId = -1;
    uint32_t m_TaskFlags = 0;
    int32_t m_LastInfoKind = 0;
    int32_t m_ClampAttr = 1;
    int32_t m_HeadState[4] = {};
    char m_CoupleName[SHORT_NAME_LEN] = {};
    SNpcCollideRecord m_Collide;
    int32_t m_Turned = 0;
    uint32_t m_TurnTime = 0;
    int32_t m_Pitch = 0;
    uint32_t m_KillerId = 0;
    int32_t m_KillKind = 0;
    SNpcPosMarker m_ServerMarker;
    SNpcPosMarker m_LocalMarker;
    std::vector<uint32_t> m_PendingDrops;
    SCombatUnit* m_CombatUnit = nullptr;
    int32_t m_SavedMapTemplate = 0;
    int32_t m_SavedMapIndex = -1;
    SLogicVectorBase m_SavedPos{-1, -1, -1};
    int32_t m_SavedCombatSide = 0;
    SNpcAction m_Action;
    SNpcStatusList m_StatusList;
};

// The NPC debug channel: while enabled, each text is one line of the client log, after the
// channel's prefix when one is set (null or "" clears it; trailing blanks and line ends are dropped).
void SSetNpcDebugOut(bool enabled);
bool SIsNpcDebugOut();
void SSetNpcDebugPrefix(const char* prefix);
void SNpcDebugOut(const char* text);

// The local player's character, or null before the player exists.
SNpc* SGetLocalPlayerNpc();
// The live character of a pool index (present slot, id non-zero); null otherwise.
SNpc* SGetLiveNpc(int32_t poolIndex);
// The character of a present slot, live or not; null otherwise.
SNpc* SGetNpcSlot(int32_t poolIndex);
// The pool index reserved for the local player's character; -1 before pool set-up.
int32_t SGetReservedNpcIndex();
// Calls Table.Function with the character (as "SNpc"); nothing without the script environment
// or the function.
void SRaiseNpcEvent(const char* table, const char* function, SNpc* npc);
