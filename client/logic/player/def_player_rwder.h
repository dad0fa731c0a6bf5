// SDefPlayerRwder: a reward record (money, experience, crystal, VIP points, bound mall currency,
// a script text and six lists) that fights, drops and instance clears fill and the reward screens
// read. Its 1587-byte image also travels from the server, so ReadImage/WriteImage keep that layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "client/core/derived_cfg.h"

struct SRwdCreature {
    uint32_t CreatureTmpId = 0;
    int32_t Color = 0;
    int32_t Level = 0;
    int32_t Fourth = 0;
    int32_t Count = 0;
};

struct SRwdStigmata {
    uint32_t RwdId = 0;
    int32_t Lv = 0;
    int32_t Third = 0;
    int32_t Cnt = 0;
};

struct SRwdUpanishad {
    uint32_t UpanishadTmpId = 0;
    int32_t Lv = 0;
    int32_t Cnt = 0;
};

struct SRwdUserDefined {
    int32_t RwdType = 0;
    int32_t UserParam1 = 0;
    int32_t UserParam2 = 0;
    int32_t UserParam3 = 0;
    int32_t Count = 0;
};

// Main thread only.
struct SDefPlayerRwder {
    enum {
        MAX_ENTRIES = 12,
        MAX_USER_DEFINED = 8,
        SCRIPT_TEXT_SIZE = 256,
        IMAGE_SIZE = 1587,
        // Bytes of the image that no reader uses; kept so an image read and written again is unchanged.
        GAP1_SIZE = 4,
        GAP2_SIZE = 228,
    };
    struct SResource {
        int32_t m_Id;
        int32_t m_Count;
    };
    struct SEntry {
        SItemTemplateId m_Id;
        int32_t m_Count;
    };

    uint32_t m_Money = 0;
    uint32_t m_Exp = 0;
    uint32_t m_Crystal = 0;
    SResource m_Resources[MAX_ENTRIES] = {};
    SEntry m_Items[MAX_ENTRIES] = {};
    SRwdCreature m_Creatures[MAX_ENTRIES] = {};
    SRwdStigmata m_Stigmata[MAX_ENTRIES] = {};
    SRwdUpanishad m_Upanishads[MAX_ENTRIES] = {};
    SRwdUserDefined m_UserDefined[MAX_USER_DEFINED] = {};
    int32_t m_VipPoint = 0;
    int32_t m_BindIB = 0;
    char m_Scripts[SCRIPT_TEXT_SIZE] = {};
    uint8_t m_ResourceCount = 0;
    uint8_t m_ItemCount = 0;
    uint8_t m_CreatureCount = 0;
    uint8_t m_StigmataCount = 0;
    uint8_t m_UpanishadCount = 0;
    uint8_t m_UserDefinedCount = 0;
    uint8_t m_Gap1[GAP1_SIZE] = {};
    uint8_t m_Gap2[GAP2_SIZE] = {};
    uint8_t m_Gap3 = 0;

    void Clear() { *this = SDefPlayerRwder(); }

    // The record from its image; false (record unchanged) when fewer than IMAGE_SIZE bytes are
    // given. Counts above their list's size are kept as sent; the getters never read past a list.
    bool ReadImage(const uint8_t* data, size_t length);
    void WriteImage(uint8_t out[IMAGE_SIZE]) const;

    // Appending entries; each answers false when its list is full.
    bool AddResource(int32_t id, int32_t count);
    bool AddItem(const SItemTemplateId& id, int32_t count);
    bool AddCreature(const SRwdCreature& creature);

    // Indexed getters: an index at or past the list's count or size gives null or 0.
    int32_t GetRwdResourceByIdx(int32_t i) const;
    uint32_t GetRwdResourceCntByIdx(int32_t i) const;
    const SItemTemplateId* GetRwdItemIdByIdx(int32_t i) const;
    uint32_t GetRwdDescItemCntByIdx(int32_t i) const;
    SRwdCreature* GetRwdCreatureByIdx(int32_t i);
    SRwdStigmata* GetRwdStigmataByIdx(int32_t i);
    int32_t GetRwdStimtaCntByIdx(int32_t i);
    SRwdUpanishad* GetRwdUpanishadByIdx(int32_t i);
    int32_t GetRwdUpanishadCntByIdx(int32_t i);
    SRwdUserDefined* GetRwdUserDefinedByIdx(int32_t i);
    int32_t GetRwdUserDefinedCntByIdx(int32_t i);

    // Indexed setters: overwrite entry i when it lies within the list; counts stay as they are.
    void SetRwdResourceByIdx(int32_t i, int32_t kind, int32_t count);
    void SetRwdDescItemByIdx(int32_t i, int32_t genre, int32_t detail, int32_t particular, int32_t level,
                             int32_t count);
    void SetRwdCreatureByIdx(int32_t i, uint32_t tmpId, int32_t color, int32_t level, int32_t fourth, int32_t count);
    void SetRwdStimtaByIdx(int32_t i, uint32_t rwdId, int32_t level, int32_t third, int32_t count);
    void SetRwdUpanishadByIdx(int32_t i, uint32_t tmpId, int32_t level, int32_t count);
    void SetRwdUserDefinedByIdx(int32_t i, int32_t type, int32_t p1, int32_t p2, int32_t p3, int32_t count);

    // Adds the other record into this one: sums wrap, entries with the same key add their counts,
    // new entries are appended while their list has room, and the script texts are joined by a blank.
    void Combine(const SDefPlayerRwder& other);
};
