// STrailEmitter's class registration.
#include "engine/effect/emitters/trail_emitter.h"

ZNV_IMPLEMENT_CLASS(STrailEmitter)
