// Calling script functions from native code, and the type-tagged value format of named calls
// ("n" nil, "i" int32, "u" uint32, "s" u16 length + bytes + NUL, "t" pairs then "n", "f" float).
#pragma once

#include <lua.hpp>

#include <cstdint>
#include <string>

#include "base/ef_stat.h"
#include "script/lua_number.h"
#include "script/script_env.h"

// Up to four names that locate a script function from the globals.
struct SScriptFuncPath {
    const char* m_Names[4] = {nullptr, nullptr, nullptr, nullptr};

    explicit SScriptFuncPath(const char* name0, const char* name1 = nullptr)
    {
        m_Names[0] = name0;
        m_Names[1] = name1;
    }
    SScriptFuncPath(const char* name0, const char* name1, const char* name2, const char* name3 = nullptr)
    {
        m_Names[0] = name0;
        m_Names[1] = name1;
        m_Names[2] = name2;
        m_Names[3] = name3;
    }
};

// Finds a function, pushes typed arguments, calls it protected with the environment's error
// handler and reads typed results; the destructor puts the stack back as it was.
class SScriptCallHelper {
public:
    SScriptCallHelper(IScriptEnv* env, const SScriptFuncPath& path, bool passSelf);
    // A dotted path; a last separator ":" passes the holding table as the first argument.
    SScriptCallHelper(IScriptEnv* env, const char* path, int inPlace);
    // The value at a stack index.
    SScriptCallHelper(IScriptEnv* env, int index, bool passSelf);
    ~SScriptCallHelper()
    {
        if (m_L)
            lua_settop(m_L, m_Top);
    }
    SScriptCallHelper(const SScriptCallHelper&) = delete;
    SScriptCallHelper& operator=(const SScriptCallHelper&) = delete;

    bool IsFound() const { return m_Found; }

    bool PushArg() { return m_Found; }
    template <class T, class... Rest>
    bool PushArg(const T& first, const Rest&... rest)
    {
        if (!m_Found || !PushOne(first))
            return false;
        return PushArg(rest...);
    }

    // Pushes the arguments, then the packed values, and calls; the function does not run when an
    // argument cannot be pushed.
    template <class... A>
    bool CallWith(const unsigned char* packed, int packedLen, const A&... args)
    {
        if (!PushArg(args...))
            return false;
        if (packed && packedLen > 0)
            m_pEnv->UnpackVals(packed, packedLen);
        return Call();
    }

    bool Call()
    {
        if (!m_Found)
            return false;
        if (!m_pEnv->PCall(lua_gettop(m_L) - m_FuncIndex, LUA_MULTRET, m_ErrFunc)) {
            m_ResultCount = 0;
            return false;
        }
        m_ResultCount = lua_gettop(m_L) - m_FuncIndex + 1;
        return true;
    }
    int GetResultCount() const { return m_ResultCount; }
    // Stack position of result i, or 0.
    int GetResultPos(int i) const { return i < 0 || i >= m_ResultCount ? 0 : m_FuncIndex + i; }

    template <class T>
    bool GetResultByIdx(int i, T& out)
    {
        const int pos = GetResultPos(i);
        return pos != 0 && ReadOne(pos, out);
    }
    template <class... T>
    bool GetResult(T&... out)
    {
        return GetResultsFrom(0, out...);
    }
    template <class K, class V>
    bool GetTableResultByIdx(int i, const K& key, V& out)
    {
        const int pos = GetResultPos(i);
        return pos != 0 && IsTableAt(pos) && m_pEnv->GetTableField(pos, key, out);
    }

private:
    // Integers, the common arguments and results, go straight to the state the environment
    // handed out (the same conversions as its PushInt, PushUInt and GetInt); the rest through it.
    template <class T>
    bool PushOne(const T& v)
    {
        return m_pEnv->PushTyped(v);
    }
    bool PushOne(int v)
    {
        lua_pushnumber(m_L, v);
        return true;
    }
    bool PushOne(unsigned int v)
    {
        lua_pushnumber(m_L, v);
        return true;
    }
    template <class T>
    bool ReadOne(int pos, T& out)
    {
        return m_pEnv->ReadTyped(pos, out);
    }
    bool ReadOne(int pos, int& out)
    {
        if (lua_type(m_L, pos) != LUA_TNUMBER)
            return false;
        out = SLuaSaturate<int>(lua_tonumber(m_L, pos));
        return true;
    }

