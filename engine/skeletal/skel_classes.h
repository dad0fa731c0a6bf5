// Keys of the attachment groups the character node uses, computed at start-up.
#pragma once

#include <cstdint>

extern const uint32_t g_nSkelGroupOwnerStaticCRC;  // "OwnerStatic"
extern const uint32_t g_nSkelGroupEffectCRC;       // "Effect"
extern const uint32_t g_nSkelGroupAttachedToCRC;   // "AttachedTo"
