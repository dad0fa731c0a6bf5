// SRegisterSkeletalClasses binds every class the library declares, and binding again changes nothing.
#include <gtest/gtest.h>

#include "engine/skeletal/skeletal_class_registry.h"
#include "tests/support/class_registry_check.h"

namespace {

// Binds the library's classes twice in a row and checks the table only afterwards, so one check
// covers both the binding and the harmless repeat. The expected names are handed to a shared
// helper, each with a flag that is false just for STrigger and SMeshAnimTrigger.
TEST(SkeletalClassRegistry, BindsEveryClassOfTheLibrary)
{
    SRegisterSkeletalClasses();
    SRegisterSkeletalClasses();
    // The list is written by hand, so a new class is covered only once it has a row here.
    znvtest::ExpectClassesRegistered({
        {"SSkeletalMesh", true},
        {"SSkeletalMeshLODModel", true},
        {"SSkeletalMeshCFG", true},
        {"SSkeletalInstance", true},
        {"SSkelAttached", true},
        {"SAnimSequence", true},
        {"SSkelAnimation", true},
        {"STrigger", false},
        {"SMeshAnimTrigger", false},
        {"SAnimSoundTrigger", true},
        {"SAnimEffectTrigger", true},
        {"SStreamerTrigger", true},
        {"SSkillRepresentFrame", true},
        {"SActionSkillMissle", true},
        {"SActionSkilKeyFrames", true},
        {"SNotifyLogicTrigger", true},
        {"SClientNotifyObject", true},
        {"SClientNotifyTrigger", true},
        {"SActionControlTrigger", true},
        {"SVisibleControlTrigger", true},
        {"SFaceActionTrigger", true},
        {"SAttachedEventTrigger", true},
        {"SPhontomTrigger", true},
        {"SCameraShakeTrigger", true},
        {"SCameraStopTrigger", true},
        {"SCameraFollowControl", true},
        {"SAnimMoveFuzzyTrigger", true},
        {"SMap", true},
        {"STexture", true},
    });
}

}  // namespace
