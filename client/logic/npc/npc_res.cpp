/*
 * Loads a character resource set from the ini and tab files under one root folder and answers
 * lookups in it by key or by 1-based id. The load steps run in a fixed order, because the part
 * kind names read in the second step are the file names of the part tables read in the third. The
 * part tables also need the animation and figure tables to be available already. Lookups return
 * pointers into the set's own storage, so they hold only until the set is loaded again or deleted
 * by its last Release.
 */
#include "client/logic/npc/npc_res.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "client/core/client_cfg_data.h"
#include "client/logic/npc/npc_anicfg.h"
#include "client/logic/npc/npc_figure.h"
#include "file/ini_file.h"
#include "file/sfile.h"
#include "file/tab_file.h"

namespace {

// A key outside this list and the numbered ones in LoadCommon is never read, so GetCommonName
// answers "" for it even if the ini has it.
const char* const kCommonKeys[] = {
    "LvUpEFName",         "RunTargetEFName",     "CatchTagFmt",          "CatchedTagFmt",     "JumpBeginEFName",
    "JumpEndEFNameL",     "HurtEFLName",         "HurtEFRName",          "CommonRevEFName",   "CommonHardHurtEFName",
    "CommonBloodSound",   "CommonFellSoundName", "CommonNormalFaceName", "CommonFightFaceName", "CommonBlurEFName",
    "CommonKeepEFName",   "CommonRideTagName",   "CommonRideSeatName",   "CommonNpcSimpResName",
};

void CopyCell(const STabReadCtrl& tab, int row, int col, char* out, int size)
{
    tab.GetStr(row, col, "", out, size);
}

int IntCell(const STabReadCtrl& tab, int row, int col)
{
    int v = 0;
    tab.GetInt(row, col, 0, v);
    return v;
}

}  // namespace

ILogicCfg* SNpcResSetCreator::CreateCfg() { return new (std::nothrow) SNpcResSet(m_Root); }

int SNpcResSet::Release()
{
    // The count is kept in a local because no member may be touched after the delete.
    const int left = --m_Ref;
    if (left == 0)
        delete this;
    return left;
}

bool SNpcResSet::Load(ILogicCfg* /*earlier*/)
{
    // Stops at the first step that fails; what earlier steps stored stays in the set.
    return LoadCommon() && LoadPartNames() && LoadPartTables() && LoadBodyEF();
}

bool SNpcResSet::LoadCommon()
{
    SIniFile ini;
    if (!ini.Load((m_Root + "common.ini").c_str()))
        return false;
    m_Common.clear();
    char text[NPC_RES_NAME_LEN];
    // A key absent from the ini is stored as "", the same answer an unknown key gets.
    auto read = [&](const char* key) {
        ini.GetStr("Data", key, "", text, sizeof text);
        m_Common[key] = text;
    };
    for (const char* key : kCommonKeys)
        read(key);
    char key[48];
    for (int i = 0; i < 4; ++i) {
        std::snprintf(key, sizeof key, "CommonProfSimpResName%d", i);
        read(key);
    }
    m_CityCameraMovie = ini.GetInt("Data", "CityCameraMovie", 0);
    return true;
}

bool SNpcResSet::LoadPartNames()
{
    STabRFile tab;
    if (!tab.Load((m_Root + "figuredesc.txt").c_str()))
        return false;
    // Without this column all part names become empty and the step still succeeds; only an
    // unreadable file fails it.
    const int col = tab.FindCol("figure_name");
    char text[NPC_RES_NAME_LEN];
    for (int p = 0; p < NPC_FIGURE_PART_NUM; ++p) {
        text[0] = 0;
        // Two header rows, then data rows 1..6.
        if (col > 0)
            CopyCell(tab, p + 3, col, text, sizeof text);
        m_PartNames[p] = text;
    }
    return true;
}

