// SScriptCallHelper, the packer of type-tagged values and their protected reader.
#include "script/script_call.h"

#include <lua.hpp>

#include <cmath>
#include <cstring>

#include "script/script_path.h"
#include "script/tolua_custom.h"
#include "system/byte_order.h"

// --- SScriptCallHelper ---

SScriptCallHelper::SScriptCallHelper(IScriptEnv* env, const SScriptFuncPath& path, bool passSelf)
    : m_pEnv(env), m_L(env ? env->GetLuaState() : nullptr)
{
    if (!m_L)
        return;
    m_Top = lua_gettop(m_L);
    if (!m_pEnv->PushErrorHandler())
        return;
    m_ErrFunc = m_Top + 1;
    if (m_pEnv->GetByNames(path.m_Names)) {
        const int top = lua_gettop(m_L);
        FoundAtTop(passSelf, path.m_Names[1] ? top - 1 : 0, top);
    }
}

SScriptCallHelper::SScriptCallHelper(IScriptEnv* env, const char* path, int inPlace)
    : m_pEnv(env), m_L(env ? env->GetLuaState() : nullptr)
{
    if (!m_L)
        return;
    m_Top = lua_gettop(m_L);
    if (!m_pEnv->PushErrorHandler())
        return;
    m_ErrFunc = m_Top + 1;
    int isMethod = 0;
    // The environment's own path walk, inline on the call's hot path.
    int pushed = 0;
    if (!path || !SLuaGetByPath(m_L, path, inPlace, &isMethod, &pushed))
        return;
    const int top = m_ErrFunc + pushed;
    FoundAtTop(isMethod != 0, top - m_ErrFunc > 1 ? top - 1 : 0, top);
}

SScriptCallHelper::SScriptCallHelper(IScriptEnv* env, int index, bool passSelf)
    : m_pEnv(env), m_L(env ? env->GetLuaState() : nullptr)
{
    if (!m_L)
        return;
    m_Top = lua_gettop(m_L);
    if (index < 0 && index > -10000)
        index = m_Top + 1 + index;
    if (!m_pEnv->PushErrorHandler())
        return;
    m_ErrFunc = m_Top + 1;
    lua_pushvalue(m_L, index);
    if (!lua_isnil(m_L, -1))
        FoundAtTop(passSelf, 0, m_ErrFunc + 1);
}

// The function is on top, at funcIndex; holderIndex 0 means the globals hold it.
void SScriptCallHelper::FoundAtTop(bool passSelf, int holderIndex, int funcIndex)
{
    m_Found = true;
    m_FuncIndex = funcIndex;
    if (!passSelf)
        return;
    if (holderIndex > 0)
        lua_pushvalue(m_L, holderIndex);
    else
        lua_pushvalue(m_L, LUA_GLOBALSINDEX);
}

bool SScriptCallHelper::IsTableAt(int pos) const
{
    return lua_istable(m_L, pos);
}

// --- SScriptValPacker ---

bool SScriptValPacker::SetBuffer(unsigned char* buf, int capacity)
{
    if (m_pBuf || !buf || capacity < 0)
        return false;
    m_pBuf = buf;
    m_Capacity = capacity;
    m_Used = 0;
    return true;
}

inline bool SScriptValPacker::PutTagged(unsigned char tag, uint32_t value)
{
    if (!Room(5))
        return false;
    m_pBuf[m_Used] = tag;
    SStoreLe32(m_pBuf + m_Used + 1, value);
    m_Used += 5;
    return true;
}

inline bool SScriptValPacker::PushText(const char* text, size_t len)
{
    if (len > 0xFFFF || !Room(static_cast<int>(len) + 4))
        return false;
    unsigned char* p = m_pBuf + m_Used;
    p[0] = 's';
    p[1] = static_cast<unsigned char>(len);
    p[2] = static_cast<unsigned char>(len >> 8);
    memcpy(p + 3, text, len);
    p[3 + len] = 0;
    m_Used += static_cast<int>(len) + 4;
    return true;
}

