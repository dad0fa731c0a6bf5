// SScriptEnv: the Lua state of one script environment and the native functions of "Zenvor".
#include "script/script_env.h"

#include <lua.hpp>
#include <tolua++.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "base/crc32.h"
#include "file/sfile.h"
#include "script/script_call.h"
#include "script/script_dbg.h"
#include "script/script_path.h"
#include "script/tolua_custom.h"

namespace {

// Wraps one Lua state as a script environment: it opens the state, runs script files and strings,
// moves values over the Lua stack and offers native functions to scripts. Opening happens in a
// protected call and sets m_Open last; DoFile, DoString, PCall and the push and get methods refuse
// to work before that. A script is compiled first and then run by PCall with a registered error
// handler, whose text goes to the printer. Native functions find their environment in their first
// upvalue. Closing detaches the debugger before the Lua state goes.
struct SSCRIPT_LOADED {
    uint32_t m_Key[3];
};

// memcmp orders raw bytes, not numbers; the set needs no more than a consistent order in which
// equal keys compare equal.
struct LoadedLess {
    bool operator()(const SSCRIPT_LOADED& a, const SSCRIPT_LOADED& b) const
    {
        return memcmp(a.m_Key, b.m_Key, sizeof(a.m_Key)) < 0;
    }
};

SSCRIPT_LOADED MakeLoadedKey(const char* path)
{
    // The path as given, not normalised: "a.lua" and "./a.lua" are different scripts here.
    SSCRIPT_LOADED k{};
    // Fills the first word only; the braces above zeroed the other two, which LoadedLess compares
    // as well.
    k.m_Key[0] = SToCrc32(path, static_cast<int>(strlen(path)));
    return k;
}

struct ChunkReader {
    const char* m_Data;
    size_t m_Size;
    bool m_Done;
};

// lua_load keeps calling until it gets nothing: the first call hands over the whole buffer, the
// second returns null and ends the chunk. An empty buffer ends it at once and compiles to a script
// that does nothing.
const char* ReadChunk(lua_State*, void* ud, size_t* size)
{
    ChunkReader* r = static_cast<ChunkReader*>(ud);
    if (r->m_Done || r->m_Size == 0) {
        *size = 0;
        return nullptr;
    }
    r->m_Done = true;
    *size = r->m_Size;
    return r->m_Data;
}

}  // namespace

class SScriptEnv final : public IScriptEnv {
public:
    SScriptEnv() = default;
    ~SScriptEnv() { Close(); }

    bool Open(const char* name);
    void Close();

    int AddRef() override { return m_Ref.fetch_add(1) + 1; }
    int Release() override
    {
        // Kept in a local because the object may be gone by the time the count is returned.
        const int n = m_Ref.fetch_sub(1) - 1;
        if (n == 0)
            delete this;
        return n;
    }
    int GetRef() const override { return m_Ref.load(); }

    const char* GetEnvName() const override { return m_Open ? m_Name.c_str() : ""; }
    bool SetEnvName(const char* name) override
    {
        if (!m_Open || !name)
            return false;
        m_Name = name;
        return true;
    }
    lua_State* GetLuaState() const override { return m_L; }
    bool SetScriptRoot(const char* root) override
    {
        if (!m_Open)
            return false;
        m_Root = root ? root : "";
        return true;
    }
    bool SetLoadFilter(IScriptLoadFilter* filter) override
    {
        // Null turns the check in DoFile off.
        m_pFilter = filter;
        return true;
    }
    bool DoFile(const char* path) override;
    // True once DoFile has run this exact path without an error; files compiled by Loadfile and
    // text run by DoString do not count.
    bool IsLoaded(const char* path) const override
    {
        return m_Open && path && m_Loaded.count(MakeLoadedKey(path)) != 0;
    }
    void ClearLoaded() override { m_Loaded.clear(); }
    bool DoString(const char* text) override;
    IScriptPrinter* SetPrinter(IScriptPrinter* printer) override
    {
        if (!m_Open)
            return nullptr;
        // Returned so that a caller can put the earlier printer back. With a null printer, Print
        // writes to stdout.
        IScriptPrinter* old = m_pPrinter;
        m_pPrinter = printer;
        return old;
    }
    void Print(const char* text) override
    {
        if (!m_Open || !text)
            return;
        if (m_pPrinter)
            m_pPrinter->Print(text);
        else
            fputs(text, stdout);
    }
    bool SetGlobalModiMode(int on) override
    {
        if (!m_Open)
            return false;
        SScriptCallHelper call(this, "Zenvor.GlobalModiMode", 0);
        // Any nonzero value is passed as 1, so 5 reaches the script as 1.
        return call.PushArg(on ? 1 : 0) && call.Call();
    }
    uint32_t GetCurMemUsed() const override { return 0; }
    uint32_t GetCallCount() const override { return m_CallCount; }
    bool RegisterFuncs(const char* table, const SScriptFuncReg* list) override;
    bool AttachDebugger(IScriptRemoteDbgSvr* server) override;
    bool IsDebuggerAttached() const override { return m_Open && m_SessionId != -1; }

