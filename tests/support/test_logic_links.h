// The test program's one table of logic links, and the world over it that stands in each test
// that makes no world of its own.
#pragma once

#include <gtest/gtest.h>

#include "client/core/logic_world.h"

namespace znvtest {

// The program's links where the test program links the logic wiring (znv_test_logic_parts), the
// link bases its tests name (ZNV_LINK_BASE) elsewhere, and the fakes a fixture puts in (and takes
// out again). A world a test makes over it reaches what the fixture put in.
inline SLogicWorldLinks& TestLinks()
{
    static SLogicWorldLinks s_Links;
    return s_Links;
}

// A world over the table, whose modules the test makes; the current world in every test that sets
// none of its own, so that what the test makes reaches its links as the program's modules do.
inline SClientLogicWorld& TableWorld()
{
    static SClientLogicWorld s_World{TestLinks(), SClientLogicWorld::SNoModules{}};
    return s_World;
}

class TableWorldListener final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        if (!SGetLogicWorld())
            SSetLogicWorld(&TableWorld());
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (SGetLogicWorld() == &TableWorld())
            SSetLogicWorld(nullptr);
    }
};

inline bool AddTableWorld()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new TableWorldListener);
    return true;
}

// Once per program, however many files include the header.
inline const bool g_TableWorldAdded = AddTableWorld();

}  // namespace znvtest
