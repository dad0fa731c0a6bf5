// The reward record: its image, indexed access and merging.
#include "client/logic/player/def_player_rwder.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Image offsets.
enum : size_t {
    // Converts a reward record to and from its fixed byte image, gives bounds-checked access to
    // its lists and merges one record into another. ReadImage and WriteImage walk the same offsets
    // in the same order, so a layout change has to be made in both. The list counts may come from
    // an image and exceed the array sizes, which is why the getters, the Add methods and MergeList
    // check against the size as well as the count. Combine folds the plain sums, the script text
    // and then the six lists into this record.
    OFF_MONEY = 0,
    OFF_GAP1 = 12,
    OFF_RESOURCES = 16,
    OFF_ITEMS = 112,
    // Each list starts where the one before it ends: 12 items of 20 bytes each take 240 bytes, and
    // 112 + 240 = 352.
    OFF_CREATURES = 352,
    OFF_STIGMATA = 592,
    OFF_UPANISHADS = 784,
    OFF_GAP2 = 928,
    OFF_USER_DEFINED = 1156,
    OFF_VIP = 1316,
    OFF_BIND_IB = 1320,
    OFF_SCRIPTS = 1324,
    // Seven single bytes from here end the image: 1580 + 7 = 1587, which is IMAGE_SIZE.
    OFF_COUNTS = 1580,
};