    void SetTop(int index) override
    {
        if (m_Open)
            lua_settop(m_L, index);
    }
    int GetTop() const override { return m_Open ? lua_gettop(m_L) : 0; }
    void Pop(int n) override
    {
        if (m_Open)
            lua_pop(m_L, n);
    }
    bool CheckStack(int n) override { return m_Open && lua_checkstack(m_L, n) != 0; }
    bool PushInt(int value) override
    {
        if (!m_Open)
            return false;
        lua_pushnumber(m_L, value);
        return true;
    }
    bool PushUInt(unsigned int value) override
    {
        if (!m_Open)
            return false;
        // Going through a Lua number keeps 4000000000 positive, where an int would turn it
        // negative.
        lua_pushnumber(m_L, value);
        return true;
    }
    bool PushFloat(float value) override
    {
        if (!m_Open)
            return false;
        lua_pushnumber(m_L, value);
        return true;
    }
    bool PushString(const char* text) override
    {
        if (!m_Open || !text)
            return false;
        lua_pushstring(m_L, text);
        return true;
    }
    bool PushNil() override
    {
        if (!m_Open)
            return false;
        lua_pushnil(m_L);
        return true;
    }
    // A type the binding packages registered; pushing any other one as a bound object would
    // break the interpreter, so it goes as a plain pointer.
    bool IsBoundType(const char* type)
    {
        luaL_getmetatable(m_L, type);
        const bool bound = !lua_isnil(m_L, -1);
        lua_pop(m_L, 1);
        return bound;
    }
    bool PushObject(SSCRIPTOBJARG obj) override
    {
        if (!m_Open)
            return false;
        // Each case pushes exactly one value, so on success the stack has grown by one. A null
        // pointer becomes nil, which scripts can test directly.
        if (!obj.m_pObject)
            lua_pushnil(m_L);
        else if (obj.m_pszType && obj.m_pszType[0] && IsBoundType(obj.m_pszType))
            tolua_pushusertype(m_L, obj.m_pObject, obj.m_pszType);
        else
            lua_pushlightuserdata(m_L, obj.m_pObject);
        return true;
    }
    bool UnpackVals(const unsigned char* data, int length) override
    {
        return m_Open && SScriptUnpackVals(m_L, data, length);
    }
    bool NewTable() override
    {
        if (!m_Open)
            return false;
        lua_newtable(m_L);
        return true;
    }
    bool PushValue(int index) override
    {
        if (!m_Open)
            return false;
        lua_pushvalue(m_L, index);
        return true;
    }
    bool GetTable(int index) override
    {
        // Expects the key on top, so a table pushed just before it is at -2. The key is replaced
        // by its value; on false it stays where it is.
        if (!m_Open || !lua_istable(m_L, index))
            return false;
        lua_gettable(m_L, index);
        return true;
    }
    bool SetTable(int index) override
    {
        // Expects key and value on top, with a table pushed before them at -3. Both are popped on
        // success and left in place on false.
        if (!m_Open || !lua_istable(m_L, index))
            return false;
        lua_settable(m_L, index);
        return true;
    }
    // Start with nil on top as the key. True leaves the next key and value; pop just the value to
    // go on. At the end lua_next has popped the key, but on a value that is no table the key
    // stays.
    bool Next(int index) override { return m_Open && lua_istable(m_L, index) && lua_next(m_L, index) != 0; }
    bool GetInt(int index, int* value) override
    {
        // Tests the real type, so the string "12" is refused although Lua could convert it.
        if (!m_Open || !value || lua_type(m_L, index) != LUA_TNUMBER)
            return false;
        *value = SLuaSaturate<int>(lua_tonumber(m_L, index));
        return true;
    }
    bool GetUInt(int index, unsigned int* value) override
    {
        if (!m_Open || !value)
            return false;
        // Booleans are accepted here, as 1 or 0, unlike in GetInt.
        const int t = lua_type(m_L, index);
        if (t == LUA_TNUMBER)
            *value = SLuaSaturate<unsigned int>(lua_tonumber(m_L, index));
        else if (t == LUA_TBOOLEAN)
            *value = lua_toboolean(m_L, index) ? 1u : 0u;
        else
            return false;
        return true;
    }
    bool GetFloat(int index, float* value) override
    {
        if (!m_Open || !value || lua_type(m_L, index) != LUA_TNUMBER)
            return false;
        *value = static_cast<float>(lua_tonumber(m_L, index));
        return true;
    }
    // The text belongs to Lua and lasts only while Lua still references it, for instance from the
    // stack. A number is turned into a string in its stack slot, so using this on a key during
    // Next would upset the traversal.
    bool GetString(int index, const char** value) override
    {
        if (!m_Open || !value)
            return false;
        const int t = lua_type(m_L, index);
        if (t == LUA_TSTRING || t == LUA_TNUMBER) {
            *value = lua_tostring(m_L, index);
            return true;
        }
        // Nil sets an empty text yet returns false; the std::string overload returns true for it.
        if (t == LUA_TNIL)
            *value = "";
        return false;
    }
    bool GetString(int index, std::string& value) override
    {
        if (!m_Open)
            return false;
        const int t = lua_type(m_L, index);
        if (t == LUA_TSTRING || t == LUA_TNUMBER) {
            size_t n = 0;
            // Taking the length along keeps zero bytes inside the string.
            const char* s = lua_tolstring(m_L, index, &n);
            value.assign(s, n);
            return true;
        }
        if (t == LUA_TNIL) {
            value.clear();
            return true;
        }
        return false;
    }
    // True does not mean that an object was found: nil or any other unsuitable type gives a null
    // pointer and still true.
    bool GetObject(int index, void** value) override
    {
        if (!m_Open || !value)
            return false;
        switch (lua_type(m_L, index)) {
        case LUA_TLIGHTUSERDATA:
            *value = lua_touserdata(m_L, index);
            break;
        case LUA_TUSERDATA:
            *value = tolua_tousertype(m_L, index, nullptr);
            break;
        default:
            *value = nullptr;
            break;
        }
        return true;
    }
    bool GetByPath(const char* path, int inPlace, int* isMethod) override;
    bool SetByPath(const char* path) override;
    bool GetByNames(const char* const names[4]) override;
    bool SetByNames(const char* const names[4]) override;
    // Push this below the function and its arguments, then give its stack index to PCall as
    // errfunc.
    bool PushErrorHandler() override
    {
        if (!m_Open)
            return false;
        lua_rawgeti(m_L, LUA_REGISTRYINDEX, m_ErrRef);
        return true;
    }
    bool PCall(int nargs, int nresults, int errfunc) override;
    bool SetFileLoader(IScriptFileLoader* loader) override
    {
        m_pLoader = loader;
        return true;
    }
    int CollectGarbage(unsigned int n) override
    {
        if (!m_Open)
            return 0;
        // The largest value asks for a full collection, any other for an incremental step. The
        // step is clamped because lua_gc takes an int: 0x80000000 would otherwise turn negative.
        if (n == 0xFFFFFFFFu)
            return lua_gc(m_L, LUA_GCCOLLECT, 0);
        return lua_gc(m_L, LUA_GCSTEP, static_cast<int>(n > 0x7FFFFFFFu ? 0x7FFFFFFFu : n));
    }

