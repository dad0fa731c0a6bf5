// Image units: client-side handles of the engine's flat screen pictures used by cut-scenes.
#pragma once

#include <cstdint>
#include <string>

// One engine image unit, addressed by its id (-1 = none). Every operation does nothing while
// the facade pointer is null or there is no image unit. Angles in 1/65536 turn, times in ms.
// Main thread only.
class SClientImageUnit {
public:
    SClientImageUnit() = default;
    ~SClientImageUnit();
    SClientImageUnit(const SClientImageUnit&) = delete;
    SClientImageUnit& operator=(const SClientImageUnit&) = delete;

    // Destroys the current image unit first; true when the engine handed out an id.
    bool Create(const char* image);
    void Destroy();
    void SetType(int32_t type);
    void SetPos(int32_t x, int32_t y, int32_t z);
    void ChangePos(int32_t x, int32_t y, int32_t z, int32_t a, int32_t b);
    void SetRot(int32_t angle);
    void ChangeRot(int32_t angle, int32_t timeMs);
    void SetScale(float sx, float sy);
    void ChangeScale(float sx, float sy, int32_t timeMs);
    void SetAlpha(float alpha);
    void ChangeAlpha(float alpha, int32_t timeMs);
    void SeekImage(int32_t timeMs);

    // Answered only by a host object, which this client does not have: nothing is written
    // (GetImage writes 0) and GetAlpha answers 0.
    void GetPos(int32_t& x, int32_t& y, int32_t& z) const {}
    void GetImage(int32_t& value) const { value = 0; }
    float GetAlpha() const { return 0.0f; }
    void SetHostValue(int32_t value) {}

    int32_t GetID() const { return m_nID; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }

private:
    std::string m_Name;
    int32_t m_nID = -1;
};
