// The least UI manager and the common configuration object kept in an INI file.
#include "ui/gameui/null_ui_manager.h"

#include <lua.hpp>

#include <memory>

#include "base/output.h"
#include "file/ini_file.h"
#include "system/filesys.h"

bool SNullUiManager::Init(SOutput* log, IUiRenderer* renderer, lua_State* scriptEnv, int32_t rendererType,
                          IGraphic* graphic, IAudioSystem* audio, int32_t width, int32_t height, const char* resRoot,
                          IUIAppHelper* app, SLogicMath* math, int32_t a, int32_t b, int32_t c)
{
    m_pLog = log;
    m_pLua = scriptEnv;
    m_nWidth = width;
    m_nHeight = height;
    return scriptEnv != nullptr;
}

void SNullUiManager::ExecuteScriptString(const std::string& line)
{
    if (!m_pLua) return;
    const int top = lua_gettop(m_pLua);
    int rc = luaL_loadbuffer(m_pLua, line.data(), line.size(), "=ui");
    if (rc == 0) rc = lua_pcall(m_pLua, 0, 0, 0);
    if (rc == 0) {
        ++m_nLinesRun;
    } else {
        ++m_nLinesFailed;
        const char* err = lua_tostring(m_pLua, -1);
        if (m_pLog) {
            *m_pLog << "UI script error: " << (err ? err : "?");
            m_pLog->EndLine();
        }
    }
    lua_settop(m_pLua, top);
}

IUiManager* SCreateUIManager()
{
    return new (std::nothrow) SNullUiManager();
}

namespace {

std::string& UserDir()
{
    static std::string s_Dir = "./users";
    return s_Dir;
}

// The common configuration: "<user folder>/<name>.ini".
class SIniGameConfigs : public IGameConfigs {
public:
    bool Load(const char* name, const char* folder, int32_t flag) override
    {
        std::string dir = UserDir();
        if (folder && *folder) dir += std::string("/") + folder;
        m_Path = dir + "/" + (name ? name : "common_configs") + ".ini";
        m_Ini.Clear();
        return m_Ini.Load(m_Path.c_str());
    }
    bool Save() override
    {
        if (m_Path.empty()) return false;
        const size_t slash = m_Path.find_last_of('/');
        if (slash != std::string::npos && !SCreateDirectory(m_Path.substr(0, slash).c_str(), false)) return false;
        return m_Ini.Save(m_Path.c_str());
    }
    int32_t GetInt(const char* section, const char* key, int32_t def) override
    {
        return m_Ini.GetInt(section, key, def);
    }
    void SetInt(const char* section, const char* key, int32_t value) override { m_Ini.WriteVal(section, key, value); }
    void SetUInt(const char* section, const char* key, uint32_t value) override
    {
        m_Ini.WriteVal(section, key, std::to_string(value).c_str());
    }
    std::string GetString(const char* section, const char* key, const char* def) override
    {
        return m_Ini.GetStr(section, key, def ? def : "");
    }
    void SetString(const char* section, const char* key, const char* value) override
    {
        m_Ini.WriteVal(section, key, value ? value : "");
    }
    bool GetBool(const char* section, const char* key, bool def) override
    {
        const char* v = m_Ini.GetStr(section, key, "");
        if (!v || !*v) return def;
        return std::string(v) == "1";
    }

private:
    std::string m_Path;
    SIniFile m_Ini;
};

}  // namespace

IGameConfigs* SGetCommonConfigs()
{
    static SIniGameConfigs s_Configs;
    return &s_Configs;
}

void SUIGameConfigs::SetUserDir(const std::string& folder) { UserDir() = folder; }
const std::string& SUIGameConfigs::GetUserDir() { return UserDir(); }
