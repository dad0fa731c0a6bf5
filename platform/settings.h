// Platform settings: environment variables over an optional key=value file, with defaults.
#pragma once

#include <map>
#include <string>

namespace plat {

// Where the platform layer takes its facts from (screen, device, network, window...).
// Every key is a name such as "ZNV_SCREEN_WIDTH". A value comes from, in this order:
//   1. the environment variable of that name;
//   2. the settings file named by the environment variable ZNV_PLATFORM_SETTINGS: text lines
//      "KEY=VALUE" (blanks around both trimmed; empty lines and lines starting with '#' or ';'
//      are skipped; the last line for a key wins);
//   3. the default given by the caller.
// The keys the layer reads are listed in device.h, reachability.h, web_view.h and window.h.
class Settings {
public:
    Settings() = default;

    // The process-wide settings, read once on the first call (environment and file).
    // Any thread; the first call should happen on the main thread before others start.
    static const Settings& Process();

    // Builds settings from the environment and the settings file it names.
    static Settings FromEnvironment();
    // Reads "KEY=VALUE" lines of a file into this object (later keys replace earlier ones,
    // keys already set from the environment are kept). False when the file cannot be read.
    bool LoadFile(const std::string& path, bool keepExisting);
    // Reads lines from text; same rules as LoadFile.
    void LoadText(const std::string& text, bool keepExisting);

    // Sets one key (tests, or a shell that wants to force a fact).
    void Set(const std::string& key, const std::string& value) { m_Values[key] = value; }
    bool Has(const std::string& key) const { return m_Values.count(key) != 0; }
    const std::map<std::string, std::string>& Values() const { return m_Values; }

    std::string GetString(const std::string& key, const std::string& def) const;
    // A number that does not parse completely, or is not finite, gives the default.
    int GetInt(const std::string& key, int def) const;
    double GetDouble(const std::string& key, double def) const;
    // "1", "true", "yes", "on" are true; "0", "false", "no", "off" false (any case); else def.
    bool GetBool(const std::string& key, bool def) const;

private:
    std::map<std::string, std::string> m_Values;
};

}  // namespace plat
