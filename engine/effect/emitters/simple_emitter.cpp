// SSimpleEmitter's class registration.
#include "engine/effect/emitters/simple_emitter.h"

ZNV_IMPLEMENT_CLASS(SSimpleEmitter)