bool SScriptValPacker::PushVal(int value)
{
    return PutTagged('i', static_cast<uint32_t>(value));
}

bool SScriptValPacker::PushVal(unsigned int value)
{
    return PutTagged('u', value);
}

bool SScriptValPacker::PushVal(const char* text)
{
    if (!text)
        return false;
    return PushText(text, strlen(text));
}

bool SScriptValPacker::PushNil()
{
    if (!Room(1))
        return false;
    m_pBuf[m_Used++] = 'n';
    return true;
}

bool SScriptValPacker::BeginTable()
{
    if (!Room(1))
        return false;
    m_pBuf[m_Used++] = 't';
    return true;
}

bool SScriptValPacker::EndTable()
{
    return PushNil();
}

// A positive number within 0.0001 of a uint32 goes as "u", anything else as a saturated "i".
inline bool SScriptValPacker::PackNumber(lua_Number x)
{
    if (x > 0) {
        const uint32_t d = x < 4294967295.0 ? static_cast<uint32_t>(x) : UINT32_MAX;
        const lua_Number back = static_cast<lua_Number>(d);
        if (back == x || std::fabs(back - x) < 0.0001f)
            return PutTagged('u', d);
    }
    return PutTagged('i', static_cast<uint32_t>(SLuaSaturate<int>(x)));
}

inline bool SScriptValPacker::PackString(lua_State* L, int index)
{
    // Lua has the length; the text still ends at its first NUL.
    size_t len = 0;
    const char* text = lua_tolstring(L, index, &len);
    if (const void* nul = memchr(text, 0, len))
        len = static_cast<size_t>(static_cast<const char*>(nul) - text);
    return PushText(text, len);
}

bool SScriptValPacker::PushScriptVals(IScriptEnv* env, int first, int count)
{
    if (!env || count < 0)
        return false;
    lua_State* L = env->GetLuaState();
    if (!L)
        return false;
    const int top = env->GetTop();
    if (first <= 0) {
        if (count > -first)
            return false;
        first = top + 1 + first;
    } else if (top < first + count - 1) {
        return false;
    }
    // Numbers and strings, the common arguments, are packed here; the rest through PackValue.
    for (int index = first; index < first + count; ++index) {
        const int type = lua_type(L, index);
        bool ok;
        if (type == LUA_TNUMBER)
            ok = PackNumber(lua_tonumber(L, index));
        else if (type == LUA_TSTRING)
            ok = PackString(L, index);
        else
            ok = PackValue(env, L, index, 0);
        if (!ok)
            return false;
    }
    return true;
}

bool SScriptValPacker::PackValue(IScriptEnv* env, lua_State* L, int index, int depth)
{
    switch (lua_type(L, index)) {
    case LUA_TNIL:
        return PushNil();
    case LUA_TNUMBER:
        return PackNumber(lua_tonumber(L, index));
    case LUA_TSTRING:
        return PackString(L, index);
    case LUA_TTABLE: {
        // Cyclic or very deep tables would never end.
        if (depth >= kMaxDepth || !lua_checkstack(L, 4))
            return false;
        {
            SScriptCallHelper probe(env, "tostring", 0);
            if (!probe.IsFound() || !env->PushValue(index) || !probe.Call())
                return false;
        }
        if (!BeginTable())
            return false;
        const int table = index < 0 && index > -10000 ? lua_gettop(L) + 1 + index : index;
        lua_pushnil(L);
        while (lua_next(L, table) != 0) {
            const int top = lua_gettop(L);
            if (!PackValue(env, L, top - 1, depth + 1) || !PackValue(env, L, top, depth + 1)) {
                lua_pop(L, 2);
                return false;
            }
            lua_pop(L, 1);
        }
        return EndTable();
    }
    default:
        return false;
    }
}

// --- reading ---

