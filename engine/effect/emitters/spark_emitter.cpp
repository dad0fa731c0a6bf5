// SSparkEmitter's class registration.
#include "engine/effect/emitters/spark_emitter.h"

ZNV_IMPLEMENT_CLASS(SSparkEmitter)
