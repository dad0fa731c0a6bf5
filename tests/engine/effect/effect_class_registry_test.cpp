// SRegisterEffectClasses binds every class the library declares, and binding again changes nothing.
#include <gtest/gtest.h>

#include "engine/effect/effect_class_registry.h"
#include "tests/support/class_registry_check.h"

namespace {

// Registers the effect classes and looks them up by name through a shared checker; a class added
// to the library needs a row in this list, or its binding goes untested here.
TEST(EffectClassRegistry, BindsEveryClassOfTheLibrary)
{
    // Both calls come before the one check, so a second call that lost a binding fails it as a
    // missing class would.
    SRegisterEffectClasses();
    SRegisterEffectClasses();
    znvtest::ExpectClassesRegistered({
        {"SEffect", true},
        {"SEffectTrigger", true},
        {"SParticleEmitter", true},
        {"SParticleSound", true},
        {"SAnimCoverEmitter", true},
        {"SBeamEmitter", true},
        {"SEffectEmitter", true},
        {"SFogEmitter", true},
        {"SLightEmitter", true},
        {"SMeshEmitter", true},
        {"SProjectEmitter", true},
        {"SRibbonEmitter", true},
        {"SRingEmitter", true},
        {"SSimpleEmitter", true},
        {"SSkeletalmeshEmitter", true},
        {"SSparkEmitter", true},
        {"SSpriteEmitter", true},
        {"STraceRibbonEmitter", true},
        {"STrailEmitter", true},
        {"SSkeletalInstance", true},
        {"SMap", true},
    });
}

}  // namespace