    bool GetResultsFrom(int) { return true; }
    template <class T, class... Rest>
    bool GetResultsFrom(int i, T& first, Rest&... rest)
    {
        return GetResultByIdx(i, first) && GetResultsFrom(i + 1, rest...);
    }
    bool IsTableAt(int pos) const;
    void FoundAtTop(bool passSelf, int holderIndex, int funcIndex);

    IScriptEnv* m_pEnv;
    lua_State* m_L;  // null when there is no environment or it is closed
    int m_Top = 0;
    int m_FuncIndex = 0;
    bool m_Found = false;
    int m_ResultCount = 0;
    int m_ErrFunc = 0;
};

// Calls the function at a path ("Table.Function", or "Table:Function" passing the table first)
// with the arguments, then the packed values; false when there is no environment, no such
// function or the call failed. When an argument cannot be pushed the function is not called.
template <class... A>
bool SCallScriptPath(IScriptEnv* env, const char* path, const unsigned char* packed, int packedLen, const A&... args)
{
    if (!env)
        return false;
    SScriptCallHelper call(env, path, 0);
    return call.CallWith(packed, packedLen, args...);
}

// The same for a function found by names (the holding table passed first with passSelf).
template <class... A>
bool SCallScriptNames(IScriptEnv* env, const SScriptFuncPath& path, bool passSelf, const unsigned char* packed,
                      int packedLen, const A&... args)
{
    if (!env)
        return false;
    SScriptCallHelper call(env, path, passSelf);
    return call.CallWith(packed, packedLen, args...);
}

// SCallScriptNames timed on a statistics counter whenever there is an environment.
template <class... A>
bool SCallScriptNamesTimed(uint32_t statCounter, IScriptEnv* env, const SScriptFuncPath& path, bool passSelf,
                           const unsigned char* packed, int packedLen, const A&... args)
{
    if (!env)
        return false;
    SEFStatTimer timer(statCounter);
    return SCallScriptNames(env, path, passSelf, packed, packedLen, args...);
}

// Writes type-tagged values into a caller's buffer; an element that does not fit is not written.
class SScriptValPacker {
public:
    enum { kMaxDepth = 64 };

    SScriptValPacker() = default;
    bool SetBuffer(unsigned char* buf, int capacity);
    int GetLen() const { return m_Used; }
    const unsigned char* GetBuffer() const { return m_pBuf; }

    bool PushVal(int value);
    bool PushVal(unsigned int value);
    bool PushVal(const char* text);
    bool PushVal(const std::string& text) { return PushVal(text.c_str()); }
    bool PushNil();
    bool BeginTable();
    bool EndTable();

    template <class T1, class T2, class... Rest>
    bool PushVal(const T1& a, const T2& b, const Rest&... rest)
    {
        return PushVal(a) && PushVal(b, rest...);
    }
    template <class K, class V>
    bool PushTableKeyVal(const K& key, const V& value)
    {
        return PushVal(key) && PushVal(value);
    }

    // Packs count stack values from first (0 or below counts from the top).
    bool PushScriptVals(IScriptEnv* env, int first, int count);

private:
    bool Room(int n) const { return m_pBuf && n <= m_Capacity - m_Used; }
    bool PutTagged(unsigned char tag, uint32_t value);
    bool PushText(const char* text, size_t len);
    bool PackValue(IScriptEnv* env, lua_State* L, int index, int depth);
    bool PackNumber(double x);
    bool PackString(lua_State* L, int index);

    unsigned char* m_pBuf = nullptr;
    int m_Capacity = 0;
    int m_Used = 0;
};

// Reads type-tagged values and pushes each on the stack: damaged or hostile bytes (truncation,
// NaN keys, deep nesting) give false with the stack as it was, and never raise. Tables
// nest at most SScriptValPacker::kMaxDepth levels. The bytes are only read.
bool SScriptUnpackVals(lua_State* L, const unsigned char* data, int length);
