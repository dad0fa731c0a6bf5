// The local player's small value table, filled by the server's category-5 records.
#include "client/logic/player/player_set.h"

#include "client/core/client_login_mgr.h"
#include "client/core/logic_world.h"

SPlayerSet::SPlayerSet() {
    for (auto& v : m_Values) v = 0;
}

int32_t SPlayerSet::GetValue(int index) const {
    if (index < 0 || index >= VALUE_COUNT) return 0;
    return m_Values[index];
}

void SPlayerSet::SetValue(int index, int32_t value) {
    if (index >= 0 && index < VALUE_COUNT) m_Values[index] = value;
}

void SPlayerSet::ProcessSvrMsg(const uint8_t* data, uint32_t length) {
    if (!data || length == 0) return;
    if (data[0] != CATEGORY_SMALL_VALUES) {
        // Exchange order, enter game and start game belong to the login road.
        SClientLogicWorld* world = SGetLogicWorld();
        if (SClientLoginMgr* login = world ? world->m_pClientLoginMgr : nullptr) login->HandlePlayerRecord(data, length);
        return;
    }
    // Byte 5, then (index 8-bit, value 16-bit little-endian) triples; a cut-off triple is dropped.
    for (uint32_t pos = 1; pos + 3 <= length; pos += 3) {
        uint16_t value = static_cast<uint16_t>(data[pos + 1] | (data[pos + 2] << 8));
        m_Values[data[pos]] = value;
    }
}

int32_t SProfToSex(int32_t prof) { return prof == 1 || prof == 2 ? 1 : 0; }
