// SHandleTable: 32-bit serial handles for objects whose ids cross threads, scripts or callbacks.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

// Hands out serials from 1 (0 is never a handle) and maps them back to the object. A handle is
// freed only by Remove, which the owner thread calls after it has destroyed the object; serials
// are not reused while the table still holds them. Any thread.
template <class T>
class SHandleTable {
public:
    uint32_t Add(T* object)
    {
        if (!object) return 0;
        std::lock_guard<std::mutex> lock(m_Mutex);
        uint32_t handle;
        do {
            handle = ++m_nNext;
        } while (handle == 0 || m_Map.count(handle) != 0);
        m_Map[handle] = object;
        return handle;
    }
    // Null for 0 and for handles not in the table.
    T* Find(uint32_t handle) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto it = m_Map.find(handle);
        return it == m_Map.end() ? nullptr : it->second;
    }
    void Remove(uint32_t handle)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Map.erase(handle);
    }
    size_t Size() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Map.size();
    }

private:
    mutable std::mutex m_Mutex;
    std::unordered_map<uint32_t, T*> m_Map;
    uint32_t m_nNext = 0;
};
