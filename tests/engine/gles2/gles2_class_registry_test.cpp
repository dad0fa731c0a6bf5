// SRegisterGles2Classes binds every class the library declares, and binding again changes nothing.
#include <gtest/gtest.h>

#include "engine/gles2/gles2_class_registry.h"
#include "tests/support/class_registry_check.h"

namespace {

TEST(Gles2ClassRegistry, BindsEveryClassOfTheLibrary)
{
    SRegisterGles2Classes();
    SRegisterGles2Classes();
    znvtest::ExpectClassesRegistered({
        {"SSceneNodeHeadInfoTexture", true},
        {"SUiAttackInfoMaterial", true},
        {"STexture", true},
    });
}

}  // namespace
