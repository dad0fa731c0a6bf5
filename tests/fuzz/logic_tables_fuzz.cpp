// The game logic's tables that build lookups of their own once their rows are read (skill series,
// skill costs, skill and missile templates, level experience, NPC templates and figures, the NPC
// INI, revive points and their paths, instance groups, gem templates, inlay effects, enhancement
// value types): the first byte picks the table, the rest is its file, loaded fresh and then again
// over the earlier copy, every cell and every lookup read back.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "client/core/ini_config.h"
#include "client/core/tab_config.h"
#include "client/logic/item/item_cfg.h"
#include "client/logic/item/item_upgrade_cfg.h"
#include "client/logic/map/instance_cfg.h"
#include "client/logic/map/map_cfg.h"
#include "client/logic/npc/npc_cfg.h"
#include "client/logic/npc/npc_figure.h"
#include "client/logic/npc/npc_template.h"
#include "client/logic/player/missle_template.h"
#include "client/logic/player/player_cfg.h"
#include "client/logic/player/skill_tables.h"
#include "client/logic/player/skill_template.h"
#include "tests/fuzz/fuzz_logic_cfg.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Every table is loaded from this one path, so only one table's text is on disk at a time. A run
// writes the input there, loads it twice through the creator its first byte picks, reads both
// copies back and releases them. The path is relative and resolves in the scratch directory once
// the initialiser has changed to it; WriteScratchFile takes the bare name, hence the + 2 that
// skips "./".
const char kTablePath[] = "./table.txt";

// Adds each value in 64 bits, so a sum of answers near the limits stays defined.
template <class... T>
void Add(int64_t& sum, T... values)
{
    ((sum += static_cast<int64_t>(values)), ...);
}

// Reads from one row and column before the first to one past the last, so the getters must also
// answer for cells that do not exist. The caps of 64 rows and 48 columns keep a large file from
// slowing the run.
void ReadCells(const STabConfigHelper& t)
{
    int64_t sum = 0;
    for (int32_t r = -1; r <= t.GetRowNum() && r < 64; ++r)
        for (int32_t c = -1; c <= t.GetColNum() && c < 48; ++c) {
            Add(sum, t.GetInt(r, c));
            // The float is compared with itself, which adds 0 for not-a-number and 1 otherwise.
            // Casting it to an integer instead would be undefined for not-a-number and for values
            // out of range.
            sum += static_cast<int64_t>(t.GetFloat(r, c) == t.GetFloat(r, c));
            const char* s = t.GetStr(r, c);
            // A text must never be null, even for a cell outside the table. An empty one is fine,
            // as s[0] is then its terminator.
            if (s == nullptr)
                abort();
            Add(sum, s[0]);
        }
    (void)sum;
}

// Ids around each edge the lookups test.
const int32_t kIds[] = {-2147483647 - 1, -1, 0, 1, 2, 3, 4, 9, 10, 99, 100, 119, 120, 121, 255, 256,
                        999, 1000, 3999, 4000, 4001, 2147483647};

