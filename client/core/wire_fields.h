// Little-endian fields of server records, read at a byte pointer the caller has length-checked.
#pragma once

#include <cstdint>

#include "system/byte_order.h"

namespace SWireFields {

inline uint32_t U32(const uint8_t* p) { return SLoadLe32(p); }
inline uint16_t U16(const uint8_t* p) { return SLoadLe16(p); }
inline int32_t I32(const uint8_t* p) { return static_cast<int32_t>(SLoadLe32(p)); }
inline int16_t I16(const uint8_t* p) { return static_cast<int16_t>(SLoadLe16(p)); }

}  // namespace SWireFields
