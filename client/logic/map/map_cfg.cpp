/*
 * Defines the per-map tables of revive points, paths between them, spawn points and traps, and
 * makes them reachable by map id. Registration walks the ids, gives each file found its own
 * creator and enters it under a name such as MReve_12; the lookups at the end build the same name
 * when the client data has no table. Row numbers handed in and out are 1-based, while the rows
 * underneath count from 0, so 0 is free to mean "no row". The revive table also builds an index of
 * its "Trans" rows while loading, which the combat position lookup depends on.
 */
#include "client/logic/map/map_cfg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "client/core/client_cfg_data.h"
#include "client/core/logic_cfg.h"
#include "client/logic/map/map_trap.h"
#include "file/file_probe.h"
#include "file/pak_manager.h"

namespace {

// "Trans<k>" with k a decimal number (an optional sign, as a scan of "Trans%d" takes it).
bool TransNumber(const char* name, int32_t& k)
{
    if (!name || std::strncmp(name, "Trans", 5) != 0)
        return false;
    // Text after the number is ignored, so "Trans3b" yields 3; a bare "Trans" has no number and is
    // refused.
    return std::sscanf(name + 5, "%d", &k) == 1;
}

// Reads a text field up to (not including) the stop character into out (cut to its buffer);
// false when the field is empty or the stop character never comes.
bool ScanField(const char*& p, char stop, char* out, size_t cap)
{
    const char* end = std::strchr(p, stop);
    // On failure p stays where it was. On success it stands on the stop character, not behind it,
    // so the caller still has to consume that with Expect.
    if (!end || end == p)
        return false;
    size_t n = static_cast<size_t>(end - p);
    if (n >= cap)
        n = cap - 1;
    std::memcpy(out, p, n);
    out[n] = 0;
    p = end;
    return true;
}

bool Expect(const char*& p, char c)
{
    // At the end of the text *p is 0 and matches no expected character, so a cut-off string fails
    // here instead of being read past its end.
    if (*p != c)
        return false;
    ++p;
    return true;
}

bool ScanInt(const char*& p, int32_t& v)
{
    char* end = nullptr;
    long n = std::strtol(p, &end, 10);
    if (end == p)
        return false;
    v = static_cast<int32_t>(n);
    p = end;
    return true;
}

}  // namespace

// ---- revive points ----

bool SMapReviveCfg::Load(ILogicCfg* earlier)
{
    if (!STabConfigHelper::Load(earlier))
        return false;
    // Cleared before the early return below, so a reload without "Trans" rows leaves no row
    // numbers of the previous content.
    m_TransIndex.clear();
    int32_t count = 0, k = 0;
    for (int32_t r = 0; r < GetRowNum(); ++r)
        if (TransNumber(GetStr(r, MREVE_NAME), k))
            ++count;
    if (count == 0)
        return true;
    // The index is sized by the number of matching rows, so the numbering has to run from 0
    // without gaps. With Trans0, Trans1 and Trans5 there are three slots: 5 is dropped and slot 2
    // stays 0, meaning no row. Of two rows with the same number, the later one wins.
    m_TransIndex.assign(static_cast<size_t>(count), 0);
    for (int32_t r = 0; r < GetRowNum(); ++r)
        if (TransNumber(GetStr(r, MREVE_NAME), k) && k >= 0 && k < count)
            m_TransIndex[static_cast<size_t>(k)] = r + 1;
    return true;
}

int32_t SMapReviveCfg::GetIntAttr(int32_t row, int32_t column) const
{
    if (row < 1 || row > GetRowNum())
        return 0;
    return GetInt(row - 1, column);
}

bool SMapReviveCfg::GetPos(int32_t row, SLogicVectorBase& pos) const
{
    // A row out of range leaves pos untouched, so the caller must check the result before using
    // it.
    if (row < 1 || row > GetRowNum())
        return false;
    pos.x = GetInt(row - 1, MREVE_X);
    pos.y = GetInt(row - 1, MREVE_Y);
    pos.z = GetInt(row - 1, MREVE_Z);
    return true;
}

int32_t SMapReviveCfg::FindRevivePos(const char* name) const
{
    if (!name)
        return 0;
    for (int32_t r = 0; r < GetRowNum(); ++r)
        if (std::strcmp(GetStr(r, MREVE_NAME), name) == 0)
            return r + 1;
    return 0;
}

int32_t SMapReviveCfg::FindNearestPosId(const SLogicVectorBase& pos) const
{
    // The start value is 2147483647 squared; a row has to be nearer than that to be found.
    // Distances stay squared and 64-bit, since a difference of 50000 already gives 2500000000, too
    // much for 32 bits. Height is ignored, an equal distance keeps the earlier row, and an empty
    // table gives 0.
    int64_t best = 4611686014132420609LL;
    int32_t found = 0;
    for (int32_t r = 0; r < GetRowNum(); ++r) {
        const int64_t dx = static_cast<int64_t>(GetInt(r, MREVE_X)) - pos.x;
        const int64_t dy = static_cast<int64_t>(GetInt(r, MREVE_Y)) - pos.y;
        const int64_t d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            found = r + 1;
        }
    }
    return found;
}