// A kind is a position in Tables(), and the static_casts check nothing, so a table inserted in the
// middle there shifts every later case here. Lookups that break their own rules end the run with
// abort; other answers are only summed.
void ReadLookups(int kind, ILogicCfg* cfg)
{
    int64_t sum = 0;
    switch (kind) {
    case 0: {
        auto* t = static_cast<SMainSeriesRelationSet*>(cfg);
        for (int32_t id : kIds) {
            Add(sum, t->GetSeriesOfSkill(id), t->GetSkillCount(id));
            // The index runs from -1 to MAINSERIES_SKILLS inclusive, so it steps outside the slots
            // at both ends.
            for (int32_t i = -1; i <= MAINSERIES_SKILLS; ++i)
                Add(sum, t->GetSkill(id, i));
        }
        // A listed skill must belong to a series; 0 stands for no series, which is a fair answer
        // for the ids above but not for these.
        for (int32_t id : t->GetListedSkills())
            if (t->GetSeriesOfSkill(id) == 0)
                abort();
        break;
    }
    case 1: {
        auto* t = static_cast<SProfSkillMainSeriesRelationSet*>(cfg);
        // Profession, series and index each start at -1 and end on the count itself, so every
        // combination of bad and good arguments is asked.
        for (int32_t p = -1; p <= SProfSkillMainSeriesRelationSet::PROFS; ++p)
            for (int32_t s = -1; s <= SProfSkillMainSeriesRelationSet::SERIES; ++s) {
                Add(sum, t->GetSeriesCount(p, s));
                for (int32_t i = -1; i <= SProfSkillMainSeriesRelationSet::SERIES; ++i)
                    Add(sum, t->GetSeriesId(p, s, i));
            }
        break;
    }
    case 2: {
        auto* t = static_cast<SSkillLvRtCfg*>(cfg);
        for (int32_t id : kIds)
            Add(sum, t->GetLevelCost(id), t->GetRefund(id));
        for (int32_t level = 0; level <= SSkillLvRtCfg::MAX_LEVEL + 1; ++level)
            Add(sum, t->GetRefund(level));
        break;
    }
    case 4: {
        auto* t = static_cast<SMissleTemplateSet*>(cfg);
        // The row count itself is asked for as well, and a row may have no lookup. Reading the
        // first byte makes a dangling pointer show.
        for (int32_t row = -1; row <= t->GetRowNum() && row < 64; ++row)
            if (const SMissleTemplateLookup* l = t->GetLookup(row))
                Add(sum, reinterpret_cast<const char*>(l)[0]);
        break;
    }
    case 5: {
        auto* t = static_cast<SPlayerLvCfg*>(cfg);
        for (int32_t id : kIds)
            Add(sum, t->GetLvExp(id));
        break;
    }
    case 7: {
        auto* t = static_cast<SNpcFigureSet*>(cfg);
        Add(sum, t->FindByRes(""), t->FindByRes("hero"), t->FindByRes("x"));
        // Names the table itself holds are searched for too, because a mutated file would seldom
        // contain the fixed names above.
        for (int32_t row = 0; row < t->GetRowNum() && row < 16; ++row)
            Add(sum, t->FindByRes(t->GetStr(row, 1)));
        break;
    }
    case 9: {
        auto* t = static_cast<SMapReviveCfg*>(cfg);
        for (int32_t id : kIds) {
            // The id stands in each argument of GetIntAttr in turn, with a small constant in the
            // other.
            Add(sum, t->GetIntAttr(id, 0), t->GetIntAttr(1, id), t->GetDir(id), t->GetCombatPosIdByIdx(id));
            SLogicVectorBase pos{};
            pos.x = id;
            // Halving comes before the negation because the lowest 32-bit number has no positive
            // counterpart: -2147483648 gives 1073741824 here.
            pos.y = -(id / 2);
            Add(sum, t->GetPos(id, pos), t->FindNearestPosId(pos));
        }
        Add(sum, t->FindRevivePos(""), t->FindRevivePos("Trans1"), t->FindRevivePos("start"));
        break;
    }
    case 10: {
        auto* t = static_cast<SMapPosPathCfg*>(cfg);
        for (int32_t from = -1; from <= t->GetRowNum() + 1 && from < 16; ++from)
            for (int32_t to = -1; to <= MPATH_TARGETS + 1; ++to) {
                SMapPathPosDetail out;
                Add(sum, t->GetPathDetailExport(from, to, out), out.m_CameraLimit[3], out.m_Points[2][2][0]);
                // The form without an out argument answers with a pointer, null when there is no
                // such path.
                if (SMapPathPosDetail* own = t->GetPathDetailExport(from, to))
                    Add(sum, own->m_Points[0][0][0]);
            }
        break;
    }
    case 11: {
        auto* t = static_cast<SInstanceChoice*>(cfg);
        // The table keeps the iterator's place itself, so BeginIter has to come before NextIter.
        // Group 0 marks the end, and the cap of 2048 steps stops a walk that never reaches it.
        t->BeginIter();
        for (int n = 0; n < 2048; ++n) {
            const int32_t group = t->NextIter();
            if (group == 0)
                break;
            Add(sum, t->GetPrevGroupId(group));
        }
        for (int32_t id : kIds) {
            int32_t group = 0;
            // GetMapGroup sets group, which is added in a statement of its own: the order in which
            // arguments are evaluated is not fixed, so here it could be read too early.
            Add(sum, t->GetGroupId(id), t->GetGroupSubIdx(id), t->GetMapGroup(id, group), t->GetPrevGroupId(id));
            Add(sum, group);
        }
        Add(sum, static_cast<int64_t>(t->GetSubMapIds().size() + t->GetGroups().size()));
        break;
    }
    case 12: {
        auto* t = static_cast<SGemTemplateCfg*>(cfg);
        for (int32_t id : kIds) {
            // Only the genre varies; the other three parts stay 1, so a row is found when its key
            // has that form.
            SItemTemplateId item;
            item.m_Genre = id;
            item.m_Detail = 1;
            item.m_Particular = 1;
            item.m_Level = 1;
            Add(sum, t->GetGemAttr(item).nVal, t->GetGemTipImage(item)[0]);
        }
        break;
    }
    case 13: {
        auto* t = static_cast<SItemInlayEffectArrange*>(cfg);
        for (int32_t row = -1; row <= t->GetRowNum() && row < 64; ++row)
            if (const SItemInlayEffectArrange::SRecord* r = t->GetRecord(row)) {
                // The two counts bound the loops below over the record's arrays, so they are
                // checked before anything is read through them.
                if (r->m_StoneCount < 0 || r->m_StoneCount > SItemInlayEffectArrange::STONE_COUNT ||
                    r->m_StatusCount < 0 || r->m_StatusCount > SItemInlayEffectArrange::STATUS_COUNT)
                    abort();
                for (int32_t k = 0; k < r->m_StoneCount; ++k)
                    Add(sum, r->m_Stones[k].m_Num[0]);
                for (int32_t k = 0; k < r->m_StatusCount; ++k)
                    Add(sum, r->m_Status[k]);
            }
        break;
    }
    case 14: {
        auto* t = static_cast<SItemUpgradeValTypeCfg*>(cfg);
        for (int32_t type = -1; type <= UPGRADE_VALTYPES; ++type) {
            const int32_t row = t->GetRowOfValType(type);
            if (row < -1 || row >= t->GetRowNum())
                abort();
            Add(sum, row);
        }
        break;
    }
    // Kinds 3 and 6 have their cells read but no lookups, and kind 8, the INI table, is only
    // loaded and released.
    default:
        break;
    }
    (void)sum;
}