    // Native functions of "Zenvor" and "Zenvor.Debug".
    static int L_GetEnvName(lua_State* L);
    static int L_Loadfile(lua_State* L);
    static int L_Dofile(lua_State* L);
    static int L_IsLoaded(lua_State* L);
    static int L_Print(lua_State* L);
    static int L_GetCurMemUsed(lua_State* L);
    static int L_ErrorFunc(lua_State* L);
    static int L_GetLocal(lua_State* L);
    static int L_SetLocal(lua_State* L);
    static int L_GetUpValue(lua_State* L);
    static int L_SetUpValue(lua_State* L);

private:
    static int OpenProtected(lua_State* L);
    void RegisterClosures(const SScriptFuncReg* list);
    bool LoadChunk(const char* path);
    bool LookupPart(const char* part, size_t len, bool first);
    lua_Debug* CurrentFrame();

    lua_State* m_L = nullptr;
    std::string m_Name;
    // Used only when no file loader is set.
    std::string m_Root;
    void* m_pMemProfile = nullptr;
    // Not owned; the server has to outlive the attachment, because Close calls it.
    IScriptRemoteDbgSvr* m_pDbgSvr = nullptr;
    IScriptPrinter* m_pPrinter = nullptr;
    IScriptLoadFilter* m_pFilter = nullptr;
    IScriptFileLoader* m_pLoader = nullptr;
    // -1 means not attached. The server's ids start at 0, so 0 is a real session.
    int m_SessionId = -1;
    bool m_Open = false;
    // Registry reference of the error handler, made in OpenProtected.
    int m_ErrRef = -2;
    std::set<SSCRIPT_LOADED, LoadedLess> m_Loaded;
    uint32_t m_CallCount = 0;
    // Starts at 1 for the creator, who gives it up with Release.
    std::atomic<int> m_Ref{1};
};

