// The test program's one table of logic links, and the world over it that stands in each test
// that makes no world of its own.
#pragma once

#include <gtest/gtest.h>

#include <memory>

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

// A world over the table, whose modules the test makes; made at the start of every test that
// finds no world current and destroyed at its end, so that what the test makes reaches its links
// as the program's modules do. A world the test makes itself stands over it while it lives.
inline std::unique_ptr<SClientLogicWorld>& TableWorldSlot()
{
    static std::unique_ptr<SClientLogicWorld> s_World;
    return s_World;
}

// Destroys the table's world of the running test, for a test of what holds without any world.
inline void DropTableWorld() { TableWorldSlot().reset(); }

class TableWorldListener final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        if (!SGetLogicWorld())
            TableWorldSlot().reset(new SClientLogicWorld(TestLinks(), SClientLogicWorld::SNoModules{}));
    }
    void OnTestEnd(const ::testing::TestInfo&) override { DropTableWorld(); }
};

inline bool AddTableWorld()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new TableWorldListener);
    return true;
}

// Once per program, however many files include the header.
inline const bool g_TableWorldAdded = AddTableWorld();

}  // namespace znvtest
