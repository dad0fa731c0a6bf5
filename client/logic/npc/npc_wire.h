// Field reads of the character messages: little-endian values at fixed offsets of a record the
// NPC module has checked to hold them, and the walk over the masked value entries.
#pragma once

#include <cstdint>

#include "base/logic_math.h"

inline uint32_t SNpcWireU32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t SNpcWireI32(const uint8_t* p) { return static_cast<int32_t>(SNpcWireU32(p)); }
inline uint16_t SNpcWireU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int16_t SNpcWireI16(const uint8_t* p) { return static_cast<int16_t>(SNpcWireU16(p)); }
// Three int32: x, y, z.
inline SLogicVectorBase SNpcWirePos(const uint8_t* p)
{
    return {SNpcWireI32(p), SNpcWireI32(p + 4), SNpcWireI32(p + 8)};
}

// Walks the entries {uint8 key, uint8 mask, one int32 per set bit of valueBits, in bit order} from
// offset 5 to the end of the record, handing each value to visit (when given) with the key, the
// bit and the user pointer. False when an entry does not fit; nothing past it is visited.
using SNpcMaskedVisit = void (*)(void* user, int32_t key, int32_t bit, int32_t value);
bool SNpcWalkMaskedEntries(const uint8_t* msg, uint32_t length, uint32_t valueBits, SNpcMaskedVisit visit,
                           void* user);
