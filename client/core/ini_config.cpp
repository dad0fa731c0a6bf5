// INI configuration objects: declaration, loading over an earlier copy, value access.
#include "client/core/ini_config.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "file/ini_file.h"

// ---------------------------------------------------------------------------------------------
// Creator

SIniConfigCreator::SIniConfigCreator(const char* path) : m_Path(path ? path : "") {}

// The object keeps a reference to this creator, not a copy of its declarations, so the creator
// must outlive it. Null when memory runs out.
ILogicCfg* SIniConfigCreator::CreateCfg() { return new (std::nothrow) SIniConfigHelper(*this); }

// Adds in 64 bits and clamps to INT32_MAX, so the sum cannot wrap to a small or negative block
// size.
int32_t SIniConfigCreator::GetTotalSize() const
{
    int64_t sum = 0;
    for (const SIniConfigSectionDec& s : m_Sections)
        sum += s.m_Size;
    return sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}

void SIniConfigCreator::BeginDecSection(const char* name)
{
    if (!name)
        return;
    SIniConfigSectionDec sec;
    sec.m_Name = name;
    // Sections are packed without gaps: after one at offset 8 with size 12, the next starts at 20.
    sec.m_Offset = m_Sections.empty() ? 0 : m_Sections.back().m_Offset + m_Sections.back().m_Size;
    m_Sections.push_back(std::move(sec));
    m_Current = static_cast<int32_t>(m_Sections.size()) - 1;
}

void SIniConfigCreator::DecKey(const char* name, int32_t type, int32_t size)
{
    if (m_Current < 0 || !name || !name[0])
        return;
    // Declarations from scripts must not push the block past what an int32 offset holds.
    if (static_cast<int64_t>(GetTotalSize()) + size > INT32_MAX / 2)
        return;
    SIniConfigSectionDec& sec = m_Sections[static_cast<size_t>(m_Current)];
    SIniConfigKeyValDec key;
    key.m_Name = name;
    key.m_Type = type;
    key.m_Size = size;
    // Key offsets count from the start of their section, so EndDecSection can move a whole section
    // by changing one number. Slots are not aligned: an int declared after a string of maxLen 64
    // sits at offset 65, which is why values are read and written with memcpy.
    key.m_Offset = sec.m_Keys.empty() ? 0 : sec.m_Keys.back().m_Offset + sec.m_Keys.back().m_Size;
    sec.m_Keys.push_back(std::move(key));
    sec.m_Size += size;
}

void SIniConfigCreator::DecKeyInt(const char* name) { DecKey(name, INICFG_KEY_INT, 4); }
void SIniConfigCreator::DecKeyFloat(const char* name) { DecKey(name, INICFG_KEY_FLOAT, 4); }

void SIniConfigCreator::DecKeyStr(const char* name, int32_t maxLen)
{
    if (maxLen < 0 || maxLen > INICFG_STR_MAXLEN_LIMIT)
        return;
    // The extra byte holds the terminating NUL, so a maxLen of 0 still takes one byte.
    DecKey(name, INICFG_KEY_STR, maxLen + 1);
}

// Must follow keys added through LocateDecSection, or the grown section overlaps the next one.
// With A at 0 and B at 4, another int in A makes its size 8, and this loop moves B to 8. Objects
// already loaded are not rearranged, so declarations should be complete before the first load.
void SIniConfigCreator::EndDecSection()
{
    if (m_Current >= 0)
        for (size_t i = static_cast<size_t>(m_Current) + 1; i < m_Sections.size(); ++i)
            m_Sections[i].m_Offset = m_Sections[i - 1].m_Offset + m_Sections[i - 1].m_Size;
    m_Current = -1;
}

// When the name is not found, the section that was current stays current, so the result must be
// checked before declaring keys.
bool SIniConfigCreator::LocateDecSection(const char* name)
{
    if (!name)
        return false;
    for (size_t i = 0; i < m_Sections.size(); ++i)
        if (m_Sections[i].m_Name == name) {
            m_Current = static_cast<int32_t>(i);
            return true;
        }
    return false;
}

void SIniConfigCreator::SetFilePath(const char* path) { m_Path = path ? path : ""; }

