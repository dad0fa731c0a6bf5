// Class bodies of the skeletal engine classes without a file of their own, and the attachment
// group keys computed at start-up.
#include "engine/skeletal/skel_classes.h"

#include "engine/skeletal/skel_attached.h"
#include "engine/skeletal/skeletal_mesh_cfg.h"

ZNV_IMPLEMENT_CLASS(SSkelAttached)

const uint32_t g_nSkelGroupOwnerStaticCRC = SSkelNameCrc("OwnerStatic");
const uint32_t g_nSkelGroupEffectCRC = SSkelNameCrc("Effect");
const uint32_t g_nSkelGroupAttachedToCRC = SSkelNameCrc("AttachedTo");
