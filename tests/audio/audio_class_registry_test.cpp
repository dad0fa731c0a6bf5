// SRegisterAudioClasses binds every class the library declares, and binding again changes nothing.
#include <gtest/gtest.h>

#include "audio/audio_class_registry.h"
#include "tests/support/class_registry_check.h"

namespace {

TEST(AudioClassRegistry, BindsEveryClassOfTheLibrary)
{
    SRegisterAudioClasses();
    SRegisterAudioClasses();
    znvtest::ExpectClassesRegistered({
        {"SAudioFile", true},
        {"SAudio", true},
        {"SSceneNode", true},
    });
}

}  // namespace
