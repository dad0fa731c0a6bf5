// The fake server's records and the login road with the role's held state.
#include "tools/fake-game-server/fake_world.h"

#include <strings.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <tuple>

#include "system/byte_order.h"

namespace {

// Appends little-endian fields to a record.
class SRecordWriter {
public:
    // The category goes in as byte 0, so the payload of every record built here starts at offset
    // 1. The sub-id that many categories need is not a special case: the caller writes it as the
    // first U8.
    explicit SRecordWriter(uint8_t category) { m_Bytes.push_back(category); }
    SRecordWriter& U8(uint32_t v)
    {
        m_Bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    // U16, U32 and I32 all go through Le, so they share one byte order. Le keeps the low bytes, so
    // a U16 of 0x12345 is written as 0x2345 without complaint; callers narrow their values first
    // where that matters.
    SRecordWriter& U16(uint32_t v) { return Le(v, 2); }
    SRecordWriter& U32(uint32_t v) { return Le(v, 4); }
    SRecordWriter& I32(int32_t v) { return Le(static_cast<uint32_t>(v), 4); }
    SRecordWriter& Zeros(size_t n)
    {
        m_Bytes.insert(m_Bytes.end(), n, 0);
        return *this;
    }
    // A text with its terminator.
    SRecordWriter& Text(const std::string& s)
    {
        // The bytes are copied as they stand, a NUL inside the text included. A reader that stops
        // at the first NUL would then take what follows for the next field, so the texts passed in
        // should hold none.
        m_Bytes.insert(m_Bytes.end(), s.begin(), s.end());
        m_Bytes.push_back(0);
        return *this;
    }
    // A text in a fixed field of width bytes, cut to leave its terminator.
    SRecordWriter& Field(const std::string& s, size_t width)
    {
        // The width must be at least 1, since width - 1 is unsigned and would wrap at 0. With a
        // width of 17, "Guide" gives 5 letters and 12 zeros, and a name of 20 letters gives its
        // first 16 and one zero. Either way exactly width bytes are written, so the fields behind
        // it keep their offsets.
        const size_t n = std::min(s.size(), width - 1);
        m_Bytes.insert(m_Bytes.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
        return Zeros(width - n);
    }
    SRecordWriter& Bytes(const SFakeBytes& b)
    {
        m_Bytes.insert(m_Bytes.end(), b.begin(), b.end());
        return *this;
    }
    // Packed position: x and y of 17 bits each, then the extra value in the 14 (P6) or 6 (P5) bits
    // left of 48 or 40.
    SRecordWriter& Pos(uint32_t x, uint32_t y, uint32_t extra, int bytes)
    {
        // Each value is masked before it is shifted, so a coordinate above 131071 cannot spill
        // into its neighbour. For x 1, y 1, extra 1 the set bits are 0, 17 and 34, and six bytes
        // come out as 01 00 02 00 04 00. With five bytes the upper eight bits of the extra value
        // are dropped.
        const uint64_t v = (uint64_t{x} & 0x1FFFF) | (uint64_t{y} & 0x1FFFF) << 17 | (uint64_t{extra} & 0x3FFF) << 34;
        for (int i = 0; i < bytes; ++i)
            m_Bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    size_t Size() const { return m_Bytes.size(); }
    // Moves the buffer out, so this is the last call on a writer; what the writer holds afterwards
    // must not be relied on. Calling it at the end of a chain on a temporary writer is fine, since
    // the bytes leave before the temporary dies.
    SFakeBytes Take() { return std::move(m_Bytes); }

private:
    // Low byte first: 0x01020304 in four bytes becomes 04 03 02 01. The count must not exceed 4,
    // because shifting a 32-bit value by 32 or more is undefined.
    SRecordWriter& Le(uint32_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            m_Bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    SFakeBytes m_Bytes;
};

// The counterpart of the writer for records with fixed offsets: it overwrites bytes in place and
// does not grow the record. The caller must have sized r to at least at + bytes beforehand, as the
// builders here do with their zero-filled vectors.
void PutLE(SFakeBytes& r, size_t at, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        r[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A rank page (category 120, sub-id 0) of list 1, label 0, without rows and not to be cached.
SFakeBytes RankPage()
{
    // The same 16-byte header that SFakeRankPage writes: version at 2, a byte at 4, the list at 5,
    // the row count at 7, the key at 8 and the label at 12. What is left at zero here is therefore
    // a count of no rows, key 0 and label 0.
    SFakeBytes r(16, 0);
    r[0] = 120;
    PutLE(r, 2, 1, 2);  // data version
    PutLE(r, 5, 1, 2);  // list id
    return r;
}

// The league information (category 122, sub-id 0): the player leads a level-1 league of one
// member, with no skill limits, a bulletin and a declaration.
SFakeBytes LeagueInfo()
{
    SFakeBytes r(149, 0);
    r[0] = 122;
    const char name[] = "Local League";
    // sizeof counts the terminator, so 13 bytes are copied for the 12 letters. The rest of the
    // field up to the level at offset 36 stays zero from the vector's fill.
    memcpy(&r[2], name, sizeof name);
    r[36] = 1;           // level
    r[37] = 1;           // in a league
    PutLE(r, 38, 1, 2);  // members
    PutLE(r, 45, 1000, 4);
    const char* const positions[5] = {"Leader", "Vice", "Elder", "Elite", "Member"};
    for (int i = 0; i < 5; ++i) {
        memcpy(&r[78 + 13 * i], positions[i], strlen(positions[i]));
        // Each position takes 13 bytes, 9 for the name and 4 for this mask, so the five of them
        // fill offsets 78 to 142. The mask loses three low-order places per step down: 0xFFFF,
        // 0x1FFF, 0x3FF, 0x7F and 0xF. A position name must stay under 9 letters to keep its
        // terminator.
        PutLE(r, 78 + 13 * i + 9, 0xFFFFu >> (3 * i), 4);
    }
    // Two texts in one literal, split by the NUL in its middle. sizeof takes in that NUL and the
    // closing one: 21 + 1 + 9 + 1 = 32 bytes, so the whole record comes to 181. Copying by strlen
    // would lose the second text.
    const char texts[] = "Welcome to the league\0Play fair";
    r.insert(r.end(), texts, texts + sizeof texts);
    return r;
}

// What makes two items one kind: they stack together and sort side by side.
std::tuple<uint8_t, uint16_t, uint16_t, uint16_t> ItemKind(const SFakeItem& i)
{
    // The tuple serves both for equality, when stacks are merged, and for ordering, when the bag
    // is arranged; it compares genre first, then detail, particular and level. Durability, base
    // value, count and id take no part, so items differing just in those are one kind.
    return std::make_tuple(i.m_Genre, i.m_Detail, i.m_Particular, i.m_Level);
}

// A number value as the decoder writes it ("u:N" or "i:N"); false for anything else.
bool ArgNumber(const SFakeRecord& rec, size_t index, long& value)
{
    // A size of at least 3 means the prefix and one more character. On false the value is left
    // untouched, so callers preset it to something that fails their own checks: AnswerCompound
    // starts its entry at -1, since 0 is a valid one.
    if (index >= rec.m_Args.size() || rec.m_Args[index].size() < 3 ||
        (rec.m_Args[index].compare(0, 2, "u:") != 0 && rec.m_Args[index].compare(0, 2, "i:") != 0))
        return false;
    value = std::strtol(rec.m_Args[index].c_str() + 2, nullptr, 10);
    return true;
}

// The role's gear: a charm worn in equipment slot 3 (one gem slot), and a ruby in the gem room.
SFakeItem Charm()
{
    // Built afresh on each call with place 0 (worn) and the equipment slot as its column. The wear
    // it has suffered is held apart in m_CharmDurability, so a caller that sends or moves the
    // charm has to copy that in first, as AnswerItemMove and StateRecords do.
    SFakeItem charm;
    charm.m_Id = kFakeCharmId;
    charm.m_Genre = 0;
    charm.m_Detail = 3;
    charm.m_Particular = 1;
    charm.m_Level = 1;
    charm.m_Place = 0;
    charm.m_Col = 3;
    charm.m_BaseValue = kFakeCharmMight;
    return charm;
}
SFakeItem Ruby()
{
    // Place 10 is the gem room. The ruby is not kept in m_Items: m_Gear and m_CharmGem decide
    // whether it is sent as an item or as part of the charm. The crafting and inlay answers also
    // take the gem's four template values from here.
    SFakeItem ruby;
    ruby.m_Id = kFakeRubyId;
    ruby.m_Genre = kFakeRubyGenre;
    ruby.m_Detail = 1;
    ruby.m_Level = 1;
    ruby.m_Place = 10;
    return ruby;
}

// A role of the list already holds the name, whatever its letters' case.
bool NameTaken(const std::vector<SFakeListedRole>& roles, const std::string& name)
{
    // The lengths are compared first, because strncasecmp over name.size() letters alone would
    // accept a longer name that merely begins the same way. "WREN" collides with "Wren", while
    // "Wre" does not.
    for (const SFakeListedRole& r : roles)
        if (r.m_Name.size() == name.size() && strncasecmp(r.m_Name.c_str(), name.c_str(), name.size()) == 0)
            return true;
    return false;
}

}  // namespace

// Code 1 accepts. The refusals sent by this world are 7 for a role not held, 8 for a name that
// cannot be used and 9 when no further role may be made; the five bytes behind the code stay 0.
SFakeBytes SFakeLoginResult(uint8_t code) { return {3, 1, code, 0, 0, 0, 0, 0}; }

// The list is cut to three roles, each an entry of 55 bytes behind a 14-byte header, so two roles
// make 14 + 110 = 124 bytes. An empty list gives the bare header with both counts 0.
SFakeBytes SFakeRoleList(const std::vector<SFakeListedRole>& roles, bool mayCreate)
{
    const size_t count = std::min<size_t>(roles.size(), 3);
    SFakeBytes r(14 + 55 * count, 0);
    r[0] = 3;
    r[2] = mayCreate ? 1 : 0;
    r[3] = static_cast<uint8_t>(count);
    r[5] = static_cast<uint8_t>(count);
    r[6] = 2;
    for (size_t i = 0; i < count; ++i) {
        // The entry's offsets are relative to e. The name takes at most 16 bytes of the 18 before
        // the profession, so the zero fill leaves it terminated even at full length. A role not
        // being deleted has 0 in the little-endian seconds at offset 27.
        uint8_t* e = &r[14 + 55 * i];
        memcpy(e, roles[i].m_Name.data(), std::min<size_t>(roles[i].m_Name.size(), 16));
        e[18] = roles[i].m_Prof;
        e[19] = roles[i].m_Level;
        for (int b = 0; b < 4; ++b)
            e[27 + b] = static_cast<uint8_t>(roles[i].m_DestroySeconds >> (8 * b));
        e[50] = 7;
    }
    return r;
}

// The value is 7i + 1 modulo 256: index 36 gives 253 and index 37 gives 260, which wraps to 4. As
// 7 is odd, a run of 256 indexes yields 256 different values before the pattern repeats, so a lost
// or shifted byte shows, and any byte can be recomputed from its index alone.
uint8_t SFakeVerifyByte(uint32_t i) { return static_cast<uint8_t>(i * 7u + 1u); }

// Two header bytes and 4096 pattern bytes, 4098 in all. EntryRecords puts it at the end of the
// packed bundle, where it can only come out right if the unpacking kept count over everything
// before it.
SFakeBytes SFakeVerifyBlock()
{
    SFakeBytes r = {129, 0};
    for (uint32_t i = 0; i < 4096; ++i)
        r.push_back(SFakeVerifyByte(i));
    return r;
}

// The role-enter record: role id, no feel record, the role's name, the server time.
SFakeBytes SFakeRoleEnter(const std::string& name, uint32_t id)
{
    // The length is fixed at 60. The name may fill 17 bytes from offset 38, and the time begins at
    // 56, so a zero remains at 55 as its terminator. A longer name is cut rather than allowed to
    // run into the time.
    SFakeBytes r(60, 0);
    r[0] = 4;
    PutLE(r, 1, id, 4);
    memcpy(&r[38], name.data(), std::min<size_t>(name.size(), 17));
    PutLE(r, 56, static_cast<uint32_t>(time(nullptr)), 4);
    return r;
}

// Professions 0, 1 and 2 pick templates 1, 4 and 6; a larger value falls back to 1 instead of
// reading past the table. EntryRecords feeds it the profession of the selected role.
uint16_t SFakeCallingTemplate(uint8_t prof)
{
    static const uint16_t kTemplates[] = {1, 4, 6};
    return prof < 3 ? kTemplates[prof] : 1;
}

// The player's own character (category 23) wearing its character template, full life, its name
// and an empty append name.
SFakeBytes SFakeOwnCharacter(const std::string& name, uint8_t level, uint32_t id, uint16_t templateId)
{
    // The fixed part is 46 bytes, and the two zeros pushed after the name have separate jobs: the
    // first ends the name, the second is the whole of the empty append name. The record is thus 48
    // bytes plus the name's length, which is not cut here.
    SFakeBytes r(46, 0);
    r[0] = 23;
    PutLE(r, 1, id, 4);
    PutLE(r, 5, templateId, 2);
    r[7] = level;
    // The current life takes 16 bits and its limit 32. Both are 100, so the character arrives
    // unhurt.
    PutLE(r, 8, 100, 2);
    PutLE(r, 10, 100, 4);  // life limit
    for (char c : name) r.push_back(static_cast<uint8_t>(c));
    r.push_back(0);
    r.push_back(0);
    return r;
}

SFakeBytes SFakeEnterMap(uint16_t map, uint32_t x, uint32_t y, uint32_t height)
{
    // A fixed 278 bytes, of which just the category, the map, the position and the height are set.
    // The coordinates travel as plain 32-bit values here, unlike the packed ones of the character
    // records. SFakeWorld sends this for travel and for instances as well as at entry.
    SFakeBytes r(278, 0);
    r[0] = 12;
    PutLE(r, 1, map, 2);
    PutLE(r, 8, x, 4);
    PutLE(r, 12, y, 4);
    PutLE(r, 16, height, 4);
    return r;
}

// One record of each item and social category, as a game world sends them after the enter-game
// record: item records at their fixed lengths (all ids 0, so nothing changes hands; no ground
// object, which a world announces only when one lies there), a chat notice, an empty team search, an empty friend list, a new-mail count, empty
// auction, rank and game-master pages, an empty item-mall search, the player's league and a
// sign-in month without entries. Each decodes exactly by its module's layout.
std::vector<SFakeBytes> SFakeSocialAndItemRecords()
{
    std::vector<SFakeBytes> out;
    // Item categories 94..111: the record lengths the protocol fixes, or a plain length where it
    // leaves them open.
    static const struct {
        uint8_t category;
        size_t length;
    } kItem[] = {{94, 28}, {95, 10}, {96, 6},   {97, 4},  {98, 7},  {99, 39},  {100, 35}, {101, 37}, {102, 8},
                 {103, 13}, {104, 9}, {105, 8}, {106, 8}, {107, 72}, {108, 8}, {109, 4},  {110, 8},  {111, 10}};
    // The table runs from 94 to 111 in order without a gap, so the record of category c lands at
    // out[c - 94]. The replacements below index by that rule: inserting, removing or reordering a
    // row, or pushing something before this loop, would make them overwrite the wrong record.
    for (const auto& r : kItem) {
        SFakeBytes m(r.length, 0);
        m[0] = r.category;
        out.push_back(m);
    }
    // An item view names its item: item 1 with an empty item head and record (no template row,
    // so nothing is cached).
    out[105 - 94] = SFakeBytes(5 + 8 + 80, 0);
    // Category 105 is at index 11. Its 93 bytes are the category and id (5), the item head (8) and
    // the item record (80), the same parts SFakeItemView writes for a real item.
    out[105 - 94][0] = 105;
    out[105 - 94][1] = 1;
    // An equipment view of no one, of a kind that shows no model, without equipment.
    out[106 - 94] = SFakeBytes(59, 0);
    out[106 - 94][0] = 106;
    // The 59 bytes match what SFakeEquipView writes ahead of its first slot, and offset 42 is the
    // kind byte behind the two 17-byte names. Ending the record there means there are no equipment
    // entries.
    out[106 - 94][42] = 3;
    // A shop opening holds the shop id, its header and the eight page values (shop 0 sells
    // nothing).
    out[108 - 94] = SFakeBytes(5 + 2 * 8, 0);
    // 21 bytes, the same as SFakeShopOpen(0): the category, the shop id, the header word and eight
    // 16-bit page values, all left zero behind the category.
    out[108 - 94][0] = 108;
    const char notice[] = "Welcome to the local world";
    SFakeBytes chat = {114, 1, 0, 0, 0, 1};
    chat.insert(chat.end(), notice, notice + sizeof notice);
    out.push_back(chat);
    out.push_back({116, 7, 0});
    out.push_back({117, 0, 0, 0});
    out.push_back({118, 0, 0, 0});
    out.push_back({119, 0, 0, 0, 0, 0, 0, 0});
    out.push_back(RankPage());
    out.push_back({121, 0, 0, 0, 0, 0, 0, 0, 0});  // no goods, of no kind: no event
    out.push_back(LeagueInfo());
    out.push_back({123, 0, 0, 0, 0, 0, 0});
    // The same bytes as SFakeSignupMonth gives for month 0 as a list without success and without
    // times; the last four zeros are the entry that ends the times.
    out.push_back({125, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0});
    return out;
}

SFakeBytes SFakeStartGame() { return {22}; }

SFakeBytes SFakeExperience(uint64_t exp)
{
    // The low half goes first, so the eight bytes read equally well as one little-endian 64-bit
    // number. SFakeInfoSync splits the experience in the same way.
    return SRecordWriter(7).U32(static_cast<uint32_t>(exp)).U32(static_cast<uint32_t>(exp >> 32)).Take();
}

SFakeBytes SFakeCharacterLevel(uint32_t id, uint8_t level) { return SRecordWriter(73).U32(id).U8(level).Take(); }

// One record for the role's standing values, written strictly in order since the fields carry no
// tags. Adding, dropping or resizing one shifts everything behind it, including the creation time
// at the very end. The warehouse sums are sent as 0 here; StateRecords follows with a money record
// that carries the real warehouse amount.
SFakeBytes SFakeInfoSync(uint64_t exp, int32_t fatigue, int32_t money, uint32_t created, int32_t firstLogin,
                         int32_t bindMoney)
{
    SRecordWriter w(6);
    w.U32(static_cast<uint32_t>(exp)).U32(static_cast<uint32_t>(exp >> 32)).I32(fatigue);
    // The address constant is the loopback address, stored so that its four bytes come out in
    // network order after the little-endian write. firstLogin is 1 for a role's very first entry
    // and 0 otherwise.
    w.U8(0).U8(0).U16(0).I32(0).U32(0x0100007Fu).I32(firstLogin);  // GM, attributes 0..2, last address
    // The bag's and the warehouse's money, then their bound money.
    w.I32(money).I32(0).I32(bindMoney).I32(0).I32(0).I32(0).U8(0).I32(0).U32(created);
    return w.Take();
}

SFakeBytes SFakeFatigue(int32_t fatigue, int32_t bought, int32_t wait)
{
    return SRecordWriter(8).I32(fatigue).I32(bought).I32(wait).Take();
}

// The grid always has 56 slots of 9 bytes, so the record is 505 bytes however many slots are
// given. Missing ones are filled with a default SFakeShortcut and surplus ones are ignored.
SFakeBytes SFakeShortcuts(const std::vector<SFakeShortcut>& slots)
{
    SRecordWriter w(19);
    for (size_t i = 0; i < 56; ++i) {
        const SFakeShortcut s = i < slots.size() ? slots[i] : SFakeShortcut{};
        w.U8(s.m_Type).U16(s.m_Values[0]).U16(s.m_Values[1]).U16(s.m_Values[2]).U16(s.m_Values[3]);
    }
    return w.Take();
}

SFakeBytes SFakeScoreRank(uint8_t rank, uint8_t percent) { return SRecordWriter(16).U8(rank).U8(percent).Take(); }

// The pairs follow the skill id without a count, 5 bytes each, so the reader takes them until the
// record ends. An empty list leaves just the 3-byte head. SFakeNpcNumerics uses the same
// open-ended form.
SFakeBytes SFakeSkillValues(uint16_t skill, const std::vector<std::pair<uint8_t, int32_t>>& values)
{
    SRecordWriter w(76);
    w.U16(skill);
    for (const auto& v : values)
        w.U8(v.first).I32(v.second);
    return w.Take();
}

SFakeBytes SFakeSkillPoints(int32_t points) { return SRecordWriter(88).I32(points).Take(); }

// The skill points, the shortcut grid with the skill in group 0 slot 0, and the one skill, usable,
// without cooldown.
SFakeBytes SFakeSkillList(uint16_t skill, uint8_t level, int32_t points,
                          const std::vector<std::pair<uint16_t, uint8_t>>& more,
                          const std::vector<std::pair<uint8_t, uint16_t>>& cells)
{
    SRecordWriter w(74);
    w.I32(points).U16(0).U16(0);
    for (int cell = 0; cell < 30; ++cell) {
        // Cell 0 belongs to the main skill, and an entry in cells that names it is ignored. Should
        // two entries name the same cell, the later one wins, because the search does not stop at
        // the first match. Cells that nobody names hold 0.
        uint16_t id = cell == 0 ? skill : 0;
        for (const auto& c : cells)
            if (c.first == cell && cell != 0)
                id = c.second;
        w.U16(id);
    }
    w.U16(skill).U8(level).U8(2).U8(0).I32(0);
    // The further skills take the same 9-byte entry as the main one and have no count before them;
    // the record's end closes the list. A skill put into a cell above also needs an entry here or
    // as the main skill to be among the held ones.
    for (const auto& held : more)
        w.U16(held.first).U8(held.second).U8(2).U8(0).I32(0);
    return w.Take();
}

// Formation value 0; slot 0 holds the role's own character (kind 1), the other seven are empty.
SFakeBytes SFakeFormation(uint32_t id)
{
    SRecordWriter w(87);
    w.U8(0);
    // Empty slots are written out too, 6 bytes each, so the record is always 50 bytes and a slot's
    // position is its number.
    for (int slot = 0; slot < 8; ++slot)
        w.U8(slot == 0 ? 1 : 0).U32(slot == 0 ? id : 0).U8(0);
    return w.Take();
}

// The bag sync record: notify byte, id, template, position, then the item fields: durability
// left to the template (negative), not bound, the count, colour 1, the base attribute's value, no
// packed items.
SFakeBytes SFakeBagItem(const SFakeItem& item, uint8_t notify)
{
    SRecordWriter w(94);
    // The item is identified by its id, so the same record introduces a new item and updates one
    // already sent: a changed stack is simply sent again with its new count, as the answers for
    // moving, splitting and selling do. The row after the column is always 0, as this bag has a
    // single row.
    w.U8(notify).U32(item.m_Id).U8(item.m_Genre).U16(item.m_Detail).U16(item.m_Particular).U16(item.m_Level);
    w.U8(item.m_Place).U8(item.m_Col).U8(0);
    w.I32(item.m_MaxDurability).I32(item.m_Durability).U8(0).U16(item.m_Count);
    w.I32(0).I32(0).U8(0).U32(0).U8(1).I32(0).I32(0).I32(item.m_BaseValue).U16(0).Text("");
    return w.Take();
}

SFakeBytes SFakeMoney(int32_t bag, int32_t warehouse, int32_t third)
{
    return SRecordWriter(103).I32(bag).I32(warehouse).I32(third).Take();
}

SFakeBytes SFakeBindMoney(int32_t bag, int32_t warehouse) { return SRecordWriter(104).I32(bag).I32(warehouse).Take(); }

// Category 127 is shared by three records told apart by their first byte: 0 here for one level's
// star and entry counts, 1 for a group being open with its reward flags, and 3 for the friends who
// can be called.
SFakeBytes SFakeInstanceLevel(uint16_t map, uint8_t level, uint8_t star, uint16_t day, uint16_t total)
{
    return SRecordWriter(127).U8(0).U16(map).U8(level).U8(star).U8(0).U16(day).U16(total).U16(0).Take();
}

// The reward flags are a bit set of what has been taken, so sending the group again after a reward
// is how the client learns of it. AnswerTravel, AnswerLeaveInstance and AnswerStarReward pass the
// current set, so it also survives a trip to another map.
SFakeBytes SFakeInstanceGroup(uint16_t group, bool open, uint16_t rewardFlags)
{
    return SRecordWriter(127).U8(1).U16(group).U8(open ? 1 : 0).U16(rewardFlags).U16(0).Take();
}

// The count takes four bytes, and each friend is a fixed entry of 38: the 17-byte name, four
// 32-bit values, the profession and the kind, which is repeated in each entry besides the header.
// An empty list is valid and gives a record of 7 bytes.
SFakeBytes SFakeInstanceAssists(uint8_t kind, const std::vector<SFakeAssist>& friends)
{
    SRecordWriter w(127);
    w.U8(3).U8(kind).U32(static_cast<uint32_t>(friends.size()));
    for (const SFakeAssist& f : friends)
        w.Field(f.m_Name, 17).I32(f.m_Power).I32(f.m_Calls).I32(f.m_Points).I32(f.m_Skill).U8(f.m_Prof).I32(kind);
    return w.Take();
}

// The same two friends on each call, in a fixed order. Fields not set here keep the defaults of
// SFakeAssist, which is why only the Archer has a profession assigned.
std::vector<SFakeAssist> SFakeHollowAssists()
{
    SFakeAssist guide;
    guide.m_Name = "Guide";
    guide.m_Power = 300;
    guide.m_Calls = 1;
    guide.m_Points = 10;
    SFakeAssist archer;
    archer.m_Name = "Archer";
    archer.m_Power = 140;
    archer.m_Calls = 2;
    archer.m_Points = 5;
    archer.m_Prof = 1;
    return {guide, archer};
}

// Columns and rows are single bytes here, although the client's own move request carries them in
// 16 bits. AnswerItemMove therefore refuses a target column above 255 and rows other than 0 before
// it casts.
SFakeBytes SFakeItemMoved(uint8_t place, uint8_t col, uint8_t row, uint8_t toPlace, uint8_t toCol, uint8_t toRow)
{
    return SRecordWriter(98).U8(place).U8(col).U8(row).U8(toPlace).U8(toCol).U8(toRow).Take();
}

// The reasons this world sends are 0 when the item went into another stack, was sold out or was
// set as a gem, 1 when crafting used it up, and 4 when it was thrown away.
SFakeBytes SFakeItemRemoved(uint32_t id, uint8_t reason) { return SRecordWriter(96).U32(id).U8(reason).Take(); }

// Changes one value of an item already sent, without repeating the rest of it. WearCharm uses it
// with attribute 1 for the durability.
SFakeBytes SFakeItemAttr(uint32_t id, uint8_t attribute, int32_t value)
{
    return SRecordWriter(95).U32(id).U8(attribute).I32(value).Take();
}

// Shop header 0 and eight page values 0; no sale entries, so every entry keeps its defaults.
SFakeBytes SFakeShopOpen(uint16_t shop) { return SRecordWriter(108).U16(shop).U16(0).Zeros(16).Take(); }

// Full appearance: standing (action 1), no spawn point, no appear effect, figure part 0.
SFakeBytes SFakeNpcAppear(uint32_t id, uint16_t templateId, uint8_t level, uint32_t x, uint32_t y, uint16_t dir,
                          const std::string& name, uint8_t speed)
{
    // The template id rides in the position's extra bits, which leaves it 14 of its 16: ids above
    // 16383 would lose their top bits. The name comes last in a fixed field of 17 bytes, so all
    // these records have one length.
    SRecordWriter w(24);
    w.U32(id).Pos(x, y, templateId, 6).U16(0).U8(speed).U8(level).U16(dir).U8(1).Zeros(16).U16(1023).U8(0);
    w.Field(name, 17);
    return w.Take();
}

SFakeBytes SFakeNpcRun(uint32_t id, uint16_t dir, uint32_t x, uint32_t y)
{
    return SRecordWriter(37).U32(id).U16(dir).Pos(x, y, 0, 5).Take();
}

SFakeBytes SFakeNpcLeave(uint32_t id, uint8_t effect) { return SRecordWriter(26).U32(id).U8(effect).Take(); }

SFakeBytes SFakeClearWorld() { return SRecordWriter(14).Take(); }

SFakeBytes SFakePlayerAttr(uint8_t kind, int32_t value) { return SRecordWriter(18).U8(kind).I32(value).Take(); }

SFakeBytes SFakeDialogTarget(uint32_t npcId) { return SRecordWriter(20).U32(npcId).Take(); }

// Channel line with inline text (sub-id 5): X 0, Y 0, P 0, R 0, U 0.
SFakeBytes SFakeChatLine(const std::string& name, uint32_t channel, const std::string& text, uint32_t bigSpeakerKind)
{
    // The length is sent in one byte, so the text is cut to 255 before it is measured; a text of
    // 300 would otherwise announce 44. The terminator written by Text is not part of the announced
    // length. SFakeNpcSpeech does the same.
    const std::string t = text.substr(0, 255);
    SRecordWriter w(114);
    w.U8(5).Field(name, 17).U8(0).U8(0).U8(0).U32(channel).U32(bigSpeakerKind).U8(0).U8(static_cast<uint32_t>(t.size()));
    w.Text(t);
    return w.Take();
}

SFakeBytes SFakeNpcSpeech(uint32_t npcId, const std::string& text)
{
    const std::string t = text.substr(0, 255);
    return SRecordWriter(114).U8(3).U32(npcId).U8(static_cast<uint32_t>(t.size())).Text(t).Take();
}

// X 0, Y 0, P 0, F 0; E the text's length, so no packed values follow its NUL.
SFakeBytes SFakePrivateLine(const std::string& partner, bool incoming, const std::string& text)
{
    // The same record serves both directions, with 0x10 set for a line from the partner and clear
    // for an echo of the role's own. The partner's name is the other party in either case.
    const std::string t = text.substr(0, 255);
    SRecordWriter w(114);
    w.U8(6).Field(partner, 17).U8(0).U8(0).U8(incoming ? 0x10 : 0).U32(0).I32(static_cast<int32_t>(t.size()));
    w.Text(t);
    return w.Take();
}

SFakeBytes SFakeTaskMark(uint32_t npcId, uint8_t flags) { return SRecordWriter(115).U8(2).U32(npcId).U8(flags).Take(); }

// The options are bare terminated texts behind the main one, without a count, so their order is
// their number and the record's end closes the list. An option that is empty still takes its one
// byte and its place.
SFakeBytes SFakeTaskDialog(uint32_t dialogId, uint32_t npcRef, const std::string& text,
                           const std::vector<std::string>& options)
{
    SRecordWriter w(115);
    w.U8(3).U32(dialogId).U32(npcRef).Text(text);
    for (const std::string& o : options)
        w.Text(o);
    return w.Take();
}

SFakeBytes SFakeTaskAdded(uint32_t taskId) { return SRecordWriter(115).U8(7).U32(taskId).Take(); }

SFakeBytes SFakeTaskRemoved(uint32_t taskId, uint8_t reason, uint8_t doneCount)
{
    return SRecordWriter(115).U8(9).U32(taskId).U8(reason).U8(doneCount).Take();
}

SFakeBytes SFakeTaskProgress(uint32_t taskId, uint8_t index, int32_t value)
{
    return SRecordWriter(115).U8(8).U32(taskId).U8(index).I32(value).Take();
}

SFakeBytes SFakeCloseDialog() { return {115, 4}; }

SFakeBytes SFakeActivitySwitch(uint16_t taskId, uint8_t enabled)
{
    return SRecordWriter(115).U8(12).U16(taskId).U8(enabled).Take();
}

SFakeBytes SFakeTaskTimer(uint32_t taskId, uint32_t index, int32_t value)
{
    return SRecordWriter(115).U8(1).U32(taskId).U32(index).I32(value).Take();
}

SFakeBytes SFakeTaskSay(uint16_t speaker, const std::string& text)
{
    return SRecordWriter(115).U8(5).U16(speaker).Text(text).Take();
}

// The whole task state: main line 0, done counts 0, one entry per task in progress with its
// parameters and timers 0.
SFakeBytes SFakeTaskSync(const std::vector<uint32_t>& tasks)
{
    SRecordWriter w(115);
    // The head is 4104 bytes, and each task in progress adds 44: its id and 40 zero bytes. Two
    // tasks make 4192. Progress is not kept in here, so a task that had advanced starts from zero
    // in this record.
    w.U8(0).U16(0).Zeros(4).Zeros(4096);
    for (uint32_t t : tasks)
        w.U32(t).Zeros(40);
    return w.Take();
}

// The player combat data record: base life limit and attack, defence, the figure parts, the name,
// formation row 0 and the skills in the first using slots; no creature data.
SFakeBytes SFakeFighterRecord(const SFakeFighter& f)
{
    // This is a body without a category byte; offset 0 is the profession. SFakeFightBegin prefixes
    // each one with its length, while SFakePartner appends a single one to its own header. The 245
    // bytes are fixed, and whatever is not set below is zero.
    SFakeBytes r(245, 0);
    r[0] = f.m_Profession;
    PutLE(r, 5, f.m_Level, 2);
    const int32_t attrs[7] = {f.m_Life, 20, 30, 10, 15, 5, 5};
    for (int i = 0; i < 7; ++i)
        PutLE(r, 8 + 4 * static_cast<size_t>(i), static_cast<uint32_t>(attrs[i]), 4);
    // The figure parts are copied whole by their array size and must end before the name at offset
    // 71. The name is cut to 16 bytes.
    memcpy(&r[65], f.m_Figure, sizeof f.m_Figure);
    memcpy(&r[71], f.m_Name.data(), std::min<size_t>(f.m_Name.size(), 16));
    PutLE(r, 113, f.m_Skill, 2);
    PutLE(r, 115, f.m_SkillLevel, 2);
    // A basic skill of 0 means the fighter has none, and its slot stays zero. Otherwise it takes
    // the second slot at level 1, behind the fighter's own skill with its own level.
    if (f.m_BasicSkill != 0) {
        PutLE(r, 117, f.m_BasicSkill, 2);
        PutLE(r, 119, 1, 2);
    }
    return r;
}

// Sub-id 0: fight id, fight step 1, the seed, self side 1, queue style 0, the sync type and the
// two lists of fighter records; no script block.
SFakeBytes SFakeFightBegin(uint32_t fightId, int32_t seed, uint8_t syncType, const std::vector<SFakeFighter>& side1,
                           const std::vector<SFakeFighter>& side2)
{
    SRecordWriter w(85);
    w.U8(0).U32(fightId).U8(1).I32(seed).U8(1).I32(0).U8(syncType);
    w.U8(static_cast<uint32_t>(side1.size())).U8(static_cast<uint32_t>(side2.size()));
    // The counts of both sides were written before, and the records follow as one run, side 1
    // first; the reader finds the border by the first count alone, so this order must not change.
    // Each record has a 16-bit length before it, here 245, sent as F5 00.
    for (const auto* side : {&side1, &side2})
        for (const SFakeFighter& f : *side) {
            const SFakeBytes rec = SFakeFighterRecord(f);
            w.U16(static_cast<uint32_t>(rec.size())).Bytes(rec);
        }
    return w.Take();
}

SFakeBytes SFakeFightAct(uint8_t unit, uint16_t skill, const int32_t seeds[4])
{
    return SRecordWriter(85).U8(4).U8(unit).U16(skill).I32(seeds[0]).I32(seeds[1]).I32(seeds[2]).I32(seeds[3]).Take();
}

SFakeBytes SFakeFightFinishRound() { return SRecordWriter(85).U8(8).I32(0).Take(); }

SFakeBytes SFakeFightStrategy(uint8_t unit, uint16_t skill) { return SRecordWriter(85).U8(5).U8(unit).U16(skill).Take(); }

// The units follow the head without a count, 8 bytes each: the unit, its dead flag, its life and
// its action value. Only the units passed in appear, so the caller chooses which ones are brought
// into line.
SFakeBytes SFakeFightSync(uint16_t step, int32_t seed, int32_t current, const std::vector<SFakeSyncedUnit>& units)
{
    SRecordWriter w(85);
    w.U8(6).U16(step).I32(seed).I32(current);
    for (const SFakeSyncedUnit& u : units)
        w.U8(u.m_Unit).U8(u.m_Dead ? 1 : 0).I32(u.m_Life).U16(u.m_ActVal);
    return w.Take();
}

SFakeBytes SFakeFightResult(int32_t result) { return SRecordWriter(85).U8(7).I32(result).Take(); }

SFakeBytes SFakePartner(uint8_t slot, const SFakeFighter& f)
{
    return SRecordWriter(85).U8(2).U8(slot).Bytes(SFakeFighterRecord(f)).Take();
}

SFakeBytes SFakePartnerGone(uint8_t slot) { return SRecordWriter(85).U8(3).U8(slot).Take(); }

SFakeBytes SFakeCastResult(uint32_t id, uint8_t cancel, uint8_t code)
{
    return SRecordWriter(75).U32(id).U8(cancel).U8(code).Take();
}

// The target by its id (pool index -1), no fourth parameter; the skill rides in the position.
SFakeBytes SFakeNpcCastAt(uint32_t id, uint16_t skill, uint32_t targetId, uint32_t x, uint32_t y, int32_t z)
{
    return SRecordWriter(44).U32(id).U8(0).I32(-1).U32(targetId).I32(0).I32(z).Pos(x, y, skill, 6).Take();
}

SFakeBytes SFakeNpcDeath(uint32_t id, uint32_t killerId, int32_t x, int32_t y, int32_t z, uint16_t dir)
{
    return SRecordWriter(34).U32(id).U32(killerId).I32(x).I32(y).I32(z).Zeros(8).U16(dir).U8(0).Take();
}

SFakeBytes SFakeNpcRevive(uint32_t id) { return SRecordWriter(62).U32(id).Take(); }

// Two trailing values the client does not use.
SFakeBytes SFakeNpcLifeMana(uint32_t id, int32_t life, int32_t mana)
{
    return SRecordWriter(27).U32(id).I32(life).I32(mana).I32(0).I32(0).Take();
}

SFakeBytes SFakeNpcNumerics(uint32_t id, const std::vector<std::pair<uint8_t, int32_t>>& values)
{
    SRecordWriter w(29);
    w.U32(id);
    for (const auto& v : values)
        w.U8(v.first).I32(v.second);
    return w.Take();
}

SFakeBytes SFakeNpcBodyEffect(uint32_t id, bool on, uint16_t effect)
{
    return SRecordWriter(61).U32(id).U8(on ? 1 : 0).U16(effect).Take();
}

SFakeBytes SFakeNpcLook(uint32_t id, const std::vector<std::pair<uint8_t, uint8_t>>& parts)
{
    SRecordWriter w(64);
    w.U32(id).U16(0).U16(0).U16(0).U16(0);
    for (const auto& p : parts)
        w.U8(p.first).U8(p.second);
    return w.Take();
}

SFakeBytes SFakeGroundObject(uint32_t id, uint16_t templateId, uint32_t dropper, const int32_t landing[3],
                             uint8_t colour, uint8_t kind, const std::string& name)
{
    SRecordWriter w(112);
    w.U32(id).U16(templateId).U32(dropper).I32(landing[0]).I32(landing[1]).I32(landing[2]);
    // The kind sits in the high four bits of its byte: kind 2 is sent as 0x20. Kinds above 15 do
    // not fit, since U8 keeps just the low eight bits of the shifted value.
    return w.U8(colour).U8(static_cast<uint32_t>(kind) << 4).Field(name, 32).Take();
}

SFakeBytes SFakeGroundObjectGone(uint32_t id, uint8_t reason, uint32_t picker)
{
    return SRecordWriter(113).U32(id).U8(reason).U32(picker).Take();
}

// Mask bits 0 (base) and 3 (current), their values in bit order.
SFakeBytes SFakeNpcAttribute(uint32_t id, uint8_t attribute, int32_t base, int32_t current)
{
    return SRecordWriter(30).U32(id).U8(attribute).U8(0x09).I32(base).I32(current).Take();
}

// Category 90: the status on the character, launched by itself.
SFakeBytes SFakeStatusOnSelf(uint32_t id, int16_t templateId)
{
    return SRecordWriter(90).U32(id).Zeros(4).U16(static_cast<uint16_t>(templateId)).Take();
}

SFakeBytes SFakeStatusRemove(uint32_t id, uint32_t statusId) { return SRecordWriter(92).U32(id).U32(statusId).Take(); }

SFakeBytes SFakeStatusChange(uint32_t statusId, uint8_t kind, int32_t value)
{
    return SRecordWriter(93).U32(statusId).U8(kind).I32(value).Take();
}

// Motion selector 0, top rate 102, extra 0; attacker 0, skill 0, hit 0.
SFakeBytes SFakeNpcKnockBack(uint32_t id, int32_t x, int32_t y, int32_t z, int16_t vx, int16_t vy, int16_t vz,
                             uint8_t kind)
{
    SRecordWriter w(32);
    // Signed 16-bit speeds are cast to uint16_t before they widen to the writer's 32-bit argument.
    // The bit pattern is kept, so a speed of -1 is sent as FF FF and reads back as -1. The other
    // motion records do likewise.
    w.U32(id).I32(x).I32(y).I32(z).U16(static_cast<uint16_t>(vx)).U16(static_cast<uint16_t>(vy));
    w.U16(static_cast<uint16_t>(vz)).U16(0).U8(0).U8(kind & 15u).U8(102).U8(0).U32(0).U16(0).U8(0);
    return w.Take();
}

SFakeBytes SFakeNpcDodge(uint32_t id, uint16_t dir, uint8_t dodgeDir, uint8_t mode, int32_t x, int32_t y, int32_t z,
                         uint8_t fromHold)
{
    SRecordWriter w(35);
    w.U32(id).U16(dir).U8(dodgeDir).U8(mode).I32(x).I32(y).I32(z).U8(fromHold);
    return w.Take();
}

SFakeBytes SFakeNpcJump(uint32_t id, uint16_t dir, int32_t x, int32_t y, int32_t z, int16_t vx, int16_t vy, int16_t vz,
                        uint8_t type)
{
    SRecordWriter w(57);
    w.U32(id).U16(dir).I32(x).I32(y).I32(z).U16(static_cast<uint16_t>(vx)).U16(static_cast<uint16_t>(vy));
    w.U16(static_cast<uint16_t>(vz)).U8(type);
    return w.Take();
}

SFakeBytes SFakeNpcType(uint32_t id, int32_t type) { return SRecordWriter(71).U32(id).I32(type).Take(); }

SFakeBytes SFakeNpcGlide(uint32_t id, const int32_t from[3], const int32_t to[3], int32_t unitsPerStep)
{
    SRecordWriter w(52);
    w.U32(id).U8(0).I32(from[0]).I32(from[1]).I32(from[2]).I32(to[0]).I32(to[1]).I32(to[2]).I32(unitsPerStep);
    return w.Take();
}

SFakeBytes SFakeNpcFacing(uint8_t category, uint32_t id, uint16_t dir)
{
    // Three facings share this builder, and the caller picks the category. Category 68 has a
    // 16-bit value between the id and the direction, sent as 0; leaving it out would make the
    // direction be read from the wrong place.
    SRecordWriter w(category);
    w.U32(id);
    if (category == 68)
        w.U16(0);
    return w.U16(dir).Take();
}

SFakeBytes SFakeNpcServerPos(uint32_t id, int32_t x, int32_t y, int32_t z)
{
    return SRecordWriter(63).U32(id).I32(x).I32(y).I32(z).Take();
}

// Block byte 0 (a non-zero one changes nothing); mask bit 4i + j is part j of value i.
SFakeBytes SFakeNpcExtraValue(uint32_t id, int i, int32_t base, int32_t current)
{
    // The two bits 0x09 select the base and the current part, and an odd i moves them into the
    // upper half: i 0 gives 0x09, i 1 gives 0x90. The two numbers that follow are in the order of
    // the mask's bits.
    const uint32_t mask = (0x09u << (4 * (i & 1))) & 0xFF;
    return SRecordWriter(31).U32(id).U8(0).U8(mask).I32(base).I32(current).Take();
}

// z travels times 256 with four flag bits below it; the facing is the cast's third value, the
// fourth is 0.
SFakeBytes SFakeNpcCastToward(uint32_t id, uint16_t skill, uint16_t dir, uint32_t x, uint32_t y, int32_t z)
{
    // Multiplying by 256 leaves the low eight bits clear, so no flag is set: a height of 3 is sent
    // as 768. The height must stay within about plus or minus 8.3 million for the product to fit
    // 32 bits.
    return SRecordWriter(45).U32(id).U16(dir).U16(0).I32(z * 256).Pos(x, y, skill, 6).Take();
}

SFakeBytes SFakeNpcCastEffect(uint32_t id, uint16_t effect, uint32_t targetId)
{
    return SRecordWriter(60).U32(id).U16(effect).U32(targetId).Take();
}

SFakeBytes SFakeNpcMoveTo(uint32_t id, int32_t x, int32_t y, int32_t z)
{
    return SRecordWriter(70).U32(id).I32(x).I32(y).I32(z).Take();
}

SFakeBytes SFakeNpcPlace(uint32_t id, int32_t x, int32_t y, int32_t z, uint16_t movie, uint8_t showControls)
{
    return SRecordWriter(59).U32(id).I32(x).I32(y).I32(z).U16(movie).U8(showControls).Take();
}

// Show mode 0 (from the motion's start) and flag byte 0, interruptible, not moving; repeat once.
SFakeBytes SFakeNpcSpecialAct(uint32_t id, uint8_t act, uint16_t dir, int32_t x, int32_t y, int32_t z)
{
    return SRecordWriter(53).U32(id).U8(act).U8(0).U8(0).U8(1).U8(0).U16(dir).U8(1).I32(x).I32(y).I32(z).Take();
}

SFakeBytes SFakeNpcActionFix(uint32_t id, uint8_t motion, uint8_t frame, int32_t x, int32_t y, int32_t z,
                             int16_t vx, int16_t vy, int16_t vz)
{
    SRecordWriter w(72);
    w.U32(id).U8(motion).U8(frame).I32(x).I32(y).I32(z);
    return w.U16(static_cast<uint16_t>(vx)).U16(static_cast<uint16_t>(vy)).U16(static_cast<uint16_t>(vz)).Take();
}

// The word before the channel 0: no limit; the values are in map units, which the client scales
// itself.
SFakeBytes SFakeNpcPush(uint32_t id, uint8_t channel, int16_t vx, int16_t vy, int16_t vz)
{
    SRecordWriter w(69);
    w.U32(id).U16(0).U8(channel).U16(static_cast<uint16_t>(vx)).U16(static_cast<uint16_t>(vy));
    return w.U16(static_cast<uint16_t>(vz)).U8(0).U8(0).I32(0).Take();
}

SFakeBytes SFakeNpcCaught(uint32_t id, uint32_t carrierId, uint8_t tag)
{
    return SRecordWriter(54).U32(id).U32(carrierId).U8(tag).U8(0).Take();
}

SFakeBytes SFakeNpcSetDown(uint32_t id, int32_t x, int32_t y, int32_t z)
{
    return SRecordWriter(56).U32(id).I32(x).I32(y).I32(z).Take();
}

// Two unused bytes where a jump has its facing.
SFakeBytes SFakeNpcJumpFix(uint32_t id, int32_t x, int32_t y, int32_t z, int16_t vx, int16_t vy, int16_t vz,
                           uint8_t frame)
{
    SRecordWriter w(58);
    w.U32(id).U16(0).I32(x).I32(y).I32(z).U16(static_cast<uint16_t>(vx)).U16(static_cast<uint16_t>(vy));
    return w.U16(static_cast<uint16_t>(vz)).U8(frame).Take();
}

// The cast's second value -2 (no target character) and third the facing, as a cast toward a
// point; the unused byte after the id is 0.
SFakeBytes SFakeNpcJumpCast(uint32_t id, uint16_t skill, uint16_t dir, uint32_t x, uint32_t y, int32_t z, int16_t vx,
                            int16_t vy, int16_t vz, uint8_t type)
{
    SRecordWriter w(46);
    w.U32(id).U8(0).I32(-2).I32(dir).I32(0).I32(z).U16(static_cast<uint16_t>(vx)).U16(static_cast<uint16_t>(vy));
    return w.U16(static_cast<uint16_t>(vz)).U8(type).Pos(x, y, skill, 6).Take();
}

SFakeBytes SFakeNpcAppearAtSpawn(uint32_t id, uint16_t spawn, uint32_t x, uint32_t y, uint16_t z)
{
    return SRecordWriter(25).U32(id).Pos(x, y, spawn, 6).U16(z).U8(0).Take();
}

SFakeBytes SFakeNpcAttachDone(uint32_t id) { return SRecordWriter(55).U32(id).Take(); }

// Category 39 carries three bytes more, which the client does not read.
SFakeBytes SFakeNpcRunAs(uint8_t category, uint32_t id, uint16_t dir, uint32_t x, uint32_t y)
{
    SRecordWriter w(category);
    w.U32(id).U16(dir).Pos(x, y, 0, 5);
    if (category == 39)
        w.Zeros(3);
    return w.Take();
}

SFakeBytes SFakeNpcRunRoute(uint8_t category, uint32_t id, uint16_t dir, uint32_t x, uint32_t y, uint16_t length)
{
    return SRecordWriter(category).U32(id).U16(dir).Pos(x, y, length, 6).Take();
}

SFakeBytes SFakeNpcStopRun(uint32_t id) { return SRecordWriter(43).U32(id).Take(); }

SFakeBytes SFakeNpcTurnAct(uint32_t id, uint16_t dir, uint8_t a, uint8_t b, int32_t x, int32_t y, int32_t z)
{
    return SRecordWriter(36).U32(id).U16(dir).U8(a).U8(b).I32(x).I32(y).I32(z).Take();
}

SFakeBytes SFakeNpcCastTurn(uint32_t id, uint16_t dir, uint16_t value)
{
    return SRecordWriter(47).U32(id).U16(dir).U16(value).Take();
}

SFakeBytes SFakeNpcCastTurnAt(uint32_t id, uint16_t dir, uint16_t value, int32_t x, int32_t y, int32_t z)
{
    return SRecordWriter(48).U32(id).U16(dir).U16(value).I32(x).I32(y).I32(z).Take();
}

// The hit's further values, which the client passes on only, are 0.
SFakeBytes SFakeNpcSkillHit(uint32_t id, uint16_t skill, uint32_t targetId)
{
    SRecordWriter w(50);
    w.U32(id).U16(skill).I32(-1).U32(targetId).I32(0).U8(0).U16(0).U16(0).I32(0).U8(0);
    return w.Take();
}

SFakeBytes SFakeNpcSkillHitAt(uint32_t id, uint16_t skill, uint32_t targetId, int32_t x, int32_t y, int32_t z)
{
    SRecordWriter w(49);
    w.U32(id).U16(skill).I32(-1).U32(targetId).I32(0).I32(x).I32(y).I32(z).U8(0).U16(0).U16(0).I32(0).U8(0);
    return w.Take();
}

SFakeBytes SFakeNpcCastPush(uint32_t id, int32_t x, int32_t y, int32_t z, int32_t px, int32_t py, int16_t distance)
{
    SRecordWriter w(51);
    w.U32(id).I32(x).I32(y).I32(z).I32(px).I32(py).U16(static_cast<uint16_t>(distance));
    return w.Take();
}

// Step counter 0: the flight starts where the server has it.
SFakeBytes SFakeMissile(uint32_t id, uint16_t templateId, uint16_t skill, const int32_t pos[3], const int32_t dir[3],
                        int16_t speed, int16_t zSpeed, uint32_t caster, uint32_t target)
{
    SRecordWriter w(80);
    w.U32(id).U16(templateId).U16(skill).I32(pos[0]).I32(pos[1]).I32(pos[2]).I32(dir[0]).I32(dir[1]).I32(dir[2]);
    w.U16(static_cast<uint16_t>(speed)).U16(static_cast<uint16_t>(zSpeed)).U32(caster).U32(target).U16(0);
    return w.Take();
}

SFakeBytes SFakeMissileEnd(uint32_t id, uint8_t mode, uint32_t npcId)
{
    return SRecordWriter(83).U32(id).U8(mode).U32(npcId).Take();
}

// Each argument is tagged with the letter i and followed by four bytes, and the record's length
// tells how many there are. Call 3 with the argument 7 is 02 03 00 00 00 69 07 00 00 00. Without
// arguments just the category and the id remain, which is how the return to the role list is sent.
SFakeBytes SFakeScriptCall(uint32_t id, const std::vector<int32_t>& args)
{
    SRecordWriter w(2);
    w.U32(id);
    for (int32_t a : args)
        w.U8('i').I32(a);
    return w.Take();
}

SFakeBytes SFakeTaskValue(uint16_t index, int32_t value) { return SRecordWriter(115).U8(13).U16(index).I32(value).Take(); }

SFakeBytes SFakeTaskDoneCount(uint32_t taskId, uint8_t count)
{
    return SRecordWriter(115).U8(11).U32(taskId).U8(count).Take();
}

// Sub-id 1: team id, own role (low nibble, not a big team), team settings A 0 and B 2, the own
// group, a byte not read, then the members of 26 bytes.
// A member entry of 26 bytes: id, profession, sex and role nibbles, a byte not read, the group, no
// mark, the name.
static void TeamMemberEntry(SRecordWriter& w, const SFakeTeamMember& m)
{
    // The sex takes the high four bits and the role the low four: sex 1 with role 2 is 0x12.
    // SFakeTeamJoined and SFakeTeamMemberJoined both build their entries here, so a member looks
    // the same whether he was there first or came later.
    w.U32(m.m_Id).U8(m.m_Prof).U8((m.m_Sex & 0x0F) << 4 | (m.m_Role & 0x0F)).U8(0).U8(m.m_Group).U8(0).Field(m.m_Name,
                                                                                                          17);
}

SFakeBytes SFakeTeamJoined(uint32_t teamId, uint8_t role, uint8_t group, const std::vector<SFakeTeamMember>& members)
{
    // The role and group in the head are the receiver's own; those of the others stand in their
    // entries. The members carry no count, so the list runs to the record's end in steps of 26
    // bytes.
    SRecordWriter w(116);
    w.U8(1).U32(teamId).U8(role & 0x0F).U8(0x02).U8(group).U8(0);
    for (const SFakeTeamMember& m : members)
        TeamMemberEntry(w, m);
    return w.Take();
}

SFakeBytes SFakeTeamMemberJoined(const SFakeTeamMember& member)
{
    SRecordWriter w(116);
    w.U8(0);
    TeamMemberEntry(w, member);
    return w.Take();
}

// A friend's state after its name and group: online (high four bits) and profession, level, VIP
// level, head figure; then the gift fields (none given, none to give) and no packed values.
namespace {
void FriendState(SRecordWriter& w, const SFakeFriend& f)
{
    // Online goes into the high four bits and the profession into the low four, each masked so
    // that neither can touch the other: online 1 with profession 2 is 0x12. Offline leaves the
    // high half 0.
    w.U8(static_cast<uint32_t>(f.m_Online & 0x0F) << 4 | (f.m_Prof & 0x0F)).U8(f.m_Level).U8(0).U8(0);
}
// The day's fatigue gifts, then no packed values.
void Gifts(SRecordWriter& w, const SFakeFriend& f)
{
    // 16 bytes in all, of which the last two are the length of the packed values, 0. The list, the
    // added friend and the changed state all end in this block, so a new gift field has to be
    // added in this one place.
    w.U16(f.m_GiftsGiven).U32(f.m_CanGift).U32(f.m_GiftWaiting).U32(f.m_GiftTaken).U16(0);
}
}  // namespace

SFakeBytes SFakeFriendList(const std::vector<SFakeFriend>& friends)
{
    // The count is one byte, so a list must stay within 255 friends. Each entry has 45 bytes: the
    // name (17), the group (4), the state (4), the last play time (4) and the gifts (16).
    // SFakeFriendAdded writes the same entry for a single friend.
    SRecordWriter w(117);
    w.U8(0).U8(0).U8(static_cast<uint32_t>(friends.size()));
    for (const SFakeFriend& f : friends) {
        w.Field(f.m_Name, 17).U32(f.m_Group);
        FriendState(w, f);
        w.U32(0);  // last play time
        Gifts(w, f);
    }
    return w.Take();
}

SFakeBytes SFakeFriendAdded(const SFakeFriend& f)
{
    SRecordWriter w(117);
    w.U8(1).Field(f.m_Name, 17).U32(f.m_Group);
    FriendState(w, f);
    w.U32(0);
    Gifts(w, f);
    return w.Take();
}

SFakeBytes SFakeFriendGift(uint8_t sub, const std::string& name)
{
    return SRecordWriter(117).U8(sub).Field(name, 17).Take();
}

SFakeBytes SFakeFriendValue(uint8_t sub, uint8_t value) { return SRecordWriter(117).U8(sub).U8(value).Take(); }

SFakeBytes SFakeFriendRequests(const std::vector<SFakeFriend>& askers)
{
    // The askers are sent in the friend structure, but only name and level are used: 25 bytes
    // each. An empty list still sends the head with a count of 0, which tells the client that no
    // request is left.
    SRecordWriter w(117);
    w.U8(10).U32(0).U8(static_cast<uint32_t>(askers.size()));
    for (const SFakeFriend& f : askers)
        w.Field(f.m_Name, 17).U16(f.m_Level).U16(0).U32(0);
    return w.Take();
}

SFakeBytes SFakeFriendState(const SFakeFriend& f)
{
    SRecordWriter w(117);
    // A changed state names the friend but leaves his group out; one byte of 0 stands where the
    // list and the added friend have the four bytes of the group. Otherwise the tail is the same,
    // gifts included.
    w.U8(2).Field(f.m_Name, 17).U8(0);
    FriendState(w, f);
    w.U32(0);
    Gifts(w, f);
    return w.Take();
}

// The entry after the viewed player's part (55 bytes) and the extra length: the slot and its
// proficiency, the item's 8-byte head and a plain 80-byte item record.
SFakeBytes SFakeEquipView(const SFakeFriend& who, const std::string& desc, uint32_t slot, const SFakeItem& item)
{
    // The viewed player is described first, in 55 bytes behind the category, then comes an extra
    // length of 0 and a single slot entry. The level is widened to 16 bits. The item goes out by
    // its template alone, with no id, since the viewer does not own it.
    SRecordWriter w(106);
    w.Field(who.m_Name, 17).U8(who.m_Prof).U16(who.m_Level).I32(0).Field(desc, 17);
    w.U8(0).I32(0).Zeros(8).I32(0);
    w.U32(slot).I32(0).U8(0).U8(item.m_Genre).U16(item.m_Detail).U16(item.m_Particular).U16(item.m_Level);
    return w.Zeros(80).Take();
}

SFakeBytes SFakeItemView(const SFakeItem& item)
{
    SRecordWriter w(105);
    // The 8-byte head holds the item's template, and the 80-byte record after it repeats the
    // template. An equipment view sends that record as zeros, while this one fills it so that the
    // count can be shown.
    w.U32(item.m_Id).U8(0).U8(item.m_Genre).U16(item.m_Detail).U16(item.m_Particular).U16(item.m_Level);
    // The 80-byte record: its template again, colour and expiry, durability none, the count.
    w.U16(0).U8(item.m_Genre).U16(item.m_Detail).U16(item.m_Particular).U16(item.m_Level).U8(0).U32(0);
    w.Zeros(33).I32(-1).I32(-1).U16(item.m_Count).U8(0).U32(0).I32(0).I32(0).I32(0).U16(0).I32(0);
    return w.Take();
}

// Sub-id 2: the member's level, life and mana, map and line, position, then the values the
// scripts read (param 2, flags, state, params 0 and 1), all 0.
SFakeBytes SFakeTeamMemberState(uint32_t id, const SFakeMemberState& s)
{
    return SRecordWriter(116)
        .U8(2)
        .U32(id)
        .U8(s.m_Level)
        .U8(s.m_Life)
        .U8(s.m_Mana)
        .U8(s.m_Map)
        .U8(s.m_Line)
        .I32(s.m_X)
        .I32(s.m_Y)
        .I32(s.m_Z)
        .I32(0)
        .U8(0)
        .U8(0)
        .I32(0)
        .I32(0)
        .Take();
}

SFakeBytes SFakeTeamMemberGroup(uint32_t id, uint8_t group) { return SRecordWriter(116).U8(5).U32(id).U8(group).Take(); }

SFakeBytes SFakeNewMailCount(int16_t count) { return SRecordWriter(118).U8(0).U16(static_cast<uint16_t>(count)).Take(); }

// Sub-id 1: neither flag of the notice set, the sender, the title to the record's end.
SFakeBytes SFakeNewMail(const std::string& sender, const std::string& title)
{
    // The title is cut to 31 letters, the same length that fits the 32-byte title field of the
    // mail list, so the notice and the list show the same text.
    return SRecordWriter(118).U8(1).U8(0).Field(sender, 17).Text(title.substr(0, 31)).Take();
}

// Sub-id 2: the page, the count and the total, then the lines of 71 bytes: the money, no fee, the
// items flag and the read flag.
SFakeBytes SFakeMailList(uint8_t page, int16_t total, const std::vector<SFakeMail>& mails)
{
    SRecordWriter w(118);
    // The first number is what this page holds and the second what the whole mailbox holds. The
    // caller passes just the page's mails, as nothing is picked out here.
    w.U8(2).U8(page).U16(static_cast<uint16_t>(mails.size())).U16(static_cast<uint16_t>(total));
    // The flag byte joins two answers: 0x10 when something is attached and 1 when the mail was
    // read. An unread mail with items has 0x10, a read one with items 0x11, and a read one without
    // items 1. Money does not set the flag, as its amount is in the line itself.
    for (const SFakeMail& m : mails)
        w.U32(m.m_Id).Field(m.m_Sender, 17).Field(m.m_Title, 32).I32(m.m_Money).I32(0).U8(0).U8(
            (m.m_Items.empty() ? 0 : 0x10) | (m.m_Read ? 1 : 0)).I32(0).I32(m.m_SecondsLeft);
    return w.Take();
}

// Sub-id 3: the mail, its text's length and the attachments' length, the text (without its end),
// then each attachment as an item record of 81 bytes: its template, colour 1, durability left to
// the template, its count, one trailing byte.
SFakeBytes SFakeMailOpened(const SFakeMail& mail)
{
    // The text is cut to 511 bytes and the attachments to six before either length is computed, so
    // the announced lengths always match what follows.
    const std::string text = mail.m_Text.substr(0, 511);
    const size_t items = std::min<size_t>(mail.m_Items.size(), 6);
    SRecordWriter w(118);
    // Both lengths stand in the head, so the text needs no terminator, and the attachments are
    // found right behind it. Two attachments announce 162 bytes.
    w.U8(3).U32(mail.m_Id).U16(static_cast<uint16_t>(text.size())).U16(static_cast<uint16_t>(items * 81));
    w.Bytes(SFakeBytes(text.begin(), text.end()));
    for (size_t i = 0; i < items; ++i) {
        const SFakeItem& item = mail.m_Items[i];
        // The two lines write exactly 81 bytes, 47 in the first and 34 in the second. The
        // announced length multiplies by that figure, so changing a field here means changing it
        // there too. SFakeAuctionPage writes an item in the same form.
        w.Zeros(2).U8(item.m_Genre).U16(item.m_Detail).U16(item.m_Particular).U16(item.m_Level).U8(1).U32(0).Zeros(33);
        w.I32(-1).I32(-1).U16(item.m_Count).U8(0).U32(0).I32(0).I32(0).I32(0).U16(0).I32(1).U8(0);
    }
    return w.Take();
}

SFakeBytes SFakeMailMoneyTaken(uint32_t mailId) { return SRecordWriter(118).U8(4).U32(mailId).Take(); }
SFakeBytes SFakeMailItemTaken(uint32_t mailId) { return SRecordWriter(118).U8(5).U32(mailId).Take(); }

// Value R of the page is 1 while the role's bid stands on its lots.
SFakeBytes SFakeAuctionPage(int16_t page, int16_t pages, uint8_t mine, const std::vector<SFakeLot>& lots)
{
    // A page shows at most seven lots, and the count sent is the cut one. Each lot takes 114
    // bytes: id and seller (21), the item record (81), then bid, buyout and seconds left (12).
    // Paging is the caller's work; page and pages are passed through.
    const size_t n = std::min<size_t>(lots.size(), 7);
    SRecordWriter w(119);
    w.U8(0).U16(static_cast<uint16_t>(page)).U16(static_cast<uint16_t>(pages)).U8(static_cast<uint8_t>(n)).U8(mine);
    for (size_t i = 0; i < n; ++i) {
        const SFakeLot& l = lots[i];
        const SFakeItem& item = l.m_Item;
        w.U32(l.m_Id).Field(l.m_Seller, 17);
        w.Zeros(2).U8(item.m_Genre).U16(item.m_Detail).U16(item.m_Particular).U16(item.m_Level).U8(1).U32(0).Zeros(33);
        w.I32(-1).I32(-1).U16(item.m_Count).U8(0).U32(0).I32(0).I32(0).I32(0).U16(0).I32(1).U8(0);
        w.I32(l.m_Bid).I32(l.m_Buyout).I32(l.m_SecondsLeft);
    }
    return w.Take();
}

SFakeBytes SFakeWantedPage(int16_t page, int16_t pages, const std::vector<SFakeWanted>& wanted)
{
    // The same header as the auction page under sub-id 1 with its last byte 0. What is wanted is
    // described by text in a 64-byte field instead of by an item record, because no item exists
    // yet.
    const size_t n = std::min<size_t>(wanted.size(), 7);
    SRecordWriter w(119);
    w.U8(1).U16(static_cast<uint16_t>(page)).U16(static_cast<uint16_t>(pages)).U8(static_cast<uint8_t>(n)).U8(0);
    for (size_t i = 0; i < n; ++i) {
        const SFakeWanted& q = wanted[i];
        w.U32(q.m_Id).Field(q.m_Owner, 17).Field(q.m_Template, 64).U8(q.m_Colour).I32(q.m_SecondsLeft).I32(q.m_Price);
        w.U8(0).U8(0);
    }
    return w.Take();
}

// Header values a 0, b 1, c 0; goods with their limits, without group or script values.
SFakeBytes SFakeMallGoods(uint8_t kind, const std::vector<SFakeWare>& goods)
{
    // At most 108 goods go out, and the cut count is what the header announces. Count and price
    // are narrowed to 16 bits, so values above 65535 cannot be sent this way. The two empty text
    // fields still take their full 32 and 256 bytes.
    const size_t n = std::min<size_t>(goods.size(), 108);
    SRecordWriter w(121);
    w.U8(0).U16(0).U16(1).U8(static_cast<uint8_t>(n)).U8(0).U8(kind);
    for (size_t i = 0; i < n; ++i) {
        const SFakeWare& g = goods[i];
        w.U32(g.m_SellId).Field(g.m_Name, 32);
        for (int32_t t : g.m_Template) w.I32(t);
        w.U16(static_cast<uint16_t>(g.m_Count)).U8(g.m_Tag).U8(g.m_Cut).U16(static_cast<uint16_t>(g.m_Price)).U8(0);
        w.U16(g.m_PersonalLimit).U16(g.m_TotalLimit).I32(g.m_TimeLimit).U16(0).U8(0).Field("", 32).Field("", 256).I32(0);
    }
    return w.Take();
}

SFakeBytes SFakeMallPrices(uint8_t subId, const std::vector<SFakeMallPrice>& offers)
{
    const size_t n = std::min<size_t>(offers.size(), 12);
    SRecordWriter w(121);
    w.U8(subId).U16(0).U16(1).U8(static_cast<uint8_t>(n)).U8(0);
    for (size_t i = 0; i < n; ++i)
        w.U32(offers[i].m_SellId).U32(offers[i].m_Money).I32(offers[i].m_IbPrice).U32(offers[i].m_IsSelf);
    return w.Take();
}

SFakeBytes SFakeNotice(const std::string& text)
{
    // The same six header bytes as the greeting in SFakeSocialAndItemRecords, followed by the text
    // and its terminator. The text has no length field here and is not cut.
    SFakeBytes r = {114, 1, 0, 0, 0, 1};
    for (char c : text) r.push_back(static_cast<uint8_t>(c));
    r.push_back(0);
    return r;
}

std::string SFakeNotInGame(const std::string& name) { return name + " is not in the game"; }

SFakeBytes SFakeLeagueInfo() { return LeagueInfo(); }

SFakeBytes SFakeLeagueBulletin(const std::string& text) { return SRecordWriter(122).U8(4).Field(text, 256).Take(); }

// Entries of 40 bytes: the name, a 16-bit value, the level, a byte and two bytes not read, two
// 32-bit values, the last-online time and five bytes not read.
SFakeBytes SFakeLeagueMembers(uint8_t page, uint8_t pages, const std::vector<SFakeLeagueMember>& members)
{
    const size_t n = std::min<size_t>(members.size(), 255);
    // A last-online time of 0 means the member is online now, so the online figure is counted from
    // the entries instead of being passed in. Limiting the list to 255 first keeps both this
    // counter and the entry count within their bytes. It covers the members handed in for this
    // page.
    uint8_t online = 0;
    for (size_t i = 0; i < n; ++i) online = static_cast<uint8_t>(online + (members[i].m_LastOnline == 0));
    SRecordWriter w(122);
    w.U8(24).U8(online).U8(0).U8(page).U8(pages).U8(static_cast<uint8_t>(n));
    for (size_t i = 0; i < n; ++i)
        w.Field(members[i].m_Name, 17).U16(0).U8(members[i].m_Level).U8(0).Zeros(2).U32(0).U32(0).U32(members[i].m_LastOnline).Zeros(5);
    return w.Take();
}

SFakeBytes SFakeGmQuestions(int16_t total, const std::vector<SFakeQuestion>& questions, int16_t page)
{
    // Ten questions at most, each a fixed 529 bytes because question and answer take 256 bytes
    // apiece even when empty. An unanswered question is simply one whose answer field is all
    // zeros. The total is passed in separately and may exceed what the page shows.
    const size_t n = std::min<size_t>(questions.size(), 10);
    SRecordWriter w(123);
    w.U8(0).U16(static_cast<uint16_t>(page)).U16(static_cast<uint16_t>(total)).U8(static_cast<uint8_t>(n));
    for (size_t i = 0; i < n; ++i) {
        const SFakeQuestion& q = questions[i];
        w.U32(q.m_Id).U32(q.m_Kind).Field(q.m_Question, 256).U32(0).Field(q.m_Answer, 256).U32(0).U8(q.m_Rating);
    }
    return w.Take();
}

// Data version 1; rows of 51 bytes: the position, the name, an empty second text, values A and B 0,
// value C the score, three bytes not read.
SFakeBytes SFakeRankPage(uint16_t list, int32_t label, uint32_t key, const std::vector<SFakeRankRow>& rows)
{
    // Up to 31 rows are sent under the cut count. The key and the label are written as the caller
    // gives them. The rank comes from each row, not from its place in the list, so a page may
    // begin at any position.
    const size_t n = std::min<size_t>(rows.size(), 31);
    SRecordWriter w(120);
    w.U8(0).U16(1).U8(0).U16(list).U8(static_cast<uint8_t>(n)).U32(key).I32(label);
    for (size_t i = 0; i < n; ++i)
        w.U16(rows[i].m_Rank).Field(rows[i].m_Name, 17).Zeros(17).U16(0).U16(0).I32(rows[i].m_Score).I32(0).Zeros(3);
    return w.Take();
}

SFakeBytes SFakeInstRankRecord(bool firstKill, uint32_t key, uint32_t time, const std::vector<SFakeInstRankMember>& members)
{
    // The two ranks share one layout: sub-id 3 is a first kill and 1 a best time, and the meaning
    // of the time value changes with it, a calendar time or a duration.
    const size_t n = std::min<size_t>(members.size(), 5);
    SRecordWriter w(120);
    w.U8(firstKill ? 3 : 1).U32(key).I32(static_cast<int32_t>(n)).U32(time);
    // Five places are always written, 21 bytes each, with zeros for the missing ones, so the
    // record is 119 bytes for a team of any size. The member count in the head tells how many are
    // real.
    for (size_t i = 0; i < 5; ++i) {
        if (i < n)
            w.Field(members[i].m_Name, 17).U32(members[i].m_Captain ? 1 : 0);
        else
            w.Zeros(21);
    }
    return w.Take();
}

// The times end with a 0 entry when fewer than 31 are sent.
SFakeBytes SFakeSignupMonth(uint32_t month, bool list, bool success, const std::vector<uint32_t>& times)
{
    SRecordWriter w(125);
    w.U8(0).U32(month).U8(list ? 1 : 0).U8(success ? 1 : 0);
    // Up to 31 times are sent, one for each day a month can have. A full set of 31 gets no closing
    // 0, so the reader must stop at 31 by itself; two sign-ins give two times and the closing
    // entry.
    for (size_t i = 0; i < times.size() && i < 31; ++i)
        w.U32(times[i]);
    if (times.size() < 31)
        w.U32(0);
    return w.Take();
}

SFakeBytes SFakeBadLengthRecord()
{
    // One byte is taken off an otherwise valid role-enter record, leaving 59 where the category's
    // fixed length is 60. The record is wrong on purpose, to see how the client meets it.
    SFakeBytes r = SFakeRoleEnter("");
    r.pop_back();
    return r;
}

SFakeBytes SFakeCutChatLine()
{
    // The byte removed is the text's terminator, so the announced length still covers the letters
    // but the end behind them is missing. Unlike the record above, this category has no single
    // fixed length to check against.
    SFakeBytes r = SFakeChatLine("Guide", 0, "a line cut short");
    r.pop_back();
    return r;
}

// A first byte of 0xFF asks for 238 literal bytes that the body does not hold.
SFakeBytes SFakeBadBundle() { return {0, 1, 0xFF, 0x10, 0x20, 0x30}; }

// --- SFakeWorld ---

bool SFakeWorld::Answer(SFakeGameServer& server, const SFakeRecord& rec,
                        const std::function<std::vector<SFakeBytes>()>& after)
{
    // Handles the login category. True is returned just for a completed entry into the game;
    // creating, deleting, renaming and the login itself are answered in full yet return false, so
    // the result must not be read as "nothing was sent".
    if (rec.m_Category != 2)
        return false;
    if (rec.m_LoginSubId == 0) {  // login: accepted, then the role list
        server.SendRecord(SFakeLoginResult(1));
        server.SendRecord(SFakeRoleList(GetListedRoles(), true));
        return false;
    }
    if (rec.m_LoginSubId == 1) {
        Create(server, rec);
        return false;
    }
    if (rec.m_LoginSubId == 2) {
        Delete(server, rec);
        return false;
    }
    if (rec.m_LoginSubId == 5) {
        Rename(server, rec);
        return false;
    }
    if (rec.m_LoginSubId != 3)
        return false;
    // The role has to be selected before the records are built, because EntryRecords reads name,
    // level and profession of the current role. Select also settles whether this is a first entry,
    // which StateRecords then reports.
    Select(rec.m_RoleName);
    m_OnMap = kFakeMapTemplate;
    for (const SFakeBytes& r : EntryRecords(kFakeStartX, kFakeStartY))
        server.SendRecord(r);
    // The callback runs after the world's own records have been sent, so what it builds can rest
    // on the role and map being there. It may be empty.
    if (after)
        for (const SFakeBytes& r : after())
            server.SendRecord(r);
    // Answered on the server's thread, which reads the next record only after this one: the count
    // ends with the selection.
    m_EntryMark = server.GetRecordCount();
    ++m_Entries;
    return true;
}

std::vector<SFakeBytes> SFakeWorld::EntryRecords(uint32_t x, uint32_t y)
{
    // One bundle, packed as a real server packs its large ones: the client takes the records in the
    // same pass as the enter-game record.
    const std::string role = GetRole();
    std::vector<SFakeBytes> out = {SFakeRoleEnter(role, m_Id)};
    std::vector<SFakeBytes> bundle = SFakeSocialAndItemRecords();
    // Both inserts go to the front, so the later one ends up first: the bundle holds the own
    // character, then the map, then the social and item records, and the verify block last.
    // Swapping these two lines would put the map ahead of the character.
    bundle.insert(bundle.begin(), SFakeEnterMap(kFakeMapTemplate, x, y, kFakeStartHeight));
    bundle.insert(bundle.begin(), SFakeOwnCharacter(role, GetLevel(), m_Id, SFakeCallingTemplate(GetProf())));
    bundle.push_back(SFakeVerifyBlock());
    out.push_back(SFakeGameServer::MakeBundle(bundle, true));
    // Without this flag the role enters on the bare records. With it the held state follows, and
    // its last record is the start of the game.
    if (m_SendState)
        for (SFakeBytes& r : StateRecords())
            out.push_back(std::move(r));
    return out;
}

bool SFakeWorld::AnswerTravel(SFakeGameServer& server, const SFakeRecord& rec, uint16_t* map)
{
    if (!rec.m_IsNamedCall || rec.m_NameCrc != SFakeGameServer::NameCrc("ReqTrans") || rec.m_Args.empty())
        return false;
    // "u:N" (or "i:N"): the map asked for; the sample world has two.
    const std::string& arg = rec.m_Args[0];
    // Only the text after the prefix is kept, and it is compared as text, so "u:1" and "i:1" both
    // mean the first map while "u:01" matches none.
    const std::string number = arg.size() > 2 && arg[1] == ':' ? arg.substr(2) : std::string();
    // 0 stands for a map this world does not have. The request is then turned down before anything
    // is sent, so the client's world is not cleared for a journey that does not happen, and *map
    // stays as it was.
    const uint16_t to = number == "1" ? kFakeMapTemplate : number == "2" ? kFakeGladeTemplate : 0;
    if (to == 0)
        return false;
    // The characters of the map left go first, their footsteps and all.
    server.SendRecord(SFakeClearWorld());
    if (to == kFakeGladeTemplate) {
        server.SendRecord(SFakeEnterMap(to, kFakeGladeX, kFakeGladeY, 0));
        // The glade's hollow opens to a role on the glade.
        uint16_t rewards = 0;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            rewards = m_GroupRewards;
        }
        server.SendRecord(SFakeInstanceGroup(kFakeInstanceGroup, true, rewards));
    } else if (m_OnMap == kFakeGladeTemplate) {
        // Where the role arrives depends on where it comes from: from the glade it steps out at
        // the point that leads there, otherwise at the usual start.
        server.SendRecord(SFakeEnterMap(to, kFakeFromGladeX, kFakeFromGladeY, kFakeStartHeight));
    } else {
        server.SendRecord(SFakeEnterMap(to, kFakeStartX, kFakeStartY, kFakeStartHeight));
    }
    // m_OnMap is changed only now, because the branch above still needed the map being left.
    m_OnMap = to;
    *map = to;
    return true;
}

// Two ways out. Back to the role list keeps the link and sends the script call before the list;
// logging out sends nothing and closes the link. The role's held state is not touched in either
// case, so it is there for the next entry.
bool SFakeWorld::AnswerLeave(SFakeGameServer& server, const SFakeRecord& rec, std::string& what)
{
    if (!rec.m_IsNamedCall)
        return false;
    if (rec.m_NameCrc == SFakeGameServer::NameCrc("ReqLgRoLs")) {
        server.SendRecord(SFakeScriptCall(kFakeS2CBackToRoles, {}));
        server.SendRecord(SFakeRoleList(GetListedRoles(), true));
        what = "the role left the world for the role list (S2C " + std::to_string(kFakeS2CBackToRoles) +
               ", then the role list)";
        return true;
    }
    if (rec.m_NameCrc == SFakeGameServer::NameCrc("ReqLgout")) {
        server.CloseClient();
        what = "the role logged out: link closed";
        return true;
    }
    return false;
}

// Accepts exactly one choice, the hollow's group with sub 0 and level 0; the fourth value, a text,
// is not looked at. Another choice returns false with what left as it was.
bool SFakeWorld::AnswerInstance(SFakeGameServer& server, const SFakeRecord& rec, std::string& what)
{
    // (group 'u', sub 'i', level 'i', text 's')
    if (!rec.m_IsNamedCall || !rec.m_ArgsOk || rec.m_NameCrc != SFakeGameServer::NameCrc("ReqEnterInst") ||
        rec.m_Args.size() != 4 || rec.m_Args[0] != "u:" + std::to_string(kFakeInstanceGroup) || rec.m_Args[1] != "i:0" ||
        rec.m_Args[2] != "i:0")
        return false;
    uint16_t entries = 0;
    int32_t mode = 0;
    {
        // The counter, the flag and the mode are changed and read under one lock, and copies are
        // used for sending, so the lock is not held while records go out. m_InInstance set here is
        // what AnswerCanEnter and AnswerLeaveInstance go by.
        std::lock_guard<std::mutex> lock(m_Mutex);
        entries = ++m_InstanceEntries;
        m_InInstance = true;
        mode = m_ChosenInstanceMode;
    }
    server.SendRecord(SFakeClearWorld());
    server.SendRecord(SFakeEnterMap(kFakeGladeTemplate, kFakeGladeX, kFakeGladeY, 0));
    m_OnMap = kFakeGladeTemplate;
    // One counter supplies both figures, the entries today and the entries in all, so they are
    // equal. The star of 1 is sent at once on entering, and AnswerStarReward treats any entry as
    // having earned it.
    server.SendRecord(SFakeInstanceLevel(kFakeGladeTemplate, 0, 1, entries, entries));
    what = "entered instance group " + std::to_string(kFakeInstanceGroup) + " (map " +
           std::to_string(kFakeGladeTemplate) + ", level 0), entry " + std::to_string(entries) + " today, mode " +
           std::to_string(mode);
    return true;
}

// Keeps the chosen level for GetChosenInstanceLevel and sends nothing. A false result has two
// meanings, told apart by what: untouched when the call is a different one, filled with the
// refusal when it was this call with a value it does not take.
bool SFakeWorld::AnswerInstanceLevel(const SFakeRecord& rec, std::string& what)
{
    // (level 'i')
    if (!rec.m_IsNamedCall || rec.m_NameCrc != SFakeGameServer::NameCrc("ReqSelIsLv"))
        return false;
    static const char* const kLevels[] = {"normal", "hero", "third"};
    // The value is compared as text with "i:0", "i:1" and "i:2" in turn. This settles type and
    // range in one step: "u:1" and "i:3" both run through the loop and reach the refusal below.
    for (int32_t lv = 0; lv < 3; ++lv) {
        if (!rec.m_ArgsOk || rec.m_Args.size() != 1 || rec.m_Args[0] != "i:" + std::to_string(lv))
            continue;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_ChosenInstanceLevel = lv;
        }
        what = "the instance level chosen: " + std::to_string(lv) + " (" + kLevels[lv] + ")";
        return true;
    }
    what = "refused an instance level choice of " + std::to_string(rec.m_Args.size()) + " value(s)" +
           (rec.m_Args.empty() ? "" : " (" + rec.m_Args[0] + ")");
    return false;
}

// Works as AnswerInstanceLevel does, with the two modes 0 and 1. The choice is stored, and
// AnswerInstance names it in its report at the next entry.
bool SFakeWorld::AnswerInstanceMode(const SFakeRecord& rec, std::string& what)
{
    // (mode 'i')
    if (!rec.m_IsNamedCall || rec.m_NameCrc != SFakeGameServer::NameCrc("ReqSelIsMd"))
        return false;
    for (int32_t mode = 0; mode < 2; ++mode) {
        if (!rec.m_ArgsOk || rec.m_Args.size() != 1 || rec.m_Args[0] != "i:" + std::to_string(mode))
            continue;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_ChosenInstanceMode = mode;
        }
        what = "the instance mode chosen: " + std::to_string(mode);
        return true;
    }
    what = "refused an instance mode choice of " + std::to_string(rec.m_Args.size()) + " value(s)" +
           (rec.m_Args.empty() ? "" : " (" + rec.m_Args[0] + ")");
    return false;
}

int32_t SFakeWorld::GetChosenInstanceMode()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_ChosenInstanceMode;
}

// The question takes no values, so one that brings some is refused with a note. Otherwise two
// records answer it, the friends who can be called and the list of open maps.
bool SFakeWorld::AnswerCanEnter(SFakeGameServer& server, const SFakeRecord& rec, std::string& what)
{
    if (!rec.m_IsNamedCall || rec.m_NameCrc != SFakeGameServer::NameCrc("ReqIsCanE"))
        return false;
    if (!rec.m_ArgsOk || !rec.m_Args.empty()) {
        what = "refused an instance entry question of " + std::to_string(rec.m_Args.size()) + " value(s)";
        return false;
    }
    bool inside = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        inside = m_InInstance;
    }
    // While the role is inside an instance the list stays empty, and the script call is then sent
    // without arguments. The call goes out even so, since "none" is an answer too.
    std::vector<int32_t> maps;
    if (!inside)
        maps.push_back(kFakeGladeTemplate);
    const std::vector<SFakeAssist> friends = SFakeHollowAssists();
    server.SendRecord(SFakeInstanceAssists(kFakeAssistKind, friends));
    server.SendRecord(SFakeScriptCall(kFakeS2CCanEnters, maps));
    what = std::string("the instance maps open to the role told: ") + (inside ? "none" : std::to_string(kFakeGladeTemplate)) +
           ", with " + std::to_string(friends.size()) + " friends to call";
    return true;
}

bool SFakeWorld::AnswerLeaveInstance(SFakeGameServer& server, const SFakeRecord& rec, std::string& what)
{
    if (!rec.m_IsNamedCall || rec.m_NameCrc != SFakeGameServer::NameCrc("LInst"))
        return false;
    uint16_t rewards = 0;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Leaving is refused unless an instance was entered, so a repeated request cannot move the
        // role a second time. Flag and rewards are handled under the lock; the sending waits until
        // it is released.
        if (!m_InInstance) {
            what = "refused to leave an instance: the role is in none";
            return false;
        }
        m_InInstance = false;
        rewards = m_GroupRewards;
    }
    server.SendRecord(SFakeClearWorld());
    server.SendRecord(SFakeEnterMap(kFakeGladeTemplate, kFakeGladeX, kFakeGladeY, 0));
    m_OnMap = kFakeGladeTemplate;
    server.SendRecord(SFakeInstanceGroup(kFakeInstanceGroup, true, rewards));
    what = "the role left instance group " + std::to_string(kFakeInstanceGroup) + " for the glade at " +
           std::to_string(kFakeGladeX) + "," + std::to_string(kFakeGladeY);
    return true;
}

