// The bases of the tests' fakes of the links between the logic modules (skill_link_base.h,
// npc_link_bases.h, missle_link_base.h, combat_link_base.h) answer as the program's links do
// with no module behind them, so a fake overrides only what its test drives. ZNV_LINK_BASE puts
// a base in the test program's table before each test where the table has no link there (the
// program's links, where a test program has them, stay); a fixture that puts its fake in and
// takes it out again leaves the next test the base.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/test_logic_links.h"

namespace znvtest {

template <class Link, class Base>
class LinkBaseListener final : public ::testing::EmptyTestEventListener {
public:
    explicit LinkBaseListener(Link* SLogicWorldLinks::*entry) : m_Entry(entry) {}
    void OnTestStart(const ::testing::TestInfo&) override
    {
        if (!(TestLinks().*m_Entry))
            TestLinks().*m_Entry = &m_Base;
    }

private:
    Link* SLogicWorldLinks::*m_Entry;
    Base m_Base;
};

// Adds the listener once per program, however many files include the base's header.
template <class Link, class Base>
bool AddLinkBase(Link* SLogicWorldLinks::*entry)
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new LinkBaseListener<Link, Base>(entry));
    return true;
}

// The same for a hook of the table: the base is a function.
template <class Hook>
class HookBaseListener final : public ::testing::EmptyTestEventListener {
public:
    HookBaseListener(Hook SLogicWorldLinks::*entry, Hook base) : m_Entry(entry), m_Base(base) {}
    void OnTestStart(const ::testing::TestInfo&) override
    {
        if (!(TestLinks().*m_Entry))
            TestLinks().*m_Entry = m_Base;
    }

private:
    Hook SLogicWorldLinks::*m_Entry;
    Hook m_Base;
};

template <class Hook>
bool AddHookBase(Hook SLogicWorldLinks::*entry, Hook base)
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new HookBaseListener<Hook>(entry, base));
    return true;
}

}  // namespace znvtest

// Once per program, however many files name it: an inline variable of the shared test headers.
#define ZNV_LINK_BASE(Link, Base, Entry) \
    inline const bool g_##Base##Added = ::znvtest::AddLinkBase<Link, ::znvtest::Base>(&SLogicWorldLinks::Entry)
#define ZNV_HOOK_BASE(Entry, Base) \
    inline const bool g_##Base##Added = ::znvtest::AddHookBase(&SLogicWorldLinks::Entry, &::znvtest::Base)
