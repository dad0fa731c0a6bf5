// The SPlayerSet game logic module (categories 4-22): the local player's small value table.
#pragma once

#include <cstdint>

#include "client/core/logic_module.h"

// Main thread only.
class SPlayerSet : public IClientLogicModule {
public:
    enum { VALUE_COUNT = 256, CATEGORY_SMALL_VALUES = 5 };

    SPlayerSet();
    void ProcessSvrMsg(const uint8_t* data, uint32_t length) override;

    // The server's time in epoch seconds as last reported; 0 before that.
    uint32_t GetSvrUnixTimeStamp() const { return m_SvrUnixTimeStamp; }

    // Entry of the small value table; 0 for an index outside the table.
    int32_t GetValue(int index) const;
    void SetValue(int index, int32_t value);

private:
    int32_t m_Values[VALUE_COUNT];
    uint32_t m_SvrUnixTimeStamp = 0;
};

// The sex that goes with a profession: 0 for profession 0, 1 for professions 1 and 2, 0 otherwise.
int32_t SProfToSex(int32_t prof);
