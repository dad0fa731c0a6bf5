// The animated character node.
#include "engine/skeletal/skeletal_instance.h"

ZNV_IMPLEMENT_CLASS(SSkeletalInstance)