bool SFakeWorld::AnswerStarReward(SFakeGameServer& server, const SFakeRecord& rec, std::string& what)
{
    if (!rec.m_IsNamedCall || rec.m_NameCrc != SFakeGameServer::NameCrc("ReqStarRwd"))
        return false;
    uint16_t rewards = 0;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const bool hollow = rec.m_ArgsOk && rec.m_Args.size() == 2 &&
                            rec.m_Args[0] == "u:" + std::to_string(kFakeInstanceGroup) && rec.m_Args[1] == "i:0";
        // The reward needs the right group and level, at least one entry into the hollow, and its
        // bit still clear. The nested choice below gives the first reason that applies, in that
        // same order.
        if (!hollow || m_InstanceEntries == 0 || (m_GroupRewards & kFakeNormalStarTaken)) {
            what = std::string("refused a star reward: ") +
                   (!hollow ? "no such group and level" : m_InstanceEntries == 0 ? "no star yet" : "taken already");
            return false;
        }
        // The bit is set and the money added under one lock, so two requests for the reward cannot
        // both be paid.
        m_GroupRewards |= kFakeNormalStarTaken;
        m_Money += kFakeStarReward;
        rewards = m_GroupRewards;
    }
    // MoneyRecord takes m_Mutex itself, and std::mutex cannot be locked twice by one thread, so
    // this call has to stay outside the locked block. The same holds for GetRole, GetListedRoles,
    // TakeIntoBag and the other locking members.
    server.SendRecord(MoneyRecord());
    server.SendRecord(SFakeInstanceGroup(kFakeInstanceGroup, true, rewards));
    what = "the hollow's star reward of level 0 taken: " + std::to_string(kFakeStarReward) + " money";
    return true;
}