// Reads back a pointer that was stored from an SScriptEnv, so IScriptEnv has to stay at the start
// of that class; another base placed ahead of it would shift the address.
IScriptEnv* SScriptGetUpvalueEnv(lua_State* L)
{
    return static_cast<IScriptEnv*>(lua_touserdata(L, lua_upvalueindex(1)));
}

namespace {

SScriptEnv* UpEnv(lua_State* L)
{
    return static_cast<SScriptEnv*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// The row of nulls ends the loop in RegisterClosures. A new entry needs SLuaGuard like the others,
// because PCall relies on native functions to catch C++ exceptions themselves.
const SScriptFuncReg kZenvorFuncs[] = {
    {"GetEnvName", SLuaGuard<SScriptEnv::L_GetEnvName>},
    {"Loadfile", SLuaGuard<SScriptEnv::L_Loadfile>},
    {"Dofile", SLuaGuard<SScriptEnv::L_Dofile>},
    {"IsLoaded", SLuaGuard<SScriptEnv::L_IsLoaded>},
    {"Print", SLuaGuard<SScriptEnv::L_Print>},
    {"GetCurMemUsed", SLuaGuard<SScriptEnv::L_GetCurMemUsed>},
    {"ErrorFunc", SLuaGuard<SScriptEnv::L_ErrorFunc>},
    {nullptr, nullptr},
};

// Kept apart from the list above because their table is there only after the binding package has
// been opened.
const SScriptFuncReg kDebugFuncs[] = {
    {"GetLocal", SLuaGuard<SScriptEnv::L_GetLocal>},
    {"SetLocal", SLuaGuard<SScriptEnv::L_SetLocal>},
    {"GetUpValue", SLuaGuard<SScriptEnv::L_GetUpValue>},
    {"SetUpValue", SLuaGuard<SScriptEnv::L_SetUpValue>},
    {nullptr, nullptr},
};

}  // namespace

void SScriptEnv::RegisterClosures(const SScriptFuncReg* list)
{
    // The table is on top of the stack.
    for (; list->m_pfnFunc; ++list) {
        lua_pushstring(m_L, list->m_pszName);
        // Becomes upvalue 1, where UpEnv looks for it. With the name and the closure pushed, the
        // table is at -3, and lua_settable pops both again.
        lua_pushlightuserdata(m_L, this);
        lua_pushcclosure(m_L, list->m_pfnFunc, 1);
        lua_settable(m_L, -3);
    }
}

// Runs inside lua_cpcall, so an error raised here, running out of memory included, comes back to
// Open as a status; outside a protected call Lua would end the process.
int SScriptEnv::OpenProtected(lua_State* L)
{
    SScriptEnv* env = static_cast<SScriptEnv*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    const struct {
        lua_CFunction open;
        const char* name;
    } libs[] = {{luaopen_base, ""}, {luaopen_table, LUA_TABLIBNAME}, {luaopen_string, LUA_STRLIBNAME},
                {luaopen_math, LUA_MATHLIBNAME}};
    for (const auto& lib : libs) {
        lua_pushcfunction(L, lib.open);
        lua_pushstring(L, lib.name);
        lua_call(L, 1, 0);
    }
    lua_settop(L, 0);

    lua_pushlightuserdata(L, env);
    lua_pushcclosure(L, SLuaGuard<L_ErrorFunc>, 1);
    env->m_ErrRef = luaL_ref(L, LUA_REGISTRYINDEX);

    // The table has to be a global before the binding package opens, so that the prelude can
    // already use it.
    lua_newtable(L);
    env->RegisterClosures(kZenvorFuncs);
    lua_setglobal(L, "Zenvor");

    tolua_open(L);
    tolua_znv_env_open(L);
    lua_settop(L, 0);

    lua_getglobal(L, "Zenvor");
    if (!lua_istable(L, -1))
        return luaL_error(L, "prelude failed");
    // Debug is not made in this function; it has to be there once the package is open, or the
    // whole Open fails.
    lua_getfield(L, -1, "Debug");
    if (!lua_istable(L, -1))
        return luaL_error(L, "prelude failed");
    env->RegisterClosures(kDebugFuncs);
    lua_settop(L, 0);
    return 0;
}

bool SScriptEnv::Open(const char* name)
{
    if (!name || m_Open)
        return false;
    m_L = luaL_newstate();
    if (!m_L)
        return false;
    // m_L has to be set by now, because RegisterClosures works on it and not on the argument of
    // OpenProtected.
    if (lua_cpcall(m_L, OpenProtected, this) != 0) {
        lua_close(m_L);
        m_L = nullptr;
        m_ErrRef = -2;
        return false;
    }
    m_Name = name;
    // Set last, so while the prelude runs DoFile, DoString and Print return without doing anything
    // and GetEnvName gives an empty text.
    m_Open = true;
    return true;
}

void SScriptEnv::Close()
{
    // This deletes the hooker, which was given a pointer to this environment, while the Lua state
    // still exists.
    if (m_pDbgSvr && m_SessionId != -1)
        m_pDbgSvr->UnregisterEnv(m_SessionId);
    m_pDbgSvr = nullptr;
    m_SessionId = -1;
    // Finalizers run during lua_close and may call native functions, so m_L and m_Open are reset
    // only afterwards. A second Close finds nothing left to do.
    if (m_L)
        lua_close(m_L);
    m_L = nullptr;
    m_Open = false;
}

IScriptEnv* SCreateScriptEnv(const char* name, int)
{
    SScriptEnv* env = new SScriptEnv();
    if (!env->Open(name)) {
        delete env;
        return nullptr;
    }
    return env;
}

// Leaves the compiled function on the stack without running it; on failure the stack is as it was
// before.
bool SScriptEnv::LoadChunk(const char* path)
{
    char chunkName[256];
    // The @ tells Lua that the name is a file, so messages start with the path and line. A path
    // over 254 characters is cut here, which affects messages only.
    snprintf(chunkName, sizeof(chunkName), "@%s", path);

    const char* data = nullptr;
    size_t size = 0;
    std::vector<char> buffer;
    if (m_pLoader) {
        uint32_t len = 0;
        // Null data with length 0 passes as an empty script. The loader's memory has to stay valid
        // until lua_load returns.
        if (!m_pLoader->Load(path, &data, &len) || (!data && len))
            return false;
        size = len;
    } else {
        SFile file;
        if (!file.Open(path, m_Root.empty() ? nullptr : m_Root.c_str(), 2))
            return false;
        const uint32_t fileSize = file.GetSize();
        if (fileSize == SFile::kInvalid) {
            file.Close();
            return false;
        }
        // Rounds up to whole 4096-byte blocks plus one byte: 5000 gives 9095 / 4096 * 4096 + 1 =
        // 8193, and 0 gives 1. The cast comes first so that a size near 4 GiB does not wrap in 32
        // bits.
        buffer.resize((static_cast<size_t>(fileSize) + 4095) / 4096 * 4096 + 1);
        size_t got = 0;
        while (got < fileSize) {
            uint32_t n = 0;
            if (!file.Read(buffer.data() + got, static_cast<uint32_t>(fileSize - got), &n) || n == 0)
                break;
            got += n;
        }
        file.Close();
        data = buffer.data();
        size = got;
    }

    ChunkReader reader{data, size, false};
    // Compile errors come back as a status and never reach the error handler, so they are printed
    // here, without a stack trace.
    if (lua_load(m_L, ReadChunk, &reader, chunkName) != 0) {
        if (lua_isstring(m_L, -1))
            Print(lua_tostring(m_L, -1));
        lua_pop(m_L, 1);
        return false;
    }
    return true;
}

bool SScriptEnv::DoFile(const char* path)
{
    if (!m_Open || !path)
        return false;
    if (m_pFilter && !m_pFilter->Accept(path))
        return false;
    const int top = lua_gettop(m_L);
    // Lands at top + 1, with the chunk above it; that index goes to PCall.
    PushErrorHandler();
    if (!LoadChunk(path)) {
        lua_settop(m_L, top);
        return false;
    }
    const bool ok = PCall(0, 0, top + 1);
    lua_settop(m_L, top);
    // Recorded after success only, so a script that is still running or has failed does not count
    // as loaded. The set is not consulted before running, so calling DoFile twice runs the script
    // twice.
    if (ok)
        m_Loaded.insert(MakeLoadedKey(path));
    return ok;
}

bool SScriptEnv::DoString(const char* text)
{
    if (!m_Open || !text)
        return false;
    const size_t len = strlen(text);
    // 0x1B is the first byte of compiled Lua code, which luaL_loadbuffer would accept just like
    // source text.
    if (len > 0 && static_cast<unsigned char>(text[0]) == 0x1B) {
        Print("[");
        Print(m_Name.c_str());
        Print("] Error:\nprecompiled chunk refused\n");
        return false;
    }
    const int top = lua_gettop(m_L);
    PushErrorHandler();
    // The text serves as its own chunk name, so messages quote the start of the source.
    if (luaL_loadbuffer(m_L, text, len, text) != 0) {
        if (lua_isstring(m_L, -1))
            Print(lua_tostring(m_L, -1));
        lua_settop(m_L, top);
        return false;
    }
    const bool ok = PCall(0, 0, top + 1);
    lua_settop(m_L, top);
    return ok;
}

// Pops the function and its arguments. Success leaves the results; a Lua error leaves one error
// value, which the caller has to remove, as DoFile does with lua_settop.
bool SScriptEnv::PCall(int nargs, int nresults, int errfunc)
{
    if (!m_Open)
        return false;
    // Counts failed calls too, but not calls that scripts make among themselves.
    ++m_CallCount;
    int status = 0;
    try {
        status = lua_pcall(m_L, nargs, nresults, errfunc);
    } catch (...) {
        // Nothing should get here: native functions catch at their own boundary.
        status = -1;
    }
    if (status == 0)
        return true;
    // With L_ErrorFunc as handler the message already holds the environment's name and the stack
    // trace. The branch below serves error values that are not strings, as can occur without a
    // handler.
    const char* text = lua_type(m_L, -1) == LUA_TSTRING ? lua_tostring(m_L, -1) : nullptr;
    if (text) {
        Print(text);
    } else {
        Print("[");
        Print(m_Name.c_str());
        Print("] Error:\nUnkownError\n");
    }
    return false;
}

bool SScriptEnv::RegisterFuncs(const char* table, const SScriptFuncReg* list)
{
    if (!m_Open || !list)
        return false;
    // _G is itself a global that holds the table of globals, so it needs no special case. The name
    // is a single key and not a path: "a.b" would be one global of that name.
    const char* name = table && table[0] ? table : "_G";
    lua_getglobal(m_L, name);
    bool created = false;
    if (lua_isnil(m_L, -1)) {
        lua_pop(m_L, 1);
        lua_newtable(m_L);
        created = true;
    }
    if (!lua_istable(m_L, -1)) {
        lua_pop(m_L, 1);
        return false;
    }
    RegisterClosures(list);
    // lua_setglobal pops the new table, so both branches leave the stack as it was.
    if (created)
        lua_setglobal(m_L, name);
    else
        lua_pop(m_L, 1);
    return true;
}

bool SScriptEnv::AttachDebugger(IScriptRemoteDbgSvr* server)
{
    if (!m_Open)
        return false;
    // Attaching the same server again keeps the session, and with it the breakpoints held by its
    // hooker.
    if (server && server == m_pDbgSvr && m_SessionId != -1)
        return true;
    if (m_pDbgSvr && m_SessionId != -1)
        m_pDbgSvr->UnregisterEnv(m_SessionId);
    // Cleared before registering, so a failed attach leaves the environment detached and not tied
    // to the session just ended.
    m_pDbgSvr = nullptr;
    m_SessionId = -1;
    if (!server)
        return true;
    const int id = server->RegisterEnv(this);
    if (id == -1)
        return false;
    m_pDbgSvr = server;
    m_SessionId = id;
    return true;
}

// Looks one part up in the value on top (or in the globals) and pushes the result; the caller
// has made room for it.
bool SScriptEnv::LookupPart(const char* part, size_t len, bool first)
{
    // Globals are read raw, without metamethods; later parts go through lua_gettable and honour
    // __index. The parent stays on the stack below the result, and false pushes nothing.
    if (first) {
        lua_pushlstring(m_L, part, len);
        lua_rawget(m_L, LUA_GLOBALSINDEX);
        return true;
    }
    if (!SLuaIsIndexable(m_L, -1))
        return false;
    lua_pushlstring(m_L, part, len);
    lua_gettable(m_L, -2);
    return true;
}

bool SScriptEnv::GetByPath(const char* path, int inPlace, int* isMethod)
{
    return m_Open && path && SLuaGetByPath(m_L, path, inPlace, isMethod);
}

// Assigns the value on top of the stack and pops it, even when the assignment fails. A closed
// environment or a null path leaves it there.
bool SScriptEnv::SetByPath(const char* path)
{
    if (!m_Open || !path)
        return false;
    const int top = lua_gettop(m_L);
    const char* sep = nullptr;
    // Finds the last separator: "Zenvor.Debug.StackFrame" splits into "Zenvor.Debug", which must
    // already exist, and the key "StackFrame".
    for (const char* c = path; *c; ++c)
        if (*c == '.' || *c == ':')
            sep = c;
    if (!sep) {
        lua_setglobal(m_L, path);
        return true;
    }
    const size_t headLen = static_cast<size_t>(sep - path);
    bool ok = false;
    if (headLen <= 255) {
        char head[256];
        memcpy(head, path, headLen);
        head[headLen] = '\0';
        if (GetByPath(head, 0, nullptr) && SLuaIsIndexable(m_L, -1)) {
            lua_pushstring(m_L, sep + 1);
            lua_pushvalue(m_L, top);
            lua_settable(m_L, -3);
            ok = true;
        }
    }
    lua_settop(m_L, top - 1);
    return ok;
}

// The list ends at a null or after four names. Values met on the way stay on the stack: three
// names leave three values with the result on top, and a failure leaves what was pushed so far, so
// callers restore the top themselves.
bool SScriptEnv::GetByNames(const char* const names[4])
{
    if (!m_Open || !names || !names[0])
        return false;
    for (int i = 0; i < 4 && names[i]; ++i) {
        if (i > 0 && lua_isnil(m_L, -1))
            return false;
        if (!LookupPart(names[i], strlen(names[i]), i == 0))
            return false;
        if (lua_isnil(m_L, -1))
            return false;
    }
    return true;
}

bool SScriptEnv::SetByNames(const char* const names[4])
{
    if (!m_Open)
        return false;
    if (!names || !names[0] || !names[1]) {
        lua_pop(m_L, 1);
        return false;
    }
    int count = 1;
    while (count < 4 && names[count])
        ++count;
    const int top = lua_gettop(m_L);
    bool ok = true;
    // Looks up all names but the last, which is the key: with three names, two lookups and one
    // assignment. Names are used whole, so a key may contain a dot, which SetByPath would split.
    for (int i = 0; i < count - 1 && ok; ++i) {
        ok = LookupPart(names[i], strlen(names[i]), i == 0) && !lua_isnil(m_L, -1);
    }
    if (ok && SLuaIsIndexable(m_L, -1)) {
        lua_pushstring(m_L, names[count - 1]);
        lua_pushvalue(m_L, top);
        lua_settable(m_L, -3);
    } else {
        ok = false;
    }
    lua_settop(m_L, top - 1);
    return ok;
}

// --- native functions called from Lua ---

int SScriptEnv::L_GetEnvName(lua_State* L)
{
    lua_pushstring(L, UpEnv(L)->GetEnvName());
    return 1;
}

// Gives the script a compiled function that has not run yet; a failed load or an argument that is
// no string returns no value.
int SScriptEnv::L_Loadfile(lua_State* L)
{
    SScriptEnv* env = UpEnv(L);
    if (lua_type(L, 1) != LUA_TSTRING)
        return 0;
    const std::string path = lua_tostring(L, 1);
    const int top = lua_gettop(L);
    if (!env->LoadChunk(path.c_str())) {
        lua_settop(L, top);
        return 0;
    }
    return 1;
}

// The script is not told whether the file ran; errors go to the printer.
int SScriptEnv::L_Dofile(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TSTRING) {
        const std::string path = lua_tostring(L, 1);
        UpEnv(L)->DoFile(path.c_str());
    }
    return 0;
}

