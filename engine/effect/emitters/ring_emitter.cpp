// SRingEmitter's class registration.
#include "engine/effect/emitters/ring_emitter.h"

ZNV_IMPLEMENT_CLASS(SRingEmitter)
