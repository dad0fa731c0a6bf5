// The effect library's class registration: the bodies of its listed classes, bound explicitly.
#include "engine/effect/effect_class_registry.h"

#include "engine/core/object.h"
#include "engine/skeletal/skeletal_class_registry.h"

// Declares and binds the effect library's classes from one list, so the two steps can't drift
// apart. The macro applies X to each class name: once at file scope for the declarations, once
// inside the registration function for the bindings. A new class needs only a line here.
#define ZNV_EFFECT_CLASSES(X) \
    X(SEffect)                \
    X(SEffectTrigger)         \
    X(SParticleEmitter)       \
    X(SParticleSound)         \
    X(SAnimCoverEmitter)      \
    X(SBeamEmitter)           \
    X(SEffectEmitter)         \
    X(SFogEmitter)            \
    X(SLightEmitter)          \
    X(SMeshEmitter)           \
    X(SProjectEmitter)        \
    X(SRibbonEmitter)         \
    X(SRingEmitter)           \
    X(SSimpleEmitter)         \
    X(SSkeletalmeshEmitter)   \
    X(SSparkEmitter)          \
    X(SSpriteEmitter)         \
    X(STraceRibbonEmitter)    \
    X(STrailEmitter)

ZNV_DECLARE_CLASS_BINDINGS(ZNV_EFFECT_CLASSES)

void SRegisterEffectClasses()
{
    // The skeletal registration runs before the effect classes are bound.
    SRegisterSkeletalClasses();
    ZNV_BIND_CLASSES(ZNV_EFFECT_CLASSES)
}
