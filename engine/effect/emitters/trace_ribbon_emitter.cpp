// STraceRibbonEmitter's class registration.
#include "engine/effect/emitters/trace_ribbon_emitter.h"

ZNV_IMPLEMENT_CLASS(STraceRibbonEmitter)
