// Shared pieces of the missile tests: template rows, a map link over a plain region grid that
// records what the missiles ask, and a fixture with the table loaded and a missile module.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/logic_math.h"
#include "client/core/logic_cfg.h"
#include "client/logic/missle/missle.h"
#include "client/logic/missle/missle_map_link.h"
#include "client/logic/missle/missle_set.h"
#include "client/logic/player/missle_template.h"
#include "tests/client/logic/player/skill_test_util.h"
#include "tests/support/logic_link_bases.h"
#include "tests/support/missle_link_base.h"
#include "tests/support/test_logic_links.h"

ZNV_LINK_BASE(IMissleMapLink, MissleMapLinkBase, pMissleMap);

namespace missletest {

// One missletemplate.txt row: a straight missile without hit tests, lifetime and limits.
struct MissleRow {
    std::vector<std::string> m_Cells = std::vector<std::string>(MISSLET_COLUMN_COUNT, "0");
    explicit MissleRow(int id)
    {
        m_Cells[MISSLET_ID] = std::to_string(id);
        m_Cells[MISSLET_DESC] = "missle" + std::to_string(id);
        m_Cells[MISSLET_MOVE_KIND] = "1";
        m_Cells[MISSLET_LIFETIME] = "-1";
        m_Cells[MISSLET_MCOLIDE_Z] = "-1";
        m_Cells[MISSLET_COM_MOVELINE_SCALE_X] = "100";
        m_Cells[MISSLET_COM_MOVELINE_SCALE_Y] = "100";
        m_Cells[MISSLET_COM_MOVELINE_SCALE_Z] = "100";
        m_Cells[MISSLET_IGNORE_BARRIER] = "1";
        m_Cells[MISSLET_REVIVETIME] = std::to_string(100 + id);
        m_Cells[MISSLET_FOLLOW_RECHGINTERVAL] = "-1";
    }
    MissleRow& Set(int32_t col, long long v)
    {
        m_Cells[static_cast<size_t>(col)] = std::to_string(v);
        return *this;
    }
};

// The hit tests' missiles, by template id: one hit then gone, many hits, hits repeated on one
// character, homing, resting; H_SKILL is the skill that fires them.
enum : int32_t { H_ONCE = 1, H_MANY = 2, H_REPEAT = 3, H_HOMING = 4, H_REST = 5, H_SKILL = 7 };

// The rows of missletemplate.txt for the hit kinds above, each with a 100-unit hit range.
inline std::vector<std::vector<std::string>> HitKindRows()
{
    const MissleRow base = MissleRow(1).Set(MISSLET_COLIDE_RANGE, 100).Set(MISSLET_MCOLIDE_FLAG, 0x4);
    std::vector<MissleRow> rows(5, base);
    rows[H_ONCE - 1].Set(MISSLET_MAX_HITCOUNT, 1).Set(MISSLET_COLIDE_VANLISH, 1);
    rows[H_MANY - 1].Set(MISSLET_MAX_HITCOUNT, 100);
    rows[H_REPEAT - 1].Set(MISSLET_MAX_HITCOUNT, 100).Set(MISSLET_CANREPEATDAMAGE, 1);
    rows[H_HOMING - 1].Set(MISSLET_MOVE_KIND, MISSLE_MOVE_HOMING).Set(MISSLET_COLIDE_RANGE, 0);
    rows[H_REST - 1].Set(MISSLET_MOVE_KIND, MISSLE_MOVE_REST).Set(MISSLET_MAX_HITCOUNT, 100);
    std::vector<std::vector<std::string>> cells;
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].m_Cells[MISSLET_ID] = std::to_string(i + 1);
        cells.push_back(rows[i].m_Cells);
    }
    return cells;
}

