// The skeletal library's class registration: the bodies of its listed classes, bound explicitly.
#include "engine/skeletal/skeletal_class_registry.h"

#include "engine/core/object.h"
#include "engine/world/world_class_registry.h"

// Names each skeletal class once and applies X to it, so one list drives both the binding
// declarations at file scope and the bind step inside the registration function. A class added
// here is therefore declared and bound together.
#define ZNV_SKELETAL_CLASSES(X) \
    X(SSkeletalMesh)            \
    X(SSkeletalMeshLODModel)    \
    X(SSkeletalMeshCFG)         \
    X(SSkeletalInstance)        \
    X(SSkelAttached)            \
    X(SAnimSequence)            \
    X(SSkelAnimation)           \
    X(STrigger)                 \
    X(SMeshAnimTrigger)         \
    X(SAnimSoundTrigger)        \
    X(SAnimEffectTrigger)       \
    X(SStreamerTrigger)         \
    X(SSkillRepresentFrame)     \
    X(SActionSkillMissle)       \
    X(SActionSkilKeyFrames)     \
    X(SNotifyLogicTrigger)      \
    X(SClientNotifyObject)      \
    X(SClientNotifyTrigger)     \
    X(SActionControlTrigger)    \
    X(SVisibleControlTrigger)   \
    X(SFaceActionTrigger)       \
    X(SAttachedEventTrigger)    \
    X(SPhontomTrigger)          \
    X(SCameraShakeTrigger)      \
    X(SCameraStopTrigger)       \
    X(SCameraFollowControl)     \
    X(SAnimMoveFuzzyTrigger)

ZNV_DECLARE_CLASS_BINDINGS(ZNV_SKELETAL_CLASSES)

void SRegisterSkeletalClasses()
{
    // The world's registration is called from here, so a start-up that needs the skeletal classes
    // makes one call and has the world's bound ahead of them.
    SRegisterWorldClasses();
    ZNV_BIND_CLASSES(ZNV_SKELETAL_CLASSES)
}