int32_t SMapReviveCfg::GetCombatPosIdByIdx(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_TransIndex.size())
        return 0;
    // The result is a 1-based row number that fits GetPos and GetIntAttr, or 0 for a slot no row
    // filled.
    return m_TransIndex[static_cast<size_t>(index)];
}

// ---- paths ----

bool SMapPosPathCfg::GetPathDetailExport(int32_t from, int32_t to, SMapPathPosDetail& out) const
{
    // Cleared before the checks, so out holds no old data even when the answer is false.
    std::memset(&out, 0, sizeof out);
    if (from < 1 || to < 1 || from > GetRowNum() || to > MPATH_TARGETS)
        return false;
    // Column 0 holds the from id, so target number "to" is its own column index and needs no
    // subtraction, unlike the row.
    const char* p = GetStr(from - 1, to);
    if (!p || !*p)
        return false;
    // Up to three groups "(a,b,c)" joined by '|', then "(n,n,n,n)"; the first group that does not
    // match ends the parse and leaves the rest clear.
    for (int g = 0; g < 3; ++g) {
        if (g > 0 && !Expect(p, '|'))
            return true;
        char(&pt)[3][SMapPathPosDetail::TEXT_LEN] = out.m_Points[g];
        // Fields are kept as text. For "(10,20,30)|(4,,6)" the first group is filled, the second
        // receives "4" and stops at the empty field, and the answer is still true. True therefore
        // means the cell had text, not that all of it parsed.
        if (!Expect(p, '(') || !ScanField(p, ',', pt[0], sizeof pt[0]) || !Expect(p, ',') ||
            !ScanField(p, ',', pt[1], sizeof pt[1]) || !Expect(p, ',') || !ScanField(p, ')', pt[2], sizeof pt[2]) ||
            !Expect(p, ')'))
            return true;
    }
    // The numbers are gathered here first, so an incomplete last group leaves the camera limit all
    // zero rather than partly filled.
    int32_t v[4];
    if (Expect(p, '|') && Expect(p, '(') && ScanInt(p, v[0]) && Expect(p, ',') && ScanInt(p, v[1]) &&
        Expect(p, ',') && ScanInt(p, v[2]) && Expect(p, ',') && ScanInt(p, v[3]) && Expect(p, ')'))
        std::memcpy(out.m_CameraLimit, v, sizeof v);
    return true;
}

SMapPathPosDetail* SMapPosPathCfg::GetPathDetailExport(int32_t from, int32_t to)
{
    // The result is dropped: a missing path shows as a cleared record, not as null. The record
    // belongs to the table and the next call overwrites it.
    GetPathDetailExport(from, to, m_Detail);
    return &m_Detail;
}

// ---- spawn points ----

int32_t SMapSpawnCfg::GetIntAttr(int32_t row, int32_t column) const
{
    if (row < 1 || row > GetRowNum())
        return 0;
    return GetInt(row - 1, column);
}

const char* SMapSpawnCfg::GetStrAttr(int32_t row, int32_t column) const
{
    if (row < 1 || row > GetRowNum())
        return "";
    return GetStr(row - 1, column);
}

int32_t SMapSpawnCfg::FindGroupByName(const char* name) const
{
    // An empty name is refused up front, as it would otherwise match the first row whose name cell
    // is empty.
    if (!name || !*name)
        return 0;
    for (int32_t r = 0; r < GetRowNum(); ++r)
        if (std::strcmp(GetStr(r, MSPAWN_NAME), name) == 0)
            return r + 1;
    return 0;
}

// ---- creators and registration ----

SMapReviveCfgCreatorImp::SMapReviveCfgCreatorImp()
    : STabConfigCreatorT<SMapReviveCfg>("",
                                        {STabInt("revive_id"), STabInt("revive_pos_info_x"), STabInt("revive_pos_info_y"),
                                         STabInt("revive_pos_info_z"), STabInt("revive_pos_info_rol"),
                                         STabInt("revive_pos_info_pitch"), STabInt("revive_pos_info_yaw"),
                                         STabStr("revive_name", 64)})
{}

SMapPosPathCfgCreatorImp::SMapPosPathCfgCreatorImp() : STabConfigCreatorT<SMapPosPathCfg>("")
{
    // Must be declared first: it takes column 0, so that to_revive_id_k lands on column k, as the
    // path lookup expects.
    DecColInt("from_revive_id");
    char name[32];
    for (int k = 1; k <= MPATH_TARGETS; ++k) {
        std::snprintf(name, sizeof name, "to_revive_id_%d", k);
        DecColStr(name, 256);
    }
}

