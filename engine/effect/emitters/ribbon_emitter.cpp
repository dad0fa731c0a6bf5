// SRibbonEmitter's class registration.
#include "engine/effect/emitters/ribbon_emitter.h"

ZNV_IMPLEMENT_CLASS(SRibbonEmitter)
