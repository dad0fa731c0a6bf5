// SGUID: a 16-byte time-based unique identifier and its 32-digit text form.
#pragma once

#include <cstdint>

class SGUID {
public:
    SGUID();
    ~SGUID() = default;

    // Fills the bytes from a new time-based UUID. Returns 1.
    int Generate();
    // 32 upper-case hex digits and a NUL: the bytes as four little-endian 32-bit words, each "%08X".
    // The buffer holds at least 33 bytes. Returns the characters written (32).
    int ToString(char* buffer) const;

    uint8_t m_Bytes[16];
};