// Little-endian cursor over the image; the caller has checked the image's size.
struct SRwdReader {
    const uint8_t* p;
    // Assembles the value byte by byte, so neither the alignment of p nor the byte order of the
    // machine matters. Bytes 01 02 00 00 give 1 + 2 * 256 = 513.
    uint32_t U32()
    {
        // Each byte is widened to uint32_t before its shift; as a plain int, a high byte of 0x80
        // or more would be shifted into the sign bit.
        const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        p += 4;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
};

// The counterpart of SRwdReader; it also moves on by four bytes with no bounds check, so the
// buffer has to hold the whole image.
struct SRwdWriter {
    uint8_t* p;
    void U32(uint32_t v)
    {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
        p[3] = uint8_t(v >> 24);
        p += 4;
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
};

// Index i of a list of `size` entries of which `count` are used.
bool InUse(int32_t i, uint8_t count, int32_t size) { return i >= 0 && i < count && i < size; }
// Unlike InUse, this ignores the count, so the setters can fill entries that are not yet in use.
bool InList(int32_t i, int32_t size) { return i >= 0 && i < size; }

// Counts add as 32-bit words that wrap.
int32_t RwdAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

// Four parts form the key, so the same item at another level is a different entry.
bool SameItem(const SItemTemplateId& a, const SItemTemplateId& b)
{
    return a.m_Genre == b.m_Genre && a.m_Detail == b.m_Detail && a.m_Particular == b.m_Particular &&
           a.m_Level == b.m_Level;
}

// Merges the used entries of `from` into `into`: an entry with the same key adds its count (through
// `add`), another is appended while there is room.
template <class E, class Same, class Add>
void MergeList(E* into, uint8_t& intoCount, const E* from, uint8_t fromCount, int size, Same same, Add add)
{
    // Both counts are clamped to the array size, since a count read from an image can be as high
    // as 255.
    const int n = std::min<int>(fromCount, size);
    for (int i = 0; i < n; ++i) {
        // Taken anew in each round so that an entry appended a moment ago can be matched by a
        // later one. Merging {3:4, 3:1} into {1:5} gives {1:5, 3:5} with a count of 2, not two
        // entries for key 3.
        const int used = std::min<int>(intoCount, size);
        int k = 0;
        while (k < used && !same(into[k], from[i]))
            ++k;
        if (k < used) {
            add(into[k], from[i]);
        } else if (used < size) {
            // Reached only for a new key while there is room; once the list is full, a new key is
            // dropped while known keys still add up.
            into[used] = from[i];
            intoCount = static_cast<uint8_t>(used + 1);
        }
    }
}

}  // namespace

// The one length check at the top covers the fixed-offset reads below; bytes past IMAGE_SIZE are
// ignored. All array entries are read, used or not, and the counts decide later which of them the
// getters show.
bool SDefPlayerRwder::ReadImage(const uint8_t* data, size_t length)
{
    if (!data || length < IMAGE_SIZE)
        return false;
    SRwdReader r{data + OFF_MONEY};
    m_Money = r.U32();
    m_Exp = r.U32();
    m_Crystal = r.U32();
    std::memcpy(m_Gap1, data + OFF_GAP1, GAP1_SIZE);
    // The cursor stands at 12 after the three sums, so it is moved past the four gap bytes to 16.
    // From there the five lists follow one another without further jumps.
    r.p = data + OFF_RESOURCES;
    for (SResource& e : m_Resources) {
        e.m_Id = r.I32();
        e.m_Count = r.I32();
    }
    for (SEntry& e : m_Items) {
        e.m_Id.m_Genre = r.I32();
        e.m_Id.m_Detail = r.I32();
        e.m_Id.m_Particular = r.I32();
        e.m_Id.m_Level = r.I32();
        e.m_Count = r.I32();
    }
    for (SRwdCreature& e : m_Creatures) {
        e.CreatureTmpId = r.U32();
        e.Color = r.I32();
        e.Level = r.I32();
        e.Fourth = r.I32();
        e.Count = r.I32();
    }
    for (SRwdStigmata& e : m_Stigmata) {
        e.RwdId = r.U32();
        e.Lv = r.I32();
        e.Third = r.I32();
        e.Cnt = r.I32();
    }
    for (SRwdUpanishad& e : m_Upanishads) {
        e.UpanishadTmpId = r.U32();
        e.Lv = r.I32();
        e.Cnt = r.I32();
    }
    std::memcpy(m_Gap2, data + OFF_GAP2, GAP2_SIZE);
    r.p = data + OFF_USER_DEFINED;
    for (SRwdUserDefined& e : m_UserDefined) {
        e.RwdType = r.I32();
        e.UserParam1 = r.I32();
        e.UserParam2 = r.I32();
        e.UserParam3 = r.I32();
        e.Count = r.I32();
    }
    // No jump is needed here: the eight user-defined entries of 20 bytes end at 1156 + 160 = 1316,
    // which is OFF_VIP.
    m_VipPoint = r.I32();
    m_BindIB = r.I32();
    std::memcpy(m_Scripts, data + OFF_SCRIPTS, SCRIPT_TEXT_SIZE);
    // The image may fill all 256 bytes with text; the forced zero keeps m_Scripts a terminated
    // string.
    m_Scripts[SCRIPT_TEXT_SIZE - 1] = '\0';
    const uint8_t* c = data + OFF_COUNTS;
    m_ResourceCount = c[0];
    m_ItemCount = c[1];
    m_CreatureCount = c[2];
    m_StigmataCount = c[3];
    m_UpanishadCount = c[4];
    // The unused byte sits between the upanishad and the user-defined count, so the order here
    // differs from the order of the members in the struct.
    m_Gap3 = c[5];
    m_UserDefinedCount = c[6];
    return true;
}

// The ranges written here cover the image without holes, gaps included, so out needs no clearing
// first. The array parameter is really a pointer; the caller has to supply IMAGE_SIZE bytes.
void SDefPlayerRwder::WriteImage(uint8_t out[IMAGE_SIZE]) const
{
    SRwdWriter w{out + OFF_MONEY};
    w.U32(m_Money);
    w.U32(m_Exp);
    w.U32(m_Crystal);
    std::memcpy(out + OFF_GAP1, m_Gap1, GAP1_SIZE);
    w.p = out + OFF_RESOURCES;
    for (const SResource& e : m_Resources) {
        w.I32(e.m_Id);
        w.I32(e.m_Count);
    }
    for (const SEntry& e : m_Items) {
        w.I32(e.m_Id.m_Genre);
        w.I32(e.m_Id.m_Detail);
        w.I32(e.m_Id.m_Particular);
        w.I32(e.m_Id.m_Level);
        w.I32(e.m_Count);
    }
    for (const SRwdCreature& e : m_Creatures) {
        w.U32(e.CreatureTmpId);
        w.I32(e.Color);
        w.I32(e.Level);
        w.I32(e.Fourth);
        w.I32(e.Count);
    }
    for (const SRwdStigmata& e : m_Stigmata) {
        w.U32(e.RwdId);
        w.I32(e.Lv);
        w.I32(e.Third);
        w.I32(e.Cnt);
    }
    for (const SRwdUpanishad& e : m_Upanishads) {
        w.U32(e.UpanishadTmpId);
        w.I32(e.Lv);
        w.I32(e.Cnt);
    }
    std::memcpy(out + OFF_GAP2, m_Gap2, GAP2_SIZE);
    w.p = out + OFF_USER_DEFINED;
    for (const SRwdUserDefined& e : m_UserDefined) {
        w.I32(e.RwdType);
        w.I32(e.UserParam1);
        w.I32(e.UserParam2);
        w.I32(e.UserParam3);
        w.I32(e.Count);
    }
    w.I32(m_VipPoint);
    w.I32(m_BindIB);
    std::memcpy(out + OFF_SCRIPTS, m_Scripts, SCRIPT_TEXT_SIZE);
    uint8_t* c = out + OFF_COUNTS;
    c[0] = m_ResourceCount;
    c[1] = m_ItemCount;
    c[2] = m_CreatureCount;
    c[3] = m_StigmataCount;
    c[4] = m_UpanishadCount;
    c[5] = m_Gap3;
    c[6] = m_UserDefinedCount;
}

// Appends without looking for the same id, so two calls with one id make two entries; only Combine
// adds counts together.
bool SDefPlayerRwder::AddResource(int32_t id, int32_t count)
{
    // Tests for at or above rather than equal, because ReadImage can leave a count beyond 12,
    // which must also be refused.
    if (m_ResourceCount >= MAX_ENTRIES)
        return false;
    m_Resources[m_ResourceCount++] = SResource{id, count};
    return true;
}

bool SDefPlayerRwder::AddItem(const SItemTemplateId& id, int32_t count)
{
    if (m_ItemCount >= MAX_ENTRIES)
        return false;
    m_Items[m_ItemCount++] = SEntry{id, count};
    return true;
}

bool SDefPlayerRwder::AddCreature(const SRwdCreature& creature)
{
    if (m_CreatureCount >= MAX_ENTRIES)
        return false;
    m_Creatures[m_CreatureCount++] = creature;
    return true;
}

int32_t SDefPlayerRwder::GetRwdResourceByIdx(int32_t i) const
{
    return InUse(i, m_ResourceCount, MAX_ENTRIES) ? m_Resources[i].m_Id : 0;
}

// The stored count is signed and is converted here, so a stored -1 would come out as 4294967295.
uint32_t SDefPlayerRwder::GetRwdResourceCntByIdx(int32_t i) const
{
    return InUse(i, m_ResourceCount, MAX_ENTRIES) ? static_cast<uint32_t>(m_Resources[i].m_Count) : 0;
}

// The pointer leads into this record, so it must not outlive it, and its contents change when the
// record is cleared, read or set.
const SItemTemplateId* SDefPlayerRwder::GetRwdItemIdByIdx(int32_t i) const
{
    return InUse(i, m_ItemCount, MAX_ENTRIES) ? &m_Items[i].m_Id : nullptr;
}

uint32_t SDefPlayerRwder::GetRwdDescItemCntByIdx(int32_t i) const
{
    return InUse(i, m_ItemCount, MAX_ENTRIES) ? static_cast<uint32_t>(m_Items[i].m_Count) : 0;
}

// The entry can be changed through the pointer, and such changes show up in WriteImage and
// Combine.
SRwdCreature* SDefPlayerRwder::GetRwdCreatureByIdx(int32_t i)
{
    return InUse(i, m_CreatureCount, MAX_ENTRIES) ? &m_Creatures[i] : nullptr;
}

SRwdStigmata* SDefPlayerRwder::GetRwdStigmataByIdx(int32_t i)
{
    return InUse(i, m_StigmataCount, MAX_ENTRIES) ? &m_Stigmata[i] : nullptr;
}

// Goes through the entry getter, so the same index check applies; a result of 0 can mean a missing
// entry or a stored count of 0.
int32_t SDefPlayerRwder::GetRwdStimtaCntByIdx(int32_t i)
{
    const SRwdStigmata* e = GetRwdStigmataByIdx(i);
    return e ? e->Cnt : 0;
}

SRwdUpanishad* SDefPlayerRwder::GetRwdUpanishadByIdx(int32_t i)
{
    return InUse(i, m_UpanishadCount, MAX_ENTRIES) ? &m_Upanishads[i] : nullptr;
}

int32_t SDefPlayerRwder::GetRwdUpanishadCntByIdx(int32_t i)
{
    const SRwdUpanishad* e = GetRwdUpanishadByIdx(i);
    return e ? e->Cnt : 0;
}

SRwdUserDefined* SDefPlayerRwder::GetRwdUserDefinedByIdx(int32_t i)
{
    return InUse(i, m_UserDefinedCount, MAX_USER_DEFINED) ? &m_UserDefined[i] : nullptr;
}

int32_t SDefPlayerRwder::GetRwdUserDefinedCntByIdx(int32_t i)
{
    const SRwdUserDefined* e = GetRwdUserDefinedByIdx(i);
    return e ? e->Count : 0;
}

// With a count of 2, setting index 5 stores the entry but GetRwdResourceByIdx(5) still answers 0,
// until the count member is raised as well.
void SDefPlayerRwder::SetRwdResourceByIdx(int32_t i, int32_t kind, int32_t count)
{
    if (InList(i, MAX_ENTRIES))
        m_Resources[i] = SResource{kind, count};
}

void SDefPlayerRwder::SetRwdDescItemByIdx(int32_t i, int32_t genre, int32_t detail, int32_t particular,
                                          int32_t level, int32_t count)
{
    if (!InList(i, MAX_ENTRIES))
        return;
    const SItemTemplateId id{genre, detail, particular, level};
    m_Items[i] = SEntry{id, count};
}

void SDefPlayerRwder::SetRwdCreatureByIdx(int32_t i, uint32_t tmpId, int32_t color, int32_t level, int32_t fourth,
                                          int32_t count)
{
    if (InList(i, MAX_ENTRIES))
        m_Creatures[i] = SRwdCreature{tmpId, color, level, fourth, count};
}

void SDefPlayerRwder::SetRwdStimtaByIdx(int32_t i, uint32_t rwdId, int32_t level, int32_t third, int32_t count)
{
    if (InList(i, MAX_ENTRIES))
        m_Stigmata[i] = SRwdStigmata{rwdId, level, third, count};
}

void SDefPlayerRwder::SetRwdUpanishadByIdx(int32_t i, uint32_t tmpId, int32_t level, int32_t count)
{
    if (InList(i, MAX_ENTRIES))
        m_Upanishads[i] = SRwdUpanishad{tmpId, level, count};
}

// This list has 8 places, not 12, so indexes 8 to 11, which the other setters accept, are ignored
// here.
void SDefPlayerRwder::SetRwdUserDefinedByIdx(int32_t i, int32_t type, int32_t p1, int32_t p2, int32_t p3,
                                             int32_t count)
{
    if (InList(i, MAX_USER_DEFINED))
        m_UserDefined[i] = SRwdUserDefined{type, p1, p2, p3, count};
}

void SDefPlayerRwder::Combine(const SDefPlayerRwder& other)
{
    m_Money += other.m_Money;
    m_Exp += other.m_Exp;
    m_Crystal += other.m_Crystal;
    m_VipPoint = RwdAdd(m_VipPoint, other.m_VipPoint);
    m_BindIB = RwdAdd(m_BindIB, other.m_BindIB);

    // The joined text is built in a separate string first, because m_Scripts is both a source and
    // the destination. strnlen stops at the array's end should a text have no terminator.
    std::string text(m_Scripts, strnlen(m_Scripts, SCRIPT_TEXT_SIZE));
    text += ' ';
    text.append(other.m_Scripts, strnlen(other.m_Scripts, SCRIPT_TEXT_SIZE));
    // Text beyond 254 characters is cut, which leaves at least two zero bytes at the end. Two
    // empty texts still join to a single blank.
    text.resize(std::min<size_t>(text.size(), SCRIPT_TEXT_SIZE - 2));
    std::memset(m_Scripts, 0, SCRIPT_TEXT_SIZE);
    std::memcpy(m_Scripts, text.data(), text.size());

    // For each list the first function decides which fields form the key and the second adds the
    // counts. The key takes in the fields other than the count, so nothing but the count differs
    // between entries that merge.
    MergeList(
        m_Resources, m_ResourceCount, other.m_Resources, other.m_ResourceCount, MAX_ENTRIES,
        [](const SResource& a, const SResource& b) { return a.m_Id == b.m_Id; },
        [](SResource& a, const SResource& b) { a.m_Count = RwdAdd(a.m_Count, b.m_Count); });
    MergeList(
        m_Items, m_ItemCount, other.m_Items, other.m_ItemCount, MAX_ENTRIES,
        [](const SEntry& a, const SEntry& b) { return SameItem(a.m_Id, b.m_Id); },
        [](SEntry& a, const SEntry& b) { a.m_Count = RwdAdd(a.m_Count, b.m_Count); });
    MergeList(
        m_Creatures, m_CreatureCount, other.m_Creatures, other.m_CreatureCount, MAX_ENTRIES,
        [](const SRwdCreature& a, const SRwdCreature& b) {
            return a.CreatureTmpId == b.CreatureTmpId && a.Color == b.Color && a.Level == b.Level &&
                   a.Fourth == b.Fourth;
        },
        [](SRwdCreature& a, const SRwdCreature& b) { a.Count = RwdAdd(a.Count, b.Count); });
    MergeList(
        m_Stigmata, m_StigmataCount, other.m_Stigmata, other.m_StigmataCount, MAX_ENTRIES,
        [](const SRwdStigmata& a, const SRwdStigmata& b) {
            return a.RwdId == b.RwdId && a.Lv == b.Lv && a.Third == b.Third;
        },
        [](SRwdStigmata& a, const SRwdStigmata& b) { a.Cnt = RwdAdd(a.Cnt, b.Cnt); });
    // Only the template id and the level form the key here, as this entry has no third attribute.
    MergeList(
        m_Upanishads, m_UpanishadCount, other.m_Upanishads, other.m_UpanishadCount, MAX_ENTRIES,
        [](const SRwdUpanishad& a, const SRwdUpanishad& b) {
            return a.UpanishadTmpId == b.UpanishadTmpId && a.Lv == b.Lv;
        },
        [](SRwdUpanishad& a, const SRwdUpanishad& b) { a.Cnt = RwdAdd(a.Cnt, b.Cnt); });
    MergeList(
        m_UserDefined, m_UserDefinedCount, other.m_UserDefined, other.m_UserDefinedCount, MAX_USER_DEFINED,
        [](const SRwdUserDefined& a, const SRwdUserDefined& b) {
            return a.RwdType == b.RwdType && a.UserParam1 == b.UserParam1 && a.UserParam2 == b.UserParam2 &&
                   a.UserParam3 == b.UserParam3;
        },
        [](SRwdUserDefined& a, const SRwdUserDefined& b) { a.Count = RwdAdd(a.Count, b.Count); });
}