int32_t SFakeWorld::GetChosenInstanceLevel()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_ChosenInstanceLevel;
}

bool SFakeWorld::AnswerItemMove(SFakeGameServer& server, const SFakeRecord& rec, std::string& what)
{
    // 0 category 11; 1 source place, 2 column, 4 row; 6 target place, 7 column, 9 row.
    const std::vector<uint8_t>& in = rec.m_Inner;
    if (rec.m_Category != 11)
        return false;
    // The length is checked before any field is read, since the loads below reach up to byte 10. A
    // record of this category with another length is refused with a note, while other categories
    // return false silently.
    if (in.size() != 11) {
        what = "refused a move record of " + std::to_string(in.size()) + " bytes";
        return false;
    }
    const uint8_t place = in[1], toPlace = in[6];
    // Column and row are 16-bit little-endian values at offsets that may be odd, so they are
    // loaded by the helper instead of through a cast pointer.
    const uint16_t col = SLoadLe16(in.data() + 2), row = SLoadLe16(in.data() + 4);
    const uint16_t toCol = SLoadLe16(in.data() + 7), toRow = SLoadLe16(in.data() + 9);
    const std::string from = std::to_string(col) + "," + std::to_string(row);
    const std::string to = std::to_string(toCol) + "," + std::to_string(toRow);
    uint32_t gone = 0;
    SFakeItem stack;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The fake bag keeps one row of cells; the warehouse only gives back what it keeps of a throw.
        SFakeItem* moved = nullptr;
        SFakeItem* onto = nullptr;
        // One pass finds both the item at the source and whatever lies on the target. The pointers
        // lead into m_Items and hold only until an element is added or removed, which is why each
        // branch below changes the list once and does not use them afterwards.
        for (SFakeItem& item : m_Items) {
            if (item.m_Place == place && item.m_Col == col)
                moved = &item;
            if (item.m_Place == toPlace && item.m_Col == toCol)
                onto = &item;
        }
        const bool taken = onto != nullptr;
        // The worn charm comes off into a free cell of the bag, and from there back into its slot.
        SFakeItem charm = Charm();
        charm.m_Durability = m_CharmDurability;
        // The bag here has a single row, so a move that names another row matches none of the
        // moves below and ends in the refusal.
        const bool rows = row == 0 && toRow == 0;
        // What the warehouse gives back goes onto a stack of its kind in the bag that has room for it.
        if (place == 2 && toPlace == 1 && rows && moved && onto &&
            ItemKind(*onto) == ItemKind(*moved) && onto->m_Count + moved->m_Count <= kFakeStack) {
            // The two stacks become one only if the sum fits: 3 onto 4 makes 7. A sum above
            // kFakeStack is not split up; the move falls through to the refusal, because its
            // target cell is taken.
            onto->m_Count = static_cast<uint16_t>(onto->m_Count + moved->m_Count);
            gone = moved->m_Id;
            // The id and a copy of the grown stack are taken before the erase. Erasing shifts the
            // later elements down, so onto could point at a different item afterwards.
            stack = *onto;
            m_Items.erase(m_Items.begin() + (moved - m_Items.data()));
            what = "moved item " + std::to_string(gone) + " from warehouse cell " + from + " onto item " +
                   std::to_string(stack.m_Id) + " in bag cell " + to + " (" + std::to_string(stack.m_Count) + ")";
        } else if (m_Gear && m_CharmWorn && place == 0 && col == charm.m_Col && toPlace == 1 && rows && toCol <= 0xFF &&
            !taken) {
            // While worn, the charm is not in m_Items but only in m_CharmWorn. Taking it off
            // creates its entry with the current durability and clears the flag; exactly one of
            // the two may hold it, or StateRecords would send it twice.
            SFakeItem off = charm;
            off.m_Place = 1;
            off.m_Col = static_cast<uint8_t>(toCol);
            m_Items.push_back(off);
            m_CharmWorn = false;
            what = "took the charm (item " + std::to_string(kFakeCharmId) + ") off into bag cell " + to;
        } else if (m_Gear && moved && moved->m_Id == kFakeCharmId && place == 1 && toPlace == 0 &&
                   toCol == charm.m_Col && rows) {
            // The way back: the entry leaves the bag and the flag stands for the charm again. Its
            // wear is not lost, as WearCharm keeps m_CharmDurability in step with the entry.
            m_Items.erase(m_Items.begin() + (moved - m_Items.data()));
            m_CharmWorn = true;
            what = "put the charm (item " + std::to_string(kFakeCharmId) + ") on from bag cell " + from;
        } else if ((place != 1 && place != 2) || toPlace != 1 || !rows || toCol > 0xFF || !moved || taken) {
            what = "refused the move of place " + std::to_string(place) + " cell " + from + " to place " +
                   std::to_string(toPlace) + " cell " + to;
            return false;
        } else {
            // What is left is a plain move into a free bag cell, from the bag or the warehouse.
            // The column fits its byte, as wider ones were refused above.
            moved->m_Place = 1;
            moved->m_Col = static_cast<uint8_t>(toCol);
            what = "moved item " + std::to_string(moved->m_Id) + " from " + (place == 2 ? "warehouse" : "bag") +
                   " cell " + from + " to bag cell " + to;
        }
    }
    // gone is set only by the merge, so 0 means an ordinary move. A merge cannot be told as a
    // move: the source item is removed and the target stack is sent again with its new count.
    if (gone != 0) {
        server.SendRecord(SFakeItemRemoved(gone, 0));
        server.SendRecord(SFakeBagItem(stack, 0));
        return true;
    }
    server.SendRecord(SFakeItemMoved(place, static_cast<uint8_t>(col), 0, toPlace, static_cast<uint8_t>(toCol), 0));
    return true;
}

