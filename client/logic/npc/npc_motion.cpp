/*
 * Decodes binary motion files into SNpcMotion records and answers lookups on them. Load walks the
 * rows of npcfigures.txt, reads each figure's file into one reused buffer for ParseFigureFile,
 * then reads the move lines for ParseMoveLines; both hand the single bodies to ParseBody. Figure
 * records live in the m_Pool deque while the figure blocks hold plain pointers into it, so a
 * record has to stay in place as long as the set lives. Animation names become action ids through
 * the table from SGetNpcAniCfgTable, which must be there before Load runs.
 */
#include "client/logic/npc/npc_motion.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "client/core/client_cfg_data.h"
#include "file/sfile.h"
#include "file/tab_file.h"

namespace {

// Built byte by byte, low byte first, so p may be unaligned and the host's byte order does not
// matter: 2C 01 00 00 gives 300. The caller makes sure that four bytes are left.
int32_t ReadI32(const uint8_t* p)
{
    // Each byte is widened to unsigned first, because a byte shifted by 24 as a signed int could
    // run into the sign bit.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void WriteI32(uint8_t* p, int32_t v)
{
    // Going through unsigned gives the two's complement bytes of a negative value: -2 is stored as
    // FE FF FF FF.
    const auto u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}

// A name field of 64 bytes: up to its terminator, never past the field.
std::string ReadName(const uint8_t* p)
{
    const void* end = std::memchr(p, 0, 64);
    // A field without a terminator yields all 64 bytes. Callers check that a whole 68-byte header
    // is left before they read a name.
    const size_t len = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - p) : 64;
    return std::string(reinterpret_cast<const char*>(p), len);
}

// At most MAX_FILE bytes of the file; false when it cannot be opened.
bool ReadMotionFile(const std::string& path, std::vector<uint8_t>& out)
{
    SFile file;
    if (!file.Open(path.c_str()))
        return false;
    uint32_t size = file.GetSize();
    if (size == SFile::kInvalid)
        size = 0;
    // A longer file is cut here without an error; the parsers' bounds checks then drop what no
    // longer fits.
    if (size > SNpcMotionSet::MAX_FILE)
        size = SNpcMotionSet::MAX_FILE;
    out.resize(size);
    uint32_t got = 0;
    // A failed read still answers true, with an empty buffer that both parsers turn away by its
    // size.
    if (size > 0 && !file.Read(out.data(), size, &got))
        got = 0;
    // Shrinks to what was really read, so the zeros from the first resize are not parsed as data
    // after a short read.
    out.resize(got);
    file.Close();
    return true;
}

// Bytes an entry takes: its header and its declared body, never past the end.
size_t EntrySpan(size_t left, int32_t bodyLen)
{
    // A negative length takes everything that is left, which ends the caller's walk after this
    // entry.
    if (bodyLen < 0)
        return left;
    // The header is 64 name bytes and 4 length bytes. The sum is made in 64 bits so it cannot
    // wrap; with 120 bytes left, a body length of 100 asks for 168 and gets 120. Callers pass at
    // least 68 bytes, so span - 68 never goes below zero.
    const uint64_t span = 68u + static_cast<uint64_t>(static_cast<uint32_t>(bodyLen));
    return span > left ? left : static_cast<size_t>(span);
}

}  // namespace

// The offset counts bytes and is not checked: it must lie in 0..SIZE - 4. Offsets such as 45 and
// 54 are not multiples of four, which the bytewise read allows.
int32_t SMotionSkillDmgKeyFrame::GetInt(int32_t offset) const { return ReadI32(m_Bytes + offset); }
void SMotionSkillDmgKeyFrame::SetInt(int32_t offset, int32_t value) { WriteI32(m_Bytes + offset, value); }

// Low byte first and then taken as signed, so FF FF gives -1. A hit from a version 1 file ends
// before this offset and reads 0 here until it is set.
int16_t SMotionSkillDmgKeyFrame::GetDmgParam() const
{
    return static_cast<int16_t>(static_cast<uint16_t>(m_Bytes[OFS_DMG_PARAM] | m_Bytes[OFS_DMG_PARAM + 1] << 8));
}

