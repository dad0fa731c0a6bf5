// Reads of the character messages at fixed offsets of a record the NPC module has checked to hold
// them (single fields through client/core/wire_fields.h): positions and the masked value entries.
#pragma once

#include <cstdint>

#include "base/logic_math.h"
#include "client/core/wire_fields.h"

// Three int32: x, y, z.
inline SLogicVectorBase SNpcWirePos(const uint8_t* p)
{
    return {SWireFields::I32(p), SWireFields::I32(p + 4), SWireFields::I32(p + 8)};
}

// Walks the entries {uint8 key, uint8 mask, one int32 per set bit of valueBits, in bit order} from
// offset 5 to the end of the record, handing each value to visit (when given) with the key, the
// bit and the user pointer. False when an entry does not fit; nothing past it is visited.
using SNpcMaskedVisit = void (*)(void* user, int32_t key, int32_t bit, int32_t value);
bool SNpcWalkMaskedEntries(const uint8_t* msg, uint32_t length, uint32_t valueBits, SNpcMaskedVisit visit,
                           void* user);