// Owns the creator. The flag tells which creator class the pointer may be cast down to, and
// whether the loaded table has cells to read.
struct STable {
    std::unique_ptr<ILogicCfgCreator> creator;
    bool ini;
};

// Built on the first call and kept until exit. The order matters beyond this function: the
// position is the first byte of a seed and the case number in ReadLookups.
std::vector<STable>& Tables()
{
    static std::vector<STable> tables = [] {
        std::vector<STable> t;
        auto tab = [&t](STabConfigCreator* c) {
            c->SetFilePath(kTablePath);
            t.push_back({std::unique_ptr<ILogicCfgCreator>(c), false});
        };
        tab(new SMainSeriesRelationSetCreator);
        tab(new SProfMainSeriesRelationSetCreator);
        tab(new SSkillLvRtCfgCreator);
        tab(new SSkillTemplateSetCreator);
        tab(new SMissleTemplateSetCreator);
        tab(new SPlayerLvCreator(0));
        tab(new SNpcTemplateSetCreator);
        tab(new SNpcFigureSetCreator);
        // The INI creator is no STabConfigCreator, so the helper above cannot take it; it is added
        // by hand with the flag set.
        auto* npc = new SNpcCfgCreator;
        npc->SetFilePath(kTablePath);
        t.push_back({std::unique_ptr<ILogicCfgCreator>(npc), true});
        tab(new SMapReviveCfgCreatorImp);
        tab(new SMapPosPathCfgCreatorImp);
        tab(new SInstanceChoiceCreator);
        tab(new SGemTemplateCfgCreator);
        tab(new SItemInlayEffectArrangeCreator);
        tab(new SItemUpgradeCostBaseCfgCreator);
        return t;
    }();
    return tables;
}