void SMotionSkillDmgKeyFrame::SetDmgParam(int16_t value)
{
    const auto u = static_cast<uint16_t>(value);
    m_Bytes[OFS_DMG_PARAM] = static_cast<uint8_t>(u);
    m_Bytes[OFS_DMG_PARAM + 1] = static_cast<uint8_t>(u >> 8);
}

// The new set starts with one reference, which belongs to the caller.
ILogicCfg* SNpcMotionSetCreator::CreateCfg() { return new (std::nothrow) SNpcMotionSet(m_Root); }

int SNpcMotionSet::Release()
{
    // The result is kept in a local because m_Ref no longer exists after the delete, and because
    // one atomic decrement lets just one caller see 0.
    const int left = --m_Ref;
    if (left == 0)
        delete this;
    return left;
}

// Everything is decoded into locals, and the target is written only after the last check has
// passed. A body is an 8-byte header and four counted arrays: move keys, key frames, hits and
// words.
int32_t SNpcMotionSet::ParseBody(const uint8_t* data, size_t size, int32_t version, SNpcMotion& into)
{
    if (version != 1 && version != 2)
        return -1;
    const size_t hitSize = version == 1 ? SMotionSkillDmgKeyFrame::SIZE_V1 : SMotionSkillDmgKeyFrame::SIZE;
    size_t pos = 0;
    auto left = [&]() { return size - pos; };
    // A count word followed by count items of itemSize bytes; -1 when either does not fit.
    auto takeCount = [&](size_t itemSize) -> int64_t {
        if (left() < 4)
            return -1;
        const int32_t n = ReadI32(data + pos);
        pos += 4;
        // The product is made in 64 bits, so a huge count cannot wrap past the check. It also
        // bounds the vectors sized from the count: 3 items of 28 bytes pass only with 84 bytes
        // left.
        if (n < 0 || static_cast<uint64_t>(n) * itemSize > left())
            return -1;
        return n;
    };
    if (size < 8)
        return -1;
    SNpcMotion m;
    m.m_StartCollisionMode = data[0];
    m.m_CollisionResponse = data[1];
    m.m_ChannelsOn = data[2];
    m.m_FrameCount = ReadI32(data + 3);
    // One byte carries two 4-bit values: 0x21 gives root motion 2 and second flag 1.
    m.m_RootMotion = data[7] >> 4;
    m.m_SecondFlag = data[7] & 0x0F;
    pos = 8;

    const int64_t n = takeCount(28);
    if (n < 0)
        return -1;
    std::vector<SMotionTransKeyFrame> keys(static_cast<size_t>(n));
    for (auto& k : keys) {
        // The seven words are stored in declaration order starting at m_Frame, so the struct's
        // members and the 28 above must change together with the file format.
        int32_t* w = &k.m_Frame;
        for (int i = 0; i < 7; ++i, pos += 4)
            w[i] = ReadI32(data + pos);
    }
    const int64_t mcount = takeCount(48);
    if (mcount < 0)
        return -1;
    std::vector<SMotionCtrlKeyFrame> frames(static_cast<size_t>(mcount));
    for (auto& f : frames) {
        // The same order rule holds here for twelve words from m_EndFrame on, 48 bytes in all.
        int32_t* w = &f.m_EndFrame;
        for (int i = 0; i < 12; ++i, pos += 4)
            w[i] = ReadI32(data + pos);
    }
    const int64_t k = takeCount(hitSize);
    if (k < 0)
        return -1;
    std::vector<SMotionSkillDmgKeyFrame> hits(static_cast<size_t>(k));
    for (auto& h : hits) {
        // A version 1 hit fills just 546 of the 566 bytes; clearing first leaves the last 20 at
        // zero.
        std::memset(h.m_Bytes, 0, sizeof h.m_Bytes);
        std::memcpy(h.m_Bytes, data + pos, hitSize);
        pos += hitSize;
    }
    const int64_t t = takeCount(4);
    if (t < 0)
        return -1;
    // Of the last array only the first word counts: the low half is the turn frame, the high half
    // the cancel frame. 0x000A0005 means turn at 5 and cancel from 10; an empty array gives 0 for
    // both.
    const uint32_t word = t >= 1 ? static_cast<uint32_t>(ReadI32(data + pos)) : 0u;

    int32_t moving = 0;
    // Absolute values are summed over all keys and axes, so 300 forward and 300 back make 600 and
    // count as moving although the character ends where it began.
    int64_t sum = 0;
    for (const auto& key : keys)
        sum += std::llabs(static_cast<long long>(key.m_Dx)) + std::llabs(static_cast<long long>(key.m_Dy)) +
               std::llabs(static_cast<long long>(key.m_Dz));
    if (sum > 500)
        moving = 1;
    // A hold key moves by velocity rather than by move keys, so it marks the motion as moving
    // whatever the sum is.
    for (const auto& f : frames)
        if (f.m_KeyMode == 1)
            moving = 1;

    for (auto& h : hits) {
        // A range of 12..0 becomes 12..12. The mover fires a hit at the middle of its range, which
        // would otherwise be frame 6.
        if (version == 1 && h.GetLastFrame() == 0)
            h.SetLastFrame(h.GetFirstFrame());
        const int32_t type = h.GetEffectType();
        if (type == 1) {
            if (h.m_Bytes[SMotionSkillDmgKeyFrame::OFS_EF_A] >= 2)
                h.m_Bytes[SMotionSkillDmgKeyFrame::OFS_EF_A] = 0;
        } else if (type == 2) {
            // The values are converted once, here, and rounded toward zero: 50 becomes 2. Readers
            // of the record get the divided values.
            h.SetInt(SMotionSkillDmgKeyFrame::OFS_EF_A, h.GetInt(SMotionSkillDmgKeyFrame::OFS_EF_A) / 20);
            h.SetInt(SMotionSkillDmgKeyFrame::OFS_EF_B, h.GetInt(SMotionSkillDmgKeyFrame::OFS_EF_B) / 20);
            h.SetInt(SMotionSkillDmgKeyFrame::OFS_EF_C, h.GetInt(SMotionSkillDmgKeyFrame::OFS_EF_C) / 400);
        }
        if (version == 2) {
            // A hit whose last frame has no key still gets an entry of zeros, which keeps the
            // positions of one body in step with its hits.
            SMotionSkillDmgStatFrame at{0, 0};
            const int32_t last = h.GetLastFrame();
            if (keys.size() <= 255 && last >= 0 && static_cast<size_t>(last) < keys.size()) {
                int64_t sx = 0;
                int64_t sy = 0;
                // The last frame serves as an index into the keys and is not matched with their
                // m_Frame: x steps of 5, 7 and 9 with a last frame of 1 give 12.
                for (int32_t i = 0; i <= last; ++i) {
                    sx += keys[static_cast<size_t>(i)].m_Dx;
                    sy += keys[static_cast<size_t>(i)].m_Dy;
                }
                at = {static_cast<int32_t>(sx), static_cast<int32_t>(sy)};
            }
            m.m_HitPos.push_back(at);
        }
    }

    int32_t turn = static_cast<int32_t>(word & 0xFFFFu);
    // The last frame; a count of none or below (the file's number, any value) turns at frame 0.
    if (turn == 0)
        turn = m.m_FrameCount > 0 ? m.m_FrameCount - 1 : 0;
    into.m_StartCollisionMode = m.m_StartCollisionMode;
    into.m_CollisionResponse = m.m_CollisionResponse;
    into.m_ChannelsOn = m.m_ChannelsOn;
    into.m_FrameCount = m.m_FrameCount;
    into.m_RootMotion = m.m_RootMotion;
    into.m_SecondFlag = m.m_SecondFlag;
    into.m_TurnFrame = static_cast<uint16_t>(turn);
    into.m_CancelFrame = static_cast<uint16_t>(word >> 16);
    // Appending lets several bodies build one record: the header fields come from the latest body,
    // while earlier keys keep their indices.
    into.m_MoveKeys.insert(into.m_MoveKeys.end(), keys.begin(), keys.end());
    into.m_KeyFrames.insert(into.m_KeyFrames.end(), frames.begin(), frames.end());
    into.m_Hits.insert(into.m_Hits.end(), hits.begin(), hits.end());
    into.m_HitPos.insert(into.m_HitPos.end(), m.m_HitPos.begin(), m.m_HitPos.end());
    return moving;
}