bool SFakeWorld::AnswerItemSplit(SFakeGameServer& server, const SFakeRecord& rec, std::string& what)
{
    // 0 category 12; 1 source place, 2 column, 4 row; 6 target place, 7 column, 9 row; 11 count.
    const std::vector<uint8_t>& in = rec.m_Inner;
    if (rec.m_Category != 12)
        return false;
    // A split has the move's layout with a 32-bit count behind it, so 15 bytes, and the last load
    // ends exactly at the record's end.
    if (in.size() != 15) {
        what = "refused a split record of " + std::to_string(in.size()) + " bytes";
        return false;
    }
    const uint8_t place = in[1], toPlace = in[6];
    const uint16_t col = SLoadLe16(in.data() + 2), row = SLoadLe16(in.data() + 4);
    const uint16_t toCol = SLoadLe16(in.data() + 7), toRow = SLoadLe16(in.data() + 9);
    // The count is read as signed, so a value with its top bit set becomes negative and fails the
    // check against 0 instead of passing as a huge amount.
    const int32_t count = static_cast<int32_t>(SLoadLe32(in.data() + 11));
    SFakeItem source, part;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        SFakeItem* stack = nullptr;
        bool taken = false;
        uint32_t last = 0;
        // The pass looks over all places, not just the bag, because the highest id has to be known
        // for the whole list: the new part is numbered one above it.
        for (SFakeItem& item : m_Items) {
            if (item.m_Place == place && item.m_Col == col)
                stack = &item;
            taken = taken || (item.m_Place == toPlace && item.m_Col == toCol);
            last = std::max(last, item.m_Id);
        }
        if (place != 1 || toPlace != 1 || row != 0 || toRow != 0 || toCol >= kFakeBagCells || !stack || taken ||
            count <= 0 || count >= stack->m_Count) {
            what = "refused the split of " + std::to_string(count) + " from place " + std::to_string(place) +
                   " cell " + std::to_string(col) + "," + std::to_string(row) + " to place " +
                   std::to_string(toPlace) + " cell " + std::to_string(toCol) + "," + std::to_string(toRow);
            return false;
        }
        // At least one piece must stay behind, so splitting off the full count was refused above.
        // Splitting 2 from a stack of 5 leaves 3 under the old id and puts 2 under a new one; the
        // total is unchanged.
        stack->m_Count = static_cast<uint16_t>(stack->m_Count - count);
        source = *stack;
        part = *stack;
        // The part starts as a copy of the stack, so kind, durability and place carry over, and
        // just the id, the column and the count differ. Both are local copies, as the push_back
        // below may move the list's storage.
        part.m_Id = last + 1;
        part.m_Col = static_cast<uint8_t>(toCol);
        part.m_Count = static_cast<uint16_t>(count);
        m_Items.push_back(part);
    }
    what = "split " + std::to_string(count) + " of item " + std::to_string(source.m_Id) + " in bag cell " +
           std::to_string(col) + " into item " + std::to_string(part.m_Id) + " in bag cell " + std::to_string(toCol);
    server.SendRecord(SFakeBagItem(source, 0));
    server.SendRecord(SFakeBagItem(part, 0));
    return true;
}

