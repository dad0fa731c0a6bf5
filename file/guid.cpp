// SGUID over libuuid's time-based generator.
#include "file/guid.h"
#include "system/byte_order.h"

#include <uuid.h>

#include <cstdio>
#include <cstring>

// Holds 16 bytes that start as zeros and are filled from libuuid; ToString prints them as
// little-endian words, so the digits do not follow the usual UUID text order.
SGUID::SGUID() { memset(m_Bytes, 0, sizeof(m_Bytes)); }

int SGUID::Generate()
{
    uuid_t u;
    uuid_generate_time(u);
    static_assert(sizeof(uuid_t) == sizeof(m_Bytes), "a UUID is 16 bytes");
    memcpy(m_Bytes, u, sizeof(m_Bytes));
    return 1;
}

int SGUID::ToString(char* buffer) const
{
    uint32_t w[4];
    for (int i = 0; i < 4; ++i) {
        const uint8_t* p = m_Bytes + 4 * i;
        // Bytes 01 02 03 04 print as "04030201".
        w[i] = SLoadLe32(p);
    }
    return snprintf(buffer, 33, "%08X%08X%08X%08X", w[0], w[1], w[2], w[3]);
}
