// The sound system's class registration: the bodies of its listed classes, bound explicitly.
#include "audio/audio_class_registry.h"

#include "engine/core/object.h"

#define ZNV_AUDIO_CLASSES(X) \
    X(SAudioFile)            \
    X(SAudio)

ZNV_DECLARE_CLASS_BINDINGS(ZNV_AUDIO_CLASSES)

void SRegisterAudioClasses()
{
    SRegisterEngineCoreClasses();
    ZNV_BIND_CLASSES(ZNV_AUDIO_CLASSES)
}
