// The sample data root writer.
#include "tools/sample-data/sample_data.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/crc32.h"

#include "client/core/client_cfg_data.h"
#include "client/core/derived_cfg.h"
#include "client/core/ini_config.h"
#include "client/core/logic_cfg.h"
#include "client/core/small_text_tables.h"
#include "client/core/tab_config.h"
#include "client/core/text_filter.h"
#include "client/logic/map/instance_cfg.h"
#include "client/logic/map/map_cfg.h"
#include "client/logic/map/map_path_set.h"
#include "client/logic/map/map_template.h"
#include "client/logic/map/map_trap.h"
#include "client/logic/movie/movie_cfg.h"
#include "client/logic/npc/npc_cfg.h"
#include "client/logic/npc/npc_figure.h"
#include "client/logic/npc/npc_motion.h"
#include "client/logic/task/task_cfg.h"
#include "client/logic/item/item.h"
#include "client/logic/item/item_cfg.h"
#include "client/logic/item/player_shop_parts.h"
#include "client/logic/npc/npc_template.h"
#include "client/logic/npc/skill_hit.h"
#include "client/logic/npc/status.h"
#include "client/logic/player/missle_template.h"
#include "client/logic/player/skill_tables.h"
#include "client/logic/player/skill_template.h"
#include "client/logic/social/friend_mgr.h"
#include "client/logic/social/rank_cfg.h"
#include "client/logic/social/social_cfg.h"
#include "file/ini_file.h"
#include "file/sfile.h"
#include "tools/content/content_writer.h"
#include "tools/content/zip_writer.h"
#include "tools/sample-data/sample_lua.h"

