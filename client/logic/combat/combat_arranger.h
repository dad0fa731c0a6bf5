// Formation building before a turn fight: characters join an arranger (SCombatArranger, the
// plain record of base/logic_math.h) and are later placed in rows facing the other side; the
// player combat data record the server sends for every fighting player.
#pragma once

#include <cstdint>
#include <vector>

#include "base/logic_math.h"

class SNpc;

// The fixed part of a player combat data record; creature data follows it.
enum : uint32_t { COMBAT_UNIT_DATA_FIXED = 245 };

// A pointer to bytes, as scripts hold it (the script type "SPBYTE").
typedef uint8_t* SPBYTE;

// One player's combat data record: the byte block as a holder keeps it (the partner slot of the
// player's combat part), and its fields read field by field (little-endian, offsets from the
// record's start). Main thread only.
struct SCombatUnitBinaryData {
    enum { COMPOUND_BASES = 7, FIGURE_PARTS = 6, NAME_LEN = 17, BODY_EFS = 4, USING_GROUPS = 5,
           USING_SLOTS = 6, EXTRA_SKILLS = 2, CREATURE_ROWS = 5 };
    struct SSkillLv {
        uint16_t m_Id;
        uint16_t m_Level;
    };

    // The block: its bytes (owned by the holder, never by this record), their count (0: empty)
    // and its kind.
    SPBYTE m_pData = nullptr;
    uint32_t m_Size = 0;
    int32_t m_Kind = 0;

    uint8_t m_Prof = 0;
    uint16_t m_Level = 0;
    uint8_t m_VipLv = 0;
    // Compound attributes 0..6, then 9 and 10.
    int32_t m_Base[COMPOUND_BASES] = {};
    int32_t m_Base9 = 0;
    int32_t m_Base10 = 0;
    int32_t m_FightSoul = 0;
    uint8_t m_Figure[FIGURE_PARTS] = {};
    char m_Name[NAME_LEN] = {};
    uint16_t m_BodyEF[BODY_EFS] = {};
    uint8_t m_Row = 0;
    // Used only when the skill environment's strategy parameter 2 says so.
    int32_t m_Base7 = 0;
    int32_t m_Base8 = 0;
    SSkillLv m_Extra[EXTRA_SKILLS] = {};
    SSkillLv m_Using[USING_GROUPS][USING_SLOTS] = {};
    uint8_t m_CreatureRow[CREATURE_ROWS] = {};
    int32_t m_HasCreature = 0;
    // The creature data inside the record (handed to the creature scripts unchanged).
    const uint8_t* m_pCreature = nullptr;
    uint32_t m_CreatureLen = 0;

    // Every block is known while it lives, so that a byte pointer a script hands back can be
    // checked against the blocks before anything is read through it.
    SCombatUnitBinaryData();
    SCombatUnitBinaryData(const SCombatUnitBinaryData& other);
    SCombatUnitBinaryData& operator=(const SCombatUnitBinaryData& other) = default;
    ~SCombatUnitBinaryData();

    // False (and one log line) for a record shorter than its fixed part or a name without its
    // terminator; the fields are then left as they were.
    bool Read(const uint8_t* record, uint32_t size);

    // For the address of a live block's data member (what a script's "SPBYTE" refers to): its
    // bytes and how many may be read, the smallest size of the live blocks holding those bytes
    // (a script may copy one block's pointer into another). False for any other address or an
    // empty block.
    static bool FindReadable(const void* member, const uint8_t*& bytes, uint32_t& size);
    // For bytes a script passes on by value: how many may be read, the smallest size of the live
    // blocks whose data they are. False when no live, non-empty block holds them.
    static bool FindReadableBytes(const uint8_t* bytes, uint32_t& size);
};

// One character's place from Arrange.
struct SCombatPlace {
    int32_t m_Entry;  // index into the arranger's entries
    SLogicVectorBase m_Pos;
};

namespace SCombatArrange {

// A character joins: appended to the characters (at most 13; a 14th is refused with a log line),
// an entry {character, matrix position, row}, its radius added to the radius sum and to its row's
// depth (rows 0..2). False for a null character or a full arranger.
bool Join(SCombatArranger& arranger, SNpc* npc, int32_t matrixPos, int32_t row);
bool JoinWithRadius(SCombatArranger& arranger, SNpc* npc, int32_t radius, int32_t matrixPos, int32_t row);

// The lateral direction along which a side's formation starts: (a + 81919) or (a + 49151), the
// remainder by 65535.
int32_t LateralDir(int32_t dir, int32_t side, int32_t queueStyle);

// The places of the entries: radii are the characters' radii by entry, matrixOffset the NPC
// configuration's "npc_combat_matrix_offset". Places come in placing order (smallest radius
// first, equal radii in entry order). Needs g_pMathUtility.
std::vector<SCombatPlace> Layout(const SCombatArranger& arranger, const std::vector<int32_t>& radii,
                                 const SLogicVectorBase& centre, int32_t dir, int32_t side, int32_t queueStyle,
                                 int32_t matrixOffset);

}  // namespace SCombatArrange