// After the version and the group count, each group has a name, an entry count and its entries. A
// truncated file keeps all that was parsed before the cut.
void SNpcMotionSet::ParseFigureFile(const uint8_t* data, size_t size, SFigureBlock& block, const SNpcAniCfgSet& ani)
{
    if (size < 8)
        return;
    const int32_t version = ReadI32(data);
    const int32_t groups = ReadI32(data + 4);
    size_t pos = 8;
    for (int32_t g = 0; g < groups && size - pos >= 68; ++g) {
        const int32_t group = ani.GetActionGroup(ReadName(data + pos).c_str());
        const int32_t entries = ReadI32(data + pos + 64);
        pos += 68;
        for (int32_t e = 0; e < entries; ++e) {
            if (size - pos < 68)
                return;
            const uint8_t* entry = data + pos;
            const int32_t bodyLen = ReadI32(entry + 64);
            const size_t span = EntrySpan(size - pos, bodyLen);
            // The position moves on before the entry is judged, so a skipped entry, or a whole
            // group without storage, still leads to the next one.
            pos += span;
            int32_t action = -1;
            // Group 1 has no storage: nothing reads it.
            if (group != 0 || !ani.GetActionId(ReadName(entry).c_str(), action) || action < 0 ||
                action >= NPC_ACTION_NUM)
                continue;
            const uint8_t* body = entry + 68;
            const size_t bodySize = span - 68;
            // This is the frame count at the offset ParseBody uses. Zero disables the action for
            // good: nothing clears the flag, so GetMotion answers null even if another entry
            // supplies a record.
            if (bodySize >= 7 && ReadI32(body + 3) == 0) {
                block.m_Flags[action][FLAG_DISABLED] = 1;
                continue;
            }
            // The first body of an action is parsed into a scratch record, so a failed one adds
            // nothing to the pool; later bodies extend the record already there.
            SNpcMotion scratch;
            SNpcMotion& target = block.m_Motions[action] ? *block.m_Motions[action] : scratch;
            const int32_t moving = ParseBody(body, bodySize, version, target);
            if (moving < 0)
                continue;
            if (!block.m_Motions[action]) {
                // Appending to a deque leaves its existing elements where they are; in a vector,
                // growth would leave the blocks' pointers dangling.
                m_Pool.push_back(std::move(scratch));
                block.m_Motions[action] = &m_Pool.back();
            }
            block.m_Flags[action][FLAG_MOVING] = static_cast<uint8_t>(moving);
        }
    }
}

