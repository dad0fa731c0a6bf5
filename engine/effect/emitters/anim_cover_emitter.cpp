// SAnimCoverEmitter's class registration.
#include "engine/effect/emitters/anim_cover_emitter.h"

ZNV_IMPLEMENT_CLASS(SAnimCoverEmitter)