bool SFakeWorld::AnswerItemThrow(SFakeGameServer& server, const SFakeRecord& rec, std::string& what)
{
    // 0 category 13; 1 item id.
    const std::vector<uint8_t>& in = rec.m_Inner;
    if (rec.m_Category != 13)
        return false;
    if (in.size() != 5) {
        what = "refused a throw record of " + std::to_string(in.size()) + " bytes";
        return false;
    }
    const uint32_t id = SLoadLe32(in.data() + 1);
    SFakeItem kept;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const auto held = std::find_if(m_Items.begin(), m_Items.end(),
                                       [id](const SFakeItem& i) { return i.m_Id == id && i.m_Place == 1; });
        if (held == m_Items.end()) {
            what = "refused to throw away item " + std::to_string(id) + ", which the bag does not hold";
            return false;
        }
        // The item is copied before it is erased. The copy decides what follows: its place stays 1
        // if it is gone for good and turns to 2 if the warehouse took it.
        kept = *held;
        m_Items.erase(held);
        if (m_KeepsThrown) {
            // Looks for the lowest free warehouse cell. The loop ends by itself once the place has
            // become 2; if all cells are taken the place stays 1, and the item is dropped like any
            // other thrown one.
            for (uint8_t cell = 0; cell < kFakeWarehouseCells && kept.m_Place != 2; ++cell) {
                const bool taken = std::any_of(m_Items.begin(), m_Items.end(), [cell](const SFakeItem& i) {
                    return i.m_Place == 2 && i.m_Col == cell;
                });
                if (!taken) {
                    kept.m_Place = 2;
                    kept.m_Col = cell;
                }
            }
            if (kept.m_Place == 2)
                m_Items.push_back(kept);
        }
    }
    what = "threw away item " + std::to_string(id);
    // The removal goes out first even if the item is kept. The kept one is then sent anew under
    // the same id at its warehouse cell; in the other order the removal would take away what had
    // just been announced.
    server.SendRecord(SFakeItemRemoved(id, 4));
    if (kept.m_Place == 2) {
        what += ", kept in warehouse cell " + std::to_string(kept.m_Col);
        server.SendRecord(SFakeBagItem(kept, 0));
    }
    return true;
}

