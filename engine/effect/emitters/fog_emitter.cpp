// SFogEmitter's class registration.
#include "engine/effect/emitters/fog_emitter.h"

ZNV_IMPLEMENT_CLASS(SFogEmitter)
