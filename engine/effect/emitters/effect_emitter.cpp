// SEffectEmitter's class registration.
#include "engine/effect/emitters/effect_emitter.h"

ZNV_IMPLEMENT_CLASS(SEffectEmitter)
