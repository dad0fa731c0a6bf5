// Fields of the character records that the record layouts cannot name alone: positions and the
// masked value entries.
#pragma once

#include <cstdint>

#include "client/core/record_schema.h"

// Walks the entries {uint8 key, uint8 mask, one int32 per set bit of valueBits, in bit order} of a
// record's entries field to its end, handing each value to visit (when given) with the key, the
// bit and the user pointer. False when an entry does not fit; nothing past it is visited.
using SNpcMaskedVisit = void (*)(void* user, int32_t key, int32_t bit, int32_t value);
bool SNpcWalkMaskedEntries(const SRecordArea& entries, uint32_t valueBits, SNpcMaskedVisit visit, void* user);

// The packed positions of a decoded record's position field (6 or 5 bytes); zeros when shorter.
void SUnpackNpcPos(const SRecordArea& packed, int32_t& x, int32_t& y, int32_t& extra);
void SUnpackNpcPos5(const SRecordArea& packed, int32_t& x, int32_t& y, int32_t& extra);