SIniConfigHelper* SIniConfigCreator::DoCreate()
{
    ILogicCfgMgr* mgr = SGetLogicCfgMgr();
    if (!mgr)
        return nullptr;
    ILogicCfg* cfg = CreateCfg();
    // An overriding CreateCfg may return another ILogicCfg class; such an object is released and
    // null returned. A null cfg also ends up here as a null ini.
    auto* ini = dynamic_cast<SIniConfigHelper*>(cfg);
    if (!ini) {
        if (cfg)
            cfg->Release();
        return nullptr;
    }
    ini->Preload();
    if (!ini->Load(nullptr)) {
        // Releasing the last object can free an auto-delete creator, so log while it still exists.
        SLogCfgLoadFailed(m_Path.c_str());
        ini->Release();
        return nullptr;
    }
    // The registry takes over the reference the object was constructed with; the caller gets a
    // borrowed pointer that needs its own AddRef to last beyond UnloadAll.
    mgr->AddAutoDelCfg(ini);
    return ini;
}

// ---------------------------------------------------------------------------------------------
// Configuration object

SIniConfigHelper::SIniConfigHelper(const SIniConfigCreator& creator) : m_Creator(creator), m_Path(creator.GetPath())
{
}

SIniConfigHelper::~SIniConfigHelper()
{
    std::free(m_Values);
    // Text is still present here only if Preload ran without a Load after it. Text in the thread's
    // scratch buffer is not owned and must not be deleted.
    if (m_OwnText)
        delete[] m_Text;
}

int SIniConfigHelper::AddRef() { return m_Ref.fetch_add(1, std::memory_order_relaxed) + 1; }

int SIniConfigHelper::Release()
{
    // The release half publishes this thread's writes and the acquire half lets the thread that
    // reaches zero see everyone's before it deletes the object.
    const int n = m_Ref.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0)
        delete this;
    return n;
}

int SIniConfigHelper::GetRef() const { return m_Ref.load(std::memory_order_relaxed); }

void SIniConfigHelper::Preload()
{
    if (m_OwnText)
        delete[] m_Text;
    // Sets m_OwnText along with the pointer: true for a heap buffer, false for scratch memory that
    // the next file read on this thread may overwrite. A failed read leaves null, which makes Load
    // return false.
    m_Text = SReadCfgFileText(m_Path.c_str(), m_OwnText);
}

size_t SIniConfigHelper::GetMemUsed()
{
    const auto total = static_cast<size_t>(m_Creator.GetTotalSize());
    // Rounds up: 1 byte gives 1024, 1024 stays 1024, 1025 gives 2048, and no declared keys give 0.
    return (total + 1023) / 1024 * 1024;
}

unsigned char* SIniConfigHelper::Place(int32_t section, int32_t key, int32_t* size) const
{
    const std::vector<SIniConfigSectionDec>& secs = m_Creator.GetSections();
    if (!m_Values || section < 0 || key < 0 || static_cast<size_t>(section) >= secs.size())
        return nullptr;
    const SIniConfigSectionDec& sec = secs[static_cast<size_t>(section)];
    if (static_cast<size_t>(key) >= sec.m_Keys.size())
        return nullptr;
    const SIniConfigKeyValDec& k = sec.m_Keys[static_cast<size_t>(key)];
    // Widened to 64 bits so that the sum and the end check below cannot overflow.
    const int64_t at = static_cast<int64_t>(sec.m_Offset) + k.m_Offset;
    // Declarations added after this copy was loaded lie outside its block.
    if (at < 0 || at + k.m_Size > m_ValueSize)
        return nullptr;
    if (size)
        *size = k.m_Size;
    return m_Values + at;
}