int SScriptEnv::L_IsLoaded(lua_State* L)
{
    const char* path = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr;
    // Returns a number, and 0 counts as true in Lua, so scripts have to compare the result with 1.
    lua_pushnumber(L, path && UpEnv(L)->IsLoaded(path) ? 1 : 0);
    return 1;
}

int SScriptEnv::L_Print(lua_State* L)
{
    SScriptEnv* env = UpEnv(L);
    const int n = lua_gettop(L);
    // Taken from the globals, so a tostring replaced by a script is used. It stays at n + 1 while
    // each turn calls a copy of it.
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        const char* s = lua_tostring(L, -1);
        if (!s)
            return luaL_error(L, LUA_QL("tostring") " must return a string to " LUA_QL("print"));
        if (i > 1)
            env->Print("\t");
        env->Print(s);
        lua_pop(L, 1);
    }
    env->Print("\n");
    return 0;
}

int SScriptEnv::L_GetCurMemUsed(lua_State* L)
{
    lua_pushnumber(L, UpEnv(L)->GetCurMemUsed());
    return 1;
}

// Called at the point of the error, before the stack unwinds, which is why lua_getstack still sees
// the failing frames. The returned text replaces the original error value.
int SScriptEnv::L_ErrorFunc(lua_State* L)
{
    SScriptEnv* env = UpEnv(L);
    const int t = lua_type(L, 1);
    if (t != LUA_TSTRING && t != LUA_TNUMBER) {
        lua_pushstring(L, "UnkownError");
        return 1;
    }
    std::string text = "[" + env->m_Name + "] Error:\n";
    text += lua_tostring(L, 1);
    text += "\nStackTrace:\n";
    lua_Debug ar;
    char num[32];
    // Level 0 is this handler itself, so the trace starts at 1.
    for (int level = 1; lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "Snl", &ar);
        text += ar.short_src;
        if (ar.currentline > 0) {
            snprintf(num, sizeof(num), " Line:%d", ar.currentline);
            text += num;
        }
        if (*ar.what == 'C' || *ar.what == 't') {
            text += " ?";
        } else if (ar.namewhat && *ar.namewhat) {
            text += " In function ";
            text += ar.name ? ar.name : "?";
        } else if (*ar.what == 'm') {
            text += " in main chunk";
        } else {
            snprintf(num, sizeof(num), ",%d", ar.linedefined);
            text += " In function <";
            text += ar.short_src;
            text += num;
        }
        text += "\n";
    }
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

