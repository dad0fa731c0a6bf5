// The SClientViewUtilityMgr game logic module (no server record category): what the server sent
// about other players whose equipment is viewed, kept for a few seconds by the CRC-32 of the name.
#pragma once

#include <cstdint>
#include <map>

#include "client/core/logic_module.h"

class SNpc;

// Main thread only.
class SClientViewUtilityMgr : public IClientLogicModule {
public:
    enum {
        MAX_ENTRIES = 64,
        RECORD_BYTES = 55,
        FRESH_SECONDS = 5,
        // The parts of a player's data the viewer asks for.
        PART_BITS = 0x02 | 0x04 | 0x08 | 0x10 | 0x20,
    };

    // One cached player (64 bytes on the device).
    struct SViewInfo {
        char Name[17] = {};
        int32_t Prof = 0;
        int32_t Sex = 0;
        int32_t Level = 0;
        int32_t Figure = 0;
        char Desc[17] = {};
        uint32_t Zero = 0;
        uint32_t PartsHeld = 0;
        uint32_t UpdateTime = 0;  // seconds
    };

    bool Init() override;
    uint32_t GetMemUsed(std::ostringstream& out) override;
    void OnExit() override;

    // The viewed player's record: 55 when stored, 0 when too short or the cache is full of
    // entries refreshed this second.
    uint32_t StoreViewInfo(const uint8_t* msg, uint32_t length);
    // False for an unknown or stale name (a stale one is dropped); else *wanted keeps the wanted
    // bits the entry lacks, and the entry is fresh when none is lacking.
    bool IsViewFresh(const char* name, uint32_t* wanted);
    // Sex + 2 * Prof + 1, or 0 without an entry.
    int32_t GetViewFigure(const char* name) const;
    // The entry, or null.
    SViewInfo* FindViewInfo(const char* name);
    // The viewed player as the UI model character of the slot, dressed from the entry; null
    // without a local player or an entry with a figure.
    SNpc* ShowViewModel(const char* name, int32_t slot);

private:
    static uint32_t Key(const char* name);
    // Drops the oldest entries older than now while the cache is full; false when it stays full.
    bool MakeRoom(uint32_t now);

    std::map<uint32_t, SViewInfo> m_ViewInfos;
};
