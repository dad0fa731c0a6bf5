// SSpriteEmitter's class registration.
#include "engine/effect/emitters/sprite_emitter.h"

ZNV_IMPLEMENT_CLASS(SSpriteEmitter)
