// SProjectEmitter's class registration.
#include "engine/effect/emitters/project_emitter.h"

ZNV_IMPLEMENT_CLASS(SProjectEmitter)