// The version is at offset 0, the count at 72 and the first entry at 76; the bytes between version
// and count are not read.
void SNpcMotionSet::ParseMoveLines(const uint8_t* data, size_t size)
{
    if (size <= 75)
        return;
    const int32_t version = ReadI32(data);
    int32_t count = ReadI32(data + 72);
    // Every entry takes at least 68 bytes: a larger count cannot be in the file.
    const auto fit = static_cast<int32_t>((size - 76) / 68);
    if (count < 0)
        count = 0;
    if (count > fit)
        count = fit;
    // Sized once for every entry, so pointers from GetMoveLine are not moved by growth.
    // m_MoveLineCount says how many slots are filled: good A, bad B, good C give the indices 0, -1
    // and 1.
    m_MoveLines.assign(static_cast<size_t>(count), SNpcMotion());
    size_t pos = 76;
    for (int32_t e = 0; e < count; ++e) {
        if (size - pos < 68)
            return;
        const uint8_t* entry = data + pos;
        const size_t span = EntrySpan(size - pos, ReadI32(entry + 64));
        pos += span;
        const std::string name = ReadName(entry);
        // The first entry of a name wins, unlike figure actions, where later bodies are appended.
        if (m_MoveLineNames.count(name))
            continue;
        // A failed body keeps its name (later lines of that name stay skipped) but names no line:
        // its index goes to the next line.
        if (ParseBody(entry + 68, span - 68, version, m_MoveLines[static_cast<size_t>(m_MoveLineCount)]) >= 0)
            m_MoveLineNames[name] = m_MoveLineCount++;
        else
            m_MoveLineNames[name] = -1;
    }
}