bool SFakeWorld::AnswerSell(SFakeGameServer& server, const SFakeRecord& rec, std::string& what)
{
    if (!rec.m_IsNamedCall || rec.m_NameCrc != SFakeGameServer::NameCrc("Sell"))
        return false;
    // The values must be exactly an id and a count of the right types. If they are not, both
    // numbers stay 0 and the count check below refuses the sale, so a badly formed call needs no
    // branch of its own.
    const bool shaped = rec.m_ArgsOk && rec.m_Args.size() == 2 && rec.m_Args[0].compare(0, 2, "u:") == 0 &&
                        rec.m_Args[1].compare(0, 2, "i:") == 0;
    const uint32_t id = shaped ? static_cast<uint32_t>(std::strtoul(rec.m_Args[0].c_str() + 2, nullptr, 10)) : 0;
    const long count = shaped ? std::strtol(rec.m_Args[1].c_str() + 2, nullptr, 10) : 0;
    SFakeItem left;
    int32_t paid = 0;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const auto held = std::find_if(m_Items.begin(), m_Items.end(),
                                       [id](const SFakeItem& i) { return i.m_Id == id && i.m_Place == 1; });
        // What a shop gives for one, as the sample's item tables say: a herb 5, an ore 3.
        const int32_t price = held == m_Items.end() ? 0 : held->m_Genre == 1 ? 5 : held->m_Genre == 2 ? 3 : 0;
        if (held == m_Items.end() || price == 0 || count <= 0 || count > held->m_Count) {
            what = "refused to buy back " + std::to_string(count) + " of item " + std::to_string(id);
            return false;
        }
        // The count was checked against the stack, so this cannot go below 0. The copy is made
        // before a stack that reached 0 is erased, because its count still chooses the record sent
        // below.
        held->m_Count = static_cast<uint16_t>(held->m_Count - count);
        left = *held;
        if (held->m_Count == 0)
            m_Items.erase(held);
        // Three herbs bring 15, two ores 6. Stack and money change under the same lock, so no
        // reader sees the goods gone without the payment.
        paid = price * static_cast<int32_t>(count);
        m_Money += paid;
        what = "bought back " + std::to_string(count) + " of item " + std::to_string(id) + " for " +
               std::to_string(paid) + " money (" + std::to_string(left.m_Count) + " left, bag " +
               std::to_string(m_Money) + ")";
    }
    server.SendRecord(left.m_Count == 0 ? SFakeItemRemoved(id, 0) : SFakeBagItem(left, 0));
    server.SendRecord(MoneyRecord());
    return true;
}

// Raises the one skill that can rise, one level for one point, up to its top level. A badly formed
// call leaves the id at 0, which is refused unless the rising skill had that id.
bool SFakeWorld::AnswerSkillLevelUp(SFakeGameServer& server, const SFakeRecord& rec, std::string& what)
{
    if (!rec.m_IsNamedCall || rec.m_NameCrc != SFakeGameServer::NameCrc("SkillLvUp"))
        return false;
    const bool shaped = rec.m_ArgsOk && rec.m_Args.size() == 2 && rec.m_Args[0].compare(0, 2, "u:") == 0 &&
                        rec.m_Args[1].compare(0, 2, "i:") == 0;
    const unsigned long id = shaped ? std::strtoul(rec.m_Args[0].c_str() + 2, nullptr, 10) : 0;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (id != kFakeRisingSkill || m_RisingSkillLevel >= kFakeRisingSkillTop || m_SkillPoints < 1) {
            what = "refused to raise skill " + std::to_string(id) + " (" + std::to_string(m_SkillPoints) +
                   " skill point(s))";
            return false;
        }
        --m_SkillPoints;
        ++m_RisingSkillLevel;
        what = "raised skill " + std::to_string(id) + " to level " + std::to_string(m_RisingSkillLevel) +
               " for a skill point (" + std::to_string(m_SkillPoints) + " left)";
    }
    // The call names just the skill; neither the new level nor the points left are sent. Those go
    // out again with the next StateRecords.
    server.SendRecord(SFakeScriptCall(kFakeS2CSkillLevelUp, {static_cast<int32_t>(id)}));
    return true;
}

bool SFakeWorld::AnswerSkillReset(SFakeGameServer& server, const SFakeRecord& rec, std::string& what)
{
    if (!rec.m_IsNamedCall || rec.m_NameCrc != SFakeGameServer::NameCrc("ReqSRst"))
        return false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The price grows with each reset: the first costs kFakeSkillResetCost, the second twice
        // that, the third three times. m_SkillResets is raised only after payment, so a refused
        // attempt does not make the next one dearer.
        const int32_t cost = kFakeSkillResetCost * (m_SkillResets + 1);
        if (m_Money < cost) {
            what = "refused to reset the skill points: " + std::to_string(cost) + " money asked, " +
                   std::to_string(m_Money) + " in the bag";
            return false;
        }
        m_Money -= cost;
        ++m_SkillResets;
        // The skill's first level was not bought, so a skill at level 4 gives back 3 points. This
        // has to come before the level is set to 1, or nothing would be returned.
        m_SkillPoints += m_RisingSkillLevel - 1;
        m_RisingSkillLevel = 1;
        what = "reset the skill points for " + std::to_string(cost) + " money (" + std::to_string(m_SkillPoints) +
               " skill point(s), bag " + std::to_string(m_Money) + ")";
    }
    // The client pays the price itself as it resets; the money record after it only confirms.
    server.SendRecord(SFakeScriptCall(kFakeS2CSkillReset, {}));
    server.SendRecord(MoneyRecord());
    return true;
}

