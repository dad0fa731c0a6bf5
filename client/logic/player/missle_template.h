// The missile template table missletemplate.txt: one row per missile template (row id - 1). It
// sits below the characters so that their combat effects can read the hit effects of missiles.
#pragma once

#include <cstdint>
#include <vector>

#include "client/core/tab_config.h"

// Columns of missletemplate.txt.
enum : int32_t {
    MISSLET_ID = 0,
    MISSLET_DESC = 1,
    MISSLET_MOVE_KIND = 2,
    MISSLET_MOVE_STYLE = 3,
    MISSLET_SPEED = 4,
    MISSLET_ACCELERATE = 5,
    MISSLET_ACCELERATEEX = 6,
    MISSLET_SPEEDMAX = 7,
    MISSLET_SPEEDMIN = 8,
    MISSLET_LIFETIME = 9,
    MISSLET_HIGHT = 10,
    MISSLET_ZSPEED = 11,
    MISSLET_AUTOEXPLODE = 12,
    MISSLET_DAMAGEINTERVAL = 13,
    MISSLET_CANREPEATDAMAGE = 14,
    MISSLET_ATKP = 15,
    MISSLET_ZACCELERATION = 16,
    MISSLET_COLIDE_RANGE = 17,
    MISSLET_COLIDE_VANLISH = 18,
    MISSLET_MAX_HITCOUNT = 19,
    MISSLET_MAX_HITCOUNT_PERTIME = 20,
    MISSLET_COLIDE_CHGANGLE = 21,
    MISSLET_COLIDE_STOP = 22,
    MISSLET_STARTWAITTIME = 23,
    MISSLET_MCOLIDE_FLAG = 24,
    MISSLET_REPRESENT_FLAG = 25,
    MISSLET_MCOLIDE_Z = 26,
    MISSLET_ATKFOLLOWER = 27,
    MISSLET_COLLIDE_FOLLOWERSKILL = 28,
    MISSLET_MCOLIDEFLLOWEREF = 29,
    MISSLET_IGNORE_BARRIER = 30,
    MISSLET_FOLLOWHURTAWAY = 31,
    MISSLET_FOLLOWSKILLSTATE = 32,
    MISSLET_FOLLOW_STYLE = 33,
    MISSLET_FOLLOW_SELECTTYPE = 34,
    MISSLET_MAX_FLYED_DIST = 35,
    MISSLET_MAX_FLYED_G = 36,
    MISSLET_COM_MOVELINE = 37,
    MISSLET_COM_MOVELINE_SCALE_X = 38,
    MISSLET_COM_MOVELINE_SCALE_Y = 39,
    MISSLET_COM_MOVELINE_SCALE_Z = 40,
    MISSLET_COM_MOVELINE_ROL = 41,
    MISSLET_COM_MOVELINE_PITCH = 42,
    MISSLET_COM_MOVELINE_YAW = 43,
    MISSLET_COM_MOVELINE_AUTOCHGDIR = 44,
    MISSLET_COM_MOVELINE_LOOP = 45,
    MISSLET_EF_0 = 46,
    MISSLET_EF_1 = 47,
    MISSLET_EF_2 = 48,
    MISSLET_EF_3 = 49,
    MISSLET_EF_4 = 50,
    MISSLET_EF_5 = 51,
    MISSLET_SUBSKILL_ID = 52,
    MISSLET_SUBSKILL_CASTTIME = 53,
    MISSLET_SUBSKILL_ID_EX = 54,
    MISSLET_SUBSKILL_CASTTIME_EX = 55,
    MISSLET_COLLIDEEF_FLAG = 56,
    MISSLET_COLLIDERANGE_SCALE_SPEED = 57,
    MISSLET_COLLIDERANGE_SCALE_MAX = 58,
    MISSLET_REVIVETIME = 59,
    MISSLET_SKILLDAMAGE_ENABLE = 60,
    MISSLET_DAMAGE_LAND = 61,
    MISSLET_DAMAGE_FILTER_SELF = 62,
    MISSLET_DAMAGE_FILTER_TYPE = 63,
    MISSLET_EXCHG_ID_0 = 64,
    MISSLET_EXCHG_PROB_0 = 65,
    MISSLET_EXCHG_ID_1 = 66,
    MISSLET_EXCHG_PROB_1 = 67,
    MISSLET_EXCHG_ID_2 = 68,
    MISSLET_EXCHG_PROB_2 = 69,
    MISSLET_EXCHG_ID_3 = 70,
    MISSLET_EXCHG_PROB_3 = 71,
    MISSLET_EXCHG_ID_4 = 72,
    MISSLET_EXCHG_PROB_4 = 73,
    MISSLET_EXCHG_ENABLE = 74,
    MISSLET_FOLLOW_RECHGINTERVAL = 75,
    MISSLET_FOLLOW_CHGANGLE_LIMIT = 76,
    MISSLET_COLUMN_COUNT = 77,
};

// What a row's text columns name, resolved once at load.
struct SMissleTemplateLookup {
    enum { MAX_CHG_ANGLES = 5 };
    // The move line of missle_com_moveline in the motion set; -1 none.
    int32_t m_MoveLine = -1;
    // missle_colide_chgangle: the turn after the n-th hit is entry n modulo the count (logic angles).
    int32_t m_ChgAngleCount = 0;
    int32_t m_ChgAngles[MAX_CHG_ANGLES] = {};
};

// The move-line index of a name, -1 when unknown. The motion data sit above this table, so the
// logic world hands the finder to the table's creator; without one no row has a move line.
using SMissleMoveLineFinder = int32_t (*)(const char* name);

// Reads up to five whole degrees separated by ',', ';', '|' or blanks into logic angles; the
// count read. Reading stops at the first entry that is not a number (the ones before it stay).
int32_t SParseMissleChgAngles(const char* text, int32_t (&angles)[SMissleTemplateLookup::MAX_CHG_ANGLES]);

// The loaded table ("MissleTemplate"). Main thread only.
class SMissleTemplateSet : public STabConfigHelper {
public:
    explicit SMissleTemplateSet(const STabConfigCreator& creator);
    // Loads the rows, then resolves every row's lookup.
    bool Load(ILogicCfg* earlier) override;
    // Null outside the rows.
    const SMissleTemplateLookup* GetLookup(int32_t row) const;
    // Resolves the lookups of all rows again (the move lines through the creator's finder).
    void BuildLookups();

private:
    SMissleMoveLineFinder m_MoveLineFinder = nullptr;
    std::vector<SMissleTemplateLookup> m_Lookups;
};

class SMissleTemplateSetCreator : public STabConfigCreatorT<SMissleTemplateSet> {
public:
    explicit SMissleTemplateSetCreator(SMissleMoveLineFinder finder = nullptr);
    SMissleMoveLineFinder GetMoveLineFinder() const { return m_MoveLineFinder; }

private:
    SMissleMoveLineFinder m_MoveLineFinder;
};

// The loaded table, or null.
SMissleTemplateSet* SGetMissleTemplateTable();
// The row of template id (row id - 1); unbound for an id without a row (integers read -1,
// texts "").
STabConfigQueryer SGetMissleTemplateRow(int32_t id);
// The lookup of template id; null for an id without a row.
const SMissleTemplateLookup* SGetMissleTemplateLookup(int32_t id);
