// Checks that a library's registration function bound every class its headers declare: each
// name is found, has a body, and a creatable one is made by name with its own descriptor.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "engine/core/object.h"

namespace znvtest {

struct SExpectedClass {
    const char* name;
    bool creatable;  // false for the abstract classes
};

inline void ExpectClassesRegistered(std::initializer_list<SExpectedClass> classes)
{
    for (const SExpectedClass& c : classes) {
        SCOPED_TRACE(c.name);
        const SCRuntime* desc = SCRuntime::FromName(c.name);
        ASSERT_NE(desc, nullptr);
        EXPECT_STREQ(desc->m_pszClassName, c.name);
        EXPECT_GT(desc->m_nObjectSize, 0u);
        EXPECT_EQ(desc->IsCreatable(), c.creatable);
        SObject* made = SCRuntime::CreateObjectByName(c.name);
        if (!c.creatable) {
            EXPECT_EQ(made, nullptr);
            continue;
        }
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetClass(), desc);
        EXPECT_TRUE(made->IsKindOf(desc->m_pBaseClass));
        made->Release();
    }
}

}  // namespace znvtest