namespace {

// Stack slots asked for at a time while reading top-level values.
constexpr int kStackChunk = 32;

struct UnpackState {
    const unsigned char* m_Data;
    int m_Length;
    int m_Pos;
};

// Pushes one value and moves past it; false on damaged bytes. Nothing here can make Lua raise
// but a lack of memory: lengths are checked before each read, nesting is bounded, a table's
// stack room is asked for at its start and NaN keys are refused before they reach the table.
bool ReadOne(lua_State* L, UnpackState& s, int depth, unsigned char& tag)
{
    const int remain = s.m_Length - s.m_Pos;
    if (remain < 1)
        return false;
    const unsigned char* p = s.m_Data + s.m_Pos;
    tag = p[0];
    switch (tag) {
    case 'n':
        lua_pushnil(L);
        s.m_Pos += 1;
        return true;
    case 'i':
        if (remain < 5)
            return false;
        lua_pushnumber(L, static_cast<int32_t>(SLoadLe32(p + 1)));
        s.m_Pos += 5;
        return true;
    case 'u':
        if (remain < 5)
            return false;
        lua_pushnumber(L, SLoadLe32(p + 1));
        s.m_Pos += 5;
        return true;
    case 'f': {
        if (remain < 5)
            return false;
        const uint32_t v = SLoadLe32(p + 1);
        float f;
        memcpy(&f, &v, sizeof(f));
        lua_pushnumber(L, f);
        s.m_Pos += 5;
        return true;
    }
    case 's': {
        if (remain < 3)
            return false;
        const int len = p[1] | p[2] << 8;
        if (remain - 3 < len + 1)
            return false;
        // The text ends at its first NUL, as the writer's does.
        const char* text = reinterpret_cast<const char*>(p + 3);
        const void* nul = memchr(text, 0, static_cast<size_t>(len));
        lua_pushlstring(L, text, nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : static_cast<size_t>(len));
        s.m_Pos += len + 4;
        return true;
    }
    case 't': {
        // The table, a key and a value, plus the two slots a nested table asks for itself.
        if (depth >= SScriptValPacker::kMaxDepth || !lua_checkstack(L, 3))
            return false;
        lua_newtable(L);
        s.m_Pos += 1;
        for (;;) {
            unsigned char keyTag = 0;
            if (!ReadOne(L, s, depth + 1, keyTag))
                return false;
            if (keyTag == 'n') {
                lua_pop(L, 1);
                return true;
            }
            // A NaN key would make Lua raise; only a float can be one.
            if (keyTag == 'f' && std::isnan(lua_tonumber(L, -1)))
                return false;
            unsigned char valueTag = 0;
            if (!ReadOne(L, s, depth + 1, valueTag))
                return false;
            lua_rawset(L, -3);
        }
    }
    default:
        return false;
    }
}

}  // namespace

bool SScriptUnpackVals(lua_State* L, const unsigned char* data, int length)
{
    if (!L || (!data && length > 0) || length < 0)
        return false;
    UnpackState s{data, length, 0};
    const int top = lua_gettop(L);
    // Stack room is asked for once per chunk of values rather than once per value.
    int room = 0;
    while (s.m_Pos < s.m_Length) {
        unsigned char tag = 0;
        if (room == 0) {
            room = kStackChunk;
            if (!lua_checkstack(L, room))
                room = -1;
        }
        if (room < 0) {
            lua_settop(L, top);
            return false;
        }
        // Integers, the common values, are read here; the rest through ReadOne.
        const unsigned char* p = s.m_Data + s.m_Pos;
        if ((p[0] == 'i' || p[0] == 'u') && s.m_Length - s.m_Pos >= 5) {
            const uint32_t v = SLoadLe32(p + 1);
            lua_pushnumber(L, p[0] == 'i' ? static_cast<lua_Number>(static_cast<int32_t>(v)) : static_cast<lua_Number>(v));
            s.m_Pos += 5;
        } else if (!ReadOne(L, s, 0, tag)) {
            lua_settop(L, top);
            return false;
        }
        --room;
    }
    return true;
}