uint8_t SFakeWorld::GetRisingSkillLevel()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_RisingSkillLevel;
}

// A name taken (by a role, whatever its letters' case) or a fourth role is refused as the client
// refuses them itself: code 8, a name that cannot be used, and 9, no role may be made.
void SFakeWorld::Create(SFakeGameServer& server, const SFakeRecord& rec)
{
    // The profession is the third byte of the request, and a request too short to hold it counts
    // as profession 0.
    const uint8_t prof = rec.m_Inner.size() > 2 ? rec.m_Inner[2] : 0;
    uint8_t code = 1;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Listed.size() >= 3)
            code = 9;
        // This check comes second and overwrites the code, so with three roles in the list a name
        // already taken is reported as 8, not 9. An empty name is refused the same way.
        if (rec.m_RoleName.empty() || NameTaken(m_Listed, rec.m_RoleName))
            code = 8;
        if (code == 1) {
            m_Listed.push_back(SFakeListedRole{rec.m_RoleName, prof, 1});
            // The mark stays until Select takes this role for the first time, and it is what makes
            // that entry count as the first login.
            m_Listed.back().m_NeverEntered = true;
        }
    }
    server.SendRecord(SFakeLoginResult(code));
    if (code == 1)
        server.SendRecord(SFakeRoleList(GetListedRoles(), true));
}

// A role the account does not hold is refused with the link kept (code 7).
void SFakeWorld::Delete(SFakeGameServer& server, const SFakeRecord& rec)
{
    // Code 7 stands until a role of that exact name is found; unlike the check for taken names,
    // this comparison minds the letters' case.
    uint8_t code = 7;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (SFakeListedRole& r : m_Listed)
            if (!rec.m_RoleName.empty() && r.m_Name == rec.m_RoleName) {
                // The role stays in the list with its remaining seconds instead of being erased.
                // It therefore still counts towards the three and still holds its name.
                r.m_DestroySeconds = kFakeDeleteDelay;
                code = 1;
            }
    }
    server.SendRecord(SFakeLoginResult(code));
    if (code == 1)
        server.SendRecord(SFakeRoleList(GetListedRoles(), true));
}

// A new name taken by a role (whatever its letters' case), or a role the account does not hold, is
// refused (code 8 and 7, the link kept).
void SFakeWorld::Rename(SFakeGameServer& server, const SFakeRecord& rec)
{
    uint8_t code = 7;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        SFakeListedRole* renamed = nullptr;
        for (SFakeListedRole& r : m_Listed)
            if (!rec.m_RoleName.empty() && r.m_Name == rec.m_RoleName)
                renamed = &r;
        if (renamed) {
            // The taken check runs over the whole list, the renamed role included. Changing just
            // the case of a role's own name is thus refused as taken.
            code = rec.m_NewName.empty() || NameTaken(m_Listed, rec.m_NewName) ? 8 : 1;
        }
        if (code == 1) {
            // The current role is recognised by its name, so m_Role must follow the change, and
            // before the entry's name is overwritten: afterwards the comparison would fail and the
            // world would look for a role that no longer exists.
            if (m_Role == renamed->m_Name)
                m_Role = rec.m_NewName;
            renamed->m_Name = rec.m_NewName;
        }
    }
    // A success is told by the new list alone, with no result record, which differs from creating
    // and deleting, where the result comes first.
    if (code == 1)
        server.SendRecord(SFakeRoleList(GetListedRoles(), true));
    else
        server.SendRecord(SFakeLoginResult(code));
}

// Makes a listed role the current one. The flags are cleared ahead of the early return, so
// entering again with the same role counts as neither fighting nor a first login. An unknown name
// leaves the current role in place.
void SFakeWorld::Select(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Fighting = false;
    m_FirstLogin = false;
    m_EntryWasFirst = false;
    if (name == m_Role)
        return;
    for (SFakeListedRole& r : m_Listed)
        if (r.m_Name == name) {
            // m_Level is the live level of the current role only, and the list entry may lag
            // behind it. It is written back here before the new role's level replaces it,
            // otherwise levels gained in the game would be lost on a change of role.
            for (SFakeListedRole& was : m_Listed)
                if (was.m_Name == m_Role)
                    was.m_Level = m_Level;
            m_Role = name;
            m_Level = r.m_Level;
            // A role made in this run enters for the first time once.
            m_FirstLogin = r.m_NeverEntered;
            // Two flags with different lives: m_FirstLogin is used up by the first StateRecords,
            // while m_EntryWasFirst lasts until the next selection, so it can still be asked for
            // later.
            m_EntryWasFirst = r.m_NeverEntered;
            r.m_NeverEntered = false;
            return;
        }
}

std::string SFakeWorld::GetRole()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Role;
}

bool SFakeWorld::GetEntryWasFirst()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_EntryWasFirst;
}

std::vector<SFakeListedRole> SFakeWorld::GetListedRoles()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Works on a copy and corrects the current role's level in it, since SetLevel changes m_Level
    // and not the list. Callers get a snapshot they can use without the lock.
    std::vector<SFakeListedRole> roles = m_Listed;
    for (SFakeListedRole& r : roles)
        if (r.m_Name == m_Role)
            r.m_Level = m_Level;
    return roles;
}

void SFakeWorld::SetLevel(uint8_t level)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Level = level;
}

void SFakeWorld::SetExp(uint64_t exp)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Exp = exp;
}

void SFakeWorld::SetSkillPoints(int32_t points)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_SkillPoints = points;
}

uint8_t SFakeWorld::GetProf()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The profession lives only in the list, unlike the level, so it is looked up by the current
    // name. If the list does not hold that name the answer is 0.
    for (const SFakeListedRole& r : m_Listed)
        if (r.m_Name == m_Role)
            return r.m_Prof;
    return 0;
}

void SFakeWorld::SetProf(uint8_t prof)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (SFakeListedRole& r : m_Listed)
        if (r.m_Name == m_Role)
            r.m_Prof = prof;
}

uint8_t SFakeWorld::GetLevel()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Level;
}

void SFakeWorld::PutItem(const SFakeItem& item)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // An item whose id is already held is replaced whole, place and count included, so ids stay
    // unique in the list. Nothing is sent; the caller tells the client.
    for (SFakeItem& held : m_Items)
        if (held.m_Id == item.m_Id) {
            held = item;
            return;
        }
    m_Items.push_back(item);
}

std::vector<SFakeItem> SFakeWorld::GetItems()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Items;
}

void SFakeWorld::SetMoney(int32_t money)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Money = money;
}

int32_t SFakeWorld::GetMoney()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Money;
}

// Builds the record from values read under the lock, for callers that have released it. Code
// already inside the lock calls SFakeMoney directly, as AnswerVipGift and StateRecords do.
SFakeBytes SFakeWorld::MoneyRecord()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return SFakeMoney(m_Money, m_Warehouse, 0);
}

void SFakeWorld::SetBindMoney(int32_t money)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_BindMoney = money;
}

int32_t SFakeWorld::GetBindMoney()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_BindMoney;
}

SFakeBytes SFakeWorld::BindMoneyRecord()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return SFakeBindMoney(m_BindMoney, m_BindWarehouse);
}

int32_t SFakeWorld::GetWarehouseBindMoney()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_BindWarehouse;
}

int32_t SFakeWorld::GetWarehouseMoney()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Warehouse;
}

namespace {

// Moves money between the bag and the warehouse as "StoreG" and "StoreBG" ask (direction 'u': 1
// bag to warehouse, 0 back; amount 'i'), when the source holds the amount. True when it moved,
// with what it did or why it refused in what.
bool FakeMoveMoney(const SFakeRecord& rec, int32_t& bag, int32_t& warehouse, const char* kind, std::string& what)
{
    const bool toStore = rec.m_Args.size() == 2 && rec.m_Args[0] == "u:1";
    const bool toBag = rec.m_Args.size() == 2 && rec.m_Args[0] == "u:0";
    const long amount = rec.m_ArgsOk && rec.m_Args.size() == 2 && rec.m_Args[1].compare(0, 2, "i:") == 0
                            ? std::strtol(rec.m_Args[1].c_str() + 2, nullptr, 10)
                            : 0;
    // The two references turn storing and fetching into one piece of code. With a bag of 100 and
    // an empty warehouse, storing 30 gives 70 and 30. If neither direction was named they point
    // somewhere harmlessly, as the check below stops the move. The caller must hold the lock over
    // both sums.
    int32_t& from = toStore ? bag : warehouse;
    int32_t& to = toStore ? warehouse : bag;
    bool moved = false;
    if ((toStore || toBag) && amount > 0 && amount <= from) {
        from -= static_cast<int32_t>(amount);
        to += static_cast<int32_t>(amount);
        moved = true;
        what = std::string(toStore ? "stored " : "fetched ") + std::to_string(amount) + " " + kind +
               (toStore ? " in the warehouse" : " from the warehouse");
    } else {
        // The client moved it already: it takes back what the server holds.
        what = std::string("refused the ") + kind + " move";
        for (const std::string& a : rec.m_Args)
            what += " " + a;
    }
    what += " (bag " + std::to_string(bag) + ", warehouse " + std::to_string(warehouse) + ")";
    return moved;
}

}  // namespace

bool SFakeWorld::AnswerStoreBindMoney(SFakeGameServer& server, const SFakeRecord& rec, std::string& what)
{
    if (!rec.m_IsNamedCall || rec.m_NameCrc != SFakeGameServer::NameCrc("StoreBG"))
        return false;
    bool stored = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        stored = FakeMoveMoney(rec, m_BindMoney, m_BindWarehouse, "bound money", what);
    }
    // The record goes out after a refusal too. The client has already moved the money on its side,
    // so the server's figures are what sets it right again. AnswerStoreMoney follows the same
    // rule.
    server.SendRecord(BindMoneyRecord());
    return stored;
}

bool SFakeWorld::AnswerGemRoom(SFakeGameServer& server, const SFakeRecord& rec, std::string& what)
{
    if (!rec.m_IsNamedCall || rec.m_NameCrc != SFakeGameServer::NameCrc(kFakeGemRoomCall))
        return false;
    // Opens further cells of the gem room, at least one and at most as many as are left. With 3 of
    // 5 opened, a request for 2 passes and one for 3 is refused as a whole.
    long cells = 0;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!rec.m_ArgsOk || rec.m_Args.size() != 1 || !ArgNumber(rec, 0, cells) || cells < 1 ||
            cells > kFakeGemRoomMore - m_GemRoomOpened) {
            what = "refused to open gem room cells:";
            for (const std::string& a : rec.m_Args)
                what += " " + a;
            return false;
        }
        m_GemRoomOpened += static_cast<int32_t>(cells);
        what = "opened " + std::to_string(cells) + " more gem room cells (" + std::to_string(m_GemRoomOpened) + " opened)";
    }
    // The number sent is what was added by this request, not the total opened so far.
    server.SendRecord(SFakeScriptCall(kFakeS2CGemRoom, {static_cast<int32_t>(cells)}));
    return true;
}

bool SFakeWorld::AnswerStoreMoney(SFakeGameServer& server, const SFakeRecord& rec, std::string& what)
{
    if (!rec.m_IsNamedCall || rec.m_NameCrc != SFakeGameServer::NameCrc("StoreG"))
        return false;
    bool stored = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        stored = FakeMoveMoney(rec, m_Money, m_Warehouse, "money", what);
    }
    server.SendRecord(MoneyRecord());
    return stored;
}

// Puts an item into the bag and rewrites the caller's copy to show where it ended up. After
// joining a stack the copy is that whole stack, id and count included, so the caller can send it
// as it stands. False leaves both the bag and the copy unchanged.
bool SFakeWorld::TakeIntoBag(SFakeItem& item)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (SFakeItem& held : m_Items)
        if (held.m_Place == 1 && ItemKind(held) == ItemKind(item) && held.m_Count + item.m_Count <= kFakeStack) {
            held.m_Count = static_cast<uint16_t>(held.m_Count + item.m_Count);
            item = held;
            return true;
        }
    // A stack takes the new item whole or not at all; one that does not fit is not divided but
    // gets the lowest free cell. Items in other places do not block a bag cell of the same number.
    for (uint8_t col = 0; col < kFakeBagCells; ++col) {
        bool taken = false;
        for (const SFakeItem& held : m_Items)
            taken = taken || (held.m_Place == 1 && held.m_Col == col);
        if (taken)
            continue;
        item.m_Place = 1;
        item.m_Col = col;
        m_Items.push_back(item);
        return true;
    }
    return false;
}

// Sorts the bag in the server's state and sends no record; the new order is only reported in what.
// Only the value 1 is accepted.
bool SFakeWorld::AnswerArrange(const SFakeRecord& rec, std::string& what)
{
    if (!rec.m_IsNamedCall || !rec.m_ArgsOk || rec.m_NameCrc != SFakeGameServer::NameCrc("ReqArange") ||
        rec.m_Args.size() != 1 || rec.m_Args[0] != "i:1")
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<SFakeItem> bag;
    std::vector<SFakeItem> rest;
    for (const SFakeItem& item : m_Items)
        (item.m_Place == 1 ? bag : rest).push_back(item);
    // The bag is put in cell order first, because m_Items is in order of arrival and the merging
    // below favours whatever comes first. This way the stack in the lower cell is the one that is
    // filled, and its id survives.
    std::stable_sort(bag.begin(), bag.end(), [](const SFakeItem& a, const SFakeItem& b) { return a.m_Col < b.m_Col; });
    // Each partial stack takes from the later ones of its kind; emptied ones go.
    for (size_t i = 0; i < bag.size(); ++i)
        for (size_t j = i + 1; j < bag.size() && bag[i].m_Count < kFakeStack; ++j) {
            if (ItemKind(bag[j]) != ItemKind(bag[i]) || bag[j].m_Count == 0 || bag[j].m_Count >= kFakeStack)
                continue;
            // Takes what the later stack has or what the earlier one has room for, whichever is
            // less. With room for 5, a later stack of 3 gives all 3 and is removed afterwards,
            // while one of 8 gives 5 and keeps 3.
            const uint16_t moved = std::min<uint16_t>(bag[j].m_Count, static_cast<uint16_t>(kFakeStack - bag[i].m_Count));
            bag[i].m_Count = static_cast<uint16_t>(bag[i].m_Count + moved);
            bag[j].m_Count = static_cast<uint16_t>(bag[j].m_Count - moved);
        }
    bag.erase(std::remove_if(bag.begin(), bag.end(), [](const SFakeItem& i) { return i.m_Count == 0; }), bag.end());
    // Kinds end up side by side and the fuller stack of a kind comes first. The sort is stable, so
    // equal stacks keep their earlier order and the result can be predicted.
    std::stable_sort(bag.begin(), bag.end(), [](const SFakeItem& a, const SFakeItem& b) {
        return ItemKind(a) != ItemKind(b) ? ItemKind(a) < ItemKind(b) : a.m_Count > b.m_Count;
    });
    what = "arranged the bag:";
    for (size_t i = 0; i < bag.size(); ++i) {
        // The cells are handed out again from 0 without gaps. This must come after the emptied
        // stacks were removed, or they would still take up cells.
        bag[i].m_Col = static_cast<uint8_t>(i);
        what += " cell " + std::to_string(i) + " item " + std::to_string(bag[i].m_Id) + " x" +
                std::to_string(bag[i].m_Count);
    }
    rest.insert(rest.end(), bag.begin(), bag.end());
    m_Items = rest;
    return true;
}

bool SFakeWorld::AnswerVipGift(SFakeGameServer& server, const SFakeRecord& rec, std::string& what)
{
    if (!rec.m_IsNamedCall || !rec.m_ArgsOk || rec.m_NameCrc != SFakeGameServer::NameCrc("ReqVipGift") ||
        rec.m_Args.size() != 1)
        return false;
    // Gifts are a bit set with level n at bit n - 1, so level 3 is the value 4. The request must
    // name the role's own level, and its bit must still be clear.
    const std::string level = "i:" + std::to_string(kFakeVipLevel);
    uint32_t gifts = 0;
    SFakeBytes money;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (rec.m_Args[0] != level || (m_VipGifts & 1u << (kFakeVipLevel - 1)) != 0) {
            what = "refused the VIP gift " + rec.m_Args[0] + ": not the role's level, or taken";
            return false;
        }
        m_VipGifts |= 1u << (kFakeVipLevel - 1);
        m_Money += kFakeVipGiftMoney;
        gifts = m_VipGifts;
        // The money record is built inside the lock, so it shows the sum right after the gift and
        // matches the copied bits. It is sent once the lock is gone.
        money = SFakeMoney(m_Money, m_Warehouse, 0);
    }
    server.SendRecord(SFakePlayerAttr(kFakeAttrVipGifts, static_cast<int32_t>(gifts)));
    server.SendRecord(money);
    what = "gave the gift of VIP level " + std::to_string(kFakeVipLevel) + ": " + std::to_string(kFakeVipGiftMoney) +
           " money";
    return true;
}