SMapSpawnCfgCreatorImp::SMapSpawnCfgCreatorImp()
    : STabConfigCreatorT<SMapSpawnCfg>(
          "", {STabInt("map_spawn_id"), STabInt("map_spawn_objtype"), STabInt("map_spawn_objid"),
               STabInt("map_spawn_lv"), STabInt("map_spawn_x"), STabInt("map_spawn_y"), STabInt("map_spawn_z"),
               STabInt("map_spawn_dir"), STabInt("map_spawn_rol"), STabInt("map_spawn_pitch"),
               STabInt("map_spawn_range"), STabInt("map_spawn_count"), STabInt("map_spawn_instance_lv_limit"),
               STabInt("map_spawn_instance_lv_limit_max"), STabInt("map_spawn_lvoffset"), STabStr("map_spawn_name", 64),
               STabInt("map_spawn_initdisable"), STabInt("map_spawn_autoreborn"), STabInt("map_spawn_moviestay"),
               STabInt("map_spawn_camp"), STabInt("map_spawn_flag"), STabInt("map_spawn_style")})
{}

// Registers a copy of the kind's creator, with its own path, for every existing file of the
// family; the registry deletes the copies when it unloads everything.
template <class TImp>
bool SRegisterMapCfgFamily(ILogicCfgMgr* mgr, const char* fileFormat, const char* nameFormat)
{
    if (!mgr)
        return false;
    // One prototype per creator type, so the column list is built once and then copied for each
    // file.
    static const TImp s_Imp;
    char path[128], name[32];
    // A map or two of the thousand ids have a file: the folder is listed once, not probed per id.
    SFileProbe probe;
    for (int32_t id = 1; id <= MAP_CFG_COUNT; ++id) {
        std::snprintf(path, sizeof path, fileFormat, id);
        // The probe is a cheap first filter and the pak manager decides. An id without a file is
        // skipped and is no error.
        if (!probe.MayExist(path) || !SPakfileMgr::IsFileExist(path))
            continue;
        auto* creator = new (std::nothrow) TImp(s_Imp);
        if (!creator)
            return false;
        creator->SetFilePath(path);
        // Handed over before registering, so the copy already has an owner if RegisterCfg fails.
        // Tables registered before a failure stay registered.
        mgr->AddAutoDelCreator(creator);
        std::snprintf(name, sizeof name, nameFormat, id);
        if (!mgr->RegisterCfg(name, creator, 0))
            return false;
    }
    return true;
}

bool SGlobalRegMapReviveCfg(ILogicCfgMgr* mgr)
{
    return SRegisterMapCfgFamily<SMapReviveCfgCreatorImp>(mgr, "./settings/map/revive/%d.txt", "MReve_%d");
}

bool SGlobalRegMapPosPathCfg(ILogicCfgMgr* mgr)
{
    return SRegisterMapCfgFamily<SMapPosPathCfgCreatorImp>(mgr, "./settings/map/path/%d.txt", "MPath_%d");
}

bool SGlobalRegMapSpawnCfg(ILogicCfgMgr* mgr)
{
    return SRegisterMapCfgFamily<SMapSpawnCfgCreatorImp>(mgr, "./settings/map/spawn/%d.txt", "MSpawn_%d");
}

bool SGlobalRegMapTrapCfg(ILogicCfgMgr* mgr)
{
    return SRegisterMapCfgFamily<SMapTrapCfgCreatorImp>(mgr, "./settings/map/trap/%d.txt", "MTrap_%d");
}

bool SGlobalRegMapCfgs(ILogicCfgMgr* mgr)
{
    // Stops at the first family that fails, leaving the ones after it unregistered.
    return SGlobalRegMapSpawnCfg(mgr) && SGlobalRegMapReviveCfg(mgr) && SGlobalRegMapPosPathCfg(mgr) &&
           SGlobalRegMapTrapCfg(mgr);
}

// The client data's table of the id, or (before the client data exists) the registry's.
template <class T>
T* SMapTableOf(ILogicCfg* fromData, const char* nameFormat, int32_t templateId)
{
    if (templateId < 1 || templateId > MAP_CFG_COUNT)
        return nullptr;
    // A null pointer and a table of another type both fail the cast and fall through to the lookup
    // by name.
    if (T* t = dynamic_cast<T*>(fromData))
        return t;
    char name[32];
    std::snprintf(name, sizeof name, nameFormat, templateId);
    return dynamic_cast<T*>(SGetCfgAsTab(name));
}

// The name formats here must stay equal to those used at registration, or the fallback finds
// nothing.
SMapReviveCfg* SGetMapReviveTable(int32_t id) { return SMapTableOf<SMapReviveCfg>(SGetMapReviveCfg(id), "MReve_%d", id); }
SMapPosPathCfg* SGetMapPathTable(int32_t id) { return SMapTableOf<SMapPosPathCfg>(SGetMapPosPathCfg(id), "MPath_%d", id); }
SMapSpawnCfg* SGetMapSpawnTable(int32_t id) { return SMapTableOf<SMapSpawnCfg>(SGetMapSpawnCfg(id), "MSpawn_%d", id); }
SMapTrapCfg* SGetMapTrapTable(int32_t id) { return SMapTableOf<SMapTrapCfg>(SGetMapTrapCfg(id), "MTrap_%d", id); }
