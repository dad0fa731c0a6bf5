#include "engine/core/light.h"

ZNV_IMPLEMENT_CLASS(SLight)