bool SNpcMotionSet::Load(ILogicCfg* /*earlier*/)
{
    const SNpcAniCfgSet* ani = SGetNpcAniCfgTable();
    if (!ani)
        return false;
    STabRFile figures;
    if (!figures.Load((m_Root + "npcfigures.txt").c_str()))
        return false;
    // Figure 1 is in table row 3, so a table of 12 rows has 10 figures. With none, Load succeeds
    // without reading the move lines.
    const int32_t count = figures.GetHeight() - 2;
    if (count < 1)
        return true;
    // The figure index is the row's position, so a row without a resource name keeps an empty
    // block instead of shifting the figures after it.
    m_Figures.assign(static_cast<size_t>(count), SFigureBlock());
    m_FigureNames.assign(static_cast<size_t>(count), std::string());
    const int col = figures.FindCol("npc_figure_res");
    std::vector<uint8_t> bytes;
    for (int32_t r = 1; r <= count; ++r) {
        const char* res = nullptr;
        if (col < 1 || !figures.GetCell(r + 2, col, res) || !res || !*res)
            continue;
        m_FigureNames[static_cast<size_t>(r - 1)] = res;
        if (ReadMotionFile(m_Root + "motion/" + res + ".sct", bytes))
            ParseFigureFile(bytes.data(), bytes.size(), m_Figures[static_cast<size_t>(r - 1)], *ani);
    }
    if (ReadMotionFile(m_Root + "motion/moveline.sct", bytes))
        ParseMoveLines(bytes.data(), bytes.size());
    return true;
}

const SNpcMotion* SNpcMotionSet::GetMotion(int32_t figureIndex, int32_t actionId) const
{
    if (actionId < 0 || actionId >= NPC_ACTION_NUM || figureIndex < 1 || figureIndex > GetFigureCount())
        return nullptr;
    const SFigureBlock& block = m_Figures[static_cast<size_t>(figureIndex - 1)];
    if (block.m_Flags[actionId][FLAG_DISABLED])
        return nullptr;
    const SNpcMotion* m = block.m_Motions[actionId];
    return m && m->m_FrameCount != 0 ? m : nullptr;
}

// Unlike GetMotion, this looks at neither the disabled flag nor the record, so an action that
// GetMotion refuses can still answer 1.
int32_t SNpcMotionSet::GetMotionFlags(int32_t figureIndex, int32_t actionId) const
{
    if (actionId < 0 || actionId >= NPC_ACTION_NUM || figureIndex < 1 || figureIndex > GetFigureCount())
        return 0;
    return m_Figures[static_cast<size_t>(figureIndex - 1)].m_Flags[actionId][FLAG_MOVING];
}

const SNpcMotion* SNpcMotionSet::GetMotionByName(const char* figureName, const char* aniName) const
{
    const SNpcAniCfgSet* ani = SGetNpcAniCfgTable();
    if (!ani || !figureName || !*figureName)
        return nullptr;
    int32_t action = 0;
    if (!ani->GetActionId(aniName, action) || action == 0)
        return nullptr;
    // When rows share a resource name the first one answers. Empty names of skipped rows cannot
    // match, since an empty figureName was refused above.
    for (size_t i = 0; i < m_FigureNames.size(); ++i)
        if (m_FigureNames[i] == figureName)
            return GetMotion(static_cast<int32_t>(i) + 1, action);
    return nullptr;
}

const SNpcMotion* SNpcMotionSet::GetMoveLine(int32_t index) const
{
    // Bounded by the filled count and not by the vector's size, because slots of duplicate or
    // failed entries stay blank at the end.
    return index >= 0 && index < m_MoveLineCount ? &m_MoveLines[static_cast<size_t>(index)] : nullptr;
}

int32_t SNpcMotionSet::GetMoveLineIndex(const char* name) const
{
    if (!name || !*name)
        return -1;
    const auto it = m_MoveLineNames.find(name);
    return it == m_MoveLineNames.end() ? -1 : it->second;
}

SNpcMotionSet* SGetNpcMotionTable()
{
    // The cast also fails on null, so the configuration by name is asked both when no set is
    // installed and when it is of another class.
    if (auto* t = dynamic_cast<SNpcMotionSet*>(SGetNpcMotionSet()))
        return t;
    return SGetCfgAs<SNpcMotionSet>("MotionCfg");
}
