// SMeshEmitter's class registration.
#include "engine/effect/emitters/mesh_emitter.h"

ZNV_IMPLEMENT_CLASS(SMeshEmitter)
