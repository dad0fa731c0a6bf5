// Formation building and the player combat data record.
#include "client/logic/combat/combat_arranger.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <unordered_set>

#include "client/core/client_log.h"
#include "client/core/record_schema.h"
#include "client/logic/npc/npc.h"

namespace {

// Turns a player's combat data record into a block and places the characters of a formation around
// a centre. Read decodes through the field tables into a temporary block and replaces the object
// only on success. Constructors and destructor keep a process-wide set of live block addresses,
// which lets the two lookup functions check a pointer before using it. For formations, characters
// are joined one at a time, which gathers the radius sum and row depths; Layout then needs those
// totals together with a radius per joined character.
void LogRefusedUnitData(const char* why, uint32_t size)
{
    const std::string line = std::string("CombatMgr: player combat data of ") + std::to_string(size) +
                             " bytes refused (" + why + ")";
    SClientLog(kLogClient, "%s", line.c_str());
}

// A player's combat data record: its 245 fixed bytes, then the creature data to its end.
using namespace SRecordFields;
constexpr SRecordField kUnitByteFields[] = {U8("value")};
constexpr SRecordLayout kUnitByte = SRecordLayoutOf(0, kUnitByteFields);
constexpr SRecordField kUnitWordFields[] = {U16("value")};
constexpr SRecordLayout kUnitWord = SRecordLayoutOf(0, kUnitWordFields);
constexpr SRecordField kUnitIntFields[] = {I32("value")};
constexpr SRecordLayout kUnitInt = SRecordLayoutOf(0, kUnitIntFields);
constexpr SRecordField kUnitSkillFields[] = {U16("id"), U16("level")};
constexpr SRecordLayout kUnitSkill = SRecordLayoutOf(0, kUnitSkillFields);
using SUnit = SCombatUnitBinaryData;
// Fields stand in wire order, and CbUnit below mirrors them member for member, skips included. A
// field added, moved or resized here needs the same change there and in the size check.
constexpr SRecordField kUnitFields[] = {
    U8("prof"), Skip(4), U16("level"), U8("vip"), List("bases", kUnitInt, SRecordListCount::Fixed, -1, SUnit::COMPOUND_BASES),
    I32("base 9"), I32("base 10"), I32("fight soul"), Skip(17),
    List("figure", kUnitByte, SRecordListCount::Fixed, -1, SUnit::FIGURE_PARTS), Name("name", SUnit::NAME_LEN),
    List("body effects", kUnitWord, SRecordListCount::Fixed, -1, SUnit::BODY_EFS), U8("row"), I32("base 7"),
    I32("base 8"), List("extra", kUnitSkill, SRecordListCount::Fixed, -1, SUnit::EXTRA_SKILLS),
    List("using", kUnitSkill, SRecordListCount::Fixed, -1, SUnit::USING_GROUPS * SUnit::USING_SLOTS),
    List("creature rows", kUnitByte, SRecordListCount::Fixed, -1, SUnit::CREATURE_ROWS), Skip(3),
    I32("has creature"), Rest("creature")};
constexpr SRecordLayout kUnit = SRecordLayoutOf(0, kUnitFields);
struct CbByte {
    static constexpr const auto& kFields = kUnitByteFields;
    uint32_t value;
};
struct CbWord {
    static constexpr const auto& kFields = kUnitWordFields;
    uint32_t value;
};
struct CbInt {
    static constexpr const auto& kFields = kUnitIntFields;
    int32_t value;
};
struct CbSkill {
    static constexpr const auto& kFields = kUnitSkillFields;
    uint32_t id, level;
};
struct CbUnit {
    static constexpr const auto& kFields = kUnitFields;
    uint32_t prof;
    SRecordSkip skipped1;
    uint32_t level, vip;
    SRecordList bases;
    int32_t base9, base10, fightSoul;
    SRecordSkip skipped2;
    SRecordList figure;
    std::string name;
    SRecordList bodyEffects;
    uint32_t row;
    int32_t base7, base8;
    SRecordList extra, usingSkills, creatureRows;
    SRecordSkip skipped3;
    int32_t hasCreature;
    SRecordArea creature;
};
// The 12 is base 9, base 10 and fight soul; the 9 is the row byte with base 7 and base 8; a skill
// takes 4 bytes as two 16-bit numbers; the closing 3 + 4 is the last skip and the has-creature
// field. The creature bytes vary in length and are not counted.
static_assert(1 + 4 + 2 + 1 + 4 * SUnit::COMPOUND_BASES + 12 + 17 + SUnit::FIGURE_PARTS + SUnit::NAME_LEN +
                      2 * SUnit::BODY_EFS + 9 + 4 * (SUnit::EXTRA_SKILLS + SUnit::USING_GROUPS * SUnit::USING_SLOTS) +
                      SUnit::CREATURE_ROWS + 3 + 4 ==
                  COMBAT_UNIT_DATA_FIXED,
              "the fixed fields of a player's combat data fill its 245 bytes");

// The live blocks; never freed, so that blocks destroyed at exit still find it.
std::unordered_set<const SCombatUnitBinaryData*>& LiveBlocks()
{
    static auto* blocks = new std::unordered_set<const SCombatUnitBinaryData*>;
    return *blocks;
}

}  // namespace