bool SFakeWorld::AnswerSwFight(SFakeGameServer& server, const SFakeRecord& rec, std::string& what)
{
    if (!rec.m_IsNamedCall || !rec.m_ArgsOk || rec.m_NameCrc != SFakeGameServer::NameCrc("ReqSwFight"))
        return false;
    bool fighting = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Each call flips the stance, with no value saying which one is wanted. Select clears it,
        // so a role enters at ease.
        m_Fighting = !m_Fighting;
        fighting = m_Fighting;
    }
    // The whole broadcast value is sent, not just the changed bit: the role's fixed bits are
    // combined with the fight bit each time, since sending the fight bit alone would clear the
    // others.
    server.SendRecord(SFakeNpcNumerics(
        m_Id, {{kFakeNumericBroadcast, kFakeRoleBroadcast | (fighting ? kFakeFightStateBit : 0)}}));
    what = fighting ? "the role takes its fight stance" : "the role stands at ease";
    return true;
}

bool SFakeWorld::WearCharm(SFakeGameServer& server, int32_t durability)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Gear)
            return false;
        // The durability is held twice, here for the worn charm and in the bag entry if it was
        // taken off. Both are set, so putting it on or off later does not bring back an older
        // value. Without the gear nothing is changed or sent.
        m_CharmDurability = durability;
        // Taken off, the charm lies among the bag's items.
        for (SFakeItem& item : m_Items)
            if (item.m_Id == kFakeCharmId)
                item.m_Durability = durability;
    }
    return server.SendRecord(SFakeItemAttr(kFakeCharmId, 1, durability));
}

void SFakeWorld::SetKeepsThrown(bool on)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_KeepsThrown = on;
}

void SFakeWorld::SetGear(bool on)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Gear = on;
}

bool SFakeWorld::GetCharmGemSet()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_CharmGem;
}

bool SFakeWorld::AnswerChat(SFakeGameServer& server, const SFakeRecord& rec, std::string& what)
{
    if (rec.m_ChatSubId != 0)
        return false;
    // The role's own line comes back under its name and in the channel it was said in. If the
    // record cannot be sent the answer is false and nothing is reported.
    if (!server.SendRecord(SFakeChatLine(GetRole(), rec.m_ChatChannel, rec.m_ChatText)))
        return false;
    what = "the role's line in channel " + std::to_string(rec.m_ChatChannel);
    return true;
}

bool SFakeWorld::AnswerCompound(SFakeGameServer& server, const SFakeRecord& rec, std::string& what)
{
    if (!rec.m_IsNamedCall || rec.m_NameCrc != SFakeGameServer::NameCrc(kFakeCraftCall))
        return false;
    // The entry starts at -1 so that a value that cannot be read does not pass as entry 0. The 11
    // values are counted here, so the two crafting methods may index up to 10 without checking
    // again.
    long entry = -1;
    if (!rec.m_ArgsOk || rec.m_Args.size() != 11 || !ArgNumber(rec, 0, entry) || (entry != 0 && entry != 1)) {
        what = "refused a crafting request that is not one of the smithy's entries 0 and 1";
        return false;
    }
    return entry == 0 ? CraftRuby(server, rec, what) : CraftCharm(server, rec, what);
}

bool SFakeWorld::CraftRuby(SFakeGameServer& server, const SFakeRecord& rec, std::string& what)
{
    long ore = 0;
    if (!ArgNumber(rec, 2, ore)) {
        what = "refused a ruby's crafting request without its ore";
        return false;
    }
    SFakeItem ruby;
    std::vector<SFakeBytes> out;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The chosen stack must lie in the bag and be iron ore of level 1; the id alone is not
        // enough, as the client could name any item. Both the amount and the money are checked
        // before either is touched.
        const auto held = std::find_if(m_Items.begin(), m_Items.end(), [ore](const SFakeItem& i) {
            return i.m_Id == ore && i.m_Place == 1 && i.m_Genre == 2 && i.m_Detail == 1 && i.m_Level == 1;
        });
        if (held == m_Items.end() || held->m_Count < kFakeCraftOre || m_Money < kFakeCraftCost) {
            what = "refused to craft from item " + std::to_string(ore) +
                   ": no two iron ore in the bag or too little money";
            return false;
        }
        held->m_Count = static_cast<uint16_t>(held->m_Count - kFakeCraftOre);
        // The record is built while the iterator is still valid: the stack with its new count, or
        // its removal when it was used up. The erase comes after it.
        out.push_back(held->m_Count ? SFakeBagItem(*held, 0) : SFakeItemRemoved(held->m_Id, 1));
        if (!held->m_Count)
            m_Items.erase(held);
        m_Money -= kFakeCraftCost;
    }
    ruby.m_Id = kFakeCraftedId;
    ruby.m_Genre = kFakeRubyGenre;
    ruby.m_Detail = 1;
    ruby.m_Level = 1;
    if (!TakeIntoBag(ruby)) {
        what = "refused to craft: no room in the bag";
        return false;
    }
    out.push_back(MoneyRecord());
    // If the ruby joined a stack already in the bag, its id is now that stack's and its count the
    // total, so this record updates the stack instead of announcing a second item.
    out.push_back(SFakeBagItem(ruby, 0));
    for (const SFakeBytes& r : out)
        server.SendRecord(r);
    what = "crafted a ruby (item " + std::to_string(ruby.m_Id) + ") into bag cell " + std::to_string(ruby.m_Col) +
           " from two iron ore of item " + std::to_string(ore) + " for " + std::to_string(kFakeCraftCost) + " money";
    return true;
}

bool SFakeWorld::CraftCharm(SFakeGameServer& server, const SFakeRecord& rec, std::string& what)
{
    long src = 0;
    SFakeItem charm;
    std::vector<SFakeBytes> out;
    long herbId = 0;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Finds an item of the bag by id and genre and refuses id 0, which marks an empty choice.
        // It is a function rather than a single search because the ruby has to be looked up again
        // after the list has changed.
        const auto inBag = [this](long id, uint8_t genre) {
            return std::find_if(m_Items.begin(), m_Items.end(), [id, genre](const SFakeItem& i) {
                return id != 0 && i.m_Id == static_cast<uint32_t>(id) && i.m_Place == 1 && i.m_Genre == genre &&
                       i.m_Detail == 1 && i.m_Level == 1;
            });
        };
        const bool hasSrc = ArgNumber(rec, 1, src);
        auto ruby = hasSrc ? inBag(src, kFakeRubyGenre) : m_Items.end();
        // The herb may be any of the seven chosen items; nothing else may be chosen.
        auto herb = m_Items.end();
        bool other = false;
        // Values 2 to 8 are the seven choices; unreadable ones and 0 count as empty. The first
        // herb is taken, and a second one, or anything that is no herb of the bag, sets other and
        // thereby refuses the whole request. Choosing the same herb twice counts as a second one.
        for (size_t a = 2; a < 9; ++a) {
            long id = 0;
            if (!ArgNumber(rec, a, id) || id == 0)
                continue;
            const auto found = inBag(id, 1);
            if (found == m_Items.end() || herb != m_Items.end())
                other = true;
            else
                herb = found;
        }
        if (ruby == m_Items.end() || herb == m_Items.end() || other || m_Money < kFakeCharmCost) {
            what = "refused to craft a charm from item " + std::to_string(src) +
                   ": no ruby of the bag as its source, not one herb of the bag beside it, or too little money";
            return false;
        }
        herbId = static_cast<long>(herb->m_Id);
        herb->m_Count = static_cast<uint16_t>(herb->m_Count - 1);
        out.push_back(herb->m_Count ? SFakeBagItem(*herb, 0) : SFakeItemRemoved(herb->m_Id, 1));
        // The herb's cell may go first: find the ruby again before it goes.
        if (!herb->m_Count)
            m_Items.erase(herb);
        // Erasing an element makes the iterators at and behind it invalid, and the ruby may lie
        // behind the herb. The new search is bound to succeed, because both were found above,
        // their genres differ and the lock has been held throughout.
        ruby = inBag(src, kFakeRubyGenre);
        ruby->m_Count = static_cast<uint16_t>(ruby->m_Count - 1);
        out.push_back(ruby->m_Count ? SFakeBagItem(*ruby, 0) : SFakeItemRemoved(ruby->m_Id, 1));
        if (!ruby->m_Count)
            m_Items.erase(ruby);
        m_Money -= kFakeCharmCost;
    }
    charm.m_Id = kFakeCraftedCharmId;
    charm.m_Genre = 0;
    charm.m_Detail = 3;
    charm.m_Particular = 1;
    charm.m_Level = 1;
    charm.m_BaseValue = kFakeCraftedCharmMight;
    if (!TakeIntoBag(charm)) {
        what = "refused to craft: no room in the bag";
        return false;
    }
    out.push_back(MoneyRecord());
    out.push_back(SFakeBagItem(charm, 0));
    // The charm holds the ruby it was made of in the first of its gem slots.
    const SFakeItem gem = Ruby();
    // The call carries the charm's id, its number of gem slots and then the four template values
    // of the gem in the first slot. It has to follow the bag record, which is what makes the charm
    // known to the client.
    out.push_back(SFakeScriptCall(kFakeS2CGemSlots, {static_cast<int32_t>(charm.m_Id), kFakeCraftedCharmSlots,
                                                     gem.m_Genre, gem.m_Detail, gem.m_Particular, gem.m_Level}));
    for (const SFakeBytes& r : out)
        server.SendRecord(r);
    what = "crafted a charm (item " + std::to_string(charm.m_Id) + ") into bag cell " + std::to_string(charm.m_Col) +
           " from the ruby of item " + std::to_string(src) + " and a herb of item " + std::to_string(herbId) + " for " +
           std::to_string(kFakeCharmCost) + " money";
    return true;
}

bool SFakeWorld::AnswerInlay(SFakeGameServer& server, const SFakeRecord& rec, std::string& what)
{
    if (!rec.m_IsNamedCall || rec.m_NameCrc != SFakeGameServer::NameCrc(kFakeInlayCall))
        return false;
    long gear = 0, slot = -1, gem = 0;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The slot starts at -1, so an unreadable value cannot pass for slot 0. Only one
        // combination is accepted: the world's own charm and ruby, the first slot, and no gem set
        // yet.
        if (!rec.m_ArgsOk || rec.m_Args.size() != 3 || !ArgNumber(rec, 0, gear) || !ArgNumber(rec, 1, slot) ||
            !ArgNumber(rec, 2, gem) || !m_Gear || m_CharmGem || gear != kFakeCharmId || slot != 0 ||
            gem != kFakeRubyId) {
            what = "refused the inlay:";
            for (const std::string& a : rec.m_Args)
                what += " " + a;
            return false;
        }
        m_CharmGem = true;
    }
    const SFakeItem ruby = Ruby();
    // The ruby leaves the gem room as an item and comes back as part of the charm, told by its
    // template values. With m_CharmGem set, StateRecords keeps to this at later entries and sends
    // the inlay in place of the ruby.
    server.SendRecord(SFakeItemRemoved(kFakeRubyId, 0));
    server.SendRecord(SFakeScriptCall(kFakeS2CInlaid, {static_cast<int32_t>(kFakeCharmId), 0, ruby.m_Genre,
                                                       ruby.m_Detail, ruby.m_Particular, ruby.m_Level}));
    what = "set the ruby (item " + std::to_string(kFakeRubyId) + ") into slot 0 of the charm (item " +
           std::to_string(kFakeCharmId) + ")";
    return true;
}

void SFakeWorld::AddTask(uint32_t task)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // A task already held is not added again, so a single removal is enough to be rid of it and
    // the task state does not list it twice.
    if (std::find(m_Tasks.begin(), m_Tasks.end(), task) == m_Tasks.end())
        m_Tasks.push_back(task);
}

bool SFakeWorld::RemoveTask(uint32_t task)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto it = std::find(m_Tasks.begin(), m_Tasks.end(), task);
    if (it == m_Tasks.end())
        return false;
    m_Tasks.erase(it);
    return true;
}

bool SFakeWorld::HoldsTask(uint32_t task)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return std::find(m_Tasks.begin(), m_Tasks.end(), task) != m_Tasks.end();
}

bool SFakeWorld::AnswerAbandon(SFakeGameServer& server, const SFakeRecord& rec, std::string& what)
{
    if (!rec.m_IsNamedCall || !rec.m_ArgsOk || rec.m_NameCrc != SFakeGameServer::NameCrc("ReqAbandonT"))
        return false;
    const std::string arg = rec.m_Args.empty() ? std::string() : rec.m_Args[0];
    char* end = nullptr;
    // The end pointer stays null unless the value had the right prefix, which lets the check below
    // tell "not a number" apart from a parsed 0.
    const unsigned long long task = arg.size() > 2 && arg.compare(0, 2, "u:") == 0
                                        ? std::strtoull(arg.c_str() + 2, &end, 10)
                                        : 0;
    bool held = false;
    // The number must use up the whole text, so "u:12x" is refused. The range is checked before
    // the cast to 32 bits; without that, 4294967297 would become task 1 and take away the wrong
    // one.
    if (end && *end == '\0' && task > 0 && task <= UINT32_MAX) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const auto it = std::find(m_Tasks.begin(), m_Tasks.end(), static_cast<uint32_t>(task));
        held = it != m_Tasks.end();
        if (held)
            m_Tasks.erase(it);
    }
    if (!held) {
        what = "refused to take away task " + arg + ": the role holds no such task";
        return false;
    }
    server.SendRecord(SFakeTaskRemoved(static_cast<uint32_t>(task), kFakeTaskGivenUp, 0));
    what = "took away task " + std::to_string(task) + ", given up";
    return true;
}

// Only reports that an offer was put off. The tasks held are not changed and nothing is sent,
// since an offer not accepted was not held. The number is checked as strictly as in AnswerAbandon.
bool SFakeWorld::AnswerOfferPutOff(const SFakeRecord& rec, std::string& what)
{
    if (!rec.m_IsNamedCall || rec.m_NameCrc != SFakeGameServer::NameCrc("CancelRcv"))
        return false;
    const std::string arg = rec.m_ArgsOk && rec.m_Args.size() == 1 ? rec.m_Args[0] : std::string();
    char* end = nullptr;
    const unsigned long long task =
        arg.size() > 2 && arg.compare(0, 2, "u:") == 0 ? std::strtoull(arg.c_str() + 2, &end, 10) : 0;
    if (!end || *end != '\0' || task == 0 || task > UINT32_MAX) {
        what = "refused a put-off offer of " + std::to_string(rec.m_Args.size()) + " value(s)" +
               (rec.m_Args.empty() ? "" : " (" + rec.m_Args[0] + ")");
        return false;
    }
    what = "the offer of task " + std::to_string(task) + " put off";
    return true;
}

std::vector<SFakeBytes> SFakeWorld::StateRecords()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<SFakeBytes> out;
    // Only the entry's own state carries the first login; a later state (a map switch) does not.
    out.push_back(SFakeInfoSync(m_Exp, kFakeFatigue, m_Money, m_Created, m_FirstLogin ? 1 : 0, m_BindMoney));
    // Cleared as soon as it was sent, so this method changes state as well as reading it: calling
    // it a second time gives a different first record.
    m_FirstLogin = false;
    out.push_back(SFakeFatigue(kFakeFatigue, 0, 0));
    SFakeShortcut skill;
    skill.m_Type = 1;
    skill.m_Values[0] = 1;
    out.push_back(SFakeShortcuts({skill}));
    // Three skills go out: the main one, the rising one at its present level and the charged one,
    // which also gets a cell in the shortcut grid. Points and level come from the held state, so a
    // raise or a reset made earlier shows at the next entry.
    out.push_back(SFakeSkillList(1, 1, m_SkillPoints, {{kFakeRisingSkill, m_RisingSkillLevel}, {kFakeChargedSkill, 1}},
                                 {{kFakeChargedSkillCell, kFakeChargedSkill}}));
    out.push_back(SFakeFormation(m_Id));
    for (const SFakeItem& item : m_Items)
        out.push_back(SFakeBagItem(item, 0));
    if (m_Gear) {
        // A worn charm is in no list and has to be sent from here. One that was taken off lies
        // among m_Items and went out in the loop above, so sending it here again would put it in
        // two places.
        if (m_CharmWorn) {
            SFakeItem charm = Charm();
            charm.m_Durability = m_CharmDurability;
            out.push_back(SFakeBagItem(charm, 0));
        }
        const SFakeItem ruby = Ruby();
        // The ruby is either set in the charm or lying in the gem room, never both. The inlay
        // comes after the charm's own record, since the call refers to the charm by its id.
        if (m_CharmGem)
            out.push_back(SFakeScriptCall(kFakeS2CInlaid, {static_cast<int32_t>(kFakeCharmId), 0, ruby.m_Genre,
                                                           ruby.m_Detail, ruby.m_Particular, ruby.m_Level}));
        else
            out.push_back(SFakeBagItem(ruby, 0));
    }
    out.push_back(SFakeMoney(m_Money, m_Warehouse, 0));
    out.push_back(SFakeNpcNumerics(m_Id, {{kFakeNumericVip, kFakeVipLevel}}));
    out.push_back(SFakePlayerAttr(kFakeAttrVipGifts, static_cast<int32_t>(m_VipGifts)));
    out.push_back(SFakeTaskSync(m_Tasks));
    out.push_back(SFakeActivitySwitch(kFakeCampFireActivity, 1));
    // The start of the game closes the state, so that items, money, skills and tasks are already
    // there when play begins. A new kind of state belongs ahead of this line.
    out.push_back(SFakeStartGame());
    return out;
}
