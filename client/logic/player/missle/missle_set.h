// The SMissleSet game logic module (no server record category).
#pragma once

#include <cstdint>

#include "base/logic_math.h"
#include "client/core/logic_module.h"

// Until missiles are built no missile template exists: no revive time, and creation fails.
// Main thread only.
class SMissleSet : public IClientLogicModule {
public:
    // missle_revivetime of the template in 50-ms frames; -1 for an id without a row.
    static int32_t GetMissleReviveTime(int32_t /*templateId*/) { return -1; }
    // A missile of the template on the map at pos; its pool index, or -1.
    int32_t CreateMissle(int32_t /*templateId*/, int32_t /*mapIndex*/, const SLogicVectorBase& /*pos*/,
                         uint32_t /*flags*/)
    {
        return -1;
    }
    // The serial of the next missile: a 16-bit counter that skips 0.
    uint16_t NextSerial()
    {
        if (++m_Serial == 0)
            ++m_Serial;
        return m_Serial;
    }

private:
    uint16_t m_Serial = 0;
};