namespace {

// The Lookout's post on the meadow: his spawn point and the revive point his AI runs back to.
constexpr int32_t kSampleWatchX = 2500, kSampleWatchY = 2300;

bool MakeDirs(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string part = path.substr(0, i);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

bool WriteText(const std::string& root, const std::string& relPath, const std::string& text) {
    std::string rel = relPath.compare(0, 2, "./") == 0 ? relPath.substr(2) : relPath;
    std::string full = root + "/" + rel;
    size_t slash = full.rfind('/');
    if (slash != std::string::npos && !MakeDirs(full.substr(0, slash))) return false;
    // A rewrite goes to a fresh file: one truncated in place is flushed by the file system when it
    // is closed, and the tables are edited many times over.
    std::remove(full.c_str());
    FILE* f = std::fopen(full.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// Little-endian words and NUL-padded 64-byte names of the figures' motion files.
void PutI32(std::string& out, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out += static_cast<char>((u >> (8 * i)) & 0xFF);
}

std::string Name64(const std::string& name)
{
    std::string out = name.substr(0, 64);
    out.resize(64, '\0');
    return out;
}

// One motion's body of a version 2 motion file: its collision mode and response, `frames` frames,
// its root-motion flag, its move and control keys as written (each list with its count), and the
// hits given as {first, last} frame.
std::string MotionBody(char collision, char response, int32_t frames, char rootMotion, const std::string& keys,
                       const std::vector<std::pair<int32_t, int32_t>>& hits)
{
    std::string body;
    body += collision;
    body += response;
    body += static_cast<char>(1);  // channels on
    PutI32(body, frames);
    body += rootMotion;
    body += keys;
    PutI32(body, static_cast<int32_t>(hits.size()));
    for (const auto& h : hits) {
        std::string hit(SMotionSkillDmgKeyFrame::SIZE, '\0');
        std::string word;
        PutI32(word, h.first);
        hit.replace(SMotionSkillDmgKeyFrame::OFS_FIRST, 4, word);
        word.clear();
        PutI32(word, h.second);
        hit.replace(SMotionSkillDmgKeyFrame::OFS_LAST, 4, word);
        hit[SSkillHitEntry::OFS_SHARE] = static_cast<char>(100 / hits.size());
        body += hit;
    }
    PutI32(body, 1);  // tail: turn frame 0 (the last frame)
    PutI32(body, 0);
    return body;
}

// A motion standing where it plays: no root motion, no move or control keys.
std::string MotionBody(int32_t frames, const std::vector<std::pair<int32_t, int32_t>>& hits)
{
    std::string keys;
    PutI32(keys, 0);  // move keys
    PutI32(keys, 0);  // control keys
    return MotionBody(1, 0, frames, 0, keys, hits);
}

// A jump's motion: the feet leave the ground over its first two frames, then one hold while the
// character is in the air carries the arc (rising by 15 a frame, 2 less each frame) and loops
// until the ground stops the fall; the frames after it are the landing.
std::string JumpMotionBody()
{
    std::string keys;
    PutI32(keys, 2);  // move keys: frame, dx, dy, dz, three spare words
    // The first step clears the 32 units a character may stand above the ground, so that the
    // character counts as in the air when the hold begins.
    const int32_t lifts[2][2] = {{0, 40}, {1, 20}};
    for (const auto& l : lifts) {
        PutI32(keys, l[0]);
        for (int32_t w : {0, 0, l[1], 0, 0, 0}) PutI32(keys, w);
    }
    PutI32(keys, 1);  // key frames: end, condition type 3 (in the air), value, mode 1 (hold), start,
                      // start velocity, acceleration per frame, spare
    for (int32_t w : {16, 3, 0, 1, 2, 0, 0, 16, 0, 0, -2, 0}) PutI32(keys, w);
    // Collision tested in three dimensions, the floor stopping a fall; the motion moves the character.
    return MotionBody(2, 2, 24, 0x10, keys, {});
}

// A charged cast's motion (action 45, named "charge"): the wind-up over its first frames, then one
// hold that always holds (frames 4 to 8 again and again) until the cast is let go, which jumps past
// it; the frames after it are the blow.
std::string ChargeMotionBody()
{
    std::string keys;
    PutI32(keys, 0);  // move keys
    PutI32(keys, 1);  // key frames: end, condition type 2 (always), value, mode 1 (hold), start,
                      // start velocity, acceleration per frame, spare
    for (int32_t w : {8, 2, 0, 1, 4, 0, 0, 0, 0, 0, 0, 0}) PutI32(keys, w);
    return MotionBody(1, 0, 20, 0, keys, {});
}

// The sample figure's motion file (version 2, group "body"): the run (action 3, named "run"), so
// that a character that runs plays its run cycle with the footsteps and the copies it leaves, and
// the cast (action 44, named "cast"), 24 frames with two hits, so that a fighter with the figure
// can act, and the charged cast (action 45, named "charge").
std::string SampleFigureMotions()
{
    // Two hits, as the animation's two, each half the blow: the flash landing at the animation's
    // frame 12, the bolt thrown from its frame 14. The motion counts 20 frames a second, the
    // animation 30: each hit comes well before the animation's, so that its foes are known when
    // the animation gets there.
    // And a knock-back flight (action 10, named "knock"), two seconds long, for a character the
    // server knocks back: it lands within the first and lies on until the Archer's missile ends.
    // And a jump (action 17, named "jump"), its arc in its own hold.
    // And a dodge (action 27, named "dodge"), three seconds long, for a character whose foe's blow
    // the server makes miss: it outlasts the Archer's missile, sent just after his dodge.
    const std::pair<const char*, std::string> motions[] = {{"run", MotionBody(20, {})},
                                                           {"cast", MotionBody(24, {{1, 3}, {3, 5}})},
                                                           {"charge", ChargeMotionBody()},
                                                           {"knock", MotionBody(40, {})},
                                                           {"dodge", MotionBody(60, {})},
                                                           {"jump", JumpMotionBody()}};
    std::string file;
    PutI32(file, 2);
    PutI32(file, 1);
    file += Name64("body");
    PutI32(file, static_cast<int32_t>(sizeof motions / sizeof motions[0]));
    for (const auto& m : motions) {
        file += Name64(m.first);
        PutI32(file, static_cast<int32_t>(m.second.size()));
        file += m.second;
    }
    return file;
}

// A text cell without a real value: empty where the client runs the cell as a script.
std::string FillerText(const std::string& column)
{
    std::string lower(column);
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const bool script = lower.find("action") != std::string::npos || lower.find("script") != std::string::npos;
    return script ? "" : "sample";
}

// Name row, updatable-flag row and one data row of a declared table.
// `texts` replaces the data row's cells of the first columns, where the table needs real values;
// `cells` replaces cells by column number.
std::string TabText(const STabConfigCreator& c, const std::vector<const char*>& texts = {},
                    const std::map<size_t, std::string>& cells = {}) {
    std::string names, flags, row;
    for (size_t i = 0; i < c.GetCols().size(); ++i) {
        const STabConfigCol& col = c.GetCols()[i];
        const char* sep = i ? "\t" : "";
        names += sep + col.m_Name;
        flags += std::string(sep) + "0";
        row += sep;
        const auto cell = cells.find(i);
        if (cell != cells.end())
            row += cell->second;
        else if (i < texts.size())
            row += texts[i];
        else
            row += col.m_Type == TABCFG_COL_INT ? "1" : col.m_Type == TABCFG_COL_FLOAT ? "1.5" : FillerText(col.m_Name);
    }
    return names + "\r\n" + flags + "\r\n" + row + "\r\n";
}

// The rows that put the local player into the sample world: map template 1 is the meadow with
// its music, a peaceful map that is no instance; character template 1 wears figure 1, the hero.
std::map<size_t, std::string> WorldCells(const std::string& table)
{
    if (table == "MapTemplate")
        return {{MAPT_NAME, "Meadow"},
                {MAPT_DESC, "Green grass round the Guide's pond"},
                {MAPT_RES_NAME, znvcontent::SampleWorld::kMap},
                {MAPT_TYPE, "0"},
                {MAPT_ISINSTANCE, "0"},
                {MAPT_FLAGS, "0"},
                {MAPT_SWAP_MUSIC, znvcontent::SampleWorld::kMusic}};
    if (table == "NpcFigure") {
        // The figure's hurt, pick, death and revive effects are the sample world's one effect.
        const std::string ef = znvcontent::SampleWorld::kEffect;
        // A run covers 30 units a step (600 a second) at the characters' full size. Head-info flags:
        // 1 the head info is shown, 4 the character casts its shadow (the player's too).
        return {{NPCFIG_RES, znvcontent::SampleWorld::kCharacter},
                {NPCFIG_RUN_DISTANCE, "30"},
                {NPCFIG_FLAG, "5"},
                {NPCFIG_HURT_EF, ef},
                {NPCFIG_PICK_EF, ef},
                {NPCFIG_DEATH_EF, ef},
                {NPCFIG_REVIVE_EF, ef}};
    }
    if (table == "NpcTemplate")
        return {{NPCTA_NAME, "Hero"}, {NPCTA_RES, "1"}, {NPCTA_RPSCALE, "0"}, {NPCTA_FIGURE_FLAG, "5"}};
    // The role's skills are one series, "Battle arts", learned with skill points (learn type 1),
    // which the skills panel shows with its icon; the other cells list no skill.
    if (table == "MainSkill") {
        std::map<size_t, std::string> cells = {{MAINSERIES_NAME, "Battle arts"},
                                               {MAINSERIES_ICON, "set:ZnvSession image:Gold"},
                                               {MAINSERIES_LEARNTYPE, "1"}};
        for (size_t i = 0; i < MAINSERIES_SKILLS; ++i)
            cells[MAINSERIES_SKILL + i] = i < 5 ? std::to_string(i + 1) : "0";
        return cells;
    }
    // The first target's reward is marked taken by task 2's done count (task 1 is the Guide's).
    if (table == "TaskTargetReward")
        return {{STargetRewardCfg::COL_TASK_ID, "2"}};
    return {};
}

std::string IniText(const SIniConfigCreator& c) {
    std::string text;
    for (const SIniConfigSectionDec& s : c.GetSections()) {
        text += "[" + s.m_Name + "]\r\n";
        for (const SIniConfigKeyValDec& k : s.m_Keys)
            text += k.m_Name + "=" + (k.m_Type == INICFG_KEY_STR ? "sample" : "1") + "\r\n";
    }
    return text;
}

// Every regular file below folder, by path relative to it.
void ListTree(const std::string& folder, const std::string& prefix, std::vector<std::string>* out)
{
    DIR* d = opendir(folder.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string full = folder + "/" + name, rel = prefix.empty() ? name : prefix + "/" + name;
        struct stat st;
        if (lstat(full.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            ListTree(full, rel, out);
        else if (S_ISREG(st.st_mode))
            out->push_back(rel);
    }
    closedir(d);
}

void RemoveTree(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        std::vector<std::string> names;
        if (DIR* d = opendir(path.c_str())) {
            while (dirent* e = readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
            closedir(d);
        }
        for (const std::string& n : names) RemoveTree(path + "/" + n);
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

bool ReadWhole(const std::string& path, std::string* out)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out->clear();
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// A 7z archive of the given files (archive name -> content).
bool Write7z(const std::string& path, const std::map<std::string, std::string>& files)
{
    archive* a = archive_write_new();
    if (!a) return false;
    bool ok = archive_write_set_format_7zip(a) == ARCHIVE_OK && archive_write_open_filename(a, path.c_str()) == ARCHIVE_OK;
    for (auto it = files.begin(); ok && it != files.end(); ++it) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, it->first.c_str());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, static_cast<la_int64_t>(it->second.size()));
        ok = archive_write_header(a, e) == ARCHIVE_OK;
        if (ok && !it->second.empty())
            ok = archive_write_data(a, it->second.data(), it->second.size()) == static_cast<la_ssize_t>(it->second.size());
        archive_entry_free(e);
    }
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok;
}

// A table with one data row of zeros and empty texts but for the given cells.
std::string ZeroRowText(const STabConfigCreator& c, const std::map<size_t, std::string>& cells)
{
    std::string names, flags, row;
    for (size_t i = 0; i < c.GetCols().size(); ++i) {
        const std::string sep = i ? "\t" : "";
        names += sep + c.GetCols()[i].m_Name;
        flags += sep + "0";
        const auto cell = cells.find(i);
        row += sep + (cell != cells.end() ? cell->second : c.GetCols()[i].m_Type == TABCFG_COL_STR ? "" : "0");
    }
    return names + "\r\n" + flags + "\r\n" + row + "\r\n";
}

// Name row, flag row and data rows whose cells are given by column name; the others are 0 or
// empty. Empty when a name is no column of the table.
using SNamedCells = std::map<std::string, std::string>;
std::string ZeroRowsText(const STabConfigCreator& c, const std::vector<SNamedCells>& rows)
{
    std::string names, flags, text;
    const std::vector<STabConfigCol>& cols = c.GetCols();
    for (size_t i = 0; i < cols.size(); ++i) {
        names += (i ? "\t" : "") + cols[i].m_Name;
        flags += i ? "\t0" : "0";
    }
    for (const SNamedCells& row : rows) {
        size_t found = 0;
        for (size_t i = 0; i < cols.size(); ++i) {
            const auto cell = row.find(cols[i].m_Name);
            found += cell != row.end();
            text += (i ? "\t" : "") +
                    (cell != row.end() ? cell->second : cols[i].m_Type == TABCFG_COL_STR ? std::string() : "0");
        }
        if (found != row.size())
            return "";
        text += "\r\n";
    }
    return names + "\r\n" + flags + "\r\n" + text;
}

// Rewrites a table file of name row, flag row and data rows: the named column of every data row
// (or column N for "#N") takes the value (none when column is empty), and the first data row repeats up to rows rows.
bool EditTable(const std::string& path, const std::string& column, const std::string& value, size_t rows)
{
    std::string text;
    if (!ReadWhole(path, &text)) return false;
    std::vector<std::vector<std::string>> table;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        std::vector<std::string> cells;
        for (size_t c = 0;;) {
            const size_t tab = line.find('\t', c);
            cells.push_back(line.substr(c, tab == std::string::npos ? std::string::npos : tab - c));
            if (tab == std::string::npos) break;
            c = tab + 1;
        }
        table.push_back(cells);
        at = end + 2;
    }
    if (table.size() < 3) return false;
    if (!column.empty()) {
        // "#N" names column N.
        size_t col = column[0] == '#' ? std::stoul(column.substr(1)) : 0;
        while (column[0] != '#' && col < table[0].size() && table[0][col] != column) ++col;
        if (col == table[0].size()) return false;
        for (size_t r = 2; r < table.size(); ++r)
            if (col < table[r].size()) table[r][col] = value;
    }
    while (table.size() < rows + 2) table.push_back(table[2]);
    text.clear();
    for (const auto& cells : table) {
        for (size_t c = 0; c < cells.size(); ++c) text += (c ? "\t" : "") + cells[c];
        text += "\r\n";
    }
    const size_t slash = path.rfind('/');
    return WriteText(path.substr(0, slash), path.substr(slash + 1), text);
}

// Sets column N of data row index row of a table file (rows of cells split by tabs and CRLF).
bool EditTableCell(const std::string& path, size_t row, size_t column, const std::string& value)
{
    std::string text;
    if (!ReadWhole(path, &text)) return false;
    size_t at = 0;
    for (size_t line = 0; line < row + 2; ++line) {
        at = text.find("\r\n", at);
        if (at == std::string::npos) return false;
        at += 2;
    }
    for (size_t c = 0; c < column; ++c) {
        const size_t tab = text.find('\t', at);
        if (tab == std::string::npos || tab > text.find("\r\n", at)) return false;
        at = tab + 1;
    }
    size_t end = text.find_first_of("\t\r", at);
    if (end == std::string::npos) end = text.size();
    text.replace(at, end - at, value);
    const size_t slash = path.rfind('/');
    return WriteText(path.substr(0, slash), path.substr(slash + 1), text);
}

// The camera speeds the settings offer, by name and value: the UI reads them through the
// configuration helpers.
bool WriteCameraSpeeds(const std::string& root)
{
    SIniCtrl ini;
    const std::pair<const char*, int> speeds[] = {{"Slow", 30}, {"Normal", 50}, {"Fast", 80}};
    for (size_t i = 0; i < sizeof speeds / sizeof speeds[0]; ++i) {
        const std::string n = std::to_string(i);
        ini.WriteVal("CameraSpeed", ("Name" + n).c_str(), speeds[i].first);
        ini.WriteVal("CameraSpeed", ("Speed" + n).c_str(), speeds[i].second);
    }
    std::string text;
    ini.ToText(text);
    return WriteText(root, "./settings/ui/cameraspeed.ini", text);
}

// Grows a table to `rows` data rows with copies of its last row, each with its own id (row + 1) in
// its first cell.
bool AppendFillerRows(const std::string& path, size_t rows)
{
    std::string text;
    if (!ReadWhole(path, &text) || text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) return false;
    const size_t start = text.rfind("\r\n", text.size() - 3);
    if (start == std::string::npos) return false;
    const std::string last = text.substr(start + 2, text.size() - start - 4);
    const size_t tab = last.find('\t');
    if (tab == std::string::npos) return false;
    size_t have = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++have;
    if (have < 3) return false;
    for (size_t row = have - 2; row < rows; ++row) text += std::to_string(row + 1) + last.substr(tab) + "\r\n";
    const size_t slash = path.rfind('/');
    return WriteText(path.substr(0, slash), path.substr(slash + 1), text);
}

// The login and session movies, their table rows (movie 1 stays the data root's movie without a
// scene, which the sample skill's casts play), the marks' name and movie dialogue 1: the Guide's
// question and the role's answer, whose end calls the UI.
bool WriteMovieData(const std::string& root)
{
    // The login's backdrop (movie 2): the meadow seen from the path, with the three marks where the role
    // screen stands the roles (hidden characters named as the login scene's configuration says). It
    // holds at frame 5 until the role screen moves it, so the login screen rests.
    bool ok = WriteText(root, "./scripts/movie/2.lua", SSampleLua("./scripts/movie/2.lua"));
    // The session's cut-scene (movie 3, ordered by the server after the level): a double of the role
    // and the Guide on the meadow under two cameras the director cuts between, the brazier's sparkle,
    // the meadow's music, a subtitle, the logo as a title card and a script step. It holds at frame 60
    // where the Guide asks the player (movie dialogue 1); the answer lets it play on to its end. Each
    // role's keyframe scripts note the frame they ran at in MovieEnv.Seen.
    ok = WriteText(root, "./scripts/movie/3.lua", SSampleLua("./scripts/movie/3.lua")) && ok;
    // The glade's welcome (movie 4): a scene movie on the glade where the role stands, which the UI
    // loads with every setting when the role first arrives there.
    ok = WriteText(root, "./scripts/movie/4.lua", SSampleLua("./scripts/movie/4.lua")) && ok;
    const std::string movies = root + "/settings/other/movie.txt";
    ok = EditTable(movies, "", "", 4) && ok;
    for (size_t row = 1; row <= 3; ++row) {
        for (int32_t col = MOVIE_CFG_ID; col < MOVIE_CFG_COLUMN_COUNT; ++col) {
            const bool text = col == MOVIE_CFG_DESC || col == MOVIE_CFG_JUMP_ACTION || col == MOVIE_CFG_END_ACTION;
            ok = EditTableCell(movies, row, static_cast<size_t>(col), col == MOVIE_CFG_ID ? std::to_string(row + 1) : text ? "" : "0") && ok;
        }
    }
    // The cut-scene keeps the world's sounds (the map's music and its brook go on after it).
    ok = EditTableCell(movies, 2, MOVIE_CFG_FLAG, std::to_string(MOVIE_FLAG_KEEP_AUDIO)) && ok;
    // A new role's introduction films: 135 for the first two callings, 137 for the third, played at
    // the role's first entry. The table is read by row, so the rows up to them are fillers, each
    // with its own id.
    ok = WriteText(root, "./scripts/movie/135.lua", SSampleLua("./scripts/movie/135.lua")) && ok;
    ok = WriteText(root, "./scripts/movie/137.lua", SSampleLua("./scripts/movie/137.lua")) && ok;
    ok = AppendFillerRows(movies, 137) && ok;

    const std::string dialogs = root + "/settings/other/moviedialog.txt";
    const struct {
        const char* line;
        int npc;
    } lines[] = {{"Did you see the light over the brazier?", 5}, {"I saw it. Let us go on.", 0}};
    for (int32_t col = MOVIEDLG_ID; col < MOVIEDLG_COLUMN_COUNT; ++col) {
        std::string value = "0";
        if (col == MOVIEDLG_ENDSCRIPT) {
            value = "if SessionMovieDialogEnd then SessionMovieDialogEnd() end";
        } else if (col >= MOVIEDLG_STAGE) {
            const int32_t stage = (col - MOVIEDLG_STAGE) / 4, field = (col - MOVIEDLG_STAGE) % 4;
            const bool said = stage < 2;
            value = field == MOVIEDLG_STAGE_SUBTITLE ? (said ? lines[stage].line : "")
                    : field == MOVIEDLG_STAGE_NPC    ? std::to_string(said ? lines[stage].npc : 0)
                    : field == MOVIEDLG_STAGE_ACTION ? "-1"
                                                     : "0";
        } else if (col == MOVIEDLG_ID) {
            value = "1";
        }
        ok = EditTableCell(dialogs, 0, static_cast<size_t>(col), value) && ok;
    }

    // The login scene's marks are the movie's characters RoleStand0 to 2; its start is movie 2.
    std::string ini;
    ok = ReadWhole(root + "/settings/map/loginscence.ini", &ini) && ok;
    for (const auto& key : {std::make_pair("login_scene_movierole_predef", "RoleStand"),
                            std::make_pair("login_start_movie_id", "2"), std::make_pair("login_webstart_movie_id", "2")}) {
        const size_t at = ini.find(std::string("\n") + key.first + "=");
        if (at == std::string::npos) return false;
        const size_t end = ini.find("\r\n", at + 1);
        ini.replace(at + 1, end - at - 1, std::string(key.first) + "=" + key.second);
    }
    // The callings a new role chooses from, as the role creation names them.
    const char* const callings[] = {"Warrior", "Ranger", "Mystic"};
    for (int prof = 0; prof < 3; ++prof) {
        const std::string section = "[login_scence_prof_" + std::to_string(prof) + "_intro]";
        const size_t in = ini.find(section);
        const size_t at = in == std::string::npos ? in : ini.find("\nprofname=", in);
        if (at == std::string::npos) return false;
        const size_t end = ini.find("\r\n", at + 1);
        ini.replace(at + 1, end - at - 1, std::string("profname=") + callings[prof]);
    }
    ok = WriteText(root, "./settings/map/loginscence.ini", ini) && ok;
    return ok;
}

// The strike away from the role: the Archer (template 8, the common AI) and the Scarecrow
// (template 7, no AI of its own); missile 1 flies straight 30 units a step for a second, shows its
// head while it flies and carries the sample world's effect.
bool WriteStrikeData(const std::string& root)
{
    const std::string npcs = root + "/settings/npc/npctemplate.txt";
    bool ok = true;
    ok = EditTableCell(npcs, 7, NPCTA_NAME, "Archer") && ok;
    ok = EditTableCell(npcs, 6, NPCTA_NAME, "Scarecrow") && ok;
    ok = EditTableCell(npcs, 6, NPCTA_AITYPE, "0") && ok;
    // Skill 2, the Archer's: the sample skill aimed at a foe (style 0, enemies that are not
    // players) within 400 units.
    const std::string skills = root + "/settings/skill/skilltemplate.txt";
    ok = EditTable(skills, "", "", 2) && ok;
    for (const auto& cell : std::vector<std::pair<int32_t, const char*>>{
             {SKILLT_ID, "2"}, {SKILLT_STYLE, "0"}, {SKILLT_TARGET, "2"}, {SKILLT_ATTACK_RADIUS, "400"}})
        ok = EditTableCell(skills, 1, static_cast<size_t>(cell.first), cell.second) && ok;
    const std::string missiles = root + "/settings/skill/missletemplate.txt";
    const std::vector<std::pair<int32_t, std::string>> cells = {
        {MISSLET_ID, "1"},          {MISSLET_DESC, "Arrow"},      {MISSLET_MOVE_KIND, "1"},
        {MISSLET_SPEED, "30"},      {MISSLET_LIFETIME, "20"},     {MISSLET_COLIDE_RANGE, "60"},
        {MISSLET_MAX_HITCOUNT, "1"}, {MISSLET_REPRESENT_FLAG, "8"}, {MISSLET_EF_1, znvcontent::SampleWorld::kEffect},
        {MISSLET_EF_0, ""},          {MISSLET_EF_2, ""},          {MISSLET_EF_3, ""},
        {MISSLET_EF_4, ""},          {MISSLET_EF_5, ""},          {MISSLET_COLIDE_CHGANGLE, ""},
        {MISSLET_COM_MOVELINE, ""}};
    for (const auto& cell : cells)
        ok = EditTable(missiles, "#" + std::to_string(cell.first), cell.second, 1) && ok;
    // Missile 2, "Mark": the server's homing mark on a character. Without speed it stays on its
    // target, hits nothing, never runs out and has no caster to stray from: only the server ends it.
    ok = EditTable(missiles, "", "", 2) && ok;
    const std::vector<std::pair<int32_t, std::string>> mark = {
        {MISSLET_ID, "2"},           {MISSLET_DESC, "Mark"},       {MISSLET_MOVE_KIND, "4"},
        {MISSLET_MOVE_STYLE, "0"},   {MISSLET_SPEED, "0"},         {MISSLET_ACCELERATE, "0"},
        {MISSLET_ACCELERATEEX, "0"}, {MISSLET_SPEEDMAX, "0"},      {MISSLET_SPEEDMIN, "0"},
        {MISSLET_LIFETIME, "-1"},    {MISSLET_ZSPEED, "0"},        {MISSLET_ZACCELERATION, "0"},
        {MISSLET_AUTOEXPLODE, "0"},  {MISSLET_COLIDE_RANGE, "0"},  {MISSLET_STARTWAITTIME, "0"},
        {MISSLET_REPRESENT_FLAG, "8"}, {MISSLET_IGNORE_BARRIER, "1"}, {MISSLET_FOLLOWHURTAWAY, "0"},
        {MISSLET_FOLLOWSKILLSTATE, "0"}, {MISSLET_MAX_FLYED_DIST, "0"}, {MISSLET_FOLLOW_RECHGINTERVAL, "4"},
        {MISSLET_FOLLOW_CHGANGLE_LIMIT, "0"}, {MISSLET_EF_1, znvcontent::SampleWorld::kEffect}, {MISSLET_EF_0, ""},
        {MISSLET_EF_2, ""},          {MISSLET_EF_3, ""},           {MISSLET_EF_4, ""},
        {MISSLET_EF_5, ""},          {MISSLET_COLIDE_CHGANGLE, ""}, {MISSLET_COM_MOVELINE, ""}};
    for (const auto& cell : mark)
        ok = EditTableCell(missiles, 1, static_cast<size_t>(cell.first), cell.second) && ok;
    return ok;
}

// What the session's fight, goods and orders need of the data: fight 1 on the meadow (its centre
// the spawn group "centre", the fighters listed by the server, the fight starting at once), the
// fighters' templates (players 289 to 291, partners 471 to 473), a bag of 24 cells and stacks of
// 20, and the server's script calls: S2C 1 plays a cut-scene, S2C 2 starts the fight's rounds.
// The sign-in calendar's activities: task 3, the camp fire, open every day from 00:00 to 23:59;
// task 4, the harvest fair of 1 January 2020, long closed; activity 1, the camp fire, starts daily
// at 18:30 (activity date type 0).
bool WriteActivityData(const std::string& root)
{
    const std::string tasks = root + "/settings/task/task.txt";
    bool ok = EditTable(tasks, "", "", 4);
    // Every task the role takes or loses tells the scripts, which keep the task tree by it.
    ok = EditTable(tasks, "#" + std::to_string(TASKCOL_DIREACTIVE), "0", 4) && ok;
    const struct {
        int row;
        const char *name, *type, *date, *time;
    } rules[] = {{2, "Camp fire", "1", "", "00:00-23:59"}, {3, "Harvest fair", "0", "2020-1-1", "10:00-12:00"}};
    ok = EditTableCell(tasks, 1, TASKCOL_ID, "2") && ok;
    // The Guide's task (task 1) is of series 1, the errands, which names its branch of the task
    // tracker.
    ok = EditTableCell(tasks, 0, TASKCOL_GROUP, "1") && ok;
    ok = EditTableCell(root + "/settings/task/taskseries.txt", 0, 1, "Errands") && ok;
    // Each task tells the scripts as it comes and goes, so the task tracker follows it however it
    // came (a dialogue, a VIP card, the list sent at an entry).
    for (size_t row = 0; row < 4; ++row)
        ok = EditTableCell(tasks, row, TASKCOL_DIREACTIVE, "0") && ok;
    for (const auto& r : rules) {
        ok = EditTableCell(tasks, static_cast<size_t>(r.row), TASKCOL_ID, std::to_string(r.row + 1)) && ok;
        ok = EditTableCell(tasks, static_cast<size_t>(r.row), TASKCOL_NAME, r.name) && ok;
        ok = EditTableCell(tasks, static_cast<size_t>(r.row), TASKCOL_DATETYPE, r.type) && ok;
        ok = EditTableCell(tasks, static_cast<size_t>(r.row), TASKCOL_DATEPARAM, r.date) && ok;
        ok = EditTableCell(tasks, static_cast<size_t>(r.row), TASKCOL_TIMEPARAM, r.time) && ok;
    }
    // The camp fire is an activity's task, which a VIP card may hand out directly. Published and
    // enabled, it is an activity the server switches on; open, it is recommended under the first
    // application entry at the role's own level, its short description beside it.
    const std::pair<size_t, const char*> fire[] = {{TASKCOL_CATEGORY, "3"}, {TASKCOL_FLAGS, "0"},
                                                   {TASKCOL_ENABLED, "1"},  {TASKCOL_PUBLISH, "1"},
                                                   {TASKCOL_APPTYPE, "1"},  {TASKCOL_RECOMMANDLV, "-1"},
                                                   {TASKCOL_TASK_SIMP_DESC, "Sit by the camp fire at dusk"}};
    for (const auto& c : fire)
        ok = EditTableCell(tasks, 2, c.first, c.second) && ok;
    const std::string activities = root + "/settings/player/activity.txt";
    const std::pair<size_t, const char*> cells[] = {
        {4, "Camp fire"}, {ACTCOL_DATE_TYPE, "0"}, {ACTCOL_BEGIN_DATE, ""}, {ACTCOL_BEGIN_TIME, "18|30"}};
    for (const auto& c : cells)
        ok = EditTableCell(activities, 0, c.first, c.second) && ok;
    return ok;
}

// The Guide's errand (task 5, of his series): word to the Herbalist (template 10, a dialogue
// character the server brings), whose talk is its step; done, it takes the role back to the Guide
// to hand it in (task flag bit 2 of its auto-run mask). The Guide's and the Herbalist's templates
// name where a walk to them goes (a spot beside each, z 1 as every walk's target). The Herbalist
// also keeps the meadow's post (function flag 1), where the game menu's Post walks the role.
bool WriteErrandData(const std::string& root)
{
    const std::string tasks = root + "/settings/task/task.txt";
    bool ok = EditTable(tasks, "", "", 5);
    const std::pair<size_t, const char*> errand[] = {{TASKCOL_ID, "5"},          {TASKCOL_NAME, "Word to the herbalist"},
                                                     {TASKCOL_FLAGS, "0"},       {TASKCOL_GROUP, "1"},
                                                     {TASKCOL_DIREACTIVE, "0"},  {TASKCOL_CATEGORY, "2"},
                                                     {TASKCOL_AUTORUNMASK, "4"}, {TASKCOL_TASKDONELIMIT, "1"}};
    for (const auto& c : errand)
        ok = EditTableCell(tasks, 4, c.first, c.second) && ok;
    const std::string npcs = root + "/settings/npc/npctemplate.txt";
    // No other character keeps the post, nor any other function: the templates' rows start without.
    ok = EditTable(npcs, "#" + std::to_string(NPCTA_FUNCTION), "0", 0) && ok;
    for (const auto& cell : std::vector<std::pair<int32_t, const char*>>{{NPCTA_NAME, "Herbalist"},
                                                                        {NPCTA_TYPE, "2"},
                                                                        {NPCTA_AITYPE, "0"},
                                                                        {NPCTA_RADIUS, "400"},
                                                                        {NPCTA_FORCE_USE_FIGUREFLAG, "1"},
                                                                        {NPCTA_FIGURE_FLAG, "7"},
                                                                        {NPCTA_FUNCTION, "1"},
                                                                        {NPCTA_NPC_AUTOPATH_FIX, "1,3250,3300,1"}})
        ok = EditTableCell(npcs, 9, static_cast<size_t>(cell.first), cell.second) && ok;
    ok = EditTableCell(npcs, 4, NPCTA_NPC_AUTOPATH_FIX, "1,3350,3200,1") && ok;
    return ok;
}

// The bell's peal (task 6): the meadow's bell rung in time, a task the server gives with the rings
// and times, and takes back done once they are rung.
bool WriteBellTaskData(const std::string& root)
{
    const std::string tasks = root + "/settings/task/task.txt";
    bool ok = EditTable(tasks, "", "", 6);
    const std::pair<size_t, const char*> bell[] = {{TASKCOL_ID, "6"},         {TASKCOL_NAME, "The bell's peal"},
                                                   {TASKCOL_FLAGS, "0"},      {TASKCOL_GROUP, "1"},
                                                   {TASKCOL_DIREACTIVE, "0"}, {TASKCOL_CATEGORY, "2"},
                                                   {TASKCOL_TASKDONELIMIT, "2"}};
    for (const auto& c : bell)
        ok = EditTableCell(tasks, 5, c.first, c.second) && ok;
    return ok;
}

// The assistant page's shortcuts, each run by its callback: the mail, the sign-in calendar and the
// rankings. The rankings: list 1, the meadow's heroes, under two labels whose columns come from
// row 1 of the column descriptions, with its reward; one score kind of the point ranks.
bool WriteAssistantAndRankData(const std::string& root)
{
    SCfgListCreators social;
    SFillSocialCfgCreators(social);
    const auto assistant = social.m_Creators.find("AssistantCfg");
    if (assistant == social.m_Creators.end() || !dynamic_cast<const STabConfigCreator*>(assistant->second))
        return false;
    const auto tab = [](const STabConfigCreator& c, const std::vector<SNamedCells>& rows) {
        const std::string text = ZeroRowsText(c, rows);
        return std::make_pair(std::string(c.GetPath()), text);
    };
    const char* const icon = "set:ZnvSession image:Frame";
    std::vector<std::pair<std::string, std::string>> files = {
        tab(*dynamic_cast<const STabConfigCreator*>(assistant->second),
            {{{"assistant_cfg_order", "1"}, {"assistant_cfg_funcname", "Mail"}, {"assistant_cfg_functype", "1"},
              {"assistant_cfg_funcicon", icon}, {"assistant_cfg_funcdesc", "Write to the Guide"},
              {"assistant_cfg_callback", "MainUI.OnMail"}, {"assistant_cfg_residue_time", "any time"}},
             {{"assistant_cfg_order", "2"}, {"assistant_cfg_funcname", "Sign-in"}, {"assistant_cfg_functype", "1"},
              {"assistant_cfg_funcicon", icon}, {"assistant_cfg_funcdesc", "Claim the day's reward"},
              {"assistant_cfg_callback", "MainUI.OnSignInPanel"}, {"assistant_cfg_residue_time", "today"}},
             {{"assistant_cfg_order", "3"}, {"assistant_cfg_funcname", "Rankings"}, {"assistant_cfg_functype", "2"},
              {"assistant_cfg_funcicon", icon}, {"assistant_cfg_funcdesc", "The meadow's best"},
              {"assistant_cfg_callback", "MainUI.OnRanks"}, {"assistant_cfg_residue_time", "weekly"}}}),
        tab(SGetRankColDesCreator(),
            {{{"rank_col_id", "1"}, {"rank_col_ui_type_0", "1"}, {"rank_col_name_0", "Rank"}, {"rank_col_width_scale_0", "20"},
              {"rank_col_strid_0", "17"}, {"rank_col_ui_type_1", "1"}, {"rank_col_name_1", "Name"},
              {"rank_col_width_scale_1", "50"}, {"rank_col_strid_1", "18"}, {"rank_col_ui_type_2", "1"},
              {"rank_col_name_2", "Level"}, {"rank_col_width_scale_2", "30"}, {"rank_col_strid_2", "19"}}}),
        tab(SGetRankListSetCreator(),
            {{{"ranklist_id", "1"}, {"ranklist_name", "Heroes"}, {"ranklist_desc", "The meadow's strongest"},
              {"ranklist_group_id", "1"}, {"ranklist_enable", "1"}, {"ranklist_type", "1"},
              {"ranklist_score_type_id", "1"}, {"ranklist_orderid", "1"}, {"ranklist_gains_id", "1"},
              {"ranklist_label_name_0", "Level"}, {"ranklist_label_score_type_id0", "1"}, {"ranklist_label_gains_id0", "1"},
              {"ranklist_label_col_des_0", "1"}, {"ranklist_label_name_1", "Fights"},
              {"ranklist_label_score_type_id1", "2"}, {"ranklist_label_col_des_1", "1"}}}),
        tab(SGetRankWrdSetCreator(),
            {{{"rankwrd_id", "1"}, {"rankwrd_desc", "A title for the best three"}, {"rankwrd_gains_title0", "Meadow hero"}}}),
        tab(SGetScoreTypeSetCreator(), {{{"rank_type", "1"}, {"rank_point_type", "1"}, {"rank_sort", "1"}}}),
    };
    bool ok = true;
    for (const auto& f : files)
        ok = !f.second.empty() && WriteText(root, f.first, f.second) && ok;
    return ok;
}

// The friend limit by level: twenty friends at every level the sample's roles reach.
bool WriteFriendLimits(const std::string& root)
{
    std::vector<SNamedCells> rows;
    for (int level = 1; level <= 20; ++level)
        rows.push_back({{"friend_limit_level", std::to_string(level)}, {"friend_limit_value", "20"}});
    const std::string text = ZeroRowsText(SGetFrdLimitCreator(), rows);
    return !text.empty() && WriteText(root, SGetFrdLimitCreator().GetPath(), text);
}

// The crafting: the smithy (shop 1), whose first entry is rule 1: two lumps of iron ore (the
// material the role carries, of any particular: an item takes its particular from its table row)
// pressed into a ruby, for 10 money of the bag and 1 fatigue; its second is rule 3, made from the
// items a player chooses: a ruby (the source) set with one healing herb into a charm of might, for
// 15 money (of the bag while nothing chosen is bound) and 1 fatigue, the two and nothing else (a
// perfect match); and the herbalist's bench (shop 2),
// a life-skill shop (type 2), whose one entry is rule 2: three healing herbs dried into one, which
// asks for a life skill the role has not learnt.
bool WriteCraftingData(const std::string& root)
{
    const std::string info = ZeroRowsText(SGetCompoundShopInfoCreator(),
                                          {{{"compound_shopid", "1"}, {"compound_shopname", "Smithy"},
                                            {"compound_shop_type", "1"}, {"compound_shop_desc", "The Guide's anvil"}},
                                           {{"compound_shopid", "2"}, {"compound_shopname", "Herbalist's bench"},
                                            {"compound_shop_type", "2"},
                                            {"compound_shop_desc", "Herbs dried and tied"}}});
    const std::string entries = ZeroRowsText(SGetCompoundShopLayout(),
                                             {{{"compound_shop_attr_rule_id", "1"}, {"compound_shop_attr_cost", "10"},
                                               {"compound_shop_attr_fatigue", "1"}, {"compound_shop_attr_tag", "Gems"},
                                               {"compound_shop_attr_rule_cost_rule", "0"}},
                                              {{"compound_shop_attr_rule_id", "3"}, {"compound_shop_attr_cost", "15"},
                                               {"compound_shop_attr_fatigue", "1"}, {"compound_shop_attr_tag", "Gear"},
                                               {"compound_shop_attr_rule_cost_rule", "2"}}});
    const std::string herbEntries =
        ZeroRowsText(SGetCompoundShopLayout(), {{{"compound_shop_attr_rule_id", "2"}, {"compound_shop_attr_cost", "5"},
                                                 {"compound_shop_attr_fatigue", "1"},
                                                 {"compound_shop_attr_tag", "Herbs"},
                                                 {"compound_shop_attr_rule_cost_rule", "0"}}});
    const std::string rules = ZeroRowsText(
        SGetCompoundRuleCreator(),
        {{{"item_compound_rule_id", "1"}, {"item_compound_rule_type", "1"}, {"item_compound_rule_sub_type", "2"},
          {"item_compound_rule_material_item_0", "2|1|-1|1|2"}, {"item_compound_rule_condition_type_0", "1"},
          {"item_compound_rule_result_item", "5,1,0,1"}, {"item_compound_rule_result_item_count", "1"},
          {"item_compound_rule_desc", "Press two lumps of iron ore into a ruby"},
          {"item_compound_rule_tips_desc", "The smith's oldest trick"}},
         {{"item_compound_rule_id", "2"}, {"item_compound_rule_type", "1"}, {"item_compound_rule_sub_type", "2"},
          {"item_compound_rule_material_item_0", "1|1|-1|1|3"}, {"item_compound_rule_condition_type_0", "1"},
          {"item_compound_rule_result_item", "1,1,0,1"}, {"item_compound_rule_result_item_count", "1"},
          {"item_compound_rule_desc", "Dry three healing herbs into one that keeps"},
          {"item_compound_rule_tips_desc", "Herbalism's first lesson"},
          {"item_compound_bindlifeskill_id", std::to_string(kSampleHerbalismSkill)},
          {"item_compound_bindlifeskill_lv", "1"}, {"item_compound_bindlifefecency", "2"}},
         {{"item_compound_rule_id", "3"}, {"item_compound_rule_type", "1"}, {"item_compound_rule_sub_type", "0"},
          {"item_compound_rule_src_item", "5|1|-1|1|1"}, {"item_compound_rule_material_item_0", "1|1|-1|1|1"},
          {"item_compound_rule_condition_type_0", "1"}, {"item_compound_rule_is_perfect_match", "1"},
          {"item_compound_rule_result_item", "0,3,1,1"}, {"item_compound_rule_result_item_count", "1"},
          {"item_compound_rule_desc", "Set a ruby in herb resin: a charm"},
          {"item_compound_rule_tips_desc", "The smith's gift to the guard"}}});
    return !info.empty() && !entries.empty() && !herbEntries.empty() && !rules.empty() &&
           WriteText(root, SGetCompoundShopInfoCreator().GetPath(), info) &&
           WriteText(root, SCompoundShopPath(1), entries) && WriteText(root, SCompoundShopPath(2), herbEntries) &&
           WriteText(root, SGetCompoundRuleCreator().GetPath(), rules);
}

// Armour set 1, the meadow guard's, to which the charm belongs.
bool WriteArmourSet(const std::string& root)
{
    SArmorsetCfgCreator sets;
    const std::string text = ZeroRowsText(sets, {{{"armorset_id", "1"}, {"armorset_name", "Meadow guard"},
                                                  {"armorset_desc", "The charm and gear of the meadow's guard"}}});
    return !text.empty() && WriteText(root, sets.GetPath(), text) &&
           EditTable(root + "/settings/item/val_atker.txt", "#" + std::to_string(ITEMT_ARMORSET_ID), "1", 1);
}

// Fight 2 is fight 1 that the client judges: its arrange function (user function 203) brings the
// role's partner to the role's side and calls the Bandit's lookout (template 9) to his, and its
// result function (204) reports the result. Its fighters act by themselves with skill 3, "Slash":
// the session skill as a basic skill (no cooldown, the fight's own choice of targets). The lookout,
// a monster without a skill of its own, falls to the first blow (its life curve gives 1 at every
// level). His AI (type 9, the watch at a post) answers only the bell's ring.
bool WriteJudgeFight(const std::string& root)
{
    const std::string npcs = root + "/settings/npc/npctemplate.txt";
    for (const auto& cell : std::vector<std::pair<int32_t, const char*>>{{NPCTA_NAME, "Lookout"},
                                                                        {NPCTA_TYPE, "1"},
                                                                        {NPCTA_AITYPE, "9"},
                                                                        {NPCTA_LIFE, "100"},
                                                                        {NPCTA_LIFE + 1, "0"},
                                                                        {NPCTA_LIFE + 2, "0"},
                                                                        {NPCTA_LIFE + 3, "1"},
                                                                        {NPCTA_FORCE_USE_FIGUREFLAG, "1"},
                                                                        {NPCTA_FIGURE_FLAG, "7"}})
        if (!EditTableCell(npcs, 8, static_cast<size_t>(cell.first), cell.second))
            return false;
    const std::string skills = root + "/settings/skill/skilltemplate.txt";
    bool ok = EditTable(skills, "", "", 3);
    for (const auto& cell : std::vector<std::pair<int32_t, const char*>>{{SKILLT_ID, "3"},
                                                                        {SKILLT_NAME, "Slash"},
                                                                        {SKILLT_DEF_USE_TYPE, "1"},
                                                                        {SKILLT_COMBAT_CD, "0"},
                                                                        {SKILLT_TIPS_DESC, "Strikes a foe"},
                                                                        {SKILLT_COMBAT_TARGETSEL_FUNC, "0"},
                                                                        {SKILLT_COMBAT_APPLYSEL_FUNC, "0"}})
        ok = ok && EditTableCell(skills, 2, static_cast<size_t>(cell.first), cell.second);
    const std::string path = root + "/" + SGetInstFightSetCreator().GetPath();
    const std::vector<STabConfigCol>& cols = SGetInstFightSetCreator().GetCols();
    const auto column = [&](const char* name) {
        return static_cast<size_t>(std::find_if(cols.begin(), cols.end(),
                                                [&](const STabConfigCol& c) { return c.m_Name == name; }) -
                                   cols.begin());
    };
    return ok && EditTable(path, "", "", 2) && EditTableCell(path, 1, column("inst_runtime_arrange_id"), "203") &&
           EditTableCell(path, 1, column("inst_off_rp_enter"), "204");
}

// Skill 4, "Rally": the role's second skill, outside its using slots and not its normal skill,
// which rises to level 2 for one skill point (its level-up share 1000 of the cost table's one
// point). It cheers the side on by 100 per cent at level 1 and 20 more a level, costs 6 energy a
// cast, is learned from the role's first level, and a reset of the skill points (special flag bit
// 9) takes it back to level 1, its point refunded.
bool WriteRisingSkill(const std::string& root)
{
    const std::string skills = root + "/settings/skill/skilltemplate.txt";
    bool ok = EditTable(skills, "", "", 4);
    for (const auto& cell : std::vector<std::pair<int32_t, const char*>>{{SKILLT_ID, "4"},
                                                                        {SKILLT_NAME, "Rally"},
                                                                        {SKILLT_DEF_USE_TYPE, "0"},
                                                                        {SKILLT_MAX_LV, "2"},
                                                                        {SKILLT_LVUP_PERCENT, "1000"},
                                                                        {SKILLT_NPCDAMAGE_PERCENT, "100"},
                                                                        {SKILLT_NPCDAMAGE_PERCENT_LV_SCALE, "20"},
                                                                        {SKILLT_TIPS_DESC, "Cheers the role's side on"},
                                                                        {SKILLT_ICON, "set:ZnvSession image:Skill"},
                                                                        {SKILLT_COST_VAL, "6"},
                                                                        {SKILLT_PLAYER_LV, "1"},
                                                                        {SKILLT_SPECIAL_FLAG, "512"}})
        ok = ok && EditTableCell(skills, 3, static_cast<size_t>(cell.first), cell.second);
    // The skill level table: reaching each level up to the third costs a point, and a reset gives a
    // skill back the points of the rows before the level it stands at.
    return ok && EditTable(root + "/settings/skill/skllrtcfg.txt", "skill_lv_costenergyp", "1", 3);
}

// Skill 5, "Gather": a charged skill (cast type 1) of the role's third using slot, cast on the role
// itself. Its cast motion (cast action 2) holds its wind-up while the slot is held; the release lets
// it go and the blow plays out. It cools for no time, strikes no foe chosen by a function and may
// not be cast on the move.
bool WriteChargedSkill(const std::string& root)
{
    const std::string skills = root + "/settings/skill/skilltemplate.txt";
    bool ok = EditTable(skills, "", "", 5);
    for (const auto& cell : std::vector<std::pair<int32_t, const char*>>{{SKILLT_ID, "5"},
                                                                        {SKILLT_NAME, "Gather"},
                                                                        {SKILLT_STYLE, "2"},
                                                                        {SKILLT_CASTTYPE, "1"},
                                                                        {SKILLT_CASTACION, "2"},
                                                                        {SKILLT_CANMOVECAST, "0"},
                                                                        {SKILLT_CONTICANCEL_COND, "0"},
                                                                        {SKILLT_DEF_USE_TYPE, "0"},
                                                                        {SKILLT_COMBAT_CD, "0"},
                                                                        {SKILLT_TIPS_DESC, "Held, it gathers; lifted, it strikes"},
                                                                        {SKILLT_COMBAT_TARGETSEL_FUNC, "0"},
                                                                        {SKILLT_COMBAT_APPLYSEL_FUNC, "0"}})
        ok = ok && EditTableCell(skills, 4, static_cast<size_t>(cell.first), cell.second);
    return ok;
}

// The glade's wisp (missile 3): a glimmer the client places itself in the glade's far corner, by
// the glade's spawn point 2; it hangs there for half a second, fades, and the point brings it back
// once the missile's revive time (60 frames, three seconds) has passed. Its head shows while it is out,
// for the interface to name it.
bool WriteGladeWisp(const std::string& root)
{
    const std::string missiles = root + "/settings/skill/missletemplate.txt";
    bool ok = EditTable(missiles, "", "", 3);
    const std::vector<std::pair<int32_t, std::string>> wisp = {
        {MISSLET_ID, "3"},           {MISSLET_DESC, "Wisp"},       {MISSLET_MOVE_KIND, "0"},
        {MISSLET_MOVE_STYLE, "0"},   {MISSLET_HIGHT, "80"},        {MISSLET_SPEED, "0"},
        {MISSLET_LIFETIME, "10"},    {MISSLET_COLIDE_RANGE, "0"},  {MISSLET_STARTWAITTIME, "0"},
        {MISSLET_REPRESENT_FLAG, "8"}, {MISSLET_IGNORE_BARRIER, "1"}, {MISSLET_REVIVETIME, "60"},
        {MISSLET_EF_1, znvcontent::SampleWorld::kEffect}, {MISSLET_EF_0, ""}, {MISSLET_EF_2, ""},
        {MISSLET_EF_3, ""},          {MISSLET_EF_4, ""},           {MISSLET_EF_5, ""},
        {MISSLET_COLIDE_CHGANGLE, ""}, {MISSLET_COM_MOVELINE, ""}, {MISSLET_EXCHG_ENABLE, "0"}};
    for (const auto& cell : wisp)
        ok = EditTableCell(missiles, 2, static_cast<size_t>(cell.first), cell.second) && ok;
    return ok;
}

std::string GladeWispSpawnRow()
{
    return ZeroRowText(SMapSpawnCfgCreatorImp(), {{MSPAWN_ID, "2"},
                                                  {MSPAWN_OBJTYPE, "1"},
                                                  {MSPAWN_OBJID, std::to_string(kWispTemplate)},
                                                  {MSPAWN_X, std::to_string(kWispX)},
                                                  {MSPAWN_Y, std::to_string(kWispY)},
                                                  {MSPAWN_COUNT, "1"},
                                                  {MSPAWN_INSTANCE_LV_LIMIT, "-1"},
                                                  {MSPAWN_INSTANCE_LV_LIMIT_MAX, "-1"},
                                                  {MSPAWN_NAME, "wisp"},
                                                  {MSPAWN_AUTOREBORN, "1"}});
}

// The glade's pilgrims (template 12), things of its scene (type 4) the client places and keeps
// itself: its spawn point 1 (style 2), the group "pilgrims", two of them around a spot left of the
// way in, off until a script calls them out (the glade's welcome, once played), and not placed
// again once they went. Its spawn point 2 is the wisp's (above).
bool WriteGladePilgrims(const std::string& root)
{
    const std::string npcs = root + "/settings/npc/npctemplate.txt";
    for (const auto& cell : std::vector<std::pair<int32_t, const char*>>{
             {NPCTA_NAME, "Pilgrim"}, {NPCTA_TYPE, "4"}, {NPCTA_AITYPE, "0"}})
        if (!EditTableCell(npcs, kPilgrimTemplate - 1, static_cast<size_t>(cell.first), cell.second))
            return false;
    const std::string wisp = GladeWispSpawnRow();
    return WriteText(root, "./settings/map/spawn/2.txt",
                     ZeroRowText(SMapSpawnCfgCreatorImp(), {{MSPAWN_ID, "1"},
                                                            {MSPAWN_OBJTYPE, "0"},
                                                            {MSPAWN_OBJID, std::to_string(kPilgrimTemplate)},
                                                            {MSPAWN_LV, "1"},
                                                            {MSPAWN_X, std::to_string(kPilgrimX)},
                                                            {MSPAWN_Y, std::to_string(kPilgrimY)},
                                                            {MSPAWN_DIR, "16384"},
                                                            {MSPAWN_RANGE, std::to_string(kPilgrimRange)},
                                                            {MSPAWN_COUNT, "2"},
                                                            {MSPAWN_INSTANCE_LV_LIMIT, "-1"},
                                                            {MSPAWN_INSTANCE_LV_LIMIT_MAX, "-1"},
                                                            {MSPAWN_NAME, kPilgrimGroup},
                                                            {MSPAWN_INITDISABLE, "1"},
                                                            {MSPAWN_AUTOREBORN, "0"},
                                                            {MSPAWN_STYLE, "2"}}) +
                         wisp.substr(wisp.find("\r\n", wisp.find("\r\n") + 2) + 2));
}

// The item mall's hood: a helm (equipment of kind 1) that covers figure part 1 of its wearer, so the
// mall lets the role try it on; herbs and ore cover no part.
bool WriteMallHood(const std::string& root)
{
    for (const char* table : {"medicine", "material"})
        if (!EditTable(root + "/settings/item/" + table + ".txt", "#" + std::to_string(ITEMT_FIGURE_PART), "-1", 1))
            return false;
    const std::string helms = root + "/settings/item/helm.txt";
    for (const auto& cell : std::vector<std::pair<int32_t, const char*>>{{ITEMT_NAME, "Meadow hood"},
                                                                         {ITEMT_PARTICULAR, "1"},
                                                                         {ITEMT_LEVEL, "1"},
                                                                         {ITEMT_FIGURE_PART, "1"},
                                                                         // Its figure: record 2 of the body part's table
                                                                         // for every profession and sex.
                                                                         {ITEMT_RES_PROF, "2"},
                                                                         {ITEMT_RES_PROF + 1, "2"},
                                                                         {ITEMT_RES_PROF + 2, "2"},
                                                                         {ITEMT_RES_PROF + 3, "2"},
                                                                         {ITEMT_RES_PROF + 4, "2"},
                                                                         {ITEMT_RES_PROF + 5, "2"},
                                                                         {ITEMT_REQPRO, "1.1.1.1"},
                                                                         {ITEMT_IMAGE, "set:ZnvSession image:Item"}})
        if (!EditTable(helms, "#" + std::to_string(cell.first), cell.second, 1))
            return false;
    return true;
}

bool WriteSessionData(const std::string& root)
{
    bool ok = WriteText(root, SGetInstFightSetCreator().GetPath(),
                        ZeroRowText(SGetInstFightSetCreator(),
                                    {{4, "2"}, {15, "1"}, {16, "centre"}, {90, "50"}, {92, "1"}}));
    // Spawn point 1, the meadow's gate: a Lookout (template 9) of level 3 facing the path (toward
    // growing x), whom the server brings there by the spawn point alone.
    const std::string gate = ZeroRowText(SMapSpawnCfgCreatorImp(), {{MSPAWN_OBJID, "9"},
                                                                    {MSPAWN_LV, "3"},
                                                                    {MSPAWN_X, std::to_string(kSampleWatchX)},
                                                                    {MSPAWN_Y, std::to_string(kSampleWatchY)},
                                                                    {MSPAWN_DIR, "0"},
                                                                    {MSPAWN_NAME, "gate"}});
    ok = WriteText(root, "./settings/map/spawn/1.txt",
                   ZeroRowText(SMapSpawnCfgCreatorImp(),
                               {{MSPAWN_X, std::to_string(znvcontent::SampleWorld::kFightX)},
                                {MSPAWN_Y, std::to_string(znvcontent::SampleWorld::kFightY)},
                                {MSPAWN_NAME, "centre"}}) +
                       gate.substr(gate.find("\r\n", gate.find("\r\n") + 2) + 2)) && ok;
    ok = EditTable(root + "/settings/npc/npctemplate.txt", "", "", 473) && ok;
    ok = WriteGladePilgrims(root) && ok;
    // The fight's focus character (template 348) wears a figure without a model file: a scene node
    // for the camera to look at, never drawn.
    ok = EditTableCell(root + "/settings/npc/npctemplate.txt", 347, NPCTA_RES, "2") && ok;
    // Templates 1, 4 and 6, which the roles of the three callings wear, are players': other
    // players' characters in the meadow are players' characters, and the meadow shows them (map
    // flag bit 14). Their moves are their players': no AI of their own walks them.
    // Another player's character is picked by a tap as well (the role's own never is), keeping the
    // head info and the shadow.
    for (const int row : {0, 3, 5}) {
        ok = EditTableCell(root + "/settings/npc/npctemplate.txt", row, NPCTA_TYPE, "0") && ok;
        ok = EditTableCell(root + "/settings/npc/npctemplate.txt", row, NPCTA_AITYPE, "0") && ok;
        ok = EditTableCell(root + "/settings/npc/npctemplate.txt", row, NPCTA_FORCE_USE_FIGUREFLAG, "1") && ok;
        ok = EditTableCell(root + "/settings/npc/npctemplate.txt", row, NPCTA_FIGURE_FLAG, "7") && ok;
    }
    ok = EditTableCell(root + "/settings/map/maptemplate.txt", 0, MAPT_FLAGS, "16384") && ok;
    // The Guide (template 5) is a dialogue character: a tap on him walks the role up to talk.
    ok = EditTableCell(root + "/settings/npc/npctemplate.txt", 4, NPCTA_TYPE, "2") && ok;
    ok = EditTableCell(root + "/settings/npc/npctemplate.txt", 4, NPCTA_NAME, "Guide") && ok;
    ok = EditTableCell(root + "/settings/npc/npctemplate.txt", 4, NPCTA_RADIUS, "400") && ok;
    // The Guide and the fighters can be picked by a tap (figure flag bit 1 is the model's pick flag),
    // and keep the shown head info and the shadow (1 and 4).
    for (const int row : {4, 288, 289, 290, 470, 471, 472}) {
        ok = EditTableCell(root + "/settings/npc/npctemplate.txt", row, NPCTA_FORCE_USE_FIGUREFLAG, "1") && ok;
        ok = EditTableCell(root + "/settings/npc/npctemplate.txt", row, NPCTA_FIGURE_FLAG, "7") && ok;
    }
    // The fight's foe (template 290, the Bandit's) drops row 1 when it falls: 50 experience, 30
    // money and a crystal, which the fight's end shows.
    ok = EditTableCell(root + "/settings/npc/npctemplate.txt", 289, NPCTA_DROP_N, "1") && ok;
    const std::string drops = root + "/settings/npc/npcdrop.txt";
    for (const auto& cell : std::vector<std::pair<int32_t, const char*>>{
             {NPCDROP_ID, "1"}, {NPCDROP_METHORD, "1"}, {NPCDROP_EXP, "50"}, {NPCDROP_MONEY, "30"}, {NPCDROP_CRYSTAL, "1"}})
        ok = EditTable(drops, "#" + std::to_string(cell.first), cell.second, 1) && ok;
    // The meadow's moon dust, resource 1, which the drop rules add to the Bandit's spoils by that
    // name; it flashes no effect as it is won.
    ok = EditTable(root + "/settings/item/resourcecfg.txt", "resource_name", "Moon dust", 1) && ok;
    ok = EditTable(root + "/settings/item/resourcecfg.txt", "resource_source_effect_id", "0", 1) && ok;
    // Every camera row of the fight (the in-fight rows and the opening ones from row 21) plays the
    // meadow's fight track in all three groups, from its first key point, around the fight's focus:
    // the track was laid out around the focus of a fight at the map's centre spawn, facing 0.
    const std::string cameras = root + "/settings/other/combatcameractrl.txt";
    using znvcontent::SampleWorld;
    for (int group = 0; group < 3; ++group) {
        const std::string prefix = "camera_combat_" + std::to_string(group) + "_";
        ok = EditTable(cameras, prefix + "resname", SampleWorld::kFightTrack, 1) && ok;
        ok = EditTable(cameras, prefix + "circlename", SampleWorld::kMap, 1) && ok;
        ok = EditTable(cameras, prefix + "routinename", "", 1) && ok;
        ok = EditTable(cameras, prefix + "pos_x", std::to_string(SampleWorld::kFightX), 1) && ok;
        ok = EditTable(cameras, prefix + "pos_y", std::to_string(SampleWorld::kFightY), 1) && ok;
        ok = EditTable(cameras, prefix + "pos_z", std::to_string(SampleWorld::kFightFocusRise), 1) && ok;
        ok = EditTable(cameras, prefix + "dir", "0", 1) && ok;
    }
    ok = EditTable(cameras, "", "", 24) && ok;
    // Configured sound 1 is the chime of a task taken, which the interface plays by its id.
    ok = EditTable(root + "/settings/other/audiocfg.txt", "audio_name", "audio/task.ogg", 1) && ok;
    // Sound 8 greets a new role as its introduction film ends (sounds 2 to 7 are the chime again).
    ok = EditTable(root + "/settings/other/audiocfg.txt", "", "", 8) && ok;
    ok = EditTableCell(root + "/settings/other/audiocfg.txt", 7, 0, "audio/welcome.ogg") && ok;
    // Sounds 9 and 10 are a glade pilgrim's prayer: the hymn that takes the glade's music while he
    // prays and the chant heard at the role until he is let go.
    ok = EditTable(root + "/settings/other/audiocfg.txt", "", "", 10) && ok;
    ok = EditTableCell(root + "/settings/other/audiocfg.txt", 8, 0, "music/glade_hymn.ogg") && ok;
    ok = EditTableCell(root + "/settings/other/audiocfg.txt", 9, 0, "audio/chant.ogg") && ok;
    // Shop 1 takes the bag's money, 10 a piece of its goods: the material the game server hands
    // over when they are bought (template 2,1,0,1), which the shop names.
    ok = EditTable(root + "/" + std::string(SGetBuySellInfoCreator().GetPath()).substr(2), "#" + std::to_string(BUYSELL_MONEYTYPE), "0", 1) && ok;
    ok = EditTable(root + "/" + SBuySellPath(1).substr(2), "#" + std::to_string(BUYSELL_ITEM_PRICE), "10", 1) && ok;
    ok = EditTable(root + "/" + SBuySellPath(1).substr(2), "#" + std::to_string(BUYSELL_ITEM_TEMPLATE), "2,1,0,1", 1) && ok;
    // The session's skill cools down for 30 s after a cast. It strikes at both hits of its cast
    // motion, every foe it chose taking each.
    ok = EditTable(root + "/settings/skill/skilltemplate.txt", "#" + std::to_string(SKILLT_COMBAT_CD), "30", 1) && ok;
    // It may be cast on the move: a role that casts it as it walks walks on, its upper body casting
    // over the walk of its legs.
    ok = EditTable(root + "/settings/skill/skilltemplate.txt", "#" + std::to_string(SKILLT_CANMOVECAST), "1", 1) && ok;
    ok = EditTable(root + "/settings/skill/skilltemplate.txt", "#" + std::to_string(SKILLT_NOTIFY_TRIGGER_FLAG), "3", 1) &&
         ok;
    // A plain cast (cast type 0): a finger lifted while it goes ends nothing; only the charged
    // skill below gathers and is let go.
    ok = EditTable(root + "/settings/skill/skilltemplate.txt", "#" + std::to_string(SKILLT_CASTTYPE), "0", 1) && ok;
    // Its name and what it does, as the interface tells them once the skill is aimed.
    ok = EditTable(root + "/settings/skill/skilltemplate.txt", "#" + std::to_string(SKILLT_NAME), "Whirl", 1) && ok;
    ok = EditTable(root + "/settings/skill/skilltemplate.txt", "#" + std::to_string(SKILLT_TIPS_DESC),
                   "Strikes every foe, twice", 1) && ok;
    ok = EditTable(root + "/settings/skill/skilltemplate.txt", "#" + std::to_string(SKILLT_TIPS_DESC_USER_ID), "0", 1) &&
         ok;
    // Its targets are chosen by user function 206 (every foe of the fight) and the ones it strikes
    // at each hit by 202 (in the order they lie from the caster's facing). 201 is the client's own:
    // the cost of a skill-point reset.
    ok = EditTable(root + "/settings/skill/skilltemplate.txt", "#" + std::to_string(SKILLT_COMBAT_TARGETSEL_FUNC), "206",
                   1) && ok;
    ok = EditTable(root + "/settings/skill/skilltemplate.txt", "#" + std::to_string(SKILLT_COMBAT_APPLYSEL_FUNC), "202",
                   1) && ok;
    // Its damage filter, 205, keeps each blow's forecast before it lands.
    ok = EditTable(root + "/settings/skill/skilltemplate.txt", "#" + std::to_string(SKILLT_DAMAGE_USE_FILTER), "205", 1) &&
         ok;
    // The skill's cast, affect and hurt effects are the sample world's effect.
    for (const int32_t col : {SKILLT_CAST_EF_NAME, SKILLT_AFFECT_EF_NAME, SKILLT_HURT_EF_NAME, SKILLT_HURT_AWAY_EFNAME})
        ok = EditTable(root + "/settings/skill/skilltemplate.txt", "#" + std::to_string(col),
                       znvcontent::SampleWorld::kEffect, 1) && ok;
    ok = EditTable(root + "/settings/item/medicine.txt", "item_attr_statck", "20", 1) && ok;
    // Every profession may use the herb, and no map of the sample forbids an item's use or a
    // skill's cast.
    ok = EditTable(root + "/settings/item/medicine.txt", "#" + std::to_string(ITEMT_REQPRO), "1.1.1.1", 1) && ok;
    for (const int32_t first : {MAPT_ITEM_LIMIT_CATE, MAPT_SKILL_LIMIT_CATE})
        for (int32_t i = 0; i < 5; ++i)
            ok = EditTable(root + "/settings/map/maptemplate.txt", "#" + std::to_string(first + i), "0", 1) && ok;
    ok = WriteStrikeData(root) && ok;
    ok = ok && WriteJudgeFight(root);
    ok = ok && WriteRisingSkill(root);
    ok = ok && WriteChargedSkill(root);
    // The roles' own templates lay no status on their characters when they fall.
    for (const int row : {0, 3, 5})
        ok = ok && EditTableCell(root + "/settings/npc/npctemplate.txt", row, NPCTA_BUFFID_ONDEATH, "0");
    ok = EditTable(root + "/settings/item/material.txt", "item_attr_statck", "20", 1) && ok;
    // The scenario's items by the names their chat links and tooltips show.
    ok = EditTable(root + "/settings/item/medicine.txt", "#" + std::to_string(ITEMT_NAME), "Healing herb", 1) && ok;
    ok = EditTable(root + "/settings/item/material.txt", "#" + std::to_string(ITEMT_NAME), "Iron ore", 1) && ok;
    // Their icons, what they are and what a shop gives for them, as their tooltips show.
    for (const auto& item : std::vector<std::vector<const char*>>{{"medicine", "Heals a little life", "5"},
                                                                  {"material", "A smith forges it", "3"}}) {
        const std::string table = root + "/settings/item/" + item[0] + ".txt";
        ok = EditTable(table, "#" + std::to_string(ITEMT_IMAGE), "set:ZnvSession image:Item", 1) && ok;
        ok = EditTable(table, "#" + std::to_string(ITEMT_INTRO), item[1], 1) && ok;
        ok = EditTable(table, "#" + std::to_string(ITEMT_SELLPRICE), item[2], 1) && ok;
        // Either may be thrown away from the bag.
        ok = EditTable(table, "#" + std::to_string(ITEMT_CANDISCARD), "1", 1) && ok;
    }
    // The role's gear: a charm (equipment of kind 3, which has one gem slot) that changes no part
    // of the wearer's figure, of 100 durability, and a ruby, the gem that fits it, giving its
    // wearer 5 of attribute 0.
    const std::string charm = root + "/settings/item/val_atker.txt";
    for (const auto& cell : std::vector<std::pair<int32_t, const char*>>{{ITEMT_NAME, "Charm of might"},
                                                                         {ITEMT_PARTICULAR, "1"},
                                                                         {ITEMT_LEVEL, "1"},
                                                                         {ITEMT_DURABILITY, "100"},
                                                                         {ITEMT_FIGURE_PART, "-1"},
                                                                         {ITEMT_BASEATTR_ID, "0"},
                                                                         {ITEMT_REQPRO, "1.1.1.1"},
                                                                         {ITEMT_EQUIPBIND, "1"},
                                                                         {ITEMT_USER_DEFINED_VAL, "1"},
                                                                         {ITEMT_IMAGE, "set:ZnvSession image:Item"}})
        ok = EditTable(charm, "#" + std::to_string(cell.first), cell.second, 1) && ok;
    // The charm's base attribute, the attribute table's first row, by the name its compare tip
    // shows; the wearer's own attributes (ids from 1) take nothing of it. The second row names the
    // guard the charm's appended attributes add.
    ok = EditTable(root + "/settings/item/itemattrtype.txt", "item_attr_type_name", "Might", 2) && ok;
    ok = EditTableCell(root + "/settings/item/itemattrtype.txt", 1, 0, "2") && ok;
    ok = EditTableCell(root + "/settings/item/itemattrtype.txt", 1, 1, "Guard") && ok;
    // The appended attribute set its template's own value names (set 1): 3 of might and 4 of
    // guard, its other four slots empty; its tooltip lists them.
    const std::string appended = root + "/settings/item/itemappendattr.txt";
    for (int32_t k = 0; k < 6; ++k) {
        const char* const ids[] = {"1", "2", "0", "0", "0", "0"};
        const char* const vals[] = {"3", "4", "0", "0", "0", "0"};
        ok = EditTable(appended, "item_appendattr_attr" + std::to_string(k) + "_id", ids[k], 1) && ok;
        ok = EditTable(appended, "item_appendattr_attr" + std::to_string(k) + "_val", vals[k], 1) && ok;
    }
    const std::string gems = root + "/settings/item/gems.txt";
    for (const auto& cell : std::vector<std::pair<int32_t, const char*>>{
             {ITEMT_NAME, "Ruby"}, {ITEMT_PARTICULAR, "0"}, {ITEMT_LEVEL, "1"}, {ITEMT_IMAGE, "set:ZnvSession image:Item"}})
        ok = EditTable(gems, "#" + std::to_string(cell.first), cell.second, 1) && ok;
    const std::string gemTemplates = root + "/settings/item/gem/template.txt";
    for (const auto& cell : std::vector<std::pair<const char*, const char*>>{{"gem_template_id", "5,1,0,1"},
                                                                             {"gem_template_attr", "0"},
                                                                             {"gem_template_attr_val", "5"},
                                                                             {"gem_template_image", "set:ZnvSession image:Item"}})
        ok = EditTable(gemTemplates, cell.first, cell.second, 1) && ok;
    // What a character throws down on the ground: a purse lying until it is picked up (as long as
    // a ground object may lie), flashing the sample effect where it is picked up.
    const std::string objs = root + "/settings/item/obj.txt";
    for (const auto& cell : std::vector<std::pair<const char*, std::string>>{
             {"obj_attr_name", "Coin purse"},
             {"obj_attr_lifetime", "3600"},
             {"obj_attr_represent", znvcontent::SampleWorld::kPurse},
             {"obj_attr_showef", ""},
             {"obj_attr_destroyef", znvcontent::SampleWorld::kEffect},
             {"obj_attr_select_ef", ""},
             {"obj_attr_picksound", ""},
             {"obj_attr_dropsound", znvcontent::SampleWorld::kPebble}})
        ok = EditTable(objs, cell.first, cell.second, 1) && ok;
    // Things of the first colour lying on the ground (the purse) give off the wisp's glow.
    std::string itemCfg;
    ok = ReadWhole(root + "/settings/item/itemcfg.ini", &itemCfg) && ok;
    const std::string glowKey = "\nitem_obj_color_ef_0=";
    const size_t glow = itemCfg.find(glowKey);
    if (glow == std::string::npos) return false;
    itemCfg.replace(glow + glowKey.size(), itemCfg.find("\r\n", glow) - glow - glowKey.size(), znvcontent::SampleWorld::kWisp);
    // A repair pays for each durability point lost 0.2 of money a colour step and 0.3 for the
    // colour and one more (in ten-thousandths).
    for (const auto& factor : std::vector<std::pair<std::string, const char*>>{{"item_repair_color_factor", "2000"},
                                                                               {"item_repair_base_factor", "3000"}}) {
        const std::string key = "\n" + factor.first + "=";
        const size_t at = itemCfg.find(key);
        if (at == std::string::npos) return false;
        itemCfg.replace(at + key.size(), itemCfg.find("\r\n", at) - at - key.size(), factor.second);
    }
    ok = WriteText(root, "./settings/item/itemcfg.ini", itemCfg) && ok;
    std::string ini;
    ok = ReadWhole(root + "/settings/player/playercfg.ini", &ini) && ok;
    const size_t at = ini.find("\nplayer_box_initsize=");
    if (at == std::string::npos) return false;
    const size_t end = ini.find("\r\n", at + 1);
    ini.replace(at + 1, end - at - 1, "player_box_initsize=24");
    // The warehouse's twelve cells open: what the role throws away waits in one to be got back.
    const size_t store = ini.find("\nplayer_store_initsize=");
    if (store == std::string::npos)
        ini += "player_store_initsize=12\r\n";
    else
        ini.replace(store + 1, ini.find("\r\n", store + 1) - store - 1, "player_store_initsize=12");
    ok = WriteText(root, "./settings/player/playercfg.ini", ini) && ok;
    // What each of the bag's cells costs to open, by its number: the 24 open at start nothing, the
    // next eight 20 money each, the last eight 40.
    std::string roomCosts = "bagspacecost_pos_id\tbagspacecost_pos_cost\r\n0\t0\r\n";
    for (int cell = 1; cell <= 40; ++cell)
        roomCosts += std::to_string(cell) + "\t" + std::to_string(cell <= 24 ? 0 : cell <= 32 ? 20 : 40) + "\r\n";
    ok = WriteText(root, "./settings/item/bagspacecost.txt", roomCosts) && ok;
    // A fatigue that tops at 100 at every level up to the tenth (and so beyond): room for a
    // friend's fatigue gift over the role's 80.
    std::string fatigueTop = "fatigue_player_level\tfatigue_value\tfatigue_lvrecovery\r\n0\t0\t0\r\n";
    for (int level = 1; level <= 10; ++level)
        fatigueTop += std::to_string(level) + "\t100\t1\r\n";
    ok = WriteText(root, "./settings/player/fatiguelevelcfg.txt", fatigueTop) && ok;
    // The Guide's round: patrol path 1 loops through four revive points of the meadow east of where
    // he stands, away from the role. The meadow's gate has a revive point of its own: a route to a
    // place ends at the revive point nearest to it when the walker is nearest to that one too, and
    // a role beyond the round would be led onto the round instead of to the gate. The round begins
    // at the meadow's camp, where the game menu's Camp walks the role. The ground lies at height 0
    // there, and a walk takes no place below height 1 for its goal: each point stands one unit over
    // it (a character put there settles onto the ground).
    const std::string height = std::to_string(znvcontent::SampleWorld::kStartHeight + 1);
    // The sixth, "Watch", is the Lookout's post by spawn point 1, where his AI runs back to.
    const int32_t points[][2] = {{3500, 3150}, {3750, 3150}, {3750, 3400}, {3500, 3400},
                                 {znvcontent::SampleWorld::kGateX, znvcontent::SampleWorld::kGateY},
                                 {kSampleWatchX, kSampleWatchY}};
    std::string revive;
    std::map<size_t, std::string> path = {{MPATHSET_ID, "1"}, {MPATHSET_MAP_ID, "1"}, {MPATHSET_END_TYPE, "0"},
                                          {MPATHSET_POINT_NUM, "4"}};
    for (int32_t i = 0; i < 6; ++i) {
        const std::string name = i == 0   ? std::string("Camp")
                                 : i < 4  ? "Round" + std::to_string(i + 1)
                                 : i == 4 ? std::string("Gate")
                                          : std::string("Watch");
        const std::string text = ZeroRowText(SMapReviveCfgCreatorImp(),
                                             {{MREVE_ID, std::to_string(i + 1)}, {MREVE_X, std::to_string(points[i][0])},
                                              {MREVE_Y, std::to_string(points[i][1])}, {MREVE_Z, height}, {MREVE_NAME, name}});
        // The names and flags once, then each point's row.
        revive += i == 0 ? text : text.substr(text.find("\r\n", text.find("\r\n") + 2) + 2);
        if (i < 4)
            path[MPATHSET_POINT_FIRST + 3 * i] = std::to_string(i + 1);
    }
    ok = WriteText(root, "./settings/map/revive/1.txt", revive) && ok;
    ok = WriteText(root, SGetMapPathSetCreator().GetPath(), ZeroRowText(SGetMapPathSetCreator(), path)) && ok;
    // The characters' AI (type 1, every template's): one that is talked to turns to the speaker.
    ok = WriteText(root, "./scripts/npc/preload_c.lua", SSampleLua("./scripts/npc/preload_c.lua")) && ok;
    ok = WriteText(root, "./scripts/npc/ai/1.lua", SSampleLua("./scripts/npc/ai/1.lua")) && ok;
    // The robot's AI (type 19, the player's fighters while the fight's Auto button is on).
    ok = WriteText(root, "./scripts/npc/ai/19.lua", SSampleLua("./scripts/npc/ai/19.lua")) && ok;
    // The lookout's watch (type 9): called off his post by the bell, he runs after the ringer and back.
    ok = WriteText(root, "./scripts/npc/ai/9.lua", SSampleLua("./scripts/npc/ai/9.lua")) && ok;
    // The glade (map template 2) beside the meadow: a peaceful map of a kind of its own (type 5,
    // whose characters stay shown, so the auto-path walks to its way in), reached through the
    // gates. Each map's trap 1 is a sphere on its gate that walking sets off: it calls a user
    // function that asks the server to take the role across.
    const std::string maps = root + "/settings/map/maptemplate.txt";
    ok = EditTable(maps, "", "", 2) && ok;
    ok = EditTableCell(maps, 1, MAPT_ID, "2") && ok;
    ok = EditTableCell(maps, 1, MAPT_NAME, "Glade") && ok;
    ok = EditTableCell(maps, 1, MAPT_DESC, "Golden grass past the meadow's gate") && ok;
    ok = EditTableCell(maps, 1, MAPT_RES_NAME, znvcontent::SampleWorld::kGlade) && ok;
    ok = EditTableCell(maps, 1, MAPT_TYPE, "5") && ok;
    // Wild land (category 2) that lies off the meadow: its parent map is the meadow.
    ok = EditTableCell(maps, 1, MAPT_CATE, "2") && ok;
    ok = EditTableCell(maps, 1, MAPT_PARENT_ID, "1") && ok;
    // One fight in its hollow (the first of its five fight columns; the test combat's), and the
    // camp fire (activity 3) is the activity it changes to.
    ok = EditTableCell(maps, 1, MAPT_INSTANCE_FIGHT + 1, "0") && ok;
    ok = EditTableCell(maps, 1, MAPT_ACTIVITY_AUTOCHG_ID, "3") && ok;
    // No music there: the glade's air sounds its wind instead.
    ok = EditTableCell(maps, 1, MAPT_SWAP_MUSIC, "") && ok;
    // The glade's hollow, the one instance of the sample: group 1 of the instance choice, at home
    // on the glade, whose one map is the glade itself, entered at the normal level with no task
    // before it and no fatigue; it has a hero level (level mask bit 2), open once the normal level
    // has a star. Its normal level may be entered three times a day. Its offer shows the group's
    // picture and description, the instance flagged new.
    ok = EditTableCell(maps, 1, MAPT_INSTANCE_LV + 0, "3") && ok;
    ok = EditTableCell(maps, 1, MAPT_INSTANCE_LV + 4, "0") && ok;
    ok = EditTableCell(maps, 1, MAPT_INSTANCE_FATIGUE, "0") && ok;
    ok = WriteText(root, SGetInstanceChoiceCreator().GetPath(),
                   ZeroRowText(SGetInstanceChoiceCreator(),
                               {{ICH_GROUP_ID, "1"}, {ICH_GROUP_ORDER, "1"}, {ICH_GROUP_NAME, "Glade hollow"},
                                {ICH_GROUP_MAPID, "2"}, {ICH_GROUP_DESC, "A quiet hollow past the glade's trees."},
                                {ICH_GROUP_IMAGE, "set:ZnvSession image:Task"},
                                {static_cast<size_t>(SInstChoiceSubCol(0, ICH_MAP_FLAG)), "New"},
                                {ICH_GROUP_MAPCOUNT, "1"}, {static_cast<size_t>(SInstChoiceSubCol(0, ICH_MAP_ID)), "2"},
                                {static_cast<size_t>(SInstChoiceSubCol(0, ICH_MAP_DESC)), "The hollow, as the Guide found it."},
                                {static_cast<size_t>(SInstChoiceSubCol(0, ICH_MAP_LVMASK)), "5"}})) && ok;
    using znvcontent::SampleWorld;
    const struct {
        int map, x, y, to;
    } gates[] = {{1, SampleWorld::kGateX, SampleWorld::kGateY, 2}, {2, SampleWorld::kGladeGateX, SampleWorld::kGladeGateY, 1}};
    // The tables' other user function columns hold 1: the gates' functions are 100 and the map's id.
    std::string userFuncs = "-- The user functions: 101 and 102 take the role to map 1 or 2 (the gates' traps).\r\nUserFunc = {}\r\n";
    const SMapTrapCfgCreatorImp trapCols;
    for (const auto& g : gates) {
        const std::string func = std::to_string(100 + g.to);
        std::vector<SNamedCells> traps = {{{"map_trap_id", "1"}, {"map_trap_x", std::to_string(g.x)},
                                           {"map_trap_y", std::to_string(g.y)}, {"map_trap_traprange", "150"},
                                           {"map_trap_name", "gate"}, {"map_trap_map_id", std::to_string(g.to)},
                                           {"map_trap_enter_status_id", func}, {"map_trap_style", "-1"}}};
        // The glade's shrine: a place of style 0, which no walk sets off; a pilgrim who has prayed
        // goes there as the nearest such place.
        if (g.map == 2)
            traps.push_back({{"map_trap_id", std::to_string(kShrineTrap)}, {"map_trap_x", std::to_string(kShrineX)},
                             {"map_trap_y", std::to_string(kShrineY)}, {"map_trap_traprange", std::to_string(kShrineRange)},
                             {"map_trap_name", "shrine"}, {"map_trap_style", "0"}});
        // The hollow's mouth: the glade's way into the hollow, chosen through the instance choice.
        if (g.map == 2)
            traps.push_back({{"map_trap_id", std::to_string(kHollowMouthTrap)}, {"map_trap_x", std::to_string(kHollowMouthX)},
                             {"map_trap_y", std::to_string(kHollowMouthY)},
                             {"map_trap_traprange", std::to_string(kHollowMouthRange)}, {"map_trap_name", "hollow"},
                             {"map_trap_map_id", "0"}, {"map_trap_inschoice_id", "1"}, {"map_trap_style", "1"}});
        const std::string text = ZeroRowsText(trapCols, traps);
        if (text.empty()) return false;
        ok = WriteText(root, "./settings/map/trap/" + std::to_string(g.map) + ".txt", text) && ok;
        userFuncs += "UserFunc[" + func + "] = function(npc) Me:ReqTrans(" + std::to_string(g.to) + ") end\r\n";
    }
    // 206 and 202 choose the session skill's targets, 205 filters its damage, 201 prices a reset of
    // the skill points.
    userFuncs += SSampleLua("./scripts/userfunc/skill_select.lua");
    // 203 and 204 bring the role's partner into the fight the client judges and report its result.
    userFuncs += SSampleLua("./scripts/userfunc/judge_fight.lua");
    // The foes' drop rules fill the Bandit's spoils.
    userFuncs += SSampleLua("./scripts/userfunc/drop_rules.lua");
    ok = WriteText(root, "./scripts/userfunc/preload_c.lua", userFuncs) && ok;
    ok = WriteText(root, "./scripts/s2crpc.lua", SSampleLua("./scripts/s2crpc.lua")) && ok;
    ok = WriteMovieData(root) && ok;
    ok = WriteActivityData(root) && ok;
    ok = WriteErrandData(root) && ok;
    ok = WriteBellTaskData(root) && ok;
    ok = WriteAssistantAndRankData(root) && ok;
    ok = WriteFriendLimits(root) && ok;
    ok = WriteCraftingData(root) && ok;
    ok = WriteArmourSet(root) && ok;
    ok = WriteCameraSpeeds(root) && ok;
    ok = WriteMallHood(root) && ok;
    // After the strike's missiles, whose columns it would take.
    ok = WriteGladeWisp(root) && ok;
    // The status the fight lays on the role, by the name the self panel shows: thirty seconds long,
    // with no condition, bar or effects of its own, a boon (category 1). Its script hears it added
    // and removed (event bits 0 and 1); laid on again, it piles up to three in its group.
    const std::string statuses = root + "/settings/skill/status.txt";
    for (const auto& cell : std::vector<std::pair<size_t, std::string>>{
             {STATUS_NAME, "Guard"}, {STATUS_DESC, "blows glance off"}, {STATUS_CATEGORY, "1"}, {STATUS_PERSIST, "30000"}, {STATUS_EVENT_MASK, "3"}, {STATUS_PRECOND, "0"},
             {STATUS_TIME_TRIGGERTIME, "0"}, {STATUS_GROUP, "1"}, {STATUS_LEVEL, "1"},
             {STATUS_PILECOUNT, "3"}, {STATUS_REPLACE, "0"}, {STATUS_SHARE, "0"}, {STATUS_PROCESSBAR, "-1"}, {STATUS_DESTROY_EF, "0"},
             {STATUS_ICON, "set:ZnvSession image:Light"}})
        ok = EditTableCell(statuses, 0, cell.first, cell.second) && ok;
    ok = WriteText(root, "./scripts/status/preload.lua", SSampleLua("./scripts/status/preload.lua")) && ok;
    ok = WriteText(root, "./scripts/status/statusevent/1.lua", SSampleLua("./scripts/status/statusevent/1.lua")) && ok;
    for (size_t i = 0; i < 5; ++i)
        ok = EditTableCell(statuses, 0, STATUS_BODY_EFID + i, "0") && ok;
    return ok;
}

const char* const kSamplePak = "sample.spk";
const char* const kSampleUpdatePatch = "pak_1.0.0.0_1.0.0.1.zip";
const char* const kSampleUpdateNote = "Update 1.0.0.1: the meadow's notes\r\n";
const char* const kSampleUpdateHook = "print('Update 1.0.0.1: the configuration hooks came from the update pack')\r\n";
// The dialogue texts as the update brings them: the characters' greeting changed. The update
// installs them as a store file, which the game reads in place of the shipped table.
const char* const kSampleUpdateGreetingTable = "./settings/scriptres/dlg_1_res.txt";
const char* const kSampleUpdateGreetings = "id\ttext\r\n0\t0\r\n1\tWell met, traveller\r\n";

std::string CrcText(const std::string& s) { return std::to_string(SToCrc32(s.data(), static_cast<int>(s.size()))); }

}  // namespace

bool SWriteSampleSessionData(const char* root) { return root && *root && WriteSessionData(root); }

bool SWriteSampleDataRoot(const char* rootArg, const SCfgListCreators& creators) {
    if (!rootArg || !*rootArg) return false;
    const std::string root(rootArg);
    if (!MakeDirs(root)) return false;
    bool ok = true;

    // Every table of the client's registration lists, as its creator declares it.
    ILogicCfgMgr* mgr = SCreateLogicCfgMgr();
    if (!mgr) return false;
    for (int32_t list = 1; list <= 8; ++list) {
        SRegisterCfgList(mgr, list, creators);
        for (const std::string& name : SGetCfgListNames(list, creators)) {
            ILogicCfgCreator* c = mgr->GetCreator(name.c_str());
            if (auto* tab = dynamic_cast<STabConfigCreator*>(c)) {
                // A profession's series row must name series value 0.
                const std::vector<const char*> cells =
                    name == "ProfSeriesSkill" ? std::vector<const char*>{"1", "0"} : std::vector<const char*>{};
                ok = WriteText(root, tab->GetPath(), TabText(*tab, cells, WorldCells(name))) && ok;
            } else if (auto* ini = dynamic_cast<SIniConfigCreator*>(c)) {
                ok = WriteText(root, ini->GetPath(), IniText(*ini)) && ok;
            }
        }
    }
    mgr->Release();

    // The string table (row r holds string id r + 1): ids 1 to 3 name the three callings and 4 and
    // 5 the two sexes, as the self panel tells the role's; ids 10 to 16 name the chat rooms 1 to 7,
    // which the chat shows before a room's lines; the rows between stay fillers. Id 123 and the
    // time units 329 and 330 say when a deleted role goes; the rows between stay empty.
    {
        std::string strings = "STRING\r\n0\r\n";
        for (const char* name : {"Warrior", "Ranger", "Mystic", "male", "female"}) strings += std::string(name) + "\r\n";
        for (int id = 6; id < 10; ++id) strings += "sample\r\n";
        for (const char* room : {"Debug", "World", "Nearby", "Trade", "Team", "Private", "League"})
            strings += std::string(room) + "\r\n";
        // Ids 17 to 19 set a rank row's position, name and level.
        for (const char* cell : {"%s.", "%s", "Lv %s"}) strings += std::string(cell) + "\r\n";
        const std::map<int, const char*> leaving = {{123, "%s left"}, {329, " days"}, {330, " hours"}};
        // Id 150 tells a cast the server refused for an obstacle on the way (cast failure code 9).
        const std::map<int, const char*> casts = {{150, "The way to the target is blocked"},
                                                  // Id 151 tells a Post tapped where nobody keeps the post yet.
                                                  {151, "Nobody keeps the post here yet"},
                                                  // Ids 246 and 247 show the league's bulletin and declaration.
                                                  {246, "League bulletin: %s"}, {247, "League declaration: %s"}};
        // Id 323 tells a login refused for its account or password (login code 10), on the login screen.
        // Ids 106 to 111 name the day's periods and 310 to 312 the date's parts, which a time's text
        // ("12/21, at night 2:10") sets between its numbers: without them a day signed was told as
        // "1221  2:10".
        const std::map<int, const char*> logins = {{323, "The account or its password is wrong"},
                                                   {106, "at night"},
                                                   {107, "in the morning"},
                                                   {108, "at noon"},
                                                   {109, "in the afternoon"},
                                                   {110, "in the evening"},
                                                   {111, "at night"},
                                                   {310, "-"},
                                                   {311, "/"},
                                                   {312, ","}};
        // Id 20 (item text 6) and id 305 (the name of money kind 1) tell a gain of bound money
        // around its amount ("Gained 20 bound money"): without them the chat told a bare "20".
        const std::map<int, const char*> gains = {{20, "Gained "}, {305, " bound money"}};
        for (int id = 20; id <= 330; ++id) {
            const auto it = leaving.find(id);
            const auto cast = casts.find(id);
            const auto login = logins.find(id);
            const auto gain = gains.find(id);
            strings += std::string(it != leaving.end()     ? it->second
                                   : cast != casts.end()   ? cast->second
                                   : login != logins.end() ? login->second
                                   : gain != gains.end()   ? gain->second
                                                           : "") +
                       "\r\n";
        }
        // Ids 2846 and 2847 title a league's member over the head: the league's name, and for its
        // leader the name of the leader's position after it; id 2218 writes an instance's first
        // kill's date (year, month, day); the ids between stay empty.
        for (int id = 331; id <= 2847; ++id)
            strings += std::string(id == 2846 ? "%s" : id == 2847 ? "%s %s" : id == 2218 ? "%d-%02d-%02d" : "") + "\r\n";
        ok = WriteText(root, "./settings/stringres.txt", strings) && ok;
    }

    // Derived blocks: every item template table, the shop list and one shop, one reward table of
    // each instance family, the crafting shop list, one crafting shop and the crafting rules.
    for (int32_t i = 0; i < SDerivedCfgBlocks::ITEM_TABLE_COUNT; ++i) {
        const STabConfigCreator& c = SGetItemTableCreator(i);
        ok = WriteText(root, c.GetPath(), TabText(c)) && ok;
    }
    ok = WriteText(root, SGetBuySellInfoCreator().GetPath(), TabText(SGetBuySellInfoCreator())) && ok;
    ok = WriteText(root, SBuySellPath(1), TabText(SGetBuySellGoodsLayout())) && ok;
    for (int32_t f = 0; f < SDerivedCfgBlocks::INST_RWD_FAMILIES; ++f)
        ok = WriteText(root, SInstRwdPath(f, 1), TabText(SGetInstRwdLayout(f))) && ok;
    ok = WriteText(root, SGetCompoundShopInfoCreator().GetPath(), TabText(SGetCompoundShopInfoCreator())) && ok;
    ok = WriteText(root, SCompoundShopPath(1), TabText(SGetCompoundShopLayout())) && ok;
    // A rule's source descriptor must parse: rule 1 takes any weapon.
    ok = WriteText(root, SGetCompoundRuleCreator().GetPath(),
                   TabText(SGetCompoundRuleCreator(), {"1", "1", "0", "1", "0", "0|-1"})) && ok;

    // Loaders of their own: the text filter (kind, word or pattern, category: a word masked in chat, long
    // numbers held back) and one script text file.
    ok = WriteText(root, "./settings/chat/textfilter.txt",
                   "kind\tword\tcategory\r\n0\t0\t0\r\n0\tbadword\t0\r\n1\t[0-9]{7,}\t0\r\n") && ok;
    ok = WriteText(root, "./settings/scriptres/dlg_1_res.txt", "id\ttext\r\n0\t0\r\n1\tHello\r\n") && ok;
    // The figures' animation names and action groups (read by the motion set).
    // Action 3 is the run forward, action 10 the knock-back, 17 the jump, 27 the first dodge, action 44
    // the cast motion of cast action 1, the sample skills' one, and 45 that of cast action 2, the
    // charged skill's; the rows between are unused names.
    // Actions 1 and 2 are the stands of a fighter and of a weak one: a figure with a motion there
    // would stand that way in every fight.
    std::string aniNames = "name\r\nstring\r\nstand\r\nunused1\r\nunused2\r\nrun\r\n";
    for (int i = 4; i < 44; ++i)
        aniNames += (i == 10   ? std::string("knock")
                     : i == 17 ? std::string("jump")
                     : i == 27 ? std::string("dodge")
                               : "unused" + std::to_string(i)) +
                    "\r\n";
    aniNames += "cast\r\ncharge\r\n";
    ok = WriteText(root, "./settings/npc/res/aniname.txt", aniNames) && ok;
    ok = WriteText(root, std::string("./settings/npc/motion/") + znvcontent::SampleWorld::kCharacter + ".sct",
                   SampleFigureMotions()) && ok;
    ok = WriteText(root, "./settings/npc/res/anigroup.txt", "id\taction_group_name\r\nint\tstring\r\n1\tbody\r\n") &&
         ok;
    // The figure resources: common effect names, the six part names and the body effects.
    // The figures keep the hero's calm face on.
    ok = WriteText(root, "./settings/npc/res/common.ini",
                   std::string("[Data]\r\nCommonNormalFaceName=") + znvcontent::SampleWorld::kFace + "\r\n") &&
         ok;
    ok = WriteText(root, "./settings/npc/res/figuredesc.txt",
                   "figure_name\r\nstring\r\nhead\r\nbody\r\nhand\r\nfoot\r\nwing\r\nmount\r\n") && ok;
    // The hero figure's part records (the first part's table must be there for any to load): his
    // default hand part (record 1, which a player wears from the start) is the lamp his
    // configuration hangs on his arm.
    const std::string parts = std::string("./settings/npc/res/") + znvcontent::SampleWorld::kCharacter + "/";
    const std::string partHeader = "figure_resname\tfigure_afact\tfigure_desc\r\nstring\tstring\tstring\r\n";
    ok = WriteText(root, parts + "head.txt", partHeader) && ok;
    ok = WriteText(root, parts + znvcontent::SampleWorld::kCarriedGroup + ".txt",
                   partHeader + znvcontent::SampleWorld::kCarried + "\t\tlamp\r\n") && ok;
    // The body part: record 1, which a player wears from the start, is his tunic alone (nothing
    // hung on him); record 2 the mall's hood, which a figure tries on.
    ok = WriteText(root, parts + znvcontent::SampleWorld::kHoodGroup + ".txt",
                   partHeader + "\t\ttunic\r\n" + znvcontent::SampleWorld::kHood + "\t\thood\r\n") && ok;
    ok = WriteText(root, "./settings/npc/res/bodyef.txt",
                   "body_ef_pos\tbody_ef_type\tbody_ef_resname\tbody_ef_offset_x\tbody_ef_offset_y\tbody_ef_offset_z"
                   "\tbody_ef_script_add\tbody_ef_script_rmv\r\nint\tint\tstring\tint\tint\tint\tstring\tstring\r\n"
                   // Body effect 1: the glade's glow, played on the model (type 0) at its feet (position 0).
                   "0\t0\t" + std::string(znvcontent::SampleWorld::kGladeGlow) + "\t0\t0\t0\t\t\r\n"
                   // Body effects 2 to 5 play nothing; 6 is the guide arrow, the sparkle at the feet,
                   // which the game turns toward the place it shows.
                   "0\t0\t\t0\t0\t0\t\t\r\n0\t0\t\t0\t0\t0\t\t\r\n0\t0\t\t0\t0\t0\t\t\r\n0\t0\t\t0\t0\t0\t\t\r\n"
                   "0\t0\t" + std::string(znvcontent::SampleWorld::kEffect) + "\t0\t0\t0\t\t\r\n") &&
         ok;
    // Random-name word tables: a new role's name is a beginning of table 1 and an ending of table 2.
    const char* const nameWords[2][12] = {{"Al", "Bran", "Cor", "Dar", "El", "Fen", "Gar", "Is", "Kel", "Lor", "Mar", "Ny"},
                                          {"a", "en", "ic", "wyn", "dor", "is", "ara", "eth", "ius", "ren", "ith", "ola"}};
    for (int i = 1; i <= 2; ++i) {
        char path[64];
        std::snprintf(path, sizeof path, "./settings/player/names/gen%d.txt", i);
        std::string words = "namgen_keyword\r\n0\r\n";
        for (const char* word : nameWords[i - 1])
            words += std::string(word) + "\r\n";
        ok = WriteText(root, path, words) && ok;
    }
    // Start-up INI files.
    ok = WriteText(root, "./version.ini",
                   "[Version]\r\nMajorVersion=1\r\nMinorVersion=0\r\nRevisionVersion=0\r\nBuildVersion=1\r\n") && ok;
    ok = SWriteSampleGameSettings(root, &WriteText) && ok;
    // The login screen's news page: none without a web server.
    ok = WriteText(root, "./settings/ui/news.ini", "[News]\r\nUrl=\r\n") && ok;
    // Start-up scripts and the native function table the user functions module reads.
    ok = WriteText(root, "./settings/nativefunc.txt", "Id\tName\r\n0\t0\r\n") && ok;
    ok = WriteText(root, "./scripts/userfunc/preload_c.lua", "UserFunc = {}\r\n") && ok;
    ok = WriteText(root, "./scripts/item/znv_preload_c.lua", "-- No item scripts in the sample data.\r\n") && ok;
    ok = WriteText(root, "./scripts/map/znv_mapset.lua", "G_MapSet = {}\r\n") && ok;
    ok = WriteText(root, "./scripts/task/preload_c.lua", "TaskEnv = {}\r\n") && ok;
    ok = WriteText(root, "./scripts/dialogue/preload_c.lua", "DiagEnv = {}\r\n") && ok;
    // The numbered dialogue scripts the logic loads after it: the Guide's task offer is dialogue 1.
    ok = WriteText(root, "./scripts/dialogue/1_c.lua", SSampleLua("./scripts/dialogue/1_c.lua")) && ok;
    // The login screens play movie 1 (every INI number is 1): a movie that builds no scene.
    ok = WriteText(root, "./scripts/movie/1.lua", SSampleLua("./scripts/movie/1.lua")) && ok;
    ok = WriteText(root, "./scripts/s2crpc.lua", "S2C = {}\r\n") && ok;
    ok = WriteText(root, "./scripts/base/znv_logic_cfghook.lua", "-- No configuration hooks in the sample data.\r\n") && ok;
    ok = WriteText(root, "./scripts/base/znv_logic_frame.lua", SSampleLua("./scripts/base/znv_logic_frame.lua")) && ok;
    ok = WriteText(root, "./scripts/ui/znv_main.lua", SSampleLua("./scripts/ui/znv_main.lua")) && ok;
    ok = SWriteSampleUi(root, &WriteText) && ok;
    // The push environment's strategy while the game is away: a daily reminder at the next 20:00,
    // and the camp fire lit again two seconds after leaving.
    ok = WriteText(root, "./push/pushstrategy.lua", SSampleLua("./push/pushstrategy.lua")) && ok;
    return ok;
}

bool SWriteSampleWorldRoot(const char* rootArg, std::string* error)
{
    if (!rootArg || !*rootArg || !MakeDirs(rootArg)) {
        if (error) *error = "no root folder";
        return false;
    }
    // The engine's writers save below the current folder.
    char old[4096];
    if (!getcwd(old, sizeof old) || chdir(rootArg) != 0) {
        if (error) *error = "cannot enter the root folder";
        return false;
    }
    const bool ok = znvcontent::WriteSampleWorld(error);
    if (chdir(old) != 0 && error) *error = "cannot leave the root folder";
    return ok;
}

// The update to 1.0.0.1 that the local server publishes below base + "1_0_0_1/": one single file
// packed as 7z and one published in two parts, the dialogue texts' store file (outer list), and one
// pack patch from 1.0.0.0 merged into the update packs (inner list). The patch carries the
// configuration hook script, which then says where it was read from.
static bool WriteSampleUpdate(const std::string& dir)
{
    const std::string folder = "1_0_0_1/armv7/";
    const std::string web = dir + "/web/" + folder;
    if (!MakeDirs(web + "op")) return false;
    std::string note7z, patch;
    bool ok = Write7z(web + "updatenote.7z", {{"updatenote.txt", kSampleUpdateNote}}) && ReadWhole(web + "updatenote.7z", &note7z);
    patch = znvcontent::BuildZip({{"scripts/base/znv_logic_cfghook.lua", kSampleUpdateHook, 8}});
    ok = ok && WriteText(dir, "web/" + folder + kSampleUpdatePatch, patch);
    // The fields every entry carries; the caller adds its name, sizes, paths and CRCs.
    auto entry = [](const std::string& name, const std::string& data, const std::string& url, const std::string& local,
                    bool compressed, const std::string& after, int compare, int method) {
        return "Name=" + name + "\r\nSize=" + std::to_string(data.size()) + "\r\nPathURL=" + url + "\r\nPathLocal=" + local +
               "\r\nIsCompressed=" + (compressed ? "1" : "0") + "\r\nCRCBeforeDecomp=" + CrcText(data) +
               "\r\nCRCAfterDecomp=" + (compressed ? CrcText(after) : "0") + "\r\nCompareType=" + std::to_string(compare) +
               "\r\nFileVersion=1.0.0.1\r\nUpdateMethod=" + std::to_string(method) +
               "\r\nIsUpdateSelf=0\r\nUpdateWeight=0\r\nFileAttribute=0\r\n";
    };
    // The changed dialogue texts as an update-store file (the content, then its 32-byte trailer: the
    // magic and the content's length), published in two parts that the updater joins.
    char storeName[256];
    if (!SMakeStoreFileName(kSampleUpdateGreetingTable, storeName, sizeof storeName)) return false;
    const std::string greetings(kSampleUpdateGreetings);
    const auto le32 = [](uint32_t v) {
        std::string b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return b;
    };
    const std::string store = greetings + le32(SUpdateStoreFile::kMagic) + std::string(16, '\0') +
                              le32(static_cast<uint32_t>(greetings.size())) + std::string(8, '\0');
    const std::string parts[2] = {store.substr(0, store.size() / 2), store.substr(store.size() / 2)};
    std::string split = "IsSplit=1\r\nSplitFilesNum=2\r\n";
    for (int i = 0; i < 2; ++i) {
        ok = ok && WriteText(dir, "web/" + folder + "greetings.ssk.00" + std::to_string(i + 1), parts[i]);
        split += "SplitFile" + std::to_string(i) + "_Size=" + std::to_string(parts[i].size()) + "\r\nSplitFile" +
                 std::to_string(i) + "_FileCRC=" + CrcText(parts[i]) + "\r\n";
    }
    const std::string outer = "[Version]\r\nMajorVersion=1\r\nMinorVersion=0\r\nRevisionVersion=0\r\nBuildVersion=1\r\n"
                              "[TotalInfo]\r\nCmdFirst=\r\nCmdLast=\r\nOuterPakFileNums=2\r\n[OuterPakFile0]\r\n" +
                              entry("updatenote.txt", note7z, folder + "updatenote.7z", "./updatenote.txt", true,
                                    kSampleUpdateNote, 1, 0) +
                              "[OuterPakFile1]\r\n" +
                              entry("greetings.ssk", store, folder + "greetings.ssk", std::string("./") + storeName,
                                    false, "", 0, 0) +
                              split;
    const std::string inner = "[TotalInfo]\r\nInnerPakFileNums=1\r\n[InnerPakFile0]\r\n" +
                              entry(kSampleUpdatePatch, patch, folder + kSampleUpdatePatch,
                                    std::string("./pak/") + kSampleUpdatePatch, false, "", 0, 1);
    ok = ok && Write7z(web + "op/updatelist.spk", {{"outerlist.ini", outer}, {"innerlist.ini", inner}});
    return ok;
}

bool SWriteSampleLocalRun(const char* dirArg, const char* baseUrlArg, const SCfgListCreators& creators,
                          const char* gameServer)
{
    if (!dirArg || !*dirArg || !baseUrlArg || !*baseUrlArg) return false;
    const std::string dir(dirArg);
    std::string base(baseUrlArg);
    if (base.back() != '/') base += '/';
    if (!MakeDirs(dir + "/bundle/res") || !MakeDirs(dir + "/web") || !MakeDirs(dir + "/data")) return false;

    // The bundle's data pack: a sample data root whose dumps go to the local server.
    const std::string stage = dir + "/stage";
    RemoveTree(stage);
    bool ok = SWriteSampleDataRoot(stage.c_str(), creators);
    std::string worldError;
    if (ok && !SWriteSampleWorldRoot(stage.c_str(), &worldError)) {
        std::fprintf(stderr, "make-sample-data: the sample world: %s\n", worldError.c_str());
        ok = false;
    }
    ok = ok && WriteSessionData(stage);
    ok = ok && SWriteSampleGameSettings(stage, &WriteText, base + "dumps/");
    ok = ok && WriteText(stage, "./settings/ui/news.ini", "[News]\r\nUrl=" + base + "news.txt\r\n");
    std::map<std::string, std::string> files;
    std::vector<std::string> names;
    ListTree(stage, "", &names);
    for (const std::string& n : names) {
        std::string text;
        ok = ok && ReadWhole(stage + "/" + n, &text);
        files[n] = text;
    }
    RemoveTree(stage);
    // The scripts travel in a zip pak that the pack list names: the client reads them through the
    // pak manager, as a shipped game does, and finds no loose copies.
    std::vector<znvcontent::ZipEntry> pak;
    for (auto it = files.begin(); it != files.end();) {
        if (it->first.compare(0, 8, "scripts/") == 0) {
            pak.push_back({it->first, it->second, 8});
            it = files.erase(it);
        } else {
            ++it;
        }
    }
    ok = ok && !pak.empty();
    files[std::string("pak/") + kSamplePak] = znvcontent::BuildZip(pak);
    files["paklist.txt"] = std::string("[PakDir]\r\npak\r\n[PakUpdateNamePerfix]\r\nupdate\r\n[AutoDownload]\r\n\r\n"
                                       "[AutoDownloadDir]\r\n\r\n[Paks]\r\n") + kSamplePak +
                           "\r\n\r\n[Local]\r\n0\r\n";
    ok = ok && !files.empty() && Write7z(dir + "/bundle/res/sample.7z", files);

    // Data, application and package versions all 1.0.0.0: a first run, then the update to 1.0.0.1.
    const char* const version =
        "[Version]\r\nAppVersionMajor=1\r\nAppVersionMinor=0\r\nAppVersionRevision=0\r\nAppVersionBuild=0\r\n"
        "MajorVersion=1\r\nMinorVersion=0\r\nRevisionVersion=0\r\nBuildVersion=0\r\n"
        "PakVersionMajor=1\r\nPakVersionMinor=0\r\nPakVersionRevision=0\r\nPakVersionBuild=0\r\n";
    ok = ok && WriteText(dir, "bundle/version.ini", version);
    const std::string launcherCfg = "[Cfg]\r\nBaseUrl=" + base + "\r\nSelfUrl=" + base + "launcher.cfg\r\nSelfCRCUrl=" +
                                    base + "launcher.cfg.crc\r\nSvrLsUrl=" + base + "serverlist.7z\r\nSvrLsCRCUrl=" +
                                    base + "serverlist.crc\r\nOpName=op\r\nUpdateTips=" + base +
                                    "updatetips.ini\r\nVerUrl=" + base + "version.cfg\r\nJBVerUrl=" + base +
                                    "jb/version.cfg\r\nAppURL=\r\nJBAppURL=\r\n";
    ok = ok && WriteText(dir, "bundle/launcher.cfg", launcherCfg);

    // What the local HTTP server publishes.
    std::string serverList = "[Servers]\r\nCount=1\r\n";
    if (gameServer && *gameServer) {
        // One area with the local game server, as the login screen lists it.
        const std::string address(gameServer);
        const size_t colon = address.rfind(':');
        if (colon == std::string::npos || colon == 0 || address.find_first_of("\"<>&") != std::string::npos)
            return false;
        serverList = "<?xml version=\"1.0\" ?>\r\n<ServerList>\r\n  <Area N=\"Local\">\r\n"
                     "    <Server N=\"Local world\" A=\"" + address.substr(0, colon) + "\" P=\"" +
                     address.substr(colon + 1) + "\" S=\"1\" F=\"0\"/>\r\n  </Area>\r\n</ServerList>\r\n";
    }
    ok = ok && WriteText(dir, "web/launcher.cfg", launcherCfg);
    ok = ok && WriteText(dir, "web/launcher.cfg.crc", CrcText(launcherCfg));
    // The installed data is 1.0.0.0 and the server publishes 1.0.0.1: every run updates before the
    // login. The jailbroken address stays at 1.0.0.0.
    ok = ok && WriteText(dir, "web/version.cfg", "[Version]\r\nLatest=1.0.0.1\r\nPkg=1.0.0.0\r\n");
    ok = ok && WriteSampleUpdate(dir);
    ok = ok && WriteText(dir, "web/jb/version.cfg", "[Version]\r\nLatest=1.0.0.0\r\nPkg=1.0.0.0\r\n");
    ok = ok && WriteText(dir, "web/updatetips.ini", "[tips]\r\nt0=Welcome\r\n");
    // The publisher's news, which the login screen's and the game menu's News buttons fetch.
    ok = ok && WriteText(dir, "web/news.txt", "Market day on the meadow: the traders stay until dusk.");
    ok = ok && Write7z(dir + "/web/serverlist.7z", {{"serverlist.cfg", serverList}});
    ok = ok && WriteText(dir, "web/serverlist.crc", CrcText(serverList));
    return ok;
}
