// Formation building and the player combat data record.
#include "client/logic/player/combat/combat_arranger.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <unordered_set>

#include "client/core/client_log.h"
#include "client/core/record_reader.h"
#include "client/logic/npc/npc.h"

namespace {

// Record offsets of the fields after the fixed leading ones.
enum : uint32_t {
    // Read uses these marks to skip unread bytes and to check that the fields before a mark filled
    // exactly the space up to it. A field array that changes size therefore makes Read refuse the
    // record instead of shifting the later fields.
    CUD_LEVEL = 5,
    CUD_FIGURE = 65,
    CUD_BODY_EF = 88,
    CUD_EXTRA = 105,
    CUD_CREATURE_ROW = 233,
};

void LogRefusedUnitData(const char* why, uint32_t size)
{
    const std::string line = std::string("CombatMgr: player combat data of ") + std::to_string(size) +
                             " bytes refused (" + why + ")";
    SClientLogLine(line.c_str());
}

bool ReadSkillLv(SRecordReader& in, SCombatUnitBinaryData::SSkillLv& out)
{
    return in.ReadU16(out.m_Id) && in.ReadU16(out.m_Level);
}

// The live blocks; never freed, so that blocks destroyed at exit still find it.
std::unordered_set<const SCombatUnitBinaryData*>& LiveBlocks()
{
    static auto* blocks = new std::unordered_set<const SCombatUnitBinaryData*>;
    return *blocks;
}

}  // namespace

// Each constructed block enters its address in the live set, which the lookups below consult
// before they touch a block.
SCombatUnitBinaryData::SCombatUnitBinaryData() { LiveBlocks().insert(this); }

// Delegating to the default constructor registers the new block; the assignment then copies the
// fields.
SCombatUnitBinaryData::SCombatUnitBinaryData(const SCombatUnitBinaryData& other) : SCombatUnitBinaryData()
{
    *this = other;
}

SCombatUnitBinaryData::~SCombatUnitBinaryData() { LiveBlocks().erase(this); }

// Takes the address of a block's first member, which is also the address of the block, and looks
// it up among the live blocks before reading through it. A pointer to a destroyed block is thus
// not followed unless a new block lives at that address. On false, bytes and size are left
// untouched.
bool SCombatUnitBinaryData::FindReadable(const void* member, const uint8_t*& bytes, uint32_t& size)
{
    static_assert(offsetof(SCombatUnitBinaryData, m_pData) == 0, "a block starts with its data member");
    const auto& live = LiveBlocks();
    const auto it = live.find(static_cast<const SCombatUnitBinaryData*>(member));
    if (it == live.end() || !(*it)->m_pData || (*it)->m_Size == 0)
        return false;
    bytes = (*it)->m_pData;
    size = (*it)->m_Size;
    // Several blocks can point at the same data with different sizes, and the smallest wins: sizes
    // 300 and 240 give 240.
    for (const SCombatUnitBinaryData* block : live)
        if (block->m_pData == bytes)
            size = std::min(size, block->m_Size);
    return true;
}

// The same search starting from the data pointer. Null matches no block, blocks of size 0 are
// passed over, and size is written only when a match is found.
bool SCombatUnitBinaryData::FindReadableBytes(const uint8_t* bytes, uint32_t& size)
{
    bool found = false;
    for (const SCombatUnitBinaryData* block : LiveBlocks()) {
        if (!bytes || block->m_pData != bytes || block->m_Size == 0)
            continue;
        size = found ? std::min(size, block->m_Size) : block->m_Size;
        found = true;
    }
    return found;
}

// Decodes into a temporary block and assigns it at the end, so a refused record leaves this block
// as it was. Once ok turns false the remaining reads are short-circuited.
bool SCombatUnitBinaryData::Read(const uint8_t* record, uint32_t size)
{
    if (!record || size < COMBAT_UNIT_DATA_FIXED) {
        LogRefusedUnitData("short record", size);
        return false;
    }
    SCombatUnitBinaryData d;
    SRecordReader in(record, size);
    // After the one byte of m_Prof, skipping 5 - 1 = 4 bytes brings the reader to CUD_LEVEL.
    bool ok = in.ReadU8(d.m_Prof) && in.Skip(CUD_LEVEL - 1) && in.ReadU16(d.m_Level) && in.ReadU8(d.m_VipLv);
    for (int32_t& base : d.m_Base)
        ok = ok && in.ReadI32(base);
    ok = ok && in.ReadI32(d.m_Base9) && in.ReadI32(d.m_Base10) && in.ReadI32(d.m_FightSoul) &&
         in.Skip(CUD_FIGURE - in.GetPos());
    for (uint8_t& part : d.m_Figure)
        ok = ok && in.ReadU8(part);
    const uint8_t* name = ok ? in.ReadBytes(NAME_LEN) : nullptr;
    // The name must hold a zero byte within its NAME_LEN bytes, so that it can be read as a C
    // string after the copy.
    if (!name || !std::memchr(name, 0, NAME_LEN)) {
        LogRefusedUnitData("name without its end", size);
        return false;
    }
    std::memcpy(d.m_Name, name, NAME_LEN);
    ok = in.GetPos() == CUD_BODY_EF;
    for (uint16_t& ef : d.m_BodyEF)
        ok = ok && in.ReadU16(ef);
    ok = ok && in.ReadU8(d.m_Row) && in.ReadI32(d.m_Base7) && in.ReadI32(d.m_Base8) && in.GetPos() == CUD_EXTRA;
    for (SSkillLv& s : d.m_Extra)
        ok = ok && ReadSkillLv(in, s);
    for (auto& group : d.m_Using)
        for (SSkillLv& s : group)
            ok = ok && ReadSkillLv(in, s);
    // From 105 to 233 are 128 bytes, and a skill takes 4, so m_Extra and m_Using together must
    // hold 32 skills for this check to pass.
    ok = ok && in.GetPos() == CUD_CREATURE_ROW;
    for (uint8_t& row : d.m_CreatureRow)
        ok = ok && in.ReadU8(row);
    ok = ok && in.Skip(3) && in.ReadI32(d.m_HasCreature) && in.GetPos() == COMBAT_UNIT_DATA_FIXED;
    if (!ok) {
        LogRefusedUnitData("bad layout", size);
        return false;
    }
    d.m_CreatureLen = size - COMBAT_UNIT_DATA_FIXED;
    // Points into the caller's record without copying, so the record must outlive the use of
    // m_pCreature. It is null when nothing follows the fixed part.
    d.m_pCreature = d.m_CreatureLen ? record + COMBAT_UNIT_DATA_FIXED : nullptr;
    // The block the record came in stays as its holder set it.
    d.m_pData = m_pData;
    d.m_Size = m_Size;
    d.m_Kind = m_Kind;
    *this = d;
    return true;
}