int32_t SIniConfigHelper::GetInt(int32_t section, int32_t key) const
{
    int32_t size = 0;
    const unsigned char* p = Place(section, key, &size);
    // A string slot of fewer than 4 bytes holds no number.
    if (!p || size < 4)
        return -1;
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

float SIniConfigHelper::GetFloat(int32_t section, int32_t key) const
{
    int32_t size = 0;
    const unsigned char* p = Place(section, key, &size);
    if (!p || size < 4)
        return 0.0f;
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

const char* SIniConfigHelper::GetStr(int32_t section, int32_t key) const
{
    // Only a string slot ends in a NUL; the 4 bytes of a number do not.
    const unsigned char* p = Place(section, key);
    // Place has already checked both indexes against the same declarations, so indexing them here
    // stays in range.
    if (!p || m_Creator.GetSections()[static_cast<size_t>(section)].m_Keys[static_cast<size_t>(key)].m_Type !=
                  INICFG_KEY_STR)
        return "";
    return reinterpret_cast<const char*>(p);
}

void SIniConfigHelper::SetInt(int32_t section, int32_t key, int32_t value)
{
    int32_t size = 0;
    unsigned char* p = Place(section, key, &size);
    if (p && size >= 4)
        std::memcpy(p, &value, sizeof value);
}

bool SIniConfigHelper::Load(ILogicCfg* earlier)
{
    // Each Load uses up the text of one Preload: the pointer is cleared below, so a second Load
    // without another Preload fails here.
    if (!m_Text)
        return false;
    SIniCtrl ini;
    ini.Parse(m_Text);
    if (m_OwnText)
        delete[] m_Text;
    m_Text = nullptr;
    m_OwnText = false;

    const int32_t total = m_Creator.GetTotalSize();
    if (total <= 0)
        return false;
    // Values go into a fresh block and m_Values is replaced only at the end, so a failure up to
    // here leaves the loaded values in place. Zero filling also clears the part of a slot that a
    // shorter earlier value does not cover.
    auto* block = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(total), 1));
    if (!block)
        return false;

    // Null when there is no earlier copy or it is of another class; every key is then read from
    // the text.
    const auto* prev = dynamic_cast<const SIniConfigHelper*>(earlier);
    const std::vector<SIniConfigSectionDec>& secs = m_Creator.GetSections();
    for (size_t s = 0; s < secs.size(); ++s) {
        const SIniConfigSectionDec& sec = secs[s];
        const char* secName = sec.m_Name.c_str();
        for (size_t k = 0; k < sec.m_Keys.size(); ++k) {
            const SIniConfigKeyValDec& key = sec.m_Keys[k];
            unsigned char* slot = block + sec.m_Offset + key.m_Offset;
            const std::string flagKey = key.m_Name + "Updatable";
            const int updatable = ini.GetInt(secName, flagKey.c_str(), 0);
            int32_t oldSize = 0;
            // Earlier values are matched by section and key number, not by name, so reordering
            // declarations between two loads would mix values up. A key that did not fit in the
            // earlier block yields null and is read from the text.
            const unsigned char* old =
                (updatable == 0 && prev) ? prev->Place(static_cast<int32_t>(s), static_cast<int32_t>(k), &oldSize)
                                         : nullptr;
            if (old) {
                // The earlier slot may have another size if that copy was made by a different
                // creator, so the shorter length is copied.
                std::memcpy(slot, old, static_cast<size_t>(std::min(oldSize, key.m_Size)));
            } else if (key.m_Type == INICFG_KEY_INT) {
                const int32_t v = ini.GetInt(secName, key.m_Name.c_str(), -1);
                std::memcpy(slot, &v, sizeof v);
            } else if (key.m_Type == INICFG_KEY_FLOAT) {
                float v = 0.0f;
                ini.GetFloat(secName, key.m_Name.c_str(), 0.0f, v);
                std::memcpy(slot, &v, sizeof v);
            } else {
                ini.GetStr(secName, key.m_Name.c_str(), "", reinterpret_cast<char*>(slot), key.m_Size);
            }
            // Ends the string even when a longer earlier value was cut to fit; GetStr hands out
            // the slot directly and relies on this NUL.
            if (key.m_Type == INICFG_KEY_STR)
                slot[key.m_Size - 1] = 0;
        }
    }

    std::free(m_Values);
    m_Values = block;
    m_ValueSize = total;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Free helpers

SIniConfigCreator* SCreateAutoDelIniCfgCreator(const char* path) { return SCreateAutoDelCfgCreator<SIniConfigCreator>(path); }
// The three helpers differ only in the class given to the shared templates.
SIniConfigHelper* SGetCfgAsIni(const char* name) { return SGetCfgAs<SIniConfigHelper>(name); }
SIniConfigCreator* SGetCreatorAsIni(const char* name) { return SGetCreatorAs<SIniConfigCreator>(name); }
