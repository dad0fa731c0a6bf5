// INI files: sections of keys with text values, found by a 32-bit hash of their names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/mempool.h"

// Hash of a section or key name; bytes count as signed. The empty name hashes to 0x12345678.
uint32_t SIniHash(const char* name);

struct SINIKEY {
    uint32_t m_Hash = 0;
    const char* m_Name = nullptr;   // in the store's pool
    const char* m_Value = nullptr;  // in the store's pool; null until a value is set
};

struct SINISECTION {
    uint32_t m_Hash = 0;
    const char* m_Name = nullptr;  // brackets included
    std::vector<SINIKEY> m_Keys;   // in order of first appearance
};

// In-memory INI store. Owned by one thread at a time.
// Names are compared by hash only: two names with the same hash denote the same section or key
// (a clash is reported to the system log when a value is stored under the other name).
class SIniCtrl {
public:
    enum {
        kPoolBlock = 4096,
        kLineBuf = 2048,    // lines of kLineBuf - 1 bytes or more are skipped
        kSectionMax = 127,  // bytes of a bracketed section name
        kMaxText = kPoolBlock - 1,
    };

    SIniCtrl();
    virtual ~SIniCtrl();
    SIniCtrl(const SIniCtrl&) = delete;
    SIniCtrl& operator=(const SIniCtrl&) = delete;

    // Empties the store, then reads the text (NUL-terminated). Always true.
    bool Parse(const char* text);
    void Clear();

    bool IsSecExist(const char* section) const;
    int GetSecNum() const { return static_cast<int>(m_Sections.size()); }
    void RestartIterSec() { m_Iter = 0; }
    // The current section's stored name, then moves on; "" after the last.
    const char* NextIterSec();

    // The value; the default when a name is null, the section or key is missing or the value is empty.
    const char* GetStr(const char* section, const char* key, const char* def = "") const;
    // Copies the value (or "" for an empty one) into buffer, cut to size - 1 bytes, and gives true.
    // Otherwise copies the default when one is given and gives false. False for a null buffer.
    bool GetStr(const char* section, const char* key, const char* def, char* buffer, int size) const;
    // atoi of the value (0 for an empty one); the default when missing.
    int GetInt(const char* section, const char* key, int def) const;
    bool GetInt(const char* section, const char* key, int def, int& value) const;
    bool GetFloat(const char* section, const char* key, float def, float& value) const;

    // Creates the section and key as needed (appended at the end) and stores a copy of the value.
    // Names or values longer than kMaxText bytes are refused (nothing is stored).
    void WriteVal(const char* section, const char* key, const char* value);
    void WriteVal(const char* section, const char* key, int value);

    void RemoveSec(const char* section);
    void RemoveKey(const char* section, const char* key);

    // The written form: each header and key line ended by CR LF.
    void ToText(std::string& text) const;

    const std::vector<SINISECTION>& GetSections() const { return m_Sections; }

private:
    // Bracketed form of a caller's section name, cut to kSectionMax bytes.
    static void MakeSectionName(const char* section, char* out);
    SINISECTION* FindSec(const char* section);
    const SINISECTION* FindSec(const char* section) const;
    const SINIKEY* FindKey(const char* section, const char* key) const;
    const char* PoolCopy(const char* text, size_t len);
    // WriteVal on counted texts; `section` is already bracketed.
    void Store(const char* section, const char* key, size_t keyLen, const char* value, size_t valueLen);

    std::vector<SINISECTION> m_Sections;
    size_t m_Iter = 0;
    SLinearMemPool m_Pool;
};

// An INI store loaded from and saved to a file through SFile.
class SIniFile : public SIniCtrl {
public:
    // Reads the file whole, then parses it; a failed read leaves the store as it was.
    bool Load(const char* path);
    // Creates or truncates the file and writes the written form in one call.
    [[nodiscard]] bool Save(const char* path);
};
