// The figure resources ("NpcRes"): the common effect names of common.ini, the body effects of
// bodyef.txt, the part tables of each figure and the six part names of figuredesc.txt, all
// under "./settings/npc/res/".
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "client/core/logic_cfg.h"

enum { NPC_FIGURE_PART_NUM = 6, NPC_RES_NAME_LEN = 64, NPC_RES_SCRIPT_LEN = 512 };

// One row of bodyef.txt; the id is the 1-based row.
struct SNpcBodyEF {
    int32_t m_Pos;
    int32_t m_Type;  // 0 attached to the model, 1 script, 2 screen effect
    char m_ResName[NPC_RES_NAME_LEN];
    int32_t m_Offset[3];
    char m_ScriptAdd[NPC_RES_SCRIPT_LEN];
    char m_ScriptRmv[NPC_RES_SCRIPT_LEN];
};

// One record of a figure's part table.
struct SNpcFigurePart {
    char m_ResName[NPC_RES_NAME_LEN];
    int32_t m_ActGroup;  // -1 when figure_afact is empty or unknown
    int32_t m_Figure;    // part 4 only: the figure of that resource name; 0 none
    char m_Desc[NPC_RES_NAME_LEN];
};

class SNpcResSetCreator : public ILogicCfgCreator {
public:
    // root: the folder of common.ini, figuredesc.txt, bodyef.txt and the part folders, ending in '/'.
    explicit SNpcResSetCreator(const char* root = "./settings/npc/res/") : m_Root(root) {}
    ILogicCfg* CreateCfg() override;

private:
    std::string m_Root;
};

// Reference counted (atomic); read-only once loaded. Main thread only otherwise.
class SNpcResSet : public ILogicCfg {
public:
    explicit SNpcResSet(std::string root) : m_Root(std::move(root)) {}
    int AddRef() override { return ++m_Ref; }
    int Release() override;
    int GetRef() const override { return m_Ref; }
    // Fails at the first step that fails: common.ini, figuredesc.txt, the part tables (which need
    // the animation names and the figure table), bodyef.txt.
    bool Load(ILogicCfg* earlier) override;
    size_t GetMemUsed() override { return 0; }

    // A text of common.ini's "Data" section by key; "" for an unknown key.
    const char* GetCommonName(const char* key) const;
    int32_t GetCityCameraMovie() const { return m_CityCameraMovie; }
    // Null outside 0..5.
    const char* GetPartName(int32_t part) const;
    // Null for a figure without part tables, a part outside 0..5 or a record outside 1..count.
    const SNpcFigurePart* GetFigurePart(int32_t figure, int32_t part, int32_t record) const;
    // Null outside 1..count.
    const SNpcBodyEF* GetBodyEF(int32_t id) const;

protected:
    ~SNpcResSet() override = default;

private:
    typedef std::vector<SNpcFigurePart> SPartTable;
    bool LoadCommon();
    bool LoadPartNames();
    bool LoadPartTables();
    bool LoadBodyEF();

    std::string m_Root;
    std::map<std::string, std::string> m_Common;
    int32_t m_CityCameraMovie = 0;
    std::string m_PartNames[NPC_FIGURE_PART_NUM];
    std::map<int32_t, std::vector<SPartTable>> m_FigureParts;
    std::vector<SNpcBodyEF> m_BodyEF;
    std::atomic<int32_t> m_Ref{1};
};

// The loaded figure resources ("NpcRes"), or null.
const SNpcResSet* SGetNpcResTable();