bool SNpcResSet::LoadPartTables()
{
    const SNpcAniCfgSet* ani = SGetNpcAniCfgTable();
    const SNpcFigureSet* figures = SGetNpcFigureTable();
    if (!ani || !figures)
        return false;
    m_FigureParts.clear();
    char path[512];
    for (int32_t r = 0; r < figures->GetRowNum(); ++r) {
        const char* res = figures->GetStr(r, NPCFIG_RES);
        if (!res || !*res)
            continue;
        // The table of part 0 decides whether the figure gets an entry at all; if it can't be
        // loaded, the figure is skipped and its lookups give null.
        std::snprintf(path, sizeof path, "%s%s/%s.txt", m_Root.c_str(), res, m_PartNames[0].c_str());
        STabRFile first;
        if (!first.Load(path))
            continue;
        // Sized for all part kinds up front, so a later table that fails to load leaves an empty
        // list at its own index and the others keep theirs.
        std::vector<SPartTable> parts(NPC_FIGURE_PART_NUM);
        for (int p = 0; p < NPC_FIGURE_PART_NUM; ++p) {
            STabRFile other;
            const STabRFile* tab = &first;
            if (p != 0) {
                std::snprintf(path, sizeof path, "%s%s/%s.txt", m_Root.c_str(), res, m_PartNames[p].c_str());
                if (!other.Load(path))
                    continue;
                tab = &other;
            }
            const int cName = tab->FindCol("figure_resname");
            const int cAct = tab->FindCol("figure_afact");
            const int cDesc = tab->FindCol("figure_desc");
            // Data starts at row 3, which becomes record 1.
            for (int row = 3; row <= tab->GetHeight(); ++row) {
                SNpcFigurePart rec{};
                if (cName > 0)
                    CopyCell(*tab, row, cName, rec.m_ResName, sizeof rec.m_ResName);
                char group[NPC_RES_NAME_LEN] = "";
                if (cAct > 0)
                    CopyCell(*tab, row, cAct, group, sizeof group);
                rec.m_ActGroup = ani->GetActionGroup(group);
                if (cDesc > 0)
                    CopyCell(*tab, row, cDesc, rec.m_Desc, sizeof rec.m_Desc);
                parts[p].push_back(rec);
            }
        }
        // Figure ids are 1-based: row 0 of the figure table is stored as figure 1.
        m_FigureParts[r + 1] = std::move(parts);
    }
    // Records of part 4 name a figure's resource, so each is resolved to that figure by name.
    for (auto& entry : m_FigureParts)
        for (SNpcFigurePart& rec : entry.second[4])
            rec.m_Figure = figures->FindByRes(rec.m_ResName);
    return true;
}

bool SNpcResSet::LoadBodyEF()
{
    STabRFile tab;
    if (!tab.Load((m_Root + "bodyef.txt").c_str()))
        return false;
    const int cPos = tab.FindCol("body_ef_pos");
    const int cType = tab.FindCol("body_ef_type");
    const int cName = tab.FindCol("body_ef_resname");
    const int cOff[3] = {tab.FindCol("body_ef_offset_x"), tab.FindCol("body_ef_offset_y"),
                         tab.FindCol("body_ef_offset_z")};
    const int cAdd = tab.FindCol("body_ef_script_add");
    const int cRmv = tab.FindCol("body_ef_script_rmv");
    m_BodyEF.clear();
    for (int row = 3; row <= tab.GetHeight(); ++row) {
        SNpcBodyEF ef{};
        ef.m_Pos = cPos > 0 ? IntCell(tab, row, cPos) : 0;
        ef.m_Type = cType > 0 ? IntCell(tab, row, cType) : 0;
        if (cName > 0)
            CopyCell(tab, row, cName, ef.m_ResName, sizeof ef.m_ResName);
        for (int i = 0; i < 3; ++i)
            ef.m_Offset[i] = cOff[i] > 0 ? IntCell(tab, row, cOff[i]) : 0;
        if (cAdd > 0)
            CopyCell(tab, row, cAdd, ef.m_ScriptAdd, sizeof ef.m_ScriptAdd);
        if (cRmv > 0)
            CopyCell(tab, row, cRmv, ef.m_ScriptRmv, sizeof ef.m_ScriptRmv);
        // Blank rows are stored too, since an effect's id is its place in the list: row 3 is id 1,
        // row 7 is id 5.
        m_BodyEF.push_back(ef);
    }
    return true;
}

const char* SNpcResSet::GetCommonName(const char* key) const
{
    if (!key)
        return "";
    const auto it = m_Common.find(key);
    return it == m_Common.end() ? "" : it->second.c_str();
}

const char* SNpcResSet::GetPartName(int32_t part) const
{
    return part >= 0 && part < NPC_FIGURE_PART_NUM ? m_PartNames[part].c_str() : nullptr;
}

// figure and record count from 1, part from 0: (2, 0, 1) gives row 3 of the first part table of
// the figure in row 1. Anything out of range gives null.
const SNpcFigurePart* SNpcResSet::GetFigurePart(int32_t figure, int32_t part, int32_t record) const
{
    const auto it = m_FigureParts.find(figure);
    if (it == m_FigureParts.end() || part < 0 || part >= NPC_FIGURE_PART_NUM)
        return nullptr;
    const SPartTable& table = it->second[part];
    if (record < 1 || record > static_cast<int32_t>(table.size()))
        return nullptr;
    return &table[record - 1];
}

const SNpcBodyEF* SNpcResSet::GetBodyEF(int32_t id) const
{
    if (id < 1 || id > static_cast<int32_t>(m_BodyEF.size()))
        return nullptr;
    return &m_BodyEF[id - 1];
}

const SNpcResSet* SGetNpcResTable()
{
    // The cast gives null for a missing set or one of another type, and the lookup by name then
    // takes over.
    if (const auto* t = dynamic_cast<const SNpcResSet*>(SGetNpcResSet()))
        return t;
    return SGetCfgAs<SNpcResSet>("NpcRes");
}
