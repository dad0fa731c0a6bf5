// SRegisterEngineCoreClasses binds every class the library declares, and binding again changes nothing.
#include <gtest/gtest.h>

#include "engine/core/object.h"
#include "tests/support/class_registry_check.h"

namespace {

TEST(EngineCoreClassRegistry, BindsEveryClassOfTheLibrary)
{
    SRegisterEngineCoreClasses();
    SRegisterEngineCoreClasses();
    znvtest::ExpectClassesRegistered({
        {"SGraphicObject", false},
        {"SSceneNode", true},
        {"SVolume", true},
        {"SLight", true},
        {"SCameraAction", true},
        {"SCameraSubKeyAction", true},
        {"SCameraKeyPoint", true},
        {"SViewController", true},
    });
}

}  // namespace
