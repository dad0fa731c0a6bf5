// The bases of the tests' fakes of the links between the logic modules (skill_link_base.h,
// npc_link_bases.h, missle_link_base.h, combat_link_base.h) answer as the program's links do
// with no module behind them, so a fake overrides only what its test drives. ZNV_LINK_BASE puts
// a base in before each test of the program where no link is installed (the program's links,
// where a test program has them, stay); a fixture that puts its fake in and takes it out again
// leaves the next test the base.
#pragma once

#include <gtest/gtest.h>

namespace znvtest {

template <class Link, class Base, Link* (*Set)(Link*)>
class LinkBaseListener final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        if (Link* before = Set(&m_Base))
            Set(before);
    }

private:
    Base m_Base;
};

// Adds the listener once per program, however many files include the base's header.
template <class Link, class Base, Link* (*Set)(Link*)>
bool AddLinkBase()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new LinkBaseListener<Link, Base, Set>);
    return true;
}

}  // namespace znvtest

// Once per program, however many files name it: an inline variable of the shared test headers.
#define ZNV_LINK_BASE(Link, Base, Set) \
    inline const bool g_##Base##Added = ::znvtest::AddLinkBase<Link, ::znvtest::Base, &Set>()