namespace SCombatArrange {

bool Join(SCombatArranger& arranger, SNpc* npc, int32_t matrixPos, int32_t row)
{
    return npc && JoinWithRadius(arranger, npc, npc->GetR(), matrixPos, row);
}

// Adds the character to both the fixed array and the element list, and keeps the radius sum and
// row depths that Layout needs. A row outside 0 to 2 still joins but adds no depth.
bool JoinWithRadius(SCombatArranger& arranger, SNpc* npc, int32_t radius, int32_t matrixPos, int32_t row)
{
    if (!npc)
        return false;
    // Formations never hold more than 13; more would leave characters without a slot to release.
    if (arranger.m_Count >= static_cast<uint32_t>(SCombatArranger::kMaxNpc)) {
        SClientLogLine("CombatMgr: a formation of more than 13 characters refused one");
        return false;
    }
    arranger.m_Npcs[arranger.m_Count++] = npc;
    arranger.m_Elems.push_back(SCombatRQueueElem{npc, matrixPos, row});
    arranger.m_RadiusSum += radius;
    if (row >= 0 && row < 3)
        arranger.m_RowDepth[row] = std::max(arranger.m_RowDepth[row], radius);
    return true;
}

// Gives the direction along which the formation is spread. With dir 0, side 1 and style 0 give
// 49151, while side 2 and style 0 give 81919 % 65535 = 16384, about the opposite way. The sum is
// 64-bit so that a large dir cannot overflow it.
int32_t LateralDir(int32_t dir, int32_t side, int32_t queueStyle)
{
    const bool other = (side != 1 && queueStyle != 1) || (side == 1 && queueStyle != 0);
    const int64_t e = static_cast<int64_t>(dir) + (other ? 81919 : 49151);
    return static_cast<int32_t>(e % 65535);
}

// Places the members side by side across the facing direction, smallest radius first, and moves
// each back by its row. Each result carries the member's index in m_Elems, because the order
// differs from the joining order. Empty when there are no members or fewer radii than members.
std::vector<SCombatPlace> Layout(const SCombatArranger& arranger, const std::vector<int32_t>& radii,
                                 const SLogicVectorBase& centre, int32_t dir, int32_t side, int32_t queueStyle,
                                 int32_t matrixOffset)
{
    std::vector<SCombatPlace> places;
    const int32_t count = static_cast<int32_t>(arranger.m_Elems.size());
    if (count == 0 || static_cast<int32_t>(radii.size()) < count)
        return places;
    std::vector<int32_t> order(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        order[static_cast<size_t>(i)] = i;
    // A stable sort, so members of equal radius keep the order in which they joined.
    std::stable_sort(order.begin(), order.end(), [&radii](int32_t a, int32_t b) {
        return radii[static_cast<size_t>(a)] < radii[static_cast<size_t>(b)];
    });

    const int32_t e = LateralDir(dir, side, queueStyle);
    SLogicVector walk(centre);
    // Starts half the total width to one side. Two members of radius 50 start at (130 + 200) / 2 =
    // 165 and stand at 115 and -115, evenly about the centre.
    walk.ExtendByAngle(e, (130 * (count - 1) + 2 * arranger.m_RadiusSum) / 2);

    int32_t rowOffset[3] = {};
    int32_t running = 0;
    int32_t used = 0;
    for (int32_t r = 0; r < 3; ++r) {
        if (arranger.m_RowDepth[r] == 0)
            continue;
        rowOffset[r] = running;
        running += arranger.m_RowDepth[r] + matrixOffset;
        ++used;
    }
    // With depths 50, 0 and 40 and a matrixOffset of 100, the offsets are 0 and 150, then -50 and
    // 100 after this shift. A single used row is not shifted.
    if (used > 1)
        for (int32_t r = 0; r < 3; ++r)
            if (arranger.m_RowDepth[r] != 0)
                rowOffset[r] -= matrixOffset / 2;

    const int32_t back = dir + 32768;
    const int32_t opposite = e + 32768;
    for (int32_t index : order) {
        const SCombatRQueueElem& elem = arranger.m_Elems[static_cast<size_t>(index)];
        const int32_t radius = radii[static_cast<size_t>(index)];
        walk.ExtendByAngle(opposite, radius);
        SLogicVector place(walk);
        // Moving back by its own radius lines up the front edges of large and small members.
        place.ExtendByAngle(back, radius);
        if (elem.m_Row >= 0 && elem.m_Row < 3)
            place.ExtendByAngle(back, rowOffset[elem.m_Row]);
        place.z = centre.z;
        places.push_back(SCombatPlace{index, place});
        walk.ExtendByAngle(opposite, radius + 130);
    }
    return places;
}

}  // namespace SCombatArrange