SCombatUnitBinaryData::SCombatUnitBinaryData() { LiveBlocks().insert(this); }

// Delegating to the default constructor registers the copy under its own address; the assignment
// then only brings the contents.
SCombatUnitBinaryData::SCombatUnitBinaryData(const SCombatUnitBinaryData& other) : SCombatUnitBinaryData()
{
    *this = other;
}

SCombatUnitBinaryData::~SCombatUnitBinaryData() { LiveBlocks().erase(this); }

// Takes the address of a block's data member, which is also the block's address because the member
// comes first. The address is only compared with the live set until it is found there, so a stale
// or foreign pointer is not followed. On false, bytes and size keep their values.
bool SCombatUnitBinaryData::FindReadable(const void* member, const uint8_t*& bytes, uint32_t& size)
{
    static_assert(offsetof(SCombatUnitBinaryData, m_pData) == 0, "a block starts with its data member");
    const auto& live = LiveBlocks();
    const auto it = live.find(static_cast<const SCombatUnitBinaryData*>(member));
    if (it == live.end() || !(*it)->m_pData || (*it)->m_Size == 0)
        return false;
    bytes = (*it)->m_pData;
    size = (*it)->m_Size;
    // Several blocks may point at the same bytes with different sizes. The smallest one is
    // reported: blocks of 300 and 245 bytes give 245.
    for (const SCombatUnitBinaryData* block : live)
        if (block->m_pData == bytes)
            size = std::min(size, block->m_Size);
    return true;
}

// The same question asked by the data pointer instead of the block, so it has to walk all live
// blocks. A null pointer matches nothing, and size is written only when a block is found.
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

