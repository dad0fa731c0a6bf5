// SBeamEmitter's class registration.
#include "engine/effect/emitters/beam_emitter.h"

ZNV_IMPLEMENT_CLASS(SBeamEmitter)
