// SSkeletalmeshEmitter's class registration.
#include "engine/effect/emitters/skeletalmesh_emitter.h"

ZNV_IMPLEMENT_CLASS(SSkeletalmeshEmitter)
