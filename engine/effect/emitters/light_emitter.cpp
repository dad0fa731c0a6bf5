// SLightEmitter's class registration.
#include "engine/effect/emitters/light_emitter.h"

ZNV_IMPLEMENT_CLASS(SLightEmitter)