// The frame the debugger stopped at, as stored in "Zenvor.Debug.StackFrame"; null when none.
lua_Debug* SScriptEnv::CurrentFrame()
{
    const int top = lua_gettop(m_L);
    void* frame = nullptr;
    // If the path holds no object, frame stays or becomes null and the callers report nothing
    // found. The top is restored afterwards so that lookups do not pile up on the stack.
    if (GetByPath("Zenvor.Debug.StackFrame", 0, nullptr))
        GetObject(-1, &frame);
    lua_settop(m_L, top);
    return static_cast<lua_Debug*>(frame);
}

namespace {

// The debugger finds locals of the stopped frame and upvalues of its function by name alike; fn is
// the stack index of the frame's function for upvalues, 0 for locals.
int PushFrameFunction(lua_State* L, const lua_Debug* frame, bool upvalues)
{
    // 0 is never a real stack index, so FrameVarName can take it as the sign for locals.
    if (!upvalues)
        return 0;
    // lua_getinfo writes into the record it is given, so it gets a copy and the debugger's frame
    // stays unchanged. The "f" pushes the function, whose index is then the top.
    lua_Debug ar = *frame;
    lua_getinfo(L, "f", &ar);
    return lua_gettop(L);
}

const char* FrameVarName(lua_State* L, const lua_Debug* frame, int fn, int n)
{
    // Both calls push the value and return its name; past the last variable they return null and
    // push nothing, which ends the callers' loops.
    return fn ? lua_getupvalue(L, fn, n) : lua_getlocal(L, frame, n);
}

// Pushes the value of the variable named by argument 1, or nil.
int PushFrameVar(lua_State* L, const lua_Debug* frame, bool upvalues)
{
    const char* want = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr;
    if (frame && want) {
        const int fn = PushFrameFunction(L, frame, upvalues);
        const char* name;
        for (int n = 1; (name = FrameVarName(L, frame, fn, n)) != nullptr; ++n) {
            // Names starting with ( belong to Lua's internal slots, such as loop state. On a match
            // the value is already on top, so it can be returned as it is.
            if (name[0] != '(' && strcmp(name, want) == 0)
                return 1;
            lua_pop(L, 1);
        }
    }
    // Nil stands for an unknown name as well as for a variable that holds nil.
    lua_pushnil(L);
    return 1;
}

// Sets the variable named by argument 1 to argument 2; pushes 1 when it was found, else 0.
int SetFrameVar(lua_State* L, const lua_Debug* frame, bool upvalues)
{
    const char* want = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr;
    // Fixes the new value at index 2: an absent second argument becomes nil, and extra ones are
    // dropped.
    lua_settop(L, 2);
    if (frame && want) {
        const int fn = PushFrameFunction(L, frame, upvalues);
        const char* name;
        for (int n = 1; (name = FrameVarName(L, frame, fn, n)) != nullptr; ++n) {
            // Just the name is needed for the comparison, so the old value goes at once and the
            // stack does not grow with each turn.
            lua_pop(L, 1);
            if (name[0] != '(' && strcmp(name, want) == 0) {
                lua_pushvalue(L, 2);
                if (fn)
                    lua_setupvalue(L, fn, n);
                else
                    lua_setlocal(L, frame, n);
                lua_pushnumber(L, 1);
                return 1;
            }
        }
    }
    lua_pushnumber(L, 0);
    return 1;
}

}  // namespace

int SScriptEnv::L_GetLocal(lua_State* L)
{
    return PushFrameVar(L, UpEnv(L)->CurrentFrame(), false);
}

// Changes the stopped call only; other running calls of the same function keep their own locals.
int SScriptEnv::L_SetLocal(lua_State* L)
{
    return SetFrameVar(L, UpEnv(L)->CurrentFrame(), false);
}

int SScriptEnv::L_GetUpValue(lua_State* L)
{
    return PushFrameVar(L, UpEnv(L)->CurrentFrame(), true);
}

// Closures can share an upvalue, so the change is also seen by every other closure that uses the
// same variable.
int SScriptEnv::L_SetUpValue(lua_State* L)
{
    return SetFrameVar(L, UpEnv(L)->CurrentFrame(), true);
}
