// The per-map tables: revive points, paths between them and spawn points, one table per map
// template id 1..1000, each in a file of its own that may be absent (traps: map_trap.h).
#pragma once

#include <cstdint>
#include <vector>

#include "base/logic_math.h"
#include "client/core/tab_config.h"

class ILogicCfgMgr;

enum { MAP_CFG_COUNT = 1000 };

// Revive table columns.
enum : int32_t {
    MREVE_ID = 0,
    MREVE_X = 1,
    MREVE_Y = 2,
    MREVE_Z = 3,
    MREVE_ROL = 4,
    MREVE_PITCH = 5,
    MREVE_YAW = 6,
    MREVE_NAME = 7,
    MREVE_COLUMN_COUNT = 8,
};

// Spawn table columns.
enum : int32_t {
    MSPAWN_ID = 0,
    MSPAWN_OBJTYPE = 1,
    MSPAWN_OBJID = 2,
    MSPAWN_LV = 3,
    MSPAWN_X = 4,
    MSPAWN_Y = 5,
    MSPAWN_Z = 6,
    MSPAWN_DIR = 7,
    MSPAWN_ROL = 8,
    MSPAWN_PITCH = 9,
    MSPAWN_RANGE = 10,
    MSPAWN_COUNT = 11,
    MSPAWN_INSTANCE_LV_LIMIT = 12,
    MSPAWN_INSTANCE_LV_LIMIT_MAX = 13,
    MSPAWN_LVOFFSET = 14,
    MSPAWN_NAME = 15,
    MSPAWN_INITDISABLE = 16,
    MSPAWN_AUTOREBORN = 17,
    MSPAWN_MOVIESTAY = 18,
    MSPAWN_CAMP = 19,
    MSPAWN_FLAG = 20,
    MSPAWN_STYLE = 21,
    MSPAWN_COLUMN_COUNT = 22,
};

enum { MPATH_TARGETS = 15 };

// Revive points: row N (1-based) is revive point N.
class SMapReviveCfg : public STabConfigHelper {
public:
    explicit SMapReviveCfg(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
    // Builds the transfer index after the base load.
    bool Load(ILogicCfg* earlier) override;

    // 0 for row 0 or beyond the last row.
    int32_t GetIntAttr(int32_t row, int32_t column) const;
    // False (pos untouched) for row 0 or beyond.
    bool GetPos(int32_t row, SLogicVectorBase& pos) const;
    int32_t GetDir(int32_t row) const { return GetIntAttr(row, MREVE_YAW); }
    // The first row named exactly so, or 0.
    int32_t FindRevivePos(const char* name) const;
    // The row nearest in the horizontal plane (the first of equally near rows), or 0.
    int32_t FindNearestPosId(const SLogicVectorBase& pos) const;
    // The row of revive point "Trans<index>", or 0.
    int32_t GetCombatPosIdByIdx(int32_t index) const;

private:
    std::vector<int32_t> m_TransIndex;
};

// One path between two revive points: three points of three texts, then four camera limits.
struct SMapPathPosDetail {
    enum { TEXT_LEN = 256 };
    char m_Points[3][3][TEXT_LEN];
    int32_t m_CameraLimit[4];
};

// Paths: row N holds the paths that start at revive point N; column k the path to point k.
class SMapPosPathCfg : public STabConfigHelper {
public:
    explicit SMapPosPathCfg(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
    // Clears out, then fills it from the cell; false for a missing or empty cell.
    bool GetPathDetailExport(int32_t from, int32_t to, SMapPathPosDetail& out) const;
    // The script form: the table's own record, overwritten by each call.
    SMapPathPosDetail* GetPathDetailExport(int32_t from, int32_t to);

private:
    SMapPathPosDetail m_Detail{};
};

// Spawn points: row N is spawn point N.
class SMapSpawnCfg : public STabConfigHelper {
public:
    explicit SMapSpawnCfg(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
    // 0 and "" for row 0 or beyond.
    int32_t GetIntAttr(int32_t row, int32_t column) const;
    const char* GetStrAttr(int32_t row, int32_t column) const;
    // The first row named exactly so; 0 for none or an empty name.
    int32_t FindGroupByName(const char* name) const;
};

// The column-declaring creators of the kinds; the per-map creators copy their columns.
class SMapReviveCfgCreatorImp : public STabConfigCreatorT<SMapReviveCfg> {
public:
    SMapReviveCfgCreatorImp();
};
class SMapPosPathCfgCreatorImp : public STabConfigCreatorT<SMapPosPathCfg> {
public:
    SMapPosPathCfgCreatorImp();
};
class SMapSpawnCfgCreatorImp : public STabConfigCreatorT<SMapSpawnCfg> {
public:
    SMapSpawnCfgCreatorImp();
};

// Registration of a kind for template ids 1..1000: each existing file is registered under the
// kind's name with the id appended ("MReve_%d", "MPath_%d", "MSpawn_%d"). False at the first
// failed registration.
bool SGlobalRegMapReviveCfg(ILogicCfgMgr* mgr);
bool SGlobalRegMapPosPathCfg(ILogicCfgMgr* mgr);
bool SGlobalRegMapSpawnCfg(ILogicCfgMgr* mgr);
// The four kinds in their order: spawn, revive, path, trap.
bool SGlobalRegMapCfgs(ILogicCfgMgr* mgr);

// The loaded table of a template id 1..1000; null for other ids and absent files.
SMapReviveCfg* SGetMapReviveTable(int32_t templateId);
SMapPosPathCfg* SGetMapPathTable(int32_t templateId);
SMapSpawnCfg* SGetMapSpawnTable(int32_t templateId);
