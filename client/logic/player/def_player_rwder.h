// SDefPlayerRwder: a reward record (money, experience, crystal and lists of resources, items and
// creatures) that fights and drops fill and the reward screens read.
#pragma once

#include <cstdint>

#include "client/core/derived_cfg.h"

// Main thread only.
struct SDefPlayerRwder {
    enum { MAX_ENTRIES = 12 };
    struct SResource {
        int32_t m_Id;
        int32_t m_Count;
    };
    struct SEntry {
        SItemTemplateId m_Id;
        int32_t m_Count;
    };

    int32_t m_Money = 0;
    int32_t m_Exp = 0;
    int32_t m_Crystal = 0;
    SResource m_Resources[MAX_ENTRIES] = {};
    SEntry m_Items[MAX_ENTRIES] = {};
    SEntry m_Creatures[MAX_ENTRIES] = {};
    uint8_t m_ResourceCount = 0;
    uint8_t m_ItemCount = 0;
    uint8_t m_CreatureCount = 0;

    void Clear() { *this = SDefPlayerRwder(); }
    // Each answers false when its list is full.
    bool AddResource(int32_t id, int32_t count)
    {
        if (m_ResourceCount >= MAX_ENTRIES)
            return false;
        m_Resources[m_ResourceCount++] = SResource{id, count};
        return true;
    }
    bool AddItem(const SItemTemplateId& id, int32_t count)
    {
        if (m_ItemCount >= MAX_ENTRIES)
            return false;
        m_Items[m_ItemCount++] = SEntry{id, count};
        return true;
    }
    bool AddCreature(const SItemTemplateId& id, int32_t count)
    {
        if (m_CreatureCount >= MAX_ENTRIES)
            return false;
        m_Creatures[m_CreatureCount++] = SEntry{id, count};
        return true;
    }
    // Adds the other record into this one; entries beyond a full list are dropped.
    void Combine(const SDefPlayerRwder& other)
    {
        m_Money += other.m_Money;
        m_Exp += other.m_Exp;
        m_Crystal += other.m_Crystal;
        for (int i = 0; i < other.m_ResourceCount && i < MAX_ENTRIES; ++i)
            AddResource(other.m_Resources[i].m_Id, other.m_Resources[i].m_Count);
        for (int i = 0; i < other.m_ItemCount && i < MAX_ENTRIES; ++i)
            AddItem(other.m_Items[i].m_Id, other.m_Items[i].m_Count);
        for (int i = 0; i < other.m_CreatureCount && i < MAX_ENTRIES; ++i)
            AddCreature(other.m_Creatures[i].m_Id, other.m_Creatures[i].m_Count);
    }
};
