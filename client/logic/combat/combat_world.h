// What the turn combat asks of the modules above it: the map pool and the client map, the
// instance fight and spawn tables, the local player and its combat part, the cut-scenes. Those
// sit above the combat in the layers, so the logic world installs the link, the "combat world" of
// its table.
#pragma once

#include <cstdint>

class SCombatMgr;
class SLMap;
struct SDefPlayerRwder;
struct SItemTemplateId;
class SNpc;
class SPlayer;

// One row of a map's spawn table, as much of it as a fight needs.
struct SCombatSpawnRow {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Z = 0;
    int32_t Dir = 0;
    // Column 14: the priority a fighter built from the row gets.
    int32_t Priority = 0;
};

// Main thread only.
class ICombatWorld {
public:
    virtual ~ICombatWorld() = default;

    // --- maps ---
    // The live map at a pool index, else null.
    virtual SLMap* GetMap(int32_t /*mapIndex*/) = 0;
    // The manager of the live map at a pool index, else null.
    virtual SCombatMgr* GetMapCombat(int32_t /*mapIndex*/) = 0;
    // The client's current map and its pool index (-1 without one).
    virtual int32_t GetClientMapIndex() = 0;
    // Takes a free map slot and initialises it as the template at the level; -1 when there is
    // no slot or the map cannot be initialised (the slot is released again).
    virtual int32_t NewCombatMap(int32_t /*templateId*/, int32_t /*instanceLevel*/) = 0;
    // The map is prepared for use after its manager got its parent.
    virtual void PrepareCombatMap(int32_t /*mapIndex*/) = 0;
    // Uninitialises a map made by NewCombatMap and releases its slot.
    virtual void FreeCombatMap(int32_t /*mapIndex*/) = 0;
    // Puts the character on the map; false without the map.
    virtual bool AddNpc(int32_t /*mapIndex*/, SNpc* /*npc*/) = 0;
    virtual int32_t GetMapTemplateId(int32_t /*mapIndex*/) = 0;
    virtual int32_t GetInstanceLv(int32_t /*mapIndex*/) = 0;
    virtual bool IsGamingInstance(int32_t /*mapIndex*/) = 0;
    // Shows (1) or hides (0) the map's characters that are not in a combat unit.
    virtual void SetAllNpcVisible(int32_t /*mapIndex*/, int32_t /*visible*/) = 0;
    // Sends the local player's character to the map's combat revive position.
    virtual void TransToCombatRevive(int32_t /*mapIndex*/) = 0;

    // Rolls a drop row (experience, money, crystals, items and resources) into the record,
    // drawing from the seed.
    virtual void RollDrop(int32_t /*dropId*/, uint32_t& /*seed*/, SDefPlayerRwder& /*out*/) = 0;
    // The name of an item template; null when the template does not exist.
    virtual const char* GetItemName(const SItemTemplateId& /*id*/) = 0;
    // The local control zooms the combat camera to the scale over the time.
    virtual void ZoomCombatCamera(float /*scale*/, int32_t /*ms*/) = 0;

    // --- tables ---
    // Rows of "./settings/map/instfight.txt".
    virtual int32_t GetInstFightCount() = 0;
    // Column of the fight's row (fight id 1-based); -1 without the row or column.
    virtual int32_t GetInstFightInt(uint32_t /*fightId*/, int32_t /*column*/) = 0;
    // Text column of the fight's row; "" without it. Valid until the tables reload.
    virtual const char* GetInstFightText(uint32_t /*fightId*/, int32_t /*column*/) = 0;
    // The spawn row of the group in the spawn table numbered by the map template id.
    virtual bool FindSpawnGroup(int32_t /*spawnTable*/, const char* /*group*/, SCombatSpawnRow& /*row*/) = 0;
    // Row count and row i (from 1) of that spawn table, with the row's group name.
    virtual int32_t GetSpawnRowCount(int32_t /*spawnTable*/) = 0;
    virtual bool GetSpawnRow(int32_t /*spawnTable*/, int32_t /*row*/, SCombatSpawnRow& /*out*/,
                             const char** /*group*/) = 0;

    // --- the local player ---
    virtual SPlayer* GetLocalPlayer() = 0;
    virtual SNpc* GetPlayerNpc(SPlayer* /*player*/) = 0;
    virtual uint32_t GetPlayerId(SPlayer* /*player*/) = 0;
    // The pool index of the player's map, -1 without one.
    virtual int32_t GetPlayerMapIndex(SPlayer* /*player*/) = 0;
    // The player's combat part: robot switch, preparation before the rounds are asked for,
    // partners from the server.
    virtual bool IsRobotEnabled(SPlayer* /*player*/) = 0;
    virtual void PreparePlay(SPlayer* /*player*/) = 0;
    virtual void AddPartner(SPlayer* /*player*/, const uint8_t* /*record*/, uint32_t /*length*/,
                            int32_t /*slot*/) = 0;
    virtual void RmvPartner(SPlayer* /*player*/, int32_t /*slot*/) = 0;
    // The player asks the server to go on with the instance.
    virtual void ReqInstStep(SPlayer* /*player*/, int32_t /*step*/) = 0;

    // --- cut-scenes ---
    virtual bool IsCombatMoving() = 0;
    virtual bool IsMovieProcessing() = 0;
    // The cut-scene keeps the combat view (its play flag 0x008): the fight's end zooms it.
    virtual bool IsCombatCameraOn() = 0;
    virtual void UnloadMovie() = 0;

    // --- set-up and presentation ---
    virtual const char* GetPlayerName(SPlayer* /*player*/) = 0;
    // Profession 0..2 of the player.
    virtual int32_t GetPlayerProf(SPlayer* /*player*/) = 0;
    // The player combat part's formation slot; false outside 0..7 / 0..1.
    virtual bool GetFormationSlot(SPlayer* /*player*/, int32_t /*slot*/, int32_t /*formation*/, int32_t& /*type*/,
                                  uint32_t& /*id*/, int32_t& /*row*/) = 0;
    virtual void SetFormationAttendId(SPlayer* /*player*/, int32_t /*slot*/, int32_t /*formation*/,
                                      int32_t /*value*/) = 0;
    // The combat part forgets its chosen strategies.
    virtual void PrepareCombat(SPlayer* /*player*/) = 0;
    // The first partner's combat data record and kind (0 ally, 1 enemy); false without one.
    virtual bool GetPartner(SPlayer* /*player*/, const uint8_t*& /*data*/, int32_t& /*size*/, int32_t& /*kind*/) = 0;
    // Text column of the map's template row (maptemplate.txt); "" without it.
    virtual const char* GetMapTemplateText(int32_t /*mapIndex*/, int32_t /*column*/) = 0;
};

// The current logic world's link; none is a wiring fault that stops the client, naming it.
ICombatWorld& SGetCombatWorld();
