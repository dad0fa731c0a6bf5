// Writers of the motion fixtures: the animation name and group tables, the figure table and the
// binary motion files, all built by test code in the test's folder.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace npctest {

inline void PutI32(std::string& out, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((u >> (8 * i)) & 0xFF);
}

// A NUL-padded 64-byte name field.
inline std::string Name64(const std::string& name)
{
    std::string out = name.substr(0, 64);
    out.resize(64, '\0');
    return out;
}

// One motion body as the tools write it.
struct MotionBody {
    uint8_t m_Collide = 1;
    uint8_t m_Response = 0;
    uint8_t m_ChannelsOn = 1;
    int32_t m_Frames = 10;
    uint8_t m_Flags7 = 0x10;  // root motion in the high four bits
    std::vector<std::vector<int32_t>> m_Keys;    // frame, dx, dy, dz (3 spare words added)
    std::vector<std::vector<int32_t>> m_Ctrl;    // up to 12 words
    std::vector<std::string> m_Hits;             // raw hit bytes, padded to the version's size
    std::vector<int32_t> m_Tail{0};

    MotionBody& Key(int32_t frame, int32_t dx, int32_t dy, int32_t dz)
    {
        m_Keys.push_back({frame, dx, dy, dz});
        return *this;
    }
    // end, condition type, condition value, key mode, start, vx, vy, vz, ax, ay, az
    MotionBody& Ctrl(std::vector<int32_t> words)
    {
        m_Ctrl.push_back(std::move(words));
        return *this;
    }
    // A hit of the given first and last frame and effect words (type at 54, values at 58, 62, 66).
    MotionBody& Hit(int32_t first, int32_t last, int32_t type = 0, int32_t a = 0, int32_t b = 0, int32_t c = 0)
    {
        std::string h(566, '\0');
        auto put = [&h](size_t at, int32_t v) {
            std::string w;
            PutI32(w, v);
            h.replace(at, 4, w);
        };
        put(0, first);
        put(4, last);
        put(54, type);
        put(58, a);
        put(62, b);
        put(66, c);
        m_Hits.push_back(h);
        return *this;
    }
    std::string Bytes(int32_t version) const
    {
        std::string out;
        out += static_cast<char>(m_Collide);
        out += static_cast<char>(m_Response);
        out += static_cast<char>(m_ChannelsOn);
        PutI32(out, m_Frames);
        out += static_cast<char>(m_Flags7);
        PutI32(out, static_cast<int32_t>(m_Keys.size()));
        for (const auto& k : m_Keys)
            for (size_t i = 0; i < 7; ++i)
                PutI32(out, i < k.size() ? k[i] : 0);
        PutI32(out, static_cast<int32_t>(m_Ctrl.size()));
        for (const auto& k : m_Ctrl)
            for (size_t i = 0; i < 12; ++i)
                PutI32(out, i < k.size() ? k[i] : 0);
        PutI32(out, static_cast<int32_t>(m_Hits.size()));
        for (const auto& h : m_Hits)
            out += h.substr(0, version == 1 ? 546 : 566);
        PutI32(out, static_cast<int32_t>(m_Tail.size()));
        for (int32_t w : m_Tail)
            PutI32(out, w);
        return out;
    }
};

// An entry of a motion file: a name and its body bytes (length written before them).
inline std::string Entry(const std::string& name, const std::string& body)
{
    std::string out = Name64(name);
    PutI32(out, static_cast<int32_t>(body.size()));
    return out + body;
}

// A figure motion file of one group.
inline std::string FigureFile(int32_t version, const std::string& group, const std::vector<std::string>& entries)
{
    std::string out;
    PutI32(out, version);
    PutI32(out, 1);
    out += Name64(group);
    PutI32(out, static_cast<int32_t>(entries.size()));
    for (const auto& e : entries)
        out += e;
    return out;
}

inline std::string MoveLineFile(int32_t version, const std::vector<std::string>& entries)
{
    std::string out;
    PutI32(out, version);
    out.resize(72, '\0');
    PutI32(out, static_cast<int32_t>(entries.size()));
    for (const auto& e : entries)
        out += e;
    return out;
}

// Action id i is named "act<i>"; the groups are "body" (0) and "face" (1). Figures: one row per
// resource name (an empty name has no motion file).
inline void WriteAniTables(const std::string& root)
{
    std::string names = "name\r\nstring\r\n";
    for (int i = 0; i < 140; ++i)
        names += "act" + std::to_string(i) + "\r\n";
    znvtest::WriteFile(root + "/settings/npc/res/aniname.txt", names);
    znvtest::WriteFile(root + "/settings/npc/res/anigroup.txt",
                       "id\taction_group_name\r\nint\tstring\r\n1\tbody\r\n2\tface\r\n3\tbody\r\n");
}

// Every figure runs and walks runDistance units per step.
inline void WriteFigures(const std::string& root, const std::vector<std::string>& res, int32_t runDistance = 0)
{
    std::string t = "npc_figure_id\tnpc_figure_res\tnpc_figure_run_distance\tnpc_figure_walk_distance\r\n"
                    "int\tstring\tint\tint\r\n";
    for (size_t i = 0; i < res.size(); ++i)
        t += std::to_string(i + 1) + "\t" + res[i] + "\t" + std::to_string(runDistance) + "\t" +
             std::to_string(runDistance) + "\r\n";
    znvtest::WriteFile(root + "/settings/npc/npcfigures.txt", t);
}

inline void WriteSct(const std::string& root, const std::string& name, const std::string& bytes)
{
    znvtest::WriteFile(root + "/settings/npc/motion/" + name + ".sct", bytes);
}

}  // namespace npctest
