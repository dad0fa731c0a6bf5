// Platform settings from the environment and a key=value file.
#include "platform/settings.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <strings.h>

// Collects string settings from the process environment and from key=value text into one map, and
// converts them on lookup. The environment is copied in first and the file then fills only keys
// still absent, which is what gives the environment precedence. Number and boolean lookups parse
// the stored text on each call and fall back to the caller's default when it does not convert.
extern char** environ;

namespace plat {

namespace {

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return s.substr(b, e - b);
}

}  // namespace

const Settings& Settings::Process() {
    // Built once, even when threads race on the first call; later changes to the environment or
    // the file are not seen.
    static const Settings s = FromEnvironment();
    return s;
}

Settings Settings::FromEnvironment() {
    Settings s;
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        // The prefix test applies to the environment only; keys from the file are taken whatever
        // their name.
        if (!eq || std::strncmp(*e, "ZNV_", 4) != 0) continue;
        s.m_Values[std::string(*e, eq - *e)] = eq + 1;
    }
    const char* file = std::getenv("ZNV_PLATFORM_SETTINGS");
    if (file && *file) s.LoadFile(file, true);
    return s;
}

bool Settings::LoadFile(const std::string& path, bool keepExisting) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    LoadText(ss.str(), keepExisting);
    return true;
}

void Settings::LoadText(const std::string& text, bool keepExisting) {
    // Lines gather in their own map first, so the last line for a key wins even with keepExisting:
    // "A=1" then "A=2" stores 2, where testing m_Values line by line would keep 1.
    std::map<std::string, std::string> fromText;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        // Only the first '=' splits, so "A=b=c" gives key A and value "b=c".
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = Trim(line.substr(0, eq));
        if (key.empty()) continue;
        fromText[key] = Trim(line.substr(eq + 1));
    }
    for (auto& kv : fromText) {
        if (keepExisting && m_Values.count(kv.first)) continue;
        m_Values[kv.first] = kv.second;
    }
}

std::string Settings::GetString(const std::string& key, const std::string& def) const {
    auto it = m_Values.find(key);
    return it == m_Values.end() ? def : it->second;
}

int Settings::GetInt(const std::string& key, int def) const {
    auto it = m_Values.find(key);
    if (it == m_Values.end() || it->second.empty()) return def;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(it->second.c_str(), &end, 10);
    // *end catches trailing text such as "12px", errno a value too large for long, and the range
    // test one that fits a 64-bit long but not an int.
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return def;
    return static_cast<int>(v);
}

double Settings::GetDouble(const std::string& key, double def) const {
    auto it = m_Values.find(key);
    if (it == m_Values.end() || it->second.empty()) return def;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(it->second.c_str(), &end);
    // strtod accepts "inf" and "nan" without an error, so finiteness needs its own test.
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return def;
    return v;
}

bool Settings::GetBool(const std::string& key, bool def) const {
    auto it = m_Values.find(key);
    if (it == m_Values.end()) return def;
    const char* v = it->second.c_str();
    for (const char* t : {"1", "true", "yes", "on"})
        if (strcasecmp(v, t) == 0) return true;
    for (const char* f : {"0", "false", "no", "off"})
        if (strcasecmp(v, f) == 0) return false;
    return def;
}

}  // namespace plat
