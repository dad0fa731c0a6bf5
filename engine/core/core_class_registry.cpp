// The engine core's class registration: the bodies of its listed classes, bound explicitly.
#include "engine/core/object.h"

#define ZNV_ENGINE_CORE_CLASSES(X) \
    X(SGraphicObject)              \
    X(SSceneNode)                  \
    X(SVolume)                     \
    X(SLight)                      \
    X(SCameraAction)               \
    X(SCameraSubKeyAction)         \
    X(SCameraKeyPoint)             \
    X(SViewController)

ZNV_DECLARE_CLASS_BINDINGS(ZNV_ENGINE_CORE_CLASSES)

void SRegisterEngineCoreClasses()
{
    ZNV_BIND_CLASSES(ZNV_ENGINE_CORE_CLASSES)
}