// A header of the table's columns, its flag row and two rows: the id column counting from `first`,
// the other numbers by the variant (small and rising, negative, all 0, all 1), texts of the kinds
// the lookups parse.
std::string TableSeed(size_t kind, const STabConfigCreator& c, int variant)
{
    // The leading byte is the one a run takes off again to pick the table.
    std::string s(1, static_cast<char>(kind));
    const std::vector<STabConfigCol>& cols = c.GetCols();
    s += znvfuzz::TableHeaderRows(c);
    for (int r = 1; r <= 2; ++r) {
        for (size_t i = 0; i < cols.size(); ++i) {
            s += i ? "\t" : "";
            // In row 2, column 3 holds 5 in variant 0, -14 in variant 1, 0 in variant 2 and 1 in
            // variant 3. A numeric first column holds 1 and 2 down the rows, or 0 and 1 in variant
            // 2.
            const int n = static_cast<int>(i);
            if (cols[i].m_Type == TABCFG_COL_STR)
                s += variant == 1 ? "1|2|0|1|5001" : variant == 2 ? "" : "1,2;3 4|5,6,7|8";
            else if (i == 0)
                s += std::to_string(variant == 2 ? r - 1 : r);
            else
                s += std::to_string(variant == 0 ? r + n : variant == 1 ? -r * 7 : variant == 2 ? 0 : 1);
        }
        s += "\r\n";
    }
    return s;
}

std::string IniSeed(size_t kind, const SIniConfigCreator& c)
{
    std::string s(1, static_cast<char>(kind));
    for (const SIniConfigSectionDec& sec : c.GetSections()) {
        s += "[" + sec.m_Name + "]\r\n";
        // The values restart in each section and rise by 50: 50, 100, 150.
        int v = 1;
        for (const SIniConfigKeyValDec& key : sec.m_Keys)
            s += key.m_Name + "=" + std::to_string(v++ * 50) + "\r\n";
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::vector<std::string> seeds;
    for (size_t k = 0; k < Tables().size(); ++k) {
        // The flag decides the cast, since the two kinds of creator describe their files
        // differently: sections with keys, or columns. An INI table gets one seed, each other
        // table four.
        if (Tables()[k].ini) {
            seeds.push_back(IniSeed(k, *static_cast<SIniConfigCreator*>(Tables()[k].creator.get())));
            continue;
        }
        const auto& c = *static_cast<STabConfigCreator*>(Tables()[k].creator.get());
        for (int variant = 0; variant < 4; ++variant)
            seeds.push_back(TableSeed(k, c, variant));
    }
    znvfuzz::WriteSeeds(seeds);
    // From here on relative paths resolve in the scratch directory, which kTablePath relies on;
    // without the change the loads would look for the table elsewhere.
    if (chdir(znvfuzz::ScratchDir().c_str()) != 0)
        abort();
    return 0;
}

// Loads the same bytes twice, the second time with the first result as the earlier copy, and reads
// both only afterwards, so harm done to the first by the reload shows as well.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input has no byte to pick a table with.
    if (size == 0)
        return 0;
    // The remainder makes every byte value pick a table: with 15 tables, byte 17 picks kind 2.
    const size_t kind = data[0] % Tables().size();
    znvfuzz::WriteScratchFile(kTablePath + 2, data + 1, size - 1);
    ILogicCfgCreator* creator = Tables()[kind].creator.get();
    ILogicCfg* first = znvfuzz::LoadCfg(*creator, nullptr);
    // A file that fails to load leaves no earlier copy, so the reload is skipped and both pointers
    // stay null.
    ILogicCfg* second = first ? znvfuzz::LoadCfg(*creator, first) : nullptr;
    for (ILogicCfg* cfg : {first, second}) {
        if (cfg == nullptr)
            continue;
        if (!Tables()[kind].ini)
            ReadCells(*static_cast<STabConfigHelper*>(cfg));
        ReadLookups(static_cast<int>(kind), cfg);
    }
    // Released only after both have been read, and null results are passed over. The creators stay
    // for the next input.
    for (ILogicCfg* cfg : {first, second})
        if (cfg != nullptr)
            cfg->Release();
    return 0;
}