bool SCombatUnitBinaryData::Read(const uint8_t* record, uint32_t size)
{
    SRecordValues v;
    if (!record || size < COMBAT_UNIT_DATA_FIXED) {
        LogRefusedUnitData("short record", size);
        return false;
    }
    if (SDecodeRecordEntry(kUnit, record, size, v) < 0) {
        LogRefusedUnitData("name without its end", size);
        return false;
    }
    const CbUnit r = SRecordAs<CbUnit>(v);
    // Filled apart from this object, so a refused record leaves the old contents whole.
    SCombatUnitBinaryData d;
    d.m_Prof = static_cast<uint8_t>(r.prof);
    d.m_Level = static_cast<uint16_t>(r.level);
    d.m_VipLv = static_cast<uint8_t>(r.vip);
    // Write index shared by the list callbacks below. It must return to 0 before each list, and
    // the fixed list counts in kUnitFields bound it.
    int32_t k = 0;
    r.bases.Each<CbInt>([&d, &k](const CbInt& e) { d.m_Base[k++] = e.value; });
    d.m_Base9 = r.base9;
    d.m_Base10 = r.base10;
    d.m_FightSoul = r.fightSoul;
    k = 0;
    r.figure.Each<CbByte>([&d, &k](const CbByte& e) { d.m_Figure[k++] = static_cast<uint8_t>(e.value); });
    // Copies the text without a terminator; the bytes behind it stay as a fresh block has them.
    std::memcpy(d.m_Name, r.name.data(), r.name.size());
    k = 0;
    r.bodyEffects.Each<CbWord>([&d, &k](const CbWord& e) { d.m_BodyEF[k++] = static_cast<uint16_t>(e.value); });
    d.m_Row = static_cast<uint8_t>(r.row);
    d.m_Base7 = r.base7;
    d.m_Base8 = r.base8;
    auto skillOf = [](const CbSkill& e) {
        return SSkillLv{static_cast<uint16_t>(e.id), static_cast<uint16_t>(e.level)};
    };
    k = 0;
    r.extra.Each<CbSkill>([&](const CbSkill& e) { d.m_Extra[k++] = skillOf(e); });
    k = 0;
    r.usingSkills.Each<CbSkill>([&](const CbSkill& e) {
        // The wire list is flat, group after group: were there 4 slots to a group, entry 6 would
        // go to group 1, slot 2.
        d.m_Using[k / USING_SLOTS][k % USING_SLOTS] = skillOf(e);
        ++k;
    });
    k = 0;
    r.creatureRows.Each<CbByte>(
        [&d, &k](const CbByte& e) { d.m_CreatureRow[k++] = static_cast<uint8_t>(e.value); });
    d.m_HasCreature = r.hasCreature;
    const SRecordArea creature = r.creature;
    d.m_CreatureLen = creature.size;
    // Only the pointer is kept, so the creature bytes must outlive their use through this block. A
    // record of exactly 245 bytes has none and gives null with length 0.
    d.m_pCreature = creature.size ? creature.data : nullptr;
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

bool JoinWithRadius(SCombatArranger& arranger, SNpc* npc, int32_t radius, int32_t matrixPos, int32_t row)
{
    if (!npc)
        return false;
    // Formations never hold more than 13; more would leave characters without a slot to release.
    if (arranger.m_Count >= static_cast<uint32_t>(SCombatArranger::kMaxNpc)) {
        SClientLog(kLogClient, "CombatMgr: a formation of more than 13 characters refused one");
        return false;
    }
    // Both lists grow together, so an index means the same character in each; the index in a
    // SCombatPlace relies on this.
    arranger.m_Npcs[arranger.m_Count++] = npc;
    arranger.m_Elems.push_back(SCombatRQueueElem{npc, matrixPos, row});
    arranger.m_RadiusSum += radius;
    // A row is as deep as its largest radius: 60 and 90 give 90. A character with a row outside 0
    // to 2 still joins but adds no depth.
    if (row >= 0 && row < 3)
        arranger.m_RowDepth[row] = std::max(arranger.m_RowDepth[row], radius);
    return true;
}

// Gives the direction along which the line of characters is spread. The constants are 65535 +
// 16384 and 65535 - 16384, so dir 0 gives 16384 or 49151. Styles 0 and 1 swap the directions of
// the two sides; with another style both sides get the first one.
int32_t LateralDir(int32_t dir, int32_t side, int32_t queueStyle)
{
    const bool other = (side != 1 && queueStyle != 1) || (side == 1 && queueStyle != 0);
    // Widened to 64 bits so that a large dir cannot overflow in the sum.
    const int64_t e = static_cast<int64_t>(dir) + (other ? 81919 : 49151);
    return static_cast<int32_t>(e % 65535);
}

// Returns the places from the smallest radius to the largest, each with the index of its
// character. The radii are indexed like m_Elems; if there are fewer of them than characters, or
// nobody joined, the result is empty.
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
    // Stable, so characters of equal radius keep the order they joined in.
    std::stable_sort(order.begin(), order.end(), [&radii](int32_t a, int32_t b) {
        return radii[static_cast<size_t>(a)] < radii[static_cast<size_t>(b)];
    });

    const int32_t e = LateralDir(dir, side, queueStyle);
    SLogicVector walk(centre);
    // Starts at one end of the line, half its width from the centre. Radii 50 and 70 make 130 +
    // 240 = 370, so the walk starts 185 out. The line is centred only if the radii add up to the
    // sum gathered while joining.
    walk.ExtendByAngle(e, (130 * (count - 1) + 2 * arranger.m_RadiusSum) / 2);

    int32_t rowOffset[3] = {};
    int32_t running = 0;
    int32_t used = 0;
    for (int32_t r = 0; r < 3; ++r) {
        // An unused row takes no space. Depths 60, 0 and 80 with a matrixOffset of 100 put row 0
        // at 0 and row 2 at 160.
        if (arranger.m_RowDepth[r] == 0)
            continue;
        rowOffset[r] = running;
        running += arranger.m_RowDepth[r] + matrixOffset;
        ++used;
    }
    // With several rows in use, all shift by half the gap: the 0 and 160 above become -50 and 110.
    // A single row stays on the line.
    if (used > 1)
        for (int32_t r = 0; r < 3; ++r)
            if (arranger.m_RowDepth[r] != 0)
                rowOffset[r] -= matrixOffset / 2;

    const int32_t back = dir + 32768;
    const int32_t opposite = e + 32768;
    for (int32_t index : order) {
        const SCombatRQueueElem& elem = arranger.m_Elems[static_cast<size_t>(index)];
        const int32_t radius = radii[static_cast<size_t>(index)];
        // The walk stands at the character's near edge, so one radius leads to its middle. For
        // radii 50 and 70 starting at 185, the middles fall at 135 and -115.
        walk.ExtendByAngle(opposite, radius);
        SLogicVector place(walk);
        // Setting each character back by its own radius lines up the fronts of large and small
        // ones.
        place.ExtendByAngle(back, radius);
        // The range test also guards the array; a character without a valid row stays on the front
        // line.
        if (elem.m_Row >= 0 && elem.m_Row < 3)
            place.ExtendByAngle(back, rowOffset[elem.m_Row]);
        place.z = centre.z;
        places.push_back(SCombatPlace{index, place});
        // Crosses the other half of the character and the gap of 130, the same gap the starting
        // width counts.
        walk.ExtendByAngle(opposite, radius + 130);
    }
    return places;
}

}  // namespace SCombatArrange