// Map 0 is valid: a 10 x 10 grid of 40960-unit regions. Moves go where asked unless blocked.
class FakeMapLink : public znvtest::MissleMapLinkBase {
public:
    enum { SIDE = 40960, GRID = 10 };
    bool IsValidMap(int32_t map) override { return map == 0; }
    int32_t CalcRegionIndex(int32_t map, const SLogicVectorBase& p) override
    {
        if (map != 0 || p.x < 0 || p.y < 0 || p.x / SIDE >= GRID || p.y / SIDE >= GRID)
            return -1;
        return p.y / SIDE * GRID + p.x / SIDE;
    }
    bool GetRegionColRow(int32_t map, int32_t region, int32_t& col, int32_t& row) override
    {
        if (map != 0 || region < 0 || region >= GRID * GRID)
            return false;
        col = region % GRID;
        row = region / GRID;
        return true;
    }
    int32_t AddMissle(int32_t map, int32_t slot, const SLogicVectorBase& pos) override
    {
        if (m_Refuse)
            return -1;
        const int32_t r = CalcRegionIndex(map, pos);
        if (r >= 0)
            m_Regions[slot] = r;
        return r;
    }
    void RemoveMissle(int32_t, int32_t slot, int32_t region) override
    {
        if (m_Regions.count(slot) && m_Regions[slot] == region)
            m_Regions.erase(slot);
    }
    bool ChgMissleRegion(int32_t, int32_t slot, int32_t from, int32_t to) override
    {
        if (!m_Regions.count(slot) || m_Regions[slot] != from)
            return false;
        m_Regions[slot] = to;
        return true;
    }
    int32_t GetNearRegions(int32_t map, const SLogicVectorBase& pos, int32_t* list, int32_t capacity,
                           int32_t) override
    {
        const int32_t r = CalcRegionIndex(map, pos);
        if (r < 0 || capacity < 1)
            return 0;
        list[0] = r;
        return 1;
    }
    void GetRegionMissles(int32_t, int32_t region, std::vector<int32_t>& out) override
    {
        out.clear();
        for (const auto& kv : m_Regions)
            if (kv.second == region)
                out.push_back(kv.first);
    }
    void MoveTestTo(int32_t, const SLogicVectorBase& from, const SLogicVectorBase& to, int32_t,
                    SLogicVectorBase& end) override
    {
        end = m_Blocked ? from : to;
    }

    bool m_Refuse = false;
    bool m_Blocked = false;
    // Pool slot -> region of every missile on the map.
    std::map<int32_t, int32_t> m_Regions;
};

class MissleFixture : public skilltest::SkillFixture {
protected:
    // The template table's creator looks the move lines up through the finder (none by default).
    explicit MissleFixture(SMissleMoveLineFinder finder = nullptr) : m_MissleCreator(finder) {}

    void RegisterMoreCfgs() override
    {
        std::vector<std::vector<std::string>> rows;
        for (const MissleRow& r : Missles())
            rows.push_back(r.m_Cells);
        AddTable("MissleTemplate", m_MissleCreator, "missletemplate.txt", rows);
    }
    void SetUp() override
    {
        skilltest::SkillFixture::SetUp();
        m_MapBefore = std::exchange(znvtest::TestLinks().pMissleMap, &m_Map);
        m_Set.reset(new SMissleSet());
        ASSERT_TRUE(m_Set->Init());
        // The program's table hands the skill module's missile messages to the world's module.
        SGetLogicWorld()->m_pMissleSet = m_Set.get();
        m_MsgBefore = std::exchange(znvtest::TestLinks().pfnMissleMsg, &SMissleSet::OnSvrMissleMsg);
    }
    void TearDown() override
    {
        m_Set.reset();
        znvtest::TestLinks().pfnMissleMsg = m_MsgBefore;
        znvtest::TestLinks().pMissleMap = m_MapBefore;
        skilltest::SkillFixture::TearDown();
    }
    // Template 1 is the plain straight missile; the tests add their own after it.
    virtual std::vector<MissleRow> Missles() { return {MissleRow(1)}; }

    // A missile of the template at pos, flying along +x at speed; null when refused.
    SMissle* Make(int32_t templateId, uint32_t id, const SLogicVectorBase& pos = {1000, 1000, 0})
    {
        const int32_t slot = m_Set->Create(templateId, 0, pos, id);
        SMissle* m = m_Set->GetMissle(slot);
        if (m)
            m->SetDir(SLogicVectorBase{65536, 0, 0}, true);
        return m;
    }

    SMissleTemplateSetCreator m_MissleCreator;
    FakeMapLink m_Map;
    IMissleMapLink* m_MapBefore = nullptr;
    SSkillMissleMsgHook m_MsgBefore = nullptr;
    std::unique_ptr<SMissleSet> m_Set;
};

}  // namespace missletest
